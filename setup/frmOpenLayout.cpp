// The main window's design: its controls, menus and toolbar, placed in
// twips as drawn.

#include "frmOpen.h"

#include "forms/controls.h"
#include "forms/guarded.h"
#include "forms/toolbar.h"
#include "forms/widgets.h"
#include "grid/spreadgrid.h"
#include "singleColumns.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>

using forms::guarded;

namespace {

// Fill colour shared by the read-only value labels and the instrument combo box, so all of them
// look alike inside the frame.
const QColor kLightGrey(0xE0, 0xE0, 0xE0);

// Builds a read-only value label with a light grey fill. Without setAutoFillBackground the
// palette's Window colour would not be painted behind the text.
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

// Builds the window in a fixed order. The menu bar must exist before buildMenus. The client area
// must exist before buildToolbar and buildControls, because both parent their widgets to it.
frmOpen::frmOpen() {
    setObjectName(QStringLiteral("frmOpen"));
    setWindowTitle(QStringLiteral("Ovix"));
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    forms::useDialogFont(this);

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // The client area is 8805 by 5775 twips. Its width matches the toolbar's 8805-twip width set
    // in buildToolbar.
    client = forms::fixedClientArea(this, 8805, 5775);
    // Zero spacing keeps the client area flush under the menu bar, which the layout then places at
    // the top.
    layout()->setSpacing(0);
    layout()->setMenuBar(menuBar);

    buildMenus();
    buildToolbar();
    buildControls();
}

frmOpen::~frmOpen() = default;

void frmOpen::buildControls() {
    // The trailing space in the caption is kept as drawn.
    Frame1 = new QGroupBox(QStringLiteral("Instrument "), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    forms::setTwipsGeometry(Frame1, 480, 480, 8055, 1095);
    {
        QFont f = Frame1->font();
        f.setBold(true);
        Frame1->setFont(f);
        QPalette p = Frame1->palette();
        // The frame's caption is bold and drawn in the Highlight colour. Child widgets inherit
        // both, which is why the loop below resets them.
        p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
        Frame1->setPalette(p);
    }

    Label1 = forms::label(Frame1, "Label1", QStringLiteral("Instrument Name:"));
    forms::setTwipsGeometry(Label1, 720, 390, 1455, 255);
    // The combo is editable, but NoInsert stops typed text from becoming a new list item when
    // Enter is pressed.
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
        // Takes the form's font and palette rather than Frame1's. Copying from Frame1 would pass
        // its bold font and Highlight caption colour on to every label and the combo.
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
    // The grid has five columns and twelve data rows; row 0 holds the headers. Columns 1 to 3 are
    // locked below, so only the Ymax and Ymin columns (4 and 5) accept edits, and only as numbers.
    sprChannelDef->setMaxCols(5);
    sprChannelDef->setMaxRows(12);
    // Column 3 gets no width call, so it keeps the grid's default width.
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
        // Columns are numbered from 1 and the header array from 0, hence headers[c - 1]. For
        // example, c = 4 writes "Ymax " into row 0 of column 4.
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
    // Both lines start at the same point. Raising Line2 keeps the one-pixel line stacked over the
    // top edge of the two-pixel Line1, which produces the etched look.
    Line2->raise();

    cmdNew = forms::button(client, "cmdNew", QStringLiteral("New"));
    forms::setTwipsGeometry(cmdNew, 1320, 5160, 975, 375);
    cmdDelete = forms::button(client, "cmdDelete", QStringLiteral("Delete"));
    forms::setTwipsGeometry(cmdDelete, 2520, 5160, 975, 375);
    cmdEdit = forms::button(client, "cmdEdit", QStringLiteral("Edit"));
    forms::setTwipsGeometry(cmdEdit, 3720, 5160, 975, 375);
    // New, Delete and Edit are hidden. Their click handlers are still connected further down, but
    // they can only fire if a button is shown again.
    for (QPushButton *b : {cmdNew, cmdDelete, cmdEdit})
        b->setVisible(false);
    cmdOk = forms::button(client, "cmdOk", QStringLiteral("&OK"));
    forms::setTwipsGeometry(cmdOk, 5160, 5160, 1095, 375);
    // OK is marked as the default button. The Enter-key behaviour this gives depends on the form
    // class.
    cmdOk->setDefault(true);
    cmdCancel = forms::button(client, "cmdCancel", QStringLiteral("&Cancel"));
    forms::setTwipsGeometry(cmdCancel, 6480, 5160, 975, 375);

    // The tab order runs combo, grid, OK, Cancel. The hidden buttons are left out of the chain.
    setTabOrder(cboInstrument, sprChannelDef);
    setTabOrder(sprChannelDef, cmdOk);
    setTabOrder(cmdOk, cmdCancel);

    // Every handler here except KeyPress runs inside guarded. KeyPress receives the key by
    // reference, so cboInstrument_KeyPress can change or clear the key before the combo uses it.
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
    // Adds one menu action and gives it its object name. It connects the action to a handler only
    // when one is given, so items passed nullptr (Print Preview, Daily) do nothing when triggered.
    auto item = [this](QMenu *menu, QAction *&action, const char *name, const char *caption,
                       void (frmOpen::*handler)()) {
        action = menu->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        if (handler)
            connect(action, &QAction::triggered, this,
                    [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    // Separators get object names as well, so sb1, sb2, sb4 and sp3 can be found by name like the
    // other items.
    auto separator = [](QMenu *menu, QAction *&action, const char *name) {
        action = menu->addSeparator();
        action->setObjectName(QString::fromLatin1(name));
    };
    // Creates a submenu when a parent menu is given, otherwise a top-level menu on the bar. The
    // menu and its menuAction share one object name, so a lookup by that name finds either of
    // them.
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
    // Print Preview is added but hidden, and it has no handler.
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
    // Data Definition is hidden and disabled, yet still connected to mnuEditor_Click. The
    // separator after it is hidden too, so no stray divider appears above Port Setting.
    mnuEditor->setVisible(false);
    mnuEditor->setEnabled(false);
    separator(mnuEdit, sp3, "sp3");
    sp3->setVisible(false);
    item(mnuEdit, mnuPortSet, "mnuPortSet", "&Port Setting...", &frmOpen::mnuPortSet_Click);

    menu(menuBar, nullptr, mnuTrack, "mnuTrack", "&Track");
    item(mnuTrack, mnuSingle, "mnuSingle", "&Single Tracking", &frmOpen::mnuSingle_Click);
    item(mnuTrack, mnuMultiple, "mnuMultiple", "&Multiple Tracking", &frmOpen::mnuMultiple_Click);

    menu(menuBar, nullptr, mnuReport, "mnuReport", "&Report");
    // Hiding the menuAction removes the whole Report title from the menu bar, not just its items.
    // Help is treated the same way below.
    mnuReport->menuAction()->setVisible(false);
    mnuReport->menuAction()->setEnabled(false);
    item(mnuReport, mnuDaily, "mnuDaily", "&Daily", nullptr);
    mnuDaily->setEnabled(false);

    menu(menuBar, nullptr, mnuHelp, "mnuHelp", "&Help");
    mnuHelp->menuAction()->setVisible(false);
    mnuHelp->menuAction()->setEnabled(false);
}

void frmOpen::buildToolbar() {
    // The toolbar is parented to the client area and placed at 0,0, full width and 420 twips tall.
    // Frame1 starts at 480 twips, just below it.
    Toolbar1 = new forms::ToolBar(client);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setIconSize(QSize(16, 16));
    forms::ImageList ImageList1;
    const char *words[] = {"New", "Open", "Save", "Print"};
    // The images are added in a fixed order: New, Open, Save, Print. The image numbers 1 to 4
    // given to addButton below follow that same order, and the separator uses 0 for no image.
    for (const char *word : words)
        ImageList1.add(forms::ImageList::stockImage(QString::fromLatin1(word)));
    Toolbar1->setImageList(ImageList1);
    Toolbar1->addButton(QStringLiteral("New"), QStringLiteral("New"), 1);
    Toolbar1->addButton(QStringLiteral("Open"), QStringLiteral("Open"), 2);
    Toolbar1->addButton(QStringLiteral("Save"), QStringLiteral("Save"), 3);
    Toolbar1->addButton(QString(), QString(), 0, forms::tbrSeparator);
    Toolbar1->addButton(QStringLiteral("Print"), QStringLiteral("Print"), 4);
    forms::setTwipsGeometry(Toolbar1, 0, 0, 8805, 420);
    // Every toolbar click goes to the one Toolbar1_ButtonClick handler, which receives the clicked
    // button and tells the buttons apart itself.
    connect(Toolbar1, &forms::ToolBar::ButtonClick, this,
            [this](forms::ToolButton *b) { guarded([this, b] { Toolbar1_ButtonClick(b); }); });
}
