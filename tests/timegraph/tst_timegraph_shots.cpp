// Screenshots of the time graph with a drilling hour of sample data on a real
// X server, in English and in Chinese, saved under the build folder.

#include "forms/timer.h"
#include "forms/vb.h"
#include "frmOpen.h"
#include "frmTimeGraph.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "strip/numled.h"
#include "strip/stripchart.h"
#include "timegraphfixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cmath>

class TstTimeGraphShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;

private slots:
    void initTestCase() {
        env = std::make_unique<TempEnv>();
        QVERIFY(tgtest::makeDemoInstall(*env));
    }

    void shot_data() { ovixtest::addLanguageRows(); }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        const QString file = QStringLiteral("frmTimeGraph-%1.png").arg(suffix);
        mdMultiLang::gLangID = lang;
        mdMultiLang::LoadCaptions();
        ScriptedResponder r;
        // The date and time channels last, as the channel tab allows.
        tgtest::buildChannels({{QStringLiteral("Depth"), QStringLiteral("m"), 5000, 0},
                               {QStringLiteral("Hookload"), QStringLiteral("klb"), 500, 0},
                               {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0},
                               {QStringLiteral("RPM"), QStringLiteral("rpm"), 200, 0},
                               {QStringLiteral("Torque"), QStringLiteral("ft-lb"), 30000, 0},
                               {QStringLiteral("SPP"), QStringLiteral("psi"), 5000, 0},
                               {QStringLiteral("DATE"), QString()},
                               {QStringLiteral("TIME"), QString()}});
        mMonitor::gDepthIndex = 1;
        tgtest::receive(1, QStringLiteral("2513.42"));
        frmTimeGraph &w = frmTimeGraph::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.DisplayTimer->setEnabled(false);
        w.DisplayTimer_Timer();

        // A minute of drilling, one point a second.
        strip::StripChart &c = *w.Strip1;
        c.ClearChart();
        const double now = vb::Now();
        for (int s = 0; s <= 60; ++s) {
            const double t = now - (60 - s) / 86400.0;
            const double x = s / 60.0;
            const double v[] = {2513.0 + 0.4 * x,
                                250 + 30 * std::sin(s / 6.0),
                                25 + 8 * std::sin(s / 9.0),
                                120 + 10 * std::cos(s / 7.0),
                                14000 + 3000 * std::sin(s / 5.0),
                                3200 + 150 * std::cos(s / 4.0)};
            for (int i = 0; i < 6; ++i)
                c.AddPoint(int16_t(i), t, v[i]);
        }
        c.setCursorTime(now - 20 / 86400.0);
        c.Redraw();
        QCoreApplication::processEvents();

        QVERIFY(!ovixtest::saveScreenshot(w, file).isEmpty());
        QCOMPARE(w.windowTitle(), mdMultiLang::GetCaption(QStringLiteral("Time-based Tracking ")));
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({w.Label1, w.Label4}));
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({w.cmdPrint, w.cmdStartPause, w.cmdReturn}, 4));

        // The printout of the same graph, kept beside the screenshots.
        const QString pdf = QDir(ovixtest::screenshotDir())
                                .filePath(QStringLiteral("frmTimeGraph-%1-print.pdf").arg(suffix));
        QFile::remove(pdf);
        r.expectPrinter(pdf);
        w.cmdPrint_Click();
        QVERIFY(QFileInfo::exists(pdf));
        r.verifyDone();
    }

    // Thirty tracks in the design-size window, and printed.
    void manyTracks() {
        ScriptedResponder r;
        QList<tgtest::ChannelSpec> specs;
        for (int i = 1; i <= 30; ++i)
            specs.append({QStringLiteral("CH%1").arg(i, 2, 10, QLatin1Char('0')),
                          QStringLiteral("klb"), 30000, 0});
        specs[3] = {QStringLiteral("Hookload"), QStringLiteral("klb"), 500, 0};
        tgtest::buildChannels(specs);
        for (int k = 1; k <= 30; ++k)
            tgtest::receive(k, QString::number(11365.27 + k, 'f', 2));
        frmTimeGraph &w = frmTimeGraph::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.DisplayTimer->setEnabled(false);
        w.DisplayTimer_Timer();
        w.Strip1->setCursorTime(w.Strip1->PointTime(0, 0));
        QCoreApplication::processEvents();
        QVERIFY(!ovixtest::saveScreenshot(w, QStringLiteral("frmTimeGraph-30.png")).isEmpty());
        const QString pdf =
            QDir(ovixtest::screenshotDir()).filePath(QStringLiteral("frmTimeGraph-30-print.pdf"));
        QFile::remove(pdf);
        r.expectPrinter(pdf);
        w.cmdPrint_Click();
        QVERIFY(QFileInfo::exists(pdf));
        r.verifyDone();
    }

    void cleanup() {
        frmTimeGraph::unloadIfLoaded();
        frmOpen::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        frmTimeGraph::ResetForTests();
        mMonitor::ResetSharedStateForTests();
        mdMultiLang::gLangID = 0;
    }
};

QTEST_MAIN(TstTimeGraphShots)
#include "tst_timegraph_shots.moc"
