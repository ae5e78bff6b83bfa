// Test driver for the face-recognition cross-checks: one request a line on
// standard input, one answer line each (floats in "%.9g"; "error <message
// after its first line>" when the library raises). Pixels are listed row by
// row.
//   rot angle w h p...           -> W H, the transform (xx xy yx yy x y),
//                                   then the W x H rotated pixels
//   stamp samples w h p...       -> vfr_imageStamp
//   norm w h v...                -> vfr_normalizeVec of the float image
//   sup w h v...                 -> vfr_suppressBackground of it
//   ring kmin kmax w h p...      -> vfr_spectrumRingVec of the byte image
//   gabor px py kx ky sigma cut w h p... -> re im of vfr_gaborCoefficient
//   sow thr fuse max cap n x...  -> the labels createClusters gives n cues
//                                   on a line (similarity 1 - |a - b|), then
//                                   the number of clusters
//   clus class op thr max simThr maxSim fuse createCap assignCap growThr n
//        stamp... id... sim...      -> class sg (vfr_SowGrowClusterer), st
//                                   (stamp clusterer) or sgr (sow-and-grow
//                                   cluster relator; simThr sows, growThr
//                                   grows) runs op create or assign on n
//                                   cues with the n x n similarity table
//                                   (row by row) and the image stamps: the
//                                   ids after, then the returned count; op
//                                   select (sg, st) picks max
//                                   representatives: their positions, then
//                                   the count
//   supp thr takeover n (x y s act pan)... -> the multi-pose detector's
//                                   overlap suppression of n detections
//                                   ranked by activity: the kept ones as
//                                   "x y s act pan" groups
//   qual w low mid high scale n (x y)... (x y)... fw fh p...
//                                -> the quality filter on a face of n nodes
//                                   (reference, then frame positions, ids
//                                   0 .. n-1): frequency ratio, then the
//                                   band mask and the normalised face, w x w
//                                   each
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/FaceRecognition/advancedsowgrowrelator.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/qualityfilter.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterer.h"
#include "Kernel/common/src/FaceRecognition/sowgrowclusterrelator.h"
#include "Kernel/common/src/FaceRecognition/testing/tablerelator.h"
#include "testing/linetool.h"
#include "testing/toolserver.h"

namespace {

// A point on a line: similarity 1 - |a - b| with another point.
class PointCue : public evc_Cue {
 public:
  explicit PointCue(float xA) : x(xA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new PointCue(*this));
    return copy;
  }
  using evc_Cue::sim;
  float sim(const evc_Cue& cueA) const override { return 1.0f - std::fabs(x - static_cast<const PointCue&>(cueA).x); }
  float x;
};

eim_ByteImage bytes(std::istringstream& inA) {
  int32 w = 0, h = 0;
  inA >> w >> h;
  eim_ByteImage image(w, h);
  for (int32 i = 0; i < w * h; ++i) {
    int v = 0;
    inA >> v;
    image.data[i] = static_cast<uint8>(v);
  }
  return image;
}

eim_FloatImage floats(std::istringstream& inA) {
  int32 w = 0, h = 0;
  inA >> w >> h;
  eim_FloatImage image;
  image.size(w, h);
  for (int32 i = 0; i < w * h; ++i) inA >> image.data[i];
  return image;
}

