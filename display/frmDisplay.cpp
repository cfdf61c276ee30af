#include "frmDisplay.h"

#include "cBuffer.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/guarded.h"
#include "forms/keys.h"
#include "forms/vb.h"
#include "frmComm.h"
#include "frmOpen.h"
#include "frmPortSetup.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "strip/numled.h"
#include "strip/stripchart.h"
#include "windowDoors.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <cmath>
#include <limits>

OVIX_FORM_IMPL(frmDisplay)

using namespace mMonitor;
using forms::guarded;
using mdMultiLang::GetCaption;

namespace {

constexpr double SecondsPerDay = 24.0 * 60.0 * 60.0;

frmDisplay::Fields g_fields;
bool g_inDisplayTick = false;

QString clockText(double day) {
    return vb::Format(vb::FromDateNumber(day), QStringLiteral("hh:mm:ss"));
}

} // namespace

frmDisplay::Fields &frmDisplay::fields() {
    return g_fields;
}

void frmDisplay::resetFieldsForTests() {
    g_fields = Fields{};
}

// ---------------------------------------------------------------------------
// Load and activation

void frmDisplay::Form_Load() {
    HelpContextID = gDisplayFormHelpID;
    InitDisplayControls();
    DisplayTimer.setEnabled(false);
    setDisplayPeriod(int32_t(gDisplayInterval) * 1000);
    gStarted = false;

    vb::ErrorTrap trap;
    const double now = vb::Now();
    trap.run([&] { Strip1->setPointsPerChannel(28800); });
    for (int16_t i = 0; i < Strip1->ChannelCount(); ++i) {
        trap.run([&] { Strip1->setCurrentChannel(i); });
        trap.run([&] { Strip1->setChannelSamplePeriod(double(gDisplayInterval) / SecondsPerDay); });
        trap.run([&] { Strip1->setChannelStartTime(now); });
    }
    Strip1->setPlotMode(1);
    Strip1->setTimeSpan(30.0 / SecondsPerDay);
    Strip1->setChartOption(false);

    gDepthIndex = FindDepthChannel();
    cboPeriod->setListIndex(0);
}

void frmDisplay::InitDisplayControls() {
    gCommSettings = QStringLiteral("9600,N,8,1");
    cmdStartPause->setText(GetCaption(QStringLiteral("&Start")));
    DisplayTimer.setEnabled(false);
    fraSetting->setVisible(false);
    txtWitsRecord->setText(GetCaption(QStringLiteral("General Time-Based")));
    cmdNext->setEnabled(true);
    cmdBack->setEnabled(false);
    numDepth->setValue(0);
    ClockTimer.setEnabled(true);
    if (gDisplayInterval == 0) {
        gDisplayInterval = 1;
        setDisplayPeriod(1000);
    }
    // A changed text runs the change handler, which sets the period again.
    txtInterval->setText(QString::number(gDisplayInterval));
}

void frmDisplay::Form_Activate() {
    const auto T = [](const char *text) { return GetCaption(QString::fromUtf8(text)); };
    setWindowTitle(T("Drilling Ovix"));
    lblParameterList->setText(T(" Parameter List:"));
    Command1->setText(T("Full view..."));
    cmdPort->setText(T("Port Setting..."));
    fraGauge->setTitle(T("Pump Pressure"));
    cmdGaugeSetting->setText(T("Setting..."));
    // The button says what a press does: a display left running (behind the
    // time graph, or beside another window) pauses on it.
    cmdStartPause->setText(T(DisplayTimer.enabled() ? "&Pause" : "&Start"));
    cmdSettingCancel->setText(T("&Cancel"));
    cmdApply->setText(T("&Apply"));
    lblYmin->setText(T("Ymin "));
    lblYmax->setText(T("Ymax "));
    Label3->setText(T("Upper Limit "));
    Label2->setText(T("Low Limit "));
    cmdSet->setText(T("Set Limit Value..."));
    lblTrackingValue->setText(T("Value:"));
    lblPeriod->setText(T("Display Period:"));
    Label1->setText(T("Time:"));
    lblValue->setText(T("Captured Value:"));
    cmdReturn->setText(T("&Close"));
    lblDepth->setText(T("MD:"));
    lblClock->setText(T("Time:"));
    lblInterval->setText(T("Display Interval (sec):"));
    lblActivity->setText(T("Rig Activity:"));
    fitCaptions();

    cmdStartPause->setFocus();
    FillParameterList();
}

