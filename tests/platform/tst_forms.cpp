// Window lifecycle, activation, the dialog service and the list controls.

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/form.h"
#include "forms/keys.h"
#include "forms/timer.h"
#include "forms/vb.h"
#include "grid/spreadgrid.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Tests the forms runtime through four small forms whose Load, Activate and Unload handlers append
// to g_log, so each test compares the exact order of events. A form's get() loads it on first
// reference. Show raises Activate, and Unload or a user close runs Form_Unload and ends the form's
// loaded state. Static flags on the form classes change handler behaviour; init gives each test a
// fresh TempEnv and an empty log, and cleanup resets the flags, unloads every form and waits until
// no form window remains. Further tests cover the dialog service through ScriptedResponder and a
// real message box, the combo and list controls, the KeyPress codes, the timer, twips and the
// default PDF path. g_log is shared by all forms and cleared before each test.
QStringList g_log;

// Lets every pending event (the platform's activation echoes included) run.
void settle() {
    // A fixed number of rounds, because handling one posted event can post others, such as
    // activation echoes that need several passes.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

// Stands in for the desktop's viewer.
class HelpCatcher : public QObject {
    Q_OBJECT
public:
    // Records each URL handed to open, in order; the help test registers it as the handler for
    // file URLs.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class frmA : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmA)
public:
    // failUnload makes Form_Unload throw after it logs. closeInUnload calls close() from inside
    // Form_Unload, to check that this re-entry does not raise a second Unload.
    static inline bool failUnload = false;
    static inline bool closeInUnload = false;

protected:
    void Form_Load() override { g_log << "A.Load"; }
    void Form_Activate() override { g_log << "A.Activate"; }
    void Form_Unload() override {
        g_log << "A.Unload";
        if (closeInUnload) close();
        if (failUnload) throw vb::Error(vb::ErrInvalidCall, "unload failed");
    }
};
OVIX_FORM_IMPL(frmA)

class frmB : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmB)
public:
    // Run inside the modal loop once the window is up.
    static inline std::function<void(frmB &)> whileModal;

protected:
    void Form_Load() override { g_log << "B.Load"; }
    void Form_Activate() override {
        g_log << "B.Activate";
        // Runs only under a modal Show, and only after Activate has returned, inside the modal
        // loop. std::exchange clears whileModal before the call, so a later Activate does not run
        // it again, as when B is reactivated after C in nestedModals.
        if (whileModal && isShownModal())
            QTimer::singleShot(0, this, [this] { std::exchange(whileModal, nullptr)(*this); });
    }
    void Form_Unload() override { g_log << "B.Unload"; }
};
OVIX_FORM_IMPL(frmB)

class frmC : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmC)
protected:
    void Form_Load() override { g_log << "C.Load"; }
    void Form_Activate() override {
        g_log << "C.Activate";
        // Unloads itself on the next pass of the event loop after every activation, so a modal
        // Show of frmC returns soon and a modeless one logs C.Unload after settle.
        QTimer::singleShot(0, this, [this] { forms::Unload(*this); });
    }
    void Form_Unload() override { g_log << "C.Unload"; }
};
OVIX_FORM_IMPL(frmC)

class frmBad : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmBad)
public:
    // alive counts live instances, letting tests see the window destroyed after a throwing Load.
    frmBad() { ++alive; }
    ~frmBad() override { --alive; }
    static inline int alive = 0;
    static inline bool fail = true;

protected:
    void Form_Load() override {
        // While fail is set, Load throws a vb::Error, which get() passes on to its caller.
        if (fail) throw vb::Error(3024, "Could not find file 'Monitor.mdb'.");
    }
};
OVIX_FORM_IMPL(frmBad)

