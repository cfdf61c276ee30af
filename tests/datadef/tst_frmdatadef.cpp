// The data-item editor driven in-process: navigation, add, update and delete
// through the navigator, the category box, the pointer and the messages.

#include "dao/datacontrol.h"
#include "forms/controls.h"
#include "frmDataDef.h"
#include "frmOpen.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "scriptedresponder.h"
#include "windowDoors.h"
#include "windowfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace ovixtest;

namespace {

// One DataItemList row as three QVariants. A default QVariant() is written as SQL NULL by seed and
// is what stored() gives back for a NULL column, so expected rows with NULL descriptions compare
// equal. The defaulted == compares all three fields, which lets QCOMPARE check single rows and
// whole lists of rows.
struct Row {
    QVariant name;
    QVariant category;
    QVariant description;
    bool operator==(const Row &) const = default;
};

// Text for a Row in failure output. Each valid field is quoted and each invalid one is written
// Null, and the fields are joined by slashes: {"WOB", "Load", QVariant()} prints as
// 'WOB'/'Load'/Null.
QString show(const Row &r) {
    auto t = [](const QVariant &v) {
        return v.isValid() ? QLatin1Char('\'') + v.toString() + QLatin1Char('\'')
                           : QStringLiteral("Null");
    };
    return t(r.name) + QLatin1Char('/') + t(r.category) + QLatin1Char('/') + t(r.description);
}

} // namespace

namespace QTest {
// With this specialisation QCOMPARE prints both Rows when they differ. QTest frees the returned
// string, so it must be a fresh heap copy, which qstrdup gives.
template <> inline char *toString(const Row &r) {
    return qstrdup(qPrintable(show(r)));
}
} // namespace QTest

class TstFrmDataDef : public QObject {
    Q_OBJECT

private:
    // Supplies the install folder that init passes to createMonitor.
    WindowFixture fx;
    // Made fresh in init and released in cleanup. Seeding and reading back go straight through
    // this connection, beside the editor's own recordset.
    std::shared_ptr<dao::Database> db;

    // Inserts the rows in the order given, with bound parameters, so QVariant() becomes NULL. The
    // tests' WHERE ID = 1 and ID = 4 queries take the seeded rows to be IDs 1, 2, 3 in that order.
    void seed(const QList<Row> &rows) {
        for (const Row &r : rows)
            db->Execute(
                QStringLiteral("INSERT INTO DataItemList (\"Data Name\", \"Unit Category\", "
                               "Description) VALUES (?, ?, ?)"),
                {r.name, r.category, r.description});
    }
    // The common fixture for the tests. Depth has a category and a description. WOB and SPP have
    // NULL descriptions. The navigator shows them as records 1 to 3.
    void seedThree() {
        seed({{QStringLiteral("Depth"), QStringLiteral("Length/Diameter"), QStringLiteral("Hole")},
              {QStringLiteral("WOB"), QStringLiteral("Load"), QVariant()},
              {QStringLiteral("SPP"), QStringLiteral("Pressure"), QVariant()}});
    }

    // Reads every row back in ID order, which is insertion order, so at(i) is the i-th seeded or
    // added row.
    QList<Row> stored() {
        QList<Row> rows;
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM DataItemList ORDER BY ID"));
        while (!rs->isEOF()) {
            rows << Row{rs->field(QStringLiteral("Data Name")),
                        rs->field(QStringLiteral("Unit Category")),
                        rs->field(QStringLiteral("Description"))};
            // Without this step the loop would never reach EOF.
            rs->MoveNext();
        }
        return rows;
    }

    // get() hands back the one editor instance. Show loads it, and the callers read its controls
    // at once, so the load has run by the time this returns.
    static frmDataDef &openEditor() {
        frmDataDef &w = frmDataDef::get();
        w.Show();
        return w;
    }
    // The navigator's text, "Record: n". Here n is the 1-based current row, and 0 when no row is
    // current: an empty table, or a pending Add.
    static QString caption(frmDataDef &w) { return w.datPrimaryRS->caption(); }
    // Finds a navigator button by its caption, such as ">" or "|<". Returns nullptr when no button
    // has that text.
    static QToolButton *navButton(frmDataDef &w, const QString &text) {
        for (QToolButton *b : w.datPrimaryRS->findChildren<QToolButton *>())
            if (b->text() == text) return b;
        return nullptr;
    }
    // True only while an override cursor is set and its shape is the wait cursor.
    static bool hourglass() {
        return QApplication::overrideCursor() &&
               QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    }

private slots:
    void initTestCase() {
        // The caption database the product ships.
        QVERIFY(!fx.install(Install::Plain).isEmpty());
    }

