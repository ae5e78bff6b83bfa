#include "Kernel/common/src/PoseFeature/rectfeature.h"

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kVersion = 101;
// Corner indices are int16: no patch table may hold more cells.
const int64 kLargestTable = 32768;
const double kNoStageEnd = -1e20;

const char kAddSignature[] =
    "void vpf_RectFeature::add( int32 rectsA, ebs_ShortArr idxArrA, ebs_FloatArr wgtArrA, ebs_FloatArr actArrA )";

// Why the terms do not fit the feature's sizes, or null when they do: the
// evaluations index the table, the weights and the activity tables with
// these counts and never check them again.
const char* invariantFault(const vpf_RectFeature& featureA) {
  const int64 w = featureA.patchWidthE;
  const int64 h = featureA.patchHeightE;
  const int32 terms = featureA.cntArrE.size();
  // Without terms nothing reads the sizes: any are kept, as setup sets them.
  if (terms > 0 && (w < 0 || h < 0 || (w + 1) * (h + 1) > kLargestTable)) return "patch size out of range";
  if (featureA.thrArrE.size() != terms) return "thr arr does not have one threshold per term";
  if (terms > 0 && featureA.tblSizeE < 1) return "tbl size out of range";
  int64 rects = 0;
  for (int32 t = 0; t < terms; ++t) {
    if (featureA.cntArrE[t] < 0) return "negative rectangle count";
    rects += featureA.cntArrE[t];
  }
  if (!vbf_internal::sizeIs(featureA.idxArrE.size(), 4 * rects)) return "idx arr does not have 4 indices per rectangle";
  if (!vbf_internal::sizeIs(featureA.wgtArrE.size(), rects)) return "wgt arr does not have one weight per rectangle";
  if (!vbf_internal::sizeIs(featureA.actArrE.size(), static_cast<int64>(terms) * featureA.tblSizeE)) {
    return "act arr does not have tbl size values per term";
  }
  if (featureA.rejArrE.size() != 0 && featureA.rejArrE.size() != terms) return "rej arr is neither empty nor one per term";
  const int64 cells = (w + 1) * (h + 1);
  for (int64 r = 0; r < rects; ++r) {
    const int16* idx = featureA.idxArrE.data + 4 * r;
    for (int32 k = 0; k < 4; ++k) {
      if (idx[k] < 0 || idx[k] >= cells) return "corner index outside the patch table";
    }
    const int32 row = static_cast<int32>(w + 1);
    const bool ordered = idx[0] / row == idx[1] / row && idx[2] / row == idx[3] / row && idx[0] % row == idx[2] % row &&
                         idx[1] % row == idx[3] % row && idx[0] % row <= idx[1] % row && idx[0] / row <= idx[2] / row;
    if (!ordered) return "corner indices not in corner order";
  }
  return nullptr;
}

// Whether any rejection value ends a cascade stage.
bool endsAStage(const ebs_FloatArr& rejArrA) {
  for (int32 t = 0; t < rejArrA.size(); ++t) {
    if (static_cast<double>(rejArrA[t]) > kNoStageEnd) return true;
  }
  return false;
}

// Rounded (halves to even) into the int16 the stored tables were trained
// with, then clamped to the table.
inline int32 tableIndex(float differenceA, int32 tblSizeA) {
  int32 q = ebs_nearestInt16(differenceA);
  if (q > tblSizeA - 1) q = tblSizeA - 1;
  return q < 0 ? 0 : q;
}

inline float rectSum(const uint32* tableA, int32 o0A, int32 o1A, int32 o2A, int32 o3A) {
  return static_cast<float>(tableA[o0A] - tableA[o1A] - tableA[o2A] + tableA[o3A]);
}

// The terms' table values added up in Acc, float as the ratings are
// defined; valueA(t) is term t's, asked for in term order. With rejArrA
// given the sum is a cascade of terms: one below its term's rejection value
// rejects. Only the sums are in Acc.
template <class Acc, class Value>
float termSum(int32 termsA, const ebs_FloatArr* rejArrA, Value valueA) {
  Acc total = 0;
  for (int32 t = 0; t < termsA; ++t) {
    total += valueA(t);
    if (rejArrA != nullptr && !(total >= (*rejArrA)[t])) return static_cast<float>(-1.0 / (t + 1));
  }
  if (rejArrA == nullptr) return static_cast<float>(total);
  return static_cast<float>((total - (*rejArrA)[termsA - 1]) / static_cast<Acc>(termsA));
}

