#include "Kernel/common/src/PoseFeature/glpfeature.h"

#include <cmath>
#include <type_traits>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vpf_GlpFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_GlpFeature>(objectA, vpf_classIdOf(vpf_CID_GlpFeature)));
}

vpf_GlpFeature& vpf_GlpFeature::operator=(const vpf_GlpFeature& featureA) {
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  ptcArrE = featureA.ptcArrE;
  idxArrE = featureA.idxArrE;
  facArrE = featureA.facArrE;
  thrArrE = featureA.thrArrE;
  actArrE = featureA.actArrE;
  widthE = featureA.widthE;
  heightE = featureA.heightE;
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  tblSizeE = featureA.tblSizeE;
  return *this;
}

const ebs_ClassId& vpf_GlpFeature::classId() const { return vpf_classIdOf(vpf_CID_GlpFeature); }

void vpf_GlpFeature::setSize(int32 patchWidthA, int32 patchHeightA, int32 widthA, int32 heightA, int32 tblSizeA) {
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  widthE = widthA;
  heightE = heightA;
  tblSizeE = tblSizeA;
}

void vpf_GlpFeature::addPatch(int16 idxA, const ebs_FloatArr& patchA, float facA, float thrA,
                              const ebs_FloatArr& actArrA) {
  ets_FloatVec p;
  p.size(patchA.size());
  float dot = 0.0f;
  for (int32 j = 0; j < patchA.size(); ++j) {
    p[j] = patchA[j];
    dot += p[j] * p[j];
  }
  float length = std::sqrt(dot);
  // Elements whose squares leave the float range (1e20, or 1e-25) summed to
  // an infinite or zero length, and so gave a factor of inf or 0 to a
  // template whose bytes are those of any other scale: the sum is then taken
  // in double. A sum that is a normal float keeps its float steps.
  if (!std::isnormal(dot) && !std::isnan(dot)) {
    double wide = 0.0;
    for (int32 j = 0; j < patchA.size(); ++j) wide += static_cast<double>(patchA[j]) * patchA[j];
    length = static_cast<float>(std::sqrt(wide));
  }
  p.normalize();
  const float mn = p.size() > 0 ? p.min() : 0.0f;
  const float mx = p.size() > 0 ? p.max() : 0.0f;
  // A constant patch has no range to scale: its bytes are all 0.
  const float s = mx > mn ? 1.0f / (mx - mn) : 0.0f;
  const int32 first = ptcArrE.size();
  ebs_ByteArr bytes;
  bytes.size(first + p.size());
  for (int32 j = 0; j < first; ++j) bytes[j] = ptcArrE[j];
  for (int32 j = 0; j < p.size(); ++j) {
    const int32 b = ebs_nearestInt16((p[j] - mn) * s);
    bytes[first + j] = static_cast<uint8>(b < 0 ? 0 : b > 255 ? 255 : b);
  }
  auto append = [](auto& arrA, const auto& moreA) {
    std::remove_reference_t<decltype(arrA)> grown;
    grown.size(arrA.size() + moreA.size());
    for (int32 j = 0; j < arrA.size(); ++j) grown[j] = arrA[j];
    for (int32 j = 0; j < moreA.size(); ++j) grown[arrA.size() + j] = moreA[j];
    arrA = grown;
  };
  ebs_ShortArr idx(1);
  idx[0] = idxA;
  ebs_FloatArr fac = ebs_FloatArr();
  fac.size(1);
  fac[0] = facA * length;
  ebs_FloatArr thr;
  thr.size(1);
  thr[0] = thrA;
  append(idxArrE, idx);
  ptcArrE = bytes;
  append(facArrE, fac);
  append(thrArrE, thr);
  append(actArrE, actArrA);
}

bool vpf_GlpFeature::consistent() const {
  const int32 n = idxArrE.size();
  if (n == 0) return true;
  if (widthE < 0 || heightE < 0 || patchWidthE <= 0 || patchHeightE < 0 || tblSizeE < 1) return false;
  // Longer arrays are read as far as the templates go.
  if (facArrE.size() < n || thrArrE.size() < n) return false;
  // n x w x h can pass 64 bits: the template count is compared instead.
  const int64 area = static_cast<int64>(widthE) * heightE;
  if (area > 0 && n > ptcArrE.size() / area) return false;
  if (!vbf_internal::sizeCovers(actArrE.size(), static_cast<int64>(n) * tblSizeE)) return false;
  for (int32 i = 0; i < n; ++i) {
    const int32 idx = idxArrE[i];
    if (idx < 0) return false;
    const int32 row = idx / patchWidthE;
    const int32 col = idx % patchWidthE;
    if (static_cast<int64>(col) + widthE > patchWidthE || static_cast<int64>(row) + heightE > patchHeightE) return false;
  }
  return true;
}

