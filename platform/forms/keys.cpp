#include "keys.h"

#include <QKeyEvent>

namespace forms {

int KeyAscii(const QKeyEvent *event) {
    const int key = event->key();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
        return 0;
    default:
        break;
    }
    // The platform may or may not turn Ctrl+letter into a control character;
    // the code is the same either way.
    if (event->modifiers() & Qt::ControlModifier)
        return key >= Qt::Key_A && key <= Qt::Key_Z ? key - Qt::Key_A + 1 : 0;
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isPrint()) return 0;
    return text.at(0).unicode();
}

} // namespace forms
