// The detector module driven by a scripted detector: the command table with
// its gates and region errors, outputs strongest first with confidences
// 0.85, 0.6 and 0.35, the placeholder and empty scans, the entries passed on
// and dropped, errors and stored forms.
#include "Kernel/common/src/DetectionFramework/detectormodule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/DetectionFramework/testing/det_test_util.h"

namespace {

using fa_test::contains;
using fa_test::errorOf;
using vde_test::ScriptDetector;

class DetectorModule : public vde_test::DetTest {};

// The cast is unchecked, so the module must hold a ScriptDetector, as those built by moduleWith
// do. Tests reach the log and failGraph through here because the local script in moduleWith is
// gone by then.
ScriptDetector& detectorOf(vde_DetectorModule& moduleA) {
  return *static_cast<ScriptDetector*>(moduleA.detectorRef.get());
}

// Builds a module whose detector reports one detection per activity. All geometry comes from the
// index, so an output can be traced back to its entry: index 2 gives corner (2, 4), scale 3, tilt
// 2, pan -2 and roll 20.
vde_DetectorModule moduleWith(const std::vector<float>& actsA) {
  ScriptDetector script;
  for (size_t i = 0; i < actsA.size(); ++i) {
    float k = static_cast<float>(i);
    script.finds.pushBack(vde_DetInfo(ets_Float3DVec(k, 2 * k, 1 + k), actsA[i], k, -k, 10 * k, 0, 1));
  }
  vde_DetectorModule m;
  m.detectorRef.assign(script);
  return m;
}

TEST_F(DetectorModule, Commands) {
  struct Case {
    const char* command;
    std::vector<float> floats;
    std::string log;  // "" when refused as unknown
    bool gated;
  };
  // Scale is logged as minimum and maximum, the angles as minimum and span: pan -20 to 40 becomes
  // (-20, 60). A single roll value v means -v to v. A maximum below the minimum is raised to it,
  // so range 10, 5 gives (10, 10) and roll -10 gives (10, 0).
  const Case cases[] = {
      {"set range", {10, 5}, "scale(10,10);", false},
      {"set scale range", {2, 8}, "scale(2,8);", false},
      {"set roll", {45}, "roll(-45,90);", true},
      {"set roll", {-10}, "roll(10,0);", true},
      {"set roll range", {30, -30}, "roll(30,0);", true},
      {"set pan range", {-20, 40}, "pan(-20,60);", true},
      {"set tilt range", {5, 10}, "tilt(5,5);", true},
      {"set sensitivity", {0.25f}, "sensitivity(0.25);", true},
      {"set max objects", {3}, "max(3);", true},
      {"set smoothness", {1}, "", true},
      {"set quality", {1}, "", true},
  };
  for (bool allowAll : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.command) + (allowAll ? " allowed" : ""));
      // A new module for each row keeps the log down to the one call under test.
      vde_DetectorModule m = moduleWith({});
      if (allowAll) {
        m.allowRollChange = m.allowPanChange = m.allowTiltChange = true;
        m.allowSensitivityChange = m.allowMaxObjectsChange = true;
      }
      // The argument carries no length, so each row has to hold as many floats as its command
      // reads.
      void* arg = const_cast<float*>(c.floats.data());
      bool handled = !c.log.empty() && (allowAll || !c.gated);
      EXPECT_EQ(handled, m.canExecute(c.command));
      if (handled) {
        EXPECT_EQ(nullptr, m.execute(c.command, arg));
        EXPECT_EQ(c.log, detectorOf(m).log);
      } else {
        // A command whose flag is off ends in the base class with the same error as an unknown
        // one, and canExecute has to agree with that.
        EXPECT_EQ(
            "ert_Error virtual void* epi_Module::execute( const ebs_String& commandA, void* ): no function "
            "matches command '" +
                std::string(c.command) + "'",
            errorOf([&] { m.execute(c.command, arg); }));
        EXPECT_EQ("", detectorOf(m).log);
      }
    }
  }

  // The region: stored whatever the flags, checked first.
  const std::string sig =
      "ert_Error const void* vde_DetectorModule::execute( const ebs_String& commandA, const void* argPtrA ):\n";
  vde_DetectorModule m = moduleWith({});
  EXPECT_TRUE(m.canExecute("set region"));
  // The region is passed as int32 values, not floats, in the order xMin, yMin, xMax, yMax. Equal
  // xMin and xMax are accepted.
  int32 region[] = {1, 2, 1, 40};
  EXPECT_EQ(nullptr, m.execute("set region", region));
  EXPECT_TRUE(m.scanRegion == ets_IntRect(1, 2, 1, 40));
  int32 bad[] = {10, 20, 5, 40};
  EXPECT_EQ(sig + "Invalid scan region: xMin = 10, yMin = 20, xMax = 5, yMax = 40",
            errorOf([&] { m.execute("set region", bad); }));
  // The refused region must not have replaced the one stored before it.
  EXPECT_TRUE(m.scanRegion == ets_IntRect(1, 2, 1, 40));
  int32 whole[] = {0, 0, 0, 0};
  m.execute("set region", whole);
  EXPECT_TRUE(m.scanRegion == ets_IntRect(0, 0, 0, 0));
  EXPECT_EQ(sig + "command 'set region' needs values", errorOf([&] { m.execute("set region", nullptr); }));
  // Valid values get past the null check, so the errors below come from looking up the detector.
  float range[] = {1, 2};
  vde_DetectorModule none;
  EXPECT_EQ(sig + "detector is missing", errorOf([&] { none.execute("set range", range); }));
  none.detectorRef.assign(vde_test::Plain());
  EXPECT_EQ(sig + "incorrect detector attached (ean_Plain); must be vde_Detector",
            errorOf([&] { none.execute("set range", range); }));
}

