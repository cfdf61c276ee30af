#include "windowDoors.h"

#include "forms/dialogs.h"
#include "forms/vb.h"
#include "frmConfig.h"
#include "frmDataDef.h"
#include "frmDisplay.h"
#include "frmPortSetup.h"
#include "frmTimeGraph.h"

// One call per door, so a window opens another without depending on its class.

namespace windowDoors {

void ShowConfigModal() {
    frmConfig::get().Show(forms::vbModal);
}
void ConfigDataWrite() {
    frmConfig::get().DataWrite();
}
void ShowPortSetup() {
    frmPortSetup::get().Show();
}
void ShowDataDefModal() {
    // The editor opens its own connection; a catalogue that cannot be opened
    // is reported and the editor does not open.
    try {
        frmDataDef::get().Show(forms::vbModal);
    } catch (const vb::Error &e) {
        dialogs::MsgBox(e.description());
    }
}
void ShowDisplay() {
    frmDisplay::get().Show(forms::vbModeless);
}
void StartPauseDisplayHidden() {
    frmDisplay &display = frmDisplay::get();
    // Stays loaded with its cycle running behind the time graph.
    display.setVisible(false);
    display.cmdStartPause_Click();
}
void ShowTimeGraph() {
    frmTimeGraph::get().Show(forms::vbModeless);
}
bool DisplayShown() {
    return (frmDisplay::isLoaded() && frmDisplay::get().isVisible()) ||
           (frmTimeGraph::isLoaded() && frmTimeGraph::get().isVisible());
}

} // namespace windowDoors
