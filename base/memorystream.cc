#include "base/memorystream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

namespace base {

namespace {

constexpr size_t kAlignment = 16;

char* AlignUp(char* p) {
  uintptr_t address = reinterpret_cast<uintptr_t>(p);
  return p + ((kAlignment - address % kAlignment) % kAlignment);
}

// The capacity a write at a full position asks for: the next multiple of 256
// above the end of the write, or twice the capacity when that is more. When
// either does not fit in a size the wrapped sum would ask for a small
// capacity instead; the request is then the largest size, which no array can
// have: a fixed stream answers SR_EOS as for any full write, a growable one
// its allocation failure.
size_t GrowthSize(size_t position, size_t length, size_t capacity) {
  if (length > SIZE_MAX - position) return SIZE_MAX;
  size_t end = (position + length) | 0xFF;
  if (end == SIZE_MAX) return SIZE_MAX;
  if (capacity > SIZE_MAX / 2) return SIZE_MAX;
  return std::max(end + 1, capacity * 2);
}

}  // namespace

MemoryBackedStream::MemoryBackedStream()
    : buffer_(nullptr), capacity_(0), size_(0), position_(0) {}

StreamState MemoryBackedStream::GetState() const { return SS_OPEN; }

void MemoryBackedStream::Close() {}

StreamResult MemoryBackedStream::Read(void* buffer, size_t buffer_len,
                                      size_t* read, int* /*error*/) {
  if (position_ >= size_) return SR_EOS;
  size_t n = std::min(buffer_len, size_ - position_);
  // memmove: a fixed stream's array is the caller's, who may read into it.
  if (n > 0) memmove(buffer, buffer_ + position_, n);
  position_ += n;
  if (read != nullptr) *read = n;
  return SR_SUCCESS;
}

StreamResult MemoryBackedStream::Write(const void* data, size_t data_len,
                                       size_t* written, int* error) {
  size_t free = capacity_ - position_;
  if (free == 0) {
    // Data from the stream's own array (a subclass writing what it holds)
    // is followed into the grown array: the growth freed the one it lay in.
    const uintptr_t at = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = reinterpret_cast<uintptr_t>(buffer_);
    const bool own = buffer_ != nullptr && at >= first && at - first < capacity_;
    StreamResult result =
        GrowStorage(GrowthSize(position_, data_len, capacity_), error);
    if (result != SR_SUCCESS) return result;
    if (own) data = buffer_ + (at - first);
    free = capacity_ - position_;
  }
  size_t n = std::min(data_len, free);
  // memmove: the data may lie in a fixed stream's own array (the caller's).
  if (n > 0) memmove(buffer_ + position_, data, n);
  position_ += n;
  if (position_ > size_) size_ = position_;
  if (written != nullptr) *written = n;
  return SR_SUCCESS;
}

bool MemoryBackedStream::SetPosition(size_t position) {
  if (position > size_) return false;
  position_ = position;
  return true;
}

bool MemoryBackedStream::GetPosition(size_t* position) const {
  if (position != nullptr) *position = position_;
  return true;
}

bool MemoryBackedStream::GetSize(size_t* size) const {
  if (size != nullptr) *size = size_;
  return true;
}

bool MemoryBackedStream::GetReadableBytes(size_t* size) const {
  if (size != nullptr) *size = size_ - position_;
  return true;
}

bool MemoryBackedStream::Reserve(size_t size) {
  return GrowStorage(size, nullptr) == SR_SUCCESS;
}

StreamResult MemoryBackedStream::GrowStorage(size_t size, int* /*error*/) {
  return capacity_ >= size ? SR_SUCCESS : SR_EOS;
}

FixedMemoryStream::FixedMemoryStream() = default;

FixedMemoryStream::FixedMemoryStream(void* data, size_t length) {
  SetBuffer(data, length);
}

void FixedMemoryStream::SetBuffer(void* data, size_t length) {
  buffer_ = static_cast<char*>(data);
  capacity_ = size_ = length;
  position_ = 0;
}

GrowableMemoryStream::GrowableMemoryStream() = default;

GrowableMemoryStream::GrowableMemoryStream(const void* data, size_t length) {
  SetContents(data, length);
}

GrowableMemoryStream::GrowableMemoryStream(const char* text) {
  SetContents(text, strlen(text));
}

GrowableMemoryStream::~GrowableMemoryStream() = default;

void GrowableMemoryStream::SetContents(const void* data, size_t length) {
  // A length within the alignment of the largest size wrapped to a small
  // array that the copy then ran past; no array has that size.
  if (length > SIZE_MAX - kAlignment) throw std::bad_alloc();
  // Copied before the old array is freed: the data may lie in it.
  char* allocation = new char[length + kAlignment];
  char* buffer = AlignUp(allocation);
  if (length > 0) memcpy(buffer, data, length);
  allocation_.reset(allocation);
  buffer_ = buffer;
  capacity_ = size_ = length;
  position_ = 0;
}

StreamResult GrowableMemoryStream::GrowStorage(size_t size, int* error) {
  if (capacity_ >= size) return SR_SUCCESS;
  char* allocation = size <= SIZE_MAX - kAlignment
                         ? new (std::nothrow) char[size + kAlignment]
                         : nullptr;
  if (allocation == nullptr) {
    if (error != nullptr) *error = ENOMEM;
    return SR_ERROR;
  }
  char* buffer = AlignUp(allocation);
  if (size_ > 0) memcpy(buffer, buffer_, size_);
  allocation_.reset(allocation);
  buffer_ = buffer;
  capacity_ = size;
  return SR_SUCCESS;
}

}  // namespace base
