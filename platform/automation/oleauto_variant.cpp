// VARIANT: initialising, clearing, copying and coercion between types.

#include "oleauto_p.h"
#include "variant.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

using automation::detail::elementSize;
using automation::detail::isValidVartype;

// Resets to VT_EMPTY and zeroes the payload. llVal covers the first eight bytes, and clearing the
// record-info pointer also zeroes the second pointer of the value area, which on 64-bit builds
// lies past llVal. A null argument is ignored.
extern "C" void VariantInit(VARIANTARG *pvarg) {
    if (!pvarg) return;
    pvarg->vt = VT_EMPTY;
    pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
    pvarg->llVal = 0;
    pvarg->brecVal.pRecInfo = nullptr;
}

extern "C" HRESULT VariantClear(VARIANTARG *pvarg) {
    if (!pvarg) return E_INVALIDARG;
    const VARTYPE vt = pvarg->vt;
    // An unknown type returns before anything is freed, so the variant is left as it was.
    if (!isValidVartype(vt)) return DISP_E_BADVARTYPE;
    // A by-reference variant does not own what it points at, so only the reference itself is
    // dropped.
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            if (HRESULT hr = SafeArrayDestroy(pvarg->parray); FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            if (pvarg->punkVal) pvarg->punkVal->Release();
        }
    }
    // Resetting after freeing makes a second clear of the same variant a no-op rather than a
    // second free.
    VariantInit(pvarg);
    return S_OK;
}

