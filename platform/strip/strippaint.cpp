/*
 * Paints the strip chart in two passes. The still pass draws the white background, the time grid,
 * the column scales or the shared value axis, and the titles. The moving pass draws the traces and
 * then an overlay of time labels, cursor and plot frame. On screen, paintEvent keeps the still
 * pass in a pixmap that is redrawn only when the generation, size or pixel ratio changes, and it
 * takes the traces from a kept frame when it can. The time labels can also be cached as a band
 * copied from that pixmap. PrintChart and RightClickAction go through drawChart instead, which
 * draws both passes directly onto another device.
 */
#include "stripchart.h"
#include "stripcommon.h"
#include "striptime.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace strip {

// Grid lines run across the plot's height when the chart is in columns (time runs down) and across
// its width otherwise. With 4 major and 5 minor divisions on a width of 400, step is 100 and a
// line falls every 20. For the last k only s = 0 runs, so there is a closing major line at 400 and
// nothing beyond it.
void StripChart::drawTimeGrid(QPainter &painter, const Layout &l, Pass pass) const {
    // Clamped to at least one, so zero or negative settings cannot divide by zero and behave as a
    // single division.
    const int major = std::max<int>(m_majorDivisions, 1);
    const int minor = std::max<int>(m_minorDivisions, 1);
    const double length = l.columns ? l.plot.height() : l.plot.width();
    const double step = length / major;

    QPen minorPen(QColor(225, 225, 225), l.scale, Qt::DotLine);
    QPen majorPen(QColor(190, 190, 190), l.scale);
    // The pass test sits in the loop condition, so the moving pass draws no grid lines, only the
    // labels below.
    for (int k = 0; k <= major && pass == Pass::Still; ++k) {
        for (int s = (k == major ? 0 : minor - 1); s >= 0; --s) {
            const double pos = k * step + s * step / minor;
            painter.setPen(s == 0 ? majorPen : minorPen);
            if (l.columns)
                painter.drawLine(QPointF(l.plot.left(), l.plot.top() + pos),
                                 QPointF(l.plot.right(), l.plot.top() + pos));
            else
                painter.drawLine(QPointF(l.plot.left() + pos, l.plot.top()),
                                 QPointF(l.plot.left() + pos, l.plot.bottom()));
        }
    }

    if (pass == Pass::Still) return;

    const std::vector<TimeLabel> labels = timeLabels(l, painter.device());
    const auto drawLabels = [&](QPainter &p) {
        p.setFont(l.timeFont);
        p.setPen(Qt::black);
        for (const TimeLabel &label : labels)
            p.drawText(label.box,
                       l.columns ? Qt::AlignRight | Qt::AlignVCenter : int(Qt::AlignCenter),
                       label.text);
    };
    const bool screen = onScreen(painter, l);
    // On screen the labels go once per set of texts onto a copy of the still
    // picture's band under them; repaints copy the band back, skipping the
    // text layout. Only where the copy's pixels match the widget's.
    const QPixmap &still = m_still.pixmap();
    // The band is a pixel copy of the still pixmap, so it is used only at ratio 1, with a pixmap
    // that is current and matches the widget's size and DPI.
    const bool bandCache = screen && devicePixelRatioF() == 1 && still.devicePixelRatioF() == 1 &&
                           m_stillGeneration == m_generation && still.size() == size() &&
                           still.logicalDpiX() == logicalDpiX() &&
                           still.logicalDpiY() == logicalDpiY();
    if (!bandCache) {
        drawLabels(painter);
        return;
    }
    QStringList texts;
    for (const TimeLabel &label : labels)
        texts += label.text;
    // The band is rebuilt when the settings generation, the size or the label texts differ from
    // those it was made for.
    if (m_bandGeneration != m_generation || m_bandSize != size() || m_bandTexts != texts) {
        // Texts that change from paint to paint (a live tick) are drawn as
        // they are: a band for them would be used once.
        if (texts != m_shownTexts) {
            m_shownTexts = texts;
            drawLabels(painter);
            return;
        }
        // Below the rows the traces may reach: the labels go over them.
        const int top = l.columns ? 0 : std::max(0, int(std::ceil(l.timeAxis.top())));
        const int right = l.columns ? int(std::floor(l.plot.left())) : width();
        // Intersected with the widget rect so the copy never reaches outside the pixmap, which was
        // checked to be the widget's size.
        m_bandRect = QRect(0, top, right, height() - top) & rect();
        m_band = still.copy(m_bandRect);
        if (!m_band.isNull()) {
            QPainter p(&m_band);
            // Antialiasing is off, as it is for labels drawn straight onto the widget, so both
            // paths give the same pixels.
            p.setRenderHint(QPainter::Antialiasing, false);
            // Labels are laid out in widget coordinates, so the painter is shifted to put the
            // band's top-left corner at the origin.
            p.translate(-m_bandRect.topLeft());
            drawLabels(p);
        }
        // The key is recorded even when the copy is null, so an empty band is not retried until
        // something changes.
        m_bandGeneration = m_generation;
        m_bandSize = size();
        m_bandTexts = texts;
    }
    if (!m_band.isNull()) painter.drawPixmap(m_bandRect.topLeft(), m_band);
}

