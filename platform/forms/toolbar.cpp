/*
 * Gives toolbars 1-based images and buttons: the toolbar keeps its own copy of an image list and
 * looks a button's image up once, when addButton creates it, so later list changes leave existing
 * buttons as they are. Each ToolButton wraps the QAction the toolbar made for it and reads and
 * writes its state through that action, and the action's trigger reaches ButtonClick with the
 * wrapping button. Stock pictures are drawn once per word and shared.
 */
#include "toolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace forms {

int ImageList::add(const QIcon &icon) {
    m_images.append(icon);
    // The new size is the 1-based index of the icon just appended: the first add returns 1.
    return int(m_images.size());
}

QIcon ImageList::ListImages(int index) const {
    // Index 0, or one past Count, gives an empty icon, which is how image 0 means no picture.
    return index >= 1 && index <= m_images.size() ? m_images.at(index - 1) : QIcon();
}

namespace {

// Coordinates sit on .5 so the 1-pixel pen falls on pixel centres and edges stay sharp; the last
// branch draws "print", the only other word stockImage lets through.
QIcon drawStockImage(const QString &w) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(Qt::black, 1));
    if (w == QLatin1String("new")) {
        QPainterPath page;
        page.moveTo(3.5, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(12.5, 4.5);
        page.lineTo(12.5, 14.5);
        page.lineTo(3.5, 14.5);
        page.closeSubpath();
        p.fillPath(page, Qt::white);
        p.drawPath(page);
        p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
        p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    } else if (w == QLatin1String("open")) {
        p.setBrush(QColor(240, 200, 80));
        p.drawRect(QRectF(1.5, 4.5, 12, 9));
        p.setBrush(QColor(250, 225, 120));
        QPolygonF flap(
            {QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 13.5), QPointF(1.5, 13.5)});
        p.drawPolygon(flap);
    } else if (w == QLatin1String("save")) {
        p.setBrush(QColor(40, 70, 160));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(170, 170, 170));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
    }
    p.end();
    return QIcon(pm);
}

} // namespace

QIcon ImageList::stockImage(const QString &word) {
    const QString w = word.toLower();
    if (w != QLatin1String("new") && w != QLatin1String("open") && w != QLatin1String("save") &&
        w != QLatin1String("print"))
        return QIcon();
    // One icon per word while the application lives: the style caches the
    // pictures it makes of an icon under the icon's identity, so each window
    // loaded again with icons of its own would leave more of them behind.
    static QHash<QString, QIcon> icons;
    // The connection is made while the hash is empty, so the cached icons are dropped when the
    // application object is destroyed.
    if (icons.isEmpty())
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] { icons.clear(); });
    auto it = icons.find(w);
    if (it == icons.end()) it = icons.insert(w, drawStockImage(w));
    return *it;
}

ToolButton::ToolButton(int index, int style, QAction *action, QObject *parent)
    : QObject(parent), m_index(index), m_style(style), m_action(action) {}

QString ToolButton::ToolTipText() const {
    return m_action->toolTip();
}
void ToolButton::setToolTipText(const QString &text) {
    m_action->setToolTip(text);
}
QString ToolButton::Caption() const {
    return m_action->iconText();
}
void ToolButton::setCaption(const QString &text) {
    m_action->setIconText(text);
}
int ToolButton::Value() const {
    // A non-checkable action is never checked, so a default button always reads unpressed.
    return m_action->isChecked() ? tbrPressed : tbrUnpressed;
}
void ToolButton::setValue(int value) {
    // A plain button shows pressed only while it is held; setting it
    // unpressed after a click clears any pressed look.
    if (m_action->isCheckable()) m_action->setChecked(value == tbrPressed);
}
bool ToolButton::Enabled() const {
    return m_action->isEnabled();
}
void ToolButton::setEnabled(bool on) {
    m_action->setEnabled(on);
}
bool ToolButton::Visible() const {
    return m_action->isVisible();
}
void ToolButton::setVisible(bool on) {
    m_action->setVisible(on);
}

ToolBar::ToolBar(QWidget *parent) : QToolBar(parent) {
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

ToolButton *ToolBar::addButton(const QString &key, const QString &toolTip, int image, int style) {
    // A separator also gets an action, an index and a place in m_buttons, but no icon, text, tool
    // tip or click handler.
    QAction *action = style == tbrSeparator ? addSeparator() : addAction(QString());
    // The index is the count before appending plus one, so the first button is 1, matching
    // Buttons(1).
    const int index = int(m_buttons.size()) + 1;
    auto *button = new ToolButton(index, style, action, this);
    button->setKey(key);
    if (style != tbrSeparator) {
        action->setIcon(m_images.ListImages(image));
        // The key also serves as the icon text Caption returns until setCaption replaces it; the
        // icon-only style keeps it off screen.
        action->setIconText(key);
        action->setToolTip(toolTip);
        // Only tbrCheck buttons toggle and hold a pressed state.
        action->setCheckable(style == tbrCheck);
        // The button is a child of the toolbar, so it lives as long as the toolbar that owns the
        // action.
        connect(action, &QAction::triggered, this, [this, button] { emit ButtonClick(button); });
    }
    m_buttons.append(button);
    return button;
}

ToolButton *ToolBar::Buttons(int index) const {
    return index >= 1 && index <= m_buttons.size() ? m_buttons.at(index - 1) : nullptr;
}

} // namespace forms
