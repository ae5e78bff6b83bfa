// Operations whose argument is part of their target: a matrix given one of
// its own rows as a new column wrote into that row before it had read it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/aliasing_test_util.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/doublevecarr.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/line.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

class TensorAliasing : public testing::Test {
 protected:
  static void SetUpTestSuite() { ets_init(); }
};

// [[1, 2], [3, 4]] takes its first row as column 1: the column is the row
// as it was before the call ([1, 2], not [1, 1]).
template <class Mat>
void expectColumnFromOwnRow() {
  const int32 rowA = 0;
  Mat m;
  m.size(2, 2);
  m[0][0] = 1, m[0][1] = 2, m[1][0] = 3, m[1][1] = 4;
  const double before0 = m[rowA][0], before1 = m[rowA][1];
  m.column(1, m[rowA]);
  EXPECT_EQ(before0, m[0][1]);
  EXPECT_EQ(before1, m[1][1]);
  EXPECT_EQ(1, m[0][0]);
  EXPECT_EQ(3, m[1][0]);
}

TEST_F(TensorAliasing, ColumnFromOneOfItsOwnRows) {
  {
    SCOPED_TRACE("float");
    expectColumnFromOwnRow<ets_FloatMat>();
  }
  {
    SCOPED_TRACE("double");
    expectColumnFromOwnRow<ets_DoubleMat>();
  }
}

