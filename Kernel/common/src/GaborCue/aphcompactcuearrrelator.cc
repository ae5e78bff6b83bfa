/*
 * Scores pairs of quantised jet arrays in 32-bit integers. Both sim overloads unwrap collections
 * or packed containers, the first operand before the second, until arraySim holds two plain
 * compact arrays; reduced and packed input passes through the scratch members on the way. arraySim
 * checks the shapes, rebuilds the k table when levels or directions differ from the cached
 * parameters, and averages jet scores taken from dispSim or from a plain amplitude product. A
 * best-of search over members starts at 0, so an empty collection gives 0 and a negative member
 * score is not passed on.
 */
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"
#include "Kernel/common/src/VisualCue/packed.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kRelatorVersion = 101;
// Collections and packed containers nested deeper than this are refused: a
// collection holding itself, or a stored container nested word after word,
// would recurse until the stack overflows.
const int32 kMaxNesting = 16;
const char kSimSig[] = "float egc_APhCompactCueArrRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
const char kPackedSig[] =
    "float egc_APhCompactCueArrRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 "
    "arr2SizeA ) const";

// 32-bit wrap-around arithmetic without signed overflow.
inline int32 mul(int32 aA, int32 bA) { return static_cast<int32>(static_cast<uint32>(static_cast<int64>(aA) * bA)); }
inline int32 add(int32 aA, int32 bA) { return static_cast<int32>(static_cast<uint32>(aA) + static_cast<uint32>(bA)); }
inline int32 sub(int32 aA, int32 bA) { return static_cast<int32>(static_cast<uint32>(aA) - static_cast<uint32>(bA)); }
// Keeps the low 16 bits as a signed value, which folds a difference of phase codes into half a
// turn either way: 40000 becomes -25536.
inline int32 low16(int32 vA) { return static_cast<int16>(static_cast<uint16>(static_cast<uint32>(vA))); }

// round(v * 4096) as a 16-bit table value. A k vector component beyond
// +-8 (a stored maximum above 8) or NaN has no 16-bit value, and converting
// it would be undefined: it saturates, NaN gives 0.
int16 fixedPoint(float vA) {
  float q = std::nearbyint(vA * 4096.0f);
  // The negated test is also true for NaN, which then fails q < 0 and ends as 0. A value in range
  // such as 1.5 gives 6144.
  if (!(q >= -32768.0f)) return q < 0.0f ? -32768 : 0;
  if (q > 32767.0f) return 32767;
  return static_cast<int16>(q);
}

bool isPacked(uint32 idA) { return idA == egc_CID_APhCompactCueArr || idA == egc_CID_APhReducedCueArr; }

// Asks the registry first, because the id comes straight from packed words and may belong to no
// class; the result only fills error texts.
const char* nameOf(uint32 idA) { return ebs_isRegisteredClassId(idA) ? ebs_classIdByNumber(idA).name : "ebs_NoClass"; }

}  // namespace

egc_APhCompactCueArrRelator::egc_APhCompactCueArrRelator(const egc_APhCompactCueArrRelator& relatorA)
    : ert_RefCounted(), evc_Relator() {
  // The members already hold their in-class defaults here; the scratch arrays stay empty, since a
  // comparison fills them before reading them.
  operator=(relatorA);
}

egc_APhCompactCueArrRelator::egc_APhCompactCueArrRelator(const ebs_Object& objectA)
    : ert_RefCounted(), evc_Relator() {
  operator=(objectA);
}

ebs_Object& egc_APhCompactCueArrRelator::operator=(const ebs_Object& objectA) {
  // The run-time class picks the overload: after the cast the call binds to the exact parameter
  // type, so it does not come back to this function.
  if (objectA.isA(classId())) return operator=(static_cast<const egc_APhCompactCueArrRelator&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_DispCueArrThrRelator))) {
    return operator=(static_cast<const egc_DispCueArrThrRelator&>(objectA));
  }
  throw ert_Error("ebs_Object& egc_APhCompactCueArrRelator::operator=( const ebs_Object& objectA ) : cannot convert "
                  "class '%s&' into '%s&'",
                  objectA.classId().name, classId().name);
}