float vpf_GlpFeature::activity(const uint8* patchA, int32, float, float) const {
  const int32 n = idxArrE.size();
  // Arrays changed by hand so that a template would leave the patch or
  // its table score nothing.
  if (n <= 0 || !consistent()) return 0.0f;
  // The sums and their products are exact (64 and 128 bits): in 32 bits
  // the products of a template above 257 pixels wrapped (a 20 x 20 template
  // of 255 and 0 correlated -0.65 with itself). Where 32 bits hold them the
  // values, and so their floats, are the same.
  using uint128 = unsigned __int128;
  const uint64 count = static_cast<uint64>(widthE) * static_cast<uint64>(heightE);
  // The patch is one block of bytes whose rows are patchWidthE apart,
  // whatever the row width: a window inside a larger image is copied out by
  // its caller. A template's window starts at its offset in that block.
  float sum = 0.0f;
  // Finite table values near the float range's end (3e38 twice) summed to
  // an infinite activity: the sum in double is taken where the float one
  // fails.
  double wide = 0.0;
  for (int32 i = 0; i < n; ++i) {
    const uint8* window = patchA + idxArrE[i];
    const uint8* tmpl = ptcArrE.data + static_cast<int64>(i) * widthE * heightE;
    uint64 sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int32 r = 0; r < heightE; ++r) {
      const uint8* x = window + static_cast<int64>(r) * patchWidthE;
      const uint8* y = tmpl + static_cast<int64>(r) * widthE;
      for (int32 c = 0; c < widthE; ++c) {
        sx += x[c];
        sy += y[c];
        sxx += static_cast<uint64>(x[c]) * x[c];
        syy += static_cast<uint64>(y[c]) * y[c];
        sxy += static_cast<uint64>(x[c]) * y[c];
      }
    }
    // Never negative: n times a sum of squares is at least the square of the sum.
    const uint128 varX = uint128{count} * sxx - uint128{sx} * sx;
    const uint128 varY = uint128{count} * syy - uint128{sy} * sy;
    const float num = static_cast<float>(uint128{count} * sxy) - static_cast<float>(uint128{sx} * sy);
    const float den = std::sqrt(static_cast<float>(varX) * static_cast<float>(varY));
    const float c = den > 0.0f ? num / den : 0.0f;
    const float v = facArrE[i] * c - thrArrE[i];
    // Rounded and truncated to 16 bits: a value beyond the range wraps.
    int32 q = ebs_wrappedInt16(v);
    if (q > tblSizeE - 1) q = tblSizeE - 1;
    if (q < 0) q = 0;
    const float a = actArrE[i * tblSizeE + q];
    sum += a;
    wide += a;
  }
  return vbf_internal::finiteSum(sum, wide);
}

esm_OutStream& vpf_GlpFeature::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("ptc arr =", 15, ptcArrE);
  fields.object("idx arr =", 15, idxArrE);
  fields.object("fac arr =", 15, facArrE);
  fields.object("thr arr =", 15, thrArrE);
  fields.object("act arr =", 15, actArrE);
  fields.value("width =", 15, widthE);
  fields.value("height =", 15, heightE);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("tbl size =", 15, tblSizeE);
  return outA;
}

esm_InStream& vpf_GlpFeature::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  // Taken as stored, field by field (those read before a stream error keep
  // their new values): the evaluation scores 0.0 for templates that would
  // leave the patch or arrays that do not cover them.
  vbf_internal::FieldReader fields(inA);
  fields.object("ptc arr =", ptcArrE);
  fields.object("idx arr =", idxArrE);
  fields.object("fac arr =", facArrE);
  fields.object("thr arr =", thrArrE);
  fields.object("act arr =", actArrE);
  fields.value("width =", widthE);
  fields.value("height =", heightE);
  fields.value("patch width =", patchWidthE);
  fields.value("patch height =", patchHeightE);
  fields.value("tbl size =", tblSizeE);
  return inA;
}
