// The main window driven in-process: loading, activation, selection, the
// channel grid, the commands and the printed configuration report.

#include "cData.h"
#include "cInstrument.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/toolbar.h"
#include "forms/vb.h"
#include "frmComm.h"
#include "frmOpen.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "ovixConnect.h"
#include "pdftext.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "screenshots.h"
#include "scriptedresponder.h"
#include "windowfixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace mMonitor;
using namespace ovixtest;

namespace {

// Moves the grid's current cell to the given row and column, then reads that cell's text. Rows and
// columns count from 1, and row 0 is the caption row. The grid's cursor stays where this leaves
// it.
QString cell(grid::SpreadGrid *g, int row, int col) {
    g->setRow(row);
    g->setCol(col);
    return g->Text();
}

// Types text into a cell the way a user does and commits it with Enter.
bool editCell(grid::SpreadGrid *g, int row, int col, const QString &text) {
    // The grid counts rows and columns from 1 and QTableWidget counts from 0, hence the minus
    // ones. An empty cell gets an item first, because editItem needs one to open an editor.
    QTableWidgetItem *item = g->item(row - 1, col - 1);
    if (!item) {
        item = new QTableWidgetItem;
        g->setItem(row - 1, col - 1, item);
    }
    g->setCurrentCell(row - 1, col - 1);
    g->editItem(item);
    // The inline editor is a QLineEdit under the viewport. If none opened, the function returns
    // false so the caller's QVERIFY fails instead of typing into nothing.
    auto *editor = g->viewport()->findChild<QLineEdit *>();
    if (!editor) return false;
    // Selecting all first makes the typed text replace the old value instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits a finished edit from its event queue.
    QCoreApplication::processEvents();
    return true;
}

// The "<unset>" default tells a key that was never written apart from one written as an empty
// name, which okRemembersEvenAnEmptyName relies on.
QString setting() {
    return settings::GetSetting(QStringLiteral("qorOvix"), QStringLiteral("Instrument"),
                                QStringLiteral("Name"), QStringLiteral("<unset>"));
}

} // namespace

// Drives the open-instrument window in the test process. Before each test, init clears the shared
// globals, maps the pseudo-terminal as COM1 and opens a fresh monitor database. Each test then
// seeds rows, shows the window and scripts every expected message box or printer dialog on a
// ScriptedResponder. Finally it checks the globals, the grid and the stored rows.
class TstFrmOpen : public QObject {
    Q_OBJECT

private:
    // Owns the installed folder and hands out a fresh database for each test. Its static helpers
    // close windows and set the caption language.
    WindowFixture fx;
    // Made once for the whole run and mapped as COM1 before every test, so an OK that opens the
    // port finds a real serial line.
    std::unique_ptr<PtyPair> pty;
    // Replaced in init and released in cleanup, so no test sees another's rows.
    std::shared_ptr<dao::Database> db;

    // Alpha: two channels, port 9600,N,8,1, 1 s. Bravo: DATE with no unit and
    // no Y range, port 4800,E,7,1, 2 s; no manufacturer.
    void seed() {
        // The three trailing numbers are the shown channel count, the used channel count and the
        // poll period in seconds. Alpha shows 4 channels in the label and report, loads 2, and its
        // timer runs at 1000 ms.
        addInstrument(*db, 1, QStringLiteral("Alpha"), QStringLiteral("A-1"),
                      QStringLiteral("Maker A"), 4, 2, 1);
        addChannels(*db, 1,
                    {{QStringLiteral("Depth"), QStringLiteral("m"), 5000, 0},
                     {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0}});
        addPort(*db, 1);
        // A Null manufacturer, which the label later shows as empty.
        addInstrument(*db, 2, QStringLiteral("Bravo"), QStringLiteral("B-2"), QVariant(), 3, 3, 2);
        addChannels(*db, 2,
                    {{QStringLiteral("DATE"), QVariant(), QVariant(), QVariant()},
                     {QStringLiteral("Torque"), QStringLiteral("ft-lb"), 30000, 0},
                     {QStringLiteral("RPM"), QStringLiteral("rpm"), 200, 0}});
        addPort(*db, 2, QStringLiteral("4800"), QStringLiteral("E"), QStringLiteral("7"));
    }

    // Show runs the window's activation, which fills the list and loads any remembered instrument.
    // Each test therefore seeds and remembers a name before calling this.
    frmOpen &openWindow() {
        frmOpen &w = frmOpen::get();
        w.Show();
        return w;
    }

    // Linear scan of the list. It returns the first match, or -1 when the name is absent.
    int indexOf(frmOpen &w, const QString &name) {
        for (int i = 0; i < w.cboInstrument->listCount(); ++i)
            if (w.cboInstrument->list(i) == name) return i;
        return -1;
    }

    // Rowids change when rows are deleted and inserted again even with equal values. Comparing
    // them shows whether OK rewrote the channel rows.
    QList<qint64> configRowids(int key) {
        QList<qint64> ids;
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT rowid AS id FROM Configration WHERE InstrumentKey = ?"), {key});
        while (!rs->isEOF()) {
            ids << rs->field(QStringLiteral("id")).toLongLong();
            rs->MoveNext();
        }
        return ids;
    }

    // The table name is spliced in with %1 because a placeholder cannot name a table. Only fixed
    // names are passed.
    int rowsOf(const QString &table, int key) {
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE InstrumentKey = ?").arg(table),
            {key});
        return rs->field(QStringLiteral("n")).toInt();
    }

