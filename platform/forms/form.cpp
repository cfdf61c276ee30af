#include "form.h"

#include "dialogs.h"
#include "guarded.h"
#include "profile/profile.h"
#include "timer.h"
#include "vb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPixmapCache>
#include <QShortcut>
#include <QTimer>
#include <optional>
#include <utility>
#include <vector>

namespace forms {

namespace {

// The component's active window as the layer sees it. Form_Activate is raised
// only when this changes to a form, so platform activation events that echo
// our own Show or a modal close are absorbed here.
QPointer<Form> g_active;
// Modal forms currently running their nested loop, innermost last.
std::vector<QPointer<Form>> g_modalStack;

bool isTopModal(const Form *form) {
    while (!g_modalStack.empty() && !g_modalStack.back())
        g_modalStack.pop_back();
    return g_modalStack.empty() || g_modalStack.back() == form;
}

// Activations we asked the window system for, oldest first. Its confirmation
// may arrive after the program has shown another window; a confirmation is
// then an echo of our own request, not the user switching windows.
struct EchoRequest {
    QPointer<Form> form;
    qint64 at;
};
std::vector<EchoRequest> g_echoes;
QElapsedTimer g_clock;

// A confirmation that never comes must not swallow a real switch for long.
constexpr qint64 EchoLifetimeMs = 2000;

void requestActivation(Form *form) {
    if (!g_clock.isValid()) g_clock.start();
    form->activateWindow();
    g_echoes.push_back({form, g_clock.elapsed()});
}

// True when the platform's activation of form answers one of our requests;
// that request and every older one are settled.
bool consumeEcho(Form *form) {
    const qint64 now = g_clock.isValid() ? g_clock.elapsed() : 0;
    std::erase_if(g_echoes,
                  [&](const EchoRequest &r) { return !r.form || now - r.at > EchoLifetimeMs; });
    for (auto it = g_echoes.begin(); it != g_echoes.end(); ++it) {
        if (it->form == form) {
            g_echoes.erase(g_echoes.begin(), it + 1);
            return true;
        }
    }
    return false;
}

void setActive(Form *form) {
    if (g_active == form) return;
    g_active = form;
    if (form) form->runActivate();
}

// Between the application's quit request and the next pass of its loop.
bool g_quitting = false;

void beginQuit() {
    g_quitting = true;
    // A box that waits for an answer would keep its window up; the quit
    // answers it as the user's Cancel does, before the toolkit closes windows.
    dialogs::CancelOpenBoxes();
    // Ends with this request: a quit the host's own windows refused leaves
    // the component as it was. After an accepted quit this runs only when
    // the host starts its loop again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { g_quitting = false; }, Qt::QueuedConnection);
}

// Sees the application's quit request before the toolkit closes the windows.
class QuitWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) beginQuit();
        return false;
    }
};

void watchQuit() {
    static QPointer<QCoreApplication> watched;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || watched == app) return;
    watched = app;
    app->installEventFilter(new QuitWatch(app));
}

int g_nestedLoops = 0;
int g_liveForms = 0;
// Windows unloaded inside a nested loop, deleted once the outermost returned.
std::vector<QPointer<Form>> g_deleteAfterLoops;

void deleteWhenSafe(Form *form) {
    if (g_nestedLoops > 0)
        g_deleteAfterLoops.emplace_back(form);
    else
        form->deleteLater();
}

} // namespace

Form::Form(QWidget *parent) : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags()) {
    ++g_liveForms;
    // The host decides when the application ends, not the component's windows.
    setAttribute(Qt::WA_QuitOnClose, false);
    watchQuit();
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        const QUrl url = helpUrl(*this);
        if (url.isEmpty()) return;
        if (!QFileInfo::exists(url.toLocalFile()))
            dialogs::MsgBox(QStringLiteral("Cannot find the help file %1.").arg(url.toLocalFile()));
        else
            QDesktopServices::openUrl(url);
    });
}

