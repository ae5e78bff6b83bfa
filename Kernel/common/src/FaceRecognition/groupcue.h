// vfr_GroupCue, a list of member cues compared as one cue, and
// vfr_GroupRelator, which compares cues of which either side may be a group:
// member similarities (by a sub relator, or the first cue's own similarity)
// combined by average, root mean square, root mean cube (power 0.3333),
// maximum or median. A sim type outside 0 .. 4 (only from binary data)
// gives 0; a member that is no cue raises. One thread at a time.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_GROUPCUE_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_GROUPCUE_H_

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"

enum vfr_GroupSimType : int32 {
  vfr_GS_AVG = 0,
  vfr_GS_RMS = 1,
  vfr_GS_RMC = 2,
  vfr_GS_MAX = 3,
  vfr_GS_MED = 4,
};

// The type named exactly nameA; "... could not parse '%s'" otherwise.
vfr_GroupSimType vfr_groupSimType(const char* nameA);
// Its name; values outside 0 .. 4 raise "unhandled type value".
const char* vfr_name(vfr_GroupSimType typeA);
// Text: one token, by name; binary: the raw int32, unchecked.
esm_InStream& operator>>(esm_InStream& inA, vfr_GroupSimType& typeA);
esm_OutStream& operator<<(esm_OutStream& outA, vfr_GroupSimType typeA);

class vfr_GroupCue : public evc_CueCollection {
 public:
  vfr_GroupCue() {}
  vfr_GroupCue(const vfr_GroupCue& cueA);
  explicit vfr_GroupCue(const ebs_Object& objectA);
  ~vfr_GroupCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { cueArrE.free(); }
  using evc_CueCollection::sim;
  // The largest member similarity, never below 0.
  float sim(const evc_Cue& cueA) const override;
  evc_CueCollection& operator=(const evc_CueCollection& collectionA) override;
  int32 size() const override { return cueArrE.size(); }
  // Raises for an index outside the array or a member that is no cue.
  const evc_Cue& cue(int32 indexA) const override;

  virtual vfr_GroupCue& operator=(const vfr_GroupCue& cueA);

  ebs_ObjectArr cueArrE;
};

class vfr_GroupRelator : public evc_Relator {
 public:
  vfr_GroupRelator() {}
  vfr_GroupRelator(const vfr_GroupRelator& relatorA);
  explicit vfr_GroupRelator(const ebs_Object& objectA);
  ~vfr_GroupRelator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  evc_Relator& operator=(const evc_Relator& relatorA) override;
  using evc_Relator::sim;
  float sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const override;

  virtual vfr_GroupRelator& operator=(const vfr_GroupRelator& relatorA);

  vfr_GroupSimType simTypeE = vfr_GS_MAX;
  bool negSimHandlingE = false;
  ebs_ObjectRef subRelatorE;
};

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_GROUPCUE_H_
