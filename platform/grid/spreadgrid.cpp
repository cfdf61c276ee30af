#include "spreadgrid.h"

#include "forms/dialogs.h"
#include "forms/keys.h"
#include "forms/vb.h"
#include "grid/pagecodes.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace grid {

namespace {

constexpr int KindRole = Qt::UserRole + 1;
constexpr int ItemsRole = Qt::UserRole + 2;
constexpr const char *EditedCellProperty = "spreadGridCell";

QStringList splitItems(const QString &tabTerminated) {
    QStringList items = tabTerminated.split(QLatin1Char('\t'));
    // Every item is followed by a tab, so splitting leaves an empty rest.
    if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
    return items;
}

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

SpreadGrid::SpreadGrid(QWidget *parent) : QTableWidget(parent) {
    setItemDelegate(new CellDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Header clicks report row 0 and leave the active cell where it is.
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->viewport()->installEventFilter(this);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        if (m_codeWrite || row < 0 || col < 0) return;
        m_cursorRow = row + 1;
        m_cursorCol = col + 1;
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        m_cursorRow = row + 1;
        m_cursorCol = col + 1;
        emit Click(col + 1, row + 1);
    });
    // Columns that fit their text follow every change of it, by code or user.
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)) return;
                fitTextColumns(topLeft.column(), bottomRight.column());
            });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { fitTextColumns(); });
}

SpreadGrid::~SpreadGrid() = default;

int32_t SpreadGrid::Row() const {
    return m_row;
}
void SpreadGrid::setRow(int32_t row) {
    m_row = row;
}
int32_t SpreadGrid::Col() const {
    return m_col;
}
void SpreadGrid::setCol(int32_t col) {
    m_col = col;
}
void SpreadGrid::setRow2(int32_t row) {
    m_row2 = row;
}
void SpreadGrid::setCol2(int32_t col) {
    m_col2 = col;
}
void SpreadGrid::setBlockMode(bool on) {
    m_blockMode = on;
}

bool SpreadGrid::inGrid(int32_t row, int32_t col) const {
    return row >= 1 && row <= rowCount() && col >= 1 && col <= columnCount();
}

const QTableWidgetItem *SpreadGrid::cellItemConst(int32_t row, int32_t col) const {
    if (row == 0 && col >= 1 && col <= columnCount()) return horizontalHeaderItem(col - 1);
    if (col == 0 && row >= 1 && row <= rowCount()) return verticalHeaderItem(row - 1);
    if (!inGrid(row, col)) return nullptr;
    return item(row - 1, col - 1);
}

QTableWidgetItem *SpreadGrid::cellItem(int32_t row, int32_t col, bool create) {
    auto *it = const_cast<QTableWidgetItem *>(cellItemConst(row, col));
    if (it || !create) return it;
    if (row == 0 && col >= 1 && col <= columnCount()) {
        it = new QTableWidgetItem;
        setHorizontalHeaderItem(col - 1, it);
    } else if (col == 0 && row >= 1 && row <= rowCount()) {
        it = new QTableWidgetItem;
        setVerticalHeaderItem(row - 1, it);
    } else if (inGrid(row, col)) {
        it = new QTableWidgetItem;
        applyColumnFlags(it, col);
        setItem(row - 1, col - 1, it);
    }
    return it;
}

void SpreadGrid::applyColumnFlags(QTableWidgetItem *it, int col) const {
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!ColLocked(col)) flags |= Qt::ItemIsEditable;
    it->setFlags(flags);
    if (ColNumeric(col)) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SpreadGrid::writeText(int32_t row, int32_t col, const QString &text) {
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    if (QTableWidgetItem *it = cellItem(row, col, !text.isEmpty())) it->setText(text);
    m_codeWrite = wasCodeWrite;
    if (row == 0) updateColumnWidths();
}

QString SpreadGrid::Text() const {
    const QTableWidgetItem *it = cellItemConst(m_row, m_col);
    return it ? it->text() : QString();
}

void SpreadGrid::setText(const QString &text) {
    writeText(m_row, m_col, text);
}
void SpreadGrid::setText(int number) {
    setText(QString::number(number));
}
void SpreadGrid::setText(float number) {
    setText(vb::CStrSingle(number));
}
void SpreadGrid::setText(double number) {
    setText(vb::CStrDouble(number));
}

int32_t SpreadGrid::MaxRows() const {
    return rowCount();
}

void SpreadGrid::setMaxRows(int32_t rows) {
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    setRowCount(std::max<int32_t>(rows, 0));
    m_codeWrite = wasCodeWrite;
}

int32_t SpreadGrid::MaxCols() const {
    return columnCount();
}

