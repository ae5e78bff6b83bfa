// The PNG writer's one step over an open stream, for pngfile.cc and its tests
// (a stream whose close fails).
#ifndef HOST_PNGFILE_INTERNAL_H_
#define HOST_PNGFILE_INTERNAL_H_

#include <cstdio>
#include <string>

#include "host/hostframe.h"

namespace host {

// Encodes the frame into `file` and closes it, whatever the encoding gave;
// false (with the reason in `error` when given) when the encoding, a write
// or the close failed.
[[nodiscard]] bool EncodeAndClose(FILE* file, const HostFrame& frame, std::string* error);

}  // namespace host

#endif  // HOST_PNGFILE_INTERNAL_H_
