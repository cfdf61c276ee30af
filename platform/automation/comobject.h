#pragma once
// The IUnknown and IDispatch halves of the component's objects, written once.
// An object derives from ComObject, or from DispatchObject for a dual
// interface, naming itself and its interfaces; it keeps only its own members.
// Interfaces are plain bases in the order given, so each keeps its table.

#include "dispatch.h"
#include "typeinfo.h"

#include <atomic>
#include <tuple>
#include <type_traits>

namespace automation {

// The identity of an interface, for QueryInterface. A component specializes
// it for its own interfaces.
template <class I> inline constexpr GUID kIidOf = IID_NULL;
template <> inline constexpr GUID kIidOf<IDispatch> = IID_IDispatch;
template <> inline constexpr GUID kIidOf<IClassFactory> = IID_IClassFactory;
template <> inline constexpr GUID kIidOf<IErrorInfo> = IID_IErrorInfo;
template <> inline constexpr GUID kIidOf<ICreateErrorInfo> = IID_ICreateErrorInfo;
template <> inline constexpr GUID kIidOf<ISupportErrorInfo> = IID_ISupportErrorInfo;
template <> inline constexpr GUID kIidOf<ITypeLib> = IID_ITypeLib;

enum class Lifetime {
    // The creator holds the first reference; the last Release deletes.
    Owned,
    // Lives as long as the library: references only say whether it is held,
    // and a surplus Release from a confused host must not wrap around.
    Static,
};

template <class Derived, Lifetime kLifetime, class... Interfaces>
class ComObject : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);
    static_assert(((!(kIidOf<Interfaces> == IID_NULL)) && ...), "kIidOf needs the interface");
    using Primary = std::tuple_element_t<0, std::tuple<Interfaces...>>;

public:
    // IUnknown is the first interface; a dual interface answers for IDispatch.
    HRESULT QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown)
            *ppv = static_cast<Primary *>(this);
        else if (!(find<Interfaces>(riid, ppv) || ...))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override {
        const ULONG n = ++m_refs;
        if (kLifetime == Lifetime::Static && n == 1) held(true);
        return n;
    }
    ULONG Release() override {
        if constexpr (kLifetime == Lifetime::Owned) {
            const ULONG n = --m_refs;
            if (n == 0) delete static_cast<Derived *>(this);
            return n;
        } else {
            ULONG n = m_refs.load();
            while (n > 0 && !m_refs.compare_exchange_weak(n, n - 1)) {
            }
            if (n == 1) held(false);
            return n > 0 ? n - 1 : 0;
        }
    }
    ULONG refCount() const { return m_refs.load(); }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    // A static object may define onHeld(bool) to hear when the first
    // reference is taken and the last one given back.
    void held(bool on) {
        if constexpr (requires(Derived & d) { d.onHeld(on); })
            static_cast<Derived *>(this)->onHeld(on);
    }
    template <class I> bool find(REFIID riid, void **ppv) {
        const bool dual = std::is_base_of_v<IDispatch, I> && riid == IID_IDispatch;
        if (!dual && riid != kIidOf<I>) return false;
        *ppv = static_cast<I *>(this);
        return true;
    }

    std::atomic<ULONG> m_refs{kLifetime == Lifetime::Owned ? 1u : 0u};
};

// Listed after a dual interface: its calls leave their failures in the
// thread's error information.
template <class Interface> class SupportErrorInfo : public ISupportErrorInfo {
public:
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == kIidOf<Interface> || riid == IID_IDispatch ? S_OK : S_FALSE;
    }

protected:
    ~SupportErrorInfo() = default;
};
template <class I> inline constexpr GUID kIidOf<SupportErrorInfo<I>> = IID_ISupportErrorInfo;

// What IDispatch tells of a class besides its interface.
struct DispatchClass {
    std::span<const DispMember> members;
    // The type library that describes the interface.
    const typelib::Library &(*library)();
    // Named as the source of failures, for a class with SupportErrorInfo.
    const char16_t *errorSource = nullptr;
};

// Derived declares `static const DispatchClass kClass` and
// `HRESULT invoke(DISPID, DispCall &)`, which runs the member DispCall chose.
template <class Derived, class Interface, class... More>
class DispatchObject : public ComObject<Derived, Lifetime::Owned, Interface, More...> {
    static constexpr bool kReportsErrors = (std::is_base_of_v<ISupportErrorInfo, More> || ...);

public:
    HRESULT GetTypeInfoCount(UINT *pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo **ppTInfo) override {
        if (!ppTInfo) return E_POINTER;
        *ppTInfo = nullptr;
        if (iTInfo != 0) return DISP_E_BADINDEX;
        return typelib::TypeInfoOf(Derived::kClass.library(), kIidOf<Interface>, ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID,
                          DISPID *rgDispId) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        return LookupNames(Derived::kClass.members, rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS *pDispParams,
                   VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) override {
        if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
        DispCall call;
        if (HRESULT hr =
                call.bind(Derived::kClass.members, dispIdMember, wFlags, pDispParams, puArgErr);
            FAILED(hr))
            return hr;
        // Error information left by an earlier call must not describe this one.
        if constexpr (kReportsErrors) SetErrorInfo(0, nullptr);
        if (HRESULT hr = static_cast<Derived *>(this)->invoke(dispIdMember, call); FAILED(hr)) {
            if constexpr (kReportsErrors)
                return DispException(pExcepInfo, QString::fromUtf16(Derived::kClass.errorSource),
                                     hr);
            return hr;
        }
        call.answer(pVarResult);
        return S_OK;
    }

protected:
    DispatchObject() = default;
    ~DispatchObject() = default;
};

} // namespace automation