private slots:
    // Runs once. The empty install and the pseudo-terminal serve every test.
    void initTestCase() {
        QVERIFY(!fx.install(Install::Empty).isEmpty());
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
    }

    // The shared state is reset first, so an instrument key, comm settings or display mode from an
    // earlier test cannot reach the new window.
    void init() {
        ResetSharedStateForTests();
        pty->mapAsCom1();
        db = fx.freshMonitor();
        QVERIFY(db);
    }

    void cleanup() {
        // The main window, and whatever OK or a command opened.
        QVERIFY(WindowFixture::closeWindows());
        // The database handle is dropped only after the windows close.
        db.reset();
    }

    void cleanupTestCase() {
        ResetSharedStateForTests();
        pty.reset();
    }

    // With no remembered name, nothing is selected. All 12×5 cells stay empty, the channel label
    // reads "0", Single and Multiple stay off and only OK is usable.
    void firstStartWithoutRememberedName() {
        seed();
        ScriptedResponder r;
        frmOpen &w = openWindow();
        QCOMPARE(w.cboInstrument->listCount(), 2);
        QCOMPARE(w.cboInstrument->listIndex(), -1);
        QCOMPARE(w.cboInstrument->text(), QString());
        QCOMPARE(w.lblManufacturer->text(), QString());
        QCOMPARE(w.lblInstrumentID->text(), QString());
        QCOMPARE(w.lblNoChannel->text(), QStringLiteral("0"));
        for (int row = 1; row <= 12; ++row)
            for (int col = 1; col <= 5; ++col)
                QCOMPARE(cell(w.sprChannelDef, row, col), QString());
        QVERIFY(!w.mnuSingle->isEnabled());
        QVERIFY(!w.mnuMultiple->isEnabled());
        QVERIFY(w.cmdOk->isEnabled());

        // English captions equal their keys, trailing blanks included.
        QCOMPARE(w.windowTitle(), QStringLiteral("Ovix"));
        QCOMPARE(w.Frame1->title(), QStringLiteral("Instrument "));
        QCOMPARE(cell(w.sprChannelDef, 0, 4), QStringLiteral("Ymax "));
        QCOMPARE(cell(w.sprChannelDef, 0, 5), QStringLiteral("Ymin "));
        // Toolbar button 5 is the Print button. Its key is the caption, which in English is
        // "Print".
        QCOMPARE(w.Toolbar1->Buttons(5)->Key(), QStringLiteral("Print"));

        // Design state: what is hidden stays hidden.
        for (QPushButton *b : {w.cmdNew, w.cmdDelete, w.cmdEdit})
            QVERIFY(!b->isVisibleTo(&w));
        QVERIFY(w.cmdOk->isVisible());
        QVERIFY(!w.mnuPreview->isVisible());
        QVERIFY(!w.mnuEditor->isVisible() && !w.mnuEditor->isEnabled());
        QVERIFY(!w.sp3->isVisible());
        QVERIFY(!w.mnuReport->menuAction()->isVisible());
        QVERIFY(!w.mnuDaily->isEnabled());
        QVERIFY(!w.mnuHelp->menuAction()->isVisible());
        QVERIFY(w.mnuPortSet->isVisible());

        // The tab order: list, grid, OK, Cancel, and round again.
        QList<QWidget *> tabStops;
        // Walks the focus chain from the combo and keeps widgets that take Tab focus, are visible
        // and enabled, and have no focus proxy. The cap of 10 ends the walk if the chain never
        // comes back to the combo.
        QWidget *x = w.cboInstrument;
        do {
            if ((x->focusPolicy() & Qt::TabFocus) && !x->focusProxy() && x->isVisibleTo(&w) &&
                x->isEnabled())
                tabStops << x;
            x = x->nextInFocusChain();
        } while (x != w.cboInstrument && tabStops.size() < 10);
        QCOMPARE(tabStops,
                 (QList<QWidget *>{w.cboInstrument, w.sprChannelDef, w.cmdOk, w.cmdCancel}));
        r.verifyDone();
    }

    void rememberedName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("count");
        // "present" loads Bravo (key 2, three channels). "absent" names no row, so the key stays 0
        // while the combo still shows the typed name.
        QTest::addRow("present") << "Bravo" << 2 << "B-2"
                                 << "3";
        QTest::addRow("absent") << "Zulu" << 0 << ""
                                << "0";
    }
    void rememberedName() {
        QFETCH(QString, name);
        QFETCH(int, key);
        seed();
        rememberInstrument(name);
        ScriptedResponder r;
        frmOpen &w = openWindow();
        // A key of 0 means no instrument was loaded.
        QCOMPARE(gInstrumentKey, key);
        QCOMPARE(w.cboInstrument->text(), name);
        QTEST(w.lblInstrumentID->text(), "id");
        QTEST(w.lblNoChannel->text(), "count");
        QCOMPARE(w.lblManufacturer->text(), QString()); // Bravo's is Null
        QCOMPARE(w.mnuSingle->isEnabled(), key != 0);
        QCOMPARE(w.mnuMultiple->isEnabled(), key != 0);
        if (key) {
            // A successful load leaves focus on OK.
            QCOMPARE(w.focusWidget(), w.cmdOk);
            // A Null unit shows empty, a Null Y maximum shows 0.
            QCOMPARE(cell(w.sprChannelDef, 1, 1), QStringLiteral("1"));
            QCOMPARE(cell(w.sprChannelDef, 1, 2), QStringLiteral("DATE"));
            QCOMPARE(cell(w.sprChannelDef, 1, 3), QString());
            QCOMPARE(cell(w.sprChannelDef, 1, 4), QStringLiteral("0"));
            QCOMPARE(cell(w.sprChannelDef, 2, 2), QStringLiteral("Torque"));
            QCOMPARE(cell(w.sprChannelDef, 2, 3), QStringLiteral("ft-lb"));
            QCOMPARE(cell(w.sprChannelDef, 2, 4), QStringLiteral("30000"));
            // Bravo has three channels, so row 4 stays empty.
            QCOMPARE(cell(w.sprChannelDef, 4, 2), QString());
            // The port row is joined as baud, parity, data bits and stop bits.
            QCOMPARE(gCommSettings, QStringLiteral("4800,E,7,1"));
        } else {
            QCOMPARE(cell(w.sprChannelDef, 1, 2), QString());
        }
        r.verifyDone();
    }

    // The activation matches the exact case; the selection's query does not
    // and takes the first row.
    void namesDifferingInCase_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        // "RIG" matches the second row exactly. The name query then takes the first row, "rig", so
        // key 1 loads and the combo shows "rig". "Rig" matches no list entry, so nothing loads.
        QTest::addRow("same case as the second row") << "RIG" << 1 << "rig";
        QTest::addRow("case of neither row") << "Rig" << 0 << "Rig";
    }
    void namesDifferingInCase() {
        QFETCH(QString, remembered);
        addInstrument(*db, 1, QStringLiteral("rig"), QStringLiteral("lower"), QVariant(), 1, 1, 1);
        addChannels(*db, 1, {{QStringLiteral("Depth"), QStringLiteral("m"), 100, 0}});
        addPort(*db, 1);
        addInstrument(*db, 2, QStringLiteral("RIG"), QStringLiteral("upper"), QVariant(), 1, 1, 1);
        addPort(*db, 2);
        rememberInstrument(remembered);
        ScriptedResponder r;
        frmOpen &w = openWindow();
        QTEST(gInstrumentKey, "key");
        QTEST(w.cboInstrument->text(), "text");
        // The ID label is filled only when a key was loaded.
        QCOMPARE(w.lblInstrumentID->text(), gInstrumentKey ? QStringLiteral("lower") : QString());
        r.verifyDone();
    }

    // Two rows share a name but not a port: 9600 for key 1 and 4800 for key 2. The comm settings
    // therefore show which port row was read.
    void twoRowsOfOneName() {
        addInstrument(*db, 1, QStringLiteral("Twin"), QStringLiteral("first"), QVariant(), 1, 0, 1);
        addPort(*db, 1);
        addInstrument(*db, 2, QStringLiteral("Twin"), QStringLiteral("second"), QVariant(), 1, 0,
                      1);
        addPort(*db, 2, QStringLiteral("4800"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        QCOMPARE(w.cboInstrument->listCount(), 2);
        QCOMPARE(w.cboInstrument->list(1), QStringLiteral("Twin"));
        // Picking the second "Twin" still loads key 1, because the selection looks the instrument
        // up by name.
        w.cboInstrument->setListIndex(1);
        QCOMPARE(gInstrumentKey, 1);
        QCOMPARE(w.lblInstrumentID->text(), QStringLiteral("first"));
        QCOMPARE(gCommSettings, QStringLiteral("9600,N,8,1"));
        r.verifyDone();
    }

    // Loading stops at the first bad channel row with one message: the rows
    // before it stay loaded, the bad row and the rest stay empty.
    void badChannelRows_data() {
        QTest::addColumn<int>("used");
        QTest::addColumn<QVariant>("secondName");
        QTest::addColumn<QString>("secondChannel");
        // With used 2 and three rows, the third row stops the load, so C5 and C7 stay loaded. With
        // used 3, the nameless second row stops it, and its channel cell reads "0".
        QTest::addRow("more rows than UsedChannel") << 2 << QVariant(QStringLiteral("C7")) << "2";
        QTest::addRow("a row without a name") << 3 << QVariant() << "0";
    }
    void badChannelRows() {
        QFETCH(int, used);
        QFETCH(QVariant, secondName);
        addInstrument(*db, 1, QStringLiteral("Over"), QStringLiteral("O"), QVariant(), 3, used, 1);
        addChannels(*db, 1,
                    {{QStringLiteral("C5"), QVariant(), 1, 0, 5},
                     {secondName, QVariant(), 2, 0, 7},
                     {QStringLiteral("C9"), QVariant(), 3, 0, 9}});
        addPort(*db, 1);
        rememberInstrument(QStringLiteral("Over"));
        ScriptedResponder r;
        r.expectMsgBox(QStringLiteral("Error in opening configration data."), dialogs::vbOK,
                       QStringLiteral("Monitor"));
        frmOpen &w = openWindow();
        r.verifyDone();
        // Stored channel numbers 5 and 7 are shown as 1 and 2, in stored order.
        QCOMPARE(cell(w.sprChannelDef, 1, 1), QStringLiteral("1"));
        QCOMPARE(cell(w.sprChannelDef, 1, 2), QStringLiteral("C5"));
        QTEST(cell(w.sprChannelDef, 2, 1), "secondChannel");
        QCOMPARE(cell(w.sprChannelDef, 2, 2), secondName.toString());
        QCOMPARE(cell(w.sprChannelDef, 3, 2), QString());
        // The channel table counts from 1 and is sized by UsedChannel, wherever loading stopped.
        // For example, used 2 gives 3 entries.
        QCOMPARE(gChannelDefs.size(), size_t(used + 1));
    }

    // A user's pick from the dropped-down list loads the instrument once.
    void pickFromTheListLoadsOnce() {
        addInstrument(*db, 1, QStringLiteral("Over"), QStringLiteral("O"), QVariant(), 3, 1, 1);
        addChannels(
            *db, 1,
            {{QStringLiteral("C5"), QVariant(), 1, 0}, {QStringLiteral("C7"), QVariant(), 2, 0}});
        addPort(*db, 1);
        ScriptedResponder r;
        frmOpen &w = openWindow();
        r.expectMsgBox(QStringLiteral("Error in opening configration data."), dialogs::vbOK,
                       QStringLiteral("Monitor"));
        w.cboInstrument->showPopup();
        QAbstractItemView *view = w.cboInstrument->view();
        // The popup shows and hides through the event loop, hence the QTRY waits.
        QTRY_VERIFY(view->isVisible());
        const QModelIndex entry = view->model()->index(0, 0);
        view->setCurrentIndex(entry);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        r.verifyDone();
        QCOMPARE(gInstrumentKey, 1);
        QCOMPARE(cell(w.sprChannelDef, 1, 2), QStringLiteral("C5"));
    }

    // NoPort has no Port row. Alpha is picked first so there are settings to keep. Picking NoPort
    // then raises one message, sets the key to 3 and leaves the comm settings and gPort as Alpha
    // left them.
    void missingPortRowKeepsPreviousSettings() {
        seed();
        addInstrument(*db, 3, QStringLiteral("NoPort"), QStringLiteral("N"), QVariant(), 1, 0, 1);
        ScriptedResponder r;
        frmOpen &w = openWindow();
        w.cboInstrument->setListIndex(indexOf(w, QStringLiteral("Alpha")));
        QCOMPARE(gCommSettings, QStringLiteral("9600,N,8,1"));
        r.expectMsgBox(QStringLiteral("No current record."), dialogs::vbOK, dialogs::productName());
        w.cboInstrument->setListIndex(indexOf(w, QStringLiteral("NoPort")));
        r.verifyDone();
        QCOMPARE(gInstrumentKey, 3);
        QCOMPARE(gCommSettings, QStringLiteral("9600,N,8,1"));
        QCOMPARE(gPort.BaudRate, QStringLiteral("9600"));
    }

    // An empty catalogue is no failure; a query that fails is reported.
    void emptyCatalogue() {
        ScriptedResponder r;
        frmOpen &w = openWindow();
        QCOMPARE(w.cboInstrument->listCount(), 0);
        w.Hide();
        // Hide and Show run the activation a second time. An empty catalogue must stay empty
        // without any message.
        w.Show(); // a second activation
        QCOMPARE(w.cboInstrument->listCount(), 0);
        r.verifyDone();

        // Dropping the table makes the list query fail. Running a query on it directly yields the
        // database's own description, so the expected text is not written into the test.
        db->Execute(QStringLiteral("DROP TABLE Instruments"));
        QString description;
        try {
            db->OpenRecordset(QStringLiteral("SELECT * FROM Instruments ORDER BY rowid"));
        } catch (const vb::Error &e) {
            description = e.description();
        }
        QVERIFY(!description.isEmpty());
        r.expectMsgBox(description);
        w.RefreshInstrumentList();
        r.verifyDone();
    }

    // Keys go where the keyboard sends them: to the focused combo. What is
    // typed over the shown instrument changes nothing, so Delete removes the
    // instrument shown, not one whose name was typed.
    void typingIntoTheListIsDiscarded() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        // Key clicks only reach the focus widget once the window is active and the combo holds
        // focus, hence the two waits.
        w.activateWindow();
        QTRY_VERIFY(w.isActiveWindow());
        w.cboInstrument->setFocus();
        QTRY_VERIFY(w.cboInstrument->hasFocus());
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, Qt::Key_End);
        // End followed by five backspaces erases the five letters of "Alpha" before "Bravo" is
        // typed.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(focused, Qt::Key_Backspace);
        QTest::keyClicks(focused, QStringLiteral("Bravo"));
        QCOMPARE(w.cboInstrument->text(), QStringLiteral("Alpha"));
        QCOMPARE(w.cboInstrument->lineEdit()->text(), QStringLiteral("Alpha"));
        QCOMPARE(gInstrumentKey, 1);

        r.expectMsgBox(QStringLiteral("Do you really want to delete this instrument configration?"),
                       dialogs::vbYes, dialogs::productName());
        w.mnuDelete->trigger();
        r.verifyDone();
        // Only key 1's rows go. Bravo keeps its instrument row, its three channel rows and its
        // port row.
        QCOMPARE(rowsOf(QStringLiteral("Instruments"), 1), 0);
        QCOMPARE(rowsOf(QStringLiteral("Configration"), 1), 0);
        QCOMPARE(rowsOf(QStringLiteral("Instruments"), 2), 1);
        QCOMPARE(rowsOf(QStringLiteral("Configration"), 2), 3);
        QCOMPARE(rowsOf(QStringLiteral("Port"), 2), 1);
    }

    void openDropsTheListDown() {
        seed();
        ScriptedResponder r;
        frmOpen &w = openWindow();
        w.mnuOpen->trigger();
        QTRY_VERIFY(w.cboInstrument->view()->isVisible());
        // The popup is closed before cleanup closes the windows.
        w.cboInstrument->hidePopup();
    }

    void gridEditMarksUnsaved() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        QVERIFY(w.channelsSaved());
        QVERIFY(editCell(w.sprChannelDef, 1, 4, QStringLiteral("1234")));
        // Grid row 1 maps to channel 1, so the typed 1234 lands in gChannelDefs.at(1).
        QCOMPARE(gChannelDefs.at(1).YMax, 1234.0f);
        QVERIFY(!w.channelsSaved());
        // Another instrument leaves the mark as it is.
        w.cboInstrument->setListIndex(indexOf(w, QStringLiteral("Bravo")));
        QVERIFY(!w.channelsSaved());
        // A locked column takes no edit.
        QVERIFY(!(w.sprChannelDef->item(0, 1)->flags() & Qt::ItemIsEditable));
    }

    // A Y bound no single holds is refused as typed, with the message for
    // numbers the window cannot take; the cell, the channel and the file keep
    // what they held.
    void yBoundNoSingleHoldsIsRefused() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        r.expectMsgBox(QStringLiteral("YMax and YMin must be numbers!"));
        // 1e39 is above the largest single, about 3.4e38, so the value cannot be stored in a
        // float.
        QVERIFY(editCell(w.sprChannelDef, 1, 4, QStringLiteral("1e39")));
        // The refusal's message box comes through the event loop, so the test waits for the
        // responder to finish.
        QTRY_VERIFY(r.done());
        r.verifyDone();
        // The refused editor is still open. Escape closes it, and flushing deferred deletes
        // removes it so the next editCell cannot find the old QLineEdit.
        QTest::keyClick(w.sprChannelDef->viewport()->findChild<QLineEdit *>(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // closed editor
        QCOMPARE(cell(w.sprChannelDef, 1, 4), QStringLiteral("5000"));
        // Editing row 2 makes OK write. This shows row 1's stored 5000 survived a real save.
        QVERIFY(editCell(w.sprChannelDef, 2, 4, QStringLiteral("70")));
        w.cmdOk->click();
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT YMax FROM Configration WHERE InstrumentKey = 1 ORDER BY rowid"));
        QCOMPARE(rs->field(QStringLiteral("YMax")).toDouble(), 5000.0);
        rs->MoveNext();
        QCOMPARE(rs->field(QStringLiteral("YMax")).toDouble(), 70.0);
        r.verifyDone();
    }

    void okWritesOnlyAfterAnEdit() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        const QList<qint64> stored = configRowids(1);
        // Without an edit, OK hides the window and leaves the stored rowids as they were.
        w.cmdOk->click();
        QVERIFY(!w.isVisible());
        QCOMPARE(configRowids(1), stored);

        w.Show();
        QVERIFY(editCell(w.sprChannelDef, 1, 4, QStringLiteral("1234")));
        w.cmdOk->click();
        // After an edit, OK writes Alpha's two rows again, so their rowids change.
        const QList<qint64> rewritten = configRowids(1);
        QCOMPARE(rewritten.size(), 2);
        QVERIFY(rewritten != stored);
        auto rs = db->OpenRecordset(
            QStringLiteral("SELECT YMax FROM Configration WHERE InstrumentKey = 1 ORDER BY rowid"));
        QCOMPARE(rs->field(QStringLiteral("YMax")).toDouble(), 1234.0);

        w.Show();
        // A third OK without a new edit keeps the rewritten rowids, so the save cleared the
        // unsaved mark.
        w.cmdOk->click();
        QCOMPARE(configRowids(1), rewritten);
        r.verifyDone();
    }

    // A channel past the grid's twelve rows keeps its Y range through a grid
    // edit and the OK that saves it.
    void channelsPastTheGridKeepTheirRanges() {
        // Thirteen channels against a 12-row grid. Channel i has YMax 100·i and YMin i, so channel
        // 13 holds 1300 and 13.
        addInstrument(*db, 1, QStringLiteral("Wide"), QStringLiteral("W"), QVariant(), 13, 13, 1);
        QList<Channel> channels;
        for (int i = 1; i <= 13; ++i)
            channels.push_back({QStringLiteral("P%1").arg(i), QVariant(), 100 * i, i});
        addChannels(*db, 1, channels);
        addPort(*db, 1);
        rememberInstrument(QStringLiteral("Wide"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        // The edit touches row 1 only. Channel 13 must still hold its range in memory and after
        // the save.
        QVERIFY(editCell(w.sprChannelDef, 1, 4, QStringLiteral("7")));
        QCOMPARE(gChannelDefs.at(13).YMax, 1300.0f);
        QCOMPARE(gChannelDefs.at(13).YMin, 13.0f);
        w.cmdOk->click();
        auto rs = db->OpenRecordset(QStringLiteral("SELECT YMax, YMin FROM Configration WHERE "
                                                   "InstrumentKey = 1 AND \"Data Name\" = 'P13'"));
        QCOMPARE(rs->field(QStringLiteral("YMax")).toDouble(), 1300.0);
        QCOMPARE(rs->field(QStringLiteral("YMin")).toDouble(), 13.0);
        r.verifyDone();
    }

    // A second OK starts the instrument picked since on the open port: its
    // line and its poll period.
    void okTwiceStartsThePickedLine() {
        seed();
        // A pseudo-terminal keeps eight data bits and no parity.
        db->Execute(QStringLiteral(
            "UPDATE Port SET Parity = 'N', DataBit = '8', StopBit = '2' WHERE InstrumentKey = 2"));
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        // The first OK loads the comm window and opens the port with Alpha's line. Its 1 s period
        // becomes a 1000 ms timer and its two channels give an upper bound of 2.
        w.cmdOk->click();
        QVERIFY(frmComm::isLoaded());
        frmComm *comm = &frmComm::get();
        QVERIFY(comm->Comm1.PortOpen());
        QCOMPARE(comm->Comm1.Settings(), QStringLiteral("9600,N,8,1"));
        QCOMPARE(comm->DataComingTimer.interval(), 1000);
        QCOMPARE(gDataArrayUpbound, int16_t(2));
        QCOMPARE(setting(), QStringLiteral("Alpha"));

        w.Show();
        w.cboInstrument->setListIndex(indexOf(w, QStringLiteral("Bravo")));
        QCOMPARE(gCommSettings, QStringLiteral("4800,N,8,2"));
        w.cmdOk->click();
        // The second OK reuses the same comm window and applies the new line and the 2000 ms
        // period of Bravo's 2 s.
        QCOMPARE(&frmComm::get(), comm);
        QVERIFY(comm->Comm1.PortOpen());
        QCOMPARE(comm->Comm1.Settings(), QStringLiteral("4800,N,8,2"));
        QCOMPARE(comm->DataComingTimer.interval(), 2000);
        QVERIFY(comm->DataComingTimer.enabled());
        QCOMPARE(gChannelCount, int16_t(3));
        // Bravo's three channels are one DATE and two host items, so the bound stays 2 and the
        // date-time count is 1.
        QCOMPARE(gDataArrayUpbound, int16_t(2)); // DATE is no host item
        QCOMPARE(gDateTimeCount, int16_t(1));
        QCOMPARE(setting(), QStringLiteral("Bravo"));
        r.verifyDone();
    }

    // Every host item carries its unit's factor from the catalogue, whatever
    // the language and however the unit was stored; the factor is no column.
    void hostItemsCarryUnitFactors_data() { addLanguageRows(); }
    // Depth, ROP and Torque get unit categories and Gas gets none. The instrument has DATE plus
    // five channels, so the bound is 5.
    void hostItemsCarryUnitFactors() {
        QFETCH(int, lang);
        QVERIFY(copyShippedCaptions(fx.folder()));
        for (const auto &[name, category] :
             {std::pair{"Depth", "Length/Diameter"}, {"ROP", "Rop"}, {"Torque", "Torque"}})
            db->Execute(QStringLiteral("INSERT INTO DataItemList (\"Data Name\", \"Unit "
                                       "Category\") VALUES (?, ?)"),
                        {QString::fromLatin1(name), QString::fromLatin1(category)});
        db->Execute(QStringLiteral("INSERT INTO DataItemList (\"Data Name\") VALUES ('Gas')"));
        addInstrument(*db, 1, QStringLiteral("Units"), QStringLiteral("U"), QVariant(), 6, 6, 1);
        addChannels(*db, 1,
                    {{QStringLiteral("DATE"), QVariant(), QVariant(), QVariant()},
                     {QStringLiteral("Depth"), QStringLiteral("m"), 5000, 0},
                     {QStringLiteral("ROP"), QStringLiteral("ft/min"), 10, 0},
                     {QStringLiteral("Torque"), QStringLiteral("N-m"), 40000, 0},
                     {QStringLiteral("Gas"), QStringLiteral("%"), 100, 0},
                     {QStringLiteral("Depth"), QStringLiteral("furlong"), 5, 0}});
        addPort(*db, 1);
        rememberInstrument(QStringLiteral("Units"));
        WindowFixture::setLanguage(lang);
        ScriptedResponder r;
        frmOpen &w = openWindow();
        w.cmdOk->click();
        QCOMPARE(gDataArrayUpbound, int16_t(5));
        QList<float> factors;
        for (int i = 1; i <= gDataArrayUpbound; ++i)
            factors << gRTData[size_t(i)]->unitCF();
        // m, ft/min in Rop, N-m; no category and an unknown unit give none.
        QCOMPARE(factors, (QList<float>{0.3048f, float(1.0 / 60), 1.35582f, 0.0f, 0.0f}));
        QCOMPARE(gRTData[1]->unit(), QStringLiteral("m"));
        r.verifyDone();
    }

    void okInNonDisplayShowsNoWindow() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        // Set before opening, so OK takes the path that shows no window.
        gDisplayMode = NonDisplay;
        ScriptedResponder r;
        frmOpen &w = openWindow();
        w.cmdOk->click();
        QVERIFY(frmComm::isLoaded());
        // The comm window is loaded yet hidden, and so is every other top-level window.
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
        r.verifyDone();
    }

    void okRemembersEvenAnEmptyName() {
        seed();
        ScriptedResponder r;
        frmOpen &w = openWindow();
        QCOMPARE(setting(), QStringLiteral("<unset>"));
        // The port opens with the default settings text a display window
        // would have left.
        gCommSettings = QStringLiteral("9600,N,8,1");
        w.cmdOk->click();
        // An empty selection is written over the unset key as an empty name, and no host items are
        // loaded.
        QCOMPARE(setting(), QString());
        QCOMPARE(gDataArrayUpbound, int16_t(0));
        r.verifyDone();
    }

    void deleteAsks_data() {
        QTest::addColumn<int>("answer");
        // No and Cancel both leave every row in place. Only Yes deletes.
        QTest::addRow("No") << int(dialogs::vbNo);
        QTest::addRow("Cancel") << int(dialogs::vbCancel);
        QTest::addRow("Yes") << int(dialogs::vbYes);
    }
    void deleteAsks() {
        QFETCH(int, answer);
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        r.expectMsgBox(QStringLiteral("Do you really want to delete this instrument configration?"),
                       answer, dialogs::productName());
        w.mnuDelete->trigger();
        r.verifyDone();
        const bool deleted = answer == dialogs::vbYes;
        // After Yes, the list drops to Bravo alone. The labels and grid clear, and the channel
        // label ends empty rather than "0".
        QCOMPARE(w.cboInstrument->listCount(), deleted ? 1 : 2);
        QCOMPARE(indexOf(w, QStringLiteral("Alpha")) >= 0, !deleted);
        QCOMPARE(rowsOf(QStringLiteral("Instruments"), 1), deleted ? 0 : 1);
        QCOMPARE(rowsOf(QStringLiteral("Configration"), 1), deleted ? 0 : 2);
        QCOMPARE(rowsOf(QStringLiteral("Port"), 1), deleted ? 0 : 1);
        QCOMPARE(rowsOf(QStringLiteral("Instruments"), 2), 1);
        QCOMPARE(w.cboInstrument->text(), deleted ? QString() : QStringLiteral("Alpha"));
        QCOMPARE(w.lblManufacturer->text(), deleted ? QString() : QStringLiteral("Maker A"));
        QCOMPARE(w.lblNoChannel->text(), deleted ? QString() : QStringLiteral("4"));
        QCOMPARE(cell(w.sprChannelDef, 1, 2), deleted ? QString() : QStringLiteral("Depth"));
    }

    // The printer dialog's Cancel cancels the print, from the menu and from
    // the toolbar alike; the toolbar's button ends released.
    void printFromMenuOrToolbar_data() {
        QTest::addColumn<bool>("toolbar");
        QTest::addColumn<bool>("accept");
        QTest::addRow("menu") << false << true;
        QTest::addRow("menu, cancelled") << false << false;
        QTest::addRow("toolbar") << true << true;
        QTest::addRow("toolbar, cancelled") << true << false;
    }
    void printFromMenuOrToolbar() {
        QFETCH(bool, toolbar);
        QFETCH(bool, accept);
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        // Each data row writes its own file, removed first, so the exists check reflects only this
        // run.
        const QString pdf = fx.path(QStringLiteral("report-%1.pdf").arg(QTest::currentDataTag()));
        QFile::remove(pdf);
        if (accept)
            r.expectPrinter(pdf);
        else
            r.expectPrinterCancel();
        if (toolbar) {
            // The button is pressed by hand before the trigger, which shows the print handler
            // releases it.
            w.Toolbar1->Buttons(5)->setValue(forms::tbrPressed);
            w.Toolbar1->Buttons(5)->action()->trigger();
            QCOMPARE(w.Toolbar1->Buttons(5)->Value(), int(forms::tbrUnpressed));
        } else {
            w.mnuPrint->trigger();
        }
        r.verifyDone();
        // A cancelled printer dialog writes no file.
        QCOMPARE(QFile::exists(pdf), accept);
        if (accept) QVERIFY(pdfText(pdf).contains(QStringLiteral("Instrument Name: Alpha")));
    }

    void printedReport() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        const QString pdf = fx.path(QStringLiteral("report.pdf"));
        r.expectPrinter(pdf);
        w.mnuPrint->trigger();
        r.verifyDone();
        // Kept under the build folder for a look.
        keepForViewing(pdf, QStringLiteral("configuration-report.pdf"));
        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), "pdftotext gave nothing");
        // pdftotext gives one text line per printed line, so each pattern is tried against every
        // line.
        const QStringList lines = text.split(QLatin1Char('\n'));
        auto hasLine = [&](const QString &pattern) {
            const QRegularExpression re(pattern);
            for (const QString &l : lines)
                if (re.match(l).hasMatch()) return true;
            return false;
        };
        QVERIFY2(hasLine(QStringLiteral("^\\s*QOR Ovix\\s*$")), qPrintable(text));
        QVERIFY(hasLine(QStringLiteral("^\\s*General Information\\s*$")));
        QVERIFY(hasLine(QStringLiteral("Instrument Name: Alpha\\s*$")));
        QVERIFY(hasLine(QStringLiteral("Manufacter:\\s+Maker A\\s*$")));
        QVERIFY(hasLine(QStringLiteral("Tatol Channels:\\s+4\\s*$")));
        QVERIFY(hasLine(QStringLiteral("ID Number:\\s+A-1\\s*$")));
        // The footer's date uses the same "ddddd" format as the report.
        const QString date = vb::Format(QDateTime::currentDateTime(), QStringLiteral("ddddd"));
        // The footer text is matched exactly as built, with the date running straight into
        // "using".
        QVERIFY2(text.contains(QStringLiteral("Printed on ") + date +
                               QStringLiteral("using Ovix ") + QChar(169) +
                               QStringLiteral("Ovix monitoring")),
                 qPrintable(text));
        // A line holding only "1" is the page number that the footer's /p gives.
        QVERIFY(hasLine(QStringLiteral("^\\s*1\\s*$"))); // the page number
        // The page texts exactly as given to the grid, codes and blanks included.
        const grid::SpreadGrid &g = *w.sprChannelDef;
        // Compared to the exact string the grid received. The /f, /c and /n codes set font,
        // centring and line breaks in the printed header.
        QCOMPARE(g.PageHeader,
                 QStringLiteral(" /fz\"12\" /fb1/fs1/f1/cQOR Ovix/n/f1/cGeneral Information/n/f0/n"
                                "      Instrument Name: Alpha/n"
                                "     Manufacter:        Maker A/n"
                                "     Tatol Channels:   4/n"
                                "     ID Number:         A-1/n"));
        QCOMPARE(g.PageFooter, QStringLiteral(" /fz\"10\" /fb1/fs1/cPrinted on ") + date +
                                   QStringLiteral("using Ovix ") + QChar(169) +
                                   QStringLiteral("Ovix monitoring/n/n/c/p"));
        QVERIFY(g.PrintOutline && !g.PrintShading);
        // The four margins in left, top, right, bottom order.
        QCOMPARE((QList<int>{g.MarginLeft, g.MarginTop, g.MarginRight, g.MarginBottom}),
                 (QList<int>{1000, 720, 1000, 300}));
        // Alpha's channel rows reach the page with name, unit and Y maximum on one line.
        QVERIFY(hasLine(QStringLiteral("\\bDepth\\b.*\\bm\\b.*5000")));
        QVERIFY(hasLine(QStringLiteral("\\bWOB\\b.*\\bklb\\b.*60")));
    }

    // Slashes typed in the name, maker and ID are text, not print codes.
    void reportHeaderPrintsUserTextAsTyped() {
        // Each of the three fields holds sequences that match the print codes, such as /n, /fb1,
        // /c and /p.
        const QString name = QStringLiteral("Mud/pit north/n");
        const QString maker = QStringLiteral("Acme/co /fb1/f1");
        const QString id = QStringLiteral("ID/c/fz\"30\"/p");
        addInstrument(*db, 1, name, id, maker, 4, 1, 1);
        addChannels(*db, 1, {{QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0}});
        addPort(*db, 1);
        rememberInstrument(name);
        ScriptedResponder r;
        frmOpen &w = openWindow();
        QCOMPARE(w.cboInstrument->text(), name);
        const QString pdf = fx.path(QStringLiteral("report-slashes.pdf"));
        r.expectPrinter(pdf);
        w.mnuPrint->trigger();
        r.verifyDone();
        keepForViewing(pdf, QStringLiteral("configuration-report-slashes.pdf"));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Instrument Name: ") + name), qPrintable(text));
        // Escaping makes the field's slashes, quotes and other characters match literally.
        QVERIFY2(QRegularExpression(QStringLiteral("Manufacter:\\s+") +
                                    QRegularExpression::escape(maker))
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QVERIFY2(
            QRegularExpression(QStringLiteral("ID Number:\\s+") + QRegularExpression::escape(id))
                .match(text)
                .hasMatch(),
            qPrintable(text));
    }

    // In another language the toolbar's keys are the translated words, and
    // the dispatch still finds Print.
    void translatedToolbarDispatch_data() {
        QTest::addColumn<int>("lang");
        QTest::addRow("zh") << 1;
        QTest::addRow("ru") << 2;
        QTest::addRow("es") << 3;
    }
    void translatedToolbarDispatch() {
        QFETCH(int, lang);
        // The translated captions come from a built database. Without it the rows are skipped.
        if (!QFile::exists(QStringLiteral(OVIX_BINARY_DIR "/bin/qorDllStr.mdb")))
            QSKIP("caption database not built");
        QVERIFY(copyShippedCaptions(fx.folder()));
        WindowFixture::setLanguage(lang);
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        const QString print = mdMultiLang::GetCaption(QStringLiteral("Print"));
        // A translated word is required, or the test would prove nothing about dispatch by key.
        QVERIFY(print != QStringLiteral("Print"));
        QCOMPARE(w.Toolbar1->Buttons(5)->Key(), print);
        QCOMPARE(w.Toolbar1->Buttons(5)->ToolTipText(), print);
        QCOMPARE(w.Frame1->title(), mdMultiLang::GetCaption(QStringLiteral("Instrument ")));
        QCOMPARE(w.mnuFile->title(), mdMultiLang::GetCaption(QStringLiteral("&File")));
        const QString name =
            QStringLiteral("configuration-report-%1.pdf").arg(QTest::currentDataTag());
        const QString pdf = fx.path(name);
        r.expectPrinter(pdf);
        // The button's key is the translated word, and triggering it must still print.
        w.Toolbar1->Buttons(5)->action()->trigger();
        r.verifyDone();
        QVERIFY(QFile::exists(pdf));
        keepForViewing(pdf, name);
        // Language 0 is restored, the copied caption file removed and the captions reloaded, so
        // later tests see English keys again.
        mdMultiLang::gLangID = 0;
        QFile::remove(QDir(fx.folder()).filePath(QStringLiteral("qorDllStr.mdb")));
        mdMultiLang::LoadCaptions();
    }

    void cancelAndExitUnloadOnlyTheWindow() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        frmOpen &w = openWindow();
        // OK loads the comm window and opens its port before Exit is tried.
        w.cmdOk->click();
        w.Show();
        w.mnuExit->trigger();
        // Exit unloads the open window only. The comm window and its open port stay.
        QVERIFY(!frmOpen::isLoaded());
        QVERIFY(frmComm::isLoaded());
        QVERIFY(frmComm::get().Comm1.PortOpen());
        // After the unload, get makes a fresh window. Cancel unloads that one too.
        frmOpen &again = openWindow();
        again.cmdCancel->click();
        QVERIFY(!frmOpen::isLoaded());
        r.verifyDone();
    }
    // The host's connection call fails with the database's description and
    // leaves nothing loaded.
    void connectionWithoutDatabaseFails() {
        // The handle is released so the database file can be deleted.
        db.reset();
        QFile::remove(QDir(fx.folder()).filePath(QStringLiteral("Monitor.mdb")));
        ScriptedResponder r;
        QString description;
        try {
            ShowMainWindow();
        } catch (const vb::Error &e) {
            description = e.description();
        }
        // The caught description names the missing file.
        QVERIFY2(description.contains(QStringLiteral("Monitor.mdb")), qPrintable(description));
        QVERIFY(!frmOpen::isLoaded());
        r.verifyDone();
    }

    void connectThenDisconnect() {
        seed();
        rememberInstrument(QStringLiteral("Alpha"));
        ScriptedResponder r;
        // ShowMainWindow loads and shows the open window. OK then opens the port, and
        // DisconnectWindows unloads both windows.
        ShowMainWindow();
        QVERIFY(frmOpen::isLoaded());
        QVERIFY(frmOpen::get().isVisible());
        frmOpen::get().cmdOk->click();
        QVERIFY(frmComm::get().Comm1.PortOpen());
        DisconnectWindows();
        QVERIFY(!frmOpen::isLoaded());
        QVERIFY(!frmComm::isLoaded());
        r.verifyDone();
    }
};

// QTEST_MAIN builds the QApplication that the widgets and focus tests need.
QTEST_MAIN(TstFrmOpen)
#include "tst_frmopen.moc"
