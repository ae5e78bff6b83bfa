// Every class the pose-feature library's factory creates: created by class
// id, filled, written and read back through the generic reader in text and
// binary form, written again to the same bytes; then hostile mutations of
// those streams through the same reader. A class joins by getting a filler
// here. Filled objects with a foreign class in one reference are refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Basic/shortarr.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/eigenshapemap.h"
#include "Kernel/common/src/PoseFeature/fourierfeature.h"
#include "Kernel/common/src/PoseFeature/glpfeature.h"
#include "Kernel/common/src/PoseFeature/localdetector.h"
#include "Kernel/common/src/PoseFeature/localscanner.h"
#include "Kernel/common/src/PoseFeature/logisticfeature.h"
#include "Kernel/common/src/PoseFeature/ndpfeature.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"
#include "Kernel/common/src/PoseFeature/posefeature.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/PoseFeature/pyramidsatdetector.h"
#include "Kernel/common/src/PoseFeature/pyramidsatfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/rollestimator.h"
#include "Kernel/common/src/PoseFeature/sample.h"
#include "Kernel/common/src/PoseFeature/satdetector.h"
#include "Kernel/common/src/PoseFeature/satfeature.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/PoseFeature/scandetector.h"
#include "Kernel/common/src/PoseFeature/scanner.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/PoseFeature/sequence.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

// Runs the library's objects through a table that maps a class id to a filler, a function that
// casts a freshly created object to its real class and gives its fields values. One test hands
// slices of that table to the shared round-trip helper, one call for a range of class ids. The
// other fills an object from the same table, puts an ebs_ShortArr into one of its references and
// expects an error from writing, reading or first use. Larger fillers build on smaller ones, so a
// change to fillRect also changes many composite objects in both tests.
class PoseFeatureRoundTrip : public vpf_test::PoseFeatureTest {};

// The cast is unchecked, here and in the other fillers: the object must have been created under
// the class id that the table pairs with the filler. fillRect is also called directly on local
// rect features that become parts of larger objects.
void fillRect(ebs_Object& o) {
         vpf_RectFeature& f = static_cast<vpf_RectFeature&>(o);
         f.setup(3, 2, 2);
         ebs_ShortArr idx(8);
         // Four indices go with one weight, so 8 indices need the 2 weights below. In a grid 4
         // wide, 0, 3, 8, 11 are the corners of a rectangle of 3 x 2 cells, and 5, 6, 9, 10 those
         // of a single cell.
         const int16 corners[8] = {0, 3, 8, 11, 5, 6, 9, 10};
         for (int32 i = 0; i < 8; ++i) idx[i] = corners[i];
         ebs_FloatArr wgt = vpf_test::floats(2), act = vpf_test::floats(2);
         wgt[0] = 0.25f, wgt[1] = -1.5f, act[0] = -0.75f, act[1] = 1.0f / 3.0f;
         f.add(2, idx, wgt, act, 0.5f);
         // An entry with no indices and no weights, so that empty arrays inside a feature are
         // stored and read back too. It still brings its two activities and a threshold.
         f.add(0, ebs_ShortArr(), ebs_FloatArr(), act, -2.0f);
         f.rejArrE.size(2);
         f.rejArrE[0] = -1e30f, f.rejArrE[1] = 0.125f;
         f.prpTrnFnrE = 0.0625f;
}

void fillPyramid(ebs_Object& o) {
  vpf_PyramidSatFeature& p = static_cast<vpf_PyramidSatFeature&>(o);
  vpf_RectFeature rect;
  fillRect(rect);
  ebs_ObjectArr main;
  // Two main features, so the pose, graph and weight lists filled below get two entries as well.
  // Change these counts together.
  main.size(2);
  main.set(0, rect);
  main.set(1, rect);
  p.mainFeatureRefE.assign(main);
  p.preFeatureRefE.assign(rect);
  p.preScanStrideE = 3, p.preScanActivityE = 0.5f;
  egp_SpatialGraph g;
  g.numberOfNodes(1);
  g.node(0).position = ets_Float3DVec(0.5f, 1.0f, 0.0f);
  p.mainPoseListE.pushBack(ets_Float3DVec(10.0f, -20.0f, 30.0f));
  p.mainPoseListE.pushBack(ets_Float3DVec(0.0f, 5.0f, 0.0f));
  p.mainGraphListE.pushBack(g).pushBack(g);
  p.mainWeightArrE = vpf_test::floats(2);
  p.mainWeightArrE[0] = 0.75f, p.mainWeightArrE[1] = 1.25f;
  // Comes last because the fields above have to be in place before the feature prepares itself
  // from them.
  p.init();
}

