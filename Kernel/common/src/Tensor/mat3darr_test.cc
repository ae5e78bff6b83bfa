// The array of 3x3 float matrices and the float rectangle object: stored
// forms and their read-back, the resize rule under assignment, class checks
// of the object assignments (the plain rectangle accepts the rectangle
// object) and loading through the counted pointer.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/mat3darr.h"
#include "Kernel/common/src/Tensor/rectobj.h"
#include "Kernel/common/src/Tensor/test_util.h"

namespace {

using ets_test::errorOf;
using ets_test::readFrom;
using ets_test::streamOf;

// Builds countA matrices that differ in zz alone, 0.5, 1.5, 2.5 and so on, so a lost, stale or
// swapped element shows up in a comparison.
ets_Float3DMatArr matrices(int32 countA) {
  ets_Float3DMatArr a;
  a.size(countA);
  for (int32 i = 0; i < countA; ++i) a[i] = ets_Float3DMat(1, 2, 3, 4, 5, 6, 7, 8, static_cast<float>(i) + 0.5f);
  return a;
}

class Float3DMatArr : public ets_test::TensorTest {};

TEST_F(Float3DMatArr, StoredForms) {
  EXPECT_EQ("ets_Float3DMatArr size = 0\n", streamOf(ets_Float3DMatArr()));
  EXPECT_EQ("ets_Float3DMatArr size = 1\nets_Float3DMat ( ( 1, 2, 3 ), ( 4, 5, 6 ), ( 7, 8, 0.5 ) )\n",
            streamOf(matrices(1)));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // The target starts with four matrices, so each read must replace old contents and shrink the
    // array, first to two and then to none.
    ets_Float3DMatArr back = matrices(4);
    readFrom(back, streamOf(matrices(2), type), type);
    EXPECT_TRUE(back == matrices(2));
    readFrom(back, streamOf(ets_Float3DMatArr(), type), type);
    EXPECT_EQ(0, back.size());
  }
  // Six tag bytes, a four-byte count and 42 bytes a matrix (its own six-byte tag and nine floats)
  // give 94.
  EXPECT_EQ(6u + 4 + 2 * 42, streamOf(matrices(2), esm_IO_BINARY).size());
  ets_Float3DMatArr a;
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(a, "ets_Float3DMatArr size = -1\n"); }).find("negative count -1"));
  std::string bytes = streamOf(matrices(1), esm_IO_BINARY);
  int32 huge = 0x10000000;
  // The count follows the six tag bytes. 0x10000000 matrices of 36 bytes would need over 9 GB,
  // while the stream holds a single matrix.
  bytes.replace(6, 4, reinterpret_cast<const char*>(&huge), 4);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(a, bytes, esm_IO_BINARY); }).find("exceeds the"));
  // Both refusals come from checkCount, ahead of the fresh array, so no block was ever allocated.
  EXPECT_EQ(0, a.allocatedSize);
}

TEST_F(Float3DMatArr, AssignmentAndEquality) {
  ets_Float3DMatArr a = matrices(5);
  a = matrices(3);
  // Without fitMemory a smaller size keeps the larger block; with it set, the same assignment
  // below reallocates to exactly three.
  EXPECT_EQ(5, a.allocatedSize);
  EXPECT_EQ(3, a.size());
  a = matrices(5);
  a.fitMemory = true;
  a = matrices(3);
  EXPECT_EQ(3, a.allocatedSize);
  EXPECT_TRUE(a == matrices(3));
  EXPECT_FALSE(a == matrices(2));
  EXPECT_TRUE(ets_Float3DMatArr() == ets_Float3DMatArr());
  ets_Float3DMatArr near = matrices(3);
  // Element 2 holds zz = 2.5, so a shift of 1e-5 stays within the matrix tolerance and a shift of
  // 1 does not.
  near[2].zz += 1e-5f;
  EXPECT_TRUE(a == near);
  near[2].zz += 1;
  EXPECT_FALSE(a == near);

  // The cast selects the constructor from ebs_Object, which goes through the class check, instead
  // of the copy constructor.
  ets_Float3DMatArr copied(static_cast<const ebs_Object&>(matrices(2)));
  EXPECT_TRUE(copied == matrices(2));
  ets_Float3DMat single;
  ets_FloatMat dense;
  for (const ebs_Object* foreign : {static_cast<const ebs_Object*>(&single), static_cast<const ebs_Object*>(&dense)}) {
    EXPECT_EQ(std::string("ert_Error ebs_Object& ets_Float3DMatArr::operator=( const ebs_Object& objectA ): cannot "
                          "convert class '") +
                  foreign->classId().name + "&' into 'ets_Float3DMatArr&'",
              errorOf([&] { a = *foreign; }));
  }
  // The class check throws before anything is assigned, so both refused assignments left the three
  // matrices alone.
  EXPECT_TRUE(a == matrices(3));
}

class FloatRectObj : public ets_test::TensorTest {};

TEST_F(FloatRectObj, FormsAssignmentsAndLoading) {
  ets_FloatRectObj obj;
  EXPECT_EQ("ets_FloatRectObj ets_FloatRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 ) ", streamOf(obj));
  obj.rect = ets_FloatRect(1, 2, 3.5f, 4);
  EXPECT_EQ("ets_FloatRectObj ets_FloatRect vecMin = ( 1, 2 ) vecMax = ( 3.5, 4 ) ", streamOf(obj));
  // Two six-byte tags, the object's and the rectangle's, precede four floats: 28 bytes.
  EXPECT_EQ(6u + 6 + 16, streamOf(obj, esm_IO_BINARY).size());

  ets_FloatRect plain;
  plain = static_cast<const ebs_Object&>(obj);
  EXPECT_EQ(streamOf(obj.rect), streamOf(plain));
  ets_FloatRectObj other;
  EXPECT_EQ("ert_Error ebs_Object& ets_FloatRectObj::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ets_FloatRect&' into 'ets_FloatRectObj&'",
            errorOf([&] { other = static_cast<const ebs_Object&>(plain); }));
  other = static_cast<const ebs_Object&>(obj);
  EXPECT_EQ(streamOf(obj), streamOf(other));

  ets_FloatRectObjPtr ptr;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // A second holder of whatever ptr refers to before loading. Afterwards ptr must refer to a
    // different object with a count of 1, which shows that load replaces the object and does not
    // overwrite a shared one.
    ebs_ObjectPtr held = ptr;
    std::string stored = streamOf(obj, type);
    esm_InMemStream in(stored.data(), static_cast<int64>(stored.size()), esm_IO_DETECT);
    ptr.load(in);
    EXPECT_EQ(streamOf(obj), streamOf(*ptr));
    EXPECT_NE(held.get(), ptr.get());
    EXPECT_EQ(1, ptr->refCount);
  }
  // The plain counted pointer of the class loads one as well.
  ert_TmplPtr<ets_FloatRectObj> raw;
  const std::string stored = streamOf(obj, esm_IO_BINARY);
  esm_InMemStream rawIn(stored.data(), static_cast<int64>(stored.size()), esm_IO_DETECT);
  raw.load(rawIn);
  EXPECT_EQ(streamOf(obj), streamOf(*raw));
  // A rectangle written alone lacks the object's own tag.
  EXPECT_NE("", errorOf([&] { readFrom(other, streamOf(plain)); }));
}

}  // namespace
