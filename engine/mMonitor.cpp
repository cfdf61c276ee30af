#include "mMonitor.h"

#include "cData.h"
#include "dao/dao.h"
#include "forms/vb.h"
#include "mdMultiLang.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <limits>

namespace mMonitor {

QString gAppPath;
std::shared_ptr<dao::Database> gMonitorDB;
std::shared_ptr<cInstrument> gCurInstrument;
int32_t gInstrumentKey = 0;
std::vector<ChannelDef> gChannelDefs;
PortSetting gPort;
QString gCommSettings;
std::vector<std::shared_ptr<cBuffer>> gChannelBuffers;
int16_t gChannelCount = 0;
std::vector<ComPtr<cData>> gRTData;
int16_t gDataArrayUpbound = 0;
int16_t gDateTimeCount = 0;
int16_t gDepthIndex = 0;
DisplayType gDisplayMode = DisplayMonitor;
int16_t gDisplayInterval = 0;
bool gStarted = false;
int16_t gOpenFormHelpID = 0;
int16_t gConfigFormHelpID = 0;
int16_t gDisplayFormHelpID = 0;
int16_t gTimeGraphFormHelpID = 0;
QString gHelpFile;
bool gNewInstrument = false;
bool gEditInstrument = false;
bool gConfigSaved = false;
std::vector<int16_t> gDataItemIDs;
std::vector<QString> gDataItemNames;

namespace {

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool IsNumericText(const QString &s, double *value) {
    // Blanks around, a sign, digits with the regional thousands separator
    // anywhere after the first digit, the regional decimal separator and an
    // exponent. Grouping is not checked for position, so a value written with
    // full stops still reads as a number where the full stop groups digits.
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    const auto at = [&s](qsizetype i, const QString &token) {
        return !token.isEmpty() && QStringView(s).mid(i).startsWith(token);
    };

    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    QString canonical;
    if (at(i, minus) || s.mid(i, 1) == QLatin1String("-")) {
        canonical += QLatin1Char('-');
        i += at(i, minus) ? minus.size() : 1;
    } else if (at(i, plus) || s.mid(i, 1) == QLatin1String("+")) {
        i += at(i, plus) ? plus.size() : 1;
    }
    bool mantissaDigits = false;
    while (i < n) {
        if (IsDigit(s[i])) {
            canonical += s[i++];
            mantissaDigits = true;
        } else if (mantissaDigits && at(i, group) && group != decimal) {
            i += group.size();
        } else {
            break;
        }
    }
    if (at(i, decimal)) {
        canonical += QLatin1Char('.');
        i += decimal.size();
        while (i < n && IsDigit(s[i])) {
            canonical += s[i++];
            mantissaDigits = true;
        }
    }
    if (!mantissaDigits) return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        canonical += QLatin1Char('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) canonical += s[i++];
        bool expDigits = false;
        while (i < n && IsDigit(s[i])) {
            canonical += s[i++];
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    while (i < n && IsBlank(s[i]))
        ++i;
    if (i != n) return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(canonical, &ok);
    if (!ok || !std::isfinite(d)) return false;
    if (value) *value = d;
    return true;
}

bool IsDateTimeName(const QString &name) {
    static const std::array<QString, 8> kWords = {
        QStringLiteral("DATE"),   QStringLiteral("TIME"),  QStringLiteral("YEAR"),
        QStringLiteral("MONTH"),  QStringLiteral("DAY"),   QStringLiteral("HOUR"),
        QStringLiteral("MINUTE"), QStringLiteral("SECOND")};
    // A channel stored in English stays a date/time channel under any
    // language, and one named in the language in force is one too.
    for (const QString &w : kWords) {
        if (name.compare(w, Qt::CaseInsensitive) == 0) return true;
        if (name.compare(mdMultiLang::GetCaption(w), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

double LeadingNumber(const QString &s) {
    // Optional sign, digits, at most one full stop; the first other character
    // ends the number whatever the regional settings say.
    QString number;
    bool sign = false;
    bool digits = false;
    bool point = false;
    for (const QChar c : s) {
        if (IsBlank(c)) continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !sign && !digits && !point) {
            sign = true;
            number.append(c);
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
            number.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            number.append(c);
        } else {
            break;
        }
    }
    if (!digits) return 0;
    bool ok = false;
    const double d = QLocale::c().toDouble(number, &ok);
    return ok ? d : 0;
}

float ToSingle(const QString &s) {
    double d = 0;
    if (!IsNumericText(s, &d)) return 0;
    // Beyond the single range there is no single to give: 0, as for text.
    if (std::fabs(d) > double(std::numeric_limits<float>::max())) return 0;
    return static_cast<float>(d);
}

void ResetInstrument() {
    gCurInstrument.reset();
    for (int i = 1; i <= gChannelCount && i < int(gChannelBuffers.size()); ++i)
        gChannelBuffers[i].reset();
    for (int i = 1; i <= gDataArrayUpbound && i < int(gRTData.size()); ++i)
        gRTData[i].reset();
    gCurInstrument = std::make_shared<cInstrument>();
}

dao::Database &MonitorDB() {
    if (!gMonitorDB) throw vb::ObjectNotSet();
    return *gMonitorDB;
}

cInstrument &CurInstrument() {
    if (!gCurInstrument) throw vb::ObjectNotSet();
    return *gCurInstrument;
}

cBuffer &ChannelBuffer(int index) {
    if (index < 0 || size_t(index) >= gChannelBuffers.size()) throw vb::SubscriptOutOfRange();
    if (!gChannelBuffers[size_t(index)]) throw vb::ObjectNotSet();
    return *gChannelBuffers[size_t(index)];
}

ChannelDef &ChannelDefAt(int index) {
    if (index < 0 || size_t(index) >= gChannelDefs.size()) throw vb::SubscriptOutOfRange();
    return gChannelDefs[size_t(index)];
}

void CreateChannelBuffers() {
    const int16_t n = CurInstrument().UsedChannel();
    gChannelCount = n;
    gChannelBuffers.assign(size_t(n) + 1, nullptr);
    for (int i = 1; i <= n; ++i)
        gChannelBuffers[i] = std::make_shared<cBuffer>();
    for (int i = 1; i <= n; ++i) {
        const ChannelDef &def = ChannelDefAt(i);
        cBuffer &b = *gChannelBuffers[i];
        b.setDataName(def.DataName);
        b.setDataUnit(def.DataUnit);
        b.setUnitCF(def.UnitCF);
        b.setUnitFmt(def.UnitFmt);
        b.setYMax(def.YMax);
        b.setYMin(def.YMin);
        b.setAllowedMax(def.AllowedMax);
        b.setAllowedMin(def.AllowedMin);
        b.SetSize(1);
    }
}

void BuildRTDataArray() {
    if (gChannelCount == 0) return;
    gDataArrayUpbound = 0;
    for (int i = 1; i <= gChannelCount && i < int(gChannelBuffers.size()); ++i) {
        const cBuffer *b = gChannelBuffers[i].get();
        if (!b || IsDateTimeName(b->DataName())) continue;
        ++gDataArrayUpbound;
        gRTData.resize(size_t(gDataArrayUpbound) + 1);
        ComPtr<cData> item = cData::create();
        item->setName(b->DataName());
        item->setUnit(b->DataUnit());
        item->setUnitCF(b->UnitCF());
        gRTData[gDataArrayUpbound] = std::move(item);
    }
}

int16_t CountDateTimeChannels() {
    int16_t count = 0;
    for (int i = 1; i <= gChannelCount && i < int(gChannelBuffers.size()); ++i)
        if (gChannelBuffers[i] && IsDateTimeName(gChannelBuffers[i]->DataName())) ++count;
    return count;
}

int16_t FindChannel(const QString &name) {
    for (int i = 1; i <= gChannelCount && i < int(gChannelBuffers.size()); ++i)
        if (gChannelBuffers[i] && gChannelBuffers[i]->DataName() == name) return int16_t(i);
    return 0;
}

int16_t FindDepthChannel() {
    const int16_t k = FindChannel(mdMultiLang::GetCaption(QStringLiteral("MD")));
    return k != 0 ? k : FindChannel(QStringLiteral("MD"));
}

void RefreshRTData() {
    for (int i = 1; i <= gDataArrayUpbound && i < int(gRTData.size()); ++i) {
        cData *item = gRTData[i].get();
        if (!item) continue;
        const int16_t k = FindChannel(item->name());
        if (k == 0) continue;
        const QString s = gChannelBuffers[k]->GetData();
        if (IsNumericText(s))
            item->setValue(LeadingNumber(s));
        else
            item->setValue(s);
    }
}

void ResetSharedStateForTests() {
    gAppPath.clear();
    gMonitorDB.reset();
    gCurInstrument.reset();
    gInstrumentKey = 0;
    gChannelDefs.clear();
    gPort = PortSetting{};
    gCommSettings.clear();
    gChannelBuffers.clear();
    gChannelCount = 0;
    gRTData.clear();
    gDataArrayUpbound = 0;
    gDateTimeCount = 0;
    gDepthIndex = 0;
    gDisplayMode = DisplayMonitor;
    gDisplayInterval = 0;
    gStarted = false;
    gOpenFormHelpID = 0;
    gConfigFormHelpID = 0;
    gDisplayFormHelpID = 0;
    gTimeGraphFormHelpID = 0;
    gHelpFile.clear();
    gNewInstrument = false;
    gEditInstrument = false;
    gConfigSaved = false;
    gDataItemIDs.clear();
    gDataItemNames.clear();
}

} // namespace mMonitor