TEST_F(DetectorModule, OutputsStrongestFirst) {
  // Confidence is (activity + 1) / 2, so 0.7, 0.2 and -0.3 give 0.85, 0.6 and 0.35, which puts the
  // entries in the order 2, 0, 1.
  vde_DetectorModule m = moduleWith({0.2f, -0.3f, 0.7f});
  int32 region[] = {1, 1, 6, 6};
  m.execute("set region", region);
  epi_CommonDCR frame = vde_test::frameCarrier();
  m.in(frame);
  EXPECT_EQ("eim_ByteImage", detectorOf(m).seenClass);
  EXPECT_TRUE(detectorOf(m).seenRegion == ets_IntRect(1, 1, 6, 6));
  std::vector<epi_CommonDCR> results;
  // All outputs are taken before any is checked, so a result that shared its object set with a
  // later one would show the later values. The fourth call goes one past the three detections.
  for (int k = 0; k < 4; ++k) results.push_back(m.out());
  const int places[] = {2, 0, 1};
  const float confs[] = {0.85f, 0.6f, 0.35f};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const epi_CommonDCR& r = results[static_cast<size_t>(k)];
    float p = static_cast<float>(places[k]);
    EXPECT_FLOAT_EQ(confs[k], r.confidence());
    // Only the first two activities, 0.7 and 0.2, lie above 0.
    EXPECT_EQ(k < 2, r.approved());
    // Box of the 10 x 20 patch at (p, 2p) scaled by 1 + p.
    EXPECT_TRUE(r.boundingBox() == ets_FloatRect(p, 2 * p, p + 10 * (1 + p), 2 * p + 20 * (1 + p)));
    const ebs_FloatArr& pose = *static_cast<const ebs_FloatArr*>(r.objectPtr(epi_POSE_INFO));
    ASSERT_EQ(3, pose.size());
    EXPECT_EQ(p, pose[0]);
    EXPECT_EQ(-p, pose[1]);
    EXPECT_EQ(10 * p, pose[2]);
    const egp_SpatialGraph& g = r.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    ASSERT_EQ(1, g.numberOfNodes());
    EXPECT_EQ(1 + p, g.node(0).position.z);
    EXPECT_TRUE(r.spatialGraph(epi_TOOLKIT_GRAPH) == g);
    EXPECT_EQ(77, static_cast<const ebs_IntObj*>(r.objectPtr(epi_USER1))->value);
    // Pointer equality: the results refer to the frame's own image object, not to a copy.
    EXPECT_EQ(frame.objectPtr(epi_MAIN_BYTE_IMAGE), r.objectPtr(epi_MAIN_BYTE_IMAGE));
  }
  EXPECT_FALSE(results[3].approved());
  EXPECT_FLOAT_EQ(0.85f, results[0].confidence());  // later results leave it
  EXPECT_EQ(0, frame.spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes());
}

TEST_F(DetectorModule, AFailedDetectionHandsOutNoFaceOfTheFrameBefore) {
  // Both detections are still waiting when the next input fails, and the failure has to discard
  // them.
  vde_DetectorModule m = moduleWith({0.2f, 0.7f});
  m.in(vde_test::frameCarrier());
  epi_CommonDCR imageless;
  // Approved beforehand, so an unapproved output cannot merely be the flag this carrier came with.
  imageless.setApproved(true);
  EXPECT_NE("(no error)", errorOf([&] { m.in(imageless); }));
  epi_CommonDCR r = m.out();
  EXPECT_FALSE(r.approved());
  EXPECT_EQ(nullptr, r.heldObject(epi_TOOLKIT_BOUNDING_BOX));
}

