/*
 * Exercises the common data carrier through its public interface: the status word, typed look-ups,
 * sharing against copying, user data, nodes, painting and arguments that live inside the carrier
 * itself. Tests build entries with set or add, act on the carrier, then read the result back
 * through getters or the object set. Refusals are compared as whole message texts, so a changed
 * signature or wording in the carrier or the set fails here. The last group consists of plain
 * functions that print to stderr and exit; a table runs them in child processes, so a crash there
 * is reported as one failed case.
 */
#include "Kernel/common/src/API/commondcr.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Kernel/common/src/API/datachannel.h"
#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Graphics/testing/recording_graphics.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/precue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

class CommonDCR : public epi_test::ApiTest {
 protected:
  static const ebs_ClassId& basic(int32 positionA) { return ebs_basicClassId(positionA); }
  // Relies on set returning an object of exactly the requested class, which makes the static_cast
  // valid. An entry of another class is replaced, so references to its former object must not be
  // used afterwards. The result refers to the stored object, so carriers sharing the set see an
  // assignment to it.
  static int32& intAt(epi_CommonDCR& dcrA, uint32 idA) {
    return static_cast<ebs_IntObj&>(dcrA.set(idA, basic(ebs_CID_IntObj))).value;
  }
  // A main spatial graph of n nodes at ( i, 10 i ).
  static void putGraph(epi_CommonDCR& dcrA, int32 nA) {
    egp_SpatialGraph& graph =
        static_cast<egp_SpatialGraph&>(dcrA.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
    // Sized before the loop because the loop writes to nodes by index. With nA = 0 the entry still
    // exists but holds no nodes, which is a different case from having no graph.
    graph.numberOfNodes(nA);
    for (int32 i = 0; i < nA; ++i) graph.node(i).position = ets_Float3DVec(i, 10.0f * i, 0);
  }
};

TEST_F(CommonDCR, NewCarrierHasNothingToAnswer) {
  epi_CommonDCR dcr;
  // Bits 30 and 24 are set. Approving moves bit 30 to bit 31 (0x81000000), and withdrawing
  // approval moves it back, so the layout bit must survive both changes.
  EXPECT_EQ(dcr.status().word, 0x41000000u);
  EXPECT_FALSE(dcr.approved());
  // Queries with a natural "nothing" answer return it: 0 nodes, a class confidence of -1, 0 bytes,
  // null. The getters below have no such value to give and raise instead.
  EXPECT_EQ(dcr.numberOfNodes(), 0);
  EXPECT_EQ(dcr.classConfidence(3), -1.0f);
  char buffer[4];
  EXPECT_EQ(dcr.userData(buffer, 4), 0u);
  EXPECT_EQ(dcr.heldObject(epi_CONFIDENCE), nullptr);
  EXPECT_EQ(errorOf([&] { dcr.imageNr(); }), err("int32 epi_CommonDCR::imageNr() const: no image info available"));
  EXPECT_EQ(errorOf([&] { dcr.imageID(); }), err("int32 epi_CommonDCR::imageID() const: no image id information found"));
  EXPECT_EQ(errorOf([&] { dcr.trackID(); }), err("int32 epi_CommonDCR::trackID() const: no track id information found"));
  EXPECT_EQ(errorOf([&] { dcr.imageTag(); }),
            err("const ebs_String& epi_CommonDCR::imageTag() const: no image tag information availabe"));
  EXPECT_EQ(errorOf([&] { dcr.confidence(); }),
            err("float epi_CommonDCR::confidence() const: no image info or confidence object available"));
  EXPECT_EQ(errorOf([&] { dcr.acquisitionTime(); }),
            err("double epi_CommonDCR::acquisitionTime() const: no image info or acquisition time object available"));
  EXPECT_EQ(errorOf([&] { dcr.boundingBox(); }),
            err("const ets_FloatRect& epi_CommonDCR::boundingBox() const: no bounding box available"));
  dcr.setApproved(true);
  EXPECT_EQ(dcr.status().word, 0x81000000u);
  dcr.setApproved(false);
  EXPECT_EQ(dcr.status().word, 0x41000000u);
}

TEST_F(CommonDCR, SettersWriteBothPlacesAndGettersFallBack) {
  epi_CommonDCR dcr;
  dcr.setConfidence(0.5f);
  // 0.5 is exact in both float and double, so comparing with == holds in the image information as
  // well as in the separate entry.
  EXPECT_EQ(dcr.imageInfo(epi_MAIN_IMAGE_INFO).confidenceE, 0.5);
  EXPECT_EQ(static_cast<ebs_FloatObj*>(dcr.objectPtr(epi_CONFIDENCE))->value, 0.5f);
  // With the separate entry gone, the value can only come from the image information. This also
  // shows that setConfidence created that information in an empty carrier.
  dcr.objectSet().remove(epi_CONFIDENCE);
  EXPECT_EQ(dcr.confidence(), 0.5f);
  // The image information can hold values that no float can. The getter limits them to the float
  // range with their sign kept, so 1e300 reads as FLT_MAX and -1e300 as -FLT_MAX.
  for (double stored : {1e300, -1e300}) {
    dcr.imageInfo(epi_MAIN_IMAGE_INFO).confidenceE = stored;
    EXPECT_EQ(dcr.confidence(), stored > 0 ? FLT_MAX : -FLT_MAX);
  }
  dcr.setImageTag("frame");
  dcr.setAcquisitionTime(12.5);
  dcr.setImageID(7);
  // setImageID does not create a visual cue; it updates one only if it is already there, as the
  // end of this test shows.
  EXPECT_FALSE(dcr.objectSet().contains(epi_MAIN_VISUAL_CUE));
  // Removing the separate tag and id entries forces both getters onto their second source. The
  // acquisition time keeps its entry, so that check covers only the round trip.
  dcr.objectSet().remove(epi_IMAGE_TAG);
  dcr.objectSet().remove(epi_IMAGE_ID);
  EXPECT_STREQ(dcr.imageTag().cStr(), "frame");
  EXPECT_EQ(dcr.imageID(), 7);
  EXPECT_EQ(dcr.acquisitionTime(), 12.5);
  evc_IdCue& cue = static_cast<evc_IdCue&>(dcr.set(epi_MAIN_VISUAL_CUE, evc_classIdOf(evc_CID_IdCue)));
  dcr.setImageID(9);
  // The reference was taken before setImageID(9), so seeing 9 through it proves the existing cue
  // was changed in place and not replaced.
  EXPECT_EQ(cue.idE, 9);
}

TEST_F(CommonDCR, GettersTreatForeignAndEmptyEntriesAsAbsent) {
  epi_CommonDCR dcr;
  dcr.set(epi_CONFIDENCE, basic(ebs_CID_IntObj));
  dcr.set(epi_IMAGE_ID);  // an entry without an object
  dcr.set(epi_TOOLKIT_BOUNDING_BOX, basic(ebs_CID_IntObj));
  EXPECT_EQ(errorOf([&] { dcr.confidence(); }),
            err("float epi_CommonDCR::confidence() const: no image info or confidence object available"));
  EXPECT_EQ(errorOf([&] { dcr.imageID(); }), err("int32 epi_CommonDCR::imageID() const: no image id information found"));
  EXPECT_EQ(errorOf([&] { dcr.boundingBox(); }),
            err("const ets_FloatRect& epi_CommonDCR::boundingBox() const: no bounding box available"));
  // An entry without an object gives the same "not contained" error as an id that was never added,
  // while a foreign class, checked next, gets a message naming the class found.
  EXPECT_EQ(errorOf([&] { dcr.image(epi_IMAGE_ID); }),
            err("ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45073' is not contained"));
  EXPECT_EQ(errorOf([&] { dcr.image(epi_CONFIDENCE); }),
            err("eim_Image& epi_CommonDCR::image( uint32 dcrIDA ): inproper object pid 'ebs_IntObj' does not match"));
  const epi_CommonDCR& constDcr = dcr;
  EXPECT_EQ(errorOf([&] { constDcr.spatialGraph(epi_CONFIDENCE); }),
            err("const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const: inproper object pid "
                "'ebs_IntObj' does not match"));
  EXPECT_EQ(errorOf([&] { dcr.preCue(epi_CONFIDENCE); }),
            err("const evc_PreCue& epi_CommonDCR::preCue( uint32 dcrIdA ) constobject pid 'ebs_IntObj' does not match "
                "evc_PreCue"));
  // The typed getter does not create a missing entry, even on a non-const carrier; only set and
  // the setters do.
  EXPECT_EQ(errorOf([&] { dcr.imageInfo(epi_MAIN_IMAGE_INFO); }),
            err("ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45059' is not contained"));
  // The image information itself is checked before its fields are read.
  dcr.set(epi_MAIN_IMAGE_INFO, basic(ebs_CID_IntObj));
  // The error carries the signature of imageInfo and not of imageNr: missing information is
  // reported by imageNr itself, but foreign information is passed to the checked getter, which
  // refuses it.
  EXPECT_EQ(errorOf([&] { dcr.imageNr(); }),
            err("const eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA ) const: inproper object pid "
                "'ebs_IntObj' does not match"));
}


// objectPtr takes any class, gives null for an entry without an object and
// passes the set's refusal of an absent id on; heldObject answers null for
// both kinds of missing object and never raises.
TEST_F(CommonDCR, ObjectPtrRefusesAbsentIdsHeldObjectDoesNot) {
  epi_CommonDCR dcr;
  ebs_Object& held = dcr.set(epi_CONFIDENCE, basic(ebs_CID_IntObj));
  dcr.set(epi_USER3);  // an entry without an object
  const epi_CommonDCR& constDcr = dcr;
  EXPECT_EQ(constDcr.objectPtr(epi_CONFIDENCE), &held);
  EXPECT_EQ(constDcr.heldObject(epi_CONFIDENCE), &held);
  EXPECT_EQ(constDcr.objectPtr(epi_USER3), nullptr);
  EXPECT_EQ(constDcr.heldObject(epi_USER3), nullptr);
  struct Row {
    uint32 id;
    const char* text;
  };
  // epi_UNUSED and a temporary id are looked up like other absent ids. The special refusal of
  // epi_UNUSED belongs to set, not to the look-ups.
  const Row rows[] = {
      {epi_MAIN_BYTE_IMAGE, "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not contained"},
      {epi_UNUSED, "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45056' is not contained"},
      {epi_TEMP_ALT, "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45591' is not contained"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(errorOf([&] { constDcr.objectPtr(row.id); }), err(row.text)) << row.id;
    EXPECT_EQ(constDcr.heldObject(row.id), nullptr) << row.id;
    EXPECT_FALSE(dcr.objectSet().contains(static_cast<int32>(row.id))) << row.id;  // the look-up adds nothing
  }
}

TEST_F(CommonDCR, SetKeepsExactClassAndRefusesUnused) {
  epi_CommonDCR dcr;
  ebs_Object& image = dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage));
  // Asking again for the class already stored returns the same object, so its contents and
  // references to it stay valid across repeated calls.
  EXPECT_EQ(&dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)), &image);
  EXPECT_EQ(&dcr.image(epi_MAIN_BYTE_IMAGE), &image);
  intAt(dcr, epi_CONFIDENCE) = 3;
  // A different class replaces the object: the integer 3 is lost and the entry now holds a float
  // object.
  EXPECT_EQ(dcr.set(epi_CONFIDENCE, basic(ebs_CID_FloatObj)).classId().number,
            static_cast<uint32>(ebs_CID_FloatObj));
  EXPECT_EQ(errorOf([&] { dcr.set(epi_UNUSED); }),
            err("ebs_ObjectRef& epi_CommonDCR::set( uint32 dcrIdA ): attempt to set drc id epi_UNUSED"));
  EXPECT_EQ(errorOf([&] { dcr.set(epi_UNUSED, basic(ebs_CID_IntObj)); }),
            err("ebs_Object& epi_CommonDCR::set( uint32 dcrIDA, ebs_ClassId pidA ): attempt to set drc id epi_UNUSED"));
  // Temporary ids are accepted like lasting ones; they are dropped only when the carrier is copied
  // or written.
  dcr.set(epi_TEMP_ALT);
  EXPECT_TRUE(dcr.objectSet().contains(epi_TEMP_ALT));
  ebs_ObjectPtr shared;
  shared.create(basic(ebs_CID_IntObj));
  // add stores the given object itself, without a copy. Unlike set, it refuses an id already in
  // use, so it cannot silently replace an entry.
  dcr.add(epi_USER2, shared);
  EXPECT_EQ(dcr.objectPtr(epi_USER2), shared.get());
  EXPECT_EQ(errorOf([&] { dcr.add(epi_USER2, shared); }),
            err("int32 ebs_ObjectSet::addId( int32 idA ): id = 45066 is already in use"));
}

