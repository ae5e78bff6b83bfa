// The double vector, the double vector array and the double matrix: vector
// arithmetic and conversions, the double dot product's order of additions,
// array slicing and stored forms, matrix shape rules and the refusals that
// keep matrices rectangular, and the elimination and Jacobi solvers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/complexarr.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/doublearr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::WarningLog;
using ets_test::readFrom;
using ets_test::streamOf;
// Plain nested vectors let the tables below be written as brace lists and compared exactly,
// without the tolerant equality of the tensor classes.
typedef std::vector<double> DoubleValues;
typedef std::vector<DoubleValues> DoubleRows;

ets_DoubleVec dvec(const DoubleValues& valuesA) {
  ets_DoubleVec v;
  v.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) v[static_cast<int32>(i)] = valuesA[i];
  return v;
}

// Takes the basic double array, so it serves vectors, matrix rows and eigenvalue arrays alike.
DoubleValues values(const ebs_DoubleArr& vA) { return DoubleValues(vA.data, vA.data + vA.size()); }

ets_DoubleMat dmat(const DoubleRows& rowsA) {
  ets_DoubleMat m;
  // Only the number of rows is set, through the array's size(). The matrix's own size() would give
  // all rows one width, and the tests need matrices whose rows differ.
  m.ets_DoubleVecArr::size(static_cast<int32>(rowsA.size()));
  for (size_t i = 0; i < rowsA.size(); ++i) m[static_cast<int32>(i)] = dvec(rowsA[i]);
  return m;
}

// Takes the array base, so the same helper reads matrices, and rows of different sizes come out as
// they are.
DoubleRows rows(const ets_DoubleVecArr& mA) {
  DoubleRows result;
  for (int32 i = 0; i < mA.size(); ++i) result.push_back(values(mA[i]));
  return result;
}

class DoubleVec : public ets_test::TensorTest {};

TEST_F(DoubleVec, ArithmeticTreatsEmptyAsZero) {
  // An empty operand stands for zeros of the other's size, so {} - {1, 2} must be {-1, -2} and not
  // an error. Two nonempty sizes that differ are refused further down.
  struct Case {
    const char* name;
    DoubleValues a, b, sum, difference;
  } cases[] = {
      {"equal sizes", {1, 2}, {0.5, 0.5}, {1.5, 2.5}, {0.5, 1.5}},
      {"empty left", {}, {1, 2}, {1, 2}, {-1, -2}},
      {"empty right", {1, 2}, {}, {1, 2}, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sum, values(dvec(c.a) + dvec(c.b)));
    EXPECT_EQ(c.difference, values(dvec(c.a) - dvec(c.b)));
  }
  ets_DoubleVec a = dvec({1, 2});
  EXPECT_EQ("ert_Error ets_DoubleVec& ets_DoubleVec::operator-=( const ets_DoubleVec& doubleVecA ):\n"
            "doubleVecA.sizeE (3) != sizeE (2)",
            errorOf([&] { a -= dvec({1, 2, 3}); }));
  EXPECT_EQ("ert_Error ets_DoubleVec& ets_DoubleVec::operator+=( const ets_DoubleVec& doubleVecA ):\n"
            "doubleVecA.sizeE (3) != sizeE (2)",
            errorOf([&] { a += dvec({1, 2, 3}); }));
  // Both refused operations must have left the vector as it was.
  EXPECT_EQ((DoubleValues{1, 2}), values(a));
  ets_DoubleVec negated = -dvec({1, 0});
  EXPECT_EQ(-1.0, negated[0]);
  // Negation flips the sign bit, so 0 becomes -0; computing 0 - x would give +0 here.
  EXPECT_TRUE(std::signbit(negated[1]));
  EXPECT_EQ((DoubleValues{2, 4}), values(2.0 * dvec({1, 2})));
  EXPECT_EQ((DoubleValues{2, 4}), values(dvec({1, 2}) * 2.0));
  // The products are spelled out because 3 * (1.0 / 5) rounds to another double than 0.6, and the
  // comparison is exact.
  EXPECT_EQ((DoubleValues{3 * (1.0 / 5), 4 * (1.0 / 5)}), values(dvec({3, 4}).normalized()));  // times 1 / norm
  EXPECT_EQ((DoubleValues{0, 0}), values(dvec({0, 0}).normalized()));
  // Squares beyond the double range still give the unit vector (unscaled,
  // the first came out zero and the second unchanged).
  for (double scale : {1e200, 1e-200}) {
    // With 1e200 the squares are about 1e401 and overflow, with 1e-200 they fall to 0; the
    // quotients 3/5 and 4/5 are ordinary numbers all the same.
    ets_DoubleVec u = dvec({3 * scale, 4 * scale}).normalized();
    EXPECT_NEAR(0.6, u[0], 1e-15) << scale;
    EXPECT_NEAR(0.8, u[1], 1e-15) << scale;
  }
  EXPECT_EQ(DoubleValues{}, values(dvec({}).normalized()));
}

TEST_F(DoubleVec, SubVectorsClipIntoTheSource) {
  struct Case {
    // Ten elements from index 3 leave only the last one. A start of -5 moves to 0 but keeps the
    // count of 2, and a start past the end or a negative count gives an empty vector.
    int32 count, start;
    DoubleValues expected;
  } cases[] = {{2, 1, {2, 3}}, {10, 3, {4}}, {2, -5, {1, 2}}, {2, 7, {}}, {-1, 0, {}}};
  const ets_DoubleVec source = dvec({1, 2, 3, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " from " << c.start);
    EXPECT_EQ(c.expected, values(ets_DoubleVec(source, c.count, c.start)));
  }
}

