/*
 * Tests the one-feature classifier and its symmetric counterpart, which subtracts a negative
 * feature's score from a positive one's, mostly on the same inputs. Images with known pixels and
 * features that return a multiple of their window's top-left pixel make the expected scores
 * computable by hand. The tests cover the scores, the refusals and their exact messages, the order
 * of the window check after the transform, and the stored forms old and new. The two factories
 * build a valid classifier, and a test then changes the part it is about.
 */
#include "Kernel/common/src/LearnedFeature/binclassifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/LearnedFeature/binsymclassifier.h"
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_window_feature.h"
#include "Kernel/common/src/Operator/logitsclop.h"

namespace {

using vlf_test::countingImage;
using vlf_test::err;
using vlf_test::errorOf;
using vlf_test::featureArr;
using vlf_test::formOf;
using vlf_test::pixelFeature;
using vlf_test::readFrom;
using vlf_test::WindowFeature;

class BinClassifierTest : public vlf_test::LearnedFeatureTest {};

// Picks a fixed case whatever the image.
class FixedSwitch : public vcl_Switch {
 public:
  // The case is taken unchecked, so that tests can return indices such as -1 or the collection's
  // size.
  explicit FixedSwitch(int32 caseA) : caseE(caseA) {}
  FixedSwitch(const FixedSwitch& otherA) : ert_RefCounted(), vcl_Switch(otherA), caseE(otherA.caseE) {}
  // The copy carries caseE and belongs to the returned pointer. The tests hand temporaries to
  // switchE, so what is held there has to outlive the object passed in.
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new FixedSwitch(*this));
    return copy;
  }
  using vcl_Switch::process;
  // The using declaration above keeps the base's other process overloads visible, which this
  // override would hide by name.
  int32 process(const eim_Image&, const egp_SpatialGraph&) const override { return caseE; }
  int32 caseE;
};

// The image itself is the patch: a 2 x 2 window, the transform of factor 1
// over the whole image.
vlf_BinClassifier classifier(int32 borderA, const vlf_Feature& featureA, float stageBaseA = 0.0f) {
  // The caller's image has to be at least 2 + 2 x borderA pixels on a side, since the transform
  // adds nothing around it: border 1 needs 4 x 4 and gives nine windows, border 0 needs 2 x 2 and
  // gives one.
  vlf_BinClassifier c;
  c.patchSizeE = vlf_PatchSize(2, 2);
  c.borderE = borderA;
  c.patchTrafoE.assign(vde_DownscaleImageTrafo(1));
  c.featureE.assign(featureA);
  c.stageBaseE = stageBaseA;
  return c;
}

// Mirrors the setup above with two features and no switch. Both features have to report the same
// number of active stages, or process refuses them.
vlf_BinSymClassifier symClassifier(int32 borderA, const vlf_Feature& posA, const vlf_Feature& negA,
                                   float stageBaseA = 0.0f) {
  vlf_BinSymClassifier c;
  c.patchSizeE = vlf_PatchSize(2, 2);
  c.borderE = borderA;
  c.patchTrafoE.assign(vde_DownscaleImageTrafo(1));
  c.posFeatureE.assign(posA);
  c.negFeatureE.assign(negA);
  c.stageBaseE = stageBaseA;
  return c;
}

