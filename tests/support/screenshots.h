#pragma once
// Pictures and printouts kept under <build>/screenshots for a person to look
// at, and the check that every caption fits its control.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <utility>

class QAbstractButton;
class QTableWidget;
class QWidget;

namespace ovixtest {

// <build>/screenshots, made when missing.
QString screenshotDir();

// Shows the window when it is hidden, waits until it is on the screen and
// has drawn itself, and saves its picture as <build>/screenshots/<name>.
// Returns the path, empty when the window never showed or nothing could be
// written.
QString saveScreenshot(QWidget &w, const QString &name);

// Copies file to <build>/screenshots/<name>, replacing an older copy.
void keepForViewing(const QString &file, const QString &name);

// Renders the first page of a PDF (pdftoppm) as <build>/screenshots/<name>,
// a PNG; false when the tool failed.
bool renderForViewing(const QString &pdf, const QString &name);

// The controls whose size hint is wider than the control plus slack pixels,
// one "objectName 'caption'" each: empty when every caption fits.
QStringList tooNarrow(const QList<QWidget *> &controls, int slack = 0);

// The buttons whose caption text does not fit inside the button's frame with
// a pixel to spare on each side.
QStringList captionTooWide(const QList<QAbstractButton *> &buttons);

// The grid's column headings that do not fit their columns, with the
// style's header margins.
QStringList headingsCut(const QTableWidget &grid);

// The cells of a grid column whose text the view cannot draw whole: its
// column is narrower than the text needs, or reaches past the visible part
// of the grid. One "row: 'text'" each.
QStringList cellsCut(const QTableWidget &grid, int column);

// The pairs (left, right) that overlap as seen in the window, a label by the
// extent of its text: "left | right" each.
QStringList overlapping(const QList<std::pair<QWidget *, QWidget *>> &pairs);

} // namespace ovixtest

// Fails the running test, naming them, when a check above found controls.
#define OVIX_VERIFY_ALL_FIT(found)                                                                 \
    do {                                                                                           \
        const QStringList ovixFound_ = (found);                                                    \
        QVERIFY2(ovixFound_.isEmpty(), qPrintable(ovixFound_.join(QStringLiteral(", "))));         \
    } while (false)