TEST_F(DoubleVec, ConvertsVectorsAndRefusesArraysAndMatrices) {
  ets_FloatVec f;
  f.size(2);
  f[0] = 0.5f, f[1] = 0.1f;
  ets_DoubleVec d(f);
  // The float is widened as it stands, so the second element is the float nearest 0.1 and not the
  // double 0.1.
  EXPECT_EQ((DoubleValues{0.5, static_cast<double>(0.1f)}), values(d));
  ebs_ComplexArr complex(1);
  complex[0].re = 3, complex[0].im = 4;
  // A complex element converts to its magnitude: the square root of 9 + 16 is 5.
  EXPECT_EQ(DoubleValues{5}, values(ets_DoubleVec(complex)));
  // A magnitude beyond the float range stays finite in the double vector.
  complex[0].re = 2e38f, complex[0].im = 3e38f;
  // The magnitude is about 3.6e38, above the largest float of about 3.4e38, so the expected value
  // has to be worked out in double throughout.
  const double re = 2e38f, im = 3e38f;
  EXPECT_EQ(DoubleValues{std::sqrt(re * re + im * im)}, values(ets_DoubleVec(complex)));
  ets_DoubleVec copy;
  copy = static_cast<const ebs_Object&>(d);
  EXPECT_EQ(values(d), values(copy));
  // The array and the matrix are filed under the double vector without
  // being one: they must not be read as a double array.
  ets_DoubleVecArr arr(2);
  ets_DoubleMat m = dmat({{1, 2}});
  // The sources are reached through base pointers, so the object assignment is chosen and the
  // refusal rests on the class id found at run time.
  for (const ebs_Object* source : std::vector<const ebs_Object*>{&arr, &m}) {
    std::string name = source->classId().name;
    EXPECT_EQ("ert_Error ets_DoubleVec& ets_DoubleVec::operator=( const ebs_Object& objectA ): cannot convert class '" +
                  name + "&' into 'ets_DoubleVec&'",
              errorOf([&] { copy = *source; }));
  }
  // The refusals must come before the target gives up its old elements.
  EXPECT_EQ(values(d), values(copy));
  // The float vector refuses them too, and so do the basic double and int
  // arrays, which test the same family.
  EXPECT_NE("(no error)", errorOf([&] { f = static_cast<const ebs_Object&>(m); }));
  ebs_DoubleArr doubles(1);
  ebs_IntArr ints;
  ints.size(1);
  for (const ebs_Object* source : std::vector<const ebs_Object*>{&arr, &m}) {
    std::string name = source->classId().name;
    EXPECT_EQ("ert_Error ebs_Object& ebs_DoubleArr::operator=( const ebs_Object& objectA ) : cannot convert class '" +
                  name + "&' into 'ebs_DoubleArr&'",
              errorOf([&] { doubles = *source; }));
    EXPECT_EQ("ert_Error ebs_Object& ebs_IntArr::operator=( const ebs_Object& objectA ) : cannot convert class '" +
                  name + "&' into 'ebs_IntArr&'",
              errorOf([&] { ints = *source; }));
  }
  EXPECT_EQ(1, doubles.size());
  EXPECT_EQ(1, ints.size());
  // The object equality compares class numbers only.
  EXPECT_TRUE(static_cast<const ebs_Object&>(dvec({1})) == static_cast<const ebs_Object&>(dvec({2, 3})));
}

// The double dot product's additions, written out in the stored order.
double dotReplica(const DoubleValues& aA, const DoubleValues& bA) {
  size_t n = aA.size();
  double total = 0;
  size_t i = 0;
  // Each block of eight is summed by itself before it joins the total. For n = 23 two blocks take
  // 16 elements and leave 7.
  for (; i + 8 <= n; i += 8) {
    double block = aA[i + 1] * bA[i + 1] + aA[i] * bA[i];
    for (size_t k = 2; k < 8; ++k) block += aA[i + k] * bA[i + k];
    total += block;
  }
  // Six or seven leftover elements give one sum over even and one over odd positions. With 7 left,
  // the last goes through the loop below; fewer than six all do.
  if (n - i >= 6) {
    double even = aA[i] * bA[i] + aA[i + 2] * bA[i + 2] + aA[i + 4] * bA[i + 4];
    double odd = aA[i + 1] * bA[i + 1] + aA[i + 3] * bA[i + 3] + aA[i + 5] * bA[i + 5];
    total += even + odd;
    i += 6;
  }
  for (; i < n; ++i) total += aA[i] * bA[i];
  return total;
}

TEST(DoubleDot, AddsInTheStoredOrder) {
  EXPECT_EQ(32.0, ebs_dot(DoubleValues{1, 2, 3}.data(), DoubleValues{4, 5, 6}.data(), 3));
  // With a count of 0 the null pointers may not be read.
  EXPECT_EQ(0.0, ebs_dot(static_cast<const double*>(nullptr), nullptr, 0));
  // Magnitudes far apart make every other order give other bits.
  for (int32 n : {1, 5, 6, 7, 8, 9, 14, 15, 16, 17, 23, 31}) {
    SCOPED_TRACE(n);
    DoubleValues a, b;
    for (int32 i = 0; i < n; ++i) {
      // The exponents run through -30 to 29 in scattered order (-30, 7, -16, 21, ...) and each
      // third term is negative, so small terms are rounded away at points that depend on the
      // grouping.
      a.push_back(std::ldexp(1.0 + i / 7.0, (i * 37) % 60 - 30) * (i % 3 == 0 ? -1 : 1));
      b.push_back(1.0 / (i + 3.0));
    }
    double expected = dotReplica(a, b);
    EXPECT_EQ(expected, ebs_dot(a.data(), b.data(), n));
  }
}

class DoubleVecArr : public ets_test::TensorTest {};

TEST_F(DoubleVecArr, SumsAndDistances) {
  ets_DoubleVecArr empty;
  // Without vectors there is nothing to compare the argument's size with: the sums are empty
  // vectors and the distance is 0.
  EXPECT_EQ(0, empty.sum().size());
  EXPECT_EQ(0, empty.diffSum(dvec({1})).size());
  EXPECT_EQ(0.0, empty.sqrDistSum(dvec({1})));
  ets_DoubleVecArr pair = dmat({{1, 2}, {3, 4}});
  EXPECT_EQ((DoubleValues{2, 4}), values(pair.diffSum(dvec({1, 1}))));
  // The differences from (1, 1) are (0, 1) and (2, 3), whose squares add up to 0 + 1 + 4 + 9 = 14.
  EXPECT_EQ(14.0, pair.sqrDistSum(dvec({1, 1})));
  ets_DoubleVecArr ragged;
  ragged.size(3);
  // Vector 0 stays empty and counts as zero, so the sum takes its size from vector 1. Once vector
  // 0 has three elements, the pairs after it no longer fit.
  ragged[1] = dvec({1, 2});
  ragged[2] = dvec({3, 4});
  EXPECT_EQ((DoubleValues{4, 6}), values(ragged.sum()));
  ragged[0] = dvec({1, 2, 3});
  EXPECT_EQ("ert_Error ets_DoubleVec& ets_DoubleVec::operator+=( const ets_DoubleVec& doubleVecA ):\n"
            "doubleVecA.sizeE (2) != sizeE (3)",
            errorOf([&] { ragged.sum(); }));
}

