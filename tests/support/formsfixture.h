#pragma once
// Leaves no window of the component behind between tests.

namespace ovixtest {

// Unloads every loaded window, deletes them and waits until none exists;
// false when one is still alive after 5 s.
bool unloadEveryForm();

} // namespace ovixtest
