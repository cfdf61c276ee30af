#include "frmComm.h"

#include "mMonitor.h"
#include "mdMultiLang.h"

#include "forms/dialogs.h"
#include "frmPortSetup.h"
#include "portLists.h"
#include "profile/settings.h"

#include <QElapsedTimer>
#include <QPointer>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

OVIX_FORM_IMPL(frmComm)

using namespace mMonitor;

namespace {

// The serial-port dialog, shown modally after a failed open; loading waits
// until it closes.
void ShowPortSetupModal() {
    frmPortSetup &dialog = frmPortSetup::get();
    // Already up modally (nothing to add), or modeless from the main window's
    // menu: then it turns modal with the user's choices kept.
    if (dialog.isShownModal()) return;
    if (dialog.isVisible()) dialog.Hide();
    dialog.Show(forms::vbModal);
}

// The port digit as a port number: a blank or anything but a digit fails.
int16_t PortNumber(const OneChar &digit) {
    const QChar c = digit.c;
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        throw vb::Error(vb::ErrTypeMismatch, QStringLiteral("Type mismatch"));
    return static_cast<int16_t>(c.unicode() - '0');
}

// One box for a lost device however many ticks find it gone, and one for
// lines that do not fit the instrument; each goes when its cause does.
QPointer<QWidget> g_lostBox;
QPointer<QWidget> g_misfitBox;

void closeBox(QPointer<QWidget> &box) {
    if (box) box->close();
    box = nullptr;
}

// Scheduling and delivery of the characters: a begun line gets this much
// longer than its characters take before it waits for the next read.
constexpr int kLineLatencyMs = 20;

} // namespace

frmComm::frmComm() {
    setWindowTitle(QStringLiteral("frmComm"));
    connect(&DataComingTimer, &forms::Timer::fired, this, &frmComm::DataComingTimer_Timer);
}

frmComm::~frmComm() = default;

void frmComm::Form_Load() {
    StartInstrument();
}

namespace {

// The current instrument's poll period in milliseconds. Zero means one
// second; a negative interval is treated the same.
int32_t pollPeriod() {
    const int32_t interval = gCurInstrument ? gCurInstrument->Interval() : 0;
    const int32_t period = interval * 1000;
    return period <= 0 ? 1000 : period;
}

} // namespace

void frmComm::StartInstrument() {
    // Polling stays off while the line changes.
    DataComingTimer.setEnabled(false);
    const int32_t period = pollPeriod();
    DataComingTimer.setInterval(period);

    // Half the period at most, so that the host and the displays still get
    // their turn; a longer line is finished by the next tick. The length of a
    // line is learnt afresh: another instrument sends other lines.
    m_pace = LinePace{period / 2};
    m_lineKey = gInstrumentKey;

    // The line of the instrument picked: a display window's load since the
    // pick put the default text in force. Without a pick the text in force
    // stays.
    if (gLinePicked) gCommSettings = portLists::CommSettingsText(gPort);
    gPort.SerialPort = settings::GetSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                            QStringLiteral("SerialPort"));
    if (!SwitchSerialPort()) ReportPortFailure();
    // The port dialog may have unloaded us (Disconnect from the host meanwhile).
    if (isUnloaded()) return;
    DataComingTimer.setEnabled(true);
}

void frmComm::StartSwitchedInstrument() {
    if (gInstrumentKey != m_lineKey) StartInstrument();
}

void frmComm::ReportPortFailure() {
    const QPointer<frmComm> self(this);
    dialogs::MsgBox(mdMultiLang::GetCaption(QStringLiteral("Please check communication port!")),
                    dialogs::vbOKOnly, QStringLiteral("qorRTStrDll"));
    if (self && !isUnloaded()) ShowPortSetupModal();
}

void frmComm::Form_Unload() {
    DataComingTimer.setEnabled(false);
    // What they tell of is the connection's, which ends here.
    CloseNotices();
    if (Comm1.PortOpen()) Comm1.setPortOpen(false);
}

void frmComm::CloseNotices() {
    closeBox(g_lostBox);
    closeBox(g_misfitBox);
}

bool frmComm::OpenSerialPort() {
    m_openError.clear();
    // The user learns why on standard error, once per failing call.
    const auto step = [&](const auto &f) {
        if (m_openError.run(f)) return;
        QString why = m_openError.description();
        if (m_openError.number() == vb::ErrTypeMismatch)
            why = QStringLiteral("no port chosen (the remembered port digit is \"%1\"); choose "
                                 "one in the serial-port dialog")
                      .arg(gPort.SerialPort.str());
        qWarning("ovix: serial port: %s", qPrintable(why));
    };
    step([&] { Comm1.setCommPort(PortNumber(gPort.SerialPort)); });
    step([&] { Comm1.setSettings(gCommSettings); });
    step([&] { Comm1.setInputLen(1); });
    step([&] { Comm1.setRTSEnable(true); });
    step([&] { Comm1.setInBufferCount(0); });
    step([&] {
        if (!Comm1.PortOpen()) Comm1.setPortOpen(true);
    });
    return !m_openError.failed();
}

