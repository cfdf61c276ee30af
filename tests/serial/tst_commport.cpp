// The serial port layer on a pseudo-terminal pair.

#include "forms/vb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "serial/commport.h"
#include "tempenv.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QtTest>
#include <cstdio>
#include <unistd.h>

using serial::CommPort;

namespace {

// Runs f and returns the error it throws (number 0 when it throws nothing).
template <class F> vb::Error errorOf(F &&f) {
    // Only vb::Error is caught; any other exception passes through to the test.
    try {
        f();
    } catch (const vb::Error &e) {
        return e;
    }
    // Number 0 stands for "nothing thrown", so callers can compare numbers without a second flag.
    return vb::Error(0, QString());
}

// What f writes on standard error.
template <class F> QString stderrOf(F &&f) {
    QTemporaryFile capture;
    // If the temporary file cannot open, a non-empty marker is returned, so a row expecting
    // silence fails instead of passing.
    if (!capture.open()) return QStringLiteral("<no capture>");
    // Flushing first keeps text already buffered for standard error out of the capture.
    std::fflush(stderr);
    // Descriptor 2 is saved so it can be put back after f; dup2 then points standard error at the
    // capture file.
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    f();
    // This flush pushes f's buffered output into the file before descriptor 2 is restored.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // Descriptor 2 shared the capture file's offset, which now sits at the end, so reading needs a
    // seek to the start.
    capture.seek(0);
    return QString::fromLocal8Bit(capture.readAll());
}

} // namespace

