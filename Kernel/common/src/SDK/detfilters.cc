#include "Kernel/common/src/SDK/detfilters.h"

#include <cstdint>
#include <utility>

#include "Kernel/common/src/Tensor/rect.h"

namespace {

// The list's arrays; labels may be absent (the plain forms).
struct DetList {
  ets_Float3DVecArr& uls;
  ebs_FloatArr& act;
  ebs_IntArr* labels;
  ebs_IntArr& hits;

  // Longer arrays are taken (their tails are cut with the list); a shorter
  // one would be read past.
  void requireAtLeast(int32 nA, const char* signatureA) const {
    if (uls.size() < nA || act.size() < nA || hits.size() < nA || (labels != nullptr && labels->size() < nA)) {
      throw ert_Error("%s:\nan array of the detection list holds fewer than %i entries", signatureA, nA);
    }
  }

  void swap(int32 aA, int32 bA) {
    std::swap(uls[aA], uls[bA]);
    std::swap(act[aA], act[bA]);
    std::swap(hits[aA], hits[bA]);
    // One array given as both labels and hits (a caller that pools whatever
    // the labels) was swapped twice, that is not at all: the counts stayed
    // behind while their detections moved.
    if (labels != nullptr && labels != &hits) std::swap((*labels)[aA], (*labels)[bA]);
  }

  // Fit-memory flags first, so that the smaller sizes keep every buffer.
  void shrink(int32 nA, bool labelsLastA) {
    uls.fitMemory = false;
    act.fitMemory = false;
    hits.fitMemory = false;
    if (labels != nullptr) labels->fitMemory = false;
    uls.ert_TmplArr<ets_Float3DVec>::size(nA);
    act.ert_TmplArr<float>::size(nA);
    if (labelsLastA) {
      hits.ert_TmplArr<int32>::size(nA);
      if (labels != nullptr) labels->ert_TmplArr<int32>::size(nA);
    } else {
      if (labels != nullptr) labels->ert_TmplArr<int32>::size(nA);
      hits.ert_TmplArr<int32>::size(nA);
    }
  }
};

ets_FloatRect windowBox(const ets_Float3DVec& ulsA, float widthA, float heightA) {
  float w = widthA * ulsA.z;
  float h = heightA * ulsA.z;
  return ets_FloatRect(ulsA.x, ulsA.y, ulsA.x + w, ulsA.y + h);
}

float area(const ets_FloatRect& boxA) { return (boxA.vecMax.x - boxA.vecMin.x) * (boxA.vecMax.y - boxA.vecMin.y); }

// Hit counts add in 64 bits and the sum is held at the ends of int32: a
// pooled count past INT32_MAX wrapped to a negative count (which the filter
// by hits then dropped), so two strong detections came out as none.
int32 addHits(int32 aA, int32 bA) {
  int64 sum = static_cast<int64>(aA) + static_cast<int64>(bA);
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<int32>(sum);
}

int32 filterByHits(int32 minHitsA, DetList listA) {
  int32 n = listA.hits.size();
  listA.requireAtLeast(n, "int32 vtk_filterByHits( int32 minHitsA, ... )");
  int32 kept = 0;
  for (int32 i = 0; i < n; ++i) {
    if (listA.hits[i] < minHitsA) continue;
    if (kept != i) {
      listA.hits[kept] = listA.hits[i];
      if (listA.labels != nullptr) (*listA.labels)[kept] = (*listA.labels)[i];
      listA.act[kept] = listA.act[i];
      listA.uls[kept] = listA.uls[i];
    }
    ++kept;
  }
  listA.shrink(kept, false);
  return kept;
}

int32 removeOverlaps(int32 patchWidthA, int32 patchHeightA, DetList listA, float overlapThrA, bool ignoreLabelsA) {
  int32 n = listA.uls.size();
  if (!(overlapThrA < 1.0f)) return n;
  listA.requireAtLeast(n, "int32 vtk_removeOverlaps( int32 patchWidthA, int32 patchHeightA, ... )");
  float w = static_cast<float>(patchWidthA);
  float h = static_cast<float>(patchHeightA);
  for (int32 k = 0; n - k >= 2; ++k) {
    int32 best = k;
    for (int32 i = k + 1; i < n; ++i) {
      if (listA.act[i] > listA.act[best]) best = i;
    }
    listA.swap(best, k);
    ets_FloatRect kept = windowBox(listA.uls[k], w, h);
    float keptArea = area(kept);
    for (int32 j = n - 1; j > k; --j) {
      ets_FloatRect other = windowBox(listA.uls[j], w, h);
      float otherArea = area(other);
      ets_FloatRect common;
      common.intersect(kept, other);
      float smaller = otherArea < keptArea ? otherArea : keptArea;
      if (!(area(common) > overlapThrA * smaller)) continue;
      --n;
      listA.uls[j] = listA.uls[n];
      bool pool = listA.labels == nullptr || ignoreLabelsA || (*listA.labels)[k] == (*listA.labels)[j];
      if (pool) listA.hits[k] = addHits(listA.hits[k], listA.hits[j]);
      listA.act[j] = listA.act[n];
      listA.hits[j] = listA.hits[n];
      if (listA.labels != nullptr) (*listA.labels)[j] = (*listA.labels)[n];
    }
  }
  listA.shrink(n, true);
  return n;
}

}  // namespace

int32 vtk_filterByHits(int32 minHitsA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA, ebs_IntArr& hitArrA) {
  return filterByHits(minHitsA, DetList{ulsArrA, actArrA, nullptr, hitArrA});
}

int32 vtk_filterByHits(int32 minHitsA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA, ebs_IntArr& labelArrA,
                       ebs_IntArr& hitArrA) {
  return filterByHits(minHitsA, DetList{ulsArrA, actArrA, &labelArrA, hitArrA});
}

int32 vtk_removeOverlaps(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                         ebs_IntArr& hitArrA, float overlapThrA) {
  return removeOverlaps(patchWidthA, patchHeightA, DetList{ulsArrA, actArrA, nullptr, hitArrA}, overlapThrA, true);
}

int32 vtk_removeOverlaps(int32 patchWidthA, int32 patchHeightA, ets_Float3DVecArr& ulsArrA, ebs_FloatArr& actArrA,
                         ebs_IntArr& labelArrA, ebs_IntArr& hitArrA, float overlapThrA, bool ignoreLabelsA) {
  return removeOverlaps(patchWidthA, patchHeightA, DetList{ulsArrA, actArrA, &labelArrA, hitArrA}, overlapThrA,
                        ignoreLabelsA);
}
