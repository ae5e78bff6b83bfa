#include "base/stringbackedstream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace base {

StringBackedStream::StringBackedStream(std::string* str)
    : str_(str), writable_(str), read_position_(0), read_only_(false) {}

StringBackedStream::StringBackedStream(const std::string& str)
    : str_(&str), writable_(nullptr), read_position_(0), read_only_(true) {}

StreamState StringBackedStream::GetState() const { return SS_OPEN; }

void StringBackedStream::Close() {}

StreamResult StringBackedStream::Read(void* buffer, size_t buffer_len,
                                      size_t* read, int* /*error*/) {
  size_t length = str_->size();
  size_t left = read_position_ < length ? length - read_position_ : 0;
  size_t n = std::min(buffer_len, left);
  if (n == 0) return SR_EOS;
  // memmove: the buffer may lie in the caller's string itself.
  memmove(buffer, str_->data() + read_position_, n);
  read_position_ += n;
  if (read != nullptr) *read = n;
  return SR_SUCCESS;
}

StreamResult StringBackedStream::Write(const void* data, size_t data_len,
                                       size_t* written, int* error) {
  if (read_only_) {
    if (error != nullptr) *error = -1;
    return SR_ERROR;
  }
  // A string that cannot grow so far refuses the write as out of memory,
  // unchanged: the string's exception ended the process.
  try {
    writable_->append(static_cast<const char*>(data), data_len);
  } catch (const std::length_error&) {
    if (error != nullptr) *error = 12;
    return SR_ERROR;
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = 12;
    return SR_ERROR;
  }
  if (written != nullptr) *written = data_len;
  return SR_SUCCESS;
}

bool StringBackedStream::SetPosition(size_t position) {
  if (position > str_->size()) return false;
  read_position_ = position;
  return true;
}

bool StringBackedStream::GetPosition(size_t* position) const {
  if (position != nullptr) *position = read_position_;
  return true;
}

bool StringBackedStream::GetSize(size_t* size) const {
  if (size != nullptr) *size = str_->size();
  return true;
}

bool StringBackedStream::GetReadableBytes(size_t* size) const {
  size_t length = str_->size();
  if (size != nullptr) {
    *size = read_position_ < length ? length - read_position_ : 0;
  }
  return true;
}

bool StringBackedStream::Reserve(size_t size) {
  if (read_only_ || size > writable_->max_size()) return false;
  // A size the platform cannot give is one the stream cannot hold: the
  // string's exception ended the process.
  try {
    writable_->reserve(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

StreamState DiscardStream::GetState() const { return SS_OPEN; }

void DiscardStream::Close() {}

StreamResult DiscardStream::Read(void* /*buffer*/, size_t /*buffer_len*/,
                                 size_t* /*read*/, int* error) {
  if (error != nullptr) *error = -1;
  return SR_ERROR;
}

StreamResult DiscardStream::Write(const void* /*data*/, size_t data_len,
                                  size_t* written, int* /*error*/) {
  if (written != nullptr) *written = data_len;
  return SR_SUCCESS;
}

}  // namespace base
