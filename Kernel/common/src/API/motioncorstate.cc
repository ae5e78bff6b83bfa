#include "Kernel/common/src/API/motioncorstate.h"

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/spatialnode.h"

namespace {

const int32 kStateVersion = 100;

}  // namespace

epi_MotionCorState::epi_MotionCorState() : seqCountE(0), timeE(0), timeQE(0), timeRE(0) {}

epi_MotionCorState::epi_MotionCorState(const epi_MotionCorState& stateA) : epi_MotionCorState() {
  operator=(static_cast<const ebs_Object&>(stateA));
}

epi_MotionCorState::~epi_MotionCorState() {}

const ebs_ClassId& epi_MotionCorState::classId() const { return epi_classIdOf(epi_CID_MotionCorState); }

ebs_Object& epi_MotionCorState::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_MotionCorState>(objectA, epi_classIdOf(epi_CID_MotionCorState)));
}

epi_MotionCorState& epi_MotionCorState::operator=(const epi_MotionCorState& stateA) {
  if (this == &stateA) return *this;
  seqCountE = stateA.seqCountE;
  timeE = stateA.timeE;
  timeQE = stateA.timeQE;
  timeRE = stateA.timeRE;
  inSpatialGraphE = stateA.inSpatialGraphE;
  momentumArrE = stateA.momentumArrE;
  referencePositionsE = stateA.referencePositionsE;
  return *this;
}

bool epi_MotionCorState::operator==(const ebs_Object& objectA) const {
  return objectA.isA(epi_classIdOf(epi_CID_MotionCorState));
}

void epi_MotionCorState::free() {
  inSpatialGraphE.free();
  momentumArrE.free();
  referencePositionsE.free();
}

void epi_MotionCorState::rebuildReferencePositions() {
  int32 n = inSpatialGraphE.numberOfNodes();
  referencePositionsE.size(n);
  for (int32 i = 0; i < n; ++i) referencePositionsE[i] = inSpatialGraphE.node(i).position;
}

esm_OutStream& epi_MotionCorState::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kStateVersion, false);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(seqCountE);
    outA.write(timeE);
    outA.write(timeQE);
    outA.write(timeRE);
    inSpatialGraphE.write(outA);
    momentumArrE.write(outA);
    return outA;
  }
  outA.write("seq count =        ");
  outA.write(seqCountE);
  outA.write("\ntime =             ");
  outA.write(timeE);
  outA.write("\ntime Q =           ");
  outA.write(timeQE);
  outA.write("\ntime R =           ");
  outA.write(timeRE);
  outA.write("\nin spatial graph = ");
  inSpatialGraphE.write(outA);
  outA.write("\nmomentum arr =     ");
  momentumArrE.write(outA);
  outA.put('\n');
  return outA;
}

esm_InStream& epi_MotionCorState::read(esm_InStream& inA) {
  // Read into a fresh state and taken whole: a cut or refused form left the
  // count, times and graph read before the failure beside the momenta and
  // reference positions of the old state.
  epi_MotionCorState stored;
  stored.readInPlace(inA);
  *this = stored;
  return inA;
}

esm_InStream& epi_MotionCorState::readInPlace(esm_InStream& inA) {
  ebs_Object::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  ebs_version(inA, classId(), kStateVersion, false);
  if (text) inA.expect("seq count =");
  inA.read(seqCountE);
  if (text) inA.expect("time =");
  inA.read(timeE);
  if (text) inA.expect("time Q =");
  inA.read(timeQE);
  if (text) inA.expect("time R =");
  inA.read(timeRE);
  if (text) inA.expect("in spatial graph =");
  inSpatialGraphE.read(inA);
  if (text) inA.expect("momentum arr =");
  momentumArrE.read(inA);
  rebuildReferencePositions();
  return inA;
}
