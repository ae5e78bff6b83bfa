// stand-in: implements what our callers use, no more.
// Browser services not tied to a resource: running a callback on the main
// thread later, and asking whether the caller is on the main thread.
#ifndef PLATFORM_PP_CORE_H_
#define PLATFORM_PP_CORE_H_

#include <cstdint>

#include "platform/pp/completion_callback.h"

namespace pp {

class Core {
 public:
  void CallOnMainThread(int32_t delay_ms, const CompletionCallback& cc, int32_t result = 0);
  bool IsMainThread();
};

}  // namespace pp

#endif  // PLATFORM_PP_CORE_H_
