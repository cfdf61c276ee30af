// The time graph open over the demo instrument at a 1 s display interval.
// After a warm-up, prints the process's CPU share of one core and its
// resident memory at the start and end of the measured span, read from
// /proc.
//
//   bench_timegraph [--demo] [--seconds S] [--warmup S]
//
// Without --demo it also prints, before the span, the median time of one
// display tick's chart repaint (a point per track, then Redraw), over 300
// ticks.
//
// Without --demo the channel buffers get a new line a second directly: the
// figure is the time graph's own cost. With --demo the whole demo runs in
// this process as a user would start it: a demo install folder, the
// instrument simulator on a pseudo-terminal as COM1 (one line a second),
// the main window and its Multiple Tracking command, so the figure includes
// the serial acquisition.
//
// Run it under the display it is meant for (xvfb-run -a, or
// QT_QPA_PLATFORM=offscreen).

#include "cInstrument.h"
#include "frmOpen.h"
#include "frmTimeGraph.h"
#include "mMonitor.h"
#include "monitordb.h"
#include "profile/settings.h"
#include "ptypair.h"
#include "strip/stripchart.h"
#include "tempenv.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// User plus system time of this process, in seconds.
double cpuSeconds() {
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = f.readAll();
    // Fields after the command name in parentheses; utime and stime are 14
    // and 15 of the whole line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

// Resident memory in kB.
long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The demo instrument's channels, as OK leaves them.
void demoChannels() {
    using namespace mMonitor;
    struct Spec {
        const char *name, *unit;
        float yMax;
    };
    const Spec specs[] = {{"DATE", "", 0},
                          {"TIME", "", 0},
                          {"Depth", "m", 5000},
                          {"Hookload", "klb", 500},
                          {"WOB", "klb", 60},
                          {"RPM", "rpm", 200},
                          {"Torque", "ft-lb", 30000},
                          {"SPP", "psi", 5000},
                          {"Flow In", "gpm", 1200}};
    const int n = int(std::size(specs));
    gCurInstrument = std::make_shared<cInstrument>();
    std::vector<ChannelDef> channels(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ChannelDef &d = channels[size_t(i)];
        d.DataName = QString::fromLatin1(specs[i].name);
        d.DataUnit = QString::fromLatin1(specs[i].unit);
        d.YMax = specs[i].yMax;
    }
    SetUpChannels(channels);
    gDepthIndex = 3;
    gDisplayInterval = 1;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int seconds = 120, warmup = 15;
    const QStringList args = app.arguments();
    const bool demo = args.contains(QLatin1String("--demo"));
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds")) seconds = args[i + 1].toInt();
        if (args[i] == QLatin1String("--warmup")) warmup = args[i + 1].toInt();
    }

    TempEnv env;
    QProcess sim;
    if (demo) {
        if (ovixtest::makeInstall(env, QStringLiteral("demo"), ovixtest::Install::Demo).isEmpty())
            return 1;
        const QString link = env.path(QStringLiteral("ttyOVIX"));
        sim.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ovix-sim"),
                  {QStringLiteral("--link"), link});
        for (int i = 0; i < 50 && !QFile::exists(link); ++i)
            QThread::msleep(100);
        if (!QFile::exists(link)) {
            std::fprintf(stderr, "ovix-sim made no link at %s\n", qPrintable(link));
            return 1;
        }
        ovixtest::useAsCom1(link);
        settings::SaveSetting(QStringLiteral("qorOvix"), QStringLiteral("Instrument"),
                              QStringLiteral("Name"), QStringLiteral("Demo Rig"));
        frmOpen &main = frmOpen::get();
        main.Show();
        QCoreApplication::processEvents();
        main.mnuMultiple->trigger();
        if (!frmTimeGraph::isLoaded()) {
            std::fprintf(stderr, "Multiple Tracking opened no time graph\n");
            return 1;
        }
    } else {
        demoChannels();
        frmTimeGraph::get().Show();
    }

    // A new line every second, as the acquisition delivers it.
    int line = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&line] {
        ++line;
        const double x = line;
        const double values[] = {0,
                                 0,
                                 1850 + x * 0.01,
                                 250 + 30 * std::sin(x / 6),
                                 25 + 8 * std::sin(x / 9),
                                 120 + 10 * std::cos(x / 7),
                                 14000 + 3000 * std::sin(x / 5),
                                 3200 + 150 * std::cos(x / 4),
                                 800 + 50 * std::sin(x / 3)};
        mMonitor::gChannelBuffers[1]->SetData(QStringLiteral("12/17/26"));
        mMonitor::gChannelBuffers[2]->SetData(QStringLiteral("05:42:23"));
        for (int k = 3; k <= 9; ++k)
            mMonitor::gChannelBuffers[size_t(k)]->SetData(QString::number(values[k - 1], 'f', 2));
    });
    if (!demo) feed.start(1000);

    // One tick's repaint of the chart, timed alone (its points come ahead
    // of the clock, so not in the demo, whose chart goes on with real time).
    if (!demo)
        QTimer::singleShot(2000, [] {
            frmTimeGraph &w = frmTimeGraph::get();
            strip::StripChart &c = *w.Strip1;
            std::vector<double> us;
            double t = c.CursorTime();
            for (int i = 0; i < 300; ++i) {
                t += 1.0 / 86400;
                for (int16_t k = 0; k < c.ChannelCount(); ++k)
                    c.AddPoint(k, t, 10.0 * k + std::sin(i / 5.0));
                QElapsedTimer timer;
                timer.start();
                c.Redraw();
                us.push_back(double(timer.nsecsElapsed()) / 1000);
            }
            std::sort(us.begin(), us.end());
            std::printf("chart repaint per tick: median %.0f us\n", us[us.size() / 2]);
            std::fflush(stdout);
        });

    double cpu0 = 0;
    long rss0 = 0;
    QTimer::singleShot(warmup * 1000, [&] {
        cpu0 = cpuSeconds();
        rss0 = residentKb();
    });
    QTimer::singleShot((warmup + seconds) * 1000, [&] {
        const double cpu = cpuSeconds() - cpu0;
        const long rss = residentKb();
        std::printf("%s, time graph open, 1 s display interval, %d s measured after %d s "
                    "warm-up\n",
                    demo ? "demo with serial acquisition" : "time graph alone", seconds, warmup);
        std::printf("cpu: %.3f s = %.2f%% of one core\n", cpu, 100.0 * cpu / seconds);
        std::printf("resident memory: %ld kB at start, %ld kB at end (%+ld kB)\n", rss0, rss,
                    rss - rss0);
        std::fflush(stdout);
        frmTimeGraph::unloadIfLoaded();
        frmOpen::unloadIfLoaded();
        sim.terminate();
        sim.waitForFinished(2000);
        app.quit();
    });
    return app.exec();
}