TEST_F(CommonDCR, AssignmentSharesCopyDuplicatesFreeDetaches) {
  epi_CommonDCR a;
  intAt(a, epi_IMAGE_ID) = 1;
  intAt(a, epi_TEMP_ALT) = 2;
  epi_CommonDCR b;
  b = a;
  // This entry is made after the assignment, yet b finds it: both carriers look into one set, not
  // into two sets with common objects.
  intAt(a, epi_TRACK_ID) = 5;
  EXPECT_EQ(b.trackID(), 5);
  // The status word is not shared, so approving a leaves b unapproved although their entries are
  // the same.
  a.setApproved(true);
  EXPECT_FALSE(b.approved());

  epi_CommonDCR c;
  c.copy(a);
  EXPECT_TRUE(c.approved());
  // c owns a duplicate made when the value was 5, so it keeps 5 while a moves on to 6.
  intAt(a, epi_TRACK_ID) = 6;
  EXPECT_EQ(c.trackID(), 5);
  EXPECT_FALSE(c.objectSet().contains(epi_TEMP_ALT));
  a.set(epi_USER3);  // copied as an empty entry
  // Copying into itself, or into a carrier sharing its set, gives a set of
  // its own with copies of the lasting entries.
  for (epi_CommonDCR* target : {&a, &b}) {
    // Shared anew on each pass, because the copy in the previous pass gave its target a separate
    // set.
    b = a;
    ebs_Object* before = a.objectPtr(epi_TRACK_ID);
    target->copy(a);
    // The comparison is with the carrier that was not the target, as it still holds the former
    // set. That set also keeps the object behind "before" alive, so its address cannot be reused
    // and the pointer comparison below is meaningful.
    EXPECT_NE(&target->objectSet(), target == &a ? &b.objectSet() : &a.objectSet());
    EXPECT_NE(target->objectPtr(epi_TRACK_ID), before);
    EXPECT_EQ(target->trackID(), 6);
    EXPECT_FALSE(target->objectSet().contains(epi_TEMP_ALT));
    EXPECT_TRUE(target->objectSet().contains(epi_USER3));
    EXPECT_EQ(target->objectPtr(epi_USER3), nullptr);
  }
  // An object the target already holds through add is duplicated too.
  epi_CommonDCR e;
  // Both carriers now hold the very same track id object in different sets. The copy must put a
  // new object in e; writing into the existing one would leave e following a, and the change to 7
  // would show.
  e.add(epi_TRACK_ID, a.objectSet().objectRef(epi_TRACK_ID).ptr());
  e.copy(a);
  intAt(a, epi_TRACK_ID) = 7;
  EXPECT_EQ(e.trackID(), 6);
  epi_CommonDCR d;
  d = c;
  c.setApproved(true);
  // free gives c a new set and leaves the old one untouched, so d, which shares the old one, still
  // reads 5.
  c.free();
  EXPECT_FALSE(c.approved());
  EXPECT_EQ(c.objectSet().size(), 0);
  EXPECT_EQ(d.trackID(), 5);
  EXPECT_EQ(errorOf([&] { c.copy(ebs_IntObj()); }),
            err("ebs_Object& epi_CommonDCR::copy( const ebs_Object& objectA ): cannot copy object 'ebs_IntObj'"));
  // The cast selects the overload taking a general object, whose class check happens at run time.
  EXPECT_EQ(errorOf([&] { c = static_cast<const ebs_Object&>(ebs_IntObj()); }),
            err("ebs_Object& epi_CommonDCR::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_CommonDCR&'"));
}

