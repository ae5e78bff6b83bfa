// Every class the learned-feature library's factory creates: created by
// class id, filled, written and read back through the generic reader in text
// and binary form, written again to the same bytes; then hostile mutations of
// those streams through the same reader. A class joins by getting a filler.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/anglemap.h"
#include "Kernel/common/src/LearnedFeature/binclassifier.h"
#include "Kernel/common/src/LearnedFeature/binsymclassifier.h"
#include "Kernel/common/src/LearnedFeature/branch.h"
#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/localdetector.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/mclregsclmap.h"
#include "Kernel/common/src/LearnedFeature/multiclassifier.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"
#include "Kernel/common/src/LearnedFeature/patchsize.h"
#include "Kernel/common/src/LearnedFeature/selectivegraphmerger.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/LearnedFeature/singlelocaldetector.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_spot_faces.h"
#include "Kernel/common/src/LearnedFeature/testing/lf_test_util.h"
#include "Kernel/common/src/LearnedFeature/tree.h"
#include "Kernel/common/src/LearnedFeature/twopointposeestimator.h"
#include "Kernel/common/src/Operator/logitsclop.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"

namespace {

using vlf_test::intArr;

// Adds nothing to its base class. It gives the three tests below one suite name and the base's
// set-up.
class LearnedFeatureRoundTrip : public vlf_test::LearnedFeatureTest {};

// Three nodes with ids 1 to 3, one more than their index, so an id taken for an index would show.
// The fillers below that name reference nodes mostly pick from these ids, such as 1 and 3 for the
// first and the last node.
egp_SpatialGraph smallGraph() {
  egp_SpatialGraph g;
  for (int32 i = 0; i < 3; ++i) {
    // The cast is unchecked: it relies on a spatial graph appending spatial nodes, as the position
    // set below exists only on those.
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = i + 1;
    // Multiples of a half, which a float holds exactly: i = 2 gives (8, 0.5, 1).
    node.position = ets_Float3DVec(4.0f * i, 2.5f - i, 0.5f * i);
  }
  return g;
}

// A layer over two nodes: a cascade for one, a list of two for the other.
void fillLayer(vlf_LocalTopologyLayer& layerA) {
  vtp_Topology topology;
  // The ids 10 and 11 tie the whole layer together: the reference distance and the feature sets
  // below are keyed by them, and the layer detector's association maps its names to them.
  topology.idArrE = intArr({10, 11});
  // Three coordinates for each of the two ids, hence six entries here and in the precisions.
  topology.posVecE.size(6);
  topology.precVecE.size(6);
  // The comma makes both assignments the loop's body. The positions run 0, 1.5, 3 up to 7.5, all
  // different, while the precisions are all 0.25.
  for (int32 i = 0; i < 6; ++i) topology.posVecE[i] = 1.5f * i, topology.precVecE[i] = 0.25f;
  vtp_TopologyFit fit;
  fit.topologyE.assign(topology);
  layerA.topologyFitE.assign(fit);
  layerA.refDistanceE.set(10, 11, 42.5f);
  // Width and height differ, because a reader that exchanged them would go unnoticed with equal
  // values.
  layerA.scanWidthE = 9, layerA.scanHeightE = 7;
  vlf_Sequence cascade;
  cascade.add(vlf_Sequence());
  // The two nodes take the two shapes a feature set entry can have here, the bare cascade for 10
  // and an object array for 11, so one layer takes both through the round trip.
  layerA.featureSetE.set(10).assign(cascade);
  ebs_ObjectArr list;
  list.pushBack(cascade);
  list.pushBack(vlf_Sequence());
  layerA.featureSetE.set(11).assign(list);
  layerA.stageBaseE = 0.25f, layerA.maxPanDevE = 20, layerA.maxTiltDevE = 15, layerA.inputStdDevE = 50;
  layerA.inputActivityE = 0.5f, layerA.precisionE = 300, layerA.resetDetectionE = true;
  layerA.featureSetE.mergeBlocks();  // as every read leaves it
}

// A branch with a compact feature, a positive leaf holding a cascade and a
// negative leaf without a feature.
vlf_Branch branchTree() {
  vlf_Branch root, pos;
  root.evalE.assign(vlf_test::quadFeature(24, 24, {2}, {-0.5f}, 9));
  root.thrE = 0.125f;
  pos.evalE.assign(vlf_Sequence());
  pos.thrE = -3;
  // Attached only after its feature and threshold are set, so the root receives the finished leaf
  // whether it keeps a copy or a reference.
  root.posE.assign(pos);
  root.negE.assign(vlf_Branch());
  return root;
}

// Maps a class id to the function that fills an object of that class. The object arrives as the
// common base and each filler casts it down without a check, so the key and the type in the cast
// must name the same class; a mismatch would write through the wrong type. The table is built on
// the first call and shared as const, so a test that needs to index or change it takes a copy.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vlf_CID_LocalDetector, [](ebs_Object& o) {
         vlf_LocalDetector& d = static_cast<vlf_LocalDetector&>(o);
         d.patchSizeE = vlf_PatchSize(24, 20);
         d.scanWidthE = 6, d.scanHeightE = 4, d.strideE = 3, d.denseConfThrE = 2.5f;
         d.interpolatedWarpingE = false, d.warpScaleThresholdE = 1.5f;
         d.refGraphE.assign(smallGraph());
         // Two positions go with the two tags appended below. Keep the counts equal when adding
         // one, as the older text forms further down list each tag together with its position.
         d.scanPosClusterE.add(ets_Float2DVec(1.5f, -2));
         d.scanPosClusterE.add(ets_Float2DVec(0, 4.25f));
         d.scanTagListE.append(ebs_String("Eye/Left"));
         d.scanTagListE.append(ebs_String(""));
         ebs_ObjectArr features;
         features.pushBack(vlf_Sequence());
         // The second slot is added without handing in an object, so the list is longer than the
         // one cascade put into it.
         features.grow();
         d.featureArrE.assign(features);
         d.stageBaseE = 0.25f, d.outlierDistanceE = 3;
         d.resetUndetectedPositionsE = true, d.keepInputNodesE = true;
         vlf_Specs specs;
         specs.panE = 30;
         d.specsRefE.assign(specs);
       }},
      {vlf_CID_LocalTopologyLayer, [](ebs_Object& o) { fillLayer(static_cast<vlf_LocalTopologyLayer&>(o)); }},
      // Mirroring would ask the empty cascades for their pan: off.
      {vlf_CID_LocalTopologyLayerDetector, [](ebs_Object& o) {
         vlf_LocalTopologyLayerDetector& d = static_cast<vlf_LocalTopologyLayerDetector&>(o);
         vlf_LocalTopologyLayer layer;
         fillLayer(layer);
         // Taken from the layer's own fit rather than built again, so the detector and its first
         // layer agree on the ids 10 and 11.
         d.topologyE.assign(*static_cast<const vtp_TopologyFit&>(*layer.topologyFitE.get()).topologyE.get());
         ebs_IntAssoc assoc;
         // The names lead to the same two ids the topology carries. An association has to be
         // present, since the set-up at the end of this filler refuses a detector without one.
         assoc.add("Eye/Left/Center", 10);
         assoc.add("Eye/Right/Center", 11);
         d.idAssocE.assign(assoc);
         d.mirrorPanE = false;
         d.layerArrE.pushBack(layer);
         // A second layer left at its defaults, so a filled and an unfilled layer stand side by
         // side in one array.
         d.layerArrE.pushBack(vlf_LocalTopologyLayer());
         // Last on purpose: the set-up works on the association, the mirroring flag and the
         // layers, so all of them must be in place before it.
         d.initFeatures();
       }},
      {vlf_CID_Patch, [](ebs_Object& o) {
         vlf_Patch& p = static_cast<vlf_Patch&>(o);
         // The whole object is assigned first. Done after the next line, it would overwrite the
         // position and stride set there.
         p = vlf_Patch(24, 20, 640, 480, 641);
         p.xE = 17, p.yE = -3, p.strideE = 2;
       }},
      {vlf_CID_Opinion, [](ebs_Object& o) {
         vlf_Opinion& p = static_cast<vlf_Opinion&>(o);
         // 4000000000 lies above the int32 maximum of 2147483647. Squeezed through a signed 32-bit
         // value it would come back as -294967296, so the stage count has to stay unsigned all the
         // way.
         p.activityE = -3.25f, p.stageE = 7, p.stagesE = 4000000000u;
         p.statusE = 1, p.confidenceE = 12.5f, p.hitE = -2;
       }},
      // Cascades of cascades of the compact features.
      {vlf_CID_Sequence, [](ebs_Object& o) {
         vlf_Sequence inner;
         inner.add(vlf_test::rectFeature(24, 24, {2}, {-1.0f}, 5));
         inner.add(vlf_test::waveFeature(20, 24, 4, {1, 2}, {-1.0f, -2.0f}, 6));
         vlf_Sequence& s = static_cast<vlf_Sequence&>(o);
         // The inner cascade is complete before it is added, and a plain feature follows it, so
         // the sequence mixes a nested cascade with a direct member.
         s.add(inner);
         s.add(vlf_test::quadFeature(24, 24, {3}, {-0.5f}, 7));
       }},
      {vlf_CID_CompactRectFeature, [](ebs_Object& o) {
         static_cast<vlf_CompactRectFeature&>(o) = vlf_test::rectFeature(28, 24, {2, 3}, {-1.0f, 0.5f}, 1);
       }},
      {vlf_CID_CompactQuadFeature, [](ebs_Object& o) {
         // The two lists run in parallel and have the same length, three here. The middle entry is
         // 0 in both, so zeros between other values are carried as well.
         static_cast<vlf_CompactQuadFeature&>(o) = vlf_test::quadFeature(28, 24, {2, 0, 3}, {-1.0f, 0, 2}, 2);
       }},
      {vlf_CID_CompactWaveFeature, [](ebs_Object& o) {
         static_cast<vlf_CompactWaveFeature&>(o) = vlf_test::waveFeature(28, 24, 6, {3, 1}, {0.25f, 1.5f}, 3);
       }},
      {vlf_CID_PatchSize, [](ebs_Object& o) { static_cast<vlf_PatchSize&>(o) = vlf_PatchSize(32, -1); }},
      {vlf_CID_Specs, [](ebs_Object& o) {
         vlf_Specs& s = static_cast<vlf_Specs&>(o);
         // The eight values of this filler are all different, so a reader that exchanged two
         // fields would write other bytes the second time. They are also exact in binary, which
         // keeps rounding in the text form out of the comparison.
         s.tiltE = 10, s.panE = -0.5f, s.rollE = 180, s.tiltDevE = 12.5f;
         s.panDevE = 20, s.rollDevE = 15, s.transDevE = 1.25f, s.scaleDevE = 0.125f;
       }},
      {vlf_CID_MclRegSclMap, [](ebs_Object& o) {
         vlf_MclRegSclMap& m = static_cast<vlf_MclRegSclMap&>(o);
         ets_FloatAlt pre;
         pre.setIdentity(2);
         m.preMapE.assign(pre);
         m.orderE = 2;
         m.vecE.size(4);
         // Gives -0.5, -0.25, 0 and 0.25, so both signs and zero occur.
         for (int32 i = 0; i < 4; ++i) m.vecE[i] = 0.25f * i - 0.5f;
         m.mapOffsE = -0.5f, m.useExpE = true, m.fixOffsE = 0.25f, m.minOutE = -3, m.maxOutE = 7.5f;
       }},
      // The stored partner table is a pair table: a registry would be read
      // back as one.
      {vlf_CID_PatchImageTrafo, [](ebs_Object& o) {
         vlf_PatchImageTrafo& t = static_cast<vlf_PatchImageTrafo&>(o);
         t.refGraphE.assign(smallGraph());
         t.poseVecE = ets_Float3DVec(1, -2, 3);
         // Ids 1 and 2 exist in the graph assigned above, and the reference distance below is
         // stored for the same pair.
         t.nodeIdMapE.assign(intArr({1, 2}));
         // Neighbouring flags differ, so a reader that took one for the next would be caught.
         t.enforcePositivePanE = true, t.depthFitE = false, t.fullWarpE = true;
         t.widthE = 24, t.heightE = 32;
         t.refDistanceE.set(1, 2, 12.5f);
         t.offsetE = ets_Float2DVec(0.5f, -1.5f);
         t.histEqualizationE = true;
       }},
      {vlf_CID_MultiClassifier, [](ebs_Object& o) {
         vlf_MultiClassifier& c = static_cast<vlf_MultiClassifier&>(o);
         c.patchSizeE = vlf_PatchSize(24, 20);
         c.borderE = 2;
         vlf_PatchImageTrafo trafo;
         trafo.refGraphE.assign(smallGraph());
         c.patchTrafoE.assign(trafo);
         c.stageBaseE = 0.5f;
         ebs_ObjectArr features;
         features.pushBack(vlf_Sequence());
         c.featureArrE.assign(features);
         c.confFactorE = 0.75f, c.confOffsetE = -1.25f;
         c.tagListE.insert(0) = "female";
         c.tagListE.insert(1) = "male";
         vlf_MclRegSclMap value;
         value.maxOutE = 2;
         c.classValMapE.assign(value);
       }},
      {vlf_CID_SingleLocalDetector, [](ebs_Object& o) {
         vlf_SingleLocalDetector& d = static_cast<vlf_SingleLocalDetector&>(o);
         vlf_PatchImageTrafo trafo;
         trafo.widthE = 32;
         d.imageTrafoE.assign(trafo);
         d.featureE.assign(vlf_Sequence());
         d.stageBaseE = 0.5f, d.minScaleE = 1, d.maxScaleE = 4.5f, d.scaleStepE = 1.25f;
         d.strideE = 2, d.denseStageDropE = 1;
         d.refGraphE.assign(smallGraph());
         d.graphMergerE.assign(vlf_SelectiveGraphMerger());
       }},
      {vlf_CID_SelectiveGraphMerger, [](ebs_Object& o) {
         vlf_SelectiveGraphMerger& m = static_cast<vlf_SelectiveGraphMerger&>(o);
         // Deliberately not ascending: if reading sorted the ids, the second writing would give 1,
         // 3 instead of 3, 1 and the bytes would differ. The other array has another length and a
         // negative id.
         m.idArr1E = intArr({3, 1});
         m.idArr2E = intArr({-2});
         m.matBalanceE = 0.25f, m.nodeBalanceE = 1.5f;
       }},
      {vlf_CID_BinClassifier, [](ebs_Object& o) {
         vlf_BinClassifier& c = static_cast<vlf_BinClassifier&>(o);
         c.tagE = "smile";
         c.patchSizeE = vlf_PatchSize(24, 20);
         c.borderE = 1;
         c.switchE.assign(vcl_BinSwitch());
         vlf_PatchImageTrafo trafo;
         trafo.refGraphE.assign(smallGraph());
         c.patchTrafoE.assign(trafo);
         ebs_ObjectArr features;
         features.pushBack(vlf_Sequence());
         // The first two arguments repeat the classifier's patch size of 24 by 20. Change them
         // together.
         features.pushBack(vlf_test::quadFeature(24, 20, {1}, {-0.5f}, 4));
         c.featureE.assign(features);
         c.stageBaseE = 0.5f;
         c.confOperatorE.assign(vop_LogitSclOp(2, -1, 0, 1));
       }},
      {vlf_CID_BinSymClassifier, [](ebs_Object& o) {
         vlf_BinSymClassifier& c = static_cast<vlf_BinSymClassifier&>(o);
         c.tagE = "glasses";
         c.patchSizeE = vlf_PatchSize(16, 16);
         c.borderE = 3;
         c.patchTrafoE.assign(vlf_PatchImageTrafo());
         c.posFeatureE.assign(vlf_test::rectFeature(16, 16, {2}, {-1.0f}, 8));
         c.negFeatureE.assign(vlf_Sequence());
         c.stageBaseE = 0.25f;
         c.confOperatorE.assign(vop_LogitSclOp(1, 0.5f, 0, 1));
       }},
      {vlf_CID_Branch, [](ebs_Object& o) { static_cast<vlf_Branch&>(o) = branchTree(); }},
      {vlf_CID_Tree, [](ebs_Object& o) {
         vlf_Tree& t = static_cast<vlf_Tree&>(o);
         t.rootE.assign(branchTree());
         t.specsE.panE = -15, t.specsE.transDevE = 2;
       }},
      {vlf_CID_AngleMap, [](ebs_Object& o) {
         vlf_AngleMap& m = static_cast<vlf_AngleMap&>(o);
         // Source and destination are parallel arrays, 20 with 30 and 45.5 with -50, so each value
         // pushed here needs its partner in the next line.
         m.srcArrE.pushBack(20), m.srcArrE.pushBack(45.5f);
         m.dstArrE.pushBack(30), m.dstArrE.pushBack(-50);
       }},
      {vlf_CID_ChannelArr, [](ebs_Object& o) {
         vlf_ChannelArr& a = static_cast<vlf_ChannelArr&>(o);
         a.featureListE.pushBack(vlf_test::quadFeature(24, 24, {3}, {-0.5f}, 7));
         a.featureListE.pushBack(vlf_Sequence());
       }},
      {vlf_CID_AdvancedDetector, [](ebs_Object& o) {
         vlf_AdvancedDetector& d = static_cast<vlf_AdvancedDetector&>(o);
         d.patchSizeE = vlf_PatchSize(24, 24);
         d.minDistE = 20, d.maxDistE = 300, d.minRollE = -30, d.maxRollE = 60;
         d.internalSensitivityE = 2, d.externalSensitivityE = -3, d.minVarianceE = 12.5f, d.scaleStepE = 1.125f;
         d.borderWidthE = 3, d.borderHeightE = 31, d.borderSofteningE = 0.75f, d.useBorderInEffMaxScaleE = true;
         d.sectionHeightE = 60, d.overlapThrE = 0.25f, d.outlierRollDevE = 20, d.outlierLogScaleDevE = 0.5f;
         d.outlierCenterDevE = 0.375f, d.rollRefinementE = false;
         d.refGraphE.assign(smallGraph());
         // The first and the last node of the graph assigned just above.
         d.refId1E = 1, d.refId2E = 3;
         d.preChannelsE.featureListE.pushBack(vlf_test::quadFeature(24, 24, {3}, {-0.5f}, 7));
         d.mainChannelsE.featureListE.pushBack(vlf_test::rectFeature(24, 24, {2}, {-1.0f}, 5));
         vlf_AngleMap map;
         map.srcArrE.pushBack(30), map.dstArrE.pushBack(35);
         // At this point the map pairs 30 with 35. The destination is changed to 25 before the
         // same object is handed to the tilt map, which saves building a second one.
         d.panMapE.assign(map);
         map.dstArrE[0] = 25;
         d.tiltMapE.assign(map);
         d.localDetectorE.assign(vlf_SingleLocalDetector());
       }},
      {vlf_CID_ChannelDetector, [](ebs_Object& o) {
         vlf_ChannelDetector& d = static_cast<vlf_ChannelDetector&>(o);
         d.patchSizeE = vlf_PatchSize(24, 24);
         d.minDefaultScaleE = 1.5f, d.maxDefaultScaleE = 8, d.defaultHitLimitE = 3, d.defaultClippedStagesE = 2;
         d.minVarianceE = 12.5f, d.scaleStepE = 1.125f, d.borderWidthE = 3, d.borderHeightE = 31;
         d.borderSofteningE = 0.75f, d.useBorderInEffMaxScaleE = true, d.sectionHeightE = 60;
         d.overlapThrE = 0.25f, d.outlierRollDevE = 20, d.outlierLogScaleDevE = 0.5f, d.outlierCenterDevE = 0.375f;
         d.rollRefinementE = false;
         d.refGraphE.assign(smallGraph());
         d.refId1E = 1, d.refId2E = 3;
         ebs_ObjectList group;
         // The group opens with its name, and its features follow. The channel built below starts
         // with the same string, "frontal", and then lists its instructions, so keep the two names
         // equal.
         group.pushBack(ebs_StringObj("frontal"));
         group.pushBack(vlf_test::quadFeature(24, 24, {3}, {-0.5f}, 7));
         group.pushBack(vlf_test::rectFeature(24, 24, {2}, {-1.0f}, 5));
         d.featureListE.pushBack(group);
         ebs_StringListObj channel;
         channel.list.append() = "frontal";
         channel.list.append() = "reference;";
         channel.list.append() = "mirror hor; roll 90;";
         d.channelInstructionsE.pushBack(channel);
         vlf_AngleMap map;
         map.srcArrE.pushBack(30), map.dstArrE.pushBack(35);
         // The tilt map comes first here and the pan map second, the reverse of the advanced
         // detector's filler: 30 is paired with 35 for tilt and with 25 for pan.
         d.tiltMapE.assign(map);
         map.dstArrE[0] = 25;
         d.panMapE.assign(map);
       }},
      {vlf_CID_TwoPointPoseEstimator, [](ebs_Object& o) {
         vlf_TwoPointPoseEstimator& e = static_cast<vlf_TwoPointPoseEstimator&>(o);
         e.graph1E.assign(smallGraph());
         // Id 2 is a node of the graph, -7 is not. The round trip carries the numbers and does not
         // depend on a node behind them.
         e.id1E = 2, e.id2E = -7, e.sphericZCorrectionE = true;
       }},
  };
  return table;
}

