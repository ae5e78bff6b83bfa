/*
 * Exercises the byte queue with fixed examples, mostly at capacity 8, then with death tests run in
 * child processes, and last with random operations compared with a simple model. Events the stream
 * posts wait in the queue of an owner thread that the fixture drains through Pump, so each
 * expectation covers the events since the previous Pump. ReadString wraps Read and also checks its
 * result code.
 */
#include "base/ringbufferstream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "base/thread.h"

namespace base {
namespace {

// Deriving from has_slots disconnects the recorder when it is destroyed, so one that lives only
// during a Pump leaves no dangling connection on the stream.
class EventRecorder : public has_slots {
 public:
  void OnEvent(StreamInterface* stream, int events, int error) {
    sources.push_back(stream);
    // The parameter hides the member of the same name, hence this->.
    this->events.push_back(events);
    errors.push_back(error);
  }
  // The three vectors grow together, so one index describes one event.
  std::vector<StreamInterface*> sources;
  std::vector<int> events;
  std::vector<int> errors;
};

// The owner thread is a Thread object that is never started: the test pumps
// its queue itself, so every posted event is seen in order.
class RingBufferTest : public ::testing::Test {
 protected:
  void TearDown() override { ThreadManager::Instance()->UnwrapCurrentThread(); }

  // Connects only now, which is early enough because posted events are delivered by the Dispatch
  // calls below. A wait of 0 makes Get return false once the queue is empty.
  std::vector<int> Pump(RingBufferStream* stream) {
    EventRecorder recorder;
    stream->event_signal_.connect(&recorder, &EventRecorder::OnEvent);
    Message msg;
    while (owner_.Get(&msg, 0)) owner_.Dispatch(&msg);
    for (size_t i = 0; i < recorder.sources.size(); ++i) {
      EXPECT_EQ(stream, recorder.sources[i]);
      EXPECT_EQ(0, recorder.errors[i]);
    }
    return recorder.events;
  }

