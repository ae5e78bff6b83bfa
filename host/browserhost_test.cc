#include "host/browserhost.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/scriptrunner.h"
#include "host/y4mfile.h"
#include "platform/pp/completion_callback.h"
#include "platform/pp/instance.h"
#include "platform/pp/module.h"
#include "platform/pp/url_loader.h"
#include "platform/pp/video_source_private.h"
#include "yuv/convert_from_i420.h"

namespace host {
namespace {

// A module that echoes each page message back and, on "src dst", runs one
// pass-through stream from src to dst.
class EchoInstance : public pp::Instance {
 public:
  explicit EchoInstance(PP_Instance id) : pp::Instance(id), factory_(this) {}

  void HandleMessage(const pp::Var& message) override {
    std::string text = message.AsString();
    size_t space = text.find(' ');
    if (space != std::string::npos && text[0] != '{') {
      source_ = pp::VideoSource_Private(this);
      destination_ = pp::VideoDestination_Private(this);
      destination_.Open(text.substr(space + 1), factory_.NewCallback(&EchoInstance::OnDest,
                                                                     text.substr(0, space)));
      return;
    }
    PostMessage(pp::Var(text + "\n"));
  }

 private:
  void OnDest(int32_t result, const std::string& src) {
    PostMessage(pp::Var("{\"message_type\":\"dest\",\"result\":" + std::to_string(result) + "}\n"));
    if (result == PP_OK) source_.Open(src, factory_.NewCallback(&EchoInstance::OnSource));
  }
  void OnSource(int32_t result) {
    PostMessage(pp::Var("{\"message_type\":\"src\",\"result\":" + std::to_string(result) + "}\n"));
    if (result == PP_OK) Next();
  }
  void Next() { source_.GetFrame(factory_.NewCallbackWithOutput(&EchoInstance::OnFrame)); }
  void OnFrame(int32_t result, pp::VideoFrame_Private frame) {
    if (result != PP_OK) {
      PostMessage(pp::Var("{\"message_type\":\"frame_error\",\"result\":" +
                          std::to_string(result) + "}\n"));
      return;
    }
    destination_.PutFrame(frame);
    Next();
  }

