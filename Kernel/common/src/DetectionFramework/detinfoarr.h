// vde_DetInfoArr, the list of detections a detector fills, with the
// post-processing detectors apply to their raw finds: suppression of
// overlapping detections keeping the strongest (removeOverlaps, or only
// among equal tilt and pan with mergeOverlaps), clustering without removal,
// removal of weakly confirmed finds and the order by activity. Two boxes
// overlap at threshold t when their intersection is strictly larger than t
// times the smaller box, so t >= 1 switches suppression off. Suppressions
// and removeLowHits clear fitMemory and never reallocate. Any two arrays
// compare equal (classes only).
#ifndef KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETINFOARR_H_
#define KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETINFOARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/DetectionFramework/detinfo.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class vde_DetInfoArr : public ebs_Object, public ert_TmplArr<vde_DetInfo> {
 public:
  typedef ert_TmplArr<vde_DetInfo> Arr;

  vde_DetInfoArr() {}
  vde_DetInfoArr(const vde_DetInfoArr& arrA);
  explicit vde_DetInfoArr(const ebs_Object& objectA);
  ~vde_DetInfoArr() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A stored count of 0 or less reads no elements; larger counts must fit
  // the data left.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}
  virtual vde_DetInfoArr& operator=(const vde_DetInfoArr& arrA);

  using Arr::size;

  vde_DetInfoArr& pushBack(const vde_DetInfo& infoA);
  // The array itself is appended from a snapshot: its contents twice.
  vde_DetInfoArr& append(const vde_DetInfoArr& arrA);
  int32 removeLowHits(int32 minHitA);
  // The same under the name the detectors' hit limit goes by.
  int32 applyHitLimit(int32 hitLimitA) { return removeLowHits(hitLimitA); }
  // Indices by activity: orderA 1 strongest first, otherwise weakest first
  // (the library's heap sort, not stable).
  ebs_IntArr sortedIndexArr(int32 orderA) const;
  // Each cluster is the strongest unassigned detection followed by every
  // unassigned detection overlapping it; indexArrA holds the clusters one
  // after the other, countArrA their lengths. Returns the cluster count.
  int32 clusterOverlaps(int32 patchWidthA, int32 patchHeightA, ebs_IntArr& indexArrA, ebs_IntArr& countArrA,
                        float overlapThrA) const;
  // Survivors end strongest first; a suppressed find of the same graph index
  // and roll adds its hits to the survivor. Return the count kept.
  int32 removeOverlaps(float overlapThrA, int32 patchWidthA, int32 patchHeightA);
  int32 mergeOverlaps(float overlapThrA, int32 patchWidthA, int32 patchHeightA);

 private:
  void reserveFor(int32 countA);
  int32 suppress(float overlapThrA, int32 patchWidthA, int32 patchHeightA, bool samePoseOnlyA);
};

// The box of an upper-left position (x, y, s) for a patch of the given
// size: from (x, y) to (x + w s, y + h s).
ets_FloatRect vde_ulsBox(const ets_Float3DVec& ulsA, int32 patchWidthA, int32 patchHeightA);
// The box of a detection's position.
ets_FloatRect vde_detectionBox(const vde_DetInfo& infoA, int32 patchWidthA, int32 patchHeightA);
// area(A and B) > t * min(area A, area B), in single precision.
bool vde_boxesOverlap(const ets_FloatRect& aA, const ets_FloatRect& bA, float thresholdA);
// The area two detection windows share, over the larger window's area: 0 to
// 1. Empty, inverted or overflowing windows give 0, never NaN.
float vde_overlap(const ets_Float3DVec& ulsA, const ets_Float3DVec& uls2A, const ets_Int2DVec& sizeA);

#endif  // KERNEL_COMMON_SRC_DETECTIONFRAMEWORK_DETINFOARR_H_
