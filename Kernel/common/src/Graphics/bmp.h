// egr_Bmp: Windows bitmap files (uncompressed, 40-byte information header)
// for egr_Bitmap. Reads 1-, 4-, 8- and 24-bit files into egr_BYTE_GRAY (a
// 256-entry gray palette) or egr_LONG_RGB, bottom-up or top-down (negative
// height), honouring the pixel offset and the colours-used count; writes gray
// bitmaps as 8-bit files with a gray ramp and the other colour types as 24-bit
// files. Files are outside input: every header problem, unsupported depth and
// short pixel block raises ert_Error before the bitmap is sized or while it is
// filled, rather than a warning after which the read returns normally (the
// caller would take a file that was never read for a picture, or a bitmap of
// unfilled pixels for its content); palette indices beyond the palette give
// 0. The writers refuse a bit mask once the headers (and the 8-bit palette)
// are out, the stream keeping them. One instance serves one file.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_BMP_H_
#define KERNEL_COMMON_SRC_GRAPHICS_BMP_H_

#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Graphics/bitmap.h"

class egr_Bmp {
 public:
  egr_Bmp();
  virtual ~egr_Bmp();
  virtual const ebs_ClassId& classId() const;

  void read(esm_InStream& inA, egr_Bitmap& bitmapA);
  esm_InStream& read24Bit(esm_InStream& inA, egr_Bitmap& bitmapA);
  esm_InStream& read8Bit(esm_InStream& inA, egr_Bitmap& bitmapA);
  void readFileHeader(esm_InStream& inA);
  void readInfoHeader(esm_InStream& inA);
  esm_InStream& readPalette(esm_InStream& inA, int32 countA);
  bool isGrayPalette() const;

  esm_OutStream& write(esm_OutStream& outA, const egr_Bitmap& bitmapA);
  esm_OutStream& write8Bit(esm_OutStream& outA, const egr_Bitmap& bitmapA);
  esm_OutStream& write24Bit(esm_OutStream& outA, const egr_Bitmap& bitmapA);
  void writeFileHeader(esm_OutStream& outA);
  void writeInfoHeader(esm_OutStream& outA);

  uint16 type;
  uint32 fileSize;
  uint16 reserved1;
  uint16 reserved2;
  uint32 pixelOffset;
  uint32 headerSize;
  int32 width;
  int32 height;
  uint16 planes;
  uint16 bitsPerPixel;
  uint32 compression;
  uint32 imageSize;
  int32 xPixelsPerMeter;
  int32 yPixelsPerMeter;
  uint32 colorsUsed;
  uint32 importantColors;
  ert_TmplArr<uint32> palette;  // 0x00RRGGBB per entry

 private:
  // Reads one file row of rowBytesA bytes (padding included) into bufferA;
  // a stream that ends first raises.
  void readRow(esm_InStream& inA, uint8* bufferA, int32 rowBytesA, const char* sigA);
  // The bitmap row (of rowsA) that file row fileRowA fills.
  int32 bitmapRow(int32 fileRowA, int32 rowsA) const;
  uint32 colorOf(uint32 indexA) const;
};

#endif  // KERNEL_COMMON_SRC_GRAPHICS_BMP_H_
