#include "base/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "base/event.h"
#include "base/stream.h"

namespace base {
namespace {

struct ThreadCountedData : public MessageData {
  ThreadCountedData() { ++live; }
  ~ThreadCountedData() override { --live; }
  static std::atomic<int> live;
};
std::atomic<int> ThreadCountedData::live{0};

// Records the thread each message ran on; sets an event per message.
class Probe : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    ran_on = Thread::Current();
    ids.push_back(msg->id);
    delete msg->data;
    handled.Set();
  }
  std::atomic<Thread*> ran_on{nullptr};
  std::vector<uint32_t> ids;
  Event handled{false, false};
};

class ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadCountedData::live = 0; }
  void TearDown() override {
    EXPECT_EQ(0, ThreadCountedData::live);
    // The manager wraps the first thread that asks for it; undo that so the
    // wrapper does not outlive the test.
    ThreadManager::Instance()->UnwrapCurrentThread();
  }
};

TEST_F(ThreadTest, NameAndPriority) {
  Thread thread;
  char expected[16];
  snprintf(expected, sizeof(expected), " 0x%p", static_cast<void*>(&thread));
  EXPECT_EQ(std::string("Thread") + expected, thread.name());
  EXPECT_TRUE(thread.SetName("worker", nullptr));
  EXPECT_EQ("worker", thread.name());
  EXPECT_TRUE(thread.SetPriority(2));
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.SetName("other", nullptr));
  EXPECT_FALSE(thread.SetPriority(3));
  EXPECT_EQ("worker", thread.name());
  EXPECT_EQ(2, thread.priority());
  EXPECT_FALSE(thread.Start());
  thread.Stop();
}

TEST_F(ThreadTest, WorkerRunsPostsAndRestarts) {
  Thread worker;
  Probe probe;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(worker.Start());
    worker.Post(&probe, 1);
    ASSERT_TRUE(probe.handled.Wait(kWaitForever));
    EXPECT_EQ(&worker, probe.ran_on.load());
    worker.Stop();
    EXPECT_FALSE(worker.started());
  }
  EXPECT_EQ((std::vector<uint32_t>{1, 1}), probe.ids);
}

TEST_F(ThreadTest, StartRunsACallerBody) {
  struct Body : public ThreadBody {
    void Run(Thread* thread) override {
      ran_on = Thread::Current();
      given = thread;
    }
    Thread* ran_on = nullptr;
    Thread* given = nullptr;
  } body;
  Thread thread;
  ASSERT_TRUE(thread.Start(&body));
  thread.Join();
  EXPECT_EQ(&thread, body.ran_on);
  EXPECT_EQ(&thread, body.given);
}

TEST_F(ThreadTest, WrappedThreadIsPumpedByProcessMessages) {
  ThreadManager* manager = ThreadManager::Instance();
  Thread* main = manager->WrapCurrentThread();
  EXPECT_EQ(main, manager->WrapCurrentThread());
  EXPECT_EQ(main, Thread::Current());
  EXPECT_FALSE(main->IsOwned());
  EXPECT_FALSE(main->Start());

  EXPECT_TRUE(main->ProcessMessages(0));  // empty queue

  Probe probe;
  Thread worker;
  ASSERT_TRUE(worker.Start());
  // Posted from the worker to the wrapped thread, then pumped here.
  struct Poster : public MessageHandler {
    void OnMessage(Message*) override {
      for (uint32_t id = 1; id <= 3; ++id) target->Post(probe, id);
    }
    Thread* target;
    Probe* probe;
  } poster;
  poster.target = main;
  poster.probe = &probe;
  worker.Send(&poster);
  EXPECT_TRUE(main->ProcessMessages(100));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), probe.ids);
  EXPECT_EQ(main, probe.ran_on.load());
  worker.Stop();

  main->Quit();
  EXPECT_FALSE(main->ProcessMessages(0));
  main->Restart();
  manager->UnwrapCurrentThread();
  EXPECT_EQ(nullptr, Thread::Current());
  manager->UnwrapCurrentThread();  // nothing left: does nothing
}

