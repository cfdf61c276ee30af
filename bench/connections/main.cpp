// Resident memory of a host that connects, presses OK, disconnects and
// releases the component again and again, without a display window
// (MakeConnection(NonDisplay)), while an instrument on a pseudo-terminal
// sends a line every 100 ms. Prints the resident set and the heap in use
// after every tenth cycle, and their growth per cycle over the second half.
//
//   QT_QPA_PLATFORM=offscreen bench_connections [CYCLES, default 150]

#include "forms/form.h"
#include "frmOpen.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "monitordb.h"
#include "ptypair.h"
#include "tempenv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace ovixtest;

namespace {

long residentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Bytes the allocator hands out now, in kB: what the program holds, apart
// from what the allocator keeps for reuse.
long heapInUseKb() {
    const struct mallinfo2 m = mallinfo2();
    return long((m.uordblks + m.hblkhd) / 1024);
}

// Runs the host's loop for ms milliseconds.
void runLoop(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, ms - int(t.elapsed()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool oneCycle() {
    ComPtr<iOvix> ovix = iOvix::create();
    auto mode = qorRTStrDll::NonDisplay;
    if (FAILED(ovix->MakeConnection(&mode))) return false;
    runLoop(20);
    frmOpen::get().cmdOk->click();
    runLoop(250); // two lines come in
    if (FAILED(ovix->Disconnect())) return false;
    ovix.reset();
    runLoop(20);
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    // The offscreen platform's word on every raise of the main window.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
        if (!text.contains(QLatin1String("does not support raise()")))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 150;
    TempEnv env;
    PtyPair pty;
    if (!env.isValid() || !pty.isValid()) {
        std::fprintf(stderr, "bench_connections: no temporary folder or pseudo-terminal\n");
        return 1;
    }
    const QString folder = env.path(QStringLiteral("inst"));
    QDir().mkpath(folder);
    env.writeProfile(folder + QLatin1Char('/'));
    {
        auto db = createMonitor(folder);
        if (!db) return 1;
        addAlpha(*db);
    }
    pty.mapAsCom1();
    rememberStart(QStringLiteral("Alpha"));
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] { pty.write("1850.02,35.5\r\n"); });
    feeder.start(100);

    std::printf("cycle\tresident kB\theap in use kB\n");
    long half = 0, heapHalf = 0;
    for (int n = 1; n <= cycles; ++n) {
        if (!oneCycle()) {
            std::fprintf(stderr, "bench_connections: cycle %d failed\n", n);
            return 1;
        }
        const long kb = residentKb();
        if (n == cycles / 2) {
            half = kb;
            heapHalf = heapInUseKb();
        }
        if (n % 10 == 0 || n == 1) std::printf("%d\t%ld\t%ld\n", n, kb, heapInUseKb());
        std::fflush(stdout);
    }
    const double span = double(cycles - cycles / 2);
    std::printf("growth per cycle over cycles %d..%d: resident %.1f kB, heap in use %.1f kB\n",
                cycles / 2, cycles, double(residentKb() - half) / span,
                double(heapInUseKb() - heapHalf) / span);
    return 0;
}
