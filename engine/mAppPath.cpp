#include "forms/dialogs.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "profile/profile.h"

namespace mMonitor {

void GetAppPath() {
    gAppPath = mdMultiLang::ReadInstallFolder(QStringLiteral("c:\\Vrnqor\\"));
    // Printouts to a file land beside the instrument catalogue by default.
    dialogs::setDocumentFolder(profile::nativePath(gAppPath));
}

} // namespace mMonitor
