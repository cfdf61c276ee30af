// The channel grid: row actions, the active row, combo cells, which writes
// raise Change, typed keys, and the printed page.

#include "forms/dialogs.h"
#include "grid/pagecodes.h"
#include "grid/spreadgrid.h"
#include "pdftext.h"
#include "screenshots.h"
#include "tempenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using grid::SpreadGrid;
using ovixtest::keepForViewing;
using ovixtest::pdfPages;
using ovixtest::pdfText;

namespace {

// Reading moves the code cursor (Row and Col) to the cell and leaves it there, so later setText or
// setAction calls in a test act on that cell.
QString cell(SpreadGrid &g, int row, int col) {
    g.setRow(row);
    g.setCol(col);
    return g.Text();
}

// Like cell, this leaves Row and Col on the written cell.
void put(SpreadGrid &g, int row, int col, const QString &text) {
    g.setRow(row);
    g.setCol(col);
    g.setText(text);
}

// The main window's channel grid as designed.
void design(SpreadGrid &g, int rows = 12) {
    g.setMaxCols(5);
    g.setMaxRows(rows);
    // Widths are in characters. The third column takes the grid's default width, and the trailing
    // spaces in the last two headings are compared as they are in the header test.
    const double widths[] = {8, 15.12, SpreadGrid::DefaultColWidthChars, 10.25, 10};
    const char *heads[] = {"Channel", "Parameter", "Units", "Ymax ", "Ymin "};
    for (int c = 1; c <= 5; ++c) {
        g.setColWidthChars(c, widths[c - 1]);
        put(g, 0, c, QString::fromLatin1(heads[c - 1]));
    }
    // Locked columns 1 to 3 open no editor when typed into. Columns 4 and 5 take only numbers.
    for (int c = 1; c <= 3; ++c)
        g.setColLocked(c, true);
    g.setColNumeric(4, true);
    g.setColNumeric(5, true);
    g.setRowHeaderVisible(false);
}

// Types into the active cell as a user does: the first key opens the editor,
// the rest go to it. Returns the editor, nullptr when none opened.
QLineEdit *typeInto(SpreadGrid &g, const QString &text) {
    // A closed editor is deleted later, so without this flush findChild below could return the
    // old, closed editor instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed editors
    QTest::keyClick(&g, text.at(0).toLatin1());
    // The editor is looked up as a child of the viewport, and it is null when the first key opened
    // none, as in a locked column.
    auto *editor = g.viewport()->findChild<QLineEdit *>();
    if (editor && text.size() > 1) QTest::keyClicks(editor, text.mid(1));
    return editor;
}

} // namespace

class TestGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_env.isValid()); }

    void headerRowIsTheColumnHeader() {
        SpreadGrid g;
        design(g);
        // The grid's columns count from 1 and Qt's from 0, so header item 3 is grid column 4,
        // whose row 0 text "Ymax " is shown as the column header.
        QCOMPARE(g.horizontalHeaderItem(3)->text(), QStringLiteral("Ymax "));
        QCOMPARE(cell(g, 0, 4), QStringLiteral("Ymax "));
        QVERIFY(!g.verticalHeader()->isVisible());
        // Widths follow the font's average character width.
        const int unit = g.fontMetrics().averageCharWidth();
        // The width is expected to be the character count times the average character width plus 4
        // pixels, within one pixel. For example, with a unit of 7 that is 109.84, so 109 or 110
        // pass.
        QVERIFY(qAbs(g.columnWidth(1) - (15.12 * unit + 4)) <= 1);
        QVERIFY(g.columnWidth(1) > g.columnWidth(0));
    }

    // A column that fits its text follows every way the text changes: it
    // widens for a long name, narrows again when that name goes, stops at
    // what the grid shows, and each cell has its whole text as tooltip.
    void fitTextColumn_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("narrowsBack");
        QTest::addRow("written by code") << "code" << false;
        QTest::addRow("typed by the user") << "typed" << false;
        QTest::addRow("row inserted above it") << "insert" << false;
        QTest::addRow("its row deleted") << "delete" << true;
        QTest::addRow("its cell cleared") << "clear" << true;
        QTest::addRow("written shorter") << "shorter" << true;
    }
    void fitTextColumn() {
        QFETCH(QString, how);
        QFETCH(bool, narrowsBack);
        SpreadGrid g;
        design(g, 6);
        g.setColLocked(2, false);
        // Column 2 is unlocked so the user case can type into it, and it is made to fit its text.
        g.setColFitText(2, true);
        g.resize(520, 200);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        put(g, 1, 2, QStringLiteral("WOB"));
        // The short text "WOB" leaves the column at its designed width, which is taken here as the
        // width to compare against later.
        const int design = g.columnWidth(1);
        const QString name = QStringLiteral("Standpipe pressure, annulus side");
        if (how == QLatin1String("typed")) {
            g.setFocus();
            // Qt's cell (2, 1) is grid row 3, column 2, so the typed name lands where the code
            // case writes it.
            g.setCurrentCell(2, 1);
            QLineEdit *editor = typeInto(g, name);
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(cell(g, 3, 2), name);
        } else {
            put(g, 3, 2, name);
        }
        QVERIFY(g.columnWidth(1) > design);
        // Inserting at row 1 only moves the name down to row 4, so the column stays wide. Deleting
        // row 3, clearing that cell, or writing a short text removes the long name, and only then
        // must the width return to design.
        if (how == QLatin1String("insert")) {
            g.setRow(1);
            g.setAction(grid::ActionInsertRow);
        } else if (how == QLatin1String("delete")) {
            g.setRow(3);
            g.setAction(grid::ActionDeleteRow);
        } else if (how == QLatin1String("clear")) {
            g.setRow(3);
            g.setCol(2);
            g.setAction(grid::ActionClear);
        } else if (how == QLatin1String("shorter")) {
            put(g, 3, 2, QStringLiteral("SPP"));
        }
        OVIX_VERIFY_ALL_FIT(ovixtest::cellsCut(g, 1));
        // Row 0 is included, so the header cell's tooltip must match its text too.
        for (int r = 0; r < g.rowCount(); ++r)
            if (const QTableWidgetItem *it = g.item(r, 1)) QCOMPARE(it->toolTip(), it->text());
        if (narrowsBack) QCOMPARE(g.columnWidth(1), design);

        // A grid too narrow for the name: the column ends where the grid does.
        put(g, 3, 2, name);
        // The viewport is made just 40 pixels wider than the first column plus the designed width,
        // too narrow for the name. QTRY waits for the layout after the resize.
        g.resize(g.columnWidth(0) + design + 40, 200);
        QTRY_VERIFY(g.columnViewportPosition(1) + g.columnWidth(1) <= g.viewport()->width());
        QVERIFY(g.columnWidth(1) >= design);
    }

    void numbersShowAsText() {
        SpreadGrid g;
        design(g);
        g.setRow(1);
        g.setCol(1);
        // Each number overload writes its value as text: int16_t here, float below.
        g.setText(int16_t(3));
        QCOMPARE(g.Text(), QStringLiteral("3"));
        g.setCol(4);
        g.setText(12.5f);
        QCOMPARE(g.Text(), QStringLiteral("12.5"));
        // The float 0.1f widened to a double would print as 0.100000001490116, so this shows the
        // float's shortest digits are used.
        g.setText(0.1f); // the single's own digits, not the double's
        QCOMPARE(g.Text(), QStringLiteral("0.1"));
        // Past the last row nothing is written and nothing read.
        put(g, 13, 1, QStringLiteral("lost"));
        QCOMPARE(cell(g, 13, 1), QString());
        QCOMPARE(g.MaxRows(), 12);
    }

    void insertAndDeleteMoveTheRowsBelow() {
        SpreadGrid g;
        design(g, 6);
        for (int r = 1; r <= 4; ++r)
            put(g, r, 2, QStringLiteral("p%1").arg(r));

        // Inserting at row 2 pushes p2 to p4 down one row. The grid stays at 6 rows because row 6
        // was empty, so the list becomes p1, blank, p2, p3, p4, blank.
        g.setRow(2);
        g.setCol(1);
        g.setAction(grid::ActionInsertRow);
        QCOMPARE(g.MaxRows(), 6);
        QStringList rows;
        for (int r = 1; r <= 6; ++r)
            rows << cell(g, r, 2);
        QCOMPARE(rows, QStringList({"p1", "", "p2", "p3", "p4", ""}));

        // Deleting row 1 drops p1, moves the rest up, and adds a blank row at the bottom, so
        // MaxRows stays 6.
        g.setRow(1);
        g.setAction(grid::ActionDeleteRow);
        rows.clear();
        for (int r = 1; r <= 6; ++r)
            rows << cell(g, r, 2);
        QCOMPARE(rows, QStringList({"", "p2", "p3", "p4", "", ""}));
        QCOMPARE(g.MaxRows(), 6);
    }

    void insertKeepsALastRowThatHoldsData() {
        SpreadGrid g;
        design(g, 3);
        for (int r = 1; r <= 3; ++r)
            put(g, r, 2, QStringLiteral("p%1").arg(r));
        // Every row holds data, so inserting grows the grid to 4 rows instead of losing p3.
        // FilledRowCount is then 4, the last row with text, even though row 2 is empty and only
        // three rows hold text.
        g.setRow(1);
        g.setAction(grid::ActionInsertRow);
        QCOMPARE(g.MaxRows(), 4);
        QCOMPARE(cell(g, 4, 2), QStringLiteral("p3"));
        QCOMPARE(g.FilledRowCount(), 4);
    }

    void filledRowCountAndCursorRow() {
        SpreadGrid g;
        design(g);
        g.resize(600, 400);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QCOMPARE(g.FilledRowCount(), 0);
        QCOMPARE(g.CursorRow(), 1);
        put(g, 8, 5, QStringLiteral("7"));
        put(g, 3, 2, QStringLiteral("x"));
        // Only two cells hold text, yet the count is 8: the highest row with text, not the number
        // of rows with text.
        QCOMPARE(g.FilledRowCount(), 8);
        // Code's Row is not the active row.
        QCOMPARE(g.CursorRow(), 1);

        QSignalSpy clicks(&g, &SpreadGrid::Click);
        // Qt index (4, 2) is grid row 5, column 3. Click reports the column first and the row
        // second, so (3, 5).
        const QRect r = g.visualRect(g.model()->index(4, 2));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(g.CursorRow(), 5);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 3);
        QCOMPARE(clicks.at(0).at(1).toInt(), 5);

        // Inserting at the active row keeps its number there.
        g.setRow(g.CursorRow());
        g.setAction(grid::ActionInsertRow);
        QCOMPARE(g.CursorRow(), 5);
        QCOMPARE(g.FilledRowCount(), 9);

        // A header click reports row 0 and leaves the active row.
        const int x = g.horizontalHeader()->sectionViewportPosition(1) + 5;
        QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(clicks.at(1).at(0).toInt(), 2);
        QCOMPARE(clicks.at(1).at(1).toInt(), 0);
        QCOMPARE(g.CursorRow(), 5);

        // The block covers rows 8 to 9 in all columns, which clears the "7" now in row 9. The
        // highest text left is "x" in row 3. Block mode is switched off again so later actions act
        // on one cell.
        g.setRow(8);
        g.setCol(1);
        g.setRow2(9);
        g.setCol2(5);
        g.setBlockMode(true);
        g.setAction(grid::ActionClear);
        g.setBlockMode(false);
        QCOMPARE(g.FilledRowCount(), 3);
    }

    void comboCells_data() {
        QTest::addColumn<QString>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selection");
        // Items are tab-terminated. Matching is exact and case-sensitive. A blank item still takes
        // an index, so kPa is 2. An unmatched or empty text gives selection -1 but is still kept
        // as the cell's text, and the items read back unchanged.
        QTest::newRow("first") << "ft\tm\tin\t"
                               << "ft" << 0;
        QTest::newRow("last") << "ft\tm\tin\t"
                              << "in" << 2;
        QTest::newRow("no match") << "ft\tm\tin\t"
                                  << "yd" << -1;
        QTest::newRow("case differs") << "ft\tm\tin\t"
                                      << "FT" << -1;
        QTest::newRow("empty text") << "ft\tm\t"
                                    << "" << -1;
        QTest::newRow("no items") << ""
                                  << "ft" << -1;
        QTest::newRow("blank item") << "psi\t\tkPa\t"
                                    << "kPa" << 2;
    }
    void comboCells() {
        QFETCH(QString, items);
        QFETCH(QString, text);
        QFETCH(int, selection);
        SpreadGrid g;
        design(g);
        g.setRow(2);
        g.setCol(3);
        g.setCellKind(grid::CellTypeComboBox);
        g.setComboItems(items);
        g.setText(text);
        QCOMPARE(g.CellKind(), int(grid::CellTypeComboBox));
        QCOMPARE(g.ComboSelection(), selection);
        QCOMPARE(g.Text(), text);
        QCOMPARE(g.ComboItems(), items);
    }

    void comboSelectionWritesTheItem() {
        SpreadGrid g;
        design(g);
        g.setRow(1);
        g.setCol(3);
        g.setCellKind(grid::CellTypeComboBox);
        g.setComboItems(QStringLiteral("ft\tm\t"));
        // Selecting index 1 writes the item "m" as the text. The out-of-range index 5 leaves the
        // text empty and the selection at -1.
        g.setComboSelection(1);
        QCOMPARE(g.Text(), QStringLiteral("m"));
        QCOMPARE(g.ComboSelection(), 1);
        g.setComboSelection(5);
        QCOMPARE(g.Text(), QString());
        QCOMPARE(g.ComboSelection(), -1);
    }

    void changeComesFromTheUserOnly() {
        SpreadGrid g;
        design(g);
        g.resize(600, 400);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy changes(&g, &SpreadGrid::Change);

        // Code writes of every kind.
        put(g, 2, 4, QStringLiteral("100"));
        g.setRow(2);
        g.setCol(3);
        g.setCellKind(grid::CellTypeComboBox);
        g.setComboItems(QStringLiteral("ft\tm\t"));
        g.setComboSelection(0);
        g.setMaxRows(13);
        g.setRow(1);
        g.setAction(grid::ActionInsertRow);
        g.setAction(grid::ActionDeleteRow);
        g.setRow(1);
        g.setCol(1);
        g.setRow2(13);
        g.setCol2(5);
        g.setBlockMode(true);
        g.setAction(grid::ActionClear);
        g.setBlockMode(false);
        QCOMPARE(changes.count(), 0);

        // The user types into a numeric cell and presses Enter.
        g.setFocus();
        // Qt's cell (1, 3) is grid row 2, column 4, which is numeric. Change reports (4, 2),
        // column first.
        g.setCurrentCell(1, 3);
        auto *editor = typeInto(g, QStringLiteral("12.5"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 4);
        QCOMPARE(changes.at(0).at(1).toInt(), 2);
        QCOMPARE(cell(g, 2, 4), QStringLiteral("12.5"));

        // Letters do not go into a numeric cell.
        g.setCurrentCell(2, 4);
        editor = typeInto(g, QStringLiteral("7a"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(changes.count(), 2);
        QCOMPARE(cell(g, 3, 5), QStringLiteral("7"));

        // A locked column takes no typing.
        g.setCurrentCell(0, 1);
        QVERIFY(!typeInto(g, QStringLiteral("abc")));
        QCOMPARE(cell(g, 1, 2), QString());
        QCOMPARE(changes.count(), 2);

        // Picking a unit in a combo cell.
        g.setRow(4);
        g.setCol(3);
        g.setCellKind(grid::CellTypeComboBox);
        g.setComboItems(QStringLiteral("ft\tm\tin\t"));
        g.setText(QStringLiteral("ft"));
        // The column is unlocked because a locked column opens no editor. edit() opens the combo
        // editor on grid row 4, column 3, where Key_Down moves from "ft" to "m" and raises Change
        // (3, 4) without pressing Enter.
        g.setColLocked(3, false);
        g.setCurrentCell(3, 2);
        g.edit(g.model()->index(3, 2));
        auto *combo = g.viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentText(), QStringLiteral("ft"));
        QTest::keyClick(combo, Qt::Key_Down);
        QTRY_COMPARE(changes.count(), 3);
        QCOMPARE(changes.at(2).at(0).toInt(), 3);
        QCOMPARE(changes.at(2).at(1).toInt(), 4);
        g.setRow(4);
        g.setCol(3);
        QCOMPARE(g.Text(), QStringLiteral("m"));
        QCOMPARE(g.ComboSelection(), 1);
    }

    // A number typed only halfway never becomes the cell's text, whether the
    // user presses Enter or moves to another cell; a whole number does.
    void numericCellsHoldNumbers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("byEnter");
        // Each text is tried once committed by Enter and once by moving to another cell. The
        // half-typed texts "7.5e", "-", ".", "e" and "1e+" keep the old "42", while "-0", "1e30",
        // ".5" and "40000" replace it.
        for (const bool enter : {true, false}) {
            const char *how = enter ? "Enter" : "next cell";
            QTest::addRow("7.5e, %s", how) << "7.5e"
                                           << "42" << enter;
            QTest::addRow("minus, %s", how) << "-"
                                            << "42" << enter;
            QTest::addRow("point, %s", how) << "."
                                            << "42" << enter;
            QTest::addRow("e, %s", how) << "e"
                                        << "42" << enter;
            QTest::addRow("1e+, %s", how) << "1e+"
                                          << "42" << enter;
            QTest::addRow("-0, %s", how) << "-0"
                                         << "-0" << enter;
            QTest::addRow("1e30, %s", how) << "1e30"
                                           << "1e30" << enter;
            QTest::addRow(".5, %s", how) << ".5"
                                         << ".5" << enter;
            QTest::addRow("40000, %s", how) << "40000"
                                            << "40000" << enter;
        }
    }
    void numericCellsHoldNumbers() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, byEnter);
        SpreadGrid g;
        design(g);
        put(g, 2, 4, QStringLiteral("42"));
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QSignalSpy changes(&g, &SpreadGrid::Change);
        g.setFocus();
        // Qt (1, 3) is grid row 2, column 4, which holds "42".
        g.setCurrentCell(1, 3);
        // The first key opens the editor with the cell's text selected.
        QTest::keyClick(&g, typed.at(0).toLatin1());
        auto *editor = g.viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        if (typed.size() > 1) QTest::keyClicks(editor, typed.mid(1));
        if (byEnter) {
            QTest::keyClick(editor, Qt::Key_Return);
            // Lets the Enter commit finish before the cell changes.
            QCoreApplication::processEvents();
        }
        // The user moves on (the view commits an open editor then).
        g.setCurrentCell(3, 3);
        // Flushes the deferred deletion of the closed editor so the check below can see it gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!g.viewport()->findChild<QLineEdit *>());
        QCOMPARE(cell(g, 2, 4), kept);
        // No row types "42", so an unchanged cell means the text was refused and no Change may be
        // raised. A replaced cell raises exactly one.
        QCOMPARE(changes.count(), kept == QStringLiteral("42") ? 0 : 1);
    }

    // Text a column's check turns down is never taken. Enter leaves the editor
    // open on it and the refusal is told once, after the key; a modal window
    // shown for it takes the focus without closing the editor, so the text
    // can be mended. Leaving for another cell drops it, told once more.
    void checkedColumnRefusesText() {
        SpreadGrid g;
        design(g);
        put(g, 2, 4, QStringLiteral("42"));
        // The check passes only values below 1000, so "5000" and "9999" are refused and "500" is
        // taken.
        g.setColCheck(4, [](const QString &text) { return text.toDouble() < 1000; });
        g.show();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        QSignalSpy changes(&g, &SpreadGrid::Change);
        QList<int> refused;
        // QPointer reads as null if the editor is deleted, so the checks below cannot touch a dead
        // editor.
        QPointer<QLineEdit> editor;
        bool boxHadFocus = false;
        bool editorOpenUnderBox = false;
        // The handler runs a modal dialog inside the refusal. The zero-time timer fires inside
        // exec's event loop, where it records whether the box got focus and whether the editor is
        // still shown beneath it, then closes the box.
        connect(&g, &SpreadGrid::EditRefused, &g, [&](int32_t col, int32_t row) {
            refused << col << row;
            QDialog box(&g);
            QTimer::singleShot(0, &box, [&] {
                boxHadFocus = QTest::qWaitFor([&] { return box.isActiveWindow(); });
                editorOpenUnderBox = editor && editor->isVisible();
                box.accept();
            });
            box.exec();
        });
        g.setFocus();
        g.setCurrentCell(1, 3);
        editor = typeInto(g, QStringLiteral("5000"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The refusal comes as (column 4, row 2), and only once.
        QTRY_COMPARE(refused, QList<int>({4, 2}));
        QVERIFY(boxHadFocus);
        QVERIFY(editorOpenUnderBox);
        QVERIFY(editor);
        QCOMPARE(g.viewport()->findChild<QLineEdit *>(), editor.data());
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("5000"));
        QCOMPARE(cell(g, 2, 4), QStringLiteral("42"));

        // Mended, it is taken.
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("500"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(cell(g, 2, 4), QStringLiteral("500"));
        QCOMPARE(changes.count(), 1);

        // Refused again, then another cell: the text is dropped.
        g.setCurrentCell(1, 3);
        editor = typeInto(g, QStringLiteral("9999"));
        QVERIFY(editor);
        // Moving away fires the second refusal, so the list grows to four entries. The cell keeps
        // "500" and Change stays at one.
        g.setCurrentCell(4, 3);
        QTRY_COMPARE(refused.size(), 4);
        QCOMPARE(cell(g, 2, 4), QStringLiteral("500"));
        QCOMPARE(changes.count(), 1);
    }

    void keyPressCanDiscardAKey() {
        SpreadGrid g;
        design(g);
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        QList<int> codes;
        // The key comes by reference, and setting it to 0 swallows it. The handler sees '1', '9'
        // and 13 for Return, and the editor keeps only "1".
        connect(&g, &SpreadGrid::KeyPress, this, [&codes](int &key) {
            codes << key;
            if (key == '9') key = 0;
        });
        g.setFocus();
        // Qt (0, 3) is grid row 1, column 4.
        g.setCurrentCell(0, 3);
        auto *editor = typeInto(g, QStringLiteral("19"));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("1"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(codes, QList<int>({'1', '9', 13}));
        QTRY_COMPARE(cell(g, 1, 4), QStringLiteral("1"));
    }

    void printsHeaderCellsAndFooter() {
        SpreadGrid g;
        design(g);
        for (int r = 1; r <= 3; ++r) {
            g.setRow(r);
            g.setCol(1);
            g.setText(r);
            g.setCol(2);
            g.setText(QStringLiteral("Param%1").arg(r));
            g.setCol(3);
            g.setText(QStringLiteral("psi"));
            g.setCol(4);
            // For r = 3 this writes 3000, which the printed text must show.
            g.setText(1000.0f * float(r));
            g.setCol(5);
            g.setText(0.0f);
        }
        const QString q = QStringLiteral("\"");
        // Per the code cases below, /fz"12", /fb1, /fs1, /f1 and /f0 print nothing, /c centres the
        // line, /n ends a line and /p prints the page number.
        g.PageHeader = QStringLiteral(" /fz") + q + QStringLiteral("12") + q +
                       QStringLiteral(" /fb1/fs1") + QStringLiteral("/f1/cQOR Ovix/n") +
                       QStringLiteral("/f1/cGeneral Information/n") + QStringLiteral("/f0/n") +
                       QStringLiteral("      Instrument Name: Demo Rig/n") +
                       QStringLiteral("     Manufacter:        Acme/n");
        g.PageFooter = QStringLiteral(" /fz") + q + QStringLiteral("10") + q +
                       QStringLiteral(" /fb1/fs1") +
                       QStringLiteral("/cPrinted on 2024-01-02using Ovix") +
                       QStringLiteral(" \u00a9Credit line/n/n/c/p");
        g.PrintOutline = true;
        g.MarginLeft = 1000;
        g.MarginTop = 720;
        g.MarginBottom = 300;
        g.MarginRight = 1000;
        g.PrintShading = false;

        const QString pdf = m_env.path(QStringLiteral("grid.pdf"));
        QPrinter &printer = dialogs::Printer();
        // The shared printer is sent to a PDF file in the temporary folder, so the printout can be
        // read back as text.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        g.setAction(grid::ActionPrint);
        QVERIFY(QFile::exists(pdf));
        QCOMPARE(pdfPages(pdf), 1);
        keepForViewing(pdf, QStringLiteral("controls-grid-print.pdf"));
        const QString text = pdfText(pdf);
        for (const char *expected : {"QOR Ovix", "General Information", "Instrument Name: Demo Rig",
                                     "Channel", "Parameter", "Ymax", "Param1", "Param3", "3000",
                                     "Printed on 2024-01-02using Ovix \u00a9Credit line"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The run of spaces is matched loosely because text taken from a PDF may not keep every
        // space.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Manufacter: +Acme"))));
        // The codes themselves do not print; the page number does, alone.
        QVERIFY(!text.contains(QStringLiteral("/f")));
        QVERIFY(!text.contains(QStringLiteral("/c")));
        // The footer ends with "/n/n/c/p", so the page number 1 stands on its own centred line.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\n\\s*1\\s*\\n"))));
        // Title above the grid above the footer.
        QVERIFY(text.indexOf(QStringLiteral("QOR Ovix")) < text.indexOf(QStringLiteral("Param1")));
        QVERIFY(text.indexOf(QStringLiteral("Param3")) < text.indexOf(QStringLiteral("Printed")));
    }

    // Lines as text: "|" ends a line, "#" stands for the page number and a
    // centred line starts with "^".
    void pageCodes_data() {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("lines");
        // Tracing "listed codes": the space after /fz"12" stays as text on a line centred by /c,
        // giving "^ Title". /f0/n gives an empty line, "Name: A" follows, and /c/p gives a centred
        // page number, "^#". Upper-case letters and a size without quotes are not codes, and a
        // doubled slash prints one slash, so "//n" prints "/n".
        QTest::newRow("listed codes") << "/fz\"12\" /fb1/fs1/f1/cTitle/n/f0/nName: A/n/c/p"
                                      << "^ Title||Name: A|^#";
        QTest::newRow("slashes in names print") << "A/R Rig, P/N 7/n"
                                                << "A/R Rig, P/N 7";
        QTest::newRow("upper case is no code") << "/C/N/P/FB1x"
                                               << "/C/N/P/FB1x";
        QTest::newRow("size without its quote") << "/fz12 x"
                                                << "/fz12 x";
        QTest::newRow("doubled slash is one slash") << "Mud//pit//n//p, Acme//co/n"
                                                    << "Mud/pit/n/p, Acme/co";
        QTest::newRow("literal text keeps every code")
            << grid::literalPageText(QStringLiteral("/n/c/p/f1/fb1/fs1/f0/fz\"9\" //"))
            << "/n/c/p/f1/fb1/fs1/f0/fz\"9\" //";
    }
    void pageCodes() {
        QFETCH(QString, codes);
        QFETCH(QString, lines);
        // A default font is passed, since only the lines, their alignment and their runs are
        // compared.
        const grid::PageText page = grid::parsePageCodes(codes, QFont());
        QString out;
        for (qsizetype k = 0; k < page.lines.size(); ++k) {
            if (k > 0) out += u'|';
            if (page.lines.at(k).align & Qt::AlignHCenter) out += u'^';
            for (const grid::PageRun &run : page.lines.at(k).runs)
                out += run.pageNumber ? QStringLiteral("#") : run.text;
        }
        QCOMPARE(out, lines);
    }

    void longGridsGoOnMorePages() {
        SpreadGrid g;
        // 150 rows are expected to need at least three pages.
        design(g, 150);
        for (int r = 1; r <= 150; ++r)
            put(g, r, 2, QStringLiteral("row%1").arg(r));
        g.PageHeader = QStringLiteral("/cReport/n");
        g.PageFooter = QStringLiteral("/cPage /p");
        g.MarginTop = 720;
        g.MarginBottom = 300;
        const QString pdf = m_env.path(QStringLiteral("long.pdf"));
        QPrinter &printer = dialogs::Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(g.printTo(printer));
        const int pages = pdfPages(pdf);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        const QString text = pdfText(pdf);
        // The header "Report", the grid's header row "Parameter" and a "Page N" footer must each
        // appear once per page.
        QCOMPARE(text.count(QStringLiteral("Report")), pages);
        for (int p = 1; p <= pages; ++p)
            QVERIFY(text.contains(QStringLiteral("Page %1").arg(p)));
        // Requiring a newline or space after "row1" keeps row10 to row150 from matching.
        QVERIFY(text.contains(QStringLiteral("row1\n")) || text.contains(QStringLiteral("row1 ")));
        QVERIFY(text.contains(QStringLiteral("row150")));
        QCOMPARE(text.count(QStringLiteral("Parameter")), pages); // header row on each page
    }

private:
    TempEnv m_env;
};

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
