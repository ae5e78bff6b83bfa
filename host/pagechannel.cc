/*
 * A queue of strings under one mutex: posting appends at the back, taking empties it from the
 * front, and a listener hears of each post.
 */
#include "host/pagechannel.h"

#include <iterator>
#include <utility>

namespace host {

void PageChannel::Post(std::string text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(text));
  }
  // The mutex is not recursive, so a listener that takes messages here would deadlock if the lock
  // were still held.
  if (listener_) listener_();
}

std::vector<std::string> PageChannel::TakeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> all(std::make_move_iterator(messages_.begin()), std::make_move_iterator(messages_.end()));
  // Moving left the strings' shells in the deque; without this they would be taken again.
  messages_.clear();
  return all;
}

bool PageChannel::TakeFirst(std::string* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  // `*text` stays untouched when nothing waits.
  if (messages_.empty()) return false;
  *text = std::move(messages_.front());
  messages_.pop_front();
  return true;
}

std::vector<std::string> PageChannel::Peek() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::vector<std::string>(messages_.begin(), messages_.end());
}

size_t PageChannel::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_.size();
}

}  // namespace host
