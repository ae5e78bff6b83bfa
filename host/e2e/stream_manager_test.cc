// The stream manager against the browser stand-in's URL loading, which
// serves files under its root folder.
#include "plugin/stream_manager.h"

#include "effects/imageresource.h"
#include "effects/pngencoder.h"
#include "effects/resourcemanager.h"
#include "plugin/pepperresourceloader.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/logging.h"
#include "base/teststream.h"
#include "host/browserhost.h"
#include "platform/pp/module.h"

namespace effects {
namespace {

// How long a wait for a result may take before it fails: far above the
// normal time, for a loaded machine.
constexpr int kManagerDeadlineMs = 120000;

struct Receiver : base::has_slots {
  void Done(UrlResponse* response) {
    ++calls;
    last = response;
    if (response->headers != nullptr) headers = headers_of[response] = *response->headers;
  }
  std::map<UrlResponse*, std::string> headers_of;
  int calls = 0;
  UrlResponse* last = nullptr;
  std::string headers;
};

class StreamManagerTest : public ::testing::Test {
 protected:
  StreamManagerTest() : root_(::testing::TempDir() + "stream_manager_root"), host_(root_) {
    std::string command = "mkdir -p '" + root_ + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ofstream(root_ + "/body.bin", std::ios::binary) << std::string(3000, 'x');
    EXPECT_TRUE(host_.StartModule(pp::CreateModule()));
  }
  ~StreamManagerTest() override { host_.StopModule(); }

  UrlRequest Get(const std::string& path) {
    UrlRequest r;
    r.verb = "GET";
    r.scheme = "http";
    r.host = "h";
    r.port = 80;
    r.path = path;
    return r;
  }

