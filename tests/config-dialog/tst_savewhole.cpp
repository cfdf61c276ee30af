// Every save of the catalogue against a file that cannot take it: another
// program's lock (held, or taken in the middle of the save), a read-only file
// or folder, an immutable file, a full disk, the file deleted or replaced
// while the window is open. Each save is driven as a user drives it; the
// rows are read back with SQL before, during and after.

#include "cInstrument.h"
#include "dao/dao.h"
#include "forms/controls.h"
#include "forms/tabcontrol.h"
#include "frmComm.h"
#include "frmConfig.h"
#include "frmDataDef.h"
#include "frmDisplay.h"
#include "frmOpen.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "scriptedresponder.h"
#include "windowfixture.h"
#include "writefaults.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace mMonitor;
using namespace ovixtest;

namespace {

const QString kOverwrite =
    QStringLiteral("Instrument Name already exsits. Do you want to overwrite?");

// Keys typed one by one into whatever has the focus, as a user types them.
void typeIntoFocus(QWidget *fallback, const QString &text) {
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
        QTest::keyClick(target, c.toLatin1());
    }
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : fallback;
    QTest::keyClick(target, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// A cell made current and typed into with real key presses.
void typeIntoCell(grid::SpreadGrid *g, int row, int col, const QString &text) {
    g->setFocus();
    g->setCurrentCell(row - 1, col - 1);
    typeIntoFocus(g, text);
}

int entryOf(const forms::ListBox *list, const QString &text) {
    for (int i = 0; i < list->listCount(); ++i)
        if (list->list(i) == text) return i;
    return -1;
}

struct FaultRow {
    const char *name;
    WriteFault fault;
    const char *message; // %1: the file
};

const FaultRow kFaults[] = {
    {"locked", WriteFault::Locked,
     "The database %1 is in use by another program. Nothing was saved; try again when it has "
     "finished."},
    {"locked mid-save", WriteFault::LockedMidSave,
     "The database %1 is in use by another program. Nothing was saved; try again when it has "
     "finished."},
    {"read-only file", WriteFault::ReadOnlyFile,
     "The database %1 is read-only. Nothing was saved."},
    {"immutable file", WriteFault::Immutable, "The database %1 is read-only. Nothing was saved."},
    {"read-only folder", WriteFault::ReadOnlyFolder,
     "The folder of the database %1 is read-only. Nothing was saved."},
    {"disk full", WriteFault::DiskFull,
     "There is no room on the disk for the database %1. Nothing was saved."},
    {"file deleted", WriteFault::Deleted,
     "The database %1 was moved, replaced or deleted while it was open. Nothing was saved."},
    {"file replaced", WriteFault::Replaced,
     "The database %1 was moved, replaced or deleted while it was open. Nothing was saved."},
};

const char *const kPaths[] = {"configuration OK",        "configuration Save, then Cancel",
                              "main window Delete",      "data-item editor Update",
                              "data-item editor Delete", "limit settings Apply"};

} // namespace

class TstSaveWhole : public QObject {
    Q_OBJECT

private:
    WindowFixture fx;
    std::unique_ptr<PtyPair> pty;

    // The main window on the demo install, Demo Rig chosen.
    frmOpen &mainWindow() {
        gMonitorDB.reset();
        frmOpen &w = frmOpen::get();
        w.Show();
        return w;
    }

    // Selects Demo Rig again, as a user does after the failed save: it loads
    // without a word, with its nine stored channels.
    void verifyStillLoads(frmOpen &w) {
        const int index = w.cboInstrument->findText(QStringLiteral("Demo Rig"));
        QVERIFY(index >= 0);
        w.cboInstrument->setListIndex(index);
        QCOMPARE(gCurInstrument->InstrumentName(), QStringLiteral("Demo Rig"));
        QCOMPARE(gCurInstrument->UsedChannel(), int16_t(9));
        QCOMPARE(gChannelDefs.at(3).DataName, QStringLiteral("MD"));
        QCOMPARE(gChannelDefs.at(3).YMax, 5000.0f);
        QCOMPARE(gPort.BaudRate, QStringLiteral("9600"));
    }

private slots:
    void initTestCase() {
        QVERIFY(fx.isValid());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
        // Short waits keep the table quick; the bound itself is the same code.
        dao::Database::setLockWaitMs(300);
    }

