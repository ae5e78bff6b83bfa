#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"

#include <algorithm>
#include <cstdint>

#include "Kernel/common/src/Basic/int64arr.h"
#include "Kernel/common/src/BinaryFaceCue/imagehelpers.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"

namespace {

const int32 kBitImgCueVersion = 100;

const char kPatch16Sig[] = "void vfh_BitImgCue::getPatch16( int32 xA, int32 yA, uint32* arrA ) const";
const char kPatch32Sig[] = "void vfh_BitImgCue::getPatch32( int32 xA, int32 yA, uint32* arrA ) const";
const char kErr32Sig[] = "uint32 vfh_BitImgCue::err32( int32 xA, int32 yA, const uint32* patchA ) const";

// yA first, then xA, each against its inclusive last position.
void checkPosition(int32 xA, int32 yA, int64 lastXA, int64 lastYA, const char* sigA) {
  if (yA < 0 || yA > lastYA) throw ert_Error("%s:yA (%i) is out of range", sigA, yA);
  if (xA < 0 || xA > lastXA) throw ert_Error("%s:xA (%i) is out of range", sigA, xA);
}

// Whether the pixels of imageA lie in the block of wordsA (an image whose
// pixel array borrows it).
bool pixelsInWords(const ert_TmplArr<int32>& wordsA, const eim_ByteImage& imageA) {
  const int64 bytes =
      imageA.width() > 0 && imageA.height() > 0 ? static_cast<int64>(imageA.width()) * imageA.height() : 0;
  if (imageA.data == nullptr || bytes <= 0 || wordsA.data == nullptr || wordsA.allocatedSize <= 0) return false;
  const uintptr_t begin = reinterpret_cast<uintptr_t>(wordsA.data);
  const uintptr_t end = begin + sizeof(int32) * static_cast<uintptr_t>(wordsA.allocatedSize);
  const uintptr_t from = reinterpret_cast<uintptr_t>(imageA.data);
  return from < end && from + static_cast<uintptr_t>(bytes) > begin;
}

// The horizontal box sums of one row over columns x - r .. x + r, clipped to
// the row, from its prefix sums.
void rowSums(const uint8* rowA, int32 wA, int64 rA, ert_TmplArr<int64>& prefixA, ert_TmplArr<int64>& sumsA) {
  prefixA[0] = 0;
  for (int32 x = 0; x < wA; ++x) prefixA[x + 1] = prefixA[x] + rowA[x];
  for (int32 x = 0; x < wA; ++x) {
    const int64 hi = std::min<int64>(wA, x + rA + 1);
    const int64 lo = std::max<int64>(0, x - rA);
    sumsA[x] = prefixA[hi] - prefixA[lo];
  }
}

}  // namespace

VFH_COMMON_MEMBERS(vfh_BitImgCue, evc_Cue, vfh_CID_BitImgCue)

vfh_BitImgCue& vfh_BitImgCue::operator=(const vfh_BitImgCue& cueA) {
  if (&cueA == this) return *this;
  imageE = cueA.imageE;
  widthE = cueA.widthE;
  refGraphE = cueA.refGraphE;
  return *this;
}

esm_OutStream& vfh_BitImgCue::write(esm_OutStream& outA) const {
  vfh_internal::writeHead(*this, outA, kBitImgCueVersion);
  vfh_internal::writeField(outA, "width = ", [&] { outA.write(widthE); });
  vfh_internal::writeField(outA, "image = ", [&] { imageE.write(outA); });
  vfh_internal::writeField(outA, "ref graph = ", [&] { refGraphE.write(outA); });
  return outA;
}

esm_InStream& vfh_BitImgCue::read(esm_InStream& inA) {
  vfh_internal::readHead(*this, inA, kBitImgCueVersion);
  int32 width = 0;
  eim_IntImage image;
  ebs_ObjectRef graph;
  vfh_internal::expectKey(inA, "width =");
  inA.read(width);
  vfh_internal::expectKey(inA, "image =");
  image.read(inA);
  vfh_internal::expectKey(inA, "ref graph =");
  graph.read(inA);
  // Taken as stored: toByteImage draws only the bits the words hold, and the
  // patch operations are bounded by the words themselves.
  widthE = width;
  imageE = image;
  refGraphE = graph;
  return inA;
}

