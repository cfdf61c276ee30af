#pragma once
// List and combo boxes with the toolkit's events: setting the selection from
// code raises Click exactly as a user's choice does; setting the text raises
// no KeyPress. KeyPress may cancel a typed character by setting it to 0.

#include <QComboBox>
#include <QListWidget>

namespace forms {

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget *parent = nullptr);
    // -1 = nothing selected. Setting it to another entry raises Click.
    int listIndex() const;
    void setListIndex(int index);
    int listCount() const { return count(); }
    QString list(int index) const { return itemText(index); }
    void addItem(const QString &text);
    // Removes an entry without raising Click; removing the selected entry
    // leaves none selected, one above it keeps the selection on its entry.
    void removeItem(int index);
    void clear(); // empties list and text
    // The edit text (an editable combo) or the selected entry's text.
    QString text() const;
    void setText(const QString &text); // selects nothing, raises nothing

signals:
    void Click();
    void KeyPress(int &keyAscii);
    void Change();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void initStyleOption(QStyleOptionComboBox *option) const override;

private:
    void detachEditSelection();

    int m_listIndex = -1;
    bool m_settingFromCode = false;
};

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget *parent = nullptr);
    int listIndex() const;
    void setListIndex(int index);
    int listCount() const { return count(); }
    QString list(int index) const;
    void addItem(const QString &text);
    // Removes an entry without raising Click; removing the selected entry
    // leaves none selected, one above it keeps the selection on its entry.
    void removeItem(int index);
    void clear();

signals:
    void Click();
};

} // namespace forms
