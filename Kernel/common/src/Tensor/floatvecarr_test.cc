// The float vector array: its stored forms (the empty one reads back),
// version and count refusals, the whole-array sums, runs and selections
// (also from the array itself), the resize rule under assignment, the class
// checks of assignment and of its counted pointer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Tensor/doublevecarr.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/mat3darr.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::Doubler;
using ets_test::errorOf;
using ets_test::indexArr;
using ets_test::readFrom;
using ets_test::streamOf;
using ets_test::values;
using ets_test::vec;


// The sizing constructor only sets the count, so each element is assigned here. The inner lists
// may differ in length, which gives vectors of unequal size.
ets_FloatVecArr arr(std::vector<std::vector<float>> vectorsA) {
  ets_FloatVecArr a(static_cast<int32>(vectorsA.size()));
  for (size_t i = 0; i < vectorsA.size(); ++i) a[static_cast<int32>(i)] = vec(vectorsA[i]);
  return a;
}

// Copies the elements out into standard vectors, so that the tests compare exactly; the array's
// own operator== allows a tolerance and would hide small differences.
std::vector<std::vector<float>> contents(const ets_FloatVecArr& aA) {
  std::vector<std::vector<float>> out;
  for (int32 i = 0; i < aA.size(); ++i) out.push_back(values(aA[i]));
  return out;
}

// Five one-element vectors 0..4: runs and selections show which moved where.
ets_FloatVecArr five() { return arr({{0}, {1}, {2}, {3}, {4}}); }

class FloatVecArr : public ets_test::TensorTest {};

TEST_F(FloatVecArr, TextFormsAndReadBack) {
  // The class name stands twice: first as the object tag from the base's write, then as part of
  // the version line that the array writes itself.
  const std::string two =
      "ets_FloatVecArr ets_FloatVecArr version = 1.00 \n"
      "size = 2 (\n"
      "ets_FloatVec size = 2 ( 1, 2 ), \n"
      "ets_FloatVec size = 2 ( 3, 4.5 ) )";
  ets_FloatVecArr a = arr({{1, 2}, {3, 4.5f}});
  EXPECT_EQ(two, streamOf(a));
  // Starts with one vector of another size, so the read has to replace both the count and the
  // contents.
  ets_FloatVecArr back = arr({{9}});
  readFrom(back, two);
  EXPECT_EQ(contents(a), contents(back));

  const std::string empty = "ets_FloatVecArr ets_FloatVecArr version = 1.00 \nsize = 0 (\n )";
  EXPECT_EQ(empty, streamOf(ets_FloatVecArr()));
  readFrom(back, empty);
  EXPECT_EQ(0, back.size());

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // The vectors carry their own sizes, so an empty one between others has to survive in both
    // forms.
    ets_FloatVecArr uneven = arr({{}, {1e-30f, -7}, {5}});
    ets_FloatVecArr read;
    readFrom(read, streamOf(uneven, type), type);
    EXPECT_EQ(contents(uneven), contents(read));
  }

  // The tag may name a derived class; the matrix's rows read as an array.
  ets_FloatVecArr rows;
  // The text is on one line where write puts line breaks, so the reader must not depend on the
  // exact white space.
  readFrom(rows, "ets_FloatMat ets_FloatVecArr version = 1.00 size = 1 ( ets_FloatVec size = 1 ( 8 ) )");
  EXPECT_EQ(std::vector<std::vector<float>>{{8}}, contents(rows));
}

TEST_F(FloatVecArr, HostileStreamsAreRefused) {
  ets_FloatVecArr a;
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(a, "ets_FloatVecArr ets_FloatVecArr version = 1.01 size = 0 ( )"); })
                .find("higher version number '1.01'"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(a, "ets_FloatVecArr ets_FloatVecArr version = 1.00 size = -1 ( )"); })
                .find("negative count -1"));
  // A binary count far beyond the bytes that follow allocates nothing.
  std::string bytes = streamOf(arr({{1}}), esm_IO_BINARY);
  // As a count this asks for 268435456 vectors. At the 10 bytes that the shortest binary vector
  // takes, that is far more than the stream still holds.
  int32 huge = 0x10000000;
  // The stream ends with the array count (4 bytes) and one vector of 14 bytes: 10 for its tag and
  // count, 4 for its float. The array count therefore starts 18 bytes before the end.
  bytes.replace(bytes.size() - 18, 4, reinterpret_cast<const char*>(&huge), 4);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(a, bytes, esm_IO_BINARY); }).find("exceeds the"));
  // None of the three refusals may have sized the array: the version and the count are checked
  // before any block is taken.
  EXPECT_EQ(0, a.allocatedSize);
}

