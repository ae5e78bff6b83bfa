#include "Kernel/common/src/Graphics/pnm.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Kernel/common/src/Graphics/bitmap_internal.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

// What tells the two formats apart; the header syntax and the number reader
// are one body.
struct PgmLayout {
  static constexpr char kMagic = '5';
  static constexpr int32 kSamples = 1;
  static constexpr egr_PixelType kType = egr_BYTE_GRAY;
  static constexpr const char* kReadSig = "esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const )";
  static constexpr const char* kNotBinary = "This is not a binary PGM file";
  static constexpr const char* kCorrupt = "Corrupt PGM header";
};

struct PpmLayout {
  static constexpr char kMagic = '6';
  static constexpr int32 kSamples = 3;
  static constexpr egr_PixelType kType = egr_LONG_RGB;
  static constexpr const char* kReadSig = "esm_InStream& egr_Ppm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const )";
  static constexpr const char* kNotBinary = "This is not a binary PPM file";
  static constexpr const char* kCorrupt = "Corrupt PPM header";
};

const int32 kMaxDigits = 1024;

template <class Layout>
bool hasMagic(esm_InStream& inA) {
  char magic[2] = {0, 0};
  if (inA._peek(magic, 2) != 2) return false;
  return (magic[0] == 'P' || magic[0] == 'p') && magic[1] == Layout::kMagic;
}

// The rest of a comment line after its '#', and the byte that ends it: a
// line feed or a carriage return. A comment ended at a line feed only ran
// on, in a file whose lines end in carriage returns alone (our own header so
// converted, "P5\r#\r2 3\r255\r"), over the numbers after it to the next
// line feed among the samples: a corrupt header, or another picture. Returns
// the byte that ended it (0 at the end of the data).
uint8 skipCommentLine(esm_InStream& inA) {
  while (!inA.eof()) {
    const uint8 c = inA.get();
    if (c == '\n' || c == '\r') return c;
  }
  return 0;
}

// White space (blank, tab, line feed, carriage return) and comment lines
// between the header's fields.
void skipHeaderSpace(esm_InStream& inA) {
  for (;;) {
    inA.skipSpaces();
    if (inA.eof() || inA._peek() != '#') return;
    inA.get();
    skipCommentLine(inA);
  }
}

// The byte that ends the header after the maximum value: one white-space
// byte, a carriage return and a line feed as one, or a comment with its line
// end. One more byte was always taken after a carriage return: a header
// ended by a lone carriage return lost its first sample ("P5 3 2 255\r" and
// "ABCDEF" read as "BCDEF" and the byte after), and a comment right after
// the maximum value was read as samples.
void skipHeaderEnd(esm_InStream& inA) {
  uint8 c = inA.get();
  if (c == '#') c = skipCommentLine(inA);
  if (c == '\r' && !inA.eof() && inA._peek() == '\n') inA.get();
}

// One header number. Ends, with the byte put back, at a blank, a control
// byte or a comment that follows digits (going on collecting digits after
// such a comment would merge two header numbers, "640#\n480" reading as
// the width 640480); a comment before any digit is skipped. -1 for no
// digit, 1,024 digits or more, a value above INT32_MAX (which int32 cannot
// hold) or a byte that belongs to no number: the callers' corrupt header.
int32 readHeaderNumber(esm_InStream& inA) {
  int64 value = 0;
  int32 digits = 0;
  uint8 c = inA.get();
  for (;;) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      if (++digits >= kMaxDigits || value > INT32_MAX) return -1;
      c = inA.get();
    } else if (c == '#') {
      if (digits > 0) {
        inA.putBack(c);
        return static_cast<int32>(value);
      }
      skipCommentLine(inA);
      skipHeaderSpace(inA);
      c = inA.get();
    } else if (c <= 0x20) {
      // Without a digit (the end of the data, or a control byte), a header
      // cut before a number read as one of 0: a file cut inside its header
      // read without an error as an empty picture.
      if (digits == 0) return -1;
      inA.putBack(c);
      return static_cast<int32>(value);
    } else {
      return -1;
    }
  }
}

template <class Layout>
esm_InStream& readFile(esm_InStream& inA, egr_Bitmap& bitmapA) {
  if (!hasMagic<Layout>(inA)) throw ert_NotImplementedError("%s: %s", Layout::kReadSig, Layout::kNotBinary);
  inA.get();
  inA.get();
  skipHeaderSpace(inA);
  int32 width = readHeaderNumber(inA);
  skipHeaderSpace(inA);
  int32 height = width < 0 ? -1 : readHeaderNumber(inA);
  skipHeaderSpace(inA);
  int32 maxValue = height < 0 ? -1 : readHeaderNumber(inA);
  if (width < 0 || height < 0 || maxValue < 0) {
    throw ert_NotImplementedError("%s: %s", Layout::kReadSig, Layout::kCorrupt);
  }
  // The maximum value is taken and ignored: every sample is one byte, left
  // unscaled, whatever the header says.
  skipHeaderEnd(inA);

  egr_Bitmap::layoutBytes(Layout::kType, width, height, 2, Layout::kReadSig);
  egr_checkStoredExtents(width, height, Layout::kReadSig);
  int64 rowSamples = static_cast<int64>(width) * Layout::kSamples;
  egr_checkStreamBytes(inA, rowSamples * height, Layout::kReadSig);
  bitmapA.create(Layout::kType, width, height, 2);
  // The row padding is zeroed, not left as the buffer held it: bitmap
  // equality and the bitmap's binary form take every byte, so the stale
  // bytes of a reused buffer (or the unset ones of a new one) would make two
  // reads of one file unequal and carry old memory into streams.
  if (bitmapA.size() > 0) memset(bitmapA.data, 0, static_cast<size_t>(bitmapA.size()));

  // No row buffer for a bitmap without rows: its width alone may be vast.
  std::vector<uint8> row(height > 0 && Layout::kSamples == 3 ? static_cast<size_t>(rowSamples) : 0);
  for (int32 y = 0; y < height && width > 0; ++y) {
    uint8* dst = bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow;
    uint8* buffer = Layout::kSamples == 1 ? dst : row.data();
    if (rowSamples > 0 && inA.read(buffer, 1, rowSamples) != rowSamples) {
      inA.parseError("%s: the file ends within its samples", Layout::kReadSig);
    }
    if (Layout::kSamples == 3) {
      for (int32 x = 0; x < width; ++x) {
        const uint8* s = row.data() + 3 * x;
        bitmapA.setPixel(x, y, (static_cast<uint32>(s[0]) << 16) | (static_cast<uint32>(s[1]) << 8) | s[2]);
      }
    }
  }
  return inA;
}

