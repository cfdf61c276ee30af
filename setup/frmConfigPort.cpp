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
    bool clicked = false;
    const QMetaObject::Connection seen =
        QObject::connect(&list, &forms::ComboBox::Click, &list, [&clicked] { clicked = true; });
    struct Disconnect {
        const QMetaObject::Connection &c;
        ~Disconnect() { QObject::disconnect(c); }
    } guard{seen};
    std::forward<F>(select)();
    if (!clicked) emit list.Click();
}

} // namespace

void frmConfig::buildPortTab(QWidget *page) {
    Frame1[1] = new QGroupBox(QStringLiteral("Serial Port Setting"), page);
    Frame1[1]->setObjectName(QStringLiteral("Frame1_1"));
    forms::setTwipsGeometry(Frame1[1], 840, 600, 6615, 2895);

    struct Place {
        forms::ComboBox *&list;
        const char *name;
        const char *caption;
        int labelLeft, labelTop, labelWidth;
        int listLeft, listTop;
    };
    const Place places[] = {
        {cmbCommPort, "cmbCommPort", "Communication Port:", 240, 630, 1575, 1920, 600},
        {cmbBaudRate, "cmbBaudRate", "Baud Rate:", 240, 1350, 1695, 1920, 1320},
        {cmbParity, "cmbParity", "Parity:", 240, 2070, 1575, 1920, 2040},
        {cmbDataBit, "cmbDataBit", "Data Bits:", 3480, 630, 1455, 4920, 600},
        {cmbStopBit, "cmbStopBit", "Stop Bits:", 3480, 1350, 1455, 4920, 1320},
        {cmbDataSeperator, "cmbDataSeperator", "Data Separator:", 3480, 2040, 1335, 4920, 2040},
    };
    const QColor grey(192, 192, 192);
    for (int i = 0; i < 6; ++i) {
        const Place &p = places[i];
        auto *label = new QLabel(QString::fromLatin1(p.caption), Frame1[1]);
        label->setObjectName(QStringLiteral("lblPort_%1").arg(i));
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, grey);
        label->setPalette(pal);
        forms::setTwipsGeometry(label, p.labelLeft, p.labelTop, p.labelWidth, 255);
        lblPort[size_t(i)] = label;
        p.list = new forms::ComboBox(Frame1[1]);
        p.list->setObjectName(QString::fromLatin1(p.name));
        forms::setTwipsGeometry(p.list, p.listLeft, p.listTop, 1215, 315);
    }

    using Handler = void (frmConfig::*)();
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
    gCommSettings = portLists::CommSettingsText(gPort);
}

void frmConfig::ReadPortSetup() {
    gPort.SerialPort = portLists::ReadCommPort(*cmbCommPort);
    gPort.BaudRate = portLists::ReadBaudRate(*cmbBaudRate);
    gPort.Parity = portLists::ReadParity(*cmbParity);
    gPort.DataBit = portLists::ReadDataBit(*cmbDataBit);
    gPort.StopBit = portLists::ReadStopBit(*cmbStopBit);
    gPort.DataSeperator = portLists::ReadDataSeperator(*cmbDataSeperator);
    gCommSettings = portLists::CommSettingsText(gPort);
}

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
