// Screenshots of the main window on a real X server, in English and in
// Chinese, saved under the build folder for a look.

#include "forms/controls.h"
#include "frmComm.h"
#include "frmOpen.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

class TstFrmOpenShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;

private slots:
    void initTestCase() {
        env = std::make_unique<TempEnv>();
        QVERIFY(!ovixtest::makeInstall(*env, QStringLiteral("demo"), ovixtest::Install::Demo)
                     .isEmpty());
        settings::SaveSetting(QStringLiteral("qorOvix"), QStringLiteral("Instrument"),
                              QStringLiteral("Name"), QStringLiteral("Demo Rig"));
    }

    void cleanupTestCase() { mMonitor::ResetSharedStateForTests(); }

    void shot_data() { ovixtest::addLanguageRows(); }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        const QString file = QStringLiteral("frmOpen-%1.png").arg(suffix);
        mdMultiLang::gLangID = lang;
        mdMultiLang::LoadCaptions();
        ScriptedResponder r;
        frmOpen &w = frmOpen::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.cboInstrument->text(), QStringLiteral("Demo Rig"));
        QCOMPARE(w.Frame1->title(), mdMultiLang::GetCaption(QStringLiteral("Instrument ")));
        QVERIFY(!ovixtest::saveScreenshot(w, file).isEmpty());
        // Every caption fits its control.
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({w.Label1, w.Label2, w.Label3, w.Label4}));
        OVIX_VERIFY_ALL_FIT(ovixtest::overlapping({{w.Label1, w.cboInstrument},
                                                   {w.Label4, w.lblManufacturer},
                                                   {w.Label3, w.lblNoChannel},
                                                   {w.Label2, w.lblInstrumentID}}));
        OVIX_VERIFY_ALL_FIT(ovixtest::headingsCut(*w.sprChannelDef));
        r.verifyDone();
    }

    void cleanup() {
        frmOpen::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mdMultiLang::gLangID = 0;
    }
};

QTEST_MAIN(TstFrmOpenShots)
#include "tst_frmopen_shots.moc"
