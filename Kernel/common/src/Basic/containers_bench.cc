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
#include "Kernel/common/src/Basic/stringobj.h"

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

// copyA( target, source ): the source of arg 0 elements made by sourceA, the
// target filled (when arg 1 asks) with as many others made by targetA.
template <class Target, class Source, class Copy>
void fromBench(benchmark::State& stateA, Source (*sourceA)(int32, int32), Target (*targetA)(int32, int32),
               Copy copyA) {
  const int32 n = elements(stateA);
  const Source source = sourceA(n, 0);
  const Target before = targetA(n, n);
  intoBench<Target>(stateA, [&](Target& t) { t = before; }, [&](Target& t) { copyA(t, source); });
}

ebs_StringList filledNames(int32 nA, int32) {
  ebs_StringList names;
  for (int32 i = 0; i < nA; ++i) names.append(nameOf(i));
  return names;
}

// The keys 0 to nA - 1 (names of nameOf), made on the first call for nA,
// outside the timing from then on.
const ert_TmplArr<int64>& idsOf(int32 nA) {
  static ert_TmplArr<int64> ids;
  if (ids.size() != nA) {
    ids.size(nA);
    for (int32 i = 0; i < nA; ++i) ids[i] = i;
  }
  return ids;
}

const ebs_StringList& namesOf(int32 nA) {
  static ebs_StringList names;
  if (names.size() != nA) names = filledNames(nA, 0);
  return names;
}

// Each row: the benchmark's name, the target's and the source's types and
// makers, and the copy (t the target, s the source).
#define EBS_COPY_BENCH(Name, Target, targetFill, Source, sourceFill, copy, n) \
  void Name(benchmark::State& state) {                                       \
    fromBench<Target, Source>(state, sourceFill, targetFill,                 \
                              [&](Target& t, const Source& s) { copy; });    \
  }                                                                          \
  BENCHMARK(Name)->Args({n, 0})->Args({n, 1})

EBS_COPY_BENCH(BM_ObjectFListAssign, ebs_ObjectFList, filledFList, ebs_ObjectFList, filledFList, t = s, 10000);
EBS_COPY_BENCH(BM_ObjectFListFromList, ebs_ObjectFList, filledFList, ebs_ObjectList, filledList, t = s, 10000);
EBS_COPY_BENCH(BM_ObjectFListFromNames, ebs_ObjectFList, filledFList, ebs_StringList, filledNames, t = s, 10000);
// Into a target of as many numbers, copied into in place.
EBS_COPY_BENCH(BM_ObjectFListCopy, ebs_ObjectFList, filledFList, ebs_ObjectFList, filledFList, t.copy(s), 10000);
EBS_COPY_BENCH(BM_ObjectFListShare, ebs_ObjectFList, filledFList, ebs_ObjectFList, filledFList, t.copyFrom(s), 160000);
EBS_COPY_BENCH(BM_ObjectFListShareArr, ebs_ObjectFList, filledFList, ebs_ObjectArr, filledArr, t.copyFrom(s), 160000);
EBS_COPY_BENCH(BM_ObjectArrPushBackAll, ebs_ObjectArr, filledArr, ebs_ObjectList, filledList, t.pushBackAll(s), 10000);
EBS_COPY_BENCH(BM_ObjectSetAssign, ebs_ObjectSet, filledIdSet, ebs_ObjectSet, filledIdSet, t = s, 10000);
EBS_COPY_BENCH(BM_ObjectSetCopy, ebs_ObjectSet, filledIdSet, ebs_ObjectSet, filledIdSet, t.copy(s), 10000);
EBS_COPY_BENCH(BM_ObjectSetShare, ebs_ObjectSet, filledIdSet, ebs_ObjectSet, filledIdSet, t.shareFrom(s), 160000);
EBS_COPY_BENCH(BM_ObjectISetAssign, ebs_ObjectISet, filledISet, ebs_ObjectISet, filledISet, t = s, 10000);
EBS_COPY_BENCH(BM_ObjectISetFromIdSet, ebs_ObjectISet, filledISet, ebs_ObjectSet, filledIdSet,
               t = static_cast<const ebs_Object&>(s), 10000);
EBS_COPY_BENCH(BM_ObjectISetAdd, ebs_ObjectISet, filledISet, ebs_ObjectISet, filledISet, t.add(s), 10000);
EBS_COPY_BENCH(BM_ObjectISetSubSet, ebs_ObjectISet, filledISet, ebs_ObjectISet, filledISet,
               t.subSet(s, idsOf(s.size())), 10000);
EBS_COPY_BENCH(BM_ObjectSSetAssign, ebs_ObjectSSet, filledSSet, ebs_ObjectSSet, filledSSet, t = s, 10000);
EBS_COPY_BENCH(BM_ObjectSSetAdd, ebs_ObjectSSet, filledSSet, ebs_ObjectSSet, filledSSet, t.add(s), 10000);
EBS_COPY_BENCH(BM_ObjectSSetSelect, ebs_ObjectSSet, filledSSet, ebs_ObjectSSet, filledSSet,
               t.select(s, namesOf(s.size())), 10000);

// Into a target whose objects may hold others (strings, not numbers): a
// source may then be one of them, or part of one, and the copy keeps each
// of them aside until the source is read.
ebs_ObjectList filledStrings(int32 nA, int32 firstA) {
  ebs_init();
  ebs_ObjectList list;
  for (int32 i = 0; i < nA; ++i) list.append().assign(ebs_StringObj(nameOf(firstA + i)));
  return list;
}
ebs_ObjectFList filledStringFList(int32 nA, int32 firstA) { return ebs_ObjectFList(filledStrings(nA, firstA)); }
ebs_ObjectSet filledStringIdSet(int32 nA, int32 firstA) {
  const ebs_ObjectList strings = filledStrings(nA, firstA);
  ebs_ObjectSet set;
  for (int32 i = 0; i < nA; ++i) set.add(i, strings.object(i));
  return set;
}
EBS_COPY_BENCH(BM_ObjectFListAssignAside, ebs_ObjectFList, filledStringFList, ebs_ObjectFList, filledFList, t = s,
               10000);
EBS_COPY_BENCH(BM_ObjectFListShareAside, ebs_ObjectFList, filledStringFList, ebs_ObjectFList, filledFList,
               t.copyFrom(s), 160000);
EBS_COPY_BENCH(BM_ObjectSetShareAside, ebs_ObjectSet, filledStringIdSet, ebs_ObjectSet, filledIdSet, t.shareFrom(s),
               160000);

#undef EBS_COPY_BENCH

}  // namespace
