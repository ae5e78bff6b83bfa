// evc_CueImage: the abstract cue covering a whole image (what a transform
// makes of an eim_Image), from which a cue is taken at any position. The base
// extracts the cues at a cluster's points into a cue array and compares the
// image's cue at each point with a given cue or with a collection's members;
// a derived image (the Gabor jet images) supplies its size, the cue at a
// position and the classes of its cues and collection. The answer of cue()
// is used at once, so a derived image may re-aim one cue object per call.
// Collections shorter than the cluster and collections that are not cue
// arrays (for extraction) raise ert_Error before anything is asked.
// evc_CueImagePtr holds and creates cue images only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_VISUALCUE_CUEIMAGE_H_
#define KERNEL_COMMON_SRC_VISUALCUE_CUEIMAGE_H_

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/VisualCue/cue.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/familyptr.h"

class evc_CueImage : public evc_Cue {
 public:
  evc_CueImage() {}
  evc_CueImage(const evc_CueImage&) : ert_RefCounted(), evc_Cue() {}
  ~evc_CueImage() override {}

  const ebs_ClassId& classId() const override;

  virtual evc_CueImage& operator=(const evc_CueImage& cueImageA);
  virtual int32 width() const = 0;
  virtual int32 height() const = 0;
  virtual const evc_Cue& cue(float xA, float yA) const = 0;
  // Whether cues of this class can be compared with this image's cues.
  virtual bool isCompatible(const ebs_ClassId& cueClassIdA) const;
  // The collection class that holds this image's cues.
  virtual const ebs_ClassId& collectionClassId() const;
  virtual bool subPixelPrecision() const;
  // The cue at each point into outCueCollectionA, which must be a cue array;
  // every member gets the class of the cue at the first point.
  virtual evc_CueCollection& extractCues(const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA) const;
  using evc_Cue::sim;
  // The image's cue at (xA, yA) asked first.
  virtual float sim(float xA, float yA, const evc_Cue& cueA) const;
  // cueA asked first.
  virtual float sim(const evc_Cue& cueA, float xA, float yA) const;
  using evc_Cue::disp;
  virtual float disp(float xA, float yA, const evc_Cue& cueA, ets_Float2DVec& vecA) const;
  virtual float disp(const evc_Cue& cueA, float xA, float yA, ets_Float2DVec& vecA) const;
  // One similarity per point of clusterA against collection member i; the
  // collection must hold at least as many members as clusterA has points.
  virtual ebs_FloatArr& simArr(const ege_Cluster2D& clusterA, const evc_CueCollection& collectionA,
                               ebs_FloatArr& simArrA) const;
  virtual ebs_FloatArr& simArr(const evc_CueCollection& collectionA, const ege_Cluster2D& clusterA,
                               ebs_FloatArr& simArrA) const;
  virtual ets_Float2DVecArr& dispArr(const ege_Cluster2D& clusterA, const evc_CueCollection& collectionA,
                                     ebs_FloatArr& simArrA, ets_Float2DVecArr& dispArrA) const;
  virtual ets_Float2DVecArr& dispArr(const evc_CueCollection& collectionA, const ege_Cluster2D& clusterA,
                                     ebs_FloatArr& simArrA, ets_Float2DVecArr& dispArrA) const;

  // A new collection of collectionClassId() filled by the virtual
  // extractCues; on failure nothing is kept and the error passes on.
  evc_CueCollectionPtr extractCues(const ege_Cluster2D& clusterA) const;

  using evc_Cue::operator=;

 private:
  // The loop of simArr (dispArrA null) and dispArr; imageFirstA: the
  // image's cue is asked to compare.
  void pointWise(const ege_Cluster2D& clusterA, const evc_CueCollection& collectionA, bool imageFirstA,
                 ebs_FloatArr& simArrA, ets_Float2DVecArr* dispArrA, const char* sigA) const;
};

class evc_CueImagePtr : public evc_FamilyPtr<evc_CueImagePtr, evc_CueImage, evc_CID_CueImage> {
 public:
  static constexpr const char* kWhat = "a cue image";
  using evc_FamilyPtr::operator=;
};

#endif  // KERNEL_COMMON_SRC_VISUALCUE_CUEIMAGE_H_
