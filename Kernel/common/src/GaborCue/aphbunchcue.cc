/*
 * Scores a jet against a bunch by fetching the members one after another through the single view
 * jet of the array base, so code that needs two members at once copies one first. The generic sim
 * and disp look at the class of the cue and hand over to typed overloads, which scan the members
 * for the best score. simArr and dispSimArr share twoStage, which ranks by amplitudes and
 * estimates displacements for the top of that ranking. Assignments from a generic object or a
 * plain array meet in one overload that picks the conversion. reduce rewrites the members in place
 * and then shrinks the store.
 */
#include "Kernel/common/src/GaborCue/aphbunchcue.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/version.h"

namespace {

const int32 kBunchVersion = 100;

}  // namespace

egc_APhBunchCue::egc_APhBunchCue(const egc_APhBunchCue& bunchA) : ert_RefCounted(), egc_APhHomCueArr() {
  operator=(bunchA);
}

egc_APhBunchCue::egc_APhBunchCue(const ebs_Object& objectA) : ert_RefCounted(), egc_APhHomCueArr() {
  operator=(objectA);
}

ebs_Object& egc_APhBunchCue::operator=(const ebs_Object& objectA) {
  // A bunch is a jet array too, so both tests would accept it; asking for the bunch first sends it
  // to the typed assignment.
  if (objectA.isA(classId())) return operator=(static_cast<const egc_APhBunchCue&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_APhHomCueArr))) {
    // The qualified call matters: an unqualified one would reach this class's override for jet
    // arrays, which calls back into this function without end. The same holds in the bunch
    // assignment below.
    egc_APhHomCueArr::operator=(static_cast<const egc_APhHomCueArr&>(objectA));
    return *this;
  }
  throw ert_Error("ebs_Object& egc_APhBunchCue::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                  "into '%s&'",
                  objectA.classId().name, classId().name);
}

egc_APhHomCueArr& egc_APhBunchCue::operator=(const egc_APhHomCueArr& arrA) {
  operator=(static_cast<const ebs_Object&>(arrA));
  return *this;
}

egc_APhBunchCue& egc_APhBunchCue::operator=(const egc_APhBunchCue& bunchA) {
  if (&bunchA == this) return *this;
  egc_APhHomCueArr::operator=(static_cast<const egc_APhHomCueArr&>(bunchA));
  return *this;
}

const ebs_ClassId& egc_APhBunchCue::classId() const { return egc_classIdOf(egc_CID_APhBunchCue); }

esm_OutStream& egc_APhBunchCue::write(esm_OutStream& outA) const {
  // The array part goes out first with its own version record, followed by the record of this
  // class; read expects the same order.
  egc_APhHomCueArr::write(outA);
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
  ebs_writeVersion(outA, classId(), kBunchVersion, false);
  return outA;
}

esm_InStream& egc_APhBunchCue::read(esm_InStream& inA) {
  // Everything is read into a local bunch and assigned at the end, so a failed read leaves this
  // one as it was.
  egc_APhBunchCue stored;
  stored.egc_APhHomCueArr::read(inA);
  ebs_version(inA, classId(), kBunchVersion, false);
  // Members without kernels take nothing in the stream, so nothing bounded
  // their count: a form of a few dozen bytes announced 2^31 - 1 of them, and
  // every search sized its ranking arrays (16 GB) and sorted them. Members
  // without kernels are compared by nothing: such a bunch holds none.
  if (stored.kernelCount() == 0 && stored.size() > 0) {
    throw ert_Error("esm_InStream& egc_APhBunchCue::read( esm_InStream& inA ):\n%i members of no kernels",
                    stored.size());
  }
  operator=(stored);
  return inA;
}

ebs_ObjectPtr egc_APhBunchCue::trafo(int32 precisionA) const {
  return egc_createTrafo(egc_classIdOf(egc_CID_APhCue), gaborParam(), precisionA);
}

float egc_APhBunchCue::sim(const evc_Cue& cueA) const {
  // The class number has to match exactly; a cue with any other number, even that of a derived
  // class, ends in the error below.
  uint32 id = cueA.classId().number;
  if (id == egc_CID_AbsCue) return sim(static_cast<const egc_AbsCue&>(cueA));
  if (id == egc_CID_APhCue) return sim(static_cast<const egc_APhCue&>(cueA));
  throw ert_Error("float egc_APhBunchCue::sim( const evc_Cue& cueA ) const: cannot compute similarity to cueA '%s'",
                  cueA.classId().name);
}

// A member handed out by this bunch is its view jet, which every member a
// comparison fetches moves: given one, each member was compared with itself.
// Such a jet is compared as a copy.
float egc_APhBunchCue::sim(const egc_APhCue& cueA) const {
  if (&cueA == &viewE) return sim(egc_APhCue(cueA));
  // Starting from 0 with a strict comparison means an empty bunch answers 0, negative scores are
  // never returned, and a NaN score never wins.
  float result = 0.0f;
  for (int32 i = 0; i < size(); ++i) {
    float s = member(i).absDot(cueA);
    if (s > result) result = s;
  }
  return result;
}

