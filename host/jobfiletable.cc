#include "host/jobfiletable.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace host {
namespace {

struct FileId {
  bool counts = true;   // a regular file, a FIFO, or nothing yet (not a device)
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;  // the absolute path, links followed as far as they lead
};

FileId IdOf(const PathTarget& target) {
  FileId id;
  id.exists = target.kind == PathTarget::kFile || target.kind == PathTarget::kFifo;
  id.counts = id.exists || target.kind == PathTarget::kMissing || target.kind == PathTarget::kLinkToNothing;
  id.dev = target.dev;
  id.ino = target.ino;
  id.resolved = target.target;
  return id;
}

std::string Resolve(const std::string& path) { return IdentifyPath(path).target; }

// One resolved path is one file whether or not it existed when each was
// entered (an output made in place since); a file reached by other paths
// (a hard link) is one by device and inode.
bool Same(const FileId& a, const FileId& b) {
  if (!a.counts || !b.counts) return false;
  if (a.resolved == b.resolved) return true;
  return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

std::string Describe(const FileId& id) {
  if (!id.exists) return id.resolved;
  return "device " + std::to_string(major(id.dev)) + ":" + std::to_string(minor(id.dev)) + ", inode " +
         std::to_string(id.ino);
}

// A frame pattern taken apart: the folder and the text around the number in
// the file's name. `plain` when the number is not in the file's name (a
// pattern such as run%d/f.png): frame 0's path then stands for it.
struct Pattern {
  bool plain = true;
  std::string folder, prefix, suffix, base;
};

Pattern Split(const std::string& pattern) {
  Pattern p;
  const size_t slash = pattern.rfind('/');
  p.base = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  p.folder = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  const size_t pct = p.base.find('%');
  if (pct == std::string::npos || ExpandFramePattern(p.base, 1) == p.base) return p;
  const size_t d = p.base.find('d', pct);
  p.plain = false;
  p.prefix = p.base.substr(0, pct);
  p.suffix = p.base.substr(d + 1);
  return p;
}

// Whether `file` (a name in the pattern's folder) is one the job writes for
// some frame; `*n` is that frame.
bool MakesName(const Pattern& p, const JobFileTable::Entry& entry, const std::string& file, int64_t* n) {
  if (file.size() <= p.prefix.size() + p.suffix.size() || file.compare(0, p.prefix.size(), p.prefix) != 0 ||
      file.compare(file.size() - p.suffix.size(), p.suffix.size(), p.suffix) != 0) {
    return false;
  }
  std::string digits = file.substr(p.prefix.size(), file.size() - p.prefix.size() - p.suffix.size());
  // A %Nd pattern pads with spaces.
  digits.erase(0, std::min(digits.find_first_not_of(' '), digits.size()));
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *n = std::stoll(digits);
  // Frames past the clip's end, or between every n-th, are never written.
  return ExpandFramePattern(p.base, *n) == file && entry.every > 0 && *n % entry.every == 0 &&
         (entry.limit < 0 || *n < entry.limit);
}

// The name of `plain`'s file among the pattern's frames, by its resolved
// path (a file not made yet) or by device and inode (a link of another name
// in the pattern's folder); empty when it is none of them.
std::string FrameMatching(const JobFileTable::Entry& frames, const FileId& plain) {
  const Pattern p = Split(frames.path);
  if (!plain.counts) return "";
  const std::string folder = Resolve(p.folder);
  const std::filesystem::path resolved(plain.resolved);
  int64_t n = 0;
  if (resolved.parent_path().string() == folder && MakesName(p, frames, resolved.filename().string(), &n)) {
    return ExpandFramePattern(frames.path, n);
  }
  if (!plain.exists) return "";
  DIR* dir = ::opendir(p.folder.c_str());
  if (dir == nullptr) return "";
  std::string found;
  while (const dirent* item = ::readdir(dir)) {
    struct stat st {};
    if (!MakesName(p, frames, item->d_name, &n) || ::fstatat(::dirfd(dir), item->d_name, &st, 0) != 0) continue;
    if (st.st_dev == plain.dev && st.st_ino == plain.ino) {
      found = ExpandFramePattern(frames.path, n);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// A pattern whose number is not in the file's name is taken as frame 0's file.
bool ActsPlain(const JobFileTable::Entry& entry) { return !entry.frames || Split(entry.path).plain; }

std::string PlainPath(const JobFileTable::Entry& entry) {
  return entry.frames ? ExpandFramePattern(entry.path, 0) : entry.path;
}

}  // namespace

std::string ExpandFramePattern(const std::string& pattern, int64_t n) {
  const size_t pct = pattern.find('%');
  if (pct == std::string::npos) return pattern;
  size_t end = pct + 1;
  int digits = 0;
  // %0Nd pads with zeros, %Nd with spaces, as printf does.
  const bool zeros = end < pattern.size() && pattern[end] == '0';
  if (zeros) ++end;
  while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end]))) {
    digits = std::min(digits * 10 + (pattern[end] - '0'), 1000);
    ++end;
  }
  if (end >= pattern.size() || pattern[end] != 'd') return pattern;
  char number[32];
  std::snprintf(number, sizeof(number), zeros ? "%0*lld" : "%*lld", std::min(digits, 12), static_cast<long long>(n));
  return pattern.substr(0, pct) + number + pattern.substr(end + 1);
}

