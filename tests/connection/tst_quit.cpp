// The host decides when it quits: its QCoreApplication::quit() ends its loop
// with status 0 whatever the component shows at that moment. The toolkit
// closes every window on quit and cancels the quit when one stays up, so no
// window or box of the component may refuse the close or show another
// window. Boxes and dialogs run their real nested loops (no responder).

#include "forms/dialogs.h"
#include "forms/form.h"
#include "frmComm.h"
#include "frmConfig.h"
#include "frmDisplay.h"
#include "frmOpen.h"
#include "frmTimeGraph.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "monitordb.h"
#include "ptypair.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace mMonitor;
using namespace ovixtest;

namespace {

// The box or window now waiting modally for the user: "box: <text>" or
// "window: <object or class name>"; empty when none.
QString modalNow() {
    QWidget *w = QApplication::activeModalWidget();
    if (!w) return {};
    if (auto *box = qobject_cast<QMessageBox *>(w)) return QStringLiteral("box: ") + box->text();
    const QString name = w->objectName();
    return QStringLiteral("window: ") +
           (name.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : name);
}

QStringList shownWindows() {
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                : w->objectName());
    return shown;
}

// How the host and the user reach the state the host quits in.
enum class Connect { None, Display, NonDisplay, Open };

struct Scenario {
    Connect connect = Connect::None;
    QString instrument = QStringLiteral("Alpha"); // the remembered one
    bool portDigit = true;                        // a port digit is remembered
    // Before the host's loop runs: OK, Disconnect and the like.
    std::function<void()> before;
    // The user's command, run as an event of the host's loop; it may open a
    // box or dialog and wait in it.
    std::function<void()> command;
    // The host quits once this is the modal ("" = once the command returned).
    QString quitWhen;
    // The user's steps inside the modals before that: modal -> action.
    QList<QPair<QString, std::function<void()>>> user;
};

frmOpen &mainWindow() {
    return frmOpen::get();
}

// Posted, so the host's timer that saw the modal returns before the click
// opens the next nested loop.
void later(const std::function<void()> &f) {
    QTimer::singleShot(0, qApp, f);
}

} // namespace

class TstQuit : public QObject {
    Q_OBJECT

private:
    WindowFixture fx;
    std::unique_ptr<PtyPair> pty;
    std::shared_ptr<dao::Database> db;
    ComPtr<iOvix> ovix;

    QStringList storedRowsNow() {
        return storedRows(*db, QStringLiteral("Instruments")) +
               storedRows(*db, QStringLiteral("Configration")) +
               storedRows(*db, QStringLiteral("Port"));
    }

    static Scenario scenario(const QString &name);

private slots:
    void initTestCase() {
        QVERIFY(!fx.install(Install::Empty).isEmpty());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
    }

    void init() {
        ResetSharedStateForTests();
        pty->mapAsCom1();
        db = fx.freshMonitor();
        QVERIFY(db);
        addAlpha(*db);
        addInstrument(*db, 2, QStringLiteral("NoRange"), QStringLiteral("N-2"), QVariant(), 2, 2,
                      1);
        addChannels(*db, 2,
                    {{QStringLiteral("RPM"), QStringLiteral("rpm"), QVariant(), QVariant()},
                     {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0}});
        addPort(*db, 2);
        ovix = iOvix::create();
    }

    void cleanup() {
        if (ovix) ovix->Disconnect();
        ovix.reset();
        QVERIFY(WindowFixture::closeWindows());
        db.reset();
    }

    void cleanupTestCase() {
        ResetSharedStateForTests();
        pty.reset();
    }

    void quitEndsTheHostsLoop_data();
    void quitEndsTheHostsLoop();
    void quitRefusedByTheHostLeavesTheComponentWorking();
};

