// The object containers' bulk copies: an array's and a list's assignment
// (clones) and shared copy (mode 1) of another of their kind, into a target
// that holds nothing yet and into one that holds other objects.
#include <benchmark/benchmark.h>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"

namespace {

ebs_ObjectArr filledArr(int32 nA, int32 firstA) {
  ebs_init();
  ebs_ObjectArr arr;
  arr.size(nA);
  for (int32 i = 0; i < nA; ++i) arr.data[i].assign(ebs_IntObj(firstA + i));
  return arr;
}

ebs_ObjectList filledList(int32 nA, int32 firstA) {
  ebs_init();
  ebs_ObjectList list;
  for (int32 i = 0; i < nA; ++i) list.append().assign(ebs_IntObj(firstA + i));
  return list;
}

// Arg 0: elements; arg 1: 0 for a target that holds nothing, 1 for one that
// holds as many other objects.
template <class Container, class Fill, class Copy>
void copyBench(benchmark::State& stateA, Fill fillA, Copy copyA) {
  const int32 n = static_cast<int32>(stateA.range(0));
  const bool full = stateA.range(1) != 0;
  Container source = fillA(n, 0);
  Container before = fillA(full ? n : 0, n);
  for (auto _ : stateA) {
    stateA.PauseTiming();
    Container* target = new Container();
    target->copyFrom(before, 1);
    stateA.ResumeTiming();
    copyA(*target, source);
    benchmark::DoNotOptimize(target);
    stateA.PauseTiming();
    delete target;
    stateA.ResumeTiming();
  }
}

void BM_ObjectArrAssign(benchmark::State& state) {
  copyBench<ebs_ObjectArr>(state, filledArr, [](ebs_ObjectArr& t, const ebs_ObjectArr& s) { t = s; });
}
BENCHMARK(BM_ObjectArrAssign)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectArrShare(benchmark::State& state) {
  copyBench<ebs_ObjectArr>(state, filledArr, [](ebs_ObjectArr& t, const ebs_ObjectArr& s) { t.copyFrom(s, 1); });
}
BENCHMARK(BM_ObjectArrShare)->Args({160000, 0})->Args({160000, 1});

void BM_ObjectListAssign(benchmark::State& state) {
  copyBench<ebs_ObjectList>(state, filledList, [](ebs_ObjectList& t, const ebs_ObjectList& s) { t = s; });
}
BENCHMARK(BM_ObjectListAssign)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectListShare(benchmark::State& state) {
  copyBench<ebs_ObjectList>(state, filledList, [](ebs_ObjectList& t, const ebs_ObjectList& s) { t.copyFrom(s, 1); });
}
BENCHMARK(BM_ObjectListShare)->Args({160000, 0})->Args({160000, 1});

}  // namespace
