/*
 * Drives a serial device behind a numbered COM port. ParseSettings turns text such as 9600,N,8,1
 * into LineSettings, DevicePath maps the number to a device through the per-user settings, and
 * setPortOpen opens a QSerialPort and applies the line settings and RTS. Reads are served from
 * m_unread, the pushed-back text, before the device is read. On a read or resource error,
 * noticeError records m_lostReason and queues closeLostDevice, which the next poll also runs;
 * reads on the closed port then throw with that reason. MemoryPort offers the same reading calls
 * over a byte buffer with a read position.
 */
#include "commport.h"

#include "forms/vb.h"
#include "profile/profile.h"
#include "profile/settings.h"

#include <QFileInfo>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace serial {

namespace {

// Never returns: every call throws, so the parser's checks need no else branches.
[[noreturn]] void invalid(const QString &text, const QString &why) {
    throw vb::Error(ErrInvalidPropertyValue,
                    QStringLiteral("Invalid port settings \"%1\": %2").arg(text, why));
}

// Pseudo-terminal devices have no modem lines; RTS there counts as done.
bool isPseudoTerminal(const QString &path) {
    // The canonical path follows links, so a link to a /dev/pts entry also counts.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.startsWith(QLatin1String("/dev/pts/")) || real == QLatin1String("/dev/ptmx"))
        return true;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143; // Unix98 pseudo-terminal slaves
}

// Names a parity for error messages; any other value reads as no parity.
QString parityName(QSerialPort::Parity p) {
    switch (p) {
    case QSerialPort::EvenParity:
        return QStringLiteral("even parity");
    case QSerialPort::OddParity:
        return QStringLiteral("odd parity");
    case QSerialPort::MarkParity:
        return QStringLiteral("mark parity");
    case QSerialPort::SpaceParity:
        return QStringLiteral("space parity");
    default:
        return QStringLiteral("no parity");
    }
}

} // namespace

LineSettings ParseSettings(const QString &text) {
    // Requires exactly four fields, so both "9600,N,8" and "9600,N,8,1,x" are refused.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        invalid(text, QStringLiteral("expected baud rate, parity, data bits and stop bits "
                                     "separated by commas, such as 9600,N,8,1"));
    LineSettings s;
    const QString baud = parts[0].trimmed();
    bool ok = !baud.isEmpty();
    // Accepts digits only, so "+9600" and "96 00" are refused; toLongLong clears ok on overflow.
    for (QChar c : baud)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qlonglong rate = ok ? baud.toLongLong(&ok) : 0;
    if (!ok || rate <= 0 || rate > 4000000)
        invalid(text, QStringLiteral("the baud rate must be a whole number from 1 to 4000000"));
    s.baudRate = static_cast<qint32>(rate);

    // Parity letters match in either case, so "n" means no parity.
    const QString parity = parts[1].trimmed().toUpper();
    if (parity == QLatin1String("E"))
        s.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("O"))
        s.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("N"))
        s.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("M"))
        s.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("S"))
        s.parity = QSerialPort::SpaceParity;
    else
        invalid(text, QStringLiteral("the parity must be E, O, N, M or S"));

    const QString data = parts[2].trimmed();
    // Accepts one digit from 4 to 8: "10" and "3" are refused here, and 4 passes here only to be
    // refused later by applySettings.
    if (data.size() != 1 || data[0] < QLatin1Char('4') || data[0] > QLatin1Char('8'))
        invalid(text, QStringLiteral("the data bits must be 4, 5, 6, 7 or 8"));
    s.dataBits = data[0].unicode() - '0';

    const QString stop = parts[3].trimmed();
    // Stop bits are kept in tenths so that 1.5 stays a whole number.
    if (stop == QLatin1String("1"))
        s.stopBitsTimesTen = 10;
    else if (stop == QLatin1String("1.5"))
        s.stopBitsTimesTen = 15;
    else if (stop == QLatin1String("2"))
        s.stopBitsTimesTen = 20;
    else
        invalid(text, QStringLiteral("the stop bits must be 1, 1.5 or 2"));
    return s;
}

double CharMs(const LineSettings &s) {
    // Counts a start bit, the data bits, a parity bit unless there is none, and the stop bits. For
    // 9600,N,8,1 that is 10 bits, so a character takes 10 × 1000 / 9600 ≈ 1.04 ms.
    const double bits =
        1 + s.dataBits + (s.parity == QSerialPort::NoParity ? 0 : 1) + s.stopBitsTimesTen / 10.0;
    return bits * 1000.0 / s.baudRate;
}

