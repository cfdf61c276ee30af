// The strip chart: the point ring and its reduction per pixel, ClearChart, the cursor read-outs,
// the time labels, the drawing of many points and PrintChart's box on a page.

#include "pdftext.h"
#include "screenshots.h"
#include "strip/numled.h"
#include "strip/stillpicture.h"
#include "strip/stripchart.h"
#include "strip/stripcommon.h"
#include "strip/stripseries.h"
#include "tempenv.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>

using ovixtest::keepForViewing;
using ovixtest::pdfWords;
using strip::StripChart;
using strip::StripSeries;
using Word = ovixtest::PdfWord;

namespace {

// Exercises the strip chart at three levels: StripSeries alone, appending points and reducing them
// into one bucket per pixel with an optional lead point; StripChart's API for the point ring,
// ClearChart, the cursor, time labels, NumLED and PrintChart; and its pixels. Pixel tests draw
// with drawChart into a QImage, grab the shown widget or read the window off the screen, and
// compare with freshDraw, a draw from nothing, so any picture, trace or reduction the widget keeps
// between paints must give that same image. Times are day numbers, Second being one second in
// days. The helpers scale channel 1 to 0..100 in blue, render at 400 × 300 and find the rows
// around a value so tests can count blue pixels there.
constexpr double Second = 1.0 / 86400.0;
// The .5 is half a day, so formatTime of T0 plus 20.4 seconds reads 12:00:20 in the cursor test.
const double T0 = 45292.5; // 2024-01-01 12:00:00

// QRect's right() and bottom() are inclusive, so the loops visit exactly width × height pixels;
// the area must lie inside the image. Only pixels equal to the colour count, so blended edge
// pixels are not counted.
int countColour(const QImage &image, const QRect &area, const QColor &colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour) ++n;
    return n;
}

// Pure blue, the colour tests give the channel whose pixels they count.
const QColor Blue(0, 0, 255);

// Channel 1 in blue on a 0..100 scale.
void scaleTo100(StripChart &c) {
    c.setCurrentTrack(0);
    c.setTrackMin(0);
    c.setTrackMax(100);
    c.setChannelColor(1, Blue);
}

// The chart drawn on a 400 x 300 image, and where its plot lies there.
QImage rendered(StripChart &c, QRectF &plot) {
    // The chart is drawn at the image's own rect first; the widget is then resized to the same 400
    // × 300 so that plotRect gives the plot's place in that image.
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        c.drawChart(p, QRectF(image.rect()));
    }
    c.resize(image.size());
    plot = c.plotRect();
    return image;
}

// The rows of the plot within 4 of a value on the 0..100 scale, across the plot.
QRect valueBand(const QRectF &plot, double value) {
    // Value v maps to row bottom − height × v / 100, so higher values sit higher. Example: bottom
    // 280, height 250, value 95: the top uses 99, 280 − 247.5 = 32.5, truncated to 32 then plus 1
    // gives 33; the bottom uses 91, giving 52. Both ends are clamped to 0..100 so a band near the
    // scale's edge stays inside the plot.
    const int top = int(plot.bottom() - plot.height() * std::min(value + 4, 100.0) / 100) + 1;
    const int bottom = int(plot.bottom() - plot.height() * std::max(value - 4, 0.0) / 100);
    // Columns run from the plot's left edge to one past its right, truncated to whole pixels.
    return QRect(QPoint(int(plot.left()), top), QPoint(int(plot.right()) + 1, bottom));
}

// The chart drawn afresh at its size, nothing kept from before.
QImage freshDraw(const StripChart &c) {
    // The image is left unfilled, so comparisons against it hold only if drawChart paints every
    // pixel of the rectangle.
    QImage image(c.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    c.drawChart(painter, QRectF(image.rect()));
    return image;
}

// A bucket as the tests write it: pixel, lowest, highest, first, points.
struct Pixel {
    // The pixel number, time divided by the step: with step 1 a point at 2.25 lands in pixel 2.
    int64_t index;
    float low, high, first;
    // Number of points that fell in the pixel.
    int32_t count;
    // Defaulted equality compares every field, floats exactly, which QCOMPARE on QList<Pixel>
    // needs.
    bool operator==(const Pixel &) const = default;
};

// Keeps only the five fields the data tables write; last, lastTime, the sequence numbers and the
// lead are left out.
QList<Pixel> pixelsOf(const StripSeries::Reduction &r) {
    QList<Pixel> out;
    for (const StripSeries::Bucket &b : r.buckets)
        out.push_back({b.index, b.low, b.high, b.first, b.count});
    return out;
}

// What a reduction kept, in full, to compare a kept one with a fresh one.
QString dump(const StripSeries::Reduction &r) {
    // Prints every Bucket field, lastTime in 17 significant digits so two different doubles never
    // print alike and a kept and a fresh reduction can be compared exactly as text.
    const auto one = [](const StripSeries::Bucket &b) {
        return QStringLiteral("%1:%2/%3/%4/%5 n%6 t%7 #%8-%9")
            .arg(b.index)
            .arg(b.first)
            .arg(b.low)
            .arg(b.high)
            .arg(b.last)
            .arg(b.count)
            .arg(b.lastTime, 0, 'g', 17)
            .arg(b.firstSequence)
            .arg(b.lastSequence);
    };
    // The lead comes first, or "no lead", so a difference in its presence alone makes two dumps
    // differ.
    QStringList out{r.lead ? QStringLiteral("lead ") + one(*r.lead) : QStringLiteral("no lead")};
    for (const StripSeries::Bucket &b : r.buckets)
        out << one(b);
    return out.join(QLatin1Char('\n'));
}

} // namespace

// QTest::addColumn and QFETCH of QList<Pixel> need Pixel registered as a metatype.
Q_DECLARE_METATYPE(Pixel)

