/* qorRTStrDll 43.2: the rig monitoring component as a host sees it.
 *
 * Plain C (C11), usable from C++. It declares
 *   - the automation types in their standard in-process layouts (HRESULT,
 *     GUID, BSTR, VARIANT, SAFEARRAY, DISPPARAMS, EXCEPINFO) and the
 *     interfaces IUnknown, IClassFactory, IDispatch, IErrorInfo and
 *     ISupportErrorInfo;
 *   - the component's identities, its enumeration DisplayType, the DISPIDs
 *     and its dual interfaces _iOvix and _cData;
 *   - the entry points of libqorRTStrDll.so (DllGetClassObject and the other
 *     three in-process server entry points, LoadTypeLib);
 *   - the functions of libovixplatform.so that allocate and free what the
 *     component hands out (SysFreeString, VariantClear, SafeArrayDestroy, ...)
 *     and create registered classes (CLSIDFromProgID, CoCreateInstance).
 *
 * In C an interface is a struct whose first member points to its table of
 * functions, each taking the object first:
 *     ovix->lpVtbl->MakeConnection(ovix, &mode);
 * In C++ the interfaces are abstract classes whose virtual tables have the
 * same slots; define OVIX_CINTERFACE before including this header to get the
 * C structs for the component's interfaces in C++ as well.
 *
 * The component runs its windows, timers and serial polling on the Qt event
 * loop of the thread that created iOvix, so that thread must keep running an
 * event loop: QApplication::exec() in a Qt host, a GLib main loop in a C host
 * (Qt dispatches through it on Linux). Without one, OK in the main window is
 * never handled and no value arrives. README.md, "Writing a host", in the
 * documentation folder tells more. */

#ifndef OVIX_QORRTSTRDLL_BASE_H
#define OVIX_QORRTSTRDLL_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define OVIX_EXTERN_C extern "C"
#else
#define OVIX_EXTERN_C extern
#endif

#if defined(__GNUC__)
#define OVIX_UNUSED __attribute__((unused))
#define OVIX_API OVIX_EXTERN_C __attribute__((visibility("default")))
#else
#define OVIX_UNUSED
#define OVIX_API OVIX_EXTERN_C
#endif

/* Constants with one definition in each unit that includes this header. */
#if defined(__cplusplus)
#define OVIX_CONST static constexpr
#else
#define OVIX_CONST static const
#endif

/* ---- Basic types ------------------------------------------------------- */

typedef int32_t HRESULT;
typedef int32_t SCODE;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint8_t BYTE;
typedef char CHAR;
typedef int INT;
typedef unsigned int UINT;
typedef int32_t BOOL;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef float FLOAT;
typedef double DOUBLE;
typedef double DATE;
typedef DWORD LCID;
typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef unsigned short VARTYPE;
typedef int16_t VARIANT_BOOL;
#ifdef __cplusplus
typedef char16_t OLECHAR;
#else
typedef uint16_t OLECHAR; /* UTF-16, as char16_t of <uchar.h> */
#endif
typedef OLECHAR *LPOLESTR;
typedef const OLECHAR *LPCOLESTR;
/* UTF-16 text preceded by its length in bytes (32 bits) and followed by a
 * terminating zero; a null BSTR is the empty text. Free with SysFreeString. */
typedef OLECHAR *BSTR;
typedef void *PVOID;

#define STDMETHODCALLTYPE
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define MAKE_HRESULT(sev, fac, code)                                                               \
    ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_CLASSSTRING ((HRESULT)0x800401F3)
#define CO_E_DLLNOTFOUND ((HRESULT)0x800401F8)
#define CO_E_ERRORINDLL ((HRESULT)0x800401F9)
#define SELFREG_E_TYPELIB ((HRESULT)0x80040200)
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003)
#define DISP_E_PARAMNOTFOUND ((HRESULT)0x80020004)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007)
#define DISP_E_BADVARTYPE ((HRESULT)0x80020008)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000E)
#define DISP_E_PARAMNOTOPTIONAL ((HRESULT)0x8002000F)
/* Facility of run-time errors raised by a component's own code. */
#define FACILITY_CONTROL 10

#define DISPID_UNKNOWN ((DISPID)-1)
#define DISPID_VALUE ((DISPID)0)
#define DISPID_PROPERTYPUT ((DISPID)-3)

