#pragma once
// The texts of the time labels.

#include <QString>
#include <QStringList>

namespace strip {

inline constexpr double SecondsPerDay = 86400.0;

// Day number -> text. strftime-style: %I hour 01-12, %H hour 00-23, %M, %S,
// %p AM/PM, %d %m %y %Y, %%; other characters print as they stand.
QString formatTime(double day, const QString &format);
// A time label on two lines puts AM/PM under the time.
QStringList formatLines(const QString &format);

} // namespace strip