evc_Relator& egc_APhCompactCueArrRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

// The cached parameters and the table made from them are copied as a pair, because arraySim looks
// only at the parameters to decide whether the table still fits.
egc_APhCompactCueArrRelator& egc_APhCompactCueArrRelator::operator=(const egc_APhCompactCueArrRelator& relatorA) {
  if (&relatorA == this) return *this;
  thresholdE = relatorA.thresholdE;
  useDispSimE = relatorA.useDispSimE;
  kernelCacheE = relatorA.kernelCacheE;
  kTableE = relatorA.kTableE;
  return *this;
}

// Takes over the threshold only; useDispSimE keeps its value. Emptying cache and table together
// leaves it to a later comparison to build them from its arrays.
egc_APhCompactCueArrRelator& egc_APhCompactCueArrRelator::operator=(const egc_DispCueArrThrRelator& relatorA) {
  thresholdE = relatorA.thresholdE;
  kernelCacheE = egc_GaborParam();
  kTableE.size(0);
  return *this;
}

const ebs_ClassId& egc_APhCompactCueArrRelator::classId() const {
  return egc_classIdOf(egc_CID_APhCompactCueArrRelator);
}

bool egc_APhCompactCueArrRelator::isCompatibleCue1(const ebs_ClassId& classIdA) const {
  return classIdA.isA(egc_classIdOf(egc_CID_APhCompactCueArr)) || classIdA.isA(egc_classIdOf(egc_CID_APhReducedCueArr));
}

bool egc_APhCompactCueArrRelator::isCompatibleCue2(const ebs_ClassId& classIdA) const {
  return isCompatibleCue1(classIdA);
}

// Fills the table ahead of the first comparison. Comparisons keep it as long as their arrays have
// the same levels and directions as gaborParamA.
void egc_APhCompactCueArrRelator::init(const egc_GaborParam& gaborParamA, float thresholdA) {
  kernelCacheE = gaborParamA;
  thresholdE = thresholdA;
  rebuildTable();
}

// Stores x and y of kernel j at 2j and 2j + 1, scaled by 4096. It is const because arraySim calls
// it during a comparison; call it after each change of kernelCacheE.
void egc_APhCompactCueArrRelator::rebuildTable() const {
  int32 n = kernelCacheE.size();
  kTableE.size(2 * n);
  for (int32 j = 0; j < n; ++j) {
    kTableE[2 * j] = fixedPoint(kernelCacheE.kArrE[j].x);
    kTableE[2 * j + 1] = fixedPoint(kernelCacheE.kArrE[j].y);
  }
}

