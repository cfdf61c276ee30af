/*
 * Saves windows and PDF pages as images under the build's screenshots folder, and checks laid-out
 * widgets for text that does not fit. The save helpers create the folder through screenshotDir and
 * replace any older file of the same name. Each fit check returns descriptions of the offending
 * controls, built by describe, and the list is empty when everything fits; the tests pass these
 * lists to their assertions.
 */
#include "screenshots.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QWidget>

namespace ovixtest {

namespace {

// Gives the object name, followed by the quoted caption for a label or button with text, so a
// report shows both the control and what it displayed.
QString describe(const QWidget *w) {
    QString caption;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        caption = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        caption = b->text();
    return caption.isEmpty() ? w->objectName()
                             : w->objectName() + QStringLiteral(" '") + caption + QLatin1Char('\'');
}

} // namespace

QString screenshotDir() {
    const QString dir = QStringLiteral(OVIX_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

QString saveScreenshot(QWidget &w, const QString &name) {
    if (!w.isVisible()) w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return QString();
    // Pending paint events run before the grab, so the image shows the current state.
    QCoreApplication::processEvents();
    const QString path = QDir(screenshotDir()).filePath(name);
    if (!w.grab().save(path)) return QString();
    qInfo("saved %s", qPrintable(path));
    return path;
}

void keepForViewing(const QString &file, const QString &name) {
    const QString path = QDir(screenshotDir()).filePath(name);
    // The old copy is removed because QFile::copy will not replace an existing file.
    QFile::remove(path);
    QFile::copy(file, path);
}

bool renderForViewing(const QString &pdf, const QString &name) {
    QString base = QDir(screenshotDir()).filePath(name);
    // pdftoppm appends .png itself, so a name given with that suffix is cut back to its base.
    if (base.endsWith(QLatin1String(".png"))) base.chop(4);
    QFile::remove(base + QStringLiteral(".png"));
    QProcess p;
    // Renders only page 1, at 110 dpi; -singlefile names the output base.png without a page
    // number.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
             QStringLiteral("-singlefile"), QStringLiteral("-f"), QStringLiteral("1"), pdf, base});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return false;
    qInfo("saved %s.png", qPrintable(base));
    // The old image was removed beforehand, so this only confirms a file written by this run.
    return QFile::exists(base + QStringLiteral(".png"));
}

QStringList tooNarrow(const QList<QWidget *> &controls, int slack) {
    QStringList out;
    for (const QWidget *c : controls)
        if (c->sizeHint().width() > c->width() + slack) out << describe(c);
    return out;
}

QStringList captionTooWide(const QList<QAbstractButton *> &buttons) {
    QStringList out;
    for (const QAbstractButton *b : buttons) {
        QString text = b->text();
        // Removes each & not followed by another, which strips mnemonic markers: "&Save" becomes
        // "Save" and "A&&B" becomes "A&B".
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        const QStyle *st = b->style();
        // The frame width plus one pixel is taken off each side of the button.
        const int inset = st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b) + 1;
        if (b->fontMetrics().horizontalAdvance(text) > b->width() - 2 * inset) out << describe(b);
    }
    return out;
}

QStringList headingsCut(const QTableWidget &grid) {
    QStringList out;
    const QHeaderView *header = grid.horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < grid.columnCount(); ++c) {
        const QTableWidgetItem *head = grid.horizontalHeaderItem(c);
        if (!head || grid.isColumnHidden(c)) continue;
        // A heading must fit with the header margin on both sides; hidden columns and columns
        // without a header item are skipped.
        if (header->fontMetrics().horizontalAdvance(head->text()) + 2 * margin >
            grid.columnWidth(c))
            out << grid.objectName() + QStringLiteral(" '") + head->text() + QLatin1Char('\'');
    }
    return out;
}

QStringList cellsCut(const QTableWidget &grid, int column) {
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.widget = &grid;
    option.font = grid.font();
    // One pixel is added for the grid line when the grid is drawn.
    const int gridLine = grid.showGrid() ? 1 : 0;
    // If the column reaches past the viewport's right edge, every non-empty cell in it is
    // reported, whatever its width.
    const bool pastView =
        grid.columnViewportPosition(column) + grid.columnWidth(column) > grid.viewport()->width();
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r) {
        const QTableWidgetItem *it = grid.item(r, column);
        if (!it || it->text().isEmpty()) continue;
        const QModelIndex index = grid.model()->index(r, column);
        const int needed = grid.itemDelegate()->sizeHint(option, index).width() + gridLine;
        if (pastView || needed > grid.columnWidth(column))
            out << QStringLiteral("%1: '%2'").arg(r + 1).arg(it->text());
    }
    return out;
}

QStringList overlapping(const QList<std::pair<QWidget *, QWidget *>> &pairs) {
    // A label counts by its text, which may be narrower than its box.
    const auto extent = [](const QWidget *w) {
        // Rectangles are in window coordinates, so widgets with different parents can be compared.
        QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        if (const auto *l = qobject_cast<const QLabel *>(w)) {
            const QRect c = l->contentsRect().translated(r.topLeft());
            const int advance = l->fontMetrics().horizontalAdvance(l->text());
            // Right-aligned text is measured back from the contents' right edge; any other
            // alignment is measured from the left edge.
            if (l->alignment() & Qt::AlignRight)
                r.setLeft(c.right() - advance);
            else
                r.setRight(c.left() + advance);
        }
        return r;
    };
    QStringList out;
    for (const auto &[left, right] : pairs)
        if (extent(left).intersects(extent(right)))
            out << describe(left) + QStringLiteral(" | ") + describe(right);
    return out;
}

} // namespace ovixtest
