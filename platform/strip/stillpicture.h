#pragma once

#include <QImage>
#include <QPixmap>
#include <vector>

class QPainter;
class QRect;

namespace strip {

// A picture that every repaint copies back whole before drawing on top.
// Rows that repeat over long runs (a plot's plain rows between its grid
// lines, a few rows over and over where dotted lines cross them) are copied
// from a small block of them, which stays in the cache: a repaint then reads
// little more memory than a fill would.
class StillPicture {
public:
    QPixmap &pixmap() { return m_pixmap; }
    const QPixmap &pixmap() const { return m_pixmap; }
    // To be called once the pixmap is drawn, before the next paint().
    void index();
    // The picture's pixels under rect (in the pixmap's logical pixels) put at
    // the same place.
    void paint(QPainter &painter, const QRect &rect) const;

private:
    struct Run {
        int top = 0, bottom = 0; // rows [top, bottom)
        int block = -1;          // -1: copied from the pixmap
        int period = 1;          // rows before the same row comes again
    };
    QPixmap m_pixmap;
    std::vector<Run> m_runs;
    std::vector<QImage> m_blocks;
};

} // namespace strip
