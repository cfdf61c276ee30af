// The serial-port dialog driven in-process: lists and selection from gPort,
// OK and Cancel, the per-user port digit, and the acquisition window's
// failure path that shows the dialog modally.

#include "forms/controls.h"
#include "frmComm.h"
#include "frmDisplay.h"
#include "frmPortSetup.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "scriptedresponder.h"
#include "windowDoors.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <functional>
#include <termios.h>

using namespace mMonitor;
using ovixtest::whenModal;

namespace {

QString portDigitSetting() {
    return settings::GetSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                QStringLiteral("SerialPort"), QStringLiteral("<unset>"));
}

QStringList items(const forms::ComboBox *list) {
    QStringList out;
    for (int i = 0; i < list->listCount(); ++i)
        out << list->list(i);
    return out;
}

// The six lists' texts (empty for no selection), port to separator.
QStringList shown(const frmPortSetup &d) {
    return {d.cmbCommPort->text(), d.cmbBaudRate->text(), d.cmbParity->text(),
            d.cmbDataBit->text(),  d.cmbStopBit->text(),  d.cmbDataSeperator->text()};
}

void setPort(const QString &port, const QString &baud, const QString &parity,
             const QString &dataBit, const QString &stopBit, int separator) {
    gPort.SerialPort = port;
    gPort.BaudRate = baud;
    gPort.Parity = parity;
    gPort.DataBit = dataBit;
    gPort.StopBit = stopBit;
    gPort.DataSeperator = static_cast<int16_t>(separator);
    gCommSettings = baud + QLatin1Char(',') + gPort.Parity.str() + QLatin1Char(',') +
                    gPort.DataBit.str() + QLatin1Char(',') + stopBit;
}

} // namespace

class TstFrmPortSetup : public QObject {
    Q_OBJECT

private:
    ovixtest::WindowFixture fx;
    std::unique_ptr<PtyPair> pty;

    // The acquisition window loaded on the pseudo-terminal as Com2, 9600,N,8,1.
    frmComm &openAcquisition() {
        settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                              QStringLiteral("SerialPort"), QStringLiteral("2"));
        return frmComm::get();
    }

