// The main window's behaviour: loading the catalogue, selecting an
// instrument and the commands. The design is in frmOpenLayout.cpp, the
// printed report in frmOpenOutput.cpp.

#include "frmOpen.h"

#include "cInstrument.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/toolbar.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "frmComm.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mMonitorDb.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "portLists.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "windowDoors.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <optional>

OVIX_FORM_IMPL(frmOpen)

using namespace mMonitor;
using mdMultiLang::GetCaption;

// ---------------------------------------------------------------------------
// Loading, activation, selection

void frmOpen::Form_Load() {
    HelpContextID = gOpenFormHelpID;
    mChannelsSaved = true;
    gLinePicked = false;
    GetAppPath();
    mRTUnit::InitUnits();
    ResetInstrument();
    const QString database = profile::nativePath(gAppPath + QStringLiteral("Monitor.mdb"));
    if (!QFileInfo::exists(database))
        profile::notice(
            QStringLiteral("Monitor.mdb"),
            QStringLiteral("qorRTStrDll: Monitor.mdb not found at %1%2; ovix-db init %3 makes one")
                .arg(database,
                     // A Windows-form folder is named as written; a native one is the path.
                     gAppPath.startsWith(u'/')
                         ? QString()
                         : QStringLiteral(" (install folder %1)").arg(gAppPath),
                     QFileInfo(database).absolutePath()));
    else
        profile::clearNotice(QStringLiteral("Monitor.mdb"));
    gMonitorDB = OpenMonitorDB(database);
    gCurInstrument->setInstrumentName(settings::GetSetting(
        QStringLiteral("qorOvix"), QStringLiteral("Instrument"), QStringLiteral("Name")));
    RefreshInstrumentList();
    vb::DoEvents();
    gEditInstrument = false;
    gConfigSaved = true;
    mnuSingle->setEnabled(false);
    mnuMultiple->setEnabled(false);

    // Opens centred on the screen.
    adjustSize();
    forms::centreOnScreen(this);
}

void frmOpen::Form_Activate() {
    setWindowTitle(GetCaption(QStringLiteral("Ovix")));
    cmdEdit->setText(GetCaption(QStringLiteral("Edit")));
    cmdDelete->setText(GetCaption(QStringLiteral("Delete")));
    cmdNew->setText(GetCaption(QStringLiteral("New")));
    cmdCancel->setText(GetCaption(QStringLiteral("&Cancel")));
    cmdOk->setText(GetCaption(QStringLiteral("&OK")));
    Frame1->setTitle(GetCaption(QStringLiteral("Instrument ")));
    Label1->setText(GetCaption(QStringLiteral("Instrument Name:")));
    Label2->setText(GetCaption(QStringLiteral("Instrument ID:")));
    Label3->setText(GetCaption(QStringLiteral("No. of Channels:")));
    Label4->setText(GetCaption(QStringLiteral("Manufacturer:")));
    // A caption longer than its design width takes the room it needs to the
    // right, where its value's box leaves space.
    for (const auto &[label, designWidth] : {std::pair{Label1, 1455}, std::pair{Label2, 1455},
                                             std::pair{Label3, 1455}, std::pair{Label4, 1095}})
        label->resize(forms::twips(std::max(designWidth, forms::captionWidthTwips(label))),
                      label->height());
    {
        const char *headers[] = {"Channel", "Parameter", "Units", "Ymax ", "Ymin "};
        for (int c = 1; c <= 5; ++c) {
            sprChannelDef->setCol(c);
            sprChannelDef->setRow(0);
            sprChannelDef->setText(GetCaption(QString::fromLatin1(headers[c - 1])));
        }
    }
    {
        const std::pair<int, const char *> buttons[] = {
            {1, "New"}, {2, "Open"}, {3, "Save"}, {5, "Print"}};
        for (const auto &[index, word] : buttons) {
            Toolbar1->Buttons(index)->setToolTipText(GetCaption(QString::fromLatin1(word)));
            Toolbar1->Buttons(index)->setKey(GetCaption(QString::fromLatin1(word)));
        }
    }
    mnuFile->setTitle(GetCaption(QStringLiteral("&File")));
    mnuNew->setText(GetCaption(QStringLiteral("&New...")));
    mnuOpen->setText(GetCaption(QStringLiteral("&Open")));
    mnuSave->setText(GetCaption(QStringLiteral("&Save")));
    mnuPrint->setText(GetCaption(QStringLiteral("&Print...")));
    mnuPreview->setText(GetCaption(QStringLiteral("Print Pre&view")));
    mnuExit->setText(GetCaption(QStringLiteral("E&xit")));
    mnuEdit->setTitle(GetCaption(QStringLiteral("&Edit")));
    mnuInstrument->setTitle(GetCaption(QStringLiteral("&Instrument")));
    mnuAdd->setText(GetCaption(QStringLiteral("&Add...")));
    mnuModify->setText(GetCaption(QStringLiteral("&Modify...")));
    mnuDelete->setText(GetCaption(QStringLiteral("&Delete")));
    mnuEditor->setText(GetCaption(QStringLiteral("&Data Definition...")));
    mnuPortSet->setText(GetCaption(QStringLiteral("&Port Setting...")));
    mnuTrack->setTitle(GetCaption(QStringLiteral("&Track")));
    mnuSingle->setText(GetCaption(QStringLiteral("&Single Tracking")));
    mnuMultiple->setText(GetCaption(QStringLiteral("&Multiple Tracking")));
    mnuReport->setTitle(GetCaption(QStringLiteral("&Report")));
    mnuDaily->setText(GetCaption(QStringLiteral("&Daily")));
    mnuHelp->setTitle(GetCaption(QStringLiteral("&Help")));

    // The re-selection reloads the instrument and lets go of its buffers and
    // host items. Not while OK builds them (its port dialog closing over the
    // window), nor while a display window shows them: the user coming back
    // here beside a running display must not stop it. A window loaded beside
    // a display left open by an earlier connection has let go of them already
    // and has nothing to start from until it selects.
    if (!mInOk && !(mSelected && windowDoors::DisplayShown())) {
        const QString name = gCurInstrument->InstrumentName();
        for (int i = 0; i < cboInstrument->listCount(); ++i) {
            if (cboInstrument->list(i) == name) {
                cboInstrument->setListIndex(i);
                break;
            }
        }
    }
    DataWrite();
    ZOrder();
    RefreshInstrumentList();
    cboInstrument->setText(gCurInstrument->InstrumentName());
}

