// The grid on paper: its columns and rows in pages between the page header
// and footer.

#include "spreadgrid.h"

#include "forms/dialogs.h"
#include "grid/pagecodes.h"

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace grid {

// Prints to the printer that dialogs::Printer() returns, by way of printTo.
void SpreadGrid::print() {
    printTo(dialogs::Printer());
}

// Lays the visible columns across each page and the rows down it, with a heading row on top of
// every page, between the page header and footer. Returns false when the painter cannot start on
// the printer; otherwise returns what ending the painter reports.
bool SpreadGrid::printTo(QPrinter &printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;

    const double res = printer.resolution();
    // A twip is 1/1440 inch, so a margin of 720 twips at 600 dots per inch is 300 device units.
    const auto twipsToDevice = [res](int twips) { return twips / 1440.0 * res; };

    // Margins count from the paper's edge; the painter's origin is the
    // printable area's corner.
    const QRectF paper = printer.pageLayout().fullRectPixels(int(res));
    const QRectF printable = printer.pageLayout().paintRectPixels(int(res));
    QRectF area = paper.adjusted(twipsToDevice(MarginLeft), twipsToDevice(MarginTop),
                                 -twipsToDevice(MarginRight), -twipsToDevice(MarginBottom));
    area = area.intersected(printable).translated(-printable.topLeft());
    // If the margins leave less than 10 device units in either direction, the whole printable area
    // is used instead.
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
        // cols holds the grid column of each printed column, so widths and cols match index for
        // index. ColWidthChars counts from 1.
        if (isColumnHidden(c) || ColWidthChars(c + 1) <= 0) continue;
        cols.append(c);
        const QTableWidgetItem *head = horizontalHeaderItem(c);
        const double heading = head ? gridMetrics.horizontalAdvance(head->text()) : 0;
        // Each side gets half a character of padding. With an average character of 10 units, 8
        // characters and a 60-unit heading give max(80, 60) + 10 = 90.
        widths.append(std::max(ColWidthChars(c + 1) * gridMetrics.averageCharWidth(), heading) +
                      2 * pad);
        total += widths.last();
    }
    // Every column shrinks by the same factor, so 1200 units on a 900-unit area become three
    // quarters each.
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
    // One row height is held back for the heading row: 1000 units of room at 30 per row give
    // floor(970 / 30) = 32 body rows.
    const int rowsPerPage =
        std::max(1, int(std::floor((tableBottom - tableTop - rowHeight) / rowHeight)));
    const int rows = rowCount();
    // The count is rounded up and is at least one, so 65 rows at 32 a page take 3 pages and an
    // empty grid still prints its headings.
    const int pages = std::max(1, (rows + rowsPerPage - 1) / rowsPerPage);

    // The clip keeps a long text inside its cell, and save and restore stop the clip from reaching
    // later drawing.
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
        // The heading row plus this page's body rows.
        const double tableHeight = rowHeight * (1 + last - first);
        const QRectF table(area.left(), tableTop, total, tableHeight);

        if (PrintShading)
            painter.fillRect(QRectF(table.left(), table.top(), total, rowHeight),
                             QColor(220, 220, 220));
        // Cell lines, then the body text.
        painter.setPen(QPen(QColor(150, 150, 150), 0));
        // Draws a line under each row from the heading down; the table's outer edges come only
        // from the outline below.
        for (int r = 1; r <= last - first; ++r)
            painter.drawLine(QPointF(table.left(), table.top() + r * rowHeight),
                             QPointF(table.right(), table.top() + r * rowHeight));
        double x = table.left();
        // Draws lines between columns only, with none after the last.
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
            // The outline pen grows with the resolution and is never under one unit: 600 dpi gives
            // 4.
            painter.setPen(QPen(Qt::black, std::max(1.0, res / 150.0)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(table);
        }
    }
    return painter.end();
}

} // namespace grid
