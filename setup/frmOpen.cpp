#include "frmOpen.h"

#include "cInstrument.h"
#include "dao/dao.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/guarded.h"
#include "forms/toolbar.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "frmComm.h"
#include "grid/pagecodes.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "portLists.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "singleColumns.h"
#include "windowDoors.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>

OVIX_FORM_IMPL(frmOpen)

using namespace mMonitor;
using forms::guarded;
using mdMultiLang::GetCaption;

namespace {

constexpr int ErrInvalidUseOfNull = 94;

// Database values as the window reads them: a Null where a value is needed
// is a run-time error, like any other failed conversion.
void requireValue(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        throw vb::Error(ErrInvalidUseOfNull, QStringLiteral("Invalid use of Null"));
}

QString asText(const QVariant &v) {
    requireValue(v);
    return v.toString();
}

double asNumber(const QVariant &v) {
    requireValue(v);
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) throw vb::Error(vb::ErrTypeMismatch, QStringLiteral("Type mismatch"));
        return d;
    }
    return v.toDouble();
}

int16_t asInt16(const QVariant &v) {
    return vb::CInt(asNumber(v));
}
int32_t asInt32(const QVariant &v) {
    return vb::CLng(asNumber(v));
}
float asSingle(const QVariant &v) {
    return static_cast<float>(asNumber(v));
}

// The shared connection; a query without one fails like any other.
dao::Database &monitorDB() {
    if (!gMonitorDB) throw vb::Error(3420, QStringLiteral("Object invalid or no longer set."));
    return *gMonitorDB;
}

const QColor kLightGrey(0xE0, 0xE0, 0xE0);

QLabel *valueLabel(QWidget *parent, const char *name) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, kLightGrey);
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    return l;
}

} // namespace

frmOpen::frmOpen() {
    setObjectName(QStringLiteral("frmOpen"));
    setWindowTitle(QStringLiteral("Ovix"));
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    forms::useDialogFont(this);

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    client = forms::fixedClientArea(this, 8805, 5775);
    layout()->setSpacing(0);
    layout()->setMenuBar(menuBar);

    buildMenus();
    buildToolbar();
    buildControls();
}

frmOpen::~frmOpen() = default;

