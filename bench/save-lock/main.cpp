// A save of the demo instrument (nine channels) while a second connection
// holds BEGIN IMMEDIATE for a given time, as another program would. Prints,
// per hold time, how long the save took, whether it stored, the message it
// gave and the channel rows stored afterwards.
#include "cInstrument.h"
#include "dao/dao.h"
#include "forms/dialogs.h"
#include "mMonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sqlite3.h>
#include <thread>

using namespace mMonitor;

namespace {

// Measures how SaveInstrumentConfig behaves while a second SQLite connection holds BEGIN IMMEDIATE
// for 0, 1, 2.5, 12 and 60 seconds. Main builds a fresh database from the schema and demo SQL
// files and routes every message box to Silent, which records it instead of showing it. Each round
// rebuilds the globals the save reads, starts a thread that takes the lock, times the save on the
// main thread and then prints the result, the boxes and the rows counted afterwards. A mutex and
// condition variable order the two threads: the save starts only once the lock is held (or at once
// for a hold of 0), and the holder lets go as soon as the save is done.
struct Silent : dialogs::Responder {
    QStringList boxes;
    // Keeps each prompt for the printout and answers OK, so a save that reports a problem carries
    // on without waiting for anyone.
    int msgBox(const QString &prompt, int, const QString &) override {
        boxes << prompt;
        return dialogs::vbOK;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override {
        return std::nullopt;
    }
    bool printerDialog(QPrinter &) override { return false; }
};

// Gives an empty array when the file cannot be opened.
QByteArray readSql(const char *name) {
    QFile f(QStringLiteral(OVIX_SOURCE_DIR "/data/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int count(dao::Database &db, const char *sql) {
    return db.OpenRecordset(QString::fromLatin1(sql))->field(0).toInt();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Monitor.mdb"));
    {
        auto db = dao::Database::create(path);
        // Schema first, since the demo rows go into the tables it creates.
        for (const char *file : {"monitor-schema.sql", "monitor-demo.sql"})
            sqlite3_exec(db->handle(), readSql(file).constData(), nullptr, nullptr, nullptr);
    }
    Silent silent;
    dialogs::setResponder(&silent);
    std::printf("lock wait bound: %d ms\n", dao::Database::lockWaitMs());

    for (const int holdMs : {0, 1000, 2500, 12000, 60000}) {
        // Reopened and rebuilt every round, so no round starts from the state the last one left.
        // Index 0 of the ten definitions stays empty; channels 1 to 9 get P1 to P9 with YMax 100
        // to 900.
        gMonitorDB = dao::Database::open(path);
        gCurInstrument = std::make_shared<cInstrument>();
        gCurInstrument->setInstrumentName(QStringLiteral("Demo Rig"));
        gCurInstrument->setUsedChannel(9);
        gChannelDefs.assign(10, ChannelDef{});
        for (int i = 1; i <= 9; ++i) {
            gChannelDefs[size_t(i)].Channel = int16_t(i);
            gChannelDefs[size_t(i)].DataName = QStringLiteral("P%1").arg(i);
            gChannelDefs[size_t(i)].YMax = float(100 * i);
        }
        gInstrumentKey = 1;
        gNewInstrument = false;
        silent.boxes.clear();

        std::mutex m;
        std::condition_variable cv;
        bool saveDone = false;
        bool held = false;
        std::thread other([&] {
            sqlite3 *h = nullptr;
            sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
            {
                std::unique_lock lock(m);
                // held is true only when a hold was asked for and BEGIN IMMEDIATE succeeded.
                // wait_for releases m while it waits, and it returns at the hold time or when
                // saveDone is set.
                held = holdMs > 0 &&
                       sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
                cv.notify_all();
                cv.wait_for(lock, std::chrono::milliseconds(holdMs), [&] { return saveDone; });
            }
            if (held) sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        });
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return held || holdMs == 0; });
        }
        QElapsedTimer t;
        t.start();
        const bool stored = SaveInstrumentConfig();
        const qint64 took = t.elapsed();
        {
            // Set under the mutex, so the holder's predicate check cannot miss it between its test
            // and its wait.
            std::lock_guard lock(m);
            saveDone = true;
        }
        cv.notify_all();
        // Joined before counting, so the lock is gone and the counts see only what the save
        // committed.
        other.join();
        std::printf(
            "lock held %5d ms: save returned after %5lld ms, stored %-3s, boxes %lld, "
            "channel rows %d, UsedChannel %d%s%s\n",
            holdMs, took, stored ? "yes" : "no", qlonglong(silent.boxes.size()),
            count(*gMonitorDB, "SELECT COUNT(*) FROM Configration WHERE InstrumentKey = 1"),
            count(*gMonitorDB, "SELECT UsedChannel FROM Instruments WHERE InstrumentKey = 1"),
            silent.boxes.isEmpty() ? "" : ": ",
            silent.boxes.isEmpty() ? "" : qPrintable(silent.boxes.first()));
    }
    // Cleared before silent goes out of scope.
    dialogs::setResponder(nullptr);
    gMonitorDB.reset();
    return 0;
}