TEST_F(CommonDCR, UserDataAndClassConfidence) {
  epi_CommonDCR dcr;
  const char data[3] = {'a', 'b', 'c'};
  dcr.setUserData(data, 3);
  EXPECT_TRUE(dcr.approved());
  char small[2] = {};
  // The return value is the number of bytes copied, not the number stored: a buffer of 2 gets "ab"
  // and 2, and a buffer of 10 gets "abc" and 3.
  EXPECT_EQ(dcr.userData(small, 2), 2u);
  EXPECT_EQ(std::string(small, 2), "ab");
  char large[10] = {};
  EXPECT_EQ(dcr.userData(large, 10), 3u);
  EXPECT_EQ(std::string(large, 3), "abc");
  EXPECT_EQ(errorOf([&] { dcr.setUserData(data, -1); }),
            err("void epi_CommonDCR::setUserData( const void* dataA, int32 sizeA ): sizeA = -1 < 0"));
  // A refused size leaves the stored block as it was, so the earlier three bytes are still there.
  EXPECT_EQ(dcr.userData(large, 10), 3u);

  // Class results are a set nested inside the carrier's set, keyed by class id, with a float
  // object as the confidence.
  ebs_ObjectSet& classes = static_cast<ebs_ObjectSet&>(dcr.set(epi_CLASS_INFO, basic(ebs_CID_ObjectSet)));
  static_cast<ebs_FloatObj&>(classes.add(4, basic(ebs_CID_FloatObj))).value = 0.8f;
  classes.add(5, basic(ebs_CID_IntObj));
  EXPECT_EQ(dcr.classConfidence(4), 0.8f);
  // A class without an entry answers -1, but an entry of the wrong kind raises. Callers can thus
  // tell "not classified" from malformed data.
  EXPECT_EQ(dcr.classConfidence(6), -1.0f);
  EXPECT_EQ(errorOf([&] { dcr.classConfidence(5); }),
            err("float epi_CommonDCR::classConfidence( epi_ObjectClassId classTypeA ):\nInvalid object 'ebs_IntObj' "
                "attached to requested class type"));
  dcr.set(epi_CLASS_INFO, basic(ebs_CID_IntObj));
  EXPECT_EQ(errorOf([&] { dcr.classConfidence(4); }),
            err("float epi_CommonDCR::classConfidence( epi_ObjectClassId classTypeA ):\nThe associated object to "
                "epi_CLASS_INFO is 'ebs_IntObj' but must be ebs_ObjectSet"));
}

