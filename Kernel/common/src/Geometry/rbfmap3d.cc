/*
 * Maps 3-D points through a fitted affine part, then adds one kernel term per source point, scaled
 * by three weight arrays, one per coordinate. Setters, read and copyConfiguration store values and
 * mark the map stale. The affine fit and the weights come from init, which the copies run at once
 * and a mapping call runs when it finds the map stale. Kernel evaluation, the solve and the stream
 * layout are in ege_internal functions. Since const mapping calls can rewrite the mutable cache,
 * two threads must not share one map.
 */
#include "Kernel/common/src/Geometry/rbfmap3d.h"

#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Geometry/rbf_internal.h"

namespace {

// Streamed as major and minor: 101 is written as 1.01.
const int32 kRBFMapVersion = 101;

const ebs_ClassId& mapClass() { return ege_classIdOf(ege_CID_RBFMap3D); }

}  // namespace

// Starts not stale: the identity affine part with empty clusters is already a complete map, so no
// init is needed.
ege_RBFMap3D::ege_RBFMap3D()
    : typeE(ege_RBF_LINEAR), altTypeE(ets_LINEAR), sigmaE(1.0f), staleE(false), kernelInUseE(false) {
  altE.setIdentity();
}

// Weights are not copied but recomputed from the copied configuration.
ege_RBFMap3D::ege_RBFMap3D(const ege_RBFMap3D& mapA) : ege_RBFMap3D() {
  copyConfiguration(mapA);
  init();
}

ege_RBFMap3D::ege_RBFMap3D(const ebs_Object& objectA) : ege_RBFMap3D() { operator=(objectA); }

ebs_Object& ege_RBFMap3D::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(mapClass())) {
    throw ert_Error("ebs_Object& ege_RBFMap3D::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "ege_RBFMap3D");
  }
  return operator=(static_cast<const ege_RBFMap3D&>(objectA));
}

ege_RBFMap3D& ege_RBFMap3D::operator=(const ege_RBFMap3D& mapA) {
  // Self-assignment returns before init, so a stale map stays stale and no init error can arise
  // here.
  if (&mapA == this) return *this;
  copyConfiguration(mapA);
  init();
  return *this;
}

void ege_RBFMap3D::copyConfiguration(const ege_RBFMap3D& mapA) {
  ets_VectorMap3D::operator=(mapA);
  srcClusterE = mapA.srcClusterE;
  dstClusterE = mapA.dstClusterE;
  typeE = mapA.typeE;
  altTypeE = mapA.altTypeE;
  sigmaE = mapA.sigmaE;
  // Set before the caller runs init: if that raises, the new configuration is never used with the
  // old weights.
  staleE = true;
}

bool ege_RBFMap3D::operator==(const ebs_Object& objectA) const {
  if (!ets_VectorMap3D::operator==(objectA)) return false;
  const ege_RBFMap3D& other = static_cast<const ege_RBFMap3D&>(objectA);
  return typeE == other.typeE && altTypeE == other.altTypeE && sigmaE == other.sigmaE &&
         srcClusterE == static_cast<const ebs_Object&>(other.srcClusterE) &&
         dstClusterE == static_cast<const ebs_Object&>(other.dstClusterE);
}

const ebs_ClassId& ege_RBFMap3D::classId() const { return mapClass(); }

esm_OutStream& ege_RBFMap3D::write(esm_OutStream& outA) const {
  ets_VectorMap3D::write(outA);
  ege_internal::rbfWriteConfiguration(outA, "ege_RBFMap3D version = ", kRBFMapVersion, srcClusterE, dstClusterE, typeE,
                                      altTypeE, sigmaE);
  return outA;
}

esm_InStream& ege_RBFMap3D::read(esm_InStream& inA) {
  // Marked before the first byte is read, so a read that raises halfway also forces an init before
  // the next mapping.
  staleE = true;
  ets_VectorMap3D::read(inA);
  ege_internal::rbfReadConfiguration(inA, "ege_RBFMap3D version =", kRBFMapVersion, mapClass(), srcClusterE,
                                     dstClusterE, typeE, altTypeE, sigmaE);
  return inA;
}

void ege_RBFMap3D::free() {
  srcClusterE.free();
  dstClusterE.free();
  xCoeffsE.free();
  yCoeffsE.free();
  zCoeffsE.free();
}

