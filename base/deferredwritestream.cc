#include "base/deferredwritestream.h"

#include "base/thread.h"

namespace base {

DeferredWriteStream::DeferredWriteStream(StreamInterface* stream,
                                         Thread* write_thread)
    : stream_(stream),
      write_thread_(write_thread),
      state_(SS_OPEN),
      flush_posted_(false) {
  stream_->event_signal_.connect(this, &DeferredWriteStream::OnWrappedEvent);
}

DeferredWriteStream::~DeferredWriteStream() {
  write_thread_->Clear(this, 0);
  FlushBufferToStream();
  DropPending();
  CritScope lock(&stream_lock_);
  delete stream_;
  stream_ = nullptr;
}

void DeferredWriteStream::OnMessage(Message* msg) {
  delete msg->data;
  msg->data = nullptr;
  {
    CritScope lock(&buffer_lock_);
    flush_posted_ = false;
  }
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

void DeferredWriteStream::PostFlushLocked() {
  if (flush_posted_) return;
  flush_posted_ = true;
  write_thread_->Post(this, 0);
}

StreamResult DeferredWriteStream::Write(const void* data, size_t data_len,
                                        size_t* written, int* /*error*/) {
  {
    CritScope lock(&buffer_lock_);
    if (state_ == SS_CLOSED) return SR_ERROR;
    const char* bytes = static_cast<const char*>(data);
    pending_.insert(pending_.end(), bytes, bytes + data_len);
    if (!pending_.empty()) PostFlushLocked();
  }
  if (written != nullptr) *written = data_len;
  return SR_SUCCESS;
}

// An SE_WRITE may come while a flush has taken the bytes out and not yet put
// back what the stream refused, so the retry is posted even when nothing
// looks pending; it finds the bytes once that flush is done.
void DeferredWriteStream::OnWrappedEvent(StreamInterface* /*stream*/,
                                         int events, int /*error*/) {
  if ((events & SE_WRITE) == 0) return;
  CritScope lock(&buffer_lock_);
  if (state_ == SS_CLOSED) return;
  PostFlushLocked();
}

void DeferredWriteStream::FlushBufferToStream() {
  // Holding stream_lock_ across the whole flush keeps the order: no other
  // flush can write newer bytes before the refused ones are put back.
  CritScope stream_lock(&stream_lock_);
  std::vector<char> taken;
  {
    CritScope lock(&buffer_lock_);
    taken.swap(pending_);
  }
  if (taken.empty()) return;
  size_t written = 0;
  (void)stream_->WriteFully(taken.data(), taken.size(), &written, nullptr);
  if (written < taken.size()) {
    CritScope lock(&buffer_lock_);
    pending_.insert(pending_.begin(), taken.begin() + written, taken.end());
  }
}

void DeferredWriteStream::DropPending() {
  CritScope lock(&buffer_lock_);
  pending_.clear();
  pending_.shrink_to_fit();
  flush_posted_ = false;
}

bool DeferredWriteStream::Flush() {
  if (state_ == SS_CLOSED) return false;
  // The stream lock spans the flush and the look at what is pending: a flush
  // on the write thread that has taken the bytes out and not yet put back
  // what the stream refused must not make them look delivered.
  CritScope stream_lock(&stream_lock_);
  FlushBufferToStream();
  {
    CritScope lock(&buffer_lock_);
    if (!pending_.empty()) return false;
  }
  return stream_->Flush();
}

void DeferredWriteStream::Close() {
  {
    // Under the buffer lock so that no write slips in after the last flush.
    CritScope lock(&buffer_lock_);
    if (state_ == SS_CLOSED) return;
    state_ = SS_CLOSED;
  }
  write_thread_->Clear(this, 0);
  FlushBufferToStream();
  DropPending();
  CritScope lock(&stream_lock_);
  stream_->Close();
}

}  // namespace base
