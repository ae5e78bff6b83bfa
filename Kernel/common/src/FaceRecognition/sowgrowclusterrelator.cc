/*
 * Turns a table of pair similarities into cluster ids written back into the caller's label array.
 * createClusters gathers the free entries, builds a SimMatrix over just those, then sows, grows,
 * drops lone seeds, splits and renumbers on local index lists. assignClusters builds the matrix
 * over the whole collection and lets labelled cues pull in free ones. Both check the label count
 * first, and createClusters writes ids only after its last check, so its errors leave the array as
 * it was.
 */
#include "Kernel/common/src/FaceRecognition/sowgrowclusterrelator.h"

#include <algorithm>
#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/sowgrow_internal.h"

namespace {

const int32 kVersion = 100;
// The largest such side: 11585 squared is 134212225, just under 134217728, while 11586 squared is
// already above it.
const int32 kMaxMatrixCues = 11585;  // 11585^2 < 2^27
const char* const kCreateSig =
    "int32 vfr_SowGrowClusterRelator::createClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
    "relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA ) const";
const char* const kAssignSig =
    "int32 vfr_SowGrowClusterRelator::assignClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
    "relatorA, ebs_IntArr& idArrA, float thrA ) const";

size_t at(int32 iA) { return static_cast<size_t>(iA); }

// All pair similarities of the listed cues (1 on the diagonal).
class SimMatrix {
 public:
  // Rows and columns follow positionsA, not the collection, so callers must map an index back
  // through their own list. The limit therefore counts the listed cues: only the free ones in
  // createClusters, all of them in assignClusters.
  SimMatrix(const ebs_ObjectCollection& cueArrA, const std::vector<int32>& positionsA, const evc_Relator& relatorA,
            const char* sigA)
      : n_(static_cast<int32>(positionsA.size())) {
    if (n_ > kMaxMatrixCues) {
      throw ert_Error("%s:\n%i cues are more than the %i a similarity matrix is made for", sigA, n_, kMaxMatrixCues);
    }
    std::vector<const evc_Cue*> cues;
    std::vector<ebs_ObjectPtr> held;
    for (int32 p : positionsA) {
      cues.push_back(&vfr_internal::cueAt(cueArrA, p, sigA));
      held.push_back(cueArrA.objectPtr(p));
    }
    m_.assign(at(n_) * at(n_), 1.0f);
    for (int32 i = 0; i < n_; ++i) {
      for (int32 j = i + 1; j < n_; ++j) {
        // Each unordered pair is asked once, with the earlier listed cue first, and mirrored; the
        // clustering thus sees a symmetric table whatever the relator does with swapped arguments.
        const float s = relatorA.sim(*cues[at(i)], *cues[at(j)]);
        m_[at(i) * at(n_) + at(j)] = s;
        m_[at(j) * at(n_) + at(i)] = s;
      }
    }
  }
  float operator()(int32 iA, int32 jA) const { return m_[at(iA) * at(n_) + at(jA)]; }

 private:
  int32 n_;
  std::vector<float> m_;
};

// Removal from a position list: the last element takes the place.
void removeAt(std::vector<int32>& listA, size_t posA) {
  listA[posA] = listA.back();
  listA.pop_back();
}

int32 countOf(const std::vector<int32>& listA, int32 valueA) {
  return static_cast<int32>(std::count(listA.begin(), listA.end(), valueA));
}

void checkIds(const ebs_ObjectCollection& cueArrA, const ebs_IntArr& idArrA, const char* sigA) {
  if (idArrA.size() != cueArrA.size()) {
    throw ert_RangeError("%s:\n%i labels for %i cues", sigA, idArrA.size(), cueArrA.size());
  }
}

}  // namespace

vfr_SowGrowClusterRelator::vfr_SowGrowClusterRelator(const vfr_SowGrowClusterRelator& relatorA)
    : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

vfr_SowGrowClusterRelator::vfr_SowGrowClusterRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_SowGrowClusterRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_SowGrowClusterRelator>(objectA, vfr_CID_SowGrowClusterRelator));
}

evc_Relator& vfr_SowGrowClusterRelator::operator=(const evc_Relator& relatorA) {
  // The cast selects the ebs_Object overload, which checks the class; without it this operator
  // would call itself endlessly.
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

vfr_SowGrowClusterRelator& vfr_SowGrowClusterRelator::operator=(const vfr_SowGrowClusterRelator& relatorA) {
  if (this == &relatorA) return *this;
  minSowSimThrE = relatorA.minSowSimThrE;
  maxSowSimThrE = relatorA.maxSowSimThrE;
  growSimThrE = relatorA.growSimThrE;
  return *this;
}

const ebs_ClassId& vfr_SowGrowClusterRelator::classId() const {
  return vfr_classIdOf(vfr_CID_SowGrowClusterRelator);
}

esm_OutStream& vfr_SowGrowClusterRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  // Keys and line ends go out in text form only; the binary form holds the bare values in the same
  // order.
  auto line = [&](const char* keyA, float valueA) {
    if (text) outA.write(keyA);
    outA.write(valueA);
    if (text) outA.newLine();
  };
  line("min sow sim thr = ", minSowSimThrE);
  line("max sow sim thr = ", maxSowSimThrE);
  line("grow sim thr =    ", growSimThrE);
  return outA;
}

