/*
 * Clusters cues by the pair similarities of a relator, and picks, stores and reduces what goes
 * with that. sowGrowCreate cuts the free cues into blocks and runs each Block through link, sow,
 * grow, fuse, dissolve and split, then shifts the block's ids past those in use. sowGrowAssign
 * sows nothing: it links and grows the clusters the caller already has. The steps of a Block share
 * its ids and links, so link has to come first. The settings reader and writer have to keep the
 * same field order.
 */
#include "Kernel/common/src/FaceRecognition/sowgrow_internal.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace vfr_internal {

namespace {

const int32 kSettingsVersion = 100;

struct Link {
  int32 cue;
  float sim;
};

// One block of cues: its ids (-1 free, else a cluster), links and the steps.
class Block {
 public:
  Block(const SowGrowSettings& settingsA, float tA, const evc_Relator& relatorA, std::vector<const evc_Cue*> cuesA,
        std::vector<int32> idsA)
      : s_(settingsA), t_(tA), relator_(relatorA), cues_(std::move(cuesA)), ids(std::move(idsA)),
        links_(cues_.size()) {
    if (s_.stamps) stamps_ = takeStamps();
  }

  // Stores each link at both ends, so later steps can walk it from either cue. Two cues that both
  // have a cluster get no link.
  void link() {
    const int32 n = size();
    std::vector<uint32> stamps;
    if (s_.stamps) stamps = takeStamps();
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = i + 1; j < n; ++j) {
        const float s = relator_.sim(*cues_[at(i)], *cues_[at(j)]);
        if (ids[at(i)] != -1 && ids[at(j)] != -1) continue;
        // The negation drops NaN similarities too.
        if (!(s > t_)) continue;
        // Cues of one image link only as near-duplicates: with maxSimThr 0.98 a pair at 0.95 stays
        // unlinked, one at 0.99 links.
        if (s_.stamps && stamps[at(i)] == stamps[at(j)] && stamps[at(i)] != 0 && !(s > s_.maxSimThr)) continue;
        links_[at(i)].push_back({j, s});
        links_[at(j)].push_back({i, s});
      }
    }
  }

  // Returns whether a seed was sown.
  bool sow() {
    // Takes the cue with the largest summed link weight as a seed, retires its neighbours and
    // repeats. With t 0.7 and links 0-1 at 0.9 and 1-2 at 0.8 the scores are 0.2, 0.3 and 0.1: cue
    // 1 becomes seed 0 and the others retire. Expects every id to be -1, as seeds count from 0.
    const int32 n = size();
    std::vector<float> score(at(n));
    for (int32 i = 0; i < n; ++i) {
      if (links_[at(i)].empty()) {
        score[at(i)] = -1.0f;
        continue;
      }
      float sum = 0.0f;
      for (const Link& l : links_[at(i)]) sum += weight(l.sim);
      score[at(i)] = sum;
    }
    int32 seeds = 0;
    for (;;) {
      int32 m = -1;
      for (int32 i = 0; i < n; ++i) {
        if (m < 0 || score[at(i)] > score[at(m)]) m = i;
      }
      // Scores of 0.0001 or less, such as rounding remains of the subtractions below, sow no seed.
      if (m < 0 || !(score[at(m)] > 0.0001f)) break;
      ids[at(m)] = seeds++;
      // Takes the weights of the retiring neighbours out of the scores around them. Those already
      // retired are skipped, or their weight would go twice; hence this runs before the loop that
      // sets the scores to -1.
      for (const Link& j : links_[at(m)]) {
        if (score[at(j.cue)] < 0.0f) continue;
        for (const Link& u : links_[at(j.cue)]) score[at(u.cue)] -= weight(u.sim);
      }
      for (const Link& j : links_[at(m)]) score[at(j.cue)] = -1.0f;
      score[at(m)] = -1.0f;
    }
    return seeds > 0;
  }

  // Adds one cue at a time, strongest link first. In order, positions below p hold clustered cues
  // and the rest free ones; best_ and bestSim_ keep each free cue's strongest allowed link to a
  // member.
  void grow() {
    const int32 n = size();
    std::vector<int32> order(at(n));
    for (int32 i = 0; i < n; ++i) order[at(i)] = i;
    int32 front = 0;
    for (int32 i = 0; i < n; ++i) {
      if (ids[at(order[at(i)])] != -1) std::swap(order[at(front++)], order[at(i)]);
    }
    if (front == 0) return;
    barred_.assign(at(n), {});
    best_.assign(at(n), -1);
    bestSim_.assign(at(n), 0.0f);
    for (int32 p = front; p < n; ++p) {
      const int32 e = order[at(p)];
      if (s_.stamps && stamps_[at(e)] != 0) {
        for (int32 j = 0; j < n; ++j) {
          // Bars the clusters holding a cue of the same image, near-duplicates excepted. findBest
          // reads the bars, so they come first.
          if (ids[at(j)] != -1 && stamps_[at(j)] == stamps_[at(e)] && !nearDuplicate(e, j)) bar(e, ids[at(j)]);
        }
      }
      findBest(e);
    }
    for (int32 p = front; p < n; ++p) {
      int32 q = -1;
      float top = t_;
      for (int32 k = p; k < n; ++k) {
        // A cue without a member to grow from has the lowest float as its
        // best similarity, which a threshold of minus infinity (a stored or
        // given "sim thr") still passes: it was grown from the missing
        // partner (index -1). It is never picked.
        if (best_[at(order[at(k)])] >= 0 && bestSim_[at(order[at(k)])] > top) {
          top = bestSim_[at(order[at(k)])];
          q = k;
        }
      }
      if (q < 0) break;
      const int32 e = order[at(q)];
      const int32 c = ids[at(best_[at(e)])];
      ids[at(e)] = c;
      std::swap(order[at(q)], order[at(p)]);
      for (const Link& u : links_[at(e)]) {
        if (u.sim > bestSim_[at(u.cue)] && allowed(u.cue, c)) {
          best_[at(u.cue)] = e;
          bestSim_[at(u.cue)] = u.sim;
        }
      }
      if (!s_.stamps || stamps_[at(e)] == 0) continue;
      for (int32 j = 0; j < n; ++j) {
        if (j == e || stamps_[at(j)] != stamps_[at(e)] || nearDuplicate(e, j)) continue;
        bar(j, c);
        // A cue whose best partner sits in the cluster just barred needs a new search; the others
        // keep their partner.
        if (best_[at(j)] != -1 && ids[at(best_[at(j)])] == c) findBest(j);
      }
    }
  }

  // Merges b into a when the links between them outnumber fuseThr times the size of b: at 0.5 and
  // 4 cues in b, 3 links merge and 2 do not. The counts are taken once, before the first merge.
  void fuse() {
    if (!(s_.fuseThr < 1.0f)) return;
    const int32 k = maxId() + 1;
    if (k <= 0) return;
    // A k by k table in rows. A link between two clusters counts once in each direction.
    std::vector<int32> between(at(k) * at(k), 0);
    ebs_IntArr sizes;
    sizes.size(k);
    sizes.fill(0);
    for (int32 i = 0; i < size(); ++i) {
      const int32 a = ids[at(i)];
      if (a < 0) continue;
      ++sizes[a];
      for (const Link& l : links_[at(i)]) {
        if (ids[at(l.cue)] >= 0) ++between[at(a) * at(k) + at(ids[at(l.cue)])];
      }
    }
    ebs_IntArr sorted;
    const ebs_IntArr order = sorted.sortWithIndex(sizes, 1);
    for (int32 x = 0; x < k; ++x) {
      for (int32 y = x + 1; y < k; ++y) {
        const int32 a = order[x], b = order[y];
        if (static_cast<float>(between[at(a) * at(k) + at(b)]) > static_cast<float>(sizes[b]) * s_.fuseThr) {
          for (int32& id : ids) {
            if (id == b) id = a;
          }
        }
      }
    }
  }

  // Removes clusters of one cue or none and closes the gaps. Going down from the highest id, the
  // ids above x are already gap-free when they drop by one. With ids 0, 0, 1, 2, 2 and no link for
  // the middle cue, it gets -1 and cluster 2 becomes 1.
  void dissolve() {
    for (int32 x = maxId(); x >= 0; --x) {
      int32 count = 0, holder = -1;
      for (int32 i = 0; i < size(); ++i) {
        if (ids[at(i)] == x) {
          ++count;
          holder = i;
        }
      }
      if (count > 1) continue;
      if (holder >= 0) {
        // Collected afresh from ids, because the bars kept by grow use the cluster numbers from
        // before fusing and renumbering.
        std::vector<int32> barred;
        if (s_.stamps) {
          for (int32 j = 0; j < size(); ++j) {
            if (j != holder && ids[at(j)] != -1 && stamps_[at(j)] == stamps_[at(holder)] && !nearDuplicate(holder, j)) {
              barred.push_back(ids[at(j)]);
            }
          }
        }
        int32 partner = -1;
        float top = t_;
        for (const Link& l : links_[at(holder)]) {
          const int32 c = ids[at(l.cue)];
          if (c == -1 || std::find(barred.begin(), barred.end(), c) != barred.end()) continue;
          if (l.sim > top) {
            top = l.sim;
            partner = l.cue;
          }
        }
        // The lone cue joins its strongest partner's cluster, which then has at least two cues and
        // survives its own turn.
        ids[at(holder)] = partner < 0 ? -1 : ids[at(partner)];
      }
      for (int32& id : ids) {
        if (id > x) --id;
      }
    }
  }

  // Deals the cues of an oversized cluster out in turn: 7 cues with a limit of 3 make parts of 3,
  // 2 and 2, numbered x to x + 2, after the ids above x moved up by 2. Going downwards keeps the
  // numbers of clusters still to be visited. A limit of 0 or less splits nothing.
  void split(int32 maxSizeA) {
    if (maxSizeA <= 0) return;
    for (int32 x = maxId(); x >= 0; --x) {
      int32 count = 0;
      for (int32 id : ids) count += id == x ? 1 : 0;
      if (count <= maxSizeA) continue;
      const int32 parts = count / maxSizeA + (count % maxSizeA != 0 ? 1 : 0);
      for (int32& id : ids) {
        if (id > x) id += parts - 1;
      }
      int32 k = 0;
      for (int32& id : ids) {
        if (id == x) id = x + (k++ % parts);
      }
    }
  }

  int32 maxId() const {
    int32 m = -1;
    for (int32 id : ids) m = std::max(m, id);
    return m;
  }

 private:
  static size_t at(int32 iA) { return static_cast<size_t>(iA); }
  int32 size() const { return static_cast<int32>(cues_.size()); }

  std::vector<uint32> takeStamps() const {
    std::vector<uint32> stamps(cues_.size());
    for (size_t i = 0; i < cues_.size(); ++i) stamps[i] = relator_.imageStamp(*cues_[i]);
    return stamps;
  }

  // The excess over the threshold, damped above maxSimThr so that near-duplicates count for little
  // in a seed score. With t 0.7 and maxSimThr 0.98, 0.9 weighs 0.2 but 0.985 only 0.285 * 0.015,
  // about 0.0043. The branches differ in rounding, which can decide between close scores.
  float weight(float sA) const {
    if (s_.floatWeightTerms) {
      const float d = std::max(sA - t_, 0.0f);
      const float f = sA > s_.maxSimThr ? std::max(1.0f - sA, 0.01f) : 1.0f;
      return static_cast<float>(static_cast<double>(d) * static_cast<double>(f));
    }
    const double f = sA > s_.maxSimThr ? std::max(1.0 - static_cast<double>(sA), 0.01) : 1.0;
    return static_cast<float>(std::max(static_cast<double>(sA) - static_cast<double>(t_), 0.0) * f);
  }

  // Answered from the stored links, so link has to have run; a pair without a link is no
  // near-duplicate.
  bool nearDuplicate(int32 iA, int32 jA) const {
    for (const Link& l : links_[at(iA)]) {
      if (l.cue == jA) return l.sim > s_.maxSimThr;
    }
    return false;
  }

  // Barred clusters per cue as sorted lists: the ids come from the caller
  // and may be large, so no table is sized by them.
  void bar(int32 cueA, int32 idA) {
    std::vector<int32>& b = barred_[at(cueA)];
    auto pos = std::lower_bound(b.begin(), b.end(), idA);
    if (pos == b.end() || *pos != idA) b.insert(pos, idA);
  }
  bool allowed(int32 cueA, int32 idA) const {
    if (!s_.stamps) return true;
    const std::vector<int32>& b = barred_[at(cueA)];
    return !std::binary_search(b.begin(), b.end(), idA);
  }

  void findBest(int32 eA) {
    best_[at(eA)] = -1;
    bestSim_[at(eA)] = -FLT_MAX;
    for (const Link& l : links_[at(eA)]) {
      const int32 c = ids[at(l.cue)];
      if (c != -1 && allowed(eA, c) && l.sim > bestSim_[at(eA)]) {
        best_[at(eA)] = l.cue;
        bestSim_[at(eA)] = l.sim;
      }
    }
  }

  const SowGrowSettings& s_;
  const float t_;
  const evc_Relator& relator_;
  // Addresses only: the caller's Gathered keeps the cues alive. Declared before links_, which
  // takes its size from this vector during construction.
  std::vector<const evc_Cue*> cues_;

 public:
  std::vector<int32> ids;

 private:
  std::vector<std::vector<Link>> links_;
  std::vector<uint32> stamps_;
  std::vector<std::vector<int32>> barred_;
  // Index of the partner cue within the block, not a cluster id; -1 when there is none.
  std::vector<int32> best_;
  std::vector<float> bestSim_;
};

