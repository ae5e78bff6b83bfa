#include "Kernel/common/src/FeatureVector/fv_internal.h"

namespace vfv_internal {

const vfv_CueModel& heldCueModel(const ebs_ObjectRef& refA, const char* sigA) {
  if (refA.isNull()) throw ert_Error("%s:\ncue model missing", sigA);
  const vfv_CueModel* model = dynamic_cast<const vfv_CueModel*>(refA.get());
  if (model == nullptr || !refA.get()->isA(vfv_classIdOf(vfv_CID_CueModel))) {
    throw ert_Error("%s:\ninvalid cue model", sigA);
  }
  return *model;
}

}  // namespace vfv_internal
