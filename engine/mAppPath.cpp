#include "mMonitor.h"
#include "mdMultiLang.h"

namespace mMonitor {

void GetAppPath() {
    gAppPath = mdMultiLang::ReadInstallFolder(QStringLiteral("c:\\Vrnqor\\"));
}

} // namespace mMonitor
