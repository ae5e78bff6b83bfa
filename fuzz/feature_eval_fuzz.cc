// Feeds arbitrary bytes to the face library's object reader as a detector
// model load meets stored features, then evaluates what was read the way the
// scanners do: a bit feature (vbf_) on a patch of patchWidth() column words;
// a rectangle feature (erf_) at every position and scale of a small integral
// image where its scaled patch fits (all eight mirror codes, the position
// form and the patch form), a slant detector through slantActivity.
// Reading must end in the library's ert_Error or in a feature whose activity
// stays inside its arrays, the patch and the image (ASan and UBSan watch).
// Given FUZZ_SEED_DIR, writes every creatable bit-feature class, empty and
// built by create (staged sequences and cascades with stages too), and a
// double-box centipede and set, a cascade, a tree, a
// local cascade and tree and a slant detector, in text and binary form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/feature.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/BitFeature/w16features.h"
#include "Kernel/common/src/RectangleFeature/cascade.h"
#include "Kernel/common/src/RectangleFeature/dbfcentipede.h"
#include "Kernel/common/src/RectangleFeature/dbfset.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/slantdetector.h"
#include "Kernel/common/src/RectangleFeature/tree.h"

namespace {

// Scanners build patches of image columns; a stored width beyond this is
// not evaluated (it would only measure the allocator).
const int32 kWidestPatch = 1 << 16;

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

template <class Arr, class Value>
Arr filled(int32 sizeA, int32 stepA) {
  Arr arr;
  arr.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) arr[i] = static_cast<Value>((i * stepA) % 16);
  return arr;
}

void writeBitFeatureSeeds() {
  for (int32 i = 0; i < vbf_classCount(); ++i) {
    ebs_ObjectPtr object;
    try {
      object.create(vbf_classIdOf(0x416000u + static_cast<uint32>(i)));
    } catch (const ert_Error&) {
      continue;
    }
    writeSeed(*object, object->classId().name);
  }
  vbf_CoverFeature cover;
  cover.create(2, 32, filled<ebs_IntArr, int32>(4, 5), filled<ebs_ShortArr, int16>(2, 7), filled<ebs_FloatArr, float>(2, 3));
  writeSeed(cover, "cover-created");
  vbf_W16Dns3x3Ftr window;
  window.create(4, 32, filled<ebs_ShortArr, int16>(60, 7), filled<ebs_ByteArr, uint8>(60, 3), filled<ebs_FloatArr, float>(60, 5));
  writeSeed(window, "w16-created");
  vbf_L06DnsNx4x4Ftr layers;
  layers.create(4, 32, filled<ebs_ShortArr, int16>(58, 7), filled<ebs_ShortArr, int16>(58, 3), filled<ebs_FloatArr, float>(58, 5), nullptr);
  writeSeed(layers, "layers-created");
  vbf_Loose2x4Feature loose;
  ets_Int2DVecArr positions;
  positions.size(2);
  positions[1] = ets_Int2DVec(1, 30);
  loose.create(3, 32, positions, filled<ebs_ByteArr, uint8>(2, 9), filled<ebs_ByteArr, uint8>(2, 3), filled<ebs_FloatArr, float>(2, 5));
  writeSeed(loose, "loose-created");
  // Staged features hold any features as stages, nested ones included.
  vbf_Cascade cascade;
  cascade.add(cover, 0.25f);
  cascade.add(cover, -1.0f);
  writeSeed(cascade, "cascade-created");
  vbf_Sequence sequence;
  sequence.add(cover, 0.0f);
  sequence.add(cascade, 0.5f);
  sequence.wgtArrE.pushBack(2.0f);
  sequence.wgtArrE.pushBack(0.5f);
  writeSeed(sequence, "sequence-created");
}

void evaluateBitFeature(const ebs_Object& objectA, const uint8_t* dataA, size_t sizeA) {
  if (!objectA.isA(vbf_classIdOf(vbf_CID_Feature))) return;
  const vbf_Feature& feature = static_cast<const vbf_Feature&>(objectA);
  const int32 width = feature.patchWidth();
  if (width < 0 || width > kWidestPatch) return;
  // The patch words come from the input itself, so both matching and
  // differing cells occur.
  std::vector<uint32> patch(static_cast<size_t>(width) + 1);
  for (size_t i = 0; i < patch.size(); ++i) {
    patch[i] = sizeA > 0 ? 0x9e3779b9u * static_cast<uint32>(dataA[i % sizeA] + i) : 0;
  }
  volatile float activity = feature.activity(patch.data());
  (void)activity;
}

