#include "plugin/mediaprocessor.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "effects/audioresource.h"
#include "effects/face/posedetector.h"
#include "effects/pngencoder.h"
#include "effects/resourcemanager.h"
#include "effects/testeffects.h"
#include "effects/testlog.h"
#include "plugin/videoframe.h"

namespace effects {
namespace {

// A frame held as an effect image: what goes in is `in`, what the processor
// writes back lands in `out` (empty when nothing was written).
class MemFrame : public VideoFrame {
 public:
  explicit MemFrame(uint8_t value, int w = 4, int h = 2) : VideoFrame(nullptr, platform_) {
    in.Create(w, h);
    for (int i = 0; i < in.padded_count() * 4; ++i) in.data()[i] = value;
  }
  void CopyToEffectImage(EffectImage* image) override { image->CopyFrom(&in); }
  void CopyFromEffectImage(EffectImage* image) override {
    out.CopyFrom(image);
    written = true;
  }
  uint8_t result() const { return written ? out.data()[0] : in.data()[0]; }

  EffectImage in, out;
  bool written = false;

 private:
  pp::VideoFrame_Private platform_;
};

class Recorder : public base::has_slots {
 public:
  void OnNotify(const Json::Value& v) { seen.push_back(JsonToCompactText(v)); }
  std::vector<std::string> seen;
};

Json::Value Parse(const std::string& text) {
  Json::Value v;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, v)) << text;
  return v;
}

struct MediaProcessorTest : ::testing::Test {
  MediaProcessorTest() {
    factory.RegisterEffect("invert", new InvertCreator(kEffectConfigAlways, true, false, &destroyed, &made));
    factory.RegisterEffect("both", new InvertCreator(kEffectConfigAlways, true, true, &destroyed, &made));
    factory.RegisterEffect("none", new InvertCreator(kEffectConfigAlways, false, false, &destroyed, &made));
    processor.SignalNotification.connect(&recorder, &Recorder::OnNotify);
  }
  void Run(const std::string& json) { processor.BatchCommands(Parse(json)); }
  std::string Init(const std::string& handle, const std::string& extra = "") {
    return R"({"action":"init","id":"invert","dir":"tx","video_ssrc":7,"effect_handle":")" +
           handle + "\"" + extra + "}";
  }
  // The chain order of stream (7, video), by handle.
  InvertEffect* Made(size_t i) { return made.at(i); }

  TestLog log;
  std::atomic<int> destroyed{0};
  std::vector<InvertEffect*> made;
  CommonEffectFactory factory;
  MediaProcessor processor{nullptr, &factory};
  Recorder recorder;
};

TEST_F(MediaProcessorTest, InitPlacesEffectsAndReportsStatus) {
  ASSERT_TRUE(processor.effects_supported());
  Run(R"({"action":"init","id":"invert","video_ssrc":7,"effect_handle":"a"})");
  EXPECT_EQ(R"({"effect_handle":"a","status":"initialization_failed"})", recorder.seen.back());
  EXPECT_EQ(1, log.Count("Invalid direction"));

  Run(Init("a"));
  Run(Init("b"));
  Run(Init("c", R"(,"video_index":0)"));
  EXPECT_EQ(R"({"effect_handle":"c","status":"initialized"})", recorder.seen.back());
  Run(Init("a"));
  EXPECT_EQ(1, log.Count("Effect with handle: a already added"));
  EXPECT_EQ(R"({"effect_handle":"a","status":"initialization_failed"})", recorder.seen.back());
  Run(R"({"action":"init","id":"missing","dir":"tx","video_ssrc":7,"effect_handle":"m"})");
  EXPECT_EQ(1, log.Count("Could not find an effect: m"));

  // Chain order a, c (both index 0), b: run one frame and look at frame numbers
  // through each effect's kernel.
  for (const char* h : {"a", "b", "c"}) {
    Run(std::string(R"({"action":"enable","dir":"tx","video_ssrc":7,"video_index":0,"effect_handle":")") + h + "\"}");
  }
  MemFrame frame(10);
  processor.OnVideoFrame(7, &frame);
  processor.SyncWorker();
  EXPECT_EQ(1u, Made(0)->kernel()->frames().size());
  EXPECT_EQ(1u, Made(2)->kernel()->frames().size());

  // After an effect at the largest index, one without an index joins that
  // index's vector, behind it, instead of wrapping to the front.
  Run(R"({"action":"init","id":"invert","dir":"tx","video_ssrc":8,"effect_handle":"x","video_index":2147483647})");
  Run(R"({"action":"init","id":"invert","dir":"tx","video_ssrc":8,"effect_handle":"y"})");
  EXPECT_EQ(1u, processor.index_count(StreamKey(8, 0)));

  // An effect that joins no stream is reported but not kept.
  Run(R"({"action":"init","id":"none","dir":"tx","video_ssrc":7,"effect_handle":"n"})");
  EXPECT_EQ(R"({"effect_handle":"n","status":"initialized"})", recorder.seen.back());
  EXPECT_EQ(1, destroyed.load());
}

