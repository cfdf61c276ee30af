// ovix-regsvr [-u] LIBRARY: loads an in-process component and calls its
// register (or, with -u, unregister) entry point.

#include "automation/oleauto.h"
#include "automation/variant.h"

#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <dlfcn.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: ovix-regsvr [-u] LIBRARY\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    bool unregister = false;
    QString library;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("-u"))
            unregister = true;
        else if (a.startsWith(QLatin1Char('-')) || !library.isEmpty())
            return usage();
        else
            library = a;
    }
    if (library.isEmpty()) return usage();
    // A file name given relative to here is loaded from here, not searched for.
    if (QFileInfo(library).exists()) library = QFileInfo(library).absoluteFilePath();

    void *handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "ovix-regsvr: %s\n", dlerror());
        return 1;
    }
    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto call = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, entry));
    if (!call) {
        std::fprintf(stderr, "ovix-regsvr: %s has no %s entry point\n", qPrintable(library), entry);
        return 1;
    }
    const HRESULT hr = call();
    if (FAILED(hr)) {
        const QString why = automation::TakeErrorDescription();
        std::fprintf(stderr, "ovix-regsvr: %s failed (0x%08X)%s%s\n", entry, unsigned(hr),
                     why.isEmpty() ? "" : ": ", qPrintable(why));
        return 1;
    }
    std::printf("%s succeeded in %s\n", entry, qPrintable(library));
    return 0;
}
