// What a run job, and a script session, set up in the process for its
// life: signals that end the program without leaving partial files, Ctrl-C
// that ends a job after the frame in hand, writes that fail instead of
// ending the program by a signal, and the module's clock stepping with the
// frames; each scope puts back what it changed when it ends. A run job also
// keeps its frame buffers in the heap, for the rest of the process. Main
// thread only; one job at a time.
#ifndef HOST_JOBPROCESS_H_
#define HOST_JOBPROCESS_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host/signalactionscope.h"

namespace host {

// The shell's status for a program ended by Ctrl-C, which a job interrupted
// after the frame in hand returns too.
constexpr int kInterruptedStatus = 130;

// Keeps the megabyte pixel buffers of every frame in the process instead of
// handing them back to the system (once per process; a no-op off glibc).
void KeepFrameBuffersInProcess();

// The signals that end a job, for its whole life: SIGTERM and SIGHUP at any
// time (and every other of EndingSignals, signalactionscope.h), and Ctrl-C
// (SIGINT) outside an InterruptScope or a second time, remove
// the job's partial files (RemovePartialFiles: the new files beside
// its outputs, so the files at the output paths stay as they were) and end
// the program at once with 128 + the signal's number (130 for SIGINT, 143
// for SIGTERM, 129 for SIGHUP). One that comes while the files are put in
// place (PutInPlaceScope, outputfile.h) waits for the last of them, and its
// line then says they were put in place. `script`: a script session's, whose
// line names the session instead.
class JobSignalScope {
 public:
  explicit JobSignalScope(bool script = false);
  // The job's summary is going out (its first part, before the files it
  // will put in place): a signal from now until the first of them is in
  // place says that none of them was.
  static void NoteSummary();
  // For a program (main.cc): from the first scope on, its actions stay
  // until the program exits instead of going back to the defaults when the
  // scope ends. A signal after the last file was put in place then still
  // says so and exits 128 + its number (it met the default action: no line,
  // "killed by SIGUSR1").
  static void KeepUntilExit();

 private:
  std::optional<SignalActionScope> actions_;
};

// While the frames run (inside a JobSignalScope), the first Ctrl-C ends the
// job after the frame in hand, so that what was done is kept: the clip so
// far, its PNG files and its contact sheet.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;
  bool interrupted() const;
};

// A pipe or FIFO whose reader has gone would end the program with SIGPIPE at
// the next write, and a file past the size limit (ulimit -f) with SIGXFSZ,
// saying nothing of which output failed and leaving its new file behind;
// while a job or a script session runs such a write fails instead (EPIPE,
// EFBIG) and is reported as any other (WriteSignals).
class WriteSignalScope : public SignalActionScope {
 public:
  WriteSignalScope();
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