// Blocks over countA positions: blocksA of countA / blocksA positions, the
// last one taking the rest.
std::vector<std::pair<int32, int32>> blocksOf(int32 countA, int32 blocksA) {
  std::vector<std::pair<int32, int32>> blocks;
  const int32 len = countA / blocksA;
  for (int32 b = 0; b < blocksA; ++b) blocks.push_back({b * len, b == blocksA - 1 ? countA : (b + 1) * len});
  return blocks;
}

float effectiveThr(float thrA, float simThrA) { return thrA >= 0.0f ? thrA : simThrA; }

void checkSizes(const ebs_ObjectCollection& cueArrA, const ebs_IntArr& idArrA, const char* sigA) {
  if (idArrA.size() != cueArrA.size()) {
    throw ert_RangeError("%s:\n%i labels for %i cues", sigA, idArrA.size(), cueArrA.size());
  }
}

// Holds the cues of a block (counted) and their addresses.
struct Gathered {
  std::vector<ebs_ObjectPtr> held;
  std::vector<const evc_Cue*> cues;
};

Gathered gather(const ebs_ObjectCollection& cueArrA, const std::vector<int32>& positionsA, const char* sigA) {
  Gathered g;
  for (int32 p : positionsA) {
    const evc_Cue& cue = cueAt(cueArrA, p, sigA);
    g.held.push_back(cueArrA.objectPtr(p));
    g.cues.push_back(&cue);
  }
  return g;
}

}  // namespace

