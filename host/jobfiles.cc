#include "host/jobfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/jobconsole.h"
#include "host/runjob.h"

namespace host {
namespace {

struct NamedInput {
  std::string what;  // "the clip", "the resource file", ...
  std::string path;
  struct stat st;
};

}  // namespace

bool CheckReadable(const std::string& path, bool stream, struct stat* st, std::string* why) {
  if (::stat(path.c_str(), st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st->st_mode)) {
    *why = "is a folder";
    return false;
  }
  if (S_ISREG(st->st_mode)) {
    // Opened and closed again: the reason comes from the system, as root too.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      *why = std::strerror(errno);
      return false;
    }
    ::close(fd);
    return true;
  }
  if (!stream || !(S_ISCHR(st->st_mode) || S_ISFIFO(st->st_mode))) {
    *why = stream ? "is not a file, a pipe or a device" : "is not a regular file";
    return false;
  }
  // Not opened: opening a FIFO's reading end and closing it again would end
  // the writer waiting on it.
  if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

bool CheckJobFiles(const RunOptions& options, JobConsole* console) {
  std::vector<NamedInput> inputs;
  auto add = [&](const std::string& what, const std::string& path, bool stream) {
    NamedInput input{what, path, {}};
    std::string why;
    if (!CheckReadable(path, stream, &input.st, &why)) {
      console->Error() << "cannot read " << what << " " << path << ": " << why << "\n";
      return false;
    }
    inputs.push_back(input);
    return true;
  };
  if (!options.in.empty() && options.in != "none" && options.in.rfind("gen:", 0) != 0 &&
      !add("the clip", options.in, true)) {
    return false;
  }
  if (!options.audio_in.empty() && !add("the audio file", options.audio_in, true)) return false;
  for (const auto& resource : options.resources) {
    if (resource.second != "draw:sunglasses" && !add("the resource file", resource.second, false)) return false;
  }
  if (!options.face_finder.empty() && !add("the face model", options.face_finder, false)) return false;
  if (!options.face_landmarker.empty() && !add("the face model", options.face_landmarker, false)) return false;

  return true;
}

}  // namespace host
