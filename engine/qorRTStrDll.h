#pragma once
// The component's type library qorRTStrDll 43.2 (locale 0x409) as a host
// sees it: identities, the enumeration DisplayType and the dual interfaces
// _cData and _iOvix. Header-only, so a host can bind through the vtable
// without linking the component.

#include "automation/oleauto.h"

namespace qorRTStrDll {

inline constexpr GUID LIBID_qorRTStrDll = {
    0xEB5E86BF, 0xA2F7, 0x4906, {0xB2, 0xC3, 0xFE, 0xC4, 0xB9, 0x45, 0x77, 0x3F}};
inline constexpr CLSID CLSID_cData = {
    0x9249C651, 0x302C, 0x4F87, {0xBB, 0x61, 0x59, 0x84, 0x12, 0x42, 0x49, 0x42}};
inline constexpr CLSID CLSID_iOvix = {
    0xED6558F8, 0x8275, 0x4D57, {0x94, 0x2E, 0x29, 0x85, 0xAA, 0xE3, 0xFD, 0xAB}};
inline constexpr IID IID__cData = {
    0xE2925551, 0xEB3D, 0x415D, {0x91, 0x7E, 0xAB, 0x6A, 0x39, 0x8B, 0x0D, 0xC4}};
inline constexpr IID IID__iOvix = {
    0xE48D4AC4, 0x2582, 0x4F4C, {0xAA, 0xFD, 0x07, 0xDF, 0x7A, 0xA6, 0xB9, 0x5F}};

inline constexpr WORD kVersionMajor = 43;
inline constexpr WORD kVersionMinor = 2;
inline constexpr LCID kLocale = 0x409;

enum DisplayType : int32_t { DisplayMonitor = 0, NonDisplay = 1 };

namespace dispid {
// _cData
inline constexpr DISPID value = 0x68030003;
inline constexpr DISPID unit = 0x68030002;
inline constexpr DISPID UnitCF = 0x68030001;
inline constexpr DISPID name = 0x68030000;
// _iOvix
inline constexpr DISPID HelpFile = 0x68030008;
inline constexpr DISPID ConfigFormHelpID = 0x68030007;
inline constexpr DISPID OpenFormHelpID = 0x68030006;
inline constexpr DISPID DisplayFormHelpID = 0x68030005;
inline constexpr DISPID TimeGraphFormHelpID = 0x68030004;
inline constexpr DISPID flgStart = 0x68030003;
inline constexpr DISPID AppRequest = 0x68030002;
inline constexpr DISPID Interval = 0x68030001;
inline constexpr DISPID DataArrayUpbound = 0x68030000;
inline constexpr DISPID OvixConnection = 0x60030009;
inline constexpr DISPID GetRTData = 0x6003000A;
inline constexpr DISPID LangID = 0x6803000B;
inline constexpr DISPID MakeConnection = 0x6003000C;
inline constexpr DISPID Disconnect = 0x6003000D;
} // namespace dispid

// One value handed to the host. Each property: put, then get.
class _cData : public IDispatch {
public:
    virtual HRESULT STDMETHODCALLTYPE put_value(VARIANT rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_value(VARIANT *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_unit(BSTR rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_unit(BSTR *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UnitCF(float rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UnitCF(float *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_name(BSTR rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR *result) = 0;

protected:
    ~_cData() = default;
};

// The host's view of the component, in the order hosts calling through the
// table expect.
class _iOvix : public IDispatch {
public:
    virtual HRESULT STDMETHODCALLTYPE put_HelpFile(BSTR *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ConfigFormHelpID(SHORT *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_OpenFormHelpID(SHORT *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_DisplayFormHelpID(SHORT *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TimeGraphFormHelpID(SHORT *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_flgStart(VARIANT_BOOL *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AppRequest(VARIANT_BOOL *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Interval(SHORT *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Interval(SHORT *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DataArrayUpbound(SHORT *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE OvixConnection() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRTData(VARIANT *result) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_LangID(LONG *rhs) = 0;
    virtual HRESULT STDMETHODCALLTYPE MakeConnection(DisplayType *mtype) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;

protected:
    ~_iOvix() = default;
};

} // namespace qorRTStrDll
