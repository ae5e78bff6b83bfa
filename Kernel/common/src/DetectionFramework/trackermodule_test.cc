// The tracker module driven by a scripted tracker: the command table with its
// gates, ranges and region errors, one carrier per track strongest first by
// the tracker's order (confidence, approval, box, graphs, track id, pose),
// the frame image and time stamp handed to the tracker, errors and forms.
#include "Kernel/common/src/DetectionFramework/trackermodule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/DetectionFramework/testing/det_test_util.h"

namespace {

using fa_test::contains;
using fa_test::errorOf;
using vde_test::ScriptTracker;

class TrackerModule : public vde_test::DetTest {};

// The cast is unchecked, so this may be used only while a ScriptTracker is attached. It returns
// the module's own tracker, not the one the test passed in.
ScriptTracker& trackerOf(vde_TrackerModule& moduleA) { return *static_cast<ScriptTracker*>(moduleA.trackerRef.get()); }

vde_TrackerModule moduleWith(const ScriptTracker& trackerA, bool allowAllA) {
  vde_TrackerModule m;
  // assign stores a copy, which is why temporaries can be passed in and why logs and seen values
  // are read back through trackerOf.
  m.trackerRef.assign(trackerA);
  if (allowAllA) {
    m.allowRegionChange = m.allowRollChange = m.allowPanChange = m.allowTiltChange = true;
    m.allowSensitivityChange = m.allowSmoothnessChange = m.allowQualityChange = true;
  }
  return m;
}

TEST_F(TrackerModule, Commands) {
  // A row fills either floats or ints, and the one that is filled decides which array is passed.
  struct Case {
    const char* command;
    std::vector<float> floats;
    std::vector<int32> ints;
    std::string log;  // "" when refused as unknown
  };
  // Commands give a minimum and a maximum, while the angle setters take a start and a width: -20,
  // 40 becomes pan(-20,60). A maximum below the minimum gives width 0, as in roll(30,0), and for
  // scales is raised to the minimum, so 10, 5 becomes scale(10,10). A single roll angle means plus
  // and minus that angle: 15 gives roll(-15,30), and -15 gives roll(15,0). The last two rows are
  // refused, one for an unhandled name and one for its trailing blank.
  const Case cases[] = {
      {"set range", {10, 5}, {}, "scale(10,10);"},
      {"set scale range", {2, 8}, {}, "scale(2,8);"},
      {"set roll", {15}, {}, "roll(-15,30);"},
      {"set roll", {-15}, {}, "roll(15,0);"},
      {"set roll range", {30, 10}, {}, "roll(30,0);"},
      {"set pan range", {-20, 40}, {}, "pan(-20,60);"},
      {"set tilt range", {5, 10}, {}, "tilt(5,5);"},
      {"set region", {}, {0, 0, 0, 0}, "region(0,0,0,0);"},
      {"set region", {}, {3, 4, 3, 9}, "region(3,4,3,9);"},
      {"set sensitivity", {0.25f}, {}, "sensitivity(0.25);"},
      {"set smoothness", {0.5f}, {}, "smoothness(0.5);"},
      {"set quality", {2}, {}, "quality(2);"},
      {"set max objects", {3}, {}, ""},
      {"set range ", {1, 2}, {}, ""},
  };
  for (bool allowAll : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.command) + (allowAll ? " allowed" : ""));
      vde_TrackerModule m = moduleWith(ScriptTracker(), allowAll);
      // execute gets an untyped pointer, so the element type must be the one the command reads:
      // integers for the region, floats otherwise.
      void* arg = c.ints.empty() ? static_cast<void*>(const_cast<float*>(c.floats.data()))
                                 : static_cast<void*>(const_cast<int32*>(c.ints.data()));
      // Only the two scale commands work with every flag off, and they are recognised by their
      // expected log.
      bool ungated = contains(c.log, "scale(");
      bool handled = !c.log.empty() && (allowAll || ungated);
      EXPECT_EQ(handled, m.canExecute(c.command));
      // The read-only form, called with the same values, takes the same path.
      vde_TrackerModule viaConst = moduleWith(ScriptTracker(), allowAll);
      // The pointer's static type selects the overload: arg calls the void* form and constArg the
      // const one.
      const void* constArg = arg;
      if (handled) {
        EXPECT_EQ(nullptr, m.execute(c.command, arg));
        EXPECT_EQ(c.log, trackerOf(m).log);
        EXPECT_EQ(nullptr, viaConst.execute(c.command, constArg));
        EXPECT_EQ(c.log, trackerOf(viaConst).log);
      } else {
        // The text comes from the base class, for a gated command as for an unknown one, and is
        // the same through both forms because the const form forwards to the other.
        const std::string unknown =
            "ert_Error virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function matches "
            "command '" +
            std::string(c.command) + "'";
        EXPECT_EQ(unknown, errorOf([&] { m.execute(c.command, arg); }));
        // An empty log shows that the refusal came before any setter was called.
        EXPECT_EQ("", trackerOf(m).log);
        EXPECT_EQ(unknown, errorOf([&] { viaConst.execute(c.command, constArg); }));
        EXPECT_EQ("", trackerOf(viaConst).log);
      }
    }
  }

  // Both forms report the const signature, whichever was called.
  const std::string sig =
      "ert_Error const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA ):\n";
  vde_TrackerModule m = moduleWith(ScriptTracker(), true);
  int32 bad[] = {10, 0, 5, 20};
  EXPECT_EQ(sig + "Invalid scan region: xMin = 10, yMin = 0, xMax = 5, yMax = 20",
            errorOf([&] { m.execute("set region", bad); }));
  // The cast on the null pointer picks the overload: void* here, const void* further down.
  EXPECT_EQ(sig + "command 'set roll' needs values", errorOf([&] { m.execute("set roll", static_cast<void*>(nullptr)); }));
  const int32 fixedBad[] = {10, 0, 5, 20};
  EXPECT_EQ(sig + "Invalid scan region: xMin = 10, yMin = 0, xMax = 5, yMax = 20",
            errorOf([&] { m.execute("set region", fixedBad); }));
  EXPECT_EQ(sig + "command 'set roll' needs values",
            errorOf([&] { m.execute("set roll", static_cast<const void*>(nullptr)); }));
  // None of the four failed calls reached a setter; the values are checked first.
  EXPECT_EQ("", trackerOf(m).log);
  float range[] = {1, 2};
  vde_TrackerModule none;
  // "set range" needs no flag, so a module with default settings gets as far as looking for its
  // tracker.
  EXPECT_EQ(sig + "detector is missing", errorOf([&] { none.execute("set range", range); }));
  // Attaching an object of the wrong class succeeds; the class is checked only when the tracker is
  // needed.
  none.trackerRef.assign(vde_test::Plain());
  EXPECT_EQ(sig + "incorrect tracker attached (ean_Plain); must be vde_Tracker",
            errorOf([&] { none.execute("set range", range); }));
}

