#include "ptypair.h"

#include "profile/settings.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace ovixtest {

PtyPair::PtyPair() {
    open();
}

PtyPair::~PtyPair() {
    closeMaster();
    closeSlave();
    if (!m_link.isEmpty()) QFile::remove(m_link);
}

bool PtyPair::open() {
    m_path.clear();
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) return false;
    termios tio{};
    ::tcgetattr(m_slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    m_path = QString::fromLocal8Bit(name);
    return true;
}

bool PtyPair::linkAs(const QString &link) {
    m_link = link;
    return pointLink();
}

// Replaced in one step, so the link never names nothing while it changes.
bool PtyPair::pointLink() {
    const QByteArray link = QFile::encodeName(m_link);
    const QByteArray next = link + ".next";
    ::unlink(next.constData());
    return ::symlink(QFile::encodeName(m_path).constData(), next.constData()) == 0 &&
           std::rename(next.constData(), link.constData()) == 0;
}

bool PtyPair::reopen() {
    closeMaster();
    closeSlave();
    if (!open()) return false;
    return m_link.isEmpty() || pointLink();
}

bool PtyPair::write(const QByteArray &bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

void PtyPair::closeMaster() {
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

void PtyPair::closeSlave() {
    if (m_slave >= 0) ::close(m_slave);
    m_slave = -1;
}

void PtyPair::mapAsCom1() const {
    useAsCom1(m_path);
}

void useAsCom1(const QString &device) {
    settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Ports"),
                          QStringLiteral("Com1"), device);
    settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                          QStringLiteral("SerialPort"), QStringLiteral("1"));
}

} // namespace ovixtest
