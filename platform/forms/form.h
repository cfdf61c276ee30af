#pragma once
// Window lifecycle of the toolkit the component was designed on:
// one instance per window, loaded on first reference, shown modal or
// modeless, hidden, unloaded (the next reference loads afresh), and a
// Form_Activate that the layer raises itself so it is deterministic under the
// offscreen platform too.
//
// Form_Activate runs, before Show returns, when a window is shown while
// hidden, and when a modal window of the component closes over it (the
// window active before the modal one gets it back); once the current event
// is through, when an active modeless window that was shown over it is
// hidden or unloaded and no other window took the activation meanwhile; and
// when the user switches to it from another window of the component. Never
// twice in a row for one window: going to a foreign window and back raises
// nothing, nor do message boxes. Errors thrown by a handler the event loop
// called are shown in a message box; those thrown under Show/Unload reach
// their caller.
//
// Adding a window:
//   class frmFoo : public forms::Form {
//       Q_OBJECT
//       OVIX_FORM(frmFoo)
//   protected:
//       void Form_Load() override;      // optional
//       void Form_Activate() override;  // optional
//   };
//   // frmFoo.cpp
//   OVIX_FORM_IMPL(frmFoo)
//   // The constructor builds the controls; it must not refer to get().
//   frmFoo::get().Show();               // loads, shows, activates
//   forms::Unload(frmFoo::get());       // or frmFoo::unloadIfLoaded()

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QEventLoop;

namespace forms {

enum ShowMode { vbModeless = 0, vbModal = 1 };

class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Shows the window. Modal: blocks in a nested loop until the window is
    // hidden or unloaded; the window that was active before is activated again.
    void Show(int mode = vbModeless);
    void Hide();
    // Brings the window to the front of the window order.
    void ZOrder();
    // True once Unload ran; the object is deleted later.
    bool isUnloaded() const { return m_unloaded; }
    bool isShownModal() const { return m_modal; }

    // Topic of the help file that F1 opens in this window (0 = the file itself).
    int HelpContextID = 0;

    // Runs Form_Load; a throwing load destroys the window and rethrows.
    // Called by the OVIX_FORM accessor, not by windows.
    void runLoad();
    // Raises Form_Activate (the layer calls it; tests may too).
    void runActivate();
    // Runs Form_Unload, hides and schedules deletion. An error from
    // Form_Unload propagates after the unload completed.
    void runUnload();

signals:
    void activated();
    void unloaded();

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Unload() {}
    // The user closing the window unloads it.
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void platformActivated();
    void activateGuarded();
    void handActivationBack();

    bool m_unloaded = false;
    bool m_unloading = false;
    bool m_modal = false;
    bool m_loading = false;
    QEventLoop *m_modalLoop = nullptr;
    // The window that was active when this one was last shown modeless.
    QPointer<Form> m_opener;
};

// The help file of the whole component, opened by F1 in any of its windows
// with the desktop's viewer; an HTML file opens at the anchor of the
// window's HelpContextID. Empty = F1 does nothing.
void setHelpFile(const QString &path);
QString helpFile();
// What F1 opens for a window: the file URL, with the context as fragment.
QUrl helpUrl(const Form &form);

// Unloads a window (runs Form_Unload; errors propagate to the caller).
void Unload(Form &form);

// Held while the component runs a nested event loop (a modal window, a box,
// DoEvents). The handler that started the loop is suspended below it with its
// window, so a window unloaded meanwhile is deleted only once the outermost
// loop has returned and that handler is through.
class NestedLoop {
public:
    NestedLoop();
    ~NestedLoop();
    NestedLoop(const NestedLoop &) = delete;
    NestedLoop &operator=(const NestedLoop &) = delete;
};

// Ends every modal box and window of the component as if the user cancelled
// it: the boxes of the dialog service are rejected, modal windows unloaded
// (innermost first). Their loops return once the caller's event is through.
// The first error of a Form_Unload reaches the caller after all are done.
void CancelModals();

// True while the application handles a quit request (QCoreApplication::quit
// and the window system's request to end the session): the toolkit closes
// every window then and cancels the quit when one stays up. Each window of
// the component unloads on that close, whatever its own close would do; no
// window shows and no box asks until the application's loop runs again.
// The first call, or the first window, starts watching for the request.
bool applicationQuitting();

// Windows of the component that exist: loaded, or unloaded and not yet deleted.
int liveForms();
// The component's active window, or nullptr.
Form *activeForm();

// Pixels at 96 dpi: 15 twips per pixel.
int twips(int twipsValue);
// Places a widget at a rectangle given in twips (left, top, width, height).
void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height);

} // namespace forms

#define OVIX_FORM(Cls)                                                                             \
public:                                                                                            \
    /* Refers to the window, loading it when it is not loaded. */                                  \
    static Cls &get();                                                                             \
    static bool isLoaded();                                                                        \
    static void unloadIfLoaded();                                                                  \
                                                                                                   \
private:

#define OVIX_FORM_IMPL(Cls)                                                                        \
    namespace {                                                                                    \
    QPointer<Cls> s_instance_##Cls;                                                                \
    }                                                                                              \
    Cls &Cls::get() {                                                                              \
        if (!isLoaded()) {                                                                         \
            auto *w = new Cls;                                                                     \
            s_instance_##Cls = w;                                                                  \
            w->runLoad();                                                                          \
        }                                                                                          \
        return *s_instance_##Cls;                                                                  \
    }                                                                                              \
    bool Cls::isLoaded() {                                                                         \
        return s_instance_##Cls && !s_instance_##Cls->isUnloaded();                                \
    }                                                                                              \
    void Cls::unloadIfLoaded() {                                                                   \
        if (isLoaded()) forms::Unload(*s_instance_##Cls);                                          \
    }
