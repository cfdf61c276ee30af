#pragma once
// Per-user class registration: a small registry file of keys and named
// values, $XDG_CONFIG_HOME/ovix/registry.ini (default ~/.config/ovix/).
//
//   [CLSID\{...}\InprocServer32]
//   @=/path/to/library.so
//   ThreadingModel=Apartment
//
// "@" names a key's default value. Key paths and value names compare without
// regard to letter case. The file is read afresh at every call, so a process
// sees registrations that another one made after it started.

#include <QList>
#include <QString>
#include <optional>

namespace automation::registry {

struct Entry {
    QString key;
    QString name; // empty: the key's default value
    QString value;
};

QString filePath();

std::optional<QString> value(const QString &key, const QString &name = {});

// Writes every entry at once; false (with a reason) when the file cannot be
// written or an entry holds a line break.
bool write(const QList<Entry> &entries, QString *error = nullptr);

// Removes the named values; a key left without values goes too, and the file
// goes when nothing is left in it.
bool remove(const QList<Entry> &entries, QString *error = nullptr);

} // namespace automation::registry