void frmDisplay::FillParameterList() {
    if (gChannelCount == 0) return;
    vb::ErrorTrap trap;
    trap.run([&] { lstName->clear(); });
    for (int i = 1; i <= gChannelCount; ++i) {
        // A channel whose buffer is gone is left out.
        trap.run([&] {
            const QString name = ChannelBuffer(i).DataName();
            if (IsDateTimeName(name)) return;
            lstName->addItem(name);
        });
    }
    if (lstName->listCount() > 0) trap.run([&] { lstName->setListIndex(0); });
    trap.run([&] { lstName->update(); });
}

// ---------------------------------------------------------------------------
// Channel selection and plotting

void frmDisplay::lstName_Click() {
    Fields &f = g_fields;
    const QListWidgetItem *item = lstName->currentItem();
    f.mCurName = item ? item->text() : QString();
    f.mCurChannel = FindChannel(f.mCurName);
    SetupChannelDisplay(f.mCurChannel);
    const QPointer<frmDisplay> self(this);
    vb::DoEvents();
    if (!self || isUnloaded()) return;
    PlotLatestValue(f.mCurChannel);
}

void frmDisplay::SetupChannelDisplay(const int16_t &idx) {
    Fields &f = g_fields;
    vb::ErrorTrap trap;
    const auto unit = [&idx] { return ChannelBuffer(idx).DataUnit(); };
    trap.run([&] {
        const QListWidgetItem *item = lstName->currentItem();
        Frame3->setTitle((item ? item->text() : QString()) + QStringLiteral(" (") + unit() +
                         QStringLiteral(")"));
    });
    trap.run([&] { Label3->setText(GetCaption(QStringLiteral("Upper Limit (")) + unit() + u')'); });
    trap.run([&] { Label2->setText(GetCaption(QStringLiteral("Low Limit   (")) + unit() + u')'); });
    trap.run([&] { lblYmax->setText(GetCaption(QStringLiteral("Ymax (")) + unit() + u')'); });
    trap.run([&] { lblYmin->setText(GetCaption(QStringLiteral("Ymin (")) + unit() + u')'); });
    trap.run([&] { f.mUpperLimit = float(ChannelBuffer(idx).AllowedMax()); });
    trap.run([&] { f.mLowLimit = float(ChannelBuffer(idx).AllowedMin()); });
    trap.run(
        [&] { lblValue->setText(GetCaption(QStringLiteral("Captured Value(")) + unit() + u')'); });
    fitCaptions();

    trap.run([&] { Strip1->ClearChart(); });
    trap.run([&] { Strip1->setChartOption(false); });
    trap.run([&] { Strip1->setElementStyle(8); });
    trap.run([&] { Strip1->setTrackMin(ChannelBuffer(idx).YMin()); });
    trap.run([&] {
        const double yMax = ChannelBuffer(idx).YMax();
        if (yMax != 0) {
            Strip1->setTrackMax(yMax);
            return;
        }
        dialogs::MsgBox(GetCaption(QStringLiteral("Please input the maximum of Y Axial.")),
                        dialogs::vbOKOnly);
        fraSetting->setVisible(true);
        fraSetting->raise();
        for (QLineEdit *box : txtSetting)
            box->clear();
    });
    trap.run([&] { txtTime->clear(); });
    trap.run([&] { txtValue->clear(); });
}

