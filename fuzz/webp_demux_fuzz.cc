// libFuzzer target for the demuxer: still, lossy+alpha and animated WebP files
// are parsed whole and in part, every frame's payload is decoded onto a canvas
// as the image resources do, and the chunk iterators walked. The decoding
// entry's own options are fuzzed by webp_fuzz. Every path must end in a
// status, never a crash, leak or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/webp_seeds.h"
#include "webp/dec/records.h"
#include "webp/dec/webp_dec.h"
#include "webp/demux/demux.h"

namespace {

constexpr uint32_t kMaxCanvasPixels = 1u << 22;  // keeps one run's memory bounded

void DecodeFrames(const uint8_t* data, size_t size, bool partial) {
  if (size > UINT32_MAX) return;  // a WebP file's size is a 32-bit number
  const WebPData input = {data, static_cast<uint32_t>(size)};
  WebPDemuxState state;
  WebPDemuxer* const dmux = WebPDemuxInternal(&input, partial, &state, WEBP_DEMUX_ABI_VERSION);
  if (dmux == nullptr) return;
  const uint32_t width = WebPDemuxGetI(dmux, WEBP_FF_CANVAS_WIDTH);
  const uint32_t height = WebPDemuxGetI(dmux, WEBP_FF_CANVAS_HEIGHT);
  WebPIterator iter;
  if (width > 0 && height > 0 && static_cast<uint64_t>(width) * height <= kMaxCanvasPixels &&
      WebPDemuxGetFrame(dmux, 1, &iter)) {
    std::vector<uint8_t> canvas(static_cast<size_t>(width) * height * 4);
    do {
      for (int k = 1; k <= iter.num_fragments; ++k) {
        if (!WebPDemuxSelectFragment(&iter, k)) break;
        const size_t offset = (static_cast<size_t>(iter.y_offset) * width + iter.x_offset) * 4;
        if (offset >= canvas.size()) continue;
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) continue;
        config.output.colorspace = MODE_BGRA;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = canvas.data() + offset;
        config.output.u.RGBA.stride = static_cast<int>(width * 4);
        config.output.u.RGBA.size = canvas.size() - offset;
        (void)WebPDecode(iter.fragment.bytes, iter.fragment.size, &config);
      }
    } while (WebPDemuxNextFrame(&iter));
    WebPDemuxReleaseIterator(&iter);
  }
  (void)WebPDemuxGetI(dmux, WEBP_FF_FORMAT_FLAGS);
  (void)WebPDemuxGetI(dmux, WEBP_FF_FRAME_COUNT);
  // The last frame and backwards from it, as a player seeking does.
  if (WebPDemuxGetFrame(dmux, 0, &iter)) {
    while (WebPDemuxPrevFrame(&iter)) {
    }
    WebPDemuxReleaseIterator(&iter);
  }
  for (const char* fourcc : {"ICCP", "EXIF", "XMP "}) {
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(dmux, fourcc, 1, &chunk)) continue;
    while (WebPDemuxNextChunk(&chunk)) {
    }
    (void)WebPDemuxPrevChunk(&chunk);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(dmux);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz_seeds::WriteWebPSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeFrames(data, size, false);
  DecodeFrames(data, size, true);
  return 0;
}
