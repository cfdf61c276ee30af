#pragma once
// A spreadsheet-style grid with the members the windows use: a current cell
// (Row, Col), Text, block actions, combo-box cells and printing with a page
// header and footer. Rows and columns count from 1; row 0 is the header row
// (shown as the column header).
//
// Writes made by code (setText, setComboSelection, Action, MaxRows) never raise
// Change; a cell the user edits does, once the edit is committed.
//
// Page header and footer codes: /fz"n" font size in points, /fb1 (/fb0) bold
// on (off), /fs1 stores the current font as font 1, /f1 selects it, /f0 goes
// back to the grid's own font, /c centres the line, /n ends a line, /p prints
// the page number. Anything else, upper-case codes included, prints as it
// stands.

#include <QHash>
#include <QTableWidget>
#include <cstdint>
#include <functional>

class QPrinter;
class QPainter;

namespace grid {

enum GridAction : int {
    ActionDeleteRow = 5,
    ActionInsertRow = 7,
    ActionClear = 12,
    ActionPrint = 32
};
enum CellKindValue : int { CellTypeEdit = 1, CellTypeComboBox = 8 };

class SpreadGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit SpreadGrid(QWidget *parent = nullptr);
    ~SpreadGrid() override;

    int32_t Row() const;
    void setRow(int32_t row);
    int32_t Col() const;
    void setCol(int32_t col);
    void setRow2(int32_t row);
    void setCol2(int32_t col);
    void setBlockMode(bool on);
    bool BlockMode() const { return m_blockMode; }

    // Text of the current cell. Written with text or a number (shown as text:
    // an integer in decimal, a single in its 7-digit form). On a combo-box
    // cell, writing an item's text selects that item. Outside the grid a
    // write does nothing and a read gives "".
    QString Text() const;
    void setText(const QString &text);
    void setText(const char *text) { setText(QString::fromUtf8(text)); }
    void setText(int number);
    void setText(float number);
    void setText(double number);

    int32_t MaxRows() const;
    void setMaxRows(int32_t rows);
    int32_t MaxCols() const;
    void setMaxCols(int32_t cols);

    // 5 deletes row Row (rows below move up, an empty row comes in at the
    // end); 7 inserts an empty row at Row (it and the rows below move down;
    // the grid grows by one row rather than drop a last row that holds data);
    // 12 clears the cells of the block (or of the current cell without
    // BlockMode); 32 prints onto dialogs::Printer(). Other codes do nothing.
    void setAction(int action);
    // Row of the active cell: where the user last clicked or typed (1 at
    // first). Inserting and deleting rows keep its number.
    int32_t CursorRow() const;
    // Number of the last row with a cell that holds text; 0 when none.
    int32_t FilledRowCount() const;

    // 8 makes the current cell a combo-box cell, 1 a plain edit cell.
    void setCellKind(int kind);
    int CellKind() const;
    // The current cell's items: each item followed by a tab character.
    void setComboItems(const QString &tabTerminatedItems);
    QString ComboItems() const;
    // 0-based index of the item the cell's text equals; -1 when none.
    int ComboSelection() const;
    // Selects an item (its text becomes the cell's); -1 or out of range
    // empties the cell.
    void setComboSelection(int index);
    void Refresh();

    QString PageHeader;
    QString PageFooter;
    bool PrintOutline = true;
    bool PrintShading = false;
    int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0; // twips

    // Prints the grid with the settings above; Action 32 prints onto
    // dialogs::Printer(). Returns false when the printer could not be opened.
    bool printTo(QPrinter &printer);

    // Design-time settings. A character unit is the average character width
    // of the grid's font.
    void setColWidthChars(int32_t col, double characters);
    double ColWidthChars(int32_t col) const;
    void setColLocked(int32_t col, bool locked);
    bool ColLocked(int32_t col) const;
    void setColNumeric(int32_t col, bool numeric);
    bool ColNumeric(int32_t col) const;
    void setRowHeaderVisible(bool visible);
    // What the user may type into a column beyond its kind: text the check
    // refuses is never taken (the cell keeps its text); Enter and Tab leave
    // the editor open on it, and EditRefused follows the key or the move.
    void setColCheck(int32_t col, std::function<bool(const QString &)> check);
    // A column that widens to show its longest cell text whole, as far as the
    // grid shows beside the columns on its left, and never below its set
    // width; each of its cells has its whole text as tooltip.
    void setColFitText(int32_t col, bool fit);
    bool ColFitText(int32_t col) const;

    // Default column width in character units.
    static constexpr double DefaultColWidthChars = 8.43;

signals:
    void Change(int32_t col, int32_t row);
    void Click(int32_t col, int32_t row);
    // A character typed into the grid or a cell editor; setting the code to
    // 0 discards it.
    void KeyPress(int &keyAscii);
    // A user's edit of the cell was refused by its column's check; raised
    // once the editor has taken the key or closed.
    void EditRefused(int32_t col, int32_t row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CellDelegate;
    QTableWidgetItem *cellItem(int32_t row, int32_t col, bool create);
    const QTableWidgetItem *cellItemConst(int32_t row, int32_t col) const;
    bool inGrid(int32_t row, int32_t col) const;
    void writeText(int32_t row, int32_t col, const QString &text);
    void applyColumnFlags(QTableWidgetItem *item, int col) const;
    void deleteRow(int32_t row);
    void insertRowAt(int32_t row);
    void clearBlock();
    void updateColumnWidths();
    int designWidth(int tableCol) const;
    void fitTextColumns(int firstTableCol = 0, int lastTableCol = -1);
    void userCommitted(int tableRow, int tableCol, const QString &oldText);
    bool refusedByCheck(int32_t col, const QString &text) const;
    void reportRefusal(int32_t col, int32_t row);
    void restoreCursor();
    int filterKey(QKeyEvent *event);
    // A key typed into a cell editor; true when KeyPress cancelled it.
    bool editorKeyCancelled(QKeyEvent *event);
    void print();

    int32_t m_row = 1, m_col = 1, m_row2 = 1, m_col2 = 1;
    bool m_blockMode = false;
    int32_t m_cursorRow = 1;
    int32_t m_cursorCol = 1;
    bool m_codeWrite = false;
    QList<double> m_widthChars;
    QList<bool> m_locked;
    QList<bool> m_numeric;
    QHash<int32_t, std::function<bool(const QString &)>> m_checks;
    bool m_refusalPending = false;
    QList<bool> m_fitText;
};

} // namespace grid
