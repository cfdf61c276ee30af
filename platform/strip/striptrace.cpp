// The traces: a channel's reduction as vertices, kept from tick to tick on
// screen, placed on the device and stroked; and the screen's frame, redrawn
// only where a tick changed a trace.
#include "stripchart.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace strip {

namespace {

// Vertices of the trace as long as this from the anchor, a power of two of
// pixels: the anchor stays put while the view scrolls this far.
constexpr double AnchorStride = 1048576.0;

// A trace is stroked in pieces of this many pixels of time, cut where the
// pixel index crosses a multiple: the raster engine's one-pixel lines depend
// on every earlier vertex of the polyline (it carries the last pixel drawn
// and skips vertices that add none), so a tick that redraws a stretch
// strokes the pieces through it whole and gets the pixels a whole draw has.
constexpr int64_t PiecePixels = 64;

// A trace's pen: one-pixel lines on screen take the raster engine's fast
// path.
double penWidth(double scale) {
    return scale < 1.5 ? 0.0 : scale * 1.2;
}

// How far a line's pixels may reach past its vertices: the pen and its cap.
double lineReach(double scale) {
    return 2 + std::ceil(scale * 1.2);
}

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

void StripChart::keepTrace(const Channel &ch, const TraceFrame &f, const Layout &l) const {
    const int64_t last = StripSeries::bucketOf(l.viewEnd, f.step);
    Trace &t = ch.trace;
    const bool changed = ch.series.reduce(ch.reduction, f.step, l.viewStart);
    const bool same = t.valid && t.anchor == f.anchor && t.rebuilds == ch.reduction.rebuilds &&
                      t.step == f.step && t.vmin == f.vmin && t.vmax == f.vmax &&
                      t.area == f.area && t.vertical == f.vertical && t.steps == f.steps;
    // Made again also when the view's end moved off the trace's end.
    const bool fits = t.complete && t.back.index <= last;
    if (!same || ((changed || !fits) && !extendTrace(ch.reduction, f, last, t))) {
        traceChannel(ch.reduction, f, last, t);
        t.valid = true;
        t.anchor = f.anchor;
        t.rebuilds = ch.reduction.rebuilds;
        t.step = f.step;
        t.vmin = f.vmin;
        t.vmax = f.vmax;
        t.area = f.area;
        t.vertical = f.vertical;
        t.steps = f.steps;
    }
}

void StripChart::placeTrace(const StripSeries::Reduction &r, const TraceFrame &f, const Layout &l,
                            const Trace &t, Placed &p) const {
    p.length = f.vertical ? f.area.height() : f.area.width();
    p.inView = t.inView;
    p.area = f.area;
    p.vmin = f.vmin;
    p.vmax = f.vmax;
    p.vertical = f.vertical;
    p.marks = m_chartOption && double(t.inView) < p.length / 3;
    // The view's start in the trace's frame, to whole pixels: between
    // pixels the vertices stay where they were, and a tick redraws only
    // what it changed. Rounded up, the latest points stay short of the end
    // edge rather than pressed onto it.
    const double shift = std::ceil(l.viewStart / f.step - double(f.anchor));
    p.offset = (f.vertical ? f.area.top() : f.area.left()) - shift;
    const size_t count = t.line.size() - t.head;
    p.points.resize(count);
    p.tags.assign(t.tags.begin() + std::ptrdiff_t(t.head), t.tags.end());
    const QPointF *line = t.line.data() + t.head;
    for (size_t k = 0; k < count; ++k)
        p.points[k] = f.vertical ? QPointF(line[k].x(), line[k].y() + p.offset)
                                 : QPointF(line[k].x() + p.offset, line[k].y());
    p.ordered = true;
    p.lone = false;
    p.pieces.clear();
    if (count == 0) return;
    const double length = p.length;
    const int64_t first = StripSeries::bucketOf(l.viewStart, f.step);
    const int64_t last = StripSeries::bucketOf(l.viewEnd, f.step);
    // The pixels at the view's ends may be cut by the plot's edges: their
    // lines are kept inside, and the latest point stands half a pixel inside
    // the end edge, so it shows also when nothing leads to it.
    const auto keepInside = [&](size_t from) {
        const int64_t tag = p.tags[from];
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
        for (size_t k = from; k < count && p.tags[k] == tag; ++k)
            (f.vertical ? p.points[k].ry() : p.points[k].rx()) = inside + shift + p.offset;
    };
    size_t firstPixel = 0;
    while (firstPixel < count && p.tags[firstPixel] == Trace::Lead)
        ++firstPixel;
    if (firstPixel < count) keepInside(firstPixel);
    // The last two pixels.
    size_t end = count;
    for (int n = 0; n < 2 && end > firstPixel; ++n) {
        size_t from = end - 1;
        while (from > firstPixel && p.tags[from - 1] == p.tags[end - 1])
            --from;
        keepInside(from);
        end = from;
    }
    // A line of no length would leave no pixel.
    p.lone = count == 1 ||
             (count <= 8 && std::all_of(p.points.begin(), p.points.end(), [&p](const QPointF &v) {
                  return v.x() == p.points[0].x() && v.y() == p.points[0].y();
              }));
    // The point leading in goes with the first piece.
    p.pieces.assign(1, 0);
    int64_t piece = std::numeric_limits<int64_t>::min();
    for (size_t k = 0; k < count; ++k) {
        if (p.tags[k] == Trace::Lead) continue;
        const int64_t at =
            p.tags[k] >= 0 ? p.tags[k] / PiecePixels : -((-p.tags[k] - 1) / PiecePixels) - 1;
        if (piece != std::numeric_limits<int64_t>::min() && at != piece) p.pieces.push_back(k);
        piece = at;
    }
    // In pixel order and forward along time, or a stretch could not be
    // found by time (after the clock stepped back, say).
    for (size_t k = 1; k < count && p.ordered; ++k)
        p.ordered =
            p.tags[k - 1] <= p.tags[k] && (f.vertical ? p.points[k - 1].y() <= p.points[k].y()
                                                      : p.points[k - 1].x() <= p.points[k].x());
}

void StripChart::strokeTrace(QPainter &painter, const QColor &color, const Layout &l,
                             const Placed &p, size_t from, size_t to) const {
    to = std::min(to, p.pieces.size());
    if (from >= to) return;
    painter.setPen(QPen(color, penWidth(l.scale)));
    if (p.lone) {
        // Nothing to join it to (the first point, the first after the clock
        // stepped back, points the end edge gathered on one spot): a dot the
        // user can see, also on the plot's edge.
        const double d = 1.5 * std::max(1.0, l.scale);
        const QPointF &v = p.points[0];
        painter.fillRect(QRectF(v.x() - d, v.y() - d, 2 * d, 2 * d), color);
    } else {
        for (size_t piece = from; piece < to; ++piece) {
            const size_t first = p.pieces[piece], end = p.pieceEnd(piece);
            if (end - first > 1) painter.drawPolyline(p.points.data() + first, int(end - first));
        }
    }
    if (p.marks) {
        painter.setBrush(color);
        const double d = 2 * l.scale;
        const size_t last = to < p.pieces.size() ? p.pieces[to] : p.points.size();
        for (size_t k = p.pieces[from]; k < last; ++k)
            painter.drawRect(QRectF(p.points[k].x() - d, p.points[k].y() - d, 2 * d, 2 * d));
        painter.setBrush(Qt::NoBrush);
    }
}

std::vector<StripChart::Slot> StripChart::drawOrder(const Layout &l) const {
    std::vector<Slot> out;
    if (l.columns) {
        const size_t n = m_tracks.size();
        const double width = n ? l.plot.width() / double(n) : 0;
        for (size_t i = 0; i < n && i < m_channels.size(); ++i)
            out.push_back(
                {i, QRectF(l.plot.left() + width * double(i), l.plot.top(), width, l.plot.height()),
                 m_tracks[i].min, m_tracks[i].max, true});
        return out;
    }
    const double vmin = m_tracks.empty() ? 0 : m_tracks[0].min;
    const double vmax = m_tracks.empty() ? 100 : m_tracks[0].max;
    // The value last, over its limit lines.
    for (size_t i = 0; i < m_channels.size(); ++i)
        if (i != 1) out.push_back({i, l.plot, vmin, vmax, false});
    if (m_channels.size() > 1) out.push_back({1, l.plot, vmin, vmax, false});
    return out;
}

void StripChart::placeScreenTraces(const Layout &l) const {
    for (const Slot &s : drawOrder(l)) {
        const Channel &ch = m_channels[s.channel];
        const TraceFrame f = traceFrame(l, s.area, s.vmin, s.vmax, s.vertical);
        keepTrace(ch, f, l);
        placeTrace(ch.reduction, f, l, ch.trace, ch.placed);
    }
}

void StripChart::drawTraces(QPainter &painter, const Layout &l, bool kept,
                            const std::vector<QRect> *damage) const {
    painter.save();
    painter.setClipRect(l.plot);
    Placed fresh;
    for (const Slot &s : drawOrder(l)) {
        const Channel &ch = m_channels[s.channel];
        const Placed *p = &ch.placed;
        if (!kept) {
            // The same rule as the screen's, from all points.
            const TraceFrame f = traceFrame(l, s.area, s.vmin, s.vmax, s.vertical);
            StripSeries::Reduction r;
            ch.series.reduce(r, f.step, l.viewStart);
            Trace t;
            traceChannel(r, f, StripSeries::bucketOf(l.viewEnd, f.step), t);
            placeTrace(r, f, l, t, fresh);
            p = &fresh;
        }
        if (!damage) {
            painter.save();
            painter.setClipRect(s.area, Qt::IntersectClip);
            strokeTrace(painter, ch.color, l, *p, 0, p->pieces.size());
            painter.restore();
            continue;
        }
        // Along the time axis the vertices only go forward: the pieces
        // through a stretch are found by time, and stroked whole.
        const auto at = [&p](const QPointF &v) { return p->vertical ? v.y() : v.x(); };
        const double reach = lineReach(l.scale);
        for (const QRect &d : *damage) {
            const double from = (p->vertical ? d.top() : d.left()) - reach;
            const double to = (p->vertical ? d.bottom() : d.right()) + 1 + reach;
            // The first piece that ends at the stretch or past it, and the
            // first that starts past it.
            const auto firstWhere = [&p](const auto &past) {
                size_t lo = 0, hi = p->pieces.size();
                while (lo < hi) {
                    const size_t mid = lo + (hi - lo) / 2;
                    if (past(mid))
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                return lo;
            };
            const size_t a = firstWhere(
                [&](size_t piece) { return at(p->points[p->pieceEnd(piece) - 1]) >= from; });
            const size_t b =
                firstWhere([&](size_t piece) { return at(p->points[p->pieces[piece]]) > to; });
            painter.save();
            painter.setClipRect(s.area, Qt::IntersectClip);
            painter.setClipRect(d, Qt::IntersectClip);
            strokeTrace(painter, ch.color, l, *p, a, b);
            painter.restore();
        }
    }
    painter.restore();
}

bool StripChart::changedStretches(const Placed &was, const Placed &now,
                                  std::vector<std::pair<double, double>> &out) {
    if (!was.samePlace(now) || was.marks || !was.ordered || !now.ordered) return false;
    // A dot is not a line.
    if (was.lone || now.lone) return false;
    const bool vertical = now.vertical;
    const auto at = [vertical](const QPointF &v) { return vertical ? v.y() : v.x(); };
    // The lines from the vertex before [from, to) on: a vertex changes the
    // pixels of the lines after it to the end of its piece.
    const auto mark = [&out, &at](const Placed &p, size_t from, size_t to) {
        if (p.points.empty()) return;
        const size_t a = from > 0 ? from - 1 : 0;
        const size_t last = std::min(to, p.points.size() - 1);
        const size_t b = p.pieceEnd(p.pieceOf(last));
        if (a < b) out.emplace_back(at(p.points[a]), at(p.points[b - 1]));
    };
    const QPointF *wp = was.points.data(), *np = now.points.data();
    const int64_t *wt = was.tags.data(), *nt = now.tags.data();
    const size_t n = was.points.size(), m = now.points.size();
    // Most of a tick's trace is the one before: alike blocks are passed
    // over whole.
    constexpr size_t Block = 64;
    size_t i = 0, j = 0;
    while (i < n || j < m) {
        if (i + Block <= n && j + Block <= m &&
            std::memcmp(wt + i, nt + j, Block * sizeof(int64_t)) == 0 &&
            std::memcmp(wp + i, np + j, Block * sizeof(QPointF)) == 0) {
            i += Block;
            j += Block;
        } else if (i < n && j < m && wt[i] == nt[j]) {
            if (wp[i].x() != np[j].x() || wp[i].y() != np[j].y()) {
                mark(was, i, i + 1);
                mark(now, j, j + 1);
            }
            ++i;
            ++j;
        } else if (j >= m || (i < n && wt[i] < nt[j])) {
            // A vertex gone: its lines, and the one that now passes where
            // it was.
            mark(was, i, i + 1);
            mark(now, j, j);
            ++i;
        } else {
            mark(now, j, j + 1);
            mark(was, i, i);
            ++j;
        }
    }
    return true;
}

bool StripChart::updateFrame(const Layout &l) {
    const std::vector<Slot> drawn = drawOrder(l);
    const bool valid = m_frameGeneration == m_generation && m_frame.size() == size();
    bool moved = false;
    std::vector<std::pair<double, double>> stretches;
    for (size_t k = 0; k < drawn.size() && !moved; ++k) {
        const Channel &ch = m_channels[drawn[k].channel];
        moved = !changedStretches(ch.shown, ch.placed, stretches);
    }
    if (valid && !moved) {
        drawStretches(l, stretches);
        m_frameWhole = false;
        return true;
    }
    // A view that moves a pixel or more at every paint (a short span) is
    // drawn straight on: a frame would be made for one paint only.
    if (moved && m_frameWhole) {
        m_frameGeneration = ~quint64(0);
        return false;
    }
    m_frame = QPixmap(size());
    QPainter p(&m_frame);
    m_still.paint(p, rect());
    drawTraces(p, l, true);
    m_frameGeneration = m_generation;
    m_frameWhole = true;
    return true;
}

void StripChart::keepShown(const Layout &l) const {
    for (const Slot &s : drawOrder(l))
        std::swap(m_channels[s.channel].shown, m_channels[s.channel].placed);
}

void StripChart::drawStretches(const Layout &l, std::vector<std::pair<double, double>> &stretches) {
    if (stretches.empty()) return;
    // Each stretch across the plot, widened by what a line's pixels may
    // reach past its vertices; those that touch go as one.
    const double reach = lineReach(l.scale);
    std::sort(stretches.begin(), stretches.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto &[lo, hi] : stretches) {
        if (!merged.empty() && lo - reach <= merged.back().second + reach)
            merged.back().second = std::max(merged.back().second, hi);
        else
            merged.emplace_back(lo, hi);
    }
    const QRect plot = l.plot.toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
    std::vector<QRect> damage;
    for (const auto &[lo, hi] : merged) {
        const int from = int(std::floor(lo - reach)), to = int(std::ceil(hi + reach));
        const QRect band = l.columns ? QRect(plot.left(), from, plot.width(), to - from + 1)
                                     : QRect(from, plot.top(), to - from + 1, plot.height());
        if (!(band & plot).isEmpty()) damage.push_back(band & plot);
    }
    QPainter p(&m_frame);
    for (const QRect &d : damage)
        m_still.paint(p, d);
    drawTraces(p, l, true, &damage);
}

} // namespace strip
