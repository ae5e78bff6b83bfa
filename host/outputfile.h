// Writing a file the user named without losing what was there: a regular
// file (or none) is written as a new file beside it, which replaces it only
// once complete; a failed write removes that new file and nothing else. A
// device or a FIFO is written in place, since renaming over it would replace
// the node itself; a link keeps pointing where it did, and the file it
// names (for a link to nothing, the path it resolves to) is the one made or
// replaced. The new file is made and put in place in the folder held open
// since the output was entered (HeldFolder), by its name there, the last
// name never followed: a folder renamed or replaced by a link meanwhile
// sends no write elsewhere, and the check before a file is put in place
// refuses it. The program's own standard output and error (/dev/stdout, or
// the file it was sent to) are written in place through their descriptors. What kind
// of thing a path names is decided in one place, IdentifyPath, which the
// job's file table, its start check and the writer all go by.
#ifndef HOST_OUTPUTFILE_H_
#define HOST_OUTPUTFILE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace host {

// The folder a new file is made in, held open from the moment the output
// was entered, so that the file is made and put in place there whatever
// becomes of the folder's path meanwhile. A folder that does not exist yet
// (the one level a job makes for its outputs) is held through its parent
// and its name until Make. Shared by the copies of one output's
// PathTarget. Main thread only.
class HeldFolder {
 public:
  // The folder at `path` (resolved: absolute, its links followed), or its
  // parent when it does not exist; neither, with error(), when the parent
  // does not exist either or cannot be opened.
  static std::shared_ptr<HeldFolder> Hold(const std::string& path);
  ~HeldFolder();
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;

  const std::string& path() const { return path_; }
  // The folder's descriptor, or -1 while it does not exist.
  int fd() const { return fd_; }
  // Why the folder could not be opened (errno), while fd() is -1.
  int error() const { return error_; }
  // Makes the folder that did not exist, in its parent as held (a folder of
  // that name made since is taken; a link planted there is not followed),
  // noted for RemovePartialFiles while the job runs; `*made` says whether
  // this call made it. False with the reason.
  [[nodiscard]] bool Make(bool* made, std::string* why);
  // Removes the folder Make made, when it is empty again and its name in
  // the parent still names it (device and inode against the one held): a
  // folder put at that name meanwhile is left.
  void RemoveIfEmpty() const;
  // Whether the folder still stands at path(): false, with a reason that
  // names it, once it was renamed or its path leads elsewhere (a link put
  // in its place, or in a folder above it).
  [[nodiscard]] bool InPlace(std::string* why) const;

 private:
  HeldFolder() = default;
  std::string path_;
  int fd_ = -1;
  int parent_fd_ = -1;  // while the folder does not exist, and once Make made it
  std::string name_;    // its name in the parent
  int error_ = 0;
};

// Where a folder is, whatever path reached it (a bind mount of it, a link
// to the mount): the device and inode of the folder, or of its deepest
// folder that exists, and the names below that one ("" when the folder
// exists; "sub" for the one level a job makes). Unknown (ino 0) when no
// folder on the way could be looked at.
struct FolderPlace {
  dev_t dev = 0;
  ino_t ino = 0;
  std::string below;
  bool known() const { return ino != 0; }
  // Both known and the same place.
  bool Same(const FolderPlace& other) const {
    return known() && dev == other.dev && ino == other.ino && below == other.below;
  }
};
// The place of the folder at `path` (absolute, its links resolved).
FolderPlace PlaceOfFolder(const std::string& path);

// What a path names, as the file table decided it.
struct PathTarget {
  enum Kind {
    kMissing,        // nothing at the path, nor a link there
    kFile,           // a regular file, or a link to one
    kLinkToNothing,  // a link (or a chain of them) whose last name does not exist
    kFolder,
    kDevice,         // a character or block device
    kFifo,
    kOther,          // a socket
    kUnreachable,    // stat failed for another reason than a missing name (`error`)
  };
  Kind kind = kMissing;
  std::string path;  // as named
  // Where a write goes: the path made absolute, with every link followed as
  // far as it leads (the folders' links too).
  std::string target;
  // What the last link on the way leads to, as it is written ("nod/."); empty
  // when the path is no link.
  std::string last_link;
  dev_t dev = 0;  // of an existing file
  ino_t ino = 0;
  // The folder of `target` when the path was identified: two names of a
  // file not made yet are one file when their folders are one place and
  // their last names are one.
  FolderPlace folder_place;
  unsigned mode = 0;
  int error = 0;
  // The file open at descriptor 1 (written through that descriptor).
  bool standard_output = false;
  // The file open at descriptor 2 and not at 1, written through descriptor
  // 2 as the user's own redirection: `--log /dev/stderr 2>>err.txt` replaced
  // err.txt with the log alone.
  bool standard_error = false;
  // For an output written as a new file beside it (a file, a link to one,
  // a link to nothing, nothing yet), and for a FIFO or device whose name
  // stands in that folder: the folder of `target`, held since the output
  // was entered (the job's file table); null for the rest.
  std::shared_ptr<HeldFolder> folder;
};

