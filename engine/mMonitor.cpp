#include "mMonitor.h"

#include "cData.h"
#include "dao/dao.h"
#include "forms/vb.h"
#include "mdMultiLang.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace mMonitor {

QString gAppPath;
std::shared_ptr<dao::Database> gMonitorDB;
std::shared_ptr<cInstrument> gCurInstrument;
int32_t gInstrumentKey = 0;
std::vector<ChannelDef> gChannelDefs;
PortSetting gPort;
QString gCommSettings;
bool gLinePicked = false;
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

// The symbols of the user's regional settings. Asking the system locale for
// them costs more than converting a value, so they are kept while the
// default locale stays the same.
struct RegionalSymbols {
    explicit RegionalSymbols(const QLocale &l)
        : locale(l), decimal(l.decimalPoint()), group(l.groupSeparator()), minus(l.negativeSign()),
          plus(l.positiveSign()) {
        const QLatin1StringView point(".");
        // Whether a full stop after a digit keeps a text a number: it is the
        // decimal separator or, where that differs, the thousands separator.
        pointInNumber = decimal == point || (group == point && decimal != point);
    }
    QLocale locale;
    QString decimal, group, minus, plus;
    bool pointInNumber = false;
};

const RegionalSymbols &regionalSymbols() {
    thread_local std::optional<RegionalSymbols> kept;
    if (const QLocale now; !kept || kept->locale != now) kept.emplace(now);
    return *kept;
}

// The user's regional symbols for one pass over many values, fetched when
// a value first needs them.
class NumberSymbols {
public:
    bool pointInNumber() { return symbols().pointInNumber; }
    const RegionalSymbols &all() { return symbols(); }

private:
    const RegionalSymbols &symbols() {
        if (!m_symbols) m_symbols = &regionalSymbols();
        return *m_symbols;
    }
    const RegionalSymbols *m_symbols = nullptr;
};

// Canonical ASCII of a number; short ones stay on the stack.
class NumberText {
public:
    void push(char c) {
        if (m_size == kInline) m_long.assign(m_inline, m_inline + kInline);
        if (m_size >= kInline)
            m_long.push_back(c);
        else
            m_inline[m_size] = c;
        ++m_size;
    }
    const char *begin() const { return m_size > kInline ? m_long.data() : m_inline; }
    const char *end() const { return begin() + m_size; }
    size_t size() const { return m_size; }

    // As the C locale reads it, bit for bit.
    bool toDouble(double *out) const {
        double d = 0;
        const auto [ptr, ec] = std::from_chars(begin(), end(), d);
        // Rare texts (out of range, subnormal, zero from non-zero digits)
        // take the C locale's own, slower reading.
        if (ec == std::errc() && ptr == end() && std::isnormal(d)) {
            *out = d;
            return true;
        }
        if (ec == std::errc() && ptr == end() && d == 0 && allZeroDigits()) {
            *out = d;
            return true;
        }
        bool ok = false;
        d = QLocale::c().toDouble(QLatin1StringView(begin(), qsizetype(m_size)), &ok);
        if (ok) *out = d;
        return ok;
    }

private:
    bool allZeroDigits() const {
        for (const char *p = begin(); p != end(); ++p) {
            if (*p == 'e') break;
            if (*p >= '1' && *p <= '9') return false;
        }
        return true;
    }

    static constexpr size_t kInline = 48;
    char m_inline[kInline];
    size_t m_size = 0;
    std::string m_long;
};

