/*
 * Reads INI-style profile files and maps Windows-form paths to native ones.
 * GetPrivateProfileString looks up a bare file name in profileFolder and sends any other name
 * through nativePath. It then finds the key with readValue and cuts the value to size-1
 * characters. notice and clearNotice share one mutex-guarded table of the last text said per
 * subject, and that table decides whether a notice is printed to standard error.
 */
#include "profile.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

namespace profile {

namespace {

// The value of key in section, or nullopt. Lines are "[section]" and
// "key=value"; ';' starts a comment line; blanks around names and values
// do not count; the first matching key wins.
std::optional<QString> readValue(const QString &path, const QString &section, const QString &key) {
    QFile f(path);
    // A file that cannot be opened reads as a missing key, so the caller's default is used.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QTextStream in(&f);
    bool inSection = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A heading with no closing bracket takes the rest of the line, so "[Ports" names
            // Ports.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // Each heading resets the match, so a second section of the same name is searched too.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        // Only the first '=' splits the line: "a=b=c" gives key a and value b=c.
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0) continue;
        QString value = line.mid(eq + 1).trimmed();
        // A value in matching quotes loses them, as the system reader does.
        if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"')) ||
                                  (value.startsWith(u'\'') && value.endsWith(u'\''))))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

QString dataHome() {
    const QByteArray env = qgetenv("XDG_DATA_HOME");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir::home().filePath(QStringLiteral(".local/share"));
}

} // namespace

QString profileFolder() {
    const QByteArray env = qgetenv("WINDIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QStringLiteral("/etc");
}

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, int size, const QString &file,
                                int *copied) {
    QString path = file;
    if (!path.contains(u'/') && !path.contains(u'\\'))
        path = QDir(profileFolder()).filePath(file);
    else
        path = nativePath(file);
    QString value = readValue(path, section, key).value_or(defaultValue);
    // size counts a place for a terminator: size 5 keeps at most 4 characters, and size 0 or less
    // keeps none.
    const int room = size > 0 ? size - 1 : 0;
    if (value.size() > room) value.truncate(room);
    if (copied) *copied = static_cast<int>(value.size());
    return value;
}

namespace {
QMutex g_noticeMutex;
QHash<QString, QString> g_notices;
} // namespace

void notice(const QString &subject, const QString &text) {
    QMutexLocker lock(&g_noticeMutex);
    auto it = g_notices.find(subject);
    // Repeating the same text stays silent; a new text replaces the old one and is printed.
    if (it != g_notices.end() && *it == text) return;
    g_notices.insert(subject, text);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void clearNotice(const QString &subject) {
    QMutexLocker lock(&g_noticeMutex);
    g_notices.remove(subject);
}

QString nativePath(const QString &path) {
    QString p = path;
    p.replace(u'\\', u'/');
    // A native install folder ending in "/" meets the backslash the
    // component appends: one separator, not two.
    static const QRegularExpression repeated(QStringLiteral("/{2,}"));
    // For example, C:\a\\b becomes C:/a/b.
    p.replace(repeated, QStringLiteral("/"));
    static const QRegularExpression drive(QStringLiteral("^([A-Za-z]):(/|$)"));
    const QRegularExpressionMatch m = drive.match(p);
    if (!m.hasMatch()) return p;
    const QChar letter = m.captured(1).at(0);
    // The variable name uses the upper-case letter, while the default folder uses the lower-case
    // one.
    const QByteArray var = "OVIX_DRIVE_" + QString(letter.toUpper()).toLatin1();
    QString root = QString::fromLocal8Bit(qgetenv(var.constData()));
    if (root.isEmpty()) root = dataHome() + QStringLiteral("/ovix/drive_") + letter.toLower();
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    // With no variable set, C:/data/x.ini becomes the data home plus /ovix/drive_c/data/x.ini, and
    // a bare C: becomes the drive folder with a trailing slash.
    QString rest = p.mid(2); // "/..." or ""
    if (rest.isEmpty()) rest = QStringLiteral("/");
    return root + rest;
}

} // namespace profile