// The one helper that decides what `path` names; never fails (kUnreachable
// carries stat's errno).
PathTarget IdentifyPath(const std::string& path);
// Whether an output to `target` is written as a new file beside it, put in
// place at the end (a file, a link to one, a link to nothing, nothing
// yet), not in place.
bool WrittenAsNewFile(const PathTarget& target);
// Whether the user may replace the file `target` names: the kernel is asked
// by opening it for writing, not truncated (its mode, a link another user
// planted in a sticky folder), as the library's save does; the rename alone
// replaced a read-only file. True for all but a file; false with the
// system's reason.
[[nodiscard]] bool MayReplace(const PathTarget& target, std::string* why);
// The folder a file at `path` is made in: "." for a bare name, "/" for a
// name at the root, else the text before the last slash.
std::string FolderOf(const std::string& path);
// The name of the file at `path` in its folder: the text after the last
// slash (all of a bare name).
std::string FileNameOf(const std::string& path);

// The file `name` in the folder of `target`, as lines name it: beside the
// path as the user gave it, or, where its last name is a link, beside the
// file the link leads to.
std::string BesideTarget(const PathTarget& target, const std::string& name);
// The copies of `target`'s old bytes (".NAME.PID.N.old", OutputFile::Commit)
// that a process no longer running left beside it, each as BesideTarget
// names it: a job killed (SIGKILL) while it wrote the file in place leaves
// its only copy of the old bytes there.
std::vector<std::string> OldBytesLeftBeside(const PathTarget& target);

// Removes the new file of every OutputFile of the process that is neither
// committed nor discarded, so that a program ending on a signal leaves no
// partial file behind; the targets stay as they were. Then the folders
// HeldFolder::Make made, newest first, each only when empty and still at
// its name (device and inode as made). Async-signal-safe: it reads the
// tables of listed names and calls fstatat() and unlinkat(), nothing else.
void RemovePartialFiles();
// Once the job has put its files in place or removed the folders it made
// itself: RemovePartialFiles leaves them. Main thread only.
void ForgetMadeFolders();
// Whether `path` names the file open at descriptor `fd` (device and inode,
// not the spelling: /dev/stdout, /proc/self/fd/1 and the file's own path).
// Opening such a pipe anew would wait for a partner that may have gone.
bool NamesOpenFile(const std::string& path, int fd);
// Whether `path` is a name of descriptor `fd` itself (/dev/stdin,
// /dev/fd/0, /proc/self/fd/0, this process's /proc/PID/fd/0, or a link
// that leads to one of them), not merely the file open there: with the
// stream closed, /dev/stdin named the /dev/null held in its place (read as
// an empty script), where the file's own path names a file of its own.
bool NamesStandardStream(const std::string& path, int fd);
// A standard stream the caller closed (`>&-`), which the program holds with
// /dev/null so that no file it opens takes that number: an output onto it
// says the stream is closed, not the system's reason for a write to
// /dev/null opened the other way ("Invalid argument").
void NoteClosedStandardStream(int fd);
bool StandardStreamClosed(int fd);
// Whether standard input can be read: false with why ("standard input is
// closed", "is a folder", "standard input is open for writing only").
[[nodiscard]] bool StandardInputReadable(std::string* why);
// Holds and notes each standard stream the caller closed: called first in
// main, before any file is opened (the summary would otherwise be written
// into the clip that took descriptor 1).
void HoldClosedStandardStreams();
// Opens `path` for reading; the program's own standard input (however it is
// named) through a copy of its descriptor, since opening /dev/stdin anew
// waits for a writer where the pipe's writer is done. Null with errno set.
FILE* OpenInputStream(const std::string& path);

// The bytes of a stream, written to a descriptor: the first write that fails
// keeps its errno (a full disk, the file size limit, a reader that has
// gone), which a file stream or C's stdio would lose, and what follows is
// dropped. With `owns`, Close (or the end) closes the descriptor.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd, bool owns = true) : fd_(fd), owns_(owns) {
    setp(buffer_, buffer_ + sizeof(buffer_));
  }
  ~DescriptorBuffer() override { (void)Close(); }
  DescriptorBuffer(const DescriptorBuffer&) = delete;
  DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;
  // Writes what is held and closes the descriptor (once); false when a
  // write or the close failed.
  bool Close();
  bool open() const { return fd_ >= 0; }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Flush();
  int fd_;
  bool owns_;
  int error_ = 0;
  char buffer_[8192];
};

