#include "webp/demux/demux.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "webp/dec/container.h"
#include "webp/dec/webp_dec.h"

namespace {

enum WebPParseStatus { PARSE_OK = 0, PARSE_NEED_MORE_DATA = 1, PARSE_ERROR = 2 };

constexpr size_t kAnmfHeaderSize = 16;
constexpr size_t kAnimPayloadSize = 6;

struct WebPChunkLoc {
  size_t offset;  // of the chunk header
  size_t size;    // header plus payload (as available)
};

struct WebPDemuxMem {
  size_t start;     // next byte to read
  size_t end;       // end of the usable data
  size_t riff_end;  // end of the RIFF form; beyond `end` for a partial input
  size_t buf_size;
  const uint8_t* buf;
};

struct WebPDemuxFrame {
  int x_offset, y_offset;
  int width, height;
  int has_alpha;
  int duration;
  WebPMuxAnimDispose dispose_method;
  WebPMuxAnimBlend blend_method;
  int is_fragment;
  int frame_num;  // 0 until an image or alpha chunk was stored
  int complete;
  WebPChunkLoc img_components[2];  // 0: VP8 /VP8L, 1: ALPH
  WebPDemuxFrame* next;
};

struct WebPDemuxChunk {
  WebPChunkLoc data;
  WebPDemuxChunk* next;
};

}  // namespace

struct WebPDemuxer {
  WebPDemuxMem mem;
  WebPDemuxState state;
  int is_ext_format;
  uint32_t feature_flags;
  int canvas_width, canvas_height;
  int loop_count;
  uint32_t bgcolor;
  int num_frames;
  WebPDemuxFrame* frames;
  WebPDemuxFrame** frames_tail;
  WebPDemuxFrame* last_frame;
  // Entry n - 1: the first record numbered n, for frames 1 to num_frames.
  // Found by walking the list from its head, frame n cost n steps and a pass
  // over an animation of many small frames cost their number squared.
  const WebPDemuxFrame** frame_index;
  WebPDemuxChunk* chunks;
  WebPDemuxChunk** chunks_tail;
  // The stored chunks ordered by FourCC, in file order within one FourCC.
  // Counted and walked from the list's head, every chunk lookup cost the
  // number of chunks, and a walk through one FourCC's chunks that number
  // squared (30 000 chunks of a 240 KB file: 25 s).
  const WebPDemuxChunk** chunk_index;
  size_t num_chunks;
};

