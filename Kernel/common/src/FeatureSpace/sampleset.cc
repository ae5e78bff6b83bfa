#include "Kernel/common/src/FeatureSpace/sampleset.h"

#include <cmath>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"

namespace {

// The groups of equal class id: the ascending permutation and where each
// group starts in it (one more entry, the end).
struct Groups {
  ebs_IntArr order;
  std::vector<int32> starts;
};

// The walk reads the first sorted id before the count: without ids it would
// be read past.
Groups groupsOf(const ebs_IntArr& idArrA, const char* signatureA) {
  if (idArrA.size() == 0) throw ert_Error("%s:\nno samples", signatureA);
  ebs_IntArr sorted;
  Groups groups;
  groups.order = sorted.sortWithIndex(idArrA, 0);
  for (int32 k = 0; k < sorted.size(); ++k) {
    if (k == 0 || sorted[k] != sorted[k - 1]) groups.starts.push_back(k);
  }
  groups.starts.push_back(sorted.size());
  return groups;
}

// The vectors of the samples (checked once, before anything is built).
std::vector<const ets_FloatVec*> vecsOf(const ebs_ObjectCollection& sampleSetA) {
  std::vector<const ets_FloatVec*> vecs;
  for (int32 i = 0; i < sampleSetA.size(); ++i) vecs.push_back(&vfs_sampleVec(vfs_sample(sampleSetA, i)));
  return vecs;
}

std::vector<const ets_FloatVec*> vecsOf(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA,
                                        const char* signatureA) {
  // Id i names vector i: vectors beyond the last id are taken and never
  // read, ids beyond the last vector would be read past it.
  if (idArrA.size() > vecArrA.size()) {
    throw ert_Error("%s:\n%i ids for %i vectors", signatureA, idArrA.size(), vecArrA.size());
  }
  std::vector<const ets_FloatVec*> vecs;
  for (int32 i = 0; i < idArrA.size(); ++i) vecs.push_back(&vecArrA[i]);
  return vecs;
}

ebs_ObjectArr classVecsOf(const std::vector<const ets_FloatVec*>& vecsA, const ebs_IntArr& idArrA,
                          const char* signatureA) {
  const Groups groups = groupsOf(idArrA, signatureA);
  ebs_ObjectArr result;
  for (size_t g = 0; g + 1 < groups.starts.size(); ++g) {
    const int32 first = groups.starts[g];
    ets_FloatVecArr arr(groups.starts[g + 1] - first);
    for (int32 b = 0; b < arr.size(); ++b) arr[b] = *vecsA[static_cast<size_t>(groups.order[first + b])];
    result.pushBack(arr);
  }
  return result;
}

ets_FloatVec meanOf(const ets_FloatVecArr& classA) {
  ets_FloatVec mean = classA[0];
  for (int32 b = 1; b < classA.size(); ++b) mean += classA[b];
  mean *= static_cast<float>(1.0 / classA.size());
  vfs_internal::meanBeyondFloat(mean, classA);
  return mean;
}

ets_FloatVecArr classMeansOf(const ebs_ObjectArr& classesA) {
  ets_FloatVecArr means(classesA.size());
  for (int32 c = 0; c < classesA.size(); ++c) {
    means[c] = meanOf(static_cast<const ets_FloatVecArr&>(classesA.object(c)));
  }
  return means;
}

const ebs_Object* entryOf(const ebs_ObjectSet& sampleA, int32 idA) {
  return sampleA.contains(idA) ? &sampleA.object(idA) : nullptr;
}

}  // namespace

const ebs_ObjectSet& vfs_sample(const ebs_ObjectCollection& sampleSetA, int32 iA) {
  const ebs_ObjectSet* sample = dynamic_cast<const ebs_ObjectSet*>(&sampleSetA.object(iA));
  // Another class would be downcast.
  if (sample == nullptr) throw ert_Error("sample set:\nelement %i holds no ebs_ObjectSet", iA);
  return *sample;
}

ebs_ObjectSet& vfs_sample(ebs_ObjectCollection& sampleSetA, int32 iA) {
  ebs_ObjectSet* sample = dynamic_cast<ebs_ObjectSet*>(&sampleSetA.object(iA));
  if (sample == nullptr) throw ert_Error("sample set:\nelement %i holds no ebs_ObjectSet", iA);
  return *sample;
}

const ets_FloatVec& vfs_sampleVec(const ebs_ObjectSet& sampleA) {
  const ets_FloatVec* vec = dynamic_cast<const ets_FloatVec*>(&sampleA.object(vfs_FEATURE));
  // Another class would be downcast.
  if (vec == nullptr) throw ert_Error("sample set:\nthe feature entry of a sample holds no ets_FloatVec");
  return *vec;
}

