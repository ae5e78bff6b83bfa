#include "host/jobfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/clipsource.h"
#include "host/facescene.h"
#include "host/jobconsole.h"
#include "host/jobdata.h"
#include "host/jobfiletable.h"
#include "host/joboutputs.h"

namespace host {
namespace {

struct NamedOutput {
  const char* what;  // the output in words ("the contact sheet")
  bool prefixed;     // "cannot write" says them before the path
  const std::string* path;
  bool makes_folder;  // one missing folder level is made for it
};

// The folder of `path` ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  return parent.empty() ? "." : parent;
}

// Whether a new file can be made in `folder`; false with the reason.
bool CanMakeFileIn(const std::string& folder, std::string* why) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = folder + " is not a folder";
    return false;
  }
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

// Whether the job will be able to write `path`: a device or FIFO is written
// where it is; a file is made new in its folder (the folder of the file a link names), which with
// `makes_folder` may be one level short. False with the reason.
bool CheckWritable(const std::string& path, bool makes_folder, std::string* why) {
  std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *why = "is a folder";
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
      *why = std::strerror(errno);
      return false;
    }
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (!error) folder = real.parent_path().string();
  }
  struct stat folder_st {};
  if (::stat(folder.c_str(), &folder_st) != 0 && errno == ENOENT) {
    const std::string grandparent = FolderOf(folder);
    if (!makes_folder || ::stat(grandparent.c_str(), &folder_st) != 0 || !S_ISDIR(folder_st.st_mode)) {
      *why = "the folder " + (makes_folder ? grandparent : folder) + " does not exist";
      return false;
    }
    return CanMakeFileIn(grandparent, why);
  }
  return CanMakeFileIn(folder, why);
}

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
  JobFileTable table;
  auto add = [&](const std::string& what, const std::string& path, bool stream) {
    struct stat st {};
    std::string why;
    if (!CheckReadable(path, stream, &st, &why)) {
      console->Error() << "cannot read " << what << " " << path << ": " << why << "\n";
      return false;
    }
    (void)table.AddInput(what, path);
    return true;
  };
  if (!options.in.empty() && options.in != "none" && options.in.rfind("gen:", 0) != 0 &&
      !add("the clip", options.in, true)) {
    return false;
  }
  if (!options.audio_in.empty() && !add("the audio file", options.audio_in, true)) return false;
  for (const auto& resource : options.resources) {
    if (HostDrawing(resource.second, nullptr)) continue;
    // A drawing's name misspelt, not a file: say what the host draws.
    struct stat st {};
    if (resource.second.rfind("draw:", 0) == 0 && ::stat(resource.second.c_str(), &st) != 0) {
      console->Error() << "cannot read the resource file " << resource.second << ": the host draws no "
                       << resource.second.substr(5) << " (it draws " << HostDrawingNames()
                       << ") and no file has that name\n";
      return false;
    }
    if (!add("the resource file", resource.second, false)) return false;
  }
  if (!options.face_finder.empty() && !add("the face model", options.face_finder, false)) return false;
  if (!options.face_landmarker.empty() && !add("the face model", options.face_landmarker, false)) return false;

  // Frames past the clip's end are never written; a file's length is known
  // only once it is read, so a clip file without --frames has no end here.
  const bool generated = options.in.empty() || options.in.rfind("gen:", 0) == 0;
  const int64_t frame_limit = options.in == "none"                     ? 0
                              : options.frames >= 0 || !generated      ? options.frames
                                                                       : kDefaultGenFrames;
  const NamedOutput outputs[] = {
      {"the clip", false, &options.out, true},
      {"the PNG file", false, &options.png, true},
      {"the contact sheet", true, &options.contact, true},
      {"the audio", false, &options.audio_out, false},
      {"the log file", true, &options.log_file, true},
      {"the notification file", true, &options.notifications, false},
      {"the truth file", true, &options.truth, false},
  };
  for (const NamedOutput& output : outputs) {
    if (output.path->empty()) continue;
    const bool png = output.path == &options.png;
    std::string why;
    const JobFileTable::Id id =
        png ? table.AddFrames(output.what, options.png, options.png_every, frame_limit, &why)
            : table.AddOutput(output.what, *output.path, output.prefixed, &why);
    if (id < 0) {
      console->Error() << why << "\n";
      return false;
    }
    // Checked now, not when the file is written: a contact sheet or PNG
    // file that cannot be made should not cost a whole clip. The PNG files
    // are named by frame 0's.
    const std::string target = png ? ExpandFramePattern(options.png, 0) : *output.path;
    if (!CheckWritable(target, output.makes_folder, &why)) {
      console->Error() << "cannot write " << (output.prefixed ? std::string(output.what) + " " : "") << target
                       << ": " << why << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace host
