// The object containers' bulk copies: an array's and a list's assignment
// (clones) and shared copy (mode 1) of another of their kind, into a target
// that holds nothing yet and into one that holds other objects; and the file
// list's, the id set's and the keyed sets' copies alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectflist.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringlist.h"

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

// The file list's, the id set's and the keyed sets' copies. Arg 0: elements;
// arg 1: 0 for a target that holds nothing, 1 for one that holds as many
// objects of its own (for the keyed sets under the source's keys, which each
// copy then replaces).

void eachOf(int32 nA, int32 firstA, const std::function<void(int32, const ebs_IntObj&)>& putA) {
  ebs_init();
  for (int32 i = 0; i < nA; ++i) putA(i, ebs_IntObj(firstA + i));
}

ebs_ObjectFList filledFList(int32 nA, int32 firstA) { return ebs_ObjectFList(filledList(nA, firstA)); }

ebs_ObjectSet filledIdSet(int32 nA, int32 firstA) {
  ebs_ObjectSet set;
  eachOf(nA, firstA, [&set](int32 iA, const ebs_IntObj& objectA) { set.add(iA, objectA); });
  return set;
}

ebs_String nameOf(int32 iA) {
  char name[16];
  snprintf(name, sizeof name, "k%07d", iA);
  return ebs_String(name);
}

template <class Set, class Key>
void fillKeyed(Set& setA, int32 nA, int32 firstA, Key keyA) {
  eachOf(nA, firstA, [&](int32 iA, const ebs_IntObj& objectA) { setA.set(keyA(iA)).assign(objectA); });
}

ebs_ObjectISet filledISet(int32 nA, int32 firstA) {
  ebs_ObjectISet set;
  fillKeyed(set, nA, firstA, [](int32 iA) { return static_cast<int64>(iA); });
  return set;
}

ebs_ObjectSSet filledSSet(int32 nA, int32 firstA) {
  ebs_ObjectSSet set;
  fillKeyed(set, nA, firstA, nameOf);
  return set;
}

// The target is made (and filled by fillA when arg 1 asks) outside the
// timing, then copyA( target ) timed.
template <class Target, class Fill, class Copy>
void intoBench(benchmark::State& stateA, Fill fillA, Copy copyA) {
  const bool full = stateA.range(1) != 0;
  for (auto _ : stateA) {
    stateA.PauseTiming();
    Target* target = new Target();
    if (full) fillA(*target);
    stateA.ResumeTiming();
    copyA(*target);
    benchmark::DoNotOptimize(target);
    stateA.PauseTiming();
    delete target;
    stateA.ResumeTiming();
  }
}

int32 elements(const benchmark::State& stateA) { return static_cast<int32>(stateA.range(0)); }

void BM_ObjectFListAssign(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectFList source = filledFList(n, 0);
  const ebs_ObjectFList before = filledFList(n, n);
  intoBench<ebs_ObjectFList>(state, [&](ebs_ObjectFList& t) { t = before; }, [&](ebs_ObjectFList& t) { t = source; });
}
BENCHMARK(BM_ObjectFListAssign)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectFListFromList(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectList source = filledList(n, 0);
  const ebs_ObjectFList before = filledFList(n, n);
  intoBench<ebs_ObjectFList>(state, [&](ebs_ObjectFList& t) { t = before; }, [&](ebs_ObjectFList& t) { t = source; });
}
BENCHMARK(BM_ObjectFListFromList)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectFListFromNames(benchmark::State& state) {
  const int32 n = elements(state);
  ebs_StringList source;
  for (int32 i = 0; i < n; ++i) source.append(nameOf(i));
  const ebs_ObjectFList before = filledFList(n, n);
  intoBench<ebs_ObjectFList>(state, [&](ebs_ObjectFList& t) { t = before; }, [&](ebs_ObjectFList& t) { t = source; });
}
BENCHMARK(BM_ObjectFListFromNames)->Args({10000, 0})->Args({10000, 1});

// Into a target of as many numbers, copied into in place.
void BM_ObjectFListCopy(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectFList source = filledFList(n, 0);
  const ebs_ObjectFList before = filledFList(n, n);
  intoBench<ebs_ObjectFList>(state, [&](ebs_ObjectFList& t) { t = before; }, [&](ebs_ObjectFList& t) { t.copy(source); });
}
BENCHMARK(BM_ObjectFListCopy)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectFListShare(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectFList source = filledFList(n, 0);
  const ebs_ObjectFList before = filledFList(n, n);
  intoBench<ebs_ObjectFList>(state, [&](ebs_ObjectFList& t) { t = before; }, [&](ebs_ObjectFList& t) { t.copyFrom(source); });
}
BENCHMARK(BM_ObjectFListShare)->Args({160000, 0})->Args({160000, 1});

