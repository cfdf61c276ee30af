// Screenshots of the main window and its printed report on a real X server,
// in every language, saved under the build folder for a look.

#include "forms/controls.h"
#include "frmComm.h"
#include "frmOpen.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "pdftext.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

class TstFrmOpenShots : public QObject {
    Q_OBJECT

private:
    ovixtest::WindowFixture fx;

    // The main window shown with the host in language lang.
    static frmOpen &showIn(int lang) {
        ovixtest::WindowFixture::setLanguage(lang);
        frmOpen &w = frmOpen::get();
        w.Show();
        return w;
    }

private slots:
    void initTestCase() {
        QVERIFY(!fx.install(ovixtest::Install::Demo, QStringLiteral("demo")).isEmpty());
        ovixtest::rememberInstrument(QStringLiteral("Demo Rig"));
    }

    void cleanupTestCase() { mMonitor::ResetSharedStateForTests(); }

    void shot_data() { ovixtest::addLanguageRows(); }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        const QString file = QStringLiteral("frmOpen-%1.png").arg(suffix);
        ScriptedResponder r;
        frmOpen &w = showIn(lang);
        QVERIFY(!ovixtest::saveScreenshot(w, file).isEmpty());
        QCOMPARE(w.cboInstrument->text(), QStringLiteral("Demo Rig"));
        QCOMPARE(w.Frame1->title(), mdMultiLang::GetCaption(QStringLiteral("Instrument ")));
        // Every caption fits its control.
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({w.Label1, w.Label2, w.Label3, w.Label4}));
        OVIX_VERIFY_ALL_FIT(ovixtest::overlapping({{w.Label1, w.cboInstrument},
                                                   {w.Label4, w.lblManufacturer},
                                                   {w.Label3, w.lblNoChannel},
                                                   {w.Label2, w.lblInstrumentID}}));
        OVIX_VERIFY_ALL_FIT(ovixtest::headingsCut(*w.sprChannelDef));
        r.verifyDone();
    }

    // The printed report in each language: its footer's date reads in the
    // language's own short date form, so no English month on a Russian page.
    void printedReport_data() { ovixtest::addLanguageRows(); }
    void printedReport() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        ScriptedResponder r;
        frmOpen &w = showIn(lang);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString pdf = fx.path(QStringLiteral("report-%1.pdf").arg(suffix));
        QFile::remove(pdf);
        r.expectPrinter(pdf);
        w.mnuPrint->trigger();
        r.verifyDone();
        ovixtest::keepForViewing(pdf,
                                 QStringLiteral("configuration-report-demo-%1.pdf").arg(suffix));
        const QString text = ovixtest::pdfText(pdf);
        using mdMultiLang::GetCaption;
        QCOMPARE(ovixtest::printedFooterDate(text, GetCaption(QStringLiteral("Printed on ")),
                                             GetCaption(QStringLiteral("using Ovix")), lang),
                 QDate::currentDate());
    }

    void cleanup() { QVERIFY(ovixtest::WindowFixture::closeWindows()); }
};

QTEST_MAIN(TstFrmOpenShots)
#include "tst_frmopen_shots.moc"
