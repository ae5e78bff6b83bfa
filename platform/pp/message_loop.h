// stand-in: implements what our callers use, no more.
// The browser's message loop of the main thread. PostWork runs a callback on
// that loop after a delay, with result PP_OK; without a browser it returns
// PP_ERROR_FAILED and the callback never runs.
#ifndef PLATFORM_PP_MESSAGE_LOOP_H_
#define PLATFORM_PP_MESSAGE_LOOP_H_

#include <cstdint>

#include "platform/pp/completion_callback.h"

namespace pp {

class MessageLoop {
 public:
  MessageLoop() = default;
  static MessageLoop GetCurrent();
  static MessageLoop GetForMainThread();

  bool is_null() const { return !main_; }
  int32_t PostWork(const CompletionCallback& cc, int64_t delay_ms = 0);

 private:
  bool main_ = false;
};

}  // namespace pp

#endif  // PLATFORM_PP_MESSAGE_LOOP_H_
