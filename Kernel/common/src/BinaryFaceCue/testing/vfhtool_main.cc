// Test driver for the binary-face-cue cross-checks: reads one request a line
// from standard input and answers one line each (words as unsigned decimals;
// "error <message on one line>" when the library raises).
//   dist n a... b...            -> vfh_bitDistance, vfh_bitDistanceMul, and
//                                  for n = 8 or 32 the fixed-size counts
//   cue n f...                  -> the bit cue's size and words
//   sim n f... m g...           -> the bit cues' similarity ("%.9g")
//   down w h factor p...        -> the down-scaled image: w h pixels...
//   bin w h r p...              -> the binarised cue: W H words...
//   p16 / p32 w h r x y p...    -> the patch at (x, y) of the binarised cue
//   s16 / s32 w h r x y sw sh k q... p...
//                               -> minErr over the window for the k patch
//                                  words q: best x y (x y -1 -1 when none)
//   bic warpImage warpGraph r   -> the bit image converter on the synthetic
//                                  face: work image w h pixels..., then the
//                                  cue's width and W H words...
//   stage p0..p11 s1 has2 s2    -> the staged decision ("%.9g") for the
//                                  twelve parameters in stored order
//   bva v s b seed              -> the bit-vector-array template of the test
//                                  fixture: weights "%.9g"..., data words...,
//                                  "|", then its packed export
//   grid rows cols maxDev n (dx dy)...
//                               -> vfh_dispGridScore ("%.9g")
//   mb W H bx by words1... words2...
//                               -> matchBlock of block (bx, by) of two W x H
//                                  word images: best dx dy
//   cnv warpImage               -> the binary cue converter (patch width 16,
//                                  band [0.5, 2.5)) on the synthetic face:
//                                  work image w h pixels..., then per patch
//                                  "|", its centre x y and its band vector
//   band w h x y size fMin fMax p...
//                               -> vfh_bandVec of the size x size window at
//                                  (x, y) of the w x h gray image
//   twin k                      -> the packed export of a twin cue whose
//                                  halves (bit 0 first, bit 1 second) are
//                                  empty twin cues
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/BinaryFaceCue/binaryfacecuelib.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgconverter.h"
#include "Kernel/common/src/BinaryFaceCue/converter.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrelator.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrigid32relator.h"
#include "Kernel/common/src/BinaryFaceCue/imagehelpers.h"
#include "Kernel/common/src/BinaryFaceCue/stageddecision.h"
#include "Kernel/common/src/BinaryFaceCue/testing/bitvecarr_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "testing/linetool.h"
#include "testing/toolserver.h"

