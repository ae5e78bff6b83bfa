// End-to-end: the real module in the browser stand-in, driven by page
// messages. Effects that change frames are test effects registered in the
// instance's factory; the module's own catalogue is used as it stands.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Kernel/common/models/realfacemodels.h"
#include "base/base64.h"
#include "effects/face/tessarofacedetector.h"
#include "effects/testeffects.h"
#include "host/browserhost.h"
#include "host/facescene.h"
#include "host/pngfile.h"
#include "host/scriptrunner.h"
#include "plugin/logsinkstream.h"
#include "plugin/plugin.h"
#include "plugin/videoframe.h"

namespace host {
namespace {

// How long a wait for the module's result may take before it fails: far
// above the normal time (milliseconds), for a loaded machine where 10 s
// could pass (sanitizer builds' tests side by side).
constexpr int64_t kSessionDeadlineMs = 120000;

using effects::EffectsPluginInstance;
using effects::InvertCreator;

Rgba Inverted(Rgba c) { return Rgba{uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b), c.a}; }

HostFrame InvertedFrame(const HostFrame& f) {
  HostFrame out = f;
  for (Rgba& c : out.pixels) c = Inverted(c);
  return out;
}

class PageSession : public ::testing::Test {
 protected:
  PageSession() : runner_(&host_, &out_, &err_) {
    runner_.set_timeout_ms(kSessionDeadlineMs);
    EXPECT_TRUE(host_.StartModule(pp::CreateModule()));
    instance()->effect_factory()->RegisterEffect(
        "test_invert", new InvertCreator(effects::kEffectConfigAlways, true, false, &destroyed_, &made_));
  }
  ~PageSession() override { host_.StopModule(); }

  EffectsPluginInstance* instance() { return static_cast<EffectsPluginInstance*>(host_.instance()); }
  // Runs script lines; every line must hold.
  void Script(const std::string& lines) {
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
      ASSERT_TRUE(runner_.RunLine(line)) << err_.str();
    }
  }
  std::string Effect(const std::string& action, const std::string& handle, uint32_t ssrc,
                     const std::string& extra = "") {
    return R"({"message_type":"effect","action":")" + action +
           R"(","id":"test_invert","dir":"tx","effect_handle":")" + handle +
           R"(","video_ssrc":)" + std::to_string(ssrc) + extra + "}";
  }
  bool WaitForFrames(const std::string& sink, size_t n) {
    return host_.loop().RunUntil([&] { return host_.mem_sink(sink).frames.size() >= n; }, kSessionDeadlineMs);
  }

  BrowserHost host_;
  std::ostringstream out_, err_;
  ScriptRunner runner_;
  std::atomic<int> destroyed_{0};
  std::vector<effects::InvertEffect*> made_;
};

TEST_F(PageSession, GetInfoAnswersExactly) {
  host_.page().TakeAll();
  host_.SendPageMessage(pp::Var(R"({"message_type":"get_info"})"));
  std::vector<std::string> replies = host_.page().TakeAll();
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ("{\"message_type\":\"info\",\"version\":11}\n", replies[0]);
}

TEST_F(PageSession, TheInstancesFaceDetectorMakesTheFaceEffectsSupported) {
  const std::vector<std::string> names = instance()->effect_factory()->GetSupportedEffects();
  for (const char* name : {"auto_bcs", "blur_face", "crop_face", "detect_face_test", "face_data",
                           "face_overlay", "overlay", "skin_detect", "static_overlay"}) {
    EXPECT_EQ(1, std::count(names.begin(), names.end(), name)) << name;
  }
  EXPECT_NE(nullptr, dynamic_cast<effects::TessaroFaceDetector*>(
                         instance()->effect_factory()->face_detector()));
}

