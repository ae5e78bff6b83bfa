#include "Kernel/common/src/DetectionFramework/postprocess.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/DetectionFramework/greedysuppress_internal.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

const char* const kRemoveSig =
    "int32 vde_removeOverlaps( int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& "
    "actArrA, float overlapThrA )";
const char* const kRemoveExtSig =
    "int32 vde_removeOverlapsExt( int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& "
    "actArrA, ebs_FloatArr& extraArrA, float overlapThrA )";
const char* const kRemoveExtIntSig =
    "int32 vde_removeOverlapsExt( int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& "
    "actArrA, ebs_FloatArr& extraArrA, ebs_IntArr& intArrA, float overlapThrA )";
const char* const kClusterSig =
    "int32 vde_clusterOverlaps( int32 patchWidthA, int32 patchHeightA, const ets_Float3DVecArr& ulsArrA, const "
    "ebs_FloatArr& actArrA, ebs_IntArr& indexArrA, ebs_IntArr& countArrA, float overlapThrA )";
const char* const kMergeSig =
    "float vde_mergeGraphs( ebs_ObjectCollection& graphsA, const ebs_FloatArr& scoreArrA, egp_SpatialGraph& graphA, "
    "float toleranceA )";

// The walks index every array up to the positions' count: an array shorter
// than the positions would be read and written past its end, so it is
// refused before anything changes. Longer arrays are taken (entries past
// the count are not read, and the arrays end at the kept count).
template <class... Sizes>
void checkSizes(const char* sigA, int32 positionsA, Sizes... sizesA) {
  for (int32 size : {sizesA...}) {
    if (size < positionsA) {
      throw ert_Error("%s:\n%i positions but an array of %i values", sigA, positionsA, size);
    }
  }
}

// The first place of the highest activity among places firstA .. countA - 1,
// reached through mapA when given; firstA when none exceeds -FLT_MAX.
int32 strongest(const float* actsA, const int32* mapA, int32 firstA, int32 countA) {
  float best = -FLT_MAX;
  int32 place = firstA;
  for (int32 q = firstA; q < countA; ++q) {
    float act = actsA[mapA != nullptr ? mapA[q] : q];
    if (act > best) {
      best = act;
      place = q;
    }
  }
  return place;
}

bool finite(const ets_Float3DVec& pA) { return std::isfinite(pA.x) && std::isfinite(pA.y) && std::isfinite(pA.z); }

template <class... Arrs>
void swapPlaces(int32 aA, int32 bA, Arrs&... arrsA) {
  (std::swap(arrsA.data[aA], arrsA.data[bA]), ...);
}

template <class... Arrs>
void movePlace(int32 toA, int32 fromA, Arrs&... arrsA) {
  ((arrsA.data[toA] = arrsA.data[fromA]), ...);
}

// Shrinking keeps every block: fitMemory is cleared first.
template <class... Arrs>
void shrinkTo(int32 countA, Arrs&... arrsA) {
  ((arrsA.fitMemory = false, arrsA.size(countA)), ...);
}

// The places of the finds for the greedy suppression.
template <class... Extra>
class BoxPlaces {
 public:
  BoxPlaces(int32 patchWidthA, int32 patchHeightA, float overlapThrA, ets_Float3DVecArr& ulsArrA,
            ebs_FloatArr& actArrA, Extra&... extraA)
      : thrE(overlapThrA), ulsE(ulsArrA), actE(actArrA), extraE(extraA...) {
    const int32 n = ulsArrA.size();
    boxE.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (int32 p = 0; p < n; ++p) {
      const ets_Float3DVec& u = ulsArrA.data[p];
      boxE.push_back(vde_internal::plainBox(u.x, u.y, u.z, patchWidthA, patchHeightA));
    }
  }

  bool indexable() { return cellsE.fit(ulsE.size(), thrE, [&](int32 pA) { return box(pA); }); }
  float act(int32 pA) const { return actE.data[pA]; }
  void swapPlaces(int32 aA, int32 bA) {
    std::apply([&](auto&... extraA) { ::swapPlaces(aA, bA, ulsE, actE, extraA...); }, extraE);
    std::swap(boxE[static_cast<size_t>(aA)], boxE[static_cast<size_t>(bA)]);
  }
  void movePlace(int32 toA, int32 fromA) {
    std::apply([&](auto&... extraA) { ::movePlace(toA, fromA, ulsE, actE, extraA...); }, extraE);
    boxE[static_cast<size_t>(toA)] = boxE[static_cast<size_t>(fromA)];
  }
  bool overlaps(int32 headA, int32 otherA) const {
    return vde_internal::plainOverlap(box(otherA), box(headA), thrE);
  }
  void merged(int32, int32) {}
  void cell(int32 pA, int64& xA, int64& yA) const { cellsE.cell(box(pA), xA, yA); }
  void cellRange(int32 headA, int64& x0A, int64& x1A, int64& y0A, int64& y1A) const {
    cellsE.cellRange(box(headA), x0A, x1A, y0A, y1A);
  }