namespace {

std::vector<uint32> readWords(std::istringstream& inA, int32 nA) {
  std::vector<uint32> words(static_cast<size_t>(nA));
  for (uint32& w : words) inA >> w;
  return words;
}

float readFloat(std::istringstream& inA) {
  std::string token;
  inA >> token;
  return std::stof(token);
}

ets_FloatVec readFloats(std::istringstream& inA) {
  int32 n = 0;
  inA >> n;
  ets_FloatVec v;
  v.size(n);
  for (int32 i = 0; i < n; ++i) v[i] = readFloat(inA);
  return v;
}

eim_ByteImage readImage(std::istringstream& inA, int32 wA, int32 hA) {
  eim_ByteImage image;
  image.size(wA, hA);
  for (int32 i = 0; i < image.size(); ++i) {
    int32 p = 0;
    inA >> p;
    image.data[i] = static_cast<uint8>(p);
  }
  return image;
}

void printArr(const ert_TmplArr<float>& arrA) {
  for (int32 i = 0; i < arrA.size(); ++i) printf(" %.9g", static_cast<double>(arrA[i]));
}

// NaN of either sign prints as "nan".
void printFloat(float valueA) {
  if (std::isnan(valueA)) {
    printf("nan");
  } else {
    printf("%.9g", static_cast<double>(valueA));
  }
}

void printWords(const uint32* wordsA, int32 nA) {
  for (int32 i = 0; i < nA; ++i) printf(" %u", wordsA[i]);
}

void answer(const std::string& lineA) {
  std::istringstream in(lineA);
  std::string what;
  in >> what;
  if (what == "dist") {
    int32 n = 0;
    in >> n;
    std::vector<uint32> a = readWords(in, n);
    std::vector<uint32> b = readWords(in, n);
    printf("%d %d", vfh_bitDistance(a.data(), b.data(), n), vfh_bitDistanceMul(a.data(), b.data(), n));
    if (n == 8) printf(" %d", vfh_bitDistance256(a.data(), b.data()));
    if (n == 32) {
      printf(" %d %d", vfh_bitDistance1024(a.data(), b.data()), vfh_bitDistance1024Wide(a.data(), b.data()));
    }
  } else if (what == "cue") {
    vfh_BitCue cue(readFloats(in));
    printf("%d", cue.sizeE);
    printWords(reinterpret_cast<const uint32*>(cue.bitArrE.data), cue.bitArrE.size());
  } else if (what == "bic") {
    const vfh_test::Face face = vfh_test::syntheticFace();
    vfh_BitImgConverter converter;
    converter.refGraphE.assign(face.reference);
    converter.eyeDistanceE = 24.0f;
    converter.ulcIdE = 2;
    converter.llcIdE = 3;
    int32 warpImage = 0;
    int32 warpGraph = 0;
    in >> warpImage >> warpGraph >> converter.filterRadiusE;
    converter.warpImageE = warpImage != 0;
    converter.warpGraphE = warpGraph != 0;
    converter.in(vfh_test::carrierOf(face, 1, 1.0f));
    const eim_ByteImage& work = converter.workImage();
    printf("%d %d", work.width(), work.height());
    for (int32 i = 0; i < work.size(); ++i) printf(" %d", work.data[i]);
    const evc_IdCue& id = static_cast<const evc_IdCue&>(*converter.out().objectPtr(epi_MAIN_VISUAL_CUE));
    const vfh_BitImgCue& cue = static_cast<const vfh_BitImgCue&>(*id.cueE.get());
    printf(" %d %d %d", cue.widthE, cue.imageE.width(), cue.imageE.height());
    printWords(reinterpret_cast<const uint32*>(cue.imageE.data), cue.imageE.size());
  } else if (what == "stage") {
    vfh_StagedDecision d;
    float* p[12] = {&d.ls1BoundE, &d.us1BoundE, &d.ls2BoundE, &d.us2BoundE, &d.ls1ThrE, &d.us1ThrE,
                    &d.minSimE,   &d.lthSimE,   &d.uthSimE,   &d.maxSimE,   &d.wgt1E,   &d.wgt2E};
    for (float* v : p) *v = readFloat(in);
    const float s1 = readFloat(in);
    int32 has2 = 0;
    in >> has2;
    const float s2 = readFloat(in);
    const float result = d.middle(s1) ? d.inner(s1, has2 != 0, s2) : d.outer(s1);
    printFloat(result);
  } else if (what == "bva") {
    int32 v = 0;
    int32 sub = 0;
    int32 block = 0;
    uint32 seed = 0;
    in >> v >> sub >> block >> seed;
    const vfh_BitVecArrCue cue = vfh_test::bitVecArr(v, sub, block, seed);
    for (int32 i = 0; i < cue.wgtArrE.size(); ++i) printf(" %.9g", static_cast<double>(cue.wgtArrE[i]));
    printWords(reinterpret_cast<const uint32*>(cue.dataE.data), cue.dataE.size());
    std::vector<uint32> words(static_cast<size_t>(cue.exportArrSize()));
    cue.exportArr(words.data(), static_cast<int32>(words.size()));
    printf(" |");
    printWords(words.data(), static_cast<int32>(words.size()));
  } else if (what == "grid") {
    int32 rows = 0;
    int32 cols = 0;
    int32 maxDev = 0;
    int32 n = 0;
    in >> rows >> cols >> maxDev >> n;
    ets_Int2DVecArr disp;
    disp.size(n);
    for (int32 i = 0; i < n; ++i) in >> disp[i].x >> disp[i].y;
    ebs_IntArr labels;
    printFloat(vfh_dispGridScore(disp, rows, cols, maxDev, labels));
  } else if (what == "mb") {
    int32 w = 0;
    int32 h = 0;
    int32 bx = 0;
    int32 by = 0;
    in >> w >> h >> bx >> by;
    const std::vector<uint32> img1 = readWords(in, w * h);
    const std::vector<uint32> img2 = readWords(in, w * h);
    int32 dx = 0;
    int32 dy = 0;
    const uint32 best = vfh_BitImgRigid32Relator::matchBlock(bx, by, img1.data(), img2.data(), w, dx, dy);
    printf("%u %d %d", best, dx, dy);
  } else if (what == "cnv") {
    const vfh_test::Face face = vfh_test::syntheticFace();
    vfh_Converter converter;
    converter.refGraphE.assign(face.reference);
    converter.eyeDistanceE = 24.0f;
    converter.patchWidthE = 16;
    converter.patchBitE = -1;
    converter.fMinE.assign(ebs_FloatObj(0.5f));
    converter.fMaxE.assign(ebs_FloatObj(2.5f));
    converter.cueBitsE = 1;
    converter.createBitVecArrCueE = true;
    int32 warpImage = 0;
    in >> warpImage;
    converter.warpImageE = warpImage != 0;
    converter.in(vfh_test::carrierOf(face, 1, 1.0f));
    const eim_ByteImage& work = converter.workImage();
    printf("%d %d", work.width(), work.height());
    for (int32 i = 0; i < work.size(); ++i) printf(" %d", work.data[i]);
    const ege_Cluster2D centres = converter.workGraph().cluster2D(ebs_BitField(0xffffffffu));
    for (int32 k = 0; k < converter.patchVectors().size(); ++k) {
      printf(" | %.9g %.9g", static_cast<double>(centres[k].x), static_cast<double>(centres[k].y));
      printArr(converter.patchVectors()[k]);
    }
  } else if (what == "band") {
    int32 w = 0;
    int32 h = 0;
    int32 x = 0;
    int32 y = 0;
    int32 size = 0;
    in >> w >> h >> x >> y >> size;
    const float lo = readFloat(in);
    const float hi = readFloat(in);
    const eim_ByteImage image = readImage(in, w, h);
    ets_FloatVec vec;
    vfh_bandVec(image, x, y, size, size, vec, lo, hi);
    printArr(vec);
  } else if (what == "twin") {
    int32 k = 0;
    in >> k;
    vfh_TwinCue cue;
    if ((k & 1) != 0) cue.cue1RefE.assign(vfh_TwinCue());
    if ((k & 2) != 0) cue.cue2RefE.assign(vfh_TwinCue());
    std::vector<uint32> words(static_cast<size_t>(cue.exportArrSize()));
    cue.exportArr(words.data(), static_cast<int32>(words.size()));
    printWords(words.data(), static_cast<int32>(words.size()));
  } else if (what == "sim") {
    vfh_BitCue a(readFloats(in));
    vfh_BitCue b(readFloats(in));
    printFloat(a.sim(b));
  } else {
    int32 w = 0;
    int32 h = 0;
    in >> w >> h;
    if (what == "down") {
      int32 factor = 0;
      in >> factor;
      eim_ByteImage image = readImage(in, w, h);
      eim_ByteImage out;
      vfh_downScale(image, factor, out);
      printf("%d %d", out.width(), out.height());
      for (int32 i = 0; i < out.size(); ++i) printf(" %d", out.data[i]);
      return;
    }
    int32 r = 0;
    in >> r;
    int32 x = 0;
    int32 y = 0;
    int32 sw = 0;
    int32 sh = 0;
    std::vector<uint32> patch;
    if (what != "bin") in >> x >> y;
    if (what == "s16" || what == "s32") {
      int32 k = 0;
      in >> sw >> sh >> k;
      patch = readWords(in, k);
    }
    vfh_BitImgCue cue;
    cue.binarize(readImage(in, w, h), r);
    if (what == "bin") {
      printf("%d %d", cue.imageE.width(), cue.imageE.height());
      printWords(reinterpret_cast<const uint32*>(cue.imageE.data), cue.imageE.size());
    } else if (what == "p16" || what == "p32") {
      uint32 words[32];
      const int32 n = what == "p16" ? 8 : 32;
      if (n == 8) {
        cue.getPatch16(x, y, words);
      } else {
        cue.getPatch32(x, y, words);
      }
      printWords(words, n);
      printf(" %u", n == 8 ? cue.err16(x, y, words) : cue.err32(x, y, words));
    } else if (what == "s16" || what == "s32") {
      int32 bx = -1;
      int32 by = -1;
      const uint32 e = what == "s16" ? cue.minErr16(x, y, sw, sh, patch.data(), bx, by)
                                     : cue.minErr32(x, y, sw, sh, patch.data(), bx, by);
      printf("%u %d %d", e, bx, by);
    } else {
      printf("error unknown request");
    }
  }
}

int toolMain(int, char**) { return me_testing::answerLines<ert_Error>(answer, me_testing::onOneLine); }

void init() {
  eim_init();
  egp_init();
  vfh_init();
}

}  // namespace

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, init); }
