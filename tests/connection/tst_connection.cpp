// The host's connection calls against what the user does in the component's
// windows. Boxes and dialogs run their real nested loops (no scripted
// responder): the user's command runs as an event of the host's loop, and
// the host acts from its own timer while the user sits in a box, as a host
// polling the component does.

#include "cBuffer.h"
#include "cData.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "frmComm.h"
#include "frmConfig.h"
#include "frmDisplay.h"
#include "frmOpen.h"
#include "frmPortSetup.h"
#include "frmTimeGraph.h"
#include "grid/spreadgrid.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "strip/stripchart.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <functional>

extern "C" HRESULT DllCanUnloadNow();

using namespace mMonitor;
using namespace ovixtest;

namespace {

const QString kPortMessage = QStringLiteral("box: Please check communication port!");

// The box or window now waiting modally for the user: "box: <text>" or
// "window: <object name>"; empty when none.
QString modalNow() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w) return {};
    if (auto *box = qobject_cast<QMessageBox *>(w)) return QStringLiteral("box: ") + box->text();
    return QStringLiteral("window: ") + w->objectName();
}

// The host's own timer: each step acts once its modal is up.
class HostTimer {
public:
    struct Step {
        QString when;
        std::function<void()> act;
    };
    explicit HostTimer(QList<Step> steps) : m_steps(std::move(steps)) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_steps.isEmpty() && modalNow() == m_steps.front().when) m_steps.takeFirst().act();
        });
        m_timer.start(10);
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    QList<Step> m_steps;
    QTimer m_timer;
};

// Runs a user's command as one event of the host's loop; returns once the
// command's handler has returned. A handler still stuck after 20 s has its
// modals closed, so a failure shows as a failed check, not a hung test.
bool inHostLoop(const std::function<void()> &command) {
    QEventLoop loop;
    bool returned = false;
    QTimer::singleShot(0, [&] {
        command();
        returned = true;
        loop.quit();
    });
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget()) w->close();
    });
    watchdog.start(20000);
    loop.exec();
    return returned;
}

// What the user does at the port message and in the serial-port dialog.
void pressEnter() {
    QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return);
}
void pickCom1AndOk() {
    frmPortSetup &dialog = frmPortSetup::get();
    dialog.cmbCommPort->setCurrentIndex(0);
    dialog.cmdOk->click();
}

QWidget *shownForm(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible() && qobject_cast<forms::Form *>(w)) return w;
    return nullptr;
}

double hostValue(int index) {
    if (index >= int(gRTData.size()) || !gRTData[size_t(index)]) return -1;
    return gRTData[size_t(index)]->value().toDouble();
}

QString bufferText(int index) {
    if (index >= int(gChannelBuffers.size()) || !gChannelBuffers[size_t(index)]) return {};
    return gChannelBuffers[size_t(index)]->GetData();
}

} // namespace

class TstConnection : public QObject {
    Q_OBJECT

private:
    WindowFixture fx;
    std::unique_ptr<PtyPair> pty;
    // COM2: another device, sending other values.
    std::unique_ptr<PtyPair> pty2;
    std::shared_ptr<dao::Database> db;
    ComPtr<iOvix> ovix;
    QTimer feeder;
    QByteArray line = "1850.02,35.5\r\n";
    // The port the values are expected from.
    int expectPort = 1;

    // What the device on a port sends: the lines of the instrument the user
    // has picked, so a switch finds its device ready.
    QByteArray lineOn(int port) const {
        const bool beta = gCurInstrument && gCurInstrument->InstrumentName() == u"Beta";
        if (beta) return port == 1 ? "520.5 120 3100\r\n" : "530.5 121 3101\r\n";
        return port == 1 ? line : QByteArray("1900.5,40.1\r\n");
    }
    // The first value the host gets from that line.
    double firstValueOn(int port) const {
        return QByteArray(lineOn(port)).split(',').first().split(' ').first().toDouble();
    }

    // Alpha: Depth and WOB with Y ranges, 1 s, 9600,N,8,1. NoRange: RPM
    // without a Y maximum first, so the display asks for one when it opens on
    // it. Beta: three channels every 2 s at 2400,N,8,2 (a pseudo-terminal
    // keeps eight data bits and no parity whatever it is told), separated by blanks,
    // stored on COM3 (the port digit is the user's, not the instrument's).
    // Gamma: a stored baud rate that is no number.
    void seed() {
        addInstrument(*db, 1, QStringLiteral("Alpha"), QStringLiteral("A-1"),
                      QStringLiteral("Maker A"), 4, 2, 1);
        addChannels(*db, 1,
                    {{QStringLiteral("Depth"), QStringLiteral("m"), 5000, 0},
                     {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0}});
        addPort(*db, 1);
        addInstrument(*db, 2, QStringLiteral("NoRange"), QStringLiteral("N-2"), QVariant(), 2, 2,
                      1);
        addChannels(*db, 2,
                    {{QStringLiteral("RPM"), QStringLiteral("rpm"), QVariant(), QVariant()},
                     {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0}});
        addPort(*db, 2);
        addInstrument(*db, 3, QStringLiteral("Beta"), QStringLiteral("B-3"),
                      QStringLiteral("Maker B"), 3, 3, 2);
        addChannels(*db, 3,
                    {{QStringLiteral("Hookload"), QStringLiteral("klb"), 500, 0},
                     {QStringLiteral("RPM"), QStringLiteral("rpm"), 200, 0},
                     {QStringLiteral("SPP"), QStringLiteral("psi"), 5000, 0}});
        addPort(*db, 3, QStringLiteral("2400"), QStringLiteral("N"), QStringLiteral("8"),
                QStringLiteral("2"), 32);
        db->Execute(QStringLiteral("UPDATE Port SET SerialPort = '3' WHERE InstrumentKey = 3"));
        addInstrument(*db, 4, QStringLiteral("Gamma"), QStringLiteral("G-4"), QVariant(), 2, 2, 1);
        addChannels(*db, 4,
                    {{QStringLiteral("Depth"), QStringLiteral("m"), 5000, 0},
                     {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0}});
        addPort(*db, 4, QStringLiteral("fast"));
    }

