// A pre-cue of no class of this library (its class record is the base's):
// what the creators must refuse as the record they fill.
#ifndef KERNEL_COMMON_SRC_PRECUE_TESTING_FOREIGNCUE_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_PRECUE_TESTING_FOREIGNCUE_TEST_UTIL_H_

#include "Kernel/common/src/VisualCue/precue.h"

namespace vpt_test {

class ForeignCue : public evc_PreCue {
 public:
  int32 width() const override { return 0; }
  int32 height() const override { return 0; }
  int32 binarySize() const override { return 0; }
  int32 id() const override { return 0; }
};

}  // namespace vpt_test

#endif  // KERNEL_COMMON_SRC_PRECUE_TESTING_FOREIGNCUE_TEST_UTIL_H_