TEST_F(DoubleVecArr, SubArraysAndSelections) {
  const DoubleRows five = {{0}, {1}, {2}, {3}, {4}};
  struct Case {
    // A length past the end is cut to what is left, and a start at or beyond the end gives an
    // empty array. Only negative values are errors, as checked below.
    int32 position, length;
    DoubleRows expected;
  } cases[] = {{2, 10, {{2}, {3}, {4}}}, {5, 1, {}}, {7, 0, {}}, {0, 2, {{0}, {1}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << ", " << c.length);
    ets_DoubleVecArr part;
    part.subArr(dmat(five), c.position, c.length);
    EXPECT_EQ(c.expected, rows(part));
  }
  ets_DoubleVecArr self = dmat(five);
  // Source and target are the same array, so the wanted vectors must not be lost while the target
  // is being resized.
  self.subArr(self, 1, 2);
  EXPECT_EQ((DoubleRows{{1}, {2}}), rows(self));
  self = dmat(five);
  // With fitMemory set the block shrinks to the result, so the vectors have to reach the new block
  // before the old one goes.
  self.fitMemory = true;
  self.subArr(self, 3, 5);
  EXPECT_EQ((DoubleRows{{3}, {4}}), rows(self));
  EXPECT_EQ(2, self.allocatedSize);
  EXPECT_EQ("ert_Error ets_DoubleVecArr& ets_DoubleVecArr::subArr( const ets_DoubleVecArr& arrA, int32 positionA, "
            "int32 lengthA ): positionA = -1 or lengthA = 2 is smaller 0",
            errorOf([&] { self.subArr(self, -1, 2); }));

  ebs_IntArr indices;
  for (int32 i : {2, 0, 2}) indices.pushBack(i);
  ets_DoubleVecArr picked = dmat(five);
  // Selecting from itself with the indices 2, 0, 2 would fail if done in place: slot 0 receives
  // vector 2 before slot 1 asks for the old vector 0.
  picked.select(picked, indices);
  EXPECT_EQ((DoubleRows{{2}, {0}, {2}}), rows(picked));
  // Index 3 is one past the three vectors picked holds by now. The valid indices before it must
  // not have moved anything when the error comes.
  indices.pushBack(3);
  EXPECT_EQ("ert_RangeError ets_DoubleVecArr& ets_DoubleVecArr::select( const ets_DoubleVecArr& arrA, const "
            "ebs_IntArr& indexArrA ): index 3 outside the 3 vectors",
            errorOf([&] { picked.select(picked, indices); }));
  EXPECT_EQ((DoubleRows{{2}, {0}, {2}}), rows(picked));
}

TEST_F(DoubleVecArr, AssignmentKeepsOrFitsTheBlock) {
  // Five vectors are allocated and only two assigned. The larger block stays while fitMemory is
  // off and is replaced by one of exactly two when it is on.
  ets_DoubleVecArr target(5);
  target = static_cast<const ets_DoubleVecArr&>(dmat({{1}, {2}}));
  EXPECT_EQ(2, target.size());
  EXPECT_EQ(5, target.allocatedSize);
  target.fitMemory = true;
  target = static_cast<const ets_DoubleVecArr&>(dmat({{1}, {2}}));
  EXPECT_EQ(2, target.allocatedSize);
  // Tolerant equality, counts must agree.
  EXPECT_TRUE(target == static_cast<const ets_DoubleVecArr&>(dmat({{1.00001}, {2}})));
  EXPECT_FALSE(target == static_cast<const ets_DoubleVecArr&>(dmat({{1}, {2}, {3}})));
  EXPECT_EQ("ert_Error ebs_Object& ets_DoubleVecArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ets_DoubleVec&' into 'ets_DoubleVecArr&'",
            errorOf([&] { target = static_cast<const ebs_Object&>(dvec({1})); }));

  ebs_ObjectPtr holder(new ets_DoubleMat());
  // The decrement gives up the creator's own reference, so that the smart pointers alone decide
  // when the object goes.
  holder.get()->refCount--;
  ets_DoubleVecArrPtr ptr;
  ptr = holder;
  // The array pointer also accepts the derived matrix, and the object keeps its matrix class id
  // behind it.
  EXPECT_EQ(ets_CID_DoubleMat, ptr->classId().number);
  ebs_ObjectPtr wrong(new ets_DoubleVec());
  wrong.get()->refCount--;
  EXPECT_EQ("ert_Error ets_DoubleVecArrPtr& ets_DoubleVecArrPtr::operator=( const ebs_ObjectPtr& objectPtrA ): "
            "cannot convert class 'ets_DoubleVec*' to 'ets_DoubleVecArr*'",
            errorOf([&] { ptr = wrong; }));
  EXPECT_EQ(ets_CID_DoubleMat, ptr->classId().number);
  // Through its public base it held the vector (swapped or taken in), which
  // get() took for an array: refused as the assignment refuses it.
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    // A fresh pointer for each round, so that a swap can't change what wrong holds for the next
    // one.
    ebs_ObjectPtr other = wrong;
    EXPECT_EQ("ert_Error ets_DoubleVecArrPtr& ets_DoubleVecArrPtr::operator=( const ebs_ObjectPtr& objectPtrA ): "
              "cannot convert class 'ets_DoubleVec*' to 'ets_DoubleVecArr*'",
              errorOf([&] {
                if (swapped) {
                  // Called on the other pointer, with the array pointer as the argument: the class
                  // check has to hold from this side too.
                  other.swap(ptr);
                } else {
                  static_cast<ebs_ObjectPtr&>(ptr) = other;
                }
              }));
    EXPECT_EQ(ets_CID_DoubleMat, ptr->classId().number);
  }
}

