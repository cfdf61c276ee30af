#pragma once
// Helpers for components that implement IDispatch by hand: name look-up,
// argument binding and error reporting.

#include "oleauto.h"
#include "variant.h"

#include <QString>
#include <span>
#include <vector>

namespace automation {

// What a member answers to in Invoke.
enum DispKind : unsigned {
    DispGet = 1,
    DispPut = 2,
    DispProperty = DispGet | DispPut,
    DispSub = 4,      // a method without a result
    DispFunction = 8, // a method with a result; a property get reaches it too
};

struct DispMember {
    const char16_t *name;
    DISPID id;
    unsigned kinds;                  // DispKind flags
    VARTYPE type = VT_EMPTY;         // a put's value and a method's parameter are coerced to it
    const char16_t *param = nullptr; // name of a method's one parameter, when it has one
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

enum class DispFace { Get, Put, Method };

// One Invoke call on a member of a table: the face the call's flags ask for,
// its one argument coerced to the member's type, and room for its result.
struct DispCall {
    // Unknown members and faces the member lacks answer DISP_E_MEMBERNOTFOUND.
    HRESULT bind(std::span<const DispMember> members, DISPID id, WORD flags,
                 const DISPPARAMS *params, UINT *puArgErr);
    // After a successful call: the result, when the face has one, goes to the
    // caller; the caller's variant is emptied otherwise.
    void answer(VARIANT *pVarResult);

    DispFace face = DispFace::Get;
    Variant arg;
    Variant result;

private:
    bool m_returns = false;
};

// HRESULT of a component's run-time error number (facility CONTROL).
HRESULT ErrorHResult(int number);
// Leaves the description in the thread's error information and returns hr.
HRESULT ReportError(REFIID iid, const QString &source, const QString &description, HRESULT hr);
// Fills a caller's EXCEPINFO (when given) for a DISP_E_EXCEPTION answer.
void FillExcepInfo(EXCEPINFO *info, const QString &source, const QString &description,
                   HRESULT scode);
// A failed call as Invoke answers it: DISP_E_EXCEPTION, with the description
// the call left in the thread's error information (which stays there for
// callers that look) or else the code alone.
HRESULT DispException(EXCEPINFO *info, const QString &source, HRESULT hr);

} // namespace automation
