#include "host/jobfiles.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <json/json.h>

#include "host/browserhost.h"
#include "host/clipsource.h"
#include "host/facescene.h"
#include "host/jobconsole.h"
#include "host/jobdata.h"
#include "host/outputfile.h"

namespace host {
namespace {

struct NamedOutput {
  const char* what;  // the output in words ("the contact sheet")
  bool prefixed;     // "cannot write" says them before the path
  const std::string* path;
  bool makes_folder;  // one missing folder level is made for it
  JobFileTable::Id JobFiles::*id;
};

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

// `path` without its "." parts ("nod4/./f0.png" is "nod4/f0.png"), as the
// system reads it: the folder of nod4/./f%d.png was taken as "nod4/.", one
// level below the missing nod4, and refused where nod4/f%d.png had its
// folder made.
std::string WithoutDotParts(std::string path) {
  for (size_t at = path.find("/./"); at != std::string::npos; at = path.find("/./", at)) path.erase(at, 2);
  return path;
}

// Whether the job will be able to write `target`: a device or FIFO is
// written where it is; a file is made new in its folder (the folder of the
// file a link names, or of the path a link to nothing leads to), which with
// `makes_folder` may be one level short. False with the reason.
bool CheckWritable(const PathTarget& target, bool makes_folder, std::string* why) {
  std::string folder = FolderOf(WithoutDotParts(target.path));
  switch (target.kind) {
    case PathTarget::kFolder:
      *why = "is a folder";
      return false;
    case PathTarget::kUnreachable:
      *why = std::strerror(target.error);
      return false;
    case PathTarget::kDevice:
    case PathTarget::kFifo:
    case PathTarget::kOther:
      if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) == 0) return true;
      *why = std::strerror(errno);
      return false;
    case PathTarget::kFile:
      // A read-only file was replaced by the rename at the end.
      if (!MayReplace(target, why)) return false;
      [[fallthrough]];
    case PathTarget::kLinkToNothing:
      folder = FolderOf(target.target);
      break;
    case PathTarget::kMissing:
      break;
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

// Whether the new file written beside `path` fits its folder's file system:
// a name past its limit would fail at the first write, after the clip ran.
bool NameFits(const std::string& path, std::string* why) {
  const std::string name = FileNameOf(path);
  const std::string folder = FolderOf(path);
  long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // A folder the job makes is on its parent's file system.
  if (most < 0) most = ::pathconf(FolderOf(folder).c_str(), _PC_NAME_MAX);
  if (most < 0) most = NAME_MAX;
  if (name.size() + kPartNameExtra <= static_cast<size_t>(most)) return true;
  *why = "its name of " + std::to_string(name.size()) + " characters is too long: the file system takes " +
         std::to_string(most) + ", and the new file written beside it adds up to " +
         std::to_string(kPartNameExtra);
  return false;
}

// The URL paths of the resource descriptors in `value` (an effect's
// properties, a meta effect's sub-effects too): every object with a string
// "path" beside a "host", as a URL load takes them.
void UrlPaths(const Json::Value& value, std::vector<std::string>* paths) {
  if (value.isArray()) {
    for (const Json::Value& item : value) UrlPaths(item, paths);
    return;
  }
  if (!value.isObject()) return;
  if (value["path"].isString() && value.isMember("host")) paths->push_back(value["path"].asString());
  for (const std::string& member : value.getMemberNames()) UrlPaths(value[member], paths);
}

// An input the job reads, entered in the table once it is readable; false
// after the line saying why it is not.
// `shown`: the path as the user typed it (-, standard input, whose reason
// is its own: a closed one read "Invalid argument").
bool AddReadable(const std::string& what, const std::string& path, const std::string& shown, bool stream,
                 JobFileTable* table, JobConsole* console) {
  struct stat st {};
  std::string why;
  // Every name of standard input, not "-" alone: `--in /dev/stdin <&-`
  // said "Invalid argument" of the /dev/null held in its place.
  const bool standard_input = NamesStandardStream(path, STDIN_FILENO);
  if ((standard_input && !StandardInputReadable(&why)) || (why.empty() && !CheckReadable(path, stream, &st, &why))) {
    console->Error() << "cannot read " << what << " " << shown << ": " << why << "\n";
    return false;
  }
  (void)table->AddInput(what, path, shown == path ? "" : shown);
  return true;
}

// The files the job reads: the clip, the sound, the resource files and the
// face models. A drawing the host makes is no file.
bool AddInputs(const RunOptions& options, JobFileTable* table, JobConsole* console) {
  if (!options.in.empty() && options.in != "none" && options.in.rfind("gen:", 0) != 0 &&
      !AddReadable("the clip", options.in, options.Typed(options.in), true, table, console)) {
    return false;
  }
  if (!options.audio_in.empty() &&
      !AddReadable("the audio file", options.audio_in, options.Typed(options.audio_in), true, table, console)) {
    return false;
  }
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
    if (!AddReadable("the resource file", resource.second, resource.second, false, table, console)) return false;
  }
  if (!options.face_finder.empty() &&
      !AddReadable("the face model", options.face_finder, options.face_finder, false, table, console)) {
    return false;
  }
  return options.face_landmarker.empty() ||
         AddReadable("the face model", options.face_landmarker, options.face_landmarker, false, table, console);
}

// A picture or sound the chain loads from --www is read while the job
// runs; an output onto it would replace it under the load. Not checked for
// being readable: a load that fails is the module's to report.
void AddServedFiles(const RunOptions& options, JobFileTable* table) {
  std::vector<std::string> url_paths;
  for (const EffectSpec& spec : options.effects) UrlPaths(spec.properties, &url_paths);
  UrlPaths(options.each_frame, &url_paths);
  for (const std::string& url_path : url_paths) {
    std::string served;
    if (ServedFile(options.www, url_path, &served)) (void)table->AddInput("the served file", served);
  }
}

// The most frames the job can write (-1: no end known). Frames past the
// clip's end are never written. A clip file's length is known by its size
// (at most); only a pipe without --frames has no end here. The name-length
// check of a 3-frame clip's PNG files took frame 2^63-1's name, and refused
// names that fit.
int64_t FrameLimit(const RunOptions& options) {
  const bool generated = options.in.empty() || options.in.rfind("gen:", 0) == 0;
  const int64_t by_size = generated || options.in == "none" ? -1 : ClipFileFrames(options.in);
  int64_t frame_limit = options.in == "none" ? 0 : generated && options.frames < 0 ? kDefaultGenFrames : options.frames;
  if (by_size >= 0 && (frame_limit < 0 || by_size < frame_limit)) frame_limit = by_size;
  return frame_limit;
}

// The outputs of `options`, in the order they are entered and checked.
std::vector<NamedOutput> NamedOutputs(const RunOptions& options) {
  return {
      {"the clip", false, &options.out, true, &JobFiles::out},
      {"the PNG file", false, &options.png, true, &JobFiles::png},
      {"the contact sheet", true, &options.contact, true, &JobFiles::contact},
      {"the audio", false, &options.audio_out, false, &JobFiles::audio_out},
      {"the log file", true, &options.log_file, true, &JobFiles::log},
      {"the notification file", true, &options.notifications, false, &JobFiles::notifications},
      {"the truth file", true, &options.truth, false, &JobFiles::truth},
  };
}

// One output entered in the table and checked now, not when the file is
// written: a contact sheet or PNG file that cannot be made should not cost a
// whole clip. False after the line saying why.
bool AddOutput(const RunOptions& options, const NamedOutput& output, int64_t frame_limit, JobFiles* files,
               JobConsole* console) {
  JobFileTable& table = files->table;
  const bool png = output.path == &options.png;
  std::string why;
  const JobFileTable::Id id = png ? table.AddFrames(output.what, options.png, options.png_every, frame_limit, &why)
                                  : table.AddOutput(output.what, *output.path, output.prefixed, &why,
                                                    options.Typed(*output.path) == "-" ? "-" : "");
  if (id < 0) {
    console->Error() << why << "\n";
    return false;
  }
  files->*output.id = id;
  // The PNG files are made where frame 0's is; the longest of their names
  // is the last frame's.
  const PathTarget target = table.Target(id);
  const std::string longest = !png ? target.path
                              : frame_limit > 0 ? ExpandFramePattern(options.png, frame_limit - 1)
                                                : ExpandFramePattern(options.png, INT64_MAX);
  // A name of the pattern that is a folder now: found here, not once the
  // frames reach it (the clip ran up to that frame, then the job failed).
  if (png) {
    for (const PathTarget& frame : table.FramesPresent(id)) {
      if (frame.kind == PathTarget::kFolder) {
        console->Error() << "cannot write " << frame.path << ": is a folder\n";
        return false;
      }
      if (!MayReplace(frame, &why)) {
        console->Error() << "cannot write " << frame.path << ": " << why << "\n";
        return false;
      }
    }
  }
  if (!CheckWritable(target, output.makes_folder, &why) ||
      (target.kind != PathTarget::kDevice && target.kind != PathTarget::kFifo && !NameFits(longest, &why))) {
    console->Error() << "cannot write " << (output.prefixed ? std::string(output.what) + " " : "")
                     << (why.rfind("its name", 0) == 0 ? longest
                         : png                            ? target.path
                                                          : options.Typed(*output.path))
                     << ": " << why << "\n";
    return false;
  }
  return true;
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

bool ServedFile(const std::string& root, const std::string& url_path, std::string* file) {
  std::string relative, unused;
  if (!ResolveUrlPath(url_path, &relative, &unused)) return false;
  const std::string folder = root.empty() ? std::string(".") : root;
  *file = relative.empty() ? folder : folder + "/" + relative;
  return true;
}

bool CheckJobFiles(const RunOptions& options, JobFiles* files, JobConsole* console) {
  files->table.set_note_listener(
      [console](const std::string& note) { console->Error() << "warning: " << note << "\n"; });
  if (!AddInputs(options, &files->table, console)) return false;
  AddServedFiles(options, &files->table);
  const int64_t frame_limit = FrameLimit(options);
  for (const NamedOutput& output : NamedOutputs(options)) {
    if (!output.path->empty() && !AddOutput(options, output, frame_limit, files, console)) return false;
  }
  // The summary is written too: `run --in clip.y4m >> clip.y4m` appended it
  // to the clip (the next run found it damaged), `1<> clip.y4m` wrote it over
  // the clip's header, exit 0 both.
  if (options.summary_on_standard_output) {
    std::string why;
    files->summary = files->table.AddOutput("the summary", "/dev/stdout", true, &why, "on standard output");
    if (files->summary < 0) {
      console->Error() << why << "\n";
      return false;
    }
  }
  return true;
}

}  // namespace host