TEST_F(CommonDCR, NodesAndClearingPerObjectEntries) {
  epi_CommonDCR dcr;
  putGraph(dcr, 0);
  // An empty graph has no valid index range to report, so this is a plain error and not the range
  // error seen below.
  EXPECT_EQ(errorOf([&] { dcr.nodePosition(0); }),
            err("ets_Float2DVec epi_CommonDCR::nodePosition( int32 indexA ) const: no nodes available"));
  putGraph(dcr, 3);
  EXPECT_EQ(dcr.numberOfNodes(), 3);
  EXPECT_EQ(dcr.nodePosition(2).y, 20.0f);
  // The nearest indices outside 0 to 2 on both sides. The text begins with the exception's class,
  // so the test also pins ert_RangeError.
  for (int32 index : {-1, 3}) {
    EXPECT_EQ(errorOf([&] { dcr.nodePosition(index); }),
              "ert_RangeError ets_Float2DVec epi_CommonDCR::nodePosition( int32 indexA ) const: indexA = " +
                  std::to_string(index) + " is out of range [0,2]");
  }
  dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage));
  // Also creates the image information entry that must survive the clearing below.
  dcr.setImageID(3);
  intAt(dcr, epi_CLASS_VALUE) = 1;
  epi_clearObjectData(dcr.objectSet());
  EXPECT_TRUE(dcr.objectSet().contains(epi_MAIN_BYTE_IMAGE));
  EXPECT_TRUE(dcr.objectSet().contains(epi_MAIN_IMAGE_INFO));
  EXPECT_FALSE(dcr.objectSet().contains(epi_MAIN_SPATIAL_GRAPH));
  EXPECT_FALSE(dcr.objectSet().contains(epi_CLASS_VALUE));
}