// The plug-in's pattern: the wrapped main thread is pumped with a wait of 0
// while a worker posts to it and sends to it; the main thread sends to the
// worker in turn.
TEST_F(ThreadTest, WrappedMainThreadPumpedWithZeroWaitServesTheWorker) {
  Thread* main = ThreadManager::Instance()->WrapCurrentThread();
  Thread worker;
  ASSERT_TRUE(worker.Start());
  Probe on_main;
  struct ToMain : public MessageHandler {
    void OnMessage(Message*) override {
      main->Post(probe, 1);
      main->Send(probe, 2);  // returns once the main thread's pump ran it
      main->Post(probe, 3);
      done = true;
    }
    Thread* main;
    Probe* probe;
    std::atomic<bool> done{false};
  } to_main;
  to_main.main = main;
  to_main.probe = &on_main;
  worker.Post(&to_main);
  while (on_main.ids.size() < 3) EXPECT_TRUE(main->ProcessMessages(0));
  // A send is handled before the posted messages of the same pass, so 2 may
  // overtake 1; 3 is posted only after the send returned.
  ASSERT_EQ(3u, on_main.ids.size());
  EXPECT_EQ(3u, on_main.ids[2]);
  EXPECT_EQ(main, on_main.ran_on.load());

  Probe on_worker;
  worker.Send(&on_worker, 4);
  EXPECT_EQ(&worker, on_worker.ran_on.load());
  worker.Stop();
  EXPECT_TRUE(to_main.done);
}

TEST_F(ThreadTest, ProcessMessagesForeverEndsOnQuitFromAnotherThread) {
  Thread* main = ThreadManager::Instance()->WrapCurrentThread();
  std::thread quitter([main] { main->Quit(); });
  EXPECT_FALSE(main->ProcessMessages(kWaitForever));
  quitter.join();
  main->Restart();
}

TEST_F(ThreadTest, SendRunsOnTargetAndWaits) {
  Thread worker;
  ASSERT_TRUE(worker.Start());
  Probe probe;
  worker.Send(&probe, 4, new ThreadCountedData);
  EXPECT_EQ(&worker, probe.ran_on.load());
  EXPECT_EQ((std::vector<uint32_t>{4}), probe.ids);
  worker.Stop();
  // To a quitting thread: dropped, data deleted.
  worker.Send(&probe, 5, new ThreadCountedData);
  EXPECT_EQ(1u, probe.ids.size());
}

TEST_F(ThreadTest, SendToSelfRunsAtOnce) {
  Thread* main = ThreadManager::Instance()->WrapCurrentThread();
  Probe probe;
  main->Send(&probe, 6);
  EXPECT_EQ((std::vector<uint32_t>{6}), probe.ids);
}

TEST_F(ThreadTest, DataOfAMessageWithoutReceiverIsDeleted) {
  Thread worker;
  ASSERT_TRUE(worker.Start());
  worker.Post(nullptr, 1, new ThreadCountedData);  // dispatched by Run
  worker.Send(nullptr, 2, new ThreadCountedData);  // handled as a send
  ThreadManager::Instance()->WrapCurrentThread()->Send(nullptr, 3,
                                                       new ThreadCountedData);
  worker.Stop();  // a quitting queue still hands out what is ready
  EXPECT_EQ(0, ThreadCountedData::live);
}

TEST_F(ThreadTest, SendFromAPlainPlatformThread) {
  Thread worker;
  ASSERT_TRUE(worker.Start());
  Probe probe;
  std::atomic<bool> had_thread_after{true};
  std::thread plain([&] {
    worker.Send(&probe, 7);
    had_thread_after = ThreadManager::Instance()->CurrentThread() != nullptr;
  });
  plain.join();
  EXPECT_FALSE(had_thread_after);
  EXPECT_EQ((std::vector<uint32_t>{7}), probe.ids);
  worker.Stop();
}

