// Screenshots of each control with sample data, under a real X server, saved
// to <build>/screenshots for a person to look at.

#include "forms/tabcontrol.h"
#include "forms/toolbar.h"
#include "grid/spreadgrid.h"
#include "screenshots.h"
#include "strip/numled.h"
#include "strip/stripchart.h"
#include "tempenv.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Builds each control with sample drilling data (a channel grid, a one-channel strip chart, a
// six-track time graph, two LED read-outs, and a tool bar over a tab control), gives it a fixed
// size and hands it to ovixtest::saveScreenshot, failing the slot when the returned path is empty.
// Chart times are day numbers with the time of day as the fraction, so Second is one second in
// days and every sample time is T0 plus whole Seconds. The tool bar slot also checks button lookup
// by position, the Click a tab change emits, and releasing a clicked button.
constexpr double Second = 1.0 / 86400.0;
// The time of day is 14 h 5 min, 50700 seconds, about 0.587 of a day added to the whole day
// number.
const double T0 = 45292.0 + (14 * 3600 + 5 * 60) * Second; // 2024-01-01 14:05

} // namespace

class TestScreens : public QObject {
    Q_OBJECT
private slots:
    // setText takes no cell and writes the one picked by setRow and setCol, so both are set before
    // every write; row 0 holds the column headings.
    void grid() {
        grid::SpreadGrid g;
        g.setMaxCols(5);
        g.setMaxRows(12);
        const double widths[] = {8, 15.12, grid::SpreadGrid::DefaultColWidthChars, 10.25, 10};
        const char *heads[] = {"Channel", "Parameter", "Units", "Ymax ", "Ymin "};
        for (int c = 1; c <= 5; ++c) {
            g.setColWidthChars(c, widths[c - 1]);
            g.setRow(0);
            g.setCol(c);
            g.setText(QString::fromLatin1(heads[c - 1]));
        }
        // Columns 1 and 2 are locked and columns 4 and 5 numeric, matching the Channel/Parameter
        // and Ymax/Ymin headings above.
        g.setColLocked(1, true);
        g.setColLocked(2, true);
        g.setColNumeric(4, true);
        g.setColNumeric(5, true);
        g.setRowHeaderVisible(false);
        const char *names[] = {"Hookload", "WOB", "RPM", "Torque", "SPP", "MD"};
        const char *units[] = {"klb", "klb", "rpm", "kft-lb", "psi", "ft"};
        const float ymax[] = {500, 60, 200, 40, 5000, 20000};
        // One row per channel; names, units and ymax hold six entries each, one per pass, so the
        // arrays and the bound of 6 must change together.
        for (int r = 1; r <= 6; ++r) {
            g.setRow(r);
            g.setCol(1);
            g.setText(r);
            g.setCol(2);
            g.setText(QString::fromLatin1(names[r - 1]));
            g.setCol(3);
            // The Units cell becomes a combo box whose items are one tab-separated string, the
            // row's own unit followed by "other"; setText then puts the row's unit in the cell.
            g.setCellKind(grid::CellTypeComboBox);
            g.setComboItems(QString::fromLatin1(units[r - 1]) + QStringLiteral("\tother\t"));
            g.setText(QString::fromLatin1(units[r - 1]));
            g.setCol(4);
            g.setText(ymax[r - 1]);
            g.setCol(5);
            g.setText(0.0f);
        }
        g.resize(430, 220);
        g.setWindowTitle(QStringLiteral("Channel grid"));
        QVERIFY(!ovixtest::saveScreenshot(g, QStringLiteral("controls-grid.png")).isEmpty());
    }

    void singleParameterChart() {
        strip::StripChart c;
        c.setTimeSpan(60 * Second);
        c.setMajorDivisions(5);
        c.setMinorDivisions(1);
        c.setTimeLabelFormat(QStringLiteral("%I:%M:%S%p"));
        c.setChannelColor(1, QColor(0, 0, 200));
        c.setCurrentTrack(0);
        c.setTrackMin(0);
        c.setTrackMax(500);
        c.setElementStyle(8);
        // 91 seconds of points against a 60-second view, so the view ends at the latest point and
        // the first 30 seconds have scrolled out; channel 1 stays between 70 and 430 (250 ± 150 ±
        // 30), inside the 0..500 scale.
        for (int s = 0; s <= 90; ++s) {
            const double t = T0 + s * Second;
            c.AddPoint(1, t, 250 + 150 * std::sin(s / 8.0) + 30 * std::sin(s * 1.7));
            c.AddPoint(0, t, 400);
            c.AddPoint(2, t, 100);
        }
        c.setCursorTime(T0 + 70 * Second);
        c.resize(410, 220);
        QVERIFY(
            !ovixtest::saveScreenshot(c, QStringLiteral("controls-strip-single.png")).isEmpty());
    }

