// The recursive lock of the system and its scoped holder. Every lock that
// media_effects declares is a CriticalSection: the holding thread may take it
// again, and must release it as often as it took it. Only the holder releases.
#ifndef BASE_CRITICALSECTION_H_
#define BASE_CRITICALSECTION_H_

#include <pthread.h>

namespace base {

class CriticalSection {
 public:
  CriticalSection() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~CriticalSection() { pthread_mutex_destroy(&mutex_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Acquire() { pthread_mutex_lock(&mutex_); }
  void Release() { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_;
};

// Holds a CriticalSection for the extent of a block.
class CritScope {
 public:
  explicit CritScope(CriticalSection* cs) : cs_(cs) { cs_->Acquire(); }
  ~CritScope() { cs_->Release(); }
  CritScope(const CritScope&) = delete;
  CritScope& operator=(const CritScope&) = delete;

 private:
  CriticalSection* cs_;
};

}  // namespace base

#endif  // BASE_CRITICALSECTION_H_
