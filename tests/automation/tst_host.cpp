// ovix-regsvr and ovix-host run as a user runs them, in temporary user folders.

#include "processrun.h"
#include "tempenv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class tst_Host : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase before any test function and skips every test function if it
    // fails, so no test runs against temporary folders that could not be set up.
    void initTestCase() { QVERIFY(m_env.isValid()); }
    // Runs the tools in order against the shared environment: host before registration,
    // registration, host without a profile, host without a database, host with a demo database,
    // then unregistration.
    void registerConnectDisconnectUnregister();
    void badOptionsRefusedWithoutDisplay_data();
    void badOptionsRefusedWithoutDisplay();
    void missingDatabaseNamedPlainly_data();
    void missingDatabaseNamedPlainly();
    void toolsTellTheirVersion_data();
    void toolsTellTheirVersion();
    void toolsExplainThemselves_data();
    void toolsExplainThemselves();
    void listPrintsTheTypeLibrary();
    void exportsOnlyMarkedEntryPoints();

private:
    using Run = ovixtest::ProcessRun;
    // noDisplay: as on a machine without a display server, where creating
    // the application would abort.
    Run run(const QString &tool, const QStringList &args, bool noDisplay = false) {
        // Left empty unless noDisplay is set; what runProcess does with an empty environment is up
        // to ovixtest::runProcess.
        QProcessEnvironment env;
        if (noDisplay) {
            // Starts from the test's own environment so the tool keeps everything else, then
            // removes both display variables and forces the xcb platform. A tool that creates its
            // application before checking its options then fails instead of printing the expected
            // message.
            env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        // OVIX_BIN is a build-time macro holding the folder of the built tools; the tool name is
        // appended after a slash.
        return ovixtest::runProcess(QStringLiteral(OVIX_BIN "/") + tool, args, env);
    }
    // One TempEnv serves every test function in turn, so files written by one test, such as the
    // registry or VRNQOR.INI, are still there for the next.
    TempEnv m_env;
};

void tst_Host::registerConnectDisconnectUnregister() {
    const QString registry = m_env.configHome() + QStringLiteral("/ovix/registry.ini");

    // "--for 0" asks the host for zero seconds of running, so each run here ends as soon as
    // connection setup is done or has failed.
    Run r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    QVERIFY(r.exitCode > 0); // nothing registered yet
    // The message must name the full registry path under the temporary config folder and the
    // command that fixes it.
    QVERIFY(r.err.contains(QStringLiteral("qorRTStrDll.iOvix is not registered in ") + registry +
                           QStringLiteral("; ovix-regsvr LIBRARY registers")));

    // OVIX_COMPONENT is a build-time macro naming the component library that ovix-regsvr
    // registers.
    r = run(QStringLiteral("ovix-regsvr"), {QStringLiteral(OVIX_COMPONENT)});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(registry));

    // No VRNQOR.INI: the user is told where it was looked for, once for each
    // fallback folder, though both the object and its window read it.
    r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    // QVERIFY2 prints the tool's stderr if the check fails, which shows why the host did not fail
    // as expected.
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    const QString notFound = QStringLiteral("VRNQOR.INI not found in %1").arg(m_env.windir());
    // Each count must be exactly 1, so a notice printed twice, once per reader of the profile,
    // fails the test.
    QCOMPARE(r.err.count(notFound + QStringLiteral(" (named by WINDIR); using c:\\Vrnqor\\")), 1);
    QCOMPARE(r.err.count(notFound + QStringLiteral(" (named by WINDIR); using c:\\Qor\\")), 1);

    // No Monitor.mdb in the install folder: the connection call fails, the
    // host prints the database's description and the user learns where it was
    // looked for and how to make one.
    m_env.writeProfile(QStringLiteral("c:\\Vrnqor\\"));
    r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Monitor.mdb")), qPrintable(r.err));
    // Once the profile exists, no notice about VRNQOR.INI may appear.
    QVERIFY2(!r.err.contains(QStringLiteral("VRNQOR.INI")), qPrintable(r.err));
    const QString expectedDb =
        m_env.dataHome() + QStringLiteral("/ovix/drive_c/Vrnqor/Monitor.mdb");
    // The database notice must also appear exactly once.
    QCOMPARE(r.err.count(QStringLiteral("Monitor.mdb not found at ") + expectedDb), 1);
    QVERIFY2(r.err.contains(QStringLiteral("ovix-db init ") + m_env.dataHome() +
                            QStringLiteral("/ovix/drive_c/Vrnqor makes one")),
             qPrintable(r.err));

    const QString install = m_env.dataHome() + QStringLiteral("/ovix/drive_c/Vrnqor");
    QVERIFY(QDir().mkpath(install));
    // The folder must exist first, because "init" takes an existing FOLDER; "--demo" is an ovix-db
    // option.
    r = run(QStringLiteral("ovix-db"), {QStringLiteral("init"), install, QStringLiteral("--demo")});
    QCOMPARE(r.exitCode, 0);
    // Both modes must connect and run for about 0.3 s with a 2 s interval and 100 ms polling, and
    // the first stdout line must report flgStart=0 and DataArrayUpbound=0.
    for (const QString &mode : {QStringLiteral("display"), QStringLiteral("open")}) {
        r = run(QStringLiteral("ovix-host"),
                {QStringLiteral("--mode"), mode, QStringLiteral("--interval"), QStringLiteral("2"),
                 QStringLiteral("--poll-ms"), QStringLiteral("100"), QStringLiteral("--for"),
                 QStringLiteral("0.3")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("flgStart=0 DataArrayUpbound=0\n")));
    }

    r = run(QStringLiteral("ovix-regsvr"), {QStringLiteral("-u"), QStringLiteral(OVIX_COMPONENT)});
    QCOMPARE(r.exitCode, 0);
    // Unregistering the only entry deletes the registry file, rather than leaving an empty one.
    QVERIFY(!QFile::exists(registry)); // nothing else was in it
    // With no arguments at all, ovix-regsvr must fail with the usage exit code 2.
    r = run(QStringLiteral("ovix-regsvr"), {});
    QCOMPARE(r.exitCode, 2);
}