// Both summed-area-table detectors store the same fields.
void fillDetector(vpf_SatDetectorData& dA) {
  // Works on the data type both detectors convert to, so one body serves two table entries.
  // patchHeightE is not set here; the single-channel case in the second test sets it itself.
  vpf_RectFeature rect;
  fillRect(rect);
  ebs_ObjectArr channels;
  channels.size(2);
  channels.set(0, rect);
  channels.set(1, rect);
  dA.featureE.assign(channels);
  dA.patchWidthE = 5, dA.minDefScaleE = 1.5f, dA.maxDefScaleE = 7.0f, dA.scaleStepE = 1.125f;
  dA.overlapThrE = 0.5f, dA.borderWidthE = 3, dA.borderHeightE = 4, dA.refId1E = 2, dA.refId2E = 9;
  dA.hitLimitE = 2, dA.compactFeaturesE = true, dA.minContrastE = 1.5f;
  egp_SpatialGraph g;
  g.numberOfNodes(2);
  // The id equals refId2E, so the second reference id names a node that is in the graph.
  g.node(1).id = 9;
  g.node(1).position = ets_Float3DVec(4.0f, 0.5f, 0.0f);
  dA.refGraphE.assign(g);
}

const fa_test::Fillers& fillers() {
  // Built on the first call and shared by both tests afterwards. The fillers capture nothing and
  // write only to the object they are given, so their order in the table does not matter.
  static const fa_test::Fillers table = {
      {vpf_CID_RectFeature, fillRect},
      {vpf_CID_RollEstimator, [](ebs_Object& o) {
         vpf_RectFeature rect;
         fillRect(rect);
         vpf_RollEstimator& e = static_cast<vpf_RollEstimator&>(o);
         e.featureArrE.size(2);
         e.featureArrE.set(0, rect);
         // Changed between the two set calls, so element 1 is set from a different threshold than
         // element 0. Moving this line up would set both from the same values.
         rect.thrArrE[0] = 0.75f;
         e.featureArrE.set(1, rect);
       }},
      {vpf_CID_Sequence, [](ebs_Object& o) {
         vpf_Sequence& q = static_cast<vpf_Sequence&>(o);
         vpf_RectFeature rect;
         fillRect(rect);
         q.add(rect);
         q.add(rect);
         // One acceptance threshold but two rejection thresholds for the two features added: the
         // arrays differ in length and have to keep their own sizes.
         q.accThrArrE = vpf_test::floats(1);
         q.accThrArrE[0] = 2.5f;
         q.rejThrArrE = vpf_test::floats(2);
         q.rejThrArrE[1] = -0.75f;
         q.normalizedOutputE = true;
       }},
      {vpf_CID_Sample, [](ebs_Object& o) {
         vpf_Sample& s = static_cast<vpf_Sample&>(o);
         const uint8 bytes[6] = {3, 1, 4, 1, 5, 9};
         // Rows are 3 apart and 3 wide, so the six bytes are read without gaps. Their sum is 23
         // and their sum of squares 133, which gives a mean of about 3.833, a variance of 22.167 -
         // 14.694 = 7.472 and an inverse deviation of about 0.366. These statistics are stored
         // next to the bytes.
         s.assign(bytes, 3, 3, 2);
       }},
      {vpf_CID_SatFeature, [](ebs_Object& o) {
         vpf_SatFeature& f = static_cast<vpf_SatFeature&>(o);
         vpf_RectFeature rect;
         fillRect(rect);
         ebs_ObjectArr roll;
         roll.size(2);
         roll.set(0, rect);
         roll.set(1, rect);
         f.mainFeatureRefE.assign(roll);
         f.preFeatureRefE.assign(roll);
         f.preScanStrideE = 2, f.preScanActivityE = -0.25f;
         egp_SpatialGraph g;
         g.numberOfNodes(2);
         g.node(1).id = 240, g.node(1).position = ets_Float3DVec(1.5f, 2.0f, 0.0f);
         f.graphRefE.assign(g);
         vpf_RollEstimator e;
         e.featureArrE.size(1);
         e.featureArrE.set(0, rect);
         f.rollEstimatorRefE.assign(e);
       }},
      {vpf_CID_PyramidSatFeature, fillPyramid},
      {vpf_CID_SatDetector, [](ebs_Object& o) { fillDetector(static_cast<vpf_SatDetector&>(o)); }},
      {vpf_CID_PyramidSatDetector, [](ebs_Object& o) { fillDetector(static_cast<vpf_PyramidSatDetector&>(o)); }},
      {vpf_CID_LogisticFeature, [](ebs_Object& o) {
         ets_FloatVec w;
         w.size(6);
         // Gives -1, -0.5, 1, 3.5, 7 and 11.5, all exact as floats. The six weights match the 3 x
         // 2 passed to create.
         for (int32 i = 0; i < 6; ++i) w[i] = 0.5f * static_cast<float>(i * i) - 1.0f;
         static_cast<vpf_LogisticFeature&>(o).create(w, 0.25f, 3, 2, 1.5f);
       }},
      {vpf_CID_FourierFeature, [](ebs_Object& o) {
         vpf_FourierFeature& f = static_cast<vpf_FourierFeature&>(o);
         f.setSize(8, 8, 2);
         // Two activities, matching the last argument of setSize. The same array serves both
         // coefficients.
         ebs_FloatArr act = vpf_test::floats(2);
         act[0] = -0.5f, act[1] = 0.75f;
         f.setCoefficient(5, 0.125f, 3.0f, act);
         f.setCoefficient(31, -1.0f, 0.5f, act);
       }},
      {vpf_CID_GlpFeature, [](ebs_Object& o) {
         vpf_GlpFeature& f = static_cast<vpf_GlpFeature&>(o);
         f.setSize(5, 4, 2, 3, 3);
         ebs_FloatArr p = vpf_test::floats(6), act = vpf_test::floats(3);
         // Gives 0, 1, 2, 3, 0, 1. Both patches get this array and differ in their first argument
         // and their two factors.
         for (int32 k = 0; k < 6; ++k) p[k] = static_cast<float>(k % 4);
         act[0] = -1.0f, act[1] = 0.5f, act[2] = 2.0f;
         f.addPatch(6, p, 1.5f, 0.25f, act);
         f.addPatch(3, p, -0.5f, 1.0f, act);
       }},
      {vpf_CID_PixelFeature, [](ebs_Object& o) {
         vpf_PixelFeature& f = static_cast<vpf_PixelFeature&>(o);
         f.setup(2, 3);
         // setup(2, 3) leaves six entries to fill. The first value runs from -0.3 to 0.325 in
         // steps of 0.125, and since 0.3 has no exact float, rounded values go through the text
         // form as well. The second value cycles through 0, 1, 2.
         for (int32 k = 0; k < 6; ++k) f.set(k, 0.125f * static_cast<float>(k) - 0.3f, static_cast<float>(k % 3));
       }},
      {vpf_CID_NdpFeature, [](ebs_Object& o) {
         vpf_NdpFeature& f = static_cast<vpf_NdpFeature&>(o);
         f.create(3, 1, 2, -0.5f, 2.0f);
         ebs_FloatArr w = vpf_test::floats(2);
         w[0] = 1.5f, w[1] = -2.25f;
         // Sets weights at index 2 alone; the rest stay as create left them.
         f.setPixelWeights(2, w);
       }},
      {vpf_CID_PoseFeature, [](ebs_Object& o) {
         vpf_PoseFeature& f = static_cast<vpf_PoseFeature&>(o);
         vpf_PyramidSatFeature p;
         fillPyramid(p);
         f.pyramidFeatureList.pushBack(p).pushBack(p);
         f.refId1E = 3, f.refId2E = 45, f.hitLimitE = 7, f.mirrorXFlagE = true, f.refDistanceScaleFactorE = 0.5f;
         f.refGraphE.numberOfNodes(2);
         f.refGraphE.node(1).id = 45;
         // Left at its defaults, so the reference holds an estimator without features, which
         // differs from a reference that holds nothing.
         vpf_RollEstimator e;
         f.rollEstimatorRefE.assign(e);
       }},
      {vpf_CID_EigenShapeMap, [](ebs_Object& o) {
         vpf_EigenShapeMap& m = static_cast<vpf_EigenShapeMap&>(o);
         m.refGraphE.numberOfNodes(2);
         m.refGraphE.node(1).id = 4;
         m.refGraphE.node(1).position = ets_Float3DVec(3.0f, -1.5f, 0.0f);
         // The sizes belong together: two graph nodes, four averages and a matrix with four rows.
         // subDimE is 2, below the three columns, so it has to be stored as a value of its own.
         m.avgE.size(4);
         m.avgE.fill(0.25f);
         m.eigenMatE.size(4, 3);
         m.eigenMatE.fill(-0.5f);
         m.subDimE = 2;
       }},
      {vpf_CID_LocalDetector, [](ebs_Object& o) {
         vpf_LocalDetector& d = static_cast<vpf_LocalDetector&>(o);
         d.patchWidthE = 5, d.patchHeightE = 6, d.scanWidthE = 7, d.scanHeightE = 3;
         d.interpolatedWarpingE = false, d.warpScaleThresholdE = 1.5f, d.outlierDistanceE = 2.5f;
         d.resetUndetectedPositionsE = d.keepInputNodesE = d.weightedPositionE = d.compactFeaturesE = true;
         d.minContrastE = 1.25f, d.refPoseE = ets_Float3DVec(10.0f, -5.0f, 2.5f);
         d.refGraphE.assign(vpf_test::graphOf({0, 7}, 1.0f, 2.0f));
         vpf_RectFeature rect;
         fillRect(rect);
         ebs_ObjectArr features;
         // Two features, matched by two node positions and, from the loop below, two entries in
         // the status, label and remark lists.
         features.pushBack(rect).pushBack(rect);
         d.featureArrE.assign(features);
         d.nodePosArrE.add(ets_Float2DVec(1.5f, -2.0f)).add(ets_Float2DVec(4.0f, 8.25f));
         for (const char* text : {"finished", "open"}) {
           d.statusListE.append(ebs_String(text));
           // The blank inside the label makes the text form keep a string of two words in one
           // piece.
           d.labelListE.append(ebs_String("left eye"));
           d.remarkListE.append(ebs_String(""));
         }
         vpf_EigenShapeMap m;
         // Uses the node ids 0 and 7 of refGraphE above, so detector and shape map speak of the
         // same nodes.
         m.refGraphE = vpf_test::graphOf({0, 7}, 0.0f, 0.0f);
         m.avgE.size(4);
         m.avgE.fill(0.5f);
         m.eigenMatE.size(4, 1);
         m.eigenMatE.fill(0.25f);
         d.shapeMapE.assign(m);
       }},
      {vpf_CID_LocalScanner, [](ebs_Object& o) {
         vpf_LocalScanner& s = static_cast<vpf_LocalScanner&>(o);
         // The negative height shows that the field comes back with its sign; the filler does not
         // scan with it.
         s.patchWidthE = 7, s.patchHeightE = -3;
       }},
      {vpf_CID_Scanner, [](ebs_Object& o) {
         vpf_Scanner& s = static_cast<vpf_Scanner&>(o);
         s.patchWidthE = 17, s.patchHeightE = 30, s.minScaleE = 1.5f, s.maxScaleE = -1.0f, s.scaleStepE = 1.25f;
         s.borderWidthE = 2, s.borderHeightE = 31, s.preFilterE = true, s.minWidthE = 40, s.minHeightE = 3;
       }},
      {vpf_CID_ScanDetector, [](ebs_Object& o) {
         vpf_ScanDetector& d = static_cast<vpf_ScanDetector&>(o);
         vbf_BitParam p;
         p.outerRadiusE = 3, p.innerRadiusE = 1;
         vbf_Sequence sequence;
         d.add(p, sequence);
         // add is given a parameter set and a sequence together, so the parameter list and the
         // feature list grow in step. The second pair uses default parameters.
         d.add(vbf_BitParam(), sequence);
         d.patchWidthE = 20, d.patchHeightE = 18, d.minDefScaleE = 1.5f, d.maxDefScaleE = 5.0f, d.scaleStepE = 1.125f;
         d.overlapThrE = 0.5f, d.borderWidthE = 3, d.borderHeightE = 4, d.refId1E = 2, d.refId2E = 9;
         d.preScanStrideE = 3, d.preScanLevelE = 2, d.preFilterE = true;
         d.refGraphE.assign(vpf_test::graphOf({2, 9}, 1.0f, 2.5f));
         vpf_RectFeature rect;
         fillRect(rect);
         d.patchFeatureE.assign(rect);
       }},
      {vpf_CID_SatScanner, [](ebs_Object& o) {
         vpf_SatScanner& s = static_cast<vpf_SatScanner&>(o);
         s.patchWidthE = 19, s.patchHeightE = 21, s.minScaleE = 1.25f, s.maxScaleE = -1.0f;
         s.scaleStepE = 1.0625f, s.borderWidthE = 40, s.borderHeightE = 3;
       }},
      {vpf_CID_CompactRectFeature, [](ebs_Object& o) {
         vpf_RectFeature rect;
         fillRect(rect);
         // Filled by assignment from a plain rect feature, so this entry also runs the conversion
         // between the two classes.
         static_cast<vpf_CompactRectFeature&>(o) = rect;
       }},
  };
  return table;
}