    // Every row of the catalogue, to show that nothing was written.
    QStringList catalogue() {
        QStringList rows;
        for (const char *table : {"Instruments", "Configration", "Port"})
            rows += storedRows(*db, QString::fromLatin1(table));
        return rows;
    }

    // First start: the device is COM1, but no port digit is remembered, so
    // the acquisition's open fails and it asks the user.
    void forgetPortDigit() {
        settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                              QStringLiteral("SerialPort"), QString());
    }

    void connect(DisplayType mode) {
        auto m = static_cast<qorRTStrDll::DisplayType>(mode);
        QCOMPARE(ovix->MakeConnection(&m), S_OK);
        QVERIFY(frmOpen::isLoaded() && frmOpen::get().isVisible());
        // The offscreen platform keeps a hidden window as its focus window, so
        // showing it again activates nothing; a window manager would.
        if (!QApplication::activeWindow()) QApplication::setActiveWindow(&frmOpen::get());
        QTRY_COMPARE(QApplication::activeWindow(), &frmOpen::get());
    }

    QWidget *shownDisplay() {
        if (QWidget *graph = shownForm(QStringLiteral("frmTimeGraph"))) return graph;
        return shownForm(QStringLiteral("frmDisplay"));
    }

    // The user at the main window's OK, with the boxes and dialogs it brings
    // answered in turn.
    void pressOk(QList<HostTimer::Step> answers = {}) {
        frmOpen &main = frmOpen::get();
        HostTimer user(std::move(answers));
        QVERIFY(inHostLoop([&] { QTest::mouseClick(main.cmdOk, Qt::LeftButton); }));
        QVERIFY2(user.done(), qPrintable(modalNow()));
        QVERIFY2(modalNow().isEmpty(), qPrintable(modalNow()));
    }

    void pick(const QString &name) {
        forms::ComboBox &list = *frmOpen::get().cboInstrument;
        const int entry = list.findText(name);
        QVERIFY(entry >= 0);
        list.setListIndex(entry);
        QCOMPARE(gCurInstrument->InstrumentName(), name);
    }

    // File, Open drops the instrument list down; arrow keys to the name,
    // then Enter.
    // The user's next input, already on its way when Enter picks the entry,
    // is handed to the main window's loop just before it.
    void pickByKeys(const QString &name, const std::function<void()> &inputAfter = {}) {
        frmOpen &main = frmOpen::get();
        const int entry = main.cboInstrument->findText(name);
        QVERIFY(entry >= 0);
        main.mnuOpen->trigger();
        QAbstractItemView *view = main.cboInstrument->view();
        QTRY_VERIFY(view->isVisible());
        for (int i = 0; i <= main.cboInstrument->listCount(); ++i) {
            if (view->currentIndex().row() == entry) break;
            QTest::keyClick(view, view->currentIndex().row() > entry ? Qt::Key_Up : Qt::Key_Down);
        }
        QCOMPARE(view->currentIndex().row(), entry);
        if (inputAfter) QMetaObject::invokeMethod(qApp, inputAfter, Qt::QueuedConnection);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(gCurInstrument->InstrumentName(), name);
    }

    // The serial-port dialog from the menu, COM<n> and a baud rate chosen,
    // then its OK by mouse, with what the OK brings answered in turn.
    void portDialog(int port, const QString &baud, QList<HostTimer::Step> answers = {}) {
        frmOpen::get().mnuPortSet->trigger();
        frmPortSetup &dialog = frmPortSetup::get();
        QVERIFY(dialog.isVisible());
        dialog.cmbCommPort->setCurrentIndex(port - 1);
        dialog.cmbBaudRate->setCurrentIndex(dialog.cmbBaudRate->findText(baud));
        HostTimer user(std::move(answers));
        QVERIFY(inHostLoop([&] { QTest::mouseClick(dialog.cmdOk, Qt::LeftButton); }));
        QVERIFY2(user.done(), qPrintable(modalNow()));
        QVERIFY2(modalNow().isEmpty(), qPrintable(modalNow()));
    }

    // Values of the current instrument from the expected port reach every
    // host item.
    void expectValues() {
        const int16_t items = gCurInstrument->InstrumentName() == u"Beta" ? 3 : 2;
        QTRY_COMPARE_WITH_TIMEOUT(hostValue(1), firstValueOn(expectPort), 6000);
        QCOMPARE(gDataArrayUpbound, items);
        for (int k = 2; k <= items; ++k)
            QVERIFY2(hostValue(k) > 0, qPrintable(QString::number(k)));
    }

    // The ranges as stored: "key name ymax ymin" per channel row.
    QStringList storedRanges() {
        QStringList rows;
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT InstrumentKey, \"Data Name\", YMax, YMin FROM Configration "
                           "ORDER BY InstrumentKey, rowid"));
        for (; !rs->isEOF(); rs->MoveNext())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(rs->field(0).toString(), rs->field(1).toString(),
                             rs->field(2).toString(), rs->field(3).toString());
        return rows;
    }

    // Hands the user's input to the main window's loop while the selection
    // that the next step starts is still loading: it runs in the selection's
    // yield, before the window shows what was loaded. A window not loaded yet
    // is hooked from the yield of its own load.
    bool inputRan = false;
    void duringNextSelection(std::function<void()> input) {
        // Until the window's load has made the list.
        auto hook = std::make_shared<std::function<void()>>();
        *hook = [input, weak = std::weak_ptr(hook)] {
            forms::ComboBox *list = nullptr;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<frmOpen *>(top); form && !form->isUnloaded())
                    list = form->cboInstrument;
            if (!list) {
                QTimer::singleShot(0, [again = weak.lock()] { (*again)(); });
                return;
            }
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = QObject::connect(
                list, &QComboBox::currentIndexChanged, list, [once, input](int entry) {
                    if (entry < 0) return;
                    QObject::disconnect(*once);
                    QMetaObject::invokeMethod(qApp, input, Qt::QueuedConnection);
                });
        };
        (*hook)();
    }

    // One thing the user or the host does (the steps of the rows below).
    void act(const QString &step) {
        if (step == u"connect display") return connect(DisplayMonitor);
        if (step == u"connect no display") return connect(NonDisplay);
        if (step == u"disconnect") {
            QCOMPARE(ovix->Disconnect(), S_OK);
            return;
        }
        if (step == u"values") return expectValues();
        if (step == u"ok") return pressOk();
        if (step == u"ok by keys") {
            frmOpen &main = frmOpen::get();
            // The selection put the window's focus on OK.
            QCOMPARE(main.focusWidget(), main.cmdOk);
            QVERIFY(inHostLoop([&] { QTest::keyClick(main.focusWidget(), Qt::Key_Space); }));
            QVERIFY2(modalNow().isEmpty(), qPrintable(modalNow()));
            return;
        }
        if (step == u"ok, port chosen in the dialog") {
            forgetPortDigit();
            return pressOk({{kPortMessage, pressEnter}, {"window: frmPortSetup", pickCom1AndOk}});
        }
        if (step == u"ok, box, dialog OK as shown")
            return pressOk({{kPortMessage, pressEnter},
                            {"window: frmPortSetup", [] { frmPortSetup::get().cmdOk->click(); }}});
        if (step == u"ok, box, dialog Cancel")
            return pressOk({{kPortMessage, pressEnter}, {"window: frmPortSetup", [] {
                                                             frmPortSetup::get().cmdCancel->click();
                                                         }}});
        if (step == u"close") {
            QWidget *display = shownDisplay();
            QVERIFY(display);
            display->findChild<QPushButton *>(QStringLiteral("cmdReturn"))->click();
            QTRY_VERIFY(frmOpen::isLoaded() && frmOpen::get().isVisible());
            return;
        }
        if (step == u"single") {
            frmOpen::get().mnuSingle->trigger();
            QVERIFY(shownForm(QStringLiteral("frmDisplay")));
            return;
        }
        if (step == u"start" || step == u"pause") {
            QVERIFY(inHostLoop([] { frmDisplay::get().cmdStartPause->click(); }));
            return;
        }
        if (step == u"graph pause") {
            QVERIFY(inHostLoop([] { frmTimeGraph::get().cmdStartPause->click(); }));
            return;
        }
        if (step == u"the main window and back") {
            QWidget *display = shownDisplay();
            QVERIFY(display);
            frmOpen &main = frmOpen::get();
            main.Show(forms::vbModeless);
            QTRY_COMPARE(forms::activeForm(), &main);
            display->activateWindow();
            QTRY_COMPARE(static_cast<QWidget *>(forms::activeForm()), display);
            return;
        }
        if (step == u"multiple") {
            QVERIFY(inHostLoop([] { frmOpen::get().mnuMultiple->trigger(); }));
            QVERIFY(shownForm(QStringLiteral("frmTimeGraph")));
            return;
        }
        if (step.startsWith(u"pick by keys ")) return pickByKeys(step.section(u' ', 3));
        if (step.startsWith(u"pick ")) return pick(step.section(u' ', 1));
        if (step == u"display values") {
            QTRY_COMPARE_WITH_TIMEOUT(frmDisplay::get().txtTrackingValue->text().toDouble(),
                                      firstValueOn(expectPort), 6000);
            return;
        }
        if (step == u"port COM1 at 2400") return portDialog(1, QStringLiteral("2400"));
        if (step == u"remember nothing") return rememberInstrument(QString());
        if (step.startsWith(u"port COM2")) {
            const bool startedBefore = started();
            if (step == u"port COM2 at 19200") {
                portDialog(2, QStringLiteral("19200"));
                expectPort = 2;
            } else if (step == u"port COM2 missing, box, back to COM1") {
                settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Ports"),
                                      QStringLiteral("Com2"), fx.path(QStringLiteral("no-device")));
                portDialog(2, QStringLiteral("19200"),
                           {{kPortMessage, pressEnter}, {"window: frmPortSetup", pickCom1AndOk}});
                expectPort = 1;
            } else {
                QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
            }
            QCOMPARE(started(), startedBefore);
            return;
        }
        if (step == u"port digit names a missing device") {
            settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Ports"),
                                  QStringLiteral("Com4"), fx.path(QStringLiteral("no-device")));
            settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                  QStringLiteral("SerialPort"), QStringLiteral("4"));
            return;
        }
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
    }

    // Runs a row's steps; stops at the first that failed.
    bool actAll(const QStringList &steps) {
        feeder.start(100);
        for (const QString &step : steps) {
            act(step);
            if (QTest::currentTestFailed()) {
                qWarning("at step \"%s\"", qPrintable(step));
                return false;
            }
        }
        return true;
    }

    bool started() {
        VARIANT_BOOL b = VARIANT_FALSE;
        ovix->get_flgStart(&b);
        return b != VARIANT_FALSE;
    }