vde_TrackInfo track(int32 idA, float confA, float panA) {
  vde_TrackInfo t;
  t.id = idA;
  t.conf = confA;
  t.graph = vde_test::idGraph({1, 2, 3});
  // The matrix is built in the same angle convention that the module uses to take the angles out
  // again. Only the pan differs between tracks, so a pose attached to the wrong track would show.
  t.graph.principalMat = vde_poseMat(ets_Float3DVec(10, panA, -5), vde_EULER_CONVENTION_1);
  return t;
}

TEST_F(TrackerModule, OneCarrierPerTrack) {
  ScriptTracker script;
  script.tracks.size(3);
  const float trackConfs[] = {1.0f, 0.0f, -1.0f};
  // Gives ids 41, 40, 39 with conf 1, 0, -1 and pan 20, 0, -20, so each track differs in every
  // value checked below.
  for (int32 k = 0; k < 3; ++k) script.tracks[k] = track(41 - k, trackConfs[k], 20 * trackConfs[k]);
  vde_TrackerModule m = moduleWith(script, false);
  m.boxParam.scale = 2;
  epi_CommonDCR frame = vde_test::frameCarrier();
  const ebs_Object* image = frame.objectPtr(epi_MAIN_BYTE_IMAGE);
  m.in(frame);
  EXPECT_EQ(image, trackerOf(m).seenImage);  // no pixel copy
  // This frame has no acquisition time, which the tracker sees as -1.
  EXPECT_EQ(-1.0, trackerOf(m).seenTime);

  std::vector<epi_CommonDCR> results;
  // Four results are taken for three tracks, to go one past the end. All are collected before any
  // is checked, so a later result that wrote into an earlier one would be noticed.
  for (int k = 0; k < 4; ++k) results.push_back(m.out());
  // These are (c + 1) / 2 for the conf values 1, 0 and -1.
  const float confs[] = {1.0f, 0.5f, 0.0f};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const epi_CommonDCR& r = results[static_cast<size_t>(k)];
    const vde_TrackInfo& t = script.tracks[k];
    EXPECT_EQ(confs[k], r.confidence());
    // Only the first track has a conf above 0; the second has confidence 0.5 and is not approved.
    EXPECT_EQ(k == 0, r.approved());
    EXPECT_TRUE(r.boundingBox() == m.boxParam.box(t.graph));
    EXPECT_TRUE(r.spatialGraph(epi_MAIN_SPATIAL_GRAPH) == t.graph);
    EXPECT_TRUE(r.spatialGraph(epi_TOOLKIT_GRAPH) == t.graph);
    EXPECT_EQ(t.id, static_cast<const ebs_IntObj*>(r.objectPtr(epi_TRACK_ID))->value);
    const ebs_FloatArr& pose = *static_cast<const ebs_FloatArr*>(r.objectPtr(epi_POSE_INFO));
    ets_Float3DVec expected = vde_poseVec(t.graph.principalMat, vde_EULER_CONVENTION_1);
    ASSERT_EQ(3, pose.size());
    // Exact equality is fine here, as both sides come from the same function applied to the same
    // matrix.
    EXPECT_EQ(expected.x, pose[0]);
    EXPECT_EQ(expected.y, pose[1]);
    EXPECT_EQ(expected.z, pose[2]);
    EXPECT_EQ(image, r.objectPtr(epi_MAIN_BYTE_IMAGE));
    // An entry that has nothing to do with tracking passes from the frame's carrier to each
    // result.
    EXPECT_EQ(77, static_cast<const ebs_IntObj*>(r.objectPtr(epi_USER1))->value);
  }
  EXPECT_FALSE(results[3].approved());
  EXPECT_EQ(0.0f, results[3].confidence());
  // Later results changed neither earlier ones nor the frame's carrier.
  EXPECT_EQ(1.0f, results[0].confidence());
  EXPECT_EQ(40 + 1, static_cast<const ebs_IntObj*>(results[0].objectPtr(epi_TRACK_ID))->value);
  // The graph in the frame's own carrier is still empty, and no track id was added to it, though
  // every result had both stored.
  EXPECT_EQ(0, frame.spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes());
  EXPECT_EQ(nullptr, frame.heldObject(epi_TRACK_ID));

  // A copy made now has the configuration and a clone of the tracker, but no
  // tracks: its first result is not approved.
  vde_TrackerModule copy(m);
  EXPECT_EQ(2.0f, copy.boxParam.scale);
  // Different pointers but the same three scripted tracks: the copy owns a clone.
  EXPECT_NE(m.trackerRef.get(), copy.trackerRef.get());
  EXPECT_EQ(3, trackerOf(copy).tracks.size());
  // The carrier is put in place directly, without in, and marked approved, so the false that
  // follows must come from out.
  copy.dcr() = vde_test::frameCarrier();
  copy.dcr().setApproved(true);
  EXPECT_FALSE(copy.out().approved());
}

