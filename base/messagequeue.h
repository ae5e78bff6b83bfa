// A MessageQueue hands work from any thread to the one thread that owns it.
// Post, PostDelayed, PostAt, Clear, GetDelay and size may be called from any
// thread; Get, Peek and Dispatch only by the owner. The queue owns a message's
// data while the message waits and deletes it whenever it discards the message
// (Clear without a list, a dispose message, a post to a quitting queue, its
// own destruction); Get hands the data to the receiver. Destroying a
// MessageHandler withdraws its pending messages from every queue of the
// process. No lock is held while a message is dispatched.
#ifndef BASE_MESSAGEQUEUE_H_
#define BASE_MESSAGEQUEUE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "base/criticalsection.h"
#include "base/event.h"
#include "base/sigslot.h"
#include "base/socketserver.h"

namespace base {

class MessageQueue;

// In Clear: matches every id.
constexpr uint32_t kAnyMessageId = 0xFFFFFFFF;
// Get deletes the data of such a message instead of returning it.
constexpr uint32_t kDisposeMessageId = 0xFFFFFFFE;
// Milliseconds after posting by which a time-sensitive message is due.
constexpr int32_t kTimeSensitiveLatencyMs = 150;

// The base of every payload.
class MessageData {
 public:
  MessageData() = default;
  virtual ~MessageData() = default;
};

// A payload that carries one value.
template <class T>
class TypedMessageData : public MessageData {
 public:
  explicit TypedMessageData(const T& value) : data_(value) {}
  const T& data() const { return data_; }
  T& data() { return data_; }

 private:
  T data_;
};

struct Message;

class MessageHandler {
 public:
  virtual void OnMessage(Message* msg) = 0;
  // Withdraws, and deletes the data of, every message pending for this
  // handler in every registered queue.
  virtual ~MessageHandler();
};

struct Message {
  MessageHandler* handler = nullptr;  // not owned
  uint32_t id = 0;
  MessageData* data = nullptr;
  // Posting time + kTimeSensitiveLatencyMs for a time-sensitive message, else 0.
  uint32_t deliver_by = 0;
};

using MessageList = std::list<Message>;

struct DelayedMessage {
  int32_t delay_ms;
  uint32_t due;
  uint32_t sequence;
  Message message;
  // due on the queue's clock that does not wrap (see MessageQueue::Clock).
  int64_t due_at;
};

// The process-wide record of every queue that has been posted to. It exists
// from the first Add (or Instance) until the Remove that empties it.
class MessageQueueManager {
 public:
  static MessageQueueManager* Instance();
  static bool IsInitialized();
  static void Add(MessageQueue* queue);
  static void Remove(MessageQueue* queue);
  // Clear(handler, kAnyMessageId, no list) on every registered queue, through
  // the virtual slot.
  static void Clear(MessageHandler* handler);

 private:
  MessageQueueManager() = default;
  ~MessageQueueManager() = default;

  std::vector<MessageQueue*> queues_;  // guarded by lock_
  CriticalSection lock_;
};

class MessageQueue {
 public:
  // With a null server the queue makes and owns an EventSocketServer.
  explicit MessageQueue(SocketServer* ss = nullptr);
  virtual ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  SocketServer* socketserver() { return socket_server_.load(); }
  // Null falls back to the queue's own default server (made now if the queue
  // was built with a server). The previous server is not told.
  void set_socketserver(SocketServer* ss);

  virtual void Quit();
  virtual bool IsQuitting();
  virtual void Restart();
  // true with the next ready message; false when wait_ms runs out, the
  // server's wait fails, or the queue is quitting and nothing is ready.
  virtual bool Get(Message* msg, int32_t wait_ms = kWaitForever,
                   bool process_io = true);
  // As Get, but the next Get returns the same message again.
  virtual bool Peek(Message* msg, int32_t wait_ms = 0);
  virtual void Post(MessageHandler* handler, uint32_t id = 0,
                    MessageData* data = nullptr, bool time_sensitive = false);
  virtual void PostDelayed(int32_t delay_ms, MessageHandler* handler,
                           uint32_t id = 0, MessageData* data = nullptr);
  virtual void PostAt(uint32_t due, MessageHandler* handler, uint32_t id = 0,
                      MessageData* data = nullptr);
  // Removes every pending message that matches (null handler and
  // kAnyMessageId match any). With a list the removed messages, and their
  // data, go to the caller; without one their data is deleted.
  virtual void Clear(MessageHandler* handler, uint32_t id = kAnyMessageId,
                     MessageList* removed = nullptr);
  // A message without a handler is dropped and its data deleted.
  virtual void Dispatch(Message* msg);
  // Hook run by Get before each look at its lists.
  virtual void ReceiveSentMessages();
  // 0 when a message is ready, else ms until the first delayed one is due,
  // else kWaitForever.
  virtual int32_t GetDelay();

  size_t size();

  signal0 SignalDestroying;

 protected:
  // Adds the queue to the manager on the first call. Called without lock_
  // held: registering takes the manager's lock, which is taken before queue
  // locks when a handler's messages are withdrawn.
  void EnsureRegistered();
  void QueueDelayed(int32_t delay_ms, uint32_t due, MessageHandler* handler,
                    uint32_t id, MessageData* data);
  // Clear's list work, with lock_ held: every matching message goes to
  // removed (never null), its data with it.
  void ClearLocked(MessageHandler* handler, uint32_t id, MessageList* removed);
  static void DeleteData(const MessageList& messages);
  // The time in ms on a clock that does not wrap, counted from the first
  // reading; lock_ held. Times read by one queue lie less than 2^31 ms
  // apart, so each step is their signed difference.
  int64_t Clock(uint32_t now);

  std::atomic<SocketServer*> socket_server_;
  std::unique_ptr<SocketServer> default_server_;  // guarded by lock_ once shared
  std::atomic<bool> quitting_;
  bool peek_kept_;                // guarded by lock_
  Message peeked_;                // guarded by lock_
  std::atomic<bool> registered_;
  std::once_flag register_once_;
  MessageList posted_;            // guarded by lock_
  std::vector<DelayedMessage> delayed_;  // guarded by lock_; a binary heap
  uint32_t next_sequence_;        // guarded by lock_
  uint32_t clock_last_ = 0;       // guarded by lock_
  int64_t clock_ = -1;            // guarded by lock_; -1 before the first reading
  CriticalSection lock_;
};

}  // namespace base

#endif  // BASE_MESSAGEQUEUE_H_
