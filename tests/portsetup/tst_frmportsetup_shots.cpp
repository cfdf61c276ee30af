// Screenshots of the serial-port dialog on a real X server, in English and
// in Chinese, saved under the build folder for a look.

#include "forms/controls.h"
#include "frmPortSetup.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace mMonitor;

// Every row of shot comes from shot_data, and cleanup closes all windows after each row, so each
// language starts its screenshot from a freshly shown dialog.
class TstFrmPortSetupShots : public QObject {
    Q_OBJECT

private:
    ovixtest::WindowFixture fx;

private slots:
    // The fixture is installed once for all rows; an empty result from install stops the whole
    // test case here.
    void initTestCase() { QVERIFY(!fx.install(ovixtest::Install::Plain).isEmpty()); }

    void cleanupTestCase() { ResetSharedStateForTests(); }

    void shot_data() { ovixtest::addLanguageRows(); }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        const QString file = QStringLiteral("frmPortSetup-%1.png").arg(suffix);
        // The language and the gPort values are set before Show, so the captions and the selected
        // items are those of this row; for example, Parity "E" is what makes cmbParity read the
        // caption for "Even".
        ovixtest::WindowFixture::setLanguage(lang);
        gPort.SerialPort = QStringLiteral("2");
        gPort.BaudRate = QStringLiteral("19200");
        gPort.Parity = QStringLiteral("E");
        gPort.DataBit = QStringLiteral("7");
        gPort.StopBit = QStringLiteral("1");
        gPort.DataSeperator = 32;
        // The responder exists for the whole row, and verifyDone at the end checks it against what
        // Show and the checks did.
        ScriptedResponder r;
        frmPortSetup &d = frmPortSetup::get();
        d.Show();
        QVERIFY(!ovixtest::saveScreenshot(d, file).isEmpty());
        QCOMPARE(d.Frame1->title(), mdMultiLang::GetCaption(QStringLiteral("Serial Port Setting")));
        QCOMPARE(d.cmbParity->text(), mdMultiLang::GetCaption(QStringLiteral("Even")));
        // Every caption fits its control, every list shows its longest item.
        QList<QWidget *> captioned{d.cmdOk, d.cmdCancel};
        // Each port label is checked for fit along with the two buttons.
        for (QLabel *l : d.lblPort)
            captioned << l;
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow(captioned));
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({d.cmbCommPort, d.cmbBaudRate, d.cmbParity,
                                                 d.cmbDataBit, d.cmbStopBit, d.cmbDataSeperator},
                                                4));
        r.verifyDone();
    }

    void cleanup() { QVERIFY(ovixtest::WindowFixture::closeWindows()); }
};

QTEST_MAIN(TstFrmPortSetupShots)
#include "tst_frmportsetup_shots.moc"
