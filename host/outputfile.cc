#include "host/outputfile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

// The new files being written, for RemovePartialFiles: a job has a few at
// once (the clip, a PNG file, the contact sheet, the sound). A path that
// finds no free entry, or is too long for one, is written all the same,
// only not removed on a signal.
constexpr int kPartialSlots = 16;
constexpr size_t kPartialPathBytes = 4096;
constexpr int kFree = 0, kFilling = 1, kListed = 2;

struct PartialSlot {
  std::atomic<int> state{kFree};
  char path[kPartialPathBytes];
};
static_assert(std::atomic<int>::is_always_lock_free, "the table is read in a signal handler");

PartialSlot g_partial[kPartialSlots];

int ListPartial(const std::string& path) {
  if (path.size() >= kPartialPathBytes) return -1;
  for (int i = 0; i < kPartialSlots; ++i) {
    int expected = kFree;
    if (!g_partial[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(g_partial[i].path, path.c_str(), path.size() + 1);
    g_partial[i].state.store(kListed, std::memory_order_release);
    return i;
  }
  return -1;
}

void Unlist(int* slot) {
  if (*slot >= 0) g_partial[*slot].state.store(kFree, std::memory_order_release);
  *slot = -1;
}

}  // namespace

void RemovePartialFiles() {
  for (PartialSlot& slot : g_partial) {
    if (slot.state.load(std::memory_order_acquire) == kListed) (void)::unlink(slot.path);
  }
}

bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named {}, open {};
  return !path.empty() && ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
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

OutputFile::OutputFile(const std::string& path) {
  if (NamesOpenFile(path, STDOUT_FILENO)) {
    target_ = write_path_ = path;
    standard_output_ = true;
    return;
  }
  struct stat named {};
  const bool exists = ::stat(path.c_str(), &named) == 0;
  struct stat link {};
  const bool is_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if ((exists && !S_ISREG(named.st_mode)) || (is_link && !exists)) {
    target_ = write_path_ = path;
    return;
  }
  target_ = path;
  if (is_link) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
      error_ = std::strerror(errno);
      return;
    }
    target_ = real;
    std::free(real);
  }
  if (exists) {
    keep_mode_ = true;
    mode_ = named.st_mode & 07777;
  }
  static std::atomic<unsigned> serial{0};
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  write_path_ = folder + "." + name + "." + std::to_string(::getpid()) + "." +
                std::to_string(serial.fetch_add(1)) + ".part";
  replaces_ = true;
}

OutputFile::~OutputFile() {
  if (!done_) Discard();
}

int OutputFile::OpenNew() {
  if (write_path_.empty()) return -1;
  if (standard_output_) {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) error_ = std::strerror(errno);
    return fd;
  }
  const int flags = O_WRONLY | O_CLOEXEC | (replaces_ ? O_CREAT | O_EXCL : O_CREAT | O_TRUNC);
  // Listed before it exists, so that no signal finds it made and unlisted;
  // a signal in between may remove a file of this name that stood there,
  // which can only be a partial file left by an earlier process of this id.
  if (replaces_) slot_ = ListPartial(write_path_);
  const int fd = ::open(write_path_.c_str(), flags, mode_);
  if (fd < 0) {
    error_ = std::strerror(errno);
    Unlist(&slot_);
    return -1;
  }
  created_ = replaces_;
  // A replaced file keeps its permissions whatever the umask.
  if (replaces_ && keep_mode_) (void)::fchmod(fd, mode_);
  return fd;
}

bool OutputFile::Commit() {
  done_ = true;
  if (!replaces_) return true;
  const bool renamed = ::rename(write_path_.c_str(), target_.c_str()) == 0;
  if (!renamed) {
    error_ = std::strerror(errno);
    if (created_) ::unlink(write_path_.c_str());
  }
  Unlist(&slot_);
  return renamed;
}

void OutputFile::Discard() {
  done_ = true;
  // Only the new file this object made, never the target, nor a file of the
  // same name that was there before (OpenNew then failed on it).
  if (created_) ::unlink(write_path_.c_str());
  Unlist(&slot_);
}

}  // namespace host
