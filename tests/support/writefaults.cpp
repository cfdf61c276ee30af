/*
 * Imposes a chosen write fault on a database file and removes it again. The constructor applies
 * the fault and keeps what undo needs: the old permission bits, the moved-aside path, the saved
 * size limit and signal handler, or a second connection holding a lock. Failures are stored in
 * m_error instead of being thrown. For LockedMidSave, a SQL function is registered on the writer
 * and temporary triggers are added to every table, and the first row written makes takeLock open a
 * read transaction. undo, also run by the destructor, reverses the fault at most once.
 */
#include "writefaults.h"

#include "dao/dao.h"
#include "monitordb.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace ovixtest {

namespace {

const char *const kTables[] = {"Instruments", "Configration", "Port", "DataItemList"};
const char *const kActions[] = {"INSERT", "UPDATE", "DELETE"};

// DiskFull keeps its process-wide limit and handler here at file scope, outside any one scope
// object.
struct rlimit g_savedLimit {};
void (*g_savedSignal)(int) = SIG_DFL;

// Returns the permission bits, such as 0644, or 0 when stat fails.
int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : 0;
}

void setMode(const QString &path, int mode) {
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

} // namespace

WriteFaultScope::WriteFaultScope(WriteFault fault, const QString &path, sqlite3 *writer)
    : m_fault(fault), m_path(path), m_writer(writer) {
    const QString folder = QFileInfo(path).absolutePath();
    // Exceptions from opening or executing become m_error, leaving the scope invalid.
    try {
        switch (fault) {
        case WriteFault::Locked:
            m_holder = dao::Database::open(path);
            // BEGIN IMMEDIATE takes the write lock at once, so no other connection can start
            // writing.
            m_holder->Execute(QStringLiteral("BEGIN IMMEDIATE"));
            break;
        case WriteFault::LockedMidSave:
            if (!writer) {
                m_error = QStringLiteral("no writer connection to watch");
                break;
            }
            m_holder = dao::Database::open(path);
            // this is passed as user data, so the static takeLock can find its scope.
            sqlite3_create_function(writer, "ovix_test_take_lock", 0, SQLITE_UTF8, this,
                                    &WriteFaultScope::takeLock, nullptr, nullptr);
            setTriggers(true);
            break;
        case WriteFault::ReadOnlyFile:
            m_mode = modeOf(path);
            setMode(path, 0444);
            break;
        case WriteFault::ReadOnlyFolder:
            m_mode = modeOf(folder);
            // Without write permission on the folder, no file can be created or renamed there.
            setMode(folder, 0555);
            break;
        case WriteFault::Immutable:
            if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) != 0)
                m_error = QStringLiteral("chattr +i is not available here");
            break;
        case WriteFault::DiskFull: {
            // Exceeding the file-size limit raises SIGXFSZ, which would end the process; when the
            // signal is ignored, the write fails instead.
            g_savedSignal = std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &g_savedLimit);
            struct rlimit tight = g_savedLimit;
            // Only the soft limit drops, to 4096 bytes; the hard limit stays as it was.
            tight.rlim_cur = 4096;
            if (::setrlimit(RLIMIT_FSIZE, &tight) != 0) m_error = QStringLiteral("setrlimit");
            break;
        }
        case WriteFault::Deleted:
            m_away = path + QStringLiteral(".away");
            // QFile::rename does not overwrite, so any leftover .away file is removed first.
            QFile::remove(m_away);
            if (!QFile::rename(path, m_away)) m_error = QStringLiteral("cannot move the file");
            break;
        case WriteFault::Replaced: {
            const QString copy = path + QStringLiteral(".copy");
            QFile::remove(copy);
            // std::rename replaces path with the copy, so path names new contents while open
            // connections keep the old file.
            if (!QFile::copy(path, copy) || std::rename(QFile::encodeName(copy).constData(),
                                                        QFile::encodeName(path).constData()) != 0)
                m_error = QStringLiteral("cannot replace the file");
            break;
        }
        }
    } catch (const std::exception &e) {
        m_error = QString::fromUtf8(e.what());
    }
}

