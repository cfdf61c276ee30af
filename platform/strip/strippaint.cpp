#include "stripchart.h"
#include "stripcommon.h"
#include "striptime.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace strip {

void StripChart::drawTimeGrid(QPainter &painter, const Layout &l, Pass pass) const {
    const int major = std::max<int>(m_majorDivisions, 1);
    const int minor = std::max<int>(m_minorDivisions, 1);
    const double length = l.columns ? l.plot.height() : l.plot.width();
    const double step = length / major;

    QPen minorPen(QColor(225, 225, 225), l.scale, Qt::DotLine);
    QPen majorPen(QColor(190, 190, 190), l.scale);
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
    const bool bandCache = screen && devicePixelRatioF() == 1 && m_still.devicePixelRatioF() == 1 &&
                           m_stillGeneration == m_generation && m_still.size() == size() &&
                           m_still.logicalDpiX() == logicalDpiX() &&
                           m_still.logicalDpiY() == logicalDpiY();
    if (!bandCache) {
        drawLabels(painter);
        return;
    }
    QStringList texts;
    for (const TimeLabel &label : labels)
        texts += label.text;
    if (m_bandGeneration != m_generation || m_bandSize != size() || m_bandTexts != texts) {
        const int top = l.columns ? 0 : std::max(0, int(std::floor(l.timeAxis.top())));
        const int right = l.columns ? int(std::floor(l.plot.left())) : width();
        m_bandRect = QRect(0, top, right, height() - top) & rect();
        m_band = m_still.copy(m_bandRect);
        if (!m_band.isNull()) {
            QPainter p(&m_band);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.translate(-m_bandRect.topLeft());
            drawLabels(p);
        }
        m_bandGeneration = m_generation;
        m_bandSize = size();
        m_bandTexts = texts;
    }
    if (!m_band.isNull()) painter.drawPixmap(m_bandRect.topLeft(), m_band);
}

bool StripChart::onScreen(const QPainter &painter, const Layout &l) const {
    return painter.device() == this && l.whole == QRectF(rect());
}

double StripChart::timeStep(const QRectF &area, bool vertical) const {
    // From the span set, not from the view's ends: a step that stays put as
    // the view scrolls keeps the pixels.
    return m_timeSpan / std::max(vertical ? area.height() : area.width(), 1.0);
}

void StripChart::drawChannel(QPainter &painter, const Channel &ch, const Layout &l,
                             const QRectF &area, double vmin, double vmax, bool vertical) const {
    std::vector<QPointF> fresh;
    int32_t inView = 0;
    const std::vector<QPointF> *line = &fresh;
    const double step = timeStep(area, vertical);
    if (onScreen(painter, l)) {
        Channel::Trace &t = ch.trace;
        const bool steps = m_plotMode == 0;
        const bool reduced = ch.series.reduce(ch.reduction, step, l.viewStart);
        if (reduced ||
            !(t.valid && t.viewStart == l.viewStart && t.viewEnd == l.viewEnd && t.vmin == vmin &&
              t.vmax == vmax && t.area == area && t.vertical == vertical && t.steps == steps)) {
            traceChannel(ch.reduction, l, area, vmin, vmax, vertical, t.line, t.inView);
            t.valid = true;
            t.viewStart = l.viewStart;
            t.viewEnd = l.viewEnd;
            t.vmin = vmin;
            t.vmax = vmax;
            t.area = area;
            t.vertical = vertical;
            t.steps = steps;
        }
        line = &t.line;
        inView = t.inView;
    } else {
        // The same rule as the screen's, from all points.
        StripSeries::Reduction r;
        ch.series.reduce(r, step, l.viewStart);
        traceChannel(r, l, area, vmin, vmax, vertical, fresh, inView);
    }
    if (line->empty()) return;

    // One-pixel lines on screen take the raster engine's fast path.
    painter.setPen(QPen(ch.color, l.scale < 1.5 ? 0.0 : l.scale * 1.2));
    if (line->size() == 1) {
        // Nothing to join it to (the first point, the first after the clock
        // stepped back): a dot the user can see, also on the plot's edge.
        const double r = 1.5 * std::max(1.0, l.scale);
        const QPointF &p = line->front();
        painter.fillRect(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r), ch.color);
    } else
        painter.drawPolyline(line->data(), int(line->size()));
    const double length = vertical ? area.height() : area.width();
    if (m_chartOption && double(inView) < length / 3) {
        painter.setBrush(ch.color);
        const double r = 2 * l.scale;
        for (const QPointF &pt : *line)
            painter.drawRect(QRectF(pt.x() - r, pt.y() - r, 2 * r, 2 * r));
        painter.setBrush(Qt::NoBrush);
    }
}

