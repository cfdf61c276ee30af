// The configuration dialog driven in-process: add and modify mode, the
// descriptive fields, the channel grid and parameter list, the port tab, Save
// with its questions, OK and Cancel, and the main window's doors to it.

#include "cData.h"
#include "cInstrument.h"
#include "forms/controls.h"
#include "forms/tabcontrol.h"
#include "frmComm.h"
#include "frmConfig.h"
#include "frmOpen.h"
#include "grid/spreadgrid.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "scriptedresponder.h"
#include "windowfixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace mMonitor;
using namespace ovixtest;

namespace {

// Drives the instrument configuration dialog in-process, with a fresh monitor database and reset
// shared state for every test, and checks both the shared state the dialog leaves behind and the
// rows it stores in Instruments, Configration and Port. Each test either seeds and loads an
// instrument with the helpers below or goes through the main window. It then opens the dialog with
// gEditInstrument set for add or modify mode, acts on it with real clicks and keys, and compares
// results. ScriptedResponder answers the expected message boxes in the order they were queued, and
// verifyDone fails if one is missing or unasked. whenModal runs a callback once the dialog is
// shown modal, so a test can act inside the dialog's own loop. kLengthUnits is the tab-separated
// unit list, trailing tab included, that a Length/Diameter row's combo cell offers.
const QString kLengthUnits = QStringLiteral("ft\tm\tmi\tyd\tin\tkm\tdm\tcm\tmm\t");

// Moves the grid's active cell to (row, col) and returns its text, so later calls such as CellKind
// or ComboItems act on that cell. Columns count from 1: 1 is the channel number, 2 the parameter,
// 3 the units, 4 Ymax and 5 Ymin.
QString cell(grid::SpreadGrid *g, int row, int col) {
    g->setRow(row);
    g->setCol(col);
    return g->Text();
}

// Copies the list's entries in display order; an empty list gives an empty QStringList.
QStringList listEntries(const forms::ListBox *l) {
    QStringList out;
    for (int i = 0; i < l->listCount(); ++i)
        out << l->list(i);
    return out;
}

// A user's click on a grid cell (row 0: the header).
void clickCell(frmConfig &d, int row, int col) {
    // The channel grid lives on tab 1; the click positions below come from its on-screen geometry,
    // so the tab must be shown first.
    d.SSTab1->setActiveTab(1);
    grid::SpreadGrid *g = d.sprInstrumentDef;
    if (row == 0) {
        auto *header = g->horizontalHeader();
        // Grid columns count from 1 and header sections from 0, so column col is section col - 1.
        // For example, column 2 is section 1, clicked at the middle of its width and the header's
        // height.
        const int x = header->sectionViewportPosition(col - 1) + header->sectionSize(col - 1) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        return;
    }
    // Model indexes are 0-based, so grid row 1, column 1 is index (0, 0). scrollTo brings rows
    // such as 11 or 13 into view, so that visualRect gives a point inside the viewport.
    const QModelIndex index = g->model()->index(row - 1, col - 1);
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(index).center());
}

// Keys as a user types them: each goes to the widget with the focus, so the
// first one typed on a grid cell opens its editor and the editor takes the
// rest; the event loop runs between keys, as it does between a user's.
void pressKey(Qt::Key key, char character = 0) {
    // With no active window there is no focus widget; QVERIFY2 then fails the test and returns
    // from this helper only, so the caller carries on without the key having been sent.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY2(focused, "no widget has the focus");
    // A non-zero character is sent through the char overload, which carries it as typed text;
    // otherwise only the key code is sent.
    if (character)
        QTest::keyClick(focused, character);
    else
        QTest::keyClick(focused, key);
    // Running the event loop lets the grid open its editor and move the focus before the next key
    // arrives.
    QCoreApplication::processEvents();
}

// QChar::toLatin1 yields 0 for characters outside Latin-1, which then go out as Key_unknown with
// no text, so only Latin-1 text can be typed this way.
void typeKeys(const QString &text) {
    for (const QChar c : text)
        pressKey(Qt::Key_unknown, c.toLatin1());
}

// Reads field 0 of the first row as an int without an EOF check; it is meant for COUNT(*) queries,
// which always return exactly one row.
int count(dao::Database &db, const QString &sql, const QVariantList &params = {}) {
    auto rs = db.OpenRecordset(sql, params);
    return rs->field(0).toInt();
}

// Returns a null QVariant when the query yields no row, so toString() gives an empty string and
// toInt() gives 0.
QVariant value(dao::Database &db, const QString &sql, const QVariantList &params = {}) {
    auto rs = db.OpenRecordset(sql, params);
    return rs->isEOF() ? QVariant() : rs->field(0);
}

} // namespace

// QtTest runs each private slot as a test, calling init before it and cleanup after it; a slot
// whose name ends in _data supplies rows for the slot of the same name.
class TstFrmConfig : public QObject {
    Q_OBJECT

private:
    // Used for the install folder, the profile environment, a fresh monitor database per test, the
    // language setting and closing every window.
    WindowFixture fx;
    // Created and checked once in initTestCase, mapped as Com1 before each test, and released in
    // cleanupTestCase.
    std::unique_ptr<PtyPair> pty;
    // The current test's monitor database; init also makes it gMonitorDB, and cleanup drops it.
    std::shared_ptr<dao::Database> db;

    // The demo instrument's name in the fixture below: 300 characters with
    // quotes, a percent sign, SQL and Chinese.
    static QString demoName() {
        // Ten copies of the 41-character text come to 410 characters, so left(300) always gives
        // exactly 300, cut partway through a copy. Every call returns the same text, which is both
        // stored and looked up by name in the main window's list.
        return QString::fromUtf8("Demo \"Rig\" 100% '; DROP TABLE Port;-- 钻机 ")
            .repeated(10)
            .left(300);
    }

    // The demo install, made current, with stored texts that no dialog shows
    // as they are: a channel name and a unit the catalogue does not know,
    // with quotes, a percent sign and SQL in them, a channel named in
    // Chinese, limit lines and descriptions, long texts.
    std::shared_ptr<dao::Database> useDemoInstall() {
        // An empty result from makeInstall or a false result from copyShippedCaptions returns
        // nullptr; callers check this with QVERIFY.
        const QString demo = fx.path(QStringLiteral("demo"));
        // QFile::remove returns false on a missing file, and that result is ignored here.
        QFile::remove(QDir(demo).filePath(QStringLiteral("Monitor.mdb")));
        if (makeInstall(fx.env(), QStringLiteral("demo"), Install::Demo).isEmpty()) return nullptr;
        if (!copyShippedCaptions(demo)) return nullptr;
        auto demoDb = dao::Database::open(QDir(demo).filePath(QStringLiteral("Monitor.mdb")));
        const QString maker =
            QString::fromUtf8("Ovix \"Demo\" 'n' 100% 钻井 ").repeated(12).left(300);
        // The +2 keeps UsedChannel equal to the stored channel rows once the two rows below are
        // added, which raises the count to 11.
        demoDb->Execute(QStringLiteral("UPDATE Instruments SET Manufacturer = ?, Name = ?, "
                                       "UsedChannel = UsedChannel + 2 WHERE InstrumentKey = 1"),
                        {maker, demoName()});
        // The VALUES lists are positional, in the column order seedAlpha names: key, channel,
        // name, unit, YMax, YMin, AllowedMax, AllowedMin, Description. Channel 10 has the unit
        // "furlong", which the catalogue lacks; channel 11 has a Chinese name and a NULL
        // description.
        demoDb->Execute(
            QStringLiteral("INSERT INTO Configration VALUES (1, 10, ?, ?, 40000, -0.5, 35000, "
                           "-2.25, ?), (1, 11, ?, 'm', 1, 0, 0.5, 0.25, NULL)"),
            {QStringLiteral("Mud \"pit\" 100% '; DROP TABLE Port;--"), QStringLiteral("furlong"),
             QStringLiteral("It's 100% \"quoted\""), QString::fromUtf8("井深")});
        return demoDb;
    }

    // Every row of the three tables as storedRows renders it, one string per row with every
    // column. Comparing two results therefore compares every stored column, Instruments first,
    // then Configration, then Port.
    QStringList storedInstruments(dao::Database &d) {
        return storedRows(d, QStringLiteral("Instruments")) +
               storedRows(d, QStringLiteral("Configration")) +
               storedRows(d, QStringLiteral("Port"));
    }

    // Edit, Instrument, Modify on the main window, then OK and Yes.
    void modifyOkYes(frmOpen &w, ScriptedResponder &r) {
        // Both the callback and the expected question must be queued before the trigger, because
        // the dialog and its question both appear inside the trigger's modal loop.
        whenModal<frmConfig>(this, [](frmConfig &d) { d.cmdOk->click(); });
        // The text is looked up through GetCaption, so the expectation matches in whichever
        // language is set.
        r.expectMsgBox(mdMultiLang::GetCaption(QStringLiteral(
                           "Instrument Name already exsits. Do you want to overwrite?")),
                       dialogs::vbYes, QStringLiteral("Monitor"));
        // Returns only after the dialog's loop has ended, so the isLoaded check below sees the
        // closed dialog.
        w.mnuModify->trigger();
        r.verifyDone();
        QVERIFY(!frmConfig::isLoaded());
    }

    // Data items 1..8; "Inclination" is the last one.
    void seedItems() {
        // Inserted in this order, so the add-mode list shows them in this order and their IDs run
        // 1 to 8, with DATE as 1 and RPM as 4. DATE has no unit category; Time has one, yet its
        // row gets no units.
        const std::pair<QVariant, QVariant> items[] = {
            {QStringLiteral("DATE"), QVariant()},
            {QStringLiteral("Depth"), QStringLiteral("Length/Diameter")},
            {QStringLiteral("WOB"), QStringLiteral("Load")},
            {QStringLiteral("RPM"), QStringLiteral("RPM")},
            {QStringLiteral("Torque"), QStringLiteral("Torque")},
            {QStringLiteral("ROP"), QStringLiteral("Rop")},
            {QStringLiteral("Time"), QStringLiteral("Length/Diameter")},
            {QStringLiteral("Inclination"), QStringLiteral("Degree")},
        };
        // Structured binding over the pairs; a null QVariant name or category is stored as NULL.
        for (const auto &[name, category] : items)
            db->Execute(QStringLiteral("INSERT INTO DataItemList (\"Data Name\", \"Unit "
                                       "Category\") VALUES (?, ?)"),
                        {name, category});
    }

    // Alpha (key 1): Depth m 5000/0, WOB klb 60/0, DATE; port 3, 2400,E,7,1.5, space.
    void seedAlpha() {
        // Key 1, ID "12", 4 channels in all, 3 used and interval 2: the same values loadAlpha puts
        // into the shared state.
        addInstrument(*db, 1, QStringLiteral("Alpha"), QStringLiteral("12"),
                      QStringLiteral("Maker A"), 4, 3, 2);
        // Three channels; DATE has a NULL unit and only Depth has a description.
        db->Execute(
            QStringLiteral("INSERT INTO Configration (InstrumentKey, Channel, \"Data Name\", Unit, "
                           "YMax, YMin, AllowedMax, AllowedMin, Description) VALUES "
                           "(1, 1, 'Depth', 'm', 5000, 0, 0, 0, 'Measured depth'), "
                           "(1, 2, 'WOB', 'klb', 60, 0, 0, 0, NULL), "
                           "(1, 3, 'DATE', NULL, 0, 0, 0, 0, NULL)"));
        // Positional columns: key, SerialPort, BaudRate, DataBit, Parity, DataSeperator, StopBit;
        // 32 is the space character code.
        db->Execute(
            QStringLiteral("INSERT INTO Port VALUES (1, '3', '2400', '7', 'E', 32, '1.5')"));
    }

