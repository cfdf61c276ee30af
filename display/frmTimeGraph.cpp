/*
 * Time-based tracking window that plots every host data item against time, one track per item, in
 * a chart on a canvas that can grow wider than its viewport. Form_Load centres the window, records
 * the chart's design measures, then lets SetupChart size the tracks, titles and value read-outs
 * from gDataArrayUpbound, the items in gRTData and their channel buffers. Form_Load then stamps a
 * start time, adds the first points and starts both timers. Each display tick refreshes the host
 * data, updates the depth and clock read-outs, restamps every channel and adds one point per
 * track. Track i always takes item i + 1. Handlers that yield through DoEvents check afterwards
 * that the window still exists, and closing the window goes through cmdReturn_Click.
 */
#include "frmTimeGraph.h"

#include "automation/variant.h"
#include "cData.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/guarded.h"
#include "forms/timer.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "frmOpen.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "strip/numled.h"
#include "strip/stripchart.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <optional>

OVIX_FORM_IMPL(frmTimeGraph)

using namespace mMonitor;
using forms::guarded;
using mdMultiLang::GetCaption;

namespace {

// Chart times are day numbers, so a span in seconds is divided by this. For example, 60 seconds is
// 60 / 86400 of a day.
constexpr double SecondsPerDay = 24.0 * 60 * 60;

// Design size of the window's inner area, in twips.
constexpr int DesignWidth = 12000;
constexpr int DesignHeight = 8400;

// Host item i's value as a double, converted as the toolkit's CDbl does: True
// is -1, a date its day number, text only when it reads as a number; anything
// else (Null among them) is a run-time error. No value: an unset item or
// empty text, which is what the item holds until its channel receives one.
std::optional<double> itemNumber(int index) {
    // A bad index or an empty slot raises ObjectNotSet. Index 0 passes this check, although
    // AddSamples only asks for items 1 and up.
    if (index < 0 || size_t(index) >= gRTData.size() || !gRTData[size_t(index)])
        throw vb::ObjectNotSet();
    automation::Variant v;
    if (FAILED(gRTData[size_t(index)]->get_value(&v)))
        throw vb::Error(vb::ErrTypeMismatch, QStringLiteral("Type mismatch"));
    switch (v.vt) {
    case VT_EMPTY:
        return std::nullopt;
    case VT_BOOL:
        // Example: a True item plots at -1 and a False one at 0.
        return v.boolVal != VARIANT_FALSE ? -1 : 0;
    case VT_DATE:
        return v.date;
    case VT_BSTR: {
        const QString text = automation::fromBSTR(v.bstrVal);
        // Empty text counts the same as an unset item, so AddSamples adds no point for it.
        if (text.isEmpty()) return std::nullopt;
        double d = 0;
        if (IsNumericText(text, &d)) return d;
        break;
    }
    default: {
        // The numeric types.
        bool ok = false;
        // Any other variant type goes through its double conversion, and a type that will not
        // convert falls through to the type-mismatch error.
        const double d = v.toQVariant().toDouble(&ok);
        if (ok) return d;
        break;
    }
    }
    throw vb::Error(vb::ErrTypeMismatch, QStringLiteral("Type mismatch"));
}

// The channel buffer host item `item` is refreshed from.
int itemChannel(int item) {
    // Items start at 1, so item 0 gets a subscript error here, as does an empty slot. The channel
    // is then looked up by the item's name.
    if (item < 1 || size_t(item) >= gRTData.size() || !gRTData[size_t(item)])
        throw vb::SubscriptOutOfRange();
    return FindChannel(gRTData[size_t(item)]->name());
}

// The sample period of the display cycle, in days.
double samplePeriodDays() {
    // A negative interval counts as 0. Example: an interval of 5 seconds gives 5 / 86400, about
    // 0.0000579 of a day.
    return std::max<int>(gDisplayInterval, 0) / SecondsPerDay;
}

} // namespace

frmTimeGraph::frmTimeGraph() {
    setObjectName(QStringLiteral("frmTimeGraph"));
    setWindowTitle(QStringLiteral("Time-based Tracking "));
    forms::useDialogFont(this);
    // The window takes its design size before the controls are built, and Picture1 fills exactly
    // this area.
    resize(forms::twips(DesignWidth), forms::twips(DesignHeight));
    buildControls();
}