// The whole-text test: the canonical form of the number into text, false
// when the text is not one. The exponent is reported for the range check.
bool ScanNumericText(QStringView s, const RegionalSymbols &sym, NumberText &text, bool *exponent) {
    // Blanks around, a sign, digits with the regional thousands separator
    // anywhere after the first digit, the regional decimal separator and an
    // exponent. Grouping is not checked for position, so a value written with
    // full stops still reads as a number where the full stop groups digits.
    const auto at = [s](qsizetype i, const QString &token) {
        return !token.isEmpty() && s.mid(i).startsWith(token);
    };
    const bool groupDiffers = sym.group != sym.decimal;

    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    if (at(i, sym.minus)) {
        text.push('-');
        i += sym.minus.size();
    } else if (i < n && s[i] == QLatin1Char('-')) {
        text.push('-');
        ++i;
    } else if (at(i, sym.plus)) {
        i += sym.plus.size();
    } else if (i < n && s[i] == QLatin1Char('+')) {
        ++i;
    }
    bool mantissaDigits = false;
    while (i < n) {
        if (IsDigit(s[i])) {
            text.push(char(s[i++].unicode()));
            mantissaDigits = true;
        } else if (mantissaDigits && groupDiffers && at(i, sym.group)) {
            i += sym.group.size();
        } else {
            break;
        }
    }
    if (at(i, sym.decimal)) {
        text.push('.');
        i += sym.decimal.size();
        while (i < n && IsDigit(s[i])) {
            text.push(char(s[i++].unicode()));
            mantissaDigits = true;
        }
    }
    if (!mantissaDigits) return false;
    *exponent = false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        *exponent = true;
        text.push('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            text.push(char(s[i++].unicode()));
        bool expDigits = false;
        while (i < n && IsDigit(s[i])) {
            text.push(char(s[i++].unicode()));
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    while (i < n && IsBlank(s[i]))
        ++i;
    return i == n;
}

bool NumericText(QStringView s, const RegionalSymbols &sym, double *value) {
    NumberText text;
    bool exponent = false;
    if (!ScanNumericText(s, sym, text, &exponent)) return false;
    double d = 0;
    if (!text.toDouble(&d) || !std::isfinite(d)) return false;
    if (value) *value = d;
    return true;
}

// Whether the text is a number, without its value where that is safe: a
// plain decimal of a few hundred digits is always in range.
bool IsNumericFast(QStringView s, const RegionalSymbols &sym) {
    NumberText text;
    bool exponent = false;
    if (!ScanNumericText(s, sym, text, &exponent)) return false;
    if (!exponent && text.size() < 300) return true;
    double d = 0;
    return text.toDouble(&d) && std::isfinite(d);
}

double LeadingNumberOf(QStringView s) {
    // Optional sign, digits, at most one full stop; the first other character
    // ends the number whatever the regional settings say.
    NumberText number;
    bool sign = false;
    bool digits = false;
    bool point = false;
    for (const QChar c : s) {
        if (IsBlank(c)) continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !sign && !digits && !point) {
            sign = true;
            if (c == QLatin1Char('-')) number.push('-'); // the C reading drops a plus
        } else if (IsDigit(c)) {
            digits = true;
            number.push(char(c.unicode()));
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            number.push('.');
        } else {
            break;
        }
    }
    if (!digits) return 0;
    double d = 0;
    return number.toDouble(&d) ? d : 0;
}

// The common instrument value, an optional minus, digits and at most one
// full stop after them: whole and leading number are the same, and a short
// one converts exactly (an exact integer divided by an exact power of ten
// rounds once). False sends the text the general way.
bool PlainDecimal(QStringView s, NumberSymbols &sym, double *value) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const qsizetype n = s.size();
    if (n == 0 || n > 19) return false;
    const QChar *c = s.data();
    qsizetype i = c[0] == QLatin1Char('-') ? 1 : 0;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = -1;
    for (; i < n; ++i) {
        const unsigned d = unsigned(c[i].unicode()) - '0';
        if (d <= 9) {
            mantissa = mantissa * 10 + d;
            ++digits;
            if (decimals >= 0) ++decimals;
        } else if (c[i] == QLatin1Char('.') && decimals < 0 && digits > 0 && sym.pointInNumber()) {
            decimals = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || mantissa > (uint64_t(1) << 53)) return false;
    double v = double(mantissa);
    if (decimals > 0) v /= kPow10[decimals];
    *value = c[0] == QLatin1Char('-') ? -v : v;
    return true;
}

} // namespace

