#include "Kernel/common/src/FaceRecognition/advancedsowgrowrelator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const int32 kSowGrowVersion = 100;
const char* const kCreateSig =
    "int32 vfr_AdvancedSowGrowRelator::createClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
    "relatorA, ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA ) const";
const char* const kAssignSig =
    "int32 vfr_AdvancedSowGrowRelator::assignClusters( const ebs_ObjectCollection& cueArrA, const evc_Relator& "
    "relatorA, ebs_IntArr& idArrA, float thrA ) const";

typedef std::vector<std::vector<std::pair<int32, float>>> Links;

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

// The work of one clustering or assigning run over a list of cues.
class Run {
 public:
  Run(const std::vector<const evc_Cue*>& cuesA, std::vector<int32>& labelsA, float thrA, float maxSimThrA)
      : cues_(cuesA), labels_(labelsA), t_(thrA), maxSimThr_(maxSimThrA), links_(cuesA.size()) {}

  void link(const evc_Relator& relatorA) {
    const int32 n = size();
    for (int32 i = 0; i < n; ++i) {
      for (int32 j = i + 1; j < n; ++j) {
        const float s = relatorA.sim(*cues_[static_cast<size_t>(i)], *cues_[static_cast<size_t>(j)]);
        if (label(i) != -1 && label(j) != -1) continue;
        if (s > t_) {
          links_[static_cast<size_t>(i)].push_back({j, s});
          links_[static_cast<size_t>(j)].push_back({i, s});
        }
      }
    }
  }

  // Returns whether a seed was labelled.
  bool sow() {
    const int32 n = size();
    std::vector<float> d(static_cast<size_t>(n));
    for (int32 i = 0; i < n; ++i) {
      if (links(i).empty()) {
        d[static_cast<size_t>(i)] = -1.0f;
        continue;
      }
      float sum = 0.0f;
      for (const auto& l : links(i)) sum += static_cast<float>(weight(l.second));
      d[static_cast<size_t>(i)] = sum;
    }
    int32 next = 0;
    for (;;) {
      int32 p = -1;
      for (int32 i = 0; i < n; ++i) {
        if (p < 0 || d[static_cast<size_t>(i)] > d[static_cast<size_t>(p)]) p = i;
      }
      if (p < 0 || d[static_cast<size_t>(p)] <= 0.0001f) break;
      label(p) = next++;
      for (const auto& q : links(p)) {
        if (d[static_cast<size_t>(q.first)] < 0.0f) continue;
        for (const auto& m : links(q.first)) {
          d[static_cast<size_t>(m.first)] -= static_cast<float>(weight(m.second));
        }
      }
      for (const auto& q : links(p)) d[static_cast<size_t>(q.first)] = -1.0f;
      d[static_cast<size_t>(p)] = -1.0f;
    }
    return next > 0;
  }

  void grow() {
    const int32 n = size();
    std::vector<int32> order(static_cast<size_t>(n));
    for (int32 i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
    size_t front = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (label(order[i]) != -1) std::swap(order[front++], order[i]);
    }
    std::vector<int32> best(static_cast<size_t>(n), -1);
    std::vector<float> bestSim(static_cast<size_t>(n), -FLT_MAX);
    for (int32 e = 0; e < n; ++e) {
      if (label(e) != -1) continue;
      for (const auto& l : links(e)) {
        if (label(l.first) != -1 && l.second > bestSim[static_cast<size_t>(e)]) {
          best[static_cast<size_t>(e)] = l.first;
          bestSim[static_cast<size_t>(e)] = l.second;
        }
      }
    }
    while (front < order.size()) {
      size_t pick = front;
      for (size_t k = front + 1; k < order.size(); ++k) {
        if (bestSim[static_cast<size_t>(order[k])] > bestSim[static_cast<size_t>(order[pick])]) pick = k;
      }
      const int32 e = order[pick];
      if (!(bestSim[static_cast<size_t>(e)] > t_)) break;
      label(e) = label(best[static_cast<size_t>(e)]);
      std::swap(order[front], order[pick]);
      ++front;
      for (const auto& m : links(e)) {
        if (m.second > bestSim[static_cast<size_t>(m.first)]) {
          best[static_cast<size_t>(m.first)] = e;
          bestSim[static_cast<size_t>(m.first)] = m.second;
        }
      }
    }
  }