bool frmComm::SwitchSerialPort() {
    if (Comm1.PortOpen()) {
        int16_t chosen = 0;
        try {
            chosen = PortNumber(gPort.SerialPort);
        } catch (const vb::Error &) {
            // No port chosen: the open port stays, and OpenSerialPort says why.
        }
        if (chosen >= 1 && (chosen != Comm1.CommPortNumber() ||
                            serial::DevicePath(chosen) != Comm1.devicePath())) {
            try {
                Comm1.close();
            } catch (const vb::Error &e) {
                qWarning("ovix: serial port: %s", qPrintable(e.description()));
            }
        }
    }
    return OpenSerialPort();
}

// The device went away: the port closed itself. Said once; the values keep
// their last value until it is back.
void frmComm::NoticeLostPort() {
    if (m_portLost || Comm1.lostReason().isEmpty()) return;
    m_portLost = true;
    qWarning("ovix: serial port: %s; trying it again at every poll",
             qPrintable(Comm1.lostReason()));
    // Not modal: polling, and reopening, go on while it is up.
    if (!g_lostBox)
        g_lostBox = dialogs::Notify(
            mdMultiLang::GetCaption(QStringLiteral("Please check communication port!")),
            dialogs::productName());
}

// The same port again, quietly, until the device is back (or the port
// dialog's OK opened it meanwhile).
void frmComm::ReopenLostPort() {
    if (!m_portLost) return;
    if (!Comm1.PortOpen()) {
        try {
            Comm1.setPortOpen(true);
        } catch (const vb::Error &) {
            return;
        }
    }
    m_portLost = false;
    closeBox(g_lostBox);
    qWarning("ovix: serial port: COM%d (%s) is open again", Comm1.CommPortNumber(),
             qPrintable(Comm1.devicePath()));
}

// A wrong port or a wrong instrument sends lines that are all dropped; the
// values then never change, which must not pass for a quiet device.
void frmComm::NoteLineFit(const QString &line, qsizetype fields) {
    // A poll that read nothing says nothing about the lines.
    if (line.isEmpty() || gChannelCount < 1 || !gCurInstrument || gCurInstrument->UsedChannel() < 1)
        return;
    if (fields == gChannelCount) {
        m_misfits = 0;
        if (m_misfitTold) {
            m_misfitTold = false;
            closeBox(g_misfitBox);
            qWarning("ovix: serial port: COM%d (%s): lines fit the instrument's %d channels again",
                     Comm1.CommPortNumber(), qPrintable(Comm1.devicePath()), int(gChannelCount));
        }
        return;
    }
    if (++m_misfits < kMisfitPolls || m_misfitTold) return;
    m_misfitTold = true;
    qWarning("ovix: serial port: COM%d (%s): %d fields per line, the instrument has %d "
             "channels; every such line is dropped",
             Comm1.CommPortNumber(), qPrintable(Comm1.devicePath()), int(fields),
             int(gChannelCount));
    const QString text =
        mdMultiLang::GetCaption(QStringLiteral("Please check communication port!")) +
        QStringLiteral("\n\n") +
        mdMultiLang::GetCaption(
            QStringLiteral("Fields per line on COM%1: %2; channels of the instrument: %3. "
                           "The lines are dropped."))
            .arg(Comm1.CommPortNumber())
            .arg(fields)
            .arg(gChannelCount);
    // Not modal: polling goes on, and a line that fits takes it away.
    closeBox(g_misfitBox);
    g_misfitBox = dialogs::Notify(text, dialogs::productName());
}

void frmComm::DataComingTimer_Timer() {
    // A tick that fires inside a yield of the previous one is skipped.
    if (m_inTick) return;
    m_inTick = true;
    QPointer<frmComm> self(this);
    // Disconnect may unload the window during any yield: the rest of the tick
    // then leaves the port alone and does not load the window again.
    const auto gone = [&] { return !self || self->isUnloaded(); };
    const auto yield = [&] {
        vb::DoEvents();
        return !gone();
    };
    try {
        if (yield()) {
            ReopenLostPort();
            const QString line = ReadPortLine();
            NoticeLostPort();
            if (yield()) {
                NoteLineFit(line, DistributeRecord(line));
                if (yield()) RefreshRTData();
            }
        }
    } catch (...) {
        // A tick reports nothing.
    }
    if (self) self->m_inTick = false;
}

