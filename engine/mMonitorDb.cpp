// Writing, deleting and looking up instrument rows in the configuration
// database, and reading its rows for the windows.
#include "mMonitorDb.h"
#include "mMonitor.h"

#include "dao/dao.h"
#include "forms/dialogs.h"
#include "forms/vb.h"
#include "mdMultiLang.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <functional>
#include <optional>

namespace mMonitor {

using mdMultiLang::GetCaption;

namespace {

constexpr int ErrInvalidUseOfNull = 94;

// Values as the main window reads them: a Null where a value is needed is a
// run-time error, like any other failed conversion.
void requireValue(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        throw vb::Error(ErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
}

QString asText(const QVariant &v) {
    requireValue(v);
    return v.toString();
}

double asNumber(const QVariant &v) {
    requireValue(v);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) throw vb::Error(vb::ErrTypeMismatch, QStringLiteral("Type mismatch"));
        return d;
    }
    return v.toDouble();
}

// A value that may be Null: none then.
std::optional<QString> presentText(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toString();
}

std::optional<float> presentSingle(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return static_cast<float>(asNumber(v));
}

// The main window's connection: without one a read fails as one on a closed
// connection does.
dao::Database &CatalogueDB() {
    if (!gMonitorDB) throw vb::Error(3420, QStringLiteral("Object invalid or no longer set."));
    return *gMonitorDB;
}

DataItemRecord DataItemOf(const dao::Recordset &rs) {
    vb::ErrorTrap trap; // a column that cannot be read is left out
    DataItemRecord item;
    trap.run([&] { item.id = vb::CInt(rs.field(QStringLiteral("ID")).toDouble()); });
    auto valid = [&](const char *column, std::optional<QString> &target) {
        trap.run([&] {
            const QVariant v = rs.field(QString::fromLatin1(column));
            if (v.isValid()) target = v.toString();
        });
    };
    valid("Data Name", item.dataName);
    valid("Unit Category", item.unitCategory);
    return item;
}

bool InstrumentRowExists(int32_t key) {
    auto rs = MonitorDB().OpenRecordset(
        QStringLiteral("SELECT \"InstrumentKey\" FROM \"Instruments\" WHERE \"InstrumentKey\" = ?"),
        {key});
    return !rs->isEOF();
}

void SetInstrumentFields(dao::Recordset &rs) {
    const cInstrument &inst = CurInstrument();
    rs.setField(QStringLiteral("Instrument ID"), inst.InstrumentID());
    rs.setField(QStringLiteral("Name"), inst.InstrumentName());
    const QString manufacturer = inst.Manufacturer();
    if (!manufacturer.isEmpty()) rs.setField(QStringLiteral("Manufacturer"), manufacturer);
    rs.setField(QStringLiteral("NoOfChannel"), inst.TotalChannel());
    rs.setField(QStringLiteral("UsedChannel"), inst.UsedChannel());
    rs.setField(QStringLiteral("Interval"), inst.Interval());
}

// The writes of one instrument save; the first failure ends them.
void WriteInstrumentConfig() {
    if (gNewInstrument) {
        // Nothing may be written under the previous instrument's key.
        gInstrumentKey = 0;
        gInstrumentKey = GetNextKey(QStringLiteral("Instruments"), QStringLiteral("InstrumentKey"));
        auto rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * From Instruments "));
        rs->AddNew();
        rs->setField(QStringLiteral("InstrumentKey"), gInstrumentKey);
        SetInstrumentFields(*rs);
        rs->Update();
    } else {
        // An instrument whose row is gone is not saved: its channel rows
        // would stand under a key that a later instrument could be given.
        auto rs = MonitorDB().OpenRecordset(
            QStringLiteral("SELECT * From Instruments Where InstrumentKey = ?"), {gInstrumentKey});
        rs->Edit();
        SetInstrumentFields(*rs);
        rs->Update();
        MonitorDB().Execute(QStringLiteral("DELETE FROM Configration WHERE InstrumentKey = ?"),
                            {gInstrumentKey});
    }

    auto rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * From Configration "));
    const int16_t used = CurInstrument().UsedChannel();
    for (int i = 1; i <= used; ++i) {
        const ChannelDef &def = ChannelDefAt(i);
        rs->AddNew();
        rs->setField(QStringLiteral("InstrumentKey"), gInstrumentKey);
        rs->setField(QStringLiteral("Channel"), def.Channel);
        rs->setField(QStringLiteral("Data Name"), def.DataName);
        if (!def.DataUnit.isEmpty()) rs->setField(QStringLiteral("Unit"), def.DataUnit);
        rs->setField(QStringLiteral("YMax"), def.YMax);
        rs->setField(QStringLiteral("YMin"), def.YMin);
        rs->setField(QStringLiteral("AllowedMax"), def.AllowedMax);
        rs->setField(QStringLiteral("AllowedMin"), def.AllowedMin);
        // Channel rows are rewritten at every save: keep the descriptions
        // the channels were loaded with.
        if (!def.Description.isEmpty())
            rs->setField(QStringLiteral("Description"), def.Description);
        rs->Update();
    }
    rs->Close();
}

void WritePortSetting() {
    if (gInstrumentKey == 0) return;
    // A port row belongs under a stored instrument.
    if (!InstrumentRowExists(gInstrumentKey)) return;
    std::unique_ptr<dao::Recordset> rs;
    if (!gNewInstrument)
        rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * FROM Port WHERE InstrumentKey = ?"),
                                       {gInstrumentKey});
    if (rs && !rs->isEOF()) {
        rs->Edit();
    } else {
        // A new instrument, or a stored one saved before without a port:
        // it gets its row now rather than never.
        rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * FROM Port WHERE 0"));
        rs->AddNew();
        rs->setField(QStringLiteral("InstrumentKey"), gInstrumentKey);
    }
    rs->setField(QStringLiteral("SerialPort"), gPort.SerialPort.str());
    rs->setField(QStringLiteral("BaudRate"), gPort.BaudRate);
    rs->setField(QStringLiteral("DataBit"), gPort.DataBit.str());
    rs->setField(QStringLiteral("Parity"), gPort.Parity.str());
    rs->setField(QStringLiteral("DataSeperator"), gPort.DataSeperator);
    rs->setField(QStringLiteral("StopBit"), gPort.StopBit);
    rs->Update();
    rs->Close();
}

