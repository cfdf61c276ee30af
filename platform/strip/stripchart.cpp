/*
 * Implements a strip-chart widget whose properties work like an indexed control. Channel, track
 * and title properties act on the item chosen by the matching current index; an index out of range
 * reads as a fallback, and writes to it are ignored. Setters that change the look call
 * settingsChanged, which counts a generation and makes the next Redraw repaint the whole widget.
 * AddPoint and the cursor queue only the moving rect. Mouse presses become MouseDown signals and
 * also move the cursor.
 */
#include "stripchart.h"
#include "stripcommon.h"
#include "striptime.h"

#include <QMouseEvent>
#include <algorithm>
#include <cmath>

namespace strip {

namespace {

QColor defaultColor(int channel) {
    static const QColor palette[] = {
        QColor(200, 0, 0),   QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 128, 0),
        QColor(160, 0, 160), QColor(0, 128, 128), QColor(210, 100, 0), QColor(90, 90, 90),
        QColor(0, 90, 200),  QColor(128, 128, 0), QColor(220, 0, 120), QColor(0, 160, 80),
    };
    // Colours cycle through the twelve entries, so channel 13 gets the same colour as channel 1.
    return palette[size_t(channel) % std::size(palette)];
}

} // namespace

StripChart::StripChart(QWidget *parent) : QWidget(parent) {
    // As placed on the single-parameter window: three channels on three
    // tracks (upper limit, value, lower limit); the time graph sets its own.
    setChannelCount(3);
    setTrackCount(3);
    setTitleCount(1);
    m_titles[0].caption = QStringLiteral("Time");
    // Centres the one "Time" title at half of TimeColumnShare.
    m_titles[0].x = float(TimeColumnShare / 2);
    // Qt does not clear the background before painting, so each paint must cover every pixel of
    // its area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

StripChart::~StripChart() = default;

// ---- time axis -------------------------------------------------------------

void StripChart::setTimeSpan(double days) {
    // A zero, negative or non-finite span keeps the old one, but a full repaint is still queued.
    if (days > 0 && std::isfinite(days)) m_timeSpan = days;
    settingsChanged();
}
void StripChart::setMajorDivisions(int16_t n) {
    // Counts below 1 are raised to 1.
    m_majorDivisions = std::max<int16_t>(n, 1);
    settingsChanged();
}
void StripChart::setMinorDivisions(int16_t n) {
    m_minorDivisions = std::max<int16_t>(n, 1);
    settingsChanged();
}
void StripChart::setTimeLabelFormat(const QString &format) {
    m_timeLabelFormat = format;
    settingsChanged();
}
void StripChart::setShortTimeFormat(const QString &format) {
    m_shortTimeFormat = format;
    settingsChanged();
}

QString StripChart::formatTime(double day, const QString &format) {
    return strip::formatTime(day, format);
}

// ---- channels --------------------------------------------------------------

void StripChart::setPointsPerChannel(int32_t points) {
    // The count is kept between 1 and MaxPointsPerChannel; an unchanged count returns early, so
    // nothing is resized or repainted.
    points = std::clamp<int32_t>(points, 1, MaxPointsPerChannel);
    if (points == m_pointsPerChannel) return;
    m_pointsPerChannel = points;
    for (Channel &ch : m_channels)
        ch.series.setCapacity(points);
    settingsChanged();
}

void StripChart::setChannelCount(int16_t count) {
    // A negative count gives no channels. Shrinking drops the trailing channels with their points,
    // and only channels added here get a default colour and the current capacity.
    const size_t n = size_t(std::max<int16_t>(count, 0));
    const size_t old = m_channels.size();
    m_channels.resize(n);
    for (size_t i = old; i < n; ++i) {
        m_channels[i].color = defaultColor(int(i));
        m_channels[i].series.setCapacity(m_pointsPerChannel);
    }
    settingsChanged();
}

void StripChart::setCurrentChannel(int16_t channel) {
    // Not range-checked: the channel accessors below check it on each use.
    m_currentChannel = channel;
}

double StripChart::ChannelStartTime() const {
    const size_t i = size_t(m_currentChannel);
    return m_currentChannel >= 0 && i < m_channels.size() ? m_channels[i].startTime : 0.0;
}
void StripChart::setChannelStartTime(double day) {
    const size_t i = size_t(m_currentChannel);
    if (m_currentChannel >= 0 && i < m_channels.size()) m_channels[i].startTime = day;
    // Before the first point it ends the view.
    if (!m_hasPoints) update(movingRect());
}
double StripChart::ChannelSamplePeriod() const {
    const size_t i = size_t(m_currentChannel);
    return m_currentChannel >= 0 && i < m_channels.size() ? m_channels[i].samplePeriod : 0.0;
}
void StripChart::setChannelSamplePeriod(double days) {
    const size_t i = size_t(m_currentChannel);
    // No repaint is queued here.
    if (m_currentChannel >= 0 && i < m_channels.size()) m_channels[i].samplePeriod = days;
}

void StripChart::setChannelColor(int16_t channel, const QColor &color) {
    if (channel >= 0 && size_t(channel) < m_channels.size())
        m_channels[size_t(channel)].color = color;
    settingsChanged();
}
QColor StripChart::ChannelColor(int16_t channel) const {
    return channel >= 0 && size_t(channel) < m_channels.size() ? m_channels[size_t(channel)].color
                                                               : QColor();
}

// ---- tracks ----------------------------------------------------------------

void StripChart::setTrackCount(int16_t count) {
    m_tracks.resize(size_t(std::max<int16_t>(count, 0)));
    settingsChanged();
}
void StripChart::setCurrentTrack(int16_t track) {
    m_currentTrack = track;
    m_styleToTitle = false;
}

// Defines a getter and setter pair for a field of the current track. The setter queues a full
// repaint even when the index is out of range and nothing is stored.
#define OVIX_TRACK_MEMBER(Type, Name, field, fallback)                                             \
    Type StripChart::Name() const {                                                                \
        const size_t i = size_t(m_currentTrack);                                                   \
        return m_currentTrack >= 0 && i < m_tracks.size() ? m_tracks[i].field : fallback;          \
    }                                                                                              \
    void StripChart::set##Name(Type v) {                                                           \
        const size_t i = size_t(m_currentTrack);                                                   \
        if (m_currentTrack >= 0 && i < m_tracks.size()) m_tracks[i].field = v;                     \
        settingsChanged();                                                                         \
    }