  // A fixture member, so it outlives the streams in the test bodies, which keep a plain pointer to
  // it.
  Thread owner_;
};

std::string ReadString(RingBufferStream* stream, size_t n,
                       StreamResult expected = SR_SUCCESS) {
  std::string out(n, '\0');
  // An arbitrary starting value that a blocked or ended read must leave untouched.
  size_t read = 12345;
  EXPECT_EQ(expected, stream->Read(out.data(), n, &read, nullptr));
  if (expected != SR_SUCCESS) {
    EXPECT_EQ(12345u, read);
    return "";
  }
  // A short read is cut to its real length, so callers can compare it directly.
  out.resize(read);
  return out;
}

TEST_F(RingBufferTest, WorkedExampleOfCapacityEight) {
  RingBufferStream stream(8, &owner_);
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Write("abcde", 5, &written, nullptr));
  EXPECT_EQ(5u, written);
  EXPECT_EQ(std::vector<int>{SE_READ}, Pump(&stream));
  // Five bytes are buffered and three are free, so "fgh" is stored and "ij" is not.
  EXPECT_EQ(SR_SUCCESS, stream.Write("fghij", 5, &written, nullptr));
  EXPECT_EQ(3u, written);
  EXPECT_EQ(SR_BLOCK, stream.Write("x", 1, &written, nullptr));
  // The second write found the queue non-empty and the third was refused, so neither posts.
  EXPECT_TRUE(Pump(&stream).empty());
  // A read of nothing from a full queue frees nothing and posts nothing.
  EXPECT_EQ("", ReadString(&stream, 0));
  EXPECT_TRUE(Pump(&stream).empty());
  // The first read that frees room in the full queue, hence the SE_WRITE below.
  EXPECT_EQ("abcd", ReadString(&stream, 4));
  EXPECT_EQ(std::vector<int>{SE_WRITE}, Pump(&stream));
  // Asks for 10 and gets the 4 that are left. The queue was not full, so nothing is posted.
  EXPECT_EQ("efgh", ReadString(&stream, 10));
  EXPECT_TRUE(Pump(&stream).empty());
  EXPECT_EQ("", ReadString(&stream, 4, SR_BLOCK));
}

TEST_F(RingBufferTest, CloseKeepsBufferedBytesThenEnds) {
  RingBufferStream stream(8, &owner_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("xyz", 3, nullptr, nullptr));
  stream.Close();
  EXPECT_EQ(SS_CLOSED, stream.GetState());
  // Five bytes are still free, so the refusal comes from the closed state and not from lack of
  // room.
  EXPECT_EQ(SR_EOS, stream.Write("q", 1, nullptr, nullptr));
  size_t length = 0;
  EXPECT_EQ(nullptr, stream.PeekWriteBlock(&length));
  EXPECT_EQ(SR_EOS, stream.WriteAtOffset("q", 1, 0, nullptr));
  EXPECT_EQ("xyz", ReadString(&stream, 8));
  // The same empty queue would answer SR_BLOCK if it were still open.
  EXPECT_EQ("", ReadString(&stream, 8, SR_EOS));
  char c;
  EXPECT_EQ(SR_EOS, stream.ReadAtOffset(&c, 1, 0, nullptr));
  // Only the write posted: Close posts nothing, and the queue was never full.
  EXPECT_EQ(std::vector<int>{SE_READ}, Pump(&stream));
}

TEST_F(RingBufferTest, BlocksAroundTheWrap) {
  RingBufferStream stream(8, &owner_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("01234567", 8, nullptr, nullptr));
  ASSERT_EQ("012345", ReadString(&stream, 6));
  ASSERT_EQ(SR_SUCCESS, stream.Write("89", 2, nullptr, nullptr));
  // Read position 6, four bytes buffered: 6 7 | 8 9.
  size_t read_length = 0;
  const char* read_block =
      static_cast<const char*>(stream.PeekReadBlock(&read_length));
  // "89" sits at indexes 0 and 1, beyond the wrap, so it is not part of this block.
  ASSERT_EQ(2u, read_length);
  EXPECT_EQ("67", std::string(read_block, 2));
  size_t write_length = 0;
  char* write_block = static_cast<char*>(stream.PeekWriteBlock(&write_length));
  // The write position is (6 + 4) % 8 = 2, and the free run ends at the read position 6.
  EXPECT_EQ(4u, write_length);
  EXPECT_EQ(4, read_block - write_block);  // indexes 6 and 2
  size_t writable = 0;
  EXPECT_TRUE(stream.GetWritableBytes(&writable));
  EXPECT_EQ(4u, writable);

  char buffer[4];
  size_t read = 0;
  // Skips "6" and asks for 4 bytes, but only 3 follow; the copy takes index 7 and then indexes 0
  // and 1.
  EXPECT_EQ(SR_SUCCESS, stream.ReadAtOffset(buffer, 4, 1, &read));
  EXPECT_EQ("789", std::string(buffer, read));
  // Offset 4 equals the buffered count, so there is no byte there yet.
  EXPECT_EQ(SR_BLOCK, stream.ReadAtOffset(buffer, 4, 4, &read));
  size_t buffered = 0;
  EXPECT_TRUE(stream.GetBufferedBytes(&buffered));
  // Reading at an offset consumed nothing.
  EXPECT_EQ(4u, buffered);

  // Written past a gap, then committed with the gap filled: in order.
  size_t written = 0;
  // Offset 2 from write position 2 is index 4. Only indexes 4 and 5 are free from there, so "CD"
  // is stored and "EF" is not.
  EXPECT_EQ(SR_SUCCESS, stream.WriteAtOffset("CDEF", 4, 2, &written));
  EXPECT_EQ(2u, written);
  EXPECT_EQ(SR_BLOCK, stream.WriteAtOffset("Z", 1, 4, &written));
  EXPECT_EQ(SR_SUCCESS, stream.WriteAtOffset("AB", 2, 0, &written));
  // Reading moves the read position to 2 and drops the count to 0. Their sum, the write position,
  // stays at index 2, so the staged bytes are still where the commit expects them.
  EXPECT_EQ("6789", ReadString(&stream, 4));
  stream.CommitWriteBlock(4);
  EXPECT_EQ("ABCD", ReadString(&stream, 8));
}

TEST_F(RingBufferTest, PeekWriteOnEmptyQueueOffersTheWholeStorage) {
  RingBufferStream stream(8, &owner_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("01234", 5, nullptr, nullptr));
  ASSERT_EQ("01234", ReadString(&stream, 5));  // read position 5, empty
  size_t length = 0;
  char* block = static_cast<char*>(stream.PeekWriteBlock(&length));
  // Without the move back to index 0 the block would end after indexes 5 to 7, with length 3.
  ASSERT_EQ(8u, length);
  memcpy(block, "abcdefgh", 8);
  stream.CommitWriteBlock(8);
  size_t read_length = 0;
  // Both peeks give index 0, so the bytes are read from where they were written.
  EXPECT_EQ(block, stream.PeekReadBlock(&read_length));
  EXPECT_EQ(8u, read_length);
  // Full is told by length 0 and closed by a null pointer.
  EXPECT_NE(nullptr, stream.PeekWriteBlock(&length));
  EXPECT_EQ(0u, length);  // full
  // Each fill found the queue empty. The read between them took 5 bytes from a queue that was not
  // full, so no SE_WRITE appears.
  EXPECT_EQ((std::vector<int>{SE_READ, SE_READ}), Pump(&stream));
}

TEST_F(RingBufferTest, UsedCountsBeyondThePeekAreClamped) {
  RingBufferStream stream(8, &owner_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("abc", 3, nullptr, nullptr));
  stream.CommitWriteBlock(100);  // only 5 are free
  size_t buffered = 0;
  ASSERT_TRUE(stream.GetBufferedBytes(&buffered));
  EXPECT_EQ(8u, buffered);
  stream.ConsumeReadBlock(100);
  ASSERT_TRUE(stream.GetBufferedBytes(&buffered));
  EXPECT_EQ(0u, buffered);
  size_t writable = 0;
  ASSERT_TRUE(stream.GetWritableBytes(&writable));
  EXPECT_EQ(8u, writable);
  // The commit found three bytes already there and posts nothing; the consume found the queue full
  // and posts SE_WRITE.
  EXPECT_EQ((std::vector<int>{SE_READ, SE_WRITE}), Pump(&stream));
}

TEST_F(RingBufferTest, SetCapacity) {
  RingBufferStream stream(8, &owner_);
  ASSERT_EQ(SR_SUCCESS, stream.Write("01234567", 8, nullptr, nullptr));
  // Leaves "567" at indexes 5 to 7, so the next write wraps to index 0.
  ASSERT_EQ("01234", ReadString(&stream, 5));
  ASSERT_EQ(SR_SUCCESS, stream.Write("89", 2, nullptr, nullptr));
  // Five bytes are buffered and would not fit in four.
  EXPECT_FALSE(stream.SetCapacity(4));
  EXPECT_FALSE(stream.SetCapacity(0));
  EXPECT_TRUE(stream.SetCapacity(8));
  size_t length = 0;
  stream.PeekReadBlock(&length);
  EXPECT_EQ(3u, length);  // unchanged: still wrapped at index 5
  EXPECT_TRUE(stream.SetCapacity(16));
  // The copy into the new array starts at index 0, so the five bytes that were split are now one
  // block.
  const char* block = static_cast<const char*>(stream.PeekReadBlock(&length));
  ASSERT_EQ(5u, length);
  EXPECT_EQ("56789", std::string(block, 5));
  size_t writable = 0;
  ASSERT_TRUE(stream.GetWritableBytes(&writable));
  EXPECT_EQ(11u, writable);
  // Shrinking to exactly the buffered count is allowed and leaves the queue full.
  EXPECT_TRUE(stream.SetCapacity(5));
  EXPECT_EQ("56789", ReadString(&stream, 16));
}

// An array the platform cannot give is refused with false, the stream kept;
// before the mend the allocation's exception ended the process. The child
// is a fresh run of this binary: told through its environment, a sanitizer's
// allocator answers such a size with null, as the platform's does.
TEST(RingBufferDeathTest, SetCapacityRefusesAnArrayThatCannotBeHad) {
  // This style executes the binary again; a merely forked child would keep the sanitizer options
  // read when this process started.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* options = getenv("ASAN_OPTIONS");
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string saved = options != nullptr ? options : "";
  setenv("ASAN_OPTIONS", (saved + ":allocator_may_return_null=1").c_str(), 1);
  // Exit code 0 needs both a refused SetCapacity and the three bytes still readable afterwards.
  EXPECT_EXIT(
      {
        RingBufferStream stream(8, nullptr);
        (void)stream.Write("abc", 3, nullptr, nullptr);
        const bool refused = !stream.SetCapacity(SIZE_MAX / 2);
        char out[4] = {};
        size_t read = 0;
        (void)stream.Read(out, sizeof(out), &read, nullptr);
        exit(refused && std::string(out, read) == "abc" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // Puts the variable back as it was, telling unset from empty, so later tests and their children
  // see no change.
  if (options != nullptr) {
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  } else {
    unsetenv("ASAN_OPTIONS");
  }
}

// Bytes moved between the caller's buffer and the storage when the caller's
// buffer is part of that storage: the copies overlapped, which the block copy
// does not allow (the sanitizer stops it). Each row in a child process.
TEST(RingBufferDeathTest, CopiesWithinItsOwnStorage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so the rows can sit in a
    // static table.
    bool (*run)();
  };
  static const Row kRows[] = {
      {"a write of bytes staged in its own free space",
       [] {
         RingBufferStream stream(8, nullptr);
         size_t length = 0;
         char* block = static_cast<char*>(stream.PeekWriteBlock(&length));
         // Staged at indexes 1 to 3, while the write below stores at indexes 0 to 2: source and
         // target share two bytes.
         memcpy(block + 1, "abc", 3);
         size_t written = 0;
         return stream.Write(block + 1, 3, &written, nullptr) == SR_SUCCESS &&
                written == 3 && ReadString(&stream, 8) == "abc";
       }},
      {"a read into its own readable bytes",
       [] {
         RingBufferStream stream(8, nullptr);
         (void)stream.Write("abcd", 4, nullptr, nullptr);
         size_t length = 0;
         // The peek returns a const pointer, but the storage itself is not const, so writing
         // through the cast is allowed.
         char* block = const_cast<char*>(
             static_cast<const char*>(stream.PeekReadBlock(&length)));
         size_t read = 0;
         // Copies indexes 0 to 2 onto 1 to 3. A simple forward byte copy would repeat the first
         // byte and give "aaa".
         return stream.Read(block + 1, 3, &read, nullptr) == SR_SUCCESS &&
                read == 3 && std::string(block + 1, 3) == "abc";
       }},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // The row's result becomes the child's exit code. The empty pattern accepts whatever the child
    // prints.
    EXPECT_EXIT(exit(row.run() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

TEST_F(RingBufferTest, ZeroCapacityAndMissingOwner) {
  RingBufferStream stream(0, nullptr);  // becomes 1; posts nowhere
  size_t written = 0;
  EXPECT_EQ(SR_SUCCESS, stream.Write("ab", 2, &written, nullptr));
  EXPECT_EQ(1u, written);
  // The single byte of storage is taken, so the queue is already full.
  EXPECT_EQ(SR_BLOCK, stream.Write("b", 1, &written, nullptr));
  EXPECT_EQ("a", ReadString(&stream, 2));
}

// Seeded operation sequences against a deque of the readable bytes and the
// read index (which decides how much the peeks offer contiguously).
TEST_F(RingBufferTest, MatchesDequeModel) {
  // The standard fixes the output of mt19937, so the seed in a failure's trace replays the same
  // sequence of numbers.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    // Gives 0 to n inclusive, so the divisor is at least 1 even for n = 0.
    auto pick = [&rng](size_t n) {
      return static_cast<size_t>(rng() % (n + 1));
    };
    // Starts between 1 and 13, small enough that wraps and full and empty queues come up often.
    size_t cap = 1 + pick(12);
    RingBufferStream stream(cap, &owner_);
    std::deque<char> model;
    size_t rp = 0;
    bool closed = false;
    std::vector<int> expected_events;
    char next = 0;
    // Consecutive values make a lost, repeated or misplaced byte show up in the comparisons.
    auto fresh = [&next](size_t n) {
      std::string s;
      for (size_t i = 0; i < n; ++i) s.push_back(next++);
      return s;
    };
    // Checks for empty before inserting, as the stream does, since only that transition posts
    // SE_READ.
    auto push = [&](const std::string& bytes) {
      if (model.empty() && !bytes.empty()) expected_events.push_back(SE_READ);
      model.insert(model.end(), bytes.begin(), bytes.end());
    };
    // Checks for full before erasing, for the same reason, and moves the model's read index around
    // the ring. n must not exceed the model's size.
    auto pop = [&](size_t n) {
      if (model.size() == cap && n > 0) expected_events.push_back(SE_WRITE);
      std::string bytes(model.begin(), model.begin() + n);
      model.erase(model.begin(), model.begin() + n);
      rp = (rp + n) % cap;
      return bytes;
    };

    for (int step = 0; step < 300; ++step) {
      // Taken before the operation, because the cases judge the result by the room there was at
      // its start.
      size_t free = cap - model.size();
      switch (rng() % 9) {
        case 0: {  // Write
          // Lengths run from 0 to two beyond the capacity, so empty and partial writes occur too.
          std::string data = fresh(pick(cap + 2));
          size_t written = 0;
          StreamResult result =
              stream.Write(data.data(), data.size(), &written, nullptr);
          if (closed) {
            EXPECT_EQ(SR_EOS, result);
          } else if (free == 0) {
            EXPECT_EQ(SR_BLOCK, result);
          } else {
            ASSERT_EQ(SR_SUCCESS, result);
            ASSERT_EQ(std::min(free, data.size()), written);
            // Bytes the stream did not accept are dropped and never offered again, so the model
            // takes only the stored prefix.
            push(data.substr(0, written));
          }
          break;
        }
        case 1: {  // Read
          size_t n = pick(cap + 2);
          if (model.empty()) {
            ReadString(&stream, n, closed ? SR_EOS : SR_BLOCK);
          } else {
            // The order in which the two arguments are evaluated does not matter: one changes only
            // the model, the other only the stream.
            ASSERT_EQ(pop(std::min(n, model.size())), ReadString(&stream, n));
          }
          break;
        }
        case 2: {  // PeekWriteBlock / CommitWriteBlock
          size_t length = 0;
          char* block = static_cast<char*>(stream.PeekWriteBlock(&length));
          if (closed) {
            EXPECT_EQ(nullptr, block);
            break;
          }
          // The peek itself rewinds an empty stream, even if nothing is committed afterwards, so
          // the model must follow before it computes the write index.
          if (model.empty()) rp = 0;
          size_t w = (rp + model.size()) % cap;
          // Capacity 8, read index 6 and 4 bytes give w = 2 and 4 free bytes in a row. A full
          // queue has w equal to rp and gives 0.
          size_t expected =
              (w > rp || model.empty()) ? cap - w : rp - w;
          ASSERT_EQ(expected, length);
          // Often fewer bytes than offered, so partial commits are covered, including commits of
          // 0.
          std::string data = fresh(pick(length));
          memcpy(block, data.data(), data.size());
          stream.CommitWriteBlock(data.size());
          push(data);
          break;
        }
        case 3: {  // PeekReadBlock / ConsumeReadBlock
          size_t length = 0;
          const char* block =
              static_cast<const char*>(stream.PeekReadBlock(&length));
          // With read index 6 of 8 and 4 bytes buffered, only 2 lie before the array's end.
          ASSERT_EQ(std::min(model.size(), cap - rp), length);
          ASSERT_EQ(std::string(model.begin(), model.begin() + length),
                    std::string(block, length));
          size_t used = pick(length);
          stream.ConsumeReadBlock(used);
          pop(used);
          break;
        }
        case 4: {  // ReadAtOffset
          // Offsets reach the capacity, so some point at or past the last buffered byte.
          size_t offset = pick(cap);
          size_t n = pick(cap);
          std::string out(n, '\0');
          size_t read = 0;
          StreamResult result =
              stream.ReadAtOffset(out.data(), n, offset, &read);
          if (offset >= model.size()) {
            EXPECT_EQ(closed ? SR_EOS : SR_BLOCK, result);
          } else {
            ASSERT_EQ(SR_SUCCESS, result);
            size_t k = std::min(n, model.size() - offset);
            ASSERT_EQ(k, read);
            // The model is not popped, since this read consumes nothing; later steps would show a
            // byte wrongly removed.
            ASSERT_EQ(std::string(model.begin() + offset,
                                  model.begin() + offset + k),
                      out.substr(0, k));
          }
          break;
        }
        case 5: {  // WriteAtOffset behind a gap, the gap, then commit both
          size_t gap = pick(cap);
          std::string data = fresh(pick(cap));
          size_t tail_written = 0;
          // The bytes after the gap go in first. If the data is shorter than the gap, this tail is
          // empty, but the offset is still checked.
          StreamResult tail = stream.WriteAtOffset(
              data.data() + std::min(gap, data.size()),
              data.size() - std::min(gap, data.size()), gap, &tail_written);
          if (closed) {
            EXPECT_EQ(SR_EOS, tail);
            break;
          }
          if (gap >= free) {
            EXPECT_EQ(SR_BLOCK, tail);
            break;
          }
          ASSERT_EQ(SR_SUCCESS, tail);
          // Cut to the data at hand: a gap of 5 with 3 bytes of data leaves an empty tail and a
          // head of 3, so the commit covers no unwritten byte.
          gap = std::min(gap, data.size());
          ASSERT_EQ(std::min(data.size() - gap, free - gap), tail_written);
          size_t head_written = 0;
          // The gap is smaller than the free space here, so the head fits whole.
          ASSERT_EQ(SR_SUCCESS,
                    stream.WriteAtOffset(data.data(), gap, 0, &head_written));
          ASSERT_EQ(gap, head_written);
          stream.CommitWriteBlock(gap + tail_written);
          // Staging alone changed nothing readable, so the model takes head and tail together, at
          // the commit.
          push(data.substr(0, gap + tail_written));
          break;
        }
        case 6: {  // SetCapacity
          // Covers 0, sizes below the buffered count, the current size and growth up to double.
          size_t size = pick(2 * cap);
          bool ok = stream.SetCapacity(size);
          ASSERT_EQ(size != 0 && size >= model.size(), ok);
          // A real change moves the bytes to index 0, while the same size leaves the read index
          // alone.
          if (ok && size != cap) {
            cap = size;
            rp = 0;
          }
          break;
        }
        case 7:
          // A close lasts for the rest of the sequence, so it is kept to about one step in 90.
          if (rng() % 10 == 0) {
            stream.Close();
            closed = true;
          }
          break;
        default: {
          size_t writable = 0;
          ASSERT_TRUE(stream.GetWritableBytes(&writable));
          ASSERT_EQ(cap - model.size(), writable);
          break;
        }
      }
      // Compared after each step, so a missing, extra or reordered event is tied to the operation
      // that caused it.
      ASSERT_EQ(expected_events, Pump(&stream));
      expected_events.clear();
    }
  }
}

}  // namespace
}  // namespace base
