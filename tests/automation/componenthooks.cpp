// Entry points for test hosts that load the component by name and cannot
// reach the engine's procedures: they build a channel set the way the main
// window's OK does, and feed values the way an acquisition tick does.

#include "mMonitor.h"
#include "mdMultiLang.h"

#include <algorithm>

#define OVIX_EXPORT extern "C" __attribute__((visibility("default")))

// A new instrument of channels named names[0..n-1], set up as OK does.
OVIX_EXPORT void ovixTestBuildChannels(const char16_t *const *names, int n) {
    using namespace mMonitor;
    ResetInstrument();
    std::vector<ChannelDef> channels(size_t(std::max(n, 0)));
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i].DataName = QString::fromUtf16(names[i]);
    SetUpChannels(channels);
}

// Field i of a data line into buffer i + 1, then RefreshRTData.
OVIX_EXPORT void ovixTestFeedValues(const char16_t *const *values, int n) {
    using namespace mMonitor;
    for (int i = 1; i <= n && i <= gChannelCount && i < int(gChannelBuffers.size()); ++i)
        if (gChannelBuffers[i]) gChannelBuffers[i]->SetData(QString::fromUtf16(values[i - 1]));
    RefreshRTData();
}

// The host's settings as the engine holds them: values[0..5] = the help
// context numbers of the configuration dialog, main window, single-parameter
// window and time graph, the caption language and the display mode; the help
// file goes to helpFile (zero-terminated, cut to capacity).
OVIX_EXPORT void ovixTestReadSettings(int32_t *values, char16_t *helpFile, int capacity) {
    using namespace mMonitor;
    values[0] = gConfigFormHelpID;
    values[1] = gOpenFormHelpID;
    values[2] = gDisplayFormHelpID;
    values[3] = gTimeGraphFormHelpID;
    values[4] = mdMultiLang::gLangID;
    values[5] = gDisplayMode;
    if (capacity <= 0) return;
    const qsizetype n = std::min<qsizetype>(gHelpFile.size(), capacity - 1);
    std::copy_n(reinterpret_cast<const char16_t *>(gHelpFile.utf16()), n, helpFile);
    helpFile[n] = 0;
}
