#include "host/jobfiletable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

struct FileId {
  bool counts = true;   // a regular file, a FIFO, or nothing yet (not a device)
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;  // the absolute path, links followed as far as they lead
  // Its folder's place and its name there: one file by either path to one
  // folder (a bind mount, a link to the mount), made or not.
  FolderPlace folder;
  std::string name;
};

FileId IdOf(const PathTarget& target) {
  FileId id;
  id.exists = target.kind == PathTarget::kFile || target.kind == PathTarget::kFifo;
  id.counts = id.exists || target.kind == PathTarget::kMissing || target.kind == PathTarget::kLinkToNothing;
  id.dev = target.dev;
  id.ino = target.ino;
  id.resolved = target.target;
  id.folder = target.folder_place;
  id.name = FileNameOf(target.target);
  return id;
}

// One name in one folder, however the folder was reached.
bool SamePlace(const FileId& a, const FileId& b) { return a.folder.Same(b.folder) && a.name == b.name; }

std::string Resolve(const std::string& path) { return IdentifyPath(path).target; }

// One resolved path is one file whether or not it existed when each was
// entered (an output made in place since); a file reached by other paths
// (a hard link) is one by device and inode; a name not made yet, in a
// folder reached by two paths (bA and its bind mount bB), by its folder's
// device and inode and its name: `--out bA/z.y4m --contact bB/z.y4m` wrote
// the sheet over the clip, both said saved.
bool Same(const FileId& a, const FileId& b) {
  if (!a.counts || !b.counts) return false;
  if (a.resolved == b.resolved || SamePlace(a, b)) return true;
  return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
}

std::string Describe(const FileId& id) {
  if (!id.exists) return id.resolved;
  return "device " + std::to_string(major(id.dev)) + ":" + std::to_string(minor(id.dev)) + ", inode " +
         std::to_string(id.ino);
}

// A frame pattern's folder and the pattern of the names it makes there.
struct Pattern {
  std::string folder;
  std::string prefix;  // the text before the names: the folder as the pattern spells it ("" or "out/")
  FramePattern base;
};

Pattern Split(const std::string& pattern) {
  Pattern p;
  const std::string base = FileNameOf(pattern);
  p.folder = FolderOf(pattern);
  p.prefix = pattern.substr(0, pattern.size() - base.size());
  std::string unused;
  // Outside the grammar (refused before a job or sink starts): one name.
  if (!ParseFramePattern(base, &p.base, &unused)) {
    p.base = FramePattern();
    p.base.head = base;
  }
  return p;
}

// Frame `n`'s file of an entry's pattern. Only its file name is a pattern:
// the folder is the one the sink's root or the user named, % and all (a
// folder "r%dx" would make the whole path fail the grammar, and every frame
// would be written onto one file of the pattern's own name).
std::string FrameFile(const std::string& pattern, int64_t n) {
  const Pattern p = Split(pattern);
  return p.prefix + ExpandFramePattern(p.base, n);
}

// The frame `digits` stands for (a %Nd pattern pads with spaces); false when
// it is no number.
bool ParseNumber(std::string digits, int64_t* n) {
  digits.erase(0, std::min(digits.find_first_not_of(' '), digits.size()));
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *n = std::stoll(digits);
  return true;
}

// Whether `file` (a name in the pattern's folder) is one the job writes for
// some frame; `*n` is that frame.
bool MakesName(const Pattern& p, const JobFileTable::Entry& entry, const std::string& file, int64_t* n) {
  const FramePattern& base = p.base;
  if (!base.numbered) {
    *n = 0;
    return file == base.head;
  }
  if (file.size() <= base.head.size() + base.tail.size() || file.compare(0, base.head.size(), base.head) != 0 ||
      file.compare(file.size() - base.tail.size(), base.tail.size(), base.tail) != 0 ||
      !ParseNumber(file.substr(base.head.size(), file.size() - base.head.size() - base.tail.size()), n)) {
    return false;
  }
  // Frames past the clip's end, or between every n-th, are never written.
  return ExpandFramePattern(base, *n) == file && entry.every > 0 && *n % entry.every == 0 &&
         (entry.limit < 0 || *n < entry.limit);
}

