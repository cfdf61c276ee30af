#pragma once
// The tests call the component as a C host does: through the C view of the
// public header, where an object is a pointer to its table of functions.
// Slot order is the host's own reading, so a slot out of order in the
// component shows in the tests.

#define OVIX_CINTERFACE
#include "ovix/qorRTStrDll.h"

using HostData = _cData;
using HostOvix = _iOvix;