TEST_F(DetectorModule, PlaceholderEmptyScansAndColour) {
  // Only the placeholder: one unapproved output with confidence 0.
  vde_DetectorModule m = moduleWith({-1.0f, -1.5f});
  m.in(vde_test::frameCarrier());
  epi_CommonDCR first = m.out();
  EXPECT_FALSE(first.approved());
  EXPECT_EQ(0.0f, first.confidence());
  EXPECT_EQ(1, first.spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes());
  epi_CommonDCR second = m.out();
  EXPECT_FALSE(second.approved());
  // Exhausted: the carrier as the last output left it, unapproved.
  EXPECT_EQ(1, second.spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes());

  // Nothing found: the carrier handed in, not approved, its entries kept.
  vde_DetectorModule empty = moduleWith({});
  empty.passColorImage = true;
  epi_CommonDCR frame = vde_test::frameCarrier(true);
  empty.in(frame);
  EXPECT_EQ("eim_SegmLCByteImage", detectorOf(empty).seenClass);
  epi_CommonDCR none = empty.out();
  EXPECT_FALSE(none.approved());
  // The old pose entry is dropped only when a detection replaces it, so a scan without finds
  // leaves it in place.
  EXPECT_NE(nullptr, none.objectPtr(epi_POSE_INFO));
  // passColorImage is still set, yet for this frame the detector is given the byte image.
  empty.in(vde_test::frameCarrier(false));
  EXPECT_EQ("eim_ByteImage", detectorOf(empty).seenClass);
}

TEST_F(DetectorModule, Errors) {
  // Errors from inProcess arrive wrapped in the message of in, which names the module. The
  // outProcess error further down is expected without such a wrapper.
  const std::string head =
      "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In "
      "module 'vde_DetectorModule':\n-> ert_Error void vde_DetectorModule::inProcess() const:\n";
  vde_DetectorModule none;
  EXPECT_EQ(head + "detector is missing", errorOf([&] { none.in(vde_test::frameCarrier()); }));
  none.detectorRef.assign(vde_test::Plain());
  EXPECT_EQ(head + "incorrect detector attached (ean_Plain); must be vde_Detector",
            errorOf([&] { none.in(vde_test::frameCarrier()); }));
  vde_DetectorModule m = moduleWith({0.5f});
  epi_CommonDCR noImage;
  noImage.setApproved(true);
  std::string error = errorOf([&] { m.in(noImage); });
  EXPECT_TRUE(contains(error, "id '45057' is not contained")) << error;

  // A graph the detector cannot make: the carrier stays, the output waits.
  detectorOf(m).failGraph = true;
  epi_CommonDCR frame = vde_test::frameCarrier();
  m.in(frame);
  EXPECT_EQ("ert_Error void vde_DetectorModule::outProcess() const:\ndetector could not create graph",
            errorOf([&] { m.out(); }));
  // The failed output must not leave a partly filled carrier behind.
  EXPECT_EQ(0, m.dcr().spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes());
  detectorOf(m).failGraph = false;
  // No new input is given: a failed output does not use up its detection, so the same one comes
  // out once the graph can be made.
  EXPECT_TRUE(m.out().approved());
}

TEST_F(DetectorModule, StoredFormsAndReset) {
  vde_DetectorModule m = moduleWith({0.5f});
  m.scanRegion = ets_IntRect(1, 2, 30, 40);
  m.allowTiltChange = true;
  m.allowMaxObjectsChange = true;
  std::string text = fa_test::formOf(m);
  EXPECT_TRUE(contains(text, "1.01\ndetector =                 ebs_ObjectRef to ean_ScriptDetector")) << text;
  EXPECT_TRUE(contains(text, "\nallow max objects change = true\n")) << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vde_DetectorModule back;
    // The round trip is compared through the written forms, which covers the stored fields
    // together.
    vde_test::readFrom(back, fa_test::formOf(m, type), type);
    EXPECT_EQ(fa_test::formOf(m, type), fa_test::formOf(back, type));
    EXPECT_TRUE(back.scanRegion == m.scanRegion);
  }
  // Version 1.00: no max-objects flag, and the region is optional in text.
  std::string old = text;
  // The first 1.01 in the text is the module's own version, ahead of the detector's form, so only
  // that one changes.
  old.replace(old.find("1.01"), 4, "1.00");
  // Cutting from this label to the end works only while the flag is the last field written. A
  // field added after it would be lost from the old form too.
  old = old.substr(0, old.find("allow max objects"));
  old.erase(old.find("scan region ="), old.find("pass color") - old.find("scan region ="));
  vde_DetectorModule back;
  // A region unlike the default shows that a form without one leaves the value alone instead of
  // clearing it.
  back.scanRegion = ets_IntRect(5, 5, 9, 9);
  vde_test::readFrom(back, old);
  EXPECT_TRUE(back.scanRegion == ets_IntRect(5, 5, 9, 9));
  EXPECT_FALSE(back.allowMaxObjectsChange);
  // This flag is stored after the removed region, so reading must have carried on correctly past
  // the gap.
  EXPECT_TRUE(back.allowTiltChange);

  m.reset();
  EXPECT_TRUE(m.scanRegion == ets_IntRect(0, 0, 0, 0));
  EXPECT_FALSE(m.allowTiltChange);
  EXPECT_FALSE(m.allowMaxObjectsChange);
}

}  // namespace
