// Screenshots of the single-parameter window on a real X server, with a
// minute of sample data, in each caption language, saved under the build
// folder for a look.

#include "forms/controls.h"
#include "forms/vb.h"
#include "frmDisplay.h"
#include "frmOpen.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "strip/stripchart.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>

using namespace mMonitor;
using namespace ovixtest;
using mdMultiLang::GetCaption;

// Each row of shot() builds a monitor database in a fresh folder, opens the main window, reaches
// the single-parameter window through its menu, draws a minute of data, saves a screenshot and
// then checks the time labels and the fit of the captions.
class TstFrmDisplayShots : public QObject {
    Q_OBJECT

private:
    // Shared by every row: it supplies the install folder that each row's database is written to,
    // and the language switch and window closing used below.
    WindowFixture fx;

private slots:
    void initTestCase() {
        // The install must give a folder path, and "Rig 7" is remembered once, under the same name
        // that each row's database gives its instrument.
        QVERIFY(!fx.install(Install::Captions).isEmpty());
        rememberInstrument(QStringLiteral("Rig 7"));
    }

    void cleanupTestCase() { ResetSharedStateForTests(); }

    // Each caption language gives three rows: the plain window, the window after a click on
    // cmdSet, and period list index 4, which the row name calls 8 hours.
    void shot_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("file");
        for (const auto &[lang, suffix, name] : captionLanguages()) {
            QTest::addRow("%s", name) << lang << false << 0 << "frmDisplay-" + suffix + ".png";
            QTest::addRow("%s settings", name)
                << lang << true << 0 << "frmDisplay-settings-" + suffix + ".png";
            QTest::addRow("%s 8 hours", name)
                << lang << false << 4 << "frmDisplay-8h-" + suffix + ".png";
        }
    }
    void shot() {
        QFETCH(int, lang);
        QFETCH(bool, settings);
        QFETCH(int, period);
        QFETCH(QString, file);
        // The language is set before the resets, so that the GetCaption calls below already give
        // that language's channel names and no row inherits the channels or fields of the row
        // before it.
        WindowFixture::setLanguage(lang);
        ResetSharedStateForTests();
        frmDisplay::resetFieldsForTests();

        // The depth, date and time channels carry their names in the language
        // in force, as that language's configuration would.
        auto db = createMonitor(fx.folder());
        QVERIFY(db);
        addInstrument(*db, 1, QStringLiteral("Rig 7"), QStringLiteral("R7"),
                      QStringLiteral("Maker"), 6, 6, 1);
        addChannels(*db, 1,
                    {{GetCaption(QStringLiteral("DATE")), QVariant(), QVariant(), QVariant()},
                     {GetCaption(QStringLiteral("TIME")), QVariant(), QVariant(), QVariant()},
                     {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0},
                     {GetCaption(QStringLiteral("MD")), QStringLiteral("m"), 5000, 0},
                     {QStringLiteral("RPM"), QStringLiteral("rpm"), 200, 0},
                     {QStringLiteral("SPP"), QStringLiteral("psi"), 5000, 0}});
        // The allowed band of WOB, 10 to 50, is the same pair of values drawn below as the flat
        // series 0 and 2.
        db->Execute(QStringLiteral("UPDATE Configration SET AllowedMax = 50, AllowedMin = 10 "
                                   "WHERE \"Data Name\" = 'WOB'"));
        addPort(*db, 1);
        // The handle is dropped before the main window opens the same folder.
        db.reset();

        ScriptedResponder r;
        frmOpen &main = frmOpen::get();
        main.Show();
        // The main window's own activation settles before the display shows.
        QVERIFY(waitUntilActive(main));
        main.mnuSingle_Click();
        frmDisplay &w = frmDisplay::get();
        QVERIFY(waitUntilActive(w));
        // Only four of the six channels are listed, because the date and time channels are left
        // out, and WOB is the first of them.
        QCOMPARE(w.lstName->listCount(), 4);
        QCOMPARE(w.lstName->list(0), QStringLiteral("WOB"));

        // A minute of weight on bit wandering around 35 klb, then a real tick.
        gChannelBuffers[4]->SetData(QStringLiteral("2456.75"));
        gChannelBuffers[3]->SetData(QStringLiteral("38.6"));
        const double now = vb::Now();
        // vb::Now counts in days, so one second is 1/86400 of a day.
        constexpr double second = 1.0 / 86400.0;
        w.Strip1->ClearChart();
        // There are 59 points, from 59 seconds down to 1 second before now. 35 plus or minus 8,
        // plus or minus 2 more, keeps the trace between 25 and 45, inside the band.
        for (int i = 59; i >= 1; --i) {
            const double t = now - i * second;
            w.Strip1->AddPoint(1, t, 35 + 8 * std::sin(i / 6.0) + 2 * std::sin(i * 1.7));
            w.Strip1->AddPoint(0, t, 50);
            w.Strip1->AddPoint(2, t, 10);
        }
        w.DisplayTimer_Timer();
        // The cursor is placed 20 seconds back, in the middle of the drawn minute.
        w.Strip1->setCursorTime(now - 20 * second);
        if (settings) w.cmdSet->click();
        w.cboPeriod->setListIndex(period);
        // Pending events run so that the settings panel and the period change are laid out before
        // the capture.
        QCoreApplication::processEvents();

        QVERIFY(!saveScreenshot(w, file).isEmpty());

        // Every time label tells morning from afternoon, and no two read alike.
        const QStringList labels = w.Strip1->shownTimeLabels();
        QVERIFY2(labels.size() >= 3, qPrintable(labels.join(u' ')));
        // The pattern accepts hh:mm or hh:mm:ss, then an optional line break, then AM or PM, for
        // example "09:41\nPM".
        const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d(:\\d\\d)?\\n?(AM|PM)$"));
        for (const QString &label : labels)
            QVERIFY2(clock.match(label).hasMatch(), qPrintable(labels.join(u' ')));
        // Putting the labels into a set removes duplicates, so the sizes are equal only if every
        // label is different.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());

        // Every caption fits its control.
        OVIX_VERIFY_ALL_FIT(tooNarrow({w.lblParameterList, w.lblClock, w.lblDepth, w.lblInterval,
                                       w.lblPeriod, w.lblTrackingValue, w.Label1, w.lblValue,
                                       w.lblActivity, w.Label3, w.Label2, w.lblYmax, w.lblYmin},
                                      1));
        OVIX_VERIFY_ALL_FIT(captionTooWide(
            {w.cmdStartPause, w.cmdReturn, w.cmdSet, w.cmdApply, w.cmdSettingCancel}));
        // Side by side in a row, no caption runs into its neighbour.
        OVIX_VERIFY_ALL_FIT(overlapping({{w.lblPeriod, w.cboPeriod},
                                         {w.lblTrackingValue, w.txtTrackingValue},
                                         {w.Label1, w.txtTime},
                                         {w.txtTime, w.lblValue},
                                         {w.lblValue, w.txtValue},
                                         {w.txtValue, w.cmdSet}}));
        r.verifyDone();
    }

    // This runs after every row, so the next row starts with no window left open, and a window
    // that will not close fails the row.
    void cleanup() { QVERIFY(WindowFixture::closeWindows()); }
};

QTEST_MAIN(TstFrmDisplayShots)
#include "tst_frmdisplay_shots.moc"
