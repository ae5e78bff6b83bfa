#include "Kernel/common/src/Basic/ptrsort.h"

ebs_IntArr ebs_sortedStringIndices(ert_TmplArr<const ebs_String*>& ptrArrA, int32 orderA) {
  ebs_IntArr result;
  if (ptrArrA.size() < 2) return result;
  result.size(ptrArrA.size());
  result.fillIndices();
  if (orderA == 1) {
    ebs_heapPtrSortDescend(ptrArrA, result, 0, ptrArrA.size() - 1);
  } else {
    ebs_heapPtrSortAscend(ptrArrA, result, 0, ptrArrA.size() - 1);
  }
  return result;
}