namespace {

size_t MemDataSize(const WebPDemuxMem* mem) { return mem->end - mem->start; }

// Whether `size` more bytes can be read.
bool SizeIsInvalid(const WebPDemuxMem* mem, size_t size) {
  return size > mem->riff_end - mem->start;
}

uint32_t ReadLE24(WebPDemuxMem* mem) {
  const uint32_t v = WebPGetLE24(mem->buf + mem->start);
  mem->start += 3;
  return v;
}
uint32_t ReadLE32(WebPDemuxMem* mem) {
  const uint32_t v = WebPGetLE32(mem->buf + mem->start);
  mem->start += 4;
  return v;
}
uint8_t ReadByte(WebPDemuxMem* mem) { return mem->buf[mem->start++]; }
bool FourccIs(const WebPDemuxMem* mem, size_t at, const char* tag) {
  return std::memcmp(mem->buf + at, tag, 4) == 0;
}

void AppendFrame(WebPDemuxer* dmux, WebPDemuxFrame* frame) {
  *dmux->frames_tail = frame;
  frame->next = nullptr;
  dmux->frames_tail = &frame->next;
  dmux->last_frame = frame;
}

// The last frame of the list must be complete before another is appended.
// The last one is kept at hand: found by a walk from the head, parsing an
// animation cost its frame count squared.
bool AddFrame(WebPDemuxer* dmux, WebPDemuxFrame* frame) {
  const WebPDemuxFrame* const last = dmux->last_frame;
  if (last != nullptr && !last->complete) return false;
  AppendFrame(dmux, frame);
  return true;
}

// Fills the frame index of a parsed demuxer; false when it cannot be had.
bool IndexFrames(WebPDemuxer* dmux) {
  if (dmux->num_frames <= 0) return true;
  dmux->frame_index = static_cast<const WebPDemuxFrame**>(
      std::calloc(static_cast<size_t>(dmux->num_frames), sizeof(*dmux->frame_index)));
  if (dmux->frame_index == nullptr) return false;
  for (const WebPDemuxFrame* f = dmux->frames; f != nullptr; f = f->next) {
    if (f->frame_num >= 1 && f->frame_num <= dmux->num_frames &&
        dmux->frame_index[f->frame_num - 1] == nullptr) {
      dmux->frame_index[f->frame_num - 1] = f;
    }
  }
  return true;
}

// Orders chunk records by FourCC, then by position in the file.
struct ChunkOrder {
  const uint8_t* buf;
  bool operator()(const WebPDemuxChunk* a, const WebPDemuxChunk* b) const {
    const int c = std::memcmp(buf + a->data.offset, buf + b->data.offset, 4);
    return c != 0 ? c < 0 : a->data.offset < b->data.offset;
  }
  bool operator()(const WebPDemuxChunk* a, const char* fourcc) const {
    return std::memcmp(buf + a->data.offset, fourcc, 4) < 0;
  }
  bool operator()(const char* fourcc, const WebPDemuxChunk* b) const {
    return std::memcmp(fourcc, buf + b->data.offset, 4) < 0;
  }
};

// Fills the chunk index of a parsed demuxer; false when it cannot be had.
bool IndexChunks(WebPDemuxer* dmux) {
  size_t n = 0;
  for (const WebPDemuxChunk* c = dmux->chunks; c != nullptr; c = c->next) ++n;
  if (n == 0) return true;
  dmux->chunk_index =
      static_cast<const WebPDemuxChunk**>(std::calloc(n, sizeof(*dmux->chunk_index)));
  if (dmux->chunk_index == nullptr) return false;
  size_t i = 0;
  for (const WebPDemuxChunk* c = dmux->chunks; c != nullptr; c = c->next) {
    dmux->chunk_index[i++] = c;
  }
  std::sort(dmux->chunk_index, dmux->chunk_index + n, ChunkOrder{dmux->mem.buf});
  dmux->num_chunks = n;
  return true;
}

bool StoreChunk(WebPDemuxer* dmux, size_t offset, size_t size) {
  WebPDemuxChunk* const chunk =
      static_cast<WebPDemuxChunk*>(std::calloc(1, sizeof(WebPDemuxChunk)));
  if (chunk == nullptr) return false;
  chunk->data.offset = offset;
  chunk->data.size = size;
  *dmux->chunks_tail = chunk;
  dmux->chunks_tail = &chunk->next;
  return true;
}

// Reads the ALPH and image chunks of one frame from the current position.
WebPParseStatus StoreFrame(int frame_num, size_t min_size, WebPDemuxMem* mem,
                           WebPDemuxFrame* frame) {
  int alpha_chunks = 0;
  int image_chunks = 0;
  bool done = MemDataSize(mem) < min_size;
  WebPParseStatus status = done ? PARSE_NEED_MORE_DATA : PARSE_OK;
  if (done) return PARSE_NEED_MORE_DATA;

  do {
    const size_t chunk_start = mem->start;
    // The minimum-size test above may ask for less than a chunk header (an
    // ANMF payload of exactly 16 bytes at the end of the file): never read a
    // header that is not there.
    if (MemDataSize(mem) < CHUNK_HEADER_SIZE) return PARSE_NEED_MORE_DATA;
    const size_t fourcc_at = mem->start;
    mem->start += 4;
    const uint32_t payload_size = ReadLE32(mem);
    if (payload_size > MAX_CHUNK_PAYLOAD) return PARSE_ERROR;
    const size_t padded = static_cast<size_t>(payload_size) + (payload_size & 1);
    if (SizeIsInvalid(mem, padded)) return PARSE_ERROR;
    size_t available = padded;
    if (MemDataSize(mem) < padded) {
      available = MemDataSize(mem);
      status = PARSE_NEED_MORE_DATA;
    }
    const size_t chunk_size = CHUNK_HEADER_SIZE + available;

    bool end_frame = false;
    if (FourccIs(mem, fourcc_at, "ALPH")) {
      if (alpha_chunks == 0) {
        ++alpha_chunks;
        frame->img_components[1] = {chunk_start, chunk_size};
        frame->has_alpha = 1;
        frame->frame_num = frame_num;
        mem->start += available;
      } else {
        end_frame = true;
      }
    } else if (FourccIs(mem, fourcc_at, "VP8L") || FourccIs(mem, fourcc_at, "VP8 ")) {
      if (FourccIs(mem, fourcc_at, "VP8L") && alpha_chunks > 0) {
        return PARSE_ERROR;  // a lossless image carries its own alpha
      }
      if (image_chunks == 0) {
        WebPBitstreamFeatures features;
        const VP8StatusCode vp8_status = WebPGetFeaturesInternal(
            mem->buf + chunk_start, chunk_size, &features, WEBP_DECODER_ABI_VERSION);
        if (status == PARSE_NEED_MORE_DATA && vp8_status == VP8_STATUS_NOT_ENOUGH_DATA) {
          return PARSE_NEED_MORE_DATA;
        }
        if (vp8_status != VP8_STATUS_OK) return PARSE_ERROR;
        ++image_chunks;
        frame->img_components[0] = {chunk_start, chunk_size};
        frame->width = features.width;
        frame->height = features.height;
        frame->has_alpha |= features.has_alpha;
        frame->frame_num = frame_num;
        frame->complete = (status == PARSE_OK);
        mem->start += available;
      } else {
        end_frame = true;
      }
    } else {
      end_frame = true;
    }
    if (end_frame) {
      // The chunk belongs to the caller: read it again there.
      mem->start = chunk_start;
      done = true;
    }

    if (mem->start == mem->riff_end) {
      done = true;
    } else if (MemDataSize(mem) < CHUNK_HEADER_SIZE) {
      status = PARSE_NEED_MORE_DATA;
    }
  } while (!done && status == PARSE_OK);
  return status;
}

WebPParseStatus ParseSingleImage(WebPDemuxer* dmux) {
  WebPDemuxMem* const mem = &dmux->mem;
  if (dmux->frames != nullptr) return PARSE_ERROR;
  if (SizeIsInvalid(mem, CHUNK_HEADER_SIZE)) return PARSE_ERROR;
  if (MemDataSize(mem) < CHUNK_HEADER_SIZE) return PARSE_NEED_MORE_DATA;

  WebPDemuxFrame* const frame =
      static_cast<WebPDemuxFrame*>(std::calloc(1, sizeof(WebPDemuxFrame)));
  if (frame == nullptr) return PARSE_ERROR;
  const WebPParseStatus status = StoreFrame(1, CHUNK_HEADER_SIZE, mem, frame);
  if (status == PARSE_ERROR) {
    std::free(frame);
    return PARSE_ERROR;
  }
  if (!(dmux->feature_flags & ALPHA_FLAG) && frame->img_components[1].size > 0) {
    // Without the alpha flag an ALPH chunk is not part of the image.
    frame->img_components[1] = {0, 0};
    frame->has_alpha = 0;
  }
  if (!dmux->is_ext_format && frame->width > 0 && frame->height > 0) {
    dmux->state = WEBP_DEMUX_PARSED_HEADER;
    dmux->canvas_width = frame->width;
    dmux->canvas_height = frame->height;
    dmux->feature_flags |= frame->has_alpha ? ALPHA_FLAG : 0;
  }
  AppendFrame(dmux, frame);
  dmux->num_frames = 1;
  return status;
}

WebPParseStatus ParseAnimationFrame(WebPDemuxer* dmux, size_t frame_chunk_size) {
  WebPDemuxMem* const mem = &dmux->mem;
  const bool is_animation = (dmux->feature_flags & ANIMATION_FLAG) != 0;
  if (SizeIsInvalid(mem, kAnmfHeaderSize)) return PARSE_ERROR;
  if (frame_chunk_size < kAnmfHeaderSize) return PARSE_ERROR;
  if (MemDataSize(mem) < kAnmfHeaderSize) return PARSE_NEED_MORE_DATA;

  WebPDemuxFrame* const frame =
      static_cast<WebPDemuxFrame*>(std::calloc(1, sizeof(WebPDemuxFrame)));
  if (frame == nullptr) return PARSE_ERROR;
  frame->x_offset = 2 * static_cast<int>(ReadLE24(mem));
  frame->y_offset = 2 * static_cast<int>(ReadLE24(mem));
  frame->width = 1 + static_cast<int>(ReadLE24(mem));
  frame->height = 1 + static_cast<int>(ReadLE24(mem));
  frame->duration = static_cast<int>(ReadLE24(mem));
  const uint8_t bits = ReadByte(mem);
  frame->dispose_method = (bits & 1) ? WEBP_MUX_DISPOSE_BACKGROUND : WEBP_MUX_DISPOSE_NONE;
  frame->blend_method = (bits & 2) ? WEBP_MUX_NO_BLEND : WEBP_MUX_BLEND;
  if (static_cast<uint64_t>(frame->width) * frame->height >= MAX_IMAGE_AREA) {
    std::free(frame);
    return PARSE_ERROR;
  }

  // The frame's chunks are read within its ANMF chunk. Read on to the end of
  // the file, an ANMF too short for its image took the chunk after it as its
  // image, an image chunk could run past its frame, and the unknown chunks
  // that end a frame were taken for the file's own.
  const size_t frame_end = mem->start + (frame_chunk_size - kAnmfHeaderSize);
  const size_t file_end = mem->end;
  const size_t riff_end = mem->riff_end;
  mem->riff_end = frame_end;
  mem->end = std::min(file_end, frame_end);
  WebPParseStatus status = StoreFrame(dmux->num_frames + 1, frame_chunk_size - kAnmfHeaderSize,
                                      mem, frame);
  mem->end = file_end;
  mem->riff_end = riff_end;
  if (status == PARSE_OK) {
    // Past the frame's other chunks, once the input holds them.
    if (file_end < frame_end) {
      status = PARSE_NEED_MORE_DATA;
    } else {
      mem->start = frame_end;
    }
  }
  if (status != PARSE_ERROR && is_animation && frame->frame_num > 0) {
    if (AddFrame(dmux, frame)) {
      ++dmux->num_frames;
      return status;
    }
    status = PARSE_ERROR;
  }
  // Frames of a file without the animation flag are parsed and dropped.
  std::free(frame);
  return status;
}

WebPParseStatus ParseVP8XChunks(WebPDemuxer* dmux) {
  WebPDemuxMem* const mem = &dmux->mem;
  int anim_chunks = 0;
  WebPParseStatus status = PARSE_OK;
  do {
    const size_t chunk_start = mem->start;
    const size_t fourcc_at = mem->start;
    mem->start += 4;
    const uint32_t chunk_size = ReadLE32(mem);
    if (chunk_size > MAX_CHUNK_PAYLOAD) return PARSE_ERROR;
    const size_t padded = static_cast<size_t>(chunk_size) + (chunk_size & 1);
    if (SizeIsInvalid(mem, padded)) return PARSE_ERROR;

    bool store = false;
    bool skip = true;
    if (FourccIs(mem, fourcc_at, "VP8X")) {
      return PARSE_ERROR;
    } else if (FourccIs(mem, fourcc_at, "ALPH") || FourccIs(mem, fourcc_at, "VP8 ") ||
               FourccIs(mem, fourcc_at, "VP8L")) {
      // Only a still image may have its image at the top level.
      if (anim_chunks > 0 || (dmux->feature_flags & ANIMATION_FLAG)) return PARSE_ERROR;
      mem->start = chunk_start;
      status = ParseSingleImage(dmux);
      skip = false;
    } else if (FourccIs(mem, fourcc_at, "ANIM")) {
      if (padded < kAnimPayloadSize) return PARSE_ERROR;
      if (MemDataSize(mem) < padded) {
        status = PARSE_NEED_MORE_DATA;
      } else if (anim_chunks == 0) {
        ++anim_chunks;
        dmux->bgcolor = ReadLE32(mem);
        dmux->loop_count = static_cast<int>(WebPGetLE16(mem->buf + mem->start));
        mem->start -= 4;
      }
      if (status == PARSE_OK) mem->start += padded;
      skip = false;
    } else if (FourccIs(mem, fourcc_at, "ANMF")) {
      if (anim_chunks == 0) return PARSE_ERROR;  // ANIM must come first
      status = ParseAnimationFrame(dmux, padded);
      skip = false;
    } else if (FourccIs(mem, fourcc_at, "ICCP")) {
      store = (dmux->feature_flags & ICCP_FLAG) != 0;
    } else if (FourccIs(mem, fourcc_at, "EXIF")) {
      store = (dmux->feature_flags & EXIF_FLAG) != 0;
    } else if (FourccIs(mem, fourcc_at, "XMP ")) {
      store = (dmux->feature_flags & XMP_FLAG) != 0;
    } else {
      store = true;  // unknown chunks, FRGM among them, are kept
    }
    if (skip) {
      if (padded > MemDataSize(mem)) {
        status = PARSE_NEED_MORE_DATA;
      } else {
        if (store && !StoreChunk(dmux, chunk_start, CHUNK_HEADER_SIZE + chunk_size)) {
          return PARSE_ERROR;
        }
        mem->start += padded;
      }
    }

    if (mem->start == mem->riff_end) break;
    if (MemDataSize(mem) < CHUNK_HEADER_SIZE) status = PARSE_NEED_MORE_DATA;
  } while (status == PARSE_OK);
  return status;
}

WebPParseStatus ParseVP8X(WebPDemuxer* dmux) {
  WebPDemuxMem* const mem = &dmux->mem;
  if (MemDataSize(mem) < CHUNK_HEADER_SIZE) return PARSE_NEED_MORE_DATA;
  dmux->is_ext_format = 1;
  mem->start += TAG_SIZE;  // "VP8X"
  const uint32_t vp8x_size = ReadLE32(mem);
  if (vp8x_size > MAX_CHUNK_PAYLOAD) return PARSE_ERROR;
  if (vp8x_size < VP8X_CHUNK_SIZE) return PARSE_ERROR;
  const size_t padded = static_cast<size_t>(vp8x_size) + (vp8x_size & 1);
  if (SizeIsInvalid(mem, padded)) return PARSE_ERROR;
  if (MemDataSize(mem) < padded) return PARSE_NEED_MORE_DATA;

  dmux->feature_flags = ReadByte(mem);
  mem->start += 3;  // reserved
  dmux->canvas_width = 1 + static_cast<int>(ReadLE24(mem));
  dmux->canvas_height = 1 + static_cast<int>(ReadLE24(mem));
  if (static_cast<uint64_t>(dmux->canvas_width) * dmux->canvas_height >= MAX_IMAGE_AREA) {
    return PARSE_ERROR;
  }
  mem->start += padded - VP8X_CHUNK_SIZE;  // bytes beyond the tenth are ignored
  dmux->state = WEBP_DEMUX_PARSED_HEADER;

  if (SizeIsInvalid(mem, CHUNK_HEADER_SIZE)) return PARSE_ERROR;
  if (MemDataSize(mem) < CHUNK_HEADER_SIZE) return PARSE_NEED_MORE_DATA;
  return ParseVP8XChunks(dmux);
}

bool IsValidSimpleFormat(const WebPDemuxer* dmux) {
  const WebPDemuxFrame* const frame = dmux->frames;
  if (dmux->state == WEBP_DEMUX_PARSING_HEADER) return true;
  if (dmux->canvas_width <= 0 || dmux->canvas_height <= 0) return false;
  if (dmux->state == WEBP_DEMUX_DONE && frame == nullptr) return false;
  if (frame != nullptr && (frame->width <= 0 || frame->height <= 0)) return false;
  return true;
}

bool IsValidExtendedFormat(const WebPDemuxer* dmux) {
  const bool is_animation = (dmux->feature_flags & ANIMATION_FLAG) != 0;
  const bool is_fragmented = (dmux->feature_flags & FRAGMENTS_FLAG) != 0;
  if (dmux->state == WEBP_DEMUX_PARSING_HEADER) return true;
  if (dmux->canvas_width <= 0 || dmux->canvas_height <= 0) return false;
  if (dmux->loop_count < 0) return false;
  if (dmux->state == WEBP_DEMUX_DONE && dmux->frames == nullptr) return false;
  if (is_fragmented) return false;

  for (const WebPDemuxFrame* f = dmux->frames; f != nullptr; f = f->next) {
    if (f->is_fragment) return false;
    if (!is_animation && f->frame_num > 1) return false;
    const WebPChunkLoc* const image = &f->img_components[0];
    const WebPChunkLoc* const alpha = &f->img_components[1];
    if (f->complete) {
      if (image->size == 0) return false;
      // The alpha chunk, when present, precedes the image.
      if (alpha->size > 0 && alpha->offset > image->offset) return false;
      if (f->width <= 0 || f->height <= 0) return false;
    } else {
      if (dmux->state == WEBP_DEMUX_DONE) return false;
      if (alpha->size > 0 && image->size > 0 && alpha->offset > image->offset) return false;
      if (f->next != nullptr) return false;
    }
    if (f->width > 0 && f->height > 0) {
      if (!is_animation) {
        if (f->x_offset != 0 || f->y_offset != 0 || f->width != dmux->canvas_width ||
            f->height != dmux->canvas_height) {
          return false;
        }
      } else if (f->x_offset < 0 || f->y_offset < 0 ||
                 static_cast<int64_t>(f->x_offset) + f->width > dmux->canvas_width ||
                 static_cast<int64_t>(f->y_offset) + f->height > dmux->canvas_height) {
        return false;
      }
    }
    if (f->next != nullptr && f->next->frame_num == f->frame_num) return false;
  }
  return true;
}

const WebPDemuxFrame* GetFrame(const WebPDemuxer* dmux, int frame_num) {
  if (frame_num < 1 || frame_num > dmux->num_frames) return nullptr;
  return dmux->frame_index[frame_num - 1];
}

// The k-th record of the run numbered like `first`, and the run's length.
const WebPDemuxFrame* GetFragment(const WebPDemuxFrame* first, int k, int* count) {
  const int this_frame = first->frame_num;
  const WebPDemuxFrame* found = nullptr;
  int n = 0;
  for (const WebPDemuxFrame* f = first; f != nullptr && f->frame_num == this_frame; f = f->next) {
    if (++n == k) found = f;
  }
  *count = n;
  return found;
}

bool SynthesizeFrame(const WebPDemuxer* dmux, const WebPDemuxFrame* first, int fragment_num,
                     WebPIterator* iter) {
  int num_fragments;
  const WebPDemuxFrame* const fragment = GetFragment(first, fragment_num, &num_fragments);
  if (fragment == nullptr) return false;
  const WebPChunkLoc* const image = &fragment->img_components[0];
  const WebPChunkLoc* const alpha = &fragment->img_components[1];
  size_t start = image->offset;
  size_t size = image->size;
  if (alpha->size > 0) {
    // From the ALPH header through the end of the image chunk.
    const size_t between = (image->size > 0) ? image->offset - (alpha->offset + alpha->size) : 0;
    start = alpha->offset;
    size += alpha->size + between;
  }
  iter->frame_num = first->frame_num;
  iter->num_frames = dmux->num_frames;
  iter->fragment_num = fragment_num;
  iter->num_fragments = num_fragments;
  iter->x_offset = fragment->x_offset;
  iter->y_offset = fragment->y_offset;
  iter->width = fragment->width;
  iter->height = fragment->height;
  iter->has_alpha = fragment->has_alpha;
  iter->duration = fragment->duration;
  iter->dispose_method = fragment->dispose_method;
  iter->blend_method = fragment->blend_method;
  iter->complete = fragment->complete;
  iter->fragment.bytes = dmux->mem.buf + start;
  iter->fragment.size = static_cast<uint32_t>(size);  // within the input
  return true;
}

int SetFrame(int frame_num, int fragment_num, WebPIterator* iter) {
  const WebPDemuxer* const dmux = iter->private_;
  if (dmux == nullptr || frame_num < 0) return 0;
  if (frame_num > dmux->num_frames) return 0;
  if (frame_num == 0) frame_num = dmux->num_frames;
  const WebPDemuxFrame* const frame = GetFrame(dmux, frame_num);
  if (frame == nullptr) return 0;
  return SynthesizeFrame(dmux, frame, fragment_num, iter) ? 1 : 0;
}

int SetChunk(const char fourcc[4], int chunk_num, WebPChunkIterator* iter) {
  const WebPDemuxer* const dmux = iter->private_;
  if (fourcc == nullptr || dmux == nullptr || chunk_num < 0) return 0;
  const WebPDemuxChunk** const index_end = dmux->chunk_index + dmux->num_chunks;
  const auto same =
      std::equal_range(dmux->chunk_index, index_end, fourcc, ChunkOrder{dmux->mem.buf});
  const int count = static_cast<int>(same.second - same.first);
  if (count == 0) return 0;
  if (chunk_num == 0) chunk_num = count;
  if (chunk_num > count) return 0;
  const WebPDemuxChunk* const c = same.first[chunk_num - 1];
  iter->chunk_num = chunk_num;
  iter->num_chunks = count;
  iter->chunk.bytes = dmux->mem.buf + c->data.offset + CHUNK_HEADER_SIZE;
  iter->chunk.size = static_cast<uint32_t>(c->data.size - CHUNK_HEADER_SIZE);
  return 1;
}

}  // namespace