class tst_forms : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadOnReference();
    void throwingLoadDestroysTheWindow();
    void unloadErrorPropagates();
    void userCloseUnloads();
    void activateOnShow();
    void modalClosingOverWindow_data();
    void modalClosingOverWindow();
    void nestedModals();
    void modelessClosingOverWindow_data();
    void modelessClosingOverWindow();
    void modalEndsWhenTheWindowIsDestroyed();
    void unloadFromFormUnloadRunsOnce();
    void switchingBetweenForms();
    void lateEchoOfAnEarlierShow();
    void helpKeyOpensTheComponentHelpFile();

    void responderAnswersInOrder();
    void responderFailsOnUnexpectedBox();
    void responderFailsOnMissingBox();
    void realMessageBox();
    void closedBoxLeavesTheHostLoop_data();
    void closedBoxLeavesTheHostLoop();

    void comboSelectionFromCode();
    void comboKeyPressCancels();
    void keyAsciiOnEveryControl_data();
    void keyAsciiOnEveryControl();
    void comboFieldSelectsOnlyByAPick();
    void listBoxSelectionFromCode();
    void timerIntervalZeroDoesNotTick();
    void twips();
    void pdfFileDefaultsToTheInstallFolder_data();
    void pdfFileDefaultsToTheInstallFolder();

private:
    std::unique_ptr<TempEnv> m_env;
};

void tst_forms::init() {
    m_env = std::make_unique<TempEnv>();
    g_log.clear();
}

void tst_forms::cleanup() {
    frmA::failUnload = false;
    frmA::closeInUnload = false;
    // Cleared before the unloads, so no Activate raised during them runs a leftover modal action.
    frmB::whileModal = nullptr;
    frmA::unloadIfLoaded();
    frmB::unloadIfLoaded();
    frmC::unloadIfLoaded();
    settle();
    // Uses QTRY because deletion can come later than unloading; the wait ends once no top-level
    // widget is a forms::Form.
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().cbegin(),
                             QApplication::topLevelWidgets().cend(),
                             [](QWidget *w) { return qobject_cast<forms::Form *>(w); }));
    m_env.reset();
}

void tst_forms::loadOnReference() {
    QVERIFY(!frmA::isLoaded());
    // The first reference loads the form (A.Load is logged) but does not show it.
    frmA &a = frmA::get();
    QVERIFY(frmA::isLoaded());
    // A second reference reuses the loaded instance, so the log still holds one Load.
    frmA::get();
    QCOMPARE(g_log, QStringList{"A.Load"});
    QVERIFY(!a.isVisible());

    QPointer<frmA> old(&a);
    // Unload clears the loaded state at once; the object itself goes later, hence QTRY on the
    // QPointer.
    forms::Unload(a);
    QVERIFY(!frmA::isLoaded());
    QTRY_VERIFY(!old);
    // A reference after Unload loads a new instance and raises Load again.
    frmA::get();
    QCOMPARE(g_log, (QStringList{"A.Load", "A.Unload", "A.Load"}));
}

void tst_forms::throwingLoadDestroysTheWindow() {
    frmBad::fail = true;
    // The throw from Form_Load leaves get(), the form does not count as loaded, and the instance
    // is destroyed, possibly later.
    QVERIFY_THROWS_EXCEPTION(vb::Error, frmBad::get());
    QVERIFY(!frmBad::isLoaded());
    QTRY_COMPARE(frmBad::alive, 0);
    frmBad::fail = false;
    frmBad::get();
    QCOMPARE(frmBad::alive, 1);
    frmBad::unloadIfLoaded();
    QTRY_COMPARE(frmBad::alive, 0);
}

void tst_forms::unloadErrorPropagates() {
    frmA::get().Show();
    frmA::failUnload = true;
    QVERIFY_THROWS_EXCEPTION(vb::Error, forms::Unload(frmA::get()));
    // The window is gone all the same: the next reference loads afresh.
    QVERIFY(!frmA::isLoaded());
}

void tst_forms::userCloseUnloads() {
    frmA::get().Show();
    // A close() on the window unloads the form like forms::Unload, with no event processing in
    // between.
    frmA::get().close();
    QVERIFY(!frmA::isLoaded());
    QCOMPARE(g_log, (QStringList{"A.Load", "A.Activate", "A.Unload"}));
}

void tst_forms::activateOnShow() {
    frmA &a = frmA::get();
    a.Show();
    // Activate is raised within Show itself, before any platform echo.
    QCOMPARE(g_log, (QStringList{"A.Load", "A.Activate"}));
    QCOMPARE(forms::activeForm(), &a);
    // Showing a form that is already visible and active raises no second Activate, even once the
    // echoes have run.
    a.Show();
    settle();
    QCOMPARE(g_log, (QStringList{"A.Load", "A.Activate"}));
    // After Hide, a new Show counts as an activation again.
    a.Hide();
    settle();
    a.Show();
    settle();
    QCOMPARE(g_log, (QStringList{"A.Load", "A.Activate", "A.Activate"}));
}

