/*
 * Speeds up repaints of a finished pixmap by splitting its rows into runs. index finds rows that
 * repeat with a period of 1 to 8 and keeps up to six small blocks of them; every other row goes
 * into a plain run. paint walks the runs over the rect, drawing repeating runs from their block
 * and plain runs from the pixmap.
 */
#include "stillpicture.h"

#include <QPainter>
#include <QRect>
#include <algorithm>
#include <cstring>

namespace strip {

namespace {

constexpr int ChunkRows = 32; // about; a whole number of periods
constexpr int LongestPeriod = 8;
constexpr int ShortestRun = 12; // shorter ones are not worth calls of their own
constexpr size_t MostBlocks = 6;

// Rounds ChunkRows up to a whole number of periods: period 3 gives (32+2)/3*3 = 33, and period 8
// gives 32.
int chunkRows(int period) {
    return (ChunkRows + period - 1) / period * period;
}

} // namespace

void StillPicture::index() {
    m_runs.clear();
    m_blocks.clear();
    // Any other pixel ratio or format leaves no runs, so paint copies the pixmap directly; runs
    // therefore exist only at ratio 1, where logical and device rows agree.
    if (m_pixmap.isNull() || m_pixmap.devicePixelRatio() != 1) return;
    const QImage image = m_pixmap.toImage();
    // Copied as is only between like formats without alpha.
    if (image.format() != QImage::Format_RGB32) return;
    const int height = image.height();
    const size_t bytes = size_t(image.width()) * 4;
    const auto same = [bytes](const uchar *a, const uchar *b) {
        return std::memcmp(a, b, bytes) == 0;
    };
    for (int y = 0; y < height;) {
        // The shortest period that repeats long enough from here.
        int end = y + 1, period = 1;
        // Each row must equal the one p rows above it; the first p whose repeat reaches max(12,
        // 2p) rows wins, so 20 identical rows take period 1.
        for (int p = 1; p <= LongestPeriod && y + p < height; ++p) {
            int e = y + p;
            while (e < height && same(image.constScanLine(e), image.constScanLine(e - p)))
                ++e;
            if (e - y >= std::max(ShortestRun, 2 * p)) {
                end = e;
                period = p;
                break;
            }
        }
        int block = -1;
        if (end - y >= ShortestRun) {
            for (size_t k = 0; k < m_blocks.size() && block < 0; ++k) {
                const QImage &b = m_blocks[k];
                // A block is reused only when its height fits this period and its first period
                // rows equal the run's.
                bool match = b.height() == chunkRows(period) + period;
                for (int r = 0; r < period && match; ++r)
                    match = same(b.constScanLine(r), image.constScanLine(y + r));
                if (match) block = int(k);
            }
            if (block < 0 && m_blocks.size() < MostBlocks) {
                // A chunk and one more period, so that a copy may start at
                // any phase.
                QImage rows(image.width(), chunkRows(period) + period, image.format());
                for (int r = 0; r < rows.height(); ++r)
                    std::memcpy(rows.scanLine(r), image.constScanLine(y + r % period), bytes);
                m_blocks.push_back(rows);
                block = int(m_blocks.size()) - 1;
            }
        }
        // Rows without a block join a plain run just before them, so a non-repeating stretch costs
        // one copy.
        if (block < 0 && !m_runs.empty() && m_runs.back().block < 0)
            m_runs.back().bottom = end;
        else
            m_runs.push_back({y, end, block, block < 0 ? 1 : period});
        y = end;
    }
}

void StillPicture::paint(QPainter &painter, const QRect &rect) const {
    if (m_runs.empty()) {
        const qreal ratio = m_pixmap.devicePixelRatio();
        painter.drawPixmap(QRectF(rect), m_pixmap,
                           QRectF(QRectF(rect).topLeft() * ratio, QSizeF(rect.size()) * ratio));
        return;
    }
    for (const Run &run : m_runs) {
        const int top = std::max(run.top, rect.top());
        const int bottom = std::min(run.bottom, rect.bottom() + 1);
        if (top >= bottom) continue;
        if (run.block < 0) {
            painter.drawPixmap(QPoint(rect.left(), top), m_pixmap,
                               QRect(rect.left(), top, rect.width(), bottom - top));
            continue;
        }
        const QImage &rows = m_blocks[size_t(run.block)];
        const int chunk = chunkRows(run.period);
        // Strips start in the block at the run's phase: with period 3, top 100 and y 105, block
        // rows 2 to 34 are read, and the extra period of rows keeps this inside the block.
        for (int y = top; y < bottom; y += chunk)
            painter.drawImage(QPoint(rect.left(), y), rows,
                              QRect(rect.left(), (y - run.top) % run.period, rect.width(),
                                    std::min(chunk, bottom - y)));
    }
}

} // namespace strip