// True only when painting the widget itself with a layout over its whole rect; printing and
// clipboard images paint other devices and fail this test.
bool StripChart::onScreen(const QPainter &painter, const Layout &l) const {
    return painter.device() == this && l.whole == QRectF(rect());
}

// One column per track, each of width plot width / n: three tracks on 600 give 200 each. Three
// dotted quarter lines run down each column, and a scale sits above it.
void StripChart::drawColumns(QPainter &painter, const Layout &l) const {
    const size_t n = m_tracks.size();
    if (n == 0) return;
    const QFontMetricsF fm(l.text.scaleFont, painter.device());
    painter.setFont(l.text.scaleFont);
    const double width = l.plot.width() / double(n);
    const int rows = l.text.scaleRows;
    for (size_t i = 0; i < n; ++i) {
        const QRectF col(l.plot.left() + width * double(i), l.plot.top(), width, l.plot.height());
        painter.setPen(QPen(QColor(225, 225, 225), l.scale, Qt::DotLine));
        for (int q = 1; q < 4; ++q)
            painter.drawLine(QPointF(col.left() + col.width() * q / 4, col.top()),
                             QPointF(col.left() + col.width() * q / 4, col.bottom()));
        // The scale of the column above it: low end left, high end right; in
        // a narrow column the high end goes on a row of its own.
        const Track &t = m_tracks[i];
        // Staggered, a column's two rows take turns and each end may reach
        // over the next column (low end) or the one before (high end).
        const double reach = rows == 4 ? width : 0;
        // With 4 rows and a font height of 10, even columns put their scale 40 above the plot and
        // odd columns 20 above, so neighbours alternate rows.
        const double top = col.top() - rows * fm.height() - l.scale +
                           (rows == 4 ? double(i % 2) * 2 * fm.height() : 0);
        // The label box is at most two lines tall. The low end is aligned to the top and the high
        // end to the bottom, so with two or more rows they fall on separate lines.
        const double height = std::min(rows, 2) * fm.height();
        const QRectF low(col.left() + 2 * l.scale, top, col.width() + reach - 4 * l.scale, height);
        const QRectF high(col.left() - reach + 2 * l.scale, top, col.width() + reach - 4 * l.scale,
                          height);
        painter.setPen(QColor(60, 60, 60));
        painter.save();
        // The clip is the label box widened by one scale each side, intersected with the pass
        // clip, so a long value is cut instead of spilling onto the next label.
        painter.setClipRect(low.adjusted(-l.scale, 0, l.scale, 0), Qt::IntersectClip);
        painter.drawText(low, Qt::AlignLeft | Qt::AlignTop, valueLabel(t.min));
        painter.restore();
        painter.save();
        painter.setClipRect(high.adjusted(-l.scale, 0, l.scale, 0), Qt::IntersectClip);
        painter.drawText(high, Qt::AlignRight | Qt::AlignBottom, valueLabel(t.max));
        painter.restore();
    }
    // The borders go with the still picture, under the traces: a tick then
    // only copies them back.
    painter.setPen(QPen(QColor(120, 120, 120), l.scale));
    // n + 1 borders: one on each edge of every column.
    for (size_t i = 0; i <= n; ++i) {
        const double x = l.plot.left() + width * double(i);
        painter.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
    }
}