void tst_forms::modalClosingOverWindow_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("hidden") << 0 << QStringList{"A.Activate"};
    QTest::newRow("unloaded") << 1 << QStringList{"B.Unload", "A.Activate"};
    QTest::newRow("closed by the user") << 2 << QStringList{"B.Unload", "A.Activate"};
}

void tst_forms::modalClosingOverWindow() {
    QFETCH(int, how);
    QFETCH(QStringList, tail);
    frmA::get().Show();
    settle();
    bool insideRan = false;
    // Runs inside B's modal loop; how picks Hide (0), Unload (1) or a user close (2).
    frmB::whileModal = [&](frmB &b) {
        insideRan = true;
        // The window under the dialog cannot take the activation meanwhile.
        frmA::get().activateWindow();
        settle();
        if (how == 0)
            b.Hide();
        else if (how == 1)
            forms::Unload(b);
        else
            b.close();
    };
    // Returns only once B is hidden or gone. Hiding leaves B loaded, which is why the "hidden"
    // tail has no B.Unload.
    frmB::get().Show(forms::vbModal);
    QVERIFY(insideRan);
    QStringList expected{"A.Load", "A.Activate", "B.Load", "B.Activate"};
    expected << tail;
    QCOMPARE(g_log, expected);
    // Once the modal Show returns, A is active again, and the settle that follows adds no events.
    QCOMPARE(forms::activeForm(), &frmA::get());
    settle();
    QCOMPARE(g_log, expected);
}

void tst_forms::nestedModals() {
    frmA::get().Show();
    // A modal C inside B's modal loop. C unloads itself after activating; B gets Activate back
    // before C's Show returns, then B unloads and A is reactivated.
    frmB::whileModal = [](frmB &b) {
        frmC::get().Show(forms::vbModal);
        g_log << "C returned";
        forms::Unload(b);
    };
    frmB::get().Show(forms::vbModal);
    QCOMPARE(g_log,
             (QStringList{"A.Load", "A.Activate", "B.Load", "B.Activate", "C.Load", "C.Activate",
                          "C.Unload", "B.Activate", "C returned", "B.Unload", "A.Activate"}));
    QCOMPARE(forms::activeForm(), &frmA::get());
}

void tst_forms::modelessClosingOverWindow_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("hidden") << 0 << QStringList{"A.Activate"};
    QTest::newRow("unloaded") << 1 << QStringList{"B.Unload", "A.Activate"};
    QTest::newRow("another shown meanwhile")
        << 2 << QStringList{"B.Unload", "C.Load", "C.Activate", "C.Unload"};
}

void tst_forms::modelessClosingOverWindow() {
    QFETCH(int, how);
    QFETCH(QStringList, tail);
    frmA::get().Show();
    frmB::get().Show();
    settle();
    QStringList expected{"A.Load", "A.Activate", "B.Load", "B.Activate"};
    QCOMPARE(g_log, expected);
    // how 0 hides B, 1 unloads it, and 2 unloads it and then shows C. In the last case C takes the
    // activation, so A gets none.
    if (how == 0) {
        frmB::get().Hide();
    } else {
        forms::Unload(frmB::get());
        if (how == 2) frmC::get().Show();
    }
    // Not inside the statement that closed the window: after it.
    QCOMPARE(g_log.count("A.Activate"), 1);
    // The deferred activation arrives only once events are processed.
    settle();
    expected << tail;
    QCOMPARE(g_log, expected);
}

void tst_forms::modalEndsWhenTheWindowIsDestroyed() {
    frmA::get().Show();
    frmB::whileModal = [](frmB &b) {
        // Deletes the form directly on the next pass, without Unload; the QPointer covers the form
        // already being gone.
        QTimer::singleShot(0, qApp, [p = QPointer<frmB>(&b)] { delete p.data(); });
    };
    frmB::get().Show(forms::vbModal); // returns rather than wait in a loop nobody ends
    // A form destroyed this way no longer counts as loaded, and A takes the activation back.
    QVERIFY(!frmB::isLoaded());
    QCOMPARE(forms::activeForm(), &frmA::get());
}

