// libFuzzer target for lossy, lossy+alpha and animated WebP input through the
// demuxer and the decoding entry: every frame's payload is decoded onto a
// canvas as the image resources do, and the whole input once more with
// steered colourspace, crop and scale options. Every path must end in a
// status, never a crash, leak or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "webp/dec/records.h"
#include "webp/dec/webp_dec.h"
#include "webp/demux/demux.h"

namespace {

constexpr uint32_t kMaxCanvasPixels = 1u << 22;  // keeps one run's memory bounded

void DecodeFrames(const uint8_t* data, size_t size, bool partial) {
  const WebPData input = {data, size};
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
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(dmux, "ICCP", 0, &chunk)) (void)WebPDemuxPrevChunk(&chunk);
  WebPDemuxDelete(dmux);
}

void DecodeSteered(const uint8_t* data, size_t size) {
  if (size < 4) return;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return;
  config.output.colorspace = static_cast<WebPCspMode>(data[0] % MODE_LAST);
  config.options.no_fancy_upsampling = data[1] & 1;
  config.options.bypass_filtering = (data[1] >> 1) & 1;
  config.options.use_cropping = (data[1] >> 2) & 1;
  config.options.use_scaling = (data[1] >> 3) & 1;
  config.options.crop_left = data[2] & 15;
  config.options.crop_top = data[2] >> 4;
  config.options.crop_width = 1 + (data[3] & 15);
  config.options.crop_height = 1 + (data[3] >> 4);
  config.options.scaled_width = 1 + (data[1] >> 4);
  config.options.scaled_height = 1 + (data[2] & 31);
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data + 4, size - 4, &features) == VP8_STATUS_OK &&
      static_cast<uint64_t>(features.width) * features.height > kMaxCanvasPixels) {
    return;
  }
  if (WebPDecode(data + 4, size - 4, &config) == VP8_STATUS_OK) {
    WebPFreeDecBuffer(&config.output);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodeFrames(data, size, false);
  DecodeFrames(data, size, true);
  DecodeSteered(data, size);
  return 0;
}
