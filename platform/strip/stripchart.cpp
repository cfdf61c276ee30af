#include "stripchart.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace strip {

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double TimeColumnShare = 0.09; // titles are placed to match this

QColor defaultColor(int channel) {
    static const QColor palette[] = {
        QColor(200, 0, 0),   QColor(0, 0, 200),   QColor(200, 0, 0),   QColor(0, 128, 0),
        QColor(160, 0, 160), QColor(0, 128, 128), QColor(210, 100, 0), QColor(90, 90, 90),
        QColor(0, 90, 200),  QColor(128, 128, 0), QColor(220, 0, 120), QColor(0, 160, 80),
    };
    return palette[size_t(channel) % std::size(palette)];
}

// The smallest face words shrink to before they wrap or stagger.
QFont shrunk(const QFont &f) {
    QFont s = f;
    s.setPointSizeF(f.pointSizeF() * 0.85);
    return s;
}

// Where a column title may break: where its script allows a line break
// (between words, between CJK characters) and before the unit in brackets.
QStringList titlePieces(const QString &caption) {
    const qsizetype paren = caption.lastIndexOf(QLatin1Char('('));
    const QString name = paren > 0 ? caption.left(paren) : caption;
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, name);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        if (at > from) pieces << name.mid(from, at - from);
        from = at;
    }
    if (from < name.size()) pieces << name.mid(from);
    if (paren > 0) pieces << caption.mid(paren);
    return pieces;
}

// The pieces filled greedily into lines of room; a piece wider than room
// takes a line of its own.
QStringList wrapPieces(const QStringList &pieces, const QFontMetricsF &fm, double room) {
    QStringList lines;
    QString line;
    for (const QString &piece : pieces) {
        if (line.trimmed().isEmpty() || fm.horizontalAdvance((line + piece).trimmed()) <= room) {
            line += piece;
            continue;
        }
        lines << line.trimmed();
        line = piece;
    }
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

bool linesFit(const QStringList &lines, const QFontMetricsF &fm, double room) {
    return std::all_of(lines.begin(), lines.end(),
                       [&](const QString &line) { return fm.horizontalAdvance(line) <= room; });
}

// A time label on two lines puts AM/PM under the time.
QStringList formatLines(const QString &format) {
    const qsizetype at = format.indexOf(QLatin1String("%p"));
    if (at <= 0) return {format};
    return {format.left(at), format.mid(at)};
}

QString valueLabel(double v) {
    if (std::fabs(v) >= 1e6 || (v != 0 && std::fabs(v) < 1e-3)) return QString::number(v, 'g', 3);
    return QString::number(v, 'g', 6);
}

} // namespace

