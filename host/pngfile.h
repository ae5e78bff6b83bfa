// PNG files for the host's sinks and inputs, with libpng. WritePngFile writes
// a frame as 8-bit RGB when every pixel is opaque, else as 8-bit RGBA, quickly
// rather than small (a fast zlib setting), and returns false (with the reason in `error` when
// given) when the file cannot be written; a file already at the path stays as
// it was then, and nothing the write did not create is removed. ReadPngFile reads any PNG as 8-bit RGBA
// (as libpng converts it; 8-bit RGB and RGBA in sRGB, the usual kinds, are
// decoded straight into the frame); false for a file that cannot be read or
// decoded, or of more than kMaxPngPixels pixels.
#ifndef HOST_PNGFILE_H_
#define HOST_PNGFILE_H_

#include <cstdint>
#include <string>

#include "host/hostframe.h"

namespace host {

class OutputFile;

inline constexpr int64_t kMaxPngPixels = int64_t{1} << 26;

[[nodiscard]] bool WritePngFile(const std::string& path, const HostFrame& frame,
                                std::string* error = nullptr);
// The same into the new file of `output`, which the caller then commits or
// discards (a job puts its pictures in place only when it ends well).
[[nodiscard]] bool WritePngFile(OutputFile* output, const HostFrame& frame, std::string* error = nullptr);
// The PNG file's bytes in memory, as WritePngFile would write them.
[[nodiscard]] bool EncodePngBytes(const HostFrame& frame, std::string* bytes, std::string* error = nullptr);
[[nodiscard]] bool ReadPngFile(const std::string& path, HostFrame* frame);

}  // namespace host

#endif  // HOST_PNGFILE_H_
