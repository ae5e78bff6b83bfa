// The typed arrays: heap-sort permutations, statistics and their warnings,
// selection, growth, the stream forms and what hostile streams and bad index
// arrays do to them.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/abspharr.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/cascadeimage.h"
#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/floatarrarrarr.h"
#include "Kernel/common/src/Basic/heapsort.h"
#include "Kernel/common/src/Basic/int64arr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/prefilter.h"
#include "Kernel/common/src/Basic/random.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/test_util.h"

namespace {

using fa_test::errorOf;

// Builds the array with one append per value, so its block grows by doubling and can be larger
// than its size: three values leave allocatedSize 4. The values must share one type, since V is
// deduced from the whole list; that is why the rows for shorts write int16(5) and not 5.
template <class Arr, class V>
Arr arrOf(std::initializer_list<V> valuesA) {
  Arr arr;
  for (V v : valuesA) arr.append(v);
  return arr;
}

// Copies the size() elements, not the allocatedSize ones, into a vector that EXPECT_EQ can compare
// and print exactly. decltype of data[0] is an lvalue reference, so the reference has to be
// stripped before it can name the vector's element type. An empty array gives an empty vector.
template <class Arr>
std::vector<typename std::remove_reference<decltype(Arr().data[0])>::type> values(const Arr& arrA) {
  return {arrA.data, arrA.data + arrA.size()};
}

// Exists for the macros: EXPECT_EQ would split a bare {1, 2, 3} at its commas, while the
// parentheses of this call keep the list together as one argument.
std::vector<int32> ints(std::initializer_list<int32> valuesA) { return valuesA; }

// Goes through the virtual write of ebs_Object, so one helper serves each array class and the
// association. The result may hold zero bytes in the binary form; compare it as a std::string with
// an explicit length.
std::string written(const ebs_Object& objectA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  objectA.write(out);
  return fa_test::bytesOf(out);
}

// Reads objectA from bytesA in the given form; the error text or "".
std::string readInto(ebs_Object& objectA, const std::string& bytesA, esm_IOType typeA) {
  // The stream is given the exact byte count, so a reader can compare a stored count with what is
  // left. The tests that look for "exceeds" depend on this; readCutThroughReference covers the
  // other situation.
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), typeA);
  std::string error = errorOf([&] { objectA.read(in); });
  // errorOf answers "(no error)" when nothing was raised. Turning that into an empty text lets
  // callers write EXPECT_EQ("", ...) for success and search the text for a failure. The object is
  // not restored after a failure, so callers can look at what a broken read left in it.
  return error == "(no error)" ? "" : error;
}

// A sink that takes blocks only in part (a full disk) without raising.
class ShortSink : public esm_OutStream {
 public:
  // Single bytes are accepted, so a failure in a test with this sink comes from a block write and
  // not from a byte.
  bool _put(uint8) override { return true; }
  // Blocks of up to 4 bytes are reported as taken whole, longer ones as one byte short. An int32
  // count passes, while the 12 bytes of three int32 elements come back as 11. The text "name"
  // fails because its end byte makes it 5 bytes, of which 4 are reported.
  int64 _write(const void*, int64 sizeA) override { return sizeA > 4 ? sizeA - 1 : sizeA; }
  bool open() const override { return true; }
  int64 seekp(int64, int32) override { return 0; }
  int64 tell() override { return 0; }
};

// The hook installed in SetUp is a lambda without captures, since it must convert to a plain
// function pointer, so it needs a place it can reach without an object. The list outlives each
// test and must be cleared before the next one counts its warnings.
std::vector<std::string>& warnings() {
  static std::vector<std::string> list;
  return list;
}

// Fixture for the tests that need the library initialised or its warnings recorded. SetUp puts a
// recording hook in place and TearDown puts the former one back, so a test sees exactly the
// warnings its own calls raised, in call order.
class Arrays : public testing::Test {
 protected:
  void SetUp() override {
    // Runs before the recording hook is installed, so a warning from the initialisation cannot end
    // up in a test's list.
    ebs_init();
    warnings().clear();
    // The call hands back the hook that was active before; it is kept in old_ because TearDown
    // needs it to undo this change.
    old_ = ert_setWarningHook([](const char* textA) { warnings().push_back(textA); });
  }
  void TearDown() override { ert_setWarningHook(old_); }
  ert_HookFPtr old_ = nullptr;
};

// --- heap sorts -------------------------------------------------------------

struct SortCase {
  // Shown through SCOPED_TRACE, so a failing row can be told from the others in the loop.
  const char* name;
  std::vector<int32> in;
  bool descend;
  std::vector<int32> out;
  // Position i of the result holds the element that stood at permutation[i] in the input. For 3 1
  // 2 ascending it is 1, 2, 0: the smallest came from place 1, the next from place 2 and the
  // largest from place 0.
  std::vector<int32> permutation;
};