// The stages' mean margin over their cumulative sum in Acc, as termSum.
template <class Acc, class Value>
float stageMean(const ebs_IntArr& sizeArrA, const ebs_FloatArr& thrArrA, Value valueA) {
  Acc cumulative = 0;
  Acc margin = 0;
  for (int32 k = 0, t = 0; k < sizeArrA.size(); ++k) {
    for (int32 n = 0; n < sizeArrA[k]; ++n, ++t) cumulative += valueA(t);
    if (!(cumulative >= thrArrA[k])) return static_cast<float>(-1.0 / (k + 1));
    margin += cumulative - thrArrA[k];
  }
  return static_cast<float>(margin / static_cast<Acc>(sizeArrA.size()));
}

// sumA(0.0f), and where that is not finite sumA(0.0): table values near
// the float range (3e38 twice, less a rejection value of -3e38) ran the
// float sums to inf where the rating itself is in range. A sum whose
// rating is beyond the range stays inf.
template <class Sum>
float inFloatRange(Sum sumA) {
  const float a = sumA(0.0f);
  return std::isfinite(a) ? a : sumA(0.0);
}

// The plain (or term by term cascaded) rating of featureA's terms over
// tableA, with four corners a rectangle from cornersA on (offsets into the
// table), each rectangle's weight times invDevA; activityA(t, s) is the
// table value of term t for the weighted sum s.
template <class Corner, class Activity>
float weightedTermSum(const vpf_RectFeature& featureA, const uint32* tableA, const Corner* cornersA, float invDevA,
                      const ebs_FloatArr* rejArrA, Activity activityA) {
  const Corner* c = nullptr;
  int32 r = 0;
  return inFloatRange([&](auto zeroA) {
    c = cornersA, r = 0;
    return termSum<decltype(zeroA)>(featureA.size(), rejArrA, [&](int32 tA) {
      float s = 0.0f;
      for (int32 end = r + featureA.cntArrE[tA]; r < end; ++r, c += 4) {
        s += (featureA.wgtArrE[r] * invDevA) * rectSum(tableA, c[0], c[1], c[2], c[3]);
      }
      return activityA(tA, s);
    });
  });
}

template <class Arr>
void appendRange(Arr& toA, const Arr& fromA, int32 firstA, int32 countA) {
  for (int32 i = 0; i < countA; ++i) toA.append(fromA[firstA + i]);
}

// The first rectangle of term termA.
int32 firstRect(const ebs_ShortArr& cntArrA, int32 termA) {
  int32 r = 0;
  for (int32 t = 0; t < termA; ++t) r += cntArrA[t];
  return r;
}

// Terms firstA .. firstA + countA - 1 of fromA (sizes included) into toA.
void copyTerms(vpf_RectFeature& toA, const vpf_RectFeature& fromA, int32 firstA, int32 countA) {
  vpf_RectFeature terms;
  terms.patchWidthE = fromA.patchWidth();
  terms.patchHeightE = fromA.patchHeight();
  terms.tblSizeE = fromA.tblSizeE;
  const int32 r0 = firstRect(fromA.cntArrE, firstA);
  const int32 rects = firstRect(fromA.cntArrE, firstA + countA) - r0;
  appendRange(terms.cntArrE, fromA.cntArrE, firstA, countA);
  appendRange(terms.idxArrE, fromA.idxArrE, 4 * r0, 4 * rects);
  appendRange(terms.wgtArrE, fromA.wgtArrE, r0, rects);
  appendRange(terms.thrArrE, fromA.thrArrE, firstA, countA);
  appendRange(terms.actArrE, fromA.actArrE, firstA * fromA.tblSizeE, countA * fromA.tblSizeE);
  if (fromA.rejArrE.size() > 0) appendRange(terms.rejArrE, fromA.rejArrE, firstA, countA);
  // The rates stay this feature's own.
  terms.prpTrnFprE = toA.prpTrnFprE;
  terms.prpTrnFnrE = toA.prpTrnFnrE;
  terms.prpTstFprE = toA.prpTstFprE;
  terms.prpTstFnrE = toA.prpTstFnrE;
  toA = terms;
}

}  // namespace

