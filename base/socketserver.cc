/*
 * Sleeps on one event and sets it; time-outs also return true.
 */
#include "base/socketserver.h"

namespace base {

bool EventSocketServer::Wait(int32_t timeout_ms, bool /*process_io*/) {
  (void)event_.Wait(timeout_ms);
  return true;
}

void EventSocketServer::WakeUp() { event_.Set(); }

}  // namespace base
