#pragma once
// Reads of the configuration catalogue as typed rows, for the windows to show.
// An empty member is a column that could not be read (missing, Null where a
// value is needed, or not a number): whoever shows the row keeps what it had.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vb {
class ErrorTrap;
}

namespace mMonitor {

// An Instruments row as the main window loads it.
struct InstrumentRecord {
    std::optional<int32_t> key;
    // Empty for a Null maker as well.
    std::optional<QString> manufacturer;
    std::optional<QString> instrumentID;
    std::optional<QString> name;
    std::optional<int16_t> totalChannel;
    std::optional<int16_t> usedChannel;
    std::optional<int16_t> interval;
};

// A Configration row. Unit and description are empty for Null too, and so
// are the ranges of a Null column.
struct ChannelRecord {
    QString dataName;
    std::optional<QString> unit;
    std::optional<QString> description;
    std::optional<float> yMax;
    std::optional<float> yMin;
    std::optional<float> allowedMax;
    std::optional<float> allowedMin;
};

struct ChannelRecords {
    // In stored order; the last one may be cut short where the read failed.
    std::vector<ChannelRecord> rows;
    // The read stopped at a row or column it could not read.
    bool failed = false;
};

// The Port row of an instrument.
struct PortRecord {
    std::optional<QString> serialPort;
    std::optional<QString> baudRate;
    std::optional<QString> parity;
    std::optional<QString> dataBit;
    std::optional<QString> stopBit;
    std::optional<int16_t> dataSeperator;
};

// An Instruments row for matching names: no name for a Null one, no key when
// the key column cannot be read (a Null key reads as 0).
struct StoredInstrument {
    std::optional<QString> name;
    std::optional<int32_t> key;
};

// A DataItemList row: ID 0 when it cannot be read or is outside 16 bits, no
// name or category for a Null one.
struct DataItemRecord {
    int16_t id = 0;
    std::optional<QString> dataName;
    std::optional<QString> unitCategory;
};

// The first instrument named `name`, letter case ignored; none when there is
// none or the table cannot be read.
std::optional<InstrumentRecord> ReadInstrument(const QString &name);
// The instruments' names in stored order. A failure goes into trap and the
// read goes on: a row whose name cannot be read is left out.
std::vector<QString> ReadInstrumentNames(vb::ErrorTrap &trap);
// The channel rows of an instrument, up to the first failure.
ChannelRecords ReadChannelRecords(int32_t instrumentKey);
// The port row of an instrument. A failure goes into trap and the read goes
// on; without a row every column fails.
PortRecord ReadPortRecord(int32_t instrumentKey, vb::ErrorTrap &trap);
// Every instrument in stored order; throws when the table or its names
// cannot be read.
std::vector<StoredInstrument> ReadStoredInstruments();
// The data items by ID; none when the table cannot be read.
std::vector<DataItemRecord> ReadDataItems();
// The data item of that ID, none when there is none; throws when the table
// cannot be read.
std::optional<DataItemRecord> ReadDataItem(int16_t id);

} // namespace mMonitor
