#include "Kernel/common/src/Geometry/rbfmap2d.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Geometry/rbf_internal.h"

namespace {

const int32 kRBFMapVersion = 101;

const ebs_ClassId& mapClass() { return ege_classIdOf(ege_CID_RBFMap2D); }

bool usesLocalScales(int32 typeA) {
  return typeA == ege_RBF_GAUSSIAN_AUTO_LOCAL || typeA == ege_RBF_HAIRY_AUTO_LOCAL;
}

}  // namespace

ege_RBFMap2D::ege_RBFMap2D()
    : typeE(ege_RBF_LINEAR), altTypeE(ets_LINEAR), sigmaE(1.0f), initializedE(false), kernelInUseE(false) {
  altE.setIdentity();
}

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
  if (&objectA != this) copyConfiguration(static_cast<const ege_RBFMap2D&>(objectA));
  return *this;
}

ets_VectorMap2D& ege_RBFMap2D::operator=(const ets_VectorMap2D& mapA) {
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
  initializedE = false;
}

bool ege_RBFMap2D::operator==(const ebs_Object& objectA) const {
  if (!ets_VectorMap2D::operator==(objectA)) return false;
  const ege_RBFMap2D& other = static_cast<const ege_RBFMap2D&>(objectA);
  return typeE == other.typeE && altTypeE == other.altTypeE && sigmaE == other.sigmaE &&
         srcClusterE == static_cast<const ebs_Object&>(other.srcClusterE) &&
         dstClusterE == static_cast<const ebs_Object&>(other.dstClusterE);
}

const ebs_ClassId& ege_RBFMap2D::classId() const { return mapClass(); }

esm_OutStream& ege_RBFMap2D::write(esm_OutStream& outA) const {
  bool text = outA.ioType() == esm_IO_ASCII;
  ets_VectorMap2D::write(outA);
  if (text) outA.write("ege_RBFMap2D version = ");
  ebs_Version(kRBFMapVersion).write(outA);
  if (text) {
    outA.newLine();
    outA.write("src cluster = ");
  }
  srcClusterE.write(outA);
  if (text) {
    outA.newLine();
    outA.write("dst cluster = ");
  }
  dstClusterE.write(outA);
  if (text) {
    outA.newLine();
    outA.write("type = ");
    outA << typeE;
    outA.newLine();
    outA.write("alt type = ");
    outA << altTypeE;
    outA.newLine();
    outA.write("sigma = ");
    outA.write(sigmaE);
    outA.newLine();
  } else {
    outA.write(static_cast<int32>(typeE));
    outA.write(static_cast<int32>(altTypeE));
    outA.write(sigmaE);
  }
  return outA;
}

esm_InStream& ege_RBFMap2D::read(esm_InStream& inA) {
  initializedE = false;
  bool text = inA.ioType() == esm_IO_ASCII;
  ets_VectorMap2D::read(inA);
  if (text) inA.expect("ege_RBFMap2D version =");
  ebs_Version(inA, ebs_Version(kRBFMapVersion), mapClass());
  if (text) inA.expect("src cluster =");
  srcClusterE.read(inA);
  if (text) inA.expect("dst cluster =");
  dstClusterE.read(inA);
  if (text) {
    inA.expect("type =");
    inA >> typeE;
    inA.expect("alt type =");
    inA >> altTypeE;
    inA.expect("sigma =");
  } else {
    // Numbers outside the enumerations are refused by init, not here.
    int32 number = 0;
    inA.read(number);
    typeE = static_cast<ege_RBFType>(number);
    inA.read(number);
    altTypeE = static_cast<ets_AltType>(number);
  }
  inA.read(sigmaE);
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
  if (typeE == ege_RBF_GAUSSIAN || typeE == ege_RBF_TRANS_FUNC || typeE == ege_RBF_ONE_SIDE_CUBIC_SPLINE ||
      typeE == ege_RBF_HAIRY) {
    initializedE = false;
  }
}

void ege_RBFMap2D::srcCluster(const ege_Cluster2D& clusterA, bool forceA) {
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
  initializedE = false;
  kernelInUseE = false;
  int32 n = srcClusterE.size();
  if (n != dstClusterE.size()) {
    throw ert_Error("void ege_RBFMap2D::init() const: source and destination clusters have incompatible size '%d' '%d'",
                    n, dstClusterE.size());
  }
  altE = srcClusterE.alt(dstClusterE, altTypeE);
  if (n <= 2 || typeE == ege_RBF_IDENTITY) {
    initializedE = true;
    return;
  }
  if (!ege_internal::rbfTypeDefined(typeE)) {
    throw ert_Error("estimateRBFTransform: undefined radial basis function type '%d'", static_cast<int32>(typeE));
  }
  ets_FloatMat kernel;
  ege_internal::rbfKernelMatrix(typeE, srcClusterE.data, n, sigmaE, localScaleArrE, kernel);

  ege_Cluster2D mapped(srcClusterE);
  mapped.transform(altE);
  ets_FloatVec residuals[2];
  residuals[0].size(n);
  residuals[1].size(n);
  for (int32 i = 0; i < n; ++i) {
    residuals[0][i] = dstClusterE[i].x - mapped[i].x;
    residuals[1][i] = dstClusterE[i].y - mapped[i].y;
  }
  ebs_FloatArr* const weights[2] = {&xCoeffsE, &yCoeffsE};
  const char* const warnings[2] = {"init: matrix inversion failed for xCoeffs.\n",
                                   "init: matrix inversion failed for yCoeffs.\n"};
  kernelInUseE = ege_internal::rbfSolveWeights(typeE, sigmaE, kernel, residuals, weights, warnings, 2);
  initializedE = true;
}

void ege_RBFMap2D::project(const ets_Float2DVec& srcA, ets_Float2DVec& dstA) const {
  if (!initializedE) init();
  ets_Float2DVec point = srcA;
  ets_Float2DVec v;
  altE.map(point, v);
  int32 n = srcClusterE.size();
  if (n > 2) {
    if (!ege_internal::rbfTypeDefined(typeE)) {
      throw ert_Error("ege_RBFMap2D::project: undefined radial basis function type %d", static_cast<int32>(typeE));
    }
    if (typeE != ege_RBF_IDENTITY && kernelInUseE) {
      bool local = usesLocalScales(typeE);
      for (int32 j = 0; j < n; ++j) {
        float d2 = ege_internal::distance2(point, srcClusterE[j]);
        float phi = ege_internal::rbfBasis(typeE, d2, sigmaE, local ? localScaleArrE[j] : 0.0f);
        v.x += phi * xCoeffsE[j];
        v.y += phi * yCoeffsE[j];
      }
    }
  }
  dstA = v;
}

void ege_RBFMap2D::project(const ege_Cluster2D& srcA, ege_Cluster2D& dstA) const {
  dstA.size(srcA.size());
  for (int32 i = 0; i < srcA.size(); ++i) map(srcA[i], dstA[i]);
}

const ets_Float2DAlt& ege_RBFMap2D::alt() const {
  if (!initializedE) init();
  return altE;
}
