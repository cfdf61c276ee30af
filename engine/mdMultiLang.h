#pragma once
// Caption translation.

#include <QDateTime>
#include <QLocale>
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

// The locale of the caption language: Chinese (China), Russian, Spanish;
// English for language 0 and for numbers without a caption column.
QLocale LanguageLocale();
// Hands the caption language to the boxes and windows for the texts Qt
// supplies itself (standard buttons, file and printer dialogs).
void ApplyLanguage();
// Today's date as printouts show it: the system's short date form when the
// system speaks the caption language (always for English), else the short
// date form of the caption language.
QString PrintedDate(const QDateTime &when);

} // namespace mdMultiLang