void SpreadGrid::setMaxCols(int32_t cols) {
    cols = std::max<int32_t>(cols, 0);
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    setColumnCount(cols);
    m_codeWrite = wasCodeWrite;
    while (m_widthChars.size() < cols)
        m_widthChars.append(DefaultColWidthChars);
    while (m_locked.size() < cols)
        m_locked.append(false);
    while (m_numeric.size() < cols)
        m_numeric.append(false);
    while (m_fitText.size() < cols)
        m_fitText.append(false);
    m_widthChars.resize(cols);
    m_locked.resize(cols);
    m_numeric.resize(cols);
    m_fitText.resize(cols);
    updateColumnWidths();
}

void SpreadGrid::setAction(int action) {
    switch (action) {
    case ActionDeleteRow:
        deleteRow(m_row);
        break;
    case ActionInsertRow:
        insertRowAt(m_row);
        break;
    case ActionClear:
        clearBlock();
        break;
    case ActionPrint:
        print();
        break;
    default:
        break;
    }
}

void SpreadGrid::restoreCursor() {
    if (rowCount() == 0 || columnCount() == 0) return;
    const int row = std::clamp(m_cursorRow, 1, rowCount());
    const int col = std::clamp(m_cursorCol, 1, columnCount());
    setCurrentCell(row - 1, col - 1);
}

void SpreadGrid::deleteRow(int32_t row) {
    if (row < 1 || row > rowCount()) return;
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    const int rows = rowCount();
    removeRow(row - 1);
    insertRow(rows - 1);
    restoreCursor();
    m_codeWrite = wasCodeWrite;
}

void SpreadGrid::insertRowAt(int32_t row) {
    if (row < 1 || row > rowCount()) return;
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    // The row count stays unless the last row holds data, which is kept by
    // growing the grid instead of pushing it out.
    const int last = rowCount() - 1;
    bool lastHoldsData = false;
    for (int c = 0; c < columnCount() && !lastHoldsData; ++c)
        if (const QTableWidgetItem *it = item(last, c)) lastHoldsData = !it->text().isEmpty();
    insertRow(row - 1);
    if (!lastHoldsData) removeRow(rowCount() - 1);
    restoreCursor();
    m_codeWrite = wasCodeWrite;
}

void SpreadGrid::clearBlock() {
    int r1 = m_row, r2 = m_row, c1 = m_col, c2 = m_col;
    if (m_blockMode) {
        r1 = std::min(m_row, m_row2);
        r2 = std::max(m_row, m_row2);
        c1 = std::min(m_col, m_col2);
        c2 = std::max(m_col, m_col2);
    }
    r1 = std::max(r1, 1);
    c1 = std::max(c1, 1);
    r2 = std::min(r2, rowCount());
    c2 = std::min(c2, columnCount());
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            if (QTableWidgetItem *it = item(r - 1, c - 1)) it->setText(QString());
    m_codeWrite = wasCodeWrite;
}

int32_t SpreadGrid::CursorRow() const {
    return m_cursorRow;
}

int32_t SpreadGrid::FilledRowCount() const {
    for (int r = rowCount() - 1; r >= 0; --r)
        for (int c = 0; c < columnCount(); ++c)
            if (const QTableWidgetItem *it = item(r, c); it && !it->text().isEmpty()) return r + 1;
    return 0;
}

void SpreadGrid::setCellKind(int kind) {
    if (!inGrid(m_row, m_col)) return;
    QTableWidgetItem *it = cellItem(m_row, m_col, true);
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    it->setData(KindRole, kind);
    m_codeWrite = wasCodeWrite;
}

int SpreadGrid::CellKind() const {
    if (!inGrid(m_row, m_col)) return CellTypeEdit;
    const QTableWidgetItem *it = cellItemConst(m_row, m_col);
    const int kind = it ? it->data(KindRole).toInt() : 0;
    return kind ? kind : CellTypeEdit;
}

void SpreadGrid::setComboItems(const QString &tabTerminatedItems) {
    if (!inGrid(m_row, m_col)) return;
    QTableWidgetItem *it = cellItem(m_row, m_col, true);
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    it->setData(ItemsRole, splitItems(tabTerminatedItems));
    m_codeWrite = wasCodeWrite;
}

QString SpreadGrid::ComboItems() const {
    const QTableWidgetItem *it = inGrid(m_row, m_col) ? cellItemConst(m_row, m_col) : nullptr;
    if (!it) return QString();
    QString text;
    for (const QString &s : it->data(ItemsRole).toStringList())
        text += s + QLatin1Char('\t');
    return text;
}