TEST_F(FloatVecArr, SumsOverTheVectors) {
  ets_FloatVecArr a = arr({{1, 2e8f}, {3, 1}, {-0.5f, 1}});
  // Accumulated in double: 2e8 + 1 + 1 survives as float 200000002.
  EXPECT_EQ((std::vector<float>{3.5f, 200000002.0f}), values(a.sum()));
  EXPECT_EQ((std::vector<float>{0.5f, 200000002.0f - 3}), values(a.diffSum(vec({1, 1}))));
  // Measured from the zero vector, the result is the sum of all squared elements, 43.25.
  EXPECT_FLOAT_EQ(1 + 4 + 9 + 25 + 0.25f + 4, arr({{1, 2}, {3, 5}, {-0.5f, 2}}).sqrDistSum(vec({0, 0})));
  // Each difference is taken on its own, so the vectors may differ in size here, unlike in sum.
  EXPECT_FLOAT_EQ(1 + 4 + 9, arr({{1, 2}, {3}}).sqrDistSum(ets_FloatVec()));  // empty: the zero vector

  ets_FloatVecArr empty;
  EXPECT_EQ(0, empty.sum().size());
  EXPECT_EQ(0, empty.diffSum(vec({1})).size());
  EXPECT_EQ(0.0f, empty.sqrDistSum(vec({1})));
  // Two empty vectors agree in size, so this is a valid sum with an empty result and not an error.
  EXPECT_EQ(0, arr({{}, {}}).sum().size());
  // The first two vectors agree and only the third is shorter, so the size check has to run over
  // the whole array.
  EXPECT_EQ("ert_Error ets_FloatVec ets_FloatVecArr::sum() const\n:vectors differ in size",
            errorOf([] { arr({{1, 2, 3}, {1, 2, 3}, {1, 2}}).sum(); }));
}

