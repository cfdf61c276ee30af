/*
 * Keeps a channel's points in a ring of times and values, with a low/high summary per block of
 * Block slots updated on each append, and reduces the shown points into per-pixel buckets. append
 * writes a slot and its block summary, and records any point earlier than the one before it as a
 * step. shownPieces turns those steps into ordered stretches of logical indices, which
 * nearestValue, shownBy and the reduction all read through. reduce updates a caller's Reduction
 * from m_added, the oldest kept sequence and m_generation, and falls back to rebuild, which walks
 * every piece through reduceStretch; setCapacity and clear bump m_generation so earlier reductions
 * get rebuilt.
 */
#include "stripseries.h"

namespace strip {

void StripSeries::setCapacity(int32_t points) {
    // A capacity below 1 becomes 1, so the ring keeps at least the newest point.
    points = std::max<int32_t>(points, 1);
    if (m_times.empty()) { // allocated at the first point
        m_capacity = points;
        return;
    }
    // The newest keep points are copied, oldest first, into slots from 0: shrinking 5 points to 3
    // keeps logical 2, 3 and 4.
    const int32_t keep = std::min(m_count, points);
    std::vector<double> times(static_cast<size_t>(points));
    std::vector<double> values(static_cast<size_t>(points));
    for (int32_t k = 0; k < keep; ++k) {
        times[size_t(k)] = timeAt(m_count - keep + k);
        values[size_t(k)] = valueAt(m_count - keep + k);
    }
    m_times.swap(times);
    m_values.swap(values);
    m_capacity = points;
    // m_added is left as it was, so each kept point keeps its sequence m_added - m_count + k.
    m_head = 0;
    m_count = keep;
    forgetSteps();
    // Slots moved, so reduce must rebuild every Reduction made before.
    ++m_generation;
    const size_t blocks = size_t((points + Block - 1) / Block);
    m_blockLow.assign(blocks, 0.0f);
    m_blockHigh.assign(blocks, 0.0f);
    // Summaries are made again in slot order, since noteSlot starts a block afresh at its slot 0
    // and merges the slots after it.
    for (int32_t k = 0; k < keep; ++k)
        noteSlot(k, float(m_values[size_t(k)]));
}

void StripSeries::append(double time, double value) {
    if (m_times.empty()) {
        m_times.resize(size_t(m_capacity));
        m_values.resize(size_t(m_capacity));
        const size_t blocks = size_t((m_capacity + Block - 1) / Block);
        m_blockLow.assign(blocks, 0.0f);
        m_blockHigh.assign(blocks, 0.0f);
        m_head = 0;
        m_count = 0;
    }
    // A time earlier than the newest point's starts a new stretch; m_added is the sequence this
    // point is about to get.
    if (m_count > 0 && time < timeAt(m_count - 1)) m_steps.push_back(m_added);
    int32_t slot;
    // Until full, the point goes after the newest; when full it overwrites the oldest slot, and
    // head moves on, wrapping to 0.
    if (m_count < m_capacity) {
        slot = physical(m_count);
        ++m_count;
    } else {
        slot = m_head; // the oldest point goes
        m_head = m_head + 1 == m_capacity ? 0 : m_head + 1;
    }
    m_times[size_t(slot)] = time;
    m_values[size_t(slot)] = value;
    // Writing a block's slot 0 resets its summary, so once the ring wraps, the block being written
    // summarises only the slots written in this lap.
    noteSlot(slot, float(value));
    ++m_added;
    // Overwriting the oldest point raised the oldest sequence, which may have passed the front
    // step.
    if (!m_steps.empty()) forgetSteps();
}

void StripSeries::clear() {
    // Swapping with empty vectors releases their storage; the next append allocates m_capacity
    // slots again.
    std::vector<double>().swap(m_times);
    std::vector<double>().swap(m_values);
    std::vector<float>().swap(m_blockLow);
    std::vector<float>().swap(m_blockHigh);
    m_head = 0;
    m_count = 0;
    m_added = 0;
    m_steps.clear();
    ++m_generation;
}

// Counts the allocated capacity of the four vectors; the step deque is not counted.
size_t StripSeries::memoryBytes() const {
    return (m_times.capacity() + m_values.capacity()) * sizeof(double) +
           (m_blockLow.capacity() + m_blockHigh.capacity()) * sizeof(float);
}

void StripSeries::forgetSteps() {
    // A step at or before the oldest point kept divides nothing any more.
    const int64_t oldest = m_added - m_count;
    while (!m_steps.empty() && m_steps.front() <= oldest)
        m_steps.pop_front();
}

// A lower bound by time: returns `to` when every time in [from, to) is earlier, and `from` when
// the range is empty.
int32_t StripSeries::firstIndexAtOrAfter(double time, int32_t from, int32_t to) const {
    int32_t lo = from, hi = to;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (timeAt(mid) < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void StripSeries::shownPieces(Pieces &pieces) const {
    pieces.clear();
    if (m_count == 0) return;
    // From the newest stretch back: each earlier one shows up to the first
    // time of everything after it.
    const int64_t oldest = m_added - m_count;
    int32_t end = m_count;
    bool cut = false;
    double cutoff = 0;
    for (size_t r = m_steps.size() + 1; r-- > 0;) {
        // forgetSteps keeps every step after the oldest point, so only the first stretch begins at
        // 0.
        const int32_t begin = r == 0 ? 0 : int32_t(m_steps[r - 1] - oldest);
        // Example: times 1, 2, 3, 4 then 2.5, 3.5 give a step at index 4; the newest stretch [4,
        // 6) shows whole, and with cutoff 2.5 the earlier one shows [0, 2).
        const int32_t shown = cut ? firstIndexAtOrAfter(cutoff, begin, end) : end;
        if (shown > begin) pieces.push_back({begin, shown});
        // The cutoff is the earliest first time of every stretch after this one, so no shown piece
        // reaches into a later piece's times.
        cutoff = cut ? std::min(cutoff, timeAt(begin)) : timeAt(begin);
        cut = true;
        end = begin;
    }
    std::reverse(pieces.begin(), pieces.end());
}

double StripSeries::nearestValue(double time) const {
    Pieces pieces;
    shownPieces(pieces);
    int32_t best = -1;
    double bestGap = 0;
    const auto consider = [&](int32_t k) {
        const double gap = std::fabs(timeAt(k) - time);
        if (best < 0 || gap < bestGap) {
            best = k;
            bestGap = gap;
        }
    };
    // The points either side of `time` in each piece are candidates; pieces run in time order and
    // only a strictly smaller gap wins, so a tie keeps the earlier.
    for (const Piece &p : pieces) {
        const int32_t k = firstIndexAtOrAfter(time, p.begin, p.end);
        if (k > p.begin) consider(k - 1);
        if (k < p.end) consider(k);
    }
    return best < 0 ? 0 : valueAt(best);
}

bool StripSeries::shownBy(double time) const {
    Pieces pieces;
    shownPieces(pieces);
    // The pieces run in time order: the first holds the earliest time shown.
    return !pieces.empty() && timeAt(pieces.front().begin) <= time;
}

// ---- reduction -------------------------------------------------------------

void StripSeries::reduceStretch(std::deque<Bucket> &buckets, double step, int32_t from,
                                int32_t to) const {
    if (from >= to) return;
    const double *times = m_times.data();
    const double *values = m_values.data();
    const float *blockLow = m_blockLow.data();
    const float *blockHigh = m_blockHigh.data();
    // The run being written holds older points after the newest slot, which
    // its summary leaves out.
    const int32_t newest = physical(m_count - 1);
    const int32_t firstSlot = physical(from);
    // Capacity 8, head 6, from 0, to 5: slots 6 and 7 in the first run, then 0, 1 and 2.
    const int32_t runOne = std::min(to - from, m_capacity - firstSlot);
    int64_t sequence = sequenceOf(from);
    // The stretch lies in at most two runs of storage.
    for (int run = 0; run < 2; ++run) {
        int32_t p = run == 0 ? firstSlot : 0;
        const int32_t end = run == 0 ? firstSlot + runOne : (to - from) - runOne;
        while (p < end) {
            const int64_t index = bucketOf(times[p], step);
            if (buckets.empty() || buckets.back().index != index) {
                const float v = float(values[p]);
                // A new bucket starts at count 0 with this first value; a bucket that is joined
                // keeps its own first value and firstSequence.
                buckets.push_back({index, v, v, v, v, times[p], sequence, sequence, 0});
            }
            Bucket &b = buckets.back();
            float low = b.low, high = b.high;
            const int32_t startedAt = p;
            // Kept in registers and free of branches on the values: a noisy
            // trace comes in no order. Times are ordered, so a run of slots
            // that ends in the pixel lies wholly in it.
            while (p < end) {
                // A whole aligned block whose last time is in this pixel is read from its summary,
                // unless it holds the newest slot before its last slot.
                if (p % Block == 0 && p + Block <= end &&
                    bucketOf(times[p + Block - 1], step) == index &&
                    !(p <= newest && newest < p + Block - 1)) {
                    low = std::min(low, blockLow[p / Block]);
                    high = std::max(high, blockHigh[p / Block]);
                    p += Block;
                    continue;
                }
                // The first point of another pixel ends this bucket; each outer pass moves p at
                // least one slot, since the outer check put p's time in this pixel.
                if (bucketOf(times[p], step) != index) break;
                const float v = float(values[p]);
                low = std::min(low, v);
                high = std::max(high, v);
                ++p;
            }
            sequence += p - startedAt;
            b.low = low;
            b.high = high;
            b.count += p - startedAt;
            b.last = float(values[p - 1]);
            b.lastTime = times[p - 1];
            b.lastSequence = sequence - 1;
        }
    }
}

void StripSeries::rebuild(Reduction &r, double step, double viewStart) const {
    r.buckets.clear();
    r.lead.reset();
    r.step = step;
    // Generation and seen record the state this reduction matches, for reduce to compare against.
    r.generation = m_generation;
    r.seen = m_added;
    ++r.rebuilds;
    const int64_t first = bucketOf(viewStart, step);
    Pieces pieces;
    shownPieces(pieces);
    // The shown points run in time order across the pieces.
    for (const Piece &piece : pieces) {
        int32_t lo = piece.begin, hi = piece.end;
        // Finds the first point of the piece in the view's first pixel or later.
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (bucketOf(timeAt(mid), step) < first)
                lo = mid + 1;
            else
                hi = mid;
        }
        // A later piece overwrites the lead, so it ends as the latest shown point before the view.
        if (lo > piece.begin) {
            const float v = float(valueAt(lo - 1));
            const double t = timeAt(lo - 1);
            const int64_t s = sequenceOf(lo - 1);
            r.lead = Bucket{bucketOf(t, step), v, v, v, v, t, s, s, 1};
        }
        reduceStretch(r.buckets, step, lo, piece.end);
    }
}

bool StripSeries::reduce(Reduction &r, double step, double viewStart) const {
    const int64_t first = bucketOf(viewStart, step);
    const int64_t oldest = m_added - m_count;
    // Rebuild on a resized or cleared ring, another step, unseen points already aged out, a step
    // among the unseen points, or a view start moved back to the lead's pixel or before.
    if (r.generation != m_generation || r.step != step || r.seen < oldest ||
        (!m_steps.empty() && m_steps.back() >= r.seen) || (r.lead && r.lead->index >= first)) {
        rebuild(r, step, viewStart);
        return true;
    }
    bool changed = false;
    // Points aged out at the start: whole buckets go, the first one left is
    // reduced again from what it keeps.
    if (r.lead && r.lead->lastSequence < oldest) {
        r.lead.reset();
        changed = true;
    }
    while (!r.buckets.empty() && r.buckets.front().lastSequence < oldest) {
        r.buckets.pop_front();
        changed = true;
    }
    if (!r.buckets.empty() && r.buckets.front().firstSequence < oldest) {
        // Example: oldest 100 and a front bucket of sequences 95 to 104 give upTo 5, so the shown
        // points at indices [0, 5) are reduced again and put in front.
        const int32_t upTo = int32_t(r.buckets.front().lastSequence - oldest) + 1;
        r.buckets.pop_front();
        std::deque<Bucket> front;
        Pieces pieces;
        shownPieces(pieces);
        for (const Piece &piece : pieces)
            reduceStretch(front, step, piece.begin, std::min(piece.end, upTo));
        r.buckets.insert(r.buckets.begin(), front.begin(), front.end());
        changed = true;
    }
    // New points: no step back among them, so they extend the newest stretch.
    if (r.seen < m_added) {
        // Example: oldest 100 and seen 150 reduce indices 50 to m_count, the first joining the
        // last bucket when it shares its pixel.
        reduceStretch(r.buckets, step, int32_t(r.seen - oldest), m_count);
        r.seen = m_added;
        changed = true;
    }
    // Buckets that left the view: the last point of the last one leads in.
    while (!r.buckets.empty() && r.buckets.front().index < first) {
        const Bucket &b = r.buckets.front();
        r.lead = Bucket{b.index,    b.last,         b.last,         b.last, b.last,
                        b.lastTime, b.lastSequence, b.lastSequence, 1};
        r.buckets.pop_front();
        changed = true;
    }
    return changed;
}

} // namespace strip