TEST_F(MediaProcessorTest, ModifyEnableDisableRemove) {
  Run(Init("a", R"(,"properties":{"level":3})"));
  EXPECT_EQ(3, Made(0)->level_);
  Run(R"({"action":"modify","dir":"tx","id":"other","effect_handle":"a","video_ssrc":7,"properties":{"level":9}})");
  EXPECT_EQ(3, Made(0)->level_);
  EXPECT_EQ(1, log.Count("Cannot find effect with id other"));
  EXPECT_EQ(1, log.Count("Could not find an effect: a"));
  Run(R"({"action":"modify","dir":"tx","id":"invert","effect_handle":"a","video_ssrc":7,"properties":{"level":9}})");
  EXPECT_EQ(9, Made(0)->level_);
  Run(R"({"action":"enable","dir":"rx","effect_handle":"a","video_ssrc":"7"})");
  EXPECT_TRUE(Made(0)->enabled());
  Run(R"({"action":"disable","effect_handle":"a","video_ssrc":7})");
  EXPECT_EQ(1, log.Count("Invalid Direction."));
  EXPECT_TRUE(Made(0)->enabled());

  // A voice-and-video effect: removed from each stream, destroyed with the second.
  Run(R"({"action":"init","id":"both","dir":"rx","voice_ssrc":5,"video_ssrc":7,"effect_handle":"v"})");
  // Found through its voice stream; the named video stream does not exist.
  Run(R"({"action":"modify","dir":"rx","effect_handle":"v","voice_ssrc":5,"video_ssrc":99})");
  EXPECT_EQ(1, log.Count("Cannot get video stream."));
  Run(R"({"action":"remove","dir":"rx","effect_handle":"v","voice_ssrc":5,"video_ssrc":8})");
  EXPECT_EQ(R"({"effect_handle":"v","status":"removed"})", recorder.seen[recorder.seen.size() - 2]);
  EXPECT_EQ(R"({"effect_handle":"v","status":"removal_failed"})", recorder.seen.back());
  EXPECT_EQ(0, destroyed.load());
  Run(R"({"action":"remove","dir":"rx","effect_handle":"v","video_ssrc":7})");
  EXPECT_EQ(R"({"effect_handle":"v","status":"removed"})", recorder.seen.back());
  EXPECT_EQ(1, destroyed.load());
  Run(R"({"action":"remove","dir":"rx","effect_handle":"v","video_ssrc":7})");
  EXPECT_EQ(1, log.Count("Remove effect failed because effect was not found."));
  Run(R"({"action":"remove","effect_handle":"a","video_ssrc":7})");
  EXPECT_EQ(1, log.Count("Remove effect failed due to invalid direction."));

  // A voice-and-video effect initialised without a voice ssrc also joined the
  // voice stream (0, tx), which no remove names: removing it from the video
  // stream it was given destroys it (in either direction), once, and frees
  // its handle. Without a named stream a remove still only disables.
  for (const char* dir : {"tx", "rx"}) {
    SCOPED_TRACE(dir);
    const int before = destroyed.load();
    Run(R"({"action":"init","id":"both","dir":"tx","video_ssrc":7,"effect_handle":"w"})");
    EXPECT_EQ(R"({"effect_handle":"w","status":"initialized"})", recorder.seen.back());
    Run(std::string(R"({"action":"remove","effect_handle":"w","video_ssrc":7,"dir":")") + dir + R"("})");
    EXPECT_EQ(R"({"effect_handle":"w","status":"removed"})", recorder.seen.back());
    EXPECT_EQ(before + 1, destroyed.load());
  }
  Run(R"({"action":"init","id":"both","dir":"tx","video_ssrc":7,"effect_handle":"w"})");
  EXPECT_EQ(R"({"effect_handle":"w","status":"initialized"})", recorder.seen.back());
  Effect* w = made.back();
  const int kept = destroyed.load();
  Run(R"({"action":"enable","dir":"tx","effect_handle":"w"})");
  EXPECT_TRUE(w->enabled());
  Run(R"({"action":"remove","effect_handle":"w","dir":"tx"})");
  EXPECT_EQ(kept, destroyed.load());
  EXPECT_FALSE(w->enabled());
  // The same with the voice stream named and the video stream (0, 0) left out.
  Run(R"({"action":"init","id":"both","dir":"rx","voice_ssrc":5,"effect_handle":"u"})");
  Run(R"({"action":"remove","effect_handle":"u","voice_ssrc":5,"dir":"rx"})");
  EXPECT_EQ(R"({"effect_handle":"u","status":"removed"})", recorder.seen.back());
  EXPECT_EQ(kept + 1, destroyed.load());
  Run(R"({"action":"init","id":"both","dir":"rx","voice_ssrc":5,"effect_handle":"u"})");
  EXPECT_EQ(R"({"effect_handle":"u","status":"initialized"})", recorder.seen.back());

  // Batches: an array runs in order; a number is skipped; unknown actions logged.
  Run(R"([{"action":"query_effects_support"}, 5, {"action":"dance"}, {"action":"manage_resource"}])");
  EXPECT_EQ(R"({"effects_supported":true})", recorder.seen.back());
  EXPECT_EQ(1, log.Count("Skipping message missing action field: 5"));
  EXPECT_EQ(1, log.Count("Effect action not supported: dance"));
  EXPECT_EQ(1, log.Count("ManageResource() json message missing 'properties'."));
  Run(R"("text")");
  EXPECT_EQ(1, log.Count("BatchCommands expected a json object or array, instead received: \"text\""));
}

// Enable and disable without an index move the effect to a new last index
// each time; the indexes they empty do not pile up, and the chain keeps its
// order: the toggled effect runs last, behind one placed at index 0.
TEST_F(MediaProcessorTest, TogglingAnEffectMovesItToTheEnd) {
  Run(Init("a"));
  Run(Init("b"));
  for (int i = 0; i < 200; ++i) {
    Run(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7})");
    Run(R"({"action":"disable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  }
  // a went from 0 up to 401, one index at a time; b stayed at 1: two entries
  // and two runs of emptied indexes (0, and 2 to 400).
  EXPECT_EQ(4u, processor.index_count(StreamKey(7, 0)));
  Run(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  Run(R"({"action":"enable","dir":"tx","effect_handle":"b","video_ssrc":7,"video_index":0})");
  // b held inside its pass: a has not run yet.
  Made(1)->kernel()->Gate();
  MemFrame frame(10);
  processor.OnVideoFrame(7, &frame);
  ASSERT_TRUE(Made(1)->kernel()->WaitForFrames(1));
  EXPECT_TRUE(Made(0)->kernel()->frames().empty());
  Made(1)->kernel()->Release();
  processor.SyncWorker();
  EXPECT_EQ(1u, Made(0)->kernel()->frames().size());
}

// An emptied index counts for the largest one even after the effects above
// it left: an effect moved to the end lands behind it, so one placed there
// later runs before it.
TEST_F(MediaProcessorTest, EmptiedIndexesStillCountForTheEnd) {
  Run(Init("a"));                          // index 0
  Run(Init("d", R"(,"video_index":0)"));   // index 0, behind a
  Run(Init("b"));                          // index 1
  Run(Init("c"));                          // index 2
  for (const char* h : {"a", "d"}) {
    Run(std::string(R"({"action":"enable","dir":"tx","video_ssrc":7,"video_index":0,"effect_handle":")") + h + "\"}");
  }
  Run(R"({"action":"enable","dir":"tx","video_ssrc":7,"video_index":1,"effect_handle":"b"})");
  Run(R"({"action":"modify","dir":"tx","video_ssrc":7,"video_index":0,"effect_handle":"b"})");  // index 1 emptied
  Run(R"({"action":"remove","dir":"tx","video_ssrc":7,"effect_handle":"c"})");
  Run(R"({"action":"modify","dir":"tx","video_ssrc":7,"effect_handle":"d"})");  // to 2, behind the emptied 1
  Run(R"({"action":"init","id":"invert","dir":"tx","video_ssrc":7,"effect_handle":"e","video_index":1})");
  Run(R"({"action":"enable","dir":"tx","video_ssrc":7,"video_index":1,"effect_handle":"e"})");
  // Chain a, b (index 0), e (1), d (2): e held inside its pass, d has not run.
  InvertKernel* e = Made(4)->kernel();
  e->Gate();
  MemFrame frame(10);
  processor.OnVideoFrame(7, &frame);
  ASSERT_TRUE(e->WaitForFrames(1));
  EXPECT_TRUE(Made(1)->kernel()->frames().empty());
  e->Release();
  processor.SyncWorker();
  EXPECT_EQ(1u, Made(1)->kernel()->frames().size());
}

TEST_F(MediaProcessorTest, FramesLagByOneAndStopWhenDisabled) {
  Run(Init("a"));
  MemFrame f0(10);
  processor.OnVideoFrame(7, &f0);
  EXPECT_EQ(10, f0.result());  // not enabled: unchanged, nothing queued
  processor.SyncWorker();
  EXPECT_TRUE(Made(0)->kernel()->frames().empty());

  Run(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  MemFrame f1(10), f2(20), f3(30);
  processor.OnVideoFrame(7, &f1);
  EXPECT_FALSE(f1.written);
  processor.SyncWorker();
  processor.OnVideoFrame(7, &f2);
  EXPECT_EQ(245, f2.result());  // f1's processed picture
  processor.SyncWorker();
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), Made(0)->kernel()->frames());

  MemFrame other(50);
  processor.OnVideoFrame(99, &other);  // unknown ssrc: pool untouched
  Run(R"({"action":"disable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  processor.OnVideoFrame(7, &f3);
  EXPECT_FALSE(f3.written);  // the finished image of f2 is discarded
  Run(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  MemFrame f4(40), f5(60);
  processor.OnVideoFrame(7, &f4);
  EXPECT_FALSE(f4.written);
  processor.SyncWorker();
  processor.OnVideoFrame(7, &f5);
  EXPECT_EQ(215, f5.result());

  base::Message bad;
  bad.id = 1;
  processor.OnMessage(&bad);
  EXPECT_EQ(1, log.Count("Unexpected message id: 1"));
}

TEST_F(MediaProcessorTest, TwoStreamsKeepTheirPicturesApart) {
  Run(Init("a"));
  Run(R"({"action":"init","id":"invert","dir":"tx","video_ssrc":8,"effect_handle":"b"})");
  Run(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  Run(R"({"action":"enable","dir":"tx","effect_handle":"b","video_ssrc":8})");
  int processed_a = 0, processed_b = 0;
  // The shared detectors learn each chain's stream before it runs.
  std::set<uint64_t> detector_streams;
  for (int i = 0; i < 40; ++i) {
    MemFrame a(10), b(200);
    // The detectors are the worker's: looked at only while it is idle.
    processor.OnVideoFrame(7, &a);
    if (i % 3 == 0) {
      processor.SyncWorker();
      detector_streams.insert(factory.hand_pose_detector()->stream());
    }
    processor.OnVideoFrame(8, &b);
    if (i % 2 == 0) {
      processor.SyncWorker();
      detector_streams.insert(factory.hand_pose_detector()->stream());
    }
    ASSERT_TRUE(a.result() == 10 || a.result() == 245) << int(a.result());
    ASSERT_TRUE(b.result() == 200 || b.result() == 55) << int(b.result());
    processed_a += a.result() == 245;
    processed_b += b.result() == 55;
  }
  EXPECT_GT(processed_a, 0);
  EXPECT_GT(processed_b, 0);
  processor.SyncWorker();
  EXPECT_TRUE(detector_streams.count(7) && detector_streams.count(8));
  EXPECT_EQ(factory.static_pose_detector()->stream(), factory.hand_pose_detector()->stream());
}

// A finished image of a stream that sends no more frames (its source ended,
// the page unregistered it) is not kept for it while the other streams'
// frames queue behind it: after the one frame that finds the input slot
// taken, the other stream's frames are processed again.
TEST_F(MediaProcessorTest, AStreamThatStopsLeavesNoFinishedImageInTheWay) {
  Run(Init("a"));
  Run(R"({"action":"init","id":"invert","dir":"tx","video_ssrc":8,"effect_handle":"b"})");
  Run(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  Run(R"({"action":"enable","dir":"tx","effect_handle":"b","video_ssrc":8})");
  MemFrame last(200);
  processor.OnVideoFrame(8, &last);
  processor.SyncWorker();  // 8's finished image waits
  std::vector<int> results;
  for (int i = 0; i < 4; ++i) {
    MemFrame a(10);
    processor.OnVideoFrame(7, &a);
    processor.SyncWorker();
    results.push_back(a.result());
  }
  // Queued; queued behind it, 8's image dropped; then 7's own pictures.
  EXPECT_EQ((std::vector<int>{10, 10, 245, 245}), results);
}

TEST_F(MediaProcessorTest, WorkerQueueStaysBoundedAndShutdownWaitsForTheChain) {
  Run(Init("a"));
  Run(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7})");
  InvertKernel* kernel = Made(0)->kernel();
  for (int i = 0; i < 50; ++i) {
    MemFrame f(static_cast<uint8_t>(i));
    processor.OnVideoFrame(7, &f);
    ASSERT_LE(processor.worker_queue_size(), 3u);
  }
  processor.SyncWorker();
  EXPECT_EQ(1, kernel->max_running());

  // A frame whose chain is still running when the processor shuts down: the
  // shutdown waits for it, then destroys the effect.
  MemFrame x(1), y(2);
  processor.OnVideoFrame(7, &x);
  processor.SyncWorker();
  const size_t passes = kernel->frames().size();
  kernel->Gate();
  processor.OnVideoFrame(7, &y);
  ASSERT_TRUE(kernel->WaitForFrames(passes + 1));
  std::thread stopper([&] { processor.Shutdown(); });
  kernel->Release();
  stopper.join();
  EXPECT_EQ(1, destroyed.load());
}

// A page's life cycle of an effect, over and over, leaves the table as one
// cycle does, for every kind of effect and every way its streams are named:
// the toggles empty indexes, an effect named by one ssrc also sits in a
// stream of ssrc 0, a remove may name a stream the init did not, and a call
// whose participants come and go names a new ssrc every cycle. No log is
// kept: composing every line would take most of the time. What a cycle left
// behind shows from the second cycle on (a kept record or handle a cycle);
// a hundred make it plain, and the long run's flatness is the soak
// benchmark's (bench/soak_bench): ten thousand cycles of each kind took a
// minute under ThreadSanitizer.
TEST(MediaProcessorCycles, EffectCyclesLeaveTheTableAsOneCycleDoes) {
  std::atomic<int> destroyed{0};
  std::vector<InvertEffect*> made;
  CommonEffectFactory factory;
  factory.RegisterEffect("invert", new InvertCreator(kEffectConfigAlways, true, false, &destroyed, &made));
  factory.RegisterEffect("both", new InvertCreator(kEffectConfigAlways, true, true, &destroyed, &made));
  MediaProcessor processor{nullptr, &factory};
  Recorder recorder;
  processor.SignalNotification.connect(&recorder, &Recorder::OnNotify);
  struct Kind {
    const char* name;
    const char* id;
    const char* streams;         // the init's, enable's and disable's
    const char* remove_streams;  // null: the same
    bool new_ssrc;               // 100 + the cycle's number instead of 7
    const char* properties;
  };
  static const Kind kKinds[] = {
      {"video", "invert", R"("video_ssrc":7)", nullptr, false, "{}"},
      {"voice", "pitch_shift", R"("voice_ssrc":3)", nullptr, false, R"({"shift_amounts":[1]})"},
      {"voice and video", "both", R"("voice_ssrc":3,"video_ssrc":7)", nullptr, false, "{}"},
      {"voice and video, video ssrc only", "both", R"("video_ssrc":7)", nullptr, false, "{}"},
      {"voice and video, voice ssrc only", "both", R"("voice_ssrc":3)", nullptr, false, "{}"},
      {"meta effect, video ssrc only", "meta_effect", R"("video_ssrc":7)", nullptr, false, "{}"},
      {"voice and video, video ssrc only, removed by both", "both", R"("video_ssrc":7)",
       R"("voice_ssrc":3,"video_ssrc":7)", false, "{}"},
      {"meta effect, video ssrc only, removed by both", "meta_effect", R"("video_ssrc":7)",
       R"("voice_ssrc":3,"video_ssrc":7)", false, "{}"},
      {"video, a new ssrc each cycle", "invert", R"("video_ssrc":7)", nullptr, true, "{}"},
      {"voice, a new ssrc each cycle", "pitch_shift", R"("voice_ssrc":7)", nullptr, true,
       R"({"shift_amounts":[1]})"},
      {"voice and video, a new ssrc each cycle", "both", R"("voice_ssrc":7,"video_ssrc":7)",
       nullptr, true, "{}"},
  };
  constexpr int kCycles = 100;
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string prefix = std::to_string(&kind - kKinds) + "-";
    // Parsed once; each cycle only gives them a new handle (and ssrc).
    std::vector<Json::Value> cycle;
    for (const char* action : {"init", "enable", "disable", "enable", "disable", "remove"}) {
      const bool remove = std::string(action) == "remove";
      const char* streams = remove && kind.remove_streams != nullptr ? kind.remove_streams
                                                                    : kind.streams;
      cycle.push_back(Parse(std::string(R"({"action":")") + action + R"(","id":")" + kind.id +
                            R"(","dir":"tx",)" + streams + R"(,"properties":)" +
                            kind.properties + "}"));
    }
    MediaProcessor::TableSize once;
    for (int i = 0; i < kCycles; ++i) {
      const std::string handle = prefix + std::to_string(i);
      for (Json::Value& command : cycle) {
        command["effect_handle"] = handle;
        if (kind.new_ssrc) {
          for (const char* key : {"voice_ssrc", "video_ssrc"}) {
            if (command.isMember(key)) command[key] = 100 + i;
          }
        }
        processor.BatchCommands(command);
      }
      const std::string removed = R"({"effect_handle":")" + handle + R"(","status":"removed"})";
      if (std::find(recorder.seen.begin(), recorder.seen.end(), removed) == recorder.seen.end()) {
        ADD_FAILURE() << "cycle " << i << " did not remove " << handle;
        break;
      }
      recorder.seen.clear();
      if (i == 0) once = processor.table_size();
    }
    const MediaProcessor::TableSize after = processor.table_size();
    EXPECT_EQ(once.records, after.records);
    EXPECT_EQ(once.index_entries, after.index_entries);
    EXPECT_EQ(once.handles, after.handles);
  }
  EXPECT_EQ(made.size(), static_cast<size_t>(destroyed.load()));
}

// A stream whose last effect left is dropped; an effect that joins the ssrc
// later starts a record of its own, whose frames count from 0 again, under a
// stream identity of its own: a shared detector that keyed a result on the
// first record's frame 0 must not take it for the new record's.
TEST_F(MediaProcessorTest, ARecordWithoutEffectsGoesAndItsSuccessorIsAnotherStream) {
  struct StreamsSeen : CommonEffectFactory {
    void SetStream(uint64_t stream) override { streams.push_back(stream); }
    std::vector<uint64_t> streams;
  } seen;
  std::vector<InvertEffect*> mine;
  seen.RegisterEffect("invert", new InvertCreator(kEffectConfigAlways, true, false, &destroyed, &mine));
  MediaProcessor own{nullptr, &seen};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    own.BatchCommands(Parse(Init("a")));
    own.BatchCommands(Parse(R"({"action":"enable","dir":"tx","effect_handle":"a","video_ssrc":7,"video_index":0})"));
    EXPECT_EQ(1u, own.table_size().records);
    MemFrame frame(10);
    own.OnVideoFrame(7, &frame);
    own.SyncWorker();
    EXPECT_EQ(std::vector<uint32_t>{0}, mine.back()->kernel()->frames());
    own.BatchCommands(Parse(R"({"action":"remove","dir":"tx","effect_handle":"a","video_ssrc":7})"));
    EXPECT_EQ(0u, own.table_size().records);
  }
  ASSERT_EQ(2u, seen.streams.size());
  EXPECT_EQ(7u, seen.streams[0]);  // a record made before any went: the ssrc itself
  EXPECT_NE(seen.streams[0], seen.streams[1]);
  EXPECT_EQ(7u, seen.streams[1] & 0xffffffffu);
}

// The processor owns a real manager here: "manage_resource" goes through to
// it and every outcome comes back as an "on_load_resource" notification.
TEST(MediaProcessorResources, ManageResourceLoadsDeletesAndReports) {
  TestLog log;
  CommonEffectFactory factory;
  auto* manager = new ResourceManager(nullptr);
  Recorder recorder;
  MediaProcessor processor(manager, &factory);
  processor.SignalNotification.connect(&recorder, &Recorder::OnNotify);
  auto run = [&](const std::string& properties) {
    processor.BatchCommands(Parse(R"({"action":"manage_resource","properties":)" + properties + "}"));
  };
  auto stored = [&](const std::string& key) {
    ResourceLock lock;
    manager->GetResource(key, &lock);
    return lock.resource() != nullptr;
  };
  auto notice = [](const std::string& key, bool ok, bool already) {
    return std::string(R"({"on_load_resource":{"already_loaded":)") + (already ? "true" : "false") +
           R"(,"key":")" + key + R"(","load_success":)" + (ok ? "true" : "false") + "}}";
  };

  EffectImage image;
  image.CreateCleared(3, 2);
  std::string png, base64;
  ASSERT_TRUE(EncodePng(&image, &png));
  base::Base64::EncodeFromArray(png.data(), png.size(), &base64);
  const std::string uri = "data:image/png;base64," + base64;

  run(R"({"load_resource":{"key":"k","data_uri":")" + uri + R"("}})");
  EXPECT_EQ(notice("k", true, false), recorder.seen.back());
  EXPECT_TRUE(stored("k"));
  run(R"({"load_resource":{"key":"k","data_uri":")" + uri + R"("}})");
  EXPECT_EQ(notice("k", true, true), recorder.seen.back());
  EXPECT_EQ(1, log.Count("LoadResource(): Skipping reload; we already have a resource with key 'k' "
                         "and reload is false."));
  run(R"({"load_resource":{"key":"bad","data_uri":"data:image/png;base64,AAAA"}})");
  EXPECT_EQ(notice("bad", false, false), recorder.seen.back());

  // Load first, then delete: the key ends up absent.
  run(R"({"load_resource":{"key":"j","data_uri":")" + uri + R"("},"delete_resource":"j"})");
  EXPECT_EQ(notice("j", true, false), recorder.seen.back());
  EXPECT_FALSE(stored("j"));

  // Deleting notifies nobody; a missing key is only logged.
  const size_t notices = recorder.seen.size();
  run(R"({"delete_resource":"k"})");
  EXPECT_FALSE(stored("k"));
  log.Clear();
  run(R"({"delete_resource":"k"})");
  EXPECT_EQ(notices, recorder.seen.size());
  EXPECT_EQ(1, log.Count("Resource was requested, but not found: k"));

  // No loader factory: the server load is only logged, and nothing follows.
  const size_t before_remote = recorder.seen.size();
  run(R"({"load_resource":{"key":"r","host":"h","path":"/p.png","type":"image"}})");
  EXPECT_EQ(1, log.Count("Aborting because we can't create a ResourceLoader."));
  EXPECT_EQ(before_remote, recorder.seen.size());
  EXPECT_EQ(0, log.Count("has no resource manager"));
  // The processor deletes the manager with itself (the leak checker holds it to that).
}

// A voice engine hands frames in on its own thread while the page modifies,
// disables and enables the voice effects: the voice lock keeps the two apart.
TEST(MediaProcessorVoice, FramesFromAnotherThreadDuringModify) {
  CommonEffectFactory factory;
  auto* manager = new ResourceManager(nullptr);
  MediaProcessor processor(manager, &factory);
  std::vector<int16_t> tone(1600);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 40) * 300 - 6000);
  ASSERT_TRUE(manager->AddResource(new AudioResource("tone", tone.data(), 1600, 16000)));
  std::atomic<int> reports{0};
  struct Counter : base::has_slots {
    explicit Counter(std::atomic<int>* n) : count(n) {}
    void OnNotify(const Json::Value& v) {
      if (v.isMember("play_finished")) ++*count;
    }
    std::atomic<int>* count;
  } counter(&reports);
  processor.SignalNotification.connect(&counter, &Counter::OnNotify);
  auto command = [&](const std::string& action, const std::string& handle, const std::string& id,
                     int index, const std::string& properties) {
    std::string text = R"({"action":")" + action + R"(","id":")" + id +
                       R"(","dir":"tx","voice_ssrc":3,"voice_index":)" + std::to_string(index) +
                       R"(,"effect_handle":")" + handle + "\"";
    if (!properties.empty()) text += R"(,"properties":)" + properties;
    processor.BatchCommands(Parse(text + "}"));
  };
  command("init", "p", "pitch_shift", 0, R"({"shift_amounts":[1]})");
  command("init", "m", "play_audio", 1, R"({"resource":{"key":"tone"},"loop":true})");
  command("enable", "p", "pitch_shift", 0, "");
  command("enable", "m", "play_audio", 1, "");

  std::atomic<bool> done{false};
  std::atomic<int> frames{0};
  std::thread voice([&] {
    std::vector<int16_t> samples(320);
    while (!done.load() || frames.load() < 200) {
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 50);
      VoiceFrame frame{samples.data(), 160, 16000, (frames.load() & 1) != 0};
      processor.OnVoiceFrame(3, 2, &frame);
      ++frames;
    }
  });
  for (int i = 0; i < 200; ++i) {
    command("modify", "p", "pitch_shift", 0,
            i % 2 ? R"({"shift_amounts":[0.5,-1]})" : R"({"shift_amounts":[1]})");
    command("modify", "m", "play_audio", 1,
            std::string(R"({"volume":)") + (i % 3 ? "0.7" : "1.5") + R"(,"get_info":true})");
    if (i % 20 == 10) command("disable", "m", "play_audio", 1, "");
    if (i % 20 == 15) command("enable", "m", "play_audio", 1, "");
    std::this_thread::yield();
  }
  done = true;
  voice.join();
  EXPECT_GE(frames.load(), 200);
  // 100 ms clips looped in 10 ms frames: reports came from the voice thread.
  EXPECT_GT(reports.load(), 0);
}

}  // namespace
}  // namespace effects