const int32 kSide = 20;

const eim_IntImage& integral() {
  static const eim_IntImage sums = [] {
    eim_ByteImage image(kSide, kSide);
    for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>((i * 37 + (i / kSide) * 11) & 0xff);
    eim_IntImage out;
    erf_integralImage(image, out);
    return out;
  }();
  return sums;
}

void writeRectFeatureSeeds() {
  ebs_IntArr boxes;
  for (int v : {0, 0, 2, 3, 3, 1, 5, 4}) boxes.pushBack(v);
  erf_DbfCentipede centipede;
  centipede.patchSize(6, 5);
  centipede.add(boxes, 0.75f, 0.5f, -0.25f);
  centipede.add(boxes);
  erf_DbfSet set;
  set.patchSize(6, 5);
  set.add(boxes, 2.0f);
  erf_CascadeFeature cascade;
  cascade.add(centipede, 0.0f, 0.0f);
  cascade.add(set, -0.5f, 0.0f);
  cascade.patchWidthE = 6;
  cascade.patchHeightE = 5;
  erf_LocalCascadeFeature local;
  local.add(set, 0.25f);
  local.patchWidthE = 6;
  local.patchHeightE = 5;
  erf_SlantDetector slant;
  slant.featureArrE.pushBack(centipede);
  slant.featureArrE.pushBack(cascade);
  slant.angleArrE.pushBack(-0.25f);
  slant.angleArrE.pushBack(0.5f);
  slant.patchWidthE = 6;
  slant.patchHeightE = 5;
  writeSeed(centipede, "centipede");
  writeSeed(set, "set");
  writeSeed(cascade, "cascade");
  writeSeed(erf_TreeFeature(cascade), "tree");
  writeSeed(local, "local_cascade");
  writeSeed(erf_LocalTreeFeature(local), "local_tree");
  writeSeed(slant, "slant");
}

// Every evaluation form at every position where the scaled patch fits.
void evaluateRectFeature(const erf_Feature& featureA) {
  const eim_IntImage& image = integral();
  const int32 w = featureA.patchWidth(), h = featureA.patchHeight();
  const erf_SlantDetector* slant = dynamic_cast<const erf_SlantDetector*>(&featureA);
  for (float scale : {0.5f, 1.0f, 1.5f, 2.5f}) {
    // A stored negative size fits nowhere: counted as 0, not as more room.
    const int32 sw = std::max<int32>(0, ebs_nearestInt16(static_cast<float>(w) * scale));
    const int32 sh = std::max<int32>(0, ebs_nearestInt16(static_cast<float>(h) * scale));
    for (int32 y = 0; y + sh < kSide; ++y) {
      for (int32 x = 0; x + sw < kSide; ++x) {
        for (uint32 mirror = 0; mirror < 8; ++mirror) {
          try {
            if (slant != nullptr) {
              float activity = 0.0f;
              slant->slantActivity(image, x, y, scale, mirror, &activity);
            } else {
              featureA.activity(image, x, y, scale, mirror);
            }
          } catch (const ert_Error&) {
          }
        }
        try {
          featureA.activity(image, x, y, scale);
        } catch (const ert_Error&) {
        }
      }
    }
  }
  try {
    featureA.activity(image, 1.0f);
  } catch (const ert_Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vbf_init();
  erf_init();
  ert_setWarningHook([](const char*) {});
  if (getenv("FUZZ_SEED_DIR") != nullptr) {
    writeBitFeatureSeeds();
    writeRectFeatureSeeds();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    evaluateBitFeature(*object, data, size);
    if (object->isA(erf_classIdOf(erf_CID_Feature))) {
      if (const erf_Feature* feature = dynamic_cast<const erf_Feature*>(object.get())) evaluateRectFeature(*feature);
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
