#pragma once
// The character code a key press hands to a KeyPress handler, the same for
// every control: text boxes, combos and the grid.

class QKeyEvent;

namespace forms {

// Enter 13, Backspace 8, Escape 27, Ctrl+A..Ctrl+Z 1..26, a printable
// character its code. 0 when the key types nothing and raises no KeyPress:
// Tab and Shift+Tab (they move the focus), Delete, arrows, function keys,
// modifiers alone.
int KeyAscii(const QKeyEvent *event);

} // namespace forms
