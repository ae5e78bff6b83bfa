/*
 * Builds the landmarker models, reads the calibrated one back from its binary form and measures
 * how closely its local detector finds landmarks on 24 rendered faces. Each face starts from the
 * master graph placed at the true eyes with a deliberate error in scale, angle and position; the
 * detector refines that graph, and its distances to the rendered truth are printed per face and
 * then pooled.
 */
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <algorithm>
#include "Kernel/common/models/landmarkermodel.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"
int main() {
  auto t0 = std::chrono::steady_clock::now();
  LandmarkerModels m = BuildLandmarkerModels();
  auto t1 = std::chrono::steady_clock::now();
  printf("build %.2f s text %zu bin %zu p1 %g p99 %g w %g o %g\n", std::chrono::duration<double>(t1 - t0).count(),
         m.calibrated.text.size(), m.calibrated.binary.size(), m.faceScoreP1, m.offFaceScoreP99, m.mapWeight, m.mapOffset);
  FILE* f = fopen("/tmp/lm_model.txt", "w"); fwrite(m.calibrated.text.data(), 1, m.calibrated.text.size(), f); fclose(f);
  esm_InMemStream in(m.calibrated.binary.data(), (int64)m.calibrated.binary.size(), esm_IO_OLD_BINARY1);
  ebs_ObjectPtr obj; ebs_readObject(in, obj);
  const vde_LandmarkerModule& mod = static_cast<const vde_LandmarkerModule&>(*obj);
  // A reference into the object obj holds, so obj must outlive the loop.
  const vlf_LocalTopologyLayerDetector& det = static_cast<const vlf_LocalTopologyLayerDetector&>(*mod.localDetector.get());
  egp_SpatialGraph master = vlf_masterGraph();
  const int ids13[] = {0,1,2,3,4,5,6,9,10,11,12,13,45};
  double eyeMax = 0; std::vector<double> errs;
  for (int k = 0; k < 24; ++k) {
    FaceRenderParams p; p.width = 320; p.height = 240;
    p.eyeDistance = (k % 4 == 0) ? 32 : (k % 4 == 1) ? 45 : (k % 4 == 2) ? 64 : 90;
    p.eyeMidX = 160 + k % 5; p.eyeMidY = 100 + k % 3;
    p.pan = (k % 3 - 1) * 20.0; p.roll = (k % 7 - 3) * 10.0; p.tilt = 0;
    // Pan, noise and background all follow k % 3, so they vary together: k = 5 gives pan 20, noise
    // 8 and background 2, with roll 20.
    p.noiseSigma = (k % 3) * 4.0; p.background = (FaceBackground)(k % 3); p.seed = 50 + k;
    RenderedFace face = RenderFace(p);
    // start graph like the builder's
    egp_SpatialGraph g;
    auto e0 = face.truth.node(0), e1 = face.truth.node(1);
    ets_Float3DVec m0 = master.node(master.nodeIndex(0)).position, m1 = master.node(master.nodeIndex(1)).position;
    double dx = e1->x - e0->x, dy = e1->y - e0->y;
    // The start is 5 % too small for odd k and 5 % too large for even k, and turned by plus or
    // minus 5 degrees. The shift has a floor of 2 pixels: eye distance 32 gives 2, 90 gives 3.6.
    double sc = std::hypot(dx, dy) / 2.0 * (k % 2 ? 0.95 : 1.05), an = std::atan2(dy, dx) + (k % 4 < 2 ? 1 : -1) * 5 * 3.14159265 / 180; double sh = std::max(2.0, 0.04 * p.eyeDistance);
    double c = sc * cos(an), s = sc * sin(an);
    double ex = 0.5 * (e0->x + e1->x)-0.5 + sh * (k % 3 - 1), ey = 0.5 * (e0->y + e1->y)-0.5 + sh * ((k / 3) % 2 ? 1 : -1), mx = 0.5*(m0.x+m1.x), my = 0.5*(m0.y+m1.y);
    for (int id : LandmarkerStartIds()) {
      ets_Float3DVec q = master.node(master.nodeIndex(id)).position;
      egp_SpatialNode& n = static_cast<egp_SpatialNode&>(g.appendNode());
      // Rotates and scales about the master's eye midpoint, which lands on the shifted midpoint
      // (ex, ey).
      n.id = id; n.position = ets_Float3DVec(ex + c*(q.x-mx) - s*(q.y-my), ey + s*(q.x-mx) + c*(q.y-my), 0);
    }
    eim_ByteImage img(p.width, p.height); memcpy(img.row(0), face.gray.data(), face.gray.size());
    // g is both input and output, so from here on it holds the refined positions, not the start.
    float score = det.process(img, g, g);
    double worst = 0; std::vector<double> e; double e0x=g.node(g.nodeIndex(0)).position.x-(e0->x-0.5), e0y=g.node(g.nodeIndex(0)).position.y-(e0->y-0.5);
    for (int id : ids13) {
      auto t = face.truth.node(id); int i = g.nodeIndex(id);
      // Truth coordinates lie half a pixel above the graph's, hence the 0.5, as in the start
      // position.
      double d = std::hypot(g.node(i).position.x - (t->x-0.5), g.node(i).position.y - (t->y-0.5));
      e.push_back(d); errs.push_back(d); worst = std::max(worst, d);
      if (id < 2) eyeMax = std::max(eyeMax, d);
    }
    ets_Float3DVec a = vde_poseVec(g.principalMat, vde_EULER_CONVENTION_1);
    std::sort(e.begin(), e.end());
    // The eyes columns are node 0's signed x and y error; e[6] is the median of the 13 sorted
    // distances.
    printf("D %3.0f pan %4.0f roll %4.0f noise %g bg %d score %7.2f conf %5.3f  eyes %.2f %.2f med %.2f max %.2f  pose %5.1f %5.1f %5.1f\n",
      p.eyeDistance, p.pan, p.roll, p.noiseSigma, k%3, score, m.mapWeight*score+m.mapOffset, e0x,e0y, e[6], worst, a.x, a.y, a.z);
  }
  std::sort(errs.begin(), errs.end());
  // With 24 x 13 = 312 distances, the median is index 156 and p90 index 280.
  printf("eyeMax %.2f median %.2f p90 %.2f max %.2f\n", eyeMax, errs[errs.size()/2], errs[errs.size()*9/10], errs.back());
}
