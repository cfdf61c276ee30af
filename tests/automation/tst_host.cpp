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
    void exportsOnlyMarkedEntryPoints();

private:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QString &tool, const QStringList &args) {
        QProcess p;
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

    // No Monitor.mdb in the install folder: the connection call fails and the
    // host prints the database's description.
    m_env.writeProfile(QStringLiteral("c:\\Vrnqor\\"));
    r = run(QStringLiteral("ovix-host"), {QStringLiteral("--for"), QStringLiteral("0")});
    QVERIFY2(r.exitCode > 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Monitor.mdb")), qPrintable(r.err));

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
