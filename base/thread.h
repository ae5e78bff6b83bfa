// A Thread is a MessageQueue bound to one platform thread: either one it
// starts itself (Start), or the calling thread it wraps (WrapCurrent /
// ThreadManager::WrapCurrentThread), whose owner then pumps the queue with
// ProcessMessages. Thread::Current finds the calling thread's Thread. Send
// delivers a message on the target thread and returns once it has been
// handled or discarded; a thread never waits for itself, and two threads that
// send to each other both complete. A wrapper must be unwrapped on its own
// thread; destroying it never joins the thread it runs on.
#ifndef BASE_THREAD_H_
#define BASE_THREAD_H_

#include <pthread.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "base/messagequeue.h"

namespace base {

class Thread;

// The process-wide registry of each platform thread's Thread. Created on
// first use (which wraps the calling thread) and never destroyed.
class ThreadManager {
 public:
  static ThreadManager* Instance();

  ThreadManager();
  ~ThreadManager();

  Thread* CurrentThread();
  void SetCurrent(Thread* thread);
  // The calling thread's Thread; a new wrapper when it has none.
  Thread* WrapCurrentThread();
  // Deletes the calling thread's Thread when it is a wrapper; an owned
  // (started) Thread or a thread without one is left alone.
  void UnwrapCurrentThread();

 private:
  pthread_key_t key_;
};

// A caller-supplied body for a started thread; not owned by the Thread.
class ThreadBody {
 public:
  virtual ~ThreadBody() = default;
  virtual void Run(Thread* thread) = 0;
};

// Shared by a sender and the thread that handles or discards its message,
// so the sender never has to touch the target again once released: the
// target may be destroyed by then.
struct SendState {
  CriticalSection lock;
  bool done = false;  // guarded by lock
};

struct PendingSend {
  Thread* source;  // its server is woken, under state->lock, when done
  Message message;
  std::shared_ptr<SendState> state;
};

class Thread : public MessageQueue {
 public:
  explicit Thread(SocketServer* ss = nullptr);
  ~Thread() override;

  static Thread* Current();

  // Only while not started: false otherwise.
  bool SetName(const std::string& name, const void* obj);
  const std::string& name() const { return name_; }
  // Stored only; never applied to the platform thread.
  bool SetPriority(int32_t priority);
  int32_t priority() const { return priority_; }

  // false for a wrapper, a started thread, or a failed creation.
  bool Start(ThreadBody* body = nullptr);
  virtual void Stop();
  // The default body: dispatches until Get fails.
  virtual void Run();
  // Delivers the message on this thread and waits until it is handled. To a
  // quitting thread the message is dropped (and its data deleted).
  virtual void Send(MessageHandler* handler, uint32_t id = 0,
                    MessageData* data = nullptr);

  void Clear(MessageHandler* handler, uint32_t id = kAnyMessageId,
             MessageList* removed = nullptr) override;
  void ReceiveSentMessages() override;

  void Join();
  // Dispatches for at most cms ms (kWaitForever: until Get fails); false
  // when the queue is quitting.
  bool ProcessMessages(int32_t cms);
  bool IsOwned() const { return owned_; }
  bool started() const { return started_; }

  bool WrapCurrent();
  bool WrapCurrent(ThreadManager* manager);
  void UnwrapCurrent();

  // false, after logging, when the sleep ends early or is refused.
  static bool SleepMs(int32_t ms);

 private:
  friend class ThreadManager;
  static void* PreRun(void* record);
  static void Release(const PendingSend& send);

  std::list<PendingSend> pending_sends_;  // guarded by lock_
  std::string name_;
  int32_t priority_;
  bool started_;
  pthread_t handle_;
  bool owned_;
};

// Stands in as the calling thread's Thread, while it lives, when that
// thread had none (Send uses it to wait for the target).
class ScopedCurrentThread : public Thread {
 public:
  ScopedCurrentThread();
  ~ScopedCurrentThread() override;
};

}  // namespace base

#endif  // BASE_THREAD_H_
