#pragma once
// What the host's connection calls do to the windows. Both throw vb::Error
// with a description the host receives as the call's error.

// Shows the main window without blocking, loading it first when needed.
void ShowMainWindow();
// Unloads the main window, then the acquisition window.
void DisconnectWindows();
