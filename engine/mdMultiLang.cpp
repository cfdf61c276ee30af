#include "mdMultiLang.h"

#include "dao/dao.h"
#include "forms/language.h"
#include "forms/vb.h"
#include "profile/profile.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <limits>
#include <optional>

namespace mdMultiLang {

int32_t gLangID = 0;
CaptionTable gCaptionTable;

namespace {

const QString kProfileFile = QStringLiteral("VRNQOR.INI");
const QString kProfileSection = QStringLiteral("VRNQOR");
const QString kProfileKey = QStringLiteral("VRNPath");
constexpr int kPathBufferSize = 128;

const QString kCaptionFile = QStringLiteral("qorDllStr.mdb");
const QString kCaptionTableName = QStringLiteral("qorOvix");
// The letter index expects the rows of one initial letter together, letter
// case ignored, and every text not starting with A to Z before them. NOCASE
// alone would sort texts starting after "z" ("{", "~", "°C", "µm") behind
// the Z rows, where no lookup reaches them; the first key puts them first.
const QString kCaptionQuery =
    QStringLiteral("SELECT * FROM ") + kCaptionTableName +
    QStringLiteral(" ORDER BY CASE WHEN upper(substr(English, 1, 1)) BETWEEN 'A' AND 'Z' "
                   "THEN 1 ELSE 0 END, English COLLATE NOCASE");

constexpr int kLanguageCount = 4; // English, Chinese, Russian, Spanish
const std::array<QString, kLanguageCount> kLanguageColumns = {
    QStringLiteral("English"), QStringLiteral("Chinese"), QStringLiteral("Russian"),
    QStringLiteral("Spanish")};

// 1..26 for a text whose first character, upper-cased, is A to Z; 0 otherwise.
int InitialGroup(const QString &text) {
    if (text.isEmpty()) return 0;
    const char16_t c = text.at(0).unicode();
    if (c >= u'A' && c <= u'Z') return c - u'A' + 1;
    if (c >= u'a' && c <= u'z') return c - u'a' + 1;
    return 0;
}

std::optional<int> FindColumn(const dao::Recordset &rs, const QString &name) {
    for (int i = 0; i < rs.fieldCount(); ++i) {
        if (rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return std::nullopt;
}

struct CaptionRow {
    QString initial; // the second column, which decides the group
    std::array<QString, kLanguageCount> texts;
};

std::vector<CaptionRow> ReadCaptionRows() {
    std::vector<CaptionRow> rows;
    auto db = dao::Database::open(profile::nativePath(GetInstallPath() + kCaptionFile), true);
    auto rs = db->OpenRecordset(kCaptionQuery);
    std::array<std::optional<int>, kLanguageCount> columns;
    for (int l = 0; l < kLanguageCount; ++l)
        columns[l] = FindColumn(*rs, kLanguageColumns[l]);
    if (!columns[0] || rs->fieldCount() < 2) return rows;
    // Row positions are 16-bit; rows past the last position are left out.
    constexpr size_t maxRows = std::numeric_limits<int16_t>::max();
    while (!rs->isEOF() && rows.size() < maxRows) {
        CaptionRow row;
        row.initial = rs->field(1).toString();
        for (int l = 0; l < kLanguageCount; ++l) {
            if (columns[l]) row.texts[l] = rs->field(*columns[l]).toString();
        }
        rows.push_back(std::move(row));
        rs->MoveNext();
    }
    return rows;
}

} // namespace

namespace {

// Says on standard error where the profile file was looked for, so a user
// who placed it elsewhere or spelled it otherwise sees why.
void ExplainNoInstallFolder(const QString &fallback) {
    const QString folder = profile::profileFolder();
    const QString where = qEnvironmentVariableIsEmpty("WINDIR")
                              ? QStringLiteral("%1 (WINDIR is not set)").arg(folder)
                              : QStringLiteral("%1 (named by WINDIR)").arg(folder);
    const QString path = QDir(folder).filePath(kProfileFile);
    QString text;
    if (QFileInfo::exists(path)) {
        text = QStringLiteral("qorRTStrDll: %1 has no %2= in its [%3] section")
                   .arg(path, kProfileKey, kProfileSection);
    } else {
        text = QStringLiteral("qorRTStrDll: %1 not found in %2").arg(kProfileFile, where);
        const QStringList near = QDir(folder).entryList({kProfileFile}, QDir::Files);
        if (!near.isEmpty())
            text += QStringLiteral("; the name is case-sensitive and %1 does not count")
                        .arg(near.constFirst());
    }
    text += QStringLiteral("; using %1 (%2)").arg(fallback, profile::nativePath(fallback));
    profile::notice(kProfileFile + fallback, text);
}

} // namespace

QString ReadInstallFolder(const QString &fallback) {
    int copied = 0;
    QString folder;
    try {
        folder = profile::GetPrivateProfileString(kProfileSection, kProfileKey, QString(),
                                                  kPathBufferSize, kProfileFile, &copied);
    } catch (...) {
        copied = 0;
    }
    folder = folder.left(qBound(0, copied, kPathBufferSize - 1));
    if (folder.isEmpty()) {
        ExplainNoInstallFolder(fallback);
        return fallback;
    }
    profile::clearNotice(kProfileFile + fallback);
    if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
    return folder;
}

QString GetInstallPath() {
    return ReadInstallFolder(QStringLiteral("c:\\Qor\\"));
}

void LoadCaptions() {
    CaptionTable table;
    std::vector<CaptionRow> rows;
    try {
        rows = ReadCaptionRows();
    } catch (...) {
        // A missing or unreadable caption database leaves every caption in English.
        rows.clear();
    }

    const int n = static_cast<int>(rows.size());
    table.CaptionCount = static_cast<int16_t>(n);
    table.Captions.assign(static_cast<size_t>(kLanguageCount) * n + 1, QString());
    for (int i = 1; i <= n; ++i) {
        const CaptionRow &row = rows[i - 1];
        const int g = InitialGroup(row.initial);
        if (table.LetterStart[g] == 0) table.LetterStart[g] = static_cast<int16_t>(i);
        for (int l = 0; l < kLanguageCount; ++l) {
            if (!row.texts[l].isEmpty())
                table.Captions[static_cast<size_t>(l) * n + i] = row.texts[l];
        }
    }
    table.LetterStart[27] = static_cast<int16_t>(n);
    for (int g = 26; g >= 1; --g) {
        if (table.LetterStart[g] == 0) table.LetterStart[g] = table.LetterStart[g + 1];
    }
    gCaptionTable = std::move(table);
}

QString GetCaption(const QString &text) {
    if (gLangID == 0 || text.isEmpty()) return text;
    if (gLangID < 1 || gLangID >= kLanguageCount) return text;
    const CaptionTable &table = gCaptionTable;
    const int g = InitialGroup(text);
    const int first = table.LetterStart[g];
    const int last = table.LetterStart[g + 1];
    const qsizetype size = static_cast<qsizetype>(table.Captions.size());
    const QString wanted = text.toUpper();
    for (int i = first; i <= last; ++i) {
        if (i < 0 || i >= size) return text;
        if (table.Captions[i].toUpper() != wanted) continue;
        const qsizetype at = static_cast<qsizetype>(table.CaptionCount) * gLangID + i;
        if (at < 0 || at >= size || table.Captions[at].isEmpty()) return text;
        return table.Captions[at];
    }
    return text;
}

QLocale LanguageLocale() {
    switch (gLangID) {
    case 1:
        return QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    case 2:
        return QLocale(QLocale::Russian, QLocale::Russia);
    case 3:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    default:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    }
}

void ApplyLanguage() {
    forms::setLanguage(LanguageLocale(), &GetCaption);
}

QString PrintedDate(const QDateTime &when) {
    const QLocale language = LanguageLocale();
    // A regional setting of the same language (Mexico for Spanish) is the
    // user's choice and stays; only another language's form is replaced.
    if (language.language() == QLocale::English ||
        QLocale::system().language() == language.language())
        return vb::Format(when, QStringLiteral("ddddd"));
    return language.toString(when.date(), QLocale::ShortFormat);
}

} // namespace mdMultiLang