TEST_F(CommonDCR, ListsEveryEntry) {
  epi_CommonDCR dcr;
  intAt(dcr, epi_IMAGE_ID) = 1;
  dcr.set(epi_USER1);
  esm_OutMemStream out(esm_IO_ASCII);
  dcr.listContent(out);
  // USER1 was added second but is listed first, so the order follows the ids and not insertion. An
  // entry without an object is listed as NULL.
  EXPECT_EQ(fa_test::bytesOf(out), "45065 NULL\n45073 ebs_IntObj\n");
}

}  // namespace

namespace {

TEST_F(CommonDCR, PaintsTheImageInformationBoxInThreeOutlines) {
  epi_CommonDCR dcr;
  static_cast<eim_ImageInfo&>(dcr.set(epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo))).boundingBoxE =
      ets_FloatRect(1, 2, 5, 6);
  egr_test::Recording recording;
  egr_test::RecordingGraphics graphics(&recording);
  // The box (1, 2, 5, 6) is shifted by the origin (10, 20), so the first outline runs from 11, 22
  // to 15, 26. The white one lies one unit further out (10, 21 to 16, 27) and the second red one
  // two units out (9, 20 to 17, 28).
  dcr.paint(graphics, 10, 20);
  const std::vector<std::string> expected = {
      "setColor 255 0 0",     "drawLine 11 22 15 22", "drawLine 15 22 15 26", "drawLine 15 26 11 26",
      "drawLine 11 26 11 22", "setColor 255 255 255", "drawLine 10 21 16 21", "drawLine 16 21 16 27",
      "drawLine 16 27 10 27", "drawLine 10 27 10 21", "setColor 255 0 0",     "drawLine 9 20 17 20",
      "drawLine 17 20 17 28", "drawLine 17 28 9 28",  "drawLine 9 28 9 20"};
  EXPECT_EQ(recording.calls, expected);
  // A graph comes first and is the only overlay.
  putGraph(dcr, 1);
  // Without clearing, the box lines of the first painting would still be in the recording. At
  // origin 0, 0 the box would start with "drawLine 1 2", which is the text searched for.
  recording.calls.clear();
  dcr.paint(graphics, 0, 0);
  for (const std::string& call : recording.calls) EXPECT_EQ(call.find("drawLine 1 2"), std::string::npos);
}

