// Feeds arbitrary bytes to the data carrier's memory-block reader, as the SDK
// takes whole carriers back from its caller: once as they come, and once
// with a header whose size, identifier and checksum fit the bytes, so that
// the payload reader is reached. A carrier that reads is written again.
// Every failure must be the library's ert_Error. A block refused by its
// header checks must leave the carrier as it was; a payload that fails part
// way leaves what was read, which must be writable like any carrier. Writing
// may refuse what reading took in one case only: the old layout reads a
// graph's tags as lines, which can hold a zero byte that the current
// zero-terminated form cannot carry; any other error of the write is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/models/testing/carrier_seed.h"

namespace {

// One of the three refusals of the block's header.
bool headerRefusal(const char* messageA) {
  static const char kPrefix[] =
      "ert_Error int32 epi_CommonDCR::readFromMem( const void* memPtrA, int32 memSizeInBytesA ):\n";
  if (strncmp(messageA, kPrefix, sizeof(kPrefix) - 1) != 0) return false;
  const char* reason = messageA + sizeof(kPrefix) - 1;
  for (const char* known : {"Memory size mismatch (size of data block = ", "Identifier mismatch. Input data is corrupt.\n",
                            "Checksum incorrect. Input data is corrupt.\n"}) {
    if (strncmp(reason, known, strlen(known)) == 0) return true;
  }
  return false;
}

void readBlock(const uint8_t* bytesA, size_t sizeA) {
  epi_CommonDCR dcr;
  dcr.setImageID(17);
  try {
    dcr.readFromMem(bytesA, static_cast<int32>(sizeA));
  } catch (const ert_Error& error) {
    if (headerRefusal(error.message) && dcr.imageID() != 17) abort();
  }
  try {
    fuzz_seed::blockOf(dcr);
  } catch (const ert_Error& error) {
    if (strstr(error.message, "the text holds a zero byte, which the zero-terminated form cannot carry") == nullptr) {
      abort();
    }
  }
}

}  // namespace

// Given FUZZ_SEED_DIR, writes the empty carrier's block and one holding an
// image, an image description and a temporary entry.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  epi_init();
  ert_setWarningHook([](const char*) {});
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds != nullptr && *seeds != '\0') {
    epi_CommonDCR dcr;
    fuzz_seed::writeCarrierSeed(seeds, "empty", dcr);
    fuzz_seed::fillSeedCarrier(dcr);
    fuzz_seed::writeCarrierSeed(seeds, "filled", dcr);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  readBlock(data, size);
  // The same bytes as a payload behind a header that fits them.
  const std::vector<uint8_t> block = fuzz_seed::fittedBlock(data, size);
  readBlock(block.data(), block.size());
  return 0;
}