void frmDisplay::PlotLatestValue(const int16_t &idx) {
    Fields &f = g_fields;
    vb::ErrorTrap trap;
    const QPointer<frmDisplay> self(this);
    vb::DoEvents();
    if (!self || isUnloaded()) return;
    double v = 0;
    // Only a value the line brought goes on the value track: a channel not
    // found, or a buffer that is new since OK and still empty, has none.
    bool arrived = false;
    trap.run([&] {
        const QString text = ChannelBuffer(idx).GetData();
        arrived = !text.isEmpty();
        v = float(LeadingNumber(text));
    });
    trap.run([&] { f.mUpperLimit = ChannelDefAt(idx).AllowedMax; });
    trap.run([&] { f.mLowLimit = ChannelDefAt(idx).AllowedMin; });
    // A selection before the first tick shows the value but plots nothing:
    // the sample time left from an earlier load, or none, is not when it came.
    if (mSampled) {
        if (arrived) trap.run([&] { Strip1->AddPoint(1, f.mSampleTime, v); });
        trap.run([&] { Strip1->AddPoint(0, f.mSampleTime, double(f.mUpperLimit)); });
        trap.run([&] { Strip1->AddPoint(2, f.mSampleTime, double(f.mLowLimit)); });
    }
    trap.run([&] { txtTrackingValue->setText(vb::Format(v, QStringLiteral("#0.00"))); });
}

// ---------------------------------------------------------------------------
// Timers, period and interval

void frmDisplay::DisplayTimer_Timer() {
    // A tick due while the previous one yields waits for the next period.
    if (g_inDisplayTick) return;
    const QScopedValueRollback<bool> busy(g_inDisplayTick, true);
    Fields &f = g_fields;
    vb::ErrorTrap trap;
    f.mSampleTime = vb::Now();
    mSampled = true;
    trap.run([] { RefreshRTData(); });
    const QPointer<frmDisplay> self(this);
    vb::DoEvents();
    if (!self || isUnloaded()) return;
    trap.run([&] { clock1->setText(clockText(f.mSampleTime)); });
    if (gDepthIndex > 0)
        trap.run([&] { f.mDepth = float(LeadingNumber(ChannelBuffer(gDepthIndex).GetData())); });
    trap.run([&] { numDepth->setText(vb::Format(double(f.mDepth), QStringLiteral("#00.00"))); });
    PlotLatestValue(f.mCurChannel);
}

void frmDisplay::ClockTimer_Timer() {
    clock1->setText(clockText(vb::Now()));
}

void frmDisplay::setDisplayPeriod(int32_t ms) {
    // Zero or below: the display tick does not come.
    DisplayTimer.setInterval(ms > 0 ? int(ms) : 0);
}

void frmDisplay::txtInterval_Change() {
    int16_t seconds = 0;
    try {
        seconds = vb::CInt(double(ToSingle(txtInterval->text())));
    } catch (const vb::Error &) {
        // Beyond a whole number of seconds the interval can hold: the
        // display keeps its interval until the text is one it can take.
        return;
    }
    gDisplayInterval = seconds;
    setDisplayPeriod(int32_t(gDisplayInterval) * 1000);
}

void frmDisplay::cboPeriod_Click() {
    struct Period {
        double seconds;
        int16_t major;
        const char *format;
    };
    static const Period kPeriods[] = {{60, 5, "%I:%M:%S%p"},
                                      {10 * 60, 5, "%I:%M%p"},
                                      {30 * 60, 10, "%I:%M%p"},
                                      {60 * 60, 10, "%I:%M%p"},
                                      {8 * 60 * 60, 10, "%I:%M%p"}};
    int index = cboPeriod->listIndex();
    if (index < 1 || index > 4) index = 0;
    const Period &p = kPeriods[index];
    Strip1->setTimeSpan(p.seconds / SecondsPerDay);
    Strip1->setMajorDivisions(p.major);
    Strip1->setMinorDivisions(1);
    Strip1->setTimeLabelFormat(QString::fromLatin1(p.format));
    Strip1->Redraw();
}