// A jet is a run of pairs: amplitude, with 16384 for 1.0, then a phase code with 65536 steps to
// the turn. The first loop estimates the displacement, the second scores the phases that remain
// once it is taken out. For two equal jets of unit length the result is near 2^22, which arraySim
// scales to 1.0. The shifts count on negative values being shifted arithmetically.
int32 egc_APhCompactCueArrRelator::dispSim(const int16* jet1A, const int16* jet2A, int32 levelsA, int32 directionsA,
                                           ets_Float2DVec* dispA) const {
  int32 n = levelsA * directionsA;
  // Set before the early return, so a caller who passes dispA gets a defined value for jets that
  // are not scored too.
  if (dispA != nullptr) *dispA = ets_Float2DVec(0.0f, 0.0f);
  // A kernel cache set by init from parameters whose levels and directions
  // do not describe their k vectors (fewer of them) would have the table
  // read past its end: such jets score 0, as jets of one kernel do.
  if (n <= 1 || kTableE.size() < 2 * n) return 0;
  // The displacement (ex, ey) is held in 1/1024 pixel. The five sums are the normal equations of a
  // weighted least-squares fit and are not reset between levels, so each level refines the fit of
  // those before it.
  int32 ex = 0;
  int32 ey = 0;
  int32 sxx = 0;
  int32 sxy = 0;
  int32 syy = 0;
  int32 sx = 0;
  int32 sy = 0;
  // Runs from the last level down to 0. The estimate so far predicts the phases of the next level,
  // which settles how many whole turns their wrapped differences have lost.
  for (int32 level = levelsA - 1; level >= 0; --level) {
    for (int32 d = 0; d < directionsA; ++d) {
      int32 j = level * directionsA + d;
      int32 u = kTableE[2 * j];
      int32 v = -static_cast<int32>(kTableE[2 * j + 1]);
      int32 a1 = jet1A[2 * j];
      int32 a2 = jet2A[2 * j];
      int32 phaseDiff = sub(jet1A[2 * j + 1], jet2A[2 * j + 1]);
      // The phase the current estimate predicts, in 1/65536 radian. For ex = 1331 (1.3 pixels), ey
      // = 0 and u = 4096 (k = 1.0) t is 85184, about 1.3 radians.
      int32 t = add(mul(ex, u), mul(ey, v)) >> 6;
      // 163 / 1024 is close to 1 / (2 pi) and turns t into phase code steps: 85184 gives 13559.
      // The remainder is wrapped to the nearest half turn.
      int32 r = low16(sub(phaseDiff, mul(t, 163) >> 10));
      // 3217 / 512 is close to 2 pi and brings the remainder back to radians. Adding t restores
      // the unwrapped difference, here in 1/4096 radian like the table's k values.
      int32 delta = add(mul(r, 3217) >> 9, t) >> 4;
      // The weight is the rounded product of both amplitudes, again with 16384 for 1.0, so kernels
      // that are weak in either jet hardly move the fit.
      int32 w = add(mul(a1, a2), 8192) >> 14;
      int32 wu = mul(w, u) >> 14;
      int32 wv = mul(w, v) >> 14;
      sxx = add(sxx, mul(u, wu) >> 2);
      sx = add(sx, mul(delta, wu) >> 2);
      sy = add(sy, mul(delta, wv) >> 2);
      sxy = add(sxy, mul(wu, v) >> 2);
      syy = add(syy, mul(v, wv) >> 2);
    }
    // Scales the sums down so that their products below have more room in 32 bits. The shift grows
    // as levels add up: with five levels it is 8 for levels 4 and 3, 9 for 2 and 1, and 10 for 0.
    int32 m = level + 1;
    int32 h = 10 - (m >> 1);
    if (h < 0) h = 0;
    int32 a = sxx >> h;
    int32 b = sxy >> h;
    int32 c = syy >> h;
    int32 x = sx >> h;
    int32 y = sy >> h;
    int32 det = sub(mul(c, a), mul(b, b)) >> 6;
    // A zero determinant, as from k vectors that all lie on one line, fixes no unique
    // displacement; the estimate of the previous level then stays.
    if (det != 0) {
      // The reciprocal of det in 30-bit fixed point. A negative det becomes at least 2^31 as
      // unsigned, so q is 0 and the estimate falls back to 0.
      int32 q = static_cast<int32>((1u << 30) / static_cast<uint32>(det));
      // Cramer's rule for the 2 x 2 system. The shifts by 6, 10 and 16 together with the 2^30 in q
      // leave the result in 1/1024 pixel.
      ex = mul(sub(mul(c, x), mul(y, b)) >> 10, q) >> 16;
      ey = mul(sub(mul(y, a), mul(b, x)) >> 10, q) >> 16;
    }
  }
  if (dispA != nullptr) {
    *dispA = ets_Float2DVec(static_cast<float>(ex) / 1024.0f, static_cast<float>(ey) / 1024.0f);
  }
  int32 s = 0;
  for (int32 j = 0; j < n; ++j) {
    int32 u = kTableE[2 * j];
    int32 v = -static_cast<int32>(kTableE[2 * j + 1]);
    int32 t = add(mul(ex, u), mul(ey, v)) >> 6;
    int32 r = low16(sub(sub(jet1A[2 * j + 1], jet2A[2 * j + 1]), mul(t, 163) >> 10));
    // The remaining phase in 1/4096 radian; half a turn gives about 12868.
    int32 theta = mul(r, 3217) >> 13;
    // 1 - theta^2 / 2 in place of the cosine, with 8192 for 1.0. It is close for small angles but
    // keeps falling beyond them: half a turn gives about -3.9, not -1, so badly fitting phases
    // cost more.
    int32 c = sub(1 << 24, mul(theta, theta) >> 1) >> 11;
    int32 p = mul(jet2A[2 * j], jet1A[2 * j]) >> 16;
    s = add(s, add(mul(c, p), 4) >> 3);
  }
  return s;
}