void StripChart::traceChannel(const StripSeries::Reduction &r, const Layout &l, const QRectF &area,
                              double vmin, double vmax, bool vertical, std::vector<QPointF> &line,
                              int32_t &inView) const {
    line.clear();
    inView = 0;
    if (r.buckets.empty() && !r.lead) return;
    const double length = vertical ? area.height() : area.width();
    const double step = r.step;
    // Places along the time axis in pixels from the view's start, measured
    // as the buckets are cut.
    const double origin = l.viewStart / step;
    const int64_t first = StripSeries::bucketOf(l.viewStart, step);
    const int64_t last = StripSeries::bucketOf(l.viewEnd, step);

    const double range = vmax - vmin;
    const auto valuePos = [&](double v) {
        double f = range != 0 ? (v - vmin) / range : 0.5;
        f = std::clamp(f, -1.0, 2.0);
        return vertical ? area.left() + f * area.width() : area.bottom() - f * area.height();
    };
    const auto point = [&](double timePos, double v) {
        return vertical ? QPointF(valuePos(v), area.top() + timePos)
                        : QPointF(area.left() + timePos, valuePos(v));
    };

    line.reserve(2 * r.buckets.size() + 8);
    const bool steps = m_plotMode == 0;
    double lastEmitted = NAN;
    const auto emitPoint = [&](double timePos, double v) {
        if (steps && !std::isnan(lastEmitted) && !line.empty())
            line.push_back(point(timePos, lastEmitted));
        line.push_back(point(timePos, v));
        lastEmitted = v;
    };
    // A single point keeps its exact place; the latest stands on the plot's
    // end edge half a pixel inside, so it shows also when nothing leads to it.
    const auto emitSingle = [&](const StripSeries::Bucket &b) {
        emitPoint(std::min(b.lastTime / step - origin, length - 0.5), double(b.last));
        ++inView;
    };
    if (r.lead) emitSingle(*r.lead);
    // One pixel keeps its lowest and highest value, the one nearer its first
    // value first; the pixels up to the view's end, and one past it that the
    // line leads on to.
    for (const StripSeries::Bucket &b : r.buckets) {
        if (b.count == 1) {
            emitSingle(b);
        } else {
            const double low = double(b.low), high = double(b.high), head = double(b.first);
            const bool lowFirst = head - low <= high - head;
            // The pixels at the view's ends may be cut by the plot's edges;
            // keep their lines inside.
            double mid = double(b.index) + 0.5 - origin;
            if (b.index >= first && b.index <= last) mid = std::clamp(mid, 0.5, length - 0.5);
            emitPoint(mid, lowFirst ? low : high);
            if (high != low) emitPoint(mid, lowFirst ? high : low);
            inView += b.count;
        }
        if (b.index > last) break;
    }
}

void StripChart::drawColumns(QPainter &painter, const Layout &l, Pass pass) const {
    const size_t n = m_tracks.size();
    if (n == 0) return;
    const QFontMetricsF fm(l.text.scaleFont, painter.device());
    painter.setFont(l.text.scaleFont);
    const double width = l.plot.width() / double(n);
    const int rows = l.text.scaleRows;
    for (size_t i = 0; i < n && pass == Pass::Still; ++i) {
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
        const double top = col.top() - rows * fm.height() - l.scale +
                           (rows == 4 ? double(i % 2) * 2 * fm.height() : 0);
        const double height = std::min(rows, 2) * fm.height();
        const QRectF low(col.left() + 2 * l.scale, top, col.width() + reach - 4 * l.scale, height);
        const QRectF high(col.left() - reach + 2 * l.scale, top, col.width() + reach - 4 * l.scale,
                          height);
        painter.setPen(QColor(60, 60, 60));
        painter.save();
        painter.setClipRect(low.adjusted(-l.scale, 0, l.scale, 0), Qt::IntersectClip);
        painter.drawText(low, Qt::AlignLeft | Qt::AlignTop, valueLabel(t.min));
        painter.restore();
        painter.save();
        painter.setClipRect(high.adjusted(-l.scale, 0, l.scale, 0), Qt::IntersectClip);
        painter.drawText(high, Qt::AlignRight | Qt::AlignBottom, valueLabel(t.max));
        painter.restore();
    }
    if (pass == Pass::Still) return;
    painter.save();
    painter.setClipRect(l.plot);
    for (size_t i = 0; i < n && i < m_channels.size(); ++i) {
        const QRectF col(l.plot.left() + width * double(i), l.plot.top(), width, l.plot.height());
        painter.save();
        painter.setClipRect(col, Qt::IntersectClip);
        drawChannel(painter, m_channels[i], l, col, m_tracks[i].min, m_tracks[i].max, true);
        painter.restore();
    }
    painter.restore();
    painter.setPen(QPen(QColor(120, 120, 120), l.scale));
    for (size_t i = 0; i <= n; ++i) {
        const double x = l.plot.left() + width * double(i);
        painter.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
    }
}

