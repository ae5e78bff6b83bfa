/*
 * Converts between egr_Bitmap and uncompressed Windows bitmap files, with the egr_Bmp members
 * serving as the header of the file being read or written. Reading runs headers, checks, palette,
 * skip to the pixel offset, then one of two pixel readers, which consult the header and palette
 * members that the earlier steps filled. Writing sets the header members, puts the headers out,
 * then sends the rows bottom-up through a padded row buffer. The pixel readers and writers can
 * also be called alone, and then they use the members as the caller left them.
 */
#include "Kernel/common/src/Graphics/bmp.h"

#include <cstring>
#include <vector>

#include "Kernel/common/src/Graphics/bitmap_internal.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

// These texts open the error messages, and codecs_test.cc compares several of them character for
// character, so a change of wording here shows up there.
const char kReadSig[] = "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA )";
const char kRead24Sig[] = "esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA )";
const char kRead8Sig[] = "esm_InStream& egr_Bmp::read8Bit( esm_InStream& inA, egr_Bitmap& bitmapA )";
const char kWrite8Sig[] = "esm_OutStream& egr_Bmp::write8Bit( esm_OutStream& outA, const egr_Bitmap& bitmapA )";
const char kWrite24Sig[] = "esm_OutStream& egr_Bmp::write24Bit( esm_OutStream& outA, const egr_Bitmap& bitmapA )";
// The bytes 'B' (0x42) and 'M' (0x4D) taken as a little-endian 16-bit number.
const uint16 kMagic = 0x4D42;

// The switch in read24Bit sends every depth it has no case for to the 1-bit branch, so a depth
// added here needs a case there as well.
bool supportedDepth(uint32 bitsA) { return bitsA == 1 || bitsA == 4 || bitsA == 8 || bitsA == 24; }

// Bytes of one file row: the row's bits rounded up to whole 32-bit words.
int64 fileRowBytes(int64 bitsA, int64 widthA) { return ((bitsA * widthA + 31) / 32) * 4; }

uint8 weightedGray(uint32 rA, uint32 gA, uint32 bA) {
  // The weights add up to 65536, so equal channels come back unchanged and white stays 255; 32768
  // rounds to nearest. Pure red 255 gives (4996980 + 32768) >> 16 = 76.
  return static_cast<uint8>((19596 * rA + 38469 * gA + 7471 * bA + 32768) >> 16);
}

// The colour of a pixel of the writable types; a bit mask (or an invalid
// type) is refused by the writers once their headers are out.
void colourOf(const egr_Bitmap& bitmapA, int32 xA, int32 yA, uint32& rA, uint32& gA, uint32& bA) {
  uint32 p = bitmapA.pixel(xA, yA);
  if (bitmapA.pixelType == egr_BYTE_GRAY) {
    rA = gA = bA = p & 0xFF;
    return;
  }
  uint8 r, g, b, a;
  // Alpha is split off and dropped: 0x80102030 in egr_LONG_ARGB yields 0x10, 0x20, 0x30.
  egr_decompose(bitmapA.pixelType, p, r, g, b, a);
  rA = r, gA = g, bA = b;
}

// An invalid type number is reported by egr_string's own error.
void checkWritable(const egr_Bitmap& bitmapA, const char* sigA) {
  // The cast turns a negative type number into a large one, so a single comparison catches both
  // ends of the range.
  if (bitmapA.pixelType == egr_BIT_MASK || static_cast<uint32>(bitmapA.pixelType) > egr_LONG_ARGB) {
    throw ert_NotImplementedError("%s: pixel type '%s' is not yet implemented", sigA,
                                  egr_string(bitmapA.pixelType).cStr());
  }
}

void writeBytes(esm_OutStream& outA, const std::vector<uint8>& bytesA, const char* sigA) {
  if (!bytesA.empty() && outA._write(bytesA.data(), static_cast<int64>(bytesA.size())) != static_cast<int64>(bytesA.size())) {
    throw ert_Error("%s: could not write %i bytes", sigA, static_cast<int>(bytesA.size()));
  }
}

}  // namespace