// Arguments that are part of the carrier, each in a child process (the
// sanitizer stopped them): user data set from a part of the stored block
// (the copy overlapped it), user data copied out into the stored block, and
// a carrier that holds itself, copied (it copied itself again for every
// level until the stack was gone), and a pre-cue expanded from an entry the
// expansion removes.
void userDataFromItsOwnBlock() {
  epi_CommonDCR dcr;
  const uint8 bytes[] = {1, 2, 3, 4};
  dcr.setUserData(bytes, 4);
  const ebs_ByteArr& stored = static_cast<const ebs_ByteArr&>(*dcr.objectPtr(epi_USER_DATA));
  // The source lies inside the block being replaced. Three bytes from offset 1 of 1 2 3 4 must
  // arrive as 2 3 4. The reference is not used after this call, as the block may have changed.
  dcr.setUserData(stored.data + 1, 3);
  uint8 out[4] = {};
  const uint32 n = dcr.userData(out, 4);
  fprintf(stderr, "%u bytes: %d %d %d\n", n, out[0], out[1], out[2]);
  exit(0);
}

// A carrier reads back the memory block it keeps as its own user data.
void readsTheBlockItsUserDataHolds() {
  epi_CommonDCR source;
  static_cast<ebs_IntObj&>(source.set(epi_USER2, ebs_basicClassId(ebs_CID_IntObj))).value = 77;
  // memSize gives the exact length, header included; writeToMem refuses a smaller buffer.
  std::string block(static_cast<size_t>(source.memSize()), '\0');
  source.writeToMem(block.data(), static_cast<int32>(block.size()));
  epi_CommonDCR dcr;
  dcr.setUserData(reinterpret_cast<const uint8*>(block.data()), static_cast<uint32>(block.size()));
  const ebs_ByteArr& stored = static_cast<const ebs_ByteArr&>(*dcr.objectPtr(epi_USER_DATA));
  // The stream reads bytes owned by an entry of the very set being refilled, so that entry has to
  // outlive the read. The block is 59 bytes, a 12-byte header and 47 bytes of carrier, and
  // contains only USER2, so the user data entry is gone afterwards.
  const int32 total = dcr.readFromMem(stored.data, static_cast<int32>(block.size()));
  const ebs_Object* value = dcr.heldObject(epi_USER2);
  fprintf(stderr, "%i bytes: %i, user data %i\n", total,
          value != nullptr ? static_cast<const ebs_IntObj*>(value)->value : -1,
          dcr.objectSet().contains(epi_USER_DATA) ? 1 : 0);
  exit(0);
}

void userDataIntoItsOwnBlock() {
  epi_CommonDCR dcr;
  const uint8 bytes[] = {1, 2, 3, 4};
  dcr.setUserData(bytes, 4);
  ebs_ByteArr& stored = static_cast<ebs_ByteArr&>(*dcr.objectPtr(epi_USER_DATA));
  // The first three bytes are copied one place further on within the same block: 1 2 3 4 becomes 1
  // 1 2 3, where a plain forward byte loop would smear it to 1 1 1 1. The bytes are printed in a
  // separate call so that they are read after the copy.
  fprintf(stderr, "%u bytes: ", dcr.userData(stored.data + 1, 3));
  fprintf(stderr, "%d %d %d %d\n", stored.data[0], stored.data[1], stored.data[2], stored.data[3]);
  exit(0);
}

