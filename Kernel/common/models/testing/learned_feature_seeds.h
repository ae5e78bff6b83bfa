// Shared parts of the learned-feature fuzz targets. The gray picture they
// run on, the scan every face detector gets (whole image, a region, its
// graph placed on the first find), and seed models made at start-up with
// the compact-feature builders instead of being kept in the tree: a pre
// cascade and a main cascade of the three compact features over a 24 x 20
// window, an advanced detector over them and a channel detector with one
// prescanned group as stored and mirrored; a layer detector over cascades
// (the stored-form tests cut it too).
#ifndef KERNEL_COMMON_MODELS_TESTING_LEARNED_FEATURE_SEEDS_H_
#define KERNEL_COMMON_MODELS_TESTING_LEARNED_FEATURE_SEEDS_H_

#include <string>

#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/stringlist.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/DetectionFramework/detector.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/advanceddetector.h"
#include "Kernel/common/src/LearnedFeature/channeldetector.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"
#include "Kernel/common/src/LearnedFeature/testing/compact_test_util.h"
#include "Kernel/common/models/testing/object_seed.h"

namespace fuzz_seed {

// Every gray value, no flat area.
inline eim_ByteImage picture(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 i = 0; i < widthA * heightA; ++i) image.data[i] = static_cast<uint8>((i * 37) ^ (i >> 3));
  return image;
}

// A channel detector whose smallest scale is positive but below the range
// setter's 0.2: its scan leaves out only the scales whose work image passes
// the library's bound (2^25 pixels), so on the 48 x 40 picture it may scan
// work images of tens of millions of pixels. The images stay within half a
// gigabyte, but a cascade that accepts most windows keeps a candidate of 40
// bytes for each (the seed detector over 1e-30 .. 2 passed 7 GB in minutes
// under the sanitizers). The scale range is the caller's to choose; a
// smallest scale that is not a positive number scans nothing and is kept.
inline bool scansBelowTheRange(const vde_Detector& detectorA) {
  const vlf_ChannelDetector* channels = dynamic_cast<const vlf_ChannelDetector*>(&detectorA);
  if (channels == nullptr) return false;
  channels->init();
  return channels->minScale() > 0.0f && channels->minScale() < 0.2f;
}

// Whole image, the region (5, 4) .. (41, 36), then the graph of the first find.
inline void scanFaces(const vde_Detector& detectorA, const eim_ByteImage& imageA) {
  vde_DetInfoArr info;
  detectorA.process(imageA, info);
  detectorA.process(imageA, ets_IntRect(5, 4, 41, 36), info);
  egp_SpatialGraph graph;
  if (info.size() > 0) detectorA.createGraph(info[0], graph);
}

inline vlf_Specs faceSpecs(vlf_Specs specsA) {
  specsA.rollDevE = 15, specsA.transDevE = 1, specsA.panE = 10;
  return specsA;
}

// The three compact features, each with stages, inside one cascade.
inline vlf_Sequence mainCascade() {
  vlf_Sequence compact;
  compact.add(vlf_test::rectFeature(24, 20, {2, 3}, {-1.0f, 0.0f}, 1));
  compact.add(vlf_test::quadFeature(24, 20, {3, 1}, {-0.5f, -1.0f}, 2));
  compact.add(vlf_test::waveFeature(24, 20, 4, {2, 2}, {-1.0f, -2.0f}, 3));
  compact.specs(faceSpecs(compact.specs()));
  return compact;
}

inline vlf_Sequence preCascade() {
  vlf_Sequence pre;
  pre.add(vlf_test::quadFeature(24, 20, {1}, {-1.0f}, 4));
  pre.specs(faceSpecs(pre.specs()));
  return pre;
}

// Two nodes 8 pixels apart: the reference distance.
inline egp_SpatialGraph refGraph() {
  egp_SpatialGraph ref;
  ref.numberOfNodes(2);
  for (int32 i = 0; i < 2; ++i) {
    ref.node(i).id = i;
    ref.node(i).position = ets_Float3DVec(8.0f + 8.0f * static_cast<float>(i), 8.0f, 0.0f);
  }
  return ref;
}

inline vlf_AdvancedDetector finder() {
  vlf_AdvancedDetector finder;
  finder.patchSizeE = vlf_PatchSize(24, 20);
  finder.refGraphE.assign(refGraph());
  finder.refId2E = 1;
  finder.minDistE = 6;
  finder.scaleStepE = 1.25f;
  finder.borderWidthE = finder.borderHeightE = 2;
  finder.borderSofteningE = 0.5f;
  finder.sectionHeightE = 24;
  finder.preChannelsE.featureListE.pushBack(preCascade());
  finder.mainChannelsE.featureListE.pushBack(mainCascade());
  return finder;
}