 private:
  const vde_internal::PlainBox& box(int32 pA) const { return boxE[static_cast<size_t>(pA)]; }

  float thrE;
  ets_Float3DVecArr& ulsE;
  ebs_FloatArr& actE;
  std::tuple<Extra&...> extraE;
  // The boxes of the places, moved with them.
  std::vector<vde_internal::PlainBox> boxE;
  vde_internal::BoxCells cellsE;
};

template <class... Extra>
int32 suppress(const char* sigA, int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA,
               ebs_FloatArr& actArrA, float overlapThrA, Extra&... extraA) {
  if (overlapThrA >= 1.0f) return ulsArrA.size();
  int32 n = ulsArrA.size();
  // With one detection or none nothing is read: the arrays are only sized.
  if (n > 1) checkSizes(sigA, n, actArrA.size(), extraA.size()...);
  BoxPlaces<Extra...> places(patchWidthA, patchHeightA, overlapThrA, ulsArrA, actArrA, extraA...);
  if (n > 1 && places.indexable()) {
    n = vde_internal::suppressGreedy(n, places, false);
    shrinkTo(n, ulsArrA, actArrA, extraA...);
    return n;
  }
  for (int32 i = 0; n - i > 1; ++i) {
    int32 q = strongest(actArrA.data, nullptr, i, n);
    if (q != i) swapPlaces(q, i, ulsArrA, actArrA, extraA...);
    ets_FloatRect head = vde_ulsBox(ulsArrA.data[i], patchWidthA, patchHeightA);
    for (int32 k = n - 1; k > i; --k) {
      if (!vde_boxesOverlap(vde_ulsBox(ulsArrA.data[k], patchWidthA, patchHeightA), head, overlapThrA)) continue;
      // The last remaining detection, already examined, takes place k.
      --n;
      movePlace(k, n, ulsArrA, actArrA, extraA...);
    }
  }
  shrinkTo(n, ulsArrA, actArrA, extraA...);
  return n;
}

}  // namespace

int32 vde_removeOverlaps(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                         float overlapThrA) {
  return suppress(kRemoveSig, patchWidthA, patchHeightA, ulsArrA, actArrA, overlapThrA);
}

int32 vde_removeOverlapsExt(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                            ebs_FloatArr& extraArrA, float overlapThrA) {
  return suppress(kRemoveExtSig, patchWidthA, patchHeightA, ulsArrA, actArrA, overlapThrA, extraArrA);
}

int32 vde_removeOverlapsExt(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                            ebs_FloatArr& extraArrA, ebs_IntArr& intArrA, float overlapThrA) {
  return suppress(kRemoveExtIntSig, patchWidthA, patchHeightA, ulsArrA, actArrA, overlapThrA, extraArrA, intArrA);
}

int32 vde_clusterOverlaps(int32 patchWidthA, int32 patchHeightA, const ets_Float3DVecArr& ulsArrA,
                          const ebs_FloatArr& actArrA, ebs_IntArr& indexArrA, ebs_IntArr& countArrA,
                          float overlapThrA) {
  const int32 detections = actArrA.size();
  indexArrA.size(detections);
  countArrA.size(detections);
  for (int32 i = 0; i < detections; ++i) {
    indexArrA[i] = i;
    countArrA[i] = 1;
  }
  if (overlapThrA >= 1.0f) return detections;
  // The walk runs over the positions, reading an index and an activity per
  // position.
  const int32 n = ulsArrA.size();
  checkSizes(kClusterSig, n, detections);
  int32* index = indexArrA.data;
  int32 p = 0;
  int32 c = 0;
  while (p < n) {
    int32 q = strongest(actArrA.data, index, p, n);
    std::swap(index[q], index[p]);
    ets_FloatRect head = vde_ulsBox(ulsArrA.data[index[p]], patchWidthA, patchHeightA);
    ++p;
    int32 m = 1;
    int32 k = n - 1;
    while (k >= p) {
      if (vde_boxesOverlap(vde_ulsBox(ulsArrA.data[index[k]], patchWidthA, patchHeightA), head, overlapThrA)) {
        // Place k now holds an unexamined detection: it is looked at again.
        std::swap(index[k], index[p]);
        ++p;
        ++m;
      } else {
        --k;
      }
    }
    countArrA[c] = m;
    ++c;
  }
  countArrA.fitMemory = false;
  countArrA.size(c);
  return c;
}

