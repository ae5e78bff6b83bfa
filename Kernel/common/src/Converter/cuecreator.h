// vcv_CueCreator: the abstract interface through which the converter module
// turns a face image and its landmark graph into a template cue (which cue
// class, which input image class, which format id, how a cue is filled).
// vcv_ScoredCue wraps another cue with a score: it answers the score itself
// and hands similarities to the wrapped cue (both sides' wrapped cues when
// the other is a scored cue too); the score never takes part.
#ifndef KERNEL_COMMON_SRC_CONVERTER_CUECREATOR_H_
#define KERNEL_COMMON_SRC_CONVERTER_CUECREATOR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/VisualCue/cue.h"

class eim_Image;
class egp_SpatialGraph;

class vcv_CueCreator : public ebs_Object {
 public:
  vcv_CueCreator() {}
  vcv_CueCreator(const vcv_CueCreator& creatorA);
  explicit vcv_CueCreator(const ebs_Object& objectA);
  ~vcv_CueCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual vcv_CueCreator& operator=(const vcv_CueCreator&) { return *this; }
  // A new object of cueClassId (made through the registry), filled by
  // process; process's value is dropped. A class that is no cue is refused
  // before process runs.
  virtual ebs_ObjectRef createCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, float lmConfA) const;
  virtual const ebs_ClassId& cueClassId() const = 0;
  virtual const ebs_ClassId& imageClassId() const = 0;
  virtual int32 cueFormatId() const = 0;
  // The cue format id under the name the cue's own query has.
  int32 formatId() const { return cueFormatId(); }
  virtual float process(const eim_Image& imageA, const egp_SpatialGraph& graphA, float lmConfA,
                        evc_Cue& cueA) const = 0;
};

class vcv_ScoredCue : public evc_Cue {
 public:
  vcv_ScoredCue() {}
  // A clone of cueA with the score.
  vcv_ScoredCue(const evc_Cue& cueA, float scoreA);
  vcv_ScoredCue(const vcv_ScoredCue& cueA);
  explicit vcv_ScoredCue(const ebs_Object& objectA);
  ~vcv_ScoredCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  evc_Cue& operator=(const evc_Cue& cueA) override;
  float score() const override { return scoreE; }
  void score(float scoreA) override { scoreE = scoreA; }
  using evc_Cue::sim;
  // Raises when either side's wrapped cue is missing or no cue.
  float sim(const evc_Cue& cueA, const evc_Relator& relatorA) const override;

  virtual vcv_ScoredCue& operator=(const vcv_ScoredCue& cueA);

  ebs_ObjectRef cueRefE;
  float scoreE = 0.0f;
};

#endif  // KERNEL_COMMON_SRC_CONVERTER_CUECREATOR_H_
