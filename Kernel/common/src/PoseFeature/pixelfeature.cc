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
  // A product beyond int32 would wrap to a count of fewer entries than
  // pixels: no array holds that many, so it fails as the allocation would.
  // A negative count is refused by the arrays themselves.
  const int64 n = static_cast<int64>(patchWidthA) * patchHeightA;
  if (n > INT32_MAX) {
    throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    static_cast<long long>(n), 4);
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
  // A patch with a side of 0 or less has no pixels: two negative sides made
  // a positive count, and the vote read that many bytes of a patch its
  // callers sized as empty.
  if (patchWidthE <= 0 || patchHeightE <= 0) return 0.0f;
  const int64 n = static_cast<int64>(patchWidthE) * patchHeightE;
  // Arrays changed by hand (or read) with fewer entries than pixels would be
  // read past their ends: such a feature scores nothing.
  if (thrArrE.size() < n || wgtArrE.size() < n) return 0.0f;
  // The patch is one block of W x H bytes, row after row, whatever the row
  // width: a window inside a larger image is copied out by its caller.
  float sum = 0.0f;
  // Finite weights near the float range's end (3e38 twice) summed to an
  // infinite activity: the sum in double is taken where the float one fails.
  double wide = 0.0;
  for (int32 k = 0; k < n; ++k) {
    const float v = (static_cast<float>(patchA[k]) - avgA) * invDevA;
    if (v > thrArrE[k]) {
      sum += wgtArrE[k];
      wide += wgtArrE[k];
    } else {
      sum -= wgtArrE[k];
      wide -= wgtArrE[k];
    }
  }
  return vbf_internal::finiteSum(sum, wide);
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
