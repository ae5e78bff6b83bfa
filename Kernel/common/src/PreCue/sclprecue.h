// vpt_SclPreCue: a face crop stored uncoded, as a gray image, with the face's
// landmark graph in the crop's pixel coordinates and the caller's id. It
// also keeps the length of its own binary form and a hash of those bytes,
// set by updateBinarySizeAndHash once the record is filled; reading takes
// both as stored. The binary form (version 1.01) closes its payload with a
// byte sum that is tested before any field changes; version 1.00 objects
// (the fields without length or sum) are still read. No chrominance: the
// colour expansions of the base build on the gray image alone.
#ifndef KERNEL_COMMON_SRC_PRECUE_SCLPRECUE_H_
#define KERNEL_COMMON_SRC_PRECUE_SCLPRECUE_H_

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/VisualCue/precue.h"

class vpt_SclPreCue : public evc_PreCue {
 public:
  vpt_SclPreCue() {}
  vpt_SclPreCue(const vpt_SclPreCue& srcA);
  explicit vpt_SclPreCue(const ebs_Object& objectA);
  ~vpt_SclPreCue() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Any pre-cue is equal: no field is compared.
  bool operator==(const ebs_Object& objectA) const override { return evc_PreCue::operator==(objectA); }
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  using evc_PreCue::operator=;
  evc_PreCue& operator=(const evc_PreCue& preCueA) override;
  virtual vpt_SclPreCue& operator=(const vpt_SclPreCue& srcA);

  int32 width() const override { return image.width(); }
  int32 height() const override { return image.height(); }
  bool hasByteImage() const override { return true; }
  void getByteImage(eim_ByteImage& imageA) const override;
  bool hasUVByteImage() const override { return false; }

  int32 binarySize() const override { return binarySizeE; }
  int32 id() const override { return idE; }
  bool hasGraph() const override { return true; }
  void getGraph(egp_SpatialGraph& graphA) const override;

  // id, binary size and hash to 0; image and graph stay.
  void init();
  // Measures the record's complete binary form (with both values at 0):
  // its length, and the sum of its bytes each shifted left by its index
  // modulo 4.
  void updateBinarySizeAndHash();
  uint32 hash() const { return hashE; }

  int32 idE = 0;
  eim_ByteImage image;
  egp_SpatialGraph graph;
  int32 binarySizeE = 0;
  uint32 hashE = 0;

 private:
  void writeFields(esm_OutStream& outA) const;
  void readFields(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_PRECUE_SCLPRECUE_H_
