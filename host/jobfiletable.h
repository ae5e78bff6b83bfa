// One job's files (a script session's while they are open): every file it
// reads and every file it writes, so that no output is the same file as an
// input or as another output. What a path names is decided once, when it
// is entered (IdentifyPath), and an output is then written as its entry
// says (Target, FrameTarget): in the folder held open since it was entered
// (HeldFolder, outputfile.h), by its name there. Two entries are one file
// when both resolve to one path, whether or not it existed when each was
// entered (a link to nothing by the path it leads to), when both exist
// and share device and inode (however they are spelt: another path, a
// link, a hard link), or when their folders are one (by device and inode,
// however reached: a bind mount, a link to the mount) and their last names
// are one, made or not (FolderPlace, outputfile.h). Devices (a terminal, /dev/null) are written in place
// and never clash. A PNG frame pattern stands for every name it will make
// for the frames the job writes (only the file name is a pattern, not its
// folder); one whose names hold a link to another of them clashes with
// itself. Its folder is scanned again at each check (a name planted there
// since may clash), but its frames are written as their names stood when it
// was entered. A refused output is not entered; the reason names both
// files, or, for a name ending in "/" or whose last part is "." or ".."
// (a folder's, which no output can be), the one. A FIFO or device output
// is held by its folder too, as the node entered (outputfile.h). Main
// thread only.
#ifndef HOST_JOBFILETABLE_H_
#define HOST_JOBFILETABLE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/outputfile.h"

namespace host {

// A PNG frame pattern, the one grammar of --png and the png: sinks: one %d,
// %Nd (space-padded to N) or %0Nd (zero-padded), N from 1 to 12, in the
// file's name (not a folder's); no other %. A text without % makes one name
// for every frame.
struct FramePattern {
  std::string head, tail;  // the text before and after the number
  bool numbered = false;
  bool zeros = false;
  int width = 0;
};
inline constexpr int kMaxFrameDigits = 12;
// False with `*why` ("has a second %", …) for a text outside the grammar.
[[nodiscard]] bool ParseFramePattern(const std::string& text, FramePattern* pattern, std::string* why);
std::string ExpandFramePattern(const FramePattern& pattern, int64_t n);
// The same from the text; a text outside the grammar is its own expansion.
std::string ExpandFramePattern(const std::string& pattern, int64_t n);
// A name both patterns make for some frames (each's frame from 0 up), as
// they stand (folders included); false when they make none in common.
[[nodiscard]] bool SharedFrameName(const FramePattern& a, const FramePattern& b, std::string* name);

class JobFileTable {
 public:
  using Id = int;

  // A file the job reads; `what` names it in a refusal ("the clip").
  Id AddInput(const std::string& what, const std::string& path, const std::string& shown = "");
  // The same, for a file first read after outputs were entered (a script's
  // source registered after its sinks): -1 with `*why` when an output of the
  // table writes it, the refusal that output would have had entered after
  // it ("cannot write …: it is the source …, which the job reads").
  [[nodiscard]] Id AddReadInput(const std::string& what, const std::string& path, std::string* why);
  // A file the job writes; -1 with `*why` ("cannot write …: it is …") when
  // it is the file of an entry already in the table. `prefixed`: the
  // refusal says "cannot write the contact sheet x.png", not "cannot write
  // x.png".
  // `shown`, when given, stands for the path in refusals (standard output
  // as "on standard output").
  [[nodiscard]] Id AddOutput(const std::string& what, const std::string& path, bool prefixed, std::string* why,
                             const std::string& shown = "");
  // The PNG files of `pattern` for frames 0, `every`, 2 × `every`, … below
  // `limit` (-1: no end); -1 with `*why` as AddOutput.
  [[nodiscard]] Id AddFrames(const std::string& what, const std::string& pattern, int64_t every, int64_t limit,
                             std::string* why);
  // Whether `path` may be written now without entering it (a picture saved
  // at once); false with `*why` as AddOutput.
  [[nodiscard]] bool CheckOutput(const std::string& what, const std::string& path, bool prefixed,
                                 std::string* why) const;
  // Told, as each output is entered, of what a job killed while it wrote
  // that file in place left beside it (OldBytesLeftBeside, outputfile.h):
  // one line's text each, without its program's prefix. None by default.
  void set_note_listener(std::function<void(const std::string&)> listener) { note_listener_ = std::move(listener); }
  // The entry leaves the table (its file was closed); unknown ids are ignored.
  void Remove(Id id);
  // Output `id` checked again against every other entry, those entered since
  // it (a file served while the job ran) included; false with `*why` as
  // AddOutput. Unknown ids pass.
  [[nodiscard]] bool Recheck(Id id, std::string* why) const;
  // Where output `id` is written, as the table identified it when it was
  // entered; for a pattern, frame `n`'s file as its name stood then: what a
  // name of the pattern named when the pattern was entered, and a name that
  // was free then is written at that name (a link planted there since is
  // replaced, not followed).
  PathTarget Target(Id id) const;
  PathTarget FrameTarget(Id id, int64_t n) const;
  // The names of pattern `id`'s frames that its folder holds now (a file, a
  // link, a link to nothing), each identified; empty for a plain entry.
  std::vector<PathTarget> FramesPresent(Id id) const;

  struct Entry {
    Id id = -1;
    std::string what;
    std::string path;  // for frames: the pattern
    std::string shown;  // said instead of `path` in a refusal, when not empty
    bool output = false;
    bool prefixed = false;
    bool frames = false;
    int64_t every = 1;
    int64_t limit = -1;
    // What the path (for a pattern, frame 0's) named when it was entered.
    PathTarget target;
    // For a pattern: every name of it that stood in its folder when it was
    // entered, by frame, and the folder resolved then.
    std::vector<std::pair<int64_t, PathTarget>> frames_found;
    std::string frames_folder;
    // For an output: the pattern's folder, held since it was entered.
    std::shared_ptr<HeldFolder> frames_held;
  };

 private:
  // An entry of the table that shares a file with another: `other` is null
  // when none does; `name` is the other's name of that file (a frame's own
  // name for a pattern), `own_name` the entry's, `identity` the file's
  // ("device 8:1, inode 42" or its path).
  struct Clash {
    const Entry* other = nullptr;
    std::string name, own_name, identity;
  };
  // The first entry but `entry` itself that `entry` would share a file with
  // (with `outputs_only`, the first output).
  Clash FindClash(const Entry& entry, bool outputs_only = false) const;
  // The refusal of `entry` for `clash`.
  static std::string Refusal(const Entry& entry, const Clash& clash);
  [[nodiscard]] Id Add(Entry entry, std::string* why);

  // The old bytes a killed job left beside `target`, told to the listener.
  void NoteOldBytesLeft(const PathTarget& target) const;

  std::vector<Entry> entries_;
  Id next_id_ = 0;
  std::function<void(const std::string&)> note_listener_;
};

}  // namespace host

#endif  // HOST_JOBFILETABLE_H_
