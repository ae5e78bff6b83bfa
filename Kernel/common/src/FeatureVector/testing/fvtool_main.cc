// Test driver for the feature-vector cross-checks: one request a line on
// standard input, one answer line each (floats in "%.9g"; "error <first
// line of the message>" when the library raises). An image is given as
// "w h" and w x h gray values row by row; a cue as position (3), surface
// (3), k, factor, sigma, ang, axp, levels, spin, precision.
//   bank <image> px py kx ky sigma logPrec   -> re im of the Gabor bank
//   point <image> px py kx ky sigma prec     -> re im of vfv_gaborResponse
//   jet <image> mat(9) vec(3) <cue>          -> the cue's absolute jet under
//                                              that pose, identity map
//   fixed <image> sym n <cue>...              -> the fixed Gabor creator's
//                                              vector (no transform)
//   advanced <image> scale angle tx ty weightExp maxAngle n <cue>...
//       -> on the test face moved by that similarity: the canonical image
//          (w h pixels), "|", the pose (mat 9, vec 3), "|", per entry of
//          the symmetric model its image point (x y), "|", the vector
//   compact <image> scale angle tx ty margin n <cue>...
//       -> factor, origin x y, the work image (w h pixels), "|", the vector
// With the argument "patch" it answers the patch creators' requests
// instead (testing/patchrequests.cc): one tool serves both cross-checks.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureVector/advancedfvc.h"
#include "Kernel/common/src/FeatureVector/compactfvc.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/gabor.h"
#include "Kernel/common/src/FeatureVector/imagetrafogaborfvc.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/FeatureVector/testing/patchrequests.h"
#include "Kernel/common/src/FeatureVector/vfvfunctions.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "testing/linetool.h"
#include "testing/toolserver.h"

namespace {

void put(double vA) { printf(" %.9g", vA); }

eim_ByteImage readImage(std::istream& inA) {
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

void putImage(const eim_ByteImage& imageA) {
  printf(" %d %d", imageA.width(), imageA.height());
  for (int32 i = 0; i < imageA.width() * imageA.height(); ++i) printf(" %d", imageA.data[i]);
}

vfv_CueInfo readCue(std::istream& inA) {
  vfv_CueInfo c;
  inA >> c.positionE.x >> c.positionE.y >> c.positionE.z >> c.surfaceE.x >> c.surfaceE.y >> c.surfaceE.z >> c.kAbsE >>
      c.factorE >> c.sigmaE >> c.angE >> c.axpE >> c.levelsE >> c.spinE >> c.precisionE;
  return c;
}

vfv_CueInfoList readCues(std::istream& inA) {
  int32 n = 0;
  inA >> n;
  vfv_CueInfoList list;
  for (int32 i = 0; i < n; ++i) list.listE.pushBack(readCue(inA));
  return list;
}

void putVec(const ets_FloatVec& vA) {
  for (int32 i = 0; i < vA.size(); ++i) put(vA[i]);
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string kind;
  in >> kind;
  if (kind == "bank" || kind == "point") {
    const eim_ByteImage image = readImage(in);
    float px, py, kx, ky, sigma, p;
    in >> px >> py >> kx >> ky >> sigma >> p;
    ebs_Complex z;
    if (kind == "bank") {
      vfv_Gabor bank;
      bank.initTables();
      z = bank.response(image, ets_Float2DVec(px, py), ets_Float2DVec(kx, ky), sigma, p);
    } else {
      z = vfv_gaborResponse(image, ets_Float2DVec(px, py), ets_Float2DVec(kx, ky), sigma, p);
    }
    put(z.re);
    put(z.im);
  } else if (kind == "jet") {
    const eim_ByteImage image = readImage(in);
    ets_Float3DAlt alt;
    float* m = &alt.mat.xx;
    for (int32 i = 0; i < 9; ++i) in >> m[i];
    in >> alt.vec.x >> alt.vec.y >> alt.vec.z;
    const vfv_CueInfo cue = readCue(in);
    vfv_Gabor bank;
    bank.initTables();
    ets_FloatVec jet;
    cue.getAbsGaborJet(image, alt, ets_Float2DAlt(ets_Float2DVec(0, 0), ets_Float2DMat(1, 0, 0, 1)), bank, jet);
    putVec(jet);
  } else if (kind == "fixed") {
    const eim_ByteImage image = readImage(in);
    int32 sym = 0;
    in >> sym;
    vfv_ImageTrafoFixedGaborFvc c;
    c.symmetrizeModelE = sym != 0;
    c.cueModel(readCues(in));
    ets_FloatVec v;
    c.process(image, egp_SpatialGraph(), v);
    putVec(v);
  } else if (kind == "advanced" || kind == "compact") {
    const eim_ByteImage image = readImage(in);
    double scale, angle, tx, ty;
    float extra1 = 0, extra2 = 0;
    in >> scale >> angle >> tx >> ty >> extra1;
    if (kind == "advanced") in >> extra2;
    const vfv_CueInfoList cues = readCues(in);
    const egp_SpatialGraph face = vfv_test::movedFace(vfv_test::faceReference(), scale, angle, tx, ty);
    ets_FloatVec v;
    if (kind == "compact") {
      vfv_CompactFvc c;
      c.refGraphE.assign(vfv_test::faceReference());
      c.eyeDistanceE = 40.0f;
      c.scaleMarginE = extra1;
      c.weightInfluenceE = 0.0f;
      c.cueModel(cues);
      c.process(image, face, v);
      printf(" %d %d %d", c.factor(), c.workX0(), c.workY0());
      putImage(c.workImage());
      printf(" |");
      putVec(v);
      return;
    }
    vfv_AdvancedFvc c;
    c.refGraphE.assign(vfv_test::faceReference());
    c.borderE = 10.0f;
    c.weightExpE = extra1;
    c.maxGaborDepthAngleE = extra2;
    c.cueModel(cues);
    c.process(image, face, v);
    const vfv_FaceNormalizer& n = c.normalizer();
    putImage(n.warpedImageE);
    printf(" |");
    const float* m = &n.poseE.mat.xx;
    for (int32 i = 0; i < 9; ++i) put(m[i]);
    put(n.poseE.vec.x);
    put(n.poseE.vec.y);
    put(n.poseE.vec.z);
    printf(" |");
    vfv_SymCueModel sym;
    sym.baseModelE.assign(cues);
    for (int32 i = 0; i < sym.size(); ++i) {
      const ets_Float3DVec p3 = n.poseE * sym.cueInfo(i).positionE;
      const ets_Float2DVec p = n.rbfMapE.map(ets_Float2DVec(p3.x, p3.y));
      put(p.x);
      put(p.y);
    }
    printf(" |");
    putVec(v);
  } else {
    printf("error unknown request");
  }
}

int toolMain(int argc, char** argv) {
  const bool patch = argc > 1 && std::strcmp(argv[1], "patch") == 0;
  return me_testing::answerLines<ert_Error>(patch ? vfv_patchRequest : answer, me_testing::afterFirstLine);
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, vfv_init); }
