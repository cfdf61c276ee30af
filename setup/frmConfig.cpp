// The configuration dialog: window, descriptive fields, activation, Save, OK
// and Cancel. The channel tab lives in frmConfigChannels.cpp, the port tab in
// frmConfigPort.cpp.
#include "frmConfig.h"

#include "cInstrument.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/guarded.h"
#include "forms/keys.h"
#include "forms/tabcontrol.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mMonitorDb.h"
#include "mdMultiLang.h"
#include "windowDoors.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

OVIX_FORM_IMPL(frmConfig)

using namespace mMonitor;
using forms::guarded;
using mdMultiLang::GetCaption;

namespace {

// A 16-bit box value: the text's number rounded half to even; an overflow
// error outside -32768..32767.
int16_t boxInt16(const QLineEdit *box) {
    return vb::CInt(static_cast<double>(ToSingle(box->text())));
}

// The ID column is text: an ID goes in as typed. A number keeps the short
// single-precision form it always had ("007" is 7) as long as that form is
// still the number typed; a longer one stays as typed.
QString instrumentIdText(const QString &typed) {
    double typedValue = 0;
    if (!IsNumericText(typed, &typedValue)) return typed;
    const QString numberForm = vb::CStrSingle(ToSingle(typed));
    double formValue = 0;
    if (IsNumericText(numberForm, &formValue) && formValue == typedValue) return numberForm;
    return typed;
}

} // namespace

frmConfig::frmConfig() {
    setObjectName(QStringLiteral("frmConfig"));
    setWindowTitle(QStringLiteral("Instrument Configuration"));
    setWindowFlag(Qt::Dialog);
    forms::useDialogFont(this);
    QWidget *client = forms::fixedClientArea(this, 8895, 5355);

    SSTab1 = new forms::TabControl(client);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    forms::setTwipsGeometry(SSTab1, 120, 120, 8655, 4575);
    buildDescriptionTab(SSTab1->addPage(QStringLiteral("Instrument Description")));
    buildChannelTab(SSTab1->addPage(QStringLiteral("Channel Definition")));
    buildPortTab(SSTab1->addPage(QStringLiteral("Port Setup")));
    SSTab1->setActiveTab(0);
    mPageStack = Frame1[0]->parentWidget()->parentWidget();
    mPageStack->installEventFilter(this);
    placeFrames();

    cmdSave = forms::button(client, "cmdSave", QStringLiteral("&Save"));
    forms::setTwipsGeometry(cmdSave, 4200, 4860, 1335, 375);
    cmdOk = forms::button(client, "cmdOk", QStringLiteral("&OK"));
    forms::setTwipsGeometry(cmdOk, 5760, 4860, 1335, 375);
    cmdCancel = forms::button(client, "cmdCancel", QStringLiteral("&Cancel"));
    forms::setTwipsGeometry(cmdCancel, 7320, 4860, 1335, 375);

    connect(cmdSave, &QPushButton::clicked, this, [this] { guarded([this] { cmdSave_Click(); }); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { guarded([this] { cmdOk_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdCancel_Click(); }); });
    forms::setCancelButton(cmdCancel);
}

frmConfig::~frmConfig() = default;

void frmConfig::buildDescriptionTab(QWidget *page) {
    Frame1[0] = new QGroupBox(page);
    Frame1[0]->setObjectName(QStringLiteral("Frame1_0"));
    forms::setTwipsGeometry(Frame1[0], FrameLeft, FrameTop, FrameWidth, FrameHeight);

    struct Row {
        QLabel *&label;
        const char *name;
        const char *caption;
    };
    const Row rows[] = {{Label1, "Label1", "Instrument Name:"},
                        {Label2, "Label2", "Instrument ID:"},
                        {Label3, "Label3", "No. of Channels:"},
                        {Label4, "Label4", "Manufacturer:"},
                        {Label7, "Label7", "Data Sending Interval (sec):"}};
    for (int i = 0; i < 5; ++i) {
        const int top = 420 + i * 480;
        rows[i].label = forms::label(Frame1[0], rows[i].name, QString::fromLatin1(rows[i].caption));
        forms::setTwipsGeometry(rows[i].label, 360, top + 30, 2535, 255);
        auto *box = new QLineEdit(Frame1[0]);
        box->setObjectName(QStringLiteral("txtInfo_%1").arg(i));
        forms::setTwipsGeometry(box, 3000, top, 3255, 315);
        box->installEventFilter(this);
        // Deleting or pasting types no character; it is an edit all the same,
        // and an edit that OK does not save would be lost.
        connect(box, &QLineEdit::textEdited, this, [] { gConfigSaved = false; });
        txtInfo[size_t(i)] = box;
    }
}

// The frames sit where the design puts them within the tab control, tab strip
// included; the pages begin below the strip, whose height the style decides.
void frmConfig::placeFrames() {
    const QPoint page = mPageStack->pos() + Frame1[0]->parentWidget()->pos();
    for (QGroupBox *frame : Frame1)
        frame->move(QPoint(forms::twips(FrameLeft), forms::twips(FrameTop)) - page);
}

bool frmConfig::eventFilter(QObject *watched, QEvent *event) {
    if (watched == mPageStack && event->type() == QEvent::Move) placeFrames();
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < int(txtInfo.size()); ++i) {
            if (watched != txtInfo[size_t(i)]) continue;
            int key = forms::KeyAscii(static_cast<QKeyEvent *>(event));
            if (key != 0) txtInfo_KeyPress(i, key);
            break;
        }
    }
    return forms::Form::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Loading, activation, unloading

