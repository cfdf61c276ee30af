#pragma once
// Printed pages are checked as PDF through poppler's command-line tools.

#include <QList>
#include <QRectF>
#include <QString>

namespace ovixtest {

// The page text laid out as printed (pdftotext -layout); empty when the tool
// failed.
QString pdfText(const QString &pdf);

// The page count (pdfinfo); -1 when unknown.
int pdfPages(const QString &pdf);

// A word of a page with its box in points, from pdftotext -bbox.
struct PdfWord {
    QString text;
    QRectF box;
};
QList<PdfWord> pdfWords(const QString &pdf);

} // namespace ovixtest
