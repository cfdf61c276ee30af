/*
 * Works out where the strip chart's parts go on a device: the plot, the time axis, the scale
 * bands, the title boxes, and the face and texts of the time labels. computeLayout picks the
 * column or shared layout from columnLayout(); for columns, fitColumnText first settles the title
 * and scale faces, rows and lines, and placeTitles then boxes each title from them. fitTimeLabels
 * picks the time label face and formats, and timeLabels spaces the labels along the axis on every
 * call. screenLayout keeps the widget's own layout for one settings generation and size,
 * refreshing only the view's ends. The read-outs, tooltips and cursor mapping all read that cached
 * layout.
 */
#include "stripchart.h"
#include "stripcommon.h"
#include "striptime.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace strip {

// Every shrink takes 85% of the point size, so an 8 pt face becomes 6.8 pt.
QFont shrunk(const QFont &f) {
    QFont s = f;
    s.setPointSizeF(f.pointSizeF() * 0.85);
    return s;
}

QString valueLabel(double v) {
    // Very large or very small magnitudes get three significant digits and the others six: 1234567
    // gives "1.23e+06", 0.0005 gives "0.0005", and 12.5 gives "12.5". Zero is kept out of the
    // small case.
    if (std::fabs(v) >= 1e6 || (v != 0 && std::fabs(v) < 1e-3)) return QString::number(v, 'g', 3);
    return QString::number(v, 'g', 6);
}

namespace {

// Where a column title may break: where its script allows a line break
// (between words, between CJK characters) and before the unit in brackets.
QStringList titlePieces(const QString &caption) {
    // Only a '(' after the first character splits off a unit. A caption starting with '(' is
    // broken like plain words. For example, "Flow rate (l/min)" yields "Flow ", "rate " and
    // "(l/min)".
    const qsizetype paren = caption.lastIndexOf(QLatin1Char('('));
    const QString name = paren > 0 ? caption.left(paren) : caption;
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, name);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary()) {
        // Each piece keeps its trailing spaces; wrapPieces trims them when it measures and closes
        // lines.
        if (at > from) pieces << name.mid(from, at - from);
        from = at;
    }
    if (from < name.size()) pieces << name.mid(from);
    if (paren > 0) pieces << caption.mid(paren);
    return pieces;
}

// The pieces filled greedily into lines of room; a piece wider than room
// takes a line of its own.
QStringList wrapPieces(const QStringList &pieces, const QFontMetricsF &fm, double room) {
    QStringList lines;
    QString line;
    for (const QString &piece : pieces) {
        // A blank line takes the next piece whatever its width. Widths are measured trimmed, so a
        // trailing space never pushes a piece onto the next line.
        if (line.trimmed().isEmpty() || fm.horizontalAdvance((line + piece).trimmed()) <= room) {
            line += piece;
            continue;
        }
        lines << line.trimmed();
        line = piece;
    }
    // A caption of spaces only yields no lines.
    if (!line.trimmed().isEmpty()) lines << line.trimmed();
    return lines;
}

bool linesFit(const QStringList &lines, const QFontMetricsF &fm, double room) {
    return std::all_of(lines.begin(), lines.end(),
                       [&](const QString &line) { return fm.horizontalAdvance(line) <= room; });
}

} // namespace

QFont StripChart::chartFont() const {
    QFont f = QWidget::font();
    // The name is compared without regard to case.
    if (m_fontName.compare(QLatin1String("SMALL FONTS"), Qt::CaseInsensitive) == 0) {
        f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPointSizeF(6.5);
    } else if (!m_fontName.isEmpty()) {
        f.setFamily(m_fontName);
    }
    // Faces sized in pixels report no point size and, like anything above 8 pt, are set to 8 pt.
    if (f.pointSizeF() <= 0 || f.pointSizeF() > 8) f.setPointSizeF(8);
    return f;
}