// A window destroyed while its modal loop runs (a parent going, the
// application ending) must not leave Show blocked in that loop.
Form::~Form() {
    --g_liveForms;
    if (m_modalLoop) m_modalLoop->quit();
    // The style's cached pictures of this window's controls are keyed by
    // their own palettes and icons, which go with the window: no later window
    // can use them. Left in the cache they would take a little more memory
    // at every connection, up to the cache's limit.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) QPixmapCache::clear();
}

void Form::runLoad() {
    m_loading = true;
    try {
        Form_Load();
    } catch (...) {
        m_loading = false;
        m_unloaded = true;
        if (g_active == this) g_active = nullptr;
        hide();
        if (m_modalLoop)
            m_modalLoop->quit();
        else
            deleteWhenSafe(this);
        throw;
    }
    m_loading = false;
    // Unloaded while its load waited in a nested loop: deleted only now that
    // the load is off the stack.
    if (m_unloaded && !m_modalLoop) deleteWhenSafe(this);
}

void Form::runActivate() {
    Form_Activate();
    emit activated();
}

void Form::Show(int mode) {
    // Showing a window while the application quits would cancel the quit.
    if (m_unloaded || g_quitting) return;
    if (mode != vbModal) {
        if (isVisible()) {
            raise();
            requestActivation(this);
            if (isTopModal(this)) setActive(this);
            return;
        }
        if (g_active == this) g_active = nullptr;
        m_opener = g_active;
        show();
        requestActivation(this);
        setActive(this);
        return;
    }

    if (isVisible() || m_modal)
        throw vb::Error(400, QStringLiteral("Form already displayed; can't show modally"));
    QPointer<Form> self(this);
    QPointer<Form> previous = g_active;
    if (g_active == this) g_active = nullptr;
    QEventLoop loop;
    // However Show is left (the loop quitting, an error from the activation
    // or escaping a handler inside the loop), the window stops being modal
    // and nothing keeps pointing at this loop.
    struct ModalScope {
        explicit ModalScope(Form *f) : form(f) {}
        ModalScope(const ModalScope &) = delete;
        ModalScope &operator=(const ModalScope &) = delete;
        QPointer<Form> form;
        ~ModalScope() {
            std::erase_if(g_modalStack, [&](const QPointer<Form> &f) { return !f || f == form; });
            if (!form) return;
            form->m_modalLoop = nullptr;
            form->m_modal = false;
            form->setWindowModality(Qt::NonModal);
            if (form->m_unloaded && !form->m_loading) deleteWhenSafe(form);
        }
    };
    std::optional<ModalScope> modal;
    m_modalLoop = &loop;
    m_modal = true;
    g_modalStack.push_back(self);
    modal.emplace(this);
    setWindowModality(Qt::ApplicationModal);
    show();
    requestActivation(this);
    try {
        setActive(this);
    } catch (...) {
        // The modal never ran: undo it as if the window had been hidden.
        if (self) hide();
        modal.reset();
        if (g_active == self || !g_active) g_active = previous;
        throw;
    }
    if (isVisible() && !m_unloaded) {
        NestedLoop nested;
        loop.exec();
    }
    modal.reset();

    if (g_active == self || !g_active) {
        // The dialog closed over the window that was active before it.
        if (previous && !previous->isUnloaded() && previous->isVisible()) {
            requestActivation(previous);
            setActive(previous);
        } else {
            g_active = nullptr;
        }
    }
}

void Form::Hide() {
    const bool wasActive = g_active == this && !m_modal && isVisible();
    hide();
    if (wasActive) handActivationBack();
}

// A modeless window that goes away while active hands the activation back to
// the window that was active when it was shown, as the window system does
// once the current event is through: so a handler that unloads its window
// finishes before the other window's Form_Activate runs, and a window shown
// meanwhile keeps the activation.
void Form::handActivationBack() {
    QPointer<Form> opener = m_opener;
    if (!opener) return;
    QMetaObject::invokeMethod(
        opener.data(),
        [opener] {
            if (!opener || opener->isUnloaded() || !opener->isVisible() || g_active ||
                !isTopModal(opener))
                return;
            requestActivation(opener);
            opener->activateGuarded();
        },
        Qt::QueuedConnection);
}

