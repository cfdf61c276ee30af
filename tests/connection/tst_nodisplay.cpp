// A host process without a widget application and without a display server
// creates the component by its ProgID: it gets a failure with a description,
// not an abort. No QApplication exists here until the last test makes one.

#include "automation/comhost.h"
#include "automation/oleauto.h"
#include "automation/variant.h"
#include "tempenv.h"

#include <QTest>
#include <dlfcn.h>

class tst_NoDisplay : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void createFailsWithAReason_data();
    void createFailsWithAReason();
    void createSucceedsOffscreen();

private:
    TempEnv m_env;
};

void tst_NoDisplay::initTestCase() {
    QVERIFY(m_env.isValid());
    void *library = dlopen(OVIX_COMPONENT, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    auto reg = reinterpret_cast<PFN_DllRegisterServer>(dlsym(library, "DllRegisterServer"));
    QVERIFY(reg);
    QCOMPARE(reg(), S_OK);
    // An empty runtime folder: no Wayland compositor to find there.
    m_env.setEnv("XDG_RUNTIME_DIR", m_env.path());
    m_env.setEnv("XDG_SESSION_TYPE", QString());
}

void tst_NoDisplay::createFailsWithAReason_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("reason");
    QTest::addRow("nothing set") << ""
                                 << ""
                                 << ""
                                 << "DISPLAY is not set";
    QTest::addRow("X display without a server") << ""
                                                << ":917"
                                                << ""
                                                << "no X server answers on DISPLAY \":917\"";
    QTest::addRow("xcb asked, no display") << "xcb"
                                           << ""
                                           << ""
                                           << "DISPLAY is not set";
    QTest::addRow("wayland asked, no compositor") << "wayland"
                                                  << ""
                                                  << "wayland-9"
                                                  << "no Wayland compositor answers";
}

void tst_NoDisplay::createFailsWithAReason() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, reason);
    m_env.setEnv("QT_QPA_PLATFORM", platform);
    m_env.setEnv("DISPLAY", display);
    m_env.setEnv("WAYLAND_DISPLAY", wayland);
    // setEnv keeps an empty value; the toolkit reads empty as unset too.
    void *p = reinterpret_cast<void *>(1);
    const HRESULT hr = CreateObjectByProgID(u"qorRTStrDll.iOvix", IID_IDispatch, &p);
    QVERIFY(FAILED(hr));
    QVERIFY(!p);
    QVERIFY(!QCoreApplication::instance());
    const QString description = automation::TakeErrorDescription();
    QVERIFY2(description.contains(reason), qPrintable(description));
    QVERIFY2(description.contains(QStringLiteral("QApplication")), qPrintable(description));
}

void tst_NoDisplay::createSucceedsOffscreen() {
    m_env.setEnv("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    void *p = nullptr;
    QCOMPARE(CreateObjectByProgID(u"qorRTStrDll.iOvix", IID_IDispatch, &p), S_OK);
    QVERIFY(p);
    QVERIFY(QCoreApplication::instance());
    static_cast<IDispatch *>(p)->Release();
}

QTEST_APPLESS_MAIN(tst_NoDisplay)
#include "tst_nodisplay.moc"
