// ovix-sim: an instrument on a pseudo-terminal.
//
//   ovix-sim --link PATH [--interval S] [--lines FILE] [--channels N]
//            [--separator comma|space|tab] [--names A,B,...]
//
// Opens a pseudo-terminal pair, points PATH at the device end and writes one
// CR/LF-terminated line every S seconds: the lines of FILE in a loop, or a
// drilling model. Runs until SIGTERM or SIGINT, then removes PATH.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pty.h>
#include <random>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Set by onSignal and polled by the main loop and by pause, so SIGTERM, SIGINT or SIGHUP ends the
// run after the current line and lets main remove the link.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) {
    g_stop = 1;
}

// The demo instrument of ovix-db init --demo, in its channel order; the set
// points are in its units (m, klb, rpm, ft-lb, psi, gpm).
const QStringList kDefaultNames = {
    QStringLiteral("DATE"),     QStringLiteral("TIME"), QStringLiteral("MD"),
    QStringLiteral("Hookload"), QStringLiteral("WOB"),  QStringLiteral("RPM"),
    QStringLiteral("Torque"),   QStringLiteral("SPP"),  QStringLiteral("Flow In"),
};

// Selects how DrillingModel::next produces a field: clock text, accumulated depth, the shared
// penetration rate, or a noisy value around a set point.
enum class Kind { Date, Time, Depth, Rop, Signal };

// A value that wanders around a set point and is pulled back to it.
struct Channel {
    Kind kind = Kind::Signal;
    // Centre the value is pulled back to on each step.
    double setPoint = 50;
    // Scale of the random step; a step's noise has a standard deviation of 0.35 times this.
    double spread = 5;
    // Current value; it carries over from one line to the next, so each channel keeps a running
    // state.
    double value = 50;
    // Digits after the point when the value is formatted.
    int decimals = 2;
};

// Names are trimmed and upper-cased, then the tests run in order and the first match wins. For
// example, "Hookload" becomes HOOKLOAD, which contains HOOK and gives 250 with spread 4. "ROTARY
// TORQUE" matches ROTARY before TORQ and so gets RPM values.
Channel channelFor(const QString &rawName, int index) {
    const QString n = rawName.trimmed().toUpper();
    auto sig = [](double set, double spread, int dec) {
        Channel c;
        c.setPoint = c.value = set;
        c.spread = spread;
        c.decimals = dec;
        return c;
    };
    // Only the kind is set; the set point, spread and decimals stay at their defaults and are not
    // used for clock fields.
    if (n == QLatin1String("DATE")) return Channel{Kind::Date};
    if (n == QLatin1String("TIME")) return Channel{Kind::Time};
    if (n == QLatin1String("MD") || n.contains(QLatin1String("DEPTH"))) {
        // Spread 0 because depth never wanders; next() only adds to it.
        Channel c = sig(1850.0, 0, 2);
        c.kind = Kind::Depth;
        return c;
    }
    if (n == QLatin1String("ROP")) {
        Channel c = sig(18.0, 3.0, 1);
        c.kind = Kind::Rop;
        return c;
    }
    if (n.startsWith(QLatin1String("HK")) || n.contains(QLatin1String("HOOK")))
        return sig(250.0, 4.0, 1);
    if (n == QLatin1String("WOB") || n.contains(QLatin1String("WEIGHT"))) return sig(25.0, 1.5, 1);
    if (n.contains(QLatin1String("RPM")) || n.contains(QLatin1String("ROTARY")))
        return sig(120.0, 3.0, 0);
    if (n.startsWith(QLatin1String("TORQ"))) return sig(12000.0, 600.0, 0);
    if (n == QLatin1String("SPP") || n.contains(QLatin1String("PRESS")))
        return sig(2800.0, 40.0, 0);
    if (n.contains(QLatin1String("FLOW"))) return sig(650.0, 8.0, 0);
    if (n.contains(QLatin1String("TEMP"))) return sig(48.0, 0.5, 1);
    if (n.contains(QLatin1String("DENS")) || n.contains(QLatin1String("MW")))
        return sig(1.22, 0.005, 3);
    if (n.contains(QLatin1String("GAS"))) return sig(0.8, 0.3, 2);
    if (n.contains(QLatin1String("PIT")) || n.contains(QLatin1String("VOL")))
        return sig(85.0, 1.0, 1);
    // Unmatched names get set points spread over seven levels by position. For example, index 9
    // gives 20 + 10 * (9 % 7) = 40.
    return sig(20.0 + 10.0 * (index % 7), 2.0, 2);
}

