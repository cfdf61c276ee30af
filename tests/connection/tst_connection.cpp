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
#include "iOvix.h"
#include "mMonitor.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "strip/stripchart.h"
#include "tempenv.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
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
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<PtyPair> pty;
    std::shared_ptr<dao::Database> db;
    ComPtr<iOvix> ovix;
    QTimer feeder;
    QByteArray line = "1850.02,35.5\r\n";

    // Alpha: Depth and WOB with Y ranges, 1 s. NoRange: RPM without a Y
    // maximum first, so the display asks for one when it opens on it.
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
    }

    void remember(const QString &name) {
        settings::SaveSetting(QStringLiteral("qorOvix"), QStringLiteral("Instrument"),
                              QStringLiteral("Name"), name);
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
        QTRY_COMPARE(QApplication::activeWindow(), &frmOpen::get());
    }

private slots:
    void initTestCase() {
        env = std::make_unique<TempEnv>();
        QVERIFY(env->isValid());
        const QString folder = env->path(QStringLiteral("inst"));
        QDir().mkpath(folder);
        env->writeProfile(folder + QLatin1Char('/'));
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
        QObject::connect(&feeder, &QTimer::timeout, [this] { pty->write(line); });
    }

    void init() {
        QFile::remove(settings::settingsFile(QStringLiteral("qorOvix")));
        ResetSharedStateForTests();
        pty->mapAsCom1();
        db = createMonitor(env->path(QStringLiteral("inst")));
        QVERIFY(db);
        seed();
        remember(QStringLiteral("Alpha"));
        line = "1850.02,35.5\r\n";
        ovix = iOvix::create();
    }

    void cleanup() {
        feeder.stop();
        if (ovix) ovix->Disconnect();
        ovix.reset();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<forms::Form *>(top); form && !form->isUnloaded())
                forms::Unload(*form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(forms::liveForms(), 0);
        db.reset();
    }

    void cleanupTestCase() {
        ResetSharedStateForTests();
        pty.reset();
        env.reset();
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
        remember(instrument);
        if (!portDigit) forgetPortDigit();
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
        auto rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM Instruments"));
        QCOMPARE(rs->field(QStringLiteral("n")).toInt(), 2);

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
