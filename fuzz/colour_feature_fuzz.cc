// Feeds arbitrary bytes to the face library's object reader as a colour
// detector model load meets them, then uses what was read the way the scan
// does: a staged colour feature (vcf_Feature) in every evaluation form at
// every window of a small colour integral image where its patch fits, again
// after each quarter turn and mirror it accepts; a precision detector runs
// on a 48 x 40 colour image. Reading must end in the library's ert_Error or
// in an object whose evaluation stays inside its arrays, tables and the
// window (ASan and UBSan watch). Given FUZZ_SEED_DIR, writes a quad, rect
// and wave feature, a sequence of them, a channel array and a detector, in
// text and binary form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/ColorCascade/channelarr.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"
#include "Kernel/common/src/ColorCascade/image3c.h"
#include "Kernel/common/src/ColorCascade/opinion.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/patchbuf.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/ColorCascade/quadfeature.h"
#include "Kernel/common/src/ColorCascade/rectfeature.h"
#include "Kernel/common/src/ColorCascade/sequence.h"
#include "Kernel/common/src/ColorCascade/wavefeature.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

namespace {

const int32 kWidth = 24;
const int32 kHeight = 20;

void writeSeed(const ebs_Object& objectA, const std::string& nameA) {
  const char* dir = getenv("FUZZ_SEED_DIR");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    objectA.writeToByteArr(bytes, type);
    std::string path = std::string(dir) + "/seed-" + nameA + (type == esm_IO_ASCII ? ".txt" : ".bin");
    if (FILE* f = fopen(path.c_str(), "wb")) {
      if (bytes.size() > 0) (void)fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
      fclose(f);
    }
  }
}

ebs_FloatArr ramp(int32 nA, float startA, float stepA) {
  ebs_FloatArr arr;
  for (int32 i = 0; i < nA; ++i) arr.pushBack(startA + stepA * static_cast<float>(i));
  return arr;
}

void writeSeeds() {
  vcf_QuadFeature quad;
  quad.patchWidthE = 16;
  quad.patchHeightE = 12;
  quad.stageSizeArrE.pushBack(2);
  quad.rejThrArrE.pushBack(-0.5f);
  quad.specsE.transDevE = 1.0f;
  quad.specsE.rollDevE = 30.0f;
  quad.specsE.panE = 10.0f;
  quad.specsE.colorFormatE = vcf_YUV0;
  quad.quadDataArrE.size(2);
  for (int32 i = 0; i < 2; ++i) {
    quad.quadDataArrE[i].create(16, 12, static_cast<uint8>(i), 0, 4, 3, static_cast<uint16>(0x0660 + i), 0);
    quad.quadDataArrE[i].thrArr(ramp(15, -0.5f, 0.07f));
    quad.quadDataArrE[i].actArr(ramp(16, -0.4f, 0.05f));
  }
  quad.resetActiveStages();
  vcf_RectFeature rect;
  rect.patchWidthE = 16;
  rect.patchHeightE = 12;
  rect.invAreaE = 1.0f / 192.0f;
  rect.stageSizeArrE.pushBack(3);
  rect.rejThrArrE.pushBack(-1.0f);
  rect.specsE = quad.specsE;
  rect.rectDataArrE.size(3);
  for (int32 i = 0; i < 3; ++i) {
    rect.rectDataArrE[i].create(16, 12, static_cast<uint8>(i), 1, 2, 2, 4 * (7 * i) + i);
    rect.rectDataArrE[i].setWgtOffs(1.0f, 0.5f);
    rect.rectDataArrE[i].actArr(ramp(16, -0.3f, 0.04f));
  }
  rect.resetActiveStages();
  vcf_WaveFeature wave;
  wave.patchWidthE = 16;
  wave.patchHeightE = 12;
  wave.colsE = 3;
  wave.stageSizeArrE.pushBack(1);
  wave.rejThrArrE.pushBack(-1.0f);
  wave.accThrArrE.pushBack(1.0f);
  wave.specsE = quad.specsE;
  wave.waveDataArrE.size(1);
  wave.waveDataArrE[0].create(16, 12, 1, 1, 3, 3, 3, 1, 1.0f, 0.5f, 2.0f);
  wave.waveDataArrE[0].thrArr(ramp(15, 0.0f, 0.05f));
  wave.waveDataArrE[0].actArr(ramp(16, -0.5f, 0.1f));
  wave.resetActiveStages();
  vcf_Sequence sequence;
  sequence.add(quad);
  sequence.add(rect);
  sequence.add(wave);
  vcf_ChannelArr channels;
  channels.featureListE.pushBack(sequence);
  vcf_PrecisionDetector detector;
  detector.patchSizeE = vcf_PatchSize(16, 12);
  detector.scaleStepE = 1.5f;
  detector.refDistanceE = 12.0f;
  detector.minDistanceE = 12.0f;
  detector.maxDistanceE = 40.0f;
  detector.preChannelsE.featureListE.pushBack(quad);
  detector.mainChannelsE = channels;
  writeSeed(quad, "quad");
  writeSeed(rect, "rect");
  writeSeed(wave, "wave");
  writeSeed(sequence, "sequence");
  writeSeed(channels, "channels");
  writeSeed(detector, "detector");
}