void frmConfig::Form_Load() {
    vb::ErrorTrap trap; // a failing step is skipped and the next one runs
    HelpContextID = gConfigFormHelpID;
    trap.run([&] {
        mChannelCount = gEditInstrument && gCurInstrument ? gCurInstrument->UsedChannel() : 0;
    });
    cmdSelect->setEnabled(false);
    cmdBack->setEnabled(false);
    mSelectedParameterID = -1;
    trap.run([&] { LoadParameterList(); });
    trap.run([&] { PortSetupInit(); });
    gConfigSaved = true;

    adjustSize();
    forms::centreOnScreen(this);
}

void frmConfig::Form_Activate() {
    setWindowTitle(GetCaption(QStringLiteral("Instrument Configuration")));
    cmdSave->setText(GetCaption(QStringLiteral("&Save")));
    cmdCancel->setText(GetCaption(QStringLiteral("&Cancel")));
    cmdOk->setText(GetCaption(QStringLiteral("&OK")));
    {
        const char *tabs[] = {"Instrument Description", "Channel Definition", "Port Setup"};
        for (int i = 0; i < 3; ++i)
            SSTab1->setTabTitle(i, GetCaption(QString::fromLatin1(tabs[i])));
    }
    Frame1[1]->setTitle(GetCaption(QStringLiteral("Serial Port Setting")));
    {
        const char *ports[] = {"Communication Port:", "Baud Rate:", "Parity:",
                               "Data Bits:",          "Stop Bits:", "Data Separator:"};
        for (int i = 0; i < 6; ++i)
            lblPort[size_t(i)]->setText(GetCaption(QString::fromLatin1(ports[i])));
    }
    cmdSelect->setText(GetCaption(QStringLiteral("Select ->")));
    cmdEdit->setText(GetCaption(QStringLiteral("&Editor...")));
    cmdBack->setText(GetCaption(QStringLiteral("<- Remove")));
    Label1->setText(GetCaption(QStringLiteral("Instrument Name:")));
    Label2->setText(GetCaption(QStringLiteral("Instrument ID:")));
    Label3->setText(GetCaption(QStringLiteral("No. of Channels:")));
    Label4->setText(GetCaption(QStringLiteral("Manufacturer:")));
    Label7->setText(GetCaption(QStringLiteral("Data Sending Interval (sec):")));
    {
        const char *headers[] = {"Channel", "Parameter", "Units", "Ymax", "Ymin"};
        for (int c = 1; c <= 5; ++c) {
            sprInstrumentDef->setRow(0);
            sprInstrumentDef->setCol(c);
            sprInstrumentDef->setText(GetCaption(QString::fromLatin1(headers[c - 1])));
        }
    }
    Label6->setText(GetCaption(QStringLiteral("Instrument Channel Definition:")));
    Label5->setText(GetCaption(QStringLiteral("Parameter List:")));

    LoadParameterList();
    if (isUnloaded()) return;
    DataWrite();
    if (isUnloaded()) return;
    ZOrder();
}

