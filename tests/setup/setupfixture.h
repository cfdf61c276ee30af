/*
 * Builds a fresh Monitor.mdb from the shipped schema file and fills its Instruments, Configration
 * and Port tables through plain INSERTs. Pty opens a raw pseudo-terminal pair, and mapAsCom1 saves
 * its device path as COM1 in the user settings. addPort always stores SerialPort '1', so it and
 * mapAsCom1 point the component at the same device. Call createMonitor first, because the add
 * functions need its database.
 */
#pragma once
// A small Monitor.mdb built in the test, and a pseudo-terminal to stand in
// for the instrument's serial port.

#include "dao/dao.h"
#include "profile/settings.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QVariant>
#include <fcntl.h>
#include <memory>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace setuptest {

// Creates folder/Monitor.mdb afresh with the tables the product ships.
inline std::shared_ptr<dao::Database> createMonitor(const QString &folder) {
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("Monitor.mdb"));
    // Removing the old file makes each run start from an empty database.
    QFile::remove(path);
    auto db = dao::Database::create(path);
    QFile schema(QStringLiteral(OVIX_SOURCE_DIR "/data/monitor-schema.sql"));
    // A missing schema gives a null pointer, not a half-built database.
    if (!schema.open(QIODevice::ReadOnly)) return nullptr;
    QString sql;
    for (const QString &line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--"))) sql += line + QLatin1Char('\n');
    for (const QString &statement : sql.split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty()) db->Execute(statement);
    return db;
}

inline void addInstrument(dao::Database &db, int key, const QString &name, const QVariant &id,
                          const QVariant &manufacturer, int total, int used, int interval) {
    db.Execute(QStringLiteral("INSERT INTO Instruments (InstrumentKey, \"Instrument ID\", Name, "
                              "Manufacturer, NoOfChannel, UsedChannel, Interval) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {key, id, name, manufacturer, total, used, interval});
}

struct Channel {
    QVariant name;
    QVariant unit;
    QVariant yMax;
    QVariant yMin;
    // Left invalid, addChannels stores the channel's 1-based position instead, so the third entry
    // gets 3.
    QVariant channel = QVariant(); // stored Channel column; 0 when not given
};

inline void addChannels(dao::Database &db, int key, const QList<Channel> &channels) {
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

inline void addPort(dao::Database &db, int key, const QString &baud = QStringLiteral("9600"),
                    const QString &parity = QStringLiteral("N"),
                    const QString &dataBit = QStringLiteral("8"),
                    const QString &stopBit = QStringLiteral("1"), int separator = 44) {
    db.Execute(QStringLiteral("INSERT INTO Port (InstrumentKey, SerialPort, BaudRate, DataBit, "
                              "Parity, DataSeperator, StopBit) VALUES (?, '1', ?, ?, ?, ?, ?)"),
               {key, baud, dataBit, parity, separator, stopBit});
}

// A pseudo-terminal pair whose device end the component opens as COM1.
class Pty {
public:
    Pty() {
        char name[256] = {};
        // On failure m_path stays empty, so isValid reports false and the descriptors stay at -1.
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) return;
        termios tio{};
        ::tcgetattr(m_slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
        m_path = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        if (m_master >= 0) ::close(m_master);
        if (m_slave >= 0) ::close(m_slave);
    }
    // Copying is deleted so that two objects never close the same descriptors.
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // Makes it COM1 for this user.
    void mapAsCom1() const {
        settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Ports"),
                              QStringLiteral("Com1"), m_path);
        settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                              QStringLiteral("SerialPort"), QStringLiteral("1"));
    }

private:
    // -1 marks a descriptor that was never opened, so the destructor skips it.
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};

} // namespace setuptest
