#include "host/jobfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/clipsource.h"
#include "host/jobconsole.h"
#include "host/jobdata.h"
#include "host/joboutputs.h"

namespace host {
namespace {

struct NamedInput {
  std::string what;  // "the clip", "the resource file", ...
  std::string path;
  struct stat st;
};

struct NamedOutput {
  const char* what;  // the words before the path in "cannot write ..."
  const std::string* path;
  bool makes_folder;  // one missing folder level is made for it
  bool in_place;      // an existing file is written over, not replaced
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The input that `st` is, or null. Only files and FIFOs count: a device
// (a terminal, /dev/null) is read and written in place, and writing it
// destroys nothing the job reads.
const NamedInput* InputAt(const struct stat& st, const std::vector<NamedInput>& inputs) {
  for (const NamedInput& input : inputs) {
    if ((S_ISREG(input.st.st_mode) || S_ISFIFO(input.st.st_mode)) && SameFile(st, input.st)) return &input;
  }
  return nullptr;
}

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

// Whether the job will be able to write `path`: a device or FIFO, and with
// `in_place` an existing file, is written where it is; any other file is
// made new in its folder (the folder of the file a link names), which with
// `makes_folder` may be one level short. False with the reason.
bool CheckWritable(const std::string& path, bool makes_folder, bool in_place, std::string* why) {
  std::string folder = FolderOf(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      *why = "is a folder";
      return false;
    }
    if (!S_ISREG(st.st_mode) || in_place) {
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

// The input that some PNG file of `pattern` (a frame the job would write)
// already is, or null: the pattern's folder is searched, so that a link of
// another name is found too.
const NamedInput* InputAmongFrames(const RunOptions& options, const std::vector<NamedInput>& inputs,
                                   std::string* name) {
  const std::string first = ExpandFramePattern(options.png, 0);
  const std::string folder = FolderOf(first);
  const size_t slash = options.png.rfind('/');
  const std::string pattern = slash == std::string::npos ? options.png : options.png.substr(slash + 1);
  const size_t pct = pattern.find('%');
  const size_t d = pattern.find('d', pct == std::string::npos ? 0 : pct);
  DIR* dir = pct == std::string::npos || d == std::string::npos ? nullptr : ::opendir(folder.c_str());
  if (dir == nullptr) {
    // No frame names to search (or no folder yet): frame 0's file alone.
    struct stat st {};
    *name = first;
    return ::stat(first.c_str(), &st) == 0 ? InputAt(st, inputs) : nullptr;
  }
  const std::string prefix = pattern.substr(0, pct);
  const std::string suffix = pattern.substr(d + 1);
  // Frames past the clip's end are never written.
  const bool generated = options.in.empty() || options.in.rfind("gen:", 0) == 0;
  const int64_t limit = options.frames >= 0 || !generated ? options.frames : kDefaultGenFrames;
  const NamedInput* found = nullptr;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string file = entry->d_name;
    if (file.size() <= prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    const std::string digits = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const int64_t n = std::stoll(digits);
    if (ExpandFramePattern(pattern, n) != file || options.png_every <= 0 || n % options.png_every != 0 ||
        (limit >= 0 && n >= limit)) {
      continue;
    }
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) continue;
    if ((found = InputAt(st, inputs)) != nullptr) {
      *name = ExpandFramePattern(options.png, n);
      break;
    }
  }
  ::closedir(dir);
  return found;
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

  const NamedOutput outputs[] = {
      {"", &options.out, true, false},
      {"", &options.png, true, false},
      {"the contact sheet ", &options.contact, true, false},
      {"", &options.audio_out, false, false},
      {"the log file ", &options.log_file, true, true},
      {"the notification file ", &options.notifications, false, true},
      {"the truth file ", &options.truth, false, true},
  };
  for (const NamedOutput& output : outputs) {
    if (output.path->empty()) continue;
    const bool png = output.path == &options.png;
    // The PNG files are named by frame 0's.
    const std::string target = png ? ExpandFramePattern(options.png, 0) : *output.path;
    std::string name = target;
    const NamedInput* input = nullptr;
    struct stat st {};
    if (png) {
      input = InputAmongFrames(options, inputs, &name);
    } else if (::stat(target.c_str(), &st) == 0) {
      input = InputAt(st, inputs);
    }
    if (input != nullptr) {
      console->Error() << "cannot write " << output.what << name << ": it is " << input->what << " " << input->path
                       << ", which the job reads\n";
      return false;
    }
    // Checked now, not when the file is written: a contact sheet or PNG
    // file that cannot be made should not cost a whole clip.
    std::string why;
    if (!CheckWritable(target, output.makes_folder, output.in_place, &why)) {
      console->Error() << "cannot write " << output.what << target << ": " << why << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace host