egr_Bmp::egr_Bmp()
    : type(0),
      fileSize(0),
      reserved1(0),
      reserved2(0),
      pixelOffset(0),
      headerSize(0),
      width(0),
      height(0),
      planes(0),
      bitsPerPixel(0),
      compression(0),
      imageSize(0),
      xPixelsPerMeter(0),
      yPixelsPerMeter(0),
      colorsUsed(0),
      importantColors(0) {}

egr_Bmp::~egr_Bmp() {}

const ebs_ClassId& egr_Bmp::classId() const { return egr_classIdOf(egr_CID_Bmp); }

// ---- reading ---------------------------------------------------------------

void egr_Bmp::readFileHeader(esm_InStream& inA) {
  // The order and widths of the members are the file layout: 2 + 4 + 2 + 2 + 4 = 14 bytes. The
  // information header adds 40.
  inA.read(type);
  inA.read(fileSize);
  inA.read(reserved1);
  inA.read(reserved2);
  inA.read(pixelOffset);
}

void egr_Bmp::readInfoHeader(esm_InStream& inA) {
  inA.read(headerSize);
  inA.read(width);
  inA.read(height);
  inA.read(planes);
  inA.read(bitsPerPixel);
  inA.read(compression);
  inA.read(imageSize);
  inA.read(xPixelsPerMeter);
  inA.read(yPixelsPerMeter);
  inA.read(colorsUsed);
  inA.read(importantColors);
}

esm_InStream& egr_Bmp::readPalette(esm_InStream& inA, int32 countA) {
  // Checked before the array is sized, so a file too short for its palette is refused first.
  egr_checkStreamBytes(inA, int64{4} * countA, kReadSig);
  palette.size(countA);
  for (int32 i = 0; i < countA; ++i) {
    uint8 entry[4];
    readRow(inA, entry, 4, kReadSig);
    // Entries are stored blue, green, red and an unused byte: 30 20 10 00 (hex) becomes
    // 0x00102030.
    palette[i] = (static_cast<uint32>(entry[2]) << 16) | (static_cast<uint32>(entry[1]) << 8) | entry[0];
  }
  return inA;
}

bool egr_Bmp::isGrayPalette() const {
  // Only a full 256-entry palette counts, so in read() only 8-bit files can become gray. The
  // entries need not ascend: read8Bit looks each index up, so an inverted ramp works too.
  if (palette.size() != 256) return false;
  for (int32 i = 0; i < 256; ++i) {
    uint32 p = palette[i];
    if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) return false;
  }
  return true;
}