TEST_F(DoubleVecArr, StoredForms) {
  // Copying the matrix into an array drops its class, so the tag written below is
  // ets_DoubleVecArr.
  ets_DoubleVecArr arr = dmat({{1, 2}, {3, 4.5}});
  // Compared byte for byte, including the blank before each line end and the missing one at the
  // very end.
  const std::string text =
      "ets_DoubleVecArr ets_DoubleVecArr version = 1.00 \n"
      "size = 2 (\n"
      "ets_DoubleVec size = 2 ( 1, 2 ), \n"
      "ets_DoubleVec size = 2 ( 3, 4.5 ) )";
  EXPECT_EQ(text, streamOf(arr));
  EXPECT_EQ("ets_DoubleVecArr ets_DoubleVecArr version = 1.00 \nsize = 0 (\n )", streamOf(ets_DoubleVecArr()));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(static_cast<int>(type));
    for (const ets_DoubleVecArr& source : {arr, ets_DoubleVecArr()}) {
      // Starts with three vectors, more than either source has, so that leftovers of the old
      // content would show, above all when the empty array is read.
      ets_DoubleVecArr back(3);
      readFrom(back, streamOf(source, type), type);
      EXPECT_TRUE(back == source);
    }
  }
  // Any object tag is taken; a newer version and a negative count are not.
  ets_DoubleVecArr back;
  readFrom(back, "ets_DoubleMat ets_DoubleVecArr version = 1.00 size = 1 ( ets_DoubleVec size = 1 ( 7 ) )");
  EXPECT_EQ(DoubleRows{{7}}, rows(back));
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(back, "ets_DoubleVecArr ets_DoubleVecArr version = 1.01 size = 0 ( )"); })
                .find("higher version number '1.01'"));
  EXPECT_NE(std::string::npos,
            errorOf([&] { readFrom(back, "ets_DoubleVecArr ets_DoubleVecArr version = 1.00 size = -2 ( )"); })
                .find("negative count -2"));
}

// Derives from the scratch directory fixture and not from TensorTest, and therefore calls
// ets_init() itself, once before the suite's first test.
class DoubleVecArrFiles : public fa_test::ScratchDir {
 protected:
  static void SetUpTestSuite() { ets_init(); }
};

TEST_F(DoubleVecArrFiles, PointerLoadsTheFamilyFromFilesAndStreams) {
  std::string file = dir + "m.bin";
  dmat({{1, 2}, {3, 4}}).save(file.c_str(), esm_IO_BINARY);
  ets_DoubleVecArrPtr ptr;
  ptr.load(file.c_str());
  ASSERT_FALSE(ptr.isNull());
  // A matrix was saved, yet the pointer creates a plain array and reads the matrix's stored form
  // into it.
  EXPECT_EQ(ets_CID_DoubleVecArr, ptr->classId().number);
  EXPECT_EQ((DoubleRows{{1, 2}, {3, 4}}), rows(*ptr));
  EXPECT_NE("(no error)", errorOf([&] { ptr.load((dir + "missing").c_str()); }));
  // A failed read keeps the new array with what was read of it.
  std::string cut = streamOf(dmat({{1, 2}, {3, 4}}), esm_IO_BINARY);
  // Four bytes are half a double, so the read breaks off in the last element, when both vectors
  // already exist.
  cut.resize(cut.size() - 4);
  esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), esm_IO_BINARY);
  EXPECT_NE("(no error)", errorOf([&] { ptr.load(in); }));
  ASSERT_FALSE(ptr.isNull());
  EXPECT_EQ(2, ptr->size());
}

// The pointer holds an array whose one vector keeps, in its doubles' bytes,
// the binary form it then loads from: the array must outlive the read (in a
// child, where the freed block ends it).
TEST_F(DoubleVecArrFiles, PointerLoadsFromBytesItsArrayKeeps) {
  fa_test::expectEachHoldsInChild({{"form in the held array's vector", [] {
    const std::string form = streamOf(dmat({{1, 2}, {3, 4}}), esm_IO_BINARY);
    ets_DoubleVecArr* held = new ets_DoubleVecArr(1);
    (*held)[0].size(static_cast<int32>(form.size() / sizeof(double) + 1));
    // The vector was given form.size() / 8 + 1 doubles, so all bytes of the form fit whatever the
    // remainder.
    memcpy((*held)[0].data, form.data(), form.size());
    ets_DoubleVecArrPtr ptr;
    ptr.adopt(held);
    esm_InMemStream in((*held)[0].data, static_cast<int64>(form.size()), esm_IO_BINARY);
    // The stream reads from the array that the pointer is about to replace. Releasing that array
    // before the read is over would pull the bytes from under the stream.
    ptr.load(in);
    return rows(*ptr) == DoubleRows{{1, 2}, {3, 4}};
  }}});
}

class DoubleMat : public ets_test::TensorTest {};

TEST_F(DoubleMat, ShapeRules) {
  ets_DoubleMat m;
  EXPECT_EQ(0, m.height());
  EXPECT_EQ(0, m.width());
  // The upper bound in the message is exclusive: with a width of 0 no index is valid, and further
  // down index 3 is refused for a width of 3.
  EXPECT_EQ("ert_RangeError ets_DoubleVec ets_DoubleMat::column( int32 indexA ) const: index '0' out of range [0, 0]",
            errorOf([&] { m.column(0); }));
  m.size(3, 2);
  EXPECT_EQ((DoubleRows{{0, 0, 0}, {0, 0, 0}}), rows(m));  // new blocks start at 0
  m[1][2] = 7;
  // Remembers where row 1 is stored. Resizing to the same shape must keep both block and value,
  // and narrowing to two columns must keep the block.
  const double* kept = m[1].data;
  m.size(3, 2);
  EXPECT_EQ(kept, m[1].data);
  EXPECT_EQ(7, m[1][2]);
  m.size(2, 2);
  EXPECT_EQ(kept, m[1].data);
  EXPECT_EQ(2, m.width());
  EXPECT_EQ("ert_RangeError void ets_DoubleMat::size( int32 widthA, int32 heightA ): widthA = -1 or heightA = 2 is "
            "smaller 0",
            errorOf([&] { m.size(-1, 2); }));
  // A refused size changes nothing, so the earlier width still stands.
  EXPECT_EQ(2, m.width());
  EXPECT_EQ("ert_RangeError void ets_DoubleMat::setIdentity( int32 sizeA ): sizeA = -3 is smaller 0",
            errorOf([&] { m.setIdentity(-3); }));
  m.setIdentity(3);
  EXPECT_EQ((DoubleRows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), rows(m));
  ebs_DoubleArr diagonal;
  diagonal.append(2).append(3);
  m.setDiagonal(diagonal);
  EXPECT_EQ((DoubleRows{{2, 0}, {0, 3}}), rows(m));
  // Of the five rows asked for, only row 1 exists from the start row on, and the column start of
  // -3 moves to 0 with two columns kept: {4, 5}.
  EXPECT_EQ((DoubleRows{{4, 5}}), rows(ets_DoubleMat(dmat({{1, 2, 3}, {4, 5, 6}}), 5, 2, 1, -3)));
  EXPECT_EQ(DoubleRows{}, rows(ets_DoubleMat(dmat({{1, 2, 3}}), 1, 1, 4, 0)));
}

