#pragma once
// A strip chart: channels of timed points drawn on tracks against a time axis
// that keeps the latest TimeSpan in view. Members are reached one at a time,
// through CurrentChannel, CurrentTrack and CurrentTitle, as the windows do.
//
// Times are day numbers (days since 1899-12-30, the fraction being the time
// of day). Each channel keeps its latest PointsPerChannel points in a ring;
// AddPoint(i, ...) adds to channel i, which draws on track i.
//
// Two layouts:
//  - Columns: when any track has TrackStyleD 2, the tracks stand side by side
//    as columns to the right of a time column that takes 9% of the width;
//    time runs down the chart (latest at the bottom) and each column has its
//    own TrackMin..TrackMax across. The titles name the columns.
//  - Shared track (otherwise): every channel draws in one plot against the
//    scale of track 0, time running across (latest at the right), as a value
//    between its limit lines.
//
// Style members are kept and read back; the look behind them is ours:
// TitleMode 0 hides a title; ChartOption True marks every point; PlotMode 0
// holds each value until the next point (steps), any other value joins the
// points with lines; TrackSize, TrackStyleA..C, ElementStyle and TitleY's
// use beyond the title's place have no further effect. TitleX and TitleY
// place a title's centre and top as fractions of the chart's width and
// height.
//
// The view ends at the time of the point added last. Times come from the
// local clock, which can step back (end of daylight saving, a time-sync
// correction): the points from such a step on stand for their times, and
// the points before it show only before the first time after the step. So
// the chart, its cursor and its read-outs follow the new points at once,
// and each channel reads as one run of ordered times.
//
// Drawing cost follows the pixels, not the points kept: the points in view
// are reduced to the lowest and highest value per pixel along the time axis
// (two vertices per pixel), the pixels anchored to time so that the screen
// keeps them from tick to tick and extends them by the new points only (see
// StripSeries). Adding a point costs its slot in the ring and its run's
// summary; the layout and the reduction wait for the paint.
//
// Sources: stripchart.cpp the settings, points and cursor; striplayout.cpp
// where things go; strippaint.cpp the drawing; stripseries.h the points and
// their reduction; striptime.h the time label texts.

#include "stillpicture.h"
#include "stripseries.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

class QPainter;

namespace strip {

class StripChart : public QWidget {
    Q_OBJECT
public:
    explicit StripChart(QWidget *parent = nullptr);
    ~StripChart() override;

    // Time axis
    double TimeSpan() const { return m_timeSpan; } // days
    void setTimeSpan(double days);
    int16_t MajorDivisions() const { return m_majorDivisions; }
    void setMajorDivisions(int16_t n);
    int16_t MinorDivisions() const { return m_minorDivisions; } // per major division
    void setMinorDivisions(int16_t n);
    // strftime-style: %I hour 01-12, %H hour 00-23, %M, %S, %p AM/PM,
    // %d %m %y %Y, %%; other characters print as they stand.
    QString TimeLabelFormat() const { return m_timeLabelFormat; }
    void setTimeLabelFormat(const QString &format);
    // Used only when even the full label in a smaller face, AM/PM on a line
    // of its own, does not fit.
    QString ShortTimeFormat() const { return m_shortTimeFormat; }
    void setShortTimeFormat(const QString &format);

    // Channels
    int32_t PointsPerChannel() const { return m_pointsPerChannel; }
    // Keeps the latest points; at most MaxPointsPerChannel.
    void setPointsPerChannel(int32_t points);
    static constexpr int32_t MaxPointsPerChannel = 1 << 20;
    int16_t ChannelCount() const { return int16_t(m_channels.size()); }
    void setChannelCount(int16_t count);
    int16_t CurrentChannel() const { return m_currentChannel; }
    void setCurrentChannel(int16_t channel);
    double ChannelStartTime() const;
    void setChannelStartTime(double day);
    double ChannelSamplePeriod() const; // days
    void setChannelSamplePeriod(double days);