QString frmComm::ReadPortLine() {
    return ReadLine(Comm1, SeparatorChar(), &m_pace);
}

namespace {

// The line being read, reused from read to read: the path runs at every tick.
// A read that finds it taken (none does today) gets its own.
class LineBuffer {
public:
    LineBuffer() : m_text(t_busy ? m_own : t_spare) {
        m_borrowed = !t_busy;
        t_busy = true;
        m_text.resize(0);
    }
    ~LineBuffer() {
        if (!m_borrowed) return;
        t_busy = false;
        // A flood passed through leaves no megabytes behind.
        if (m_text.capacity() > 4 * (frmComm::kMaxLineChars + 1)) m_text = QString();
    }
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;
    QString &text() { return m_text; }

private:
    static thread_local QString t_spare;
    static thread_local bool t_busy;
    QString m_own;
    QString &m_text;
    bool m_borrowed = false;
};

thread_local QString LineBuffer::t_spare;
thread_local bool LineBuffer::t_busy = false;

} // namespace

QString frmComm::ReadLine(serial::LineSource &port, QChar separator, LinePace *pace) {
    // Appends what has arrived; an unreadable port finds nothing.
    const auto input = [&port](QString &into, qsizetype max) -> qsizetype {
        try {
            return port.AppendInput(into, max);
        } catch (...) {
            return 0;
        }
    };
    double charMs = 0;
    try {
        charMs = pace ? port.CharMs() : 0;
    } catch (...) {
    }
    QElapsedTimer clock;
    if (pace) clock.start();
    const auto timeUp = [&] { return pace && clock.elapsed() >= pace->boundMs; };
    LineBuffer buffer;
    QString &text = buffer.text();
    qsizetype lineEnd = -1; // the carriage return, once read
    for (;;) {
        // One character past the longest line at most: a line that long is
        // dropped at that character, as when read one by one.
        const qsizetype from = text.size();
        if (input(text, kMaxLineChars + 1 - from) == 0) {
            if (text.isEmpty() || !pace) break;
            // Wait for the rest of the line only when it can come within the
            // bound; else it waits in the buffer for the next read.
            const int missing = qMax(1, pace->lineChars - static_cast<int>(text.size()));
            const qint64 need =
                static_cast<qint64>(std::ceil((missing + 2) * charMs)) + kLineLatencyMs;
            if (need > pace->boundMs - clock.elapsed()) break;
            bool more = false;
            try {
                more = port.WaitInput(static_cast<int>(need));
            } catch (...) {
            }
            if (!more) break;
            continue;
        }
        // Only what just arrived can hold the carriage return.
        qsizetype cr = QStringView(text).sliced(from).indexOf(u'\r');
        if (port.lineCut()) {
            // The tail of a line whose beginning was thrown away is no line.
            if (cr < 0) {
                text.truncate(from);
                if (timeUp()) break;
                continue;
            }
            port.setLineCut(false);
            text.remove(from, cr + 1);
            cr = QStringView(text).sliced(from).indexOf(u'\r');
        }
        if (cr >= 0) {
            lineEnd = from + cr;
            break;
        }
        if (text.size() > kMaxLineChars) {
            // Too long: dropped, and so is the rest of it when it comes.
            text.resize(0);
            port.setLineCut(true);
        }
        if (timeUp()) break;
    }
    const bool complete = lineEnd >= 0;
    qsizetype begun = 0; // where the line begun at the end starts in text
    if (complete) {
        if (pace) pace->lineChars = static_cast<int>(qMin<qsizetype>(lineEnd + 1, kMaxLineChars));
        // Everything after the carriage return is thrown away but a line
        // begun at its end: its beginning waits for its rest.
        input(text, -1);
        const QStringView after = QStringView(text).sliced(lineEnd + 1);
        begun = lineEnd + 1 + qMax(after.lastIndexOf(u'\r'), after.lastIndexOf(u'\n')) + 1;
        if (text.size() - begun > kMaxLineChars) {
            begun = text.size();
            port.setLineCut(true);
        }
    }
    if (begun < text.size()) {
        try {
            port.Unread(text.sliced(begun));
        } catch (...) {
        }
    }
    if (!complete) return QString();
    return FilterLine(QStringView(text).first(lineEnd + 1), separator);
}