class DrillingModel {
public:
    explicit DrillingModel(const QStringList &names) : m_rng(std::random_device{}()) {
        for (int i = 0; i < names.size(); ++i)
            m_channels.push_back(channelFor(names[i], i));
    }

    // Advances every channel by dtSeconds and returns one formatted field per name, in the
    // constructor's order. Joining them is left to the caller.
    QStringList next(double dtSeconds) {
        std::normal_distribution<double> noise(0.0, 1.0);
        const QDateTime now = QDateTime::currentDateTime();
        // The rate of penetration steers the depth even when no ROP channel is sent.
        m_rop += 0.15 * (18.0 - m_rop) + 0.8 * noise(m_rng);
        // Clamped at zero so the depth added below never goes negative.
        m_rop = std::max(0.0, m_rop);
        QStringList out;
        for (Channel &c : m_channels) {
            switch (c.kind) {
            case Kind::Date:
                out << now.toString(QStringLiteral("MM/dd/yy"));
                break;
            case Kind::Time:
                out << now.toString(QStringLiteral("hh:mm:ss"));
                break;
            case Kind::Depth:
                // The rate is per hour. For example, at 18 with dtSeconds 1, depth grows by 18 /
                // 3600 = 0.005.
                c.value += m_rop * dtSeconds / 3600.0;
                out << QString::number(c.value, 'f', c.decimals);
                break;
            case Kind::Rop:
                out << QString::number(m_rop, 'f', c.decimals);
                break;
            case Kind::Signal:
                // 20% of the gap to the set point is closed on each call. For example, 260 with
                // set point 250 moves to 258 before the noise is added.
                c.value += 0.2 * (c.setPoint - c.value) + 0.35 * c.spread * noise(m_rng);
                out << QString::number(c.value, 'f', c.decimals);
                break;
            }
        }
        return out;
    }

private:
    std::mt19937 m_rng;
    std::vector<Channel> m_channels;
    double m_rop = 18.0;
};

// Prints the message and returns the exit status 2 for main to return at once.
int fail(const QString &message) {
    std::fprintf(stderr, "ovix-sim: %s\n", qPrintable(message));
    return 2;
}

