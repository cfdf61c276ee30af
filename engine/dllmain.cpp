// The four in-process server entry points: class objects, unload query and
// registration into the per-user registry file.

#include "automation/comhost.h"
#include "automation/comobject.h"
#include "automation/dispatch.h"
#include "automation/registry.h"
#include "automation/variant.h"
#include "cData.h"
#include "forms/form.h"
#include "forms/language.h"
#include "forms/screen.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "ovixServer.h"
#include "ovixTypeLib.h"
#include "qorRTStrDll.h"

#include <QFileInfo>
#include <atomic>

#define OVIX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace qorRTStrDll;

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
std::atomic<bool> g_connected{false};

// Class objects are static: they live as long as the library. References a
// host holds on them still keep the library loaded, as a server lock does.
class ClassFactory final
    : public automation::ComObject<ClassFactory, automation::Lifetime::Static, IClassFactory> {
public:
    using Create = HRESULT (*)(REFIID riid, void **ppv);
    explicit ClassFactory(Create create) : m_create(create) {}

    bool held() const { return refCount() > 0; }

    HRESULT CreateInstance(IUnknown *pUnkOuter, REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter) return CLASS_E_NOAGGREGATION;
        return m_create(riid, ppv);
    }
    HRESULT LockServer(BOOL fLock) override {
        ovixServer::lockServer(fLock != 0);
        return S_OK;
    }

private:
    Create m_create;
};

HRESULT createData(REFIID riid, void **ppv) {
    return cData::create()->QueryInterface(riid, ppv);
}

HRESULT createOvix(REFIID riid, void **ppv) {
    // Starting the widget application without a display would abort the host.
    if (QString why; !forms::canStartWidgets(&why)) {
        const QString description =
            QStringLiteral("The component's windows cannot open: the host runs no QApplication "
                           "and none can start here (%1). Run the host on a display, or set "
                           "QT_QPA_PLATFORM=offscreen.")
                .arg(why);
        qWarning("ovix: %s", qPrintable(description));
        return automation::ReportError(IID__iOvix, QStringLiteral("qorRTStrDll.iOvix"), description,
                                       E_FAIL);
    }
    automation::EnsureApplication();
    return iOvix::create()->QueryInterface(riid, ppv);
}

ClassFactory g_dataFactory(&createData);
ClassFactory g_ovixFactory(&createOvix);

struct ClassInfo {
    const CLSID &clsid;
    const char *progId;
    const char *className;
};
const ClassInfo kClasses[] = {
    {CLSID_cData, "qorRTStrDll.cData", "cData"},
    {CLSID_iOvix, "qorRTStrDll.iOvix", "iOvix"},
};

struct InterfaceInfo {
    const IID &iid;
    const char *name;
};
const InterfaceInfo kInterfaces[] = {
    {IID__cData, "_cData"},
    {IID__iOvix, "_iOvix"},
};

// Type library versions are keyed in hexadecimal ("2b.2" for 43.2), as hosts
// ported from Windows look them up; a class's VERSION stays decimal.
QString typeLibVersion(int base) {
    return QStringLiteral("%1.%2").arg(kVersionMajor, 0, base).arg(kVersionMinor, 0, base);
}

QList<automation::registry::Entry> registrationEntries(const QString &library,
                                                       const QString &tlbVersion) {
    using automation::guidToString;
    const QString libid = guidToString(LIBID_qorRTStrDll);
    const QString version = typeLibVersion(10);
    const QString locale = QString::number(kLocale, 16);
    QList<automation::registry::Entry> e;
    for (const ClassInfo &c : kClasses) {
        const QString progId = QString::fromLatin1(c.progId);
        const QString clsidKey = QStringLiteral("CLSID\\") + guidToString(c.clsid);
        e.append({progId, {}, QString::fromLatin1(c.className)});
        e.append({progId + QStringLiteral("\\CLSID"), {}, guidToString(c.clsid)});
        e.append({clsidKey, {}, progId});
        e.append({clsidKey + QStringLiteral("\\InprocServer32"), {}, library});
        e.append({clsidKey + QStringLiteral("\\InprocServer32"), QStringLiteral("ThreadingModel"),
                  QStringLiteral("Apartment")});
        e.append({clsidKey + QStringLiteral("\\ProgID"), {}, progId});
        e.append({clsidKey + QStringLiteral("\\VERSION"), {}, version});
        e.append({clsidKey + QStringLiteral("\\TypeLib"), {}, libid});
    }
    for (const InterfaceInfo &i : kInterfaces) {
        const QString key = QStringLiteral("Interface\\") + guidToString(i.iid);
        e.append({key, {}, QString::fromLatin1(i.name)});
        e.append({key + QStringLiteral("\\TypeLib"), {}, libid});
        e.append({key + QStringLiteral("\\TypeLib"), QStringLiteral("Version"), tlbVersion});
    }
    const QString libKey = QStringLiteral("TypeLib\\%1\\%2").arg(libid, tlbVersion);
    e.append({libKey, {}, QStringLiteral("qorRTStrDll")});
    e.append({libKey + QStringLiteral("\\%1\\linux64").arg(locale), {}, library});
    // The loader a host calls in that file for the library's description.
    e.append({libKey + QStringLiteral("\\%1\\linux64").arg(locale), QStringLiteral("Entry"),
              QStringLiteral("LoadTypeLib")});
    e.append({libKey + QStringLiteral("\\FLAGS"), {}, QStringLiteral("0")});
    e.append({libKey + QStringLiteral("\\HELPDIR"), {}, QFileInfo(library).absolutePath()});
    return e;
}

