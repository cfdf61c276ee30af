#include "laterWindows.h"

// These windows are not part of the component yet: each call does nothing
// visible until its window takes it over.

namespace laterWindows {

void ShowConfigModal() {}
void ConfigDataWrite() {}
void ShowPortSetup() {}
void ShowDataDefModal() {}
void ShowDisplay() {}
void StartPauseDisplayHidden() {}
void ShowTimeGraph() {}

} // namespace laterWindows
