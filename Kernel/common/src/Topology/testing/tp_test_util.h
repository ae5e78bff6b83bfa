// Helpers shared by the face-model library's tests: error texts, stream
// forms and reading, with the library initialised for the suite and the
// empty-array warnings quiet.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_TESTING_TP_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_TESTING_TP_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Topology/mesh.h"
#include "Kernel/common/src/Topology/topologylib.h"

namespace vtp_test {

using fa_test::errorOf;
using fa_test::formOf;

inline std::string err(const std::string& textA) { return "ert_Error " + textA; }

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

inline ebs_IntArr ids(std::initializer_list<int32> valuesA) {
  ebs_IntArr arr;
  for (int32 v : valuesA) arr.append(v);
  return arr;
}

inline ets_FloatVec floats(std::initializer_list<float> valuesA) {
  ets_FloatVec vec;
  vec.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float v : valuesA) vec[i++] = v;
  return vec;
}

// A g x g grid of front-facing triangle pairs, node (i, j) at
// (originA + stepA i, originA + stepA j, zA( i, j )) with id j g + i.
inline vtp_Mesh gridMesh(int32 gA, float originA, float stepA, const std::function<float(int32, int32)>& zA) {
  vtp_Mesh m;
  m.posArr.size(gA * gA);
  m.triagArr.size(2 * (gA - 1) * (gA - 1));
  for (int32 j = 0; j < gA; ++j) {
    for (int32 i = 0; i < gA; ++i) {
      m.posArr[j * gA + i] = ets_Float3DVec(originA + stepA * i, originA + stepA * j, zA(i, j));
      m.idArr.append(j * gA + i);
      m.symMap.append(-1);
    }
  }
  for (int32 j = 0; j + 1 < gA; ++j) {
    for (int32 i = 0; i + 1 < gA; ++i) {
      const int32 a = j * gA + i;
      m.triagArr[2 * (j * (gA - 1) + i)] = ets_Int3DVec(a, a + 1, a + gA + 1);
      m.triagArr[2 * (j * (gA - 1) + i) + 1] = ets_Int3DVec(a, a + gA + 1, a + gA);
    }
  }
  return m;
}

class TopologyTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vtp_init(); }
  void SetUp() override { previous_ = ert_setWarningHook([](const char*) {}); }
  void TearDown() override { ert_setWarningHook(previous_); }

 private:
  ert_HookFPtr previous_ = nullptr;
};

}  // namespace vtp_test

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_TESTING_TP_TEST_UTIL_H_
