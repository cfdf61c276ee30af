#pragma once
// Helpers for components that implement IDispatch by hand: name look-up,
// argument binding and error reporting.

#include "oleauto.h"

#include <QString>
#include <span>
#include <vector>

namespace automation {

struct DispMember {
    const char16_t *name;
    DISPID id;
    const char16_t *param = nullptr; // name of the one parameter, when it has one
};

// names[0] is a member, names[1..] its parameter names; letter case is
// ignored. Unknown names get DISPID_UNKNOWN and the call answers
// DISP_E_UNKNOWNNAME.
HRESULT LookupNames(std::span<const DispMember> members, LPOLESTR *names, UINT count, DISPID *ids);

// The arguments of one Invoke call in parameter order. A property put's value
// comes as the named DISPID_PROPERTYPUT argument or as the only positional one.
class DispArgs {
public:
    // paramCount: the member's parameters, a put's value included.
    // namedParams: whether the member accepts its parameters by name.
    HRESULT bind(WORD flags, const DISPPARAMS *params, UINT paramCount, bool namedParams = false);
    // Parameter i coerced to vt (VT_VARIANT: the value itself, read through a
    // reference). On failure *puArgErr names the offending argument.
    HRESULT get(UINT i, VARTYPE vt, VARIANT *out, UINT *puArgErr) const;

private:
    const DISPPARAMS *m_params = nullptr;
    std::vector<UINT> m_slot;
};

// HRESULT of a component's run-time error number (facility CONTROL).
HRESULT ErrorHResult(int number);
// Leaves the description in the thread's error information and returns hr.
HRESULT ReportError(REFIID iid, const QString &source, const QString &description, HRESULT hr);
// Fills a caller's EXCEPINFO (when given) for a DISP_E_EXCEPTION answer.
void FillExcepInfo(EXCEPINFO *info, const QString &source, const QString &description,
                   HRESULT scode);

} // namespace automation
