// The single-parameter window's design and layout: the controls as built,
// captions that take the room they need, and the placing on resizing.
// Lengths in twips.

#include "frmDisplay.h"

#include "forms/controls.h"
#include "forms/guarded.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "strip/numled.h"
#include "strip/stripchart.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <cmath>

using forms::guarded;

namespace {

// The run-time error place raises for a negative width or height. Form_Resize and fitCaptions run
// each placing inside a trap, so a window too small for one rule skips that one placing and
// carries on with the rest.
constexpr int ErrInvalidPropertyValue = 380;
// The design width of cmdSet. The first placing uses it, and Form_Resize grows the button
// leftwards from it when the caption needs more room.
constexpr int kSetDesignWidth = 1335; // "Set Limit Value..."

// The dynamic property under which place records each control's twips rectangle, and from which
// twipsRect reads it back.
const char *const kTwipsProperty = "ovixTwips";

// Controls are placed in twips and remember the twips they were given, so
// the layout arithmetic works on the exact design numbers, not on pixels.
void place(QWidget *w, int left, int top, int width, int height) {
    // The check comes before anything moves, so a refused placing leaves both the widget and its
    // recorded rectangle as they were. Example: on a window 1500 twips wide, Form_Resize asks for
    // a Picture1 width of 1500 - 1950 = -450, and this throws.
    if (width < 0 || height < 0)
        throw vb::Error(ErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    forms::setTwipsGeometry(w, left, top, width, height);
    // Later rules read back these exact twips, not pixels converted back. Repeated resizes
    // therefore never drift by rounding.
    w->setProperty(kTwipsProperty, QRect(left, top, width, height));
}
// setLeft, setTop and setHeight each change one coordinate. They keep the other three as last
// recorded, so the control must already have been placed, or its pixel geometry is used.
void setLeft(QWidget *w, int left) {
    const QRect r = frmDisplay::twipsRect(w);
    place(w, left, r.top(), r.width(), r.height());
}
void setTop(QWidget *w, int top) {
    const QRect r = frmDisplay::twipsRect(w);
    place(w, r.left(), top, r.width(), r.height());
}
void setHeight(QWidget *w, int height) {
    const QRect r = frmDisplay::twipsRect(w);
    place(w, r.left(), r.top(), r.width(), height);
}

} // namespace

// A control that place never touched falls back to its pixel geometry at 15 twips a pixel.
// Example: a widget 100 pixels wide reads as 1500 twips.
QRect frmDisplay::twipsRect(const QWidget *control) {
    const QVariant v = control->property(kTwipsProperty);
    if (v.isValid()) return v.toRect();
    const QRect g = control->geometry();
    return {g.x() * 15, g.y() * 15, g.width() * 15, g.height() * 15};
}

// ---------------------------------------------------------------------------
// Design

frmDisplay::frmDisplay() {
    setObjectName(QStringLiteral("frmDisplay"));
    setWindowTitle(QStringLiteral("Drilling Ovix"));
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    forms::useDialogFont(this);

    // The left panel is built first because buildRightPanel's keyboard order starts from lstName.
    buildLeftPanel();
    buildRightPanel();
    // Form_Resize does nothing while Picture1 is null, so the window is sized only after both
    // panels exist.
    resize(forms::twips(8535), forms::twips(6150));

    // Design state of the timers: the clock runs, the display tick runs
    // until the load stops it.
    DisplayTimer.setInterval(1000);
    DisplayTimer.setEnabled(true);
    ClockTimer.setInterval(1000);
    ClockTimer.setEnabled(true);
    // The timers call their handlers directly. Only the control events below go through guarded.
    connect(&DisplayTimer, &forms::Timer::fired, this, [this] { DisplayTimer_Timer(); });
    connect(&ClockTimer, &forms::Timer::fired, this, [this] { ClockTimer_Timer(); });
}

frmDisplay::~frmDisplay() = default;

void frmDisplay::buildLeftPanel() {
    Picture2 = forms::panel(this, "Picture2");
    // The left panel spans 0 to 1935 and the right one starts at 1920, so the two overlap by 15
    // twips.
    place(Picture2, 0, 0, 1935, 6150);

    lblParameterList =
        forms::label(Picture2, "lblParameterList", QStringLiteral(" Parameter List:"));
    place(lblParameterList, 60, 120, 1815, 255);
    lstName = new forms::ListBox(Picture2);
    lstName->setObjectName(QStringLiteral("lstName"));
    // Form_Resize later sets this height to Picture2's height minus 2000. At the design height of
    // 6150 that gives 4150, the same as here.
    place(lstName, 60, 400, 1815, 4150);

    cmdBack = forms::button(Picture2, "cmdBack", QStringLiteral("<"));
    place(cmdBack, 60, 4680, 375, 315);
    txtWitsRecord = forms::textBox(Picture2, "txtWitsRecord");
    place(txtWitsRecord, 435, 4680, 1065, 315);
    cmdNext = forms::button(Picture2, "cmdNext", QStringLiteral(">"));
    place(cmdNext, 1500, 4680, 375, 315);
    // The browse row for the record is created but hidden.
    for (QWidget *w : {static_cast<QWidget *>(cmdBack), static_cast<QWidget *>(txtWitsRecord),
                       static_cast<QWidget *>(cmdNext)})
        w->setVisible(false);

    connect(lstName, &forms::ListBox::Click, this,
            [this] { guarded([this] { lstName_Click(); }); });
}

void frmDisplay::buildRightPanel() {
    Picture1 = forms::panel(this, "Picture1");
    // Form_Resize keeps the left edge at 1920 and sets the width to the window's width minus 1950.
    place(Picture1, 1920, 0, 6615, 6150);

    lblActivity = forms::label(Picture1, "lblActivity", QStringLiteral("Rig Activity:"));
    place(lblActivity, 120, 90, 1335, 240);
    txtActivity = forms::textBox(Picture1, "txtActivity");
    place(txtActivity, 120, 420, 2415, 315);

    lblClock = forms::label(Picture1, "lblClock", QStringLiteral("Time:"));
    place(lblClock, 2885, 90, 1000, 240);
    clock1 = new strip::NumLED(Picture1);
    clock1->setObjectName(QStringLiteral("clock1"));
    // Form_Resize right-aligns numDepth to Frame3's width and puts clock1 100 twips to its left.
    // Each caption then follows its read-out's left edge.
    place(clock1, 2885, 330, 1695, 555);
    lblDepth = forms::label(Picture1, "lblDepth", QStringLiteral("MD:"));
    place(lblDepth, 4680, 90, 1000, 240);
    numDepth = new strip::NumLED(Picture1);
    numDepth->setObjectName(QStringLiteral("numDepth"));
    place(numDepth, 4680, 330, 1695, 555);

    // The chart frame is created before cboPeriod and txtTrackingValue. Later siblings stack above
    // earlier ones, so those two draw over the frame's top band.
    buildChartFrame();

    // These sit in the panel over the chart frame's top band.
    cboPeriod = new forms::ComboBox(Picture1);
    cboPeriod->setObjectName(QStringLiteral("cboPeriod"));
    place(cboPeriod, 1440, 1260, 1215, 315);
    for (const char *item : {"60 sec", "10 min", "30 min", "1 hour", "8 hours"})
        cboPeriod->addItem(QString::fromLatin1(item));
    txtTrackingValue = forms::textBox(Picture1, "txtTrackingValue");
    txtTrackingValue->setReadOnly(true);
    txtTrackingValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Form_Resize sets its left to Frame3's width minus its own width. At the design frame width,
    // 6375 - 1215 = 5160, the left given here.
    place(txtTrackingValue, 5160, 1260, 1215, 315);

    lblInterval = forms::label(Picture1, "lblInterval", QStringLiteral("Display Interval (sec):"));
    // Form_Resize puts this row under the chart frame's bottom edge F. With the design frame, F =
    // 960 + 4450 = 5410, so captions sit at F + 120 = 5530 and boxes at F + 100 = 5510.
    place(lblInterval, 120, 5530, 1815, 255);
    txtInterval = forms::textBox(Picture1, "txtInterval");
    place(txtInterval, 1980, 5510, 615, 315);
    cmdStartPause = forms::button(Picture1, "cmdStartPause", QStringLiteral("&Start"));
    // Form_Resize scales this left edge by Picture1's width over 6615. At the design width it
    // stays 4320.
    place(cmdStartPause, 4320, 5510, 975, 375);
    cmdReturn = forms::button(Picture1, "cmdReturn", QStringLiteral("&Close"));
    place(cmdReturn, 5400, 5510, 975, 375);

    Command1 = forms::button(Picture1, "Command1", QStringLiteral("Full view..."));
    place(Command1, 2760, 5510, 1455, 375);
    cmdPort = forms::button(Picture1, "cmdPort", QStringLiteral("Port Setting..."));
    place(cmdPort, 2760, 90, 1455, 375);
    fraGauge = new QGroupBox(QStringLiteral("Pump Pressure"), Picture1);
    fraGauge->setObjectName(QStringLiteral("fraGauge"));
    place(fraGauge, 1680, 1800, 3015, 2895);
    AGauge1 = forms::panel(fraGauge, "AGauge1");
    place(AGauge1, 120, 240, 2775, 2055);
    cmdGaugeSetting = forms::button(fraGauge, "cmdGaugeSetting", QStringLiteral("Setting..."));
    place(cmdGaugeSetting, 1680, 2400, 1215, 375);
    Picture3 = forms::panel(fraGauge, "Picture3");
    place(Picture3, 120, 2400, 1215, 375);
    // Picture3 is hidden on its own inside fraGauge, so it stays hidden even if the frame is
    // shown.
    Picture3->setVisible(false);
    for (QWidget *w : {static_cast<QWidget *>(Command1), static_cast<QWidget *>(cmdPort),
                       static_cast<QWidget *>(fraGauge)})
        w->setVisible(false);

    // The settings frame is built last among Picture1's children. It overlaps the chart frame, so
    // it must stack above it.
    buildSettingsFrame();

    setTabOrder(lstName, cboPeriod);
    setTabOrder(cboPeriod, txtInterval);
    setTabOrder(txtInterval, cmdStartPause);
    setTabOrder(cmdStartPause, cmdReturn);

    connect(cboPeriod, &forms::ComboBox::Click, this,
            [this] { guarded([this] { cboPeriod_Click(); }); });
    // textChanged also fires when the text is set from code, not only when it is typed.
    // txtInterval_Change therefore runs on programmatic changes too.
    connect(txtInterval, &QLineEdit::textChanged, this,
            [this] { guarded([this] { txtInterval_Change(); }); });
    connect(cmdStartPause, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdStartPause_Click(); }); });
    connect(cmdReturn, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdReturn_Click(); }); });
    connect(cmdPort, &QPushButton::clicked, this, [this] { guarded([this] { cmdPort_Click(); }); });
    connect(Command1, &QPushButton::clicked, this,
            [this] { guarded([this] { Command1_Click(); }); });
}

