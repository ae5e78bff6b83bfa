// Lossless bitstream: header, image streams (transforms, colour cache, meta
// prefix codes), prefix-code reading and the pixel loops.
#include "webp/dec/vp8l.h"

#include <cstring>

#include "webp/dsp/lossless.h"
#include "webp/utils/utils.h"

namespace {

constexpr int kCodeLengthCodeOrder[VP8L_CODE_LENGTH_CODES] = {
    17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr int kCodeLengthLiterals = 16;
constexpr int kCodeLengthRepeatCode = 16;
constexpr int kCodeLengthExtraBits[3] = {2, 3, 7};
constexpr int kCodeLengthRepeatOffsets[3] = {3, 3, 11};
constexpr int kDefaultCodeLength = 8;

constexpr int kAlphabetSize[VP8L_HUFFMAN_CODES_PER_META_CODE] = {
    VP8L_NUM_LITERAL_CODES + VP8L_NUM_LENGTH_CODES, VP8L_NUM_LITERAL_CODES,
    VP8L_NUM_LITERAL_CODES, VP8L_NUM_LITERAL_CODES, VP8L_NUM_DISTANCE_CODES};

// Distance codes 1..120 name nearby pixels as (dx, dy): the distance is
// dy * width + dx.
constexpr int kNumDistanceMapCodes = 120;
constexpr int8_t kDistanceMap[kNumDistanceMapCodes][2] = {
    {0, 1},  {1, 0},  {1, 1},  {-1, 1}, {0, 2},  {2, 0},  {1, 2},  {-1, 2}, {2, 1},  {-2, 1},
    {2, 2},  {-2, 2}, {0, 3},  {3, 0},  {1, 3},  {-1, 3}, {3, 1},  {-3, 1}, {2, 3},  {-2, 3},
    {3, 2},  {-3, 2}, {0, 4},  {4, 0},  {1, 4},  {-1, 4}, {4, 1},  {-4, 1}, {3, 3},  {-3, 3},
    {2, 4},  {-2, 4}, {4, 2},  {-4, 2}, {0, 5},  {3, 4},  {-3, 4}, {4, 3},  {-4, 3}, {5, 0},
    {1, 5},  {-1, 5}, {5, 1},  {-5, 1}, {2, 5},  {-2, 5}, {5, 2},  {-5, 2}, {4, 4},  {-4, 4},
    {3, 5},  {-3, 5}, {5, 3},  {-5, 3}, {0, 6},  {6, 0},  {1, 6},  {-1, 6}, {6, 1},  {-6, 1},
    {2, 6},  {-2, 6}, {6, 2},  {-6, 2}, {4, 5},  {-4, 5}, {5, 4},  {-5, 4}, {3, 6},  {-3, 6},
    {6, 3},  {-6, 3}, {0, 7},  {7, 0},  {1, 7},  {-1, 7}, {5, 5},  {-5, 5}, {7, 1},  {-7, 1},
    {4, 6},  {-4, 6}, {6, 4},  {-6, 4}, {2, 7},  {-2, 7}, {7, 2},  {-7, 2}, {3, 7},  {-3, 7},
    {7, 3},  {-7, 3}, {5, 6},  {-5, 6}, {6, 5},  {-6, 5}, {8, 0},  {4, 7},  {-4, 7}, {7, 4},
    {-7, 4}, {8, 1},  {8, 2},  {6, 6},  {-6, 6}, {8, 3},  {5, 7},  {-5, 7}, {7, 5},  {-7, 5},
    {8, 4},  {6, 7},  {-6, 7}, {7, 6},  {-7, 6}, {8, 5},  {7, 7},  {-7, 7}, {8, 6},  {8, 7}};

// True when more bits were consumed than the data holds: symbols decoded since
// came from the zeros that stand in past the end. The pixel loops stop on
// this rather than on `eos`, which also rises when the data ends exactly on a
// complete field: pixel codes of zero bits after codes that end on the last
// byte are a whole image, not a truncated one. It is decoded, not reported as
// suspended: refusing a complete, valid image as cut short would be a plainly
// wrong result, and no more data could ever complete it.
bool ReadPastEnd(const VP8LBitReader* br) {
  if (br->len < 8) return br->bit_pos > static_cast<int>(8 * br->len);
  return br->pos == br->len && br->bit_pos > VP8L_LBITS;
}

// Summed in 64 bits: a size near INT_MAX (an alpha plane's, which its caller
// gives) overflowed an int before the shift brought it back in range.
inline int SubSampleSize(int size, int sampling_bits) {
  return static_cast<int>((static_cast<int64_t>(size) + (int64_t{1} << sampling_bits) - 1) >>
                          sampling_bits);
}

// The first failure recorded stands; a bitstream error met once the data has
// run out means the data ended early.
void SetError(VP8LDecoder* dec, VP8StatusCode error) {
  if (dec->status != VP8_STATUS_OK) return;
  dec->status = (error == VP8_STATUS_BITSTREAM_ERROR && dec->br.eos) ? VP8_STATUS_SUSPENDED : error;
}

bool ReadImageInfo(VP8LBitReader* br, int* width, int* height, int* has_alpha) {
  if (VP8LReadBits(br, 8) != VP8L_MAGIC_BYTE) return false;
  *width = static_cast<int>(VP8LReadBits(br, VP8L_IMAGE_SIZE_BITS)) + 1;
  *height = static_cast<int>(VP8LReadBits(br, VP8L_IMAGE_SIZE_BITS)) + 1;
  *has_alpha = static_cast<int>(VP8LReadBits(br, 1));
  if (VP8LReadBits(br, 3) != VP8L_VERSION) return false;
  return !br->error;
}

// Lengths and distances: a prefix symbol and extra bits.
inline int GetCopyDistance(int symbol, VP8LBitReader* br) {
  if (symbol < 4) return symbol + 1;
  const int extra_bits = (symbol - 2) >> 1;
  const int offset = (2 + (symbol & 1)) << extra_bits;
  return offset + static_cast<int>(VP8LReadBits(br, extra_bits)) + 1;
}

// In the pointer's width: up to 7 rows of a plane wider than INT_MAX / 7
// (an alpha plane's width is its caller's) overflowed an int.
inline ptrdiff_t PlaneCodeToDistance(int xsize, int plane_code) {
  if (plane_code > kNumDistanceMapCodes) return plane_code - kNumDistanceMapCodes;
  const int dx = kDistanceMap[plane_code - 1][0];
  const int dy = kDistanceMap[plane_code - 1][1];
  const ptrdiff_t dist = static_cast<ptrdiff_t>(dy) * xsize + dx;
  return dist >= 1 ? dist : 1;
}

bool ReadHuffmanCodeLengths(VP8LDecoder* dec, const int* code_length_code_lengths,
                            int num_symbols, int* code_lengths) {
  VP8LBitReader* const br = &dec->br;
  VP8LHuffmanTree tree = {};
  if (!VP8LHuffmanTreeBuildImplicit(&tree, code_length_code_lengths, VP8L_CODE_LENGTH_CODES)) {
    SetError(dec, VP8_STATUS_BITSTREAM_ERROR);
    return false;
  }
  bool ok = false;
  int max_symbol;
  if (VP8LReadBits(br, 1)) {
    const int length_nbits = 2 + 2 * static_cast<int>(VP8LReadBits(br, 3));
    max_symbol = 2 + static_cast<int>(VP8LReadBits(br, length_nbits));
    if (max_symbol > num_symbols) goto end;
  } else {
    max_symbol = num_symbols;
  }
  {
    int symbol = 0;
    int prev_code_len = kDefaultCodeLength;
    while (symbol < num_symbols) {
      if (max_symbol-- == 0) break;
      VP8LFillBitWindow(br);
      const int code_len = VP8LReadSymbol(&tree, br);
      if (code_len < kCodeLengthLiterals) {
        code_lengths[symbol++] = code_len;
        if (code_len != 0) prev_code_len = code_len;
      } else {
        const bool use_prev = (code_len == kCodeLengthRepeatCode);
        const int slot = code_len - kCodeLengthLiterals;
        const int repeat = static_cast<int>(VP8LReadBits(br, kCodeLengthExtraBits[slot])) +
                           kCodeLengthRepeatOffsets[slot];
        if (symbol + repeat > num_symbols) goto end;
        const int length = use_prev ? prev_code_len : 0;
        for (int i = 0; i < repeat; ++i) code_lengths[symbol++] = length;
      }
    }
    ok = true;
  }
end:
  VP8LHuffmanTreeRelease(&tree);
  if (!ok) SetError(dec, VP8_STATUS_BITSTREAM_ERROR);
  return ok;
}

bool ReadTransform(int* xsize, int* ysize, VP8LDecoder* dec);

bool ExpandColorMap(int num_colors, VP8LTransform* transform) {
  const int final_num_colors = 1 << (8 >> transform->bits);
  uint32_t* const new_map =
      static_cast<uint32_t*>(WebPSafeMalloc(static_cast<uint64_t>(final_num_colors), sizeof(uint32_t)));
  if (new_map == nullptr) return false;
  const uint8_t* const data = reinterpret_cast<const uint8_t*>(transform->data);
  uint8_t* const new_data = reinterpret_cast<uint8_t*>(new_map);
  new_map[0] = transform->data[0];
  for (int i = 4; i < 4 * num_colors; ++i) {
    // Each entry is coded as the byte-wise difference from the one before.
    new_data[i] = static_cast<uint8_t>((data[i] + new_data[i - 4]) & 0xff);
  }
  for (int i = 4 * num_colors; i < 4 * final_num_colors; ++i) new_data[i] = 0;
  WebPSafeFree(transform->data);
  transform->data = new_map;
  return true;
}

bool ReadTransform(int* xsize, int* ysize, VP8LDecoder* dec) {
  VP8LBitReader* const br = &dec->br;
  const auto type = static_cast<VP8LImageTransformType>(VP8LReadBits(br, 2));
  // Each type at most once, so the four slots can never overflow.
  if (dec->transforms_seen & (1u << type)) return false;
  dec->transforms_seen |= 1u << type;
  VP8LTransform* const transform = &dec->transforms[dec->next_transform];
  transform->type = type;
  transform->xsize = *xsize;
  transform->ysize = *ysize;
  transform->data = nullptr;
  transform->bits = 0;
  ++dec->next_transform;
  switch (type) {
    case PREDICTOR_TRANSFORM:
    case CROSS_COLOR_TRANSFORM:
      transform->bits = static_cast<int>(VP8LReadBits(br, 3)) + 2;
      return VP8LDecodeImageStream(SubSampleSize(transform->xsize, transform->bits),
                                   SubSampleSize(transform->ysize, transform->bits), 0, dec,
                                   &transform->data) != 0;
    case COLOR_INDEXING_TRANSFORM: {
      const int num_colors = static_cast<int>(VP8LReadBits(br, 8)) + 1;
      const int bits = (num_colors > 16) ? 0 : (num_colors > 4) ? 1 : (num_colors > 2) ? 2 : 3;
      *xsize = SubSampleSize(transform->xsize, bits);
      transform->bits = bits;
      if (!VP8LDecodeImageStream(num_colors, 1, 0, dec, &transform->data)) return false;
      if (!ExpandColorMap(num_colors, transform)) {
        SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
        return false;
      }
      return true;
    }
    case SUBTRACT_GREEN:
      return true;
  }
  return false;
}

void ClearTransform(VP8LTransform* transform) {
  WebPSafeFree(transform->data);
  transform->data = nullptr;
}

bool ReadHuffmanCodes(VP8LDecoder* dec, int xsize, int ysize, int color_cache_bits,
                      bool allow_recursion) {
  VP8LBitReader* const br = &dec->br;
  VP8LMetadata* const hdr = &dec->hdr;
  uint32_t* huffman_image = nullptr;
  VP8LHuffmanGroup* htree_groups = nullptr;
  int num_htree_groups = 1;
  int subsample_bits = 0;

  // The stream carries the codes of every group up to the largest index of
  // the meta image, but only the groups the meta image names are kept: kept
  // whole, a 1 x 1 image naming group 65535 held 65536 groups of full trees,
  // some 3 GB, from a file of a few megabytes. kept[g] is the slot of group
  // g, or -1 for a group that is read past; the meta image is renumbered to
  // the slots, in the order it first names them.
  int* kept = nullptr;
  int num_kept = 1;
  if (allow_recursion && VP8LReadBits(br, 1)) {
    subsample_bits = static_cast<int>(VP8LReadBits(br, 3)) + 2;
    const int huffman_xsize = SubSampleSize(xsize, subsample_bits);
    const int huffman_ysize = SubSampleSize(ysize, subsample_bits);
    if (!VP8LDecodeImageStream(huffman_xsize, huffman_ysize, 0, dec, &huffman_image)) {
      return false;
    }
    // Counted once the image is held (so it fits an int): counted before, the
    // meta image of a plane near INT_MAX by INT_MAX overflowed.
    const int huffman_pixs = huffman_xsize * huffman_ysize;
    for (int i = 0; i < huffman_pixs; ++i) {
      const int group = (huffman_image[i] >> 8) & 0xffff;  // red and green bytes
      huffman_image[i] = static_cast<uint32_t>(group);
      if (group >= num_htree_groups) num_htree_groups = group + 1;
    }
    kept = static_cast<int*>(
        WebPSafeMalloc(static_cast<uint64_t>(num_htree_groups), sizeof(*kept)));
    if (kept == nullptr) {
      WebPSafeFree(huffman_image);
      SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
      return false;
    }
    for (int g = 0; g < num_htree_groups; ++g) kept[g] = -1;
    num_kept = 0;
    for (int i = 0; i < huffman_pixs; ++i) {
      int& slot = kept[huffman_image[i]];
      if (slot < 0) slot = num_kept++;
      huffman_image[i] = static_cast<uint32_t>(slot);
    }
  }

  if (br->error) {
    WebPSafeFree(kept);
    WebPSafeFree(huffman_image);
    SetError(dec, VP8_STATUS_BITSTREAM_ERROR);
    return false;
  }

  htree_groups = static_cast<VP8LHuffmanGroup*>(
      WebPSafeCalloc(static_cast<uint64_t>(num_kept), sizeof(*htree_groups)));
  if (htree_groups == nullptr) {
    WebPSafeFree(kept);
    WebPSafeFree(huffman_image);
    SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
    return false;
  }

  bool ok = true;
  for (int i = 0; ok && i < num_htree_groups; ++i) {
    VP8LHuffmanGroup unused = {};
    const int slot = kept != nullptr ? kept[i] : i;
    VP8LHuffmanGroup* const group = slot >= 0 ? &htree_groups[slot] : &unused;
    for (int j = 0; ok && j < VP8L_HUFFMAN_CODES_PER_META_CODE; ++j) {
      int alphabet_size = kAlphabetSize[j];
      if (j == VP8L_GREEN && color_cache_bits > 0) alphabet_size += 1 << color_cache_bits;
      ok = VP8LReadHuffmanCode(alphabet_size, dec, &group->htrees[j]) != 0;
    }
    for (VP8LHuffmanTree& tree : unused.htrees) VP8LHuffmanTreeRelease(&tree);
  }
  WebPSafeFree(kept);
  if (!ok) {
    for (int i = 0; i < num_kept; ++i) {
      for (VP8LHuffmanTree& tree : htree_groups[i].htrees) VP8LHuffmanTreeRelease(&tree);
    }
    WebPSafeFree(htree_groups);
    WebPSafeFree(huffman_image);
    return false;
  }
  hdr->huffman_image = huffman_image;
  hdr->huffman_subsample_bits = subsample_bits;
  hdr->num_htree_groups = num_kept;
  hdr->htree_groups = htree_groups;
  return true;
}

void UpdateDecoder(VP8LDecoder* dec, int width, int height) {
  VP8LMetadata* const hdr = &dec->hdr;
  const int num_bits = hdr->huffman_subsample_bits;
  dec->width = width;
  dec->height = height;
  hdr->huffman_xsize = SubSampleSize(width, num_bits);
  hdr->huffman_mask = (num_bits == 0) ? ~0 : (1 << num_bits) - 1;
}

inline const VP8LHuffmanGroup* GetHtreeGroupForPos(const VP8LMetadata* hdr, int x, int y) {
  if (hdr->huffman_subsample_bits == 0) return hdr->htree_groups;
  const int bits = hdr->huffman_subsample_bits;
  const uint32_t index = hdr->huffman_image[hdr->huffman_xsize * (y >> bits) + (x >> bits)];
  return hdr->htree_groups + index;
}

// Pixel store of a full decode: the coded image, one top row and 16 rows of
// the output width.
bool AllocateInternalBuffers32b(VP8LDecoder* dec, int final_width) {
  const uint64_t num_pixels = static_cast<uint64_t>(dec->width) * dec->height;
  const uint64_t cache_top_pixels = static_cast<uint64_t>(final_width);
  const uint64_t cache_pixels = static_cast<uint64_t>(final_width) * VP8L_NUM_ARGB_CACHE_ROWS;
  const uint64_t total = num_pixels + cache_top_pixels + cache_pixels;
  dec->pixels = static_cast<uint32_t*>(WebPSafeMalloc(total, sizeof(uint32_t)));
  if (dec->pixels == nullptr) {
    dec->argb_cache = nullptr;
    SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
    return false;
  }
  dec->argb_cache = dec->pixels + num_pixels + cache_top_pixels;
  return true;
}

// The byte twin of VP8LDecodeImageData for palette-only alpha: literals keep
// their green symbol, references copy bytes, there is no colour cache.
bool DecodeAlphaData(VP8LDecoder* dec, uint8_t* data, int width, int height,
                     VP8LProcessRowsFunc process_func) {
  VP8LBitReader* const br = &dec->br;
  VP8LMetadata* const hdr = &dec->hdr;
  const int mask = hdr->huffman_mask;
  // Pixel positions in the pointer's width: width x height overflowed an
  // int for a plane of more than 2^31 bytes.
  const ptrdiff_t last = static_cast<ptrdiff_t>(width) * height;
  ptrdiff_t pos = 0;
  int col = 0, row = 0;
  bool ok = true;
  const VP8LHuffmanGroup* htree_group = GetHtreeGroupForPos(hdr, col, row);
  while (!ReadPastEnd(br) && pos < last) {
    if ((col & mask) == 0) htree_group = GetHtreeGroupForPos(hdr, col, row);
    VP8LFillBitWindow(br);
    const int code = VP8LReadSymbol(&htree_group->htrees[VP8L_GREEN], br);
    if (code < VP8L_NUM_LITERAL_CODES) {
      VP8LReadSymbol(&htree_group->htrees[VP8L_RED], br);
      VP8LFillBitWindow(br);
      VP8LReadSymbol(&htree_group->htrees[VP8L_BLUE], br);
      VP8LReadSymbol(&htree_group->htrees[VP8L_ALPHA], br);
      data[pos] = static_cast<uint8_t>(code);
      ++pos;
      ++col;
      if (col >= width) {
        col = 0;
        ++row;
        if (process_func != nullptr && row % VP8L_NUM_ARGB_CACHE_ROWS == 0) process_func(dec, row);
      }
    } else if (code < VP8L_NUM_LITERAL_CODES + VP8L_NUM_LENGTH_CODES) {
      const int length = GetCopyDistance(code - VP8L_NUM_LITERAL_CODES, br);
      const int dist_symbol = VP8LReadSymbol(&htree_group->htrees[VP8L_DIST], br);
      VP8LFillBitWindow(br);
      const int dist_code = GetCopyDistance(dist_symbol, br);
      const ptrdiff_t dist = PlaneCodeToDistance(width, dist_code);
      if (pos < dist || last - pos < length) {
        ok = false;
        break;
      }
      for (int i = 0; i < length; ++i) data[pos + i] = data[pos + i - dist];
      pos += length;
      col += length;
      while (col >= width) {
        col -= width;
        ++row;
        if (process_func != nullptr && row % VP8L_NUM_ARGB_CACHE_ROWS == 0) process_func(dec, row);
      }
      if (pos < last) htree_group = GetHtreeGroupForPos(hdr, col, row);
    } else {
      ok = false;  // no colour cache in this store
      break;
    }
    if (br->error) {
      ok = false;
      break;
    }
  }
  if (ok && process_func != nullptr) process_func(dec, row);
  // Bits past the end never complete an image (see VP8LDecodeImageData).
  if (!ok || br->error || pos < last || ReadPastEnd(br)) {
    SetError(dec, (br->eos || ReadPastEnd(br)) ? VP8_STATUS_SUSPENDED : VP8_STATUS_BITSTREAM_ERROR);
    return false;
  }
  return true;
}

void VP8LExtractAlphaRows(VP8LDecoder* dec, int row) {
  const int num_rows = row - dec->last_row;
  if (num_rows <= 0) return;
  const uint32_t* const in = dec->pixels + static_cast<size_t>(dec->width) * dec->last_row;
  VP8LApplyInverseTransforms(dec, num_rows, in);
  const int width = dec->io->width;
  uint8_t* const dst =
      static_cast<uint8_t*>(dec->io->opaque) + static_cast<size_t>(width) * dec->last_row;
  const uint32_t* const src = dec->argb_cache;
  for (int i = 0; i < num_rows * width; ++i) dst[i] = static_cast<uint8_t>(src[i] >> 8);
  dec->last_row = dec->last_out_row = row;
}

void VP8LExtractPalettedAlphaRows(VP8LDecoder* dec, int row) {
  const int num_rows = row - dec->last_row;
  if (num_rows <= 0) return;
  const VP8LTransform* const transform = &dec->transforms[0];
  const uint8_t* const in =
      reinterpret_cast<const uint8_t*>(dec->pixels) + static_cast<size_t>(dec->width) * dec->last_row;
  uint8_t* const out = static_cast<uint8_t*>(dec->io->opaque) +
                       static_cast<size_t>(dec->io->width) * dec->last_row;
  VP8LColorIndexInverseTransformAlpha(transform, dec->last_row, row, in, out);
  dec->last_row = dec->last_out_row = row;
}

}  // namespace

int VP8LColorCacheInit(VP8LColorCache* cache, int hash_bits) {
  // The key's shift, 32 - bits, must fit its 32-bit type: 0 bits made it 32,
  // and a negative count or one of 64 and more shifted the size past its
  // own. Such a cache is refused as one that cannot be had.
  if (hash_bits < 1 || hash_bits > 32) return 0;
  cache->colors =
      static_cast<uint32_t*>(WebPSafeCalloc(uint64_t{1} << hash_bits, sizeof(*cache->colors)));
  if (cache->colors == nullptr) return 0;
  cache->hash_shift = 32 - hash_bits;
  return 1;
}

void VP8LColorCacheClear(VP8LColorCache* cache) {
  if (cache == nullptr) return;
  WebPSafeFree(cache->colors);
  cache->colors = nullptr;
}

int VP8LCheckSignature(const uint8_t* data, size_t size) {
  return (data != nullptr && size >= VP8L_FRAME_HEADER_SIZE && data[0] == VP8L_MAGIC_BYTE &&
          (data[4] >> 5) == 0)
             ? 1
             : 0;
}

int VP8LGetInfo(const uint8_t* data, size_t data_size, int* width, int* height,
                int* has_alpha) {
  if (data == nullptr || data_size < VP8L_FRAME_HEADER_SIZE) return 0;
  if (!VP8LCheckSignature(data, data_size)) return 0;
  VP8LBitReader br;
  VP8LInitBitReader(&br, data, data_size);
  int w, h, a;
  if (!ReadImageInfo(&br, &w, &h, &a)) return 0;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (has_alpha != nullptr) *has_alpha = a;
  return 1;
}

int VP8LReadHuffmanCode(int alphabet_size, VP8LDecoder* dec, VP8LHuffmanTree* tree) {
  VP8LBitReader* const br = &dec->br;
  bool ok = false;
  if (VP8LReadBits(br, 1)) {  // simple code: one or two explicit symbols
    int symbols[2];
    int codes[2];
    int code_lengths[2];
    const int num_symbols = static_cast<int>(VP8LReadBits(br, 1)) + 1;
    const int first_symbol_len_code = static_cast<int>(VP8LReadBits(br, 1));
    symbols[0] = static_cast<int>(VP8LReadBits(br, first_symbol_len_code == 0 ? 1 : 8));
    codes[0] = 0;
    code_lengths[0] = num_symbols - 1;
    if (num_symbols == 2) {
      symbols[1] = static_cast<int>(VP8LReadBits(br, 8));
      codes[1] = 1;
      code_lengths[1] = num_symbols - 1;
    }
    ok = VP8LHuffmanTreeBuildExplicit(tree, code_lengths, codes, symbols, alphabet_size,
                                      num_symbols) != 0;
  } else {
    int code_length_code_lengths[VP8L_CODE_LENGTH_CODES] = {0};
    const int num_codes = static_cast<int>(VP8LReadBits(br, 4)) + 4;
    int* const code_lengths = static_cast<int*>(
        WebPSafeCalloc(static_cast<uint64_t>(alphabet_size), sizeof(*code_lengths)));
    if (code_lengths == nullptr) {
      SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
      return 0;
    }
    for (int i = 0; i < num_codes; ++i) {
      code_length_code_lengths[kCodeLengthCodeOrder[i]] = static_cast<int>(VP8LReadBits(br, 3));
    }
    ok = ReadHuffmanCodeLengths(dec, code_length_code_lengths, alphabet_size, code_lengths);
    ok = ok && VP8LHuffmanTreeBuildImplicit(tree, code_lengths, alphabet_size);
    WebPSafeFree(code_lengths);
  }
  ok = ok && !br->error;
  if (!ok) {
    VP8LHuffmanTreeRelease(tree);
    SetError(dec, VP8_STATUS_BITSTREAM_ERROR);
    return 0;
  }
  return 1;
}

void VP8LClearMetadata(VP8LMetadata* hdr) {
  if (hdr == nullptr) return;
  WebPSafeFree(hdr->huffman_image);
  for (int i = 0; i < hdr->num_htree_groups; ++i) {
    for (VP8LHuffmanTree& tree : hdr->htree_groups[i].htrees) VP8LHuffmanTreeRelease(&tree);
  }
  WebPSafeFree(hdr->htree_groups);
  VP8LColorCacheClear(&hdr->color_cache);
  std::memset(hdr, 0, sizeof(*hdr));
}

int VP8LDecodeImageStream(int xsize, int ysize, int is_level0, VP8LDecoder* dec,
                          uint32_t** decoded_data) {
  VP8LBitReader* const br = &dec->br;
  VP8LMetadata* const hdr = &dec->hdr;
  int transform_xsize = xsize;
  int transform_ysize = ysize;
  int color_cache_bits = 0;
  uint32_t* data = nullptr;
  bool ok = true;

  if (is_level0) {
    while (ok && VP8LReadBits(br, 1)) ok = ReadTransform(&transform_xsize, &transform_ysize, dec);
  }
  if (ok && VP8LReadBits(br, 1)) {
    color_cache_bits = static_cast<int>(VP8LReadBits(br, 4));
    ok = color_cache_bits >= 1 && color_cache_bits <= VP8L_MAX_CACHE_BITS;
  }
  ok = ok && ReadHuffmanCodes(dec, transform_xsize, transform_ysize, color_cache_bits,
                              is_level0 != 0);
  if (ok) {
    if (color_cache_bits > 0) {
      hdr->color_cache_size = 1 << color_cache_bits;
      if (!VP8LColorCacheInit(&hdr->color_cache, color_cache_bits)) {
        SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
        ok = false;
      }
    } else {
      hdr->color_cache_size = 0;
    }
  }
  if (ok) {
    UpdateDecoder(dec, transform_xsize, transform_ysize);
    if (!is_level0) {
      data = static_cast<uint32_t*>(WebPSafeMalloc(
          static_cast<uint64_t>(transform_xsize) * transform_ysize, sizeof(*data)));
      if (data == nullptr) {
        SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
        ok = false;
      } else {
        ok = VP8LDecodeImageData(dec, data, transform_xsize, transform_ysize, nullptr) &&
             !br->error;
      }
    }
  }
  if (!ok) {
    WebPSafeFree(data);
    VP8LClearMetadata(hdr);
    SetError(dec, VP8_STATUS_BITSTREAM_ERROR);  // no-op when a cause is recorded
    return 0;
  }
  if (decoded_data != nullptr) *decoded_data = data;
  if (!is_level0) VP8LClearMetadata(hdr);  // ready for the enclosing level
  return 1;
}

int VP8LDecodeImageData(VP8LDecoder* dec, uint32_t* data, int width, int height,
                        VP8LProcessRowsFunc process_func) {
  VP8LBitReader* const br = &dec->br;
  VP8LMetadata* const hdr = &dec->hdr;
  const int mask = hdr->huffman_mask;
  const int len_code_limit = VP8L_NUM_LITERAL_CODES + VP8L_NUM_LENGTH_CODES;
  const int color_cache_limit = len_code_limit + hdr->color_cache_size;
  const VP8LColorCache* const color_cache =
      hdr->color_cache_size > 0 ? &hdr->color_cache : nullptr;
  uint32_t* src = data;
  uint32_t* const src_end = data + static_cast<size_t>(width) * height;
  uint32_t* src_last = src;  // first pixel not yet inserted into the cache
  int col = 0, row = 0;
  bool ok = true;
  const VP8LHuffmanGroup* htree_group = GetHtreeGroupForPos(hdr, col, row);

  while (!ReadPastEnd(br) && src < src_end) {
    if ((col & mask) == 0) htree_group = GetHtreeGroupForPos(hdr, col, row);
    VP8LFillBitWindow(br);
    const int code = VP8LReadSymbol(&htree_group->htrees[VP8L_GREEN], br);
    if (code < len_code_limit && code >= VP8L_NUM_LITERAL_CODES) {
      const int length = GetCopyDistance(code - VP8L_NUM_LITERAL_CODES, br);
      const int dist_symbol = VP8LReadSymbol(&htree_group->htrees[VP8L_DIST], br);
      VP8LFillBitWindow(br);
      const int dist_code = GetCopyDistance(dist_symbol, br);
      const ptrdiff_t dist = PlaneCodeToDistance(width, dist_code);
      if (src - data < dist || src_end - src < static_cast<ptrdiff_t>(length)) {
        ok = false;
        break;
      }
      for (int i = 0; i < length; ++i) src[i] = src[i - dist];  // overlap repeats the pattern
      src += length;
      col += length;
      while (col >= width) {
        col -= width;
        ++row;
        if (process_func != nullptr && row % VP8L_NUM_ARGB_CACHE_ROWS == 0) process_func(dec, row);
      }
      if (src < src_end) {
        htree_group = GetHtreeGroupForPos(hdr, col, row);
        if (color_cache != nullptr) {
          while (src_last < src) VP8LColorCacheInsert(color_cache, *src_last++);
        }
      }
    } else {
      if (code < VP8L_NUM_LITERAL_CODES) {
        const int red = VP8LReadSymbol(&htree_group->htrees[VP8L_RED], br);
        VP8LFillBitWindow(br);
        const int blue = VP8LReadSymbol(&htree_group->htrees[VP8L_BLUE], br);
        const int alpha = VP8LReadSymbol(&htree_group->htrees[VP8L_ALPHA], br);
        *src = (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
               (static_cast<uint32_t>(code) << 8) | static_cast<uint32_t>(blue);
      } else if (code < color_cache_limit) {
        while (src_last < src) VP8LColorCacheInsert(color_cache, *src_last++);
        *src = VP8LColorCacheLookup(color_cache, static_cast<uint32_t>(code - len_code_limit));
      } else {
        ok = false;  // cannot come from a tree over this alphabet
        break;
      }
      ++src;
      ++col;
      if (col >= width) {
        col = 0;
        ++row;
        if (process_func != nullptr && row % VP8L_NUM_ARGB_CACHE_ROWS == 0) process_func(dec, row);
        if (color_cache != nullptr) {
          while (src_last < src) VP8LColorCacheInsert(color_cache, *src_last++);
        }
      }
    }
    if (br->error) {
      ok = false;
      break;
    }
  }
  if (ok && process_func != nullptr) process_func(dec, row);
  // An image whose last symbols needed bits past the end of the data is not
  // taken as complete, even when the zeros standing in for those bits happen
  // to finish it: the data was cut, and a success would hand out invented
  // pixels. Likewise a stream shorter than 8 bytes stops at its real end
  // rather than decoding its zero padding. Both are reported as suspended.
  if (!ok || br->error || src < src_end || ReadPastEnd(br)) {
    SetError(dec, (br->eos || ReadPastEnd(br)) ? VP8_STATUS_SUSPENDED : VP8_STATUS_BITSTREAM_ERROR);
    return 0;
  }
  return 1;
}

void VP8LApplyInverseTransforms(VP8LDecoder* dec, int num_rows, const uint32_t* rows) {
  int n = dec->next_transform;
  const int cache_pixs = dec->width * num_rows;
  const int start_row = dec->last_row;
  const int end_row = start_row + num_rows;
  const uint32_t* rows_in = rows;
  uint32_t* const rows_out = dec->argb_cache;
  std::memcpy(rows_out, rows_in, static_cast<size_t>(cache_pixs) * sizeof(*rows_out));
  while (n-- > 0) {
    VP8LInverseTransform(&dec->transforms[n], start_row, end_row, rows_in, rows_out);
    rows_in = rows_out;
  }
}

VP8LDecoder* VP8LNew() {
  VP8LDecoder* const dec = static_cast<VP8LDecoder*>(WebPSafeCalloc(1, sizeof(VP8LDecoder)));
  if (dec == nullptr) return nullptr;
  dec->status = VP8_STATUS_OK;
  return dec;
}

void VP8LClear(VP8LDecoder* dec) {
  if (dec == nullptr) return;
  VP8LClearMetadata(&dec->hdr);
  WebPSafeFree(dec->pixels);
  dec->pixels = nullptr;
  dec->argb_cache = nullptr;
  for (int i = 0; i < dec->next_transform; ++i) ClearTransform(&dec->transforms[i]);
  dec->next_transform = 0;
  dec->transforms_seen = 0;
  WebPSafeFree(dec->rescaler_memory);
  dec->rescaler_memory = nullptr;
  dec->rescaler = nullptr;
  dec->output = nullptr;
}

void VP8LDelete(VP8LDecoder* dec) {
  if (dec == nullptr) return;
  VP8LClear(dec);
  WebPSafeFree(dec);
}

int VP8LDecodeHeader(VP8LDecoder* dec, VP8Io* io) {
  if (dec == nullptr) return 0;
  if (io == nullptr) {
    dec->status = VP8_STATUS_INVALID_PARAM;
    return 0;
  }
  // What an earlier header of this decoder left is freed first: read over
  // it, its prefix codes leaked and its transform types refused the new
  // stream's own.
  VP8LClear(dec);
  dec->io = io;
  dec->status = VP8_STATUS_OK;
  VP8LInitBitReader(&dec->br, io->data, io->data_size);
  int width, height, has_alpha;
  if (!ReadImageInfo(&dec->br, &width, &height, &has_alpha)) {
    SetError(dec, VP8_STATUS_BITSTREAM_ERROR);
    VP8LClear(dec);
    return 0;
  }
  io->width = width;
  io->height = height;
  if (!VP8LDecodeImageStream(width, height, 1, dec, nullptr)) {
    VP8LClear(dec);
    return 0;
  }
  return 1;
}

int VP8LDecodeAlphaImageStream(int width, int height, const uint8_t* data, size_t data_size,
                               uint8_t* output) {
  // A plane laid over the stream took rows over bytes still to be read:
  // nothing is decoded into it.
  if (output != nullptr && data != nullptr && width > 0 && height > 0 && data_size > 0) {
    const uintptr_t out = reinterpret_cast<uintptr_t>(output);
    const uintptr_t in = reinterpret_cast<uintptr_t>(data);
    if (out < in + data_size && in < out + static_cast<uint64_t>(width) * height) return 0;
  }
  VP8LDecoder* const dec = VP8LNew();
  if (dec == nullptr) return 0;
  // Only width, height and opaque (the plane) of this io matter: the decode
  // writes the plane itself and never calls the row writer's hooks, so none
  // are installed.
  VP8Io io;
  if (!VP8InitIo(&io)) {
    VP8LDelete(dec);
    return 0;
  }
  dec->width = width;
  dec->height = height;
  io.opaque = output;
  io.width = width;
  io.height = height;
  dec->io = &io;
  dec->status = VP8_STATUS_OK;
  VP8LInitBitReader(&dec->br, data, data_size);

  bool ok = VP8LDecodeImageStream(width, height, 1, dec, nullptr) != 0;
  if (ok) {
    const bool use_8b = dec->next_transform == 1 &&
                        dec->transforms[0].type == COLOR_INDEXING_TRANSFORM &&
                        dec->hdr.color_cache_size == 0;
    if (use_8b) {
      // One byte per coded (palette-packed) pixel; no top row, no ARGB cache.
      dec->pixels = static_cast<uint32_t*>(
          WebPSafeMalloc(static_cast<uint64_t>(dec->width) * dec->height, sizeof(uint8_t)));
      if (dec->pixels == nullptr) {
        SetError(dec, VP8_STATUS_OUT_OF_MEMORY);
        ok = false;
      } else {
        ok = DecodeAlphaData(dec, reinterpret_cast<uint8_t*>(dec->pixels), dec->width,
                             dec->height, VP8LExtractPalettedAlphaRows);
      }
    } else {
      ok = AllocateInternalBuffers32b(dec, width) &&
           VP8LDecodeImageData(dec, dec->pixels, dec->width, dec->height, VP8LExtractAlphaRows);
    }
  }
  VP8LDelete(dec);
  return ok ? 1 : 0;
}

// Full decode entry points live beside the row output (vp8l_output.cc); the
// pixel store allocation is shared with them through this hook.
int VP8LAllocateInternalBuffers32b(VP8LDecoder* dec, int final_width) {
  return AllocateInternalBuffers32b(dec, final_width) ? 1 : 0;
}