// Each thread's handler sends to the other thread while that thread is
// itself waiting in a Send: both complete.
class CrossSender : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    if (msg->id == 1) {
      ready->Set();
      go->Wait(kWaitForever);
      other->Send(peer, 2);
      finished.Set();
    } else {
      ++received;
    }
  }
  Thread* other;
  CrossSender* peer;
  Event* ready;
  Event* go;
  Event finished{true, false};
  std::atomic<int> received{0};
};

TEST_F(ThreadTest, TwoThreadsSendingToEachOtherBothComplete) {
  Thread a, b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  Event ready_a(true, false), ready_b(true, false), go(true, false);
  CrossSender on_a, on_b;
  on_a.other = &b;
  on_a.peer = &on_b;
  on_a.ready = &ready_a;
  on_a.go = &go;
  on_b.other = &a;
  on_b.peer = &on_a;
  on_b.ready = &ready_b;
  on_b.go = &go;
  a.Post(&on_a, 1);
  b.Post(&on_b, 1);
  ready_a.Wait(kWaitForever);
  ready_b.Wait(kWaitForever);
  go.Set();
  ASSERT_TRUE(on_a.finished.Wait(kWaitForever));
  ASSERT_TRUE(on_b.finished.Wait(kWaitForever));
  EXPECT_EQ(1, on_a.received);
  EXPECT_EQ(1, on_b.received);
  a.Stop();
  b.Stop();
}

// A thread that never pumps: its pending sends are released by Clear or by
// its destruction, never left waiting.
class Blocker : public ThreadBody {
 public:
  // A send wakes the target's server once it is queued.
  void Run(Thread* thread) override {
    thread->socketserver()->Wait(kWaitForever, false);
    woken.Set();
    release.Wait(kWaitForever);
  }
  Event woken{true, false};
  Event release{true, false};
};

// Waits in Send from a plain platform thread until the send is handled or
// discarded.
void SendInBackground(Thread* target, MessageHandler* handler,
                      std::atomic<bool>* returned, std::thread* sender) {
  *sender = std::thread([=] {
    target->Send(handler, 3, new ThreadCountedData);
    *returned = true;
  });
}

TEST_F(ThreadTest, ClearOfAPendingSendReleasesTheSender) {
  Thread target;
  Blocker blocker;
  ASSERT_TRUE(target.Start(&blocker));
  Probe probe;
  std::atomic<bool> returned{false};
  std::thread sender;
  SendInBackground(&target, &probe, &returned, &sender);
  blocker.woken.Wait(kWaitForever);
  MessageList removed;
  target.Clear(&probe, kAnyMessageId, &removed);
  sender.join();
  EXPECT_TRUE(returned);
  EXPECT_TRUE(probe.ids.empty());
  ASSERT_EQ(1u, removed.size());
  EXPECT_EQ(3u, removed.front().id);
  delete removed.front().data;
  blocker.release.Set();
  target.Stop();
}

TEST_F(ThreadTest, DestroyingTargetReleasesWaitingSender) {
  auto target = std::make_unique<Thread>();
  Blocker blocker;
  ASSERT_TRUE(target->Start(&blocker));
  Probe probe;
  std::atomic<bool> returned{false};
  std::thread sender;
  SendInBackground(target.get(), &probe, &returned, &sender);
  blocker.woken.Wait(kWaitForever);
  blocker.release.Set();
  target.reset();  // the blocker body returned, so the join is prompt
  sender.join();
  EXPECT_TRUE(returned);
  EXPECT_TRUE(probe.ids.empty());
}

TEST_F(ThreadTest, DestroyingAnUnwrappedWrapperDoesNotJoinItsThread) {
  std::thread plain([] {
    Thread* wrapper = ThreadManager::Instance()->WrapCurrentThread();
    EXPECT_EQ(wrapper, Thread::Current());
    delete wrapper;  // never unwrapped: must not wait for this very thread
    EXPECT_EQ(nullptr, Thread::Current());
  });
  plain.join();
}