frmTimeGraph::~frmTimeGraph() = default;

void frmTimeGraph::buildControls() {
    Picture1 = forms::panel(this, "Picture1");
    Picture1->setAutoFillBackground(true);
    {
        QPalette p = Picture1->palette();
        p.setColor(QPalette::Window, QColor(0xD4, 0xD0, 0xC8));
        Picture1->setPalette(p);
    }
    place(Picture1, {0, 0, DesignWidth, DesignHeight});

    // Header strip.
    Label1 = forms::label(Picture1, "Label1", QStringLiteral("Display Period:"));
    place(Label1, {240, 240, 1455, 255});
    cboPeriod = new forms::ComboBox(Picture1);
    cboPeriod->setObjectName(QStringLiteral("cboPeriod"));
    place(cboPeriod, {1740, 195, 1335, 315});
    // There are six periods, indexes 0 to 5. cboPeriod_Click maps 4 to two hours and 5 to eight
    // hours, and treats 0, or no selection, as 60 seconds.
    for (const char *item : {"60 sec", "10 min", "30 min", "1 hour", "2 hours", "8 hours"})
        cboPeriod->addItem(QString::fromLatin1(item));
    Label4 = forms::label(Picture1, "Label4", QStringLiteral("Rig Activity:"));
    place(Label4, {240, 720, 1455, 255});
    txtActivity = forms::textBox(Picture1, "txtActivity");
    place(txtActivity, {1740, 675, 3255, 315});

    auto frame = [this](const char *name, const QString &caption, int left, int width) {
        auto *f = new QGroupBox(caption, Picture1);
        f->setObjectName(QString::fromLatin1(name));
        place(f, {left, 60, width, 1095});
        return f;
    };
    // Frame widths differ by 120, which is the gap the layout leaves.
    Frame1 = frame("Frame1", QStringLiteral("Current Time"), 9845 - 2055, 1935);
    clock1 = new strip::NumLED(Frame1);
    clock1->setObjectName(QStringLiteral("clock1"));
    place(clock1, {120, 300, 1695, 675});
    Frame2 = frame("Frame2", QStringLiteral("Measure Depth (ft)"), 9845, 2055);
    numDepth = new strip::NumLED(Frame2);
    numDepth->setObjectName(QStringLiteral("numDepth"));
    place(numDepth, {120, 300, 1815, 675});

    // Viewport, canvas and chart.
    picRight = forms::panel(Picture1, "picRight");
    // The viewport and canvas start under the header at 1215 and are 8400 - 1915 = 6485 tall. The
    // chart is 500 shorter, at 5985, and the read-out row sits in that band at 6005.
    place(picRight, {0, 1215, DesignWidth, DesignHeight - 1915});
    Picture2 = forms::panel(picRight, "Picture2");
    Picture2->setAutoFillBackground(true);
    {
        QPalette p = Picture2->palette();
        p.setColor(QPalette::Window, Qt::white);
        Picture2->setPalette(p);
    }
    place(Picture2, {0, 0, DesignWidth, DesignHeight - 1915});
    Strip1 = new strip::StripChart(Picture2);
    Strip1->setObjectName(QStringLiteral("Strip1"));
    place(Strip1, {0, 0, DesignWidth, DesignHeight - 1915 - 500});
    auto *lbl = forms::label(Picture2, "lblValue", QStringLiteral("0.00"));
    place(lbl, {240, DesignHeight - 1915 - 500 + 20, 1215, 255});
    // lblValue[0] is the pattern read-out. SetupChart adds one copy of it for each further track.
    lblValue.push_back(lbl);

    hsbRight = new QScrollBar(Qt::Horizontal, picRight);
    hsbRight->setObjectName(QStringLiteral("hsbRight"));
    vsbRight = new QScrollBar(Qt::Vertical, picRight);
    vsbRight->setObjectName(QStringLiteral("vsbRight"));
    picCorner = forms::panel(picRight, "picCorner");
    picCorner->setAutoFillBackground(true);
    {
        QPalette p = picCorner->palette();
        p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        picCorner->setPalette(p);
    }
    for (QScrollBar *bar : {hsbRight, vsbRight}) {
        bar->setSingleStep(300);
        bar->setPageStep(1500);
    }
    // The scroll bars and corner start hidden at a 240-twip placeholder size. ArrangeScrollBars
    // decides their real placing.
    place(hsbRight, {0, 0, 240, 240});
    place(vsbRight, {0, 0, 240, 240});
    place(picCorner, {0, 0, 240, 240});
    hsbRight->hide();
    vsbRight->hide();
    picCorner->hide();

    // Button row.
    cmdPrint = forms::plainButton(Picture1, "cmdPrint", QStringLiteral("Print"));
    // The button row's top is 8400 - 375 - 200 = 7825, leaving 200 twips below the buttons.
    place(cmdPrint, {240, DesignHeight - 375 - 200, 1215, 375});
    cmdDataOut = forms::plainButton(Picture1, "cmdDataOut", QStringLiteral("Start Recording Data"));
    place(cmdDataOut, {1575, DesignHeight - 375 - 200, 1935, 375});
    cmdDataOut->setVisible(false);
    cmdHookload = forms::plainButton(Picture1, "cmdHookload", QStringLiteral("Hookload Analysis"));
    place(cmdHookload, {3630, DesignHeight - 375 - 200, 1815, 375});
    cmdHookload->setVisible(false);
    cmdReturn = forms::plainButton(Picture1, "cmdReturn", QStringLiteral("&Close"));
    // Close is placed 300 twips from the right edge, at 10485. Pause/Start is 250 twips left of
    // it, at 9020.
    place(cmdReturn, {DesignWidth - 300 - 1215, DesignHeight - 375 - 200, 1215, 375});
    cmdStartPause = forms::plainButton(Picture1, "cmdStartPause", QStringLiteral("&Pause"));
    place(cmdStartPause,
          {DesignWidth - 300 - 1215 - 250 - 1215, DesignHeight - 375 - 200, 1215, 375});

    DisplayTimer = new forms::Timer(this);
    DisplayTimer->setObjectName(QStringLiteral("DisplayTimer"));
    // Both timers start off. Form_Load sets the display interval and turns both timers on.
    DisplayTimer->setEnabled(false);
    ClockTimer = new forms::Timer(this);
    ClockTimer->setObjectName(QStringLiteral("ClockTimer"));
    ClockTimer->setEnabled(false);
    ClockTimer->setInterval(1000);

    // The timers call their handlers without guarded. DisplayTimer_Timer traps its own steps
    // instead.
    connect(DisplayTimer, &forms::Timer::fired, this, [this] { DisplayTimer_Timer(); });
    connect(ClockTimer, &forms::Timer::fired, this, [this] { ClockTimer_Timer(); });
    connect(cboPeriod, &forms::ComboBox::Click, this,
            [this] { guarded([this] { cboPeriod_Click(); }); });
    connect(cmdStartPause, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdStartPause_Click(); }); });
    connect(cmdReturn, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdReturn_Click(); }); });
    connect(cmdHookload, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdHookload_Click(); }); });
    connect(cmdPrint, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdPrint_Click(); }); });
    connect(cmdDataOut, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdDataOut_Click(); }); });
    connect(Strip1, &strip::StripChart::CursorMove, this,
            [this](double, double) { guarded([this] { Strip1_CursorMove(); }); });
    connect(Strip1, &strip::StripChart::MouseDown, this,
            [this](int16_t b, int16_t s, float x, float y) {
                guarded([&] { Strip1_MouseDown(b, s, x, y); });
            });
    connect(hsbRight, &QScrollBar::valueChanged, this, [this] { hsbRight_Change(); });
    // With tracking on, one drag of the slider emits both signals. The change handlers can
    // therefore run twice for the same value.
    connect(hsbRight, &QScrollBar::sliderMoved, this, [this] { hsbRight_Change(); });
    connect(vsbRight, &QScrollBar::valueChanged, this, [this] { vsbRight_Change(); });
    connect(vsbRight, &QScrollBar::sliderMoved, this, [this] { vsbRight_Change(); });
    mBuilt = true;
}

