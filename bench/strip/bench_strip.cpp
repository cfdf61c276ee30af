// A live tick of 25 tracks x 28,800 points at 1600 x 900 (a new point on
// every track, then the widget's repaint), the time graph's layout (tracks as
// columns under one time axis), against:
//   - Qt Charts fed all the points,
//   - Qt Charts fed the strip chart's own min/max-per-pixel decimation,
//   - bare QPainter polylines of that decimation (the cost of the pixels).
// Also the tick that moves the view a pixel on (every trace redrawn whole,
// the worst a tick costs), a tick with a minute in view (every tick moves
// it pixels on), the still repaint (nothing changed since the
// last) and the whole picture drawn afresh. Before that, the time AddPoint takes to load all the
// points.
// Qt Charts is set up as a careful user would: the view shown off screen, a
// 1 px cosmetic pen on every series, no antialiasing on either side, the same
// plot area and columns, OpenGL series where the platform has OpenGL. Every
// draw starts from a cleared image; the sides take turns, one draw each per
// round, each round starting one side further on, and each reports the
// median of its rounds.
//
//   bench_strip [--runs N (>= 5, default 7)] [--save DIR] [--only TEXT]
//
// --only times just the sides whose names hold TEXT (for a profiler).

#include "strip/stripchart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineSeries>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPaintEngine>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QValueAxis>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Tracks = 25;
constexpr int Points = 28800;
constexpr int Width = 1600;
constexpr int Height = 900;
constexpr double Second = 1.0 / 86400.0;
const double T0 = 45292.0;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int argValue(const QStringList &args, const QString &name, int fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

QString argText(const QStringList &args, const QString &name) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

// One polyline as the strip chart hands it to the painter.
struct Polyline {
    QPen pen;
    QRectF clip;
    QPolygonF points;
};

// A paint device that keeps the polylines drawn on it and nothing else.
class PolylineRecorder : public QPaintDevice {
public:
    std::vector<Polyline> lines;

    QPaintEngine *paintEngine() const override { return m_engine.get(); }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth:
            return Width;
        case PdmHeight:
            return Height;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(PolylineRecorder *device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &state) override {
            if (state.state() & DirtyPen) m_pen = state.pen();
        }
        void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
            if (mode != PolylineMode || count < 2) return;
            // On the device, as the painter's transform puts them.
            const QTransform &m = painter()->transform();
            QPolygonF line(count);
            for (int k = 0; k < count; ++k)
                line[k] = m.map(points[k]);
            m_device->lines.push_back({m_pen, m.mapRect(painter()->clipBoundingRect()), line});
        }
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawPoints(const QPoint *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &, const QTextItem &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &,
                       Qt::ImageConversionFlags) override {}

    private:
        PolylineRecorder *m_device;
        QPen m_pen;
    };
    std::unique_ptr<Engine> m_engine = std::make_unique<Engine>(this);
};

// A chart of the same columns and plot area in pixel units.
struct ChartSide {
    QChartView *view = nullptr;
    QChart *chart = nullptr;
    bool opengl = false;
};

ChartSide makeChart(const QRectF &plot, const std::vector<Polyline> &lines,
                    const std::vector<QList<QPointF>> &series, bool opengl) {
    ChartSide side;
    side.opengl = opengl;
    side.chart = new QChart;
    side.chart->legend()->hide();
    side.chart->setAnimationOptions(QChart::NoAnimation);
    side.chart->setBackgroundRoundness(0);
    side.chart->setDropShadowEnabled(false);
    auto *axisX = new QValueAxis;
    auto *axisY = new QValueAxis;
    axisX->setRange(plot.left(), plot.right());
    axisY->setRange(plot.top(), plot.bottom());
    axisY->setReverse(true); // time runs down the columns
    axisX->setTickCount(Tracks + 1);
    axisY->setTickCount(11);
    side.chart->addAxis(axisX, Qt::AlignTop);
    side.chart->addAxis(axisY, Qt::AlignLeft);
    for (size_t i = 0; i < series.size(); ++i) {
        auto *s = new QLineSeries;
        QPen pen(i < lines.size() ? lines[i].pen.color() : QColor(Qt::blue), 1);
        pen.setCosmetic(true);
        s->setPen(pen);
        s->setUseOpenGL(opengl);
        s->replace(series[i]);
        side.chart->addSeries(s);
        s->attachAxis(axisX);
        s->attachAxis(axisY);
    }
    side.view = new QChartView(side.chart);
    side.view->setAttribute(Qt::WA_DontShowOnScreen);
    side.view->setRenderHint(QPainter::Antialiasing, false);
    side.view->setFrameShape(QFrame::NoFrame);
    side.view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side.view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side.view->resize(Width, Height);
    side.view->show();
    QApplication::processEvents();
    side.chart->setPlotArea(plot);
    QApplication::processEvents();
    return side;
}

