// The time graph in-process: tracks per host item, display periods, Start and
// Pause, the display tick, cursor read-outs, layout and scrolling, the record
// file and the printout.

#include "cData.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/timer.h"
#include "forms/vb.h"
#include "frmComm.h"
#include "frmOpen.h"
#include "frmTimeGraph.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "pdftext.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "strip/numled.h"
#include "strip/stripchart.h"
#include "timegraphfixture.h"
#include "windowfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtTest>

using namespace mMonitor;
using mdMultiLang::GetCaption;
using ovixtest::pdfPages;
using ovixtest::pdfText;
using ovixtest::WindowFixture;
using tgtest::ChannelSpec;

namespace {

// Seconds in one day; chart times are day numbers from vb::Now, so a span in seconds divides by
// Day, for example 60 s gives 60 / 86400 ≈ 0.000694.
constexpr double Day = 86400.0;

// The three host items after one date/time channel.
void threeItems() {
    // Each spec reads name, unit, maximum, minimum: WOB gets range 5..60. "Time" has no unit and a
    // zero range, so the three later entries are the host items that become tracks. init calls
    // this before every test, and tests that reload the form call it again first.
    tgtest::buildChannels({{QStringLiteral("Time"), QString(), 0, 0},
                           {QStringLiteral("ROP"), QStringLiteral("ft/h"), 200, 0},
                           {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 5},
                           {QStringLiteral("SPP"), QStringLiteral("psi"), 5000, 500}});
}

// Loaded and shown, with the display cycle paused so a test adds points alone.
frmTimeGraph &openPaused() {
    // get() loads the form. The timer is switched off after Show, so no tick runs until a test
    // calls DisplayTimer_Timer itself and the point counts stay exact.
    frmTimeGraph &w = frmTimeGraph::get();
    w.Show();
    w.DisplayTimer->setEnabled(false);
    return w;
}

} // namespace

// A Qt Test object. Each private slot is one test, and init and cleanup run around every one of
// them.
class TstTimeGraph : public QObject {
    Q_OBJECT

private:
    // Holds the demo install made once in initTestCase. Its path() names the files the tests
    // write, such as record files and PDF printouts.
    WindowFixture fx;
    // Made afresh in init and checked in cleanup. Each input box, message box or printer dialog a
    // test expects must be answered by it, in order.
    std::unique_ptr<ScriptedResponder> r;

private slots:
    void initTestCase() {
        // A demo install (Monitor.mdb and the caption database) for the main
        // window that Close shows again.
        QVERIFY(!fx.install(ovixtest::Install::Demo, QStringLiteral("demo")).isEmpty());
        // Language 0 is English, per the printout data rows. Tests that switch language are set
        // back in cleanup.
        WindowFixture::setLanguage(0);
    }

    void init() {
        r = std::make_unique<ScriptedResponder>();
        threeItems();
    }

    // The window-close result is kept and only checked last. QVERIFY returns at once on failure,
    // so checking it first would skip the verification and resets that the next test needs.
    void cleanup() {
        const bool closed = WindowFixture::closeWindows();
        r->verifyDone();
        r.reset();
        // Clears the form singleton, then the shared globals the tests set, so the next get()
        // loads from scratch.
        frmTimeGraph::ResetForTests();
        ResetSharedStateForTests();
        WindowFixture::setLanguage(0);
        QVERIFY(closed);
    }

    // ---- set-up ------------------------------------------------------------

    void tracksFollowHostItemsAfterDateTimeChannels() {
        // Only loaded, not shown: tracks, titles and read-outs are all made at load.
        frmTimeGraph &w = frmTimeGraph::get();
        strip::StripChart &c = *w.Strip1;
        // Three tracks and channels, one per host item, but four titles: title 0 is the time
        // column, titles 1..3 belong to the tracks.
        QCOMPARE(c.TrackCount(), 3);
        QCOMPARE(c.ChannelCount(), 3);
        QCOMPARE(c.TitleCount(), 4);
        QVERIFY(c.columnLayout());
        // 28800 equals the number of seconds in the 8-hour period listed in periods_data.
        QCOMPARE(c.PointsPerChannel(), 28800);
        QCOMPARE(c.ShortTimeFormat(), QStringLiteral("%I:%M"));
        c.setCurrentTitle(0);
        QCOMPARE(c.Caption(), QStringLiteral("Time"));
        const QStringList titles = {"ROP(ft/h)", "WOB(klb)", "SPP(psi)"};
        for (int i = 1; i <= 3; ++i) {
            c.setCurrentTitle(int16_t(i));
            QCOMPARE(c.Caption(), titles[i - 1]);
            // Title x is a fraction of the chart width: a 0.09 margin, then 0.91 shared by three
            // columns, with the title 0.4 column into its own. For i = 1: 0.4 × 0.91 / 3 + 0.09 ≈
            // 0.2113; for i = 3: 2.4 × 0.91 / 3 + 0.09 = 0.818. It is compared as float to match
            // the stored type.
            QCOMPARE(c.TitleX(), float((i - 0.6) * 0.91 / 3 + 0.09));
        }
        // Every track keeps its channel's range, the first one too.
        const double max[] = {200, 60, 5000}, min[] = {0, 5, 500};
        for (int i = 0; i < 3; ++i) {
            c.setCurrentTrack(int16_t(i));
            QCOMPARE(c.TrackMax(), max[i]);
            QCOMPARE(c.TrackMin(), min[i]);
            // Every track has style 2, the first track included.
            QCOMPARE(c.TrackStyleD(), int16_t(2));
            QCOMPARE(c.PointCount(int16_t(i)), 0); // nothing has arrived yet
        }
        // One read-out label per track, each visible after load.
        QCOMPARE(w.lblValue.size(), size_t(3));
        for (QLabel *l : w.lblValue)
            QVERIFY(!l->isHidden());
        QCOMPARE(w.HelpContextID, int(gTimeGraphFormHelpID));
    }

