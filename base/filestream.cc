#include "base/filestream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace base {

StdioFileStream::StdioFileStream() : file_(nullptr) {}

StdioFileStream::~StdioFileStream() {
  if (file_ != nullptr) {
    StdioFileStream::CloseFile();
    file_ = nullptr;
  }
}

StreamState StdioFileStream::GetState() const {
  return file_ != nullptr ? SS_OPEN : SS_CLOSED;
}

namespace {

// The platform reads a name up to its first zero byte: cut there, a name
// would open (or create) the file named by what comes before it.
bool HoldsAZeroByte(const std::string& filename) {
  return filename.find('\0') != std::string::npos;
}

}  // namespace

bool StdioFileStream::Open(const std::string& filename, const char* mode,
                           int* error) {
  Close();
  // No mode opens nothing: the platform's open read through it and crashed.
  if (mode == nullptr || HoldsAZeroByte(filename)) {
    if (error != nullptr) *error = EINVAL;
    return false;
  }
  file_ = fopen(filename.c_str(), mode);
  if (file_ == nullptr && error != nullptr) *error = errno;
  return file_ != nullptr;
}

bool StdioFileStream::OpenShared(const std::string& filename,
                                 const char* mode, int /*share_flags*/,
                                 int* error) {
  Close();
  return Open(filename, mode, error);
}

bool StdioFileStream::DisableBuffering() {
  if (file_ == nullptr) return false;
  return setvbuf(file_, nullptr, _IONBF, 0) == 0;
}

void StdioFileStream::Close() {
  if (file_ == nullptr) return;
  CloseFile();
  file_ = nullptr;
}

void StdioFileStream::CloseFile() { fclose(file_); }

StreamResult StdioFileStream::Read(void* buffer, size_t buffer_len,
                                   size_t* read, int* error) {
  if (file_ == nullptr) return SR_EOS;
  size_t n = fread(buffer, 1, buffer_len, file_);
  if (n == 0 && buffer_len != 0) {
    if (feof(file_)) return SR_EOS;
    if (error != nullptr) *error = errno;
    return SR_ERROR;
  }
  if (read != nullptr) *read = n;
  return SR_SUCCESS;
}

StreamResult StdioFileStream::Write(const void* data, size_t data_len,
                                    size_t* written, int* error) {
  if (file_ == nullptr) return SR_EOS;
  size_t n = fwrite(data, 1, data_len, file_);
  if (n == 0 && data_len != 0) {
    if (error != nullptr) *error = errno;
    return SR_ERROR;
  }
  if (written != nullptr) *written = n;
  return SR_SUCCESS;
}