void printFloats(const float* valuesA, int32 countA) {
  for (int32 i = 0; i < countA; ++i) printf(i == 0 ? "%.9g" : " %.9g", static_cast<double>(valuesA[i]));
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string op;
  in >> op;
  if (op == "rot") {
    float angle;
    in >> angle;
    const eim_ByteImage source = bytes(in);
    eim_ByteImage out;
    const ets_Float2DAlt alt = vfr_rotateImage(source, angle, out);
    printf("%d %d %.9g %.9g %.9g %.9g %.9g %.9g", out.width(), out.height(), static_cast<double>(alt.mat.xx),
           static_cast<double>(alt.mat.xy), static_cast<double>(alt.mat.yx), static_cast<double>(alt.mat.yy),
           static_cast<double>(alt.vec.x), static_cast<double>(alt.vec.y));
    for (int32 i = 0; i < out.size(); ++i) printf(" %d", out.data[i]);
  } else if (op == "stamp") {
    int32 samples;
    in >> samples;
    const eim_ByteImage image = bytes(in);
    printf("%u", vfr_imageStamp(image, samples));
  } else if (op == "norm" || op == "sup") {
    eim_FloatImage image = floats(in);
    if (op == "norm") {
      vfr_normalizeVec(image);
    } else {
      vfr_suppressBackground(image);
    }
    printFloats(image.data, image.size());
  } else if (op == "ring") {
    float kMin, kMax;
    in >> kMin >> kMax;
    const eim_ByteImage image = bytes(in);
    ets_FloatVec vec;
    vfr_spectrumRingVec(image, vec, kMin, kMax);
    printFloats(vec.data, vec.size());
  } else if (op == "gabor") {
    float px, py, kx, ky, sigma, cut;
    in >> px >> py >> kx >> ky >> sigma >> cut;
    const eim_ByteImage image = bytes(in);
    const ebs_Complex z = vfr_gaborCoefficient(image, ets_Float2DVec(px, py), ets_Float2DVec(kx, ky), sigma, cut);
    printf("%.9g %.9g", static_cast<double>(z.re), static_cast<double>(z.im));
  } else if (op == "sow") {
    float thr, fuse;
    int32 maxSize, cap, n;
    in >> thr >> fuse >> maxSize >> cap >> n;
    ebs_ObjectArr cues;
    for (int32 i = 0; i < n; ++i) {
      float x;
      in >> x;
      cues.pushBack(PointCue(x));
    }
    vfr_AdvancedSowGrowRelator r;
    r.fuseThrE = fuse;
    r.createClustersPairsCapE = cap;
    ebs_IntArr ids;
    ids.size(n);
    for (int32 i = 0; i < n; ++i) ids[i] = -1;
    const evc_Relator plain;
    const int32 made = r.createClusters(cues, plain, ids, thr, maxSize);
    for (int32 i = 0; i < n; ++i) printf("%d ", ids[i]);
    printf("%d", made);
  } else if (op == "clus") {
    std::string kind, what;
    float thr, simThr, maxSim, fuse, growThr;
    int32 maxSize, createCap, assignCap, n;
    in >> kind >> what >> thr >> maxSize >> simThr >> maxSim >> fuse >> createCap >> assignCap >> growThr >> n;
    vfr_test::TableRelator table(n, 0.0f);
    for (int32 i = 0; i < n; ++i) in >> table.stamps[static_cast<size_t>(i)];
    ebs_IntArr ids;
    ids.size(n);
    for (int32 i = 0; i < n; ++i) in >> ids[i];
    for (float& v : table.table) in >> v;
    const ebs_ObjectArr cues = vfr_test::tableCues(n);
    int32 count = 0;
    auto run = [&](const auto& clustererA) {
      if (what == "create") {
        count = clustererA.createClusters(cues, table, ids, thr, maxSize);
      } else {
        count = clustererA.assignClusters(cues, table, ids, thr);
      }
    };
    auto settle = [&](auto& clustererA) {
      clustererA.simThrE = simThr;
      clustererA.maxSimThrE = maxSim;
      clustererA.fuseThrE = fuse;
      clustererA.createClustersPairsCapE = createCap;
      clustererA.assignClustersPairsCapE = assignCap;
      if (what == "select") {
        count = clustererA.selectRepresentatives(cues, table, maxSize, ids);
      } else {
        run(clustererA);
      }
    };
    if (kind == "sg") {
      vfr_SowGrowClusterer c;
      settle(c);
    } else if (kind == "st") {
      vfr_SowGrowStampClusterer c;
      settle(c);
    } else {
      vfr_SowGrowClusterRelator c;
      c.minSowSimThrE = simThr;
      c.maxSowSimThrE = maxSim;
      c.growSimThrE = growThr;
      run(c);
    }
    for (int32 i = 0; i < ids.size(); ++i) printf("%d ", ids[i]);
    printf("%d", count);
  } else if (op == "supp") {
    float thr;
    int32 takeOver, n;
    in >> thr >> takeOver >> n;
    vde_DetInfoArr dets;
    dets.size(n);
    for (int32 i = 0; i < n; ++i) {
      float x, y, sc, act, pan;
      in >> x >> y >> sc >> act >> pan;
      dets[i] = vde_DetInfo(ets_Float3DVec(x, y, sc), act, 0, pan, 0, 0, 1);
    }
    ebs_IntArr order = dets.sortedIndexArr(1);
    vfr_internal::suppressOverlaps(dets, order, 28, 28, thr, takeOver != 0);
    for (int32 i = 0; i < dets.size(); ++i) {
      printf(i == 0 ? "%.9g %.9g %.9g %.9g %.9g" : " %.9g %.9g %.9g %.9g %.9g", static_cast<double>(dets[i].uls.x),
             static_cast<double>(dets[i].uls.y), static_cast<double>(dets[i].uls.z), static_cast<double>(dets[i].act),
             static_cast<double>(dets[i].pan));
    }
  } else if (op == "qual") {
    vfr_QualityFilter q;
    int32 n;
    in >> q.workWidthE >> q.lowFrequencyBandE >> q.middleFrequencyBandE >> q.highFrequencyBandE >> q.scaleFactorE >> n;
    egp_SpatialGraph graphs[2];
    for (egp_SpatialGraph& g : graphs) {
      g.numberOfNodes(n);
      for (int32 i = 0; i < n; ++i) {
        g.node(i).id = i;
        in >> g.node(i).position.x >> g.node(i).position.y;
      }
    }
    q.refGraphE.assign(graphs[0]);
    epi_CommonDCR dcr;
    ebs_ObjectPtr frame;
    frame.adopt(new eim_ByteImage(bytes(in)));
    dcr.set(epi_MAIN_BYTE_IMAGE) = frame;
    dcr.set(epi_MAIN_SPATIAL_GRAPH) = graphs[1].clone();
    dcr.setApproved(true);
    q.in(dcr);
    printf("%.9g", static_cast<double>(q.results().frequencyRatioE));
    for (int32 i = 0; i < q.bandMask().size(); ++i) printf(" %d", q.bandMask().data[i]);
    for (int32 i = 0; i < q.results().normImageE.size(); ++i) printf(" %d", q.results().normImageE.data[i]);
  } else {
    printf("error unknown request");
  }
}

int toolMain(int, char**) { return me_testing::answerLines<ert_Error>(answer, me_testing::afterFirstLine); }

void init() { vfr_init(); }

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, init); }
