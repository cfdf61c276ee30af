#pragma once
// The component's two interfaces as a C host declares them from the type
// library table: an object is a pointer to a table of functions that take
// the object first. Slot order is the host's own reading, so a slot out of
// order in the component shows in the tests. Calls through these tables
// need no C++ type of the component's objects (which a host never has).
//
// The member functions only spell p->lpVtbl->f(p, ...) shorter.

#include "automation/oleauto.h"

#include <cstdint>

extern "C" {

struct HostData;
struct HostOvix;

struct HostDataVtbl {
    HRESULT (*QueryInterface)(HostData *self, const IID *riid, void **ppv);
    ULONG (*AddRef)(HostData *self);
    ULONG (*Release)(HostData *self);
    HRESULT (*GetTypeInfoCount)(HostData *self, UINT *pctinfo);
    HRESULT (*GetTypeInfo)(HostData *self, UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo);
    HRESULT (*GetIDsOfNames)
    (HostData *self, const IID *riid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids);
    HRESULT (*Invoke)
    (HostData *self, DISPID id, const IID *riid, LCID lcid, WORD flags, DISPPARAMS *params,
     VARIANT *result, EXCEPINFO *info, UINT *argErr);
    HRESULT (*put_value)(HostData *self, VARIANT rhs);
    HRESULT (*get_value)(HostData *self, VARIANT *result);
    HRESULT (*put_unit)(HostData *self, BSTR rhs);
    HRESULT (*get_unit)(HostData *self, BSTR *result);
    HRESULT (*put_UnitCF)(HostData *self, float rhs);
    HRESULT (*get_UnitCF)(HostData *self, float *result);
    HRESULT (*put_name)(HostData *self, BSTR rhs);
    HRESULT (*get_name)(HostData *self, BSTR *result);
};

struct HostOvixVtbl {
    HRESULT (*QueryInterface)(HostOvix *self, const IID *riid, void **ppv);
    ULONG (*AddRef)(HostOvix *self);
    ULONG (*Release)(HostOvix *self);
    HRESULT (*GetTypeInfoCount)(HostOvix *self, UINT *pctinfo);
    HRESULT (*GetTypeInfo)(HostOvix *self, UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo);
    HRESULT (*GetIDsOfNames)
    (HostOvix *self, const IID *riid, LPOLESTR *names, UINT count, LCID lcid, DISPID *ids);
    HRESULT (*Invoke)
    (HostOvix *self, DISPID id, const IID *riid, LCID lcid, WORD flags, DISPPARAMS *params,
     VARIANT *result, EXCEPINFO *info, UINT *argErr);
    HRESULT (*put_HelpFile)(HostOvix *self, BSTR *rhs);
    HRESULT (*put_ConfigFormHelpID)(HostOvix *self, SHORT *rhs);
    HRESULT (*put_OpenFormHelpID)(HostOvix *self, SHORT *rhs);
    HRESULT (*put_DisplayFormHelpID)(HostOvix *self, SHORT *rhs);
    HRESULT (*put_TimeGraphFormHelpID)(HostOvix *self, SHORT *rhs);
    HRESULT (*get_flgStart)(HostOvix *self, VARIANT_BOOL *result);
    HRESULT (*put_AppRequest)(HostOvix *self, VARIANT_BOOL *rhs);
    HRESULT (*get_Interval)(HostOvix *self, SHORT *result);
    HRESULT (*put_Interval)(HostOvix *self, SHORT *rhs);
    HRESULT (*get_DataArrayUpbound)(HostOvix *self, SHORT *result);
    HRESULT (*OvixConnection)(HostOvix *self);
    HRESULT (*GetRTData)(HostOvix *self, VARIANT *result);
    HRESULT (*put_LangID)(HostOvix *self, LONG *rhs);
    HRESULT (*MakeConnection)(HostOvix *self, int32_t *mtype);
    HRESULT (*Disconnect)(HostOvix *self);
};

struct HostData {
    const HostDataVtbl *lpVtbl;

#ifdef __cplusplus
    HRESULT QueryInterface(const IID &riid, void **ppv) {
        return lpVtbl->QueryInterface(this, &riid, ppv);
    }
    ULONG AddRef() {
        return lpVtbl->AddRef(this);
    }
    ULONG Release() {
        return lpVtbl->Release(this);
    }
    HRESULT put_value(VARIANT rhs) {
        return lpVtbl->put_value(this, rhs);
    }
    HRESULT get_value(VARIANT *result) {
        return lpVtbl->get_value(this, result);
    }
    HRESULT put_unit(BSTR rhs) {
        return lpVtbl->put_unit(this, rhs);
    }
    HRESULT get_unit(BSTR *result) {
        return lpVtbl->get_unit(this, result);
    }
    HRESULT put_UnitCF(float rhs) {
        return lpVtbl->put_UnitCF(this, rhs);
    }
    HRESULT get_UnitCF(float *result) {
        return lpVtbl->get_UnitCF(this, result);
    }
    HRESULT put_name(BSTR rhs) {
        return lpVtbl->put_name(this, rhs);
    }
    HRESULT get_name(BSTR *result) {
        return lpVtbl->get_name(this, result);
    }
#endif
};

struct HostOvix {
    const HostOvixVtbl *lpVtbl;

#ifdef __cplusplus
    HRESULT QueryInterface(const IID &riid, void **ppv) {
        return lpVtbl->QueryInterface(this, &riid, ppv);
    }
    ULONG AddRef() {
        return lpVtbl->AddRef(this);
    }
    ULONG Release() {
        return lpVtbl->Release(this);
    }
    HRESULT put_HelpFile(BSTR *rhs) {
        return lpVtbl->put_HelpFile(this, rhs);
    }
    HRESULT put_ConfigFormHelpID(SHORT *rhs) {
        return lpVtbl->put_ConfigFormHelpID(this, rhs);
    }
    HRESULT put_OpenFormHelpID(SHORT *rhs) {
        return lpVtbl->put_OpenFormHelpID(this, rhs);
    }
    HRESULT put_DisplayFormHelpID(SHORT *rhs) {
        return lpVtbl->put_DisplayFormHelpID(this, rhs);
    }
    HRESULT put_TimeGraphFormHelpID(SHORT *rhs) {
        return lpVtbl->put_TimeGraphFormHelpID(this, rhs);
    }
    HRESULT get_flgStart(VARIANT_BOOL *result) {
        return lpVtbl->get_flgStart(this, result);
    }
    HRESULT put_AppRequest(VARIANT_BOOL *rhs) {
        return lpVtbl->put_AppRequest(this, rhs);
    }
    HRESULT get_Interval(SHORT *result) {
        return lpVtbl->get_Interval(this, result);
    }
    HRESULT put_Interval(SHORT *rhs) {
        return lpVtbl->put_Interval(this, rhs);
    }
    HRESULT get_DataArrayUpbound(SHORT *result) {
        return lpVtbl->get_DataArrayUpbound(this, result);
    }
    HRESULT OvixConnection() {
        return lpVtbl->OvixConnection(this);
    }
    HRESULT GetRTData(VARIANT *result) {
        return lpVtbl->GetRTData(this, result);
    }
    HRESULT put_LangID(LONG *rhs) {
        return lpVtbl->put_LangID(this, rhs);
    }
    HRESULT MakeConnection(int32_t *mtype) {
        return lpVtbl->MakeConnection(this, mtype);
    }
    HRESULT Disconnect() {
        return lpVtbl->Disconnect(this);
    }
#endif
};

} // extern "C"
