// Helpers shared by the graph tests: a fixture that initialises the Graph
// library (and the Graphics library, whose surfaces the drawing tests
// clone), small graph builders and stream forms.
#ifndef KERNEL_COMMON_SRC_GRAPH_TESTING_GRAPH_TEST_UTIL_H_
#define KERNEL_COMMON_SRC_GRAPH_TESTING_GRAPH_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/rawgraph.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace egp_test {

using fa_test::errorOf;
using fa_test::formOf;

class GraphTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    egp_init();
    egr_init();
  }
};

// Nodes with the given ids (in order), then the given edges through addEdge.
inline void build(egp_RawGraph& graphA, std::initializer_list<int32> idsA,
                  std::initializer_list<std::pair<int32, int32>> edgesA = {}) {
  graphA.numberOfNodes(static_cast<int32>(idsA.size()));
  int32 i = 0;
  for (int32 id : idsA) graphA.node(i++).id = id;
  for (const auto& e : edgesA) graphA.addEdge(e.first, e.second);
}

// The edges as "a-b a-b ..." in edge order.
inline std::string edgesOf(const egp_RawGraph& graphA) {
  std::string text;
  for (int32 i = 0; i < graphA.numberOfEdges(); ++i) {
    if (!text.empty()) text += ' ';
    text += std::to_string(graphA.edge(i).index1) + "-" + std::to_string(graphA.edge(i).index2);
  }
  return text;
}

// The node ids as "a b ..." in node order.
inline std::string idsOf(const egp_RawGraph& graphA) {
  std::string text;
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    if (!text.empty()) text += ' ';
    text += std::to_string(graphA.node(i).id);
  }
  return text;
}

inline ebs_IntArr intArr(std::initializer_list<int32> valuesA) {
  ebs_IntArr arr;
  for (int32 v : valuesA) arr.pushBack(v);
  return arr;
}

template <class Object>
void readFrom(Object& objectA, const std::string& bytesA, esm_IOType typeA = esm_IO_ASCII) {
  static const char kNothing = 0;
  esm_InMemStream in(bytesA.empty() ? &kNothing : bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

// Every warning raised while the object lives, joined by line feeds.
class WarningCatcher {
 public:
  WarningCatcher() { previous_ = ert_setWarningHook(&WarningCatcher::hook); text() = ""; }
  ~WarningCatcher() { ert_setWarningHook(previous_); }
  static std::string& text() {
    static std::string caught;
    return caught;
  }

 private:
  static void hook(const char* textA) { text() += std::string(textA) + "\n"; }
  ert_HookFPtr previous_;
};

}  // namespace egp_test

#endif  // KERNEL_COMMON_SRC_GRAPH_TESTING_GRAPH_TEST_UTIL_H_
