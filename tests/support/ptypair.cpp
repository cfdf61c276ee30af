/*
 * Opens a pseudo-terminal pair in raw mode and keeps both descriptors. It writes on the master
 * end, counts the bytes pending on the device end and reads the device end's line settings back as
 * text. An optional symbolic link names the device end, and reopen repoints it at a fresh pair.
 * The settings helpers map the device path to a COM number in the qorRtWits Ports section. Closed
 * descriptors are kept at -1, so closing twice does nothing.
 */
#include "ptypair.h"

#include "profile/settings.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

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
    // On failure the path stays empty, so isValid reports false.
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

// The old pair is closed first. The new pair's path may differ, so an existing link is repointed;
// with no link, callers must read devicePath again.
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
        // An interrupted call retries; a zero or failed write stops with false, possibly after
        // part of the data was written.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

int PtyPair::waiting() const {
    int n = 0;
    // Returns 0 once the device end is closed or the query fails, the same as an empty queue.
    if (m_slave < 0 || ::ioctl(m_slave, FIONREAD, &n) != 0) return 0;
    return n;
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

void PtyPair::mapAs(int n) const {
    settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Ports"),
                          QStringLiteral("Com%1").arg(n), m_path);
}

QString PtyPair::lineSettings() const {
    // The master end reads the device end's settings.
    termios tio{};
    if (m_master < 0 || ::tcgetattr(m_master, &tio) != 0) return {};
    // Only these rates map; any other output speed leaves baud at -1.
    static const std::pair<speed_t, int> speeds[] = {
        {B110, 110},     {B300, 300},     {B600, 600},      {B1200, 1200},
        {B2400, 2400},   {B4800, 4800},   {B9600, 9600},    {B19200, 19200},
        {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    int baud = -1;
    for (const auto &[code, rate] : speeds)
        if (::cfgetospeed(&tio) == code) baud = rate;
    char parity = 'N';
    if (tio.c_cflag & PARENB) {
        const bool odd = tio.c_cflag & PARODD;
        // CMSPAR makes parity sticky: mark with PARODD, space without it. PARENB with PARODD alone
        // gives 'O'.
        parity = (tio.c_cflag & CMSPAR) ? (odd ? 'M' : 'S') : (odd ? 'O' : 'E');
    }
    int bits = 8;
    // CS8, and any value not listed, keeps the default of 8.
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        bits = 5;
        break;
    case CS6:
        bits = 6;
        break;
    case CS7:
        bits = 7;
        break;
    default:
        break;
    }
    // For example, 9600 baud, no parity, CS8 and no CSTOPB give "9600,N,8,1".
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baud)
        .arg(QLatin1Char(parity))
        .arg(bits)
        .arg((tio.c_cflag & CSTOPB) ? 2 : 1);
}

void useAsCom1(const QString &device) {
    settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Ports"),
                          QStringLiteral("Com1"), device);
    settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                          QStringLiteral("SerialPort"), QStringLiteral("1"));
}

} // namespace ovixtest
