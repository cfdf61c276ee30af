/*
 * Redirects the process's user folders to subfolders of a temporary folder and restores the
 * environment afterwards. setEnv and the constructor record each variable's old value once through
 * save before changing it, and the destructor writes those values back.
 */
#include "tempenv.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace ovixtest {

TempEnv::TempEnv() {
    setEnv("XDG_CONFIG_HOME", configHome());
    setEnv("XDG_DATA_HOME", dataHome());
    setEnv("WINDIR", windir());
    // Drive letters the caller's environment maps elsewhere would lead the
    // test out of its folder.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        // For example OVIX_DRIVE_C; only variables that are set get saved and removed.
        const QByteArray name = QByteArray("OVIX_DRIVE_") + letter;
        if (!qEnvironmentVariableIsSet(name.constData())) continue;
        save(name.constData());
        qunsetenv(name.constData());
    }
    QDir().mkpath(configHome());
    QDir().mkpath(dataHome());
    QDir().mkpath(windir());
}

TempEnv::~TempEnv() {
    // Because save keeps only the first value of a name, a variable set twice is still restored to
    // its value from before this object.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->value)
            qputenv(it->name.constData(), *it->value);
        else
            qunsetenv(it->name.constData());
    }
}

QString TempEnv::path(const QString &rel) const {
    return rel.isEmpty() ? m_dir.path() : m_dir.filePath(rel);
}

QString TempEnv::writeProfile(const QString &vrnPath) const {
    const QString file = QDir(windir()).filePath(QStringLiteral("VRNQOR.INI"));
    QFile f(file);
    // When the file cannot be opened, its path is still returned but nothing is written.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write("[VRNQOR]\nVRNPath=" + vrnPath.toLocal8Bit() + "\n");
    return file;
}

void TempEnv::save(const char *name) {
    const bool known =
        std::any_of(m_saved.begin(), m_saved.end(), [&](const Saved &s) { return s.name == name; });
    if (known) return;
    Saved s{name, std::nullopt};
    if (qEnvironmentVariableIsSet(name)) s.value = qgetenv(name);
    m_saved.push_back(std::move(s));
}

void TempEnv::setEnv(const char *name, const QString &value) {
    save(name);
    qputenv(name, value.toLocal8Bit());
}

} // namespace ovixtest