void LineSource::discarded(const QByteArray &bytes) {
    // m_lineCut says whether the discarded bytes stopped inside a line: it is false only when the
    // last byte is CR or LF.
    if (bytes.isEmpty()) return; // a tail still to come stays one
    const char last = bytes.back();
    m_lineCut = last != '\r' && last != '\n';
}

// Uses the [Ports] entry Com<n> from the application's settings, or else /dev/ttyS numbered from
// 0, so COM1 falls back to /dev/ttyS0.
QString DevicePath(int n) {
    const QString application = QStringLiteral("qorRtWits");
    const QString section = QStringLiteral("Ports");
    const QString key = QStringLiteral("Com%1").arg(n);
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(n - 1);
    // A map entry written in another letter case would otherwise leave the
    // user on the default device without a word.
    const QString subject = section + QLatin1Char('/') + key;
    // A key that matches only in another letter case is reported once per subject. A correct
    // lookup clears the notice, so a later slip is reported again.
    if (const QString other = settings::KeyInOtherCase(application, section, key);
        !other.isEmpty()) {
        profile::notice(
            subject, QStringLiteral("qorRTStrDll: %1 has %2 but no [%3] %4=; the "
                                    "names are case-sensitive and %2 does not "
                                    "count; using %5")
                         .arg(settings::settingsFile(application), other, section, key, fallback));
    } else {
        profile::clearNotice(subject);
    }
    return settings::GetSetting(application, section, key, fallback);
}

CommPort::CommPort(QObject *parent) : QObject(parent) {
    // The received characters wait here between polls; the poll empties it.
    m_port.setReadBufferSize(1 << 20);
    // Read and resource errors go to noticeError, which detects a lost device.
    connect(&m_port, &QSerialPort::errorOccurred, this, &CommPort::noticeError);
}

CommPort::~CommPort() {
    if (m_port.isOpen()) m_port.close();
}

void CommPort::setCommPort(int16_t number) {
    // Accepts numbers 1 to 255. Choosing another number while the port is open is refused, but the
    // same number is accepted.
    if (number < 1 || number > 255)
        throw vb::Error(ErrInvalidPortNumber,
                        QStringLiteral("Invalid port number %1: use 1 to 255").arg(number));
    if (number != m_number && m_port.isOpen())
        throw vb::Error(ErrPortAlreadyOpen,
                        QStringLiteral("Port already open: close COM%1 before choosing COM%2")
                            .arg(m_number)
                            .arg(number));
    m_number = number;
}

void CommPort::setSettings(const QString &text) {
    // The text is parsed first, so bad text throws and leaves m_settings as it was. On an open
    // port, a setting the device refuses also leaves m_settings unchanged.
    const LineSettings s = ParseSettings(text);
    if (m_port.isOpen()) applySettings(s);
    m_settings = text;
}

void CommPort::setInputLen(int length) {
    if (length < 0)
        throw vb::Error(ErrInvalidPropertyValue,
                        QStringLiteral("Invalid read length %1").arg(length));
    m_inputLen = length;
}

void CommPort::setRTSEnable(bool on) {
    const bool before = m_rts;
    m_rts = on;
    if (m_port.isOpen()) {
        try {
            applyRts();
        } catch (...) {
            // Puts the property back to what the line still has.
            m_rts = before;
            throw;
        }
    }
}

int CommPort::InBufferCount() {
    if (!m_port.isOpen()) return 0;
    pullFromDevice();
    // pullFromDevice may close a lost device, so the open state is checked again.
    if (!m_port.isOpen()) return 0;
    // Counts pushed-back bytes along with those the port holds, capped at INT_MAX.
    return static_cast<int>(qMin<qint64>(m_unread.size() + m_port.bytesAvailable(), INT_MAX));
}

void CommPort::setInBufferCount(int count) {
    if (count != 0)
        throw vb::Error(ErrInvalidPropertyValue,
                        QStringLiteral("The receive buffer count can only be set to 0"));
    if (!m_port.isOpen()) return;
    // Take in what the system holds first so that it is discarded too.
    pullFromDevice();
    if (!m_port.isOpen()) return;
    QByteArray gone = std::exchange(m_unread, {});
    gone += m_port.readAll();
    m_port.clear(QSerialPort::Input);
    // The discarded bytes set the line-cut flag.
    discarded(gone);
}

