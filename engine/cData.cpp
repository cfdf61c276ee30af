/*
 * Puts the value item's properties behind dispatch ids. The member table gives each property its
 * id and variant type, and invoke sends each get or put to the matching typed accessor. The
 * constructor and destructor raise and lower the server's live-object count, which the library's
 * unload check reads.
 */
#include "cData.h"

#include "ovixServer.h"
#include "ovixTypeLib.h"

#include <new>

namespace {

using namespace qorRTStrDll;

// Each row pairs a property name with its id, kind and variant type; invoke reads the VARIANT
// field of that same type.
constexpr automation::DispMember kMembers[] = {
    {u"value", dispid::value, automation::DispProperty, VT_VARIANT},
    {u"unit", dispid::unit, automation::DispProperty, VT_BSTR},
    {u"UnitCF", dispid::UnitCF, automation::DispProperty, VT_R4},
    {u"name", dispid::name, automation::DispProperty, VT_BSTR},
};

} // namespace

const automation::DispatchClass cData::kClass{kMembers, &ovixTypeLib::library};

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

// Puts read arg's field for the declared type directly. Gets set result.vt first, so the getter
// only fills the value.
HRESULT cData::invoke(DISPID id, automation::DispCall &call) {
    const bool put = call.face == automation::DispFace::Put;
    VARIANT &arg = call.arg;
    VARIANT &result = call.result;
    switch (id) {
    // Value passes the whole VARIANT both ways, so any variant type goes in and out.
    case dispid::value:
        return put ? put_value(arg) : get_value(&result);
    case dispid::unit:
        if (put) return put_unit(arg.bstrVal);
        result.vt = VT_BSTR;
        return get_unit(&result.bstrVal);
    case dispid::name:
        if (put) return put_name(arg.bstrVal);
        result.vt = VT_BSTR;
        return get_name(&result.bstrVal);
    case dispid::UnitCF:
        if (put) return put_UnitCF(arg.fltVal);
        result.vt = VT_R4;
        return get_UnitCF(&result.fltVal);
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT cData::put_value(VARIANT rhs) {
    // A copy of the value itself, never of a reference into the caller.
    automation::Variant copy;
    // VariantCopyInd follows a by-reference argument to its target; on failure mValue stays as it
    // was.
    if (HRESULT hr = VariantCopyInd(&copy, &rhs); FAILED(hr)) return hr;
    // The previous value moves into copy.
    std::swap(static_cast<VARIANT &>(mValue), static_cast<VARIANT &>(copy));
    return S_OK;
}

HRESULT cData::get_value(VARIANT *result) {
    if (!result) return E_POINTER;
    // VariantCopy clears its destination first, so result must start as a valid empty variant.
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
