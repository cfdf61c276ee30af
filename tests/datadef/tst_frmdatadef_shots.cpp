// Screenshots of the data-item editor on a real X server, in English and in
// Chinese, saved under the build folder for a look.

#include "dao/datacontrol.h"
#include "forms/controls.h"
#include "frmDataDef.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "windowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TstFrmDataDefShots : public QObject {
    Q_OBJECT

private:
    ovixtest::WindowFixture fx;

private slots:
    void initTestCase() {
        QVERIFY(!fx.install(ovixtest::Install::Demo, QStringLiteral("demo")).isEmpty());
    }

    void cleanupTestCase() { mMonitor::ResetSharedStateForTests(); }

    void shot_data() { ovixtest::addLanguageRows(); }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        const QString file = QStringLiteral("frmDataDef-%1.png").arg(suffix);
        ovixtest::WindowFixture::setLanguage(lang);
        mMonitor::GetAppPath();
        mRTUnit::InitUnits(); // as the main window's load does
        ScriptedResponder r;
        frmDataDef &w = frmDataDef::get();
        w.Show();
        QVERIFY(!w.Text1_0->text().isEmpty());
        QCOMPARE(w.datPrimaryRS->caption(), QStringLiteral("Record: 1"));
        QCOMPARE(w.Label1->text(), mdMultiLang::GetCaption(QStringLiteral("Data Name:")));
        // A row with a category, for a fuller picture.
        for (int i = 0; i < 10 && w.cboUnitCategory->text().isEmpty(); ++i)
            w.datPrimaryRS->MoveNext();
        QVERIFY(!w.cboUnitCategory->text().isEmpty());
        QVERIFY(!ovixtest::saveScreenshot(w, file).isEmpty());
        // Every caption fits its control.
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({w.Label1, w.Label2, w.Label5}));
        OVIX_VERIFY_ALL_FIT(
            ovixtest::captionTooWide({w.cmdAdd, w.cmdUpdate, w.cmdDelete, w.cmdClose}));
        r.verifyDone();
    }

    void cleanup() { QVERIFY(ovixtest::WindowFixture::closeWindows()); }
};

QTEST_MAIN(TstFrmDataDefShots)
#include "tst_frmdatadef_shots.moc"
