/*
 * Turns header and footer text with slash codes into lines of font runs, then measures and draws
 * those lines. parsePageCodes walks the text once, keeping the current font, ten stored fonts and
 * text not yet emitted. Each font change or line end flushes that text into a run under the font
 * then in force. measurePageText and drawPageText share the same line-height rules, so a measured
 * height matches what is drawn on the same device.
 */
#include "pagecodes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <array>

namespace grid {

QString literalPageText(const QString &text) {
    QString out = text;
    // The parser reads "//" back as one literal slash, so "A/R" becomes "A//R" and prints as
    // "A/R".
    out.replace(QLatin1Char('/'), QStringLiteral("//"));
    return out;
}

// Example: "/c/fb1Page /p" gives one centred line with a bold run "Page " and a page-number run in
// the same bold font.
PageText parsePageCodes(const QString &text, const QFont &gridFont) {
    PageText page;
    PageLine line;
    QFont current = gridFont;
    std::array<QFont, 10> stored;
    // Slots 1 to 9 start as the grid font, so /f5 before any /fs5 returns to it. Slot 0 is never
    // written, because /f0 reads gridFont directly.
    stored.fill(gridFont);
    QString pending;

    // Closes the text gathered so far into a run under the current font; no text means no run.
    const auto flush = [&] {
        if (!pending.isEmpty()) line.runs.append({current, pending, false});
        pending.clear();
    };
    const auto digitAt = [&](qsizetype i) { return i < text.size() && text.at(i).isDigit(); };

    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text.at(i);
        // A slash at the very end has no code after it, so it prints.
        if (ch != QLatin1Char('/') || i + 1 >= text.size()) {
            pending += ch;
            ++i;
            continue;
        }
        // Only the codes below count, in lower case: an instrument name
        // joined into a header ("A/R Rig", "P/N") prints as it stands.
        const QChar code = text.at(i + 1);
        if (code == QLatin1Char('/')) {
            pending += ch; // "//" is one slash that is never a code
            i += 2;
        } else if (code == QLatin1Char('n')) {
            flush();
            page.lines.append(line);
            line = PageLine();
            i += 2;
        } else if (code == QLatin1Char('c')) {
            line.align = Qt::AlignHCenter;
            i += 2;
        } else if (code == QLatin1Char('p')) {
            flush();
            line.runs.append({current, QString(), true});
            i += 2;
        } else if (code == QLatin1Char('f') && i + 2 < text.size()) {
            const QChar what = text.at(i + 2);
            if (what == QLatin1Char('z') && i + 3 < text.size() &&
                text.at(i + 3) == QLatin1Char('"')) {
                const qsizetype close = text.indexOf(QLatin1Char('"'), i + 4);
                // Without a closing quote, as in /fz"12 at the end, the slash prints and the rest
                // is read again as text.
                if (close < 0) {
                    pending += ch;
                    ++i;
                    continue;
                }
                bool ok = false;
                const double size = text.mid(i + 4, close - i - 4).trimmed().toDouble(&ok);
                flush();
                // A size that fails to parse or is not positive is skipped, yet the code is still
                // consumed: /fz"x" prints nothing and keeps the size.
                if (ok && size > 0) current.setPointSizeF(size);
                i = close + 1;
            } else if ((what == QLatin1Char('b') || what == QLatin1Char('s')) && digitAt(i + 3)) {
                flush();
                const int n = text.at(i + 3).digitValue();
                if (what == QLatin1Char('b')) current.setBold(n != 0);
                // /fs0 stores nothing, since slot 0 always means the grid font.
                if (what == QLatin1Char('s') && n > 0) stored[size_t(n)] = current;
                i += 4;
            } else if (what.isDigit()) {
                flush();
                const int n = what.digitValue();
                current = n == 0 ? gridFont : stored[size_t(n)];
                i += 3;
            } else {
                pending += ch;
                ++i;
            }
        } else {
            pending += ch;
            ++i;
        }
    }
    flush();
    // A final line is kept only if it has runs or a /c. Text ending in /n therefore gets no empty
    // last line, while empty lines between two /n codes stay.
    if (!line.runs.isEmpty() || line.align != Qt::AlignLeft) page.lines.append(line);
    return page;
}

namespace {

// The tallest run sets the line's height; a line with no runs takes fallback.
double lineHeight(const PageLine &line, QPaintDevice *device, double fallback) {
    double h = 0;
    for (const PageRun &run : line.runs)
        h = std::max(h, QFontMetricsF(run.font, device).height());
    return h > 0 ? h : fallback;
}

// The highest ascent among the runs, so that runs of mixed sizes share one baseline.
double lineAscent(const PageLine &line, QPaintDevice *device) {
    double a = 0;
    for (const PageRun &run : line.runs)
        a = std::max(a, QFontMetricsF(run.font, device).ascent());
    return a;
}

QString runText(const PageRun &run, int page) {
    return run.pageNumber ? QString::number(page) : run.text;
}

// An empty line is as tall as the font in force where it stands.
double emptyLineHeight(const PageText &text, qsizetype index, QPaintDevice *device) {
    // Searches back from the line, itself included, for the nearest line with runs and takes its
    // last run's font. Failing that, it takes the first run of the first line that has any, then a
    // default QFont.
    for (qsizetype k = index; k >= 0; --k)
        if (!text.lines.at(k).runs.isEmpty())
            return QFontMetricsF(text.lines.at(k).runs.last().font, device).height();
    for (const PageLine &l : text.lines)
        if (!l.runs.isEmpty()) return QFontMetricsF(l.runs.first().font, device).height();
    return QFontMetricsF(QFont(), device).height();
}

} // namespace

double measurePageText(const PageText &text, QPaintDevice *device) {
    double h = 0;
    for (qsizetype k = 0; k < text.lines.size(); ++k)
        h += lineHeight(text.lines.at(k), device, emptyLineHeight(text, k, device));
    return h;
}

void drawPageText(QPainter &painter, const PageText &text, const QRectF &area, double top, int page,
                  QPaintDevice *device) {
    double y = top;
    painter.save();
    painter.setPen(Qt::black);
    for (qsizetype k = 0; k < text.lines.size(); ++k) {
        const PageLine &line = text.lines.at(k);
        const double h = lineHeight(line, device, emptyLineHeight(text, k, device));
        double width = 0;
        for (const PageRun &run : line.runs)
            width += QFontMetricsF(run.font, device).horizontalAdvance(runText(run, page));
        double x = area.left();
        // Centring uses the summed run widths with the page number already substituted. A line
        // wider than area starts left of it.
        if (line.align & Qt::AlignHCenter) x = area.left() + (area.width() - width) / 2;
        // The baseline is the top of the line plus its highest ascent.
        const double baseline = y + lineAscent(line, device);
        for (const PageRun &run : line.runs) {
            const QString s = runText(run, page);
            painter.setFont(run.font);
            painter.drawText(QPointF(x, baseline), s);
            x += QFontMetricsF(run.font, device).horizontalAdvance(s);
        }
        y += h;
    }
    painter.restore();
}

} // namespace grid
