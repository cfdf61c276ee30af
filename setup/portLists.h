#pragma once
// The six serial-setting lists shared by the serial-port dialog and the
// configuration dialog's Port Setup tab: their items, how a PortSetting
// selects an item, and how the lists read back into a PortSetting.
//
// Selecting follows the list's rules: an index beyond the items is refused
// with a run-time error and the list keeps its selection; -1 clears it.
// Every selection goes through setListIndex, so it raises Click.

#include "mMonitor.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class QLabel;
class QWidget;
namespace forms {
class ComboBox;
}

namespace portLists {

// Items in list order. Parity names are the English ones; the lists show them
// through GetCaption.
const QStringList &CommPorts();   // "Com1".."Com4"
const QStringList &BaudRates();   // "110".."56000"
const QStringList &ParityNames(); // "Even", "Odd", "None", "Mark", "Space"
const QStringList &DataBits();    // "4".."8"
const QStringList &StopBits();    // "1", "1.5", "2"
const QStringList &Separators();  // ",", "{space}"
// The parity letter of each list place: "EONMS".
QChar ParityLetter(int index);

// Empty a list and add its items (parity names in the caption language).
void FillCommPort(forms::ComboBox &list);
void FillBaudRate(forms::ComboBox &list);
void FillParity(forms::ComboBox &list);
void FillDataBit(forms::ComboBox &list);
void FillStopBit(forms::ComboBox &list);
void FillDataSeperator(forms::ComboBox &list);

// Selection from a PortSetting field. Text comparisons are exact.
// Port digit n selects index n-1: "0" clears the selection, a blank or any
// other non-digit throws "Type mismatch", 5..9 are refused (index beyond).
void SelectCommPort(forms::ComboBox &list, const OneChar &serialPort);
void SelectBaudRate(forms::ComboBox &list, const QString &baudRate); // else "9600"
void SelectParity(forms::ComboBox &list, const OneChar &parity);     // else "None"
void SelectDataBit(forms::ComboBox &list, const OneChar &dataBit);   // else "8"
void SelectStopBit(forms::ComboBox &list, const QString &stopBit);   // else "1"
// 32 selects "{space}", 9 asks for index 2 (refused by the two-item list),
// any other code selects ",".
void SelectDataSeperator(forms::ComboBox &list, int16_t code);
// Selects an index, refusing one beyond the items as the toolkit does.
void SelectIndex(forms::ComboBox &list, int index);

// Reading the lists back (an empty selection reads as the table says).
OneChar ReadCommPort(const forms::ComboBox &list); // last character: "Com3" -> "3"
QString ReadBaudRate(const forms::ComboBox &list); // trimmed text
OneChar ReadParity(const forms::ComboBox &list);   // letter by list place
OneChar ReadDataBit(const forms::ComboBox &list);  // first character
QString ReadStopBit(const forms::ComboBox &list);  // whole trimmed text
// 32, 9 or 44; a list left without a selection keeps a tab it opened with.
int16_t ReadDataSeperator(const forms::ComboBox &list, int16_t unselected);

// The settings text of a PortSetting: "BaudRate,Parity,DataBit,StopBit".
QString CommSettingsText(const PortSetting &port);

// The six captions and lists of both dialogs (named as in the window design;
// objectName too).
struct PortControls {
    std::array<QLabel *, 6> lblPort{};
    forms::ComboBox *cmbCommPort = nullptr;
    forms::ComboBox *cmbBaudRate = nullptr;
    forms::ComboBox *cmbParity = nullptr;
    forms::ComboBox *cmbDataBit = nullptr;
    forms::ComboBox *cmbStopBit = nullptr;
    forms::ComboBox *cmbDataSeperator = nullptr;

    // Creates them in a frame where both dialogs place them: port, baud rate
    // and parity on the left; data bits, stop bits and separator on the
    // right. Captions are in list order; a caption's objectName is labelName
    // with %1 as its index.
    void createPortControls(QWidget *frame, const char *const (&captions)[6],
                            const QString &labelName);
};

} // namespace portLists