ets_FloatVec& vfs_sampleVec(ebs_ObjectSet& sampleA) {
  ets_FloatVec* vec = dynamic_cast<ets_FloatVec*>(&sampleA.object(vfs_FEATURE));
  if (vec == nullptr) throw ert_Error("sample set:\nthe feature entry of a sample holds no ets_FloatVec");
  return *vec;
}

int32 vfs_fileId(const ebs_String& fileNameA) {
  std::string name(fileNameA.cStr());
  const size_t slash = name.find_last_of("/\\:");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  size_t k = 0;
  while (k < name.size() && name[k] >= '0' && name[k] <= '9') ++k;
  if (k < 3) return 0;
  if (k > 6) k = 6;
  int32 value = 0;
  for (size_t i = 0; i < k; ++i) value = value * 10 + (name[i] - '0');
  return value;
}

ebs_String vfs_idString(const ebs_String& fileNameA) {
  const std::string name(fileNameA.cStr());
  const size_t p = name.find("$ID");
  if (p != std::string::npos) {
    const size_t q = name.find("$ID", p + 3);
    if (q != std::string::npos) return ebs_String(name.substr(p + 3, q - p - 3).c_str());
  }
  return vfs_idString(vfs_fileId(fileNameA));
}

ebs_String vfs_idString(int32 idA) { return ebs_String("%i", idA); }

ebs_String vfs_sampleIdString(const ebs_ObjectSet& sampleA, bool nameFirstA) {
  const ebs_StringObj* name = dynamic_cast<const ebs_StringObj*>(entryOf(sampleA, vfs_ID_NAME));
  const ebs_IntObj* id = dynamic_cast<const ebs_IntObj*>(entryOf(sampleA, vfs_CLASS_ID));
  const ebs_StringObj* file = dynamic_cast<const ebs_StringObj*>(entryOf(sampleA, vfs_FILE_NAME));
  if (nameFirstA && name != nullptr) return name->value;
  if (id != nullptr) return vfs_idString(id->value);
  if (name != nullptr) return name->value;
  if (file != nullptr) return vfs_idString(file->value);
  return ebs_String();
}

ebs_StringArr vfs_sampleIdStrings(const ebs_ObjectCollection& sampleSetA, bool nameFirstA) {
  ebs_StringArr result;
  result.size(sampleSetA.size());
  for (int32 i = 0; i < sampleSetA.size(); ++i) result[i] = vfs_sampleIdString(vfs_sample(sampleSetA, i), nameFirstA);
  return result;
}

int32 vfs_sampleId(const ebs_ObjectSet& sampleA) {
  if (const ebs_IntObj* id = dynamic_cast<const ebs_IntObj*>(entryOf(sampleA, vfs_CLASS_ID))) return id->value;
  if (const ebs_StringObj* file = dynamic_cast<const ebs_StringObj*>(entryOf(sampleA, vfs_FILE_NAME))) {
    return vfs_fileId(file->value);
  }
  return -1;
}

ebs_IntArr vfs_sampleIds(const ebs_ObjectCollection& sampleSetA) {
  ebs_IntArr ids;
  ids.size(sampleSetA.size());
  for (int32 i = 0; i < sampleSetA.size(); ++i) ids[i] = vfs_sampleId(vfs_sample(sampleSetA, i));
  return ids;
}

ebs_IntArr vfs_classIndices(const ebs_IntArr& idArrA) {
  const Groups groups = groupsOf(idArrA, "ebs_IntArr vfs_classIndices( const ebs_IntArr& idArrA )");
  ebs_IntArr result;
  result.size(idArrA.size());
  for (size_t g = 0; g + 1 < groups.starts.size(); ++g) {
    for (int32 k = groups.starts[g]; k < groups.starts[g + 1]; ++k) result[groups.order[k]] = static_cast<int32>(g);
  }
  return result;
}

void vfs_splitClasses(const ebs_ObjectCollection& sampleSetA, ebs_ObjectList& list1A, ebs_ObjectList& list2A) {
  const ebs_IntArr ids = vfs_sampleIds(sampleSetA);
  const Groups groups = groupsOf(ids,
                                 "void vfs_splitClasses( const ebs_ObjectCollection& sampleSetA, "
                                 "ebs_ObjectList& list1A, ebs_ObjectList& list2A )");
  // A list that is the sample set itself was emptied before its samples
  // were read: the set lost them all and the split failed. The samples are
  // held here before either list is emptied.
  std::vector<ebs_ObjectPtr> samples;
  for (int32 i = 0; i < sampleSetA.size(); ++i) samples.push_back(sampleSetA.objectPtr(i));
  list1A.free();
  list2A.free();
  for (size_t g = 0; g + 1 < groups.starts.size(); ++g) {
    ebs_ObjectList& target = g % 2 == 0 ? list1A : list2A;
    for (int32 k = groups.starts[g]; k < groups.starts[g + 1]; ++k) {
      target.append().assign(*samples[static_cast<size_t>(groups.order[k])]);
    }
  }
}