    void init() {
        ResetSharedStateForTests();
        QFile::remove(settings::settingsFile(QStringLiteral("qorOvix")));
        pty->mapAsCom1();
        QDir(fx.path(QStringLiteral("inst"))).removeRecursively();
        QVERIFY(!fx.install(Install::Demo).isEmpty());
        rememberInstrument(QStringLiteral("Demo Rig"));
    }

    void cleanup() {
        const bool closed = WindowFixture::closeWindows();
        ResetSharedStateForTests();
        QVERIFY(closed);
    }

    void cleanupTestCase() { pty.reset(); }

    // Each save path meets each cause: one message naming the file and the
    // cause, the file exactly as before, and the instrument loads afterwards.
    void failedSaveLeavesFileAsItWas_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("fault");
        for (const char *path : kPaths) {
            for (int f = 0; f < int(std::size(kFaults)); ++f) {
                // The editor's connection is its own: no lock can be planted in it.
                if (QByteArray(path).startsWith("data-item") &&
                    kFaults[f].fault == WriteFault::LockedMidSave)
                    continue;
                QTest::addRow("%s, %s", path, kFaults[f].name) << QString::fromLatin1(path) << f;
            }
        }
    }
    void failedSaveLeavesFileAsItWas() {
        QFETCH(QString, path);
        QFETCH(int, fault);
        const FaultRow &row = kFaults[fault];
        ScriptedResponder r;
        frmOpen &w = mainWindow();
        QVERIFY(gMonitorDB);
        const QString file = gMonitorDB->path();
        const QStringList before = catalogueRows(file);
        QCOMPARE(
            before.filter(QRegularExpression(QStringLiteral("^InstrumentKey=1\tChannel="))).size(),
            9);
        const QString message = QString::fromLatin1(row.message).arg(QDir::cleanPath(file));

        std::unique_ptr<WriteFaultScope> scope;
        // The cause comes into being; the boxes expected are the questions
        // the path asks first, then the one message.
        const auto applyFault = [&](const std::function<void()> &questions = {}) {
            scope = std::make_unique<WriteFaultScope>(row.fault, file, gMonitorDB->handle());
            if (!scope->isValid()) return false;
            if (questions) questions();
            r.expectMsgBox(message, dialogs::vbOK, QStringLiteral("Monitor"));
            return true;
        };
        QStringList during;
        bool stayedOpen = false;

        if (path.startsWith(QLatin1String("configuration"))) {
            const bool viaOk = path == QLatin1String("configuration OK");
            whenModal<frmConfig>(this, [&](frmConfig &d) {
                d.SSTab1->setActiveTab(1);
                typeIntoCell(d.sprInstrumentDef, 3, 4, QStringLiteral("6000"));
                applyFault(
                    [&] { r.expectMsgBox(kOverwrite, dialogs::vbYes, QStringLiteral("Monitor")); });
                (viaOk ? d.cmdOk : d.cmdSave)->click();
                stayedOpen = frmConfig::isLoaded() && d.isVisible();
                during = catalogueRows(scope->storedFile());
                // What the user typed is still there to try again, or to cancel.
                d.cmdCancel->click();
            });
            w.mnuModify->trigger();
        } else if (path == QLatin1String("main window Delete")) {
            if (applyFault([&] {
                    r.expectMsgBox(QStringLiteral("Delete this instrument configuration?"),
                                   dialogs::vbYes);
                })) {
                w.cmdDelete_Click();
                during = catalogueRows(scope->storedFile());
                stayedOpen = w.cboInstrument->findText(QStringLiteral("Demo Rig")) >= 0;
            }
        } else if (path == QLatin1String("data-item editor Update")) {
            frmDataDef &e = frmDataDef::get();
            e.Show();
            e.cmdAdd->click();
            e.Text1_0->setFocus();
            QTest::keyClicks(e.Text1_0, QStringLiteral("Mud Weight"));
            if (applyFault()) {
                e.cmdUpdate->click();
                during = catalogueRows(scope->storedFile());
                stayedOpen = e.isVisible() && e.Text1_0->text() == QStringLiteral("Mud Weight");
            }
            // The row is given up: closing then stores nothing.
            e.Text1_0->clear();
            e.cmdClose->click();
        } else if (path == QLatin1String("data-item editor Delete")) {
            frmDataDef &e = frmDataDef::get();
            e.Show();
            const QString first = e.Text1_0->text();
            if (applyFault()) {
                e.cmdDelete->click();
                during = catalogueRows(scope->storedFile());
                // The row is still there, and still the one shown.
                stayedOpen = e.isVisible() && !first.isEmpty() && e.Text1_0->text() == first;
            }
            e.cmdClose->click();
        } else {
            w.mnuSingle_Click();
            frmDisplay &d = frmDisplay::get();
            d.lstName->setListIndex(entryOf(d.lstName, QStringLiteral("MD")));
            d.cmdSet->click();
            d.txtSetting[2]->setFocus();
            d.txtSetting[2]->selectAll();
            typeIntoFocus(d.txtSetting[2], QStringLiteral("6000"));
            if (applyFault()) {
                d.cmdApply->click();
                during = catalogueRows(scope->storedFile());
                stayedOpen = true;
            }
        }
        QVERIFY(scope);
        if (!scope->isValid()) QSKIP(qPrintable(scope->error()));
        r.verifyDone();
        if (row.fault == WriteFault::LockedMidSave) QVERIFY(scope->lockTaken());
        QVERIFY(stayedOpen);
        QCOMPARE(during, before);

        // The instrument loads as stored while the cause is still there, and
        // after it is gone.
        if (path.endsWith(QLatin1String("Apply"))) frmDisplay::unloadIfLoaded();
        verifyStillLoads(w);
        scope->undo();
        QCOMPARE(catalogueRows(file), before);
        verifyStillLoads(w);
        r.verifyDone();
    }

