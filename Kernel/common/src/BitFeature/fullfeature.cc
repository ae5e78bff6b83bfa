#include "Kernel/common/src/BitFeature/fullfeature.h"

#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vbf_FullFeature::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_FullFeature);
  return operator=(static_cast<const vbf_FullFeature&>(objectA));
}

vbf_FullFeature& vbf_FullFeature::operator=(const vbf_FullFeature& featureA) {
  if (&featureA == this) return *this;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  mpArrE = featureA.mpArrE;
  thrArrE = featureA.thrArrE;
  ffcArrE = featureA.ffcArrE;
  return *this;
}

const ebs_ClassId& vbf_FullFeature::classId() const { return vbf_classIdOf(vbf_CID_FullFeature); }

float vbf_FullFeature::activity(const uint32* patchA) const {
  const int32 n = ffcArrE.size();
  // A width that is not positive compares no column: every count is 0.
  const int32 width = patchWidthE > 0 ? patchWidthE : 0;
  const uint32* words = reinterpret_cast<const uint32*>(mpArrE.data);
  // The count is compared as the int16 it was stored beside.
  const auto holds = [&](int32 iA) {
    const uint32* pattern = words + 2 * static_cast<int64>(width) * iA;
    uint32 differing = 0;
    for (int32 j = 0; j < width; ++j) differing += vbf_bitCount((pattern[2 * j + 1] ^ patchA[j]) & pattern[2 * j]);
    return !(thrArrE[iA] < static_cast<int16>(differing));
  };
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    if (holds(i)) {
      sum += ffcArrE[i];
    } else {
      sum -= ffcArrE[i];
    }
  }
  if (std::isinf(sum)) {
    // Finite factors whose running float sum passed the float range on its
    // way (3e38 + 3e38 - 3e38) gave an infinite activity: such sums are
    // taken again in double, and one still beyond the float range is its
    // largest value of that sign.
    double wide = 0.0;
    for (int32 i = 0; i < n; ++i) wide += holds(i) ? ffcArrE[i] : -static_cast<double>(ffcArrE[i]);
    const double largest = FLT_MAX;
    if (std::isfinite(wide)) return static_cast<float>(std::clamp(wide, -largest, largest));
  }
  return sum;
}

void vbf_FullFeature::normalize() { ffcArrE.normalizeL1(); }

esm_OutStream& vbf_FullFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.object("mp arr =", 15, mpArrE);
  fields.object("thr arr =", 15, thrArrE);
  fields.object("ffc arr =", 15, ffcArrE);
  return outA;
}

esm_InStream& vbf_FullFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vbf_FullFeature in;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", in.patchWidthE);
  fields.value("patch height =", in.patchHeightE);
  fields.object("mp arr =", in.mpArrE);
  fields.object("thr arr =", in.thrArrE);
  fields.object("ffc arr =", in.ffcArrE);
  const int32 n = in.ffcArrE.size();
  // Longer arrays are kept as stored (activity reads 2 x n x W words and n
  // thresholds); shorter ones would be read past. A width that is not
  // positive reads no word.
  const int64 columns = in.patchWidthE > 0 ? in.patchWidthE : 0;
  if (!vbf_internal::sizeCovers(in.mpArrE.size(), 2 * columns * n) ||
      in.thrArrE.size() < n) {
    vbf_internal::refuseRead(classId(), "mp arr (%i) and thr arr (%i) do not fit %i patterns of width %i",
                             in.mpArrE.size(), in.thrArrE.size(), n, in.patchWidthE);
  }
  operator=(in);
  return inA;
}
