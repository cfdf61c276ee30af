#include "vb.h"

#include "form.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>

namespace vb {

namespace {

// Rounds to the nearest integer, a half going to the even neighbour (the
// toolkit's conversion rounding); independent of the FPU rounding mode.
double roundHalfEven(double value) {
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    if (diff > 0.5) return floorValue + 1.0;
    if (diff < 0.5) return floorValue;
    return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

[[noreturn]] void overflow() {
    throw Error(ErrOverflow, QStringLiteral("Overflow"));
}

const QDateTime &dateOrigin() {
    static const QDateTime origin(QDate(1899, 12, 30), QTime(0, 0));
    return origin;
}

bool isDatePattern(const QString &pattern) {
    for (const QChar c : pattern) {
        switch (c.toLower().unicode()) {
        case 'h':
        case 'n':
        case 's':
        case 'd':
        case 'y':
        case 'm':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

int16_t CInt(double value) {
    if (std::isnan(value)) overflow();
    const double r = roundHalfEven(value);
    if (r < -32768.0 || r > 32767.0) overflow();
    return static_cast<int16_t>(r);
}

int16_t CInt(const QString &text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok) throw Error(ErrTypeMismatch, QStringLiteral("Type mismatch"));
    return CInt(value);
}

int32_t CLng(double value) {
    if (std::isnan(value)) overflow();
    const double r = roundHalfEven(value);
    if (r < -2147483648.0 || r > 2147483647.0) overflow();
    return static_cast<int32_t>(r);
}

// The toolkit's text form of a single follows the C "general" rule with 7
// significant digits: plain decimals while the decimal exponent lies in
// -5 < e < 7, exponent form otherwise ("1E+07", "1.5E-05"), trailing zeros
// dropped, a leading zero kept ("0.5"). QLocale::c() keeps the decimal point
// a point whatever the user's locale.
QString CStrSingle(float value) {
    if (value == 0.0f) return QStringLiteral("0");
    return QLocale::c().toString(static_cast<double>(value), 'G', 7);
}

QString CStrDouble(double value) {
    if (value == 0.0) return QStringLiteral("0");
    return QLocale::c().toString(value, 'G', 15);
}

// Numeric patterns: an integer part of '#' (optional) and '0' (required)
// digits, optionally '.' and a fraction part of '0'/'#' digits; other
// characters before or after stand as literals. Rounding is half away from
// zero on the value's 15-digit decimal form, so 2.675 gives "2.68" as a user
// reading the number expects. A result that rounds to zero carries no sign.
QString Format(double value, const QString &pattern) {
    if (pattern.isEmpty()) return CStrDouble(value);
    if (isDatePattern(pattern)) return Format(FromDateNumber(value), pattern);

    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'#' || c == u'0' || c == u'.' || c == u',') {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) return pattern;
    const QString prefix = pattern.left(first);
    const QString suffix = pattern.mid(last + 1);
    const QString body = pattern.mid(first, last - first + 1);
    const qsizetype dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const int minInt = static_cast<int>(intPart.count(u'0'));
    const bool grouping = intPart.contains(u',');
    const int required = static_cast<int>(fracPart.count(u'0'));
    const int decimals = static_cast<int>(fracPart.count(u'0') + fracPart.count(u'#'));

    const bool negative = value < 0;
    // Scale, clean the binary noise with a 15-digit round trip, then round.
    double scaled = std::fabs(value) * std::pow(10.0, decimals);
    scaled = QLocale::c().toDouble(QLocale::c().toString(scaled, 'g', 15));
    scaled = std::floor(scaled + 0.5);
    QString digits = QLocale::c().toString(scaled, 'f', 0);
    if (digits.size() <= decimals) digits = QString(decimals - digits.size() + 1, u'0') + digits;
    QString intDigits = digits.left(digits.size() - decimals);
    QString fracDigits = digits.right(decimals);
    // Optional fraction digits drop their trailing zeros.
    while (fracDigits.size() > required && fracDigits.endsWith(u'0'))
        fracDigits.chop(1);
    // Integer part: as many digits as the value has, at least minInt.
    while (intDigits.size() > 1 && intDigits.startsWith(u'0'))
        intDigits.remove(0, 1);
    if (intDigits == QStringLiteral("0") && minInt == 0) intDigits.clear();
    if (intDigits.size() < minInt) intDigits = QString(minInt - intDigits.size(), u'0') + intDigits;
    if (grouping) {
        for (qsizetype i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, u',');
    }
    const bool isZero = scaled == 0.0;
    QString out = prefix;
    if (negative && !isZero) out += u'-';
    out += intDigits;
    if (dot >= 0) out += u'.' + fracDigits;
    out += suffix;
    return out;
}

// Date patterns: "ddddd" the system's short date, "dddddd" its long date,
// "hh"/"h" hours, "nn"/"n" minutes, "ss"/"s" seconds, "mm" after an hour code
// minutes else month, "yyyy"/"yy" year, "dd"/"d" day, "AM/PM" a 12-hour clock.
QString Format(const QDateTime &when, const QString &pattern) {
    const QLocale sys = QLocale::system();
    if (pattern.isEmpty()) return sys.toString(when, QLocale::ShortFormat);
    const bool twelve = pattern.contains(QStringLiteral("AM/PM"), Qt::CaseInsensitive);
    QString out;
    bool afterHour = false;
    qsizetype i = 0;
    const auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern.at(i + n).toLower() == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const QChar c = pattern.at(i).toLower();
        if (pattern.mid(i, 5).compare(QStringLiteral("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += when.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
            continue;
        }
        const qsizetype n =
            (c == u'd' || c == u'h' || c == u'n' || c == u's' || c == u'm' || c == u'y') ? run(c)
                                                                                         : 0;
        const auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
        if (c == u'd') {
            const QDate d = when.date();
            if (n >= 6)
                out += sys.toString(d, QLocale::LongFormat);
            else if (n == 5)
                out += sys.toString(d, QLocale::ShortFormat);
            else if (n == 4)
                out += sys.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += sys.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (n == 2)
                out += two(d.day());
            else
                out += QString::number(d.day());
            afterHour = false;
        } else if (c == u'h') {
            int h = when.time().hour();
            if (twelve) h = (h % 12 == 0) ? 12 : h % 12;
            out += n >= 2 ? two(h) : QString::number(h);
            afterHour = true;
        } else if (c == u'n' || (c == u'm' && afterHour)) {
            const int m = when.time().minute();
            out += n >= 2 ? two(m) : QString::number(m);
            afterHour = false;
        } else if (c == u'm') {
            const QDate d = when.date();
            if (n >= 4)
                out += sys.monthName(d.month(), QLocale::LongFormat);
            else if (n == 3)
                out += sys.monthName(d.month(), QLocale::ShortFormat);
            else
                out += n == 2 ? two(d.month()) : QString::number(d.month());
        } else if (c == u's') {
            const int s = when.time().second();
            out += n >= 2 ? two(s) : QString::number(s);
            afterHour = false;
        } else if (c == u'y') {
            const int y = when.date().year();
            out += n >= 3 ? QString::number(y) : two(y % 100);
        } else {
            out += pattern.at(i);
            i += 1;
            continue;
        }
        i += n;
    }
    return out;
}

double ToDateNumber(const QDateTime &when) {
    const QDateTime local = when.toLocalTime();
    const qint64 days = dateOrigin().date().daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the origin the fraction still counts forward from midnight, as
    // the toolkit's date numbers do (-1.25 is 1899-12-29 06:00).
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime FromDateNumber(double days) {
    if (!std::isfinite(days)) return {};
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    const qint64 ms = std::llround(fraction * 86400000.0);
    QDate date = dateOrigin().date().addDays(static_cast<qint64>(whole));
    QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % 86400000));
    if (ms >= 86400000) date = date.addDays(1);
    return QDateTime(date, time);
}

namespace {
std::function<QDateTime()> g_clock;
} // namespace

QDateTime CurrentDateTime() {
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> clock) {
    g_clock = std::move(clock);
}

double Now() {
    return ToDateNumber(CurrentDateTime());
}

void DoEvents() {
    forms::NestedLoop nested;
    QCoreApplication::processEvents();
}

} // namespace vb
