#include "Kernel/common/src/PoseFeature/fourierfeature.h"

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/facenormalize.h"

namespace {

const int32 kVersion = 100;

// The coefficients of the upper half, N x (H >> 1); -1 for sizes that are
// not a patch.
int64 coefficients(int32 widthA, int32 heightA) {
  if (widthA < 0 || heightA < 0) return -1;
  return static_cast<int64>(widthA) * (heightA >> 1);
}

}  // namespace

ebs_Object& vpf_FourierFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_FourierFeature>(objectA, vpf_classIdOf(vpf_CID_FourierFeature)));
}

vpf_FourierFeature& vpf_FourierFeature::operator=(const vpf_FourierFeature& featureA) {
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  facArrE = featureA.facArrE;
  thrArrE = featureA.thrArrE;
  actArrE = featureA.actArrE;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  tblSizeE = featureA.tblSizeE;
  return *this;
}

const ebs_ClassId& vpf_FourierFeature::classId() const { return vpf_classIdOf(vpf_CID_FourierFeature); }

void vpf_FourierFeature::setSize(int32 patchWidthA, int32 patchHeightA, int32 tblSizeA) {
  const int64 n = coefficients(patchWidthA, patchHeightA);
  // More coefficients than int32 holds were cut to 32 bits (tables of 0
  // entries passed the product's bound) or made the product overflow.
  if (n < 0 || n > INT32_MAX || tblSizeA < 0 || n * tblSizeA > INT32_MAX) {
    vbf_internal::refuse("void vpf_FourierFeature::setSize( int32 patchWidthA, int32 patchHeightA, int32 tblSizeA )",
                         "%i x %i with tables of %i is not a feature", patchWidthA, patchHeightA, tblSizeA);
  }
  facArrE.size(static_cast<int32>(n));
  facArrE.fill(0.0f);
  thrArrE.size(static_cast<int32>(n));
  thrArrE.fill(0.0f);
  actArrE.size(static_cast<int32>(n * tblSizeA));
  actArrE.fill(0.0f);
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  tblSizeE = tblSizeA;
}

void vpf_FourierFeature::setCoefficient(int32 indexA, float thrA, float facA, const ebs_FloatArr& actArrA) {
  if (indexA < 0 || indexA >= facArrE.size() || indexA >= thrArrE.size() || actArrA.size() < tblSizeE ||
      (static_cast<int64>(indexA) + 1) * tblSizeE > actArrE.size()) {
    vbf_internal::refuse("void vpf_FourierFeature::setCoefficient( int32 indexA, float thrA, float facA, const "
                         "ebs_FloatArr& actArrA )",
                         "coefficient %i with %i table values does not fit", indexA, actArrA.size());
  }
  facArrE[indexA] = facA;
  thrArrE[indexA] = thrA;
  for (int32 k = 0; k < tblSizeE; ++k) actArrE[indexA * tblSizeE + k] = actArrA[k];
}

float vpf_FourierFeature::activity(const uint8* patchA, int32, float, float) const {
  const int32 w = patchWidthE;
  const int32 h = patchHeightE;
  // Tables that do not cover the coefficients score nothing. Tested before
  // the working images are sized: read takes any sizes, and a stored patch
  // size that no table backs must not allocate its images.
  const int64 coefficientCount = coefficients(w, h);
  if (coefficientCount >= 0 && (tblSizeE < 1 || facArrE.size() < coefficientCount ||
                                thrArrE.size() < coefficientCount || actArrE.size() / tblSizeE < coefficientCount)) {
    return 0.0f;
  }
  patchImageE.size(w, h);
  // The patch is one block of N x H bytes, rows N apart whatever the row
  // width: a window inside a larger image is copied out by its caller.
  for (int32 y = 0; y < h; ++y) {
    const uint8* row = patchA + static_cast<int64>(y) * w;
    float* out = patchImageE.row(y);
    for (int32 x = 0; x < w; ++x) out[x] = static_cast<float>(row[x]);
  }
  vfr_suppressBackground(patchImageE);
  vfr_normalizeVec(patchImageE);
  spectrumImageE.fitMemory(false);
  fftE.imageTrafo(patchImageE, spectrumImageE);
  // The first H >> 1 rows stay, read with the same width.
  spectrumImageE.size(w, h >> 1);
  const int32 n = spectrumImageE.size();
  // Tables changed by hand to fewer entries than coefficients score nothing.
  if (tblSizeE < 1 || facArrE.size() < n || thrArrE.size() < n ||
      actArrE.size() < static_cast<int64>(n) * tblSizeE) {
    return 0.0f;
  }
  float sum = 0.0f;
  // Finite table values near the float range's end (3e38 twice) summed to
  // an infinite activity: the sum in double is taken where the float one
  // fails.
  double wide = 0.0;
  for (int32 c = 0; c < n; ++c) {
    const float v = facArrE[c] * spectrumImageE.data[c] - thrArrE[c];
    // Held as a signed 16-bit value (larger values wrap); the clamp
    // below keeps what wrapped inside the table.
    int32 q = ebs_wrappedInt16(v);
    if (q >= tblSizeE - 1) q = tblSizeE - 1;
    if (q < 0) q = 0;
    const float a = actArrE[c * tblSizeE + q];
    sum += a;
    wide += a;
  }
  return vbf_internal::finiteSum(sum, wide);
}

esm_OutStream& vpf_FourierFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("fac arr =", 15, facArrE);
  fields.object("thr arr =", 15, thrArrE);
  fields.object("act arr =", 15, actArrE);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("tbl size =", 15, tblSizeE);
  return outA;
}

esm_InStream& vpf_FourierFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  // Straight into the fields, as stored: the evaluation checks every size
  // it reads by, so a read that fails part way leaves the fields read so
  // far and nothing that could be read past.
  vbf_internal::FieldReader fields(inA);
  fields.object("fac arr =", facArrE);
  fields.object("thr arr =", thrArrE);
  fields.object("act arr =", actArrE);
  fields.value("patch width =", patchWidthE);
  fields.value("patch height =", patchHeightE);
  fields.value("tbl size =", tblSizeE);
  return inA;
}
