// Latency of acquisition: a line written to a pseudo-terminal at a random
// moment of the poll cycle, until its value shows in the host item (what
// GetRTData hands out), as a fraction of the poll period.
//
//   bench_serial_latency [SAMPLES, default 500] [INTERVAL seconds, default 1]

#include "../serialbench.h"
#include "cData.h"
#include "frmComm.h"
#include "mMonitor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <numeric>
#include <random>
#include <unistd.h>
#include <vector>

using namespace mMonitor;
using serialbench::kChannels;

namespace {

// How often the value is looked at: a sample reads up to this much late.
constexpr int kProbeMs = 1;

QByteArray lineWith(int marker) {
    QByteArray l = "12/17/26,03:32:59";
    for (int i = 3; i <= kChannels; ++i)
        l += "," + QByteArray::number(i == 3 ? marker : 1000 + i);
    return l + "\r\n";
}

} // namespace

int main(int argc, char *argv[]) {
    // A hidden window needs a platform, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int interval = argc > 2 ? std::max(0, atoi(argv[2])) : 1;

    int master = -1;
    int slave = -1;
    if (!serialbench::openPtyAsCom1(master, slave)) return 1;

    serialbench::setInstrument(static_cast<int16_t>(interval));
    gCommSettings = QStringLiteral("9600,N,8,1");
    frmComm &comm = frmComm::get();
    if (!comm.Comm1.PortOpen()) {
        std::fprintf(stderr, "port did not open: %s\n", qPrintable(comm.lastOpenError()));
        return 1;
    }
    const double period = comm.DataComingTimer.interval();

    std::mt19937 rng(11);
    std::uniform_real_distribution<double> phase(0.0, 1.0);
    std::vector<double> ms;
    QElapsedTimer clock;
    for (int k = 1; k <= samples; ++k) {
        // Write at a random moment of the cycle.
        QEventLoop wait;
        QTimer::singleShot(static_cast<int>(phase(rng) * period), &wait, &QEventLoop::quit);
        wait.exec();
        const QByteArray line = lineWith(k);
        if (::write(master, line.constData(), static_cast<size_t>(line.size())) != line.size())
            return 1;
        clock.start();
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QEventLoop seen;
        QObject::connect(&probe, &QTimer::timeout, &seen, [&] {
            const QVariant v = gRTData[1] ? gRTData[1]->value() : QVariant();
            if (v.toDouble() == k)
                seen.quit();
            else if (clock.elapsed() > 5 * period)
                seen.exit(1);
        });
        probe.start(kProbeMs);
        if (seen.exec() != 0) {
            std::fprintf(stderr, "sample %d never arrived\n", k);
            return 1;
        }
        ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    frmComm::unloadIfLoaded();
    ::close(slave);
    ::close(master);

    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    const double median = ms[ms.size() / 2];
    std::printf("serial latency over a pseudo-terminal, %d channels, poll period %.0f ms, %d "
                "samples\n",
                kChannels, period, samples);
    std::printf("  mean   %8.1f ms = %.3f of the period\n", mean, mean / period);
    std::printf("  median %8.1f ms = %.3f of the period\n", median, median / period);
    std::printf("  min    %8.1f ms = %.3f of the period\n", ms.front(), ms.front() / period);
    // A line landing just after a tick's read waits one whole period by the
    // poll rule; only the probe's own step is allowed on top.
    const bool met = ms.back() <= period + kProbeMs;
    std::printf("  max    %8.1f ms = %.4f of the period (limit 1.0 period + %d ms probe step: "
                "%s)\n",
                ms.back(), ms.back() / period, kProbeMs, met ? "met" : "NOT met");
    return met ? 0 : 2;
}
