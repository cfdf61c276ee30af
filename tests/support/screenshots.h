#pragma once
// Pictures and printouts kept under <build>/screenshots for a person to look
// at, and the check that every caption fits its control.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

class QAbstractButton;
class QWidget;

namespace ovixtest {

// <build>/screenshots, made when missing.
QString screenshotDir();

// Saves the window's picture as <build>/screenshots/<name>; returns the
// path, empty when nothing could be written.
QString saveScreenshot(QWidget &w, const QString &name);

// The languages every window is pictured in, as the rows of a _data
// function: columns "lang" (gLangID) and "suffix" ("en", "zh") of the file
// names.
void addLanguageRows();

// Copies file to <build>/screenshots/<name>, replacing an older copy.
void keepForViewing(const QString &file, const QString &name);

// The controls whose size hint is wider than the control plus slack pixels,
// one "objectName 'caption'" each: empty when every caption fits.
QStringList tooNarrow(const QList<QWidget *> &controls, int slack = 0);

// The buttons whose caption text is not strictly narrower than the button.
QStringList captionTooWide(const QList<QAbstractButton *> &buttons);

} // namespace ovixtest

// Fails the running test, naming them, when a check above found controls.
#define OVIX_VERIFY_ALL_FIT(found)                                                                 \
    do {                                                                                           \
        const QStringList ovixFound_ = (found);                                                    \
        QVERIFY2(ovixFound_.isEmpty(), qPrintable(ovixFound_.join(QStringLiteral(", "))));         \
    } while (false)
