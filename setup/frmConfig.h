#pragma once
// The instrument configuration dialog: an instrument's descriptive fields, its
// channels and its serial settings, in three tabs. It works directly on the
// shared current instrument: fills itself from it, copies itself back into it
// and saves it.

#include "forms/form.h"
#include "mMonitor.h"
#include "portLists.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace forms {
class ComboBox;
class ListBox;
class TabControl;
} // namespace forms
namespace grid {
class SpreadGrid;
}
namespace mMonitor {
struct DataItemRecord;
}

class frmConfig : public forms::Form, public portLists::PortControls {
    Q_OBJECT
    OVIX_FORM(frmConfig)
public:
    frmConfig();
    ~frmConfig() override;

    // The whole dialog into the shared state: instrument fields, channels, port.
    void DataRead();
    // Modify mode: fills the dialog from the shared state. Add mode: nothing.
    void DataWrite();
    void cmdSave_Click();
    // The grid's channel rows into gCurInstrument.UsedChannel and gChannelDefs.
    void ReadCurInstrumentDef();
    // The port tab into gPort and gCommSettings.
    void ReadPortSetup();
    // Fills the six port lists and selects an entry in each.
    void PortSetupInit();

    // Commands and events (the window's handlers; tests drive them too).
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdEdit_Click();
    void cmdSelect_Click();
    void cmdBack_Click();
    void lstDataNamelist_Click();
    void sprInstrumentDef_Click(int32_t col, int32_t row);
    void sprInstrumentDef_KeyPress();
    void txtInfo_KeyPress(int index, int &keyAscii);
    void cmbCommPort_Click();
    void cmbBaudRate_Click();
    void cmbParity_Click();
    void cmbDataBit_Click();
    void cmbStopBit_Click();
    void cmbDataSeperator_Click();

    int16_t channelCount() const { return mChannelCount; }
    QString selectedParameter() const { return mSelectedParameter; }
    int16_t selectedParameterID() const { return mSelectedParameterID; }

    // Controls (named as in the window design; objectName too).
    forms::TabControl *SSTab1 = nullptr;
    std::array<QGroupBox *, 2> Frame1{};
    std::array<QLineEdit *, 5> txtInfo{};
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    grid::SpreadGrid *sprInstrumentDef = nullptr;
    forms::ListBox *lstDataNamelist = nullptr;
    QPushButton *cmdSelect = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdEdit = nullptr;
    // The port tab's captions and lists come with PortControls.
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildDescriptionTab(QWidget *page);
    void buildChannelTab(QWidget *page);
    void buildPortTab(QWidget *page);
    void placeFrames();

    void ReadInstrumentInfo();
    void ShowInstrumentInfo();
    bool IsNewInstrumentName(const QString &name);
    // Key of the stored instrument whose name matches without regard to letter
    // case: the current one when it matches, else the first; 0 when none.
    int32_t StoredInstrumentKey(const QString &name);
    bool SaveOver(const QString &name);
    bool SaveWithPort(const QString &noPortTitle);
    void LoadParameterList();
    void ShowChannelDefinition();
    void AddChannelRow(const mMonitor::DataItemRecord &item);
    // Grid rows that are channels, in order: those naming a parameter.
    std::vector<int32_t> channelRows() const;
    int16_t FindParameterIndex(const QString &name) const;
    int16_t FindParameterID(const QString &name) const;
    void ShowPortSetup();
    // Selects a list entry from code; the list's Click runs as for a user's pick.
    void selectParameterEntry(int index);

    // What a grid row stands for beyond what it shows: the parameter's name
    // as stored (the grid shows its caption) and, for a channel filled in
    // from the shared state, that channel as it was, whose limit lines and
    // description the grid does not show. Kept in step with Select and Remove.
    struct RowSource {
        QString storedName;
        std::optional<ChannelDef> shown;
    };
    RowSource rowSource(int row) const;
    void setRowSource(int row, RowSource source);
    void insertRowSource(int row, RowSource source);
    void removeRowSource(int row);

    // Both tabs' frames: place within the tab control and size, in twips.
    static constexpr int FrameLeft = 840, FrameTop = 1080, FrameWidth = 6615, FrameHeight = 2895;
    // The pages' parent inside the tab control.
    QWidget *mPageStack = nullptr;

    int16_t mChannelCount = 0;
    std::vector<RowSource> mRowSources; // by grid row, from 1
    QString mSelectedParameter;
    int16_t mSelectedParameterID = -1;
    // The last Save stored nothing because the file could not take it.
    bool mSaveFailed = false;
};