std::pair<double, double> StripChart::titleSpan(size_t i, int rows, double columnWidth,
                                                const QRectF &rect) const {
    // With rows rows, the titles beside title i in its row are i-rows and i+rows. Each may reach
    // half of rows column widths from its centre. For example, with two rows and 50-pixel columns,
    // title 3 starts no further left than title 1's centre plus 50.
    double left = rect.left(), right = rect.right();
    const double half = rows * columnWidth / 2;
    // i > rows keeps title 0, the time column's title, from bounding any column title.
    if (i > size_t(rows))
        left = std::max(left,
                        rect.left() + double(m_titles[i - size_t(rows)].x) * rect.width() + half);
    if (i + size_t(rows) < m_titles.size())
        right = std::min(right,
                         rect.left() + double(m_titles[i + size_t(rows)].x) * rect.width() - half);
    return {left, right};
}

StripChart::ColumnText StripChart::fitColumnText(const QPaintDevice *device, double columnWidth,
                                                 const QRectF &rect, double scale) const {
    ColumnText out;
    const QFont base = chartFont();
    QFont bold = base;
    bold.setBold(true);

    // Titles: the fewest lines in all, a title's words wrapped before the
    // titles take turns on two rows, each try in the bold face, then in a
    // smaller one. A word that fits nowhere is cut, the part that tells its
    // title from the others kept.
    constexpr int MostLines = 4;
    std::vector<QStringList> pieces(m_titles.size());
    // Title 0 heads the time column and is never wrapped here, so index 0 stays empty.
    for (size_t i = 1; i < m_titles.size(); ++i)
        if (m_titles[i].mode != 0) pieces[i] = titlePieces(m_titles[i].caption);
    // A title's width: a column, or two when the titles take turns on two
    // rows; at the chart's edges no more than its neighbours leave.
    out.columnWidth = columnWidth;
    const auto roomOf = [&](size_t i, int rows) {
        const auto [left, right] = titleSpan(i, rows, columnWidth, rect);
        // For example, with 60-pixel columns, scale 1 and two rows unbounded by neighbours, the
        // room is 118. It is never below 10, so a very narrow chart still wraps.
        return std::max(std::min(rows * columnWidth, right - left) - 2 * scale, 10.0);
    };
    const auto wrapAll = [&](const QFontMetricsF &fm, int rows) {
        std::vector<QStringList> lines(m_titles.size());
        for (size_t i = 1; i < m_titles.size(); ++i)
            if (!pieces[i].isEmpty()) lines[i] = wrapPieces(pieces[i], fm, roomOf(i, rows));
        return lines;
    };
    const auto mostLines = [](const std::vector<QStringList> &lines) {
        // Starts at 1, so titles with no lines still count one line.
        qsizetype most = 1;
        for (const QStringList &l : lines)
            most = std::max(most, l.size());
        return int(most);
    };
    const QFont titleFaces[] = {bold, shrunk(bold)};
    // A cost is the lines a column's titles take in all, rows times lines per title. The tries run
    // one line on one row, then two lines on one row, then one line on each of two rows, then
    // three lines on one row, then four on one row, then two on each of two rows, three on two,
    // and four on two. Each try uses the bold face before the smaller one.
    for (int cost = 1; cost <= 2 * MostLines && out.titles.empty(); ++cost) {
        for (int rows = 1; rows <= 2 && out.titles.empty(); ++rows) {
            if (cost % rows != 0 || cost / rows > MostLines) continue;
            for (const QFont &f : titleFaces) {
                const QFontMetricsF fm(f, device);
                std::vector<QStringList> lines = wrapAll(fm, rows);
                bool fit = true;
                for (size_t i = 1; i < lines.size() && fit; ++i)
                    fit = lines[i].size() <= cost / rows && linesFit(lines[i], fm, roomOf(i, rows));
                if (!fit) continue;
                out.titleFont = f;
                out.titleRows = rows;
                out.titleLines = mostLines(lines);
                out.titles = std::move(lines);
                // This leaves only the face loop; the outer loops stop on the non-empty titles.
                break;
            }
        }
    }
    // Nothing fitted: the smaller bold face on two rows is used, and overlong words are cut.
    if (out.titles.empty()) {
        out.titleFont = titleFaces[1];
        out.titleRows = 2;
        const QFontMetricsF fm(out.titleFont, device);
        std::vector<QStringList> lines = wrapAll(fm, 2);
        for (QStringList &l : lines)
            if (l.size() > MostLines) {
                // The last line is kept: it is the unit.
                const QString last = l.takeLast();
                // For example, six lines a to f become "a", "b", "c…" and "f": at most four lines,
                // the unit last.
                l = l.mid(0, MostLines - 1);
                l.last() += QChar(0x2026);
                l << last;
            }
        // Where each caption starts to differ from the one most like it: a
        // word cut there keeps its start and its end.
        std::vector<qsizetype> differsAt(m_titles.size(), 0);
        for (size_t i = 1; i < m_titles.size(); ++i)
            for (size_t j = 1; j < m_titles.size(); ++j) {
                const QString &a = m_titles[i].caption, &b = m_titles[j].caption;
                if (i == j || a == b) continue;
                qsizetype k = 0;
                while (k < a.size() && k < b.size() && a[k] == b[k])
                    ++k;
                // For example, "Tank 1 level" against "Tank 2 level" differs at 5. Identical
                // captions are skipped, since nothing can tell them apart.
                differsAt[i] = std::max(differsAt[i], k);
            }
        const auto cut = [&](size_t i, std::optional<Qt::TextElideMode> mode) {
            QStringList cutLines;
            qsizetype from = 0;
            for (const QString &line : lines[i]) {
                const qsizetype at =
                    std::max<qsizetype>(m_titles[i].caption.indexOf(line, from), 0);
                from = at + line.size();
                // When the differing character falls inside this line, the middle is elided so
                // that its start and end both show; otherwise the end is elided.
                const bool differsInside = at < differsAt[i] && differsAt[i] < from;
                cutLines << fm.elidedText(
                    line, mode.value_or(differsInside ? Qt::ElideMiddle : Qt::ElideRight),
                    roomOf(i, 2));
            }
            return cutLines;
        };
        std::vector<QStringList> shown(lines.size());
        for (size_t i = 1; i < lines.size(); ++i)
            shown[i] = cut(i, std::nullopt);
        // Titles cut to the same text: cut elsewhere, the end or the middle
        // kept, until each says which channel it is.
        const auto sameAsAnother = [&](size_t i) {
            for (size_t j = 1; j < shown.size(); ++j)
                if (j != i && shown[j] == shown[i] && m_titles[j].caption != m_titles[i].caption)
                    return true;
            return false;
        };
        for (size_t i = 1; i < shown.size(); ++i) {
            if (!sameAsAnother(i)) continue;
            // Each other elision is tried in turn. The first that makes the title unique stays;
            // otherwise the earlier text comes back.
            for (Qt::TextElideMode mode : {Qt::ElideLeft, Qt::ElideMiddle, Qt::ElideRight}) {
                const QStringList before = shown[i];
                shown[i] = cut(i, mode);
                if (!sameAsAnother(i)) break;
                shown[i] = before;
            }
        }
        out.titleLines = mostLines(shown);
        out.titles = std::move(shown);
    }

    // Lines as tall as the tallest face they draw in: a script the title
    // face lacks comes from another, often taller, font.
    out.titleLineHeight = QFontMetricsF(out.titleFont, device).height();
    out.titleAscent = QFontMetricsF(out.titleFont, device).ascent();
    for (const QStringList &title : out.titles)
        for (const QString &line : title) {
            // A QTextLayout line reports the height and ascent of the fonts it really uses,
            // fallback faces included.
            QTextLayout layout(line, out.titleFont, device);
            layout.beginLayout();
            const QTextLine text = layout.createLine();
            layout.endLayout();
            if (!text.isValid()) continue;
            out.titleLineHeight = std::max(out.titleLineHeight, text.height());
            out.titleAscent = std::max(out.titleAscent, text.ascent());
        }

    // Scales: low and high side by side, then on two rows, then staggered
    // over four so each end may reach over a neighbouring column.
    const auto scalesFit = [&](const QFont &f, int rows) {
        const QFontMetricsF fm(f, device);
        // One or two rows must fit a column less 4 scaled pixels; four rows give each label two
        // columns. For example, with 40-pixel columns at scale 1, a single row needs both labels
        // to measure 32 or less together.
        const double room = (rows == 4 ? 2 : 1) * columnWidth - 4 * scale;
        for (const Track &t : m_tracks) {
            const double lo = fm.horizontalAdvance(valueLabel(t.min));
            const double hi = fm.horizontalAdvance(valueLabel(t.max));
            if (rows == 1 ? lo + hi + 4 * scale > room : std::max(lo, hi) > room) return false;
        }
        return true;
    };
    const QFont scaleFaces[] = {base, shrunk(base)};
    // Used when no try fits: the smaller face on four rows.
    out.scaleFont = scaleFaces[1];
    out.scaleRows = 4;
    // The tries run from the fewest rows, the normal face before the smaller one, and the first
    // fit is returned.
    for (int rows : {1, 2, 4}) {
        for (const QFont &f : scaleFaces) {
            if (!scalesFit(f, rows)) continue;
            out.scaleFont = f;
            out.scaleRows = rows;
            return out;
        }
    }
    return out;
}