    // The shared state as the main window leaves it after selecting Alpha.
    void loadAlpha() {
        // Fills the shared state directly and reads nothing from the database. A test that calls
        // loadAlpha without seedAlpha therefore has no stored Alpha at all.
        ResetInstrument();
        gInstrumentKey = 1;
        cInstrument &inst = *gCurInstrument;
        inst.setInstrumentName(QStringLiteral("Alpha"));
        inst.setInstrumentID(QStringLiteral("12"));
        inst.setManufacturer(QStringLiteral("Maker A"));
        inst.setTotalChannel(4);
        inst.setUsedChannel(3);
        inst.setInterval(2);
        // Index 0 stays unused and channel n sits at index n, so three channels need four entries.
        gChannelDefs.assign(4, ChannelDef{});
        gChannelDefs[1] = {
            1, QStringLiteral("Depth"),         QStringLiteral("m"), 0, {}, 5000, 0, 0,
            0, QStringLiteral("Measured depth")};
        gChannelDefs[2] = {2, QStringLiteral("WOB"), QStringLiteral("klb"), 0, {}, 60, 0, 0, 0, {}};
        gChannelDefs[3] = {3, QStringLiteral("DATE"), {}, 0, {}, 0, 0, 0, 0, {}};
        gPort.SerialPort = QStringLiteral("3");
        gPort.BaudRate = QStringLiteral("2400");
        gPort.Parity = QStringLiteral("E");
        gPort.DataBit = QStringLiteral("7");
        gPort.StopBit = QStringLiteral("1.5");
        // 32 is the code of a space, which the port tab shows as "{space}"; init's default of 44
        // is a comma.
        gPort.DataSeperator = 32;
    }

    // The main window on its own connection, showing the instrument named
    // last (none: the first).
    frmOpen &showMainWindow(const QString &remembered = QString()) {
        // Dropping the shared connection makes the main window open its own connection.
        gMonitorDB.reset();
        // An empty name remembers nothing, and the main window then shows the first instrument.
        if (!remembered.isEmpty()) rememberInstrument(remembered);
        frmOpen &w = frmOpen::get();
        w.Show();
        return w;
    }

    frmConfig &openDialog(bool modify) {
        // The mode must be set before get() and Show(), which fill the dialog from the shared
        // state when it is in modify mode. The dialog is shown non-modal here, so tests drive its
        // widgets directly.
        gEditInstrument = modify;
        frmConfig &d = frmConfig::get();
        d.Show();
        return d;
    }

    // Copies the shipped captions into the install folder and switches to language 1; cleanup
    // removes the caption file and reloads the captions whenever the language id is not 0.
    void useChinese() {
        QVERIFY(copyShippedCaptions(fx.folder()));
        WindowFixture::setLanguage(1);
    }

    // One way into a row without a parameter (namelessRowsAreNoChannels); typedCell: what the grid
    // shows there.
    void putIntoNamelessRow(frmConfig &d, const QString &way, QString &typedCell) {
        // Alpha fills rows 1 to 3 of the 11, so rows 4 to 11 hold no parameter. The window must be
        // active so that pressKey finds a focus widget.
        d.SSTab1->setActiveTab(1);
        d.activateWindow();
        QTRY_VERIFY(d.isActiveWindow());
        grid::SpreadGrid *g = d.sprInstrumentDef;
        // Clicks the cell, types the text, ends the edit with the given key, and records what the
        // cell then shows.
        const auto typeAt = [&](int row, int col, const QString &text, Qt::Key end) {
            clickCell(d, row, col);
            typeKeys(text);

            pressKey(end);
            typedCell = cell(g, row, col);
        };
        // Each branch puts content into a parameterless row in a different way and leaves in
        // typedCell what landed there; the caller requires it to be non-empty.
        if (way == QLatin1String("ymax")) {
            typeAt(11, 4, QStringLiteral("123"), Qt::Key_Return);
        } else if (way == QLatin1String("ymin")) {
            typeAt(5, 5, QStringLiteral("7"), Qt::Key_Tab);
        } else if (way == QLatin1String("channel")) {
            typeAt(11, 1, QStringLiteral("11"), Qt::Key_Return);
        } else if (way == QLatin1String("units")) {
            typeAt(10, 3, QStringLiteral("m"), Qt::Key_Return);
        } else if (way == QLatin1String("parameter")) {
            typeAt(10, 2, QStringLiteral("Depth"), Qt::Key_Return);
            QCOMPARE(typedCell, QString());
            typedCell = QStringLiteral("(nothing taken)");
        } else if (way == QLatin1String("arrows")) {
            clickCell(d, 3, 4);
            for (int i = 0; i < 5; ++i)
                pressKey(Qt::Key_Down);
            pressKey(Qt::Key_Right);
            typeKeys(QStringLiteral("9"));
            pressKey(Qt::Key_Return);
            typedCell = cell(g, 8, 5);
        } else if (way == QLatin1String("delete")) {
            typeAt(11, 4, QStringLiteral("5"), Qt::Key_Return);
            QCOMPARE(typedCell, QStringLiteral("5"));
            pressKey(Qt::Key_F2);
            pressKey(Qt::Key_Home);
            pressKey(Qt::Key_Delete);
            pressKey(Qt::Key_Return);
            QCOMPARE(cell(g, 11, 4), QString());
        } else if (way == QLatin1String("select")) {
            clickCell(d, 2, 2);
            d.lstDataNamelist->setListIndex(int(listEntries(d.lstDataNamelist).indexOf(QString())));
            d.cmdSelect->click();
            QCOMPARE(d.channelCount(), int16_t(4));
            typedCell = cell(g, 2, 1);
        } else {
            QCOMPARE(cell(g, 2, 2), QString());
            typedCell = cell(g, 2, 4);
        }
    }

private slots:
    // A failure here stops the whole run, so every test can rely on the install and the pty pair.
    void initTestCase() {
        QVERIFY(!fx.install(Install::Empty).isEmpty());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
    }

    // Shared state is reset first, then the fresh database is seeded with the catalogue and made
    // gMonitorDB. The units are rebuilt, and tests that switch language rebuild them again. The
    // port defaults 9600, N, 8, 1 and comma are what add mode shows when no test changes gPort.
    void init() {
        ResetSharedStateForTests();
        pty->mapAsCom1();
        db = fx.freshMonitor();
        QVERIFY(db);
        seedItems();
        gMonitorDB = db;
        mRTUnit::InitUnits();
        ResetInstrument();
        gPort.BaudRate = QStringLiteral("9600");
        gPort.Parity = QStringLiteral("N");
        gPort.DataBit = QStringLiteral("8");
        gPort.StopBit = QStringLiteral("1");
        gPort.DataSeperator = 44;
    }

    void cleanup() {
        // Read before the windows close and the shared state is reset, which both happen below.
        const bool translated = mdMultiLang::gLangID != 0;
        const bool closed = WindowFixture::closeWindows();
        // A test may have made the demo install current, or given the
        // install its captions.
        fx.env().writeProfile(fx.folder() + QLatin1Char('/'));
        // Undoes useChinese: the copied caption file is removed and the captions are reloaded for
        // the restored profile.
        if (translated) {
            QFile::remove(QDir(fx.folder()).filePath(QStringLiteral("qorDllStr.mdb")));
            mdMultiLang::LoadCaptions();
        }
        ResetSharedStateForTests();
        db.reset();
        // Checked last: a failing QVERIFY returns at once, so putting it earlier would skip the
        // resets above.
        QVERIFY(closed);
    }

    void cleanupTestCase() { pty.reset(); }

    // -- Add mode -------------------------------------------------------------