struct Integral {
  Integral() {
    vcf_Image3C image;
    image.widthE = kWidth;
    image.heightE = kHeight;
    image.colorFormatE = vcf_YUV;
    for (int32 i = 0; i < 3 * kWidth * kHeight; ++i) image.dataE.pushBack(static_cast<uint8>((i * 37 + i / 71) & 0xff));
    image.toPatch(whole, buf);
  }
  vcf_PatchBuf buf;
  vcf_Patch whole;
};

const Integral& integral() {
  static const Integral sums;
  return sums;
}

// Every evaluation form at every window where the feature's patch fits.
void evaluateEverywhere(const vcf_Feature& featureA) {
  const int32 pw = featureA.patchWidth(), ph = featureA.patchHeight();
  if (pw < 0 || ph < 0 || pw > kWidth || ph > kHeight) return;
  const vcf_Patch& whole = integral().whole;
  vcf_Patch window(whole);
  window.widthE = pw;
  window.heightE = ph;
  for (int32 y = 0; y + ph <= kHeight; ++y) {
    for (int32 x = 0; x + pw <= kWidth; ++x) {
      window.xE = x;
      window.yE = y;
      window.linE = whole.linE + static_cast<int64>(y) * whole.intWidthE + 4 * x;
      window.sqrE = whole.sqrE + static_cast<int64>(y) * whole.intWidthE + 4 * x;
      vcf_Opinion opinion;
      featureA.evaluate(window, opinion);
      featureA.evaluate(window, opinion, 0.01f);
      featureA.evaluate(window);
      featureA.evaluate(window, 0.02f);
      volatile float activity = featureA.activity(window);
      (void)activity;
    }
  }
}

void exerciseFeature(const vcf_Feature& featureA) {
  evaluateEverywhere(featureA);
  for (float angle : {90.0f, -90.0f, 180.0f}) {
    ebs_ObjectPtr turned = featureA.clone();
    try {
      static_cast<vcf_Feature&>(*turned).roll(angle);
    } catch (const ert_Error&) {
      continue;
    }
    evaluateEverywhere(static_cast<const vcf_Feature&>(*turned));
  }
  for (float angle : {0.0f, 90.0f}) {
    ebs_ObjectPtr mirrored = featureA.clone();
    try {
      static_cast<vcf_Feature&>(*mirrored).mirror(angle);
    } catch (const ert_Error&) {
      continue;
    }
    evaluateEverywhere(static_cast<const vcf_Feature&>(*mirrored));
  }
}

void runDetector(const vcf_PrecisionDetector& detectorA) {
  // Settings that only make the scan long (tiny scale steps or tiles) are
  // skipped: the harness looks for unsafe work, not slow models.
  if (!(detectorA.scaleStepE >= 1.1f) || detectorA.splitSizeE < 8) return;
  static const eim_SegmLCByteImage image = [] {
    eim_SegmLCByteImage out(48, 40, 0, false);
    for (int32 i = 0; i < 48 * 40; ++i) {
      out.yImage().data[i] = static_cast<uint8>((i * 53 + (i / 48) * 7) & 0xff);
      out.uvImage().data[i] = ebs_UV(static_cast<uint8>(i & 0xff), static_cast<uint8>((i * 3) & 0xff));
    }
    return out;
  }();
  vde_DetInfoArr out;
  detectorA.process(image, ets_IntRect(), out);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vcf_init();
  ert_setWarningHook([](const char*) {});
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds != nullptr && *seeds != '\0') writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    if (object->isA(vcf_classIdOf(vcf_CID_Feature))) {
      exerciseFeature(static_cast<const vcf_Feature&>(*object));
    } else if (object->isA(vcf_classIdOf(vcf_CID_PrecisionDetector))) {
      runDetector(static_cast<const vcf_PrecisionDetector&>(*object));
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