float egc_APhCompactCueArrRelator::arraySim(const egc_APhCompactCueArr& aA, const egc_APhCompactCueArr& bA) const {
  // sigmaE is left out on purpose of the match: arrays that differ only there are compared. A NaN
  // maximum or factor matches nothing, not even itself.
  if (aA.cuesE != bA.cuesE || aA.levelsE != bA.levelsE || aA.directionsE != bA.directionsE ||
      aA.maximumE != bA.maximumE || aA.factorE != bA.factorE) {
    throw ert_Error("%s:\ncues don't match", kSimSig);
  }
  // Both arrays must hold every jet their shape announces: a stored block
  // size below levels x directions, or fewer values than cues blocks, would
  // be read past the values.
  int64 n = static_cast<int64>(aA.levelsE) * aA.directionsE;
  int64 block = aA.blockSizeE;
  if (block < n || aA.valueArrE.size() < 2 * block * aA.cuesE || bA.blockSizeE < n ||
      bA.valueArrE.size() < 2 * static_cast<int64>(bA.blockSizeE) * bA.cuesE) {
    throw ert_Error("%s:\ncues don't match", kSimSig);
  }
  if (kernelCacheE.levelsE != aA.levelsE || kernelCacheE.directionsE != aA.directionsE) {
    kernelCacheE.init(aA.levelsE, aA.directionsE, aA.maximumE, aA.factorE, aA.sigmaE, 10.0);
    rebuildTable();
  }
  // Arrays without jets have nothing to average: 0, not 0 / 0.
  if (aA.cuesE == 0) return 0.0f;
  float acc = 0.0f;
  // 2^-24. Both branches below bring a perfect score to 2^22 and then multiply by 4, so it becomes
  // 1.0.
  const float unit = 1.0f / 16777216.0f;
  for (int32 i = 0; i < aA.cuesE; ++i) {
    const int16* j1 = aA.valueArrE.data + 2 * static_cast<int64>(i) * aA.blockSizeE;
    // Each array is stepped by its own block size: stored arrays may differ
    // in it, and the first one's would read the second's jets at the wrong
    // places (or past its values).
    const int16* j2 = bA.valueArrE.data + 2 * static_cast<int64>(i) * bA.blockSizeE;
    float s = 0.0f;
    if (useDispSimE) {
      s = static_cast<float>(mul(dispSim(j1, j2, aA.levelsE, aA.directionsE), 4)) * unit;
    } else {
      int32 p = 0;
      // Unit amplitudes add up to about 2^28 here; the rounded shift by 6 brings that to the 2^22
      // of dispSim.
      for (int64 j = 0; j < n; ++j) p = add(p, mul(j1[2 * j], j2[2 * j]));
      s = static_cast<float>(mul(add(p, 32) >> 6, 4)) * unit;
    }
    // A jet below the threshold adds nothing but still counts in the divisor: 0.9 and 0.3 with
    // threshold 0.5 give 0.45. With threshold 0 negative scores drop out too.
    if (s >= thresholdE) acc += s;
  }
  return acc / static_cast<float>(aA.cuesE);
}

