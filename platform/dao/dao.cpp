/*
 * Maps a DAO-style database and recordset onto SQLite, reporting failures as vb::Error with DAO
 * error numbers. Database opens the file, remembers its device and inode, and installs a busy
 * handler whose wait budget depends on whether a unit of writing is open. Transaction nests units
 * with BEGIN IMMEDIATE outermost and savepoints inside, counted in the database's m_depth. Execute
 * runs statements with positional values; OpenRecordset reads all result rows into memory and
 * decides whether they can be written back to one table by rowid. Recordset navigates that cache
 * and writes changes inside a Transaction, updating the cache only after the commit.
 */
#include "dao/dao.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dao {

namespace {

// How long a unit of writing waits in all for another connection (or
// process) to let go of the file before it gives up: long enough for another
// program's short write, short enough that a held lock does not look like a
// hang.
std::atomic<int> g_lockWaitMs{3000};

// Alias of the rowid column that OpenRecordset puts first when it can; that column is read into
// rowids and left out of the field names and row values.
const char RowidAlias[] = "__ovix_rowid__";

// Owns one prepared statement and finalizes it on scope exit, so every early throw after a prepare
// still frees it; out() is for sqlite3_prepare_v2 to fill.
class Statement {
public:
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt **out() { return &m_stmt; }
    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Doubles embedded quotes and wraps the name in double quotes, so a"b becomes "a""b" and can be
// spliced into SQL as an identifier.
QString quoteIdentifier(const QString &name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

[[noreturn]] void raiseWriteError(int number, const QString &description) {
    throw vb::Error(number, description);
}

// The write failures a user can act on, told apart by the extended code and
// the system's error number behind a disk I/O error.
void raiseIfWriteError(sqlite3 *db, int rc) {
    // The low byte of an extended result code is its primary code, so SQLITE_READONLY_DIRECTORY
    // still lands in the SQLITE_READONLY case. Without a handle, the given code is used as the
    // extended one and no system error number is known. Codes with no write meaning return
    // normally so the caller can map them.
    const int primary = rc & 0xff;
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const int sysErrno = db ? sqlite3_system_errno(db) : 0;
    const auto readOnly = [] {
        raiseWriteError(ErrReadOnly, QStringLiteral("Cannot update. Database or object is "
                                                    "read-only."));
    };
    const auto full = [] {
        raiseWriteError(ErrDiskFull, QStringLiteral("Not enough space on disk."));
    };
    switch (primary) {
    case SQLITE_READONLY:
        // The specific read-only causes are tested before the general one, which throws for every
        // other SQLITE_READONLY.
        if (extended == SQLITE_READONLY_DIRECTORY)
            raiseWriteError(ErrReadOnlyFolder,
                            QStringLiteral("Cannot update. The folder of the database is "
                                           "read-only."));
        if (extended == SQLITE_READONLY_DBMOVED)
            raiseWriteError(ErrFileMoved, QStringLiteral("The database file was moved, replaced "
                                                         "or deleted while it was open."));
        readOnly();
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        raiseWriteError(ErrLocked, QStringLiteral("Could not update; currently locked by another "
                                                  "user."));
    case SQLITE_FULL:
        full();
        break;
    case SQLITE_CANTOPEN:
        // The journal could not be made beside the file.
        if (sysErrno == EACCES || sysErrno == EPERM || sysErrno == EROFS)
            raiseWriteError(ErrReadOnlyFolder,
                            QStringLiteral("Cannot update. The folder of the database is "
                                           "read-only."));
        // A CANTOPEN with any other system error number is left for the caller to report.
        break;
    // Every disk I/O error throws here: a full disk, quota or file size limit first, then a
    // permission or read-only file system, otherwise the generic disk error.
    case SQLITE_IOERR:
        if (sysErrno == ENOSPC || sysErrno == EDQUOT || sysErrno == EFBIG) full();
        if (sysErrno == EROFS || sysErrno == EPERM || sysErrno == EACCES) readOnly();
        raiseWriteError(ErrDiskError, QStringLiteral("Disk or network error."));
    default:
        break;
    }
}

// A missing table is recognized by SQLite's message text before any code-based mapping, giving
// 3078 with the table's name. Write failures come next, then an unreadable file (3343) and
// constraint violations (3022, with SQLite's own message); everything else is 3146. The message
// comes from the handle when there is one, else from the code alone.
[[noreturn]] void raise(sqlite3 *db, int rc) {
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const int primary = rc & 0xff;
    static const QRegularExpression noTable(QStringLiteral("^no such table: (.*)$"));
    if (const auto m = noTable.match(message); m.hasMatch())
        throw vb::Error(
            3078, QStringLiteral("Cannot find the input table or query '%1'.").arg(m.captured(1)));
    raiseIfWriteError(db, rc);
    switch (primary) {
    case SQLITE_NOTADB:
        throw vb::Error(3343, QStringLiteral("Unrecognized database format."));
    case SQLITE_CONSTRAINT:
        throw vb::Error(3022, message);
    default:
        break;
    }
    throw vb::Error(3146, message.isEmpty() ? QStringLiteral("Database error.") : message);
}

// next is the index of the first unused value and advances across calls, so Execute can spread one
// list over several statements. Placeholders are bound in order 1..count. Running out throws 3061
// naming how many remain, so three placeholders with one value fail at the second with "Expected
// 2".
void bindAll(sqlite3 *db, sqlite3_stmt *stmt, const QVariantList &params, int &next) {
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        if (next >= params.size())
            throw vb::Error(3061,
                            QStringLiteral("Too few parameters. Expected %1.").arg(count - i + 1));
        const QVariant &v = params.at(next++);
        int rc = SQLITE_OK;
        // Invalid and null values both bind SQL NULL.
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
                // Booleans bind as 0 or 1.
                rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
                break;
            case QMetaType::Float:
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local
                // array dies at the end of this case.
                rc = sqlite3_bind_blob64(stmt, i, b.constData(), sqlite3_uint64(b.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, i, t.constData(), sqlite3_uint64(t.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK) raise(db, rc);
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 n = sqlite3_column_int64(stmt, i);
        // Values that fit in 32 bits come back as int and larger ones as qlonglong, so 3000000000
        // gives a qlonglong; SQL NULL gives an invalid QVariant.
        if (n >= INT32_MIN && n <= INT32_MAX) return QVariant(int(n));
        return QVariant(qlonglong(n));
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                              sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                   sqlite3_column_bytes(stmt, i)));
    default:
        return QVariant();
    }
}

bool isTableName(const QString &text) {
    static const QRegularExpression plain(QStringLiteral("^\\s*(\\[[^\\]]+\\]|\"(?:[^\"]|\"\")+\"|"
                                                         "[A-Za-z_][A-Za-z0-9_ ]*)\\s*$"));
    if (!plain.match(text).hasMatch()) return false;
    static const QRegularExpression keyword(QStringLiteral("^\\s*(SELECT|WITH|VALUES|PRAGMA)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !keyword.match(text).hasMatch();
}

// Strips one pair of brackets or double quotes and, for the quoted form, turns doubled quotes back
// into single ones; other text is only trimmed.
QString unbracket(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        return name.mid(1, name.size() - 2);
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return name;
}

// A bookmark of an updatable recordset is the row's rowid as decimal text, for example "17".
QByteArray bookmarkOf(qint64 rowid) {
    return QByteArray::number(rowid);
}

} // namespace

// ---------------------------------------------------------------------------

std::shared_ptr<Database> Database::open(const QString &nativePath, bool readOnly) {
    const QFileInfo info(nativePath);
    // Existence is checked first, so a missing file gives 3024 instead of an SQLite open error.
    if (!info.exists() || !info.isFile())
        throw vb::Error(3024, QStringLiteral("Could not find file '%1'.").arg(nativePath));
    // A file without write permission counts as read-only even for a user
    // whom the system would let write it anyway.
    constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!readOnly && (!info.isWritable() || !(info.permissions() & anyWrite)))
        throw vb::Error(3051, QStringLiteral("Cannot open the file '%1' for writing: it is "
                                             "read-only.")
                                  .arg(nativePath));
    // Held by shared_ptr so that recordsets can keep the database alive through shared_from_this.
    std::shared_ptr<Database> db(new Database());
    db->m_path = nativePath;
    // SQLITE_OPEN_FULLMUTEX puts the connection in serialized mode, so one handle may be used from
    // several threads.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    const int rc = sqlite3_open_v2(nativePath.toUtf8().constData(), &db->m_db, flags, nullptr);
    // On a failed open, the destructor of db still closes the handle SQLite returned.
    if (rc != SQLITE_OK)
        throw vb::Error(3051, QStringLiteral("Cannot open the file '%1': %2")
                                  .arg(nativePath, QString::fromUtf8(sqlite3_errstr(rc))));
    // The handler gets the raw pointer, which stays valid because the handler belongs to the
    // handle and the destructor closes that handle.
    sqlite3_busy_handler(db->m_db, &Database::busyHandler, db.get());
    // Records the file identity that checkWritable later compares against, to detect a moved or
    // replaced file.
    db->rememberFile();
    // A writable open can still end up read-only, for example on a read-only file system; that
    // case is reported with the same 3051.
    if (!readOnly && sqlite3_db_readonly(db->m_db, "main") == 1)
        throw vb::Error(3051, QStringLiteral("Cannot open the file '%1' for writing: it is "
                                             "read-only.")
                                  .arg(nativePath));
    // The header is only read on first use: look now so a stray file fails here.
    Statement probe;
    int prc = sqlite3_prepare_v2(db->m_db, "SELECT count(*) FROM sqlite_master", -1, probe.out(),
                                 nullptr);
    // Stepping is what reads the header; prepare alone may succeed on a file that is not a
    // database.
    if (prc == SQLITE_OK) prc = sqlite3_step(probe.get());
    if (prc != SQLITE_ROW) {
        const int primary = prc & 0xff;
        // Corruption is reported as an unrecognized format and a lock held elsewhere as 3045;
        // other failures go through the general mapping.
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
            throw vb::Error(3343,
                            QStringLiteral("Unrecognized database format '%1'.").arg(nativePath));
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw vb::Error(
                3045, QStringLiteral("Could not use '%1'; file already in use.").arg(nativePath));
        raise(db->m_db, prc);
    }
    return db;
}

// Creates the file when it is missing and opens it otherwise, with none of the read-only or format
// checks that open makes.
std::shared_ptr<Database> Database::create(const QString &nativePath) {
    std::shared_ptr<Database> db(new Database());
    db->m_path = nativePath;
    const int rc = sqlite3_open_v2(
        nativePath.toUtf8().constData(), &db->m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw vb::Error(3051, QStringLiteral("Cannot create the file '%1': %2")
                                  .arg(nativePath, QString::fromUtf8(sqlite3_errstr(rc))));
    sqlite3_busy_handler(db->m_db, &Database::busyHandler, db.get());
    db->rememberFile();
    return db;
}

Database::~Database() {
    // sqlite3_close_v2 accepts a null handle and defers the close while statements remain
    // unfinalized.
    sqlite3_close_v2(m_db);
}

int Database::lockWaitMs() {
    return g_lockWaitMs;
}

void Database::setLockWaitMs(int ms) {
    // One budget is shared by all databases in the process; negative values become 0, which makes
    // the busy handler give up at once.
    g_lockWaitMs = std::max(0, ms);
}

// SQLite calls this while a lock is held elsewhere, with count the number of earlier calls for the
// same wait. Outside a unit, the first call of each wait starts a fresh budget. Inside a unit,
// every wait draws on the deadline set when the unit began, so waits add up. Each call sleeps at
// most 10 ms, so a 3000 ms budget allows about 300 retries; returning 0 makes SQLite report
// SQLITE_BUSY.
int Database::busyHandler(void *self, int count) {
    auto *db = static_cast<Database *>(self);
    if (db->m_depth == 0 && count == 0) db->m_waitDeadline = QDeadlineTimer(lockWaitMs());
    const QDeadlineTimer &deadline = db->m_depth > 0 ? db->m_unitDeadline : db->m_waitDeadline;
    const qint64 left = deadline.remainingTime();
    if (left <= 0) return 0;
    sqlite3_sleep(int(std::min<qint64>(left, 10)));
    return 1;
}

void Database::rememberFile() {
    struct stat st {};
    // If stat fails, the remembered identity stays as it was.
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_device = quint64(st.st_dev);
        m_inode = quint64(st.st_ino);
    }
}

void Database::checkWritable() const {
    const char *name = m_db ? sqlite3_db_filename(m_db, "main") : nullptr;
    // An in-memory or temporary database has an empty file name and nothing on disk to check.
    if (!name || !*name) return; // a database in memory
    // A file or folder without write permission counts as read-only even for
    // a user whom the system would let write it anyway, as at open.
    const auto writable = [](const QByteArray &path, const struct stat &st, int mode) {
        // AT_EACCESS checks with the effective user and group, and the mode test also requires at
        // least one write bit, so a file with none counts as read-only even for a privileged user.
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) &&
               ::faccessat(AT_FDCWD, path.constData(), mode, AT_EACCESS) == 0;
    };
    const QByteArray file = QFile::encodeName(m_path);
    struct stat st {};
    // A device or inode different from those recorded at open means the path now names another
    // file; a failed stat means the file is gone.
    if (::stat(file.constData(), &st) != 0 || quint64(st.st_dev) != m_device ||
        quint64(st.st_ino) != m_inode)
        throw vb::Error(ErrFileMoved, QStringLiteral("The database file was moved, replaced or "
                                                     "deleted while it was open."));
    if (!writable(file, st, W_OK))
        throw vb::Error(ErrReadOnly,
                        QStringLiteral("Cannot update. Database or object is read-only."));
    // The journal that makes a transaction undoable is written beside the file.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    struct stat dir {};
    // The folder needs both write and search permission for the journal to be created in it.
    if (::stat(folder.constData(), &dir) != 0 || !writable(folder, dir, W_OK | X_OK))
        throw vb::Error(ErrReadOnlyFolder,
                        QStringLiteral("Cannot update. The folder of the database is read-only."));
}

// sqlite3_exec runs every statement in the text, without values; any failure goes through raise.
void Database::exec(const char *sql) {
    if (!m_db) throw vb::Error(3420, QStringLiteral("Object invalid or no longer set."));
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) raise(m_db, rc);
}

