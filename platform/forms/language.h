#pragma once
// The language of the component's boxes and windows where Qt supplies the
// text itself: standard buttons, the file and printer dialogs, edit menus.
//
// Qt's catalogue of the language is loaded when the component's language is
// set, but it goes into the application only while the component builds or
// runs a box of its own, or while one of its windows (or a menu or list of
// one) has the focus. The host's own translators stay installed and in force
// everywhere else; while ours is in, it is asked first, so the component's
// boxes speak the component's language even in a host that loaded Qt's
// catalogue in another. Putting ours in and taking it out sends no language
// change to the host's windows: the texts they show stay as they are.

#include <QLocale>
#include <QString>

namespace forms {

// The component's language for Qt's texts (English: Qt's own texts) and the
// lookup that gives the component's own texts of this layer (a file dialog's
// title) in that language. Replaces the language set before, also while it
// is in force.
void setLanguage(const QLocale &locale, QString (*caption)(const QString &english) = nullptr);
// True when the desktop speaks the component's language, so its own dialogs
// may stand in for Qt's.
bool desktopSpeaksLanguage();
// A text of this layer in the component's language.
QString caption(const QString &english);
// Takes everything the component put into the application out again and
// forgets the language (the component is being released).
void releaseLanguage();

// Held while the component builds and runs a box.
class LanguageScope {
public:
    LanguageScope();
    ~LanguageScope();
    LanguageScope(const LanguageScope &) = delete;
    LanguageScope &operator=(const LanguageScope &) = delete;
};

} // namespace forms
