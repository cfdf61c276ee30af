// Emptying the channel grid keeps its header row and its size.

#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "tempenv.h"

#include <QSignalSpy>
#include <QTest>

using grid::SpreadGrid;

class TestClearSpread : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the grid's row count and how many of those rows get text in all five columns
    // before clearing; "no rows" checks that a grid without data rows can still be cleared.
    void clearsEveryDataCell_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("filled");
        QTest::newRow("filled grid") << 12 << 12;
        QTest::newRow("partly filled") << 11 << 3;
        QTest::newRow("empty grid") << 12 << 0;
        QTest::newRow("no rows") << 0 << 0;
    }
    void clearsEveryDataCell() {
        QFETCH(int, rows);
        QFETCH(int, filled);
        SpreadGrid g;
        g.setMaxCols(5);
        g.setMaxRows(rows);
        for (int c = 1; c <= 5; ++c) {
            g.setRow(0);
            g.setCol(c);
            // Row 0 is the header row, so these texts are the ones that must survive the clear.
            g.setText(QStringLiteral("H%1").arg(c));
        }
        for (int r = 1; r <= filled; ++r)
            for (int c = 1; c <= 5; ++c) {
                g.setRow(r);
                g.setCol(c);
                g.setText(QStringLiteral("%1.%2").arg(r).arg(c));
            }
        // A combo cell is set up at row 2, column 3, and the cursor is then left at row 7, column
        // 4, so the clear does not start from the combo cell.
        g.setRow(2);
        g.setCol(3);
        g.setCellKind(grid::CellTypeComboBox);
        g.setComboItems(QStringLiteral("ft\tm\t"));
        g.setRow(7);
        g.setCol(4);
        // The spy is made after all setup writes, so it counts only Change signals raised by
        // ClearSpread, and the test expects none.
        QSignalSpy changes(&g, &SpreadGrid::Change);

        mMonitor::ClearSpread(g);

        QCOMPARE(g.MaxRows(), rows);
        QCOMPARE(g.MaxCols(), 5);
        QCOMPARE(g.FilledRowCount(), 0);
        QCOMPARE(g.BlockMode(), false);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= 5; ++c) {
                g.setRow(r);
                g.setCol(c);
                QCOMPARE(g.Text(), QString());
            }
        for (int c = 1; c <= 5; ++c) {
            g.setRow(0);
            g.setCol(c);
            QCOMPARE(g.Text(), QStringLiteral("H%1").arg(c));
        }
        QCOMPARE(changes.count(), 0);
        // Row 2 exists only when the grid has at least two rows. The items are "ft" and "m", so
        // writing "m" must select index 1, which shows the items survived the clear.
        if (rows >= 2) { // a combo cell stays one, with its items
            g.setRow(2);
            g.setCol(3);
            QCOMPARE(g.CellKind(), int(grid::CellTypeComboBox));
            QCOMPARE(g.ComboSelection(), -1);
            g.setText(QStringLiteral("m"));
            QCOMPARE(g.ComboSelection(), 1);
        }
    }

private:
    TempEnv m_env; // user folders of this process
};

QTEST_MAIN(TestClearSpread)
#include "tst_clearspread.moc"
