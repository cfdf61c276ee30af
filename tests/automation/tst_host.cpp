// ovix-regsvr and ovix-host run as a user runs them, in temporary user folders.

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
    void initTestCase() { QVERIFY(m_env.isValid()); }
    void registerConnectDisconnectUnregister();
    void badOptionsRefusedWithoutDisplay_data();
    void badOptionsRefusedWithoutDisplay();
    void toolsExplainThemselves_data();
    void toolsExplainThemselves();
    void listPrintsTheTypeLibrary();
    void exportsOnlyMarkedEntryPoints();

private:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    // noDisplay: as on a machine without a display server, where creating
    // the application would abort.
    Run run(const QString &tool, const QStringList &args, bool noDisplay = false) {
        QProcess p;
        if (noDisplay) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            p.setProcessEnvironment(env);
        }
        p.start(QStringLiteral(OVIX_BIN "/") + tool, args);
        Run r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    TempEnv m_env;
};

void tst_Host::registerConnectDisconnectUnregister() {
    const QString registry = m_env.configHome() + QStringLiteral("/ovix/registry.ini");

    Run r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    QVERIFY(r.exitCode > 0); // nothing registered yet
    QVERIFY(r.err.contains(QStringLiteral("qorRTStrDll.iOvix")));

    r = run(QStringLiteral("ovix-regsvr"), {QStringLiteral(OVIX_COMPONENT)});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(QFile::exists(registry));

    // No VRNQOR.INI: the user is told where it was looked for, once for each
    // fallback folder, though both the object and its window read it.
    r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    const QString notFound = QStringLiteral("VRNQOR.INI not found in %1").arg(m_env.windir());
    QCOMPARE(r.err.count(notFound + QStringLiteral(" (named by WINDIR); using c:\\Vrnqor\\")), 1);
    QCOMPARE(r.err.count(notFound + QStringLiteral(" (named by WINDIR); using c:\\Qor\\")), 1);

    // No Monitor.mdb in the install folder: the connection call fails, the
    // host prints the database's description and the user learns where it was
    // looked for and how to make one.
    m_env.writeProfile(QStringLiteral("c:\\Vrnqor\\"));
    r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Monitor.mdb")), qPrintable(r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("VRNQOR.INI")), qPrintable(r.err));
    const QString expectedDb =
        m_env.dataHome() + QStringLiteral("/ovix/drive_c/Vrnqor/Monitor.mdb");
    QCOMPARE(r.err.count(QStringLiteral("Monitor.mdb not found at ") + expectedDb), 1);
    QVERIFY2(r.err.contains(QStringLiteral("ovix-db init ") + m_env.dataHome() +
                            QStringLiteral("/ovix/drive_c/Vrnqor makes one")),
             qPrintable(r.err));

    const QString install = m_env.dataHome() + QStringLiteral("/ovix/drive_c/Vrnqor");
    QVERIFY(QDir().mkpath(install));
    r = run(QStringLiteral("ovix-db"), {QStringLiteral("init"), install, QStringLiteral("--demo")});
    QCOMPARE(r.exitCode, 0);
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
    QVERIFY(!QFile::exists(registry)); // nothing else was in it
    r = run(QStringLiteral("ovix-regsvr"), {});
    QCOMPARE(r.exitCode, 2);
}

void tst_Host::badOptionsRefusedWithoutDisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("says");
    const QString lang = QStringLiteral(
        "--lang takes 0 (English), 1 (Chinese), 2 (Russian) or 3 (Spanish), not \"%1\"");
    const QString interval =
        QStringLiteral("--interval takes whole seconds from 1 to 65, not \"%1\"");
    QTest::newRow("lang 9") << QStringList{"--lang", "9"} << lang.arg("9");
    QTest::newRow("lang x") << QStringList{"--lang", "x"} << lang.arg("x");
    QTest::newRow("interval 0.5") << QStringList{"--interval", "0.5"} << interval.arg("0.5");
    QTest::newRow("interval -1") << QStringList{"--interval", "-1"} << interval.arg("-1");
    QTest::newRow("interval 40000") << QStringList{"--interval", "40000"} << interval.arg("40000");
    QTest::newRow("for -1") << QStringList{"--for", "-1"}
                            << QStringLiteral("--for takes seconds from 0 to 2000000, not \"-1\"");
    QTest::newRow("mode") << QStringList{"--mode", "show"}
                          << QStringLiteral(
                                 "--mode takes display, nondisplay or open, not \"show\"");
    QTest::newRow("unknown") << QStringList{"--colour"} << QStringLiteral("colour");
}

// Refused before the application exists: with no display server, creating
// it would abort instead of answering.
void tst_Host::badOptionsRefusedWithoutDisplay() {
    QFETCH(QStringList, args);
    QFETCH(QString, says);
    const Run r = run(QStringLiteral("ovix-host"), args, true);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("ovix-host: ")) && r.err.contains(says),
             qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void tst_Host::toolsExplainThemselves_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("mentions");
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
    for (const QString &m : mentions)
        QVERIFY2(r.out.contains(m), qPrintable(m + QStringLiteral(" missing from:\n") + r.out));
}

void tst_Host::listPrintsTheTypeLibrary() {
    const Run r = run(QStringLiteral("ovix-regsvr"),
                      {QStringLiteral("--list"), QStringLiteral(OVIX_COMPONENT)}, true);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    for (const char *line :
         {"library qorRTStrDll {EB5E86BF-A2F7-4906-B2C3-FEC4B945773F} 43.2 locale 0x409",
          "  0x6803000B  propput  void LangID(long* rhs)",
          "  0x68030001  propget  short Interval()", "  0x6003000A  method   VARIANT GetRTData()",
          "  0x6003000C  method   void MakeConnection(DisplayType* mtype)",
          "  0x68030003  propput  void value(VARIANT rhs)", "  0x68030001  propget  float UnitCF()",
          "  NonDisplay = 1"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^  0x6[08]03"))).size(), 15 + 8);
    QVERIFY(r.out.contains(QStringLiteral("class iOvix ")));
    QVERIFY(r.out.contains(QStringLiteral("default _cData")));
}

// The shipped library offers what its sources mark for export (the four
// server entry points among them) and nothing else: no test entry, no C++.
void tst_Host::exportsOnlyMarkedEntryPoints() {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(OVIX_COMPONENT)});
    QVERIFY(nm.waitForFinished(60000));
    QCOMPARE(nm.exitCode(), 0);
    QSet<QString> exported;
    for (const QString &line : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n')) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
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
    const QRegularExpression comment(QStringLiteral(R"(//[^\n]*)"));
    for (const char *dir : {"engine", "setup", "display"}) {
        QDirIterator it(QStringLiteral(OVIX_SOURCE_DIR "/") + QLatin1String(dir),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll()).remove(comment);
            for (auto m = mark.globalMatch(text); m.hasNext();)
                marked << m.next().captured(1);
        }
    }

    for (const char *entry :
         {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer", "DllUnregisterServer"})
        QVERIFY2(marked.contains(QLatin1String(entry)) && exported.contains(QLatin1String(entry)),
                 entry);
    for (const QString &name : exported)
        QVERIFY2(!name.startsWith(QLatin1String("ovixTest")), qPrintable(name));
    QCOMPARE(exported, marked);
}

QTEST_MAIN(tst_Host)
#include "tst_host.moc"
