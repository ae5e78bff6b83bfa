// Track records, their array's storage rule and stored counts, and the
// tracker base's refusals.
#include "Kernel/common/src/DetectionFramework/tracker.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"

namespace {

using fa_test::errorOf;

// The tests look class ids up with vde_classIdOf and make objects by id, so vde_init runs once,
// ahead of the first test of the suite.
class Tracking : public testing::Test {
 protected:
  static void SetUpTestSuite() { vde_init(); }
};

std::string textOf(const ebs_Object& objectA) {
  esm_OutMemStream out(esm_IO_ASCII);
  objectA.write(out);
  return fa_test::bytesOf(out);
}

// The array's header and a stored count, in binary.
std::string countBlock(int32 countA) {
  esm_OutMemStream out(esm_IO_BINARY);
  // The order is that of the array's binary form: class id, version, count. No records follow, so
  // a positive count promises more than the stream holds.
  vde_classIdOf(vde_CID_TrackInfoArr).write(out);
  // A version is stored as a whole number of hundredths: 100 here is the 1.00 of the text form.
  out.write(static_cast<int32>(100));
  out.write(countA);
  return fa_test::bytesOf(out);
}

void readBytes(ebs_Object& objectA, const std::string& bytesA, esm_IOType typeA) {
  // The length is passed explicitly, so zero bytes inside a binary form do not end it early.
  esm_InMemStream in(reinterpret_cast<const uint8*>(bytesA.data()), static_cast<int64>(bytesA.size()), typeA);
  objectA.read(in);
}

TEST_F(Tracking, RecordsAndForms) {
  vde_TrackInfo info;
  std::string text = textOf(info);
  EXPECT_NE(std::string::npos, text.find("\nid =    0\nconf = 0\n"));
  // Position 0 means the text starts with the class name and version, with the graph as the first
  // field; id and conf come after it.
  EXPECT_EQ(0u, text.find("vde_TrackInfo 1.00\ngraph = egp_SpatialGraph"));
  vde_TrackInfo other;
  other.id = 5;
  // The ids are 0 and 5 and the records still compare equal, so equality cannot show that a field
  // was restored. The round trips below therefore compare field by field.
  EXPECT_TRUE(info == other);
  vde_TrackInfoArr arr;
  // The cast selects the comparison with any ebs_Object; another class compares unequal instead of
  // raising.
  EXPECT_FALSE(info == static_cast<const ebs_Object&>(arr));
  EXPECT_EQ("vde_TrackInfoArr 1.00\nsize = 0\n", textOf(arr));

  arr.size(2);
  // Only the second record is filled, so its place in the array is tested along with its values.
  // 0.25 is exact in binary and short in decimal, so both forms can be compared with plain
  // equality.
  arr[1].id = 9;
  arr[1].conf = 0.25f;
  arr[1].graph.numberOfNodes(3);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    arr.writeToByteArr(bytes, type);
    vde_TrackInfoArr back;
    back.readFromByteArr(bytes, type);
    ASSERT_EQ(2, back.size());
    EXPECT_EQ(9, back[1].id);
    EXPECT_EQ(0.25f, back[1].conf);
    EXPECT_EQ(3, back[1].graph.numberOfNodes());
  }
  // A form cut inside its last record leaves the record, and the array, as
  // they were.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    SCOPED_TRACE(type);
    ert_TmplArr<uint8> bytes;
    arr.writeToByteArr(bytes, type);
    vde_TrackInfoArr back;
    // One record with id 4 differs from the stored form in size (2) and in the first id (0), so
    // either being taken over before the failure would show.
    back.size(1);
    back[0].id = 4;
    esm_InMemStream inArr(bytes.data, bytes.size() - 8, type);
    EXPECT_NE("(no error)", errorOf([&] { back.read(inArr); }));
    ASSERT_EQ(1, back.size());
    EXPECT_EQ(4, back[0].id);

    arr[1].writeToByteArr(bytes, type);
    vde_TrackInfo held;
    held.id = 4;
    // One node against the three stored: the graph is read before the missing tail, so a graph
    // read straight into held would show here.
    held.graph.numberOfNodes(1);
    esm_InMemStream inInfo(bytes.data, bytes.size() - 8, type);
    EXPECT_NE("(no error)", errorOf([&] { held.read(inInfo); }));
    EXPECT_EQ(4, held.id);
    EXPECT_EQ(1, held.graph.numberOfNodes());
  }
  // Both casts are needed to reach the virtual assignment from any object, which checks the class
  // at run time and names both classes in its error.
  EXPECT_EQ("ert_Error ebs_Object& vde_TrackInfo::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_TrackInfoArr&' into 'vde_TrackInfo&'",
            errorOf([&] { static_cast<ebs_Object&>(info) = static_cast<const ebs_Object&>(arr); }));
  // The factory never makes a record, so a tagged record in a stream fails.
  EXPECT_NE("(no error)", errorOf([] { delete vde_create(vde_CID_TrackInfo); }));
}

