#pragma once
// A tab control whose tabs are reached by a 0-based index: TabTitle(i) is the
// caption of tab i and ActiveTab the tab shown.

#include <QTabWidget>

namespace forms {

class TabControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget *parent = nullptr);

    // Adds a tab with a page of its own and returns the page.
    QWidget *addPage(const QString &title);
    int Tabs() const { return count(); }
    QString TabTitle(int index) const;
    void setTabTitle(int index, const QString &title);
    int ActiveTab() const { return currentIndex(); }
    // Showing another tab raises Click with the tab shown before.
    void setActiveTab(int index);

signals:
    void Click(int previousTab);

private:
    int m_previous = -1;
};

} // namespace forms