void frmOpen::cboInstrument_Click() {
    vb::ErrorTrap trap; // a failing step is skipped, nothing is reported
    ResetInstrument();
    mSelected = true;
    gLinePicked = true;
    const QString s = cboInstrument->text();
    if (!s.isEmpty()) {
        if (const std::optional<InstrumentRecord> row = ReadInstrument(s)) {
            cInstrument &inst = *gCurInstrument;
            if (row->key) gInstrumentKey = *row->key;
            if (row->manufacturer) inst.setManufacturer(*row->manufacturer);
            if (row->instrumentID) inst.setInstrumentID(*row->instrumentID);
            if (row->name) inst.setInstrumentName(*row->name);
            if (row->totalChannel) inst.setTotalChannel(*row->totalChannel);
            if (row->usedChannel) trap.run([&] { inst.setUsedChannel(*row->usedChannel); });
            if (row->interval) inst.setInterval(*row->interval);
        } else {
            // The list is older than the table: nothing to load.
            gInstrumentKey = 0;
        }
        gChannelDefs.assign(
            static_cast<size_t>(std::max<int>(0, gCurInstrument->UsedChannel())) + 1, ChannelDef{});
        LoadChannelDefs();
        LoadPortSettings();
        // The window shows what was loaded before it yields: an OK, a menu
        // or a range typed that the yield delivers reads the grid, and must
        // find this instrument there, not the one shown before.
        DataWrite();
        vb::DoEvents();
        // The window may have been unloaded while the loop ran.
        if (!isUnloaded()) {
            DataWrite();
            cmdOk->setEnabled(true);
            mnuSingle->setEnabled(true);
            mnuMultiple->setEnabled(true);
            cmdOk->setFocus();
        }
    }
    gNewInstrument = false;
}

void frmOpen::cboInstrument_KeyPress(int &keyAscii) {
    keyAscii = 0;
}

void frmOpen::sprChannelDef_Change() {
    ReadChannelGrid();
    mChannelsSaved = false;
}

// ---------------------------------------------------------------------------
// Procedures

void frmOpen::frmInit() {
    lblManufacturer->setText(QString());
    lblNoChannel->setText(QString());
    lblInstrumentID->setText(QString());
    cboInstrument->setText(QString());
    ClearSpread(*sprChannelDef);
}

void frmOpen::DataRead() {
    ReadChannelGrid();
}

void frmOpen::DataWrite() {
    ShowInstrumentInfo();
    FillChannelGrid();
}

void frmOpen::RefreshInstrumentList() {
    vb::ErrorTrap trap;
    cboInstrument->clear();
    for (const QString &name : ReadInstrumentNames(trap))
        cboInstrument->addItem(name);
    if (trap.failed()) dialogs::MsgBox(trap.description());
}