void frmConfig::Form_Unload() {
    gEditInstrument = false;
    gNewInstrument = false;
}

// ---------------------------------------------------------------------------
// Reading and showing

void frmConfig::DataRead() {
    // An out-of-range number stops only the instrument fields; the grid and
    // the port tab are read all the same.
    vb::ErrorTrap trap;
    trap.run([&] { ReadInstrumentInfo(); });
    trap.run([&] { ReadCurInstrumentDef(); });
    trap.run([&] { ReadPortSetup(); });
}

void frmConfig::DataWrite() {
    if (!gEditInstrument) return;
    vb::ErrorTrap trap;
    trap.run([&] { ShowInstrumentInfo(); });
    trap.run([&] { LoadParameterList(); });
    trap.run([&] { ShowChannelDefinition(); });
    if (isUnloaded()) return;
    trap.run([&] { ShowPortSetup(); });
}

void frmConfig::ReadInstrumentInfo() {
    cInstrument &inst = CurInstrument();
    // Each field stands on its own: a count out of range is not taken, but it
    // does not cost the fields typed after it.
    vb::ErrorTrap trap;
    inst.setInstrumentName(txtInfo[0]->text());
    inst.setManufacturer(txtInfo[3]->text());
    trap.run([&] { inst.setTotalChannel(boxInt16(txtInfo[2])); });
    inst.setInstrumentID(instrumentIdText(txtInfo[1]->text()));
    trap.run([&] { inst.setInterval(boxInt16(txtInfo[4])); });
}

void frmConfig::ShowInstrumentInfo() {
    const cInstrument &inst = CurInstrument();
    txtInfo[0]->setText(inst.InstrumentName());
    txtInfo[1]->setText(inst.InstrumentID());
    txtInfo[2]->setText(QString::number(inst.TotalChannel()));
    txtInfo[3]->setText(inst.Manufacturer());
    txtInfo[4]->setText(QString::number(inst.Interval()));
}

void frmConfig::txtInfo_KeyPress(int index, int &keyAscii) {
    Q_UNUSED(index);
    Q_UNUSED(keyAscii);
    gConfigSaved = false;
}

// ---------------------------------------------------------------------------
// Saving

bool frmConfig::IsNewInstrumentName(const QString &name) {
    try {
        const QString wanted = name.toUpper();
        for (const StoredInstrument &row : ReadStoredInstruments())
            if (row.name && row.name->toUpper() == wanted) return false;
    } catch (const std::exception &) {
        // An unreadable table: the save goes on and reports its own failure.
    }
    return true;
}

int32_t frmConfig::StoredInstrumentKey(const QString &name) {
    try {
        const QString wanted = name.toUpper();
        int32_t first = 0;
        for (const StoredInstrument &row : ReadStoredInstruments()) {
            if (!row.name || row.name->toUpper() != wanted) continue;
            // A key that cannot be read names no instrument to replace.
            if (!row.key) return 0;
            const int32_t key = *row.key;
            // Names are not unique: the instrument being saved wins over a
            // namesake stored before it.
            if (key != 0 && key == gInstrumentKey) return key;
            if (first == 0) first = key;
        }
        return first;
    } catch (const std::exception &) {
    }
    return 0;
}