// A transform mapping into its own translation (or mapping that translation
// onto itself) gives what it gives into another vector: the translation is
// added as it was, not the freshly mapped vector a second time.
TEST_F(TensorAliasing, TransformMappedIntoItsOwnTranslation) {
  ets_Float2DAlt alt2(ets_Float2DVec(3, -5), ets_Float2DMat(2, 1, -1, 3));
  const ets_Float2DAlt source2(alt2);
  const ets_Float2DVec p2(0.5f, 2), want2 = source2 * p2, wantVec2 = source2 * source2.vec;
  ets_Float3DAlt alt3(ets_Float3DVec(3, -5, 7), ets_Float3DMat(2, 1, 0, -1, 3, 1, 0, 1, 4));
  const ets_Float3DAlt source3(alt3);
  const ets_Float3DVec p3(0.5f, 2, -1);
  ets_Float3DVec want3, wantVec3;
  source3.map(p3, want3);
  source3.map(source3.vec, wantVec3);
  struct Row {
    const char* name;
    void (*run)(ets_Float2DAlt&, ets_Float3DAlt&, const ets_Float2DVec&, const ets_Float3DVec&);
    bool fromOwn;
  } rows[] = {
      {"2-D into its translation",
       [](ets_Float2DAlt& aA, ets_Float3DAlt&, const ets_Float2DVec& pA, const ets_Float3DVec&) { aA.map(pA, aA.vec); },
       false},
      {"2-D translation onto itself",
       [](ets_Float2DAlt& aA, ets_Float3DAlt&, const ets_Float2DVec&, const ets_Float3DVec&) { aA.map(aA.vec, aA.vec); },
       true},
      {"3-D into its translation",
       [](ets_Float2DAlt&, ets_Float3DAlt& aA, const ets_Float2DVec&, const ets_Float3DVec& pA) { aA.map(pA, aA.vec); },
       false},
      {"3-D translation onto itself",
       [](ets_Float2DAlt&, ets_Float3DAlt& aA, const ets_Float2DVec&, const ets_Float3DVec&) { aA.map(aA.vec, aA.vec); },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    alt2 = source2;
    alt3 = source3;
    row.run(alt2, alt3, p2, p3);
    const bool twoD = row.name[0] == '2';
    if (twoD) {
      const ets_Float2DVec& want = row.fromOwn ? wantVec2 : want2;
      EXPECT_EQ(want.x, alt2.vec.x);
      EXPECT_EQ(want.y, alt2.vec.y);
    } else {
      const ets_Float3DVec& want = row.fromOwn ? wantVec3 : want3;
      EXPECT_EQ(want.x, alt3.vec.x);
      EXPECT_EQ(want.y, alt3.vec.y);
      EXPECT_EQ(want.z, alt3.vec.z);
    }
  }
}

// A rectangle given one of its own corners (a translation by its lower
// corner, its corners swapped, a centre at its lower corner), a line given
// its own start and direction swapped and a polygon translated by one of
// its own vertices: the argument is taken as it was
// before the call, not after the first corner or vertex changed.
TEST_F(TensorAliasing, ShapesGivenTheirOwnCornersOrVertices) {
  struct IntRow {
    const char* name;
    void (*run)(ets_IntRect&);
    int32 x1, y1, x2, y2;
  } intRows[] = {
      {"translate by the lower corner", [](ets_IntRect& rA) { rA.translate(rA.vecMin); }, 2, 4, 6, 9},
      {"translate by the upper corner", [](ets_IntRect& rA) { rA.translate(rA.vecMax); }, 6, 9, 10, 14},
      {"corners swapped", [](ets_IntRect& rA) { rA.set(rA.vecMax, rA.vecMin); }, 5, 7, 1, 2},
      {"centre at the lower corner", [](ets_IntRect& rA) { rA.set(rA.vecMin, 4, 3); }, -1, 1, 3, 4},
      {"centre at the upper corner", [](ets_IntRect& rA) { rA.set(rA.vecMax, 2, 6); }, 4, 4, 6, 10},
  };
  for (const IntRow& row : intRows) {
    SCOPED_TRACE(row.name);
    ets_IntRect r(1, 2, 5, 7);
    row.run(r);
    EXPECT_TRUE(r == ets_IntRect(row.x1, row.y1, row.x2, row.y2))
        << r.vecMin.x << "," << r.vecMin.y << " " << r.vecMax.x << "," << r.vecMax.y;
  }
  struct FloatRow {
    const char* name;
    void (*run)(ets_FloatRect&);
    float x1, y1, x2, y2;
  } floatRows[] = {
      {"float translate by the lower corner", [](ets_FloatRect& rA) { rA.translate(rA.vecMin); }, 2, 4, 6, 9},
      {"float corners swapped", [](ets_FloatRect& rA) { rA.set(rA.vecMax, rA.vecMin); }, 5, 7, 1, 2},
  };
  for (const FloatRow& row : floatRows) {
    SCOPED_TRACE(row.name);
    ets_FloatRect r(1, 2, 5, 7);
    row.run(r);
    EXPECT_TRUE(r.vecMin.x == row.x1 && r.vecMin.y == row.y1 && r.vecMax.x == row.x2 && r.vecMax.y == row.y2)
        << r.vecMin.x << "," << r.vecMin.y << " " << r.vecMax.x << "," << r.vecMax.y;
  }
  {
    SCOPED_TRACE("line with start and direction swapped");
    ets_Line line(ets_Double2DVec(1, 2), ets_Double2DVec(3, 4));
    line.set(line.direction, line.start);
    EXPECT_TRUE(line.start.x == 3 && line.start.y == 4 && line.direction.x == 1 && line.direction.y == 2)
        << line.start.x << "," << line.start.y << " " << line.direction.x << "," << line.direction.y;
  }
  {
    SCOPED_TRACE("polygon translated by its first vertex");
    ets_IntPolygon p;
    p.size(3);
    p[0] = ets_Int2DVec(1, 2), p[1] = ets_Int2DVec(4, 0), p[2] = ets_Int2DVec(0, 5);
    p.translate(p[0]);
    const int32 want[3][2] = {{2, 4}, {5, 2}, {1, 7}};
    for (int32 i = 0; i < 3; ++i) {
      EXPECT_EQ(want[i][0], p[i].x) << i;
      EXPECT_EQ(want[i][1], p[i].y) << i;
    }
  }
}

// Element i of the arrays of vectors below: one that shows where it came
// from.
void setElement(ets_FloatVec& vA, int32 iA) {
  vA.size(1);
  vA[0] = static_cast<float>(iA);
}
void setElement(ets_DoubleVec& vA, int32 iA) {
  vA.size(2);
  vA[0] = iA;
  vA[1] = -iA;
}
void setElement(ets_Float2DVec& vA, int32 iA) { vA = ets_Float2DVec(static_cast<float>(iA), 1); }
void setElement(ets_Float3DVec& vA, int32 iA) { vA = ets_Float3DVec(static_cast<float>(iA), 1, 2); }

// An array of ten vectors (fitMemory as given) takes opA with a view that
// borrows its elements 2 to 6 (the block stays the array's) and must hold
// what it holds after the same operation with a copy of that view.
template <class Arr>
bool takesViewOfOwnBlock(bool fitMemoryA, const std::function<void(Arr&, const Arr&)>& opA) {
  Arr arr;
  arr.size(10);
  for (int32 i = 0; i < 10; ++i) setElement(arr.data[i], i);
  Arr expected(arr);
  Arr part;
  part.size(5);
  for (int32 i = 0; i < 5; ++i) part.data[i] = arr.data[i + 2];
  opA(expected, part);
  arr.fitMemory = fitMemoryA;
  Arr view;
  view.data = arr.data + 2;
  view.sizeE = view.allocatedSize = 5;
  view.ownData = false;
  opA(arr, view);
  return arr == expected;
}

// Twelve indices into the view: more than the array holds, so it takes a
// new block whatever its fitMemory.
ebs_IntArr twelveIndices() {
  ebs_IntArr index;
  index.size(12);
  for (int32 i = 0; i < 12; ++i) index[i] = i % 5;
  return index;
}

// The arrays of vectors given a view of their own block as the source of
// a selection or a run: the resize freed the block the view reads from.
TEST_F(TensorAliasing, VectorArraysTakingAViewOfTheirOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"float vector array selecting from a view",
       [] {
         return takesViewOfOwnBlock<ets_FloatVecArr>(
             false, [](ets_FloatVecArr& aA, const ets_FloatVecArr& vA) { aA.select(vA, twelveIndices()); });
       }},
      {"fitted float vector array cut from a view",
       [] {
         return takesViewOfOwnBlock<ets_FloatVecArr>(
             true, [](ets_FloatVecArr& aA, const ets_FloatVecArr& vA) { aA.subArr(vA, 1, 3); });
       }},
      {"double vector array selecting from a view",
       [] {
         return takesViewOfOwnBlock<ets_DoubleVecArr>(
             false, [](ets_DoubleVecArr& aA, const ets_DoubleVecArr& vA) { aA.select(vA, twelveIndices()); });
       }},
      {"fitted double vector array cut from a view",
       [] {
         return takesViewOfOwnBlock<ets_DoubleVecArr>(
             true, [](ets_DoubleVecArr& aA, const ets_DoubleVecArr& vA) { aA.subArr(vA, 1, 3); });
       }},
      {"2-D vector array selecting from a view",
       [] {
         return takesViewOfOwnBlock<ets_Float2DVecArr>(
             false, [](ets_Float2DVecArr& aA, const ets_Float2DVecArr& vA) { aA.subArr(vA, twelveIndices()); });
       }},
      {"3-D vector array selecting from a view",
       [] {
         return takesViewOfOwnBlock<ets_Float3DVecArr>(
             false, [](ets_Float3DVecArr& aA, const ets_Float3DVecArr& vA) { aA.subArr(vA, twelveIndices()); });
       }},
  });
}