TEST_F(Tracking, StoredCountsAndStorage) {
  // An empty count keeps the block of 3 unless fitMemory asks for exact
  // storage.
  for (bool fit : {false, true}) {
    vde_TrackInfoArr arr;
    // The block starts with room for 3 and then takes a stored count of 2. Without fitMemory the
    // block stays and only the size drops; with it the storage becomes exactly 2.
    arr.size(3);
    arr.fitMemory = fit;
    vde_TrackInfoArr two;
    two.size(2);
    ert_TmplArr<uint8> bytes;
    two.writeToByteArr(bytes, esm_IO_BINARY);
    arr.readFromByteArr(bytes, esm_IO_BINARY);
    EXPECT_EQ(2, arr.size());
    EXPECT_EQ(fit ? 2 : 3, arr.allocatedSize);
  }
  // Negative and impossible counts are refused and change nothing.
  for (int32 count : {-1, 1000000}) {
    vde_TrackInfoArr arr;
    // One record is present beforehand, so a refused count that had already emptied or resized the
    // array would be seen.
    arr.size(1);
    EXPECT_NE("(no error)", errorOf([&] { readBytes(arr, countBlock(count), esm_IO_BINARY); }));
    EXPECT_EQ(1, arr.size());
  }
  vde_TrackInfoArr empty;
  readBytes(empty, countBlock(0), esm_IO_BINARY);
  // A count of zero read into an array without storage allocates nothing.
  EXPECT_EQ(nullptr, empty.data);

  vde_TrackInfo borrowed[2];
  vde_TrackInfoArr view;
  // The array is pointed by hand at a block on the stack, which must not be deleted. After free
  // the pointer is null, so the destructor has nothing of it left to release either.
  view.data = borrowed;
  view.sizeE = view.allocatedSize = 2;
  view.free();  // forgets the block it does not own
  EXPECT_EQ(nullptr, view.data);
  EXPECT_EQ(0, view.size());
}

TEST_F(Tracking, TrackerBaseRefusesEverySetter) {
  // Only the two methods this concrete class needs are overridden, so every setter called below is
  // the base's own.
  class Plain : public vde_Tracker {
   public:
    void reset() override {}
    int32 process(const eim_Image&, double, vde_TrackInfoArr& infoArrA) const override {
      infoArrA.size(0);
      return 0;
    }
  } t;
  // The values are ordinary ones; false is the base's answer for a setting it does not support,
  // not a complaint about the range.
  EXPECT_FALSE(t.setRegion(ets_IntRect(0, 0, 5, 5)));
  EXPECT_FALSE(t.setScaleRange(1, 2));
  EXPECT_FALSE(t.setRollRange(0, 10));
  EXPECT_FALSE(t.setPanRange(0, 10));
  EXPECT_FALSE(t.setTiltRange(0, 10));
  EXPECT_FALSE(t.setSensitivity(1));
  EXPECT_FALSE(t.setSmoothness(1));
  EXPECT_FALSE(t.setQuality(1));
  EXPECT_EQ("ert_Error ebs_Object& vde_Tracker::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_TrackInfo&' into 'vde_Tracker&'",
            errorOf([&] { static_cast<ebs_Object&>(t) = static_cast<const ebs_Object&>(vde_TrackInfo()); }));
  EXPECT_EQ("vde_Tracker", std::string(t.classId().name));
}

TEST_F(Tracking, TrackerBaseConstructsFromAnObject) {
  class Plain : public vde_Tracker {
   public:
    explicit Plain(const ebs_Object& objectA) : vde_Tracker(objectA) {}
    void reset() override {}
    int32 process(const eim_Image&, double, vde_TrackInfoArr&) const override { return 0; }
  };
  const vde_TrackInfo info;
  // The message names operator=, which shows that the constructor goes through the checked
  // assignment. It raises while p is being built, so no half-made tracker remains.
  EXPECT_EQ("ert_Error ebs_Object& vde_Tracker::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vde_TrackInfo&' into 'vde_Tracker&'",
            errorOf([&] { Plain p(static_cast<const ebs_Object&>(info)); }));
}

}  // namespace
