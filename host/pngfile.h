// Writes a frame as an 8-bit RGBA PNG file with libpng. Returns false (and
// leaves no partial file behind) when the file cannot be written.
#ifndef HOST_PNGFILE_H_
#define HOST_PNGFILE_H_

#include <string>

#include "host/hostframe.h"

namespace host {

[[nodiscard]] bool WritePngFile(const std::string& path, const HostFrame& frame);

}  // namespace host

#endif  // HOST_PNGFILE_H_
