// SnapshotEffect ("snapshot") captures one video frame on request: after
// "get_snapshot": true, the next frame that passes is encoded as PNG and sent
// as the notification "snapshot" {"data_uri": "data:image/png;base64,..."};
// "get_snapshot": false withdraws a request not yet served. The frame passes
// unchanged apart from the straight-alpha conversion that encoding makes.
#ifndef EFFECTS_FILTERS_SNAPSHOTEFFECT_H_
#define EFFECTS_FILTERS_SNAPSHOTEFFECT_H_

#include <cstdint>

#include <json/json.h>

#include "effects/effect.h"
#include "effects/effectfactory.h"

namespace effects {

class SnapshotEffect : public Effect {
 public:
  SnapshotEffect();
  ~SnapshotEffect() override;

  int ReleaseStatus() const override { return 2; }
  void HandleProperties(const Json::Value& properties) override;
  void OnVideoFrame(uint32_t frame_number, EffectImage* image);

  bool snapshot_requested() const { return snapshot_requested_; }

 private:
  bool snapshot_requested_ = false;
};

// Registered with the capability requirement.
void RegisterSnapshotEffect(CommonEffectFactory* factory);

}  // namespace effects

#endif  // EFFECTS_FILTERS_SNAPSHOTEFFECT_H_
