#pragma once
// Points the user folders of this test process at a temporary folder:
// XDG_CONFIG_HOME (settings), XDG_DATA_HOME (drive folders) and WINDIR (the
// profile file), and clears any OVIX_DRIVE_<letter>, so every drive letter
// maps inside it. The previous values come back on destruction.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <vector>

namespace ovixtest {

class TempEnv {
public:
    TempEnv();
    ~TempEnv();
    TempEnv(const TempEnv &) = delete;
    TempEnv &operator=(const TempEnv &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    // A path inside the temporary folder ("" = the folder itself).
    QString path(const QString &rel = QString()) const;
    QString configHome() const { return path(QStringLiteral("config")); }
    QString dataHome() const { return path(QStringLiteral("data")); }
    QString windir() const { return path(QStringLiteral("windir")); }

    // Writes WINDIR/VRNQOR.INI with [VRNQOR] VRNPath=<vrnPath> (Windows form,
    // such as "c:\Vrnqor\"); returns the file's path.
    QString writeProfile(const QString &vrnPath) const;

    // Sets an extra variable for the lifetime of this object (restored too).
    void setEnv(const char *name, const QString &value);

private:
    struct Saved {
        QByteArray name;
        std::optional<QByteArray> value;
    };
    void save(const char *name);
    QTemporaryDir m_dir;
    std::vector<Saved> m_saved;
};

} // namespace ovixtest

using ovixtest::TempEnv;
