#pragma once
// The host's class. It keeps nothing of its own: every member reads or writes
// the engine's shared state, so several host objects act as one.

#include "automation/comptr.h"
#include "qorRTStrDll.h"

#include <QString>
#include <atomic>

class iOvix final : public qorRTStrDll::_iOvix, public ISupportErrorInfo {
public:
    // Loads the caption table (again, for every object).
    static ComPtr<iOvix> create();

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void **ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    // IDispatch
    HRESULT GetTypeInfoCount(UINT *pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid,
                          DISPID *rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                   UINT *puArgErr) override;
    // _iOvix
    HRESULT put_HelpFile(BSTR *rhs) override;
    HRESULT put_ConfigFormHelpID(SHORT *rhs) override;
    HRESULT put_OpenFormHelpID(SHORT *rhs) override;
    HRESULT put_DisplayFormHelpID(SHORT *rhs) override;
    HRESULT put_TimeGraphFormHelpID(SHORT *rhs) override;
    HRESULT get_flgStart(VARIANT_BOOL *result) override;
    HRESULT put_AppRequest(VARIANT_BOOL *rhs) override;
    HRESULT get_Interval(SHORT *result) override;
    HRESULT put_Interval(SHORT *rhs) override;
    HRESULT get_DataArrayUpbound(SHORT *result) override;
    HRESULT OvixConnection() override;
    HRESULT GetRTData(VARIANT *result) override;
    HRESULT put_LangID(LONG *rhs) override;
    HRESULT MakeConnection(qorRTStrDll::DisplayType *mtype) override;
    HRESULT Disconnect() override;

private:
    iOvix();
    ~iOvix();

    // Runs a connection step; a failure becomes the call's error, with its
    // description in the thread's error information.
    template <class F> HRESULT guarded(F &&step);

    std::atomic<ULONG> m_refs{1};
};
