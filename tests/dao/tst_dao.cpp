// The database layer: opening, record sets, writing back, errors.
#include "dao/dao.h"

#include "tempenv.h"
#include "writefaults.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

using dao::Database;
using dao::Recordset;

// Every test starts from init's fresh Items table, which holds IDs 1 to 3: Depth with unit m, WOB
// with a NULL unit, and RPM with unit rpm. YMax defaults to 100. m_db is a separate connection
// opened after that table was built.
class tst_dao : public QObject {
    Q_OBJECT

private:
    TempEnv m_env;
    QString m_path;
    // Released in cleanup, so no connection from one test is still open when the next init removes
    // and recreates the file.
    std::shared_ptr<Database> m_db;

    // Checks that f throws vb::Error with this number.
    template <class F> void expectError(F &&f, int number, const QString &description = {}) {
        try {
            f();
        } catch (const vb::Error &e) {
            QCOMPARE(e.number(), number);
            if (!description.isEmpty()) QCOMPARE(e.description(), description);
            // Returning here skips the QFAIL below, which is reached only when f completes without
            // throwing.
            return;
        }
        QFAIL("no error raised");
    }

    // Rewinds with MoveFirst before walking, so every row is read wherever rs stood, and rs is
    // left at EOF. On an empty set MoveFirst throws 3021 (see emptySetNavigation), so rs must hold
    // at least one row.
    QStringList names(Recordset &rs, const QString &column) {
        QStringList out;
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
            out << rs.field(column).toString();
        return out;
    }

private slots:
    // The connection returned by create is used only to build the schema and rows. AUTOINCREMENT
    // gives the three rows IDs 1, 2 and 3, which later tests rely on.
    void init() {
        m_path = m_env.path(QStringLiteral("t.db"));
        // Removing the file means create starts on a new file each test, not on rows left over
        // from the previous one.
        QFile::remove(m_path);
        Database::create(m_path)->Execute(QStringLiteral(
            "CREATE TABLE Items (ID INTEGER PRIMARY KEY AUTOINCREMENT, \"Data Name\" TEXT, "
            "Unit TEXT, YMax REAL DEFAULT 100);"
            "INSERT INTO Items (\"Data Name\", Unit) VALUES ('Depth', 'm'), ('WOB', NULL), "
            "('RPM', 'rpm');"));
        m_db = Database::open(m_path);
    }
    void cleanup() { m_db.reset(); }