// Runs a table of damping and averaging cases through both classifiers, then checks the operator,
// the switch and the symmetric difference one at a time.
TEST_F(BinClassifierTest, ScoresAreDampedMeans) {
  struct Case {
    const char* name;
    int32 border;
    // A flat image holds 1 in all pixels, so a feature's confidence equals its factor at each
    // shift; otherwise the pixels count up from 1 row by row.
    bool flat;
    float stageBase;
    WindowFeature feature;
    float expected;
  };
  // The arguments of pixelFeature are the factor on the top-left pixel, the verdict (-1 for
  // rejected), the stage reached and the number of active stages. Damping needs a rejection short
  // of the last active stage. Reaching stage 2 of 3 with base 0 multiplies by 0^1 and leaves 0,
  // while stage 3 of 3 misses none and keeps the plain mean, 54 / 9 = 6.
  const Case cases[] = {
      {"border 0: one evaluation", 0, false, 0.0f, pixelFeature(2.5f, 0, 3, 3), 2.5f},
      // Nine windows of confidence 4 rejected two stages short: 4 x 0.5^2.
      {"damped two stages", 1, true, 0.5f, pixelFeature(4.0f, -1, 1, 3), 1.0f},
      // The nine top-left pixels 1, 2, 3, 5, 6, 7, 9, 10, 11.
      {"mean over the shifts", 1, false, 0.5f, pixelFeature(1.0f, 0, 3, 3), 6.0f},
      {"base 0 drops a window a stage short", 1, false, 0.0f, pixelFeature(1.0f, -1, 2, 3), 0.0f},
      {"rejected at the last stage: undamped", 1, false, 0.0f, pixelFeature(1.0f, -1, 3, 3), 6.0f},
      {"no active stage count: undamped", 1, false, 0.0f, pixelFeature(1.0f, -1, 0, -1), 6.0f},
      {"accepted early: undamped", 1, false, 0.0f, pixelFeature(1.0f, 1, 0, 3), 6.0f},
      // Nine windows of 2e38: the float sum passes the float range, the
      // mean does not.
      {"sum past the float range", 1, true, 0.0f, pixelFeature(2e38f, 0, 3, 3), 2e38f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The side is exactly the bordered patch, so the last shift ends at the image's edge.
    eim_ByteImage image = countingImage(2 + 2 * c.border, c.flat);
    const vlf_BinClassifier bin = classifier(c.border, c.feature, c.stageBase);
    EXPECT_EQ(c.expected, bin.process(image, egp_SpatialGraph()));
    // The symmetric classifier against a feature of confidence 0.
    const vlf_BinSymClassifier sym = symClassifier(c.border, c.feature, pixelFeature(0.0f, 0, 0, c.feature.activeE),
                                                   c.stageBase);
    // The negative feature borrows the case's activeE because unequal stage counts are refused.
    // Its confidence is 0, so the difference equals the positive score and the same expected value
    // holds.
    EXPECT_EQ(c.expected, sym.process(image, egp_SpatialGraph()));
  }

  // The operator maps the mean: 1 / (1 + e^-(2 x 1 - 2)) = 0.5.
  eim_ByteImage flat = countingImage(4, true);
  // This repeats the case damped over two stages, so the operator receives a mean of exactly 1.
  vlf_BinClassifier bin = classifier(1, pixelFeature(4.0f, -1, 1, 3), 0.5f);
  // Factor 2, offset -2 and an output range of 0 to 1: the exponent is zero at mean 1, which gives
  // the middle of the range without rounding.
  bin.confOperatorE.assign(vop_LogitSclOp(2.0f, -2.0f, 0.0f, 1.0f));
  EXPECT_EQ(0.5f, bin.process(flat, egp_SpatialGraph()));

  // A switch picks the feature: case 1 of three.
  bin = classifier(0, pixelFeature(1.0f, 0, 1, 1));
  // The fresh classifier assigned above has no operator, so the logistic curve of the former check
  // no longer maps the score.
  bin.switchE.assign(FixedSwitch(1));
  // The factors 1, 3 and 5 differ so that the score names the element used; the top-left pixel is
  // 1, and index 1 therefore gives 3.
  bin.featureE.assign(featureArr({pixelFeature(1.0f, 0, 1, 1), pixelFeature(3.0f, 0, 1, 1),
                                  pixelFeature(5.0f, 0, 1, 1)}));
  eim_ByteImage counting = countingImage(2);
  EXPECT_EQ(3.0f, bin.process(counting, egp_SpatialGraph()));

  // Symmetric: equal features cancel; damping alike for both: a passed 3.0
  // minus a 2.0 rejected two stages short of 4 at base 0.5 gives 2.5.
  const WindowFeature f = pixelFeature(1.7f, -1, 1, 4);
  // process takes a non-const image reference, so a temporary would not bind; the assignment
  // inside the argument hands over counting itself, already holding the 4 x 4 image.
  EXPECT_EQ(0.0f, symClassifier(1, f, f, 0.5f).process(counting = countingImage(4), egp_SpatialGraph()));
  // With all pixels 1 the two confidences are the plain factors: 3.0 - 2.0 x 0.5^2 = 2.5.
  counting = countingImage(2, true);
  EXPECT_EQ(2.5f, symClassifier(0, pixelFeature(3.0f, 0, 4, 4), pixelFeature(2.0f, -1, 2, 4), 0.5f)
                      .process(counting, egp_SpatialGraph()));
}

// Breaks one part at a time in an otherwise valid classifier and compares the whole message, so a
// changed wording, signature or order of checks shows up here.
TEST_F(BinClassifierTest, ProcessRefusesBeforeAnyWork) {
  // The signature ends in a colon and a line break, as process puts them before each of its
  // messages.
  const std::string sig = "float vlf_BinClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) const:\n";
  // One window-sized feature that passes at its single stage; it serves as the valid part in the
  // cases below.
  const WindowFeature ok = pixelFeature(1.0f, 0, 1, 1);
  struct Case {
    const char* name;
    // Applied to a new classifier of border 1 over a 2 x 2 window, so a case states just what
    // differs from a valid setup.
    std::function<void(vlf_BinClassifier&)> change;
    std::string error;
  };
  // The cases follow the order of the checks in part. The two bound cases would need bordered
  // sides of 2 + 2 x 2048 = 4098 and 4095 + 2 x 1 = 4097. The oversized feature and the small
  // transform output are found after the transform has run: factor 2 turns the 4 x 4 image into 2
  // x 2, where 2 + 2 x 1 = 4 is needed on a side.
  const std::vector<Case> cases = {
      {"no transform", [](vlf_BinClassifier& c) { c.patchTrafoE.release(); }, "patch trafo missing"},
      {"foreign transform", [](vlf_BinClassifier& c) { c.patchTrafoE.assign(vlf_PatchSize()); },
       "invalid patch trafo"},
      {"no feature", [](vlf_BinClassifier& c) { c.featureE.release(); }, "feature missing"},
      {"foreign feature", [](vlf_BinClassifier& c) { c.featureE.assign(vlf_PatchSize()); }, "invalid feature"},
      {"foreign switch", [](vlf_BinClassifier& c) { c.switchE.assign(vlf_PatchSize()); },
       "invalid switch vlf_PatchSize"},
      {"switch without a collection", [](vlf_BinClassifier& c) { c.switchE.assign(FixedSwitch(0)); },
       "invalid feature (ebs_ObjectCollection required when switchE is defined)"},
      {"switch index -1",
       [&](vlf_BinClassifier& c) {
         // A negative index has to be caught before it reaches the collection; the collection
         // itself is valid, so the index is the sole reason to refuse.
         c.switchE.assign(FixedSwitch(-1));
         c.featureE.assign(featureArr({ok, ok}));
       },
       "index -1 out of range"},
      {"switch index = size",
       [&](vlf_BinClassifier& c) {
         // With two elements the highest valid index is 1, so 2 is the first one past the end and
         // tests the upper comparison at its edge.
         c.switchE.assign(FixedSwitch(2));
         c.featureE.assign(featureArr({ok, ok}));
       },
       "index 2 out of range"},
      {"switched element no feature",
       [&](vlf_BinClassifier& c) {
         // Element 0 is a valid feature and element 1 is not. The refusal shows that the element
         // picked by the switch is the one checked.
         c.switchE.assign(FixedSwitch(1));
         ebs_ObjectArr arr = featureArr({ok});
         arr.pushBack(vlf_PatchSize());
         c.featureE.assign(arr);
       },
       "invalid feature"},
      {"negative border", [](vlf_BinClassifier& c) { c.borderE = -1; }, "negative border -1"},
      {"border past the window bound", [](vlf_BinClassifier& c) { c.borderE = 2048; },
       "patch 2 x 2 with border 2048 out of range"},
      {"patch past the window bound", [](vlf_BinClassifier& c) { c.patchSizeE = vlf_PatchSize(2, 4095); },
       "patch 2 x 4095 with border 1 out of range"},
      {"feature larger than the patch", [](vlf_BinClassifier& c) { c.featureE.assign(pixelFeature(1, 0, 1, 1, 3)); },
       "feature (3 x 3) larger than the patch (2 x 2)"},
      {"foreign operator", [](vlf_BinClassifier& c) { c.confOperatorE.assign(vlf_PatchSize()); },
       "invalid conf operator vlf_PatchSize"},
      {"small transform output", [](vlf_BinClassifier& c) { c.patchTrafoE.assign(vde_DownscaleImageTrafo(2)); },
       "patch image 2 x 2 smaller than 4 x 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so that no change carries over to the next one.
    vlf_BinClassifier bin = classifier(1, ok);
    c.change(bin);
    // At 4 x 4 the image suits border 1 exactly, so it causes none of the expected errors itself.
    eim_ByteImage image = countingImage(4);
    EXPECT_EQ(err(sig + c.error), errorOf([&] { bin.process(image, egp_SpatialGraph()); }));
  }
  // The size would fit; the pixel type alone is refused, with the classifier's other parts valid.
  eim_FloatImage gray(4, 4);
  EXPECT_EQ(err(sig + "imageA must be eim_ByteImage"),
            errorOf([&] { classifier(1, ok).process(gray, egp_SpatialGraph()); }));

  const std::string symSig =
      "float vlf_BinSymClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) const:\n";
  struct SymCase {
    const char* name;
    std::function<void(vlf_BinSymClassifier&)> change;
    std::string error;
  };
  // These concern the parts the symmetric classifier has of its own and the border checks it
  // shares. A feature's message says which of the two is at fault, so swapping them in process
  // would fail here.
  const std::vector<SymCase> symCases = {
      {"no positive", [](vlf_BinSymClassifier& c) { c.posFeatureE.release(); }, "positive feature missing"},
      {"no negative", [](vlf_BinSymClassifier& c) { c.negFeatureE.release(); }, "negative feature missing"},
      {"foreign positive", [](vlf_BinSymClassifier& c) { c.posFeatureE.assign(vlf_PatchSize()); },
       "invalid positive feature"},
      {"foreign negative", [](vlf_BinSymClassifier& c) { c.negFeatureE.assign(vlf_PatchSize()); },
       "invalid negative feature"},
      {"5 and 6 active stages", [](vlf_BinSymClassifier& c) {
         // Either feature would do alone. Since one stage base damps both by the stages they
         // missed, differing totals are refused.
         c.posFeatureE.assign(pixelFeature(1, -1, 0, 5));
         c.negFeatureE.assign(pixelFeature(1, -1, 0, 6));
       }, "active stages mismatch"},
      {"negative larger", [](vlf_BinSymClassifier& c) { c.negFeatureE.assign(pixelFeature(1, 0, 1, 1, 3)); },
       "negative feature (3 x 3) larger than the patch (2 x 2)"},
      {"negative border", [](vlf_BinSymClassifier& c) { c.borderE = -2; }, "negative border -2"},
      {"border past the window bound", [](vlf_BinSymClassifier& c) { c.borderE = 2048; },
       "patch 2 x 2 with border 2048 out of range"},
  };
  for (const SymCase& c : symCases) {
    SCOPED_TRACE(c.name);
    vlf_BinSymClassifier sym = symClassifier(1, ok, ok);
    c.change(sym);
    eim_ByteImage image = countingImage(4);
    EXPECT_EQ(err(symSig + c.error), errorOf([&] { sym.process(image, egp_SpatialGraph()); }));
  }
}

// A stored stage base raised to the stages a window missed could take a
// finite confidence past the float range (or to no number): refused with
// the base, the stages and the confidence; a damped value in range is kept.
TEST_F(BinClassifierTest, DampingPastTheFloatRangeIsRefused) {
  // Neither value can be ruled out in a stored float, so both are tried as a stage base.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    // Used by both classifiers, which have to agree on when a base is refused.
    float base;
    WindowFeature feature;
    const char* error;  // nullptr: the damped score
    float score;
  };
  // The exponent is the active stages less the stage reached. 1e20 over 3 stages is 1e60, past the
  // float range, while over 1 stage it gives 2 x 1e20 = 2e20, which fits. Infinity times a
  // confidence of 0 is no number and is refused. With base nan and no stage missed the base is not
  // applied, so the confidence 2 is kept.
  const Case cases[] = {
      {1e20f, pixelFeature(1.0f, -1, 0, 3),
       "stage base 1e+20 over 3 stages takes confidence 1 past the float range", 0},
      {nan, pixelFeature(1.0f, -1, 1, 3),
       "stage base nan over 2 stages takes confidence 1 past the float range", 0},
      {inf, pixelFeature(0.0f, -1, 2, 3),
       "stage base inf over 1 stages takes confidence 0 past the float range", 0},
      {1e20f, pixelFeature(2.0f, -1, 2, 3), nullptr, 2e20f},
      {nan, pixelFeature(2.0f, -1, 3, 3), nullptr, 2.0f},
  };
  const std::string sig = "float vlf_BinClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) const:\n";
  const std::string symSig =
      "float vlf_BinSymClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) const:\n";
  for (const Case& c : cases) {
    // The base tells the cases apart only in part, as two values occur twice; the message compared
    // below gives the stages too.
    SCOPED_TRACE(c.base);
    // Border 0 over a 2 x 2 image leaves one window, so the score is that window's damped value
    // with no averaging.
    eim_ByteImage flat = countingImage(2, true);
    const vlf_BinClassifier bin = classifier(0, c.feature, c.base);
    // The negative feature has verdict 0 and is never damped, so a refusal here comes from the
    // positive one. Its 3 active stages match those of the cases.
    const vlf_BinSymClassifier sym = symClassifier(0, c.feature, pixelFeature(0.0f, 0, 0, 3), c.base);
    // The expected score counts just for the cases without an error, hence the early continue.
    if (c.error == nullptr) {
      EXPECT_EQ(c.score, bin.process(flat, egp_SpatialGraph()));
      EXPECT_EQ(c.score, sym.process(flat, egp_SpatialGraph()));
      continue;
    }
    // Both messages have the same body and differ in the signature of the class that raised them.
    EXPECT_EQ(err(sig + c.error), errorOf([&] { bin.process(flat, egp_SpatialGraph()); }));
    EXPECT_EQ(err(symSig + c.error), errorOf([&] { sym.process(flat, egp_SpatialGraph()); }));
  }
}

// The feature's window is held against the patch the transform made, once it
// is made: a transform's own error comes first, and a transform that hands
// back more than the bordered patch gives a larger window room (the
// symmetric classifier's negative feature alike).
TEST_F(BinClassifierTest, FeatureWindowAgainstTheTransformedPatch) {
  struct Case {
    const char* name;
    // The patch size and border stay at 2 x 2 and 1, so 4 is the exact fit and 5 leaves one pixel
    // to spare.
    int32 imageSide;  // the factor-1 transform hands back the whole image
    int32 transformFactor;
    int32 featureSide;
    // A part is enough because the transform's own error begins with text that is not this
    // classifier's.
    std::string error;  // a part of the error; empty: the score is expected
    float expected;
  };
  // Factor 0 fails in the transform, and its error has to win over the 3 x 3 window, which would
  // not fit either. In the 5 x 5 image the last shift is 2, so a window may be 5 - 2 = 3 wide: 3 x
  // 3 windows fit and 4 x 4 ones do not. The accepted case averages the pixels 1, 2, 3, 6, 7, 8,
  // 11, 12 and 13, giving 63 / 9 = 7.
  const Case cases[] = {
      {"failing transform, feature too large", 4, 0, 3, "factorE (0) must be larger 0", 0.0f},
      // The nine top-left pixels of 3 x 3 windows over the 5 x 5 image.
      {"5 x 5 patch for 3 x 3 windows", 5, 1, 3, "", 7.0f},
      {"5 x 5 patch, 4 x 4 windows", 5, 1, 4, "feature (4 x 4) larger than the patch (3 x 3)", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eim_ByteImage image = countingImage(c.imageSide);
    vlf_BinClassifier bin = classifier(1, pixelFeature(1.0f, 0, 1, 1, c.featureSide));
    bin.patchTrafoE.assign(vde_DownscaleImageTrafo(c.transformFactor));
    // The positive feature gives 0 and the negative one -1 times the pixel, so the difference is
    // the pixel itself and matches the other classifier's score. The window under test thus sits
    // on the negative side.
    vlf_BinSymClassifier sym =
        symClassifier(1, pixelFeature(0.0f, 0, 1, 1), pixelFeature(-1.0f, 0, 1, 1, c.featureSide));
    sym.patchTrafoE.assign(vde_DownscaleImageTrafo(c.transformFactor));
    // Starts at a value no case expects, so a score that was never assigned cannot pass for a
    // result.
    float score = -1.0f;
    float symScore = -1.0f;
    const std::string error = errorOf([&] { score = bin.process(image, egp_SpatialGraph()); });
    const std::string symError = errorOf([&] { symScore = sym.process(image, egp_SpatialGraph()); });
    // errorOf returns the text "(no error)" when nothing is thrown. Comparing it first makes an
    // unexpected error print its message.
    if (c.error.empty()) {
      EXPECT_EQ("(no error)", error);
      EXPECT_EQ(c.expected, score);
      EXPECT_EQ("(no error)", symError);
      EXPECT_EQ(c.expected, symScore);
    } else {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
      // rfind at position 0 tests for a prefix. Messages about the feature gain the word
      // "negative" in the symmetric classifier; the transform's own error is the same in both.
      const std::string symPart = c.error.rfind("feature ", 0) == 0 ? "negative " + c.error : c.error;
      EXPECT_NE(std::string::npos, symError.find(symPart)) << symError;
    }
  }
}

// A stored classifier (found by fuzzing) over a tree whose root judges a
// 24 x 20 window, the classifier's patch, while its positive child's
// cascade is led by a rectangle feature 16384020 rows high: the walk read
// its atoms below the bordered patch's integral tables. Refused as it is
// read.
TEST_F(BinClassifierTest, StoredTreeWithAChildLargerThanItsWindowIsRefused) {
  // One binary stream: the adjacent literals are joined into a single array, and where the source
  // lines break has no meaning for the data.
  static const char kStored[] =
      "\x00\x00\x12\x50\x42\x00\x66\x00\x00\x00\x00\x00\x00\x05\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00"
      "\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x15\x50\x42\x00\x68\x00\x00"
      "\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0e\x70\x00\x00\x65\x00\x00\x00\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00"
      "\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x80\x3f\x02\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x00\x00\x00\x41"
      "\x00\x00\x00\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x01\x00\x00\x00\x00\x00\x00\x80\x00\x00\x80\x41\x00"
      "\x00\x00\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x17\x00"
      "\x00\x00\x00\x00\x01\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x12\xf0\x41\x00\x64\x00\x00\x00\x00\x00\x00\x00"
      "\x01\x00\x00\x00\xf9\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x19\x50"
      "\x42\x00\x64\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x18\x50\x42\x00\x64\x00\x00\x00\x00\x00\x17\x00\x00"
      "\x00\x01\x00\x00\x04\x50\x42\x00\x64\x00\x00\x00\x00\x00\x16\x00\x00\x00\x01\x00\x00\x00\x00\x00\x17\x00\x00\x00"
      "\x01\x00\x00\x09\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7\x23\x3c\x00\x00\x0d\x00\x00"
      "\x00\x01\x00\x00\x00\x01\x00\x00\x00\x07\x00\x00\x00\x01\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x07\x00\x00\x00\x01"
      "\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f\x00\x00\x80\xbf\x01\x00\x00\x00\x00\x01\x06"
      "\x04\x62\x59\xcd\xcc\x4c\x42\x00\x00\x20\x40\x0b\x17\x27\x37\x32\x3d\x3e\x42\x44\x52\x53\x63\x64\x73\x7c\x12\xe4"
      "\x63\xad\x37\x12\x34\x9e\xe4\x43\xce\xa8\xf6\xf7\x3a\x63\x09\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x17\x00\x00"
      "\x00\x01\x00\x00\x18\x50\x42\x00\x64\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x04\x50\x42\x00\x64\x00\x00"
      "\x00\x00\x00\x16\x00\x00\x00\x03\x00\x00\x00\x00\x00\x17\x00\x00\x00\x01\x00\x00\x07\x50\x42\x00\x64\x00\x00\x00"
      "\x18\x00\x00\x00\x14\x00\xfa\x00\x89\x88\x08\x3b\x0a\xd7\xa3\x3b\x00\x00\x0d\x00\x00\x00\x02\x00\x00\x00\x02\x00"
      "\x03\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x00\x00\x00\x00\x07\x00\x00\x00\x02\x00"
      "\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f\x00\x00\x80\xbf\x02\x00\x00\x00"
      "\x00\x02\x0c\x02\x0e\x98\xdd\x93\x06\x5e\x00\x50\xa8\xf1\xcc\xf3\xcb\x9b\xc7\x3f\xe5\xa5\xd7\x57\x17\x9f\xef\x09"
      "\x01\x00\x0b\x0a\x08\x60\xb1\xbf\x05\x24\x00\xe6\xc2\xa5\xd8\xae\x0c\xad\x61\xd5\xf2\x64\xae\xd8\x9f\xea\x43\x09"
      "\x0a\x06\x05\x06\x07\xa0\x4e\xc0\x0b\x51\x00\xd9\x04\x3c\xe4\xd7\x54\xed\x9f\x33\xa4\x18\xce\x19\xe5\xa9\x9d\x09"
      "\x03\x01\x06\x05\x0e\x20\x53\x05\x08\x82\x00\x60\x29\xda\xf2\xba\x39\xf9\xa5\xf8\xc4\xc5\xbd\x21\x1d\x53\xe0\x09"
      "\x02\x08\x0b\x07\x0b\xf0\x51\xb8\x05\x0b\x00\xc4\xce\xbe\xfd\x2d\x22\x32\xc8\xf9\x02\x64\xc9\xec\xcb\xb6\xd9\x09"
      "\x00\x00\x17\x00\x00\x00\x01\x00\x00\x09\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7\x23"
      "\x3c\x00\x00\x0d\x00\x00\x00\x02\x00\x00\x00\x03\x00\x01\x00\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00"
      "\xbf\x00\x00\x80\xbf\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42"
      "\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70"
      "\x41\x00\x00\x80\x3f\x00\x00\x80\xbf\x02\x00\x00\x00\x03\x02\x02\x01\xe7\xa4\xcd\xcc\x4c\x42\x00\x00\x20\x40\x04"
      "\x14\x18\x20\x28\x36\x3b\x45\x4e\x50\x5d\x66\x6a\x72\x7f\xf0\xb6\x5a\x9d\xa3\x03\x9c\x23\x30\x34\x9a\x9b\x9a\xbd"
      "\xdd\xbf\x09\x02\x01\x04\x04\x41\xef\xcd\xcc\x4c\x42\x00\x00\x20\x40\x03\x0e\x17\x1b\x28\x2f\x39\x45\x4e\x5c\x60"
      "\x61\x67\x69\x6b\xc8\xbe\x30\x41\xed\x2a\xf0\x2e\xa8\xab\x9c\xa9\x21\xae\x53\x4f\x09\x00\x00\x06\x03\xd2\xdb\xcd"
      "\xcc\x4c\x42\x00\x00\x20\x40\x07\x16\x1a\x23\x26\x2b\x33\x43\x53\x5a\x62\x63\x68\x68\x73\xa5\x2b\x5e\xe2\xfa\xb6"
      "\x1e\xba\x4f\x9f\xd5\x4e\xa3\x4b\xa1\x34\x09\x02\x00\x04\x05\x0e\x58\xcd\xcc\x4c\x42\x00\x00\x20\x40\x0a\x18\x26"
      "\x2d\x39\x3b\x4b\x4e\x5e\x64\x65\x65\x6c\x7a\x7b\xdb\x06\x9f\xd0\x64\xdc\xe8\x3a\x65\xf0\xb6\x19\x4a\xfa\xd4\xca"
      "\x09\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0b\x50\x42\x00\x64\x00\x00\x00\x18\x00\x00\x00\x14\x00\x00\x00\x0a\xd7"
      "\x23\x3c\x04\x00\x00\x00\x00\x00\x0d\x00\x00\x00\x02\x00\x00\x00\x02\x00\x02\x00\x00\x00\x07\x00\x00\x00\x02\x00"
      "\x00\x00\xca\xf2\x49\x71\xca\xf2\x49\x71\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x80\xbf\x00\x00\x00\xc0"
      "\x00\x00\x07\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x00\x3f\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x20\x41\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x70\x41\x00\x00\x80\x3f"
      "\x00\x00\x80\xbf\x02\x00\x00\x00\x08\x08\x04\x02\x0c\x40\x6e\x0c\x00\x00\x00\x43\x00\x00\x00\x80\x01\x10\x12\x17"
      "\x1b\x2a\x33\x44\x50\x5c\x62\x6e\x70\x7d\x82\xf8\x0b\xb4\xd2\x4f\xa8\xa3\xd5\x1a\xcf\x01\xa1\x0c\xe3\xe9\xe3\x09"
      "\x08\x00\x01\x05\xf2\xfb\x7d\x02\x00\x00\x00\x43\x00\x00\x00\x80\x04\x11\x1a\x2a\x2e\x3d\x42\x4b\x52\x5e\x66\x71"
      "\x72\x72\x7e\x3a\xc7\x3c\xe9\x4e\x64\xae\x1a\x4a\x59\xf2\x3e\x08\x0b\xa4\x13\x09\x04\x05\x05\x03\xdc\xec\x74\x08"
      "\x00\x00\x00\x43\x00\x00\x00\x80\x0f\x16\x17\x21\x28\x39\x40\x42\x53\x63\x6e\x7f\x8b\x8d\x9a\x06\xb0\x03\x4d\x07"
      "\xfe\x4b\x64\x46\x14\xc2\xc5\x22\x9c\xbb\x06\x09\x08\x06\x03\x02\x9f\x4a\x59\x1a\x00\x00\x00\x43\x00\x00\x00\x80"
      "\x08\x15\x22\x23\x33\x41\x4e\x5b\x68\x6d\x76\x79\x84\x8d\x97\x47\xf2\x2e\x20\x29\xf5\xc8\x0b\x14\x47\x44\xc4\xc5"
      "\xfe\x06\x9d\x09\x03\x00\x00\x00\x00\x00\x00\x3f\x00\x00\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00"
      "\x17\x00\x00\x00\x01\x00\x00\x18\x50\x42\x00\x64\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x17\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x0c\x50\x42\x00\x64\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\xbf\x00\x00"
      "\x00\x00\x00\x00\x17\x00\x00\x00\x00";
  vlf_BinClassifier c;
  // The length comes from sizeof because the data holds zero bytes, the very first one included,
  // so a string built without a length would be empty. One is taken off for the terminator the
  // literal adds. The error names vlf_Branch::read, which shows that reading itself fails and
  // process is never reached.
  EXPECT_EQ(errorOf([&] { readFrom(c, std::string(kStored, sizeof(kStored) - 1), esm_IO_BINARY); }),
            err("esm_InStream& vlf_Branch::read( esm_InStream& inA ):\nthe positive child's feature "
                "(24 x 16384020) is larger than the branch's feature (24 x 20)"));
}

// Pins the current binary layout and text keys of both classifiers, then reads the 1.00 form, text
// without a switch line, and finally checks equality and assignment across the two classes.
TEST_F(BinClassifierTest, StoredFormsAndOlderVersions) {
  // Every field but the switch is set away from its default, so a field that was skipped or
  // swapped changes the bytes.
  vlf_BinClassifier bin;
  bin.tagE = "male";
  bin.patchSizeE = vlf_PatchSize(24, 20);
  bin.borderE = 2;
  bin.patchTrafoE.assign(vlf_PatchImageTrafo());
  bin.featureE.assign(vlf_Sequence());
  bin.stageBaseE = 0.25f;
  bin.confOperatorE.assign(vop_LogitSclOp(2, 1, 0, 1));
  // The expected bytes are put together by hand in stored order: class id, version, then the
  // fields without keys. The parts write themselves, so this fixes the order of the fields and not
  // the inner layout of the parts.
  esm_OutMemStream expected(esm_IO_BINARY);
  bin.classId().write(expected);
  expected.write(int32(102));
  expected << bin.tagE;
  bin.patchSizeE.write(expected);
  expected.write(int32(2));
  // An empty switch is written as well. The reader of version 102 takes a switch field without
  // asking whether one is there, so leaving it out would shift all that follows.
  bin.switchE.write(expected);
  bin.patchTrafoE.write(expected);
  bin.featureE.write(expected);
  expected.write(0.25f);
  bin.confOperatorE.write(expected);
  EXPECT_EQ(fa_test::bytesOf(expected), formOf(bin, esm_IO_BINARY));

  // The border, transform, negative feature and operator stay at their defaults, which checks that
  // empty references take their place in the stream too.
  vlf_BinSymClassifier sym;
  sym.tagE = "t";
  sym.posFeatureE.assign(vlf_Sequence());
  sym.stageBaseE = 0.5f;
  esm_OutMemStream expectedSym(esm_IO_BINARY);
  sym.classId().write(expectedSym);
  // The symmetric form stands at 101 and has no switch field, so its border is followed directly
  // by the transform.
  expectedSym.write(int32(101));
  expectedSym << sym.tagE;
  sym.patchSizeE.write(expectedSym);
  expectedSym.write(int32(0));
  sym.patchTrafoE.write(expectedSym);
  sym.posFeatureE.write(expectedSym);
  sym.negFeatureE.write(expectedSym);
  expectedSym.write(0.5f);
  sym.confOperatorE.write(expectedSym);
  EXPECT_EQ(fa_test::bytesOf(expectedSym), formOf(sym, esm_IO_BINARY));

  // Text keys in order, padded to 17 (binary) and 16 (symmetric, but the tag).
  const struct {
    // The text is the whole stored form; the keys are the line beginnings that have to occur in
    // it, in the order listed, with the padding as part of the match.
    std::string text;
    std::vector<const char*> keys;
  } texts[] = {
      {formOf(bin),
       {"tag =            \"male\"", "patch size =     ", "border =         2", "feature switch = ebs_ObjectRef to NULL",
        "patch trafo =    ", "feature =        ", "stage base =     0.25", "conf operator =  "}},
      {formOf(sym),
       {"tag = \"t\"", "patch size =    ", "border =        0", "patch trafo =   ebs_ObjectRef to NULL",
        "pos feature =   ", "neg feature =   ebs_ObjectRef to NULL", "stage base =    0.5", "conf operator = "}},
  };
  for (const auto& t : texts) {
    size_t at = 0;
    for (const char* key : t.keys) {
      // The leading line break ties a key to the start of a line, so that the same words inside a
      // nested object's line do not count.
      const size_t found = t.text.find(std::string("\n") + key, at);
      // This has to stop the test: a failed search returns npos, and npos + 1 wraps to 0, so the
      // next search would start over from the beginning.
      ASSERT_NE(std::string::npos, found) << key << "\n" << t.text;
      // Moves past the line break just matched, so the next key has to come later in the text.
      at = found + 1;
    }
  }

  // Version 1.00: a patch image transform and a logistic operator; the
  // binary classifier's offset is one lower (2.0, 0.5 -> -0.5), the
  // symmetric one's kept.
  egp_SpatialGraph graph;
  // One node makes the graph distinguishable from an empty one when it is looked up in the
  // transform that was read.
  graph.appendNode();
  // A factor that is not finite, or an offset that is no number, would
  // build an operator that maps every confidence (or that of 0) to no
  // number: refused.
  struct Conf {
    float factor, offset;
    const char* error;
  };
  // The messages quote the factor and offset as stored: the binary classifier also reports 0.5,
  // not the -0.5 its operator would receive.
  const Conf confs[] = {{2.0f, 0.5f, nullptr},
                        {INFINITY, 0.5f, "conf factor inf and offset 0.5"},
                        {NAN, 0.5f, "conf factor nan and offset 0.5"},
                        {2.0f, NAN, "conf factor 2 and offset nan"}};
  // Four pairs in two stream types for two classes make 16 streams, written field by field, as the
  // classifiers themselves write just the current form.
  for (const Conf& conf : confs) {
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      for (bool symmetric : {false, true}) {
        SCOPED_TRACE(std::string(symmetric ? "symmetric " : "binary ") + (conf.error ? conf.error : ""));
        esm_OutMemStream out(type);
        const ebs_ClassId& cid = vlf_classIdOf(symmetric ? vlf_CID_BinSymClassifier : vlf_CID_BinClassifier);
        const bool text = type == esm_IO_ASCII;
        // Keys and line ends belong to the text form. The two helpers do nothing in binary, so one
        // sequence of writes below serves both forms.
        auto key = [&](const char* keyA) {
          if (text) out.write(keyA);
        };
        auto line = [&] {
          if (text) out.newLine();
        };
        cid.write(out);
        // The comma joins the two calls into one statement, which the else needs in order to
        // follow without braces. Text spells the version 1.00, binary stores it as the integer
        // 100.
        if (text) out.write(" 1.00"), out.newLine();
        else out.write(int32(100));
        // The comma operator runs its operands from left to right, so key, value and line end are
        // written in that order.
        key("tag = "), out << ebs_String("old"), line();
        key("patch size = "), vlf_PatchSize(8, 6).write(out), line();
        key("border = "), out.write(int32(1)), line();
        // The graph and distance stand where later versions store the patch transform; the reader
        // builds one from them.
        key("ref graph = "), ebs_ObjectRef(graph).write(out), line();
        key("ref distance = "), out.write(12.5f), line();
        key(symmetric ? "pos feature = " : "feature = "), ebs_ObjectRef(vlf_Sequence()).write(out), line();
        // The negative feature is left empty; reading accepts that, although process would refuse
        // it.
        if (symmetric) key("neg feature = "), ebs_ObjectRef().write(out), line();
        key("stage base = "), out.write(0.75f), line();
        // Factor and offset take the place of the operator, and the reader turns them into a
        // logistic one.
        key("conf factor = "), out.write(conf.factor), line();
        key("conf offset = "), out.write(conf.offset), line();
        const std::string bytes = fa_test::bytesOf(out);
        // The refusal is raised by the classifier's own read, so the message begins with the name
        // of the class under test.
        if (conf.error != nullptr) {
          vlf_BinClassifier bin;
          vlf_BinSymClassifier sym;
          EXPECT_EQ(err(std::string("esm_InStream& ") + cid.name + "::read( esm_InStream& inA ):\n" + conf.error +
                        " give confidences that are not finite"),
                    errorOf([&] { symmetric ? readFrom(sym, bytes, type) : readFrom(bin, bytes, type); }));
          continue;
        }
        // Both pointers aim at members of oldBin or oldSym, so the checks after the branch serve
        // either class. They hold within this pass of the loop, as long as those objects do.
        const ebs_ObjectRef* trafoRef;
        const ebs_ObjectRef* opRef;
        vlf_BinClassifier oldBin;
        vlf_BinSymClassifier oldSym;
        if (symmetric) {
          readFrom(oldSym, bytes, type);
          trafoRef = &oldSym.patchTrafoE, opRef = &oldSym.confOperatorE;
          EXPECT_EQ(std::string("old"), oldSym.classTag());
          EXPECT_EQ(0.75f, oldSym.stageBaseE);
        } else {
          readFrom(oldBin, bytes, type);
          trafoRef = &oldBin.patchTrafoE, opRef = &oldBin.confOperatorE;
          EXPECT_EQ(std::string("old"), oldBin.classTag());
          EXPECT_EQ(1, oldBin.borderE);
          // The old form has no switch, so the default empty one has to remain.
          EXPECT_TRUE(oldBin.switchE.isNull());
        }
        // The cast is unchecked and relies on read having built exactly this class; with another
        // operator there the checks below would mean nothing.
        const vop_LogitSclOp& op = static_cast<const vop_LogitSclOp&>(*opRef->get());
        EXPECT_EQ(2.0f, op.factor());
        // For the binary classifier 0.5 is lowered by the 1 its read passes on, giving -0.5; the
        // symmetric one keeps 0.5.
        EXPECT_EQ(symmetric ? 0.5f : -0.5f, op.offset());
        EXPECT_EQ(0.0f, op.minOut());
        EXPECT_EQ(1.0f, op.maxOut());
        const vlf_PatchImageTrafo& trafo = static_cast<const vlf_PatchImageTrafo&>(*trafoRef->get());
        EXPECT_EQ(1, static_cast<const egp_SpatialGraph&>(*trafo.refGraphE.get()).numberOfNodes());
        // The old stream holds no value for these three, so the reader has to leave them at what
        // is checked here.
        EXPECT_FALSE(trafo.fullWarpE);
        EXPECT_EQ(-1, trafo.widthE);
        EXPECT_EQ(-1, trafo.heightE);
        // The single stored distance becomes a reference distance between the nodes 0 and 1.
        EXPECT_EQ(0, trafo.refDistanceE.id1);
        EXPECT_EQ(1, trafo.refDistanceE.id2);
        EXPECT_EQ(12.5f, trafo.refDistanceE.value);
      }
    }
  }

  // Text without a switch line leaves the switch; a binary 1.01 too.
  std::string noSwitch = formOf(bin);
  const size_t cut = noSwitch.find("feature switch =");
  // The erased length runs to the line break and includes it, so no blank line remains. The field
  // takes up one line because bin holds no switch.
  noSwitch.erase(cut, noSwitch.find('\n', cut) + 1 - cut);
  vlf_BinClassifier kept;
  // A switch is set beforehand, because from an empty one the test could not tell a field left
  // alone from one that was reset.
  kept.switchE.assign(FixedSwitch(0));
  readFrom(kept, noSwitch);
  EXPECT_FALSE(kept.switchE.isNull());
  EXPECT_EQ(std::string("male"), kept.classTag());

  // Equality by family; assignment across the two classes refused.
  EXPECT_TRUE(bin == static_cast<const ebs_Object&>(sym));
  // Goes in through the overload for any object, which checks the class before it touches a
  // member.
  EXPECT_EQ(err("ebs_Object& vlf_BinClassifier::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_BinSymClassifier&' into 'vlf_BinClassifier&'"),
            errorOf([&] { bin = static_cast<const ebs_Object&>(sym); }));
  // Goes in through the overload for binary classifiers, yet the message names the one for any
  // object, as the first hands the work on to the second.
  EXPECT_EQ(err("ebs_Object& vlf_BinSymClassifier::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'vlf_BinClassifier&' into 'vlf_BinSymClassifier&'"),
            errorOf([&] { sym = static_cast<const vcl_BinClassifier&>(bin); }));
  // The tag set at the start is still there, so the refused assignment did not overwrite it.
  EXPECT_EQ(std::string("male"), bin.classTag());
}

}  // namespace
