/*
 * Computes the transform between two spatial graphs by pairing nodes on their common ids and
 * passing the paired positions, as 3-D or planar clusters, to the fit that the two flags select. A
 * planar result is lifted into a 3-D transform before it is returned. The flags are also what the
 * stream forms store and what assignment copies. Assignments from a base type go through a class
 * check before they reach the overload that copies the flags.
 */
#include "Kernel/common/src/Graph/rigidfit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/rigidalt.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

// Shared by write() and read(), so both sides agree on the version; it appears in the stream as
// 1.00.
const int32 kStdRigidFitVersion = 100;

}  // namespace

ebs_Object& egp_RigidFit::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(egp_classIdOf(egp_CID_RigidFit))) {
    throw ert_Error("ebs_Object& egp_RigidFit::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "egp_RigidFit");
  }
  // This overload is virtual: on a derived fit the call lands in that class's own override, not in
  // the empty base version.
  operator=(static_cast<const egp_RigidFit&>(objectA));
  return *this;
}

const ebs_ClassId& egp_RigidFit::classId() const { return egp_classIdOf(egp_CID_RigidFit); }

ebs_Object& egp_StdRigidFit::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<egp_StdRigidFit>(objectA, egp_classIdOf(egp_CID_StdRigidFit)));
}

const ebs_ClassId& egp_StdRigidFit::classId() const { return egp_classIdOf(egp_CID_StdRigidFit); }

esm_OutStream& egp_StdRigidFit::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kStdRigidFitVersion, true);
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("limit src to xy = ");
    outA.write(limitSrcToXYE);
    outA.put('\n');
    outA.write("limit dst to xy = ");
    outA.write(limitDstToXYE);
    outA.put('\n');
  } else {
    outA.write(limitSrcToXYE);
    outA.write(limitDstToXYE);
  }
  return outA;
}

esm_InStream& egp_StdRigidFit::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kStdRigidFitVersion, true);
  if (inA.ioType() == esm_IO_ASCII) {
    // The labels are tried once each in the order written, so the src line has to come before the
    // dst line. The binary form has no labels and needs both flags, in the same order.
    if (inA.match("limit src to xy =")) inA.read(limitSrcToXYE);
    if (inA.match("limit dst to xy =")) inA.read(limitDstToXYE);
  } else {
    inA.read(limitSrcToXYE);
    inA.read(limitDstToXYE);
  }
  return inA;
}

egp_RigidFit& egp_StdRigidFit::operator=(const egp_RigidFit& fitA) {
  // Going through the ebs_Object overload has the class checked, so a fit of another class is
  // refused instead of being cast blindly.
  operator=(static_cast<const ebs_Object&>(fitA));
  return *this;
}

egp_StdRigidFit& egp_StdRigidFit::operator=(const egp_StdRigidFit& fitA) {
  if (this == &fitA) return *this;
  // The class qualifier turns off virtual dispatch. An unqualified call would reach the override
  // above, which leads back here, and would recurse without end.
  egp_RigidFit::operator=(static_cast<const egp_RigidFit&>(fitA));
  limitSrcToXYE = fitA.limitSrcToXYE;
  limitDstToXYE = fitA.limitDstToXYE;
  return *this;
}

ets_Float3DAlt egp_StdRigidFit::alt(const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA) const {
  if (limitSrcToXYE && !limitDstToXYE) {
    throw ert_Error("%s:\nlimitSrcToXYE && !limitDstToXYE is not implemented",
                    "ets_Float3DAlt egp_StdRigidFit::alt( const egp_SpatialGraph& srcA, const egp_SpatialGraph& dstA ) "
                    "const");
  }
  // Both index arrays come from this one id list, which is what pairs a source node with its
  // destination node.
  ebs_IntArr common = egp_commonIds(srcA, dstA);
  ebs_IntArr srcIndex = srcA.nodeIndexArr(common);
  ebs_IntArr dstIndex = dstA.nodeIndexArr(common);
  if (!limitSrcToXYE && !limitDstToXYE) {
    return srcA.cluster3D(srcIndex).alt(dstA.cluster3D(dstIndex), ets_RIGID);
  }
  // Source-only limiting was refused above, so past this line both flags are set.
  if (!limitSrcToXYE) return ege_rigidAlt(srcA.cluster3D(srcIndex), dstA.cluster2D(dstIndex));
  ets_Float2DAlt planar = srcA.cluster2D(srcIndex).alt(dstA.cluster2D(dstIndex), ets_RIGID);
  ets_Float3DAlt lifted;
  // Only the x-y entries and the x and y shifts are overwritten below; the z shift and the terms
  // mixing z with x or y keep their identity values.
  lifted.setIdentity();
  lifted.mat.xx = planar.mat.xx;
  lifted.mat.xy = planar.mat.xy;
  lifted.mat.yx = planar.mat.yx;
  lifted.mat.yy = planar.mat.yy;
  lifted.vec.x = planar.vec.x;
  lifted.vec.y = planar.vec.y;
  // Taken while zz is still 1, so it equals the planar xx * yy - xy * yx. A quarter turn with
  // scale 2 has xy = -2 and yx = 2, giving det 4 and zz 2, the same scale in z as in the plane.
  float det = lifted.mat.det();
  if (std::isinf(det)) {
    // The determinant is the square of the planar scale: for scales beyond
    // about 1.8e19 it overflowed, and zz came back infinite from finite
    // positions. It is then formed in double, zz kept within the float
    // range.
    double wide = static_cast<double>(lifted.mat.xx) * static_cast<double>(lifted.mat.yy) -
                  static_cast<double>(lifted.mat.xy) * static_cast<double>(lifted.mat.yx);
    // At scale 1e20 the determinant is 1e40, too large for a float, but its root 1e20 fits again.
    // The cap matters because the root itself can pass FLT_MAX when the entries are near that
    // limit.
    lifted.mat.zz = wide > 0 ? static_cast<float>(std::min(std::sqrt(wide), static_cast<double>(FLT_MAX))) : 0.0f;
    return lifted;
  }
  // A determinant of 0 or below gives no root to use as a scale, so zz becomes 0 and the transform
  // flattens z.
  lifted.mat.zz = det > 0 ? sqrtf(det) : 0.0f;
  return lifted;
}