// Unwraps the second operand against a first one that is already a compact array. firstA must not
// be scratch2E, which is overwritten here.
float egc_APhCompactCueArrRelator::resolvedSim(const egc_APhCompactCueArr& firstA, const evc_Cue& cue2A,
                                               int32 depthA) const {
  if (cue2A.isA(egc_classIdOf(egc_CID_APhCompactCueArr))) {
    return arraySim(firstA, static_cast<const egc_APhCompactCueArr&>(cue2A));
  }
  if (cue2A.isA(egc_classIdOf(egc_CID_APhReducedCueArr))) {
    scratch2E = static_cast<const egc_APhReducedCueArr&>(cue2A);
    return arraySim(firstA, scratch2E);
  }
  if (cue2A.isA(evc_classIdOf(evc_CID_CueCollection))) {
    if (depthA >= kMaxNesting) throw ert_Error("%s:\ncollections nested deeper than %i", kSimSig, kMaxNesting);
    // The first operand may live in a scratch array a member comparison
    // reuses: compare against a copy.
    egc_APhCompactCueArr first(firstA);
    const evc_CueCollection& members = static_cast<const evc_CueCollection&>(cue2A);
    float best = 0.0f;
    for (int32 i = 0; i < members.size(); ++i) {
      float s = resolvedSim(first, members.cue(i), depthA + 1);
      if (s > best) best = s;
    }
    return best;
  }
  throw ert_Error("%s:\ncue2A '%s' is incompatible with relator\nPossibly caused by invalid combination of modules.",
                  kSimSig, cue2A.classId().name);
}

// Unwraps the first operand, then hands over to resolvedSim with the depth reached, so the nesting
// of both operands counts against one limit. Two collections of 3 and 4 arrays lead to 12 array
// comparisons.
float egc_APhCompactCueArrRelator::cueSim(const evc_Cue& cue1A, const evc_Cue& cue2A, int32 depthA) const {
  if (cue1A.isA(egc_classIdOf(egc_CID_APhCompactCueArr))) {
    return resolvedSim(static_cast<const egc_APhCompactCueArr&>(cue1A), cue2A, depthA);
  }
  if (cue1A.isA(egc_classIdOf(egc_CID_APhReducedCueArr))) {
    scratch1E = static_cast<const egc_APhReducedCueArr&>(cue1A);
    egc_APhCompactCueArr first(scratch1E);
    return resolvedSim(first, cue2A, depthA);
  }
  if (cue1A.isA(evc_classIdOf(evc_CID_CueCollection))) {
    if (depthA >= kMaxNesting) throw ert_Error("%s:\ncollections nested deeper than %i", kSimSig, kMaxNesting);
    const evc_CueCollection& members = static_cast<const evc_CueCollection&>(cue1A);
    float best = 0.0f;
    for (int32 i = 0; i < members.size(); ++i) {
      float s = cueSim(members.cue(i), cue2A, depthA + 1);
      if (s > best) best = s;
    }
    return best;
  }
  throw ert_Error("%s:\ncue1A '%s' is incompatible with relator.\nPossibly caused by invalid combination of modules.",
                  kSimSig, cue1A.classId().name);
}

float egc_APhCompactCueArrRelator::sim(const evc_Cue& cue1A, const evc_Cue& cue2A) const {
  return cueSim(cue1A, cue2A, 0);
}