bool IsNumericText(const QString &s, double *value) {
    return NumericText(s, regionalSymbols(), value);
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
    return LeadingNumberOf(s);
}

float ToSingle(const QString &s) {
    double d = 0;
    if (!IsNumericText(s, &d)) return 0;
    // Beyond the single range there is no single to give: 0, as for text.
    if (std::fabs(d) > double(std::numeric_limits<float>::max())) return 0;
    return static_cast<float>(d);
}

bool TypedSingle(const QString &s, float *value) {
    if (value) *value = 0;
    const RegionalSymbols &sym = regionalSymbols();
    NumberText text;
    bool exponent = false;
    if (ScanNumericText(s, sym, text, &exponent)) {
        // Written as a number: its size decides, even beyond the double range
        // (a number too small for any float reads 0, as it rounds).
        const double d =
            QLocale::c().toDouble(QString::fromLatin1(text.begin(), qsizetype(text.size())));
        if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
            return false;
        if (value) *value = ToSingle(s);
        return true;
    }
    QStringView word = QStringView(s).trimmed();
    for (const QString &sign : {sym.minus, sym.plus, QStringLiteral("-"), QStringLiteral("+")}) {
        if (!sign.isEmpty() && word.startsWith(sign)) {
            word = word.mid(sign.size()).trimmed();
            break;
        }
    }
    static const QString notFinite[] = {QStringLiteral("inf"), QStringLiteral("infinity"),
                                        QStringLiteral("nan"), QString(QChar(0x221E))};
    for (const QString &spelled : notFinite)
        if (word.compare(spelled, Qt::CaseInsensitive) == 0) return false;
    return true;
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

void SetUpChannels() {
    CreateChannelBuffers();
    BuildRTDataArray();
    gDateTimeCount = CountDateTimeChannels();
}

void SetUpChannels(const std::vector<ChannelDef> &channels) {
    CurInstrument().setUsedChannel(int16_t(channels.size()));
    gChannelDefs.assign(1, ChannelDef{});
    gChannelDefs.insert(gChannelDefs.end(), channels.begin(), channels.end());
    for (size_t i = 1; i < gChannelDefs.size(); ++i)
        gChannelDefs[i].Channel = int16_t(i);
    SetUpChannels();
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

namespace {

// Each host item's channel from the last refresh, used while the same
// channel is still there under the item's name.
struct ItemChannel {
    int16_t index = 0;
    const cBuffer *buffer = nullptr;
};
std::vector<ItemChannel> gItemChannels;

int16_t ChannelOf(size_t item, const QString &name) {
    if (gItemChannels.size() <= item) gItemChannels.resize(item + 1);
    ItemChannel &cached = gItemChannels[item];
    const int k = cached.index;
    if (k > 0 && k <= gChannelCount && k < int(gChannelBuffers.size()) &&
        gChannelBuffers[size_t(k)].get() == cached.buffer && cached.buffer->DataName() == name)
        return cached.index;
    cached.index = FindChannel(name);
    cached.buffer = cached.index ? gChannelBuffers[size_t(cached.index)].get() : nullptr;
    return cached.index;
}

} // namespace

void RefreshRTData() {
    NumberSymbols symbols; // at most once per refresh
    for (int i = 1; i <= gDataArrayUpbound && i < int(gRTData.size()); ++i) {
        cData *item = gRTData[i].get();
        if (!item) continue;
        const int16_t k = ChannelOf(size_t(i), item->name());
        if (k == 0) continue;
        const QString &s = gChannelBuffers[k]->LatestData();
        // A number gets its leading number, anything else the text.
        double value = 0;
        if (PlainDecimal(s, symbols, &value))
            item->setValue(value);
        else if (IsNumericFast(s, symbols.all()))
            item->setValue(LeadingNumberOf(s));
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
    gLinePicked = false;
    gChannelBuffers.clear();
    gChannelCount = 0;
    gRTData.clear();
    gItemChannels.clear();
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
