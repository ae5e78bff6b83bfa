// Feeds arbitrary bytes to the face-crop decoders after the pre-cue init:
// the run-length and Huffman byte decoders, the graph decoder, and the gray
// and chroma block image decoders with a parameter set taken from the first
// five bytes (sets the codec refuses are skipped for the image decoders but
// still offered), and the stored records' binary reads. Every failure must
// be the library's ert_Error. Given
// FUZZ_SEED_DIR, writes encoder outputs as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/PreCue/cuejpv.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/jpvprecue.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/PreImage/bytecoding.h"
#include "Kernel/common/src/PreImage/jpvpreimage.h"

namespace {

void writeSeed(const char* dirA, const std::string& nameA, const ebs_ByteArr& bytesA) {
  const std::string path = std::string(dirA) + "/seed-" + nameA;
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  if (bytesA.size() > 0) fwrite(bytesA.data, 1, static_cast<size_t>(bytesA.size()), file);
  fclose(file);
}

eim_ByteImage pattern(int32 widthA, int32 heightA) {
  eim_ByteImage image(widthA, heightA);
  for (int32 i = 0; i < widthA * heightA; ++i) image.data[i] = static_cast<uint8>((i * 29 + i / widthA * 7) % 256);
  return image;
}

// The parameter prefix the fuzzer reads, for the default set.
ebs_ByteArr withDefaults(const ebs_ByteArr& streamA) {
  ebs_ByteArr out(5 + streamA.size());
  const uint8 prefix[5] = {72, 112, 160, 100, 0};
  for (int32 i = 0; i < 5; ++i) out[i] = prefix[i];
  for (int32 i = 0; i < streamA.size(); ++i) out[5 + i] = streamA[i];
  return out;
}

void writeSeeds(const char* dirA) {
  ebs_ByteArr text(300);
  for (int32 i = 0; i < text.size(); ++i) text[i] = static_cast<uint8>(i < 100 ? 65 : i % 7);
  writeSeed(dirA, "rl", vpi_rlEncode(text));
  writeSeed(dirA, "huffman", vpi_huffmanEncode(text));
  egp_SpatialGraph graph;
  graph.numberOfNodes(3);
  for (int32 i = 0; i < 3; ++i) {
    graph.node(i).position = ets_Float3DVec(10.5f * i, -3.25f, 1.0f);
    graph.node(i).id = i;
  }
  writeSeed(dirA, "graph", vpt_graphEncode(graph));
  vpt_Jpv codec;
  ebs_ByteArr coded;
  codec.encode(pattern(21, 13), coded);
  writeSeed(dirA, "gray", withDefaults(coded));
  eim_UVByteImage chroma(11, 9);
  for (int32 i = 0; i < 99; ++i) chroma.data[i] = ebs_UV(static_cast<uint8>(i), static_cast<uint8>(255 - i));
  codec.encode(chroma, coded);
  writeSeed(dirA, "chroma", withDefaults(coded));
  vpt_SclPreCue cue;
  cue.image = static_cast<const ebs_Object&>(pattern(6, 4));
  cue.graph = graph;
  cue.updateBinarySizeAndHash();
  ebs_ByteArr record;
  cue.writeToByteArr(record, esm_IO_BINARY);
  writeSeed(dirA, "sclprecue", record);
  vpt_JpvPreCue codedCue;
  codec.encode(pattern(21, 13), codedCue.yData);
  codec.encode(chroma, codedCue.uvData);
  codedCue.graphData = vpt_graphEncode(graph);
  codedCue.updateBinarySize();
  codedCue.writeToByteArr(record, esm_IO_BINARY);
  writeSeed(dirA, "jpvprecue", record);
  vpi_JpvPreImage image;
  image.yData = codedCue.yData;
  image.updateBinarySize();
  image.writeToByteArr(record, esm_IO_BINARY);
  writeSeed(dirA, "jpvpreimage", record);
}

// The whole input as the binary form of one record of class Type.
template <class Type>
void readRecord(const uint8_t* dataA, size_t sizeA) {
  try {
    esm_InMemStream in(dataA, static_cast<int64>(sizeA), esm_IO_BINARY);
    Type record;
    record.read(in);
  } catch (const ert_Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vpt_init();
  ert_setWarningHook([](const char*) {});
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds != nullptr && *seeds != '\0') writeSeeds(seeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  ebs_ByteArr in(static_cast<int32>(size));
  for (size_t i = 0; i < size; ++i) in[static_cast<int32>(i)] = data[i];
  ebs_ByteArr out;
  try {
    vpi_rlDecode(in, out);
  } catch (const ert_Error&) {
  }
  try {
    vpi_huffmanDecode(in, out);
  } catch (const ert_Error&) {
  }
  try {
    egp_SpatialGraph graph = vpt_graphDecode(in);
    vpt_refDistance(graph);
  } catch (const ert_Error&) {
  }
  readRecord<vpt_SclPreCue>(data, size);
  readRecord<vpt_JpvPreCue>(data, size);
  readRecord<vpi_JpvPreImage>(data, size);
  if (size < 5) return 0;
  vpt_Jpv codec;
  codec.param.floor = 1.0f + data[0] / 8.0f;
  codec.param.factor = data[1] / 16.0f;
  codec.param.base = data[2] / 4.0f;
  codec.param.radius = data[3];
  codec.param.outDownExp = data[4] % 18;
  ebs_ByteArr stream(static_cast<int32>(size - 5));
  for (size_t i = 5; i < size; ++i) stream[static_cast<int32>(i - 5)] = data[i];
  try {
    eim_ByteImage image;
    codec.decode(stream, image);
  } catch (const ert_Error&) {
  }
  try {
    eim_UVByteImage image;
    codec.decode(stream, image);
  } catch (const ert_Error&) {
  }
  return 0;
}
