// The data of a run job, shared by its steps (jobfiles, jobmodule,
// joboutputs, jobframes, jobsummary) and by runjob, which calls them: what the command line asked for, what the job reports back, and the
// frame observer a caller may hand it. Data and the caller's hooks: nothing
// here reads a file; RunOptions' on_notification and prepare_module are the
// caller's code, which the job calls with the module's notifications and
// once the module has started.
#ifndef HOST_JOBDATA_H_
#define HOST_JOBDATA_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "host/hostframe.h"

namespace effects {
class EffectsPluginInstance;
}  // namespace effects

namespace host {

struct RunSummary;

struct EffectSpec {
  std::string name;
  Json::Value properties{Json::objectValue};
};

struct RunOptions {
  std::vector<EffectSpec> effects;
  // A .y4m file, gen:WxH, or none (audio alone); empty = gen:640x360. (The
  // command line's "-" arrives as /dev/stdin, and for `out` as /dev/stdout;
  // the same for `audio_in` and `audio_out`.)
  std::string in;
  std::string out;         // .y4m output; empty = none
  std::string png;         // PNG pattern with one %d / %0Nd; empty = none
  int64_t png_every = 30;  // every n-th output frame goes to `png`
  std::string contact;     // contact sheet PNG; empty = none
  // At most this many frames (-1: the whole clip; gen: 150); with `in` none,
  // 10 ms frames of `audio_in`.
  int64_t frames = -1;
  // The frame size of `out`; 0 x 0: the first output frame's. Output frames
  // of another size are scaled to it (the PNG files keep their own).
  int32_t size_width = 0;
  int32_t size_height = 0;
  // The clip's frame rate instead of the input's own (a file's header, or
  // 30 fps for a generated clip); 0:0 keeps the input's.
  FrameRate rate{0, 0};
  bool fast = false;       // no pacing at the clip's frame rate
  bool quiet = false;      // no progress line and no log lines on the error stream
  bool verbose = false;    // the module's info lines too, not only its warnings and errors
  bool terminal = false;   // the progress stream is a terminal: one progress line, rewritten
  bool strict = false;     // the host's own property warnings fail the job (status 1)
  std::string log_file;    // every log line of the module also goes here; empty = none
  std::vector<std::pair<std::string, std::string>> resources;  // key, file
  std::string www = ".";   // URL loads map to files under this folder
  std::string audio_in;       // a 16-bit PCM WAVE file through the voice path; empty = none
  std::string audio_out;      // the voice path's result as WAVE; empty = not written
  std::string notifications;  // each effect notification as a JSON line; empty = none
  bool seeded = false;        // seed the module's random source with `seed`
  int32_t seed = 0;
  bool capability = false;    // the effect factory's capability flag
  std::string detector;       // "scene": the person scene's stand-in face detector
  std::string face_finder;      // the face detector's finder model file; empty = the embedded one
  std::string face_landmarker;  // the same for its landmarker
  // The module's clock (base::Time) steps with the frames: 33 ms a frame fed,
  // from 1000 ms, so time-outs come out the same on every run.
  bool frame_clock = false;
  // Sent to every effect of the chain ("modify") after each input frame ran.
  Json::Value each_frame;
  std::string truth;  // the generated scene's truth, a JSON line per output frame; empty = none
  // False: the face detector reads its models along ORN_PATH (--face-models none).
  bool embedded_face_models = true;
  // The synthetic pair instead of the embedded default, the real-face pair
  // (--face-models synthetic): the one the generated face scene is made for.
  bool synthetic_face_models = false;
  // Each effect notification (on the thread that raised it).
  std::function<void(const Json::Value&)> on_notification;
  // Runs once the module has started, before the job sends it anything
  // (tests add their own effects to its catalogue here).
  std::function<void(effects::EffectsPluginInstance*)> prepare_module;
  // Without `fast`, waits until the run is `seconds` past its first frame,
  // where the next frame (or the run's end) is due; null: the browser's
  // loop runs until then. Tests read the pacing's schedule here instead of
  // waiting it out.
  std::function<void(double seconds)> pace_wait;
  // The summary's line in two parts: what ran, written before any of the
  // job's files is put in place, and what was saved (and what failed),
  // once they are, naming only those that are.
  enum class SummaryPart { kRan, kSaved };
  // Writes `part` of the summary of a job that ended with `status` (its
  // status before the files were put in place, for both parts); false when
  // it could not be written: after kRan the job then puts none of its files
  // in place and fails (status 2), after kSaved it fails with its files in
  // place. Null: no summary.
  std::function<bool(const RunSummary& summary, int status, SummaryPart part)> write_summary;
  // The summary goes to the program's standard output (no output of the
  // job writes it): standard output joins the job's file table, so that a
  // summary is never appended to a file the job reads.
  bool summary_on_standard_output = false;
  // The file options the command line gave as "-", taken as /dev/stdin or
  // /dev/stdout: the job's lines name them as typed (they named
  // /dev/stdout where the user had typed -).
  std::vector<std::string RunOptions::*> dashed;
  // `value`, one of these options, as the user typed it.
  const std::string& Typed(const std::string& value) const {
    static const std::string kDash = "-";
    for (const auto member : dashed) {
      if (&(this->*member) == &value) return kDash;
    }
    return value;
  }
};

struct RunSummary {
  int64_t frames = 0;
  double seconds = 0;          // the frames' whole time, from the first read to the outputs' end
  double chain_seconds = 0;    // feeding each frame through the module and taking its result
  double source_seconds = 0;   // reading or generating the input frames
  double output_seconds = 0;   // writing the outputs
  int64_t audio_frames = 0;    // 10 ms frames through the voice path
  double audio_seconds = 0;    // the length of --audio-in
  int64_t errors = 0;          // "error" replies
  int64_t logs = 0;            // "log" replies
  int64_t other_replies = 0;
  int64_t failed_effects = 0;  // effects that did not initialise
  std::vector<std::string> failed_effect_names;  // their names, in chain order
  // Effects that started but logged a warning while taking their properties
  // (a value refused, a sub-effect that could not be made): "name (warning)".
  std::vector<std::string> refusing_effects;
  // "Error" log lines of the module while frames ran (a kernel refusing a
  // size, an overlay resource that is no picture): the module goes on with
  // the next frame, and the job exits 1. The first one's text, without its
  // source position.
  int64_t frame_error_logs = 0;
  std::string first_frame_error;
  std::vector<std::string> error_texts;
  // The host's own warnings about the chain's properties (a key the effect
  // does not read, a value of the wrong kind or outside its declared range),
  // and the first one's text.
  int64_t property_warnings = 0;
  std::string first_property_warning;
  // Frames the module's face detector analysed, and those it found a face
  // in: a face effect that never found one did nothing, which the summary
  // says with a hint.
  int64_t face_frames_searched = 0;
  int64_t face_frames_found = 0;
  // URL loads (--www) that were not served whole: "PATH (reason)". The
  // module's own lines say only that a resource failed; these fail the job
  // (status 1) and the summary names the first kNamedFailedLoads of them and
  // counts the rest (a load that fails on every frame is one name a frame).
  static constexpr size_t kNamedFailedLoads = 3;
  std::vector<std::string> failed_loads;
  int64_t failed_load_count = 0;
  // The files the job wrote, in words ("the clip out.y4m (150 frames)").
  std::vector<std::string> saved;
};

// Each output frame `index` with its input, as the job writes it.
using FrameObserver = void (*)(void* context, int64_t index, const HostFrame& in,
                               const HostFrame& out);

}  // namespace host

#endif  // HOST_JOBDATA_H_
