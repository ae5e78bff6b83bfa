/*
 * Implements copying and storage of the coded face crop. Assignments from an ebs_Object or
 * evc_PreCue are converted by class number and end in the vpt_JpvPreCue overload, which does the
 * copying. Writing and reading put a version ahead of a framed payload, whose fields writeFields
 * and readFields must handle in the same order.
 */
#include "Kernel/common/src/PreCue/jpvprecue.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/precue_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

vpt_JpvPreCue::vpt_JpvPreCue(const vpt_JpvPreCue& srcA)
    : ert_RefCounted(), vpi_CodedRecord<evc_PreCue, vpt_JpvTraits>() {
  operator=(srcA);
}

vpt_JpvPreCue::vpt_JpvPreCue(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vpt_JpvPreCue::operator=(const ebs_Object& objectA) {
  return operator=(vpt_internal::assignable<vpt_JpvPreCue>(objectA, vpt_CID_JpvPreCue));
}

evc_PreCue& vpt_JpvPreCue::operator=(const evc_PreCue& preCueA) {
  // The cast selects the ebs_Object overload; without it this operator would call itself.
  operator=(static_cast<const ebs_Object&>(preCueA));
  return *this;
}

vpt_JpvPreCue& vpt_JpvPreCue::operator=(const vpt_JpvPreCue& srcA) {
  if (this == &srcA) return *this;
  // The qualified call bypasses virtual dispatch, which would lead back into this class's override
  // and recurse.
  evc_PreCue::operator=(static_cast<const evc_PreCue&>(srcA));
  idE = srcA.idE;
  assignPlanes(srcA);
  graphData = srcA.graphData;
  return *this;
}

const ebs_ClassId& vpt_JpvPreCue::classId() const { return vpt_classIdOf(vpt_CID_JpvPreCue); }

// Decoding finishes before the assignment, so a refused stream leaves graphA as it was.
void vpt_JpvPreCue::getGraph(egp_SpatialGraph& graphA) const { graphA = vpt_graphDecode(graphData); }

void vpt_JpvPreCue::writeFields(esm_OutStream& outA) const {
  vpi_writeField(outA, "id =          ", idE);
  writeHead(outA);
  vpi_writeField(outA, "graph data =  ", graphData);
  writeTail(outA);
}

void vpt_JpvPreCue::readFields(esm_InStream& inA) {
  vpi_readField(inA, "id =", idE);
  readHead(inA);
  vpi_readField(inA, "graph data =", graphData);
  readTail(inA);
}

esm_OutStream& vpt_JpvPreCue::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vpi_writeFramed(outA, [this](esm_OutStream& fieldsA) { writeFields(fieldsA); });
  return outA;
}

esm_InStream& vpt_JpvPreCue::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  vpi_readFramed(inA, "esm_InStream& vpt_JpvPreCue::read( esm_InStream& inA )",
                 [this](esm_InStream& fieldsA) { readFields(fieldsA); });
  return inA;
}
