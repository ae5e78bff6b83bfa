#include "host/outputfile.h"

#include <algorithm>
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
// once (the clip, the contact sheet, the sound, the text files) and one per
// PNG frame, all kept until the job ends well. The table grows by chunks that
// are never freed, so a signal handler never meets freed memory; each entry
// points at the path its OutputFile holds, which does not change while the
// file is listed. A path that finds no free entry (past about a million) is
// written all the same, only not removed on a signal.
constexpr size_t kChunkSlots = 1024;
constexpr size_t kMaxChunks = 1024;

struct PartialChunk {
  std::atomic<const char*> path[kChunkSlots] = {};
};
static_assert(std::atomic<const char*>::is_always_lock_free, "the table is read in a signal handler");

std::atomic<PartialChunk*> g_chunks[kMaxChunks] = {};
// Listing and unlisting happen on the main thread only (jobs and scripts
// write their files there); the signal handler only reads.
size_t g_free_hint = 0;

int ListPartial(const std::string& path) {
  for (size_t i = g_free_hint; i < kChunkSlots * kMaxChunks; ++i) {
    PartialChunk* chunk = g_chunks[i / kChunkSlots].load(std::memory_order_acquire);
    if (chunk == nullptr) {
      chunk = new PartialChunk;
      g_chunks[i / kChunkSlots].store(chunk, std::memory_order_release);
    }
    std::atomic<const char*>& slot = chunk->path[i % kChunkSlots];
    if (slot.load(std::memory_order_relaxed) != nullptr) continue;
    slot.store(path.c_str(), std::memory_order_release);
    g_free_hint = i + 1;
    return static_cast<int>(i);
  }
  return -1;
}

void Unlist(int* slot) {
  if (*slot >= 0) {
    const size_t i = static_cast<size_t>(*slot);
    g_chunks[i / kChunkSlots].load(std::memory_order_acquire)->path[i % kChunkSlots].store(nullptr,
                                                                                         std::memory_order_release);
    g_free_hint = std::min(g_free_hint, i);
  }
  *slot = -1;
}

}  // namespace

void RemovePartialFiles() {
  for (const std::atomic<PartialChunk*>& entry : g_chunks) {
    const PartialChunk* chunk = entry.load(std::memory_order_acquire);
    if (chunk == nullptr) break;
    for (const std::atomic<const char*>& slot : chunk->path) {
      const char* path = slot.load(std::memory_order_acquire);
      if (path != nullptr) (void)::unlink(path);
    }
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
    const int code = errno;
    // The target is replaced by a new file made beside it: where its folder
    // takes no new file (/proc, a read-only mount), that is what is wrong,
    // whatever the target itself allows ("No such file or directory" alone
    // would say the target is missing).
    if (replaces_ && (code == ENOENT || code == EROFS || code == EACCES || code == EPERM)) {
      const size_t slash = write_path_.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : write_path_.substr(0, slash);
      error_ = "no new file can be made in " + folder + " to replace it (" + std::strerror(code) + ")";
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
