#pragma once
// Shared state of the component and the procedures that build, refresh,
// save and look up the current instrument's channel set.
//
// Collections (gChannelDefs, gChannelBuffers, gRTData) are used from 1 to n;
// element 0 exists and stays empty. A collection may also have no elements.

#include "automation/comptr.h"
#include "cBuffer.h"
#include "cInstrument.h"
#include "forms/vb.h"
#include "ovix/qorRTStrDll.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class cData;
namespace dao {
class Database;
}
namespace grid {
class SpreadGrid;
}

// A one-character text: assigning keeps the first character, empty gives a blank.
struct OneChar {
    QChar c = QLatin1Char(' ');
    OneChar() = default;
    OneChar(const QString &s) : c(s.isEmpty() ? QLatin1Char(' ') : s.at(0)) {}
    OneChar &operator=(const QString &s) {
        c = s.isEmpty() ? QLatin1Char(' ') : s.at(0);
        return *this;
    }
    QString str() const { return QString(c); }
    bool operator==(const OneChar &o) const { return c == o.c; }
};

// DisplayType (DisplayMonitor, NonDisplay) is the type library's own enumeration.

struct ChannelDef {
    int16_t Channel = 0;
    QString DataName;
    QString DataUnit;
    float UnitCF = 0;
    QString UnitFmt;
    float YMax = 0;
    float YMin = 0;
    float AllowedMax = 0;
    float AllowedMin = 0;
    QString Description;
};

struct PortSetting {
    OneChar SerialPort;
    QString BaudRate;
    OneChar Parity;
    OneChar DataBit;
    QString StopBit;
    int16_t DataSeperator = 0;
};

namespace mMonitor {

extern QString gAppPath;
extern std::shared_ptr<dao::Database> gMonitorDB;
extern std::shared_ptr<cInstrument> gCurInstrument;
extern int32_t gInstrumentKey;
extern std::vector<ChannelDef> gChannelDefs;
extern PortSetting gPort;
extern QString gCommSettings;
// The main window picked an instrument since it loaded: gPort holds that
// instrument's port row (or what the port dialog made of it), and whenever
// the acquisition starts it runs that line rather than the text in force.
extern bool gLinePicked;
extern std::vector<std::shared_ptr<cBuffer>> gChannelBuffers;
extern int16_t gChannelCount;
extern std::vector<ComPtr<cData>> gRTData;
extern int16_t gDataArrayUpbound;
extern int16_t gDateTimeCount;
extern int16_t gDepthIndex;
extern DisplayType gDisplayMode;
extern int16_t gDisplayInterval;
extern bool gStarted;
extern int16_t gOpenFormHelpID;
extern int16_t gConfigFormHelpID;
extern int16_t gDisplayFormHelpID;
extern int16_t gTimeGraphFormHelpID;
extern QString gHelpFile;
extern bool gNewInstrument;
extern bool gEditInstrument;
extern bool gConfigSaved;
extern std::vector<int16_t> gDataItemIDs;
extern std::vector<QString> gDataItemNames;

// Checked access to the shared objects: an object that is not there raises
// "Object variable or With block variable not set", an index outside the
// collection "Subscript out of range".
dao::Database &MonitorDB();
cInstrument &CurInstrument();
cBuffer &ChannelBuffer(int index);
ChannelDef &ChannelDefAt(int index);

// Channel set-up
float ToSingle(const QString &s);
// A text typed for a single-precision field: false for a number no single
// holds (beyond the finite single range) and for an infinity or NaN written
// out, which must be refused rather than stored as 0. Otherwise true, with
// ToSingle's value (0 for empty or non-numeric text).
bool TypedSingle(const QString &s, float *value = nullptr);
void ResetInstrument();
void CreateChannelBuffers();
void BuildRTDataArray();
int16_t CountDateTimeChannels();
// The acquisition's channels as the main window's OK sets them up from
// gChannelDefs: a buffer per channel, the host's data items and the count of
// date and time channels.
void SetUpChannels();
// The current instrument given these channels, numbered 1..n in order, then
// set up as above.
void SetUpChannels(const std::vector<ChannelDef> &channels);
int16_t FindChannel(const QString &name);
// The depth read-outs' channel: named as the caption of "MD" in the
// language in force, else "MD" as stored in English; 0 when none.
int16_t FindDepthChannel();
void RefreshRTData();
// The one rule for date and time channels: the name, letter case ignored,
// is DATE, TIME, YEAR, MONTH, DAY, HOUR, MINUTE or SECOND, in English or as
// the caption of the language in force.
bool IsDateTimeName(const QString &name);
// The whole-text numeric test under the user's regional settings (QLocale()):
// blanks around, sign, thousands separators, decimal separator, exponent.
bool IsNumericText(const QString &s, double *value = nullptr);
// The leading number of a text: longest numeric prefix, blanks ignored, 0 when none.
double LeadingNumber(const QString &s);

// Configuration database. Each save is one transaction: it is stored whole
// or the file is left as it was, and a failure is told in one message that
// names the file and the cause. They return whether it was stored.
int16_t GetNextKey(const QString &table, const QString &field);
// Opens Monitor.mdb (native path) for the shared connection. A file that
// cannot be written is opened for reading: instruments load and track, and
// each save says the file is read-only.
std::shared_ptr<dao::Database> OpenMonitorDB(const QString &nativePath);
bool SaveInstrumentConfig();
bool SavePortSetting();
// The configuration dialog's save: the instrument, its channels and (when
// withPort) its port record, as one.
bool SaveConfiguration(bool withPort);
bool DeleteInstrument(const QString &name);
int32_t GetInstrumentKey(const QString &name);
// GetInstrumentKey without its message: failures are thrown.
int32_t FindInstrumentKey(const QString &name);
// The message for a save of file that failed with e, in the language in force.
QString SaveFailureText(const vb::Error &e, const QString &file);
// Shows it; file: native path, the shared connection's file when empty.
void ShowSaveFailure(const vb::Error &e, const QString &file = QString());

// Install folder (ends with a backslash; fallback "c:\Vrnqor\").
void GetAppPath();

// Empties every data cell of a grid.
void ClearSpread(grid::SpreadGrid &grid);

// Back to the start state (tests and a fresh host process only).
void ResetSharedStateForTests();

} // namespace mMonitor