// ---------------------------------------------------------------------------
// Commands

void frmDisplay::cmdStartPause_Click() {
    if (DisplayTimer.enabled()) {
        DisplayTimer.setEnabled(false);
        cmdStartPause->setText(GetCaption(QStringLiteral("&Start")));
        ClockTimer.setEnabled(true);
        return;
    }
    ClockTimer.setEnabled(false);
    ClockTimer.setEnabled(true);
    DisplayTimer.setEnabled(true);
    gStarted = true;
    // A first load starts the picked instrument on its own line. Stale input
    // is dropped so the display starts from fresh lines; a port that did not
    // open has nothing to drop. Starting the acquisition may show the port
    // dialog modally.
    const QPointer<frmDisplay> self(this);
    const QPointer<frmComm> comm(&frmComm::get());
    if (!self || isUnloaded()) return;
    if (comm && frmComm::isLoaded()) comm->Comm1.setInBufferCount(0);
    cmdStartPause->setText(GetCaption(QStringLiteral("&Pause")));
}

void frmDisplay::cmdReturn_Click() {
    DisplayTimer.setEnabled(false);
    const QPointer<frmDisplay> self(this);
    vb::DoEvents();
    if (self && !isUnloaded()) forms::Unload(*this);
    frmOpen::get().Show(forms::vbModeless);
}

void frmDisplay::cmdPort_Click() {
    frmPortSetup::get().Show(forms::vbModal);
}

void frmDisplay::Command1_Click() {
    windowDoors::ShowTimeGraph();
}

// ---------------------------------------------------------------------------
// Limit and scale settings

void frmDisplay::cmdSet_Click() {
    const Fields &f = g_fields;
    fraSetting->setVisible(true);
    fraSetting->raise();
    for (QLineEdit *box : txtSetting)
        box->clear();
    vb::ErrorTrap trap;
    const QString fmt = QStringLiteral("#0.00");
    trap.run(
        [&] { txtSetting[0]->setText(vb::Format(ChannelDefAt(f.mCurChannel).AllowedMax, fmt)); });
    trap.run(
        [&] { txtSetting[1]->setText(vb::Format(ChannelDefAt(f.mCurChannel).AllowedMin, fmt)); });
    trap.run([&] { txtSetting[2]->setText(vb::Format(ChannelDefAt(f.mCurChannel).YMax, fmt)); });
    trap.run([&] { txtSetting[3]->setText(vb::Format(ChannelDefAt(f.mCurChannel).YMin, fmt)); });
}

namespace {

// A Y bound box: empty reads 0; a number is rounded to a whole one, halves
// to even. False for text that is no number a single holds.
bool readYBound(const QString &text, float &bound) {
    if (text.trimmed().isEmpty()) {
        bound = 0;
        return true;
    }
    float value = 0;
    if (!IsNumericText(text) || !TypedSingle(text, &value)) return false;
    bound = float(std::nearbyint(double(value)));
    return true;
}

} // namespace

