/*
 * Implements the shared parts of IDispatch for objects described by a static member table.
 * LookupNames answers GetIDsOfNames by matching names to members and to a member's one parameter.
 * DispCall::bind picks the face the call's flags ask for, then uses DispArgs to map DISPPARAMS
 * onto the member's single parameter, coerced to its declared type. The error helpers turn a
 * failed call into DISP_E_EXCEPTION with a filled EXCEPINFO, taking the description from the
 * thread's error information.
 */
#include "dispatch.h"

#include "variant.h"

#include <algorithm>
#include <limits>

namespace automation {

namespace {
// Marks a parameter slot that no argument has filled yet.
constexpr UINT kNone = std::numeric_limits<UINT>::max();
}

HRESULT LookupNames(std::span<const DispMember> members, LPOLESTR *names, UINT count, DISPID *ids) {
    // A non-zero count needs a names array; a zero count succeeds and writes nothing.
    if (!ids || (count && !names)) return E_INVALIDARG;
    if (count == 0) return S_OK;
    HRESULT hr = S_OK;
    const DispMember *found = nullptr;
    const QString wanted = fromOleStr(names[0]);
    // Linear search, first match wins, ignoring letter case.
    for (const DispMember &m : members) {
        if (wanted.compare(QString::fromUtf16(m.name), Qt::CaseInsensitive) == 0) {
            found = &m;
            break;
        }
    }
    ids[0] = found ? found->id : DISPID_UNKNOWN;
    if (!found) hr = DISP_E_UNKNOWNNAME;
    // A member's only parameter name maps to DISPID 0, the index DispArgs::bind uses for named
    // arguments. Any other name, or any name when the member is unknown, gets DISPID_UNKNOWN. The
    // call then reports DISP_E_UNKNOWNNAME while still filling the ids it knows.
    for (UINT i = 1; i < count; ++i) {
        const bool known = found && found->param &&
                           fromOleStr(names[i]).compare(QString::fromUtf16(found->param),
                                                        Qt::CaseInsensitive) == 0;
        ids[i] = known ? 0 : DISPID_UNKNOWN;
        if (!known) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispArgs::bind(WORD flags, const DISPPARAMS *params, UINT paramCount, bool namedParams) {
    static const DISPPARAMS none{nullptr, nullptr, 0, 0};
    // A null DISPPARAMS is treated as a call with no arguments.
    if (!params) params = &none;
    m_params = params;
    if (params->cNamedArgs > params->cArgs || (params->cArgs && !params->rgvarg) ||
        (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;
    // m_slot[p] becomes the rgvarg index that supplies parameter p.
    m_slot.assign(paramCount, kNone);
    // Cannot wrap, because cNamedArgs > cArgs was refused above.
    const UINT positional = params->cArgs - params->cNamedArgs;
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    UINT positionalParams = paramCount;
    for (UINT k = 0; k < params->cNamedArgs; ++k) {
        const DISPID id = params->rgdispidNamedArgs[k];
        // A put's value named DISPID_PROPERTYPUT fills the last parameter and takes that slot away
        // from positional arguments. For example, cArgs 1 with one named argument and paramCount 1
        // gives m_slot[0] = 0 and leaves no positional room.
        if (put && id == DISPID_PROPERTYPUT && paramCount > 0) {
            m_slot[paramCount - 1] = k;
            positionalParams = paramCount - 1;
        } else if (!put && namedParams && id >= 0 && UINT(id) < paramCount) {
            if (m_slot[UINT(id)] != kNone) return DISP_E_PARAMNOTFOUND;
            m_slot[UINT(id)] = k;
        } else if (put || !namedParams) {
            return id == DISPID_PROPERTYPUT ? DISP_E_PARAMNOTFOUND : DISP_E_NONAMEDARGS;
        } else {
            return DISP_E_PARAMNOTFOUND;
        }
    }
    if (positional > positionalParams) return DISP_E_BADPARAMCOUNT;
    // Positional arguments come last in rgvarg, in reverse order.
    for (UINT i = 0; i < positional; ++i) {
        if (m_slot[i] != kNone) return DISP_E_PARAMNOTFOUND;
        m_slot[i] = params->cArgs - 1 - i;
    }
    // Every parameter must get an argument; nothing here is optional.
    for (UINT s : m_slot)
        if (s == kNone) return DISP_E_BADPARAMCOUNT;
    return S_OK;
}

HRESULT DispArgs::get(UINT i, VARTYPE vt, VARIANT *out, UINT *puArgErr) const {
    if (i >= m_slot.size()) return DISP_E_BADPARAMCOUNT;
    const UINT slot = m_slot[i];
    const VARIANT *arg = &m_params->rgvarg[slot];
    // VT_VARIANT keeps the argument's own type and only reads through a reference. Any other type
    // goes through VariantChangeType with no flags, so a boolean coerced to text becomes "-1" or
    // "0".
    HRESULT hr = vt == VT_VARIANT ? VariantCopyInd(out, arg) : VariantChangeType(out, arg, 0, vt);
    if (FAILED(hr)) {
        // puArgErr receives the rgvarg index, as IDispatch reports it, not the parameter index.
        if (puArgErr) *puArgErr = slot;
        // Every failure except overflow is reported as a type mismatch.
        if (hr != DISP_E_OVERFLOW) hr = DISP_E_TYPEMISMATCH;
    }
    return hr;
}

HRESULT DispCall::bind(std::span<const DispMember> members, DISPID id, WORD flags,
                       const DISPPARAMS *params, UINT *puArgErr) {
    const auto m = std::find_if(members.begin(), members.end(),
                                [id](const DispMember &x) { return x.id == id; });
    if (m == members.end()) return DISP_E_MEMBERNOTFOUND;
    const bool method = m->kinds & (DispSub | DispFunction);
    const bool function = m->kinds & DispFunction;
    // Order matters. A put flag wins, then a method call, then a property get reaching a function.
    // For example, PROPERTYGET|METHOD on a DispFunction member becomes Method, and the same flags
    // on a plain DispGet member become Get.
    if (flags & DISPATCH_PROPERTYPUT) {
        if (!(m->kinds & DispPut)) return DISP_E_MEMBERNOTFOUND;
        face = DispFace::Put;
    } else if (method && (flags & DISPATCH_METHOD)) {
        face = DispFace::Method;
    } else if (function && (flags & DISPATCH_PROPERTYGET)) {
        face = DispFace::Method;
    } else if ((m->kinds & DispGet) && (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) {
        face = DispFace::Get;
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Gets and functions give a result; subs and puts do not.
    m_returns = face == DispFace::Get || (face == DispFace::Method && function);

    DispArgs args;
    // Only puts and methods that have a named parameter take one argument, and only methods accept
    // it by name.
    const UINT count = face == DispFace::Put || (face == DispFace::Method && m->param) ? 1 : 0;
    if (HRESULT hr = args.bind(flags, params, count, face == DispFace::Method); FAILED(hr))
        return hr;
    // On success the coerced argument is in arg for the object's invoke.
    return count ? args.get(0, m->type, &arg, puArgErr) : S_OK;
}

void DispCall::answer(VARIANT *pVarResult) {
    if (!pVarResult) return;
    // The caller's variant is set empty without being cleared.
    VariantInit(pVarResult);
    if (m_returns) {
        *pVarResult = result;
        VariantInit(&result);
    }
}

HRESULT ErrorHResult(int number) {
    // Numbers 1 to 65535 become failure codes in FACILITY_CONTROL; for example 5 gives 0x800A0005.
    // Zero, negative or larger numbers give E_FAIL.
    if (number > 0 && number <= 0xFFFF) return MAKE_HRESULT(1, FACILITY_CONTROL, number);
    return E_FAIL;
}

HRESULT ReportError(REFIID iid, const QString &source, const QString &description, HRESULT hr) {
    ICreateErrorInfo *create = nullptr;
    // Without an error object nothing is recorded, but hr still comes back.
    if (FAILED(CreateErrorInfo(&create))) return hr;
    BStr src(source);
    BStr text(description);
    create->SetGUID(iid);
    create->SetSource(src.get());
    create->SetDescription(text.get());
    void *info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, &info))) {
        SetErrorInfo(0, static_cast<IErrorInfo *>(info));
        static_cast<IErrorInfo *>(info)->Release();
    }
    create->Release();
    return hr;
}

void FillExcepInfo(EXCEPINFO *info, const QString &source, const QString &description,
                   HRESULT scode) {
    if (!info) return;
    *info = EXCEPINFO{};
    info->bstrSource = allocBSTR(source);
    info->bstrDescription = allocBSTR(description);
    info->scode = scode;
}

HRESULT DispException(EXCEPINFO *info, const QString &source, HRESULT hr) {
    IErrorInfo *error = nullptr;
    // The fallback text shows hr as eight hex digits, for example "Automation error 0x80004005"
    // for E_FAIL.
    QString description =
        QStringLiteral("Automation error 0x%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0'));
    // GetErrorInfo empties the thread's slot, so the object is stored again afterwards for callers
    // that look after Invoke returns.
    if (GetErrorInfo(0, &error) == S_OK) {
        BStr text;
        error->GetDescription(text.out());
        description = text.toString();
        SetErrorInfo(0, error);
        error->Release();
    }
    FillExcepInfo(info, source, description, hr);
    return DISP_E_EXCEPTION;
}

} // namespace automation
