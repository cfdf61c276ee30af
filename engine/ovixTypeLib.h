#pragma once
// The component's type library as a table: what GetTypeInfo and the
// exported loader describe to hosts.

#include "automation/typeinfo.h"

namespace ovixTypeLib {

const automation::typelib::Library &library();

// Type information of one of the library's types (by GUID), for GetTypeInfo.
HRESULT typeInfo(UINT iTInfo, REFGUID guid, ITypeInfo **ppTInfo);

} // namespace ovixTypeLib
