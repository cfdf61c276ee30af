#include "frmComm.h"

#include "mMonitor.h"
#include "mdMultiLang.h"

#include "forms/dialogs.h"
#include "frmPortSetup.h"
#include "profile/settings.h"

#include <QElapsedTimer>
#include <QPointer>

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

} // namespace

frmComm::frmComm() {
    setWindowTitle(QStringLiteral("frmComm"));
    connect(&DataComingTimer, &forms::Timer::fired, this, &frmComm::DataComingTimer_Timer);
}

frmComm::~frmComm() = default;

void frmComm::Form_Load() {
    DataComingTimer.setEnabled(false);
    const int32_t interval = gCurInstrument ? gCurInstrument->Interval() : 0;
    int32_t period = interval * 1000;
    // Zero means one second; a negative interval is treated the same.
    if (period <= 0) period = 1000;
    DataComingTimer.setInterval(period);

    gPort.SerialPort = settings::GetSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                                            QStringLiteral("SerialPort"));
    if (!OpenSerialPort()) {
        dialogs::MsgBox(mdMultiLang::GetCaption(QStringLiteral("Please check communication port!")),
                        dialogs::vbOKOnly, QStringLiteral("qorRTStrDll"));
        if (!isUnloaded()) ShowPortSetupModal();
    }
    // The port dialog may have unloaded us (Disconnect from the host meanwhile).
    if (isUnloaded()) return;
    DataComingTimer.setEnabled(true);
}

void frmComm::Form_Unload() {
    DataComingTimer.setEnabled(false);
    if (Comm1.PortOpen()) Comm1.setPortOpen(false);
}

bool frmComm::OpenSerialPort() {
    m_openError.clear();
    m_openError.run([&] { Comm1.setCommPort(PortNumber(gPort.SerialPort)); });
    m_openError.run([&] { Comm1.setSettings(gCommSettings); });
    m_openError.run([&] { Comm1.setInputLen(1); });
    m_openError.run([&] { Comm1.setRTSEnable(true); });
    m_openError.run([&] { Comm1.setInBufferCount(0); });
    m_openError.run([&] {
        if (!Comm1.PortOpen()) Comm1.setPortOpen(true);
    });
    return !m_openError.failed();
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
            const QString line = ReadPortLine();
            if (yield()) {
                DistributeRecord(line);
                if (yield()) RefreshRTData();
            }
        }
    } catch (...) {
        // A tick reports nothing.
    }
    if (self) self->m_inTick = false;
}

QString frmComm::ReadPortLine() {
    return ReadLine(Comm1, SeparatorChar());
}

QString frmComm::ReadLine(serial::LineSource &port, QChar separator, int boundMs) {
    const auto input = [&port]() -> QString {
        try {
            return port.Input();
        } catch (...) {
            return QString(); // an unreadable port finds nothing
        }
    };
    QString text;
    QElapsedTimer begun;
    bool complete = false;
    for (;;) {
        const QString got = input();
        if (got.isEmpty()) {
            if (text.isEmpty()) break;
            // The rest of a begun line must arrive within the bound.
            const qint64 left = boundMs - begun.elapsed();
            bool more = false;
            if (left > 0) {
                try {
                    more = port.WaitInput(static_cast<int>(left));
                } catch (...) {
                }
            }
            if (!more) {
                text.clear();
                break;
            }
            continue;
        }
        if (text.isEmpty()) begun.start();
        text += got;
        if (const qsizetype cr = text.indexOf(QLatin1Char('\r')); cr >= 0) {
            text.truncate(cr + 1); // a longer read length may bring more
            complete = true;
            break;
        }
        // Too long, or still no carriage return after the bound: drop it.
        if (text.size() > kMaxLineChars || begun.elapsed() > boundMs) {
            text.clear();
            break;
        }
    }
    try {
        port.setInBufferCount(0);
    } catch (...) {
    }
    if (!complete) return QString();
    return FilterLine(text, separator);
}

QString frmComm::FilterLine(const QString &raw, QChar separator) {
    QString out;
    out.reserve(raw.size());
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        if (c == separator || (u >= 43 && u <= 58)) out += c;
    }
    return out;
}

namespace {

std::vector<QString> splitFields(const QString &text, QChar separator, bool hasSeparator) {
    std::vector<QString> fields;
    const qsizetype n = text.size();
    if (n == 0) return fields;
    fields.emplace_back(); // element 0 stays empty
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The last character closes the last field and belongs to it, even
        // when it is the separator.
        if (i == n - 1) {
            fields.push_back(text.mid(start));
        } else if (hasSeparator && text.at(i) == separator) {
            fields.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

} // namespace

std::vector<QString> frmComm::StringParse(const QString &text, QChar separator) {
    return splitFields(text, separator, true);
}

std::vector<QString> frmComm::StringParse(const QString &text, const QString &separator) {
    // A separator that is not one character never matches.
    return splitFields(text, separator.size() == 1 ? separator.at(0) : QChar(),
                       separator.size() == 1);
}

QChar frmComm::SeparatorChar() {
    const int code = gPort.DataSeperator;
    return QChar(static_cast<char16_t>(code >= 0 && code <= 255 ? code : 0));
}

void frmComm::DistributeRecord(const QString &line) {
    const QChar sep = SeparatorChar();
    if (!gCurInstrument || gCurInstrument->UsedChannel() < 1) return;
    const std::vector<QString> fields = StringParse(line, sep);
    const qsizetype count = fields.empty() ? 0 : static_cast<qsizetype>(fields.size()) - 1;
    if (count != gChannelCount || count == 0) return;
    for (qsizetype i = 1; i <= count; ++i) {
        if (i >= static_cast<qsizetype>(gChannelBuffers.size())) break;
        const auto &buffer = gChannelBuffers[static_cast<size_t>(i)];
        if (!buffer) continue; // let go by a new instrument selection
        try {
            buffer->SetData(fields[static_cast<size_t>(i)]);
        } catch (...) {
        }
    }
}
