// Screenshots of the main window on a real X server, in English and in
// Chinese, saved under the build folder for a look.

#include "forms/controls.h"
#include "frmComm.h"
#include "frmOpen.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "profile/settings.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QtTest>

class TstFrmOpenShots : public QObject {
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
        settings::SaveSetting(QStringLiteral("qorOvix"), QStringLiteral("Instrument"),
                              QStringLiteral("Name"), QStringLiteral("Demo Rig"));
        QDir().mkpath(shots);
    }

    void cleanupTestCase() { mMonitor::ResetSharedStateForTests(); }

    void shot_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("file");
        QTest::addRow("English") << 0 << "frmOpen-en.png";
        QTest::addRow("Chinese") << 1 << "frmOpen-zh.png";
    }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, file);
        mdMultiLang::gLangID = lang;
        mdMultiLang::LoadCaptions();
        ScriptedResponder r;
        frmOpen &w = frmOpen::get();
        w.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.cboInstrument->text(), QStringLiteral("Demo Rig"));
        QCOMPARE(w.Frame1->title(), mdMultiLang::GetCaption(QStringLiteral("Instrument ")));
        const QString path = QDir(shots).filePath(file);
        QVERIFY(w.grab().save(path));
        qInfo("saved %s", qPrintable(path));
        // Every caption fits its control.
        for (QLabel *l : {w.Label1, w.Label2, w.Label3, w.Label4})
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
        r.verifyDone();
    }

    void cleanup() {
        frmOpen::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mdMultiLang::gLangID = 0;
    }
};

QTEST_MAIN(TstFrmOpenShots)
#include "tst_frmopen_shots.moc"