void frmDisplay::buildChartFrame() {
    Frame3 = new QGroupBox(Picture1);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    // On resize the frame's height becomes Picture1's height minus 1700. At the design height that
    // is 6150 - 1700 = 4450.
    place(Frame3, 120, 960, 6375, 4450);
    {
        QFont f = font();
        f.setBold(true);
        // A font set on a widget passes to its children. That is why the loop below gives each
        // direct child a non-bold font again.
        Frame3->setFont(f);
    }

    Strip1 = new strip::StripChart(Frame3);
    Strip1->setObjectName(QStringLiteral("Strip1"));
    // Form_Resize makes the chart 300 twips narrower and 1200 twips shorter than Frame3. With the
    // design frame height that is 4450 - 1200 = 3250.
    place(Strip1, 200, 720, 6075, 3250);
    // Limit lines in red, the value in blue.
    Strip1->setChannelColor(0, QColor(200, 0, 0));
    Strip1->setChannelColor(1, QColor(0, 0, 200));
    Strip1->setChannelColor(2, QColor(200, 0, 0));

    lblPeriod = forms::label(Frame3, "lblPeriod", QStringLiteral("Display Period:"));
    place(lblPeriod, 120, 330, 1215, 255);
    lblTrackingValue = forms::label(Frame3, "lblTrackingValue", QStringLiteral("Value:"));
    lblTrackingValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(lblTrackingValue, 4275, 330, 735, 255);

    Label1 = forms::label(Frame3, "Label1", QStringLiteral("Time:"));
    place(Label1, 200, 4090, 495, 255);
    txtTime = forms::textBox(Frame3, "txtTime");
    txtTime->setReadOnly(true);
    place(txtTime, 720, 4070, 1095, 315);
    lblValue = forms::label(Frame3, "lblValue", QStringLiteral("Captured Value:"));
    lblValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(lblValue, 1935, 4090, 1575, 255);
    // The captured value is shown in a sunken label, so it cannot be typed into.
    txtValue = forms::label(Frame3, "txtValue", QString());
    txtValue->setFrameShape(QFrame::Panel);
    txtValue->setFrameShadow(QFrame::Sunken);
    place(txtValue, 3540, 4070, 1095, 315);
    cmdSet = forms::button(Frame3, "cmdSet", QStringLiteral("Set Limit Value..."));
    // Form_Resize recomputes this left edge as 4920 scaled by Frame3's width over 6375.
    place(cmdSet, 4920, 4070, kSetDesignWidth, 315);

    // Only the frame's own caption is bold.
    for (QWidget *w : Frame3->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QFont f = font();
        f.setBold(false);
        w->setFont(f);
    }

    // The chart's events reach their handlers directly, without guarded. The CursorMove
    // coordinates are dropped.
    connect(Strip1, &strip::StripChart::CursorMove, this,
            [this](double, double) { Strip1_CursorMove(); });
    connect(Strip1, &strip::StripChart::MouseDown, this,
            [this](int16_t b, int16_t s, float x, float y) { Strip1_MouseDown(b, s, x, y); });
    connect(cmdSet, &QPushButton::clicked, this, [this] { guarded([this] { cmdSet_Click(); }); });
}