bool isWriteError(int errorNumber) {
    switch (errorNumber) {
    case ErrLocked:
    case ErrReadOnly:
    case ErrReadOnlyFolder:
    case ErrDiskFull:
    case ErrDiskError:
    case ErrFileMoved:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------

Transaction::Transaction(Database &db) : m_db(db) {
    // Only the outermost unit checks the file and starts the shared deadline. The depth is set to
    // 1 before BEGIN IMMEDIATE so the busy handler already uses the unit deadline while waiting
    // for the write lock. If BEGIN fails, the depth goes back to 0 so the next unit starts afresh.
    if (m_db.m_depth == 0) {
        m_db.checkWritable();
        m_db.m_unitDeadline = QDeadlineTimer(Database::lockWaitMs());
        m_db.m_depth = 1;
        try {
            m_db.exec("BEGIN IMMEDIATE");
        } catch (...) {
            m_db.m_depth = 0;
            throw;
        }
        return;
    }
    // Inner units use a savepoint named after the depth, so a second-level unit opens ovix_unit_1;
    // the depth rises only once the savepoint exists.
    m_savepoint = QByteArrayLiteral("ovix_unit_") + QByteArray::number(m_db.m_depth);
    m_db.exec(QByteArray(QByteArrayLiteral("SAVEPOINT ") + m_savepoint).constData());
    ++m_db.m_depth;
}

Transaction::~Transaction() {
    // A committed unit has nothing to undo, and commit has already lowered its depth.
    if (!m_open) return;
    sqlite3 *handle = m_db.m_db;
    if (m_savepoint.isEmpty()) {
        // A failed write may have ended the transaction already.
        if (handle && !sqlite3_get_autocommit(handle))
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    } else if (handle) {
        // ROLLBACK TO undoes the savepoint's changes but keeps it on the stack, so RELEASE is
        // needed to remove it.
        const QByteArray undo = QByteArrayLiteral("ROLLBACK TO ") + m_savepoint +
                                QByteArrayLiteral("; RELEASE ") + m_savepoint;
        sqlite3_exec(handle, undo.constData(), nullptr, nullptr, nullptr);
    }
    // Runs for every uncommitted unit, whether or not a rollback was needed, keeping m_depth
    // matched with the open units.
    --m_db.m_depth;
}

void Transaction::commit() {
    if (!m_open)
        throw vb::Error(3034, QStringLiteral("You tried to commit or rollback without "
                                             "first beginning a transaction."));
    // If COMMIT or RELEASE throws, the unit stays open, and its destructor rolls it back and
    // lowers the depth.
    if (m_savepoint.isEmpty())
        m_db.exec("COMMIT");
    else
        m_db.exec(QByteArray(QByteArrayLiteral("RELEASE ") + m_savepoint).constData());
    m_open = false;
    --m_db.m_depth;
}

// Runs each statement of the text in turn, stepping through and discarding any rows, and returns
// sqlite3_changes of the last statement run, not a total. Values are bound positionally through
// the shared next index. When values are given, the text must hold exactly one statement with at
// least as many placeholders as values, otherwise 3001; too few values fail in bindAll with 3061.
int Database::Execute(const QString &sql, const QVariantList &params) {
    if (!m_db) throw vb::Error(3420, QStringLiteral("Object invalid or no longer set."));
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    int next = 0;
    int changed = 0;
    while (tail < end) {
        Statement stmt;
        const char *rest = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, tail, int(end - tail), stmt.out(), &rest);
        if (rc != SQLITE_OK) raise(m_db, rc);
        tail = rest;
        // A null statement with SQLITE_OK means the remaining text held only blanks or a comment.
        if (!stmt) continue; // blanks or a comment
        if (!params.isEmpty()) {
            // Values belong to exactly one statement: check before anything runs.
            Statement more;
            // Prepares the rest of the text only to see whether another statement follows; if one
            // does, nothing has run yet when 3001 is thrown.
            if (sqlite3_prepare_v2(m_db, tail, int(end - tail), more.out(), nullptr) == SQLITE_OK &&
                more)
                throw vb::Error(3001, QStringLiteral("Invalid argument."));
            if (sqlite3_bind_parameter_count(stmt.get()) < params.size())
                throw vb::Error(3001, QStringLiteral("Invalid argument."));
        }
        bindAll(m_db, stmt.get(), params, next);
        int step;
        while ((step = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        }
        if (step != SQLITE_DONE) raise(m_db, step);
        changed = sqlite3_changes(m_db);
    }
    // Values left over after the last statement also give 3001.
    if (next < params.size()) throw vb::Error(3001, QStringLiteral("Invalid argument."));
    return changed;
}

// ---------------------------------------------------------------------------

struct Recordset::Impl {
    enum class Mode { None, AddNew, Edit };

    std::shared_ptr<Database> db;
    bool open = true;
    QString table;       // empty: read-only
    QStringList names;   // result column names
    QStringList origins; // source column names (empty: not updatable)
    std::vector<QVariantList> rows;
    std::vector<qint64> rowids; // parallel to rows when updatable
    // -1 before the first row, rows.size() after the last.
    int pos = -1;
    // Set by Delete: pos then names the row after the deleted one, but there is no current record
    // until a move.
    bool deleted = false;
    Mode mode = Mode::None;
    // The values being edited, one per column, and which of them setField changed; Update writes
    // only the changed columns.
    QVariantList buffer;
    std::vector<bool> touched;
    // Bookmark of the row last written by Update; empty until an Update succeeds.
    QByteArray lastModified;

    void checkOpen() const {
        if (!open) throw vb::Error(3420, QStringLiteral("Object invalid or no longer set."));
    }
    bool hasCurrent() const { return !deleted && pos >= 0 && pos < int(rows.size()); }
    void requireCurrent() const {
        checkOpen();
        if (deleted) throw vb::Error(3167, QStringLiteral("Record is deleted."));
        if (!hasCurrent())
            throw vb::Error(vb::ErrNoCurrentRecord, QStringLiteral("No current record."));
    }
    // Matches names case-insensitively and returns the first match, so of duplicate column names
    // only the first is reachable by name.
    int indexOf(const QString &name) const {
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
        throw vb::Error(3265, QStringLiteral("Item not found in this collection."));
    }
    void requireUpdatable() const {
        if (table.isEmpty())
            throw vb::Error(3027, QStringLiteral("Cannot update. Database or object is "
                                                 "read-only."));
    }
    void leaveEdit() {
        mode = Mode::None;
        buffer.clear();
        touched.clear();
    }
    // Reads the stored values of one row back (defaults, automatic numbers).
    QVariantList reread(qint64 rowid, const QVariantList &fallback) const {
        // Selects only the columns that come from the table, and map records which result slot
        // each one fills; with origins a, "", c the query selects "a" and "c" and fills slots 0
        // and 2. Columns without an origin keep their fallback value, and so does every column
        // when the row is no longer found.
        QStringList cols;
        std::vector<int> map;
        for (int i = 0; i < origins.size(); ++i) {
            if (!origins.at(i).isEmpty()) {
                cols << quoteIdentifier(origins.at(i));
                map.push_back(i);
            }
        }
        QVariantList result = fallback;
        if (cols.isEmpty()) return result;
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                .arg(cols.join(QLatin1String(", ")), quoteIdentifier(table));
        Statement stmt;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(db->handle(), text.constData(), int(text.size()), stmt.out(),
                                    nullptr);
        if (rc != SQLITE_OK) raise(db->handle(), rc);
        sqlite3_bind_int64(stmt.get(), 1, rowid);
        rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) {
            for (size_t k = 0; k < map.size(); ++k)
                result[map[k]] = columnValue(stmt.get(), int(k));
        } else if (rc != SQLITE_DONE) {
            raise(db->handle(), rc);
        }
        return result;
    }
};

Recordset::Recordset() : d(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;

// Reads the whole result into memory at once, so RecordCount is exact and later changes by others
// are not seen. Values bind as in Execute, and only the first statement of the text is run.
std::unique_ptr<Recordset> Database::OpenRecordset(const QString &sqlOrTable,
                                                   const QVariantList &params) {
    if (!m_db) throw vb::Error(3420, QStringLiteral("Object invalid or no longer set."));
    std::unique_ptr<Recordset> rs(new Recordset());
    Recordset::Impl &d = *rs->d;
    d.db = shared_from_this();

    QString sql;
    bool withRowid = false;
    // A table name is read in rowid order with the rowid first, so its rows can be written back.
    if (isTableName(sqlOrTable)) {
        const QString table = unbracket(sqlOrTable);
        sql = QStringLiteral("SELECT rowid AS %1, * FROM %2 ORDER BY rowid")
                  .arg(QLatin1String(RowidAlias), quoteIdentifier(table));
        withRowid = true;
    } else {
        // A plain SELECT on one table is updatable: fetch each row's rowid with it.
        static const QRegularExpression simpleSelect(
            QStringLiteral("^\\s*SELECT\\s+(?!DISTINCT\\b|ALL\\b)"),
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression notSimple(
            QStringLiteral("\\b(JOIN|GROUP\\s+BY|UNION|INTERSECT|EXCEPT)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = simpleSelect.match(sqlOrTable);
        sql = sqlOrTable;
        // Inserts the rowid column right after SELECT, so "SELECT a, b FROM t WHERE a > 1" becomes
        // "SELECT rowid AS __ovix_rowid__, a, b FROM t WHERE a > 1". The rewrite is kept only if
        // it prepares and its first column comes from a table; otherwise the text runs unchanged
        // and the result is read-only.
        if (m.hasMatch() && !notSimple.match(sqlOrTable).hasMatch()) {
            const QString candidate =
                sqlOrTable.left(m.capturedEnd()) +
                QStringLiteral("rowid AS %1, ").arg(QLatin1String(RowidAlias)) +
                sqlOrTable.mid(m.capturedEnd());
            Statement trial;
            const QByteArray t = candidate.toUtf8();
            if (sqlite3_prepare_v2(m_db, t.constData(), int(t.size()), trial.out(), nullptr) ==
                    SQLITE_OK &&
                trial) {
                const char *tn = sqlite3_column_table_name(trial.get(), 0);
                if (tn) {
                    sql = candidate;
                    withRowid = true;
                }
            }
        }
    }

    Statement stmt;
    const QByteArray text = sql.toUtf8();
    const char *rest = nullptr;
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), stmt.out(), &rest);
    if (rc != SQLITE_OK) raise(m_db, rc);
    // Text with no statement in it gives 3001.
    if (!stmt) throw vb::Error(3001, QStringLiteral("Invalid argument."));
    int next = 0;
    bindAll(m_db, stmt.get(), params, next);

    const int columns = sqlite3_column_count(stmt.get());
    const int first = withRowid ? 1 : 0;
    QString table;
    bool oneTable = withRowid;
    // The table of the rowid column is the candidate to write back to.
    if (withRowid) {
        const char *tn = sqlite3_column_table_name(stmt.get(), 0);
        table = tn ? QString::fromUtf8(tn) : QString();
        oneTable = !table.isEmpty();
    }
    for (int i = first; i < columns; ++i) {
        d.names << QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
        const char *tn = sqlite3_column_table_name(stmt.get(), i);
        const char *on = sqlite3_column_origin_name(stmt.get(), i);
        // Any column from another table rules out writing back.
        if (tn && QString::fromUtf8(tn) != table) oneTable = false;
        d.origins << (tn && on ? QString::fromUtf8(on) : QString());
    }
    // Only rows whose every column comes straight from the one table go back.
    for (const QString &origin : std::as_const(d.origins))
        oneTable = oneTable && !origin.isEmpty();
    // When the rows cannot be written back, the table stays empty and the origins are cleared too,
    // so no column counts as settable.
    if (oneTable)
        d.table = table;
    else
        d.origins = QStringList();

    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(columns - first);
        for (int i = first; i < columns; ++i)
            row << columnValue(stmt.get(), i);
        d.rows.push_back(std::move(row));
        // Rows without a rowid column get 0; read-only recordsets never read rowids.
        d.rowids.push_back(withRowid ? sqlite3_column_int64(stmt.get(), 0) : 0);
    }
    if (rc != SQLITE_DONE) raise(m_db, rc);
    // Starts on the first row; on an empty result pos 0 equals the row count, so both BOF and EOF
    // are true.
    d.pos = 0;
    return rs;
}

bool Recordset::isEOF() const {
    d->checkOpen();
    return d->rows.empty() || d->pos >= int(d->rows.size());
}

bool Recordset::isBOF() const {
    d->checkOpen();
    return d->rows.empty() || d->pos < 0;
}

void Recordset::MoveFirst() {
    d->checkOpen();
    if (d->rows.empty())
        throw vb::Error(vb::ErrNoCurrentRecord, QStringLiteral("No current record."));
    // Moving abandons any pending AddNew or Edit without writing it.
    d->leaveEdit();
    d->deleted = false;
    d->pos = 0;
}

void Recordset::MoveLast() {
    d->checkOpen();
    if (d->rows.empty())
        throw vb::Error(vb::ErrNoCurrentRecord, QStringLiteral("No current record."));
    d->leaveEdit();
    d->deleted = false;
    d->pos = int(d->rows.size()) - 1;
}

void Recordset::MoveNext() {
    d->checkOpen();
    if (d->deleted) {
        // pos already names the row that followed the deleted one.
        d->deleted = false;
        d->leaveEdit();
        return;
    }
    if (isEOF()) throw vb::Error(vb::ErrNoCurrentRecord, QStringLiteral("No current record."));
    d->leaveEdit();
    // From the last row this lands on rows.size(), the past-the-end position, without error; only
    // a move from there throws.
    ++d->pos;
}

void Recordset::MovePrevious() {
    d->checkOpen();
    if (d->deleted) {
        d->deleted = false;
        d->leaveEdit();
        // After a Delete this lands on the row before the deleted one, or at -1 (BOF) if the first
        // row was deleted.
        --d->pos;
        return;
    }
    if (isBOF()) throw vb::Error(vb::ErrNoCurrentRecord, QStringLiteral("No current record."));
    d->leaveEdit();
    --d->pos;
}

int Recordset::RecordCount() const {
    d->checkOpen();
    return int(d->rows.size());
}

int Recordset::AbsolutePosition() const {
    d->checkOpen();
    // -1 while adding a row or without a current record; otherwise the position is zero-based.
    if (d->mode == Impl::Mode::AddNew) return -1;
    return d->hasCurrent() ? d->pos : -1;
}

void Recordset::setAbsolutePosition(int position) {
    d->checkOpen();
    if (position < 0 || position >= int(d->rows.size()))
        throw vb::Error(3001, QStringLiteral("Invalid argument."));
    d->leaveEdit();
    d->deleted = false;
    d->pos = position;
}

int Recordset::fieldCount() const {
    d->checkOpen();
    return int(d->names.size());
}

QString Recordset::fieldName(int index) const {
    d->checkOpen();
    if (index < 0 || index >= d->names.size())
        throw vb::Error(3265, QStringLiteral("Item not found in this collection."));
    return d->names.at(index);
}

QVariant Recordset::field(const QString &name) const {
    d->checkOpen();
    return field(d->indexOf(name));
}

QVariant Recordset::field(int index) const {
    d->checkOpen();
    if (index < 0 || index >= d->names.size())
        throw vb::Error(3265, QStringLiteral("Item not found in this collection."));
    // During AddNew or Edit the buffered value is returned, even without a current record; an
    // AddNew field not yet set reads as an invalid QVariant.
    if (d->mode != Impl::Mode::None) return d->buffer.at(index);
    d->requireCurrent();
    return d->rows[size_t(d->pos)].at(index);
}

void Recordset::AddNew() {
    d->checkOpen();
    d->requireUpdatable();
    // Every column starts invalid and untouched, so Update leaves the columns not set to the
    // table's defaults.
    d->buffer = QVariantList(d->names.size());
    d->touched.assign(size_t(d->names.size()), false);
    d->mode = Impl::Mode::AddNew;
}

void Recordset::Edit() {
    d->checkOpen();
    d->requireUpdatable();
    d->requireCurrent();
    // Starts from the cached values of the current row.
    d->buffer = d->rows[size_t(d->pos)];
    d->touched.assign(size_t(d->names.size()), false);
    d->mode = Impl::Mode::Edit;
}

void Recordset::setField(const QString &name, const QVariant &value) {
    d->checkOpen();
    // The name is resolved before the mode check, so an unknown name gives 3265 even outside an
    // edit.
    const int i = d->indexOf(name);
    if (d->mode == Impl::Mode::None)
        throw vb::Error(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    // Columns with no origin, such as computed ones, cannot be set.
    if (d->origins.value(i).isEmpty())
        throw vb::Error(3164, QStringLiteral("Field cannot be updated."));
    d->buffer[i] = value;
    d->touched[size_t(i)] = true;
}

// Writes only touched columns inside a Transaction, so the write and the reread of the stored row
// commit together; the cache and the edit state change only after the commit. If a write throws,
// the unit rolls back and the buffer and mode are kept, so the caller can correct a value and call
// Update again, or call CancelUpdate.
void Recordset::Update() {
    d->checkOpen();
    if (d->mode == Impl::Mode::None)
        throw vb::Error(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    sqlite3 *db = d->db->handle();
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < d->names.size(); ++i) {
        if (d->touched[size_t(i)]) {
            cols << quoteIdentifier(d->origins.at(i));
            values << d->buffer.at(i);
        }
    }
    const QString table = quoteIdentifier(d->table);
    // The row and what is read back of it stand or fall together; the
    // cached rows change only once the file has.
    Transaction unit(*d->db);
    if (d->mode == Impl::Mode::AddNew) {
        QString sql;
        if (cols.isEmpty()) {
            // With nothing set, the table fills every column itself.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, cols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        d->db->Execute(sql, values); // throws and keeps the edit buffer
        // The rowid of the row just inserted on this connection, used to read back defaults and
        // automatic numbers.
        const qint64 rowid = sqlite3_last_insert_rowid(db);
        const QVariantList stored = d->reread(rowid, d->buffer);
        unit.commit();
        // The row that was current stays current; past the end stays past the end.
        const bool pastEnd = !d->deleted && d->pos >= int(d->rows.size());
        d->rows.push_back(stored);
        d->rowids.push_back(rowid);
        if (pastEnd) d->pos = int(d->rows.size());
        d->lastModified = bookmarkOf(rowid);
    } else {
        // Edit mode means there is a current row at pos, since every move leaves the edit.
        const qint64 rowid = d->rowids[size_t(d->pos)];
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString &c : cols)
                sets << c + QStringLiteral(" = ?");
            // The rowid goes last, matching the WHERE placeholder that follows the SET ones.
            values << QVariant(rowid);
            d->db->Execute(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                               .arg(table, sets.join(QLatin1String(", "))),
                           values);
        }
        // Even with nothing touched the row is reread, so the cache picks up its current stored
        // values.
        QVariantList stored = d->reread(rowid, d->buffer);
        unit.commit();
        d->rows[size_t(d->pos)] = std::move(stored);
        d->lastModified = bookmarkOf(rowid);
    }
    d->leaveEdit();
}

void Recordset::CancelUpdate() {
    d->checkOpen();
    if (d->mode == Impl::Mode::None)
        throw vb::Error(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->leaveEdit();
}

int Recordset::EditMode() const {
    switch (d->mode) {
    case Impl::Mode::AddNew:
        return dbEditAdd;
    case Impl::Mode::Edit:
        return dbEditInProgress;
    default:
        return dbEditNone;
    }
}

void Recordset::Delete() {
    d->checkOpen();
    d->requireUpdatable();
    d->requireCurrent();
    // A pending edit is abandoned before the row goes.
    d->leaveEdit();
    const qint64 rowid = d->rowids[size_t(d->pos)];
    Transaction unit(*d->db);
    d->db->Execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(d->table)),
                   {QVariant(rowid)});
    unit.commit();
    // The cache changes only after the commit; pos then names the following row, which may be the
    // past-the-end position.
    d->rows.erase(d->rows.begin() + d->pos);
    d->rowids.erase(d->rowids.begin() + d->pos);
    d->deleted = true;
}

// Close may be called again on a closed recordset; afterwards every call that checks open throws
// 3420, while EditMode still answers.
void Recordset::Close() {
    d->leaveEdit();
    d->open = false;
    d->rows.clear();
    d->rowids.clear();
}

QByteArray Recordset::Bookmark() const {
    d->requireCurrent();
    // A read-only recordset has no usable rowids, so its bookmark is the position followed by "#",
    // for example "2#".
    if (d->table.isEmpty()) return QByteArray::number(d->pos) + QByteArrayLiteral("#");
    return bookmarkOf(d->rowids[size_t(d->pos)]);
}

void Recordset::setBookmark(const QByteArray &bookmark) {
    d->checkOpen();
    // A position bookmark is accepted only by a read-only recordset and a rowid bookmark only by
    // an updatable one; anything else, or a row no longer in the cache, gives 3159.
    if (d->table.isEmpty() && bookmark.endsWith('#')) {
        bool ok = false;
        const int p = bookmark.chopped(1).toInt(&ok);
        if (ok && p >= 0 && p < int(d->rows.size())) {
            d->leaveEdit();
            d->deleted = false;
            d->pos = p;
            return;
        }
    } else if (!d->table.isEmpty()) {
        bool ok = false;
        const qint64 rowid = bookmark.toLongLong(&ok);
        // A linear search of the cached rowids.
        for (size_t i = 0; ok && i < d->rowids.size(); ++i) {
            if (d->rowids[i] == rowid) {
                d->leaveEdit();
                d->deleted = false;
                d->pos = int(i);
                return;
            }
        }
    }
    throw vb::Error(3159, QStringLiteral("Not a valid bookmark."));
}

QByteArray Recordset::LastModified() const {
    d->checkOpen();
    if (d->lastModified.isEmpty()) throw vb::Error(3159, QStringLiteral("Not a valid bookmark."));
    return d->lastModified;
}

} // namespace dao