void vfh_BitImgCue::binarize(const eim_ByteImage& imageA, int32 radiusA) {
  if (radiusA < 0) {
    throw ert_Error("void vfh_BitImgCue::binarize( const eim_ByteImage& imageA, int32 radiusA ):\nradius %i is negative",
                    radiusA);
  }
  // Pixels in this cue's own words were cleared (or freed by the resize)
  // before they were read: they are read from a copy.
  if (pixelsInWords(imageE, imageA)) {
    const eim_ByteImage aside(imageA);
    binarize(aside, radiusA);
    return;
  }
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  const int32 words = vfh_internal::wordCount(w);
  imageE.size(words, h);
  imageE.fill(0);
  const int64 r = radiusA;
  // The box sums, the column accumulators and the product with the area are
  // 64-bit: in 32 bits a radius above 1451 makes 255 (2r + 1)^2 overflow
  // (undefined, and a wrong bit where the wrapped product decides). Up to
  // that radius both give the same bits. Past 2^20 the square's area
  // exceeds every possible sum (at most 255 x 2^31), so a larger multiplier
  // decides nothing differently and stays clear of 64-bit overflow.
  const int64 side = 2 * std::min<int64>(r, 1 << 20) + 1;
  const int64 area = side * side;
  ert_TmplArr<int64> columns;
  ert_TmplArr<int64> prefix;
  ert_TmplArr<int64> sums;
  columns.size(w);
  prefix.size(w + 1);
  sums.size(w);
  for (int32 x = 0; x < w; ++x) columns[x] = 0;
  // The column sums of row 0 before its entering row: rows 0 .. r - 1.
  const int64 preRows = std::min<int64>(h, r);
  for (int32 j = 0; j < preRows; ++j) {
    rowSums(imageA.data + static_cast<int64>(j) * w, w, r, prefix, sums);
    for (int32 x = 0; x < w; ++x) columns[x] += sums[x];
  }
  for (int32 y = 0; y < h; ++y) {
    const int64 entering = y + r;
    const int64 leaving = y - r - 1;
    if (entering < h) {
      rowSums(imageA.data + entering * w, w, r, prefix, sums);
      for (int32 x = 0; x < w; ++x) columns[x] += sums[x];
    }
    if (leaving >= 0) {
      rowSums(imageA.data + leaving * w, w, r, prefix, sums);
      for (int32 x = 0; x < w; ++x) columns[x] -= sums[x];
    }
    const uint8* row = imageA.data + static_cast<int64>(y) * w;
    int32* out = imageE.data + static_cast<int64>(y) * words;
    for (int32 x = 0; x < w; ++x) {
      if (row[x] * area > columns[x]) out[x >> 5] = static_cast<int32>(static_cast<uint32>(out[x >> 5]) | (1u << (x & 31)));
    }
  }
  widthE = w;
}

void vfh_BitImgCue::getPatch16(int32 xA, int32 yA, uint32* arrA) const {
  const int32 words = imageE.width();
  checkPosition(xA, yA, 32 * static_cast<int64>(words) - 16, static_cast<int64>(imageE.height()) - 16, kPatch16Sig);
  const int32 s = xA & 31;
  const int32 k = xA >> 5;
  const uint32* base = reinterpret_cast<const uint32*>(imageE.data) + static_cast<int64>(yA) * words + k;
  auto bits = [&](int32 rowA) -> uint32 {
    const uint32* p = base + static_cast<int64>(rowA) * words;
    if (s <= 16) return (p[0] >> s) & 0xffffu;
    return static_cast<uint32>(((static_cast<uint64>(p[1]) << 32) | p[0]) >> s) & 0xffffu;
  };
  for (int32 j = 0; j < 8; ++j) arrA[j] = bits(2 * j) | (bits(2 * j + 1) << 16);
}

void vfh_BitImgCue::getPatch32(int32 xA, int32 yA, uint32* arrA) const {
  const int32 words = imageE.width();
  checkPosition(xA, yA, 32 * (static_cast<int64>(words) - 1), static_cast<int64>(imageE.height()) - 32, kPatch32Sig);
  const int32 s = xA & 31;
  const uint32* p = reinterpret_cast<const uint32*>(imageE.data) + static_cast<int64>(yA) * words + (xA >> 5);
  for (int32 r = 0; r < 32; ++r, p += words) arrA[r] = s == 0 ? p[0] : (p[0] >> s) | (p[1] << (32 - s));
}

