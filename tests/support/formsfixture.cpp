/*
 * Unloads each top-level form that is still loaded, flushes deferred deletes, then polls for up to
 * 5 s until no forms remain.
 */
#include "formsfixture.h"

#include "forms/form.h"

#include <QApplication>
#include <QTest>

namespace ovixtest {

bool unloadEveryForm() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<forms::Form *>(top); form && !form->isUnloaded())
            forms::Unload(*form);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QTest::qWaitFor([] { return forms::liveForms() == 0; }, 5000);
}

} // namespace ovixtest
