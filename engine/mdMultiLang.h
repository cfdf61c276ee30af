#pragma once
// Caption translation.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace mdMultiLang {

struct CaptionTable {
    std::array<int16_t, 28> LetterStart{};
    int16_t CaptionCount = 0;
    std::vector<QString> Captions; // 0..4N
};

extern int32_t gLangID;
extern CaptionTable gCaptionTable;

// Install folder of the caption database (fallback "c:\Qor\").
QString GetInstallPath();
// The install folder from VRNQOR.INI, ending with a backslash, or fallback
// when the entry is missing or empty. Shared with mMonitor::GetAppPath.
QString ReadInstallFolder(const QString &fallback);
void LoadCaptions();
QString GetCaption(const QString &text);

} // namespace mdMultiLang
