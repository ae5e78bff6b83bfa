// The stream manager against the browser stand-in's URL loading, which
// serves files under its root folder.
#include "plugin/stream_manager.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "host/browserhost.h"
#include "platform/pp/module.h"

namespace effects {
namespace {

struct Receiver : base::has_slots {
  void Done(UrlResponse* response) {
    ++calls;
    last = response;
    if (response->headers != nullptr) headers = *response->headers;
  }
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
  ASSERT_TRUE(host_.loop().RunUntil([&] { return receiver.calls == 2; }, 10000));
  EXPECT_EQ(ok.state, 0);
  EXPECT_EQ(ok.body.UnreadLength(), 3000u);
  EXPECT_EQ(missing.state, 2);
  EXPECT_EQ(host_.url_requests().front(), "http://h:80/body.bin");
  // Finished streams go on a later turn of the main loop.
  ASSERT_TRUE(host_.loop().RunUntil([&] { return manager.finished_count() == 0; }, 10000));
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

}  // namespace
}  // namespace effects