    // Six tracks, six channels and seven titles, titles 1..6 captioning the tracks; the ring holds
    // 28800 points, eight hours at one a second, and the 15-minute view has a major division per
    // minute, each split in 5.
    void timeGraphChart() {
        strip::StripChart c;
        const int n = 6;
        c.setFont(QStringLiteral("SMALL FONTS"));
        c.setPointsPerChannel(28800);
        c.setTrackCount(n);
        c.setChannelCount(n);
        c.setTitleCount(n + 1);
        c.setTimeSpan(15 * 60 * Second);
        c.setMajorDivisions(15);
        c.setMinorDivisions(5);
        c.setTimeLabelFormat(QStringLiteral("%I:%M%p"));
        c.setShortTimeFormat(QStringLiteral("%I"));
        const char *names[] = {"Hookload(klb)",  "WOB(klb)", "RPM(rpm)",
                               "Torque(kft-lb)", "SPP(psi)", "ROP(ft/h)"};
        const double maxes[] = {500, 60, 200, 40, 5000, 300};
        for (int i = 0; i < n; ++i) {
            c.setCurrentTrack(int16_t(i));
            c.setTrackSize(-200);
            c.setTrackStyleD(2);
            c.setElementStyle(3);
            c.setCurrentTitle(int16_t(i + 1));
            c.setTitleMode(1);
            // Title centres are spread evenly after a 0.09 margin: for n = 6, title 1 sits at 0.4
            // × 0.91 / 6 + 0.09 ≈ 0.151 and each next one about 0.152 further right.
            c.setTitleX(float((i + 1 - 0.6) * 0.91 / n + 0.09));
            c.setCaption(QString::fromLatin1(names[i]));
            c.setCurrentTrack(int16_t(i));
            c.setTrackMin(0);
            c.setTrackMax(maxes[i]);
        }
        // Twenty minutes of points on every channel, so the first five minutes scroll out of the
        // 15-minute view; each value stays between 0.12 and 0.88 of its track maximum (0.5 ± 0.3 ±
        // 0.08).
        for (int s = 0; s < 1200; ++s)
            for (int i = 0; i < n; ++i)
                c.AddPoint(int16_t(i), T0 + s * Second,
                           maxes[i] * (0.5 + 0.3 * std::sin(s / (40.0 + 10 * i) + i) +
                                       0.08 * std::sin(s * 0.9 + i)));
        c.setCursorTime(T0 + 1000 * Second);
        c.resize(780, 520);
        QVERIFY(
            !ovixtest::saveScreenshot(c, QStringLiteral("controls-strip-timegraph.png")).isEmpty());
    }

    void readouts() {
        QWidget w;
        auto *layout = new QHBoxLayout(&w);
        auto *clock = new strip::NumLED(&w);
        clock->setText(QStringLiteral("14:05:33"));
        auto *depth = new strip::NumLED(&w);
        depth->setValue(12345.67);
        layout->addWidget(new QLabel(QStringLiteral("Time:"), &w));
        layout->addWidget(clock);
        layout->addWidget(new QLabel(QStringLiteral("MD:"), &w));
        layout->addWidget(depth);
        w.resize(420, 60);
        QVERIFY(!ovixtest::saveScreenshot(w, QStringLiteral("controls-numled.png")).isEmpty());
    }

    void toolbarAndTabs() {
        QWidget w;
        auto *layout = new QVBoxLayout(&w);
        auto *bar = new forms::ToolBar(&w);
        forms::ImageList images;
        for (const char *word : {"New", "Open", "Save", "Print"})
            images.add(forms::ImageList::stockImage(QString::fromLatin1(word)));
        bar->setImageList(images);
        bar->addButton(QStringLiteral("New"), QStringLiteral("New"), 1);
        bar->addButton(QStringLiteral("Open"), QStringLiteral("Open"), 2);
        bar->addButton(QStringLiteral("Save"), QStringLiteral("Save"), 3);
        bar->addButton(QString(), QString(), 0, forms::tbrSeparator);
        bar->addButton(QStringLiteral("Print"), QStringLiteral("Print"), 4);
        // Buttons() counts from 1 and the separator is a button too, so Print is the fifth and
        // Save the third.
        QCOMPARE(bar->ButtonCount(), 5);
        QCOMPARE(bar->Buttons(5)->Key(), QStringLiteral("Print"));
        QCOMPARE(bar->Buttons(3)->ToolTipText(), QStringLiteral("Save"));
        auto *tabs = new forms::TabControl(&w);
        for (const char *t : {"Instrument Description", "Channel Definition", "Port Setup"})
            new QLabel(QString::fromLatin1(t), tabs->addPage(QString::fromLatin1(t)));
        // Changing the tab from code emits Click once; after setActiveTab(1) its first argument
        // reads 0 while ActiveTab reads 1.
        QSignalSpy tabClicks(tabs, &forms::TabControl::Click);
        tabs->setActiveTab(1);
        QCOMPARE(tabs->ActiveTab(), 1);
        QCOMPARE(tabClicks.count(), 1);
        QCOMPARE(tabClicks.at(0).at(0).toInt(), 0);
        tabs->setTabTitle(2, QStringLiteral("Port Setup"));
        QCOMPARE(tabs->TabTitle(2), QStringLiteral("Port Setup"));
        layout->addWidget(bar);
        layout->addWidget(tabs);
        w.resize(480, 200);
        QVERIFY(
            !ovixtest::saveScreenshot(w, QStringLiteral("controls-toolbar-tabs.png")).isEmpty());

        // A click reports the button; it is then shown released.
        QSignalSpy clicks(bar, &forms::ToolBar::ButtonClick);
        // Triggering the button's QAction emits ButtonClick with the ToolButton itself, whose
        // Index is its 1-based position.
        bar->Buttons(5)->action()->trigger();
        QCOMPARE(clicks.count(), 1);
        auto *clicked = clicks.at(0).at(0).value<forms::ToolButton *>();
        QCOMPARE(clicked->Index(), 5);
        bar->Buttons(clicked->Index())->setValue(forms::tbrUnpressed);
        QCOMPARE(bar->Buttons(5)->Value(), int(forms::tbrUnpressed));
    }

private:
    TempEnv m_env; // user folders of this process
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestScreens)
#include "tst_screens.moc"
