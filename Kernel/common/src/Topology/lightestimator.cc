#include "Kernel/common/src/Topology/lightestimator.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vtp_LightEstimator::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_LightEstimator))) {
    throw ert_Error("ebs_Object& vtp_LightEstimator::operator=( const ebs_Object& objectA ) : cannot convert class "
                    "'%s&' into '%s&'",
                    objectA.classId().name, "vtp_LightEstimator");
  }
  return operator=(static_cast<const vtp_LightEstimator&>(objectA));
}

vde_LightEstimator& vtp_LightEstimator::operator=(const vde_LightEstimator& estimatorA) {
  operator=(static_cast<const ebs_Object&>(estimatorA));
  return *this;
}

vtp_LightEstimator& vtp_LightEstimator::operator=(const vtp_LightEstimator& estimatorA) {
  if (&estimatorA == this) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerMesh = mesh.ptr();
  mesh = estimatorA.mesh;
  relative = estimatorA.relative;
  refDistance = estimatorA.refDistance;
  return *this;
}

const ebs_ClassId& vtp_LightEstimator::classId() const { return vtp_classIdOf(vtp_CID_LightEstimator); }

ets_FloatVec vtp_LightEstimator::process(const eim_Image& imageA, const egp_SpatialGraph& graphA) const {
  if (mesh.isNull()) {
    throw ert_Error("%s:\nmesh is missing",
                    "ets_FloatVec vtp_LightEstimator::process( const eim_Image& imageA, const egp_SpatialGraph& "
                    "graphA ) const");
  }
  vtp_Mesh work(*mesh.get());
  work.morph(graphA);
  const float q = refDistance.distance(graphA) / refDistance.value;
  // No valid factor (2^31 or more, infinite) is handed on as 0, which the
  // model refuses with its own error.
  int32 factor = 1;
  if (q > 1.0f) factor = q < 2147483648.0f ? static_cast<int32>(q) : 0;
  vtp_Model model;
  model.create(work, imageA, false, factor);
  return model.light(relative);
}

esm_OutStream& vtp_LightEstimator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (!vtp_internal::isText(outA)) {
    outA.writeNested(mesh);
    outA.write(relative);
    refDistance.write(outA);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  outA.write("mesh =     ");
  outA.writeNested(mesh);
  outA.newLine();
  outA.write("relative = ");
  outA.write(relative);
  outA.newLine();
  outA.write("ref distance = ");
  refDistance.write(outA);
  outA.newLine();
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vtp_LightEstimator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // The mesh's class is checked when process uses it.
  if (!vtp_internal::isText(inA)) {
    {
      esm_InStream::Nesting nesting(inA);
      mesh.read(inA);
    }
    inA.read(relative);
    refDistance.read(inA);
    return inA;
  }
  inA.expect("{");
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    if (inA.match("mesh")) {
      inA.expect("=");
      esm_InStream::Nesting nesting(inA);
      mesh.read(inA);
    }
    if (inA.match("relative")) {
      inA.expect("=");
      inA.read(relative);
    }
    if (inA.match("ref distance")) {
      inA.expect("=");
      refDistance.read(inA);
    }
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}