private slots:
    void initTestCase() {
        QVERIFY(!fx.install(Install::Empty).isEmpty());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
        pty2 = std::make_unique<PtyPair>();
        QVERIFY(pty2->isValid());
        // A port nobody reads is not fed further: the writer would block.
        QObject::connect(&feeder, &QTimer::timeout, [this] {
            if (pty->waiting() < 1024) pty->write(lineOn(1));
            if (pty2->waiting() < 1024) pty2->write(lineOn(2));
        });
    }

    void init() {
        ResetSharedStateForTests();
        pty->mapAsCom1();
        pty2->mapAs(2);
        expectPort = 1;
        db = fx.freshMonitor();
        QVERIFY(db);
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        line = "1850.02,35.5\r\n";
        ovix = iOvix::create();
    }

    void cleanup() {
        feeder.stop();
        if (ovix) ovix->Disconnect();
        ovix.reset();
        QVERIFY(WindowFixture::closeWindows());
        db.reset();
    }

    void cleanupTestCase() {
        ResetSharedStateForTests();
        pty.reset();
        pty2.reset();
    }

    // Disconnect from the host's timer while the user sits in a box or
    // dialog that a command of the main window opened: Disconnect returns,
    // the box goes as if cancelled, the command's handler finds its window
    // gone and does nothing more, and a new connection works.
    void disconnectWhileModal_data() {
        QTest::addColumn<QString>("instrument");
        QTest::addColumn<bool>("portDigit");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("userSteps");
        QTest::addColumn<QString>("modal");
        QTest::addRow("port message of OK")
            << "Alpha" << false << "cmdOk" << QStringList{} << kPortMessage;
        QTest::addRow("port dialog of OK")
            << "Alpha" << false << "cmdOk" << QStringList{kPortMessage} << "window: frmPortSetup";
        QTest::addRow("Y maximum box of OK") << "NoRange" << true << "cmdOk" << QStringList{}
                                             << "box: Please input the maximum of Y Axial.";
        QTest::addRow("delete question")
            << "Alpha" << true << "mnuDelete" << QStringList{}
            << "box: Do you really want to delete this instrument configration?";
        QTest::addRow("configuration dialog of Modify")
            << "Alpha" << true << "mnuModify" << QStringList{} << "window: frmConfig";
    }
    void disconnectWhileModal() {
        QFETCH(QString, instrument);
        QFETCH(bool, portDigit);
        QFETCH(QString, command);
        QFETCH(QStringList, userSteps);
        QFETCH(QString, modal);
        rememberInstrument(instrument);
        if (!portDigit) forgetPortDigit();
        const QStringList before = catalogue();
        connect(DisplayMonitor);
        frmOpen &main = frmOpen::get();
        const QPointer<frmOpen> oldMain(&main);

        QList<HostTimer::Step> steps;
        for (const QString &when : userSteps)
            steps.append({when, pressEnter});
        HRESULT first = E_FAIL, second = E_FAIL;
        steps.append({modal, [&] {
                          first = ovix->Disconnect();
                          second = ovix->Disconnect();
                      }});
        HostTimer host(steps);
        QVERIFY(inHostLoop([&] {
            if (command == u"cmdOk")
                main.cmdOk->click();
            else
                main.findChild<QAction *>(command)->trigger();
        }));
        QVERIFY2(host.done(), qPrintable(modalNow()));
        QCOMPARE(first, S_OK);
        QCOMPARE(second, S_OK);

        QVERIFY(!frmOpen::isLoaded());
        QVERIFY(!frmComm::isLoaded());
        QVERIFY(!frmPortSetup::isLoaded());
        QVERIFY(!frmConfig::isLoaded());
        QVERIFY(modalNow().isEmpty());
        QVERIFY(!shownForm(QStringLiteral("frmOpen")));
        // Cancelled, not answered Yes.
        QCOMPARE(catalogue(), before);

        // The host goes on: its loop deletes the window, a new connection
        // shows a new one.
        QTRY_VERIFY(!oldMain);
        connect(DisplayMonitor);
    }

    // The host's timer fires while the main window's load yields inside
    // MakeConnection: the window goes, nothing crashes, and the next
    // connection loads it afresh.
    void disconnectInsideMakeConnection() {
        HRESULT inside = E_FAIL;
        QTimer::singleShot(0, [&] { inside = ovix->Disconnect(); });
        auto mode = qorRTStrDll::DisplayMonitor;
        QCOMPARE(ovix->MakeConnection(&mode), S_OK);
        QCOMPARE(inside, S_OK);
        QVERIFY(!frmOpen::isLoaded());
        QVERIFY(!shownForm(QStringLiteral("frmOpen")));
        QTRY_COMPARE(forms::liveForms(), 0);
        connect(DisplayMonitor);
    }

    // On a first start OK builds the channels, then the acquisition asks
    // for the port. Once the user chose it, the values OK set up reach the
    // host and the display.
    void okSurvivesItsPortDialog_data() {
        QTest::addColumn<int>("mode");
        QTest::addRow("display") << int(DisplayMonitor);
        QTest::addRow("no display") << int(NonDisplay);
    }
    void okSurvivesItsPortDialog() {
        QFETCH(int, mode);
        forgetPortDigit();
        connect(DisplayType(mode));
        frmOpen &main = frmOpen::get();
        HostTimer user({{kPortMessage, pressEnter}, {"window: frmPortSetup", pickCom1AndOk}});
        QVERIFY(inHostLoop([&] { main.cmdOk->click(); }));
        QVERIFY(user.done());
        QVERIFY(frmComm::isLoaded() && frmComm::get().Comm1.PortOpen());

        QCOMPARE(gDataArrayUpbound, int16_t(2));
        // Within two poll periods of the instrument's 1 s.
        QElapsedTimer sinceDialog;
        sinceDialog.start();
        feeder.start(100);
        QTRY_COMPARE_WITH_TIMEOUT(hostValue(1), 1850.02, 2000);
        qInfo("first value after %lld ms", static_cast<long long>(sinceDialog.elapsed()));
        QCOMPARE(hostValue(2), 35.5);
        if (mode == DisplayMonitor) {
            QVERIFY(shownForm(QStringLiteral("frmDisplay")));
            QCOMPARE(frmDisplay::get().lstName->listCount(), 2);
        }
    }

    // After Single Tracking the main window stays beside the display. The
    // user clicking it leaves the running display fed; Close of the display,
    // which brings the main window back, still lets go of the channels.
    void mainWindowBesideRunningDisplay() {
        connect(DisplayMonitor);
        frmOpen &main = frmOpen::get();
        main.mnuSingle->trigger();
        frmDisplay &display = frmDisplay::get();
        QTRY_COMPARE(QApplication::activeWindow(), &display);
        display.cmdStartPause->click();
        feeder.start(100);
        QTRY_COMPARE_WITH_TIMEOUT(display.txtTrackingValue->text(), QStringLiteral("1850.02"),
                                  4000);

        QSignalSpy activated(&main, &forms::Form::activated);
        main.activateWindow();
        QTRY_COMPARE(activated.count(), 1);
        QCOMPARE(display.lstName->listCount(), 2);
        line = "1851.50,35.5\r\n";
        QTRY_COMPARE_WITH_TIMEOUT(display.txtTrackingValue->text(), QStringLiteral("1851.50"),
                                  4000);

        // Back to the display, then its Close.
        display.activateWindow();
        QTRY_COMPARE(forms::activeForm(), &display);
        display.cmdReturn->click();
        QTRY_COMPARE(activated.count(), 2);
        QCOMPARE(bufferText(1), QString());
    }

    // Every way into the single-parameter window plots only values that came
    // from the line. Channels that OK or Single Tracking built afresh wait
    // for their first line while the display ticks: those ticks add nothing
    // to the value track, and once lines come every point is the value sent.
    void displayPlotsOnlyValuesThatArrived_data() {
        QTest::addColumn<QString>("path");
        QTest::addRow("OK, Start") << "ok";
        QTest::addRow("Single Tracking, Start") << "single";
        QTest::addRow("OK, Close, Single Tracking, Start") << "ok-close-single";
        QTest::addRow("Multiple Tracking, the time graph's Close, OK") << "timegraph";
        QTest::addRow("OK, Disconnect, MakeConnection, OK") << "reconnect";
    }
    void displayPlotsOnlyValuesThatArrived() {
        QFETCH(QString, path);
        connect(DisplayMonitor);
        frmOpen *main = &frmOpen::get();
        // Values come for a while, then the line goes quiet.
        const auto valuesCame = [&] {
            feeder.start(100);
            QTRY_COMPARE_WITH_TIMEOUT(hostValue(1), 1850.02, 4000);
            feeder.stop();
        };
        const auto start = [] {
            frmDisplay &d = frmDisplay::get();
            QTRY_COMPARE(QApplication::activeWindow(), &d);
            if (!d.DisplayTimer.enabled()) d.cmdStartPause->click();
        };
        const auto backToMain = [&] { QTRY_COMPARE(QApplication::activeWindow(), main); };
        if (path == u"ok") {
            main->cmdOk->click();
            start();
        } else if (path == u"single") {
            main->mnuSingle->trigger();
            start();
        } else if (path == u"ok-close-single") {
            main->cmdOk->click();
            start();
            valuesCame();
            frmDisplay::get().cmdReturn->click();
            backToMain();
            main->mnuSingle->trigger();
            start();
        } else if (path == u"timegraph") {
            main->mnuMultiple->trigger();
            QVERIFY(frmTimeGraph::isLoaded());
            valuesCame();
            frmTimeGraph::get().cmdReturn->click();
            backToMain();
            main->cmdOk->click();
            start();
        } else {
            main->cmdOk->click();
            start();
            valuesCame();
            QCOMPARE(ovix->Disconnect(), S_OK);
            connect(DisplayMonitor);
            main = &frmOpen::get();
            main->cmdOk->click();
            start();
        }
        frmDisplay &display = frmDisplay::get();
        QVERIFY(display.DisplayTimer.enabled());
        QCOMPARE(frmDisplay::fields().mCurName, QStringLiteral("Depth"));
        QSignalSpy ticks(&display.DisplayTimer, &forms::Timer::fired);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 2, 5000);
        feeder.start(100);
        // A main window that lost the instrument's channels on the way
        // back leaves nothing to arrive; the display must still invent none.
        const bool channelsLost = gChannelCount == 0;
        if (channelsLost)
            QEXPECT_FAIL("OK, Disconnect, MakeConnection, OK",
                         "the reconnected main window started no channels", Continue);
        QTRY_VERIFY_WITH_TIMEOUT(display.Strip1->PointCount(1) >= 3, 8000);
        // The value as the window reads it: a single.
        const double sent = double(float(1850.02));
        for (int32_t k = 0; k < display.Strip1->PointCount(1); ++k)
            QVERIFY2(display.Strip1->PointValue(1, k) == sent,
                     qPrintable(QStringLiteral("point %1 of %2 is %3")
                                    .arg(k)
                                    .arg(display.Strip1->PointCount(1))
                                    .arg(display.Strip1->PointValue(1, k))));
        if (!channelsLost) QCOMPARE(display.txtTrackingValue->text(), QStringLiteral("1850.02"));
    }

    // Every way into OK gives the host the instrument's values, also after
    // the host reconnected while the display window it left stayed open.
    void everyOkDeliversValues_data() {
        QTest::addColumn<QStringList>("steps");
        const auto row = [](const char *name, const char *steps) {
            QTest::newRow(name) << QString::fromLatin1(steps).split(QStringLiteral("; "));
        };
        row("display: first OK", "connect display; ok");
        row("no display: first OK", "connect no display; ok");
        row("display: Close, OK again", "connect display; ok; values; close; ok");
        row("display: Close, Multiple Tracking", "connect display; ok; values; close; multiple");
        row("display: Single Tracking, Start, OK beside it", "connect display; single; start; ok");
        row("display: reconnect in display mode",
            "connect display; ok; values; disconnect; connect display; ok");
        row("display: reconnect twice",
            "connect display; ok; values; disconnect; connect display; ok; values; disconnect; "
            "connect display; ok");
        row("display: reconnect, Close, OK again",
            "connect display; ok; values; disconnect; connect display; ok; values; close; ok");
        row("display: reconnect without a display",
            "connect display; ok; values; disconnect; connect no display; ok");
        row("display: reconnect, Multiple Tracking",
            "connect display; ok; values; disconnect; connect display; multiple");
        row("display: reconnect, OK through the port dialog",
            "connect display; ok; values; disconnect; connect display; "
            "ok, port chosen in the dialog");
        row("no display: reconnect", "connect no display; ok; values; disconnect; "
                                     "connect no display; ok");
        row("no display: reconnect in display mode",
            "connect no display; ok; values; disconnect; connect display; ok");
        row("MakeConnection twice before OK", "connect display; connect display; ok");
        row("display: MakeConnection again without Disconnect",
            "connect display; ok; values; connect display; ok");
        row("no display: MakeConnection again without Disconnect",
            "connect no display; ok; values; connect no display; ok");
        row("display: reconnect, pick another, OK",
            "connect display; ok; values; disconnect; connect display; pick Beta; ok");
    }
    void everyOkDeliversValues() {
        QFETCH(QStringList, steps);
        if (!actAll(steps)) return;
        expectValues();
        QCOMPARE(frmOpen::get().isVisible(), false);
        QVERIFY(frmComm::get().Comm1.PortOpen());
    }

    // Every start of the acquisition for an instrument the user picked runs
    // that instrument's line, whether the acquisition runs already or not:
    // speed, parity, data bits, stop bits, separator and poll period. The
    // port is the user's port digit (COM1), whatever port the instrument was
    // stored with. Without a pick the text in force stays.
    void okRunsThePickedInstrumentsLine_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("periodMs");
        const auto row = [](const char *name, const char *steps, const char *line, int period) {
            QTest::newRow(name) << QString::fromLatin1(steps).split(QStringLiteral("; "))
                                << QString::fromLatin1(line) << period;
        };
        row("first OK", "connect display; pick Beta; ok; values", "2400,N,8,2", 2000);
        row("display: Close, another, OK",
            "connect display; ok; values; close; pick Beta; ok; values", "2400,N,8,2", 2000);
        row("display: Close, another by keys, OK by keys",
            "connect display; ok; values; close; pick by keys Beta; ok by keys; values",
            "2400,N,8,2", 2000);
        row("display: Multiple Tracking first", "connect display; pick Beta; multiple; values",
            "2400,N,8,2", 2000);
        row("display: Close, another, Multiple Tracking",
            "connect display; ok; values; close; pick Beta; multiple; values", "2400,N,8,2", 2000);
        row("display: the time graph's Close, another, Multiple Tracking",
            "connect display; multiple; values; close; pick Beta; multiple; values", "2400,N,8,2",
            2000);
        row("display: and back again",
            "connect display; pick Beta; ok; values; close; pick Alpha; ok; values", "9600,N,8,1",
            1000);
        row("display: Single Tracking, Start first",
            "connect display; pick Beta; single; start; display values", "2400,N,8,2", 2000);
        row("no display: Single Tracking, Start first",
            "connect no display; pick Beta; single; start; display values", "2400,N,8,2", 2000);
        row("display: Close, another, Single Tracking, Start",
            "connect display; ok; values; close; pick Beta; single; start; display values",
            "2400,N,8,2", 2000);
        row("display: Single Tracking, Start, Close, another, Single Tracking, Start",
            "connect display; single; start; display values; close; pick Beta; single; start; "
            "display values",
            "2400,N,8,2", 2000);
        row("display: Single Tracking, Start, another beside it, OK",
            "connect display; single; start; pick Beta; ok; values", "2400,N,8,2", 2000);
        row("display: the port dialog's OK first, then OK",
            "connect display; pick Beta; port COM1 at 2400; ok; values", "2400,N,8,2", 2000);
        row("no display: MakeConnection again, another, OK",
            "connect no display; ok; values; connect no display; pick Beta; ok; values",
            "2400,N,8,2", 2000);
        row("display: reconnect, another, OK",
            "connect display; ok; values; disconnect; connect display; pick Beta; ok; values",
            "2400,N,8,2", 2000);
        row("display: reconnect, another, Multiple Tracking",
            "connect display; ok; values; disconnect; connect display; pick Beta; multiple; values",
            "2400,N,8,2", 2000);
        row("display: reconnect, another, Single Tracking, Start",
            "connect display; ok; values; disconnect; connect display; pick Beta; single; start; "
            "display values",
            "2400,N,8,2", 2000);
        row("no display: reconnect, another, OK",
            "connect no display; ok; values; disconnect; connect no display; pick Beta; ok; values",
            "2400,N,8,2", 2000);
        row("no display: reconnect, another, Multiple Tracking",
            "connect no display; ok; values; disconnect; connect no display; pick Beta; multiple; "
            "values",
            "2400,N,8,2", 2000);
        row("no display: reconnect, another, Single Tracking, Start",
            "connect no display; ok; values; disconnect; connect no display; pick Beta; single; "
            "start; display values",
            "2400,N,8,2", 2000);
        // Back to the instrument that runs: what the port dialog chose stays.
        row("display: the port dialog beside the display, Close, Single Tracking, Start",
            "connect display; single; start; display values; port COM1 at 2400; close; single; "
            "start; display values",
            "2400,N,8,1", 1000);
        // Only the port dialog starts it before a pick: with its own text.
        row("nothing picked: the port dialog's OK",
            "remember nothing; connect display; port COM1 at 2400", "2400,N,8,1", 1000);
    }
    void okRunsThePickedInstrumentsLine() {
        QFETCH(QStringList, steps);
        QFETCH(QString, line);
        QFETCH(int, periodMs);
        if (!actAll(steps)) return;
        QCOMPARE(pty->lineSettings(), line);
        frmComm &comm = frmComm::get();
        QCOMPARE(comm.Comm1.devicePath(), pty->devicePath());
        QCOMPARE(comm.DataComingTimer.interval(), periodMs);
        QVERIFY(comm.DataComingTimer.enabled());
    }

    // Input that reaches the main window while a selection loads the
    // instrument (an OK clicked, Enter pressed or a menu chosen as the window
    // appears, a range typed as the list closes) acts on the instrument being
    // loaded: never on what the window showed before, never on an empty grid.
    // Nothing stored changes but what the user typed.
    void inputWhileTheSelectionLoads_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("instrument");
        const auto row = [](const char *name, const char *before, const char *selection,
                            const char *input, const char *instrument) {
            QStringList steps;
            if (*before) steps = QString::fromLatin1(before).split(QStringLiteral("; "));
            QTest::newRow(name) << steps << QString::fromLatin1(selection)
                                << QString::fromLatin1(input) << QString::fromLatin1(instrument);
        };
        row("display: first show, OK clicked", "", "connect display", "ok", "Alpha");
        row("no display: first show, OK clicked", "", "connect no display", "ok", "Alpha");
        row("display: reconnect, OK clicked", "connect display; ok; values; disconnect",
            "connect display", "ok", "Alpha");
        row("display: Close, Enter on the focused OK", "connect display; ok; values", "close",
            "enter", "Alpha");
        row("display: Close, Multiple Tracking", "connect display; ok; values", "close", "multiple",
            "Alpha");
        row("another picked, OK clicked", "connect display; ok; values; close", "pick Beta", "ok",
            "Beta");
        row("another picked by keys, OK clicked", "connect display; ok; values; close",
            "pick by keys Beta", "ok", "Beta");
        row("another picked, Ymax typed, then OK", "connect display", "pick Beta", "type 777",
            "Beta");
    }
    void inputWhileTheSelectionLoads() {
        QFETCH(QStringList, before);
        QFETCH(QString, selection);
        QFETCH(QString, input);
        QFETCH(QString, instrument);
        if (!actAll(before)) return;
        QStringList ranges = storedRanges();
        inputRan = false;
        const std::function<void()> userInput = [&] {
            inputRan = true;
            frmOpen &main = frmOpen::get();
            if (input == u"ok") {
                QTest::mouseClick(main.cmdOk, Qt::LeftButton);
            } else if (input == u"enter") {
                // A window manager activates the window shown again; the
                // offscreen platform does not.
                if (!QApplication::activeWindow()) QApplication::setActiveWindow(&main);
                QCOMPARE(QApplication::focusWidget(), main.cmdOk);
                QTest::keyClick(main.cmdOk, Qt::Key_Return);
            } else if (input == u"multiple") {
                main.mnuMultiple->trigger();
            } else {
                // Row 1 of the grid, Ymax.
                QTableWidgetItem *item = main.sprChannelDef->item(0, 3);
                if (!item) {
                    item = new QTableWidgetItem;
                    main.sprChannelDef->setItem(0, 3, item);
                }
                main.sprChannelDef->setCurrentCell(0, 3);
                main.sprChannelDef->editItem(item);
                auto *editor = main.sprChannelDef->viewport()->findChild<QLineEdit *>();
                QVERIFY(editor);
                editor->selectAll();
                QTest::keyClicks(editor, input.section(u' ', 1));
                QTest::keyClick(editor, Qt::Key_Return);
                QCoreApplication::processEvents();
            }
        };
        // A pick from the list starts loading inside the key press that
        // makes it; the others are met where the selection begins.
        const bool byKeys = selection.startsWith(u"pick by keys ");
        if (!byKeys) duringNextSelection(userInput);
        // Boxes the input brings would hold the selection: the watchdog of
        // the host's loop closes them and the checks below fail.
        QVERIFY(inHostLoop([&] {
            if (selection.startsWith(u"connect ")) {
                auto mode = static_cast<qorRTStrDll::DisplayType>(
                    selection == u"connect display" ? DisplayMonitor : NonDisplay);
                QCOMPARE(ovix->MakeConnection(&mode), S_OK);
            } else if (selection == u"close") {
                // Whatever the input does with the main window shown again.
                QWidget *display = shownDisplay();
                QVERIFY(display);
                display->findChild<QPushButton *>(QStringLiteral("cmdReturn"))->click();
            } else if (byKeys) {
                pickByKeys(selection.section(u' ', 3), userInput);
            } else {
                act(selection);
            }
        }));
        QVERIFY(inputRan);
        QVERIFY2(modalNow().isEmpty(), qPrintable(modalNow()));
        QCOMPARE(gCurInstrument->InstrumentName(), instrument);
        if (input.startsWith(u"type ")) {
            act(QStringLiteral("ok"));
            ranges.replace(ranges.indexOf(QStringLiteral("3 Hookload 500 0")),
                           QStringLiteral("3 Hookload 777 0"));
        }
        QCOMPARE(storedRanges(), ranges);
        expectValues();
        // Each channel runs with its stored range.
        const QStringList own = ranges.filter(
            QRegularExpression(QStringLiteral("^%1 ").arg(instrument == u"Beta" ? 3 : 1)));
        QCOMPARE(gChannelCount, own.size());
        for (int k = 1; k <= gChannelCount; ++k) {
            const auto &buffer = gChannelBuffers.at(size_t(k));
            QCOMPARE(buffer ? QString::number(buffer->YMax()) : QStringLiteral("no buffer"),
                     own.at(k - 1).section(u' ', 2, 2));
        }
        QVERIFY(!frmOpen::get().isVisible());
    }

    // The Start/Pause button of either display says what a press does on
    // every way back to it: a display left running (behind the time graph,
    // across a reconnect, beside another window) reads Pause, a paused one
    // Start, and the press does what it read.
    void startPauseSaysWhatItDoes_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("running");
        const auto row = [](const char *name, const char *steps, bool running) {
            QTest::newRow(name) << QString::fromLatin1(steps).split(QStringLiteral("; "))
                                << running;
        };
        row("display: first OK", "connect display; ok", false);
        row("display: Multiple Tracking, the time graph's Close, OK",
            "connect display; multiple; values; close; ok", true);
        row("display: Multiple Tracking, the time graph's Close, Single Tracking",
            "connect display; multiple; values; close; single", true);
        row("display: Multiple Tracking, Close, reconnect, OK",
            "connect display; multiple; values; close; disconnect; connect display; ok", true);
        row("display: Start, the main window and back",
            "connect display; ok; start; the main window and back", true);
        row("display: Start, Pause, the main window and back",
            "connect display; ok; start; pause; the main window and back", false);
        row("time graph: first", "connect display; multiple", true);
        row("time graph: the main window and back",
            "connect display; multiple; the main window and back", true);
        row("time graph: Pause, the main window and back",
            "connect display; multiple; graph pause; the main window and back", false);
    }
    void startPauseSaysWhatItDoes() {
        QFETCH(QStringList, steps);
        QFETCH(bool, running);
        if (!actAll(steps)) return;
        QWidget *display = shownDisplay();
        QVERIFY(display);
        auto *button = display->findChild<QPushButton *>(QStringLiteral("cmdStartPause"));
        auto *single = qobject_cast<frmDisplay *>(display);
        forms::Timer *timer =
            single ? &single->DisplayTimer : qobject_cast<frmTimeGraph *>(display)->DisplayTimer;
        QCOMPARE(timer->enabled(), running);
        const auto says = [](const char *key) {
            return mdMultiLang::GetCaption(QString::fromLatin1(key)).remove(u'&');
        };
        QCOMPARE(button->text().remove(u'&'), says(running ? "&Pause" : "&Start"));
        QVERIFY(inHostLoop([&] { button->click(); }));
        QCOMPARE(timer->enabled(), !running);
        QCOMPARE(button->text().remove(u'&'), says(running ? "&Start" : "&Pause"));
    }

    // Switching to an instrument whose line cannot be started: the user is
    // told and given the port dialog, nothing is written, the acquisition
    // goes on polling, and what the user then chooses runs.
    void switchingWithBadInput_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("line");
        const auto row = [](const char *name, const char *steps, const char *line) {
            QTest::newRow(name) << QString::fromLatin1(steps).split(QStringLiteral("; "))
                                << QString::fromLatin1(line);
        };
        row("stored settings are not valid",
            "connect display; ok; values; close; pick Beta; ok; values; close; pick Gamma; "
            "ok, box, dialog OK as shown; values",
            "9600,N,8,1");
        row("port digit names a missing device",
            "connect display; pick Beta; ok; values; close; port digit names a missing device; "
            "pick Alpha; ok, box, dialog Cancel",
            "");
    }
    void switchingWithBadInput() {
        QFETCH(QStringList, steps);
        QFETCH(QString, line);
        const QStringList before = catalogue();
        if (!actAll(steps)) return;
        QCOMPARE(catalogue(), before);
        frmComm &comm = frmComm::get();
        QVERIFY(comm.DataComingTimer.enabled());
        if (line.isEmpty()) {
            QVERIFY(!comm.Comm1.PortOpen());
            QCOMPARE(gDataArrayUpbound, int16_t(2));
        } else {
            QCOMPARE(pty->lineSettings(), line);
        }
    }

    // The serial-port dialog's OK while the acquisition runs moves the line
    // to the chosen port with the shown settings, and the host's started flag
    // stays (checked at each dialog step). What tracked goes on tracking, now
    // from the other device; after a display's Close the next OK starts the
    // instrument's own line on the port chosen.
    void portDialogMovesTheLine_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("line");
        const auto row = [](const char *name, const char *steps, const char *line) {
            QTest::newRow(name) << QString::fromLatin1(steps).split(QStringLiteral("; "))
                                << QString::fromLatin1(line);
        };
        row("display: Start, Close, COM2, OK",
            "connect display; ok; start; values; close; port COM2 at 19200; ok; values",
            "9600,N,8,1");
        row("display: Single Tracking, Start, COM2 beside it",
            "connect display; single; start; display values; port COM2 at 19200; display values",
            "19200,N,8,1");
        row("display: MakeConnection again beside the running display, COM2",
            "connect display; ok; start; values; connect display; port COM2 at 19200; values; "
            "display values",
            "19200,N,8,1");
        row("Multiple Tracking, MakeConnection again beside the graph, COM2",
            "connect display; multiple; values; connect display; port COM2 at 19200; values",
            "19200,N,8,1");
        row("no display: MakeConnection again, COM2, OK",
            "connect no display; ok; values; connect no display; port COM2 at 19200; ok; values",
            "9600,N,8,1");
        row("COM2 missing: box, dialog, back to COM1",
            "connect display; ok; start; values; connect display; "
            "port COM2 missing, box, back to COM1; values",
            "19200,N,8,1");
    }
    void portDialogMovesTheLine() {
        QFETCH(QStringList, steps);
        QFETCH(QString, line);
        if (!actAll(steps)) return;
        PtyPair &device = expectPort == 2 ? *pty2 : *pty;
        frmComm &comm = frmComm::get();
        QCOMPARE(comm.Comm1.devicePath(), device.devicePath());
        QVERIFY(comm.Comm1.PortOpen());
        QCOMPARE(device.lineSettings(), line);
    }

    // The unload query: a window left open after Disconnect keeps the library.
    void windowsKeepTheLibrary() {
        connect(DisplayMonitor);
        frmOpen::get().mnuPortSet->trigger();
        QVERIFY(shownForm(QStringLiteral("frmPortSetup")));
        QCOMPARE(ovix->Disconnect(), S_OK);
        ovix.reset();
        QCOMPARE(DllCanUnloadNow(), S_FALSE);
        forms::Unload(frmPortSetup::get());
        QTRY_COMPARE(forms::liveForms(), 0);
        QCOMPARE(DllCanUnloadNow(), S_OK);
    }
};

QTEST_MAIN(TstConnection)
#include "tst_connection.moc"
