// The kernel part shared by the 2-D and 3-D radial-basis maps: the kernel
// matrix of the source points with its closest-pair and local scales, the
// basis functions the maps evaluate, and the weight solve. Distances and
// matrix entries are floats; exponentials, logarithms and square roots run
// in double and are rounded. A matrix the elimination finds singular keeps
// the weights it returned; a kernel matrix that is not finite leaves the
// affine part alone.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_RBF_INTERNAL_H_
#define KERNEL_COMMON_SRC_GEOMETRY_RBF_INTERNAL_H_

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

namespace ege_internal {

inline float distance2(const ets_Float2DVec& aA, const ets_Float2DVec& bA) {
  float dx = aA.x - bA.x;
  float dy = aA.y - bA.y;
  return dx * dx + dy * dy;
}

inline float distance2(const ets_Float3DVec& aA, const ets_Float3DVec& bA) {
  float dx = aA.x - bA.x;
  float dy = aA.y - bA.y;
  float dz = aA.z - bA.z;
  return dx * dx + dy * dy + dz * dz;
}

inline bool rbfTypeDefined(int32 typeA) { return typeA >= ege_RBF_IDENTITY && typeA <= ege_RBF_HAIRY_AUTO_LOCAL; }

inline float rbfLinear(float d2A) { return static_cast<float>(std::sqrt(static_cast<double>(d2A))); }

inline float rbfThinPlate(float d2A) {
  if (d2A == 0) return 0.0f;
  double d2 = d2A;
  return static_cast<float>(d2 * std::log(std::sqrt(d2)));
}

// exp(-d^2 / divisor)
inline float rbfGaussian(float d2A, float divisorA) {
  return static_cast<float>(std::exp(-static_cast<double>(d2A) / static_cast<double>(divisorA)));
}

// Cubic transition from 1 at distance 0 to 0 at sigma.
inline float rbfTransition(float d2A, float sigmaA) {
  float s = rbfLinear(d2A);
  if (s > sigmaA) return 0.0f;
  float q = s / sigmaA;
  return 1.0f - 3.0f * q * q + 2.0f * q * q * q;
}

// One-sided cubic spline of support sigma.
inline float rbfCubicSpline(float d2A, float sigmaA) {
  float s = rbfLinear(d2A);
  float q = s / sigmaA;
  if (s <= sigmaA / 2) return 1.0f - 6.0f * q * q + 6.0f * q * q * q;
  if (s > sigmaA) return 0.0f;
  float rest = 1.0f - q;
  return 2.0f * rest * rest * rest;
}

// sqrt(d^2 + c)
inline float rbfHairy(float d2A, float constantA) {
  return static_cast<float>(std::sqrt(static_cast<double>(d2A) + static_cast<double>(constantA)));
}

// The basis function of centre j at squared distance d2A, as the maps
// evaluate it (types 2..11; the local kinds use the centre's own scale).
inline float rbfBasis(int32 typeA, float d2A, float sigmaA, float centreScaleA) {
  switch (typeA) {
    case ege_RBF_LINEAR:
      return rbfLinear(d2A);
    case ege_RBF_THIN_PLATE_SPLINE:
      return rbfThinPlate(d2A);
    case ege_RBF_GAUSSIAN:
    case ege_RBF_GAUSSIAN_AUTO:
      return rbfGaussian(d2A, sigmaA * sigmaA);
    case ege_RBF_GAUSSIAN_AUTO_LOCAL:
      return rbfGaussian(d2A, centreScaleA);
    case ege_RBF_TRANS_FUNC:
      return rbfTransition(d2A, sigmaA);
    case ege_RBF_ONE_SIDE_CUBIC_SPLINE:
      return rbfCubicSpline(d2A, sigmaA);
    case ege_RBF_HAIRY:
    case ege_RBF_HAIRY_AUTO:
      return rbfHairy(d2A, sigmaA * sigmaA);
    default:  // ege_RBF_HAIRY_AUTO_LOCAL
      return rbfHairy(d2A, centreScaleA);
  }
}

// The n x n kernel matrix of the points for type typeA (2..11). Types 5 and
// 10 store the square root of the closest-pair value in sigmaA; types 6 and
// 11 fill localScaleArrA. A pair's entry uses the scale of its later point.
template <class Point>
void rbfKernelMatrix(int32 typeA, const Point* pointsA, int32 nA, float& sigmaA, ebs_FloatArr& localScaleArrA,
                     ets_FloatMat& kA) {
  kA.size(nA, nA);
  kA.fill(0.0f);
  bool local = typeA == ege_RBF_GAUSSIAN_AUTO_LOCAL || typeA == ege_RBF_HAIRY_AUTO_LOCAL;
  bool closestPair = typeA == ege_RBF_GAUSSIAN_AUTO || typeA == ege_RBF_HAIRY_AUTO;
  if (local) {
    localScaleArrA.size(nA);
    localScaleArrA.fill(FLT_MAX);
    for (int32 j = 1; j < nA; ++j) {
      float d2 = distance2(pointsA[0], pointsA[j]);
      if (d2 < localScaleArrA[0]) localScaleArrA[0] = d2;
    }
  }
  // Squared distances first: the auto and local kinds need their scales
  // before any entry.
  float closest = FLT_MAX;
  for (int32 i = 1; i < nA; ++i) {
    for (int32 j = 0; j < i; ++j) {
      float d2 = distance2(pointsA[i], pointsA[j]);
      kA[i][j] = d2;
      if (d2 < closest) closest = d2;
      if (local && d2 < localScaleArrA[i]) localScaleArrA[i] = d2;
    }
  }
  if (closestPair) sigmaA = static_cast<float>(std::sqrt(static_cast<double>(closest)));
  for (int32 i = 1; i < nA; ++i) {
    float scale = local ? localScaleArrA[i] : 0.0f;
    for (int32 j = 0; j < i; ++j) {
      float d2 = kA[i][j];
      float entry = 0.0f;
      switch (typeA) {
        case ege_RBF_GAUSSIAN_AUTO:
          entry = rbfGaussian(d2, closest);
          break;
        case ege_RBF_HAIRY_AUTO:
          entry = rbfHairy(d2, closest);
          break;
        default:
          entry = rbfBasis(typeA, d2, sigmaA, scale);
      }
      kA[i][j] = entry;
    }
  }
  for (int32 i = 0; i < nA; ++i) {
    float diagonal = 0.0f;
    switch (typeA) {
      case ege_RBF_LINEAR:
      case ege_RBF_THIN_PLATE_SPLINE:
        diagonal = 0.0f;
        break;
      case ege_RBF_HAIRY:
      case ege_RBF_HAIRY_AUTO:
        diagonal = sigmaA;
        break;
      case ege_RBF_HAIRY_AUTO_LOCAL:
        diagonal = static_cast<float>(std::sqrt(static_cast<double>(localScaleArrA[i])));
        break;
      default:
        diagonal = 1.0f;
    }
    kA[i][i] = diagonal;
  }
  for (int32 i = 1; i < nA; ++i) {
    for (int32 j = 0; j < i; ++j) kA[j][i] = kA[i][j];
  }
}

// Solves kA w = rhs per coordinate into the weight arrays, issuing a
// coordinate's warning when its elimination fails and keeping the weights
// it returned all the same. A kernel matrix that is not finite (a width
// whose kernel overflows, e.g. the hairy kind with sigma 1e30, or 0/0 of
// coincident centres at width 0) fails every coordinate and its weights would
// make every projection NaN: there all warnings are issued and the weights
// are zero, so the map is its affine part. Returns whether the kernel part
// is in use.
inline bool rbfSolveWeights(const ets_FloatMat& kA, const ets_FloatVec* rhsA, ebs_FloatArr* const* weightsA,
                            const char* const* warningsA, int32 countA) {
  bool finite = true;
  for (int32 i = 0; i < kA.height() && finite; ++i) {
    for (int32 j = 0; j < kA.width() && finite; ++j) finite = std::isfinite(kA[i][j]);
  }
  int32 n = kA.height();
  for (int32 c = 0; c < countA; ++c) {
    bool ok = false;
    if (finite) *weightsA[c] = kA.solve(rhsA[c], &ok);
    if (!ok) ert_warning("%s", warningsA[c]);
    if (!finite) {
      weightsA[c]->size(n);
      weightsA[c]->fill(0.0f);
    }
  }
  return finite;
}

inline float coordinate(const ets_Float2DVec& pA, int32 cA) { return cA == 0 ? pA.x : pA.y; }
inline float coordinate(const ets_Float3DVec& pA, int32 cA) { return cA == 0 ? pA.x : (cA == 1 ? pA.y : pA.z); }
inline int32 dimensions(const ets_Float2DVec&) { return 2; }
inline int32 dimensions(const ets_Float3DVec&) { return 3; }

inline void addTerm(ets_Float2DVec& vA, float phiA, const ebs_FloatArr* const* weightsA, int32 jA) {
  vA.x += phiA * (*weightsA[0])[jA];
  vA.y += phiA * (*weightsA[1])[jA];
}

inline void addTerm(ets_Float3DVec& vA, float phiA, const ebs_FloatArr* const* weightsA, int32 jA) {
  vA.x += phiA * (*weightsA[0])[jA];
  vA.y += phiA * (*weightsA[1])[jA];
  vA.z += phiA * (*weightsA[2])[jA];
}

// The most point pairs whose kernel a map solves, in 2-D and 3-D alike. The
// point count of a map comes from its clusters, so from stored data too: it
// decides an n x n kernel matrix and an n^3 elimination, and a stored map of
// a few hundred kilobytes asked for gigabytes and hours. The face graphs
// the maps are built from have well under a hundred nodes. Checked once,
// here, before the matrix is made: a map of more points is built, written
// and read like any other, and its init raises.
const int32 kRBFMaxKernelPoints = 1024;

// The kernel part of init for n source points (types 2..11): the matrix,
// the residuals dst - alt(src) per coordinate (mappedA holds alt(src)) and
// the weights, one array a coordinate. Returns whether the kernel is used.
// More than kRBFMaxKernelPoints points raise an error naming initSigA.
template <class Point>
bool rbfFitKernel(int32 typeA, const Point* srcA, const Point* mappedA, const Point* dstA, int32 nA, float& sigmaA,
                  ebs_FloatArr& localScaleArrA, ebs_FloatArr* const* weightsA, const char* const* warningsA,
                  const char* initSigA) {
  if (nA > kRBFMaxKernelPoints) {
    throw ert_Error("%s: %d point pairs exceed the %d whose kernel is solved", initSigA, nA, kRBFMaxKernelPoints);
  }
  ets_FloatMat kernel;
  rbfKernelMatrix(typeA, srcA, nA, sigmaA, localScaleArrA, kernel);
  int32 dims = dimensions(Point());
  ets_FloatVec residuals[3];
  for (int32 c = 0; c < dims; ++c) {
    residuals[c].size(nA);
    for (int32 i = 0; i < nA; ++i) residuals[c][i] = coordinate(dstA[i], c) - coordinate(mappedA[i], c);
  }
  return rbfSolveWeights(kernel, residuals, weightsA, warningsA, dims);
}

// Whether the width of the Gaussian, transition or cubic kind is zero (for
// the Gaussians, one whose square is zero): their basis is then 0/0 at its
// own centre. The closest-pair Gaussian maps with the width a caller set
// after init (the 2-D map keeps its weights then), so 0 reaches it too.
inline bool rbfWidthZero(int32 typeA, float sigmaA) {
  switch (typeA) {
    case ege_RBF_GAUSSIAN:
    case ege_RBF_GAUSSIAN_AUTO:
      return sigmaA * sigmaA == 0;
    case ege_RBF_TRANS_FUNC:
    case ege_RBF_ONE_SIDE_CUBIC_SPLINE:
      return sigmaA == 0;
    default:
      return false;
  }
}

// v plus the weighted basis functions of the centres at pointA. At width
// zero a point on a centre takes that centre's basis as 1, the value the
// kernel matrix holds on its diagonal (0/0 made every source point and any
// point meeting a centre map to NaN); every other distance keeps its value.
template <class Point>
void rbfAddKernels(int32 typeA, const Point& pointA, const Point* centresA, int32 nA, float sigmaA,
                   const ebs_FloatArr& localScaleArrA, const ebs_FloatArr* const* weightsA, Point& vA) {
  bool local = typeA == ege_RBF_GAUSSIAN_AUTO_LOCAL || typeA == ege_RBF_HAIRY_AUTO_LOCAL;
  bool widthZero = rbfWidthZero(typeA, sigmaA);
  // A hairy width whose float square overflows (one set after the closest
  // pair's init: the matrix of the plain kind is then not finite and maps
  // nothing here) made every basis infinite: its square is taken in double.
  bool hairy = typeA == ege_RBF_HAIRY || typeA == ege_RBF_HAIRY_AUTO;
  bool wideHairy = hairy && std::isfinite(sigmaA) && std::isinf(sigmaA * sigmaA);
  double wide2 = static_cast<double>(sigmaA) * static_cast<double>(sigmaA);
  for (int32 j = 0; j < nA; ++j) {
    float d2 = distance2(pointA, centresA[j]);
    float phi = 0.0f;
    if (widthZero && d2 == 0) {
      phi = 1.0f;
    } else if (wideHairy) {
      phi = static_cast<float>(std::sqrt(static_cast<double>(d2) + wide2));
    } else {
      phi = rbfBasis(typeA, d2, sigmaA, local ? localScaleArrA[j] : 0.0f);
    }
    addTerm(vA, phi, weightsA, j);
  }
}

// The stored configuration both maps share: "<class> version = 1.01", the
// two clusters, the type, the alt type and sigma (labels in text only).
template <class Cluster>
void rbfWriteConfiguration(esm_OutStream& outA, const char* versionLabelA, int32 versionA, const Cluster& srcA,
                           const Cluster& dstA, ege_RBFType typeA, ets_AltType altTypeA, float sigmaA) {
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write(versionLabelA);
  ebs_Version(versionA).write(outA);
  if (text) {
    outA.newLine();
    outA.write("src cluster = ");
  }
  srcA.write(outA);
  if (text) {
    outA.newLine();
    outA.write("dst cluster = ");
  }
  dstA.write(outA);
  if (text) {
    outA.newLine();
    outA.write("type = ");
    outA << typeA;
    outA.newLine();
    outA.write("alt type = ");
    outA << altTypeA;
    outA.newLine();
    outA.write("sigma = ");
    outA.write(sigmaA);
    outA.newLine();
  } else {
    outA.write(static_cast<int32>(typeA));
    outA.write(static_cast<int32>(altTypeA));
    outA.write(sigmaA);
  }
}

template <class Cluster>
void rbfReadConfiguration(esm_InStream& inA, const char* versionLabelA, int32 versionA, const ebs_ClassId& classA,
                          Cluster& srcA, Cluster& dstA, ege_RBFType& typeA, ets_AltType& altTypeA, float& sigmaA) {
  bool text = inA.ioType() == esm_IO_ASCII;
  if (text) inA.expect(versionLabelA);
  ebs_Version(inA, ebs_Version(versionA), classA);
  if (text) inA.expect("src cluster =");
  srcA.read(inA);
  if (text) inA.expect("dst cluster =");
  dstA.read(inA);
  if (text) {
    inA.expect("type =");
    inA >> typeA;
    inA.expect("alt type =");
    inA >> altTypeA;
    inA.expect("sigma =");
  } else {
    // Numbers outside the enumerations are refused by init, not here.
    int32 number = 0;
    inA.read(number);
    typeA = static_cast<ege_RBFType>(number);
    inA.read(number);
    altTypeA = static_cast<ets_AltType>(number);
  }
  inA.read(sigmaA);
}

}  // namespace ege_internal

#endif  // KERNEL_COMMON_SRC_GEOMETRY_RBF_INTERNAL_H_
