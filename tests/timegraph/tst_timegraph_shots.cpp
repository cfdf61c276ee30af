// Screenshots and printouts of the time graph with a minute of sample data on
// a real X server, in each caption language, with few and with many tracks,
// saved under the build folder for a look.

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/timer.h"
#include "forms/vb.h"
#include "frmOpen.h"
#include "frmTimeGraph.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "pdftext.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "strip/numled.h"
#include "strip/stripchart.h"
#include "timegraphfixture.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>
#include <cmath>

class TstTimeGraphShots : public QObject {
    Q_OBJECT

private:
    ovixtest::WindowFixture fx;

private slots:
    // A demo install (Monitor.mdb and the caption database) for the main
    // window that Close shows again.
    void initTestCase() {
        QVERIFY(!fx.install(ovixtest::Install::Demo, QStringLiteral("demo")).isEmpty());
    }

    // Each language with a few tracks and with the many of a well-equipped
    // rig, on screen and printed.
    void shot_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("tracks");
        for (const ovixtest::Language &l : ovixtest::captionLanguages())
            for (int tracks : {7, 24, 30})
                QTest::addRow("%s %d", qPrintable(l.suffix), tracks)
                    << l.lang << l.suffix << tracks;
    }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        QFETCH(int, tracks);
        const QString name = tracks == 7
                                 ? QStringLiteral("frmTimeGraph-%1").arg(suffix)
                                 : QStringLiteral("frmTimeGraph-%1-%2").arg(tracks).arg(suffix);
        ovixtest::WindowFixture::setLanguage(lang);
        ScriptedResponder r;
        const QList<tgtest::ChannelSpec> specs = tgtest::rigChannels(tracks);
        tgtest::buildChannels(specs);
        mMonitor::gDepthIndex = 1;
        tgtest::receive(1, QStringLiteral("2513.42"));
        frmTimeGraph &w = frmTimeGraph::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.DisplayTimer->setEnabled(false);
        w.DisplayTimer_Timer();

        // A minute of drilling, one point a second, each track within its scale.
        strip::StripChart &c = *w.Strip1;
        c.ClearChart();
        const double now = vb::Now();
        for (int s = 0; s <= 60; ++s) {
            const double t = now - (60 - s) / 86400.0;
            for (int i = 0; i < tracks; ++i) {
                const auto &spec = specs[i];
                const double mid = (spec.yMax + spec.yMin) / 2, half = (spec.yMax - spec.yMin) / 2;
                c.AddPoint(int16_t(i), t, mid + half * (0.3 * std::sin(s / (5.0 + i)) + 0.2));
            }
        }
        c.setCursorTime(now - 20 / 86400.0);
        c.Redraw();
        QCoreApplication::processEvents();

        QVERIFY(!ovixtest::saveScreenshot(w, name + QStringLiteral(".png")).isEmpty());
        QCOMPARE(w.windowTitle(), mdMultiLang::GetCaption(QStringLiteral("Time-based Tracking ")));
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({w.Label1, w.Label4}));
        OVIX_VERIFY_ALL_FIT(ovixtest::tooNarrow({w.cmdPrint, w.cmdStartPause, w.cmdReturn}, 4));

        // What the viewport shows, less the bars over it.
        QRect visible = w.picRight->rect();
        if (w.hsbRight->isVisible()) visible.setBottom(w.hsbRight->geometry().top() - 1);
        if (w.vsbRight->isVisible()) visible.setRight(w.vsbRight->geometry().left() - 1);
        const auto inView = [&](QWidget *from, const QRect &box) {
            return visible.contains(QRect(from->mapTo(w.picRight, box.topLeft()), box.size()));
        };

        // Every title says which channel it is, whole in view, clear of the
        // others, and tells its whole caption as a tooltip.
        QStringList shown;
        for (int i = 1; i <= tracks; ++i) {
            const QString title = c.shownTitle(int16_t(i));
            const QRect box = c.titleRect(int16_t(i)).toAlignedRect();
            QVERIFY2(!shown.contains(title), qPrintable(title.simplified()));
            shown << title;
            QVERIFY2(inView(&c, box), qPrintable(title.simplified()));
            for (int j = 1; j < i; ++j)
                QVERIFY2(!c.titleRect(int16_t(j)).intersects(c.titleRect(int16_t(i))),
                         qPrintable(c.shownTitle(int16_t(j)).simplified() + QStringLiteral(" | ") +
                                    title.simplified()));
            const QString caption =
                specs[i - 1].name + QLatin1Char('(') + specs[i - 1].unit + QLatin1Char(')');
            QHelpEvent help(QEvent::ToolTip, box.center(), c.mapToGlobal(box.center()));
            QCoreApplication::sendEvent(&c, &help);
            QCOMPARE(QToolTip::text(), caption);
        }
        QToolTip::hideText();

        // Every read-out whole in view, clear of the others.
        for (int i = 0; i < tracks; ++i) {
            QLabel *l = w.lblValue[size_t(i)];
            QVERIFY(l->isVisible());
            QVERIFY2(!l->text().isEmpty() && l->toolTip().isEmpty(), qPrintable(l->text()));
            QVERIFY(l->fontMetrics().horizontalAdvance(l->text()) <= l->width());
            const QPoint at = l->mapTo(w.picRight, QPoint());
            QVERIFY2(inView(l->parentWidget(), l->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 (%4 high) in %5x%6")
                                    .arg(i)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(l->height())
                                    .arg(visible.width())
                                    .arg(visible.height())));
            for (int j = 0; j < i; ++j)
                QVERIFY(!w.lblValue[size_t(j)]->geometry().intersects(l->geometry()));
        }

        // The printout of the same graph, kept beside the screenshots: its
        // titles as distinct, each printed whole inside the chart's box.
        const QString pdf = fx.path(name + QStringLiteral("-print.pdf"));
        QFile::remove(pdf);
        r.expectPrinter(pdf);
        w.cmdPrint_Click();
        QVERIFY(QFileInfo::exists(pdf));
        r.verifyDone();
        const QStringList printed =
            c.printedTitles(&dialogs::Printer(), 1.5, 2.0, 5.5, 7.0).mid(1, tracks);
        QCOMPARE(QSet<QString>(printed.begin(), printed.end()).size(), qsizetype(tracks));
        // The chart's box on the page, in points, from the printable area's corner.
        const QPointF corner =
            dialogs::Printer().pageLayout().paintRect(QPageLayout::Point).topLeft();
        const QRectF chartBox(corner + QPointF(1.5 * 72, 2.0 * 72), QSizeF(5.5 * 72, 7.0 * 72));
        QStringList words;
        for (const ovixtest::PdfWord &word : ovixtest::pdfWords(pdf)) {
            if (word.box.top() > chartBox.bottom()) continue; // the footer
            words << word.text.normalized(QString::NormalizationForm_KC);
            QVERIFY2(chartBox.adjusted(-1, -1, 1, 1).contains(word.box), qPrintable(word.text));
        }
        const QString page = words.join(QString());
        for (const QString &title : printed)
            for (const QString &line : title.split(QLatin1Char('\n')))
                QVERIFY2(page.contains(QString(line)
                                           .remove(QLatin1Char(' '))
                                           .normalized(QString::NormalizationForm_KC)),
                         qPrintable(line));
        ovixtest::keepForViewing(pdf, name + QStringLiteral("-print.pdf"));
        QVERIFY(ovixtest::renderForViewing(pdf, name + QStringLiteral("-print.png")));
        if (tracks != 7) return;

        // "10 min" shows ten minutes, a label a minute, each with AM or PM.
        w.cboPeriod->setListIndex(1);
        QCoreApplication::processEvents();
        QVERIFY(
            !ovixtest::saveScreenshot(w, QStringLiteral("frmTimeGraph-10min-%1.png").arg(suffix))
                 .isEmpty());
        const QStringList labels = c.shownTimeLabels();
        QCOMPARE(labels.size(), 11);
        const QRegularExpression clock(QStringLiteral("^(\\d\\d):(\\d\\d)\\n?(AM|PM)$"));
        const auto minuteOf = [&](const QString &label) {
            const QRegularExpressionMatch m = clock.match(label);
            if (!m.hasMatch()) return -1;
            return (m.captured(1).toInt() % 12 + (m.captured(3) == QLatin1String("PM") ? 12 : 0)) *
                       60 +
                   m.captured(2).toInt();
        };
        for (const QString &label : labels)
            QVERIFY2(minuteOf(label) >= 0, qPrintable(label));
        QCOMPARE((minuteOf(labels.last()) - minuteOf(labels.first()) + 1440) % 1440, 10);
    }

    void cleanup() {
        const bool closed = ovixtest::WindowFixture::closeWindows();
        frmTimeGraph::ResetForTests();
        mMonitor::ResetSharedStateForTests();
        QVERIFY(closed);
    }
};

QTEST_MAIN(TstTimeGraphShots)
#include "tst_timegraph_shots.moc"
