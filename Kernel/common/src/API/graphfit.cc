#include "Kernel/common/src/API/graphfit.h"

#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace {

const int32 kGraphId = 2;

// The most cells the fit matrix of epi_matchByFit may hold (64 MB of floats):
// lists are a frame's detections and its annotated objects, and two lists of
// 20 000 entries asked for 1.6 GB.
const int64 kMaxFitCells = int64{1} << 24;

// The entry's graph, or null when the entry does not take part.
const egp_SpatialGraph* graphOf(const ebs_ObjectPtr& entryA) {
  if (entryA.isNull() || !entryA->isA(ebs_basicClassId(ebs_CID_ObjectSet))) return nullptr;
  const ebs_ObjectSet* set = dynamic_cast<const ebs_ObjectSet*>(entryA.get());
  if (set == nullptr || !set->contains(kGraphId)) return nullptr;
  const ebs_Object* graph = set->objectRef(kGraphId).get();
  if (graph == nullptr || !graph->isA(egp_classIdOf(egp_CID_SpatialGraph))) return nullptr;
  return dynamic_cast<const egp_SpatialGraph*>(graph);
}

}  // namespace

int32 epi_bestFitIndex(const egp_SpatialGraph& graphA, const ebs_ObjectCollection& collectionA, float minFitA) {
  float best = minFitA;
  int32 index = -1;
  for (int32 i = 0; i < collectionA.size(); ++i) {
    const egp_SpatialGraph* graph = graphOf(collectionA.objectPtr(i));
    if (graph == nullptr) continue;
    float fit = egp_fit2D(graphA, *graph);
    if (fit >= best) {
      best = fit;
      index = i;
    }
  }
  return index;
}

void epi_matchByFit(ebs_ObjectList& list1A, ebs_ObjectList& list2A, float minFitA) {
  int32 rows = list1A.size();
  int32 columns = list2A.size();
  if (rows == 0 || columns == 0) {
    list1A.free();
    list2A.free();
    return;
  }
  const int64 cells = static_cast<int64>(rows) * columns;
  if (cells > kMaxFitCells) {
    throw ert_Error("%s:\nFailed to allocate %lli units of %i bytes\n", "void ert_TmplArr<Type>::size( int32 sizeA )",
                    static_cast<long long>(cells), static_cast<int>(sizeof(float)));
  }
  std::vector<float> fits(static_cast<size_t>(cells), -1.0f);
  auto cell = [&](int32 rA, int32 cA) -> float& { return fits[static_cast<size_t>(rA) * columns + cA]; };
  for (int32 r = 0; r < rows; ++r) {
    const egp_SpatialGraph* g1 = graphOf(list1A.objectPtr(r));
    if (g1 == nullptr) continue;
    for (int32 c = 0; c < columns; ++c) {
      const egp_SpatialGraph* g2 = graphOf(list2A.objectPtr(c));
      if (g2 != nullptr) cell(r, c) = egp_fit2D(*g1, *g2);
    }
  }
  // A NaN lowest fit is taken as 0, as a negative one is: kept as NaN, no
  // fit was ever below it, and the loop paired the emptied -1 cells without
  // end, growing both result lists.
  float minFit = minFitA >= 0 ? minFitA : 0;
  ebs_ObjectList paired1;
  ebs_ObjectList paired2;
  for (;;) {
    int32 bestRow = 0;
    int32 bestColumn = 0;
    float best = 0;
    bool any = false;
    for (int32 r = 0; r < rows; ++r) {
      int32 rowMax = 0;
      for (int32 c = 1; c < columns; ++c) {
        if (cell(r, c) > cell(r, rowMax)) rowMax = c;
      }
      if (!any || cell(r, rowMax) > best) {
        best = cell(r, rowMax);
        bestRow = r;
        bestColumn = rowMax;
        any = true;
      }
    }
    for (int32 c = 0; c < columns; ++c) cell(bestRow, c) = -1.0f;
    for (int32 r = 0; r < rows; ++r) cell(r, bestColumn) = -1.0f;
    if (best < minFit) break;
    paired1.append() = list1A.objectPtr(bestRow);
    paired2.append() = list2A.objectPtr(bestColumn);
  }
  list1A.copyFrom(paired1, 1);
  list2A.copyFrom(paired2, 1);
}
