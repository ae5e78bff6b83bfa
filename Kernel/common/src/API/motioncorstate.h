// epi_MotionCorState: what motion correction remembers between the frames
// of one sequence: the frame count, the times of the last three frames, the
// graph as it came in on the last frame and one momentum per node. The
// reference positions (where the momenta were measured) are not stored:
// reading rebuilds them from the stored graph. States compare equal whatever
// they hold. One thread at a time.
#ifndef KERNEL_COMMON_SRC_API_MOTIONCORSTATE_H_
#define KERNEL_COMMON_SRC_API_MOTIONCORSTATE_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"

class epi_MotionCorState : public ebs_Object {
 public:
  epi_MotionCorState();
  epi_MotionCorState(const epi_MotionCorState& stateA);
  ~epi_MotionCorState() override;

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void collectivate() override {}
  // The graph and both arrays; count and times stay.
  void free() override;

  virtual epi_MotionCorState& operator=(const epi_MotionCorState& stateA);

  // The reference positions become the stored graph's node positions.
  void rebuildReferencePositions();

  int32 seqCountE;
  double timeE;
  double timeQE;
  double timeRE;
  egp_SpatialGraph inSpatialGraphE;
  ets_Float3DVecArr momentumArrE;
  ets_Float3DVecArr referencePositionsE;

 private:
  // The stored form into this state as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
};

#endif  // KERNEL_COMMON_SRC_API_MOTIONCORSTATE_H_
