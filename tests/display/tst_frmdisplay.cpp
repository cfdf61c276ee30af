// The single-parameter window driven in-process: loading, the interval and
// period, Start/Pause, the display tick, the parameter list, the limit and
// scale settings, the layout, the chart read-outs and Close.

#include "cInstrument.h"
#include "forms/controls.h"
#include "forms/vb.h"
#include "frmComm.h"
#include "frmDisplay.h"
#include "frmOpen.h"
#include "frmTimeGraph.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "ptypair.h"
#include "scriptedresponder.h"
#include "strip/numled.h"
#include "strip/stripchart.h"
#include "windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace mMonitor;
using namespace ovixtest;

namespace {

// One second as a fraction of a day. Chart times and vb::Now are day numbers, so 60 * Second is
// the 60-second span.
constexpr double Second = 1.0 / 86400.0;

// Formats a day number as hh:mm:ss, the form the window's clock and time box show.
QString clockText(double day) {
    return vb::Format(vb::FromDateNumber(day), QStringLiteral("hh:mm:ss"));
}

QStringList entries(const forms::ListBox *list) {
    QStringList out;
    for (int i = 0; i < list->listCount(); ++i)
        out << list->list(i);
    return out;
}

// The value of a channel's newest point. It is NaN when the channel has no points, so a comparison
// against a number fails then.
double lastValue(const strip::StripChart *chart, int16_t channel) {
    const int32_t n = chart->PointCount(channel);
    return n > 0 ? chart->PointValue(channel, n - 1) : std::nan("");
}

// Channel buffers made directly, as OK or Single Tracking leaves them.
void makeBuffers(const QStringList &names, double yMax = 100) {
    // The channel arrays are 1-based. Slot 0 is left as a null buffer and a default definition, so
    // each array holds one more slot than there are names.
    gChannelCount = int16_t(names.size());
    gChannelBuffers.assign(size_t(names.size()) + 1, nullptr);
    gChannelDefs.assign(size_t(names.size()) + 1, ChannelDef{});
    // Each buffer gets the unit "u", the given Y maximum and size 1. Each definition copies the
    // name and Y maximum, so the form sees matching buffers and definitions.
    for (int i = 1; i <= names.size(); ++i) {
        auto b = std::make_shared<cBuffer>();
        b->setDataName(names[i - 1]);
        b->setDataUnit(QStringLiteral("u"));
        b->setYMax(yMax);
        b->SetSize(1);
        gChannelBuffers[size_t(i)] = b;
        gChannelDefs[size_t(i)].DataName = names[i - 1];
        gChannelDefs[size_t(i)].YMax = float(yMax);
    }
}

// Whether channel `channel`'s trace reaches value v at the chart's latest
// time, on the screen as it is now: at the right end of a shared track, at
// the bottom of a column.
bool drawnAtEnd(strip::StripChart *chart, int16_t channel, double v) {
    // The screen is grabbed first, then the track whose range TrackMin and TrackMax read is
    // chosen: the channel's own column, or the shared track 0.
    const QImage shown = chart->grab().toImage();
    chart->setCurrentTrack(chart->columnLayout() ? channel : int16_t(0));
    // f is where v falls in that range. For example, v = 50 on a 0 to 100 track gives f = 0.5.
    const double f = (v - chart->TrackMin()) / (chart->TrackMax() - chart->TrackMin());
    QRect near;
    // In column layout values run across the column and the latest time is at its bottom edge, so
    // a 7x6 pixel window is searched there. On a shared track time runs right and values run up,
    // so a 6x7 window is searched at the right end.
    if (chart->columnLayout()) {
        const QRectF col = chart->columnRect(channel);
        near = QRect(int(col.left() + f * col.width()) - 3, int(col.bottom()) - 5, 7, 6);
    } else {
        const QRectF plot = chart->plotRect();
        near = QRect(int(plot.right()) - 5, int(plot.bottom() - f * plot.height()) - 3, 6, 7);
    }
    const QColor colour = chart->ChannelColor(channel);
    // Pixels outside the grabbed image are skipped. One pixel exactly in the channel's colour is
    // enough to count as drawn.
    for (int y = near.top(); y <= near.bottom(); ++y)
        for (int x = near.left(); x <= near.right(); ++x)
            if (shown.rect().contains(x, y) && shown.pixelColor(x, y) == colour) return true;
    return false;
}

} // namespace

class TstFrmDisplay : public QObject {
    Q_OBJECT

private:
    WindowFixture fx;
    // The pseudo-terminal pair is remapped as COM1 before each test, so the acquisition has a port
    // to open.
    std::unique_ptr<PtyPair> pty;
    std::shared_ptr<dao::Database> db;

    // Rig: DATE, MD, WOB, Time, RPM (no Y maximum); port 19200,N,8,1.
    void seed() {
        // Each channel row gives a name, a unit, a Y maximum and a fourth value. DATE and Time
        // have none. RPM's Y maximum is 0. In the buffers, MD is index 2 and WOB is index 3, as
        // the tests below use them.
        addInstrument(*db, 1, QStringLiteral("Rig"), QStringLiteral("R-1"), QStringLiteral("Maker"),
                      5, 5, 1);
        addChannels(*db, 1,
                    {{QStringLiteral("DATE"), QVariant(), QVariant(), QVariant()},
                     {QStringLiteral("MD"), QStringLiteral("m"), 5000, 0},
                     {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0},
                     {QStringLiteral("Time"), QVariant(), QVariant(), QVariant()},
                     {QStringLiteral("RPM"), QStringLiteral("rpm"), 0, 0}});
        addPort(*db, 1, QStringLiteral("19200"));
    }

    // The main window with Rig chosen, then Single Tracking.
    frmDisplay &openDisplay() {
        seed();
        rememberInstrument(QStringLiteral("Rig"));
        frmOpen &main = frmOpen::get();
        main.Show();
        // Each window's own activation settles before the next one shows, as
        // when a user clicks through them.
        settle(&main);
        main.mnuSingle_Click();
        frmDisplay &w = frmDisplay::get();
        settle(&w);
        return w;
    }

    // Waits until the given window is the active one.
    static void settle(QWidget *active) { QVERIFY(waitUntilActive(*active)); }

