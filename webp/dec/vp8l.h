// Lossless (VP8L) decoder: the image header, transforms, colour cache, meta
// prefix codes and pixel data, with rows handed to row processing 16 at a
// time. One VP8LDecoder decodes one image on one thread and is then deleted;
// it borrows its input (through the VP8Io) and its output buffer. Failures set
// `status` (the first one recorded stands) and free what the decoder held.
#ifndef WEBP_DEC_VP8L_H_
#define WEBP_DEC_VP8L_H_

#include <cstddef>
#include <cstdint>

#include "webp/dec/records.h"
#include "webp/utils/huffman.h"
#include "webp/utils/rescaler.h"
#include "webp/utils/vp8l_bit_reader.h"

constexpr uint8_t VP8L_MAGIC_BYTE = 0x2f;
constexpr int VP8L_VERSION = 0;
constexpr int VP8L_FRAME_HEADER_SIZE = 5;
constexpr int VP8L_IMAGE_SIZE_BITS = 14;
constexpr int VP8L_NUM_LITERAL_CODES = 256;
constexpr int VP8L_NUM_LENGTH_CODES = 24;
constexpr int VP8L_NUM_DISTANCE_CODES = 40;
constexpr int VP8L_CODE_LENGTH_CODES = 19;
constexpr int VP8L_MAX_CACHE_BITS = 11;
constexpr int VP8L_NUM_TRANSFORMS = 4;
constexpr int VP8L_NUM_ARGB_CACHE_ROWS = 16;

enum VP8LImageTransformType {
  PREDICTOR_TRANSFORM = 0,
  CROSS_COLOR_TRANSFORM = 1,
  SUBTRACT_GREEN = 2,
  COLOR_INDEXING_TRANSFORM = 3,
};

struct VP8LColorCache {
  uint32_t* colors;  // 2^bits entries
  int hash_shift;    // 32 - bits
};

[[nodiscard]] int VP8LColorCacheInit(VP8LColorCache* cache, int hash_bits);
void VP8LColorCacheClear(VP8LColorCache* cache);
inline uint32_t VP8LColorCacheKey(const VP8LColorCache* cache, uint32_t argb) {
  return (argb * 0x1e35a7bdu) >> cache->hash_shift;
}
inline void VP8LColorCacheInsert(const VP8LColorCache* cache, uint32_t argb) {
  cache->colors[VP8LColorCacheKey(cache, argb)] = argb;
}
inline uint32_t VP8LColorCacheLookup(const VP8LColorCache* cache, uint32_t key) {
  return cache->colors[key];
}

struct VP8LTransform {
  VP8LImageTransformType type;
  int bits;      // tile exponent, or pixels-per-byte exponent of colour indexing
  int xsize;     // image size when the transform was read
  int ysize;
  uint32_t* data;  // owned sub-image, or expanded colour map
};

struct VP8LMetadata {
  int color_cache_size;
  VP8LColorCache color_cache;
  int huffman_mask;
  int huffman_subsample_bits;
  int huffman_xsize;
  uint32_t* huffman_image;  // owned: one group index per tile
  int num_htree_groups;
  VP8LHuffmanGroup* htree_groups;  // owned
};

struct VP8LDecoder {
  VP8StatusCode status;
  VP8Io* io;
  const WebPDecBuffer* output;
  uint32_t* pixels;      // owned: decoded image, top row, 16-row cache
  uint32_t* argb_cache;  // inside pixels
  VP8LBitReader br;
  int width, height;     // coded image, after the colour-indexing reduction
  int last_row;
  int last_out_row;
  VP8LMetadata hdr;
  int next_transform;
  VP8LTransform transforms[VP8L_NUM_TRANSFORMS];
  uint32_t transforms_seen;
  uint8_t* rescaler_memory;  // owned
  WebPRescaler* rescaler;    // inside rescaler_memory
};

// Row function of the pixel loop: processes rows last_row .. row - 1.
using VP8LProcessRowsFunc = void (*)(VP8LDecoder* dec, int row);

// 1 when size >= 5, the first byte is 0x2f and the version bits are 0.
[[nodiscard]] int VP8LCheckSignature(const uint8_t* data, size_t size);
// Reads the 5-byte header; outputs may be null.
[[nodiscard]] int VP8LGetInfo(const uint8_t* data, size_t data_size, int* width, int* height,
                              int* has_alpha);

// A zeroed decoder with status OK, or null.
[[nodiscard]] VP8LDecoder* VP8LNew();
// Header and image stream up to the pixel data; sets io width and height.
[[nodiscard]] int VP8LDecodeHeader(VP8LDecoder* dec, VP8Io* io);
// The full decode into the output buffer of the WebPDecParams that io->opaque
// points at.
[[nodiscard]] int VP8LDecodeImage(VP8LDecoder* dec);
// Frees everything the decoder holds; a new header must be read to go on.
void VP8LClear(VP8LDecoder* dec);
// VP8LClear, then frees the record; null is ignored.
void VP8LDelete(VP8LDecoder* dec);

// Shared with the lossless alpha decoding.
[[nodiscard]] int VP8LDecodeImageStream(int xsize, int ysize, int is_level0, VP8LDecoder* dec,
                                        uint32_t** decoded_data);
[[nodiscard]] int VP8LDecodeImageData(VP8LDecoder* dec, uint32_t* data, int width, int height,
                                      VP8LProcessRowsFunc process_func);
// Reads one prefix code; sets the status on failure.
[[nodiscard]] int VP8LReadHuffmanCode(int alphabet_size, VP8LDecoder* dec, VP8LHuffmanTree* tree);
// Frees the metadata (codes, meta image, cache) and zeroes it.
void VP8LClearMetadata(VP8LMetadata* hdr);

// Allocates the pixel store of a full decode (coded image, top row, 16 rows of
// final_width); sets OUT_OF_MEMORY on failure.
[[nodiscard]] int VP8LAllocateInternalBuffers32b(VP8LDecoder* dec, int final_width);

// Undoes all transforms for rows last_row .. last_row + num_rows - 1; the
// result is in argb_cache.
void VP8LApplyInverseTransforms(VP8LDecoder* dec, int num_rows, const uint32_t* rows);
// Row function of a full decode (transforms, crop, scale, colour output).
void VP8LProcessRows(VP8LDecoder* dec, int row);

// One row of ARGB words into the packed layout of mode (0..10); other modes
// write nothing.
void VP8LConvertFromBGRA(const uint32_t* in_data, int num_pixels, WebPCspMode out_colorspace,
                         uint8_t* rgba);
// One luma row, the chroma accumulation of its row pair, and the alpha row
// when the buffer has an alpha plane.
void VP8LConvertToYUVA(const uint32_t* src, int width, int y_pos, const WebPDecBuffer* output);

// Decodes a headerless lossless stream of width x height whose green channel
// carries alpha into `output` (width x height bytes). 1 on success.
[[nodiscard]] int VP8LDecodeAlphaImageStream(int width, int height, const uint8_t* data,
                                             size_t data_size, uint8_t* output);

#endif  // WEBP_DEC_VP8L_H_