// The fillers of the classes firstA to lastA.
fa_test::Fillers fillersOf(uint32 firstA, uint32 lastA) {
  // Both bounds are included, so fillersOf(id, id) yields the filler of that one class. The table
  // itself stays unchanged; the part is a new map.
  fa_test::Fillers part;
  for (const auto& [id, filler] : fillers()) {
    if (id >= firstA && id <= lastA) part.emplace(id, filler);
  }
  return part;
}

// The ids are split into ranges because three classes need a different last argument. A filler
// whose id lies in none of the ranges is passed to no call here, so a new class needs a range that
// covers its id as well as its table entry.
TEST_F(PoseFeatureRoundTrip, EveryCreatableClass) {
  fa_test::roundTripEveryClass(vpf_CID_NoClass, vpf_CID_SatScanner, vpf_classIdOf,
                               fillersOf(vpf_CID_NoClass, vpf_CID_SatScanner));
  fa_test::roundTripEveryClass(vpf_CID_SatFeature, vpf_CID_CompactRectFeature, vpf_classIdOf,
                               fillersOf(vpf_CID_SatFeature, vpf_CID_CompactRectFeature));
  // A pyramid feature and the detectors prepare themselves when read: their
  // empty defaults are refused there.
  for (uint32 id : {vpf_CID_SatDetector, vpf_CID_PyramidSatFeature, vpf_CID_PyramidSatDetector}) {
    fa_test::roundTripEveryClass(id, id, vpf_classIdOf, fillersOf(id, id), false);
  }
  fa_test::roundTripEveryClass(vpf_CID_PoseFeature, vpf_CID_PoseFeature, vpf_classIdOf,
                               fillersOf(vpf_CID_PoseFeature, vpf_CID_PoseFeature));
  fa_test::roundTripEveryClass(vpf_CID_EigenShapeMap, vpf_CID_EigenShapeMap, vpf_classIdOf,
                               fillersOf(vpf_CID_EigenShapeMap, vpf_CID_EigenShapeMap));
}

