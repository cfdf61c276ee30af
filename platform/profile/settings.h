#pragma once
// Per-user settings store: INI files at $XDG_CONFIG_HOME/ovix/<application>.conf
// (default ~/.config/ovix/), "[section]" and "key=value".

#include <QString>

namespace settings {

QString GetSetting(const QString &application, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
// "[section] key=" as the file spells a key that matches section and key
// only when letter case is ignored; empty when the key is there as asked, or
// not at all. Keys are case-sensitive, so such a key does not count.
QString KeyInOtherCase(const QString &application, const QString &section, const QString &key);
void SaveSetting(const QString &application, const QString &section, const QString &key,
                 const QString &value);
void DeleteSetting(const QString &application, const QString &section, const QString &key);
// The file that holds an application's settings.
QString settingsFile(const QString &application);

} // namespace settings