    // Tracks
    int16_t TrackCount() const { return int16_t(m_tracks.size()); }
    void setTrackCount(int16_t count);
    int16_t CurrentTrack() const { return m_currentTrack; }
    void setCurrentTrack(int16_t track);
    double TrackMin() const;
    void setTrackMin(double value);
    double TrackMax() const;
    void setTrackMax(double value);
    double TrackSize() const;
    void setTrackSize(double size);
    int16_t TrackStyleA() const;
    void setTrackStyleA(int16_t style);
    int16_t TrackStyleB() const;
    void setTrackStyleB(int16_t style);
    int16_t TrackStyleC() const;
    void setTrackStyleC(int16_t style);
    int16_t TrackStyleD() const;
    void setTrackStyleD(int16_t style);

    // Titles
    int16_t TitleCount() const { return int16_t(m_titles.size()); }
    void setTitleCount(int16_t count);
    int16_t CurrentTitle() const { return m_currentTitle; }
    void setCurrentTitle(int16_t title);
    QString Caption() const;
    void setCaption(const QString &caption);
    int16_t TitleMode() const;
    void setTitleMode(int16_t mode);
    float TitleX() const;
    void setTitleX(float x);
    float TitleY() const;
    void setTitleY(float y);

    // Style of the element selected last: the current track after a
    // CurrentTrack write, the current title after a CurrentTitle write.
    int16_t ElementStyle() const;
    void setElementStyle(int16_t style);

    // Chart-wide. The font name "SMALL FONTS" gives a small sans-serif face.
    QString FontName() const { return m_fontName; }
    void setFont(const QString &name);
    using QWidget::setFont;
    bool ChartOption() const { return m_chartOption; }
    void setChartOption(bool on);
    int16_t PlotMode() const { return m_plotMode; }
    void setPlotMode(int16_t mode);

    // Adds a point to channel `track` (0-based); false when there is no such
    // channel or the time or value is not a finite number. The chart
    // repaints itself.
    bool AddPoint(int16_t track, double time, double value);
    // Removes every point; the settings stay.
    void ClearChart();
    // Repaints now.
    void Redraw();
    // Draws the chart into the box (inches) on the painter's device, leaving
    // the page and the document to the caller. False when the painter is not
    // active.
    bool PrintChart(QPainter *painter, double left, double top, double width, double height);
    // Copies the chart as a picture to the clipboard.
    void RightClickAction();

    // The time at the cursor: where the user last put it with the left
    // button, or the latest time in view until then.
    double CursorTime() const;
    void setCursorTime(double day);
    // Channel `track`'s value at the point nearest the cursor time; 0 when the
    // channel has no points.
    double CursorValue(int16_t track) const;
    // Whether channel `track` had a value at the cursor time: false before
    // its first point, when there was nothing to read yet.
    bool CursorHasValue(int16_t track) const;

    // Design-time look.
    void setChannelColor(int16_t channel, const QColor &color);
    QColor ChannelColor(int16_t channel) const;
    bool columnLayout() const;

    // Where the points go inside the widget as it is now sized.
    QRectF plotRect() const;
    // Track `track`'s column inside the widget as it is now sized; empty
    // unless the tracks stand as columns.
    QRectF columnRect(int16_t track) const;
    // A title's box and its text as the screen shows it (lines joined by
    // '\n'); empty when the title is not drawn.
    QRectF titleRect(int16_t title) const;
    QString shownTitle(int16_t title) const;
    // The titles (lines joined by '\n', by title index) as PrintChart draws
    // them into that box on device.
    QStringList printedTitles(const QPaintDevice *device, double left, double top, double width,
                              double height) const;
    // The time axis labels as the screen shows them, oldest first.
    QStringList shownTimeLabels() const;
    // Draws the whole chart into rect at the painter's resolution.
    void drawChart(QPainter &painter, const QRectF &rect) const;
    // Bytes held for the points of all channels.
    size_t pointMemoryBytes() const;
    // Points held by channel `channel`, oldest first (tests and read-outs).
    int32_t PointCount(int16_t channel) const;
    double PointTime(int16_t channel, int32_t index) const;
    double PointValue(int16_t channel, int32_t index) const;