void vpf_integralPatch(const uint8* pixelsA, int32 strideA, int32 widthA, int32 heightA, uint32* tableA) {
  const int64 row = static_cast<int64>(widthA) + 1;
  for (int64 x = 0; x < row; ++x) tableA[x] = 0;
  for (int64 y = 0; y < heightA; ++y) {
    const uint8* pixels = pixelsA + y * strideA;
    uint32* cells = tableA + (y + 1) * row;
    const uint32* above = cells - row;
    cells[0] = 0;
    uint32 s = 0;
    for (int32 x = 0; x < widthA; ++x) {
      s += pixels[x];
      cells[x + 1] = s + above[x + 1];
    }
  }
}

ebs_Object& vpf_RectFeature::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_RectFeature>(objectA, vpf_classIdOf(vpf_CID_RectFeature)));
}

vpf_RectFeature& vpf_RectFeature::operator=(const vpf_RectFeature& featureA) {
  if (&featureA == this) return *this;
  vpf_Feature::operator=(static_cast<const vpf_Feature&>(featureA));
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  tblSizeE = featureA.tblSizeE;
  idxArrE = featureA.idxArrE;
  cntArrE = featureA.cntArrE;
  wgtArrE = featureA.wgtArrE;
  thrArrE = featureA.thrArrE;
  actArrE = featureA.actArrE;
  rejArrE = featureA.rejArrE;
  offsetWidthE = featureA.offsetWidthE;
  offsetArrE = featureA.offsetArrE;
  stageSizeArrE = featureA.stageSizeArrE;
  stageThrArrE = featureA.stageThrArrE;
  prpTrnFprE = featureA.prpTrnFprE;
  prpTrnFnrE = featureA.prpTrnFnrE;
  prpTstFprE = featureA.prpTstFprE;
  prpTstFnrE = featureA.prpTstFnrE;
  return *this;
}

const ebs_ClassId& vpf_RectFeature::classId() const { return vpf_classIdOf(vpf_CID_RectFeature); }

void vpf_RectFeature::discardCaches() {
  offsetWidthE = -1;
  offsetArrE.size(0);
  stageSizeArrE.size(0);
  stageThrArrE.size(0);
}

float vpf_RectFeature::termActivity(int32 termA, float sumA) const {
  return actArrE[termA * tblSizeE + tableIndex(sumA - thrArrE[termA], tblSizeE)];
}

float vpf_RectFeature::activity(const uint32* iPatchA, int32 iWidthA, float invDevA) const {
  const int32 terms = cntArrE.size();
  if (terms == 0) return 0.0f;
  if (offsetWidthE != iWidthA) {
    const int32 row = patchWidthE + 1;
    offsetArrE.size(idxArrE.size());
    for (int32 i = 0; i < idxArrE.size(); ++i) {
      const int32 v = idxArrE[i];
      offsetArrE[i] = static_cast<int32>(v + static_cast<int64>(v / row) * (static_cast<int64>(iWidthA) - row));
    }
    offsetWidthE = iWidthA;
  }
  auto activityOf = [this](int32 termA, float sumA) { return termActivity(termA, sumA); };
  if (rejArrE.size() == 0) return weightedTermSum(*this, iPatchA, offsetArrE.data, invDevA, nullptr, activityOf);
  if (stageSizeArrE.size() == 0) {
    int32 stages = 0;
    for (int32 t = 0; t < terms; ++t) stages += static_cast<double>(rejArrE[t]) > kNoStageEnd;
    stageSizeArrE.size(stages);
    stageSizeArrE.fill(0);
    stageThrArrE.size(stages);
    for (int32 t = 0, k = 0; t < terms && k < stages; ++t) {
      ++stageSizeArrE[k];
      if (static_cast<double>(rejArrE[t]) > kNoStageEnd) stageThrArrE[k++] = rejArrE[t];
    }
  }
  const int32 stages = stageSizeArrE.size();
  // Without a stage end (read refuses it; removing or cutting terms can
  // leave it) no term is evaluated and no margin is averaged: 0, as the
  // compact form of the same feature scores, where the mean of no margins
  // was 0 / 0, a NaN handed back as the rating of every window.
  if (stages == 0) return 0.0f;
  const int32* offsets = nullptr;
  int32 r = 0;
  return inFloatRange([&](auto zeroA) {
    offsets = offsetArrE.data, r = 0;
    return stageMean<decltype(zeroA)>(stageSizeArrE, stageThrArrE, [&](int32 tA) {
      float s = 0.0f;
      for (int32 end = r + cntArrE[tA]; r < end; ++r, offsets += 4) {
        s += wgtArrE[r] * rectSum(iPatchA, offsets[0], offsets[1], offsets[2], offsets[3]);
      }
      return termActivity(tA, invDevA * s);
    });
  });
}