// The names of `entry`'s pattern that its folder holds now (a file, a link,
// a link to nothing), in the folder's order, each with its frame and what it
// names: every scan of a pattern's folder, so that IdentifyPath alone
// decides what a name there is.
std::vector<std::pair<int64_t, PathTarget>> NamesPresent(const Pattern& p, const JobFileTable::Entry& entry) {
  std::vector<std::pair<int64_t, PathTarget>> names;
  DIR* dir = ::opendir(p.folder.c_str());
  if (dir == nullptr) return names;
  int64_t n = 0;
  while (const dirent* item = ::readdir(dir)) {
    if (MakesName(p, entry, item->d_name, &n)) names.emplace_back(n, IdentifyPath(p.prefix + item->d_name));
  }
  ::closedir(dir);
  return names;
}

// The name of `plain`'s file among the pattern's frames: by its resolved
// path (a file not made yet), or a name of the pattern's folder that leads
// to it, a link of another name (by device and inode) or a link to nothing
// that leads where `plain` will be made (by the path it resolves to: that
// frame would be written there and replace it); empty when it is none of
// them.
std::string FrameMatching(const JobFileTable::Entry& frames, const FileId& plain) {
  const Pattern p = Split(frames.path);
  if (!plain.counts) return "";
  const std::string folder = Resolve(p.folder);
  const FolderPlace place = PlaceOfFolder(folder);
  int64_t n = 0;
  if ((FolderOf(plain.resolved) == folder || plain.folder.Same(place)) &&
      MakesName(p, frames, FileNameOf(plain.resolved), &n)) {
    return FrameFile(frames.path, n);
  }
  for (const auto& [frame, named] : NamesPresent(p, frames)) {
    bool same = false;
    switch (named.kind) {
      case PathTarget::kUnreachable:
        break;
      // A name the folder lists that leads to nothing (or has gone since).
      case PathTarget::kLinkToNothing:
      case PathTarget::kMissing:
        same = !plain.exists && (named.target == plain.resolved || SamePlace(IdOf(named), plain));
        break;
      default:
        same = plain.exists && named.dev == plain.dev && named.ino == plain.ino;
        break;
    }
    if (same) return FrameFile(frames.path, frame);
  }
  return "";
}

// Two frames of `frames` that would be written onto one file: a name the
// pattern makes that is a link leading to another of its names (sf1.png a
// link to sf2.png had frame 1 written onto sf2.png, frame 2 then replace it,
// and the job say both were saved). False when there are none.
bool FramesSharingAFile(const JobFileTable::Entry& frames, int64_t* link, int64_t* target) {
  const Pattern p = Split(frames.path);
  const std::vector<std::pair<int64_t, PathTarget>> names = NamesPresent(p, frames);
  if (names.empty()) return false;
  const std::string folder = Resolve(p.folder);
  const FolderPlace place = PlaceOfFolder(folder);
  // A name that is no link leads to itself, and so to its own frame.
  for (const auto& [frame, named] : names) {
    if ((FolderOf(named.target) == folder || named.folder_place.Same(place)) &&
        MakesName(p, frames, FileNameOf(named.target), target) && *target != frame) {
      *link = frame;
      return true;
    }
  }
  return false;
}

