// Moves the writing to another stream onto a chosen thread. Write, callable
// from any thread, only appends to a memory buffer and, when the buffer was
// empty, posts one message to the write thread, which writes the buffer to
// the wrapped stream; Flush, Close and destruction write it at once. The
// writing is best effort: what the wrapped stream does not take (it blocks,
// ends or fails part-way) is dropped, and nothing reports it. Reads and
// GetPosition pass straight through. The stream owns the wrapped stream; the
// write thread must outlive it.
#ifndef BASE_DEFERREDWRITESTREAM_H_
#define BASE_DEFERREDWRITESTREAM_H_

#include <atomic>
#include <cstddef>
#include <vector>

#include "base/criticalsection.h"
#include "base/stream.h"

namespace base {

class Thread;

class DeferredWriteStream : public StreamInterface {
 public:
  // Takes ownership of stream, which must not be null. Starts SS_OPEN.
  DeferredWriteStream(StreamInterface* stream, Thread* write_thread);
  ~DeferredWriteStream() override;

  // Every message, whatever its id, is a flush; a payload is deleted.
  void OnMessage(Message* msg) override;
  StreamState GetState() const override;
  StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                    int* error) override;
  // SR_ERROR once closed (error not written), or with 12 in *error for a
  // length the buffer cannot grow to; otherwise takes everything.
  StreamResult Write(const void* data, size_t data_len, size_t* written,
                     int* error) override;
  void Close() override;
  bool GetPosition(size_t* position) const override;
  bool Flush() override;

  // Writes what is pending; what the wrapped stream does not take is dropped.
  virtual void FlushBufferToStream();

 private:
  StreamInterface* stream_;  // owned; guarded by stream_lock_
  Thread* write_thread_;
  std::atomic<StreamState> state_;  // changed under buffer_lock_
  std::vector<char> pending_;       // guarded by buffer_lock_
  // Taken before buffer_lock_ when both are held; Write takes only
  // buffer_lock_, so it never waits for the wrapped stream.
  mutable CriticalSection stream_lock_;
  CriticalSection buffer_lock_;
};

}  // namespace base

#endif  // BASE_DEFERREDWRITESTREAM_H_