#define DISPATCH_METHOD ((WORD)0x1)
#define DISPATCH_PROPERTYGET ((WORD)0x2)
#define DISPATCH_PROPERTYPUT ((WORD)0x4)
#define DISPATCH_PROPERTYPUTREF ((WORD)0x8)

#define LOCALE_USER_DEFAULT ((LCID)0x400)
#define LOCALE_SYSTEM_DEFAULT ((LCID)0x800)

#define CLSCTX_INPROC_SERVER ((DWORD)0x1)

typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
#ifdef __cplusplus
typedef const GUID &REFGUID;
typedef const IID &REFIID;
typedef const CLSID &REFCLSID;
#else
typedef const GUID *REFGUID;
typedef const IID *REFIID;
typedef const CLSID *REFCLSID;
#endif

OVIX_CONST IID IID_NULL OVIX_UNUSED = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
OVIX_CONST IID IID_IUnknown OVIX_UNUSED = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
OVIX_CONST IID IID_IClassFactory OVIX_UNUSED = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
OVIX_CONST IID IID_IDispatch OVIX_UNUSED = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
OVIX_CONST IID IID_IErrorInfo OVIX_UNUSED = {
    0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
OVIX_CONST IID IID_ICreateErrorInfo OVIX_UNUSED = {
    0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
OVIX_CONST IID IID_ISupportErrorInfo OVIX_UNUSED = {
    0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

#ifdef __cplusplus
enum VARENUM : VARTYPE {
#else
enum VARENUM {
#endif
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF
};

typedef struct CY {
    LONGLONG int64;
} CY;

#ifdef __cplusplus
class IUnknown;
class IDispatch;
class ITypeInfo;
class ITypeLib;
class IErrorInfo;
#else
typedef struct IUnknown IUnknown;
typedef struct IClassFactory IClassFactory;
typedef struct IDispatch IDispatch;
typedef struct ITypeInfo ITypeInfo; /* opaque here */
typedef struct ITypeLib ITypeLib;   /* opaque here */
typedef struct IErrorInfo IErrorInfo;
typedef struct ISupportErrorInfo ISupportErrorInfo;
#endif
typedef struct SAFEARRAY SAFEARRAY;
typedef struct VARIANT VARIANT;

/* A value of one of the types VT_* names. Clear with VariantClear. */
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        IUnknown *punkVal;
        IDispatch *pdispVal;
        SAFEARRAY *parray;
        BYTE *pbVal;
        SHORT *piVal;
        LONG *plVal;
        LONGLONG *pllVal;
        FLOAT *pfltVal;
        DOUBLE *pdblVal;
        VARIANT_BOOL *pboolVal;
        SCODE *pscode;
        CY *pcyVal;
        DATE *pdate;
        BSTR *pbstrVal;
        IUnknown **ppunkVal;
        IDispatch **ppdispVal;
        SAFEARRAY **pparray;
        VARIANT *pvarVal;
        PVOID byref;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
        struct {
            PVOID pvRecord;
            PVOID pRecInfo;
        } brecVal;
    };
};
typedef VARIANT VARIANTARG;

#define V_VT(v) ((v)->vt)
#define V_ISBYREF(v) (V_VT(v) & VT_BYREF)
#define V_ISARRAY(v) (V_VT(v) & VT_ARRAY)
#define V_I2(v) ((v)->iVal)
#define V_I4(v) ((v)->lVal)
#define V_R4(v) ((v)->fltVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)
#define V_VARIANTREF(v) ((v)->pvarVal)

typedef struct DISPPARAMS {
    VARIANTARG *rgvarg; /* arguments in reverse order */
    DISPID *rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

typedef struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(struct EXCEPINFO *);
    SCODE scode;
} EXCEPINFO;

typedef struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND;

/* One-dimensional here. Destroy with SafeArrayDestroy (VariantClear does it
 * for an array held in a variant). */
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};

#define FADF_AUTO ((USHORT)0x0001)
#define FADF_STATIC ((USHORT)0x0002)
#define FADF_EMBEDDED ((USHORT)0x0004)
#define FADF_FIXEDSIZE ((USHORT)0x0010)
#define FADF_RECORD ((USHORT)0x0020)
#define FADF_HAVEIID ((USHORT)0x0040)
#define FADF_HAVEVARTYPE ((USHORT)0x0080)
#define FADF_BSTR ((USHORT)0x0100)
#define FADF_UNKNOWN ((USHORT)0x0200)
#define FADF_DISPATCH ((USHORT)0x0400)
#define FADF_VARIANT ((USHORT)0x0800)

/* ---- Standard interfaces ----------------------------------------------- */

#ifdef __cplusplus

/* Abstract classes with no data and no virtual destructor: their virtual
 * tables hold exactly the interface's functions. */
class IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *pUnkOuter, REFIID riid,
                                                     void **ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;

protected:
    ~IClassFactory() = default;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames,
                                                    LCID lcid, DISPID *rgDispId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid,
                                             WORD wFlags, DISPPARAMS *pDispParams,
                                             VARIANT *pVarResult, EXCEPINFO *pExcepInfo,
                                             UINT *puArgErr) = 0;

