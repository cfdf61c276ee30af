#include "frmPortSetup.h"

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/guarded.h"
#include "forms/vb.h"
#include "forms/widgets.h"
#include "frmComm.h"
#include "frmDisplay.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "portLists.h"
#include "profile/settings.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

OVIX_FORM_IMPL(frmPortSetup)

using namespace mMonitor;
using forms::guarded;
using mdMultiLang::GetCaption;

namespace {

const char *const kLabelCaptions[] = {
    "Communication Port:", "Baud Rate:", "Parity:", "Data Bits:", "Stop Bits:", "Data Separator:"};

} // namespace

frmPortSetup::frmPortSetup() {
    setObjectName(QStringLiteral("frmPortSetup"));
    setWindowTitle(QStringLiteral("Serial Port Setup"));
    setWindowFlag(Qt::Dialog);
    forms::useDialogFont(this);
    client = forms::fixedClientArea(this, 7125, 4590);
    buildControls();
}

frmPortSetup::~frmPortSetup() = default;

void frmPortSetup::buildControls() {
    Frame1 = new QGroupBox(QStringLiteral("Serial Port Setting"), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    forms::setTwipsGeometry(Frame1, 360, 480, 6375, 2775);

    createPortControls(Frame1, kLabelCaptions, QStringLiteral("lblPort(%1)"));

    // A one-pixel line in the default line colour (the text colour) over a
    // two-pixel one in the window's own colour.
    Line2 = forms::separatorLine(client, "Line2", 120, 3600, 6960, 2);
    Line1 = forms::separatorLine(client, "Line1", 120, 3600, 6960, 1,
                                 palette().color(QPalette::WindowText));

    cmdOk = forms::button(client, "cmdOk", QStringLiteral("&OK"));
    forms::setTwipsGeometry(cmdOk, 3720, 3960, 1335, 375);
    cmdCancel = forms::button(client, "cmdCancel", QStringLiteral("&Cancel"));
    forms::setTwipsGeometry(cmdCancel, 5280, 3960, 1335, 375);

    connect(cmdOk, &QPushButton::clicked, this, [this] { guarded([this] { cmdOk_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { guarded([this] { cmdCancel_Click(); }); });
}

void frmPortSetup::Form_Load() {
    // Each list is filled, then selected from gPort; the first failure ends
    // the loading and the later lists stay empty.
    try {
        portLists::FillCommPort(*cmbCommPort);
        if (gPort.SerialPort.c != QLatin1Char(' '))
            portLists::SelectCommPort(*cmbCommPort, gPort.SerialPort);
        portLists::FillBaudRate(*cmbBaudRate);
        portLists::SelectBaudRate(*cmbBaudRate, gPort.BaudRate);
        portLists::FillParity(*cmbParity);
        portLists::SelectParity(*cmbParity, gPort.Parity);
        portLists::FillDataBit(*cmbDataBit);
        portLists::SelectDataBit(*cmbDataBit, gPort.DataBit);
        portLists::FillStopBit(*cmbStopBit);
        portLists::SelectStopBit(*cmbStopBit, gPort.StopBit);
        portLists::FillDataSeperator(*cmbDataSeperator);
        portLists::SelectDataSeperator(*cmbDataSeperator, gPort.DataSeperator);
    } catch (const vb::Error &e) {
        dialogs::MsgBox(GetCaption(QStringLiteral("Error: ")) + e.description());
    }

    adjustSize();
    forms::centreOnScreen(this);
}

void frmPortSetup::Form_Activate() {
    unsetCursor(); // back to the default pointer
    cmdCancel->setFocus();
    setWindowTitle(GetCaption(QStringLiteral("Serial Port Setup")));
    Frame1->setTitle(GetCaption(QStringLiteral("Serial Port Setting")));
    for (int i = 0; i < 6; ++i)
        lblPort[static_cast<size_t>(i)]->setText(
            GetCaption(QString::fromLatin1(kLabelCaptions[i])));
    cmdCancel->setText(GetCaption(QStringLiteral("&Cancel")));
    cmdOk->setText(GetCaption(QStringLiteral("&OK")));
}

void frmPortSetup::Form_Unload() {
    settings::SaveSetting(QStringLiteral("qorRtWits"), QStringLiteral("Comm"),
                          QStringLiteral("SerialPort"), gPort.SerialPort.str());
}

void frmPortSetup::cmdOk_Click() {
    vb::ErrorTrap trap; // every failing step is skipped, nothing is reported
    trap.run([&] { gPort.SerialPort = portLists::ReadCommPort(*cmbCommPort); });
    trap.run([&] { gPort.BaudRate = portLists::ReadBaudRate(*cmbBaudRate); });
    trap.run([&] { gPort.Parity = portLists::ReadParity(*cmbParity); });
    trap.run([&] { gPort.DataBit = portLists::ReadDataBit(*cmbDataBit); });
    trap.run([&] { gPort.StopBit = portLists::ReadStopBit(*cmbStopBit); });
    trap.run([&] {
        gPort.DataSeperator = portLists::ReadDataSeperator(*cmbDataSeperator, gPort.DataSeperator);
    });
    const QString chosen = portLists::CommSettingsText(gPort);
    gCommSettings = chosen;

    // From here on the dialog is gone: nothing below touches its members.
    trap.run([&] { forms::Unload(*this); });

    // Referring to the single-parameter window loads it hidden. Its
    // background colour, never 0, decides: the port is reopened and the
    // window raised. Such a load starts no display, so it leaves the host's
    // started flag as it was.
    QPointer<frmDisplay> display;
    int32_t decider = 1;
    trap.run([&] {
        const bool started = gStarted;
        display = &frmDisplay::get();
        gStarted = started;
        decider = static_cast<int32_t>(display->palette().color(QPalette::Window).rgba());
    });
    // That load puts the default text back; the port opens with what the
    // dialog showed.
    gCommSettings = chosen;
    if (decider == 0) {
        trap.run([&] {
            if (display) display->Show(forms::vbModeless);
        });
        return;
    }
    // A running acquisition moves to the chosen port with the shown settings;
    // one that is not loaded yet opens it by loading. Either way a port that
    // does not open is reported as at the first open. The host may
    // disconnect meanwhile: then there is no port to use.
    trap.run([] {
        const bool running = frmComm::isLoaded();
        frmComm &comm = frmComm::get();
        if (running && frmComm::isLoaded() && !comm.SwitchSerialPort() && frmComm::isLoaded())
            comm.ReportPortFailure();
    });
    trap.run([&] {
        if (display && !display->isUnloaded()) display->ZOrder();
    });
}

void frmPortSetup::cmdCancel_Click() {
    forms::Unload(*this);
}