TEST_F(ThreadTest, UnwrapLeavesAStartedWorkerAlone) {
  Thread worker;
  ASSERT_TRUE(worker.Start());
  struct Unwrapper : public MessageHandler {
    void OnMessage(Message*) override {
      ThreadManager::Instance()->UnwrapCurrentThread();
      still_current = Thread::Current();
    }
    Thread* still_current = nullptr;
  } unwrapper;
  worker.Send(&unwrapper);
  EXPECT_EQ(&worker, unwrapper.still_current);
  worker.Stop();
}

TEST_F(ThreadTest, SleepMs) {
  EXPECT_TRUE(Thread::SleepMs(1));
  EXPECT_FALSE(Thread::SleepMs(-5));  // refused by the platform, at once
}

class EventCounter : public has_slots {
 public:
  void OnEvent(StreamInterface* s, int events, int error) {
    stream = s;
    this->events = events;
    this->error = error;
    on = Thread::Current();
    ++count;
    done.Set();
  }
  StreamInterface* stream = nullptr;
  int events = 0, error = -1, count = 0;
  Thread* on = nullptr;
  Event done{false, false};
};

class NullStream : public StreamInterface {
 public:
  StreamState GetState() const override { return SS_OPEN; }
  StreamResult Read(void*, size_t, size_t*, int*) override { return SR_EOS; }
  StreamResult Write(const void*, size_t, size_t*, int*) override {
    return SR_EOS;
  }
  void Close() override {}
};

TEST_F(ThreadTest, StreamEventIsEmittedOnThePostedThread) {
  Thread worker;
  ASSERT_TRUE(worker.Start());
  NullStream stream;
  EventCounter first, second;
  stream.event_signal_.connect(&first, &EventCounter::OnEvent);
  stream.event_signal_.connect(&second, &EventCounter::OnEvent);
  stream.PostStreamEvent(&worker, SE_READ | SE_WRITE, 0);
  ASSERT_TRUE(second.done.Wait(kWaitForever));
  worker.Stop();
  EXPECT_EQ(1, first.count);
  EXPECT_EQ(&stream, first.stream);
  EXPECT_EQ(6, second.events);
  EXPECT_EQ(0, second.error);
  EXPECT_EQ(&worker, second.on);
}

TEST_F(ThreadTest, DestroyedStreamNeverGetsItsQueuedEvent) {
  Thread* main = ThreadManager::Instance()->WrapCurrentThread();
  EventCounter counter;
  {
    NullStream stream;
    stream.event_signal_.connect(&counter, &EventCounter::OnEvent);
    stream.PostStreamEvent(SE_CLOSE, 0);
    EXPECT_EQ(1u, main->size());
  }
  EXPECT_EQ(0u, main->size());
  EXPECT_TRUE(main->ProcessMessages(0));
  EXPECT_EQ(0, counter.count);
}

// A thread being destroyed still hands out its ready messages while it
// winds down; a handler that one of them destroys must take its own
// pending messages with it, or the thread dispatches to the destroyed
// handler. The destroyed handler keeps its storage, so a dispatch to it
// calls a pure virtual function and the child dies.
TEST(ThreadDeathTest, AThreadBeingDestroyedStillWithdrawsADestroyedHandlersMessages) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct Victim : public MessageHandler {
          void OnMessage(Message*) override {}
        };
        alignas(Victim) unsigned char storage[sizeof(Victim)];
        Victim* victim = new (storage) Victim;
        struct Destroyer : public MessageHandler {
          void OnMessage(Message*) override {
            while (!thread->IsQuitting()) std::this_thread::yield();
            victim->~Victim();
          }
          Thread* thread = nullptr;
          Victim* victim = nullptr;
        } destroyer;
        {
          Thread worker;
          destroyer.thread = &worker;
          destroyer.victim = victim;
          worker.Post(&destroyer, 1);
          worker.Post(victim, 2);
          ASSERT_TRUE(worker.Start());
        }  // quits, then waits for the worker to drain both messages
        exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace base