void frmDisplay::buildSettingsFrame() {
    fraSetting = new QGroupBox(Picture1);
    fraSetting->setObjectName(QStringLiteral("fraSetting"));
    // The filled background lets the settings frame hide the part of the chart it covers.
    fraSetting->setAutoFillBackground(true);
    place(fraSetting, 1680, 2040, 3255, 2535);

    const char *names[] = {"Label3", "Label2", "lblYmax", "lblYmin"};
    const char *captions[] = {"Upper Limit ", "Low Limit ", "Ymax ", "Ymin "};
    const char *boxes[] = {"txtSetting0", "txtSetting1", "txtSetting2", "txtSetting3"};
    QLabel **labels[] = {&Label3, &Label2, &lblYmax, &lblYmin};
    for (int i = 0; i < 4; ++i) {
        *labels[i] = forms::label(fraSetting, names[i], QString::fromLatin1(captions[i]));
        // Row i puts its caption at 300 + 420 i and its box 30 twips higher. For i = 3 that gives
        // 1560 and 1530.
        place(*labels[i], 120, 300 + 420 * i, 1695, 255);
        txtSetting[size_t(i)] = forms::textBox(fraSetting, boxes[i]);
        place(txtSetting[size_t(i)], 1860, 270 + 420 * i, 1215, 315);
        // Every event for the four boxes goes through this window's eventFilter first.
        txtSetting[size_t(i)]->installEventFilter(this);
    }
    cmdApply = forms::button(fraSetting, "cmdApply", QStringLiteral("&Apply"));
    place(cmdApply, 480, 2010, 975, 375);
    cmdSettingCancel = forms::button(fraSetting, "cmdSettingCancel", QStringLiteral("&Cancel"));
    place(cmdSettingCancel, 1860, 2010, 975, 375);
    fraSetting->setVisible(false);

    connect(cmdApply, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdApply_Click(); }); });
    connect(cmdSettingCancel, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdSettingCancel_Click(); }); });
}

