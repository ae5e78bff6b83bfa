#include "Kernel/common/src/DetectionFramework/detinfoarr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/greedysuppress_internal.h"

namespace {

const int32 kDetInfoArrVersion = 100;
// A detection's binary form: class tag (6), version (4), nine 4-byte fields.
const int64 kMinDetInfoBytes = 46;

float area(const ets_FloatRect& rA) { return (rA.vecMax.x - rA.vecMin.x) * (rA.vecMax.y - rA.vecMin.y); }

// The first place of the highest activity among places firstA .. countA - 1
// of elementsA, reached through mapA when given.
int32 strongest(const vde_DetInfo* elementsA, const int32* mapA, int32 firstA, int32 countA) {
  float best = -FLT_MAX;
  int32 place = firstA;
  for (int32 q = firstA; q < countA; ++q) {
    float act = elementsA[mapA != nullptr ? mapA[q] : q].act;
    if (act > best) {
      best = act;
      place = q;
    }
  }
  return place;
}

// The detections of an array for the greedy suppression.
class DetectionPlaces {
 public:
  DetectionPlaces(vde_DetInfo* dataA, int32 countA, float overlapThrA, int32 patchWidthA, int32 patchHeightA,
                  bool samePoseOnlyA)
      : dataE(dataA), countE(countA), thrE(overlapThrA), samePoseE(samePoseOnlyA) {
    boxE.reserve(static_cast<size_t>(countA > 0 ? countA : 0));
    for (int32 p = 0; p < countA; ++p) {
      const ets_Float3DVec& u = dataA[p].uls;
      boxE.push_back(vde_internal::plainBox(u.x, u.y, u.z, patchWidthA, patchHeightA));
    }
  }

  bool indexable() { return cellsE.fit(countE, thrE, [&](int32 pA) { return box(pA); }); }
  float act(int32 pA) const { return dataE[pA].act; }
  void swapPlaces(int32 aA, int32 bA) {
    vde_DetInfo held = dataE[aA];
    dataE[aA] = dataE[bA];
    dataE[bA] = held;
    std::swap(boxE[static_cast<size_t>(aA)], boxE[static_cast<size_t>(bA)]);
  }
  void movePlace(int32 toA, int32 fromA) {
    dataE[toA] = dataE[fromA];
    boxE[static_cast<size_t>(toA)] = boxE[static_cast<size_t>(fromA)];
  }
  bool overlaps(int32 headA, int32 otherA) const {
    const vde_DetInfo& head = dataE[headA];
    const vde_DetInfo& other = dataE[otherA];
    if (samePoseE && (other.pan != head.pan || other.tilt != head.tilt)) return false;
    return vde_internal::plainOverlap(box(otherA), box(headA), thrE);
  }
  void merged(int32 headA, int32 removedA) { addHits(dataE[headA], dataE[removedA]); }
  void cell(int32 pA, int64& xA, int64& yA) const { cellsE.cell(box(pA), xA, yA); }
  void cellRange(int32 headA, int64& x0A, int64& x1A, int64& y0A, int64& y1A) const {
    cellsE.cellRange(box(headA), x0A, x1A, y0A, y1A);
  }

  // A suppressed find of the same graph index and roll adds its hits to the
  // survivor. Hit counts read from a stream may lie near the int32 limits,
  // where the sum would overflow: it saturates there.
  static void addHits(vde_DetInfo& headA, const vde_DetInfo& otherA) {
    if (headA.gdx == otherA.gdx && headA.roll == otherA.roll) {
      int64 sum = static_cast<int64>(headA.hit) + otherA.hit;
      headA.hit = sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32>(sum));
    }
  }

 private:
  const vde_internal::PlainBox& box(int32 pA) const { return boxE[static_cast<size_t>(pA)]; }

  vde_DetInfo* dataE;
  int32 countE;
  float thrE;
  bool samePoseE;
  // The boxes of the places, moved with them.
  std::vector<vde_internal::PlainBox> boxE;
  vde_internal::BoxCells cellsE;
};

// The boxes of one class of sizes, in cells as wide and as high as its
// largest box.
struct SizeClass {
  vde_internal::BoxCells cells;
  vde_internal::CornerCells corners;
};