void drawChartSide(const ChartSide &side, QImage &image) {
    if (side.opengl) {
        // OpenGL series draw in their own surface; grabbing composes it.
        const QImage shot = side.view->grab().toImage();
        QPainter painter(&image);
        painter.drawImage(0, 0, shot);
        return;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    side.view->render(&painter, QRectF(0, 0, Width, Height), side.view->viewport()->rect());
}

bool openGLAvailable() {
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    return surface.isValid() && context.create() && context.makeCurrent(&surface);
}

// The time graph's chart: tracks as columns under one time axis.
void setUpChart(strip::StripChart &chart) {
    chart.setPointsPerChannel(Points);
    chart.setTrackCount(Tracks);
    chart.setChannelCount(Tracks);
    chart.setTitleCount(Tracks + 1);
    chart.setTimeSpan(Points * Second);
    chart.setMajorDivisions(10);
    for (int i = 0; i < Tracks; ++i) {
        chart.setCurrentTrack(int16_t(i));
        chart.setTrackStyleD(2);
        chart.setTrackMin(0);
        chart.setTrackMax(1000);
        chart.setCurrentTitle(int16_t(i + 1));
        chart.setTitleX(float((i + 1 - 0.6) * 0.91 / Tracks + 0.09));
        chart.setCaption(QStringLiteral("T%1").arg(i));
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = std::max(5, argValue(args, QStringLiteral("--runs"), 7));
    const QString saveDir = argText(args, QStringLiteral("--save"));
    const QString only = argText(args, QStringLiteral("--only"));

    // The same random walks for every side.
    std::vector<std::vector<double>> values(Tracks, std::vector<double>(Points));
    QRandomGenerator rng(7);
    for (auto &track : values) {
        double v = 500;
        for (double &x : track) {
            v = std::clamp(v + (rng.generateDouble() - 0.5) * 20, 0.0, 1000.0);
            x = v;
        }
    }

    // The time graph's chart on screen, loaded with every point: into a new
    // chart, whose ring memory the system hands out on first touch, and again
    // into the same chart, its rings full, as a chart that runs for long.
    const auto load = [&values](strip::StripChart &c, double from) {
        QElapsedTimer t;
        t.start();
        for (int p = 0; p < Points; ++p)
            for (int i = 0; i < Tracks; ++i)
                c.AddPoint(int16_t(i), from + p * Second, values[size_t(i)][size_t(p)]);
        return double(t.nsecsElapsed()) / 1e6;
    };
    std::vector<double> loadNewMs, loadFullMs, touchMs;
    size_t ringBytes = 0;
    {
        // Kept to the end, so every new chart takes memory not used before.
        std::vector<std::unique_ptr<strip::StripChart>> loaded;
        std::vector<std::vector<char>> touched;
        // Every loaded chart stays in memory: a few rounds are enough.
        const int loadRuns = std::min(runs, only.isEmpty() ? 15 : 1);
        for (int r = 0; r < loadRuns; ++r) {
            auto &c = *loaded.emplace_back(std::make_unique<strip::StripChart>());
            setUpChart(c);
            c.setAttribute(Qt::WA_DontShowOnScreen);
            c.resize(Width, Height);
            c.show();
            QApplication::processEvents();
            loadNewMs.push_back(load(c, T0));
            loadFullMs.push_back(load(c, T0 + Points * Second));
            QApplication::processEvents();
            ringBytes = c.pointMemoryBytes();
            QElapsedTimer t;
            t.start();
            touched.emplace_back(ringBytes, char(1));
            touchMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }

    strip::StripChart chart;
    setUpChart(chart);
    load(chart, T0);

    // The strip chart's decimated polylines, exactly as it draws them.
    PolylineRecorder recorder;
    {
        QPainter painter(&recorder);
        chart.drawChart(painter, QRectF(0, 0, Width, Height));
    }
    const std::vector<Polyline> &lines = recorder.lines;
    // A track's line comes in pieces; joined again, one line a track, for
    // Qt Charts (the joints are each piece's first vertex again).
    std::vector<Polyline> tracks;
    for (const Polyline &l : lines) {
        if (!tracks.empty() && tracks.back().clip == l.clip && tracks.back().pen == l.pen)
            tracks.back().points += l.points.mid(1);
        else
            tracks.push_back(l);
    }
    if (tracks.size() != size_t(Tracks)) {
        std::fprintf(stderr, "expected %d tracks' lines from the strip chart, got %zu\n", Tracks,
                     tracks.size());
        return 1;
    }
    QRectF plot;
    size_t decimatedPoints = 0;
    for (const Polyline &l : lines) {
        plot = plot.united(l.clip);
        decimatedPoints += size_t(l.points.size());
    }

    // Qt Charts in the same pixel frame: each track in its column, time down.
    std::vector<QList<QPointF>> allPoints(Tracks), decimated(Tracks);
    for (int i = 0; i < Tracks; ++i) {
        const QRectF col = tracks[size_t(i)].clip;
        QList<QPointF> &pts = allPoints[size_t(i)];
        pts.reserve(Points);
        for (int p = 0; p < Points; ++p)
            pts.append(QPointF(col.left() + values[size_t(i)][size_t(p)] / 1000.0 * col.width(),
                               plot.top() + (p + 1) * plot.height() / Points));
        decimated[size_t(i)] =
            QList<QPointF>(tracks[size_t(i)].points.begin(), tracks[size_t(i)].points.end());
    }
    const bool gl = openGLAvailable();
    // Set up only when timed: loading the points takes a while.
    const auto timed = [&only](const char *name) {
        return only.isEmpty() || QString::fromLatin1(name).contains(only);
    };
    const bool charts = timed("Qt Charts, all points") || timed("Qt Charts, decimated") ||
                        timed("Qt Charts OpenGL, all points") ||
                        timed("Qt Charts OpenGL, decimated");
    ChartSide chartsAll, chartsDecimated, chartsAllGL, chartsDecimatedGL;
    if (charts) {
        chartsAll = makeChart(plot, tracks, allPoints, false);
        chartsDecimated = makeChart(plot, tracks, decimated, false);
    }
    if (gl && charts) {
        chartsAllGL = makeChart(plot, tracks, allPoints, true);
        chartsDecimatedGL = makeChart(plot, tracks, decimated, true);
    }

    struct Side {
        const char *name;
        std::function<void(QImage &)> draw;
        std::vector<double> ms;
    };
    std::vector<Side> sides;
    const auto add = [&sides, &timed](const char *name, std::function<void(QImage &)> draw) {
        if (timed(name)) sides.push_back(Side{name, std::move(draw), {}});
    };
    // What a tick costs on screen: a point on every track, then the widget's
    // own repaint, which redraws the traces where the tick changed them on
    // its kept frame, copies that and draws the labels over it. The view
    // scrolls a second a tick, about a 33rd of a pixel; the tick that moves
    // it a whole pixel on redraws every trace.
    chart.setAttribute(Qt::WA_DontShowOnScreen);
    chart.resize(Width, Height);
    chart.show();
    int tick = 0;
    double now = T0 + Points * Second;
    const auto tickBy = [&](double seconds, QImage &image) {
        now += seconds * Second;
        for (int i = 0; i < Tracks; ++i)
            chart.AddPoint(int16_t(i), now, values[size_t(i)][size_t(tick % Points)]);
        ++tick;
        chart.render(&image);
    };
    add("strip chart live tick", [&](QImage &image) { tickBy(1, image); });
    // A minute in view: every tick moves the view pixels on, and the
    // traces are drawn straight onto the widget.
    strip::StripChart minute;
    setUpChart(minute);
    minute.setTimeSpan(60 * Second);
    load(minute, T0);
    minute.setAttribute(Qt::WA_DontShowOnScreen);
    minute.resize(Width, Height);
    minute.show();
    int minuteTick = 0;
    add("strip chart tick, a minute shown", [&](QImage &image) {
        const double t = T0 + (Points + minuteTick) * Second;
        for (int i = 0; i < Tracks; ++i)
            minute.AddPoint(int16_t(i), t, values[size_t(i)][size_t(minuteTick % Points)]);
        ++minuteTick;
        minute.render(&image);
    });
    const double pixelSeconds = std::ceil(double(Points) / plot.height());
    add("strip chart tick, a pixel on", [&](QImage &image) { tickBy(pixelSeconds, image); });
    add("strip chart still repaint", [&](QImage &image) { chart.render(&image); });
    add("bare polylines", [&](QImage &image) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const Polyline &l : lines) {
            painter.setClipRect(l.clip);
            painter.setPen(l.pen);
            painter.drawPolyline(l.points);
        }
    });
    // The whole picture drawn afresh (a printout, a first paint), and where
    // that goes: the same calls on a device that keeps the polylines and
    // draws no pixels (decimation, layout, text shaping).
    add("strip chart full draw", [&](QImage &image) {
        QPainter painter(&image);
        chart.drawChart(painter, QRectF(0, 0, Width, Height));
    });
    PolylineRecorder noPixels;
    add("strip chart without pixels", [&](QImage &) {
        noPixels.lines.clear();
        QPainter painter(&noPixels);
        chart.drawChart(painter, QRectF(0, 0, Width, Height));
    });
    add("Qt Charts, all points", [&](QImage &image) { drawChartSide(chartsAll, image); });
    add("Qt Charts, decimated", [&](QImage &image) { drawChartSide(chartsDecimated, image); });
    if (gl) {
        add("Qt Charts OpenGL, all points",
            [&](QImage &image) { drawChartSide(chartsAllGL, image); });
        add("Qt Charts OpenGL, decimated",
            [&](QImage &image) { drawChartSide(chartsDecimatedGL, image); });
    }

    QImage image(Width, Height, QImage::Format_RGB32);
    for (Side &s : sides) { // the first draw lays out and warms caches
        image.fill(Qt::white);
        s.draw(image);
        if (!saveDir.isEmpty()) {
            QDir().mkpath(saveDir);
            image.save(saveDir + QLatin1Char('/') +
                       QString::fromLatin1(s.name).replace(QRegularExpression("[^A-Za-z]+"), "-") +
                       QStringLiteral(".png"));
        }
    }
    // Each round starts one side further on, so that no side always follows
    // the one that leaves the caches coldest.
    for (int r = 0; r < runs; ++r) {
        for (size_t k = 0; k < sides.size(); ++k) {
            Side &s = sides[(k + size_t(r)) % sides.size()];
            image.fill(Qt::white);
            QElapsedTimer t;
            t.start();
            s.draw(image);
            s.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }

    std::printf("points: %d tracks x %d = %d, image %d x %d, %d rounds, platform %s, OpenGL %s\n",
                Tracks, Points, Tracks * Points, Width, Height, runs,
                qPrintable(QGuiApplication::platformName()),
                gl ? "available (OpenGL series timed too)" : "not available on this platform");
    std::printf("strip chart decimation: %zu points drawn in %zu polylines, plot %.0f x %.0f\n",
                decimatedPoints, lines.size(), plot.width(), plot.height());
    const auto verdict = [](bool ok) { return ok ? "met" : "NOT met"; };
    std::printf("load 720 K points (%d x %d AddPoint calls, chart on screen): %.1f ms into a new "
                "chart (goal < 50 ms: %s)\n",
                Tracks, Points, median(loadNewMs), verdict(median(loadNewMs) < 50));
    std::printf("  the system's first touch of as much fresh memory (%.1f MB, the rings), "
                "timed alone: %.1f ms\n",
                double(ringBytes) / (1024.0 * 1024.0), median(touchMs));
    std::printf("  again into the same chart, its rings full: %.1f ms\n", median(loadFullMs));
    std::map<std::string, double> medians;
    for (const Side &side : sides) {
        medians[side.name] = median(side.ms);
        std::printf("  %-34s median %9.2f ms\n", side.name, medians[side.name]);
    }
    if (!only.isEmpty()) return 0;
    // An OpenGL variant competes with its raster twin: the faster counts.
    const auto fastest = [&medians](const char *raster, const char *openGL) {
        const auto g = medians.find(openGL);
        return g == medians.end() ? medians[raster] : std::min(medians[raster], g->second);
    };
    const double strip = medians["strip chart live tick"];
    const double bare = medians["bare polylines"];
    const double all = fastest("Qt Charts, all points", "Qt Charts OpenGL, all points");
    const double dec = fastest("Qt Charts, decimated", "Qt Charts OpenGL, decimated");
    std::printf("live tick %.2f ms, still repaint %.2f ms; the goals below use the live tick\n",
                strip, medians["strip chart still repaint"]);
    std::printf("strip chart full draw / bare polylines: %.2fx (for reading)\n",
                medians["strip chart full draw"] / bare);
    std::printf("tick a pixel on / bare polylines: %.2fx (for reading: every trace redrawn)\n",
                medians["strip chart tick, a pixel on"] / bare);
    std::printf("Qt Charts all points / live tick: %6.1fx (goal >= 20x: %s)\n", all / strip,
                verdict(all / strip >= 20));
    std::printf("Qt Charts decimated / live tick:  %6.2fx (goal >= 2x: %s)\n", dec / strip,
                verdict(dec / strip >= 2));
    std::printf("live tick / bare polylines:       %6.2fx (goal <= 1.25x: %s)\n", strip / bare,
                verdict(strip / bare <= 1.25));
    const double mb = double(chart.pointMemoryBytes()) / (1024.0 * 1024.0);
    std::printf("strip chart point memory: %.2f MB (goal < 25 MB: %s)\n", mb, verdict(mb < 25));
    return 0;
}