TEST_F(TrackerModule, AFailedFrameHandsOutNoTrackOfTheFrameBefore) {
  ScriptTracker script;
  script.tracks.size(2);
  for (int32 k = 0; k < 2; ++k) script.tracks[k] = track(41 - k, 1.0f, 0.0f);
  vde_TrackerModule m = moduleWith(script, false);
  m.in(vde_test::frameCarrier());
  epi_CommonDCR imageless;
  // Approved beforehand, so the false after out is the module's doing and not the carrier's
  // default.
  imageless.setApproved(true);
  EXPECT_NE("(no error)", fa_test::errorOf([&] { m.in(imageless); }));
  // Both tracks of the good frame were still waiting when the second frame failed; a cursor left
  // at 0 would have handed out the first of them, with a box.
  epi_CommonDCR r = m.out();
  EXPECT_FALSE(r.approved());
  EXPECT_EQ(nullptr, r.heldObject(epi_TOOLKIT_BOUNDING_BOX));

  // Nor a track the failed frame had written before it failed, more tracks
  // than the frame before.
  script.tracks.size(1);
  vde_TrackerModule again = moduleWith(script, false);
  again.in(vde_test::frameCarrier());
  // The module's own tracker is changed, since editing script after moduleWith has no effect on
  // it.
  trackerOf(again).tracks.size(3);
  for (int32 k = 0; k < 3; ++k) trackerOf(again).tracks[k] = track(41 - k, 1.0f, 0.0f);
  trackerOf(again).failAfterWriting = true;
  EXPECT_NE("(no error)", fa_test::errorOf([&] { again.in(vde_test::frameCarrier()); }));
  again.dcr().setApproved(true);
  r = again.out();
  EXPECT_FALSE(r.approved());
  EXPECT_EQ(nullptr, r.heldObject(epi_TOOLKIT_BOUNDING_BOX));
}