void tst_forms::unloadFromFormUnloadRunsOnce() {
    frmA::get().Show();
    frmA::closeInUnload = true;
    // close() inside Form_Unload must not run the unload again: the log holds one A.Unload.
    forms::Unload(frmA::get());
    QVERIFY(!frmA::isLoaded());
    QCOMPARE(g_log, (QStringList{"A.Load", "A.Activate", "A.Unload"}));
}

void tst_forms::switchingBetweenForms() {
    frmA &a = frmA::get();
    frmB &b = frmB::get();
    // Two shows in one go: the platform's echoes of both must not re-raise A.
    a.Show();
    b.Show();
    settle();
    // A.Load and B.Load come from the two get() calls above; the shows add one Activate each, in
    // order of the calls.
    QStringList expected{"A.Load", "B.Load", "A.Activate", "B.Activate"};
    QCOMPARE(g_log, expected);

    // A switch made through the platform raises Activate on the form that gains it; QTRY waits for
    // the platform to deliver it.
    a.activateWindow();
    expected << "A.Activate";
    QTRY_COMPARE(g_log, expected);
    b.activateWindow();
    expected << "B.Activate";
    QTRY_COMPARE(g_log, expected);

    // Away to a window that is not the component's and back: nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    b.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &b);
    settle();
    QCOMPARE(g_log, expected);
}

// The platform confirms a show only later; by then the program may have shown
// another window. The late confirmation is no user switch.
void tst_forms::lateEchoOfAnEarlierShow() {
    frmA &a = frmA::get();
    frmB &b = frmB::get();
    a.Show();
    QCoreApplication::processEvents(); // A's confirmation arrives, judged later
    b.Show();
    settle();
    QCOMPARE(g_log, (QStringList{"A.Load", "B.Load", "A.Activate", "B.Activate"}));
    // The late confirmation of A does not take the activation from B, which was shown last.
    QCOMPARE(forms::activeForm(), &b);
}

void tst_forms::helpKeyOpensTheComponentHelpFile() {
    QTemporaryDir dir;
    // An empty file is enough, because the F1 path only needs the help file to exist.
    const QString html = dir.filePath(QStringLiteral("ovix.html"));
    QFile f(html);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    HelpCatcher catcher;
    // Sends every file URL that QDesktopServices opens to catcher.open instead of the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    frmA &a = frmA::get();
    // The context ID ends up as the URL fragment, "42".
    a.HelpContextID = 42;
    a.Show();
    // F1 must reach the active form, so wait for activation.
    QVERIFY(QTest::qWaitForWindowActive(&a));

    // With no help file set, F1 opens nothing.
    forms::setHelpFile(QString());
    QTest::keyClick(&a, Qt::Key_F1);
    QVERIFY(catcher.opened.isEmpty());

    forms::setHelpFile(html);
    QTest::keyClick(&a, Qt::Key_F1);
    QCOMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.first().toLocalFile(), html);
    QCOMPARE(catcher.opened.first().fragment(), QStringLiteral("42"));

    // A file that is not there is reported, not handed to the desktop.
    forms::setHelpFile(dir.filePath(QStringLiteral("missing.pdf")));
    {
        // The responder answers the expected "cannot find" box, and its end of scope checks that
        // the box appeared.
        ScriptedResponder r;
        r.expectMsgBox(QStringLiteral("Cannot find the help file %1.")
                           .arg(dir.filePath(QStringLiteral("missing.pdf"))));
        QTest::keyClick(&a, Qt::Key_F1);
    }
    // The missing file was reported, not opened: the count stays at 1.
    QCOMPARE(catcher.opened.size(), 1);
    forms::setHelpFile(QString());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void tst_forms::responderAnswersInOrder() {
    ScriptedResponder r;
    // Expectations are queued in order and each call returns the responder, so they chain. The
    // first box is answered vbNo and must carry productName() as its title.
    r.expectMsgBox("Save the changes?", dialogs::vbNo, dialogs::productName())
        .expectInputBox("Name:", QStringLiteral("Rig 7"))
        .expectInputBox("Again:", std::nullopt)
        .expectPrinter(m_env->path("out.pdf"));
    QCOMPARE(dialogs::MsgBox("Save the changes?", dialogs::vbYesNo), int(dialogs::vbNo));
    QCOMPARE(dialogs::InputBox("Name:"), QStringLiteral("Rig 7"));
    // A nullopt answer acts as Cancel: InputBox returns an empty string even though a default was
    // given.
    QCOMPARE(dialogs::InputBox("Again:", "T", "default"), QString());
    QVERIFY(dialogs::ShowPrinter());
    QCOMPARE(dialogs::Printer().outputFileName(), m_env->path("out.pdf"));
    // done() holds once every queued expectation has been used.
    QVERIFY(r.done());
}

