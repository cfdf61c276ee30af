#include "frmDataDef.h"

#include "dao/datacontrol.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"
#include "profile/profile.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

OVIX_FORM_IMPL(frmDataDef)

using mdMultiLang::GetCaption;

namespace {

// The application-wide mouse pointer: the default shape or the hourglass.
// One override of our own at most, so a default after several hourglasses
// really brings the default back.
bool s_hourglass = false;

void showHourglass() {
    if (s_hourglass) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    s_hourglass = true;
}

void showDefaultPointer() {
    if (!s_hourglass) return;
    QApplication::restoreOverrideCursor();
    s_hourglass = false;
}

} // namespace

template <class F> void frmDataDef::guarded(F &&command) {
    try {
        std::forward<F>(command)();
    } catch (const vb::Error &e) {
        showDefaultPointer();
        tellFailure(e);
    } catch (const std::exception &e) {
        showDefaultPointer();
        dialogs::MsgBox(QString::fromUtf8(e.what()));
    }
    // A navigator action that made no row current would leave the hourglass
    // on while the editor waits for the user.
    showDefaultPointer();
}

frmDataDef::frmDataDef() {
    setObjectName(QStringLiteral("frmDataDef"));
    setWindowTitle(QStringLiteral("Data Definition Editor"));
    setWindowFlag(Qt::Dialog);
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    forms::useDialogFont(this);
    setFixedSize(forms::twips(4530), forms::twips(3510));

    Label1 = forms::label(this, "Label1", QStringLiteral("Data Name:"));
    forms::setTwipsGeometry(Label1, 240, 390, 1815, 255);
    Text1_0 = forms::textBox(this, "Text1_0");
    forms::setTwipsGeometry(Text1_0, 1680, 360, 1935, 315);
    Label2 = forms::label(this, "Label2", QStringLiteral("Units Category:"));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    forms::setTwipsGeometry(Label2, 240, 990, 1575, 375);
    cboUnitCategory = new forms::ComboBox(this);
    cboUnitCategory->setObjectName(QStringLiteral("cboUnitCategory"));
    cboUnitCategory->setEditable(true);
    cboUnitCategory->setInsertPolicy(QComboBox::NoInsert);
    cboUnitCategory->setMaxVisibleItems(17);
    // Its value changes only by a pick from the list: typed characters are
    // dropped (KeyPress), and the field takes no deleting, cutting, pasting
    // or dropping either.
    cboUnitCategory->lineEdit()->setReadOnly(true);
    cboUnitCategory->lineEdit()->setAcceptDrops(false);
    cboUnitCategory->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
    forms::setTwipsGeometry(cboUnitCategory, 1680, 960, 1935, 315);
    Label5 = forms::label(this, "Label5", QStringLiteral("Description:"));
    forms::setTwipsGeometry(Label5, 240, 1600, 1335, 255);
    Text1_3 = forms::textBox(this, "Text1_3");
    forms::setTwipsGeometry(Text1_3, 1680, 1560, 1935, 315);
    // The editors sit over the wide labels' right ends.
    for (QWidget *w : {static_cast<QWidget *>(Text1_0), static_cast<QWidget *>(cboUnitCategory),
                       static_cast<QWidget *>(Text1_3)})
        w->raise();

    // An etched separator: a light two-pixel line under a one-pixel dark one.
    Line1 =
        forms::separatorLine(this, "Line1", 120, 2280, 4380, 2, palette().color(QPalette::Light));
    Line2 = forms::separatorLine(this, "Line2", 120, 2280, 4380, 1, palette().color(QPalette::Mid));
    Line2->raise();

    cmdAdd = forms::plainButton(this, "cmdAdd", QStringLiteral("&Add"));
    forms::setTwipsGeometry(cmdAdd, 120, 2520, 975, 300);
    cmdUpdate = forms::plainButton(this, "cmdUpdate", QStringLiteral("&Update"));
    forms::setTwipsGeometry(cmdUpdate, 1200, 2520, 975, 300);
    cmdDelete = forms::plainButton(this, "cmdDelete", QStringLiteral("&Delete"));
    forms::setTwipsGeometry(cmdDelete, 2280, 2520, 975, 300);
    cmdClose = forms::plainButton(this, "cmdClose", QStringLiteral("&Close"));
    forms::setTwipsGeometry(cmdClose, 3360, 2520, 975, 300);

    datPrimaryRS = new dao::DataControl(this);
    datPrimaryRS->setObjectName(QStringLiteral("datPrimaryRS"));
    datPrimaryRS->setCaption(QStringLiteral("Data Defination List"));
    forms::setTwipsGeometry(datPrimaryRS, 120, 3000, 4260, 375);
    datPrimaryRS->bind(Text1_0, QStringLiteral("Data Name"));
    datPrimaryRS->bind(
        QStringLiteral("Unit Category"), [this] { return cboUnitCategory->text(); },
        [this](const QString &t) { cboUnitCategory->setText(t); });
    datPrimaryRS->bind(Text1_3, QStringLiteral("Description"));

    setTabOrder(Text1_0, cboUnitCategory);
    setTabOrder(cboUnitCategory, Text1_3);
    setTabOrder(Text1_3, cmdAdd);
    setTabOrder(cmdAdd, cmdUpdate);
    setTabOrder(cmdUpdate, cmdDelete);
    setTabOrder(cmdDelete, cmdClose);

    connect(cmdAdd, &QPushButton::clicked, this, [this] { guarded([this] { cmdAdd_Click(); }); });
    connect(cmdUpdate, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdUpdate_Click(); }); });
    connect(cmdDelete, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdDelete_Click(); }); });
    connect(cmdClose, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdClose_Click(); }); });
    connect(cboUnitCategory, &forms::ComboBox::KeyPress, this,
            [this](int &key) { cboUnitCategory_KeyPress(key); });
    connect(datPrimaryRS, &dao::DataControl::Reposition, this,
            &frmDataDef::datPrimaryRS_Reposition);
    connect(datPrimaryRS, &dao::DataControl::Validate, this, &frmDataDef::datPrimaryRS_Validate);
    connect(datPrimaryRS, &dao::DataControl::Error, this, &frmDataDef::datPrimaryRS_Error);
}

