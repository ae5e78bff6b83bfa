#include "base/messagequeue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "base/teststream.h"
#include "base/thread.h"
#include "base/timeutils.h"

namespace base {
namespace {

// Counts live payloads, so a leak or a double delete shows in one number.
struct CountedData : public MessageData {
  explicit CountedData(int v = 0) : value(v) { ++live; }
  ~CountedData() override { --live; }
  int value;
  static std::atomic<int> live;
};
std::atomic<int> CountedData::live{0};

class Recorder : public MessageHandler {
 public:
  void OnMessage(Message* msg) override {
    ids.push_back(msg->id);
    delete msg->data;
  }
  std::vector<uint32_t> ids;
};

// Takes every ready message out of the queue without waiting.
std::vector<uint32_t> Drain(MessageQueue* q) {
  std::vector<uint32_t> ids;
  Message msg;
  while (q->Get(&msg, 0)) {
    ids.push_back(msg.id);
    delete msg.data;
  }
  return ids;
}

class MessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { CountedData::live = 0; }
  void TearDown() override { EXPECT_EQ(0, CountedData::live); }
  Recorder handler_;
};

TEST_F(MessageQueueTest, ReadyBeforeDueDelayedInPostingOrder) {
  MessageQueue q;
  q.PostDelayed(0, &handler_, 1);
  q.PostDelayed(0, &handler_, 2);
  q.PostDelayed(0, &handler_, 3);
  q.Post(&handler_, 4);
  EXPECT_EQ(4u, q.size());
  EXPECT_EQ((std::vector<uint32_t>{4, 1, 2, 3}), Drain(&q));
}

TEST_F(MessageQueueTest, DelayedOrderByDueThenSequence) {
  MessageQueue q;
  uint32_t now = Time();
  q.PostAt(now - 100, &handler_, 1);
  q.PostAt(now - 100, &handler_, 2);
  q.PostAt(now - 200, &handler_, 3);  // later posted, earlier due
  q.PostDelayed(60000, &handler_, 4);
  EXPECT_EQ((std::vector<uint32_t>{3, 1, 2}), Drain(&q));
  EXPECT_EQ(1u, q.size());
  EXPECT_GT(q.GetDelay(), 0);
  q.Clear(nullptr);
  EXPECT_EQ(kWaitForever, q.GetDelay());
}

// Due times are ordered by when they fall, across the wrap of the 32-bit
// clock too. Ordered by their unsigned values, a message due just after the
// wrap came before one due just before it and held it back until its own
// time (a delay of at most 2^31 ms, some 24 days).
uint32_t g_clock = 0;
TEST_F(MessageQueueTest, DueTimesAcrossTheWrapKeepTheirOrder) {
  SetTimeSourceForTesting([] { return g_clock; });
  g_clock = 0xFFFFFF00u;
  MessageQueue q;
  q.PostDelayed(1000, &handler_, 1);  // due just after the wrap
  q.PostDelayed(10, &handler_, 2);    // due just before it
  q.PostAt(0xFFFFFF05u, &handler_, 3);
  EXPECT_EQ(5, q.GetDelay());
  g_clock = 0xFFFFFF20u;
  EXPECT_EQ((std::vector<uint32_t>{3, 2}), Drain(&q));
  EXPECT_EQ(1000 - 0x20, q.GetDelay());
  g_clock = 0x000002E8u;  // 1000 ms after posting
  EXPECT_EQ((std::vector<uint32_t>{1}), Drain(&q));
  // A delay at the end of the range is due at once, not held back by one
  // due 24 days on.
  q.PostDelayed(INT32_MAX, &handler_, 4);
  q.PostDelayed(INT32_MIN, &handler_, 5);
  EXPECT_EQ((std::vector<uint32_t>{5}), Drain(&q));
  q.Clear(nullptr);
  SetTimeSourceForTesting(nullptr);
}

TEST_F(MessageQueueTest, TimedGetReturnsDelayedMessageOrTimesOut) {
  MessageQueue q;
  Message msg;
  EXPECT_FALSE(q.Get(&msg, 0));
  q.PostDelayed(60000, &handler_, 8);
  EXPECT_FALSE(q.Get(&msg, 20));  // runs out before the message is due
  q.Clear(nullptr);
  q.PostDelayed(300, &handler_, 9);
  EXPECT_FALSE(q.Get(&msg, 0));
  // The wait is cut to the message's due time, well inside the limit.
  ASSERT_TRUE(q.Get(&msg, 30000));
  EXPECT_EQ(9u, msg.id);
  EXPECT_EQ(kWaitForever, q.GetDelay());
}

TEST_F(MessageQueueTest, QuitLetsReadyMessagesOutAndDropsPosts) {
  MessageQueue q;
  q.Post(&handler_, 1);
  q.Quit();
  EXPECT_TRUE(q.IsQuitting());
  q.Post(&handler_, 2, new CountedData);  // dropped, and its data deleted
  q.PostDelayed(0, &handler_, 3, new CountedData);
  EXPECT_EQ(0, CountedData::live);
  Message msg;
  EXPECT_TRUE(q.Get(&msg, kWaitForever));
  EXPECT_EQ(1u, msg.id);
  EXPECT_FALSE(q.Get(&msg, kWaitForever));  // never waits while quitting
  q.Restart();
  q.Post(&handler_, 4);
  EXPECT_EQ((std::vector<uint32_t>{4}), Drain(&q));
}

TEST_F(MessageQueueTest, DisposeMessagesAreConsumedInTheSameGet) {
  MessageQueue q;
  q.Post(nullptr, kDisposeMessageId, new CountedData);
  q.Post(&handler_, 5);
  Message msg;
  ASSERT_TRUE(q.Get(&msg, 0));
  EXPECT_EQ(5u, msg.id);
  EXPECT_EQ(0, CountedData::live);
  q.Post(nullptr, kDisposeMessageId, new CountedData);
  EXPECT_FALSE(q.Get(&msg, 0));
  EXPECT_EQ(0, CountedData::live);
}

TEST_F(MessageQueueTest, ClearDeletesOrHandsOver) {
  Recorder other;
  MessageQueue q;
  q.Post(&handler_, 5, new CountedData(1));
  q.Post(&other, 5, new CountedData(2));
  q.PostDelayed(60000, &handler_, 5, new CountedData(3));
  q.Post(&handler_, 6, new CountedData(4));
  MessageList removed;
  q.Clear(&handler_, 5, &removed);
  ASSERT_EQ(2u, removed.size());
  EXPECT_EQ(4, CountedData::live);  // handed over, still alive
  EXPECT_EQ(1, static_cast<CountedData*>(removed.front().data)->value);
  EXPECT_EQ(3, static_cast<CountedData*>(removed.back().data)->value);
  for (Message& m : removed) delete m.data;
  q.Clear(nullptr, kAnyMessageId, nullptr);
  EXPECT_EQ(0, CountedData::live);
  EXPECT_EQ(0u, q.size());
}

// A payload that owns a handler: deleting it withdraws that handler's
// messages from every queue, the one being cleared included.
struct OwningData : public CountedData {
  explicit OwningData(MessageHandler* h) : owned(h) {}
  ~OwningData() override { delete owned; }
  MessageHandler* owned;
};

// Wakes the test once a sender has queued its message.
struct SignallingServer : public EventSocketServer {
  void WakeUp() override {
    woken.Set();
    EventSocketServer::WakeUp();
  }
  Event woken{true, false};
};

struct ClearRow {
  const char* name;
  bool (*run)();  // true when the queue and the payload count are right
};

// Each row in a child process: before the mend these freed a payload twice
// or left a queued message holding a freed one.
TEST(MessageQueueDeathTest, ClearWhileDeletingAPayloadDestroysAHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static const ClearRow kRows[] = {
      {"delayed, the owned handler's message before the owner's",
       [] {
         Recorder owner, other;
         auto* owned = new Recorder;
         MessageQueue q;
         q.PostDelayed(60000, owned, 2, new CountedData);
         q.PostDelayed(60000, &owner, 1, new OwningData(owned));
         q.PostDelayed(60000, &other, 3, new CountedData);
         q.Clear(&owner);
         const bool ok = q.size() == 1 && CountedData::live == 1;
         q.Clear(nullptr);
         return ok && CountedData::live == 0;
       }},
      {"posted, the payload owns its own receiver",
       [] {
         auto* owned = new Recorder;
         MessageQueue q;
         q.Post(owned, 1, new OwningData(owned));
         q.Clear(nullptr);
         return q.size() == 0 && CountedData::live == 0;
       }},
      {"a payload owns a queue registered before the cleared one",
       [] {
         struct QueueOwner : public CountedData {
           ~QueueOwner() override { delete owned; }
           MessageQueue* owned = new MessageQueue;
         };
         Recorder other;
         auto* doomed = new Recorder;
         auto* payload = new QueueOwner;
         payload->owned->Post(&other, 0);  // registered first
         MessageQueue holder, later;
         holder.Post(doomed, 1, payload);
         later.Post(doomed, 2);
         delete doomed;
         return later.size() == 0 && CountedData::live == 0;
       }},
      {"a payload owns the one registered queue, the one that holds it",
       [] {
         struct QueueOwner : public CountedData {
           ~QueueOwner() override { delete owned; }
           MessageQueue* owned = new MessageQueue;
         };
         auto* doomed = new Recorder;
         auto* payload = new QueueOwner;
         payload->owned->Post(doomed, 1, payload);
         delete doomed;  // its withdrawal destroys the last queue
         const bool ok = !MessageQueueManager::IsInitialized() &&
                         CountedData::live == 0;
         Recorder other;
         MessageQueue fresh;
         fresh.Post(&other, 2);
         return ok && MessageQueueManager::IsInitialized() && fresh.size() == 1;
       }},
      {"pending send, the payload owns its own receiver",
       [] {
         ThreadManager::Instance();  // wraps this thread, not the sender
         SignallingServer server;
         Thread target(&server);
         auto* owned = new Recorder;
         std::thread sender([&] { target.Send(owned, 1, new OwningData(owned)); });
         server.woken.Wait(kWaitForever);
         target.Clear(nullptr);
         sender.join();
         return target.size() == 0 && CountedData::live == 0;
       }},
  };
  for (const ClearRow& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EXIT(exit(row.run() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST_F(MessageQueueTest, PeekThenGetReturnsTheSameMessage) {
  MessageQueue q;
  q.Post(&handler_, 1);
  q.Post(&handler_, 2);
  Message msg;
  ASSERT_TRUE(q.Peek(&msg));
  EXPECT_EQ(1u, msg.id);
  EXPECT_EQ(2u, q.size());
  ASSERT_TRUE(q.Peek(&msg));
  EXPECT_EQ(1u, msg.id);
  ASSERT_TRUE(q.Get(&msg, 0));
  EXPECT_EQ(1u, msg.id);
  ASSERT_TRUE(q.Peek(&msg));
  EXPECT_EQ(2u, msg.id);
  q.Clear(&handler_, 2);  // removes the saved copy
  EXPECT_EQ(0u, q.size());
  EXPECT_FALSE(q.Get(&msg, 0));
}

TEST_F(MessageQueueTest, DestroyedHandlerLeavesEveryQueue) {
  MessageQueue q1, q2;
  auto doomed = std::make_unique<Recorder>();
  q1.Post(doomed.get(), 1, new CountedData);
  q2.PostDelayed(60000, doomed.get(), 2, new CountedData);
  q2.Post(&handler_, 3);
  doomed.reset();
  EXPECT_EQ(0, CountedData::live);
  EXPECT_EQ(0u, q1.size());
  EXPECT_EQ((std::vector<uint32_t>{3}), Drain(&q2));
}

TEST_F(MessageQueueTest, ManagerLivesWhileQueuesAreRegistered) {
  if (MessageQueueManager::IsInitialized())
    GTEST_SKIP() << "another queue of this process is registered";
  {
    MessageQueue q;
    EXPECT_FALSE(MessageQueueManager::IsInitialized());
    q.Post(&handler_, 1);
    EXPECT_TRUE(MessageQueueManager::IsInitialized());
    q.Clear(nullptr);
  }
  EXPECT_FALSE(MessageQueueManager::IsInitialized());
  MessageQueue q;
  q.PostDelayed(10, &handler_, 1);
  EXPECT_TRUE(MessageQueueManager::IsInitialized());
  q.Clear(nullptr);
}

TEST_F(MessageQueueTest, DestroyingAQueueDeletesItsPayloads) {
  {
    MessageQueue q;
    q.Post(&handler_, 1, new CountedData);
    q.PostDelayed(60000, &handler_, 2, new CountedData);
    Message msg;
    q.Post(&handler_, 3, new CountedData);
  }
  EXPECT_EQ(0, CountedData::live);
}

TEST_F(MessageQueueTest, SignalDestroyingIsEmittedFirst) {
  struct Watcher : public has_slots {
    void OnDestroying() { ++count; }
    int count = 0;
  } watcher;
  {
    MessageQueue q;
    q.SignalDestroying.connect(&watcher, &Watcher::OnDestroying);
  }
  EXPECT_EQ(1, watcher.count);
}

TEST_F(MessageQueueTest, DispatchIgnoresMessageWithoutHandler) {
  MessageQueue q;
  Message msg;
  msg.id = 3;
  q.Dispatch(&msg);
  msg.handler = &handler_;
  q.Dispatch(&msg);
  EXPECT_EQ((std::vector<uint32_t>{3}), handler_.ids);
}

// A server the test owns, to see which server a queue uses.
class CountingServer : public EventSocketServer {
 public:
  void WakeUp() override {
    ++wakeups;
    EventSocketServer::WakeUp();
  }
  int wakeups = 0;
};

TEST_F(MessageQueueTest, NullServerFallsBackToADefault) {
  CountingServer server;
  MessageQueue q(&server);
  q.Post(&handler_, 1);
  EXPECT_EQ(1, server.wakeups);
  q.set_socketserver(nullptr);
  ASSERT_NE(nullptr, q.socketserver());
  EXPECT_NE(&server, q.socketserver());
  q.Post(&handler_, 2);
  EXPECT_EQ(1, server.wakeups);
  EXPECT_EQ((std::vector<uint32_t>{1, 2}), Drain(&q));
  q.set_socketserver(&server);
  q.Post(&handler_, 3);
  EXPECT_EQ(2, server.wakeups);
  q.Clear(nullptr);
}

TEST_F(MessageQueueTest, LateTimeSensitiveMessageIsLogged) {
  TestLineSink sink;
  LogMessage::AddLogToStream(&sink, LS_WARNING);
  MessageQueue q;
  const uint32_t posted = Time();
  q.Post(&handler_, 7, nullptr, true);
  q.Post(&handler_, 8, nullptr, true);
  Message msg;
  ASSERT_TRUE(q.Get(&msg, 0));
  if (TimeDiff(Time(), posted) < kTimeSensitiveLatencyMs) {
    EXPECT_TRUE(sink.lines_.empty());  // on time: nothing logged
  }
  sink.lines_.clear();
  Thread::SleepMs(170);
  ASSERT_TRUE(q.Get(&msg, 0));
  LogMessage::RemoveLogToStream(&sink);
  const std::string text = sink.Text();
  const std::string prefix = "Warning(messagequeue:242): Get: id: 8  delay: ";
  ASSERT_EQ(0u, text.find(prefix)) << text;
  int delay = atoi(text.c_str() + prefix.size());
  EXPECT_GE(delay, 170);
  EXPECT_EQ("ms\n", text.substr(text.size() - 3));
}

TEST_F(MessageQueueTest, PostFromOtherThreadsWakesTheOwner) {
  MessageQueue q;
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&q, this, t] {
      for (int i = 0; i < kEach; ++i)
        q.Post(&handler_, static_cast<uint32_t>(t * kEach + i), new CountedData);
    });
  }
  std::vector<int> last(kThreads, -1);
  int received = 0;
  while (received < kThreads * kEach) {
    Message msg;
    ASSERT_TRUE(q.Get(&msg, kWaitForever));
    int t = static_cast<int>(msg.id) / kEach;
    int i = static_cast<int>(msg.id) % kEach;
    EXPECT_GT(i, last[t]);  // each poster's messages stay in order
    last[t] = i;
    delete msg.data;
    ++received;
  }
  for (std::thread& t : posters) t.join();
}

}  // namespace
}  // namespace base
