// The acquisition's notice about lines that do not fit the instrument, on a
// real X server in every language, saved under the build folder for a look.

#include "cBuffer.h"
#include "frmComm.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "screenshots.h"
#include "windowfixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

using namespace mMonitor;

// Tests that the acquisition form shows a notice when incoming lines carry fewer fields than the
// instrument has channels, once for each language row. It sets up three channels named A, B and C,
// maps COM3 to a pseudo-terminal, and feeds two-field comma lines into it. It drives the form's
// poll timer by hand for frmComm::kMisfitPolls rounds, then finds the visible message box. It
// checks the box's exact translated text, saves a screenshot named after the language suffix, and
// checks that the label is tall enough to show that text. cleanup closes every window and resets
// shared state between rows.
class TstFrmCommShots : public QObject {
    Q_OBJECT

private:
    ovixtest::WindowFixture fx;
    std::unique_ptr<PtyPair> pty;

private slots:
    void initTestCase() {
        QVERIFY(!fx.install(ovixtest::Install::Plain).isEmpty());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
    }

    void cleanup() {
        // Closing runs first and the reset runs before the check, so a row that leaves a window
        // open still does not leak state into the next row.
        const bool closed = ovixtest::WindowFixture::closeWindows();
        ResetSharedStateForTests();
        QVERIFY(closed);
    }

    void misfitNotice_data() { ovixtest::addLanguageRows(); }
    void misfitNotice() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        ovixtest::WindowFixture::setLanguage(lang);
        ResetSharedStateForTests();
        // The device path goes under Com3 and SerialPort is set to 3, so the notice must name
        // COM3, which the .arg(3) below expects.
        settings::SaveSetting("qorRtWits", "Ports", "Com3", pty->devicePath());
        settings::SaveSetting("qorRtWits", "Comm", "SerialPort", "3");
        gCurInstrument = std::make_shared<cInstrument>();
        std::vector<ChannelDef> channels(3);
        for (size_t i = 0; i < channels.size(); ++i)
            channels[i].DataName = QString(QChar('A' + int(i)));
        SetUpChannels(channels);
        // 44 is the ASCII comma, so "12.5,3400" splits into 2 fields against 3 channels.
        gPort.DataSeperator = 44;
        gCommSettings = QStringLiteral("9600,N,8,1");
        frmComm &f = frmComm::get();
        QVERIFY(f.Comm1.PortOpen());

        // The warning must be logged, or QTest fails the row for a message it never received.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("every such line is dropped$"));
        QMessageBox *box = nullptr;
        for (int i = 0; i < frmComm::kMisfitPolls; ++i) {
            QVERIFY(pty->write("12.5,3400\r\n"));
            // Waiting until bytes reach the port's buffer makes each timer firing poll real data
            // instead of an empty buffer.
            QTRY_VERIFY(f.Comm1.InBufferCount() > 0);
            emit f.DataComingTimer.fired();
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) box = b;
        QVERIFY(box);
        const QString expected =
            mdMultiLang::GetCaption(QStringLiteral("Please check communication port!")) +
            QStringLiteral("\n\n") +
            mdMultiLang::GetCaption(
                QStringLiteral("Fields per line on COM%1: %2; channels of the instrument: %3. "
                               "The lines are dropped."))
                .arg(3)
                .arg(2)
                .arg(3);
        QCOMPARE(box->text(), expected);
        // In any language but the first, the English phrase must not survive, which shows a
        // translation was used.
        if (lang != 0) QVERIFY(!expected.contains(QStringLiteral("Fields per line")));
        QVERIFY(!ovixtest::saveScreenshot(*box, QStringLiteral("frmComm-misfit-%1.png").arg(suffix))
                     .isEmpty());
        // The whole text shows: the label holding it is as tall as it needs.
        for (QLabel *l : box->findChildren<QLabel *>())
            if (l->text() == expected) QVERIFY(l->height() >= l->heightForWidth(l->width()));
        box->close();
    }
};

QTEST_MAIN(TstFrmCommShots)
#include "tst_frmcomm_shots.moc"
