/*
 * Drives the snapshot effect with a small known frame and collects its notifications. The fixture
 * connects the signal, initialises and enables the effect, then fills the frame; the tests set
 * requests through Modify and push frames. One test decodes the PNG back to pixels, the other
 * covers requests that end without a notification.
 */
#include "effects/filters/snapshoteffect.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "effects/datauridecoder.h"
#include "effects/imageresource.h"
#include "effects/testlog.h"

namespace effects {
namespace {

class Snapshot : public ::testing::Test, public base::has_slots {
 protected:
  void SetUp() override {
    effect_.SignalNotification.connect(this, &Snapshot::OnNote);
    effect_.Init(Json::Value(Json::objectValue));
    effect_.SetEnabled(true);
    frame_.Create(6, 4);
    for (int i = 0; i < 24; ++i) {
      uint8_t* p = frame_.data() + 4 * i;
      // Opaque alpha keeps the colours exact through premultiplied form and back, which the byte
      // comparison relies on.
      p[0] = uint8_t(i * 9), p[1] = uint8_t(200 - i), p[2] = uint8_t(i * 3), p[3] = 255;
    }
    frame_.set_alpha_state(ALPHA_STRAIGHT);
  }
  void OnNote(const Json::Value& note) { notes_.push_back(note); }
  void Request(bool flag) {
    Json::Value properties(Json::objectValue);
    properties["get_snapshot"] = flag;
    effect_.Modify(properties);
  }

  SnapshotEffect effect_;
  EffectImage frame_;
  std::vector<Json::Value> notes_;
};

TEST_F(Snapshot, OneRequestGivesOnePngOfTheFrame) {
  Request(true);
  // A second request only sets the same flag again, and frame 0 clears it, so frame 1 sends
  // nothing.
  Request(true);
  effect_.ProcessVideo(0, &frame_);
  effect_.ProcessVideo(1, &frame_);
  ASSERT_EQ(notes_.size(), 1u);
  const std::string uri = notes_[0]["snapshot"]["data_uri"].asString();
  ASSERT_EQ(uri.rfind("data:image/png;base64,", 0), 0u);
  std::unique_ptr<Resource> decoded(DataUriDecoder::Decode("k", uri));
  ASSERT_NE(decoded, nullptr);
  EffectImage* image = static_cast<ImageResource*>(decoded.get())->GetImage();
  ASSERT_EQ(image->width(), 6);
  ASSERT_EQ(image->height(), 4);
  image->Unattenuate();
  EXPECT_TRUE(std::equal(frame_.data(), frame_.data() + 96, image->data()));
}

TEST_F(Snapshot, WithdrawnOrUnservableRequestsSendNothing) {
  Request(true);
  Request(false);
  effect_.ProcessVideo(0, &frame_);
  EXPECT_TRUE(notes_.empty());

  TestLog log;
  Request(true);
  // The null frame leaves the request pending; the empty image below then uses it up, since the
  // flag is cleared before encoding fails.
  effect_.kernels()[0]->ProcessVideo(1, nullptr);
  EXPECT_EQ(log.Count("Image should not be NULL!"), 1);
  EXPECT_TRUE(effect_.snapshot_requested());  // still pending
  EffectImage empty;
  effect_.ProcessVideo(2, &empty);
  EXPECT_EQ(log.Count("Error encoding PNG, could not send snapshot."), 1);
  EXPECT_FALSE(effect_.snapshot_requested());
  EXPECT_TRUE(notes_.empty());
}

}  // namespace
}  // namespace effects
