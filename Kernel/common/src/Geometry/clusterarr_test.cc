// The cluster arrays: sizing, copies, comparison, the stream forms with
// their hostile data, and the array pointers.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Geometry/clusterarr.h"
#include "Kernel/common/src/Geometry/testing/cluster_test_util.h"
#include "Kernel/common/src/Geometry/testing/geometry_test_util.h"

namespace {

using ege_test::cluster;
using ege_test::errorOf;
using ege_test::formOf;
using ege_test::points;
using ege_test::Points2D;
using ege_test::readFrom;

class ClusterArr : public ege_test::GeometryTest {};

// The clusters differ in length (one point, then two), so an element copied or read with its
// neighbour's length shows up in a comparison.
ege_Cluster2DArr twoClusters() {
  ege_Cluster2DArr arr(2);
  arr[0] = cluster({{1, 2}});
  arr[1] = cluster({{3, 4}, {5.5f, -6}});
  return arr;
}

TEST_F(ClusterArr, TextFormAndEmptyArrays) {
  EXPECT_EQ("ege_Cluster2DArr ege_Cluster2DArr version = 1.00 \nsize = 0 (  )", formOf(ege_Cluster2DArr()));
  EXPECT_EQ("ege_Cluster2DArr ege_Cluster2DArr version = 1.00 \nsize = 0 (  )", formOf(ege_Cluster2DArr(0)));
  EXPECT_EQ("ege_Cluster3DArr ege_Cluster3DArr version = 1.00 \nsize = 3 ( "
            "ege_Cluster3D ege_Object3D version = 1.00 \nversion nr. of ege_Cluster3D = 1.00 \nsize = 0\n, "
            "ege_Cluster3D ege_Object3D version = 1.00 \nversion nr. of ege_Cluster3D = 1.00 \nsize = 0\n, "
            "ege_Cluster3D ege_Object3D version = 1.00 \nversion nr. of ege_Cluster3D = 1.00 \nsize = 0\n )",
            formOf(ege_Cluster3DArr(3)));
  // Starts with four clusters because read's call of free() drops nothing: the size must fall to 0
  // through the stored count alone.
  ege_Cluster2DArr empty(4);
  readFrom(empty, formOf(ege_Cluster2DArr()));
  EXPECT_EQ(0, empty.size());
}

TEST_F(ClusterArr, CopiesCompareAndRoundTrip) {
  const ege_Cluster2DArr arr = twoClusters();
  // Every way of copying copies the clusters.
  ege_Cluster2DArr copied(arr), assigned, fromObject(static_cast<const ebs_Object&>(arr));
  // The cast selects the object overload, which checks the class id first and then hands over to
  // the typed assignment.
  assigned = static_cast<const ebs_Object&>(arr);
  ebs_ObjectPtr cloned = arr.clone();
  for (const ebs_Object* copy : {static_cast<const ebs_Object*>(&copied), static_cast<const ebs_Object*>(&assigned),
                                 static_cast<const ebs_Object*>(&fromObject),
                                 static_cast<const ebs_Object*>(cloned.get())}) {
    EXPECT_TRUE(arr == *copy);
  }
  // Checks the values themselves, since the loop above relies on the array's own operator==.
  EXPECT_EQ((Points2D{{3, 4}, {5.5f, -6}}), points(copied[1]));

  ege_Cluster2DArr other = twoClusters();
  // Changes the last cluster (x from 3 to 3.1), so the comparison has to get past an equal first
  // element to find the difference.
  other[1][0].x = 3.1f;
  EXPECT_FALSE(arr == static_cast<const ebs_Object&>(other));
  // The size is also 2, so the class check alone can tell these apart. It has to come before the
  // static_cast in operator==, which would otherwise treat 3-D clusters as 2-D ones.
  EXPECT_FALSE(arr == static_cast<const ebs_Object&>(ege_Cluster3DArr(2)));
  EXPECT_FALSE(arr == static_cast<const ebs_Object&>(cluster({{1, 2}})));
  EXPECT_EQ("ert_Error ebs_Object& ege_Cluster2DArr::operator=( const ebs_Object& objectA ): cannot convert class "
            "'ege_Cluster3DArr&' into 'ege_Cluster2DArr&'",
            errorOf([&] { assigned = static_cast<const ebs_Object&>(ege_Cluster3DArr(1)); }));
  // The class is checked before the array is resized, so a refused assignment leaves both old
  // clusters in place.
  EXPECT_EQ(2, assigned.size());

  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    // Larger than the stored count on purpose: 2 fits into the block of five, so read takes the
    // branch that sizes the array once and reads in place.
    ege_Cluster2DArr back(5);
    readFrom(back, formOf(arr, type), type);
    EXPECT_TRUE(arr == static_cast<const ebs_Object&>(back));
    EXPECT_EQ(5, back.allocatedSize);  // the block of five stays
  }
  std::string binary = formOf(arr, esm_IO_BINARY);
  // The length 14 is given because the literal contains zero bytes; built from the pointer alone,
  // the string would end at the first one.
  EXPECT_EQ(std::string("\x00\x00\x0d\x30\x00\x00\x64\x00\x00\x00\x02\x00\x00\x00", 14), binary.substr(0, 14));
}

