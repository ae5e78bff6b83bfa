// Feeds arbitrary bytes to the load of the small values that a file holds
// alone (complex number, pixels, UV pair, polar value, version, bit field,
// edge, time): the first byte picks the value and the name's extension (a
// picture's extension sets the detected io type), the rest is the file. The
// form is settled by the file's length and bytes. A value loaded is saved
// again in binary and in text, and each save must load back as the same
// value (a binary save may be refused, as one that would load back as a
// text). Every other failure must be the library's ert_Error. Given
// FUZZ_SEED_DIR, writes every value's saves and hand-written texts as seeds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/bitfield.h"
#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/phase.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Basic/testing/polar_value.h"
#include "Kernel/common/src/Basic/timevalue.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/edge.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

std::string g_dir;

// The polar value's stream forms are operators.
using Polar = fa_test::PolarValue;

template <class Value>
std::string formOf(const Value& valueA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  valueA.write(out);
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

void writeFile(const std::string& pathA, const uint8_t* dataA, size_t sizeA) {
  FILE* f = fopen(pathA.c_str(), "wb");
  if (f == nullptr) abort();
  if (sizeA > 0 && fwrite(dataA, 1, sizeA, f) != sizeA) abort();
  fclose(f);
}

// The value saved in typeA under nameA loads back with the same form.
template <class Value>
void expectSaveLoadsBack(const Value& valueA, const std::string& nameA, esm_IOType typeA) {
  try {
    valueA.save(nameA.c_str(), typeA);
  } catch (const ert_Error&) {
    if (typeA == esm_IO_ASCII) throw;  // only a binary save that reads as text is refused
    return;
  }
  Value back{};
  back.load(nameA.c_str());
  if (formOf(back, typeA) != formOf(valueA, typeA)) {
    fprintf(stderr, "a save in io type %d did not load back: '%s' became '%s'\n", static_cast<int>(typeA),
            formOf(valueA, esm_IO_ASCII).c_str(), formOf(back, esm_IO_ASCII).c_str());
    abort();
  }
}

// textA: the text save is checked too (a time's text form keeps whole
// seconds and milliseconds within the 32-bit range only: its binary form
// alone is compared).
template <class Value>
void loadAndResave(const std::string& nameA, const uint8_t* dataA, size_t sizeA, bool textA = true) {
  writeFile(nameA, dataA, sizeA);
  Value value{};
  try {
    value.load(nameA.c_str());
  } catch (const ert_Error&) {
    return;
  }
  expectSaveLoadsBack(value, nameA + ".back", esm_IO_BINARY);
  if (textA) expectSaveLoadsBack(value, nameA + ".text", esm_IO_ASCII);
}

const char* const kExtensions[] = {".val", ".png"};
const int kValues = 9;

void load(uint8_t pickA, const uint8_t* dataA, size_t sizeA) {
  const std::string name = g_dir + "/v" + kExtensions[(pickA >> 4) & 1];
  switch (pickA % kValues) {
    case 0: return loadAndResave<ebs_Complex>(name, dataA, sizeA);
    case 1: return loadAndResave<ebs_RGB>(name, dataA, sizeA);
    case 2: return loadAndResave<ebs_FloatBGR>(name, dataA, sizeA);
    case 3: return loadAndResave<ebs_UV>(name, dataA, sizeA);
    case 4: return loadAndResave<Polar>(name, dataA, sizeA);
    case 5: return loadAndResave<ebs_Version>(name, dataA, sizeA);
    case 6: return loadAndResave<ebs_BitField>(name, dataA, sizeA);
    case 7: return loadAndResave<egp_Edge>(name, dataA, sizeA);
    default: return loadAndResave<ebs_Time>(name, dataA, sizeA, false);
  }
}

template <class Value>
void writeSeedsOf(const char* dirA, uint8_t pickA, const Value& valueA) {
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string form = formOf(valueA, type);
    const std::string path = std::string(dirA) + "/seed_" + std::to_string(pickA) + "_" + std::to_string(type);
    std::string bytes(1, static_cast<char>(pickA));
    bytes += form;
    writeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

void writeSeeds() {
  const char* dir = getenv("FUZZ_SEED_DIR");
  if (dir == nullptr) return;
  writeSeedsOf(dir, 0, ebs_Complex(1.5f, -2));
  writeSeedsOf(dir, 1, ebs_RGB(255, 0, 12));
  ebs_FloatBGR bgr;
  bgr.set(0.1f, 2, -3);
  writeSeedsOf(dir, 2, bgr);
  writeSeedsOf(dir, 3, ebs_UV(3, 4));
  Polar polar;
  polar.value = ebs_AbsPhase(2, ebs_Phase(16384));
  writeSeedsOf(dir, 4, polar);
  writeSeedsOf(dir, 5, ebs_Version(100));
  writeSeedsOf(dir, 6, ebs_BitField(0x1F));
  egp_Edge edge;
  edge.index1 = 3;
  edge.index2 = 7;
  writeSeedsOf(dir, 7, edge);
  ebs_Time time;
  time.seconds = 1.0e9;
  writeSeedsOf(dir, 8, time);
  const char* texts[] = {"\x00(1 + i2)", "\x05" "1.00", "\x06" "1234", "\x06" "0x1f", "\x01[r = 1, g = 2, b = 3]"};
  int n = 0;
  for (const char* text : texts) {
    const std::string bytes(text, 1 + strlen(text + 1));
    writeFile(std::string(dir) + "/seed_text_" + std::to_string(n++), reinterpret_cast<const uint8_t*>(bytes.data()),
              bytes.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ebs_init();
  egp_init();
  ert_setWarningHook([](const char*) {});
  // A memory-backed folder where there is one: every input writes files.
  char pattern[] = "/dev/shm/value_file_fuzz_XXXXXX";
  char fallback[] = "/tmp/value_file_fuzz_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) made = mkdtemp(fallback);
  if (made == nullptr) abort();
  g_dir = made;
  atexit([] {
    for (const char* extension : kExtensions) {
      for (const char* suffix : {"", ".back", ".text"}) unlink((g_dir + "/v" + extension + suffix).c_str());
    }
    rmdir(g_dir.c_str());
  });
  writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dataA, size_t sizeA) {
  if (sizeA == 0) return 0;
  load(dataA[0], dataA + 1, sizeA - 1);
  return 0;
}