    // Clears shared state left by the previous test and selects language 0. InitUnits comes after
    // the language is set, because the category list keeps the language in force when the units
    // were built (see chineseCategories).
    void init() {
        mMonitor::ResetSharedStateForTests();
        WindowFixture::setLanguage(0);
        mMonitor::GetAppPath();
        mRTUnit::InitUnits();
        // Each test gets a new database in the fixture folder, so no rows carry over between
        // tests.
        db = createMonitor(fx.folder());
        QVERIFY(db);
    }

    // The close result is held and checked only after the database is released, so a window that
    // fails to close still lets db go. The cursor check catches a move or update that left the
    // hourglass on.
    void cleanup() {
        const bool closed = WindowFixture::closeWindows();
        QVERIFY(!QApplication::overrideCursor());
        db.reset();
        QVERIFY(closed);
    }

    void cleanupTestCase() { mMonitor::ResetSharedStateForTests(); }

    // r scripts message boxes: each expectMsgBox names one box that must appear, and verifyDone
    // checks that all of them were seen. No expectation is set here, so loading must show none.
    void loadShowsFirstRowAndCategories() {
        seedThree();
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        QCOMPARE(w.Text1_0->text(), QStringLiteral("Depth"));
        QCOMPARE(w.cboUnitCategory->text(), QStringLiteral("Length/Diameter"));
        QCOMPARE(w.Text1_3->text(), QStringLiteral("Hole"));
        QCOMPARE(caption(w), QStringLiteral("Record: 1"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Data Definition Editor"));
        QCOMPARE(w.cmdAdd->text(), QStringLiteral("&Add"));
        QCOMPARE(w.Label2->text(), QStringLiteral("Units Category:"));
        // The category box is filled with 17 unit categories in a fixed order; the test
        // spot-checks indices 0, 7, 14 and 16.
        QCOMPARE(w.cboUnitCategory->listCount(), 17);
        QCOMPARE(w.cboUnitCategory->list(0), QStringLiteral("Length/Diameter"));
        QCOMPARE(w.cboUnitCategory->list(7), QStringLiteral("Pressure"));
        QCOMPARE(w.cboUnitCategory->list(14), QStringLiteral("Pump Stroke"));
        QCOMPARE(w.cboUnitCategory->list(16), QStringLiteral("Conductivity"));
        // The design size is given in twips, and forms::twips converts it to pixels.
        QCOMPARE(w.size(), QSize(forms::twips(4530), forms::twips(3510)));
        QVERIFY(!QApplication::overrideCursor());
        r.verifyDone();
    }

    // Showing again loads afresh: the list is rebuilt, not doubled, and the
    // table is read again.
    void eachShowingLoadsAfresh() {
        seedThree();
        ScriptedResponder r;
        // Close unloads the form, so the next openEditor builds a new load instead of showing the
        // old one.
        openEditor().cmdClose->click();
        QVERIFY(!frmDataDef::isLoaded());
        // The first row's name is changed behind the editor's back. Seeing "Bit Depth" after
        // reopening proves the table was read again, and a count of 17 (not 34) proves the list
        // was rebuilt.
        db->Execute(QStringLiteral("UPDATE DataItemList SET \"Data Name\" = 'Bit Depth' "
                                   "WHERE ID = 1"));
        frmDataDef &w = openEditor();
        QCOMPARE(w.cboUnitCategory->listCount(), 17);
        QCOMPARE(w.Text1_0->text(), QStringLiteral("Bit Depth"));
        r.verifyDone();
    }

    void emptyTable() {
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        // With no rows the caption reads 0 and the bound fields stay empty.
        QCOMPARE(caption(w), QStringLiteral("Record: 0"));
        QCOMPARE(w.Text1_0->text(), QString());
        QCOMPARE(w.cboUnitCategory->text(), QString());
        // The navigator's own button reports the engine's refusal.
        r.expectMsgBox(QStringLiteral("No current record."));
        navButton(w, QStringLiteral(">|"))->click();
        r.verifyDone();
        // The refusal must not leave the hourglass on, and the caption must still read 0.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(caption(w), QStringLiteral("Record: 0"));
    }

    void navigatorButtons() {
        seedThree();
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        // The pointer is the hourglass from the start of a move until the
        // navigator has made the row current.
        bool busyWhileMoving = false;
        // The navigator emits Validate before it moves, so the lambda samples the cursor in the
        // middle of the move. It is disconnected right after, so later moves do not overwrite the
        // sample.
        const auto spy = connect(w.datPrimaryRS, &dao::DataControl::Validate, &w,
                                 [&](int &, bool &) { busyWhileMoving = hourglass(); });
        navButton(w, QStringLiteral(">"))->click();
        disconnect(spy);
        QVERIFY(busyWhileMoving);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.Text1_0->text(), QStringLiteral("WOB"));
        QCOMPARE(w.cboUnitCategory->text(), QStringLiteral("Load"));
        // WOB's NULL description shows as empty text.
        QCOMPARE(w.Text1_3->text(), QString());
        QCOMPARE(caption(w), QStringLiteral("Record: 2"));
        navButton(w, QStringLiteral(">|"))->click();
        QCOMPARE(caption(w), QStringLiteral("Record: 3"));
        // On the last row ">" does not move past it: the name and the record number stay the same.
        navButton(w, QStringLiteral(">"))->click(); // stays on the last row
        QCOMPARE(w.Text1_0->text(), QStringLiteral("SPP"));
        QCOMPARE(caption(w), QStringLiteral("Record: 3"));
        // An edit is stored when the navigator moves on.
        w.Text1_3->setText(QStringLiteral("Standpipe"));
        navButton(w, QStringLiteral("|<"))->click();
        QCOMPARE(caption(w), QStringLiteral("Record: 1"));
        // The edit was made on record 3, so it lands in the third stored row, SPP.
        QCOMPARE(stored().at(2).description, QVariant(QStringLiteral("Standpipe")));
        r.verifyDone();
    }

    void addChooseCategoryUpdate() {
        seedThree();
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        // Moving to WOB first means Add starts away from record 1.
        navButton(w, QStringLiteral(">"))->click();
        w.cmdAdd->click();
        QCOMPARE(w.Text1_0->text(), QString());
        QCOMPARE(w.cboUnitCategory->text(), QString());
        QCOMPARE(w.Text1_3->text(), QString());
        // A pending new row has no position yet, so the caption reads 0.
        QCOMPARE(caption(w), QStringLiteral("Record: 0"));
        QTest::keyClicks(w.Text1_0, QStringLiteral("Torque"));
        // Typed characters are discarded; only a pick from the list counts.
        QTest::keyClicks(w.cboUnitCategory->lineEdit(), QStringLiteral("Torq"));
        QCOMPARE(w.cboUnitCategory->text(), QString());
        // Index 7 is "Pressure", as checked in loadShowsFirstRowAndCategories.
        w.cboUnitCategory->setListIndex(7);
        QCOMPARE(w.cboUnitCategory->text(), QStringLiteral("Pressure"));
        // Nor do keys that type no character: deleting, cutting, pasting.
        QGuiApplication::clipboard()->setText(QStringLiteral("Torque"));
        // With the cursor at 0, Backspace has nothing before it and Delete would remove the "P".
        // Shift+Delete cuts, and Shift+Insert and Ctrl+V would paste "Torque" from the clipboard.
        // All of these must leave "Pressure" in place.
        QLineEdit *field = w.cboUnitCategory->lineEdit();
        field->setCursorPosition(0);
        for (const QKeyCombination key :
             {QKeyCombination(Qt::Key_Backspace), QKeyCombination(Qt::Key_Delete),
              QKeyCombination(Qt::ShiftModifier, Qt::Key_Delete),
              QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert),
              QKeyCombination(Qt::ControlModifier, Qt::Key_V)})
            QTest::keyClick(field, key.key(), key.keyboardModifiers());
        QCOMPARE(w.cboUnitCategory->text(), QStringLiteral("Pressure"));
        // Update writes the pending row. It takes ID 4, becomes record 4, and its empty
        // description is stored as NULL.
        w.cmdUpdate->click();
        QCOMPARE(w.Text1_0->text(), QStringLiteral("Torque"));
        QCOMPARE(caption(w), QStringLiteral("Record: 4"));
        QVERIFY(!QApplication::overrideCursor());
        auto rs = db->OpenRecordset(QStringLiteral("SELECT * FROM DataItemList WHERE ID = 4"));
        QVERIFY(!rs->isEOF());
        QCOMPARE(rs->field(QStringLiteral("Data Name")).toString(), QStringLiteral("Torque"));
        QCOMPARE(rs->field(QStringLiteral("Unit Category")).toString(), QStringLiteral("Pressure"));
        QVERIFY(rs->isNull(QStringLiteral("Description")));
        r.verifyDone();
    }