void tst_Host::badOptionsRefusedWithoutDisplay_data() {
    // Each row gives a tool, its arguments, the exit code it must return and a piece of text its
    // stderr must contain.
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QString host = QStringLiteral("ovix-host");
    const QString lang = QStringLiteral(
        "--lang takes 0 (English), 1 (Chinese), 2 (Russian) or 3 (Spanish), not \"%1\"");
    const QString interval =
        QStringLiteral("--interval takes whole seconds from 1 to 65, not \"%1\"");
    QTest::newRow("host lang 9") << host << QStringList{"--lang", "9"} << 2 << lang.arg("9");
    QTest::newRow("host lang x") << host << QStringList{"--lang", "x"} << 2 << lang.arg("x");
    QTest::newRow("host interval 0.5")
        << host << QStringList{"--interval", "0.5"} << 2 << interval.arg("0.5");
    QTest::newRow("host interval -1")
        << host << QStringList{"--interval", "-1"} << 2 << interval.arg("-1");
    QTest::newRow("host interval 40000")
        << host << QStringList{"--interval", "40000"} << 2 << interval.arg("40000");
    QTest::newRow("host for -1") << host << QStringList{"--for", "-1"} << 2
                                 << QStringLiteral(
                                        "--for takes seconds from 0 to 2000000, not \"-1\"");
    QTest::newRow("host mode") << host << QStringList{"--mode", "show"} << 2
                               << QStringLiteral(
                                      "--mode takes display, nondisplay or open, not \"show\"");
    // For an unknown option only the option's name is required in the message, not a fixed
    // wording.
    QTest::newRow("host unknown") << host << QStringList{"--colour"} << 2
                                  << QStringLiteral("colour");
    QTest::newRow("host extra") << host << QStringList{"extra"} << 2
                                << QStringLiteral("unexpected argument \"extra\"");

    const QString db = QStringLiteral("ovix-db");
    // The "db" folder is never created; badOptionsRefusedWithoutDisplay checks that a refused
    // ovix-db call did not create it either.
    const QString folder = m_env.path(QStringLiteral("db"));
    QTest::newRow("db unknown option") << db << QStringList{"init", folder, "--demx"} << 2
                                       << QStringLiteral("unknown option \"--demx\"");
    QTest::newRow("db unknown command")
        << db << QStringList{"make", folder} << 2 << QStringLiteral("unknown command \"make\"");
    QTest::newRow("db no folder") << db << QStringList{"init", "--demo"} << 2
                                  << QStringLiteral("init needs a FOLDER");
    QTest::newRow("db extra") << db << QStringList{"init", folder, "more"} << 2
                              << QStringLiteral("unexpected argument \"more\"");
    QTest::newRow("db nothing") << db << QStringList{} << 2
                                << QStringLiteral("no command given; the command is init");

    const QString regsvr = QStringLiteral("ovix-regsvr");
    const QString lib = QStringLiteral(OVIX_COMPONENT);
    QTest::newRow("regsvr unknown option")
        << regsvr << QStringList{"-x", lib} << 2 << QStringLiteral("unknown option \"-x\"");
    QTest::newRow("regsvr two libraries") << regsvr << QStringList{lib, "other.so"} << 2
                                          << QStringLiteral("unexpected argument \"other.so\"");
    QTest::newRow("regsvr no library")
        << regsvr << QStringList{"-u"} << 2 << QStringLiteral("LIBRARY missing");
    QTest::newRow("regsvr -u --list") << regsvr << QStringList{"-u", "--list", lib} << 2
                                      << QStringLiteral("-u and --list cannot be combined");
    // The only row expecting exit code 1: the arguments are well formed but the file is missing,
    // so the message must name the missing path.
    QTest::newRow("regsvr no such file")
        << regsvr << QStringList{m_env.path(QStringLiteral("none.so"))} << 1
        << m_env.path(QStringLiteral("none.so"));

    const QString sim = QStringLiteral("ovix-sim");
    // The "tty" link path must likewise still be absent after each refused ovix-sim run.
    const QString link = m_env.path(QStringLiteral("tty"));
    // ovix-sim words its messages differently, with single quotes and the option's name without
    // dashes, so its rows match that wording.
    QTest::newRow("sim unknown option") << sim << QStringList{"--link", link, "--bogus"} << 2
                                        << QStringLiteral("Unknown option 'bogus'");
    QTest::newRow("sim extra") << sim << QStringList{"--link", link, "extra"} << 2
                               << QStringLiteral("unexpected argument \"extra\"");
    QTest::newRow("sim no link") << sim << QStringList{} << 2
                                 << QStringLiteral("--link PATH is required");
    QTest::newRow("sim interval") << sim << QStringList{"--link", link, "--interval", "0"} << 2
                                  << QStringLiteral("--interval must be");
    QTest::newRow("sim separator") << sim << QStringList{"--link", link, "--separator", "semi"} << 2
                                   << QStringLiteral("--separator must be");
    QTest::newRow("sim value missing")
        << sim << QStringList{"--link"} << 2 << QStringLiteral("Missing value after '--link'");

    const QString captions = QStringLiteral("ovix-captiondb");
    QTest::newRow("captiondb unknown option") << captions << QStringList{"--bogus", "a", "b"} << 2
                                              << QStringLiteral("unknown option \"--bogus\"");
    QTest::newRow("captiondb one argument")
        << captions << QStringList{"a.tsv"} << 2 << QStringLiteral("CAPTIONS.TSV and OUTPUT.MDB");
    QTest::newRow("captiondb extra") << captions << QStringList{"a", "b", "c"} << 2
                                     << QStringLiteral("unexpected argument \"c\"");
}