void tst_forms::responderFailsOnUnexpectedBox() {
    QStringList failures;
    {
        ScriptedResponder r;
        // Failures are collected here instead of failing the test, so the messages themselves can
        // be checked.
        r.onUnexpected = [&](const QString &m) { failures << m; };
        r.expectMsgBox("First");
        // Not the expected prompt: reported, answered Cancel, expectation kept.
        QCOMPARE(dialogs::MsgBox("Surprise"), int(dialogs::vbCancel));
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.at(0).contains("Surprise") && failures.at(0).contains("First"),
                 qPrintable(failures.at(0)));
        QCOMPARE(dialogs::MsgBox("First"), int(dialogs::vbOK));
        // Nothing left to expect: any further box is unexpected.
        QCOMPARE(dialogs::InputBox("Extra"), QString());
        QCOMPARE(failures.size(), 2);
        // A title other than the expected one fails too.
        r.expectMsgBox("Titled", dialogs::vbOK, QStringLiteral("Mine"));
        dialogs::MsgBox("Titled");
        QCOMPARE(failures.size(), 3);
        r.verifyDone();
        failures.clear();
        // Four boxes were seen, the unexpected ones included: Surprise, First, Extra and Titled.
        QCOMPARE(r.seen().size(), 4);
    }
    // The responder unregisters itself when it is destroyed.
    QCOMPARE(dialogs::responder(), nullptr);
}

void tst_forms::responderFailsOnMissingBox() {
    QStringList failures;
    {
        ScriptedResponder r;
        r.onUnexpected = [&](const QString &m) { failures << m; };
        // Two expectations are left unused, but the destructor reports a single failure, and it
        // names the first.
        r.expectMsgBox("Never shown").expectPrinterCancel();
    } // the destructor checks
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.at(0).contains("Never shown"));
}

void tst_forms::realMessageBox() {
    QString title;
    QTimer poll;
    // With no responder installed a real QMessageBox appears; every 10 ms the poll looks for it as
    // the active modal widget and clicks No.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->button(QMessageBox::No)->click();
        }
    });
    poll.start(10);
    QCOMPARE(dialogs::MsgBox("Delete it?", dialogs::vbYesNo), int(dialogs::vbNo));
    QCOMPARE(title, QStringLiteral("qorRTStrDll"));
}

void tst_forms::closedBoxLeavesTheHostLoop_data() {
    QTest::addColumn<bool>("modal");
    QTest::newRow("MsgBox") << true;
    QTest::newRow("Notify") << false;
}

// The host runs its loop with no window of its own shown; a box of the
// component is the only window, and the user closes it.
void tst_forms::closedBoxLeavesTheHostLoop() {
    QFETCH(bool, modal);
    QTimer user;
    // Plays the user: clicks OK on the first visible box, then ends the host loop with 42 after
    // 300 ms. Any other exit code means closing the box ended the loop first.
    connect(&user, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                user.stop();
                box->button(QMessageBox::Ok)->click();
                QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(42); });
            }
    });
    // Started from inside exec, so the box opens while the host's loop is running.
    QTimer::singleShot(0, this, [&] {
        user.start(10);
        if (modal)
            dialogs::MsgBox("Please check communication port!");
        else
            dialogs::Notify("Please check communication port!");
    });
    // A guard so a box that never appears fails with 1 instead of hanging.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 42);
}

