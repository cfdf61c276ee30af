// The configuration dialog's Port Setup tab: the serial settings stored with
// an instrument, on the same lists as the serial-port dialog.
#include "forms/controls.h"
#include "forms/vb.h"
#include "frmConfig.h"
#include "mMonitor.h"
#include "portLists.h"

#include <QGroupBox>
#include <QLabel>

using namespace mMonitor;

namespace {

// Runs a selection made by code so that the list's Click runs once, also when
// the entry was selected already: a selection from code is a selection.
template <class F> void selectFromCode(forms::ComboBox &list, F &&select) {
    // The flag records whether the selection itself raised Click; it is captured by reference, so
    // it must outlive the connection, which the guard below ends.
    bool clicked = false;
    const QMetaObject::Connection seen =
        QObject::connect(&list, &forms::ComboBox::Click, &list, [&clicked] { clicked = true; });
    struct Disconnect {
        const QMetaObject::Connection &c;
        ~Disconnect() { QObject::disconnect(c); }
    } guard{seen};
    std::forward<F>(select)();
    // Emits Click only if the selection did not, so the list's handler runs once either way, even
    // when the entry was already selected.
    if (!clicked) emit list.Click();
}

} // namespace

void frmConfig::buildPortTab(QWidget *page) {
    Frame1[1] = new QGroupBox(QStringLiteral("Serial Port Setting"), page);
    Frame1[1]->setObjectName(QStringLiteral("Frame1_1"));
    forms::setTwipsGeometry(Frame1[1], FrameLeft, FrameTop, FrameWidth, FrameHeight);

    const char *const captions[] = {"Communication Port:", "Baud Rate:", "Parity:",
                                    "Data Bits:",          "Stop Bits:", "Data Separator:"};
    createPortControls(Frame1[1], captions, QStringLiteral("lblPort_%1"));
    const QColor grey(192, 192, 192);
    // Each port caption gets an opaque grey background; without autoFillBackground the Window
    // colour set below would not be painted.
    for (QLabel *label : lblPort) {
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, grey);
        label->setPalette(pal);
    }

    using Handler = void (frmConfig::*)();
    // Pairs each list with its handler so one loop wires all six connections.
    const std::pair<forms::ComboBox *, Handler> handlers[] = {
        {cmbCommPort, &frmConfig::cmbCommPort_Click},
        {cmbBaudRate, &frmConfig::cmbBaudRate_Click},
        {cmbParity, &frmConfig::cmbParity_Click},
        {cmbDataBit, &frmConfig::cmbDataBit_Click},
        {cmbStopBit, &frmConfig::cmbStopBit_Click},
        {cmbDataSeperator, &frmConfig::cmbDataSeperator_Click},
    };
    for (const auto &[list, handler] : handlers)
        connect(list, &forms::ComboBox::Click, this, handler);
}

void frmConfig::PortSetupInit() {
    // Runs under the load's trap: a failure ends it there.
    portLists::FillCommPort(*cmbCommPort);
    // Each list is filled before its selection, because the selection looks its value up among the
    // entries. The comm port takes the first entry; the other lists take the stored gPort value.
    selectFromCode(*cmbCommPort, [&] { portLists::SelectIndex(*cmbCommPort, 0); });
    portLists::FillBaudRate(*cmbBaudRate);
    selectFromCode(*cmbBaudRate, [&] { portLists::SelectBaudRate(*cmbBaudRate, gPort.BaudRate); });
    portLists::FillParity(*cmbParity);
    selectFromCode(*cmbParity, [&] { portLists::SelectParity(*cmbParity, gPort.Parity); });
    portLists::FillDataBit(*cmbDataBit);
    selectFromCode(*cmbDataBit, [&] { portLists::SelectDataBit(*cmbDataBit, gPort.DataBit); });
    portLists::FillStopBit(*cmbStopBit);
    selectFromCode(*cmbStopBit, [&] { portLists::SelectStopBit(*cmbStopBit, gPort.StopBit); });
    portLists::FillDataSeperator(*cmbDataSeperator);
    selectFromCode(*cmbDataSeperator,
                   [&] { portLists::SelectDataSeperator(*cmbDataSeperator, gPort.DataSeperator); });
}

void frmConfig::ShowPortSetup() {
    // Each selection runs in its own trap, so a stored value missing from its list leaves that
    // list as it was and the remaining lists are still set.
    vb::ErrorTrap trap; // a failing statement is skipped and the next one runs
    trap.run([&] {
        selectFromCode(*cmbCommPort,
                       [&] { portLists::SelectCommPort(*cmbCommPort, gPort.SerialPort); });
    });
    trap.run([&] {
        selectFromCode(*cmbBaudRate,
                       [&] { portLists::SelectBaudRate(*cmbBaudRate, gPort.BaudRate); });
    });
    trap.run([&] {
        selectFromCode(*cmbParity, [&] { portLists::SelectParity(*cmbParity, gPort.Parity); });
    });
    trap.run([&] {
        selectFromCode(*cmbDataBit, [&] { portLists::SelectDataBit(*cmbDataBit, gPort.DataBit); });
    });
    trap.run([&] {
        selectFromCode(*cmbStopBit, [&] { portLists::SelectStopBit(*cmbStopBit, gPort.StopBit); });
    });
    trap.run([&] {
        selectFromCode(*cmbDataSeperator, [&] {
            portLists::SelectDataSeperator(*cmbDataSeperator, gPort.DataSeperator);
        });
    });
    // The settings text is rebuilt from gPort, not from the lists, so it holds the stored values
    // even where a selection failed.
    gCommSettings = portLists::CommSettingsText(gPort);
}

void frmConfig::ReadPortSetup() {
    gPort.SerialPort = portLists::ReadCommPort(*cmbCommPort);
    gPort.BaudRate = portLists::ReadBaudRate(*cmbBaudRate);
    gPort.Parity = portLists::ReadParity(*cmbParity);
    gPort.DataBit = portLists::ReadDataBit(*cmbDataBit);
    gPort.StopBit = portLists::ReadStopBit(*cmbStopBit);
    // The stored separator is passed in along with the list, unlike the other reads.
    gPort.DataSeperator = portLists::ReadDataSeperator(*cmbDataSeperator, gPort.DataSeperator);
    // Kept in step with gPort after every read, as ShowPortSetup does after every show.
    gCommSettings = portLists::CommSettingsText(gPort);
}

// Any Click marks the configuration unsaved, including the Click that selectFromCode raises for a
// selection made by code.
void frmConfig::cmbCommPort_Click() {
    gConfigSaved = false;
}
void frmConfig::cmbBaudRate_Click() {
    gConfigSaved = false;
}
void frmConfig::cmbParity_Click() {
    gConfigSaved = false;
}
void frmConfig::cmbDataBit_Click() {
    gConfigSaved = false;
}
void frmConfig::cmbStopBit_Click() {
    gConfigSaved = false;
}
void frmConfig::cmbDataSeperator_Click() {
    gConfigSaved = false;
}
