// SAFEARRAY: one-dimensional arrays with lower bound and element type.

#include "oleauto_p.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace automation::detail {

// Returns the bytes each element takes in pvData; BSTR and interface elements are stored as
// pointers. Types not listed, including VT_EMPTY and VT_NULL, return 0, and SafeArrayCreateVector
// refuses those.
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

namespace {

// VT_VARIANT is deliberately absent: isValidVartype handles it before it reaches this function.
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

} // namespace

bool isValidVartype(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    // Any bit outside the base type, VT_ARRAY and VT_BYREF makes vt invalid.
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return false;
    // A bare VT_VARIANT is rejected; VT_ARRAY|VT_VARIANT and VT_BYREF|VT_VARIANT pass. For
    // example, VT_ARRAY|VT_BSTR is valid, while VT_BYREF|VT_NULL fails on the next lines.
    if (base == VT_VARIANT) return (vt & (VT_ARRAY | VT_BYREF)) != 0;
    if ((vt & VT_ARRAY) && (base == VT_EMPTY || base == VT_NULL)) return false;
    if ((vt & VT_BYREF) && (base == VT_EMPTY || base == VT_NULL)) return false;
    return isValidBaseType(base);
}

} // namespace automation::detail

using automation::detail::elementSize;

namespace {

// The element type is kept in the four bytes before the descriptor.
struct ArrayBlock {
    // The padding puts vt directly against sa. Because calloc zeroes the block, the padding is
    // zero.
    uint32_t reserved[3];
    uint32_t vt;
    SAFEARRAY sa;
};

// Finds the enclosing block by subtracting the offset of sa. This is only valid for descriptors
// made by SafeArrayCreateVector, which is the only place blocks are allocated.
ArrayBlock *blockOf(SAFEARRAY *psa) {
    return reinterpret_cast<ArrayBlock *>(reinterpret_cast<char *>(psa) - offsetof(ArrayBlock, sa));
}

// These flags choose how the clear, copy, get and put code handles elements: free a BSTR, Release
// an interface, VariantClear a VARIANT, or treat the element as plain bytes when the value is 0.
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
    // The product is formed in size_t, so on 64-bit targets it cannot wrap at 32 bits.
    return static_cast<char *>(psa->pvData) + static_cast<size_t>(i) * psa->cbElements;
}

// The element's resource is released and the slot is left null, or left empty for a VARIANT.
void clearElement(SAFEARRAY *psa, void *p) {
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
    // Only the first index is read, because arrays are one-dimensional. The subtraction is done in
    // 64 bits so extreme values cannot overflow. With lower bound 1 and 3 elements, index 3 gives
    // offset 2, while index 4 and index 0 are out of range.
    const int64_t off = int64_t(rgIndices[0]) - psa->rgsabound[0].lLbound;
    if (off < 0 || off >= int64_t(psa->rgsabound[0].cElements)) return DISP_E_BADINDEX;
    *pos = static_cast<ULONG>(off);
    return S_OK;
}

} // namespace

extern "C" SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND *rgsabound) {
    // Any dimension count other than 1, or missing bounds, yields null.
    if (cDims != 1 || !rgsabound) return nullptr;
    return SafeArrayCreateVector(vt, rgsabound[0].lLbound, rgsabound[0].cElements);
}

extern "C" SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    const ULONG size = elementSize(vt);
    if (size == 0) return nullptr;
    // Guards the total byte count against overflow. With 8-byte elements, more than 0x1FFFFFFF
    // elements are refused.
    if (cElements > std::numeric_limits<ULONG>::max() / size) return nullptr;
    // calloc leaves cLocks at 0 and pvData at null.
    auto *block = static_cast<ArrayBlock *>(std::calloc(1, sizeof(ArrayBlock)));
    if (!block) return nullptr;
    block->vt = vt;
    SAFEARRAY *psa = &block->sa;
    psa->cDims = 1;
    // FADF_HAVEVARTYPE is always set here, so SafeArrayGetVartype reads block->vt for these
    // arrays.
    psa->fFeatures = FADF_HAVEVARTYPE | featuresOf(vt);
    psa->cbElements = size;
    psa->rgsabound[0].cElements = cElements;
    psa->rgsabound[0].lLbound = lLbound;
    // A zero-length array keeps pvData null.
    if (cElements) {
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
    // A locked array is refused, so a pointer obtained through SafeArrayAccessData stays valid
    // until it is unlocked.
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    // Elements are cleared before their storage is freed, so held BSTRs and interfaces are
    // released rather than leaked.
    if (psa->pvData) {
        for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i)
            clearElement(psa, elementAt(psa, i));
        std::free(psa->pvData);
    }
    // The descriptor lives inside the block, so the whole block is what gets freed.
    std::free(blockOf(psa));
    return S_OK;
}