  void fuse(float fuseThrA) {
    if (!(fuseThrA < 1.0f)) return;
    const int32 c = maxLabel() + 1;
    if (c <= 0) return;
    std::vector<std::vector<int32>> between(static_cast<size_t>(c), std::vector<int32>(static_cast<size_t>(c), 0));
    ebs_FloatArr sizes;
    sizes.size(c);
    sizes.fill(0.0f);
    for (int32 i = 0; i < size(); ++i) {
      if (label(i) < 0) continue;
      sizes[label(i)] += 1.0f;
      for (const auto& l : links(i)) {
        if (label(l.first) >= 0) ++between[static_cast<size_t>(label(i))][static_cast<size_t>(label(l.first))];
      }
    }
    ebs_FloatArr sorted;
    const ebs_IntArr order = sorted.sortWithIndex(sizes, 1);
    for (int32 a = 0; a < c; ++a) {
      for (int32 b = a + 1; b < c; ++b) {
        const int32 ca = order[a], cb = order[b];
        if (static_cast<float>(between[static_cast<size_t>(ca)][static_cast<size_t>(cb)]) > sizes[cb] * fuseThrA) {
          for (int32& l : labels_) {
            if (l == cb) l = ca;
          }
        }
      }
    }
  }

  void dissolve() {
    for (int32 x = maxLabel(); x >= 0; --x) {
      int32 count = 0, holder = -1;
      for (int32 i = 0; i < size(); ++i) {
        if (label(i) == x) {
          ++count;
          holder = i;
        }
      }
      if (count > 1) continue;
      for (int32& l : labels_) {
        if (l > x) --l;
      }
      if (holder < 0) continue;
      int32 partner = -1;
      float bestSim = -FLT_MAX;
      for (const auto& l : links(holder)) {
        if (label(l.first) != -1 && l.second > t_ && (partner < 0 || l.second > bestSim)) {
          partner = l.first;
          bestSim = l.second;
        }
      }
      label(holder) = partner < 0 ? -1 : label(partner);
    }
  }

  void split(int32 maxSizeA) {
    if (maxSizeA <= 0) return;
    for (int32 x = maxLabel(); x >= 0; --x) {
      int32 count = 0;
      for (int32 l : labels_) count += l == x ? 1 : 0;
      if (count <= maxSizeA) continue;
      const int32 parts = (count + maxSizeA - 1) / maxSizeA;
      for (int32& l : labels_) {
        if (l > x) l += parts - 1;
      }
      int32 k = 0;
      for (int32& l : labels_) {
        if (l == x) l = x + (k++ % parts);
      }
    }
  }

  int32 maxLabel() const {
    int32 m = -1;
    for (int32 l : labels_) m = std::max(m, l);
    return m;
  }

 private:
  int32 size() const { return static_cast<int32>(cues_.size()); }
  int32& label(int32 iA) { return labels_[static_cast<size_t>(iA)]; }
  const std::vector<std::pair<int32, float>>& links(int32 iA) const { return links_[static_cast<size_t>(iA)]; }
  double weight(float sA) const {
    const double f = sA > maxSimThr_ ? std::max(1.0 - static_cast<double>(sA), 0.01) : 1.0;
    return std::max(static_cast<double>(sA) - static_cast<double>(t_), 0.0) * f;
  }

  const std::vector<const evc_Cue*>& cues_;
  std::vector<int32>& labels_;
  float t_;
  float maxSimThr_;
  Links links_;
};

// Blocks of about sizeA positions over countA: the last runs to the end.
std::vector<std::pair<int32, int32>> blocksOf(int32 countA, int32 blocksA) {
  std::vector<std::pair<int32, int32>> blocks;
  const int32 size = countA / blocksA;
  for (int32 j = 0; j < blocksA; ++j) {
    blocks.push_back({j * size, j == blocksA - 1 ? countA : (j + 1) * size});
  }
  return blocks;
}

double combine(vfr_SimNorm normA, const std::vector<float>& simsA) {
  if (simsA.empty()) return 0.0;
  double sum = 0.0, best = 0.0, squares = 0.0;
  for (float s : simsA) {
    sum += s;
    squares += static_cast<double>(s) * s;
    best = std::max(best, static_cast<double>(s));
  }
  const double n = static_cast<double>(simsA.size());
  switch (normA) {
    case vfr_SIM_NORM_MAX: return best;
    case vfr_SIM_NORM_AVG: return sum / n;
    case vfr_SIM_NORM_RMS: return std::sqrt(squares / n);
  }
  return 0.0;
}

}  // namespace

vfr_AdvancedSowGrowRelator::vfr_AdvancedSowGrowRelator(const vfr_AdvancedSowGrowRelator& relatorA)
    : ert_RefCounted(), evc_Relator() {
  operator=(relatorA);
}

vfr_AdvancedSowGrowRelator::vfr_AdvancedSowGrowRelator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_AdvancedSowGrowRelator::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_AdvancedSowGrowRelator>(objectA, vfr_CID_AdvancedSowGrowRelator));
}

