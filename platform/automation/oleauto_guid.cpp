// GUIDs as text.

#include "oleauto.h"
#include "variant.h"

#include <QString>
#include <cstring>

extern "C" int StringFromGUID2(REFGUID g, LPOLESTR lpsz, int cchMax) {
    const QString s = automation::guidToString(g);
    // The buffer must hold the text plus its terminator. If it is too small or null, the function
    // returns 0 and writes nothing. Otherwise the returned count includes the terminator.
    if (!lpsz || cchMax < s.size() + 1) return 0;
    std::memcpy(lpsz, s.utf16(), s.size() * sizeof(OLECHAR));
    lpsz[s.size()] = 0;
    return int(s.size()) + 1;
}

extern "C" HRESULT IIDFromString(LPCOLESTR lpsz, IID *lpiid) {
    if (!lpiid) return E_INVALIDARG;
    const auto g = automation::guidFromString(automation::fromOleStr(lpsz));
    // If the text does not parse, *lpiid is left untouched.
    if (!g) return CO_E_CLASSSTRING;
    *lpiid = *g;
    return S_OK;
}

extern "C" HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID *pclsid) {
    if (!pclsid) return E_INVALIDARG;
    const QString s = automation::fromOleStr(lpsz);
    // Text that does not start with '{' is treated as a ProgID and resolved through
    // CLSIDFromProgID. Braced text is parsed as a GUID.
    if (!s.startsWith(QLatin1Char('{'))) return CLSIDFromProgID(lpsz, pclsid);
    return IIDFromString(lpsz, pclsid);
}
