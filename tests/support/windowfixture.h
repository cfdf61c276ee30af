#pragma once
// What a test of the component's windows starts from: the user folders of
// the process in a temporary folder, an install folder the profile points
// at, the host's language, and no window left behind between tests.

#include "monitordb.h"
#include "tempenv.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

class QWidget;

namespace ovixtest {

// A caption language: its gLangID and the short name file names carry.
struct Language {
    int lang;
    QString suffix;
    const char *name;
};

// English, Chinese, Russian and Spanish, in gLangID order.
QList<Language> captionLanguages();

// One row of a _data function for each caption language, named after it:
// columns "lang" (gLangID) and "suffix".
void addLanguageRows();

class WindowFixture {
public:
    WindowFixture() = default;
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    bool isValid() const { return m_env.isValid(); }
    TempEnv &env() { return m_env; }
    const TempEnv &env() const { return m_env; }
    // A path inside the temporary folder ("" = the folder itself).
    QString path(const QString &rel = QString()) const { return m_env.path(rel); }

    // Makes the install folder path(name) as makeInstall does and points the
    // profile at it; returns it, empty when that failed.
    QString install(Install kind, const QString &name = QStringLiteral("inst"));
    // The folder install made last.
    QString folder() const { return m_folder; }

    // What a test on an empty catalogue starts from: a Monitor.mdb without
    // rows in the install folder, and no instrument remembered by an earlier
    // test. nullptr when the schema cannot be read.
    std::shared_ptr<dao::Database> freshMonitor();

    // The language the host sets (gLangID), with the caption table read again.
    static void setLanguage(int lang);

    // Unloads every window of the component, deletes them and sets the
    // language back to English; false when a window is still alive after 5 s.
    static bool closeWindows();

private:
    TempEnv m_env;
    QString m_folder;
};

// Waits until w is the active window, then lets its activation's work run;
// false when it did not become active within 5 s.
bool waitUntilActive(QWidget &w);

// Runs act once the window Form waits for the user in its own modal loop
// (the command that opens it, and its own filling, may run the event loop
// before that). Stops looking after 10 s.
template <typename Form> void whenModal(QObject *context, std::function<void(Form &)> act) {
    auto *poll = new QTimer(context);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(poll, &QTimer::timeout, context, [poll, since, act] {
        const bool up = QThread::currentThread()->loopLevel() > 0 && Form::isLoaded() &&
                        Form::get().isShownModal();
        if (!up && since->elapsed() <= 10000) return;
        poll->stop();
        poll->deleteLater();
        if (up) act(Form::get());
    });
    poll->start(5);
}

} // namespace ovixtest
