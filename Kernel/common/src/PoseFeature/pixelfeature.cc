#include "Kernel/common/src/PoseFeature/pixelfeature.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vpf_PixelFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_PixelFeature>(objectA, vpf_classIdOf(vpf_CID_PixelFeature)));
}

vpf_PixelFeature& vpf_PixelFeature::operator=(const vpf_PixelFeature& featureA) {
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  thrArrE = featureA.thrArrE;
  wgtArrE = featureA.wgtArrE;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  return *this;
}

const ebs_ClassId& vpf_PixelFeature::classId() const { return vpf_classIdOf(vpf_CID_PixelFeature); }

void vpf_PixelFeature::setup(int32 patchWidthA, int32 patchHeightA) {
  // A negative side would give the arrays a negative count, a product
  // beyond int32 a wrapped one.
  const int64 n = static_cast<int64>(patchWidthA) * patchHeightA;
  if (patchWidthA < 0 || patchHeightA < 0 || n > INT32_MAX) {
    vbf_internal::refuse("void vpf_PixelFeature::setup( int32 patchWidthA, int32 patchHeightA )",
                         "%i x %i is not a patch size", patchWidthA, patchHeightA);
  }
  thrArrE.size(static_cast<int32>(n));
  thrArrE.fill(0.0f);
  wgtArrE.size(static_cast<int32>(n));
  wgtArrE.fill(0.0f);
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
}

void vpf_PixelFeature::set(int32 indexA, float thrA, float wgtA) {
  // A pixel outside the arrays would be written past their ends.
  if (indexA < 0 || indexA >= thrArrE.size() || indexA >= wgtArrE.size()) {
    vbf_internal::refuse("void vpf_PixelFeature::set( int32 indexA, float thrA, float wgtA )",
                         "pixel %i is outside the patch", indexA);
  }
  thrArrE[indexA] = thrA;
  wgtArrE[indexA] = wgtA;
}

float vpf_PixelFeature::activity(const uint8* patchA, int32, float avgA, float invDevA) const {
  const int64 n = static_cast<int64>(patchWidthE) * patchHeightE;
  // Arrays changed by hand to fewer entries than pixels score nothing.
  if (patchWidthE <= 0 || patchHeightE <= 0 || thrArrE.size() < n || wgtArrE.size() < n) return 0.0f;
  float sum = 0.0f;
  int32 k = 0;
  // The patch is one block of W x H bytes, row after row, whatever the row
  // width: a window inside a larger image is copied out by its caller.
  for (int32 y = 0; y < patchHeightE; ++y) {
    const uint8* row = patchA + static_cast<int64>(y) * patchWidthE;
    for (int32 x = 0; x < patchWidthE; ++x, ++k) {
      const float v = (static_cast<float>(row[x]) - avgA) * invDevA;
      if (v > thrArrE[k]) {
        sum += wgtArrE[k];
      } else {
        sum -= wgtArrE[k];
      }
    }
  }
  return sum;
}

esm_OutStream& vpf_PixelFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("thr arr =", 10, thrArrE);
  fields.object("wgt arr =", 10, wgtArrE);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  return outA;
}

esm_InStream& vpf_PixelFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_PixelFeature stored;
  vbf_internal::FieldReader fields(inA);
  fields.object("thr arr =", stored.thrArrE);
  fields.object("wgt arr =", stored.wgtArrE);
  fields.value("patch width =", stored.patchWidthE);
  fields.value("patch height =", stored.patchHeightE);
  // Taken as stored: the evaluation reads W x H thresholds and weights
  // and scores 0.0 when there are fewer.
  operator=(stored);
  return inA;
}