extern "C" HRESULT VariantCopy(VARIANTARG *pvargDest, const VARIANTARG *pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    // Self-copy must return here, because clearing the destination below would otherwise free the
    // very resources being copied.
    if (pvargDest == pvargSrc) return S_OK;
    if (!isValidVartype(pvargSrc->vt)) return DISP_E_BADVARTYPE;
    // The bitwise copy comes first. The branches then replace owned parts: a BSTR or array is
    // duplicated and an interface gets one more reference. By-reference values stay shallow.
    VARIANT tmp = *pvargSrc;
    if (!(tmp.vt & VT_BYREF)) {
        if (tmp.vt & VT_ARRAY) {
            if (HRESULT hr = SafeArrayCopy(pvargSrc->parray, &tmp.parray); FAILED(hr)) return hr;
        } else if (tmp.vt == VT_BSTR) {
            if (BSTR b = pvargSrc->bstrVal) {
                // Copying by SysStringLen keeps embedded nulls and the exact length; a null BSTR
                // stays null.
                tmp.bstrVal = SysAllocStringLen(b, SysStringLen(b));
                if (!tmp.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (tmp.vt == VT_DISPATCH || tmp.vt == VT_UNKNOWN) {
            if (tmp.punkVal) tmp.punkVal->AddRef();
        }
    }
    // The destination is cleared only after the copy has succeeded, so any earlier failure leaves
    // it untouched. If the clear itself fails, the fresh copy is released so it does not leak.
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
    // A by-reference VARIANT is followed one level only; an inner variant that is itself by
    // reference is rejected.
    if (vt == VT_VARIANT) {
        const VARIANT *inner = pvargSrc->pvarVal;
        if (inner->vt & VT_BYREF) return E_INVALIDARG;
        if (HRESULT hr = VariantCopy(&tmp, inner); FAILED(hr)) return hr;
    } else {
        // vt keeps VT_ARRAY when it is set, so VT_BYREF|VT_ARRAY|VT_I4 becomes VT_ARRAY|VT_I4
        // holding a copied array.
        tmp.vt = vt;
        if (vt & VT_ARRAY) {
            if (HRESULT hr = SafeArrayCopy(*pvargSrc->pparray, &tmp.parray); FAILED(hr)) return hr;
        } else if (vt == VT_BSTR) {
            BSTR b = *pvargSrc->pbstrVal;
            tmp.bstrVal = b ? SysAllocStringLen(b, SysStringLen(b)) : nullptr;
            if (b && !tmp.bstrVal) return E_OUTOFMEMORY;
        } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
            tmp.punkVal = *pvargSrc->ppunkVal;
            if (tmp.punkVal) tmp.punkVal->AddRef();
        } else {
            // Plain scalars are copied byte for byte into the union, elementSize(vt) bytes, for
            // example 2 for VT_I2.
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

// Flag bit that textOf checks to spell booleans as words.
constexpr USHORT VARIANT_ALPHABOOL = 0x2;
// Currency holds its value times 10000 in a 64-bit integer, so int64 12345 means 1.2345.
constexpr double kCurrencyScale = 10000.0;

// Whole-text number, user's regional form first, then the invariant form.
bool parseNumber(const QString &text, double *out) {
    bool ok = false;
    // The user's locale is tried first, then the C locale with '.' as the decimal point. Both see
    // trimmed text, and an infinite or NaN result counts as failure.
    double d = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) d = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(d)) return false;
    *out = d;
    return true;
}

// Numeric reading of a scalar variant (no by-reference, no array).
HRESULT numberOf(const VARIANT &v, double *d, int64_t *i, bool *isInt) {
    *isInt = false;
    // Integer kinds set *i and fall out of the switch to set *isInt and *d. Floating, date,
    // currency and string kinds return early with only *d set and *isInt false. VT_EMPTY reads as
    // integer zero.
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
        // Above INT64_MAX the value cannot fit in *i, so it travels through *d as a non-integer;
        // for example 2^63 becomes 9223372036854775808.0.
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

// Integer input is checked exactly against T's range, and the positive test goes through uint64_t
// so that T = ULONGLONG compares without overflow. For example, i = 300 to BYTE gives
// DISP_E_OVERFLOW, and so does i = -1 to USHORT, whose minimum is 0.
template <class T> HRESULT toInteger(double d, int64_t i, bool isInt, T *out) {
    if (isInt) {
        if (i < int64_t(std::numeric_limits<T>::min()) ||
            (i > 0 && uint64_t(i) > uint64_t(std::numeric_limits<T>::max())))
            return DISP_E_OVERFLOW;
        *out = static_cast<T>(i);
        return S_OK;
    }
    if (!std::isfinite(d)) return DISP_E_OVERFLOW;
    // The range check applies to the rounded value, so 255.4 fits BYTE but 255.5 (which rounds to
    // 256) overflows. 3.5 rounds to 4.
    const double r = std::nearbyint(d); // halves to even
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        return DISP_E_OVERFLOW;
    *out = static_cast<T>(r);
    return S_OK;
}

// Produces the text that coerce stores for a VT_BSTR target. *ok turns false only for kinds that
// numberOf cannot read.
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
        // Without VARIANT_ALPHABOOL, true becomes "-1", which matches its numeric value.
        return v.boolVal ? QStringLiteral("-1") : QStringLiteral("0");
    case VT_R4:
        // Seven significant digits in 'g' form, so 0.1f prints as 0.1 rather than 0.100000001.
        return QString::number(double(v.fltVal), 'g', 7);
    case VT_R8:
        return QString::number(v.dblVal, 'g', 15);
    case VT_DATE: {
        // A date counts days since midnight on 1899-12-30, with the fraction as the time of day,
        // rounded to the millisecond. For example, 1.5 gives 1899-12-31 12:00:00.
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
        // Large VT_UI8 values were carried as doubles; printing ullVal keeps all their digits
        // instead of 15.
        if (v.vt == VT_UI8) return QString::number(v.ullVal);
        return QString::number(d, 'g', 15);
    }
    }
    *ok = false;
    return {};
}

// out is reset first and its vt is set only on success, so after any failure the caller sees
// VT_EMPTY even if a union field was partly written. Checks run in this order: same type, arrays,
// null and error, interfaces, text, then numbers.
HRESULT coerce(VARIANT *out, const VARIANT &src, USHORT flags, VARTYPE vt) {
    VariantInit(out);
    if (src.vt == vt) return VariantCopy(out, &src);
    if ((vt & VT_ARRAY) || (src.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    if (vt == VT_EMPTY) return src.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
    if (src.vt == VT_NULL || vt == VT_NULL || vt == VT_ERROR || src.vt == VT_ERROR)
        return DISP_E_TYPEMISMATCH;

    // Empty converts to a null interface pointer. Any other source must already be an interface
    // and is queried for the wanted one, so the result holds its own reference.
    if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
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

    // Only the words True and False are read here, trimmed and in any case, and length 4 tells
    // "true" from "false". Other text falls through to number parsing, so "0" gives false and "2"
    // gives true.
    if (vt == VT_BOOL && src.vt == VT_BSTR) {
        const QString s = automation::fromBSTR(src.bstrVal).trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            out->vt = VT_BOOL;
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
        // Any nonzero value gives VARIANT_TRUE; both 0.0 and -0.0 give false.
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
        // Values beyond float's finite range fail instead of becoming infinity.
        if (std::fabs(d) > double(FLT_MAX)) return DISP_E_OVERFLOW;
        out->fltVal = static_cast<float>(d);
        break;
    case VT_R8:
    case VT_DATE:
        out->dblVal = d;
        break;
    case VT_CY: {
        // The value is scaled and rounded: 1.23456 becomes 12345.6, which is stored as 12346. The
        // negated test below also rejects NaN.
        const double scaled = std::nearbyint(d * kCurrencyScale);
        if (!(std::fabs(scaled) < 9.2e18)) return DISP_E_OVERFLOW;
        out->cyVal.int64 = static_cast<LONGLONG>(scaled);
        break;
    }
    default:
        // Target kinds not listed here, such as VT_VARIANT, are rejected.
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
    if (vt & VT_BYREF) return DISP_E_BADVARTYPE;
    // VT_EMPTY is accepted as a target whatever isValidVartype says of it; by-reference targets
    // are refused.
    if (!isValidVartype(vt) && vt != VT_EMPTY) return DISP_E_BADVARTYPE;
    VARIANT src;
    VariantInit(&src);
    // The source is dereferenced into a private copy first, so by-reference sources convert from
    // what they point at. The result is also built apart from pvargDest, so source and destination
    // may be the same variant: it is cleared only after coerce has succeeded.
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
