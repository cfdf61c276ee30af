#pragma once
// The single-parameter window: one channel of the current instrument on a
// strip chart between its limit lines, its latest value, a clock and a depth
// read-out, the display period and interval, Start/Pause, the limit and scale
// settings and Close.

#include "forms/form.h"
#include "forms/timer.h"

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace forms {
class ComboBox;
class ListBox;
} // namespace forms
namespace strip {
class NumLED;
class StripChart;
} // namespace strip

class frmDisplay : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmDisplay)
public:
    // The window's fields. They belong to the one window instance, which
    // outlives every unload: loading the window again keeps them.
    struct Fields {
        QString mCurName;
        int16_t mCurChannel = 0;
        double mSampleTime = 0; // day number; empty counts as the date origin
        float mDepth = 0;
        float mUpperLimit = 0;
        float mLowLimit = 0;
        float mYMax = 0; // whole numbers
        float mYMin = 0;
    };
    static Fields &fields();
    // Back to the start state (tests and a fresh host process only).
    static void resetFieldsForTests();

    frmDisplay();
    ~frmDisplay() override;

    // Starts or pauses the display; also called by Multiple Tracking.
    void cmdStartPause_Click();

    // Handlers, public so the windows around and the tests can run them as
    // the toolkit does.
    void lstName_Click();
    void cboPeriod_Click();
    void txtInterval_Change();
    void DisplayTimer_Timer();
    void ClockTimer_Timer();
    void cmdReturn_Click();
    void cmdPort_Click();
    void Command1_Click();
    void cmdSet_Click();
    void cmdApply_Click();
    void cmdSettingCancel_Click();
    void txtSetting_KeyPress(int16_t index, int16_t &keyAscii);
    void Strip1_CursorMove();
    void Strip1_MouseDown(int16_t button, int16_t shift, float x, float y);
    void Form_Resize();

    void FillParameterList();
    // The index is read where it lives: a selection made while the plot
    // yields is the one plotted.
    void SetupChannelDisplay(const int16_t &idx);
    void PlotLatestValue(const int16_t &idx);

    // A control's rectangle in twips inside its container, as last placed.
    static QRect twipsRect(const QWidget *control);

    // Left panel.
    QWidget *Picture2 = nullptr;
    QLabel *lblParameterList = nullptr;
    forms::ListBox *lstName = nullptr;
    QLineEdit *txtWitsRecord = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdNext = nullptr;

    // Right panel.
    QWidget *Picture1 = nullptr;
    QLabel *lblActivity = nullptr;
    QLineEdit *txtActivity = nullptr;
    QLabel *lblClock = nullptr;
    strip::NumLED *clock1 = nullptr;
    QLabel *lblDepth = nullptr;
    strip::NumLED *numDepth = nullptr;
    forms::ComboBox *cboPeriod = nullptr;
    QLineEdit *txtTrackingValue = nullptr;
    QLabel *lblInterval = nullptr;
    QLineEdit *txtInterval = nullptr;
    QPushButton *cmdStartPause = nullptr;
    QPushButton *cmdReturn = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *cmdPort = nullptr;
    QGroupBox *fraGauge = nullptr;
    QWidget *AGauge1 = nullptr;
    QPushButton *cmdGaugeSetting = nullptr;
    QWidget *Picture3 = nullptr;

    // Chart frame.
    QGroupBox *Frame3 = nullptr;
    strip::StripChart *Strip1 = nullptr;
    QLabel *lblPeriod = nullptr;
    QLabel *lblTrackingValue = nullptr;
    QPushButton *cmdSet = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtTime = nullptr;
    QLabel *lblValue = nullptr;
    QLabel *txtValue = nullptr;

    // Settings frame.
    QGroupBox *fraSetting = nullptr;
    std::array<QLineEdit *, 4> txtSetting{};
    QLabel *Label3 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *lblYmax = nullptr;
    QLabel *lblYmin = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdSettingCancel = nullptr;

    forms::Timer DisplayTimer{this};
    forms::Timer ClockTimer{this};

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLeftPanel();
    void buildRightPanel();
    void buildChartFrame();
    void buildSettingsFrame();
    void InitDisplayControls();
    void fitCaptions();
    void setDisplayPeriod(int32_t ms);

    // Whether a display tick of this load has stamped mSampleTime; until
    // then the chart has no time to put a value at.
    bool mSampled = false;
};