protected:
    ~IDispatch() = default;
};

class IErrorInfo : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID *pGUID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR *pBstrSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR *pBstrDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR *pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD *pdwHelpContext) = 0;

protected:
    ~IErrorInfo() = default;
};

class ISupportErrorInfo : public IUnknown {
public:
    virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;

protected:
    ~ISupportErrorInfo() = default;
};

#else /* C */

typedef struct IUnknownVtbl {
    HRESULT (*QueryInterface)(IUnknown *This, REFIID riid, void **ppvObject);
    ULONG (*AddRef)(IUnknown *This);
    ULONG (*Release)(IUnknown *This);
} IUnknownVtbl;
struct IUnknown {
    const IUnknownVtbl *lpVtbl;
};

typedef struct IClassFactoryVtbl {
    HRESULT (*QueryInterface)(IClassFactory *This, REFIID riid, void **ppvObject);
    ULONG (*AddRef)(IClassFactory *This);
    ULONG (*Release)(IClassFactory *This);
    HRESULT(*CreateInstance)
    (IClassFactory *This, IUnknown *pUnkOuter, REFIID riid, void **ppvObject);
    HRESULT (*LockServer)(IClassFactory *This, BOOL fLock);
} IClassFactoryVtbl;
struct IClassFactory {
    const IClassFactoryVtbl *lpVtbl;
};

typedef struct IDispatchVtbl {
    HRESULT (*QueryInterface)(IDispatch *This, REFIID riid, void **ppvObject);
    ULONG (*AddRef)(IDispatch *This);
    ULONG (*Release)(IDispatch *This);
    HRESULT (*GetTypeInfoCount)(IDispatch *This, UINT *pctinfo);
    HRESULT (*GetTypeInfo)(IDispatch *This, UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo);
    HRESULT(*GetIDsOfNames)
    (IDispatch *This, REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid, DISPID *rgDispId);
    HRESULT(*Invoke)
    (IDispatch *This, DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
     DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr);
} IDispatchVtbl;
struct IDispatch {
    const IDispatchVtbl *lpVtbl;
};

typedef struct IErrorInfoVtbl {
    HRESULT (*QueryInterface)(IErrorInfo *This, REFIID riid, void **ppvObject);
    ULONG (*AddRef)(IErrorInfo *This);
    ULONG (*Release)(IErrorInfo *This);
    HRESULT (*GetGUID)(IErrorInfo *This, GUID *pGUID);
    HRESULT (*GetSource)(IErrorInfo *This, BSTR *pBstrSource);
    HRESULT (*GetDescription)(IErrorInfo *This, BSTR *pBstrDescription);
    HRESULT (*GetHelpFile)(IErrorInfo *This, BSTR *pBstrHelpFile);
    HRESULT (*GetHelpContext)(IErrorInfo *This, DWORD *pdwHelpContext);
} IErrorInfoVtbl;
struct IErrorInfo {
    const IErrorInfoVtbl *lpVtbl;
};

typedef struct ISupportErrorInfoVtbl {
    HRESULT (*QueryInterface)(ISupportErrorInfo *This, REFIID riid, void **ppvObject);
    ULONG (*AddRef)(ISupportErrorInfo *This);
    ULONG (*Release)(ISupportErrorInfo *This);
    HRESULT (*InterfaceSupportsErrorInfo)(ISupportErrorInfo *This, REFIID riid);
} ISupportErrorInfoVtbl;
struct ISupportErrorInfo {
    const ISupportErrorInfoVtbl *lpVtbl;
};

#endif /* __cplusplus */

/* ---- libovixplatform.so ------------------------------------------------
 * The component hands out texts, variants and arrays allocated here; free
 * them here. A host that only dlopens libqorRTStrDll.so finds these with
 * dlsym on that handle (the platform library is one of its dependencies). */