// One value axis shared by every trace, scaled to the first track's min and max, or 0 to 100 with
// no tracks. With 0 to 100, the five labels read 0, 25, 50, 75 and 100 from the bottom up.
void StripChart::drawShared(QPainter &painter, const Layout &l) const {
    const double vmin = m_tracks.empty() ? 0 : m_tracks[0].min;
    const double vmax = m_tracks.empty() ? 100 : m_tracks[0].max;
    const QFont font = chartFont();
    const QFontMetricsF fm(font, painter.device());
    painter.setFont(font);
    constexpr int valueDivisions = 4;
    for (int q = 0; q <= valueDivisions; ++q) {
        const double y = l.plot.bottom() - l.plot.height() * q / valueDivisions;
        // Only the three inner levels get a dotted line; the bottom and top lie on the plot frame
        // drawn in the overlay.
        if (q > 0 && q < valueDivisions) {
            painter.setPen(QPen(QColor(225, 225, 225), l.scale, Qt::DotLine));
            painter.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        }
        painter.setPen(Qt::black);
        const QString text = valueLabel(vmin + (vmax - vmin) * q / valueDivisions);
        // Each label is right-aligned in the margin, ending 4 scale units before the plot and
        // centred on its level.
        painter.drawText(QRectF(0, y - fm.height() / 2, l.plot.left() - 4 * l.scale, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

void StripChart::drawTitles(QPainter &painter, const Layout &l) const {
    painter.setPen(Qt::black);
    for (const TitlePlace &p : l.titles) {
        if (p.lines.isEmpty()) continue;
        painter.setFont(p.font);
        const QFontMetricsF fm(p.font, painter.device());
        // The box is split evenly by line count. Each line's baseline is its slot top plus the
        // place's ascent, and it is centred by its measured advance.
        const double line = p.box.height() / double(p.lines.size());
        // Centred, every title's lines on the same baselines whatever face
        // their script takes.
        for (qsizetype k = 0; k < p.lines.size(); ++k)
            painter.drawText(QPointF(p.box.center().x() - fm.horizontalAdvance(p.lines[k]) / 2,
                                     p.box.top() + double(k) * line + p.ascent),
                             p.lines[k]);
    }
}

// The cursor is placed by its fraction of the visible span. With a view of 10 to 20 and the cursor
// at 15, f is 0.5 and the line falls in the middle. Nothing is drawn when no cursor is set, the
// span is empty or the cursor is outside the view.
void StripChart::drawCursor(QPainter &painter, const Layout &l) const {
    if (!m_cursorSet) return;
    const double span = l.viewEnd - l.viewStart;
    if (span <= 0 || m_cursorTime < l.viewStart || m_cursorTime > l.viewEnd) return;
    const double f = (m_cursorTime - l.viewStart) / span;
    painter.setPen(QPen(QColor(0, 150, 0), l.scale, Qt::DashLine));
    if (l.columns) {
        const double y = l.plot.top() + f * l.plot.height();
        painter.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
    } else {
        const double x = l.plot.left() + f * l.plot.width();
        painter.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
    }
}

// Clips to rect and turns antialiasing off for the pass, restoring the painter afterwards. The
// moving pass then adds the overlay, which saves and clips on its own.
void StripChart::drawPass(QPainter &painter, const QRectF &rect, const Layout &l, Pass pass) const {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (pass == Pass::Still) {
        painter.fillRect(rect, Qt::white);
        drawTimeGrid(painter, l, pass);
        if (l.columns)
            drawColumns(painter, l);
        else
            drawShared(painter, l);
        drawTitles(painter, l);
    } else {
        drawTraces(painter, l, false);
    }
    painter.restore();
    if (pass == Pass::Moving) drawOverlay(painter, rect, l);
}

void StripChart::drawOverlay(QPainter &painter, const QRectF &rect, const Layout &l) const {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawTimeGrid(painter, l, Pass::Moving);
    drawCursor(painter, l);
    drawFrame(painter, l.plot, QColor(80, 80, 80), l.scale);
    painter.restore();
}

// Fast path only for a one-unit pen with no transform and no antialiasing; any other case strokes
// the rectangle normally.
void drawFrame(QPainter &painter, const QRectF &rect, const QColor &color, double width) {
    if (width != 1 || painter.transform().type() != QTransform::TxNone ||
        painter.testRenderHint(QPainter::Antialiasing)) {
        painter.setPen(QPen(color, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        return;
    }
    // The pixels a one-pixel pen gives, filled: stroking costs per pixel
    // about what a trace's line does.
    const QRect r(QPoint(int(std::floor(rect.left())), int(std::floor(rect.top()))),
                  QPoint(int(std::floor(rect.right())), int(std::floor(rect.bottom()))));
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), color);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), color);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), color);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), color);
}

