// Screenshots of the configuration dialog's three tabs on a real X server, in
// English and in Chinese, opened by the main window's Modify on the demo
// instrument; saved under the build folder for a look.

#include "forms/dialogs.h"
#include "forms/tabcontrol.h"
#include "frmConfig.h"
#include "frmOpen.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "windowfixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using ovixtest::whenModal;
using ovixtest::WindowFixture;

class TstFrmConfigShots : public QObject {
    Q_OBJECT

private:
    WindowFixture fx;

private slots:
    void initTestCase() {
        QVERIFY(!fx.install(ovixtest::Install::Demo, QStringLiteral("demo")).isEmpty());
        ovixtest::rememberInstrument(QStringLiteral("Demo Rig"));
    }

    void cleanupTestCase() { mMonitor::ResetSharedStateForTests(); }

    void shot_data() { ovixtest::addLanguageRows(); }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        WindowFixture::setLanguage(lang);
        ScriptedResponder r;
        frmOpen &w = frmOpen::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QStringList saved;
        QStringList tooNarrow;
        QStringList namesCut, noTip;
        // Modify, and the dialog's own filling, let the event loop run: wait
        // until the dialog waits for the user in its modal loop.
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            for (int tab = 0; tab < 3; ++tab) {
                d.SSTab1->setActiveTab(tab);
                QCoreApplication::processEvents();
                // Every parameter name reads whole, and shows as its tooltip.
                if (tab == 1) {
                    const grid::SpreadGrid &g = *d.sprInstrumentDef;
                    namesCut = ovixtest::cellsCut(g, 1);
                    for (int r = 0; r < g.rowCount(); ++r)
                        if (const QTableWidgetItem *it = g.item(r, 1);
                            it && it->toolTip() != it->text())
                            noTip << it->text();
                }
                const QString path = ovixtest::saveScreenshot(
                    d, QStringLiteral("frmConfig-%1-%2.png").arg(tab).arg(suffix));
                if (!path.isEmpty()) saved << path;
            }
            // Every caption fits its control.
            QList<QWidget *> captioned{d.Label1, d.Label2, d.Label3, d.Label4,
                                       d.Label5, d.Label6, d.Label7};
            for (QLabel *l : d.lblPort)
                captioned << l;
            for (QPushButton *b : {d.cmdSelect, d.cmdBack, d.cmdSave, d.cmdOk, d.cmdCancel})
                captioned << b;
            tooNarrow = ovixtest::tooNarrow(captioned) + ovixtest::headingsCut(*d.sprInstrumentDef);
            d.cmdCancel->click();
        });
        w.mnuModify_Click();
        QCOMPARE(saved.size(), 3);
        OVIX_VERIFY_ALL_FIT(tooNarrow);
        OVIX_VERIFY_ALL_FIT(namesCut);
        OVIX_VERIFY_ALL_FIT(noTip);
        r.verifyDone();
    }

    // A Ymax beyond the single range, typed and entered in the real Modify
    // dialog: the real message box, pictured in each language, and the
    // editor still open on the text once it is closed.
    void refusedNumber_data() { ovixtest::addLanguageRows(); }
    void refusedNumber() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        WindowFixture::setLanguage(lang);
        frmOpen &w = frmOpen::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        QString shot;
        QString boxText;
        QString editorText;
        bool editorFocused = false;
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            d.SSTab1->setActiveTab(1);
            if (QTest::qWaitForWindowActive(&d)) {
                grid::SpreadGrid *g = d.sprInstrumentDef;
                const QModelIndex ymax = g->model()->index(0, 3);
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(ymax).center());
                for (const char c : QByteArray("1e39"))
                    QTest::keyClick(QApplication::focusWidget(), c);
                // The box, once up: pictured, then closed as the user would.
                QTimer boxPoll;
                connect(&boxPoll, &QTimer::timeout, this, [&] {
                    QWidget *box = QApplication::activeModalWidget();
                    if (!box || box == &d) return;
                    boxPoll.stop();
                    shot = ovixtest::saveScreenshot(
                        *box, QStringLiteral("frmConfig-refused-%1.png").arg(suffix));
                    for (const QLabel *label : box->findChildren<QLabel *>())
                        boxText += label->text();
                    dialogs::CancelOpenBoxes();
                });
                boxPoll.start(10);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                const bool boxClosed =
                    QTest::qWaitFor([&] { return !boxText.isEmpty(); }) &&
                    QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &d; });
                auto *editor = g->viewport()->findChild<QLineEdit *>();
                if (boxClosed && editor) {
                    editorText = editor->text();
                    // The window manager gives the dialog back its activation;
                    // the server here has none.
                    d.activateWindow();
                    editorFocused = QTest::qWaitFor([&] { return editor->hasFocus(); });
                }
            }
            d.cmdCancel->click();
        });
        w.mnuModify_Click();
        QVERIFY(!shot.isEmpty());
        QVERIFY2(boxText.contains(
                     mdMultiLang::GetCaption(QStringLiteral("YMax and YMin must be numbers!"))),
                 qPrintable(boxText));
        QCOMPARE(editorText, QStringLiteral("1e39"));
        QVERIFY(editorFocused);
    }

    void cleanup() { QVERIFY(WindowFixture::closeWindows()); }
};

QTEST_MAIN(TstFrmConfigShots)
#include "tst_frmconfig_shots.moc"