// ---------------------------------------------------------------------------
// Loading and activation

void frmTimeGraph::Form_Load() {
    HelpContextID = gTimeGraphFormHelpID;
    // A cross-hair over the chart suits reading values off it.
    setCursor(Qt::CrossCursor);
    DisplayTimer->setEnabled(false);
    // A negative interval runs like 0: once a second.
    DisplayTimer->setInterval(gDisplayInterval > 0 ? int(gDisplayInterval) * 1000 : 1000);

    if (QScreen *screen = QApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // Centring is worked out in twips. Example: a screen 1920 pixels wide (28800 twips) and a
        // window 800 pixels wide (12000 twips) give a left of 8400 twips, which is 560 pixels.
        const int left = (s.width() * 15 - width() * 15) / 2;
        const int top = (s.height() * 15 - height() * 15) / 2;
        move(s.left() + forms::twips(left), s.top() + forms::twips(top));
    }

    const QRect chart = twipsRect(Strip1);
    // These design measures are taken before SetupChart changes the chart. SetupChart compares the
    // canvas width against mStripWidth0 and puts every title at mTitleY0.
    mStripHeight0 = vb::CInt(chart.height());
    mStripWidth0 = vb::CInt(chart.width());
    mTrackSize0 = vb::CInt(Strip1->TrackSize());
    mTitleY0 = Strip1->TitleY();

    SetupChart();

    // The canvas takes the width SetupChart gave the chart, and the viewport, canvas and chart
    // return to the origin, so the view opens at its left end.
    placeSize(Picture2, twipsRect(Strip1).width(), twipsRect(Picture2).height());
    setLeft(picRight, 0);
    placeAt(Picture2, 0, 0);
    placeAt(Strip1, 0, 0);

    // The time axis ends now, though no value may have arrived yet.
    const double now = vb::Now();
    for (int i = 0; i < Strip1->ChannelCount(); ++i) {
        Strip1->setCurrentChannel(int16_t(i));
        Strip1->setChannelStartTime(now);
    }
    // The first points share the same time stamp as the start times set just above.
    AddSamples(now);
    ArrangeScrollBars();

    // Recording is off on every load, which Form_Activate's caption for cmdDataOut then reflects.
    mRecording = false;
    mRecordSeq = 0;

    ClockTimer->setEnabled(true);
    DisplayTimer->setEnabled(true);
    // Index 0 is the 60-second period, matching the time span SetupChart already set.
    cboPeriod->setListIndex(0);
}