    void addModeOpensEmptyAndUnchanged() {
        // With no expectations queued, verifyDone at the end proves that no message box appeared.
        ScriptedResponder r;
        // The port tab shows what the instrument chosen last left in gPort,
        // but always on Com1.
        gPort.SerialPort = QStringLiteral("3");
        gPort.BaudRate = QStringLiteral("19200");
        gPort.Parity = QStringLiteral("M");
        gPort.DataSeperator = 32;
        // A leftover name in the shared state must not show in the add-mode boxes.
        gCurInstrument->setInstrumentName(QStringLiteral("Leftover"));
        gNewInstrument = true;
        frmConfig &d = openDialog(false);

        for (QLineEdit *box : d.txtInfo)
            QCOMPARE(box->text(), QString());
        // An empty add-mode grid still has 11 rows, none of them filled.
        QCOMPARE(d.sprInstrumentDef->MaxRows(), 11);
        QCOMPARE(d.sprInstrumentDef->FilledRowCount(), 0);
        QCOMPARE(cell(d.sprInstrumentDef, 0, 3), QStringLiteral("Units"));
        QCOMPARE(
            listEntries(d.lstDataNamelist),
            QStringList({"DATE", "Depth", "WOB", "RPM", "Torque", "ROP", "Time", "Inclination"}));
        // The first entry, DATE, is selected, and its catalogue ID is 1.
        QCOMPARE(d.lstDataNamelist->listIndex(), 0);
        QCOMPARE(d.selectedParameterID(), int16_t(1));
        QVERIFY(d.cmdSelect->isEnabled());
        QVERIFY(!d.cmdBack->isEnabled());
        QVERIFY(!d.cmdEdit->isVisibleTo(&d));
        QCOMPARE(gDataItemIDs.size(), size_t(8));
        QCOMPARE(gDataItemNames.back(), QStringLiteral("Inclination"));
        // The port tab shows Com1 although gPort says port 3, while baud, parity and separator
        // come from gPort; the parity letter "M" is shown as "Mark".
        QCOMPARE(d.cmbCommPort->text(), QStringLiteral("Com1"));
        QCOMPARE(d.cmbBaudRate->text(), QStringLiteral("19200"));
        QCOMPARE(d.cmbParity->text(), QStringLiteral("Mark"));
        QCOMPARE(d.cmbDataBit->text(), QStringLiteral("8"));
        QCOMPARE(d.cmbDataSeperator->text(), QStringLiteral("{space}"));
        QCOMPARE(d.SSTab1->TabTitle(2), QStringLiteral("Port Setup"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Instrument Configuration"));
        // true means unchanged: nothing has been typed or picked yet.
        QVERIFY(gConfigSaved);

        // OK on the untouched dialog: no save and no message, the shared
        // state holds an empty instrument and the port tab's settings.
        d.cmdOk->click();
        QVERIFY(!frmConfig::isLoaded());
        // After OK the shared state holds an empty instrument and the port tab's values.
        // gCommSettings joins baud, parity letter, data bits and stop bits with commas, and the
        // serial port becomes "1".
        QCOMPARE(gCurInstrument->InstrumentName(), QString());
        QCOMPARE(gCurInstrument->UsedChannel(), int16_t(0));
        QCOMPARE(gChannelCount, int16_t(0));
        QCOMPARE(gPort.SerialPort.str(), QStringLiteral("1"));
        QCOMPARE(gCommSettings, QStringLiteral("19200,M,8,1"));
        QCOMPARE(gPort.DataSeperator, int16_t(32));
        QVERIFY(!gNewInstrument && !gEditInstrument);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 0);
        r.verifyDone();
    }

    void addModeSaveStoresNewInstrument() {
        ScriptedResponder r;
        gNewInstrument = true;
        frmConfig &d = openDialog(false);
        // keyClicks counts as a change, so gConfigSaved turns false; setText by code does not.
        QTest::keyClicks(d.txtInfo[0], QStringLiteral("Charlie"));
        QVERIFY(!gConfigSaved);
        // The ID "007" is stored as "7", and the channel count "3.5" becomes 4 by rounding halves
        // to even.
        d.txtInfo[1]->setText(QStringLiteral("007"));
        d.txtInfo[2]->setText(QStringLiteral("3.5"));
        d.txtInfo[3]->setText(QStringLiteral("Maker C"));
        d.txtInfo[4]->setText(QStringLiteral("5"));
        // Depth then Inclination, the last data item.
        d.lstDataNamelist->setListIndex(1);
        d.cmdSelect->click();
        // Clicking an empty row below the channels makes the next Select append there, so
        // Inclination becomes channel 2.
        clickCell(d, 2, 1);
        d.lstDataNamelist->setListIndex(d.lstDataNamelist->listCount() - 1);
        QCOMPARE(d.selectedParameter(), QStringLiteral("Inclination"));
        d.cmdSelect->click();
        QCOMPARE(d.channelCount(), int16_t(2));
        d.cmbBaudRate->setListIndex(7); // 19200

        // The new instrument gets key 1, since no instrument is stored yet.
        d.cmdSave->click();
        QVERIFY(gConfigSaved);
        QCOMPARE(gInstrumentKey, 1);
        QCOMPARE(value(*db, QStringLiteral("SELECT Name FROM Instruments")).toString(),
                 QStringLiteral("Charlie"));
        QCOMPARE(value(*db, QStringLiteral("SELECT \"Instrument ID\" FROM Instruments")).toString(),
                 QStringLiteral("7"));
        QCOMPARE(value(*db, QStringLiteral("SELECT NoOfChannel FROM Instruments")).toInt(), 4);
        QCOMPARE(value(*db, QStringLiteral("SELECT UsedChannel FROM Instruments")).toInt(), 2);
        QCOMPARE(value(*db, QStringLiteral("SELECT Interval FROM Instruments")).toInt(), 5);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Configration WHERE "
                                           "InstrumentKey = 1")),
                 2);
        // Inclination's Degree category gives the unit "deg".
        QCOMPARE(value(*db, QStringLiteral("SELECT Unit FROM Configration WHERE \"Data Name\" = "
                                           "'Inclination'"))
                     .toString(),
                 QStringLiteral("deg"));
        // The stored pieces in order are baud 19200, parity N, data bits 8, stop bits 1 and serial
        // port 1.
        QCOMPARE(value(*db, QStringLiteral("SELECT BaudRate || Parity || DataBit || StopBit || "
                                           "SerialPort FROM Port WHERE InstrumentKey = 1"))
                     .toString(),
                 QStringLiteral("19200N811"));

        // OK right after Save: read back, no second save.
        d.cmdOk->click();
        QVERIFY(!frmConfig::isLoaded());
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 1);
        QCOMPARE(gChannelCount, int16_t(2));
        QCOMPARE(gChannelBuffers[2]->DataName(), QStringLiteral("Inclination"));
        r.verifyDone();
    }

    void emptyNameAsksForOneAndCountsAsSaved() {
        ScriptedResponder r;
        gNewInstrument = true;
        frmConfig &d = openDialog(false);
        // keyClicks marks the dialog changed while the name box stays empty.
        QTest::keyClicks(d.txtInfo[3], QStringLiteral("Maker"));
        r.expectMsgBox(QStringLiteral("Please Input Instrument Name."), dialogs::vbOK,
                       QStringLiteral("Monitor"));
        // The name check refuses the save, yet marks the dialog saved.
        d.cmdSave->click();
        r.verifyDone();
        QVERIFY(gConfigSaved);
        // A following OK closes without saving and without a message.
        d.cmdOk->click();
        QVERIFY(!frmConfig::isLoaded());
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 0);
        r.verifyDone();
    }

    // -- Name check and the overwrite question ----------------------------------

    void storedNameAsksBeforeOverwriting_data() {
        // The name match ignores letter case: "aLPHA" and "ALPHA" both find the stored "Alpha".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addRow("same name, No") << "Alpha" << int(dialogs::vbNo);
        QTest::addRow("other letter case, No") << "aLPHA" << int(dialogs::vbNo);
        QTest::addRow("same name, Yes") << "Alpha" << int(dialogs::vbYes);
        QTest::addRow("other letter case, Yes") << "ALPHA" << int(dialogs::vbYes);
    }
    void storedNameAsksBeforeOverwriting() {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        seedAlpha();
        // The row under key 9 belongs to no instrument and must be neither removed nor rewritten;
        // it accounts for the second Port row counted below.
        addPort(*db, 9); // a port row under no instrument stays untouched
        ScriptedResponder r;
        gNewInstrument = true;
        frmConfig &d = openDialog(false);
        QTest::keyClicks(d.txtInfo[0], typed);
        // 8 channels, differing from the stored 4, so it is visible whether the stored row was
        // replaced.
        d.txtInfo[2]->setText(QStringLiteral("8"));
        // With the port tab active, a No answer sends the dialog back to tab 0, which is checked
        // below.
        d.SSTab1->setActiveTab(2);
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       answer, QStringLiteral("Monitor"));
        d.cmdSave->click();
        r.verifyDone();
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 1);
        // No: nothing is stored, the dialog stays unsaved, and the stored row keeps 4 channels.
        if (answer == dialogs::vbNo) {
            QCOMPARE(d.SSTab1->ActiveTab(), 0);
            QVERIFY(!gConfigSaved);
            QCOMPARE(value(*db, QStringLiteral("SELECT NoOfChannel FROM Instruments")).toInt(), 4);
            // A later OK asks again.
            r.expectMsgBox(
                QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                dialogs::vbNo);
            // OK asks again; No closes the dialog, and the dialog's values are still read into the
            // shared state, so TotalChannel is 8.
            d.cmdOk->click();
            r.verifyDone();
            QVERIFY(!frmConfig::isLoaded());
            QCOMPARE(gCurInstrument->TotalChannel(), int16_t(8));
        } else {
            // The stored instrument of that name is replaced, not doubled.
            QVERIFY(gConfigSaved);
            // Yes: key 1 is reused, and the name is stored in the case typed. The dialog had no
            // channels, so no Configration row remains. The Port row takes init's defaults of Com1
            // and 9600.
            QCOMPARE(gInstrumentKey, 1);
            QCOMPARE(value(*db, QStringLiteral("SELECT Name FROM Instruments")).toString(), typed);
            QCOMPARE(value(*db, QStringLiteral("SELECT NoOfChannel FROM Instruments")).toInt(), 8);
            QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Configration")), 0);
            QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Port")), 2);
            QCOMPARE(value(*db, QStringLiteral("SELECT SerialPort FROM Port WHERE InstrumentKey "
                                               "= 1"))
                         .toString(),
                     QStringLiteral("1"));
            QCOMPARE(value(*db, QStringLiteral("SELECT BaudRate FROM Port WHERE InstrumentKey = "
                                               "1"))
                         .toString(),
                     QStringLiteral("9600"));
            // Still in add mode: a second Save asks again and replaces the same one.
            QVERIFY(gNewInstrument);
            // keyClicks marks the dialog changed again, so the second Save goes through the same
            // question.
            QTest::keyClicks(d.txtInfo[3], QStringLiteral("X"));
            r.expectMsgBox(
                QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                dialogs::vbYes);
            d.cmdSave->click();
            r.verifyDone();
            QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 1);
            QCOMPARE(value(*db, QStringLiteral("SELECT Manufacturer FROM Instruments")).toString(),
                     QStringLiteral("X"));
        }
    }

    void renamingOntoAnotherInstrumentReplacesThatOne() {
        seedAlpha();
        // Bravo has key 2, no used channels and a port row of its own.
        addInstrument(*db, 2, QStringLiteral("Bravo"), QStringLiteral("2"), QVariant(), 1, 0, 1);
        addPort(*db, 2);
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        d.txtInfo[0]->setText(QStringLiteral("Bravo"));
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbYes);
        // In modify mode a name that belongs to another instrument asks the same question; Yes
        // writes the dialog's definition under that instrument's key.
        d.cmdOk->click();
        r.verifyDone();
        // Alpha stays as stored; Bravo takes the dialog's definition.
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments WHERE Name = "
                                           "'Bravo'")),
                 1);
        // Alpha keeps its three stored channels, and Bravo receives a copy of them together with
        // Alpha's baud 2400; the current key becomes Bravo's 2.
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Configration WHERE "
                                           "InstrumentKey = 1")),
                 3);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Configration WHERE "
                                           "InstrumentKey = 2")),
                 3);
        QCOMPARE(value(*db, QStringLiteral("SELECT BaudRate FROM Port WHERE InstrumentKey = 2"))
                     .toString(),
                 QStringLiteral("2400"));
        QCOMPARE(gInstrumentKey, 2);
    }

    // A namesake stored before the instrument being edited is not the one
    // overwritten.
    void overwriteHitsTheEditedInstrumentAmongNamesakes() {
        // Inserted before Alpha, under key 5 and with a name differing only in case.
        addInstrument(*db, 5, QStringLiteral("ALPHA"), QStringLiteral("5"), QVariant(), 1, 0, 3);
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        d.txtInfo[4]->setText(QStringLiteral("9"));
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbYes);
        // Yes overwrites the instrument being edited, key 1, and not the first namesake stored.
        d.cmdOk->click();
        r.verifyDone();
        QCOMPARE(gInstrumentKey, 1);
        QCOMPARE(value(*db, QStringLiteral("SELECT Interval FROM Instruments WHERE InstrumentKey = "
                                           "1"))
                     .toInt(),
                 9);
        // Key 5's interval of 3 and its lack of channels show that it was not touched.
        QCOMPARE(value(*db, QStringLiteral("SELECT Interval FROM Instruments WHERE InstrumentKey = "
                                           "5"))
                     .toInt(),
                 3);
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Configration WHERE "
                                           "InstrumentKey = 5")),
                 0);
    }

    void renamedToNewNameSavesWithoutQuestion() {
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        d.txtInfo[0]->setText(QStringLiteral("Alpha 2"));
        // A name no instrument has is saved without any question, because the responder has
        // nothing queued, and it renames key 1 in place.
        d.cmdOk->click();
        r.verifyDone();
        QCOMPARE(value(*db, QStringLiteral("SELECT Name FROM Instruments WHERE InstrumentKey = 1"))
                     .toString(),
                 QStringLiteral("Alpha 2"));
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 1);
    }

    // -- Modify mode ----------------------------------------------------------------

    void modifyModeFillsAtEveryActivation() {
        // Each box shows the loaded instrument's values; the channel count "4" is the total, not
        // the 3 used.
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        QCOMPARE(d.txtInfo[0]->text(), QStringLiteral("Alpha"));
        QCOMPARE(d.txtInfo[1]->text(), QStringLiteral("12"));
        QCOMPARE(d.txtInfo[2]->text(), QStringLiteral("4"));
        QCOMPARE(d.txtInfo[3]->text(), QStringLiteral("Maker A"));
        QCOMPARE(d.txtInfo[4]->text(), QStringLiteral("2"));
        QCOMPARE(d.channelCount(), int16_t(3));
        grid::SpreadGrid *g = d.sprInstrumentDef;
        QCOMPARE(cell(g, 1, 2), QStringLiteral("Depth"));
        QCOMPARE(cell(g, 1, 3), QStringLiteral("m"));
        g->setRow(1);
        g->setCol(3);
        // The units cell is a combo whose items come from the row's category: length units for
        // Depth, load units for WOB.
        QCOMPARE(g->CellKind(), int(grid::CellTypeComboBox));
        QCOMPARE(g->ComboItems(), kLengthUnits);
        QCOMPARE(cell(g, 1, 4), QStringLiteral("5000"));
        QCOMPARE(cell(g, 2, 3), QStringLiteral("klb"));
        g->setRow(2);
        QCOMPARE(g->ComboItems(), QStringLiteral("lb\tkg\tklb\ttn\t"));
        // The date row has a combo cell with no units.
        g->setRow(3);
        QCOMPARE(g->CellKind(), int(grid::CellTypeComboBox));
        QCOMPARE(g->ComboItems(), QString());
        // The list offers only what no channel uses; the first entry is
        // selected (DATE went to a channel, so Depth's neighbour is first).
        QCOMPARE(listEntries(d.lstDataNamelist),
                 QStringList({"RPM", "Torque", "ROP", "Time", "Inclination"}));
        // DATE, Depth and WOB are in use, so five of the eight catalogue entries remain. RPM is
        // first and keeps its catalogue ID 4.
        QCOMPARE(d.selectedParameter(), QStringLiteral("RPM"));
        QCOMPARE(d.selectedParameterID(), int16_t(4));
        QCOMPARE(d.cmbCommPort->text(), QStringLiteral("Com3"));
        QCOMPARE(d.cmbParity->text(), QStringLiteral("Even"));
        QCOMPARE(d.cmbStopBit->text(), QStringLiteral("1.5"));
        QCOMPARE(d.cmbDataSeperator->text(), QStringLiteral("{space}"));
        // Showing the port tab already sets gCommSettings from gPort.
        QCOMPARE(gCommSettings, QStringLiteral("2400,E,7,1.5"));
        // Showing the port settings counts as a change.
        QVERIFY(!gConfigSaved);

        // Edits not read back give way to the shared state at the next activation.
        d.txtInfo[0]->setText(QStringLiteral("Scratch"));
        d.cmbBaudRate->setListIndex(0);
        // runActivate refills every field from the shared state, dropping edits that were never
        // read back.
        d.runActivate();
        QCOMPARE(d.txtInfo[0]->text(), QStringLiteral("Alpha"));
        QCOMPARE(d.cmbBaudRate->text(), QStringLiteral("2400"));
        QCOMPARE(listEntries(d.lstDataNamelist).size(), 5);

        // Unchanged, OK asks the overwrite question; Yes rewrites the rows.
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbYes, QStringLiteral("Monitor"));
        // Yes rewrites the three channel rows and the port row with the loaded values.
        d.cmdOk->click();
        r.verifyDone();
        QVERIFY(!frmConfig::isLoaded());
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Configration")), 3);
        QCOMPARE(value(*db, QStringLiteral("SELECT Unit FROM Configration WHERE Channel = 2"))
                     .toString(),
                 QStringLiteral("klb"));
        QCOMPARE(value(*db, QStringLiteral("SELECT DataSeperator || StopBit FROM Port")).toString(),
                 QStringLiteral("321.5"));
        // The description a channel was loaded with survives the rewrite.
        QCOMPARE(value(*db, QStringLiteral("SELECT Description FROM Configration WHERE Channel "
                                           "= 1"))
                     .toString(),
                 QStringLiteral("Measured depth"));
        // Read-back fills in each unit's factor and format: 1.0 for klb, 0.3048 with format "0.00"
        // for m. The channel buffer gets the same factor.
        QCOMPARE(gChannelDefs[2].UnitCF, 1.0f);
        QCOMPARE(gChannelDefs[1].UnitCF, 0.3048f);
        QCOMPARE(gChannelDefs[1].UnitFmt, QStringLiteral("0.00"));
        QCOMPARE(gChannelBuffers[1]->UnitCF(), 0.3048f);
        QVERIFY(!gEditInstrument && !gNewInstrument);
    }

    // The port lists already show gPort's settings after the load; showing
    // them again still counts as a change, so OK saves (and asks).
    void modifyModeCountsAsChangedOnceShown() {
        seedAlpha();
        loadAlpha();
        // Com1 is the first port entry, so the list shows it without any pick, and the dialog
        // still counts as changed.
        gPort.SerialPort = QStringLiteral("1");
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        QCOMPARE(d.cmbCommPort->text(), QStringLiteral("Com1"));
        QVERIFY(!gConfigSaved);
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbNo);
        d.cmdOk->click();
        r.verifyDone();
    }

    void modifyModeNoLeavesDatabaseButKeepsDialogValues() {
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        // setText alone marks no change, but showing the port settings already did, so OK asks.
        d.txtInfo[4]->setText(QStringLiteral("9"));
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbNo);
        d.cmdOk->click();
        r.verifyDone();
        QVERIFY(!frmConfig::isLoaded());
        // After No the dialog's interval still reaches the shared state, while the stored interval
        // stays 2.
        QCOMPARE(gCurInstrument->Interval(), int16_t(9));
        QCOMPARE(value(*db, QStringLiteral("SELECT Interval FROM Instruments")).toInt(), 2);
    }

    // No instrument is stored here; only the shared state holds the 13 channels.
    void modifyModeGrowsGridForManyChannels() {
        loadAlpha();
        gCurInstrument->setUsedChannel(13);
        gChannelDefs.assign(14, ChannelDef{});
        for (int i = 1; i <= 13; ++i)
            gChannelDefs[size_t(i)] = {
                int16_t(i), QStringLiteral("P%1").arg(i), {}, 0, {}, 0, 0, 0, 0, {}};
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        // The grid grows from its usual 11 rows to the 13 used channels.
        QCOMPARE(d.sprInstrumentDef->MaxRows(), 13);
        QCOMPARE(cell(d.sprInstrumentDef, 13, 2), QStringLiteral("P13"));
        QCOMPARE(cell(d.sprInstrumentDef, 13, 1), QStringLiteral("13"));
        // Names not in the catalogue prune nothing.
        QCOMPARE(d.lstDataNamelist->listCount(), 8);
    }

    // The entry that was selected went to a channel: Select must not add the
    // same parameter again.
    void prunedSelectionIsNotAddedTwice() {
        // DATE is moved to channel 1 and RPM to channel 3, so both leave the list and DATE is no
        // longer its first entry.
        loadAlpha();
        gChannelDefs[3].DataName = QStringLiteral("RPM");
        gChannelDefs[1].DataName = QStringLiteral("DATE");
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        // Index 0 is the first entry that remained after pruning.
        QCOMPARE(d.lstDataNamelist->listIndex(), 0);
        QCOMPARE(d.selectedParameter(), d.lstDataNamelist->list(0));
        QVERIFY(d.selectedParameter() != QStringLiteral("DATE"));
        d.cmdSelect->click();
        QStringList used;
        for (int row = 1; row <= d.channelCount(); ++row)
            used << cell(d.sprInstrumentDef, row, 2);
        // DATE must appear once among all the rows after the Select.
        QCOMPARE(used.count(QStringLiteral("DATE")), 1);
    }

    // -- Descriptive fields ---------------------------------------------------------

    void numberFields_data() {
        // Channel count and interval round halves to even, so "2.5" gives 2 and "3.5" gives 4. The
        // ID is reformatted as a number where it parses as one and is otherwise kept as typed.
        // Text that is no number gives 0 for a count. A count outside the int16 range keeps the
        // previous value: 4 channels, interval 2.
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("interval");
        QTest::addColumn<int>("wantChannels");
        QTest::addColumn<QString>("wantId");
        QTest::addColumn<int>("wantInterval");
        // Previous values: 4 channels, ID "12", interval 2.
        QTest::addRow("halves to even") << "2.5"
                                        << "007"
                                        << "3.5" << 2 << "7" << 4;
        QTest::addRow("three and a half") << "3.5"
                                          << "1.50"
                                          << "2.5" << 4 << "1.5" << 2;
        // The ID is text: what is no number is kept as typed.
        QTest::addRow("not a number") << "abc"
                                      << "x"
                                      << "" << 0 << "x" << 0;
        QTest::addRow("ID with letters") << "1"
                                         << "DEMO-01"
                                         << "1" << 1 << "DEMO-01" << 1;
        QTest::addRow("ID with quotes and SQL")
            << "1" << QString::fromUtf8("'1'; DROP TABLE Port;-- 100% 钻") << "1" << 1
            << QString::fromUtf8("'1'; DROP TABLE Port;-- 100% 钻") << 1;
        QTest::addRow("ID empty") << "1"
                                  << ""
                                  << "1" << 1 << "" << 1;
        // A number keeps its short form only while that is the number typed.
        QTest::addRow("ID of eight digits") << "1"
                                            << "12345678"
                                            << "1" << 1 << "12345678" << 1;
        QTest::addRow("ID beyond the single range") << "1"
                                                    << "1e39"
                                                    << "1" << 1 << "1e39" << 1;
        // Ten million is rewritten as "1E+07", while the eight-digit "12345678" keeps its digits.
        QTest::addRow("ten million") << "1"
                                     << "10000000"
                                     << "1" << 1 << "1E+07" << 1;
        // An out-of-range count is not taken; the fields after it still are.
        QTest::addRow("channels overflow") << "40000"
                                           << "99"
                                           << "7" << 4 << "99" << 7;
        QTest::addRow("interval overflow") << "6"
                                           << "5"
                                           << "-40000" << 6 << "5" << 2;
    }
    // The name keeps its spaces: read-back does not trim it.
    void numberFields() {
        QFETCH(QString, channels);
        QFETCH(QString, id);
        QFETCH(QString, interval);
        QFETCH(int, wantChannels);
        QFETCH(QString, wantId);
        QFETCH(int, wantInterval);
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        d.txtInfo[0]->setText(QStringLiteral(" Alpha "));
        d.txtInfo[1]->setText(id);
        d.txtInfo[2]->setText(channels);
        d.txtInfo[4]->setText(interval);
        // DataRead reads every tab, so the used-channel count comes from the grid and the serial
        // port from the port tab, whichever fields were edited.
        d.DataRead();
        QCOMPARE(gCurInstrument->InstrumentName(), QStringLiteral(" Alpha "));
        QCOMPARE(gCurInstrument->TotalChannel(), int16_t(wantChannels));
        QCOMPARE(gCurInstrument->InstrumentID(), wantId);
        QCOMPARE(gCurInstrument->Interval(), int16_t(wantInterval));
        // The grid and the port tab are read all the same.
        QCOMPARE(gCurInstrument->UsedChannel(), int16_t(3));
        QCOMPARE(gPort.SerialPort.str(), QStringLiteral("3"));
    }

    void changesMarkTheDialog_data() {
        QTest::addColumn<QString>("how");
        QTest::addRow("character typed and deleted") << "type";
        QTest::addRow("delete key") << "delete";
        QTest::addRow("grid click without edit") << "grid";
        QTest::addRow("grid key") << "gridkey";
        QTest::addRow("port pick by keyboard") << "port";
    }
    // Alpha is stored, so the OK that follows a marked change saves "Delta" as a second
    // instrument.
    void changesMarkTheDialog() {
        QFETCH(QString, how);
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        gNewInstrument = true;
        frmConfig &d = openDialog(false);
        d.txtInfo[0]->setText(QStringLiteral("Delta"));
        QVERIFY(gConfigSaved); // text set by code is no change
        if (how == QLatin1String("type")) {
            // Typing and deleting a character leaves the text as it was, yet still counts as a
            // change.
            QTest::keyClick(d.txtInfo[3], Qt::Key_A);
            QTest::keyClick(d.txtInfo[3], Qt::Key_Backspace);
            QCOMPARE(d.txtInfo[3]->text(), QString());
        } else if (how == QLatin1String("delete")) {
            // Delete at the start removes the "D" of "Delta".
            d.txtInfo[0]->setCursorPosition(0);
            QTest::keyClick(d.txtInfo[0], Qt::Key_Delete);
        } else if (how == QLatin1String("grid")) {
            // A click on a grid cell marks a change even without an edit.
            clickCell(d, 5, 4);
        } else if (how == QLatin1String("gridkey")) {
            d.SSTab1->setActiveTab(1);
            QTest::keyClick(d.sprInstrumentDef, Qt::Key_7);
        } else {
            d.SSTab1->setActiveTab(2);
            // gPort's data bit is "7", shown because loadAlpha set it; Up picks the entry before
            // it, "6".
            QTest::keyClick(d.cmbDataBit, Qt::Key_Up);
            QCOMPARE(d.cmbDataBit->text(), QStringLiteral("6"));
        }
        QVERIFY(!gConfigSaved);
        // So OK saves.
        d.cmdOk->click();
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 2);
    }

    // Tab and Shift+Tab only move the focus: an add-mode dialog tabbed
    // through stays unchanged, and OK neither saves nor asks for a name.
    void focusKeysAreNoChange() {
        // Tab and then Backtab in each box moves the focus there and back.
        ScriptedResponder r;
        gNewInstrument = true;
        frmConfig &d = openDialog(false);
        for (QLineEdit *box : d.txtInfo) {
            QTest::keyClick(box, Qt::Key_Tab);
            QTest::keyClick(box, Qt::Key_Backtab);
        }
        QVERIFY(gConfigSaved);
        // Unchanged, OK closes without asking for a name and without storing anything.
        d.cmdOk->click();
        QVERIFY(!frmConfig::isLoaded());
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Instruments")), 0);
        r.verifyDone();
    }

    // -- Channel grid and parameter list --------------------------------------------

    void selectInsertsAtActiveRowAndRenumbers() {
        loadAlpha();
        // Channel 3 becomes Torque so that it can be followed as it moves down.
        gChannelDefs[3].DataName = QStringLiteral("Torque");
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        grid::SpreadGrid *g = d.sprInstrumentDef;
        // Row 2 holds WOB, so Remove is enabled.
        clickCell(d, 2, 2);
        QVERIFY(d.cmdBack->isEnabled());
        const int depthIndex = int(listEntries(d.lstDataNamelist).indexOf(QStringLiteral("ROP")));
        d.lstDataNamelist->setListIndex(depthIndex);
        QVERIFY(d.cmdSelect->isEnabled());
        // ROP goes in at row 2, pushing WOB and Torque down a row. The list drops ROP and selects
        // nothing, which disables Select.
        d.cmdSelect->click();
        QCOMPARE(d.channelCount(), int16_t(4));
        QVERIFY(!d.cmdSelect->isEnabled());
        QVERIFY(d.cmdBack->isEnabled());
        QVERIFY(!gConfigSaved);
        QVERIFY(!listEntries(d.lstDataNamelist).contains(QStringLiteral("ROP")));
        QCOMPARE(d.lstDataNamelist->listIndex(), -1);
        const QStringList names{cell(g, 1, 2), cell(g, 2, 2), cell(g, 3, 2), cell(g, 4, 2)};
        QCOMPARE(names, QStringList({"Depth", "ROP", "WOB", "Torque"}));
        // Channel numbers are rewritten 1 to 4 after the insert.
        for (int row = 1; row <= 4; ++row)
            QCOMPARE(cell(g, row, 1), QString::number(row));
        // The new row's unit list is its category's, the first unit shown.
        QCOMPARE(cell(g, 2, 3), QStringLiteral("ft/h"));
        g->setRow(2);
        g->setCol(3);
        QCOMPARE(g->ComboItems(), QStringLiteral("ft/h\tm/h\tft/s\tft/min\tm/s\tm/min\t"));
        // A unit chosen in the grid comes back with its factor and format.
        g->setComboSelection(1);
        d.ReadCurInstrumentDef();
        QCOMPARE(gCurInstrument->UsedChannel(), int16_t(4));
        QCOMPARE(gChannelDefs[2].DataName, QStringLiteral("ROP"));
        QCOMPARE(gChannelDefs[2].DataUnit, QStringLiteral("m/h"));
        QCOMPARE(gChannelDefs[2].UnitCF, 0.3048f);
        QCOMPARE(gChannelDefs[2].UnitFmt, QStringLiteral("0.00"));
        // Read-back follows the grid: WOB's Ymax of 60 now sits at index 3, and the fourth channel
        // carries number 4.
        QCOMPARE(gChannelDefs[4].Channel, int16_t(4));
        QCOMPARE(gChannelDefs[3].YMax, 60.0f);
    }

    // Select on an empty row below the channels appends after the last one;
    // no row without a parameter is ever stored, and Remove takes the new
    // channel away again.
    void selectBelowTheChannelsAppends() {
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        grid::SpreadGrid *g = d.sprInstrumentDef;
        // Row 11 is empty, so Remove stays disabled.
        clickCell(d, 11, 1);
        QVERIFY(!d.cmdBack->isEnabled());
        QCOMPARE(d.selectedParameter(), QStringLiteral("RPM"));
        // The Select does not go to row 11: it appends directly after the last channel, in row 4.
        d.cmdSelect->click();
        QCOMPARE(cell(g, 4, 2), QStringLiteral("RPM"));
        QCOMPARE(cell(g, 4, 1), QStringLiteral("4"));
        QCOMPARE(g->FilledRowCount(), 4);
        QVERIFY(d.cmdBack->isEnabled());
        // Remove takes the new channel out again and returns RPM to the list.
        d.cmdBack->click();
        QCOMPARE(d.channelCount(), int16_t(3));
        QCOMPARE(g->FilledRowCount(), 3);
        QVERIFY(listEntries(d.lstDataNamelist).contains(QStringLiteral("RPM")));

        d.lstDataNamelist->setListIndex(
            int(listEntries(d.lstDataNamelist).indexOf(QStringLiteral("Torque"))));
        // A click in an empty row's Ymax cell also makes the next Select append, so Torque becomes
        // channel 4.
        clickCell(d, 9, 4);
        d.cmdSelect->click();
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbYes);
        d.cmdOk->click();
        r.verifyDone();
        // Stored in rowid order; four channels, and no parameterless row in between.
        QCOMPARE(value(*db, QStringLiteral("SELECT UsedChannel FROM Instruments")).toInt(), 4);
        auto rs =
            db->OpenRecordset(QStringLiteral("SELECT Channel, \"Data Name\" FROM Configration "
                                             "WHERE InstrumentKey = 1 ORDER BY rowid"));
        QStringList stored;
        for (; !rs->isEOF(); rs->MoveNext())
            stored << rs->field(0).toString() + QLatin1Char(' ') + rs->field(1).toString();
        QCOMPARE(stored, QStringList({"1 Depth", "2 WOB", "3 DATE", "4 Torque"}));
    }

    // Every way a row without a parameter gets content, by mouse and by
    // keyboard, in the real Modify dialog: OK and Yes store the named
    // channels only, and UsedChannel counts the rows stored.
    void namelessRowsAreNoChannels_data() {
        QTest::addColumn<QString>("way");
        QTest::addRow("Ymax of row 11, Return") << "ymax";
        QTest::addRow("Ymin of row 5, Tab") << "ymin";
        QTest::addRow("Channel cell of row 11") << "channel";
        QTest::addRow("Units cell of row 10") << "units";
        QTest::addRow("Parameter cell of row 10, which takes no typing") << "parameter";
        QTest::addRow("keyboard only, arrows to row 8") << "arrows";
        QTest::addRow("number typed, then deleted") << "delete";
        QTest::addRow("Select of a catalogue entry without a name") << "select";
        QTest::addRow("stored channel without a name between two") << "between";
    }
    // In the "select" case the catalogue gains an entry with a NULL name and category. In the
    // "between" case the stored rows are replaced by four, of which channel 2 has an empty name.
    void namelessRowsAreNoChannels() {
        QFETCH(QString, way);
        seedAlpha();
        if (way == QLatin1String("select")) {
            db->Execute(QStringLiteral("INSERT INTO DataItemList (\"Data Name\", \"Unit "
                                       "Category\") VALUES (NULL, NULL)"));
        } else if (way == QLatin1String("between")) {
            // As an earlier save left it: an empty name as channel 2 of 4.
            db->Execute(QStringLiteral("DELETE FROM Configration"));
            db->Execute(QStringLiteral(
                "INSERT INTO Configration (InstrumentKey, Channel, \"Data Name\", Unit, YMax, "
                "YMin, AllowedMax, AllowedMin) VALUES (1, 1, 'Depth', 'm', 5000, 0, 0, 0), "
                "(1, 2, '', NULL, 123, 0, 0, 0), (1, 3, 'WOB', 'klb', 60, 0, 0, 0), "
                "(1, 4, 'DATE', NULL, 0, 0, 0, 0)"));
            db->Execute(QStringLiteral("UPDATE Instruments SET UsedChannel = 4"));
        }
        ScriptedResponder r;
        // The real Modify dialog is opened through the main window, with Alpha remembered so that
        // it is the one shown.
        frmOpen &w = showMainWindow(QStringLiteral("Alpha"));
        QString typedCell;
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            // A failed check inside must not leave the dialog's loop running.
            putIntoNamelessRow(d, way, typedCell);
            d.cmdOk->click();
        });
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbYes);
        w.mnuModify_Click(); // returns once the dialog's loop has ended
        r.verifyDone();
        QVERIFY(!frmConfig::isLoaded());
        // An empty typedCell would mean that the way in never reached the grid, and the checks
        // below would then prove nothing.
        QVERIFY2(!typedCell.isEmpty(), "the way in put nothing into the grid");

        // Whatever was put into parameterless rows, only the three named channels are stored and
        // counted, in the stored file and in the shared state alike.
        QCOMPARE(value(*db, QStringLiteral("SELECT UsedChannel FROM Instruments")).toInt(), 3);
        auto rs = db->OpenRecordset(QStringLiteral(
            "SELECT Channel, \"Data Name\" FROM Configration WHERE InstrumentKey = 1 ORDER BY "
            "rowid"));
        QStringList stored;
        for (; !rs->isEOF(); rs->MoveNext())
            stored << rs->field(1).toString();
        QCOMPARE(stored, QStringList({"Depth", "WOB", "DATE"}));
        QCOMPARE(gCurInstrument->UsedChannel(), int16_t(3));
        QCOMPARE(gChannelCount, int16_t(3));
    }

    // A number no single holds, typed into a Ymax or Ymin cell, is refused
    // with the message for numbers the dialog cannot take: the cell and the
    // file keep what they held. The largest single is taken.
    void numbersNoSingleHoldsAreRefused_data() {
        // row and col name the cell; how names the way the edit ends: return, tab, click
        // elsewhere, the OK button, or keypad enter. refused says whether the message must come;
        // shown is what the cell must show afterwards.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shown");
        QTest::addRow("1e39 in Ymax, Return") << 1 << 4 << "1e39"
                                              << "return" << true << "5000";
        QTest::addRow("-1e39 in Ymin, Tab") << 1 << 5 << "-1e39"
                                            << "tab" << true << "0";
        QTest::addRow("1e39, then a click on another cell") << 2 << 4 << "1e39"
                                                            << "click" << true << "60";
        // The message comes between the press and the release; the OK that
        // follows saves what the cell shows.
        QTest::addRow("1e39, then a click on OK") << 2 << 4 << "1e39"
                                                  << "ok" << true << "60";
        QTest::addRow("beyond the double range, Enter on the keypad") << 2 << 5 << "1e400"
                                                                      << "enter" << true << "0";
        QTest::addRow("forty digits")
            << 1 << 4 << QString(40, QLatin1Char('9')) << "return" << true << "5000";
        // Row 11 holds no channel, so it shows nothing afterwards and nothing is stored for it.
        QTest::addRow("1e39 in a row without a channel") << 11 << 4 << "1e39"
                                                         << "return" << true << "";
        // The text "inf" is not taken as a number: no message comes and the cell keeps 5000.
        QTest::addRow("inf is not typed") << 1 << 4 << "inf"
                                          << "return" << false << "5000";
        // 3.4e38 lies below the largest single value, so it is taken and stored.
        QTest::addRow("the largest single") << 1 << 4 << "3.4e38"
                                            << "return" << false << "3.4e38";
    }
    void numbersNoSingleHoldsAreRefused() {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, how);
        QFETCH(bool, refused);
        QFETCH(QString, shown);
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        d.SSTab1->setActiveTab(1);
        d.activateWindow();
        QTRY_VERIFY(d.isActiveWindow());
        grid::SpreadGrid *g = d.sprInstrumentDef;
        // The cell's text before typing is what a refused number must leave in place.
        const QString before = cell(g, row, col);
        const QString message = QStringLiteral("YMax and YMin must be numbers!");
        // Queued before the click, since the message appears as soon as the edit ends.
        if (refused) r.expectMsgBox(message, dialogs::vbOK);
        clickCell(d, row, col);
        typeKeys(typed);
        const QString overwrite =
            QStringLiteral("Instrument Name already exsits. Do you want to overwrite?");
        if (how == QLatin1String("click")) {
            // Clicking row 5's channel cell ends the edit.
            clickCell(d, 5, 1);
        } else if (how == QLatin1String("ok")) {
            QTest::mousePress(d.cmdOk, Qt::LeftButton);
            // Waits until the message has been answered while the button is still held, then
            // queues the overwrite question for the release.
            QTRY_VERIFY(r.done());
            r.expectMsgBox(overwrite, dialogs::vbYes);
            QTest::mouseRelease(d.cmdOk, Qt::LeftButton);
            QVERIFY(!frmConfig::isLoaded());
        } else {
            pressKey(how == QLatin1String("tab")     ? Qt::Key_Tab
                     : how == QLatin1String("enter") ? Qt::Key_Enter
                                                     : Qt::Key_Return);
        }
        QTRY_VERIFY(r.done());
        // Lets events queued by the answered message run before the checks.
        QTest::qWait(0);
        r.verifyDone();
        const bool closed = how == QLatin1String("ok");
        if (refused && !closed) {
            QCOMPARE(cell(g, row, col), before);
            // Enter and Tab leave the editor open on the text to mend;
            // Escape gives it up.
            auto *editor = g->viewport()->findChild<QLineEdit *>();
            // After a click elsewhere the editor is gone. For the key ways it stays open with the
            // typed text, and Escape abandons it.
            if (how != QLatin1String("click")) {
                QVERIFY(editor && editor->isVisible());
                QCOMPARE(editor->text(), typed);
                pressKey(Qt::Key_Escape);
            }
        }
        // Unless OK already closed the dialog, the cell must show the expected text, and OK with
        // Yes saves it.
        if (!closed) {
            QCOMPARE(cell(g, row, col), shown);
            r.expectMsgBox(overwrite, dialogs::vbYes);
            d.cmdOk->click();
            r.verifyDone();
        }
        QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM Configration")), 3);
        const QString column = col == 4 ? QStringLiteral("YMax") : QStringLiteral("YMin");
        // Only rows 1 to 3 are stored channels. The stored double is narrowed to float and
        // compared with the single that the shown text gives.
        if (row <= 3) {
            const double stored =
                value(*db,
                      QStringLiteral("SELECT %1 FROM Configration WHERE Channel = ?").arg(column),
                      {row})
                    .toDouble();
            QCOMPARE(float(stored), ToSingle(shown));
        }
    }

    // A 300-character instrument name typed into the Add dialog and a
    // 300-character parameter from the catalogue are stored whole, and the
    // main window loads them back whole.
    void threeHundredCharacterNames() {
        // The parameter includes Chinese text and is only ever picked from the list. The name is
        // Latin-1 only, because typeKeys can type nothing else.
        const QString parameter = QString::fromUtf8("Mud \"pit\" 100% '; DROP TABLE Port;-- 泥浆 ")
                                      .repeated(12)
                                      .left(300);
        const QString name =
            QStringLiteral("Rig 7 \"North\" 100% '; DROP TABLE Port;-- ").repeated(10).left(300);
        QCOMPARE(name.size(), 300);
        db->Execute(QStringLiteral("INSERT INTO DataItemList (\"Data Name\", \"Unit Category\") "
                                   "VALUES (?, 'Length/Diameter')"),
                    {parameter});
        ScriptedResponder r;
        frmOpen &w = showMainWindow();
        // If the dialog never becomes active, nothing is typed, but OK still ends the modal loop,
        // so mnuAdd_Click returns and the comparisons below fail.
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            d.activateWindow();
            if (QTest::qWaitFor([&] { return d.isActiveWindow(); })) {
                d.txtInfo[0]->setFocus();
                typeKeys(name);
                d.lstDataNamelist->setListIndex(
                    int(listEntries(d.lstDataNamelist).indexOf(parameter)));
                d.cmdSelect->click();
            }
            d.cmdOk->click();
        });
        w.mnuAdd_Click();
        r.verifyDone();
        QCOMPARE(value(*db, QStringLiteral("SELECT Name FROM Instruments")).toString(), name);
        QCOMPARE(value(*db, QStringLiteral("SELECT \"Data Name\" FROM Configration")).toString(),
                 parameter);
        QCOMPARE(value(*db, QStringLiteral("SELECT UsedChannel FROM Instruments")).toInt(), 1);
        // runActivate refreshes the instrument list, so the new name can be found and picked,
        // which loads it into the shared state and the main window's grid.
        w.runActivate();
        w.cboInstrument->setListIndex(w.cboInstrument->findText(name));
        QCOMPARE(gCurInstrument->InstrumentName(), name);
        QCOMPARE(gChannelDefs.at(1).DataName, parameter);
        QCOMPARE(cell(w.sprChannelDef, 1, 2), parameter);
    }

    void dateTimeRowsHaveNoUnits_data() {
        QTest::addColumn<QString>("name");
        // DATE has no unit category; Time has one, yet is still treated as a row without units.
        QTest::addRow("no category") << "DATE";
        QTest::addRow("category, but a time name") << "Time";
    }
    void dateTimeRowsHaveNoUnits() {
        QFETCH(QString, name);
        ScriptedResponder r;
        gNewInstrument = true;
        frmConfig &d = openDialog(false);
        d.lstDataNamelist->setListIndex(int(listEntries(d.lstDataNamelist).indexOf(name)));
        d.cmdSelect->click();
        grid::SpreadGrid *g = d.sprInstrumentDef;
        QCOMPARE(cell(g, 1, 2), name);
        QCOMPARE(cell(g, 1, 3), QString());
        g->setRow(1);
        g->setCol(3);
        QCOMPARE(g->ComboItems(), QString());
        // Text typed into the plain cell is no unit either.
        g->setText(QStringLiteral("sec"));
        mRTUnit::gSelectedUnit = {QStringLiteral("stale"), 9, QStringLiteral("0")};
        d.ReadCurInstrumentDef();
        QCOMPARE(gChannelDefs[1].DataUnit, QString());
        QCOMPARE(gChannelDefs[1].UnitCF, 0.0f);
        QCOMPARE(gChannelDefs[1].UnitFmt, QString());
    }

    void removeTakesTheChannelBack_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        QTest::addRow("last channel") << 3 << QStringList({"Depth", "WOB"});
        QTest::addRow("first channel") << 1 << QStringList({"WOB", "DATE"});
    }
    // Only the shared state is loaded, so nothing is saved and only the dialog and its read-back
    // are checked.
    void removeTakesTheChannelBack() {
        QFETCH(int, row);
        QFETCH(QStringList, left);
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        grid::SpreadGrid *g = d.sprInstrumentDef;
        clickCell(d, row, 4);
        const QString removed = cell(g, row, 2);
        // Disabled beforehand to show that Remove enables it again.
        d.cmdSelect->setEnabled(false);
        d.cmdBack->click();
        QCOMPARE(d.channelCount(), int16_t(2));
        // The remaining channels move up and are renumbered 1 and 2, leaving row 3 empty.
        QCOMPARE(QStringList({cell(g, 1, 2), cell(g, 2, 2)}), left);
        QCOMPARE(QStringList({cell(g, 1, 1), cell(g, 2, 1)}), QStringList({"1", "2"}));
        QCOMPARE(cell(g, 3, 2), QString());
        // The removed parameter returns to the list, and its first entry is selected.
        QVERIFY(listEntries(d.lstDataNamelist).contains(removed));
        QCOMPARE(d.lstDataNamelist->listIndex(), 0);
        QVERIFY(d.cmdSelect->isEnabled());
        // The active row stays where it was. After the first channel goes, row 1 holds WOB and
        // Remove stays enabled; after the last, row 3 is empty and Remove is disabled.
        QCOMPARE(d.cmdBack->isEnabled(), row != 3);
        d.ReadCurInstrumentDef();
        QCOMPARE(gCurInstrument->UsedChannel(), int16_t(2));
    }

    void headerClickEnablesRemoveOnActiveRow() {
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        // The click on row 9, which is empty, leaves Remove disabled.
        clickCell(d, 2, 5);
        clickCell(d, 9, 5);
        QVERIFY(!d.cmdBack->isEnabled());
        // Indexes count from 0 here, so (1, 4) is row 2, column 5; moving there without a click
        // leaves Remove disabled.
        d.sprInstrumentDef->setCurrentCell(1, 4); // keyboard back to row 2
        // A header click re-examines the active row, row 2, which holds WOB, and enables Remove.
        clickCell(d, 0, 2);
        QVERIFY(d.cmdBack->isEnabled());
        d.cmdBack->click();
        // WOB is removed, so DATE moves up into row 2.
        QCOMPARE(cell(d.sprInstrumentDef, 2, 2), QStringLiteral("DATE"));
        QCOMPARE(d.channelCount(), int16_t(2));
    }

    // -- Port tab -------------------------------------------------------------------

    // The design places the frames within the tab control, its tab strip
    // included, whatever height the style gives the strip.
    void framesSitInTheTabControl() {
        ScriptedResponder r;
        frmConfig &d = openDialog(false);
        // The design's position and size, passed through forms::twips, measured from the tab
        // control's own corner including its tab strip.
        const QPoint place(forms::twips(840), forms::twips(1080));
        const QSize size(forms::twips(6615), forms::twips(2895));
        for (int tab : {2, 0}) {
            d.SSTab1->setActiveTab(tab);
            // Tab 2 shows Frame1[1] and tab 0 shows Frame1[0].
            QGroupBox *frame = d.Frame1[tab == 2 ? 1 : 0];
            QTRY_VERIFY(frame->isVisible());
            QCOMPARE(frame->mapTo(d.SSTab1, QPoint()), place);
            QCOMPARE(frame->size(), size);
        }
        // The port labels use a grey background of 192, 192, 192.
        QCOMPARE(d.lblPort[5]->palette().color(QPalette::Window), QColor(192, 192, 192));
    }

    void portTabShowsAndSaves_data() {
        // serialPort and separator go into gPort before the dialog opens; shownPort and
        // shownSeparator are what the port tab displays; storedPort and storedSeparator are what
        // Save writes.
        QTest::addColumn<QString>("serialPort");
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("shownPort");
        QTest::addColumn<QString>("shownSeparator");
        QTest::addColumn<QString>("storedPort");
        QTest::addColumn<int>("storedSeparator");
        QTest::addRow("port 3, space") << "3" << 32 << "Com3"
                                       << "{space}"
                                       << "3" << 32;
        // A blank port shows Com1 and stores "1".
        QTest::addRow("blank port keeps Com1") << " " << 44 << "Com1"
                                               << ","
                                               << "1" << 44;
        // Port 7 falls back to Com1; in this row separator 59 is shown as "," and stored as 44.
        QTest::addRow("port 7 refused") << "7" << 59 << "Com1"
                                        << ","
                                        << "1" << 44;
        // A tab, code 9, shows as empty text and is still stored as 9.
        QTest::addRow("tab separator kept") << "2" << 9 << "Com2"
                                            << ""
                                            << "2" << 9;
    }
    void portTabShowsAndSaves() {
        QFETCH(QString, serialPort);
        QFETCH(int, separator);
        QFETCH(QString, shownPort);
        QFETCH(QString, shownSeparator);
        QFETCH(QString, storedPort);
        QFETCH(int, storedSeparator);
        seedAlpha();
        loadAlpha();
        gPort.SerialPort = serialPort;
        gPort.DataSeperator = int16_t(separator);
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        QCOMPARE(d.cmbCommPort->text(), shownPort);
        QCOMPARE(d.cmbDataSeperator->text(), shownSeparator);
        // Baud is picked by its text and data bits by index; entry 0 of the data-bit list is
        // stored as "4".
        d.cmbBaudRate->setListIndex(int(d.cmbBaudRate->findText(QStringLiteral("38400"))));
        d.cmbDataBit->setListIndex(0);
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbYes);
        d.cmdSave->click();
        r.verifyDone();
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Port WHERE InstrumentKey = 1"));
        QCOMPARE(rs->field(QStringLiteral("SerialPort")).toString(), storedPort);
        QCOMPARE(rs->field(QStringLiteral("DataSeperator")).toInt(), storedSeparator);
        QCOMPARE(rs->field(QStringLiteral("BaudRate")).toString(), QStringLiteral("38400"));
        QCOMPARE(rs->field(QStringLiteral("DataBit")).toString(), QStringLiteral("4"));
        // Parity E and stop bits 1.5 are stored as loadAlpha set them, and gCommSettings follows
        // the saved values.
        QCOMPARE(rs->field(QStringLiteral("Parity")).toString(), QStringLiteral("E"));
        QCOMPARE(rs->field(QStringLiteral("StopBit")).toString(), QStringLiteral("1.5"));
        QCOMPARE(gCommSettings, QStringLiteral("38400,E,4,1.5"));
    }

    void noPortAsksToSetOne() {
        seedAlpha();
        loadAlpha();
        // Port "0" leaves the port list with no selection.
        gPort.SerialPort = QStringLiteral("0"); // clears the port list
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        QCOMPARE(d.cmbCommPort->listIndex(), -1);
        d.txtInfo[0]->setText(QStringLiteral("Echo"));
        // "Echo" is a new name, so no overwrite question comes, only the request for a port.
        r.expectMsgBox(QStringLiteral("Please set up serial port."), dialogs::vbOK,
                       QStringLiteral("Monitor"));
        d.cmdSave->click();
        r.verifyDone();
        // After that message the stored port stays "3", while the new name is stored.
        QCOMPARE(value(*db, QStringLiteral("SELECT SerialPort FROM Port")).toString(),
                 QStringLiteral("3"));
        QCOMPARE(value(*db, QStringLiteral("SELECT Name FROM Instruments")).toString(),
                 QStringLiteral("Echo"));
    }

    void translatedParityStoresItsLetter() {
        // Language 1, with the units rebuilt for it.
        useChinese();
        mRTUnit::InitUnits();
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        // The caption must differ from the English text, or the checks below would not show that
        // the letter M is stored whatever the list shows.
        const QString mark = mdMultiLang::GetCaption(QStringLiteral("Mark"));
        QVERIFY(mark != QStringLiteral("Mark"));
        QCOMPARE(d.cmbParity->list(3), mark);
        QCOMPARE(d.SSTab1->TabTitle(1),
                 mdMultiLang::GetCaption(QStringLiteral("Channel Definition")));
        QVERIFY(d.SSTab1->TabTitle(1) != QStringLiteral("Channel Definition"));
        // Entry 3 is the translated "Mark"; Save stores the letter M.
        d.cmbParity->setListIndex(3);
        r.expectMsgBox(mdMultiLang::GetCaption(QStringLiteral(
                           "Instrument Name already exsits. Do you want to overwrite?")),
                       dialogs::vbYes, QStringLiteral("Monitor"));
        d.cmdSave->click();
        r.verifyDone();
        QCOMPARE(value(*db, QStringLiteral("SELECT Parity FROM Port")).toString(),
                 QStringLiteral("M"));
    }

    // Catalogue entries and units stored in English, dialog in Chinese: used
    // parameters leave the list, and a unit the catalogue cannot place in
    // this language is kept, not erased.
    void otherLanguageKeepsStoredUnitsAndPrunesList() {
        useChinese();
        mRTUnit::InitUnits();
        loadAlpha();
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        const QString depth = mdMultiLang::GetCaption(QStringLiteral("Depth"));
        QVERIFY(depth != QStringLiteral("Depth"));
        // The grid shows the translated caption of the stored name, and the list drops that
        // caption, leaving 5 entries.
        QCOMPARE(cell(d.sprInstrumentDef, 1, 2), depth);
        QVERIFY(!listEntries(d.lstDataNamelist).contains(depth));
        QCOMPARE(d.lstDataNamelist->listCount(), 5);
        // Read-back maps each caption back to its stored English name and finds its category, so m
        // keeps factor 0.3048 and klb stays as stored.
        d.ReadCurInstrumentDef();
        // Read back under the stored name, its category found in English.
        QCOMPARE(gChannelDefs[1].DataName, QStringLiteral("Depth"));
        QCOMPARE(gChannelDefs[1].DataUnit, QStringLiteral("m"));
        QCOMPARE(gChannelDefs[1].UnitCF, 0.3048f);
        QCOMPARE(gChannelDefs[2].DataUnit, QStringLiteral("klb"));
        QCOMPARE(gChannelDefs[3].DataName, QStringLiteral("DATE"));
        QCOMPARE(gChannelDefs[3].DataUnit, QString());
    }

    // -- What the dialog does not show stays stored --------------------------------

    // Modify, OK, Yes without an edit, the host in each language: every
    // column of the instrument's rows is as it was.
    void noEditSaveKeepsEveryColumn_data() { addLanguageRows(); }
    // The language rows come from addLanguageRows.
    void noEditSaveKeepsEveryColumn() {
        QFETCH(int, lang);
        auto demo = useDemoInstall();
        QVERIFY(demo);
        const QStringList before = storedInstruments(*demo);
        // One Instruments row, 11 Configration rows and one Port row.
        QCOMPARE(before.size(), 1 + 11 + 1);
        ScriptedResponder r;
        WindowFixture::setLanguage(lang);
        // The host is given the language and opens its connection. The main window it brings up is
        // then made to show the demo by its 300-character name.
        ComPtr<iOvix> host = iOvix::create();
        LONG language = lang;
        QCOMPARE(host->put_LangID(&language), S_OK);
        QCOMPARE(host->OvixConnection(), S_OK);
        frmOpen &w = frmOpen::get();
        w.cboInstrument->setListIndex(w.cboInstrument->findText(demoName()));
        QCOMPARE(gCurInstrument->UsedChannel(), int16_t(11));
        modifyOkYes(w, r);
        // Saving without an edit must leave every column of every row exactly as it was, including
        // the texts the dialog does not show.
        QCOMPARE(storedInstruments(*demo), before);
        // Disconnected last, after the comparison, so the host is still connected while it runs.
        QCOMPARE(host->Disconnect(), S_OK);
        r.verifyDone();
    }

    // An English host after the demo was saved with the host in Chinese gets
    // the same items as before: names, count and unit factors.
    void englishHostAfterSaveInChinese() {
        // The demo install is made current, with the two added channels.
        auto demo = useDemoInstall();
        QVERIFY(demo);
        ScriptedResponder r;
        gDisplayMode = NonDisplay;
        // Connects a host in the given language, shows the demo, optionally saves it through
        // Modify, OK and Yes, then records the item count and each item's name with its unit
        // factor. A failed connection returns an empty list, which then fails the comparisons.
        const auto hostItems = [&](int lang, bool modify) {
            QStringList items;
            WindowFixture::setLanguage(lang);
            ComPtr<iOvix> host = iOvix::create();
            LONG language = lang;
            host->put_LangID(&language);
            qorRTStrDll::DisplayType mode = qorRTStrDll::NonDisplay;
            if (FAILED(host->MakeConnection(&mode))) return items;
            frmOpen &w = frmOpen::get();
            w.cboInstrument->setListIndex(w.cboInstrument->findText(demoName()));
            if (modify) modifyOkYes(w, r);
            w.cmdOk->click();
            SHORT upbound = 0;
            host->get_DataArrayUpbound(&upbound);
            items << QString::number(upbound);
            for (int i = 1; i <= upbound; ++i)
                items << gRTData[size_t(i)]->name() + QLatin1Char(' ') +
                             QString::number(gRTData[size_t(i)]->unitCF());
            host->Disconnect();
            return items;
        };
        const QStringList before = hostItems(0, false);
        QCOMPARE(before.value(0), QStringLiteral("9")); // 11 channels less DATE and TIME
        hostItems(1, true);
        // After the save in Chinese, DATE and TIME are still stored under those names.
        QCOMPARE(
            value(*demo, QStringLiteral("SELECT COUNT(*) FROM Configration WHERE \"Data Name\" IN "
                                        "('DATE', 'TIME')"))
                .toInt(),
            2);
        // The English items after the save must equal those before it: same names, count and
        // factors.
        QCOMPARE(hostItems(0, false), before);
        r.verifyDone();
    }

    // Limit lines and descriptions belong to their channel: they follow it
    // when rows above it are removed or added, and a new channel has none.
    void limitsAndDescriptionsStayWithTheirChannel() {
        seedAlpha();
        // Limits and a description are stored for WOB and Depth, and copied into the shared state
        // below so that both agree.
        db->Execute(QStringLiteral("UPDATE Configration SET AllowedMax = 50, AllowedMin = 5, "
                                   "Description = 'Weight on bit' WHERE \"Data Name\" = 'WOB'"));
        db->Execute(QStringLiteral("UPDATE Configration SET AllowedMax = 4500, AllowedMin = 100 "
                                   "WHERE \"Data Name\" = 'Depth'"));
        loadAlpha();
        gChannelDefs[1].AllowedMax = 4500;
        gChannelDefs[1].AllowedMin = 100;
        gChannelDefs[2].AllowedMax = 50;
        gChannelDefs[2].AllowedMin = 5;
        gChannelDefs[2].Description = QStringLiteral("Weight on bit");
        const QStringList before = storedRows(*db, QStringLiteral("Configration"));
        ScriptedResponder r;
        frmConfig &d = openDialog(true);
        clickCell(d, 1, 4);
        // Depth leaves row 1, WOB and DATE move up, and the active row stays on row 1.
        d.cmdBack->click(); // Depth goes
        d.lstDataNamelist->setListIndex(
            int(listEntries(d.lstDataNamelist).indexOf(QStringLiteral("ROP"))));
        // ROP goes in at row 1, so WOB and DATE return to channels 2 and 3.
        d.cmdSelect->click(); // ROP comes in as channel 1
        r.expectMsgBox(QStringLiteral("Instrument Name already exsits. Do you want to overwrite?"),
                       dialogs::vbYes);
        d.cmdOk->click();
        r.verifyDone();
        const QStringList after = storedRows(*db, QStringLiteral("Configration"));
        QCOMPARE(after.size(), 3);
        // WOB's and DATE's rows are unchanged in every column, limits and description included;
        // ROP has zero limits, a NULL description and its category's first unit.
        QCOMPARE(after.mid(1), before.mid(1)); // WOB and DATE, as stored
        QCOMPARE(after.at(0), QStringLiteral("InstrumentKey=1\tChannel=1\tData Name='ROP'\t"
                                             "Unit='ft/h'\tYMax=0.0\tYMin=0.0\tAllowedMax=0.0\t"
                                             "AllowedMin=0.0\tDescription=NULL"));
    }

    // Add mode: the new instrument's channels take the catalogue's names,
    // whatever language shows them, and nothing of the instrument chosen
    // before.
    void addModeStoresCatalogueNamesOnly_data() {
        // lang selects the language in which the dialog shows the catalogue.
        QTest::addColumn<int>("lang");
        QTest::newRow("English") << 0;
        QTest::newRow("Chinese") << 1;
    }
    void addModeStoresCatalogueNamesOnly() {
        QFETCH(int, lang);
        if (lang == 1) useChinese();
        mRTUnit::InitUnits();
        seedAlpha();
        loadAlpha(); // Depth, with its description, is the shared state
        gChannelDefs[1].AllowedMax = 4500;
        ScriptedResponder r;
        gNewInstrument = true;
        // Key 0 marks no instrument as current; Alpha stays stored under key 1, so the new
        // instrument gets key 2.
        gInstrumentKey = 0;
        ResetInstrument();
        frmConfig &d = openDialog(false);
        QTest::keyClicks(d.txtInfo[0], QStringLiteral("Rig B"));
        for (const char *name : {"Depth", "DATE"}) {
            // Each entry is found by its caption in the current language, while the catalogue name
            // is what gets stored.
            const QString shown = mdMultiLang::GetCaption(QString::fromLatin1(name));
            d.lstDataNamelist->setListIndex(int(listEntries(d.lstDataNamelist).indexOf(shown)));
            QCOMPARE(d.selectedParameter(), shown);
            d.cmdSelect->click();
        }
        d.cmdOk->click();
        r.verifyDone();
        // quote() renders a NULL description as the text NULL.
        auto rs = db->OpenRecordset(QStringLiteral(
            "SELECT \"Data Name\", quote(Description), AllowedMax FROM Configration WHERE "
            "InstrumentKey = 2 ORDER BY rowid"));
        QStringList stored;
        for (; !rs->isEOF(); rs->MoveNext())
            stored << rs->field(0).toString() + QLatin1Char(' ') + rs->field(1).toString() +
                          QLatin1Char(' ') + rs->field(2).toString();
        // The second goes in at the active row, above the first.
        QCOMPARE(stored, QStringList({"DATE NULL 0", "Depth NULL 0"}));
    }

    // -- Cancel and the main window's doors --------------------------------------------

    void cancelChangesNothing() {
        seedAlpha();
        loadAlpha();
        ScriptedResponder r;
        // Modify mode, with the add flag explicitly cleared.
        gNewInstrument = false;
        frmConfig &d = openDialog(true);
        d.txtInfo[0]->setText(QStringLiteral("Changed"));
        d.cmbBaudRate->setListIndex(0);
        // Cancel reads nothing back: the shared name and baud stay as loaded, both flags clear,
        // and the stored row is unchanged.
        d.cmdCancel->click();
        QVERIFY(!frmConfig::isLoaded());
        QCOMPARE(gCurInstrument->InstrumentName(), QStringLiteral("Alpha"));
        QCOMPARE(gPort.BaudRate, QStringLiteral("2400"));
        QVERIFY(!gEditInstrument);
        QVERIFY(!gNewInstrument);
        QCOMPARE(value(*db, QStringLiteral("SELECT Name FROM Instruments")).toString(),
                 QStringLiteral("Alpha"));
    }

    // Escape typed into a box of the dialog, in its real modal loop, closes it
    // as Cancel does: nothing read back, nothing stored.
    void escapeCancels() {
        seedAlpha();
        ScriptedResponder r;
        // The dialog is opened through the main window's real Modify door, inside its modal loop.
        frmOpen &w = showMainWindow(QStringLiteral("Alpha"));
        bool typed = false;
        bool stillOpen = false;
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            d.txtInfo[0]->setFocus();
            QTest::keyClicks(d.txtInfo[0], QStringLiteral("Changed"));
            typed = d.txtInfo[0]->text().endsWith(QStringLiteral("Changed"));
            QTest::keyClick(d.txtInfo[0], Qt::Key_Escape);
            // Ends the loop for a dialog that ignored the key.
            if ((stillOpen = frmConfig::isLoaded())) d.cmdCancel->click();
        });
        w.mnuModify_Click(); // returns once the dialog's loop has ended
        QVERIFY(typed);
        QVERIFY(!stillOpen);
        QVERIFY(!frmConfig::isLoaded());
        QVERIFY(!gEditInstrument);
        QCOMPARE(gCurInstrument->InstrumentName(), QStringLiteral("Alpha"));
        // gMonitorDB is the main window's own connection, opened by showMainWindow.
        QCOMPARE(value(*gMonitorDB, QStringLiteral("SELECT Name FROM Instruments")).toString(),
                 QStringLiteral("Alpha"));
        r.verifyDone();
    }

    void mainWindowAddAndModify() {
        seedAlpha();
        ScriptedResponder r;
        frmOpen &w = showMainWindow(QStringLiteral("Alpha"));
        QCOMPARE(w.cboInstrument->text(), QStringLiteral("Alpha"));

        // Modify: the dialog opens modal, filled; Cancel closes it.
        bool seen = false;
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            // Modify opens the dialog modal and filled from the shown instrument, in edit mode
            // only.
            seen = d.isShownModal() && d.txtInfo[0]->text() == QStringLiteral("Alpha") &&
                   d.channelCount() == 3 && gEditInstrument && !gNewInstrument;
            d.cmdCancel->click();
        });
        w.mnuModify_Click();
        QVERIFY(seen);
        QVERIFY(!gEditInstrument);

        // Add: the dialog opens empty; OK after typing a name saves it.
        seen = false;
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            // Add opens the dialog empty on Com1, in add mode; entry 2 of the list is WOB.
            seen = d.txtInfo[0]->text().isEmpty() && d.channelCount() == 0 && gNewInstrument &&
                   d.cmbCommPort->text() == QStringLiteral("Com1");
            QTest::keyClicks(d.txtInfo[0], QStringLiteral("Foxtrot"));
            d.lstDataNamelist->setListIndex(2);
            d.cmdSelect->click();
            d.cmdOk->click();
        });
        w.mnuAdd_Click();
        QVERIFY(seen);
        QVERIFY(!frmConfig::isLoaded());
        // The new instrument takes key 2, with one channel row and one port row under it.
        QCOMPARE(count(*gMonitorDB, QStringLiteral("SELECT COUNT(*) FROM Instruments WHERE Name = "
                                                   "'Foxtrot'")),
                 1);
        QCOMPARE(count(*gMonitorDB,
                       QStringLiteral("SELECT COUNT(*) FROM Configration WHERE InstrumentKey = 2")),
                 1);
        QCOMPARE(count(*gMonitorDB, QStringLiteral("SELECT COUNT(*) FROM Port WHERE "
                                                   "InstrumentKey = 2")),
                 1);
        QVERIFY(!gNewInstrument);
        // The main window's list offers it at its next activation.
        w.runActivate();
        // The instrument list gains the new name only after runActivate.
        QVERIFY(w.cboInstrument->findText(QStringLiteral("Foxtrot")) >= 0);

        // The hidden Edit button fills the dialog before showing it.
        w.cboInstrument->setListIndex(0);
        seen = false;
        whenModal<frmConfig>(this, [&](frmConfig &d) {
            seen = d.txtInfo[0]->text() == QStringLiteral("Alpha");
            // Unloading ends the dialog's modal loop without saving.
            forms::Unload(d);
        });
        w.cmdEdit_Click();
        QVERIFY(seen);
        r.verifyDone();
    }
};

// QTEST_MAIN supplies main, creating the application object and running every private slot of the
// class.
QTEST_MAIN(TstFrmConfig)
#include "tst_frmconfig.moc"
