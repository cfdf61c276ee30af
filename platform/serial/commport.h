#pragma once
// A serial port with the operations of the toolkit's communications control:
// port number, settings text ("9600,N,8,1"), read length, RTS, receive-buffer
// count, open state, input and close.
//
// Port number N is the device named by the per-user setting qorRtWits /
// Ports / Com<N>, default /dev/ttyS<N-1>; the device is opened by its full
// path, so pseudo-terminals and symbolic links to them work too.
//
// Failures throw vb::Error with a description the user can act on.

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <cstdint>

namespace serial {

// Error numbers of the communications control.
enum CommError : int {
    ErrInvalidPropertyValue = 380,
    ErrInvalidPortNumber = 8002,
    ErrPortAlreadyOpen = 8005,
    ErrDeviceUnavailable = 8010,
    ErrCannotSetState = 8015,
    ErrPortNotOpen = 8018,
};

// Parsed form of a settings text.
struct LineSettings {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    int dataBits = 8;
    // 10 = one, 15 = one and a half, 20 = two.
    int stopBitsTimesTen = 10;
};

// Parses "baud,parity,data,stop": baud a positive whole number, parity one of
// E O N M S (either case), data bits 4..8, stop bits 1, 1.5 or 2. Blanks
// around a field are allowed. Throws ErrInvalidPropertyValue otherwise.
LineSettings ParseSettings(const QString &text);

// The device path of port number n (per-user setting or /dev/ttyS<n-1>).
QString DevicePath(int n);

// Milliseconds one character takes on a line with these settings (start
// bit, data bits, parity bit, stop bits).
double CharMs(const LineSettings &s);

// What a line reader needs of a port; the in-memory port implements it too.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Up to the read length of what has arrived (one byte per character);
    // empty when nothing waits. Throws when the port cannot be read.
    virtual QString Input() = 0;
    // Appends up to max characters of what has arrived to text, whatever the
    // read length, and returns how many (0 when nothing waits): what that many
    // one-character reads would give, without a string for each. A negative
    // max takes everything. Throws when the port cannot be read.
    virtual qsizetype AppendInput(QString &text, qsizetype max) = 0;
    // Everything that has arrived, whatever the read length.
    virtual QString InputAll() = 0;
    // Puts characters back in front of the receive buffer: the begun line
    // waits there for its rest, and emptying the buffer discards it too.
    virtual void Unread(const QString &text) = 0;
    // Blocks up to msecs until something can be read; false on time-out.
    virtual bool WaitInput(int msecs) = 0;
    // Setting 0 empties the receive buffer.
    virtual void setInBufferCount(int count) = 0;
    // Milliseconds one character takes on the line; 0 when everything that
    // will come is there already.
    virtual double CharMs() const { return 0; }

    // The receive buffer was emptied in the middle of a line: what arrives
    // next, up to its carriage return, is the tail of that line.
    bool lineCut() const { return m_lineCut; }
    void setLineCut(bool cut) { m_lineCut = cut; }

protected:
    // Called with what an emptying throws away.
    void discarded(const QByteArray &bytes);

private:
    bool m_lineCut = false;
};

class CommPort : public QObject, public LineSource {
    Q_OBJECT
public:
    explicit CommPort(QObject *parent = nullptr);
    ~CommPort() override;

    int16_t CommPortNumber() const { return m_number; }
    // 1..255; a different number on an open port is refused.
    void setCommPort(int16_t number);

    QString Settings() const { return m_settings; }
    // Checked at once; applied to the device at open, or at once when open.
    void setSettings(const QString &text);

    // Characters per Input; 0 = everything that waits.
    int InputLen() const { return m_inputLen; }
    void setInputLen(int length);

    bool RTSEnable() const { return m_rts; }
    void setRTSEnable(bool on);

    // Characters waiting in the receive buffer. Only 0 may be set: it empties
    // the buffer (nothing to do on a closed port).
    int InBufferCount();
    void setInBufferCount(int count) override;

    bool PortOpen() const;
    // true opens (ErrPortAlreadyOpen when open), false closes.
    void setPortOpen(bool open);

    QString Input() override;
    qsizetype AppendInput(QString &text, qsizetype max) override;
    QString InputAll() override;
    void Unread(const QString &text) override;
    bool WaitInput(int msecs) override;
    double CharMs() const override;

    // Closes when open; a failing close throws.
    void close();

    // The device path used by the last open (or the one the number maps to).
    QString devicePath() const;

    // Why the device went away while the port was open (hung up, unplugged,
    // read failing); empty when it did not. The port closes itself then, so
    // PortOpen turns false; the next successful open clears it.
    QString lostReason() const { return m_lostReason; }

private:
    void applySettings(const LineSettings &s);
    void applyRts();
    [[noreturn]] void failDevice(int number, const QString &what);
    void pullFromDevice();
    void noticeError(QSerialPort::SerialPortError error);
    void closeLostDevice();
    // Throws when the last read failed.
    void checkRead();
    // What InputAll gives, as bytes.
    QByteArray takeAll();

    QSerialPort m_port;
    int16_t m_number = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_inputLen = 0;
    bool m_rts = false;
    QString m_openPath;
    // Characters put back by Unread; read before the device's.
    QByteArray m_unread;
    // Bytes on their way from the device into a caller's text.
    QByteArray m_chunk;
    QString m_lostReason;
};

// A port that reads from a byte string held in memory: tests, the fuzz target
// and the benchmarks feed the line reader through it.
class MemoryPort : public LineSource {
public:
    MemoryPort() = default;
    explicit MemoryPort(QByteArray data) : m_data(std::move(data)) {}
    void feed(const QByteArray &bytes);
    QByteArray pending() const { return m_data.mid(m_pos); }
    int inputLen = 1;

    QString Input() override;
    qsizetype AppendInput(QString &text, qsizetype max) override;
    QString InputAll() override;
    void Unread(const QString &text) override;
    bool WaitInput(int) override { return m_pos < m_data.size(); }
    void setInBufferCount(int count) override;

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
};

} // namespace serial
