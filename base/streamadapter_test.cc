/*
 * Runs the stream adapters over a FakeStream whose results, answers and events are set through its
 * fields, and compares what comes out of the adapter with what was put in. A table of factories
 * applies the shared expectations to several adapter kinds; later tests take logging, shared
 * references, segments and taps in turn. Ownership is checked with counters that go up when a
 * FakeStream is deleted, so a counter has to outlive its stream. Events are gathered by a recorder
 * connected to the adapter's signal. Cases that could end in a double delete or endless recursion
 * run in a child process, which reports through its exit code.
 */
#include "base/streamadapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/memorystream.h"
#include "base/teststream.h"
#include "base/testing/fakestream.h"

namespace base {
namespace {

// One event as a listener received it. The source is kept because an adapter must signal as
// itself: an event passed on with the inner stream as its source compares unequal.
struct Seen {
  StreamInterface* source;
  int events;
  int error;
  bool operator==(const Seen& other) const {
    return source == other.source && events == other.events &&
           error == other.error;
  }
};

class AdapterEventRecorder : public has_slots {
 public:
  void OnEvent(StreamInterface* stream, int events, int error) {
    seen.push_back({stream, events, error});
  }
  std::vector<Seen> seen;
};

struct Kind {
  const char* name;
  // Returns a new adapter that the caller deletes; the adapter owns the stream it is given, so
  // deleting the adapter deletes that stream too.
  std::function<StreamAdapter*(StreamInterface*)> make;
  bool attachable;  // a shared reference offers no Attach or Detach
};

// The tap factory keeps the pointer, not the count, so the counter must outlive both the returned
// table and the taps made from it. The other factories ignore it.
std::vector<Kind> Kinds(int* tap_destroyed) {
  return {
      {"adapter", [](StreamInterface* s) { return new StreamAdapter(s, true); },
       true},
      {"logging",
       [](StreamInterface* s) {
         return new LoggingStreamAdapter(s, LS_INFO, "peer");
       },
       true},
      {"shared", [](StreamInterface* s) { return new SharedStreamRef(s); },
       false},
      {"segment", [](StreamInterface* s) { return new SegmentAdapter(s); },
       true},
      {"tap",
       [tap_destroyed](StreamInterface* s) {
         // Each call makes a fresh tap that the adapter owns, so deleting one such adapter adds
         // one to the counter.
         return new TapAdapter(s, new FakeStream(tap_destroyed));
       },
       true},
  };
}

const StreamResult kResults[] = {SR_SUCCESS, SR_BLOCK, SR_EOS, SR_ERROR};

TEST(StreamAdapterTest, EveryKindPassesResultsAndEventsOn) {
  int tap_destroyed = 0;
  for (const Kind& kind : Kinds(&tap_destroyed)) {
    SCOPED_TRACE(kind.name);
    int destroyed = 0;
    FakeStream* fake = new FakeStream(&destroyed, std::string(64, 'r'));
    fake->error_code_ = 42;
    StreamAdapter* adapter = kind.make(fake);

    // The fake is told what to answer and the adapter must return the same result, with reads and
    // writes set alike.
    for (StreamResult expected : kResults) {
      fake->read_result_ = expected;
      fake->write_result_ = expected;
      int error = 0;
      char buffer[4];
      size_t n = 0;
      EXPECT_EQ(expected, adapter->Read(buffer, 4, &n, &error));
      EXPECT_EQ(expected, adapter->Write("abcd", 4, &n, &error));
      // The fake's code 42 may come through only with SR_ERROR. The variable starts at 0 in each
      // round, so for the other three results it must still be 0.
      EXPECT_EQ(expected == SR_ERROR ? 42 : 0, error);
    }
    fake->read_result_ = fake->write_result_ = SR_SUCCESS;

    for (bool answer : {true, false}) {
      fake->answer_ = answer;
      fake->value_ = 17;
      size_t value = 0;
      EXPECT_EQ(answer, adapter->SetPosition(5));
      EXPECT_EQ(answer, adapter->GetPosition(&value));
      // A refused query must leave the caller's variable alone: value was 0 before the call and
      // stays 0 when the answer is false. The segment kind agrees on 5 because it was made with
      // the stream at position 0, so its positions equal the stream's.
      EXPECT_EQ(answer ? 5u : 0u, value);
      // Pointers to the interface's virtual methods still dispatch to the adapter's overrides, so
      // one loop body covers the three size queries.
      for (auto query : {&StreamInterface::GetSize,
                         &StreamInterface::GetReadableBytes,
                         &StreamInterface::GetWritableBytes}) {
        // Cleared for each query, or the 17 left by the one before would hide a query that writes
        // nothing.
        value = 0;
        EXPECT_EQ(answer, (adapter->*query)(&value));
        EXPECT_EQ(answer ? 17u : 0u, value);
      }
      EXPECT_EQ(answer, adapter->Flush());
      EXPECT_EQ(answer, adapter->Reserve(10));
    }
    size_t length = 0;
    EXPECT_EQ(nullptr, adapter->PeekReadBlock(&length));
    EXPECT_EQ(nullptr, adapter->PeekWriteBlock(&length));

    AdapterEventRecorder recorder;
    adapter->event_signal_.connect(&recorder, &AdapterEventRecorder::OnEvent);
    // Single flags and combinations: a combined event must arrive as one event with its flags
    // together, not split in two.
    const int events[] = {SE_OPEN, SE_READ, SE_WRITE, SE_CLOSE,
                          SE_READ | SE_WRITE, SE_OPEN | SE_CLOSE};
    std::vector<Seen> expected;
    for (int ev : events) {
      // The fake signals with itself as the source, yet the recorder must see the adapter. Using
      // ten times the event as the error gives each entry its own number, so a swapped or dropped
      // error shows up.
      fake->event_signal_(fake, ev, ev * 10);
      expected.push_back({adapter, ev, ev * 10});
    }
    EXPECT_EQ(expected, recorder.seen);

    EXPECT_EQ(SS_OPEN, adapter->GetState());
    adapter->Close();
    EXPECT_EQ(1, fake->close_calls_);
    EXPECT_EQ(SS_CLOSED, adapter->GetState());

    // The tap counter runs on through the whole table while destroyed restarts for each kind, so
    // the tap deletion is measured against the value just before the delete.
    int tap_before = tap_destroyed;
    delete adapter;
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(std::string(kind.name) == "tap" ? tap_before + 1 : tap_before,
              tap_destroyed);
  }
}

TEST(StreamAdapterTest, AttachAndDetach) {
  int tap_destroyed = 0;
  for (const Kind& kind : Kinds(&tap_destroyed)) {
    // The skip has to happen at run time: through a StreamAdapter pointer Attach and Detach
    // compile for whichever kind it points to.
    if (!kind.attachable) continue;
    SCOPED_TRACE(kind.name);
    // Both streams below share this counter. It stays 0 while streams are detached or replaced
    // unowned, becomes 1 when null replaces the owned second stream, stays 1 when the adapter
    // goes, and reaches 2 when the test deletes the first stream itself.
    int destroyed = 0;
    FakeStream* first = new FakeStream(&destroyed);
    StreamAdapter* adapter = kind.make(first);
    AdapterEventRecorder recorder;
    adapter->event_signal_.connect(&recorder, &AdapterEventRecorder::OnEvent);

    // Detached: the stream lives on, unheard, and the adapter is closed.
    EXPECT_EQ(first, adapter->Detach());
    first->event_signal_(first, SE_READ, 0);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(0, destroyed);
    char c;
    EXPECT_EQ(SS_CLOSED, adapter->GetState());
    // An empty adapter reports the end of the stream for reads and writes alike and answers false
    // to the queries. Null out-parameters are allowed here, and closing it or detaching again does
    // no harm.
    EXPECT_EQ(SR_EOS, adapter->Read(&c, 1, nullptr, nullptr));
    EXPECT_EQ(SR_EOS, adapter->Write("a", 1, nullptr, nullptr));
    EXPECT_FALSE(adapter->Flush());
    EXPECT_FALSE(adapter->GetSize(nullptr));
    EXPECT_FALSE(adapter->Reserve(1));
    adapter->Close();
    EXPECT_EQ(nullptr, adapter->Detach());

    // Not owned: replaced without being deleted, and no longer connected.
    adapter->Attach(first, false);
    FakeStream* second = new FakeStream(&destroyed);
    adapter->Attach(second, true);
    EXPECT_EQ(0, destroyed);
    first->event_signal_(first, SE_READ, 0);
    second->event_signal_(second, SE_WRITE, 1);
    // A single entry shows two things: the replaced stream is no longer heard, and the recorder's
    // connection to the adapter survived the detach and both attaches.
    EXPECT_EQ((std::vector<Seen>{{adapter, SE_WRITE, 1}}), recorder.seen);

    // The stream already attached changes nothing; null empties the adapter
    // and deletes the owned stream.
    adapter->Attach(second, true);
    // Attaching the same owned stream again must not go through the usual replacement, which would
    // delete the stream and then keep a pointer to it.
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(SS_OPEN, adapter->GetState());
    adapter->Attach(nullptr, true);
    EXPECT_EQ(1, destroyed);

    // A non-owning adapter leaves its stream alive and unconnected.
    adapter->Attach(first, false);
    delete adapter;
    EXPECT_EQ(1, destroyed);
    // Raised after the adapter is gone: a connection left behind would call into a deleted object
    // here.
    first->event_signal_(first, SE_READ, 0);
    delete first;
    EXPECT_EQ(2, destroyed);
  }

  StreamAdapter empty(nullptr, true);
  EXPECT_EQ(nullptr, empty.Detach());
  EXPECT_EQ(SS_CLOSED, empty.GetState());
}

class LoggingAdapterTest : public ::testing::Test {
 protected:
  // Each line remembers how often the attached stream had been closed.
  class Sink : public TestLineSink {
   public:
    StreamResult Write(const void* data, size_t len, size_t* written,
                       int* error) override {
      // Taken at the moment the line arrives, which is how a test can tell whether a line was
      // logged before or after the stream was closed. It is -1 when no stream was set.
      closes_.push_back(fake_ != nullptr ? fake_->close_calls_ : -1);
      return TestLineSink::Write(data, len, written, error);
    }
    // Not owned, and read again for each line, so the stream must be alive whenever a line can
    // arrive.
    FakeStream* fake_ = nullptr;
    std::vector<int> closes_;
  };

