// ovix-db init FOLDER [--demo]; ovix-db --help; ovix-db --version
// Creates Monitor.mdb (tables and the data-item catalogue, with --demo one
// instrument) and puts the caption database qorDllStr.mdb beside it. An
// existing file is never overwritten.
#include "dao/dao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Fixed file names created inside the FOLDER given to init.
const QString MonitorFile = QStringLiteral("Monitor.mdb");
const QString CaptionFile = QStringLiteral("qorDllStr.mdb");

// err and out each make one stream on first use and reuse it after that; out's buffer is flushed
// explicitly in help.
QTextStream &err() {
    static QTextStream s(stderr);
    return s;
}

QTextStream &out() {
    static QTextStream s(stdout);
    return s;
}

// Reads a script built into the program's Qt resources under :/ovix-db/. A missing one throws
// vb::Error, which createMonitor catches like a database error.
QString resourceText(const QString &name) {
    QFile f(QStringLiteral(":/ovix-db/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw vb::Error(0, QStringLiteral("Built-in script %1 is missing.").arg(name));
    return QString::fromUtf8(f.readAll());
}

// Builds the database under a scratch name and moves it into place only when
// complete, so a failure never leaves a half-made Monitor.mdb behind.
bool createMonitor(const QDir &folder, bool demo) {
    const QString target = folder.filePath(MonitorFile);
    // An existing catalogue counts as success, so running init again is not an error and leaves
    // the file untouched.
    if (QFileInfo::exists(target)) {
        out() << target << " already exists; left as it is.\n";
        return true;
    }
    // The scratch name is hidden and carries the process ID, e.g. ".Monitor.mdb.4321.tmp", so two
    // runs in the same folder do not build into one file.
    const QString scratch = folder.filePath(
        QStringLiteral(".%1.%2.tmp").arg(MonitorFile).arg(QCoreApplication::applicationPid()));
    // Removes a scratch file that an earlier run with the same process ID may have left.
    QFile::remove(scratch);
    try {
        {
            // The inner block ends db's lifetime before the scratch file is renamed.
            auto db = dao::Database::create(scratch);
            // The schema, the seed and, with --demo, the demo script are joined in that order
            // inside BEGIN and COMMIT, then run through a single Execute call.
            QString script = QStringLiteral("BEGIN;\n") +
                             resourceText(QStringLiteral("monitor-schema.sql")) +
                             resourceText(QStringLiteral("monitor-seed.sql"));
            if (demo) script += resourceText(QStringLiteral("monitor-demo.sql"));
            script += QStringLiteral("\nCOMMIT;\n");
            db->Execute(script);
        }
        // rename() refuses an existing target, so a file made meanwhile survives.
        if (!QFile::rename(scratch, target)) {
            // The scratch file is dropped both when another run created the target meanwhile and
            // when the rename failed for another reason.
            QFile::remove(scratch);
            if (QFileInfo::exists(target)) {
                out() << target << " already exists; left as it is.\n";
                return true;
            }
            err() << "ovix-db: cannot create " << target << ".\n";
            return false;
        }
    } catch (const vb::Error &e) {
        // Any vb::Error from creating the file, reading a script or executing it removes the
        // scratch file, so the target name only ever receives a finished catalogue.
        QFile::remove(scratch);
        err() << "ovix-db: cannot create " << target << ": " << e.description() << "\n";
        return false;
    }
    out() << "Created " << target << (demo ? " with the demo instrument" : "") << ".\n";
    return true;
}

// Copies a prebuilt caption database rather than building one. Like createMonitor, it keeps an
// existing target and reports success.
bool copyCaptions(const QDir &folder) {
    const QString target = folder.filePath(CaptionFile);
    if (QFileInfo::exists(target)) {
        out() << target << " already exists; left as it is.\n";
        return true;
    }
    // Beside the program in the build folder, in the data folder once installed.
    const QDir bin(QCoreApplication::applicationDirPath());
    // The candidates are tried in this order and the first existing one wins. OVIX_BIN_TO_DATA is
    // a path relative to the program's folder, and cleanPath folds its ".." parts.
    const QStringList candidates = {
        bin.filePath(CaptionFile),
        QDir::cleanPath(bin.filePath(QStringLiteral(OVIX_BIN_TO_DATA "/") + CaptionFile))};
    QString source;
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c)) {
            source = c;
            break;
        }
    }
    if (source.isEmpty()) {
        // When neither candidate exists, both paths are named so the user sees where the tool
        // looked.
        err() << "ovix-db: " << candidates.join(QStringLiteral(" or ")) << " not found; "
              << CaptionFile << " not created.\n";
        return false;
    }
    if (!QFile::copy(source, target)) {
        err() << "ovix-db: cannot copy " << source << " to " << target << ".\n";
        return false;
    }
    // Gives the copy owner read-write and read for group and others, whatever mode the source had.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther);
    out() << "Created " << target << ".\n";
    return true;
}