float vpf_RectFeature::activity(const uint32* intPatchA, float invDevA) const {
  const int32 terms = cntArrE.size();
  if (terms == 0) return 0.0f;
  auto activityOf = [this](int32 termA, float sumA) { return termActivity(termA, sumA); };
  return weightedTermSum(*this, intPatchA, idxArrE.data, invDevA, rejArrE.size() > 0 ? &rejArrE : nullptr, activityOf);
}

float vpf_RectFeature::activity(const uint8* patchA, int32 imageWidthA, float, float invDevA) const {
  if (cntArrE.size() == 0) return 0.0f;
  intPatchArrE.size((patchWidthE + 1) * (patchHeightE + 1));
  vpf_integralPatch(patchA, imageWidthA, patchWidthE, patchHeightE, reinterpret_cast<uint32*>(intPatchArrE.data));
  return activity(reinterpret_cast<const uint32*>(intPatchArrE.data), invDevA);
}

// Every rectangle's corners mapped by mapA(i0, i1, i2, i3, out) in the
// old table's coordinates.
template <class Map>
void mapCorners(ebs_ShortArr& idxArrA, Map mapA) {
  for (int32 i = 0; i + 3 < idxArrA.size(); i += 4) {
    int32 out[4];
    mapA(idxArrA[i], idxArrA[i + 1], idxArrA[i + 2], idxArrA[i + 3], out);
    for (int32 k = 0; k < 4; ++k) idxArrA[i + k] = static_cast<int16>(out[k]);
  }
}

// The row widths W + 1 and H + 1 are formed in 64 bits: a feature without
// terms keeps any stored size, and at INT32_MAX the int32 sum overflowed
// (its turns and mirrors map no corner, but the widths were formed first).
void vpf_RectFeature::mirrorX() {
  const int32 w = patchWidthE;
  const int64 w1 = int64{w} + 1;
  auto p = [&](int32 rowOfA, int32 colOfA) { return static_cast<int32>((rowOfA / w1) * w1 + w - colOfA % w1); };
  mapCorners(idxArrE, [&](int32 a, int32 b, int32 c, int32 d, int32* o) {
    o[0] = p(a, b);
    o[1] = p(b, a);
    o[2] = p(c, d);
    o[3] = p(d, c);
  });
  offsetWidthE = -1;
}

void vpf_RectFeature::mirrorY() {
  const int32 h = patchHeightE;
  const int64 w1 = int64{patchWidthE} + 1;
  auto p = [&](int32 rowOfA, int32 colOfA) { return static_cast<int32>((h - rowOfA / w1) * w1 + colOfA % w1); };
  mapCorners(idxArrE, [&](int32 a, int32 b, int32 c, int32 d, int32* o) {
    o[0] = p(c, a);
    o[1] = p(d, b);
    o[2] = p(a, c);
    o[3] = p(b, d);
  });
  offsetWidthE = -1;
}