// A vector array read from a memory stream over the elements of one of its
// own vectors: resizing the array freed that vector while the stream still
// read it. The array must read as the form does. In a child: unmended the
// sanitizers end it.
template <class Arr>
bool readsFromOneOfItsVectors(const Arr& sourceA, esm_IOType typeA) {
  const std::string form = fa_test::formOf(sourceA, typeA);
  Arr arr;
  arr.size(2);
  auto& inner = arr.data[1];
  inner.size(static_cast<int32>((form.size() + sizeof(*inner.data) - 1) / sizeof(*inner.data)));
  memcpy(static_cast<void*>(inner.data), form.data(), form.size());
  esm_InMemStream in(inner.data, static_cast<int64>(form.size()), typeA);
  arr.read(in);
  return fa_test::formOf(arr) == fa_test::formOf(sourceA);
}

template <class Arr>
Arr threeVectors() {
  Arr arr;
  arr.size(3);
  for (int32 i = 0; i < 3; ++i) {
    arr.data[i].size(4);
    for (int32 j = 0; j < 4; ++j) arr.data[i][j] = 0.5f * i - j;
  }
  return arr;
}

TEST_F(TensorAliasing, VectorArraysReadFromAStreamOverOneOfTheirVectors) {
  fa_test::expectEachHoldsInChild({
      {"float vector array",
       [] { return readsFromOneOfItsVectors(threeVectors<ets_FloatVecArr>(), esm_IO_BINARY); }},
      {"double vector array",
       [] { return readsFromOneOfItsVectors(threeVectors<ets_DoubleVecArr>(), esm_IO_ASCII); }},
  });
}

// Mapping an input that views the output's block gives what a copy of it
// gives: unmended, the first rows' results overwrote the elements later
// rows still read.
TEST_F(TensorAliasing, MappedFromAViewOfTheirOutput) {
  ets_SparseMat sparse;
  sparse.size(3, 3);
  const float rows[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 2, 1}};
  for (int32 r = 0; r < 3; ++r) {
    ets_FloatVec row;
    row.size(3);
    for (int32 c = 0; c < 3; ++c) row[c] = rows[r][c];
    sparse.row(r, row);
  }
  const ets_CompactMat compact(sparse, 8);
  const struct {
    const char* name;
    const ets_VectorMap& map;
  } cases[] = {{"ets_SparseMat", sparse}, {"ets_CompactMat", compact}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(fa_test::mapsAViewAsACopy<ets_FloatVec>(
        [&](const ets_FloatVec& inA, ets_FloatVec& outA) { c.map.map(inA, outA); }, {3, 5, 7}));
  }
}

}  // namespace
