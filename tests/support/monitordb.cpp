/*
 * Builds install folders and Monitor.mdb databases for tests, and fills or reads back their rows.
 * makeInstall either creates the folder itself or runs the ovix-db tool, and then points the
 * profile at it. createMonitor replays the shipped schema into a new file; the add helpers then
 * insert rows keyed by InstrumentKey, and storedRows dumps a table as text for comparison. The
 * remember helpers write the per-user settings a start reads.
 */
#include "monitordb.h"

#include "profile/settings.h"
#include "tempenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace ovixtest {

QString makeInstall(const TempEnv &env, const QString &name, Install kind) {
    const QString folder = env.path(name);
    // Empty and Captions need no tool run: the folder is made here, and Captions also gets the
    // shipped caption database copied in.
    if (kind == Install::Empty || kind == Install::Captions) {
        if (!QDir().mkpath(folder)) return QString();
        if (kind == Install::Captions && !copyShippedCaptions(folder)) return QString();
        // The profile is written only after the folder is ready, so a failed mkpath or copy leaves
        // the profile untouched.
        env.writeProfile(folder + QLatin1Char('/'));
        return folder;
    }
    QStringList args{QStringLiteral("init"), folder};
    if (kind == Install::Demo) args << QStringLiteral("--demo");
    QProcess db;
    db.start(QStringLiteral(OVIX_BINARY_DIR "/bin/ovix-db"), args);
    // A crash, a non-zero exit or no end within 30 s all count as failure, and the tool's standard
    // error is logged.
    if (!db.waitForFinished(30000) || db.exitStatus() != QProcess::NormalExit ||
        db.exitCode() != 0) {
        qWarning("ovix-db init failed: %s", db.readAllStandardError().constData());
        return QString();
    }
    env.writeProfile(folder + QLatin1Char('/'));
    return folder;
}

bool copyShippedCaptions(const QString &folder) {
    const QString target = QDir(folder).filePath(QStringLiteral("qorDllStr.mdb"));
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    return QFile::copy(QStringLiteral(OVIX_BINARY_DIR "/bin/qorDllStr.mdb"), target);
}

std::shared_ptr<dao::Database> createMonitor(const QString &folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Monitor.mdb"));
    // Any earlier file is removed so that every table starts empty.
    QFile::remove(path);
    QFile schema(QStringLiteral(OVIX_SOURCE_DIR "/data/monitor-schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) return nullptr;
    auto db = dao::Database::create(path);
    QString sql;
    // Whole-line comments are dropped first, so a ';' inside one cannot split a statement; the
    // rest is cut at each ';' and blank pieces are skipped.
    for (const QString &line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--"))) sql += line + QLatin1Char('\n');
    for (const QString &statement : sql.split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty()) db->Execute(statement);
    return db;
}

void addInstrument(dao::Database &db, int key, const QString &name, const QVariant &id,
                   const QVariant &manufacturer, int total, int used, int interval) {
    // Instrument ID is quoted because the column name holds a space; the bound list follows the
    // column order.
    db.Execute(QStringLiteral("INSERT INTO Instruments (InstrumentKey, \"Instrument ID\", Name, "
                              "Manufacturer, NoOfChannel, UsedChannel, Interval) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {key, id, name, manufacturer, total, used, interval});
}

void addChannels(dao::Database &db, int key, const QList<Channel> &channels) {
    // n counts every list entry, so an entry with no channel gets its list position: with channel
    // 7 given on the second of three entries, the third is stored as 3.
    int n = 0;
    for (const Channel &c : channels) {
        ++n;
        db.Execute(
            QStringLiteral("INSERT INTO Configration (InstrumentKey, Channel, \"Data Name\", "
                           "Unit, YMax, YMin, AllowedMax, AllowedMin) "
                           "VALUES (?, ?, ?, ?, ?, ?, 0, 0)"),
            {key, c.channel.isValid() ? c.channel : QVariant(n), c.name, c.unit, c.yMax, c.yMin});
    }
}

QStringList storedRows(dao::Database &db, const QString &table) {
    // Doubles any embedded double quote and wraps the name, so a"b becomes "a""b".
    const auto quoted = [](QString name) {
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    };
    QStringList columns;
    auto info = db.OpenRecordset(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    for (; !info->isEOF(); info->MoveNext())
        columns << info->field(QStringLiteral("name")).toString();
    QStringList literals;
    for (const QString &c : columns)
        literals << QStringLiteral("quote(%1)").arg(quoted(c));
    QStringList rows;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                   .arg(literals.join(QLatin1Char(',')), quoted(table)));
    for (; !rs->isEOF(); rs->MoveNext()) {
        QStringList row;
        for (int i = 0; i < columns.size(); ++i)
            row << columns.at(i) + QLatin1Char('=') + rs->field(i).toString();
        rows << row.join(QLatin1Char('\t'));
    }
    return rows;
}

void addPort(dao::Database &db, int key, const QString &baud, const QString &parity,
             const QString &dataBit, const QString &stopBit, int separator) {
    db.Execute(QStringLiteral("INSERT INTO Port (InstrumentKey, SerialPort, BaudRate, DataBit, "
                              "Parity, DataSeperator, StopBit) VALUES (?, '1', ?, ?, ?, ?, ?)"),
               {key, baud, dataBit, parity, separator, stopBit});
}

void addAlpha(dao::Database &db, int key) {
    // 4 channels are declared, with 2 used and an interval of 1; Depth and WOB get channel numbers
    // 1 and 2 from their list positions.
    addInstrument(db, key, QStringLiteral("Alpha"), QStringLiteral("A-1"),
                  QStringLiteral("Maker A"), 4, 2, 1);
    addChannels(db, key,
                {{QStringLiteral("Depth"), QStringLiteral("m"), 5000, 0},
                 {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0}});
    addPort(db, key);
}

void rememberInstrument(const QString &name) {
    settings::SaveSetting(QStringLiteral("qorOvix"), QStringLiteral("Instrument"),
                          QStringLiteral("Name"), name);
}

void rememberStart(const QString &instrument, const QString &portDigit) {
    // Saves the instrument in the same way as rememberInstrument, then the port digit under
    // qorRtWits/Comm.
    rememberInstrument(instrument);
    settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                          QStringLiteral("SerialPort"), portDigit);
}

} // namespace ovixtest