// What each name of `frames`' pattern in its folder names now, by frame
// (in frame order), and the folder resolved: the pattern's files as they
// stand when it is entered, which its frames are then written by.
void FindFrames(JobFileTable::Entry* frames) {
  const Pattern p = Split(frames->path);
  frames->frames_folder = Resolve(p.folder);
  frames->frames_found = NamesPresent(p, *frames);
  std::sort(frames->frames_found.begin(), frames->frames_found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
}

// False with `*why` when `target`, an output of `entry` (its file, or one
// of its pattern's frames), is the file standard output or error went to,
// named otherwise than by the stream's own names.
bool StreamFileRefusal(const JobFileTable::Entry& entry, const PathTarget& target, std::string* why) {
  if (target.kind != PathTarget::kFile || !(target.standard_output || target.standard_error)) return true;
  const bool out = target.standard_output;
  if (NamesStandardStream(target.path, out ? STDOUT_FILENO : STDERR_FILENO)) return true;
  const std::string stream = std::string("standard ") + (out ? "output" : "error");
  *why = "cannot write " + (entry.prefixed ? entry.what + " " : "") + target.path + ": it is also " + stream + " (" +
         Describe(IdOf(target)) + "); name another file" +
         (entry.frames ? "" : std::string(", or ") + (out ? "-" : "/dev/stderr") + " to write " + stream);
  return false;
}

std::string PlainPath(const JobFileTable::Entry& entry) {
  return entry.frames ? FrameFile(entry.path, 0) : entry.path;
}

// The folders an output entered now is written in, held from here on: its
// file's, or its pattern's and those of the names found in it (a link to a
// file elsewhere), one hold a folder.
void HoldFolders(JobFileTable::Entry* entry) {
  std::map<std::string, std::shared_ptr<HeldFolder>> held;
  auto hold = [&held](const std::string& folder) {
    std::shared_ptr<HeldFolder>& shared = held[folder];
    if (!shared) shared = HeldFolder::Hold(folder);
    return shared;
  };
  auto hold_for = [&hold](PathTarget* target) {
    if (WrittenAsNewFile(*target)) {
      target->folder = hold(FolderOf(target->target));
      return;
    }
    // A FIFO or device is opened by its name in the folder held, as a file
    // is made there: by its path it followed a folder swapped for a link.
    // Held only when that name is the node entered (a pipe reached through
    // /proc/self/fd has no name in any folder: opened by its path).
    if (target->standard_output || target->standard_error || (target->kind != PathTarget::kFifo && target->kind != PathTarget::kDevice)) {
      return;
    }
    const std::shared_ptr<HeldFolder> folder = hold(FolderOf(target->target));
    struct stat st {};
    if (folder->fd() >= 0 &&
        ::fstatat(folder->fd(), FileNameOf(target->target).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == target->dev && st.st_ino == target->ino) {
      target->folder = folder;
    }
  };
  hold_for(&entry->target);
  if (!entry->frames) return;
  for (auto& [frame, named] : entry->frames_found) hold_for(&named);
  entry->frames_held = hold(entry->frames_folder);
}

// The characters a name may hold at one place.
using CharSet = std::bitset<256>;

CharSet Chars(const std::string& chars) {
  CharSet set;
  for (const char c : chars) set.set(static_cast<unsigned char>(c));
  return set;
}

// What each place of a name made by `p` may hold, with the number `digits`
// long and, for a space-padded number, its first digit at `first`; false
// when `p` makes no name of that form.
bool Places(const FramePattern& p, size_t digits, size_t first, std::vector<CharSet>* places) {
  const bool padded = static_cast<int>(digits) == p.width;
  if (!p.numbered) {
    if (digits != 0 || first != 0) return false;
  } else if (digits == 0 || static_cast<int>(digits) < p.width || first >= digits ||
             (first != 0 && !(padded && !p.zeros))) {
    return false;
  }
  places->clear();
  for (const char c : p.head) places->push_back(Chars(std::string(1, c)));
  for (size_t i = 0; i < digits; ++i) {
    if ((padded && p.zeros) || i > first) {
      places->push_back(Chars("0123456789"));
    } else if (i < first) {
      places->push_back(Chars(" "));
    } else {
      // No leading zero but in the number 0 itself.
      places->push_back(Chars(i + 1 == digits ? "0123456789" : "123456789"));
    }
  }
  for (const char c : p.tail) places->push_back(Chars(std::string(1, c)));
  return true;
}

}  // namespace

bool ParseFramePattern(const std::string& text, FramePattern* pattern, std::string* why) {
  *pattern = FramePattern();
  const size_t pct = text.find('%');
  if (pct == std::string::npos) {
    pattern->head = text;
    return true;
  }
  size_t end = pct + 1;
  pattern->zeros = end < text.size() && text[end] == '0';
  if (pattern->zeros) ++end;
  const size_t digits_at = end;
  // Four digits are already far past the limit; the rest is not read.
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) && end - digits_at < 4) {
    pattern->width = pattern->width * 10 + (text[end] - '0');
    ++end;
  }
  if (end >= text.size() || text[end] != 'd' || (pattern->zeros && pattern->width == 0)) {
    *why = "has a % that is not %d, %Nd or %0Nd";
    return false;
  }
  if (pattern->width > kMaxFrameDigits) {
    *why = "pads the frame number to " + std::to_string(pattern->width) + " digits; at most " +
           std::to_string(kMaxFrameDigits) + " are taken";
    return false;
  }
  pattern->head = text.substr(0, pct);
  pattern->tail = text.substr(end + 1);
  if (pattern->tail.find('%') != std::string::npos) {
    *why = "has a second %; it takes one frame number";
    return false;
  }
  if (pattern->tail.find('/') != std::string::npos) {
    *why = "puts the frame number in a folder's name; it goes in the file's name";
    return false;
  }
  pattern->numbered = true;
  return true;
}

