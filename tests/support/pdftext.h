#pragma once
// Printed pages are checked as PDF through poppler's command-line tools.

#include <QDate>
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

// The date a printed footer gives between the texts before and after it,
// read in the short date form of the language gLangID lang prints in (the
// system's for English): day, month and a year whose last two digits count.
// Invalid when the footer is not there or the date does not read so. Texts
// compare in their compatibility forms.
QDate printedFooterDate(const QString &pageText, const QString &before, const QString &after,
                        int lang);

} // namespace ovixtest