ebs_ObjectArr vfs_classVecs(const ebs_ObjectCollection& sampleSetA) {
  return classVecsOf(vecsOf(sampleSetA), vfs_sampleIds(sampleSetA),
                     "ebs_ObjectArr vfs_classVecs( const ebs_ObjectCollection& sampleSetA )");
}

ebs_ObjectArr vfs_classVecs(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA) {
  static const char* const kSignature =
      "ebs_ObjectArr vfs_classVecs( const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA )";
  return classVecsOf(vecsOf(vecArrA, idArrA, kSignature), idArrA, kSignature);
}

void vfs_classViews(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA, ebs_ObjectArr& classArrA) {
  static const char* const kSignature =
      "void vfs_classViews( const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA, ebs_ObjectArr& classArrA )";
  const std::vector<const ets_FloatVec*> vecs = vecsOf(vecArrA, idArrA, kSignature);
  // A source that is one of classArrA's own elements was released when
  // classArrA took the views, which then referred to freed storage: such a
  // source is grouped into copies instead.
  for (int32 k = 0; k < classArrA.size(); ++k) {
    if (classArrA.objectPtr(k).get() == &vecArrA) {
      classArrA.copyFrom(classVecsOf(vecs, idArrA, kSignature), 1);
      return;
    }
  }
  const Groups groups = groupsOf(idArrA, kSignature);
  // Each element views its source vector's storage (no copy): the class
  // arrays hold as long as vecArrA lives unchanged. They are taken into
  // classArrA as made, never cloned, which would copy the data.
  ebs_ObjectArr views;
  for (size_t g = 0; g + 1 < groups.starts.size(); ++g) {
    const int32 first = groups.starts[g];
    ets_FloatVecArr* arr = new ets_FloatVecArr(groups.starts[g + 1] - first);
    ebs_ObjectPtr held;
    held.adopt(arr);
    for (int32 b = 0; b < arr->size(); ++b) {
      const ets_FloatVec& source = *vecs[static_cast<size_t>(groups.order[first + b])];
      vfs_internal::viewOf((*arr)[b], source, 0, source.size());
    }
    views.grow() = held;
  }
  classArrA.copyFrom(views, 1);
}

ets_FloatVecArr vfs_classMeans(const ebs_ObjectCollection& sampleSetA) {
  return classMeansOf(classVecsOf(vecsOf(sampleSetA), vfs_sampleIds(sampleSetA),
                                  "ets_FloatVecArr vfs_classMeans( const ebs_ObjectCollection& sampleSetA )"));
}

ets_FloatVecArr vfs_classMeans(const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA) {
  static const char* const kSignature =
      "ets_FloatVecArr vfs_classMeans( const ets_FloatVecArr& vecArrA, const ebs_IntArr& idArrA )";
  return classMeansOf(classVecsOf(vecsOf(vecArrA, idArrA, kSignature), idArrA, kSignature));
}

ets_FloatVecArr vfs_classDiffs(const ebs_ObjectCollection& sampleSetA) {
  const ebs_ObjectArr classes = classVecsOf(vecsOf(sampleSetA), vfs_sampleIds(sampleSetA),
                                            "ets_FloatVecArr vfs_classDiffs( const ebs_ObjectCollection& sampleSetA )");
  ets_FloatVecArr result(sampleSetA.size());
  int32 i = 0;
  for (int32 c = 0; c < classes.size(); ++c) {
    const ets_FloatVecArr& arr = static_cast<const ets_FloatVecArr&>(classes.object(c));
    const ets_FloatVec mean = meanOf(arr);
    for (int32 b = 0; b < arr.size(); ++b) result[i++] = arr[b] - mean;
  }
  return result;
}

ets_FloatVecArr vfs_sampleVecs(const ebs_ObjectCollection& sampleSetA, int32 lengthA) {
  const std::vector<const ets_FloatVec*> vecs = vecsOf(sampleSetA);
  ets_FloatVecArr result(static_cast<int32>(vecs.size()));
  for (int32 i = 0; i < result.size(); ++i) {
    const ets_FloatVec& v = *vecs[static_cast<size_t>(i)];
    if (lengthA == -1) {
      result[i] = v;
    } else {
      result[i] = ets_FloatVec(v, lengthA < 0 ? 0 : lengthA, 0);
    }
  }
  return result;
}

void vfs_normalizeSamples(ebs_ObjectCollection& sampleSetA) {
  for (int32 i = 0; i < sampleSetA.size(); ++i) vfs_sampleVec(vfs_sample(sampleSetA, i)).normalize();
}

void vfs_mapSamples(ebs_ObjectCollection& sampleSetA, const ets_VectorMap& mapA) {
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    ets_FloatVec& v = vfs_sampleVec(vfs_sample(sampleSetA, i));
    v = mapA.map(v);
  }
}
