#pragma once
// What the strip chart's layout and painting share.

#include <QFont>
#include <QString>

class QColor;
class QPainter;
class QRectF;

namespace strip {

inline constexpr double TimeColumnShare = 0.09; // titles are placed to match this

// The smallest face words shrink to before they wrap or stagger.
QFont shrunk(const QFont &f);
// A value on a scale.
QString valueLabel(double v);
// The outline of rect in a pen width wide.
void drawFrame(QPainter &painter, const QRectF &rect, const QColor &color, double width);

} // namespace strip
