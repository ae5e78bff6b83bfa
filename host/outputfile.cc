#include "host/outputfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace host {
namespace {

// The new files being written, for RemovePartialFiles: a job has a few at
// once (the clip, the contact sheet, the sound, the text files) and one per
// PNG frame, all kept until the job ends well. The table grows by chunks that
// are never freed, so a signal handler never meets freed memory; each entry
// points at the name its OutputFile holds, which does not change while the
// file is listed. A name that finds no free entry (past about a million) is
// written all the same, only not removed on a signal.
constexpr size_t kChunkSlots = 1024;
constexpr size_t kMaxChunks = 1024;

struct PartialChunk {
  std::atomic<const PartialName*> name[kChunkSlots] = {};
};
static_assert(std::atomic<const PartialName*>::is_always_lock_free, "the table is read in a signal handler");

std::atomic<PartialChunk*> g_chunks[kMaxChunks] = {};
// Listing and unlisting happen on the main thread only (jobs and scripts
// write their files there); the signal handler only reads.
size_t g_free_hint = 0;

int ListPartial(const PartialName* name) {
  for (size_t i = g_free_hint; i < kChunkSlots * kMaxChunks; ++i) {
    PartialChunk* chunk = g_chunks[i / kChunkSlots].load(std::memory_order_acquire);
    if (chunk == nullptr) {
      chunk = new PartialChunk;
      g_chunks[i / kChunkSlots].store(chunk, std::memory_order_release);
    }
    std::atomic<const PartialName*>& slot = chunk->name[i % kChunkSlots];
    if (slot.load(std::memory_order_relaxed) != nullptr) continue;
    slot.store(name, std::memory_order_release);
    g_free_hint = i + 1;
    return static_cast<int>(i);
  }
  return -1;
}

void Unlist(int* slot) {
  if (*slot >= 0) {
    const size_t i = static_cast<size_t>(*slot);
    g_chunks[i / kChunkSlots].load(std::memory_order_acquire)->name[i % kChunkSlots].store(nullptr,
                                                                                         std::memory_order_release);
    g_free_hint = std::min(g_free_hint, i);
  }
  *slot = -1;
}

// While files are put in place: kPlacing, or kHeld + a signal that came
// meanwhile (held until the last file is in place); kPlaced once a scope
// ended.
constexpr int kNotPlacing = 0, kPlaced = 1, kPlacing = 2, kHeld = 100;
std::atomic<int> g_placing{kNotPlacing};
std::atomic<void (*)(int, bool)> g_held_action{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// Scopes open on the main thread: an inner one (a sink's own, inside the
// one around every sink a session's end closes) neither starts nor ends the
// hold, which the outermost keeps across all of them.
int g_scope_depth = 0;

}  // namespace

PutInPlaceScope::PutInPlaceScope() {
  if (g_scope_depth++ == 0) g_placing.store(kPlacing);
}

PutInPlaceScope::~PutInPlaceScope() {
  if (--g_scope_depth > 0) return;
  // One exchange: a signal either was held before it, and acts here, or
  // comes after it and finds the files in place.
  const int state = g_placing.exchange(kPlaced);
  void (*action)(int, bool) = g_held_action.load();
  if (state >= kHeld && action != nullptr) action(state - kHeld, true);
}

bool HoldSignalForPutInPlace(int signal, bool* placed) {
  int state = g_placing.load();
  while (state >= kPlacing) {
    if (state >= kHeld || g_placing.compare_exchange_weak(state, kHeld + signal)) return true;
  }
  *placed = state == kPlaced;
  return false;
}

void SetHeldSignalAction(void (*action)(int signal, bool placed)) {
  g_held_action.store(action);
  g_placing.store(kNotPlacing);
}

namespace {
void (*g_put_in_place_hook)(const std::string& target) = nullptr;
}  // namespace

void SetPutInPlaceHookForTesting(void (*hook)(const std::string& target)) { g_put_in_place_hook = hook; }

namespace {

// The folders a job made (one for each of the clip, the PNG files, the
// contact sheet and the log at most), each by a descriptor of its parent of
// its own and its name, in storage that a signal handler reads as it
// stands; a slot counts once it is written.
constexpr size_t kMaxMadeFolders = 8;
struct MadeFolder {
  int parent = -1;
  char name[NAME_MAX + 1];
  dev_t dev = 0;  // the folder made, as it was made
  ino_t ino = 0;
};
MadeFolder g_made_folders[kMaxMadeFolders];
std::atomic<size_t> g_made_count{0};
static_assert(std::atomic<size_t>::is_always_lock_free, "read in a signal handler");

// Past the few a job makes, a folder is not noted (a signal leaves it,
// empty; a failed job still removes it).
void NoteMadeFolder(int parent, const std::string& name, int folder) {
  const size_t n = g_made_count.load();
  struct stat made {};
  if (n == kMaxMadeFolders || name.size() > NAME_MAX || ::fstat(folder, &made) != 0) return;
  const int own = ::fcntl(parent, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return;
  g_made_folders[n].parent = own;
  std::memcpy(g_made_folders[n].name, name.c_str(), name.size() + 1);
  g_made_folders[n].dev = made.st_dev;
  g_made_folders[n].ino = made.st_ino;
  g_made_count.store(n + 1);
}

// Whether `name` in the folder `parent` is still the folder `dev` and
// `ino` name: a folder the job made, renamed away while it ran and another
// made at its name, had the user's folder removed and the job's left.
// Async-signal-safe (fstatat).
bool StillNamesFolder(int parent, const char* name, dev_t dev, ino_t ino) {
  struct stat now {};
  return ::fstatat(parent, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(now.st_mode) && now.st_dev == dev &&
         now.st_ino == ino;
}

}  // namespace

void ForgetMadeFolders() {
  const size_t n = g_made_count.exchange(0);
  for (size_t i = 0; i < n; ++i) ::close(g_made_folders[i].parent);
}

void RemovePartialFiles() {
  for (const std::atomic<PartialChunk*>& entry : g_chunks) {
    const PartialChunk* chunk = entry.load(std::memory_order_acquire);
    if (chunk == nullptr) break;
    for (const std::atomic<const PartialName*>& slot : chunk->name) {
      const PartialName* name = slot.load(std::memory_order_acquire);
      if (name != nullptr) (void)::unlinkat(name->folder, name->name, 0);
    }
  }
  // A signal left the folders a job made standing, empty, where a failure
  // removes them. Newest first: one made inside another goes before it.
  for (size_t i = g_made_count.load(); i > 0; --i) {
    const MadeFolder& made = g_made_folders[i - 1];
    if (StillNamesFolder(made.parent, made.name, made.dev, made.ino)) {
      (void)::unlinkat(made.parent, made.name, AT_REMOVEDIR);
    }
  }
}

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

std::shared_ptr<HeldFolder> HeldFolder::Hold(const std::string& path) {
  std::shared_ptr<HeldFolder> folder(new HeldFolder);
  folder->path_ = path;
  folder->fd_ = ::open(path.c_str(), kFolderFlags);
  if (folder->fd_ >= 0) return folder;
  folder->error_ = errno;
  if (folder->error_ != ENOENT) return folder;
  // The one level a job makes: held through its parent.
  folder->name_ = FileNameOf(path);
  if (!folder->name_.empty()) folder->parent_fd_ = ::open(FolderOf(path).c_str(), kFolderFlags);
  return folder;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
  if (parent_fd_ >= 0) ::close(parent_fd_);
}

bool HeldFolder::Make(bool* made, std::string* why) {
  *made = false;
  if (fd_ >= 0) return true;
  if (parent_fd_ < 0) {
    *why = std::strerror(error_);
    return false;
  }
  if (::mkdirat(parent_fd_, name_.c_str(), 0777) == 0) {
    *made = true;
  } else if (errno != EEXIST) {
    *why = std::strerror(errno);
    return false;
  }
  // Opened by its name in the parent held, a link there not followed.
  fd_ = ::openat(parent_fd_, name_.c_str(), kFolderFlags | O_NOFOLLOW);
  if (fd_ < 0) {
    *why = errno == ENOTDIR || errno == ELOOP ? "not a folder" : std::strerror(errno);
    if (*made) (void)::unlinkat(parent_fd_, name_.c_str(), AT_REMOVEDIR);
    *made = false;
    return false;
  }
  if (*made) NoteMadeFolder(parent_fd_, name_, fd_);
  return true;
}

void HeldFolder::RemoveIfEmpty() const {
  if (parent_fd_ < 0 || fd_ < 0) return;
  // Only while its name still names the folder held (device and inode): a
  // folder made at that name since is someone else's.
  struct stat held {};
  if (::fstat(fd_, &held) == 0 && StillNamesFolder(parent_fd_, name_.c_str(), held.st_dev, held.st_ino)) {
    (void)::unlinkat(parent_fd_, name_.c_str(), AT_REMOVEDIR);
  }
}

bool HeldFolder::InPlace(std::string* why) const {
  if (fd_ < 0) return true;
  struct stat held {}, now {};
  if (::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
      held.st_ino == now.st_ino) {
    return true;
  }
  *why = "its folder " + path_ + " was moved while it was written (renamed, or its path led elsewhere through a link)";
  return false;
}

bool WrittenAsNewFile(const PathTarget& target) {
  return !target.standard_output && !target.standard_error && (target.kind == PathTarget::kMissing || target.kind == PathTarget::kFile ||
                                     target.kind == PathTarget::kLinkToNothing);
}

bool MayReplace(const PathTarget& target, std::string* why) {
  if (target.kind != PathTarget::kFile || target.standard_output || target.standard_error) return true;
  // Not truncated, nor waiting on a FIFO put at the name since.
  const int fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  *why = std::strerror(errno);
  return false;
}

namespace {

// Writes the file open on `from` over the one open on `to` from its start
// and cuts it there; 0 or the errno of the step that failed.
int CopyOver(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0 || ::ftruncate(to, 0) != 0 || ::lseek(to, 0, SEEK_SET) != 0) return errno;
  char block[16384];
  for (;;) {
    const ssize_t n = ::read(from, block, sizeof(block));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, block + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
    }
  }
}

}  // namespace

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named {}, open {};
  return !path.empty() && ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

bool NamesStandardStream(const std::string& path, int fd) {
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(path, error);
  if (error || path.empty()) return false;
  const std::string own = "/proc/" + std::to_string(::getpid());
  const std::string number = std::to_string(fd);
  // The system's own limit on a chain of links (ELOOP past it).
  for (int hops = 0; hops < 40; ++hops) {
    if (at.filename() == number) {
      const std::string folder = std::filesystem::weakly_canonical(at.parent_path(), error).string();
      if (!error && (folder == own + "/fd" || (folder.rfind(own + "/task/", 0) == 0 && folder.ends_with("/fd")))) {
        return true;
      }
    }
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(at.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<size_t>(n) >= buffer.size()) return false;
    const std::filesystem::path next(std::string(buffer.data(), static_cast<size_t>(n)));
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return false;
}

namespace {
std::atomic<unsigned> g_closed_streams{0};  // a bit for each of descriptors 0, 1 and 2
}  // namespace

void NoteClosedStandardStream(int fd) {
  if (fd >= 0 && fd <= 2) g_closed_streams.fetch_or(1u << fd);
}

bool StandardStreamClosed(int fd) { return fd >= 0 && fd <= 2 && (g_closed_streams.load() & (1u << fd)) != 0; }

void HoldClosedStandardStreams() {
  // /dev/null opened the other way round, so that using it fails (EBADF) as
  // a closed stream does.
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
      const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
      if (held >= 0 && held != fd) {
        (void)::dup2(held, fd);
        ::close(held);
      }
      NoteClosedStandardStream(fd);
    }
  }
}