void frmTimeGraph::Form_Activate() {
    // Every caption is fetched again on each activation, so a language change shows the next time
    // the window is activated.
    setWindowTitle(GetCaption(QStringLiteral("Time-based Tracking ")));
    cmdHookload->setText(GetCaption(QStringLiteral("Hookload Analysis")));
    // Both toggles say what a press does now: one that said "Start" while
    // running would stop the graph, or the recording, unasked.
    cmdDataOut->setText(GetCaption(mRecording ? QStringLiteral("Stop Recording Data")
                                              : QStringLiteral("Start Recording Data")));
    cmdPrint->setText(GetCaption(QStringLiteral("Print")));
    cmdStartPause->setText(
        GetCaption(DisplayTimer->enabled() ? QStringLiteral("&Pause") : QStringLiteral("&Start")));
    Frame1->setTitle(GetCaption(QStringLiteral("Current Time")));
    Frame2->setTitle(GetCaption(QStringLiteral("Measure Depth ")));
    cmdReturn->setText(GetCaption(QStringLiteral("&Close")));
    Label1->setText(GetCaption(QStringLiteral("Display Period:")));
    Label4->setText(GetCaption(QStringLiteral("Rig Activity:")));
}

void frmTimeGraph::SetupChart() {
    // Each setting gets its own trap.run, so one that fails still leaves the others applied.
    vb::ErrorTrap trap; // a failing statement is skipped; nothing is reported
    strip::StripChart &c = *Strip1;
    // There is one track and one channel per host item. The titles number one more, because title
    // 0 labels the time axis.
    const int n = gDataArrayUpbound;

    trap.run([&] { c.setFont(QStringLiteral("SMALL FONTS")); });
    trap.run([&] { c.setChartOption(false); });
    trap.run([&] { c.setPointsPerChannel(28800); });
    trap.run([&] { c.setTrackCount(int16_t(n)); });
    trap.run([&] { c.setChannelCount(int16_t(n)); });
    trap.run([&] { c.setTitleCount(int16_t(n + 1)); });
    for (int i = 0; i < c.TitleCount(); ++i) {
        trap.run([&] { c.setCurrentTitle(int16_t(i)); });
        trap.run([&] { c.setTitleMode(1); });
        trap.run([&] { c.setElementStyle(4); });
    }

    // New read-outs start where the first one stands, as loaded copies do.
    const QRect first = twipsRect(lblValue.at(0));
    // The loop starts at 1 because read-out 0 already exists. Example: with 4 tracks, three copies
    // are added and lblValue holds 4 labels.
    for (int i = 1; i < c.TrackCount(); ++i) {
        trap.run([&] {
            QLabel *l = forms::label(Picture2, "lblValue", lblValue[0]->text());
            l->setProperty("Index", i);
            l->setFont(lblValue[0]->font());
            place(l, first);
            l->setVisible(true);
            lblValue.push_back(l);
        });
    }

    for (int i = 0; i < c.ChannelCount(); ++i) {
        trap.run([&] { c.setCurrentChannel(int16_t(i)); });
        trap.run([&] { c.setCurrentTrack(int16_t(i)); });
        // Channel i is drawn on track i and sampled at the display interval.
        trap.run([&] { c.setChannelSamplePeriod(samplePeriodDays()); });
    }
    trap.run([&] { c.setPlotMode(1); });
    trap.run([&] { c.setTimeSpan(60.0 / SecondsPerDay); });

    // Widened in 16-bit arithmetic, which holds up to 25 tracks; with more the
    // canvas keeps its width.
    trap.run([&] {
        if (n <= 25) {
            // Example: 10 tracks give 13000. If that is wider than the design chart, the canvas
            // and chart both widen to 13000. At 25 tracks the value is 32500, which still fits in
            // 16 bits.
            const int16_t wide = vb::CInt(double(n) * 1300);
            if (mStripWidth0 < wide) {
                placeSize(Picture2, wide, twipsRect(Picture2).height());
                placeSize(Strip1, twipsRect(Picture2).width(), twipsRect(Strip1).height());
            }
        } else {
            // With more than 25 tracks the chart simply takes the canvas's current width.
            placeSize(Strip1, twipsRect(Picture2).width(), twipsRect(Strip1).height());
        }
    });

    // The short form still tells the time where the full one is crowded.
    trap.run([&] { c.setShortTimeFormat(QStringLiteral("%I:%M")); });
    for (int i = 0; i < c.TrackCount(); ++i) {
        trap.run([&] { c.setCurrentTrack(int16_t(i)); });
        trap.run([&] { c.setTrackSize(-200); });
        trap.run([&] { c.setTrackStyleD(2); });
        trap.run([&] { c.setTrackStyleC(0); });
        trap.run([&] { c.setTrackStyleB(0); });
        trap.run([&] { c.setElementStyle(3); });
        trap.run([&] { c.setTrackStyleA(0); });
    }

    // Title 0 keeps the chart's own "Time". A track takes its title and scale
    // from the channel its host item is refreshed from, wherever the date and
    // time channels stand in the list.
    for (int i = 1; i <= c.TrackCount(); ++i) {
        int k = 0;
        // If the lookup fails, k stays 0 and this title and scale come from ChannelBuffer(0).
        trap.run([&] { k = itemChannel(i); });
        trap.run([&] { c.setCurrentTitle(int16_t(i)); });
        // Titles are spread across 91 % of the width after a 9 % margin. Example: with 4 tracks,
        // title 1 sits at 0.4 × 0.91 / 4 + 0.09 = 0.181 and title 4 at 0.8635.
        trap.run([&] { c.setTitleX(float((i - 0.6) * 0.91 / c.TrackCount() + 0.09)); });
        trap.run([&] { c.setTitleY(mTitleY0); });
        trap.run([&] { c.setTitleMode(1); });
        trap.run([&] { c.setElementStyle(5); });
        trap.run([&] {
            const cBuffer &b = ChannelBuffer(k);
            c.setCaption(b.DataName() + QLatin1Char('(') + b.DataUnit() + QLatin1Char(')'));
        });
        // Title i labels track i - 1, so each track's scale comes from the same channel as its
        // title.
        trap.run([&] { c.setCurrentTrack(int16_t(i - 1)); });
        trap.run([&] { c.setTrackMax(ChannelBuffer(k).YMax()); });
        trap.run([&] { c.setTrackMin(ChannelBuffer(k).YMin()); });
    }

    // Each read-out under its own track column, as every resize puts it.
    trap.run([&] { placeValueLabels(); });
}