// A stored object whose reference holds a class other than the one its
// owner casts it to is refused with an error naming that class, in text and
// in binary form, through the generic reader or, where the owner takes the
// reference as stored (the scan detector, which prepares itself only when it
// scans; the sat detector's binary form), at its first use.
TEST_F(PoseFeatureRoundTrip, ForeignObjectsInReferencesAreRefused) {
  // The lambdas below capture this array by reference; it lives as long as the cases that use it.
  // Its class name is what the final check looks for in the error.
  const ebs_ShortArr foreign(2);
  const struct {
    const char* name;
    uint32 id;
    std::function<void(ebs_Object&)> spoil;
    // May be empty: then the error has to come from writing or reading, as in the pyramid
    // feature's main feature case.
    std::function<void(const ebs_Object&)> use;
  } cases[] = {
      {"sat detector: reference graph", vpf_CID_SatDetector,
       [&](ebs_Object& oA) { static_cast<vpf_SatDetector&>(oA).refGraphE.assign(foreign); },
       [](const ebs_Object& oA) { static_cast<const vpf_SatDetector&>(oA).refGraph(); }},
      {"sat detector: single channel", vpf_CID_SatDetector,
       [&](ebs_Object& oA) {
         // The window's height is stored: no feature is asked for it.
         vpf_SatDetector& d = static_cast<vpf_SatDetector&>(oA);
         d.patchHeightE = 5;
         // Replaces the array of two channels from fillDetector by one object that is no array,
         // which the detector then meets as its only channel.
         d.featureE.assign(foreign);
       },
       [](const ebs_Object& oA) {
         vde_DetInfoArr got;
         // Scans because this reference may pass the reader unnoticed. The image is well above the
         // 5 x 5 window, so there is something to evaluate.
         static_cast<const vpf_SatDetector&>(oA).process(vbf_test::imageOf(40, 40, 100), got);
       }},
      {"sat feature: main feature", vpf_CID_SatFeature,
       [&](ebs_Object& oA) { static_cast<vpf_SatFeature&>(oA).mainFeatureRefE.assign(foreign); },
       [](const ebs_Object& oA) { static_cast<const vpf_SatFeature&>(oA).init(); }},
      {"pyramid feature: pre feature", vpf_CID_PyramidSatFeature,
       [&](ebs_Object& oA) { static_cast<vpf_PyramidSatFeature&>(oA).preFeatureRefE.assign(foreign); },
       [](const ebs_Object& oA) { static_cast<const vpf_PyramidSatFeature&>(oA).init(); }},
      {"pyramid feature: main feature", vpf_CID_PyramidSatFeature,
       [&](ebs_Object& oA) {
         vpf_PyramidSatFeature& p = static_cast<vpf_PyramidSatFeature&>(oA);
         // Copies the array that fillPyramid stored, exchanges one element and assigns the copy
         // back. Element 0 stays a valid rect feature, so a check of the first element alone would
         // miss the foreign one.
         ebs_ObjectArr main(static_cast<const ebs_ObjectArr&>(*p.mainFeatureRefE.get()), 0);
         main.set(1, foreign);
         p.mainFeatureRefE.assign(main);
       },
       nullptr},
      {"scan detector: bit feature", vpf_CID_ScanDetector,
       [&](ebs_Object& oA) {
         vpf_ScanDetector& d = static_cast<vpf_ScanDetector&>(oA);
         ebs_ObjectList features(static_cast<const ebs_ObjectList&>(*d.featureE.get()));
         features.pushBack(foreign);
         d.featureE.assign(features);
         // The parameter list grows along with the feature list, from two entries to three. With
         // unequal lengths the object could be refused for its counts, and the foreign class would
         // go untested.
         ebs_ObjectList params(static_cast<const ebs_ObjectList&>(*d.bitParamE.get()));
         params.pushBack(vbf_BitParam());
         d.bitParamE.assign(params);
       },
       [](const ebs_Object& oA) {
         ets_Float3DVecArr uls;
         ebs_FloatArr acts;
         // The 20 x 18 window enlarged by the smallest scale, 1.5, is 30 x 27 and still fits into
         // 40 x 40.
         static_cast<const vpf_ScanDetector&>(oA).process(vbf_test::imageOf(40, 40, 100), uls, acts);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ebs_ObjectPtr object;
    object.create(vpf_classIdOf(c.id));
    // at throws when the table has no filler for the id, so a case cannot run on an unfilled
    // object. Filling must precede spoiling, because some spoilers cast and copy what the filler
    // stored.
    fillers().at(c.id)(*object);
    c.spoil(*object);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      SCOPED_TRACE(type == esm_IO_ASCII ? "text" : "binary");
      // Refused where the form is written (the text writers refuse what
      // their readers would), read or used.
      const std::string error = vpf_test::errorOf([&] {
        ert_TmplArr<uint8> bytes;
        object->writeToByteArr(bytes, type);
        // The form is detected from the bytes, not passed on from the write. The stream gets a
        // pointer into bytes, which is declared first and so outlives it.
        esm_InMemStream in(bytes.data, bytes.size(), esm_IO_DETECT);
        ebs_ObjectPtr back;
        ebs_readObject(in, back);
        // Runs on the object read back, not on the one that was spoiled, so what is refused here
        // went through the stream.
        if (c.use) c.use(*back);
      });
      // Position 0 means that the text starts with the library's error prefix. An empty text fails
      // as well, since find then returns npos.
      EXPECT_EQ(0u, error.find("ert_Error ")) << error;
      // The foreign class has to be named too; a refusal for some other reason would not pass.
      EXPECT_NE(std::string::npos, error.find("ebs_ShortArr")) << error;
    }
  }
}

}  // namespace