void writeHeader(esm_OutStream& outA, char magicA, const egr_Bitmap& bitmapA) {
  char header[64];
  snprintf(header, sizeof(header), "P%c\n#\n%d %d\n255\n", magicA, bitmapA.width, bitmapA.height);
  outA.write(header);
}

void writeBytes(esm_OutStream& outA, const uint8* bytesA, int64 countA, const char* sigA) {
  if (countA > 0 && outA._write(bytesA, countA) != countA) {
    throw ert_Error("%s: could not write %lli bytes", sigA, countA);
  }
}

[[noreturn]] void refuseType(const char* sigA, const char* fileA, int32 lineA, const char* messageA) {
  throw ert_Error("Function: %s\nFile    : %s\nLine    : %d\nMessage : %s\n", sigA, fileA, lineA, messageA);
}

}  // namespace

// ---- PGM -------------------------------------------------------------------

const ebs_ClassId& egr_Pgm::classId() const { return egr_classIdOf(egr_CID_Pgm); }

bool egr_Pgm::isBinaryPgm(esm_InStream& inA) const { return hasMagic<PgmLayout>(inA); }

int32 egr_Pgm::readNumber(esm_InStream& inA) const { return readHeaderNumber(inA); }

esm_InStream& egr_Pgm::read(esm_InStream& inA, egr_Bitmap& bitmapA) const {
  return readFile<PgmLayout>(inA, bitmapA);
}

esm_OutStream& egr_Pgm::write(esm_OutStream& outA, const egr_Bitmap& bitmapA) const {
  const char sig[] = "esm_OutStream& egr_Pgm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const";
  if (bitmapA.pixelType != egr_BYTE_GRAY) {
    refuseType("esm_OutStream& egr_Pgm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const:",
               "Kernel/common/src/Graphics/Pgm", 250, "ERROR.Attempting to write non-greyscale bitmap");
  }
  egr_checkStoredExtents(bitmapA.width, bitmapA.height, sig);
  writeHeader(outA, '5', bitmapA);
  for (int32 y = 0; y < bitmapA.height && bitmapA.width > 0; ++y) {
    writeBytes(outA, bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow, bitmapA.width, sig);
  }
  return outA;
}

// ---- PPM -------------------------------------------------------------------

const ebs_ClassId& egr_Ppm::classId() const { return egr_classIdOf(egr_CID_Ppm); }

bool egr_Ppm::isBinaryPpm(esm_InStream& inA) const { return hasMagic<PpmLayout>(inA); }

int32 egr_Ppm::readNumber(esm_InStream& inA) const { return readHeaderNumber(inA); }

esm_InStream& egr_Ppm::read(esm_InStream& inA, egr_Bitmap& bitmapA) const {
  return readFile<PpmLayout>(inA, bitmapA);
}

esm_OutStream& egr_Ppm::write(esm_OutStream& outA, const egr_Bitmap& bitmapA) const {
  const char sig[] = "esm_OutStream& egr_Ppm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const";
  if (bitmapA.pixelType != egr_LONG_RGB) {
    refuseType("esm_OutStream& egr_Ppm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const:",
               "Kernel/common/src/Graphics/Ppm", 249, "ERROR.Attempting to write improper bitmap");
  }
  if (bitmapA.alignmentExponent != 2) {
    throw ert_NotImplementedError("%s: Handling of alignment exponents != 2 not implemented", sig);
  }
  egr_checkStoredExtents(bitmapA.width, bitmapA.height, sig);
  writeHeader(outA, '6', bitmapA);
  std::vector<uint8> row(bitmapA.height > 0 ? static_cast<size_t>(bitmapA.width) * 3 : 0);
  for (int32 y = 0; y < bitmapA.height && bitmapA.width > 0; ++y) {
    for (int32 x = 0; x < bitmapA.width; ++x) {
      uint32 p = bitmapA.pixel(x, y);
      row[static_cast<size_t>(3 * x)] = static_cast<uint8>(p >> 16);
      row[static_cast<size_t>(3 * x + 1)] = static_cast<uint8>(p >> 8);
      row[static_cast<size_t>(3 * x + 2)] = static_cast<uint8>(p);
    }
    writeBytes(outA, row.data(), static_cast<int64>(row.size()), sig);
  }
  return outA;
}