// Refused before anything starts, with no display server: the tool's name,
// what was wrong with the command line, and for usage errors exit code 2.
void tst_Host::badOptionsRefusedWithoutDisplay() {
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    // Runs without a display, so a tool passes only if it checks its command line before anything
    // needs one.
    const Run r = run(tool, args, true);
    QCOMPARE(r.exitCode, exitCode);
    // stderr must begin with "TOOL: ", for example "ovix-db: unknown command \"make\"", and
    // contain the row's text anywhere after that.
    QVERIFY2(r.err.startsWith(tool + QStringLiteral(": ")) && r.err.contains(says),
             qPrintable(r.err));
    // A refusal writes nothing to stdout.
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    // No side effects: neither the simulator link nor the database folder may exist after a
    // refusal.
    QVERIFY(!QFile::exists(m_env.path(QStringLiteral("tty"))));
    QVERIFY(!QFile::exists(m_env.path(QStringLiteral("db"))));
}

void tst_Host::missingDatabaseNamedPlainly_data() {
    QTest::addColumn<QString>("vrnPath"); // "$I" stands for the install folder
    // The four rows spell the same folder with a trailing slash, no slash, a doubled slash and a
    // trailing backslash; each must give the same message.
    QTest::newRow("native, ending in slash") << "$I/";
    QTest::newRow("native, no slash") << "$I";
    QTest::newRow("native, doubled slash") << "$I//";
    QTest::newRow("native, backslash") << "$I\\";
}

