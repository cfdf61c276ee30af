// Screenshots of the configuration dialog's three tabs on a real X server, in
// English and in Chinese, opened by the main window's Modify on the demo
// instrument; saved under the build folder for a look.

#include "forms/tabcontrol.h"
#include "frmConfig.h"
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
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

class TstFrmConfigShots : public QObject {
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
        mdMultiLang::gLangID = lang;
        mdMultiLang::LoadCaptions();
        ScriptedResponder r;
        frmOpen &w = frmOpen::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QStringList saved;
        QStringList tooNarrow;
        QStringList namesCut, noTip;
        // Modify, and the dialog's own filling, let the event loop run: wait
        // until the dialog waits for the user in its modal loop.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (QThread::currentThread()->loopLevel() == 0 || !frmConfig::isLoaded() ||
                !frmConfig::get().isShownModal())
                return;
            poll.stop();
            frmConfig &d = frmConfig::get();
            if (!QTest::qWaitForWindowExposed(&d)) qWarning("dialog not exposed");
            for (int tab = 0; tab < 3; ++tab) {
                d.SSTab1->setActiveTab(tab);
                QCoreApplication::processEvents();
                // Every parameter name reads whole, and shows as its tooltip.
                if (tab == 1) {
                    const grid::SpreadGrid &g = *d.sprInstrumentDef;
                    namesCut = ovixtest::cellsCut(g, 1);
                    for (int r = 0; r < g.rowCount(); ++r)
                        if (const QTableWidgetItem *it = g.item(r, 1);
                            it && it->toolTip() != it->text())
                            noTip << it->text();
                }
                const QString path = ovixtest::saveScreenshot(
                    d, QStringLiteral("frmConfig-%1-%2.png").arg(tab).arg(suffix));
                if (!path.isEmpty()) saved << path;
            }
            // Every caption fits its control.
            QList<QWidget *> captioned{d.Label1, d.Label2, d.Label3, d.Label4,
                                       d.Label5, d.Label6, d.Label7};
            for (QLabel *l : d.lblPort)
                captioned << l;
            for (QPushButton *b : {d.cmdSelect, d.cmdBack, d.cmdSave, d.cmdOk, d.cmdCancel})
                captioned << b;
            tooNarrow = ovixtest::tooNarrow(captioned) + ovixtest::headingsCut(*d.sprInstrumentDef);
            d.cmdCancel->click();
        });
        poll.start(10);
        w.mnuModify_Click();
        QCOMPARE(saved.size(), 3);
        OVIX_VERIFY_ALL_FIT(tooNarrow);
        OVIX_VERIFY_ALL_FIT(namesCut);
        OVIX_VERIFY_ALL_FIT(noTip);
        r.verifyDone();
    }

    void cleanup() {
        frmConfig::unloadIfLoaded();
        frmOpen::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mdMultiLang::gLangID = 0;
    }
};

QTEST_MAIN(TstFrmConfigShots)
#include "tst_frmconfig_shots.moc"