    // A stored category that is none of the list's is still shown.
    void foreignCategoryIsShown() {
        seed({{QStringLiteral("Gas"), QStringLiteral("Percent"), QVariant()}});
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        // "Percent" is not in the category list. The box still shows it as text, while listIndex
        // stays -1 because no entry matches.
        QCOMPARE(w.cboUnitCategory->text(), QStringLiteral("Percent"));
        QCOMPARE(w.cboUnitCategory->listIndex(), -1);
        r.verifyDone();
    }

    // Without a pending row Update writes and says nothing; the row written
    // last since the editor loaded becomes current again.
    void updateWithoutChange() {
        seedThree();
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        const QList<Row> before = stored();
        w.cmdUpdate->click();
        // Nothing was changed, so the rows are identical and record 1 stays current.
        QCOMPARE(stored(), before);
        QCOMPARE(caption(w), QStringLiteral("Record: 1"));
        QVERIFY(!QApplication::overrideCursor());

        navButton(w, QStringLiteral(">"))->click();
        w.Text1_0->setText(QStringLiteral("Hookload"));
        w.cmdUpdate->click();
        // Editing the second record and pressing Update writes the new name to the second stored
        // row.
        QCOMPARE(stored().at(1).name, QVariant(QStringLiteral("Hookload")));
        navButton(w, QStringLiteral(">|"))->click();
        QCOMPARE(caption(w), QStringLiteral("Record: 3"));
        w.cmdUpdate->click();
        // Worked case: record 3 is current and nothing is pending. The row written last since load
        // was WOB/Hookload at record 2, so Update moves the caption from 3 back to 2.
        QCOMPARE(caption(w), QStringLiteral("Record: 2"));
        QCOMPARE(w.Text1_0->text(), QStringLiteral("Hookload"));
        r.verifyDone();
    }

