#pragma once
// The doors from one window to another: the configuration dialog, the
// serial-port dialog, the data-item editor and the two display windows.

namespace windowDoors {

// Configuration dialog (frmConfig): shown modally; returns when it closes.
void ShowConfigModal();
// frmConfig.DataWrite: loads the dialog and fills it from the current instrument.
void ConfigDataWrite();
// Serial-port dialog (frmPortSetup), modeless.
void ShowPortSetup();
// Data-item editor (frmDataDef), modal.
void ShowDataDefModal();
// Single-parameter window (frmDisplay): loads it and shows it modeless.
void ShowDisplay();
// Multiple Tracking's use of frmDisplay: refers to it (loading it), makes it
// invisible, then toggles its display cycle (cmdStartPause_Click).
void StartPauseDisplayHidden();
// Time graph (frmTimeGraph), modeless.
void ShowTimeGraph();
// True while the single-parameter window or the time graph is on screen.
bool DisplayShown();

} // namespace windowDoors