const StripChart::Layout &StripChart::screenLayout() const {
    if (!screenLayoutValid()) {
        m_layout = computeLayout(this, QRectF(rect()));
        m_layoutGeneration = m_generation;
        m_layoutSize = size();
        // The time labels over the plot and the band under it.
        const double top =
            std::max(0.0, m_layout.plot.top() - QFontMetricsF(chartFont(), this).height());
        // The moving part runs the full width, from one line above the plot down to the widget's
        // bottom, clipped to the widget.
        m_movingRect = QRectF(0, top, width(), height() - top).toAlignedRect() & rect();
    }
    // The view follows the latest point, which changes without a new generation, so its ends are
    // set on every call.
    m_layout.viewEnd = viewEnd();
    m_layout.viewStart = m_layout.viewEnd - m_timeSpan;
    return m_layout;
}

StripChart::Layout StripChart::layoutFor(const QPaintDevice *device, const QRectF &rect) const {
    // The cache serves only the widget's whole rect. Any other device or box, as in printing, is
    // laid out afresh.
    if (device == this && rect == QRectF(this->rect())) return screenLayout();
    return computeLayout(device, rect);
}

StripChart::Layout StripChart::computeLayout(const QPaintDevice *device, const QRectF &rect) const {
    Layout l;
    l.whole = rect;
    // Sizes are scaled to the device, taking 96 dpi as one: a 300 dpi printer gives 3.125.
    l.scale = device && device->logicalDpiY() > 0 ? device->logicalDpiY() / 96.0 : 1.0;
    const QFontMetricsF fm(chartFont(), device);
    const double margin = 4 * l.scale;
    l.columns = columnLayout();
    const double timeWidth = rect.width() * TimeColumnShare;
    if (l.columns) {
        const double plotWidth = rect.width() - timeWidth - margin;
        // Each track gets an equal column; no tracks still gives one column.
        l.text = fitColumnText(device, plotWidth / double(std::max<size_t>(m_tracks.size(), 1)),
                               rect, l.scale);
    }

    for (size_t i = 0; i < m_titles.size(); ++i) {
        const Title &t = m_titles[i];
        if (t.mode == 0 || t.caption.isEmpty()) continue;
        // Column titles, other than title 0, take their lines times their rows. For example, two
        // lines on two rows of 12-pixel lines come to 48.
        const double height = l.columns && i > 0
                                  ? l.text.titleLineHeight * l.text.titleLines * l.text.titleRows
                                  : fm.height();
        // The band reaches the lowest title bottom. For example, a title at y 0.1 on a 300-pixel
        // chart with a 12-pixel line ends at 42, and the 2 scaled pixels added next make 44.
        l.titleBand = std::max(l.titleBand, double(t.y) * rect.height() + height);
    }
    if (l.titleBand > 0) l.titleBand += 2 * l.scale;

    if (l.columns) {
        const double scaleBand =
            QFontMetricsF(l.text.scaleFont, device).height() * l.text.scaleRows + 2 * l.scale;
        const double top = rect.top() + l.titleBand + scaleBand;
        l.plot = QRectF(rect.left() + timeWidth, top, rect.width() - timeWidth - margin,
                        rect.bottom() - margin - top);
        l.timeAxis = QRectF(rect.left(), top, timeWidth - margin, l.plot.height());
        // A length of 0 makes fitTimeLabels take the short form whenever even the split lines in
        // the smaller face do not fit the column, provided a short form is set.
        fitTimeLabels(device, l.timeAxis.width(), 0, l);
    } else {
        // The shared layout's scale is track 0's, so its wider limit label sets the width of the
        // label column.
        const double labelWidth =
            std::max(fm.horizontalAdvance(valueLabel(m_tracks.empty() ? 0 : m_tracks[0].min)),
                     fm.horizontalAdvance(valueLabel(m_tracks.empty() ? 0 : m_tracks[0].max))) +
            3 * margin;
        const double top = rect.top() + l.titleBand + margin + fm.height() / 2;
        const double plotWidth =
            std::max(rect.width() - labelWidth - margin - fm.averageCharWidth() * 3, 1.0);
        // Each time label gets 95% of a major division.
        fitTimeLabels(device, plotWidth / std::max<int>(m_majorDivisions, 1) * 0.95, plotWidth, l);
        const double axisHeight =
            QFontMetricsF(l.timeFont, device).height() * double(l.timeFormats.size()) +
            fm.height() * 0.4;
        l.plot = QRectF(rect.left() + labelWidth, top, plotWidth,
                        rect.bottom() - axisHeight - margin - top);
        l.timeAxis = QRectF(l.plot.left(), l.plot.bottom(), l.plot.width(), axisHeight);
    }
    // A plot at least 1 by 1 keeps timeAtPosition and columnRect from dividing by zero.
    if (l.plot.width() < 1) l.plot.setWidth(1);
    if (l.plot.height() < 1) l.plot.setHeight(1);
    placeTitles(device, rect, l);
    l.viewEnd = viewEnd();
    l.viewStart = l.viewEnd - m_timeSpan;
    return l;
}

