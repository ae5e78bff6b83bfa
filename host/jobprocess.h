// What a run job sets up in the process for its life: a heap that keeps frame
// buffers, Ctrl-C that ends the job after the frame in hand, writes that fail
// instead of ending the program by a signal, and the module's clock stepping
// with the frames. Each scope puts back what it changed when it ends. Main
// thread only; one job at a time.
#ifndef HOST_JOBPROCESS_H_
#define HOST_JOBPROCESS_H_

#include <signal.h>

#include <cstdint>

namespace host {

// Keeps the megabyte pixel buffers of every frame in the process instead of
// handing them back to the system (once per process; a no-op off glibc).
void KeepFrameBuffersInProcess();

// Ctrl-C during a job ends it after the frame in hand, so that what was done
// is kept: the clip so far, its PNG files and its contact sheet. A second
// Ctrl-C ends the program at once.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  bool interrupted() const;

 private:
  struct sigaction previous_ {};
  bool installed_ = false;
};

// A pipe or FIFO whose reader has gone would end the program with SIGPIPE at
// the next write, and a file past the size limit (ulimit -f) with SIGXFSZ,
// saying nothing of which output failed and leaving its new file behind;
// while a job runs such a write fails instead (EPIPE, EFBIG) and is reported
// as any other.
class WriteSignalScope {
 public:
  WriteSignalScope();
  ~WriteSignalScope();
  WriteSignalScope(const WriteSignalScope&) = delete;
  WriteSignalScope& operator=(const WriteSignalScope&) = delete;

 private:
  static constexpr int kSignals[2] = {SIGPIPE, SIGXFSZ};
  struct sigaction previous_[2] {};
  bool installed_[2] = {false, false};
};

// --clock frames: puts the module on a clock that reads the time of the frame
// last fed, for the job's life (the module's start and stop included). The
// clock is 32 bits of milliseconds and wraps as the module's own does.
class FrameClockScope {
 public:
  explicit FrameClockScope(bool on);
  ~FrameClockScope();
  FrameClockScope(const FrameClockScope&) = delete;
  FrameClockScope& operator=(const FrameClockScope&) = delete;
  // Frame `index` is about to be fed: `frame_ms` a frame (33 at 30 fps),
  // from 1000 ms.
  void Feed(int64_t index, int64_t frame_ms);

 private:
  bool on_;
};

}  // namespace host

#endif  // HOST_JOBPROCESS_H_