TEST_F(TrackerModule, FramesWithoutTracksImagesAndTimes) {
  vde_TrackerModule m = moduleWith(ScriptTracker(), false);
  epi_CommonDCR frame = vde_test::frameCarrier(true);
  frame.setConfidence(0.75f);
  frame.setApproved(true);
  frame.setAcquisitionTime(12.5);
  m.in(frame);
  // The frame has colour planes, but passColorImage is off by default, so the tracker gets the
  // gray image.
  EXPECT_EQ("eim_ByteImage", trackerOf(m).seenClass);
  EXPECT_EQ(12.5, trackerOf(m).seenTime);
  epi_CommonDCR first = m.out();
  EXPECT_FALSE(first.approved());
  // The incoming 0.75 is replaced by 0 in the result, while the frame's own carrier keeps its
  // value, as checked below.
  EXPECT_EQ(0.0f, first.confidence());
  // Without a track the result is built from the carrier handed in, not from savedE, whose
  // per-object entries were cleared.
  EXPECT_NE(nullptr, first.objectPtr(epi_MAIN_SPATIAL_GRAPH));  // per-object entries stay
  EXPECT_EQ(0.75f, frame.confidence());

  // Colour passed: the two planes as one image; without chrominance the
  // gray image.
  m.passColorImage = true;
  m.in(frame);
  EXPECT_EQ("eim_SegmLCByteImage", trackerOf(m).seenClass);
  epi_CommonDCR gray = vde_test::frameCarrier(false);
  m.in(gray);
  EXPECT_EQ("eim_ByteImage", trackerOf(m).seenClass);
  // The same pointer: falling back to gray passes the frame's image on without a copy.
  EXPECT_EQ(gray.objectPtr(epi_MAIN_BYTE_IMAGE), trackerOf(m).seenImage);
}

TEST_F(TrackerModule, ErrorsComeWrapped) {
  // The base's in() puts the module's class name in front of whatever inProcess raised, so both
  // signatures appear in the message.
  const std::string head =
      "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module "
      "'vde_TrackerModule':\n-> ert_Error void vde_TrackerModule::inProcess() const:\n";
  vde_TrackerModule none;
  // The frame is complete, which leaves the missing tracker as the only cause.
  EXPECT_EQ(head + "detector is missing", errorOf([&] { none.in(vde_test::frameCarrier()); }));
  none.trackerRef.assign(vde_test::Plain());
  EXPECT_EQ(head + "incorrect tracker attached (ean_Plain); must be vde_Tracker",
            errorOf([&] { none.in(vde_test::frameCarrier()); }));

  vde_TrackerModule m = moduleWith(ScriptTracker(), false);
  // Three image errors follow, each with a message of its own: no entry at all, an entry without
  // an object, and an entry holding an object that is no image.
  epi_CommonDCR noImage;
  noImage.setApproved(true);
  std::string error = errorOf([&] { m.in(noImage); });
  EXPECT_TRUE(contains(error, "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not contained"))
      << error;
  epi_CommonDCR emptyEntry;
  emptyEntry.setApproved(true);
  // Setting the id alone makes an entry that exists but is empty.
  emptyEntry.set(epi_MAIN_BYTE_IMAGE);
  EXPECT_EQ(head + "epi_MAIN_BYTE_IMAGE holds no object", errorOf([&] { m.in(emptyEntry); }));
  static_cast<ebs_IntObj&>(emptyEntry.set(epi_MAIN_BYTE_IMAGE, ebs_basicClassId(ebs_CID_IntObj))).value = 1;
  EXPECT_EQ(head + "epi_MAIN_BYTE_IMAGE holds ebs_IntObj, not an image", errorOf([&] { m.in(emptyEntry); }));
  // The tracker was never run for any of the three, so it still has not seen an image.
  EXPECT_EQ(nullptr, trackerOf(m).seenImage);

  vde_TrackerModule other;
  EXPECT_EQ(
      "ert_Error ebs_Object& vde_TrackerModule::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ean_Plain&' into 'vde_TrackerModule&'",
      errorOf([&] { other = static_cast<const ebs_Object&>(vde_test::Plain()); }));
}

