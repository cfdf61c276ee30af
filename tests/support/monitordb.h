#pragma once
// Install folders for the tests: one made by the ovix-db tool, and a
// Monitor.mdb built in the test from the schema the product ships, with
// helpers to fill its instrument, channel and port rows.

#include "dao/dao.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace ovixtest {

class TempEnv;

enum class Install {
    Empty,    // a folder with nothing in it: the test creates its Monitor.mdb
    Captions, // the caption database the build ships, nothing else
    Plain,    // <build>/bin/ovix-db init
    Demo,     // the same with the demo instrument
};

// Makes env.path(name) an install folder of that kind and points the profile
// at it. Returns the folder, empty when that failed (ovix-db's error output
// is logged).
QString makeInstall(const TempEnv &env, const QString &name, Install kind = Install::Plain);

// Copies the caption database the build ships into folder, replacing one
// already there; false when it is not built or the copy failed.
bool copyShippedCaptions(const QString &folder);

// Creates folder/Monitor.mdb afresh with the tables the product ships;
// nullptr when the schema cannot be read.
std::shared_ptr<dao::Database> createMonitor(const QString &folder);

void addInstrument(dao::Database &db, int key, const QString &name, const QVariant &id,
                   const QVariant &manufacturer, int total, int used, int interval);

struct Channel {
    QVariant name;
    QVariant unit;
    QVariant yMax;
    QVariant yMin;
    QVariant channel = QVariant(); // stored Channel column; 0 when not given
};

// Configration rows numbered 1.. in list order (unless a channel is given),
// with no alarm limits.
void addChannels(dao::Database &db, int key, const QList<Channel> &channels);

// Every row of a table in rowid order, each as "column=literal" pairs joined
// by tabs, the literal as SQLite quotes the stored value (so its type shows:
// 5000 and 5000.0 differ, NULL is NULL). The rowid itself is left out.
QStringList storedRows(dao::Database &db, const QString &table);

// A Port row on port 1.
void addPort(dao::Database &db, int key, const QString &baud = QStringLiteral("9600"),
             const QString &parity = QStringLiteral("N"),
             const QString &dataBit = QStringLiteral("8"),
             const QString &stopBit = QStringLiteral("1"), int separator = 44);

// The instrument most tests start from: "Alpha" (ID "A-1", "Maker A", 4
// channels declared, 1 s) with Depth (m, 0..5000) and WOB (klb, 0..60), on
// port 1 at 9600,N,8,1.
void addAlpha(dao::Database &db, int key = 1);

// The instrument the main window chose last time, in the user's settings.
void rememberInstrument(const QString &name);

// The per-user settings a start reads: the instrument chosen last time and
// the port digit (empty: none remembered).
void rememberStart(const QString &instrument, const QString &portDigit = QStringLiteral("1"));

} // namespace ovixtest
