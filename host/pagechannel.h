// The page's side of messaging: every message the module posts is kept, in
// posting order, until the page (a script or a test) takes it. Posting is
// safe from any thread. The channel never logs, since log lines themselves
// travel through it.
#ifndef HOST_PAGECHANNEL_H_
#define HOST_PAGECHANNEL_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace host {

class PageChannel {
 public:
  // Called after each post, outside the channel's lock, on the posting thread.
  void SetListener(std::function<void()> listener) { listener_ = std::move(listener); }

  // Each message is moved in and out, not copied: a log line may hold a
  // whole page message that the module echoes (a script line of up to
  // 128 MiB).
  void Post(std::string text);
  std::vector<std::string> TakeAll();
  // The first message, taken off the channel; false when there is none.
  bool TakeFirst(std::string* text);
  // Copies of the messages not yet taken.
  std::vector<std::string> Peek() const;
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> messages_;  // guarded by mutex_
  std::function<void()> listener_;
};

}  // namespace host

#endif  // HOST_PAGECHANNEL_H_