evc_Relator& vfr_AdvancedSowGrowRelator::operator=(const evc_Relator& relatorA) {
  operator=(static_cast<const ebs_Object&>(relatorA));
  return *this;
}

vfr_AdvancedSowGrowRelator& vfr_AdvancedSowGrowRelator::operator=(const vfr_AdvancedSowGrowRelator& relatorA) {
  if (this == &relatorA) return *this;
  simThrE = relatorA.simThrE;
  maxSimThrE = relatorA.maxSimThrE;
  fuseThrE = relatorA.fuseThrE;
  createClustersPairsCapE = relatorA.createClustersPairsCapE;
  assignClustersPairsCapE = relatorA.assignClustersPairsCapE;
  compareClustersPairsCapE = relatorA.compareClustersPairsCapE;
  compareClustersNormE = relatorA.compareClustersNormE;
  compareToClusterNormE = relatorA.compareToClusterNormE;
  return *this;
}

const ebs_ClassId& vfr_AdvancedSowGrowRelator::classId() const {
  return vfr_classIdOf(vfr_CID_AdvancedSowGrowRelator);
}

esm_OutStream& vfr_AdvancedSowGrowRelator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kSowGrowVersion, true);
  const bool text = outA.ioType() == esm_IO_ASCII;
  auto key = [&](const char* keyA) {
    if (text) outA.write(keyA);
  };
  auto end = [&] {
    if (text) outA.newLine();
  };
  key("sim thr =                    ");
  outA.write(simThrE);
  end();
  key("max sim thr =                ");
  outA.write(maxSimThrE);
  end();
  key("fuse thr =                   ");
  outA.write(fuseThrE);
  end();
  key("create clusters pairs cap =  ");
  outA.write(createClustersPairsCapE);
  end();
  key("assign clusters pairs cap =  ");
  outA.write(assignClustersPairsCapE);
  end();
  key("compare clusters pairs cap = ");
  outA.write(compareClustersPairsCapE);
  end();
  key("compare clusters norm =      ");
  outA << compareClustersNormE;
  end();
  key("compare to cluster norm =    ");
  outA << compareToClusterNormE;
  end();
  return outA;
}

esm_InStream& vfr_AdvancedSowGrowRelator::read(esm_InStream&) {
  throw ert_Error("%s:\nvfr_AdvancedSowGrowRelator is deprecated and can no longer be used.\n\nIf this error occurs "
                  "while loading relator module RELstd_101, please switch\nto RELstd_102.\n\n",
                  "esm_InStream& vfr_AdvancedSowGrowRelator::read( esm_InStream& inA )");
}

int32 vfr_AdvancedSowGrowRelator::createClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA,
                                                 ebs_IntArr& idArrA, float thrA, int32 maxClusterSizeA) const {
  const int32 n = cueArrA.size();
  if (n == 0) return 0;
  if (idArrA.size() != n) {
    throw ert_Error("%s:\n%i labels for %i cues", kCreateSig, idArrA.size(), n);
  }
  std::vector<int32> unlabelled;
  int32 base = 0;
  for (int32 i = 0; i < n; ++i) {
    if (idArrA[i] < 0) unlabelled.push_back(i);
    base = std::max(base, idArrA[i] + 1);
  }
  if (unlabelled.empty()) return 0;
  const int32 u = static_cast<int32>(unlabelled.size());
  int32 blocks = 1;
  if (createClustersPairsCapE != -1) {
    // A cap of 0 (or below) would give blocks of no cue: 0 / 0.
    const int32 k = createClustersPairsCapE > 0 ? static_cast<int32>(std::sqrt(static_cast<double>(createClustersPairsCapE))) : 0;
    if (k <= 0) throw ert_Error("%s:\ncreate clusters pairs cap %i is not usable", kCreateSig, createClustersPairsCapE);
    blocks = (u + k - 1) / k;
  }
  const float t = thrA < 0.0f ? simThrE : thrA;
  int32 created = 0;
  const auto ranges = blocksOf(u, blocks);
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    std::vector<const evc_Cue*> cues;
    for (int32 p = range->first; p < range->second; ++p) {
      cues.push_back(&cueAt(cueArrA, unlabelled[static_cast<size_t>(p)], kCreateSig));
    }
    std::vector<int32> labels(cues.size(), -1);
    Run run(cues, labels, t, maxSimThrE);
    run.link(relatorA);
    if (!run.sow()) continue;
    run.grow();
    run.fuse(fuseThrE);
    run.dissolve();
    run.split(maxClusterSizeA);
    const int32 top = run.maxLabel();
    for (size_t k = 0; k < labels.size(); ++k) {
      if (labels[k] < 0) continue;
      int32& id = idArrA[unlabelled[static_cast<size_t>(range->first) + k]];
      if (id >= 0) throw ert_Error("%s: internal error", kCreateSig);
      id = base + labels[k];
    }
    base += top + 1;
    created += top + 1;
  }
  return created;
}

