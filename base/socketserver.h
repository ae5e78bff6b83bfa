// The object on which a MessageQueue sleeps while nothing is ready, and which
// every post wakes. EventSocketServer sleeps on an auto-reset Event and does no
// input or output: WakeUp may be called from any thread, Wait only by the
// thread that owns the queue. A WakeUp before the Wait is not lost.
#ifndef BASE_SOCKETSERVER_H_
#define BASE_SOCKETSERVER_H_

#include <cstdint>

#include "base/event.h"

namespace base {

class MessageQueue;

class SocketServer {
 public:
  virtual ~SocketServer() = default;
  // Tells the server which queue it serves (null when the queue goes away).
  virtual void AttachQueue(MessageQueue* /*queue*/) {}
  // Sleeps until woken or until timeout_ms has passed (kWaitForever: no
  // limit). false tells the queue's Get to stop.
  virtual bool Wait(int32_t timeout_ms, bool process_io) = 0;
  virtual void WakeUp() = 0;
};

class EventSocketServer : public SocketServer {
 public:
  EventSocketServer() : event_(false, false) {}

  // Never fails: a time-out is an ordinary end of the wait.
  bool Wait(int32_t timeout_ms, bool process_io) override;
  void WakeUp() override;

 private:
  Event event_;
};

}  // namespace base

#endif  // BASE_SOCKETSERVER_H_
