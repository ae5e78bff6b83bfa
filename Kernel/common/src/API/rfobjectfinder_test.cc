/*
 * Runs the finder on carriers whose image has only a size, with a feature whose activity is a
 * function of window position, so the expected detections can be worked out by hand. The helpers
 * build that feature, a ready finder and an approved carrier. The tests cover the order and
 * content of the hand-out, the border offset, the range command in both call forms, the refusals
 * with their exact texts, and the stored forms of several versions.
 */
#include "Kernel/common/src/API/rfobjectfinder.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/RectangleFeature/testing/fn_feature.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

// Prefix that the calling in() puts before an error thrown in inProcess; the refusal cases append
// the inner text to it.
const char kRFObjectFinderWrap[] =
    "ert_Error const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module "
    "'epi_RFObjectFinder':\n-> ert_Error ";

// A 10 x 10 feature with reference points (0, 0) and (10, 0), ids 4 and 7.
class IdFeature : public erf_test::FnFeature {
 public:
  explicit IdFeature(std::function<float(int32, int32, float, uint32)> fnA) : FnFeature(10, 10, 10.0f, fnA) {
    ids.size(2);
    ids[0] = 4;
    ids[1] = 7;
    // The second value, 10, is the preferred minimum distance to which the range command raises
    // smaller requests.
    preferredE = erf_test::scanParam(0.1f, 10, 1000, 2);
  }
  const ebs_IntArr& refIdArr() const override { return ids; }
  ebs_IntArr ids;
};

// Activities 0.8 at window (20, 10), 0.5 at (60, 40), else -0.1 (or fnA).
epi_RFObjectFinder finder(std::function<float(int32, int32, float, uint32)> fnA = nullptr) {
  if (!fnA) {
    fnA = [](int32 x, int32 y, float, uint32) {
      return x == 20 && y == 10 ? 0.8f : (x == 60 && y == 40 ? 0.5f : -0.1f);
    };
  }
  epi_RFObjectFinder f;
  f.featureRefE.ptr().adopt(new IdFeature(fnA));
  f.scanParamE = erf_test::scanParam(0.1f, 10, 15, 0);
  return f;
}

// The integer object under epi_USER2 is a marker for checking that incoming objects survive.
// Approval is needed because the finder skips unapproved carriers by default.
epi_CommonDCR sizedCarrier(int32 widthA = 100, int32 heightA = 80) {
  epi_CommonDCR dcr;
  static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage))).size(widthA, heightA);
  dcr.set(epi_USER2, ebs_basicClassId(ebs_CID_IntObj));
  dcr.setApproved(true);
  return dcr;
}

class RFObjectFinder : public epi_test::ApiTest {};

// Follows one scan through three out() calls, then a second finder that has no positive activity.
TEST_F(RFObjectFinder, DetectionsComeOutBestFirstThenUnapproved) {
  epi_RFObjectFinder f = finder();
  EXPECT_TRUE(f.processApprovedOnlyE);
  epi_CommonDCR dcr = sizedCarrier();
  f.in(dcr);
  ASSERT_EQ(f.detectionCount(), 2);
  epi_CommonDCR first = f.out();
  EXPECT_TRUE(first.approved());
  // (0.8 + 1) / 2 = 0.9.
  EXPECT_FLOAT_EQ(first.confidence(), 0.9f);
  const egp_SpatialGraph& g = first.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  ASSERT_EQ(g.numberOfNodes(), 2);
  EXPECT_EQ(g.node(1).id, 7);
  EXPECT_EQ(g.node(0).groupBF.word, 0x80000008u);
  // The window at x = 20 plus the reference point (10, 0) at scale 1.
  EXPECT_EQ(g.node(1).position.x, 30.0f);
  EXPECT_EQ(g.node(1).position.y, 10.0f);
  EXPECT_EQ(first.spatialGraph(epi_TOOLKIT_GRAPH).node(0).position.x, 20.0f);
  const ets_FloatRect& box = static_cast<const ets_FloatRect&>(*first.objectPtr(epi_TOOLKIT_BOUNDING_BOX));
  // The patch is 10 x 10, so the box runs from (20, 10) to (30, 20).
  EXPECT_EQ(box.vecMax.x, 30.0f);
  EXPECT_EQ(box.vecMax.y, 20.0f);
  EXPECT_NE(first.objectPtr(epi_USER2), nullptr);  // the objects that came in

  epi_CommonDCR second = f.out();
  EXPECT_TRUE(second.approved());
  EXPECT_FLOAT_EQ(second.confidence(), 0.75f);
  // The third call has no detection left: the approval is gone, while the graph of the second
  // detection at x = 60 is still there.
  epi_CommonDCR after = f.out();
  EXPECT_FALSE(after.approved());
  EXPECT_EQ(after.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).position.x, 60.0f);

  // Nothing above 0 and no dense search: the best grid position alone,
  // handed out unapproved.
  epi_RFObjectFinder none = finder([](int32 x, int32 y, float, uint32) { return x == 5 && y == 3 ? -0.05f : -0.5f; });
  none.in(dcr);
  ASSERT_EQ(none.detectionCount(), 1);
  epi_CommonDCR only = none.out();
  EXPECT_FALSE(only.approved());
  // (-0.05 + 1) / 2 = 0.475: a negative activity still gives a confidence near one half, so
  // approval has to be read from the flag.
  EXPECT_FLOAT_EQ(only.confidence(), 0.475f);
  EXPECT_EQ(only.spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).position.x, 5.0f);
}

