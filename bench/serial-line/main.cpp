// Lines per second through the line path of the acquisition tick for an
// instrument of 25 channels: the read from the port's receive buffer (an
// in-memory port holding the line and the next one, read as a tick reads it),
// filter, split, distribute, refresh; and the same from a line already read.
//
//   bench_serial_line [SECONDS per figure, default 2]

#include "../serialbench.h"
#include "cData.h"
#include "frmComm.h"
#include "mMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <random>
#include <time.h>

using namespace mMonitor;
using serialbench::kChannels;

namespace {

QList<QByteArray> makeLines(int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> v(0, 5000);
    QList<QByteArray> lines;
    for (int n = 0; n < count; ++n) {
        QStringList f{QStringLiteral("12/17/26"),
                      QStringLiteral("03:32:%1").arg(n % 60, 2, 10, QChar('0'))};
        for (int i = 3; i <= kChannels; ++i)
            f << QString::number(v(rng), 'f', 2);
        lines << f.join(QLatin1Char(',')).toLatin1() + "\r\n";
    }
    return lines;
}

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Per second of this thread's processor time: the figure for one core, also
// on a machine shared with other work.
template <class F> double linesPerSecond(double seconds, F &&oneLine) {
    QElapsedTimer t;
    t.start();
    const double cpu0 = threadSeconds();
    long n = 0;
    const qint64 limit = static_cast<qint64>(seconds * 1e9);
    while (t.nsecsElapsed() < limit) {
        for (int k = 0; k < 256; ++k)
            oneLine(n++);
    }
    return static_cast<double>(n) / (threadSeconds() - cpu0);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 2.0;
    serialbench::setInstrument();
    const QList<QByteArray> raw = makeLines(1024);
    QStringList text;
    for (const QByteArray &l : raw)
        text << QString::fromLatin1(l);
    const QChar sep = frmComm::SeparatorChar();

    // As a tick reads: the line and the one after it wait in the port, the
    // read takes the first and throws the second away.
    QList<QByteArray> arrived;
    for (qsizetype n = 0; n < raw.size(); ++n)
        arrived << raw[n] + raw[(n + 1) % raw.size()];
    serial::MemoryPort port;
    frmComm::LinePace pace{500};
    const double withRead = linesPerSecond(seconds, [&](long n) {
        port.feed(arrived[n & 1023]);
        frmComm::DistributeRecord(frmComm::ReadLine(port, sep, &pace));
        RefreshRTData();
    });
    // Sanity: the last line went all the way to the host items, every value
    // converted to a number; a read gives the line and leaves nothing behind.
    bool stored = gDataArrayUpbound == kChannels - 2;
    for (int i = 1; stored && i <= gDataArrayUpbound; ++i)
        stored = gRTData[i] && gRTData[i]->value().typeId() == QMetaType::Double;
    port.feed(arrived[5]);
    const bool readWhole =
        frmComm::ReadLine(port, sep, &pace) == frmComm::FilterLine(text[5], sep) &&
        port.pending().isEmpty();
    const double path = linesPerSecond(seconds, [&](long n) {
        const QString line = frmComm::FilterLine(text[n & 1023], sep);
        frmComm::DistributeRecord(line);
        RefreshRTData();
    });
    const double noRefresh = linesPerSecond(seconds, [&](long n) {
        frmComm::DistributeRecord(frmComm::FilterLine(text[n & 1023], sep));
    });
    const double refreshOnly = linesPerSecond(seconds, [&](long) { RefreshRTData(); });
    const bool met = withRead >= 1e6 && stored && readWhole;
    std::printf("serial line path, %d channels, %d-character lines, per second of one core's "
                "time\n",
                kChannels, static_cast<int>(raw[0].size()));
    std::printf("  read+filter+split+distribute+refresh: %10.0f lines/s (%.2f us/line; goal >= "
                "1,000,000 lines/s: %s)\n",
                withRead, 1e6 / withRead, met ? "met" : "NOT met");
    std::printf("  filter+split+distribute+refresh:      %10.0f lines/s (%.2f us/line)\n", path,
                1e6 / path);
    std::printf("  of which filter+split+distribute:     %10.0f lines/s (%.2f us/line)\n",
                noRefresh, 1e6 / noRefresh);
    std::printf("  of which refresh (%d host items):     %10.0f calls/s (%.2f us/call)\n",
                kChannels - 2, refreshOnly, 1e6 / refreshOnly);
    std::printf("  every line read whole, the next thrown away: %s\n", readWhole ? "yes" : "NO");
    std::printf("  every value reached its host item as a number: %s\n", stored ? "yes" : "NO");
    return stored && readWhole ? 0 : 1;
}