TEST_F(PageSession, EveryProtocolErrorFollowsItsLogLine) {
  std::string deep = R"({"message_type":"get_info","x":)" + std::string(5000, '[') +
                     std::string(5000, ']') + "}";
  struct Row {
    std::string message;
    std::string log;  // empty: no log line
    std::string reply;
  } rows[] = {
      {"", "JSON parse failure: ", R"({"message_type":"error","error_type":"message_parse"})"},
      {"{", "JSON parse failure: {", R"({"message_type":"error","error_type":"message_parse"})"},
      {"[1]", "JSON parse failure: [1]", R"({"message_type":"error","error_type":"message_parse"})"},
      {deep, "JSON parse failure: ", R"({"message_type":"error","error_type":"message_parse"})"},
      // Text after the object made the message no JSON, yet the object was
      // acted on (a register, here a reply) and the rest dropped unseen.
      {R"({"message_type":"get_info"}x)", "JSON parse failure: {",
       R"({"message_type":"error","error_type":"message_parse"})"},
      {R"({"message_type":"get_info"}{"message_type":"get_info"})", "JSON parse failure: {",
       R"({"message_type":"error","error_type":"message_parse"})"},
      {std::string(R"({"message_type":"get_info"})") + '\0' + "x", "JSON parse failure: {",
       R"({"message_type":"error","error_type":"message_parse"})"},
      // White space and comments stay as welcome there as elsewhere.
      {"{\"message_type\":\"get_info\"} // c\r\n /* d */ \t", "", R"({"message_type":"info","version":11})"},
      {R"({"a":1})", "Message missing 'message_type'", R"({"message_type":"error","error_type":"no_message_type"})"},
      {R"({"message_type":[1]})", "Message missing 'message_type'", R"({"message_type":"error","error_type":"no_message_type"})"},
      {R"({"message_type":5})", "", R"({"message_type":"error","error_type":"unknown_message_type"})"},
      {R"({"message_type":"register","src_url":"a","dest_url":"b","ssrc":-1})",
       "JSON parse failure in register message.", R"({"message_type":"error","error_type":"register_message_parse"})"},
      {R"({"message_type":"register","src_url":"a","dest_url":"b","ssrc":4294967296})",
       "JSON parse failure in register message.", R"({"message_type":"error","error_type":"register_message_parse"})"},
      {R"({"message_type":"register","src_url":{},"dest_url":"b","ssrc":1})",
       "JSON parse failure in register message.", R"({"message_type":"error","error_type":"register_message_parse"})"},
      {R"({"message_type":"unregister"})", "JSON parse failure in unregister message.",
       R"({"message_type":"error","error_type":"unregister_message_parse"})"},
      {R"({"message_type":"unregister","ssrc":"12"})", "ssrc=12 not found in unregister message.",
       R"({"message_type":"error","error_type":"unregister_unknown_ssrc"})"},
      {R"({"message_type":"register","src_url":"gen:8x8","dest_url":"bogus:1","ssrc":5})",
       "Video destination open failed (result=-4)",
       R"({"message_type":"error","error_type":"stream_dest_failed","ssrc":5,"result":-4})"},
      {R"({"message_type":"register","src_url":"nowhere","dest_url":"null:","ssrc":6})",
       "Video source open failed (result=-4)",
       R"({"message_type":"error","error_type":"stream_src_failed","ssrc":6,"result":-4})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message.substr(0, 80));
    host_.page().TakeAll();
    runner_.RunLine("@run 0");
    host_.SendPageMessage(pp::Var(row.message));
    if (!row.log.empty()) {
      EXPECT_TRUE(runner_.RunLine("@expect_log " + row.log)) << err_.str();
    }
    EXPECT_TRUE(runner_.RunLine("@expect " + row.reply)) << err_.str();
    EXPECT_TRUE(runner_.RunLine("@expect_none")) << err_.str();
  }
  // A var that is not a string counts as empty text.
  host_.SendPageMessage(pp::Var(int32_t{5}));
  EXPECT_TRUE(runner_.RunLine(R"(@expect {"message_type":"error","error_type":"message_parse"})"));
  Script("{\"message_type\":\"get_info\"}\n@expect {\"message_type\":\"info\",\"version\":11}");
}

// Frames of a format the module does not know come from a test's source:
// a gen: source takes format=0 or 1 alone.
TEST_F(PageSession, FrameFormatErrorAndFrameRequestError) {
  for (uint32_t i = 0; i < 5; ++i) host_.mem_source("odd").Push(MakePlatformFrame(GeneratedFrame(4, 4, i), 9, 0));
  Script(R"({"message_type":"register","src_url":"mem:odd","dest_url":"mem:o","ssrc":4})"
         "\n@expect {\"message_type\":\"register_success\",\"ssrc\":4}\n" +
         Effect("init", "h", 4) + "\n" + Effect("enable", "h", 4) +
         "\n@frames 1\n@expect_log Unknown Pepper frame format: 9\n"
         "@expect {\"message_type\":\"error\",\"error_type\":\"unknown_frame_format\"}\n"
         "{\"message_type\":\"unregister\",\"ssrc\":4}\n@drain\n"
         R"({"message_type":"register","src_url":"gen:4x4;fail_at=1;fail=-2","dest_url":"null:","ssrc":9})"
         "\n@expect {\"message_type\":\"register_success\",\"ssrc\":9}\n"
         "@expect_log Get frame failed (result=-2)\n"
         R"(@expect_text {"error_type":"get_frame","message_type":"error","result":-2,"ssrc":9})");
}

TEST_F(PageSession, FramesPassUnchangedThenThroughTheEffectWithOneFrameLag) {
  Script(R"({"message_type":"register","src_url":"gen:6x4;fps=200;pad=12","dest_url":"mem:out","ssrc":1})"
         "\n@expect {\"message_type\":\"register_success\",\"ssrc\":1}\n"
         "@frames 5\n" + Effect("init", "h1", 1));
  size_t before_enable = host_.mem_sink("out").frames.size();
  for (size_t i = 0; i < before_enable; ++i) {
    ASSERT_EQ(GeneratedFrame(6, 4, uint32_t(i)), host_.mem_sink("out").frames[i]) << i;
  }
  Script(Effect("enable", "h1", 1));
  // Frames keep coming until one carries the effect's result.
  auto inverted_seen = [&] {
    const auto& got = host_.mem_sink("out").frames;
    for (size_t i = before_enable; i < got.size(); ++i) {
      if (!(got[i] == GeneratedFrame(6, 4, uint32_t(i)))) return true;
    }
    return false;
  };
  ASSERT_TRUE(host_.loop().RunUntil(inverted_seen, kSessionDeadlineMs));
  Script(R"({"message_type":"unregister","ssrc":1})");
  const auto& frames = host_.mem_sink("out").frames;
  // After enabling: each frame is its own picture unchanged, or the inverted
  // picture of an earlier frame; the first one after enabling is unchanged.
  int processed = 0;
  for (size_t i = before_enable; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    if (frames[i] == GeneratedFrame(6, 4, uint32_t(i))) continue;
    bool earlier = false;
    for (size_t j = before_enable; j < i && !earlier; ++j) {
      earlier = frames[i] == InvertedFrame(GeneratedFrame(6, 4, uint32_t(j)));
    }
    ASSERT_TRUE(earlier);
    ++processed;
  }
  EXPECT_EQ(GeneratedFrame(6, 4, uint32_t(before_enable)), frames[before_enable]);
  EXPECT_GT(processed, 0);

  // Disable: frames pass unchanged again; remove destroys the effect.
  Script(R"({"message_type":"register","src_url":"gen:6x4","dest_url":"mem:one","ssrc":1})"
         "\n@expect {\"message_type\":\"register_success\",\"ssrc\":1}\n"
         R"({"message_type":"register","src_url":"gen:6x4","dest_url":"mem:two","ssrc":1})"
         "\n@expect {\"message_type\":\"register_success\",\"ssrc\":1}\n" +
         Effect("disable", "h1", 1) + "\n@frames 3");
  size_t mark = host_.mem_sink("two").frames.size();
  ASSERT_TRUE(WaitForFrames("two", mark + 5));
  for (size_t i = mark; i < mark + 5; ++i) {
    EXPECT_EQ(GeneratedFrame(6, 4, uint32_t(i)), host_.mem_sink("two").frames[i]) << i;
  }
  Script(Effect("remove", "h1", 1));
  EXPECT_EQ(1, destroyed_.load());

  // Unregister removes the earlier stream of ssrc 1 only; the later runs on.
  Script(R"({"message_type":"unregister","ssrc":1})");
  EXPECT_EQ(1u, instance()->stream_count());
  size_t two = host_.mem_sink("two").frames.size();
  EXPECT_TRUE(WaitForFrames("two", two + 3));
  Script(R"({"message_type":"unregister","ssrc":1})");
  EXPECT_EQ(0u, instance()->stream_count());
}

TEST_F(PageSession, ProfileReportReachesThePageAsLogLines) {
  Script(R"({"message_type":"register","src_url":"gen:4x4","dest_url":"null:","ssrc":3})"
         "\n@expect {\"message_type\":\"register_success\",\"ssrc\":3}\n@frames 3\n{\"message_type\":\"profile_report\"}\n"
         "@expect_log === Profile report \n@expect_log GetFrame\n"
         "@expect_log === End profile report ===\n@expect_none");
}

TEST_F(PageSession, TwoStreamsKeepTheirFramesApart) {
  Script(R"({"message_type":"register","src_url":"gen:8x2","dest_url":"mem:a","ssrc":10})"
         "\n" R"({"message_type":"register","src_url":"gen:3x5","dest_url":"mem:b","ssrc":20})"
         "\n" + Effect("init", "a", 10) + "\n" + Effect("init", "b", 20) + "\n" +
         Effect("enable", "a", 10) + "\n" + Effect("enable", "b", 20));
  // Run until each stream has shown a processed frame (and 60 frames each).
  auto processed_in = [&](const char* sink, int w, int h) {
    for (const HostFrame& f : host_.mem_sink(sink).frames) {
      if (f.width != w || f.height != h) return true;  // a mix-up ends the wait; checked below
      for (uint32_t j = 0; j < 2000; ++j) {
        if (f == InvertedFrame(GeneratedFrame(w, h, j))) return true;
        if (f == GeneratedFrame(w, h, j)) break;
      }
    }
    return false;
  };
  ASSERT_TRUE(host_.loop().RunUntil(
      [&] {
        return host_.mem_sink("a").frames.size() >= 60 && host_.mem_sink("b").frames.size() >= 60 &&
               processed_in("a", 8, 2) && processed_in("b", 3, 5);
      },
      kSessionDeadlineMs));
  Script("{\"message_type\":\"unregister\",\"ssrc\":10}\n{\"message_type\":\"unregister\",\"ssrc\":20}");
  int processed = 0;
  for (const auto& [sink, w, h] : {std::tuple{"a", 8, 2}, std::tuple{"b", 3, 5}}) {
    for (const HostFrame& f : host_.mem_sink(sink).frames) {
      ASSERT_EQ(w, f.width) << sink;
      ASSERT_EQ(h, f.height) << sink;
      bool known = false;
      for (uint32_t j = 0; j < 5000 && !known; ++j) {
        HostFrame g = GeneratedFrame(w, h, j);
        known = f == g || f == InvertedFrame(g);
        processed += f == InvertedFrame(g);
      }
      ASSERT_TRUE(known) << sink;
    }
  }
  EXPECT_GT(processed, 0);
  for (effects::InvertEffect* effect : made_) EXPECT_EQ(1, effect->kernel()->max_running());
  // (Each kernel ran, one frame at a time: the worker never overlaps two frames.)
}

TEST_F(PageSession, BadInputNeverStopsTheModule) {
  std::mt19937 random(1234);
  std::vector<std::string> inputs = {
      std::string(3000, '{'),
      std::string(100000, '['),
      R"({"message_type":"register","src_url":"gen:4x4","dest_url":"null:","ssrc":1e400})",
      R"({"message_type":"register","src_url":"gen:99999999x99999999","dest_url":"null:","ssrc":1})",
      R"({"message_type":"unregister","ssrc":-1e308})",
      R"({"message_type":"effect","action":"init","id":"test_invert","dir":"tx","video_ssrc":1e30,"video_index":1e30,"effect_handle":[]})",
      R"({"message_type":"effect","action":"init","id":{},"dir":7,"effect_handle":{},"properties":[1,2]})",
      R"({"message_type":"effect","action":["init"]})",
      R"({"message_type":"effect","action":"remove","dir":"rx","voice_ssrc":"x","video_ssrc":true})",
      R"({"message_type":"effect","action":"manage_resource","properties":{"load_resource":5}})",
      R"({"message_type":true})",
      "\"just a string\"",
      "1e999999",
      R"({"message_type":"get_info","a":"\ud800"})",
  };
  for (int i = 0; i < 200; ++i) {
    std::string bytes(random() % 64, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    inputs.push_back(bytes);
  }
  for (const std::string& input : inputs) {
    host_.SendPageMessage(pp::Var(input));
    host_.loop().RunReady();
  }
  host_.page().TakeAll();
  Script("{\"message_type\":\"get_info\"}\n@expect {\"message_type\":\"info\",\"version\":11}");
}

}  // namespace
}  // namespace host

