/*
 * Serves COM type information straight from a static Library description, without any type library
 * file. libraryFor keeps one TypeLib per Library address, and each TypeLib builds one TypeInfo for
 * every listed type plus a second, vtable view for each TKIND_DISPATCH type. A TypeInfo fills its
 * TYPEATTR, FUNCDESC and VARDESC records once in its constructor and hands out pointers into them,
 * so the Release* methods have nothing to free. Every view forwards AddRef and Release to its
 * TypeLib, and each HREFTYPE encodes a type index and a view so that GetRefTypeInfo can find the
 * view again.
 */
#include "typeinfo.h"

#include "comobject.h"
#include "variant.h"

#include <QHash>
#include <QMutex>
#include <deque>
#include <map>

namespace automation::typelib {

namespace {

// Pointer size in bytes, used for vtable slots and for an interface instance's size and alignment.
constexpr WORD kPointer = sizeof(void *);
// The base interface of every dual interface; it lives in the standard
// library, which is not described here.
constexpr HREFTYPE kHrefIDispatch = 0xFFFFFFF0u;

// The type index sits above one bit that picks the view. Type 3 gives 6 for its listed view and 7
// for its vtable side, and GetRefTypeInfo splits the value again with >> 1 and & 1.
HREFTYPE hrefOf(int type, bool vtableView) {
    return HREFTYPE(type) << 1 | (vtableView ? 1u : 0u);
}

// A null QString gives a null BSTR, so an absent name or doc string comes back null rather than
// empty. A null out pointer is skipped, and the result is always S_OK.
HRESULT nameOut(const QString &s, BSTR *out) {
    if (out) *out = s.isNull() ? nullptr : allocBSTR(s);
    return S_OK;
}

class TypeLib;

// One view of a type: the listed one, or the vtable side of a dual interface.
class TypeInfo final : public ITypeInfo {
public:
    TypeInfo(TypeLib *lib, int index, bool vtableView);

    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // The record belongs to this object and lives as long as it does, which is why ReleaseTypeAttr
    // does nothing.
    HRESULT GetTypeAttr(TYPEATTR **ppTypeAttr) override {
        if (!ppTypeAttr) return E_INVALIDARG;
        *ppTypeAttr = &m_attr;
        return S_OK;
    }
    HRESULT GetTypeComp(ITypeComp **ppTComp) override {
        if (ppTComp) *ppTComp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetFuncDesc(UINT index, FUNCDESC **ppFuncDesc) override {
        if (!ppFuncDesc) return E_INVALIDARG;
        *ppFuncDesc = nullptr;
        // index is a position in listed order, not a vtable slot.
        if (index >= m_funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
        *ppFuncDesc = &m_funcs[index];
        return S_OK;
    }
    HRESULT GetVarDesc(UINT index, VARDESC **ppVarDesc) override {
        if (!ppVarDesc) return E_INVALIDARG;
        *ppVarDesc = nullptr;
        if (index >= m_vars.size()) return TYPE_E_ELEMENTNOTFOUND;
        *ppVarDesc = &m_vars[index];
        return S_OK;
    }
    HRESULT GetNames(MEMBERID memid, BSTR *rgBstrNames, UINT cMaxNames, UINT *pcNames) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *pRefType) override;
    HRESULT GetImplTypeFlags(UINT index, INT *pImplTypeFlags) override;
    HRESULT GetIDsOfNames(LPOLESTR *rgszNames, UINT cNames, MEMBERID *pMemId) override;
    HRESULT Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS *pDispParams,
                   VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override;
    HRESULT GetDocumentation(MEMBERID memid, BSTR *pBstrName, BSTR *pBstrDocString,
                             DWORD *pdwHelpContext, BSTR *pBstrHelpFile) override;
    HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR *pBstrDllName, BSTR *pBstrName,
                        WORD *pwOrdinal) override {
        if (pBstrDllName) *pBstrDllName = nullptr;
        if (pBstrName) *pBstrName = nullptr;
        if (pwOrdinal) *pwOrdinal = 0;
        return E_NOTIMPL;
    }
    HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo **ppTInfo) override;
    HRESULT AddressOfMember(MEMBERID, INVOKEKIND, PVOID *ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOTIMPL;
    }
    HRESULT CreateInstance(IUnknown *, REFIID, PVOID *ppvObj) override {
        if (ppvObj) *ppvObj = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetMops(MEMBERID, BSTR *pBstrMops) override {
        if (pBstrMops) *pBstrMops = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetContainingTypeLib(ITypeLib **ppTLib, UINT *pIndex) override;
    void ReleaseTypeAttr(TYPEATTR *) override {}
    void ReleaseFuncDesc(FUNCDESC *) override {}
    void ReleaseVarDesc(VARDESC *) override {}

private:
    const Type &type() const;
    TYPEDESC describe(const Elem &e);
    ELEMDESC param(const Elem &e, USHORT flags);
    // The function with memid (the one with most parameters), or null.
    const Func *funcOf(MEMBERID memid) const;

    TypeLib *m_lib;
    int m_index;
    bool m_vtableView;
    TYPEATTR m_attr{};
    std::vector<FUNCDESC> m_funcs;      // listed order
    std::vector<const Func *> m_source; // the table's function of each m_funcs entry
    // These are deques because FUNCDESC and TYPEDESC records keep pointers into their elements,
    // and appending to a deque leaves existing elements where they are.
    std::deque<std::vector<ELEMDESC>> m_params;
    std::deque<TYPEDESC> m_pointees;
    std::vector<VARDESC> m_vars;
    // Constant values live here for the same reason: each VARDESC's lpvarValue points into this
    // deque.
    std::deque<VARIANT> m_values;
};

class TypeLib final : public ComObject<TypeLib, Lifetime::Static, ITypeLib> {
public:
    // m_desc is held by reference, so the Library must outlive this object; libraryFor keys it by
    // address.
    explicit TypeLib(const Library &desc) : m_desc(desc) {
        m_attr.guid = desc.guid;
        m_attr.lcid = desc.lcid;
        m_attr.syskind = sizeof(void *) == 8 ? SYS_WIN64 : SYS_WIN32;
        m_attr.wMajorVerNum = desc.major;
        m_attr.wMinorVerNum = desc.minor;
        m_attr.wLibFlags = 0;
        for (int i = 0; i < int(desc.types.size()); ++i) {
            m_listed.push_back(std::make_unique<TypeInfo>(this, i, false));
            // Only dispatch types get a vtable view. For every other type the slot stays null, so
            // view(i, true) returns null.
            m_vtable.push_back(desc.types[i].kind == TKIND_DISPATCH
                                   ? std::make_unique<TypeInfo>(this, i, true)
                                   : nullptr);
        }
    }

    const Library &desc() const { return m_desc; }
    TypeInfo *view(int index, bool vtableView) const {
        if (index < 0 || index >= int(m_listed.size())) return nullptr;
        return vtableView ? m_vtable[index].get() : m_listed[index].get();
    }
    int indexOf(REFGUID guid) const {
        if (guid == IID_NULL) return -1; // types without an identity are found by index only
        for (int i = 0; i < int(m_desc.types.size()); ++i)
            if (m_desc.types[i].guid == guid) return i;
        return -1;
    }

    UINT GetTypeInfoCount() override { return UINT(m_listed.size()); }
    HRESULT GetTypeInfo(UINT index, ITypeInfo **ppTInfo) override {
        if (!ppTInfo) return E_INVALIDARG;
        *ppTInfo = nullptr;
        TypeInfo *t = view(int(index), false);
        // An index out of range and a missing view both give TYPE_E_ELEMENTNOTFOUND. The view
        // returned carries a reference that the caller must release.
        if (index >= m_listed.size() || !t) return TYPE_E_ELEMENTNOTFOUND;
        t->AddRef();
        *ppTInfo = t;
        return S_OK;
    }
    HRESULT GetTypeInfoType(UINT index, TYPEKIND *pTKind) override {
        if (!pTKind) return E_INVALIDARG;
        if (index >= m_desc.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *pTKind = m_desc.types[index].kind;
        return S_OK;
    }
    HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo **ppTinfo) override {
        if (!ppTinfo) return E_INVALIDARG;
        *ppTinfo = nullptr;
        const int i = indexOf(guid);
        if (i < 0) return TYPE_E_ELEMENTNOTFOUND;
        return GetTypeInfo(UINT(i), ppTinfo);
    }
    HRESULT GetLibAttr(TLIBATTR **ppTLibAttr) override {
        if (!ppTLibAttr) return E_INVALIDARG;
        *ppTLibAttr = &m_attr;
        return S_OK;
    }
    HRESULT GetTypeComp(ITypeComp **ppTComp) override {
        if (ppTComp) *ppTComp = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetDocumentation(INT index, BSTR *pBstrName, BSTR *pBstrDocString,
                             DWORD *pdwHelpContext, BSTR *pBstrHelpFile) override {
        if (index < -1 || index >= int(m_desc.types.size())) return TYPE_E_ELEMENTNOTFOUND;
        // Index -1 describes the library itself; any other index describes a type. No help file is
        // ever reported.
        const bool lib = index == -1;
        nameOut(lib ? m_desc.name : m_desc.types[index].name, pBstrName);
        nameOut(lib ? m_desc.doc : m_desc.types[index].doc, pBstrDocString);
        if (pdwHelpContext) *pdwHelpContext = 0;
        nameOut(QString(), pBstrHelpFile);
        return S_OK;
    }
    HRESULT IsName(LPOLESTR szNameBuf, ULONG, BOOL *pfName) override {
        if (!szNameBuf || !pfName) return E_INVALIDARG;
        const QString wanted = fromOleStr(szNameBuf);
        *pfName = 0;
        // Types are searched in order, each by its own name, its functions with their parameters,
        // then its constants; after the first match nothing more is copied. For example, asking
        // for "item" when a function is named Item leaves "Item" in the buffer and sets *pfName to
        // 1.
        const auto match = [&](const QString &name) {
            if (*pfName || wanted.compare(name, Qt::CaseInsensitive) != 0) return;
            // The caller's buffer gets the library's spelling.
            std::copy(name.utf16(), name.utf16() + name.size(), szNameBuf);
            *pfName = 1;
        };
        for (const Type &t : m_desc.types) {
            match(t.name);
            for (const Func &f : t.funcs) {
                match(f.name);
                for (const Param &p : f.params)
                    match(p.name);
            }
            for (const Const &c : t.consts)
                match(c.name);
        }
        return S_OK;
    }
    HRESULT FindName(LPOLESTR, ULONG, ITypeInfo **, MEMBERID *, USHORT *pcFound) override {
        if (pcFound) *pcFound = 0;
        return E_NOTIMPL;
    }
    void ReleaseTLibAttr(TLIBATTR *) override {}

private:
    friend ComObject;
    // Every view shares this count: the library and its type information
    // stay together, and live as long as the component.
    void onHeld(bool held) {
        // Forwards to the description's hold callback when one is set; ComObject is made a friend
        // so it can reach this.
        if (m_desc.hold) m_desc.hold(held);
    }

    const Library &m_desc;
    TLIBATTR m_attr{};
    std::vector<std::unique_ptr<TypeInfo>> m_listed;
    std::vector<std::unique_ptr<TypeInfo>> m_vtable;
};

TypeInfo::TypeInfo(TypeLib *lib, int index, bool vtableView)
    : m_lib(lib), m_index(index), m_vtableView(vtableView) {
    const Library &l = lib->desc();
    const Type &t = type();
    m_attr.guid = t.guid;
    m_attr.lcid = l.lcid;
    m_attr.memidConstructor = MEMBERID_NIL;
    m_attr.memidDestructor = MEMBERID_NIL;
    // The vtable side presents itself as a plain interface, whatever the listed kind.
    m_attr.typekind = vtableView ? TKIND_INTERFACE : t.kind;
    m_attr.wTypeFlags = t.flags;
    m_attr.wMajorVerNum = l.major;
    m_attr.wMinorVerNum = l.minor;
    m_attr.tdescAlias.vt = VT_EMPTY;
    m_attr.cbAlignment = kPointer;
    // Non-enum types are sized and aligned as one interface pointer.
    m_attr.cbSizeInstance = kPointer;

    switch (t.kind) {
    case TKIND_ENUM:
        m_attr.cbSizeInstance = sizeof(LONG);
        m_attr.cbAlignment = sizeof(LONG);
        for (const Const &c : t.consts) {
            VARIANT &v = m_values.emplace_back();
            VariantInit(&v);
            v.vt = VT_I4;
            v.lVal = c.value;
            VARDESC d{};
            d.memid = c.id;
            d.lpvarValue = &v;
            d.elemdescVar.tdesc.vt = VT_I4;
            d.varkind = VAR_CONST;
            m_vars.push_back(d);
        }
        m_attr.cVars = WORD(m_vars.size());
        break;
    case TKIND_COCLASS:
        // A coclass has exactly one implemented interface when a default interface is set, and
        // none otherwise.
        m_attr.cImplTypes = t.defaultInterface >= 0 ? 1 : 0;
        break;
    case TKIND_DISPATCH: {
        m_attr.cImplTypes = 1;
        const WORD base = 7; // IUnknown and IDispatch come first in every vtable
        // The dispatch view shows only the seven IUnknown and IDispatch slots, while the vtable
        // view adds one slot per function. With 3 functions on 64-bit that is 56 and 80 bytes.
        m_attr.cbSizeVft = WORD((vtableView ? base + t.funcs.size() : base) * kPointer);
        // listOrder chooses the order in which functions are listed; an empty listOrder means
        // declaration order. Offsets still come from the declaration slot, so listing order never
        // moves a slot.
        std::vector<int> order = t.listOrder;
        if (order.empty())
            for (int i = 0; i < int(t.funcs.size()); ++i)
                order.push_back(i);
        for (int slot : order) {
            const Func &f = t.funcs[slot];
            std::vector<ELEMDESC> &params = m_params.emplace_back();
            for (const Param &p : f.params)
                params.push_back(
                    param(p.type, p.type.byRef ? PARAMFLAG_FIN | PARAMFLAG_FOUT : PARAMFLAG_FIN));
            FUNCDESC d{};
            d.memid = f.id;
            d.invkind = f.kind;
            d.callconv = CC_STDCALL;
            // On 64-bit, declaration slot 2 gives offset (7 + 2) * 8 = 72.
            d.oVft = SHORT((base + slot) * kPointer);
            if (vtableView) {
                // The vtable side returns an HRESULT and hands results back
                // through a last out-parameter.
                d.funckind = FUNC_PUREVIRTUAL;
                d.elemdescFunc.tdesc.vt = VT_HRESULT;
                if (f.result.vt != VT_VOID) {
                    Elem out = f.result;
                    out.byRef = true;
                    // A function returning VT_BSTR with one parameter therefore shows two, the
                    // second a VT_PTR to VT_BSTR marked out and retval. A void function adds none.
                    params.push_back(param(out, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL));
                }
            } else {
                d.funckind = FUNC_DISPATCH;
                d.elemdescFunc = param(f.result, PARAMFLAG_NONE);
            }
            d.cParams = SHORT(params.size());
            // params lives in the m_params deque, so this pointer stays valid as later functions
            // are added.
            d.lprgelemdescParam = params.empty() ? nullptr : params.data();
            m_funcs.push_back(d);
            // Parallel to m_funcs: entry k is the function behind m_funcs[k].
            m_source.push_back(&f);
        }
        m_attr.cFuncs = WORD(m_funcs.size());
        break;
    }
    default:
        break;
    }
}

const Type &TypeInfo::type() const {
    return m_lib->desc().types[m_index];
}

TYPEDESC TypeInfo::describe(const Elem &e) {
    TYPEDESC base{};
    base.vt = e.vt;
    // A user-defined type refers to the listed view of the named type.
    if (e.vt == VT_USERDEFINED) base.hreftype = hrefOf(e.userType, false);
    if (!e.byRef) return base;
    TYPEDESC ptr{};
    ptr.vt = VT_PTR;
    // A by-reference type is wrapped in VT_PTR, whose lptdesc points at a copy kept in m_pointees,
    // so the pointer outlives this call.
    ptr.lptdesc = &m_pointees.emplace_back(base);
    return ptr;
}

ELEMDESC TypeInfo::param(const Elem &e, USHORT flags) {
    ELEMDESC d{};
    d.tdesc = describe(e);
    d.paramdesc.wParamFlags = flags;
    return d;
}

const Func *TypeInfo::funcOf(MEMBERID memid) const {
    // A property's get and put share the DISPID: the form with parameters
    // names them too.
    const Func *found = nullptr;
    for (const Func *f : m_source)
        if (f->id == memid && (!found || f->params.size() > found->params.size())) found = f;
    return found;
}

HRESULT TypeInfo::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only IUnknown and ITypeInfo are answered, and the reference taken goes to the library.
    if (riid != IID_IUnknown && riid != IID_ITypeInfo) return E_NOINTERFACE;
    *ppv = static_cast<ITypeInfo *>(this);
    AddRef();
    return S_OK;
}

ULONG TypeInfo::AddRef() {
    // All views share the library's count, so a view lives exactly as long as its TypeLib.
    return m_lib->AddRef();
}

ULONG TypeInfo::Release() {
    return m_lib->Release();
}

HRESULT TypeInfo::GetNames(MEMBERID memid, BSTR *rgBstrNames, UINT cMaxNames, UINT *pcNames) {
    // pcNames is always required; the names array is required only when cMaxNames is nonzero.
    if (!pcNames || (cMaxNames && !rgBstrNames)) return E_INVALIDARG;
    *pcNames = 0;
    QStringList names;
    if (const Func *f = funcOf(memid)) {
        names << f->name;
        for (const Param &p : f->params)
            names << p.name;
    } else {
        // When no function has the id, the first constant with that id supplies a single name.
        for (const Const &c : type().consts)
            if (c.id == memid && names.isEmpty()) names << c.name;
    }
    if (names.isEmpty()) return TYPE_E_ELEMENTNOTFOUND;
    for (const QString &n : names) {
        // cMaxNames caps the output without failing: with a limit of 1, only the member name comes
        // back. Each BSTR written belongs to the caller.
        if (*pcNames == cMaxNames) break;
        rgBstrNames[(*pcNames)++] = allocBSTR(n);
    }
    return S_OK;
}

HRESULT TypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE *pRefType) {
    if (!pRefType) return E_INVALIDARG;
    const Type &t = type();
    // A coclass has its default interface at index 0, which points at that type's listed view.
    if (t.kind == TKIND_COCLASS && index == 0 && t.defaultInterface >= 0) {
        *pRefType = hrefOf(t.defaultInterface, false);
        return S_OK;
    }
    if (t.kind == TKIND_DISPATCH) {
        if (index == 0) {
            *pRefType = kHrefIDispatch;
            return S_OK;
        }
        // -1 asks a dual interface's dispatch view for its vtable side.
        if (index == UINT(-1) && !m_vtableView) {
            *pRefType = hrefOf(m_index, true);
            return S_OK;
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT TypeInfo::GetImplTypeFlags(UINT index, INT *pImplTypeFlags) {
    if (!pImplTypeFlags) return E_INVALIDARG;
    // A coclass marks its one interface as default; dispatch views report no flags.
    if (index >= m_attr.cImplTypes) return TYPE_E_ELEMENTNOTFOUND;
    *pImplTypeFlags = type().kind == TKIND_COCLASS ? IMPLTYPEFLAG_FDEFAULT : 0;
    return S_OK;
}

HRESULT TypeInfo::GetIDsOfNames(LPOLESTR *rgszNames, UINT cNames, MEMBERID *pMemId) {
    if (!pMemId || (cNames && !rgszNames)) return E_INVALIDARG;
    if (cNames == 0) return S_OK;
    const QString wanted = fromOleStr(rgszNames[0]);
    HRESULT hr = S_OK;
    pMemId[0] = MEMBERID_NIL;
    // Every match overwrites the result, so a constant with the name wins over a function, and
    // among matching functions the last one wins.
    for (const Func *f : m_source)
        if (wanted.compare(f->name, Qt::CaseInsensitive) == 0) pMemId[0] = f->id;
    for (const Const &c : type().consts)
        if (wanted.compare(c.name, Qt::CaseInsensitive) == 0) pMemId[0] = c.id;
    if (pMemId[0] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
    // Parameter names answer their position among any of the member's forms.
    for (UINT i = 1; i < cNames; ++i) {
        pMemId[i] = MEMBERID_NIL;
        const QString p = fromOleStr(rgszNames[i]);
        for (const Func *f : m_source) {
            if (f->id != pMemId[0]) continue;
            for (size_t k = 0; k < f->params.size(); ++k)
                if (p.compare(f->params[k].name, Qt::CaseInsensitive) == 0) pMemId[i] = MEMBERID(k);
        }
        // An unknown name leaves MEMBERID_NIL in its slot. The other slots are still filled, and
        // the call returns DISP_E_UNKNOWNNAME.
        if (pMemId[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT TypeInfo::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS *pDispParams,
                         VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) {
    // Only dispatch types can be invoked, and the member must be one of this type's functions.
    if (type().kind != TKIND_DISPATCH) return E_NOTIMPL;
    if (!pvInstance) return E_INVALIDARG;
    if (!funcOf(memid)) return DISP_E_MEMBERNOTFOUND;
    // The instance is the object's dual interface; its own Invoke binds.
    auto *object = static_cast<IDispatch *>(pvInstance);
    // The call passes the library's locale, and IID_NULL as the interface.
    return object->Invoke(memid, IID_NULL, m_lib->desc().lcid, wFlags, pDispParams, pVarResult,
                          pExcepInfo, puArgErr);
}

HRESULT TypeInfo::GetDocumentation(MEMBERID memid, BSTR *pBstrName, BSTR *pBstrDocString,
                                   DWORD *pdwHelpContext, BSTR *pBstrHelpFile) {
    QString name;
    QString doc;
    // MEMBERID_NIL describes the type itself, with its doc string; members get only a name.
    if (memid == MEMBERID_NIL) {
        name = type().name;
        doc = type().doc;
    } else if (const Func *f = funcOf(memid)) {
        name = f->name;
    } else {
        for (const Const &c : type().consts)
            if (c.id == memid && name.isNull()) name = c.name;
        if (name.isNull()) return TYPE_E_ELEMENTNOTFOUND;
    }
    nameOut(name, pBstrName);
    nameOut(doc, pBstrDocString);
    if (pdwHelpContext) *pdwHelpContext = 0;
    nameOut(QString(), pBstrHelpFile);
    return S_OK;
}

HRESULT TypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo **ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    *ppTInfo = nullptr;
    if (hRefType == kHrefIDispatch) return E_NOTIMPL;
    // Decodes hrefOf. An unknown index, or the vtable side of a type that has none, gives null.
    TypeInfo *t = m_lib->view(int(hRefType >> 1), hRefType & 1);
    if (!t) return TYPE_E_ELEMENTNOTFOUND;
    t->AddRef();
    *ppTInfo = t;
    return S_OK;
}

HRESULT TypeInfo::GetContainingTypeLib(ITypeLib **ppTLib, UINT *pIndex) {
    if (!ppTLib) return E_INVALIDARG;
    m_lib->AddRef();
    *ppTLib = m_lib;
    // Both views of a type report the same index.
    if (pIndex) *pIndex = UINT(m_index);
    return S_OK;
}

TypeLib *libraryFor(const Library &library) {
    static QMutex mutex;
    // Entries are never removed, so a returned pointer stays valid for the life of the process.
    // Two Library objects with equal contents still get separate TypeLibs, and the mutex ensures
    // each is built only once.
    static std::map<const Library *, std::unique_ptr<TypeLib>> libraries;
    QMutexLocker lock(&mutex);
    auto &slot = libraries[&library];
    if (!slot) slot = std::make_unique<TypeLib>(library);
    return slot.get();
}

} // namespace

HRESULT Open(const Library &library, ITypeLib **pptlib) {
    if (!pptlib) return E_INVALIDARG;
    TypeLib *lib = libraryFor(library);
    // The caller owns the reference added here.
    lib->AddRef();
    *pptlib = lib;
    return S_OK;
}

HRESULT TypeInfoOf(const Library &library, REFGUID guid, ITypeInfo **ppTInfo) {
    if (!ppTInfo) return E_INVALIDARG;
    // The ITypeInfo returned carries its own reference. A GUID not in the library, and IID_NULL
    // itself, give TYPE_E_ELEMENTNOTFOUND.
    return libraryFor(library)->GetTypeInfoOfGuid(guid, ppTInfo);
}

} // namespace automation::typelib
