// ege_Cluster2DArr and ege_Cluster3DArr: storable arrays of clusters held by
// value, so that sets of clusters travel inside object files and are built
// by class id. One design for both (ege_ClusterArrOf). Sized by the array
// rule (a reallocation keeps no clusters; free keeps everything). Copies
// (typed and object assignment, copy constructor, clone) copy the clusters.
// Readers check the stored count against the bytes left before anything is
// allocated (on a stream of unknown length the array grows with the clusters
// read) and refuse versions above 1.00. Text form: "<class> version = 1.00",
// "size = n ( c0, c1 )". One thread at a time.
#ifndef KERNEL_COMMON_SRC_GEOMETRY_CLUSTERARR_H_
#define KERNEL_COMMON_SRC_GEOMETRY_CLUSTERARR_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Geometry/geometryptr.h"

struct ege_Cluster2DArrTraits {
  typedef ege_Cluster2D Element;
  static const uint32 kClassId = ege_CID_Cluster2DArr;
  static constexpr const char* kName = "ege_Cluster2DArr";
  // Tag, version and count of the smallest stored element.
  static const int32 kMinElementBytes = 14;
};

struct ege_Cluster3DArrTraits {
  typedef ege_Cluster3D Element;
  static const uint32 kClassId = ege_CID_Cluster3DArr;
  static constexpr const char* kName = "ege_Cluster3DArr";
  static const int32 kMinElementBytes = 18;
};

template <class Traits>
class ege_ClusterArrOf : public ert_TmplArr<typename Traits::Element>, public ebs_Object {
 public:
  typedef typename Traits::Element Element;
  typedef ert_TmplArr<Element> Arr;

  ege_ClusterArrOf() {}
  explicit ege_ClusterArrOf(int32 sizeA) { Arr::size(sizeA); }
  ege_ClusterArrOf(const ege_ClusterArrOf& arrA) : ert_RefCounted(), Arr(), ebs_Object() { operator=(arrA); }
  ~ege_ClusterArrOf() override {}

  virtual ege_ClusterArrOf& operator=(const ege_ClusterArrOf& arrA);
  // An array of this class (or derived); other classes raise, nothing changes.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Same class family, same size and every cluster equal.
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override { return ege_classIdOf(Traits::kClassId); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A failed read keeps what was read up to the failure.
  esm_InStream& read(esm_InStream& inA) override;
  // Keeps the clusters and the block, as stored callers expect.
  void free() override {}

  using Arr::size;

 private:
  // Appends a copy while a stream of unknown length is read, doubling the block.
  void append(const Element& clusterA);
};

extern template class ege_ClusterArrOf<ege_Cluster2DArrTraits>;
extern template class ege_ClusterArrOf<ege_Cluster3DArrTraits>;

class ege_Cluster2DArr : public ege_ClusterArrOf<ege_Cluster2DArrTraits> {
 public:
  ege_Cluster2DArr() {}
  explicit ege_Cluster2DArr(int32 sizeA) : ege_ClusterArrOf(sizeA) {}
  explicit ege_Cluster2DArr(const ebs_Object& objectA) { operator=(objectA); }
  ege_Cluster2DArr(const ege_Cluster2DArr& arrA) = default;
  ~ege_Cluster2DArr() override {}
  using ege_ClusterArrOf::operator=;
  ege_Cluster2DArr& operator=(const ege_Cluster2DArr& arrA) {
    ege_ClusterArrOf::operator=(arrA);
    return *this;
  }
};

class ege_Cluster3DArr : public ege_ClusterArrOf<ege_Cluster3DArrTraits> {
 public:
  ege_Cluster3DArr() {}
  explicit ege_Cluster3DArr(int32 sizeA) : ege_ClusterArrOf(sizeA) {}
  explicit ege_Cluster3DArr(const ebs_Object& objectA) { operator=(objectA); }
  ege_Cluster3DArr(const ege_Cluster3DArr& arrA) = default;
  ~ege_Cluster3DArr() override {}
  using ege_ClusterArrOf::operator=;
  ege_Cluster3DArr& operator=(const ege_Cluster3DArr& arrA) {
    ege_ClusterArrOf::operator=(arrA);
    return *this;
  }
};

// Both read the class the stream's tag names.
typedef ege_GeometryPtr<ege_Cluster2DArr, ege_CID_Cluster2DArr, true, true> ege_Cluster2DArrPtr;
typedef ege_GeometryPtr<ege_Cluster3DArr, ege_CID_Cluster3DArr, true, true> ege_Cluster3DArrPtr;

#endif  // KERNEL_COMMON_SRC_GEOMETRY_CLUSTERARR_H_