void egr_Bmp::read(esm_InStream& inA, egr_Bitmap& bitmapA) {
  readFileHeader(inA);
  readInfoHeader(inA);
  // The bitmap is not touched until create() below, so a file refused by any check before that
  // leaves the caller's bitmap as it was.
  if (type != kMagic) throw ert_Error("%s: wrong magic number, file is not bmp type", kReadSig);
  if (headerSize != 40) {
    throw ert_Error("%s: wrong size of info header (%d != %d)", kReadSig, static_cast<int>(headerSize), 40);
  }
  if (planes != 1) throw ert_Error("%s: more than one color plane (%d)", kReadSig, static_cast<int>(planes));
  if (compression != 0) throw ert_Error("%s: compressed bitmaps are not supported", kReadSig);
  if (!supportedDepth(bitsPerPixel)) {
    throw ert_Error("%s: wrong color depth (%d)", kRead24Sig, static_cast<int>(bitsPerPixel));
  }
  // A negative height stores the rows top-down; its magnitude must fit.
  if (height == INT32_MIN) throw ert_RangeError("%s: height %i out of range", kReadSig, height);
  int32 rows = height < 0 ? -height : height;
  // The palette is still unread here, so the extents are judged as egr_LONG_RGB whichever type is
  // created later.
  egr_Bitmap::layoutBytes(egr_LONG_RGB, width, rows, 2, kReadSig);
  egr_checkStoredExtents(width, rows, kReadSig);

  // The two headers, 14 + 40 bytes. Being int64, it keeps the comparison and subtraction with the
  // unsigned pixelOffset from wrapping.
  int64 consumed = 54;
  // Drops entries of an earlier read; a 24-bit file loads none, and a leftover gray palette would
  // send it to read8Bit.
  palette.size(0);
  if (bitsPerPixel < 24) {
    uint32 indexable = 1u << bitsPerPixel;
    // A count of 0 or one beyond the depth's range means a full palette. With 4 bits, 10 gives 10
    // entries and consumed = 94; 0 or 500 gives 16 entries and 118.
    uint32 entries = colorsUsed != 0 && colorsUsed < indexable ? colorsUsed : indexable;
    readPalette(inA, static_cast<int32>(entries));
    consumed += int64{4} * entries;
  }
  // The pixel data starts at the stated offset (0: right after the palette).
  if (pixelOffset != 0) {
    if (pixelOffset < consumed) {
      throw ert_Error("%s: pixel offset %u lies within the headers and palette (%lli bytes)", kReadSig, pixelOffset,
                      consumed);
    }
    int64 gap = pixelOffset - consumed;
    // Tested in one go, so an offset far past the end fails before the skipping loop starts.
    egr_checkStreamBytes(inA, gap, kReadSig);
    uint8 skipped[256];
    while (gap > 0) {
      int32 chunk = gap < 256 ? static_cast<int32>(gap) : 256;
      readRow(inA, skipped, chunk, kReadSig);
      gap -= chunk;
    }
  }
  // The whole pixel block is required before create(), so a short file cannot cause a large
  // picture to be allocated.
  egr_checkStreamBytes(inA, fileRowBytes(bitsPerPixel, width) * rows, kReadSig);

  if (isGrayPalette()) {
    bitmapA.create(egr_BYTE_GRAY, width, rows, 2);
    // Row padding zeroed, as the PNM reader does and for the same reason.
    if (bitmapA.size() > 0) memset(bitmapA.data, 0, static_cast<size_t>(bitmapA.size()));
    read8Bit(inA, bitmapA);
  } else {
    bitmapA.create(egr_LONG_RGB, width, rows, 2);
    read24Bit(inA, bitmapA);
  }
}

// The rows counted are the given bitmap's: the pixel readers are public,
// and a bitmap of more rows than the header (a fresh egr_Bmp's height 0, or
// a header set by hand) had its rows written above its block, a height of
// INT32_MIN overflowed negating it.
int32 egr_Bmp::bitmapRow(int32 fileRowA, int32 rowsA) const { return height < 0 ? fileRowA : rowsA - 1 - fileRowA; }

uint32 egr_Bmp::colorOf(uint32 indexA) const {
  // An index past the palette gives black: with 10 entries, index 12 yields 0.
  return indexA < static_cast<uint32>(palette.size()) ? palette[static_cast<int32>(indexA)] : 0;
}

void egr_Bmp::readRow(esm_InStream& inA, uint8* bufferA, int32 rowBytesA, const char* sigA) {
  if (rowBytesA > 0 && inA.read(bufferA, 1, rowBytesA) != rowBytesA) {
    inA.parseError("%s: the file ends within its pixel data", sigA);
  }
}

esm_InStream& egr_Bmp::read8Bit(esm_InStream& inA, egr_Bitmap& bitmapA) {
  // Takes 8 bits per pixel whatever bitsPerPixel says, and expects a bitmap already created with
  // one byte per pixel. For width 5 it reads 8 bytes a row and uses 5.
  int32 rowBytes = static_cast<int32>(fileRowBytes(8, bitmapA.width));
  // No row buffer for a bitmap without rows: its width alone may be vast.
  std::vector<uint8> row(bitmapA.height > 0 ? static_cast<size_t>(rowBytes) : 0);
  for (int32 i = 0; i < bitmapA.height && bitmapA.width > 0; ++i) {
    readRow(inA, row.data(), rowBytes, kRead8Sig);
    uint8* dst = bitmapA.data + static_cast<int64>(bitmapRow(i, bitmapA.height)) * bitmapA.bytesPerRow;
    // The cast keeps the lowest (blue) byte, which equals the other two when the palette is gray.
    for (int32 x = 0; x < bitmapA.width; ++x) dst[x] = static_cast<uint8>(colorOf(row[static_cast<size_t>(x)]));
  }
  return inA;
}

