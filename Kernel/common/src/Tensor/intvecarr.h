// The arrays of integer vectors: ets_Int2DVecArr (base of the integer
// polygon) and ets_Int3DVecArr. Elements by value in the ert_TmplArr block,
// sized by its rule (a reallocation keeps no contents). Objects of the
// library without version: text "size = n ( ( 1, 2 ), ( 3, 4 ) )", binary
// the count and the raw components. The readers also take the older forms
// without tag ("Int2DVec array size = ..." in text, four zero bytes in
// place of the tag in binary); a negative or impossible count is a parse
// error before anything is allocated. Assignment through the object
// interface accepts the own class (and derived ones) only; the virtual
// equality compares class numbers, operator==( array ) the elements.
#ifndef KERNEL_COMMON_SRC_TENSOR_INTVECARR_H_
#define KERNEL_COMMON_SRC_TENSOR_INTVECARR_H_

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Tensor/int3dvec.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

class ets_Float2DVecArr;
class ets_Float3DVecArr;

struct ets_Int2DVecArrTraits {
  typedef ets_Int2DVec Elem;
  typedef ets_Float2DVec FloatElem;
  static const uint32 kClassId = ets_CID_Int2DVecArr;
  static constexpr const char* kName = "ets_Int2DVecArr";
  static constexpr const char* kOldWord = "Int2DVec";
  static constexpr const char* kOldLabel = "Int2DVec array size = ";
  static const int32 kBinarySize = 8;
  static bool same(const Elem& aA, const Elem& bA) { return aA.x == bA.x && aA.y == bA.y; }
};

struct ets_Int3DVecArrTraits {
  typedef ets_Int3DVec Elem;
  typedef ets_Float3DVec FloatElem;
  static const uint32 kClassId = ets_CID_Int3DVecArr;
  static constexpr const char* kName = "ets_Int3DVecArr";
  static constexpr const char* kOldWord = "Int3DVec";
  static constexpr const char* kOldLabel = "Int3DVec array size = ";
  static const int32 kBinarySize = 12;
  static bool same(const Elem& aA, const Elem& bA) { return aA == bA; }
};

// The code the two arrays share; each class below names its traits.
template <class Traits>
class ets_IntVecArrOf : public ert_TmplArr<typename Traits::Elem>, public ebs_Object {
 public:
  typedef typename Traits::Elem Elem;
  typedef typename Traits::FloatElem FloatElem;
  typedef ert_TmplArr<Elem> Arr;

  ets_IntVecArrOf() {}
  ets_IntVecArrOf(const ets_IntVecArrOf& arrA) : ert_RefCounted(), Arr(), ebs_Object() { Arr::operator=(arrA); }
  ~ets_IntVecArrOf() override {}

  ets_IntVecArrOf& operator=(const ets_IntVecArrOf& arrA) {
    Arr::operator=(arrA);
    return *this;
  }
  // Each float component truncated toward zero (NaN 0, saturating).
  Arr& operator=(const ert_TmplArr<FloatElem>& arrA) { return Arr::operator=(arrA); }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    if (!objectA.isA(ets_classIdOf(Traits::kClassId))) {
      throw ert_Error("ebs_Object& %s::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into '%s&'",
                      Traits::kName, objectA.classId().name, Traits::kName);
    }
    Arr::operator=(dynamic_cast<const Arr&>(objectA));
    return *this;
  }
  using ebs_Object::operator==;
  bool operator==(const ets_IntVecArrOf& arrA) const {
    if (this->size() != arrA.size()) return false;
    for (int32 i = 0; i < this->size(); ++i) {
      if (!Traits::same(this->data[i], arrA.data[i])) return false;
    }
    return true;
  }
  const ebs_ClassId& classId() const override { return ets_classIdOf(Traits::kClassId); }
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { Arr::free(); }

  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA);
};

class ets_Int2DVecArr : public ets_IntVecArrOf<ets_Int2DVecArrTraits> {
 public:
  ets_Int2DVecArr() {}
  ets_Int2DVecArr(const ets_Int2DVecArr& arrA) = default;
  explicit ets_Int2DVecArr(const ert_TmplArr<ets_Float2DVec>& arrA) { operator=(arrA); }
  // A float array is an array and an object alike: this overload takes it
  // without the choice between the two others being ambiguous.
  explicit ets_Int2DVecArr(const ets_Float2DVecArr& arrA);
  explicit ets_Int2DVecArr(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_Int2DVecArr() override {}
  using ets_IntVecArrOf::operator=;
  ets_Int2DVecArr& operator=(const ets_Int2DVecArr& arrA) = default;

  // Appends one vector; the capacity doubles (1, 2, 4, ...) when full and
  // the elements are kept whatever fitMemory says.
  void pushBack(const ets_Int2DVec& vecA);
};

class ets_Int3DVecArr : public ets_IntVecArrOf<ets_Int3DVecArrTraits> {
 public:
  ets_Int3DVecArr() {}
  ets_Int3DVecArr(const ets_Int3DVecArr& arrA) = default;
  explicit ets_Int3DVecArr(const ert_TmplArr<ets_Float3DVec>& arrA) { operator=(arrA); }
  explicit ets_Int3DVecArr(const ets_Float3DVecArr& arrA);
  explicit ets_Int3DVecArr(const ebs_Object& objectA) { operator=(objectA); }
  ~ets_Int3DVecArr() override {}
  using ets_IntVecArrOf::operator=;
  ets_Int3DVecArr& operator=(const ets_Int3DVecArr& arrA) = default;
};

extern template class ets_IntVecArrOf<ets_Int2DVecArrTraits>;
extern template class ets_IntVecArrOf<ets_Int3DVecArrTraits>;

#endif  // KERNEL_COMMON_SRC_TENSOR_INTVECARR_H_