// The instrument, its channels and its port record go as one save; the
// reminder to set a port comes after it, never while the file is held.
bool frmConfig::SaveWithPort(const QString &noPortTitle) {
    const bool withPort = gPort.SerialPort.c != QLatin1Char(' ');
    if (!SaveConfiguration(withPort)) return false;
    if (!withPort)
        dialogs::MsgBox(GetCaption(QStringLiteral("Please set up serial port.")), dialogs::vbOKOnly,
                        noPortTitle);
    return true;
}

// "Overwrite" replaces the stored instrument that carries the name: the one
// being edited when the name is its own, else the other one, rather than
// adding a second instrument of that name or renaming this one onto it.
bool frmConfig::SaveOver(const QString &name) {
    const int32_t key = StoredInstrumentKey(name);
    const int32_t keyBefore = gInstrumentKey;
    // The add rule stays in force for the rest of an add-mode dialog.
    struct KeepNewFlag {
        bool wasNew = gNewInstrument;
        ~KeepNewFlag() { gNewInstrument = wasNew; }
    } keep;
    if (key != 0) {
        gInstrumentKey = key;
        gNewInstrument = false;
    }
    const bool saved = SaveWithPort(GetCaption(QStringLiteral("Monitor")));
    // Nothing was stored: the instrument is still the one it was.
    if (!saved) gInstrumentKey = keyBefore;
    return saved;
}

void frmConfig::cmdSave_Click() {
    vb::ErrorTrap trap; // a failing step is skipped and the next one runs
    mSaveFailed = false;
    trap.run([&] { DataRead(); });
    if (!gConfigSaved) {
        QString name;
        trap.run([&] { name = gCurInstrument->InstrumentName(); });
        if (name.isEmpty()) {
            dialogs::MsgBox(GetCaption(QStringLiteral("Please Input Instrument Name.")),
                            dialogs::vbOKOnly, GetCaption(QStringLiteral("Monitor")));
        } else if (IsNewInstrumentName(name)) {
            mSaveFailed = true;
            trap.run([&] { mSaveFailed = !SaveWithPort(QStringLiteral("Monitor")); });
        } else {
            const int answer =
                dialogs::MsgBox(GetCaption(QStringLiteral(
                                    "Instrument Name already exsits. Do you want to overwrite?")),
                                dialogs::vbYesNo, QStringLiteral("Monitor"));
            if (answer != dialogs::vbYes) {
                SSTab1->setActiveTab(0);
                return;
            }
            mSaveFailed = true;
            trap.run([&] { mSaveFailed = !SaveOver(name); });
        }
    }
    // What was not stored stays marked changed: OK tries again, and Cancel
    // leaves the file as it was.
    if (!mSaveFailed) gConfigSaved = true;
}

void frmConfig::cmdOk_Click() {
    vb::ErrorTrap trap; // a failing step is skipped and the next one runs
    trap.run([&] { ReadInstrumentInfo(); });
    trap.run([&] { ReadCurInstrumentDef(); });
    trap.run([&] { ReadPortSetup(); });
    trap.run([] { CreateChannelBuffers(); });
    if (!gConfigSaved) trap.run([&] { cmdSave_Click(); });
    if (isUnloaded()) return;
    // The user was told nothing was stored: the dialog stays open with what
    // they entered, for another OK or for Cancel.
    if (mSaveFailed) return;
    vb::DoEvents();
    if (isUnloaded()) return;
    forms::Unload(*this);
}

void frmConfig::cmdCancel_Click() {
    forms::Unload(*this);
}

void frmConfig::cmdEdit_Click() {
    windowDoors::ShowDataDefModal();
    if (isUnloaded()) return;
    LoadParameterList();
}