inline vlf_ChannelDetector channelDetector() {
  vlf_ChannelDetector channels;
  channels.patchSizeE = vlf_PatchSize(24, 20);
  channels.refGraphE.assign(refGraph());
  channels.refId2E = 1;
  channels.scaleStepE = 1.25f;
  channels.borderWidthE = channels.borderHeightE = 2;
  channels.sectionHeightE = 24;
  ebs_ObjectList group;
  group.pushBack(ebs_StringObj("frontal"));
  group.pushBack(preCascade());
  group.pushBack(mainCascade());
  channels.featureListE.pushBack(group);
  ebs_StringListObj channel;
  channel.list.append() = "frontal";
  channel.list.append() = "reference;";
  channel.list.append() = "mirror hor;";
  channels.channelInstructionsE.pushBack(channel);
  return channels;
}

// A channel detector over a 2 x 4 patch whose border counts in the largest
// scale, with one group: a cascade of one compact feature one column wide
// (two cells one above the other, four atoms down the column). So a stored
// patch of one column still holds its feature, and its border leaves no
// column to divide by: on an image of no columns the largest scale is
// 0 / 0, which only a sweep of the patch width reaches.
inline vlf_ChannelDetector oneColumnChannels() {
  vlf_CompactRectFeature column;
  column.minVarianceE = 0.005f;
  column.invAreaE = 0.25f;
  vlf_test::setStages(column, 1, 4, {3}, {-1.0f});
  vlf_test::Seeded r(7);
  for (int32 i = 0; i < column.atomArrE.size(); ++i) {
    vlf_CompactRectData& atom = column.atomArrE[i];
    atom.create(1, 4, 0, static_cast<uint8>(i), 1, 1, 3);
    atom.setWgtOffs(r.between(0.2f, 2.0f), r.between(4.0f, 12.0f));
    atom.actArr(vlf_test::activityArr(r, 0.8f));
  }
  vlf_Sequence cascade;
  cascade.add(column);
  cascade.specs(faceSpecs(cascade.specs()));
  vlf_ChannelDetector channels = channelDetector();
  channels.patchSizeE = vlf_PatchSize(2, 4);
  channels.borderWidthE = channels.borderHeightE = 1;
  channels.useBorderInEffMaxScaleE = true;
  channels.featureListE.free();
  channels.channelInstructionsE.free();
  ebs_ObjectList group;
  group.pushBack(ebs_StringObj("column"));
  group.pushBack(cascade);
  channels.featureListE.pushBack(group);
  ebs_StringListObj channel;
  channel.list.append() = "column";
  channel.list.append() = "reference;";
  channels.channelInstructionsE.pushBack(channel);
  return channels;
}

// A cascade of the main cascade, and a layer detector of two named ids
// over a three-node topology whose one layer holds it under two keys.
inline vlf_Sequence layerCascade() {
  vlf_Sequence cascade;
  cascade.add(mainCascade());
  return cascade;
}

inline vlf_LocalTopologyLayerDetector layerDetector() {
  vtp_Topology topology;
  topology.posVecE.size(9);
  topology.precVecE.size(18);
  for (int32 i = 0; i < 3; ++i) topology.idArrE.append(i);
  for (int32 i = 0; i < 9; ++i) topology.posVecE[i] = static_cast<float>((i * 5) % 11);
  for (int32 i = 0; i < 18; ++i) topology.precVecE[i] = i % 6 == 0 || i % 6 == 3 || i % 6 == 5 ? 0.1f : 0.0f;
  vlf_LocalTopologyLayer layer;
  vtp_TopologyFit fit;
  layer.topologyFitE.assign(fit);
  layer.refDistanceE.set(0, 1, 8.0f);
  const vlf_Sequence cascade = layerCascade();
  layer.featureSetE.set(0).assign(cascade);
  layer.featureSetE.set(2).assign(cascade);
  vlf_LocalTopologyLayerDetector detector;
  detector.topologyE.assign(topology);
  ebs_IntAssoc assoc;
  assoc.add("Eye/Left", 0);
  assoc.add("Eye/Right", 1);
  detector.idAssocE.assign(assoc);
  detector.layerArrE.pushBack(layer);
  return detector;
}

}  // namespace fuzz_seed

#endif  // KERNEL_COMMON_MODELS_TESTING_LEARNED_FEATURE_SEEDS_H_