TEST_F(FloatVecArr, RunsAndSelections) {
  struct Case {
    const char* name;
    int32 position, length;
    bool self, fitMemory;
    std::vector<std::vector<float>> expected;
  };
  // The length is cut to what is left: from position 2 of 5 at most 3 vectors remain, so 10
  // becomes 3. A position at or past the end gives an empty array. In the row moved forward,
  // vector 1 goes to 0 and then 2 to 1, so none is overwritten before it is read. With fitMemory
  // the shrink may change the block, so the run comes from a copy.
  const Case cases[] = {
      {"tail clipped", 2, 10, false, false, {{2}, {3}, {4}}},
      {"at the end", 5, 1, false, false, {}},
      {"beyond the end", 7, 0, false, false, {}},
      {"self, moved forward", 1, 2, true, false, {{1}, {2}}},
      {"self, from the front", 0, 2, true, false, {{0}, {1}}},
      {"self, reallocating", 3, 5, true, true, {{3}, {4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ets_FloatVecArr source = five();
    ets_FloatVecArr target = arr({{9}});
    // For the self rows source and target are the same object. Both are built anew for each row
    // because subArr changes its target.
    ets_FloatVecArr& out = c.self ? source : target;
    out.fitMemory = c.fitMemory;
    out.subArr(source, c.position, c.length);
    EXPECT_EQ(c.expected, contents(out));
  }
  // The refused call leaves these five vectors alone; the self-selection below relies on them.
  ets_FloatVecArr a = five();
  EXPECT_EQ(
      "ert_Error ets_FloatVecArr& ets_FloatVecArr::subArr( const ets_FloatVecArr& arrA, int32 positionA, int32 lengthA "
      "): positionA = -1 or lengthA = 2 is smaller 0",
      errorOf([&] { a.subArr(five(), -1, 2); }));

  ets_FloatVecArr picked;
  picked.select(five(), indexArr({2, 0, 2}));
  EXPECT_EQ((std::vector<std::vector<float>>{{2}, {0}, {2}}), contents(picked));
  // The selection grows the array from 5 to 6 vectors while reading from it. It works because
  // select takes its source from a copy before resizing; resized first, the old vectors would be
  // lost.
  a.select(a, indexArr({4, 0, 4, 1, 4, 2}));
  EXPECT_EQ((std::vector<std::vector<float>>{{4}, {0}, {4}, {1}, {4}, {2}}), contents(a));
  // The array now holds 6 vectors, so 6 is the first index past the end. The bad index follows a
  // valid 0: all indices are checked before anything is moved, so a late one must still leave the
  // array whole.
  for (int32 bad : {-1, 6}) {
    EXPECT_EQ("ert_RangeError ets_FloatVecArr& ets_FloatVecArr::select( const ets_FloatVecArr& arrA, const ebs_IntArr& "
              "indexArrA ): index " + std::to_string(bad) + " outside the 6 vectors",
              errorOf([&] { a.select(a, indexArr({0, bad})); }));
    EXPECT_EQ(6, a.size());
  }
}

TEST_F(FloatVecArr, AssignmentFollowsTheResizeRule) {
  ets_FloatVecArr target = five();
  target = arr({{1}, {2}});
  EXPECT_EQ(2, target.size());
  // Without fitMemory a smaller count reuses the block, so room for five stays allocated while two
  // are in use.
  EXPECT_EQ(5, target.allocatedSize);
  target = five();
  // Set after the assignment of five vectors, so that the next assignment is the one that has to
  // shrink the block to exactly two.
  target.fitMemory = true;
  target = arr({{1}, {2}});
  EXPECT_EQ(2, target.allocatedSize);
  EXPECT_EQ((std::vector<std::vector<float>>{{1}, {2}}), contents(target));
  const ets_FloatVecArr& same = target;
  // Self-assignment, which must not release the vectors it is about to copy.
  target = same;
  EXPECT_EQ(2, target.size());
  target.free();
  EXPECT_EQ(0, target.allocatedSize);
  // Freeing drops the block but keeps the sizing mode for later use.
  EXPECT_TRUE(target.fitMemory);

  ets_FloatVec foreign;
  EXPECT_EQ("ert_Error ebs_Object& ets_FloatVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_FloatVec&' into 'ets_FloatVecArr&'",
            errorOf([&] { target.ets_FloatVecArr::operator=(static_cast<const ebs_Object&>(foreign)); }));
  ets_FloatVecArr copied(static_cast<const ebs_Object&>(five()));
  EXPECT_EQ(contents(five()), contents(copied));
}

TEST_F(FloatVecArr, Equality) {
  ets_FloatVecArr a = arr({{1, 1000}, {2}});
  // At a value of 1000 a difference of 0.05 lies inside the float array's tolerance, while 0.2 on
  // the next line lies outside.
  EXPECT_TRUE(a == arr({{1, 1000.05f}, {2}}));
  EXPECT_FALSE(a == arr({{1, 1000.2f}, {2}}));
  EXPECT_FALSE(a == arr({{1, 1000}}));
  // An additional empty vector still counts: three vectors never equal two.
  EXPECT_FALSE(a == arr({{1, 1000}, {2}, {}}));
  EXPECT_TRUE(a == static_cast<const ebs_Object&>(arr({{1, 1000}, {2}})));
  // Comparing with an object of another class answers false and does not raise.
  EXPECT_FALSE(a == static_cast<const ebs_Object&>(vec({1, 1000})));
}

TEST_F(FloatVecArr, MapsAndPointers) {
  ets_FloatVecArr a = arr({{1, 2}, {}, {-3}});
  a.transform(Doubler());
  EXPECT_EQ((std::vector<std::vector<float>>{{2, 4}, {}, {-6}}), contents(a));
  // A matrix transforming its own rows maps each through itself as it was
  // (the second row was mapped by the matrix whose first row had changed).
  struct SelfCase {
    const char* name;
    std::vector<std::vector<float>> rows, expected;
  };
  // An element of the image is the product of one matrix row with the vector. In the swap, {0, 1}
  // becomes {1, 0}; with that row already stored, {1, 0} would map to {1, 1} instead of {0, 1}. In
  // the second case, {1, 2, 3} gives 1 + 4 + 9 = 14 and 4 + 10 + 18 = 32, so the rows shrink from
  // 3 elements to 2 and a replaced row would no longer fit the next vector.
  const SelfCase selfCases[] = {
      {"square swap", {{0, 1}, {1, 0}}, {{1, 0}, {0, 1}}},
      {"2 x 3", {{1, 2, 3}, {4, 5, 6}}, {{14, 32}, {32, 77}}},
  };
  for (const SelfCase& c : selfCases) {
    SCOPED_TRACE(c.name);
    ets_FloatMat m;
    // The qualified call fills the array part of the matrix, since arr returns a plain vector
    // array.
    m.ets_FloatVecArr::operator=(arr(c.rows));
    m.transform(m);
    EXPECT_EQ(c.expected, contents(m));
  }
  {
    SCOPED_TRACE("a matrix borrowing the rows");
    ets_FloatVecArr rows = arr({{0, 1}, {1, 0}, {1, 1}});
    ets_FloatMat borrowed;
    // The matrix is set up by hand as a view of the first two of three rows. With ownData false
    // the block stays with rows, so it is not released a second time when the matrix goes out of
    // scope.
    borrowed.data = rows.data;
    borrowed.sizeE = borrowed.allocatedSize = 2;
    borrowed.ownData = false;
    // The third row is not part of the matrix but is mapped by it too: {1, 1} gives {1, 1}. Here
    // the matrix is a different object from the array, so comparing addresses alone would miss the
    // overlap; transform asks holdsPartOf.
    rows.transform(borrowed);
    EXPECT_EQ((std::vector<std::vector<float>>{{1, 0}, {0, 1}, {1, 1}}), contents(rows));
  }
  ets_FloatVec out;
  const char* expected =
      "ert_Error const ets_VectorMap& ets_FloatVecArr::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
      "const:\nFunction is not available in ets_FloatVecArr";
  EXPECT_EQ(expected, errorOf([&] { a.map(vec({1}), out); }));
  // The form that returns its result comes from the base class and ends in the same override, so
  // it raises the same message.
  EXPECT_EQ(expected, errorOf([&] { a.map(vec({1})); }));

  ets_FloatVecArrPtr ptr;
  ebs_ObjectPtr arrObject;
  arrObject.adopt(new ets_FloatVecArr(a));
  // The class is checked at run time, because the general pointer may hold any object.
  ptr = arrObject;
  EXPECT_EQ(3, ptr->size());
  ebs_ObjectPtr vecObject;
  vecObject.adopt(new ets_FloatVec(vec({1})));
  EXPECT_EQ("ert_Error ets_FloatVecArrPtr& ets_FloatVecArrPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
            "convert class 'ets_FloatVec*' to 'ets_FloatVecArr*'",
            errorOf([&] { ptr = vecObject; }));
  // The refused assignment leaves the pointer on the array it already shared with arrObject.
  EXPECT_EQ(arrObject.get(), ptr.get());

  std::string stored = streamOf(arr({{5, 6}}), esm_IO_BINARY);
  // The stream is not told the type and has to detect the binary form from the data.
  esm_InMemStream in(stored.data(), static_cast<int64>(stored.size()), esm_IO_DETECT);
  ptr.load(in);
  EXPECT_EQ((std::vector<std::vector<float>>{{5, 6}}), contents(*ptr));
  // A count of 1 shows that load gave ptr an array of its own. Read into the array shared with
  // arrObject, the count would be 2 and the other holder would see its contents change.
  EXPECT_EQ(1, ptr->refCount);
}

// An array of countA elements, element i being elementA( i ).
template <class Arr, class Element>
Arr filled(int32 countA, Element elementA) {
  Arr arr;
  using Value = std::remove_reference_t<decltype(arr.data[0])>;
  // The element type is taken from the data member, so one helper serves all the array classes
  // below. The qualified call reaches the sizing function of the template base, whatever a derived
  // class declares under the same name.
  arr.ert_TmplArr<Value>::size(countA);
  for (int32 i = 0; i < countA; ++i) arr.data[i] = elementA(i);
  return arr;
}

// Reads that an array in use refuses: the text form of five elements cut
// after its "(" and three quarters through. Each leaves the array exactly as
// it was; read in place, it was left at the stored count with the elements
// not reached as they were (the elements held before).
template <class Arr, class Element>
void expectRefusedReadsKeep(Element elementA) {
  const std::string text = streamOf(filled<Arr>(5, elementA));
  // The first cut ends before any element, the second after some have been read: for the float
  // vectors it falls inside the fourth. A read that stored elements as they came would show in the
  // second form.
  for (const std::string& form : {text.substr(0, text.find('(') + 2), text.substr(0, text.size() * 3 / 4)}) {
    SCOPED_TRACE(form);
    // Two elements built from 4 and 3, while the stream begins with those built from 0 and 1. The
    // count and the values both differ, so a partial overwrite cannot go unnoticed.
    Arr inUse = filled<Arr>(2, [&](int32 iA) { return elementA(4 - iA); });
    const std::string before = streamOf(inUse, esm_IO_BINARY);
    const auto* block = inUse.data;
    // The message depends on the class and on the cut, so only the fact of an error is checked.
    EXPECT_NE("(no error)", errorOf([&] { readFrom(inUse, form); }));
    // The same address shows that the old block was kept, not released and filled again with equal
    // contents.
    EXPECT_EQ(block, inUse.data);
    EXPECT_EQ(before, streamOf(inUse, esm_IO_BINARY));
  }
}

// Runs the same check on each tensor array class. Every generator puts the index into its element,
// so that no two of the five are alike and a misplaced one changes the stored bytes.
TEST_F(FloatVecArr, RefusedReadsLeaveTheTensorArraysAsTheyWere) {
  {
    SCOPED_TRACE("ets_FloatVecArr");
    expectRefusedReadsKeep<ets_FloatVecArr>([](int32 iA) { return vec({1, static_cast<float>(iA)}); });
  }
  {
    SCOPED_TRACE("ets_DoubleVecArr");
    // Built with append because the element is a vector of variable size; each holds a single
    // double.
    expectRefusedReadsKeep<ets_DoubleVecArr>([](int32 iA) {
      ets_DoubleVec v;
      v.append(0.5 * iA);
      return v;
    });
  }
  {
    SCOPED_TRACE("ets_Float2DVecArr");
    expectRefusedReadsKeep<ets_Float2DVecArr>([](int32 iA) { return ets_Float2DVec(1.5f * iA, -1); });
  }
  {
    SCOPED_TRACE("ets_Float3DVecArr");
    expectRefusedReadsKeep<ets_Float3DVecArr>([](int32 iA) { return ets_Float3DVec(1.5f * iA, -1, 2); });
  }
  {
    SCOPED_TRACE("ets_Int2DVecArr");
    expectRefusedReadsKeep<ets_Int2DVecArr>([](int32 iA) { return ets_Int2DVec(iA + 1, -1); });
  }
  {
    SCOPED_TRACE("ets_Int3DVecArr");
    expectRefusedReadsKeep<ets_Int3DVecArr>([](int32 iA) { return ets_Int3DVec(iA + 1, -1, 2); });
  }
  {
    SCOPED_TRACE("ets_Float3DMatArr");
    // The index goes into the first entry of an otherwise unit matrix, which is enough to tell the
    // five apart.
    expectRefusedReadsKeep<ets_Float3DMatArr>(
        [](int32 iA) { return ets_Float3DMat(static_cast<float>(iA + 1), 0, 0, 0, 1, 0, 0, 0, 1); });
  }
}

}  // namespace