// Runs the writes of one save as one transaction: they are stored whole or
// not at all, and a failure is told once. Inside another save they join it
// and its failure is that save's.
bool SaveWhole(const std::function<void()> &writes) {
    if (gMonitorDB && gMonitorDB->inTransaction()) {
        writes();
        return true;
    }
    const int32_t keyBefore = gInstrumentKey;
    std::optional<vb::Error> failed;
    try {
        dao::Transaction whole(MonitorDB());
        writes();
        whole.commit();
        return true;
    } catch (const vb::Error &e) {
        failed = e;
    } catch (const std::exception &e) {
        failed = vb::Error(0, QString::fromUtf8(e.what()));
    }
    // A new instrument that was not stored has no key; a stored one keeps
    // its own.
    gInstrumentKey = gNewInstrument ? 0 : keyBefore;
    ShowSaveFailure(*failed);
    return false;
}

} // namespace

QString SaveFailureText(const vb::Error &e, const QString &file) {
    const auto say = [&](const char *text) {
        return GetCaption(QString::fromLatin1(text)).arg(file);
    };
    switch (e.number()) {
    case dao::ErrLocked:
        return say("The database %1 is in use by another program. Nothing was saved; try again "
                   "when it has finished.");
    case dao::ErrReadOnly:
        return say("The database %1 is read-only. Nothing was saved.");
    case dao::ErrReadOnlyFolder:
        return say("The folder of the database %1 is read-only. Nothing was saved.");
    case dao::ErrDiskFull:
        return say("There is no room on the disk for the database %1. Nothing was saved.");
    case dao::ErrFileMoved:
        return say("The database %1 was moved, replaced or deleted while it was open. Nothing "
                   "was saved.");
    case dao::ErrDiskError:
        return say("The database %1 could not be written: the disk reported an error. Nothing "
                   "was saved.");
    default:
        return GetCaption(QStringLiteral("Nothing was saved in the database %1: %2"))
            .arg(file, e.description());
    }
}

void ShowSaveFailure(const vb::Error &e, const QString &file) {
    QString shown = file;
    if (shown.isEmpty()) shown = gMonitorDB ? gMonitorDB->path() : QStringLiteral("Monitor.mdb");
    // The install folder ends with a separator already: no doubled one in the name shown.
    shown = QDir::cleanPath(shown);
    dialogs::MsgBox(SaveFailureText(e, shown), dialogs::vbOKOnly,
                    GetCaption(QStringLiteral("Monitor")));
}

