#pragma once
// A pseudo-terminal pair for the serial tests: the test writes to the master
// end, the component opens the device end by its path.

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    PtyPair() {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) return;
        termios tio{};
        ::tcgetattr(m_slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
        m_path = QString::fromLocal8Bit(name);
    }
    ~PtyPair() {
        closeMaster();
        if (m_slave >= 0) ::close(m_slave);
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    QString devicePath() const { return m_path; }
    int master() const { return m_master; }

    // Writes everything (blocking until the device end has room).
    bool write(const QByteArray &bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done,
                                      static_cast<size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }
    // The device vanishes: the reader sees a hang-up.
    void closeMaster() {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }
    // Lets go of the test's own handle on the device end, so that only the
    // component holds it.
    void closeSlave() {
        if (m_slave >= 0) ::close(m_slave);
        m_slave = -1;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