// Sleeps up to seconds; returns early on a signal.
void pause(double seconds) {
    // Splits the seconds into whole and fractional parts. For example, 1.25 gives 1 s and
    // 250000000 ns.
    timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    // On EINTR, nanosleep stores the time left in ts, so the sleep resumes for the remainder
    // unless g_stop was set by the signal that woke it.
    while (!g_stop && ::nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovix-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(OVIX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes instrument data lines to a pseudo-terminal."));
    const QCommandLineOption helpOpt = parser.addHelpOption();
    const QCommandLineOption versionOpt = parser.addVersionOption();
    const QCommandLineOption linkOpt(QStringLiteral("link"),
                                     QStringLiteral("Symbolic link to create to the device."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption intervalOpt(QStringLiteral("interval"),
                                         QStringLiteral("Seconds between lines (default 1)."),
                                         QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption linesOpt(QStringLiteral("lines"),
                                      QStringLiteral("Send the lines of FILE in a loop."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption channelsOpt(
        QStringLiteral("channels"),
        QStringLiteral("Channels of the drilling model (default: as many as names)."),
        QStringLiteral("N"));
    const QCommandLineOption sepOpt(QStringLiteral("separator"),
                                    QStringLiteral("comma, space or tab (default comma)."),
                                    QStringLiteral("SEP"), QStringLiteral("comma"));
    const QCommandLineOption namesOpt(
        QStringLiteral("names"),
        QStringLiteral("Channel names of the model in order, comma separated (default %1).")
            .arg(kDefaultNames.join(QLatin1Char(','))),
        QStringLiteral("LIST"));
    parser.addOptions({linkOpt, intervalOpt, linesOpt, channelsOpt, sepOpt, namesOpt});
    // A wrong command line is a usage error (2), named; help and version end
    // the program with 0.
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText() + QStringLiteral(" (see ovix-sim --help)"));
    // showHelp and showVersion end the process themselves, so the checks below run only for a
    // normal start.
    if (parser.isSet(helpOpt)) parser.showHelp(0);
    if (parser.isSet(versionOpt)) parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\" (see ovix-sim --help)")
                        .arg(parser.positionalArguments().constFirst()));

    if (!parser.isSet(linkOpt)) return fail(QStringLiteral("--link PATH is required"));
    const QString link = parser.value(linkOpt);
    bool ok = false;
    const double interval = parser.value(intervalOpt).toDouble(&ok);
    if (!ok || !std::isfinite(interval) || interval < 0.001 || interval > 86400)
        return fail(QStringLiteral("--interval must be a number of seconds from 0.001 to 86400"));

    QString sep;
    const QString sepName = parser.value(sepOpt).toLower();
    if (sepName == QLatin1String("comma"))
        sep = QStringLiteral(",");
    else if (sepName == QLatin1String("space"))
        sep = QStringLiteral(" ");
    else if (sepName == QLatin1String("tab"))
        sep = QStringLiteral("\t");
    else
        return fail(QStringLiteral("--separator must be comma, space or tab"));

    QStringList fileLines;
    QStringList names = kDefaultNames;
    if (parser.isSet(linesOpt)) {
        QFile f(parser.value(linesOpt));
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1: %2").arg(f.fileName(), f.errorString()));
        // Lines are split on LF and stripped of any trailing CRs, so files with either line ending
        // give the same lines. Latin-1 matches the toLatin1 used when sending.
        for (QByteArray l : f.readAll().split('\n')) {
            while (l.endsWith('\r'))
                l.chop(1);
            fileLines << QString::fromLatin1(l);
        }
        // A final newline leaves one empty element, which is dropped: "a\nb\n" gives a, b. Blank
        // lines in the middle are kept and sent as empty lines.
        if (!fileLines.isEmpty() && fileLines.last().isEmpty()) fileLines.removeLast();
        if (fileLines.isEmpty()) return fail(QStringLiteral("%1 holds no lines").arg(f.fileName()));
    } else {
        // --names and --channels are read only in the model branch; with --lines they are ignored.
        if (parser.isSet(namesOpt)) names = parser.value(namesOpt).split(QLatin1Char(','));
        if (parser.isSet(channelsOpt)) {
            const int n = parser.value(channelsOpt).toInt(&ok);
            if (!ok || n < 1 || n > 1000)
                return fail(QStringLiteral("--channels must be a whole number from 1 to 1000"));
            // Pads with CHn names or truncates. For example, the nine defaults with --channels 11
            // add CH10 and CH11, and with 4 keep DATE, TIME, MD and Hookload.
            while (names.size() < n)
                names << QStringLiteral("CH%1").arg(names.size() + 1);
            names = names.mid(0, n);
        }
    }

    int master = -1;
    int slave = -1;
    char devName[256] = {};
    // devName receives the path of the device end, which the link will point to.
    if (::openpty(&master, &slave, devName, nullptr, nullptr) != 0)
        return fail(QStringLiteral("openpty: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    // Raw, so the line discipline neither echoes nor turns CR into LF before
    // the reader has opened the device.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    const QByteArray linkPath = QFile::encodeName(link);
    struct stat st {};
    // lstat looks at the link itself, not its target. An existing symbolic link is replaced;
    // anything else is refused.
    if (::lstat(linkPath.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return fail(
                QStringLiteral("%1 exists and is not a symbolic link; not replacing it").arg(link));
        ::unlink(linkPath.constData());
    }
    if (::symlink(devName, linkPath.constData()) != 0)
        return fail(QStringLiteral("cannot create %1: %2")
                        .arg(link, QString::fromLocal8Bit(strerror(errno))));

    // No SA_RESTART flag; nanosleep returns EINTR on these signals regardless, and pause checks
    // g_stop.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    // Flushed at once so a script reading stdout through a pipe sees the mapping before any data
    // flows.
    std::printf("ovix-sim: %s -> %s\n", linkPath.constData(), devName);
    std::fflush(stdout);

    DrillingModel model(names);
    // Index of the next file line; it wraps to 0 after the last line.
    qsizetype nextLine = 0;
    long dropped = 0;
    while (!g_stop) {
        QString line;
        if (!fileLines.isEmpty()) {
            line = fileLines[nextLine];
            nextLine = (nextLine + 1) % fileLines.size();
        } else {
            // The model is advanced by the nominal interval, not by measured time, so depth grows
            // by the same amount per line however late the line is sent.
            line = model.next(interval).join(sep);
        }
        const QByteArray bytes = line.toLatin1() + "\r\n";
        // Nobody reading: the device buffer fills and further lines are lost,
        // as on a real line.
        if (::write(master, bytes.constData(), static_cast<size_t>(bytes.size())) < 0) ++dropped;
        char sink[512];
        // Whatever the reader writes to the device arrives here and is thrown away, so it does not
        // pile up in the buffer.
        while (::read(master, sink, sizeof sink) > 0) {
        }
        pause(interval);
    }

    ::unlink(linkPath.constData());
    ::close(slave);
    ::close(master);
    // Reported only at the end, so a long run without a reader does not flood stderr.
    if (dropped) std::fprintf(stderr, "ovix-sim: %ld lines found the device full\n", dropped);
    return 0;
}
