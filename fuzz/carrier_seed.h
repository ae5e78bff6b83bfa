// What the carrier fuzz targets share: a carrier as its memory block, that
// block written as seed-<name> in the seed folder, and arbitrary bytes as the payload of a block whose header (total size,
// identifier, byte sum) fits them, so that the payload reader is reached.
#ifndef FUZZ_CARRIER_SEED_H_
#define FUZZ_CARRIER_SEED_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace fuzz_seed {

inline std::vector<uint8_t> blockOf(const epi_CommonDCR& dcrA) {
  std::vector<uint8_t> block(static_cast<size_t>(dcrA.memSize()));
  dcrA.writeToMem(block.data(), static_cast<int32>(block.size()));
  return block;
}

// The filled seed carrier: an image, an image description and a temporary
// entry.
inline void fillSeedCarrier(epi_CommonDCR& dcrA) {
  dcrA.setImageID(3);
  dcrA.setImageTag("seed");
  dcrA.setConfidence(0.5f);
  static_cast<eim_ByteImage&>(dcrA.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage))).size(4, 2);
  dcrA.set(epi_TEMP_ALT);
}

inline void writeCarrierSeed(const char* dirA, const std::string& nameA, const epi_CommonDCR& dcrA) {
  const std::vector<uint8_t> bytes = blockOf(dcrA);
  const std::string path = std::string(dirA) + "/seed-" + nameA;
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (!bytes.empty()) (void)fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
}

inline std::vector<uint8_t> fittedBlock(const uint8_t* dataA, size_t sizeA) {
  std::vector<uint8_t> block(sizeA + 12);
  uint32_t sum = 0;
  for (size_t i = 0; i < sizeA; ++i) sum += dataA[i];
  const uint32_t words[3] = {static_cast<uint32_t>(sizeA + 12), 0xcdc0cdc1u, sum};
  for (int w = 0; w < 3; ++w) {
    for (int b = 0; b < 4; ++b) block[static_cast<size_t>(4 * w + b)] = static_cast<uint8_t>(words[w] >> (8 * b));
  }
  for (size_t i = 0; i < sizeA; ++i) block[12 + i] = dataA[i];
  return block;
}

}  // namespace fuzz_seed

#endif  // FUZZ_CARRIER_SEED_H_