std::string ExpandFramePattern(const FramePattern& pattern, int64_t n) {
  if (!pattern.numbered) return pattern.head;
  char number[32];
  std::snprintf(number, sizeof(number), pattern.zeros ? "%0*lld" : "%*lld", pattern.width,
                static_cast<long long>(n));
  return pattern.head + number + pattern.tail;
}

std::string ExpandFramePattern(const std::string& pattern, int64_t n) {
  FramePattern parsed;
  std::string unused;
  return ParseFramePattern(pattern, &parsed, &unused) ? ExpandFramePattern(parsed, n) : pattern;
}

bool SharedFrameName(const FramePattern& a, const FramePattern& b, std::string* name) {
  // Every form a name of `a` can take (its number's length and, padded with
  // spaces, where its first digit is) against every form of `b` of the same
  // length: both make a name where every place allows some character to
  // both. Frame numbers of up to 19 digits, the most a frame count has.
  constexpr size_t kMaxDigits = 19;
  std::vector<CharSet> pa, pb;
  for (size_t da = 0; da <= kMaxDigits; ++da) {
    const size_t length = a.head.size() + da + a.tail.size();
    if (length < b.head.size() + b.tail.size()) continue;
    const size_t db = length - b.head.size() - b.tail.size();
    for (size_t fa = 0; fa < std::max<size_t>(da, 1); ++fa) {
      if (!Places(a, da, fa, &pa)) continue;
      for (size_t fb = 0; fb < std::max<size_t>(db, 1); ++fb) {
        if (!Places(b, db, fb, &pb)) continue;
        std::string shared;
        for (size_t i = 0; i < length; ++i) {
          const CharSet both = pa[i] & pb[i];
          size_t c = 0;
          while (c < both.size() && !both.test(c)) ++c;
          if (c == both.size()) break;
          shared += static_cast<char>(c);
        }
        if (shared.size() == length) {
          *name = shared;
          return true;
        }
      }
    }
  }
  return false;
}

