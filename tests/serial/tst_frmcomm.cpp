// Acquisition: the line path on its own (no port), and the acquisition window
// polling a pseudo-terminal pair.

#include "cData.h"
#include "frmComm.h"
#include "frmPortSetup.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "ovixConnect.h"
#include "ptypair.h"
#include "scriptedresponder.h"
#include "windowfixture.h"

#include "profile/settings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace mMonitor;

namespace {

QStringList fieldsOf(const std::vector<QString> &v) {
    QStringList out;
    for (size_t i = 1; i < v.size(); ++i)
        out << v[i];
    return out;
}

// The current instrument after OK: channels named A, B, C..., buffers and host items built.
void setInstrument(int channels, int16_t separator = 44, int16_t interval = 1) {
    gCurInstrument = std::make_shared<cInstrument>();
    gCurInstrument->setInterval(interval);
    std::vector<ChannelDef> defs(static_cast<size_t>(channels));
    for (size_t i = 0; i < defs.size(); ++i)
        defs[i].DataName = QString(QChar('A' + int(i)));
    SetUpChannels(defs);
    gPort.DataSeperator = separator;
    gCommSettings = QStringLiteral("9600,N,8,1");
}

QStringList values() {
    QStringList out;
    for (int i = 1; i <= gChannelCount; ++i) {
        const auto &b = gChannelBuffers[static_cast<size_t>(i)];
        out << (b ? b->GetData() : QStringLiteral("<none>"));
    }
    return out;
}

void setValues(const QStringList &v) {
    for (int i = 0; i < v.size(); ++i)
        gChannelBuffers[static_cast<size_t>(i) + 1]->SetData(v[i]);
}

void tick(frmComm &f) {
    emit f.DataComingTimer.fired();
}

// One poll that reads this line: it is waiting in the port when the tick runs.
bool pollLine(frmComm &f, PtyPair &pty, const QByteArray &line) {
    if (!pty.write(line)) return false;
    QElapsedTimer waited;
    waited.start();
    while (f.Comm1.InBufferCount() < line.size()) {
        if (waited.elapsed() > 5000) return false;
        QTest::qWait(5);
    }
    tick(f);
    return true;
}

// The box about the port that the user sees now, if any.
QMessageBox *portNotice() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QMessageBox *>(w);
            b && b->isVisible() && b->text().startsWith("Please check communication port!"))
            return b;
    return nullptr;
}

} // namespace