WebPDemuxer* WebPDemuxInternal(const WebPData* data, int allow_partial, WebPDemuxState* state,
                               int version) {
  if ((version >> 8) != (WEBP_DEMUX_ABI_VERSION >> 8)) return nullptr;
  if (data == nullptr || data->bytes == nullptr || data->size == 0) return nullptr;

  WebPDemuxMem mem = {0, data->size, 0, data->size, data->bytes};
  if (mem.buf_size < RIFF_HEADER_SIZE + CHUNK_HEADER_SIZE) return nullptr;
  if (std::memcmp(mem.buf, "RIFF", 4) != 0 || std::memcmp(mem.buf + 8, "WEBP", 4) != 0) {
    return nullptr;
  }
  const uint32_t riff_size = WebPGetLE32(mem.buf + 4);
  if (riff_size < CHUNK_HEADER_SIZE || riff_size > MAX_CHUNK_PAYLOAD) return nullptr;
  mem.riff_end = static_cast<size_t>(riff_size) + CHUNK_HEADER_SIZE;
  if (mem.buf_size > mem.riff_end) mem.buf_size = mem.end = mem.riff_end;  // trailing bytes
  mem.start = RIFF_HEADER_SIZE;
  const bool partial = mem.buf_size < mem.riff_end;
  if (!allow_partial && partial) return nullptr;

  WebPDemuxer* const dmux = static_cast<WebPDemuxer*>(std::calloc(1, sizeof(WebPDemuxer)));
  if (dmux == nullptr) return nullptr;
  dmux->state = WEBP_DEMUX_PARSING_HEADER;
  dmux->loop_count = 1;
  dmux->bgcolor = 0xFFFFFFFFu;
  dmux->canvas_width = -1;
  dmux->canvas_height = -1;
  dmux->frames_tail = &dmux->frames;
  dmux->chunks_tail = &dmux->chunks;
  dmux->mem = mem;

  WebPParseStatus status = PARSE_ERROR;
  bool extended = false;
  if (FourccIs(&dmux->mem, mem.start, "VP8 ") || FourccIs(&dmux->mem, mem.start, "VP8L")) {
    status = ParseSingleImage(dmux);
  } else if (FourccIs(&dmux->mem, mem.start, "VP8X")) {
    extended = true;
    status = ParseVP8X(dmux);
  }
  if (status == PARSE_OK) dmux->state = WEBP_DEMUX_DONE;
  if (status == PARSE_NEED_MORE_DATA && !partial) status = PARSE_ERROR;
  if (status != PARSE_ERROR &&
      !(extended ? IsValidExtendedFormat(dmux) : IsValidSimpleFormat(dmux))) {
    status = PARSE_ERROR;
  }
  if (status != PARSE_ERROR && !(IndexFrames(dmux) && IndexChunks(dmux))) status = PARSE_ERROR;
  if (state != nullptr) *state = dmux->state;
  if (status == PARSE_ERROR) {
    WebPDemuxDelete(dmux);
    return nullptr;
  }
  return dmux;
}