TEST_F(ClusterArr, HostileStreams) {
  std::string binary = formOf(twoClusters(), esm_IO_BINARY);
  std::string negative = binary, huge = binary, newer = binary;
  // The count lies in bytes 10 to 13, lowest byte first. Setting byte 13 to 0xff turns 2 into
  // 0xff000002, which is -16777214 as an int32.
  negative[13] = '\xff';
  // Byte 12 set to 0x7f makes the count 0x007f0002, or 8323074. At 14 bytes or more per cluster
  // that needs over a hundred million bytes, far more than the stream has.
  huge[12] = '\x7f';
  // Byte 6 holds the version number 100; 101 is the first one above kArrVersion.
  newer[6] = 101;
  std::string text = formOf(twoClusters());
  std::string textHuge = text, textShort = text;
  // find stops at the first match, which is the array's own count because it is written before any
  // cluster; 8 is the length of the text replaced.
  textHuge.replace(textHuge.find("size = 2"), 8, "size = 900000000");
  // A count of 3 gets past the byte check, so the array is already sized to 3 when the read fails
  // at i = 2: a comma is expected there, but the closing parenthesis follows.
  textShort.replace(textShort.find("size = 2"), 8, "size = 3");
  // A refused count leaves the array empty; a count that passed is the
  // array's size (and block) when the clusters behind it run out.
  struct Case {
    const char* name;
    std::string bytes;
    esm_IOType type;
    int32 keptSize;
  };
  const Case cases[] = {
      {"negative count", negative, esm_IO_BINARY, 0},
      {"count beyond the bytes", huge, esm_IO_BINARY, 0},
      {"newer version", newer, esm_IO_BINARY, 0},
      {"cut short", binary.substr(0, binary.size() - 3), esm_IO_BINARY, 2},
      {"text count beyond the bytes", textHuge, esm_IO_ASCII, 0},
      {"text count beyond the clusters", textShort, esm_IO_ASCII, 3},
      {"text newer version", "ege_Cluster2DArr ege_Cluster2DArr version = 1.01 size = 0 ( )", esm_IO_ASCII, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new array for each case, since a block kept from an earlier read would falsify the check
    // of allocatedSize.
    ege_Cluster2DArr back;
    EXPECT_NE("(no error)", errorOf([&] { readFrom(back, c.bytes, c.type); }));
    EXPECT_EQ(c.keptSize, back.size());
    EXPECT_EQ(c.keptSize, back.allocatedSize);
  }
  // A text read into a new array sizes it to the stored count at once.
  ege_Cluster2DArr three;
  readFrom(three, formOf(ege_Cluster2DArr(3)));
  EXPECT_EQ(3, three.size());
  EXPECT_EQ(3, three.allocatedSize);

  // A stream of unknown length bounds no count: the block grows with the
  // clusters read, whatever the count says.
  std::string million = binary;
  // Makes the count 0x00100002, or 1048578, with just two clusters behind it.
  million[12] = '\x10';
  esm_InStreamRef unknownLength;
  unknownLength.attachNew(new esm_InMemStream(million.data(), static_cast<int64>(million.size()), esm_IO_BINARY));
  unknownLength.ioType(esm_IO_BINARY);
  // Precondition of this part: a negative remaining() is what sends read into the growing branch.
  // With a known length the test would not reach append.
  ASSERT_GT(0, unknownLength.remaining());
  ege_Cluster2DArr grown;
  EXPECT_NE("(no error)", errorOf([&] { grown.read(unknownLength); }));
  EXPECT_EQ(2, grown.size());
  // append doubles the block from 0 to 1 to 2. The third cluster fails while it is read into a
  // local, before append could grow the block to 4.
  EXPECT_GE(2, grown.allocatedSize);
}

// An array assigned an array that borrows a part of its own block (a view,
// as parts of arrays are made): where the size rule replaced the block (a
// fitted array), the clusters were copied from the destroyed block.
template <class Arr>
bool takesViewOfOwnBlock(bool fitMemoryA) {
  Arr arr(5);
  // Sizes 1 to 5 make each cluster distinct, so a shifted or lost element is noticed.
  for (int32 i = 0; i < 5; ++i) arr[i].size(i + 1);
  Arr expected(3);
  // Taken before the assignment, while the block is intact: clusters of 2, 3 and 4 points.
  for (int32 i = 0; i < 3; ++i) expected[i] = arr[i + 1];
  arr.fitMemory = fitMemoryA;
  Arr view;
  view.data = arr.data + 1;
  view.sizeE = view.allocatedSize = 3;
  // The block still belongs to arr; the view merely points at its elements 1 to 3.
  view.ownData = false;
  // This may replace the block the view points into, so the view's data must not be used
  // afterwards; the result is compared with expected instead.
  arr = view;
  return arr == static_cast<const ebs_Object&>(expected);
}

TEST_F(ClusterArr, AssignedAViewOfItsOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"2-D array", [] { return takesViewOfOwnBlock<ege_Cluster2DArr>(false); }},
      {"fitted 2-D array", [] { return takesViewOfOwnBlock<ege_Cluster2DArr>(true); }},
      {"fitted 3-D array", [] { return takesViewOfOwnBlock<ege_Cluster3DArr>(true); }},
  });
}

