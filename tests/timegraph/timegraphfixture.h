#pragma once
// Shared state for the time graph as OK leaves it: channel buffers, host
// items and the date/time count.

#include "cInstrument.h"
#include "mMonitor.h"
#include "mdMultiLang.h"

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
    std::vector<ChannelDef> channels(size_t(specs.size()));
    for (qsizetype i = 0; i < specs.size(); ++i) {
        ChannelDef &d = channels[size_t(i)];
        d.DataName = specs[i].name;
        d.DataUnit = specs[i].unit;
        d.YMax = specs[i].yMax;
        d.YMin = specs[i].yMin;
    }
    SetUpChannels(channels);
}

// The latest received text of channel k (1-based).
inline void receive(int k, const QString &text) {
    mMonitor::gChannelBuffers.at(size_t(k))->SetData(text);
}

// The first `tracks` (up to 30) channels of a well-equipped rig, named as a
// configuration in the language in force names them, with the date and time
// channels last, as the channel tab allows. Several share their first words
// and their unit.
inline QList<ChannelSpec> rigChannels(int tracks) {
    static const ChannelSpec rig[] = {
        {QStringLiteral("MD"), QStringLiteral("m"), 5000, 0},
        {QStringLiteral("Hookload"), QStringLiteral("klb"), 500, 0},
        {QStringLiteral("WOB"), QStringLiteral("klb"), 60, 0},
        {QStringLiteral("RPM"), QStringLiteral("rpm"), 200, 0},
        {QStringLiteral("Torque"), QStringLiteral("ft-lb"), 30000, 0},
        {QStringLiteral("SPP"), QStringLiteral("psi"), 5000, 0},
        {QStringLiteral("Flow In"), QStringLiteral("gpm"), 1200, 0},
        {QStringLiteral("Flow Out"), QStringLiteral("gpm"), 1200, 0},
        {QStringLiteral("Bit Depth"), QStringLiteral("m"), 5000, 0},
        {QStringLiteral("Casing Pressure"), QStringLiteral("psi"), 5000, 0},
        {QStringLiteral("SPM 1"), QStringLiteral("spm"), 150, 0},
        {QStringLiteral("SPM 2"), QStringLiteral("spm"), 150, 0},
        {QStringLiteral("Total Strokes"), QStringLiteral("strk"), 99999, 0},
        {QStringLiteral("MW In"), QStringLiteral("ppg"), 20, 8},
        {QStringLiteral("MW Out"), QStringLiteral("ppg"), 20, 8},
        {QStringLiteral("Mud Temp In"), QStringLiteral("degF"), 250, 0},
        {QStringLiteral("Mud Temp Out"), QStringLiteral("degF"), 250, 0},
        {QStringLiteral("Pit Volume"), QStringLiteral("bbl"), 1000, 0},
        {QStringLiteral("ROP"), QStringLiteral("ft/h"), 300, 0},
        {QStringLiteral("Total Gas"), QStringLiteral("%"), 100, 0},
        {QStringLiteral("Gas C1"), QStringLiteral("%"), 100, 0},
        {QStringLiteral("Gas C2"), QStringLiteral("%"), 100, 0},
        {QStringLiteral("Gas C3"), QStringLiteral("%"), 100, 0},
        {QStringLiteral("H2S"), QStringLiteral("ppm"), 100, 0},
        {QStringLiteral("Gas iC4"), QStringLiteral("%"), 100, 0},
        {QStringLiteral("Gas nC4"), QStringLiteral("%"), 100, 0},
        {QStringLiteral("Pit 1 Volume"), QStringLiteral("bbl"), 500, 0},
        {QStringLiteral("Pit 2 Volume"), QStringLiteral("bbl"), 500, 0},
        {QStringLiteral("Trip Tank"), QStringLiteral("bbl"), 100, 0},
        {QStringLiteral("Block Height"), QStringLiteral("ft"), 150, 0},
    };
    QList<ChannelSpec> specs;
    for (int i = 0; i < tracks && i < int(std::size(rig)); ++i)
        specs.append({mdMultiLang::GetCaption(rig[i].name), rig[i].unit, rig[i].yMax, rig[i].yMin});
    specs.append({QStringLiteral("DATE"), QString()});
    specs.append({QStringLiteral("TIME"), QString()});
    return specs;
}

} // namespace tgtest