TEST_F(RFObjectFinder, BorderShiftsPositionsIntoTheImage) {
  // With a border of 0.25 on 100 x 80 the scan runs on 150 x 120: window
  // (45, 30) there is (20, 10) in the image, (0, 0) lies outside.
  epi_RFObjectFinder f = finder([](int32 x, int32 y, float, uint32) {
    return x == 45 && y == 30 ? 0.6f : (x == 0 && y == 0 ? 0.3f : -1.0f);
  });
  f.imageBorderFractionE = 0.25f;
  epi_CommonDCR dcr = sizedCarrier();
  f.in(dcr);
  // 100 * 0.25 = 25 and 80 * 0.25 = 20 pixels on each side.
  EXPECT_EQ(f.borderOffset().x, 25.0f);
  EXPECT_EQ(f.borderOffset().y, 20.0f);
  EXPECT_EQ(f.out().spatialGraph(epi_MAIN_SPATIAL_GRAPH).node(0).position.x, 20.0f);
  const egp_SpatialGraph& outside = f.out().spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  // Window (0, 0) minus the border (25, 20). A detection that starts in the border is handed out
  // with negative coordinates, not clipped.
  EXPECT_EQ(outside.node(0).position.x, -25.0f);
  EXPECT_EQ(outside.node(0).position.y, -20.0f);
}

// Uses the list form for the argument checks and the pointer form for the values; the void* casts
// select the latter.
TEST_F(RFObjectFinder, SetRangeCommand) {
  epi_RFObjectFinder f = finder();
  const std::string sig =
      "ert_Error ebs_ObjectPtr epi_RFObjectFinder::execute( const ebs_String& commandA, const ebs_ObjectList& "
      "objectListA )\nFunction 'set range'\n";
  EXPECT_TRUE(f.canExecute("set range"));
  EXPECT_FALSE(f.canExecute("Set range"));
  ebs_ObjectList one, mixed;
  one.pushBack(ebs_FloatObj(1));
  mixed.pushBack(ebs_FloatObj(1));
  mixed.pushBack(ebs_IntObj(2));
  // A wrong count and a wrong class give the same message.
  for (const ebs_ObjectList* list : {&one, &mixed}) {
    EXPECT_EQ(errorOf([&] { f.execute("set range", *list); }),
              sig + "Two float arguments needed: (min distance, max distance)");
  }
  float reversed[2] = {30, 20};
  // The pointer form reports the list form's signature because it forwards to it.
  EXPECT_EQ(errorOf([&] { f.execute(ebs_String("set range"), static_cast<void*>(reversed)); }),
            sig + "maxRefDistanceL < minRefDistanceL");
  float below[2] = {4, 40};  // the feature's own minimum is 10
  EXPECT_EQ(f.execute(ebs_String("set range"), static_cast<void*>(below)), nullptr);
  EXPECT_EQ(f.scanParamE.minRefDistanceE, 10.0f);
  EXPECT_EQ(f.scanParamE.maxRefDistanceE, 40.0f);
  // Equal limits are valid, and 25 lies above the feature's minimum, so it is stored unchanged.
  float equal[2] = {25, 25};
  f.execute(ebs_String("set range"), static_cast<void*>(equal));
  EXPECT_EQ(f.scanParamE.minRefDistanceE, 25.0f);
  EXPECT_NE(errorOf([&] { f.execute(ebs_String("set range"), nullptr); }).find("got no pointer"), std::string::npos);
  // Another command is passed on to the base module, which refuses it by name.
  EXPECT_NE(errorOf([&] { f.execute(ebs_String("set roll"), static_cast<void*>(equal)); })
                .find("no function matches command 'set roll'"),
            std::string::npos);
}

