#pragma once
// Private-profile reader and the path boundary.

#include <QString>

namespace profile {

// Reads key of section from the profile file named file (no folder: looked up
// in $WINDIR, else /etc). Sections and keys match without regard to letter
// case. Copies at most size-1 characters of the value (or defaultValue) into
// the result and returns how many it copied in *copied.
QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, int size, const QString &file,
                                int *copied = nullptr);

// The folder where profile files live: $WINDIR, else /etc.
QString profileFolder();

// Tells the user on standard error why something the system looks for was
// not found. A subject says it once: the same text again stays silent until
// clearNotice, so a failure met at every window load is not repeated.
void notice(const QString &subject, const QString &text);
void clearNotice(const QString &subject);

// Maps a Windows-form path used inside the system to a native path:
// backslashes become slashes; drive letter X maps to $OVIX_DRIVE_X if set, else
// $XDG_DATA_HOME/ovix/drive_x (default ~/.local/share/ovix/drive_x); a native
// absolute path passes through.
QString nativePath(const QString &path);

} // namespace profile
