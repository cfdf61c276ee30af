#pragma once
// The acquisition window: never shown. Loading it opens the serial port and
// starts the poll; each tick reads at most one line, stores its fields in the
// channel buffers and refreshes the host items. Unloading closes the port.

#include "forms/form.h"
#include "forms/timer.h"
#include "forms/vb.h"
#include "serial/commport.h"

#include <QString>
#include <vector>

class frmComm : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmComm)
public:
    frmComm();
    ~frmComm() override;

    // Applies gPort.SerialPort and gCommSettings to the port and opens it.
    // Every step is tried; true only when none failed.
    bool OpenSerialPort();
    // OpenSerialPort that may move the line: an open port whose number (or
    // the device that number names) differs from gPort.SerialPort is closed
    // first, so the chosen port opens instead of the step being refused.
    bool SwitchSerialPort();
    // Starts the current instrument on this acquisition, as its load does:
    // the instrument's poll period, the per-user port digit and the settings
    // text in force, then polling. A port that does not open is reported.
    void StartInstrument();
    // StartInstrument when the current instrument is not the one this
    // acquisition last started: a switch of instruments takes its line, a
    // return to the same one leaves the line (and what the port dialog
    // chose for it) running.
    void StartSwitchedInstrument();
    // What the user hears when the port did not open: the message, then the
    // serial-port dialog, modally.
    void ReportPortFailure();

    // The last line from the port, filtered (empty when none).
    QString ReadPortLine();

    // Longest line kept; positions in a line are counted in 16 bits.
    static constexpr int kMaxLineChars = 32767;

    // How long a read may wait for the rest of a begun line.
    struct LinePace {
        // The most one read waits; a line that needs longer is left in the
        // receive buffer for the next read.
        int boundMs = 0;
        // Characters of the last whole line, carriage return included: what
        // a begun line is expected to reach.
        int lineChars = 80;
    };

    // The line path, usable without a port.
    // Reads one line from a port (see ReadPortLine) and filters it. Without a
    // pace nothing is waited for.
    static QString ReadLine(serial::LineSource &port, QChar separator, LinePace *pace = nullptr);
    // Keeps the separator and the characters '+' through ':'.
    static QString FilterLine(QStringView raw, QChar separator);
    // Fields of a text numbered from 1 (element 0 empty); no elements for an
    // empty text. A trailing separator stays in the last field.
    static std::vector<QString> StringParse(const QString &text, const QString &separator);
    static std::vector<QString> StringParse(const QString &text, QChar separator);
    // Stores field i in channel buffer i when the line has gChannelCount
    // fields. Returns the line's number of fields (0 for an empty line).
    static qsizetype DistributeRecord(const QString &line);

    // Polls in a row whose line did not fit the instrument before the user
    // is told.
    static constexpr int kMisfitPolls = 3;
    // The separator character of gPort (code 0 outside 0..255).
    static QChar SeparatorChar();

    serial::CommPort Comm1{this};
    forms::Timer DataComingTimer{this};

    // Description of the last failure of OpenSerialPort (empty when none).
    QString lastOpenError() const { return m_openError.description(); }

protected:
    void Form_Load() override;
    void Form_Unload() override;

private:
    void DataComingTimer_Timer();
    void NoticeLostPort();
    void ReopenLostPort();
    // Whether lines fit the instrument's channels: told once after
    // kMisfitPolls misfits in a row, again only after a line fitted.
    void NoteLineFit(const QString &line, qsizetype fields);
    static void CloseNotices();

    vb::ErrorTrap m_openError;
    bool m_inTick = false;
    LinePace m_pace;
    // The instrument key StartInstrument last ran with.
    int32_t m_lineKey = 0;
    // The device went away while open; each tick tries the same port again.
    bool m_portLost = false;
    int m_misfits = 0;
    bool m_misfitTold = false;
};