    // kind chooses how openFailures prepares the bad path. wording only has to appear somewhere in
    // the error description. The missing row creates nothing, and a folder at the path is expected
    // to give the same error as a missing file.
    void openFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("wording");
        QTest::newRow("missing") << "missing" << 3024 << "Could not find file";
        QTest::newRow("not a database") << "text" << 3343 << "Unrecognized database format";
        QTest::newRow("read-only") << "readonly" << 3051 << "read-only";
        QTest::newRow("folder") << "folder" << 3024 << "Could not find file";
    }
    void openFailures() {
        QFETCH(QString, kind);
        QFETCH(int, number);
        QFETCH(QString, wording);
        // Each kind gets its own file name, so one row's leftovers cannot affect another row.
        QString path = m_env.path(QStringLiteral("bad-") + kind);
        if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Plain text repeated 200 times, so the file exists and has content but is not a
            // database.
            f.write(QByteArray("[VRNQOR]\nVRNPath=c:\\Vrnqor\\\n").repeated(200));
        } else if (kind == QLatin1String("readonly")) {
            QVERIFY(QFile::copy(m_path, path));
            // Owner and group get read permission only, so the default open, which also wants to
            // write, must fail with 3051.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        }
        try {
            // This uses the default open without the read-only flag. QFAIL is reached only if it
            // returns normally.
            Database::open(path);
            QFAIL("opened");
        } catch (const vb::Error &e) {
            QCOMPARE(e.number(), number);
            QVERIFY2(e.description().contains(wording), qPrintable(e.description()));
        }
        // Only for the missing kind: a failed open must not leave a new file behind. For the other
        // kinds this check passes trivially.
        QVERIFY(kind != QLatin1String("missing") || !QFile::exists(path)); // never created
    }

    // Opening with true as the second argument asks for read-only use, so a file without write
    // permission still serves reads. Compare the read-only row of openFailures, where the default
    // open fails.
    void readOnlyOpenReads() {
        const QString path = m_env.path(QStringLiteral("ro.db"));
        QVERIFY(QFile::copy(m_path, path));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        auto db = Database::open(path, true);
        auto rs = db->OpenRecordset(QStringLiteral("Items"));
        QCOMPARE(rs->RecordCount(), 3);
    }

    // A table-name record set and a statement on a missing table report the same number, 3078.
    void missingTable() {
        expectError([&] { m_db->OpenRecordset(QStringLiteral("NoSuchTable")); }, 3078,
                    QStringLiteral("Cannot find the input table or query 'NoSuchTable'."));
        expectError(
            [&] { m_db->Execute(QStringLiteral("DELETE FROM NoSuchTable WHERE x = ?"), {1}); },
            3078);
    }

    // ID 99 matches nothing. An empty set is both BOF and EOF with position -1, and every move,
    // Edit and field read raises 3021 with the same text.
    void emptySetNavigation() {
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Items WHERE ID = ?"), {99});
        QVERIFY(rs->isEOF());
        QVERIFY(rs->isBOF());
        QCOMPARE(rs->AbsolutePosition(), -1);
        const QString none = QStringLiteral("No current record.");
        expectError([&] { rs->MoveFirst(); }, 3021, none);
        expectError([&] { rs->MoveLast(); }, 3021, none);
        expectError([&] { rs->MoveNext(); }, 3021, none);
        expectError([&] { rs->Edit(); }, 3021, none);
        expectError([&] { rs->field(QStringLiteral("Unit")); }, 3021, none);
    }

    // ID 2 is deleted and Torque is inserted. AUTOINCREMENT gives Torque ID 4 rather than reusing
    // 2, so it comes last.
    void walkAndFields() {
        // Rows in table order even after the middle one was replaced.
        m_db->Execute(QStringLiteral("DELETE FROM Items WHERE ID = ?"), {2});
        m_db->Execute(QStringLiteral("INSERT INTO Items (\"Data Name\") VALUES (?)"),
                      {QStringLiteral("Torque")});
        auto rs = m_db->OpenRecordset(QStringLiteral("Items"));
        // Column names match without regard to case: "data name" and "UNIT" find "Data Name" and
        // "Unit".
        QCOMPARE(names(*rs, QStringLiteral("data name")), QStringList({"Depth", "RPM", "Torque"}));
        rs->MoveFirst();
        QCOMPARE(rs->field(QStringLiteral("UNIT")), QVariant(QStringLiteral("m")));
        rs->MoveLast();
        // Torque was inserted without a Unit, so it is NULL, while YMax took its column default of
        // 100.
        QVERIFY(rs->isNull(QStringLiteral("Unit")));
        QCOMPARE(rs->field(QStringLiteral("YMax")).toDouble(), 100.0);
        // Positions are zero-based: the last of three rows is 2.
        QCOMPARE(rs->AbsolutePosition(), 2);
        // The first MoveNext past the last row only reaches EOF. The second one, below, throws
        // 3021.
        rs->MoveNext();
        QVERIFY(rs->isEOF());
        expectError([&] { rs->MoveNext(); }, 3021);
        // MovePrevious from EOF returns to the last row.
        rs->MovePrevious();
        QCOMPARE(rs->field(QStringLiteral("Data Name")).toString(), QStringLiteral("Torque"));
        expectError([&] { rs->field(QStringLiteral("Nope")); }, 3265,
                    QStringLiteral("Item not found in this collection."));
    }

    // AddNew starts an empty buffer without moving off the current row. After Update, LastModified
    // is the bookmark of the inserted row.
    void addNewKeepsPositionAndGivesLastModified() {
        auto rs = m_db->OpenRecordset(QStringLiteral("Items"));
        rs->MoveFirst();
        rs->AddNew();
        // Before the insert, fields are invalid QVariants; the column default does not show until
        // the row is stored.
        QVERIFY(!rs->field(QStringLiteral("Data Name")).isValid());
        rs->setField(QStringLiteral("Data Name"), QStringLiteral("SPP"));
        rs->Update();
        // The row that was current stays current.
        QCOMPARE(rs->field(QStringLiteral("Data Name")).toString(), QStringLiteral("Depth"));
        rs->setBookmark(rs->LastModified());
        QCOMPARE(rs->field(QStringLiteral("Data Name")).toString(), QStringLiteral("SPP"));
        QCOMPARE(rs->field(QStringLiteral("ID")).toInt(), 4);          // the database's number
        QCOMPARE(rs->field(QStringLiteral("YMax")).toDouble(), 100.0); // its default
        // The new row is the fourth of four, so its zero-based position is 3.
        QCOMPARE(rs->AbsolutePosition(), 3);
        // Once Update has stored the buffer, nothing is being edited, so both Update and setField
        // raise 3020 until another AddNew or Edit.
        expectError([&] { rs->Update(); }, 3020);
        expectError([&] { rs->setField(QStringLiteral("Unit"), 1); }, 3020);
    }

    // The SELECT leaves out ID yet stays editable; the change is written back to the row it came
    // from by rowid. WOB is ID 2, so the ordered check reads m, klb, rpm.
    void editThroughSqlGoesBackByRowid() {
        auto rs = m_db->OpenRecordset(
            QStringLiteral("SELECT Unit, \"Data Name\" FROM Items WHERE \"Data Name\" = ?"),
            {QStringLiteral("WOB")});
        rs->Edit();
        rs->setField(QStringLiteral("unit"), QStringLiteral("klb"));
        rs->Update();
        QCOMPARE(rs->field(QStringLiteral("Unit")).toString(), QStringLiteral("klb"));
        auto check = m_db->OpenRecordset(QStringLiteral("SELECT Unit FROM Items ORDER BY ID"));
        QCOMPARE(names(*check, QStringLiteral("Unit")), QStringList({"m", "klb", "rpm"}));
    }

    // Delete keeps the position on the removed row. Reading it then raises 3167, and MoveNext goes
    // on to the next live row.
    void deleteMovesOn() {
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Items"));
        rs->MoveFirst();
        rs->MoveNext();
        rs->Delete();
        expectError([&] { rs->field(QStringLiteral("Unit")); }, 3167);
        rs->MoveNext();
        QCOMPARE(rs->field(QStringLiteral("Data Name")).toString(), QStringLiteral("RPM"));
        rs->Delete();
        // RPM was the last row, so moving past it reaches EOF. MoveLast then skips both deleted
        // rows and lands on Depth.
        rs->MoveNext();
        QVERIFY(rs->isEOF());
        rs->MoveLast();
        QCOMPARE(rs->field(QStringLiteral("Data Name")).toString(), QStringLiteral("Depth"));
        QCOMPARE(m_db->OpenRecordset(QStringLiteral("Items"))->RecordCount(), 1);
    }

    // Computed columns are read by index; MAX(ID) over IDs 1 to 3 is 3. Neither an aggregate nor a
    // join can be edited or added to: both raise 3027.
    void computedResultIsReadOnly() {
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT MAX(ID) FROM Items"));
        QCOMPARE(rs->field(0).toInt(), 3);
        expectError([&] { rs->Edit(); }, 3027);
        auto join = m_db->OpenRecordset(
            QStringLiteral("SELECT a.Unit FROM Items a JOIN Items b ON a.ID = b.ID"));
        expectError([&] { join->AddNew(); }, 3027);
    }

    // The trigger aborts any insert whose Unit is 'bad'. Update raises 3022 with the trigger's
    // message as its description.
    void failedUpdateReportsAndKeepsEarlierRows() {
        m_db->Execute(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Items WHEN NEW.Unit = 'bad' "
                           "BEGIN SELECT RAISE(ABORT, 'Unit refused'); END"));
        auto rs = m_db->OpenRecordset(QStringLiteral("Items"));
        rs->AddNew();
        rs->setField(QStringLiteral("Unit"), QStringLiteral("bad"));
        expectError([&] { rs->Update(); }, 3022, QStringLiteral("Unit refused"));
        // CancelUpdate discards the refused buffer. The count stays at 3, so the set gained no
        // row.
        rs->CancelUpdate();
        QCOMPARE(rs->RecordCount(), 3);
    }

    // The texts hold quotes, LIKE wildcards, statement separators, injection-style text,
    // placeholder-like tokens and non-Latin characters.
    void hostileTextsStayValues_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << "O'Brien's \"rig\"";
        QTest::newRow("percent") << "100% _flow_";
        QTest::newRow("semicolon") << "a; DROP TABLE Items; --";
        QTest::newRow("sql") << "x' OR '1'='1";
        QTest::newRow("brackets") << "[Items] \\ ?1 :name @p";
        QTest::newRow("unicode") << QString::fromUtf8("钻压 ☃");
    }
    // Each text is written twice: once as a bound Execute parameter into Data Name (row 4), and
    // once through setField into Unit (row 5, whose Data Name is NULL).
    void hostileTextsStayValues() {
        QFETCH(QString, name);
        m_db->Execute(QStringLiteral("INSERT INTO Items (\"Data Name\") VALUES (?)"), {name});
        auto rs = m_db->OpenRecordset(QStringLiteral("Items"));
        rs->AddNew();
        rs->setField(QStringLiteral("Unit"), name);
        rs->Update();
        auto found = m_db->OpenRecordset(
            QStringLiteral("SELECT * FROM Items WHERE \"Data Name\" = ? OR Unit = ?"),
            {name, name});
        // Exactly the two rows written here match. The Execute row comes first, and the new set
        // starts on it without a MoveFirst.
        QCOMPARE(found->RecordCount(), 2);
        QCOMPARE(found->field(QStringLiteral("Data Name")).toString(), name);
        found->MoveNext();
        QCOMPARE(found->field(QStringLiteral("Unit")).toString(), name);
        // 3 rows plus 2 makes 5, so no text ran as SQL, not even the DROP TABLE one.
        QCOMPARE(m_db->OpenRecordset(QStringLiteral("Items"))->RecordCount(), 5);
    }

    // A missing parameter raises 3061 and an extra one raises 3001. Neither statement ran: the
    // unconditional DELETE would otherwise have emptied the table.
    void parameterCountChecked() {
        expectError([&] { m_db->Execute(QStringLiteral("DELETE FROM Items WHERE ID = ?")); }, 3061);
        expectError([&] { m_db->Execute(QStringLiteral("DELETE FROM Items"), {1}); }, 3001);
        QCOMPARE(m_db->OpenRecordset(QStringLiteral("Items"))->RecordCount(), 3);
    }

    // Another connection holds the write lock. A save waits for it to let go
    // within the lock wait and fails once that has passed. The order of
    // events shows the wait: the save begins while the lock is held and ends
    // after the holder lets go, and what it stored copies the holder's change.
    void waitsForAnotherWriter_data() {
        QTest::addColumn<QByteArray>("begin"); // how the other connection holds the file
        QTest::addColumn<bool>("unit");        // the save is a unit of writing
        QTest::addColumn<bool>("outlasted");   // held longer than the save waits
        // IMMEDIATE takes the write lock at BEGIN. EXCLUSIVE holds the whole file, so the other
        // connection cannot read from it either.
        QTest::newRow("one statement") << QByteArray("BEGIN IMMEDIATE") << false << false;
        QTest::newRow("one statement, file held whole")
            << QByteArray("BEGIN EXCLUSIVE") << false << false;
        QTest::newRow("a unit of writing") << QByteArray("BEGIN IMMEDIATE") << true << false;
        QTest::newRow("one statement, held too long")
            << QByteArray("BEGIN IMMEDIATE") << false << true;
        QTest::newRow("a unit of writing, held too long")
            << QByteArray("BEGIN IMMEDIATE") << true << true;
    }
    void waitsForAnotherWriter() {
        QFETCH(QByteArray, begin);
        QFETCH(bool, unit);
        QFETCH(bool, outlasted);
        // Events is a log shared by the test thread, the holder thread and the SQLite trace
        // callback. Every access is under mutex, and each note wakes all waiters.
        struct Events {
            std::mutex mutex;
            std::condition_variable changed;
            QStringList seen;
            // With once set, an event already in the log is ignored, so a callback that fires
            // repeatedly records it only the first time.
            void note(const QString &event, bool once = false) {
                const std::lock_guard lock(mutex);
                if (once && seen.contains(event)) return;
                seen << event;
                changed.notify_all();
            }
            // Waits until any of these has happened or the time is up.
            void await(const QStringList &any, std::chrono::milliseconds limit) {
                std::unique_lock lock(mutex);
                changed.wait_for(lock, limit, [&] {
                    return std::any_of(any.begin(), any.end(),
                                       [&](const QString &e) { return seen.contains(e); });
                });
            }
        } events;
        const QStringList saveEnded{QStringLiteral("saved"), QStringLiteral("save failed")};
        // A lambda without captures converts to the plain function pointer sqlite3_trace_v2 needs;
        // context carries &events, and the return value must be 0.
        const auto began = [](unsigned, void *context, void *, void *) {
            static_cast<Events *>(context)->note(QStringLiteral("save began"), true);
            return 0;
        };
        // Every statement m_db starts until the trace is removed notes "save began" once. Only the
        // save runs on m_db in that span, so its first statement marks the start.
        sqlite3_trace_v2(m_db->handle(), SQLITE_TRACE_STMT, began, &events);

        // Both stay at -1 unless the holder thread sets them; they are read only after join.
        int heldRc = -1, commitRc = -1;
        // The holder opens its own connection to the same file, begins with the row's mode, and
        // changes ID 1's Unit from m to ft. Its transaction stays open until the COMMIT below.
        std::thread holder([&] {
            sqlite3 *other = nullptr;
            heldRc = sqlite3_open(m_path.toUtf8().constData(), &other);
            // Letting go waits out a read the save may be making just then.
            sqlite3_busy_timeout(other, 10000);
            if (heldRc == SQLITE_OK)
                heldRc = sqlite3_exec(
                    other, (begin + "; UPDATE Items SET Unit = 'ft' WHERE ID = 1").constData(),
                    nullptr, nullptr, nullptr);
            if (heldRc == SQLITE_OK) {
                events.note(QStringLiteral("held"));
                // Waits up to 30 s for the save to start, or to have already ended.
                events.await(QStringList(saveEnded) << QStringLiteral("save began"),
                             std::chrono::seconds(30));
                // Long enough for the save to meet the lock; a save that does
                // not wait ends sooner.
                events.await(saveEnded, outlasted ? std::chrono::milliseconds(30000)
                                                  : std::chrono::milliseconds(300));
                events.note(QStringLiteral("letting go"));
                commitRc = sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
            } else {
                // This lets the test thread go on at once instead of waiting 30 s. The heldRc
                // check then fails.
                events.note(QStringLiteral("not held"));
            }
            sqlite3_close(other);
        });
        // The save must not start before the other connection holds the lock.
        events.await({QStringLiteral("held"), QStringLiteral("not held")},
                     std::chrono::seconds(30));

        // The lock wait is a setting of Database as a whole, so it is saved here and restored at
        // 335 or later tests would inherit 300 ms.
        const int wait = Database::lockWaitMs();
        // The save gives up after 300 ms while the holder keeps the lock for up to 30 s, so the
        // save fails first and its failure ends the holder's wait early.
        if (outlasted) Database::setLockWaitMs(300);
        int error = 0;
        try {
            // With unit set, the Execute runs inside a Transaction; otherwise it runs as a single
            // statement.
            std::optional<dao::Transaction> whole;
            if (unit) whole.emplace(*m_db);
            // The copy takes ID 1's Unit. 'ft' shows that the save read the row only after the
            // holder committed; 'm' would mean it did not wait.
            m_db->Execute(QStringLiteral("INSERT INTO Items (\"Data Name\", Unit) "
                                         "SELECT 'copy', Unit FROM Items WHERE ID = 1"));
            if (whole) whole->commit();
            events.note(QStringLiteral("saved"));
        } catch (const vb::Error &e) {
            error = e.number();
            events.note(QStringLiteral("save failed"));
        }
        Database::setLockWaitMs(wait);
        // join comes before reading heldRc and commitRc, which the thread writes.
        holder.join();
        // Removes the callback before m_db runs the checking queries below.
        sqlite3_trace_v2(m_db->handle(), 0, nullptr, nullptr);

        QCOMPARE(heldRc, SQLITE_OK);
        QCOMPARE(commitRc, SQLITE_OK);
        const auto unitOf = [&](const QString &name) {
            auto rs = m_db->OpenRecordset(
                QStringLiteral("SELECT Unit FROM Items WHERE \"Data Name\" = ?"), {name});
            return rs->isEOF() ? QStringLiteral("<none>") : rs->field(0).toString();
        };
        QCOMPARE(unitOf(QStringLiteral("Depth")), QStringLiteral("ft"));
        if (outlasted) {
            // The save failed with ErrLocked before the holder let go and stored nothing. No
            // transaction stays open, even when unit was set.
            QCOMPARE(events.seen, QStringList({"held", "save began", "save failed", "letting go"}));
            QCOMPARE(error, int(dao::ErrLocked));
            QCOMPARE(unitOf(QStringLiteral("copy")), QStringLiteral("<none>"));
            QVERIFY(!m_db->inTransaction());
        } else {
            QCOMPARE(error, 0);
            // The save began while the lock was held and finished only after the holder let go.
            QCOMPARE(events.seen, QStringList({"held", "save began", "letting go", "saved"}));
            QCOMPARE(unitOf(QStringLiteral("copy")), QStringLiteral("ft"));
        }
    }

    // A transaction stores whole or not at all; inside another one it is a
    // savepoint whose failure leaves the outer one's rows standing.
    void transactionIsWhole() {
        const auto items = [&] {
            return names(*m_db->OpenRecordset(QStringLiteral("Items")),
                         QStringLiteral("Data Name"));
        };
        const QStringList before = items();
        try {
            // The throw destroys unit without a commit, so both the insert of A and the deletion
            // of Depth are undone.
            dao::Transaction unit(*m_db);
            m_db->Execute(QStringLiteral("INSERT INTO Items (\"Data Name\") VALUES ('A')"));
            m_db->Execute(QStringLiteral("DELETE FROM Items WHERE Unit = 'm'"));
            throw vb::Error(5, QStringLiteral("stop"));
        } catch (const vb::Error &) {
        }
        QCOMPARE(items(), before);
        QVERIFY(!m_db->inTransaction());
        {
            dao::Transaction outer(*m_db);
            m_db->Execute(QStringLiteral("INSERT INTO Items (\"Data Name\") VALUES ('B')"));
            try {
                // Nested inside outer, this becomes a savepoint. The throw undoes only C, which
                // the record set wrote inside it.
                dao::Transaction inner(*m_db);
                auto rs = m_db->OpenRecordset(QStringLiteral("Items"));
                rs->AddNew(); // a record set's write is a unit of its own, nested here
                rs->setField(QStringLiteral("Data Name"), QStringLiteral("C"));
                rs->Update();
                throw vb::Error(5, QStringLiteral("stop"));
            } catch (const vb::Error &) {
            }
            // Only B is stored; committing the outer transaction brings back none of what the
            // inner one undid.
            outer.commit();
        }
        QCOMPARE(items(), before + QStringList{"B"});
        // After the commit, no rollback journal file remains beside the database.
        QVERIFY(!QFile::exists(m_path + QStringLiteral("-journal")));
    }

    // The file cannot take a write: the error says why, nothing of the unit
    // is stored, no journal is left behind, and the file still reads.
    void writeFailuresAreNamed_data() {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("number");
        QTest::addRow("locked") << int(WriteFault::Locked) << int(dao::ErrLocked);
        QTest::addRow("locked mid-unit") << int(WriteFault::LockedMidSave) << int(dao::ErrLocked);
        QTest::addRow("read-only file") << int(WriteFault::ReadOnlyFile) << int(dao::ErrReadOnly);
        QTest::addRow("immutable file") << int(WriteFault::Immutable) << int(dao::ErrReadOnly);
        QTest::addRow("read-only folder")
            << int(WriteFault::ReadOnlyFolder) << int(dao::ErrReadOnlyFolder);
        QTest::addRow("disk full") << int(WriteFault::DiskFull) << int(dao::ErrDiskFull);
        QTest::addRow("deleted") << int(WriteFault::Deleted) << int(dao::ErrFileMoved);
        QTest::addRow("replaced") << int(WriteFault::Replaced) << int(dao::ErrFileMoved);
    }
    void writeFailuresAreNamed() {
        QFETCH(int, fault);
        QFETCH(int, number);
        // quote() returns each value as SQL literal text, so NULL and text compare differently.
        // Without MoveFirst, an empty table simply gives an empty list.
        const auto rows = [](Database &db) {
            QStringList out;
            auto rs = db.OpenRecordset(QStringLiteral("SELECT quote(\"Data Name\") FROM Items"));
            for (; !rs->isEOF(); rs->MoveNext())
                out << rs->field(0).toString();
            return out;
        };
        const QStringList before = rows(*m_db);
        // The scope imposes the row's fault on this file and connection. When it cannot, isValid
        // is false and its error text becomes the reason for skipping.
        WriteFaultScope scope(WriteFault(fault), m_path, m_db->handle());
        if (!scope.isValid()) QSKIP(qPrintable(scope.error()));
        const int wait = Database::lockWaitMs();
        // A short lock wait makes the locked rows fail after about 200 ms.
        Database::setLockWaitMs(200);
        int thrown = 0;
        try {
            // The record-set insert and the DELETE form one unit, which must be stored whole or
            // not at all.
            dao::Transaction unit(*m_db);
            auto rs = m_db->OpenRecordset(QStringLiteral("Items"));
            rs->AddNew();
            rs->setField(QStringLiteral("Data Name"), QString(5000, QLatin1Char('x')));
            rs->Update();
            m_db->Execute(QStringLiteral("DELETE FROM Items WHERE Unit = 'm'"));
            unit.commit();
        } catch (const vb::Error &e) {
            thrown = e.number();
            // Whichever fault applies, the number must be one that isWriteError recognizes.
            QVERIFY2(dao::isWriteError(e.number()), qPrintable(e.description()));
        }
        Database::setLockWaitMs(wait);
        // If nothing threw, thrown is still 0 and this fails.
        QCOMPARE(thrown, number);
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(rows(*m_db), before);
        QVERIFY(!QFile::exists(m_path + QStringLiteral("-journal")));
        // The file the scope reports as stored, opened again read-only, still holds the original
        // rows.
        QCOMPARE(rows(*Database::open(scope.storedFile(), true)), before);
        // After the fault is removed, m_db still reads the same rows.
        scope.undo();
        QCOMPARE(rows(*m_db), before);
    }
};

QTEST_GUILESS_MAIN(tst_dao)
#include "tst_dao.moc"