esm_InStream& vfr_SowGrowClusterRelator::read(esm_InStream&) {
  // Throws before touching the stream or the thresholds, so the object keeps its values.
  throw ert_Error("%s:\nvfr_SowGrowClusterRelator is deprecated and can no longer be used.\n\nIf this error occurs "
                  "while loading relator module RELstd_100, please switch\nto RELstd_102. Questions go to the "
                  "face-analysis library's maintainers.\n\n",
                  "esm_InStream& vfr_SowGrowClusterRelator::read( esm_InStream& inA )");
}

int32 vfr_SowGrowClusterRelator::createClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA,
                                                ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA) const {
  checkIds(cueArrA, idArrA, kCreateSig);
  // A given thrA, 0 included, replaces both the sow and the grow threshold, but never the
  // near-duplicate limit tTop. NaN fails the comparison and so selects the stored values.
  const float tSow = thrA >= 0.0f ? thrA : minSowSimThrE;
  const float tGrow = thrA >= 0.0f ? thrA : growSimThrE;
  const float tTop = maxSowSimThrE;
  std::vector<int32> w;
  for (int32 i = 0; i < idArrA.size(); ++i) {
    if (idArrA[i] < 0) w.push_back(i);
  }
  const int32 k = static_cast<int32>(w.size());
  if (k == 0) return 0;
  const SimMatrix m(cueArrA, w, relatorA, kCreateSig);
  // All four lists hold indices into w or belong to them: r the seed candidates, u the cues that
  // are not seeds, p the cluster members, and c the cluster number of the member at the same place
  // in p.
  std::vector<int32> r(at(k)), u(at(k)), p, c;
  for (int32 i = 0; i < k; ++i) r[at(i)] = u[at(i)] = i;
  // Only the excess over the sow threshold counts, and near-duplicates are damped. With 0.7 and
  // 0.98, a similarity of 0.9 weighs 0.2, but 0.99 weighs only 0.29 x 0.01 = 0.0029.
  auto weight = [&](float sA) {
    const float d = std::max(sA - tSow, 0.0f);
    return sA > tTop ? d * std::max(1.0f - sA, 0.01f) : d;
  };

  // Sowing.
  for (;;) {
    int32 best = -1;
    float top = 0.0f;
    for (size_t a = 0; a < r.size(); ++a) {
      float score = 0.0f;
      for (size_t b = 0; b < r.size(); ++b) {
        if (b != a) score += weight(m(r[a], r[b]));
      }
      // Starting from 0 with a strict comparison, a cue with no link above the threshold is never
      // sown, and a tie goes to the earlier place in r.
      if (score > top) {
        top = score;
        best = static_cast<int32>(a);
      }
    }
    if (best < 0) break;
    const int32 seed = r[at(best)];
    p.push_back(seed);
    c.push_back(static_cast<int32>(c.size()));
    removeAt(u, static_cast<size_t>(std::find(u.begin(), u.end(), seed) - u.begin()));
    // The seed leaves the candidates also when a threshold of 1 or more
    // would keep it (it would be sown again).
    for (size_t q = r.size(); q-- > 0;) {
      // Neighbours of the seed can no longer be seeds but stay in u, so growing can still give
      // them to any cluster. Walking down is needed because removeAt moves the last element,
      // already examined, into the gap.
      if (r[q] == seed || m(seed, r[q]) > tSow) removeAt(r, q);
    }
  }

  // Growing.
  r = u;
  // Single linkage: each round takes the best pair of any member and any free cue, and the
  // newcomer attracts others from the next round on.
  for (;;) {
    int32 bestP = -1, bestQ = -1;
    float top = -1.0f;
    for (size_t a = 0; a < p.size(); ++a) {
      for (size_t b = 0; b < r.size(); ++b) {
        const float s = m(p[a], r[b]);
        if (s > top) {
          top = s;
          bestP = static_cast<int32>(a);
          bestQ = static_cast<int32>(b);
        }
      }
    }
    // Strictly above the threshold, unlike assignClusters, which also accepts an equal similarity.
    if (bestP < 0 || !(top > tGrow)) break;
    p.push_back(r[at(bestQ)]);
    c.push_back(c[at(bestP)]);
    removeAt(r, at(bestQ));
  }

  // Single seeds stay free.
  for (size_t i = c.size(); i-- > 0;) {
    // c and p must shrink at the same place to stay paired. A dropped seed leaves a gap in the
    // numbers, which the renumbering closes.
    if (countOf(c, c[i]) == 1) {
      removeAt(c, i);
      removeAt(p, i);
    }
  }
  if (p.empty()) return 0;

  // Splitting: each number to a fresh range above K, then down by K.
  if (maxClusterSizeA > 0) {
    // New numbers start above all old ones, so an entry already renumbered is not matched again by
    // a later pass of the loop.
    const int32 kNumbers = *std::max_element(c.begin(), c.end()) + 1;
    int32 next = kNumbers;
    for (int32 number = 0; number < kNumbers; ++number) {
      const int32 count = countOf(c, number);
      if (count <= maxClusterSizeA) {
        for (int32& x : c) {
          if (x == number) x = next;
        }
        ++next;
      } else {
        // Rounded up without a sum that could overflow: 5 members with a maximum of 2 give 3
        // parts. Dealing in joining order makes them 2, 2 and 1 strong. A part of one member is
        // kept, since lone seeds were dropped earlier.
        const int32 parts = count / maxClusterSizeA + (count % maxClusterSizeA != 0 ? 1 : 0);
        int32 j = 0;
        for (int32& x : c) {
          if (x == number) x = next + (j++ % parts);
        }
        next += parts;
      }
    }
    for (int32& x : c) x -= kNumbers;
  }

  // Renumbering by ascending number.
  std::vector<int32> distinct(c);
  // The place in the sorted distinct list becomes the number, so 0, 2, 2, 5 turns into 0, 1, 1, 2.
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  for (int32& x : c) x = static_cast<int32>(std::lower_bound(distinct.begin(), distinct.end(), x) - distinct.begin());
  const int32 made = static_cast<int32>(distinct.size());

  // 64 bits, because a present id of INT32_MAX makes the base 2147483648. With no id of 0 or more,
  // the base stays 0.
  int64 base = 0;
  for (int32 i = 0; i < idArrA.size(); ++i) base = std::max(base, static_cast<int64>(idArrA[i]) + 1);
  if (base + made - 1 > INT32_MAX) throw ert_Error("%s:\nnew cluster ids would pass %i", kCreateSig, INT32_MAX);
  for (size_t i = 0; i < p.size(); ++i) {
    if (idArrA[w[at(p[i])]] >= 0) throw ert_Error("%s: internal error", kCreateSig);
  }
  // Two steps lead back to the collection: p gives an index into w, and w the cue's position.
  for (size_t i = 0; i < p.size(); ++i) idArrA[w[at(p[i])]] = static_cast<int32>(base + c[i]);
  return made;
}