void frmOpen::buildControls() {
    Frame1 = new QGroupBox(QStringLiteral("Instrument "), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    forms::setTwipsGeometry(Frame1, 480, 480, 8055, 1095);
    {
        QFont f = Frame1->font();
        f.setBold(true);
        Frame1->setFont(f);
        QPalette p = Frame1->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
        Frame1->setPalette(p);
    }

    Label1 = forms::label(Frame1, "Label1", QStringLiteral("Instrument Name:"));
    forms::setTwipsGeometry(Label1, 720, 390, 1455, 255);
    cboInstrument = new forms::ComboBox(Frame1);
    cboInstrument->setObjectName(QStringLiteral("cboInstrument"));
    cboInstrument->setEditable(true);
    cboInstrument->setInsertPolicy(QComboBox::NoInsert);
    {
        QPalette p = cboInstrument->palette();
        p.setColor(QPalette::Base, kLightGrey);
        p.setColor(QPalette::Button, kLightGrey);
        cboInstrument->setPalette(p);
    }
    forms::setTwipsGeometry(cboInstrument, 2280, 360, 1695, 315);
    Label3 = forms::label(Frame1, "Label3", QStringLiteral("No. of Channels:"));
    forms::setTwipsGeometry(Label3, 4800, 380, 1455, 255);
    lblNoChannel = valueLabel(Frame1, "lblNoChannel");
    forms::setTwipsGeometry(lblNoChannel, 6120, 360, 855, 255);
    Label4 = forms::label(Frame1, "Label4", QStringLiteral("Manufacturer:"));
    forms::setTwipsGeometry(Label4, 720, 730, 1095, 255);
    lblManufacturer = valueLabel(Frame1, "lblManufacturer");
    forms::setTwipsGeometry(lblManufacturer, 2280, 720, 1695, 255);
    Label2 = forms::label(Frame1, "Label2", QStringLiteral("Instrument ID:"));
    forms::setTwipsGeometry(Label2, 4800, 740, 1455, 255);
    lblInstrumentID = valueLabel(Frame1, "lblInstrumentID");
    forms::setTwipsGeometry(lblInstrumentID, 6120, 720, 855, 255);
    // Only the frame's own caption is bold and coloured.
    for (QWidget *w :
         {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2),
          static_cast<QWidget *>(Label3), static_cast<QWidget *>(Label4),
          static_cast<QWidget *>(cboInstrument), static_cast<QWidget *>(lblNoChannel),
          static_cast<QWidget *>(lblManufacturer), static_cast<QWidget *>(lblInstrumentID)}) {
        QFont f = font();
        f.setBold(false);
        w->setFont(f);
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
        p.setColor(QPalette::Text, palette().color(QPalette::Text));
        w->setPalette(p);
    }

    sprChannelDef = new grid::SpreadGrid(client);
    sprChannelDef->setObjectName(QStringLiteral("sprChannelDef"));
    forms::setTwipsGeometry(sprChannelDef, 1320, 1680, 6255, 3255);
    sprChannelDef->setMaxCols(5);
    sprChannelDef->setMaxRows(12);
    sprChannelDef->setColWidthChars(1, 8);
    sprChannelDef->setColWidthChars(2, 15.12);
    sprChannelDef->setColWidthChars(4, 10.25);
    sprChannelDef->setColWidthChars(5, 10);
    for (int c = 1; c <= 3; ++c)
        sprChannelDef->setColLocked(c, true);
    sprChannelDef->setColNumeric(4, true);
    sprChannelDef->setColNumeric(5, true);
    singleColumns::holdSingles(*sprChannelDef, {4, 5});
    sprChannelDef->setRowHeaderVisible(false);
    {
        const char *headers[] = {"Channel", "Parameter", "Units", "Ymax ", "Ymin "};
        for (int c = 1; c <= 5; ++c) {
            sprChannelDef->setCol(c);
            sprChannelDef->setRow(0);
            sprChannelDef->setText(QString::fromLatin1(headers[c - 1]));
        }
    }

    // An etched separator: a two-pixel line in the window-background colour
    // under a one-pixel line in the default line colour.
    Line1 =
        forms::separatorLine(client, "Line1", 480, 5040, 8520, 2, palette().color(QPalette::Base));
    Line2 = forms::separatorLine(client, "Line2", 480, 5040, 8520, 1,
                                 palette().color(QPalette::WindowText));
    Line2->raise();

    cmdNew = forms::button(client, "cmdNew", QStringLiteral("New"));
    forms::setTwipsGeometry(cmdNew, 1320, 5160, 975, 375);
    cmdDelete = forms::button(client, "cmdDelete", QStringLiteral("Delete"));
    forms::setTwipsGeometry(cmdDelete, 2520, 5160, 975, 375);
    cmdEdit = forms::button(client, "cmdEdit", QStringLiteral("Edit"));
    forms::setTwipsGeometry(cmdEdit, 3720, 5160, 975, 375);
    for (QPushButton *b : {cmdNew, cmdDelete, cmdEdit})
        b->setVisible(false);
    cmdOk = forms::button(client, "cmdOk", QStringLiteral("&OK"));
    forms::setTwipsGeometry(cmdOk, 5160, 5160, 1095, 375);
    cmdOk->setDefault(true);
    cmdCancel = forms::button(client, "cmdCancel", QStringLiteral("&Cancel"));
    forms::setTwipsGeometry(cmdCancel, 6480, 5160, 975, 375);

    setTabOrder(cboInstrument, sprChannelDef);
    setTabOrder(sprChannelDef, cmdOk);
    setTabOrder(cmdOk, cmdCancel);

    connect(cboInstrument, &forms::ComboBox::Click, this,
            [this] { guarded([this] { cboInstrument_Click(); }); });
    connect(cboInstrument, &forms::ComboBox::KeyPress, this,
            [this](int &key) { cboInstrument_KeyPress(key); });
    connect(sprChannelDef, &grid::SpreadGrid::Change, this,
            [this](int32_t, int32_t) { guarded([this] { sprChannelDef_Change(); }); });
    connect(cmdOk, &QPushButton::clicked, this, [this] { guarded([this] { cmdOk_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdCancel_Click(); }); });
    connect(cmdNew, &QPushButton::clicked, this, [this] { guarded([this] { cmdNew_Click(); }); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { guarded([this] { cmdEdit_Click(); }); });
    connect(cmdDelete, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdDelete_Click(); }); });
}