JobFileTable::Clash JobFileTable::FindClash(const Entry& entry, bool outputs_only) const {
  // The entry's side is the same against every other: worked out once.
  Clash clash;
  const bool entry_plain = !entry.frames;
  const FileId entry_id = entry_plain ? IdOf(entry.target) : FileId();
  const Pattern entry_pattern = entry_plain ? Pattern() : Split(entry.path);
  const std::string entry_folder = entry_plain ? std::string() : Resolve(entry_pattern.folder);
  const FolderPlace entry_place = entry_plain ? FolderPlace() : PlaceOfFolder(entry_folder);
  int64_t link = 0, target = 0;
  if (!entry_plain && FramesSharingAFile(entry, &link, &target)) {
    clash.own_name = FrameFile(entry.path, link);
    clash.name = FrameFile(entry.path, target);
    clash.identity = Describe(IdOf(IdentifyPath(clash.own_name)));
    clash.other = &entry;
    return clash;
  }
  for (const Entry& other : entries_) {
    if ((other.id == entry.id && entry.id >= 0) || (outputs_only && !other.output)) continue;
    clash.own_name = PlainPath(entry);
    clash.name = PlainPath(other);
    const bool other_plain = !other.frames;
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
        // The frame's own name, on the pattern's side.
        if (entry_plain) {
          clash.name = frame;
        } else {
          clash.own_name = frame;
        }
        clash.identity = Describe(id);
        clash.other = &other;
        return clash;
      }
    } else {
      // Two patterns: one file when they make a name in common in one
      // folder (f%d.png and f1%d.png both make f10.png). Every frame of
      // each counts: patterns meet only in sinks, which write on as long as
      // their streams run.
      // By the folders' places too: png:bA/f%d.png and png:bB/f%d.png, bB
      // a bind mount of bA.
      const Pattern b = Split(other.path);
      const std::string other_folder = Resolve(b.folder);
      std::string shared;
      if ((entry_folder == other_folder || entry_place.Same(PlaceOfFolder(other_folder))) &&
          SharedFrameName(entry_pattern.base, b.base, &shared)) {
        clash.identity = Resolve(entry_pattern.prefix + shared);
        clash.own_name = entry_pattern.prefix + shared;
        clash.name = b.prefix + shared;
        clash.other = &other;
        return clash;
      }
    }
  }
  return Clash();
}

std::string JobFileTable::Refusal(const Entry& entry, const Clash& clash) {
  const Entry& other = *clash.other;
  const std::string& own_name = entry.frames || entry.shown.empty() ? clash.own_name : entry.shown;
  const std::string& name = other.frames || other.shown.empty() ? clash.name : other.shown;
  return "cannot write " + (entry.prefixed ? entry.what + " " : "") + own_name + ": it is " +
         (other.output ? "also " : "") + other.what + " " + name + ", which the job " +
         (other.output ? "writes" : "reads") + " (" + clash.identity + ")";
}

JobFileTable::Id JobFileTable::Add(Entry entry, std::string* why) {
  // A name ending in "/" is a folder's, which no output can be: it ran the
  // whole clip, then said "it is a folder now" of a folder that did not
  // exist.
  if (entry.output && !entry.frames && !entry.path.empty() && entry.path.back() == '/') {
    *why = "cannot write " + (entry.prefixed ? entry.what + " " : "") + entry.path +
           ": the name ends in \"/\", which makes it a folder's; name a file";
    return -1;
  }
  entry.target = IdentifyPath(PlainPath(entry));
  // So is a name whose last part is "." or ".." on a folder that is not
  // there (nod/., exd/sub/..): it passed as nothing yet, the clip ran, and
  // its rename failed on every run while the other outputs were put in
  // place. One that names a folder is refused as a folder.
  const std::string last = FileNameOf(entry.path);
  if (entry.output && !entry.frames && (last == "." || last == "..") && entry.target.kind == PathTarget::kMissing) {
    *why = "cannot write " + (entry.prefixed ? entry.what + " " : "") + entry.path + ": its last part is \"" +
           last + "\", which names a folder; name a file";
    return -1;
  }
  // The same through a link to nothing (ln -s nod/. dl.png, ln -s nod/
  // out.y4m, nod missing): the file was made as "nod", the job said it
  // saved dl.png, and the link then read as "Not a directory".
  const std::string& link = entry.target.last_link;
  const std::string link_last = FileNameOf(link);
  if (entry.output && !entry.frames && entry.target.kind == PathTarget::kLinkToNothing &&
      (link_last.empty() || link_last == "." || link_last == "..")) {
    *why = "cannot write " + (entry.prefixed ? entry.what + " " : "") + entry.path + ": it is a link to " + link +
           ", which names a folder; name a file";
    return -1;
  }
  if (entry.frames) FindFrames(&entry);
  // A file that standard output (or error) was sent to, named by its own
  // path or another (`--out x.y4m >> x.y4m`, a hard link of it), was
  // written in place through the stream: the clip after what the file held
  // (or over its start, `1<>`), said saved, and grown under a signal that
  // said every file was kept. A frame of a pattern alike (`--png p%03d.png
  // 2>> p000.png`, a png: sink's). The stream's own names (-, /dev/stdout)
  // are the stream.
  if (entry.output && !entry.frames && !StreamFileRefusal(entry, entry.target, why)) return -1;
  for (const auto& [frame, named] : entry.frames_found) {
    if (entry.output && !StreamFileRefusal(entry, named, why)) return -1;
  }
  if (entry.output) {
    const Clash clash = FindClash(entry);
    if (clash.other != nullptr) {
      *why = Refusal(entry, clash);
      return -1;
    }
    HoldFolders(&entry);
    if (!entry.frames) NoteOldBytesLeft(entry.target);
    for (const auto& [frame, named] : entry.frames_found) NoteOldBytesLeft(named);
  }
  entry.id = next_id_++;
  entries_.push_back(std::move(entry));
  return entries_.back().id;
}