void vpf_RectFeature::rotateLeft90() {
  const int32 w = patchWidthE;
  const int64 w1 = int64{w} + 1;
  const int64 h1 = int64{patchHeightE} + 1;
  auto p = [&](int32 vA) { return static_cast<int32>((w - vA % w1) * h1 + vA / w1); };
  mapCorners(idxArrE, [&](int32 a, int32 b, int32 c, int32 d, int32* o) {
    o[0] = p(b);
    o[1] = p(d);
    o[2] = p(a);
    o[3] = p(c);
  });
  patchWidthE = patchHeightE;
  patchHeightE = w;
  offsetWidthE = -1;
}

void vpf_RectFeature::rotateRight90() {
  const int32 h = patchHeightE;
  const int64 w1 = int64{patchWidthE} + 1;
  const int64 h1 = int64{h} + 1;
  auto p = [&](int32 vA) { return static_cast<int32>((vA % w1) * h1 + h - vA / w1); };
  mapCorners(idxArrE, [&](int32 a, int32 b, int32 c, int32 d, int32* o) {
    o[0] = p(c);
    o[1] = p(a);
    o[2] = p(d);
    o[3] = p(b);
  });
  patchHeightE = patchWidthE;
  patchWidthE = h;
  offsetWidthE = -1;
}

void vpf_RectFeature::add(int32 rectsA, ebs_ShortArr idxArrA, ebs_FloatArr wgtArrA, ebs_FloatArr actArrA,
                          float thrA) {
  if (!vbf_internal::sizeIs(idxArrA.size(), 4 * static_cast<int64>(rectsA))) {
    vbf_internal::refuse(kAddSignature, "idxArrA has wrong size");
  }
  if (wgtArrA.size() != rectsA) vbf_internal::refuse(kAddSignature, "wgtArrA has wrong size");
  if (actArrA.size() != tblSizeE) vbf_internal::refuse(kAddSignature, "actArrA has wrong size");
  // A count beyond int16 would be stored wrapped and misalign every later term.
  if (rectsA > 32767) vbf_internal::refuse(kAddSignature, "rectsA exceeds 32767");
  if (rejArrE.size() > 0) vbf_internal::refuse(kAddSignature, "the feature has a cascade");
  vpf_RectFeature changed(*this);
  changed.cntArrE.append(static_cast<int16>(rectsA));
  changed.idxArrE.append(idxArrA);
  changed.wgtArrE.append(wgtArrA);
  changed.thrArrE.append(thrA);
  changed.actArrE.append(actArrA);
  // Corners outside the patch table (or a patch no table of int16 indices
  // can hold) would be read past the caller's window by every evaluation.
  if (const char* fault = invariantFault(changed)) vbf_internal::refuse(kAddSignature, "%s", fault);
  changed.discardCaches();
  operator=(changed);
}

void vpf_RectFeature::remove(int32 indexA) {
  if (indexA < 0 || indexA >= size()) {
    vbf_internal::refuse("void vpf_RectFeature::remove( int32 indexA )", "indexA is out of range");
  }
  vpf_RectFeature before;
  copyTerms(before, *this, 0, indexA);
  vpf_RectFeature after;
  copyTerms(after, *this, indexA + 1, size() - indexA - 1);
  idxArrE = before.idxArrE;
  idxArrE.append(after.idxArrE);
  cntArrE = before.cntArrE;
  cntArrE.append(after.cntArrE);
  wgtArrE = before.wgtArrE;
  wgtArrE.append(after.wgtArrE);
  thrArrE = before.thrArrE;
  thrArrE.append(after.thrArrE);
  actArrE = before.actArrE;
  actArrE.append(after.actArrE);
  // The rejection value goes with its term, keeping one per term.
  rejArrE = before.rejArrE;
  rejArrE.append(after.rejArrE);
  discardCaches();
}

void vpf_RectFeature::subFeature(const vpf_RectFeature& featueA, int32 sizeA) {
  const char* signature = "void vpf_RectFeature::subFeature( const vpf_RectFeature& featueA, int32 sizeA )";
  if (sizeA > featueA.size()) vbf_internal::refuse(signature, "sizeA > featueA.size()");
  if (sizeA < 0) vbf_internal::refuse(signature, "sizeA < 0");
  copyTerms(*this, vpf_RectFeature(featueA), 0, sizeA);
  discardCaches();
}

