#include "plugin/pepperresourceloader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/testlog.h"

namespace effects {
namespace {

struct RefusingManager : StreamManagerInterface {
  bool StartRequest(const UrlRequest&, UrlResponse*) override {
    ++starts;
    return false;
  }
  void CancelRequest(UrlResponse*) override {}
  int starts = 0;
};

struct Recipient : ResourceRecipient {
  void ResourceReady(Resource* resource) override { delete resource; }
  void ResourceFailed(const std::string& key) override { failed.push_back(key); }
  std::vector<std::string> failed;
};

// A request that never starts (no stream manager, or one that refuses it) is
// logged and reported once to the recipient; a loader made without one (its
// constructor logs that) only logs.
TEST(PepperResourceLoader, ARefusedRequestIsReportedToTheRecipientItHas) {
  struct Row {
    const char* name;
    bool with_manager, with_recipient;
  } rows[] = {{"no manager", false, true},
              {"refused", true, true},
              {"no manager, no recipient", false, false},
              {"refused, no recipient", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestLog log;
    RefusingManager manager;
    Recipient recipient;
    PepperResourceLoader loader(row.with_recipient ? &recipient : nullptr,
                                row.with_manager ? &manager : nullptr);
    loader.Load("key", "example.com", "/a.png", 80, false, kResourceImage, -1);
    EXPECT_EQ(row.with_manager ? 1 : 0, manager.starts);
    EXPECT_EQ(1, log.Count("HTTP request for 'key' failed."));
    EXPECT_EQ(row.with_recipient ? std::vector<std::string>{"key"} : std::vector<std::string>(),
              recipient.failed);
  }
}

}  // namespace
}  // namespace effects
