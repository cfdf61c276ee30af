/*
 * Wraps a tab widget so each switch of the shown tab emits Click with the tab shown before;
 * m_previous, kept by the currentChanged handler, carries that tab from switch to switch.
 */
#include "tabcontrol.h"

namespace forms {

TabControl::TabControl(QWidget *parent) : QTabWidget(parent) {
    // The new index is stored before Click is emitted; with -1 on either side nothing is emitted,
    // so switching 2 to 0 emits Click(2).
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = m_previous;
        m_previous = index;
        if (previous >= 0 && index >= 0) emit Click(previous);
    });
}

QWidget *TabControl::addPage(const QString &title) {
    auto *page = new QWidget(this);
    addTab(page, title);
    if (m_previous < 0) m_previous = currentIndex();
    return page;
}

QString TabControl::TabTitle(int index) const {
    return tabText(index);
}

void TabControl::setTabTitle(int index, const QString &title) {
    if (index >= 0 && index < count()) setTabText(index, title);
}

void TabControl::setActiveTab(int index) {
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

} // namespace forms