void StripChart::placeTitles(const QPaintDevice *device, const QRectF &rect, Layout &l) const {
    const QFont font = chartFont();
    QFont bold = font;
    bold.setBold(true);
    const size_t tracks = std::max<size_t>(m_tracks.size(), 1);
    const double room = l.columns
                            ? rect.width() * (1 - TimeColumnShare) / double(tracks) - 2 * l.scale
                            : rect.width();
    l.titles.assign(m_titles.size(), {});
    for (size_t i = 0; i < m_titles.size(); ++i) {
        const Title &t = m_titles[i];
        if (t.mode == 0 || t.caption.isEmpty()) continue;
        const bool column = l.columns && i > 0;
        TitlePlace &p = l.titles[i];
        // Title 0 takes the plain face, column titles the face fitColumnText chose, and the others
        // bold.
        p.font = i == 0 ? font : column ? l.text.titleFont : bold;
        const QFontMetricsF fm(p.font, device);
        int firstLine = 0;
        if (column && i < l.text.titles.size()) {
            p.lines = l.text.titles[i];
            // Staggered titles take turns on two rows.
            if (l.text.titleRows > 1) firstLine = int((i - 1) % 2) * l.text.titleLines;
        } else {
            // In columns, title 0 is cut to the time column's width; in the shared layout, titles
            // are cut to the chart's width.
            const double limit = i == 0 && l.columns ? rect.width() * TimeColumnShare : room;
            p.lines = {fm.elidedText(t.caption, Qt::ElideRight, std::max(limit, 10.0))};
        }
        double w = 0;
        for (const QString &line : p.lines)
            w = std::max(w, fm.horizontalAdvance(line));
        auto [left, right] = std::pair(rect.left(), rect.right());
        if (column)
            std::tie(left, right) = titleSpan(i, l.text.titleRows, l.text.columnWidth, rect);
        double x = rect.left() + double(t.x) * rect.width() - w / 2;
        // The title is centred at its x fraction, then kept in its span; when the span is narrower
        // than the title, the left end wins. For example, a 60-wide title at 0.5 of 400 starts at
        // 170.
        x = std::clamp(x, left, std::max(left, right - w));
        const double line = column ? l.text.titleLineHeight : fm.height();
        // The time column's title stands on the first baseline of the others.
        p.ascent = l.columns ? std::max(l.text.titleAscent, fm.ascent()) : fm.ascent();
        const double y =
            rect.top() + double(t.y) * rect.height() + l.scale + double(firstLine) * line;
        p.box = QRectF(x, y, w, line * double(p.lines.size()));
    }
}

