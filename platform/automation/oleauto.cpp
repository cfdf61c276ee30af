/*
 * Implements, in-process, the OLE Automation runtime the component calls. BSTRs are malloc blocks
 * with a length prefix, and SAFEARRAYs are one-dimensional, with their element type in a header
 * before the descriptor. VARIANT copy, clear and VariantChangeType rest on a reading of each value
 * as an int64 or a double. Error information is kept per thread, and GUID text is converted both
 * ways. Non-reference variants own their strings, arrays and interface references; copies
 * deep-copy the first two and AddRef the third, while by-reference variants own nothing. How an
 * array element is freed or copied follows the FADF_ flag set from its type when the array is
 * made.
 */
#include "oleauto.h"

#include "variant.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

// ---------------------------------------------------------------- BSTR

namespace {

// Length prefix (bytes, without the terminator) sits right before the text.
BSTR allocRaw(UINT bytes) {
    // The cap keeps the prefix, text and terminator well inside 32 bits, so neither the allocation
    // size nor the uint32 prefix can overflow.
    if (bytes > 0x7FFFFFF0u) return nullptr;
    // The layout is a uint32 byte length, the text, then one zero OLECHAR. The pointer handed out
    // points at the text, so it also reads as a zero-terminated string.
    auto *block = static_cast<char *>(std::malloc(sizeof(uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    const uint32_t len = bytes;
    std::memcpy(block, &len, sizeof len);
    // Only the terminator is written here; callers fill the text.
    std::memset(block + sizeof(uint32_t) + bytes, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + sizeof(uint32_t));
}

// Counts code units up to the first zero; s must not be null.
UINT olestrLen(const OLECHAR *s) {
    UINT n = 0;
    while (s[n])
        ++n;
    return n;
}

} // namespace

extern "C" BSTR SysAllocString(const OLECHAR *psz) {
    // A null source gives a null BSTR, not an empty one.
    if (!psz) return nullptr;
    return SysAllocStringLen(psz, olestrLen(psz));
}

extern "C" BSTR SysAllocStringLen(const OLECHAR *strIn, UINT ui) {
    // 0x3FFFFFF0 characters are 0x7FFFFFE0 bytes, under allocRaw's cap, and the limit also stops
    // the multiplication below from wrapping.
    if (ui > 0x3FFFFFF0u) return nullptr;
    BSTR b = allocRaw(ui * sizeof(OLECHAR));
    if (!b) return nullptr;
    // A null source gives ui zero characters instead of copied text.
    if (strIn)
        std::memcpy(b, strIn, ui * sizeof(OLECHAR));
    else
        std::memset(b, 0, ui * sizeof(OLECHAR));
    return b;
}

extern "C" BSTR SysAllocStringByteLen(const char *psz, UINT len) {
    BSTR b = allocRaw(len);
    if (!b) return nullptr;
    auto *bytes = reinterpret_cast<char *>(b);
    if (psz)
        std::memcpy(bytes, psz, len);
    else
        std::memset(bytes, 0, len);
    bytes[len] = 0; // an odd byte count still ends with a zero byte
    return b;
}

extern "C" int SysReAllocString(BSTR *pbstr, const OLECHAR *psz) {
    if (!pbstr) return 0;
    // The new string is made before the old one is freed, so on failure *pbstr still holds its old
    // value. A null psz frees the old string and leaves null. Returns 1 on success, 0 on failure.
    BSTR fresh = SysAllocString(psz);
    if (psz && !fresh) return 0;
    SysFreeString(*pbstr);
    *pbstr = fresh;
    return 1;
}

extern "C" void SysFreeString(BSTR bstrString) {
    // Steps back over the length prefix to the start of the malloc block.
    if (bstrString) std::free(reinterpret_cast<char *>(bstrString) - sizeof(uint32_t));
}

extern "C" UINT SysStringByteLen(BSTR bstr) {
    if (!bstr) return 0;
    uint32_t len;
    // memcpy reads the prefix without assuming it is aligned.
    std::memcpy(&len, reinterpret_cast<char *>(bstr) - sizeof(uint32_t), sizeof len);
    return len;
}

extern "C" UINT SysStringLen(BSTR pbstr) {
    // An odd byte length rounds down; 3 bytes count as 1 character.
    return SysStringByteLen(pbstr) / sizeof(OLECHAR);
}

// ---------------------------------------------------------------- SAFEARRAY

namespace {

// The element type is kept in the four bytes before the descriptor.
struct ArrayBlock {
    // Padding so the element type sits right before sa. Callers only ever see &sa, and blockOf
    // steps back from it.
    uint32_t reserved[3];
    uint32_t vt;
    SAFEARRAY sa;
};

ArrayBlock *blockOf(SAFEARRAY *psa) {
    return reinterpret_cast<ArrayBlock *>(reinterpret_cast<char *>(psa) - offsetof(ArrayBlock, sa));
}

// Zero marks element types arrays cannot hold, and SafeArrayCreateVector refuses them.
ULONG elementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
        return sizeof(void *);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// Only element types that own something get a feature flag, and the flag decides how elements are
// freed and copied.
USHORT featuresOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_BSTR;
    case VT_DISPATCH:
        return FADF_DISPATCH;
    case VT_UNKNOWN:
        return FADF_UNKNOWN;
    case VT_VARIANT:
        return FADF_VARIANT;
    default:
        return 0;
    }
}

void *elementAt(SAFEARRAY *psa, ULONG i) {
    // The offset is computed in size_t, so index times element size cannot wrap in ULONG.
    return static_cast<char *>(psa->pvData) + static_cast<size_t>(i) * psa->cbElements;
}

void clearElement(SAFEARRAY *psa, void *p) {
    // Owning elements are released and reset to null, and variants are cleared; plain data is left
    // as it is.
    if (psa->fFeatures & FADF_BSTR) {
        auto *b = static_cast<BSTR *>(p);
        SysFreeString(*b);
        *b = nullptr;
    } else if (psa->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
        auto *u = static_cast<IUnknown **>(p);
        if (*u) (*u)->Release();
        *u = nullptr;
    } else if (psa->fFeatures & FADF_VARIANT) {
        VariantClear(static_cast<VARIANT *>(p));
    }
}

// Position of rgIndices in the array, or DISP_E_BADINDEX.
HRESULT indexOf(SAFEARRAY *psa, const LONG *rgIndices, ULONG *pos) {
    if (!psa || !rgIndices) return E_INVALIDARG;
    // Only the first index is read, since every array here has one dimension. The int64 arithmetic
    // keeps index minus lower bound from overflowing. With lower bound 1 and 3 elements, index 3
    // is position 2 and index 4 is refused.
    const int64_t off = int64_t(rgIndices[0]) - psa->rgsabound[0].lLbound;
    if (off < 0 || off >= int64_t(psa->rgsabound[0].cElements)) return DISP_E_BADINDEX;
    *pos = static_cast<ULONG>(off);
    return S_OK;
}

// VT_VARIANT is missing on purpose; isValidVartype allows it only as an array or a reference.
bool isValidBaseType(VARTYPE t) {
    switch (t) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

// Only the array and reference flags may be added to a base type. Arrays and references of EMPTY
// or NULL are refused. For example, VT_ARRAY|VT_I4 passes, a bare VT_VARIANT fails, and
// VT_BYREF|VT_NULL fails.
bool isValidVartype(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
    if (base == VT_VARIANT) return (vt & (VT_ARRAY | VT_BYREF)) != 0;
    if ((vt & VT_ARRAY) && (base == VT_EMPTY || base == VT_NULL)) return false;
    if ((vt & VT_BYREF) && (base == VT_EMPTY || base == VT_NULL)) return false;
    return isValidBaseType(base);
}

} // namespace

extern "C" SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND *rgsabound) {
    // Only one-dimensional arrays are made; any other count gives null.
    if (cDims != 1 || !rgsabound) return nullptr;
    return SafeArrayCreateVector(vt, rgsabound[0].lLbound, rgsabound[0].cElements);
}

extern "C" SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    const ULONG size = elementSize(vt);
    if (size == 0) return nullptr;
    // Refuses counts whose byte size would overflow ULONG; with 8-byte elements, anything above
    // ULONG max / 8.
    if (cElements > std::numeric_limits<ULONG>::max() / size) return nullptr;
    // calloc zeroes the whole block, so the lock count starts at 0 and an empty array keeps a null
    // pvData.
    auto *block = static_cast<ArrayBlock *>(std::calloc(1, sizeof(ArrayBlock)));
    if (!block) return nullptr;
    block->vt = vt;
    SAFEARRAY *psa = &block->sa;
    psa->cDims = 1;
    // FADF_HAVEVARTYPE is set on every array made here, so SafeArrayGetVartype reads the stored
    // type.
    psa->fFeatures = FADF_HAVEVARTYPE | featuresOf(vt);
    psa->cbElements = size;
    psa->rgsabound[0].cElements = cElements;
    psa->rgsabound[0].lLbound = lLbound;
    if (cElements) {
        // Zeroed elements start as null strings and null interfaces, and as VT_EMPTY variants.
        psa->pvData = std::calloc(cElements, size);
        if (!psa->pvData) {
            std::free(block);
            return nullptr;
        }
    }
    return psa;
}

