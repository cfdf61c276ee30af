#pragma once
// The instrument both serial benchmarks acquire from: 25 channels, DATE and
// TIME first, comma-separated, with its buffers and host items built.

#include "cInstrument.h"
#include "mMonitor.h"

#include <QString>
#include <memory>

namespace serialbench {

constexpr int kChannels = 25;

inline void setInstrument(int16_t interval = 0) {
    using namespace mMonitor;
    gCurInstrument = std::make_shared<cInstrument>();
    gCurInstrument->setUsedChannel(kChannels);
    gCurInstrument->setInterval(interval);
    gChannelDefs.assign(kChannels + 1, ChannelDef{});
    for (int i = 1; i <= kChannels; ++i) {
        gChannelDefs[i].Channel = static_cast<int16_t>(i);
        gChannelDefs[i].DataName = i == 1   ? QStringLiteral("DATE")
                                   : i == 2 ? QStringLiteral("TIME")
                                            : QStringLiteral("P%1").arg(i);
    }
    CreateChannelBuffers();
    BuildRTDataArray();
    gPort.DataSeperator = 44;
}

} // namespace serialbench
