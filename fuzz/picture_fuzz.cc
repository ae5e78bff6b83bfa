// Feeds arbitrary bytes to the bitmap's readers as picture files and bitmap
// streams arrive from outside: the first byte picks TIFF, BMP, PGM, PPM, the
// bitmap's text form or its binary form, the rest is the file. A bitmap read
// whole is written again in its own format and as text. Every failure must be
// the library's ert_Error; allocations stay within what the input can fill.
// Given FUZZ_SEED_DIR, writes one small file of every kind as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

const esm_IOType kTypes[] = {esm_IO_TIFF, esm_IO_BMP, esm_IO_PGM, esm_IO_PPM, esm_IO_ASCII, esm_IO_OLD_BINARY1};

void writeSeeds() {
  const char* dir = getenv("FUZZ_SEED_DIR");
  if (dir == nullptr) return;
  for (uint8 pick = 0; pick < 6; ++pick) {
    for (egr_PixelType type : {egr_BYTE_GRAY, egr_LONG_RGB}) {
      egr_Bitmap bitmap;
      bitmap.create(type, 5, 3, 2);
      for (int32 i = 0; i < bitmap.size(); ++i) bitmap.data[i] = static_cast<uint8>(i * 31);
      esm_OutMemStream out(kTypes[pick]);
      try {
        bitmap.write(out);
      } catch (const ert_Error&) {
        continue;  // PGM of colour, PPM of gray
      }
      std::string path = std::string(dir) + "/seed_" + std::to_string(pick) + "_" + std::to_string(type);
      if (FILE* f = fopen(path.c_str(), "wb")) {
        fputc(pick, f);
        fwrite(out.data(), 1, static_cast<size_t>(out.size()), f);
        fclose(f);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  egr_init();
  ert_setWarningHook([](const char*) {});
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  if (size == 0) return 0;
  esm_IOType type = kTypes[data[0] % 6];
  try {
    esm_InMemStream in(size > 1 ? data + 1 : &kNothing, static_cast<int64>(size - 1), type);
    egr_Bitmap bitmap;
    bitmap.read(in);
    esm_OutMemStream again(type);
    bitmap.write(again);
    esm_OutMemStream text(esm_IO_ASCII);
    bitmap.write(text);
  } catch (const ert_Error&) {
  }
  return 0;
}
