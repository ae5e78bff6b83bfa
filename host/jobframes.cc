#include "host/jobframes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "host/clipsource.h"
#include "host/effectcatalogue.h"
#include "host/jobconsole.h"
#include "host/jobmodule.h"
#include "host/joboutputs.h"
#include "host/jobprocess.h"
#include "effects/face/tessarofacedetector.h"
#include "plugin/mediaprocessor.h"
#include "plugin/plugin.h"

namespace host {
namespace {

constexpr int64_t kWaitMs = 20000;
// The frame clock's step at the slowest rate a clip or --rate may have.
constexpr int64_t kMaxFrameMs = 3600 * 1000;

using Clock = std::chrono::steady_clock;

// Runs `work`, adding the time it took to `*seconds`. Where the time goes:
// reading the clip, the chain (feeding, the module and the copies in and
// out), writing the outputs.
template <typename Work>
auto Timed(double* seconds, Work&& work) {
  const auto from = Clock::now();
  const auto result = work();
  *seconds += std::chrono::duration<double>(Clock::now() - from).count();
  return result;
}

// One run of the clip's frames through the module: what every step reads,
// and the frames in flight.
class FrameRun {
 public:
  FrameRun(const RunOptions& options, ClipSource* input, JobModule* module, JobOutputs* outputs, JobConsole* console,
           const InterruptScope& interrupt, FrameObserver on_frame, void* context, RunSummary* summary)
      : options_(options),
        input_(input),
        module_(module),
        outputs_(outputs),
        console_(console),
        interrupt_(interrupt),
        on_frame_(on_frame),
        context_(context),
        summary_(summary),
        browser_(module->browser()),
        source_(browser_.mem_source("in")),
        sink_(browser_.mem_sink("out")),
        chain_active_(module->chain_active()),
        frame_seconds_(input->rate().frame_seconds()),
        frame_ms_(std::clamp<int64_t>(std::llround(frame_seconds_ * 1000), 1, kMaxFrameMs)) {}

  // The frames, then the end of the run: RunFrames' status.
  int Run() {
    // The job reads its frames from the sink alone.
    browser_.set_keep_last_frames(false);
    start_ = Clock::now();
    module_->set_frames_running(true);
    const int status = RunEveryFrame();
    module_->set_frames_running(false);
    return End(status);
  }

 private:
  // Feeds each frame read, and with an active chain one more at the end to
  // collect the last result; 0, or 2 at the first failure.
  int RunEveryFrame() {
    bool more = ReadNext();
    while (true) {
      const bool flushing = !more;
      // The end waits too, for the last frame's time: 5 frames at 1 fps take
      // 5 s. (The frames written were counted, which a chain's one-frame lag
      // held back: the first two went at once and the run took 3 s.) Ctrl-C
      // ends it without the wait.
      if (!options_.fast && !(flushing && (fed_ == 0 || interrupt_.interrupted()))) WaitUntilDue();
      if (flushing && !(chain_active_ && have_previous_)) return 0;
      if (!FeedAndTake(flushing ? previous_input_ : current_)) {
        console_->Error() << "the module stopped putting frames\n";
        return 2;
      }
      if (!flushing) {
        CountFaceSearch();
        if (options_.each_frame.isObject()) SendEachFrame();
      }
      // With an active chain the frame put now carries the previous input's result.
      if ((!chain_active_ || have_previous_) && !Emit(chain_active_ ? previous_input_ : current_)) return 2;
      // The progress (or a line of the module) could not be written: the
      // job stops here, as it does for any output that fails, with nothing
      // to say it on.
      if (console_->failed()) return 2;
      if (flushing) return 0;
      // Swapped, not moved: the next read reuses the older frame's storage.
      std::swap(previous_input_, current_);
      have_previous_ = true;
      more = !interrupt_.interrupted() && ReadNext();
    }
  }

  bool ReadNext() {
    return Timed(&summary_->source_seconds, [&] { return input_->Next(&current_); });
  }

  // Frames are fed at the input's rate: the next is due when the frames fed
  // so far have had their time (the frame that collects the last result
  // comes when a next frame would, at the clip's end).
  void WaitUntilDue() {
    const double seconds = static_cast<double>(fed_) * frame_seconds_;
    if (options_.pace_wait) {
      options_.pace_wait(seconds);
      return;
    }
    const auto due =
        start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const int64_t wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
    if (wait_ms > 0) browser_.loop().RunFor(wait_ms);
  }

  // Feeds one frame and waits until the module put one to the sink and the
  // worker has finished the chain over it; the frame put is then `put_`.
  // False when none came within kWaitMs.
  bool FeedAndTake(const HostFrame& frame) {
    module_->frame_clock().Feed(fed_, frame_ms_);
    const bool ok = Timed(&summary_->chain_seconds, [&] { return Step(frame); });
    if (ok) ++fed_;
    return ok;
  }

  // One buffer carries every frame fed: the module copies a frame in and
  // puts it before it asks for the next, and the sink has copied what it put.
  bool Step(const HostFrame& frame) {
    FillPlatformFrame(frame, static_cast<double>(fed_) * frame_seconds_, &platform_);
    source_.Push(platform_);
    const bool ok = browser_.loop().RunUntil([&] { return !sink_.frames.empty(); }, kWaitMs);
    module_->instance()->media_processor()->SyncWorker();
    module_->Drain();
    if (!ok) return false;
    // The frame put before goes back to the sink for its next copy.
    sink_.spare = std::move(put_);
    put_ = std::move(sink_.frames.front());
    sink_.frames.erase(sink_.frames.begin());
    return true;
  }