  pp::CompletionCallbackFactory<EchoInstance> factory_;
  pp::VideoSource_Private source_;
  pp::VideoDestination_Private destination_;
};

class EchoModule : public pp::Module {
 public:
  pp::Instance* CreateInstance(PP_Instance id) override { return new EchoInstance(id); }
};

struct Fixture : ::testing::Test {
  Fixture() { EXPECT_TRUE(host.StartModule(new EchoModule)); }
  BrowserHost host{"."};
};

using BrowserHostTest = Fixture;

TEST_F(BrowserHostTest, GeneratedClipReachesMemorySinkInBothFormats) {
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    std::string sink = "f" + std::to_string(format);
    host.SendPageMessage(pp::Var("gen:5x3;frames=4;pad=8;format=" + std::to_string(format) +
                                 " mem:" + sink));
    ASSERT_TRUE(host.loop().RunUntil([&] { return host.mem_sink(sink).frames.size() == 4; }, 5000));
    const auto& frames = host.mem_sink(sink).frames;
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(GeneratedFrame(5, 3, i), frames[i]);
  }
}

// Long runs drop what the sinks kept for tests; the sinks stay open.
TEST_F(BrowserHostTest, ForgetKeptFramesEmptiesSinksThatStayOpen) {
  host.SendPageMessage(pp::Var("gen:4x4;fps=0 mem:kept"));
  ASSERT_TRUE(host.loop().RunUntil([&] { return host.mem_sink("kept").frames.size() >= 3; }, 5000));
  host.ForgetKeptFrames();
  HostFrame last;
  EXPECT_TRUE(host.mem_sink("kept").frames.empty());
  EXPECT_FALSE(host.LastFrame("mem:kept", &last));
  ASSERT_TRUE(host.loop().RunUntil([&] { return !host.mem_sink("kept").frames.empty(); }, 5000));
  EXPECT_TRUE(host.LastFrame("mem:kept", &last));
}

TEST_F(BrowserHostTest, OpenFailuresAndFrameFailure) {
  struct Row {
    const char* message;
    const char* first;
    const char* second;
    const char* third = nullptr;
  } rows[] = {
      {"gen:4x4 fail:-7", R"({"message_type":"dest","result":-7})", nullptr},
      {"gen:4x4 ftp:x", R"({"message_type":"dest","result":-4})", nullptr},
      {"gen:4x4 png:/abs.png", R"({"message_type":"dest","result":-4})", nullptr},
      {"gen:4x4 png:../up.png", R"({"message_type":"dest","result":-4})", nullptr},
      {"gen:4x4 png:a%s.png", R"({"message_type":"dest","result":-4})", nullptr},
      {"gen:4x4;open=-20 null:", R"({"message_type":"dest","result":0})",
       R"({"message_type":"src","result":-20})"},
      {"gen:4x4;bogus=1 null:", R"({"message_type":"dest","result":0})",
       R"({"message_type":"src","result":-4})"},
      {"gen:4x4;fail_at=2;fail=-3 null:", R"({"message_type":"dest","result":0})",
       R"({"message_type":"src","result":0})", R"({"message_type":"frame_error","result":-3})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    std::ostringstream out, err;
    ScriptRunner runner(&host, &out, &err);
    EXPECT_TRUE(runner.RunLine(row.message));
    EXPECT_TRUE(runner.RunLine(std::string("@expect ") + row.first)) << err.str();
    if (row.second) {
      EXPECT_TRUE(runner.RunLine(std::string("@expect ") + row.second)) << err.str();
    }
    if (row.third) {
      EXPECT_TRUE(runner.RunLine(std::string("@expect ") + row.third)) << err.str();
    }
  }
}

TEST_F(BrowserHostTest, ScriptExpectationsPassAndFail) {
  std::istringstream script(
      "# comment\n"
      "{\"message_type\":\"log\",\"message\":\"hello world\\n\"}\n"
      "{\"message_type\":\"info\",\"version\":11}\n"
      "@expect_log world\n"
      "@expect_text {\"message_type\":\"info\",\"version\":11}\n"
      "@expect_none\n"
      "{\"message_type\":\"x\"}\n"
      "@expect {\"message_type\":\"y\"}\n"
      "@bogus\n"
      "@quit\n"
      "{\"never\":1}\n");
  std::ostringstream out, err;
  ScriptRunner runner(&host, &out, &err);
  // The unknown directive is a usage error: the script stops there (exit 2),
  // so neither @quit nor the message after it runs.
  EXPECT_EQ(2, runner.Run(script));
  EXPECT_NE(nullptr, host.instance());
  EXPECT_NE(std::string::npos, err.str().find("line 8: reply"));
  EXPECT_NE(std::string::npos, err.str().find("line 9: unknown directive @bogus"));
  EXPECT_EQ(std::string::npos, out.str().find("never"));
}

TEST(MainLoop, TasksFromOtherThreadsRunOnMainThreadInOrder) {
  MainLoop loop;
  std::vector<int> order;
  // The delay is wide enough that the second post always falls due first,
  // even on a machine slowed down by a sanitizer.
  std::thread poster([&] {
    loop.Post([&] { EXPECT_TRUE(loop.IsMainThread()); order.push_back(2); }, 200);
    loop.Post([&] { order.push_back(1); }, 0);
    loop.Post([&] { order.push_back(3); }, 200);
  });
  poster.join();
  EXPECT_TRUE(loop.RunUntil([&] { return order.size() == 3; }, 5000));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 1));
}

// A task that re-posts itself at once always leaves ready work; the deadline
// still ends the run (a hang here ends at the test's own timeout).
TEST(MainLoop, WorkThatRepostsItselfCannotStarveTheDeadline) {
  MainLoop loop;
  int64_t runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    loop.Post(again, 0);
  };
  loop.Post(again, 0);
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 20));
  loop.RunFor(20);
  EXPECT_GT(runs, 0);
  // RunReady takes only what was queued before it: one turn of the task.
  const int64_t before = runs;
  loop.RunReady();
  EXPECT_EQ(before + 1, runs);
}