bool CommPort::PortOpen() const {
    return m_port.isOpen();
}

void CommPort::setPortOpen(bool open) {
    if (!open) {
        close();
        return;
    }
    if (m_port.isOpen()) throw vb::Error(ErrPortAlreadyOpen, QStringLiteral("Port already open"));
    // The settings and path are worked out before the device is touched, so bad settings text
    // fails with nothing opened.
    const LineSettings s = ParseSettings(m_settings);
    const QString path = DevicePath(m_number);
    // Kept for messages and for devicePath while the port is open.
    m_openPath = path;
    m_port.setPortName(path);
    m_port.clearError();
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString why = m_port.errorString();
        m_port.clearError();
        throw vb::Error(
            ErrDeviceUnavailable,
            QStringLiteral("COM%1 (%2) cannot be opened: %3").arg(m_number).arg(path, why));
    }
    // If the device will not take the settings or RTS, it is closed again, so the port is not left
    // open half set.
    try {
        applySettings(s);
        applyRts();
    } catch (...) {
        m_port.close();
        m_port.clearError();
        throw;
    }
    // A new opening starts with no lost reason, no pushed-back text and no cut line.
    m_lostReason.clear();
    m_unread.clear();
    setLineCut(false);
}

// Always throws, using the port's own error text; the error is cleared so it does not carry into
// the next call.
void CommPort::failDevice(int number, const QString &what) {
    const QString why = m_port.errorString();
    m_port.clearError();
    throw vb::Error(
        number,
        QStringLiteral("COM%1 (%2) cannot take %3: %4").arg(m_number).arg(m_openPath, what, why));
}

void CommPort::applySettings(const LineSettings &s) {
    if (!m_port.setBaudRate(s.baudRate))
        failDevice(ErrCannotSetState, QStringLiteral("%1 baud").arg(s.baudRate));
    // QSerialPort's data sizes run from 5 to 8, so 4 is refused before the cast.
    if (s.dataBits < 5 || !m_port.setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits))) {
        if (s.dataBits < 5)
            throw vb::Error(ErrCannotSetState,
                            QStringLiteral("COM%1 (%2) cannot take %3 data bits: the serial "
                                           "driver supports 5 to 8")
                                .arg(m_number)
                                .arg(m_openPath)
                                .arg(s.dataBits));
        failDevice(ErrCannotSetState, QStringLiteral("%1 data bits").arg(s.dataBits));
    }
    if (!m_port.setParity(s.parity)) failDevice(ErrCannotSetState, parityName(s.parity));
    // Serial drivers know one or two stop bits; a UART sends 1.5 when asked
    // for two with 5 data bits, and 1.5 exists with no other data length.
    if (s.stopBitsTimesTen == 15 && s.dataBits != 5)
        throw vb::Error(ErrCannotSetState,
                        QStringLiteral("COM%1 (%2) cannot take 1.5 stop bits with %3 data bits: "
                                       "1.5 stop bits go with 5 data bits only")
                            .arg(m_number)
                            .arg(m_openPath)
                            .arg(s.dataBits));
    // Any value other than 10 maps to TwoStop, so 15 and 20 are sent the same way.
    const auto stop = s.stopBitsTimesTen == 10 ? QSerialPort::OneStop : QSerialPort::TwoStop;
    if (!m_port.setStopBits(stop))
        failDevice(ErrCannotSetState,
                   QStringLiteral("%1 stop bits")
                       .arg(s.stopBitsTimesTen == 15 ? QStringLiteral("1.5")
                                                     : QString::number(s.stopBitsTimesTen / 10)));
    // Flow control is always switched off, which leaves the RTS line to setRTSEnable.
    if (!m_port.setFlowControl(QSerialPort::NoFlowControl))
        failDevice(ErrCannotSetState, QStringLiteral("switching flow control off"));
}

void CommPort::applyRts() {
    // A pseudo-terminal's refusal is dropped along with its error; a refusal from any other device
    // throws.
    if (m_port.setRequestToSend(m_rts)) return;
    if (isPseudoTerminal(m_openPath)) {
        m_port.clearError();
        return;
    }
    failDevice(ErrCannotSetState, QStringLiteral("the RTS line"));
}