void vpf_RectFeature::singleFeature(const vpf_RectFeature& featueA, int32 indexA) {
  const char* signature = "void vpf_RectFeature::singleFeature( const vpf_RectFeature& featueA, int32 indexA )";
  if (indexA > featueA.size()) vbf_internal::refuse(signature, "indexA > featueA.size()");
  if (indexA < 0 || indexA == featueA.size()) vbf_internal::refuse(signature, "indexA is out of range");
  copyTerms(*this, vpf_RectFeature(featueA), indexA, 1);
  discardCaches();
}

void vpf_RectFeature::setup(int32 patchWidthA, int32 patchHeightA, int32 tblSizeA) {
  vpf_RectFeature changed(*this);
  changed.patchWidthE = patchWidthA;
  changed.patchHeightE = patchHeightA;
  changed.tblSizeE = tblSizeA;
  if (const char* fault = invariantFault(changed)) {
    vbf_internal::refuse("void vpf_RectFeature::setup( int32 patchWidthA, int32 patchHeightA, int32 tblSizeA )", "%s",
                         fault);
  }
  patchWidthE = patchWidthA;
  patchHeightE = patchHeightA;
  tblSizeE = tblSizeA;
  discardCaches();
}

esm_OutStream& vpf_RectFeature::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // tables that do not fit each other or the patch (the members are
  // public), or rejections that end no stage, made a feature no read gave
  // back.
  const char* sig = "esm_OutStream& vpf_RectFeature::write( esm_OutStream& outA ) const";
  if (const char* fault = invariantFault(*this)) vbf_internal::refuse(sig, "%s", fault);
  if (rejArrE.size() > 0 && !endsAStage(rejArrE)) vbf_internal::refuse(sig, "rej arr ends no stage");
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("tbl size =", 15, tblSizeE);
  fields.object("idx arr =", 15, idxArrE);
  fields.object("cnt arr =", 15, cntArrE);
  fields.object("wgt arr =", 15, wgtArrE);
  fields.object("thr arr =", 15, thrArrE);
  fields.object("act arr =", 15, actArrE);
  fields.object("rej arr =", 15, rejArrE);
  fields.value("prp trn fpr =", 14, prpTrnFprE);
  fields.value("prp trn fnr =", 14, prpTrnFnrE);
  fields.value("prp tst fpr =", 14, prpTstFprE);
  fields.value("prp tst fnr =", 14, prpTstFnrE);
  return outA;
}

esm_InStream& vpf_RectFeature::read(esm_InStream& inA) {
  const int32 version = vbf_internal::readHead(*this, inA, kVersion);
  // Read whole into a copy (older forms keep this feature's rates), checked,
  // then taken: a refused stream leaves the feature as it was.
  vpf_RectFeature in(*this);
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", in.patchWidthE);
  fields.value("patch height =", in.patchHeightE);
  fields.value("tbl size =", in.tblSizeE);
  fields.object("idx arr =", in.idxArrE);
  fields.object("cnt arr =", in.cntArrE);
  fields.object("wgt arr =", in.wgtArrE);
  fields.object("thr arr =", in.thrArrE);
  fields.object("act arr =", in.actArrE);
  fields.object("rej arr =", in.rejArrE);
  if (version > 100) {
    fields.value("prp trn fpr =", in.prpTrnFprE);
    fields.value("prp trn fnr =", in.prpTrnFnrE);
    fields.value("prp tst fpr =", in.prpTstFprE);
    fields.value("prp tst fnr =", in.prpTstFnrE);
  }
  if (const char* fault = invariantFault(in)) vbf_internal::refuseRead(classId(), "%s", fault);
  // A cascade ends with a stage: without any stage end the image-table
  // evaluation averages no margins, 0 / 0, and rejects every window.
  if (in.rejArrE.size() > 0 && !endsAStage(in.rejArrE)) {
    vbf_internal::refuseRead(classId(), "rej arr ends no stage");
  }
  in.discardCaches();
  operator=(in);
  return inA;
}
