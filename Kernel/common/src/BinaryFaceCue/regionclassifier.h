// vfh_RegionClassifier: a processing module that judges one region of a face.
// It fits the carrier's landmark graph onto a stored reference graph (a rigid
// transform with mirroring), cuts the region (a rectangle in reference
// coordinates) out of the aligned image, evaluates a rectangle feature on it
// and sets the carrier's confidence to (activity + 1) / 2. Missing or foreign
// references and carrier entries, a region of 0 or fewer pixels a side (or
// more than int32 holds), and a region smaller than the feature's patch raise;
// reading refuses foreign references. Every step writes the patch to
// "workImage.bmp" (created or truncated; in the current directory unless
// vfh_setDebugDirectory names another folder), and a failed write ends the
// step with the stream's error before the confidence is set. inProcess
// rewrites the work members: one carrier at a time.
#ifndef KERNEL_COMMON_SRC_BINARYFACECUE_REGIONCLASSIFIER_H_
#define KERNEL_COMMON_SRC_BINARYFACECUE_REGIONCLASSIFIER_H_

#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Tensor/rect.h"

class vfh_RegionClassifier : public epi_Module {
 public:
  vfh_RegionClassifier() {}
  VFH_COMMON_DECLARATIONS(vfh_RegionClassifier, epi_Module);
  ~vfh_RegionClassifier() override {}

  bool operator==(const ebs_Object& objectA) const override { return ebs_Object::operator==(objectA); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void inProcess() const override;

  virtual vfh_RegionClassifier& operator=(const vfh_RegionClassifier& moduleA);

  // The region cut out by the last call (a debugging aid).
  const eim_ByteImage& workImage() const { return workImageE; }

  ebs_ObjectRef refGraphE;  // an egp_SpatialGraph in reference coordinates
  ets_IntRect refRegionE;   // the region, in the same coordinates
  ebs_ObjectRef featureE;   // an erf_Feature judging the region

 private:
  mutable egp_SpatialGraph workGraphE;
  mutable eim_ByteImage workImageE;
  mutable eim_IntImage workIntImageE;
};

// The folder the region classifier writes "workImage.bmp" to; empty (the
// default) is the process's current directory. Set at start-up, before
// modules run.
void vfh_setDebugDirectory(const char* directoryA);
const char* vfh_debugDirectory();

#endif  // KERNEL_COMMON_SRC_BINARYFACECUE_REGIONCLASSIFIER_H_
