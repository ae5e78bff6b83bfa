// Test helper: records every log line of severity LS_VERBOSE and above while
// it lives (thread-safe), so tests can check what a component logged.
#ifndef EFFECTS_TESTLOG_H_
#define EFFECTS_TESTLOG_H_

#include <mutex>
#include <string>
#include <vector>

#include "base/logging.h"
#include "base/stream.h"

namespace effects {

class TestLog : public base::StreamInterface {
 public:
  TestLog() { base::LogMessage::AddLogToStream(this, base::LS_VERBOSE); }
  ~TestLog() override { base::LogMessage::RemoveLogToStream(this); }

  base::StreamState GetState() const override { return base::SS_OPEN; }
  base::StreamResult Read(void*, size_t, size_t*, int*) override { return base::SR_ERROR; }
  base::StreamResult Write(const void* data, size_t len, size_t* written, int*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(static_cast<const char*>(data), len);
    if (written) *written = len;
    return base::SR_SUCCESS;
  }
  void Close() override {}

  // Lines that contain `text`.
  int Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& line : lines_) n += line.find(text) != std::string::npos;
    return n;
  }
  std::vector<std::string> lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace effects

#endif  // EFFECTS_TESTLOG_H_