OVIX_API BSTR SysAllocString(const OLECHAR *psz);
OVIX_API BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui);
OVIX_API BSTR SysAllocStringByteLen(const char *psz, UINT len);
OVIX_API int SysReAllocString(BSTR *pbstr, const OLECHAR *psz);
OVIX_API void SysFreeString(BSTR bstrString);
OVIX_API UINT SysStringLen(BSTR pbstr);
OVIX_API UINT SysStringByteLen(BSTR bstr);

OVIX_API void VariantInit(VARIANTARG *pvarg);
/* Frees what the variant holds: its text, its array, its object reference. */
OVIX_API HRESULT VariantClear(VARIANTARG *pvarg);
OVIX_API HRESULT VariantCopy(VARIANTARG *pvargDest, const VARIANTARG *pvargSrc);
/* Copies the value a by-reference variant points to. */
OVIX_API HRESULT VariantCopyInd(VARIANT *pvarDest, const VARIANTARG *pvargSrc);
/* Coerces between the numeric types, Boolean, date, text and objects. */
OVIX_API HRESULT VariantChangeType(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc, USHORT wFlags,
                                   VARTYPE vt);

/* One-dimensional arrays (more dimensions are refused with E_INVALIDARG). */
OVIX_API SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND *rgsabound);
OVIX_API SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
/* Releases the elements (texts freed, objects released) and the array. */
OVIX_API HRESULT SafeArrayDestroy(SAFEARRAY *psa);
OVIX_API HRESULT SafeArrayCopy(SAFEARRAY *psa, SAFEARRAY **ppsaOut);
OVIX_API UINT SafeArrayGetDim(SAFEARRAY *psa);
OVIX_API UINT SafeArrayGetElemsize(SAFEARRAY *psa);
OVIX_API HRESULT SafeArrayGetVartype(SAFEARRAY *psa, VARTYPE *pvt);
OVIX_API HRESULT SafeArrayGetLBound(SAFEARRAY *psa, UINT nDim, LONG *plLbound);
OVIX_API HRESULT SafeArrayGetUBound(SAFEARRAY *psa, UINT nDim, LONG *plUbound);
/* Copies an element out: texts are duplicated, objects AddRef'ed. */
OVIX_API HRESULT SafeArrayGetElement(SAFEARRAY *psa, LONG *rgIndices, void *pv);
/* Copies an element in; for texts and objects pv is the BSTR or pointer itself. */
OVIX_API HRESULT SafeArrayPutElement(SAFEARRAY *psa, LONG *rgIndices, void *pv);
OVIX_API HRESULT SafeArrayLock(SAFEARRAY *psa);
OVIX_API HRESULT SafeArrayUnlock(SAFEARRAY *psa);
OVIX_API HRESULT SafeArrayAccessData(SAFEARRAY *psa, void **ppvData);
OVIX_API HRESULT SafeArrayUnaccessData(SAFEARRAY *psa);

/* Error information of the calling thread: after a failed call, the
 * description of why. GetErrorInfo takes it (S_FALSE and null when there is
 * none); release it when done. */
OVIX_API HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo *perrinfo);
OVIX_API HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo **pperrinfo);

/* "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; returns the characters written
 * with the terminating zero, 0 when cchMax is too small. */
OVIX_API int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
OVIX_API HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID *pclsid);
OVIX_API HRESULT IIDFromString(LPCOLESTR lpsz, IID *lpiid);
/* Looks the ProgID up in the per-user registration that ovix-regsvr writes
 * ($XDG_CONFIG_HOME/ovix/registry.ini). */
OVIX_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID *lpclsid);
/* Loads the registered library of a class and asks it for the class object. */
OVIX_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void *pvReserved,
                                  REFIID riid, void **ppv);
OVIX_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown *pUnkOuter, DWORD dwClsContext,
                                  REFIID riid, void **ppv);

/* ---- In-process server entry points, as a component exports them -------- */

typedef HRESULT (*PFN_DllGetClassObject)(REFCLSID rclsid, REFIID riid, void **ppv);
typedef HRESULT (*PFN_DllCanUnloadNow)(void);
typedef HRESULT (*PFN_DllRegisterServer)(void);
typedef HRESULT (*PFN_DllUnregisterServer)(void);

#endif /* OVIX_QORRTSTRDLL_BASE_H */