  // Whether the face detector, where the chain asks it, found a face in
  // the frame just run (the worker is idle, so its records hold still).
  void CountFaceSearch() {
    const effects::TessaroFaceDetector* faces = module_->instance()->face_detector();
    if (faces->width() <= 0) return;
    summary_->face_frames_searched++;
    const effects::PoseRecord* record = nullptr;
    if (faces->FindRecordOfKind(effects::kPoseKindFace, &record)) summary_->face_frames_found++;
  }

  // --each-frame's properties to every effect on the video stream. The
  // worker is idle and has just run the chain over the frame fed: an
  // effect's report now describes that input frame.
  void SendEachFrame() {
    // The first round shows which keys the chain reads: a key none of its
    // effects reads is a typo the module would ignore on every frame.
    std::unique_ptr<PropertyRecorder> recorder;
    Json::Value as_read;
    if (fed_ == 1) {
      // The lookups are on the properties as sent (jobmodule.h).
      as_read = AsTheModuleReads(options_.each_frame);
      recorder = std::make_unique<PropertyRecorder>(as_read);
    }
    // Only to the effects on the video stream: the module finds no other
    // there and would log "Could not find an effect" for each, every frame.
    for (const size_t i : module_->video_effects()) {
      Json::Value message(Json::objectValue);
      message["message_type"] = "effect";
      message["action"] = "modify";
      message["effect_handle"] = "e" + std::to_string(i);
      message["id"] = options_.effects[i].name;
      message["properties"] = options_.each_frame;
      message["video_ssrc"] = kJobSsrc;
      message["dir"] = "tx";
      module_->Send(message);
    }
    if (recorder == nullptr) return;
    for (const std::string& line : EachFrameWarnings(options_.each_frame, as_read, recorder->reads())) {
      console_->Error() << "warning: " << line << "\n";
      if (summary_->property_warnings++ == 0) summary_->first_property_warning = line;
    }
  }

  // The next output frame, `put_` made from `in`, to the outputs (and its
  // truth line), the frame observer and the progress line; false when an
  // output failed (it said why).
  bool Emit(const HostFrame& in) {
    const int64_t n = written_++;
    const bool wrote = Timed(&summary_->output_seconds, [&] {
      if (!outputs_->WriteFrame(n, in, put_)) return false;
      if (outputs_->writes_truth()) outputs_->WriteTruth(input_->clip()->TruthLine(static_cast<uint32_t>(n)));
      return true;
    });
    if (!wrote) return false;
    if (on_frame_ != nullptr) on_frame_(context_, n, in, put_);
    if (console_->shows_progress()) {
      console_->ShowProgress(n + 1, input_->expected_frames(),
                             std::chrono::duration<double>(Clock::now() - start_).count(), summary_->chain_seconds);
    }
    return true;
  }

  // Finishes the outputs and says how the run ended: a clip of a header
  // alone, damage part-way and Ctrl-C each give their line and status.
  int End(int status) {
    summary_->frames = written_;
    console_->EndProgressLine();
    if (status == 0 && written_ == 0 && input_->damage().empty() && !interrupt_.interrupted()) {
      // A clip of a header alone: no output asked for may pass as written.
      console_->Error() << "the clip " << options_.Typed(options_.in) << " holds no frame; nothing was written\n";
      status = 2;
    }
    if (!Timed(&summary_->output_seconds, [&] { return outputs_->Finish(written_); })) status = 2;
    summary_->seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (status == 0 && !input_->damage().empty()) {
      // What was read is processed and written; the job still fails.
      console_->Error() << "the clip " << options_.Typed(options_.in) << " is damaged: " << input_->damage() << " ("
                        << input_->read() << " frame(s) read before it)\n";
      status = 2;
    }
    if (interrupt_.interrupted()) {
      console_->Error() << "interrupted after " << written_ << " frame(s); what was done is kept\n";
      if (status == 0 || status == 1) status = kInterruptedStatus;
    }
    return status;
  }

  const RunOptions& options_;
  ClipSource* const input_;
  JobModule* const module_;
  JobOutputs* const outputs_;
  JobConsole* const console_;
  const InterruptScope& interrupt_;
  const FrameObserver on_frame_;
  void* const context_;
  RunSummary* const summary_;
  BrowserHost& browser_;
  MemSource& source_;
  MemSink& sink_;
  const bool chain_active_;
  const double frame_seconds_;
  const int64_t frame_ms_;

  Clock::time_point start_;
  pp::VideoFrame_Private platform_;
  HostFrame previous_input_, current_, put_;
  bool have_previous_ = false;
  int64_t written_ = 0;
  int64_t fed_ = 0;
};

}  // namespace

int RunFrames(const RunOptions& options, ClipSource* input, JobModule* module, JobOutputs* outputs,
              JobConsole* console, const InterruptScope& interrupt, FrameObserver on_frame, void* context,
              RunSummary* summary) {
  FrameRun run(options, input, module, outputs, console, interrupt, on_frame, context, summary);
  return run.Run();
}

}  // namespace host
