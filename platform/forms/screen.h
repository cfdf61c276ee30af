#pragma once
// Whether this process can start the widget application the windows need.
// QApplication ends the process when its platform finds no display, so the
// component asks first and tells its host why instead.

#include <QString>

namespace forms {

// True when a widget application runs or can start: the platform it would
// use (QT_QPA_PLATFORM, else X11, or Wayland in a Wayland session) has its
// plugin installed and, for X11 and Wayland, a display server that answers.
// Otherwise false, with the reason for each platform tried in why.
bool canStartWidgets(QString *why = nullptr);

} // namespace forms