// A pre-cue of a graph, nothing else: expanded from one of the entries it
// replaces or removes, it was deleted there and then read.
class GraphCue : public evc_PreCue {
 public:
  int32 width() const override { return 4; }
  int32 height() const override { return 4; }
  int32 binarySize() const override { return 0; }
  int32 id() const override { return 0; }
  bool hasGraph() const override { return true; }
  void getGraph(egp_SpatialGraph& graphA) const override { graphA.numberOfNodes(2); }
};

void expandAPreCueHeldUnder(uint32 idA) {
  epi_CommonDCR dcr;
  ebs_ObjectPtr cue;
  cue.adopt(new GraphCue);
  dcr.add(idA, cue);
  // Gives up the local hold, leaving the carrier's entry as the cue's owner. If this handle kept
  // the cue alive, removing the entry during the expansion would go unnoticed.
  cue.release();
  dcr.expandPreCue(dcr.preCue(idA));
  fprintf(stderr, "%i nodes\n", dcr.numberOfNodes());
  exit(0);
}
void expandFromTheMainImage() { expandAPreCueHeldUnder(epi_MAIN_BYTE_IMAGE); }
void expandFromTheColourImage() { expandAPreCueHeldUnder(epi_MAIN_UV_IMAGE); }

void copyOfACarrierHoldingItself() {
  epi_CommonDCR* dcr = new epi_CommonDCR;
  ebs_ObjectPtr held(dcr);
  dcr->add(epi_USER1, held);
  epi_CommonDCR copy;
  fprintf(stderr, "%s\n", errorOf([&] { copy.copy(*dcr); }).c_str());
  // Breaks the ownership cycle in which the carrier's own set keeps the carrier alive.
  dcr->objectSet().remove(epi_USER1);
  exit(0);
}

// A channel queueing, with suppress copy on, a carrier that holds the
// channel: each copy of the channel hands a new carrier over the same set
// to the copy, so the carriers being copied were never met again.
void copyOfACarrierHoldingAChannelThatQueuesIt() {
  epi_DataChannel* channel = new epi_DataChannel;
  ebs_ObjectPtr held(channel);
  channel->maxBufferSize(1);
  channel->suppressCopyE = true;
  epi_CommonDCR dcr;
  dcr.setApproved(true);
  dcr.add(epi_USER1, held);
  // Closes the loop: the set holds the channel, and the channel's queue holds a carrier over the
  // same set. Recognising it by carrier address would not work, since new carriers keep appearing;
  // the set is what repeats.
  channel->in(dcr);
  epi_CommonDCR copy;
  fprintf(stderr, "%s\n", errorOf([&] { copy.copy(dcr); }).c_str());
  channel->free();
  exit(0);
}

TEST_F(CommonDCR, ArgumentsThatArePartOfTheCarrier) {
  const struct {
    void (*run)();
    const char* output;
  } kCases[] = {
      {userDataFromItsOwnBlock, "3 bytes: 2 3 4"},
      {userDataIntoItsOwnBlock, "3 bytes: 1 1 2 3"},
      {readsTheBlockItsUserDataHolds, "59 bytes: 77, user data 0"},
      {expandFromTheMainImage, "2 nodes"},
      {expandFromTheColourImage, "2 nodes"},
      {copyOfACarrierHoldingItself,
       "ert_Error ebs_Object& epi_CommonDCR::copy\\( const ebs_Object& objectA \\): cannot copy object "
       "'epi_CommonDCR' that holds itself"},
      {copyOfACarrierHoldingAChannelThatQueuesIt,
       "ert_Error ebs_Object& epi_CommonDCR::copy\\( const ebs_Object& objectA \\): cannot copy object "
       "'epi_CommonDCR' that holds itself"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    // The child must exit with code 0 and its stderr must contain a match for the expected text.
    // That text is a regular expression, which is why the parentheses in the error messages are
    // escaped.
    EXPECT_EXIT(c.run(), testing::ExitedWithCode(0), c.output);
  }
}

}  // namespace