JobFileTable::Clash JobFileTable::FindClash(const Entry& entry) const {
  // The entry's side is the same against every other: worked out once.
  Clash clash;
  const bool entry_plain = ActsPlain(entry);
  const FileId entry_id = entry_plain ? IdOf(entry.target) : FileId();
  const Pattern entry_pattern = entry_plain ? Pattern() : Split(entry.path);
  for (const Entry& other : entries_) {
    if (other.id == entry.id && entry.id >= 0) continue;
    clash.own_name = PlainPath(entry);
    clash.name = PlainPath(other);
    const bool other_plain = ActsPlain(other);
    if (entry_plain && other_plain) {
      if (Same(entry_id, IdOf(other.target))) {
        clash.identity = Describe(entry_id);
        clash.other = &other;
        return clash;
      }
    } else if (entry_plain || other_plain) {
      const Entry& frames = entry_plain ? other : entry;
      const FileId id = entry_plain ? entry_id : IdOf(other.target);
      const std::string frame = FrameMatching(frames, id);
      if (!frame.empty()) {
        (&frames == &entry ? clash.own_name : clash.name) = frame;
        clash.identity = Describe(id);
        clash.other = &other;
        return clash;
      }
    } else {
      // Two patterns: one file when they make the same names in one folder.
      const Pattern b = Split(other.path);
      if (entry_pattern.prefix == b.prefix && entry_pattern.suffix == b.suffix &&
          Resolve(entry_pattern.folder) == Resolve(b.folder)) {
        clash.identity = Resolve(clash.own_name);
        clash.other = &other;
        return clash;
      }
    }
  }
  return Clash();
}

std::string JobFileTable::Refusal(const Entry& entry, const Clash& clash) {
  const Entry& other = *clash.other;
  return "cannot write " + (entry.prefixed ? entry.what + " " : "") + clash.own_name + ": it is " +
         (other.output ? "also " : "") + other.what + " " + clash.name + ", which the job " +
         (other.output ? "writes" : "reads") + " (" + clash.identity + ")";
}

JobFileTable::Id JobFileTable::Add(Entry entry, std::string* why) {
  entry.target = IdentifyPath(PlainPath(entry));
  if (entry.output) {
    const Clash clash = FindClash(entry);
    if (clash.other != nullptr) {
      *why = Refusal(entry, clash);
      return -1;
    }
  }
  entry.id = next_id_++;
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

bool JobFileTable::Recheck(Id id, std::string* why) const {
  for (const Entry& entry : entries_) {
    if (entry.id != id) continue;
    const Clash clash = FindClash(entry);
    if (clash.other == nullptr) return true;
    *why = Refusal(entry, clash);
    return false;
  }
  return true;
}

const PathTarget& JobFileTable::Target(Id id) const {
  for (const Entry& entry : entries_) {
    if (entry.id == id) return entry.target;
  }
  static const PathTarget kNone;
  assert(false && "an output is written from its own entry");
  return kNone;
}

PathTarget JobFileTable::FrameTarget(Id id, int64_t n) const {
  for (const Entry& entry : entries_) {
    if (entry.id == id) return IdentifyPath(ExpandFramePattern(entry.path, n));
  }
  assert(false && "an output is written from its own entry");
  return PathTarget();
}

JobFileTable::Id JobFileTable::AddInput(const std::string& what, const std::string& path) {
  Entry entry;
  entry.what = what;
  entry.path = path;
  std::string unused;
  return Add(std::move(entry), &unused);
}

JobFileTable::Id JobFileTable::AddOutput(const std::string& what, const std::string& path, bool prefixed,
                                         std::string* why) {
  Entry entry;
  entry.what = what;
  entry.path = path;
  entry.output = true;
  entry.prefixed = prefixed;
  return Add(std::move(entry), why);
}

JobFileTable::Id JobFileTable::AddFrames(const std::string& what, const std::string& pattern, int64_t every,
                                         int64_t limit, std::string* why) {
  Entry entry;
  entry.what = what;
  entry.path = pattern;
  entry.output = true;
  entry.frames = true;
  entry.every = every;
  entry.limit = limit;
  return Add(std::move(entry), why);
}

bool JobFileTable::CheckOutput(const std::string& what, const std::string& path, bool prefixed,
                               std::string* why) const {
  JobFileTable copy = *this;
  return copy.AddOutput(what, path, prefixed, why) >= 0;
}

void JobFileTable::Remove(Id id) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                 entries_.end());
}

}  // namespace host
