#pragma once
// Creating registered objects, and what a component needs from its host
// process.

#include "oleauto.h"

#include <QString>

namespace automation {

// The component runs its windows on the caller's thread: it uses the host's
// QApplication and makes one when the host has none.
void EnsureApplication();

// Path of the shared library (or program) that holds the given address.
QString moduleFileOf(const void *address);

} // namespace automation

// Looks the ProgID up in the per-user registration, loads the class's library
// and creates an object through its class factory. Failures leave a
// description in the thread's error information.
HRESULT CreateObjectByProgID(const char16_t *progId, REFIID riid, void **ppv);
