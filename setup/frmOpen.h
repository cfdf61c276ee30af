#pragma once
// The main window: the instrument catalogue, the chosen instrument's channel
// table, and the commands that start monitoring.

#include "forms/form.h"

#include <QString>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
namespace forms {
class ComboBox;
class ToolBar;
class ToolButton;
} // namespace forms
namespace grid {
class SpreadGrid;
}

class frmOpen : public forms::Form {
    Q_OBJECT
    OVIX_FORM(frmOpen)
public:
    frmOpen();
    ~frmOpen() override;

    // Empties the labels, the list's text and the grid; shared state untouched.
    void frmInit();
    // The grid's Y ranges back into gChannelDefs.
    void DataRead();
    // Shows the current instrument in the labels, the list's text and the grid.
    void DataWrite();
    // Refills the instrument list from the database.
    void RefreshInstrumentList();
    // Prints a channel grid under the report's page header and footer.
    void PrintSpread(grid::SpreadGrid &grid);

    // Commands.
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdNew_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuPrint_Click();
    void mnuExit_Click();
    void mnuAdd_Click();
    void mnuModify_Click();
    void mnuDelete_Click();
    void mnuEditor_Click();
    void mnuPortSet_Click();
    void mnuSingle_Click();
    void mnuMultiple_Click();
    void Toolbar1_ButtonClick(forms::ToolButton *button);

    // True while the channel grid holds no edit that OK has not written.
    bool channelsSaved() const { return mChannelsSaved; }

    // Controls (named as in the window design; objectName too).
    QWidget *client = nullptr;
    QMenuBar *menuBar = nullptr;
    forms::ToolBar *Toolbar1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    forms::ComboBox *cboInstrument = nullptr;
    QLabel *lblNoChannel = nullptr;
    QLabel *lblManufacturer = nullptr;
    QLabel *lblInstrumentID = nullptr;
    grid::SpreadGrid *sprChannelDef = nullptr;
    QFrame *Line1 = nullptr;
    QFrame *Line2 = nullptr;
    QPushButton *cmdNew = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdEdit = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;

    QMenu *mnuFile = nullptr;
    QAction *mnuNew = nullptr;
    QAction *mnuOpen = nullptr;
    QAction *mnuSave = nullptr;
    QAction *sb1 = nullptr;
    QAction *mnuPrint = nullptr;
    QAction *mnuPreview = nullptr;
    QAction *sb4 = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuEdit = nullptr;
    QMenu *mnuInstrument = nullptr;
    QAction *mnuAdd = nullptr;
    QAction *mnuModify = nullptr;
    QAction *mnuDelete = nullptr;
    QAction *sb2 = nullptr;
    QAction *mnuEditor = nullptr;
    QAction *sp3 = nullptr;
    QAction *mnuPortSet = nullptr;
    QMenu *mnuTrack = nullptr;
    QAction *mnuSingle = nullptr;
    QAction *mnuMultiple = nullptr;
    QMenu *mnuReport = nullptr;
    QAction *mnuDaily = nullptr;
    QMenu *mnuHelp = nullptr;

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void buildControls();
    void buildMenus();
    void buildToolbar();
    void cboInstrument_Click();
    void cboInstrument_KeyPress(int &keyAscii);
    void sprChannelDef_Change();
    void ShowInstrumentInfo();
    void FillChannelGrid();
    void ReadChannelGrid();
    void LoadChannelDefs();
    void LoadPortSettings();
    void deleteWithQuestion(const QString &question);

    bool mChannelsSaved = true;
    bool mInOk = false;
    // An instrument was selected since the window loaded.
    bool mSelected = false;
};