// ---------------------------------------------------------------------------
// Display cycle

void frmTimeGraph::DisplayTimer_Timer() {
    // A tick that yields must not run again inside itself.
    if (mInTick || isUnloaded()) return;
    mInTick = true;
    // DoEvents can close and destroy the window. The QPointer lets the scope guard and the checks
    // below see that, so nothing is written into a window that is gone.
    QPointer<frmTimeGraph> self(this);
    const auto done = qScopeGuard([&] {
        if (self) self->mInTick = false;
    });
    vb::ErrorTrap trap;
    // The host data is refreshed first, so this tick's points read the new values.
    trap.run([] { RefreshRTData(); });
    vb::DoEvents();
    // Closed while the loop ran: nothing more to show.
    if (!self || isUnloaded()) return;
    // A depth index of 0 leaves the depth read-out unchanged.
    if (gDepthIndex != 0)
        trap.run([&] { numDepth->setText(ChannelBuffer(gDepthIndex).GetData()); });
    const QDateTime now = vb::CurrentDateTime();
    // One time stamp serves the clock, every channel's start time and every new point, so all
    // tracks line up at the same instant.
    const double t = vb::ToDateNumber(now);
    trap.run([&] { clock1->setText(vb::Format(now, QStringLiteral("hh:mm:ss"))); });
    for (int i = 0; i < Strip1->ChannelCount(); ++i) {
        trap.run([&] { Strip1->setCurrentChannel(int16_t(i)); });
        // The sample period is read again on each tick.
        trap.run([&] { Strip1->setChannelSamplePeriod(samplePeriodDays()); });
        trap.run([&] { Strip1->setChannelStartTime(t); });
    }
    vb::DoEvents();
    if (!self || isUnloaded()) return;
    AddSamples(t);
}

