// The browser's main loop: tasks posted from any thread run on the thread
// that created the loop (the process's main thread), in due-time order and,
// for equal times, in posting order. Only the main thread runs the loop.
// Tasks still queued when the loop is destroyed are dropped unrun.
#ifndef HOST_MAINLOOP_H_
#define HOST_MAINLOOP_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace host {

class MainLoop {
 public:
  MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Any thread. A negative delay counts as 0.
  void Post(std::function<void()> task, int64_t delay_ms);
  // Any thread: makes a waiting RunUntil look at its condition again.
  void Wake();
  bool IsMainThread() const { return std::this_thread::get_id() == main_thread_; }

  // Main thread. Runs tasks as they fall due until `done` holds (tested
  // before and after each task and on each wake-up) or `timeout_ms` has
  // passed (checked after each task as well, so ready work never keeps it
  // running past the deadline); returns whether `done` held.
  bool RunUntil(const std::function<bool()>& done, int64_t timeout_ms);
  void RunFor(int64_t ms) { RunUntil([] { return false; }, ms); }
  // Runs the tasks that were queued before the call and are due now; tasks
  // they post wait for the next run. Returns how many ran.
  size_t RunReady();

  static int64_t NowMs();

 private:
  struct Key {
    int64_t due;
    uint64_t sequence;
    bool operator<(const Key& o) const {
      return due != o.due ? due < o.due : sequence < o.sequence;
    }
  };

  // Takes the first task due at or before `limit` that was posted before
  // `before_sequence`; false when none is.
  bool TakeDue(int64_t limit, std::function<void()>* task, uint64_t before_sequence);

  const std::thread::id main_thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::map<Key, std::function<void()>> tasks_;  // guarded by mutex_
  uint64_t next_sequence_ = 0;                  // guarded by mutex_
  uint64_t wakes_ = 0;                          // guarded by mutex_
};

}  // namespace host

#endif  // HOST_MAINLOOP_H_
