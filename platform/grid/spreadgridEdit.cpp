// What the user does in the grid: the cell editors and the checks on what
// they take, typed keys, committed edits and clicks on the column headers.

#include "spreadgrid.h"

#include "forms/keys.h"
#include "grid/spreadgrid_p.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace grid {

namespace {

constexpr const char *EditedCellProperty = "spreadGridCell";

} // namespace

// Editors for the grid's cells: a drop-down list for combo-box cells, a
// number-only line edit for numeric columns, none for locked columns.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(SpreadGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        const int col = index.column() + 1;
        if (m_grid->ColLocked(col)) return nullptr;
        QWidget *editor = nullptr;
        if (index.data(KindRole).toInt() == CellTypeComboBox) {
            auto *combo = new QComboBox(parent);
            combo->addItems(index.data(ItemsRole).toStringList());
            // A pick is a finished edit: commit at once, as a list does.
            connect(combo, &QComboBox::activated, this, [this, combo] {
                auto *self = const_cast<CellDelegate *>(this);
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            editor = combo;
        } else {
            auto *line = new QLineEdit(parent);
            line->setFrame(false);
            if (m_grid->ColNumeric(col)) {
                // A complete number or nothing; a number typed halfway
                // ("-", ".", "7.5e") is on its way there and never committed.
                static const QRegularExpression number(
                    QStringLiteral("([-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?)?"));
                line->setValidator(new CheckedValidator(number, m_grid, col, line));
                line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            } else if (m_grid->m_checks.contains(col)) {
                static const QRegularExpression anything(QStringLiteral(".*"));
                line->setValidator(new CheckedValidator(anything, m_grid, col, line));
            }
            editor = line;
        }
        editor->setProperty(EditedCellProperty, QVariant::fromValue(QPersistentModelIndex(index)));
        Q_UNUSED(option);
        return editor;
    }

    // A combo-box cell shows its drop-down arrow at the right.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.data(KindRole).toInt() != CellTypeComboBox) return;
        QStyleOption arrow;
        arrow.initFrom(m_grid);
        const int side = std::min(option.rect.height() - 4, 12);
        arrow.rect = QRect(option.rect.right() - side - 2,
                           option.rect.top() + (option.rect.height() - side) / 2, side, side);
        m_grid->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_grid);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override {
        const QString oldText = index.data(Qt::EditRole).toString();
        QString newText;
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            newText = combo->currentText();
        } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // The view also commits when the active cell moves, without
            // asking the validator: the cell keeps its text then.
            if (!line->hasAcceptableInput()) {
                reportIfRefused(line);
                return;
            }
            newText = line->text();
        } else {
            return QStyledItemDelegate::setModelData(editor, model, index);
        }
        if (newText == oldText) return;
        model->setData(index, newText, Qt::EditRole);
        m_grid->userCommitted(index.row(), index.column(), oldText);
    }

    // Enter and Tab on text the column refuses leave the editor open, and
    // leaving it for another cell drops the text: either way the user hears
    // why. While that message is up the editor stays open, so the text can
    // be mended afterwards.
    // Keys typed into an editor reach KeyPress here, ahead of the view's own
    // handling, which takes Escape and Tab away from the editor.
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::KeyPress &&
            m_grid->editorKeyCancelled(static_cast<QKeyEvent *>(event)))
            return true;
        auto *line = qobject_cast<QLineEdit *>(object);
        if (line && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab)
                reportIfRefused(line);
        } else if (line && event->type() == QEvent::FocusOut) {
            if (m_grid->m_refusalPending) return true;
            reportIfRefused(line);
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    // The column's pattern (a number, or any text) and then its check.
    class CheckedValidator : public QRegularExpressionValidator {
    public:
        CheckedValidator(const QRegularExpression &pattern, const SpreadGrid *grid, int col,
                         QObject *parent)
            : QRegularExpressionValidator(pattern, parent), m_grid(grid), m_col(col) {}
        State validate(QString &input, int &pos) const override {
            const State state = QRegularExpressionValidator::validate(input, pos);
            if (state == Acceptable && m_grid->refusedByCheck(m_col, input)) return Intermediate;
            return state;
        }

    private:
        const SpreadGrid *m_grid;
        int m_col;
    };

    void reportIfRefused(const QLineEdit *line) const {
        const auto index = line->property(EditedCellProperty).value<QPersistentModelIndex>();
        if (!index.isValid()) return;
        const int col = index.column() + 1;
        // Only a complete text the check turns down: a number typed halfway
        // is still being typed.
        QString text = line->text();
        int pos = 0;
        const auto *validator = dynamic_cast<const CheckedValidator *>(line->validator());
        if (!validator) return;
        if (validator->QRegularExpressionValidator::validate(text, pos) != QValidator::Acceptable)
            return;
        if (m_grid->refusedByCheck(col, text)) m_grid->reportRefusal(col, index.row() + 1);
    }

    SpreadGrid *m_grid;
};

QAbstractItemDelegate *newCellDelegate(SpreadGrid *grid) {
    return new CellDelegate(grid);
}

void SpreadGrid::setColCheck(int32_t col, std::function<bool(const QString &)> check) {
    if (check)
        m_checks.insert(col, std::move(check));
    else
        m_checks.remove(col);
}

bool SpreadGrid::refusedByCheck(int32_t col, const QString &text) const {
    const auto check = m_checks.constFind(col);
    return check != m_checks.constEnd() && !(*check)(text);
}

void SpreadGrid::reportRefusal(int32_t col, int32_t row) {
    // The editor is in the middle of a key or of closing: the refusal is
    // told once that is over, and once for one edit.
    if (m_refusalPending) return;
    m_refusalPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, col, row] {
            if (isVisible()) emit EditRefused(col, row);
            m_refusalPending = false;
        },
        Qt::QueuedConnection);
}

void SpreadGrid::userCommitted(int tableRow, int tableCol, const QString &oldText) {
    Q_UNUSED(oldText);
    m_cursorRow = tableRow + 1;
    m_cursorCol = tableCol + 1;
    if (!m_codeWrite) emit Change(tableCol + 1, tableRow + 1);
}

// Returns the (possibly changed) character code, 0 when KeyPress discarded
// the key, -1 when the key types no character and raised no KeyPress.
int SpreadGrid::filterKey(QKeyEvent *event) {
    int code = forms::KeyAscii(event);
    if (code == 0) return -1;
    emit KeyPress(code);
    return code;
}

namespace {
bool g_keyFromGrid = false;
}

void SpreadGrid::keyPressEvent(QKeyEvent *event) {
    // A key an open editor did not take comes on to the grid; it has been
    // reported by the editor's filter already.
    QWidget *focus = QApplication::focusWidget();
    const bool fromEditor = focus && focus != this && isAncestorOf(focus);
    if (!fromEditor && filterKey(event) == 0) {
        event->accept();
        return;
    }
    // A typed character that opens an editor is handed on to it; it has been
    // reported already.
    g_keyFromGrid = true;
    QTableWidget::keyPressEvent(event);
    g_keyFromGrid = false;
}

bool SpreadGrid::eventFilter(QObject *watched, QEvent *event) {
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            const int col = horizontalHeader()->logicalIndexAt(me->position().toPoint());
            if (col >= 0 && me->button() == Qt::LeftButton) emit Click(col + 1, 0);
        }
        return QTableWidget::eventFilter(watched, event);
    }
    return QTableWidget::eventFilter(watched, event);
}

bool SpreadGrid::editorKeyCancelled(QKeyEvent *event) {
    return !g_keyFromGrid && filterKey(event) == 0;
}

} // namespace grid
