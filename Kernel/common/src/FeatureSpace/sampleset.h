// Sample sets: an object collection of ebs_ObjectSet samples whose entries
// use the ids of vfs_SampleId. A sample's class id is its ebs_IntObj under
// vfs_CLASS_ID, else vfs_fileId of its file name, else -1. Grouping sorts
// the class ids ascending (ebs_IntArr::sortWithIndex): groups follow
// ascending id, samples within a group that permutation. The grouping
// functions raise for an empty set (or arrays), elements that are no
// ebs_ObjectSet, missing entries (the set's own error), feature entries
// that are no ets_FloatVec and id arrays of another size than the vectors.
// vfs_classViews groups like vfs_classVecs but copies no vector: each element
// views its source's storage, so the result holds only while vecArrA lives
// unchanged.
#ifndef KERNEL_COMMON_SRC_FEATURESPACE_SAMPLESET_H_
#define KERNEL_COMMON_SRC_FEATURESPACE_SAMPLESET_H_

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/stringarr.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/vectormap.h"

enum vfs_SampleId {
  vfs_FILE_NAME = 0,
  vfs_GRAPH = 2,
  vfs_CLASS_ID = 0x102,
  vfs_ID_NAME = 0x200,
  vfs_CONFIDENCE = 0x201,
  vfs_FEATURE = 0x202,
  vfs_SIM_ARR = 0x400
};

int32 vfs_fileId(const ebs_String& fileNameA);
ebs_String vfs_idString(const ebs_String& fileNameA);
ebs_String vfs_idString(int32 idA);
ebs_String vfs_sampleIdString(const ebs_ObjectSet& sampleA, bool nameFirstA);
ebs_StringArr vfs_sampleIdStrings(const ebs_ObjectCollection& sampleSetA, bool nameFirstA);
int32 vfs_sampleId(const ebs_ObjectSet& sampleA);
ebs_IntArr vfs_sampleIds(const ebs_ObjectCollection& sampleSetA);
ebs_IntArr vfs_classIndices(const ebs_IntArr& idArrA);
void vfs_splitClasses(const ebs_ObjectCollection& sampleSetA, ebs_ObjectList& list1A, ebs_ObjectList& list2A);
ebs_ObjectArr vfs_classVecs(const ebs_ObjectCollection& sampleSetA);
ebs_ObjectArr vfs_classVecs(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA);
void vfs_classViews(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA, ebs_ObjectArr& classArrA);
ets_FloatVecArr vfs_classMeans(const ebs_ObjectCollection& sampleSetA);
ets_FloatVecArr vfs_classMeans(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA);
ets_FloatVecArr vfs_classDiffs(const ebs_ObjectCollection& sampleSetA);
ets_FloatVecArr vfs_sampleVecs(const ebs_ObjectCollection& sampleSetA, int32 lengthA);
void vfs_normalizeSamples(ebs_ObjectCollection& sampleSetA);
void vfs_mapSamples(ebs_ObjectCollection& sampleSetA, const ets_VectorMap& mapA);

// Sample iA of the set, the feature vector of a sample (both checked).
const ebs_ObjectSet& vfs_sample(const ebs_ObjectCollection& sampleSetA, int32 iA);
ebs_ObjectSet& vfs_sample(ebs_ObjectCollection& sampleSetA, int32 iA);
const ets_FloatVec& vfs_sampleVec(const ebs_ObjectSet& sampleA);
ets_FloatVec& vfs_sampleVec(ebs_ObjectSet& sampleA);

#endif  // KERNEL_COMMON_SRC_FEATURESPACE_SAMPLESET_H_
