#include "form.h"

#include "dialogs.h"
#include "timer.h"
#include "vb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>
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

// Errors escaping a handler the event loop called are shown, not let through
// Qt's event dispatch.
template <class F> void reportErrors(F &&f) {
    try {
        f();
    } catch (const vb::Error &e) {
        dialogs::MsgBox(e.description());
    } catch (const std::exception &e) {
        dialogs::MsgBox(QString::fromUtf8(e.what()));
    }
}

void setActive(Form *form) {
    if (g_active == form) return;
    g_active = form;
    if (form) form->runActivate();
}

} // namespace

Form::Form(QWidget *parent) : QWidget(parent, parent ? Qt::Window : Qt::WindowFlags()) {
    // The host decides when the application ends, not the component's windows.
    setAttribute(Qt::WA_QuitOnClose, false);
}

Form::~Form() = default;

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
            deleteLater();
        throw;
    }
    m_loading = false;
}

void Form::runActivate() {
    Form_Activate();
    emit activated();
}

void Form::Show(int mode) {
    if (m_unloaded) return;
    if (mode != vbModal) {
        if (isVisible()) {
            raise();
            activateWindow();
            if (isTopModal(this)) setActive(this);
            return;
        }
        if (g_active == this) g_active = nullptr;
        show();
        activateWindow();
        setActive(this);
        return;
    }

    if (isVisible() || m_modal)
        throw vb::Error(400, QStringLiteral("Form already displayed; can't show modally"));
    QPointer<Form> self(this);
    QPointer<Form> previous = g_active;
    if (g_active == this) g_active = nullptr;
    QEventLoop loop;
    m_modalLoop = &loop;
    m_modal = true;
    g_modalStack.push_back(self);
    setWindowModality(Qt::ApplicationModal);
    show();
    activateWindow();
    try {
        setActive(this);
    } catch (...) {
        // The modal never ran: undo it as if the window had been hidden.
        std::erase(g_modalStack, self);
        m_modalLoop = nullptr;
        m_modal = false;
        hide();
        setWindowModality(Qt::NonModal);
        if (m_unloaded) deleteLater();
        if (g_active == self || !g_active) g_active = previous;
        throw;
    }
    if (isVisible() && !m_unloaded) loop.exec();

    std::erase_if(g_modalStack, [&](const QPointer<Form> &f) { return !f || f == self; });
    if (self) {
        m_modalLoop = nullptr;
        m_modal = false;
        setWindowModality(Qt::NonModal);
        if (m_unloaded) deleteLater();
    }
    if (g_active == self || !g_active) {
        // The dialog closed over the window that was active before it.
        if (previous && !previous->isUnloaded() && previous->isVisible()) {
            previous->activateWindow();
            setActive(previous);
        } else {
            g_active = nullptr;
        }
    }
}

void Form::Hide() {
    hide();
}

void Form::ZOrder() {
    raise();
}

void Form::runUnload() {
    if (m_unloaded) return;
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
    if (g_active == this) g_active = nullptr;
    hide();
    emit unloaded();
    // A modal form is deleted once its loop has returned (see Show).
    if (m_modalLoop)
        m_modalLoop->quit();
    else
        deleteLater();
    if (error) std::rethrow_exception(error);
}

void Form::closeEvent(QCloseEvent *event) {
    event->accept();
    if (m_unloaded) return;
    reportErrors([this] { runUnload(); });
}

bool Form::event(QEvent *event) {
    switch (event->type()) {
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
    if (m_unloaded || !isVisible() || g_active == this) return;
    if (QApplication::activeWindow() != this) return;
    if (!isTopModal(this)) return;
    activateGuarded();
}

void Form::activateGuarded() {
    reportErrors([this] { setActive(this); });
}

void Unload(Form &form) {
    form.runUnload();
}

Form *activeForm() {
    return g_active;
}

int twips(int twipsValue) {
    return qRound(twipsValue / 15.0);
}

void setTwipsGeometry(QWidget *widget, int left, int top, int width, int height) {
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

} // namespace forms