void CommPort::pullFromDevice() {
    // Without an event loop turn the port only sees what the system holds when
    // asked; a zero wait takes it in without blocking.
    m_port.waitForReadyRead(0);
    // A zero wait that finds nothing reports a timeout. That is not a failure, and clearing it
    // keeps it from reaching checkRead.
    if (m_port.error() == QSerialPort::TimeoutError) m_port.clearError();
    closeLostDevice();
}

// A device that hangs up or goes away fails every read at once, and its
// notifier keeps waking the event loop: the port closes as soon as control
// is back outside the serial port's own code.
void CommPort::noticeError(QSerialPort::SerialPortError error) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError) return;
    // Only the first error while the port is open records a reason.
    if (!m_port.isOpen() || !m_lostReason.isEmpty()) return;
    pollfd p{static_cast<int>(m_port.handle()), POLLIN, 0};
    // Polling the handle with a zero timeout tells a hang-up apart from other errors.
    const bool hungUp = ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    m_lostReason =
        QStringLiteral("COM%1 (%2) was lost: %3")
            .arg(m_number)
            .arg(m_openPath, hungUp ? QStringLiteral("the device hung up") : m_port.errorString());
    QMetaObject::invokeMethod(this, &CommPort::closeLostDevice, Qt::QueuedConnection);
}

void CommPort::closeLostDevice() {
    // Does nothing unless noticeError recorded a reason and the port is still open, so it can run
    // both from the queue and from a poll.
    if (m_lostReason.isEmpty() || !m_port.isOpen()) return;
    m_port.close();
    m_port.clearError();
    m_unread.clear();
    setLineCut(false);
}

QString CommPort::Input() {
    if (!m_port.isOpen()) throw vb::Error(ErrPortNotOpen, QStringLiteral("Port is not open"));
    if (!m_unread.isEmpty()) {
        // An m_inputLen of 0 takes everything. Pushed-back text is served on its own, so with
        // m_inputLen 4 and "ab" waiting the call returns "ab".
        const qsizetype n = m_inputLen == 0 ? m_unread.size() : m_inputLen;
        // Latin-1 maps each byte to one character, so Unread's toLatin1 gives the same bytes back.
        const QString out = QString::fromLatin1(m_unread.left(n));
        m_unread.remove(0, qMin(n, m_unread.size()));
        return out;
    }
    // The device is asked only when the port holds fewer bytes than wanted.
    if (m_inputLen == 0 || m_port.bytesAvailable() < m_inputLen) pullFromDevice();
    if (!m_port.isOpen()) throw vb::Error(ErrDeviceUnavailable, m_lostReason);
    const QByteArray bytes = m_inputLen == 0 ? m_port.readAll() : m_port.read(m_inputLen);
    // An empty read throws only if the port has an error; otherwise it returns an empty string.
    if (bytes.isEmpty()) checkRead();
    return QString::fromLatin1(bytes);
}

void CommPort::checkRead() {
    if (m_port.error() == QSerialPort::NoError) return;
    const QString why = m_port.errorString();
    m_port.clearError();
    throw vb::Error(ErrDeviceUnavailable,
                    QStringLiteral("COM%1 cannot be read: %2").arg(m_number).arg(why));
}

qsizetype CommPort::AppendInput(QString &text, qsizetype max) {
    // A negative max takes everything, pushed-back text included; takeAll throws on a closed port.
    if (max < 0) {
        const QByteArray all = takeAll();
        text.append(QLatin1StringView(all));
        return all.size();
    }
    if (!m_port.isOpen()) throw vb::Error(ErrPortNotOpen, QStringLiteral("Port is not open"));
    if (max == 0) return 0;
    // Pushed-back text is served on its own, at most max characters of it.
    if (!m_unread.isEmpty()) {
        const qsizetype n = qMin(max, m_unread.size());
        text.append(QLatin1StringView(m_unread.constData(), n));
        m_unread.remove(0, n);
        return n;
    }
    if (m_port.bytesAvailable() == 0) pullFromDevice();
    if (!m_port.isOpen()) throw vb::Error(ErrDeviceUnavailable, m_lostReason);
    const qint64 n = qMin<qint64>(max, m_port.bytesAvailable());
    m_chunk.resize(n);
    const qint64 got = n > 0 ? m_port.read(m_chunk.data(), n) : 0;
    if (got > 0) text.append(QLatin1StringView(m_chunk.constData(), got));
    // A flood passed through leaves no megabyte behind.
    if (m_chunk.capacity() > (1 << 16)) m_chunk = QByteArray();
    if (got > 0) return got;
    checkRead();
    return 0;
}