int32 vfr_SowGrowClusterRelator::assignClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA,
                                                ebs_IntArr& idArrA, float thrA) const {
  checkIds(cueArrA, idArrA, kAssignSig);
  const int32 n = cueArrA.size();
  const float thr = thrA >= 0.0f ? thrA : growSimThrE;
  std::vector<int32> f(at(n)), a;
  for (int32 i = 0; i < n; ++i) f[at(i)] = i;
  // Splits the positions into free cues f and anchors a, downwards for the same reason as in
  // sowing.
  for (size_t q = f.size(); q-- > 0;) {
    if (idArrA[f[q]] >= 0) {
      a.push_back(f[q]);
      removeAt(f, q);
    }
  }
  // The matrix is made first, also when there is nothing to assign, so a
  // collection element that is no cue, or a relator that fails, is reported.
  std::vector<int32> all(at(n));
  for (int32 i = 0; i < n; ++i) all[at(i)] = i;
  const SimMatrix m(cueArrA, all, relatorA, kAssignSig);
  int32 assigned = 0;
  while (!f.empty() && !a.empty()) {
    int32 bestF = -1, bestA = -1;
    float top = -1.0f;
    for (size_t x = 0; x < f.size(); ++x) {
      for (size_t y = 0; y < a.size(); ++y) {
        const float s = m(f[x], a[y]);
        // Strict comparison from -1: NaN or a similarity of -1 or less never selects a pair, and
        // the loop then ends through bestF.
        if (s > top) {
          top = s;
          bestF = static_cast<int32>(x);
          bestA = static_cast<int32>(y);
        }
      }
    }
    if (bestF < 0 || top < thr) break;
    const int32 cue = f[at(bestF)], anchor = a[at(bestA)];
    if (idArrA[cue] >= 0 || idArrA[anchor] < 0) throw ert_Error("%s: internal error", kAssignSig);
    idArrA[cue] = idArrA[anchor];
    // The cue becomes an anchor at once, so labels travel along chains: a free cue may join
    // through a neighbour that was itself free when the call began.
    a.push_back(cue);
    removeAt(f, at(bestF));
    ++assigned;
  }
  return assigned;
}