uint32 vfh_BitImgCue::err32(int32 xA, int32 yA, const uint32* patchA) const {
  const int32 words = imageE.width();
  checkPosition(xA, yA, 32 * (static_cast<int64>(words) - 1), static_cast<int64>(imageE.height()) - 32, kErr32Sig);
  const int32 s = xA & 31;
  const uint32* p = reinterpret_cast<const uint32*>(imageE.data) + static_cast<int64>(yA) * words + (xA >> 5);
  uint32 e = 0;
  for (int32 r = 0; r < 32; ++r, p += words) {
    const uint32 row = s == 0 ? p[0] : (p[0] >> s) | (p[1] << (32 - s));
    e += static_cast<uint32>(vfh_tableBitCount(row ^ patchA[r]));
  }
  return e;
}

uint32 vfh_BitImgCue::err16(int32 xA, int32 yA, const uint32* patchA) const {
  uint32 window[8];
  getPatch16(xA, yA, window);
  return static_cast<uint32>(vfh_bitDistance(window, patchA, 8));
}

namespace {

// The search of both patch sizes: the window's extent is counted from the
// unclipped start (64-bit, so no extent wraps).
template <class Err>
uint32 search(int32 xA, int32 yA, int32 widthA, int32 heightA, int64 lastXA, int64 lastYA, Err errA, int32& bestXA,
              int32& bestYA) {
  const int64 y0 = std::max(yA, 0);
  const int64 y1 = y0 + std::min<int64>(heightA, lastYA - yA);
  const int64 x0 = std::max(xA, 0);
  const int64 x1 = x0 + std::min<int64>(widthA, lastXA - xA);
  uint32 best = 0xFFFFFFFFu;
  for (int64 y = y0; y < y1; ++y) {
    for (int64 x = x0; x < x1; ++x) {
      const uint32 e = errA(static_cast<int32>(x), static_cast<int32>(y));
      if (e < best) {
        best = e;
        bestXA = static_cast<int32>(x);
        bestYA = static_cast<int32>(y);
      }
    }
  }
  return best;
}

}  // namespace

uint32 vfh_BitImgCue::minErr32(int32 xA, int32 yA, int32 widthA, int32 heightA, const uint32* patchA, int32& bestXA,
                               int32& bestYA) const {
  return search(
      xA, yA, widthA, heightA, 32 * static_cast<int64>(imageE.width()) - 32, static_cast<int64>(imageE.height()) - 32,
      [&](int32 x, int32 y) { return err32(x, y, patchA); }, bestXA, bestYA);
}

uint32 vfh_BitImgCue::minErr16(int32 xA, int32 yA, int32 widthA, int32 heightA, const uint32* patchA, int32& bestXA,
                               int32& bestYA) const {
  return search(
      xA, yA, widthA, heightA, 32 * static_cast<int64>(imageE.width()) - 16, static_cast<int64>(imageE.height()) - 16,
      [&](int32 x, int32 y) { return err16(x, y, patchA); }, bestXA, bestYA);
}

void vfh_BitImgCue::toByteImage(eim_ByteImage& imageA) const {
  const int32 words = imageE.width();
  const int32 h = imageE.height();
  // A stored cue may claim more bits than its words hold (a few bytes
  // asking for 2^31 - 1 columns, or rows of no word): the view is as wide as
  // the bits the words hold, so its size follows the stored words rather
  // than a bare stored number (a width beyond them allocated and wrote up
  // to 2 GB). A negative width is still refused by the image size.
  const int32 view = static_cast<int32>(std::min<int64>(widthE, 32 * static_cast<int64>(words)));
  imageA.size(view, h);
  if (view == 0) return;
  for (int32 y = 0; y < h; ++y) {
    const uint32* row = reinterpret_cast<const uint32*>(imageE.data) + static_cast<int64>(y) * words;
    uint8* out = imageA.data + static_cast<int64>(y) * view;
    for (int32 x = 0; x < view; ++x) out[x] = ((row[x >> 5] >> (x & 31)) & 1u) != 0 ? 255 : 0;
  }
}
