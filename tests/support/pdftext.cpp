/*
 * Reads printed PDFs through poppler's pdftotext and pdfinfo, each launched by runTool with a 30 s
 * limit, and parses their output. It yields the laid-out text, the page count, word boxes from the
 * -bbox output, and a footer date found between two captions and read in a language's short date
 * form.
 */
#include "pdftext.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>

namespace ovixtest {

namespace {

// Returns empty when the tool never starts or does not end within 30 s; only standard output is
// kept, decoded as UTF-8.
QString runTool(const QString &tool, const QStringList &args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &pdf) {
    // The trailing '-' makes pdftotext write to standard output, where runTool reads it.
    return runTool(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

int pdfPages(const QString &pdf) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // Matches the "Pages:" line of pdfinfo; no match, including empty output, gives -1.
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = pages.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QList<PdfWord> pdfWords(const QString &pdf) {
    const QString out =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // Captures 1 to 4 are the box corners, which become the top-left and bottom-right points, and
    // capture 5 is the word's text.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        words.append(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

QDate printedFooterDate(const QString &printed, const QString &beforeText, const QString &afterText,
                        int lang) {
    // Compatibility forms (the Kangxi radicals some fonts map to) compare equal.
    const auto kc = [](const QString &t) { return t.normalized(QString::NormalizationForm_KC); };
    const QString pageText = kc(printed), before = kc(beforeText), after = kc(afterText);
    // The date is the trimmed text after the first occurrence of before, up to the next occurrence
    // of after; if either is missing, the date is invalid.
    const qsizetype start = pageText.indexOf(before);
    if (start < 0) return {};
    const qsizetype from = start + before.size();
    const qsizetype end = pageText.indexOf(after, from);
    if (end < 0) return {};
    const QString text = pageText.mid(from, end - from).trimmed();
    QLocale locale = QLocale::system();
    // Indexed by lang. At 0 the system locale is kept; 1 to 3 switch to Chinese, Russian or
    // Spanish with their country, unless the system locale already has that language. For example,
    // lang 2 on an English system reads with QLocale(Russian, Russia).
    const QLocale::Language languages[] = {QLocale::English, QLocale::Chinese, QLocale::Russian,
                                           QLocale::Spanish};
    if (lang >= 1 && lang <= 3 && locale.language() != languages[lang])
        locale = QLocale(languages[lang], lang == 1   ? QLocale::China
                                          : lang == 2 ? QLocale::Russia
                                                      : QLocale::Spain);
    const QDate read = locale.toDate(text, QLocale::ShortFormat);
    if (!read.isValid()) return {};
    // A two-digit year reads as 19xx.
    const int year = read.year() >= 2000
                         ? read.year()
                         : QDate::currentDate().year() / 100 * 100 + read.year() % 100;
    return QDate(year, read.month(), read.day());
}

} // namespace ovixtest
