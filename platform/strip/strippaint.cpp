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
    const QPixmap &still = m_still.pixmap();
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
    if (m_bandGeneration != m_generation || m_bandSize != size() || m_bandTexts != texts) {
        // Texts that change from paint to paint (a live tick) are drawn as
        // they are: a band for them would be used once.
        if (texts != m_shownTexts) {
            m_shownTexts = texts;
            drawLabels(painter);
            return;
        }
        const int top = l.columns ? 0 : std::max(0, int(std::floor(l.timeAxis.top())));
        const int right = l.columns ? int(std::floor(l.plot.left())) : width();
        m_bandRect = QRect(0, top, right, height() - top) & rect();
        m_band = still.copy(m_bandRect);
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

namespace {

// Vertices of the trace as long as this from the anchor, a power of two of
// pixels: the anchor stays put while the view scrolls this far.
constexpr double AnchorStride = 1048576.0;

} // namespace

double StripChart::TraceFrame::valuePos(double v) const {
    const double range = vmax - vmin;
    double f = range != 0 ? (v - vmin) / range : 0.5;
    f = std::clamp(f, -1.0, 2.0);
    return vertical ? area.left() + f * area.width() : area.bottom() - f * area.height();
}

QPointF StripChart::TraceFrame::point(double timePos, double v) const {
    return vertical ? QPointF(valuePos(v), timePos) : QPointF(timePos, valuePos(v));
}

double StripChart::TraceFrame::timePos(const StripSeries::Bucket &b, bool single) const {
    return single ? b.lastTime / step - double(anchor) : double(b.index - anchor) + 0.5;
}

void StripChart::TraceFrame::add(Trace &t, const StripSeries::Bucket &b, bool lead,
                                 double &lastEmitted) const {
    const int64_t tag = lead ? Trace::Lead : b.index;
    const bool single = lead || b.count == 1;
    const double at = timePos(b, single);
    const auto put = [&](double v) {
        // A step holds the value until the next point.
        if (steps && !std::isnan(lastEmitted)) {
            t.line.push_back(point(at, lastEmitted));
            t.tags.push_back(tag);
        }
        t.line.push_back(point(at, v));
        t.tags.push_back(tag);
        lastEmitted = v;
    };
    if (single) {
        put(double(b.last));
        return;
    }
    // The extreme nearer the pixel's first value comes first.
    const double low = double(b.low), high = double(b.high), first = double(b.first);
    const bool lowFirst = first - low <= high - first;
    put(lowFirst ? low : high);
    if (high != low) put(lowFirst ? high : low);
}

StripChart::TraceFrame StripChart::traceFrame(const Layout &l, const QRectF &area, double vmin,
                                              double vmax, bool vertical) const {
    TraceFrame f;
    f.area = area;
    f.vertical = vertical;
    f.steps = m_plotMode == 0;
    f.vmin = vmin;
    f.vmax = vmax;
    // From the span set, not from the view's ends: a step that stays put as
    // the view scrolls keeps the pixels.
    f.step = m_timeSpan / std::max(vertical ? area.height() : area.width(), 1.0);
    f.anchor = int64_t(std::floor(l.viewStart / f.step / AnchorStride)) * int64_t(AnchorStride);
    return f;
}

void StripChart::traceChannel(const StripSeries::Reduction &r, const TraceFrame &f, int64_t last,
                              Trace &t) const {
    t.line.clear();
    t.tags.clear();
    t.head = 0;
    t.inView = 0;
    t.complete = true;
    double lastEmitted = NAN;
    if (r.lead) {
        f.add(t, *r.lead, true, lastEmitted);
        ++t.inView;
    }
    // The pixels up to the view's end, and one past it that the line leads
    // on to.
    for (const StripSeries::Bucket &b : r.buckets) {
        f.add(t, b, false, lastEmitted);
        t.inView += b.count;
        if (b.index > last) {
            t.complete = &b == &r.buckets.back();
            break;
        }
    }
    if (!r.buckets.empty()) {
        t.front = r.buckets.front();
        t.back = r.buckets.back();
    }
}

bool StripChart::extendTrace(const StripSeries::Reduction &r, const TraceFrame &f, int64_t last,
                             Trace &t) const {
    // Lines only: a step's hold and the marks on every point look at their
    // neighbours and the count.
    if (f.steps || m_chartOption || !t.complete || r.buckets.size() < 4 ||
        r.buckets.back().index > last || t.front.index >= t.back.index)
        return false;
    std::vector<QPointF> &line = t.line;
    std::vector<int64_t> &tags = t.tags;
    // The start: the point leading in and the pixels that left go, the first
    // pixel left is made again when points aged out of it.
    size_t h = t.head;
    const size_t n = line.size();
    while (h < n && tags[h] == Trace::Lead)
        ++h;
    const StripSeries::Bucket &front = r.buckets.front();
    while (h < n && tags[h] < front.index)
        ++h;
    if (h >= n || tags[h] != front.index || front.index >= t.back.index) return false;
    Trace start;
    double lastEmitted = NAN;
    if (r.lead) f.add(start, *r.lead, true, lastEmitted);
    if (front.index != t.front.index || front.count != t.front.count ||
        front.firstSequence != t.front.firstSequence) {
        while (h < n && tags[h] == front.index)
            ++h;
        f.add(start, front, false, lastEmitted);
    }
    const size_t k = start.line.size();
    if (h >= k) {
        h -= k;
        std::copy(start.line.begin(), start.line.end(), line.begin() + std::ptrdiff_t(h));
        std::copy(start.tags.begin(), start.tags.end(), tags.begin() + std::ptrdiff_t(h));
    } else {
        line.insert(line.begin() + std::ptrdiff_t(h), start.line.begin(), start.line.end());
        tags.insert(tags.begin() + std::ptrdiff_t(h), start.tags.begin(), start.tags.end());
    }
    t.head = h;
    // The end: the last pixel made again when points joined it, then the
    // new pixels.
    size_t j = r.buckets.size();
    while (j > 0 && r.buckets[j - 1].index > t.back.index)
        --j;
    if (j == 0 || r.buckets[j - 1].index != t.back.index) return false;
    const StripSeries::Bucket &back = r.buckets[j - 1];
    if (back.count != t.back.count) {
        while (tags.size() > t.head && tags.back() == back.index) {
            tags.pop_back();
            line.pop_back();
        }
        f.add(t, back, false, lastEmitted);
    }
    for (; j < r.buckets.size(); ++j)
        f.add(t, r.buckets[j], false, lastEmitted);
    t.front = front;
    t.back = r.buckets.back();
    // What went at the start goes from memory now and then.
    if (t.head > 4096 && t.head > line.size() / 2) {
        line.erase(line.begin(), line.begin() + std::ptrdiff_t(t.head));
        tags.erase(tags.begin(), tags.begin() + std::ptrdiff_t(t.head));
        t.head = 0;
    }
    return true;
}

void StripChart::drawChannel(QPainter &painter, const Channel &ch, const Layout &l,
                             const QRectF &area, double vmin, double vmax, bool vertical) const {
    const TraceFrame f = traceFrame(l, area, vmin, vmax, vertical);
    const int64_t last = StripSeries::bucketOf(l.viewEnd, f.step);
    if (!onScreen(painter, l)) {
        // The same rule as the screen's, from all points.
        StripSeries::Reduction r;
        ch.series.reduce(r, f.step, l.viewStart);
        Trace t;
        traceChannel(r, f, last, t);
        drawTrace(painter, ch, r, f, l, t);
        return;
    }
    Trace &t = ch.trace;
    const bool changed = ch.series.reduce(ch.reduction, f.step, l.viewStart);
    const bool same = t.valid && t.anchor == f.anchor && t.rebuilds == ch.reduction.rebuilds &&
                      t.step == f.step && t.vmin == vmin && t.vmax == vmax && t.area == area &&
                      t.vertical == vertical && t.steps == f.steps;
    // Made again also when the view's end moved off the trace's end.
    const bool fits = t.complete && t.back.index <= last;
    if (!same || ((changed || !fits) && !extendTrace(ch.reduction, f, last, t))) {
        traceChannel(ch.reduction, f, last, t);
        t.valid = true;
        t.anchor = f.anchor;
        t.rebuilds = ch.reduction.rebuilds;
        t.step = f.step;
        t.vmin = vmin;
        t.vmax = vmax;
        t.area = area;
        t.vertical = vertical;
        t.steps = f.steps;
    }
    drawTrace(painter, ch, ch.reduction, f, l, t);
}

void StripChart::drawTrace(QPainter &painter, const Channel &ch, const StripSeries::Reduction &r,
                           const TraceFrame &f, const Layout &l, Trace &t) const {
    const size_t count = t.line.size() - t.head;
    if (count == 0) return;
    QPointF *line = t.line.data() + t.head;
    const int64_t *tags = t.tags.data() + t.head;
    const double length = f.vertical ? f.area.height() : f.area.width();
    // The view's start in the trace's frame.
    const double shift = l.viewStart / f.step - double(f.anchor);
    const int64_t first = StripSeries::bucketOf(l.viewStart, f.step);
    const int64_t last = StripSeries::bucketOf(l.viewEnd, f.step);
    // The pixels at the view's ends may be cut by the plot's edges: their
    // lines are kept inside, and the latest point stands half a pixel inside
    // the end edge, so it shows also when nothing leads to it.
    QVarLengthArray<std::pair<size_t, QPointF>, 12> moved;
    const auto keepInside = [&](size_t from) {
        const int64_t tag = tags[from];
        if (tag == Trace::Lead) return;
        const auto b = std::lower_bound(
            r.buckets.begin(), r.buckets.end(), tag,
            [](const StripSeries::Bucket &x, int64_t index) { return x.index < index; });
        if (b == r.buckets.end() || b->index != tag) return;
        const bool single = b->count == 1;
        const double at = f.timePos(*b, single) - shift;
        double inside = std::min(at, length - 0.5);
        if (!single && tag >= first && tag <= last) inside = std::clamp(at, 0.5, length - 0.5);
        if (inside == at) return;
        for (size_t k = from; k < count && tags[k] == tag; ++k) {
            moved.push_back({k, line[k]});
            (f.vertical ? line[k].ry() : line[k].rx()) = inside + shift;
        }
    };
    size_t firstPixel = 0;
    while (firstPixel < count && tags[firstPixel] == Trace::Lead)
        ++firstPixel;
    if (firstPixel < count) keepInside(firstPixel);
    // The last two pixels.
    size_t end = count;
    for (int n = 0; n < 2 && end > firstPixel; ++n) {
        size_t from = end - 1;
        while (from > firstPixel && tags[from - 1] == tags[end - 1])
            --from;
        keepInside(from);
        end = from;
    }

    const QTransform before = painter.transform();
    const double offset = (f.vertical ? f.area.top() : f.area.left()) - shift;
    painter.translate(f.vertical ? 0.0 : offset, f.vertical ? offset : 0.0);
    // One-pixel lines on screen take the raster engine's fast path.
    painter.setPen(QPen(ch.color, l.scale < 1.5 ? 0.0 : l.scale * 1.2));
    if (count == 1) {
        // Nothing to join it to (the first point, the first after the clock
        // stepped back): a dot the user can see, also on the plot's edge.
        const double d = 1.5 * std::max(1.0, l.scale);
        const QPointF &p = line[0];
        painter.fillRect(QRectF(p.x() - d, p.y() - d, 2 * d, 2 * d), ch.color);
    } else {
        painter.drawPolyline(line, int(count));
    }
    if (m_chartOption && double(t.inView) < length / 3) {
        painter.setBrush(ch.color);
        const double d = 2 * l.scale;
        for (size_t k = 0; k < count; ++k)
            painter.drawRect(QRectF(line[k].x() - d, line[k].y() - d, 2 * d, 2 * d));
        painter.setBrush(Qt::NoBrush);
    }
    painter.setTransform(before);
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        line[it->first] = it->second;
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
    if (pass == Pass::Still) {
        // The borders go with the still picture, under the traces: a tick
        // then only copies them back.
        painter.setPen(QPen(QColor(120, 120, 120), l.scale));
        for (size_t i = 0; i <= n; ++i) {
            const double x = l.plot.left() + width * double(i);
            painter.drawLine(QPointF(x, l.plot.top()), QPointF(x, l.plot.bottom()));
        }
        return;
    }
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
        drawFrame(painter, l.plot, QColor(80, 80, 80), l.scale);
    }
    painter.restore();
}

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
    if (event->rect() == rect()) m_fullRepaint = false;
    QPainter painter(this);
    m_still.paint(painter, event->rect());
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
