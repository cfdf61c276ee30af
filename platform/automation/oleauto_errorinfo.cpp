// Error information of the calling thread.

#include "comobject.h"
#include "oleauto.h"
#include "variant.h"

#include <QString>
#include <new>

namespace {

// One object is filled in through the ICreateErrorInfo setters and read back through the
// IErrorInfo getters. Each field keeps the last value set on it.
class ErrorInfo final : public automation::ComObject<ErrorInfo, automation::Lifetime::Owned,
                                                     IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID *p) override {
        if (!p) return E_INVALIDARG;
        *p = m_guid;
        return S_OK;
    }
    HRESULT GetSource(BSTR *p) override { return out(m_source, p); }
    HRESULT GetDescription(BSTR *p) override { return out(m_description, p); }
    HRESULT GetHelpFile(BSTR *p) override { return out(m_helpFile, p); }
    HRESULT GetHelpContext(DWORD *p) override {
        if (!p) return E_INVALIDARG;
        *p = m_helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID g) override {
        m_guid = g;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR s) override {
        m_source = automation::fromOleStr(s);
        return S_OK;
    }
    HRESULT SetDescription(LPOLESTR s) override {
        m_description = automation::fromOleStr(s);
        return S_OK;
    }
    HRESULT SetHelpFile(LPOLESTR s) override {
        m_helpFile = automation::fromOleStr(s);
        return S_OK;
    }
    HRESULT SetHelpContext(DWORD c) override {
        m_helpContext = c;
        return S_OK;
    }

private:
    friend ComObject;
    ~ErrorInfo() = default;
    // Each getter hands out a new BSTR built by automation::allocBSTR from the stored text, and
    // the stored QString stays as it is.
    static HRESULT out(const QString &s, BSTR *p) {
        if (!p) return E_INVALIDARG;
        *p = automation::allocBSTR(s);
        return S_OK;
    }
    // Until the setters run, the GUID is IID_NULL, the help context is 0 and the texts are empty
    // QStrings.
    GUID m_guid = IID_NULL;
    QString m_source;
    QString m_description;
    QString m_helpFile;
    DWORD m_helpContext = 0;
};

// Each thread holds at most one reference here. The destructor runs at thread exit and releases an
// error object that nobody fetched.
struct ThreadErrorInfo {
    IErrorInfo *info = nullptr;
    ~ThreadErrorInfo() {
        if (info) info->Release();
    }
};
thread_local ThreadErrorInfo t_errorInfo;

} // namespace

// The new object is AddRef'd before the old one is released. Storing the object that is already
// held therefore never drops its count to zero in between. Passing null just clears the slot. The
// ULONG argument is ignored.
extern "C" HRESULT SetErrorInfo(ULONG, IErrorInfo *perrinfo) {
    if (perrinfo) perrinfo->AddRef();
    IErrorInfo *old = t_errorInfo.info;
    t_errorInfo.info = perrinfo;
    if (old) old->Release();
    return S_OK;
}

// The stored reference moves to the caller, who must Release it, and the slot is cleared. A second
// call therefore yields null and S_FALSE.
extern "C" HRESULT GetErrorInfo(ULONG, IErrorInfo **pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = t_errorInfo.info;
    t_errorInfo.info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}

extern "C" HRESULT CreateErrorInfo(ICreateErrorInfo **pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = new (std::nothrow) ErrorInfo; // owns itself, see Release
    // A failed allocation leaves *pperrinfo null and returns E_OUTOFMEMORY.
    return *pperrinfo ? S_OK : E_OUTOFMEMORY;
}