// The type library's keys as earlier builds wrote them, under the decimal
// version: registering or unregistering now removes them.
QList<automation::registry::Entry> decimalTypeLibEntries(const QString &library) {
    QList<automation::registry::Entry> e = registrationEntries(library, typeLibVersion(10));
    e.removeIf([](const automation::registry::Entry &x) {
        return !x.key.startsWith(QStringLiteral("TypeLib\\"));
    });
    return e;
}

QString thisLibrary() {
    const QString path = automation::moduleFileOf(reinterpret_cast<const void *>(&createOvix));
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

} // namespace

namespace ovixServer {

void objectCreated() {
    ++g_objects;
}
void objectDestroyed() {
    --g_objects;
}
long liveObjects() {
    return g_objects.load();
}
void lockServer(bool lock) {
    if (lock)
        ++g_locks;
    else if (g_locks > 0)
        --g_locks;
}
void setConnected(bool connected) {
    g_connected = connected;
}

} // namespace ovixServer

OVIX_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    ClassFactory *factory = nullptr;
    if (rclsid == CLSID_iOvix)
        factory = &g_ovixFactory;
    else if (rclsid == CLSID_cData)
        factory = &g_dataFactory;
    else
        return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, ppv);
}

OVIX_EXPORT HRESULT DllCanUnloadNow() {
    // Items only the engine refers to do not keep the library: nobody outside
    // can reach them.
    long engineOnly = 0;
    for (const auto &item : mMonitor::gRTData)
        if (item && item->refCount() == 1) ++engineOnly;
    // A window of the component left open (a display after Disconnect, the
    // port dialog) still runs the library's code.
    const bool busy = g_objects.load() - engineOnly > 0 || g_locks.load() > 0 ||
                      g_connected.load() || g_dataFactory.held() || g_ovixFactory.held() ||
                      forms::liveForms() > 0;
    if (busy) return S_FALSE;
    // The library may go now: nothing of its code may stay in the application.
    forms::releaseLanguage();
    return S_OK;
}

OVIX_EXPORT HRESULT DllRegisterServer() {
    const QString library = thisLibrary();
    if (library.isEmpty()) return SELFREG_E_CLASS;
    QString error;
    if (!automation::registry::write(registrationEntries(library, typeLibVersion(16)), &error) ||
        !automation::registry::remove(decimalTypeLibEntries(library), &error))
        return automation::ReportError(IID_NULL, QStringLiteral("qorRTStrDll"), error,
                                       SELFREG_E_CLASS);
    return S_OK;
}

OVIX_EXPORT HRESULT DllUnregisterServer() {
    QString error;
    const QString library = thisLibrary();
    if (!automation::registry::remove(registrationEntries(library, typeLibVersion(16)) +
                                          decimalTypeLibEntries(library),
                                      &error))
        return automation::ReportError(IID_NULL, QStringLiteral("qorRTStrDll"), error,
                                       SELFREG_E_CLASS);
    return S_OK;
}

// The type library lives in the library file itself: a host that knows the
// file (from the registration's TypeLib entry) loads it through here.
OVIX_EXPORT HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib **pptlib) {
    if (!pptlib) return E_POINTER;
    *pptlib = nullptr;
    const QString file = szFile ? automation::fromOleStr(szFile) : QString();
    if (!file.isEmpty() &&
        QFileInfo(file).canonicalFilePath() != QFileInfo(thisLibrary()).canonicalFilePath())
        return TYPE_E_CANTLOADLIBRARY;
    return automation::typelib::Open(ovixTypeLib::library(), pptlib);
}
