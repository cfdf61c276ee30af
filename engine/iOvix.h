#pragma once
// The host's class. It keeps nothing of its own: every member reads or writes
// the engine's shared state, so several host objects act as one.

#include "automation/comobject.h"
#include "automation/comptr.h"
#include "qorRTStrDll.h"

template <> inline constexpr GUID automation::kIidOf<qorRTStrDll::_iOvix> = qorRTStrDll::IID__iOvix;

class iOvix final
    : public automation::DispatchObject<iOvix, qorRTStrDll::_iOvix,
                                        automation::SupportErrorInfo<qorRTStrDll::_iOvix>> {
public:
    // Loads the caption table (again, for every object).
    static ComPtr<iOvix> create();

    static const automation::DispatchClass kClass;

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
    friend ComObject;
    friend DispatchObject;
    iOvix();
    ~iOvix();
    HRESULT invoke(DISPID id, automation::DispCall &call);

    // Runs a connection step; a failure becomes the call's error, with its
    // description in the thread's error information.
    template <class F> HRESULT guarded(F &&step);
};
