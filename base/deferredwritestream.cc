#include "base/deferredwritestream.h"

#include <new>

#include "base/thread.h"

namespace base {

DeferredWriteStream::DeferredWriteStream(StreamInterface* stream,
                                         Thread* write_thread)
    : stream_(stream), write_thread_(write_thread), state_(SS_OPEN) {}

DeferredWriteStream::~DeferredWriteStream() {
  write_thread_->Clear(this, 0);
  FlushBufferToStream();
  CritScope lock(&stream_lock_);
  delete stream_;
  stream_ = nullptr;
}

void DeferredWriteStream::OnMessage(Message* msg) {
  delete msg->data;
  msg->data = nullptr;
  FlushBufferToStream();
}

StreamState DeferredWriteStream::GetState() const { return state_.load(); }

StreamResult DeferredWriteStream::Read(void* buffer, size_t buffer_len,
                                       size_t* read, int* error) {
  CritScope lock(&stream_lock_);
  return stream_->Read(buffer, buffer_len, read, error);
}

bool DeferredWriteStream::GetPosition(size_t* position) const {
  CritScope lock(&stream_lock_);
  return stream_->GetPosition(position);
}

StreamResult DeferredWriteStream::Write(const void* data, size_t data_len,
                                        size_t* written, int* error) {
  bool was_empty;
  {
    // The state is looked at under the buffer lock, which Close takes to
    // close: a write that slipped in after Close's last flush would answer
    // SR_SUCCESS for bytes that never reach the stream.
    CritScope lock(&buffer_lock_);
    if (state_ == SS_CLOSED) return SR_ERROR;
    was_empty = pending_.empty();
    // A buffer that cannot grow so far refuses the write as out of memory,
    // what was pending kept: the length overran the pointer and the
    // buffer's exception ended the process.
    if (data_len > pending_.max_size() - pending_.size()) {
      if (error != nullptr) *error = 12;
      return SR_ERROR;
    }
    const char* bytes = static_cast<const char*>(data);
    // The vector's own growth, at most twice the pending bytes: grown to
    // exactly the length needed, the buffer was copied whole at every write,
    // so a burst of small writes before the write thread ran took time
    // quadratic in its bytes (a megabyte in ten-byte writes: 22 s).
    try {
      pending_.insert(pending_.end(), bytes, bytes + data_len);
    } catch (const std::bad_alloc&) {
      if (error != nullptr) *error = 12;
      return SR_ERROR;
    }
  }
  if (was_empty) write_thread_->Post(this, 0);
  if (written != nullptr) *written = data_len;
  return SR_SUCCESS;
}

void DeferredWriteStream::FlushBufferToStream() {
  // The stream lock is taken before the bytes are: two flushes on different
  // threads could otherwise each take a batch and the later batch reach the
  // stream first, mixing up the order of the writes.
  CritScope stream_lock(&stream_lock_);
  std::vector<char> taken;
  {
    CritScope lock(&buffer_lock_);
    taken.swap(pending_);
  }
  if (taken.empty()) return;
  (void)stream_->WriteFully(taken.data(), taken.size(), nullptr, nullptr);
}

bool DeferredWriteStream::Flush() {
  if (state_ == SS_CLOSED) return false;
  FlushBufferToStream();
  CritScope stream_lock(&stream_lock_);
  return stream_->Flush();
}

void DeferredWriteStream::Close() {
  {
    // Closed before the last flush, under the buffer lock, so that no write
    // slips in after it (see Write).
    CritScope lock(&buffer_lock_);
    if (state_ == SS_CLOSED) return;
    state_ = SS_CLOSED;
  }
  write_thread_->Clear(this, 0);
  FlushBufferToStream();
  CritScope lock(&stream_lock_);
  stream_->Close();
}

}  // namespace base
