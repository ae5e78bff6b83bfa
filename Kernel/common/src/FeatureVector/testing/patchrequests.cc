// The patch creators' requests of fa_fv_tool, asked with the argument
// "patch": one request a line on standard input, one answer line each
// (floats in "%.9g"; "error <message after its first line>" when the
// library raises). Images are "w h" and
// the pixels row by row; the face is the shared test reference moved by a
// similarity (scale, angle in radians, translation). Cues are listed as
// "x y z sx sy sz radius ang spin".
//   fixed sym image n cue...            -> the fixed patch creator's vector
//   mapped sym tx ty image n cue...     -> the mapped patch creator's vector
//                                          (reference distance 0-1 = 40)
//   patch wexp scale angle tx ty image n cue...
//                                       -> the patch creator's vector | the
//                                          warped image | the pose matrix
//                                          (9) | per entry of the mirrored
//                                          model: centre x y, side, pixels
#include <cstdio>
#include <sstream>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/FeatureVector/imagetrafofixedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/imagetrafomappedpatchfvc.h"
#include "Kernel/common/src/FeatureVector/patchfvc.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/FeatureVector/testing/fv_test_util.h"
#include "Kernel/common/src/FeatureVector/testing/patchrequests.h"

namespace {

eim_ByteImage readImage(std::istringstream& inA) {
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

vfv_CueInfoList readCues(std::istringstream& inA) {
  int32 n = 0;
  inA >> n;
  vfv_CueInfoList list;
  for (int32 i = 0; i < n; ++i) {
    vfv_CueInfo c;
    inA >> c.positionE.x >> c.positionE.y >> c.positionE.z >> c.surfaceE.x >> c.surfaceE.y >> c.surfaceE.z >>
        c.radiusE >> c.angE >> c.spinE;
    list.listE.pushBack(c);
  }
  return list;
}

void printFloats(const float* valuesA, int32 countA) {
  for (int32 i = 0; i < countA; ++i) printf(i == 0 ? "%.9g" : " %.9g", static_cast<double>(valuesA[i]));
}

void printImage(const eim_ByteImage& imageA) {
  printf("%d %d", imageA.width(), imageA.height());
  for (int32 i = 0; i < imageA.width() * imageA.height(); ++i) printf(" %d", imageA.data[i]);
}

}  // namespace

void vfv_patchRequest(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string op;
  in >> op;
  ets_FloatVec v;
  if (op == "fixed") {
    vfv_ImageTrafoFixedPatchFvc c;
    int sym = 0;
    in >> sym;
    c.symmetrizeModelE = sym != 0;
    const eim_ByteImage image = readImage(in);
    c.cueModel(readCues(in));
    c.process(image, egp_SpatialGraph(), v);
    printFloats(v.data, v.size());
  } else if (op == "mapped") {
    vfv_ImageTrafoMappedPatchFvc c;
    int sym = 0;
    double tx = 0, ty = 0;
    in >> sym >> tx >> ty;
    c.symmetrizeModelE = sym != 0;
    c.refGraphE.assign(vfv_test::faceReference());
    c.refDistanceE.set(0, 1, 40.0f);
    const eim_ByteImage image = readImage(in);
    c.cueModel(readCues(in));
    c.process(image, vfv_test::movedFace(vfv_test::faceReference(), 1.0, 0.0, tx, ty), v);
    printFloats(v.data, v.size());
  } else if (op == "patch") {
    vfv_PatchFvc c;
    double scale = 1, angle = 0, tx = 0, ty = 0;
    in >> c.weightExpE >> scale >> angle >> tx >> ty;
    c.refGraphE.assign(vfv_test::faceReference());
    c.eyeDistanceE = 40.0f;
    c.borderE = 6.0f;
    const eim_ByteImage image = readImage(in);
    c.cueModel(readCues(in));
    c.process(image, vfv_test::movedFace(vfv_test::faceReference(), scale, angle, tx, ty), v);
    printFloats(v.data, v.size());
    const vfv_FaceNormalizer& n = c.normalizer();
    printf(" | ");
    printImage(n.warpedImageE);
    const ets_Float3DMat& q = n.poseE.mat;
    printf(" | %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g", q.xx, q.xy, q.xz, q.yx, q.yy, q.yz, q.zx, q.zy, q.zz);
    vfv_SymCueModel sym;
    sym.shareBase(c.cueModelE);
    ets_FloatVec one;
    for (int32 i = 0; i < sym.size(); ++i) {
      const vfv_CueInfo e = sym.cueInfo(i);
      c.getData(e, n.warpedImageE, n.poseE, n.rbfMapE, one);
      const ets_Float3DVec p3 = n.poseE * e.positionE;
      const ets_Float2DVec r = static_cast<const ets_VectorMap2D&>(n.rbfMapE).map(ets_Float2DVec(p3.x, p3.y));
      printf(" | %.9g %.9g ", static_cast<double>(r.x), static_cast<double>(r.y));
      printImage(c.patchImage());
    }
  } else {
    printf("error unknown request");
  }
}
