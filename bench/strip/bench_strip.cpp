// Full redraw of 25 tracks x 28,800 points at 1600 x 900 into an image: the
// strip chart against Qt Charts drawing the same points as line series.
// Prints both medians, their ratio and the memory the strip chart holds for
// the points.
//
//   bench_strip [--runs N] [--charts-runs N]

#include "strip/stripchart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QElapsedTimer>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QRandomGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cstdio>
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

template <class Draw> std::vector<double> timeRuns(int runs, Draw &&draw) {
    QImage image(Width, Height, QImage::Format_RGB32);
    draw(image); // first draw lays out and warms caches
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        draw(image);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

int argValue(const QStringList &args, const QString &name, int fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = argValue(args, QStringLiteral("--runs"), 21);
    const int chartsRuns = argValue(args, QStringLiteral("--charts-runs"), 7);

    // The same random walks for both.
    std::vector<std::vector<double>> values(Tracks, std::vector<double>(Points));
    QRandomGenerator rng(7);
    for (auto &track : values) {
        double v = 500;
        for (double &x : track) {
            v = std::clamp(v + (rng.generateDouble() - 0.5) * 20, 0.0, 1000.0);
            x = v;
        }
    }

    // The time graph's chart: tracks as columns under one time axis.
    strip::StripChart chart;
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
    QElapsedTimer fill;
    fill.start();
    for (int p = 0; p < Points; ++p)
        for (int i = 0; i < Tracks; ++i)
            chart.AddPoint(int16_t(i), T0 + p * Second, values[size_t(i)][size_t(p)]);
    const double fillMs = double(fill.nsecsElapsed()) / 1e6;

    const auto ours = timeRuns(runs, [&](QImage &image) {
        QPainter painter(&image);
        chart.drawChart(painter, QRectF(0, 0, Width, Height));
    });

    // Qt Charts with the same points, one line series per track.
    auto *qchart = new QChart;
    qchart->legend()->hide();
    qchart->setAnimationOptions(QChart::NoAnimation);
    auto *axisX = new QValueAxis;
    auto *axisY = new QValueAxis;
    axisX->setRange(0, Points);
    axisY->setRange(0, 1000);
    qchart->addAxis(axisX, Qt::AlignBottom);
    qchart->addAxis(axisY, Qt::AlignLeft);
    for (int i = 0; i < Tracks; ++i) {
        auto *series = new QLineSeries;
        QList<QPointF> pts;
        pts.reserve(Points);
        for (int p = 0; p < Points; ++p)
            pts.append(QPointF(p, values[size_t(i)][size_t(p)]));
        series->replace(pts);
        qchart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    }
    QChartView view(qchart);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.resize(Width, Height);
    qchart->resize(Width, Height);
    const auto theirs = timeRuns(chartsRuns, [&](QImage &image) {
        QPainter painter(&image);
        view.render(&painter, QRectF(0, 0, Width, Height), QRect(0, 0, Width, Height));
    });

    const double a = median(ours);
    const double b = median(theirs);
    std::printf("points: %d tracks x %d = %d, image %d x %d\n", Tracks, Points, Tracks * Points,
                Width, Height);
    std::printf("strip chart fill (AddPoint of all points): %.1f ms\n", fillMs);
    std::printf("strip chart redraw median: %.2f ms (%d runs)\n", a, runs);
    std::printf("Qt Charts redraw median:   %.2f ms (%d runs)\n", b, chartsRuns);
    std::printf("ratio Qt Charts / strip chart: %.1fx (goal >= 20x)\n", a > 0 ? b / a : 0.0);
    std::printf("strip chart point memory: %.2f MB (goal < 25 MB)\n",
                double(chart.pointMemoryBytes()) / (1024.0 * 1024.0));
    return 0;
}