void frmOpen::ShowInstrumentInfo() {
    lblManufacturer->setText(QString());
    lblNoChannel->setText(QString());
    lblInstrumentID->setText(QString());
    cboInstrument->setText(gCurInstrument->InstrumentName());
    lblManufacturer->setText(gCurInstrument->Manufacturer());
    lblNoChannel->setText(QString::number(gCurInstrument->TotalChannel()));
    lblInstrumentID->setText(gCurInstrument->InstrumentID());
}

void frmOpen::FillChannelGrid() {
    vb::ErrorTrap trap;
    trap.run([&] { ClearSpread(*sprChannelDef); });
    const int used = gCurInstrument->UsedChannel();
    for (int i = 1; i <= used; ++i) {
        trap.run([&] { sprChannelDef->setRow(i); });
        const ChannelDef *def = nullptr;
        trap.run([&] { def = &gChannelDefs.at(static_cast<size_t>(i)); });
        if (!def) continue;
        trap.run([&] {
            sprChannelDef->setCol(1);
            sprChannelDef->setText(static_cast<int>(def->Channel));
        });
        trap.run([&] {
            sprChannelDef->setCol(2);
            sprChannelDef->setText(def->DataName);
        });
        trap.run([&] {
            sprChannelDef->setCol(3);
            sprChannelDef->setText(def->DataUnit);
        });
        trap.run([&] {
            sprChannelDef->setCol(4);
            sprChannelDef->setText(def->YMax);
        });
        trap.run([&] {
            sprChannelDef->setCol(5);
            sprChannelDef->setText(def->YMin);
        });
    }
    trap.run([&] { sprChannelDef->Refresh(); });
}

void frmOpen::ReadChannelGrid() {
    vb::ErrorTrap trap;
    const int used = gCurInstrument->UsedChannel();
    for (int i = 1; i <= used; ++i) {
        // A channel past the grid's last row has no cell to read: its range
        // stays as loaded instead of reading back as 0.
        if (i > sprChannelDef->MaxRows()) break;
        trap.run([&] { sprChannelDef->setRow(i); });
        trap.run([&] {
            sprChannelDef->setCol(4);
            gChannelDefs.at(static_cast<size_t>(i)).YMax = ToSingle(sprChannelDef->Text());
        });
        trap.run([&] {
            sprChannelDef->setCol(5);
            gChannelDefs.at(static_cast<size_t>(i)).YMin = ToSingle(sprChannelDef->Text());
        });
    }
}