class TestFrmComm : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fx = std::make_unique<ovixtest::WindowFixture>();
        pty = std::make_unique<PtyPair>();
        QVERIFY(pty->isValid());
        ResetSharedStateForTests();
        // Com1 leads nowhere, so no test opens a real serial port by accident.
        settings::SaveSetting("qorRtWits", "Ports", "Com1", fx->path("no-device"));
        settings::SaveSetting("qorRtWits", "Ports", "Com3", pty->devicePath());
        settings::SaveSetting("qorRtWits", "Comm", "SerialPort", "3");
    }
    void cleanup() {
        const bool closed = ovixtest::WindowFixture::closeWindows();
        ResetSharedStateForTests();
        pty.reset();
        fx.reset();
        QVERIFY(closed);
    }

    // ---- the line path without a port ----

    void linePath_data() {
        QTest::addColumn<int>("separator");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("comma") << 44 << "12.5,3400,-0.8\r" << QStringList{"12.5", "3400", "-0.8"};
        QTest::newRow("space") << 32 << "1.5 2.5 3.5\r" << QStringList{"1.5", "2.5", "3.5"};
        QTest::newRow("space line, comma sep") << 44 << "1.5 2.5 3.5\r" << QStringList{"1.52.53.5"};
        QTest::newRow("tab") << 9 << "1\t2\r" << QStringList{"1", "2"};
        QTest::newRow("unit letters") << 44 << "12.5V,7\r" << QStringList{"12.5", "7"};
        QTest::newRow("letters only") << 44 << "abc,7\r" << QStringList{"", "7"};
        QTest::newRow("trailing comma") << 44 << "1,2,\r" << QStringList{"1", "2,"};
        QTest::newRow("leading comma") << 44 << ",5\r" << QStringList{"", "5"};
        QTest::newRow("double comma") << 44 << "1,,2\r" << QStringList{"1", "", "2"};
        QTest::newRow("comma alone") << 44 << ",\r" << QStringList{","};
        QTest::newRow("date and time")
            << 44 << "12/17/26,03:32:59\r" << QStringList{"12/17/26", "03:32:59"};
        QTest::newRow("NUL bytes")
            << 44 << QString::fromLatin1("1\0,\0002\r", 6) << QStringList{"1", "2"};
        QTest::newRow("CR alone") << 44 << "\r" << QStringList{};
        QTest::newRow("empty") << 44 << "" << QStringList{};
        QTest::newRow("separator 500 is NUL")
            << 500 << QString::fromLatin1("1\0002\r", 4) << QStringList{"1", "2"};
    }
    void linePath() {
        QFETCH(int, separator);
        QFETCH(QString, raw);
        QFETCH(QStringList, fields);
        gPort.DataSeperator = static_cast<int16_t>(separator);
        const QChar sep = frmComm::SeparatorChar();
        const QString line = frmComm::FilterLine(raw, sep);
        QCOMPARE(fieldsOf(frmComm::StringParse(line, QString(sep))), fields);
        // Element 0 exists and stays empty; no text gives no elements at all.
        const auto parsed = frmComm::StringParse(line, sep);
        if (!line.isEmpty())
            QCOMPARE(parsed.at(0), QString());
        else
            QVERIFY(parsed.empty());
    }

    void distribute_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("after");
        const QStringList old{"old1", "old2", "old3"};
        QTest::newRow("three fields") << "1,2,3" << QStringList{"1", "2", "3"};
        QTest::newRow("trailing comma") << "1,2,3," << QStringList{"1", "2", "3,"};
        QTest::newRow("empty fields kept") << ",,3" << QStringList{"", "", "3"};
        QTest::newRow("two fields") << "1,2" << old;
        QTest::newRow("four fields") << "1,2,3,4" << old;
        QTest::newRow("empty line") << "" << old;
    }
    void distribute() {
        QFETCH(QString, line);
        QFETCH(QStringList, after);
        setInstrument(3);
        setValues({"old1", "old2", "old3"});
        frmComm::DistributeRecord(line);
        QCOMPARE(values(), after);
    }

    // A new selection lets the buffers go until the next OK: a line with the
    // right count then stores nothing anywhere.
    void beforeOkStoresNothing() {
        setInstrument(3);
        setValues({"1", "2", "3"});
        const auto kept = gChannelBuffers;
        ResetInstrument();
        gCurInstrument->setUsedChannel(3); // the selection loads the instrument again
        frmComm::DistributeRecord(QStringLiteral("7,8,9"));
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(!gChannelBuffers[i]);
            QCOMPARE(kept[i]->GetData(), QString::number(i));
        }
        RefreshRTData(); // no items, no buffers: nothing to do, no crash
    }

    void readLine_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("three lines")
            << QByteArray("1,2\r\n3,4\r\n5,6\r\n") << "1,2" << QByteArray();
        QTest::newRow("nothing") << QByteArray() << "" << QByteArray();
        QTest::newRow("CR alone") << QByteArray("\r") << "" << QByteArray();
        QTest::newRow("LF first") << QByteArray("\n1,2\r\n") << "1,2" << QByteArray();
        // A begun line waits in the buffer for its rest.
        QTest::newRow("no CR") << QByteArray("1,2") << "" << QByteArray("1,2");
        QTest::newRow("begun after a line")
            << QByteArray("1,2\r\n3,4\r\n5,") << "1,2" << QByteArray("5,");
        QTest::newRow("100000 chars") << QByteArray(100000, '7') << "" << QByteArray();
        QTest::newRow("too long") << QByteArray(40000, '7') + "\r"
                                  << "" << QByteArray();
        const int longest = frmComm::kMaxLineChars;
        QTest::newRow("longest line") << QByteArray(longest, '7') + "\r\n"
                                      << QString(longest, '7') << QByteArray();
        QTest::newRow("one over the longest line") << QByteArray(longest + 1, '7') + "\r\n1,2\r\n"
                                                   << "1,2" << QByteArray();
        QTest::newRow("longest line begun after a line")
            << "1,2\r\n" + QByteArray(longest, '7') << "1,2" << QByteArray(longest, '7');
        QTest::newRow("one over the longest begun after a line")
            << "1,2\r\n" + QByteArray(longest + 1, '7') << "1,2" << QByteArray();
        QTest::newRow("noise") << QByteArray("\x01\xff\x80\x7f"
                                             "9:,\xfe\r\n",
                                             11)
                               << "9:," << QByteArray(1, '\0'); // after the LF: begun
        QTest::newRow("NUL bytes") << QByteArray("\0\0\0\r\n", 5) << "" << QByteArray();
    }
    void readLine() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        QFETCH(QByteArray, left);
        serial::MemoryPort port(bytes);
        QElapsedTimer t;
        t.start();
        QCOMPARE(frmComm::ReadLine(port, QLatin1Char(',')), line);
        // The rest of the buffer is discarded, but for a begun line.
        QCOMPARE(port.pending(), left);
        QVERIFY(t.elapsed() < 1000);
    }

    // Reads one after another, with characters arriving in between; a chunk
    // starting with '!' empties the receive buffer before it arrives.
    void linesAcrossReads_data() {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("line over two reads")
            << QList<QByteArray>{"1850", ".02,7\r\n"} << QStringList{"", "1850.02,7"};
        QTest::newRow("begun after a whole line")
            << QList<QByteArray>{"1,2\r\n18", "50.02,3\r\n"} << QStringList{"1,2", "1850.02,3"};
        QTest::newRow("whole lines between dropped")
            << QList<QByteArray>{"1,2\r\n3,4\r\n5,", "6\r\n"} << QStringList{"1,2", "5,6"};
        QTest::newRow("CR then LF later")
            << QList<QByteArray>{"1,2\r", "\n3,4\r\n"} << QStringList{"1,2", "3,4"};
        QTest::newRow("emptied mid-line: the tail is no line")
            << QList<QByteArray>{"18", "!50.02,7\r\n", "1,2\r\n"} << QStringList{"", "", "1,2"};
        QTest::newRow("tail and a line in one read")
            << QList<QByteArray>{"18", "!50.02,7\r\n1,2\r\n"} << QStringList{"", "1,2"};
        QTest::newRow("emptied at a line end")
            << QList<QByteArray>{"1,2\r\n", "!3,4\r\n"} << QStringList{"1,2", "3,4"};
        QTest::newRow("CR alone in the next read")
            << QList<QByteArray>{"1,2", "\r\n3,4\r\n"} << QStringList{"", "1,2"};
        QTest::newRow("tail of an over-long line begun after a line")
            << QList<QByteArray>{"1,2\r\n" + QByteArray(40000, '7'), "7,3\r\n4,5\r\n"}
            << QStringList{"1,2", "4,5"};
        QTest::newRow("tail of an over-long line")
            << QList<QByteArray>{QByteArray(40000, '7'), "7,3\r\n", "1,2\r\n"}
            << QStringList{"", "", "1,2"};
    }
    void linesAcrossReads() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, lines);
        serial::MemoryPort port;
        QStringList got;
        for (QByteArray chunk : chunks) {
            if (chunk.startsWith('!')) {
                port.setInBufferCount(0);
                chunk.remove(0, 1);
            }
            port.feed(chunk);
            got << frmComm::ReadLine(port, QLatin1Char(','));
        }
        QCOMPARE(got, lines);
    }

    // ---- the acquisition window on a pseudo-terminal ----

    void pollPeriod_data() {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("period");
        QTest::newRow("0 s") << 0 << 1000;
        QTest::newRow("40 s") << 40 << 40000;
        QTest::newRow("32767 s") << 32767 << 32767000;
    }
    void pollPeriod() {
        QFETCH(int, interval);
        QFETCH(int, period);
        setInstrument(3, 44, static_cast<int16_t>(interval));
        frmComm &f = frmComm::get();
        QCOMPARE(f.DataComingTimer.interval(), period);
        QVERIFY(f.DataComingTimer.enabled());
        QVERIFY(f.Comm1.PortOpen());
        QCOMPARE(f.Comm1.CommPortNumber(), int16_t(3));
        QCOMPARE(gPort.SerialPort.str(), QStringLiteral("3"));
        // A second open applies the settings to the open port and keeps it open.
        QVERIFY(f.OpenSerialPort());
        QVERIFY(f.Comm1.PortOpen());
    }

    void threeLinesAtTick() {
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(pty->write("1,2,3\r\n4,5,6\r\n7,8,9\r\n"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 21);
        tick(f);
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));
        QCOMPARE(f.Comm1.InBufferCount(), 0);
        tick(f); // an empty buffer changes nothing
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));
    }

    void unitsAndLetters() {
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(pty->write("1.5 x,abc,2\r\n"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 13);
        tick(f);
        QCOMPARE(values(), (QStringList{"1.5", "", "2"}));
        // The tick ends by refreshing the host items.
        QCOMPARE(gDataArrayUpbound, int16_t(3));
        QCOMPARE(gRTData[1]->value(), QVariant(1.5));
        QCOMPARE(gRTData[2]->value(), QVariant(QString()));
        QCOMPARE(gRTData[3]->value(), QVariant(2.0));
    }

    // A line begun when the tick reads waits for its rest: no value is cut.
    void lineBegunAtTick() {
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(pty->write("1,2,3\r\n18"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 9);
        tick(f);
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));
        QVERIFY(pty->write("50.02,6,7\r\n"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 13);
        tick(f);
        QCOMPARE(values(), (QStringList{"1850.02", "6", "7"}));
        // Start empties the buffer in the middle of a line: its tail is dropped.
        QVERIFY(pty->write("18"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 2);
        f.Comm1.setInBufferCount(0);
        QVERIFY(pty->write("50.02,8,9\r\n"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 11);
        tick(f);
        QCOMPARE(values(), (QStringList{"1850.02", "6", "7"}));
    }

    void portDigitAbsent() {
        settings::DeleteSetting("qorRtWits", "Comm", "SerialPort");
        setInstrument(3, 44, 0);
        ScriptedResponder r;
        r.expectMsgBox("Please check communication port!", dialogs::vbOK,
                       QStringLiteral("qorRTStrDll"));
        // The serial-port dialog follows the message, modally; the user cancels it.
        QTimer::singleShot(0, [] { frmPortSetup::unloadIfLoaded(); });
        frmComm &f = frmComm::get();
        r.verifyDone();
        QCOMPARE(gPort.SerialPort.str(), QStringLiteral(" "));
        QVERIFY(!f.lastOpenError().isEmpty());
        QVERIFY(!f.Comm1.PortOpen()); // Com1, the default number, leads nowhere
        QVERIFY(f.DataComingTimer.enabled());
        QCOMPARE(f.DataComingTimer.interval(), 1000);
        setValues({"1", "2", "3"});
        tick(f); // a closed port reads nothing
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));
    }

    // The host's Disconnect arrives during a yield of the tick.
    void disconnectDuringYield() {
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(pty->write("1,2,3\r\n"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 7);
        QPointer<frmComm> watch(&f);
        QTimer::singleShot(0, [] { frmComm::unloadIfLoaded(); });
        tick(f);
        QVERIFY(!frmComm::isLoaded()); // not loaded again by the rest of the tick
        QCOMPARE(values(), (QStringList{"", "", ""}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!watch);
        // A later reference loads afresh: port open again, polling again.
        frmComm &again = frmComm::get();
        QVERIFY(again.Comm1.PortOpen());
        QVERIFY(pty->write("4,5,6\r\n"));
        QTRY_COMPARE(again.Comm1.InBufferCount(), 7);
        tick(again);
        QCOMPARE(values(), (QStringList{"4", "5", "6"}));
    }

    void badInput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kept"); // a begun line waits for its rest
        QTest::newRow("binary noise") << QByteArray("\x01\xff\x80\x1b[2J\x7f\xfe\r\n", 11) << 0;
        QTest::newRow("NUL bytes") << QByteArray("\0\0\0\0\r\n", 6) << 0;
        QTest::newRow("CR alone") << QByteArray("\r") << 0;
        QTest::newRow("LF alone") << QByteArray("\n") << 1;
        QTest::newRow("no CR") << QByteArray("4,5,6") << 5;
        QTest::newRow("letters") << QByteArray("abc,def,ghi\r\n") << 0;
    }
    void badInput() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, kept);
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(pty->write("1,2,3\r\n"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 7);
        tick(f);
        QVERIFY(pty->write(bytes));
        QTRY_COMPARE(f.Comm1.InBufferCount(), bytes.size());
        QElapsedTimer t;
        t.start();
        tick(f);
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));
        QCOMPARE(f.Comm1.InBufferCount(), kept);
    }

    // 100,000 characters without a carriage return, still arriving while the
    // tick reads: the tick ends within its bound and keeps the values.
    void endlessLine() {
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(pty->write("1,2,3\r\n"));
        QTRY_COMPARE(f.Comm1.InBufferCount(), 7);
        tick(f);
        std::atomic<bool> written{false};
        std::thread writer([&] {
            pty->write(QByteArray(100000, '5'));
            written = true;
        });
        QTRY_VERIFY(f.Comm1.InBufferCount() > 0);
        QElapsedTimer t;
        t.start();
        tick(f);
        const qint64 took = t.elapsed();
        // Let the writer finish: keep emptying the device.
        QTRY_VERIFY_WITH_TIMEOUT((f.Comm1.setInBufferCount(0), written.load()), 20000);
        writer.join();
        QVERIFY2(took < 2000, qPrintable(QString::number(took)));
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));
    }

    // A slow link: the writer trickles each line at the pace of the baud
    // rate while the acquisition polls every second. Every line arrives whole.
    void slowLink_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("lineChars");
        QTest::addColumn<int>("gapMs"); // quiet time after each line
        QTest::addColumn<int>("lines");
        // A line every 1.3 s or so: a late tick still finds one whole line at most.
        QTest::newRow("600 baud, 48 characters every 1.3 s") << 600 << 48 << 500 << 6;
        QTest::newRow("110 baud, 13 characters every 1.4 s") << 110 << 13 << 200 << 4;
    }
    void slowLink() {
        QFETCH(int, baud);
        QFETCH(int, lineChars);
        QFETCH(int, gapMs);
        QFETCH(int, lines);
        setInstrument(3, 44, 0);
        gCommSettings = QStringLiteral("%1,N,8,1").arg(baud);
        frmComm &f = frmComm::get();
        QVERIFY2(f.Comm1.PortOpen(), qPrintable(f.lastOpenError()));
        const int period = f.DataComingTimer.interval();
        f.DataComingTimer.setEnabled(false); // ticked below, so each is timed
        const auto charTime = std::chrono::microseconds(10'000'000 / baud);

        std::atomic<bool> written{false};
        std::thread writer([&] {
            for (int k = 1; k <= lines; ++k) {
                // A value that a cut would shorten first, then the line number.
                QByteArray line = "1850.02," + QByteArray::number(k) + ",";
                line += QByteArray(lineChars - line.size() - 2, '0') + "\r\n";
                for (const char c : line) {
                    pty->write(QByteArray(1, c));
                    std::this_thread::sleep_for(charTime);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            }
            written = true;
        });
        QStringList seen;
        qint64 longest = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QElapsedTimer t;
            t.start();
            tick(f);
            longest = qMax(longest, t.elapsed());
            const QStringList v = values();
            if (!v.at(1).isEmpty() && (seen.isEmpty() || seen.last() != v.join(',')))
                seen << v.join(',');
        });
        // Ticks then land while lines are on their way.
        QTimer::singleShot(300, &poll, [&] { poll.start(period); });
        QTRY_VERIFY_WITH_TIMEOUT(written.load(), 60000);
        writer.join();
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty() &&
                                     seen.last().section(',', 1, 1) == QString::number(lines),
                                 3 * period);
        poll.stop();
        QStringList expected;
        for (int k = 1; k <= lines; ++k)
            expected << QStringLiteral("1850.02,%1,%2")
                            .arg(k)
                            .arg(QString(lineChars - 11 - QString::number(k).size(), '0'));
        QCOMPARE(seen, expected);
        QVERIFY2(longest < period, qPrintable(QString::number(longest)));
    }

    // The device goes away while polling (its writer closes, its node may go
    // too) and comes back under the same path: the user is told once, the
    // values keep their last value meanwhile, and polling picks the device
    // up again without any help.
    void deviceLostAndBack_data() {
        QTest::addColumn<bool>("nodeGoes");
        QTest::newRow("writer closed") << false;
        QTest::newRow("device node removed") << true;
    }
    void deviceLostAndBack() {
        QFETCH(bool, nodeGoes);
        const QString link = fx->path("ttyUSB0");
        QVERIFY(pty->linkAs(link));
        settings::SaveSetting("qorRtWits", "Ports", "Com3", link);
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(pty->write("1,2,3\r\n"));
        QTRY_VERIFY((tick(f), values() == QStringList{"1", "2", "3"}));

        ScriptedResponder r;
        r.expectMsgBox("Please check communication port!", dialogs::vbOK,
                       QStringLiteral("qorRTStrDll"));
        const QRegularExpression lost("^ovix: serial port: COM3 \\(" +
                                      QRegularExpression::escape(link) + "\\) was lost: .+");
        QTest::ignoreMessage(QtWarningMsg, lost);
        QTest::failOnWarning(lost);
        pty->closeMaster();
        // Kept, the test's own handle keeps the terminal's number taken: no
        // other program's terminal comes up under the same node meanwhile.
        if (nodeGoes) {
            pty->closeSlave();
            QVERIFY(QFile::remove(link));
        }
        QTRY_VERIFY((tick(f), !f.Comm1.PortOpen()));
        QTRY_VERIFY(r.done()); // the box, once
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 5; ++i)
            tick(f);
        QVERIFY(t.elapsed() < 2000);
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));
        QVERIFY(!f.Comm1.PortOpen());

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is open again"));
        QVERIFY(pty->reopen());
        QTRY_VERIFY((tick(f), f.Comm1.PortOpen()));
        QCOMPARE(f.Comm1.devicePath(), link);
        QVERIFY(pty->write("4,5,6\r\n"));
        QTRY_VERIFY((tick(f), values() == QStringList{"4", "5", "6"}));

        // A second loss is a new failure: told again.
        r.expectMsgBox("Please check communication port!");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was lost"));
        pty->closeMaster();
        QTRY_VERIFY((tick(f), r.done()));
        r.verifyDone();
    }

    // Lines whose field count is not the instrument's are dropped, and once
    // they keep coming the user hears of it: one line on standard error and
    // one notice naming the port, the fields and the channels. Polls that
    // read nothing neither count nor break the run; a line that fits ends
    // it, and only then is a new run told again.
    void misfitLinesAreTold_data() {
        QTest::addColumn<QByteArray>("misfit");
        QTest::addColumn<int>("fields");
        QTest::newRow("two fields for three channels") << QByteArray("1,2\r\n") << 2;
        QTest::newRow("four fields") << QByteArray("1,2,3,4\r\n") << 4;
        QTest::newRow("spaces on a comma instrument") << QByteArray("1 2 3\r\n") << 1;
    }
    void misfitLinesAreTold() {
        QFETCH(QByteArray, misfit);
        QFETCH(int, fields);
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(f.Comm1.PortOpen());
        ScriptedResponder r; // a box nobody expects fails the test
        const QString notice =
            QStringLiteral("Please check communication port!\n\nFields per line on COM3: %1; "
                           "channels of the instrument: 3. The lines are dropped.")
                .arg(fields);
        const QRegularExpression said(
            QStringLiteral("^ovix: serial port: COM3 \\(%1\\): %2 fields per line, the "
                           "instrument has 3 channels; every such line is dropped$")
                .arg(QRegularExpression::escape(pty->devicePath()))
                .arg(fields));
        QTest::failOnWarning(said);

        for (int round = 0; round < 2; ++round) {
            const QStringList kept = values();
            for (int i = 1; i < frmComm::kMisfitPolls; ++i) {
                QVERIFY(pollLine(f, *pty, misfit));
                for (int quiet = 0; quiet < 3; ++quiet)
                    tick(f);
            }
            QVERIFY(r.done());
            r.expectMsgBox(notice, dialogs::vbOK, QStringLiteral("qorRTStrDll"));
            QTest::ignoreMessage(QtWarningMsg, said);
            QVERIFY(pollLine(f, *pty, misfit));
            QVERIFY(r.done());
            // Said once while the run goes on.
            for (int i = 0; i < 2 * frmComm::kMisfitPolls; ++i)
                QVERIFY(pollLine(f, *pty, misfit));
            QCOMPARE(values(), kept);
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("lines fit the instrument's 3 channels again$"));
            QVERIFY(pollLine(f, *pty, "7,8,9\r\n"));
            QCOMPARE(values(), (QStringList{"7", "8", "9"}));
        }
        r.verifyDone();
    }

    // A notice about the port goes when what it tells of is over: the lost
    // device is back (its writer reopened behind the same link), lines fit
    // again, or the host ends the connection (Disconnect, and its release).
    void noticeGoesWithItsCause_data() {
        QTest::addColumn<bool>("lost"); // else lines that do not fit
        QTest::addColumn<QString>("end");
        QTest::newRow("lost device, back") << true << "back";
        QTest::newRow("lost device, Disconnect") << true << "Disconnect";
        QTest::newRow("lost device, Disconnect and release") << true << "release";
        QTest::newRow("misfit lines, a line fits") << false << "back";
        QTest::newRow("misfit lines, Disconnect") << false << "Disconnect";
    }
    void noticeGoesWithItsCause() {
        QFETCH(bool, lost);
        QFETCH(QString, end);
        const QString link = fx->path("ttyUSB0");
        QVERIFY(pty->linkAs(link));
        settings::SaveSetting("qorRtWits", "Ports", "Com3", link);
        setInstrument(3);
        ComPtr<iOvix> host = iOvix::create();
        frmComm &f = frmComm::get();
        QVERIFY(pollLine(f, *pty, "1,2,3\r\n"));
        QCOMPARE(values(), (QStringList{"1", "2", "3"}));

        if (lost) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was lost"));
            pty->closeMaster();
            pty->closeSlave();
            // Its node goes too, as an unplugged adapter's does: the freed
            // terminal may be handed to another program meanwhile.
            QVERIFY(QFile::remove(link));
            // No tick after the one that shows it.
            QTRY_VERIFY(portNotice() || (tick(f), portNotice()));
        } else {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("every such line is dropped$"));
            for (int i = 0; i < frmComm::kMisfitPolls; ++i)
                QVERIFY(pollLine(f, *pty, "1,2\r\n"));
            QVERIFY(portNotice());
        }
        const QPointer<QMessageBox> box = portNotice();
        if (!lost) QVERIFY(box->text().contains("Fields per line on COM3: 2;"));

        if (end == u"back") {
            if (lost) {
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is open again$"));
                QVERIFY(pty->reopen());
                QTRY_VERIFY((tick(f), f.Comm1.PortOpen()));
            } else {
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("again$"));
            }
            QVERIFY(pollLine(f, *pty, "4,5,6\r\n"));
            QCOMPARE(values(), (QStringList{"4", "5", "6"}));
        } else {
            QCOMPARE(host->Disconnect(), S_OK);
            QVERIFY(!frmComm::isLoaded());
            if (end == u"release") host.reset();
        }
        QTRY_VERIFY(!box);
        QVERIFY(!portNotice());
    }

    // Nothing else is shown (the main window hides after OK when nothing is
    // displayed): closing the box about the lost device leaves the host's
    // event loop running.
    void lostBoxKeepsTheHostLoop() {
        setInstrument(3);
        frmComm &f = frmComm::get();
        QVERIFY(f.Comm1.PortOpen());
        QString said;
        QTimer user;
        connect(&user, &QTimer::timeout, this, [&] {
            tick(f);
            if (!said.isEmpty()) return;
            QMessageBox *box = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) box = b;
            if (!box) return;
            said = box->text();
            box->button(QMessageBox::Ok)->click();
            // Still running a while later: the host ends its loop itself.
            QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(42); });
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was lost"));
        QTimer::singleShot(0, this, [&] {
            pty->closeMaster();
            user.start(20);
        });
        QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 42);
        QCOMPARE(said, QStringLiteral("Please check communication port!"));
    }

    // The simulator feeds the demo instrument's nine channels; it is stopped
    // and started again on the same link while polling goes on.
    void simulatorRestarted() {
        const QString link = fx->path("ttySIM");
        const auto startSim = [&](QProcess &sim) {
            sim.start(QStringLiteral(OVIX_BINARY_DIR "/bin/ovix-sim"),
                      {"--link", link, "--interval", "0.05"});
            QVERIFY(sim.waitForStarted());
            QTRY_VERIFY(QFileInfo(link).isSymLink());
        };
        QProcess sim;
        startSim(sim);
        settings::SaveSetting("qorRtWits", "Ports", "Com3", link);
        setInstrument(9);
        frmComm &f = frmComm::get();
        QVERIFY2(f.Comm1.PortOpen(), qPrintable(f.lastOpenError()));
        QTRY_VERIFY((tick(f), !values().at(8).isEmpty()));
        const QStringList got = values();
        QVERIFY2(QRegularExpression("^\\d\\d/\\d\\d/\\d\\d$").match(got[0]).hasMatch(),
                 qPrintable(got.join(',')));
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(got[1]).hasMatch(),
                 qPrintable(got.join(',')));
        for (int i = 2; i < 9; ++i)
            QVERIFY2(ToSingle(got[i]) > 0, qPrintable(got.join(',')));

        ScriptedResponder r;
        r.expectMsgBox("Please check communication port!");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was lost"));
        sim.terminate();
        QVERIFY(sim.waitForFinished());
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink()); // the simulator removed its link
        QTRY_VERIFY((tick(f), r.done()));
        QVERIFY(!f.Comm1.PortOpen());
        // The values stay at the last line taken before the hang-up.
        const QStringList last = values();
        QVERIFY(!last.at(8).isEmpty());
        tick(f);
        QCOMPARE(values(), last);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is open again"));
        QProcess again;
        startSim(again);
        QTRY_VERIFY((tick(f), f.Comm1.PortOpen()));
        QTRY_VERIFY((tick(f), values().at(1) != last.at(1)));
        again.terminate();
        r.expectMsgBox("Please check communication port!");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was lost"));
        QVERIFY(again.waitForFinished());
        QTRY_VERIFY((tick(f), r.done()));
    }

private:
    std::unique_ptr<ovixtest::WindowFixture> fx;
    std::unique_ptr<PtyPair> pty;
};

QTEST_MAIN(TestFrmComm)
#include "tst_frmcomm.moc"