const evc_Cue& cueAt(const ebs_ObjectCollection& cuesA, int32 indexA, const char* sigA) {
  ebs_ObjectPtr element = cuesA.objectPtr(indexA);
  const evc_Cue* cue = element.isNull() || !element->isA(evc_classIdOf(evc_CID_Cue))
                           ? nullptr
                           : dynamic_cast<const evc_Cue*>(element.get());
  if (cue == nullptr) {
    throw ert_Error("%s:\nelement %i of class '%s' is not a cue", sigA, indexA,
                    element.isNull() ? "NULL" : element->classId().name);
  }
  return *cue;
}

// Numbers new clusters from one past the highest id in use and returns how many it made. Clustered
// cues are neither compared nor changed. Labels 4, -1, -7 leave positions 1 and 2 free and start
// at 5.
int32 sowGrowCreate(const SowGrowSettings& settingsA, const ebs_ObjectCollection& cueArrA,
                    const evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA,
                    const char* sigA) {
  const int32 n = cueArrA.size();
  if (n == 0) return 0;
  checkSizes(cueArrA, idArrA, sigA);
  std::vector<int32> free;
  int64 base = 0;
  for (int32 i = 0; i < n; ++i) {
    if (idArrA[i] < 0) free.push_back(i);
    base = std::max(base, static_cast<int64>(idArrA[i]) + 1);
  }
  const int32 nFree = static_cast<int32>(free.size());
  if (nFree == 0) return 0;
  int32 blocks = 1;
  const int32 cap = settingsA.createCap;
  if (cap == 0 || (cap < -1 && settingsA.refuseOddCaps)) {
    // A cap of 0 would give blocks of no cue (the block count divides by its
    // square root, 0); one below -1 has no square root to take.
    throw ert_Error("%s:\ncreate clusters pairs cap %i is not usable", sigA, cap);
  }
  if (cap > 0) {
    // k cues make fewer than k * k pairs, hence the root. A cap of 25000000 gives k 5000, so 12000
    // free cues go into 3 blocks of 4000.
    const int32 k = static_cast<int32>(std::sqrt(static_cast<double>(cap)));
    blocks = nFree / k + (nFree % k != 0 ? 1 : 0);
  }
  const float t = effectiveThr(thrA, settingsA.simThr);
  int32 made = 0;
  const auto ranges = blocksOf(nFree, blocks);
  // The last block runs first and so gets the lowest new ids. Cues of different blocks never share
  // a new cluster.
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    const std::vector<int32> positions(free.begin() + range->first, free.begin() + range->second);
    Gathered g = gather(cueArrA, positions, sigA);
    Block block(settingsA, t, relatorA, std::move(g.cues), std::vector<int32>(positions.size(), -1));
    block.link();
    if (!block.sow()) continue;
    block.grow();
    block.fuse();
    // Comes after fuse, which can leave numbers empty, and before split, since a lone cue joining
    // a cluster can push it over the size limit.
    block.dissolve();
    block.split(maxClusterSizeA);
    const int32 m = block.maxId();
    // Checked before an id of this block is written; blocks already done keep their results in
    // idArrA.
    if (base + m > INT32_MAX) throw ert_Error("%s:\nnew cluster ids would pass %i", sigA, INT32_MAX);
    for (size_t j = 0; j < positions.size(); ++j) {
      int32& entry = idArrA[positions[j]];
      if (entry >= 0) throw ert_Error("%s: internal error", sigA);
      if (block.ids[j] >= 0) entry = static_cast<int32>(base + block.ids[j]);
    }
    // Ids within a block are gap-free from 0, so m + 1 is its cluster count.
    base += m + 1;
    made += m + 1;
  }
  return made;
}

