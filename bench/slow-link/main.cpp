// Lines over a slow link: a writer trickles each line onto a pseudo-terminal
// at the pace of the baud rate, one line per 1.1 poll periods, while the
// acquisition polls. Prints how many lines reached the host item whole, how
// many values were cut, and the longest poll.
//
//   bench_slow_link [BAUD..., default 110 300 600 1200 9600] [--lines N, default 8]

#include "../serialbench.h"
#include "cData.h"
#include "frmComm.h"
#include "mMonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace mMonitor;

namespace {

// Feeds a three-channel instrument over a pseudo-terminal at the byte pace of each baud rate and
// counts how many lines reach the channel buffers intact. For each baud, run rebuilds the
// instrument, sets the comm settings, and turns off the form's own timer. It then fires the
// timer's signal from a QTimer so each poll can be timed, while a writer thread trickles lines one
// character at a time. A line counts as whole when channel 1 reads exactly 1850.02 and as cut
// otherwise. The exit status is 2 when any baud loses or cuts a line.
constexpr int kLineChars = 48;

void setInstrument() {
    gCurInstrument = std::make_shared<cInstrument>();
    gCurInstrument->setInterval(1);
    std::vector<ChannelDef> channels(3);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i].DataName = QStringLiteral("P%1").arg(i + 1);
    SetUpChannels(channels);
    gPort.DataSeperator = 44;
}

// A line whose first value a cut would shorten, then its number.
QByteArray lineWith(int k) {
    // For k = 7 the head "1850.02,7," is 10 characters; 36 zeros and CR LF bring it to 48.
    QByteArray line = "1850.02," + QByteArray::number(k) + ",";
    return line + QByteArray(kLineChars - line.size() - 2, '0') + "\r\n";
}

struct Result {
    int whole = 0;
    int cut = 0;
    qint64 longestTick = 0;
};

Result run(int master, int baud, int lines) {
    setInstrument(); // no value left from the run before
    gCommSettings = QStringLiteral("%1,N,8,1").arg(baud);
    frmComm &comm = frmComm::get();
    const int period = comm.DataComingTimer.interval();
    comm.DataComingTimer.setEnabled(false); // ticked here, so each is timed
    // Ten bits per character at 8N1. At 9600 baud that is 1041 us, so a line takes about 50 ms
    // and, with a 1000 ms period, the gap is about 1050 ms. At 110 baud a line takes about 4.4 s,
    // the gap is negative, and the lines go back to back.
    const auto charTime = std::chrono::microseconds(10'000'000 / baud);
    const auto lineTime = charTime * kLineChars;
    const auto gap = std::chrono::milliseconds(period * 11 / 10) - lineTime;

    std::atomic<bool> written{false};
    std::thread writer([&] {
        for (int k = 1; k <= lines; ++k) {
            const auto began = std::chrono::steady_clock::now();
            for (const char c : lineWith(k)) {
                if (::write(master, &c, 1) != 1) return;
                std::this_thread::sleep_for(charTime);
            }
            // Sleeps until a time counted from the line's start, so the time spent writing does
            // not add to the pace.
            std::this_thread::sleep_until(began + lineTime + std::max(gap, decltype(gap)::zero()));
        }
        // Atomic because the poll lambda on the main thread reads it.
        written = true;
    });
    Result r;
    int lastSeen = 0;
    QTimer poll;
    QEventLoop done;
    int after = 0;
    QObject::connect(&poll, &QTimer::timeout, &done, [&] {
        QElapsedTimer t;
        t.start();
        emit comm.DataComingTimer.fired();
        r.longestTick = std::max(r.longestTick, t.elapsed());
        // Channel 2 carries the line number, so a change there marks a new line. Until any line
        // arrives, channel 1 is empty and the poll is not counted.
        const QString first = gChannelBuffers[1]->GetData();
        const int k = gChannelBuffers[2]->GetData().toInt();
        if (k != lastSeen && !first.isEmpty()) {
            lastSeen = k;
            if (first == QLatin1String("1850.02"))
                ++r.whole;
            else
                ++r.cut;
        }
        // Four more polls after the last write, so the final line still gets read.
        if (written && ++after > 3) done.quit();
    });
    poll.start(period);
    done.exec();
    writer.join();
    frmComm::unloadIfLoaded();
    return r;
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    std::vector<int> bauds;
    int lines = 8;
    // Any argument other than --lines N is a baud rate, raised to at least 50; text that atoi
    // cannot read gives 0 and so becomes 50.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--lines" && i + 1 < argc)
            lines = std::max(1, atoi(argv[++i]));
        else
            bauds.push_back(std::max(50, atoi(argv[i])));
    }
    if (bauds.empty()) bauds = {110, 300, 600, 1200, 9600};

    int master = -1;
    int slave = -1;
    if (!serialbench::openPtyAsCom1(master, slave)) return 1;

    std::printf("slow link: %d-character lines, one every 1.1 poll periods (or back to back "
                "when a line takes longer), poll period 1000 ms\n",
                kLineChars);
    std::printf("  %6s %6s %6s %6s %12s\n", "baud", "sent", "whole", "cut", "longest poll");
    int status = 0;
    for (const int baud : bauds) {
        const Result r = run(master, baud, lines);
        std::printf("  %6d %6d %6d %6d %9lld ms\n", baud, lines, r.whole, r.cut,
                    static_cast<long long>(r.longestTick));
        std::fflush(stdout);
        if (r.whole != lines || r.cut != 0) status = 2;
    }
    ::close(slave);
    ::close(master);
    return status;
}