void BM_ObjectFListShareArr(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectArr source = filledArr(n, 0);
  const ebs_ObjectFList before = filledFList(n, n);
  intoBench<ebs_ObjectFList>(state, [&](ebs_ObjectFList& t) { t = before; }, [&](ebs_ObjectFList& t) { t.copyFrom(source); });
}
BENCHMARK(BM_ObjectFListShareArr)->Args({160000, 0})->Args({160000, 1});

void BM_ObjectArrPushBackAll(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectList source = filledList(n, 0);
  const ebs_ObjectArr before = filledArr(n, n);
  intoBench<ebs_ObjectArr>(state, [&](ebs_ObjectArr& t) { t = before; }, [&](ebs_ObjectArr& t) { t.pushBackAll(source); });
}
BENCHMARK(BM_ObjectArrPushBackAll)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectSetAssign(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectSet source = filledIdSet(n, 0);
  const ebs_ObjectSet before = filledIdSet(n, n);
  intoBench<ebs_ObjectSet>(state, [&](ebs_ObjectSet& t) { t = before; }, [&](ebs_ObjectSet& t) { t = source; });
}
BENCHMARK(BM_ObjectSetAssign)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectSetCopy(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectSet source = filledIdSet(n, 0);
  const ebs_ObjectSet before = filledIdSet(n, n);
  intoBench<ebs_ObjectSet>(state, [&](ebs_ObjectSet& t) { t = before; }, [&](ebs_ObjectSet& t) { t.copy(source); });
}
BENCHMARK(BM_ObjectSetCopy)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectSetShare(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectSet source = filledIdSet(n, 0);
  const ebs_ObjectSet before = filledIdSet(n, n);
  intoBench<ebs_ObjectSet>(state, [&](ebs_ObjectSet& t) { t = before; }, [&](ebs_ObjectSet& t) { t.shareFrom(source); });
}
BENCHMARK(BM_ObjectSetShare)->Args({160000, 0})->Args({160000, 1});

void BM_ObjectISetAssign(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectISet source = filledISet(n, 0);
  const ebs_ObjectISet before = filledISet(n, n);
  intoBench<ebs_ObjectISet>(state, [&](ebs_ObjectISet& t) { t = before; }, [&](ebs_ObjectISet& t) { t = source; });
}
BENCHMARK(BM_ObjectISetAssign)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectISetFromIdSet(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectSet source = filledIdSet(n, 0);
  const ebs_ObjectISet before = filledISet(n, n);
  intoBench<ebs_ObjectISet>(state, [&](ebs_ObjectISet& t) { t = before; },
                            [&](ebs_ObjectISet& t) { t = static_cast<const ebs_Object&>(source); });
}
BENCHMARK(BM_ObjectISetFromIdSet)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectISetAdd(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectISet source = filledISet(n, 0);
  const ebs_ObjectISet before = filledISet(n, n);
  intoBench<ebs_ObjectISet>(state, [&](ebs_ObjectISet& t) { t = before; }, [&](ebs_ObjectISet& t) { t.add(source); });
}
BENCHMARK(BM_ObjectISetAdd)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectISetSubSet(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectISet source = filledISet(n, 0);
  const ebs_ObjectISet before = filledISet(n, n);
  ert_TmplArr<int64> keys;
  keys.size(n);
  for (int32 i = 0; i < n; ++i) keys[i] = i;
  intoBench<ebs_ObjectISet>(state, [&](ebs_ObjectISet& t) { t = before; },
                            [&](ebs_ObjectISet& t) { t.subSet(source, keys); });
}
BENCHMARK(BM_ObjectISetSubSet)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectSSetAssign(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectSSet source = filledSSet(n, 0);
  const ebs_ObjectSSet before = filledSSet(n, n);
  intoBench<ebs_ObjectSSet>(state, [&](ebs_ObjectSSet& t) { t = before; }, [&](ebs_ObjectSSet& t) { t = source; });
}
BENCHMARK(BM_ObjectSSetAssign)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectSSetAdd(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectSSet source = filledSSet(n, 0);
  const ebs_ObjectSSet before = filledSSet(n, n);
  intoBench<ebs_ObjectSSet>(state, [&](ebs_ObjectSSet& t) { t = before; }, [&](ebs_ObjectSSet& t) { t.add(source); });
}
BENCHMARK(BM_ObjectSSetAdd)->Args({10000, 0})->Args({10000, 1});

void BM_ObjectSSetSelect(benchmark::State& state) {
  const int32 n = elements(state);
  const ebs_ObjectSSet source = filledSSet(n, 0);
  const ebs_ObjectSSet before = filledSSet(n, n);
  ebs_StringList keys;
  for (int32 i = 0; i < n; ++i) keys.append(nameOf(i));
  intoBench<ebs_ObjectSSet>(state, [&](ebs_ObjectSSet& t) { t = before; },
                            [&](ebs_ObjectSSet& t) { t.select(source, keys); });
}
BENCHMARK(BM_ObjectSSetSelect)->Args({10000, 0})->Args({10000, 1});

}  // namespace