// A generated clip without fps= comes at 30 frames per second: in any stretch
// of T ms at most T/33 + 1 frames arrive, however fast the machine is (a slow
// one only gives fewer). fps=0 is as fast as the loop runs: it keeps going
// whenever the loop gets a turn, and a bounded run still returns.
TEST(GeneratedClip, PacedAtThirtyFramesPerSecondUnlessFpsIsZero) {
  {
    BrowserHost host;
    ASSERT_TRUE(host.StartModule(new EchoModule));
    host.SendPageMessage(pp::Var("gen:4x4 mem:paced"));
    const int64_t start = MainLoop::NowMs();
    host.loop().RunFor(200);
    const int64_t elapsed = MainLoop::NowMs() - start;
    const size_t paced = host.mem_sink("paced").frames.size();
    EXPECT_GE(paced, 1u);
    EXPECT_LE(static_cast<int64_t>(paced), elapsed / 33 + 1);
  }
  BrowserHost host;
  ASSERT_TRUE(host.StartModule(new EchoModule));
  host.SendPageMessage(pp::Var("gen:4x4;fps=0 mem:free"));
  ASSERT_TRUE(host.loop().RunUntil([&] { return host.mem_sink("free").frames.size() >= 50; }, 5000));
  host.loop().RunFor(50);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A file's frames read as the pixel layer's ARGB conversion with B and R
// swapped, at odd sizes.
TEST(Y4mReaderTest, FramesAreTheArgbConversionInRgbaOrder) {
  for (const auto& size : {std::pair{7, 5}, std::pair{32, 2}, std::pair{33, 3}}) {
    const int w = size.first, h = size.second, cw = (w + 1) / 2, ch = (h + 1) / 2;
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::vector<uint8_t> planes(w * h + 2 * cw * ch);
    for (size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<uint8_t>(i * 151 + (i >> 3));
    char path[] = "/tmp/y4mreader_test.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_NE(-1, fd);
    close(fd);
    FILE* file = std::fopen(path, "wb");
    ASSERT_NE(nullptr, file);
    std::fprintf(file, "YUV4MPEG2 W%d H%d F30:1 C420jpeg\nFRAME\n", w, h);
    std::fwrite(planes.data(), 1, planes.size(), file);
    std::fclose(file);
    Y4mReader reader;
    HostFrame frame;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_TRUE(reader.Next(&frame));
    std::remove(path);
    std::vector<uint8_t> want(w * h * 4);
    ASSERT_EQ(0, yuv::I420ToARGB(planes.data(), w, planes.data() + w * h, cw,
                                 planes.data() + w * h + cw * ch, cw, want.data(), w * 4, w, h));
    for (size_t i = 0; i < want.size(); i += 4) std::swap(want[i], want[i + 2]);
    ASSERT_EQ(static_cast<size_t>(w * h), frame.pixels.size());
    EXPECT_EQ(0, std::memcmp(want.data(), frame.pixels.data(), want.size()));
  }
}

// A header that is refused leaves the reader with no frames, also after an
// earlier clip: it stayed on the refused clip with the size its header gave
// before the refused tag and read 4:4:4 frames as 4:2:0 ones.
TEST(Y4mReaderTest, ARefusedHeaderLeavesNoFrames) {
  auto clip = [](const char* header, size_t bytes) {
    char path[] = "/tmp/y4mreader_test.XXXXXX";
    const int fd = mkstemp(path);
    if (fd != -1) close(fd);
    FILE* file = std::fopen(path, "wb");
    std::fprintf(file, "%s\nFRAME\n", header);
    const std::vector<uint8_t> planes(bytes, 0x80);
    std::fwrite(planes.data(), 1, planes.size(), file);
    std::fclose(file);
    return std::string(path);
  };
  const std::string good = clip("YUV4MPEG2 W2 H2 F30:1 C420jpeg", 6);
  const std::string bad = clip("YUV4MPEG2 W2 H2 F30:1 C444", 12);
  for (bool reused : {true, false}) {
    SCOPED_TRACE(reused ? "after a good clip" : "fresh");
    Y4mReader reader;
    HostFrame frame;
    if (reused) {
      ASSERT_TRUE(reader.Open(good));
    }
    EXPECT_FALSE(reader.Open(bad));
    EXPECT_FALSE(reader.Next(&frame));
    EXPECT_EQ(0, reader.width());
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

TEST_F(BrowserHostTest, Y4mSinkAndSourceRoundTrip) {
  char folder[] = "/tmp/browserhost_test.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  BrowserHost files(folder);
  ASSERT_TRUE(files.StartModule(new EchoModule));
  HostFrame flat;
  flat.width = 6;
  flat.height = 4;
  flat.pixels.assign(24, Rgba{200, 60, 30, 255});
  for (int i = 0; i < 3; ++i) files.mem_source("in").Push(MakePlatformFrame(flat, 0, 0));
  files.SendPageMessage(pp::Var("mem:in y4m:clip.y4m"));
  ASSERT_TRUE(files.loop().RunUntil([&] { return files.frames_put() == 3; }, 5000));
  files.SendPageMessage(pp::Var("y4m:clip.y4m mem:out"));
  ASSERT_TRUE(files.loop().RunUntil([&] { return files.mem_sink("out").frames.size() == 3; }, 5000));
  for (const HostFrame& f : files.mem_sink("out").frames) {
    ASSERT_EQ(6, f.width);
    for (const Rgba& c : f.pixels) {
      EXPECT_NEAR(200, c.r, 4);
      EXPECT_NEAR(60, c.g, 4);
      EXPECT_NEAR(30, c.b, 4);
    }
  }
  files.SendPageMessage(pp::Var("y4m:missing.y4m null:"));
  files.SendPageMessage(pp::Var("y4m:../escape.y4m null:"));
  std::ostringstream out, err;
  ScriptRunner runner(&files, &out, &err);
  files.page().TakeAll();
  EXPECT_TRUE(runner.RunLine(R"(@expect {"message_type":"dest","result":0})")) << err.str();
  EXPECT_TRUE(runner.RunLine(R"(@expect {"message_type":"dest","result":0})")) << err.str();
  EXPECT_TRUE(runner.RunLine(R"(@expect {"message_type":"src","result":-4})")) << err.str();
  EXPECT_TRUE(runner.RunLine(R"(@expect {"message_type":"src","result":-4})")) << err.str();
  files.StopModule();
  std::remove((std::string(folder) + "/clip.y4m").c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

struct Reader {
  void OnOpen(int32_t result) { open_result = result; }
  void OnRead(int32_t result) { read_results.push_back(result); }
  int32_t open_result = 1;
  std::vector<int32_t> read_results;
};

// A file a sink or directive writes stays under the root, however a link
// would lead it out; a root that cannot be resolved (removed while the
// session ran) refuses every file, where it answered "inside".
TEST(BrowserHostRoot, LinkOutOfRootRefusesALinkOutAndARootThatCannotBeResolved) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_link_out_of_root_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "root");
  std::filesystem::create_directories(dir / "outside");
  std::filesystem::create_directory_symlink(dir / "outside", dir / "root" / "out");
  const struct {
    const char* name;
    std::string root, file;
    std::string refusal;  // the start of the reason; empty: taken
  } rows[] = {
      {"a file under the root", (dir / "root").string(), (dir / "root" / "x.y4m").string(), ""},
      {"a folder linked outside", (dir / "root").string(), (dir / "root" / "out" / "x.y4m").string(),
       "it leads through a link to "},
      {"a root that is gone", (dir / "gone").string(), (dir / "gone" / "x.y4m").string(),
       "the --root folder " + (dir / "gone").string() + " cannot be resolved"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const BrowserHost host(row.root);
    const std::string refusal = host.LinkOutOfRoot(IdentifyPath(row.file));
    if (row.refusal.empty()) {
      EXPECT_EQ("", refusal);
    } else {
      EXPECT_EQ(0u, refusal.rfind(row.refusal, 0)) << refusal;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(BrowserHostTest, UrlLoadsReadFilesUnderTheRootOnly) {
  char folder[] = "/tmp/browserhost_url.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  BrowserHost files(folder);
  std::string body(3000, 'x');
  FILE* f = std::fopen((std::string(folder) + "/a.png").c_str(), "wb");
  ASSERT_NE(nullptr, f);
  std::fwrite(body.data(), 1, body.size(), f);
  std::fclose(f);

  // A missing file is answered, as a server does, with a 404 page.
  struct Row { const char* url; int32_t result; int32_t status; } rows[] = {
      {"http://example.com:80/a.png?x=1", PP_OK, 200},
      {"https://example.com:443/missing.png", PP_OK, 404},
      {"http://example.com:80/../etc/passwd", PP_ERROR_BADARGUMENT, 0},
      {"http://example.com:80", PP_ERROR_BADARGUMENT, 0},
      {"no scheme", PP_ERROR_BADARGUMENT, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    Reader reader;
    pp::CompletionCallbackFactory<Reader> factory(&reader);
    pp::URLRequestInfo request(pp::InstanceHandle(1));
    ASSERT_TRUE(request.SetProperty(PP_URLREQUESTPROPERTY_URL, pp::Var(row.url)));
    pp::URLLoader loader(pp::InstanceHandle(1));
    EXPECT_TRUE(pp::URLLoaderTrusted::GrantUniversalAccess(&loader));
    EXPECT_EQ(PP_OK_COMPLETIONPENDING, loader.Open(request, factory.NewCallback(&Reader::OnOpen)));
    ASSERT_TRUE(files.loop().RunUntil([&] { return reader.open_result != 1; }, 5000));
    EXPECT_EQ(row.result, reader.open_result);
    if (row.result != PP_OK) continue;
    pp::URLResponseInfo info = loader.GetResponseInfo();
    EXPECT_EQ(row.status, info.GetProperty(PP_URLRESPONSEPROPERTY_STATUSCODE).AsInt());
    EXPECT_TRUE(info.GetProperty(PP_URLRESPONSEPROPERTY_HEADERS).is_string());
    if (row.status != 200) continue;
    char buffer[1024];
    std::vector<int32_t> sizes;
    int32_t r;
    while ((r = loader.ReadResponseBody(buffer, 1024, factory.NewOptionalCallback(&Reader::OnRead))) > 0) {
      sizes.push_back(r);
    }
    EXPECT_EQ(0, r);
    EXPECT_EQ((std::vector<int32_t>{1024, 1024, 952}), sizes);
  }

  // A required callback completes later; a closed loader writes nothing.
  Reader reader;
  pp::CompletionCallbackFactory<Reader> factory(&reader);
  pp::URLRequestInfo request(pp::InstanceHandle(1));
  (void)request.SetProperty(PP_URLREQUESTPROPERTY_URL, pp::Var("http://h:1/a.png"));
  pp::URLLoader loader(pp::InstanceHandle(1));
  (void)loader.Open(request, factory.NewCallback(&Reader::OnOpen));
  ASSERT_TRUE(files.loop().RunUntil([&] { return reader.open_result == PP_OK; }, 5000));
  char buffer[16] = {0};
  EXPECT_EQ(PP_OK_COMPLETIONPENDING, loader.ReadResponseBody(buffer, 16, factory.NewCallback(&Reader::OnRead)));
  EXPECT_EQ(PP_OK_COMPLETIONPENDING, loader.ReadResponseBody(buffer, 16, factory.NewCallback(&Reader::OnRead)));
  ASSERT_TRUE(files.loop().RunUntil([&] { return reader.read_results.size() == 2; }, 5000));
  EXPECT_EQ('x', buffer[0]);
  buffer[0] = 0;
  (void)loader.ReadResponseBody(buffer, 16, factory.NewCallback(&Reader::OnRead));
  loader.Close();
  files.loop().RunFor(5);
  EXPECT_EQ(0, buffer[0]);
  EXPECT_EQ(2u, reader.read_results.size());

  files.set_offer_trusted_loader(false);
  EXPECT_FALSE(pp::URLLoaderTrusted::GrantUniversalAccess(&loader));
  EXPECT_EQ(6u, files.url_requests().size());
  std::remove((std::string(folder) + "/a.png").c_str());
  rmdir(folder);
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// The eight stored texts every name and separator of a stored form is set
// to: empty, a backslash, a lone carriage return, a lone line feed, both, a
// zero byte, a quote and 64 KiB.
std::vector<std::string> StoredTexts() {
  return {"", "\\", "\r", "\n", "\r\n", std::string(1, '\0'), "\"", std::string(64 * 1024, 'x')};
}

// Shown in a trace: the zero byte and the line ends as escapes, a long text
// by its length.
std::string Shown(const std::string& text) {
  if (text.size() > 16) return "<" + std::to_string(text.size()) + " bytes>";
  std::string out;
  for (char c : text) out += c == '\0' ? "\\0" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return out;
}

struct ClipRead {
  bool whole = false;  // every frame read and a clean end
  std::string error, tags;
  std::vector<std::string> frame_tags;
  std::vector<HostFrame> frames;
  int32_t width = 0, height = 0;
  FrameRate rate;
};

ClipRead ReadClip(const std::string& path) {
  ClipRead got;
  Y4mReader reader;
  if (!reader.Open(path)) {
    got.error = reader.error();
    return got;
  }
  got.tags = reader.tags();
  got.width = reader.width();
  got.height = reader.height();
  got.rate = reader.rate();
  HostFrame frame;
  while (reader.Next(&frame)) {
    got.frames.push_back(frame);
    got.frame_tags.push_back(frame.y4m_frame_tags);
  }
  got.error = reader.error();
  got.whole = got.error.empty();
  return got;
}

// Every tag and separator of a clip set to each stored text: the clip reads
// whole and, written again with what the reader gave, reads back as
// written, or it is refused with the reader's reason (a header or frame
// error), never taken in part with a meaning the file does not have.
TEST(Y4mStoredText, TagsAndSeparatorsReadWholeAndRoundTripOrAreRefused) {
  const std::string planes(2 * 2 + 2, '\x80');
  struct Place {
    const char* name;
    std::string (*header)(const std::string& t);
    std::string (*frame)(const std::string& t);
    const char* frame_tag = "";  // each frame's interlacing, read whole
  } places[] = {
      // An extension tag's value, before a chroma siting the writer keeps.
      {"X tag", [](const std::string& t) { return "X" + t + " W2 H2 F25:1 C420mpeg2"; },
       [](const std::string&) { return std::string("FRAME"); }},
      {"after a W value", [](const std::string& t) { return "H2 W2" + t + " F25:1"; },
       [](const std::string&) { return std::string("FRAME"); }},
      {"before a W value", [](const std::string& t) { return "H2 W" + t + "2 F25:1"; },
       [](const std::string&) { return std::string("FRAME"); }},
      {"between tags", [](const std::string& t) { return "H2 W2" + t + "F25:1"; },
       [](const std::string&) { return std::string("FRAME"); }},
      {"after the FRAME word", [](const std::string&) { return std::string("W2 H2 F25:1 Im"); },
       [](const std::string& t) { return "FRAME" + t + "Itpp"; }, "Itpp"},
  };
  char folder[] = "/tmp/y4mstoredtext.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string path = std::string(folder) + "/in.y4m", again = std::string(folder) + "/again.y4m";
  for (const Place& place : places) {
    for (const std::string& t : StoredTexts()) {
      SCOPED_TRACE(std::string(place.name) + ": " + Shown(t));
      {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << "YUV4MPEG2 " << place.header(t) << "\n";
        for (int i = 0; i < 2; ++i) file << place.frame(t) << "\n" << planes;
      }
      const ClipRead got = ReadClip(path);
      if (!got.whole) {
        EXPECT_FALSE(got.error.empty());
        continue;
      }
      // Read whole: the file's two frames of 2 x 2, no fewer.
      ASSERT_EQ(2u, got.frames.size());
      EXPECT_EQ(2, got.width);
      EXPECT_EQ(2, got.height);
      EXPECT_EQ(25, got.rate.num);
      EXPECT_EQ(std::vector<std::string>(2, place.frame_tag), got.frame_tags);
      Y4mWriter writer;
      ASSERT_TRUE(writer.Open(again));
      writer.set_header(got.rate, got.tags);
      bool written = true;
      for (size_t i = 0; i < got.frames.size() && written; ++i) written = writer.Write(got.frames[i], got.frame_tags[i]);
      written = writer.Close() && written;
      if (!written) {
        EXPECT_FALSE(writer.error().empty());
        continue;
      }
      const ClipRead back = ReadClip(again);
      ASSERT_TRUE(back.whole) << back.error;
      EXPECT_EQ(got.tags, back.tags);
      EXPECT_EQ(got.frame_tags, back.frame_tags);
      EXPECT_EQ(got.width, back.width);
      EXPECT_EQ(got.frames.size(), back.frames.size());
    }
  }
  std::filesystem::remove_all(folder);
}

// A clip whose header is as long as the reader takes, read whole, is written
// back with the rate and siting tags it did not give: the writer refuses a
// header its reader would refuse, and writes nothing it cannot read back.
TEST(Y4mStoredText, AHeaderAtTheReadersBoundIsWrittenReadablyOrRefused) {
  char folder[] = "/tmp/y4mstoredtext.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string path = std::string(folder) + "/in.y4m", again = std::string(folder) + "/again.y4m";
  const std::string start = "YUV4MPEG2 W2 H2 X";
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << start << std::string(64 * 1024 - start.size(), 'x') << "\nFRAME\n" << std::string(6, '\x80');
  }
  const ClipRead got = ReadClip(path);
  ASSERT_TRUE(got.whole) << got.error;
  Y4mWriter writer;
  ASSERT_TRUE(writer.Open(again));
  writer.set_header(got.rate, got.tags);
  const bool written = writer.Write(got.frames.at(0)) && writer.Close();
  if (written) {
    const ClipRead back = ReadClip(again);
    ASSERT_TRUE(back.whole) << back.error;
    EXPECT_EQ(got.tags, back.tags);
  } else {
    EXPECT_NE(std::string::npos, writer.error().find("header")) << writer.error();
  }
  std::filesystem::remove_all(folder);
}

// Each line, directive, argument and @expect_text text of a script set to
// the stored texts: the script runs as its lines say (the echoed message is
// what @expect_text expects) or stops at the line (exit 2) with its refusal
// of the line, never taking part of an argument ("@frames 0\0" ran as
// @frames 0, "@save 7 f\0.png" saved to f).
TEST_F(BrowserHostTest, ScriptLinesWithStoredTextsRunAsWrittenOrStop) {
  struct Place {
    const char* name;
    std::string (*script)(const std::string& t);
    // The outcome for each text, in StoredTexts' order: 0 the script
    // passes; n it stops with no frame to save (the line was taken); u it
    // stops refusing the line. A line feed makes two lines; a carriage
    // return at the line's end is its Windows line end.
    const char* statuses;
  } places[] = {
      // A message echoed back and expected exactly, text and all.
      {"message and @expect_text", [](const std::string& t) { return "m" + t + "\n@expect_text m" + t + "\n"; },
       "00000000"},
      {"directive name", [](const std::string& t) { return "@quit" + t + "\n"; }, "0u000uuu"},
      {"@frames count", [](const std::string& t) { return "@frames 0" + t + "\n"; }, "0u000uuu"},
      {"@save ssrc", [](const std::string& t) { return "@save 7" + t + " f.png\n"; }, "nuuuuuuu"},
      {"@save file", [](const std::string& t) { return "@save 7 f" + t + ".png\n"; }, "nnnnnunn"},
  };
  const std::vector<std::string> texts = StoredTexts();
  for (const Place& place : places) {
    for (size_t i = 0; i < texts.size(); ++i) {
      SCOPED_TRACE(std::string(place.name) + ": " + Shown(texts[i]));
      if (host.instance() == nullptr) {
        ASSERT_TRUE(host.StartModule(new EchoModule));
      }
      std::istringstream script(place.script(texts[i]));
      std::ostringstream out, err;
      ScriptRunner runner(&host, &out, &err);
      runner.set_timeout_ms(2000);
      const int status = runner.Run(script);
      const char want = place.statuses[i];
      EXPECT_EQ(want == '0' ? 0 : 2, status) << err.str();
      if (want != '0') {
        EXPECT_EQ(want == 'n', err.str().find("no frame was put") != std::string::npos) << err.str();
      }
      host.page().TakeAll();
    }
  }
}

}  // namespace
}  // namespace host