  void SetUp() override {
    // Lines at this severity or above carry a context prefix. The LS_INFO lines stay below it,
    // which lets the tests compare them as whole strings.
    LogMessage::SetContextSeverity(LS_WARNING);
    LogMessage::SetTimestamps(false);
    // The low floor lets the LS_INFO lines through to the sink.
    LogMessage::AddLogToStream(&sink_, LS_VERBOSE);
  }
  // The sink is a member of the fixture, so it has to leave the log's list before the fixture is
  // destroyed.
  void TearDown() override { LogMessage::RemoveLogToStream(&sink_); }

  Sink sink_;
};

TEST_F(LoggingAdapterTest, TrafficAndEventLines) {
  FakeStream* fake = new FakeStream(nullptr, "hello\nworld\n");
  sink_.fake_ = fake;
  LoggingStreamAdapter adapter(fake, LS_INFO, "peer");
  AdapterEventRecorder recorder;
  adapter.event_signal_.connect(&recorder, &AdapterEventRecorder::OnEvent);

  char buffer[16];
  // One read of all 12 bytes gives two log lines, because the text is split at its newlines rather
  // than logged per call.
  ASSERT_EQ(SR_SUCCESS, adapter.Read(buffer, 12, nullptr, nullptr));
  ASSERT_EQ(SR_SUCCESS, adapter.Write("out\n", 4, nullptr, nullptr));
  // From here the calls are blocked or fail. They must return their result unchanged and add no
  // traffic line.
  fake->read_result_ = SR_BLOCK;
  EXPECT_EQ(SR_BLOCK, adapter.Read(buffer, 12, nullptr, nullptr));
  fake->write_result_ = SR_ERROR;
  EXPECT_EQ(SR_ERROR, adapter.Write("no\n", 3, nullptr, nullptr));
  fake->write_result_ = SR_SUCCESS;
  fake->event_signal_(fake, SE_OPEN | SE_CLOSE, 0);
  fake->event_signal_(fake, SE_READ | SE_WRITE, 0);
  fake->event_signal_(fake, SE_CLOSE, 5);
  // Five lines from four stream calls and three events: the successful read gives two and the
  // successful write one. SE_OPEN with SE_CLOSE logs just the opening, SE_READ with SE_WRITE logs
  // nothing, and the last event logs the close with its error.
  EXPECT_EQ((std::vector<std::string>{
                "[peer] << hello\n", "[peer] << world\n", "[peer] >> out\n",
                "[peer] Open\n", "[peer] Closed with error: 5\n"}),
            sink_.lines_);
  // Passing events on does not depend on logging them: the read and write event has no line of its
  // own but still reaches the listener.
  EXPECT_EQ((std::vector<Seen>{{&adapter, SE_OPEN | SE_CLOSE, 0},
                               {&adapter, SE_READ | SE_WRITE, 0},
                               {&adapter, SE_CLOSE, 5}}),
            recorder.seen);
}

TEST_F(LoggingAdapterTest, CloseReportsUnprintableCountsThenClosesStream) {
  FakeStream* fake = new FakeStream(nullptr, std::string("\x01\x02\x03", 3));
  sink_.fake_ = fake;
  LoggingStreamAdapter adapter(fake, LS_INFO, "");
  char buffer[4];
  ASSERT_EQ(SR_SUCCESS, adapter.Read(buffer, 4, nullptr, nullptr));
  ASSERT_EQ(SR_SUCCESS, adapter.Write("\x05\x06", 2, nullptr, nullptr));
  // Unprintable bytes are counted per direction instead of being logged at once, so nothing has
  // appeared yet.
  EXPECT_TRUE(sink_.lines_.empty());
  adapter.Close();
  // Closing writes out the pending counts, first the 2 bytes written and then the 3 read, before
  // its own line.
  EXPECT_EQ((std::vector<std::string>{"[] >> ## 2 consecutive unprintable ##\n",
                                      "[] << ## 3 consecutive unprintable ##\n",
                                      "[] Closed locally\n"}),
            sink_.lines_);
  // Each of the three lines saw a close count of 0, so the logging was finished before the stream
  // itself was closed once.
  EXPECT_EQ((std::vector<int>{0, 0, 0}), sink_.closes_);
  EXPECT_EQ(1, fake->close_calls_);
}

TEST_F(LoggingAdapterTest, HexModeAndLabel) {
  FakeStream* fake = new FakeStream;
  LoggingStreamAdapter adapter(fake, LS_INFO, "x", true);
  adapter.SetLabel("hex");
  size_t written = 0;
  ASSERT_EQ(SR_SUCCESS, adapter.Write("AB\n", 3, &written, nullptr));
  EXPECT_EQ(3u, written);
  ASSERT_EQ(1u, sink_.lines_.size());
  // In hex mode the newline does not end the line but is shown as a dot, and the same three bytes
  // appear as 41, 42 and 0a. The label is the one set after construction, not the "x" passed to
  // it.
  EXPECT_EQ(0u, sink_.lines_[0].find("[hex] >> AB. "));
  EXPECT_NE(std::string::npos, sink_.lines_[0].find(" 41420a "));
}

TEST_F(LoggingAdapterTest, LinesCarryTheStreamTagAtContextSeverity) {
  LoggingStreamAdapter adapter(new FakeStream, LS_WARNING, "w");
  adapter.Close();
  ASSERT_EQ(1u, sink_.lines_.size());
  const std::string& line = sink_.lines_[0];
  // LS_WARNING reaches the context severity set in SetUp, so the prefix appears. What stands
  // between the tag and the closing bracket is left open.
  EXPECT_EQ(0u, line.find("Warning(stream:")) << line;
  EXPECT_NE(std::string::npos, line.find("): [w] Closed locally\n")) << line;
}

TEST_F(LoggingAdapterTest, BelowTheFloorNothingIsLogged) {
  // Removed first so that the sink is registered once, with the higher floor; otherwise the
  // LS_VERBOSE registration would still deliver the lines.
  LogMessage::RemoveLogToStream(&sink_);
  LogMessage::AddLogToStream(&sink_, LS_WARNING);
  FakeStream* fake = new FakeStream(nullptr, "abc\n");
  LoggingStreamAdapter adapter(fake, LS_INFO, "quiet");
  AdapterEventRecorder recorder;
  adapter.event_signal_.connect(&recorder, &AdapterEventRecorder::OnEvent);
  char buffer[8];
  size_t n = 0;
  ASSERT_EQ(SR_SUCCESS, adapter.Read(buffer, 8, &n, nullptr));
  EXPECT_EQ(4u, n);
  ASSERT_EQ(SR_SUCCESS, adapter.Write("x\n", 2, nullptr, nullptr));
  fake->event_signal_(fake, SE_OPEN, 0);
  fake->event_signal_(fake, SE_CLOSE, 1);
  adapter.Close();
  EXPECT_TRUE(sink_.lines_.empty());
  // With logging off, the adapter must still behave as a plain one: bytes, both events and the
  // close pass through.
  EXPECT_EQ(2u, recorder.seen.size());
  EXPECT_EQ(1, fake->close_calls_);
  EXPECT_EQ("x\n", fake->Written());
}

// Satisfied when both calls compile for T from outside the class, so a member that is missing or
// not accessible makes it false instead of breaking the build.
template <class T>
concept Reattachable = requires(T& adapter, StreamInterface* stream) {
  adapter.Attach(stream, false);
  adapter.Detach();
};
// Guards the check below: if the concept were false for StreamAdapter as well, its failure for
// SharedStreamRef would prove nothing.
static_assert(Reattachable<StreamAdapter>);
static_assert(!Reattachable<SharedStreamRef>,
              "a shared reference cannot let go of its stream");

TEST(SharedStreamRefTest, LastReferenceDeletesTheStreamOnceInAnyOrder) {
  // Must start sorted: next_permutation returns false once it wraps round to the sorted order, so
  // the loop visits all six deletion orders.
  std::vector<int> order = {0, 1, 2};
  do {
    SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
    int destroyed = 0;
    FakeStream* fake = new FakeStream(&destroyed);
    SharedStreamRef* first = new SharedStreamRef(fake);
    StreamInterface* refs[3] = {first, first->CreateReference(), nullptr};
    // The third reference is made from the second, not the first, so a copy of a copy must share
    // the same count. The cast is needed because the array holds interface pointers.
    refs[2] = static_cast<SharedStreamRef*>(refs[1])->CreateReference();

    // Sized up front, since the signals keep pointers to the recorders and a growing vector would
    // move them.
    std::vector<AdapterEventRecorder> recorders(3);
    for (int i = 0; i < 3; ++i) {
      refs[i]->event_signal_.connect(&recorders[i], &AdapterEventRecorder::OnEvent);
    }
    fake->event_signal_(fake, SE_READ, 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ((std::vector<Seen>{{refs[i], SE_READ, 0}}),
                recorders[i].seen);
    }
    // Closing through one reference closes the shared stream, so the others see it closed, but it
    // does not delete anything.
    refs[order[0]]->Close();
    EXPECT_EQ(SS_CLOSED, refs[order[1]]->GetState());

    delete refs[order[0]];
    delete refs[order[1]];
    EXPECT_EQ(0, destroyed);
    fake->event_signal_(fake, SE_WRITE, 0);
    // The surviving reference gets the second event as well, making two, while the recorder of a
    // deleted one stays at the single event it had.
    EXPECT_EQ(2u, recorders[order[2]].seen.size());
    EXPECT_EQ(1u, recorders[order[0]].seen.size());
    delete refs[order[2]];
    EXPECT_EQ(1, destroyed);
  } while (std::next_permutation(order.begin(), order.end()));
}

// Reads until the result is anything but SR_SUCCESS, so a block or an error ends it just like the
// end of the stream. The chunk must not exceed the 64-byte buffer. The final, unsuccessful read is
// not counted, and calls is added to, so the caller starts it at 0.
std::string ReadSegment(StreamInterface* stream, size_t chunk,
                        size_t* calls = nullptr) {
  std::string out;
  char buffer[64];
  size_t n = 0;
  while (stream->Read(buffer, chunk, &n, nullptr) == SR_SUCCESS) {
    out.append(buffer, n);
    if (calls != nullptr) ++*calls;
  }
  return out;
}

// Each byte equals its own offset, so a comparison also shows where in the stream the bytes came
// from. The first byte is zero, so the length must always be passed along.
std::string Hundred() {
  std::string s;
  for (int i = 0; i < 100; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST(SegmentAdapterTest, StretchOfTwentyOverAHundred) {
  const std::string data = Hundred();
  GrowableMemoryStream* memory = new GrowableMemoryStream(data.data(), 100);
  // The segment starts where the stream stands when the adapter is made, so this must come before
  // the constructor. With a length of 20 it covers bytes 10 to 29.
  ASSERT_TRUE(memory->SetPosition(10));
  SegmentAdapter segment(memory, 20);
  size_t value = 0;
  EXPECT_TRUE(segment.GetSize(&value));
  EXPECT_EQ(20u, value);
  EXPECT_TRUE(segment.GetReadableBytes(&value));
  EXPECT_EQ(20u, value);
  // Reads of 7, 7 and 6 bytes, then the end, although the stream itself still has 70 bytes left.
  EXPECT_EQ(data.substr(10, 20), ReadSegment(&segment, 7));
  EXPECT_TRUE(segment.GetPosition(&value));
  EXPECT_EQ(20u, value);
  EXPECT_TRUE(segment.GetReadableBytes(&value));
  EXPECT_EQ(0u, value);

  ASSERT_TRUE(segment.SetPosition(0));
  size_t calls = 0;
  EXPECT_EQ(data.substr(10, 20), ReadSegment(&segment, 50, &calls));
  EXPECT_EQ(1u, calls);  // 50 asked, cut to 20

  // The position just past the last byte is valid and reads as the end; 21 is one too far. A
  // refused move leaves the position where it was, at 5.
  EXPECT_TRUE(segment.SetPosition(20));
  char c;
  EXPECT_EQ(SR_EOS, segment.Read(&c, 1, nullptr, nullptr));
  ASSERT_TRUE(segment.SetPosition(5));
  EXPECT_FALSE(segment.SetPosition(21));
  EXPECT_TRUE(segment.GetPosition(&value));
  EXPECT_EQ(5u, value);
  // Adding the start of 10 would wrap to 6, a position that looks valid in the stream.
  EXPECT_FALSE(segment.SetPosition(SIZE_MAX - 3));  // start + it overflows

  // Writes pass on, neither limited nor counted.
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, segment.Write("0123456789012345678901234", 25,
                                      &written, nullptr));
  EXPECT_EQ(25u, written);
}

TEST(SegmentAdapterTest, OpenEndedAndPositionless) {
  const std::string data = Hundred();
  GrowableMemoryStream* memory = new GrowableMemoryStream(data.data(), 100);
  ASSERT_TRUE(memory->SetPosition(10));
  SegmentAdapter open_ended(memory);
  size_t value = 0;
  EXPECT_TRUE(open_ended.GetSize(&value));
  // Without a length the segment runs to the end of the stream: 100 bytes less the start of 10.
  EXPECT_EQ(90u, value);
  EXPECT_EQ(data.substr(10), ReadSegment(&open_ended, 64));

  FakeStream* fake = new FakeStream(nullptr, data);
  // Set before the adapter is made, so it cannot learn the stream's position even at construction.
  // Seeking and asking for the position then fail, but the limit of 30 must still hold.
  fake->answer_ = false;
  SegmentAdapter blind(fake, 30);
  EXPECT_FALSE(blind.SetPosition(0));
  EXPECT_FALSE(blind.GetPosition(&value));
  fake->read_result_ = SR_BLOCK;
  char buffer[8];
  EXPECT_EQ(SR_BLOCK, blind.Read(buffer, 8, nullptr, nullptr));
  fake->read_result_ = SR_ERROR;
  EXPECT_EQ(SR_ERROR, blind.Read(buffer, 8, nullptr, nullptr));
  fake->read_result_ = SR_SUCCESS;
  // The blocked and failed reads took nothing off the limit, so the full 30 bytes arrive, as 8, 8,
  // 8 and 6.
  EXPECT_EQ(data.substr(0, 30), ReadSegment(&blind, 8));  // nothing counted
}

TEST(SegmentAdapterTest, StreamShorterThanTheStartHasNoSize) {
  FakeStream* fake = new FakeStream(nullptr, std::string(20, 'x'));
  fake->read_pos_ = 10;  // the start
  fake->value_ = 3;      // the stream's size now
  SegmentAdapter segment(fake);
  // Starts at 99 so that the 0 below must have been written by the call.
  size_t size = 99;
  EXPECT_TRUE(segment.GetSize(&size));
  // The stream's size of 3 lies before the start of 10. The subtraction would wrap to a huge
  // number, so the size is given as 0.
  EXPECT_EQ(0u, size);
  fake->read_pos_ = 4;  // moved behind the start by someone else
  // Position 4 is before the start and has no position within the segment, so the query fails
  // rather than wrapping.
  EXPECT_FALSE(segment.GetPosition(&size));

  // Open-ended, every position whose sum with the start fits is passed on
  // (the stream decides); one more would wrap around to a small position.
  fake->read_pos_ = 10;
  // 10 plus SIZE_MAX - 10 is exactly SIZE_MAX and still fits; with SIZE_MAX - 9 the sum wraps to
  // 0. The read position of 20 afterwards shows that the second call never reached the stream.
  EXPECT_TRUE(segment.SetPosition(SIZE_MAX - 10));
  EXPECT_FALSE(segment.SetPosition(SIZE_MAX - 9));
  EXPECT_EQ(20u, fake->read_pos_);  // the stream clamped the largest one to its end
}

TEST(TapAdapterTest, CopiesWhatPassesInOrder) {
  const std::string data = Hundred();
  FakeStream* fake = new FakeStream(nullptr, data);
  // The stream handles at most 3 bytes per call, so the 10 bytes are read, and copied, in pieces
  // of 3, 3, 3 and 1.
  fake->per_call_ = 3;
  GrowableMemoryStream* tap = new GrowableMemoryStream;
  TapAdapter adapter(fake, tap);
  char buffer[16];
  size_t n = 0;
  ASSERT_EQ(SR_SUCCESS, adapter.ReadFully(buffer, 10, &n, nullptr));
  ASSERT_EQ(SR_SUCCESS, adapter.Write("vwxyz", 5, &n, nullptr));
  EXPECT_EQ(3u, n);  // only the accepted part reaches the tap
  // Neither an empty read nor one that meets the end may add to the tap, which ends up with 13
  // bytes: 10 read and 3 written.
  ASSERT_EQ(SR_SUCCESS, adapter.Read(buffer, 0, &n, nullptr));
  fake->read_result_ = SR_EOS;
  EXPECT_EQ(SR_EOS, adapter.Read(buffer, 4, nullptr, nullptr));
  // Starts at a nonzero value to show that success sets it to 0.
  int error = 7;
  EXPECT_EQ(SR_SUCCESS, adapter.TapResult(&error));
  EXPECT_EQ(0, error);
  size_t size = 0;
  ASSERT_TRUE(tap->GetSize(&size));
  std::string copied(size, '\0');
  // The copying left the tap's position at its end, so it has to be rewound before it can be read
  // back.
  ASSERT_TRUE(tap->SetPosition(0));
  ASSERT_EQ(SR_SUCCESS, tap->Read(copied.data(), size, &n, nullptr));
  EXPECT_EQ(data.substr(0, 10) + "vwx", copied);
}

TEST(TapAdapterTest, FailedTapStaysOffForGood) {
  int taps_destroyed = 0;
  FakeStream* fake = new FakeStream(nullptr, Hundred());
  FakeStream* tap = new FakeStream(&taps_destroyed);
  tap->write_result_ = SR_ERROR;
  tap->error_code_ = 9;
  TapAdapter adapter(fake, tap);
  char buffer[4];
  EXPECT_EQ(SR_SUCCESS, adapter.Read(buffer, 4, nullptr, nullptr));
  EXPECT_EQ(SR_SUCCESS, adapter.Write("ab", 2, nullptr, nullptr));
  // The read already failed to reach the tap, so the write after it does not try again. The
  // caller's own results stay successful, and the failure shows only in TapResult.
  EXPECT_EQ(1, tap->WriteCalls());
  int error = 0;
  EXPECT_EQ(SR_ERROR, adapter.TapResult(&error));
  EXPECT_EQ(9, error);

  adapter.SetTap(tap);  // the current tap: nothing changes
  EXPECT_EQ(0, taps_destroyed);
  FakeStream* second = new FakeStream(&taps_destroyed);
  adapter.SetTap(second);
  EXPECT_EQ(1, taps_destroyed);
  EXPECT_EQ(SR_SUCCESS, adapter.Read(buffer, 4, nullptr, nullptr));
  // The failure belongs to the adapter, not to the tap: the replacement is accepted and the old
  // tap deleted, but nothing is copied to the new one and TapResult still reports the error.
  EXPECT_EQ(0, second->WriteCalls());
  EXPECT_EQ(SR_ERROR, adapter.TapResult(nullptr));
}

TEST(TapAdapterTest, ReleasedTapIsTheCallers) {
  int taps_destroyed = 0;
  FakeStream* tap = new FakeStream(&taps_destroyed);
  {
    TapAdapter adapter(new FakeStream(nullptr, "abc"), tap);
    EXPECT_EQ(tap, adapter.ReleaseTap());
    EXPECT_EQ(nullptr, adapter.ReleaseTap());
    char buffer[4];
    EXPECT_EQ(SR_SUCCESS, adapter.Read(buffer, 4, nullptr, nullptr));
    // Running without a tap is not a failure.
    EXPECT_EQ(SR_SUCCESS, adapter.TapResult(nullptr));
  }
  EXPECT_EQ(0, taps_destroyed);
  // The read after the release must not have touched the tap, which the test now deletes itself.
  EXPECT_EQ(0, tap->WriteCalls());
  delete tap;
}

// One stream as both the attached stream and the tap (its reads written
// back into it) is one object, deleted once; in a child process, since
// before the mend the adapter deleted it twice.
TEST(TapAdapterDeathTest, AStreamThatIsItsOwnTapIsDeletedOnce) {
  // The child runs the test program afresh instead of carrying on from a copy of the parent's
  // state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The counter lives in the child's memory, so the child has to judge it and report by exit code.
  // The inner block ends the adapter first, because exit does not destroy local objects.
  EXPECT_EXIT(
      {
        int destroyed = 0;
        FakeStream* stream = new FakeStream(&destroyed, "abc");
        {
          TapAdapter adapter(stream, stream);
          char buffer[4];
          (void)adapter.Read(buffer, 4, nullptr, nullptr);
        }
        exit(destroyed == 1 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// The stream that is also the tap, once one of its two roles ends (a new
// tap, a new attached stream, the stream detached or the tap released), and
// the adapter given itself as its tap. Each row in a child process: before
// the mend a new tap deleted the attached stream, a new attached stream
// deleted the tap, a detached or released stream was deleted by the adapter
// too, and an adapter that taps into itself recursed until the stack ran out.
TEST(TapAdapterDeathTest, TheStreamThatIsTheTapLeavingOneRole) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum What { kNewTap, kNewStream, kDetach, kReleaseTap, kItself };
  struct Row {
    const char* name;
    What what;
    // For the last row the 1 comes from the row itself, which deletes the stream it did not hand
    // over; in the others the adapter must have deleted nothing so far.
    int destroyed_inside;  // streams deleted before the adapter is
  };
  static const Row kRows[] = {
      {"a new tap", kNewTap, 0},
      {"a new attached stream", kNewStream, 0},
      {"the stream detached", kDetach, 0},
      {"the tap released", kReleaseTap, 0},
      {"the adapter as its own tap", kItself, 1},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Whatever the row, both streams must be deleted exactly once, by the adapter or by the row,
    // for a total of 2. Exit code 2 means a stream was deleted too early or too late, 3 that the
    // wrong stream was handed back, and 1 that the total is off.
    EXPECT_EXIT(
        {
          int destroyed = 0;
          FakeStream* both = new FakeStream(&destroyed, "abcdef");
          FakeStream* other = new FakeStream(&destroyed, "ghijkl");
          StreamInterface* handed = nullptr;
          {
            TapAdapter adapter(both, both);
            char buffer[2];
            if (row.what == kNewTap) adapter.SetTap(other);
            if (row.what == kNewStream) adapter.Attach(other);
            if (row.what == kDetach) handed = adapter.Detach();
            if (row.what == kReleaseTap) handed = adapter.ReleaseTap();
            if (row.what == kItself) {
              // The read and write that follow would recurse if the adapter copied into itself. It
              // never receives the other stream in this row, so that one is deleted by hand.
              adapter.SetTap(&adapter);
              delete other;
              other = nullptr;
            }
            (void)adapter.Read(buffer, 2, nullptr, nullptr);
            (void)adapter.Write("x", 1, nullptr, nullptr);
            if (destroyed != row.destroyed_inside) exit(2);
            if (row.what == kDetach || row.what == kReleaseTap) {
              // The stream handed back now belongs to the row, although it still had its second
              // role when it was released. The adapter must leave it alone when it is destroyed,
              // or the delete after the block would be the second.
              if (handed != both) exit(3);
              delete other;
              other = nullptr;
            }
          }
          delete handed;
          exit(destroyed == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

// An adapter given a stream that passes its traffic back to it, directly or
// through other adapters' streams and taps, keeps what it had; in a child
// process, since before the mend every read or write went round the loop
// until the stack ran out.
TEST(StreamAdapterDeathTest, AStreamLeadingBackToTheAdapterIsRefused) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum What { kItself, kAdapterInFront, kTapInFront, kThroughItsTap };
  struct Row {
    const char* name;
    What what;
  };
  static const Row kRows[] = {
      {"the adapter itself", kItself},
      {"an adapter in front of it", kAdapterInFront},
      {"a tap that is an adapter in front of it", kTapInFront},
      {"an adapter that is its tap", kThroughItsTap},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // The reads and writes after the row's step show that the adapter still reaches its first
    // stream: exit code 2 stands for a failed or short read, 3 for a failed write, and 4 for a
    // read through the adapter in front. A loop would exhaust the stack before any of these.
    EXPECT_EXIT(
        {
          FakeStream* stream = new FakeStream(nullptr, "abcdef");
          TapAdapter adapter(stream, nullptr);
          StreamAdapter front(&adapter, false);
          StreamAdapter* tap = new StreamAdapter(nullptr, false);
          if (row.what == kItself) adapter.Attach(&adapter, false);
          if (row.what == kAdapterInFront) adapter.Attach(&front, false);
          if (row.what == kTapInFront) adapter.SetTap(&front);
          if (row.what == kThroughItsTap) {
            // The tap is still empty when it is set, so no loop exists yet. The next call would
            // close it, and that call is made on the tap, so the check has to follow taps as well
            // as attached streams.
            adapter.SetTap(tap);
            tap->Attach(&adapter, false);
          }
          char buffer[2];
          size_t n = 0;
          if (adapter.Read(buffer, 2, &n, nullptr) != SR_SUCCESS || n != 2)
            exit(2);
          if (adapter.Write("x", 1, nullptr, nullptr) != SR_SUCCESS) exit(3);
          if (front.Read(buffer, 2, &n, nullptr) != SR_SUCCESS) exit(4);
          exit(0);
        },
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace base
