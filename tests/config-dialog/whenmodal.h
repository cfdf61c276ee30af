#pragma once
// The configuration dialog's tests: acting inside the dialog's real modal
// loop, which the main window's commands start.

#include "frmConfig.h"

#include <QThread>
#include <QTimer>
#include <functional>

// Runs action once the configuration dialog waits for the user in its modal
// loop (the commands that open it, and its own filling, let the event loop
// run before that).
inline void whenModal(QObject *context, std::function<void(frmConfig &)> action) {
    auto *poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, action] {
        if (QThread::currentThread()->loopLevel() == 0 || !frmConfig::isLoaded() ||
            !frmConfig::get().isShownModal())
            return;
        poll->stop();
        poll->deleteLater();
        action(frmConfig::get());
    });
    poll->start(10);
}
