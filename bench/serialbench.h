#pragma once
// The instrument both serial benchmarks acquire from: 25 channels, DATE and
// TIME first, comma-separated, with its buffers and host items built.

#include "cInstrument.h"
#include "mMonitor.h"

#include "profile/settings.h"

#include <QString>
#include <cstdio>
#include <memory>
#include <pty.h>
#include <termios.h>

namespace serialbench {

constexpr int kChannels = 25;

inline void setInstrument(int16_t interval = 0) {
    using namespace mMonitor;
    gCurInstrument = std::make_shared<cInstrument>();
    gCurInstrument->setInterval(interval);
    std::vector<ChannelDef> channels(kChannels);
    for (int i = 1; i <= kChannels; ++i)
        channels[size_t(i) - 1].DataName = i == 1   ? QStringLiteral("DATE")
                                           : i == 2 ? QStringLiteral("TIME")
                                                    : QStringLiteral("P%1").arg(i);
    SetUpChannels(channels);
    gPort.DataSeperator = 44;
}

// A raw pseudo-terminal pair whose device end is COM1 for this user and the
// port acquisition opens; false (and a message) when none can be had.
inline bool openPtyAsCom1(int &master, int &slave) {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return false;
    }
    termios tio{};
    ::tcgetattr(slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slave, TCSANOW, &tio);
    settings::SaveSetting("qorRtWits", "Ports", "Com1", QString::fromLocal8Bit(name));
    settings::SaveSetting("qorRtWits", "Comm", "SerialPort", "1");
    return true;
}

} // namespace serialbench