// Each case spoils one thing in the finder or the carrier, then expects the exact error and an
// empty detection list.
TEST_F(RFObjectFinder, RefusalsLeaveNoDetections) {
  epi_RFObjectFinder f = finder();
  epi_CommonDCR dcr = sizedCarrier();
  f.in(dcr);
  ASSERT_EQ(f.detectionCount(), 2);
  struct Case {
    const char* name;
    std::function<void(epi_RFObjectFinder&, epi_CommonDCR&)> setUp;
    const char* text;
  };
  // The huge border is 100 * 1e6 = 1e8 pixels per side, hence 2e8 + 100 = 200000100 in width. It
  // passes the check of each side and fails on the total size. The missing image is reported by
  // the object set itself, not by the finder.
  const Case cases[] = {
      {"no feature", [](epi_RFObjectFinder& fA, epi_CommonDCR&) { fA.featureRefE.release(); },
       "void epi_RFObjectFinder::inProcess() const:\nfeature ref holds 'NULL', no scanning feature"},
      {"foreign slant detector",
       [](epi_RFObjectFinder& fA, epi_CommonDCR&) { fA.slantDetectorRefE.assign(ebs_IntObj(1)); },
       "void epi_RFObjectFinder::inProcess() const:\nslant detector ref holds 'ebs_IntObj', no slant detector"},
      {"negative border", [](epi_RFObjectFinder& fA, epi_CommonDCR&) { fA.imageBorderFractionE = -0.1f; },
       "void epi_RFObjectFinder::inProcess() const:\nimage border fraction -0.1 is negative or no number"},
      {"huge border", [](epi_RFObjectFinder& fA, epi_CommonDCR&) { fA.imageBorderFractionE = 1e6f; },
       "void epi_RFObjectFinder::inProcess() const:\nbordered image of 200000100 x 160000080 pixels is empty or too "
       "large"},
      {"no image", [](epi_RFObjectFinder&, epi_CommonDCR& dA) { dA.objectSet().remove(epi_MAIN_BYTE_IMAGE); },
       "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '45057' is not contained"},
      {"float image",
       [](epi_RFObjectFinder&, epi_CommonDCR& dA) { dA.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_FloatImage)); },
       "void epi_RFObjectFinder::inProcess() const:\nmain byte image holds 'eim_FloatImage', no byte image"},
      // A stored list of mirror codes reruns the scan once per code.
      {"257 mirror codes",
       [](epi_RFObjectFinder& fA, epi_CommonDCR&) {
         // One code above the limit of 256. This refusal comes from inside the scan, so it also
         // exercises the clearing in the catch block.
         for (int32 k = 0; k < 257; ++k) fA.mirrorArrE.pushBack(k % 8);
       },
       "int32 erf_scanImageMirror( const eim_IntImage& imageA, const erf_ScanFeature& featureA, const erf_ScanParam& "
       "paramA, const ebs_IntArr& mirrorArrA, ets_Float3DVecArr& posArrA, ebs_FloatArr& actArrA, ebs_IntArr& "
       "mirrorOutArrA, bool refineA, float overlapA ):\n257 mirror codes: more than 256 scans of one image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    epi_RFObjectFinder broken = finder();
    // A successful scan first, so that a count of 0 afterwards shows the old detections were
    // dropped and not merely absent from the start.
    broken.in(dcr);
    epi_CommonDCR d = sizedCarrier();
    c.setUp(broken, d);
    EXPECT_EQ(errorOf([&] { broken.in(d); }), std::string(kRFObjectFinderWrap) + c.text);
    EXPECT_EQ(broken.detectionCount(), 0);
  }
}

