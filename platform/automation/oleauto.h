#pragma once
// Automation types with the standard in-process memory layouts. The public
// header declares them as a host sees them (in C and C++); this adds what
// the component's own C++ code uses besides: GUID comparison and the error
// information a server fills in.

#define OVIX_AUTOMATION_ONLY
#include "ovix/qorRTStrDll.h"
#undef OVIX_AUTOMATION_ONLY

#include <cstddef>
#include <cstdint>

#define STDAPI extern "C" HRESULT

static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void *), "standard VARIANT layout");
static_assert(offsetof(VARIANT, dblVal) == 8, "standard VARIANT layout");
static_assert(offsetof(SAFEARRAY, pvData) == (sizeof(void *) == 8 ? 16 : 12),
              "standard SAFEARRAY layout");

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return IsEqualGUID(a, b);
}
constexpr bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}

class ICreateErrorInfo : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) = 0;

protected:
    ~ICreateErrorInfo() = default;
};

extern "C" HRESULT CreateErrorInfo(ICreateErrorInfo **pperrinfo);
