#pragma once
// One channel's points: a ring of its latest timed points, and their
// reduction to the lowest and highest value per pixel of a time axis.
//
// Times are day numbers. The local clock can step back: the points from
// such a step on stand for their times, and the points before it show only
// before the first time after the step, so the points shown read as one run
// of ordered times.
//
// The pixels of the reduction are anchored to time itself: a point at time t
// falls in bucket floor(t / step) for a step of days per pixel, wherever the
// view starts. A view that scrolls keeps its buckets and drops those that
// left it; a new point touches one bucket.

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace strip {

class StripSeries {
public:
    int32_t capacity() const { return m_capacity; }
    // Keeps the latest points.
    void setCapacity(int32_t points);
    // Adds a point, the oldest going when the ring is full.
    void append(double time, double value);
    // Removes every point and frees their memory.
    void clear();

    int32_t count() const { return m_count; }
    // Point k, 0 the oldest kept.
    double timeAt(int32_t k) const { return m_times[size_t(physical(k))]; }
    double valueAt(int32_t k) const { return m_values[size_t(physical(k))]; }
    size_t memoryBytes() const;

    // The value of the shown point nearest `time`; of two as near, the
    // earlier. 0 without points.
    double nearestValue(double time) const;
    // Whether a point is shown at or before `time`.
    bool shownBy(double time) const;

    // The shown points as stretches of ordered times [begin, end), in time
    // order and not overlapping. Mostly one: no allocation for a few.
    struct Piece {
        int32_t begin, end;
    };
    using Pieces = QVarLengthArray<Piece, 4>;
    void shownPieces(Pieces &pieces) const;
    // The first index in [from, to) whose time is at or after `time`, on a
    // stretch of ordered times.
    int32_t firstIndexAtOrAfter(double time, int32_t from, int32_t to) const;

    // The shown points of one pixel.
    struct Bucket {
        int64_t index = 0; // floor(time / step)
        float first = 0, low = 0, high = 0, last = 0;
        double lastTime = 0;
        // Of its first and last point; 0 the first point since the clear.
        int64_t firstSequence = 0, lastSequence = 0;
        int32_t count = 0;
    };
    // What a view draws: the point before its first bucket (the line comes
    // in from there), then its buckets in time order.
    struct Reduction {
        double step = 0;            // days per pixel
        std::optional<Bucket> lead; // a single point
        std::deque<Bucket> buckets;
        // Kept up to date by reduce(); the points it has seen.
        int64_t seen = 0;
        uint64_t generation = ~uint64_t(0);
        int64_t rebuilds = 0; // for tests
    };
    static int64_t bucketOf(double time, double step) { return int64_t(std::floor(time / step)); }
    // Brings r up to date for a view from viewStart on, in steps of `step`
    // days: from the points added since, unless the step, the points other
    // than ageing out at the start, or the order of times changed, or the
    // view went back; then from all points.
    // True when the buckets changed.
    bool reduce(Reduction &r, double step, double viewStart) const;

private:
    int32_t physical(int32_t k) const {
        const int32_t p = m_head + k;
        return p >= m_capacity ? p - m_capacity : p;
    }
    int64_t sequenceOf(int32_t k) const { return m_added - m_count + k; }
    void noteSlot(int32_t slot, float value) {
        const size_t j = size_t(slot / Block);
        if (slot % Block == 0) {
            m_blockLow[j] = m_blockHigh[j] = value;
        } else {
            m_blockLow[j] = std::min(m_blockLow[j], value);
            m_blockHigh[j] = std::max(m_blockHigh[j], value);
        }
    }
    void forgetSteps();
    void rebuild(Reduction &r, double step, double viewStart) const;
    // Adds the points [from, to) of one stretch of ordered times to the
    // buckets, the first joining the last bucket when they share a pixel.
    void reduceStretch(std::deque<Bucket> &buckets, double step, int32_t from, int32_t to) const;

    std::vector<double> m_times; // ring storage, allocated at the first point
    // Kept as given: read-outs show them to two decimals, which a single
    // would get wrong from about 100,000 up.
    std::vector<double> m_values;
    // Lowest and highest value of each run of Block slots, so a pixel that
    // spans whole runs reads two numbers per run.
    static constexpr int32_t Block = 16;
    std::vector<float> m_blockLow, m_blockHigh;
    int32_t m_capacity = 28800;
    int32_t m_head = 0; // index of the oldest point
    int32_t m_count = 0;
    // Points added since the ring was cleared, and the sequence numbers (0
    // the first) of the kept points that came earlier than the point before
    // them.
    int64_t m_added = 0;
    std::deque<int64_t> m_steps;
    // Changes when points go other than by ageing out at the start.
    uint64_t m_generation = 0;
};

} // namespace strip
