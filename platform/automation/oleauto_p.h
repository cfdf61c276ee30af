#pragma once
// Pieces the automation runtime's units share with one another.

#include "oleauto.h"

namespace automation::detail {

// Size of one array element of type vt; 0 for a type arrays cannot hold.
ULONG elementSize(VARTYPE vt);
// Whether vt is a type a VARIANT may carry (with its array and reference bits).
bool isValidVartype(VARTYPE vt);

} // namespace automation::detail
