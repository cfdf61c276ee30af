// The grid's cells and their API: the current cell, its text and kind,
// row and block actions, and the column settings the cells take.

#include "spreadgrid.h"

#include "forms/vb.h"
#include "grid/spreadgrid_p.h"

#include <QHeaderView>
#include <algorithm>

namespace grid {

namespace {

// Example: "a\tb\t" splits to "a", "b" and an empty tail, which is dropped, leaving two items. An
// empty string gives no items.
QStringList splitItems(const QString &tabTerminated) {
    QStringList items = tabTerminated.split(QLatin1Char('\t'));
    // Every item is followed by a tab, so splitting leaves an empty rest.
    if (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
    return items;
}

} // namespace

SpreadGrid::SpreadGrid(QWidget *parent) : QTableWidget(parent) {
    // The delegate supplies the cell editors and draws the combo-box arrows.
    setItemDelegate(newCellDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    // Header clicks report row 0 and leave the active cell where it is.
    horizontalHeader()->setSectionsClickable(false);
    // Mouse releases on the header viewport reach eventFilter, which raises Click with row 0.
    horizontalHeader()->viewport()->installEventFilter(this);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows share one fixed height: the font's line height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int, int) {
        // Moves made by code leave the remembered cursor alone. Row or column -1 arrives when no
        // cell is current.
        if (m_codeWrite || row < 0 || col < 0) return;
        m_cursorRow = row + 1;
        m_cursorCol = col + 1;
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int col) {
        m_cursorRow = row + 1;
        m_cursorCol = col + 1;
        // Click gives the column first, both numbers counted from 1.
        emit Click(col + 1, row + 1);
    });
    // Columns that fit their text follow every change of it, by code or user.
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                   const QList<int> &roles) {
                // An empty roles list means every role changed. Changes to other roles only, such
                // as the kind or the items, do not refit.
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)) return;
                fitTextColumns(topLeft.column(), bottomRight.column());
            });
    // Removed rows may have held the widest text, so every fit-text column is measured again.
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { fitTextColumns(); });
}

SpreadGrid::~SpreadGrid() = default;

int32_t SpreadGrid::Row() const {
    return m_row;
}
// Row and Col are stored as given. A current cell outside the grid makes reads give empty results
// and makes writes do nothing.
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

// Maps 1-based numbers to items: row 0 names a column header item and column 0 a row header item.
// (0, 0) and cells outside the grid give null. Example: (0, 3) is the header item of table column
// 2.
const QTableWidgetItem *SpreadGrid::cellItemConst(int32_t row, int32_t col) const {
    if (row == 0 && col >= 1 && col <= columnCount()) return horizontalHeaderItem(col - 1);
    if (col == 0 && row >= 1 && row <= rowCount()) return verticalHeaderItem(row - 1);
    if (!inGrid(row, col)) return nullptr;
    return item(row - 1, col - 1);
}

// With create true, a missing item is made and installed, and a cell item takes its column's flags
// first. Positions out of range give null even then.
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
    // A locked column's items cannot be edited but stay selectable.
    if (!ColLocked(col)) flags |= Qt::ItemIsEditable;
    it->setFlags(flags);
    if (ColNumeric(col)) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SpreadGrid::writeText(int32_t row, int32_t col, const QString &text) {
    // The previous flag is restored rather than cleared, so a write nested inside another code
    // write still counts as code.
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    // Writing empty text to a cell without an item creates no item.
    if (QTableWidgetItem *it = cellItem(row, col, !text.isEmpty())) it->setText(text);
    m_codeWrite = wasCodeWrite;
    // Header text can change what a column needs, so the column widths are recomputed.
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
    // Negative counts become 0. The flag keeps currentCellChanged from moving the remembered
    // cursor when rows are removed.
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
    // Each per-column list is padded with defaults and then cut to cols, so surviving columns keep
    // their settings. Going from 3 to 5 adds two default entries; going from 5 to 2 drops the last
    // three.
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
    // Keeps the remembered cell inside the grid: a cursor on row 10 of a grid cut to 8 rows lands
    // on row 8. Callers set m_codeWrite, so this move does not overwrite the remembered numbers.
    const int row = std::clamp(m_cursorRow, 1, rowCount());
    const int col = std::clamp(m_cursorCol, 1, columnCount());
    setCurrentCell(row - 1, col - 1);
}

