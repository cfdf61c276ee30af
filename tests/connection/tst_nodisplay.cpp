// A host on a machine where no display can be reached: creating the
// component by its ProgID fails with a description and one line on standard
// error, and ovix-host exits 1 saying why. Never an abort: each case runs in
// a child process, where the toolkit ending the process would show as a
// crash instead of taking the test with it.

#include "automation/comhost.h"
#include "automation/oleauto.h"
#include "automation/variant.h"
#include "processrun.h"
#include "tempenv.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <dlfcn.h>

namespace {

// The child: one creation, its result on standard output.
int createInChild() {
    void *p = nullptr;
    const HRESULT hr = CreateObjectByProgID(u"qorRTStrDll.iOvix", IID_IDispatch, &p);
    const QString description = automation::TakeErrorDescription();
    std::printf("hr=0x%08X object=%d application=%d\n%s\n", unsigned(hr), p ? 1 : 0,
                QCoreApplication::instance() ? 1 : 0, qPrintable(description));
    std::fflush(stdout);
    if (p) static_cast<IDispatch *>(p)->Release();
    return 0;
}

struct Run {
    int exitCode = -1; // -1: crashed or hung
    QString out;
    QStringList errLines;
};

} // namespace

class tst_NoDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void noDisplayIsAnError_data();
    void noDisplayIsAnError();
    void offscreenStarts();

private:
    // Runs program with the display variables of a case; the rest of the
    // environment is this process's (the temporary user folders).
    Run run(const QString &program, const QStringList &args, const QString &platform,
            const QString &display, const QString &wayland) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto set = [&](const char *name, const QString &value) {
            if (value.isEmpty())
                env.remove(QString::fromLatin1(name));
            else
                env.insert(QString::fromLatin1(name), value);
        };
        set("QT_QPA_PLATFORM", platform);
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", wayland);
        // An empty runtime folder: no Wayland compositor to find there.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_env.path(QStringLiteral("runtime")));
        env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        const ovixtest::ProcessRun p = ovixtest::runProcess(program, args, env);
        Run r;
        r.exitCode = p.exitCode;
        r.out = p.out;
        r.errLines = p.err.split(u'\n', Qt::SkipEmptyParts);
        return r;
    }

    TempEnv m_env;
};

void tst_NoDisplay::initTestCase() {
    QVERIFY(m_env.isValid());
    QVERIFY(QDir().mkpath(m_env.path(QStringLiteral("runtime"))));
    void *library = dlopen(OVIX_COMPONENT, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(library, "DllRegisterServer"));
    QVERIFY(reg);
    QCOMPARE(reg(), S_OK);
}

void tst_NoDisplay::noDisplayIsAnError_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("reason"); // a regular expression
    const QString noPlugin = QStringLiteral("no platform plugin \"%1\" is installed");
    QTest::addRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << "DISPLAY is not set";
    QTest::addRow("X display without a server") << ""
                                                << ":917"
                                                << ""
                                                << R"(no X server answers on DISPLAY ":917")";
    QTest::addRow("X display on a TCP host that does not answer")
        << ""
        << "127.0.0.1:917"
        << ""
        << R"(no X server answers on DISPLAY "127\.0\.0\.1:917")";
    QTest::addRow("X display that is no display name")
        << ""
        << "nonsense"
        << ""
        << R"(DISPLAY "nonsense" is not a display name)";
    QTest::addRow("xcb asked, no display") << "xcb"
                                           << ""
                                           << ""
                                           << "DISPLAY is not set";
    QTest::addRow("xcb asked, no server") << "xcb"
                                          << ":917"
                                          << ""
                                          << "no X server answers";
    QTest::addRow("missing platform plugin") << "nosuch"
                                             << ":917"
                                             << "" << noPlugin.arg("nosuch");
    QTest::addRow("missing plugin, then xcb without a server")
        << "nosuch;xcb"
        << ":917"
        << "" << noPlugin.arg("nosuch") + "[^;]*; no X server answers";
    // Where its plugin is installed, the compositor is looked for.
    QTest::addRow("wayland asked, no compositor")
        << "wayland"
        << ""
        << "wayland-9" << noPlugin.arg("wayland") + "|no Wayland compositor answers";
}

void tst_NoDisplay::noDisplayIsAnError() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, reason);
    const QRegularExpression because(reason);

    // A host without a QApplication creates the component.
    Run r = run(QCoreApplication::applicationFilePath(), {QStringLiteral("--create-in-child")},
                platform, display, wayland);
    QCOMPARE(r.exitCode, 0);
    const QStringList out = r.out.split(u'\n');
    QCOMPARE(out.value(0), QStringLiteral("hr=0x80004005 object=0 application=0")); // E_FAIL
    const QString description = out.value(1);
    QVERIFY2(description.contains(because), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("QApplication")), qPrintable(description));
    QCOMPARE(r.errLines, QStringList{QStringLiteral("ovix: ") + description});

    // The example host makes its own application: it says why, and exits 1.
    r = run(QStringLiteral(OVIX_BIN "/ovix-host"), {}, platform, display, wayland);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.errLines.size(), 1);
    QVERIFY2(r.errLines.constFirst().startsWith(QStringLiteral("ovix-host: no display (")) &&
                 r.errLines.constFirst().contains(because),
             qPrintable(r.errLines.constFirst()));
    QVERIFY(r.out.isEmpty());
}

void tst_NoDisplay::offscreenStarts() {
    const Run r = run(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--create-in-child")}, QStringLiteral("offscreen"), {}, {});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("hr=0x00000000 object=1 application=1\n")),
             qPrintable(r.out));
}

int main(int argc, char **argv) {
    if (argc == 2 && qstrcmp(argv[1], "--create-in-child") == 0) return createInChild();
    QCoreApplication app(argc, argv);
    tst_NoDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nodisplay.moc"
