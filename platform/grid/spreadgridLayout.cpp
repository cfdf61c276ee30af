// The grid's geometry: column widths from their character units and their
// headings, columns that widen to their text, and the row header.

#include "spreadgrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace grid {

void SpreadGrid::setColWidthChars(int32_t col, double characters) {
    if (col < 1 || col > m_widthChars.size()) return;
    m_widthChars[col - 1] = std::max(0.0, characters);
    updateColumnWidths();
}

double SpreadGrid::ColWidthChars(int32_t col) const {
    return col >= 1 && col <= m_widthChars.size() ? m_widthChars.at(col - 1) : 0.0;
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

} // namespace grid