// Sorts the boxes into classes by the power of two of their larger side.
// One grid for all would have cells as large as the largest box, and a scan
// over many scales puts every small window into the few cells a large one
// spans; per class, a head meets the boxes of each class through the cells
// around it (below 0, the cells of BoxCells meet by area, class by class
// alike; where no two boxes can meet, no head visits a cell). False when a
// class has no such cells (a box that is inverted or not finite): the plain
// loop runs then.
bool sortIntoClasses(const std::vector<vde_internal::PlainBox>& boxesA, float overlapThrA,
                     std::vector<SizeClass>& classesA) {
  std::map<int, std::vector<int32>> members;
  for (size_t i = 0; i < boxesA.size(); ++i) {
    const vde_internal::PlainBox& b = boxesA[i];
    const float side = std::max(b.vecMax.x - b.vecMin.x, b.vecMax.y - b.vecMin.y);
    int exponent = 0;
    if (std::isfinite(side) && side > 0.0f) std::frexp(side, &exponent);
    members[exponent].push_back(static_cast<int32>(i));
  }
  for (const auto& entry : members) {
    const std::vector<int32>& ids = entry.second;
    SizeClass sized;
    const int32 count = static_cast<int32>(ids.size());
    auto boxOf = [&](int32 kA) { return boxesA[static_cast<size_t>(ids[static_cast<size_t>(kA)])]; };
    if (!sized.cells.fit(count, overlapThrA, boxOf)) return false;
    for (int32 id : ids) {
      int64 x = 0, y = 0;
      sized.cells.cell(boxesA[static_cast<size_t>(id)], x, y);
      sized.corners.add(x, y, id);
    }
    sized.corners.seal();
    classesA.push_back(std::move(sized));
  }
  return true;
}

// The greedy clustering with exactly the plain loop's result, order within
// and between clusters included, without its square cost: a scan whose
// model accepts most windows of a large image hands over tens of thousands
// of them, and the plain loop compares every head with every window left.
// The strongest window left comes from a tree of maxima over the places of
// indexA; the windows that may overlap the head from the cells around it,
// class by class. The members are then swapped to the front in rising place
// order, the swaps the plain loop makes (its place r of a member is
// untouched by the swaps before it, which only reach places below r).
// Returns the cluster count; countsA receives the lengths.
int32 clusterByCells(const vde_DetInfo* dataA, int32 countA, const std::vector<vde_internal::PlainBox>& boxesA,
                     std::vector<SizeClass>& classesA, float overlapThrA, int32* indexA, int32* countsA) {
  const int32 n = countA;
  std::vector<int32> placeOf(static_cast<size_t>(n));
  for (int32 p = 0; p < n; ++p) placeOf[static_cast<size_t>(indexA[p])] = p;
  auto actOf = [&](int32 iA) { return dataA[iA].act; };
  // Activities at or below -FLT_MAX (and NaN) never win: the place p then
  // stays the head, as the plain search leaves it.
  vde_internal::StrongestPlaces strongest(n, true, [&](int32 pA) { return actOf(indexA[pA]); });
  auto swapPlaces = [&](int32 aA, int32 bA) {
    std::swap(indexA[aA], indexA[bA]);
    placeOf[static_cast<size_t>(indexA[aA])] = aA;
    placeOf[static_cast<size_t>(indexA[bA])] = bA;
  };
  std::vector<int32> members;
  std::vector<int32> taken;  // the ids of the head and its members
  // A head and the members of its cluster are no candidates of a later
  // head: they leave the cells (of whichever class holds them).
  auto leave = [&](int32 idA) {
    for (SizeClass& sized : classesA) sized.corners.remove(idA);
  };
  int32 p = 0;
  int32 c = 0;
  while (p < n) {
    int32 q = strongest.best();
    if (q == vde_internal::StrongestPlaces::kNone) q = p;
    if (q != p) {
      swapPlaces(q, p);
      strongest.set(q, actOf(indexA[q]));
    }
    strongest.drop(p);
    const vde_internal::PlainBox& head = boxesA[static_cast<size_t>(indexA[p])];
    taken.assign(1, indexA[p]);
    ++p;
    members.clear();
    for (const SizeClass& sized : classesA) {
      int64 x0 = 0, x1 = -1, y0 = 0, y1 = -1;
      sized.cells.cellRange(head, x0, x1, y0, y1);
      sized.corners.visitRange(x0, x1, y0, y1, [&](int32 idA) {
        const int32 k = placeOf[static_cast<size_t>(idA)];
        if (k >= p && vde_internal::plainOverlap(boxesA[static_cast<size_t>(idA)], head, overlapThrA)) {
          members.push_back(k);
          taken.push_back(idA);
        }
      });
    }
    for (int32 id : taken) leave(id);
    std::sort(members.begin(), members.end());
    int32 m = 1;
    for (int32 k : members) {
      if (k != p) {
        swapPlaces(k, p);
        strongest.set(k, actOf(indexA[k]));
      }
      strongest.drop(p);
      ++p;
      ++m;
    }
    countsA[c] = m;
    ++c;
  }
  return c;
}

}  // namespace

ets_FloatRect vde_detectionBox(const vde_DetInfo& infoA, int32 patchWidthA, int32 patchHeightA) {
  return vde_ulsBox(infoA.uls, patchWidthA, patchHeightA);
}

