/*
 * Formats a fractional day number as text by a small strftime-like format, and splits a format so
 * its AM/PM part can go on a second line.
 */
#include "striptime.h"

#include <QDate>
#include <cmath>

namespace strip {

QString formatTime(double day, const QString &format) {
    // NaN and infinities format as day 0.
    if (!std::isfinite(day)) day = 0;
    double whole = std::floor(day);
    long long secs = std::llround((day - whole) * SecondsPerDay);
    // Rounding can reach a whole day: a fraction of 0.999999 is 86399.91 seconds, rounded to
    // 86400, and carried as 00:00:00 of the next day.
    if (secs >= 86400) {
        secs -= 86400;
        whole += 1;
    }
    // Flooring makes a negative day's fraction count forward from its earlier midnight.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    const int h = int(secs / 3600), m = int(secs / 60 % 60), s = int(secs % 60);
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A lone % at the end prints as it stands.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar code = format.at(++i);
        switch (code.unicode()) {
        case 'I':
            // Hours 0 and 12 both show as 12.
            out += two(h % 12 == 0 ? 12 : h % 12);
            break;
        case 'H':
            out += two(h);
            break;
        case 'M':
            out += two(m);
            break;
        case 'S':
            out += two(s);
            break;
        case 'p':
            out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            break;
        case 'd':
            out += two(date.day());
            break;
        case 'm':
            out += two(date.month());
            break;
        case 'y':
            out += two(date.year() % 100);
            break;
        case 'Y':
            out += QString::number(date.year());
            break;
        case '%':
            out += QLatin1Char('%');
            break;
        default:
            out += QLatin1Char('%');
            out += code;
            break;
        }
    }
    return out;
}

QStringList formatLines(const QString &format) {
    const qsizetype at = format.indexOf(QLatin1String("%p"));
    // Without %p, or with %p first, the format stays one line; "%I:%M %p" splits into "%I:%M " and
    // "%p".
    if (at <= 0) return {format};
    return {format.left(at), format.mid(at)};
}

} // namespace strip
