// The frames of a run job: each input frame is fed to the module's stream and
// the job waits until the module put one out and the worker has finished the
// chain over it, so the n-th output is the chain's result for the n-th input
// (with an active chain the result comes a frame late; one extra frame at the
// end collects the last). Each output goes to the job's outputs, the frame
// observer and the progress line. Main thread only.
#ifndef HOST_JOBFRAMES_H_
#define HOST_JOBFRAMES_H_

#include "host/jobdata.h"

namespace host {

class ClipSource;
class InterruptScope;
class JobConsole;
class JobModule;
class JobOutputs;

// Runs the clip to its end, the first failure or Ctrl-C, then finishes the
// outputs. Returns 0, 2 (the module stopped putting frames, an output or the
// progress could not be written, the clip held no frame or was damaged
// part-way) or 130 after Ctrl-C; sets
// the summary's frames, seconds and the shares of the chain, the source and
// the outputs. Frames are fed at the input's rate (their times, the
// module's --clock frames and the pacing follow it).
[[nodiscard]] int RunFrames(const RunOptions& options, ClipSource* input, JobModule* module, JobOutputs* outputs,
                            JobConsole* console, const InterruptScope& interrupt, FrameObserver on_frame,
                            void* context, RunSummary* summary);

}  // namespace host

#endif  // HOST_JOBFRAMES_H_