void frmOpen::buildMenus() {
    auto item = [this](QMenu *menu, QAction *&action, const char *name, const char *caption,
                       void (frmOpen::*handler)()) {
        action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(action, &QAction::triggered, this,
                    [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    auto separator = [](QMenu *menu, QAction *&action, const char *name) {
        action = menu->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
    };
    auto menu = [](QMenuBar *bar, QMenu *parent, QMenu *&m, const char *name, const char *caption) {
        m = parent ? parent->addMenu(QString::fromLatin1(caption))
                   : bar->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
    };

    menu(menuBar, nullptr, mnuFile, "mnuFile", "&File");
    item(mnuFile, mnuNew, "mnuNew", "&New...", &frmOpen::mnuNew_Click);
    item(mnuFile, mnuOpen, "mnuOpen", "&Open", &frmOpen::mnuOpen_Click);
    item(mnuFile, mnuSave, "mnuSave", "&Save", &frmOpen::mnuSave_Click);
    separator(mnuFile, sb1, "sb1");
    item(mnuFile, mnuPrint, "mnuPrint", "&Print...", &frmOpen::mnuPrint_Click);
    item(mnuFile, mnuPreview, "mnuPreview", "Print Pre&view", nullptr);
    mnuPreview->setVisible(false);
    separator(mnuFile, sb4, "sb4");
    item(mnuFile, mnuExit, "mnuExit", "E&xit", &frmOpen::mnuExit_Click);

    menu(menuBar, nullptr, mnuEdit, "mnuEdit", "&Edit");
    menu(nullptr, mnuEdit, mnuInstrument, "mnuInstrument", "&Instrument");
    item(mnuInstrument, mnuAdd, "mnuAdd", "&Add...", &frmOpen::mnuAdd_Click);
    item(mnuInstrument, mnuModify, "mnuModify", "&Modify...", &frmOpen::mnuModify_Click);
    item(mnuInstrument, mnuDelete, "mnuDelete", "&Delete", &frmOpen::mnuDelete_Click);
    separator(mnuEdit, sb2, "sb2");
    item(mnuEdit, mnuEditor, "mnuEditor", "&Data Definition...", &frmOpen::mnuEditor_Click);
    mnuEditor->setVisible(false);
    mnuEditor->setEnabled(false);
    separator(mnuEdit, sp3, "sp3");
    sp3->setVisible(false);
    item(mnuEdit, mnuPortSet, "mnuPortSet", "&Port Setting...", &frmOpen::mnuPortSet_Click);

    menu(menuBar, nullptr, mnuTrack, "mnuTrack", "&Track");
    item(mnuTrack, mnuSingle, "mnuSingle", "&Single Tracking", &frmOpen::mnuSingle_Click);
    item(mnuTrack, mnuMultiple, "mnuMultiple", "&Multiple Tracking", &frmOpen::mnuMultiple_Click);

    menu(menuBar, nullptr, mnuReport, "mnuReport", "&Report");
    mnuReport->menuAction()->setVisible(false);
    mnuReport->menuAction()->setEnabled(false);
    item(mnuReport, mnuDaily, "mnuDaily", "&Daily", nullptr);
    mnuDaily->setEnabled(false);

    menu(menuBar, nullptr, mnuHelp, "mnuHelp", "&Help");
    mnuHelp->menuAction()->setVisible(false);
    mnuHelp->menuAction()->setEnabled(false);
}

void frmOpen::buildToolbar() {
    Toolbar1 = new forms::ToolBar(client);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(16, 16));
    forms::ImageList ImageList1;
    const char *words[] = {"New", "Open", "Save", "Print"};
    for (const char *word : words)
        ImageList1.add(forms::ImageList::stockImage(QString::fromLatin1(word)));
    Toolbar1->setImageList(ImageList1);
    Toolbar1->addButton(QStringLiteral("New"), QStringLiteral("New"), 1);
    Toolbar1->addButton(QStringLiteral("Open"), QStringLiteral("Open"), 2);
    Toolbar1->addButton(QStringLiteral("Save"), QStringLiteral("Save"), 3);
    Toolbar1->addButton(QString(), QString(), 0, forms::tbrSeparator);
    Toolbar1->addButton(QStringLiteral("Print"), QStringLiteral("Print"), 4);
    forms::setTwipsGeometry(Toolbar1, 0, 0, 8805, 420);
    connect(Toolbar1, &forms::ToolBar::ButtonClick, this,
            [this](forms::ToolButton *b) { guarded([this, b] { Toolbar1_ButtonClick(b); }); });
}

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
    vb::ErrorTrap trap; // every failing step is skipped, nothing is reported
    ResetInstrument();
    mSelected = true;
    gLinePicked = true;
    const QString s = cboInstrument->text();
    if (!s.isEmpty()) {
        std::unique_ptr<dao::Recordset> rs;
        trap.run([&] {
            rs = monitorDB().OpenRecordset(
                QStringLiteral(
                    "SELECT * FROM Instruments WHERE Name = ? COLLATE NOCASE ORDER BY rowid"),
                {s});
        });
        if (rs && !rs->isEOF()) {
            cInstrument &inst = *gCurInstrument;
            trap.run([&] { gInstrumentKey = asInt32(rs->field(QStringLiteral("InstrumentKey"))); });
            trap.run([&] {
                const QVariant m = rs->field(QStringLiteral("Manufacturer"));
                if (m.isValid() && !m.isNull()) inst.setManufacturer(asText(m));
            });
            trap.run(
                [&] { inst.setInstrumentID(asText(rs->field(QStringLiteral("Instrument ID")))); });
            trap.run([&] { inst.setInstrumentName(asText(rs->field(QStringLiteral("Name")))); });
            trap.run(
                [&] { inst.setTotalChannel(asInt16(rs->field(QStringLiteral("NoOfChannel")))); });
            trap.run(
                [&] { inst.setUsedChannel(asInt16(rs->field(QStringLiteral("UsedChannel")))); });
            trap.run([&] { inst.setInterval(asInt16(rs->field(QStringLiteral("Interval")))); });
        } else {
            // The list is older than the table: nothing to load.
            gInstrumentKey = 0;
        }
        if (rs) trap.run([&] { rs->Close(); });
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
    std::unique_ptr<dao::Recordset> rs;
    trap.run([&] {
        rs = monitorDB().OpenRecordset(QStringLiteral("SELECT * FROM Instruments ORDER BY rowid"));
    });
    if (rs) {
        // An empty catalogue is not an error: the list simply stays empty.
        trap.run([&] {
            if (!rs->isEOF()) rs->MoveFirst();
        });
        bool eof = true;
        trap.run([&] { eof = rs->isEOF(); });
        while (!eof) {
            trap.run([&] { cboInstrument->addItem(asText(rs->field(QStringLiteral("Name")))); });
            if (!trap.run([&] { rs->MoveNext(); })) break;
            eof = true;
            trap.run([&] { eof = rs->isEOF(); });
        }
        trap.run([&] { rs->Close(); });
    }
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
    std::unique_ptr<dao::Recordset> rs;
    try {
        // Channels are numbered in the order they were stored.
        rs = monitorDB().OpenRecordset(
            QStringLiteral("SELECT * FROM Configration WHERE InstrumentKey = ? ORDER BY rowid"),
            {QVariant::fromValue<qint32>(gInstrumentKey)});
        int16_t k = 0;
        while (!rs->isEOF()) {
            ++k;
            ChannelDef &def = gChannelDefs.at(static_cast<size_t>(k));
            // A row without a name stops the load before it fills anything.
            def.DataName = asText(rs->field(QStringLiteral("Data Name")));
            def.Channel = k;
            const QVariant unit = rs->field(QStringLiteral("Unit"));
            if (unit.isValid() && !unit.isNull()) def.DataUnit = unit.toString();
            // The factor and format have no column: the catalogue gives them
            // for the stored unit, so the host gets them without a dialog.
            UnitDef known;
            if (mRTUnit::FindUnitDef(def.DataName, def.DataUnit, known)) {
                def.UnitCF = known.UnitCF;
                def.UnitFmt = known.UnitFmt;
            }
            const QVariant description = rs->field(QStringLiteral("Description"));
            if (description.isValid() && !description.isNull())
                def.Description = description.toString();
            auto single = [&](const char *column, float &target) {
                const QVariant v = rs->field(QString::fromLatin1(column));
                if (v.isValid() && !v.isNull()) target = asSingle(v);
            };
            single("YMax", def.YMax);
            single("YMin", def.YMin);
            single("AllowedMax", def.AllowedMax);
            single("AllowedMin", def.AllowedMin);
            rs->MoveNext();
        }
        rs->Close();
    } catch (const std::exception &) {
        dialogs::MsgBox(GetCaption(QStringLiteral("Error in opening configration data.")),
                        dialogs::vbOKOnly, GetCaption(QStringLiteral("Monitor")));
    }
}

void frmOpen::LoadPortSettings() {
    vb::ErrorTrap trap;
    trap.clear();
    std::unique_ptr<dao::Recordset> rs;
    trap.run([&] {
        rs = monitorDB().OpenRecordset(
            QStringLiteral("SELECT * FROM Port WHERE InstrumentKey = ? ORDER BY rowid"),
            {QVariant::fromValue<qint32>(gInstrumentKey)});
    });
    auto read = [&](const char *column) { return rs->field(QString::fromLatin1(column)); };
    if (rs) {
        trap.run([&] { gPort.SerialPort = asText(read("SerialPort")); });
        trap.run([&] { gPort.BaudRate = asText(read("BaudRate")); });
        trap.run([&] { gPort.Parity = asText(read("Parity")); });
        trap.run([&] { gPort.DataBit = asText(read("DataBit")); });
        trap.run([&] { gPort.StopBit = asText(read("StopBit")); });
        trap.run([&] { gPort.DataSeperator = asInt16(read("DataSeperator")); });
    }
    gCommSettings = portLists::CommSettingsText(gPort);
    if (rs) trap.run([&] { rs->Close(); });
    if (trap.failed()) dialogs::MsgBox(trap.description());
}

// ---------------------------------------------------------------------------
// Commands

void frmOpen::cmdOk_Click() {
    const QScopedValueRollback inOk(mInOk, true);
    DataRead();
    CreateChannelBuffers();
    BuildRTDataArray();
    gDateTimeCount = CountDateTimeChannels();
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

void frmOpen::mnuPrint_Click() {
    // A cancelled printer dialog cancels the print.
    if (!dialogs::ShowPrinter() || isUnloaded()) return;
    PrintSpread(*sprChannelDef);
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

// ---------------------------------------------------------------------------
// Configuration report

void frmOpen::PrintSpread(grid::SpreadGrid &grid) {
    // Texts go into the code string as literals, so a slash typed in a name
    // or maker prints as typed instead of turning into a code.
    const auto T = [](const char *text) {
        return grid::literalPageText(GetCaption(QString::fromUtf8(text)));
    };
    const auto L = [](const QString &text) { return grid::literalPageText(text); };
    const QString nl = QStringLiteral("/n");
    vb::ErrorTrap trap; // a failing statement is skipped; nothing is reported

    QString header;
    header += QStringLiteral(" /fz\"12\" /fb1/fs1");
    header += QStringLiteral("/f1/c") + T("QOR Ovix") + nl;
    header += QStringLiteral("/f1/c") + T("General Information") + nl;
    header += QStringLiteral("/f0") + nl;
    header += QStringLiteral("      ") + T("Instrument Name: ") + L(cboInstrument->text()) + nl;
    header += QStringLiteral("     ") + T("Manufacter:        ") + L(lblManufacturer->text()) + nl;
    header += QStringLiteral("     ") + T("Tatol Channels:   ") + L(lblNoChannel->text()) + nl;
    header += QStringLiteral("     ") + T("ID Number:         ") + L(lblInstrumentID->text()) + nl;

    QString footer;
    footer += QStringLiteral(" /fz\"10\" /fb1/fs1");
    trap.run([&] {
        footer += QStringLiteral("/c") + T("Printed on ") +
                  mdMultiLang::PrintedDate(QDateTime::currentDateTime()) + T("using Ovix");
    });
    footer += QStringLiteral(" ") + QChar(169) + T("Ovix monitoring");
    footer += QStringLiteral("/n/n/c/p");

    trap.run([&] { grid.PageHeader = header; });
    trap.run([&] { grid.PageFooter = footer; });
    trap.run([&] { grid.PrintOutline = true; });
    trap.run([&] { grid.MarginLeft = 1000; });
    trap.run([&] { grid.MarginTop = 720; });
    trap.run([&] { grid.MarginBottom = 300; });
    trap.run([&] { grid.MarginRight = 1000; });
    trap.run([&] { grid.PrintShading = false; });
    trap.run([&] { grid.setAction(grid::ActionPrint); });
}