ets_FloatRect vde_ulsBox(const ets_Float3DVec& ulsA, int32 patchWidthA, int32 patchHeightA) {
  const ets_Float3DVec& u = ulsA;
  return ets_FloatRect(u.x, u.y, u.x + static_cast<float>(patchWidthA) * u.z,
                       u.y + static_cast<float>(patchHeightA) * u.z);
}

bool vde_boxesOverlap(const ets_FloatRect& aA, const ets_FloatRect& bA, float thresholdA) {
  const vde_internal::PlainBox a{{aA.vecMin.x, aA.vecMin.y}, {aA.vecMax.x, aA.vecMax.y}};
  const vde_internal::PlainBox b{{bA.vecMin.x, bA.vecMin.y}, {bA.vecMax.x, bA.vecMax.y}};
  return vde_internal::plainOverlap(a, b, thresholdA);
}

float vde_overlap(const ets_Float3DVec& ulsA, const ets_Float3DVec& uls2A, const ets_Int2DVec& sizeA) {
  const ets_FloatRect a = vde_ulsBox(ulsA, sizeA.x, sizeA.y);
  const ets_FloatRect b = vde_ulsBox(uls2A, sizeA.x, sizeA.y);
  const float areaA = area(a);
  const float areaB = area(b);
  const float larger = areaA > areaB ? areaA : areaB;
  // An inverted window meets nothing, so a negative or zero larger area
  // gives no overlap rather than a signed zero; a NaN window gives none
  // either way round.
  if (!(larger > 0) || areaA != areaA || areaB != areaB) return 0;
  ets_FloatRect cut;
  cut.intersect(a, b);
  const float ratio = area(cut) / larger;
  // Infinite windows give inf / inf.
  return ratio >= 0 ? ratio : 0;
}

vde_DetInfoArr::vde_DetInfoArr(const vde_DetInfoArr& arrA) : ert_RefCounted(), ebs_Object(arrA), Arr() {
  operator=(arrA);
}

vde_DetInfoArr::vde_DetInfoArr(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_DetInfoArr::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_DetInfoArr>(objectA, vde_CID_DetInfoArr));
}

vde_DetInfoArr& vde_DetInfoArr::operator=(const vde_DetInfoArr& arrA) {
  if (this == &arrA) return *this;
  Arr::operator=(arrA);
  return *this;
}

bool vde_DetInfoArr::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_DetInfoArr));
}

const ebs_ClassId& vde_DetInfoArr::classId() const { return vde_classIdOf(vde_CID_DetInfoArr); }

esm_OutStream& vde_DetInfoArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kDetInfoArrVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("size = ");
  outA.write(sizeE);
  if (text) outA.newLine();
  for (int32 i = 0; i < sizeE; ++i) {
    data[i].write(outA);
    if (text) outA.newLine();
  }
  return outA;
}

esm_InStream& vde_DetInfoArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kDetInfoArrVersion, true);
  if (vde_internal::isText(inA)) inA.expect("size =");
  int32 n = 0;
  inA.read(n);
  if (n < 0) n = 0;
  if (n > 0) inA.checkCount(n, kMinDetInfoBytes, "esm_InStream& vde_DetInfoArr::read( esm_InStream& inA )");
  // Read aside first: a form cut or refused inside a later detection left
  // the array resized, its first detections replaced and the rest default.
  std::vector<vde_DetInfo> stored(static_cast<size_t>(n));
  for (vde_DetInfo& info : stored) info.read(inA);
  Arr::size(n);
  for (int32 i = 0; i < n; ++i) data[i] = stored[static_cast<size_t>(i)];
  return inA;
}

void vde_DetInfoArr::reserveFor(int32 countA) {
  int32 capacity;
  if (fitMemory) {
    if (allocatedSize == countA) return;
    capacity = countA;
  } else {
    if (countA <= allocatedSize) return;
    capacity = allocatedSize > 0 ? 2 * allocatedSize : 1;
    if (capacity < countA) capacity = countA;
  }
  vde_DetInfo* block = Arr::allocate(capacity);
  int32 keep = sizeE < capacity ? sizeE : capacity;
  for (int32 i = 0; i < keep; ++i) block[i] = data[i];
  if (ownData && data != nullptr) delete[] data;
  data = block;
  allocatedSize = capacity;
  ownData = true;
}

vde_DetInfoArr& vde_DetInfoArr::pushBack(const vde_DetInfo& infoA) {
  // infoA may be an element of this array: copied before the block moves.
  vde_DetInfo copy(infoA);
  int32 n = sizeE;
  reserveFor(n + 1);
  sizeE = n + 1;
  data[n] = copy;
  return *this;
}

