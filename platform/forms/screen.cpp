#include "screen.h"

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace forms {

namespace {

// Connects to a local socket and lets go at once; abstract = Linux's
// abstract namespace, where X servers listen too.
bool answers(const QByteArray &path, bool abstract) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const size_t skip = abstract ? 1 : 0;
    if (path.isEmpty() || size_t(path.size()) + skip >= sizeof(addr.sun_path)) return false;
    std::memcpy(addr.sun_path + skip, path.constData(), size_t(path.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + skip + size_t(path.size()) +
                                  (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), length) == 0;
    ::close(fd);
    return ok;
}

// DISPLAY in the X form [host]:number[.screen].
bool xServerAnswers(QString *why) {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        *why = QStringLiteral("DISPLAY is not set");
        return false;
    }
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int number = colon < 0 ? -1 : display.mid(colon + 1).section(u'.', 0, 0).toInt(&ok);
    if (!ok || number < 0) {
        *why = QStringLiteral("DISPLAY \"%1\" is not a display name").arg(display);
        return false;
    }
    const QString host = display.left(colon);
    if (!host.isEmpty() && host != u"unix") return true;
    const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(number);
    if (answers(socket, true) || answers(socket, false)) return true;
    *why = QStringLiteral("no X server answers on DISPLAY \"%1\"").arg(display);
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
    if (answers(QFile::encodeName(name), false)) return true;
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
    QStringList reasons;
    for (const QString &entry : platforms) {
        const QString platform = entry.section(u':', 0, 0).trimmed();
        QString reason;
        if (platform == u"xcb") {
            if (xServerAnswers(&reason)) return true;
        } else if (platform.startsWith(u"wayland")) {
            if (waylandAnswers(&reason)) return true;
        } else {
            // Offscreen, framebuffer, VNC and the like need no server.
            return true;
        }
        reasons << reason;
    }
    if (why)
        *why = QStringLiteral("The component's windows cannot open: the host runs no "
                              "QApplication and no display server answers (%1). Run the host "
                              "on a display, or set QT_QPA_PLATFORM=offscreen.")
                   .arg(reasons.join(QStringLiteral("; ")));
    return false;
}

} // namespace forms