// The install folder in VRNQOR.INI as a native path: the missing database is
// named by its plain path, with no stray separators.
void tst_Host::missingDatabaseNamedPlainly() {
    QFETCH(QString, vrnPath);
    const QString install = m_env.path(QStringLiteral("plain"));
    // QString::replace changes the fetched copy in place, so vrnPath itself becomes the real path
    // written to the profile.
    m_env.writeProfile(vrnPath.replace(QStringLiteral("$I"), install));
    Run r = run(QStringLiteral("ovix-regsvr"), {QStringLiteral(OVIX_COMPONENT)});
    QCOMPARE(r.exitCode, 0);
    r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    // Unregisters before any check, because a failed QVERIFY returns at once and would otherwise
    // leave the library registered for the tests that follow.
    run(QStringLiteral("ovix-regsvr"), {QStringLiteral("-u"), QStringLiteral(OVIX_COMPONENT)});
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    // Both %1 markers take the install path; with install T/plain the expected line is "...not
    // found at T/plain/Monitor.mdb; ovix-db init T/plain makes one".
    const QString notice = QStringLiteral("qorRTStrDll: Monitor.mdb not found at %1/Monitor.mdb; "
                                          "ovix-db init %1 makes one\n")
                               .arg(install);
    QVERIFY2(r.err.contains(notice), qPrintable(r.err));
    // Checks the whole of stderr, so a doubled slash or backslash carried over from the profile
    // anywhere in the output fails the row.
    QVERIFY2(!r.err.contains(QStringLiteral("//")) && !r.err.contains(QLatin1Char('\\')),
             qPrintable(r.err));
}

void tst_Host::toolsTellTheirVersion_data() {
    QTest::addColumn<QString>("tool");
    // Each tool's name serves as both the row's name and its value.
    for (const char *tool : {"ovix-host", "ovix-db", "ovix-regsvr", "ovix-sim", "ovix-captiondb"})
        QTest::newRow(tool) << QString::fromLatin1(tool);
}

void tst_Host::toolsTellTheirVersion() {
    QFETCH(QString, tool);
    const Run r = run(tool, {QStringLiteral("--version")}, true);
    QCOMPARE(r.exitCode, 0);
    // stdout must be exactly the tool name, a space, the version and a newline, with nothing else.
    QCOMPARE(r.out, tool + QStringLiteral(" 43.2\n"));
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
}

void tst_Host::toolsExplainThemselves_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("mentions");
    // Each row lists phrases the --help text must contain; the phrases are checked one by one, in
    // any order.
    QTest::newRow("ovix-host") << QStringLiteral("ovix-host")
                               << QStringList{"--interval S",
                                              "whole seconds, 1 to 65",
                                              "0 English, 1 Chinese, 2 Russian, 3 Spanish",
                                              "WINDIR",
                                              "VRNPath",
                                              "OVIX_DRIVE_<X>",
                                              "XDG_CONFIG_HOME",
                                              "display server"};
    QTest::newRow("ovix-db") << QStringLiteral("ovix-db")
                             << QStringList{"FOLDER/Monitor.mdb", "FOLDER/qorDllStr.mdb", "--demo",
                                            "never overwritten", "VRNQOR.INI"};
    QTest::newRow("ovix-sim") << QStringLiteral("ovix-sim")
                              << QStringList{"--link <PATH>", "--interval <S>", "--names <LIST>"};
    QTest::newRow("ovix-captiondb") << QStringLiteral("ovix-captiondb")
                                    << QStringList{"CAPTIONS.TSV OUTPUT.MDB", "qorDllStr.mdb"};
    QTest::newRow("ovix-regsvr") << QStringLiteral("ovix-regsvr")
                                 << QStringList{"qorRTStrDll.iOvix",
                                                m_env.configHome() + "/ovix/registry.ini", "-u",
                                                "--list"};
}