int SpreadGrid::ComboSelection() const {
    const QTableWidgetItem *it = inGrid(m_row, m_col) ? cellItemConst(m_row, m_col) : nullptr;
    if (!it) return -1;
    return int(it->data(ItemsRole).toStringList().indexOf(it->text()));
}

void SpreadGrid::setComboSelection(int index) {
    if (!inGrid(m_row, m_col)) return;
    const QTableWidgetItem *it = cellItemConst(m_row, m_col);
    const QStringList items = it ? it->data(ItemsRole).toStringList() : QStringList();
    writeText(m_row, m_col, index >= 0 && index < items.size() ? items.at(index) : QString());
}

void SpreadGrid::Refresh() {
    viewport()->update();
}

void SpreadGrid::setColWidthChars(int32_t col, double characters) {
    if (col < 1 || col > m_widthChars.size()) return;
    m_widthChars[col - 1] = std::max(0.0, characters);
    updateColumnWidths();
}

double SpreadGrid::ColWidthChars(int32_t col) const {
    return col >= 1 && col <= m_widthChars.size() ? m_widthChars.at(col - 1) : 0.0;
}

void SpreadGrid::setColLocked(int32_t col, bool locked) {
    if (col < 1 || col > m_locked.size()) return;
    m_locked[col - 1] = locked;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem *it = item(r, col - 1)) applyColumnFlags(it, col);
}

bool SpreadGrid::ColLocked(int32_t col) const {
    return col >= 1 && col <= m_locked.size() && m_locked.at(col - 1);
}

void SpreadGrid::setColNumeric(int32_t col, bool numeric) {
    if (col < 1 || col > m_numeric.size()) return;
    m_numeric[col - 1] = numeric;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem *it = item(r, col - 1)) applyColumnFlags(it, col);
}