void StripChart::drawShared(QPainter &painter, const Layout &l, Pass pass) const {
    const double vmin = m_tracks.empty() ? 0 : m_tracks[0].min;
    const double vmax = m_tracks.empty() ? 100 : m_tracks[0].max;
    const QFont font = chartFont();
    const QFontMetricsF fm(font, painter.device());
    painter.setFont(font);
    constexpr int valueDivisions = 4;
    for (int q = 0; q <= valueDivisions && pass == Pass::Still; ++q) {
        const double y = l.plot.bottom() - l.plot.height() * q / valueDivisions;
        if (q > 0 && q < valueDivisions) {
            painter.setPen(QPen(QColor(225, 225, 225), l.scale, Qt::DotLine));
            painter.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        }
        painter.setPen(Qt::black);
        const QString text = valueLabel(vmin + (vmax - vmin) * q / valueDivisions);
        painter.drawText(QRectF(0, y - fm.height() / 2, l.plot.left() - 4 * l.scale, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    }
    if (pass == Pass::Still) return;
    painter.save();
    painter.setClipRect(l.plot);
    // The value last, over its limit lines.
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (i != 1) drawChannel(painter, m_channels[i], l, l.plot, vmin, vmax, false);
    if (m_channels.size() > 1) drawChannel(painter, m_channels[1], l, l.plot, vmin, vmax, false);
    painter.restore();
}

void StripChart::drawTitles(QPainter &painter, const Layout &l) const {
    painter.setPen(Qt::black);
    for (const TitlePlace &p : l.titles) {
        if (p.lines.isEmpty()) continue;
        painter.setFont(p.font);
        const QFontMetricsF fm(p.font, painter.device());
        const double line = p.box.height() / double(p.lines.size());
        // Centred, every title's lines on the same baselines whatever face
        // their script takes.
        for (qsizetype k = 0; k < p.lines.size(); ++k)
            painter.drawText(QPointF(p.box.center().x() - fm.horizontalAdvance(p.lines[k]) / 2,
                                     p.box.top() + double(k) * line + p.ascent),
                             p.lines[k]);
    }
}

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

void StripChart::drawPass(QPainter &painter, const QRectF &rect, const Layout &l, Pass pass) const {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (pass == Pass::Still) painter.fillRect(rect, Qt::white);
    drawTimeGrid(painter, l, pass);
    if (l.columns)
        drawColumns(painter, l, pass);
    else
        drawShared(painter, l, pass);
    if (pass == Pass::Still) {
        drawTitles(painter, l);
    } else {
        drawCursor(painter, l);
        painter.setPen(QPen(QColor(80, 80, 80), l.scale));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(l.plot);
    }
    painter.restore();
}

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
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_stillGeneration != m_generation || m_still.size() != pixels ||
        m_still.devicePixelRatioF() != ratio) {
        m_still = QPixmap(pixels);
        m_still.setDevicePixelRatio(ratio);
        QPainter still(&m_still);
        drawPass(still, QRectF(rect()), l, Pass::Still);
        m_stillGeneration = m_generation;
    }
    if (event->rect() == rect()) m_fullRepaint = false;
    QPainter painter(this);
    painter.drawPixmap(
        QRectF(event->rect()), m_still,
        QRectF(QRectF(event->rect()).topLeft() * ratio, QSizeF(event->rect().size()) * ratio));
    drawPass(painter, QRectF(rect()), l, Pass::Moving);
}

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
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        drawChart(painter, QRectF(image.rect()));
    }
    if (QClipboard *clipboard = QApplication::clipboard()) clipboard->setImage(image);
}

} // namespace strip
