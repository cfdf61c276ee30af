#include "cData.h"

#include "automation/dispatch.h"
#include "ovixServer.h"
#include "ovixTypeLib.h"

#include <new>

namespace {

using namespace qorRTStrDll;

const automation::DispMember kMembers[] = {
    {u"value", dispid::value},
    {u"unit", dispid::unit},
    {u"UnitCF", dispid::UnitCF},
    {u"name", dispid::name},
};

} // namespace

ComPtr<cData> cData::create() {
    // Owns itself from here: Release deletes it with the last reference.
    return ComPtr<cData>::adopt(new cData);
}

cData::cData() {
    ovixServer::objectCreated();
}

cData::~cData() {
    ovixServer::objectDestroyed();
}

HRESULT cData::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__cData) {
        *ppv = static_cast<_cData *>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG cData::AddRef() {
    return ++m_refs;
}

ULONG cData::Release() {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
}

HRESULT cData::GetTypeInfoCount(UINT *pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

HRESULT cData::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo **ppTInfo) {
    return ovixTypeLib::typeInfo(iTInfo, IID__cData, ppTInfo);
}

HRESULT cData::GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID,
                             DISPID *rgDispId) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return automation::LookupNames(kMembers, rgszNames, cNames, rgDispId);
}

HRESULT cData::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS *pDispParams,
                      VARIANT *pVarResult, EXCEPINFO *, UINT *puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const bool put = wFlags & DISPATCH_PROPERTYPUT;
    const bool get = !put && (wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD));
    if (!put && !get) return DISP_E_MEMBERNOTFOUND;

    VARTYPE type;
    switch (dispIdMember) {
    case dispid::value:
        type = VT_VARIANT;
        break;
    case dispid::unit:
    case dispid::name:
        type = VT_BSTR;
        break;
    case dispid::UnitCF:
        type = VT_R4;
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }

    automation::DispArgs args;
    if (HRESULT hr = args.bind(wFlags, pDispParams, put ? 1 : 0); FAILED(hr)) return hr;

    if (put) {
        automation::Variant v;
        if (HRESULT hr = args.get(0, type, &v, puArgErr); FAILED(hr)) return hr;
        switch (dispIdMember) {
        case dispid::value:
            return put_value(v);
        case dispid::unit:
            return put_unit(v.bstrVal);
        case dispid::name:
            return put_name(v.bstrVal);
        default:
            return put_UnitCF(v.fltVal);
        }
    }

    automation::Variant result;
    HRESULT hr = S_OK;
    switch (dispIdMember) {
    case dispid::value:
        hr = get_value(&result);
        break;
    case dispid::unit:
        result.vt = VT_BSTR;
        hr = get_unit(&result.bstrVal);
        break;
    case dispid::name:
        result.vt = VT_BSTR;
        hr = get_name(&result.bstrVal);
        break;
    default:
        result.vt = VT_R4;
        hr = get_UnitCF(&result.fltVal);
        break;
    }
    if (FAILED(hr)) return hr;
    if (pVarResult) {
        VariantInit(pVarResult);
        *pVarResult = result;
        VariantInit(&result);
    }
    return S_OK;
}

HRESULT cData::put_value(VARIANT rhs) {
    // A copy of the value itself, never of a reference into the caller.
    automation::Variant copy;
    if (HRESULT hr = VariantCopyInd(&copy, &rhs); FAILED(hr)) return hr;
    std::swap(static_cast<VARIANT &>(mValue), static_cast<VARIANT &>(copy));
    return S_OK;
}

HRESULT cData::get_value(VARIANT *result) {
    if (!result) return E_POINTER;
    VariantInit(result);
    return VariantCopy(result, &mValue);
}

HRESULT cData::put_unit(BSTR rhs) {
    mUnit = automation::fromBSTR(rhs);
    return S_OK;
}

HRESULT cData::get_unit(BSTR *result) {
    if (!result) return E_POINTER;
    *result = automation::allocBSTR(mUnit);
    return S_OK;
}

HRESULT cData::put_UnitCF(float rhs) {
    mUnitCF = rhs;
    return S_OK;
}

HRESULT cData::get_UnitCF(float *result) {
    if (!result) return E_POINTER;
    *result = mUnitCF;
    return S_OK;
}

HRESULT cData::put_name(BSTR rhs) {
    mName = automation::fromBSTR(rhs);
    return S_OK;
}

HRESULT cData::get_name(BSTR *result) {
    if (!result) return E_POINTER;
    *result = automation::allocBSTR(mName);
    return S_OK;
}