TEST_F(ClusterArr, Pointers) {
  ege_Cluster2DArrPtr ptr;
  EXPECT_EQ("ert_Error ege_Cluster2DArrPtr::create( const ebs_ClassId& classIdA ): request to create a class "
            "'ege_Cluster3DArr' that is not derived from ege_Cluster2DArr",
            errorOf([&] { ptr.create(ege_classIdOf(ege_CID_Cluster3DArr)); }));
  ptr.create(ege_classIdOf(ege_CID_Cluster2DArr));
  ASSERT_FALSE(ptr.isNull());
  EXPECT_EQ(0, ptr->size());
  EXPECT_EQ(1, ptr->refCount);
  const std::string text = formOf(twoClusters());
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  ptr.load(in);
  EXPECT_TRUE(twoClusters() == static_cast<const ebs_Object&>(*ptr));
  // The message names the pointer class because the typedef sets kOwnOpenErrorA; without it the
  // file stream's own error would come through.
  EXPECT_EQ("ert_Error ege_Cluster2DArrPtr::load: could not open /nonexistent/arr.txt",
            errorOf([&] { ptr.load("/nonexistent/arr.txt"); }));
  ege_Cluster3DArrPtr ptr3;
  // Held as a general object pointer, the 2-D array can be offered to the 3-D pointer at all, and
  // the refusal has to come from the class check at run time.
  ebs_ObjectPtr foreign = ptr;
  EXPECT_EQ("ert_Error ege_Cluster3DArrPtr& ege_Cluster3DArrPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot "
            "convert class 'ege_Cluster2DArr*' to 'ege_Cluster3DArr*'",
            errorOf([&] { ptr3 = foreign; }));
}

}  // namespace
