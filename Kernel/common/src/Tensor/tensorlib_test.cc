// The tensor library's class table and factory, and every class it creates:
// created, filled, written and read back in text and binary form, then
// hostile variations of those streams through the generic reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/abspvec.h"
#include "Kernel/common/src/Tensor/compactalt.h"
#include "Kernel/common/src/Tensor/compactmat.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/complexvec.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/intvecarr.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/mat3darr.h"
#include "Kernel/common/src/Tensor/rectobj.h"
#include "Kernel/common/src/Tensor/floatvecarr.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/normalizer.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/sparsealt.h"
#include "Kernel/common/src/Tensor/sparsemat.h"
#include "Kernel/common/src/Tensor/triangle.h"
#include "Kernel/common/src/Tensor/vectormaparr.h"
#include "Kernel/common/src/Tensor/test_util.h"
#include "testing/vtable_slot.h"

namespace {

using ets_test::errorOf;

// One expected record for a table position. The index carries the id: row 10 stands for 0x100a. A
// table entry whose base name is ets_NoClass is written here with a null base, because that is how
// the registered record shows it.
struct Row {
  const char* name;
  const char* base;  // nullptr: no registered base
  bool refused;      // refused for good (values, abstract bases, polygons, reserved names)
};

// The table as the object model sees it, position by position.
const Row kRows[52] = {
    {"ets_NoClass", nullptr, true},
    {"ets_AbsPhaseVec", "ebs_AbsPhaseArr", false},
    {"removed", nullptr, true},
    {"ets_ComplexMat", nullptr, true},
    {"ets_ComplexVec", "ebs_ComplexArr", false},
    {"ets_Double2DMat", nullptr, true},
    {"ets_Double2DVec", nullptr, true},
    {"ets_Double3DMat", nullptr, true},
    {"ets_Double3DVec", nullptr, true},
    {"ets_DoubleVec", "ebs_DoubleArr", false},
    {"ets_Float2DMat", "ets_VectorMap2D", false},
    {"ets_Float2DVec", nullptr, true},
    {"ets_Float2DVecArr", "ebs_Object", false},
    {"ets_Float3DMat", "ets_VectorMap3D", false},
    {"ets_Float3DMatArr", "ebs_Object", false},
    {"ets_Float3DVec", nullptr, true},
    {"ets_Float3DVecArr", "ebs_Object", false},
    {"ets_FloatMat", "ets_FloatVecArr", false},
    {"ets_FloatPolygon", "ets_Float2DVecArr", true},
    {"ets_FloatRect", "ebs_Object", false},
    {"ets_FloatVec", "ebs_FloatArr", false},
    {"ets_Int2DVec", nullptr, true},
    {"ets_Int2DVecArr", "ebs_Object", false},
    {"ets_Int3DVec", nullptr, true},
    {"ets_Int3DVecArr", "ebs_Object", false},
    {"ets_IntPolygon", "ets_Int2DVecArr", true},
    {"ets_IntRect", "ebs_Object", false},
    {"ets_FloatAlt", "ets_VectorMap", false},
    {"ets_Line", nullptr, true},
    {"ets_FloatVecArr", "ets_VectorMap", false},
    {"ets_FloatRectObj", "ebs_Object", false},
    {"ets_Float2DAlt", "ets_VectorMap2D", false},
    {"ets_Float3DAlt", "ets_VectorMap3D", false},
    {"ets_VectorMap2D", "ebs_Object", true},
    {"ets_VectorMap3D", "ebs_Object", true},
    {"ets_VectorMap", "ebs_Object", true},
    {"ets_SparseMat", "ets_VectorMap", false},
    {"ets_SparseAlt", "ets_VectorMap", false},
    {"ets_CompactVec", "ebs_Object", false},
    {"ets_CompactMat", "ets_VectorMap", false},
    {"ets_CompactAlt", "ets_VectorMap", false},
    {"ets_ScalarRelation", "ebs_Object", true},
    {"ets_Normalizer", "ets_VectorMap", false},
    {"ets_VectorMapArr", "ets_VectorMap", false},
    {"ets_VectorMap2DArr", "ets_VectorMap2D", false},
    {"ets_ScalarMap", "ebs_Object", true},
    {"ets_VectorRelation", "ebs_Object", true},
    {"ets_DoubleVecArr", "ets_DoubleVec", false},
    {"ets_DoubleMat", "ets_DoubleVecArr", false},
    {"ets_ScalarOperator", "ebs_Object", true},
    {"ets_FlagOperator", "ebs_Object", true},
    {"ets_Triangle3D", "ebs_Object", false},
};

// Builds the whole text expected from errorOf for a refused class, including the leading
// ert_Error. The wording has to match the format string in refuse() letter for letter, since the
// tests compare complete strings.
std::string disabled(const char* nameA) {
  return std::string("ert_Error ebs_Object* ets_create( uint32 classIdA ): creation of class '") + nameA +
         "' is disabled or not implemented";
}

class TensorLib : public ets_test::TensorTest {};

// Walks the 52 positions and checks each record against kRows, then asks the factory for the same
// id. After the loop come ids just outside the accepted range, where the choice between the two
// error texts and the lookup's fallback to position 0 matter.
TEST_F(TensorLib, TableRecordsAndFactory) {
  // Stops the test on a different count, because the loop and kRows are both fixed at 52 and a
  // lookup past the table would quietly return the placeholder record.
  ASSERT_EQ(52, ets_classCount());
  // Classes whose bases live in other libraries bind only once those are
  // registered; the rest must be complete.
  for (uint32 position = 0; position < 52; ++position) {
    const Row& row = kRows[position];
    uint32 id = 0x1000 + position;
    SCOPED_TRACE(row.name);
    const ebs_ClassId& record = ets_classIdOf(id);
    EXPECT_EQ(id, record.number);
    EXPECT_STREQ(row.name, record.name);
    // The null and non-null cases are kept apart because the name of the base can be read only
    // once the pointer is known to be set. ets_ComplexMat takes the first branch, ets_FloatMat the
    // second, with ets_FloatVecArr as its base.
    if (row.base == nullptr) {
      EXPECT_EQ(nullptr, record.base);
    } else {
      ASSERT_NE(nullptr, record.base);
      EXPECT_STREQ(row.base, record.base->name);
    }
    // Lookup by name has to give the very same record, hence the comparison of addresses. Refused
    // rows that have a base, such as ets_FloatPolygon, are looked up too; refused rows without
    // one, such as removed or ets_Line, are left out.
    if (!row.refused || row.base != nullptr) {
      EXPECT_EQ(&record, &ebs_classId(row.name));
    }
    // Stays null when ets_create throws, and that decides which checks follow. The test is
    // one-sided: creating a class marked refused fails, while a class not marked refused may still
    // be turned down, provided the error is the disabled text. A creator slot can therefore be
    // filled later without touching kRows.
    ebs_Object* created = nullptr;
    std::string error = errorOf([&] { created = ets_create(id); });
    if (created != nullptr) {
      EXPECT_FALSE(row.refused);
      EXPECT_EQ(id, created->classId().number);
      // A new object starts with one reference, held by this raw pointer, so the test deletes it
      // itself.
      EXPECT_EQ(1, created->refCount);
      delete created;
    } else {
      EXPECT_EQ(disabled(row.name), error);
    }
  }
  // 0x1034 is 4148 in decimal, which is how %u prints it. Its position is 0x34, one above the last
  // valid 0x33, so the error speaks of an unregistered number and not of a disabled class.
  EXPECT_EQ("ert_Error ebs_Object* ets_create( uint32 classIdA ): cannot create class of type number '4148' class is "
            "not registred",
            errorOf([] { ets_create(0x1034); }));
  // Ids outside 0x1001 to 0x1033 are masked with 0xfff just to choose the message: 0x2005 gives
  // position 5, and 0x401001 gives position 1. The second names a creatable class and is refused
  // all the same, because its upper bits differ.
  EXPECT_EQ(disabled("ets_Double2DMat"), errorOf([] { ets_create(0x2005); }));
  EXPECT_EQ(disabled("ets_AbsPhaseVec"), errorOf([] { ets_create(0x401001); }));
  EXPECT_EQ(disabled("ets_Float2DMat"), errorOf([] { ets_create(0x200a); }));  // only exact ids create
  // Numbers past the table read beside it (ASan): each in a child.
  for (uint32 outside : {0x1034u, 0x10FFu, 0x1FFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(outside);
    // The lookup runs in a child process that reports through its exit code, so a crash there
    // fails this one check and the loop goes on. 0x10FF masks to position 255 and 0xFFFFFFFF to
    // 4095; both are at or above 52 and fall back to position 0.
    EXPECT_EXIT(exit(strcmp(ets_classIdOf(outside).name, "ets_NoClass") == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

// Calls the two entry points again to show that their once-flags make repeats harmless, then
// follows base links through isA, both inside this library and up to ebs_Object.
TEST_F(TensorLib, InitIsIdempotentAndBasesChain) {
  ets_init();
  ets_registerClasses();
  EXPECT_TRUE(ets_classIdOf(ets_CID_Float2DAlt).isA(ets_classIdOf(ets_CID_VectorMap2D)));
  EXPECT_TRUE(ets_classIdOf(ets_CID_Float2DAlt).isA(ebs_classId("ebs_Object")));
  // Needs two links: ets_FloatMat to ets_FloatVecArr, then to ets_VectorMap. The ets_DoubleMat
  // check below likewise passes through ets_DoubleVecArr.
  EXPECT_TRUE(ets_classIdOf(ets_CID_FloatMat).isA(ets_classIdOf(ets_CID_VectorMap)));
  EXPECT_TRUE(ets_classIdOf(ets_CID_DoubleMat).isA(ets_classIdOf(ets_CID_DoubleVec)));
  // A value class has no registered base, so its chain ends at once and never reaches ebs_Object.
  EXPECT_FALSE(ets_classIdOf(ets_CID_Line).isA(ebs_classId("ebs_Object")));
  EXPECT_EQ(nullptr, ets_classIdOf(ets_CID_Double3DMat).base);
  ebs_ObjectPtr created;
  created.create(ebs_classId("ets_Float3DMat"));
  EXPECT_EQ(1, created->refCount);
}

// Gives a created object non-default contents; classes that join the
// tensor library's create function add their filler here.
void fill(ebs_Object& objectA) {
  // The class number decides the cast. The static casts below are unchecked, so each case label
  // must name exactly the class it casts to.
  switch (objectA.classId().number) {
    case ets_CID_Float2DMat:
      static_cast<ets_Float2DMat&>(objectA) = ets_Float2DMat(1.5f, -0.25f, 1e-7f, 3e8f);
      break;
    case ets_CID_Float3DMat:
      static_cast<ets_Float3DMat&>(objectA) = ets_Float3DMat(1, -2, 0.5f, 0, 7, 1e-3f, -4, 8, 1e6f);
      break;
    case ets_CID_Float2DAlt:
      static_cast<ets_Float2DAlt&>(objectA) = ets_Float2DAlt(ets_Float2DVec(-3, 0.125f), ets_Float2DMat(2, 1, -1, 0.5f));
      break;
    case ets_CID_Float3DAlt:
      static_cast<ets_Float3DAlt&>(objectA) =
          ets_Float3DAlt(ets_Float3DVec(-3, 0.125f, 6e9f), ets_Float3DMat(2, 1, -1, 0.5f, 0, 1e-9f, 3, 4, -5));
      break;
    case ets_CID_FloatRect:
      static_cast<ets_FloatRect&>(objectA) = ets_FloatRect(-1.5f, 2e-8f, 3e7f, 0.25f);
      break;
    case ets_CID_IntRect:
      // Both ends of the int32 range are used, so a sign or width lost in either stream form
      // changes the bytes.
      static_cast<ets_IntRect&>(objectA) = ets_IntRect(-7, INT32_MAX, 0, INT32_MIN);
      break;
    case ets_CID_Int2DVecArr: {
      ets_Int2DVecArr& arr = static_cast<ets_Int2DVecArr&>(objectA);
      arr.pushBack(ets_Int2DVec(INT32_MIN, 7));
      arr.pushBack(ets_Int2DVec(0, -3));
      break;
    }
    case ets_CID_Int3DVecArr: {
      ets_Int3DVecArr& arr = static_cast<ets_Int3DVecArr&>(objectA);
      arr.size(2);
      arr[0] = ets_Int3DVec(1, -2, INT32_MAX);
      arr[1] = ets_Int3DVec(0, 5, -6);
      break;
    }
    case ets_CID_FloatVec: {
      ets_FloatVec& v = static_cast<ets_FloatVec&>(objectA);
      v.size(3);
      v[0] = 0.5f, v[1] = -1e-12f, v[2] = 7e9f;
      break;
    }
    case ets_CID_FloatMat: {
      ets_FloatMat& m = static_cast<ets_FloatMat&>(objectA);
      // The first argument is the row length and the second the number of rows, as the loop bounds
      // show: i runs over 2 rows, j over 3 entries.
      m.size(3, 2);
      for (int32 i = 0; i < 2; ++i) {
        // The tiny term survives only where i equals j: m[1][1] becomes 1e-30, while m[0][1] is
        // -0.25 because float precision swallows the addition.
        for (int32 j = 0; j < 3; ++j) m[i][j] = (i - j) * 0.25f + 1e-30f * j;
      }
      break;
    }
    case ets_CID_Float2DVecArr: {
      ets_Float2DVecArr& a = static_cast<ets_Float2DVecArr&>(objectA);
      a.pushBack(ets_Float2DVec(-2.5f, 1e-30f));
      a.pushBack(ets_Float2DVec(7e9f, 0));
      break;
    }
    case ets_CID_Float3DVecArr:
      static_cast<ets_Float3DVecArr&>(objectA).pushBack(ets_Float3DVec(1, -0.125f, 3e-7f));
      break;
    case ets_CID_Float3DMatArr: {
      ets_Float3DMatArr& a = static_cast<ets_Float3DMatArr&>(objectA);
      a.size(2);
      a[0] = ets_Float3DMat(1, -2, 0.5f, 0, 7, 1e-3f, -4, 8, 1e6f);
      a[1] = ets_Float3DMat(0, 0, 0, 0, 0, 0, 0, 0, -3e-9f);
      break;
    }
    case ets_CID_FloatAlt: {
      ets_FloatAlt& alt = static_cast<ets_FloatAlt&>(objectA);
      // Gives the map its dimension first; the element writes below index into the 2 by 2 matrix
      // and the vector of two that this creates.
      alt.setIdentity(2);
      alt.mat[0][1] = -0.75f;
      alt.vec[1] = 3e9f;
      break;
    }
    case ets_CID_FloatRectObj:
      static_cast<ets_FloatRectObj&>(objectA).rect = ets_FloatRect(-1, 2.5f, 1e-9f, 4e8f);
      break;
    case ets_CID_FloatVecArr: {
      ets_FloatVecArr& a = static_cast<ets_FloatVecArr&>(objectA);
      // Rows of unequal length: the first gets two entries, the last gets one, and the middle one
      // stays as size(3) left it.
      a.size(3);
      a[0].size(2);
      a[0][0] = -1.5f, a[0][1] = 3e-20f;
      a[2].size(1);
      a[2][0] = 8e7f;
      break;
    }
    case ets_CID_SparseMat: {
      ets_SparseMat& m = static_cast<ets_SparseMat&>(objectA);
      // Four entries per row and three rows, so r must have length 4. Row 0 holds an explicit zero
      // between two non-zero entries.
      m.size(4, 3);
      ets_FloatVec r;
      r.size(4);
      r.fill(0.0f);
      r[1] = -2.5f, r[2] = 0.0f, r[3] = 7e-12f;
      m.row(0, r);
      // r is reused, so it is cleared first; otherwise row 2 would also carry the -2.5 and 7e-12
      // of row 0.
      r.fill(0.0f);
      r[0] = 3e20f;
      m.row(2, r);
      break;  // row 1 stays empty at offset 0
    }
    case ets_CID_SparseAlt: {
      ets_SparseMat m;
      m.setDiagonal(ets_test::vec({2.5f, 0, -1e-20f}));
      static_cast<ets_SparseAlt&>(objectA).set(ets_test::vec({1, 0, 3e9f}), m);
      break;
    }
    case ets_CID_VectorMapArr: {
      ebs_ObjectArr maps;
      maps.pushBack(ets_Normalizer());
      ets_FloatAlt alt;
      alt.setIdentity(2);
      alt.vec[0] = -0.5f;
      maps.pushBack(alt);
      // The maps are gathered in a plain object array and handed over with both sides seen as
      // ebs_Object, so the root class's assignment operator is the one called.
      objectA = static_cast<const ebs_Object&>(maps);
      break;
    }
    case ets_CID_VectorMap2DArr: {
      ebs_ObjectArr maps;
      maps.pushBack(ets_Float2DMat(1, 2, -3, 0.5f));
      maps.pushBack(ets_Float2DAlt(ets_Float2DVec(1e-9f, 4), ets_Float2DMat(0, 1, 1, 0)));
      objectA = static_cast<const ebs_Object&>(maps);
      break;
    }
    case ets_CID_Normalizer:
      break;  // nothing to fill: its form is the tag and the version
    case ets_CID_AbsPhaseVec: {
      ets_AbsPhaseVec& v = static_cast<ets_AbsPhaseVec&>(objectA);
      v.size(2);
      v[0] = ebs_AbsPhase(1.5f, ebs_Phase(0x8001));
      v[1] = ebs_AbsPhase(-3e-7f, ebs_Phase(0xffff));
      break;
    }
    case ets_CID_ComplexVec: {
      ets_ComplexVec& v = static_cast<ets_ComplexVec&>(objectA);
      v.size(2);
      v[0] = ebs_Complex(1.5f, -2e-9f);
      v[1] = ebs_Complex(-7e20f, 0.25f);
      break;
    }
    case ets_CID_CompactVec: {
      ets_FloatVec v;
      v.size(19);
      // Gives a repeating pattern of four values, -3.25, -2.25, -1.25 and 0.75; for example i = 3
      // yields 9 % 7 = 2, hence -1.25.
      for (int32 i = 0; i < 19; ++i) v[i] = static_cast<float>(i * i % 7) - 3.25f;
      static_cast<ets_CompactVec&>(objectA).create(v, 5);
      break;
    }
    case ets_CID_CompactMat:
      static_cast<ets_CompactMat&>(objectA).create(ets_test::mat({{0, -1.5f, 3e-3f}, {7e9f, 0, 0}}), 6);
      break;
    case ets_CID_CompactAlt: {
      ets_FloatAlt alt(ets_test::vec({-2, 1e-20f}), ets_test::mat({{1, 0, -0.25f}, {0, 2e5f, 3}}));
      static_cast<ets_CompactAlt&>(objectA).create(alt, 11);
      break;
    }
    case ets_CID_Triangle3D: {
      ets_Triangle3D& t = static_cast<ets_Triangle3D&>(objectA);
      t.p1E = ets_Float3DVec(1, -2, 3e-5f);
      t.p3E = ets_Float3DVec(-7, 0.5f, 1e9f);
      break;
    }
    case ets_CID_DoubleVec: {
      ets_DoubleVec& v = static_cast<ets_DoubleVec&>(objectA);
      v.size(2);
      v[0] = -0.125, v[1] = 6e200;
      break;
    }
    case ets_CID_DoubleVecArr:
    // One body serves both classes, as ets_DoubleMat has ets_DoubleVecArr as its base. Both rows
    // get length 3, which keeps the matrix rectangular. Element [1][1] is 1e-300, a value far
    // below the float range.
    case ets_CID_DoubleMat: {
      // Text keeps six digits: values that print exactly.
      ets_DoubleVecArr& arr = dynamic_cast<ets_DoubleVecArr&>(objectA);
      arr.size(2);
      for (int32 i = 0; i < 2; ++i) {
        arr[i].size(3);
        for (int32 j = 0; j < 3; ++j) arr[i][j] = (i - j) * 0.5 + 1e-300 * j;
      }
      break;
    }
    // Reached when a class gains a creator but no filler here. FAIL returns from this function
    // only, so the caller continues with an unfilled object, but the test is already marked
    // failed.
    default:
      FAIL() << "no filler for " << objectA.classId().name;
  }
}

// Finds the creatable ids by trying: each id from 0x1000 to 0x1033 is created and deleted at once,
// and those that throw ert_Error are dropped. The list thus follows the creator table by itself.
std::vector<uint32> creatableClasses() {
  ets_init();
  std::vector<uint32> ids;
  for (uint32 id = 0x1000; id < 0x1034; ++id) {
    try {
      delete ets_create(id);
      ids.push_back(id);
    } catch (const ert_Error&) {
    }
  }
  return ids;
}

std::string streamOf(const ebs_Object& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> arr;
  objectA.writeToByteArr(arr, typeA);
  // The length is passed explicitly because binary output may contain zero bytes, which would cut
  // short a string built from the pointer alone.
  return std::string(reinterpret_cast<const char*>(arr.data), static_cast<size_t>(arr.size()));
}

class TensorRoundTrip : public testing::TestWithParam<uint32> {
 protected:
  static void SetUpTestSuite() { ets_init(); }
};

// Writes a filled object, reads it back through the generic reader and writes the result again, in
// both forms. An id the factory refuses ends as skipped with its error text, so a class that gains
// a creator is covered as soon as fill knows it.
TEST_P(TensorRoundTrip, TextAndBinary) {
  ebs_ObjectPtr original;
  try {
    original.create(ets_classIdOf(GetParam()));
  } catch (const ert_Error& errorA) {
    GTEST_SKIP() << errorA.message;
  }
  fill(*original);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(static_cast<int>(type));
    std::string bytes = streamOf(*original, type);
    // The form is not told to the stream; it has to detect it from the bytes, and the next check
    // compares its finding with what was written.
    esm_InMemStream in(bytes.data(), static_cast<int64>(bytes.size()), esm_IO_DETECT);
    EXPECT_EQ(type, in.ioType());
    ebs_ObjectPtr back;
    ebs_readObject(in, back);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(1, back->refCount);
    EXPECT_EQ(GetParam(), back->classId().number);
    // The virtual equality of several classes compares class numbers only:
    // the bytes written again are the comparison.
    EXPECT_EQ(bytes, streamOf(*back, type));
    // The clone is judged by its bytes too, so written content that cloning drops shows up as a
    // difference.
    EXPECT_EQ(bytes, streamOf(*original->clone(), type));
  }
}

// The end of the range is exclusive, giving ids 0x1000 to 0x1033. The name function reads the
// table before SetUpTestSuite has run, which works because the table is constant-initialised.
// GoogleTest needs these names to be unique, so two records must not share one.
INSTANTIATE_TEST_SUITE_P(EveryTensorClass, TensorRoundTrip, testing::Range(0x1000u, 0x1034u),
                         [](const testing::TestParamInfo<uint32>& infoA) {
                           return std::string(ets_classIdOf(infoA.param).name);
                         });

// Seeds the mutation run with two valid streams per creatable class, one text and one binary,
// taken from filled objects so that the streams carry real content.
TEST(TensorStreamMutation, HostileStreamsFailCleanly) {
  std::vector<std::vector<uint8>> seeds;
  for (uint32 id : creatableClasses()) {
    ebs_ObjectPtr object;
    object.create(ets_classIdOf(id));
    fill(*object);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      std::string bytes = streamOf(*object, type);
      seeds.emplace_back(bytes.begin(), bytes.end());
    }
  }
  // Without seeds there is nothing to mutate, so the test stops here if the factory created no
  // class.
  ASSERT_FALSE(seeds.empty());
  EXPECT_GT(fa_test::readMutatedStreams(seeds, 4711, 3000), 0);
}

// Typed assignments that are their classes' own virtual operations, right
// after their bases' (the object root's twelve; the vector map's three).
TEST(TensorSlots, TypedAssignmentsFollowTheBaseOperations) {
  // The cast selects the typed overload of operator=. Slots count from zero: the root's twelve
  // operations take 0 to 11, so this one is 12. For ets_Normalizer the vector map adds three more,
  // giving 15. A virtual added to a base shifts these numbers.
  EXPECT_EQ(12, VtableSlotOf(static_cast<ets_CompactVec& (ets_CompactVec::*)(const ets_CompactVec&)>(
                    &ets_CompactVec::operator=)));
  EXPECT_EQ(15, VtableSlotOf(static_cast<ets_Normalizer& (ets_Normalizer::*)(const ets_Normalizer&)>(
                    &ets_Normalizer::operator=)));
}

}  // namespace
