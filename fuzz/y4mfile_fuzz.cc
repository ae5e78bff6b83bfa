// The host's YUV4MPEG2 reader (run --in and script y4m: sources) over
// arbitrary bytes, read as a file: Open either takes a header it can run
// (a size within 8192 x 8192, 8-bit 4:2:0, a usable rate) or refuses it with
// a reason (and then gives no frames); each frame read whole has the clip's
// size, and reading ends at the file's end or at damage, with a reason for
// the damage.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/hostframe.h"
#include "host/y4mfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One file in memory, rewritten for each input and opened by its path.
  static const int fd = ::memfd_create("y4m_fuzz", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
  if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  host::Y4mReader reader;
  if (!reader.Open(path)) {
    if (reader.error().empty()) std::abort();
    // A refused header leaves no clip to read frames from.
    host::HostFrame none;
    if (reader.Next(&none)) std::abort();
    return 0;
  }
  if (reader.width() < 1 || reader.width() > 8192 || reader.height() < 1 || reader.height() > 8192) std::abort();
  if (reader.rate().num <= 0 || reader.rate().den <= 0) std::abort();
  // The bytes bound the frames: each takes at least its planes.
  const size_t planes = static_cast<size_t>(reader.width()) * reader.height();
  host::HostFrame frame;
  size_t frames = 0;
  while (reader.Next(&frame)) {
    if (frame.width != reader.width() || frame.height != reader.height() || frame.pixels.size() != planes) {
      std::abort();
    }
    if (++frames * planes > size) std::abort();
  }
  return 0;
}