void StripChart::fitTimeLabels(const QPaintDevice *device, double room, double length,
                               Layout &l) const {
    const QFont font = chartFont();
    // The widest a label gets over a day: hours with both AM and PM, the
    // widest digits.
    const auto widest = [&](const QFont &face, const QStringList &formats) {
        const QFontMetricsF fm(face, device);
        double most = 0;
        // Seconds h*3600 + ms*61 give h:00:00, h:44:44 and h:58:58 for every hour, covering both
        // AM and PM and wide digits.
        for (int h = 0; h < 24; ++h)
            for (int ms : {0, 44, 58})
                for (const QString &f : formats)
                    most = std::max(most, fm.horizontalAdvance(
                                              formatTime((h * 3600 + ms * 61) / SecondsPerDay, f)));
        return most;
    };
    // A smaller face, then AM/PM on a line of its own, before the short form
    // that leaves out what tells morning from afternoon.
    const QStringList whole{m_timeLabelFormat};
    const QStringList lines = formatLines(m_timeLabelFormat);
    // The tries run: the whole format in the face, then in the smaller face, then split into lines
    // by formatLines in each face.
    const std::pair<QFont, QStringList> tries[] = {
        {font, whole}, {shrunk(font), whole}, {font, lines}, {shrunk(font), lines}};
    for (const auto &[face, formats] : tries) {
        if (widest(face, formats) > room) continue;
        l.timeFont = face;
        l.timeFormats = formats;
        return;
    }
    l.timeFont = shrunk(font);
    l.timeFormats = lines;
    // Along a time axis the labels thin out; only when not even two fit does
    // the short form stand in.
    const bool twoFit = length > 0 && widest(l.timeFont, l.timeFormats) * 2.2 <= length;
    if (!twoFit && !m_shortTimeFormat.isEmpty()) {
        l.timeFont = font;
        l.timeFormats = QStringList{m_shortTimeFormat};
    }
}

