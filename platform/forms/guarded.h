#pragma once
// Handlers the event loop calls: a run-time error one raises is shown in a
// message box instead of tearing through Qt's event dispatch.

#include "dialogs.h"
#include "vb.h"

#include <exception>
#include <utility>

namespace forms {

template <class F> void guarded(F &&handler) {
    try {
        std::forward<F>(handler)();
    } catch (const vb::Error &e) {
        dialogs::MsgBox(e.description());
    } catch (const std::exception &e) {
        dialogs::MsgBox(QString::fromUtf8(e.what()));
    }
}

} // namespace forms