// Putting files in place, one step a signal cannot split: a signal handler
// asks HoldSignalForPutInPlace first, which, while a scope lives, keeps the
// signal for the scope's end, where the held-signal action (set by the
// handler's owner; async-signal-safe) runs on it. Scopes nest: the
// outermost one holds the signal until its end. Main thread only; the
// handler may run on any thread.
class PutInPlaceScope {
 public:
  PutInPlaceScope();
  ~PutInPlaceScope();
  PutInPlaceScope(const PutInPlaceScope&) = delete;
  PutInPlaceScope& operator=(const PutInPlaceScope&) = delete;
};
// True when a PutInPlaceScope lives: `signal` (or one before it) is held for
// its end. Else `*placed` says whether one ended since the last
// SetHeldSignalAction (files were put in place). Async-signal-safe.
bool HoldSignalForPutInPlace(int signal, bool* placed);
// What a held signal does at a scope's end, `placed` true; also forgets
// that files were put in place (a new job).
void SetHeldSignalAction(void (*action)(int signal, bool placed));

// Called on the main thread right after each new file is put in place, with
// its target's path; null (the default) calls nothing. For tests that must
// act between two renames of one put-in-place step.
void SetPutInPlaceHookForTesting(void (*hook)(const std::string& target));

// The most characters the name of the new file written beside a target
// has beyond the target's own name (".NAME.PID.SERIAL.part").
inline constexpr size_t kPartNameExtra = 25;

// A new file as RemovePartialFiles finds it: its folder's descriptor and
// its name there.
struct PartialName {
  int folder = -1;
  const char* name = nullptr;
};

class OutputFile {
 public:
  // Written as `target` says (the file table's entry); the path form
  // identifies the path first.
  explicit OutputFile(const PathTarget& target);
  explicit OutputFile(const std::string& path);
  ~OutputFile();  // a file neither committed nor discarded is discarded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Where to write: the new file beside the target (by the held folder's
  // path, for the reason of a failure), or the target itself. Empty (with
  // the reason in error()) when the target cannot be resolved.
  const std::string& write_path() const { return write_path_; }
  // Opens the file to write, a new file beside the target made in the held
  // folder (never through a link; mode of the target it replaces, else 0666
  // less the umask), or the target itself; -1 with the reason in error(). A
  // new file is listed for RemovePartialFiles until Commit or Discard.
  int OpenNew();
  // Whether Commit can put the written file in place as things stand: its
  // new file is still there, its folder still stands at its path and the
  // target's name there is no folder (a rename onto one fails); false with
  // the reason. A file written in place passes.
  [[nodiscard]] bool CanCommit(std::string* why) const;
  // Puts the written file in place of the target, by its name in the held
  // folder (a link there is replaced, not followed), once CanCommit holds;
  // false with the reason (the new file is then removed). Where a rename
  // would lose what the target carries (other hard links, extended
  // attributes or an ACL, its owner) or cannot replace it (EBUSY: a file
  // mounted on its own; EXDEV), the new bytes are copied over it instead,
  // its old bytes kept aside (".NAME.PID.N.old") until the copy is closed
  // and put back on any failure; where even that fails, the reason names
  // the file that keeps them, which is left.
  [[nodiscard]] bool Commit();
  // Removes the new file, if OpenNew made one; the target stays as it was.
  void Discard();
  const std::string& error() const { return error_; }
  // After a Commit that failed: the target's old bytes could not be written
  // back, and are kept in the copy error() names (the target holds part of
  // the new bytes).
  bool kept_old_bytes() const { return kept_old_bytes_; }

 private:
  std::string target_;
  std::string write_path_;
  std::shared_ptr<HeldFolder> folder_;
  std::string name_, part_name_;  // in the held folder: the target's, the new file's
  std::string check_path_;         // the target as named, for MayReplace
  std::string beside_;             // a file beside the target, as lines name it: this, then its name
  PartialName partial_;            // the new file, as RemovePartialFiles reads it
  bool replaces_ = false;  // write_path_ is a new file beside target_
  bool created_ = false;   // OpenNew made that file (it may be removed)
  bool done_ = false;
  bool keep_mode_ = false;
  int stream_ = -1;  // written through a copy of this standard descriptor (1 or 2)
  // A FIFO or device written in place: opened by name_ in folder_ when the
  // table held its folder (else by its path), and only as the node entered.
  [[nodiscard]] int OpenNode();
  // Commit's copy over the target; -1 where it does not apply (a rename
  // then), else whether it succeeded (0 with the reason in `why`).
  int CommitInPlace(bool renameFailed, std::string* why);
  bool node_ = false;
  PathTarget::Kind node_kind_ = PathTarget::kMissing;
  dev_t node_dev_ = 0;
  ino_t node_ino_ = 0;
  unsigned mode_ = 0666;
  int slot_ = -1;  // the new file's entry in RemovePartialFiles' table
  std::string error_;
  bool kept_old_bytes_ = false;
};

}  // namespace host

#endif  // HOST_OUTPUTFILE_H_