void tst_Host::toolsExplainThemselves() {
    QFETCH(QString, tool);
    QFETCH(QStringList, mentions);
    const Run r = run(tool, {QStringLiteral("--help")}, true);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // A failure names the first missing phrase and prints the whole help text.
    for (const QString &m : mentions)
        QVERIFY2(r.out.contains(m), qPrintable(m + QStringLiteral(" missing from:\n") + r.out));
}

void tst_Host::listPrintsTheTypeLibrary() {
    const Run r = run(QStringLiteral("ovix-regsvr"),
                      {QStringLiteral("--list"), QStringLiteral(OVIX_COMPONENT)}, true);
    QCOMPARE(r.exitCode, 0);
    // Each expected line must match a whole output line exactly, including its two-space indent.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    for (const char *line :
         {"library qorRTStrDll {EB5E86BF-A2F7-4906-B2C3-FEC4B945773F} 43.2 locale 0x409",
          "  0x6803000B  propput  void LangID(long* rhs)",
          "  0x68030001  propget  short Interval()", "  0x6003000A  method   VARIANT GetRTData()",
          "  0x6003000C  method   void MakeConnection(DisplayType* mtype)",
          "  0x68030003  propput  void value(VARIANT rhs)", "  0x68030001  propget  float UnitCF()",
          "  NonDisplay = 1"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    // Counts the indented member lines whose IDs begin 0x6003 or 0x6803, as the listed ones do;
    // the total must be exactly 23, so an added or dropped member fails.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^  0x6[08]03"))).size(), 15 + 8);
    QVERIFY(r.out.contains(QStringLiteral("class iOvix ")));
    QVERIFY(r.out.contains(QStringLiteral("default _cData")));
}

// The shipped library offers what its sources mark for export (the four
// server entry points among them) and nothing else: no test entry, no C++.
void tst_Host::exportsOnlyMarkedEntryPoints() {
    // "nm -D --defined-only" prints one "ADDRESS TYPE NAME" line for each dynamic symbol the
    // library defines.
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(OVIX_COMPONENT)});
    // Waits at most 60 seconds for nm; a timeout fails the test instead of hanging.
    QVERIFY(nm.waitForFinished(60000));
    QCOMPARE(nm.exitCode(), 0);
    QSet<QString> exported;
    for (const QString &line : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        // Only three-field lines give a symbol; for example "0000000000012340 T DllCanUnloadNow"
        // adds DllCanUnloadNow. C++ symbols keep their mangled names here, so they can never equal
        // a plain name collected below.
        if (f.size() == 3) exported << f[2];
    }

    // Functions the component's sources mark for export, by the export macro
    // or by the visibility attribute itself.
    QSet<QString> marked;
    // The mark may stand on the line before the function's name; a #define
    // of the macro is not a function.
    const QRegularExpression mark(QStringLiteral(
        R"((?:^|\n)[ \t]*(?:OVIX_EXPORT|extern\s+"C"\s+__attribute__\(\(visibility\("default"\)\)\)))"
        R"(\s+[\w\s\*&:<>]*?\b(\w+)\s*\()"));
    // Line comments are removed before matching, so a mark that appears only inside a // comment
    // is not counted.
    const QRegularExpression comment(QStringLiteral(R"(//[^\n]*)"));
    // Only these three source folders under OVIX_SOURCE_DIR are scanned, and only their .cpp and
    // .h files.
    for (const char *dir : {"engine", "setup", "display"}) {
        QDirIterator it(QStringLiteral(OVIX_SOURCE_DIR "/") + QLatin1String(dir),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll()).remove(comment);
            // marked is a set, so a function marked in both its header and its source file counts
            // once.
            for (auto m = mark.globalMatch(text); m.hasNext();)
                marked << m.next().captured(1);
        }
    }

    // Each server entry point must be both marked in the sources and present in the library.
    for (const char *entry :
         {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        QVERIFY2(marked.contains(QLatin1String(entry)) && exported.contains(QLatin1String(entry)),
                 entry);
    // No symbol starting with ovixTest may be exported.
    for (const QString &name : exported)
        QVERIFY2(!name.startsWith(QLatin1String("ovixTest")), qPrintable(name));
    // The sets must be equal, so an exported symbol that is not marked fails the test, and so does
    // a marked one that is not exported.
    QCOMPARE(exported, marked);
}

// Generates main(), which runs initTestCase and then each test slot in declaration order.
QTEST_MAIN(tst_Host)
#include "tst_host.moc"