TEST_F(TrackerModule, StoredForms) {
  vde_TrackerModule m = moduleWith(ScriptTracker(), false);
  // Pan and quality are on and the flags between them off, so a field read one place too early or
  // late would change the result; tilt, right after pan, is checked below.
  m.allowPanChange = true;
  m.allowQualityChange = true;
  m.boxParam.scale = 1.5f;
  // The id belongs to the base part, and reading back 9 shows that this part is stored too.
  m.moduleIdE = 9;
  std::string text = fa_test::formOf(m);
  // The module's own version, 101 written as 1.01, follows the last line of the base part and
  // comes before the tracker.
  EXPECT_TRUE(contains(
      text, "process approved only = true\n1.01\ntracker =                  ebs_ObjectRef to ean_ScriptTracker"))
      << text;
  EXPECT_TRUE(contains(text, "\nallow pan change =         true\n")) << text;
  EXPECT_TRUE(contains(text, "\nallow quality change =     true\nbox param =                ")) << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vde_TrackerModule back;
    vde_test::readFrom(back, fa_test::formOf(m, type), type);
    // Writing both modules again and comparing the bytes covers every stored field, including
    // those not checked one by one.
    EXPECT_EQ(fa_test::formOf(m, type), fa_test::formOf(back, type));
    EXPECT_TRUE(back.allowPanChange);
    EXPECT_FALSE(back.allowTiltChange);
    EXPECT_EQ(9, back.moduleIdE);
  }
  // A refused or cut form leaves a module in use (one frame run) as it was:
  // it writes what it wrote and runs the next frame as before. Read in
  // place, it kept the module part, the tracker and the switches read
  // before the refusal.
  std::string badRatio = text;
  const std::string ratio = "aspect ratio = ";
  ASSERT_TRUE(contains(badRatio, ratio));
  // The position just after the label; the value up to the line end is replaced by nan, and
  // everything before it stays valid.
  const size_t at = badRatio.find(ratio) + ratio.size();
  badRatio.replace(at, badRatio.find('\n', at) - at, "nan");
  const std::string binary = fa_test::formOf(m, esm_IO_BINARY);
  // Each of these forms fails at or inside the box parameters, the last field, so the base part,
  // the tracker and all flags have been read by the time of the error.
  struct Refused {
    const char* name;
    std::string bytes;
    esm_IOType type;
  } refused[] = {{"aspect ratio nan (text)", badRatio, esm_IO_ASCII},
                 {"cut before the box (text)", text.substr(0, text.find("box param")), esm_IO_ASCII},
                 {"cut inside the box (binary)", binary.substr(0, binary.size() - 4), esm_IO_BINARY}};
  ScriptTracker script;
  script.tracks.size(1);
  script.tracks[0] = track(7, 1.0f, 10.0f);
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    // This module differs from the stored form in its flags and in its tracker, which has a track
    // to give. Anything taken over from the refused form would change the bytes or the next
    // result.
    vde_TrackerModule inUse = moduleWith(script, true);
    inUse.in(vde_test::frameCarrier());
    const epi_CommonDCR first = inUse.out();
    // The comparison uses the stored form, which covers the configuration but not the working
    // state.
    const std::string before = fa_test::formOf(inUse, esm_IO_BINARY);
    EXPECT_NE("(no error)", errorOf([&] { vde_test::readFrom(inUse, r.bytes, r.type); }));
    EXPECT_EQ(before, fa_test::formOf(inUse, esm_IO_BINARY));
    // A further frame shows that the attached tracker still runs after the refusal: had the stored
    // one replaced it, there would be no track, with confidence 0 instead of 1.
    inUse.in(vde_test::frameCarrier());
    const epi_CommonDCR again = inUse.out();
    EXPECT_EQ(first.confidence(), again.confidence());
    EXPECT_EQ(first.approved(), again.approved());
  }
}

}  // namespace