bool StandardInputReadable(std::string* why) {
  struct stat st {};
  const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  if (StandardStreamClosed(STDIN_FILENO)) {
    *why = "standard input is closed";
  } else if (flags < 0 || ::fstat(STDIN_FILENO, &st) != 0) {
    *why = std::strerror(errno);
  } else if (S_ISDIR(st.st_mode)) {
    *why = "is a folder";
  } else if ((flags & O_ACCMODE) == O_WRONLY) {
    *why = "standard input is open for writing only";
  } else {
    return true;
  }
  return false;
}

FILE* OpenInputStream(const std::string& path) {
  if (!NamesOpenFile(path, STDIN_FILENO)) return std::fopen(path.c_str(), "rb");
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (file == nullptr && fd >= 0) {
    const int why = errno;
    ::close(fd);
    errno = why;
  }
  return file;
}

namespace {

// Where `path` leads: each link replaced by what it names (relative to the
// link's folder), as the system would follow it, up to the first name that
// is no link; then made absolute with the links of its folders resolved.
std::string FollowLinks(const std::string& path, std::string* last_link) {
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(path, error);
  if (error) at = path;
  // The system's own limit on a chain of links (ELOOP past it).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(at.c_str(), buffer.data(), buffer.size());
    if (n < 0 || static_cast<size_t>(n) >= buffer.size()) break;
    *last_link = std::string(buffer.data(), static_cast<size_t>(n));
    const std::filesystem::path next(*last_link);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(at, error);
  std::string out = (error ? at.lexically_normal() : resolved).string();
  // A folder not there yet spelt with a last "." part (the folder of
  // nod4/./f%d.png) resolves to "…/nod4/", one that exists to "…/nod4": the
  // frames were held in a folder of no name, never made.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace

bool DescriptorBuffer::Flush() {
  const char* at = pbase();
  while (error_ == 0 && at < pptr()) {
    const ssize_t n = ::write(fd_, at, static_cast<size_t>(pptr() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
    } else {
      at += n;
    }
  }
  setp(buffer_, buffer_ + sizeof(buffer_));
  return error_ == 0;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (fd_ < 0 || !Flush()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return fd_ >= 0 && Flush() ? 0 : -1; }

bool DescriptorBuffer::Close() {
  if (fd_ < 0) return error_ == 0;
  (void)Flush();
  if (owns_ && ::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  return error_ == 0;
}

PathTarget IdentifyPath(const std::string& path) {
  PathTarget id;
  id.path = path;
  id.standard_output = NamesOpenFile(path, STDOUT_FILENO);
  id.standard_error = !id.standard_output && NamesOpenFile(path, STDERR_FILENO);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.mode = st.st_mode & 07777;
    id.kind = S_ISREG(st.st_mode)                            ? PathTarget::kFile
              : S_ISDIR(st.st_mode)                          ? PathTarget::kFolder
              : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)   ? PathTarget::kDevice
              : S_ISFIFO(st.st_mode)                         ? PathTarget::kFifo
                                                             : PathTarget::kOther;
  } else if (errno != ENOENT) {
    id.kind = PathTarget::kUnreachable;
    id.error = errno;
  } else {
    struct stat link {};
    id.kind = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? PathTarget::kLinkToNothing
                                                                         : PathTarget::kMissing;
  }
  id.target = FollowLinks(path, &id.last_link);
  id.folder_place = PlaceOfFolder(FolderOf(id.target));
  return id;
}

std::string BesideTarget(const PathTarget& target, const std::string& name) {
  const std::string& near = target.last_link.empty() ? target.path : target.target;
  return near.substr(0, near.size() - FileNameOf(near).size()) + name;
}

std::vector<std::string> OldBytesLeftBeside(const PathTarget& target) {
  std::vector<std::string> left;
  if (target.kind != PathTarget::kFile) return left;
  const std::string head = "." + FileNameOf(target.target) + ".";
  DIR* dir = ::opendir(FolderOf(target.target).c_str());
  if (dir == nullptr) return left;
  while (const dirent* item = ::readdir(dir)) {
    // .NAME.PID.N.old: the process id and the serial, digits each.
    const std::string name = item->d_name;
    if (name.size() <= head.size() + 4 || name.compare(0, head.size(), head) != 0 || !name.ends_with(".old")) continue;
    const std::string middle = name.substr(head.size(), name.size() - head.size() - 4);
    const size_t dot = middle.find('.');
    if (dot == 0 || dot == std::string::npos || dot + 1 == middle.size() || dot > 9 ||
        middle.find_first_not_of("0123456789", 0) != dot ||
        middle.find_first_not_of("0123456789", dot + 1) != std::string::npos) {
      continue;
    }
    // One of a process still running is that job's own, in hand.
    const long pid = std::strtol(middle.substr(0, dot).c_str(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    left.push_back(BesideTarget(target, name));
  }
  ::closedir(dir);
  std::sort(left.begin(), left.end());
  return left;
}

FolderPlace PlaceOfFolder(const std::string& path) {
  FolderPlace place;
  std::string folder = path;
  // Each step takes a name off the end; "/" and "." always exist.
  for (size_t steps = 0; steps <= path.size(); ++steps) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
      place.dev = st.st_dev;
      place.ino = st.st_ino;
      return place;
    }
    if ((errno != ENOENT && errno != ENOTDIR) || folder == "/" || folder == ".") break;
    place.below = FileNameOf(folder) + (place.below.empty() ? "" : "/" + place.below);
    folder = FolderOf(folder);
  }
  place.below.clear();
  return place;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

OutputFile::OutputFile(const std::string& path) : OutputFile(IdentifyPath(path)) {}

OutputFile::OutputFile(const PathTarget& target) {
  target_ = write_path_ = target.path;
  if (target.standard_output || target.standard_error) {
    stream_ = target.standard_output ? STDOUT_FILENO : STDERR_FILENO;
    return;
  }
  switch (target.kind) {
    case PathTarget::kUnreachable:
      error_ = std::strerror(target.error);
      write_path_.clear();
      return;
    case PathTarget::kDevice:
    case PathTarget::kFifo:
      // Written in place, opened by its name in the folder held since it was
      // entered when the table holds one, and only while it is the node the
      // table entered: a FIFO opened by its path as spelt, with O_CREAT and
      // O_TRUNC, followed a folder swapped for a link and replaced a file
      // the table never entered.
      node_ = true;
      node_kind_ = target.kind;
      node_dev_ = target.dev;
      node_ino_ = target.ino;
      folder_ = target.folder;
      if (folder_) name_ = FileNameOf(target.target);
      return;
    case PathTarget::kFolder:
    case PathTarget::kOther:
      // Written in place (a folder then fails to open, with the system's reason).
      return;
    case PathTarget::kFile:
      // A link is followed: the file it names is replaced, the link stays.
      keep_mode_ = true;
      mode_ = target.mode;
      check_path_ = target.path;
      break;
    case PathTarget::kLinkToNothing:
      // Written where the link leads, so the link then names the new file;
      // opening the link itself would write there in place, and another
      // output to that path would not see it coming.
    case PathTarget::kMissing:
      break;
  }
  // Made in the folder held since the output was entered, not by the path
  // as spelt: a folder swapped for a link after the check sent the write
  // elsewhere (over the job's own input, outside a session's root).
  folder_ = target.folder ? target.folder : HeldFolder::Hold(FolderOf(target.target));
  static std::atomic<unsigned> serial{0};
  name_ = FileNameOf(target.target);
  part_name_ = "." + name_ + "." + std::to_string(::getpid()) + "." + std::to_string(serial.fetch_add(1)) + ".part";
  // Named, in lines, beside the target as the target is spelt (a file a
  // link names: by the path the link leads to).
  if (target.kind != PathTarget::kMissing) target_ = target.target;
  write_path_ = target_.substr(0, target_.size() - FileNameOf(target_).size()) + part_name_;
  beside_ = BesideTarget(target, "");
  replaces_ = true;
}

OutputFile::~OutputFile() {
  if (!done_) Discard();
}

int OutputFile::OpenNew() {
  if (write_path_.empty()) return -1;
  if (stream_ >= 0) {
    if (StandardStreamClosed(stream_)) {
      error_ = stream_ == STDOUT_FILENO ? "standard output is closed" : "standard error is closed";
      return -1;
    }
    const int fd = ::fcntl(stream_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) error_ = std::strerror(errno);
    return fd;
  }
  int fd = -1;
  if (node_) return OpenNode();
  if (!replaces_) {
    fd = ::open(write_path_.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_TRUNC, mode_);
  } else if (!check_path_.empty() && !MayReplace(IdentifyPath(check_path_), &error_)) {
    // A file the user may not write (read-only, its owner's own too) was
    // replaced by the rename all the same: refused before anything is made.
    return -1;
  } else if (folder_ && folder_->fd() >= 0) {
    // Listed before it exists, so that no signal finds it made and
    // unlisted; a signal in between may remove a file of this name that
    // stood there, which can only be a partial file left by an earlier
    // process of this id.
    partial_ = {folder_->fd(), part_name_.c_str()};
    slot_ = ListPartial(&partial_);
    fd = ::openat(folder_->fd(), part_name_.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL | O_NOFOLLOW, mode_);
  } else {
    errno = folder_ ? folder_->error() : ENOENT;
  }
  if (fd < 0) {
    const int code = errno;
    // The target is replaced by a new file made beside it: where its folder
    // takes no new file (/proc, a read-only mount), that is what is wrong,
    // whatever the target itself allows ("No such file or directory" alone
    // would say the target is missing).
    if (replaces_ && (code == ENOENT || code == ENOTDIR || code == EROFS || code == EACCES || code == EPERM)) {
      const std::string folder = FolderOf(write_path_);
      error_ = "no new file can be made in " + folder + " to replace it (" + std::strerror(code) + ")";
    } else if (replaces_ && code == EEXIST) {
      // A name planted where the new file is made said "File exists", which
      // named neither that file nor what stood there.
      struct stat st {};
      const bool link =
          ::fstatat(folder_->fd(), part_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
      error_ = "its new file " + write_path_ + " cannot be made: " + (link ? "a link" : "a file") +
               " stands at that name";
    } else {
      error_ = std::strerror(code);
    }
    Unlist(&slot_);
    return -1;
  }
  created_ = replaces_;
  // A replaced file keeps its permissions whatever the umask.
  if (replaces_ && keep_mode_) (void)::fchmod(fd, mode_);
  return fd;
}

int OutputFile::OpenNode() {
  // Never made or emptied: what stands at the name now is opened as it is
  // (a link planted there is not followed) and kept only when it is the
  // FIFO or device entered.
  const int fd = folder_ && folder_->fd() >= 0
                     ? ::openat(folder_->fd(), name_.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW)
                     : ::open(write_path_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno == ELOOP ? std::string("a link was put at its name while the job ran") : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_dev == node_dev_ && st.st_ino == node_ino_) return fd;
  ::close(fd);
  error_ = std::string("it is no longer the ") + (node_kind_ == PathTarget::kFifo ? "FIFO" : "device") +
           " the job entered (device " + std::to_string(major(node_dev_)) + ":" + std::to_string(minor(node_dev_)) +
           ", inode " + std::to_string(node_ino_) + "): it was replaced while the job ran";
  return -1;
}

bool OutputFile::CanCommit(std::string* why) const {
  if (!replaces_ || done_) return true;
  struct stat st {};
  if (!created_ || ::fstatat(folder_->fd(), part_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    *why = "its new file " + write_path_ + " is gone (" + std::strerror(created_ ? errno : ENOENT) + ")";
    return false;
  }
  if (!folder_->InPlace(why)) return false;
  if (::fstatat(folder_->fd(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    *why = "it is a folder now";
    return false;
  }
  return true;
}

int OutputFile::CommitInPlace(bool renameFailed, std::string* why) {
  const int folder = folder_->fd();
  const int to = ::openat(folder, name_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (to < 0) return -1;
  struct stat st {}, part {};
  // What a rename would not keep: the other hard links (left with the old
  // bytes), extended attributes (an ACL is one), the owner.
  const bool in_place = ::fstat(to, &st) == 0 && S_ISREG(st.st_mode) &&
                        ::fstatat(folder, part_name_.c_str(), &part, AT_SYMLINK_NOFOLLOW) == 0 &&
                        (renameFailed || st.st_nlink > 1 || ::flistxattr(to, nullptr, 0) > 0 ||
                         st.st_uid != part.st_uid || st.st_gid != part.st_gid);
  const std::string old_name = part_name_.substr(0, part_name_.size() - 5) + ".old";
  // The target's second descriptor writes the old bytes back.
  const int put_back = in_place ? ::fcntl(to, F_DUPFD_CLOEXEC, 0) : -1;
  const int side = put_back >= 0
                       ? ::openat(folder, old_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                       : -1;
  if (side < 0) {
    // Not in place, or no room beside it for the old bytes: renamed.
    if (put_back >= 0) ::close(put_back);
    ::close(to);
    return -1;
  }
  // Named as the user named the output (it named the folder's absolute
  // path, as resolved).
  const std::string shown = beside_ + old_name;
  int code = CopyOver(to, side);
  if (code != 0) {
    ::close(side);
    (void)::unlinkat(folder, old_name.c_str(), 0);
    ::close(put_back);
    ::close(to);
    *why = "its old bytes cannot be kept aside in " + shown + " (" + std::strerror(code) + ")";
    return 0;
  }
  const int from = ::openat(folder, part_name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  code = from < 0 ? errno : CopyOver(from, to);
  if (from >= 0) ::close(from);
  // Closed before the old bytes go: a network file system reports a write
  // it could not make here.
  if (::close(to) != 0 && errno != EINTR && code == 0) code = errno;
  if (code == 0) {
    (void)::unlinkat(folder, old_name.c_str(), 0);
    (void)::unlinkat(folder, part_name_.c_str(), 0);
    ::close(put_back);
    ::close(side);
    return 1;
  }
  *why = std::strerror(code);
  if (CopyOver(side, put_back) != 0) {
    *why += "; its old bytes are kept in " + shown;
    kept_old_bytes_ = true;
  } else {
    (void)::unlinkat(folder, old_name.c_str(), 0);
  }
  ::close(put_back);
  ::close(side);
  return 0;
}

bool OutputFile::Commit() {
  if (!replaces_) {
    done_ = true;
    return true;
  }
  std::string why;
  bool renamed = false;
  if (CanCommit(&why)) {
    int in_place = CommitInPlace(false, &why);
    if (in_place < 0) {
      renamed = ::renameat(folder_->fd(), part_name_.c_str(), folder_->fd(), name_.c_str()) == 0;
      // A file mounted on its own (into a container), or on another file
      // system than its folder: written over in place.
      const int code = errno;
      if (!renamed && (code == EBUSY || code == EXDEV)) in_place = CommitInPlace(true, &why);
      errno = code;
    }
    if (in_place >= 0) renamed = in_place == 1;
  }
  if (!renamed) {
    error_ = why.empty() ? std::strerror(errno) : why;
    if (created_) (void)::unlinkat(folder_->fd(), part_name_.c_str(), 0);
  }
  done_ = true;
  Unlist(&slot_);
  if (renamed && g_put_in_place_hook != nullptr) g_put_in_place_hook(target_);
  return renamed;
}

void OutputFile::Discard() {
  done_ = true;
  // Only the new file this object made, never the target, nor a file of the
  // same name that was there before (OpenNew then failed on it).
  if (created_) (void)::unlinkat(folder_->fd(), part_name_.c_str(), 0);
  created_ = false;
  Unlist(&slot_);
}

}  // namespace host
