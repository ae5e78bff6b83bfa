// stand-in, for tests only: nothing in a deliverable includes this.
// Planned faults of the registry, so that callers' tests can reach the
// paths a real registry takes only when it fails (a full hive, a key
// another process locked). Thread-safe; UseMemoryRegistry and
// UseFileRegistry drop a plan not used yet.
#pragma once

#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

// The next RegSetValueEx (write true) or RegQueryValueEx (write false) of a
// value of that name, under any key, answers code and changes nothing; the
// calls after it act as usual. A new plan replaces one not used yet.
void FailNextValueCall(std::u16string_view name, bool write, LONG code);

}  // namespace win
