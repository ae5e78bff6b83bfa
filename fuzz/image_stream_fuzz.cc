// Feeds arbitrary bytes to the Image library's stream readers after eim_init:
// the first byte picks the reader (any object through the generic reader,
// or one image class read directly in text, binary, the old binary
// form of io type 4, or a picture io type through the bitmap), the rest is
// the stream. Whatever is read is written again in both object forms. Every
// failure must be the library's ert_Error. Given FUZZ_SEED_DIR, writes small
// images of every class it reads directly in each form as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/intimage.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/shortimage.h"
#include "Kernel/common/src/Image/stereoimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

const esm_IOType kTypes[] = {esm_IO_ASCII, esm_IO_BINARY, esm_IO_OLD_BINARY2, esm_IO_TIFF,
                             esm_IO_BMP,   esm_IO_PGM,    esm_IO_PPM};

// Reader selector: 0 the generic object reader, 1..kClasses one class.
const int32 kClasses = 8;
eim_Image* newImage(int32 classA) {
  switch (classA) {
    case 1: return new eim_ByteImage();
    case 2: return new eim_IntImage();
    case 3: return new eim_FloatImage();
    case 4: return new eim_ShortImage();
    case 5: return new eim_UVByteImage();
    case 6: return new eim_RGBByteImage();
    case 7: return new eim_StereoImage();
    default: return new eim_SegmLCByteImage();
  }
}

void writeBoth(const ebs_Object& objectA) {
  ert_TmplArr<uint8> bytes;
  objectA.writeToByteArr(bytes, esm_IO_BINARY);
  ebs_String text;
  objectA.writeToString(text);
}

void writeSeeds() {
  const char* dir = getenv("FUZZ_SEED_DIR");
  if (dir == nullptr) return;
  for (int32 c = 1; c <= kClasses; ++c) {
    for (uint8 t = 0; t < sizeof(kTypes) / sizeof(kTypes[0]); ++t) {
      eim_ImagePtr image;
      image.adopt(newImage(c));
      image->size(5, 3);
      try {
        ert_TmplArr<uint8> bytes;
        image->writeToByteArr(bytes, kTypes[t]);
        std::string path = std::string(dir) + "/seed_" + image->classId().name + "_" + std::to_string(t);
        if (FILE* f = fopen(path.c_str(), "wb")) {
          uint8 selector = static_cast<uint8>(c * 16 + t);
          fwrite(&selector, 1, 1, f);
          fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
          fclose(f);
        }
      } catch (const ert_Error&) {
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  eim_init();
  ert_setWarningHook([](const char*) {});
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const uint8_t kNothing = 0;
  int32 reader = (data[0] >> 4) % (kClasses + 1);
  esm_IOType type = kTypes[(data[0] & 0x0f) % (sizeof(kTypes) / sizeof(kTypes[0]))];
  const uint8_t* body = size > 1 ? data + 1 : &kNothing;
  try {
    if (reader == 0) {
      esm_InMemStream in(body, static_cast<int64>(size - 1), esm_IO_DETECT);
      ebs_ObjectPtr object;
      ebs_readObject(in, object);
      if (!object.isNull()) writeBoth(*object);
    } else {
      esm_InMemStream in(body, static_cast<int64>(size - 1), type);
      eim_ImagePtr image;
      image.adopt(newImage(reader));
      image->read(in);
      writeBoth(*image);
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