// ---------------------------------------------------------------------------
// Layout

// Captions that need more than their design width take it, from the design
// places each time, so a change of language never leaves a wider one behind.
// Form_Resize then places the ones its rules measure by their own width.
void frmDisplay::fitCaptions() {
    const auto need = [](const QWidget *w, int designWidth) {
        // The result is the larger of the design width and the caption's measured width. With a
        // design width of 1215, a caption needing 1400 gets 1400 and one needing 900 keeps 1215.
        return std::max(designWidth, forms::captionWidthTwips(w));
    };
    // Each trap.run block stands alone. A placing that throws skips only the rest of its own
    // block.
    vb::ErrorTrap trap;
    // "Display Period:" pushes its list to the right rather than under it.
    trap.run([&] {
        const int width = need(lblPeriod, 1215);
        place(lblPeriod, 120, 330, width, 255);
        // This is the caption's right edge in Picture1's coordinates, because the label lies
        // inside Frame3. Example: Frame3 at left 120 and a caption 1000 wide give 1240. The combo
        // stays at max(1440, 1300) = 1440. A caption 1400 wide gives 1640, and the combo moves to
        // 1700.
        const int textRight = twipsRect(Frame3).left() + 120 + forms::captionWidthTwips(lblPeriod);
        place(cboPeriod, std::max(1440, textRight + 60), 1260, 1215, 315);
    });
    // "Value:" is right-aligned to its box and grows to the left.
    trap.run([&] {
        const QRect r = twipsRect(lblTrackingValue);
        // Only the width changes here. Form_Resize then sets the left edge from txtTrackingValue,
        // so the extra width ends up on the left.
        place(lblTrackingValue, r.left(), r.top(), need(lblTrackingValue, 735), r.height());
    });
    // The cursor's "Time:" pushes its box and the value caption to the right;
    // the value caption keeps its right edge against its box.
    trap.run([&] {
        const int width = need(Label1, 495);
        // The shift is how far the caption plus a 25-twip gap runs past txtTime's design left of
        // 720. Example: a width of 495 gives a shift of 0. A width of 700 gives 205, moving
        // txtTime to 925. lblValue then needs at least 1370; at 1370 its left is 2140, keeping its
        // right edge at 3510.
        const int shift = std::max(0, 200 + width + 25 - 720);
        place(Label1, 200, twipsRect(Label1).top(), width, 255);
        place(txtTime, 720 + shift, twipsRect(txtTime).top(), 1095, 315);
        const int valueWidth = need(lblValue, 1575 - shift);
        place(lblValue, 1935 + 1575 - valueWidth, twipsRect(lblValue).top(), valueWidth, 255);
    });
    // The layout runs afterwards so that cmdSet and lblTrackingValue are placed again from their
    // new widths.
    Form_Resize();
}