class TestCommPort : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh environment and pseudo-terminal; cleanup drops them in reverse order.
    void init() {
        env = std::make_unique<TempEnv>();
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
        // Port 3 is mapped to the pseudo-terminal, so every test that opens port 3 reaches the
        // device end the test writes to.
        settings::SaveSetting("qorRtWits", "Ports", "Com3", pty->devicePath());
    }
    void cleanup() {
        pty.reset();
        env.reset();
    }

    void parseSettings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("data");
        QTest::addColumn<int>("stop");
        // The stop column holds stop bits times ten, so "1" is 10, "1.5" is 15 and "2" is 20,
        // compared as integers.
        QTest::newRow("default") << "9600,N,8,1" << 9600 << int(QSerialPort::NoParity) << 8 << 10;
        QTest::newRow("even 7 1.5")
            << "19200,E,7,1.5" << 19200 << int(QSerialPort::EvenParity) << 7 << 15;
        QTest::newRow("odd lower") << "110,o,4,2" << 110 << int(QSerialPort::OddParity) << 4 << 20;
        QTest::newRow("mark") << "300,M,5,1" << 300 << int(QSerialPort::MarkParity) << 5 << 10;
        QTest::newRow("space, blanks")
            << " 56000 , S , 6 , 2 " << 56000 << int(QSerialPort::SpaceParity) << 6 << 20;
    }
    void parseSettings() {
        QFETCH(QString, text);
        QFETCH(int, baud);
        QFETCH(int, parity);
        QFETCH(int, data);
        QFETCH(int, stop);
        const auto s = serial::ParseSettings(text);
        QCOMPARE(s.baudRate, baud);
        QCOMPARE(int(s.parity), parity);
        QCOMPARE(s.dataBits, data);
        QCOMPARE(s.stopBitsTimesTen, stop);
    }

    // The hint is a phrase that the error description must contain; field-count errors name the
    // expected form "9600,N,8,1".
    void badSettings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("empty") << ""
                               << "9600,N,8,1";
        QTest::newRow("three fields") << "9600,N,8"
                                      << "9600,N,8,1";
        QTest::newRow("five fields") << "9600,N,8,1,1"
                                     << "9600,N,8,1";
        QTest::newRow("baud letters") << "fast,N,8,1"
                                      << "baud rate";
        QTest::newRow("baud negative") << "-9600,N,8,1"
                                       << "baud rate";
        QTest::newRow("baud zero") << "0,N,8,1"
                                   << "baud rate";
        QTest::newRow("baud fraction") << "9600.5,N,8,1"
                                       << "baud rate";
        QTest::newRow("parity word") << "9600,None,8,1"
                                     << "parity";
        QTest::newRow("parity X") << "9600,X,8,1"
                                  << "parity";
        QTest::newRow("data 9") << "9600,N,9,1"
                                << "data bits";
        QTest::newRow("data 3") << "9600,N,3,1"
                                << "data bits";
        QTest::newRow("stop 3") << "9600,N,8,3"
                                << "stop bits";
        // "1.50" is refused although it equals 1.5, so the stop-bit field is taken by its
        // spelling.
        QTest::newRow("stop 1.50") << "9600,N,8,1.50"
                                   << "stop bits";
    }
    void badSettings() {
        QFETCH(QString, text);
        QFETCH(QString, hint);
        CommPort port;
        const vb::Error e = errorOf([&] { port.setSettings(text); });
        QCOMPARE(e.number(), int(serial::ErrInvalidPropertyValue));
        QVERIFY2(e.description().contains(hint), qPrintable(e.description()));
        // A refused text leaves the earlier settings, here the default of a new port.
        QCOMPARE(port.Settings(), QStringLiteral("9600,N,8,1")); // kept
    }

    // Ports without a [Ports] entry map to /dev/ttyS with one less, so 1 gives ttyS0 and 4 gives
    // ttyS3; 3 has the entry saved in init.
    void devicePathDefault() {
        QCOMPARE(serial::DevicePath(1), QStringLiteral("/dev/ttyS0"));
        QCOMPARE(serial::DevicePath(4), QStringLiteral("/dev/ttyS3"));
        QCOMPARE(serial::DevicePath(3), pty->devicePath());
    }

    // The port map as a user writes it by hand: only [Ports] ComN= counts, and
    // any other spelling of it is named on standard error.
    void devicePathKeyCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("says");
        const QString device = QStringLiteral("/dev/ttyUSB0");
        QTest::newRow("as asked") << "[Ports]\nCom1=/dev/ttyUSB0\n" << device << QString();
        QTest::newRow("both lower") << "[ports]\ncom1=/dev/ttyUSB0\n"
                                    << "/dev/ttyS0"
                                    << "has [ports] com1= but no [Ports] Com1=";
        QTest::newRow("key lower") << "[Ports]\ncom1=/dev/ttyUSB0\n"
                                   << "/dev/ttyS0"
                                   << "has [Ports] com1= but no [Ports] Com1=";
        QTest::newRow("section upper") << "[PORTS]\nCom1=/dev/ttyUSB0\n"
                                       << "/dev/ttyS0"
                                       << "has [PORTS] Com1= but no [Ports] Com1=";
        // Only Com1 is asked for, so a misspelled com2 is not mentioned.
        QTest::newRow("other port") << "[ports]\ncom2=/dev/ttyUSB0\n"
                                    << "/dev/ttyS0" << QString();
    }
    void devicePathKeyCase() {
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(QString, says);
        // The file is truncated, so the Com3 entry from init is gone and only the row's text
        // remains.
        QFile file(settings::settingsFile(QStringLiteral("qorRtWits")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        QString result;
        const QString err = stderrOf([&] { result = serial::DevicePath(1); });
        QCOMPARE(result, path);
        if (says.isEmpty()) {
            QVERIFY2(err.isEmpty(), qPrintable(err));
        } else {
            QVERIFY2(err.contains(says), qPrintable(err));
            QVERIFY2(err.contains(file.fileName()), qPrintable(err));
            // The message also names the file, calls the lookup case-sensitive, and gives the
            // fallback path.
            QVERIFY2(err.contains("case-sensitive") && err.contains("using /dev/ttyS0"),
                     qPrintable(err));
        }
    }

    void openReadAndEmpty() {
        CommPort port;
        port.setCommPort(3);
        port.setSettings("9600,N,8,1");
        port.setInputLen(1);
        port.setRTSEnable(true); // no modem lines on a pseudo-terminal: counts as done
        // Emptying the buffer of a closed port is accepted.
        port.setInBufferCount(0);
        QVERIFY(!port.PortOpen());
        port.setPortOpen(true);
        QVERIFY(port.PortOpen());
        QCOMPARE(port.devicePath(), pty->devicePath());
        QCOMPARE(port.Input(), QString()); // nothing waits

        // The explicit length 5 keeps the NUL and what follows it. With InputLen 1, reads give
        // "A", then the NUL, and then InputLen 0 gives the remaining three bytes "B\r\n".
        QVERIFY(pty->write(QByteArray("A\0B\r\n", 5)));
        // Bytes reach the port asynchronously, so the count is polled until it reaches 5 or the
        // timeout passes.
        QTRY_COMPARE(port.InBufferCount(), 5);
        QCOMPARE(port.Input(), QStringLiteral("A"));
        QCOMPARE(port.Input(), QString(QChar(0)));
        port.setInputLen(0);
        QCOMPARE(port.Input(), QStringLiteral("B\r\n"));

        QVERIFY(pty->write("more\r\n"));
        QTRY_COMPARE(port.InBufferCount(), 6);
        // Zero discards the six waiting bytes; any other value is refused, as the check with 3
        // below shows.
        port.setInBufferCount(0);
        QCOMPARE(port.InBufferCount(), 0);
        QCOMPARE(port.Input(), QString());

        // An open port takes new settings and refuses another port number.
        port.setSettings("19200,N,8,2");
        QCOMPARE(port.Settings(), QStringLiteral("19200,N,8,2"));
        // Setting the same number on an open port is accepted; only a different number is refused.
        port.setCommPort(3);
        QCOMPARE(errorOf([&] { port.setCommPort(4); }).number(), int(serial::ErrPortAlreadyOpen));
        QCOMPARE(errorOf([&] { port.setPortOpen(true); }).number(),
                 int(serial::ErrPortAlreadyOpen));
        QCOMPARE(port.CommPortNumber(), int16_t(3));
        QCOMPARE(errorOf([&] { port.setInBufferCount(3); }).number(),
                 int(serial::ErrInvalidPropertyValue));

        port.setPortOpen(false);
        QVERIFY(!port.PortOpen());
        // After closing, Input throws rather than returning empty text.
        QCOMPARE(errorOf([&] { port.Input(); }).number(), int(serial::ErrPortNotOpen));
        port.setInBufferCount(0); // nothing to empty on a closed port
        port.close();             // closing a closed port is harmless
    }

    void waitInputIsBounded() {
        CommPort port;
        port.setCommPort(3);
        port.setPortOpen(true);
        QElapsedTimer t;
        t.start();
        // With nothing written, WaitInput returns false; the 90 ms floor leaves slack for timer
        // granularity on the 100 ms wait.
        QVERIFY(!port.WaitInput(100));
        QVERIFY(t.elapsed() >= 90);
        QVERIFY(pty->write("x"));
        // A byte already written makes WaitInput return true well inside its 2000 ms limit.
        QVERIFY(port.WaitInput(2000));
        QCOMPARE(port.Input(), QStringLiteral("x"));
    }

    void deviceCannotTake_data() {
        QTest::addColumn<QString>("settingsText");
        QTest::addColumn<QString>("what");
        QTest::newRow("4 data bits") << "9600,N,4,1"
                                     << "4 data bits";
        QTest::newRow("1.5 stop bits") << "9600,N,8,1.5"
                                       << "1.5 stop bits";
        // A pseudo-terminal always carries 8 bits without parity.
        QTest::newRow("7 data bits") << "9600,N,7,1"
                                     << "7 data bits";
        QTest::newRow("even parity") << "9600,E,8,1"
                                     << "even parity";
    }
    void deviceCannotTake() {
        QFETCH(QString, settingsText);
        QFETCH(QString, what);
        CommPort port;
        port.setCommPort(3);
        // These texts parse, so they are only refused when opening applies them to the device.
        port.setSettings(settingsText); // well-formed: accepted until the device is asked
        const vb::Error e = errorOf([&] { port.setPortOpen(true); });
        QCOMPARE(e.number(), int(serial::ErrCannotSetState));
        QVERIFY2(e.description().contains(what), qPrintable(e.description()));
        QVERIFY2(e.description().contains(pty->devicePath()), qPrintable(e.description()));
        QVERIFY(!port.PortOpen());
        // The same settings on an open port are refused and the port stays open.
        port.setSettings("9600,N,8,1");
        port.setPortOpen(true);
        QCOMPARE(errorOf([&] { port.setSettings(settingsText); }).number(),
                 int(serial::ErrCannotSetState));
        QVERIFY(port.PortOpen());
    }

    void missingDevice() {
        // Com2 points at a path inside the temporary environment that is never created.
        settings::SaveSetting("qorRtWits", "Ports", "Com2", env->path("no-such-device"));
        CommPort port;
        port.setCommPort(2);
        const vb::Error e = errorOf([&] { port.setPortOpen(true); });
        QCOMPARE(e.number(), int(serial::ErrDeviceUnavailable));
        QVERIFY2(e.description().contains("no-such-device"), qPrintable(e.description()));
        QVERIFY(!port.PortOpen());
        // Port numbers start at 1, so 0 is refused even on a closed port.
        QCOMPARE(errorOf([&] { port.setCommPort(0); }).number(), int(serial::ErrInvalidPortNumber));
    }

    void deviceVanishes() {
        CommPort port;
        port.setCommPort(3);
        port.setInputLen(1);
        port.setPortOpen(true);
        QVERIFY(pty->write("1,2"));
        QTRY_COMPARE(port.InBufferCount(), 3);
        // The test's own handle on the device end is dropped first, so closing the master leaves
        // only the port holding the device.
        pty->closeSlave();
        pty->closeMaster();
        // What was received stays readable; then reads find nothing or fail,
        // promptly, the port closes itself and says why, and it does not
        // reopen by itself.
        QCOMPARE(port.Input(), QStringLiteral("1"));
        QElapsedTimer t;
        t.start();
        // Ten rounds of Input and a 50 ms wait take about 500 ms; the 2000 ms bound shows that no
        // call blocks for long after the hang-up.
        for (int i = 0; i < 10; ++i) {
            // Input may throw once the loss is found; the error is swallowed so the loop keeps
            // probing.
            try {
                port.Input();
            } catch (const vb::Error &) {
            }
            port.WaitInput(50);
        }
        QVERIFY(t.elapsed() < 2000);
        QVERIFY(!port.PortOpen());
        QVERIFY2(port.lostReason().contains(pty->devicePath()), qPrintable(port.lostReason()));
        // Emptying and closing are still accepted on a port that closed itself.
        port.setInBufferCount(0);
        port.close();
        QVERIFY(!port.PortOpen());
        // A device there again opens as before, and the reason is gone.
        PtyPair back;
        // The new pair has its own device path, so Com3 is remapped before reopening.
        settings::SaveSetting("qorRtWits", "Ports", "Com3", back.devicePath());
        port.setPortOpen(true);
        QVERIFY(port.lostReason().isEmpty());
    }

private:
    // Both are held by pointer so that init and cleanup can build and drop them around each test.
    std::unique_ptr<TempEnv> env;
    std::unique_ptr<PtyPair> pty;
};

QTEST_GUILESS_MAIN(TestCommPort)
#include "tst_commport.moc"
