// The arrays of 2-D and 3-D float vectors (landmarks, polygon corners,
// positions with their scale as third component): ets_Float2DVecArr (base
// of the float polygon) and ets_Float3DVecArr. Elements by value in the
// ert_TmplArr block, sized by its rule (a reallocation keeps no contents);
// pushBack doubles the block and keeps the elements. Objects without
// version: text "size = n ( ( 1, 2 ), ( 3, 4 ) )" (the 3-D array ends with a
// line break), binary the count and the raw components. A negative or
// impossible stored count, and selection indices outside the source, are
// refused before any change. The virtual equality compares class numbers;
// operator==( array ) the elements within the vectors' tolerance.
#ifndef KERNEL_COMMON_SRC_TENSOR_FLOATPOINTARR_H_
#define KERNEL_COMMON_SRC_TENSOR_FLOATPOINTARR_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

struct ets_Float2DVecArrTraits {
  typedef ets_Float2DVec Elem;
  static const uint32 kClassId = ets_CID_Float2DVecArr;
  static constexpr const char* kName = "ets_Float2DVecArr";
  static constexpr const char* kSizeLabel = "size = ";
  static constexpr const char* kEnd = " )";
  static const int32 kBinarySize = 8;
};

struct ets_Float3DVecArrTraits {
  typedef ets_Float3DVec Elem;
  static const uint32 kClassId = ets_CID_Float3DVecArr;
  static constexpr const char* kName = "ets_Float3DVecArr";
  static constexpr const char* kSizeLabel = "size =";
  static constexpr const char* kEnd = " )\n";
  static const int32 kBinarySize = 12;
};

// The code the two arrays share; each class below names its traits and the
// classes its object assignment accepts.
template <class Traits>
class ets_FloatPointArrOf : public ert_TmplArr<typename Traits::Elem>, public ebs_Object {
 public:
  typedef typename Traits::Elem Elem;
  typedef ert_TmplArr<Elem> Arr;

  ets_FloatPointArrOf() {}
  ets_FloatPointArrOf(const ets_FloatPointArrOf& arrA) : ert_RefCounted(), Arr(), ebs_Object() { Arr::operator=(arrA); }
  ~ets_FloatPointArrOf() override {}

  ets_FloatPointArrOf& operator=(const ets_FloatPointArrOf& arrA) {
    Arr::operator=(arrA);
    return *this;
  }
  using ebs_Object::operator==;
  bool operator==(const ets_FloatPointArrOf& arrA) const {
    if (this->size() != arrA.size()) return false;
    for (int32 i = 0; i < this->size(); ++i) {
      if (!(this->data[i] == arrA.data[i])) return false;
    }
    return true;
  }
  const ebs_ClassId& classId() const override { return ets_classIdOf(Traits::kClassId); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }

  // Element i becomes srcA[indexArrA[i]]; indices may repeat, srcA may be
  // this array; an index outside srcA raises ert_RangeError.
  ets_FloatPointArrOf& subArr(const ets_FloatPointArrOf& srcA, const ebs_IntArr& indexArrA);
  void pushBack(const Elem& vecA);

 protected:
  // The refusal of the object assignment, naming objectA's class.
  [[noreturn]] static void cannotConvert(const ebs_Object& objectA);
};

extern template class ets_FloatPointArrOf<ets_Float2DVecArrTraits>;
extern template class ets_FloatPointArrOf<ets_Float3DVecArrTraits>;

class ets_Float3DVecArr;

class ets_Float2DVecArr : public ets_FloatPointArrOf<ets_Float2DVecArrTraits> {
 public:
  ets_Float2DVecArr() {}
  ets_Float2DVecArr(const ets_Float2DVecArr& arrA) = default;
  explicit ets_Float2DVecArr(const ebs_Object& objectA) { operator=(objectA); }
  explicit ets_Float2DVecArr(const ets_Float3DVecArr& arrA);
  explicit ets_Float2DVecArr(const ets_Int2DVecArr& arrA) { operator=(static_cast<const ert_TmplArr<ets_Int2DVec>&>(arrA)); }
  ~ets_Float2DVecArr() override {}

  ets_Float2DVecArr& operator=(const ets_Float2DVecArr& arrA) = default;
  // Accepts the own class (polygons included), the integer 2-D arrays
  // (converted) and the 3-D arrays (z dropped).
  ebs_Object& operator=(const ebs_Object& objectA) override;
  Arr& operator=(const ert_TmplArr<ets_Int2DVec>& arrA);
  Arr& operator=(const ert_TmplArr<ets_Float3DVec>& arrA);
};

class ets_Float3DVecArr : public ets_FloatPointArrOf<ets_Float3DVecArrTraits> {
 public:
  ets_Float3DVecArr() {}
  ets_Float3DVecArr(const ets_Float3DVecArr& arrA) = default;
  explicit ets_Float3DVecArr(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_Float3DVecArr() override {}

  ets_Float3DVecArr& operator=(const ets_Float3DVecArr& arrA) = default;
  // Accepts the own class (and derived ones) only.
  ebs_Object& operator=(const ebs_Object& objectA) override;

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);
};

#endif  // KERNEL_COMMON_SRC_TENSOR_FLOATPOINTARR_H_