int32 sowGrowAssign(const SowGrowSettings& settingsA, const ebs_ObjectCollection& cueArrA,
                    const evc_Relator& relatorA, ebs_IntArr& idArrA, float thrA, const char* sigA) {
  checkSizes(cueArrA, idArrA, sigA);
  const int32 n = cueArrA.size();
  std::vector<int32> assigned, free;
  for (int32 i = 0; i < n; ++i) (idArrA[i] < 0 ? free : assigned).push_back(i);
  const int32 nFree = static_cast<int32>(free.size());
  const double a = static_cast<double>(assigned.size());
  const int32 cap = settingsA.assignCap;
  int32 b = nFree;
  if (cap != -1) {
    if (cap <= 0 && settingsA.refuseOddCaps) {
      throw ert_Error("%s:\nassign clusters pairs cap %i is not usable", sigA, cap);
    }
    // Negative caps give no block (and would take the root of a negative).
    const double root = cap < 0 ? 0.0 : std::sqrt(0.25 * a * a + static_cast<double>(cap)) - 0.5 * a;
    // Bounded before the cast, as converting a double beyond the int32 range is undefined.
    b = root >= 1.0 ? static_cast<int32>(std::min(root, static_cast<double>(INT32_MAX))) : 0;
  }
  if (assigned.empty() || b <= 0) return 0;
  const float t = effectiveThr(thrA, settingsA.simThr);
  auto run = [&](const std::vector<int32>& positionsA) {
    Gathered g = gather(cueArrA, positionsA, sigA);
    std::vector<int32> ids;
    // Block knows a free cue by -1 alone, so other negative values are mapped to it.
    for (int32 p : positionsA) ids.push_back(idArrA[p] < 0 ? -1 : idArrA[p]);
    Block block(settingsA, t, relatorA, std::move(g.cues), std::move(ids));
    block.link();
    block.grow();
    // Only cues that were free and got a cluster change: other negative
    // entries keep their value.
    for (size_t k = 0; k < positionsA.size(); ++k) {
      if (idArrA[positionsA[k]] < 0 && block.ids[k] >= 0) idArrA[positionsA[k]] = block.ids[k];
    }
  };
  if (b >= nFree) {
    std::vector<int32> all(static_cast<size_t>(n));
    for (int32 i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i;
    run(all);
  } else {
    const auto ranges = blocksOf(nFree, nFree / b + (nFree % b != 0 ? 1 : 0));
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
      // Each run starts from the cues clustered at the call, so a cue assigned in one block is no
      // member to grow from in the next.
      std::vector<int32> positions(assigned);
      positions.insert(positions.end(), free.begin() + range->first, free.begin() + range->second);
      run(positions);
    }
  }
  int32 left = 0;
  for (int32 i = 0; i < n; ++i) left += idArrA[i] < 0 ? 1 : 0;
  return nFree - left;
}