int16_t GetNextKey(const QString &table, const QString &field) {
    // Table and field are the caller's constants, never user text.
    auto quote = [](QString name) {
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    };
    auto rs = MonitorDB().OpenRecordset(
        QStringLiteral("SELECT MAX(%1) FROM %2").arg(quote(field), quote(table)));
    if (rs->isEOF()) return 1;
    const QVariant top = rs->field(0);
    if (!top.isValid()) return 1;
    return vb::CInt(top.toDouble() + 1);
}

std::shared_ptr<dao::Database> OpenMonitorDB(const QString &nativePath) {
    try {
        return dao::Database::open(nativePath);
    } catch (const vb::Error &) {
        // Missing, not a database, or in use: that error stands. A file that
        // cannot be written: reading is all that loading and tracking need.
        const QFileInfo info(nativePath);
        constexpr auto anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        const bool readOnly = !info.isWritable() || !(info.permissions() & anyWrite);
        if (!info.isFile() || !info.isReadable() || !readOnly) throw;
    }
    return dao::Database::open(nativePath, true);
}

bool SaveInstrumentConfig() {
    return SaveWhole(WriteInstrumentConfig);
}

bool SavePortSetting() {
    return SaveWhole(WritePortSetting);
}

bool SaveConfiguration(bool withPort) {
    return SaveWhole([withPort] {
        WriteInstrumentConfig();
        if (withPort) WritePortSetting();
    });
}

bool DeleteInstrument(const QString &name) {
    return SaveWhole([&] {
        gInstrumentKey = FindInstrumentKey(name);
        const QVariantList key{gInstrumentKey};
        MonitorDB().Execute(QStringLiteral("DELETE FROM Instruments WHERE InstrumentKey = ?"), key);
        MonitorDB().Execute(QStringLiteral("DELETE FROM PORT WHERE InstrumentKey = ?"), key);
        MonitorDB().Execute(QStringLiteral("DELETE FROM CONFIGRATION WHERE InstrumentKey = ?"),
                            key);
    });
}