float egc_APhCompactCueArrRelator::packedSim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A,
                                             int32 arr2SizeA, int32 depthA) const {
  // Word 1 names the format: an array of fewer words has none to read.
  if (arr1A == nullptr || arr2A == nullptr || arr1SizeA < 2 || arr2SizeA < 2) {
    throw ert_Error("%s:\nBuffer too small\n", kPackedSig);
  }
  if (depthA >= kMaxNesting) throw ert_Error("%s:\ncontainers nested deeper than %i", kPackedSig, kMaxNesting);
  // A container in the cue array's layout: word 0 its words << 2, word 2
  // the member count, members from word 4, each stepped by its own length.
  auto walk = [&](const uint32* arrA, int32 sizeA, auto&& visitA) {
    if (sizeA < 4 || (arrA[0] >> 2) > static_cast<uint32>(sizeA)) {
      throw ert_Error("%s:\nBuffer too small\n", kPackedSig);
    }
    int64 limit = arrA[0] >> 2;
    // A count with the top bit set turns negative and visits no member, giving 0.
    int64 count = static_cast<int32>(arrA[2]);
    int64 at = 4;
    float best = 0.0f;
    for (int64 m = 0; m < count; ++m) {
      // Two words must remain before the member's length is looked up, and its id in word 1 is
      // read later.
      if (at + 2 > limit) throw ert_Error("%s:\nData corrupt\n", kPackedSig);
      int64 words = evc_memberWords(arrA + at);
      // The lower bound makes each step move forward; the upper one keeps the member inside the
      // length the container states, which may be less than sizeA.
      if (words < 2 || at + words > limit) throw ert_Error("%s:\nData corrupt\n", kPackedSig);
      float s = visitA(arrA + at, static_cast<int32>(words));
      if (s > best) best = s;
      at += words;
    }
    return best;
  };
  uint32 id1 = arr1A[1];
  // Members of the first operand go through packedSim again, so containers may nest here.
  if (id1 == evc_CID_CueArr) {
    return walk(arr1A, arr1SizeA, [&](const uint32* memberA, int32 wordsA) {
      return packedSim(memberA, wordsA, arr2A, arr2SizeA, depthA + 1);
    });
  }
  if (!isPacked(id1)) throw ert_Error("%s:\nCannot handle object %s\n", kPackedSig, nameOf(id1));
  scratch1E.importArr(arr1A, arr1SizeA);
  uint32 id2 = arr2A[1];
  if (id2 == evc_CID_CueArr) {
    // scratch1E is copied once, before the walk refills scratch2E for each member. Members of this
    // second container must be jet arrays themselves; a nested container is refused.
    egc_APhCompactCueArr first(scratch1E);
    return walk(arr2A, arr2SizeA, [&](const uint32* memberA, int32 wordsA) {
      if (!isPacked(memberA[1])) throw ert_Error("%s:\nCannot handle object %s\n", kPackedSig, nameOf(memberA[1]));
      scratch2E.importArr(memberA, wordsA);
      return arraySim(first, scratch2E);
    });
  }
  if (!isPacked(id2)) throw ert_Error("%s:\nCannot handle object %s\n", kPackedSig, nameOf(id2));
  scratch2E.importArr(arr2A, arr2SizeA);
  return arraySim(scratch1E, scratch2E);
}

float egc_APhCompactCueArrRelator::sim(const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A,
                                       int32 arr2SizeA) const {
  return packedSim(arr1A, arr1SizeA, arr2A, arr2SizeA, 0);
}

// Only the two settings are stored; cache, table and scratch arrays can be rebuilt from the arrays
// compared.
esm_OutStream& egc_APhCompactCueArrRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kRelatorVersion, false);
  evc_internal::writeField(outA, "threshold =   ", thresholdE);
  evc_internal::writeField(outA, "use disp sim = ", useDispSimE);
  return outA;
}

esm_InStream& egc_APhCompactCueArrRelator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kRelatorVersion, false);
  evc_internal::readField(inA, "threshold =", thresholdE);
  // Version 100 has no such field, so useDispSimE then keeps the value it had before the call.
  if (version > 100) evc_internal::readField(inA, "use disp sim =", useDispSimE);
  return inA;
}
