/*
 * Creates the controls a window is built from, each named by its objectName, and sizes windows in
 * twips. Captions are measured in pixels and returned at 15 twips per pixel, while client areas
 * and separator lines pass their twips through twips() before the widget geometry is set. A Cancel
 * button's Escape is handled by an event filter installed on the button's window and parented to
 * the button.
 */
#include "widgets.h"

#include "form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace forms {

QLabel *label(QWidget *parent, const char *name, const QString &caption) {
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Pixels become twips at 15 per pixel, so a caption 80 pixels wide needs 1200 twips. A control
// that is neither a label nor a button gives 0.
int captionWidthTwips(const QWidget *control) {
    int pixels = 0;
    if (const auto *l = qobject_cast<const QLabel *>(control)) {
        pixels = l->sizeHint().width();
    } else if (const auto *b = qobject_cast<const QAbstractButton *>(control)) {
        const QStyle *st = b->style();
        QString text = b->text();
        // Drops each & that is not followed by another, so mnemonic markers take no width: "Save
        // && &Exit" is measured as "Save & Exit".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        // The frame and two pixels of air on each side.
        pixels = b->fontMetrics().horizontalAdvance(text) +
                 2 * (st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + 2);
    }
    return pixels * 15;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QPushButton *plainButton(QWidget *parent, const char *name, const QString &caption) {
    QPushButton *b = button(parent, name, caption);
    b->setAutoDefault(false);
    return b;
}

QLineEdit *textBox(QWidget *parent, const char *name) {
    auto *t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

QWidget *panel(QWidget *parent, const char *name) {
    auto *p = new QWidget(parent);
    p->setObjectName(QString::fromLatin1(name));
    return p;
}

void useDialogFont(QWidget *window) {
    QFont f = window->font();
    f.setPointSize(8);
    f.setStretch(QFont::SemiCondensed);
    window->setFont(f);
}

QWidget *fixedClientArea(QWidget *window, int widthTwips, int heightTwips) {
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget *client = panel(window, "client");
    client->setFixedSize(twips(widthTwips), twips(heightTwips));
    layout->addWidget(client);
    // SetFixedSize pins the window to the layout's size hint, which is the client's fixed size, so
    // the window cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return client;
}

QFrame *separatorLine(QWidget *parent, const char *name, int left, int top, int right,
                      int thickness, std::optional<QColor> colour) {
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    // Without auto-fill the frame paints no background and the strip would not show. The fill uses
    // the palette's Window role, which colour overrides.
    line->setAutoFillBackground(true);
    if (colour) {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, *colour);
        line->setPalette(p);
    }
    // Only thickness is in pixels and passed unconverted; the width is right minus left in twips.
    line->setGeometry(twips(left), twips(top), twips(right - left), thickness);
    return line;
}

void centreOnScreen(QWidget *window) {
    // With no primary screen the window stays put. The offset uses the window's current size, so
    // size it first: a 400 by 300 window on an area centred at (960, 520) moves to (760, 370).
    if (QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
    }
}

} // namespace forms

namespace {

// Watches the window for an Escape that its controls let through.
class CancelOnEscape final : public QObject {
public:
    // The filter is a child of the button, so it is deleted with it, and Qt removes a deleted
    // filter from the window's list.
    CancelOnEscape(QPushButton *button) : QObject(button), m_button(button) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape ||
            static_cast<QKeyEvent *>(event)->modifiers() != Qt::NoModifier)
            return QObject::eventFilter(watched, event);
        // A plain Escape on a disabled or hidden button passes on unhandled. Otherwise the button
        // is clicked and the key is consumed, so no other handler sees it.
        if (!m_button->isEnabled() || !m_button->isVisibleTo(m_button->window())) return false;
        m_button->click();
        return true;
    }

private:
    QPushButton *m_button;
};

} // namespace

namespace forms {

void setCancelButton(QPushButton *button) {
    button->window()->installEventFilter(new CancelOnEscape(button)); // owned by the button
}

} // namespace forms
