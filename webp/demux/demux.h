// The WebP demuxer: parses a whole still or animated WebP file once, at
// creation, into frames (placement, timing, disposal and blending, and the
// byte range the single-image decoder decodes) and the file's other chunks,
// then only answers queries. It borrows the input, which must outlive it and
// every iterator filled from it. A refused file gives no demuxer; queries on
// a missing demuxer return 0. Once created it is immutable and may be read
// from several threads.
#ifndef WEBP_DEMUX_DEMUX_H_
#define WEBP_DEMUX_DEMUX_H_

#include <cstdint>

#include "webp/dec/records.h"

// A RIFF form holds at most 4 GiB, so a file and every range in it has a
// 32-bit size.
struct WebPData {
  const uint8_t* bytes;  // borrowed
  uint32_t size;
};

enum WebPDemuxState : int32_t {
  WEBP_DEMUX_PARSING_HEADER = 0,  // nothing usable yet
  WEBP_DEMUX_PARSED_HEADER = 1,   // canvas known, frames may be incomplete
  WEBP_DEMUX_DONE = 2,            // the whole file was parsed
};

enum WebPFormatFeature : int32_t {
  WEBP_FF_FORMAT_FLAGS = 0,
  WEBP_FF_CANVAS_WIDTH = 1,
  WEBP_FF_CANVAS_HEIGHT = 2,
  WEBP_FF_LOOP_COUNT = 3,
  WEBP_FF_BACKGROUND_COLOR = 4,
  WEBP_FF_FRAME_COUNT = 5,
};

enum WebPMuxAnimDispose : int32_t {
  WEBP_MUX_DISPOSE_NONE = 0,
  WEBP_MUX_DISPOSE_BACKGROUND = 1,
};

enum WebPMuxAnimBlend : int32_t {
  WEBP_MUX_BLEND = 0,     // alpha-blend onto the canvas
  WEBP_MUX_NO_BLEND = 1,  // overwrite
};

struct WebPDemuxer;

struct WebPIterator {
  int frame_num;
  int num_frames;
  int fragment_num;
  int num_fragments;
  int x_offset, y_offset;
  int width, height;
  int duration;  // milliseconds
  WebPMuxAnimDispose dispose_method;
  int complete;       // the payload lies wholly inside the input
  WebPData fragment;  // the frame's payload, ALPH through the image chunk
  int has_alpha;
  WebPMuxAnimBlend blend_method;
  uint32_t pad[2];
  const WebPDemuxer* private_;  // the demuxer it reads from
};

struct WebPChunkIterator {
  int chunk_num;
  int num_chunks;
  WebPData chunk;  // the payload, without padding
  uint32_t pad[6];
  const WebPDemuxer* private_;
};

// Refuses a version whose high byte is not 1. With allow_partial 0 an input
// shorter than its RIFF size is refused; `state` (optional) receives the
// parse state reached.
[[nodiscard]] WebPDemuxer* WebPDemuxInternal(const WebPData* data, int allow_partial,
                                             WebPDemuxState* state, int version);
inline WebPDemuxer* WebPDemux(const WebPData* data) {
  return WebPDemuxInternal(data, 0, nullptr, WEBP_DEMUX_ABI_VERSION);
}
inline WebPDemuxer* WebPDemuxPartial(const WebPData* data, WebPDemuxState* state) {
  return WebPDemuxInternal(data, 1, state, WEBP_DEMUX_ABI_VERSION);
}
void WebPDemuxDelete(WebPDemuxer* dmux);

// 0x101.
int WebPGetDemuxVersion();

// The field named by the key; 0 without a demuxer or for an unknown key.
uint32_t WebPDemuxGetI(const WebPDemuxer* dmux, WebPFormatFeature feature);

// Frame 0 is the last frame. 1 on success.
[[nodiscard]] int WebPDemuxGetFrame(const WebPDemuxer* dmux, int frame_number,
                                    WebPIterator* iter);
[[nodiscard]] int WebPDemuxNextFrame(WebPIterator* iter);
[[nodiscard]] int WebPDemuxPrevFrame(WebPIterator* iter);
[[nodiscard]] int WebPDemuxSelectFragment(WebPIterator* iter, int fragment_num);
void WebPDemuxReleaseIterator(WebPIterator* iter);

// Chunk number 0 is the last chunk of that FourCC. 1 on success.
[[nodiscard]] int WebPDemuxGetChunk(const WebPDemuxer* dmux, const char fourcc[4],
                                    int chunk_number, WebPChunkIterator* iter);
[[nodiscard]] int WebPDemuxNextChunk(WebPChunkIterator* iter);
[[nodiscard]] int WebPDemuxPrevChunk(WebPChunkIterator* iter);
void WebPDemuxReleaseChunkIterator(WebPChunkIterator* iter);

#endif  // WEBP_DEMUX_DEMUX_H_