float vde_mergeGraphs(ebs_ObjectCollection& graphsA, const ebs_FloatArr& scoreArrA, egp_SpatialGraph& graphA,
                      float toleranceA) {
  const ebs_ObjectCollection& graphs = graphsA;
  int32 n = scoreArrA.size();
  if (n != graphs.size()) throw ert_Error("%s:\n%i scores for %i graphs", kMergeSig, n, graphs.size());
  std::vector<const egp_SpatialGraph*> members(n, nullptr);
  for (int32 i = 0; i < n; ++i) {
    const ebs_Object& object = graphs.object(i);
    members[i] =
        object.isA(egp_classIdOf(egp_CID_SpatialGraph)) ? dynamic_cast<const egp_SpatialGraph*>(&object) : nullptr;
    if (members[i] == nullptr) {
      throw ert_Error("%s:\nelement %i is of class '%s', not a spatial graph", kMergeSig, i, object.classId().name);
    }
  }

  float best = scoreArrA.max();
  std::vector<int32> selected;
  ebs_FloatArr selectedScores;
  for (int32 i = 0; i < n; ++i) {
    if (best - scoreArrA[i] <= toleranceA) {
      selected.push_back(i);
      selectedScores.pushBack(scoreArrA[i]);
    }
  }

  const ebs_BitField allGroups(0xffffffffu);
  std::vector<int32> ids;
  std::set<int32> seen;
  for (int32 g : selected) {
    ebs_IntArr listed = members[g]->nodeIdArr(allGroups);
    for (int32 k = 0; k < listed.size(); ++k) {
      if (listed[k] >= 0 && seen.insert(listed[k]).second) ids.push_back(listed[k]);
    }
  }
  ebs_IntArr idArr;
  idArr.size(static_cast<int32>(ids.size()));
  for (int32 k = 0; k < idArr.size(); ++k) idArr[k] = ids[k];

  // Every position is taken before the output is emptied: the output may be
  // one of the inputs. A graph contributes the first node it lists under an
  // id (the node itself, not the one at that place in the node order, which
  // differs when nodes without group bits come first).
  std::vector<ets_Float3DVec> positions(ids.size(), ets_Float3DVec(0, 0, 0));
  std::vector<float> weights(ids.size(), 0.0f);
  // The same sums with weight 1 each, for ids whose scores do not sum to a
  // positive weight.
  std::vector<ets_Float3DVec> plainSums(ids.size(), ets_Float3DVec(0, 0, 0));
  std::vector<int32> holders(ids.size(), 0);
  // Both sums again in double: scores near the float range's ends (3e38, or
  // 1e-40 whose reciprocal overflows) made a float mean infinite or NaN
  // though it lies between the graphs' positions. Only such a mean is taken
  // from the double sums.
  std::vector<std::array<double, 4>> wide(ids.size(), std::array<double, 4>{});
  std::vector<std::array<double, 3>> widePlain(ids.size(), std::array<double, 3>{});
  for (int32 g : selected) {
    float score = scoreArrA[g];
    ebs_IntArr places = members[g]->nodeIndexArr(idArr);
    for (size_t k = 0; k < ids.size(); ++k) {
      if (places[static_cast<int32>(k)] < 0) continue;
      const ets_Float3DVec& p = members[g]->node(places[static_cast<int32>(k)]).position;
      positions[k].x += score * p.x;
      positions[k].y += score * p.y;
      positions[k].z += score * p.z;
      weights[k] += score;
      plainSums[k].x += p.x;
      plainSums[k].y += p.y;
      plainSums[k].z += p.z;
      ++holders[k];
      const double w = score;
      wide[k] = {wide[k][0] + w * p.x, wide[k][1] + w * p.y, wide[k][2] + w * p.z, wide[k][3] + w};
      widePlain[k] = {widePlain[k][0] + p.x, widePlain[k][1] + p.y, widePlain[k][2] + p.z};
    }
  }

  graphA.free();
  for (size_t k = 0; k < ids.size(); ++k) {
    ets_Float3DVec p = positions[k];
    if (weights[k] > 0) {
      float inverse = 1.0f / weights[k];
      p.x *= inverse;
      p.y *= inverse;
      p.z *= inverse;
      if (!std::isfinite(weights[k]) || !std::isfinite(inverse) || !finite(p)) {
        const std::array<double, 4>& d = wide[k];
        if (std::isfinite(d[3]) && d[3] > 0) {
          p = ets_Float3DVec(static_cast<float>(d[0] / d[3]), static_cast<float>(d[1] / d[3]),
                             static_cast<float>(d[2] / d[3]));
        }
      }
    } else if (holders[k] > 0) {
      // Scores summing to 0 or less kept the unnormalised sum: every node
      // of graphs scored 0 at the origin. The graphs then count alike.
      const float inverse = 1.0f / static_cast<float>(holders[k]);
      p = ets_Float3DVec(plainSums[k].x * inverse, plainSums[k].y * inverse, plainSums[k].z * inverse);
      if (!finite(p)) {
        const std::array<double, 3>& d = widePlain[k];
        p = ets_Float3DVec(static_cast<float>(d[0] / holders[k]), static_cast<float>(d[1] / holders[k]),
                           static_cast<float>(d[2] / holders[k]));
      }
    }
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graphA.appendNode());
    node.id = ids[k];
    node.position = p;
  }
  return selectedScores.mean();
}
