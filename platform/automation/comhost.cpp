/*
 * Gives the component what it needs from its host process: an application object when the host has
 * none, and the path of the module that holds an address. It also gives a minimal in-process
 * object activation. CreateObjectByProgID runs CLSIDFromProgID against the per-user registry, then
 * CoCreateInstance, which gets a class factory through CoGetClassObject and calls its
 * CreateInstance. CoGetClassObject loads the class's library through one mutex-guarded cache
 * shared by all threads, then calls its DllGetClassObject. Failures that pass through fail() also
 * leave a description in the thread's error information, where a caller can read it with
 * GetErrorInfo.
 */
#include "comhost.h"

#include "comptr.h"
#include "registry.h"
#include "variant.h"

#include <QApplication>
#include <QHash>
#include <QMutex>
#include <dlfcn.h>

namespace automation {

// Any existing application object is accepted, even a non-GUI one. argc and argv are static
// because the application object keeps referring to them for as long as it lives.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "qorRTStrDll";
    static char *argv[] = {name, nullptr};
    // Kept for the life of the process: tearing it down at exit would run
    // after the component's windows and their owners are gone.
    new QApplication(argc, argv);
}

// dladdr finds the loaded object whose mapping contains the address. An address outside every
// loaded object, or an object with no file name, gives an empty string.
QString moduleFileOf(const void *address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

} // namespace automation

namespace {

// Stores an error object with this description and source as the thread's error information, then
// returns hr unchanged so callers can write return fail(...). If CreateErrorInfo fails, nothing is
// stored but hr still comes back. The local IErrorInfo reference is released after SetErrorInfo,
// which takes its own.
HRESULT fail(HRESULT hr, const QString &description) {
    ComPtr<ICreateErrorInfo> create;
    ICreateErrorInfo *raw = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&raw))) {
        create = ComPtr<ICreateErrorInfo>::adopt(raw);
        automation::BStr text(description);
        automation::BStr source(QStringLiteral("ovixplatform"));
        create->SetDescription(text.get());
        create->SetSource(source.get());
        void *info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, &info))) {
            SetErrorInfo(0, static_cast<IErrorInfo *>(info));
            static_cast<IErrorInfo *>(info)->Release();
        }
    }
    return hr;
}

// Libraries stay loaded: objects and windows they made may outlive any
// single reference the host holds.
void *loadLibrary(const QString &path, QString *error) {
    // The cache is keyed by the path text exactly as registered. The lock covers both the look-up
    // and the insert, so two threads cannot both open and record one path.
    static QMutex mutex;
    static QHash<QString, void *> loaded;
    QMutexLocker lock(&mutex);
    if (void *h = loaded.value(path)) return h;
    // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
    // and not at its first call. RTLD_LOCAL keeps its symbols out of the look-up of libraries
    // loaded later.
    void *h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        // dlerror can return null, so a generic message naming the path takes its place.
        const char *e = dlerror();
        *error = e ? QString::fromLocal8Bit(e) : QStringLiteral("cannot load %1").arg(path);
        return nullptr;
    }
    // Only successful loads are cached; a path that failed is tried again on the next call.
    loaded.insert(path, h);
    return h;
}

} // namespace

extern "C" HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID *lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    const QString progId = automation::fromOleStr(lpszProgID);
    // A backslash would make the key built below point somewhere else in the registry, so such a
    // ProgID is refused like an empty one.
    if (progId.isEmpty() || progId.contains(QLatin1Char('\\'))) return CO_E_CLASSSTRING;
    const auto text = automation::registry::value(progId + QStringLiteral("\\CLSID"));
    if (!text) return CO_E_CLASSSTRING;
    const auto g = automation::guidFromString(*text);
    // The key exists but its text is not a GUID, which is reported as an unregistered class rather
    // than a bad class string.
    if (!g) return REGDB_E_CLASSNOTREG;
    *lpclsid = *g;
    return S_OK;
}

extern "C" HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void *, REFIID riid,
                                    void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only in-process servers are served; a context without CLSCTX_INPROC_SERVER is answered as if
    // the class were not registered. The server-info argument is ignored.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    const QString clsid = automation::guidToString(rclsid);
    const auto path =
        automation::registry::value(QStringLiteral("CLSID\\%1\\InprocServer32").arg(clsid));
    // An empty InprocServer32 value counts the same as a missing one.
    if (!path || path->isEmpty())
        return fail(REGDB_E_CLASSNOTREG,
                    QStringLiteral("Class %1 is not registered in %2; ovix-regsvr LIBRARY "
                                   "registers the library that serves it")
                        .arg(clsid, automation::registry::filePath()));
    QString error;
    void *lib = loadLibrary(*path, &error);
    if (!lib) return fail(CO_E_DLLNOTFOUND, error);
    // The library's own entry point fills ppv and its HRESULT is returned as is, with no error
    // information added here.
    auto get = reinterpret_cast<PFN_DllGetClassObject>(dlsym(lib, "DllGetClassObject"));
    if (!get)
        return fail(CO_E_ERRORINDLL,
                    QStringLiteral("%1 has no DllGetClassObject entry point").arg(*path));
    return get(rclsid, riid, ppv);
}

extern "C" HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext,
                                    REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    void *raw = nullptr;
    // Only IClassFactory is asked for, whatever riid the caller wants; riid goes to CreateInstance
    // instead.
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, &raw);
    if (FAILED(hr)) return hr;
    // adopt takes over the reference CoGetClassObject handed out, and the factory is released when
    // this function returns.
    auto factory = ComPtr<IClassFactory>::adopt(static_cast<IClassFactory *>(raw));
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}

// Only a failed ProgID look-up gets a description naming the registration file here. Failures
// after that come back from CoCreateInstance with whatever error information they left.
HRESULT CreateObjectByProgID(const char16_t *progId, REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId, &clsid);
    if (FAILED(hr))
        return fail(hr, QStringLiteral("%1 is not registered in %2; ovix-regsvr LIBRARY registers "
                                       "the library that serves it")
                            .arg(automation::fromOleStr(progId), automation::registry::filePath()));
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}