void tst_forms::comboSelectionFromCode() {
    forms::ComboBox c;
    QSignalSpy click(&c, &forms::ComboBox::Click);
    int keys = 0;
    connect(&c, &forms::ComboBox::KeyPress, this, [&](int &) { ++keys; });
    c.addItem("one");
    c.addItem("two");
    // Adding items selects nothing, and raises no Click.
    QCOMPARE(c.listIndex(), -1);
    QCOMPARE(click.size(), 0);
    // A selection made from code raises Click; setting the same index again does not.
    c.setListIndex(1);
    QCOMPARE(click.size(), 1);
    QCOMPARE(c.text(), QStringLiteral("two"));
    c.setListIndex(1); // unchanged: no Click
    QCOMPARE(click.size(), 1);

    c.setEditable(true);
    // Text set from code on an editable combo clears the selection and raises neither Click nor
    // KeyPress.
    c.setText("typed");
    QCOMPARE(c.text(), QStringLiteral("typed"));
    QCOMPARE(c.listIndex(), -1);
    QCOMPARE(click.size(), 1);
    QCOMPARE(keys, 0);
    c.setListIndex(0);
    QCOMPARE(click.size(), 2);
    QCOMPARE(c.text(), QStringLiteral("one"));

    // Removing entries raises no Click; the selection stays on its entry.
    c.addItem("three");
    c.setListIndex(1);
    QCOMPARE(click.size(), 3);
    c.removeItem(0);
    QCOMPARE(c.listIndex(), 0);
    QCOMPARE(c.text(), QStringLiteral("two"));
    c.removeItem(0);
    QCOMPARE(c.listIndex(), -1);
    QCOMPARE(c.listCount(), 1);
    QCOMPARE(click.size(), 3);
}

void tst_forms::comboKeyPressCancels() {
    forms::ComboBox c;
    c.setEditable(true);
    c.addItem("one");
    c.show();
    QVERIFY(QTest::qWaitForWindowExposed(&c));
    bool cancel = true;
    QString typed;
    // Setting k to 0 cancels the key, so it types nothing.
    connect(&c, &forms::ComboBox::KeyPress, this, [&](int &k) {
        typed += QChar(k);
        if (cancel) k = 0;
    });
    QTest::keyClicks(c.lineEdit(), "ab");
    QCOMPARE(typed, QStringLiteral("ab"));
    QCOMPARE(c.text(), QString());
    cancel = false;
    QTest::keyClicks(c.lineEdit(), "xy");
    QCOMPARE(c.text(), QStringLiteral("xy"));

    // The keyboard sends keys to the combo itself, which holds the focus;
    // they pass the same filter, once each.
    typed.clear();
    cancel = true;
    QTest::keyClicks(&c, "pq");
    QCOMPARE(typed, QStringLiteral("pq"));
    QCOMPARE(c.text(), QStringLiteral("xy"));
    cancel = false;
    QTest::keyClicks(&c, "z");
    QCOMPARE(typed, QStringLiteral("pqz"));
    QCOMPARE(c.text(), QStringLiteral("xyz"));
}

void tst_forms::keyAsciiOnEveryControl_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // (existing comment stands)
    QTest::addColumn<QString>("text"); // empty: what the key types by itself
    QTest::addColumn<int>("keyAscii"); // 0: no KeyPress

    struct Press {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int keyAscii;
    };
    // A keyAscii of 0 marks keys that must raise no KeyPress: navigation, function and modifier
    // keys, Tab, Delete and Ctrl+1. Rows with text supply the event text themselves; in the
    // non-Latin row the key code and the text differ, and the expected keyAscii follows the text.
    const Press presses[] = {
        {"a", Qt::Key_A, Qt::NoModifier, {}, 'a'},
        {"Shift+A", Qt::Key_A, Qt::ShiftModifier, QStringLiteral("A"), 'A'},
        {"7", Qt::Key_7, Qt::NoModifier, {}, '7'},
        {"minus", Qt::Key_Minus, Qt::NoModifier, {}, '-'},
        {"space", Qt::Key_Space, Qt::NoModifier, {}, ' '},
        {"Cyrillic", Qt::Key(0x416), Qt::NoModifier, QString(QChar(0x436)), 0x436},
        {"Return", Qt::Key_Return, Qt::NoModifier, {}, 13},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, {}, 13},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, {}, 8},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, {}, 27},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, {}, 3},
        {"Ctrl+V as a control character", Qt::Key_V, Qt::ControlModifier, QString(QChar(22)), 22},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, {}, 0},
        {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, {}, 0},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"), 0},
        {"Left", Qt::Key_Left, Qt::NoModifier, {}, 0},
        {"F5", Qt::Key_F5, Qt::NoModifier, {}, 0},
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, {}, 0},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, {}, 0},
    };
    // Crosses four controls with nineteen presses, 76 rows in all.
    for (const char *control : {"combo field", "list combo", "grid", "grid editor"})
        for (const Press &p : presses)
            QTest::addRow("%s, %s", control, p.name) << QString::fromLatin1(control) << int(p.key)
                                                     << int(p.modifiers) << p.text << p.keyAscii;
}

