// The pre-cue bases: evc_PreCue, the stored form of a face crop (a
// pre-image, so everything that expands pre-images works on it) that adds
// the face graph, the caller's id and the size of its stored form; and
// evc_PreCueCreator, which knows the pre-cue class it fills and fills one
// from an image, a graph and an id. The stored-crop module holds the
// concrete classes. Both bases have no fields, test the class on
// assignment (through the most-derived typed assignment) and count any
// object of a derived class as equal.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_PRECUE_H_
#define KERNEL_COMMON_SRC_VISUALCUE_PRECUE_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Image/preimage.h"

class egp_SpatialGraph;

class evc_PreCue : public eim_PreImage {
 public:
  evc_PreCue() {}
  evc_PreCue(const evc_PreCue&) : ert_RefCounted(), eim_PreImage() {}
  ~evc_PreCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  // Only pre-cues: a plain pre-image raises the conversion error.
  eim_PreImage& operator=(const eim_PreImage& preImageA) override;

  virtual evc_PreCue& operator=(const evc_PreCue& preCueA);
  virtual int32 binarySize() const = 0;
  virtual int32 id() const = 0;
  virtual bool hasGraph() const;
  // Replaces graphA by the stored face graph; raises in the base.
  virtual void getGraph(egp_SpatialGraph& graphA) const;
};

class evc_PreCueCreator : public ebs_Object {
 public:
  evc_PreCueCreator() {}
  evc_PreCueCreator(const evc_PreCueCreator& creatorA);
  explicit evc_PreCueCreator(const ebs_Object& objectA);
  ~evc_PreCueCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;

  virtual evc_PreCueCreator& operator=(const evc_PreCueCreator& creatorA);
  // A new object of the class preCueClassId names, filled by createPreCue;
  // a class that is no pre-cue raises before anything is created.
  virtual ebs_ObjectRef newPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA) const;
  virtual const ebs_ClassId& preCueClassId() const = 0;
  virtual void createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA,
                            evc_PreCue& preCueA) const = 0;
  // The convenience form's second slot: behaves as newPreCue.
  virtual ebs_ObjectRef createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA) const;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_PRECUE_H_