void SpreadGrid::deleteRow(int32_t row) {
    if (row < 1 || row > rowCount()) return;
    const bool wasCodeWrite = m_codeWrite;
    m_codeWrite = true;
    // This is the count before removal. After removeRow, index rows - 1 is one past the end, so
    // the empty row is appended and the count is unchanged: deleting row 3 of 10 leaves 10 rows.
    const int rows = rowCount();
    removeRow(row - 1);
    insertRow(rows - 1);
    restoreCursor();
    m_codeWrite = wasCodeWrite;
}

void SpreadGrid::insertRowAt(int32_t row) {
    // The row must already exist, so nothing can be inserted past the end, and an empty grid takes
    // no insert.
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
    // With an empty last row, inserting at row 4 of 10 gives 11 rows and removing the last brings
    // the count back to 10. When the last row holds data, the grid keeps 11.
    if (!lastHoldsData) removeRow(rowCount() - 1);
    restoreCursor();
    m_codeWrite = wasCodeWrite;
}

void SpreadGrid::clearBlock() {
    int r1 = m_row, r2 = m_row, c1 = m_col, c2 = m_col;
    // In block mode the two corners may come in either order. They are sorted and then clipped to
    // the grid, so a block wholly outside it clears nothing.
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
    // The scan runs from the bottom, so the first non-empty cell found decides: text in row 7 with
    // nothing below gives 7.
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
    // Any int is stored as given; a stored 0 later reads back as an edit cell.
    it->setData(KindRole, kind);
    m_codeWrite = wasCodeWrite;
}

int SpreadGrid::CellKind() const {
    if (!inGrid(m_row, m_col)) return CellTypeEdit;
    const QTableWidgetItem *it = cellItemConst(m_row, m_col);
    const int kind = it ? it->data(KindRole).toInt() : 0;
    // A cell with no kind stored reads as an edit cell.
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
    // The text is matched exactly against the items, so a cell whose text was typed or cleared
    // gives -1.
    return int(it->data(ItemsRole).toStringList().indexOf(it->text()));
}

void SpreadGrid::setComboSelection(int index) {
    if (!inGrid(m_row, m_col)) return;
    const QTableWidgetItem *it = cellItemConst(m_row, m_col);
    const QStringList items = it ? it->data(ItemsRole).toStringList() : QStringList();
    // Going through writeText makes this a code write, flagged like any other.
    writeText(m_row, m_col, index >= 0 && index < items.size() ? items.at(index) : QString());
}

void SpreadGrid::Refresh() {
    viewport()->update();
}

void SpreadGrid::setColLocked(int32_t col, bool locked) {
    // Columns beyond the list, which setMaxCols sizes, are ignored. Existing items take the new
    // flags at once; items made later get them in cellItem.
    if (col < 1 || col > m_locked.size()) return;
    m_locked[col - 1] = locked;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem *it = item(r, col - 1)) applyColumnFlags(it, col);
}

bool SpreadGrid::ColLocked(int32_t col) const {
    // Columns outside the list read as unlocked.
    return col >= 1 && col <= m_locked.size() && m_locked.at(col - 1);
}

void SpreadGrid::setColNumeric(int32_t col, bool numeric) {
    if (col < 1 || col > m_numeric.size()) return;
    m_numeric[col - 1] = numeric;
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem *it = item(r, col - 1)) applyColumnFlags(it, col);
}

// Columns outside the list read as not numeric.
bool SpreadGrid::ColNumeric(int32_t col) const {
    return col >= 1 && col <= m_numeric.size() && m_numeric.at(col - 1);
}

} // namespace grid