void WebPDemuxDelete(WebPDemuxer* dmux) {
  if (dmux == nullptr) return;
  for (WebPDemuxFrame* f = dmux->frames; f != nullptr;) {
    WebPDemuxFrame* const next = f->next;
    std::free(f);
    f = next;
  }
  for (WebPDemuxChunk* c = dmux->chunks; c != nullptr;) {
    WebPDemuxChunk* const next = c->next;
    std::free(c);
    c = next;
  }
  std::free(dmux->frame_index);
  std::free(dmux->chunk_index);
  std::free(dmux);
}

int WebPGetDemuxVersion() { return (0 << 16) | (1 << 8) | 1; }

uint32_t WebPDemuxGetI(const WebPDemuxer* dmux, WebPFormatFeature feature) {
  if (dmux == nullptr) return 0;
  switch (feature) {
    case WEBP_FF_FORMAT_FLAGS: return dmux->feature_flags;
    case WEBP_FF_CANVAS_WIDTH: return static_cast<uint32_t>(dmux->canvas_width);
    case WEBP_FF_CANVAS_HEIGHT: return static_cast<uint32_t>(dmux->canvas_height);
    case WEBP_FF_LOOP_COUNT: return static_cast<uint32_t>(dmux->loop_count);
    case WEBP_FF_BACKGROUND_COLOR: return dmux->bgcolor;
    case WEBP_FF_FRAME_COUNT: return static_cast<uint32_t>(dmux->num_frames);
  }
  return 0;
}