OVIX_TRACK_MEMBER(double, TrackMin, min, 0.0)
OVIX_TRACK_MEMBER(double, TrackMax, max, 0.0)
OVIX_TRACK_MEMBER(double, TrackSize, size, 0.0)
OVIX_TRACK_MEMBER(int16_t, TrackStyleA, styleA, int16_t(0))
OVIX_TRACK_MEMBER(int16_t, TrackStyleB, styleB, int16_t(0))
OVIX_TRACK_MEMBER(int16_t, TrackStyleC, styleC, int16_t(0))
OVIX_TRACK_MEMBER(int16_t, TrackStyleD, styleD, int16_t(0))
#undef OVIX_TRACK_MEMBER

bool StripChart::columnLayout() const {
    // Any track whose styleD is 2 turns on column layout for the whole chart.
    return std::any_of(m_tracks.begin(), m_tracks.end(),
                       [](const Track &t) { return t.styleD == 2; });
}

// ---- titles ----------------------------------------------------------------

void StripChart::setTitleCount(int16_t count) {
    m_titles.resize(size_t(std::max<int16_t>(count, 0)));
    settingsChanged();
}
void StripChart::setCurrentTitle(int16_t title) {
    m_currentTitle = title;
    // Whichever of setCurrentTitle and setCurrentTrack ran last decides whether ElementStyle acts
    // on a title or a track.
    m_styleToTitle = true;
}