    // A value the database refuses: Update stores nothing and says nothing;
    // the navigator's next move reports the refusal and stays.
    void refusedValue() {
        seedThree();
        // The trigger aborts any UPDATE that sets the name to 'Bad' and raises the text the editor
        // is expected to report.
        db->Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON DataItemList "
                                   "WHEN NEW.\"Data Name\" = 'Bad' BEGIN "
                                   "SELECT RAISE(ABORT, 'Data Name refused'); END"));
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        const QList<Row> before = stored();
        w.Text1_0->setText(QStringLiteral("Bad"));
        w.cmdUpdate->click();
        // Update leaves the stored rows as they were and shows no message, since r expects none
        // yet.
        QCOMPARE(stored(), before);
        QVERIFY(!QApplication::overrideCursor());
        r.expectMsgBox(QStringLiteral("Data Name refused"));
        // The move first tries to save the pending edit. The trigger refuses it, so the message
        // appears, the navigator stays on record 1, and "Bad" stays in the box.
        navButton(w, QStringLiteral(">"))->click();
        r.verifyDone();
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(caption(w), QStringLiteral("Record: 1"));
        QCOMPARE(w.Text1_0->text(), QStringLiteral("Bad"));
        // Closing tries once more to store the edit; the refusal is reported
        // and the editor closes all the same.
        r.expectMsgBox(QStringLiteral("Data Name refused"));
        w.cmdClose->click();
        r.verifyDone();
        QVERIFY(!frmDataDef::isLoaded());
        // The refused edit never reached the table.
        QCOMPARE(stored(), before);
    }

    // Each row gives: how many seeded rows to keep, how many ">" clicks to make, whether an Add is
    // pending, the refusal text (empty when none), and then the names left, the name shown and the
    // caption after Delete.
    void deleteRow_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("start");   // 0-based row made current first
        QTest::addColumn<bool>("adding"); // a new row not yet written
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("caption");
        const QStringList all{QStringLiteral("Depth"), QStringLiteral("WOB"),
                              QStringLiteral("SPP")};
        // Deleting WOB, the middle row, leaves Depth and SPP, with SPP shown as record 2.
        QTest::addRow("middle: the next row")
            << 3 << 1 << false << QString() << QStringList{all[0], all[2]} << all[2]
            << QStringLiteral("Record: 2");
        QTest::addRow("last: the new last row")
            << 3 << 2 << false << QString() << QStringList{all[0], all[1]} << all[1]
            << QStringLiteral("Record: 2");
        QTest::addRow("first: the next row")
            << 3 << 0 << false << QString() << QStringList{all[1], all[2]} << all[1]
            << QStringLiteral("Record: 1");
        // The only row is deleted. Moving on finds no row, so "No current record." is reported and
        // the caption drops to 0.
        QTest::addRow("only row: deleted, then no last row")
            << 1 << 0 << false << QStringLiteral("No current record.") << QStringList() << QString()
            << QStringLiteral("Record: 0");
        QTest::addRow("empty table") << 0 << -1 << false << QStringLiteral("No current record.")
                                     << QStringList() << QString() << QStringLiteral("Record: 0");
        // Delete with an unwritten Add pending: it is refused, all three rows survive, and "Flow
        // In" stays in the box.
        QTest::addRow("new row not written: nothing deleted")
            << 3 << 1 << true << QStringLiteral("No current record.") << all
            << QStringLiteral("Flow In") << QStringLiteral("Record: 0");
    }
    void deleteRow() {
        QFETCH(int, rows);
        QFETCH(int, start);
        QFETCH(bool, adding);
        QFETCH(QString, message);
        seedThree();
        // Keeps IDs 1 to rows. With rows 0 the table ends up empty.
        db->Execute(QStringLiteral("DELETE FROM DataItemList WHERE ID > ?"), {rows});
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        // Moves forward from record 1. A start of 0 or -1 makes no move.
        for (int i = 0; i < start; ++i)
            navButton(w, QStringLiteral(">"))->click();
        if (adding) {
            w.cmdAdd->click();
            w.Text1_0->setText(QStringLiteral("Flow In"));
        }
        // No confirmation is asked; only a refusal is reported.
        if (!message.isEmpty()) r.expectMsgBox(message);
        w.cmdDelete->click();
        r.verifyDone();
        // A failed Delete leaves the editor open and the pointer normal.
        QVERIFY(frmDataDef::isLoaded());
        QVERIFY(!QApplication::overrideCursor());
        QStringList left;
        for (const Row &row : stored())
            left << row.name.toString();
        QTEST(left, "left");
        QTEST(w.Text1_0->text(), "current");
        QTEST(caption(w), "caption");
        if (adding) {
            // The new row is still pending, and Update stores it.
            w.cmdUpdate->click();
            QCOMPARE(stored().size(), 4);
            QCOMPARE(stored().at(3).name, QVariant(QStringLiteral("Flow In")));
            QCOMPARE(caption(w), QStringLiteral("Record: 4"));
        }
    }

    // Closing stores what the editors show, as a move does; an Add left
    // empty stores nothing.
    void closeKeepsEdits() {
        seedThree();
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        w.Text1_3->setText(QStringLiteral("Measured depth"));
        w.cmdClose->click();
        QVERIFY(!frmDataDef::isLoaded());
        // The description typed into record 1 is written to the first stored row when the editor
        // closes.
        QCOMPARE(stored().at(0).description, QVariant(QStringLiteral("Measured depth")));

        frmDataDef &again = openEditor();
        again.cmdAdd->click();
        again.close(); // the window's close box
        QVERIFY(!frmDataDef::isLoaded());
        // An Add with nothing typed, then the close box: no row is written, so three remain.
        QCOMPARE(stored().size(), 3);

        frmDataDef &third = openEditor();
        third.cmdAdd->click();
        third.Text1_0->setText(QStringLiteral("ROP"));
        third.cboUnitCategory->setListIndex(2);
        third.cmdClose->click();
        QCOMPARE(stored().size(), 4);
        // List index 2 is stored as its text, "Rop", and the empty description as NULL.
        QCOMPARE(stored().at(3), (Row{QStringLiteral("ROP"), QStringLiteral("Rop"), QVariant()}));
        r.verifyDone();
    }

    // The category list keeps the language in force when the main window
    // built it; the captions follow the language at each activation.
    void chineseCategories() {
        seedThree();
        // The units are built under language 1, and that Pressure caption is kept for comparison.
        // Then language 0 is restored before the editor opens.
        mdMultiLang::gLangID = 1;
        mRTUnit::InitUnits();
        const QString pressure = mdMultiLang::GetCaption(QStringLiteral("Pressure"));
        // This guard keeps the test meaningful: it needs a Pressure caption that really differs
        // from the English word.
        QVERIFY(pressure != QStringLiteral("Pressure"));
        mdMultiLang::gLangID = 0;
        ScriptedResponder r;
        frmDataDef &w = openEditor();
        QCOMPARE(w.cmdAdd->text(), QStringLiteral("&Add"));
        // The buttons are in English, but entry 7 keeps the word from when the units were built.
        QCOMPARE(w.cboUnitCategory->list(7), pressure);
        w.cmdAdd->click();
        w.Text1_0->setText(QStringLiteral("SPP2"));
        w.cboUnitCategory->setListIndex(7);
        w.cmdUpdate->click();
        // The category is stored as the text shown, so the translated word goes into the table.
        QCOMPARE(stored().at(3).category, QVariant(pressure));
        w.cmdClose->click();

        // Under language 1 the reopened editor translates its captions.
        mdMultiLang::gLangID = 1;
        frmDataDef &zh = openEditor();
        QCOMPARE(zh.windowTitle(),
                 mdMultiLang::GetCaption(QStringLiteral("Data Definition Editor")));
        QVERIFY(zh.windowTitle() != QStringLiteral("Data Definition Editor"));
        QCOMPARE(zh.Label1->text(), mdMultiLang::GetCaption(QStringLiteral("Data Name:")));
        // The navigator's caption is not translated.
        QCOMPARE(caption(zh), QStringLiteral("Record: 1"));
        r.verifyDone();
    }

    // The main window's (hidden) Data Definition command shows the editor
    // modally and continues once it closes.
    void openedModalFromMainWindow() {
        seedThree();
        ScriptedResponder r;
        frmOpen &main = frmOpen::get();
        main.Show();
        bool wasModal = false;
        QString shownName;
        // A zero-delay timer runs inside the event loop that mnuEditor_Click enters for the modal
        // editor. It records the modality and the shown row, then closes the editor so the call
        // can return.
        QTimer::singleShot(0, this, [&] {
            // If the editor is not loaded when the timer fires, nothing is touched and wasModal
            // stays false.
            if (!frmDataDef::isLoaded()) return;
            frmDataDef &w = frmDataDef::get();
            wasModal = w.isShownModal();
            shownName = w.Text1_0->text();
            w.cmdClose->click();
        });
        main.mnuEditor_Click();
        QVERIFY(wasModal);
        QCOMPARE(shownName, QStringLiteral("Depth"));
        QVERIFY(!frmDataDef::isLoaded());
        QVERIFY(frmOpen::isLoaded());
        r.verifyDone();
    }

    // A catalogue that cannot be opened is reported; the editor stays shut.
    void missingTable() {
        // With the table gone, the editor's recordset cannot open.
        db->Execute(QStringLiteral("DROP TABLE DataItemList"));
        ScriptedResponder r;
        // Unexpected boxes are accepted rather than failing the test. seen() collects them, and
        // exactly one must appear and name the table.
        r.onUnexpected = [](const QString &) {};
        // Should the editor open all the same, it is closed again.
        QTimer::singleShot(0, this, [] { frmDataDef::unloadIfLoaded(); });
        windowDoors::ShowDataDefModal();
        QCOMPARE(r.seen().size(), 1);
        QVERIFY2(r.seen().first().contains(QStringLiteral("DataItemList")),
                 qPrintable(r.seen().first()));
        QVERIFY(!frmDataDef::isLoaded());
    }
};

// QTEST_MAIN creates the application and runs the private slots in order, with init and cleanup
// around each test.
QTEST_MAIN(TstFrmDataDef)
#include "tst_frmdatadef.moc"
