// WebP image resources, still and animated, over the demuxer and decoder.
#include <cstring>
#include <memory>

#include "base/logging.h"
#include "effects/imageresource.h"
#include "webp/dec/webp_dec.h"
#include "webp/demux/demux.h"

namespace effects {
namespace {

// Owns the demuxer and both iterators so that every path releases them.
struct DemuxState {
  WebPDemuxer* demux = nullptr;
  WebPIterator current = {};
  WebPIterator previous = {};
  ~DemuxState() {
    WebPDemuxReleaseIterator(&current);
    WebPDemuxReleaseIterator(&previous);
    if (demux != nullptr) WebPDemuxDelete(demux);
  }
};

// The rectangle lies inside the canvas: offsets and sizes are checked before
// anything is written or decoded there.
bool InsideCanvas(const WebPIterator& it, int canvas_width, int canvas_height) {
  return it.x_offset >= 0 && it.y_offset >= 0 && it.width > 0 && it.height > 0 &&
         int64_t{it.x_offset} + it.width <= canvas_width &&
         int64_t{it.y_offset} + it.height <= canvas_height;
}

void FillRect(EffectImage* image, int x, int y, int w, int h, uint32_t colour) {
  const EffectImage::Point a = {x, y};
  const EffectImage::Point b = {x + w - 1, y + h - 1};
  image->DrawFilledRectangle(&a, &b, &colour);
}

// How many entries of the sequence (video frames at 30 per second) the frame
// takes.
int VideoFrames(const WebPIterator& it) {
  return std::max(1, static_cast<int>(static_cast<float>(it.duration) * 0.033333335f));
}

// What one decoded frame of a canvas_width x canvas_height animation holds
// apart from its sequence entries: the canvas's pixel storage as an effect
// image sizes it (rounded up to 16 pixels, plus its alignment slack), the
// frame's record with the pixel stores of its two images, and its entry in
// the frame list. Pixels alone were 4 bytes for a 1 x 1 frame that holds
// some 400.
int64_t FrameBytes(int canvas_width, int canvas_height) {
  const int64_t padded_pixels = (int64_t{canvas_width} * canvas_height + 15) & ~int64_t{15};
  return padded_pixels * 4 + 64 + int64_t{sizeof(ImageFrame)} + 4 * int64_t{sizeof(ImageBuffer)} +
         int64_t{sizeof(std::unique_ptr<ImageFrame>)};
}

}  // namespace

bool ParseWebPByteStream(ImageResource* resource, const uint8_t* data, uint32_t length) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    LOG(LS_ERROR) << "WebP library version mismatch!\n";
    return false;
  }
  if (data == nullptr) return false;
  const WebPData input = {data, length};
  DemuxState state;
  state.demux = WebPDemux(&input);
  if (state.demux == nullptr) {
    LOG(LS_WARNING) << "[ParseWebPByteStream] Error decoding webp.";
    return false;
  }
  const int canvas_width = static_cast<int>(WebPDemuxGetI(state.demux, WEBP_FF_CANVAS_WIDTH));
  const int canvas_height = static_cast<int>(WebPDemuxGetI(state.demux, WEBP_FF_CANVAS_HEIGHT));
  const uint32_t frame_count = WebPDemuxGetI(state.demux, WEBP_FF_FRAME_COUNT);
  // The container's background bytes (blue, green, red, alpha, read
  // little-endian) already have the pixel's byte order: written as they are,
  // blue stays blue rather than trading places with red.
  const uint32_t background = WebPDemuxGetI(state.demux, WEBP_FF_BACKGROUND_COLOR);
  // Decoded sizes are capped before anything is allocated for them.
  if (canvas_width < 1 || canvas_height < 1 ||
      int64_t{canvas_width} * canvas_height > ImageResource::kMaxDecodedPixels) {
    LOG(LS_WARNING) << "[ParseWebPByteStream] Error decoding webp.";
    return false;
  }
  // So is the whole animation: every frame takes a whole canvas and its
  // records, however small its fragments are, and its entries in the
  // sequence add to it.
  int64_t animation_bytes = FrameBytes(canvas_width, canvas_height) * frame_count;
  for (uint32_t i = 1; i <= frame_count && animation_bytes <= ImageResource::kMaxAnimationBytes &&
                       WebPDemuxGetFrame(state.demux, static_cast<int>(i), &state.current);
       ++i) {
    animation_bytes += int64_t{VideoFrames(state.current)} * int64_t{sizeof(ImageFrame*)};
  }
  if (animation_bytes > ImageResource::kMaxAnimationBytes) {
    LOG(LS_WARNING) << "[ParseWebPByteStream] Error decoding webp.";
    return false;
  }
  auto list = std::make_unique<ImageFrameList>();
  list->frames.reserve(frame_count);
  state.previous.x_offset = 0;
  state.previous.y_offset = 0;
  state.previous.width = canvas_width;
  state.previous.height = canvas_height;
  state.previous.dispose_method = WEBP_MUX_DISPOSE_BACKGROUND;
  if (!WebPDemuxGetFrame(state.demux, 1, &state.current)) {
    LOG(LS_WARNING) << "[ParseWebPByteStream] Missing first frame.";
    return false;
  }
  ImageFrame* last = nullptr;
  do {
    auto frame = std::make_unique<ImageFrame>();
    const int n = VideoFrames(state.current);
    if (last == nullptr) {
      frame->image.CreateCleared(canvas_width, canvas_height);
      FillRect(&frame->image, 0, 0, canvas_width, canvas_height, background);
    } else {
      frame->image.CopyFrom(&last->image);
    }
    if (!frame->image.initialized() || frame->image.width() != canvas_width ||
        frame->image.height() != canvas_height) {
      return false;
    }
    for (int j = 1; j <= state.current.num_fragments; ++j) {
      if (!WebPDemuxSelectFragment(&state.current, j)) {
        LOG(LS_WARNING) << "[ParseWebPByteStream] Error selecting fragment.";
        return false;
      }
      if (!InsideCanvas(state.current, canvas_width, canvas_height)) {
        LOG(LS_WARNING) << "[ParseWebPByteStream] Error decoding webp.";
        return false;
      }
      if (state.previous.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND) {
        FillRect(&frame->image, state.previous.x_offset, state.previous.y_offset,
                 state.previous.width, state.previous.height, background);
      }
      const int stride = canvas_width * 4;
      config.output.colorspace = MODE_BGRA;
      config.output.is_external_memory = 1;
      config.output.u.RGBA.rgba = frame->image.data() +
                                  static_cast<size_t>(state.current.y_offset) * stride +
                                  static_cast<size_t>(state.current.x_offset) * 4;
      config.output.u.RGBA.stride = stride;
      // Only the part of the canvas below and right of the offset is offered.
      config.output.u.RGBA.size =
          static_cast<size_t>(stride) * (canvas_height - state.current.y_offset) -
          static_cast<size_t>(state.current.x_offset) * 4;
      if (WebPDecode(state.current.fragment.bytes, state.current.fragment.size, &config) !=
          VP8_STATUS_OK) {
        LOG(LS_WARNING) << "[ParseWebPByteStream] Error decoding webp.";
        return false;
      }
      state.previous = state.current;
    }
    frame->image.set_alpha_state(ALPHA_STRAIGHT);
    last = frame.get();
    for (int k = 0; k < n; ++k) list->sequence.push_back(frame.get());
    list->frames.push_back(std::move(frame));
  } while (WebPDemuxNextFrame(&state.current));
  list->current = 0;
  resource->ReplaceFrames(std::move(list));
  return true;
}

}  // namespace effects
