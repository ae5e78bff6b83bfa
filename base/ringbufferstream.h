// A first-in first-out byte queue of fixed capacity between threads. Every
// operation but GetState runs under the stream's recursive lock, so producers
// and consumers may sit on any threads; the peek/commit and peek/consume
// pairs are safe only from one writer and one reader at a time. SE_READ is
// posted to the owner thread when a write makes an empty queue non-empty,
// SE_WRITE when a read makes a full queue non-full; with no owner (made on a
// thread without a Thread object) nothing is posted. Close keeps what is
// buffered readable; writes then end.
#ifndef BASE_RINGBUFFERSTREAM_H_
#define BASE_RINGBUFFERSTREAM_H_

#include <atomic>
#include <cstddef>
#include <memory>

#include "base/criticalsection.h"
#include "base/stream.h"

namespace base {

class Thread;

class RingBufferStream : public StreamInterface {
 public:
  // A capacity of 0 becomes 1. The owner is the calling thread's Thread.
  explicit RingBufferStream(size_t capacity);
  RingBufferStream(size_t capacity, Thread* owner);
  ~RingBufferStream() override;

  StreamState GetState() const override;
  // The error out-parameters are never written.
  StreamResult Read(void* buffer, size_t bytes, size_t* read,
                    int* error) override;
  StreamResult Write(const void* data, size_t bytes, size_t* written,
                     int* error) override;
  void Close() override;
  // length must not be null. A used count beyond what is buffered (consume)
  // or free (commit) is clamped to it.
  const void* PeekReadBlock(size_t* length) override;
  void ConsumeReadBlock(size_t used) override;
  void* PeekWriteBlock(size_t* length) override;
  void CommitWriteBlock(size_t used) override;
  bool GetWritableBytes(size_t* size) const override;

  bool GetBufferedBytes(size_t* size) const;
  // false for a size below what is buffered, 0, or one whose array cannot be
  // had (the stream is then unchanged); the buffered bytes keep
  // their order and start at index 0 afterwards.
  bool SetCapacity(size_t size);
  // Copies without consuming, from offset bytes after the oldest one.
  StreamResult ReadAtOffset(void* buffer, size_t bytes, size_t offset,
                            size_t* read);
  // Copies into free space offset bytes after the write position; the bytes
  // become readable only when a CommitWriteBlock covers them.
  StreamResult WriteAtOffset(const void* buffer, size_t bytes, size_t offset,
                             size_t* written);

 private:
  // Both expect lock_ held and the range to fit.
  size_t CopyOut(void* buffer, size_t bytes, size_t offset) const;
  size_t CopyIn(const void* buffer, size_t bytes, size_t offset);
  void PostEvent(int32_t events);

  std::atomic<StreamState> state_;
  std::unique_ptr<char[]> buffer_;  // guarded by lock_
  size_t capacity_;                 // guarded by lock_
  size_t buffered_;                 // guarded by lock_
  size_t read_position_;            // guarded by lock_
  Thread* owner_;
  mutable CriticalSection lock_;
};

}  // namespace base

#endif  // BASE_RINGBUFFERSTREAM_H_
