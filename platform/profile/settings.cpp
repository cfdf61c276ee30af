/*
 * Keeps per-user settings through QSettings, in one INI file per application, with keys named
 * section/key. Each call opens the file anew from the current config home, and saving and deleting
 * sync before they return, so nothing is held between calls.
 */
#include "settings.h"

#include <QDir>
#include <QSettings>

namespace settings {

namespace {

// Read at each call: the folder follows XDG_CONFIG_HOME as it is now.
QString configHome() {
    const QByteArray env = qgetenv("XDG_CONFIG_HOME");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    return QDir::home().filePath(QStringLiteral(".config"));
}

QString keyPath(const QString &section, const QString &key) {
    // QSettings reads the part before the slash as the INI group, which the file shows as
    // [section].
    return section + QLatin1Char('/') + key;
}

} // namespace

QString settingsFile(const QString &application) {
    return QDir(configHome())
        .filePath(QStringLiteral("ovix/") + application + QStringLiteral(".conf"));
}

QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue) {
    // A missing file or key gives defaultValue.
    const QSettings s(settingsFile(application), QSettings::IniFormat);
    const QVariant v = s.value(keyPath(section, key), defaultValue);
    // An unquoted value with commas reads back as a list: keep it one text.
    if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

QString KeyInOtherCase(const QString &application, const QString &section, const QString &key) {
    const QSettings s(settingsFile(application), QSettings::IniFormat);
    const QString wanted = keyPath(section, key);
    // An exact match means there is nothing to warn about.
    if (s.contains(wanted)) return {};
    const QStringList keys = s.allKeys();
    for (const QString &k : keys) {
        if (k.compare(wanted, Qt::CaseInsensitive) != 0) continue;
        const qsizetype slash = k.indexOf(QLatin1Char('/'));
        // For example, Ports/com1 gives "[Ports] com1=".
        return QStringLiteral("[%1] %2=").arg(k.left(slash), k.mid(slash + 1));
    }
    return {};
}

void SaveSetting(const QString &application, const QString &section, const QString &key,
                 const QString &value) {
    const QString file = settingsFile(application);
    // The folder is created on the first save.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings s(file, QSettings::IniFormat);
    s.setValue(keyPath(section, key), value);
    s.sync();
}

void DeleteSetting(const QString &application, const QString &section, const QString &key) {
    QSettings s(settingsFile(application), QSettings::IniFormat);
    // An empty key removes the whole section.
    if (key.isEmpty())
        s.remove(section);
    else
        s.remove(keyPath(section, key));
    s.sync();
}

} // namespace settings
