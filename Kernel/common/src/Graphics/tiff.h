// egr_Tiff: uncompressed TIFF files for egr_Bitmap: one directory, 8-bit gray,
// 8-bit palette or 24-bit RGB, either byte order, read strictly forwards into
// two memory copies (the bytes before and after the directory) from which
// values and strips are served. Written little-endian with the directory at
// offset 8, one strip, and a private entry (tag 37502) holding the end of the
// data. Files are outside input: the directory offset must lie in the stream,
// the end of data is capped by the stream's size, every count and offset is
// checked in 64 bits against the copies, and missing or unusable entries
// (258, 262, 273, 279, rows per strip 0, too few strips, samples per pixel
// other than 1 or 3, planar configuration other than 1) are ert_Error. The
// writer refuses other pixel types after the 8 header bytes. One file an
// instance.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_TIFF_H_
#define KERNEL_COMMON_SRC_GRAPHICS_TIFF_H_

#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Graphics/bitmap.h"

enum egr_TiffType : int32 {
  egr_TIFF_BYTE = 1,
  egr_TIFF_ASCII = 2,
  egr_TIFF_SHORT = 3,
  egr_TIFF_LONG = 4,
  egr_TIFF_RATIONAL = 5,
  egr_TIFF_SBYTE = 6,
  egr_TIFF_UNDEFINED = 7,
  egr_TIFF_SSHORT = 8,
  egr_TIFF_SLONG = 9,
  egr_TIFF_SRATIONAL = 10,
  egr_TIFF_FLOAT = 11,
  egr_TIFF_DOUBLE = 12,
};

struct egr_TiffEntry {
  uint16 tag;
  uint16 type;
  uint32 count;
  uint32 value;
};

class egr_Tiff {
 public:
  egr_Tiff();
  virtual ~egr_Tiff();
  virtual const ebs_ClassId& classId() const;

  void read(esm_InStream& inA, egr_Bitmap& bitmapA);
  esm_OutStream& write(esm_OutStream& outA, const egr_Bitmap& bitmapA, bool lzwA);

  uint32 readHeader(esm_InStream& inA);
  void readEntry(esm_InStream& inA, egr_TiffEntry& entryA);
  bool parseEntry(const egr_TiffEntry& entryA, egr_Bitmap& bitmapA);
  void parseEntries(egr_Bitmap& bitmapA);
  void memSeek(int64 offsetA);
  void readFromMemory(char* bufferA, int64 numberOfBytesA);
  void readColorMap(ert_TmplArr<uint32>& paletteA);
  int32 getTypeLength(egr_TiffType typeA) const;
  uint16 shortValue(uint32 valueA) const;
  uint16 swapShort(uint16 valueA) const;
  uint32 swapLong(uint32 valueA) const;
  void writeEntry(esm_OutStream& outA, uint16 tagA, uint16 typeA, uint32 countA, uint32 valueA);
  int64 dataEnd(esm_InStream& inA);
  void freeMemory();

  bool swap;
  bool palette;
  uint32 directoryOffset;
  uint16 entryCount;
  uint16 bitsPerSample;
  uint16 compression;
  uint32 dataOffset;
  uint32 nextDirectory;
  int32 width;
  int32 height;
  ebs_ByteArr preData;
  ebs_ByteArr postData;
  int64 preStart;
  int64 postStart;
  ert_TmplArr<egr_TiffEntry> entries;
  int64 memoryPosition;  // a file offset
  // File offsets as the file's 32 bits: one of 2^31 or more reads as
  // negative and is refused by the memory reads like any other stray offset.
  ebs_IntArr stripOffsets;
  uint32 rowsPerStrip;
  uint16 magic;

 private:
  void readStrips(egr_Bitmap& bitmapA, const ert_TmplArr<uint32>* paletteA);
  uint16 memoryShort();
  uint32 memoryLong();

  int64 streamSize;          // bytes from the file's first byte to the end of the stream
  bool bitmapCreated;        // the photometric entry sized the bitmap
  bool stripOffsetsSeen;
};

#endif  // KERNEL_COMMON_SRC_GRAPHICS_TIFF_H_
