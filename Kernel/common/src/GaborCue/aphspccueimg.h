// egc_APhSpcCueImg: amplitude-and-phase jets computed on demand in the
// spatial domain: it keeps an 8-bit image pyramid (4 levels) and the spatial
// transform, and convolves at the requested points only, for all kernels
// (unit-energy jets) or a kernel range (unnormalised). The jet returned
// lives in the transform and changes with every call. Jets before an image
// is in, non-8-bit images, non-finite positions, kernel ranges outside the
// family and collections it cannot fill raise ert_Error. Assignment takes
// the other image and parameters (kernels rebuilt). Stored form: tag and
// version only. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GABORCUE_APHSPCCUEIMG_H_
#define KERNEL_COMMON_SRC_GABORCUE_APHSPCCUEIMG_H_

#include "Kernel/common/src/GaborCue/spctrafo.h"
#include "Kernel/common/src/Image/pyramidalimage.h"
#include "Kernel/common/src/VisualCue/cueimage.h"

class egc_APhSpcCueImg : public evc_CueImage {
 public:
  egc_APhSpcCueImg() {}
  egc_APhSpcCueImg(const egc_APhSpcCueImg& imageA);
  explicit egc_APhSpcCueImg(const ebs_Object& objectA);
  ~egc_APhSpcCueImg() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;

  evc_CueImage& operator=(const evc_CueImage& cueImageA) override;
  int32 width() const override { return widthE; }
  int32 height() const override { return heightE; }
  const evc_Cue& cue(float xA, float yA) const override;
  bool isCompatible(const ebs_ClassId& cueClassIdA) const override;
  const ebs_ClassId& collectionClassId() const override;
  using evc_CueImage::extractCues;
  evc_CueCollection& extractCues(const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA) const override;

  virtual egc_APhSpcCueImg& operator=(const egc_APhSpcCueImg& imageA);
  const evc_Cue& cue(float xA, float yA, int32 slotA) const;
  const evc_Cue& cue(const ets_Float2DVec& posA) const { return cue(posA.x, posA.y); }
  const evc_Cue& cue(const ets_Float2DVec& posA, int32 slotA) const { return cue(posA.x, posA.y, slotA); }
  const evc_Cue& cue(float xA, float yA, int32 beginA, int32 countA) const { return cue(xA, yA, beginA, countA, -1); }
  const evc_Cue& cue(float xA, float yA, int32 beginA, int32 countA, int32 slotA) const;
  const evc_Cue& cue(const ets_Float2DVec& posA, int32 beginA, int32 countA) const {
    return cue(posA.x, posA.y, beginA, countA, -1);
  }
  const evc_Cue& cue(const ets_Float2DVec& posA, int32 beginA, int32 countA, int32 slotA) const {
    return cue(posA.x, posA.y, beginA, countA, slotA);
  }

  void image(const eim_Image& imageA, const egc_GaborParam& gaborParamA);
  const egc_GaborParam& gaborParam() const { return trafoE.jetE.gaborParamE; }

  int32 widthE = 0;
  int32 heightE = 0;
  eim_PyramidalImage pyramidE;
  mutable egc_SpcTrafo trafoE;

 private:
  void requireImage(const char* sigA) const;
  bool hasImageE = false;
};

#endif  // KERNEL_COMMON_SRC_GABORCUE_APHSPCCUEIMG_H_