    QSize sizeHint() const override { return {480, 300}; }

    // Day number -> text of the time label formats.
    static QString formatTime(double day, const QString &format);

signals:
    // Button: 1 left, 2 right, 4 middle. Shift: 1 Shift, 2 Ctrl, 4 Alt.
    // X and Y in twips from the chart's top left corner.
    void MouseDown(int16_t Button, int16_t Shift, float X, float Y);
    // The cursor moved: its time and channel 0's value there.
    void CursorMove(double time, double value);

protected:
    void paintEvent(QPaintEvent *event) override;
    // A column title's tooltip is its whole caption.
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // The vertices of a reduction's pixels, along the time axis in pixels
    // from an anchor that stays put as the view scrolls: a scroll moves the
    // vertices by an offset, and a tick redoes the pixels at the ends.
    struct Trace {
        std::vector<QPointF> line; // from head on
        std::vector<int64_t> tags; // each vertex's pixel; the point leading in: Lead
        static constexpr int64_t Lead = std::numeric_limits<int64_t>::min();
        size_t head = 0;
        int32_t inView = 0; // points drawn
        // What it was made from; complete when it holds every pixel.
        bool valid = false, complete = false;
        int64_t anchor = 0, rebuilds = -1;
        double step = 0, vmin = 0, vmax = 0;
        QRectF area;
        bool vertical = false, steps = false;
        StripSeries::Bucket front, back;
    };
    // Where a trace's vertices go.
    struct TraceFrame {
        QRectF area;
        bool vertical = false, steps = false;
        double vmin = 0, vmax = 0, step = 1;
        int64_t anchor = 0;
        double valuePos(double v) const;
        QPointF point(double timePos, double v) const;
        // A single point stands at its time, the others of a pixel at its middle.
        double timePos(const StripSeries::Bucket &b, bool single) const;
        void add(Trace &t, const StripSeries::Bucket &b, bool lead, double &lastEmitted) const;
    };
    // A trace as it goes onto the device: offset to the view, its ends kept
    // inside the plot, and what else its pixels depend on.
    struct Placed {
        std::vector<QPointF> points;
        std::vector<int64_t> tags; // as the trace's
        int32_t inView = 0;
        double length = 0; // of the time axis
        double offset = 0;
        QRectF area;
        double vmin = 0, vmax = 0;
        bool vertical = false, marks = false;
        bool ordered = true; // by pixel and along time
        bool lone = false;   // drawn as a dot
        // Where each piece of the line starts: a piece is stroked on its own,
        // so its pixels depend on its vertices only (see placeTrace).
        std::vector<size_t> pieces;
        // The piece's vertices, the next piece's first included.
        size_t pieceEnd(size_t piece) const {
            return piece + 1 < pieces.size() ? pieces[piece + 1] + 1 : points.size();
        }
        // The piece vertex k belongs to.
        size_t pieceOf(size_t k) const {
            return size_t(std::upper_bound(pieces.begin(), pieces.end(), k) - pieces.begin()) - 1;
        }
        bool samePlace(const Placed &o) const {
            return offset == o.offset && area == o.area && vmin == o.vmin && vmax == o.vmax &&
                   vertical == o.vertical && marks == o.marks && length == o.length;
        }
    };
    // A channel's place in the drawing order, and its area.
    struct Slot {
        size_t channel = 0;
        QRectF area;
        double vmin = 0, vmax = 0;
        bool vertical = false;
    };
    struct Channel {
        StripSeries series;
        double startTime = 0;
        double samplePeriod = 0;
        QColor color;
        // The screen's reduction of the points and its trace, both kept
        // from tick to tick.
        mutable StripSeries::Reduction reduction;
        mutable Trace trace;
        // The trace placed for this paint, and as the screen's frame shows it.
        mutable Placed placed, shown;
    };
    struct Track {
        double min = 0;
        double max = 100;
        double size = 0;
        int16_t styleA = 0, styleB = 0, styleC = 0, styleD = 0;
        int16_t elementStyle = 0;
    };
    struct Title {
        QString caption;
        int16_t mode = 1;
        float x = 0.5f;
        float y = 0.0f;
        int16_t elementStyle = 0;
    };
    // How the words of a column layout fit narrow columns: a smaller face,
    // titles wrapped over lines at their words, titles and scales staggered
    // over two rows so each may take the width of two columns.
    struct ColumnText {
        QFont titleFont;
        int titleLines = 1; // the most lines a title takes
        int titleRows = 1;
        double columnWidth = 0;
        double titleLineHeight = 0;
        double titleAscent = 0;
        std::vector<QStringList> titles; // each title's lines, by title index
        QFont scaleFont;
        int scaleRows = 1;
    };
    // A title as drawn: its lines, centred in its box.
    struct TitlePlace {
        QStringList lines;
        QFont font;
        QRectF box;
        double ascent = 0; // of each line, from its top
    };
    struct TimeLabel {
        QRectF box;
        QString text;
    };
    struct Layout {
        QRectF whole;    // the chart's own box
        QRectF plot;     // where the points go
        QRectF timeAxis; // labels of the time axis
        bool columns = false;
        double viewStart = 0, viewEnd = 0;
        double titleBand = 0;
        double scale = 1; // device pixels per screen pixel
        ColumnText text;
        std::vector<TitlePlace> titles; // by title index; empty lines when not drawn
        QStringList timeFormats;        // one per line of a time label
        QFont timeFont;
    };