#define OVIX_TITLE_MEMBER(Type, Name, field, fallback)                                             \
    Type StripChart::Name() const {                                                                \
        const size_t i = size_t(m_currentTitle);                                                   \
        return m_currentTitle >= 0 && i < m_titles.size() ? m_titles[i].field : fallback;          \
    }                                                                                              \
    void StripChart::set##Name(Type v) {                                                           \
        const size_t i = size_t(m_currentTitle);                                                   \
        if (m_currentTitle >= 0 && i < m_titles.size()) m_titles[i].field = v;                     \
        settingsChanged();                                                                         \
    }

OVIX_TITLE_MEMBER(int16_t, TitleMode, mode, int16_t(0))
OVIX_TITLE_MEMBER(float, TitleX, x, 0.0f)
OVIX_TITLE_MEMBER(float, TitleY, y, 0.0f)
#undef OVIX_TITLE_MEMBER

QString StripChart::Caption() const {
    const size_t i = size_t(m_currentTitle);
    return m_currentTitle >= 0 && i < m_titles.size() ? m_titles[i].caption : QString();
}
void StripChart::setCaption(const QString &caption) {
    const size_t i = size_t(m_currentTitle);
    if (m_currentTitle >= 0 && i < m_titles.size()) m_titles[i].caption = caption;
    settingsChanged();
}

int16_t StripChart::ElementStyle() const {
    if (m_styleToTitle) {
        const size_t i = size_t(m_currentTitle);
        return m_currentTitle >= 0 && i < m_titles.size() ? m_titles[i].elementStyle : 0;
    }
    const size_t i = size_t(m_currentTrack);
    return m_currentTrack >= 0 && i < m_tracks.size() ? m_tracks[i].elementStyle : 0;
}
// Unlike the other setters, this one queues no repaint.
void StripChart::setElementStyle(int16_t style) {
    if (m_styleToTitle) {
        const size_t i = size_t(m_currentTitle);
        if (m_currentTitle >= 0 && i < m_titles.size()) m_titles[i].elementStyle = style;
    } else {
        const size_t i = size_t(m_currentTrack);
        if (m_currentTrack >= 0 && i < m_tracks.size()) m_tracks[i].elementStyle = style;
    }
}

// ---- chart-wide ------------------------------------------------------------

void StripChart::setFont(const QString &name) {
    m_fontName = name;
    settingsChanged();
}

void StripChart::setChartOption(bool on) {
    m_chartOption = on;
    settingsChanged();
}
void StripChart::setPlotMode(int16_t mode) {
    m_plotMode = mode;
    settingsChanged();
}

// ---- points ----------------------------------------------------------------

bool StripChart::AddPoint(int16_t track, double time, double value) {
    // The track argument picks a channel; a bad index or a non-finite time or value adds nothing
    // and returns false.
    if (track < 0 || size_t(track) >= m_channels.size() || !std::isfinite(time) ||
        !std::isfinite(value))
        return false;
    Channel &ch = m_channels[size_t(track)];
    ch.series.append(time, value);
    // The view follows the clock as it now reads, also when it stepped back.
    m_latestTime = time;
    m_hasPoints = true;
    // No layout here: a load of many points costs the ring and no more. Until
    // a paint has laid the chart out, the whole of it is due anyway.
    const QRect due = screenLayoutValid() ? m_movingRect : rect();
    // Points that fall due in the same rect as the last recorded request call update only once.
    // That rect is recorded only while the widget is visible and updates are enabled, so a hidden
    // chart calls update for every point.
    if (due != m_pendingUpdate) {
        update(due);
        if (isVisible() && updatesEnabled()) m_pendingUpdate = due;
    }
    return true;
}

void StripChart::ClearChart() {
    for (Channel &ch : m_channels) {
        ch.series.clear();
        // The placed and shown vertex lists stay as they are. Clearing m_cursorSet makes the
        // cursor follow viewEnd again.
        ch.reduction = {};
        ch.trace = {};
    }
    m_hasPoints = false;
    m_latestTime = 0;
    m_cursorSet = false;
    update();
}

void StripChart::Redraw() {
    // Only what moves, unless a setting changed the rest.
    const QRect area = m_fullRepaint ? rect() : movingRect();
    if (isVisible())
        repaint(area);
    else
        update(area);
}

