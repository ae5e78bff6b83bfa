/*
 * Maps 2-D points by an affine fit of the source cluster to the destination cluster, plus weighted
 * radial basis functions centred on the source points that take up what the affine part misses.
 * Changing the configuration mostly just clears initializedE; the fit is made by init at the next
 * projection or alt call. Those calls are const yet write the fit, so the first one needs the map
 * to itself. Streams, copies and comparisons deal with the configuration, not with the weights.
 */
#include "Kernel/common/src/Geometry/rbfmap2d.h"

#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Geometry/rbf_internal.h"

namespace {

const int32 kRBFMapVersion = 101;

const ebs_ClassId& mapClass() { return ege_classIdOf(ege_CID_RBFMap2D); }

}  // namespace

ege_RBFMap2D::ege_RBFMap2D()
    : typeE(ege_RBF_LINEAR), altTypeE(ets_LINEAR), sigmaE(1.0f), initializedE(false), kernelInUseE(false) {
  altE.setIdentity();
}

// Delegating first gives altE and both flags defined values, since copyConfiguration does not set
// all of them.
ege_RBFMap2D::ege_RBFMap2D(const ege_RBFMap2D& mapA) : ege_RBFMap2D() {
  copyConfiguration(mapA);
}

ege_RBFMap2D::ege_RBFMap2D(const ebs_Object& objectA) : ege_RBFMap2D() { operator=(objectA); }

ebs_Object& ege_RBFMap2D::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(mapClass())) {
    throw ert_Error("ebs_Object& ege_RBFMap2D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "ege_RBFMap2D");
  }
  // Self-assignment is skipped, as copying would needlessly discard a finished fit.
  if (&objectA != this) copyConfiguration(static_cast<const ege_RBFMap2D&>(objectA));
  return *this;
}

ets_VectorMap2D& ege_RBFMap2D::operator=(const ets_VectorMap2D& mapA) {
  // The cast selects the overload that checks the class, so a vector map of another kind raises
  // instead of being misread.
  operator=(static_cast<const ebs_Object&>(mapA));
  return *this;
}

ege_RBFMap2D& ege_RBFMap2D::operator=(const ege_RBFMap2D& mapA) {
  if (&mapA != this) copyConfiguration(mapA);
  return *this;
}

void ege_RBFMap2D::copyConfiguration(const ege_RBFMap2D& mapA) {
  ets_VectorMap2D::operator=(static_cast<const ets_VectorMap2D&>(mapA));
  srcClusterE = mapA.srcClusterE;
  dstClusterE = mapA.dstClusterE;
  typeE = mapA.typeE;
  altTypeE = mapA.altTypeE;
  sigmaE = mapA.sigmaE;
  // The weights are not copied: whatever fit this map held belongs to the old clusters, and the
  // next use computes a new one.
  initializedE = false;
}

bool ege_RBFMap2D::operator==(const ebs_Object& objectA) const {
  // The cast below relies on the base comparison having returned false for objects of another
  // class.
  if (!ets_VectorMap2D::operator==(objectA)) return false;
  const ege_RBFMap2D& other = static_cast<const ege_RBFMap2D&>(objectA);
  return typeE == other.typeE && altTypeE == other.altTypeE && sigmaE == other.sigmaE &&
         srcClusterE == static_cast<const ebs_Object&>(other.srcClusterE) &&
         dstClusterE == static_cast<const ebs_Object&>(other.dstClusterE);
}

const ebs_ClassId& ege_RBFMap2D::classId() const { return mapClass(); }

esm_OutStream& ege_RBFMap2D::write(esm_OutStream& outA) const {
  ets_VectorMap2D::write(outA);
  ege_internal::rbfWriteConfiguration(outA, "ege_RBFMap2D version = ", kRBFMapVersion, srcClusterE, dstClusterE, typeE,
                                      altTypeE, sigmaE);
  return outA;
}

esm_InStream& ege_RBFMap2D::read(esm_InStream& inA) {
  // Cleared before anything is read, so that a read that raises halfway cannot leave the old fit
  // in use with partly replaced clusters.
  initializedE = false;
  ets_VectorMap2D::read(inA);
  ege_internal::rbfReadConfiguration(inA, "ege_RBFMap2D version =", kRBFMapVersion, mapClass(), srcClusterE,
                                     dstClusterE, typeE, altTypeE, sigmaE);
  return inA;
}

void ege_RBFMap2D::free() {
  srcClusterE.free();
  dstClusterE.free();
  xCoeffsE.free();
  yCoeffsE.free();
}

void ege_RBFMap2D::type(ege_RBFType typeA) {
  if (typeA == typeE) return;
  typeE = typeA;
  initializedE = false;
}

void ege_RBFMap2D::altType(ets_AltType altTypeA) {
  if (altTypeA == altTypeE) return;
  altTypeE = altTypeA;
  initializedE = false;
}