bool StdioFileStream::SetPosition(size_t position) {
  if (file_ == nullptr) return false;
  // fseek takes a long: a position beyond it cannot be reached.
  if (position > static_cast<size_t>(LONG_MAX)) return false;
  return fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

bool StdioFileStream::GetPosition(size_t* position) const {
  if (file_ == nullptr) return false;
  long result = ftell(file_);
  if (result < 0) return false;
  if (position != nullptr) *position = static_cast<size_t>(result);
  return true;
}

bool StdioFileStream::GetSize(size_t* size) const {
  if (file_ == nullptr) return false;
  struct stat file_stats;
  if (fstat(fileno(file_), &file_stats) != 0) return false;
  if (size != nullptr) *size = static_cast<size_t>(file_stats.st_size);
  return true;
}

bool StdioFileStream::GetReadableBytes(size_t* size) const {
  size_t file_size = 0;
  if (!GetSize(&file_size)) return false;
  long position = ftell(file_);
  if (position < 0) return false;
  // Bytes still in the write buffer can put the position beyond the size
  // the file reports: none of them is readable.
  size_t at = static_cast<size_t>(position);
  if (size != nullptr) *size = file_size > at ? file_size - at : 0;
  return true;
}

bool StdioFileStream::Flush() {
  if (file_ == nullptr) return false;
  return fflush(file_) == 0;
}

bool StdioFileStream::Reserve(size_t /*size*/) { return true; }

bool StdioFileStream::GetFileSize(const std::string& filename, size_t* size) {
  if (HoldsAZeroByte(filename)) return false;
  struct stat file_stats;
  if (stat(filename.c_str(), &file_stats) != 0) return false;
  *size = static_cast<size_t>(file_stats.st_size);
  return true;
}

RingFileStream::RingFileStream(size_t max_size)
    : max_size_(max_size),
      position_(0),
      wrap_position_(max_size / 2),
      last_write_end_(0),
      read_phase_(PHASE_NEWEST),
      phase_remaining_(0) {}

StreamResult RingFileStream::Write(const void* data, size_t data_len,
                                   size_t* written, int* error) {
  // Nothing fits: a success of 0 bytes would keep WriteFully going forever.
  if (max_size_ == 0) return SR_EOS;
  if (position_ >= max_size_) {
    position_ = wrap_position_;
    (void)SetPosition(position_);
  }
  size_t requested = std::min(data_len, max_size_ - position_);
  size_t n = 0;
  StreamResult result = StdioFileStream::Write(data, requested, &n, error);
  if (result != SR_SUCCESS) return result;
  if (written != nullptr) *written = n;
  position_ += n;
  write_end_ = position_;
  return SR_SUCCESS;
}

bool RingFileStream::Open(const std::string& filename, const char* mode,
                          int* error) {
  if (!StdioFileStream::Open(filename, mode, error)) return false;
  if (strchr(mode, 'w') != nullptr) {
    // Opened for writing, the file is empty: the writing starts over from
    // its start. Kept, the old write record wrapped the new writing early
    // and left bytes never written in the file, which reads returned.
    position_ = 0;
    write_end_ = 0;
  }
  if (strchr(mode, 'r') == nullptr) return true;

  size_t size = 0;
  if (!GetSize(&size)) {
    // The size is not known: file order, to the end of the file.
    read_phase_ = PHASE_NEWEST;
    phase_remaining_ = SIZE_MAX;
  } else if (write_end_ == size) {
    // Never wrapped, or the last write ended at the end of the file.
    read_phase_ = PHASE_NEWEST;
    phase_remaining_ = size;
  } else {
    // By where the writing ended, not by position_: after a read that
    // stopped part-way, a second read took the read position for the
    // write's end and returned the parts out of order.
    read_phase_ = PHASE_HEAD;
    phase_remaining_ = wrap_position_;
    last_write_end_ = write_end_;
  }
  position_ = 0;
  (void)SetPosition(0);
  return true;
}

StreamResult RingFileStream::Read(void* buffer, size_t buffer_len,
                                  size_t* read, int* error) {
  if (phase_remaining_ == 0) {
    switch (read_phase_) {
      case PHASE_HEAD: {
        read_phase_ = PHASE_OLDEST;
        position_ = last_write_end_;
        (void)SetPosition(position_);
        size_t size = 0;
        (void)GetSize(&size);
        phase_remaining_ = size - position_;
        break;
      }
      case PHASE_OLDEST:
        read_phase_ = PHASE_NEWEST;
        position_ = wrap_position_;
        (void)SetPosition(position_);
        // Below the wrap position the unsigned difference is huge: the
        // phase then runs to the end of the file.
        phase_remaining_ = last_write_end_ - position_;
        break;
      case PHASE_NEWEST:
        return SR_EOS;
    }
  }
  size_t requested = std::min(buffer_len, phase_remaining_);
  size_t n = 0;
  StreamResult result = StdioFileStream::Read(buffer, requested, &n, error);
  if (result != SR_SUCCESS) return result;
  if (read != nullptr) *read = n;
  phase_remaining_ -= n;
  position_ += n;
  return SR_SUCCESS;
}

}  // namespace base