namespace {

// Length of the run of kept characters at the start of a line.
qsizetype KeptRun(const char16_t *from, qsizetype n, char16_t sep) {
    qsizetype run = 0;
#if defined(__SSE2__)
    // Eight characters at a time: the separator, or '+' through ':'.
    const __m128i sepv = _mm_set1_epi16(short(sep));
    const __m128i low = _mm_set1_epi16(43);
    const __m128i span = _mm_set1_epi16(15);
    for (; run + 8 <= n; run += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + run));
        const __m128i inRange =
            _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, low), span), _mm_setzero_si128());
        const __m128i kept = _mm_or_si128(inRange, _mm_cmpeq_epi16(c, sepv));
        if (_mm_movemask_epi8(kept) != 0xFFFF) break;
    }
#endif
    while (run < n && (from[run] == sep || char16_t(from[run] - 43) <= 15))
        ++run;
    return run;
}

} // namespace

QString frmComm::FilterLine(QStringView raw, QChar separator) {
    const char16_t sep = separator.unicode();
    const char16_t *from = reinterpret_cast<const char16_t *>(raw.constData());
    const qsizetype n = raw.size();
    // Mostly only the line end goes: the run before the first dropped
    // character is copied whole.
    const qsizetype run = KeptRun(from, n, sep);
    QString out(n, Qt::Uninitialized);
    char16_t *to = std::copy(from, from + run, reinterpret_cast<char16_t *>(out.data()));
    for (qsizetype i = run; i < n; ++i)
        if (from[i] == sep || char16_t(from[i] - 43) <= 15) *to++ = from[i];
    out.resize(to - reinterpret_cast<const char16_t *>(out.constData()));
    return out;
}

namespace {

// Fields as views into the text (element 0 empty), in one pass.
void splitFields(QStringView text, QChar separator, bool hasSeparator,
                 std::vector<QStringView> &fields) {
    fields.clear();
    const qsizetype n = text.size();
    if (n == 0) return;
    fields.emplace_back(); // element 0 stays empty
    qsizetype start = 0;
    if (hasSeparator) {
        // The last character closes the last field and belongs to it, even
        // when it is the separator.
        const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
        const char16_t sep = separator.unicode();
        const qsizetype last = n - 1;
        const auto cut = [&](qsizetype at) {
            fields.push_back(text.sliced(start, at - start));
            start = at + 1;
        };
        qsizetype i = 0;
#if defined(__SSE2__)
        const __m128i sepv = _mm_set1_epi16(short(sep));
        for (; i + 8 <= last; i += 8) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            // One bit per character.
            unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(c, sepv))) & 0x5555u;
            for (; hits; hits &= hits - 1)
                cut(i + __builtin_ctz(hits) / 2);
        }
#endif
        for (; i < last; ++i)
            if (data[i] == sep) cut(i);
    }
    fields.push_back(text.sliced(start));
}

std::vector<QString> splitToStrings(const QString &text, QChar separator, bool hasSeparator) {
    std::vector<QStringView> views;
    splitFields(text, separator, hasSeparator, views);
    std::vector<QString> fields;
    fields.reserve(views.size());
    for (const QStringView v : views)
        fields.push_back(v.toString());
    return fields;
}

} // namespace

std::vector<QString> frmComm::StringParse(const QString &text, QChar separator) {
    return splitToStrings(text, separator, true);
}

std::vector<QString> frmComm::StringParse(const QString &text, const QString &separator) {
    // A separator that is not one character never matches.
    return splitToStrings(text, separator.size() == 1 ? separator.at(0) : QChar(),
                          separator.size() == 1);
}

QChar frmComm::SeparatorChar() {
    const int code = gPort.DataSeperator;
    return QChar(static_cast<char16_t>(code >= 0 && code <= 255 ? code : 0));
}

qsizetype frmComm::DistributeRecord(const QString &line) {
    const QChar sep = SeparatorChar();
    if (!gCurInstrument || gCurInstrument->UsedChannel() < 1) return 0;
    // Reused from line to line: the path runs at every tick.
    static std::vector<QStringView> fields;
    splitFields(line, sep, true, fields);
    const qsizetype count = fields.empty() ? 0 : static_cast<qsizetype>(fields.size()) - 1;
    if (count != gChannelCount || count == 0) return count;
    for (qsizetype i = 1; i <= count; ++i) {
        if (i >= static_cast<qsizetype>(gChannelBuffers.size())) break;
        const auto &buffer = gChannelBuffers[static_cast<size_t>(i)];
        if (!buffer) continue; // let go by a new instrument selection
        try {
            buffer->SetData(fields[static_cast<size_t>(i)]);
        } catch (...) {
        }
    }
    return count;
}
