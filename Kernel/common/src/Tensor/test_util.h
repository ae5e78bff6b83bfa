// Helpers shared by the tensor tests: a value's or object's stream bytes and
// reading one back from given text or bytes, float vectors, matrices, sparse
// matrices, index lists and polygons from lists, a 3D vector comparison, a
// doubling vector map and a warning recorder.
#ifndef KERNEL_COMMON_SRC_TENSOR_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_TENSOR_TEST_UTIL_H_

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vec3d.h"
#include "Kernel/common/src/Tensor/vectormap.h"

namespace ets_test {

using fa_test::errorOf;

const float kPi = static_cast<float>(M_PI);
const float kNaN = std::numeric_limits<float>::quiet_NaN();

template <class Value>
std::string streamOf(const Value& valueA, esm_IOType typeA = esm_IO_ASCII) {
  return fa_test::formOf(valueA, typeA);
}

// Reads valueA from the bytes in the given mode; the stream must be used up
// for a text form only up to what the reader takes.
template <class Value>
void readFrom(Value& valueA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  valueA.read(in);
}

// A float vector of the given elements, and back.
inline ets_FloatVec vec(std::vector<float> valuesA) {
  ets_FloatVec v;
  v.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) v[static_cast<int32>(i)] = valuesA[i];
  return v;
}

inline std::vector<float> values(const ets_FloatVec& vA) { return std::vector<float>(vA.data, vA.data + vA.size()); }

// A float matrix of the given rows, and back (any vector array).
inline ets_FloatMat mat(const std::vector<std::vector<float>>& rowsA) {
  ets_FloatMat m;
  m.ets_FloatVecArr::size(static_cast<int32>(rowsA.size()));
  for (size_t i = 0; i < rowsA.size(); ++i) m[static_cast<int32>(i)] = vec(rowsA[i]);
  return m;
}

inline std::vector<std::vector<float>> rows(const ets_FloatVecArr& mA) {
  std::vector<std::vector<float>> result;
  for (int32 i = 0; i < mA.size(); ++i) result.push_back(values(mA[i]));
  return result;
}

// A sparse matrix of the given rows.
inline ets_SparseMat sparse(const std::vector<std::vector<float>>& rowsA) {
  ets_SparseMat m;
  m = mat(rowsA);
  return m;
}

// Each coordinate of aA within tolA of bA's.
inline void expectNear(const ets_Float3DVec& aA, const ets_Float3DVec& bA, double tolA) {
  EXPECT_NEAR(aA.x, bA.x, tolA) << streamOf(aA);
  EXPECT_NEAR(aA.y, bA.y, tolA) << streamOf(aA);
  EXPECT_NEAR(aA.z, bA.z, tolA) << streamOf(aA);
}

// An index list of the given entries.
inline ebs_IntArr indexArr(std::vector<int32> valuesA) {
  ebs_IntArr a;
  a.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) a[static_cast<int32>(i)] = valuesA[i];
  return a;
}

// A polygon (or point array) of the given vertices, in order.
template <class Polygon, class Vec = typename Polygon::Elem>
Polygon polygonOf(std::initializer_list<Vec> pointsA) {
  Polygon polygon;
  for (const Vec& p : pointsA) polygon.pushBack(p);
  return polygon;
}

// A concrete vector map: doubles each element.
class Doubler : public ets_VectorMap {
 public:
  using ets_VectorMap::map;
  const ets_VectorMap& map(const ets_FloatVec& inVecA, ets_FloatVec& outVecA) const override {
    outVecA = inVecA * 2.0f;
    return *this;
  }
};

// Records the warnings issued while it lives.
class WarningLog {
 public:
  WarningLog() { old_ = ert_setWarningHook([](const char* textA) { log().push_back(textA); }); }
  ~WarningLog() {
    ert_setWarningHook(old_);
    log().clear();
  }
  static std::vector<std::string>& log() {
    static std::vector<std::string> texts;
    return texts;
  }

 private:
  ert_HookFPtr old_;
};

class TensorTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ets_init(); }
};

}  // namespace ets_test

#endif  // KERNEL_COMMON_SRC_TENSOR_TEST_UTIL_H_