QByteArray CommPort::takeAll() {
    if (!m_port.isOpen()) throw vb::Error(ErrPortNotOpen, QStringLiteral("Port is not open"));
    // Pushed-back text comes first, followed by what the device holds.
    QByteArray out = std::exchange(m_unread, {});
    pullFromDevice();
    // The pull may have closed a lost device, but the pushed-back text is still returned.
    if (m_port.isOpen()) out += m_port.readAll();
    return out;
}

QString CommPort::InputAll() {
    return QString::fromLatin1(takeAll());
}

void CommPort::Unread(const QString &text) {
    // The text is prepended so it is read before anything else; on a closed port it is dropped.
    if (m_port.isOpen()) m_unread.prepend(text.toLatin1());
}

bool CommPort::WaitInput(int msecs) {
    if (!m_port.isOpen()) return false;
    // If anything is already waiting, the call answers at once without waiting.
    if (!m_unread.isEmpty() || m_port.bytesAvailable() > 0) return true;
    // A negative wait counts as zero.
    const bool got = m_port.waitForReadyRead(qMax(0, msecs));
    if (!got) m_port.clearError();
    closeLostDevice();
    return got && m_port.isOpen() && m_port.bytesAvailable() > 0;
}

double CommPort::CharMs() const {
    // Worked out from the stored settings text on each call, and throws just as ParseSettings
    // does.
    return serial::CharMs(ParseSettings(m_settings));
}

void CommPort::close() {
    // The pushed-back text is cleared even when the port is already closed.
    m_unread.clear();
    if (!m_port.isOpen()) return;
    m_port.clearError();
    m_port.close();
    const auto err = m_port.error();
    // An error left by closing is reported after the port has closed.
    if (err != QSerialPort::NoError) {
        const QString why = m_port.errorString();
        m_port.clearError();
        throw vb::Error(ErrCannotSetState,
                        QStringLiteral("COM%1 cannot be closed: %2").arg(m_number).arg(why));
    }
}

QString CommPort::devicePath() const {
    // When open, returns the path in use; when closed, the path an opening would use now.
    return m_port.isOpen() ? m_openPath : DevicePath(m_number);
}

QString MemoryPort::Input() {
    // An inputLen of 0 or less takes all that waits; with 10 bytes, 7 already read and inputLen 5,
    // the call gives 3 characters.
    const qsizetype n =
        inputLen <= 0 ? m_data.size() - m_pos : qMin<qsizetype>(inputLen, m_data.size() - m_pos);
    const QString out = QString::fromLatin1(m_data.constData() + m_pos, n);
    m_pos += n;
    return out;
}

qsizetype MemoryPort::AppendInput(QString &text, qsizetype max) {
    const qsizetype waiting = m_data.size() - m_pos;
    // A negative max takes all that waits.
    const qsizetype n = max < 0 ? waiting : qMin(max, waiting);
    text.append(QLatin1StringView(m_data.constData() + m_pos, n));
    m_pos += n;
    return n;
}

QString MemoryPort::InputAll() {
    const QString out = QString::fromLatin1(m_data.constData() + m_pos, m_data.size() - m_pos);
    m_pos = m_data.size();
    return out;
}

void MemoryPort::feed(const QByteArray &bytes) {
    // What was read goes, so that a port fed line by line stays small.
    if (m_pos == m_data.size()) {
        m_data.resize(0);
        m_pos = 0;
    }
    m_data.append(bytes);
}

void MemoryPort::Unread(const QString &text) {
    // The read bytes are dropped and the text is placed before what still waits.
    m_data = text.toLatin1() + m_data.mid(m_pos);
    m_pos = 0;
}

void MemoryPort::setInBufferCount(int count) {
    if (count != 0)
        throw vb::Error(ErrInvalidPropertyValue,
                        QStringLiteral("The receive buffer count can only be set to 0"));
    // discarded receives what pending() gives before the buffer is emptied.
    discarded(pending());
    m_data.clear();
    m_pos = 0;
}

} // namespace serial