// The steps build on each other: back keeps its state from one read to the next, and the later
// checks depend on it.
TEST_F(RFObjectFinder, StoredFormsAndOlderLayouts) {
  epi_RFObjectFinder fresh;
  std::string text = formOf(fresh);
  size_t body = text.find("epi_RFObjectFinder version");
  ASSERT_NE(body, std::string::npos);
  // The 35 characters take in the line break and the first letter of the next line, so nothing can
  // stand between the version and the feature reference.
  EXPECT_EQ(text.substr(body, 35), "epi_RFObjectFinder version = 1.03\nf");
  EXPECT_NE(text.find("\ndense search if no detection = false\nimage border fraction =        0\n"), std::string::npos);
  // The base module's part of the text, reused in front of hand-written bodies of older versions.
  const std::string head = text.substr(0, body);
  const std::string param = formOf(erf_test::scanParam(0.5f, 20, 90, 1.25f));
  epi_RFObjectFinder back;
  // Differs from the default of 0, so that a read which reset the field would show.
  back.imageBorderFractionE = 0.5f;
  epi_test::readFrom(back, head + "epi_RFObjectFinder version = 1.01\nfeature ref = NULL \nscan param = " + param +
                               "\nslant detector ref = ebs_IntObj 3\n");
  EXPECT_EQ(back.scanParamE.maxRefDistanceE, 90.0f);
  // Reading accepts an object of any class here; the class is checked when the finder is used.
  EXPECT_NE(back.slantDetectorRefE.get(), nullptr);
  EXPECT_EQ(back.imageBorderFractionE, 0.5f);  // not held by 1.01: kept
  // Version 1.00 ends after the scan parameters, so the slant detector read before stays in place.
  epi_test::readFrom(back, head + "epi_RFObjectFinder version = 1.00\nfeature ref = NULL \nscan param = " + param);
  EXPECT_EQ(back.mirrorArrE.size(), 0);
  // One above the version that this class writes, which has to be refused.
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, head + "epi_RFObjectFinder version = 1.04\n"); }).find("newer"),
            std::string::npos);
  EXPECT_EQ(errorOf([&] { back = ebs_IntObj(1); }),
            err("ebs_Object& epi_RFObjectFinder::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_RFObjectFinder&'"));

  // Built from any object through the checked assignment: the fields come
  // over (references cloned), another class is refused.
  back.denseSearchE = true;
  back.mirrorArrE.size(2);
  // The cast selects the constructor from ebs_Object; without it the plain copy constructor would
  // be tested.
  epi_RFObjectFinder built(static_cast<const ebs_Object&>(back));
  EXPECT_TRUE(built.denseSearchE);
  EXPECT_EQ(built.mirrorArrE.size(), 2);
  EXPECT_EQ(built.scanParamE.maxRefDistanceE, 90.0f);
  // The object still comes from the 1.01 text: neither the 1.00 read nor the refused 1.04 read
  // removed it.
  ASSERT_NE(built.slantDetectorRefE.get(), nullptr);
  // Different addresses show that the reference was cloned and is not shared with the source.
  EXPECT_NE(built.slantDetectorRefE.get(), back.slantDetectorRefE.get());
  EXPECT_TRUE(built == static_cast<const ebs_Object&>(fresh));  // any two finders compare equal
  EXPECT_EQ(errorOf([&] { epi_RFObjectFinder refused{static_cast<const ebs_Object&>(ebs_IntObj(1))}; }),
            err("ebs_Object& epi_RFObjectFinder::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_RFObjectFinder&'"));
}

}  // namespace