// Picks the cue with the largest sum of squared similarities, then repeatedly the open cue whose
// highest similarity to the picks lies nearest the mean of these values. Open values 0.2, 0.6 and
// 0.9 have a mean of about 0.57, so 0.6 is next. Positions are returned in picking order, or in
// collection order when countA covers all cues.
int32 selectRepresentatives(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA, int32 countA,
                            ebs_IntArr& idxArrA, const char* sigA) {
  idxArrA.size(0);
  const int32 n = cueArrA.size();
  if (n == 0) return 0;
  if (n <= countA) {
    idxArrA.fillRange(0, n - 1);
    return n;
  }
  if (countA <= 0) return 0;
  std::vector<int32> all(static_cast<size_t>(n));
  for (int32 i = 0; i < n; ++i) all[static_cast<size_t>(i)] = i;
  const Gathered g = gather(cueArrA, all, sigA);
  auto sim = [&](int32 iA, int32 jA) {
    return relatorA.sim(*g.cues[static_cast<size_t>(iA)], *g.cues[static_cast<size_t>(jA)]);
  };
  std::vector<float> acc(static_cast<size_t>(n), 0.0f);
  for (int32 i = 0; i < n; ++i) {
    for (int32 j = i + 1; j < n; ++j) {
      const float s = sim(i, j);
      acc[static_cast<size_t>(i)] += s * s;
      acc[static_cast<size_t>(j)] += s * s;
    }
  }
  int32 m = 0;
  for (int32 i = 1; i < n; ++i) {
    if (acc[static_cast<size_t>(i)] > acc[static_cast<size_t>(m)]) m = i;
  }
  if (countA == 1) {
    idxArrA.size(1);
    idxArrA[0] = m;
    return 1;
  }
  std::vector<int32> order(all);
  std::swap(order[0], order[static_cast<size_t>(m)]);
  // Indexed by position in order, not by cue, so both have to move together. Picked positions hold
  // 0 and so add nothing to the total.
  std::vector<float> val(static_cast<size_t>(n), 0.0f);
  for (int32 p = 1; p < n; ++p) val[static_cast<size_t>(p)] = sim(m, order[static_cast<size_t>(p)]);
  for (int32 p = 1; p < countA; ++p) {
    double total = 0.0;
    for (float v : val) total += v;
    const float mean = static_cast<float>(total) / static_cast<float>(n - p);
    int32 q = -1;
    float smallest = FLT_MAX;
    for (int32 k = p; k < n; ++k) {
      const float d = val[static_cast<size_t>(k)] - mean;
      if (d * d < smallest) {
        smallest = d * d;
        q = k;
      }
    }
    if (q < 0) q = p;  // every distance NaN: take the next in order
    val[static_cast<size_t>(q)] = val[static_cast<size_t>(p)];
    val[static_cast<size_t>(p)] = 0.0f;
    std::swap(order[static_cast<size_t>(q)], order[static_cast<size_t>(p)]);
    for (int32 r = p + 1; r < n; ++r) {
      const float s = sim(order[static_cast<size_t>(p)], order[static_cast<size_t>(r)]);
      if (s > val[static_cast<size_t>(r)]) val[static_cast<size_t>(r)] = s;
    }
  }
  idxArrA.size(countA);
  for (int32 p = 0; p < countA; ++p) idxArrA[p] = order[static_cast<size_t>(p)];
  return countA;
}

