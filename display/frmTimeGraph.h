#pragma once
// The time graph: every host item as one track of a strip chart, the tracks
// standing side by side under one time axis, with a value read-out per track
// under the chart, clock and depth read-outs, the display period, Start and
// Pause, the printout and the (hidden) record file.

#include "forms/form.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
namespace forms {
class ComboBox;
class Timer;
} // namespace forms
namespace strip {
class NumLED;
class StripChart;
} // namespace strip

class frmTimeGraph : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmTimeGraph)
public:
    frmTimeGraph();
    ~frmTimeGraph() override;

    // One-time chart configuration for gDataArrayUpbound tracks.
    void SetupChart();
    // One point per track at time t (a day number), then a redraw.
    void AddSamples(double t);

    // Handlers.
    void DisplayTimer_Timer();
    void ClockTimer_Timer();
    void cboPeriod_Click();
    void cmdStartPause_Click();
    void cmdReturn_Click();
    void cmdHookload_Click();
    void cmdPrint_Click();
    void cmdDataOut_Click();
    void Strip1_CursorMove();
    void Strip1_MouseDown(int16_t Button, int16_t Shift, float X, float Y);

    // Layout.
    void Form_Resize();
    void ArrangeScrollBars();
    void picRight_Resize();
    void Picture2_Resize();
    void hsbRight_Change();
    void vsbRight_Change();

    // The record file's header line (without the line end) in the language
    // in force.
    static QString RecordHeader();

    // A control's rectangle in twips. Kept exactly beside the pixel geometry,
    // so lengths summed in twips do not drift by a pixel's rounding.
    static QRect twipsRect(const QWidget *w);

    // Controls (named as in the window design; objectName too).
    QWidget *Picture1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    strip::NumLED *clock1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    strip::NumLED *numDepth = nullptr;
    QLabel *Label1 = nullptr;
    forms::ComboBox *cboPeriod = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *txtActivity = nullptr;
    QPushButton *cmdStartPause = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdDataOut = nullptr;
    QPushButton *cmdHookload = nullptr;
    QPushButton *cmdReturn = nullptr;
    QWidget *picRight = nullptr;
    QWidget *Picture2 = nullptr;
    QScrollBar *hsbRight = nullptr;
    QScrollBar *vsbRight = nullptr;
    QWidget *picCorner = nullptr;
    strip::StripChart *Strip1 = nullptr;
    std::vector<QLabel *> lblValue;
    forms::Timer *DisplayTimer = nullptr;
    forms::Timer *ClockTimer = nullptr;

    // Window fields, readable for tests.
    int16_t stripHeight0() const { return mStripHeight0; }
    int16_t stripWidth0() const { return mStripWidth0; }
    bool recording() const { return mRecording; }
    int16_t recordSeq() const { return mRecordSeq; }
    QString recordFile() const { return mRecordFile; }
    int16_t recordFileNo() const { return mRecordFileNo; }
    // Bar decisions: they outlive the window (its one instance lives on).
    static int16_t hsbHeight() { return mHsbHeight; }
    static int16_t vsbWidth() { return mVsbWidth; }
    // Back to a new instance's state (tests only): no bars decided, every
    // record file closed.
    static void ResetForTests();
    // Whether a record file number is open.
    static bool recordFileOpen(int16_t fileNo);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    // Sets a control's rectangle in twips; raises the viewport's and the
    // canvas's resize handlers when their size changed.
    void place(QWidget *w, const QRect &twips);
    void placeAt(QWidget *w, int left, int top);
    void placeSize(QWidget *w, int width, int height);
    void setLeft(QWidget *w, int left);
    void setTop(QWidget *w, int top);
    // Each value read-out under its own track column.
    void placeValueLabels();

    int16_t mStripHeight0 = 0;
    int16_t mStripWidth0 = 0;
    int16_t mTrackSize0 = 0;
    float mTitleY0 = 0;

    bool mRecording = false;
    int16_t mRecordSeq = 0;
    QString mRecordFile;
    int16_t mRecordFileNo = 0;

    bool mInTick = false;
    bool mBuilt = false; // every control exists: the panels' resize handlers may run

    static int16_t mHsbHeight;
    static int16_t mVsbWidth;
};