extern "C" HRESULT SafeArrayGetVartype(SAFEARRAY *psa, VARTYPE *pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    // The branches after this one cover descriptors without FADF_HAVEVARTYPE and infer the type
    // from the ownership flags.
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
    // A null source succeeds and yields a null copy.
    if (!psa) return S_OK;
    VARTYPE vt;
    if (HRESULT hr = SafeArrayGetVartype(psa, &vt); FAILED(hr)) return hr;
    // The copy gets the same type and bounds. Its zeroed storage lets VariantCopy treat each
    // destination as an empty VARIANT.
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
            if (HRESULT hr = VariantCopy(static_cast<VARIANT *>(dst), static_cast<VARIANT *>(src));
                FAILED(hr)) {
                // Destroying the partial copy releases every element already copied before
                // returning the error.
                SafeArrayDestroy(out);
                return hr;
            }
        } else {
            // Plain element types are copied byte for byte.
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
    // Only dimension 1 exists.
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
    // The caller receives its own value: a new BSTR, an AddRef'd interface, a copied VARIANT, or
    // raw bytes.
    if (!pv) return E_INVALIDARG;
    ULONG pos;
    if (HRESULT hr = indexOf(psa, rgIndices, &pos); FAILED(hr)) return hr;
    void *src = elementAt(psa, pos);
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
        // VariantCopy clears its destination first, so pv is initialised to empty so that whatever
        // memory the caller passed is not treated as a value to free.
        VariantInit(static_cast<VARIANT *>(pv));
        return VariantCopy(static_cast<VARIANT *>(pv), static_cast<VARIANT *>(src));
    } else {
        std::memcpy(pv, src, psa->cbElements);
    }
    return S_OK;
}

// For BSTR and interface arrays, pv is the value itself. For VARIANT and plain arrays, pv points
// at the value.
extern "C" HRESULT SafeArrayPutElement(SAFEARRAY *psa, LONG *rgIndices, void *pv) {
    ULONG pos;
    if (HRESULT hr = indexOf(psa, rgIndices, &pos); FAILED(hr)) return hr;
    void *dst = elementAt(psa, pos);
    if (psa->fFeatures & FADF_BSTR) {
        auto b = static_cast<BSTR>(pv);
        // The copy is made before the old string is freed, so a failed allocation leaves the
        // element unchanged.
        BSTR copy = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
        if (b && !copy) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR *>(dst));
        *static_cast<BSTR *>(dst) = copy;
    } else if (psa->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) {
        auto *u = static_cast<IUnknown *>(pv);
        // The new reference is taken before the old one is released, so storing the same pointer
        // again is harmless.
        if (u) u->AddRef();
        IUnknown *old = *static_cast<IUnknown **>(dst);
        *static_cast<IUnknown **>(dst) = u;
        if (old) old->Release();
    } else if (psa->fFeatures & FADF_VARIANT) {
        if (!pv) return E_INVALIDARG;
        // VariantCopy releases the element's previous contents before copying.
        return VariantCopy(static_cast<VARIANT *>(dst), static_cast<VARIANT *>(pv));
    } else {
        if (!pv) return E_INVALIDARG;
        std::memcpy(dst, pv, psa->cbElements);
    }
    return S_OK;
}

extern "C" HRESULT SafeArrayLock(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    // cLocks is a 16-bit counter. It is capped here so it cannot wrap to 0, which would let
    // SafeArrayDestroy free a locked array.
    if (psa->cLocks == 0xFFFFu) return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnlock(SAFEARRAY *psa) {
    if (!psa) return E_INVALIDARG;
    // An unlock with no matching lock is reported instead of wrapping the counter.
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

extern "C" HRESULT SafeArrayAccessData(SAFEARRAY *psa, void **ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    // Each successful call must be paired with SafeArrayUnaccessData, or SafeArrayDestroy will
    // keep returning DISP_E_ARRAYISLOCKED. An empty array yields a null pointer.
    if (HRESULT hr = SafeArrayLock(psa); FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY *psa) {
    return SafeArrayUnlock(psa);
}