WriteFaultScope::~WriteFaultScope() {
    undo();
}

QString WriteFaultScope::storedFile() const {
    // After undo has moved the file back, the original path is correct again.
    return m_fault == WriteFault::Deleted && !m_done ? m_away : m_path;
}

void WriteFaultScope::takeLock(sqlite3_context *context, int, sqlite3_value **) {
    auto *self = static_cast<WriteFaultScope *>(sqlite3_user_data(context));
    // Acts only on the first firing; later triggers find m_taken set.
    if (self && !self->m_taken && self->m_holder) {
        // A reader's lock: the save can go on writing, but not commit.
        self->m_taken =
            sqlite3_exec(self->m_holder->handle(), "BEGIN; SELECT count(*) FROM sqlite_master;",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_result_null(context);
}

void WriteFaultScope::setTriggers(bool on) {
    if (on) {
        // Every table of the file: whatever the save writes first.
        sqlite3_stmt *stmt = nullptr;
        // System tables are left out; the names stay in m_tables so the removal pass drops the
        // same triggers.
        sqlite3_prepare_v2(m_writer,
                           "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name "
                           "NOT LIKE 'sqlite%'",
                           -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            m_tables << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    for (int t = 0; t < m_tables.size(); ++t) {
        const QByteArray table = m_tables.at(t).toUtf8();
        for (const char *action : kActions) {
            // Names use the table's index, such as ovix_test_2_UPDATE, so table names need quoting
            // only in the ON clause.
            const QByteArray name = "ovix_test_" + QByteArray::number(t) + '_' + action;
            // TEMP triggers belong to the writer connection alone and do not change the file.
            const QByteArray sql = on ? "CREATE TEMP TRIGGER " + name + " AFTER " + action +
                                            " ON main.\"" + table +
                                            "\" BEGIN SELECT ovix_test_take_lock(); END"
                                      : "DROP TRIGGER IF EXISTS temp." + name;
            sqlite3_exec(m_writer, sql.constData(), nullptr, nullptr, nullptr);
        }
    }
}

void WriteFaultScope::undo() {
    // m_done makes an explicit undo followed by destruction harmless.
    if (m_done) return;
    m_done = true;
    const QString folder = QFileInfo(m_path).absolutePath();
    switch (m_fault) {
    case WriteFault::Locked:
        if (m_holder) sqlite3_exec(m_holder->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        break;
    case WriteFault::LockedMidSave:
        if (m_writer) {
            // Triggers go first; registering the name with null callbacks then removes the
            // function.
            setTriggers(false);
            sqlite3_create_function(m_writer, "ovix_test_take_lock", 0, SQLITE_UTF8, nullptr,
                                    nullptr, nullptr, nullptr);
        }
        if (m_holder) sqlite3_exec(m_holder->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        break;
    case WriteFault::ReadOnlyFile:
        setMode(m_path, m_mode);
        break;
    case WriteFault::ReadOnlyFolder:
        setMode(folder, m_mode);
        break;
    case WriteFault::Immutable:
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
        break;
    case WriteFault::DiskFull:
        ::setrlimit(RLIMIT_FSIZE, &g_savedLimit);
        std::signal(SIGXFSZ, g_savedSignal);
        break;
    case WriteFault::Deleted:
        // Moved back only when nothing has been created at the path in the meantime.
        if (!m_away.isEmpty() && !QFile::exists(m_path)) QFile::rename(m_away, m_path);
        break;
    case WriteFault::Replaced:
        // Nothing to undo: the copy stays at the path.
        break;
    }
    // Released after the rollback, so the holder connection no longer holds a lock.
    m_holder.reset();
}

QStringList catalogueRows(const QString &file) {
    // A missing file produces one line instead of an open error.
    if (!QFile::exists(file)) return {QStringLiteral("no file at ") + file};
    auto db = dao::Database::open(file, true);
    QStringList rows;
    // Each table contributes a "Name:" line followed by its rows.
    for (const char *table : kTables)
        rows << QString::fromLatin1(table) + QLatin1Char(':')
             << storedRows(*db, QString::fromLatin1(table));
    return rows;
}

} // namespace ovixtest
