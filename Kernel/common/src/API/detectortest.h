// epi_DetectorTest: runs a detector module over a ground truth of test
// images and reports how well it finds the objects shown. A configured
// clone of the module ("set range" with min and max distance, "set roll"
// with max roll) takes every image; each approved detection is matched to
// the image's objects by graph similarity (no match: a false positive), and
// the objects never matched are missed. Six report lines (images, pixels,
// objects, false positives per megapixel, false negative rate, seconds per
// megapixel) go to the report stream; a rate above its maximum raises
// (false positives checked first). The stored test is never changed by a
// run. Ground truth: a list of sets, each with the image file name (a
// string object) under key 0 and optionally a list of objects under key 9,
// each a set with its graph under key 2.
#ifndef KERNEL_COMMON_SRC_API_DETECTORTEST_H_
#define KERNEL_COMMON_SRC_API_DETECTORTEST_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/testobject.h"

class epi_DetectorTest : public ebs_Test {
 public:
  epi_DetectorTest();
  explicit epi_DetectorTest(const ebs_Object& objectA);
  epi_DetectorTest(const epi_DetectorTest& testA);
  ~epi_DetectorTest() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  ebs_Test& operator=(const ebs_Test& testA) override;
  void run() const override;

  virtual epi_DetectorTest& operator=(const epi_DetectorTest& testA);

  ebs_ObjectRef moduleE;
  float minDistanceE;
  float maxDistanceE;
  float maxRollE;
  ebs_ObjectRef groundTruthE;
  float graphSimThresholdE;
  float maxFprE;
  float maxFnrE;
};

#endif  // KERNEL_COMMON_SRC_API_DETECTORTEST_H_