void JobFileTable::NoteOldBytesLeft(const PathTarget& target) const {
  if (!note_listener_) return;
  for (const std::string& old : OldBytesLeftBeside(target)) {
    note_listener_(target.path + " was being written in place when its job was killed: the old bytes it held then "
                   "are kept in " + old + " (this job leaves that file as it is)");
  }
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

PathTarget JobFileTable::Target(Id id) const {
  for (const Entry& entry : entries_) {
    if (entry.id == id) return entry.target;
  }
  assert(false && "an output is written from its own entry");
  return PathTarget();
}

PathTarget JobFileTable::FrameTarget(Id id, int64_t n) const {
  for (const Entry& entry : entries_) {
    if (entry.id != id) continue;
    // Identified when the frame came, a name let a link planted there while
    // the job ran redirect the frame's write to wherever it led.
    const auto found = std::lower_bound(entry.frames_found.begin(), entry.frames_found.end(), n,
                                        [](const auto& frame, int64_t at) { return frame.first < at; });
    if (found != entry.frames_found.end() && found->first == n) return found->second;
    // A name free when the pattern was entered: made in the pattern's
    // folder as it was held then.
    PathTarget free;
    free.path = FrameFile(entry.path, n);
    free.target = entry.frames_folder + (entry.frames_folder == "/" ? "" : "/") + FileNameOf(free.path);
    free.folder = entry.frames_held;
    return free;
  }
  assert(false && "an output is written from its own entry");
  return PathTarget();
}

std::vector<PathTarget> JobFileTable::FramesPresent(Id id) const {
  std::vector<PathTarget> present;
  for (const Entry& entry : entries_) {
    if (entry.id != id || !entry.frames) continue;
    for (auto& [frame, named] : NamesPresent(Split(entry.path), entry)) present.push_back(std::move(named));
  }
  return present;
}

JobFileTable::Id JobFileTable::AddInput(const std::string& what, const std::string& path, const std::string& shown) {
  Entry entry;
  entry.what = what;
  entry.path = path;
  entry.shown = shown;
  std::string unused;
  return Add(std::move(entry), &unused);
}

JobFileTable::Id JobFileTable::AddReadInput(const std::string& what, const std::string& path, std::string* why) {
  // A source registered after a sink that writes its file was taken, and
  // the sink replaced the file the session had read: the input is refused
  // as the sink would have been in the other order, in the same words.
  Entry entry;
  entry.what = what;
  entry.path = path;
  entry.target = IdentifyPath(path);
  const Clash clash = FindClash(entry, true);
  if (clash.other != nullptr) {
    Clash reversed;
    reversed.other = &entry;
    reversed.name = clash.own_name;
    reversed.own_name = clash.name;
    reversed.identity = clash.identity;
    *why = Refusal(*clash.other, reversed);
    return -1;
  }
  return Add(std::move(entry), why);
}

JobFileTable::Id JobFileTable::AddOutput(const std::string& what, const std::string& path, bool prefixed,
                                         std::string* why, const std::string& shown) {
  Entry entry;
  entry.what = what;
  entry.path = path;
  entry.shown = shown;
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
  copy.note_listener_ = nullptr;
  return copy.AddOutput(what, path, prefixed, why) >= 0;
}

void JobFileTable::Remove(Id id) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                 entries_.end());
}

}  // namespace host