// Lays out for the given device and rect and runs both passes straight onto the painter, without
// the still pixmap or kept frame used on screen.
void StripChart::drawChart(QPainter &painter, const QRectF &rect) const {
    const Layout l = layoutFor(painter.device(), rect);
    drawPass(painter, rect, l, Pass::Still);
    drawPass(painter, rect, l, Pass::Moving);
}

void StripChart::paintEvent(QPaintEvent *event) {
    const Layout &l = screenLayout();
    // Painted over, what AddPoint queued is no longer pending: the next point
    // queues its update again.
    if ((QRegion(m_pendingUpdate) - event->region()).isEmpty()) m_pendingUpdate = QRect();
    // The still picture is drawn once per settings and size; each tick
    // copies it back and draws what moved on top.
    const qreal ratio = devicePixelRatioF();
    // Physical pixel size: the pixmap is sized in device pixels and tagged with the ratio so it
    // paints at logical size.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    QPixmap &still = m_still.pixmap();
    if (m_stillGeneration != m_generation || still.size() != pixels ||
        still.devicePixelRatioF() != ratio) {
        still = QPixmap(pixels);
        still.setDevicePixelRatio(ratio);
        {
            QPainter p(&still);
            drawPass(p, QRectF(rect()), l, Pass::Still);
        }
        m_still.index();
        m_stillGeneration = m_generation;
    }
    // Only an event covering the whole widget clears the full-repaint flag.
    if (event->rect() == rect()) m_fullRepaint = false;
    // The traces go onto a kept frame, where a tick redraws only the
    // stretches it changed; the labels, cursor and frame go over it.
    placeScreenTraces(l);
    QPainter painter(this);
    // The kept frame is used only at ratio 1 and when updateFrame reports it usable; then only the
    // event's rect is copied from it.
    if (ratio == 1 && updateFrame(l)) {
        painter.drawPixmap(event->rect().topLeft(), m_frame, event->rect());
    } else {
        // At other ratios the frame's generation is set to all ones instead of the current one.
        if (ratio != 1) m_frameGeneration = ~quint64(0);
        m_still.paint(painter, event->rect());
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        drawTraces(painter, l, true);
        painter.restore();
    }
    keepShown(l);
    // The overlay is drawn over the whole widget rect; the widget painter still limits output to
    // the event's region.
    drawOverlay(painter, QRectF(rect()), l);
}

// Position and size are in inches, scaled by the device's logical DPI: left 1 and width 6 at 300
// DPI give x 300 and width 1800. It returns false for a missing or inactive painter, or for a box
// with no area.
bool StripChart::PrintChart(QPainter *painter, double left, double top, double width,
                            double height) {
    if (!painter || !painter->isActive() || !painter->device()) return false;
    const double dpiX = painter->device()->logicalDpiX();
    const double dpiY = painter->device()->logicalDpiY();
    const QRectF box(left * dpiX, top * dpiY, width * dpiX, height * dpiY);
    if (box.width() <= 0 || box.height() <= 0) return false;
    drawChart(*painter, box);
    return true;
}

void StripChart::RightClickAction() {
    // At least 1 by 1, so a widget with no size still gives a valid image. It is filled white
    // before the chart is drawn on it.
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        drawChart(painter, QRectF(image.rect()));
    }
    // The painter's scope has already ended, so the image is complete before it goes to the
    // clipboard, and nothing is set if there is no clipboard.
    if (QClipboard *clipboard = QApplication::clipboard()) clipboard->setImage(image);
}

} // namespace strip