void StripChart::settingsChanged() {
    // m_generation counts setting changes; ClearChart and AddPoint leave it unchanged.
    ++m_generation;
    m_fullRepaint = true;
    update();
}

void StripChart::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) settingsChanged();
    QWidget::changeEvent(event);
}

QRect StripChart::movingRect() const {
    // Lays the chart out first, so m_movingRect matches the current size and settings.
    screenLayout();
    return m_movingRect;
}

size_t StripChart::pointMemoryBytes() const {
    size_t bytes = 0;
    const auto vertices = [](const auto &line, const auto &tags) {
        // Counts capacities rather than sizes, so memory that is reserved but unused is included.
        return line.capacity() * sizeof(QPointF) + tags.capacity() * sizeof(int64_t);
    };
    for (const Channel &ch : m_channels)
        bytes +=
            ch.series.memoryBytes() + ch.reduction.buckets.size() * sizeof(StripSeries::Bucket) +
            vertices(ch.trace.line, ch.trace.tags) + vertices(ch.placed.points, ch.placed.tags) +
            vertices(ch.shown.points, ch.shown.tags);
    return bytes;
}

int32_t StripChart::PointCount(int16_t channel) const {
    return channel >= 0 && size_t(channel) < m_channels.size()
               ? m_channels[size_t(channel)].series.count()
               : 0;
}
double StripChart::PointTime(int16_t channel, int32_t index) const {
    // PointCount is 0 for a bad channel, so this one check also keeps the channel index in range.
    if (index < 0 || index >= PointCount(channel)) return 0;
    return m_channels[size_t(channel)].series.timeAt(index);
}
double StripChart::PointValue(int16_t channel, int32_t index) const {
    if (index < 0 || index >= PointCount(channel)) return 0;
    return m_channels[size_t(channel)].series.valueAt(index);
}

double StripChart::viewEnd() const {
    // With no points, the view ends at the latest channel start time, and never before 0.
    if (m_hasPoints) return m_latestTime;
    double end = 0;
    for (const Channel &ch : m_channels)
        end = std::max(end, ch.startTime);
    return end;
}

// ---- cursor ----------------------------------------------------------------

double StripChart::CursorTime() const {
    // Until a time is set, the cursor stays at the end of the view.
    return m_cursorSet ? m_cursorTime : viewEnd();
}

void StripChart::setCursorTime(double day) {
    m_cursorTime = day;
    m_cursorSet = true;
    update(movingRect());
    // The signal always carries the value of channel 0.
    emit CursorMove(CursorTime(), CursorValue(0));
}

double StripChart::CursorValue(int16_t track) const {
    if (track < 0 || size_t(track) >= m_channels.size()) return 0;
    return m_channels[size_t(track)].series.nearestValue(CursorTime());
}

bool StripChart::CursorHasValue(int16_t track) const {
    if (track < 0 || size_t(track) >= m_channels.size()) return false;
    return m_channels[size_t(track)].series.shownBy(CursorTime());
}

void StripChart::moveCursorTo(const QPointF &pos) {
    setCursorTime(timeAtPosition(pos));
}

void StripChart::mousePressEvent(QMouseEvent *event) {
    // Buttons are coded 1, 2 and 4 and modifiers as bits 1, 2 and 4, so Shift with Ctrl gives 3.
    // Other buttons are sent as 0, and only the left button moves the cursor.
    int16_t button = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        break;
    }
    int16_t shift = 0;
    if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (event->modifiers() & Qt::ControlModifier) shift |= 2;
    if (event->modifiers() & Qt::AltModifier) shift |= 4;
    const QPointF pos = event->position();
    if (button == 1) moveCursorTo(pos);
    emit MouseDown(button, shift, float(pos.x() * 15), float(pos.y() * 15));
}

void StripChart::mouseMoveEvent(QMouseEvent *event) {
    // Mouse tracking is off, so move events arrive only while a button is held; dragging with the
    // left button moves the cursor.
    if (event->buttons() & Qt::LeftButton) moveCursorTo(event->position());
}

} // namespace strip