// Names what was wrong, then how the command goes.
int usage(const QString &why) {
    // Returns 2, so scripts can tell a usage error from the 1 of a failed init.
    err() << "ovix-db: " << why << "\n"
          << "usage: ovix-db init FOLDER [--demo]   (ovix-db --help tells more)\n";
    return 2;
}

int help() {
    out() << "usage: ovix-db init FOLDER [--demo]\n\n"
             "Makes FOLDER an install folder of the component (the folder is created when\n"
             "missing):\n"
             "  FOLDER/Monitor.mdb     the instrument catalogue: every table, and the\n"
             "                         data-item list seeded with common drilling parameters\n"
             "                         and their unit categories; with --demo also one\n"
             "                         instrument, \"Demo Rig\", whose channels match ovix-sim\n"
             "  FOLDER/qorDllStr.mdb   the caption table (English, Chinese, Russian, Spanish)\n\n"
             "An existing file is never overwritten. The component finds the folder through\n"
             "the profile file VRNQOR.INI in $WINDIR (else /etc): [VRNQOR] VRNPath=FOLDER/\n"
             "(a native path, or a Windows-form one such as C:\\Vrnqor\\ with drive C at\n"
             "$OVIX_DRIVE_C, else $XDG_DATA_HOME/ovix/drive_c).\n\n"
             "ovix-db --version prints the version.\n";
    // Flushes now, because out() is a static stream whose buffer would otherwise wait for the end
    // of the run.
    out().flush();
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Help and version are looked for anywhere in the arguments before anything else is checked,
    // so "ovix-db init --help" prints help rather than running.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h")))
        return help();
    if (args.contains(QStringLiteral("--version"))) {
        out() << "ovix-db " << OVIX_VERSION << "\n";
        return 0;
    }
    bool demo = false;
    QStringList words;
    // --demo may stand anywhere. Every other plain word is collected in order, so the command must
    // come first and the folder second.
    for (const QString &a : args) {
        if (a == QLatin1String("--demo"))
            demo = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return usage(QStringLiteral("unknown option \"%1\"").arg(a));
        else
            words << a;
    }
    if (words.isEmpty()) return usage(QStringLiteral("no command given; the command is init"));
    if (words.at(0) != QLatin1String("init"))
        return usage(
            QStringLiteral("unknown command \"%1\"; the command is init").arg(words.at(0)));
    if (words.size() < 2) return usage(QStringLiteral("init needs a FOLDER"));
    if (words.size() > 2)
        return usage(QStringLiteral("unexpected argument \"%1\"").arg(words.at(2)));

    QDir folder(words.at(1));
    // A missing folder is created together with all its parents; an existing one is used as it is.
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        err() << "ovix-db: cannot create folder " << words.at(1) << ".\n";
        return 1;
    }
    // Both steps run even when the first fails, and the exit status is 1 if either one failed. An
    // already existing file counts as success.
    const bool monitorOk = createMonitor(folder, demo);
    const bool captionsOk = copyCaptions(folder);
    return monitorOk && captionsOk ? 0 : 1;
}
