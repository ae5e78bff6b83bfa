// Test-only streams: TestLineSink collects whatever is written to it (a log
// stream receives one whole line per write), optionally stalling its first
// write. Used from one thread at a time, as the log lock guarantees.
#ifndef BASE_TESTSTREAM_H_
#define BASE_TESTSTREAM_H_

#include <string>
#include <vector>

#include "base/stream.h"
#include "base/thread.h"

namespace base {

class TestLineSink : public StreamInterface {
 public:
  StreamState GetState() const override { return SS_OPEN; }
  StreamResult Read(void*, size_t, size_t*, int*) override { return SR_EOS; }
  StreamResult Write(const void* data, size_t len, size_t* written,
                     int*) override {
    if (stall_ms_ > 0) {
      int32_t ms = stall_ms_;
      stall_ms_ = 0;
      (void)Thread::SleepMs(ms);
    }
    lines_.emplace_back(static_cast<const char*>(data), len);
    if (written != nullptr) *written = len;
    return SR_SUCCESS;
  }
  void Close() override {}

  std::string Text() const {
    std::string text;
    for (const std::string& line : lines_) text += line;
    return text;
  }

  std::vector<std::string> lines_;
  int32_t stall_ms_ = 0;
};

}  // namespace base

#endif  // BASE_TESTSTREAM_H_
