#pragma once
// Ways a write to a database file fails, made real for a test: another
// program's lock (held throughout, or taken in the middle of a save), a
// read-only file or folder, an immutable file, a full disk (a file-size limit
// on this process, SIGXFSZ ignored), the file deleted or replaced while it is
// open. Each is undone when the scope ends.
//
//   WriteFaultScope fault(WriteFault::Locked, path);
//   QVERIFY2(fault.isValid(), qPrintable(fault.error()));
//   ...the save...

#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace dao {
class Database;
}

namespace ovixtest {

enum class WriteFault {
    Locked,         // a second connection holds BEGIN IMMEDIATE
    LockedMidSave,  // it starts reading once the save has written its first row
    ReadOnlyFile,   // chmod 0444
    ReadOnlyFolder, // chmod 0555 on the folder
    Immutable,      // chattr +i: even root cannot write it
    DiskFull,       // RLIMIT_FSIZE far below what a journal needs
    Deleted,        // the file is gone from its folder
    Replaced,       // another file (a copy) took its place
};

class WriteFaultScope {
public:
    // writer: the connection whose save meets the lock taken in the middle
    // (LockedMidSave only).
    WriteFaultScope(WriteFault fault, const QString &path, sqlite3 *writer = nullptr);
    ~WriteFaultScope();
    WriteFaultScope(const WriteFaultScope &) = delete;
    WriteFaultScope &operator=(const WriteFaultScope &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // LockedMidSave: the lock was taken during a save.
    bool lockTaken() const { return m_taken; }
    // Where the rows the connection had open can be read now (Deleted: the
    // file moved out of the way; otherwise the path).
    QString storedFile() const;
    void undo();

private:
    static void takeLock(sqlite3_context *context, int argc, sqlite3_value **argv);
    void setTriggers(bool on);

    WriteFault m_fault;
    QString m_path;
    QString m_away;
    sqlite3 *m_writer = nullptr;
    std::shared_ptr<dao::Database> m_holder;
    QStringList m_tables; // with the lock-taking trigger
    bool m_taken = false;
    bool m_done = false;
    int m_mode = 0;
    QString m_error;
};

// Every row of the four catalogue tables of a file, read with a connection
// of its own, as storedRows gives them.
QStringList catalogueRows(const QString &file);

} // namespace ovixtest

using ovixtest::WriteFault;
using ovixtest::WriteFaultScope;