    // What stays put between ticks (background, grid, scales, titles) and
    // what moves with time (time labels, traces, cursor).
    enum class Pass { Still, Moving };

    Layout layoutFor(const QPaintDevice *device, const QRectF &rect) const;
    Layout computeLayout(const QPaintDevice *device, const QRectF &rect) const;
    // The widget's own layout, laid out again only after a setting or the
    // size changed; its view follows the latest point.
    const Layout &screenLayout() const;
    bool screenLayoutValid() const {
        return m_layoutGeneration == m_generation && m_layoutSize == size();
    }
    void drawPass(QPainter &painter, const QRectF &rect, const Layout &l, Pass pass) const;
    void drawTimeGrid(QPainter &painter, const Layout &l, Pass pass) const;
    // The still parts of the two layouts: grid, scales, borders.
    void drawColumns(QPainter &painter, const Layout &l) const;
    void drawShared(QPainter &painter, const Layout &l) const;
    void drawTitles(QPainter &painter, const Layout &l) const;
    void drawCursor(QPainter &painter, const Layout &l) const;
    std::vector<Slot> drawOrder(const Layout &l) const;
    // Draws the traces clipped to the plot and each to its area: the
    // screen's placed ones (kept), or made afresh from all points. With
    // damage, only there.
    void drawTraces(QPainter &painter, const Layout &l, bool kept,
                    const std::vector<QRect> *damage = nullptr) const;
    // The screen's traces brought up to date and placed for this paint.
    void placeScreenTraces(const Layout &l) const;
    // Brings the screen's frame (still picture and traces) up to date,
    // redrawing only where a placed trace differs from the one shown; false
    // when the traces are better drawn straight onto the widget.
    bool updateFrame(const Layout &l);
    // What was placed for this paint is what the screen now shows.
    void keepShown(const Layout &l) const;
    // Redraws the frame over those stretches of the time axis.
    void drawStretches(const Layout &l, std::vector<std::pair<double, double>> &stretches);
    // Where (time axis, device pixels) now differs from was; false when
    // the two cannot be compared piecemeal.
    static bool changedStretches(const Placed &was, const Placed &now,
                                 std::vector<std::pair<double, double>> &out);
    TraceFrame traceFrame(const Layout &l, const QRectF &area, double vmin, double vmax,
                          bool vertical) const;
    // The trace of the reduction in view: two vertices per pixel at most.
    void traceChannel(const StripSeries::Reduction &r, const TraceFrame &f, int64_t last,
                      Trace &t) const;
    // Brings the screen's trace up to date with what the reduction changed
    // at its ends; false when it must be made afresh.
    bool extendTrace(const StripSeries::Reduction &r, const TraceFrame &f, int64_t last,
                     Trace &t) const;
    void placeTrace(const StripSeries::Reduction &r, const TraceFrame &f, const Layout &l,
                    const Trace &t, Placed &p) const;
    // Pieces [from, to) of p.
    void strokeTrace(QPainter &painter, const QColor &color, const Layout &l, const Placed &p,
                     size_t from, size_t to) const;
    // The trace and its reduction kept up to date with the view.
    void keepTrace(const Channel &ch, const TraceFrame &f, const Layout &l) const;
    // What the painter draws over the traces: time labels, cursor, frame.
    void drawOverlay(QPainter &painter, const QRectF &rect, const Layout &l) const;
    bool onScreen(const QPainter &painter, const Layout &l) const;
    double viewEnd() const;
    double timeAtPosition(const QPointF &pos) const;
    QFont chartFont() const;
    ColumnText fitColumnText(const QPaintDevice *device, double columnWidth, const QRectF &rect,
                             double scale) const;
    // The stretch across the chart a column title may take: inside the chart,
    // short of where the titles beside it in its row may reach.
    std::pair<double, double> titleSpan(size_t title, int rows, double columnWidth,
                                        const QRectF &rect) const;
    void placeTitles(const QPaintDevice *device, const QRectF &rect, Layout &l) const;
    // The time label's face and lines that fit room, AM/PM kept where it can be.
    void fitTimeLabels(const QPaintDevice *device, double room, double length, Layout &l) const;
    std::vector<TimeLabel> timeLabels(const Layout &l, const QPaintDevice *device) const;
    void moveCursorTo(const QPointF &pos);
    // A setting that changes the look: the cached layout and picture go.
    void settingsChanged();
    // The part of the widget that changes as time goes on.
    QRect movingRect() const;

