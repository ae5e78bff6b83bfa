// The main job of media_effects_host: one clip through one chain of effects,
// driven through the page protocol exactly as a page would (effect "init" and
// "enable" commands, then "register" of a stream), with the browser side
// feeding frames one at a time. Every input frame is processed: after each
// frame the job waits for the worker, so the n-th output is the chain's
// result for the n-th input (the pipeline hands a result back one frame
// later; the job feeds one extra frame at the end to collect the last one).
// Main thread only.
#ifndef HOST_RUNJOB_H_
#define HOST_RUNJOB_H_

#include <ostream>
#include <string>
#include <vector>

#include "host/jobdata.h"

namespace host {

// Splits 'name={json};name;…' into effect specs; false (with `*error` set,
// one line) on an empty name, properties that do not parse (naming the effect
// and giving the JSON parser's own position and reason) or properties that
// are not a JSON object.
[[nodiscard]] bool ParseEffectList(const std::string& text, std::vector<EffectSpec>* effects,
                                   std::string* error);

// Runs the job; frames are handed to `on_frame` (input, output) as well when
// it is set. Progress, "error" replies and (unless quiet) each log line of the
// module go to `progress`, or to standard error when it is null. Returns 0 on
// success, 1 when an "error" reply arrived, an effect did not initialise or
// refused its properties (or, with `strict`, the host warned of some), 2 when
// the job could not start or finish (bad or damaged input file, an effect
// name the module does not offer, an output that cannot be written or is an
// input or a file the URL server served, the progress or the summary that
// could not be written, module failure), 130 after Ctrl-C (SIGINT), which
// ends the job after the frame in hand and keeps what was done. A second Ctrl-C, SIGTERM or SIGHUP ends the process at once
// (jobprocess.h): callers must not rely on the return then.
int RunJob(const RunOptions& options, RunSummary* summary, std::ostream* progress,
           FrameObserver on_frame = nullptr, void* context = nullptr);

// `media_effects_host run …`: argv[0] is "run". Usage and summary go to
// `out`; progress, log lines and errors to `err`.
int RunMain(int argc, char** argv, std::ostream& out, std::ostream& err);
int RunMain(int argc, char** argv);

}  // namespace host

#endif  // HOST_RUNJOB_H_