frmDataDef::~frmDataDef() = default;

// ---------------------------------------------------------------------------
// Window events

void frmDataDef::Form_Load() {
    // gAppPath ends with a backslash already; the doubled one reads as one.
    datPrimaryRS->setDatabaseName(mMonitor::gAppPath + QStringLiteral("\\Monitor.mdb"));
    datPrimaryRS->setRecordSource(QStringLiteral("DataItemList"));
    datPrimaryRS->Refresh();
    const auto &categories = mRTUnit::gUnitCategories;
    const int last =
        std::min<int>(mRTUnit::gUnitCategoryCount, static_cast<int>(categories.size()) - 1);
    for (int i = 1; i <= last; ++i)
        cboUnitCategory->addItem(categories[static_cast<size_t>(i)]);

    // Opens centred on the screen.
    forms::centreOnScreen(this);
}

void frmDataDef::Form_Activate() {
    setWindowTitle(GetCaption(QStringLiteral("Data Definition Editor")));
    cmdClose->setText(GetCaption(QStringLiteral("&Close")));
    cmdDelete->setText(GetCaption(QStringLiteral("&Delete")));
    cmdUpdate->setText(GetCaption(QStringLiteral("&Update")));
    cmdAdd->setText(GetCaption(QStringLiteral("&Add")));
    Label2->setText(GetCaption(QStringLiteral("Units Category:")));
    Label5->setText(GetCaption(QStringLiteral("Description:")));
    Label1->setText(GetCaption(QStringLiteral("Data Name:")));
}

void frmDataDef::Form_Unload() {
    // Edits not yet written are stored as the navigator stores them on a move.
    datPrimaryRS->Unload();
    showDefaultPointer();
}

// ---------------------------------------------------------------------------
// Commands

void frmDataDef::cmdAdd_Click() {
    datPrimaryRS->AddNew();
}

void frmDataDef::cmdUpdate_Click() {
    vb::ErrorTrap trap; // a failing step is skipped; only a file that could not be written is told
    if (!trap.run([this] { datPrimaryRS->Update(); }) && dao::isWriteError(trap.number())) {
        showDefaultPointer();
        tellFailure(vb::Error(trap.number(), trap.description()));
        return;
    }
    trap.run([this] { datPrimaryRS->setBookmark(datPrimaryRS->LastModified()); });
}

void frmDataDef::cmdDelete_Click() {
    datPrimaryRS->Delete();
    datPrimaryRS->MoveNext();
    if (datPrimaryRS->isEOF()) datPrimaryRS->MoveLast();
}

void frmDataDef::cmdClose_Click() {
    showDefaultPointer();
    forms::Unload(*this);
}

// ---------------------------------------------------------------------------
// Navigator and category box

void frmDataDef::datPrimaryRS_Reposition() {
    showDefaultPointer();
    try {
        datPrimaryRS->setCaption(QStringLiteral("Record: ") +
                                 QString::number(datPrimaryRS->AbsolutePosition() + 1));
    } catch (const vb::Error &) {
        // The caption keeps its text when the position cannot be read.
    }
}

void frmDataDef::datPrimaryRS_Validate(int & /*action*/, bool & /*save*/) {
    showHourglass();
}

void frmDataDef::datPrimaryRS_Error(int dataErr, int &response) {
    // The navigator shows the engine's message itself; only the pointer comes
    // back first, since no row will be made current. A file that could not
    // be written is told as every save tells it.
    showDefaultPointer();
    if (!dao::isWriteError(dataErr)) return;
    response = dao::DataControl::vbDataErrContinue;
    tellFailure(vb::Error(dataErr, QString()));
}

void frmDataDef::tellFailure(const vb::Error &e) {
    if (dao::isWriteError(e.number()))
        mMonitor::ShowSaveFailure(e, profile::nativePath(datPrimaryRS->databaseName()));
    else
        dialogs::MsgBox(e.description());
}

void frmDataDef::cboUnitCategory_KeyPress(int &keyAscii) {
    keyAscii = 0;
}
