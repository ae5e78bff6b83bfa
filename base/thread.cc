#include "base/thread.h"

#include <cerrno>
#include <ctime>

#include "base/logging.h"
#include "base/stringencode.h"
#include "base/timeutils.h"

namespace base {

namespace {

struct ThreadStartRecord {
  Thread* thread;
  ThreadBody* body;
};

bool Matches(const Message& msg, MessageHandler* handler, uint32_t id) {
  return (handler == nullptr || msg.handler == handler) &&
         (id == kAnyMessageId || msg.id == id);
}

}  // namespace

ThreadManager* ThreadManager::Instance() {
  static ThreadManager* manager = new ThreadManager;
  return manager;
}

ThreadManager::ThreadManager() {
  pthread_key_create(&key_, nullptr);
  // Wrap through this object: Instance() is still being initialised.
  if (CurrentThread() == nullptr) {
    Thread* thread = new Thread();
    thread->WrapCurrent(this);
  }
}

ThreadManager::~ThreadManager() {
  UnwrapCurrentThread();
  pthread_key_delete(key_);
}

Thread* ThreadManager::CurrentThread() {
  return static_cast<Thread*>(pthread_getspecific(key_));
}

void ThreadManager::SetCurrent(Thread* thread) {
  pthread_setspecific(key_, thread);
}

Thread* ThreadManager::WrapCurrentThread() {
  Thread* result = CurrentThread();
  if (result == nullptr) {
    result = new Thread();
    result->WrapCurrent(this);
  }
  return result;
}

void ThreadManager::UnwrapCurrentThread() {
  Thread* thread = CurrentThread();
  if (thread != nullptr && !thread->IsOwned()) {
    SetCurrent(nullptr);
    thread->started_ = false;
    delete thread;
  }
}

Thread::Thread(SocketServer* ss)
    : MessageQueue(ss), priority_(0), started_(false), handle_(), owned_(true) {
  SetName("Thread", this);
}

Thread::~Thread() {
  MessageQueue::Quit();
  Join();
  // Nobody may reach this queue through the manager while it is torn down,
  // but only once the thread has ended: while it winds down it still
  // dispatches its ready messages, and a handler one of them destroyed kept
  // its messages here (they were no longer withdrawn) and got them
  // dispatched after its death.
  if (registered_) MessageQueueManager::Remove(this);
  if (!owned_) {
    // A wrapper destroyed without being unwrapped: forget it as the current
    // thread, never wait for the thread it runs on.
    ThreadManager* manager = ThreadManager::Instance();
    if (manager->CurrentThread() == this) manager->SetCurrent(nullptr);
  }
  if (registered_) Thread::Clear(nullptr, kAnyMessageId, nullptr);
}

Thread* Thread::Current() { return ThreadManager::Instance()->CurrentThread(); }

bool Thread::SetName(const std::string& name, const void* obj) {
  if (started_) return false;
  name_ = name;
  if (obj != nullptr) {
    char buffer[16];
    FormatInto(buffer, sizeof(buffer), " 0x%p", obj);
    name_ += buffer;
  }
  return true;
}

bool Thread::SetPriority(int32_t priority) {
  if (started_) return false;
  priority_ = priority;
  return true;
}

bool Thread::Start(ThreadBody* body) {
  if (!owned_ || started_) return false;
  Restart();
  ThreadManager::Instance();
  ThreadStartRecord* record = new ThreadStartRecord{this, body};
  int error = pthread_create(&handle_, nullptr, PreRun, record);
  if (error != 0) {
    LOG_AT("base/thread", 289, LS_ERROR)
        << "Unable to create pthread, error " << error;
    delete record;
    return false;
  }
  started_ = true;
  return true;
}

void* Thread::PreRun(void* pv) {
  ThreadStartRecord* record = static_cast<ThreadStartRecord*>(pv);
  ThreadManager::Instance()->SetCurrent(record->thread);
  if (record->body != nullptr) {
    record->body->Run(record->thread);
  } else {
    record->thread->Run();
  }
  delete record;
  return nullptr;
}

void Thread::Stop() {
  MessageQueue::Quit();
  Join();
}

void Thread::Join() {
  if (!started_) return;
  // Only a thread we created is ours to wait for, and never from itself.
  if (owned_ && !pthread_equal(handle_, pthread_self())) {
    pthread_join(handle_, nullptr);
  } else if (owned_) {
    pthread_detach(handle_);
  }
  started_ = false;
}

void Thread::Run() {
  while (true) {
    Message msg;
    if (!Get(&msg, kWaitForever, true)) return;
    Dispatch(&msg);
  }
}

bool Thread::ProcessMessages(int32_t cms) {
  if (cms == kWaitForever) {
    while (true) {
      Message msg;
      if (!Get(&msg, kWaitForever, true)) return !IsQuitting();
      Dispatch(&msg);
    }
  }
  const uint32_t end = TimeAfter(cms);
  int32_t wait = cms;
  while (true) {
    Message msg;
    if (!Get(&msg, wait, true)) return !IsQuitting();
    Dispatch(&msg);
    wait = TimeDiff(end, Time());
    if (wait < 0) return true;
  }
}

void Thread::Send(MessageHandler* handler, uint32_t id, MessageData* data) {
  if (quitting_) {
    // Dropped as a post to a quitting queue is, data included.
    delete data;
    return;
  }
  Message msg;
  msg.handler = handler;
  msg.id = id;
  msg.data = data;
  if (Current() == this) {
    MessageQueue::Dispatch(&msg);
    return;
  }

  ScopedCurrentThread scoped;
  Thread* current = Current();
  auto state = std::make_shared<SendState>();
  EnsureRegistered();
  {
    CritScope lock(&lock_);
    pending_sends_.push_back(PendingSend{current, msg, state});
  }
  socketserver()->WakeUp();

  bool waited = false;
  while (true) {
    {
      CritScope lock(&state->lock);
      if (state->done) break;
    }
    // Handle the sends addressed to us meanwhile, including one from the
    // very thread we wait for: that is what keeps two senders from
    // deadlocking.
    current->ReceiveSentMessages();
    current->socketserver()->Wait(kWaitForever, false);
    waited = true;
  }
  // The wake-up we consumed may have been meant for our own queue.
  if (waited) current->socketserver()->WakeUp();
}

void Thread::Release(const PendingSend& send) {
  CritScope lock(&send.state->lock);
  send.state->done = true;
  send.source->socketserver()->WakeUp();
}

void Thread::ReceiveSentMessages() {
  CritScope lock(&lock_);
  while (!pending_sends_.empty()) {
    PendingSend send = pending_sends_.front();
    pending_sends_.pop_front();
    lock_.Release();
    Message msg = send.message;
    MessageQueue::Dispatch(&msg);
    Release(send);
    lock_.Acquire();
  }
}

void Thread::Clear(MessageHandler* handler, uint32_t id, MessageList* removed) {
  // As the queue's Clear: payloads go once lock_ is let go, since deleting
  // one may destroy a handler and clear this thread again.
  MessageList dropped;
  MessageList* out = removed != nullptr ? removed : &dropped;
  {
    CritScope lock(&lock_);
    for (auto it = pending_sends_.begin(); it != pending_sends_.end();) {
      if (!Matches(it->message, handler, id)) {
        ++it;
        continue;
      }
      out->push_back(it->message);
      Release(*it);
      it = pending_sends_.erase(it);
    }
    ClearLocked(handler, id, out);
  }
  DeleteData(dropped);
}

bool Thread::WrapCurrent() { return WrapCurrent(ThreadManager::Instance()); }

bool Thread::WrapCurrent(ThreadManager* manager) {
  if (started_) return false;
  handle_ = pthread_self();
  owned_ = false;
  started_ = true;
  manager->SetCurrent(this);
  return true;
}

void Thread::UnwrapCurrent() {
  ThreadManager::Instance()->SetCurrent(nullptr);
  started_ = false;
}

bool Thread::SleepMs(int32_t ms) {
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
  if (nanosleep(&ts, nullptr) != 0) {
    LOG_AT("base/thread", 176, LS_WARNING) << "nanosleep() returning early";
    return false;
  }
  return true;
}

ScopedCurrentThread::ScopedCurrentThread() {
  ThreadManager* manager = ThreadManager::Instance();
  if (manager->CurrentThread() == nullptr) manager->SetCurrent(this);
}

ScopedCurrentThread::~ScopedCurrentThread() {
  MessageQueue::Quit();
  ThreadManager* manager = ThreadManager::Instance();
  if (manager->CurrentThread() == this) manager->SetCurrent(nullptr);
}

}  // namespace base