  std::string root_;
  host::BrowserHost host_;
};

TEST_F(StreamManagerTest, BodiesArriveWholeAndFailuresAreSignalled) {
  StreamManager manager(host_.instance());
  Receiver receiver;
  manager.SignalRequestDone.connect(&receiver, &Receiver::Done);
  UrlResponse ok, missing;
  ASSERT_TRUE(manager.StartRequest(Get("/body.bin"), &ok));
  ASSERT_TRUE(manager.StartRequest(Get("/none.bin"), &missing));
  ASSERT_TRUE(host_.loop().RunUntil([&] { return receiver.calls == 2; }, kManagerDeadlineMs));
  EXPECT_EQ(ok.state, 0);
  EXPECT_EQ(ok.body.UnreadLength(), 3000u);
  // A missing file is a 404 that arrives whole, with the version in its
  // status line (no "missing version info" warning).
  EXPECT_EQ(missing.state, 0);
  EXPECT_EQ(receiver.headers_of[&missing].rfind("HTTP/1.1 404 Not Found\n", 0), 0u) << receiver.headers_of[&missing];
  EXPECT_EQ(host_.url_requests().front(), "http://h:80/body.bin");
  // Finished streams go on a later turn of the main loop.
  ASSERT_TRUE(host_.loop().RunUntil([&] { return manager.finished_count() == 0; }, kManagerDeadlineMs));
  EXPECT_EQ(manager.active_count(), 0u);

  UrlRequest put = Get("/body.bin");
  put.verb = "PUT";
  UrlResponse refused;
  EXPECT_FALSE(manager.StartRequest(put, &refused));
  put.verb = "get";
  EXPECT_FALSE(manager.StartRequest(put, &refused));
}

TEST_F(StreamManagerTest, DestroyedWithRequestsInFlightSignalsNothing) {
  Receiver receiver;
  UrlResponse a, b;
  {
    StreamManager manager(host_.instance());
    manager.SignalRequestDone.connect(&receiver, &Receiver::Done);
    ASSERT_TRUE(manager.StartRequest(Get("/body.bin"), &a));
    ASSERT_TRUE(manager.StartRequest(Get("/body.bin"), &b));
  }
  host_.loop().RunFor(50);  // late callbacks find nothing to do
  EXPECT_EQ(receiver.calls, 0);
}

// A receiver that gives up its request while its completion is being
// signalled: the stream is finished once and deleted once. Run in a child,
// as a stream deleted twice ends the process.
struct CancellingReceiver : base::has_slots {
  void Done(UrlResponse* response) {
    ++calls;
    manager->CancelRequest(response);
  }
  StreamManager* manager = nullptr;
  int calls = 0;
};

TEST_F(StreamManagerTest, ACancelInsideItsOwnSignalFinishesTheStreamOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [this] {
    StreamManager manager(host_.instance());
    CancellingReceiver receiver;
    receiver.manager = &manager;
    manager.SignalRequestDone.connect(&receiver, &CancellingReceiver::Done);
    UrlResponse body, missing;
    bool ok = manager.StartRequest(Get("/body.bin"), &body) &&
              manager.StartRequest(Get("/none.bin"), &missing) &&
              host_.loop().RunUntil([&] { return receiver.calls == 2; }, kManagerDeadlineMs) &&
              host_.loop().RunUntil([&] { return manager.finished_count() == 0; },
                                    kManagerDeadlineMs);
    host_.loop().RunFor(20);
    return ok && receiver.calls == 2 && manager.active_count() == 0 && body.state == 0;
  };
  EXPECT_EXIT(std::exit(run() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A body of `size` bytes without holding them on disk: a sparse file.
void WriteSparse(const std::string& path, size_t size) {
  std::ofstream(path, std::ios::binary).flush();
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0) << path;
}

TEST_F(StreamManagerTest, BodiesStopAtTheirBound) {
  WriteSparse(root_ + "/at.bin", kDefaultMaxBodyBytes);
  WriteSparse(root_ + "/over.bin", kDefaultMaxBodyBytes + 1);
  StreamManager manager(host_.instance());
  Receiver receiver;
  manager.SignalRequestDone.connect(&receiver, &Receiver::Done);
  UrlResponse at, over, small;
  ASSERT_TRUE(manager.StartRequest(Get("/at.bin"), &at));
  ASSERT_TRUE(manager.StartRequest(Get("/over.bin"), &over));
  UrlRequest bounded = Get("/body.bin");
  bounded.max_body_bytes = 2999;
  ASSERT_TRUE(manager.StartRequest(bounded, &small));
  ASSERT_TRUE(host_.loop().RunUntil([&] { return receiver.calls == 3; }, kManagerDeadlineMs));
  EXPECT_EQ(at.state, 0);
  EXPECT_FALSE(at.body_too_large);
  EXPECT_EQ(at.body.UnreadLength(), kDefaultMaxBodyBytes);
  EXPECT_EQ(over.state, 2);
  EXPECT_TRUE(over.body_too_large);
  EXPECT_EQ(over.body.UnreadLength(), kDefaultMaxBodyBytes);
  EXPECT_EQ(small.state, 2);
  EXPECT_TRUE(small.body_too_large);
  EXPECT_EQ(small.body.UnreadLength(), 2048u);  // whole blocks within the bound
  ASSERT_TRUE(host_.loop().RunUntil([&] { return manager.finished_count() == 0; }, kManagerDeadlineMs));
  EXPECT_EQ(manager.active_count(), 0u);
  host_.loop().RunFor(20);  // the ended transfers call back no more
  EXPECT_EQ(receiver.calls, 3);
}

struct LoadSignals : base::has_slots {
  void On(const std::string& key, bool ok, bool) { seen.push_back(key + (ok ? ":ok" : ":fail")); }
  std::vector<std::string> seen;
};

TEST_F(StreamManagerTest, ResourcesLoadThroughTheUrlRoot) {
  EffectImage image(4, 3);
  for (int i = 0; i < 4 * 3 * 4; ++i) image.data()[i] = static_cast<uint8_t>(i * 5);
  image.set_alpha_state(ALPHA_STRAIGHT);
  std::string png;
  ASSERT_TRUE(EncodePng(&image, &png));
  std::ofstream(root_ + "/pic.png", std::ios::binary) << png;

  StreamManager streams(host_.instance());
  ResourceManager manager(new PepperResourceLoaderFactory(&streams));
  LoadSignals signals;
  manager.SignalResourceLoaded.connect(&signals, &LoadSignals::On);
  auto load = [&](const std::string& key, const std::string& path) {
    Json::Value d;
    d["key"] = key;
    d["host"] = "h";
    d["path"] = path;
    d["type"] = "image";
    d["port"] = 8080;
    return manager.LoadResource(d, nullptr);
  };
  ASSERT_TRUE(load("pic", "/pic.png"));
  ASSERT_TRUE(load("gone", "/missing.png"));
  ASSERT_TRUE(load("bytes", "/body.bin"));  // not an image under any decoder
  ASSERT_TRUE(host_.loop().RunUntil([&] { return signals.seen.size() == 3; }, kManagerDeadlineMs));
  std::sort(signals.seen.begin(), signals.seen.end());
  EXPECT_EQ(signals.seen, (std::vector<std::string>{"bytes:fail", "gone:fail", "pic:ok"}));
  EXPECT_EQ(host_.url_requests().front(), "http://h:8080/pic.png");
  ResourceLock lock;
  manager.GetResource("pic", &lock);
  ASSERT_NE(lock.resource(), nullptr);
  EXPECT_EQ(static_cast<ImageResource*>(lock.resource())->CurrentImage()->width(), 4);
  lock.Release();

  // A body past the bound fails the request, and the resource with it.
  base::TestLineSink log;
  base::LogMessage::AddLogToStream(&log, base::LS_ERROR);
  WriteSparse(root_ + "/huge.png", kDefaultMaxBodyBytes + 1);
  signals.seen.clear();
  ASSERT_TRUE(load("huge", "/huge.png"));
  ASSERT_TRUE(host_.loop().RunUntil([&] { return signals.seen.size() == 1; }, kManagerDeadlineMs));
  base::LogMessage::RemoveLogToStream(&log);
  EXPECT_EQ(signals.seen, (std::vector<std::string>{"huge:fail"}));
  EXPECT_NE(log.Text().find("Error loading resource 'huge': 2"), std::string::npos)
      << log.Text();

  // Deleting a key while its download runs cancels it: no signal, no write.
  signals.seen.clear();
  ASSERT_TRUE(load("late", "/body.bin"));
  EXPECT_FALSE(manager.DeleteResource("late"));
  host_.loop().RunFor(50);
  EXPECT_TRUE(signals.seen.empty());
}

}  // namespace
}  // namespace effects
