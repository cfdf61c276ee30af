#include "screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QStringList>
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace forms {

namespace {

// Connects to a local socket and lets go at once.
bool answers(const QByteArray &path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Folders the toolkit searches for its platform plugins, in its order.
QStringList platformPluginFolders() {
    QStringList folders;
    for (const QString &dir :
         qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts))
        folders << dir;
    QStringList roots = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    roots << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const QString &root : roots)
        folders << root + QStringLiteral("/platforms");
    return folders;
}

// True when a plugin of one of the folders serves the platform name, which
// the toolkit compares without regard to letter case. Only the plugins'
// descriptions are read; nothing is loaded.
bool platformPluginInstalled(const QString &name, const QStringList &folders) {
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList({QStringLiteral("*.so")}, QDir::Files)) {
            const QJsonObject meta = QPluginLoader(dir.filePath(file)).metaData();
            for (const QJsonValue key : meta.value(u"MetaData").toObject().value(u"Keys").toArray())
                if (key.toString().compare(name, Qt::CaseInsensitive) == 0) return true;
        }
    }
    return false;
}

// What the X platform does first: an X connection to DISPLAY, through the
// same library and with the same authorisation. Answers within the time the
// toolkit itself would take.
bool xServerAnswers(QString *why) {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        *why = QStringLiteral("DISPLAY is not set");
        return false;
    }
    void *xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb) {
        *why = QStringLiteral("the X client library cannot be loaded (%1)")
                   .arg(QString::fromLocal8Bit(dlerror()));
        return false;
    }
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect) {
        *why = QStringLiteral("the X client library lacks its connection calls");
        return false;
    }
    void *connection = connect(nullptr, nullptr);
    const int error = hasError(connection);
    disconnect(connection);
    if (error == 0) return true;
    switch (error) {
    case 5: // a name that does not parse
        *why = QStringLiteral("DISPLAY \"%1\" is not a display name").arg(display);
        break;
    case 6: // no such screen on that server
        *why = QStringLiteral("the X server on DISPLAY \"%1\" has no such screen").arg(display);
        break;
    default:
        *why = QStringLiteral("no X server answers on DISPLAY \"%1\"").arg(display);
        break;
    }
    return false;
}

bool waylandAnswers(QString *why) {
    QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
    if (!name.startsWith(u'/')) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty()) {
            *why = QStringLiteral("XDG_RUNTIME_DIR is not set for Wayland");
            return false;
        }
        name = runtime + u'/' + name;
    }
    if (answers(QFile::encodeName(name))) return true;
    *why = QStringLiteral("no Wayland compositor answers at %1").arg(name);
    return false;
}

} // namespace

bool canStartWidgets(QString *why) {
    if (QCoreApplication::instance()) return true;
    QStringList platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(u';', Qt::SkipEmptyParts);
    if (platforms.isEmpty()) {
        platforms << QStringLiteral("xcb");
        if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland")
            platforms.prepend(QStringLiteral("wayland"));
    }
    const QStringList folders = platformPluginFolders();
    QStringList reasons;
    for (const QString &entry : platforms) {
        const QString platform = entry.section(u':', 0, 0).trimmed();
        QString reason;
        if (!platformPluginInstalled(platform, folders)) {
            reason = QStringLiteral("no platform plugin \"%1\" is installed (looked in %2)")
                         .arg(platform, folders.join(QStringLiteral(", ")));
        } else if (platform == u"xcb") {
            if (xServerAnswers(&reason)) return true;
        } else if (platform.startsWith(u"wayland")) {
            if (waylandAnswers(&reason)) return true;
        } else {
            // Offscreen, framebuffer, VNC and the like need no server.
            return true;
        }
        reasons << reason;
    }
    if (why) *why = reasons.join(QStringLiteral("; "));
    return false;
}

} // namespace forms