vde_DetInfoArr& vde_DetInfoArr::append(const vde_DetInfoArr& arrA) {
  if (&arrA == this) {
    vde_DetInfoArr snapshot(arrA);
    return append(snapshot);
  }
  for (int32 i = 0; i < arrA.sizeE; ++i) pushBack(arrA.data[i]);
  return *this;
}

int32 vde_DetInfoArr::removeLowHits(int32 minHitA) {
  int32 k = 0;
  for (int32 i = 0; i < sizeE; ++i) {
    if (data[i].hit >= minHitA) {
      data[k] = data[i];
      ++k;
    }
  }
  fitMemory = false;
  Arr::size(k);
  return k;
}

ebs_IntArr vde_DetInfoArr::sortedIndexArr(int32 orderA) const {
  int32 n = sizeE;
  ebs_FloatArr acts;
  acts.size(n);
  ebs_IntArr index;
  index.size(n);
  for (int32 i = 0; i < n; ++i) {
    acts[i] = data[i].act;
    index[i] = i;
  }
  if (n > 1) {
    if (orderA == 1) {
      ebs_heapSortDescend(acts, index, 0, n - 1);
    } else {
      ebs_heapSortAscend(acts, index, 0, n - 1);
    }
  }
  return index;
}

int32 vde_DetInfoArr::clusterOverlaps(int32 patchWidthA, int32 patchHeightA, ebs_IntArr& indexArrA,
                                      ebs_IntArr& countArrA, float overlapThrA) const {
  int32 n = sizeE;
  indexArrA.size(n);
  countArrA.size(n);
  if (n == 0) return 0;
  for (int32 i = 0; i < n; ++i) {
    indexArrA[i] = i;
    countArrA[i] = 1;
  }
  if (n == 1) return 1;
  int32* index = indexArrA.data;
  int32 p = 0;
  int32 c = 0;
  std::vector<vde_internal::PlainBox> boxes;
  boxes.reserve(static_cast<size_t>(n));
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec& u = data[i].uls;
    boxes.push_back(vde_internal::plainBox(u.x, u.y, u.z, patchWidthA, patchHeightA));
  }
  std::vector<SizeClass> classes;
  if (sortIntoClasses(boxes, overlapThrA, classes)) {
    c = clusterByCells(data, n, boxes, classes, overlapThrA, index, countArrA.data);
    p = n;
  }
  while (p < n) {
    int32 q = strongest(data, index, p, n);
    int32 held = index[q];
    index[q] = index[p];
    index[p] = held;
    ets_FloatRect head = vde_detectionBox(data[index[p]], patchWidthA, patchHeightA);
    ++p;
    int32 m = 1;
    for (int32 r = p; r < n; ++r) {
      if (!vde_boxesOverlap(vde_detectionBox(data[index[r]], patchWidthA, patchHeightA), head, overlapThrA)) {
        continue;
      }
      held = index[r];
      index[r] = index[p];
      index[p] = held;
      ++p;
      ++m;
    }
    countArrA[c] = m;
    ++c;
  }
  countArrA.fitMemory = false;
  countArrA.size(c);
  return c;
}

int32 vde_DetInfoArr::suppress(float overlapThrA, int32 patchWidthA, int32 patchHeightA, bool samePoseOnlyA) {
  if (overlapThrA >= 1.0f) return sizeE;
  int32 n = sizeE;
  DetectionPlaces places(data, n, overlapThrA, patchWidthA, patchHeightA, samePoseOnlyA);
  if (n > 1 && places.indexable()) {
    n = vde_internal::suppressGreedy(n, places, false);
  } else if (n > 1) {
    vde_DetInfo held;
    for (int32 i = 0; n - i > 1; ++i) {
      int32 q = strongest(data, nullptr, i, n);
      if (q != i) {
        held = data[q];
        data[q] = data[i];
        data[i] = held;
      }
      vde_DetInfo& head = data[i];
      ets_FloatRect box = vde_detectionBox(head, patchWidthA, patchHeightA);
      for (int32 k = n - 1; k > i; --k) {
        vde_DetInfo& other = data[k];
        if (samePoseOnlyA && (other.pan != head.pan || other.tilt != head.tilt)) continue;
        if (!vde_boxesOverlap(vde_detectionBox(other, patchWidthA, patchHeightA), box, overlapThrA)) continue;
        DetectionPlaces::addHits(head, other);
        --n;
        other = data[n];
      }
    }
  }
  fitMemory = false;
  Arr::size(n);
  return n;
}

int32 vde_DetInfoArr::removeOverlaps(float overlapThrA, int32 patchWidthA, int32 patchHeightA) {
  return suppress(overlapThrA, patchWidthA, patchHeightA, false);
}

int32 vde_DetInfoArr::mergeOverlaps(float overlapThrA, int32 patchWidthA, int32 patchHeightA) {
  return suppress(overlapThrA, patchWidthA, patchHeightA, true);
}