TEST_F(LearnedFeatureRoundTrip, EveryCreatableClass) {
  // A detector without an association cannot be read (its initFeatures
  // refuses it): its defaults are left out of the round trip.
  fa_test::Fillers withDefaults = fillers();
  fa_test::Fillers detector;
  // Copied before the erase below, which would leave nothing to copy. The class then runs in a
  // call of its own.
  detector[vlf_CID_LocalTopologyLayerDetector] = withDefaults[vlf_CID_LocalTopologyLayerDetector];
  withDefaults.erase(vlf_CID_LocalTopologyLayerDetector);
  fa_test::roundTripEveryClass(vlf_CID_NoClass, vlf_CID_LocalTopologyLayer, vlf_classIdOf, withDefaults);
  // The first and last id are the same, so this call covers the one class, and the closing false
  // leaves out its defaults, which could not be read back.
  fa_test::roundTripEveryClass(vlf_CID_LocalTopologyLayerDetector, vlf_CID_LocalTopologyLayerDetector, vlf_classIdOf,
                               detector, false);
}

// A layer detector in use (set up, then run) that a form is refused into
// stays as it was: it writes what it wrote before and runs as before. It
// kept the fields read before the refusal (another detector's association
// and pan mirroring, layers its set-up refuses), which it then wrote.
TEST_F(LearnedFeatureRoundTrip, RefusedReadLeavesALayerDetectorAsItWas) {
  // A copy, because indexing the table needs one that is not const.
  fa_test::Fillers table = fillers();
  vlf_LocalTopologyLayerDetector used, other;
  table[vlf_CID_LocalTopologyLayerDetector](used);
  table[vlf_CID_LocalTopologyLayerDetector](other);
  // One layer, rating both nodes with the dark-spot cascade, so that it runs.
  vlf_Sequence cascade;
  cascade.add(vlf_test::spotCascade());
  // A reference into the detector's own array, so the two assignments below change the detector in
  // place. It is last used when it is pushed to the new list, before that list replaces the array
  // it points into.
  vlf_LocalTopologyLayer& layer = static_cast<vlf_LocalTopologyLayer&>(*used.layerArrE[0].get());
  layer.featureSetE.set(10).assign(cascade);
  layer.featureSetE.set(11).assign(cascade);
  ebs_ObjectArr layers;
  layers.pushBack(layer);
  // Leaves one layer and drops the default one the filler had added.
  used.layerArrE = layers;
  // The filler's set-up ran on the old layers and features, so it is repeated for the new ones
  // before the detector runs.
  used.initFeatures();
  eim_ByteImage image(64, 48);
  // A fixed pattern that wraps at 256 (pixel 9 is 261, stored as 5), so the image is varied yet
  // the same in every run.
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(i * 29);
  egp_SpatialGraph in;
  // The input nodes carry the topology's ids and land at x = 30 and 31, y = 24, inside the 64 by
  // 48 image.
  for (int32 id : {10, 11}) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(in.appendNode());
    node.id = id;
    node.position = ets_Float3DVec(20.0f + id, 24.0f, 0.0f);
  }
  // Folds the error text, the score and the output graph into one string, so a single comparison
  // covers them all. If the run throws, the score stays 0 and the error text tells the two
  // outcomes apart.
  auto run = [&] {
    egp_SpatialGraph out;
    float score = 0.0f;
    const std::string error = fa_test::errorOf([&] { score = used.process(image, in, out); });
    return error + " " + std::to_string(score) + " " + fa_test::formOf(out);
  };
  // Both references are taken before any refused read. The run comes first, so the form also holds
  // whatever running may have changed in the detector.
  const std::string ran = run();
  const std::string before = fa_test::formOf(used);
  ebs_IntAssoc assoc;
  // Another name for an id the detector in use also has. With the mirroring flag below, the
  // refused forms differ from it in early fields, so any that were kept would show in its form.
  assoc.add("Nose/Tip", 10);
  other.idAssocE.assign(assoc);
  other.mirrorPanE = true;
  // Without its last four characters the text ends too early, so the read fails only after nearly
  // all fields have been taken in.
  const std::string cut = fa_test::formOf(other).substr(0, fa_test::formOf(other).size() - 4);
  // An object of a readable class that is no layer. This form is complete, so the refusal comes
  // from the wrong kind of layer and not from the text ending.
  other.layerArrE.pushBack(ebs_IntAssoc());
  const std::string foreignLayer = fa_test::formOf(other);
  // Both forms go into the same detector one after the other, so the second also checks that it is
  // still intact after the first refusal.
  for (const std::string& form : {cut, foreignLayer}) {
    SCOPED_TRACE(form.substr(form.size() - 40));
    EXPECT_NE("(no error)", fa_test::errorOf([&] { vlf_test::readFrom(used, form, esm_IO_ASCII); }));
    EXPECT_EQ(before, fa_test::formOf(used));
    // Comparing the written form is not enough: what the set-up derived for running need not be
    // written, so the detector is run again as well.
    EXPECT_EQ(ran, run());
  }
}