void frmTimeGraph::AddSamples(double t) {
    vb::ErrorTrap trap;
    double v = 0;
    // Items that came after set-up have no track: the chart leaves them out.
    const int n = gDataArrayUpbound;
    // Example: with n = 3, items 1, 2 and 3 go to tracks 0, 1 and 2.
    for (int i = 0; i < n; ++i) {
        // An item with no value yet adds no point: nothing arrived to show.
        bool arrived = true;
        trap.run([&] {
            const std::optional<double> value = itemNumber(i + 1);
            arrived = value.has_value();
            if (arrived) v = *value;
        });
        trap.run([&] { Strip1->setCurrentTrack(int16_t(i)); });
        trap.run([&] { Strip1->setCurrentChannel(int16_t(i)); });
        if (arrived) trap.run([&] { Strip1->AddPoint(int16_t(i), t, v); });
    }
    // The chart is redrawn once, after every track has had its point.
    trap.run([&] { Strip1->Redraw(); });
}

void frmTimeGraph::ClockTimer_Timer() {
    // Between display ticks, this timer alone keeps the clock moving, including while the display
    // is paused.
    clock1->setText(vb::Format(vb::CurrentDateTime(), QStringLiteral("hh:mm:ss")));
}

void frmTimeGraph::cboPeriod_Click() {
    QPointer<frmTimeGraph> self(this);
    // Changing the period returns the view to the origin and re-arranges the scroll bars. After
    // each yield the handler stops if the window has been closed.
    placeAt(Picture2, 0, 0);
    placeAt(Strip1, 0, 0);
    vb::DoEvents();
    if (!self || isUnloaded()) return;
    ArrangeScrollBars();
    vb::DoEvents();
    if (!self || isUnloaded()) return;

    strip::StripChart &c = *Strip1;
    constexpr double Minute = 60.0 / SecondsPerDay;
    constexpr double Hour = 60 * Minute;
    const QString hourMinute = QStringLiteral("%I:%M%p");
    switch (cboPeriod->listIndex()) {
    case 1:
        // Ten minutes, a division a minute, halved.
        c.setTimeSpan(10 * Minute);
        c.setMajorDivisions(10);
        c.setMinorDivisions(2);
        c.setTimeLabelFormat(hourMinute);
        break;
    case 2:
        // 30 minutes in 40 major divisions makes 45 seconds a division.
        c.setTimeSpan(30 * Minute);
        c.setTimeLabelFormat(hourMinute);
        c.setMajorDivisions(40);
        c.setMinorDivisions(1);
        break;
    case 3:
        // One hour in 10 major divisions makes 6 minutes a division.
        c.setTimeSpan(Hour);
        c.setMajorDivisions(10);
        c.setMinorDivisions(1);
        c.setTimeLabelFormat(hourMinute);
        break;
    case 4:
    case 5:
        ArrangeScrollBars();
        // Two hours in 10 divisions makes 12 minutes a division. Eight hours makes 48 minutes.
        c.setTimeSpan((cboPeriod->listIndex() == 4 ? 2 : 8) * Hour);
        c.setMajorDivisions(10);
        c.setMinorDivisions(1);
        c.setTimeLabelFormat(hourMinute);
        break;
    default:
        // 60 seconds in 5 divisions makes 12 seconds a division. This case also covers no
        // selection.
        c.setTimeSpan(Minute);
        c.setMajorDivisions(5);
        c.setMinorDivisions(1);
        c.setTimeLabelFormat(QStringLiteral("%I:%M:%S%p"));
        break;
    }
    vb::DoEvents();
    if (!self || isUnloaded()) return;
    c.Redraw();
}

