// Screenshots of the data-item editor on a real X server, in English and in
// Chinese, saved under the build folder for a look.

#include "dao/datacontrol.h"
#include "forms/controls.h"
#include "frmDataDef.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

class TstFrmDataDefShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    QString shots = QStringLiteral(OVIX_BINARY_DIR "/screenshots");

private slots:
    void initTestCase() {
        env = std::make_unique<TempEnv>();
        const QString demo = env->path(QStringLiteral("demo"));
        QProcess db;
        db.start(QStringLiteral(OVIX_BINARY_DIR "/bin/ovix-db"),
                 {QStringLiteral("init"), demo, QStringLiteral("--demo")});
        QVERIFY(db.waitForFinished(30000));
        QCOMPARE(db.exitCode(), 0);
        env->writeProfile(demo + QLatin1Char('/'));
        QDir().mkpath(shots);
    }

    void cleanupTestCase() { mMonitor::ResetSharedStateForTests(); }

    void shot_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("file");
        QTest::addRow("English") << 0 << "frmDataDef-en.png";
        QTest::addRow("Chinese") << 1 << "frmDataDef-zh.png";
    }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, file);
        mdMultiLang::gLangID = lang;
        mdMultiLang::LoadCaptions();
        mMonitor::GetAppPath();
        mRTUnit::InitUnits(); // as the main window's load does
        ScriptedResponder r;
        frmDataDef &w = frmDataDef::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.Text1_0->text().isEmpty());
        QCOMPARE(w.datPrimaryRS->caption(), QStringLiteral("Record: 1"));
        QCOMPARE(w.Label1->text(), mdMultiLang::GetCaption(QStringLiteral("Data Name:")));
        // A row with a category, for a fuller picture.
        for (int i = 0; i < 10 && w.cboUnitCategory->text().isEmpty(); ++i)
            w.datPrimaryRS->MoveNext();
        QVERIFY(!w.cboUnitCategory->text().isEmpty());
        const QString path = QDir(shots).filePath(file);
        QVERIFY(w.grab().save(path));
        qInfo("saved %s", qPrintable(path));
        // Every caption fits its control.
        for (QLabel *l : {w.Label1, w.Label2, w.Label5})
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
        for (QPushButton *b : {w.cmdAdd, w.cmdUpdate, w.cmdDelete, w.cmdClose})
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) < b->width(),
                     qPrintable(b->text()));
        r.verifyDone();
    }

    void cleanup() {
        frmDataDef::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mdMultiLang::gLangID = 0;
    }
};

QTEST_MAIN(TstFrmDataDefShots)
#include "tst_frmdatadef_shots.moc"
