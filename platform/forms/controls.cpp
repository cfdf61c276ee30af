#include "controls.h"

#include "keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>

namespace forms {

namespace {

// Runs KeyPress on a key event; true when a handler cancelled the key.
template <class W> bool filterKey(W *w, QKeyEvent *e) {
    const int original = KeyAscii(e);
    if (original == 0) return false;
    int key = original;
    emit w->KeyPress(key);
    return key == 0;
}

// One palette per set of colours for the style's drawing. The style caches its
// pictures under the palette's identity, and each window's own palette is a
// new identity: the cache then keeps a name for every window ever shown.
const QPalette &sharedPalette(const QPalette &palette) {
    static QList<QPalette> seen;
    for (const QPalette &p : std::as_const(seen))
        if (p == palette) return p;
    seen.append(palette);
    return seen.last();
}

} // namespace

ComboBox::ComboBox(QWidget *parent) : QComboBox(parent) {
    // The edit field never adds what was typed to the list.
    setInsertPolicy(QComboBox::NoInsert);
    // A user's pick (from the list or by arrow keys) raises Click; picks
    // from code go through setListIndex, which raises it itself.
    const auto userPick = [this](int index) {
        if (m_settingFromCode || index == m_listIndex) return;
        m_listIndex = index;
        if (index >= 0) emit Click();
    };
    connect(this, &QComboBox::currentIndexChanged, this, userPick);
    // Picking the entry that was current before the field was typed over
    // leaves the index unchanged, so only activated tells of it.
    connect(this, &QComboBox::activated, this, userPick);
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (m_settingFromCode) return;
        // Typing over a selected entry leaves no entry selected.
        if (m_listIndex >= 0 && text != itemText(m_listIndex)) m_listIndex = -1;
        emit Change();
    });
}

void ComboBox::initStyleOption(QStyleOptionComboBox *option) const {
    QComboBox::initStyleOption(option);
    option->palette = sharedPalette(option->palette);
}

int ComboBox::listIndex() const {
    return m_listIndex;
}

void ComboBox::setListIndex(int index) {
    if (index < -1 || index >= count()) index = -1;
    const bool changed = index != m_listIndex;
    {
        const QScopedValueRollback<bool> guard(m_settingFromCode, true);
        m_listIndex = index;
        setCurrentIndex(index);
    }
    if (changed) emit Click();
}

void ComboBox::addItem(const QString &text) {
    const QScopedValueRollback<bool> guard(m_settingFromCode, true);
    const QString edit = isEditable() ? currentText() : QString();
    QComboBox::addItem(text);
    // QComboBox selects the first entry added to an empty list; the toolkit
    // leaves the selection (and an edited text) alone.
    if (currentIndex() != m_listIndex) {
        setCurrentIndex(m_listIndex);
        if (isEditable()) setEditText(edit);
    }
}

void ComboBox::removeItem(int index) {
    if (index < 0 || index >= count()) return;
    const QScopedValueRollback<bool> guard(m_settingFromCode, true);
    const QString edit = isEditable() ? currentText() : QString();
    const int selected = index == m_listIndex ? -1 : m_listIndex - (index < m_listIndex ? 1 : 0);
    QComboBox::removeItem(index);
    m_listIndex = selected;
    setCurrentIndex(selected);
    if (isEditable() && selected < 0) setEditText(edit);
}

void ComboBox::clear() {
    const QScopedValueRollback<bool> guard(m_settingFromCode, true);
    QComboBox::clear();
    if (isEditable()) setEditText(QString());
    m_listIndex = -1;
}

QString ComboBox::text() const {
    if (isEditable()) return currentText();
    return m_listIndex >= 0 ? itemText(m_listIndex) : QString();
}

// An editable combo takes any text; a list-only combo selects the entry with
// that text (none when no entry has it). Neither raises Click nor KeyPress.
void ComboBox::setText(const QString &text) {
    const QScopedValueRollback<bool> guard(m_settingFromCode, true);
    if (isEditable()) {
        setCurrentIndex(-1);
        m_listIndex = -1;
        setEditText(text);
        emit Change();
    } else {
        const int i = findText(text, Qt::MatchFixedString);
        setCurrentIndex(i);
        m_listIndex = i;
    }
}

void ComboBox::childEvent(QChildEvent *event) {
    // The line edit of an editable combo: its typed keys go through KeyPress.
    if (event->polished())
        if (auto *edit = qobject_cast<QLineEdit *>(event->child())) {
            edit->installEventFilter(this);
            detachEditSelection();
        }
    QComboBox::childEvent(event);
}

// QComboBox selects the entry matching the edit text when the field loses
// the focus or takes Return, and completes typed text inline; the toolkit's
// combo does neither: an entry is selected only by a pick from the list or
// from code. Done again at each focus-in, as the field may be replaced.
void ComboBox::detachEditSelection() {
    QLineEdit *edit = lineEdit();
    if (!edit) return;
    disconnect(edit, &QLineEdit::editingFinished, this, nullptr);
    disconnect(edit, &QLineEdit::returnPressed, this, nullptr);
    if (completer()) setCompleter(nullptr);
}

bool ComboBox::eventFilter(QObject *watched, QEvent *event) {
    if (watched == lineEdit()) {
        if (event->type() == QEvent::FocusIn) detachEditSelection();
        if (event->type() == QEvent::KeyPress && filterKey(this, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

// With the focus on an editable combo the keys come here first, and
// QComboBox hands them to its field without passing the field's filter.
void ComboBox::keyPressEvent(QKeyEvent *event) {
    if (filterKey(this, event)) return;
    QComboBox::keyPressEvent(event);
}

ListBox::ListBox(QWidget *parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) emit Click();
    });
}

int ListBox::listIndex() const {
    return currentRow();
}

// Setting the index from code raises Click when it changes, as a user's
// choice does (through currentRowChanged).
void ListBox::setListIndex(int index) {
    if (index < -1 || index >= count()) index = -1;
    if (index == -1) {
        const QSignalBlocker block(this);
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
}

QString ListBox::list(int index) const {
    const QListWidgetItem *it = item(index);
    return it ? it->text() : QString();
}

void ListBox::addItem(const QString &text) {
    QListWidget::addItem(text);
}

void ListBox::removeItem(int index) {
    if (index < 0 || index >= count()) return;
    const QSignalBlocker block(this);
    const int current = currentRow();
    const int selected = index == current ? -1 : current - (index < current ? 1 : 0);
    delete takeItem(index);
    if (selected < 0) {
        setCurrentRow(-1);
        clearSelection();
    } else {
        setCurrentRow(selected);
    }
}

void ListBox::clear() {
    const QSignalBlocker block(this);
    QListWidget::clear();
}

} // namespace forms
