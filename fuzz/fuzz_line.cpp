// Arbitrary bytes as the receive buffer of the serial port, through the same
// code a poll tick runs: read one line, filter, split, distribute, refresh.
//
// Byte 0 chooses the instrument: bits 0-1 the separator (comma, space, tab or
// byte 1 as a raw code), bits 2-6 the channel count (1..32), bit 7 a new
// instrument selection before OK (buffers let go).

#include "frmComm.h"
#include "mMonitor.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using namespace mMonitor;

namespace {

void setInstrument(int channels) {
    gCurInstrument = std::make_shared<cInstrument>();
    std::vector<ChannelDef> defs(static_cast<size_t>(channels));
    for (int i = 1; i <= channels; ++i) {
        // Some date and time channels, and a repeated name, among the others.
        defs[size_t(i) - 1].DataName = i == 1   ? QStringLiteral("DATE")
                                       : i == 2 ? QStringLiteral("Time")
                                       : i == 5 ? QStringLiteral("P3")
                                                : QStringLiteral("P%1").arg(i);
    }
    SetUpChannels(defs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0];
    static const int16_t separators[] = {44, 32, 9};
    gPort.DataSeperator =
        (mode & 3) == 3 ? static_cast<int16_t>(data[1] * 3 - 200) : separators[mode & 3];
    const int channels = 1 + ((mode >> 2) & 31);
    if (gChannelCount != channels) setInstrument(channels);
    if (mode & 0x80) {
        ResetInstrument();
        gCurInstrument->setUsedChannel(static_cast<int16_t>(channels));
    }

    const QByteArray bytes(reinterpret_cast<const char *>(data) + 2,
                           static_cast<qsizetype>(size - 2));
    serial::MemoryPort port(bytes);
    // No waiting for the rest of a line: the buffer holds all there is.
    const QString line = frmComm::ReadLine(port, frmComm::SeparatorChar());
    frmComm::DistributeRecord(line);
    RefreshRTData();
    // The splitter on text the filter never saw.
    (void)frmComm::StringParse(QString::fromLatin1(bytes), frmComm::SeparatorChar());

    if (mode & 0x80) setInstrument(channels); // OK again for the next input
    return 0;
}