std::vector<StripChart::TimeLabel> StripChart::timeLabels(const Layout &l,
                                                          const QPaintDevice *device) const {
    std::vector<TimeLabel> out;
    const int major = std::max<int>(m_majorDivisions, 1);
    // Columns run time down the plot's height, oldest at the top; the shared layout runs it across
    // the width.
    const double length = l.columns ? l.plot.height() : l.plot.width();
    const double step = length / major;
    const double span = l.viewEnd - l.viewStart;
    const auto textOf = [&](int k) {
        QStringList lines;
        for (const QString &f : l.timeFormats)
            lines += formatTime(l.viewStart + span * k / major, f);
        return lines.join(QLatin1Char('\n'));
    };
    const QFontMetricsF fm(l.timeFont, device);
    const auto widthOf = [&](const QString &text) {
        double w = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            w = std::max(w, fm.horizontalAdvance(line));
        return w;
    };
    const double labelHeight = fm.height() * double(l.timeFormats.size());
    int every = 1;
    if (l.columns) {
        // Labels are thinned to every n-th division until each, with a tenth to spare, fits. For
        // example, 80-pixel divisions and 90-pixel labels give n = 2, so labels stand at 0, 2 and
        // 4 of 5.
        while (labelHeight * 1.1 > step * every && every < major)
            ++every;
    } else {
        double w = 0;
        for (int k = 0; k <= major; ++k)
            w = std::max(w, widthOf(textOf(k)));
        while (w * 1.1 > step * every && every < major)
            ++every;
    }
    double lastEnd = -1e300; // labels that would touch the one before are left out
    for (int k = 0; k <= major; k += every) {
        const QString text = textOf(k);
        const double pos = k * step;
        if (l.columns) {
            double y = l.plot.top() + pos - labelHeight / 2;
            // A label may rise half a line above the axis but never runs below its bottom; the
            // upper bound stops a short axis inverting the range.
            y = std::clamp(y, l.timeAxis.top() - fm.height() / 2,
                           std::max(l.timeAxis.top(), l.timeAxis.bottom() - labelHeight));
            if (y < lastEnd) continue;
            lastEnd = y + labelHeight;
            out.push_back({QRectF(l.timeAxis.left(), y, l.timeAxis.width(), labelHeight), text});
        } else {
            const double w = widthOf(text) + 2;
            double x = l.plot.left() + pos - w / 2;
            // Labels stay inside the whole chart, and one closer than an average character to the
            // last label kept is dropped.
            x = std::clamp(x, l.whole.left(), std::max(l.whole.left(), l.whole.right() - w));
            if (x < lastEnd + fm.averageCharWidth()) continue;
            lastEnd = x + w;
            out.push_back({QRectF(x, l.timeAxis.top(), w, l.timeAxis.height()), text});
        }
    }
    return out;
}