void frmDisplay::resizeEvent(QResizeEvent *event) {
    forms::Form::resizeEvent(event);
    // The base class handles the event first, then the controls are placed for the new size.
    Form_Resize();
}

void frmDisplay::Form_Resize() {
    // A null Picture1 means the panels are not built yet, so there is nothing to place.
    if (!Picture1 || isMinimized()) return;
    vb::ErrorTrap trap; // a step that cannot be done is skipped
    // The window's pixels are turned into twips at 15 a pixel. Example: 569 pixels gives 8535, the
    // design width.
    const int W = width() * 15;
    const int H = height() * 15;
    trap.run([&] { place(Picture1, 1920, 0, W - 1950, H); });
    trap.run([&] {
        const QRect p = twipsRect(Picture1);
        // The frame height is Picture1's height minus 1700, leaving room for the header above and
        // the interval row below.
        place(Frame3, 120, 960, p.width() - 200, p.height() - 1700);
    });
    trap.run([&] {
        const QRect fr = twipsRect(Frame3);
        place(Strip1, 200, 720, fr.width() - 300, fr.height() - 1200);
    });
    const QRect chart = twipsRect(Strip1);
    // B is the chart's bottom edge. In the design it is 720 + 3250 = 3970, which puts Label1 at
    // 4090 and the boxes at 4070, the design tops.
    const int B = chart.top() + chart.height();
    trap.run([&] { setTop(Label1, B + 120); });
    trap.run([&] { setTop(txtTime, B + 100); });
    trap.run([&] { setTop(lblValue, B + 120); });
    trap.run([&] { setTop(txtValue, B + 100); });
    trap.run([&] { setTop(cmdSet, B + 100); });
    trap.run([&] {
        // A caption wider than the design width grows the button to the left,
        // so its right edge stays where the rule puts it.
        const int width = std::max(kSetDesignWidth, forms::captionWidthTwips(cmdSet));
        // Example: a frame width of 7650 gives 4920 × 7650 / 6375 = 5904. A caption 1500 wide then
        // starts at 5904 + 1335 - 1500 = 5739, and its right edge stays at 7239.
        const int left = qRound(4920.0 * twipsRect(Frame3).width() / 6375.0);
        place(cmdSet, left + kSetDesignWidth - width, twipsRect(cmdSet).top(), width,
              twipsRect(cmdSet).height());
    });

    const QRect frame = twipsRect(Frame3);
    // F is the chart frame's bottom edge. Every control in the bottom row hangs from it.
    const int F = frame.top() + frame.height();
    trap.run([&] { setTop(lblInterval, F + 120); });
    trap.run([&] { setTop(txtInterval, F + 100); });
    trap.run([&] { setTop(cmdStartPause, F + 100); });
    trap.run([&] { setTop(cmdReturn, F + 100); });
    const int pw = twipsRect(Picture1).width();
    // The Start button's left edge is rounded and the Close button's is truncated. At the design
    // width of 6615 both give their design lefts.
    trap.run([&] { setLeft(cmdStartPause, qRound(4320.0 * pw / 6615.0)); });
    trap.run([&] { setLeft(cmdReturn, int(std::floor(5400.0 * pw / 6615.0))); });

    trap.run([&] {
        const QRect l = twipsRect(Picture2);
        // The left panel keeps its left edge and width and takes the window's full height.
        place(Picture2, l.left(), 0, l.width(), H);
    });
    trap.run([&] { setHeight(lstName, twipsRect(Picture2).height() - 2000); });

    trap.run([&] {
        // The box's right edge lands at Frame3's width. Because the frame starts at 120 in
        // Picture1, that is 120 twips short of the frame's right edge.
        setLeft(txtTrackingValue, twipsRect(Frame3).width() - twipsRect(txtTrackingValue).width());
    });
    // This must follow the box's placing, since it reads the box's new left edge and stays 150
    // twips to its left.
    trap.run([&] {
        setLeft(lblTrackingValue,
                twipsRect(txtTrackingValue).left() - twipsRect(lblTrackingValue).width() - 150);
    });
    // The order matters. numDepth comes first, then its caption, then clock1 beside it, then
    // clock1's caption, and each reads the one placed before it.
    trap.run([&] { setLeft(numDepth, twipsRect(Frame3).width() - twipsRect(numDepth).width()); });
    trap.run([&] { setLeft(lblDepth, twipsRect(numDepth).left()); });
    trap.run(
        [&] { setLeft(clock1, twipsRect(numDepth).left() - twipsRect(clock1).width() - 100); });
    trap.run([&] { setLeft(lblClock, twipsRect(clock1).left()); });
}