void ege_RBFMap3D::type(ege_RBFType typeA) {
  typeE = typeA;
  staleE = true;
}

void ege_RBFMap3D::altType(ets_AltType altTypeA) {
  altTypeE = altTypeA;
  staleE = true;
}

// For a closest-pair kind such as 5, the next init replaces the value given here.
void ege_RBFMap3D::sigma(float sigmaA) {
  sigmaE = sigmaA;
  staleE = true;
}

// Sizes are not compared here, so the two clusters can be replaced one after the other; init
// checks them.
void ege_RBFMap3D::srcCluster(const ege_Cluster3D& clusterA) {
  srcClusterE = clusterA;
  staleE = true;
}

void ege_RBFMap3D::dstCluster(const ege_Cluster3D& clusterA) {
  dstClusterE = clusterA;
  staleE = true;
}

void ege_RBFMap3D::init() const {
  // Stays true if anything below raises, so the next mapping tries again and raises again instead
  // of using a half-built cache.
  staleE = true;
  kernelInUseE = false;
  int32 n = srcClusterE.size();
  if (n != dstClusterE.size()) {
    throw ert_Error("void ege_RBFMap3D::init() const: source and destination clusters have incompatible size '%d' '%d'",
                    n, dstClusterE.size());
  }
  altE = srcClusterE.alt(dstClusterE, altTypeE);
  // Comes before the type check, so with 3 points an undefined type such as 12 is accepted. Old
  // weights may remain, but kernelInUseE is false and map ignores them.
  if (n <= 3 || typeE == ege_RBF_IDENTITY) {
    staleE = false;
    return;
  }
  if (!ege_internal::rbfTypeDefined(typeE)) {
    throw ert_Error("estimateRBFTransform: undefined radial basis function type '%d'", static_cast<int32>(typeE));
  }
  // The kernels are fitted to what the affine part leaves over, the destination minus this affine
  // image of each source point.
  ege_Cluster3D mapped(srcClusterE);
  mapped.transform(altE);
  ebs_FloatArr* const weights[3] = {&xCoeffsE, &yCoeffsE, &zCoeffsE};
  const char* const warnings[3] = {"init: matrix inversion failed for xCoeffs.\n",
                                   "init: matrix inversion failed for yCoeffs.\n",
                                   "init: matrix inversion failed for zCoeffs.\n"};
  kernelInUseE = ege_internal::rbfFitKernel(typeE, srcClusterE.data, mapped.data, dstClusterE.data, n, sigmaE,
                                            localScaleArrE, weights, warnings, "void ege_RBFMap3D::init() const");
  staleE = false;
}

const ets_VectorMap3D& ege_RBFMap3D::map(const ets_Float3DVec& inA, ets_Float3DVec& outA) const {
  if (staleE) init();
  // The kernel distances need the unmapped point, and outA is stored last, so inA and outA may be
  // one vector and an error leaves outA as it was.
  ets_Float3DVec point = inA;
  ets_Float3DVec v;
  altE.map(point, v);
  int32 n = srcClusterE.size();
  if (n > 3) {
    if (!ege_internal::rbfTypeDefined(typeE)) {
      throw ert_Error("ege_RBFMap3D::map: undefined radial basis function type %d", static_cast<int32>(typeE));
    }
    if (typeE != ege_RBF_IDENTITY && kernelInUseE) {
      const ebs_FloatArr* const weights[3] = {&xCoeffsE, &yCoeffsE, &zCoeffsE};
      ege_internal::rbfAddKernels(typeE, point, srcClusterE.data, n, sigmaE, localScaleArrE, weights, v);
    }
  }
  outA = v;
  return *this;
}

void ege_RBFMap3D::map(const ege_Cluster3D& srcA, ege_Cluster3D& dstA) const {
  // A view of a part of dstA's points: the resize may free what is mapped.
  if (&srcA != &dstA && dstA.holdsPartOf(srcA)) {
    const ege_Cluster3D aside(srcA);
    map(aside, dstA);
    return;
  }
  // A map that cannot initialise raises before dstA changes (resized
  // first, it was left with a block of undefined points).
  if (srcA.size() > 0 && staleE) init();
  dstA.size(srcA.size());
  // When srcA is dstA the resize keeps the count and each point is mapped in place.
  for (int32 i = 0; i < srcA.size(); ++i) map(srcA[i], dstA[i]);
}
