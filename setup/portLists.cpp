/*
 * Builds and reads the six serial-setting combo boxes. Each Fill empties a list and adds items
 * from function-local static tables. Each Select turns a stored PortSetting field into an index
 * and passes it to SelectIndex, which throws a vb::Error for an index beyond the items. Each Read
 * turns the shown text or index back into a field. CommSettingsText joins four fields into one
 * settings text, and createPortControls creates the captions and lists in a frame at the kPlaces
 * positions, in list order.
 */
#include "portLists.h"

#include "forms/controls.h"
#include "forms/form.h"
#include "forms/vb.h"
#include "mdMultiLang.h"

#include <QLabel>

using mdMultiLang::GetCaption;

namespace portLists {

namespace {

// The run-time error number that SelectIndex throws, with the text "Invalid property value", when
// asked for an index outside the list.
constexpr int ErrInvalidPropertyValue = 380;

const char *const kParityNames[] = {"Even", "Odd", "None", "Mark", "Space"};
// Same order as kParityNames, so list place i maps to letter i; the five letters are followed by
// the string terminator, which ParityLetter never reaches because it stops at 5.
constexpr char kParityLetters[] = "EONMS";

// Caption and list places within the frame, in list order.
struct Place {
    int labelLeft, labelTop, labelWidth;
    int listLeft, listTop;
};
// Twip positions, one row per list and in the same order as kListNames and the lists array in
// createPortControls: rows 0 to 2 form the left column (captions at 240, lists at 1920), rows 3 to
// 5 the right column (captions at 3480, lists at 4920).
constexpr Place kPlaces[] = {
    {240, 630, 1575, 1920, 600},  {240, 1350, 1695, 1920, 1320},  {240, 2070, 1575, 1920, 2040},
    {3480, 630, 1455, 4920, 600}, {3480, 1350, 1455, 4920, 1320}, {3480, 2040, 1335, 4920, 2040},
};
const char *const kListNames[] = {"cmbCommPort", "cmbBaudRate", "cmbParity",
                                  "cmbDataBit",  "cmbStopBit",  "cmbDataSeperator"};

QStringList fromLatin1(std::initializer_list<const char *> items) {
    QStringList out;
    for (const char *s : items)
        out << QString::fromLatin1(s);
    return out;
}

// Clearing first means a second Fill replaces the items instead of appending a duplicate set.
void fill(forms::ComboBox &list, const QStringList &items) {
    list.clear();
    for (const QString &item : items)
        list.addItem(item);
}

// The item whose text equals the value, else the default item.
void selectText(forms::ComboBox &list, const QStringList &items, const QString &value,
                const char *fallback) {
    // Example: a stored baud rate of "4800" is not found, so the fallback "9600" is looked up and
    // index 5 is selected; if even the fallback were missing, the index would stay -1, which
    // SelectIndex accepts and which clears the selection.
    qsizetype index = items.indexOf(value);
    if (index < 0) index = items.indexOf(QString::fromLatin1(fallback));
    SelectIndex(list, static_cast<int>(index));
}

} // namespace

// Function-local statics are built once, on the first call, and then shared by the Fill and Select
// helpers for the rest of the run.
const QStringList &CommPorts() {
    static const QStringList items = fromLatin1({"Com1", "Com2", "Com3", "Com4"});
    return items;
}

const QStringList &BaudRates() {
    static const QStringList items = fromLatin1(
        {"110", "300", "600", "1200", "2400", "9600", "14400", "19200", "38400", "56000"});
    return items;
}

const QStringList &ParityNames() {
    // Built from kParityNames so that the names, the letters in kParityLetters and the list places
    // stay in step.
    static const QStringList items = [] {
        QStringList out;
        for (const char *name : kParityNames)
            out << QString::fromLatin1(name);
        return out;
    }();
    return items;
}

const QStringList &DataBits() {
    static const QStringList items = fromLatin1({"4", "5", "6", "7", "8"});
    return items;
}

const QStringList &StopBits() {
    static const QStringList items = fromLatin1({"1", "1.5", "2"});
    return items;
}

const QStringList &Separators() {
    static const QStringList items = fromLatin1({",", "{space}"});
    return items;
}

QChar ParityLetter(int index) {
    // Any index outside 0 to 4, including -1 for a list with no selection, gives a blank letter.
    if (index < 0 || index >= 5) return QLatin1Char(' ');
    return QLatin1Char(kParityLetters[index]);
}

void FillCommPort(forms::ComboBox &list) {
    fill(list, CommPorts());
}
void FillBaudRate(forms::ComboBox &list) {
    fill(list, BaudRates());
}
// The parity list shows translated captions rather than ParityNames, so parity is read back by
// list place (ReadParity) and never by text.
void FillParity(forms::ComboBox &list) {
    list.clear();
    for (int i = 0; i < 5; ++i)
        list.addItem(GetCaption(QString::fromLatin1(kParityNames[i])));
}
void FillDataBit(forms::ComboBox &list) {
    fill(list, DataBits());
}
void FillStopBit(forms::ComboBox &list) {
    fill(list, StopBits());
}
void FillDataSeperator(forms::ComboBox &list) {
    fill(list, Separators());
}

void SelectIndex(forms::ComboBox &list, int index) {
    // -1 passes and clears the selection; anything below -1, or at or beyond listCount, throws
    // before setListIndex, so the current selection is kept.
    if (index < -1 || index >= list.listCount())
        throw vb::Error(ErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
    list.setListIndex(index);
}

void SelectCommPort(forms::ComboBox &list, const OneChar &serialPort) {
    const QChar c = serialPort.c;
    // Only the digits '0' to '9' get through: '3' gives index 2 ("Com3"), '0' gives -1 and clears,
    // and '7' gives 6, beyond the four ports, so SelectIndex throws.
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        throw vb::Error(vb::ErrTypeMismatch, QStringLiteral("Type mismatch"));
    SelectIndex(list, c.unicode() - '0' - 1);
}

void SelectBaudRate(forms::ComboBox &list, const QString &baudRate) {
    selectText(list, BaudRates(), baudRate, "9600");
}

void SelectParity(forms::ComboBox &list, const OneChar &parity) {
    // The letters are all different, so at most one of them matches; an unknown letter keeps the
    // default place 2.
    int index = 2; // None
    for (int i = 0; i < 5; ++i)
        if (parity.c == QLatin1Char(kParityLetters[i])) index = i;
    SelectIndex(list, index);
}

void SelectDataBit(forms::ComboBox &list, const OneChar &dataBit) {
    selectText(list, DataBits(), dataBit.str(), "8");
}

void SelectStopBit(forms::ComboBox &list, const QString &stopBit) {
    selectText(list, StopBits(), stopBit, "1");
}

void SelectDataSeperator(forms::ComboBox &list, int16_t code) {
    switch (code) {
    // Space code 32 maps to the "{space}" item at index 1.
    case 32:
        SelectIndex(list, 1);
        break;
    // Tab code 9 asks for index 2, and SelectIndex throws because the list has only two items.
    case 9:
        SelectIndex(list, 2); // no "{tab}" item: refused
        break;
    default:
        SelectIndex(list, 0);
        break;
    }
}

OneChar ReadCommPort(const forms::ComboBox &list) {
    // An item with no trailing digit yields its last character as it is; an empty text gives an
    // empty OneChar.
    const QString t = list.text().trimmed();
    return OneChar(t.isEmpty() ? QString() : t.right(1));
}

QString ReadBaudRate(const forms::ComboBox &list) {
    return list.text().trimmed();
}

OneChar ReadParity(const forms::ComboBox &list) {
    // Reads by list place because the items are translated captions; a list with no selection
    // reads as a blank letter.
    return OneChar(QString(ParityLetter(list.listIndex())));
}

OneChar ReadDataBit(const forms::ComboBox &list) {
    // Only the first character is kept, so "8" gives '8'; an empty text gives an empty OneChar.
    return OneChar(list.text().trimmed().left(1));
}

QString ReadStopBit(const forms::ComboBox &list) {
    return list.text().trimmed();
}

int16_t ReadDataSeperator(const forms::ComboBox &list, int16_t unselected) {
    // A stored tab has no item, so the list opens without a selection; reading
    // that back as a comma would split the instrument's lines wrongly.
    if (list.listIndex() < 0) return unselected == 9 ? unselected : int16_t(44);
    // A selected list compares the exact item text; any other text, including ",", reads as 44.
    const QString t = list.text().trimmed();
    if (t == QLatin1String("{space}")) return 32;
    if (t == QLatin1String("{tab}")) return 9;
    return 44;
}

QString CommSettingsText(const PortSetting &port) {
    // Example: baud "9600", parity 'N', data bit '8' and stop "1" give "9600,N,8,1"; the port and
    // the separator are not part of the text.
    return port.BaudRate + QLatin1Char(',') + port.Parity.str() + QLatin1Char(',') +
           port.DataBit.str() + QLatin1Char(',') + port.StopBit;
}

void PortControls::createPortControls(QWidget *frame, const char *const (&captions)[6],
                                      const QString &labelName) {
    // Addresses of the member pointers, so that the loop can store each new list in its field by
    // index, in the same order as kPlaces and kListNames.
    forms::ComboBox **lists[] = {&cmbCommPort, &cmbBaudRate, &cmbParity,
                                 &cmbDataBit,  &cmbStopBit,  &cmbDataSeperator};
    for (size_t i = 0; i < 6; ++i) {
        const Place &p = kPlaces[i];
        auto *label = new QLabel(QString::fromLatin1(captions[i]), frame);
        // With "lblPort(%1)" the captions are named "lblPort(0)" to "lblPort(5)"; every caption is
        // 255 twips high and every list is 1215 by 315.
        label->setObjectName(labelName.arg(i));
        forms::setTwipsGeometry(label, p.labelLeft, p.labelTop, p.labelWidth, 255);
        lblPort[i] = label;
        auto *list = new forms::ComboBox(frame);
        list->setObjectName(QString::fromLatin1(kListNames[i]));
        forms::setTwipsGeometry(list, p.listLeft, p.listTop, 1215, 315);
        *lists[i] = list;
    }
}

} // namespace portLists
