#include "frmPortSetup.h"

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/vb.h"
#include "frmComm.h"
#include "frmDisplay.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "portLists.h"
#include "profile/settings.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

OVIX_FORM_IMPL(frmPortSetup)

using namespace mMonitor;
using mdMultiLang::GetCaption;

namespace {

const char *const kLabelCaptions[] = {
    "Communication Port:", "Baud Rate:", "Parity:", "Data Bits:", "Stop Bits:", "Data Separator:"};

// Label and list places within the frame, in list order.
struct Place {
    int labelLeft, labelTop, labelWidth;
    int listLeft, listTop;
};
constexpr Place kPlaces[] = {
    {240, 630, 1575, 1920, 600},  {240, 1350, 1695, 1920, 1320},  {240, 2070, 1575, 1920, 2040},
    {3480, 630, 1455, 4920, 600}, {3480, 1350, 1455, 4920, 1320}, {3480, 2040, 1335, 4920, 2040},
};

QPushButton *button(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

template <class F> void reportingErrors(F &&handler) {
    try {
        std::forward<F>(handler)();
    } catch (const vb::Error &e) {
        dialogs::MsgBox(e.description());
    } catch (const std::exception &e) {
        dialogs::MsgBox(QString::fromUtf8(e.what()));
    }
}

} // namespace

frmPortSetup::frmPortSetup() {
    setObjectName(QStringLiteral("frmPortSetup"));
    setWindowTitle(QStringLiteral("Serial Port Setup"));
    setWindowFlag(Qt::Dialog);
    // The layout is measured for a small, narrow dialog font.
    {
        QFont f = font();
        f.setPointSize(8);
        f.setStretch(QFont::SemiCondensed);
        setFont(f);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(forms::twips(7125), forms::twips(4590));
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildControls();
}

frmPortSetup::~frmPortSetup() = default;

void frmPortSetup::buildControls() {
    Frame1 = new QGroupBox(QStringLiteral("Serial Port Setting"), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    forms::setTwipsGeometry(Frame1, 360, 480, 6375, 2775);

    // In label order: port, baud rate, parity on the left; data bits, stop
    // bits, separator on the right.
    const std::array<forms::ComboBox **, 6> lists = {&cmbCommPort, &cmbBaudRate, &cmbParity,
                                                     &cmbDataBit,  &cmbStopBit,  &cmbDataSeperator};
    const char *listNames[] = {"cmbCommPort", "cmbBaudRate", "cmbParity",
                               "cmbDataBit",  "cmbStopBit",  "cmbDataSeperator"};
    for (int i = 0; i < 6; ++i) {
        const Place &p = kPlaces[i];
        auto *label = new QLabel(QString::fromLatin1(kLabelCaptions[i]), Frame1);
        label->setObjectName(QStringLiteral("lblPort(%1)").arg(i));
        forms::setTwipsGeometry(label, p.labelLeft, p.labelTop, p.labelWidth, 255);
        lblPort[static_cast<size_t>(i)] = label;
        auto *list = new forms::ComboBox(Frame1);
        list->setObjectName(QString::fromLatin1(listNames[i]));
        forms::setTwipsGeometry(list, p.listLeft, p.listTop, 1215, 315);
        *lists[static_cast<size_t>(i)] = list;
    }

    // A one-pixel line in the line colour over a two-pixel one in the
    // window's own colour.
    Line2 = new QFrame(client);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setAutoFillBackground(true);
    Line2->setGeometry(forms::twips(120), forms::twips(3600), forms::twips(6960 - 120), 2);
    Line1 = new QFrame(client);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setAutoFillBackground(true);
    {
        QPalette p = Line1->palette();
        p.setColor(QPalette::Window, palette().color(QPalette::Mid));
        Line1->setPalette(p);
    }
    Line1->setGeometry(forms::twips(120), forms::twips(3600), forms::twips(6960 - 120), 1);

    cmdOk = button(client, "cmdOk", QStringLiteral("&OK"));
    forms::setTwipsGeometry(cmdOk, 3720, 3960, 1335, 375);
    cmdCancel = button(client, "cmdCancel", QStringLiteral("&Cancel"));
    forms::setTwipsGeometry(cmdCancel, 5280, 3960, 1335, 375);

    connect(cmdOk, &QPushButton::clicked, this,
            [this] { reportingErrors([this] { cmdOk_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { reportingErrors([this] { cmdCancel_Click(); }); });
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
    if (QScreen *screen = QApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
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
    trap.run([&] { gPort.DataSeperator = portLists::ReadDataSeperator(*cmbDataSeperator); });
    gCommSettings = portLists::CommSettingsText(gPort);

    // From here on the dialog is gone: nothing below touches its members.
    trap.run([&] { forms::Unload(*this); });

    // Referring to the single-parameter window loads it hidden (its load
    // resets gCommSettings). Its background colour, never 0, decides: the
    // port is reopened and the window raised.
    QPointer<frmDisplay> display;
    int32_t decider = 1;
    trap.run([&] {
        display = &frmDisplay::get();
        decider = static_cast<int32_t>(display->palette().color(QPalette::Window).rgba());
    });
    if (decider == 0) {
        trap.run([&] {
            if (display) display->Show(forms::vbModeless);
        });
        return;
    }
    // Loads the acquisition window when it is not loaded; its load opens the
    // port, so this call then meets an open port and re-applies the settings.
    // The host may disconnect during that load: then there is no port to use.
    trap.run([] {
        frmComm &comm = frmComm::get();
        if (frmComm::isLoaded()) comm.OpenSerialPort();
    });
    trap.run([&] {
        if (display && !display->isUnloaded()) display->ZOrder();
    });
}

void frmPortSetup::cmdCancel_Click() {
    forms::Unload(*this);
}
