// A stand-in cue for the searcher's tests: it carries one float, and its
// similarity to another such cue is the other cue's value, so a plain
// evc_Relator (which asks the probe) hands the searcher exactly the values
// placed in the gallery. Its class record is evc_Cue's, so it passes the
// searcher's cue check; it is held by counted pointer, never cloned.
#ifndef KERNEL_COMMON_SRC_SEARCHER_TESTING_VALUECUE_H_
#define KERNEL_COMMON_SRC_SEARCHER_TESTING_VALUECUE_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/VisualCue/cue.h"

namespace vcs_test {

class ValueCue : public evc_Cue {
 public:
  explicit ValueCue(float valueA) : value(valueA) {}
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override {
    ++calls;
    return static_cast<const ValueCue&>(cueA).value;
  }
  float value;
  static inline int calls = 0;
};

// Appends a new ValueCue to arrA, shared (not cloned).
inline ValueCue& addValueCue(ebs_ObjectArr& arrA, float valueA) {
  ebs_ObjectPtr cue;
  ValueCue* made = new ValueCue(valueA);
  cue.adopt(made);
  arrA.grow() = cue;
  return *made;
}

}  // namespace vcs_test

#endif  // KERNEL_COMMON_SRC_SEARCHER_TESTING_VALUECUE_H_
