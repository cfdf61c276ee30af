#include "screenshots.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace ovixtest {

namespace {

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
    const QString path = QDir(screenshotDir()).filePath(name);
    if (!w.grab().save(path)) return QString();
    qInfo("saved %s", qPrintable(path));
    return path;
}

void addLanguageRows() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("suffix");
    QTest::addRow("English") << 0 << QStringLiteral("en");
    QTest::addRow("Chinese") << 1 << QStringLiteral("zh");
}

void keepForViewing(const QString &file, const QString &name) {
    const QString path = QDir(screenshotDir()).filePath(name);
    QFile::remove(path);
    QFile::copy(file, path);
}

QStringList tooNarrow(const QList<QWidget *> &controls, int slack) {
    QStringList out;
    for (const QWidget *c : controls)
        if (c->sizeHint().width() > c->width() + slack) out << describe(c);
    return out;
}

QStringList captionTooWide(const QList<QAbstractButton *> &buttons) {
    QStringList out;
    for (const QAbstractButton *b : buttons)
        if (b->fontMetrics().horizontalAdvance(b->text()) >= b->width()) out << describe(b);
    return out;
}

} // namespace ovixtest