/* ======================================================================== *
 * The component: libqorRTStrDll.so                                          *
 * ======================================================================== */

#if !defined(OVIX_AUTOMATION_ONLY) && !defined(OVIX_QORRTSTRDLL_H)
#define OVIX_QORRTSTRDLL_H

/* Type library qorRTStrDll, version 43.2, locale 0x409 (English, United
 * States). The registration keys it as version "2b.2" (hexadecimal). */
#define QORRTSTRDLL_VERSION_MAJOR 43
#define QORRTSTRDLL_VERSION_MINOR 2
#define QORRTSTRDLL_LCID 0x409

/* Programmatic identifiers, registered by ovix-regsvr. */
#define PROGID_iOvix "qorRTStrDll.iOvix"
#define PROGID_cData "qorRTStrDll.cData"

OVIX_CONST GUID LIBID_qorRTStrDll OVIX_UNUSED = {
    0xEB5E86BF, 0xA2F7, 0x4906, {0xB2, 0xC3, 0xFE, 0xC4, 0xB9, 0x45, 0x77, 0x3F}};
OVIX_CONST CLSID CLSID_cData OVIX_UNUSED = {
    0x9249C651, 0x302C, 0x4F87, {0xBB, 0x61, 0x59, 0x84, 0x12, 0x42, 0x49, 0x42}};
OVIX_CONST CLSID CLSID_iOvix OVIX_UNUSED = {
    0xED6558F8, 0x8275, 0x4D57, {0x94, 0x2E, 0x29, 0x85, 0xAA, 0xE3, 0xFD, 0xAB}};
OVIX_CONST IID IID__cData OVIX_UNUSED = {
    0xE2925551, 0xEB3D, 0x415D, {0x91, 0x7E, 0xAB, 0x6A, 0x39, 0x8B, 0x0D, 0xC4}};
OVIX_CONST IID IID__iOvix OVIX_UNUSED = {
    0xE48D4AC4, 0x2582, 0x4F4C, {0xAA, 0xFD, 0x07, 0xDF, 0x7A, 0xA6, 0xB9, 0x5F}};

/* Whether OK in the main window opens the single-parameter window
 * (DisplayMonitor) or acquires without a window (NonDisplay). 32 bits. */
#ifdef __cplusplus
enum DisplayType : int32_t { DisplayMonitor = 0, NonDisplay = 1 };
#else
typedef enum DisplayType { DisplayMonitor = 0, NonDisplay = 1 } DisplayType;
#endif

/* The DISPIDs hosts bind to by name (IDispatch::Invoke). */
enum qorRTStrDll_DISPID {
    /* _cData */
    DISPID_cData_value = 0x68030003,
    DISPID_cData_unit = 0x68030002,
    DISPID_cData_UnitCF = 0x68030001,
    DISPID_cData_name = 0x68030000,
    /* _iOvix */
    DISPID_iOvix_HelpFile = 0x68030008,
    DISPID_iOvix_ConfigFormHelpID = 0x68030007,
    DISPID_iOvix_OpenFormHelpID = 0x68030006,
    DISPID_iOvix_DisplayFormHelpID = 0x68030005,
    DISPID_iOvix_TimeGraphFormHelpID = 0x68030004,
    DISPID_iOvix_flgStart = 0x68030003,
    DISPID_iOvix_AppRequest = 0x68030002,
    DISPID_iOvix_Interval = 0x68030001,
    DISPID_iOvix_DataArrayUpbound = 0x68030000,
    DISPID_iOvix_OvixConnection = 0x60030009,
    DISPID_iOvix_GetRTData = 0x6003000A,
    DISPID_iOvix_LangID = 0x6803000B,
    DISPID_iOvix_MakeConnection = 0x6003000C,
    DISPID_iOvix_Disconnect = 0x6003000D
};

#if defined(__cplusplus) && !defined(OVIX_CINTERFACE)

/* One value handed to the host. Each property: put, then get. */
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

/* The host's view of the component, in the order of its table. */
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

#else /* the C view: an object points to its table of functions */

typedef struct _cData _cData;
typedef struct _iOvix _iOvix;