Scenario TstQuit::scenario(const QString &name) {
    const auto ok = [] { mainWindow().cmdOk->click(); };
    const auto disconnect = [] { QCOMPARE(iOvix::create()->Disconnect(), S_OK); };
    const auto multiple = [] { mainWindow().mnuMultiple->trigger(); };
    const auto reconnect = [] {
        auto mode = qorRTStrDll::DisplayMonitor;
        QCOMPARE(iOvix::create()->MakeConnection(&mode), S_OK);
    };
    const QString configDialog = QStringLiteral("window: frmConfig");
    Scenario s;
    s.connect = Connect::Display;
    if (name == u"created, not connected") {
        s.connect = Connect::None;
    } else if (name == u"main window, display mode") {
    } else if (name == u"main window, no display mode") {
        s.connect = Connect::NonDisplay;
    } else if (name == u"main window of OvixConnection") {
        s.connect = Connect::Open;
    } else if (name == u"after OK, no display mode") {
        s.connect = Connect::NonDisplay;
        s.before = ok;
    } else if (name == u"after OK, display") {
        s.before = ok;
    } else if (name == u"display after Disconnect") {
        s.before = [=] {
            ok();
            disconnect();
        };
    } else if (name == u"display and main window after reconnect") {
        s.before = [=] {
            ok();
            disconnect();
            reconnect();
        };
    } else if (name == u"display after its Close and OK again") {
        s.before = [=] {
            ok();
            frmDisplay::get().cmdReturn->click();
            ok();
        };
    } else if (name == u"time graph") {
        s.before = multiple;
    } else if (name == u"time graph, no display mode") {
        s.connect = Connect::NonDisplay;
        s.before = multiple;
    } else if (name == u"time graph after Disconnect") {
        s.before = [=] {
            multiple();
            disconnect();
        };
    } else if (name == u"port dialog of the menu") {
        s.before = [] { mainWindow().mnuPortSet->trigger(); };
    } else if (name == u"port dialog after Disconnect") {
        s.before = [=] {
            mainWindow().mnuPortSet->trigger();
            disconnect();
        };
    } else if (name == u"quit right after OK, display") {
        s.command = ok;
    } else if (name == u"quit right after OK, no display mode") {
        s.connect = Connect::NonDisplay;
        s.command = ok;
    } else if (name == u"quit right after Multiple Tracking") {
        s.command = multiple;
    } else if (name == u"configuration dialog of Modify") {
        s.command = [] { mainWindow().mnuModify->trigger(); };
        s.quitWhen = configDialog;
    } else if (name == u"configuration dialog of Add") {
        s.command = [] { mainWindow().mnuAdd->trigger(); };
        s.quitWhen = configDialog;
    } else if (name == u"overwrite question over the configuration dialog") {
        s.command = [] { mainWindow().mnuModify->trigger(); };
        s.user = {{configDialog, [] {
                       later([] {
                           frmConfig &config = frmConfig::get();
                           config.txtInfo[2]->setFocus();
                           QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("X"));
                           config.cmdSave->click();
                       });
                   }}};
        s.quitWhen =
            QStringLiteral("box: Instrument Name already exsits. Do you want to overwrite?");
    } else if (name == u"delete question") {
        s.command = [] { mainWindow().mnuDelete->trigger(); };
        s.quitWhen =
            QStringLiteral("box: Do you really want to delete this instrument configration?");
    } else if (name == u"port message of OK") {
        s.portDigit = false;
        s.command = ok;
        s.quitWhen = QStringLiteral("box: Please check communication port!");
    } else if (name == u"port dialog of OK") {
        s.portDigit = false;
        s.command = ok;
        s.user = {
            {QStringLiteral("box: Please check communication port!"), [] {
                 later([] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
             }}};
        s.quitWhen = QStringLiteral("window: frmPortSetup");
    } else if (name == u"Y maximum box of OK") {
        s.instrument = QStringLiteral("NoRange");
        s.command = ok;
        s.quitWhen = QStringLiteral("box: Please input the maximum of Y Axial.");
    } else if (name == u"printer dialog of Print") {
        s.command = [] { mainWindow().mnuPrint->trigger(); };
        s.quitWhen = QStringLiteral("window: QFileDialog");
    } else if (name == u"input box of the dialog service") {
        s.command = [] { QCOMPARE(dialogs::InputBox(QStringLiteral("File Name:")), QString()); };
        s.quitWhen = QStringLiteral("window: QInputDialog");
    } else if (name == u"notice of the dialog service") {
        s.before = [] { dialogs::Notify(QStringLiteral("The device went away.")); };
    }
    return s;
}