void writeSowGrowSettings(esm_OutStream& outA, const ebs_Object& objectA, const SowGrowSettings& settingsA) {
  // The qualified call runs the base write. A virtual one would reach the clusterer's write, which
  // calls this function again without end.
  objectA.ebs_Object::write(outA);
  ebs_writeVersion(outA, objectA.classId(), kSettingsVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  auto line = [&](const char* keyA, auto valueA) {
    if (text) outA.write(keyA);
    outA.write(valueA);
    if (text) outA.newLine();
  };
  // Binary streams carry no keys, so the order and types of these values are the format, and
  // readSowGrowSettings has to match them.
  line("sim thr =                   ", settingsA.simThr);
  line("max sim thr =               ", settingsA.maxSimThr);
  line("fuse thr =                  ", settingsA.fuseThr);
  line("create clusters pairs cap = ", settingsA.createCap);
  line("assign clusters pairs cap = ", settingsA.assignCap);
}

void readSowGrowSettings(esm_InStream& inA, ebs_Object& objectA, SowGrowSettings& settingsA) {
  objectA.ebs_Object::read(inA);
  ebs_version(inA, objectA.classId(), kSettingsVersion, true);
  const bool text = inA.ioType() == esm_IO_ASCII;
  // Starts as a copy, so fields that are not stored, such as stamps, keep their values.
  SowGrowSettings read = settingsA;
  auto field = [&](const char* keyA, auto& valueA) {
    if (text) inA.expect(keyA);
    inA.read(valueA);
  };
  field("sim thr =", read.simThr);
  field("max sim thr =", read.maxSimThr);
  field("fuse thr =", read.fuseThr);
  field("create clusters pairs cap =", read.createCap);
  field("assign clusters pairs cap =", read.assignCap);
  // The caps are taken as stored: clustering refuses one it cannot block by.
  settingsA = read;
}

void SimReduction::add(float sA) {
  sum_ += sA;
  squares_ += static_cast<double>(sA) * static_cast<double>(sA);
  if (sA > max_) max_ = sA;
}

// The caller supplies the count, as add keeps none. For 0.6 and 0.8 with count 2 the maximum is
// 0.8, the mean 0.7 and the root mean square about 0.707.
float SimReduction::result(vfr_SimNorm normA, int64 countA) const {
  if (countA <= 0) return 0.0f;
  const double n = static_cast<double>(countA);
  switch (normA) {
    case vfr_SIM_NORM_MAX: return max_;
    case vfr_SIM_NORM_AVG: return static_cast<float>(sum_ / n);
    case vfr_SIM_NORM_RMS: return static_cast<float>(std::sqrt(squares_ / n));
  }
  return 0.0f;
}

int64 clusterPairs(int32 size1A, int32 size2A, int32 capA, const std::function<void(int32, int32)>& pairA) {
  const int64 pairs = static_cast<int64>(size1A) * size2A;
  if (pairs <= 0) return 0;
  if (capA == -1 || pairs < capA) {
    for (int32 i = 0; i < size1A; ++i) {
      for (int32 j = 0; j < size2A; ++j) pairA(i, j);
    }
    return pairs;
  }
  // Restarts at 0 in each call, so equal sizes and caps draw the same pairs. A pair can come up
  // more than once.
  int32 x = 0;
  for (int32 k = 0; k < capA; ++k) {
    const int32 x1 = ebs_nextRandom(x);
    const int32 x2 = ebs_nextRandom(x1);
    x = x2;
    // Scales a draw to an index: 1073741823 with size1A 1000 gives 499. The product needs 64 bits,
    // and a draw below 2147483647 keeps the index below the size.
    pairA(static_cast<int32>((static_cast<int64>(x1) * size1A) / 2147483647),
          static_cast<int32>((static_cast<int64>(x2) * size2A) / 2147483647));
  }
  return capA;
}

}  // namespace vfr_internal
