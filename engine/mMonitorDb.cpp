// Writing, deleting and looking up instrument rows in the configuration database.
#include "mMonitor.h"

#include "dao/dao.h"
#include "forms/dialogs.h"
#include "forms/vb.h"

#include <QVariant>

namespace mMonitor {

namespace {

constexpr int ErrInvalidUseOfNull = 94;

void ReportLast(const vb::ErrorTrap &trap) {
    if (trap.failed()) dialogs::MsgBox(trap.description());
}

bool InstrumentRowExists(int32_t key) {
    auto rs = MonitorDB().OpenRecordset(
        QStringLiteral("SELECT \"InstrumentKey\" FROM \"Instruments\" WHERE \"InstrumentKey\" = ?"),
        {key});
    return !rs->isEOF();
}

void SetInstrumentFields(dao::Recordset &rs, vb::ErrorTrap &trap) {
    // One statement per column, so a failing accessor skips only its column.
    trap.run([&] { rs.setField(QStringLiteral("Instrument ID"), CurInstrument().InstrumentID()); });
    trap.run([&] { rs.setField(QStringLiteral("Name"), CurInstrument().InstrumentName()); });
    trap.run([&] {
        const QString manufacturer = CurInstrument().Manufacturer();
        if (!manufacturer.isEmpty()) rs.setField(QStringLiteral("Manufacturer"), manufacturer);
    });
    trap.run([&] { rs.setField(QStringLiteral("NoOfChannel"), CurInstrument().TotalChannel()); });
    trap.run([&] { rs.setField(QStringLiteral("UsedChannel"), CurInstrument().UsedChannel()); });
    trap.run([&] { rs.setField(QStringLiteral("Interval"), CurInstrument().Interval()); });
}

} // namespace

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

void SaveInstrumentConfig() {
    vb::ErrorTrap trap;
    std::unique_ptr<dao::Recordset> rs;
    // Channel rows go only under a key that an Instruments row carries: a
    // later instrument could otherwise be given that key and inherit them.
    bool keyStands = false;

    if (gNewInstrument) {
        const bool allocated = trap.run([] {
            gInstrumentKey =
                GetNextKey(QStringLiteral("Instruments"), QStringLiteral("InstrumentKey"));
        });
        if (!allocated) {
            // Nothing may be written under the previous instrument's key,
            // the port save that follows included.
            gInstrumentKey = 0;
        } else {
            trap.run([&] {
                rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * From Instruments "));
            });
            if (rs && trap.run([&] { rs->AddNew(); })) {
                trap.run([&] { rs->setField(QStringLiteral("InstrumentKey"), gInstrumentKey); });
                SetInstrumentFields(*rs, trap);
                trap.run([&] { rs->Update(); });
            }
            trap.run([&] { keyStands = InstrumentRowExists(gInstrumentKey); });
        }
    } else {
        trap.run([&] {
            rs = MonitorDB().OpenRecordset(
                QStringLiteral("SELECT * From Instruments Where InstrumentKey = ?"),
                {gInstrumentKey});
        });
        if (rs && trap.run([&] { rs->Edit(); })) {
            keyStands = true;
            SetInstrumentFields(*rs, trap);
            trap.run([&] { rs->Update(); });
            trap.run([] {
                MonitorDB().Execute(
                    QStringLiteral("DELETE FROM Configration WHERE InstrumentKey = ?"),
                    {gInstrumentKey});
            });
        }
    }

    rs.reset();
    if (keyStands) {
        trap.run(
            [&] { rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * From Configration ")); });
        int16_t used = 0;
        trap.run([&] { used = CurInstrument().UsedChannel(); });
        for (int i = 1; rs && i <= used; ++i) {
            // Without a definition the row would hold no name, which the
            // instrument selection cannot read back: add none.
            const ChannelDef *def = nullptr;
            if (!trap.run([&] { def = &ChannelDefAt(i); })) continue;
            if (!trap.run([&] { rs->AddNew(); })) continue;
            // Each column on its own: a failing one is skipped, the row still goes.
            trap.run([&] { rs->setField(QStringLiteral("InstrumentKey"), gInstrumentKey); });
            trap.run([&] { rs->setField(QStringLiteral("Channel"), def->Channel); });
            trap.run([&] { rs->setField(QStringLiteral("Data Name"), def->DataName); });
            trap.run([&] {
                if (!def->DataUnit.isEmpty()) rs->setField(QStringLiteral("Unit"), def->DataUnit);
            });
            trap.run([&] { rs->setField(QStringLiteral("YMax"), def->YMax); });
            trap.run([&] { rs->setField(QStringLiteral("YMin"), def->YMin); });
            trap.run([&] { rs->setField(QStringLiteral("AllowedMax"), def->AllowedMax); });
            trap.run([&] { rs->setField(QStringLiteral("AllowedMin"), def->AllowedMin); });
            // Channel rows are rewritten at every save: keep the descriptions
            // the channels were loaded with.
            trap.run([&] {
                if (!def->Description.isEmpty())
                    rs->setField(QStringLiteral("Description"), def->Description);
            });
            trap.run([&] { rs->Update(); });
        }
        if (rs) rs->Close();
    }
    ReportLast(trap);
}

void SavePortSetting() {
    vb::ErrorTrap trap;
    if (gInstrumentKey == 0) return;
    // A port row belongs under a stored instrument; when the instrument save
    // just failed to store one, it has already told the user.
    bool instrumentStands = true;
    trap.run([&] { instrumentStands = InstrumentRowExists(gInstrumentKey); });
    if (!instrumentStands) return;

    std::unique_ptr<dao::Recordset> rs;
    bool ready = false;
    if (gNewInstrument) {
        trap.run([&] { rs = MonitorDB().OpenRecordset(QStringLiteral("SELECT * FROM Port")); });
        ready = rs && trap.run([&] { rs->AddNew(); });
        if (ready) trap.run([&] { rs->setField(QStringLiteral("InstrumentKey"), gInstrumentKey); });
    } else {
        trap.run([&] {
            rs = MonitorDB().OpenRecordset(
                QStringLiteral("SELECT * FROM Port WHERE InstrumentKey = ?"), {gInstrumentKey});
        });
        ready = rs && trap.run([&] { rs->Edit(); });
    }
    if (ready) {
        trap.run([&] { rs->setField(QStringLiteral("SerialPort"), gPort.SerialPort.str()); });
        trap.run([&] { rs->setField(QStringLiteral("BaudRate"), gPort.BaudRate); });
        trap.run([&] { rs->setField(QStringLiteral("DataBit"), gPort.DataBit.str()); });
        trap.run([&] { rs->setField(QStringLiteral("Parity"), gPort.Parity.str()); });
        trap.run([&] { rs->setField(QStringLiteral("DataSeperator"), gPort.DataSeperator); });
        trap.run([&] { rs->setField(QStringLiteral("StopBit"), gPort.StopBit); });
        trap.run([&] { rs->Update(); });
    }
    if (rs) rs->Close();
    ReportLast(trap);
}

void DeleteInstrument(const QString &name) {
    vb::ErrorTrap trap;
    trap.run([&] { gInstrumentKey = GetInstrumentKey(name); });
    const QVariantList key{gInstrumentKey};
    trap.run([&] {
        MonitorDB().Execute(QStringLiteral("DELETE FROM Instruments WHERE InstrumentKey = ?"), key);
    });
    trap.run([&] {
        MonitorDB().Execute(QStringLiteral("DELETE FROM PORT WHERE InstrumentKey = ?"), key);
    });
    trap.run([&] {
        MonitorDB().Execute(QStringLiteral("DELETE FROM CONFIGRATION WHERE InstrumentKey = ?"),
                            key);
    });
    ReportLast(trap);
}

int32_t GetInstrumentKey(const QString &name) {
    vb::ErrorTrap trap;
    int32_t result = 0;
    std::unique_ptr<dao::Recordset> rs;
    trap.run([&] { rs = MonitorDB().OpenRecordset(QStringLiteral("Instruments")); });
    if (rs) {
        bool found = false;
        while (!found) {
            bool atEnd = true;
            trap.run([&] { atEnd = rs->isEOF(); });
            if (atEnd) break;
            trap.run([&] {
                const QVariant stored = rs->field(QStringLiteral("Name"));
                if (stored.isValid() && stored.toString() == name) {
                    found = true;
                    const QVariant key = rs->field(QStringLiteral("InstrumentKey"));
                    if (!key.isValid())
                        throw vb::Error(ErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
                    result = vb::CLng(key.toDouble());
                }
            });
            if (!found && !trap.run([&] { rs->MoveNext(); })) break;
        }
        rs->Close();
    }
    ReportLast(trap);
    return result;
}

} // namespace mMonitor