void Form::ZOrder() {
    raise();
}

void Form::runUnload() {
    // Form_Unload closing or unloading its own window unloads it once.
    if (m_unloaded || m_unloading) return;
    m_unloading = true;
    const bool wasActive = g_active == this && !m_modal && isVisible();
    // Timers die with the window: stop them now rather than at deletion.
    for (auto *t : findChildren<Timer *>())
        t->setEnabled(false);
    for (auto *t : findChildren<QTimer *>())
        t->stop();
    std::exception_ptr error;
    try {
        Form_Unload();
    } catch (...) {
        error = std::current_exception();
    }
    m_unloaded = true;
    m_unloading = false;
    if (g_active == this) g_active = nullptr;
    hide();
    if (wasActive) handActivationBack();
    emit unloaded();
    // A modal form is deleted once its loop has returned (see Show), a
    // loading one once its load has returned (see runLoad).
    if (m_modalLoop)
        m_modalLoop->quit();
    else if (!m_loading)
        deleteWhenSafe(this);
    if (error) std::rethrow_exception(error);
}

void Form::closeEvent(QCloseEvent *event) {
    event->accept();
    if (m_unloaded) return;
    guarded([this] { runUnload(); });
}

bool Form::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Close:
        // The application quits: the window goes, whatever its own close
        // would do (refuse, or bring another window back).
        if (g_quitting) {
            event->accept();
            if (!m_unloaded) guarded([this] { runUnload(); });
            return true;
        }
        break;
    case QEvent::WindowActivate:
        // Judged once the pending window-system events are through, so the
        // activations the platform sends for our own shows settle first.
        QMetaObject::invokeMethod(this, &Form::platformActivated, Qt::QueuedConnection);
        break;
    case QEvent::Hide:
        if (!isVisible()) {
            if (g_active == this && !m_modal) g_active = nullptr;
            if (m_modalLoop) m_modalLoop->quit();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// The user switched to this window from another window.
void Form::platformActivated() {
    if (consumeEcho(this)) return;
    if (m_unloaded || !isVisible() || g_active == this) return;
    if (QApplication::activeWindow() != this) return;
    if (!isTopModal(this)) return;
    activateGuarded();
}

void Form::activateGuarded() {
    guarded([this] { setActive(this); });
}

namespace {
QString g_helpFile;
}

void setHelpFile(const QString &path) {
    g_helpFile = path;
}

QString helpFile() {
    return g_helpFile;
}

QUrl helpUrl(const Form &form) {
    if (g_helpFile.isEmpty()) return {};
    QUrl url = QUrl::fromLocalFile(profile::nativePath(g_helpFile));
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (form.HelpContextID != 0 && (suffix == u"html" || suffix == u"htm"))
        url.setFragment(QString::number(form.HelpContextID));
    return url;
}

void Unload(Form &form) {
    form.runUnload();
}

Form *activeForm() {
    return g_active;
}

bool applicationQuitting() {
    watchQuit();
    return g_quitting;
}

NestedLoop::NestedLoop() {
    ++g_nestedLoops;
}

NestedLoop::~NestedLoop() {
    if (--g_nestedLoops > 0) return;
    // Posted from the outermost handler's own level: the event loop deletes
    // them once that handler has returned, not in a DoEvents inside it.
    for (const QPointer<Form> &form : std::exchange(g_deleteAfterLoops, {}))
        if (form) form->deleteLater();
}

void CancelModals() {
    dialogs::CancelOpenBoxes();
    std::exception_ptr error;
    // Unloading one may end the loop of another: take them from the top.
    while (true) {
        std::erase_if(g_modalStack, [](const QPointer<Form> &f) { return !f || f->isUnloaded(); });
        if (g_modalStack.empty()) break;
        Form *top = g_modalStack.back();
        try {
            top->runUnload();
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        std::erase(g_modalStack, top);
    }
    if (error) std::rethrow_exception(error);
}

int liveForms() {
    return g_liveForms;
}

int twips(int twipsValue) {
    return qRound(twipsValue / 15.0);
}

void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height) {
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

} // namespace forms
