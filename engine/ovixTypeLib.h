#pragma once
// The component's type library as a table: what GetTypeInfo and the
// exported loader describe to hosts.

#include "automation/typeinfo.h"

namespace ovixTypeLib {

const automation::typelib::Library &library();

} // namespace ovixTypeLib