esm_InStream& egr_Bmp::read24Bit(esm_InStream& inA, egr_Bitmap& bitmapA) {
  // Repeats the check of read() for direct callers; a fresh egr_Bmp has depth 0 and is refused
  // here.
  if (!supportedDepth(bitsPerPixel)) {
    throw ert_Error("%s: wrong color depth (%d)", kRead24Sig, static_cast<int>(bitsPerPixel));
  }
  int32 rowBytes = static_cast<int32>(fileRowBytes(bitsPerPixel, bitmapA.width));
  // No row buffer for a bitmap without rows: its width alone may be vast.
  std::vector<uint8> row(bitmapA.height > 0 ? static_cast<size_t>(rowBytes) : 0);
  for (int32 i = 0; i < bitmapA.height && bitmapA.width > 0; ++i) {
    readRow(inA, row.data(), rowBytes, kRead24Sig);
    int32 y = bitmapRow(i, bitmapA.height);
    const uint8* src = row.data();
    for (int32 x = 0; x < bitmapA.width; ++x) {
      uint32 p;
      switch (bitsPerPixel) {
        case 24:
          p = (static_cast<uint32>(src[3 * x + 2]) << 16) | (static_cast<uint32>(src[3 * x + 1]) << 8) | src[3 * x];
          break;
        case 8:
          p = colorOf(src[x]);
          break;
        case 4:
          // The left pixel of a pair sits in the high half: 0xA3 gives index 10 for even x and 3
          // for odd x.
          p = colorOf((x & 1) == 0 ? src[x >> 1] >> 4 : src[x >> 1] & 15);
          break;
        default:
          // The leftmost pixel is the top bit: x = 10 is byte 1 shifted right by 5.
          p = colorOf((src[x >> 3] >> (7 - (x & 7))) & 1);
          break;
      }
      bitmapA.setPixel(x, y, p);
    }
  }
  return inA;
}

// ---- writing ---------------------------------------------------------------

void egr_Bmp::writeFileHeader(esm_OutStream& outA) {
  // Cleared so that values from an earlier read are not carried into the new file.
  reserved1 = 0;
  reserved2 = 0;
  outA.write(type);
  outA.write(fileSize);
  outA.write(reserved1);
  outA.write(reserved2);
  outA.write(pixelOffset);
}

void egr_Bmp::writeInfoHeader(esm_OutStream& outA) {
  outA.write(headerSize);
  outA.write(width);
  outA.write(height);
  outA.write(planes);
  outA.write(bitsPerPixel);
  outA.write(compression);
  outA.write(imageSize);
  outA.write(xPixelsPerMeter);
  outA.write(yPixelsPerMeter);
  outA.write(colorsUsed);
  outA.write(importantColors);
}

esm_OutStream& egr_Bmp::write(esm_OutStream& outA, const egr_Bitmap& bitmapA) {
  // write8Bit and write24Bit set only the offset, file size, depth and image size, so the members
  // set here must be in place before either runs. The positive height matches their bottom-up row
  // order.
  type = kMagic;
  headerSize = 40;
  width = bitmapA.width;
  height = bitmapA.height;
  planes = 1;
  compression = 0;
  xPixelsPerMeter = 0;
  yPixelsPerMeter = 0;
  colorsUsed = 0;
  importantColors = 0;
  return bitmapA.pixelType == egr_BYTE_GRAY ? write8Bit(outA, bitmapA) : write24Bit(outA, bitmapA);
}

