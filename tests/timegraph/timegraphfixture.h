#pragma once
// Shared state for the time graph as OK leaves it: channel buffers, host
// items and the date/time count; and a demo install folder (Monitor.mdb and
// the caption database) for the main window that Close shows again.

#include "cInstrument.h"
#include "mMonitor.h"
#include "monitordb.h"
#include "tempenv.h"

#include <QList>
#include <QString>
#include <memory>

namespace tgtest {

struct ChannelSpec {
    QString name;
    QString unit;
    float yMax = 100;
    float yMin = 0;
};

// The channel set of an instrument after OK: one buffer per channel, one host
// item per channel that is not a date or time channel.
inline void buildChannels(const QList<ChannelSpec> &specs) {
    using namespace mMonitor;
    gCurInstrument = std::make_shared<cInstrument>();
    gCurInstrument->setUsedChannel(int16_t(specs.size()));
    gChannelDefs.assign(size_t(specs.size()) + 1, ChannelDef{});
    for (qsizetype i = 0; i < specs.size(); ++i) {
        ChannelDef &d = gChannelDefs[size_t(i) + 1];
        d.Channel = int16_t(i + 1);
        d.DataName = specs[i].name;
        d.DataUnit = specs[i].unit;
        d.YMax = specs[i].yMax;
        d.YMin = specs[i].yMin;
    }
    CreateChannelBuffers();
    BuildRTDataArray();
    gDateTimeCount = CountDateTimeChannels();
}

// The latest received text of channel k (1-based).
inline void receive(int k, const QString &text) {
    mMonitor::gChannelBuffers.at(size_t(k))->SetData(text);
}

// Creates the demo install folder and points the profile at it.
inline bool makeDemoInstall(const TempEnv &env) {
    return !ovixtest::makeInstall(env, QStringLiteral("demo"), ovixtest::Install::Demo).isEmpty();
}

} // namespace tgtest