void ege_RBFMap2D::sigma(float sigmaA) {
  sigmaE = sigmaA;
  // Only these kinds take their width from the caller when fitting. For the closest-pair kinds a
  // refit would overwrite the value just set, so the weights stay and later projections use the
  // new width with them.
  if (typeE == ege_RBF_GAUSSIAN || typeE == ege_RBF_TRANS_FUNC || typeE == ege_RBF_ONE_SIDE_CUBIC_SPLINE ||
      typeE == ege_RBF_HAIRY) {
    initializedE = false;
  }
}

void ege_RBFMap2D::srcCluster(const ege_Cluster2D& clusterA, bool forceA) {
  // Setting equal points keeps the fit; forceA skips the comparison and always causes a refit.
  if (!forceA && srcClusterE == static_cast<const ebs_Object&>(clusterA)) return;
  initializedE = false;
  srcClusterE = clusterA;
}

void ege_RBFMap2D::dstCluster(const ege_Cluster2D& clusterA, bool forceA) {
  if (!forceA && dstClusterE == static_cast<const ebs_Object&>(clusterA)) return;
  initializedE = false;
  dstClusterE = clusterA;
}

void ege_RBFMap2D::init() const {
  // Both flags drop first, so if a step below raises, the map counts as unfitted and the next use
  // tries again.
  initializedE = false;
  kernelInUseE = false;
  int32 n = srcClusterE.size();
  if (n != dstClusterE.size()) {
    throw ert_Error("void ege_RBFMap2D::init() const: source and destination clusters have incompatible size '%d' '%d'",
                    n, dstClusterE.size());
  }
  altE = srcClusterE.alt(dstClusterE, altTypeE);
  // Two points or fewer, or the identity type, get the affine part alone. This comes before the
  // type check, so an undefined type goes unnoticed on such small clusters.
  if (n <= 2 || typeE == ege_RBF_IDENTITY) {
    initializedE = true;
    return;
  }
  if (!ege_internal::rbfTypeDefined(typeE)) {
    throw ert_Error("estimateRBFTransform: undefined radial basis function type '%d'", static_cast<int32>(typeE));
  }
  // A copy is transformed because the original source points remain the kernel centres. The
  // weights fit what is left over: if a source x maps to 3.0 and its destination is 3.5, the
  // kernel part must supply 0.5.
  ege_Cluster2D mapped(srcClusterE);
  mapped.transform(altE);
  ebs_FloatArr* const weights[2] = {&xCoeffsE, &yCoeffsE};
  const char* const warnings[2] = {"init: matrix inversion failed for xCoeffs.\n",
                                   "init: matrix inversion failed for yCoeffs.\n"};
  // sigmaE is passed by reference, and the closest-pair kinds overwrite it: if the nearest points
  // are (0,0) and (3,4), it becomes 5. More than 1024 points raise here; a kernel matrix that is
  // not finite returns false, leaving the affine map.
  kernelInUseE = ege_internal::rbfFitKernel(typeE, srcClusterE.data, mapped.data, dstClusterE.data, n, sigmaE,
                                            localScaleArrE, weights, warnings, "void ege_RBFMap2D::init() const");
  initializedE = true;
}

void ege_RBFMap2D::project(const ets_Float2DVec& srcA, ets_Float2DVec& dstA) const {
  if (!initializedE) init();
  ets_Float2DVec point = srcA;
  ets_Float2DVec v;
  altE.map(point, v);
  int32 n = srcClusterE.size();
  // The same limit as in init, below which no weights were fitted.
  if (n > 2) {
    if (!ege_internal::rbfTypeDefined(typeE)) {
      throw ert_Error("ege_RBFMap2D::project: undefined radial basis function type %d", static_cast<int32>(typeE));
    }
    if (typeE != ege_RBF_IDENTITY && kernelInUseE) {
      const ebs_FloatArr* const weights[2] = {&xCoeffsE, &yCoeffsE};
      ege_internal::rbfAddKernels(typeE, point, srcClusterE.data, n, sigmaE, localScaleArrE, weights, v);
    }
  }
  // Written last, so srcA and dstA may be the same vector.
  dstA = v;
}

void ege_RBFMap2D::project(const ege_Cluster2D& srcA, ege_Cluster2D& dstA) const {
  // A view of a part of dstA's points: the resize may free what is mapped.
  if (&srcA != &dstA && dstA.holdsPartOf(srcA)) {
    const ege_Cluster2D aside(srcA);
    project(aside, dstA);
    return;
  }
  // A map that cannot initialise raises before dstA changes (resized
  // first, it was left with a block of undefined points).
  if (srcA.size() > 0 && !initializedE) init();
  dstA.size(srcA.size());
  // When both arguments are the same cluster, points are replaced in place; no later point depends
  // on an earlier one.
  for (int32 i = 0; i < srcA.size(); ++i) map(srcA[i], dstA[i]);
}

// The reference is to the member itself, so its value changes when a later init refits the map.
const ets_Float2DAlt& ege_RBFMap2D::alt() const {
  if (!initializedE) init();
  return altE;
}