void TstQuit::quitEndsTheHostsLoop_data() {
    QTest::addColumn<QString>("name");
    for (const char *row : {"created, not connected",
                            "main window, display mode",
                            "main window, no display mode",
                            "main window of OvixConnection",
                            "after OK, no display mode",
                            "after OK, display",
                            "display after Disconnect",
                            "display and main window after reconnect",
                            "display after its Close and OK again",
                            "time graph",
                            "time graph, no display mode",
                            "time graph after Disconnect",
                            "port dialog of the menu",
                            "port dialog after Disconnect",
                            "quit right after OK, display",
                            "quit right after OK, no display mode",
                            "quit right after Multiple Tracking",
                            "configuration dialog of Modify",
                            "configuration dialog of Add",
                            "overwrite question over the configuration dialog",
                            "delete question",
                            "port message of OK",
                            "port dialog of OK",
                            "Y maximum box of OK",
                            "printer dialog of Print",
                            "input box of the dialog service",
                            "notice of the dialog service"})
        QTest::newRow(row) << QString::fromLatin1(row);
}

void TstQuit::quitEndsTheHostsLoop() {
    QFETCH(QString, name);
    const Scenario s = scenario(name);
    const QStringList storedBefore = storedRowsNow();
    rememberStart(s.instrument, s.portDigit ? QStringLiteral("1") : QString());

    auto mode =
        s.connect == Connect::NonDisplay ? qorRTStrDll::NonDisplay : qorRTStrDll::DisplayMonitor;
    if (s.connect == Connect::Open)
        QCOMPARE(ovix->OvixConnection(), S_OK);
    else if (s.connect != Connect::None)
        QCOMPARE(ovix->MakeConnection(&mode), S_OK);
    if (s.before) s.before();
    if (QTest::currentTestFailed()) return;

    // The host's timer quits once the user's state is reached; a loop still
    // running 10 s later has had its quit refused.
    auto user = s.user;
    bool commandReturned = !s.command;
    bool quitAsked = false;
    QTimer host;
    QObject::connect(&host, &QTimer::timeout, [&] {
        if (quitAsked) return;
        if (!user.isEmpty() && modalNow() == user.front().first) {
            user.takeFirst().second();
            return;
        }
        const bool reached = s.quitWhen.isEmpty() ? commandReturned : modalNow() == s.quitWhen;
        if (!reached || !user.isEmpty()) return;
        quitAsked = true;
        QCoreApplication::quit();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    if (s.command)
        QTimer::singleShot(0, qApp, [&] {
            s.command();
            commandReturned = true;
            // Quitting inside the command's own event, as a host reacting at once.
            if (s.quitWhen.isEmpty() && !quitAsked) {
                quitAsked = true;
                QCoreApplication::quit();
            }
        });
    host.start(10);
    watchdog.start(10000);
    const int status = QCoreApplication::exec();
    host.stop();
    watchdog.stop();

    QVERIFY2(quitAsked, qPrintable(QStringLiteral("never reached; modal: ") + modalNow()));
    QVERIFY2(status == 0, qPrintable(QStringLiteral("quit refused; shown: ") +
                                     shownWindows().join(QStringLiteral(", "))));
    QVERIFY2(shownWindows().isEmpty(), qPrintable(shownWindows().join(QStringLiteral(", "))));
    // Boxes answered as cancelled: nothing saved, nothing deleted.
    QCOMPARE(storedRowsNow(), storedBefore);
}

namespace {
// A host window that asks before it closes, and is told no.
class StubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};
} // namespace

// The host's own window refused the quit: the component's windows went with
// the closing, but the component works on as before.
void TstQuit::quitRefusedByTheHostLeavesTheComponentWorking() {
    rememberStart(QStringLiteral("Alpha"));
    auto mode = qorRTStrDll::DisplayMonitor;
    QCOMPARE(ovix->MakeConnection(&mode), S_OK);
    StubbornWindow host;
    host.show();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    // The loop goes on after the refused quit; the host ends it its own way.
    QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 7);
    QVERIFY(!forms::applicationQuitting());

    QCOMPARE(ovix->MakeConnection(&mode), S_OK);
    QVERIFY(frmOpen::get().isVisible());
    frmOpen::get().cmdOk->click();
    QVERIFY(frmDisplay::isLoaded() && frmDisplay::get().isVisible());
}

QTEST_MAIN(TstQuit)
#include "tst_quit.moc"