// Heap sort is not stable, so where equal keys end up depends on the exact comparisons and moves
// of the sift. Three equal keys come out as 1, 2, 0 and not 0, 1, 2. The rows pin that order: a
// change of a strict comparison to a non-strict one could keep the values sorted and still fail
// here.
TEST_F(Arrays, HeapSortKeepsTheFixedOrderOfEqualKeys) {
  const SortCase cases[] = {
      {"asc 3 1 2", {3, 1, 2}, false, {1, 2, 3}, {1, 2, 0}},
      {"asc equal three", {5, 5, 5}, false, {5, 5, 5}, {1, 2, 0}},
      {"asc 2 2 1", {2, 2, 1}, false, {1, 2, 2}, {2, 1, 0}},
      {"asc 4 1 3 2", {4, 1, 3, 2}, false, {1, 2, 3, 4}, {1, 3, 2, 0}},
      {"asc 2 1 2 1", {2, 1, 2, 1}, false, {1, 1, 2, 2}, {1, 3, 2, 0}},
      {"asc equal five", {7, 7, 7, 7, 7}, false, {7, 7, 7, 7, 7}, {1, 2, 3, 4, 0}},
      {"desc 3 1 2", {3, 1, 2}, true, {3, 2, 1}, {0, 2, 1}},
      {"desc equal three", {5, 5, 5}, true, {5, 5, 5}, {1, 2, 0}},
      {"desc 2 2 1", {2, 2, 1}, true, {2, 2, 1}, {1, 0, 2}},
      {"desc 7 7 3 7", {7, 7, 3, 7}, true, {7, 7, 7, 3}, {1, 0, 3, 2}},
      {"desc 2 1 2 1", {2, 1, 2, 1}, true, {2, 2, 1, 1}, {0, 2, 3, 1}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    ebs_IntArr arr;
    for (int32 v : c.in) arr.append(v);
    // The index array starts as 0, 1, 2, ... and is moved along with the elements, which is what
    // makes it the permutation afterwards. It has to match the size of the sorted array, or the
    // sort refuses it.
    ebs_IntArr index;
    index.size(arr.size());
    index.fillIndices();
    if (c.descend) {
      ebs_heapSortDescend(arr, index, 0, arr.size() - 1);
    } else {
      ebs_heapSortAscend(arr, index, 0, arr.size() - 1);
    }
    EXPECT_EQ(c.out, values(arr));
    EXPECT_EQ(c.permutation, values(index));
    // The float instance moves its elements the same way.
    ebs_FloatArr floats;
    for (int32 v : c.in) floats.append(static_cast<float>(v));
    // The second argument chooses the direction, 1 for descending and 0 for ascending. The source
    // is passed separately and the returned array is the permutation, so it must equal the one the
    // in-place integer sort produced.
    ebs_IntArr fromFloats = ebs_FloatArr().sortWithIndex(floats, c.descend ? 1 : 0);
    EXPECT_EQ(c.permutation, values(fromFloats));
  }
}

// Both ends of a range are inclusive. An inverted range does nothing and is accepted even when it
// lies outside the array; a range in the right order that leaves the array raises. The errors are
// compared as whole texts because they carry the signature of the function that raised them.
TEST_F(Arrays, HeapSortRangesAndTheirErrors) {
  ebs_IntArr arr = arrOf<ebs_IntArr>({9, 4, 2, 3, 0});
  ebs_IntArr index;
  index.size(5);
  index.fillIndices();
  // Sorts places 1 to 3 only: 4, 2, 3 become 2, 3, 4, while 9 and 0 at the ends stay. The index
  // array moves only in the same range, giving 0, 2, 3, 1, 4, because 2 came from place 2, 3 from
  // place 3 and 4 from place 1.
  ebs_heapSortAscend(arr, index, 1, 3);
  EXPECT_EQ(ints({9, 2, 3, 4, 0}), values(arr));
  EXPECT_EQ(ints({0, 2, 3, 1, 4}), values(index));

  ebs_IntArr one = arrOf<ebs_IntArr>({1});
  ebs_heapSortAscend(one, 5, 3);     // inverted, far outside: nothing
  ebs_heapSortDescend(one, -7, -9);  // likewise
  EXPECT_EQ(
      "ert_RangeError void ebs_heapSortAscend( ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A ): index invalid or out of range",
      errorOf([&] { ebs_heapSortAscend(one, 0, 1); }));
  EXPECT_EQ(
      "ert_RangeError void ebs_heapSortDescend( ert_TmplArr<Type>& arrA, int32 index1A, int32 index2A ): index invalid or out of range",
      errorOf([&] { ebs_heapSortDescend(arr, -1, 1); }));
  // Two indices for five elements. The first call below also has a bad range and must report that;
  // the second has a good range, 0 to 4, and so gets as far as the size comparison.
  ebs_IntArr shortIndex;
  shortIndex.size(2);
  // The size test comes after the range test.
  EXPECT_NE(std::string::npos, errorOf([&] { ebs_heapSortAscend(arr, shortIndex, 0, 9); }).find("index invalid"));
  EXPECT_EQ(
      "ert_RangeError void ebs_heapSortDescend( ert_TmplArr<Type>& arrA, ert_TmplArr<IndexType>& indexArrA, int32 "
      "index1A, int32 index2A ): arrA and indexArrA are different size",
      errorOf([&] { ebs_heapSortDescend(arr, shortIndex, 0, 4); }));
  // The refused calls were made on this array as well and must have left it as the first sort did.
  EXPECT_EQ(ints({9, 2, 3, 4, 0}), values(arr));
}

// The child of a hole at 2^30 lies past int32: a sift through a heap of more
// than 2^30 elements. Only the hole's byte is written, so the heap's block is
// reserved, never filled.
TEST(ArraysDeathTest, HeapSiftBelowAHoleAtTwoToTheThirty) {
  // In this style the child process starts the test binary again and runs this test up to the
  // death statement, so it maps a block of its own. A wild access would end the child and show up
  // as a wrong exit code rather than end the whole run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int32 hole = 1 << 30;
  // The block ends exactly with the hole's byte. The left child would be at 2 * 2^30 + 1 =
  // 2147483649, above INT32_MAX = 2147483647, so the sift must find that the hole has no child and
  // put the value there without reading past the block.
  const size_t bytes = static_cast<size_t>(hole) + 1;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(MAP_FAILED, block);
  uint8* heap = static_cast<uint8*>(block);
  EXPECT_EXIT(
      {
        ebs_heap_internal::siftDown<false>(heap, static_cast<int32*>(nullptr), hole, INT32_MAX, uint8(7), 0);
        exit(heap[hole] == 7 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  munmap(block, bytes);
}

// --- integer array ------------------------------------------------------------

TEST_F(Arrays, IntStatisticsWrapSumsAndWarnOnEmpty) {
  // On an empty array sum and sqrSum give 0 silently, while mean, max, min and the two index
  // functions give 0 and warn. The warnings are compared as a list, so the order of the calls here
  // must match the order of the expected texts.
  ebs_IntArr empty;
  EXPECT_EQ(0, empty.sum());
  EXPECT_EQ(0, empty.sqrSum());
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(0.0f, empty.mean());
  EXPECT_EQ(0, empty.max());
  EXPECT_EQ(0, empty.min());
  EXPECT_EQ(0, empty.maxIndex());
  EXPECT_EQ(0, empty.minIndex());
  EXPECT_EQ((std::vector<std::string>{"float ebs_IntArr::mean() const: array is empty",
                                      "int32 ebs_IntArr::max() const: array is empty",
                                      "int32 ebs_IntArr::min() const: array is empty",
                                      "int32 ebs_IntArr::maxIndex() const: array is empty",
                                      "int32 ebs_IntArr::minIndex() const: array is empty"}),
            warnings());
  // The variance divides by the number of values less one, so a single value raises instead of
  // giving a number.
  EXPECT_EQ("ert_Error float ebs_IntArr::variance() const: cannot compute variance from 1 value(s) in array",
            errorOf([] { arrOf<ebs_IntArr>({4}).variance(); }));
  // The fraction 2 is out of range too, but the size is tested first, and the expected text shows
  // it.
  EXPECT_EQ("ert_Error int32 ebs_IntArr::percentile( float percentA ) const: size 0 is too small",
            errorOf([&] { empty.percentile(2.0f); }));

  // Of several equal extremes the first one's position is given, for the largest and the smallest
  // alike.
  EXPECT_EQ(1, arrOf<ebs_IntArr>({3, 7, 7}).maxIndex());
  EXPECT_EQ(1, arrOf<ebs_IntArr>({2, 1, 1}).minIndex());
  EXPECT_EQ(-5, arrOf<ebs_IntArr>({-5, -7}).max());
  EXPECT_EQ(1.5f, arrOf<ebs_IntArr>({1, 2}).mean());
  // The mean is 2.5, the squared differences are 2.25, 0.25, 0.25 and 2.25, which add up to 5, and
  // the divisor is 4 - 1.
  EXPECT_FLOAT_EQ(5.0f / 3.0f, arrOf<ebs_IntArr>({1, 2, 3, 4}).variance());
  ebs_IntArr big = arrOf<ebs_IntArr>({INT32_MAX, INT32_MAX});
  EXPECT_EQ(-2, big.sum());                    // wraps
  // The mean divided the wrapped sum (-1): it takes the sum in 64 bits, and
  // so does the variance around it.
  EXPECT_EQ(static_cast<float>(INT32_MAX), big.mean());
  EXPECT_EQ(0.0f, big.variance());
  EXPECT_EQ(static_cast<float>(INT32_MIN), arrOf<ebs_IntArr>({INT32_MIN, INT32_MIN}).mean());
  // 65536 squared is 2^32, whose low 32 bits are 0: sqrSum wraps as sum does.
  EXPECT_EQ(0, arrOf<ebs_IntArr>({65536}).sqrSum());

  ebs_IntArr p = arrOf<ebs_IntArr>({5, 1, 3});
  // The element is taken from the sorted values at fraction * (size - 1), rounded up. For 1, 3, 5
  // the fraction 0.25 gives 0.5, so position 1 and the value 3; 0.5 gives position 1 exactly, and
  // 1.0 gives position 2, the value 5.
  const float fractions[] = {0.0f, 0.25f, 0.5f, 1.0f};
  const int32 expected[] = {1, 3, 3, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(expected[i], p.percentile(fractions[i]));
  // The percentile needs sorted values but must not sort the array it is called on.
  EXPECT_EQ(ints({5, 1, 3}), values(p));
  EXPECT_EQ("ert_RangeError int32 ebs_IntArr::percentile( float percentA ) const: percentA ( 1.500000 ) is out of range [0, 1]",
            errorOf([&] { p.percentile(1.5f); }));
  // A NaN is neither below 0 nor above 1, so a range test made of those two comparisons would let
  // it through to become a position.
  EXPECT_NE("(no error)", errorOf([&] { p.percentile(std::nanf("")); }));
}

TEST_F(Arrays, IntFillingSearchingAndCounting) {
  ebs_IntArr a = arrOf<ebs_IntArr>({2, 5, 2});
  EXPECT_EQ(2, a.countEqual(2));
  EXPECT_EQ(2, a.count(2));
  EXPECT_EQ(0, a.countLess(2));
  // Both bounds belong to the range: 2 and 5 are counted, 1 and 6 are not.
  EXPECT_EQ(2, arrOf<ebs_IntArr>({1, 2, 5, 6}).countInRange(2, 5));
  // A value that is not there gives the size, here 2, and not -1. Callers have to compare the
  // result with size() before they use it as an index.
  EXPECT_EQ(2, arrOf<ebs_IntArr>({1, 2}).index(9));
  EXPECT_FALSE(ebs_IntArr().contains(0));

  ebs_IntArr r;
  r.size(3);
  // Mode 1 fills the indices downwards. SortedIndexStaticAndThroughAnIndexArray uses this to read
  // an array backwards.
  r.fillIndices(1);
  EXPECT_EQ(ints({2, 1, 0}), values(r));
  r.fillIndices(2);
  EXPECT_EQ(ints({0, 1, 2}), values(r));
  EXPECT_EQ(ints({3, 2, 1, 0}), values(r.fillRange(3, 0)));
  EXPECT_EQ(ints({2}), values(r.fillRange(2, 2)));
  // The upper end is the largest int32, so a loop that counts an int32 up until it exceeds the end
  // would never stop.
  EXPECT_EQ(ints({INT32_MAX - 1, INT32_MAX}), values(r.fillRange(INT32_MAX - 1, INT32_MAX)));
  // This range has 2^32 values, more than an int32 size can hold. It is refused before the target
  // is resized, so r still holds the two values of the call before.
  EXPECT_NE(std::string::npos, errorOf([&] { r.fillRange(INT32_MIN, INT32_MAX); }).find("ert_RangeError"));
  EXPECT_EQ(ints({INT32_MAX - 1, INT32_MAX}), values(r));

  ebs_IntArr g;
  g.size(2);
  g.fillRandom(0);
  EXPECT_GE(g[0], 0);
  EXPECT_LE(g[1], 65535);
}

// Covers the functions that build an array from another one, with the target also used as the
// source or as the index array. In those cases the result has to be what a separate copy of the
// source would have given.
TEST_F(Arrays, IntSubArrSelectReorderAndSelfSources) {
  ebs_IntArr a = arrOf<ebs_IntArr>({10, 20, 30});
  ebs_IntArr t;
  // A length that runs past the end is cut: from position 1 only 2 of the 10 elements asked for
  // exist. A position equal to the size gives an empty array, while a negative position or length
  // raises.
  EXPECT_EQ(ints({20, 30}), values(t.subArr(a, 1, 10)));
  EXPECT_EQ(ints({}), values(t.subArr(a, 3, 1)));
  t = a;
  EXPECT_EQ(
      "ert_Error ebs_IntArr& ebs_IntArr::subArr( const ebs_IntArr& intArrA, int32 positionA, int32 lengthA ): positionA = -1 or lengthA = 2 is smaller 0",
      errorOf([&] { t.subArr(a, -1, 2); }));
  EXPECT_EQ(ints({20}), values(t.subArr(t, 1, 1)));
  t = a;
  // With fitMemory the smaller result takes a new block, so the elements must be read before the
  // old block is given up. Without it, as in the call above, the block stays and the risk is
  // overwriting instead.
  t.fitMemory = true;
  EXPECT_EQ(ints({20, 30}), values(t.subArr(t, 1, 5)));

  EXPECT_EQ(ints({30, 10}), values(t.select(a, arrOf<ebs_IntArr>({2, 0}))));
  // Unlike select, whose result is as long as the index array, reorder keeps the source's length.
  // The chosen elements replace the leading ones and the places behind them keep their source
  // values: index 2 puts 30 first, then 20 and 30 follow.
  EXPECT_EQ(ints({30, 20, 30}), values(t.reorder(a, arrOf<ebs_IntArr>({2}))));
  t = a;
  // The result's first element, 30, lands where the source's 10 was, and the second index asks for
  // that 10. It comes out right only if the source is not overwritten while indices are still to
  // be served.
  EXPECT_EQ(ints({30, 10, 30}), values(t.select(t, arrOf<ebs_IntArr>({2, 0, 2}))));
  t = a;
  EXPECT_EQ(ints({30, 10, 30}), values(t.reorder(t, arrOf<ebs_IntArr>({2, 0}))));
  // Indices outside the source raise before anything changes.
  t = a;
  // The first index is valid and the second is one past the end. Checking while copying would
  // already have changed the target; the comparison with 10, 20, 30 below shows that it was not.
  std::string error = errorOf([&] { t.select(a, arrOf<ebs_IntArr>({0, 3})); });
  EXPECT_EQ(0u, error.find("ert_RangeError ebs_IntArr& ebs_IntArr::select( const ebs_IntArr& arrA, const ebs_IntArr& indexArrA ): index 3"));
  EXPECT_NE("(no error)", errorOf([&] { t.reorder(a, arrOf<ebs_IntArr>({-1})); }));
  EXPECT_EQ(ints({10, 20, 30}), values(t));
  // An index array that is the target itself is read before the resize.
  ebs_IntArr idx = arrOf<ebs_IntArr>({1, 0});
  // The indices 1, 0 pick 8 and 7, and 9, 10, 11 stay in place. The target grows from two to five
  // elements here, so its old contents, the indices, would be lost if the resize came first.
  idx.reorder(arrOf<ebs_IntArr>({7, 8, 9, 10, 11}), idx);
  EXPECT_EQ(ints({8, 7, 9, 10, 11}), values(idx));
}

// Four single pushBacks onto an empty array: capacities 1, 2, 4, 4 and every
// value kept, fitMemory set or not.
template <class ArrT, class ElemT>
void expectPushBackDoubling() {
  for (bool fit : {false, true}) {
    SCOPED_TRACE(fit);
    ArrT a;
    // append honours this flag and pushBack does not, so both settings must give the same
    // capacities.
    a.fitMemory = fit;
    std::vector<int32> capacities;
    for (int32 i = 0; i < 4; ++i) {
      // The values are 10, 7, 4 and 1, which each tested element type can hold, the unsigned byte
      // included. They differ from one another, so an element lost or moved during a growth step
      // would be noticed.
      a.pushBack(static_cast<ElemT>(10 - 3 * i));
      capacities.push_back(a.allocatedSize);
    }
    EXPECT_EQ((std::vector<int32>{1, 2, 4, 4}), capacities);
    ASSERT_EQ(4, a.size());
    for (int32 i = 0; i < 4; ++i) EXPECT_EQ(static_cast<ElemT>(10 - 3 * i), a[i]);
  }
}

TEST_F(Arrays, PushBackCapacitiesOfTheNumericArrays) {
  expectPushBackDoubling<ebs_FloatArr, float>();
  expectPushBackDoubling<ebs_IntArr, int32>();
  expectPushBackDoubling<ebs_ShortArr, int16>();
  expectPushBackDoubling<ebs_ByteArr, uint8>();
  // A float array appended to itself holds its elements twice.
  ebs_FloatArr f;
  f.pushBack(1.5f);
  f.pushBack(-2.0f);
  f.pushBack(f);
  EXPECT_EQ((std::vector<float>{1.5f, -2.0f, 1.5f, -2.0f}), std::vector<float>(f.data, f.data + f.size()));
}

// append doubles the block unless fitMemory is set, in which case it allocates exactly what is
// needed; pushBack doubles in both cases. Callers that hold a pointer into data have to expect it
// to change at each growth.
TEST_F(Arrays, GrowthRulesOfAppendAndPushBack) {
  ebs_IntArr a;
  std::vector<int32> capacities;
  for (int32 i = 0; i < 5; ++i) {
    a.append(i);
    capacities.push_back(a.allocatedSize);
  }
  EXPECT_EQ(ints({1, 2, 4, 4, 8}), capacities);
  // Five elements sit in a block of 8 and ten are needed, so the block is replaced while the
  // argument is the array itself. The source must still be readable after the growth, and its
  // length must be the one from before the call.
  a.append(a);
  EXPECT_EQ(ints({0, 1, 2, 3, 4, 0, 1, 2, 3, 4}), values(a));

  ebs_FloatArr exact;
  exact.fitMemory = true;
  for (int32 i = 0; i < 3; ++i) exact.append(static_cast<float>(i));
  EXPECT_EQ(3, exact.allocatedSize);
  exact.pushBack(9.0f);  // pushBack doubles whatever fitMemory says
  EXPECT_EQ(6, exact.allocatedSize);
  EXPECT_EQ((std::vector<float>{0, 1, 2, 9}), values(exact));

  ebs_IntArr p;
  // The two-argument form appends the value 4 three times. A count of 0, as used below, leaves the
  // array as it is.
  p.pushBack(4, 3);
  p.pushBack(p);
  EXPECT_EQ(ints({4, 4, 4, 4, 4, 4}), values(p));
  p.pushBack(1, 0);
  EXPECT_EQ(6, p.size());

  ebs_IntArr shrink = arrOf<ebs_IntArr>({1, 2, 3, 4});
  shrink.size(2, true);
  shrink.size(4, true);  // within the block: the old elements reappear
  EXPECT_EQ(ints({1, 2, 3, 4}), values(shrink));
  // Going past the block of 4 allocates exactly 9 and, with the second argument true, carries the
  // old elements over. The 5 new elements are not compared, since nothing here fixes their
  // contents.
  shrink.size(9, true);
  EXPECT_EQ(9, shrink.allocatedSize);
  EXPECT_EQ(4, shrink[3]);
}

// Several of these queries exist under two names, such as smallerIndexArr and indicesBelow, and
// both must give the same places in rising order. The pairs below and not below, above and not
// above, equal and unequal, in and out of range each split the positions between them.
TEST_F(Arrays, IntIndexAndSetOperations) {
  ebs_IntArr a = arrOf<ebs_IntArr>({5, 1, 3, 2});
  EXPECT_EQ(ints({1, 3}), values(a.smallerIndexArr(3)));
  EXPECT_EQ(ints({1, 3}), values(a.indicesBelow(3)));
  EXPECT_EQ(ints({0, 2}), values(a.notSmallerIndexArr(3)));
  EXPECT_EQ(ints({0, 2}), values(a.indicesNotBelow(3)));
  EXPECT_EQ(ints({0}), values(a.greaterIndexArr(3)));
  EXPECT_EQ(ints({0}), values(a.indicesAbove(3)));
  EXPECT_EQ(ints({1, 2, 3}), values(a.notGreaterIndexArr(3)));
  EXPECT_EQ(ints({2}), values(a.equalIndexArr(3)));
  EXPECT_EQ(ints({0, 1, 3}), values(a.unequalIndexArr(3)));
  EXPECT_EQ(ints({2, 3}), values(a.inRangeIndexArr(2, 3)));
  EXPECT_EQ(ints({0, 1}), values(a.outOfRangeIndexArr(2, 3)));
  // The result's block is as large as its single element needs, so index arrays that are kept do
  // not hold spare memory.
  EXPECT_EQ(1, a.equalIndexArr(3).allocatedSize);

  // Gives the numbers from 0 to 4 that the array does not hold. The repeated 3 counts once, and 7
  // and -1, which lie outside the asked range, are ignored instead of raising or being used as
  // positions.
  EXPECT_EQ(ints({1, 2, 4}), values(arrOf<ebs_IntArr>({3, 0, 7, -1, 3}).complementIndexArr(5)));
  EXPECT_EQ(0, a.complementIndexArr(0).size());
  // The value at place i says where i goes: place 0 holds 2, so result[2] is 0; place 1 holds 0,
  // so result[0] is 1; place 2 holds 1, so result[1] is 2. This needs each number from 0 to size -
  // 1 exactly once, which the two errors below enforce.
  EXPECT_EQ(ints({1, 2, 0}), values(arrOf<ebs_IntArr>({2, 0, 1}).invertedIndexArr()));
  EXPECT_EQ(
      "ert_Error ebs_IntArr ebs_IntArr::invertedIndexArr() const: index array is not bijective (index 0 occurs twice): cannot invert",
      errorOf([] { arrOf<ebs_IntArr>({0, 0, 1}).invertedIndexArr(); }));
  EXPECT_EQ("ert_Error ebs_IntArr ebs_IntArr::invertedIndexArr() const: min(0) or max(3) out of range[ 0, 1 ]: cannot invert",
            errorOf([] { arrOf<ebs_IntArr>({0, 3}).invertedIndexArr(); }));

  // Both operations keep the order and the repetitions of the first array. The second array only
  // decides membership, so its 5, absent from x, has no effect, and both 3s go into the
  // intersection.
  ebs_IntArr x = arrOf<ebs_IntArr>({3, 1, 3, 2});
  EXPECT_EQ(ints({3, 3}), values(ebs_IntArr::intersection(x, arrOf<ebs_IntArr>({3, 5}))));
  EXPECT_EQ(ints({1, 2}), values(ebs_IntArr::difference(x, arrOf<ebs_IntArr>({3, 5}))));
  EXPECT_EQ(values(x), values(ebs_IntArr::intersection(x, x)));
  EXPECT_EQ(values(x), values(ebs_IntArr::difference(x, ebs_IntArr())));
}

TEST_F(Arrays, SortedIndexStaticAndThroughAnIndexArray) {
  struct Row {
    std::vector<int32> arr;
    int32 value;
    int32 position;
  };
  // A value that is present gives the position of an equal element, a missing one the position at
  // which it would be inserted. Rising and falling arrays both work: 4 belongs at 2 in 1, 3, 5 and
  // at 1 in 5, 3, 3, 1. Of equal neighbours a particular one is meant: for 2 in 1, 2, 2, 3 it is
  // position 2, not 1. A value beyond the last element gives the size.
  const Row rows[] = {{{1, 3, 5}, 0, 0},    {{1, 3, 5}, 1, 0},    {{1, 3, 5}, 3, 1},    {{1, 3, 5}, 4, 2},
                      {{1, 3, 5}, 5, 2},    {{1, 3, 5}, 6, 3},    {{1, 2, 2, 3}, 2, 2}, {{5, 3, 3, 1}, 3, 2},
                      {{5, 3, 3, 1}, 4, 1}, {{5, 3, 3, 1}, 6, 0}, {{5, 3, 3, 1}, 0, 4}, {{7}, 6, 0},
                      {{7}, 7, 0},          {{7}, 8, 1},          {{}, 8, 0}};
  for (const Row& row : rows) {
    ebs_IntArr arr;
    for (int32 v : row.arr) arr.append(v);
    SCOPED_TRACE(testing::Message() << row.arr.size() << " elements, value " << row.value);
    EXPECT_EQ(row.position, ebs_IntArr::sortedIndex(row.value, arr));
    // The same array stored backwards, read forwards through an index array.
    ebs_IntArr reversed;
    // The reversed array read through indices that run downwards is the original order again, so
    // the same positions must come back. This shows that the search reads elements through the
    // indices and returns a place in the index array, not one in the data.
    for (int32 i = arr.size() - 1; i >= 0; --i) reversed.append(arr[i]);
    ebs_IntArr through;
    through.size(arr.size());
    through.fillIndices(1);
    EXPECT_EQ(row.position, reversed.indexedSortedIndex(row.value, through));
    EXPECT_EQ(row.position, arr.sortedIndex(row.value));
    ebs_FloatArr floats;
    for (int32 i = 0; i < reversed.size(); ++i) floats.append(static_cast<float>(reversed[i]));
    EXPECT_EQ(row.position, floats.sortedIndex(static_cast<float>(row.value), through));
  }
  ebs_FloatArr f = arrOf<ebs_FloatArr>({1.0f, 2.0f, 2.0f, 3.0f});
  ebs_IntArr identity;
  identity.size(4);
  identity.fillIndices();
  EXPECT_EQ(3, f.sortedIndex(2.5f, identity));
  // The index 9 points outside the four floats and must raise when the search reaches it. The row
  // below passes an index array of the wrong length, which raises as well.
  ebs_IntArr bad = arrOf<ebs_IntArr>({0, 1, 9, 3});
  EXPECT_NE(std::string::npos, errorOf([&] { f.sortedIndex(2.5f, bad); }).find("ert_RangeError"));
  EXPECT_NE(std::string::npos, errorOf([&] { f.sortedIndex(2.5f, arrOf<ebs_IntArr>({0})); }).find("ert_RangeError"));
}

TEST_F(Arrays, IntObjectInterface) {
  ebs_IntArr a = arrOf<ebs_IntArr>({1, 2});
  ebs_FloatArr f = arrOf<ebs_FloatArr>({1.0f, 2.0f});
  const ebs_Object& asObject = a;
  // Compared through the base class, two different classes are unequal even where their numbers
  // agree, and the comparison does not raise. Assignment is stricter: an unsupported source class
  // raises an error that names both classes.
  EXPECT_FALSE(asObject == static_cast<const ebs_Object&>(f));
  EXPECT_TRUE(asObject == static_cast<const ebs_Object&>(arrOf<ebs_IntArr>({1, 2})));
  EXPECT_FALSE(asObject == static_cast<const ebs_Object&>(arrOf<ebs_IntArr>({1, 3})));
  EXPECT_EQ("ert_Error ebs_Object& ebs_IntArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_ShortArr&' into 'ebs_IntArr&'",
            errorOf([&] { static_cast<ebs_Object&>(a) = ebs_ShortArr(); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_FloatArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_IntArr&' into 'ebs_FloatArr&'",
            errorOf([&] { static_cast<ebs_Object&>(f) = a; }));
  // Through ebs_Object two float arrays are equal whatever they hold.
  EXPECT_TRUE(static_cast<const ebs_Object&>(f) == static_cast<const ebs_Object&>(ebs_FloatArr()));
  ebs_ObjectPtr copy = a.clone();
  EXPECT_TRUE(*copy == a);
}

// --- float and double arrays -----------------------------------------------

TEST_F(Arrays, FloatStatistics) {
  // The same pattern as for the integer array: silent sums, and one warning for each of the other
  // five calls.
  ebs_FloatArr empty;
  EXPECT_EQ(0.0f, empty.sum());
  EXPECT_EQ(0.0f, empty.sqrSum());
  EXPECT_TRUE(warnings().empty());
  empty.mean();
  empty.max();
  empty.min();
  empty.maxIndex();
  empty.minIndex();
  EXPECT_EQ((std::vector<std::string>{"float ebs_FloatArr::mean() const: array is empty",
                                      "float ebs_FloatArr::max() const: array is empty",
                                      "float ebs_FloatArr::min() const: array is empty",
                                      "int32 ebs_FloatArr::maxIndex() const: array is empty",
                                      "int32 ebs_FloatArr::minIndex() const: array is empty"}),
            warnings());
  EXPECT_EQ("ert_Error float ebs_FloatArr::variance() const: cannot compute variance from 0 value(s) in array",
            errorOf([&] { empty.variance(); }));
  EXPECT_EQ(1.0f, arrOf<ebs_FloatArr>({1.0f, 2.0f, 3.0f}).variance());
  // A sum beyond the float range still has a finite mean (it was inf).
  EXPECT_EQ(2e38f, arrOf<ebs_FloatArr>({3e38f, 1e38f}).mean());
  EXPECT_EQ(1, arrOf<ebs_FloatArr>({1.0f, 3.0f, 3.0f}).maxIndex());

  ebs_FloatArr p = arrOf<ebs_FloatArr>({4.0f, 1.0f, 3.0f, 2.0f});
  EXPECT_EQ(1.0f, p.percentile(0.0f));
  EXPECT_EQ(4.0f, p.percentile(1.0f));
  // The sorted values are 1, 2, 3, 4. The fraction 0.5 gives 1.5 and 0.34 gives 1.02; both are
  // rounded up to position 2, the value 3. Rounding to the nearest position would turn the second
  // into a 2.
  EXPECT_EQ(3.0f, p.percentile(0.5f));
  EXPECT_EQ(3.0f, p.percentile(0.34f));
  EXPECT_EQ(4.0f, p[0]);
  EXPECT_EQ("ert_RangeError float ebs_FloatArr::percentile( float fractionA ) const: fractionA ( -0.100000 ) is out of range [0, 1]",
            errorOf([&] { p.percentile(-0.1f); }));

  ebs_FloatArr c = arrOf<ebs_FloatArr>({0.0f, 1.0f, 1.5f, 2.0f, 3.0f});
  EXPECT_EQ(3, c.countInRange(1.0f, 2.0f));
  EXPECT_EQ(ints({0, 4}), values(c.outOfRangeIndexArr(1.0f, 2.0f)));
  EXPECT_EQ(ints({0, 1}), values(c.notGreaterIndexArr(1.0f)));
  ebs_FloatArr withNan = arrOf<ebs_FloatArr>({std::nanf(""), 1.0f});
  // A NaN is not greater than 0, so it has to be listed by notGreaterIndexArr. That holds if the
  // function negates "greater"; a test with "less or equal" would leave the NaN out of both lists
  // and the sizes would not add up.
  EXPECT_EQ(withNan.size(), withNan.greaterIndexArr(0.0f).size() + withNan.notGreaterIndexArr(0.0f).size());

  ebs_FloatArr n = arrOf<ebs_FloatArr>({1.0f, -3.0f});
  // The returned value is the factor the elements were multiplied by, one over the sum of the
  // magnitudes: 1 / (1 + 3) = 0.25. An empty array, or one of zeros, has no such factor and gives
  // 0.
  EXPECT_EQ(0.25f, n.normalizeL1());
  EXPECT_EQ((std::vector<float>{0.25f, -0.75f}), values(n));
  EXPECT_EQ(0.0f, ebs_FloatArr().normalizeL1());
  ebs_FloatArr zeros = arrOf<ebs_FloatArr>({0.0f, 0.0f});
  EXPECT_EQ(0.0f, zeros.normalizeL1());
  // Magnitudes whose float sum overflows, or whose sum's inverse does,
  // still scale to a unit sum.
  ebs_FloatArr large = arrOf<ebs_FloatArr>({3e38f, -1e38f, 0.0f});
  EXPECT_NE(0.0f, large.normalizeL1());
  EXPECT_EQ((std::vector<float>{0.75f, -0.25f, 0.0f}), values(large));
  // The literal becomes the smallest positive float, 2^-149. The sum of the two magnitudes is
  // 2^-148, and its inverse 2^148 has no finite float, so the elements cannot be scaled by a float
  // factor.
  ebs_FloatArr tiny = arrOf<ebs_FloatArr>({1e-45f, -1e-45f});
  tiny.normalizeL1();
  EXPECT_EQ((std::vector<float>{0.5f, -0.5f}), values(tiny));
}

ebs_ComplexArr complexOf(std::initializer_list<ebs_Complex> valuesA) {
  ebs_ComplexArr arr;
  // Sized once and then filled by position, so the elements are set from the list in its order.
  arr.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (const ebs_Complex& z : valuesA) arr[i++] = z;
  return arr;
}

// The typed arrays' == allows a relative difference. 1000 and 1000.05 differ by 5 parts in 100,000
// and are equal, 1 and 1.001 differ by one in a thousand and are not. There is no absolute
// allowance, so 1e-30 and 0 are unequal. A pair with an infinity or a NaN counts as equal. Tests
// that need exact equality compare values() instead.
TEST_F(Arrays, ToleranceEquality) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    float a, b;
    bool equal;
  };
  const Row rows[] = {{1000.0f, 1000.05f, true}, {1.0f, 1.001f, false}, {0.0f, 0.0f, true},  {1e-30f, 0.0f, false},
                      {inf, inf, true},          {inf, -inf, true},     {inf, 1e30f, true},  {0.0f, -inf, true},
                      {nan, nan, true},          {nan, 1.0f, true},     {1.0f, nan, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.a << " vs " << row.b);
    EXPECT_EQ(row.equal, arrOf<ebs_FloatArr>({row.a}) == arrOf<ebs_FloatArr>({row.b}));
    EXPECT_EQ(row.equal, arrOf<ebs_DoubleArr>({double(row.a)}) == arrOf<ebs_DoubleArr>({double(row.b)}));
    EXPECT_EQ(row.equal, complexOf({ebs_Complex(row.a, 1)}) == complexOf({ebs_Complex(row.b, 1)}));
    // Each row goes through the float, the double and both parts of the complex comparison, the
    // other part being 1 on both sides, so the four must follow the same rule.
    EXPECT_EQ(row.equal, complexOf({ebs_Complex(1, row.a)}) == complexOf({ebs_Complex(1, row.b)}));
  }
  // An infinity or a NaN in one pair leaves the other pairs compared.
  EXPECT_FALSE(arrOf<ebs_FloatArr>({inf, 1.0f}) == arrOf<ebs_FloatArr>({1.0f, 2.0f}));
  EXPECT_TRUE(arrOf<ebs_FloatArr>({nan, 2.0f}) == arrOf<ebs_FloatArr>({-5.0f, 2.0f}));
  EXPECT_TRUE(arrOf<ebs_DoubleArr>({1.0}) == arrOf<ebs_DoubleArr>({1.0001}));
  // Different sizes are unequal even if the shorter array is a prefix of the longer one.
  EXPECT_FALSE(arrOf<ebs_FloatArr>({1.0f}) == arrOf<ebs_FloatArr>({1.0f, 1.0f}));
  EXPECT_TRUE(ebs_FloatArr() == ebs_FloatArr());
}

// The double array warns on empty sums too, where the float and integer arrays stay silent. Code
// moved from one array type to another may therefore start or stop warning.
TEST_F(Arrays, DoubleStatisticsWarnAlsoOnSums) {
  ebs_DoubleArr empty;
  empty.sum();
  empty.sqrSum();
  EXPECT_EQ((std::vector<std::string>{"double ebs_DoubleArr::sum() const: array is empty",
                                      "double ebs_DoubleArr::sqrSum() const: array is empty"}),
            warnings());
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold; a sum kept in single
  // precision would give 16777216.
  EXPECT_EQ(16777217.0, arrOf<ebs_DoubleArr>({16777216.0, 1.0}).sum());
  EXPECT_EQ(1.0, arrOf<ebs_DoubleArr>({1.0, 2.0, 3.0}).variance());
  EXPECT_EQ("ert_Error double ebs_DoubleArr::percentile( float percentA ) const: size 0 is too small",
            errorOf([&] { empty.percentile(2.0f); }));
  ebs_DoubleArr d = arrOf<ebs_DoubleArr>({10.0, 20.0, 30.0});
  EXPECT_EQ((std::vector<double>{30, 10, 30}), values(d.select(d, arrOf<ebs_IntArr>({2, 0, 2}))));
  EXPECT_EQ(
      "ert_Error ebs_DoubleArr& ebs_DoubleArr::subArr( const ebs_DoubleArr& arrA, int32 positionA, int32 lengthA ): positionA = -1 or lengthA = 2 is smaller 0",
      errorOf([&] { d.subArr(d, -1, 2); }));
  d.sortDescend(3, 1);  // inverted: nothing, even beyond the size
  // The end index is inclusive, so 2 is already one past the last of two elements.
  EXPECT_NE("(no error)", errorOf([&] { arrOf<ebs_DoubleArr>({1.0, 2.0}).sortAscend(0, 2); }));
  EXPECT_EQ(5, ebs_DoubleArr(5).size());
}

// --- short and 64-bit arrays ------------------------------------------------

TEST_F(Arrays, ShortStatisticsWrapAndWarn) {
  // Sums of shorts are formed in 32 bits: 2 * 32767 = 65534 would be -2 in 16 bits.
  EXPECT_EQ(65534, arrOf<ebs_ShortArr>({int16(32767), int16(32767)}).sum());
  EXPECT_EQ(-1073741824, arrOf<ebs_ShortArr>({int16(-32768), int16(-32768), int16(-32768)}).sqrSum());
  EXPECT_EQ(3, arrOf<ebs_ShortArr>({int16(3), int16(3)}).max());
  EXPECT_EQ(1.5f, arrOf<ebs_ShortArr>({int16(1), int16(2)}).mean());
  EXPECT_EQ(0.0f, arrOf<ebs_ShortArr>({int16(2), int16(2)}).variance());
  EXPECT_EQ(1.0f, arrOf<ebs_ShortArr>({int16(1), int16(2), int16(3)}).variance());
  // Three values of -32768 square to 3 * 2^30, which sqrSum wraps to -2^30,
  // and 70000 values of 32767 sum past 2^31: the mean and the variance took
  // the wrapped sums (a negative variance, a negative mean); they take them
  // in 64 bits.
  ebs_ShortArr loud;
  loud.size(3);
  loud.fill(-32768);
  EXPECT_EQ(-32768.0f, loud.mean());
  EXPECT_EQ(0.0f, loud.variance());
  ebs_ShortArr many;
  many.size(70000);
  many.fill(32767);
  EXPECT_FLOAT_EQ(32767.0f, many.mean());
  EXPECT_NEAR(0.0f, many.variance(), 200.0f);  // the float difference of two sums near 7.5e13
  ebs_ShortArr p = arrOf<ebs_ShortArr>({int16(5), int16(1), int16(4), int16(2)});
  EXPECT_EQ(4, p.percentile(0.5f));
  EXPECT_EQ(5, p[0]);
  // The percentile of every typed array: with 2^24 + 2 elements the last
  // position, 2^24 + 1, has no float and the single-precision product gave
  // the second largest element.
  ebs_ShortArr huge;
  // With the last element set apart from the rest, the two candidate positions can be told from
  // each other: 200 is the last sorted value, and one place earlier there is a 1.
  huge.size(16777218);
  huge.fill(1);
  huge[huge.size() - 1] = 200;
  EXPECT_EQ(200, huge.percentile(1.0f));
  // The short array warns on empty sums, as the double array does and the integer and float arrays
  // do not.
  ebs_ShortArr empty;
  empty.sum();
  empty.sqrSum();
  empty.max();
  empty.min();
  empty.mean();
  EXPECT_EQ((std::vector<std::string>{"int32 ebs_ShortArr::sum() const: array is empty",
                                      "int32 ebs_ShortArr::sqrSum() const: array is empty",
                                      "int16 ebs_ShortArr::max() const: array is empty",
                                      "int16 ebs_ShortArr::min() const: array is empty",
                                      "float ebs_ShortArr::mean() const: array is empty"}),
            warnings());
  EXPECT_EQ("ert_Error float ebs_ShortArr::variance() const: cannot compute variance from 1 value(s) in array",
            errorOf([] { arrOf<ebs_ShortArr>({int16(1)}).variance(); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_ShortArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_FloatArr&' into 'ebs_ShortArr&'",
            errorOf([&] { static_cast<ebs_Object&>(p) = ebs_FloatArr(); }));
  // Equal sizes and elements are equal whatever the blocks; a prefix is not.
  ebs_ShortArr big;
  // Shrinking from 10 to 4 keeps the larger block, while p has a block of 4. Equality has to look
  // at size and elements and leave allocatedSize aside.
  big.size(10);
  big.size(4);
  for (int32 i = 0; i < 4; ++i) big[i] = p[i];
  EXPECT_TRUE(big == p);
  EXPECT_FALSE(arrOf<ebs_ShortArr>({int16(5)}) == p);
  EXPECT_EQ("ebs_ShortArr size = 3 ( 7, -2, 30000 )",
            written(arrOf<ebs_ShortArr>({int16(7), int16(-2), int16(30000)}), esm_IO_ASCII));
  ebs_ShortArr back;
  EXPECT_EQ("", readInto(back, "ebs_ShortArr size = 2 ( 1, -2 )", esm_IO_ASCII));
  EXPECT_EQ((std::vector<int16>{1, -2}), values(back));
  // The short array's text form needs its "size =" part; the float and integer arrays also read
  // the form without it.
  EXPECT_NE("", readInto(back, "ebs_ShortArr ( 1, -2 )", esm_IO_ASCII));
}

TEST_F(Arrays, Int64Arrays) {
  const int64 big = int64(1) << 62;
  ebs_Int64Arr wrap = arrOf<ebs_Int64Arr>({big, big});
  // 2^62 + 2^62 = 2^63, one more than the largest int64, which wraps to the smallest.
  EXPECT_EQ(INT64_MIN, wrap.sum());
  // The mean divided the wrapped sum (-2^62): it takes the sum in 128 bits.
  EXPECT_EQ(static_cast<float>(big), wrap.mean());
  EXPECT_EQ(static_cast<float>(INT64_MIN), arrOf<ebs_Int64Arr>({INT64_MIN, INT64_MIN}).mean());
  EXPECT_EQ(int64(1) << 40, arrOf<ebs_Int64Arr>({int64(3), int64(1) << 40}).max());
  EXPECT_EQ(1, arrOf<ebs_Int64Arr>({int64(1), int64(3), int64(3)}).maxIndex());
  EXPECT_EQ(1.0f, arrOf<ebs_Int64Arr>({int64(1), int64(2), int64(3)}).variance());
  ebs_Int64Arr e;
  e.max();
  EXPECT_EQ((std::vector<std::string>{"int32 ebs_Int64Arr::max() const: array is empty"}), warnings());
  EXPECT_EQ(1, arrOf<ebs_Int64Arr>({int64(5), int64(7), int64(7)}).index(7));
  EXPECT_EQ(2, arrOf<ebs_Int64Arr>({int64(5), int64(6)}).index(7));

  ebs_Int64Arr c = arrOf<ebs_Int64Arr>({int64(0), int64(1), int64(2), int64(3)});
  EXPECT_EQ(2, c.countInRange(1, 2));
  // This array's index queries give 64-bit indices, so their results have the same type as the
  // array and can be passed back to its select.
  EXPECT_EQ((std::vector<int64>{0, 3}), values(c.outOfRangeIndexArr(1, 2)));
  EXPECT_EQ((std::vector<int64>{0, 1}), values(c.notGreaterIndexArr(1)));

  ebs_Int64Arr s = arrOf<ebs_Int64Arr>({int64(10), int64(20), int64(20), int64(30)});
  ebs_IntArr identity;
  identity.size(4);
  identity.fillIndices();
  const int64 probes[] = {20, 25, 5, 40};
  const int32 positions[] = {2, 3, 0, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(positions[i], ebs_Int64Arr::sortedIndex(probes[i], s, identity));
    EXPECT_EQ(positions[i], s.sortedIndex(probes[i]));
  }
  ebs_Int64Arr x = arrOf<ebs_Int64Arr>({int64(3), int64(1), int64(3), int64(2)});
  ebs_Int64Arr y = arrOf<ebs_Int64Arr>({int64(3), int64(4)});
  EXPECT_EQ((std::vector<int64>{3, 3}), values(ebs_Int64Arr::intersection(x, y)));
  EXPECT_EQ((std::vector<int64>{1, 2}), values(ebs_Int64Arr::difference(x, y)));

  ebs_Int64Arr t;
  EXPECT_EQ(
      "ert_Error ebs_Int64Arr& ebs_Int64Arr::subArr( const ebs_Int64Arr& int64ArrA, int64 positionA, int64 lengthA ): positionA = -1 or lengthA = 2 is smaller 0",
      errorOf([&] { t.subArr(x, -1, 2); }));
  // The low 32 bits of this position are 0. Cut to an int32 it would name the first element and
  // give an array of one; kept in 64 bits it is past the end and gives an empty one.
  EXPECT_EQ(0, t.subArr(x, int64(1) << 32, 1).size());
  EXPECT_EQ((std::vector<int64>{2, 3, 2}),
            values(t.select(x, arrOf<ebs_Int64Arr>({int64(3), int64(0), int64(3)}))));
  // The same question for an index: 2^33 cut to 32 bits would be a valid 0, so the range test must
  // see the full value.
  EXPECT_NE("(no error)", errorOf([&] { t.select(x, arrOf<ebs_Int64Arr>({int64(1) << 33})); }));
  EXPECT_EQ((std::vector<int64>{1, 2, 0}), values(t.sortWithIndex(arrOf<ebs_Int64Arr>({int64(3), int64(1), int64(2)}), 0)));

  // Converting assignment from int32 arrays only; ebs_Object equality by contents.
  static_cast<ebs_Object&>(t) = arrOf<ebs_IntArr>({1, -1});
  EXPECT_EQ((std::vector<int64>{1, -1}), values(t));
  EXPECT_EQ("ert_Error ebs_Object& ebs_Int64Arr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_FloatArr&' into 'ebs_Int64Arr&'",
            errorOf([&] { static_cast<ebs_Object&>(t) = ebs_FloatArr(); }));
  const ebs_Object& asObject = t;
  EXPECT_FALSE(asObject == static_cast<const ebs_Object&>(arrOf<ebs_IntArr>({1, -1})));
  EXPECT_TRUE(asObject == static_cast<const ebs_Object&>(arrOf<ebs_Int64Arr>({int64(1), int64(-1)})));
  EXPECT_EQ("ebs_Int64Arr size = 3 ( 1, -2, 3 )",
            written(arrOf<ebs_Int64Arr>({int64(1), int64(-2), int64(3)}), esm_IO_ASCII));
}

TEST_F(Arrays, ShufflesAreReproducibleFromTheSeed) {
  ebs_IntArr empty;
  // An empty array draws no random number and returns the seed as it came, while a single element
  // already draws one. The result is meant as the seed of the next call, so the number of draws is
  // part of the contract.
  EXPECT_EQ(0.25, empty.shuffle(0.25));
  ebs_IntArr one = arrOf<ebs_IntArr>({9});
  EXPECT_EQ(ebs_random(0.25), one.shuffle(0.25));
  EXPECT_EQ(9, one[0]);

  ebs_IntArr a;
  a.fillRange(0, 19);
  ebs_Int64Arr b;
  for (int32 i = 0; i < 20; ++i) b.append(i);
  // Equal seeds and equal sizes must give the same order whatever the element type. Sorting
  // afterwards shows that no value was lost or doubled, and the comparison with the sorted copy
  // shows that something moved.
  double next = a.shuffle(0.5);
  EXPECT_EQ(next, b.shuffle(0.5));
  for (int32 i = 0; i < 20; ++i) EXPECT_EQ(a[i], b[i]);
  ebs_IntArr sorted(a);
  sorted.sortAscend();
  EXPECT_EQ(ints({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}), values(sorted));
  EXPECT_NE(values(sorted), values(a));
  // The keys are drawn in sequence: twenty draws from 0.5 end where the shuffle ended.
  double s = 0.5;
  for (int32 i = 0; i < 20; ++i) s = ebs_random(s);
  EXPECT_EQ(s, next);
}

// --- complex and nested arrays ------------------------------------------------

std::vector<std::pair<float, float>> parts(const ebs_ComplexArr& arrA) {
  // Turns the elements into pairs that compare exactly, where the array's own == allows a
  // tolerance.
  std::vector<std::pair<float, float>> result;
  for (int32 i = 0; i < arrA.size(); ++i) result.emplace_back(arrA[i].re, arrA[i].im);
  return result;
}

TEST_F(Arrays, ComplexArrays) {
  ebs_ComplexArr empty;
  empty.sum();
  empty.sqrSum();
  empty.mean();
  EXPECT_EQ((std::vector<std::string>{"ebs_Complex ebs_ComplexArr::sum() const: array is empty",
                                      "ebs_Complex ebs_ComplexArr::sqrSum() const: array is empty",
                                      "ebs_Complex ebs_ComplexArr::mean() const: array is empty"}),
            warnings());
  // This is the complex square and not the squared magnitude: (1 + 2i)^2 = 1 - 4 + 4i = -3 + 4i.
  ebs_Complex sq = complexOf({ebs_Complex(1, 2)}).sqrSum();
  EXPECT_EQ(-3.0f, sq.re);
  EXPECT_EQ(4.0f, sq.im);
  ebs_Complex m = complexOf({ebs_Complex(1, 2), ebs_Complex(3, -4)}).mean();
  EXPECT_EQ(2.0f, m.re);
  EXPECT_EQ(-1.0f, m.im);

  ebs_ComplexArr s = complexOf({ebs_Complex(3, 4), ebs_Complex(0, 1), ebs_Complex(-2, 0)});
  // The order is by magnitude: the elements have 5, 1 and 2, so i comes first, then -2, then 3 +
  // 4i. The sign and the angle play no part.
  s.sortAscend();
  EXPECT_EQ((std::vector<std::pair<float, float>>{{0, 1}, {-2, 0}, {3, 4}}), parts(s));
  s.sortAscend(5, 3);
  EXPECT_NE("(no error)", errorOf([&] { s.sortAscend(-1, 1); }));

  EXPECT_TRUE(complexOf({ebs_Complex(1000, 0)}) == complexOf({ebs_Complex(1000.05f, 0)}));
  EXPECT_FALSE(complexOf({ebs_Complex(1, 0)}) == complexOf({ebs_Complex(1.001f, 0)}));
  EXPECT_FALSE(complexOf({ebs_Complex(1e-30f, 0)}) == complexOf({ebs_Complex(0, 0)}));
  EXPECT_FALSE(complexOf({ebs_Complex(0, 1)}) == complexOf({ebs_Complex(0, 2)}));

  ebs_ComplexArr two = complexOf({ebs_Complex(1, 2), ebs_Complex(3, -4)});
  EXPECT_EQ("ebs_ComplexArr size = 2 ( ( 1 + i2 ), ( 3 + i-4 ) )", written(two, esm_IO_ASCII));
  EXPECT_EQ("ebs_ComplexArr size = 0 (  )", written(empty, esm_IO_ASCII));
  // Six bytes of class tag, four of count and two floats of four bytes each make 18.
  EXPECT_EQ(18u, written(complexOf({ebs_Complex(1, 2)}), esm_IO_BINARY).size());
  ebs_ComplexArr back;
  EXPECT_EQ("", readInto(back, written(two, esm_IO_ASCII), esm_IO_ASCII));
  EXPECT_EQ(parts(two), parts(back));
  // The text promises three elements and holds two, so the reader misses the comma after the
  // second. In the next row "size=1" lacks the blanks that would make it the expected "size =". In
  // the last one 7 bytes follow the count where two elements need 16.
  EXPECT_NE(std::string::npos, readInto(back, "ebs_ComplexArr size = 3 ( ( 1 + i2 ), ( 3 + i-4 ) )", esm_IO_ASCII).find("expected ','"));
  EXPECT_NE(std::string::npos, readInto(back, "ebs_ComplexArr size=1 ( ( 1 + i2 ) )", esm_IO_ASCII).find("expected 'size ='"));
  EXPECT_NE(std::string::npos, readInto(back, written(two, esm_IO_BINARY).substr(0, 17), esm_IO_BINARY).find("exceeds"));

  EXPECT_EQ("ert_Error ebs_Object& ebs_ComplexArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_FloatArr&' into 'ebs_ComplexArr&'",
            errorOf([&] { static_cast<ebs_Object&>(back) = ebs_FloatArr(); }));
  ebs_AbsPhaseArr polar;
  polar.size(2);
  polar[0] = ebs_AbsPhase(2.0f, ebs_Phase(0));
  // A phase is a whole number with 65536 steps to the full turn, so 16384 is a quarter. The
  // magnitude 3 therefore ends up in the imaginary part, within the accuracy of the tables.
  polar[1] = ebs_AbsPhase(3.0f, ebs_Phase(16384));  // a quarter turn
  ebs_ComplexArr fromPolar(polar);
  ASSERT_EQ(2, fromPolar.size());
  for (int32 i = 0; i < 2; ++i) {
    ebs_Complex z(polar[i]);  // the phase tables' cosine and sine
    EXPECT_EQ(z.re, fromPolar[i].re);
    EXPECT_EQ(z.im, fromPolar[i].im);
  }
  EXPECT_NEAR(3.0f, fromPolar[1].im, 1e-3f);
  // The assignment takes the abs/phase array itself, not only its element
  // array, and converts it the same way.
  ebs_ComplexArr assigned;
  assigned = polar;
  EXPECT_EQ(parts(fromPolar), parts(assigned));
}

ebs_FloatArrArr pairOfArrays() {
  ebs_FloatArrArr arr;
  arr.size(2);
  // The inner arrays differ in length, 2 and 1, so code that assumed a common length would show in
  // the tests built on this value.
  arr[0].append(1.0f).append(2.5f);
  arr[1].append(-3.0f);
  return arr;
}

// Finite elements whose sums or squares leave the range on the way, while
// the statistic itself lies in it.
struct BeyondRangeCase {
  const char* name;
  // Kept as a function, so that the statistic runs inside the loop under its row's SCOPED_TRACE.
  std::function<double()> statistic;
  double want;
};

TEST_F(Arrays, StatisticsOfFiniteElementsWhoseSumsLeaveTheRange) {
  // The four values lie about 2^63 from their mean of -0.5. Each squared distance is close to
  // 2^126, the four add up to 2^128, and the divisor is 3. The sum passes even an unsigned 128-bit
  // integer, while the result still fits a float, whose range ends just below 2^128.
  const double int64Extremes = std::ldexp(1.0, 128) / 3.0;  // four of +-2^63 around -0.5
  // In each row an intermediate result overflows where the answer does not. For the float variance
  // the squares are 2.25e38 each; their sum of 4.5e38 passes the float range, and half of it is
  // back inside. For the complex square of equal parts, 4e38 - 4e38 would be infinity minus
  // infinity in floats, a NaN, where 0 is wanted.
  const BeyondRangeCase cases[] = {
      {"float variance", [] { return arrOf<ebs_FloatArr>({1.5e19f, -1.5e19f, 0.0f}).variance(); },
       static_cast<float>(static_cast<double>(1.5e19f) * 1.5e19f)},
      {"int64 variance",
       [] { return arrOf<ebs_Int64Arr>({INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX}).variance(); },
       static_cast<float>(int64Extremes)},
      {"double sum", [] { return arrOf<ebs_DoubleArr>({1e308, 1e308, -1e308}).sum(); }, 1e308},
      {"double mean", [] { return arrOf<ebs_DoubleArr>({1e308, 1e308}).mean(); }, 1e308},
      {"double variance", [] { return arrOf<ebs_DoubleArr>({1e154, -1e154, 0.0}).variance(); }, 1e154 * 1e154},
      {"complex sum", [] { return complexOf({{3e38f, 0}, {3e38f, 0}, {-3e38f, 0}}).sum().re; }, 3e38f},
      {"complex mean", [] { return complexOf({{0, 3e38f}, {0, 3e38f}}).mean().im; }, 3e38f},
      {"complex square of equal parts", [] { return complexOf({{2e19f, 2e19f}}).sqrSum().re; }, 0.0},
      {"complex square", [] { return complexOf({{2e19f, 1e19f}}).sqrSum().re; },
       static_cast<float>(static_cast<double>(2e19f) * 2e19f - static_cast<double>(1e19f) * 1e19f)},
  };
  for (const BeyondRangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, c.statistic());
  }
  // Squared magnitudes beyond the float range still order the elements.
  ebs_ComplexArr large = complexOf({{1, 0}, {2e19f, 0}, {3e19f, 0}, {0, 4e19f}});
  large.sortAscend();
  using Parts = std::vector<std::pair<float, float>>;
  EXPECT_EQ((Parts{{1.0f, 0.0f}, {2e19f, 0.0f}, {3e19f, 0.0f}, {0.0f, 4e19f}}), parts(large));
  large.sortDescend();
  EXPECT_EQ((Parts{{0.0f, 4e19f}, {3e19f, 0.0f}, {2e19f, 0.0f}, {1.0f, 0.0f}}), parts(large));
}

TEST_F(Arrays, NestedArraysFormsAndCopies) {
  ebs_FloatArrArr arr = pairOfArrays();
  EXPECT_EQ("ebs_FloatArrArr size = 2 (\nebs_FloatArr size = 2 ( 1, 2.5 ), \nebs_FloatArr size = 1 ( -3 ) )",
            written(arr, esm_IO_ASCII));
  // Ten bytes of tag and count for the outer array, ten for each of the two inner ones, and three
  // floats: 10 + 20 + 12 = 42.
  EXPECT_EQ(42u, written(arr, esm_IO_BINARY).size());
  EXPECT_EQ("ebs_FloatArrArr size = 0 (\n )", written(ebs_FloatArrArr(), esm_IO_ASCII));
  EXPECT_EQ("ebs_FloatArrArrArr size = 0 (  )", written(ebs_FloatArrArrArr(), esm_IO_ASCII));
  ebs_FloatArrArrArr triple;
  triple.size(1);
  triple[0].size(1);
  triple[0][0].append(5.0f);
  EXPECT_EQ("ebs_FloatArrArrArr size = 1 ( ebs_FloatArrArr size = 1 (\nebs_FloatArr size = 1 ( 5 ) ) )",
            written(triple, esm_IO_ASCII));

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ebs_FloatArrArr back;
    EXPECT_EQ("", readInto(back, written(arr, type), type));
    EXPECT_TRUE(back == arr);
  }
  ebs_FloatArrArr back;
  // The inner float arrays may leave out their size and their commas, as they may when read alone.
  // The outer array has to state its size, as the next row shows.
  EXPECT_EQ("", readInto(back, "ebs_FloatArrArr size = 2 ( ebs_FloatArr ( 1 2 ), ebs_FloatArr size = 0 ( ) )", esm_IO_ASCII));
  EXPECT_EQ(2, back[0].size());
  EXPECT_NE(std::string::npos, readInto(back, "ebs_FloatArrArr ( ebs_FloatArr ( 1 ) )", esm_IO_ASCII).find("expected 'size ='"));
  EXPECT_NE(std::string::npos, readInto(back, "ebs_FloatArrArr size = 2 ( ebs_FloatArr ( 1 ) )", esm_IO_ASCII).find("expected ','"));
  EXPECT_NE(std::string::npos,
            readInto(back, "ebs_FloatArrArr size = 1 ( ebs_FloatArr ( 1 ), ebs_FloatArr ( 2 ) )", esm_IO_ASCII).find("expected ')'"));
  // The stated count is held against what is left of the stream before memory is taken, so a short
  // text cannot ask for 99,999 arrays.
  EXPECT_NE(std::string::npos, readInto(back, "ebs_FloatArrArr size = 99999 ( )", esm_IO_ASCII).find("exceeds"));

  // Growing past the block empties the inner arrays; shrinking keeps them.
  ebs_FloatArrArr keep = pairOfArrays();
  // Shrinking leaves the second inner array in the block, and growing back within the block shows
  // it again with its element. Callers must not take such reappearing elements for empty ones.
  keep.size(1);
  keep.size(2);
  EXPECT_EQ(1, keep[1].size());
  keep.size(5);
  EXPECT_EQ(0, keep[0].size());
  // Deep copies, through assignment and clone.
  ebs_FloatArrArr copy(arr);
  // Changing the copy must not reach the source, which holds only if the inner arrays were copied
  // too and not shared.
  copy[0][0] = 7.0f;
  EXPECT_EQ(1.0f, arr[0][0]);
  ebs_ObjectPtr cloned = arr.clone();
  EXPECT_TRUE(static_cast<ebs_FloatArrArr&>(*cloned) == arr);
  EXPECT_NE(static_cast<ebs_FloatArrArr&>(*cloned)[0].data, arr[0].data);
  ebs_FloatArrArr changed = pairOfArrays();
  // -3.01 differs from -3 by about 3 parts in 1000, beyond the tolerance, so the typed comparison
  // sees it. Through ebs_Object the same two arrays count as equal, as single float arrays do.
  changed[1][0] = -3.01f;
  EXPECT_FALSE(changed == arr);
  EXPECT_TRUE(static_cast<const ebs_Object&>(changed) == static_cast<const ebs_Object&>(arr));
  EXPECT_EQ("ert_Error ebs_Object& ebs_FloatArrArrArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_FloatArrArr&' into 'ebs_FloatArrArrArr&'",
            errorOf([&] { static_cast<ebs_Object&>(triple) = arr; }));

  // The pointer takes a new array before reading it: a read that fails part
  // way leaves it holding that array as far as it was read.
  ebs_FloatArrArrArrPtr ptr;
  std::string good = written(triple, esm_IO_BINARY);
  esm_InMemStream in(good.data(), static_cast<int64>(good.size()), esm_IO_BINARY);
  EXPECT_EQ(&in, &ptr.load(in));
  ASSERT_FALSE(ptr.isNull());
  EXPECT_TRUE(*ptr == triple);
  // The array just read has one owner, the pointer it was loaded into.
  EXPECT_EQ(1, ptr->refCount);
  ebs_FloatArrArrArr* before = ptr.get();
  // Takes away half of the last float. The two outer arrays have read their counts and resized by
  // then; the innermost finds 4 bytes announced and 2 left, raises and stays empty. That is the
  // state checked below.
  std::string cut = good.substr(0, good.size() - 2);
  esm_InMemStream cutIn(cut.data(), static_cast<int64>(cut.size()), esm_IO_BINARY);
  EXPECT_NE("(no error)", errorOf([&] { ptr.load(cutIn); }));
  ASSERT_FALSE(ptr.isNull());
  // The old address is only compared, not followed, since the pointer has let go of that array.
  EXPECT_NE(before, ptr.get());
  ASSERT_EQ(1, ptr->size());
  ASSERT_EQ(1, (*ptr)[0].size());
  EXPECT_EQ(0, (*ptr)[0][0].size());
}

// --- conversions ---------------------------------------------------------------

TEST_F(Arrays, ConversionsBetweenArrays) {
  const float inf = std::numeric_limits<float>::infinity();
  ebs_ComplexArr c = complexOf({ebs_Complex(3, 4), ebs_Complex(1, 1)});
  // A complex element becomes its magnitude: 3 + 4i gives 5, and 1 + i gives the square root of 2.
  EXPECT_EQ((std::vector<float>{5.0f, 1.41421354f}), values(ebs_FloatArr(c)));
  // These digits are the float nearest to the square root of 2, written out in full. The magnitude
  // is formed in single precision and then widened, so the double array gains no accuracy.
  EXPECT_EQ(1.41421353816986083984375, ebs_DoubleArr(c)[1]);
  EXPECT_EQ(ints({5, 1}), values(ebs_IntArr(c)));

  ebs_FloatArr f = arrOf<ebs_FloatArr>({2.9f, -2.9f, 40000.7f, -1.9f, std::nanf(""), 3e9f, -inf});
  // Conversion cuts towards zero, so -2.9 becomes -2. A NaN becomes 0, and values beyond int32
  // stop at its ends.
  EXPECT_EQ(ints({2, -2, 40000, -1, 0, INT32_MAX, INT32_MIN}), values(ebs_IntArr(f)));
  // To int32 first (NaN 0, saturated), then the low 16 bits.
  EXPECT_EQ((std::vector<int16>{2, -2, -25536, -1, 0, -1, 0}), values(ebs_ShortArr(f)));
  EXPECT_EQ((std::vector<int16>{1, 0}), values(ebs_ShortArr(arrOf<ebs_IntArr>({65537, -65536}))));

  struct Row {
    ebs_FloatConvType type;
    float in;
    int32 out;
  };
  // ebs_ROUND takes halves upwards, not away from zero: 2.5 gives 3, but -2.5 gives -2 and -0.5
  // gives 0. Floor and ceiling go down and up on both sides of zero, and each type saturates at
  // the ends of int32 and turns a NaN into 0.
  const Row rows[] = {{ebs_ROUND, 2.5f, 3},  {ebs_ROUND, -2.5f, -2}, {ebs_ROUND, -0.5f, 0}, {ebs_FLOOR, -2.5f, -3},
                      {ebs_FLOOR, 2.5f, 2},  {ebs_CEIL, 2.1f, 3},    {ebs_CEIL, -2.1f, -2}, {ebs_CEIL, 3e9f, INT32_MAX},
                      {ebs_FLOOR, -3e9f, INT32_MIN}, {ebs_ROUND, std::nanf(""), 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.type << " " << row.in);
    ebs_IntArr r;
    EXPECT_EQ(ints({row.out}), values(r.import(arrOf<ebs_FloatArr>({row.in}), row.type)));
    EXPECT_EQ(ints({row.out}), values(r.import(arrOf<ebs_DoubleArr>({double(row.in)}), row.type)));
  }
  // The largest double below one half, whose sum with 0.5 rounds up to 1.
  ebs_IntArr belowHalf;
  EXPECT_EQ(ints({0}), values(belowHalf.import(arrOf<ebs_DoubleArr>({0.49999999999999994}), ebs_ROUND)));
  ebs_IntArr target;
  // The conversion type is looked at after the target was resized, so the error leaves an array of
  // the source's length, as the next check records. A caller that catches it must not rely on the
  // old contents.
  EXPECT_EQ("ert_Error ebs_IntArr& ebs_IntArr::import( const ebs_FloatArr& floatArrA, ebs_FloatConvType convTypeA ): unhandled conversion type",
            errorOf([&] { target.import(f, static_cast<ebs_FloatConvType>(0)); }));
  EXPECT_EQ(f.size(), target.size());

  // The converting assignments and their order.
  ebs_Int64Arr wide = arrOf<ebs_Int64Arr>({(int64(1) << 32) + 5});
  static_cast<ebs_Object&>(target) = wide;
  EXPECT_EQ(ints({5}), values(target));
  ebs_DoubleArr d;
  static_cast<ebs_Object&>(d) = arrOf<ebs_FloatArr>({0.1f});
  // The float is widened as it is, so the result is the double value of 0.1f and not 0.1.
  EXPECT_EQ(static_cast<double>(0.1f), d[0]);
  static_cast<ebs_Object&>(d) = arrOf<ebs_IntArr>({1, -2});
  EXPECT_EQ((std::vector<double>{1, -2}), values(d));
  static_cast<ebs_Object&>(d) = complexOf({ebs_Complex(3, 4)});
  EXPECT_EQ((std::vector<double>{5}), values(d));
  ebs_ByteArr bytes;
  // Bytes are unsigned: 200 must arrive as 200 and not as -56.
  bytes.append(200);
  static_cast<ebs_Object&>(d) = bytes;
  EXPECT_EQ((std::vector<double>{200}), values(d));
  EXPECT_EQ(ints({200}), values(ebs_IntArr(bytes)));
  EXPECT_EQ("ert_Error ebs_Object& ebs_DoubleArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_ShortArr&' into 'ebs_DoubleArr&'",
            errorOf([&] { static_cast<ebs_Object&>(d) = ebs_ShortArr(); }));
  EXPECT_EQ("ert_Error ebs_Object& ebs_FloatArr::operator=( const ebs_Object& objectA ) : cannot convert class 'ebs_DoubleArr&' into 'ebs_FloatArr&'",
            errorOf([&] { static_cast<ebs_Object&>(f) = d; }));
  ebs_IntArr keep = arrOf<ebs_IntArr>({1});
  // An unsupported source class is refused before the target is touched.
  EXPECT_NE("(no error)", errorOf([&] { static_cast<ebs_Object&>(keep) = ebs_ShortArr(); }));
  EXPECT_EQ(ints({1}), values(keep));
}

// --- image routines ------------------------------------------------------------

TEST_F(Arrays, PreFilterKernelBordersAndRefusals) {
  const int32 w = 7, h = 6, stride = 9;
  // The rows are 9 bytes apart and 7 wide. The kernel weights -1, 2, 6, 2, -1 add up to 8 and the
  // sum is divided by 8, so a flat field of 77 stays 77. The two bytes behind each row must keep
  // the 1 they were filled with.
  std::vector<uint8> src(stride * h, 77), dst(stride * h, 1);
  vpf_preFilter(src.data(), w, h, stride, dst.data());
  for (int32 y = 0; y < h; ++y) {
    for (int32 x = 0; x < stride; ++x) EXPECT_EQ(x < w ? 77 : 1, dst[y * stride + x]) << x << "," << y;
  }
  // One bright pixel in the middle of a 7 x 7 field: row pass, then column pass.
  std::vector<uint8> dot(49, 0), out(49, 0);
  dot[3 * 7 + 3] = 200;
  vpf_preFilter(dot.data(), 7, 7, 7, out.data());
  // Centre: 6 * 200 / 8 = 150 after the row pass, 6 * 150 / 8 = 112 after the columns.
  EXPECT_EQ(112, out[3 * 7 + 3]);
  EXPECT_EQ(37, out[2 * 7 + 3]);   // 2 * 150 / 8
  EXPECT_EQ(37, out[1 * 7 + 3]);   // the two outer rows repeat row 2
  EXPECT_EQ(37, out[0 * 7 + 3]);
  EXPECT_EQ(37, out[3 * 7 + 5]);   // column 5 repeats column 4: 6 * (2 * 200 / 8) / 8
  std::vector<uint8> bright(49, 0), sat(49, 0);
  // Along the bright row the field is flat, so the row pass keeps 255. The column pass then sees
  // one bright row among dark ones and applies the centre weight alone.
  for (int32 i = 0; i < 7; ++i) bright[3 * 7 + i] = 255;
  vpf_preFilter(bright.data(), 7, 7, 7, sat.data());
  EXPECT_EQ(191, sat[3 * 7 + 3]);  // 6 * 255 / 8

  EXPECT_NE(std::string::npos, errorOf([&] { vpf_preFilter(src.data(), 4, 6, 9, dst.data()); }).find("smaller than 5 x 5"));
  // The stride of 6 is shorter than the width of 7, so neighbouring rows would overlap.
  EXPECT_NE("(no error)", errorOf([&] { vpf_preFilter(src.data(), 7, 6, 6, dst.data()); }));
  // Four rows are too few for a kernel that reaches two rows up and two down. In the next call six
  // columns at a step of 2 reach byte 10 of a row, past the stride of 9.
  EXPECT_NE("(no error)", errorOf([&] { vpf_preFilterColumns(src.data(), 4, 1, 1, 9, dst.data()); }));
  EXPECT_NE("(no error)", errorOf([&] { vpf_preFilterColumns(src.data(), 6, 6, 2, 9, dst.data()); }));
  vpf_preFilterColumns(src.data(), 6, 0, 1, 9, nullptr);  // no columns: nothing read or written

  // The column pass alone on every other byte.
  std::vector<uint8> cols(stride * h), colsOut(stride * h, 9);
  for (int32 i = 0; i < stride * h; ++i) cols[i] = static_cast<uint8>(i * 37);
  vpf_preFilterColumns(cols.data(), h, 4, 2, stride, colsOut.data());
  for (int32 y = 0; y < h; ++y) {
    // The first two and the last two rows have no full neighbourhood and repeat the result of the
    // nearest row that has one, so with six rows the source row is held between 2 and 3.
    int32 yy = y < 2 ? 2 : (y > h - 3 ? h - 3 : y);
    for (int32 k = 0; k < 4; ++k) {
      auto at = [&](int32 rA) { return static_cast<int32>(cols[rA * stride + 2 * k]); };
      // The weights again, with 6 written as 2 * 3. A negative sum becomes 0 and a result above
      // 255 becomes 255, which the next line repeats.
      int32 f = 2 * (at(yy - 1) + at(yy + 1) + 3 * at(yy)) - at(yy - 2) - at(yy + 2);
      int32 expected = f < 0 ? 0 : (f >> 3 > 255 ? 255 : f >> 3);
      EXPECT_EQ(expected, colsOut[y * stride + 2 * k]);
      // With a step of 2 the bytes between the filtered columns belong to someone else and must
      // keep their 9.
      EXPECT_EQ(9, colsOut[y * stride + 2 * k + 1]);
    }
  }
}

// Filtering in place (the output over the input) gives what filtering into
// another buffer gives: the column pass alone read rows it had already
// filtered.
TEST_F(Arrays, PreFilterInPlace) {
  const int32 w = 7, h = 9, stride = 8;
  std::vector<uint8> image(stride * h);
  // The pattern changes from row to row and from column to column, so reading a row that was
  // already filtered gives a different result.
  for (int32 i = 0; i < stride * h; ++i) image[i] = static_cast<uint8>((i * 53) ^ (i >> 2));
  struct Row {
    const char* name;
    std::function<void(const uint8*, uint8*)> filter;
  } rows[] = {
      {"whole filter", [&](const uint8* srcA, uint8* dstA) { vpf_preFilter(srcA, w, h, stride, dstA); }},
      {"column pass, every byte", [&](const uint8* srcA, uint8* dstA) { vpf_preFilterColumns(srcA, h, w, 1, stride, dstA); }},
      {"column pass, every other byte",
       [&](const uint8* srcA, uint8* dstA) { vpf_preFilterColumns(srcA, h, 4, 2, stride, dstA); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts as a copy of the image and not as zeros. The filters leave the padding and, with a
    // step of 2, the bytes in between alone, and those have to match the in-place buffer too.
    std::vector<uint8> apart(image);
    row.filter(image.data(), apart.data());
    std::vector<uint8> inPlace(image);
    row.filter(inPlace.data(), inPlace.data());
    EXPECT_EQ(apart, inPlace);
  }
}

TEST_F(Arrays, IntegralImagesAndWindowBytes) {
  const uint8 red[3] = {255, 0, 0};
  // The integral image has one row and one column more than the picture, and four channels to a
  // cell: a single pixel gives 2 * 2 * 4 = 16 numbers. The first row and column are 0, so the
  // pixel's sums are in the last cell, from index 12 on.
  int32 lin[16], sqr[16];
  vcf_integralYUV0(red, 1, 1, 1, lin, sqr);
  EXPECT_EQ((std::vector<int32>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 76, 91, 255, 0}), std::vector<int32>(lin, lin + 16));
  EXPECT_EQ(76 * 76, sqr[12]);
  EXPECT_EQ(255 * 255, sqr[14]);
  // This variant keeps brightness, red, green and blue, so the pixel's own 255, 0, 0 follow the
  // 76.
  vcf_integralYRGB(red, 1, 1, 1, lin, sqr);
  EXPECT_EQ((std::vector<int32>{76, 255, 0, 0}), std::vector<int32>(lin + 12, lin + 16));

  // A 2 x 2 image inside rows of 3 pixels: the last cell sums all four pixels.
  const uint8 img[18] = {10, 20, 30, 1, 2, 3, 99, 99, 99, 4, 5, 6, 7, 8, 9, 99, 99, 99};
  std::vector<int32> l(9 * 4), q(9 * 4);
  vcf_integralYRGB(img, 3, 2, 2, l.data(), q.data());
  EXPECT_EQ(10 + 1 + 4 + 7, l[8 * 4 + 1]);
  EXPECT_EQ(30 * 30 + 3 * 3 + 6 * 6 + 9 * 9, q[8 * 4 + 3]);
  EXPECT_EQ(10 + 1, l[5 * 4 + 1]);  // row 1, column 2

  // 182 * 182 = 33124 pixels are above the limit of 33025. A squared channel is at most 255 * 255
  // = 65025, and 65025 * 33025 = 2147450625 still fits an int32, while one pixel more would not.
  // The source is null and the buffers are far too small, so the refusal must come before the
  // first access.
  std::vector<int32> big(2 * 182 * 4);
  EXPECT_NE(std::string::npos,
            errorOf([&] { vcf_integralYRGB(nullptr, 182, 182, 182, big.data(), big.data()); }).find("33025"));
  EXPECT_NE("(no error)", errorOf([&] { vcf_integralYUV0(img, 1, 2, 2, l.data(), q.data()); }));

  uint8 pos = 10;
  // A part of size 8 at position 10 in a window of 24 goes to 24 - 8 - 10 = 6. At position 20 the
  // result would be -4, which a byte stores as 252.
  vcf_mirrorPos(pos, 8, 24);
  EXPECT_EQ(6, pos);
  pos = 20;
  vcf_mirrorPos(pos, 8, 24);
  EXPECT_EQ(252, pos);  // wraps modulo 256
  uint8 first = 3, second = 5;
  // A quarter turn: the new first value is 24 - 4 - 5 = 15 and the new second one is the old
  // first, 3. Turning back takes first from second and second from 24 - 4 - 15 = 5, so the two
  // calls undo each other. Both values have to be read before either is written.
  vcf_turnPos(first, second, 4, 24);
  EXPECT_EQ(15, first);
  EXPECT_EQ(3, second);
  vcf_turnPosBack(first, second, 4, 24);
  EXPECT_EQ(3, first);
  EXPECT_EQ(5, second);
}

// --- string forms ---------------------------------------------------------------

TEST_F(Arrays, StringFormsAndPrintf) {
  // The formatted text can be long; its full length must arrive and not be cut at a buffer's size.
  EXPECT_EQ(5000, ebs_String("%s", std::string(5000, 'q').c_str()).length);
  EXPECT_STREQ("7-x", ebs_String("%d-%s", 7, "x").cStr());
  EXPECT_STREQ("100%", ebs_String("100%").cStr());  // a text alone is copied, not formatted
  // This wide character has no byte form in the plain C locale, so the formatting itself reports a
  // failure, which has to become an error and not an empty or half-made text.
  const wchar_t unconvertible[] = {0x100, 0};
  EXPECT_NE(std::string::npos, errorOf([&] { ebs_String("%ls", unconvertible); }).find("cannot be formatted"));

  esm_OutMemStream text(esm_IO_ASCII);
  text << ebs_String("abc");
  EXPECT_EQ("\"abc\"", fa_test::bytesOf(text));
  // Nothing is escaped: an inner quote is written as it is and ends the text
  // read back, the rest staying in the stream.
  esm_OutMemStream quoted(esm_IO_ASCII);
  quoted << ebs_String("say \"hi\"");
  EXPECT_EQ("\"say \"hi\"\"", fa_test::bytesOf(quoted));
  std::string quotedText = fa_test::bytesOf(quoted);
  esm_InMemStream quotedIn(quotedText.data(), static_cast<int64>(quotedText.size()), esm_IO_ASCII);
  ebs_String readBack;
  quotedIn >> readBack;
  EXPECT_STREQ("say ", readBack.cStr());
  ert_String rest;
  quotedIn >> rest;
  EXPECT_STREQ("hi\"\"", rest.cStr());
  esm_OutMemStream binary(esm_IO_BINARY);
  binary << ebs_String("abc");
  // The binary form is the text and its closing zero byte, with no length in front. That is why a
  // reader stops at the first zero.
  EXPECT_EQ(std::string("abc\0", 4), fa_test::bytesOf(binary));
  ebs_String zero("ab");
  zero.data[1] = 0;  // a zero byte inside the text's length: length + 1 bytes all the same
  esm_OutMemStream zeroOut(esm_IO_BINARY);
  zeroOut << zero;
  EXPECT_EQ(std::string("a\0\0", 3), fa_test::bytesOf(zeroOut));
  ShortSink sink;
  sink.ioType(esm_IO_BINARY);
  EXPECT_EQ("ert_Error void esm_OutStream::write( const char* stringA ): could not write string 'name'",
            errorOf([&] { sink << ebs_String("name"); }));

  const char bytes[] = {'a', 'b', 0, 'c', 'd'};
  esm_InMemStream in(bytes, 5, esm_IO_BINARY);
  ert_String got;
  got.readZeroTerminated(in);
  EXPECT_STREQ("ab", got.cStr());
  // The second text has no closing zero; the end of the stream ends it as well.
  got.readZeroTerminated(in);
  EXPECT_STREQ("cd", got.cStr());
}

class ArrayFiles : public fa_test::ScratchDir {};

TEST_F(ArrayFiles, StringSaveAndLoad) {
  ebs_init();
  ert_String text("line one\nline two");
  text.save((dir + "t.txt").c_str(), esm_IO_BINARY);
  EXPECT_EQ("line one\nline two", readFile("t.txt"));
  writeFile("z.bin", std::string("head\0tail", 9));
  ert_String back;
  back.load((dir + "z.bin").c_str());
  // The file holds nine bytes, but the loaded text ends at the zero byte among them.
  EXPECT_STREQ("head", back.cStr());
  EXPECT_NE("(no error)", errorOf([&] { back.load((dir + "missing").c_str()); }));
  // What load cannot give back, a text holding a zero byte, is refused and
  // the file kept (it was saved cut at the zero byte).
  ert_String zero;
  zero.append("head\0tail", 9);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_NE(std::string::npos, errorOf([&] { zero.save((dir + "t.txt").c_str(), type); }).find("holds a zero byte"));
    EXPECT_EQ("line one\nline two", readFile("t.txt"));
  }
}

// --- integer association ------------------------------------------------------

ebs_IntAssoc assocOf(std::initializer_list<std::pair<int32, const char*>> pairsA) {
  ebs_IntAssoc assoc;
  // The pairs are written key first, as the association prints them, while add takes the text
  // first.
  for (const auto& p : pairsA) assoc.add(ebs_String(p.second), p.first);
  return assoc;
}

// An association is one to one: a text has one key and a key one text. The lookups in both
// directions, the removals and the merging below all have to keep that.
TEST_F(Arrays, IntAssocLookupsChangesAndErrors) {
  ebs_IntAssoc a = assocOf({{5, "eye"}});
  const char* sig = "ert_Error void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA ): ";
  EXPECT_EQ(std::string(sig) + "stringA already contained", errorOf([&] { a.add(ebs_String("eye"), 6); }));
  EXPECT_EQ(std::string(sig) + "keyA already contained", errorOf([&] { a.add(ebs_String("nose"), 5); }));
  // Both the text and the key are taken here; the text is tested first, which decides the message.
  EXPECT_EQ(std::string(sig) + "stringA already contained", errorOf([&] { a.add(ebs_String("eye"), 5); }));
  EXPECT_EQ(std::string(sig) + "string is empty", errorOf([&] { ebs_IntAssoc().add(ebs_String(""), 1); }));
  EXPECT_EQ(1, a.size());

  // Added out of order, and written in the order of the texts, not of the keys. The text that
  // starts with byte 0xe9 comes before "B", so bytes above 127 count as negative, and a text comes
  // before its own extensions: a, ab, abc.
  ebs_IntAssoc b = assocOf({{3, "b"}, {1, "c"}, {2, "a"}, {9, "B"}, {4, "ab"}, {7, "abc"}, {8, "\xe9t\xe9"}});
  EXPECT_EQ("ebs_IntAssoc \n8 = \"\xe9t\xe9\"\n9 = \"B\"\n2 = \"a\"\n4 = \"ab\"\n7 = \"abc\"\n3 = \"b\"\n1 = \"c\"\nend_of_list\n",
            written(b, esm_IO_ASCII));
  // The inner lookup gives the text for the key and the outer one the key for the text. After the
  // removals below the same loop shows that both directions still agree for the entries left.
  for (int32 key : {1, 2, 3, 4, 7, 8, 9}) EXPECT_EQ(key, b[b[key]]);
  EXPECT_EQ("ert_RangeError const ebs_String& ebs_IntAssoc::operator[]( int32 keyA ) const: key not contained",
            errorOf([&] { b[5]; }));
  EXPECT_EQ("ert_RangeError void ebs_IntAssoc::remove( int32 keyA ): key not contained", errorOf([&] { b.remove(5); }));
  // Given both a text and a key, remove asks that they belong together and otherwise removes
  // nothing.
  EXPECT_EQ("ert_Error void ebs_IntAssoc::remove( const ebs_String& stringA, int32 keyA ): string does not fit key",
            errorOf([&] { b.remove(ebs_String("b"), 1); }));
  b.remove(4);
  b.remove(ebs_String("c"), 1);
  EXPECT_FALSE(b.contains(4));
  EXPECT_FALSE(b.contains(ebs_String("c")));
  for (int32 key : {2, 3, 7, 8, 9}) EXPECT_EQ(key, b[b[key]]);
  int32 found = 0;
  EXPECT_TRUE(b.findKey(ert_String("abc"), found));
  EXPECT_EQ(7, found);
  ert_String text;
  EXPECT_FALSE(b.findString(1, text));

  int32 key = 0;
  // The first key is 1, and later the largest key plus one: 9 gives 10. If the largest is already
  // INT32_MAX, the lowest gap is used; with INT32_MIN and INT32_MIN + 1 taken, that is INT32_MIN +
  // 2.
  EXPECT_TRUE(ebs_IntAssoc().newKey(key));
  EXPECT_EQ(1, key);
  EXPECT_TRUE(assocOf({{4, "x"}, {9, "y"}}).newKey(key));
  EXPECT_EQ(10, key);
  EXPECT_TRUE(assocOf({{INT32_MIN, "a"}, {INT32_MIN + 1, "b"}, {5, "c"}, {INT32_MAX, "d"}}).newKey(key));
  EXPECT_EQ(INT32_MIN + 2, key);

  ebs_IntAssoc left = assocOf({{7, "left"}});
  ebs_IntAssoc right = assocOf({{7, "right"}});
  // In a conflict the right operand wins: the sum keeps 7 -> right, and the warning names the left
  // operand's entry as the argument's. Swapping the operands would change the result.
  ebs_IntAssoc sum = left + right;
  EXPECT_STREQ("right", sum[7].cStr());
  ASSERT_EQ(1u, warnings().size());
  EXPECT_EQ("ebs_IntAssoc& ebs_IntAssoc::operator+=( const ebs_IntAssoc& intAssocA ): found association 7 -> left in "
            "argument, conflicts with association 7 -> right already contained",
            warnings()[0]);
  // A new key with a text that is already there is a conflict too, since a text can have only one
  // key. Such an entry is reported and left out.
  right += assocOf({{8, "right"}});
  EXPECT_NE(std::string::npos, warnings()[1].find("found association 8 -> right in argument, conflicts with association 7 -> right"));
  right += right;
  EXPECT_EQ(1, right.size());
}

// The names of a flag set read back as the same flags, or are refused: a
// name holding the bar of the separator would come back as other names.
TEST_F(Arrays, IntAssocFlagNamesReadBackAsTheirFlags) {
  // The keys are bit numbers. Words 0x3 and 0x13 use names without a bar and read back; "e f" with
  // its blank is no problem. Bit 2 is named "a | b", which would read back as bits 0 and 1, so
  // each word with bit 2 or bit 3 is refused, 0x7 included.
  ebs_IntAssoc names = assocOf({{0, "a"}, {1, "b"}, {2, "a | b"}, {3, "c|d"}, {4, "e f"}});
  struct Row {
    uint32 word;
    bool written;
  } rows[] = {{0x3, true}, {0x13, true}, {0x4, false}, {0x8, false}, {0x7, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    ert_String text;
    ASSERT_EQ(row.written, names.bitFieldToString(ebs_BitField(row.word), text, 8));
    if (!row.written) continue;
    ebs_BitField back(0);
    EXPECT_TRUE(names.stringToBitField(text, back));
    EXPECT_EQ(row.word, back.word);
  }
}

TEST_F(Arrays, IntAssocFlagsAndStreams) {
  ebs_IntAssoc names = assocOf({{0, "left"}, {1, "right"}, {4, "mouth"}, {40, "far"}});
  ebs_BitField flags(0);
  // Names are joined by a bar with a blank on each side; bits 0 and 4 make 1 + 16 = 17. Without
  // the blanks "left|mouth" is one unknown name, the call fails and the flags are 0.
  EXPECT_TRUE(names.stringToBitField(ert_String("left | mouth"), flags));
  EXPECT_EQ(17u, flags.word);
  EXPECT_FALSE(names.stringToBitField(ert_String("left|mouth"), flags));
  EXPECT_EQ(0u, flags.word);
  // The trailing separator announces a name that does not come. The call fails, but the flags read
  // before it stay set, so the result must be looked at before the flags are used.
  EXPECT_FALSE(names.stringToBitField(ert_String("left | mouth | "), flags));
  EXPECT_EQ(17u, flags.word);
  EXPECT_TRUE(names.stringToBitField(ert_String(""), flags));
  EXPECT_FALSE(names.stringToBitField(ert_String("| left"), flags));
  EXPECT_TRUE(names.stringToBitField(ert_String("far | left"), flags));  // key 40 sets bit 40 & 31
  EXPECT_EQ(0x101u, flags.word);
  ert_String text;
  EXPECT_TRUE(names.bitFieldToString(ebs_BitField(0x13), text, 8));
  EXPECT_STREQ("left | right | mouth", text.cStr());
  // Bit 2 has no name, which is a failure and not an omission. With a limit of 0 bits, as in the
  // next call, no bit is looked at and even a full word succeeds.
  EXPECT_FALSE(names.bitFieldToString(ebs_BitField(0x4), text, 8));
  EXPECT_TRUE(names.bitFieldToString(ebs_BitField(0xffffffffu), text, 0));
  EXPECT_FALSE(names.bitFieldToString(ebs_BitField(0x80000000u), text, 99));  // capped at 32 bits, bit 31 unnamed

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // Starts with an entry that is not in the stream: reading must replace the contents, not add
    // to them.
    ebs_IntAssoc back = assocOf({{99, "stale"}});
    EXPECT_EQ("", readInto(back, written(names, type), type));
    EXPECT_TRUE(back == names);
  }
  ebs_IntAssoc back;
  // A text without quotes runs to the end of its line and keeps its trailing blanks. The line that
  // starts with # is skipped. In this list the quotes around x are kept as part of the text.
  EXPECT_EQ("", readInto(back, "ebs_IntAssoc\n 3 = two words  \n# note\n5 = \"x\"\nend_of_list\n", esm_IO_ASCII));
  EXPECT_STREQ("two words  ", back[3].cStr());
  EXPECT_STREQ("\"x\"", back[5].cStr());
  // With a stated number of entries the list needs no end_of_list, and a text may stand on the
  // line after its equals sign.
  EXPECT_EQ("", readInto(back, "ebs_IntAssoc numberOfAssocs = 2\n1 = one\n2 =\n two\n", esm_IO_ASCII));
  EXPECT_STREQ("two", back[2].cStr());
  EXPECT_EQ("", readInto(back, "ebs_IntAssoc\nend_of_list", esm_IO_ASCII));
  EXPECT_EQ(0, back.size());
  EXPECT_NE(std::string::npos, readInto(back, "ebs_IntAssoc\n1 = \"a\"\n", esm_IO_ASCII).find("parse error"));
  EXPECT_EQ(1, back.size());  // what was read before the failure stays
  EXPECT_NE(std::string::npos,
            readInto(back, "ebs_IntAssoc\n1 = \"a\"\n2 = \"a\"\nend_of_list", esm_IO_ASCII).find("stringA already contained"));
  // The first six bytes are the class tag, taken from a real stream; the four behind it are the
  // count INT32_MAX with no entries following. The reader has to refuse it by comparing with what
  // is left.
  std::string hostile = written(ebs_IntAssoc(), esm_IO_BINARY).substr(0, 6) + std::string("\xff\xff\xff\x7f", 4);
  EXPECT_NE(std::string::npos, readInto(back, hostile, esm_IO_BINARY).find("exceeds"));

  // The binary form ends each text at a line feed, so a text that holds one would come back as two
  // entries and is refused on writing.
  ebs_IntAssoc bad = assocOf({{1, "two\nlines"}});
  EXPECT_NE(std::string::npos, errorOf([&] { written(bad, esm_IO_BINARY); }).find("line end"));
  // A text with a double quote would be written unescaped and not read back
  // (it ends at the inner quote, and the rest is no next entry): the text
  // form refuses it; the binary form, which ends a text at its line feed,
  // takes it.
  ebs_IntAssoc quote = assocOf({{1, "say \"x\""}});
  EXPECT_NE(std::string::npos, errorOf([&] { written(quote, esm_IO_ASCII); }).find("holds a double quote"));
  EXPECT_EQ("", readInto(back, written(quote, esm_IO_BINARY), esm_IO_BINARY));
  EXPECT_STREQ("say \"x\"", back[1].cStr());
}

// --- stream forms -----------------------------------------------------------

TEST_F(Arrays, TextAndBinaryForms) {
  EXPECT_EQ("ebs_FloatArr size = 3 ( 1, 2.5, -3 )", written(arrOf<ebs_FloatArr>({1.0f, 2.5f, -3.0f}), esm_IO_ASCII));
  EXPECT_EQ("ebs_IntArr size = 0 (  )", written(ebs_IntArr(), esm_IO_ASCII));
  EXPECT_EQ("ebs_IntArr size = 3 ( 4, -1, 7 )", written(arrOf<ebs_IntArr>({4, -1, 7}), esm_IO_ASCII));
  // The text form writes six significant digits, so 1 / 3 does not come back exactly from it.
  // Values that must survive unchanged need the binary form.
  EXPECT_EQ("ebs_DoubleArr size = 2 ( 0.1, 0.333333 )", written(arrOf<ebs_DoubleArr>({0.1, 1.0 / 3}), esm_IO_ASCII));
  EXPECT_EQ("ebs_FloatArr size = 1 ( 3.14159 )", written(arrOf<ebs_FloatArr>({3.14159265f}), esm_IO_ASCII));
  // Six bytes of tag, four of count and two doubles, 26 in all, lowest byte first. The length has
  // to be given when the std::string is made, since the first zero byte would otherwise end it.
  const char doubleBinary[] = "\x00\x00\x06\x00\x00\x00" "\x02\x00\x00\x00"
                              "\x00\x00\x00\x00\x00\x00\xF0\x3F" "\x00\x00\x00\x00\x00\x00\x04\xC0";
  EXPECT_EQ(std::string(doubleBinary, 26), written(arrOf<ebs_DoubleArr>({1.0, -2.5}), esm_IO_BINARY));

  struct Row {
    const char* text;
    bool openForms;  // float and int arrays read the form without "size ="
    std::vector<int32> expected;
    const char* failure;  // part of the error, or null
  };
  // Without a size the elements may be separated by blanks or commas, and a comma may follow the
  // last one. With a size the commas are required and the count must be exact. The words "size"
  // and "=" need a blank between them.
  const Row rows[] = {
      {"ebs_IntArr ( 1 2 3 )", true, {1, 2, 3}, nullptr},
      {"ebs_IntArr ( 1, 2, 3 )", true, {1, 2, 3}, nullptr},
      {"ebs_IntArr ( 1, 2, 3, )", true, {1, 2, 3}, nullptr},
      {"ebs_IntArr ( )", true, {}, nullptr},
      {"ebs_IntArr # comment\n size = 2 ( 1,\n 2 )", true, {1, 2}, nullptr},
      {"ebs_IntArr size = 0 ( )", true, {}, nullptr},
      {"ebs_IntArr size = 2 ( 1 2 )", true, {}, "expected ','"},
      {"ebs_IntArr size = 2 ( 1, 2, 3 )", true, {}, "expected ')'"},
      {"ebs_IntArr size=2 ( 1, 2 )", true, {}, "expected '('"},
      {"ebs_IntArr ( 1, x )", true, {}, "number or ')' expected"},
      // The number reader took the byte as a 0: a damaged form read as more
      // elements.
      {"ebs_IntArr ( 1 \xff 2 )", true, {}, "number or ')' expected"},
      {"ebs_IntArr ( 1, -, 2 )", true, {}, "number or ')' expected"},
      {"ebs_IntArr ( 1, 2", true, {}, "number or ')' expected"},
      {"ebs_IntArr size = -1 ( )", true, {}, "negative count"},
      {"ebs_IntArr size = 99 ( 1 )", true, {}, "exceeds"},
      {"ebs_DoubleArr ( 1, 2 )", false, {}, "expected 'size ='"},
      {"ebs_DoubleArr size = 2 ( 1, 2 )", false, {1, 2}, nullptr},
      // A count without digits read as 0: an empty array, no error.
      {"ebs_DoubleArr size = ( )", false, {}, "expected a number"},
      {"ebs_IntArr size = x ( )", true, {}, "expected a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    std::string error;
    std::vector<int32> got;
    if (row.openForms) {
      ebs_IntArr a;
      error = readInto(a, row.text, esm_IO_ASCII);
      got = values(a);
      ebs_FloatArr f;
      // The float array reads the same rows; whether it fails must agree with the integer array,
      // though the message is not compared. The class name in the text is the integer array's for
      // both.
      EXPECT_EQ(error.empty(), readInto(f, row.text, esm_IO_ASCII).empty());
    } else {
      ebs_DoubleArr d;
      error = readInto(d, row.text, esm_IO_ASCII);
      for (int32 i = 0; i < d.size(); ++i) got.push_back(static_cast<int32>(d[i]));
    }
    if (row.failure == nullptr) {
      EXPECT_EQ("", error);
      EXPECT_EQ(row.expected, got);
    } else {
      EXPECT_NE(std::string::npos, error.find(row.failure)) << error;
    }
  }
  // A lone point is no integer: read as 0 without moving on, it would be
  // read again and again.
  ebs_IntArr point;
  EXPECT_NE(std::string::npos, readInto(point, "ebs_IntArr ( 5 . 7 )", esm_IO_ASCII).find("number or ')' expected"));
}

TEST_F(Arrays, HostileBinaryStreamsAndShortWrites) {
  // The length is given because the tag contains zero bytes. The tag is written out here, not
  // taken from written(), so a change of the stored form shows up as a failure.
  std::string tag("\x00\x00\x0a\x00\x00\x00", 6);
  auto count = [](int32 nA) { return std::string(reinterpret_cast<const char*>(&nA), 4); };
  ebs_IntArr a = arrOf<ebs_IntArr>({5});
  // A count of -1 must be refused as negative and not reach the size computation, where it could
  // turn into a huge unsigned number. The count of 2^30 in the next row would mean 4 GiB of
  // elements with nothing behind it.
  EXPECT_NE(std::string::npos, readInto(a, tag + count(-1), esm_IO_BINARY).find("negative count"));
  EXPECT_NE(std::string::npos, readInto(a, tag + count(1 << 30), esm_IO_BINARY).find("exceeds"));
  EXPECT_EQ(ints({5}), values(a));  // nothing allocated or changed
  // Two elements need 8 bytes and 6 are there. The stream knows its length, so this is refused at
  // the count, unlike in readCutThroughReference.
  std::string error = readInto(a, tag + count(2) + std::string(6, '\x01'), esm_IO_BINARY);
  EXPECT_NE(std::string::npos, error.find("exceeds")) << error;
  EXPECT_EQ("", readInto(a, tag + count(2) + count(-7) + count(9), esm_IO_BINARY));
  EXPECT_EQ(ints({-7, 9}), values(a));

  ShortSink sink;
  sink.ioType(esm_IO_BINARY);
  // The sink reports 11 of the 12 element bytes. The writer must compare the reported number with
  // the size it asked for, because the sink raises nothing itself.
  EXPECT_EQ("ert_Error esm_OutStream& ebs_IntArr::write( esm_OutStream& outA ) const: could not write binary block",
            errorOf([&] { arrOf<ebs_IntArr>({1, 2, 3}).write(sink); }));
}

// Reads the binary form of sourceA, cut keepA bytes after its tag and count,
// into arrA through a stream reference, which cannot tell the bytes left;
// the error text or "".
std::string readCutThroughReference(ebs_Object& arrA, const ebs_Object& sourceA, size_t keepA) {
  // Six bytes of tag and four of count stay whole, so the cut falls inside the elements or behind
  // them.
  std::string bytes = written(sourceA, esm_IO_BINARY).substr(0, 6 + 4 + keepA);
  esm_InStreamRef in;
  in.attachNew(new esm_InMemStream(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_BINARY));
  // The form is set on the reference too, since the array asks the stream it was given, which is
  // the reference.
  in.ioType(esm_IO_BINARY);
  std::string error = errorOf([&] { arrA.read(in); });
  return error == "(no error)" ? "" : error;
}

template <class Arr>
void expectCutBlockTaken() {
  using V = typename std::remove_reference<decltype(Arr().data[0])>::type;
  // The target already holds a 7, so the expected 1, 0, 0 shows that neither its old element nor
  // unset memory shines through. One element of three arrives, and the call still reports no
  // error.
  Arr back = arrOf<Arr>({V(7)});
  EXPECT_EQ("", readCutThroughReference(back, arrOf<Arr>({V(1), V(2), V(3)}), sizeof(V)));
  EXPECT_EQ((std::vector<V>{V(1), V(0), V(0)}), values(back));
}

// An element block that such a stream ends inside: the typed arrays keep the
// stored count and what arrived, the rest 0; the complex array, read part by
// part, fails with the float reader's error at the missing part and keeps the
// parts before it.
TEST_F(Arrays, ElementBlockCutShortWhereTheStreamCannotTellItsLength) {
  {
    SCOPED_TRACE("float");
    expectCutBlockTaken<ebs_FloatArr>();
  }
  {
    SCOPED_TRACE("double");
    expectCutBlockTaken<ebs_DoubleArr>();
  }
  {
    SCOPED_TRACE("int32");
    expectCutBlockTaken<ebs_IntArr>();
  }
  {
    SCOPED_TRACE("int16");
    expectCutBlockTaken<ebs_ShortArr>();
  }
  {
    SCOPED_TRACE("int64");
    expectCutBlockTaken<ebs_Int64Arr>();
  }
  ebs_ComplexArr complex;
  // Twelve bytes are three of the four floats, so the imaginary part of the second element is the
  // missing one. The array already has its full size of 2 by then; that last part is not compared,
  // since the read raised before setting it.
  EXPECT_EQ("ert_Error esm_InStream parse error:\nvoid esm_InStream::read( float& floatA ): could not read binary value\n",
            readCutThroughReference(complex, complexOf({ebs_Complex(1, 2), ebs_Complex(3, 4)}), 12));
  ASSERT_EQ(2, complex.size());
  EXPECT_EQ(1.0f, complex[0].re);
  EXPECT_EQ(2.0f, complex[0].im);
  EXPECT_EQ(3.0f, complex[1].re);
}

}  // namespace