    // After a failed save the same OK, once the other program is done,
    // stores the instrument once: nine channel rows, not eighteen.
    void saveAfterTheLockStoresOnce() {
        ScriptedResponder r;
        frmOpen &w = mainWindow();
        const QString file = gMonitorDB->path();
        auto lock = std::make_unique<WriteFaultScope>(WriteFault::Locked, file);
        QVERIFY(lock->isValid());
        int oks = 0;
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            d.SSTab1->setActiveTab(1);
            typeIntoCell(d.sprInstrumentDef, 3, 4, QStringLiteral("6000"));
            r.expectMsgBox(kOverwrite, dialogs::vbYes);
            r.expectMsgBox(QStringLiteral("The database %1 is in use by another program. Nothing "
                                          "was saved; try again when it has finished.")
                               .arg(QDir::cleanPath(file)));
            d.cmdOk->click();
            oks += frmConfig::isLoaded();
            lock->undo();
            r.expectMsgBox(kOverwrite, dialogs::vbYes);
            d.cmdOk->click();
            oks += !frmConfig::isLoaded();
        });
        w.mnuModify->trigger();
        r.verifyDone();
        QCOMPARE(oks, 2);
        auto db = dao::Database::open(file, true);
        auto rs = db->OpenRecordset(QStringLiteral(
            "SELECT COUNT(*), SUM(YMax = 6000) FROM Configration WHERE InstrumentKey = 1"));
        QCOMPARE(rs->field(0).toInt(), 9);
        QCOMPARE(rs->field(1).toInt(), 1);
        rs = db->OpenRecordset(QStringLiteral("SELECT UsedChannel FROM Instruments"));
        QCOMPARE(rs->field(0).toInt(), 9);
    }

    // Two instruments whose names differ only in letter case: a save
    // rewrites the one being edited whole and leaves the other as it was; a
    // delete takes the one the window shows, all its rows and nothing else
    // (choosing either spelling loads the first row of the name).
    void namesDifferingInCase() {
        {
            auto db =
                dao::Database::open(QDir(fx.folder()).filePath(QStringLiteral("Monitor.mdb")));
            addInstrument(*db, 2, QStringLiteral("DEMO RIG"), QStringLiteral("2"), QVariant(), 2, 2,
                          5);
            addChannels(*db, 2,
                        {{QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0},
                         {QStringLiteral("RPM"), QStringLiteral("rpm"), 200, 0}});
            addPort(*db, 2, QStringLiteral("4800"));
        }
        ScriptedResponder r;
        frmOpen &w = mainWindow();
        const QString file = gMonitorDB->path();
        QCOMPARE(gInstrumentKey, 1);
        const QStringList other = catalogueRows(file).filter(QStringLiteral("InstrumentKey=2\t"));
        QCOMPARE(other.size(), 4);

        whenModal<frmConfig>(this, [&](frmConfig &d) {
            d.SSTab1->setActiveTab(1);
            typeIntoCell(d.sprInstrumentDef, 3, 4, QStringLiteral("6000"));
            r.expectMsgBox(kOverwrite, dialogs::vbYes);
            d.cmdOk->click();
        });
        w.mnuModify->trigger();
        r.verifyDone();
        QCOMPARE(catalogueRows(file).filter(QStringLiteral("InstrumentKey=2\t")), other);
        auto db = dao::Database::open(file, true);
        auto rs = db->OpenRecordset(QStringLiteral(
            "SELECT COUNT(*), SUM(YMax = 6000) FROM Configration WHERE InstrumentKey = 1"));
        QCOMPARE(rs->field(0).toInt(), 9);
        QCOMPARE(rs->field(1).toInt(), 1);
        const QStringList saved = catalogueRows(file).filter(QStringLiteral("InstrumentKey=1\t"));

        w.runActivate();
        w.cboInstrument->setListIndex(w.cboInstrument->findText(QStringLiteral("DEMO RIG")));
        const QString shown = w.cboInstrument->text();
        r.expectMsgBox(QStringLiteral("Delete this instrument configuration?"), dialogs::vbYes);
        w.cmdDelete_Click();
        r.verifyDone();
        const int gone = shown == QStringLiteral("DEMO RIG") ? 2 : 1;
        QCOMPARE(catalogueRows(file).filter(QStringLiteral("InstrumentKey=%1\t").arg(gone)),
                 QStringList());
        QCOMPARE(catalogueRows(file).filter(QStringLiteral("InstrumentKey=%1\t").arg(3 - gone)),
                 gone == 2 ? saved : other);
    }

    // A file that was read-only before the main window opened: instruments
    // load, and a save says why it stored nothing.
    void readOnlyFromTheStart_data() {
        QTest::addColumn<int>("fault");
        QTest::addRow("read-only file") << int(WriteFault::ReadOnlyFile);
        QTest::addRow("immutable file") << int(WriteFault::Immutable);
        QTest::addRow("read-only folder") << int(WriteFault::ReadOnlyFolder);
    }
    void readOnlyFromTheStart() {
        QFETCH(int, fault);
        const QString file = QDir(fx.folder()).filePath(QStringLiteral("Monitor.mdb"));
        const QStringList before = catalogueRows(file);
        WriteFaultScope scope(WriteFault(fault), file);
        if (!scope.isValid()) QSKIP(qPrintable(scope.error()));
        ScriptedResponder r;
        frmOpen &w = mainWindow();
        verifyStillLoads(w);
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            d.SSTab1->setActiveTab(1);
            typeIntoCell(d.sprInstrumentDef, 3, 4, QStringLiteral("6000"));
            r.expectMsgBox(kOverwrite, dialogs::vbYes);
            r.expectMsgBox(
                QString::fromLatin1(WriteFault(fault) == WriteFault::ReadOnlyFolder
                                        ? "The folder of the database %1 is read-only. Nothing "
                                          "was saved."
                                        : "The database %1 is read-only. Nothing was saved.")
                    .arg(QDir::cleanPath(gMonitorDB->path())));
            d.cmdOk->click();
            d.cmdCancel->click();
        });
        w.mnuModify->trigger();
        r.verifyDone();
        QCOMPARE(catalogueRows(file), before);
        verifyStillLoads(w);
    }

    // Each cause reads in the language in force and names the file.
    void failureTextInEveryLanguage_data() { addLanguageRows(); }
    void failureTextInEveryLanguage() {
        QFETCH(int, lang);
        QVERIFY(copyShippedCaptions(fx.folder()));
        WindowFixture::setLanguage(lang);
        const QString file = QStringLiteral("/rig/Monitor.mdb");
        QSet<QString> texts;
        for (const int number : std::initializer_list<int>{
                 dao::ErrLocked, dao::ErrReadOnly, dao::ErrReadOnlyFolder, dao::ErrDiskFull,
                 dao::ErrFileMoved, dao::ErrDiskError, 3022}) {
            const vb::Error e(number, QStringLiteral("constraint failed"));
            const QString text = SaveFailureText(e, file);
            mdMultiLang::gLangID = 0;
            const QString english = SaveFailureText(e, file);
            mdMultiLang::gLangID = lang;
            QVERIFY2(text.contains(file) && !text.contains(QLatin1Char('%')), qPrintable(text));
            QCOMPARE(text == english, lang == 0);
            texts.insert(text);
        }
        QCOMPARE(texts.size(), 7);
        WindowFixture::setLanguage(0);
    }
};

QTEST_MAIN(TstSaveWhole)
#include "tst_savewhole.moc"
