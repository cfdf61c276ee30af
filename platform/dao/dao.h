#pragma once
// A small data-access layer over SQLite in the manner of the toolkit's
// database objects. Every value reaches SQLite as a bound parameter.
// Failures throw vb::Error with a clear description ("No current record." ...).

#include "forms/vb.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

struct sqlite3;

namespace dao {

class Recordset;

// Error numbers of the writes a user can do something about; the engine's
// own numbers for these conditions.
enum WriteError : int {
    ErrLocked = 3218,         // another program holds the file
    ErrReadOnly = 3027,       // the file cannot be written
    ErrReadOnlyFolder = 3025, // its folder cannot be written (no room for the journal)
    ErrDiskFull = 3026,       // no room on the disk, or the file may grow no further
    ErrDiskError = 3043,      // the disk refused the write for another reason
    ErrFileMoved = 3044,      // the file was moved, replaced or deleted while open
};

// True for the error numbers above: the file could not be written, as
// opposed to a value or a statement the database refused.
bool isWriteError(int errorNumber);

class Database : public std::enable_shared_from_this<Database> {
public:
    // Opens an existing database file (native path), read-write, not exclusive.
    // Throws vb::Error when the file is missing, is not a database, or (unless
    // readOnly) cannot be written.
    static std::shared_ptr<Database> open(const QString &nativePath, bool readOnly = false);
    // Creates (or opens) a database file; used by tools and tests.
    static std::shared_ptr<Database> create(const QString &nativePath);
    ~Database();

    // Runs a statement; params bind to its "?" placeholders in order.
    // Returns the number of rows changed.
    int Execute(const QString &sql, const QVariantList &params = {});
    // sqlOrTable: a table name (rows in table order) or a SELECT statement.
    std::unique_ptr<Recordset> OpenRecordset(const QString &sqlOrTable,
                                             const QVariantList &params = {});
    sqlite3 *handle() const { return m_db; }
    QString path() const { return m_path; }

    // How long one unit of writing (a Transaction, or one statement outside
    // any) waits in all for other programs to let go of the file.
    static int lockWaitMs();
    static void setLockWaitMs(int ms);

    // Throws a write error when the file or its folder cannot be written, or
    // the file is no longer there; checked before a transaction writes
    // anything, so a refusal never leaves a journal that cannot be undone.
    void checkWritable() const;
    bool inTransaction() const { return m_depth > 0; }

private:
    friend class Transaction;
    Database() = default;
    static int busyHandler(void *self, int count);
    void exec(const char *sql);
    // Records which file the connection holds, to tell a replaced one.
    void rememberFile();
    sqlite3 *m_db = nullptr;
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    int m_depth = 0;
    // One deadline for a whole transaction; outside one, for each wait.
    QDeadlineTimer m_unitDeadline;
    QDeadlineTimer m_waitDeadline;
};

// One unit of writing: it commits whole or leaves the file as it was.
// Begins with BEGIN IMMEDIATE, so the write lock is taken before anything is
// written; inside another transaction it is a savepoint of that one. Leaving
// the scope without commit() (an exception) rolls it back.
//
//   dao::Transaction whole(db);
//   ...writes...
//   whole.commit();
class Transaction {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Database &m_db;
    QByteArray m_savepoint; // empty: the outermost transaction
    bool m_open = true;
};

class Recordset {
public:
    ~Recordset();
    bool isEOF() const;
    bool isBOF() const;
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    int RecordCount() const;
    // 0-based position of the current row; -1 when none.
    int AbsolutePosition() const;
    void setAbsolutePosition(int position);

    int fieldCount() const;
    QString fieldName(int index) const;
    // Null reads as an invalid QVariant. Throws "No current record." without a current row,
    // and "Item not found in this collection." for an unknown field name.
    QVariant field(const QString &name) const;
    QVariant field(int index) const;
    bool isNull(const QString &name) const { return !field(name).isValid(); }

    void AddNew();
    void Edit();
    // Only between AddNew/Edit and Update.
    void setField(const QString &name, const QVariant &value);
    void Update();
    void CancelUpdate();
    // 0 = no edit pending, 1 = Edit in progress, 2 = AddNew in progress.
    enum EditModeValue : int { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
    int EditMode() const;
    void Delete();
    void Close();

    // Opaque row identity; LastModified is the bookmark of the row last added or changed.
    QByteArray Bookmark() const;
    void setBookmark(const QByteArray &bookmark);
    QByteArray LastModified() const;

private:
    friend class Database;
    Recordset();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dao