typedef struct _cDataVtbl {
    HRESULT (*QueryInterface)(_cData *This, const IID *riid, void **ppvObject);
    ULONG (*AddRef)(_cData *This);
    ULONG (*Release)(_cData *This);
    HRESULT (*GetTypeInfoCount)(_cData *This, UINT *pctinfo);
    HRESULT (*GetTypeInfo)(_cData *This, UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo);
    HRESULT(*GetIDsOfNames)
    (_cData *This, const IID *riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid, DISPID *rgDispId);
    HRESULT(*Invoke)
    (_cData *This, DISPID dispIdMember, const IID *riid, LCID lcid, WORD wFlags,
     DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr);
    HRESULT (*put_value)(_cData *This, VARIANT rhs);
    HRESULT (*get_value)(_cData *This, VARIANT *result);
    HRESULT (*put_unit)(_cData *This, BSTR rhs);
    HRESULT (*get_unit)(_cData *This, BSTR *result);
    HRESULT (*put_UnitCF)(_cData *This, float rhs);
    HRESULT (*get_UnitCF)(_cData *This, float *result);
    HRESULT (*put_name)(_cData *This, BSTR rhs);
    HRESULT (*get_name)(_cData *This, BSTR *result);
} _cDataVtbl;

typedef struct _iOvixVtbl {
    HRESULT (*QueryInterface)(_iOvix *This, const IID *riid, void **ppvObject);
    ULONG (*AddRef)(_iOvix *This);
    ULONG (*Release)(_iOvix *This);
    HRESULT (*GetTypeInfoCount)(_iOvix *This, UINT *pctinfo);
    HRESULT (*GetTypeInfo)(_iOvix *This, UINT iTInfo, LCID lcid, ITypeInfo **ppTInfo);
    HRESULT(*GetIDsOfNames)
    (_iOvix *This, const IID *riid, LPOLESTR *rgszNames, UINT cNames, LCID lcid, DISPID *rgDispId);
    HRESULT(*Invoke)
    (_iOvix *This, DISPID dispIdMember, const IID *riid, LCID lcid, WORD wFlags,
     DISPPARAMS *pDispParams, VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr);
    HRESULT (*put_HelpFile)(_iOvix *This, BSTR *rhs);
    HRESULT (*put_ConfigFormHelpID)(_iOvix *This, SHORT *rhs);
    HRESULT (*put_OpenFormHelpID)(_iOvix *This, SHORT *rhs);
    HRESULT (*put_DisplayFormHelpID)(_iOvix *This, SHORT *rhs);
    HRESULT (*put_TimeGraphFormHelpID)(_iOvix *This, SHORT *rhs);
    HRESULT (*get_flgStart)(_iOvix *This, VARIANT_BOOL *result);
    HRESULT (*put_AppRequest)(_iOvix *This, VARIANT_BOOL *rhs);
    HRESULT (*get_Interval)(_iOvix *This, SHORT *result);
    HRESULT (*put_Interval)(_iOvix *This, SHORT *rhs);
    HRESULT (*get_DataArrayUpbound)(_iOvix *This, SHORT *result);
    HRESULT (*OvixConnection)(_iOvix *This);
    HRESULT (*GetRTData)(_iOvix *This, VARIANT *result);
    HRESULT (*put_LangID)(_iOvix *This, LONG *rhs);
    HRESULT (*MakeConnection)(_iOvix *This, DisplayType *mtype);
    HRESULT (*Disconnect)(_iOvix *This);
} _iOvixVtbl;

struct _cData {
    const _cDataVtbl *lpVtbl;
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

struct _iOvix {
    const _iOvixVtbl *lpVtbl;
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
    HRESULT MakeConnection(DisplayType *mtype) {
        return lpVtbl->MakeConnection(this, mtype);
    }
    HRESULT Disconnect() {
        return lpVtbl->Disconnect(this);
    }
#endif
};

#endif /* C view */

/* Entry points of libqorRTStrDll.so. A host usually finds them with dlsym
 * after dlopen, or lets CoCreateInstance load the registered library. */
OVIX_API HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void **ppv);
OVIX_API HRESULT DllCanUnloadNow(void);
/* Writes the per-user registration (ProgIDs, CLSIDs, library path, type
 * library); ovix-regsvr LIBRARY calls it, ovix-regsvr -u LIBRARY the other. */
OVIX_API HRESULT DllRegisterServer(void);
OVIX_API HRESULT DllUnregisterServer(void);
/* The type library's description; szFile is this library's path or null. */
OVIX_API HRESULT LoadTypeLib(LPCOLESTR szFile, ITypeLib **pptlib);

#endif /* OVIX_QORRTSTRDLL_H */
