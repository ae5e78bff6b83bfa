/*
 * Turns a JSON request into a PNG notification of one passing frame. HandleProperties sets a flag,
 * and the effect's single kernel signals OnVideoFrame, which consumes the flag, encodes the image
 * and sends the data URI. The flag is the only state that links the two paths.
 */
#include "effects/filters/snapshoteffect.h"

#include <string>

#include "base/logging.h"
#include "effects/datauridecoder.h"
#include "effects/jsonaccess.h"
#include "effects/metaeffect.h"
#include "effects/pngencoder.h"

namespace effects {

SnapshotEffect::SnapshotEffect() {
  auto* kernel = new OnVideoFrameKernel();
  kernel->SignalVideoFrame.connect(this, &SnapshotEffect::OnVideoFrame);
  AddKernel(kernel);
}

SnapshotEffect::~SnapshotEffect() { DeleteKernels(); }

void SnapshotEffect::HandleProperties(const Json::Value& properties) {
  bool requested = false;
  // Properties without this key leave a pending request as it is.
  if (GetBoolFromJsonObject(properties, "get_snapshot", &requested)) {
    snapshot_requested_ = requested;
  }
}

void SnapshotEffect::OnVideoFrame(uint32_t /*frame_number*/, EffectImage* image) {
  // Tested before the flag, so a null frame logs an error even with no request and leaves a
  // pending one for the next frame.
  if (image == nullptr) {
    LOG(LS_ERROR) << "Image should not be NULL!";
    return;
  }
  if (!snapshot_requested_) return;
  // One request gives at most one notification, sent or not.
  snapshot_requested_ = false;
  std::string png;
  if (!EncodePng(image, &png)) {
    LOG(LS_ERROR) << "Error encoding PNG, could not send snapshot.";
    return;
  }
  Json::Value value(Json::objectValue);
  value["data_uri"] = DataUriDecoder::EncodePngDataUri(png);
  SendMessage("snapshot", value);
}

namespace {

class SnapshotCreator : public EffectCreator {
 public:
  SnapshotCreator() : EffectCreator(kEffectConfigCapability) {}
  Effect* Create(CommonEffectFactory* /*factory*/) override { return new SnapshotEffect(); }
};

}  // namespace

void RegisterSnapshotEffect(CommonEffectFactory* factory) {
  factory->RegisterEffect("snapshot", new SnapshotCreator());
}

}  // namespace effects