    double m_timeSpan = 60.0 / 86400.0;
    int16_t m_majorDivisions = 5;
    int16_t m_minorDivisions = 1;
    QString m_timeLabelFormat = QStringLiteral("%I:%M:%S%p");
    QString m_shortTimeFormat = QStringLiteral("%I:%M");
    int32_t m_pointsPerChannel = 28800;
    std::vector<Channel> m_channels;
    std::vector<Track> m_tracks;
    std::vector<Title> m_titles;
    int16_t m_currentChannel = 0;
    int16_t m_currentTrack = 0;
    int16_t m_currentTitle = 0;
    bool m_styleToTitle = false;
    QString m_fontName;
    bool m_chartOption = false;
    int16_t m_plotMode = 1;
    double m_latestTime = 0;
    bool m_hasPoints = false;
    double m_cursorTime = 0;
    bool m_cursorSet = false;

    // Caches for the screen: the layout and the still picture, both valid
    // for one settings generation and one size.
    quint64 m_generation = 0;
    mutable Layout m_layout;
    mutable quint64 m_layoutGeneration = ~quint64(0);
    mutable QSize m_layoutSize;
    mutable QRect m_movingRect; // laid out with m_layout
    // What AddPoint queued an update of and no paint has covered yet.
    QRect m_pendingUpdate;
    StillPicture m_still;
    quint64 m_stillGeneration = ~quint64(0);
    // The still picture with the traces over it, as last shown.
    QPixmap m_frame;
    quint64 m_frameGeneration = ~quint64(0);
    bool m_frameWhole = false; // the last paint drew every trace whole
    // The time labels over the still picture's band under them.
    mutable QPixmap m_band;
    mutable QRect m_bandRect;
    mutable QStringList m_bandTexts;
    mutable QStringList m_shownTexts; // of the last paint
    mutable quint64 m_bandGeneration = ~quint64(0);
    mutable QSize m_bandSize;
    bool m_fullRepaint = true;
};

} // namespace strip