int WebPDemuxGetFrame(const WebPDemuxer* dmux, int frame, WebPIterator* iter) {
  if (iter == nullptr) return 0;
  std::memset(iter, 0, sizeof(*iter));
  iter->private_ = dmux;
  return SetFrame(frame, 1, iter);
}

// No frame follows the largest number an iterator holds; its successor
// overflowed an int.
int WebPDemuxNextFrame(WebPIterator* iter) {
  if (iter == nullptr || iter->frame_num == INT_MAX) return 0;
  return SetFrame(iter->frame_num + 1, 1, iter);
}

int WebPDemuxPrevFrame(WebPIterator* iter) {
  if (iter == nullptr || iter->frame_num <= 1) return 0;
  return SetFrame(iter->frame_num - 1, 1, iter);
}

int WebPDemuxSelectFragment(WebPIterator* iter, int fragment_num) {
  if (iter == nullptr || fragment_num <= 0 || iter->private_ == nullptr) return 0;
  const WebPDemuxFrame* const frame = GetFrame(iter->private_, iter->frame_num);
  if (frame == nullptr) return 0;
  return SynthesizeFrame(iter->private_, frame, fragment_num, iter) ? 1 : 0;
}

void WebPDemuxReleaseIterator(WebPIterator* iter) { (void)iter; }