    // A value only the database holds; a save of the configuration
    // writes the channels over it.
    void markStored() {
        db->Execute(QStringLiteral("UPDATE Configration SET YMin = 7 WHERE \"Data Name\" = 'MD'"));
    }
    bool savedSinceMark() {
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT YMin FROM Configration WHERE \"Data Name\" = 'MD'"));
        // Reads MD's stored YMin.
        return rs->field(QStringLiteral("YMin")).toDouble() != 7;
    }

    // Reads the Y maximum stored for the named channel.
    double storedYMax(const QString &name) {
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT YMax FROM Configration WHERE \"Data Name\" = ?"), {name});
        return rs->field(QStringLiteral("YMax")).toDouble();
    }

    void useChinese() {
        WindowFixture::setLanguage(1);
        // parameterList relies on this Chinese caption for TIME being the one it leaves out of the
        // list.
        QCOMPARE(mdMultiLang::GetCaption(QStringLiteral("TIME")), QStringLiteral("时间"));
    }

private slots:
    void initTestCase() {
        // The fixture must install, and the pseudo-terminal must be usable, before any test runs.
        QVERIFY(!fx.install(Install::Captions).isEmpty());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
    }

    void init() {
        ResetSharedStateForTests();
        // frmDisplay's fields outlive its window, as displayTickPlotsTheChosenChannel shows by
        // setting mSampleTime before the window opens, so they are reset here along with the
        // globals.
        frmDisplay::resetFieldsForTests();
        pty->mapAsCom1();
        db = fx.freshMonitor();
        QVERIFY(db);
    }

    void cleanup() {
        // The close result is checked after the database is released, so a failed close still lets
        // db go.
        const bool closed = WindowFixture::closeWindows();
        db.reset();
        QVERIFY(closed);
    }

    void cleanupTestCase() {
        ResetSharedStateForTests();
        pty.reset();
    }

    void loadResetsTheShared_data() {
        QTest::addColumn<int>("hostInterval");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("period");
        // A host interval of 0 is raised to 1 second. Other intervals are kept, and the tick
        // period is the interval in milliseconds.
        QTest::addRow("interval 0 becomes 1") << 0 << "1" << 1000;
        QTest::addRow("interval 5 stays") << 5 << "5" << 5000;
        QTest::addRow("interval 65") << 65 << "65" << 65000;
    }
    void loadResetsTheShared() {
        QFETCH(int, hostInterval);
        QFETCH(QString, box);
        QFETCH(int, period);
        // The shared values are set to non-default values before the load, so each reset below is
        // observable.
        gDisplayInterval = int16_t(hostInterval);
        gStarted = true;
        gCommSettings = QStringLiteral("4800,E,7,1");
        gDisplayFormHelpID = 321;
        ScriptedResponder r;
        frmDisplay &w = frmDisplay::get();
        // The load clears gStarted and resets the comm line to 9600,N,8,1. It keeps the help
        // context ID passed in through gDisplayFormHelpID.
        QVERIFY(!gStarted);
        QCOMPARE(gCommSettings, QStringLiteral("9600,N,8,1"));
        QCOMPARE(w.txtInterval->text(), box);
        QCOMPARE(int(gDisplayInterval), box.toInt());
        QCOMPARE(w.DisplayTimer.interval(), period);
        QVERIFY(!w.DisplayTimer.enabled());
        QVERIFY(w.ClockTimer.enabled());
        QCOMPARE(w.HelpContextID, 321);
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("&Start"));
        QCOMPARE(w.txtWitsRecord->text(), QStringLiteral("General Time-Based"));
        QVERIFY(w.cmdNext->isEnabled());
        QVERIFY(!w.cmdBack->isEnabled());
        QCOMPARE(w.numDepth->Value(), 0.0);
        QCOMPARE(gDepthIndex, int16_t(0));

        // The chart as the load sets it, then the 60-second period.
        QCOMPARE(w.Strip1->PointsPerChannel(), 28800);
        for (int16_t i = 0; i < w.Strip1->ChannelCount(); ++i) {
            w.Strip1->setCurrentChannel(i);
            QCOMPARE(w.Strip1->ChannelSamplePeriod(), box.toInt() * Second);
            QVERIFY(qAbs(w.Strip1->ChannelStartTime() - vb::Now()) < 60 * Second);
        }
        QCOMPARE(w.Strip1->PlotMode(), 1);
        QVERIFY(!w.Strip1->ChartOption());
        QCOMPARE(w.cboPeriod->listIndex(), 0);
        // Period index 0 gives a span of 60 seconds.
        QCOMPARE(w.Strip1->TimeSpan(), 60 * Second);

        // Design state: hidden stays hidden, the settings frame too.
        for (QWidget *hidden :
             {static_cast<QWidget *>(w.Command1), static_cast<QWidget *>(w.cmdPort),
              static_cast<QWidget *>(w.fraGauge), static_cast<QWidget *>(w.txtWitsRecord),
              static_cast<QWidget *>(w.cmdBack), static_cast<QWidget *>(w.cmdNext),
              static_cast<QWidget *>(w.fraSetting)})
            QVERIFY2(!hidden->isVisibleTo(&w), qPrintable(hidden->objectName()));
        r.verifyDone();
    }

    void intervalTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("period");
        // Rounding is half to even: 2.5 becomes 2 and 3.5 becomes 4.
        QTest::addRow("2.5 to even") << "2.5" << 2 << 2000;
        QTest::addRow("3.5 to even") << "3.5" << 4 << 4000;
        QTest::addRow("40") << "40" << 40 << 40000;
        QTest::addRow("empty stops the ticks") << "" << 0 << 0;
        // Input that is not a number reads as 0, and a zero interval sets the tick period to 0.
        QTest::addRow("text stops the ticks") << "abc" << 0 << 0;
        // A negative interval is stored as typed, but the tick period is 0.
        QTest::addRow("negative stops the ticks") << "-3" << -3 << 0;
        // Typed key by key, "9999" fits in 16 bits. The fifth 9 makes 99999, which does not, so
        // the value from the fourth key stays.
        QTest::addRow("beyond 16 bits keeps the last") << "99999" << 9999 << 9999000;
    }
    void intervalTyped() {
        QFETCH(QString, typed);
        QFETCH(int, seconds);
        QFETCH(int, period);
        ScriptedResponder r;
        frmDisplay &w = frmDisplay::get();
        w.txtInterval->clear();
        // keyClicks types one character at a time, and each change is handled, so the result is
        // whatever the last accepted keystroke left.
        QTest::keyClicks(w.txtInterval, typed);
        QCOMPARE(int(gDisplayInterval), seconds);
        QCOMPARE(w.DisplayTimer.interval(), period);
        QVERIFY(!w.DisplayTimer.enabled()); // the running state is not touched

        // The host reads back what was typed.
        ComPtr<iOvix> host = iOvix::create();
        SHORT value = -1;
        QCOMPARE(host->get_Interval(&value), S_OK);
        QCOMPARE(int(value), seconds);
        r.verifyDone();
    }

    void period_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("major");
        QTest::addColumn<QString>("format");
        // Each row gives the list index, the span in seconds, the major divisions and the time
        // label format. Only 60 sec keeps seconds in its labels.
        QTest::addRow("60 sec") << 0 << 60 << 5 << "%I:%M:%S%p";
        QTest::addRow("10 min") << 1 << 600 << 5 << "%I:%M%p";
        QTest::addRow("30 min") << 2 << 1800 << 10 << "%I:%M%p";
        QTest::addRow("1 hour") << 3 << 3600 << 10 << "%I:%M%p";
        QTest::addRow("8 hours") << 4 << 28800 << 10 << "%I:%M%p";
    }
    void period() {
        QFETCH(int, index);
        QFETCH(int, seconds);
        QFETCH(int, major);
        QFETCH(QString, format);
        ScriptedResponder r;
        frmDisplay &w = frmDisplay::get();
        // From another period, so the choice is a change.
        w.cboPeriod->setListIndex(index == 4 ? 0 : 4);
        w.cboPeriod->setListIndex(index);
        QCOMPARE(w.cboPeriod->text(), w.cboPeriod->list(index));
        QCOMPARE(w.Strip1->TimeSpan(), seconds * Second);
        QCOMPARE(int(w.Strip1->MajorDivisions()), major);
        QCOMPARE(int(w.Strip1->MinorDivisions()), 1);
        QCOMPARE(w.Strip1->TimeLabelFormat(), format);
        // At the window's own size every label tells morning from afternoon.
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QStringList labels = w.Strip1->shownTimeLabels();
        QVERIFY2(labels.size() >= 3, qPrintable(labels.join(u' ')));
        for (const QString &label : labels)
            QVERIFY2(label.endsWith(QLatin1String("AM")) || label.endsWith(QLatin1String("PM")),
                     qPrintable(labels.join(u' ')));
        r.verifyDone();
    }

    // Start before any OK: the acquisition loads and opens its port with the
    // line of the instrument picked, not the text this window's load left.
    void startAndPause() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        QVERIFY(w.isVisible());
        // Before Start, the comm line is still the load's default.
        QCOMPARE(gCommSettings, QStringLiteral("9600,N,8,1"));
        QVERIFY(!frmComm::isLoaded());

        w.cmdStartPause->click();
        QVERIFY(w.DisplayTimer.enabled());
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("&Pause"));
        QVERIFY(gStarted);
        QVERIFY(frmComm::isLoaded());
        // Start opens the port with the rig's 19200 line from seed, not the default.
        QVERIFY(frmComm::get().Comm1.PortOpen());
        QCOMPARE(frmComm::get().Comm1.Settings(), QStringLiteral("19200,N,8,1"));
        QVERIFY(w.ClockTimer.enabled());

        // Pause stops only the display timer. The clock keeps running, and gStarted stays true,
        // which the host sees as flgStart.
        w.cmdStartPause->click();
        QVERIFY(!w.DisplayTimer.enabled());
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("&Start"));
        QVERIFY(w.ClockTimer.enabled());
        ComPtr<iOvix> host = iOvix::create();
        VARIANT_BOOL started = VARIANT_FALSE;
        QCOMPARE(host->get_flgStart(&started), S_OK);
        QCOMPARE(started, VARIANT_TRUE);

        // Close keeps the flag; the next load clears it.
        w.cmdReturn->click();
        QVERIFY(!frmDisplay::isLoaded());
        QVERIFY(gStarted);
        // Flushing deferred deletes destroys the closed window, so get() performs a new load, and
        // that load is what clears gStarted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmDisplay::get();
        QVERIFY(!gStarted);
        r.verifyDone();
    }

    // A display that runs through an activation shows "Pause", tracks the
    // first parameter again on a cleared chart, and one click pauses it.
    void activationWhileRunning() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        QCOMPARE(entries(w.lstName),
                 QStringList({QStringLiteral("MD"), QStringLiteral("WOB"), QStringLiteral("RPM")}));
        w.lstName->setListIndex(1);
        QCOMPARE(frmDisplay::fields().mCurName, QStringLiteral("WOB"));
        // Buffer 2 is MD and buffer 3 is WOB.
        gChannelBuffers[2]->SetData(QStringLiteral("1000"));
        gChannelBuffers[3]->SetData(QStringLiteral("42"));
        w.cmdStartPause->click();
        w.DisplayTimer_Timer();
        w.DisplayTimer_Timer();
        // Two ticks of WOB put two points on the value track, track 1.
        QCOMPARE(w.Strip1->PointCount(1), 2);

        w.runActivate();
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("&Pause"));
        QCOMPARE(w.lstName->listIndex(), 0);
        QCOMPARE(frmDisplay::fields().mCurName, QStringLiteral("MD"));
        QCOMPARE(frmDisplay::fields().mCurChannel, int16_t(2));
        // Activation clears the chart and then plots the latest value of MD, the first parameter
        // again, which leaves one point.
        QCOMPARE(w.Strip1->PointCount(1), 1); // cleared, then the latest value
        QVERIFY(w.DisplayTimer.enabled());

        w.cmdStartPause->click();
        QVERIFY(!w.DisplayTimer.enabled());
        QCOMPARE(w.cmdStartPause->text(), QStringLiteral("&Start"));
        r.verifyDone();
    }

    void displayTickPlotsTheChosenChannel() {
        ScriptedResponder r;
        // A sample time left by an earlier load is not when anything came.
        frmDisplay::fields().mSampleTime = vb::Now() - 3600 * Second;
        frmDisplay &w = openDisplay();
        // Depth is read from channel 2, MD.
        QCOMPARE(gDepthIndex, int16_t(2));

        // WOB's allowed range, 10 to 50, is what the limit tracks will plot.
        gChannelDefs[3].AllowedMax = 50;
        gChannelDefs[3].AllowedMin = 10;
        gChannelBuffers[2]->SetData(QStringLiteral("1234.5"));
        // The leading space is skipped and the trailing text ignored, so this reads as 42.25.
        gChannelBuffers[3]->SetData(QStringLiteral(" 42.25abc"));
        w.lstName->setListIndex(1);
        // Before the first tick a selection shows the value and plots nothing.
        QCOMPARE(w.txtTrackingValue->text(), QStringLiteral("42.25"));
        // Tracks 0 to 2 are the upper limit, the value and the lower limit, as the tick's values
        // below show. All three are still empty.
        for (int16_t channel = 0; channel < 3; ++channel)
            QCOMPARE(w.Strip1->PointCount(channel), 0);
        QCOMPARE(w.Frame3->title(), QStringLiteral("WOB (klb)"));
        QCOMPARE(w.lblValue->text(), QStringLiteral("Captured Value(klb)"));
        QCOMPARE(w.Label3->text(), QStringLiteral("Upper Limit (klb)"));
        QCOMPARE(w.Label2->text(), QStringLiteral("Low Limit   (klb)"));
        // The value track's range comes from WOB's Y maximum of 60.
        QCOMPARE(w.Strip1->TrackMax(), 60.0);

        const double before = vb::Now();
        w.DisplayTimer_Timer();
        const auto &f = frmDisplay::fields();
        // The tick stamps the current time, allowing a second either side of the moment it ran.
        QVERIFY(f.mSampleTime >= before - Second && f.mSampleTime <= vb::Now() + Second);
        QCOMPARE(w.clock1->Text(), clockText(f.mSampleTime));
        QCOMPARE(w.numDepth->Text(), QStringLiteral("1234.50"));
        QCOMPARE(w.Strip1->PointCount(1), 1);
        QCOMPARE(w.Strip1->PointTime(1, 0), f.mSampleTime);
        QCOMPARE(w.Strip1->PointTime(0, 0), f.mSampleTime);
        // Track 1 gets the value 42.25. Track 0 gets the upper limit 50 and track 2 the lower
        // limit 10, all at the same sample time.
        QCOMPARE(lastValue(w.Strip1, 1), 42.25);
        QCOMPARE(lastValue(w.Strip1, 0), 50.0);
        QCOMPARE(lastValue(w.Strip1, 2), 10.0);
        QCOMPARE(w.txtTrackingValue->text(), QStringLiteral("42.25"));

        // No channel by the chosen name: no value came, so nothing goes on
        // the value track; the limits of definition 0 do. A depth text
        // without a number reads 0.
        frmDisplay::fields().mCurChannel = 0;
        gChannelBuffers[2]->SetData(QStringLiteral("oops"));
        w.DisplayTimer_Timer();
        QCOMPARE(w.Strip1->PointCount(1), 1);
        // Definition 0 is a default ChannelDef, so both limits plot as 0 while the value track
        // gains nothing.
        QCOMPARE(w.Strip1->PointCount(0), 2);
        QCOMPARE(lastValue(w.Strip1, 0), 0.0);
        QCOMPARE(lastValue(w.Strip1, 2), 0.0);
        QCOMPARE(w.txtTrackingValue->text(), QStringLiteral("0.00"));
        // A depth of 0 displays as "00.00".
        QCOMPARE(w.numDepth->Text(), QStringLiteral("00.00"));
        r.verifyDone();
    }

    // The local clock steps while a display plots a value a second (end of
    // daylight saving, a time-sync correction, or both back and forth within
    // a minute): each value shows at once at the end of the chart on screen,
    // and the cursor read-out under the chart gives it.
    void clockStepsShowNewValuesAtOnce_data() {
        QTest::addColumn<bool>("timeGraph");
        // Each list pairs a tick index with a step. Before tick stepAt[k] the clock jumps by
        // stepBy[k] seconds on top of its usual one-second advance.
        QTest::addColumn<QList<int>>("stepAt"); // ticks before which the clock steps
        QTest::addColumn<QList<int>>("stepBy"); // seconds it steps by there
        for (const bool graph : {false, true}) {
            const char *window = graph ? "time graph" : "single-parameter window";
            QTest::addRow("%s, forward an hour", window)
                << graph << QList<int>{5} << QList<int>{3600};
            QTest::addRow("%s, back an hour", window)
                << graph << QList<int>{5} << QList<int>{-3600};
            QTest::addRow("%s, back and forth twice within a minute", window)
                << graph << QList<int>{4, 8, 12, 16} << QList<int>{-3600, 3600, -3600, 3600};
        }
    }
    void clockStepsShowNewValuesAtOnce() {
        QFETCH(bool, timeGraph);
        QFETCH(QList<int>, stepAt);
        QFETCH(QList<int>, stepBy);
        // The night daylight saving ends.
        QDateTime clock(QDate(2026, 11, 1), QTime(1, 30, 0));
        // vb's clock is replaced by the local variable. The scope guard restores the system clock
        // on any exit from the test.
        vb::setClock([&clock] { return clock; });
        const auto systemClock = qScopeGuard([] { vb::setClock({}); });
        seed();
        rememberInstrument(QStringLiteral("Rig"));
        ScriptedResponder r;
        frmOpen &main = frmOpen::get();
        main.Show();
        settle(&main);
        // OK runs the display directly, with MD as the first parameter.
        main.cmdOk->click();
        frmDisplay &w = frmDisplay::get();
        settle(&w);
        QCOMPARE(frmDisplay::fields().mCurName, QStringLiteral("MD"));
        frmTimeGraph *graph = nullptr;
        strip::StripChart *chart = w.Strip1;
        int16_t track = 1;
        if (timeGraph) {
            // The hidden Full view button opens the time graph. There MD is the first host item,
            // on track 0.
            w.Command1->click();
            graph = &frmTimeGraph::get();
            settle(graph);
            chart = graph->Strip1;
            track = 0; // the first host item, MD
        }
        for (int i = 0; i < 20; ++i) {
            const qsizetype k = stepAt.indexOf(i);
            // Worked case: with stepAt {5} and stepBy {3600}, the clock moves 1 second on each
            // tick except before tick 5, where it moves 3601 seconds.
            clock = clock.addSecs(1 + (k >= 0 ? stepBy[k] : 0));
            // The values 100, 200 and so on differ on every tick, so a stale point cannot pass for
            // the new one.
            const double v = 100.0 * (i + 1);
            gChannelBuffers[2]->SetData(QString::number(v));
            QString readOut;
            if (graph) {
                graph->DisplayTimer_Timer();
                graph->Strip1_CursorMove();
                const QLabel *l = graph->lblValue.at(0);
                // The graph's label read-out is taken from its tool tip when that is set, and from
                // its text otherwise.
                readOut = l->toolTip().isEmpty() ? l->text() : l->toolTip();
            } else {
                w.DisplayTimer_Timer();
                w.Strip1_CursorMove();
                readOut = w.txtValue->text();
                QCOMPARE(w.txtTime->text(), clock.toString(QStringLiteral("hh:mm:ss")));
            }
            const QString at = QStringLiteral("tick %1 at %2").arg(i).arg(clock.toString());
            // After each tick the cursor sits exactly on the new time and value. The read-out
            // formats the value with two decimals, and the trace is drawn at the chart's end.
            QVERIFY2(chart->CursorTime() == vb::ToDateNumber(clock), qPrintable(at));
            QVERIFY2(chart->CursorValue(track) == v, qPrintable(at));
            QVERIFY2(readOut == vb::Format(v, QStringLiteral("0.00")), qPrintable(at));
            QVERIFY2(drawnAtEnd(chart, track, v), qPrintable(at));
        }
        r.verifyDone();
    }

    // The display timer itself: a point a second once started.
    void startedDisplayTicksEverySecond() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        QCOMPARE(w.txtInterval->text(), QStringLiteral("1"));
        gChannelBuffers[2]->SetData(QStringLiteral("1000"));
        const int32_t before = w.Strip1->PointCount(1);
        w.cmdStartPause->click();
        // This waits on the real timer, up to five seconds, for at least two more points.
        QTRY_VERIFY_WITH_TIMEOUT(w.Strip1->PointCount(1) >= before + 2, 5000);
        r.verifyDone();
    }

    // A selection made while the tick's plot yields: the tick plots the newly
    // chosen channel, never the old one's value on the new chart.
    void selectionDuringThePlotsYield() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        QCOMPARE(frmDisplay::fields().mCurName, QStringLiteral("MD"));
        gChannelBuffers[2]->SetData(QStringLiteral("1000"));
        gChannelBuffers[3]->SetData(QStringLiteral("42"));
        // The tick's own yield passes this on to the plot's yield.
        QMetaObject::invokeMethod(
            &w,
            [&w] {
                // The outer call runs at the tick's first yield and queues the inner one. The
                // inner call, which switches to WOB, therefore runs at the following yield, the
                // plot's.
                QMetaObject::invokeMethod(
                    &w, [&w] { w.lstName->setListIndex(1); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        w.DisplayTimer_Timer();
        QCOMPARE(frmDisplay::fields().mCurName, QStringLiteral("WOB"));
        QCOMPARE(w.Strip1->PointCount(1), 2);
        // Both points carry WOB's 42; none carries MD's 1000.
        QCOMPARE(w.Strip1->PointValue(1, 0), 42.0);
        QCOMPARE(w.Strip1->PointValue(1, 1), 42.0);
        r.verifyDone();
    }

    void depthWithoutDepthChannel() {
        ScriptedResponder r;
        makeBuffers({QStringLiteral("WOB")});
        frmDisplay &w = frmDisplay::get();
        // With no depth channel, the depth index stays 0.
        QCOMPARE(gDepthIndex, int16_t(0));
        w.DisplayTimer_Timer();
        QCOMPARE(w.numDepth->Text(), QStringLiteral("00.00"));
        frmDisplay::fields().mDepth = 812.5f;
        w.DisplayTimer_Timer();
        // Without a depth channel, the readout shows whatever mDepth holds.
        QCOMPARE(w.numDepth->Text(), QStringLiteral("812.50"));
        r.verifyDone();
    }

    void parameterList_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("listed");
        // Date and time words are left out whatever their case: only "Md" and "WOB" remain.
        QTest::addRow("English date and time words")
            << 0 << QStringList{"DATE", "Md",     "time", "Hour",  "minute",
                                "WOB",  "Second", "year", "Month", "day"}
            << QStringList{"Md", "WOB"};
        // Under language 1 both the English TIME and the Chinese date and time words are left out.
        QTest::addRow("Chinese leaves out the English and the Chinese word")
            << 1 << QStringList{"TIME", "WOB", "时间", "日期"} << QStringList{"WOB"};
        QTest::addRow("all date and time") << 0 << QStringList{"DATE", "TIME"} << QStringList{};
    }
    void parameterList() {
        QFETCH(int, lang);
        QFETCH(QStringList, channels);
        QFETCH(QStringList, listed);
        if (lang == 1) useChinese();
        ScriptedResponder r;
        makeBuffers(channels);
        frmDisplay &w = frmDisplay::get();
        // This stale entry must be gone afterwards, which proves the list is cleared before it is
        // filled.
        w.lstName->addItem(QStringLiteral("stale"));
        w.FillParameterList();
        QCOMPARE(entries(w.lstName), listed);
        // The first entry is selected and becomes mCurName. With an empty list the index is -1 and
        // the name is empty.
        QCOMPARE(w.lstName->listIndex(), listed.isEmpty() ? -1 : 0);
        QCOMPARE(frmDisplay::fields().mCurName, listed.isEmpty() ? QString() : listed.first());
        r.verifyDone();
    }

    void parameterListWithoutChannels() {
        ScriptedResponder r;
        makeBuffers({QStringLiteral("WOB"), QStringLiteral("RPM")});
        frmDisplay &w = frmDisplay::get();
        w.FillParameterList();
        gChannelCount = 0;
        // With a count of 0 the list keeps what the previous fill put in.
        w.FillParameterList();
        QCOMPARE(entries(w.lstName), QStringList({QStringLiteral("WOB"), QStringLiteral("RPM")}));
        // Buffers released while the count stands: those entries are left out.
        makeBuffers({QStringLiteral("WOB"), QStringLiteral("RPM")});
        // Channel 1's buffer is released while the count still says 2, so WOB is left out of the
        // refill.
        gChannelBuffers[1].reset();
        w.FillParameterList();
        QCOMPARE(entries(w.lstName), QStringList({QStringLiteral("RPM")}));
        r.verifyDone();
    }

    void channelWithoutYMaximum() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        // A maximum set beforehand, and text left in a box, show what the selection changes and
        // what it leaves.
        w.Strip1->setTrackMax(250);
        w.txtSetting[0]->setText(QStringLiteral("left over"));
        r.expectMsgBox(QStringLiteral("Please input the maximum of Y Axial."));
        w.lstName->setListIndex(2); // RPM
        r.verifyDone();
        // RPM's Y maximum of 0 triggers the prompt. The chart keeps the 250 set earlier, the
        // settings frame opens, and every box is cleared.
        QCOMPARE(w.Strip1->TrackMax(), 250.0);
        QVERIFY(w.fraSetting->isVisible());
        for (QLineEdit *box : w.txtSetting)
            QCOMPARE(box->text(), QString());
        QCOMPARE(w.lblYmax->text(), QStringLiteral("Ymax (rpm)"));
    }

    void setLimitFillsTheBoxes() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        w.lstName->setListIndex(1);
        gChannelDefs[3].AllowedMax = 55.5f;
        gChannelDefs[3].AllowedMin = -2;
        w.cmdSet->click();
        QVERIFY(w.fraSetting->isVisible());
        // The boxes read upper limit, lower limit, Y maximum and Y minimum, each with two
        // decimals.
        QCOMPARE(w.txtSetting[0]->text(), QStringLiteral("55.50"));
        QCOMPARE(w.txtSetting[1]->text(), QStringLiteral("-2.00"));
        QCOMPARE(w.txtSetting[2]->text(), QStringLiteral("60.00"));
        QCOMPARE(w.txtSetting[3]->text(), QStringLiteral("0.00"));

        // Cancel drops what was typed.
        w.txtSetting[2]->setText(QStringLiteral("999"));
        markStored();
        w.cmdSettingCancel->click();
        QVERIFY(!w.fraSetting->isVisible());
        QCOMPARE(gChannelDefs[3].YMax, 60.0f);
        // Cancel keeps WOB's Y maximum and saves nothing.
        QVERIFY(!savedSinceMark());
        r.verifyDone();
    }

    void apply_data() {
        // Boxes run in the order upper limit, lower limit, Y maximum, Y minimum. messages lists
        // the expected boxes in order. saved means the configuration was written. applied means
        // the frame closed with the new values in effect. yMax is the expected mYMax; yMin is the
        // expected definition minimum.
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<double>("yMax");
        QTest::addColumn<double>("yMin");
        const QString ymaxFirst = QStringLiteral("Please input the maximum of Y Axial.");
        // Empty boxes read as 0. A Y minimum of 0 is not smaller than a Y maximum of 0, so the
        // first check refuses.
        QTest::addRow("all empty")
            << QStringList{"", "", "", ""} << QStringList{"YMin must be smaller than YMax!"}
            << false << false << 0.0 << 0.0;
        QTest::addRow("lower above upper")
            << QStringList{"10", "20", "100", "0"}
            << QStringList{"Lower Limit must be smaller than Upper Limit!"} << false << false
            << 100.0 << 0.0;
        // This case is saved, yet the frame stays open and nothing is applied.
        QTest::addRow("upper above Y maximum")
            << QStringList{"150", "0", "100", "0"}
            << QStringList{"The maximum value of Y axial should be greater then the allowed upper "
                           "limit."}
            << true << false << 100.0 << 0.0;
        QTest::addRow("lower below Y minimum") << QStringList{"50", "5", "100", "10"}
                                               << QStringList{"The minimum value of Y axial should "
                                                              "be less then the allowed low limit."}
                                               << true << false << 100.0 << 10.0;
        QTest::addRow("no limits")
            << QStringList{"0", "0", "100", "0"} << QStringList{} << true << true << 100.0 << 0.0;
        QTest::addRow("limits inside") << QStringList{"50", "10", "100", "-20"} << QStringList{}
                                       << true << true << 100.0 << -20.0;
        // Y maximum rounds half to even: 12.5 becomes 12 and 13.5 becomes 14.
        QTest::addRow("12.5 to even")
            << QStringList{"0", "0", "12.5", "0"} << QStringList{} << true << true << 12.0 << 0.0;
        QTest::addRow("13.5 to even")
            << QStringList{"0", "0", "13.5", "0"} << QStringList{} << true << true << 14.0 << 0.0;
        // The prompt about the Y maximum appears, but the values are still saved and applied.
        QTest::addRow("Y maximum 0") << QStringList{"0", "0", "0", "-10"} << QStringList{ymaxFirst}
                                     << true << true << 0.0 << -10.0;
        // Torque in ft-lbf and pressures in kPa run past 16 bits.
        QTest::addRow("Y maximum beyond 16 bits")
            << QStringList{"0", "0", "40000", "0"} << QStringList{} << true << true << 40000.0
            << 0.0;
        QTest::addRow("limits beyond 16 bits")
            << QStringList{"35000", "-35000", "40000", "-40000"} << QStringList{} << true << true
            << 40000.0 << -40000.0;
        // Values are held as singles, so the expected maximum is 1e30 narrowed to float.
        QTest::addRow("1e30") << QStringList{"0", "0", "1e30", "-0"} << QStringList{} << true
                              << true << double(1e30f) << 0.0;
        const QString notNumbers = QStringLiteral("YMax and YMin must be numbers!");
        QTest::addRow("Y maximum not a number")
            << QStringList{"0", "0", "abc", "0"} << QStringList{notNumbers} << false << false << 0.0
            << 0.0;
        QTest::addRow("Y minimum beyond the single range")
            << QStringList{"0", "0", "100", "-1e39"} << QStringList{notNumbers} << false << false
            << 0.0 << 0.0;
        QTest::addRow("Y maximum NaN") << QStringList{"0", "0", "NaN", "0"}
                                       << QStringList{notNumbers} << false << false << 0.0 << 0.0;
        // A limit no single holds would be stored as 0, no limit at all.
        const QString limitsNotNumbers =
            QStringLiteral("Upper Limit and Lower Limit must be numbers!");
        QTest::addRow("upper limit beyond the single range")
            << QStringList{"1e39", "0", "100", "0"} << QStringList{limitsNotNumbers} << false
            << false << 0.0 << 0.0;
        QTest::addRow("lower limit minus infinity")
            << QStringList{"50", "-inf", "100", "0"} << QStringList{limitsNotNumbers} << false
            << false << 0.0 << 0.0;
        QTest::addRow("lower limit NaN")
            << QStringList{"50", "nan", "100", "0"} << QStringList{limitsNotNumbers} << false
            << false << 0.0 << 0.0;
        // 3.4e38 fits in a single, so it passes the number check and is then refused as being
        // above the Y maximum.
        QTest::addRow("upper limit the largest single")
            << QStringList{"3.4e38", "0", "100", "0"}
            << QStringList{"The maximum value of Y axial should be greater then the allowed upper "
                           "limit."}
            << true << false << 100.0 << 0.0;
    }
    void apply() {
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, messages);
        QFETCH(bool, saved);
        QFETCH(bool, applied);
        QFETCH(double, yMax);
        QFETCH(double, yMin);
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        // WOB's Y range runs from 0 to 60.
        w.lstName->setListIndex(1); // WOB, Y 0 to 60
        // The tick gives a sample time at which the new limits are plotted.
        w.DisplayTimer_Timer();     // a sample time to plot the new limits at
        w.cmdSet->click();
        // The mark is set after Set and before Apply, so only Apply's save can overwrite it.
        markStored();
        for (int i = 0; i < 4; ++i)
            w.txtSetting[size_t(i)]->setText(boxes[i]);
        for (const QString &m : messages)
            r.expectMsgBox(m);
        w.cmdApply->click();
        r.verifyDone();

        QCOMPARE(savedSinceMark(), saved);
        QCOMPARE(w.fraSetting->isVisible(), !applied);
        const auto &f = frmDisplay::fields();
        // mYMax takes the typed maximum even when the values are not applied; "lower above upper"
        // leaves it at 100.
        QCOMPARE(double(f.mYMax), yMax);
        const ChannelDef &def = gChannelDefs[3];
        const cBuffer &buf = *gChannelBuffers[3];
        if (applied) {
            QCOMPARE(double(def.YMax), yMax);
            QCOMPARE(double(def.YMin), yMin);
            QCOMPARE(def.AllowedMax, f.mUpperLimit);
            QCOMPARE(def.AllowedMin, f.mLowLimit);
            QCOMPARE(buf.YMax(), yMax);
            QCOMPARE(buf.AllowedMax(), double(f.mUpperLimit));
            QCOMPARE(w.Strip1->TrackMin(), yMin);
            // With a Y maximum of 0 the track maximum is not compared.
            if (yMax != 0) QCOMPARE(w.Strip1->TrackMax(), yMax);
            // On apply, the limits are plotted as the newest points of tracks 0 and 2.
            QCOMPARE(lastValue(w.Strip1, 0), double(f.mUpperLimit));
            QCOMPARE(lastValue(w.Strip1, 2), double(f.mLowLimit));
            QCOMPARE(storedYMax(QStringLiteral("WOB")), yMax);
        } else {
            // When nothing is applied, WOB's 60 stands in the definition, the buffer, the chart
            // and the database.
            QCOMPARE(def.YMax, 60.0f);
            QCOMPARE(buf.YMax(), 60.0);
            QCOMPARE(w.Strip1->TrackMax(), 60.0);
            QCOMPARE(storedYMax(QStringLiteral("WOB")), 60.0);
        }
    }

    void keysInTheSettingBoxes() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        w.cmdSet->click();
        // gConfigSaved starts true. It must survive keys that type no character and be cleared by
        // a real keystroke.
        gConfigSaved = true;
        // Keys that type no character are no key press; the X server gives
        // Delete the text DEL.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        QApplication::sendEvent(w.txtSetting[1], &del);
        for (Qt::Key key : {Qt::Key_Left, Qt::Key_F2})
            QTest::keyClick(w.txtSetting[1], key);
        QVERIFY(gConfigSaved);
        QTest::keyClick(w.txtSetting[1], Qt::Key_End);
        QTest::keyClick(w.txtSetting[1], Qt::Key_5);
        QVERIFY(!gConfigSaved);
        // Set filled this box with "0.00". End and then 5 append a digit, giving "0.005".
        QCOMPARE(w.txtSetting[1]->text(), QStringLiteral("0.005"));
        // Return moves focus through the four boxes in a cycle: 0 to 1, 1 to 2, 2 to 3, and 3 back
        // to 0.
        const int expected[] = {1, 2, 3, 0};
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(w.txtSetting[size_t(i)], Qt::Key_Return);
            QCOMPARE(w.focusWidget(), w.txtSetting[size_t(expected[i])]);
        }
        r.verifyDone();
    }

    void layout_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // All sizes and rectangles are in twips. panel, frame and chart are the rectangles of
        // Picture1, Frame3 and Strip1.
        QTest::addColumn<QRect>("panel");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("chart");
        QTest::addColumn<int>("setLeft");
        QTest::addColumn<int>("startLeft");
        QTest::addColumn<int>("closeLeft");
        QTest::addRow("design size")
            << 8535 << 6150 << QRect(1920, 0, 6585, 6150) << QRect(120, 960, 6385, 4450)
            << QRect(200, 720, 6085, 3250) << 4928 << 4300 << 5375;
        QTest::addRow("wider") << 12030 << 7500 << QRect(1920, 0, 10080, 7500)
                               << QRect(120, 960, 9880, 5800) << QRect(200, 720, 9580, 4600) << 7625
                               << 6583 << 8228;
        // Too narrow for the right panel: it keeps the size it had.
        QTest::addRow("too narrow")
            << 1800 << 6150 << QRect(1920, 0, 6585, 6150) << QRect(120, 960, 6385, 4450)
            << QRect(200, 720, 6085, 3250) << 4928 << 4300 << 5375;
    }
    void layout() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QRect, panel);
        QFETCH(QRect, frame);
        QFETCH(QRect, chart);
        QFETCH(int, setLeft);
        QFETCH(int, startLeft);
        QFETCH(int, closeLeft);
        ScriptedResponder r;
        frmDisplay &w = frmDisplay::get();
        w.Show();
        // 15 twips make one pixel here. The design size 8535 by 6150 is 569 by 410 pixels.
        QTRY_COMPARE(w.size(), QSize(8535 / 15, 6150 / 15));
        w.resize(width / 15, height / 15);
        QTRY_COMPARE(w.width(), width / 15);
        QCOMPARE(frmDisplay::twipsRect(w.Picture1), panel);
        QCOMPARE(frmDisplay::twipsRect(w.Frame3), frame);
        QCOMPARE(frmDisplay::twipsRect(w.Strip1), chart);
        // B is the chart's bottom in twips. At the design size this is 720 + 3250 = 3970.
        const int B = chart.bottom() + 1;
        // Its right edge is where the rule puts it; a caption wider than the
        // design width (as some fonts make even the English one) grows it left.
        const QRect set = frmDisplay::twipsRect(w.cmdSet);
        // Set's right edge sits at setLeft + 1335. At the design size that is 4928 + 1335 = 6263.
        QCOMPARE(set.left() + set.width(), setLeft + 1335);
        QVERIFY(set.width() >= 1335);
        QCOMPARE(set.top(), B + 100);
        QCOMPARE(frmDisplay::twipsRect(w.Label1).top(), B + 120);
        QCOMPARE(frmDisplay::twipsRect(w.txtValue).top(), B + 100);
        // F is the frame's bottom: 960 + 4450 = 5410 at the design size. Start and Close sit 100
        // twips below it.
        const int F = frame.bottom() + 1;
        QCOMPARE(frmDisplay::twipsRect(w.cmdStartPause), QRect(startLeft, F + 100, 975, 375));
        QCOMPARE(frmDisplay::twipsRect(w.cmdReturn), QRect(closeLeft, F + 100, 975, 375));
        QCOMPARE(frmDisplay::twipsRect(w.lblInterval).top(), F + 120);
        // The list is 2000 twips shorter than the window: 4150 at the design size.
        QCOMPARE(frmDisplay::twipsRect(w.lstName).height(), height - 2000);
        // These read-outs keep fixed offsets from the frame's right side. For example, 6385 - 1215
        // = 5170 at the design size.
        QCOMPARE(frmDisplay::twipsRect(w.txtTrackingValue).left(), frame.width() - 1215);
        QCOMPARE(frmDisplay::twipsRect(w.numDepth).left(), frame.width() - 1695);
        QCOMPARE(frmDisplay::twipsRect(w.lblDepth).left(), frame.width() - 1695);
        QCOMPARE(frmDisplay::twipsRect(w.clock1).left(), frame.width() - 1695 - 100 - 1695);
        // The chart draws where it was put.
        QCOMPARE(w.Strip1->width(), forms::twips(chart.width()));
        r.verifyDone();
    }

    void chartCursorAndButtons() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        w.Show();
        const double t0 = vb::ToDateNumber(QDateTime(QDate(2024, 3, 1), QTime(14, 5, 0)));
        w.Strip1->ClearChart();
        for (int i = 0; i <= 10; ++i) {
            // Track 1 holds 10.3 + i at second i. Tracks 0 and 2 hold constant values.
            w.Strip1->AddPoint(0, t0 + i * Second, 500);
            w.Strip1->AddPoint(1, t0 + i * Second, 10.0 + i + 0.3);
            w.Strip1->AddPoint(2, t0 + i * Second, -500);
        }
        w.Strip1->setCursorTime(t0 + 4 * Second);
        QCOMPARE(w.txtTime->text(), QStringLiteral("14:05:04"));
        // The cursor at second 4 reads 10 + 4 + 0.3, which shows as "14.30".
        QCOMPARE(w.txtValue->text(), QStringLiteral("14.30"));
        // Before the first point there is a time but no captured value.
        w.Strip1->setCursorTime(t0 - 2 * Second);
        QCOMPARE(w.txtTime->text(), QStringLiteral("14:04:58"));
        // Before the first point a time is shown but the value box is empty.
        QCOMPARE(w.txtValue->text(), QString());

        // A left click moves the cursor and touches no clipboard.
        QApplication::clipboard()->clear();
        const QRectF plot = w.Strip1->plotRect();
        const QPoint nearLatest(int(plot.right()) - 3, int(plot.center().y()));
        QTest::mouseClick(w.Strip1, Qt::LeftButton, {}, nearLatest);
        QCOMPARE(w.txtTime->text(), clockText(w.Strip1->CursorTime()));
        QCOMPARE(w.txtValue->text(), vb::Format(w.Strip1->CursorValue(1), QStringLiteral("0.00")));
        QVERIFY(QApplication::clipboard()->image().isNull());
        QTest::mouseClick(w.Strip1, Qt::RightButton, {}, nearLatest);
        // A right click copies the chart's image to the clipboard; the left click did not.
        QVERIFY(!QApplication::clipboard()->image().isNull());
        r.verifyDone();
    }

    void closeShowsTheMainWindow_data() {
        QTest::addColumn<bool>("byFrame");
        QTest::addRow("Close button") << false;
        QTest::addRow("window frame") << true;
    }
    void closeShowsTheMainWindow() {
        QFETCH(bool, byFrame);
        seed();
        rememberInstrument(QStringLiteral("Rig"));
        ScriptedResponder r;
        frmOpen &main = frmOpen::get();
        main.Show();
        // OK shows the display and hides the main window.
        main.cmdOk->click(); // DisplayMonitor: the display shows, the main window hides
        QVERIFY(!main.isVisible());
        QVERIFY(frmDisplay::isLoaded());
        // Closing may destroy the window, so a QPointer is used and the timer is checked only if
        // the window still exists.
        QPointer<frmDisplay> w = &frmDisplay::get();
        QVERIFY(w->isVisible());
        w->cmdStartPause->click();
        QVERIFY(w->DisplayTimer.enabled());
        if (byFrame)
            w->close();
        else
            w->cmdReturn->click();
        QVERIFY(!frmDisplay::isLoaded());
        if (w) QVERIFY(!w->DisplayTimer.enabled());
        // Either way of closing brings the main window back with Rig still chosen. Acquisition
        // keeps running: gStarted holds and the port stays open.
        QVERIFY(main.isVisible());
        QCOMPARE(main.cboInstrument->text(), QStringLiteral("Rig"));
        QVERIFY(gStarted);
        QVERIFY(frmComm::get().Comm1.PortOpen());
        r.verifyDone();
    }

    void multipleTrackingStartsThenPauses() {
        seed();
        rememberInstrument(QStringLiteral("Rig"));
        ScriptedResponder r;
        frmOpen &main = frmOpen::get();
        main.Show();
        // Multiple Tracking loads the display hidden with its timer running, and loads the time
        // graph as well.
        main.mnuMultiple->trigger();
        QVERIFY(frmDisplay::isLoaded());
        frmDisplay &w = frmDisplay::get();
        QVERIFY(!w.isVisible());
        QVERIFY(w.DisplayTimer.enabled());
        QVERIFY(gStarted);
        QVERIFY(frmTimeGraph::isLoaded());
        main.mnuMultiple_Click();
        // A second Multiple Tracking pauses the display timer, but gStarted stays set.
        QVERIFY(!w.DisplayTimer.enabled());
        QVERIFY(gStarted);
        r.verifyDone();
    }

    // The hidden Full view button keeps its handler: the time graph.
    void fullViewOpensTheTimeGraph() {
        ScriptedResponder r;
        frmDisplay &w = openDisplay();
        QVERIFY(!frmTimeGraph::isLoaded());
        w.Command1->click();
        QVERIFY(frmTimeGraph::isLoaded());
        QVERIFY(frmTimeGraph::get().isVisible());
        r.verifyDone();
    }
};

QTEST_MAIN(TstFrmDisplay)
#include "tst_frmdisplay.moc"
