// Test-only: a scripted stream. Reads serve read_data_; writes collect in
// written_ up to write_limit_ bytes, then answer SR_BLOCK (as every
// block_every_-th call does). A result other than SR_SUCCESS can be forced
// for either, with an error code. Every optional operation answers answer_
// and stores value_. It counts its destruction (and can hand over what it
// received then), offers an in-place block (so adapters can be seen not to
// pass it on), and may be called from several threads: every operation takes
// its mutex.
#ifndef BASE_TESTING_FAKESTREAM_H_
#define BASE_TESTING_FAKESTREAM_H_

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "base/event.h"
#include "base/stream.h"

namespace base {

class FakeStream : public StreamInterface {
 public:
  explicit FakeStream(int* destroyed = nullptr, std::string data = "")
      : destroyed_(destroyed), read_data_(std::move(data)) {}
  ~FakeStream() override {
    if (destroyed_ != nullptr) ++*destroyed_;
    if (keep_written_ != nullptr) *keep_written_ = written_;
  }

  StreamState GetState() const override {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
  }
  StreamResult Read(void* buffer, size_t len, size_t* read,
                    int* error) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (read_result_ != SR_SUCCESS) return Fail(read_result_, error);
    if (read_pos_ == read_data_.size()) return SR_EOS;
    size_t n = std::min({len, read_data_.size() - read_pos_, per_call_});
    if (n > 0) memcpy(buffer, read_data_.data() + read_pos_, n);
    read_pos_ += n;
    if (read != nullptr) *read = n;
    return SR_SUCCESS;
  }
  StreamResult Write(const void* data, size_t len, size_t* written,
                     int* error) override {
    StreamResult result;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      ++write_calls_;
      if (write_result_ != SR_SUCCESS) return Fail(write_result_, error);
      size_t room = write_limit_ - std::min(write_limit_, written_.size());
      size_t n = std::min({len, room, per_call_});
      bool refuse = block_every_ > 0 && write_calls_ % block_every_ == 0;
      if ((n == 0 && len > 0) || refuse) {
        result = SR_BLOCK;
      } else {
        written_.append(static_cast<const char*>(data), n);
        if (written != nullptr) *written = n;
        result = SR_SUCCESS;
      }
    }
    if (result == SR_BLOCK) blocked_.Set();
    if (result == SR_SUCCESS && Received() >= wait_for_) reached_.Set();
    return result;
  }
  void Close() override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++close_calls_;
    state_ = SS_CLOSED;
  }
  const void* PeekReadBlock(size_t* length) override {
    *length = sizeof(block_);
    return block_;
  }
  void* PeekWriteBlock(size_t* length) override {
    *length = sizeof(block_);
    return block_;
  }
  bool SetPosition(size_t position) override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (answer_) read_pos_ = std::min(position, read_data_.size());
    return answer_;
  }
  bool GetPosition(size_t* position) const override {
    std::lock_guard<std::mutex> hold(mutex_);
    if (answer_ && position != nullptr) *position = read_pos_;
    return answer_;
  }
  bool GetSize(size_t* size) const override { return Answer(size); }
  bool GetReadableBytes(size_t* size) const override { return Answer(size); }
  bool GetWritableBytes(size_t* size) const override { return Answer(size); }
  bool Flush() override {
    std::lock_guard<std::mutex> hold(mutex_);
    ++flush_calls_;
    return answer_;
  }
  bool Reserve(size_t) override {
    std::lock_guard<std::mutex> hold(mutex_);
    return answer_;
  }

  std::string Written() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return written_;
  }
  size_t Received() const { return Written().size(); }
  void SetWriteLimit(size_t limit) {
    std::lock_guard<std::mutex> hold(mutex_);
    write_limit_ = limit;
  }
  int WriteCalls() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return write_calls_;
  }

  // Set by the test before the stream is shared with other threads.
  int* destroyed_;
  std::string* keep_written_ = nullptr;  // gets written_ at destruction
  std::string read_data_;
  size_t read_pos_ = 0;
  size_t per_call_ = static_cast<size_t>(-1);
  StreamState state_ = SS_OPEN;
  StreamResult read_result_ = SR_SUCCESS;
  StreamResult write_result_ = SR_SUCCESS;
  int error_code_ = 0;
  bool answer_ = true;
  size_t value_ = 0;
  size_t wait_for_ = static_cast<size_t>(-1);
  int block_every_ = 0;  // every so many Write calls answer SR_BLOCK
  int close_calls_ = 0;
  int flush_calls_ = 0;
  // blocked_: a write found no room; reached_: wait_for_ bytes arrived.
  Event blocked_{false, false};
  Event reached_{true, false};

 private:
  StreamResult Fail(StreamResult result, int* error) const {
    if (result == SR_ERROR && error != nullptr) *error = error_code_;
    return result;
  }
  bool Answer(size_t* size) const {
    std::lock_guard<std::mutex> hold(mutex_);
    if (answer_ && size != nullptr) *size = value_;
    return answer_;
  }

  mutable std::mutex mutex_;
  size_t write_limit_ = static_cast<size_t>(-1);
  std::string written_;
  int write_calls_ = 0;
  char block_[4] = {};
};

}  // namespace base

#endif  // BASE_TESTING_FAKESTREAM_H_