int WebPDemuxGetChunk(const WebPDemuxer* dmux, const char fourcc[4], int chunk_num,
                      WebPChunkIterator* iter) {
  if (iter == nullptr) return 0;
  // The FourCC is read before the iterator is cleared: one the caller keeps
  // in the iterator itself was cleared first, and no chunk was found.
  char code[4];
  if (fourcc != nullptr) std::memcpy(code, fourcc, sizeof(code));
  std::memset(iter, 0, sizeof(*iter));
  iter->private_ = dmux;
  return SetChunk(fourcc != nullptr ? code : nullptr, chunk_num, iter);
}

// An iterator that holds no chunk (cleared, or its lookup failed) has no
// header to take the FourCC from: reading 8 bytes before its null payload
// would crash, so it is refused, as is a chunk number with no successor in
// an int.
int WebPDemuxNextChunk(WebPChunkIterator* iter) {
  if (iter == nullptr || iter->chunk.bytes == nullptr || iter->chunk_num == INT_MAX) return 0;
  const char* const fourcc =
      reinterpret_cast<const char*>(iter->chunk.bytes) - CHUNK_HEADER_SIZE;
  return SetChunk(fourcc, iter->chunk_num + 1, iter);
}

int WebPDemuxPrevChunk(WebPChunkIterator* iter) {
  if (iter == nullptr || iter->chunk_num <= 1 || iter->chunk.bytes == nullptr) return 0;
  const char* const fourcc =
      reinterpret_cast<const char*>(iter->chunk.bytes) - CHUNK_HEADER_SIZE;
  return SetChunk(fourcc, iter->chunk_num - 1, iter);
}

void WebPDemuxReleaseChunkIterator(WebPChunkIterator* iter) { (void)iter; }
