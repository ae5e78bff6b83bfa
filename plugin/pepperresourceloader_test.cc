#include "plugin/pepperresourceloader.h"

#include <algorithm>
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

// Holds every request until the test completes it with a body.
struct HoldingManager : StreamManagerInterface {
  bool StartRequest(const UrlRequest&, UrlResponse* response) override {
    held.push_back(response);
    return true;
  }
  void CancelRequest(UrlResponse* response) override {
    auto it = std::find(held.begin(), held.end(), response);
    if (it != held.end()) held.erase(it);
  }
  void Complete(size_t i, const std::string& body) {
    UrlResponse* response = held.at(i);
    held.erase(held.begin() + static_cast<ptrdiff_t>(i));
    response->body.WriteRaw(body.data(), body.size());
    SignalRequestDone.emit(response);
  }
  std::vector<UrlResponse*> held;
};

// A loader loaded a second time, with its first request still running or
// done, gives up the first and reads only the second body: the two bodies
// went into one record, and the first request's completion (or the first
// body left in the record) decided the second load.
TEST(PepperResourceLoader, ASecondLoadReadsOnlyItsOwnBody) {
  // A 46-byte wave of one 16-bit sample.
  const std::string wave = "RIFF" + std::string("\x26\0\0\0", 4) + "WAVEfmt " +
                           std::string("\x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 20) +
                           "data" + std::string("\x02\0\0\0\x01\0", 6);
  struct Row {
    const char* name;
    bool first_done;
  } rows[] = {{"first still running", false}, {"first done", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestLog log;
    HoldingManager manager;
    struct Keeping : Recipient {
      void ResourceReady(Resource* resource) override {
        ready.push_back(resource->key());
        delete resource;
      }
      std::vector<std::string> ready;
    } recipient;
    PepperResourceLoader loader(&recipient, &manager);
    loader.Load("key", "example.com", "/a.wav", 80, false, kResourceAudio, -1);
    if (row.first_done) manager.Complete(0, "not a wave");
    loader.Load("key", "example.com", "/a.wav", 80, false, kResourceAudio, -1);
    EXPECT_EQ(1u, manager.held.size());  // the first request given up
    manager.Complete(manager.held.size() - 1, wave);
    EXPECT_EQ(std::vector<std::string>{"key"}, recipient.ready);
    EXPECT_EQ(row.first_done ? std::vector<std::string>{"key"} : std::vector<std::string>(),
              recipient.failed);
  }
}

}  // namespace
}  // namespace effects