// The local detector's older text forms (version 1.00 without stride and
// dense threshold; the "scan data:" block with features inline) read through
// the generic reader, write the current form, and that reads back to the
// same bytes; the old texts then seed the mutation loop.
TEST_F(LearnedFeatureRoundTrip, OlderLocalDetectorForms) {
  // The fields both older texts end with, kept in one place so that the texts differ only in what
  // their versions do differently.
  const std::string tail =
      " stage base = 0.5 outlier distance = -1 reset undetected positions = false keep input nodes = false "
      "specs = NULL shape map = NULL";
  const std::string cascade = "vlf_Sequence 1.00 arr = ebs_ObjectArr size = 0 active size = 0";
  const std::string texts[] = {
      "vlf_LocalDetector 1.00 patch size = ( 24, 20 ) scan width = 6 scan height = 4 interpolated warping = false "
      "warp scale threshold = 3 ref graph = NULL scan nodes: \"a\" ( 1, 2 ) end_of_nodes feature arr = NULL" +
          tail,
      "vlf_LocalDetector 1.01 patch size = ( 9, 9 ) scan width = 2 scan height = 2 stride = 3 dense conf thr = 1 "
      "interpolated warping = true warp scale threshold = 2 ref graph = NULL scan data: \"a\" ( 1, 2 ) "
      "\"b\" ( 3, 4 ) feature = " +
          cascade + " end_of_data" + tail,
  };
  std::vector<std::vector<uint8>> seeds;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 24));
    // The stream is told to find out by itself whether it holds text or binary, as it must for the
    // rewritten bytes below.
    esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_DETECT);
    ebs_ObjectPtr read;
    ebs_readObject(in, read);
    // Stops the test here, since the comparisons that follow would say nothing about the local
    // detector if another class had been read.
    ASSERT_EQ(read->classId().number, static_cast<uint32>(vlf_CID_LocalDetector));
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      ert_TmplArr<uint8> bytes;
      read->writeToByteArr(bytes, type);
      esm_InMemStream again(bytes.data, bytes.size(), esm_IO_DETECT);
      ebs_ObjectPtr back;
      ebs_readObject(again, back);
      ert_TmplArr<uint8> rewritten;
      back->writeToByteArr(rewritten, type);
      // Compares the second writing with the first, not with the old text, which the current form
      // cannot match. The strings are built from a begin and an end, so zero bytes in the binary
      // form are compared too and do not cut them short.
      EXPECT_EQ(std::string(rewritten.data, rewritten.data + rewritten.size()),
                std::string(bytes.data, bytes.data + bytes.size()));
    }
    // The old text itself becomes the seed, not its rewritten form, so the mutations reach the
    // branches that read the older versions.
    seeds.emplace_back(text.begin(), text.end());
  }
  fa_test::readMutatedStreams(seeds, 4712, 600);
}

}  // namespace
