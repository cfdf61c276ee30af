/*
 * Prepares the state that window tests start from and clears it between tests. It provides data
 * rows for each caption language, an install folder inside the temporary environment, a fresh
 * monitor database, and a way to close every form.
 */
#include "windowfixture.h"

#include "forms/form.h"
#include "mdMultiLang.h"
#include "profile/settings.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace ovixtest {

QList<Language> captionLanguages() {
    return {{0, QStringLiteral("en"), "English"},
            {1, QStringLiteral("zh"), "Chinese"},
            {2, QStringLiteral("ru"), "Russian"},
            {3, QStringLiteral("es"), "Spanish"}};
}

void addLanguageRows() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("suffix");
    for (const Language &l : captionLanguages())
        QTest::addRow("%s", l.name) << l.lang << l.suffix;
}

QString WindowFixture::install(Install kind, const QString &name) {
    m_folder = makeInstall(m_env, name, kind);
    return m_folder;
}

std::shared_ptr<dao::Database> WindowFixture::freshMonitor() {
    // Deleting the settings file drops any instrument an earlier test left remembered.
    QFile::remove(settings::settingsFile(QStringLiteral("qorOvix")));
    return createMonitor(m_folder);
}

void WindowFixture::setLanguage(int lang) {
    mdMultiLang::gLangID = lang;
    mdMultiLang::LoadCaptions();
}

bool WindowFixture::closeWindows() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<forms::Form *>(top); form && !form->isUnloaded())
            forms::Unload(*form);
    // Deletions posted by the unloads run now; liveForms may then reach zero within the 5000 ms
    // wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mdMultiLang::gLangID = 0;
    return QTest::qWaitFor([] { return forms::liveForms() == 0; }, 5000);
}

bool waitUntilActive(QWidget &w) {
    // Uses qWaitFor's default timeout; the processEvents call afterwards lets the work queued by
    // activation run.
    if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; })) return false;
    QCoreApplication::processEvents();
    return true;
}

} // namespace ovixtest