float egc_APhBunchCue::sim(const egc_AbsCue& absCueA) const {
  float result = 0.0f;
  for (int32 i = 0; i < size(); ++i) {
    float s = absCueA.sim(member(i));
    if (s > result) result = s;
  }
  return result;
}

float egc_APhBunchCue::sim(const egc_APhCue& cueA, int32 beginA, int32 countA) const {
  if (&cueA == &viewE) return sim(egc_APhCue(cueA), beginA, countA);
  float result = 0.0f;
  for (int32 i = 0; i < size(); ++i) {
    float s = member(i).absSim(cueA, beginA, countA);
    if (s > result) result = s;
  }
  return result;
}

float egc_APhBunchCue::disp(const evc_Cue& cueA, ets_Float2DVec& vecA) const {
  if (cueA.classId().number != egc_CID_APhCue) {
    throw ert_Error("float egc_APhBunchCue::disp( const evc_Cue& cueA, ets_Float2DVec& vecA ) const: cannot compute "
                    "disparity to cueA '%s'",
                    cueA.classId().name);
  }
  return disp(static_cast<const egc_APhCue&>(cueA), vecA);
}

float egc_APhBunchCue::disp(const egc_APhCue& cueA, ets_Float2DVec& vecA) const {
  if (&cueA == &viewE) return disp(egc_APhCue(cueA), vecA);
  float result = 0.0f;
  // Zeroed up front, so that when no member scores above 0 the caller gets a zero displacement and
  // not whatever vecA held before.
  vecA = ets_Float2DVec(0.0f, 0.0f);
  ets_Float2DVec d;
  for (int32 i = 0; i < size(); ++i) {
    float s = member(i).disp(cueA, d);
    // Scores of 0.4, 0.7 and 0.7 leave member 1 as the winner, since an equal score does not
    // replace it.
    if (s > result) {
      result = s;
      vecA = d;
    }
  }
  return result;
}

float egc_APhBunchCue::disp(const egc_APhCue& cueA, int32 beginA, int32 countA, ets_Float2DVec& vecA) const {
  if (&cueA == &viewE) return disp(egc_APhCue(cueA), beginA, countA, vecA);
  float result = 0.0f;
  vecA = ets_Float2DVec(0.0f, 0.0f);
  ets_Float2DVec d;
  for (int32 i = 0; i < size(); ++i) {
    float s = member(i).dispFocus(cueA, beginA, countA, d);
    if (s > result) {
      result = s;
      vecA = d;
    }
  }
  return result;
}

float egc_APhBunchCue::twoStage(const egc_APhCue& cueA, int32 beginA, int32 countA, bool rangeA, float fractionA,
                                ets_Float2DVec& vecA, ebs_FloatArr& simArrA, ebs_IntArr& indexArrA,
                                const char* sigA) const {
  if (&cueA == &viewE) {
    return twoStage(egc_APhCue(cueA), beginA, countA, rangeA, fractionA, vecA, simArrA, indexArrA, sigA);
  }
  int32 n = size();
  // n * NaN rounds to NaN, which no clamp orders and no integer conversion
  // defines: such a fraction is refused when there are members to count (an
  // empty bunch never uses the fraction and answers 0).
  if (n != 0 && std::isnan(fractionA)) throw ert_Error("%s: fractionA is not a number", sigA);
  // Sized only after the NaN check, so a refused call leaves the caller's arrays and vecA
  // untouched, while an empty bunch leaves both arrays empty.
  simArrA.size(n);
  indexArrA.size(n);
  vecA = ets_Float2DVec(0.0f, 0.0f);
  if (n == 0) return 0.0f;
  for (int32 i = 0; i < n; ++i) {
    indexArrA[i] = i;
    // absSim over a kernel range is normalised, whereas absDot over all kernels grows with a
    // member's own amplitudes, so in that mode strong members rank higher.
    simArrA[i] = rangeA ? member(i).absSim(cueA, beginA, countA) : member(i).absDot(cueA);
  }
  // Both arrays are sorted together, so afterwards simArrA[j] is the score of member indexArrA[j].
  // The upper bound is inclusive.
  if (n >= 2) ebs_heapSortDescend(simArrA, indexArrA, 0, n - 1);
  // Rounded to nearest even in float; clamped before any integer conversion.
  float wanted = std::nearbyint(static_cast<float>(n) * fractionA);
  // The negated comparison also catches infinity. With 5 members, 0.5 gives 2.5 and rounds to 2,
  // 0.7 gives 3.5 and rounds to 4, 2.0 gives 10 and is cut to 5, and 0 or a negative fraction
  // still estimates one member.
  int32 m = !(wanted < static_cast<float>(n)) ? n : wanted < 1.0f ? 1 : static_cast<int32>(wanted);
  float best = 0.0f;
  ets_Float2DVec d;
  for (int32 j = 0; j < m; ++j) {
    // This refers to the view jet and holds only until the next member is fetched, here in the
    // next round.
    const egc_APhCue& candidate = member(indexArrA[j]);
    float s = rangeA ? candidate.dispFocus(cueA, beginA, countA, d) : candidate.disp(cueA, d);
    // Ties go to the better-ranked member, which need not be the one with the lower index. The
    // result is the score of this second stage; simArrA keeps the amplitude scores of the first.
    if (s > best) {
      best = s;
      vecA = d;
    }
  }
  return best;
}