TEST_F(DoubleMat, ColumnsTransposeAndProducts) {
  ets_DoubleMat m = dmat({{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ((DoubleValues{3, 6}), values(m.column(2)));
  EXPECT_EQ("ert_RangeError ets_DoubleVec ets_DoubleMat::column( int32 indexA ) const: index '3' out of range [0, 3]",
            errorOf([&] { m.column(3); }));
  EXPECT_EQ((DoubleRows{{1, 4}, {2, 5}, {3, 6}}), rows(m.transposed()));
  EXPECT_EQ((DoubleRows{{1, 2, 3}, {4, 5, 6}}), rows(m.transposed().transposed()));
  // Two rows of width 0 turn into no rows with a width of 2, and a matrix without rows can't
  // record that width, so the result is simply empty.
  EXPECT_EQ(DoubleRows{}, rows(dmat({{}, {}}).transposed()));
  EXPECT_EQ((DoubleValues{6, 15}), values(m * dvec({1, 1, 1})));
  EXPECT_EQ("ert_RangeError ets_DoubleVec ets_DoubleMat::operator*( const ets_DoubleVec& doubleVecA ) const: vector "
            "size 2 is below the width 3",
            errorOf([&] { m * dvec({1, 1}); }));
  EXPECT_EQ("ert_Error ets_DoubleMat ets_DoubleMat::operator*( const ets_DoubleMat& doubleMatA ) const: matrix "
            "multiplication is not possible due to wrong matrix dimensions: this matrix is 2 x 3, given matrix is 2 x 3",
            errorOf([&] { m * m; }));
  // Row 0 with itself gives 1 + 4 + 9 = 14, with row 1 4 + 10 + 18 = 32, and row 1 with itself 16
  // + 25 + 36 = 77.
  EXPECT_EQ((DoubleRows{{14, 32}, {32, 77}}), rows(m * m.transposed()));
  // The inner dimensions agree at 0, so the product is valid: it keeps the two rows of the left
  // side and has no columns.
  EXPECT_EQ((DoubleRows{{}, {}}), rows(dmat({{}, {}}) * ets_DoubleMat()));

  ebs_DoubleArr col;
  col.append(7).append(8);
  m.column(1, col);
  EXPECT_EQ((DoubleRows{{1, 7, 3}, {4, 8, 6}}), rows(m));
  ebs_DoubleArr shortCol;
  shortCol.append(7);
  // Setting a column takes exactly one value for each row; a shorter array is refused instead of
  // filling part of the column.
  EXPECT_EQ("ert_RangeError void ets_DoubleMat::column( int32 indexA, const ebs_DoubleArr& colA ): colA.size() '1' and "
            "height() '2' differ",
            errorOf([&] { m.column(1, shortCol); }));
}

TEST_F(DoubleMat, ElementWiseOperationsAndPermutations) {
  ets_DoubleMat a = dmat({{1, 2}, {3, 4}});
  EXPECT_EQ((DoubleRows{{2, 4}, {6, 8}}), rows(a + a));
  EXPECT_EQ((DoubleRows{{0, 0}, {0, 0}}), rows(a - a));
  EXPECT_EQ((DoubleRows{{-1, -2}, {-3, -4}}), rows(-a));
  EXPECT_EQ((DoubleRows{{2, 4}, {6, 8}}), rows(2.0 * a));
  // Empty rows stand for zero rows, just as empty vectors do in the vector sum.
  EXPECT_EQ((DoubleRows{{1, 2}, {3, 4}}), rows(dmat({{}, {}}) + a));
  ets_DoubleMat oneRow = dmat({{1, 1}});
  EXPECT_EQ("ert_Error ets_DoubleMat& ets_DoubleMat::operator+=( const ets_DoubleMat& doubleMatA ): doubleMatA has 1 "
            "rows, this matrix 2",
            errorOf([&] { a += oneRow; }));
  EXPECT_EQ("ert_Error ets_DoubleMat ets_DoubleMat::operator-( const ets_DoubleMat& doubleMatA ) const: doubleMatA has "
            "1 rows, this matrix 2",
            errorOf([&] { a - oneRow; }));
  // The row count is compared before the first row is added, so the failed operation left row 0
  // alone although an operand row for it existed.
  EXPECT_EQ((DoubleRows{{1, 2}, {3, 4}}), rows(a));

  ets_DoubleMat m = dmat({{1, 2, 3}, {4, 5, 6}});
  ebs_IntArr swap;
  swap.pushBack(1);
  swap.pushBack(0);
  m.permuteRows(swap);
  EXPECT_EQ((DoubleRows{{4, 5, 6}, {1, 2, 3}}), rows(m));
  ebs_IntArr reverse;
  // Column j receives the former column at index j, so 2, 1, 0 reverses each row.
  for (int32 i : {2, 1, 0}) reverse.pushBack(i);
  m.permuteColumns(reverse);
  EXPECT_EQ((DoubleRows{{6, 5, 4}, {3, 2, 1}}), rows(m));
  EXPECT_EQ("ert_RangeError ets_DoubleMat& ets_DoubleMat::permuteRows( const ebs_IntArr& indexArrA ): 3 indices for 2 "
            "rows",
            errorOf([&] { m.permuteRows(reverse); }));
  // Two rows allow the indices 0 and 1. The first entry is still valid, so the check after the
  // error shows that no row had been moved yet.
  swap[1] = 2;
  EXPECT_EQ("ert_RangeError ets_DoubleMat& ets_DoubleMat::permuteRows( const ebs_IntArr& indexArrA ): index '2' out of "
            "range [0, 2]",
            errorOf([&] { m.permuteRows(swap); }));
  EXPECT_EQ((DoubleRows{{6, 5, 4}, {3, 2, 1}}), rows(m));
}

TEST_F(DoubleMat, AssignmentEqualityAndStoredForms) {
  ets_DoubleMat m = dmat({{1, 2, 3}, {4, 5, 6}});
  // The elements 3 and 3.0001 differ by about 3e-5 of their size, within the tolerance. A
  // different number of rows is never equal.
  EXPECT_TRUE(m == dmat({{1, 2, 3.0001}, {4, 5, 6}}));
  EXPECT_FALSE(m == dmat({{1, 2, 3}}));
  ets_DoubleMat copy;
  copy = static_cast<const ebs_Object&>(m);
  EXPECT_TRUE(copy == m);
  EXPECT_EQ("ert_Error ebs_Object& ets_DoubleMat::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_DoubleVecArr&' into 'ets_DoubleMat&'",
            errorOf([&] { copy = static_cast<const ebs_Object&>(ets_DoubleVecArr(1)); }));

  const std::string text =
      "ets_DoubleMat ets_DoubleVecArr version = 1.00 \n"
      "size = 2 (\n"
      "ets_DoubleVec size = 3 ( 1, 2, 3 ), \n"
      "ets_DoubleVec size = 3 ( 4, 5, 6 ) )";
  EXPECT_EQ(text, streamOf(m));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ets_DoubleMat back;
    readFrom(back, streamOf(m, type), type);
    EXPECT_EQ(rows(m), rows(back));
  }
  ets_DoubleMat back;
  // The bare form has neither object tag nor version; the rows keep their own tags.
  readFrom(back, "size = 1 ( ets_DoubleVec size = 2 ( 1, 2 ) )");
  EXPECT_EQ((DoubleRows{{1, 2}}), rows(back));
  // A stored matrix with rows of different sizes would let later
  // operations read beyond a row: refused, and the matrix left empty.
  for (const char* ragged : {"size = 2 ( ets_DoubleVec size = 2 ( 1, 2 ), ets_DoubleVec size = 1 ( 3 ) )",
                             "ets_DoubleMat ets_DoubleVecArr version = 1.00 size = 2 ( ets_DoubleVec size = 0 ( ), "
                             "ets_DoubleVec size = 1 ( 3 ) )"}) {
    SCOPED_TRACE(ragged);
    // The matrix is filled first, since an empty one afterwards would otherwise prove nothing. In
    // the second text row 0 is empty and row 1 longer, so rows exceeding the width are refused as
    // well.
    back = dmat({{1, 2}});
    EXPECT_NE(std::string::npos, errorOf([&] { readFrom(back, ragged); }).find("elements, row 0 has"));
    EXPECT_EQ(0, back.height());
  }
  // A read that fails half-way leaves no mixture of old and new rows.
  back = dmat({{1, 2, 3}, {4, 5, 6}});
  // The first row is complete when the bad word is met; without clearing, a new row of size 1
  // would stand before an old one of size 3.
  EXPECT_NE("(no error)", errorOf([&] { readFrom(back, "size = 2 ( ets_DoubleVec size = 1 ( 1 ), oops"); }));
  EXPECT_EQ(0, back.height());
  // The untagged body reads a first row only for a positive count.
  readFrom(back, "size = 0 ( )");
  EXPECT_EQ(0, back.height());
  // What the reader refuses is not written: a matrix of rows of different
  // sizes, in either form, with nothing on the stream.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // A stream of its own for each form, so that the size of 0 below speaks for this one write.
    esm_OutMemStream out(type);
    EXPECT_EQ("ert_Error esm_OutStream& ets_DoubleMat::write( esm_OutStream& outA ) const: row 1 has 0 elements, row "
              "0 has 2",
              errorOf([&] { dmat({{1, 2}, {}}).write(out); }));
    EXPECT_EQ(0, out.size());
  }
}

TEST_F(DoubleMat, FillAndSymmetry) {
  ets_DoubleMat m(4, 4);
  m.fill(0);
  EXPECT_EQ(DoubleRows(4, DoubleValues(4, 0.0)), rows(m));
  ets_DoubleMat empty;
  // Filling sets existing elements only; it does not give an empty matrix a shape.
  empty.fill(1);
  EXPECT_EQ(0, empty.height());
  ets_DoubleMat s = dmat({{1, 9}, {2, 3}});
  s.symmetrize();
  EXPECT_EQ((DoubleRows{{1, 2}, {2, 3}}), rows(s));
  ets_DoubleMat wide = dmat({{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ("ert_RangeError void ets_DoubleMat::symmetrize(): 2 rows for width 3", errorOf([&] { wide.symmetrize(); }));
  EXPECT_EQ(11.0, dmat({{1, -2, 3}, {4, 5, -6}, {7, 8, 9}}).upperAbsSum());
  EXPECT_EQ(0.0, dmat({{5}}).upperAbsSum());
  // Width 3 needs two rows here, because elements right of the diagonal lie in rows 0 and 1.
  EXPECT_EQ("ert_RangeError double ets_DoubleMat::upperAbsSum() const: 1 rows for width 3",
            errorOf([&] { dmat({{1, 2, 3}}).upperAbsSum(); }));
  // A row shorter than row 0 is refused before anything changes; longer rows
  // are used up to the width.
  ets_DoubleMat ragged = dmat({{1, 2, 3}, {4}, {5, 6, 7}});
  EXPECT_EQ("ert_RangeError void ets_DoubleMat::symmetrize(): row 1 has 1 elements for width 3",
            errorOf([&] { ragged.symmetrize(); }));
  EXPECT_EQ((DoubleRows{{1, 2, 3}, {4}, {5, 6, 7}}), rows(ragged));
  EXPECT_EQ("ert_RangeError double ets_DoubleMat::upperAbsSum() const: row 1 has 1 elements for width 3",
            errorOf([&] { ragged.upperAbsSum(); }));
  EXPECT_EQ(2.0, dmat({{1, 2}, {4}}).upperAbsSum());  // the last row is not read
  // The width is 2, from row 0, so the 4 in row 1 lies outside the square part and has to survive
  // unchanged.
  ets_DoubleMat longer = dmat({{1, 9}, {2, 3, 4}});
  longer.symmetrize();
  EXPECT_EQ((DoubleRows{{1, 2}, {2, 3, 4}}), rows(longer));
  EXPECT_EQ(9.0, dmat({{1, 9}, {2, 3, 4}}).upperAbsSum());

  // 1 + 100 * 1e-18 rounds back to 1, while 1 + 0.1 does not. With -1 the two sides are 1 and -1,
  // so the third answer is false.
  EXPECT_TRUE(ets_DoubleMat::isNegligible(1, 1e-18));
  EXPECT_FALSE(ets_DoubleMat::isNegligible(1, 1e-3));
  EXPECT_FALSE(ets_DoubleMat::isNegligible(-1, 1e-18));
  // A pair is compared relative to its own size: 2 and 2.0001 differ by 5e-5, 2 and 2.1 by 5e-2.
  // Pairs tiny beside the largest finite element are skipped, as 1e-6 is beside 1000. The diagonal
  // values 1e308 and -1e308 lie 2e308 apart, more than a double holds.
  struct Case {
    const char* name;
    DoubleRows m;
    bool symmetric;
  } cases[] = {
      {"not square", {{1, 2, 3}, {4, 5, 6}}, false},
      {"empty", {}, true},
      {"within tolerance", {{1, 2}, {2.0001, 5}}, true},
      {"beyond tolerance", {{1, 2}, {2.1, 5}}, false},
      {"tiny pair skipped", {{1000, 1e-6}, {-1e-6, 0}}, true},
      {"a row shorter than row 0", {{1, 2, 3}, {2, 5}, {3, 6, 9}}, false},
      {"a row longer than row 0", {{1, 2}, {2, 5, 7}}, true},
      {"a range beyond double", {{1e308, 1e305}, {2e305, -1e308}}, false},
      {"symmetric, range beyond double", {{1e308, 2e305}, {2e305, -1e308}}, true},
      // A NaN against a number compared as no difference, an infinity
      // against another value as within the tolerance, and an infinite
      // element made the floor infinite, skipping every finite pair.
      {"a NaN against a number", {{1, NAN}, {2, 5}}, false},
      {"a number against a NaN", {{1, 2}, {NAN, 5}}, false},
      {"a NaN against 0, below the floor", {{1000, NAN}, {0, 5}}, false},
      {"an infinity against a number", {{1, INFINITY}, {2, 5}}, false},
      {"an infinity against the other infinity", {{1, -INFINITY}, {INFINITY, 5}}, false},
      {"an infinite element, a finite pair apart", {{INFINITY, 2}, {5, 3}}, false},
      {"a negative infinite element, a finite pair apart", {{-INFINITY, 2}, {5, 3}}, false},
      {"a NaN pair", {{1, NAN}, {NAN, 5}}, true},
      {"equal infinities", {{INFINITY, 2}, {2, -INFINITY}}, true},
      {"an infinite pair", {{1, INFINITY}, {INFINITY, 5}}, true},
      {"an infinite element, a tiny pair below the finite floor", {{INFINITY, 1e-9}, {0, 1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.symmetric, dmat(c.m).isSymmetric());
  }
}

TEST_F(DoubleMat, SolveAndInverse) {
  // The second matrix has zeros on its diagonal, so it can only be solved by exchanging rows or
  // columns and putting the solution back in order: x1 = 3, x0 = 5.
  struct Case {
    const char* name;
    DoubleRows a;
    DoubleValues b, x;
  } cases[] = {
      {"diagonal", {{2, 0}, {0, 4}}, {2, 8}, {1, 2}},
      {"swapped rows", {{0, 1}, {1, 0}}, {3, 5}, {5, 3}},
      {"one element", {{2}}, {4}, {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag starts with the opposite of the expected answer here and below, so one left
    // unwritten fails the test.
    bool ok = false;
    EXPECT_EQ(c.x, values(dmat(c.a).solve(dvec(c.b), &ok)));
    EXPECT_TRUE(ok);
  }
  bool ok = true;
  // Row 1 is twice row 0, so nothing is left to pivot on after the first pass.
  dmat({{1, 2}, {2, 4}}).solve(dvec({1, 1}), &ok);
  EXPECT_FALSE(ok);
  // No double is the reciprocal of the smallest subnormal: unmended, the
  // infinity came back with the flag true.
  ok = true;
  dmat({{4.9e-324}}).solve(dvec({1}), &ok);
  EXPECT_FALSE(ok);
  ok = true;
  static_cast<void>(dmat({{4.9e-324}}).inverse(&ok));
  EXPECT_FALSE(ok);
  // Nor is there one when finite input overflows on the way.
  ok = true;
  // Eliminating the first column asks for -1.5e308 - 1.5e308 = -3e308, which a double can't hold,
  // although the matrix itself is regular.
  static_cast<void>(dmat({{1.5e308, 1.5e308}, {1.5e308, -1.5e308}}).inverse(&ok));
  EXPECT_FALSE(ok);
  // The flag is optional even for a singular matrix; this call has to return without touching the
  // null pointer.
  dmat({{1, 2}, {2, 4}}).solve(dvec({1, 1}), nullptr);

  // The determinant is 4 * 6 - 7 * 2 = 10, so the inverse is {{6, -7}, {-2, 4}} divided by 10.
  ets_DoubleMat inv = dmat({{4, 7}, {2, 6}}).inverse(&ok);
  EXPECT_TRUE(ok);
  DoubleRows expected = {{0.6, -0.7}, {-0.2, 0.4}};
  for (int32 i = 0; i < 2; ++i) {
    for (int32 j = 0; j < 2; ++j) EXPECT_NEAR(expected[i][j], inv[i][j], 1e-15);
  }
  // The first pivot is the first largest element in row order: (0, 1).
  // Pivoting on (1, 0) instead would give other bits for this matrix.
  ets_DoubleMat pivot = dmat({{1, 3}, {3, 1}}).inverse(&ok);
  // Compared exactly, which ties the test to the pivot order described above and not just to the
  // value: the determinant is -8 and the elements are 1 / -8 and -3 / -8.
  EXPECT_EQ((DoubleRows{{-0.125, 0.375}, {0.375, -0.125}}), rows(pivot));

  ets_DoubleMat singular = dmat({{1, 2}, {2, 4}});
  singular.invert(&ok);
  EXPECT_FALSE(ok);
  // The failed elimination must not leave a half-reduced matrix behind.
  EXPECT_EQ((DoubleRows{{1, 2}, {2, 4}}), rows(singular));
  {
    // Singularity is told through the flag alone: without one (as the light
    // estimation calls it) a singular inverse is silent, in place as well.
    WarningLog warnings;
    static_cast<void>(ets_DoubleMat(2, 2).inverse(nullptr));
    ets_DoubleMat zero(2, 2);
    zero.invert(nullptr);
    // The streamed text is evaluated only when the expectation fails, so the first entry is never
    // asked of an empty log.
    EXPECT_TRUE(WarningLog::log().empty()) << WarningLog::log()[0];
  }

  const std::string solveSig = "ert_Error ets_DoubleVec ets_DoubleMat::solve( const ets_DoubleVec& vecA, bool* successPtrA ) const: ";
  const std::string inverseSig = "ert_Error ets_DoubleMat ets_DoubleMat::inverse( bool* successPtrA ) const: ";
  EXPECT_EQ(solveSig + "not a square matrix", errorOf([] { dmat({{1, 2, 3}, {4, 5, 6}}).solve(dvec({1, 2}), nullptr); }));
  EXPECT_EQ(solveSig + "matrix size is zero", errorOf([] { ets_DoubleMat().solve(dvec({}), nullptr); }));
  EXPECT_EQ(solveSig + "matrix size differs from vector size",
            errorOf([] { dmat({{1, 0}, {0, 1}}).solve(dvec({1, 2, 3}), nullptr); }));
  // Called through invert() but reported under inverse(), whose signature the message carries.
  EXPECT_EQ(inverseSig + "not a square matrix", errorOf([] { dmat({{1, 2, 3}, {4, 5, 6}}).invert(nullptr); }));
  EXPECT_EQ(inverseSig + "matrix size is zero", errorOf([] { static_cast<void>(ets_DoubleMat().inverse(nullptr)); }));
}

TEST_F(DoubleMat, JacobiEigenDecomposition) {
  ets_DoubleMat m = dmat({{2, 1}, {1, 2}});
  ets_DoubleMat v;
  ebs_DoubleArr d;
  m.extractOrthonormalEigenspace(v, d);
  // Compared exactly and in this order: the decomposition does not sort, so a change in the
  // rotations could swap the values without being wrong in itself.
  EXPECT_EQ((DoubleValues{1, 3}), values(d));
  double r = std::sqrt(0.5);
  // Column 0 is (r, -r) for the eigenvalue 1, column 1 is (r, r) for 3. Eigenvectors are
  // determined only up to their sign, and these checks pin the sign as well.
  EXPECT_NEAR(r, v[0][0], 1e-15);
  EXPECT_NEAR(r, v[0][1], 1e-15);
  EXPECT_NEAR(-r, v[1][0], 1e-15);
  EXPECT_NEAR(r, v[1][1], 1e-15);
  EXPECT_EQ((DoubleRows{{2, 1}, {1, 2}}), rows(m));

  // A diagonal matrix needs no rotation: the values keep their places, 3, -1, 2, and the vectors
  // form an exact identity.
  dmat({{3, 0, 0}, {0, -1, 0}, {0, 0, 2}}).extractOrthonormalEigenspace(v, d);
  EXPECT_EQ((DoubleValues{3, -1, 2}), values(d));
  EXPECT_EQ((DoubleRows{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), rows(v));
  dmat({{5}}).extractOrthonormalEigenspace(v, d);
  EXPECT_EQ(DoubleValues{5}, values(d));
  EXPECT_EQ(DoubleRows{{1}}, rows(v));
  // The outputs still hold the 1 x 1 result from above, so the zeros show that an empty matrix
  // clears them.
  ets_DoubleMat().extractOrthonormalEigenspace(v, d);
  EXPECT_EQ(0, v.height());
  EXPECT_EQ(0, d.size());
  EXPECT_EQ("ert_Error void ets_DoubleMat::extractOrthonormalEigenspace( ets_DoubleMat& eigenVectorMatA, "
            "ebs_DoubleArr& eigenValueArrA ): matrix is not square but 2 x 3",
            errorOf([&] { dmat({{1, 2, 3}, {4, 5, 6}}).extractOrthonormalEigenspace(v, d); }));

  // Only the upper triangle counts; afterwards it mirrors the lower one.
  ets_DoubleMat upper = dmat({{2, 1}, {7, 2}});
  // With the 7 below the diagonal the eigenvalues would be -5 and 9. Getting 1 and 3 shows that
  // the 1 above it was used.
  upper.extractOrthonormalEigenspace(v, d);
  EXPECT_EQ((DoubleValues{1, 3}), values(d));
  EXPECT_EQ((DoubleRows{{2, 7}, {7, 2}}), rows(upper));

  // The outputs may be the matrix itself.
  ets_DoubleMat self = dmat({{2, 1}, {1, 2}});
  self.extractOrthonormalEigenspace(self, d);
  EXPECT_EQ((DoubleValues{1, 3}), values(d));
  // The matrix now holds the eigenvectors; mirroring its triangle after they were stored would
  // have turned this element positive.
  EXPECT_NEAR(-r, self[1][0], 1e-15);
  // The eigenvalue array may be one of the matrix's rows: the mirroring of
  // the upper triangle does not overwrite the eigenvalues.
  for (int32 row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    ets_DoubleMat own = dmat({{2, 1, 0}, {1, 2, 0}, {0, 0, 7}});
    // The row passed for the eigenvalues is also input, so its elements must be read before the
    // results are written over them.
    own.extractOrthonormalEigenspace(v, own[row]);
    EXPECT_EQ((DoubleValues{1, 3, 7}), values(own[row]));
  }
}

// Elements near the largest double overflowed on the way (a difference of
// two diagonal values came out infinite and counted as negligible): such a
// matrix decomposes as its copy scaled by a power of two, bit for bit.
TEST_F(DoubleMat, JacobiNearTheLargestDouble) {
  const DoubleRows cases[] = {
      {{-1e308, 1e308}, {1e308, 1e308}},
      {{1.5e308, -1e308, 5e307}, {-1e308, -1.2e308, 8e307}, {5e307, 8e307, 3e307}},
  };
  for (const DoubleRows& c : cases) {
    SCOPED_TRACE(c.size());
    ets_DoubleMat m = dmat(c);
    ets_DoubleMat v, vScaled;
    ebs_DoubleArr d, dScaled;
    m.extractOrthonormalEigenspace(v, d);
    // A factor of 2 to the power -20 changes just the exponents of these elements, so the copy
    // goes through the same roundings far from overflow.
    ets_DoubleMat scaled = m * std::ldexp(1.0, -20);
    scaled.extractOrthonormalEigenspace(vScaled, dScaled);
    // Only the eigenvalues grow with the matrix and are scaled back; the unit eigenvectors do not
    // depend on the factor and are compared directly.
    for (int32 i = 0; i < dScaled.size(); ++i) dScaled[i] = std::ldexp(dScaled[i], 20);
    EXPECT_EQ(values(dScaled), values(d));
    EXPECT_EQ(rows(vScaled), rows(v));
    // The caller's matrix must come back in its own scale, with no trace of any scaling done on
    // the way.
    EXPECT_EQ(c, rows(m));
  }
  ets_DoubleMat v;
  ebs_DoubleArr d;
  dmat({{-1e308, 1e308}, {1e308, 1e308}}).extractOrthonormalEigenspace(v, d);
  // The eigenvalues are minus and plus the square root of 2 times 1e308, about 1.41e308 and so
  // still doubles. Dividing by 1e308 makes the small tolerance meaningful.
  EXPECT_NEAR(-std::sqrt(2.0), d[0] / 1e308, 1e-15);
  EXPECT_NEAR(std::sqrt(2.0), d[1] / 1e308, 1e-15);
}

}  // namespace