extern "C" HRESULT SafeArrayDestroy(SAFEARRAY *psa) {
    if (!psa) return S_OK;
    // A locked array, including one under SafeArrayAccessData, is left as it is.
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (psa->pvData) {
        for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i)
            clearElement(psa, elementAt(psa, i));
        std::free(psa->pvData);
    }
    // The whole block is freed, not the descriptor pointer, which lies inside it.
    std::free(blockOf(psa));
    return S_OK;
}

extern "C" HRESULT SafeArrayGetVartype(SAFEARRAY *psa, VARTYPE *pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    if (psa->fFeatures & FADF_HAVEVARTYPE) {
        *pvt = static_cast<VARTYPE>(blockOf(psa)->vt);
    } else if (psa->fFeatures & FADF_BSTR) {
        *pvt = VT_BSTR;
    } else if (psa->fFeatures & FADF_DISPATCH) {
        *pvt = VT_DISPATCH;
    } else if (psa->fFeatures & FADF_UNKNOWN) {
        *pvt = VT_UNKNOWN;
    } else if (psa->fFeatures & FADF_VARIANT) {
        *pvt = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

extern "C" HRESULT SafeArrayCopy(SAFEARRAY *psa, SAFEARRAY **ppsaOut) {
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    // A null source gives a null copy and success.
    if (!psa) return S_OK;
    VARTYPE vt;
    if (HRESULT hr = SafeArrayGetVartype(psa, &vt); FAILED(hr)) return hr;
    SAFEARRAY *out =
        SafeArrayCreateVector(vt, psa->rgsabound[0].lLbound, psa->rgsabound[0].cElements);
    if (!out) return E_OUTOFMEMORY;
    for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) {
        void *src = elementAt(psa, i);
        void *dst = elementAt(out, i);
        if (psa->fFeatures & FADF_BSTR) {
            BSTR b = *static_cast<BSTR *>(src);
            *static_cast<BSTR *>(dst) = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
        } else if (psa->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
            IUnknown *u = *static_cast<IUnknown **>(src);
            if (u) u->AddRef();
            *static_cast<IUnknown **>(dst) = u;
        } else if (psa->fFeatures & FADF_VARIANT) {
            // A failed variant copy destroys the partial copy, which releases the elements already
            // copied.
            if (HRESULT hr = VariantCopy(static_cast<VARIANT *>(dst), static_cast<VARIANT *>(src));
                FAILED(hr)) {
                SafeArrayDestroy(out);
                return hr;
            }
        } else {
            std::memcpy(dst, src, psa->cbElements);
        }
    }
    *ppsaOut = out;
    return S_OK;
}

extern "C" UINT SafeArrayGetDim(SAFEARRAY *psa) {
    return psa ? psa->cDims : 0;
}

extern "C" UINT SafeArrayGetElemsize(SAFEARRAY *psa) {
    return psa ? psa->cbElements : 0;
}

extern "C" HRESULT SafeArrayGetLBound(SAFEARRAY *psa, UINT nDim, LONG *plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[0].lLbound;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetUBound(SAFEARRAY *psa, UINT nDim, LONG *plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *plUbound = static_cast<LONG>(int64_t(psa->rgsabound[0].lLbound) +
                                  int64_t(psa->rgsabound[0].cElements) - 1);
    return S_OK;
}

extern "C" HRESULT SafeArrayGetElement(SAFEARRAY *psa, LONG *rgIndices, void *pv) {
    if (!pv) return E_INVALIDARG;
    ULONG pos;
    if (HRESULT hr = indexOf(psa, rgIndices, &pos); FAILED(hr)) return hr;
    void *src = elementAt(psa, pos);
    // pv receives a copy the caller owns: a new BSTR, an AddRef'd interface, or a copied variant.
    if (psa->fFeatures & FADF_BSTR) {
        BSTR b = *static_cast<BSTR *>(src);
        BSTR copy = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
        if (b && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR *>(pv) = copy;
    } else if (psa->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
        IUnknown *u = *static_cast<IUnknown **>(src);
        if (u) u->AddRef();
        *static_cast<IUnknown **>(pv) = u;
    } else if (psa->fFeatures & FADF_VARIANT) {
        // The destination is made empty first, because VariantCopy clears it and pv may hold
        // anything.
        VariantInit(static_cast<VARIANT *>(pv));
        return VariantCopy(static_cast<VARIANT *>(pv), static_cast<VARIANT *>(src));
    } else {
        std::memcpy(pv, src, psa->cbElements);
    }
    return S_OK;
}

extern "C" HRESULT SafeArrayPutElement(SAFEARRAY *psa, LONG *rgIndices, void *pv) {
    ULONG pos;
    if (HRESULT hr = indexOf(psa, rgIndices, &pos); FAILED(hr)) return hr;
    void *dst = elementAt(psa, pos);
    // For strings and interfaces pv is the value itself; for every other type it points at the
    // value.
    if (psa->fFeatures & FADF_BSTR) {
        auto b = static_cast<BSTR>(pv);
        // The new value is copied or AddRef'd before the old one is freed, so storing an element's
        // own value again keeps it alive.
        BSTR copy = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
        if (b && !copy) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR *>(dst));
        *static_cast<BSTR *>(dst) = copy;
    } else if (psa->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
        auto *u = static_cast<IUnknown *>(pv);
        if (u) u->AddRef();
        IUnknown *old = *static_cast<IUnknown **>(dst);
        *static_cast<IUnknown **>(dst) = u;
        if (old) old->Release();
    } else if (psa->fFeatures & FADF_VARIANT) {
        if (!pv) return E_INVALIDARG;
        return VariantCopy(static_cast<VARIANT *>(dst), static_cast<VARIANT *>(pv));
    } else {
        if (!pv) return E_INVALIDARG;
        std::memcpy(dst, pv, psa->cbElements);
    }
    return S_OK;
}

extern "C" HRESULT SafeArrayLock(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    // The count is 16 bits wide, so locking stops at its maximum instead of wrapping.
    if (psa->cLocks == 0xFFFFu) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnlock(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    // Unlocking an unlocked array is refused, leaving the count at zero.
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

extern "C" HRESULT SafeArrayAccessData(SAFEARRAY *psa, void **ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    // The pointer comes with a lock, which keeps SafeArrayDestroy refusing until
    // SafeArrayUnaccessData; it is null for an empty array.
    if (HRESULT hr = SafeArrayLock(psa); FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY *psa) {
    return SafeArrayUnlock(psa);
}

// ---------------------------------------------------------------- VARIANT

extern "C" void VariantInit(VARIANTARG *pvarg) {
    if (!pvarg) return;
    pvarg->vt = VT_EMPTY;
    // Zeroes the value and the record's second pointer, which covers the whole union, without
    // freeing anything it held.
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
    pvarg->brecVal.pRecInfo = nullptr;
}

extern "C" HRESULT VariantClear(VARIANTARG *pvarg) {
    if (!pvarg) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    // An invalid type leaves the variant untouched.
    if (!isValidVartype(vt)) return DISP_E_BADVARTYPE;
    // A by-reference variant owns nothing, so nothing is freed.
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            // A locked array makes the clear fail and leaves the variant as it was.
            if (HRESULT hr = SafeArrayDestroy(pvarg->parray); FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            if (pvarg->punkVal) pvarg->punkVal->Release();
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

extern "C" HRESULT VariantCopy(VARIANTARG *pvargDest, const VARIANTARG *pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    // Copying onto itself is a no-op; without this, clearing the destination would free the
    // source.
    if (pvargDest == pvargSrc) return S_OK;
    if (!isValidVartype(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    // Starts as a bitwise copy; owned parts are then replaced by their own copies. The destination
    // is cleared only after that succeeds, so a failed copy leaves it untouched.
    VARIANT tmp = *pvargSrc;
    if (!(tmp.vt & VT_BYREF)) {
        if (tmp.vt & VT_ARRAY) {
            if (HRESULT hr = SafeArrayCopy(pvargSrc->parray, &tmp.parray); FAILED(hr)) return hr;
        } else if (tmp.vt == VT_BSTR) {
            if (BSTR b = pvargSrc->bstrVal) {
                tmp.bstrVal = SysAllocStringLen(b, SysStringLen(b));
                if (!tmp.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (tmp.vt == VT_DISPATCH || tmp.vt == VT_UNKNOWN) {
            if (tmp.punkVal) tmp.punkVal->AddRef();
        }
    }
    if (HRESULT hr = VariantClear(pvargDest); FAILED(hr)) {
        VariantClear(&tmp);
        return hr;
    }
    *pvargDest = tmp;
    return S_OK;
}

extern "C" HRESULT VariantCopyInd(VARIANT *pvarDest, const VARIANTARG *pvargSrc) {
    if (!pvarDest || !pvargSrc) return E_INVALIDARG;
    if (!(pvargSrc->vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);
    if (!isValidVartype(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    if (!pvargSrc->byref) return E_INVALIDARG;
    const VARTYPE vt = pvargSrc->vt & ~VT_BYREF;
    VARIANT tmp;
    VariantInit(&tmp);
    if (vt == VT_VARIANT) {
        const VARIANT *inner = pvargSrc->pvarVal;
        // Only one level of reference is followed; a reference to a by-reference variant is
        // refused.
        if (inner->vt & VT_BYREF) return E_INVALIDARG;
        if (HRESULT hr = VariantCopy(&tmp, inner); FAILED(hr)) return hr;
    } else {
        tmp.vt = vt;
        if (vt & VT_ARRAY) {
            // The array is read through the reference and deep-copied.
            if (HRESULT hr = SafeArrayCopy(*pvargSrc->pparray, &tmp.parray); FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            BSTR b = *pvargSrc->pbstrVal;
            tmp.bstrVal = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
            if (b && !tmp.bstrVal) return E_OUTOFMEMORY;
        } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            tmp.punkVal = *pvargSrc->ppunkVal;
            if (tmp.punkVal) tmp.punkVal->AddRef();
        } else {
            // Copies the value's own size into a zeroed union. For example, VT_BYREF|VT_I4
            // pointing at 7 becomes VT_I4 holding 7, with the rest of the union zero.
            std::memcpy(&tmp.llVal, pvargSrc->byref, elementSize(vt));
        }
    }
    if (HRESULT hr = VariantClear(pvarDest); FAILED(hr)) {
        VariantClear(&tmp);
        return hr;
    }
    *pvarDest = tmp;
    return S_OK;
}

namespace {

// VariantChangeType flag: booleans become "True" or "False" text instead of "-1" or "0".
constexpr USHORT VARIANT_ALPHABOOL = 0x2;
// Currency is an int64 scaled by this factor, so 1.5 is stored as 15000.
constexpr double kCurrencyScale = 10000.0;

// Whole-text number, user's regional form first, then the invariant form.
bool parseNumber(const QString &text, double *out) {
    // The whole trimmed text must be a number, first in the user's locale, then in the C locale.
    // For example, "1,5" reads as 1.5 where the comma is the decimal mark. Infinite and NaN
    // results are refused.
    bool ok = false;
    double d = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) d = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

// Numeric reading of a scalar variant (no by-reference, no array).
HRESULT numberOf(const VARIANT &v, double *d, int64_t *i, bool *isInt) {
    *isInt = false;
    switch (v.vt) {
    case VT_EMPTY:
        *i = 0;
        *d = 0;
        *isInt = true;
        return S_OK;
    case VT_I1:
        *i = v.cVal;
        break;
    case VT_UI1:
        *i = v.bVal;
        break;
    case VT_I2:
        *i = v.iVal;
        break;
    case VT_UI2:
        *i = v.uiVal;
        break;
    case VT_I4:
    case VT_INT:
        *i = v.lVal;
        break;
    case VT_UI4:
    case VT_UINT:
        *i = v.ulVal;
        break;
    case VT_I8:
        *i = v.llVal;
        break;
    case VT_UI8:
        if (v.ullVal > uint64_t(std::numeric_limits<int64_t>::max())) {
            *d = double(v.ullVal);
            return S_OK;
        }
        *i = int64_t(v.ullVal);
        break;
    case VT_BOOL:
        *i = v.boolVal ? -1 : 0;
        break;
    case VT_R4:
        *d = v.fltVal;
        return S_OK;
    case VT_R8:
    case VT_DATE:
        *d = v.dblVal;
        return S_OK;
    case VT_CY:
        *d = double(v.cyVal.int64) / kCurrencyScale;
        return S_OK;
    case VT_BSTR:
        return parseNumber(automation::fromBSTR(v.bstrVal), d) ? S_OK : DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    *isInt = true;
    *d = double(*i);
    return S_OK;
}

// Integer sources are range-checked without floating point. Positive values are compared as
// unsigned, so the check also holds for unsigned 64-bit targets.
template <class T> HRESULT toInteger(double d, int64_t i, bool isInt, T *out) {
    if (isInt) {
        if (i < int64_t(std::numeric_limits<T>::min()) ||
            (i > 0 && uint64_t(i) > uint64_t(std::numeric_limits<T>::max())))
            return DISP_E_OVERFLOW;
        *out = static_cast<T>(i);
        return S_OK;
    }
    if (!std::isfinite(d)) return DISP_E_OVERFLOW;
    // With a byte target, 255.4 rounds to 255, while 255.5 rounds to 256 and overflows; 2.5 gives
    // 2.
    const double r = std::nearbyint(d); // halves to even
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    *out = static_cast<T>(r);
    return S_OK;
}

// ok is false for types with no text form, such as null, error and interfaces.
QString textOf(const VARIANT &v, USHORT flags, bool *ok) {
    *ok = true;
    switch (v.vt) {
    case VT_EMPTY:
        return {};
    case VT_BSTR:
        return automation::fromBSTR(v.bstrVal);
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            return v.boolVal ? QStringLiteral("True") : QStringLiteral("False");
        return v.boolVal ? QStringLiteral("-1") : QStringLiteral("0");
    case VT_R4:
        // Seven significant digits for single precision and fifteen for double.
        return QString::number(double(v.fltVal), 'g', 7);
    case VT_R8:
        return QString::number(v.dblVal, 'g', 15);
    case VT_DATE: {
        // A date counts days from 1899-12-30 at midnight, and its fraction is the time of day; 1.5
        // gives 1899-12-31 12:00:00.
        const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
        return base.addMSecs(qint64(std::llround(v.date * 86400000.0)))
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case VT_CY:
        return QString::number(double(v.cyVal.int64) / kCurrencyScale, 'g', 19);
    default: {
        double d;
        int64_t i;
        bool isInt;
        if (FAILED(numberOf(v, &d, &i, &isInt))) break;
        if (isInt) return QString::number(i);
        // A VT_UI8 above the int64 range is printed from its own value, not from its double
        // reading.
        if (v.vt == VT_UI8) return QString::number(v.ullVal);
        return QString::number(d, 'g', 15);
    }
    }
    *ok = false;
    return {};
}

// src is never by-reference, because VariantChangeType dereferences it first. out->vt stays
// VT_EMPTY until the conversion succeeds.
HRESULT coerce(VARIANT *out, const VARIANT &src, USHORT flags, VARTYPE vt) {
    VariantInit(out);
    if (src.vt == vt) return VariantCopy(out, &src);
    // Arrays convert only to their own exact type, which was handled just above.
    if ((vt & VT_ARRAY) || (src.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    if (vt == VT_EMPTY) return src.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
    // NULL and ERROR never convert, in either direction.
    if (src.vt == VT_NULL || vt == VT_NULL || vt == VT_ERROR || src.vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;

    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
        // VT_EMPTY becomes a null interface pointer of the requested kind.
        if (src.vt == VT_EMPTY) {
            out->vt = vt;
            out->punkVal = nullptr;
            return S_OK;
        }
        if (src.vt != VT_DISPATCH && src.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
        out->vt = vt;
        out->punkVal = nullptr;
        if (!src.punkVal) return S_OK;
        void *p = nullptr;
        // QueryInterface gives out its own reference of the requested kind; a source lacking
        // IDispatch gives a type mismatch.
        HRESULT hr =
            src.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
        if (FAILED(hr)) {
            VariantInit(out);
            return DISP_E_TYPEMISMATCH;
        }
        out->punkVal = static_cast<IUnknown *>(p);
        return S_OK;
    }
    // Interfaces convert to nothing but interfaces.
    if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) return DISP_E_TYPEMISMATCH;

    if (vt == VT_BSTR) {
        bool ok;
        const QString s = textOf(src, flags, &ok);
        if (!ok) return DISP_E_TYPEMISMATCH;
        out->vt = VT_BSTR;
        out->bstrVal = automation::allocBSTR(s);
        return S_OK;
    }

    if (vt == VT_BOOL && src.vt == VT_BSTR) {
        const QString s = automation::fromBSTR(src.bstrVal).trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out->vt = VT_BOOL;
            // Only "True" has four letters, so the length tells the two matches apart. Other text
            // falls through to number parsing, so "1" becomes true and "yes" is a type mismatch.
            out->boolVal = s.size() == 4 ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
    }

    double d = 0;
    int64_t i = 0;
    bool isInt = false;
    if (HRESULT hr = numberOf(src, &d, &i, &isInt); FAILED(hr)) return hr;
    HRESULT hr = S_OK;
    switch (vt) {
    case VT_BOOL:
        out->boolVal = (isInt ? i != 0 : d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_I1:
        hr = toInteger<CHAR>(d, i, isInt, &out->cVal);
        break;
    case VT_UI1:
        hr = toInteger<BYTE>(d, i, isInt, &out->bVal);
        break;
    case VT_I2:
        hr = toInteger<SHORT>(d, i, isInt, &out->iVal);
        break;
    case VT_UI2:
        hr = toInteger<USHORT>(d, i, isInt, &out->uiVal);
        break;
    case VT_I4:
    case VT_INT:
        hr = toInteger<LONG>(d, i, isInt, &out->lVal);
        break;
    case VT_UI4:
    case VT_UINT:
        hr = toInteger<ULONG>(d, i, isInt, &out->ulVal);
        break;
    case VT_I8:
        hr = toInteger<LONGLONG>(d, i, isInt, &out->llVal);
        break;
    case VT_UI8:
        hr = toInteger<ULONGLONG>(d, i, isInt, &out->ullVal);
        break;
    case VT_R4:
        // Values beyond float range are refused; smaller values lose precision without an error.
        if (std::fabs(d) > double(FLT_MAX)) return DISP_E_OVERFLOW;
        out->fltVal = static_cast<float>(d);
        break;
    case VT_R8:
    case VT_DATE:
        out->dblVal = d;
        break;
    case VT_CY: {
        // For example, 1.23456 scales to 12345.6 and rounds to 12346. Limits just under the int64
        // range are refused, and the negated test also refuses NaN.
        const double scaled = std::nearbyint(d * kCurrencyScale);
        if (!(std::fabs(scaled) < 9.2e18)) return DISP_E_OVERFLOW;
        out->cyVal.int64 = static_cast<LONGLONG>(scaled);
        break;
    }
    default:
        // Targets with no case here, such as VT_DECIMAL, are refused as bad types.
        return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) return hr;
    out->vt = vt;
    return S_OK;
}

} // namespace

extern "C" HRESULT VariantChangeType(VARIANTARG *pvargDest, const VARIANTARG *pvarSrc,
                                     USHORT wFlags, VARTYPE vt) {
    if (!pvargDest || !pvarSrc) return E_INVALIDARG;
    // A conversion cannot produce a by-reference variant.
    if (vt & VT_BYREF) return DISP_E_BADVARTYPE;
    if (!isValidVartype(vt) && vt != VT_EMPTY) return DISP_E_BADVARTYPE;
    VARIANT src;
    VariantInit(&src);
    // The source is read into a private copy and the result is built apart from it. The
    // destination is cleared only after success, so the destination and the source may be the same
    // variant.
    if (HRESULT hr = VariantCopyInd(&src, pvarSrc); FAILED(hr)) return hr;
    VARIANT result;
    HRESULT hr = coerce(&result, src, wFlags, vt);
    VariantClear(&src);
    if (FAILED(hr)) return hr;
    if (HRESULT clr = VariantClear(pvargDest); FAILED(clr)) {
        VariantClear(&result);
        return clr;
    }
    *pvargDest = result;
    return S_OK;
}

// ---------------------------------------------------------------- error info

namespace {

// One object serves both interfaces. IUnknown is answered through IErrorInfo, so every query for
// identity gives the same pointer. Setters store copies of the text, and getters hand out new
// BSTRs that the caller frees.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(REFIID riid, void **ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IErrorInfo)
            *ppv = static_cast<IErrorInfo *>(this);
        else if (riid == IID_ICreateErrorInfo)
            *ppv = static_cast<ICreateErrorInfo *>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG n = --m_refs;
        // The count starts at 1, the reference CreateErrorInfo hands out.
        if (n == 0) delete this; // reference-counted object owns itself
        return n;
    }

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
    // Private, so only Release can delete the object.
    ~ErrorInfo() = default;
    static HRESULT out(const QString &s, BSTR *p) {
        if (!p) return E_INVALIDARG;
        *p = automation::allocBSTR(s);
        return S_OK;
    }
    std::atomic<ULONG> m_refs{1};
    GUID m_guid = IID_NULL;
    QString m_source;
    QString m_description;
    QString m_helpFile;
    DWORD m_helpContext = 0;
};

// Each thread's slot holds at most one reference, released when the thread ends.
struct ThreadErrorInfo {
    IErrorInfo *info = nullptr;
    ~ThreadErrorInfo() {
        if (info) info->Release();
    }
};
thread_local ThreadErrorInfo t_errorInfo;

} // namespace

// The new object is AddRef'd before the old one is released, so storing the same object again
// keeps it alive; null empties the slot. The reserved first argument is ignored.
extern "C" HRESULT SetErrorInfo(ULONG, IErrorInfo *perrinfo) {
    if (perrinfo) perrinfo->AddRef();
    IErrorInfo *old = t_errorInfo.info;
    t_errorInfo.info = perrinfo;
    if (old) old->Release();
    return S_OK;
}

extern "C" HRESULT GetErrorInfo(ULONG, IErrorInfo **pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = t_errorInfo.info;
    t_errorInfo.info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}

extern "C" HRESULT CreateErrorInfo(ICreateErrorInfo **pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = new (std::nothrow) ErrorInfo; // owns itself, see Release
    return *pperrinfo ? S_OK : E_OUTOFMEMORY;
}

// ---------------------------------------------------------------- GUID text

extern "C" int StringFromGUID2(REFGUID g, LPOLESTR lpsz, int cchMax) {
    const QString s = automation::guidToString(g);
    // Needs room for the text and its terminator; a short or null buffer gives 0. On success the
    // result counts the terminator.
    if (!lpsz || cchMax < s.size() + 1) return 0;
    std::memcpy(lpsz, s.utf16(), s.size() * sizeof(OLECHAR));
    lpsz[s.size()] = 0;
    return int(s.size()) + 1;
}

extern "C" HRESULT IIDFromString(LPCOLESTR lpsz, IID *lpiid) {
    if (!lpiid) return E_INVALIDARG;
    const auto g = automation::guidFromString(automation::fromOleStr(lpsz));
    // Text that does not parse as a GUID gives CO_E_CLASSSTRING.
    if (!g) return CO_E_CLASSSTRING;
    *lpiid = *g;
    return S_OK;
}

extern "C" HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID *pclsid) {
    if (!pclsid) return E_INVALIDARG;
    const QString s = automation::fromOleStr(lpsz);
    // Text that does not start with a brace is taken as a ProgID and looked up in the registry.
    if (!s.startsWith(QLatin1Char('{'))) return CLSIDFromProgID(lpsz, pclsid);
    return IIDFromString(lpsz, pclsid);
}
