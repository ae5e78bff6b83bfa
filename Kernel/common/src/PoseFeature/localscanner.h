// vpf_LocalScanner: the single-scale window walker of the local pose
// detector. assign builds the summed-area tables of the pixels and of their
// squares (uint32 cells, wrapping; window sums by four corners are exact
// below 2^32); a window's feature activity is computed only when N^2 times
// its variance exceeds the caller's limit, with the inverse deviation handed
// to the feature. Regions, the walk and the goTo range follow the scaled
// scanner's rules; float positions are rounded (halves to even) and
// wrapped to 16 bits. The image is not owned and must outlive its use.
// A window that does not fit the image scores -1 and copies nothing; the
// index form of setRegion needs an assigned image. Only the patch size is
// stored, copied and (not) compared; the const calls change the working
// state: one thread per object.
#ifndef KERNEL_COMMON_SRC_POSEFEATURE_LOCALSCANNER_H_
#define KERNEL_COMMON_SRC_POSEFEATURE_LOCALSCANNER_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class vpf_Feature;

class vpf_LocalScanner : public ebs_Object {
 public:
  vpf_LocalScanner() {}
  vpf_LocalScanner(const vpf_LocalScanner& scannerA) : ert_RefCounted(), ebs_Object() { operator=(scannerA); }
  explicit vpf_LocalScanner(const ebs_Object& objectA) { operator=(objectA); }
  ~vpf_LocalScanner() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  // The patch size only.
  virtual vpf_LocalScanner& operator=(const vpf_LocalScanner& scannerA);

  void assign(const eim_ByteImage& imageA) const;
  void setRegion(const ets_IntRect& regionA) const;
  void setRegion(int32 indexA, int32 widthA, int32 heightA) const;
  void reset() const;
  bool next(int32 stepA) const;
  bool goTo(int32 xA, int32 yA) const;
  bool goTo(const ets_Float2DVec& posA) const;
  float activity(const vpf_Feature& featureA, float minVarA) const;
  void patch(eim_ByteImage& imageA) const;
  int32 index(const ets_Float2DVec& posA) const;
  void position(const ets_Float2DVec& posA, int32& xA, int32& yA) const;

  const ets_IntRect& region() const { return regionE; }
  const eim_IntImage& sumImage() const { return sumImageE; }
  const eim_IntImage& sqrSumImage() const { return sqrSumImageE; }

  int32 patchWidthE = 24;
  int32 patchHeightE = 24;
  mutable int32 xE = 0;
  mutable int32 yE = 0;

 private:
  // Whether a wA x hA window at the current position lies in the image.
  bool fits(int32 wA, int32 hA) const;

  mutable const eim_ByteImage* imageE = nullptr;
  mutable eim_IntImage sumImageE;
  mutable eim_IntImage sqrSumImageE;
  mutable int32 imageWidthE = 0;
  mutable int32 imageHeightE = 0;
  mutable ets_IntRect regionE;
};

#endif  // KERNEL_COMMON_SRC_POSEFEATURE_LOCALSCANNER_H_
