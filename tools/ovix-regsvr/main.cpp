// ovix-regsvr [-u] LIBRARY: loads an in-process component and calls its
// register (or, with -u, unregister) entry point.
// ovix-regsvr --list LIBRARY: prints the members of the component's type
// library, read through its loader.

#include "automation/comptr.h"
#include "automation/oleauto.h"
#include "automation/registry.h"
#include "automation/typeinfo.h"
#include "automation/variant.h"

#include <QFileInfo>
#include <QString>
#include <cstdio>
#include <dlfcn.h>

namespace {

// Names what was wrong, then how the command goes.
int usage(const QString &why) {
    // Returns 2 for a usage error, apart from the 1 given when loading the library or calling an
    // entry point fails.
    std::fprintf(stderr,
                 "ovix-regsvr: %s\n"
                 "usage: ovix-regsvr [-u] LIBRARY\n"
                 "       ovix-regsvr --list LIBRARY\n"
                 "       ovix-regsvr --help | --version\n",
                 qPrintable(why));
    return 2;
}

// The registry path shown in the text is the one automation::registry::filePath reports at run
// time.
int help() {
    std::printf("usage: ovix-regsvr [-u] LIBRARY\n"
                "       ovix-regsvr --list LIBRARY\n\n"
                "Registers an in-process component for the current user: loads LIBRARY and calls\n"
                "its DllRegisterServer entry point, which writes the classes' ProgIDs\n"
                "(qorRTStrDll.iOvix, qorRTStrDll.cData), their CLSIDs with the library's path\n"
                "(InprocServer32), the interfaces and the type library entry into\n"
                "  %s\n"
                "(the registry file; $XDG_CONFIG_HOME/ovix/registry.ini, by default under\n"
                "~/.config). Hosts create the classes by ProgID through that file.\n\n"
                "  -u        unregister: DllUnregisterServer removes exactly those entries\n"
                "  --list    print the type library's classes, interfaces and enumerations with\n"
                "            every member's DISPID, kind and types, read through the library's\n"
                "            LoadTypeLib entry point; registers nothing\n"
                "  --help    this text\n"
                "  --version print the version\n",
                qPrintable(automation::registry::filePath()));
    return 0;
}

// MEMBERID_NIL asks for the documentation of the type itself rather than of one member, so the
// result is the type's name; the other outputs are not requested.
QString nameOf(ITypeInfo *t) {
    automation::BStr name;
    t->GetDocumentation(MEMBERID_NIL, name.out(), nullptr, nullptr, nullptr);
    return name.toString();
}

// Builds a readable type name by recursion. Each VT_PTR adds a star after its target, so a pointer
// to a pointer to BSTR prints "BSTR**". A user-defined type is looked up through the owner by its
// reference handle.
QString typeText(ITypeInfo *owner, const TYPEDESC &d) {
    switch (d.vt) {
    case VT_PTR:
        return typeText(owner, *d.lptdesc) + QLatin1Char('*');
    case VT_USERDEFINED: {
        ITypeInfo *ref = nullptr;
        // A reference that cannot be resolved prints "?" instead of stopping the listing.
        if (FAILED(owner->GetRefTypeInfo(d.hreftype, &ref)) || !ref) return QStringLiteral("?");
        const QString n = nameOf(ref);
        // The looked-up type info is released once its name has been copied.
        ref->Release();
        return n;
    }
    case VT_VOID:
        return QStringLiteral("void");
    case VT_HRESULT:
        return QStringLiteral("HRESULT");
    case VT_I2:
        return QStringLiteral("short");
    case VT_I4:
        return QStringLiteral("long");
    case VT_R4:
        return QStringLiteral("float");
    case VT_R8:
        return QStringLiteral("double");
    case VT_BSTR:
        return QStringLiteral("BSTR");
    case VT_BOOL:
        return QStringLiteral("VARIANT_BOOL");
    case VT_VARIANT:
        return QStringLiteral("VARIANT");
    case VT_DISPATCH:
        return QStringLiteral("IDispatch*");
    // Any other variant type prints as "vt" followed by its number.
    default:
        return QStringLiteral("vt%1").arg(d.vt);
    }
}

// Plain functions and any other invoke kind print as "method".
const char *kindText(INVOKEKIND k) {
    switch (k) {
    case INVOKE_PROPERTYGET:
        return "propget";
    case INVOKE_PROPERTYPUT:
        return "propput";
    case INVOKE_PROPERTYPUTREF:
        return "propputref";
    default:
        return "method";
    }
}

// Prints each function with its DISPID, kind, return type, name and parameters, then each variable
// as name = value, which is the form enumeration constants take.
void listMembers(ITypeInfo *t, const TYPEATTR &a) {
    for (UINT i = 0; i < a.cFuncs; ++i) {
        FUNCDESC *f = nullptr;
        if (FAILED(t->GetFuncDesc(i, &f))) continue;
        // GetNames fills slot 0 with the member name and the following slots with parameter names,
        // eight at most in all, so any parameter beyond the seventh prints with its type only.
        BSTR names[8] = {};
        UINT n = 0;
        t->GetNames(f->memid, names, 8, &n);
        QStringList params;
        for (SHORT p = 0; p < f->cParams; ++p) {
            // The p + 1 < n test leaves parameters without a returned name blank. trimmed then
            // removes the space after the type, so "long " becomes "long".
            const QString pname = UINT(p + 1) < n ? automation::fromBSTR(names[p + 1]) : QString();
            params << QStringLiteral("%1 %2")
                          .arg(typeText(t, f->lprgelemdescParam[p].tdesc), pname)
                          .trimmed();
        }
        // The DISPID prints as eight hex digits, so DISPID 3 shows as 0x00000003, and the kind is
        // padded to eight columns so the types line up.
        std::printf("  0x%08X  %-8s %s %s(%s)\n", uint32_t(f->memid), kindText(f->invkind),
                    qPrintable(typeText(t, f->elemdescFunc.tdesc)),
                    qPrintable(n ? automation::fromBSTR(names[0]) : QString()),
                    qPrintable(params.join(QStringLiteral(", "))));
        // Only the n names that GetNames reported are freed, each once.
        for (UINT k = 0; k < n; ++k)
            SysFreeString(names[k]);
        t->ReleaseFuncDesc(f);
    }
    for (UINT i = 0; i < a.cVars; ++i) {
        VARDESC *v = nullptr;
        if (FAILED(t->GetVarDesc(i, &v))) continue;
        automation::BStr name;
        UINT n = 0;
        // Only the variable's own name is requested. A variable without a constant value prints an
        // empty right-hand side.
        t->GetNames(v->memid, name.out(), 1, &n);
        std::printf("  %s = %s\n", qPrintable(name.toString()),
                    qPrintable(v->lpvarValue ? automation::toQVariant(*v->lpvarValue).toString()
                                             : QString()));
        t->ReleaseVarDesc(v);
    }
}

// LoadTypeLib is looked up in the loaded library itself, so the listing is read through that
// component's own loader.
int list(void *handle, const QString &library) {
    auto load = reinterpret_cast<PFN_LoadTypeLib>(dlsym(handle, "LoadTypeLib"));
    if (!load) {
        std::fprintf(stderr, "ovix-regsvr: %s has no LoadTypeLib entry point\n",
                     qPrintable(library));
        return 1;
    }
    ITypeLib *raw = nullptr;
    // The path is passed as the QString's UTF-16 data, which stays alive for the whole call.
    const HRESULT hr = load(reinterpret_cast<LPCOLESTR>(library.utf16()), &raw);
    if (FAILED(hr) || !raw) {
        std::fprintf(stderr, "ovix-regsvr: LoadTypeLib failed (0x%08X)\n", unsigned(hr));
        return 1;
    }
    auto lib = ComPtr<ITypeLib>::adopt(raw);
    TLIBATTR *la = nullptr;
    lib->GetLibAttr(&la);
    automation::BStr libName;
    // Index -1 asks for the library's own documentation, so libName is the library's name.
    lib->GetDocumentation(-1, libName.out(), nullptr, nullptr, nullptr);
    std::printf("library %s %s %u.%u locale 0x%X\n", qPrintable(libName.toString()),
                qPrintable(automation::guidToString(la->guid)), la->wMajorVerNum, la->wMinorVerNum,
                unsigned(la->lcid));
    // The attribute block is handed back right after printing; each Get call below is likewise
    // paired with its Release call.
    lib->ReleaseTLibAttr(la);
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo *t = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &t))) continue;
        TYPEATTR *a = nullptr;
        t->GetTypeAttr(&a);
        // Only coclasses, dispatch interfaces and enumerations get their own word; every other
        // kind prints as "type".
        const char *kind = a->typekind == TKIND_COCLASS    ? "class"
                           : a->typekind == TKIND_DISPATCH ? "interface"
                           : a->typekind == TKIND_ENUM     ? "enum"
                                                           : "type";
        std::printf("%s %s", kind, qPrintable(nameOf(t)));
        if (a->guid != IID_NULL) std::printf(" %s", qPrintable(automation::guidToString(a->guid)));
        // "dual" is added for a dispatch interface whose flags include TYPEFLAG_FDUAL.
        if (a->typekind == TKIND_DISPATCH && (a->wTypeFlags & TYPEFLAG_FDUAL)) std::printf(" dual");
        HREFTYPE href = 0;
        ITypeInfo *def = nullptr;
        // For a class, the interface at implementation index 0 is printed after "default"; if
        // either lookup fails, nothing is added.
        if (a->typekind == TKIND_COCLASS && SUCCEEDED(t->GetRefTypeOfImplType(0, &href)) &&
            SUCCEEDED(t->GetRefTypeInfo(href, &def))) {
            std::printf(" default %s", qPrintable(nameOf(def)));
            def->Release();
        }
        std::printf("\n");
        // Members are listed before the attributes and the type info are released, because
        // listMembers reads both.
        listMembers(t, *a);
        t->ReleaseTypeAttr(a);
        t->Release();
    }
    // Types whose info cannot be fetched are skipped, and the listing still ends with status 0.
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    bool unregister = false;
    bool listing = false;
    QString library;
    // Arguments are taken in order: --help and --version answer at once, -u and --list may come
    // before or after the single LIBRARY, and a second plain argument is refused.
    for (int i = 1; i < argc; ++i) {
        // Decoded with the local 8-bit encoding, the same encoding used to hand the path back to
        // dlopen.
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return help();
        else if (a == QLatin1String("--version")) {
            std::printf("ovix-regsvr %s\n", OVIX_VERSION);
            return 0;
        } else if (a == QLatin1String("-u"))
            unregister = true;
        else if (a == QLatin1String("--list"))
            listing = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return usage(QStringLiteral("unknown option \"%1\"").arg(a));
        else if (!library.isEmpty())
            return usage(QStringLiteral("unexpected argument \"%1\" (one LIBRARY only)").arg(a));
        else
            library = a;
    }
    if (library.isEmpty()) return usage(QStringLiteral("LIBRARY missing"));
    if (listing && unregister) return usage(QStringLiteral("-u and --list cannot be combined"));
    // A file name given relative to here is loaded from here, not searched for.
    if (QFileInfo(library).exists()) library = QFileInfo(library).absoluteFilePath();

    // RTLD_NOW resolves every symbol at load, so a library with an unresolved dependency fails
    // here with dlerror's message rather than at the first call. RTLD_LOCAL keeps its symbols out
    // of the global namespace.
    void *handle = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "ovix-regsvr: %s\n", dlerror());
        return 1;
    }
    // --list never calls a register or unregister entry point.
    if (listing) return list(handle, library);
    // -u picks the unregister entry. Both entries are called through the PFN_DllRegisterServer
    // signature, which takes nothing and returns an HRESULT.
    const char *entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto call = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, entry));
    if (!call) {
        std::fprintf(stderr, "ovix-regsvr: %s has no %s entry point\n", qPrintable(library), entry);
        return 1;
    }
    const HRESULT hr = call();
    // On a failure code the HRESULT is printed in hex, followed by the text from
    // TakeErrorDescription when that text is not empty.
    if (FAILED(hr)) {
        const QString why = automation::TakeErrorDescription();
        std::fprintf(stderr, "ovix-regsvr: %s failed (0x%08X)%s%s\n", entry, unsigned(hr),
                     why.isEmpty() ? "" : ": ", qPrintable(why));
        return 1;
    }
    std::printf("%s succeeded in %s\n", entry, qPrintable(library));
    return 0;
}