int32_t FindInstrumentKey(const QString &name) {
    auto rs = MonitorDB().OpenRecordset(QStringLiteral("Instruments"));
    for (; !rs->isEOF(); rs->MoveNext()) {
        const QVariant stored = rs->field(QStringLiteral("Name"));
        if (!stored.isValid() || stored.toString() != name) continue;
        const QVariant key = rs->field(QStringLiteral("InstrumentKey"));
        if (!key.isValid())
            throw vb::Error(ErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
        return vb::CLng(key.toDouble());
    }
    return 0;
}

int32_t GetInstrumentKey(const QString &name) {
    try {
        return FindInstrumentKey(name);
    } catch (const vb::Error &e) {
        dialogs::MsgBox(e.description());
    }
    return 0;
}

std::optional<InstrumentRecord> ReadInstrument(const QString &name) {
    vb::ErrorTrap trap; // a column that cannot be read is left out
    std::unique_ptr<dao::Recordset> rs;
    trap.run([&] {
        rs = CatalogueDB().OpenRecordset(
            QStringLiteral(
                "SELECT * FROM Instruments WHERE Name = ? COLLATE NOCASE ORDER BY rowid"),
            {name});
    });
    if (!rs || rs->isEOF()) return std::nullopt;
    const auto field = [&](const char *column) { return rs->field(QString::fromLatin1(column)); };
    InstrumentRecord row;
    trap.run([&] { row.key = vb::CLng(asNumber(field("InstrumentKey"))); });
    trap.run([&] { row.manufacturer = presentText(field("Manufacturer")); });
    trap.run([&] { row.instrumentID = asText(field("Instrument ID")); });
    trap.run([&] { row.name = asText(field("Name")); });
    trap.run([&] { row.totalChannel = vb::CInt(asNumber(field("NoOfChannel"))); });
    trap.run([&] { row.usedChannel = vb::CInt(asNumber(field("UsedChannel"))); });
    trap.run([&] { row.interval = vb::CInt(asNumber(field("Interval"))); });
    trap.run([&] { rs->Close(); });
    return row;
}

std::vector<QString> ReadInstrumentNames(vb::ErrorTrap &trap) {
    std::vector<QString> names;
    std::unique_ptr<dao::Recordset> rs;
    trap.run([&] {
        rs =
            CatalogueDB().OpenRecordset(QStringLiteral("SELECT * FROM Instruments ORDER BY rowid"));
    });
    if (!rs) return names;
    // An empty catalogue is not an error: no names.
    for (; !rs->isEOF(); rs->MoveNext())
        trap.run([&] { names.push_back(asText(rs->field(QStringLiteral("Name")))); });
    trap.run([&] { rs->Close(); });
    return names;
}

ChannelRecords ReadChannelRecords(int32_t instrumentKey) {
    ChannelRecords read;
    try {
        // Channels are numbered in the order they were stored.
        auto rs = CatalogueDB().OpenRecordset(
            QStringLiteral("SELECT * FROM Configration WHERE InstrumentKey = ? ORDER BY rowid"),
            {QVariant::fromValue<qint32>(instrumentKey)});
        for (; !rs->isEOF(); rs->MoveNext()) {
            // A row without a name ends the read before it gives anything.
            QString dataName = asText(rs->field(QStringLiteral("Data Name")));
            ChannelRecord &row = read.rows.emplace_back();
            row.dataName = std::move(dataName);
            const auto field = [&](const char *column) {
                return rs->field(QString::fromLatin1(column));
            };
            row.unit = presentText(field("Unit"));
            row.description = presentText(field("Description"));
            row.yMax = presentSingle(field("YMax"));
            row.yMin = presentSingle(field("YMin"));
            row.allowedMax = presentSingle(field("AllowedMax"));
            row.allowedMin = presentSingle(field("AllowedMin"));
        }
        rs->Close();
    } catch (const std::exception &) {
        read.failed = true;
    }
    return read;
}

PortRecord ReadPortRecord(int32_t instrumentKey, vb::ErrorTrap &trap) {
    PortRecord port;
    std::unique_ptr<dao::Recordset> rs;
    trap.run([&] {
        rs = CatalogueDB().OpenRecordset(
            QStringLiteral("SELECT * FROM Port WHERE InstrumentKey = ? ORDER BY rowid"),
            {QVariant::fromValue<qint32>(instrumentKey)});
    });
    if (!rs) return port;
    const auto text = [&](const char *column, std::optional<QString> &target) {
        trap.run([&] { target = asText(rs->field(QString::fromLatin1(column))); });
    };
    text("SerialPort", port.serialPort);
    text("BaudRate", port.baudRate);
    text("Parity", port.parity);
    text("DataBit", port.dataBit);
    text("StopBit", port.stopBit);
    trap.run([&] {
        port.dataSeperator = vb::CInt(asNumber(rs->field(QStringLiteral("DataSeperator"))));
    });
    trap.run([&] { rs->Close(); });
    return port;
}

std::vector<StoredInstrument> ReadStoredInstruments() {
    auto rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * FROM Instruments ORDER BY rowid"));
    std::vector<StoredInstrument> rows;
    for (; !rs->isEOF(); rs->MoveNext()) {
        StoredInstrument &row = rows.emplace_back();
        const QVariant name = rs->field(QStringLiteral("Name"));
        if (name.isValid()) row.name = name.toString();
        vb::ErrorTrap().run([&] { row.key = rs->field(QStringLiteral("InstrumentKey")).toInt(); });
    }
    rs->Close();
    return rows;
}

std::vector<DataItemRecord> ReadDataItems() {
    vb::ErrorTrap trap; // nothing is reported
    std::vector<DataItemRecord> items;
    std::unique_ptr<dao::Recordset> rs;
    trap.run([&] {
        rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * From DataItemList ORDER BY ID"));
    });
    if (!rs) return items;
    for (; !rs->isEOF(); rs->MoveNext())
        items.push_back(DataItemOf(*rs));
    trap.run([&] { rs->Close(); });
    return items;
}

std::optional<DataItemRecord> ReadDataItem(int16_t id) {
    auto rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * From DataItemList WHERE ID = ?"),
                                        {int(id)});
    if (rs->isEOF()) return std::nullopt;
    const DataItemRecord item = DataItemOf(*rs);
    rs->Close();
    return item;
}

} // namespace mMonitor