void frmDisplay::cmdApply_Click() {
    Fields &f = g_fields;
    vb::ErrorTrap trap;
    const auto say = [](const QString &text) {
        dialogs::MsgBox(GetCaption(text), dialogs::vbOKOnly);
    };
    // A limit no single holds would apply and save as 0, no limit at all.
    float upper = 0;
    float lower = 0;
    if (!TypedSingle(txtSetting[0]->text(), &upper) ||
        !TypedSingle(txtSetting[1]->text(), &lower)) {
        say(QStringLiteral("Upper Limit and Lower Limit must be numbers!"));
        return;
    }
    f.mUpperLimit = upper;
    f.mLowLimit = lower;

    // The Y range is a whole number of any size the columns hold (torque and
    // pressures run past 32767). Text that is no such number is refused: it
    // would otherwise apply and save a value nobody typed.
    float yMax = 0;
    float yMin = 0;
    if (!readYBound(txtSetting[2]->text(), yMax) || !readYBound(txtSetting[3]->text(), yMin)) {
        say(QStringLiteral("YMax and YMin must be numbers!"));
        return;
    }
    f.mYMax = yMax;
    f.mYMin = yMin;
    if (f.mLowLimit > f.mUpperLimit) {
        say(QStringLiteral("Lower Limit must be smaller than Upper Limit!"));
        return;
    }
    if (f.mYMin >= f.mYMax) {
        say(QStringLiteral("YMin must be smaller than YMax!"));
        return;
    }
    if (f.mYMax < f.mUpperLimit && f.mUpperLimit != 0) {
        say(QStringLiteral(
            "The maximum value of Y axial should be greater then the allowed upper limit."));
    } else if (f.mYMin > f.mLowLimit && f.mLowLimit != 0) {
        say(QStringLiteral(
            "The minimum value of Y axial should be less then the allowed low limit."));
    } else {
        const int16_t &idx = f.mCurChannel;
        trap.run([&] { ChannelBuffer(idx).setYMax(f.mYMax); });
        trap.run([&] { ChannelBuffer(idx).setYMin(f.mYMin); });
        trap.run([&] { ChannelBuffer(idx).setAllowedMax(double(f.mUpperLimit)); });
        trap.run([&] { ChannelBuffer(idx).setAllowedMin(double(f.mLowLimit)); });
        trap.run([&] { ChannelDefAt(idx).YMax = f.mYMax; });
        trap.run([&] { ChannelDefAt(idx).YMin = f.mYMin; });
        trap.run([&] { ChannelDefAt(idx).AllowedMax = f.mUpperLimit; });
        trap.run([&] { ChannelDefAt(idx).AllowedMin = f.mLowLimit; });
        const QPointer<frmDisplay> self(this);
        SetupChannelDisplay(idx);
        PlotLatestValue(idx);
        // Closed while the plot yielded: the frame went with the window, the
        // save below still runs.
        if (self && !isUnloaded()) fraSetting->setVisible(false);
    }
    SaveInstrumentConfig();
}

void frmDisplay::cmdSettingCancel_Click() {
    fraSetting->setVisible(false);
}

void frmDisplay::txtSetting_KeyPress(int16_t index, int16_t &keyAscii) {
    gConfigSaved = false;
    if (keyAscii == 13) txtSetting[size_t((index + 1) % 4)]->setFocus();
}

bool frmDisplay::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        for (int16_t i = 0; i < 4; ++i) {
            if (watched != txtSetting[size_t(i)]) continue;
            auto key = int16_t(forms::KeyAscii(static_cast<QKeyEvent *>(event)));
            if (key != 0) txtSetting_KeyPress(i, key);
            // The key still goes to the box it was typed in.
            return false;
        }
    }
    return forms::Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Chart read-outs

void frmDisplay::Strip1_CursorMove() {
    const double t = Strip1->CursorTime();
    txtTime->setText(clockText(t));
    // Before the first value kept nothing was captured, so nothing is shown.
    txtValue->setText(Strip1->CursorHasValue(1)
                          ? vb::Format(Strip1->CursorValue(1), QStringLiteral("0.00"))
                          : QString());
}

void frmDisplay::Strip1_MouseDown(int16_t button, int16_t, float, float) {
    if (button == 2) Strip1->RightClickAction();
}

void frmDisplay::closeEvent(QCloseEvent *event) {
    // Closing by the window frame goes back to the main window as Close does,
    // so the user is never left without a window to reach.
    if (isUnloaded()) {
        event->accept();
        return;
    }
    event->ignore();
    guarded([this] { cmdReturn_Click(); });
}
