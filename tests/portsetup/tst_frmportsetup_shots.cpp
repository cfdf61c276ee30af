// Screenshots of the serial-port dialog on a real X server, in English and
// in Chinese, saved under the build folder for a look.

#include "forms/controls.h"
#include "frmPortSetup.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace mMonitor;

class TstFrmPortSetupShots : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    QString shots = QStringLiteral(OVIX_BINARY_DIR "/screenshots");

private slots:
    void initTestCase() {
        env = std::make_unique<TempEnv>();
        const QString folder = env->path(QStringLiteral("inst"));
        QProcess db;
        db.start(QStringLiteral(OVIX_BINARY_DIR "/bin/ovix-db"), {QStringLiteral("init"), folder});
        QVERIFY(db.waitForFinished(30000));
        QCOMPARE(db.exitCode(), 0);
        env->writeProfile(folder + QLatin1Char('/'));
        QDir().mkpath(shots);
    }

    void cleanupTestCase() { ResetSharedStateForTests(); }

    void shot_data() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("file");
        QTest::addRow("English") << 0 << "frmPortSetup-en.png";
        QTest::addRow("Chinese") << 1 << "frmPortSetup-zh.png";
    }
    void shot() {
        QFETCH(int, lang);
        QFETCH(QString, file);
        mdMultiLang::gLangID = lang;
        mdMultiLang::LoadCaptions();
        gPort.SerialPort = QStringLiteral("2");
        gPort.BaudRate = QStringLiteral("19200");
        gPort.Parity = QStringLiteral("E");
        gPort.DataBit = QStringLiteral("7");
        gPort.StopBit = QStringLiteral("1");
        gPort.DataSeperator = 32;
        ScriptedResponder r;
        frmPortSetup &d = frmPortSetup::get();
        d.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.Frame1->title(), mdMultiLang::GetCaption(QStringLiteral("Serial Port Setting")));
        QCOMPARE(d.cmbParity->text(), mdMultiLang::GetCaption(QStringLiteral("Even")));
        const QString path = QDir(shots).filePath(file);
        QVERIFY(d.grab().save(path));
        qInfo("saved %s", qPrintable(path));
        // Every caption fits its control, every list shows its longest item.
        for (QLabel *l : d.lblPort)
            QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
        for (QPushButton *b : {d.cmdOk, d.cmdCancel})
            QVERIFY2(b->sizeHint().width() <= b->width(), qPrintable(b->text()));
        for (forms::ComboBox *c : {d.cmbCommPort, d.cmbBaudRate, d.cmbParity, d.cmbDataBit,
                                   d.cmbStopBit, d.cmbDataSeperator})
            QVERIFY2(c->sizeHint().width() <= c->width() + 4, qPrintable(c->objectName()));
        r.verifyDone();
    }

    void cleanup() {
        frmPortSetup::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mdMultiLang::gLangID = 0;
    }
};

QTEST_MAIN(TstFrmPortSetupShots)
#include "tst_frmportsetup_shots.moc"