bool SpreadGrid::ColNumeric(int32_t col) const {
    return col >= 1 && col <= m_numeric.size() && m_numeric.at(col - 1);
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

void SpreadGrid::setRowHeaderVisible(bool visible) {
    verticalHeader()->setVisible(visible);
}

void SpreadGrid::setColFitText(int32_t col, bool fit) {
    if (col < 1 || col > m_fitText.size()) return;
    m_fitText[col - 1] = fit;
    updateColumnWidths();
}

bool SpreadGrid::ColFitText(int32_t col) const {
    return col >= 1 && col <= m_fitText.size() && m_fitText.at(col - 1);
}

int SpreadGrid::designWidth(int c) const {
    const double chars = m_widthChars.at(c);
    if (chars <= 0) return 0;
    // A heading longer than the set width (a translated one) widens its
    // column rather than being cut on both sides.
    const QTableWidgetItem *head = horizontalHeaderItem(c);
    const int heading =
        head && !head->text().isEmpty() ? horizontalHeader()->sectionSizeHint(c) : 0;
    return std::max(int(std::lround(chars * fontMetrics().averageCharWidth())) + 4, heading);
}

void SpreadGrid::updateColumnWidths() {
    for (int c = 0; c < m_widthChars.size() && c < columnCount(); ++c) {
        setColumnWidth(c, designWidth(c));
        setColumnHidden(c, m_widthChars.at(c) <= 0);
    }
    fitTextColumns();
}

void SpreadGrid::fitTextColumns(int first, int last) {
    if (last < 0) last = columnCount() - 1;
    // What the grid shows with room kept for a vertical scroll bar.
    int shown = width() - 2 * frameWidth() -
                style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) -
                (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    for (int c = 0; c < std::min<int>(columnCount(), m_fitText.size()); ++c) {
        if (isColumnHidden(c)) continue;
        if (c >= first && c <= last && m_fitText.at(c)) {
            for (int r = 0; r < rowCount(); ++r)
                if (QTableWidgetItem *it = item(r, c); it && it->toolTip() != it->text())
                    it->setToolTip(it->text());
            // The width at which the view draws every text of the column whole.
            const int whole = sizeHintForColumn(c);
            setColumnWidth(c, std::max(designWidth(c), std::min(whole, shown)));
        }
        shown -= columnWidth(c);
    }
}

void SpreadGrid::resizeEvent(QResizeEvent *event) {
    QTableWidget::resizeEvent(event);
    fitTextColumns();
}

void SpreadGrid::changeEvent(QEvent *event) {
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
        updateColumnWidths();
    }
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

void SpreadGrid::print() {
    printTo(dialogs::Printer());
}

bool SpreadGrid::printTo(QPrinter &printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;

    const double res = printer.resolution();
    const auto twipsToDevice = [res](int twips) { return twips / 1440.0 * res; };

    // Margins count from the paper's edge; the painter's origin is the
    // printable area's corner.
    const QRectF paper = printer.pageLayout().fullRectPixels(int(res));
    const QRectF printable = printer.pageLayout().paintRectPixels(int(res));
    QRectF area = paper.adjusted(twipsToDevice(MarginLeft), twipsToDevice(MarginTop),
                                 -twipsToDevice(MarginRight), -twipsToDevice(MarginBottom));
    area = area.intersected(printable).translated(-printable.topLeft());
    if (area.width() < 10 || area.height() < 10) area = QRectF(QPointF(0, 0), printable.size());

    const QFont gridFont = font();
    const PageText header = parsePageCodes(PageHeader, gridFont);
    const PageText footer = parsePageCodes(PageFooter, gridFont);

    // Column widths in character units of the font on the printer; a grid
    // wider than the page is narrowed to fit.
    const QFontMetricsF gridMetrics(gridFont, &printer);
    const double pad = gridMetrics.averageCharWidth() * 0.5;
    QList<int> cols;
    QList<double> widths;
    double total = 0;
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c) || ColWidthChars(c + 1) <= 0) continue;
        cols.append(c);
        const QTableWidgetItem *head = horizontalHeaderItem(c);
        const double heading = head ? gridMetrics.horizontalAdvance(head->text()) : 0;
        widths.append(std::max(ColWidthChars(c + 1) * gridMetrics.averageCharWidth(), heading) +
                      2 * pad);
        total += widths.last();
    }
    if (total > area.width() && total > 0)
        for (double &w : widths)
            w *= area.width() / total;
    total = std::min(total, area.width());

    const double rowHeight = gridMetrics.height() * 1.5;
    const double gap = gridMetrics.height();
    const double headerHeight = measurePageText(header, &printer);
    const double footerHeight = measurePageText(footer, &printer);
    const double tableTop = area.top() + headerHeight + (headerHeight > 0 ? gap : 0);
    const double tableBottom = area.bottom() - footerHeight - (footerHeight > 0 ? gap : 0);
    const int rowsPerPage =
        std::max(1, int(std::floor((tableBottom - tableTop - rowHeight) / rowHeight)));
    const int rows = rowCount();
    const int pages = std::max(1, (rows + rowsPerPage - 1) / rowsPerPage);

    const auto drawCell = [&](const QRectF &rect, const QString &text, Qt::Alignment align) {
        const QRectF inner = rect.adjusted(pad, 0, -pad, 0);
        painter.save();
        painter.setClipRect(inner);
        painter.drawText(inner, int(align | Qt::AlignVCenter), text);
        painter.restore();
    };

    for (int page = 1; page <= pages; ++page) {
        if (page > 1) printer.newPage();
        drawPageText(painter, header, area, area.top(), page, &printer);
        drawPageText(painter, footer, area, area.bottom() - footerHeight, page, &printer);

        painter.setFont(gridFont);
        const int first = (page - 1) * rowsPerPage;
        const int last = std::min(rows, first + rowsPerPage);
        const double tableHeight = rowHeight * (1 + last - first);
        const QRectF table(area.left(), tableTop, total, tableHeight);

        if (PrintShading)
            painter.fillRect(QRectF(table.left(), table.top(), total, rowHeight),
                             QColor(220, 220, 220));
        // Cell lines, then the body text.
        painter.setPen(QPen(QColor(150, 150, 150), 0));
        for (int r = 1; r <= last - first; ++r)
            painter.drawLine(QPointF(table.left(), table.top() + r * rowHeight),
                             QPointF(table.right(), table.top() + r * rowHeight));
        double x = table.left();
        for (int i = 0; i + 1 < widths.size(); ++i) {
            x += widths.at(i);
            painter.drawLine(QPointF(x, table.top()), QPointF(x, table.bottom()));
        }
        painter.setPen(Qt::black);
        x = table.left();
        for (int i = 0; i < cols.size(); ++i) {
            const int c = cols.at(i);
            const QTableWidgetItem *head = horizontalHeaderItem(c);
            drawCell(QRectF(x, table.top(), widths.at(i), rowHeight),
                     head ? head->text() : QString::number(c + 1), Qt::AlignHCenter);
            for (int r = first; r < last; ++r) {
                const QTableWidgetItem *it = item(r, c);
                if (!it || it->text().isEmpty()) continue;
                const Qt::Alignment align = ColNumeric(c + 1) ? Qt::AlignRight : Qt::AlignLeft;
                drawCell(
                    QRectF(x, table.top() + (r - first + 1) * rowHeight, widths.at(i), rowHeight),
                    it->text(), align);
            }
            x += widths.at(i);
        }
        if (PrintOutline) {
            painter.setPen(QPen(Qt::black, std::max(1.0, res / 150.0)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(table);
        }
    }
    return painter.end();
}

} // namespace grid
