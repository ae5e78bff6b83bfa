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

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "host/hostframe.h"

namespace host {

struct EffectSpec {
  std::string name;
  Json::Value properties{Json::objectValue};
};

struct RunOptions {
  std::vector<EffectSpec> effects;
  std::string in;          // a .y4m file, or gen:WxH; empty = gen:640x360
  std::string out;         // .y4m output; empty = none
  std::string png;         // PNG pattern with one %d / %0Nd; empty = none
  int64_t png_every = 30;  // every n-th output frame goes to `png`
  std::string contact;     // contact sheet PNG; empty = none
  int64_t frames = -1;     // at most this many frames (-1: the whole clip; gen: 150)
  bool fast = false;       // no pacing at the clip's 30 frames per second
  bool quiet = false;      // no progress line
  std::vector<std::pair<std::string, std::string>> resources;  // key, file
  std::string www = ".";   // URL loads map to files under this folder
};

struct RunSummary {
  int64_t frames = 0;
  double seconds = 0;
  int64_t errors = 0;          // "error" replies
  int64_t logs = 0;            // "log" replies
  int64_t other_replies = 0;
  int64_t failed_effects = 0;  // effects that did not initialise
  std::vector<std::string> error_texts;
};

// Splits 'name={json};name;…' into effect specs; false (with `*error` set) on
// an empty name or properties that are not a JSON object.
[[nodiscard]] bool ParseEffectList(const std::string& text, std::vector<EffectSpec>* effects,
                                   std::string* error);

// Runs the job; frames are handed to `on_frame` (input, output) as well when
// it is set. Returns 0 on success, 1 when an "error" reply arrived or an
// effect did not initialise, 2 when the job could not start (bad input file,
// module failure).
using FrameObserver = void (*)(void* context, int64_t index, const HostFrame& in,
                               const HostFrame& out);
int RunJob(const RunOptions& options, RunSummary* summary, std::ostream* progress,
           FrameObserver on_frame = nullptr, void* context = nullptr);

// `media_effects_host run …`: argv[0] is "run".
int RunMain(int argc, char** argv);

}  // namespace host

#endif  // HOST_RUNJOB_H_
