// Test driver for the cross-check in crosscheck_test.py: decodes a picture
// or bitmap file into the bitmap's text form on standard output, or encodes a
// text-form bitmap into a file of a given io type. A refusal prints
// "ERROR: " and the library's message and exits with 3.
//   graphicstool decode IO FILE
//   graphicstool decode-many IO FILE...   (each result after a line "== FILE")
//   graphicstool encode IO TEXTFILE OUTFILE
// IO is one of text, binary, tiff, bmp, pgm, ppm.
#include <cstdio>
#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "testing/toolserver.h"

namespace {

bool ioTypeOf(const char* nameA, esm_IOType& typeA) {
  const struct {
    const char* name;
    esm_IOType type;
  } kTypes[] = {{"text", esm_IO_ASCII}, {"binary", esm_IO_OLD_BINARY1}, {"tiff", esm_IO_TIFF},
                {"bmp", esm_IO_BMP},    {"pgm", esm_IO_PGM},        {"ppm", esm_IO_PPM}};
  for (const auto& t : kTypes) {
    if (strcmp(nameA, t.name) == 0) {
      typeA = t.type;
      return true;
    }
  }
  return false;
}

// The text form of the file's bitmap, or "ERROR: " and the message.
bool decodeFile(const char* fileA, esm_IOType typeA) {
  try {
    egr_Bitmap bitmap;
    bitmap.load(fileA, typeA);
    esm_OutMemStream out(esm_IO_ASCII);
    bitmap.write(out);
    fwrite(out.data(), 1, static_cast<size_t>(out.size()), stdout);
    return true;
  } catch (const ert_Error& errorA) {
    printf("ERROR: %s\n", errorA.message);
    return false;
  }
}

}  // namespace

static int toolMain(int argc, char** argv) {
  egr_init();
  ert_setWarningHook([](const char*) {});
  esm_IOType type;
  if (argc < 4 || !ioTypeOf(argv[2], type)) {
    fprintf(stderr, "usage: graphicstool decode IO FILE | encode IO TEXTFILE OUTFILE\n");
    return 2;
  }
  if (strcmp(argv[1], "decode") == 0) return decodeFile(argv[3], type) ? 0 : 3;
  if (strcmp(argv[1], "decode-many") == 0) {
    for (int i = 3; i < argc; ++i) {
      printf("== %s\n", argv[i]);
      decodeFile(argv[i], type);
    }
    return 0;
  }
  try {
    egr_Bitmap bitmap;
    if (strcmp(argv[1], "encode") == 0 && argc == 5) {
      bitmap.load(argv[3], esm_IO_ASCII);
      bitmap.save(argv[4], type);
      return 0;
    }
  } catch (const ert_Error& errorA) {
    printf("ERROR: %s\n", errorA.message);
    return 3;
  }
  fprintf(stderr, "usage: graphicstool decode IO FILE | encode IO TEXTFILE OUTFILE\n");
  return 2;
}

int main(int argc, char** argv) { return me_testing::serveOrRun(argc, argv, toolMain, [] { egr_init(); }); }