// Every control hands a KeyPress handler the same code for the same key,
// pressed on the widget that holds the focus.
void tst_forms::keyAsciiOnEveryControl() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(int, keyAscii);

    QWidget window;
    auto *combo = new forms::ComboBox(&window);
    // Only the "combo field" row has a text field; "list combo" keeps the combo non-editable.
    combo->setEditable(control == QLatin1String("combo field"));
    combo->addItem(QStringLiteral("one"));
    auto *grid = new grid::SpreadGrid(&window);
    // A small grid, moved below the combo so the two do not overlap.
    grid->setMaxCols(2);
    grid->setMaxRows(3);
    grid->move(0, 60);
    QList<int> codes;
    const auto record = [&codes](int &k) { codes << k; };
    connect(combo, &forms::ComboBox::KeyPress, this, record);
    connect(grid, &grid::SpreadGrid::KeyPress, this, record);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    if (control.startsWith(QLatin1String("grid"))) {
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        if (control == QLatin1String("grid editor")) {
            // F2 opens the grid's cell editor; its QLineEdit becomes the focus widget, and the key
            // goes there.
            QTest::keyClick(grid, Qt::Key_F2);
            QTRY_VERIFY(grid->viewport()->findChild<QLineEdit *>());
        }
    } else {
        combo->setFocus();
    }
    QTRY_VERIFY(QApplication::focusWidget());
    // Each key goes to whichever widget holds the focus, as a user's would.
    QWidget *focused = QApplication::focusWidget();
    if (control == QLatin1String("grid editor")) {
        QVERIFY(qobject_cast<QLineEdit *>(focused));
    }
    // Drops any codes raised while the focus was being set up.
    codes.clear();

    const auto k = Qt::Key(key);
    const auto m = Qt::KeyboardModifiers(modifiers);
    // Without text QTest derives it from the key; otherwise the given text is sent explicitly.
    if (text.isEmpty())
        QTest::keyClick(focused, k, m);
    else
        QTest::sendKeyEvent(QTest::Click, focused, k, text, m);
    QCOMPARE(codes, keyAscii ? QList<int>{keyAscii} : QList<int>{});
}

