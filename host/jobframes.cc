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

}  // namespace

int RunFrames(const RunOptions& options, ClipSource* input, JobModule* module, JobOutputs* outputs,
              JobConsole* console, const InterruptScope& interrupt, FrameObserver on_frame, void* context,
              RunSummary* summary) {
  BrowserHost& browser = module->browser();
  MemSource& source = browser.mem_source("in");
  MemSink& sink = browser.mem_sink("out");
  // The job reads its frames from the sink alone.
  browser.set_keep_last_frames(false);
  const bool chain_active = module->chain_active();
  const double frame_seconds = input->rate().frame_seconds();
  const int64_t frame_ms = std::clamp<int64_t>(std::llround(frame_seconds * 1000), 1, kMaxFrameMs);

  // Feeds one frame and waits until the module put one to the sink and the
  // worker has finished the chain over it. One buffer carries every frame
  // fed: the module copies a frame in and puts it before it asks for the
  // next, and the sink has copied what it put.
  pp::VideoFrame_Private platform;
  auto step = [&](const HostFrame& frame, int64_t index, HostFrame* put) {
    FillPlatformFrame(frame, static_cast<double>(index) * frame_seconds, &platform);
    source.Push(platform);
    const bool ok = browser.loop().RunUntil([&] { return !sink.frames.empty(); }, kWaitMs);
    module->instance()->media_processor()->SyncWorker();
    module->Drain();
    if (!ok) return false;
    // The frame put before goes back to the sink for its next copy.
    sink.spare = std::move(*put);
    *put = std::move(sink.frames.front());
    sink.frames.erase(sink.frames.begin());
    return true;
  };
  // Where the time goes: reading the clip, the chain (feeding, the module
  // and the copies in and out), writing the outputs.
  using Clock = std::chrono::steady_clock;
  auto timed = [](double* seconds, auto&& work) {
    const auto from = Clock::now();
    const auto result = work();
    *seconds += std::chrono::duration<double>(Clock::now() - from).count();
    return result;
  };

  const auto start = Clock::now();
  module->set_frames_running(true);
  int status = 0;
  HostFrame previous_input, current, put;
  bool have_previous = false;
  int64_t written = 0;
  int64_t fed = 0;
  bool more = timed(&summary->source_seconds, [&] { return input->Next(&current); });
  while (true) {
    const bool flushing = !more;
    if (flushing && !(chain_active && have_previous)) break;
    if (!options.fast && !flushing) {
      const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(static_cast<double>(written) * frame_seconds));
      const int64_t wait_ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - Clock::now()).count();
      if (wait_ms > 0) browser.loop().RunFor(wait_ms);
    }
    const HostFrame& feed = flushing ? previous_input : current;
    module->frame_clock().Feed(fed, frame_ms);
    if (!timed(&summary->chain_seconds, [&] { return step(feed, fed, &put); })) {
      console->Error() << "the module stopped putting frames\n";
      status = 2;
      break;
    }
    ++fed;
    // Whether the face detector, where the chain asks it, found a face in
    // the frame just run (the worker is idle, so its records hold still).
    const effects::TessaroFaceDetector* faces = module->instance()->face_detector();
    if (!flushing && faces->width() > 0) {
      summary->face_frames_searched++;
      const effects::PoseRecord* record = nullptr;
      if (faces->FindRecordOfKind(effects::kPoseKindFace, &record)) summary->face_frames_found++;
    }
    // The worker is idle and has just run the chain over the frame fed: an
    // effect's report now describes that input frame.
    if (!flushing && options.each_frame.isObject()) {
      // The first round shows which keys the chain reads: a key none of its
      // effects reads is a typo the module would ignore on every frame.
      std::unique_ptr<PropertyRecorder> recorder;
      if (fed == 1) recorder = std::make_unique<PropertyRecorder>(options.each_frame);
      // Only to the effects on the video stream: the module finds no other
      // there and would log "Could not find an effect" for each, every frame.
      for (const size_t i : module->video_effects()) {
        Json::Value message(Json::objectValue);
        message["message_type"] = "effect";
        message["action"] = "modify";
        message["effect_handle"] = "e" + std::to_string(i);
        message["id"] = options.effects[i].name;
        message["properties"] = options.each_frame;
        message["video_ssrc"] = kJobSsrc;
        message["dir"] = "tx";
        module->Send(message);
      }
      if (recorder != nullptr) {
        for (const std::string& line : EachFrameWarnings(options.each_frame, recorder->reads())) {
          console->Error() << "warning: " << line << "\n";
          if (summary->property_warnings++ == 0) summary->first_property_warning = line;
        }
      }
    }
    // With an active chain the frame put now carries the previous input's result.
    const bool emits = chain_active ? have_previous : true;
    if (emits) {
      const HostFrame& in = chain_active ? previous_input : current;
      const int64_t n = written++;
      const bool wrote = timed(&summary->output_seconds, [&] {
        if (!outputs->WriteFrame(n, in, put)) return false;
        if (outputs->writes_truth()) outputs->WriteTruth(input->clip()->TruthLine(static_cast<uint32_t>(n)));
        return true;
      });
      if (!wrote) {
        status = 2;
        break;
      }
      if (on_frame != nullptr) on_frame(context, n, in, put);
      if (console->shows_progress()) {
        console->ShowProgress(n + 1, input->expected_frames(),
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                              summary->chain_seconds);
      }
    }
    // The progress (or a line of the module) could not be written: the job
    // stops here, as it does for any output that fails, with nothing to say
    // it on.
    if (console->failed()) {
      status = 2;
      break;
    }
    if (flushing) break;
    // Swapped, not moved: the next read reuses the older frame's storage.
    std::swap(previous_input, current);
    have_previous = true;
    more = !interrupt.interrupted() && timed(&summary->source_seconds, [&] { return input->Next(&current); });
  }
  module->set_frames_running(false);
  summary->frames = written;
  console->EndProgressLine();
  if (status == 0 && written == 0 && input->damage().empty() && !interrupt.interrupted()) {
    // A clip of a header alone: no output asked for may pass as written.
    console->Error() << "the clip " << options.in << " holds no frame; nothing was written\n";
    status = 2;
  }
  if (!timed(&summary->output_seconds, [&] { return outputs->Finish(written); })) status = 2;
  summary->seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status == 0 && !input->damage().empty()) {
    // What was read is processed and written; the job still fails.
    console->Error() << "the clip " << options.in << " is damaged: " << input->damage() << " (" << input->read()
                     << " frame(s) read before it)\n";
    status = 2;
  }
  if (interrupt.interrupted()) {
    console->Error() << "interrupted after " << written << " frame(s); what was done is kept\n";
    if (status == 0 || status == 1) status = kInterruptedStatus;
  }
  return status;
}

}  // namespace host
