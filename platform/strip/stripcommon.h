#pragma once
// What the strip chart's layout and painting share.

#include <QFont>
#include <QString>

namespace strip {

inline constexpr double TimeColumnShare = 0.09; // titles are placed to match this

// The smallest face words shrink to before they wrap or stagger.
QFont shrunk(const QFont &f);
// A value on a scale.
QString valueLabel(double v);

} // namespace strip
