#include "base/streamadapter.h"

#include <algorithm>
#include <vector>

namespace base {

namespace {

constexpr char kStreamTag[] = "base/stream";

}  // namespace

StreamAdapter::StreamAdapter(StreamInterface* stream, bool owned)
    : stream_(stream), owned_(owned) {
  if (stream_ != nullptr) {
    stream_->event_signal_.connect(this, &StreamAdapter::OnStreamEvent);
  }
}

StreamAdapter::~StreamAdapter() {
  // The stream's signal, destroyed with it, makes this adapter forget it.
  if (owned_) delete stream_;
  stream_ = nullptr;
}

StreamState StreamAdapter::GetState() const {
  return stream_ != nullptr ? stream_->GetState() : SS_CLOSED;
}

StreamResult StreamAdapter::Read(void* buffer, size_t buffer_len,
                                 size_t* read, int* error) {
  if (stream_ == nullptr) return SR_EOS;
  return stream_->Read(buffer, buffer_len, read, error);
}

StreamResult StreamAdapter::Write(const void* data, size_t data_len,
                                  size_t* written, int* error) {
  if (stream_ == nullptr) return SR_EOS;
  return stream_->Write(data, data_len, written, error);
}

void StreamAdapter::Close() {
  if (stream_ != nullptr) stream_->Close();
}

bool StreamAdapter::SetPosition(size_t position) {
  return stream_ != nullptr && stream_->SetPosition(position);
}

bool StreamAdapter::GetPosition(size_t* position) const {
  return stream_ != nullptr && stream_->GetPosition(position);
}

bool StreamAdapter::GetSize(size_t* size) const {
  return stream_ != nullptr && stream_->GetSize(size);
}

bool StreamAdapter::GetReadableBytes(size_t* size) const {
  return stream_ != nullptr && stream_->GetReadableBytes(size);
}

bool StreamAdapter::GetWritableBytes(size_t* size) const {
  return stream_ != nullptr && stream_->GetWritableBytes(size);
}

bool StreamAdapter::Flush() { return stream_ != nullptr && stream_->Flush(); }

bool StreamAdapter::Reserve(size_t size) {
  return stream_ != nullptr && stream_->Reserve(size);
}

void StreamAdapter::OnStreamEvent(StreamInterface* /*stream*/, int events,
                                  int error) {
  event_signal_(this, events, error);
}

bool StreamAdapter::Reaches(const StreamInterface* from,
                            const StreamInterface* target) {
  std::vector<const StreamInterface*> pending = {from};
  std::vector<const StreamInterface*> seen;
  while (!pending.empty()) {
    const StreamInterface* stream = pending.back();
    pending.pop_back();
    if (stream == nullptr) continue;
    if (stream == target) return true;
    if (std::find(seen.begin(), seen.end(), stream) != seen.end()) continue;
    seen.push_back(stream);
    if (auto* adapter = dynamic_cast<const StreamAdapter*>(stream)) {
      pending.push_back(adapter->stream_);
      if (auto* tap = dynamic_cast<const TapAdapter*>(adapter))
        pending.push_back(tap->tap_);
    }
  }
  return false;
}

void StreamAdapter::Attach(StreamInterface* stream, bool owned) {
  // Letting go of the stream first would delete the one about to be kept.
  if (stream != nullptr && stream == stream_) return;
  // The adapter itself, or an adapter in front of it: every operation and
  // event went round the loop until the stack ran out.
  if (Reaches(stream, this)) return;
  if (stream_ != nullptr) {
    stream_->event_signal_.disconnect(this);
    if (owned_) delete stream_;
  }
  stream_ = stream;
  owned_ = owned;
  if (stream_ != nullptr) {
    stream_->event_signal_.connect(this, &StreamAdapter::OnStreamEvent);
  }
}

StreamInterface* StreamAdapter::Detach() {
  StreamInterface* stream = stream_;
  if (stream != nullptr) stream->event_signal_.disconnect(this);
  stream_ = nullptr;
  return stream;
}

LoggingStreamAdapter::LoggingStreamAdapter(StreamInterface* stream,
                                           LoggingSeverity level,
                                           const std::string& label,
                                           bool hex_mode)
    : StreamAdapter(stream, true), level_(level), hex_mode_(hex_mode) {
  SetLabel(label);
}

LoggingStreamAdapter::~LoggingStreamAdapter() = default;

void LoggingStreamAdapter::SetLabel(const std::string& label) {
  label_ = "[" + label + "]";
}

StreamResult LoggingStreamAdapter::Read(void* buffer, size_t buffer_len,
                                        size_t* read, int* error) {
  size_t local = 0;
  size_t* count = read != nullptr ? read : &local;
  StreamResult result = StreamAdapter::Read(buffer, buffer_len, count, error);
  if (result == SR_SUCCESS) {
    LogMultiline(level_, label_.c_str(), true, buffer, *count, hex_mode_,
                 &log_state_);
  }
  return result;
}

StreamResult LoggingStreamAdapter::Write(const void* data, size_t data_len,
                                         size_t* written, int* error) {
  size_t local = 0;
  size_t* count = written != nullptr ? written : &local;
  StreamResult result = StreamAdapter::Write(data, data_len, count, error);
  if (result == SR_SUCCESS) {
    LogMultiline(level_, label_.c_str(), false, data, *count, hex_mode_,
                 &log_state_);
  }
  return result;
}

void LoggingStreamAdapter::FlushUnprintable() {
  LogMultiline(level_, label_.c_str(), false, nullptr, 0, hex_mode_,
               &log_state_);
  LogMultiline(level_, label_.c_str(), true, nullptr, 0, hex_mode_,
               &log_state_);
}

void LoggingStreamAdapter::Close() {
  FlushUnprintable();
  LOG_AT(kStreamTag, __LINE__, level_) << label_ << " Closed locally";
  StreamAdapter::Close();
}

void LoggingStreamAdapter::OnStreamEvent(StreamInterface* stream, int events,
                                         int error) {
  if ((events & SE_OPEN) != 0) {
    LOG_AT(kStreamTag, __LINE__, level_) << label_ << " Open";
  } else if ((events & SE_CLOSE) != 0) {
    FlushUnprintable();
    LOG_AT(kStreamTag, __LINE__, level_)
        << label_ << " Closed with error: " << error;
  }
  StreamAdapter::OnStreamEvent(stream, events, error);
}

SharedStreamRef::SharedStreamRef(StreamInterface* stream)
    : StreamAdapter(stream, false), shared_(new SharedStreamCount(stream)) {}

SharedStreamRef::SharedStreamRef(SharedStreamCount* shared)
    : StreamAdapter(shared->stream_, false), shared_(shared) {}

SharedStreamRef::~SharedStreamRef() {
  // Drop this reference's connection while the stream surely lives: once
  // the count is down another reference may delete it at any moment.
  if (stream_ != nullptr) stream_->event_signal_.disconnect(this);
  stream_ = nullptr;
  int32_t count;
  {
    CritScope lock(&shared_->lock_);
    count = --shared_->count_;
  }
  if (count == 0) {
    delete shared_->stream_;
    delete shared_;
  }
}

StreamInterface* SharedStreamRef::CreateReference() {
  {
    CritScope lock(&shared_->lock_);
    ++shared_->count_;
  }
  return new SharedStreamRef(shared_);
}

SegmentAdapter::SegmentAdapter(StreamInterface* stream)
    : SegmentAdapter(stream, kUnknownSize) {}

SegmentAdapter::SegmentAdapter(StreamInterface* stream, size_t length)
    : StreamAdapter(stream, true),
      start_(kUnknownSize),
      position_(0),
      length_(length) {
  size_t at = 0;
  if (StreamAdapter::GetPosition(&at)) start_ = at;
}

StreamResult SegmentAdapter::Read(void* buffer, size_t buffer_len,
                                  size_t* read, int* error) {
  if (length_ != kUnknownSize) {
    if (position_ >= length_) return SR_EOS;
    if (buffer_len > length_ - position_) buffer_len = length_ - position_;
  }
  size_t local = 0;
  size_t* count = read != nullptr ? read : &local;
  StreamResult result = StreamAdapter::Read(buffer, buffer_len, count, error);
  if (result == SR_SUCCESS) position_ += *count;
  return result;
}

bool SegmentAdapter::SetPosition(size_t position) {
  if (start_ == kUnknownSize) return false;
  if (length_ != kUnknownSize && position > length_) return false;
  // start_ + position past the largest size would wrap to a small position
  // and move the stream somewhere else than asked.
  if (position > kUnknownSize - start_) return false;
  if (!StreamAdapter::SetPosition(start_ + position)) return false;
  position_ = position;
  return true;
}

bool SegmentAdapter::GetPosition(size_t* position) const {
  if (start_ == kUnknownSize) return false;
  size_t at = 0;
  if (!StreamAdapter::GetPosition(&at)) return false;
  // Moved behind the segment's start by someone else: not inside it, and
  // the unsigned difference would be a huge, wrong position.
  if (at < start_) return false;
  if (position != nullptr) *position = at - start_;
  return true;
}

bool SegmentAdapter::GetSize(size_t* size) const {
  size_t total = 0;
  if (!StreamAdapter::GetSize(&total)) return false;
  if (start_ != kUnknownSize) total = total > start_ ? total - start_ : 0;
  if (length_ != kUnknownSize && total > length_) total = length_;
  if (size != nullptr) *size = total;
  return true;
}

bool SegmentAdapter::GetReadableBytes(size_t* size) const {
  size_t readable = 0;
  if (!StreamAdapter::GetReadableBytes(&readable)) return false;
  if (length_ != kUnknownSize) {
    size_t left = position_ < length_ ? length_ - position_ : 0;
    if (readable > left) readable = left;
  }
  if (size != nullptr) *size = readable;
  return true;
}

TapAdapter::TapAdapter(StreamInterface* stream, StreamInterface* tap)
    : StreamAdapter(stream, true),
      tap_(tap),
      tap_result_(SR_SUCCESS),
      tap_error_(0) {}

TapAdapter::~TapAdapter() {
  // A stream that is its own tap is deleted once, as the attached stream:
  // deleted here too, it was freed twice.
  if (OwnsTapAlone()) delete tap_;
}

void TapAdapter::CopyToTap(const void* data, size_t length) {
  if (tap_result_ != SR_SUCCESS || tap_ == nullptr) return;
  tap_result_ = tap_->WriteFully(data, length, nullptr, &tap_error_);
}

StreamResult TapAdapter::Read(void* buffer, size_t buffer_len, size_t* read,
                              int* error) {
  size_t local = 0;
  size_t* count = read != nullptr ? read : &local;
  StreamResult result = StreamAdapter::Read(buffer, buffer_len, count, error);
  if (result == SR_SUCCESS) CopyToTap(buffer, *count);
  return result;
}

StreamResult TapAdapter::Write(const void* data, size_t data_len,
                               size_t* written, int* error) {
  size_t local = 0;
  size_t* count = written != nullptr ? written : &local;
  StreamResult result = StreamAdapter::Write(data, data_len, count, error);
  if (result == SR_SUCCESS) CopyToTap(data, *count);
  return result;
}

void TapAdapter::SetTap(StreamInterface* tap) {
  // Deleting the current tap and then keeping it would use a freed stream.
  // Tapping into itself, every write would write to the adapter again.
  // So would a tap that passes its writes back to this adapter.
  if (tap == tap_ || Reaches(tap, this)) return;
  // A tap that is the attached stream stays, as the attached stream.
  if (OwnsTapAlone()) delete tap_;
  tap_ = tap;
}

StreamInterface* TapAdapter::ReleaseTap() {
  StreamInterface* tap = tap_;
  // Handed to the caller, the stream that is also the tap is no longer the
  // adapter's to delete.
  if (tap_ != nullptr && !OwnsTapAlone()) owned_ = false;
  tap_ = nullptr;
  return tap;
}

void TapAdapter::Attach(StreamInterface* stream, bool owned) {
  // Deleted as the stream it was, the tap was written after it was freed.
  if (stream_ != nullptr && stream != stream_ && !OwnsTapAlone())
    StreamAdapter::Detach();
  StreamAdapter::Attach(stream, owned);
}

StreamInterface* TapAdapter::Detach() {
  // The caller owns the stream now: kept as the tap, it was deleted again.
  if (tap_ != nullptr && tap_ == stream_) tap_ = nullptr;
  return StreamAdapter::Detach();
}

StreamResult TapAdapter::TapResult(int* error) const {
  if (error != nullptr) *error = tap_error_;
  return tap_result_;
}

}  // namespace base
