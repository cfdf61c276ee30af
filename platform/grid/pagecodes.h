#pragma once
// Page header and footer texts with the grid's print codes, parsed into
// lines of font runs and drawn onto a page.

#include <QFont>
#include <QList>
#include <QString>

class QPainter;
class QPaintDevice;
class QRectF;

namespace grid {

struct PageRun {
    QFont font;
    QString text;
    bool pageNumber = false; // "/p": the page number goes here
};

struct PageLine {
    QList<PageRun> runs;
    Qt::Alignment align = Qt::AlignLeft;
};

struct PageText {
    QList<PageLine> lines;
};

// Text that prints as it stands inside a page header or footer: each slash
// doubled, so none of it is read as a code.
QString literalPageText(const QString &text);

// The grid's own font is font 0 and the starting font.
PageText parsePageCodes(const QString &text, const QFont &gridFont);
// Height of all lines on the device.
double measurePageText(const PageText &text, QPaintDevice *device);
// Draws the lines from top within the left and right of area.
void drawPageText(QPainter &painter, const PageText &text, const QRectF &area, double top, int page,
                  QPaintDevice *device);

} // namespace grid