void tst_forms::comboFieldSelectsOnlyByAPick() {
    QWidget window;
    auto *c = new forms::ComboBox(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    c->setEditable(true);
    c->addItem("Rig 1");
    c->addItem("Rig 2");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy click(c, &forms::ComboBox::Click);

    // The field shows an entry's text with nothing selected; leaving it, or
    // Return in it, neither selects that entry nor adds what was typed.
    c->setText("Rig 2");
    c->lineEdit()->setFocus();
    QTRY_VERIFY(c->lineEdit()->hasFocus());
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(c->listIndex(), -1);
    c->lineEdit()->setFocus();
    QTRY_VERIFY(c->lineEdit()->hasFocus());
    QTest::keyClick(c->lineEdit(), Qt::Key_Return);
    c->setText("Rig 3");
    QTest::keyClick(c->lineEdit(), Qt::Key_Return);
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(click.size(), 0);
    QCOMPARE(c->listIndex(), -1);
    QCOMPARE(c->listCount(), 2);

    // A selected entry typed over and then picked again from the list: one
    // Click for the code's pick, one for the user's.
    c->setListIndex(1);
    QCOMPARE(click.size(), 1);
    QTest::keyClicks(c->lineEdit(), "x");
    QCOMPARE(c->listIndex(), -1);
    c->showPopup();
    QTRY_VERIFY(c->view()->isVisible());
    // Return in the popup's view is the user's pick of entry 1, raising the second Click.
    QTest::keyClick(c->view(), Qt::Key_Return);
    QCOMPARE(click.size(), 2);
    QCOMPARE(c->listIndex(), 1);
    // Leaving the field after a real pick raises no further Click.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(click.size(), 2);
}

void tst_forms::listBoxSelectionFromCode() {
    forms::ListBox l;
    QSignalSpy click(&l, &forms::ListBox::Click);
    l.addItem("a");
    l.addItem("b");
    QCOMPARE(l.listIndex(), -1);
    l.setListIndex(1);
    QCOMPARE(click.size(), 1);
    QCOMPARE(l.list(l.listIndex()), QStringLiteral("b"));
    l.setListIndex(1);
    QCOMPARE(click.size(), 1);
    // Removing entries raises no Click; the selection stays on its entry.
    l.addItem("c");
    // With a, b, c and "b" selected, removing "a" shifts "b" to index 0. Removing the selected
    // entry leaves -1 and only "c".
    l.removeItem(0);
    QCOMPARE(l.list(l.listIndex()), QStringLiteral("b"));
    l.removeItem(l.listIndex());
    QCOMPARE(l.listIndex(), -1);
    QCOMPARE(l.listCount(), 1);
    QCOMPARE(click.size(), 1);
    // clear() leaves nothing selected and raises no Click.
    l.clear();
    QCOMPARE(l.listIndex(), -1);
    QCOMPARE(click.size(), 1);
}

void tst_forms::timerIntervalZeroDoesNotTick() {
    forms::Timer t;
    QSignalSpy fired(&t, &forms::Timer::fired);
    t.setInterval(5);
    // A busy machine (the sanitizer suite beside other builds) can hold a
    // 5 ms timer back for long; only whether it ticks matters here.
    QTRY_VERIFY_WITH_TIMEOUT(!fired.isEmpty(), 20000);
    // An interval of 0 stops ticking altogether, and no tick arrives within 60 ms.
    t.setInterval(0);
    fired.clear();
    QVERIFY(!fired.wait(60));
    t.setInterval(5);
    // A nonzero interval with the timer disabled is silent as well; enabling it again resumes the
    // ticks.
    t.setEnabled(false);
    QVERIFY(!fired.wait(60));
    t.setEnabled(true);
    QVERIFY(fired.wait(1000));
}

void tst_forms::twips() {
    // 1440 twips give 96 pixels, 15 twips per pixel, so 15 twips give 1.
    QCOMPARE(forms::twips(1440), 96);
    QCOMPARE(forms::twips(15), 1);
    QWidget w;
    // Each value is divided by 15: 150, 300, 1500, 3000 become 10, 20, 100, 200.
    forms::setTwipsGeometry(&w, 150, 300, 1500, 3000);
    QCOMPARE(w.geometry(), QRect(10, 20, 100, 200));
}

void tst_forms::pdfFileDefaultsToTheInstallFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("inFolder");
    QTest::newRow("install folder") << QStringLiteral("install") << true;
    QTest::newRow("missing folder") << QStringLiteral("gone") << false;
    // "gone" is never created, so that row tests a missing folder.
    QTest::newRow("read-only folder") << QStringLiteral("locked") << false;
    QTest::newRow("none set") << QString() << false;
}

void tst_forms::pdfFileDefaultsToTheInstallFolder() {
    QFETCH(QString, folder);
    QFETCH(bool, inFolder);
    TempEnv env;
    QDir().mkpath(env.path(QStringLiteral("install")));
    QDir().mkpath(env.path(QStringLiteral("locked")));
    // Only read and execute rights are left, to make "locked" read-only.
    QFile::setPermissions(env.path(QStringLiteral("locked")), QFile::ReadOwner | QFile::ExeOwner);
    const QString path = folder.isEmpty() ? QString() : env.path(folder);
    dialogs::setDocumentFolder(path);
    // Where the permission change does not take effect, the folder stays writable and is then
    // expected to be used.
    const bool writable = QFileInfo(env.path(QStringLiteral("locked"))).isWritable();
    // A usable folder gives its own ovix.pdf; otherwise the file falls back to the home folder.
    const QString expected = inFolder || (folder == QLatin1String("locked") && writable)
                                 ? QDir(path).filePath(QStringLiteral("ovix.pdf"))
                                 : QDir::home().filePath(QStringLiteral("ovix.pdf"));
    QCOMPARE(dialogs::defaultPdfFile(), expected);
    // Restores the setting and the write permission, so the next row and TempEnv's removal start
    // clean.
    dialogs::setDocumentFolder(QString());
    QFile::setPermissions(env.path(QStringLiteral("locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QTEST_MAIN(tst_forms)
#include "tst_forms.moc"