void frmOpen::LoadChannelDefs() {
    const ChannelRecords read = ReadChannelRecords(gInstrumentKey);
    bool failed = read.failed;
    try {
        int16_t k = 0;
        for (const ChannelRecord &row : read.rows) {
            ++k;
            // More rows than channels stop the load there.
            ChannelDef &def = gChannelDefs.at(static_cast<size_t>(k));
            def.DataName = row.dataName;
            def.Channel = k;
            if (row.unit) def.DataUnit = *row.unit;
            // The factor and format have no column: the catalogue gives them
            // for the stored unit, so the host gets them without a dialog.
            UnitDef known;
            if (mRTUnit::FindUnitDef(def.DataName, def.DataUnit, known)) {
                def.UnitCF = known.UnitCF;
                def.UnitFmt = known.UnitFmt;
            }
            if (row.description) def.Description = *row.description;
            if (row.yMax) def.YMax = *row.yMax;
            if (row.yMin) def.YMin = *row.yMin;
            if (row.allowedMax) def.AllowedMax = *row.allowedMax;
            if (row.allowedMin) def.AllowedMin = *row.allowedMin;
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed)
        dialogs::MsgBox(GetCaption(QStringLiteral("Error in opening configration data.")),
                        dialogs::vbOKOnly, GetCaption(QStringLiteral("Monitor")));
}

void frmOpen::LoadPortSettings() {
    vb::ErrorTrap trap;
    const PortRecord port = ReadPortRecord(gInstrumentKey, trap);
    if (port.serialPort) gPort.SerialPort = *port.serialPort;
    if (port.baudRate) gPort.BaudRate = *port.baudRate;
    if (port.parity) gPort.Parity = *port.parity;
    if (port.dataBit) gPort.DataBit = *port.dataBit;
    if (port.stopBit) gPort.StopBit = *port.stopBit;
    if (port.dataSeperator) gPort.DataSeperator = *port.dataSeperator;
    gCommSettings = portLists::CommSettingsText(gPort);
    if (trap.failed()) dialogs::MsgBox(trap.description());
}

// ---------------------------------------------------------------------------
// Commands

void frmOpen::cmdOk_Click() {
    const QScopedValueRollback inOk(mInOk, true);
    DataRead();
    SetUpChannels();
    settings::SaveSetting(QStringLiteral("qorOvix"), QStringLiteral("Instrument"),
                          QStringLiteral("Name"), gCurInstrument->InstrumentName());
    // Ranges that could not be stored stay to be saved by the next OK.
    if (!mChannelsSaved) mChannelsSaved = SaveInstrumentConfig();
    // The first load opens the port and starts polling; a later OK starts the
    // picked instrument on the running acquisition the same way. The host may
    // disconnect while the port dialog waits for the user.
    const bool acquiring = frmComm::isLoaded();
    frmComm &comm = frmComm::get();
    if (isUnloaded()) return;
    if (acquiring) {
        comm.StartInstrument();
        if (isUnloaded()) return;
    }
    if (gDisplayMode == DisplayMonitor) windowDoors::ShowDisplay();
    if (isUnloaded()) return;
    Hide();
}

void frmOpen::cmdCancel_Click() {
    forms::Unload(*this);
}

void frmOpen::mnuExit_Click() {
    forms::Unload(*this);
}

void frmOpen::cmdNew_Click() {
    windowDoors::ShowConfigModal();
}

void frmOpen::cmdEdit_Click() {
    DataRead();
    vb::DoEvents();
    gEditInstrument = true;
    windowDoors::ConfigDataWrite();
    vb::DoEvents();
    windowDoors::ShowConfigModal();
    if (isUnloaded()) return;
    DataWrite();
}

void frmOpen::cmdDelete_Click() {
    deleteWithQuestion(QStringLiteral("Delete this instrument configuration?"));
}

void frmOpen::mnuDelete_Click() {
    deleteWithQuestion(
        QStringLiteral("Do you really want to delete this instrument configration?"));
}

void frmOpen::deleteWithQuestion(const QString &question) {
    if (dialogs::MsgBox(GetCaption(question), dialogs::vbYesNoCancel) != dialogs::vbYes) return;
    if (isUnloaded()) return;
    const bool deleted = DeleteInstrument(cboInstrument->text());
    RefreshInstrumentList();
    // An instrument that is still stored stays shown.
    if (deleted) frmInit();
}

void frmOpen::mnuNew_Click() {
    frmInit();
    gNewInstrument = true;
    gConfigSaved = false;
    gInstrumentKey = 0;
    windowDoors::ShowConfigModal();
}

void frmOpen::mnuOpen_Click() {
    cboInstrument->setFocus();
    cboInstrument->showPopup();
}

void frmOpen::mnuSave_Click() {
    DataRead();
    SaveInstrumentConfig();
}

void frmOpen::mnuAdd_Click() {
    gNewInstrument = true;
    gInstrumentKey = 0;
    ResetInstrument();
    windowDoors::ShowConfigModal();
}

void frmOpen::mnuModify_Click() {
    gNewInstrument = false;
    DataRead();
    vb::DoEvents();
    gEditInstrument = true;
    vb::DoEvents();
    if (isUnloaded()) return;
    windowDoors::ShowConfigModal();
    if (isUnloaded()) return;
    DataWrite();
}

void frmOpen::mnuEditor_Click() {
    windowDoors::ShowDataDefModal();
}

void frmOpen::mnuPortSet_Click() {
    windowDoors::ShowPortSetup();
}

void frmOpen::mnuSingle_Click() {
    DataRead();
    CreateChannelBuffers();
    // A running acquisition takes up an instrument picked since, as OK
    // makes it do; a first Start loads it with the picked one anyway.
    if (frmComm::isLoaded()) {
        frmComm::get().StartSwitchedInstrument();
        if (isUnloaded()) return;
    }
    windowDoors::ShowDisplay();
}

void frmOpen::mnuMultiple_Click() {
    DataRead();
    cmdOk_Click();
    if (isUnloaded()) return;
    vb::DoEvents();
    if (isUnloaded()) return;
    windowDoors::StartPauseDisplayHidden();
    windowDoors::ShowTimeGraph();
}

void frmOpen::Toolbar1_ButtonClick(forms::ToolButton *button) {
    const int index = button->Index();
    const QString key = button->Key();
    if (key == GetCaption(QStringLiteral("New")))
        mnuNew_Click();
    else if (key == GetCaption(QStringLiteral("Open")))
        mnuOpen_Click();
    else if (key == GetCaption(QStringLiteral("Save")))
        mnuSave_Click();
    else if (key == GetCaption(QStringLiteral("Print")))
        mnuPrint_Click();
    if (isUnloaded()) return;
    if (forms::ToolButton *b = Toolbar1->Buttons(index)) b->setValue(forms::tbrUnpressed);
}