private slots:
    void initTestCase() {
        // The caption table, so the Chinese forms can be checked.
        QVERIFY(!fx.install(ovixtest::Install::Plain).isEmpty());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
    }

    void init() {
        ResetSharedStateForTests();
        QFile::remove(settings::settingsFile(QStringLiteral("qorRtWits")));
        // Com2 is the pseudo-terminal; the others lead nowhere, so a port
        // opened on the control's default number (1) fails.
        for (int n = 1; n <= 4; ++n)
            settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Ports"),
                                  QStringLiteral("Com%1").arg(n),
                                  n == 2 ? pty->devicePath()
                                         : fx.path(QStringLiteral("no-device")));
        setPort(QStringLiteral("2"), QStringLiteral("9600"), QStringLiteral("N"),
                QStringLiteral("8"), QStringLiteral("1"), 44);
    }

    void cleanup() {
        const bool closed = ovixtest::WindowFixture::closeWindows();
        frmDisplay::resetFieldsForTests();
        ovixtest::WindowFixture::setLanguage(0);
        QVERIFY(closed);
    }

    void itemLists() {
        ScriptedResponder r;
        frmPortSetup &d = frmPortSetup::get();
        QCOMPARE(items(d.cmbCommPort), (QStringList{"Com1", "Com2", "Com3", "Com4"}));
        QCOMPARE(items(d.cmbBaudRate), (QStringList{"110", "300", "600", "1200", "2400", "9600",
                                                    "14400", "19200", "38400", "56000"}));
        QCOMPARE(items(d.cmbParity), (QStringList{"Even", "Odd", "None", "Mark", "Space"}));
        QCOMPARE(items(d.cmbDataBit), (QStringList{"4", "5", "6", "7", "8"}));
        QCOMPARE(items(d.cmbStopBit), (QStringList{"1", "1.5", "2"}));
        QCOMPARE(items(d.cmbDataSeperator), (QStringList{",", "{space}"}));
        // Pick-only lists.
        QVERIFY(!d.cmbBaudRate->isEditable());
        r.verifyDone();
    }

    void selectionFromPort_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("dataBit");
        QTest::addColumn<QString>("stopBit");
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("lists");
        const QStringList empty5 = {"", "", "", "", ""};
        QTest::newRow("every field matches")
            << "3"
            << "19200"
            << "E"
            << "7"
            << "1.5" << 32 << "" << QStringList{"Com3", "19200", "Even", "7", "1.5", "{space}"};
        QTest::newRow("blank port selects none")
            << " "
            << "9600"
            << "N"
            << "8"
            << "1" << 44 << "" << QStringList{"", "9600", "None", "8", "1", ","};
        QTest::newRow("port 0 clears, no message")
            << "0"
            << "9600"
            << "O"
            << "8"
            << "2" << 44 << "" << QStringList{"", "9600", "Odd", "8", "2", ","};
        QTest::newRow("115200 not listed")
            << "4"
            << "115200"
            << "M"
            << "8"
            << "1" << 44 << "" << QStringList{"Com4", "9600", "Mark", "8", "1", ","};
        QTest::newRow("leading blank baud")
            << "1"
            << " 9600"
            << "S"
            << "8"
            << "1" << 44 << "" << QStringList{"Com1", "9600", "Space", "8", "1", ","};
        QTest::newRow("lower-case n, 9 bits, 1.50")
            << "2"
            << "2400"
            << "n"
            << "9"
            << "1.50" << 59 << "" << QStringList{"Com2", "2400", "None", "8", "1", ","};
        QTest::newRow("letter port")
            << "x"
            << "9600"
            << "E"
            << "7"
            << "1" << 44 << "Error: Type mismatch" << (QStringList{""} + empty5);
        QTest::newRow("port 5") << "5"
                                << "9600"
                                << "E"
                                << "7"
                                << "1" << 44 << "Error: Invalid property value"
                                << (QStringList{""} + empty5);
        QTest::newRow("tab separator") << "1"
                                       << "2400"
                                       << "E"
                                       << "7"
                                       << "1" << 9 << "Error: Invalid property value"
                                       << QStringList{"Com1", "2400", "Even", "7", "1", ""};
    }
    void selectionFromPort() {
        QFETCH(QString, port);
        QFETCH(QString, baud);
        QFETCH(QString, parity);
        QFETCH(QString, dataBit);
        QFETCH(QString, stopBit);
        QFETCH(int, separator);
        QFETCH(QString, message);
        QFETCH(QStringList, lists);
        setPort(port, baud, parity, dataBit, stopBit, separator);
        ScriptedResponder r;
        if (!message.isEmpty())
            r.expectMsgBox(message, dialogs::vbOK, QStringLiteral("qorRTStrDll"));
        frmPortSetup &d = frmPortSetup::get();
        r.verifyDone();
        QCOMPARE(shown(d), lists);
        // The port list is filled even when its selection failed; the lists
        // after a failure stay empty.
        QCOMPARE(d.cmbCommPort->listCount(), 4);
        if (message.contains(QLatin1String("Type")) || port == QLatin1String("5"))
            QCOMPARE(d.cmbBaudRate->listCount(), 0);
        else
            QCOMPARE(d.cmbDataSeperator->listCount(), 2);
        // The dialog still opens.
        d.Show();
        QVERIFY(d.isVisible());
    }

    void okReadsLists_data() {
        QTest::addColumn<QString>("startPort");
        QTest::addColumn<int>("startSeparator");
        QTest::addColumn<QList<int>>("picks"); // -2 leaves a list as loaded
        QTest::addColumn<QString>("serialPort");
        QTest::addColumn<QString>("commSettings");
        QTest::addColumn<QString>("stopBit");
        QTest::addColumn<int>("separator");
        QTest::newRow("19200 Even 7 1.5") << "1" << 44 << QList<int>{0, 7, 0, 3, 1, 0} << "1"
                                          << "19200,E,7,1.5"
                                          << "1.5" << 44;
        QTest::newRow("Com3, space") << "1" << 44 << QList<int>{2, 5, 2, 4, 2, 1} << "3"
                                     << "9600,N,8,2"
                                     << "2" << 32;
        QTest::newRow("110 Mark 4 bits") << "2" << 44 << QList<int>{1, 0, 3, 0, 0, 0} << "2"
                                         << "110,M,4,1"
                                         << "1" << 44;
        QTest::newRow("blank port and tab kept")
            << " " << 9 << QList<int>{-2, -2, 4, -2, -2, -2} << " "
            << "9600,S,8,1"
            << "1" << 9;
    }
    void okReadsLists() {
        QFETCH(QString, startPort);
        QFETCH(int, startSeparator);
        QFETCH(QList<int>, picks);
        QFETCH(QString, serialPort);
        QFETCH(QString, commSettings);
        QFETCH(QString, stopBit);
        QFETCH(int, separator);
        // Tracking runs: the acquisition window is up on Com2 and the
        // single-parameter window is loaded, so OK applies the lists to the
        // port. None of these lines opens (other ports lead nowhere, and a
        // pseudo-terminal takes neither parity nor four data bits): the user
        // is told and cancels the port dialog that follows.
        frmComm &comm = openAcquisition();
        QVERIFY(comm.Comm1.PortOpen());
        frmDisplay::get();
        setPort(startPort, QStringLiteral("9600"), QStringLiteral("N"), QStringLiteral("8"),
                QStringLiteral("1"), startSeparator);

        ScriptedResponder r;
        if (startSeparator == 9) r.expectMsgBox(QStringLiteral("Error: Invalid property value"));
        r.expectMsgBox(QStringLiteral("Please check communication port!"));
        // The dialog shown again loads from the tab separator again.
        if (startSeparator == 9) r.expectMsgBox(QStringLiteral("Error: Invalid property value"));
        whenModal<frmPortSetup>(this, [](frmPortSetup &again) { again.cmdCancel->click(); });
        frmPortSetup &d = frmPortSetup::get();
        d.Show();
        const std::array<forms::ComboBox *, 6> lists = {d.cmbCommPort, d.cmbBaudRate,
                                                        d.cmbParity,   d.cmbDataBit,
                                                        d.cmbStopBit,  d.cmbDataSeperator};
        for (size_t i = 0; i < lists.size(); ++i)
            if (picks[static_cast<int>(i)] != -2)
                lists[i]->setListIndex(picks[static_cast<int>(i)]);
        QTest::mouseClick(d.cmdOk, Qt::LeftButton);
        r.verifyDone();

        QVERIFY(!frmPortSetup::isLoaded());
        QCOMPARE(gPort.SerialPort.str(), serialPort);
        QCOMPARE(gCommSettings, commSettings);
        QCOMPARE(gPort.StopBit, stopBit);
        QCOMPARE(int(gPort.DataSeperator), separator);
        QCOMPARE(portDigitSetting(), serialPort);
        // The acquisition goes on; its line left Com2 only for another port.
        QCOMPARE(&frmComm::get(), &comm);
        QVERIFY(comm.DataComingTimer.enabled());
        QCOMPARE(comm.Comm1.PortOpen(), serialPort == u"2" || serialPort == u" ");
    }

    // While tracking, OK applies the new settings text to the open port and
    // raises the single-parameter window without showing it.
    void okReappliesToOpenPort() {
        frmComm &comm = openAcquisition();
        QVERIFY(comm.Comm1.PortOpen());
        frmDisplay &display = frmDisplay::get();
        QCOMPARE(comm.Comm1.Settings(), QStringLiteral("9600,N,8,1"));
        ScriptedResponder r;
        frmPortSetup &d = frmPortSetup::get();
        d.Show();
        d.cmbBaudRate->setListIndex(7); // 19200
        d.cmbStopBit->setListIndex(2);  // 2 (a pseudo-terminal takes no parity, 8 bits only)
        QTest::mouseClick(d.cmdOk, Qt::LeftButton);
        r.verifyDone();
        QCOMPARE(gCommSettings, QStringLiteral("19200,N,8,2"));
        QVERIFY2(comm.lastOpenError().isEmpty(), qPrintable(comm.lastOpenError()));
        QCOMPARE(comm.Comm1.Settings(), QStringLiteral("19200,N,8,2"));
        QVERIFY(comm.Comm1.PortOpen());
        QVERIFY(comm.DataComingTimer.enabled());
        QCOMPARE(&frmDisplay::get(), &display);
        QVERIFY(!display.isVisible());
    }

    // Whatever the road to the dialog, its OK leaves the line running with
    // the settings it showed, although it loads the single-parameter window
    // on the way (whose load puts the default text back).
    void settingsReachTheLine_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("menu, while polling") << "polling";
        QTest::newRow("menu, before acquisition") << "menu";
        QTest::newRow("the failed open's dialog") << "failure";
    }
    void settingsReachTheLine() {
        QFETCH(QString, road);
        ScriptedResponder r;
        // 19200 baud and two stop bits: what a pseudo-terminal can take.
        const auto choose = [](frmPortSetup &d) {
            d.cmbCommPort->setListIndex(1);
            d.cmbBaudRate->setListIndex(7);
            d.cmbStopBit->setListIndex(2);
            QTest::mouseClick(d.cmdOk, Qt::LeftButton);
        };
        if (road == QLatin1String("failure")) {
            settings::DeleteSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                    QStringLiteral("SerialPort"));
            r.expectMsgBox(QStringLiteral("Please check communication port!"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no port chosen"));
            whenModal<frmPortSetup>(this, choose);
            frmComm::get();
        } else {
            if (road == QLatin1String("polling")) QVERIFY(openAcquisition().Comm1.PortOpen());
            frmPortSetup &d = frmPortSetup::get();
            d.Show();
            choose(d);
        }
        r.verifyDone();
        QVERIFY(frmDisplay::isLoaded());
        QVERIFY(!frmDisplay::get().isVisible());
        QCOMPARE(gCommSettings, QStringLiteral("19200,N,8,2"));
        frmComm &comm = frmComm::get();
        QVERIFY2(comm.lastOpenError().isEmpty(), qPrintable(comm.lastOpenError()));
        QVERIFY(comm.Comm1.PortOpen());
        QCOMPARE(comm.Comm1.Settings(), QStringLiteral("19200,N,8,2"));
        // The device itself runs so.
        termios tio{};
        QCOMPARE(::tcgetattr(pty->master(), &tio), 0);
        QCOMPARE(::cfgetispeed(&tio), speed_t(B19200));
        QVERIFY(tio.c_cflag & CSTOPB);
    }

    // OK before acquisition ran: referring to the acquisition window loads
    // it, and its load opens the port digit just saved.
    void okLoadsAcquisition() {
        settings::DeleteSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                QStringLiteral("SerialPort"));
        gPort.SerialPort = QStringLiteral(" ");
        ScriptedResponder r;
        frmPortSetup &d = frmPortSetup::get();
        d.Show();
        QCOMPARE(d.cmbCommPort->listIndex(), -1);
        d.cmbCommPort->setListIndex(1);
        QVERIFY(!frmComm::isLoaded());
        QTest::mouseClick(d.cmdOk, Qt::LeftButton);
        r.verifyDone(); // no "Please check communication port!"
        QVERIFY(frmComm::isLoaded());
        frmComm &comm = frmComm::get();
        QVERIFY(comm.Comm1.PortOpen());
        QCOMPARE(comm.Comm1.devicePath(), pty->devicePath());
        QVERIFY(comm.DataComingTimer.enabled());
        QCOMPARE(portDigitSetting(), QStringLiteral("2"));
    }

    void cancelKeepsPort_data() {
        QTest::addColumn<bool>("byFrame");
        QTest::newRow("Cancel") << false;
        QTest::newRow("window closed") << true;
    }
    void cancelKeepsPort() {
        QFETCH(bool, byFrame);
        setPort(QStringLiteral("2"), QStringLiteral("2400"), QStringLiteral("O"),
                QStringLiteral("7"), QStringLiteral("2"), 32);
        // A digit left from before, which the unload replaces.
        settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                              QStringLiteral("SerialPort"), QStringLiteral("4"));
        const QString settingsBefore = gCommSettings;
        ScriptedResponder r;
        frmPortSetup &d = frmPortSetup::get();
        d.Show();
        QCOMPARE(shown(d), (QStringList{"Com2", "2400", "Odd", "7", "2", "{space}"}));
        d.cmbCommPort->setListIndex(0);
        d.cmbBaudRate->setListIndex(9);
        d.cmbParity->setListIndex(3);
        d.cmbDataBit->setListIndex(0);
        d.cmbStopBit->setListIndex(1);
        d.cmbDataSeperator->setListIndex(0);
        if (byFrame)
            QVERIFY(d.close());
        else
            QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        r.verifyDone();
        QVERIFY(!frmPortSetup::isLoaded());
        QCOMPARE(gPort.SerialPort.str(), QStringLiteral("2"));
        QCOMPARE(gPort.BaudRate, QStringLiteral("2400"));
        QCOMPARE(gPort.Parity.str(), QStringLiteral("O"));
        QCOMPARE(gPort.DataBit.str(), QStringLiteral("7"));
        QCOMPARE(gPort.StopBit, QStringLiteral("2"));
        QCOMPARE(int(gPort.DataSeperator), 32);
        QCOMPARE(gCommSettings, settingsBefore);
        QCOMPARE(portDigitSetting(), QStringLiteral("2"));
        QVERIFY(!frmComm::isLoaded()); // Cancel hands over to nothing
        // The next reference loads afresh from gPort.
        QCOMPARE(shown(frmPortSetup::get()),
                 (QStringList{"Com2", "2400", "Odd", "7", "2", "{space}"}));
    }

    // The main window's Port Setting: modeless; each activation moves the
    // focus to Cancel and sets the captions again.
    void modelessActivation() {
        ScriptedResponder r;
        windowDoors::ShowPortSetup();
        QVERIFY(frmPortSetup::isLoaded());
        frmPortSetup &d = frmPortSetup::get();
        QVERIFY(d.isVisible());
        QVERIFY(!d.isShownModal());
        QCOMPARE(d.focusWidget(), d.cmdCancel);
        QCOMPARE(d.windowTitle(), QStringLiteral("Serial Port Setup"));
        QCOMPARE(d.lblPort[5]->text(), QStringLiteral("Data Separator:"));

        d.cmbParity->setFocus();
        ovixtest::WindowFixture::setLanguage(1);
        // Another window of the component becomes active, then the dialog again.
        forms::Form other;
        other.Show();
        QCOMPARE(forms::activeForm(), &other);
        windowDoors::ShowPortSetup(); // the menu again: raises the same dialog
        QCOMPARE(&frmPortSetup::get(), &d);
        QCOMPARE(forms::activeForm(), &d);
        QCOMPARE(d.focusWidget(), d.cmdCancel);
        QCOMPARE(d.windowTitle(), QStringLiteral("串口设置"));
        QCOMPARE(d.Frame1->title(), QStringLiteral("串口参数"));
        QCOMPARE(d.lblPort[0]->text(), QStringLiteral("通信端口："));
        QCOMPARE(d.cmdOk->text(), mdMultiLang::GetCaption(QStringLiteral("&OK")));
        QVERIFY(d.cmdOk->text() != QLatin1String("&OK"));
        // The lists were filled at load and keep their language until the next load.
        QCOMPARE(d.cmbParity->text(), QStringLiteral("None"));
        other.Hide();
        r.verifyDone();
    }

    // Parity is read by its place in the list, whatever language shows it.
    void translatedParity() {
        ovixtest::WindowFixture::setLanguage(1);
        openAcquisition();
        frmDisplay::get();
        ScriptedResponder r;
        frmPortSetup &d = frmPortSetup::get();
        d.Show();
        QStringList names;
        for (const char *name : {"Even", "Odd", "None", "Mark", "Space"})
            names << mdMultiLang::GetCaption(QString::fromLatin1(name));
        QCOMPARE(items(d.cmbParity), names);
        QCOMPARE(d.cmbParity->text(), QStringLiteral("无"));
        d.cmbParity->setListIndex(d.cmbParity->findText(QStringLiteral("奇校验")));
        QTest::mouseClick(d.cmdOk, Qt::LeftButton);
        r.verifyDone();
        QCOMPARE(gPort.Parity.str(), QStringLiteral("O"));
        QCOMPARE(gCommSettings, QStringLiteral("9600,O,8,1"));
    }

    // The acquisition window cannot open its port: the message, then this
    // dialog modally; the load waits until it closes and polls either way.
    void failurePath_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK on Com1") << true;
        QTest::newRow("Cancel") << false;
    }
    void failurePath() {
        QFETCH(bool, ok);
        settings::DeleteSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                QStringLiteral("SerialPort"));
        ScriptedResponder r;
        r.expectMsgBox(QStringLiteral("Please check communication port!"), dialogs::vbOK,
                       QStringLiteral("qorRTStrDll"));
        bool seen = false, modal = false, pollingWhileUp = true, portSelected = true;
        whenModal<frmPortSetup>(this, [&](frmPortSetup &d) {
            seen = true;
            modal = d.isShownModal() && d.isVisible();
            pollingWhileUp = frmComm::get().DataComingTimer.enabled();
            portSelected = d.cmbCommPort->listIndex() >= 0;
            if (ok) {
                d.cmbCommPort->setListIndex(1);
                d.cmbBaudRate->setListIndex(7);
                QTest::mouseClick(d.cmdOk, Qt::LeftButton);
            } else {
                QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
            }
        });
        frmComm &comm = frmComm::get();
        r.verifyDone();
        QVERIFY(seen);
        QVERIFY(modal);
        QVERIFY(!pollingWhileUp);
        QVERIFY(!portSelected); // the blank digit selects no port
        QVERIFY(!frmPortSetup::isLoaded());
        QVERIFY(frmComm::isLoaded());
        QVERIFY(comm.DataComingTimer.enabled());
        QCOMPARE(comm.Comm1.PortOpen(), ok);
        QCOMPARE(portDigitSetting(), ok ? QStringLiteral("2") : QStringLiteral(" "));
        // OK loaded the single-parameter window; the port took the dialog's settings.
        QCOMPARE(frmDisplay::isLoaded(), ok);
        if (ok) QCOMPARE(comm.Comm1.Settings(), QStringLiteral("19200,N,8,1"));
        QCOMPARE(gPort.BaudRate, ok ? QStringLiteral("19200") : QStringLiteral("9600"));
    }

    // The dialog is already open from the main window's menu when the
    // acquisition window fails to open the port: it turns modal and keeps
    // what the user chose so far.
    void failurePathWhileModeless() {
        settings::DeleteSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                QStringLiteral("SerialPort"));
        gPort.SerialPort = QStringLiteral(" ");
        ScriptedResponder r;
        windowDoors::ShowPortSetup();
        frmPortSetup *first = &frmPortSetup::get();
        first->cmbCommPort->setListIndex(1);
        r.expectMsgBox(QStringLiteral("Please check communication port!"));
        bool same = false, kept = false;
        whenModal<frmPortSetup>(this, [&](frmPortSetup &d) {
            same = &d == first;
            kept = d.cmbCommPort->text() == QLatin1String("Com2");
            QTest::mouseClick(d.cmdOk, Qt::LeftButton);
        });
        frmComm &comm = frmComm::get();
        r.verifyDone();
        QVERIFY(same);
        QVERIFY(kept);
        QVERIFY(comm.Comm1.PortOpen());
        QVERIFY(comm.DataComingTimer.enabled());
    }

    // The host disconnects while the failure path's dialog is up: the
    // acquisition window is gone when the dialog closes, its load ends
    // without polling, and nothing is freed under the running load.
    void disconnectDuringFailurePath_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("then Cancel") << false;
        QTest::newRow("then OK") << true;
    }
    void disconnectDuringFailurePath() {
        QFETCH(bool, ok);
        settings::DeleteSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                QStringLiteral("SerialPort"));
        ScriptedResponder r;
        r.expectMsgBox(QStringLiteral("Please check communication port!"));
        bool loading = true, freedWhileLoading = false;
        QPointer<frmComm> first;
        whenModal<frmPortSetup>(this, [&](frmPortSetup &d) {
            first = &frmComm::get();
            connect(first.data(), &QObject::destroyed, this,
                    [&] { freedWhileLoading = freedWhileLoading || loading; });
            frmComm::unloadIfLoaded(); // what Disconnect does
            // The user answers a little later: the dialog's loop runs on.
            QTimer::singleShot(30, &d, [&d, ok] {
                if (ok) {
                    d.cmbCommPort->setListIndex(1);
                    QTest::mouseClick(d.cmdOk, Qt::LeftButton);
                } else {
                    QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
                }
            });
        });
        frmComm::get();
        loading = false;
        r.verifyDone();
        QVERIFY(!freedWhileLoading);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // OK referred to the acquisition window again, which loaded afresh
        // and opened the chosen port.
        QCOMPARE(frmComm::isLoaded(), ok);
        if (ok) {
            QVERIFY(frmComm::get().Comm1.PortOpen());
            QVERIFY(frmComm::get().DataComingTimer.enabled());
        }
    }
};

QTEST_MAIN(TstFrmPortSetup)
#include "tst_frmportsetup.moc"
