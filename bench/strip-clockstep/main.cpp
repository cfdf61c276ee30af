// One display tick of the time graph's chart (25 tracks as columns, 28,800
// points each, 1600 x 900): a point per track, then the chart drawn into an
// image; and a cursor read-out of every track. Printed as the median over
// the rounds, for a clock that ran straight and for one that stepped back an
// hour halfway through the points kept (end of daylight saving, a time-sync
// correction), in each display period.
//
//   bench_strip_clockstep [--rounds N (default 41)]
//
// Run it under the platform it is meant for (QT_QPA_PLATFORM=offscreen, or
// xvfb-run -a).

#include "strip/stripchart.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int Tracks = 25;
constexpr int Points = 28800;
constexpr double Second = 1.0 / 86400.0;
const double T0 = 45292.0;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    double tickMs;
    double cursorUs;
};

// stepAt: the point after which the clock went back an hour (-1: never).
Figures run(int rounds, int stepAt, double spanSeconds) {
    strip::StripChart c;
    c.setTrackCount(Tracks);
    c.setChannelCount(Tracks);
    c.setTitleCount(Tracks + 1);
    c.setPointsPerChannel(Points);
    c.setTimeSpan(spanSeconds * Second);
    for (int16_t i = 0; i < Tracks; ++i) {
        c.setCurrentTrack(i);
        c.setTrackStyleD(2);
        c.setTrackMin(0);
        c.setTrackMax(1000);
    }
    double t = T0;
    for (int s = 0; s < Points; ++s) {
        if (s == stepAt) t -= 3600 * Second;
        t += Second;
        for (int16_t i = 0; i < Tracks; ++i)
            c.AddPoint(i, t, 500 + 400 * std::sin(s / 300.0 + i));
    }
    QImage image(1600, 900, QImage::Format_RGB32);
    std::vector<double> ticks, cursors;
    volatile double sink = 0;
    for (int r = 0; r < rounds; ++r) {
        t += Second;
        QElapsedTimer clock;
        clock.start();
        for (int16_t i = 0; i < Tracks; ++i)
            c.AddPoint(i, t, 500 + 400 * std::sin(r / 30.0 + i));
        {
            QPainter p(&image);
            c.drawChart(p, QRectF(image.rect()));
        }
        ticks.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.restart();
        for (int16_t i = 0; i < Tracks; ++i)
            sink = sink + c.CursorValue(i);
        cursors.push_back(double(clock.nsecsElapsed()) / 1e3);
    }
    return {median(ticks), median(cursors)};
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int rounds = 41;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QLatin1String("--rounds")); i > 0 && i + 1 < args.size())
        rounds = std::max(1, args[i + 1].toInt());
    std::printf("period    clock           tick (ms)  cursor, 25 tracks (us)\n");
    const struct {
        const char *name;
        double seconds;
    } periods[] = {{"60 sec", 60}, {"1 hour", 3600}, {"8 hours", 8 * 3600}};
    for (const auto &p : periods) {
        for (const bool stepped : {false, true}) {
            const Figures f = run(rounds, stepped ? Points / 2 : -1, p.seconds);
            std::printf("%-9s %-15s %9.2f  %9.1f\n", p.name,
                        stepped ? "stepped back 1h" : "straight", f.tickMs, f.cursorUs);
        }
    }
    return 0;
}
