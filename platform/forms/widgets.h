#pragma once
// The small pieces every window is built from: controls created with their
// design name as objectName, the dialog font the layouts are measured for,
// the room a caption needs, a
// fixed-size client area, the lines of an etched separator and opening
// centred on the screen.

#include <QColor>
#include <QString>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace forms {

QLabel *label(QWidget *parent, const char *name, const QString &caption);
QPushButton *button(QWidget *parent, const char *name, const QString &caption);
// A button that Enter never presses on the window's behalf.
QPushButton *plainButton(QWidget *parent, const char *name, const QString &caption);
QLineEdit *textBox(QWidget *parent, const char *name);
// Makes button the window's Cancel button: Escape that no control in the
// window takes for itself clicks it (when it is enabled).
void setCancelButton(QPushButton *button);
QWidget *panel(QWidget *parent, const char *name);

// The small, narrow font the windows' twips layouts are measured for, so
// that captions fit in every language.
void useDialogFont(QWidget *window);

// Twips a label's or button's caption needs to show whole: the text with the
// label's margins, or the button's frame and a little air (not the style's
// minimum button width).
int captionWidthTwips(const QWidget *control);

// A client area of a fixed size in twips filling the window, which then
// takes exactly that size. The window's layout is a margin-less QVBoxLayout.
QWidget *fixedClientArea(QWidget *window, int widthTwips, int heightTwips);

// One line of an etched separator: a strip `thickness` pixels high from left
// to right (twips) at top (twips), filled with colour or, without one, with
// the window-background colour it inherits. The separator is a two-pixel
// line with a one-pixel line created over it.
QFrame *separatorLine(QWidget *parent, const char *name, int left, int top, int right,
                      int thickness, std::optional<QColor> colour = std::nullopt);

// Moves a window so that its current size stands centred in the primary
// screen's available area.
void centreOnScreen(QWidget *window);

} // namespace forms
