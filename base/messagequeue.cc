#include "base/messagequeue.h"

#include <algorithm>
#include <cstdint>

#include "base/logging.h"
#include "base/timeutils.h"

namespace base {

namespace {

// Serialises the creation and destruction of the manager with every use of
// it, so threads that register at once share one manager and none uses a
// destroyed one. Lives until the process ends.
CriticalSection& ManagerLock() {
  static CriticalSection* lock = new CriticalSection;
  return *lock;
}

MessageQueueManager* g_manager = nullptr;  // guarded by ManagerLock()
// MessageQueueManager::Clear calls under way, nested ones included; guarded
// by ManagerLock(). While one runs, a Remove that empties the list leaves the
// manager to it: a payload it deletes may destroy the last queue, and the
// manager was freed under the loop that walked its list.
int g_clearing = 0;

// Heap order: true when a comes after b, so the first message is on top.
// By when the messages fall due: by the unsigned 32-bit due times, one due
// just after the clock's wrap came first and held back every message due
// before the wrap until its own time (up to 2^31 ms).
bool DelayedAfter(const DelayedMessage& a, const DelayedMessage& b) {
  if (a.due_at != b.due_at) return a.due_at > b.due_at;
  return a.sequence > b.sequence;
}

// Milliseconds from now until due_at, as a wait: at most the int32 range.
int32_t DelayUntil(int64_t due_at, int64_t now) {
  const int64_t delay = due_at - now;
  if (delay <= 0) return 0;
  return delay < INT32_MAX ? static_cast<int32_t>(delay) : INT32_MAX;
}

bool Matches(const Message& msg, MessageHandler* handler, uint32_t id) {
  return (handler == nullptr || msg.handler == handler) &&
         (id == kAnyMessageId || msg.id == id);
}

}  // namespace

MessageHandler::~MessageHandler() { MessageQueueManager::Clear(this); }

MessageQueueManager* MessageQueueManager::Instance() {
  CritScope global(&ManagerLock());
  if (g_manager == nullptr) g_manager = new MessageQueueManager;
  return g_manager;
}

bool MessageQueueManager::IsInitialized() {
  CritScope global(&ManagerLock());
  return g_manager != nullptr;
}

void MessageQueueManager::Add(MessageQueue* queue) {
  CritScope global(&ManagerLock());
  if (g_manager == nullptr) g_manager = new MessageQueueManager;
  CritScope lock(&g_manager->lock_);
  g_manager->queues_.push_back(queue);
}

void MessageQueueManager::Remove(MessageQueue* queue) {
  CritScope global(&ManagerLock());
  if (g_manager == nullptr) return;
  bool destroy = false;
  {
    CritScope lock(&g_manager->lock_);
    auto& queues = g_manager->queues_;
    auto it = std::find(queues.begin(), queues.end(), queue);
    if (it != queues.end()) queues.erase(it);
    destroy = queues.empty();
  }
  if (destroy && g_clearing == 0) {
    delete g_manager;
    g_manager = nullptr;
  }
}

void MessageQueueManager::Clear(MessageHandler* handler) {
  CritScope global(&ManagerLock());
  if (g_manager == nullptr) return;
  MessageQueueManager* manager = g_manager;
  ++g_clearing;
  {
    CritScope lock(&manager->lock_);
    // By index: deleting a payload may destroy a handler, which clears again,
    // or a queue, which leaves the list and moves the later ones down; going
    // on from the cleared queue's place then skipped one, whose messages for
    // the destroyed handler were later dispatched to it.
    std::vector<MessageQueue*>& queues = manager->queues_;
    for (size_t i = 0; i < queues.size();) {
      MessageQueue* queue = queues[i];
      queue->Clear(handler, kAnyMessageId, nullptr);
      if (i >= queues.size() || queues[i] != queue) {
        auto it = std::find(queues.begin(), queues.end(), queue);
        if (it != queues.end()) i = static_cast<size_t>(it - queues.begin());
      }
      ++i;
    }
  }
  if (--g_clearing == 0 && manager->queues_.empty()) {
    delete manager;
    g_manager = nullptr;
  }
}

MessageQueue::MessageQueue(SocketServer* ss)
    : socket_server_(ss),
      quitting_(false),
      peek_kept_(false),
      registered_(false),
      next_sequence_(0) {
  if (ss == nullptr) {
    default_server_ = std::make_unique<EventSocketServer>();
    socket_server_ = default_server_.get();
  }
  socket_server_.load()->AttachQueue(this);
}

MessageQueue::~MessageQueue() {
  SignalDestroying();
  if (registered_) {
    MessageQueueManager::Remove(this);
    MessageQueue::Clear(nullptr, kAnyMessageId, nullptr);
  }
  if (SocketServer* ss = socket_server_.load()) ss->AttachQueue(nullptr);
}

void MessageQueue::set_socketserver(SocketServer* ss) {
  SocketServer* server;
  {
    // Posters wake the server under lock_, so once this returns nobody
    // touches the previous one through this queue.
    CritScope lock(&lock_);
    if (ss == nullptr) {
      // A queue built with a server has no default yet; make one rather than
      // leave the queue with nothing to wait on.
      if (!default_server_) default_server_ = std::make_unique<EventSocketServer>();
      ss = default_server_.get();
    }
    socket_server_ = ss;
    server = ss;
  }
  server->AttachQueue(this);
}

void MessageQueue::Quit() {
  quitting_ = true;
  socket_server_.load()->WakeUp();
}

bool MessageQueue::IsQuitting() { return quitting_; }

void MessageQueue::Restart() { quitting_ = false; }

bool MessageQueue::Get(Message* msg, int32_t wait_ms, bool process_io) {
  {
    CritScope lock(&lock_);
    if (peek_kept_) {
      *msg = peeked_;
      peek_kept_ = false;
      return true;
    }
  }

  const uint32_t start = Time();
  uint32_t now = start;
  int64_t elapsed = 0;
  while (true) {
    ReceiveSentMessages();

    int32_t next_delay = kWaitForever;
    lock_.Acquire();
    const int64_t clock = Clock(now);
    while (!delayed_.empty()) {
      const DelayedMessage& top = delayed_.front();
      if (top.due_at > clock) {
        next_delay = DelayUntil(top.due_at, clock);
        break;
      }
      posted_.push_back(top.message);
      std::pop_heap(delayed_.begin(), delayed_.end(), DelayedAfter);
      delayed_.pop_back();
    }

    while (!posted_.empty()) {
      *msg = posted_.front();
      posted_.pop_front();
      lock_.Release();

      if (msg->deliver_by != 0) {
        int32_t lateness = TimeDiff(now, msg->deliver_by);
        if (lateness > 0) {
          LOG_AT("base/messagequeue", 242, LS_WARNING)
              << "Get" << ": " << "id: " << msg->id << "  delay: "
              << static_cast<int64_t>(lateness) + kTimeSensitiveLatencyMs
              << "ms";
        }
      }
      if (msg->id != kDisposeMessageId) return true;
      delete msg->data;
      *msg = Message();
      lock_.Acquire();
    }
    lock_.Release();

    if (quitting_) return false;

    int32_t wait;
    if (wait_ms == kWaitForever) {
      wait = next_delay;
    } else {
      int64_t left = static_cast<int64_t>(wait_ms) - elapsed;
      wait = left < 0 ? 0 : static_cast<int32_t>(left);
      if (next_delay != kWaitForever && next_delay < wait) wait = next_delay;
    }

    if (!socket_server_.load()->Wait(wait, process_io)) return false;

    now = Time();
    elapsed = TimeDiff(now, start);
    if (wait_ms != kWaitForever && elapsed >= wait_ms) return false;
  }
}

bool MessageQueue::Peek(Message* msg, int32_t wait_ms) {
  {
    CritScope lock(&lock_);
    if (peek_kept_) {
      *msg = peeked_;
      return true;
    }
  }
  if (!Get(msg, wait_ms, true)) return false;
  CritScope lock(&lock_);
  peeked_ = *msg;
  peek_kept_ = true;
  return true;
}

void MessageQueue::Post(MessageHandler* handler, uint32_t id,
                        MessageData* data, bool time_sensitive) {
  if (quitting_) {
    // The poster handed the data over and keeps no handle on it: kept, it
    // would leak with every post to a quitting queue.
    delete data;
    return;
  }
  EnsureRegistered();
  CritScope lock(&lock_);
  Message msg;
  msg.handler = handler;
  msg.id = id;
  msg.data = data;
  if (time_sensitive) msg.deliver_by = Time() + kTimeSensitiveLatencyMs;
  posted_.push_back(msg);
  socket_server_.load()->WakeUp();
}

void MessageQueue::PostDelayed(int32_t delay_ms, MessageHandler* handler,
                               uint32_t id, MessageData* data) {
  QueueDelayed(delay_ms, TimeAfter(delay_ms), handler, id, data);
}

void MessageQueue::PostAt(uint32_t due, MessageHandler* handler, uint32_t id,
                          MessageData* data) {
  QueueDelayed(TimeDiff(due, Time()), due, handler, id, data);
}

void MessageQueue::QueueDelayed(int32_t delay_ms, uint32_t due,
                                MessageHandler* handler, uint32_t id,
                                MessageData* data) {
  if (quitting_) {
    delete data;
    return;
  }
  EnsureRegistered();
  CritScope lock(&lock_);
  DelayedMessage delayed;
  delayed.delay_ms = delay_ms;
  delayed.due = due;
  delayed.sequence = next_sequence_;
  delayed.message.handler = handler;
  delayed.message.id = id;
  delayed.message.data = data;
  const uint32_t now = Time();
  delayed.due_at = Clock(now) + TimeDiff(due, now);
  delayed_.push_back(delayed);
  std::push_heap(delayed_.begin(), delayed_.end(), DelayedAfter);
  ++next_sequence_;
  socket_server_.load()->WakeUp();
}

void MessageQueue::Clear(MessageHandler* handler, uint32_t id,
                         MessageList* removed) {
  // Payloads are deleted only once the lists are whole again and lock_ is
  // let go: a payload that owns a handler destroys it, and its withdrawal
  // clears this queue again; deleted mid-scan, it freed the data of entries
  // the scan still held, or left a compacted entry with freed data behind.
  MessageList dropped;
  {
    CritScope lock(&lock_);
    ClearLocked(handler, id, removed != nullptr ? removed : &dropped);
  }
  DeleteData(dropped);
}

void MessageQueue::ClearLocked(MessageHandler* handler, uint32_t id,
                               MessageList* removed) {
  if (peek_kept_ && Matches(peeked_, handler, id)) {
    removed->push_back(peeked_);
    peek_kept_ = false;
  }
  for (auto it = posted_.begin(); it != posted_.end();) {
    if (Matches(*it, handler, id)) {
      removed->push_back(*it);
      it = posted_.erase(it);
    } else {
      ++it;
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < delayed_.size(); ++i) {
    if (Matches(delayed_[i].message, handler, id)) {
      removed->push_back(delayed_[i].message);
    } else {
      delayed_[kept++] = delayed_[i];
    }
  }
  delayed_.resize(kept);
  std::make_heap(delayed_.begin(), delayed_.end(), DelayedAfter);
}

void MessageQueue::DeleteData(const MessageList& messages) {
  for (const Message& msg : messages) delete msg.data;
}

void MessageQueue::Dispatch(Message* msg) {
  if (msg->handler != nullptr) {
    msg->handler->OnMessage(msg);
  } else {
    // Nobody takes the data over: kept, it leaked at every such delivery.
    delete msg->data;
    msg->data = nullptr;
  }
}

void MessageQueue::ReceiveSentMessages() {}

int32_t MessageQueue::GetDelay() {
  CritScope lock(&lock_);
  if (!posted_.empty()) return 0;
  if (!delayed_.empty()) return DelayUntil(delayed_.front().due_at, Clock(Time()));
  return kWaitForever;
}

size_t MessageQueue::size() {
  CritScope lock(&lock_);
  return posted_.size() + delayed_.size() + (peek_kept_ ? 1 : 0);
}

int64_t MessageQueue::Clock(uint32_t now) {
  if (clock_ < 0) {
    // Started well above 0, so a reading a little older than the first
    // (another thread's) keeps the clock positive.
    clock_ = int64_t{1} << 32;
  } else {
    clock_ += TimeDiff(now, clock_last_);
  }
  clock_last_ = now;
  return clock_;
}

void MessageQueue::EnsureRegistered() {
  // Concurrent first posts wait here until the queue is in the manager's
  // list, so none of their messages can miss a handler's withdrawal.
  std::call_once(register_once_, [this] {
    MessageQueueManager::Add(this);
    registered_ = true;
  });
}

}  // namespace base