StripChart::StripChart(QWidget *parent) : QWidget(parent) {
    // As placed on the single-parameter window: three channels on three
    // tracks (upper limit, value, lower limit); the time graph sets its own.
    setChannelCount(3);
    setTrackCount(3);
    setTitleCount(1);
    m_titles[0].caption = QStringLiteral("Time");
    m_titles[0].x = float(TimeColumnShare / 2);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

StripChart::~StripChart() = default;

// ---- time axis -------------------------------------------------------------

void StripChart::setTimeSpan(double days) {
    if (days > 0 && std::isfinite(days)) m_timeSpan = days;
    settingsChanged();
}
void StripChart::setMajorDivisions(int16_t n) {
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
    if (!std::isfinite(day)) day = 0;
    double whole = std::floor(day);
    long long secs = std::llround((day - whole) * SecondsPerDay);
    if (secs >= 86400) {
        secs -= 86400;
        whole += 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    const int h = int(secs / 3600), m = int(secs / 60 % 60), s = int(secs % 60);
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar code = format.at(++i);
        switch (code.unicode()) {
        case 'I':
            out += two(h % 12 == 0 ? 12 : h % 12);
            break;
        case 'H':
            out += two(h);
            break;
        case 'M':
            out += two(m);
            break;
        case 'S':
            out += two(s);
            break;
        case 'p':
            out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case 'd':
            out += two(date.day());
            break;
        case 'm':
            out += two(date.month());
            break;
        case 'y':
            out += two(date.year() % 100);
            break;
        case 'Y':
            out += QString::number(date.year());
            break;
        case '%':
            out += QLatin1Char('%');
            break;
        default:
            out += QLatin1Char('%');
            out += code;
            break;
        }
    }
    return out;
}

// ---- channels --------------------------------------------------------------

void StripChart::resizeRing(Channel &ch, int32_t capacity) {
    if (ch.times.empty()) return; // allocated at the first point
    const int32_t keep = std::min(ch.count, capacity);
    std::vector<double> times(static_cast<size_t>(capacity));
    std::vector<double> values(static_cast<size_t>(capacity));
    for (int32_t k = 0; k < keep; ++k) {
        times[size_t(k)] = ch.timeAt(ch.count - keep + k);
        values[size_t(k)] = ch.valueAt(ch.count - keep + k);
    }
    ch.times.swap(times);
    ch.values.swap(values);
    ch.head = 0;
    ch.count = keep;
    forgetSteps(ch);
    ch.trace.valid = false;
    const size_t blocks = size_t((capacity + Channel::Block - 1) / Channel::Block);
    ch.blockLow.assign(blocks, 0.0f);
    ch.blockHigh.assign(blocks, 0.0f);
    for (int32_t k = 0; k < keep; ++k)
        noteSlot(ch, k, float(ch.values[size_t(k)]));
}

void StripChart::setPointsPerChannel(int32_t points) {
    points = std::clamp<int32_t>(points, 1, MaxPointsPerChannel);
    if (points == m_pointsPerChannel) return;
    m_pointsPerChannel = points;
    for (Channel &ch : m_channels)
        resizeRing(ch, points);
    settingsChanged();
}

void StripChart::setChannelCount(int16_t count) {
    const size_t n = size_t(std::max<int16_t>(count, 0));
    const size_t old = m_channels.size();
    m_channels.resize(n);
    for (size_t i = old; i < n; ++i)
        m_channels[i].color = defaultColor(int(i));
    settingsChanged();
}

void StripChart::setCurrentChannel(int16_t channel) {
    m_currentChannel = channel;
}

double StripChart::ChannelStartTime() const {
    const size_t i = size_t(m_currentChannel);
    return m_currentChannel >= 0 && i < m_channels.size() ? m_channels[i].startTime : 0.0;
}
void StripChart::setChannelStartTime(double day) {
    const size_t i = size_t(m_currentChannel);
    if (m_currentChannel >= 0 && i < m_channels.size()) m_channels[i].startTime = day;
}
double StripChart::ChannelSamplePeriod() const {
    const size_t i = size_t(m_currentChannel);
    return m_currentChannel >= 0 && i < m_channels.size() ? m_channels[i].samplePeriod : 0.0;
}
void StripChart::setChannelSamplePeriod(double days) {
    const size_t i = size_t(m_currentChannel);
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

QFont StripChart::chartFont() const {
    QFont f = QWidget::font();
    if (m_fontName.compare(QLatin1String("SMALL FONTS"), Qt::CaseInsensitive) == 0) {
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPointSizeF(6.5);
    } else if (!m_fontName.isEmpty()) {
        f.setFamily(m_fontName);
    }
    if (f.pointSizeF() <= 0 || f.pointSizeF() > 8) f.setPointSizeF(8);
    return f;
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
    if (track < 0 || size_t(track) >= m_channels.size() || !std::isfinite(time) ||
        !std::isfinite(value))
        return false;
    Channel &ch = m_channels[size_t(track)];
    if (ch.times.empty()) {
        ch.times.resize(size_t(m_pointsPerChannel));
        ch.values.resize(size_t(m_pointsPerChannel));
        const size_t blocks = size_t((m_pointsPerChannel + Channel::Block - 1) / Channel::Block);
        ch.blockLow.assign(blocks, 0.0f);
        ch.blockHigh.assign(blocks, 0.0f);
        ch.head = 0;
        ch.count = 0;
        ch.added = 0;
        ch.steps.clear();
    }
    const int32_t cap = int32_t(ch.times.size());
    if (ch.count > 0 && time < ch.timeAt(ch.count - 1)) ch.steps.push_back(ch.added);
    int32_t slot;
    if (ch.count < cap) {
        slot = ch.physical(ch.count);
        ++ch.count;
    } else {
        slot = ch.head; // the oldest point goes
        ch.head = ch.head + 1 == cap ? 0 : ch.head + 1;
    }
    ch.times[size_t(slot)] = time;
    ch.values[size_t(slot)] = value;
    noteSlot(ch, slot, float(value));
    ++ch.added;
    if (!ch.steps.empty()) forgetSteps(ch);
    ch.trace.valid = false;
    // The view follows the clock as it now reads, also when it stepped back.
    m_latestTime = time;
    m_hasPoints = true;
    // No layout here: a load of many points costs the ring and no more. Until
    // a paint has laid the chart out, the whole of it is due anyway.
    const QRect due = screenLayoutValid() ? m_movingRect : rect();
    if (due != m_pendingUpdate) {
        update(due);
        if (isVisible() && updatesEnabled()) m_pendingUpdate = due;
    }
    return true;
}

void StripChart::ClearChart() {
    for (Channel &ch : m_channels) {
        std::vector<double>().swap(ch.times);
        std::vector<double>().swap(ch.values);
        std::vector<float>().swap(ch.blockLow);
        std::vector<float>().swap(ch.blockHigh);
        ch.head = 0;
        ch.count = 0;
        ch.added = 0;
        ch.steps.clear();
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
    ++m_generation;
    m_fullRepaint = true;
    update();
}

void StripChart::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange) settingsChanged();
    QWidget::changeEvent(event);
}

QRect StripChart::movingRect() const {
    screenLayout();
    return m_movingRect;
}

size_t StripChart::pointMemoryBytes() const {
    size_t bytes = 0;
    for (const Channel &ch : m_channels)
        bytes += (ch.times.capacity() + ch.values.capacity()) * sizeof(double) +
                 (ch.blockLow.capacity() + ch.blockHigh.capacity()) * sizeof(float);
    return bytes;
}

int32_t StripChart::PointCount(int16_t channel) const {
    return channel >= 0 && size_t(channel) < m_channels.size() ? m_channels[size_t(channel)].count
                                                               : 0;
}
double StripChart::PointTime(int16_t channel, int32_t index) const {
    if (index < 0 || index >= PointCount(channel)) return 0;
    return m_channels[size_t(channel)].timeAt(index);
}
double StripChart::PointValue(int16_t channel, int32_t index) const {
    if (index < 0 || index >= PointCount(channel)) return 0;
    return m_channels[size_t(channel)].valueAt(index);
}

int32_t StripChart::firstIndexAtOrAfter(const Channel &ch, double time, int32_t from, int32_t to) {
    int32_t lo = from, hi = to;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (ch.timeAt(mid) < time)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void StripChart::forgetSteps(Channel &ch) {
    // A step at or before the oldest point kept divides nothing any more.
    const int64_t oldest = ch.added - ch.count;
    while (!ch.steps.empty() && ch.steps.front() <= oldest)
        ch.steps.pop_front();
}

void StripChart::shownPieces(const Channel &ch, Pieces &pieces) {
    pieces.clear();
    if (ch.count == 0) return;
    // From the newest stretch back: each earlier one shows up to the first
    // time of everything after it.
    const int64_t oldest = ch.added - ch.count;
    int32_t end = ch.count;
    bool cut = false;
    double cutoff = 0;
    for (size_t r = ch.steps.size() + 1; r-- > 0;) {
        const int32_t begin = r == 0 ? 0 : int32_t(ch.steps[r - 1] - oldest);
        const int32_t shown = cut ? firstIndexAtOrAfter(ch, cutoff, begin, end) : end;
        if (shown > begin) pieces.push_back({begin, shown});
        cutoff = cut ? std::min(cutoff, ch.timeAt(begin)) : ch.timeAt(begin);
        cut = true;
        end = begin;
    }
    std::reverse(pieces.begin(), pieces.end());
}

double StripChart::viewEnd() const {
    if (m_hasPoints) return m_latestTime;
    double end = 0;
    for (const Channel &ch : m_channels)
        end = std::max(end, ch.startTime);
    return end;
}

// ---- cursor ----------------------------------------------------------------

double StripChart::CursorTime() const {
    return m_cursorSet ? m_cursorTime : viewEnd();
}

void StripChart::setCursorTime(double day) {
    m_cursorTime = day;
    m_cursorSet = true;
    update(movingRect());
    emit CursorMove(CursorTime(), CursorValue(0));
}

double StripChart::CursorValue(int16_t track) const {
    if (track < 0 || size_t(track) >= m_channels.size()) return 0;
    const Channel &ch = m_channels[size_t(track)];
    if (ch.count == 0) return 0;
    const double t = CursorTime();
    Pieces pieces;
    shownPieces(ch, pieces);
    // The nearest shown point; of two as near, the earlier.
    int32_t best = -1;
    double bestGap = 0;
    const auto consider = [&](int32_t k) {
        const double gap = std::fabs(ch.timeAt(k) - t);
        if (best < 0 || gap < bestGap) {
            best = k;
            bestGap = gap;
        }
    };
    for (const Piece &p : pieces) {
        const int32_t k = firstIndexAtOrAfter(ch, t, p.begin, p.end);
        if (k > p.begin) consider(k - 1);
        if (k < p.end) consider(k);
    }
    return best < 0 ? 0 : ch.valueAt(best);
}

bool StripChart::CursorHasValue(int16_t track) const {
    if (track < 0 || size_t(track) >= m_channels.size()) return false;
    const Channel &ch = m_channels[size_t(track)];
    if (ch.count == 0) return false;
    Pieces pieces;
    shownPieces(ch, pieces);
    // The pieces run in time order: the first holds the earliest time shown.
    return !pieces.empty() && ch.timeAt(pieces.front().begin) <= CursorTime();
}

// ---- layout and drawing ----------------------------------------------------

std::pair<double, double> StripChart::titleSpan(size_t i, int rows, double columnWidth,
                                                const QRectF &rect) const {
    double left = rect.left(), right = rect.right();
    const double half = rows * columnWidth / 2;
    if (i > size_t(rows))
        left = std::max(left,
                        rect.left() + double(m_titles[i - size_t(rows)].x) * rect.width() + half);
    if (i + size_t(rows) < m_titles.size())
        right = std::min(right,
                         rect.left() + double(m_titles[i + size_t(rows)].x) * rect.width() - half);
    return {left, right};
}

StripChart::ColumnText StripChart::fitColumnText(const QPaintDevice *device, double columnWidth,
                                                 const QRectF &rect, double scale) const {
    ColumnText out;
    const QFont base = chartFont();
    QFont bold = base;
    bold.setBold(true);

    // Titles: the fewest lines in all, a title's words wrapped before the
    // titles take turns on two rows, each try in the bold face, then in a
    // smaller one. A word that fits nowhere is cut, the part that tells its
    // title from the others kept.
    constexpr int MostLines = 4;
    std::vector<QStringList> pieces(m_titles.size());
    for (size_t i = 1; i < m_titles.size(); ++i)
        if (m_titles[i].mode != 0) pieces[i] = titlePieces(m_titles[i].caption);
    // A title's width: a column, or two when the titles take turns on two
    // rows; at the chart's edges no more than its neighbours leave.
    out.columnWidth = columnWidth;
    const auto roomOf = [&](size_t i, int rows) {
        const auto [left, right] = titleSpan(i, rows, columnWidth, rect);
        return std::max(std::min(rows * columnWidth, right - left) - 2 * scale, 10.0);
    };
    const auto wrapAll = [&](const QFontMetricsF &fm, int rows) {
        std::vector<QStringList> lines(m_titles.size());
        for (size_t i = 1; i < m_titles.size(); ++i)
            if (!pieces[i].isEmpty()) lines[i] = wrapPieces(pieces[i], fm, roomOf(i, rows));
        return lines;
    };
    const auto mostLines = [](const std::vector<QStringList> &lines) {
        qsizetype most = 1;
        for (const QStringList &l : lines)
            most = std::max(most, l.size());
        return int(most);
    };
    const QFont titleFaces[] = {bold, shrunk(bold)};
    for (int cost = 1; cost <= 2 * MostLines && out.titles.empty(); ++cost) {
        for (int rows = 1; rows <= 2 && out.titles.empty(); ++rows) {
            if (cost % rows != 0 || cost / rows > MostLines) continue;
            for (const QFont &f : titleFaces) {
                const QFontMetricsF fm(f, device);
                std::vector<QStringList> lines = wrapAll(fm, rows);
                bool fit = true;
                for (size_t i = 1; i < lines.size() && fit; ++i)
                    fit = lines[i].size() <= cost / rows && linesFit(lines[i], fm, roomOf(i, rows));
                if (!fit) continue;
                out.titleFont = f;
                out.titleRows = rows;
                out.titleLines = mostLines(lines);
                out.titles = std::move(lines);
                break;
            }
        }
    }
    if (out.titles.empty()) {
        out.titleFont = titleFaces[1];
        out.titleRows = 2;
        const QFontMetricsF fm(out.titleFont, device);
        std::vector<QStringList> lines = wrapAll(fm, 2);
        for (QStringList &l : lines)
            if (l.size() > MostLines) {
                // The last line is kept: it is the unit.
                const QString last = l.takeLast();
                l = l.mid(0, MostLines - 1);
                l.last() += QChar(0x2026);
                l << last;
            }
        // Where each caption starts to differ from the one most like it: a
        // word cut there keeps its start and its end.
        std::vector<qsizetype> differsAt(m_titles.size(), 0);
        for (size_t i = 1; i < m_titles.size(); ++i)
            for (size_t j = 1; j < m_titles.size(); ++j) {
                const QString &a = m_titles[i].caption, &b = m_titles[j].caption;
                if (i == j || a == b) continue;
                qsizetype k = 0;
                while (k < a.size() && k < b.size() && a[k] == b[k])
                    ++k;
                differsAt[i] = std::max(differsAt[i], k);
            }
        const auto cut = [&](size_t i, std::optional<Qt::TextElideMode> mode) {
            QStringList cutLines;
            qsizetype from = 0;
            for (const QString &line : lines[i]) {
                const qsizetype at =
                    std::max<qsizetype>(m_titles[i].caption.indexOf(line, from), 0);
                from = at + line.size();
                const bool differsInside = at < differsAt[i] && differsAt[i] < from;
                cutLines << fm.elidedText(
                    line, mode.value_or(differsInside ? Qt::ElideMiddle : Qt::ElideRight),
                    roomOf(i, 2));
            }
            return cutLines;
        };
        std::vector<QStringList> shown(lines.size());
        for (size_t i = 1; i < lines.size(); ++i)
            shown[i] = cut(i, std::nullopt);
        // Titles cut to the same text: cut elsewhere, the end or the middle
        // kept, until each says which channel it is.
        const auto sameAsAnother = [&](size_t i) {
            for (size_t j = 1; j < shown.size(); ++j)
                if (j != i && shown[j] == shown[i] && m_titles[j].caption != m_titles[i].caption)
                    return true;
            return false;
        };
        for (size_t i = 1; i < shown.size(); ++i) {
            if (!sameAsAnother(i)) continue;
            for (Qt::TextElideMode mode : {Qt::ElideLeft, Qt::ElideMiddle, Qt::ElideRight}) {
                const QStringList before = shown[i];
                shown[i] = cut(i, mode);
                if (!sameAsAnother(i)) break;
                shown[i] = before;
            }
        }
        out.titleLines = mostLines(shown);
        out.titles = std::move(shown);
    }

    // Lines as tall as the tallest face they draw in: a script the title
    // face lacks comes from another, often taller, font.
    out.titleLineHeight = QFontMetricsF(out.titleFont, device).height();
    out.titleAscent = QFontMetricsF(out.titleFont, device).ascent();
    for (const QStringList &title : out.titles)
        for (const QString &line : title) {
            QTextLayout layout(line, out.titleFont, device);
            layout.beginLayout();
            const QTextLine text = layout.createLine();
            layout.endLayout();
            if (!text.isValid()) continue;
            out.titleLineHeight = std::max(out.titleLineHeight, text.height());
            out.titleAscent = std::max(out.titleAscent, text.ascent());
        }

    // Scales: low and high side by side, then on two rows, then staggered
    // over four so each end may reach over a neighbouring column.
    const auto scalesFit = [&](const QFont &f, int rows) {
        const QFontMetricsF fm(f, device);
        const double room = (rows == 4 ? 2 : 1) * columnWidth - 4 * scale;
        for (const Track &t : m_tracks) {
            const double lo = fm.horizontalAdvance(valueLabel(t.min));
            const double hi = fm.horizontalAdvance(valueLabel(t.max));
            if (rows == 1 ? lo + hi + 4 * scale > room : std::max(lo, hi) > room) return false;
        }
        return true;
    };
    const QFont scaleFaces[] = {base, shrunk(base)};
    out.scaleFont = scaleFaces[1];
    out.scaleRows = 4;
    for (int rows : {1, 2, 4}) {
        for (const QFont &f : scaleFaces) {
            if (!scalesFit(f, rows)) continue;
            out.scaleFont = f;
            out.scaleRows = rows;
            return out;
        }
    }
    return out;
}

const StripChart::Layout &StripChart::screenLayout() const {
    if (!screenLayoutValid()) {
        m_layout = computeLayout(this, QRectF(rect()));
        m_layoutGeneration = m_generation;
        m_layoutSize = size();
        // The time labels over the plot and the band under it.
        const double top =
            std::max(0.0, m_layout.plot.top() - QFontMetricsF(chartFont(), this).height());
        m_movingRect = QRectF(0, top, width(), height() - top).toAlignedRect() & rect();
    }
    m_layout.viewEnd = viewEnd();
    m_layout.viewStart = m_layout.viewEnd - m_timeSpan;
    return m_layout;
}

StripChart::Layout StripChart::layoutFor(const QPaintDevice *device, const QRectF &rect) const {
    if (device == this && rect == QRectF(this->rect())) return screenLayout();
    return computeLayout(device, rect);
}

StripChart::Layout StripChart::computeLayout(const QPaintDevice *device, const QRectF &rect) const {
    Layout l;
    l.whole = rect;
    l.scale = device && device->logicalDpiY() > 0 ? device->logicalDpiY() / 96.0 : 1.0;
    const QFontMetricsF fm(chartFont(), device);
    const double margin = 4 * l.scale;
    l.columns = columnLayout();
    const double timeWidth = rect.width() * TimeColumnShare;
    if (l.columns) {
        const double plotWidth = rect.width() - timeWidth - margin;
        l.text = fitColumnText(device, plotWidth / double(std::max<size_t>(m_tracks.size(), 1)),
                               rect, l.scale);
    }

    for (size_t i = 0; i < m_titles.size(); ++i) {
        const Title &t = m_titles[i];
        if (t.mode == 0 || t.caption.isEmpty()) continue;
        const double height = l.columns && i > 0
                                  ? l.text.titleLineHeight * l.text.titleLines * l.text.titleRows
                                  : fm.height();
        l.titleBand = std::max(l.titleBand, double(t.y) * rect.height() + height);
    }
    if (l.titleBand > 0) l.titleBand += 2 * l.scale;

    if (l.columns) {
        const double scaleBand =
            QFontMetricsF(l.text.scaleFont, device).height() * l.text.scaleRows + 2 * l.scale;
        const double top = rect.top() + l.titleBand + scaleBand;
        l.plot = QRectF(rect.left() + timeWidth, top, rect.width() - timeWidth - margin,
                        rect.bottom() - margin - top);
        l.timeAxis = QRectF(rect.left(), top, timeWidth - margin, l.plot.height());
        fitTimeLabels(device, l.timeAxis.width(), 0, l);
    } else {
        const double labelWidth =
            std::max(fm.horizontalAdvance(valueLabel(m_tracks.empty() ? 0 : m_tracks[0].min)),
                     fm.horizontalAdvance(valueLabel(m_tracks.empty() ? 0 : m_tracks[0].max))) +
            3 * margin;
        const double top = rect.top() + l.titleBand + margin + fm.height() / 2;
        const double plotWidth =
            std::max(rect.width() - labelWidth - margin - fm.averageCharWidth() * 3, 1.0);
        fitTimeLabels(device, plotWidth / std::max<int>(m_majorDivisions, 1) * 0.95, plotWidth, l);
        const double axisHeight =
            QFontMetricsF(l.timeFont, device).height() * double(l.timeFormats.size()) +
            fm.height() * 0.4;
        l.plot = QRectF(rect.left() + labelWidth, top, plotWidth,
                        rect.bottom() - axisHeight - margin - top);
        l.timeAxis = QRectF(l.plot.left(), l.plot.bottom(), l.plot.width(), axisHeight);
    }
    if (l.plot.width() < 1) l.plot.setWidth(1);
    if (l.plot.height() < 1) l.plot.setHeight(1);
    placeTitles(device, rect, l);
    l.viewEnd = viewEnd();
    l.viewStart = l.viewEnd - m_timeSpan;
    return l;
}

void StripChart::placeTitles(const QPaintDevice *device, const QRectF &rect, Layout &l) const {
    const QFont font = chartFont();
    QFont bold = font;
    bold.setBold(true);
    const size_t tracks = std::max<size_t>(m_tracks.size(), 1);
    const double room = l.columns
                            ? rect.width() * (1 - TimeColumnShare) / double(tracks) - 2 * l.scale
                            : rect.width();
    l.titles.assign(m_titles.size(), {});
    for (size_t i = 0; i < m_titles.size(); ++i) {
        const Title &t = m_titles[i];
        if (t.mode == 0 || t.caption.isEmpty()) continue;
        const bool column = l.columns && i > 0;
        TitlePlace &p = l.titles[i];
        p.font = i == 0 ? font : column ? l.text.titleFont : bold;
        const QFontMetricsF fm(p.font, device);
        int firstLine = 0;
        if (column && i < l.text.titles.size()) {
            p.lines = l.text.titles[i];
            // Staggered titles take turns on two rows.
            if (l.text.titleRows > 1) firstLine = int((i - 1) % 2) * l.text.titleLines;
        } else {
            const double limit = i == 0 && l.columns ? rect.width() * TimeColumnShare : room;
            p.lines = {fm.elidedText(t.caption, Qt::ElideRight, std::max(limit, 10.0))};
        }
        double w = 0;
        for (const QString &line : p.lines)
            w = std::max(w, fm.horizontalAdvance(line));
        auto [left, right] = std::pair(rect.left(), rect.right());
        if (column)
            std::tie(left, right) = titleSpan(i, l.text.titleRows, l.text.columnWidth, rect);
        double x = rect.left() + double(t.x) * rect.width() - w / 2;
        x = std::clamp(x, left, std::max(left, right - w));
        const double line = column ? l.text.titleLineHeight : fm.height();
        // The time column's title stands on the first baseline of the others.
        p.ascent = l.columns ? std::max(l.text.titleAscent, fm.ascent()) : fm.ascent();
        const double y =
            rect.top() + double(t.y) * rect.height() + l.scale + double(firstLine) * line;
        p.box = QRectF(x, y, w, line * double(p.lines.size()));
    }
}

void StripChart::fitTimeLabels(const QPaintDevice *device, double room, double length,
                               Layout &l) const {
    const QFont font = chartFont();
    // The widest a label gets over a day: hours with both AM and PM, the
    // widest digits.
    const auto widest = [&](const QFont &face, const QStringList &formats) {
        const QFontMetricsF fm(face, device);
        double most = 0;
        for (int h = 0; h < 24; ++h)
            for (int ms : {0, 44, 58})
                for (const QString &f : formats)
                    most = std::max(most, fm.horizontalAdvance(
                                              formatTime((h * 3600 + ms * 61) / SecondsPerDay, f)));
        return most;
    };
    // A smaller face, then AM/PM on a line of its own, before the short form
    // that leaves out what tells morning from afternoon.
    const QStringList whole{m_timeLabelFormat};
    const QStringList lines = formatLines(m_timeLabelFormat);
    const std::pair<QFont, QStringList> tries[] = {
        {font, whole}, {shrunk(font), whole}, {font, lines}, {shrunk(font), lines}};
    for (const auto &[face, formats] : tries) {
        if (widest(face, formats) > room) continue;
        l.timeFont = face;
        l.timeFormats = formats;
        return;
    }
    l.timeFont = shrunk(font);
    l.timeFormats = lines;
    // Along a time axis the labels thin out; only when not even two fit does
    // the short form stand in.
    const bool twoFit = length > 0 && widest(l.timeFont, l.timeFormats) * 2.2 <= length;
    if (!twoFit && !m_shortTimeFormat.isEmpty()) {
        l.timeFont = font;
        l.timeFormats = QStringList{m_shortTimeFormat};
    }
}

std::vector<StripChart::TimeLabel> StripChart::timeLabels(const Layout &l,
                                                          const QPaintDevice *device) const {
    std::vector<TimeLabel> out;
    const int major = std::max<int>(m_majorDivisions, 1);
    const double length = l.columns ? l.plot.height() : l.plot.width();
    const double step = length / major;
    const double span = l.viewEnd - l.viewStart;
    const auto textOf = [&](int k) {
        QStringList lines;
        for (const QString &f : l.timeFormats)
            lines += formatTime(l.viewStart + span * k / major, f);
        return lines.join(QLatin1Char('\n'));
    };
    const QFontMetricsF fm(l.timeFont, device);
    const auto widthOf = [&](const QString &text) {
        double w = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    const double labelHeight = fm.height() * double(l.timeFormats.size());
    int every = 1;
    if (l.columns) {
        while (labelHeight * 1.1 > step * every && every < major)
            ++every;
    } else {
        double w = 0;
        for (int k = 0; k <= major; ++k)
            w = std::max(w, widthOf(textOf(k)));
        while (w * 1.1 > step * every && every < major)
            ++every;
    }
    double lastEnd = -1e300; // labels that would touch the one before are left out
    for (int k = 0; k <= major; k += every) {
        const QString text = textOf(k);
        const double pos = k * step;
        if (l.columns) {
            double y = l.plot.top() + pos - labelHeight / 2;
            y = std::clamp(y, l.timeAxis.top() - fm.height() / 2,
                           std::max(l.timeAxis.top(), l.timeAxis.bottom() - labelHeight));
            if (y < lastEnd) continue;
            lastEnd = y + labelHeight;
            out.push_back({QRectF(l.timeAxis.left(), y, l.timeAxis.width(), labelHeight), text});
        } else {
            const double w = widthOf(text) + 2;
            double x = l.plot.left() + pos - w / 2;
            x = std::clamp(x, l.whole.left(), std::max(l.whole.left(), l.whole.right() - w));
            if (x < lastEnd + fm.averageCharWidth()) continue;
            lastEnd = x + w;
            out.push_back({QRectF(x, l.timeAxis.top(), w, l.timeAxis.height()), text});
        }
    }
    return out;
}

QRectF StripChart::titleRect(int16_t title) const {
    const Layout &l = screenLayout();
    if (title < 0 || size_t(title) >= l.titles.size() || l.titles[size_t(title)].lines.isEmpty())
        return {};
    return l.titles[size_t(title)].box;
}

QString StripChart::shownTitle(int16_t title) const {
    const Layout &l = screenLayout();
    if (title < 0 || size_t(title) >= l.titles.size()) return {};
    return l.titles[size_t(title)].lines.join(QLatin1Char('\n'));
}

QStringList StripChart::printedTitles(const QPaintDevice *device, double left, double top,
                                      double width, double height) const {
    QStringList out;
    const double dpiX = device->logicalDpiX();
    const double dpiY = device->logicalDpiY();
    const Layout l =
        layoutFor(device, QRectF(left * dpiX, top * dpiY, width * dpiX, height * dpiY));
    for (const TitlePlace &p : l.titles)
        out << p.lines.join(QLatin1Char('\n'));
    return out;
}

QStringList StripChart::shownTimeLabels() const {
    QStringList out;
    for (const TimeLabel &label : timeLabels(screenLayout(), this))
        out << label.text;
    return out;
}

bool StripChart::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const Layout &l = screenLayout();
    for (size_t i = 1; i < l.titles.size() && l.columns; ++i) {
        if (l.titles[i].lines.isEmpty() || !l.titles[i].box.contains(help->pos())) continue;
        QToolTip::showText(help->globalPos(), m_titles[i].caption, this,
                           l.titles[i].box.toAlignedRect());
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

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

void StripChart::drawChannel(QPainter &painter, const Channel &ch, const Layout &l,
                             const QRectF &area, double vmin, double vmax, bool vertical) const {
    std::vector<QPointF> fresh;
    int32_t inView = 0;
    const std::vector<QPointF> *line = &fresh;
    if (onScreen(painter, l)) {
        Channel::Trace &t = ch.trace;
        const bool steps = m_plotMode == 0;
        if (!(t.valid && t.viewStart == l.viewStart && t.viewEnd == l.viewEnd && t.vmin == vmin &&
              t.vmax == vmax && t.area == area && t.vertical == vertical && t.steps == steps)) {
            traceChannel(ch, l, area, vmin, vmax, vertical, t.line, t.inView);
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
        traceChannel(ch, l, area, vmin, vmax, vertical, fresh, inView);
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

void StripChart::traceChannel(const Channel &ch, const Layout &l, const QRectF &area, double vmin,
                              double vmax, bool vertical, std::vector<QPointF> &line,
                              int32_t &inView) const {
    line.clear();
    inView = 0;
    if (ch.count == 0) return;
    const double span = l.viewEnd - l.viewStart;
    if (span <= 0) return;
    const double length = vertical ? area.height() : area.width();
    const double perTime = length / span;

    // Each piece from the point before the view to the point after it.
    Pieces pieces;
    shownPieces(ch, pieces);
    for (Piece &piece : pieces) {
        const int32_t begin =
            std::max(piece.begin, firstIndexAtOrAfter(ch, l.viewStart, piece.begin, piece.end) - 1);
        int32_t end =
            std::min(piece.end, firstIndexAtOrAfter(ch, l.viewEnd, piece.begin, piece.end) + 1);
        // Points sharing the end time all belong in view.
        while (end < piece.end && ch.timeAt(end) <= l.viewEnd)
            ++end;
        piece = {begin, end};
        inView += std::max(0, end - begin);
    }
    if (inView == 0) return;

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

    line.reserve(size_t(std::min<double>(double(inView), length * 4 + 8)) + 8);
    const bool steps = m_plotMode == 0;
    double lastEmitted = NAN;
    const auto emitPoint = [&](double timePos, double v) {
        if (steps && !std::isnan(lastEmitted) && !line.empty())
            line.push_back(point(timePos, lastEmitted));
        line.push_back(point(timePos, v));
        lastEmitted = v;
    };

    // One pixel along the time axis keeps its lowest and highest value, in the
    // order they came; a pixel with a single point keeps its exact place.
    const double viewStart = l.viewStart;
    const int32_t cap = int32_t(ch.times.size());
    const double *times = ch.times.data();
    const double *values = ch.values.data();
    const float *blockLow = ch.blockLow.data();
    const float *blockHigh = ch.blockHigh.data();
    constexpr int32_t B = Channel::Block;
    // The run being written holds older points after the newest slot, which
    // its summary leaves out. Within a piece times are ordered, so a run of
    // slots that ends inside a pixel lies wholly in it.
    const int32_t newest = ch.physical(ch.count - 1);
    for (int k = 0; k < 2 * int(pieces.size()); ++k) {
        // A piece's points lie in at most two runs of storage.
        const Piece &piece = pieces[size_t(k / 2)];
        if (piece.end <= piece.begin) continue;
        const int32_t firstSlot = ch.physical(piece.begin);
        const int32_t runOne = std::min(piece.end - piece.begin, cap - firstSlot);
        const bool second = k % 2 == 1;
        const int32_t from = second ? 0 : firstSlot;
        const int32_t to = second ? (piece.end - piece.begin) - runOne : firstSlot + runOne;
        int32_t p = from;
        while (p < to) {
            const double pos = (times[p] - viewStart) * perTime;
            const double bucket = std::floor(pos);
            const double edgeLow = viewStart + bucket / perTime;
            const double edgeHigh = viewStart + (bucket + 1) / perTime;
            const double first = values[p];
            double low = first, high = first;
            int32_t q = p + 1;
            // Kept in registers and free of branches on the values: a noisy
            // trace comes in no order.
            while (q < to) {
                if (q % B == 0 && q + B <= to && times[q + B - 1] < edgeHigh &&
                    !(q <= newest && newest < q + B - 1)) {
                    low = std::min(low, double(blockLow[q / B]));
                    high = std::max(high, double(blockHigh[q / B]));
                    q += B;
                    continue;
                }
                if (!(times[q] < edgeHigh && times[q] >= edgeLow)) break;
                low = std::min(low, values[q]);
                high = std::max(high, values[q]);
                ++q;
            }
            if (q == p + 1) {
                // The latest point stands on the plot's end edge: half a
                // pixel inside, so it shows also when nothing leads to it.
                emitPoint(std::min(pos, length - 0.5), low);
            } else {
                // The extreme nearer the pixel's first value comes first.
                const bool lowFirst = first - low <= high - first;
                // The last pixel may be cut by the plot's edge; keep its line inside.
                const double mid =
                    bucket >= 0 ? std::min(bucket + 0.5, length - 0.5) : bucket + 0.5;
                emitPoint(mid, lowFirst ? low : high);
                if (high != low) emitPoint(mid, lowFirst ? high : low);
            }
            p = q;
        }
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

// ---- mouse -----------------------------------------------------------------

double StripChart::timeAtPosition(const QPointF &pos) const {
    const Layout &l = screenLayout();
    const double f = l.columns ? (pos.y() - l.plot.top()) / l.plot.height()
                               : (pos.x() - l.plot.left()) / l.plot.width();
    return l.viewStart + std::clamp(f, 0.0, 1.0) * (l.viewEnd - l.viewStart);
}

QRectF StripChart::plotRect() const {
    return screenLayout().plot;
}

QRectF StripChart::columnRect(int16_t track) const {
    if (track < 0 || size_t(track) >= m_tracks.size()) return {};
    const Layout &l = screenLayout();
    if (!l.columns) return {};
    const double width = l.plot.width() / double(m_tracks.size());
    return {l.plot.left() + width * track, l.plot.top(), width, l.plot.height()};
}

void StripChart::moveCursorTo(const QPointF &pos) {
    setCursorTime(timeAtPosition(pos));
}

void StripChart::mousePressEvent(QMouseEvent *event) {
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
    if (event->buttons() & Qt::LeftButton) moveCursorTo(event->position());
}

} // namespace strip