class TestStrip : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every other slot; the PDF test writes under m_env.
    void initTestCase() { QVERIFY(m_env.isValid()); }

    // With room for 5, seven points valued 0, 10, ..., 60 leave 20..60: index 0 is the oldest
    // point kept, and its time moves with it to T0 + 2 s. Channel 0 was never written and stays
    // empty.
    void ringDropsTheOldestPoint() {
        StripChart c;
        c.setPointsPerChannel(5);
        for (int i = 0; i < 7; ++i)
            QVERIFY(c.AddPoint(1, T0 + i * Second, i * 10.0));
        QCOMPARE(c.PointCount(1), 5);
        QCOMPARE(c.PointValue(1, 0), 20.0);
        QCOMPARE(c.PointValue(1, 4), 60.0);
        QCOMPARE(c.PointTime(1, 0), T0 + 2 * Second);
        QCOMPARE(c.PointCount(0), 0);
        // Shrinking the ring keeps the latest points.
        c.setPointsPerChannel(2);
        // Shrinking from 5 to 2 keeps 50 and 60; the next point, 70, then pushes 50 out so index 0
        // reads 60.
        QCOMPARE(c.PointCount(1), 2);
        QCOMPARE(c.PointValue(1, 0), 50.0);
        QCOMPARE(c.PointValue(1, 1), 60.0);
        c.AddPoint(1, T0 + 7 * Second, 70.0);
        QCOMPARE(c.PointValue(1, 0), 60.0);
        // No such channel.
        QVERIFY(!c.AddPoint(3, T0, 1.0));
        // A chart left at its default channel count takes 0..2, as other tests write all three,
        // and refuses 3 and -1.
        QVERIFY(!c.AddPoint(-1, T0, 1.0));
        // A NaN value is refused too, and none of the three refusals changes the count of 2.
        QVERIFY(!c.AddPoint(1, T0, std::nan("")));
        QCOMPARE(c.PointCount(1), 2);
    }

    // A shift's worth: 25 channels × 28800 points = 720000, and the bound of 25 MiB (26214400
    // bytes) allows about 36 bytes per point including overhead. Ten extra points per channel push
    // the first ten out, so index 0 of channel 24 reads 10.
    void ringHoldsWholeShiftCompactly() {
        StripChart c;
        c.setPointsPerChannel(28800);
        c.setChannelCount(25);
        for (int16_t ch = 0; ch < 25; ++ch)
            for (int i = 0; i < 28800 + 10; ++i)
                c.AddPoint(ch, T0 + i * Second, i);
        QCOMPARE(c.PointCount(24), 28800);
        QCOMPARE(c.PointValue(24, 0), 10.0);
        QVERIFY(c.pointMemoryBytes() < 25u * 1024 * 1024);
    }

    // Sets one setting of each kind (chart-wide, per track, per title and per channel), adds 50
    // points over channels 0..3, then checks that ClearChart empties every channel and keeps each
    // setting.
    void clearChartKeepsTheSettings() {
        StripChart c;
        c.setTrackCount(4);
        c.setChannelCount(4);
        c.setPointsPerChannel(100);
        c.setTimeSpan(600 * Second);
        c.setMajorDivisions(10);
        c.setMinorDivisions(2);
        c.setTimeLabelFormat(QStringLiteral("%I:%M%p"));
        c.setCurrentTrack(2);
        c.setTrackMin(-5);
        c.setTrackMax(250);
        c.setTrackStyleD(2);
        c.setElementStyle(3);
        c.setTitleCount(3);
        c.setCurrentTitle(1);
        c.setCaption(QStringLiteral("WOB(klb)"));
        c.setTitleX(0.3f);
        c.setCurrentChannel(1);
        c.setChannelSamplePeriod(2 * Second);
        // Point i goes to channel i % 4: thirteen each to channels 0 and 1, twelve to 2 and 3.
        for (int i = 0; i < 50; ++i)
            c.AddPoint(int16_t(i % 4), T0 + i * Second, i);

        c.ClearChart();
        for (int16_t ch = 0; ch < 4; ++ch)
            QCOMPARE(c.PointCount(ch), 0);
        QCOMPARE(c.TrackCount(), 4);
        QCOMPARE(c.ChannelCount(), 4);
        QCOMPARE(c.PointsPerChannel(), 100);
        QCOMPARE(c.TimeSpan(), 600 * Second);
        QCOMPARE(c.MajorDivisions(), 10);
        QCOMPARE(c.MinorDivisions(), 2);
        QCOMPARE(c.TimeLabelFormat(), QStringLiteral("%I:%M%p"));
        // Per-track getters read the current track, so track 2 is selected again to read its own
        // values.
        c.setCurrentTrack(2);
        QCOMPARE(c.TrackMin(), -5.0);
        QCOMPARE(c.TrackMax(), 250.0);
        QCOMPARE(c.TrackStyleD(), 2);
        QCOMPARE(c.ElementStyle(), 3);
        // TrackStyleD 2 is the style these tests use for side-by-side columns, and columnLayout
        // still reports it after the clear.
        QVERIFY(c.columnLayout());
        c.setCurrentTitle(1);
        QCOMPARE(c.Caption(), QStringLiteral("WOB(klb)"));
        QCOMPARE(c.TitleX(), 0.3f);
        QCOMPARE(c.TitleCount(), 3);
        c.setCurrentChannel(1);
        QCOMPARE(c.ChannelSamplePeriod(), 2 * Second);
        // And it takes points again.
        QVERIFY(c.AddPoint(0, T0, 1));
        QCOMPARE(c.PointCount(0), 1);
    }

    // 61 points per channel, one a second; channel 1 reads 1.5 per second, so its cursor value
    // tells which point was found: 90 at 60 s, 30 at 20 s, 45 at 30 s.
    void cursorReadsTheNearestPoint() {
        StripChart c;
        c.resize(600, 300);
        c.setTimeSpan(60 * Second);
        for (int i = 0; i <= 60; ++i) {
            c.AddPoint(0, T0 + i * Second, 100);
            c.AddPoint(1, T0 + i * Second, i * 1.5);
            c.AddPoint(2, T0 + i * Second, 0);
        }
        // Before the user puts it anywhere the cursor stands at the latest time.
        QCOMPARE(c.CursorTime(), T0 + 60 * Second);
        // With the cursor never set it follows the latest point, T0 + 60 s, where channel 1 is 60
        // × 1.5 = 90.
        QCOMPARE(c.CursorValue(1), 90.0);

        QSignalSpy moves(&c, &StripChart::CursorMove);
        // 20.4 s picks the nearest point, at 20 s, and emits CursorMove once.
        c.setCursorTime(T0 + 20.4 * Second);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(c.CursorValue(1), 30.0);
        QCOMPARE(c.CursorValue(0), 100.0);
        QCOMPARE(c.CursorValue(7), 0.0); // no such track
        // Formatting rounds to whole seconds, so 20.4 s shows as 20.
        QCOMPARE(StripChart::formatTime(c.CursorTime(), QStringLiteral("%H:%M:%S")),
                 QStringLiteral("12:00:20"));

        // A left click halfway along the plot puts the cursor halfway in time.
        c.show();
        // Mouse events and plotRect need the shown widget at its 600 × 300 size.
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QSignalSpy downs(&c, &StripChart::MouseDown);
        const QRectF plot = c.plotRect();
        // Halfway across the plot is 30 s of the 0..60 s view, allowed 0.6 s either side, where
        // channel 1 reads 45. MouseDown then carries 1 for the left button and 1 for Shift held.
        QTest::mouseClick(&c, Qt::LeftButton, Qt::ShiftModifier,
                          QPoint(int(plot.left() + plot.width() / 2), int(plot.center().y())));
        QCOMPARE(downs.count(), 1);
        QCOMPARE(downs.at(0).at(0).value<int16_t>(), int16_t(1));
        QCOMPARE(downs.at(0).at(1).value<int16_t>(), int16_t(1));
        QCOMPARE(moves.count(), 2);
        QVERIFY(std::fabs(c.CursorTime() - (T0 + 30 * Second)) < 0.6 * Second);
        QCOMPARE(c.CursorValue(1), 45.0);

        // The right button only reports; the window then asks for the action.
        QTest::mouseClick(&c, Qt::RightButton, {}, plot.center().toPoint());
        QCOMPARE(downs.count(), 2);
        // The right button reports 2 and leaves the cursor, so CursorMove stays at 2.
        QCOMPARE(downs.at(1).at(0).value<int16_t>(), int16_t(2));
        QCOMPARE(moves.count(), 2);
        QApplication::clipboard()->clear();
        // RightClickAction puts the chart's picture on the clipboard at the widget's size.
        c.RightClickAction();
        QCOMPARE(QApplication::clipboard()->image().size(), c.size());
    }

    // Points are appended out of time order: 0, T0, then T0 − 10 s. The cursor at T0 − 9 s is 1 s
    // from the last point and 9 s from T0, so it reads 9; at day 1 it is nearest time 0 and reads
    // 5. The nearest point is found by time, not by its place in the ring.
    void cursorOnUnorderedTimes() {
        // Points plotted before the first tick carry time 0.
        StripChart c;
        c.AddPoint(1, 0, 5);
        c.AddPoint(1, T0, 7);
        c.AddPoint(1, T0 - 10 * Second, 9);
        c.setCursorTime(T0 - 9 * Second);
        QCOMPARE(c.CursorValue(1), 9.0);
        c.setCursorTime(1);
        QCOMPARE(c.CursorValue(1), 5.0);
    }

    // The local clock steps (end of daylight saving, a time-sync correction)
    // while a point a second comes in, value i at the i-th: after each point
    // the view ends at it, its value is drawn at the right end of the plot
    // and the cursor reads it.
    void clockStepsShowNewValuesAtOnce_data() {
        QTest::addColumn<QList<int>>("stepAt"); // points at which the clock steps
        QTest::addColumn<QList<int>>("stepBy"); // seconds it steps by there
        QTest::addColumn<int>("ring");          // points kept per channel
        QTest::addColumn<int>("oldSecond");     // a second of the clock before any
        QTest::addColumn<double>("oldValue");   // step and what the chart reads there
        const QList<int> none;
        // stepAt and stepBy pair by position; oldSecond −1 skips the check of old values. In "back
        // two seconds" point 30 lands at T0 + 28 s, before point 29, while second 10 still reads
        // 10.
        QTest::newRow("straight") << none << none << 28800 << 10 << 10.0;
        QTest::newRow("forward an hour")
            << QList<int>{30} << QList<int>{3600} << 28800 << 10 << 10.0;
        QTest::newRow("back an hour") << QList<int>{30} << QList<int>{-3600} << 28800 << -1 << 0.0;
        QTest::newRow("back two seconds")
            << QList<int>{30} << QList<int>{-2} << 28800 << 10 << 10.0;
        QTest::newRow("back and forth within a minute")
            << QList<int>{20, 40} << QList<int>{-3600, 3600} << 28800 << -1 << 0.0;
        QTest::newRow("back and forth twice within a minute")
            << QList<int>{10, 25, 40, 55} << QList<int>{-3600, 3600, -3600, 3600} << 28800 << -1
            << 0.0;
        // With room for 16 of the 70 points only points 54..69 remain, all after the step.
        QTest::newRow("back an hour, ring turned over")
            << QList<int>{30} << QList<int>{-3600} << 16 << -1 << 0.0;
    }
    // Point i gets time clock + i seconds, the clock jumping at the listed points. After each
    // point, with no cursor set by hand, CursorTime follows it and CursorValue reads i; a fresh
    // draw must then put blue in a 5 × 9 box at the plot's right edge, centred on i's row, i
    // staying below 100 on the 0..100 scale.
    void clockStepsShowNewValuesAtOnce() {
        QFETCH(QList<int>, stepAt);
        QFETCH(QList<int>, stepBy);
        QFETCH(int, ring);
        QFETCH(int, oldSecond);
        QFETCH(double, oldValue);
        const QColor blue(0, 0, 255);
        StripChart c;
        c.setPointsPerChannel(ring);
        c.setTimeSpan(60 * Second);
        c.setCurrentTrack(0);
        c.setTrackMin(0);
        c.setTrackMax(100);
        c.setChannelColor(1, blue);
        QImage image(400, 300, QImage::Format_RGB32);
        // The widget is never shown; its size only makes plotRect match the 400 × 300 image.
        c.resize(image.size());
        const QRectF plot = c.plotRect();
        double clock = T0;
        for (int i = 0; i < 70; ++i) {
            const qsizetype k = stepAt.indexOf(i);
            // indexOf finds a step at this point if there is one; stepBy is in seconds and is
            // scaled to days here.
            clock += (k >= 0 ? stepBy[k] : 0) * Second;
            const double t = clock + i * Second;
            QVERIFY(c.AddPoint(1, t, i));
            QCOMPARE(c.CursorTime(), t);
            QCOMPARE(c.CursorValue(1), double(i));
            QVERIFY(c.CursorHasValue(1));
            image.fill(Qt::white);
            {
                QPainter p(&image);
                c.drawChart(p, QRectF(image.rect()));
            }
            // Row of value i, by the same mapping as valueBand: bottom − height × i / 100.
            const int y = int(plot.bottom() - plot.height() * i / 100.0);
            QVERIFY2(countColour(image, QRect(int(plot.right()) - 4, y - 4, 5, 9), blue) > 0,
                     qPrintable(QStringLiteral("point %1").arg(i)));
        }
        // Before the first time after a step, the points from before it
        // still read what came then.
        if (oldSecond >= 0) {
            c.setCursorTime(T0 + oldSecond * Second);
            QCOMPARE(c.CursorValue(1), oldValue);
        }
        // A time before everything shown has no value yet.
        c.setCursorTime(T0 - 2 * 3600 * Second);
        QVERIFY(!c.CursorHasValue(1));
    }

    // A float keeps about seven significant digits: at 350000 its spacing is 1/32, so 350000.26
    // would come back as 350000.25 and fail this comparison; the cursor must read these values as
    // doubles.
    void cursorKeepsLargeValuesExact() {
        // Hookload in pounds, stroke counters: the read-out's two decimals hold.
        StripChart c;
        c.AddPoint(0, T0, 350000.26);
        c.AddPoint(0, T0 + Second, 1234567.8);
        c.setCursorTime(T0);
        QCOMPARE(c.CursorValue(0), 350000.26);
        c.setCursorTime(T0 + Second);
        QCOMPARE(c.CursorValue(0), 1234567.8);
    }

    void timeLabels_data() {
        QTest::addColumn<double>("day");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        // The whole part of a time picks the day and the fraction the time of day; T0 plus 65 min
        // 9 s is 13:05:09, shown on the 12-hour clock, and this format puts no colon between
        // minutes and seconds.
        QTest::newRow("60 sec") << T0 + (65 * 60 + 9) * Second << "%I:%M%S%p"
                                << "01:0509PM";
        QTest::newRow("minutes") << T0 + (65 * 60 + 9) * Second << "%I:%M%p"
                                 << "01:05PM";
        QTest::newRow("midnight") << 45292.0 << "%I:%M:%S %p"
                                  << "12:00:00 AM";
        QTest::newRow("noon") << 45292.5 << "%I%p"
                              << "12PM";
        QTest::newRow("morning") << 45292.0 + 9.5 / 24 << "%I:%M"
                                 << "09:30";
        // 86399.7 s into the day rounds to the next second, midnight, so labels round rather than
        // truncate.
        QTest::newRow("rounds up") << 45292.0 + 86399.7 * Second << "%I:%M:%S%p"
                                   << "12:00:00AM";
        // %% gives a percent sign and the unknown %q is copied as it stands.
        QTest::newRow("plain text") << 45292.0 << "at %% %q"
                                    << "at % %q";
        QTest::newRow("date") << 45292.0 << "%Y-%m-%d"
                              << "2024-01-01";
    }
    void timeLabels() {
        QFETCH(double, day);
        QFETCH(QString, format);
        QFETCH(QString, text);
        QCOMPARE(StripChart::formatTime(day, format), text);
    }

    // The pixels of the reduction, step 1: a bucket holds [i, i + 1).
    void aBucketHoldsItsPixel_data() {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<Pixel>>("pixels");
        using L = QList<double>;
        using P = QList<Pixel>;
        // With step 1 a point at time t belongs to pixel floor(t); 1.0 falls in pixel 1 and 2.0 in
        // pixel 2, so the points split as {0.75}, {1.0, 1.5}, {2.0, 2.25}. Each bucket keeps its
        // low, high, first value and count, whichever order a dip and spike came in.
        QTest::newRow("edges both sides") << L{0.75, 1.0, 1.5, 2.0, 2.25} << L{1, 2, 3, 4, 5}
                                          << P{{0, 1, 1, 1, 1}, {1, 2, 3, 2, 2}, {2, 4, 5, 4, 2}};
        QTest::newRow("dip and spike in one")
            << L{4.0, 5.0, 5.25, 5.5, 5.75, 6.0} << L{50, 50, 5, 95, 50, 50}
            << P{{4, 50, 50, 50, 1}, {5, 5, 95, 50, 4}, {6, 50, 50, 50, 1}};
        QTest::newRow("spike and dip in one")
            << L{5.0, 5.25, 5.5, 5.75} << L{50, 95, 5, 50} << P{{5, 5, 95, 50, 4}};
        // Points of the same time as many as the summaries of whole runs take.
        QTest::newRow("summaries of runs") << L(40, 7.5) << [] {
            L v(40, 50.0);
            v[17] = 5;
            v[33] = 95;
            return v;
        }() << P{{7, 5, 95, 50, 40}};
        // Back one pixel and a half: the points before show only until the
        // first time after the step.
        QTest::newRow("backward step") << L{10.0, 11.0, 12.0, 10.5, 11.5} << L{1, 2, 3, 4, 5}
                                       << P{{10, 1, 4, 1, 2}, {11, 5, 5, 5, 1}};
        // The view starts at 3: points at 1 and 2 stay out of the buckets, and the earliest, 1.0,
        // makes a lead.
        QTest::newRow("a view that starts later") << L{1.0, 2.0, 3.0, 3.5, 9.0} << L{1, 2, 3, 4, 5}
                                                  << P{{3, 3, 4, 3, 2}, {9, 5, 5, 5, 1}};
    }
    void aBucketHoldsItsPixel() {
        QFETCH(QList<double>, times);
        QFETCH(QList<double>, values);
        QFETCH(QList<Pixel>, pixels);
        StripSeries s;
        for (qsizetype i = 0; i < times.size(); ++i)
            s.append(times[i], values[i]);
        StripSeries::Reduction r;
        // The first expected pixel's index doubles as the view start, since with step 1 pixel k
        // starts at time k.
        s.reduce(r, 1.0, pixels.front().index);
        QCOMPARE(pixelsOf(r), pixels);
        // The line leads in from the last point before the view.
        const auto firstShown = std::min_element(times.begin(), times.end());
        // A lead exists just when some point is earlier than the view start: in "edges both sides"
        // 0.75 is not below 0, so there is none.
        QCOMPARE(bool(r.lead), *firstShown < double(pixels.front().index));
    }

    // A reduction kept from view to view, as the screen keeps it, is the one
    // made afresh from all points, and is made afresh only when the points
    // changed other than at their ends or the view went back.
    void aKeptReductionFollowsThePoints_data() {
        QTest::addColumn<int>("ring");      // points kept
        QTest::addColumn<double>("step");   // seconds per pixel
        QTest::addColumn<double>("span");   // seconds in view
        QTest::addColumn<int>("stepAt");    // the point at which the clock steps; -1 none
        QTest::addColumn<double>("stepBy"); // seconds it steps by
        // How many times the kept reduction was made from scratch over the 300 points; each row
        // counts the first build, and the rows whose clock steps back count one more.
        QTest::addColumn<int>("rebuilds");
        QTest::newRow("append and scroll") << 1000 << 3.0 << 60.0 << -1 << 0.0 << 1;
        QTest::newRow("ring shorter than the view") << 25 << 3.0 << 60.0 << -1 << 0.0 << 1;
        QTest::newRow("ageing out of a wide pixel") << 100 << 40.0 << 100.0 << -1 << 0.0 << 1;
        QTest::newRow("a point per pixel") << 1000 << 1.0 << 60.0 << -1 << 0.0 << 1;
        QTest::newRow("clock forward") << 1000 << 3.0 << 60.0 << 100 << 500.0 << 1;
        QTest::newRow("clock back, view goes back") << 1000 << 3.0 << 60.0 << 100 << -500.0 << 2;
        QTest::newRow("clock back a little") << 1000 << 3.0 << 60.0 << 100 << -2.0 << 2;
        QTest::newRow("clock back, ring turns over") << 40 << 3.0 << 60.0 << 100 << -500.0 << 2;
    }
    // Each point is followed by two reduces over the same view, one updating the kept Reduction
    // and one into an empty one; their dumps must match field for field.
    void aKeptReductionFollowsThePoints() {
        QFETCH(int, ring);
        QFETCH(double, step);
        QFETCH(double, span);
        QFETCH(int, stepAt);
        QFETCH(double, stepBy);
        QFETCH(int, rebuilds);
        StripSeries s;
        s.setCapacity(ring);
        StripSeries::Reduction kept;
        double clock = T0;
        for (int i = 0; i < 300; ++i) {
            if (i == stepAt) clock += stepBy * Second;
            const double t = clock + i * Second;
            // Noisy, with a dip and a spike now and then.
            s.append(t, i % 17 == 0 ? 5.0 : i % 23 == 0 ? 95.0 : 50.0 + (i * 7) % 13);
            const double viewStart = t - span * Second;
            s.reduce(kept, step * Second, viewStart);
            StripSeries::Reduction fresh;
            s.reduce(fresh, step * Second, viewStart);
            QCOMPARE(dump(kept), dump(fresh));
            // The kept buckets never start before the view's first pixel: those that scrolled out
            // must be gone.
            QVERIFY(kept.buckets.empty() ||
                    kept.buckets.front().index >= StripSeries::bucketOf(viewStart, step * Second));
        }
        QCOMPARE(kept.rebuilds, int64_t(rebuilds));
        // A new step, and points that go other than by ageing: made afresh.
        s.setCapacity(ring / 2);
        s.reduce(kept, step * Second, clock + 300 * Second - span * Second);
        QCOMPARE(kept.rebuilds, int64_t(rebuilds + 1));
        s.reduce(kept, 2 * step * Second, clock + 300 * Second - span * Second);
        QCOMPARE(kept.rebuilds, int64_t(rebuilds + 2));
    }

    void anExtremeSurvivesTheReduction_data() {
        QTest::addColumn<int>("extra");      // points added beyond the ring's size
        QTest::addColumn<int>("extremeAt");  // index among the points kept
        QTest::addColumn<double>("base");    // the value of every other point
        QTest::addColumn<double>("extreme"); // the one that must show
        // A point's number is extra + extremeAt, extremeAt counting among the 28800 kept; the
        // chart's default ring holds 28800, as PointCount shows below.
        QTest::newRow("ring not full") << 0 << 14401 << 10.0 << 95.0;
        QTest::newRow("wrapped, spike among the newest") << 5 << 28797 << 10.0 << 95.0;
        QTest::newRow("wrapped, spike among the oldest") << 5 << 3 << 10.0 << 95.0;
        QTest::newRow("wrapped far, spike inside a run") << 10000 << 20007 << 10.0 << 95.0;
        QTest::newRow("dip, ring not full") << 0 << 14401 << 90.0 << 5.0;
        QTest::newRow("wrapped, dip among the newest") << 5 << 28797 << 90.0 << 5.0;
        QTest::newRow("wrapped, dip among the oldest") << 5 << 3 << 90.0 << 5.0;
        QTest::newRow("wrapped far, dip inside a run") << 10000 << 20007 << 90.0 << 5.0;
        QTest::newRow("dip first of a summary run") << 0 << 14400 << 90.0 << 5.0;
        QTest::newRow("dip last of a summary run") << 0 << 14415 << 90.0 << 5.0;
    }
    // Up to 28800 points across a plot under 400 pixels wide puts more than 72 in each pixel; one
    // point far from all the others must still reach the screen.
    void anExtremeSurvivesTheReduction() {
        // 28800 points on a 400-pixel-wide plot: one value far from the rest must show.
        QFETCH(int, extra);
        QFETCH(int, extremeAt);
        QFETCH(double, base);
        QFETCH(double, extreme);
        StripChart c;
        // 28799 s separate the oldest and newest kept points, so a span of 28799.5 s holds them
        // all.
        c.setTimeSpan(28799.5 * Second);
        scaleTo100(c);
        for (int i = 0; i < 28800 + extra; ++i)
            c.AddPoint(1, T0 + i * Second, i == extra + extremeAt ? extreme : base);
        QCOMPARE(c.PointCount(1), 28800);
        QRectF plot;
        const QImage image = rendered(c, plot);
        // Some blue within 4 of the extreme's value, anywhere along the plot.
        QVERIFY(countColour(image, valueBand(plot, extreme), Blue) >= 1);
        // The extreme's x is its index plus a half, over 28800, of the plot width; index 14401
        // falls just past the middle. More than 10 blue pixels in the 5-pixel column there mean a
        // vertical stroke reaches the extreme at that place.
        const int x = int(plot.left() + plot.width() * (extremeAt + 0.5) / 28800.0);
        QVERIFY(countColour(image, QRect(x - 2, int(plot.top()), 5, int(plot.height())), Blue) >
                10);
    }

    // Points that share a time share a pixel of the time axis however the
    // pixels are cut, and are the only points there: the pixel shows its
    // lowest and its highest value, wherever they stand among its points,
    // and they show nowhere else.
    void aPixelKeepsItsLowAndHigh_data() {
        QTest::addColumn<double>("base");         // one point a second
        QTest::addColumn<QList<double>>("pixel"); // all at the 30th second
        QTest::addColumn<int>("plotMode");
        using L = QList<double>;
        // pixel holds the values all given the 30th second's time; plotMode 1 draws lines and 0
        // steps, as the rows' names say.
        QTest::newRow("dip first") << 90.0 << L{5, 90, 90, 90} << 1;
        QTest::newRow("dip last") << 90.0 << L{90, 90, 90, 5} << 1;
        QTest::newRow("dip between") << 90.0 << L{90, 5, 90} << 1;
        QTest::newRow("dip beside the spike") << 50.0 << L{50, 5, 95, 50} << 1;
        QTest::newRow("spike beside the dip") << 50.0 << L{50, 95, 5, 50} << 1;
        QTest::newRow("dip first, spike last") << 50.0 << L{5, 50, 95} << 1;
        QTest::newRow("spike first, dip last") << 50.0 << L{95, 50, 5} << 1;
        QTest::newRow("spike first") << 10.0 << L{95, 10, 10, 10} << 1;
        QTest::newRow("spike last") << 10.0 << L{10, 10, 10, 95} << 1;
        QTest::newRow("a single dip") << 90.0 << L{5} << 1;
        QTest::newRow("a single spike") << 10.0 << L{95} << 1;
        QTest::newRow("dip first, steps") << 90.0 << L{5, 90, 90, 90} << 0;
        QTest::newRow("dip beside the spike, steps") << 50.0 << L{50, 5, 95, 50} << 0;
        QTest::newRow("a single dip, steps") << 90.0 << L{5} << 0;
        // Long enough to be read through the summaries of whole runs.
        L many(80, 50.0);
        many[41] = 5;
        many[57] = 95;
        // 80 points with the dip at 41 and the spike at 57, then both moved to the first and last
        // places.
        QTest::newRow("dip and spike inside runs") << 50.0 << many << 1;
        many[41] = many[57] = 50;
        many.front() = 5;
        many.back() = 95;
        QTest::newRow("dip first, spike last of many") << 50.0 << many << 1;
    }
    // For the lowest and the highest value of the pixel, skipped when equal to base, blue must
    // show within 2 pixels of second 30's x and nowhere in that value's band left of x − 3 or
    // right of after.
    void aPixelKeepsItsLowAndHigh() {
        QFETCH(double, base);
        QFETCH(QList<double>, pixel);
        QFETCH(int, plotMode);
        StripChart c;
        c.setTimeSpan(60 * Second);
        c.setPlotMode(int16_t(plotMode));
        scaleTo100(c);
        for (int i = 0; i <= 60; ++i)
            for (double v : i == 30 ? pixel : QList<double>{base})
                QVERIFY(c.AddPoint(1, T0 + i * Second, v));
        QRectF plot;
        const QImage image = rendered(c, plot);
        // Pixels per second: with a 360-pixel plot, 6, putting second 30 at 180 from the left.
        const double step = plot.width() / 60;
        const int x = int(plot.left() + 30 * step);
        // A step holds the value until the next point.
        const int after = x + 3 + (plotMode == 0 ? int(std::ceil(step)) : 0);
        for (double v : {*std::min_element(pixel.begin(), pixel.end()),
                         *std::max_element(pixel.begin(), pixel.end())}) {
            if (v == base) continue;
            const QRect band = valueBand(plot, v);
            const QByteArray what = QByteArray::number(v);
            QVERIFY2(countColour(image, QRect(x - 2, band.top(), 5, band.height()), Blue) > 0,
                     what.constData());
            QVERIFY2(countColour(image,
                                 QRect(band.left(), band.top(), x - 3 - band.left(), band.height()),
                                 Blue) == 0,
                     what.constData());
            QVERIFY2(countColour(image,
                                 QRect(after, band.top(), band.right() - after, band.height()),
                                 Blue) == 0,
                     what.constData());
        }
    }

    // Three column tracks scaled 0..100, 0..200 and 0..300, each channel on its own track at 50,
    // 100 and 150, the middle of each. A 5-pixel strip at a column's centre must hold its own
    // colour on over 80% of the plot's rows and none of the others', so in column layout a
    // constant trace is a line running down its column's centre.
    void columnsStandSideBySide() {
        StripChart c;
        c.setTrackCount(3);
        c.setChannelCount(3);
        c.setTimeSpan(60 * Second);
        const QColor colours[] = {QColor(255, 0, 0), QColor(0, 160, 0), QColor(0, 0, 255)};
        for (int16_t i = 0; i < 3; ++i) {
            c.setCurrentTrack(i);
            c.setTrackStyleD(2);
            c.setTrackMin(0);
            c.setTrackMax(100 * (i + 1));
            c.setChannelColor(i, colours[i]);
        }
        // Each channel at the middle of its own track's scale.
        for (int s = 0; s <= 60; ++s)
            for (int16_t i = 0; i < 3; ++i)
                c.AddPoint(i, T0 + s * Second, 50.0 * (i + 1));
        // The image isn't filled; only exact trace colours are counted.
        QImage image(600, 400, QImage::Format_RGB32);
        {
            QPainter p(&image);
            c.drawChart(p, QRectF(image.rect()));
        }
        c.resize(image.size());
        const QRectF plot = c.plotRect();
        const double w = plot.width() / 3;
        for (int i = 0; i < 3; ++i) {
            const int x = int(plot.left() + w * i + w / 2);
            const QRect band(x - 2, int(plot.top()), 5, int(plot.height()));
            QVERIFY2(countColour(image, band, colours[i]) > plot.height() * 0.8,
                     qPrintable(QString::number(i)));
            for (int j = 0; j < 3; ++j)
                if (j != i) QCOMPARE(countColour(image, band, colours[j]), 0);
        }
    }

    // Column titles in narrow columns: wrapped at their words, cut only where
    // a word does not fit, never two alike, each whole inside the chart and
    // clear of the others.
    void titlesStayDistinct_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("kept"); // what each title keeps, when it is cut
        const QStringList shared{
            QStringLiteral("Flow In(gpm)"),      QStringLiteral("Flow Out(gpm)"),
            QStringLiteral("Mud Temp In(degF)"), QStringLiteral("Mud Temp Out(degF)"),
            QStringLiteral("Total Gas(%)"),      QStringLiteral("Gas C1(%)")};
        // The same six captions at 420 and 200 pixels; kept is empty, so any cut title fails and
        // they may only wrap.
        QTest::addRow("words wrap") << 420 << shared << QStringList();
        QTest::addRow("narrow") << 200 << shared << QStringList();
        // At 110 and 90 pixels the long words can't fit and are cut with an ellipsis; title i must
        // then keep the part at kept[i - 1].
        QTest::addRow("long words, the end tells")
            << 110
            << QStringList{QStringLiteral("Mudtemperaturein(degF)"),
                           QStringLiteral("Mudtemperatureout(degF)"),
                           QStringLiteral("Mudtemperatureinlet(degF)")}
            << QStringList{QStringLiteral("Mud"), QStringLiteral("out"), QStringLiteral("let")};
        QTest::addRow("long words, the start tells")
            << 90
            << QStringList{QStringLiteral("Inletmudtemperature(degF)"),
                           QStringLiteral("Outletmudtemperature(degF)")}
            << QStringList{QStringLiteral("Inlet"), QStringLiteral("Outlet")};
        QTest::addRow("CJK") << 90
                             << QStringList{QStringLiteral("入口泥浆温度传感器(degF)"),
                                            QStringLiteral("出口泥浆温度传感器(degF)"),
                                            QStringLiteral("泥浆池体积(bbl)")}
                             << QStringList();
    }
    // Title 0 is left unset; titles 1..n caption the tracks, placed by the same spread as the time
    // graph. Each shown title must be non-empty, unlike the earlier ones, inside the widget and
    // clear of every earlier title's box.
    void titlesStayDistinct() {
        QFETCH(int, width);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, kept);
        StripChart c;
        const int n = int(captions.size());
        c.setFont(QStringLiteral("SMALL FONTS"));
        c.setTrackCount(int16_t(n));
        c.setChannelCount(int16_t(n));
        c.setTitleCount(int16_t(n + 1));
        for (int i = 0; i < n; ++i) {
            c.setCurrentTrack(int16_t(i));
            c.setTrackStyleD(2);
            c.setCurrentTitle(int16_t(i + 1));
            c.setTitleX(float((i + 1 - 0.6) * 0.91 / n + 0.09));
            c.setCaption(captions[i]);
        }
        c.resize(width, 300);
        const QRectF whole(c.rect());
        QStringList shown;
        for (int i = 1; i <= n; ++i) {
            const QString title = c.shownTitle(int16_t(i));
            const QRectF box = c.titleRect(int16_t(i));
            QVERIFY2(!title.isEmpty() && !shown.contains(title), qPrintable(title));
            shown << title;
            QVERIFY2(whole.contains(box), qPrintable(title));
            for (int j = 1; j < i; ++j)
                QVERIFY2(!c.titleRect(int16_t(j)).intersects(box), qPrintable(title));
            // Cut only where a whole word does not fit, keeping what tells it apart.
            if (title.contains(QChar(0x2026)))
                QVERIFY2(i <= kept.size() && title.contains(kept[i - 1]), qPrintable(title));
            else
                QCOMPARE(QString(title).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
                         QString(captions[i - 1]).remove(QLatin1Char(' ')));
        }
    }

    // The picture kept between ticks never shows a stale setting: after each
    // change the chart on screen is the one a chart set up that way from the
    // start shows.
    void screenMatchesAFreshChart_data() {
        QTest::addColumn<int>("change");
        QTest::addRow("a title") << 0;
        QTest::addRow("a track's scale") << 1;
        QTest::addRow("time divisions") << 2;
        QTest::addRow("a new point") << 3;
        QTest::addRow("the font") << 4;
        QTest::addRow("a resize") << 5;
        QTest::addRow("a late point, time standing") << 6;
        QTest::addRow("steps") << 7;
        QTest::addRow("fewer points kept") << 8;
        QTest::addRow("cleared, then a point") << 9;
    }
    // Both charts get the same setup and change; one was already shown and painted before the
    // change, the other is shown only after it. The picture must change, and both must then look
    // alike, so nothing the shown chart kept from before may lag behind the change.
    void screenMatchesAFreshChart() {
        QFETCH(int, change);
        const auto setUp = [](StripChart &c) {
            c.setTrackCount(3);
            c.setChannelCount(3);
            c.setTitleCount(4);
            for (int16_t i = 0; i < 3; ++i) {
                c.setCurrentTrack(i);
                c.setTrackStyleD(2);
                c.setTrackMax(100);
                c.setCurrentTitle(int16_t(i + 1));
                c.setCaption(QStringLiteral("Track %1(u)").arg(i));
                c.setTitleX(float(0.09 + (i + 0.5) * 0.3));
                for (int s = 0; s <= 30; ++s)
                    c.AddPoint(i, T0 + s * Second, 20.0 * (i + 1) + s);
            }
            c.resize(500, 300);
        };
        // Case 5 has no label and takes the default, a resize to 420 × 260. Case 6 adds a point at
        // 10.5 s to channel 1 while its newest stays at 30 s; case 8 keeps 12 points of 31.
        const auto apply = [change](StripChart &c) {
            switch (change) {
            case 0:
                c.setCurrentTitle(2);
                c.setCaption(QStringLiteral("Hookload(klb)"));
                break;
            case 1:
                c.setCurrentTrack(1);
                c.setTrackMax(4800);
                break;
            case 2:
                c.setMajorDivisions(10);
                break;
            case 3:
                c.AddPoint(0, T0 + 31 * Second, 90);
                break;
            case 4:
                c.setFont(QStringLiteral("SMALL FONTS"));
                break;
            case 6:
                c.AddPoint(1, T0 + 10.5 * Second, 95);
                break;
            case 7:
                c.setPlotMode(0);
                break;
            case 8:
                c.setPointsPerChannel(12);
                break;
            case 9:
                c.ClearChart();
                c.AddPoint(2, T0 + 40 * Second, 50);
                break;
            default:
                c.resize(420, 260);
                break;
            }
        };
        StripChart shown;
        setUp(shown);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        const QImage before = shown.grab().toImage();
        apply(shown);
        // Redraw before the grab, so the shown chart paints from what it kept plus the change.
        shown.Redraw();
        const QImage after = shown.grab().toImage();
        // A change that left the picture alike would make the comparison below prove nothing.
        QVERIFY(after != before);

        StripChart fresh;
        setUp(fresh);
        apply(fresh);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        QCOMPARE(after, fresh.grab().toImage());
    }

    // Every repaint copies the still picture back, its repeating rows from a
    // few kept apart: what lands must be the picture, pixel for pixel,
    // wherever the repaint's rectangle starts and ends.
    void stillPictureCopiesAsIs_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<qreal>("ratio");
        QTest::addRow("whole") << QRect(0, 0, 160, 200) << qreal(1);
        QTest::addRow("from a run's first row") << QRect(0, 20, 160, 60) << qreal(1);
        QTest::addRow("from a run's second row") << QRect(0, 21, 160, 60) << qreal(1);
        QTest::addRow("from a run's third row") << QRect(0, 22, 160, 60) << qreal(1);
        QTest::addRow("to a run's last row") << QRect(0, 0, 160, 101) << qreal(1);
        QTest::addRow("to the row after a run") << QRect(0, 0, 160, 102) << qreal(1);
        QTest::addRow("one row inside a run") << QRect(0, 57, 160, 1) << qreal(1);
        QTest::addRow("cut at both sides") << QRect(13, 5, 101, 190) << qreal(1);
        QTest::addRow("past the picture") << QRect(150, 190, 40, 40) << qreal(1);
        QTest::addRow("twice the pixels") << QRect(10, 20, 60, 70) << qreal(2);
    }
    void stillPictureCopiesAsIs() {
        QFETCH(QRect, rect);
        QFETCH(qreal, ratio);
        // Rows 20..100 repeat except where the dotted lines cross, row 101 is a grey line, rows
        // 102..199 repeat again with a line at x = 40; the data rows start, end and sit inside
        // these runs.
        const QSize size(160, 200);
        // Text at the top, rows alike, rows where dotted lines cross them,
        // a grid line, then rows alike again in another colour.
        strip::StillPicture still;
        QPixmap &pixmap = still.pixmap();
        // With ratio 2 the pixmap has twice the pixels each way but the same 160 × 200 logical
        // size.
        pixmap = QPixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        {
            QPainter p(&pixmap);
            p.fillRect(QRect(QPoint(), size), Qt::white);
            p.drawText(QRect(0, 0, 160, 20), Qt::AlignCenter, QStringLiteral("Depth(ft)"));
            p.setPen(QPen(QColor(225, 225, 225), 1, Qt::DotLine));
            for (int x = 10; x < 160; x += 17)
                p.drawLine(QPoint(x, 20), QPoint(x, 101));
            p.setPen(QColor(120, 120, 120));
            p.drawLine(QPoint(0, 101), QPoint(159, 101));
            p.fillRect(QRect(0, 102, 160, 98), QColor(240, 240, 250));
            p.drawLine(QPoint(40, 102), QPoint(40, 199));
        }
        // index is called after the pixmap is painted and before paint, which copies by what it
        // built.
        still.index();
        // Every target pixel differs from its neighbours, so a pixel written wrongly, written
        // outside rect or skipped changes the result.
        const auto target = [] {
            QImage image(200, 240, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
            return image;
        };
        QImage got = target(), want = target();
        {
            QPainter p(&got);
            still.paint(p, rect);
        }
        {
            QPainter p(&want);
            // The expected copy is QPainter::drawPixmap of the same rect, its source scaled to
            // device pixels by the ratio.
            p.drawPixmap(QRectF(rect), pixmap,
                         QRectF(QRectF(rect).topLeft() * ratio, QSizeF(rect.size()) * ratio));
        }
        QCOMPARE(got, want);
    }

    // The plot's frame is filled where a one-pixel pen would draw it, and
    // drawn with the pen itself at other widths.
    void frameLiesWhereAOnePixelPenDrawsIt_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("width");
        QTest::addRow("whole pixels") << QRectF(10, 10, 40, 30) << 1.0;
        QTest::addRow("just past a pixel's edge") << QRectF(10.01, 10.01, 40, 30) << 1.0;
        QTest::addRow("a pixel's middle") << QRectF(10.5, 10.5, 40, 30) << 1.0;
        QTest::addRow("just short of the next pixel") << QRectF(10.99, 10.99, 40, 30) << 1.0;
        QTest::addRow("ends on a pixel's middle") << QRectF(10.25, 11.75, 40.25, 29.75) << 1.0;
        QTest::addRow("the time graph's plot") << QRectF(144, 33.75, 1452, 862.25) << 1.0;
        QTest::addRow("a printer's wider pen") << QRectF(10.3, 10.6, 40, 30) << 3.125;
    }
    void frameLiesWhereAOnePixelPenDrawsIt() {
        QFETCH(QRectF, rect);
        QFETCH(double, width);
        // Ten pixels past the rectangle's far corner so the whole frame and pen fit.
        const QSize size(int(rect.right()) + 10, int(rect.bottom()) + 10);
        QImage got(size, QImage::Format_RGB32), want(size, QImage::Format_RGB32);
        got.fill(Qt::white);
        want.fill(Qt::white);
        const QColor colour(80, 80, 80);
        {
            QPainter p(&got);
            strip::drawFrame(p, rect, colour, width);
        }
        {
            QPainter p(&want);
            p.setPen(QPen(colour, width));
            p.drawRect(rect);
        }
        QCOMPARE(got, want);
        // Two blank images would also compare equal; at least one frame pixel must be drawn.
        QVERIFY(countColour(got, got.rect(), colour) > 0);
    }

    // The screen keeps its reduction, traces and labels between repaints and
    // extends them tick by tick; what it shows must stay what a fresh draw of
    // the same chart gives.
    void screenMatchesAFreshDraw_data() {
        QTest::addColumn<bool>("columns");
        QTest::addColumn<int>("ring"); // points kept
        QTest::addColumn<int>("span"); // seconds in view
        QTest::addRow("columns") << true << 28800 << 60;
        QTest::addRow("shared track") << false << 28800 << 60;
        QTest::addRow("columns, many points a pixel") << true << 28800 << 3600;
        QTest::addRow("shared track, many points a pixel") << false << 28800 << 3600;
        QTest::addRow("columns, points ageing in view") << true << 45 << 60;
        QTest::addRow("shared track, ageing, many a pixel") << false << 1500 << 1800;
    }
    void screenMatchesAFreshDraw() {
        QFETCH(bool, columns);
        QFETCH(int, ring);
        QFETCH(int, span);
        StripChart c;
        c.setTrackCount(3);
        c.setChannelCount(3);
        c.setTitleCount(2);
        c.setPointsPerChannel(ring);
        c.setTimeSpan(span * Second);
        c.setCurrentTitle(1);
        c.setCaption(QStringLiteral("Depth(ft)"));
        const auto value = [](int i, int s) {
            // Values sit at 20, 40, 60 plus (7s) mod 23, with dips to 5 at multiples of 97 and
            // spikes to 95 at other multiples of 89.
            return s % 97 == 0 ? 5.0 : s % 89 == 0 ? 95.0 : 20.0 * (i + 1) + (s * 7) % 23;
        };
        // Seconds of history, at least 40 and 20 more than the view so the view starts full: 80
        // for 60 s, 3620 for an hour.
        const int before = std::max(40, span + 20);
        for (int16_t i = 0; i < 3; ++i) {
            c.setCurrentTrack(i);
            if (columns) c.setTrackStyleD(2);
            c.setTrackMax(100);
            for (int s = 0; s <= before; ++s)
                c.AddPoint(i, T0 + s * Second, value(i, s));
        }
        c.resize(520, 320);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const auto fresh = [&c] { return freshDraw(c); };
        const auto shown = [&c] {
            return c.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // The first grab paints from nothing; the second repaints from what the first kept, and
        // both must equal freshDraw.
        QCOMPARE(shown(), fresh());
        QCOMPARE(shown(), fresh()); // from what was kept
        // Live ticks: the view scrolls, points age out of the ring.
        for (int s = before + 1; s <= before + 40; ++s) {
            for (int16_t i = 0; i < 3; ++i)
                c.AddPoint(i, T0 + s * Second, s % 5 == 0 ? 90 : value(i, s));
            c.Redraw();
            QVERIFY2(shown() == fresh(), qPrintable(QStringLiteral("second %1").arg(s)));
        }
    }

    // The latest points show at the end edge however little time they take
    // in the view: a steady limit line over the last seconds of hours shown.
    void theLatestPointsShowAtTheEndEdge_data() {
        QTest::addColumn<bool>("columns");
        QTest::addColumn<int>("seconds"); // of points, one a second
        QTest::addColumn<int>("hours");   // in view
        QTest::addRow("a minute of eight hours") << false << 59 << 8;
        QTest::addRow("a minute of eight hours, columns") << true << 59 << 8;
        QTest::addRow("two seconds of an hour") << false << 2 << 1;
        QTest::addRow("a point") << false << 1 << 8;
    }
    // One channel at 50 on a 0..60 scale, a few seconds of points in a view of hours. Over 8 hours
    // on a plot under 400 pixels a pixel spans more than 72 seconds, so 59 points fill about one
    // pixel; the phase shifts them in 7.3 s steps from 0 to 109.5 s.
    void theLatestPointsShowAtTheEndEdge() {
        QFETCH(bool, columns);
        QFETCH(int, seconds);
        QFETCH(int, hours);
        // Wherever in a pixel's time the points fall.
        for (int phase = 0; phase < 16; ++phase) {
            StripChart c;
            c.setTrackCount(1);
            c.setChannelCount(1);
            c.setTimeSpan(hours * 3600 * Second);
            c.setCurrentTrack(0);
            if (columns) c.setTrackStyleD(2);
            c.setTrackMax(60);
            c.setChannelColor(0, Blue);
            const double start = T0 + phase * 7.3 * Second;
            for (int s = 0; s < seconds; ++s)
                c.AddPoint(0, start + s * Second, 50);
            c.resize(400, 200);
            c.show();
            QVERIFY(QTest::qWaitForWindowExposed(&c));
            const QImage shown = c.grab().toImage();
            QVERIFY2(countColour(shown, shown.rect(), Blue) > 0,
                     qPrintable(QStringLiteral("phase %1").arg(phase)));
            // The shown picture must also equal a fresh draw.
            QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), freshDraw(c));
        }
    }

    // Between pixels a tick redraws only the stretches of the traces it
    // changed; whatever changed them, the screen must stay what a fresh draw
    // gives. Many points a pixel, so most ticks take that path.
    void keptFrameMatchesAFreshDraw_data() {
        QTest::addColumn<bool>("columns");
        QTest::addColumn<int>("twist"); // what happens at tick 15
        QTest::addRow("plain ticks") << true << 0;
        QTest::addRow("cleared, nothing after") << true << 1;
        QTest::addRow("cleared, nothing after, shared") << false << 1;
        QTest::addRow("cleared, points again") << true << 2;
        QTest::addRow("a late point in a middle pixel") << true << 3;
        QTest::addRow("a late point in a middle pixel, shared") << false << 3;
        QTest::addRow("the clock steps back") << true << 4;
        QTest::addRow("a spike at the end, then back") << false << 5;
        QTest::addRow("one channel stops") << true << 6;
        QTest::addRow("the cursor set") << true << 7;
        QTest::addRow("steps") << false << 8;
        QTest::addRow("marks on every point") << false << 9;
        QTest::addRow("a gap ages out at the start") << true << 10;
        QTest::addRow("points far apart, a small chart") << false << 11;
    }
    // twist picks what happens at tick 15: 1 and 2 clear, 3 adds a late point half an hour back, 4
    // steps the clock back 600 s, 5 writes 100 once, 6 stops channel 0, 7 sets the cursor; 8
    // steps, 9 marks, 10 a gap and 11 sparse points change the setup instead.
    void keptFrameMatchesAFreshDraw() {
        QFETCH(bool, columns);
        QFETCH(int, twist);
        StripChart c;
        c.setTrackCount(3);
        c.setChannelCount(3);
        c.setTimeSpan(3600 * Second);
        // Marks show only while few points are in view.
        const int before = twist == 9 ? 40 : 3400;
        if (twist == 10) c.setPointsPerChannel(1200);
        if (twist == 8) c.setPlotMode(0);
        if (twist == 9) c.setChartOption(true);
        // Long lines that cross the stretches a tick redraws.
        const auto value = [twist](int i, int s) {
            // Twist 11 jumps about the scale with (53s + 13i) mod 101; the rest sit at 20, 40, 60
            // plus (7s) mod 23.
            return twist == 11 ? double((s * 53 + i * 13) % 101) : 20.0 * (i + 1) + (s * 7) % 23;
        };
        for (int16_t i = 0; i < 3; ++i) {
            c.setCurrentTrack(i);
            if (columns) c.setTrackStyleD(2);
            c.setTrackMax(100);
            for (int s = 0; s <= before; ++s)
                // A gap the ring drops; points far apart.
                if ((twist != 10 || s < 2500 || s > 2700) && (twist != 11 || s % 20 == 0))
                    c.AddPoint(i, T0 + s * Second, value(i, s));
        }
        c.resize(twist == 11 ? QSize(120, 60) : QSize(520, 320));
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const auto shown = [&c] {
            return c.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(shown(), freshDraw(c));
        // clock counts whole seconds from T0 and moves one per tick; twist 4 goes back 600 at tick
        // 15 and twist 10 goes 10 a tick.
        int clock = before;
        for (int tick = 1; tick <= 30; ++tick) {
            clock += (twist == 4 && tick == 15) ? -600 : 1;
            if (twist == 10) clock += 9; // the gap reaches the start in time
            if (tick == 15) {
                switch (twist) {
                case 1:
                case 2:
                    c.ClearChart();
                    break;
                case 3:
                    for (int16_t i = 0; i < 3; ++i)
                        c.AddPoint(i, T0 + (clock - 1800.5) * Second, 99);
                    break;
                case 7:
                    c.setCursorTime(T0 + (clock - 600) * Second);
                    break;
                default:
                    break;
                }
            }
            // Twist 1 adds nothing after clearing, leaving an empty chart for the remaining ticks.
            const bool stopped = twist == 1 && tick >= 15;
            for (int16_t i = 0; i < 3 && !stopped; ++i) {
                if (twist == 6 && i == 0 && tick >= 15) continue;
                // Twist 5 writes 100, the top of the scale, at tick 15 only; the next tick goes
                // back to the usual values.
                const double v = twist == 5 && tick == 15 ? 100 : value(i, clock);
                c.AddPoint(i, T0 + clock * Second, v);
            }
            c.Redraw();
            QVERIFY2(shown() == freshDraw(c), qPrintable(QStringLiteral("tick %1").arg(tick)));
        }
    }

    // Random charts and random steps (ticks, late points, the clock going
    // back, ClearChart, the cursor, resizes, partial repaints), the screen
    // compared with a fresh draw after each. The seeds are ones that once
    // showed a fault: lines stroked from a vertex inside a polyline, and a
    // line's cap reaching past the stretch redrawn.
    void keptFrameMatchesAFreshDrawAtRandom_data() {
        QTest::addColumn<int>("firstSeed");
        QTest::addColumn<int>("seeds");
        QTest::addRow("seeds 270-299") << 270 << 30;
        QTest::addRow("seeds 500-509") << 500 << 10;
    }
    // Each seed gives a chart of 1..4 tracks and 1..5 channels, columns or shared, a view of 30 s
    // to a day, a ring of 20 to 28800 points, sometimes steps or marks, one of four sizes, and up
    // to 3000 s of history at 1..30 s a point. Sixty random steps follow, each ending in Redraw
    // and a comparison of the grab with freshDraw.
    void keptFrameMatchesAFreshDrawAtRandom() {
        QFETCH(int, firstSeed);
        QFETCH(int, seeds);
        for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
            // The generator depends only on the seed, so a failing seed replays the same chart and
            // steps.
            QRandomGenerator g(quint32(seed) * 7919u + 1);
            StripChart c;
            const int tracks = 1 + g.bounded(4), channels = 1 + g.bounded(5);
            const bool columns = g.bounded(2);
            c.setTrackCount(int16_t(tracks));
            c.setChannelCount(int16_t(channels));
            const double spans[] = {30, 60, 600, 3600, 8 * 3600, 86400};
            const double span = spans[g.bounded(6)];
            c.setTimeSpan(span * Second);
            const int rings[] = {20, 300, 5000, 28800};
            c.setPointsPerChannel(rings[g.bounded(4)]);
            if (g.bounded(5) == 0) c.setPlotMode(0);
            if (g.bounded(6) == 0) c.setChartOption(true);
            for (int i = 0; i < tracks; ++i) {
                c.setCurrentTrack(int16_t(i));
                if (columns) c.setTrackStyleD(2);
                c.setTrackMax(100);
            }
            const QSize sizes[] = {{520, 320}, {200, 120}, {120, 60}, {800, 500}};
            c.resize(sizes[g.bounded(4)]);
            c.show();
            double t = T0;
            const int history = g.bounded(3000);
            const int every = 1 + g.bounded(30);
            // One value per channel, at most 5 used, each a random walk by up to ±15 kept within
            // −60..160, so traces can leave the 0..100 scale.
            double v[8] = {50, 50, 50, 50, 50, 50, 50, 50};
            const auto walk = [&g, &v](int i) {
                v[i] = std::clamp(v[i] + (g.generateDouble() - 0.5) * 30, -60.0, 160.0);
                return v[i];
            };
            for (int s = 0; s < history; s += every) {
                t += every * Second;
                for (int i = 0; i < channels; ++i)
                    c.AddPoint(int16_t(i), t, walk(i));
            }
            for (int step = 0; step < 60; ++step) {
                // Out of 100: 0..69 a tick, usually 1..every seconds on and one time in ten up to
                // a span; 70..74 a late point; 75..77 the clock back; 78..79 ClearChart; 80..83
                // the cursor; 84..85 a resize by up to 10 each way; 86..89 a partial repaint;
                // 90..99 only the Redraw.
                const int what = g.bounded(100);
                if (what < 70) {
                    t +=
                        (g.bounded(10) == 0 ? g.bounded(int(span)) : 1 + g.bounded(every)) * Second;
                    for (int i = 0; i < channels; ++i)
                        if (g.bounded(8) != 0) c.AddPoint(int16_t(i), t, walk(i));
                } else if (what < 75) {
                    c.AddPoint(int16_t(g.bounded(channels)), t - g.bounded(int(span)) * Second,
                               g.bounded(100));
                } else if (what < 78) {
                    // Moving t back makes the next ticks append times earlier than the newest.
                    t -= g.bounded(int(span)) * Second;
                } else if (what < 80) {
                    c.ClearChart();
                } else if (what < 84) {
                    c.setCursorTime(t - g.bounded(int(span)) * Second);
                } else if (what < 86) {
                    c.resize(c.width() + g.bounded(21) - 10, c.height() + g.bounded(21) - 10);
                } else if (what < 90) {
                    c.repaint(QRect(g.bounded(c.width()), g.bounded(c.height()), 1 + g.bounded(100),
                                    1 + g.bounded(100)));
                }
                c.Redraw();
                const QImage shown = c.grab().toImage().convertToFormat(QImage::Format_RGB32);
                QVERIFY2(shown == freshDraw(c),
                         qPrintable(QStringLiteral("seed %1, step %2").arg(seed).arg(step)));
            }
        }
    }

    // Points added without Redraw reach the screen at its next paint, however
    // the chart got there; a point added before that paint is not lost to the
    // update already queued; so does the start time that ends an empty view.
    // Read from what the window shows, not from a grab, which would paint the
    // whole chart anew.
    void pointsReachTheScreenWithoutRedraw_data() {
        QTest::addColumn<int>("path");
        QTest::addRow("after a paint") << 0;
        QTest::addRow("several before the paint") << 1;
        QTest::addRow("after a setting, before its paint") << 2;
        QTest::addRow("after a resize, before its paint") << 3;
        QTest::addRow("while hidden, then shown") << 4;
        QTest::addRow("while updates are held") << 5;
        QTest::addRow("after a Redraw") << 6;
        QTest::addRow("a late point, after the paint of the one before") << 7;
        QTest::addRow("no points, the start time moves the view") << 8;
    }
    // Even paths use column tracks, odd ones a shared track. Each path adds points without Redraw,
    // then polls until the window's own pixels equal a fresh draw and differ from before.
    void pointsReachTheScreenWithoutRedraw() {
        QFETCH(int, path);
        StripChart c;
        c.setTrackCount(3);
        c.setChannelCount(3);
        for (int16_t i = 0; i < 3; ++i) {
            c.setCurrentTrack(i);
            c.setTrackStyleD(path % 2 == 0 ? 2 : 0);
            c.setTrackMax(100);
            for (int s = 0; s <= 20; ++s)
                c.AddPoint(i, T0 + s * Second, 20.0 * (i + 1) + (s * 7) % 23);
        }
        c.resize(420, 260);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const auto onScreen = [&c] {
            return c.screen()->grabWindow(c.winId()).toImage().convertToFormat(
                QImage::Format_RGB32);
        };
        const auto fresh = [&c] { return freshDraw(c); };
        // QTRY_COMPARE polls while events run, letting the queued paint happen; the screen must
        // settle on the fresh draw before anything changes.
        QTRY_COMPARE(onScreen(), fresh());
        const QImage before = onScreen();
        int second = 21;
        // Adds one point to each channel at the next whole second, channel i 10 × i above value.
        const auto addPoint = [&c, &second](double value) {
            for (int16_t i = 0; i < 3; ++i)
                QVERIFY(c.AddPoint(i, T0 + second * Second, value + 10 * i));
            ++second;
        };
        switch (path) {
        case 0:
            addPoint(90);
            break;
        case 1:
            for (int k = 0; k < 5; ++k)
                addPoint(10 + 15 * k);
            break;
        case 2:
            c.setCurrentTrack(0);
            c.setTrackMin(-50);
            addPoint(90);
            break;
        case 3:
            c.resize(460, 300);
            addPoint(90);
            break;
        case 4:
            c.hide();
            addPoint(90);
            c.show();
            QVERIFY(QTest::qWaitForWindowExposed(&c));
            break;
        case 5:
            c.setUpdatesEnabled(false);
            addPoint(90);
            // Events run while updates are held, so the first point can't be painted yet; the
            // second comes in before updates resume.
            QCoreApplication::processEvents();
            addPoint(5);
            c.setUpdatesEnabled(true);
            break;
        case 6:
            addPoint(90);
            c.Redraw();
            addPoint(5);
            break;
        case 7:
            addPoint(90);
            QTRY_COMPARE(onScreen(), fresh());
            // A point 5.5 s before the next second lands between points already painted on channel
            // 1.
            QVERIFY(c.AddPoint(1, T0 + (second - 5.5) * Second, 3));
            break;
        default:
            // With the chart cleared and painted, setting each channel's start time must still
            // move the empty view, as the final inequality checks.
            c.ClearChart();
            QTRY_COMPARE(onScreen(), fresh());
            for (int16_t i = 0; i < 3; ++i) {
                c.setCurrentChannel(i);
                c.setChannelStartTime(T0 + 600 * Second);
            }
            break;
        }
        QTRY_COMPARE(onScreen(), fresh());
        QVERIFY(onScreen() != before);
    }

    // Four column tracks of 600 s of sines around 500 are printed in a 5.5 × 7 in box, 1.5 in from
    // the left and 2 in from the top of the paint rect of a Letter page. Every word read back from
    // the PDF, in points, must lie in the box give or take 1 pt, except "Outside".
    void printChartStaysInItsBox() {
        StripChart c;
        c.setTrackCount(4);
        c.setChannelCount(4);
        c.setTitleCount(5);
        for (int16_t i = 0; i < 4; ++i) {
            c.setCurrentTrack(i);
            c.setTrackStyleD(2);
            c.setTrackMin(0);
            c.setTrackMax(1000);
            c.setCurrentTitle(int16_t(i + 1));
            c.setTitleX(float((i + 1 - 0.6) * 0.91 / 4 + 0.09));
            c.setCaption(QStringLiteral("Track%1").arg(i));
        }
        c.setTimeSpan(600 * Second);
        for (int s = 0; s < 600; ++s)
            for (int16_t i = 0; i < 4; ++i)
                c.AddPoint(i, T0 + s * Second, 500 + 400 * std::sin(s / 30.0 + i));

        const QString pdf = m_env.path(QStringLiteral("chart.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        QPainter painter(&printer);
        QVERIFY(c.PrintChart(&painter, 1.5, 2.0, 5.5, 7.0));
        // "Outside" is drawn 0.25 in across and 0.5 in down in the painter's device units, left of
        // the box's 1.5 in, so it must not meet the box.
        painter.drawText(QPointF(0.25 * printer.resolution(), 0.5 * printer.resolution()),
                         QStringLiteral("Outside"));
        painter.end();
        keepForViewing(pdf, QStringLiteral("controls-strip-print.pdf"));

        const QRectF paint = printer.pageLayout().paintRect(QPageLayout::Point);
        // The box in points, 72 to the inch, offset by the paint rect's corner, where the
        // printer's painter has its origin.
        const QRectF box(paint.left() + 1.5 * 72, paint.top() + 2.0 * 72, 5.5 * 72, 7.0 * 72);
        const QList<Word> words = pdfWords(pdf);
        QVERIFY(words.size() > 6);
        int inside = 0;
        for (const Word &w : words) {
            if (w.text == QLatin1String("Outside")) {
                QVERIFY(!box.intersects(w.box));
                continue;
            }
            QVERIFY2(box.adjusted(-1, -1, 1, 1).contains(w.box),
                     qPrintable(QStringLiteral("%1 at %2,%3-%4,%5 box %6,%7-%8,%9")
                                    .arg(w.text)
                                    .arg(w.box.left())
                                    .arg(w.box.top())
                                    .arg(w.box.right())
                                    .arg(w.box.bottom())
                                    .arg(box.left())
                                    .arg(box.top())
                                    .arg(box.right())
                                    .arg(box.bottom())));
            ++inside;
        }
        // Titles on top, in track order from left to right, and time labels.
        QList<double> titleX;
        // Each of Track0..Track3 must show in the top tenth of the box, four found in all, their
        // centres running left to right.
        for (int i = 0; i < 4; ++i)
            for (const Word &w : words)
                if (w.text == QStringLiteral("Track%1").arg(i)) {
                    QVERIFY(w.box.top() < box.top() + box.height() * 0.1);
                    titleX << w.box.center().x();
                }
        QCOMPARE(titleX.size(), 4);
        QVERIFY(std::is_sorted(titleX.begin(), titleX.end()));
        // At least one word starts with two digits, a colon and two digits, as a time label does.
        QVERIFY(std::any_of(words.begin(), words.end(), [](const Word &w) {
            return w.text.contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d")));
        }));
        QVERIFY(inside > 6);
    }

    // The column borders live in the screen's kept picture; a print, drawn
    // without it, must draw them too.
    void printedColumnsKeepTheirBorders() {
        StripChart c;
        c.setTrackCount(3);
        c.setChannelCount(3);
        for (int16_t i = 0; i < 3; ++i) {
            c.setCurrentTrack(i);
            c.setTrackStyleD(2);
            c.setTrackMax(100);
            for (int s = 0; s <= 30; ++s)
                c.AddPoint(i, T0 + s * Second, 50);
        }
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            // The image's own size in inches, by its logical DPI, so the printed chart fills the
            // 600 × 400 image.
            QVERIFY(c.PrintChart(&painter, 0, 0, 600.0 / image.logicalDpiX(),
                                 400.0 / image.logicalDpiY()));
        }
        int borders = 0;
        // The middle row must cross at least two pixels of the exact border grey.
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, image.height() / 2) == qRgb(120, 120, 120)) ++borders;
        QVERIFY2(borders >= 2, qPrintable(QString::number(borders)));
    }

    // digitCount must cover the eight characters of "12:05:33"; setValue 1234.5 reads back as that
    // number and shows as "1234.5"; the 14-character string needs at least 13.
    void numLedShowsValueOrText() {
        strip::NumLED led;
        led.setText(QStringLiteral("12:05:33"));
        QCOMPARE(led.Text(), QStringLiteral("12:05:33"));
        QVERIFY(led.digitCount() >= 8);
        led.setValue(1234.5);
        QCOMPARE(led.Value(), 1234.5);
        QCOMPARE(led.Text(), QStringLiteral("1234.5"));
        led.setText(QStringLiteral("+0012345678.25"));
        QVERIFY(led.digitCount() >= 13);
    }

private:
    // Holds the PDF that printChartStaysInItsBox writes; initTestCase checks it first.
    TempEnv m_env;
};

// QTEST_MAIN supplies main and the application; the shown windows, mouse clicks and screen grabs
// here need a real window system.
QTEST_MAIN(TestStrip)
#include "tst_strip.moc"
