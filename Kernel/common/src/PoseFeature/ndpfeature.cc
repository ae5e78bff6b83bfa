#include "Kernel/common/src/PoseFeature/ndpfeature.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;

// W x H x bins as a table size; -1 when it is not one.
int64 tableSize(int32 widthA, int32 heightA, int32 binsA) {
  if (widthA < 0 || heightA < 0 || binsA < 0) return -1;
  // Two int32 factors always fit in 64 bits, three need not: bound the area first.
  const int64 area = static_cast<int64>(widthA) * heightA;
  if (area > INT32_MAX) return -1;
  const int64 n = area * binsA;
  return n > INT32_MAX ? -1 : n;
}

}  // namespace

ebs_Object& vpf_NdpFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_NdpFeature>(objectA, vpf_classIdOf(vpf_CID_NdpFeature)));
}

vpf_NdpFeature& vpf_NdpFeature::operator=(const vpf_NdpFeature& featureA) {
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  hSizeE = featureA.hSizeE;
  thrE = featureA.thrE;
  facE = featureA.facE;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  wgtArrE = featureA.wgtArrE;
  return *this;
}

const ebs_ClassId& vpf_NdpFeature::classId() const { return vpf_classIdOf(vpf_CID_NdpFeature); }

void vpf_NdpFeature::create(int32 patchWidthA, int32 patchHeightA, int32 hSizeA, float thrA, float facA) {
  const int64 n = tableSize(patchWidthA, patchHeightA, hSizeA);
  // Bins below 1 are taken: the evaluation scores such a feature 0.0.
  if (n < 0) {
    vbf_internal::refuse("void vpf_NdpFeature::create( int32 patchWidthA, int32 patchHeightA, int32 hSizeA, float "
                         "thrA, float facA )",
                         "%i x %i pixels of %i bins is not a table", patchWidthA, patchHeightA, hSizeA);
  }
  wgtArrE.size(static_cast<int32>(n));
  wgtArrE.fill(0.0f);
  thrE = thrA;
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  hSizeE = hSizeA;
  facE = facA;
}

void vpf_NdpFeature::setPixelWeights(int32 indexA, const ebs_FloatArr& arrA) {
  const int64 pixels = static_cast<int64>(patchWidthE) * patchHeightE;
  if (indexA < 0 || indexA >= pixels || arrA.size() < hSizeE ||
      (static_cast<int64>(indexA) + 1) * hSizeE > wgtArrE.size()) {
    vbf_internal::refuse("void vpf_NdpFeature::setPixelWeights( int32 indexA, const ebs_FloatArr& arrA )",
                         "pixel %i with %i weights does not fit %i bins of %lld pixels", indexA, arrA.size(), hSizeE,
                         static_cast<long long>(pixels));
  }
  for (int32 b = 0; b < hSizeE; ++b) wgtArrE[indexA * hSizeE + b] = arrA[b];
}

float vpf_NdpFeature::activity(const uint8* patchA, int32, float avgA, float invDevA) const {
  if (patchWidthE <= 0 || patchHeightE <= 0 || hSizeE < 1) return 0.0f;
  // Weights that do not cover the table (a stored form need not match its
  // sizes; -1 for sizes beyond 32 bits) would be read past their end.
  const int64 n = tableSize(patchWidthE, patchHeightE, hSizeE);
  if (n < 0 || n > wgtArrE.size()) return 0.0f;
  float sum = 0.0f;
  // Finite weights near the float range's end (3e38 twice) summed to an
  // infinite activity: the sum in double is taken where the float one fails.
  double wide = 0.0;
  int32 i = 0;
  // The patch is one block of W x H bytes, row after row, whatever the row
  // width: a window inside a larger image is copied out by its caller.
  for (int32 y = 0; y < patchHeightE; ++y) {
    const uint8* row = patchA + static_cast<int64>(y) * patchWidthE;
    for (int32 x = 0; x < patchWidthE; ++x, ++i) {
      const float t = ((static_cast<float>(row[x]) - avgA) * invDevA - thrE) * facE;
      // Held as a signed 16-bit value (larger values wrap); the clamp
      // below keeps what wrapped inside the table.
      int32 b = ebs_wrappedInt16(t);
      if (b >= hSizeE - 1) b = hSizeE - 1;
      if (b < 0) b = 0;
      const float w = wgtArrE[i * hSizeE + b];
      sum += w;
      wide += w;
    }
  }
  return vbf_internal::finiteSum(sum, wide);
}

esm_OutStream& vpf_NdpFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("h size =", 15, hSizeE);
  fields.value("thr =", 15, thrE);
  fields.value("fac =", 15, facE);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.object("wgt arr =", 15, wgtArrE);
  return outA;
}

esm_InStream& vpf_NdpFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_NdpFeature stored;
  vbf_internal::FieldReader fields(inA);
  fields.value("h size =", stored.hSizeE);
  fields.value("thr =", stored.thrE);
  fields.value("fac =", stored.facE);
  fields.value("patch width =", stored.patchWidthE);
  fields.value("patch height =", stored.patchHeightE);
  fields.object("wgt arr =", stored.wgtArrE);
  // Taken as stored, sizes and weights alike: the evaluation scores 0.0
  // where the weights do not cover W x H x bins.
  operator=(stored);
  return inA;
}