namespace host {
namespace {

struct FrameWrapper : effects::VideoFrame {
  using effects::VideoFrame::VideoFrame;
};

TEST_F(PageSession, VideoFrameCopiesBothFormatsAndWritesBackFormatZero) {
  // One pixel, bytes s0..s3 = 1, 2, 3, 4, in each format, with row padding.
  for (int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    pp::ImageData data = pp::ImageData::CreateForBrowser(format, pp::Size(2, 2), 12);
    uint8_t* p = static_cast<uint8_t*>(data.data());
    for (int y = 0; y < 2; ++y) {
      for (int i = 0; i < 12; ++i) p[y * 12 + i] = static_cast<uint8_t>(i < 8 ? (i % 4) + 1 : 0xEE);
    }
    pp::VideoFrame_Private frame(data, 1.5);
    FrameWrapper wrapper(instance(), frame);
    effects::EffectImage image;
    wrapper.CopyToEffectImage(&image);
    ASSERT_EQ(2, image.width());
    EXPECT_EQ(effects::ALPHA_PREMULTIPLIED, image.alpha_state());
    const uint8_t want[2][4] = {{4, 3, 2, 1}, {2, 3, 4, 1}};
    for (int i = 0; i < 16; ++i) ASSERT_EQ(want[format][i % 4], image.data()[i]) << i;

    wrapper.CopyFromEffectImage(&image);
    const pp::ImageData& out = frame.image_data();
    EXPECT_EQ(format == 0, out.SameAs(data));  // format 1 gets a new format 0 image
    EXPECT_EQ(0, out.format());
    EXPECT_EQ(1.5, frame.timestamp());
    const uint8_t* q = static_cast<const uint8_t*>(out.data());
    const uint8_t back[2][4] = {{1, 2, 3, 4}, {1, 4, 3, 2}};
    for (int y = 0; y < 2; ++y) {
      for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(back[format][i % 4], q[y * out.stride() + i]);
      }
    }
    if (format == 0) {
      EXPECT_EQ(0xEE, q[8]);  // padding neither read nor written
    }

    image.Create(3, 1);  // a size change: a new image data of the new size
    wrapper.CopyFromEffectImage(&image);
    EXPECT_EQ(3, frame.image_data().size().width());
    EXPECT_EQ(1, frame.image_data().size().height());
  }
  // A frame without image data takes an image of no pixels as it is: the
  // sizes and the format match, so no image data is made.
  pp::VideoFrame_Private bare(pp::ImageData(), 2.5);
  FrameWrapper wrapper(instance(), bare);
  effects::EffectImage none;
  wrapper.CopyFromEffectImage(&none);
  EXPECT_TRUE(bare.image_data().is_null());
}

// The pool's images go from stream to stream: a frame whose pixels cannot be
// copied in (a format the module does not know, a size the image refuses)
// left the image holding an earlier frame's picture, another stream's as
// well, or a new buffer's never-set bytes, and that went out as this
// frame's result. Such an image holds zeros, at whatever size it has.
TEST_F(PageSession, AFrameThatCannotBeCopiedInLeavesNoEarlierPicture) {
  struct Row {
    const char* name;
    int32_t format;
    int width, height;
    int want_width;  // the image's size afterwards
  } rows[] = {
      {"unknown format, same size", 9, 2, 2, 2},
      {"unknown format, a new buffer", 9, 40, 30, 40},
      {"size refused", 0, 0, 0, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    effects::EffectImage image;
    pp::ImageData seen = pp::ImageData::CreateForBrowser(0, pp::Size(2, 2), 8);
    std::fill_n(static_cast<uint8_t*>(seen.data()), 16, uint8_t{0x5A});
    pp::VideoFrame_Private earlier(seen, 1.0);
    FrameWrapper(instance(), earlier).CopyToEffectImage(&image);
    ASSERT_EQ(0x5A, image.data()[0]);

    pp::VideoFrame_Private frame(
        pp::ImageData::CreateForBrowser(row.format, pp::Size(row.width, row.height), row.width * 4), 2.0);
    FrameWrapper(instance(), frame).CopyToEffectImage(&image);
    ASSERT_EQ(row.want_width, image.width());
    int set = 0;
    for (int i = 0; i < image.width() * image.height() * 4; ++i) set += image.data()[i] != 0;
    EXPECT_EQ(0, set);
  }
}

TEST_F(PageSession, LogSinkPostsWholeLinesUntilClosed) {
  effects::LogSinkStream sink(instance());
  host_.page().TakeAll();
  size_t written = 0;
  EXPECT_EQ(base::SR_SUCCESS, sink.Write("a line\n", 7, &written, nullptr));
  EXPECT_EQ(7u, written);
  std::vector<std::string> posted = host_.page().TakeAll();
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ("{\"message\":\"a line\\n\",\"message_type\":\"log\"}\n", posted[0]);
  char buffer[4];
  EXPECT_EQ(base::SR_ERROR, sink.Read(buffer, 4, nullptr, nullptr));
  sink.Close();
  EXPECT_EQ(base::SS_CLOSED, sink.GetState());
  EXPECT_EQ(base::SR_EOS, sink.Write("x", 1, &written, nullptr));
  EXPECT_TRUE(host_.page().TakeAll().empty());
}

TEST_F(PageSession, TeardownWhileFramesAndChainsAreInFlight) {
  Script(R"({"message_type":"register","src_url":"gen:64x48","dest_url":"mem:t","ssrc":1})"
         "\n" + Effect("init", "t", 1) + "\n" + Effect("enable", "t", 1) + "\n@frames 10");
  host_.StopModule();  // streams close, the worker stops, then the effect goes
  EXPECT_EQ(1, destroyed_.load());
  host_.loop().RunFor(20);  // late callbacks of the closed streams do nothing
  EXPECT_EQ(nullptr, host_.instance());
}

// A page loading pictures through "manage_resource", inline as a data URI and
// from the host's URL root. The module answers nothing itself: the outcome
// shows in the log lines the page receives and on the processor's
// notifications, and the "swap" effect puts the loaded picture into a stream.
class ResourceSession : public ::testing::Test {
 protected:
  class Notices : public base::has_slots {
   public:
    void OnNotify(const Json::Value& v) {
      if (v.isMember("on_load_resource")) seen.push_back(v["on_load_resource"]);
    }
    std::vector<Json::Value> seen;
  };

  ResourceSession()
      : root_(std::filesystem::path(::testing::TempDir()) /
              ("me_resources_" + std::to_string(getpid()))),
        host_((std::filesystem::create_directories(root_ / "pics"), root_.string())),
        runner_(&host_, &out_, &err_) {
    runner_.set_timeout_ms(kSessionDeadlineMs);
    picture_.width = 8;
    picture_.height = 4;
    for (int i = 0; i < 32; ++i) {
      picture_.pixels.push_back(Rgba{uint8_t(i * 7), uint8_t(255 - i * 5), uint8_t(i * 3 + 40), 255});
    }
    EXPECT_TRUE(WritePngFile((root_ / "pics" / "sun.png").string(), picture_));
    EXPECT_TRUE(host_.StartModule(pp::CreateModule()));
    instance()->media_processor()->SignalNotification.connect(&notices_, &Notices::OnNotify);
  }
  ~ResourceSession() override {
    host_.StopModule();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  EffectsPluginInstance* instance() { return static_cast<EffectsPluginInstance*>(host_.instance()); }
  void Manage(const std::string& properties) {
    host_.SendPageMessage(pp::Var(R"({"message_type":"effect","action":"manage_resource","properties":)" +
                                  properties + "}"));
  }
  // The next load outcome, as "key:ok|fail[:already]"; "none" after the deadline.
  std::string NextNotice() {
    const size_t n = taken_ + 1;
    if (!host_.loop().RunUntil([&] { return notices_.seen.size() >= n; }, kSessionDeadlineMs)) return "none";
    const Json::Value& v = notices_.seen[taken_++];
    return v["key"].asString() + (v["load_success"].asBool() ? ":ok" : ":fail") +
           (v["already_loaded"].asBool() ? ":already" : "");
  }
  bool ExpectLog(const std::string& text) {
    const bool ok = runner_.RunLine("@expect_log " + text);
    EXPECT_TRUE(ok) << err_.str();
    return ok;
  }
  std::string DataUri() {
    std::ifstream file(root_ / "pics" / "sun.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string base64;
    base::Base64::EncodeFromArray(bytes.data(), bytes.size(), &base64);
    return "data:image/png;base64," + base64;
  }

  std::filesystem::path root_;
  BrowserHost host_;
  std::ostringstream out_, err_;
  ScriptRunner runner_;
  Notices notices_;
  size_t taken_ = 0;
  HostFrame picture_;
};

TEST_F(ResourceSession, DataUriAndUrlLoadsReachTheEngine) {
  const std::string skipping = "LoadResource(): Skipping reload; we already have a resource with key '";
  runner_.RunLine("@drain");
  Manage(R"({"load_resource":{"key":"inline","data_uri":")" + DataUri() + R"("}})");
  EXPECT_EQ("inline:ok", NextNotice());
  Manage(R"({"load_resource":{"key":"inline","data_uri":"data:image/png;base64,AAAA"}})");
  ExpectLog(skipping + "inline' and reload is false.");
  EXPECT_EQ("inline:ok:already", NextNotice());
  Manage(R"({"load_resource":{"key":"inline","reload":true,"data_uri":")" + DataUri() + R"("}})");
  ExpectLog("Replacing existing resource: inline");
  EXPECT_EQ("inline:ok", NextNotice());
  Manage(R"({"load_resource":{"key":"broken","data_uri":"data:image/png;base64,AAAA"}})");
  ExpectLog("Cannot load a resource with an invalid data uri.");
  EXPECT_EQ("broken:fail", NextNotice());

  // From the URL root: the loader completes on a later turn of the main loop.
  Manage(R"({"load_resource":{"key":"url","host":"localhost","path":"/pics/sun.png","type":"image"}})");
  EXPECT_EQ("url:ok", NextNotice());
  Manage(R"({"load_resource":{"key":"url","host":"localhost","path":"/pics/sun.png","type":"image"}})");
  ExpectLog(skipping + "url' and reload is false.");
  EXPECT_EQ("url:ok:already", NextNotice());
  Manage(R"({"load_resource":{"key":"gone","host":"localhost","path":"/pics/none.png","type":"image"}})");
  ExpectLog("Unable to create resource 'gone'.");  // the 404 page is no picture
  EXPECT_EQ("gone:fail", NextNotice());
  Manage(R"({"load_resource":{"key":"odd","host":"localhost","path":"/pics/sun.png","type":"video"}})");
  ExpectLog("Unrecognized resource type: video");
  EXPECT_EQ("odd:fail", NextNotice());

  // Deleting: silent when the key is stored, logged when it is not.
  Manage(R"({"delete_resource":"inline"})");
  Manage(R"({"delete_resource":"inline"})");
  ExpectLog("Resource was requested, but not found: inline");
  Manage("5");
  Manage(R"({"load_resource":{"key":"inline","data_uri":")" + DataUri() + R"("}})");
  EXPECT_EQ("inline:ok", NextNotice());  // stored anew, not "already"
  host_.SendPageMessage(pp::Var(R"({"message_type":"effect","action":"manage_resource"})"));
  ExpectLog("ManageResource() json message missing 'properties'.");
  EXPECT_TRUE(runner_.RunLine("@expect_none")) << err_.str();
  EXPECT_EQ(std::string::npos, out_.str().find("has no resource manager"));
}

TEST_F(ResourceSession, TeardownWithUrlLoadsInFlight) {
  // The loads are still opening when the module goes: the stream manager is
  // destroyed before the loaders, which then must not reach back into it.
  Manage(R"({"load_resource":{"key":"a","host":"localhost","path":"/pics/sun.png","type":"image"}})");
  Manage(R"({"load_resource":{"key":"b","host":"localhost","path":"/pics/sun.png","type":"image"}})");
  host_.StopModule();
  host_.loop().RunReady();  // completions still queued find nothing alive
  EXPECT_TRUE(notices_.seen.empty());
}

TEST_F(ResourceSession, SwapPutsTheUrlLoadedPictureIntoTheStream) {
  Manage(R"({"load_resource":{"key":"url","host":"localhost","path":"/pics/sun.png","type":"image"}})");
  ASSERT_EQ("url:ok", NextNotice());
  for (const char* action : {"init", "enable"}) {
    host_.SendPageMessage(pp::Var(std::string(R"({"message_type":"effect","action":")") + action +
                                  R"(","id":"swap","dir":"tx","effect_handle":"s","video_ssrc":3,)"
                                  R"("properties":{"resource_key":"url"}})"));
  }
  runner_.RunLine(R"({"message_type":"register","src_url":"gen:8x4;fps=200","dest_url":"mem:s","ssrc":3})");
  // The first processed frame leaves as the picture; the ones after it carry
  // the frame swapped in before them. How many pass before the worker's
  // first result depends on the machine's load, so the wait is for the
  // picture itself.
  size_t looked_at = 0;
  bool found = false;
  EXPECT_TRUE(host_.loop().RunUntil(
      [&] {
        const auto& frames = host_.mem_sink("s").frames;
        for (; looked_at < frames.size() && !found; ++looked_at) found = frames[looked_at] == picture_;
        return found;
      },
      kSessionDeadlineMs));
}

// Two streams of different faces fed turn about, so their frame counters are
// equal at every step: the shared face detector keys its results on the
// stream too, so each stream's landmark markers sit on its own face.
TEST_F(PageSession, TwoStreamsWithEqualCountersEachMarkTheirOwnFace) {
  // The rendered faces want the synthetic models (the embedded default is
  // the real-face pair).
  const FaceModelPair synthetic = SyntheticFaceModels();
  ASSERT_TRUE(instance()->face_detector()->SetModels(synthetic.finder.data, synthetic.finder.size,
                                                     synthetic.landmarker.data, synthetic.landmarker.size));
  for (uint32_t ssrc : {1u, 2u}) {
    const std::string effect = R"({"message_type":"effect","id":"detect_face_test","dir":"tx","effect_handle":"d)" +
                               std::to_string(ssrc) + R"(","video_ssrc":)" + std::to_string(ssrc);
    Script(effect + R"(,"action":"init"})" + "\n" + effect + R"(,"action":"enable"})");
    Script(R"({"message_type":"register","src_url":"mem:in)" + std::to_string(ssrc) +
           R"(","dest_url":"mem:out)" + std::to_string(ssrc) + R"(","ssrc":)" + std::to_string(ssrc) + "}");
  }
  SceneClip clips[2] = {{SceneClip::kFace, 320, 240, 1, 100}, {SceneClip::kFace, 320, 240, 2, 100}};
  constexpr uint32_t kFrames = 8;
  for (uint32_t k = 0; k < kFrames; ++k) {
    for (int s = 0; s < 2; ++s) {
      const std::string name = std::to_string(s + 1);
      host_.mem_source("in" + name).Push(MakePlatformFrame(clips[s].Frame(k), 0, 0));
      ASSERT_TRUE(WaitForFrames("out" + name, k + 1)) << "stream " << name << " frame " << k;
      instance()->media_processor()->SyncWorker();
    }
  }
  auto green = [](const HostFrame& f, double x, double y) {
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    return ix >= 0 && iy >= 0 && ix < f.width && iy < f.height && f.at(ix, iy) == Rgba{0, 255, 0, 255};
  };
  for (int s = 0; s < 2; ++s) {
    const auto& frames = host_.mem_sink("out" + std::to_string(s + 1)).frames;
    int marked = 0;
    for (uint32_t j = 0; j < frames.size(); ++j) {
      // The j-th frame out carries the chain's result for input j or, one
      // frame late, j - 1.
      bool own = false, other = false;
      for (uint32_t m = j > 0 ? j - 1 : 0; m <= j && m < kFrames; ++m) {
        const FaceSceneTruth mine = clips[s].FaceTruth(m), theirs = clips[1 - s].FaceTruth(m);
        own = own || green(frames[j], mine.landmarks[12][0], mine.landmarks[12][1]);
        for (int dy = -6; dy <= 6; ++dy) {
          for (int dx = -6; dx <= 6; ++dx) {
            other = other || green(frames[j], theirs.landmarks[12][0] + dx, theirs.landmarks[12][1] + dy);
          }
        }
      }
      EXPECT_FALSE(other) << "stream " << s + 1 << " frame " << j << " marks the other stream's face";
      marked += own;
    }
    // Measured 5 of 8 frames marked on each stream (the finder has the face
    // on every frame of either clip alone); the others leave as they came.
    EXPECT_GE(marked, 5) << "stream " << s + 1;
  }
}

}  // namespace
}  // namespace host