esm_OutStream& egr_Bmp::write8Bit(esm_OutStream& outA, const egr_Bitmap& bitmapA) {
  egr_checkStoredExtents(bitmapA.width, bitmapA.height, kWrite8Sig);
  // The outer % 4 turns 4 into 0: width 5 needs 3 bytes, width 8 none.
  int32 padding = (4 - bitmapA.width % 4) % 4;
  // 54 header bytes plus 256 palette entries of 4 bytes. A 5 x 2 picture then has fileSize (5 + 3)
  // * 2 + 1078 = 1094.
  pixelOffset = 1078;
  fileSize = static_cast<uint32>((static_cast<int64>(bitmapA.width) + padding) * bitmapA.height + 1078);
  bitsPerPixel = 8;
  imageSize = 0;
  writeFileHeader(outA);
  writeInfoHeader(outA);
  // The vector starts zeroed, which leaves the fourth byte of each entry 0.
  std::vector<uint8> ramp(1024);
  for (int32 i = 0; i < 256; ++i) {
    ramp[static_cast<size_t>(4 * i)] = ramp[static_cast<size_t>(4 * i + 1)] = ramp[static_cast<size_t>(4 * i + 2)] =
        static_cast<uint8>(i);
  }
  writeBytes(outA, ramp, kWrite8Sig);
  // Placed after the palette on purpose of the tested contract: a refused bit mask leaves exactly
  // 1078 bytes in the stream, so moving the check up changes the output.
  checkWritable(bitmapA, kWrite8Sig);
  // One buffer serves all rows; the loop writes only the first width bytes, so the padding stays
  // zero.
  std::vector<uint8> row(bitmapA.height > 0 ? static_cast<size_t>(bitmapA.width + padding) : 0, 0);
  for (int32 y = bitmapA.height - 1; y >= 0 && bitmapA.width > 0; --y) {
    for (int32 x = 0; x < bitmapA.width; ++x) {
      uint32 r, g, b;
      colourOf(bitmapA, x, y, r, g, b);
      // Colour bitmaps arrive here only by a direct call, since write() sends them to write24Bit.
      row[static_cast<size_t>(x)] = bitmapA.pixelType == egr_BYTE_GRAY ? static_cast<uint8>(r) : weightedGray(r, g, b);
    }
    writeBytes(outA, row, kWrite8Sig);
  }
  return outA;
}

esm_OutStream& egr_Bmp::write24Bit(esm_OutStream& outA, const egr_Bitmap& bitmapA) {
  egr_checkStoredExtents(bitmapA.width, bitmapA.height, kWrite24Sig);
  int64 rowBytes = fileRowBytes(24, bitmapA.width);
  pixelOffset = 54;
  // A 5 x 1 picture has rows of 15 bytes padded to 16, so fileSize is 70.
  fileSize = static_cast<uint32>(rowBytes * bitmapA.height + 54);
  bitsPerPixel = 24;
  imageSize = 0;
  writeFileHeader(outA);
  writeInfoHeader(outA);
  // As in write8Bit the refusal follows the headers, here after 54 bytes.
  checkWritable(bitmapA, kWrite24Sig);
  std::vector<uint8> row(bitmapA.height > 0 ? static_cast<size_t>(rowBytes) : 0, 0);
  for (int32 y = bitmapA.height - 1; y >= 0 && bitmapA.width > 0; --y) {
    for (int32 x = 0; x < bitmapA.width; ++x) {
      uint32 r, g, b;
      colourOf(bitmapA, x, y, r, g, b);
      // File order is blue, green, red, the reverse of the 0x00RRGGBB value and what read24Bit
      // expects.
      row[static_cast<size_t>(3 * x)] = static_cast<uint8>(b);
      row[static_cast<size_t>(3 * x + 1)] = static_cast<uint8>(g);
      row[static_cast<size_t>(3 * x + 2)] = static_cast<uint8>(r);
    }
    writeBytes(outA, row, kWrite24Sig);
  }
  return outA;
}
