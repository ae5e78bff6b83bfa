/*
 * Keeps the queued bytes in a circular array described by a read position and a byte count. The
 * write position is derived from the two, and the count tells a full queue from an empty one,
 * where both positions coincide. Operations take the lock, clamp the request to what is buffered
 * or free, and let CopyOut and CopyIn split a range at the array's end. Consuming paths post when
 * the queue was full and filling paths when it was empty, so both note that condition before
 * changing the count.
 */
#include "base/ringbufferstream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/thread.h"

namespace base {

RingBufferStream::RingBufferStream(size_t capacity)
    : RingBufferStream(capacity, Thread::Current()) {}

RingBufferStream::RingBufferStream(size_t capacity, Thread* owner)
    : state_(SS_OPEN),
      // Every position step divides by the capacity.
      capacity_(std::max<size_t>(capacity, 1)),
      buffered_(0),
      read_position_(0),
      owner_(owner) {
  buffer_.reset(new char[capacity_]);
}

RingBufferStream::~RingBufferStream() = default;

StreamState RingBufferStream::GetState() const { return state_.load(); }

size_t RingBufferStream::CopyOut(void* buffer, size_t bytes,
                                 size_t offset) const {
  // With capacity 8, read position 6 and offset 1, three bytes start at index 7: one is copied
  // from there and two from index 0. Without a wrap the second copy has length 0.
  size_t start = (read_position_ + offset) % capacity_;
  size_t first = std::min(bytes, capacity_ - start);
  char* out = static_cast<char*>(buffer);
  // memmove: the caller's buffer may be part of the storage (a read into
  // the block PeekReadBlock handed out), and the block copy overlapped.
  memmove(out, buffer_.get() + start, first);
  memmove(out + first, buffer_.get(), bytes - first);
  return bytes;
}

size_t RingBufferStream::CopyIn(const void* buffer, size_t bytes,
                                size_t offset) {
  // Free space begins after the buffered bytes: capacity 8, read position 6, 4 buffered and offset
  // 2 give 12 % 8 = index 4.
  size_t start = (read_position_ + buffered_ + offset) % capacity_;
  size_t first = std::min(bytes, capacity_ - start);
  const char* in = static_cast<const char*>(buffer);
  // As in CopyOut: bytes staged in the stream's own free space overlapped.
  memmove(buffer_.get() + start, in, first);
  memmove(buffer_.get(), in + first, bytes - first);
  return bytes;
}

void RingBufferStream::PostEvent(int32_t events) {
  if (owner_ != nullptr) PostStreamEvent(owner_, events, 0);
}

StreamResult RingBufferStream::Read(void* buffer, size_t bytes, size_t* read,
                                    int* /*error*/) {
  CritScope lock(&lock_);
  bool was_full = buffered_ == capacity_;
  // Buffered bytes count before the state, so a closed stream drains before it reports SR_EOS. The
  // read count is not written on this return.
  if (buffered_ == 0) return state_ == SS_OPEN ? SR_BLOCK : SR_EOS;
  size_t n = std::min(bytes, buffered_);
  if (n > 0) CopyOut(buffer, n, 0);
  read_position_ = (read_position_ + n) % capacity_;
  buffered_ -= n;
  if (read != nullptr) *read = n;
  if (was_full && n > 0) PostEvent(SE_WRITE);
  return SR_SUCCESS;
}

StreamResult RingBufferStream::Write(const void* data, size_t bytes,
                                     size_t* written, int* /*error*/) {
  CritScope lock(&lock_);
  bool was_empty = buffered_ == 0;
  // The state comes before the space check, so a closed stream that is full gives SR_EOS and not
  // SR_BLOCK.
  if (state_ == SS_CLOSED) return SR_EOS;
  if (buffered_ == capacity_) return SR_BLOCK;
  // A write may be partial: with 3 bytes free, 5 offered bytes store 3, and the caller learns this
  // only from written.
  size_t n = std::min(bytes, capacity_ - buffered_);
  if (n > 0) CopyIn(data, n, 0);
  buffered_ += n;
  if (written != nullptr) *written = n;
  if (was_empty && n > 0) PostEvent(SE_READ);
  return SR_SUCCESS;
}

void RingBufferStream::Close() {
  CritScope lock(&lock_);
  state_ = SS_CLOSED;
}

// Offers only the bytes up to the array's end, so a wrapped queue takes a second peek after the
// first block is consumed. An empty queue gives a non-null pointer with length 0.
const void* RingBufferStream::PeekReadBlock(size_t* length) {
  CritScope lock(&lock_);
  *length = std::min(buffered_, capacity_ - read_position_);
  return buffer_.get() + read_position_;
}

void RingBufferStream::ConsumeReadBlock(size_t used) {
  CritScope lock(&lock_);
  bool was_full = buffered_ == capacity_;
  used = std::min(used, buffered_);
  read_position_ = (read_position_ + used) % capacity_;
  buffered_ -= used;
  if (was_full && used > 0) PostEvent(SE_WRITE);
}

void* RingBufferStream::PeekWriteBlock(size_t* length) {
  CritScope lock(&lock_);
  // Null means closed, and length is then left unwritten.
  if (state_ == SS_CLOSED) return nullptr;
  // With nothing unread the position can go back to 0, which makes the whole array one contiguous
  // block.
  if (buffered_ == 0) read_position_ = 0;
  size_t write_position = (read_position_ + buffered_) % capacity_;
  // Equal positions mean empty or full, so the empty case is named here and a full queue falls to
  // the else branch with length 0. Read position 6 with write position 2 offers 4 bytes.
  if (write_position > read_position_ || buffered_ == 0) {
    *length = capacity_ - write_position;
  } else {
    *length = read_position_ - write_position;
  }
  return buffer_.get() + write_position;
}

void RingBufferStream::CommitWriteBlock(size_t used) {
  CritScope lock(&lock_);
  bool was_empty = buffered_ == 0;
  used = std::min(used, capacity_ - buffered_);
  buffered_ += used;
  if (was_empty && used > 0) PostEvent(SE_READ);
}

// Counts free bytes on both sides of a wrap, so it can exceed the length PeekWriteBlock offers.
bool RingBufferStream::GetWritableBytes(size_t* size) const {
  CritScope lock(&lock_);
  *size = capacity_ - buffered_;
  return true;
}

bool RingBufferStream::GetBufferedBytes(size_t* size) const {
  CritScope lock(&lock_);
  *size = buffered_;
  return true;
}

bool RingBufferStream::SetCapacity(size_t size) {
  CritScope lock(&lock_);
  // A capacity of 0 would make every position step divide by zero.
  if (size == 0 || buffered_ > size) return false;
  // Returns before any copying, so the layout and pointers from earlier peeks stay as they were.
  if (size == capacity_) return true;
  // An array the platform cannot give is refused like a size that is too
  // small: thrown, its failure ended the process.
  std::unique_ptr<char[]> storage(new (std::nothrow) char[size]);
  if (storage == nullptr) return false;
  // CopyOut unwraps the bytes using the old capacity and read position, so it must run before
  // either changes.
  if (buffered_ > 0) CopyOut(storage.get(), buffered_, 0);
  buffer_ = std::move(storage);
  read_position_ = 0;
  capacity_ = size;
  return true;
}

StreamResult RingBufferStream::ReadAtOffset(void* buffer, size_t bytes,
                                            size_t offset, size_t* read) {
  CritScope lock(&lock_);
  if (offset >= buffered_) return state_ == SS_OPEN ? SR_BLOCK : SR_EOS;
  size_t n = std::min(bytes, buffered_ - offset);
  if (n > 0) CopyOut(buffer, n, offset);
  if (read != nullptr) *read = n;
  return SR_SUCCESS;
}

StreamResult RingBufferStream::WriteAtOffset(const void* buffer, size_t bytes,
                                             size_t offset, size_t* written) {
  CritScope lock(&lock_);
  if (state_ == SS_CLOSED) return SR_EOS;
  // Written so that a huge offset cannot wrap the sum.
  if (offset >= capacity_ - buffered_) return SR_BLOCK;
  // The check above leaves offset below the free count, so this subtraction cannot wrap.
  size_t n = std::min(bytes, capacity_ - buffered_ - offset);
  if (n > 0) CopyIn(buffer, n, offset);
  if (written != nullptr) *written = n;
  return SR_SUCCESS;
}

}  // namespace base