QRectF StripChart::titleRect(int16_t title) const {
    const Layout &l = screenLayout();
    // Out of range, or not drawn, gives an empty box.
    if (title < 0 || size_t(title) >= l.titles.size() || l.titles[size_t(title)].lines.isEmpty())
        return {};
    return l.titles[size_t(title)].box;
}

QString StripChart::shownTitle(int16_t title) const {
    const Layout &l = screenLayout();
    if (title < 0 || size_t(title) >= l.titles.size()) return {};
    return l.titles[size_t(title)].lines.join(QLatin1Char('\n'));
}

QStringList StripChart::printedTitles(const QPaintDevice *device, double left, double top,
                                      double width, double height) const {
    QStringList out;
    const double dpiX = device->logicalDpiX();
    const double dpiY = device->logicalDpiY();
    // Inches become device pixels at the device's logical dpi: 2 inches at 600 dpi give 1200.
    const Layout l =
        layoutFor(device, QRectF(left * dpiX, top * dpiY, width * dpiX, height * dpiY));
    for (const TitlePlace &p : l.titles)
        out << p.lines.join(QLatin1Char('\n'));
    return out;
}

QStringList StripChart::shownTimeLabels() const {
    QStringList out;
    for (const TimeLabel &label : timeLabels(screenLayout(), this))
        out << label.text;
    return out;
}

bool StripChart::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const Layout &l = screenLayout();
    // Tooltips exist only in the column layout, and only for titles after the time column's.
    for (size_t i = 1; i < l.titles.size() && l.columns; ++i) {
        if (l.titles[i].lines.isEmpty() || !l.titles[i].box.contains(help->pos())) continue;
        // Passing the box hides the tooltip once the mouse leaves it.
        QToolTip::showText(help->globalPos(), m_titles[i].caption, this,
                           l.titles[i].box.toAlignedRect());
        return true;
    }
    QToolTip::hideText();
    event->ignore();
    // Returning true while hiding the tooltip keeps the widget's default tooltip from showing.
    return true;
}

double StripChart::timeAtPosition(const QPointF &pos) const {
    const Layout &l = screenLayout();
    const double f = l.columns ? (pos.y() - l.plot.top()) / l.plot.height()
                               : (pos.x() - l.plot.left()) / l.plot.width();
    // A position before or past the plot reads as the view's start or end. For example, x 250 on a
    // plot from 50, 400 wide, reads the view's middle.
    return l.viewStart + std::clamp(f, 0.0, 1.0) * (l.viewEnd - l.viewStart);
}

QRectF StripChart::plotRect() const {
    return screenLayout().plot;
}

QRectF StripChart::columnRect(int16_t track) const {
    if (track < 0 || size_t(track) >= m_tracks.size()) return {};
    const Layout &l = screenLayout();
    if (!l.columns) return {};
    // Columns share the plot equally: a 400-wide plot from 43 with four tracks puts track 2 at
    // 243, 100 wide.
    const double width = l.plot.width() / double(m_tracks.size());
    return {l.plot.left() + width * track, l.plot.top(), width, l.plot.height()};
}

} // namespace strip