    // The channel tab lets users put the date and time channels anywhere; a
    // track's title, scale and values still come from one channel.
    void eachTrackShowsItsOwnChannel_data() {
        // Channel orders for the date and time channels. The third row's "date" and "Time" also
        // check that these names are matched without regard to case, since all rows still expect
        // exactly three tracks.
        QTest::addColumn<QStringList>("names");
        QTest::addRow("date and time first")
            << QStringList{"DATE", "TIME", "Depth", "Hookload", "WOB"};
        QTest::addRow("date and time last")
            << QStringList{"Depth", "Hookload", "WOB", "DATE", "TIME"};
        QTest::addRow("in between") << QStringList{"Depth", "date", "Hookload", "Time", "WOB"};
    }
    void eachTrackShowsItsOwnChannel() {
        QFETCH(QStringList, names);
        const QList<ChannelSpec> tracks = {
            {QStringLiteral("Depth"), QStringLiteral("ft"), 5000, 0},
            {QStringLiteral("Hookload"), QStringLiteral("klb"), 500, 10},
            {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 5}};
        const double values[] = {1850, 212.5, 24};
        QList<ChannelSpec> specs;
        // Date and time names get no unit and a zero range. A name that matches a track spec takes
        // that spec's unit and range.
        for (const QString &name : names) {
            ChannelSpec spec{name, QString(), 0, 0};
            for (const ChannelSpec &t : tracks)
                if (t.name == name) spec = t;
            specs.append(spec);
        }
        tgtest::buildChannels(specs);
        frmTimeGraph &w = openPaused();
        // Buffers are 1-based in channel order. A DATE channel gets a date text, any other
        // non-track name gets a time text, and each track gets its value.
        for (qsizetype k = 0; k < names.size(); ++k) {
            QString text = names[k].toUpper() == QLatin1String("DATE") ? QStringLiteral("12/17/26")
                                                                       : QStringLiteral("05:42:23");
            for (int i = 0; i < 3; ++i)
                if (tracks[i].name == names[k]) text = QString::number(values[i]);
            tgtest::receive(int(k + 1), text);
        }
        // One tick with every buffer filled gives each track exactly one point.
        w.DisplayTimer_Timer();
        strip::StripChart &c = *w.Strip1;
        QCOMPARE(c.TrackCount(), 3);
        // Putting the cursor on the first point's time fills the read-outs checked below.
        c.setCursorTime(c.PointTime(0, 0));
        for (int i = 0; i < 3; ++i) {
            c.setCurrentTitle(int16_t(i + 1));
            // A title reads name(unit), whatever the position of the date and time channels.
            QCOMPARE(c.Caption(), tracks[i].name + u'(' + tracks[i].unit + u')');
            c.setCurrentTrack(int16_t(i));
            QCOMPARE(c.TrackMax(), double(tracks[i].yMax));
            QCOMPARE(c.TrackMin(), double(tracks[i].yMin));
            QCOMPARE(c.PointCount(int16_t(i)), 1);
            QCOMPARE(c.PointValue(int16_t(i), 0), values[i]);
            // Read-outs use the "0.00" format: 1850 shows as "1850.00" and 212.5 as "212.50".
            QCOMPARE(w.lblValue[size_t(i)]->text(), vb::Format(values[i], QStringLiteral("0.00")));
        }
    }

    // Buffers made afresh by OK hold nothing: only values that arrived are
    // plotted, at the tick that found them, and no value is read before.
    void plotsOnlyValuesThatArrived() {
        frmTimeGraph &w = openPaused();
        strip::StripChart &c = *w.Strip1;
        // A tick before anything arrived plots no point on any track.
        w.DisplayTimer_Timer();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(c.PointCount(int16_t(i)), 0);

        // Buffer 1 is the Time channel, so buffer 3 is WOB, the second track (index 1).
        tgtest::receive(3, QStringLiteral("30"));
        w.DisplayTimer_Timer();
        QCOMPARE(c.PointCount(0), 0);
        QCOMPARE(c.PointCount(1), 1);
        QCOMPARE(c.PointValue(1, 0), 30.0);
        QCOMPARE(c.PointCount(2), 0);
        const double first = c.PointTime(1, 0);

        // Waits for the clock to pass the first tick's time, so the second tick's points are
        // strictly later.
        QTRY_VERIFY(vb::Now() > first); // the next tick comes later
        // Buffers 2 and 4 are ROP and SPP, tracks 0 and 2.
        tgtest::receive(2, QStringLiteral("120"));
        tgtest::receive(4, QStringLiteral("3000"));
        w.DisplayTimer_Timer();
        QCOMPARE(c.PointCount(0), 1);
        QVERIFY(c.PointTime(0, 0) > first);
        // At the first tick's time only WOB had a point. The other read-outs are empty rather than
        // showing a later or earlier value.
        c.setCursorTime(first);
        QCOMPARE(w.lblValue[0]->text(), QString());
        QCOMPARE(w.lblValue[1]->text(), QStringLiteral("30.00"));
        QCOMPARE(w.lblValue[2]->text(), QString());
        c.setCursorTime(c.PointTime(0, 0));
        QCOMPARE(w.lblValue[0]->text(), QStringLiteral("120.00"));
        QCOMPARE(w.lblValue[2]->text(), QStringLiteral("3000.00"));
    }

    // Only a date and a time channel, so the upper bound of host items is 0.
    void noHostItemsGivesNoTracks() {
        tgtest::buildChannels(
            {{QStringLiteral("DATE"), QString()}, {QStringLiteral("time"), QString()}});
        QCOMPARE(gDataArrayUpbound, int16_t(0));
        frmTimeGraph &w = openPaused();
        QCOMPARE(w.Strip1->TrackCount(), 0);
        // Still one title (the time column) and one read-out label, although there is no track.
        QCOMPARE(w.Strip1->TitleCount(), 1);
        QCOMPARE(w.lblValue.size(), size_t(1));
        // A tick and a cursor move with no channels must run without failing.
        w.DisplayTimer_Timer();
        w.Strip1->setCursorTime(vb::Now());
        QCOMPARE(w.Strip1->ChannelCount(), 0);
    }

