// The bound record navigator as the data-item editor drives it.
#include "dao/datacontrol.h"

#include "scriptedresponder.h"
#include "tempenv.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using dao::DataControl;

// Every test gets a fresh DataItemList with Depth, WOB and RPM. The navigator binds a line edit to
// Data Name and an editable combo box to Unit Category.
class tst_datacontrol : public QObject {
    Q_OBJECT

private:
    TempEnv m_env;
    QString m_path;
    // The window owns the navigator and editors as children. Resetting it in cleanup deletes them,
    // so the raw pointers are valid only until the next init.
    std::unique_ptr<QWidget> m_window;
    DataControl *m_nav = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_category = nullptr;

    QString current() const { return m_name->text(); }

private slots:
    void init() {
        m_path = m_env.path(QStringLiteral("Monitor.mdb"));
        QFile::remove(m_path);
        dao::Database::create(m_path)->Execute(
            QStringLiteral("CREATE TABLE DataItemList (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "\"Data Name\" TEXT, \"Unit Category\" TEXT, Description TEXT);"
                           "INSERT INTO DataItemList (\"Data Name\", \"Unit Category\") VALUES "
                           "('Depth', 'Length/Diameter'), ('WOB', 'Load'), ('RPM', 'RPM');"));
        m_window = std::make_unique<QWidget>();
        m_nav = new DataControl(m_window.get());
        m_name = new QLineEdit(m_window.get());
        m_category = new QComboBox(m_window.get());
        // The combo box must be editable so that setEditText can enter a category it does not
        // list, such as Pressure.
        m_category->setEditable(true);
        m_nav->bind(m_name, QStringLiteral("Data Name"));
        m_nav->bind(m_category, QStringLiteral("Unit Category"));
        m_nav->setDatabaseName(m_path);
        m_nav->setRecordSource(QStringLiteral("DataItemList"));
    }
    void cleanup() { m_window.reset(); }

    void refreshShowsFirstRow() {
        // Refresh emits Reposition exactly once and fills both bound widgets from the first row.
        QSignalSpy reposition(m_nav, &DataControl::Reposition);
        m_nav->Refresh();
        QCOMPARE(reposition.count(), 1);
        QCOMPARE(current(), QStringLiteral("Depth"));
        QCOMPARE(m_category->currentText(), QStringLiteral("Length/Diameter"));
        QCOMPARE(m_nav->AbsolutePosition(), 0);
    }

    void addTypeUpdateMakesNewRowCurrent() {
        m_nav->Refresh();
        // AddNew clears the editors, and the position is -1 until the new row is stored.
        m_nav->AddNew();
        QCOMPARE(current(), QString());
        QCOMPARE(m_nav->AbsolutePosition(), -1);
        m_name->setText(QStringLiteral("SPP"));
        m_category->setEditText(QStringLiteral("Pressure"));
        // Update takes its values from the bound widgets. The stored row gets ID 4 at position 3,
        // and the unbound Description stays NULL.
        m_nav->Update();
        m_nav->setBookmark(m_nav->LastModified());
        QCOMPARE(current(), QStringLiteral("SPP"));
        QCOMPARE(m_nav->AbsolutePosition(), 3);
        auto rs = dao::Database::open(m_path)->OpenRecordset(
            QStringLiteral("SELECT * FROM DataItemList WHERE ID = ?"), {4});
        QCOMPARE(rs->field(QStringLiteral("Unit Category")).toString(), QStringLiteral("Pressure"));
        QVERIFY(rs->isNull(QStringLiteral("Description")));
    }

    void updateWithoutChangeWritesNothing() {
        m_nav->Refresh();
        // Update with no change pending throws; after the line edit is changed, it writes.
        QVERIFY_THROWS_EXCEPTION(vb::Error, m_nav->Update());
        m_name->setText(QStringLiteral("Bit Depth"));
        m_nav->Update(); // an edited current row is written
        QCOMPARE(dao::Database::open(m_path)
                     ->OpenRecordset(QStringLiteral("DataItemList"))
                     ->field(QStringLiteral("Data Name"))
                     .toString(),
                 QStringLiteral("Bit Depth"));
    }

    void moveSavesEditedRow() {
        m_nav->Refresh();
        m_name->setText(QStringLiteral("Hole Depth"));
        // Moving off an edited row saves it, so returning to the first row shows the saved text.
        m_nav->MoveNext();
        QCOMPARE(current(), QStringLiteral("WOB"));
        m_nav->MoveFirst();
        QCOMPARE(current(), QStringLiteral("Hole Depth"));
    }

    // This is the deleteMovesOn sequence driven through the navigator.
    void deleteMiddleThenLast() {
        m_nav->Refresh();
        m_nav->MoveNext();
        m_nav->Delete();
        m_nav->MoveNext();
        QCOMPARE(current(), QStringLiteral("RPM"));
        m_nav->Delete();
        m_nav->MoveNext();
        QVERIFY(m_nav->isEOF());
        m_nav->MoveLast();
        QCOMPARE(current(), QStringLiteral("Depth"));
        QCOMPARE(m_nav->recordset()->RecordCount(), 1);
    }

    // The trigger refuses every update. Pressing Next tries to save the edit, shows the trigger's
    // text in a message box, and leaves the navigator on row 0.
    void refusedSaveOnMoveIsShown() {
        dao::Database::open(m_path)->Execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON DataItemList "
                           "BEGIN SELECT RAISE(ABORT, 'Name refused'); END"));
        m_nav->Refresh();
        m_name->setText(QStringLiteral("Changed"));
        ScriptedResponder responder;
        responder.expectMsgBox(QStringLiteral("Name refused"));
        // This relies on the order of the navigator's child buttons.
        m_nav->findChildren<QToolButton *>().at(2)->click(); // Next
        responder.verifyDone();
        QCOMPARE(m_nav->AbsolutePosition(), 0);
    }

    // After the table is emptied, Refresh leaves position -1 and blank editors. The error raised
    // by the First button appears as a message box rather than escaping click.
    void emptyTablePositionIsMinusOne() {
        dao::Database::open(m_path)->Execute(QStringLiteral("DELETE FROM DataItemList"));
        m_nav->Refresh();
        QCOMPARE(m_nav->AbsolutePosition(), -1);
        QCOMPARE(current(), QString());
        ScriptedResponder responder;
        responder.expectMsgBox(QStringLiteral("No current record."));
        // The navigator's own First button on an empty table.
        m_nav->findChildren<QToolButton *>().first()->click();
        responder.verifyDone();
    }
};

QTEST_MAIN(tst_datacontrol)
#include "tst_datacontrol.moc"
