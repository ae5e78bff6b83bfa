// The staged decision that the twin relator and the twin array relator share:
// a first similarity s1 alone maps the lower and upper zones onto the output
// scale; between the two thresholds (both included) a second similarity, when
// there is one, joins s1 with weights. Every formula runs in float32 as
// written (differences, quotient, product, sum). A zone whose limits
// coincide gives its lower value (lower zone), its upper value (upper zone)
// or the value half way (middle zone); where a float difference of finite
// limits overflows, that formula is taken in double. A NaN s1 falls into the lower zone and
// gives minSim; a NaN weighted sum clamps to hi. The relators derive from
// it: the twelve floats are their own members.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_STAGEDDECISION_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_STAGEDDECISION_H_

#include "Kernel/common/src/Basic/types.h"

class esm_InStream;
class esm_OutStream;

struct vfh_StagedDecision {
  float ls1BoundE = 0.0f;
  float us1BoundE = 0.0f;
  float ls2BoundE = 0.0f;
  float us2BoundE = 0.0f;
  float ls1ThrE = 0.0f;
  float us1ThrE = 0.0f;
  float minSimE = 0.0f;
  float lthSimE = 0.0f;
  float uthSimE = 0.0f;
  float maxSimE = 0.0f;
  float wgt1E = 0.0f;
  float wgt2E = 0.0f;

  // True when s1 lies between the thresholds, where a second similarity is
  // asked for.
  bool middle(float s1A) const { return s1A >= ls1ThrE && !(s1A > us1ThrE); }
  // The lower or upper zone's value (s1 outside the middle).
  float outer(float s1A) const;
  // The middle zone's value, by s1 alone when hasS2A is false.
  float inner(float s1A, bool hasS2A, float s2A) const;

  // The twelve floats in order, each keyed "<key>" padded with blanks to
  // padA characters (the weights to weightPadA) in text form.
  void writeStages(esm_OutStream& outA, int32 padA, int32 weightPadA) const;
  void readStages(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_STAGEDDECISION_H_
