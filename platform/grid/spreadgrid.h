#pragma once
// A spreadsheet-style grid with the members the windows use: a current cell
// (Row, Col), Text, block actions, combo-box cells and printing with a page
// header and footer. Rows and columns count from 1; row 0 is the header row.

#include <QTableWidget>
#include <cstdint>

namespace grid {

enum GridAction : int { ActionDeleteRow = 5, ActionInsertRow = 7, ActionClear = 12, ActionPrint = 32 };
enum CellKindValue : int { CellTypeEdit = 1, CellTypeComboBox = 8 };

class SpreadGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit SpreadGrid(QWidget *parent = nullptr);

    int32_t Row() const;
    void setRow(int32_t row);
    int32_t Col() const;
    void setCol(int32_t col);
    void setRow2(int32_t row);
    void setCol2(int32_t col);
    void setBlockMode(bool on);

    // Text of the current cell. Written with text or a number (shown as text).
    QString Text() const;
    void setText(const QString &text);
    void setText(double number);

    int32_t MaxRows() const;
    void setMaxRows(int32_t rows);
    int32_t MaxCols() const;
    void setMaxCols(int32_t cols);

    void setAction(int action);
    int32_t CursorRow() const;
    int32_t FilledRowCount() const;

    void setCellKind(int kind);
    void setComboItems(const QString &tabTerminatedItems);
    int ComboSelection() const;
    void setComboSelection(int index);
    void Refresh();

    QString PageHeader;
    QString PageFooter;
    bool PrintOutline = true;
    bool PrintShading = false;
    int MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0; // twips

    // Design-time settings.
    void setColWidthChars(int32_t col, double characters);
    void setColLocked(int32_t col, bool locked);
    void setColNumeric(int32_t col, bool numeric);
    void setRowHeaderVisible(bool visible);

signals:
    void Change(int32_t col, int32_t row);
    void Click(int32_t col, int32_t row);
    void KeyPress(int &keyAscii);

private:
    int32_t m_row = 1, m_col = 1, m_row2 = 1, m_col2 = 1;
    bool m_blockMode = false;
};

} // namespace grid