int32 vfr_AdvancedSowGrowRelator::assignClusters(const ebs_ObjectCollection& cueArrA, const evc_Relator& relatorA,
                                                 ebs_IntArr& idArrA, float thrA) const {
  const int32 n = cueArrA.size();
  if (idArrA.size() != n) throw ert_Error("%s:\n%i labels for %i cues", kAssignSig, idArrA.size(), n);
  std::vector<int32> labelled, unlabelled;
  for (int32 i = 0; i < n; ++i) (idArrA[i] < 0 ? unlabelled : labelled).push_back(i);
  const int32 u = static_cast<int32>(unlabelled.size());
  const double a = static_cast<double>(labelled.size());
  int32 b = u;
  if (assignClustersPairsCapE != -1) {
    if (assignClustersPairsCapE <= 0) {
      throw ert_Error("%s:\nassign clusters pairs cap %i is not usable", kAssignSig, assignClustersPairsCapE);
    }
    b = static_cast<int32>(std::sqrt(0.25 * a * a + assignClustersPairsCapE) - 0.5 * a);
  }
  if (labelled.empty() || b <= 0) return 0;
  const float t = thrA < 0.0f ? simThrE : thrA;
  auto runOver = [&](const std::vector<int32>& indicesA) {
    std::vector<const evc_Cue*> cues;
    std::vector<int32> labels;
    for (int32 i : indicesA) {
      cues.push_back(&cueAt(cueArrA, i, kAssignSig));
      labels.push_back(idArrA[i]);
    }
    Run run(cues, labels, t, maxSimThrE);
    run.link(relatorA);
    run.grow();
    for (size_t k = 0; k < indicesA.size(); ++k) idArrA[indicesA[k]] = labels[k];
  };
  if (b >= u) {
    std::vector<int32> all;
    for (int32 i = 0; i < n; ++i) all.push_back(i);
    runOver(all);
  } else {
    const auto ranges = blocksOf(u, (u + b - 1) / b);
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
      std::vector<int32> indices(labelled);
      for (int32 p = range->first; p < range->second; ++p) indices.push_back(unlabelled[static_cast<size_t>(p)]);
      runOver(indices);
    }
  }
  int32 left = 0;
  for (int32 i = 0; i < n; ++i) left += idArrA[i] < 0 ? 1 : 0;
  return u - left;
}

float vfr_AdvancedSowGrowRelator::compareToCluster(const evc_Cue& cueA, const ebs_ObjectCollection& clusterA) const {
  const char* sig = "float vfr_AdvancedSowGrowRelator::compareToCluster( const evc_Cue& cueA, const "
                    "ebs_ObjectCollection& clusterA ) const";
  std::vector<float> sims;
  for (int32 i = 0; i < clusterA.size(); ++i) sims.push_back(cueA.sim(cueAt(clusterA, i, sig)));
  return static_cast<float>(combine(compareToClusterNormE, sims));
}

float vfr_AdvancedSowGrowRelator::compareClusters(const ebs_ObjectCollection& clusterA,
                                                  const ebs_ObjectCollection& clusterB) const {
  const char* sig = "float vfr_AdvancedSowGrowRelator::compareClusters( const ebs_ObjectCollection& clusterA, const "
                    "ebs_ObjectCollection& clusterB ) const";
  const int64 na = clusterA.size(), nb = clusterB.size();
  const int64 pairs = na * nb;
  if (pairs == 0) return 0.0f;
  std::vector<float> sims;
  if (compareClustersPairsCapE == -1 || pairs < compareClustersPairsCapE) {
    for (int32 i = 0; i < na; ++i) {
      for (int32 j = 0; j < nb; ++j) sims.push_back(cueAt(clusterA, i, sig).sim(cueAt(clusterB, j, sig)));
    }
  } else {
    if (compareClustersPairsCapE <= 0) {
      throw ert_Error("%s:\ncompare clusters pairs cap %i is not usable", sig, compareClustersPairsCapE);
    }
    int32 y = 0;
    for (int32 k = 0; k < compareClustersPairsCapE; ++k) {
      const int32 x = ebs_nextRandom(y);
      y = ebs_nextRandom(x);
      const int32 i = static_cast<int32>((static_cast<int64>(x) * na) / 2147483647);
      const int32 j = static_cast<int32>((static_cast<int64>(y) * nb) / 2147483647);
      sims.push_back(cueAt(clusterA, i, sig).sim(cueAt(clusterB, j, sig)));
    }
  }
  return static_cast<float>(combine(compareClustersNormE, sims));
}