void frmTimeGraph::cmdStartPause_Click() {
    // The Start/Pause button toggles only the display timer, so the clock keeps running while
    // paused. gStarted is set only when the display starts.
    if (DisplayTimer->enabled()) {
        DisplayTimer->setEnabled(false);
        cmdStartPause->setText(GetCaption(QStringLiteral("Start")));
    } else {
        DisplayTimer->setEnabled(true);
        gStarted = true;
        cmdStartPause->setText(GetCaption(QStringLiteral("Pause")));
    }
}

void frmTimeGraph::cmdReturn_Click() {
    // The display timer stops before the yield, so no tick runs while the window is closing.
    // frmOpen is shown even if the window was already closed during the yield.
    DisplayTimer->setEnabled(false);
    QPointer<frmTimeGraph> self(this);
    vb::DoEvents();
    if (self && !isUnloaded()) forms::Unload(*this);
    frmOpen::get().Show();
}

void frmTimeGraph::cmdHookload_Click() {}

void frmTimeGraph::closeEvent(QCloseEvent *event) {
    // The window's own close box leaves like Close, so the main window, hidden
    // while tracking, comes back.
    if (isUnloaded()) {
        forms::Form::closeEvent(event);
        return;
    }
    event->ignore();
    guarded([this] { cmdReturn_Click(); });
}

// ---------------------------------------------------------------------------
// Chart events

void frmTimeGraph::Strip1_CursorMove() {
    // The loop stops at whichever is smaller, the item count or the number of read-outs.
    for (int i = 0; i < gDataArrayUpbound; ++i) {
        // Items that came after set-up have no read-out.
        if (size_t(i) >= lblValue.size()) break;
        // Before a track's first point there was no value to read.
        QLabel *l = lblValue[size_t(i)];
        // A track with no value under the cursor shows an empty read-out.
        const QString text =
            Strip1->CursorHasValue(int16_t(i))
                ? vb::Format(Strip1->CursorValue(int16_t(i)), QStringLiteral("0.00"))
                : QString();
        // A value wider than its column is cut short, whole in the tooltip.
        const QFontMetrics fm(l->font());
        // Width is measured in pixels against the label's current width, so a narrow column clips
        // the text with a trailing ellipsis.
        const bool cut = fm.horizontalAdvance(text) > l->width();
        l->setText(cut ? fm.elidedText(text, Qt::ElideRight, l->width()) : text);
        l->setToolTip(cut ? text : QString());
    }
}

void frmTimeGraph::Strip1_MouseDown(int16_t Button, int16_t, float, float) {
    // Only button code 2 is acted on. Every other press is ignored.
    if (Button == 2) Strip1->RightClickAction();
}