float egc_APhBunchCue::simArr(const egc_APhCue& cueA, float fractionA, ets_Float2DVec& vecA, ebs_FloatArr& simArrA,
                              ebs_IntArr& indexArrA) const {
  return twoStage(cueA, 0, 0, false, fractionA, vecA, simArrA, indexArrA,
                  "float egc_APhBunchCue::simArr( const egc_APhCue& cueA, float fractionA, ets_Float2DVec& vecA, "
                  "ebs_FloatArr& simArrA, ebs_IntArr& indexArrA ) const");
}

float egc_APhBunchCue::dispSimArr(const egc_APhCue& cueA, int32 beginA, int32 countA, float fractionA,
                                  ets_Float2DVec& vecA, ebs_FloatArr& simArrA, ebs_IntArr& indexArrA) const {
  return twoStage(cueA, beginA, countA, true, fractionA, vecA, simArrA, indexArrA,
                  "float egc_APhBunchCue::dispSimArr( const egc_APhCue& cueA, int32 beginA, int32 countA, float "
                  "fractionA, ets_Float2DVec& vecA, ebs_FloatArr& simArrA, ebs_IntArr& indexArrA ) const");
}

void egc_APhBunchCue::reduce(float thresholdA, bool dispA, bool combineA) {
  int32 n = size();
  for (int32 i = 0; i < n; ++i) {
    // The view jet lies on the stored data, so normalising it changes the member itself. The
    // members stay normalised even if none is removed below.
    egc_APhCue& m = const_cast<egc_APhCue&>(member(i));
    m.normalize();
  }
  auto measure = [&](const egc_APhCue& aA, const egc_APhCue& bA) {
    ets_Float2DVec d;
    return dispA ? aA.disp(bA, d) : aA.sim(bA);
  };
  // Widened before multiplying, as 50000 members need 2.5e9 entries, more than an int32 can count.
  // The diagonal stays 0.
  std::vector<float> mat(static_cast<size_t>(n) * n, 0.0f);
  auto at = [&](int32 iA, int32 jA) -> float& { return mat[static_cast<size_t>(iA) * n + jA]; };
  for (int32 i = 0; i < n; ++i) {
    // Copied because fetching member j moves the view jet that member i would otherwise be read
    // through.
    egc_APhCue first(member(i));
    for (int32 j = 0; j < i; ++j) {
      float s = measure(first, member(j));
      at(i, j) = s;
      at(j, i) = s;
    }
  }
  std::vector<int32> kept;
  for (int32 i = 0; i < n; ++i) kept.push_back(i);
  // kept lists the surviving members in ascending order. p and q are positions in kept, while the
  // matrix is indexed by the original member numbers, which stay fixed as members drop out.
  while (kept.size() >= 2) {
    size_t p = 1;
    size_t q = 0;
    float best = at(kept[1], kept[0]);
    for (size_t pp = 1; pp < kept.size(); ++pp) {
      for (size_t qq = 0; qq < pp; ++qq) {
        if (at(kept[pp], kept[qq]) > best) {
          best = at(kept[pp], kept[qq]);
          p = pp;
          q = qq;
        }
      }
    }
    // A pair has to exceed the threshold; one that lies exactly on it is left alone.
    if (best <= thresholdA) break;
    int32 a = kept[p];
    int32 b = kept[q];
    if (!combineA) {
      // Of the closest pair, the one more similar to all survivors in total is dropped. With sums
      // of 1.5 for a and 1.8 for b, b goes; on equal sums a goes, the one with the higher index.
      float sa = 0.0f;
      float sb = 0.0f;
      for (int32 k : kept) {
        sa += at(a, k);
        sb += at(b, k);
      }
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(sb > sa ? q : p));
      continue;
    }
    egc_APhCue merged(member(b));
    egc_APhCue other(member(a));
    merged.combineByPhaseShift(other);
    // The merged jet takes over slot b, so b's row and column are measured again before the next
    // search. Member a leaves kept afterwards, and its stale entries are not looked at again.
    cue(b, merged);
    for (int32 c : kept) {
      float s = measure(merged, member(c));
      at(b, c) = s;
      at(c, b) = s;
    }
    // The loop above also measured the merged jet against itself; this restores the zero diagonal.
    at(b, b) = 0.0f;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(p));
  }
  // Each merge or drop removes one entry from kept, so an unchanged count means there is nothing
  // to move.
  if (static_cast<int32>(kept.size()) == n) return;
  // The survivors are taken from a copy, since size lays out the store anew. Survivors 0, 3 and 4
  // become members 0, 1 and 2, their order unchanged.
  egc_APhHomCueArr copy(*this);
  size(static_cast<int32>(kept.size()), copy.gaborParam());
  for (size_t k = 0; k < kept.size(); ++k) {
    cue(static_cast<int32>(k), static_cast<const egc_APhCue&>(copy.cue(kept[k])));
  }
}