    // Each row maps the display interval in seconds to the display timer's period in ms and the
    // channels' sample period in days. Zero and negative intervals both give a 1000 ms timer and
    // period 0.
    void displayInterval_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("timerMs");
        QTest::addColumn<double>("period");
        QTest::addRow("2 s") << 2 << 2000 << 2 / Day;
        QTest::addRow("0 runs every second, period 0") << 0 << 1000 << 0.0;
        QTest::addRow("65 s") << 65 << 65000 << 65 / Day;
        QTest::addRow("negative runs like 0") << -3 << 1000 << 0.0;
    }
    void displayInterval() {
        QFETCH(int, interval);
        QFETCH(int, timerMs);
        QFETCH(double, period);
        // Set before get(), because the interval is read when the form loads.
        gDisplayInterval = int16_t(interval);
        frmTimeGraph &w = frmTimeGraph::get();
        QVERIFY(w.DisplayTimer->enabled());
        QCOMPARE(w.DisplayTimer->interval(), timerMs);
        QVERIFY(w.ClockTimer->enabled());
        for (int i = 0; i < 3; ++i) {
            // Each of the three channels gets the same sample period.
            w.Strip1->setCurrentChannel(int16_t(i));
            QCOMPARE(w.Strip1->ChannelSamplePeriod(), period);
        }
    }

    void timerAddsPointsAndRunsClock() {
        // A 1-second interval with the real display timer running, not a paused one.
        gDisplayInterval = 1;
        frmTimeGraph &w = frmTimeGraph::get();
        w.Show();
        tgtest::receive(2, QStringLiteral("42"));
        const int before = w.Strip1->PointCount(0);
        // Waits up to 6 s for at least two more points. The last one is still 42, so a value
        // received once is plotted again on later ticks.
        QTRY_VERIFY_WITH_TIMEOUT(w.Strip1->PointCount(0) >= before + 2, 6000);
        QCOMPARE(w.Strip1->PointValue(0, w.Strip1->PointCount(0) - 1), 42.0);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(w.clock1->Text())
                    .hasMatch());
    }

    // ---- display periods -----------------------------------------------------

    void periods_data() {
        // Period list columns: list index, caption, span in seconds, major and minor divisions,
        // and the time label format.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("spanSeconds");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<QString>("format");
        QTest::addRow("60 sec") << 0 << "60 sec" << 60.0 << 5 << 1 << "%I:%M:%S%p";
        QTest::addRow("10 min") << 1 << "10 min" << 600.0 << 10 << 2 << "%I:%M%p";
        QTest::addRow("30 min") << 2 << "30 min" << 1800.0 << 40 << 1 << "%I:%M%p";
        QTest::addRow("1 hour") << 3 << "1 hour" << 3600.0 << 10 << 1 << "%I:%M%p";
        QTest::addRow("2 hours") << 4 << "2 hours" << 7200.0 << 10 << 1 << "%I:%M%p";
        QTest::addRow("8 hours") << 5 << "8 hours" << 28800.0 << 10 << 1 << "%I:%M%p";
    }
    void periods() {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(double, spanSeconds);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(QString, format);
        // Captions stay English whatever the language.
        WindowFixture::setLanguage(1);
        frmTimeGraph &w = openPaused();
        QCOMPARE(w.cboPeriod->listCount(), 6);
        QCOMPARE(w.cboPeriod->listIndex(), 0);
        strip::StripChart &c = *w.Strip1;
        // Another entry is selected first, so the final selection is a change even for index 0,
        // which is already selected at load.
        w.cboPeriod->setListIndex(index == 0 ? 1 : 0);
        w.cboPeriod->setListIndex(index);
        QCOMPARE(w.cboPeriod->list(index), caption);
        // Compared with a tolerance, since span / Day is rarely exact in binary.
        QVERIFY(qAbs(c.TimeSpan() - spanSeconds / Day) < 1e-12);
        QCOMPARE(int(c.MajorDivisions()), major);
        QCOMPARE(int(c.MinorDivisions()), minor);
        QCOMPARE(c.TimeLabelFormat(), format);
        // The first track keeps its channel's scale.
        c.setCurrentTrack(0);
        QCOMPARE(c.TrackMax(), 200.0);
        QCOMPARE(strip::StripChart::formatTime(45000 + (5 * 3600 + 42 * 60 + 23) / Day, format),
                 QString(format.contains(QLatin1String("%S")) ? "05:42:23AM" : "05:42AM"));
    }

    // ---- Start / Pause -------------------------------------------------------

    void startPauseAndActivation() {
        // Once shown, the button offers "&Pause" and the display cycle runs. gStarted stays false:
        // showing alone does not set it.
        frmTimeGraph &w = frmTimeGraph::get();
        w.Show();
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("&Pause"));
        QVERIFY(w.DisplayTimer->enabled());
        QVERIFY(!gStarted);

        // The first press pauses. The clock timer keeps running and the caption becomes "Start"
        // without an accelerator.
        w.cmdStartPause->click();
        QVERIFY(!w.DisplayTimer->enabled());
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("Start"));
        QVERIFY(w.ClockTimer->enabled());
        QVERIFY(!gStarted); // only Start sets it

        // Activation says what a press does: the cycle stays stopped.
        w.runActivate();
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("&Start"));
        QVERIFY(!w.DisplayTimer->enabled());

        // Start turns the cycle back on and sets gStarted.
        w.cmdStartPause->click();
        QVERIFY(w.DisplayTimer->enabled());
        QVERIFY(gStarted);
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("Pause"));

        // Pause leaves the flag set.
        w.cmdStartPause->click();
        QVERIFY(gStarted);
    }

    void hiddenCommandsStayHidden() {
        frmTimeGraph &w = frmTimeGraph::get();
        w.Show();
        w.runActivate();
        // Both commands stay hidden after activation too.
        QVERIFY(w.cmdDataOut->isHidden());
        QVERIFY(w.cmdHookload->isHidden());
        w.cmdHookload_Click(); // does nothing
        // The recording button keeps its start caption even though it is hidden.
        QCOMPARE(w.cmdDataOut->text(), QStringLiteral("Start Recording Data"));
    }

    // ---- display tick ----------------------------------------------------------

    void tickPlotsLiveItems() {
        // TIME first, then four tracks: ROP, Gas, Bit MD and Flow on buffers 2..5.
        tgtest::buildChannels({{QStringLiteral("TIME"), QString()},
                               {QStringLiteral("ROP"), QStringLiteral("ft/h")},
                               {QStringLiteral("Gas"), QStringLiteral("%")},
                               {QStringLiteral("Bit MD"), QStringLiteral("ft")},
                               {QStringLiteral("Flow"), QStringLiteral("gpm")}});
        // Depth read-out taken from buffer 4, Bit MD.
        gDepthIndex = 4;
        frmTimeGraph &w = openPaused();
        strip::StripChart &c = *w.Strip1;

        tgtest::receive(1, QStringLiteral("12:30:15"));
        tgtest::receive(2, QStringLiteral("10.5"));
        // Not a number: per the expected values below, Gas takes ROP's 10.5. The negative -7 is
        // plotted as it is.
        tgtest::receive(3, QStringLiteral("abc"));
        tgtest::receive(4, QStringLiteral("1234.5"));
        tgtest::receive(5, QStringLiteral("-7"));
        // Bracketing the tick shows that each point carries the tick's own time.
        const double before = vb::Now();
        w.DisplayTimer_Timer();
        const double after = vb::Now();
        const double expected[] = {10.5, 10.5, 1234.5, -7};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(c.PointCount(int16_t(i)), 1);
            QCOMPARE(c.PointValue(int16_t(i), 0), expected[i]);
            const double t = c.PointTime(int16_t(i), 0);
            QVERIFY(t >= before && t <= after);
            c.setCurrentChannel(int16_t(i));
            // The first point on a channel sets the channel's start time.
            QCOMPARE(c.ChannelStartTime(), t);
        }
        // The depth read-out shows the depth channel's text as received.
        QCOMPARE(w.numDepth->Text(), QStringLiteral("1234.5"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(w.clock1->Text())
                    .hasMatch());

        // Without a depth channel the read-out keeps what it showed.
        gDepthIndex = 0;
        // Buffer 4 still feeds Bit MD: its second point (index 1) is 99.
        tgtest::receive(4, QStringLiteral("99"));
        w.DisplayTimer_Timer();
        QCOMPARE(w.numDepth->Text(), QStringLiteral("1234.5"));
        QCOMPARE(c.PointValue(2, 1), 99.0);
    }

    void moreHostItemsAfterSetUpDoNoHarm() {
        // Loaded and paused with the three-item set, before the channels are rebuilt.
        frmTimeGraph &w = openPaused();
        // A new OK in the main window with more items while the graph is open.
        tgtest::buildChannels({{QStringLiteral("A"), QString()},
                               {QStringLiteral("B"), QString()},
                               {QStringLiteral("C"), QString()},
                               {QStringLiteral("D"), QString()},
                               {QStringLiteral("E"), QString()}});
        // Buffer k gets the value k, so a track's point shows which buffer it read.
        for (int k = 1; k <= 5; ++k)
            tgtest::receive(k, QString::number(k));
        w.DisplayTimer_Timer();
        w.Strip1->setCursorTime(vb::Now());
        // The graph keeps the three channels and three labels made at load. The extra items are
        // not plotted and cause no failure.
        QCOMPARE(w.Strip1->ChannelCount(), 3);
        // Track 2's latest point is 3, the value from buffer 3.
        QCOMPARE(w.Strip1->PointValue(2, w.Strip1->PointCount(2) - 1), 3.0);
        QCOMPARE(w.lblValue.size(), size_t(3));
        QCOMPARE(w.lblValue[2]->text(), QStringLiteral("3.00"));
    }

    // A value the host put in an item converts as the toolkit's CDbl does; one
    // that is no number takes the value of the track before it.
    void hostSetValues_data() {
        // A NaN in "plotted" marks rows that expect no point at all. Null and text rows expect 7,
        // the value given to the track before.
        QTest::addColumn<int>("vt");
        QTest::addColumn<double>("plotted");
        QTest::addRow("unset adds no point") << int(VT_EMPTY) << qQNaN();
        QTest::addRow("byte") << int(VT_UI1) << 5.0;
        QTest::addRow("True is -1") << int(VT_BOOL) << -1.0;
        QTest::addRow("date is its day number") << int(VT_DATE) << 45000.5;
        QTest::addRow("Null") << int(VT_NULL) << 7.0;
        QTest::addRow("text") << int(VT_BSTR) << 7.0;
    }
    void hostSetValues() {
        QFETCH(int, vt);
        QFETCH(double, plotted);
        frmTimeGraph &w = openPaused();
        // Text rows build a string Variant. All other rows start empty, then get the type tag and
        // the matching union member set by hand.
        automation::Variant v(vt == VT_BSTR ? QVariant(QStringLiteral("abc")) : QVariant());
        if (vt != VT_BSTR) v.vt = VARTYPE(vt);
        if (vt == VT_UI1) v.bVal = 5;
        if (vt == VT_BOOL) v.boolVal = VARIANT_TRUE;
        if (vt == VT_DATE) v.date = 45000.5;
        // The neighbours get 7 and 9, so a fallback to the previous track shows as 7 and the
        // following track can be checked untouched.
        gRTData[1]->setValue(7.0);
        QCOMPARE(gRTData[2]->put_value(v), S_OK);
        gRTData[3]->setValue(9.0);
        // Adds one sample directly at the given time, without a display tick.
        w.AddSamples(vb::Now());
        const strip::StripChart &c = *w.Strip1;
        if (qIsNaN(plotted))
            QCOMPARE(c.PointCount(1), 0);
        else
            QCOMPARE(c.PointValue(1, c.PointCount(1) - 1), plotted);
        QCOMPARE(c.PointValue(2, c.PointCount(2) - 1), 9.0);
    }

    // ---- chart events ----------------------------------------------------------

    void cursorReadouts() {
        frmTimeGraph &w = openPaused();
        strip::StripChart &c = *w.Strip1;
        const double t0 = vb::Now();
        // Per track, a value at t0 + 1 s and one at t0 + 3 s.
        const double values[3][2] = {{1.5, 12.346}, {-2, 0}, {4800, 0.004}};
        for (int i = 0; i < 3; ++i) {
            c.AddPoint(int16_t(i), t0 + 1 / Day, values[i][0]);
            c.AddPoint(int16_t(i), t0 + 3 / Day, values[i][1]);
        }
        // 1.2 s is nearer the 1 s point and 2.9 s nearer the 3 s point, and the read-outs follow:
        // 12.346 rounds to "12.35", 0.004 to "0.00", and -2 shows as "-2.00".
        c.setCursorTime(t0 + 1.2 / Day);
        QCOMPARE(w.lblValue[0]->text(), QStringLiteral("1.50"));
        QCOMPARE(w.lblValue[1]->text(), QStringLiteral("-2.00"));
        QCOMPARE(w.lblValue[2]->text(), QStringLiteral("4800.00"));
        c.setCursorTime(t0 + 2.9 / Day);
        QCOMPARE(w.lblValue[0]->text(), QStringLiteral("12.35"));
        QCOMPARE(w.lblValue[1]->text(), QStringLiteral("0.00"));
        QCOMPARE(w.lblValue[2]->text(), QStringLiteral("0.00"));

        // A left click on the chart moves the cursor and updates them too.
        w.lblValue[2]->setText(QStringLiteral("-"));
        QTest::mouseClick(&c, Qt::LeftButton, {}, c.plotRect().bottomLeft().toPoint());
        QCOMPARE(w.lblValue[2]->text(), QStringLiteral("0.00"));
    }

    // ---- layout ----------------------------------------------------------------

    void layoutOnResize_data() {
        // Window sizes in pixels; at 15 twips per pixel the design size 800 × 560 is 12000 × 8400
        // twips.
        QTest::addColumn<QSize>("size");
        QTest::addRow("design") << QSize(800, 560);
        QTest::addRow("wide") << QSize(1100, 640);
        QTest::addRow("small") << QSize(600, 400);
    }
    void layoutOnResize() {
        QFETCH(QSize, size);
        frmTimeGraph &w = openPaused();
        // Resizing completes asynchronously, so QTRY waits for both the window and the laid-out
        // canvas.
        w.resize(size);
        QTRY_COMPARE(w.size(), size);
        QTRY_COMPARE(frmTimeGraph::twipsRect(w.Picture1).width(), size.width() * 15);
        const int W = size.width() * 15, H = size.height() * 15;
        auto rect = [](QWidget *x) { return frmTimeGraph::twipsRect(x); };
        QCOMPARE(rect(w.Picture1), QRect(0, 0, W, H));
        // The viewport starts at 1215 twips and gives up 1915 twips of height. At the design size
        // it is 8400 - 1915 = 6485 twips high, and the chart is 500 twips shorter still.
        QCOMPARE(rect(w.picRight), QRect(0, 1215, W, H - 1915));
        QCOMPARE(rect(w.Picture2), QRect(0, 0, W, H - 1915));
        QCOMPARE(rect(w.Strip1), QRect(0, 0, W, H - 1915 - 500));
        // The three buttons sit 200 twips above the bottom edge.
        for (QPushButton *b : {w.cmdPrint, w.cmdStartPause, w.cmdReturn})
            QCOMPARE(rect(b).top(), H - rect(b).height() - 200);
        QCOMPARE(rect(w.cmdReturn).left(), W - 300 - rect(w.cmdReturn).width());
        // QRect::right() is left + width - 1, hence the +1: Return stands 300 twips from the
        // right, Start/Pause 250 to its left, Frame2 100 from the right and Frame1 120 to its
        // left.
        QCOMPARE(rect(w.cmdStartPause).right() + 1 + 250, rect(w.cmdReturn).left());
        QCOMPARE(rect(w.Frame2).right() + 1, W - 100);
        QCOMPARE(rect(w.Frame1).right() + 1 + 120, rect(w.Frame2).left());
        // Each read-out centred under its own column.
        for (int i = 0; i < 3; ++i) {
            QLabel *l = w.lblValue[size_t(i)];
            const QRectF col = w.Strip1->columnRect(int16_t(i));
            // Within 1 pixel of the column's centre, with the label top 20 twips below the chart.
            QVERIFY(qAbs(QRectF(l->geometry()).center().x() - col.center().x()) <= 1);
            QCOMPARE(rect(l).top(), H - 1915 - 500 + 20);
        }
        // The canvas fills the viewport: no scroll bar.
        QVERIFY(w.hsbRight->isHidden());
        QVERIFY(w.vsbRight->isHidden());
        QVERIFY(w.picCorner->isHidden());
    }

    // Many tracks: each read-out under its own column, whole, clear of its
    // neighbours and inside the canvas.
    void manyTrackReadOuts_data() {
        // 24 and 30 tracks, each with the wide value "11365.27".
        QTest::addColumn<int>("tracks");
        QTest::addRow("24") << 24;
        QTest::addRow("30") << 30;
    }
    void manyTrackReadOuts() {
        QFETCH(int, tracks);
        QList<ChannelSpec> specs;
        // Zero-padded to two digits: CH01 .. CH30.
        for (int i = 1; i <= tracks; ++i)
            specs.append({QStringLiteral("CH%1").arg(i, 2, 10, QLatin1Char('0')),
                          QStringLiteral("klb"), 30000, 0});
        tgtest::buildChannels(specs);
        // All values arrive before the form opens, so the single tick below plots each one once.
        for (int k = 1; k <= tracks; ++k)
            tgtest::receive(k, QStringLiteral("11365.27"));
        frmTimeGraph &w = openPaused();
        w.DisplayTimer_Timer();
        w.Strip1->setCursorTime(w.Strip1->PointTime(0, 0));
        const QRect canvas = w.Picture2->rect();
        for (int i = 0; i < tracks; ++i) {
            QLabel *l = w.lblValue[size_t(i)];
            const QRectF col = w.Strip1->columnRect(int16_t(i));
            const double centre = QRectF(l->geometry()).center().x();
            QVERIFY2(
                col.left() < centre && centre < col.right(),
                qPrintable(
                    QStringLiteral("%1: %2 under %3").arg(i).arg(centre).arg(col.center().x())));
            QCOMPARE(l->text(), QStringLiteral("11365.27"));
            // The whole text fits the label's width, and the font stays at or above 6 points.
            QVERIFY(l->fontMetrics().horizontalAdvance(l->text()) <= l->width());
            QVERIFY(l->font().pointSizeF() >= 6);
            QVERIFY2(canvas.contains(l->geometry()), qPrintable(QString::number(i)));
            // Compares each label only with the two labels before it.
            for (int j = std::max(0, i - 2); j < i; ++j)
                QVERIFY2(!w.lblValue[size_t(j)]->geometry().intersects(l->geometry()),
                         qPrintable(QStringLiteral("%1 and %2").arg(j).arg(i)));
        }
    }

    // At every window size the bars reach across the viewport and scroll the
    // canvas exactly to its far edges.
    void scrollBarsSpanTheViewport_data() {
        // Window widths in pixels; the test compares twips, so 800 px is 12000 twips.
        QTest::addColumn<int>("width");
        QTest::addRow("800 px") << 800;
        QTest::addRow("2200 px") << 2200;
        QTest::addRow("3800 px") << 3800;
    }
    void scrollBarsSpanTheViewport() {
        QFETCH(int, width);
        frmTimeGraph &w = openPaused();
        // The viewport's width follows the window's width at 15 twips per pixel.
        w.resize(width, 600);
        QTRY_COMPARE(frmTimeGraph::twipsRect(w.Picture1).width(), width * 15);
        const QRect viewport = frmTimeGraph::twipsRect(w.picRight);
        QCOMPARE(viewport.width(), width * 15);
        // A canvas taller than the viewport and as wide: both bars.
        w.Picture2->setGeometry(0, 0, width, viewport.height() / 15 + 100);
        // Arranged twice, so each bar's decision can take account of the room the other bar takes.
        w.ArrangeScrollBars();
        w.ArrangeScrollBars();
        QVERIFY(!w.hsbRight->isHidden());
        QVERIFY(!w.vsbRight->isHidden());
        const QRect h = frmTimeGraph::twipsRect(w.hsbRight);
        const QRect v = frmTimeGraph::twipsRect(w.vsbRight);
        // Each bar leaves 240 twips for the other: at 800 px the horizontal bar is 12000 - 240 =
        // 11760 twips wide.
        QCOMPARE(h.width(), viewport.width() - 240);
        QCOMPARE(v.height(), viewport.height() - 240);
        w.hsbRight->setValue(w.hsbRight->maximum());
        w.vsbRight->setValue(w.vsbRight->maximum());
        const QRect canvas = frmTimeGraph::twipsRect(w.Picture2);
        // At their maximum the canvas's right and bottom edges meet the ends of the bars exactly.
        QCOMPARE(canvas.left() + canvas.width(), h.width());
        QCOMPARE(canvas.top() + canvas.height(), v.height());
    }

    void tinyWindowKeepsViewport() {
        frmTimeGraph &w = openPaused();
        const QRect viewport = frmTimeGraph::twipsRect(w.picRight);
        // 1905 twips high: the viewport keeps its place and size.
        w.resize(600, 127);
        QTRY_COMPARE(frmTimeGraph::twipsRect(w.Picture1).height(), 127 * 15);
        QCOMPARE(frmTimeGraph::twipsRect(w.picRight), viewport);
        // The canvas width still follows the window: 600 × 15 = 9000 twips.
        QCOMPARE(frmTimeGraph::twipsRect(w.Picture2).width(), 600 * 15);
        // Sizes that would go negative do not bring the window down.
        w.resize(1, 1);
        QTRY_COMPARE(frmTimeGraph::twipsRect(w.Picture1).width(), 15);
        QVERIFY(frmTimeGraph::twipsRect(w.Strip1).height() >= 0);
        // The buttons are still placed, even off the left edge.
        QVERIFY(frmTimeGraph::twipsRect(w.cmdReturn).left() < 0);
    }

    // Rows: 3 tracks keep the 12000-twip design width, 25 give 25 × 1300 = 32500, and 26 give
    // 12000 again.
    void canvasWidthForTracks_data() {
        QTest::addColumn<int>("tracks");
        QTest::addColumn<int>("canvas");
        QTest::addRow("3 fit the design width") << 3 << 12000;
        QTest::addRow("25 widen it") << 25 << 25 * 1300;
        QTest::addRow("26 keep it") << 26 << 12000;
    }
    void canvasWidthForTracks() {
        QFETCH(int, tracks);
        QFETCH(int, canvas);
        QList<ChannelSpec> specs;
        for (int i = 1; i <= tracks; ++i)
            specs.append({QStringLiteral("P%1").arg(i), QStringLiteral("u")});
        tgtest::buildChannels(specs);
        // Loaded, not shown: these are the widths set at load.
        frmTimeGraph &w = frmTimeGraph::get();
        QCOMPARE(frmTimeGraph::twipsRect(w.Picture2).width(), canvas);
        QCOMPARE(frmTimeGraph::twipsRect(w.Strip1).width(), canvas);
        QCOMPARE(w.lblValue.size(), size_t(tracks));
        // A wider canvas than the viewport gets the horizontal bar at load.
        QCOMPARE(w.hsbRight->isHidden(), canvas <= 12000);
        // The period list arranges the bars a second time, on the first decision.
        if (canvas > 12000)
            QCOMPARE(w.hsbRight->maximum(), canvas - (12000 - frmTimeGraph::vsbWidth()));
        // Shown, the window gives the canvas its own width.
        w.Show();
        // Once shown, the canvas width is the window's width in twips.
        QCOMPARE(frmTimeGraph::twipsRect(w.Picture2).width(), w.width() * 15);
    }

    void scrollBarsFollowTheCanvas() {
        frmTimeGraph &w = openPaused();
        const QRect viewport = frmTimeGraph::twipsRect(w.picRight);
        QVERIFY(w.hsbRight->isHidden());

        // A canvas as tall as the viewport (to the pixel), and wider.
        w.Picture2->setGeometry(0, 0, 2000, viewport.height() / 15);
        w.ArrangeScrollBars();
        // Both bar sizes are static and read 240 twips after the first arrangement.
        QCOMPARE(frmTimeGraph::hsbHeight(), int16_t(240));
        // The horizontal bar takes height from it: the vertical one comes too.
        QCOMPARE(frmTimeGraph::vsbWidth(), int16_t(240));
        QVERIFY(!w.hsbRight->isHidden());
        QVERIFY(!w.vsbRight->isHidden());
        QCOMPARE(frmTimeGraph::twipsRect(w.hsbRight),
                 QRect(0, viewport.height() - 240, viewport.width() - 240, 240));
        // The range is whatever the bar's width leaves: 30000 - (viewport width - 240).
        QCOMPARE(w.hsbRight->maximum(), 30000 - (viewport.width() - 240));

        w.ArrangeScrollBars();
        QCOMPARE(frmTimeGraph::vsbWidth(), int16_t(240));
        QVERIFY(!w.picCorner->isHidden());
        // The second arrangement adds the 240 × 240 corner box between the two bars.
        QCOMPARE(frmTimeGraph::twipsRect(w.picCorner),
                 QRect(viewport.width() - 240, viewport.height() - 240, 240, 240));
        QCOMPARE(frmTimeGraph::twipsRect(w.vsbRight),
                 QRect(viewport.width() - 240, 0, 240, viewport.height() - 240));
        QCOMPARE(w.vsbRight->maximum(),
                 frmTimeGraph::twipsRect(w.Picture2).height() - (viewport.height() - 240));

        // Scrolling moves the canvas; an arrangement brings it back, the bar stays.
        w.hsbRight->setValue(300);
        QCOMPARE(frmTimeGraph::twipsRect(w.Picture2).left(), -300);
        w.vsbRight->setValue(120);
        QCOMPARE(frmTimeGraph::twipsRect(w.Picture2).top(), -120);
        // Arranging puts the canvas back at the origin but leaves the bar's value at 300.
        w.ArrangeScrollBars();
        QCOMPARE(frmTimeGraph::twipsRect(w.Picture2).topLeft(), QPoint(0, 0));
        QCOMPARE(w.hsbRight->value(), 300);

        // The bar decisions outlive the window.
        w.cmdReturn_Click();
        QCOMPARE(frmTimeGraph::hsbHeight(), int16_t(240));
    }

    // Bars shown once do not keep each other once the canvas fits: shown
    // again, or resized to the viewport, the window has none.
    void barsGoWhenTheCanvasFits_data() {
        // "resized" widens the shown window; "shown again" closes it and loads a new one.
        QTest::addColumn<bool>("again");
        QTest::addRow("resized") << false;
        QTest::addRow("shown again") << true;
    }
    void barsGoWhenTheCanvasFits() {
        QFETCH(bool, again);
        // 25 tracks widen the canvas at load: both bars.
        QList<ChannelSpec> specs;
        // 25 tracks give a 32500-twip canvas at load, wider than the viewport.
        for (int i = 1; i <= 25; ++i)
            specs.append({QStringLiteral("P%1").arg(i), QStringLiteral("u")});
        tgtest::buildChannels(specs);
        frmTimeGraph *w = &frmTimeGraph::get();
        QVERIFY(!w->hsbRight->isHidden());
        w->Show();
        if (again) {
            // Flushing deferred deletes lets the closed form go away before get() loads a new one.
            w->cmdReturn_Click();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            w = &frmTimeGraph::get();
            w->Show();
        } else {
            // A 40 px wider window makes the layout run again; the canvas then takes the window's
            // width.
            w->resize(w->width() + 40, w->height());
            QTRY_COMPARE(frmTimeGraph::twipsRect(w->Picture2).width(), w->width() * 15);
        }
        // Once the canvas matches the viewport, neither bar nor the corner box stays.
        QCOMPARE(frmTimeGraph::twipsRect(w->Picture2).size(),
                 frmTimeGraph::twipsRect(w->picRight).size());
        QVERIFY(w->hsbRight->isHidden());
        QVERIFY(w->vsbRight->isHidden());
        QVERIFY(w->picCorner->isHidden());
    }

    void smallCanvasLeavesChartAlone() {
        frmTimeGraph &w = openPaused();
        const QRect chart = frmTimeGraph::twipsRect(w.Strip1);
        // 700 × 66 px is 10500 × 990 twips. After the resize handler the chart keeps its earlier
        // rectangle.
        w.Picture2->setGeometry(0, 0, 700, 66); // 990 twips high
        w.Picture2_Resize();
        QCOMPARE(frmTimeGraph::twipsRect(w.Strip1), chart);
        // 80 × 300 px is 1200 × 4500 twips, and the chart again stays as it was.
        w.Picture2->setGeometry(0, 0, 80, 300); // 1200 twips wide
        w.Picture2_Resize();
        QCOMPARE(frmTimeGraph::twipsRect(w.Strip1), chart);
        // 700 × 300 px is 10500 × 4500 twips: the chart is 10500 wide and 4500 - 600 = 3900 high,
        // with the read-outs 20 twips below it.
        w.Picture2->setGeometry(0, 0, 700, 300);
        w.Picture2_Resize();
        QCOMPARE(frmTimeGraph::twipsRect(w.Strip1), QRect(0, 0, 10500, 4500 - 600));
        QCOMPARE(frmTimeGraph::twipsRect(w.lblValue[2]).top(), 4500 - 600 + 20);
    }

    // ---- Close -------------------------------------------------------------------

    void closeShowsMainWindow_data() {
        // Closing by the Close button or by the window's close box.
        QTest::addColumn<bool>("closeBox");
        QTest::addRow("Close button") << false;
        QTest::addRow("window's close box") << true;
    }
    void closeShowsMainWindow() {
        QFETCH(bool, closeBox);
        frmTimeGraph &w = frmTimeGraph::get();
        w.Show();
        if (closeBox)
            w.close();
        else
            w.cmdReturn->click();
        // Either way the graph form is unloaded and the main window is loaded and visible again.
        QVERIFY(!frmTimeGraph::isLoaded());
        QVERIFY(frmOpen::isLoaded());
        QVERIFY(frmOpen::get().isVisible());
        // The next showing loads afresh.
        threeItems();
        frmTimeGraph &again = frmTimeGraph::get();
        // A new instance, with the period back at its first entry.
        QVERIFY(&again != &w);
        QCOMPARE(again.cboPeriod->listIndex(), 0);
    }

    // Multiple Tracking in the main window opens the graph over the chosen
    // instrument's items; its Close brings the main window back.
    void multipleTrackingFromMainWindow() {
        // A pseudo-terminal pair stands in as COM1, and the remembered instrument is the one the
        // main window opens.
        PtyPair pty;
        QVERIFY(pty.isValid());
        pty.mapAsCom1();
        ovixtest::rememberInstrument(QStringLiteral("Demo Rig"));
        frmOpen &main = frmOpen::get();
        main.Show();
        QVERIFY(main.mnuMultiple->isEnabled());
        // As a user would: the main window's own activation has settled
        // before the command (a late one reloads the instrument).
        QVERIFY(ovixtest::waitUntilActive(main));
        // The menu command loads and shows the graph, hides the main window and sets gStarted.
        main.mnuMultiple->trigger();
        QVERIFY(frmTimeGraph::isLoaded());
        frmTimeGraph &w = frmTimeGraph::get();
        QVERIFY(w.isVisible());
        QVERIFY(!main.isVisible());
        QVERIFY(gStarted);
        // DATE and TIME come first: seven items, titled from buffers 3..9.
        QCOMPARE(gDateTimeCount, int16_t(2));
        // Two date/time channels, so seven tracks. Title 1 is the first track and title 7 the
        // last.
        QCOMPARE(w.Strip1->TrackCount(), 7);
        w.Strip1->setCurrentTitle(1);
        QCOMPARE(w.Strip1->Caption(), QStringLiteral("MD(m)"));
        w.Strip1->setCurrentTitle(7);
        QCOMPARE(w.Strip1->Caption(), QStringLiteral("Flow In(gpm)"));
        w.cmdReturn->click();
        QVERIFY(!frmTimeGraph::isLoaded());
        QVERIFY(main.isVisible());
    }

    // ---- record file -------------------------------------------------------------

    void recordHeaderLine() {
        // Every item starts at a multiple of 14 characters, and there are no trailing spaces.
        QCOMPARE(frmTimeGraph::RecordHeader(),
                 QStringLiteral("No.           Time          Bit MD        HookLoad      RPM    "
                                "       Mud Flow      Pi            Torque"));
    }

    void recordHeaderZones_data() {
        // Translated captions change the item lengths, which moves the columns.
        QTest::addColumn<int>("lang");
        QTest::addRow("Chinese") << 1;
        QTest::addRow("Russian") << 2; // a 14- and a 15-character item
        QTest::addRow("Spanish") << 3;
    }
    void recordHeaderZones() {
        QFETCH(int, lang);
        WindowFixture::setLanguage(lang);
        const QStringList items = {QStringLiteral("No."),
                                   GetCaption(QStringLiteral("Time")),
                                   GetCaption(QStringLiteral("Bit MD")),
                                   GetCaption(QStringLiteral("HookLoad")),
                                   GetCaption(QStringLiteral("RPM")),
                                   GetCaption(QStringLiteral("Mud Flow")),
                                   GetCaption(QStringLiteral("Pi")),
                                   GetCaption(QStringLiteral("Torque"))};
        // Shows the translated captions are in use, so the check does not just repeat the English
        // line.
        QVERIFY(items[1] != QStringLiteral("Time"));
        const QString line = frmTimeGraph::RecordHeader();
        // The next item starts at the first 1-based column 1 + 14k past the previous item's end.
        // After a 15-character item at 15 (end 29), 29 ≤ 29 moves the next item to 43; after a
        // 14-character item at 15 (end 28), it starts at 29, with no space between.
        qsizetype column = 1, end = 0;
        for (const QString &item : items) {
            if (end > 0) {
                column = 1;
                while (column <= end)
                    column += 14;
            }
            QCOMPARE(line.mid(column - 1, item.size()), item);
            // The gap between the previous item's end and the new column holds only spaces.
            QVERIFY(line.mid(end, column - 1 - end).trimmed().isEmpty());
            end = column - 1 + item.size();
        }
        // The line ends right after its last item.
        QCOMPARE(line.size(), end);
    }

    void recordStartStop() {
        frmTimeGraph &w = openPaused();
        const QString file = fx.path(QStringLiteral("rec.txt"));
        {
            // Two lines of old content. After Start the file holds only the header line, so the
            // old content is not kept.
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file of that name\r\nsecond line\r\n");
        }
        // The input box is answered with the file's path.
        r->expectInputBox(QStringLiteral("File Name:"), file);
        w.cmdDataOut_Click();
        r->verifyDone();
        QVERIFY(w.recording());
        QCOMPARE(w.cmdDataOut->text(), QStringLiteral("Stop Recording Data"));
        // Coming back to the window keeps saying what a press does.
        w.runActivate();
        QCOMPARE(w.cmdDataOut->text(), QStringLiteral("Stop Recording Data"));
        // The proposal shown is in the form folder\Record1. chopped(8) drops "\Record1" to leave
        // the folder.
        QVERIFY(w.recordFile().endsWith(QStringLiteral("\\Record1")));
        const QString folder = w.recordFile().chopped(8);
        QVERIFY2(QFileInfo::exists(folder + QStringLiteral("/libqorRTStrDll.so")),
                 qPrintable(folder));
        // The file number stays open while recording and is closed by Stop. The file still holds
        // just the header, since no tick ran.
        const int16_t fileNo = w.recordFileNo();
        QVERIFY(frmTimeGraph::recordFileOpen(fileNo));
        // The header is on disk while the recording runs.
        const QByteArray header = frmTimeGraph::RecordHeader().toUtf8() + "\r\n";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), header);
        }
        w.cmdDataOut_Click();
        QVERIFY(!w.recording());
        QCOMPARE(w.cmdDataOut->text(), QStringLiteral("Start Recording Data"));
        QVERIFY(!frmTimeGraph::recordFileOpen(fileNo));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), header);

        // The next proposal counts on, whatever name was typed.
        r->expectInputBox(QStringLiteral("File Name:"), std::nullopt);
        w.cmdDataOut_Click();
        QCOMPARE(w.recordFile(), folder + QStringLiteral("\\Record2"));
        QVERIFY(!w.recording());
        QCOMPARE(w.recordSeq(), int16_t(2));
        QCOMPARE(w.cmdDataOut->text(), QStringLiteral("Start Recording Data"));
    }

    void recordFileThatCannotBeCreated() {
        frmTimeGraph &w = openPaused();
        // A folder that does not exist: the message box shows the system's error text.
        const QString bad = fx.path(QStringLiteral("no-such-folder/rec.txt"));
        r->expectInputBox(QStringLiteral("File Name:"), bad);
        r->expectMsgBox(QStringLiteral("No such file or directory"));
        w.cmdDataOut_Click();
        r->verifyDone();
        // Still recording as far as the window knows; the next press stops.
        QVERIFY(w.recording());
        QCOMPARE(w.cmdDataOut->text(), QStringLiteral("Stop Recording Data"));
        // The window shows Stop although no file number is open.
        QVERIFY(!frmTimeGraph::recordFileOpen(w.recordFileNo()));
        w.cmdDataOut_Click();
        QVERIFY(!w.recording());
        QCOMPARE(w.cmdDataOut->text(), QStringLiteral("Start Recording Data"));
    }

    void recordFileOutlivesTheWindow() {
        frmTimeGraph &w = openPaused();
        const QString first = fx.path(QStringLiteral("first.txt"));
        r->expectInputBox(QStringLiteral("File Name:"), first);
        w.cmdDataOut_Click();
        // The number of the file opened by the first window.
        const int16_t firstNo = w.recordFileNo();
        w.cmdReturn_Click();
        // Flushes deferred deletes so the closed form is gone before the next get().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        threeItems();
        frmTimeGraph &again = openPaused();
        QVERIFY(!again.recording());
        // A new window starts its sequence from 0 and does not record.
        QCOMPARE(again.recordSeq(), int16_t(0));
        QCOMPARE(again.cmdDataOut->text(), QStringLiteral("Start Recording Data"));
        // The first window's file stays open after that window closed.
        QVERIFY(frmTimeGraph::recordFileOpen(firstNo));
        r->expectInputBox(QStringLiteral("File Name:"), fx.path(QStringLiteral("second.txt")));
        again.cmdDataOut_Click();
        // The new window proposes Record1 again and opens a different file number, while the first
        // file stays open.
        QVERIFY(again.recordFile().endsWith(QStringLiteral("\\Record1")));
        QVERIFY(again.recordFileNo() != firstNo);
        QVERIFY(frmTimeGraph::recordFileOpen(firstNo));
        // Activation shows what the next press does: it stops.
        again.runActivate();
        QCOMPARE(again.cmdDataOut->text(), QStringLiteral("Stop Recording Data"));
        again.cmdDataOut_Click();
        QVERIFY(!again.recording());
        QVERIFY(!frmTimeGraph::recordFileOpen(again.recordFileNo()));
    }

    // ---- printout ----------------------------------------------------------------

    void printsOnePage_data() {
        // Each language gets its own PDF, named by its data tag.
        QTest::addColumn<int>("lang");
        QTest::addRow("English") << 0;
        QTest::addRow("Chinese") << 1;
        QTest::addRow("Russian") << 2;
        QTest::addRow("Spanish") << 3;
    }
    void printsOnePage() {
        QFETCH(int, lang);
        WindowFixture::setLanguage(lang);
        frmTimeGraph &w = openPaused();
        const QString pdf = fx.path(QStringLiteral("graph-%1.pdf").arg(QTest::currentDataTag()));
        // Removed first, so the file's existence proves this printout.
        QFile::remove(pdf);
        // The responder answers the print dialog with PDF output to this path.
        r->expectPrinter(pdf);
        w.cmdPrint->click();
        r->verifyDone();
        QVERIFY(QFileInfo::exists(pdf));
        QCOMPARE(pdfPages(pdf), 1);
        // Compatibility forms (such as the Kangxi radicals some fonts map to) compare equal.
        const QString text = pdfText(pdf).normalized(QString::NormalizationForm_KC);
        const QString tail = GetCaption(QStringLiteral(" using Ovix")) + QChar(169) +
                             GetCaption(QStringLiteral("Ovix monitoring"));
        // Today read back in the language's own short date form: an English
        // month name does not read.
        QCOMPARE(ovixtest::printedFooterDate(text, GetCaption(QStringLiteral("Printed on ")), tail,
                                             lang),
                 QDate::currentDate());
        // A copy is kept under a per-language name.
        ovixtest::keepForViewing(
            pdf, QStringLiteral("graph-printout-%1.pdf").arg(QTest::currentDataTag()));
        // Each track title appears in the printed text.
        for (const char *title : {"ROP(ft/h)", "WOB(klb)", "SPP(psi)"})
            QVERIFY2(text.contains(QLatin1String(title)), qPrintable(text));
    }

    // At the printed size every time label tells hours and minutes, and the
    // titles of a rig's tracks are whole, wrapped under their names if need be.
    void printedLabelsAndTitles() {
        // Date, time and six tracks with units, among them a long one, "ft-lb", and a two-word
        // name, "Flow In".
        tgtest::buildChannels({{QStringLiteral("DATE"), QString()},
                               {QStringLiteral("TIME"), QString()},
                               {QStringLiteral("Depth"), QStringLiteral("m"), 5000, 0},
                               {QStringLiteral("Hookload"), QStringLiteral("klb"), 500, 0},
                               {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0},
                               {QStringLiteral("RPM"), QStringLiteral("rpm"), 200, 0},
                               {QStringLiteral("Torque"), QStringLiteral("ft-lb"), 30000, 0},
                               {QStringLiteral("Flow In"), QStringLiteral("gpm"), 1000, 0}});
        frmTimeGraph &w = openPaused();
        const QString pdf = fx.path(QStringLiteral("labels.pdf"));
        r->expectPrinter(pdf);
        w.cmdPrint_Click();
        r->verifyDone();
        const QList<ovixtest::PdfWord> words = ovixtest::pdfWords(pdf);
        QStringList all;
        // The left edge of the first word starting with "Depth". Words that end left of it are
        // treated as time labels.
        double plotLeft = 1e9; // the first title stands over the first column
        for (const auto &word : words) {
            all << word.text;
            if (word.text.startsWith(QLatin1String("Depth"))) plotLeft = word.box.left();
        }
        const QRegularExpression hourOnly(QStringLiteral("^\\d\\d$"));
        const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d"));
        int times = 0;
        for (const auto &word : words) {
            if (word.box.right() > plotLeft) continue;
            // No time label may be a bare two-digit hour, and at least three must start with
            // hh:mm.
            QVERIFY2(!hourOnly.match(word.text).hasMatch(), qPrintable(all.join(u' ')));
            if (time.match(word.text).hasMatch()) ++times;
        }
        QVERIFY2(times >= 3, qPrintable(all.join(u' ')));
        // "Flow" and "In" are separate words, so a wrapped title still counts as whole.
        for (const char *word :
             {"Depth", "(m)", "Hookload", "(klb)", "Torque", "(ft-lb)", "Flow", "In", "(gpm)"})
            QVERIFY2(all.join(u' ').contains(QLatin1String(word)), qPrintable(all.join(u' ')));
        // U+2026 is the ellipsis; its absence means no title was cut short.
        QVERIFY(!all.join(u' ').contains(QChar(0x2026)));
    }

    // Cancel prints nothing: the file printed the time before stays as it
    // was, and nothing is reported, on first use or later.
    void printCancelled_data() {
        // Whether a printout was made before the cancelled one.
        QTest::addColumn<bool>("earlier");
        QTest::addRow("first use") << false;
        QTest::addRow("after a printout") << true;
    }
    void printCancelled() {
        QFETCH(bool, earlier);
        frmTimeGraph &w = openPaused();
        const QString pdf = fx.path(QStringLiteral("cancelled.pdf"));
        QFile::remove(pdf);
        // The shared printer is set back to native output with no file name. After a printout it
        // points at the earlier PDF, so a cancel must leave that file untouched.
        QPrinter &printer = dialogs::Printer();
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setOutputFileName(QString());
        if (earlier) {
            QFile old(pdf);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an earlier printout");
            old.close();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        }
        // The responder cancels the print dialog; no message box is expected.
        r->expectPrinterCancel();
        w.cmdPrint->click();
        r->verifyDone();
        // The file exists only in the row that wrote it, and its bytes are unchanged.
        QCOMPARE(QFileInfo::exists(pdf), earlier);
        if (earlier) {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("an earlier printout"));
        }
    }

    void footerStartsAtWholeInches() {
        frmTimeGraph &w = openPaused();
        QPrinter &printer = dialogs::Printer();
        // Letter size, portrait, full page, so positions are measured from the paper's own edge.
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setPageOrientation(QPageLayout::Portrait);
        const QString pdf = fx.path(QStringLiteral("letter.pdf"));
        r->expectPrinter(pdf);
        w.cmdPrint_Click();
        // Full page is switched off before any check, which could return early, so later tests
        // print with the usual margins.
        printer.setFullPage(false);
        const QList<ovixtest::PdfWord> words = ovixtest::pdfWords(pdf);
        const auto printed = std::find_if(words.cbegin(), words.cend(), [](const auto &word) {
            return word.text == QLatin1String("Printed");
        });
        // PDF units are points, 72 per inch.
        QVERIFY2(printed != words.cend(), qPrintable(ovixtest::pdfText(pdf)));
        // 8.5 inches give W = 8: the footer starts 2 inches from the left,
        // and 0.91 x 11 inches from the top.
        QVERIFY2(qAbs(printed->box.left() - 2.0 * 72) < 1.5,
                 qPrintable(QString::number(printed->box.left())));
        // 0.91 × 11 inches = 10.01 inches, that is 720.72 points from the top.
        QVERIFY2(qAbs(printed->box.top() - 10.01 * 72) < 4,
                 qPrintable(QString::number(printed->box.top())));
    }

    void printFailureIsReported() {
        frmTimeGraph &w = openPaused();
        // A PDF path in a folder that does not exist, so the printout cannot be written.
        r->expectPrinter(fx.path(QStringLiteral("no-such-folder/graph.pdf")));
        r->expectMsgBox(QStringLiteral("The graph could not be printed."));
        w.cmdPrint->click();
        r->verifyDone();
        // After the failure is reported, the form stays loaded.
        QVERIFY(frmTimeGraph::isLoaded());
    }
};

// Builds main with an application object around the test class. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstTimeGraph)
#include "tst_timegraph.moc"
