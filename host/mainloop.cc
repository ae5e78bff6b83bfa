/*
 * Tasks wait in a map sorted by due time, then by a posting number; each is taken out under the
 * mutex but run with it released, so a task may itself post or wake. Post and Wake also raise a
 * counter, by which a sleeping RunUntil tells real news from a spurious wake-up.
 */
#include "host/mainloop.h"

#include <chrono>

namespace host {

MainLoop::MainLoop() : main_thread_(std::this_thread::get_id()) {}

// Steady, so a change of the system's date cannot move due times or deadlines.
int64_t MainLoop::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void MainLoop::Post(std::function<void()> task, int64_t delay_ms) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.emplace(Key{NowMs() + (delay_ms < 0 ? 0 : delay_ms), next_sequence_++},
                   std::move(task));
    ++wakes_;
  }
  wake_.notify_all();
}

void MainLoop::Wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
  }
  wake_.notify_all();
}

bool MainLoop::TakeDue(int64_t limit, std::function<void()>* task, uint64_t before_sequence) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = tasks_.begin(); it != tasks_.end() && it->first.due <= limit; ++it) {
    if (it->first.sequence >= before_sequence) continue;
    *task = std::move(it->second);
    tasks_.erase(it);
    return true;
  }
  return false;
}

bool MainLoop::RunUntil(const std::function<bool()>& done, int64_t timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  for (;;) {
    if (done()) return true;
    std::function<void()> task;
    if (TakeDue(NowMs(), &task, UINT64_MAX)) {
      task();
      // The clock is read between tasks too: a source that re-posts itself
      // at once always leaves ready work, and must not starve the deadline.
      if (NowMs() >= deadline) break;
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    int64_t now = NowMs();
    if (now >= deadline) break;
    int64_t until = deadline;
    // With 500 ms left and a task due in 20, sleeps 20; one already due makes the wait end at
    // once.
    if (!tasks_.empty() && tasks_.begin()->first.due < until) until = tasks_.begin()->first.due;
    uint64_t seen = wakes_;
    wake_.wait_for(lock, std::chrono::milliseconds(until - now), [&] { return wakes_ != seen; });
  }
  // Asked once more, so a last task that met the condition counts even past the deadline.
  return done();
}

size_t MainLoop::RunReady() {
  const int64_t now = NowMs();
  uint64_t before = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // If this is 7, a task re-posting itself at once gets 7 or more and is left, so the loop ends.
    before = next_sequence_;
  }
  std::function<void()> task;
  size_t ran = 0;
  while (TakeDue(now, &task, before)) {
    task();
    ++ran;
  }
  return ran;
}

}  // namespace host
