/*
 * Decodes a TIFF stream into an egr_Bitmap and encodes one back, without seeking to the picture's
 * data. Reading loads the bytes before the directory, the entries and the bytes after it in a
 * single forward pass, then parses the entries in stored order against those two memory copies.
 * memSeek and readFromMemory translate file offsets into positions in the copies, sharing
 * memoryPosition as a cursor. Entries talk to each other through members, so sizes must precede
 * the photometric entry, which must precede the strip offsets and the samples. Writing emits
 * header, directory and samples in one pass, with every offset computed beforehand from fixed
 * sizes.
 */
#include "Kernel/common/src/Graphics/tiff.h"

#include <cstring>
#include <vector>

#include "Kernel/common/src/Graphics/bitmap_internal.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

namespace {

const char kReadSig[] = "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA )";
const char kMemSeekSig[] = "void egr_Tiff::memSeek( int32 offsetA )";
const char kMemReadSig[] = "void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA )";

const uint16 kImageWidth = 256;
const uint16 kImageLength = 257;
const uint16 kBitsPerSample = 258;
const uint16 kCompression = 259;
const uint16 kPhotometric = 262;
const uint16 kStripOffsets = 273;
const uint16 kSamplesPerPixel = 277;
const uint16 kRowsPerStrip = 278;
const uint16 kStripByteCounts = 279;
const uint16 kPlanarConfiguration = 284;
const uint16 kColorMap = 320;
const uint16 kDataEnd = 37502;

// The shift works on a promoted int, so the cast is what drops the bits above 16: 0x1234 becomes
// 0x3412.
uint16 reversed16(uint16 vA) { return static_cast<uint16>((vA >> 8) | (vA << 8)); }
uint32 reversed32(uint32 vA) {
  return (vA >> 24) | ((vA >> 8) & 0xFF00) | ((vA << 8) & 0xFF0000) | (vA << 24);
}

// A count of zero reads nothing, so callers may pass an empty region with no buffer behind it.
// whatA names the part of the file in the message.
void readRaw(esm_InStream& inA, void* bufferA, int64 bytesA, const char* whatA) {
  if (bytesA > 0 && inA.read(bufferA, 1, bytesA) != bytesA) {
    inA.parseError("%s: the file ends within its %s", kReadSig, whatA);
  }
}

}  // namespace

// The offsets describe the gray file the writer lays out: 8 header bytes, 2 for the count, 9
// entries of 12 and 4 for the next directory give 8 + 2 + 108 + 4 = 122. Changing the number of
// entries written means changing entryCount and dataOffset together. bitsPerSample and compression
// serve both ways: the writer stores them and the reader refuses files that differ.
egr_Tiff::egr_Tiff()
    : swap(false),
      palette(false),
      directoryOffset(8),
      entryCount(9),
      bitsPerSample(8),
      compression(1),
      dataOffset(122),
      nextDirectory(0),
      width(0),
      height(0),
      preStart(8),
      postStart(0),
      memoryPosition(0),
      rowsPerStrip(0xFFFFFFFFu),
      magic(42),
      streamSize(0),
      bitmapCreated(false),
      stripOffsetsSeen(false) {}

egr_Tiff::~egr_Tiff() {}

const ebs_ClassId& egr_Tiff::classId() const { return egr_classIdOf(egr_CID_Tiff); }

uint16 egr_Tiff::swapShort(uint16 valueA) const { return swap ? reversed16(valueA) : valueA; }
uint32 egr_Tiff::swapLong(uint32 valueA) const { return swap ? reversed32(valueA) : valueA; }

// The value field holds a SHORT in its first two bytes in file order.
uint16 egr_Tiff::shortValue(uint32 valueA) const {
  // readEntry has already swapped the field as 32 bits, which moves a big-endian SHORT into the
  // upper half. The value 8 stored as 00 08 00 00 arrives as 0x00080000 and is shifted down to 8;
  // stored little-endian as 08 00 00 00 it arrives as 8 and is masked.
  return static_cast<uint16>(swap ? valueA >> 16 : valueA & 0xFFFF);
}

int32 egr_Tiff::getTypeLength(egr_TiffType typeA) const {
  switch (typeA) {
    case egr_TIFF_BYTE:
    case egr_TIFF_ASCII:
    case egr_TIFF_SBYTE:
    case egr_TIFF_UNDEFINED:
      return 1;
    case egr_TIFF_SHORT:
    case egr_TIFF_SSHORT:
      return 2;
    case egr_TIFF_LONG:
    case egr_TIFF_SLONG:
    case egr_TIFF_FLOAT:
      return 4;
    case egr_TIFF_RATIONAL:
    case egr_TIFF_SRATIONAL:
    case egr_TIFF_DOUBLE:
      return 8;
    default:
      throw ert_Error(
          "int32 egr_Tiff::getTypeLength( egr_TiffType typeA ): unhandled data type (%d) detected, detected type "
          "length may be wrong",
          static_cast<int>(typeA));
  }
}

// ---- reading ---------------------------------------------------------------

uint32 egr_Tiff::readHeader(esm_InStream& inA) {
  uint8 header[8];
  if (inA.read(header, 1, 8) != 8 || (header[0] != 'I' && header[0] != 'M')) {
    throw ert_Error("egr_Tiff::readHeader: wrong magic number, file is not in TIFF format");
  }
  // Must be set before any swapShort or swapLong call, starting with the test for 42 just below.
  swap = header[0] == 'M';
  if (swapShort(egr_load16(header + 2)) != 42) {
    throw ert_Error("egr_Tiff::readHeader: wrong magic number, file is not in TIFF format");
  }
  // The result is the directory's offset, counted from the header's first byte.
  return swapLong(egr_load32(header + 4));
}

// The value is swapped as a LONG whatever its type, so a SHORT has to be taken out of it with
// shortValue.
void egr_Tiff::readEntry(esm_InStream& inA, egr_TiffEntry& entryA) {
  uint8 raw[12];
  readRaw(inA, raw, 12, "directory");
  entryA.tag = swapShort(egr_load16(raw));
  entryA.type = swapShort(egr_load16(raw + 2));
  entryA.count = swapLong(egr_load32(raw + 4));
  entryA.value = swapLong(egr_load32(raw + 8));
}

// Needs the entries to be loaded. The first matching entry wins and its value is returned as the
// file states it; the caller clamps it.
int64 egr_Tiff::dataEnd(esm_InStream& inA) {
  (void)inA;
  for (int32 i = 0; i < entries.size(); ++i) {
    if (entries[i].tag == kDataEnd) return entries[i].value;
  }
  return streamSize;
}

void egr_Tiff::read(esm_InStream& inA, egr_Bitmap& bitmapA) {
  // parseEntry builds these members up entry by entry, and readStrips relies on the two flags
  // starting out false to notice samples that come too early.
  bitmapCreated = false;
  stripOffsetsSeen = false;
  palette = false;
  // Stands when the file has no rows-per-strip entry: the first strip then takes all rows.
  rowsPerStrip = 0xFFFFFFFFu;
  width = height = 0;
  int64 start = inA.tell();
  uint32 d = readHeader(inA);
  int64 left = inA.remaining();
  // A negative count means the stream cannot tell what remains, so the distance to its end is
  // measured by seeking there and back.
  if (left < 0) {
    int64 here = inA.tell();
    inA.seek(0, 2);
    left = inA.tell() - here;
    inA.seek(here, 0);
  }
  // The 8 header bytes are already consumed and must be counted, since file offsets start at the
  // header.
  streamSize = 8 + left;
  (void)start;
  // An offset below 8 would point into the header, which has already been read. An offset equal to
  // the stream size passes here, and the read of the entry count then finds no bytes.
  if (d < 8 || d > streamSize) {
    throw ert_Error("%s: directory offset %u lies outside the file (8...%lli)", kReadSig, d, streamSize);
  }

  // The copy is sized with an int32, so the length is tested before the cast.
  if (int64{d} - 8 > INT32_MAX) throw ert_RangeError("%s: directory offset %u out of range", kReadSig, d);
  preStart = 8;
  preData.size(static_cast<int32>(d - 8));
  readRaw(inA, preData.data, d - 8, "data before the directory");

  uint8 raw[4];
  readRaw(inA, raw, 2, "directory");
  uint16 n = swapShort(egr_load16(raw));
  // 12 bytes an entry and 4 for the next directory's offset, 112 bytes for 9 entries.
  egr_checkStreamBytes(inA, int64{12} * n + 4, kReadSig);
  entries.size(n);
  for (int32 i = 0; i < n; ++i) readEntry(inA, entries[i]);
  readRaw(inA, raw, 4, "directory");
  uint32 next = swapLong(egr_load32(raw));
  if (next != 0) {
    throw ert_Error("%s: stream contains more than one image file directory (%d) and is most probably messed up",
                    kReadSig, static_cast<int>(next));
  }

  // First offset past the directory; with d = 8 and 9 entries it is 122. The directory's own
  // bytes, from d up to here, are in neither copy, so an offset into them is refused.
  postStart = int64{d} + 2 + int64{12} * n + 4;
  // The stated end of the data never reaches beyond the stream, nor before
  // the bytes after the directory.
  int64 end = dataEnd(inA);
  // Bytes past a stated end that lies within the stream are left unread.
  if (end > streamSize) end = streamSize;
  // The copy after the directory is then empty, and only offsets before the directory resolve.
  if (end < postStart) end = postStart;
  if (end - postStart > INT32_MAX) throw ert_RangeError("%s: %lli bytes after the directory", kReadSig, end - postStart);
  postData.size(static_cast<int32>(end - postStart));
  readRaw(inA, postData.data, end - postStart, "data after the directory");

  // Entries whose absence would leave the bitmap unmade or unfilled, and
  // sample layouts the strip walk cannot read. Without bits per sample the
  // samples are read as the 8 bits they always are.
  for (uint16 required : {kPhotometric, kStripOffsets, kStripByteCounts}) {
    bool found = false;
    for (int32 i = 0; i < entries.size() && !found; ++i) found = entries[i].tag == required;
    if (!found) throw ert_Error("%s: the directory has no entry %d", kReadSig, static_cast<int>(required));
  }
  // Each of these entries does work of the picture's size (makes and clears
  // the bitmap, reads the strip offsets or all the samples) every time it
  // appears: a 1 MB picture whose directory repeated its strip byte counts
  // 65,000 times took seconds to read, a larger one minutes. A directory
  // names each once.
  for (uint16 once : {kPhotometric, kStripOffsets, kStripByteCounts, kColorMap}) {
    int32 seen = 0;
    for (int32 i = 0; i < entries.size(); ++i) seen += entries[i].tag == once ? 1 : 0;
    if (seen > 1) throw ert_Error("%s: the directory has entry %d more than once", kReadSig, static_cast<int>(once));
  }
  for (int32 i = 0; i < entries.size(); ++i) {
    const egr_TiffEntry& e = entries[i];
    // These counts may be stored as SHORT or LONG, and a SHORT must be taken from its half of the
    // field before comparing.
    uint32 v = e.type == egr_TIFF_SHORT ? shortValue(e.value) : e.value;
    if (e.tag == kSamplesPerPixel && v != 1 && v != 3) {
      throw ert_Error("egr_Tiff::parseEntry: %u samples per pixel are not supported", v);
    }
    // Configuration 1 keeps the samples of a pixel side by side, which is how readStrips takes
    // three bytes a pixel.
    if (e.tag == kPlanarConfiguration && v != 1) {
      throw ert_Error("egr_Tiff::parseEntry: planar configuration %u is not supported", v);
    }
  }
  parseEntries(bitmapA);
  // The samples are in the bitmap by now, so nothing needs the copies any more.
  freeMemory();
}

void egr_Tiff::parseEntries(egr_Bitmap& bitmapA) {
  // Stored order matters. TIFF sorts a directory by ascending tag, which puts size (256, 257),
  // photometric (262), strip offsets (273), rows per strip (278), byte counts (279) and color map
  // (320) in the order their cases depend on.
  for (int32 i = 0; i < entries.size(); ++i) parseEntry(entries[i], bitmapA);
}

// Unknown tags are ignored, and unusable values throw; the result is true whenever the call
// returns.
bool egr_Tiff::parseEntry(const egr_TiffEntry& entryA, egr_Bitmap& bitmapA) {
  uint32 value = entryA.value;
  uint32 shortOrLong = entryA.type == egr_TIFF_SHORT ? shortValue(value) : value;
  switch (entryA.tag) {
    case kImageWidth:
      width = static_cast<int32>(shortOrLong);
      break;
    case kImageLength:
      height = static_cast<int32>(shortOrLong);
      break;
    case kBitsPerSample:
      if (entryA.count == 1) {
        if (shortValue(value) != bitsPerSample) {
          throw ert_Error("egr_Tiff::parseEntry: image has different color depth, %d != %d",
                          static_cast<int>(shortValue(value)), static_cast<int>(bitsPerSample));
        }
      } else if (entryA.count == 3) {
        // Three SHORTs take 6 bytes and do not fit the 4-byte field, so the value is an offset to
        // them. With a count of 1 the number sits in the field itself.
        memSeek(value);
        for (int32 k = 0; k < 3; ++k) {
          uint16 bits = memoryShort();
          if (bits != bitsPerSample) {
            throw ert_Error("egr_Tiff::parseEntry: different color depth in components of 24-bit bitmap, component: "
                            "%d has color depth: %d instead of %d",
                            k, static_cast<int>(bits), static_cast<int>(bitsPerSample));
          }
        }
      } else {
        throw ert_Error("egr_Tiff::parseEntry: unhandled number of bits per sample entries (%d)",
                        static_cast<int>(entryA.count));
      }
      break;
    case kCompression:
      if (shortValue(value) != compression) {
        throw ert_Error("egr_Tiff::parseEntry: image is compressed using compression type %d",
                        static_cast<int>(shortValue(value)));
      }
      break;
    case kPhotometric: {
      uint16 kind = shortValue(value);
      // 1 is gray with 0 as black, 2 is RGB and 3 is palette color.
      if (kind < 1 || kind > 3) {
        throw ert_Error("egr_Tiff::parseEntry: TIFF photometric interpretation type (%d) not implemented",
                        static_cast<int>(kind));
      }
      // Decides which later entry triggers the decoding: the strip byte counts for gray and RGB,
      // the color map for a palette picture.
      palette = kind == 3;
      // Palette pictures are expanded to RGB pixels, although the file holds one index byte a
      // pixel.
      egr_PixelType type = kind == 1 ? egr_BYTE_GRAY : egr_LONG_RGB;
      egr_Bitmap::layoutBytes(type, width, height, 2, kReadSig);
      egr_checkStoredExtents(width, height, kReadSig);
      // The samples come from the copies: a size they cannot hold is refused
      // before anything is allocated.
      int64 samples = static_cast<int64>(width) * height * (kind == 2 ? 3 : 1);
      // A 100 x 50 picture needs 15000 bytes as RGB but 5000 as gray or palette.
      if (samples > int64{preData.size()} + postData.size()) {
        throw ert_Error("%s: an image of %d x %d pixels needs more samples than the file's %d bytes hold", kReadSig,
                        width, height, preData.size() + postData.size());
      }
      bitmapA.create(type, width, height, 2);
      // Row padding zeroed, as the PNM reader does and for the same reason.
      if (bitmapA.size() > 0) memset(bitmapA.data, 0, static_cast<size_t>(bitmapA.size()));
      bitmapCreated = true;
      break;
    }
    case kStripOffsets:
      if (entryA.type != egr_TIFF_LONG) {
        throw ert_Error("parseEntry: only LONG is supported for strip offset array, type was %d",
                        static_cast<int>(entryA.type));
      }
      // The extra 4 allow for a single offset, which lies in the entry itself and not in the
      // copies. The limit also keeps the count within int32 for the cast below, as both copies are
      // sized by an int32.
      if (int64{entryA.count} * 4 > int64{preData.size()} + postData.size() + 4) {
        throw ert_Error("egr_Tiff::parseEntry: %u strip offsets exceed the file's data", entryA.count);
      }
      stripOffsets.size(static_cast<int32>(entryA.count));
      if (entryA.count == 1) {
        // One LONG fits the field, so the value is the strip's offset itself; several are stored
        // elsewhere and the value points to them.
        stripOffsets[0] = static_cast<int32>(value);
      } else if (entryA.count > 1) {
        memSeek(value);
        for (int32 i = 0; i < stripOffsets.size(); ++i) stripOffsets[i] = static_cast<int32>(memoryLong());
      }
      stripOffsetsSeen = true;
      break;
    case kRowsPerStrip:
      rowsPerStrip = shortOrLong;
      break;
    case kStripByteCounts:
      // The counts themselves are not used, since strip sizes follow from the width and the rows
      // per strip. A palette picture waits for its color map, whose tag comes later.
      if (!palette) readStrips(bitmapA, nullptr);
      break;
    case kColorMap: {
      if (!palette) throw ert_Error("egr_Tiff::parseEntry: colormap without correct photometric interpretation");
      // 256 entries for each of red, green and blue.
      if (entryA.count != 768) {
        throw ert_Error("egr_Tiff::parseEntry: wrong number of palette entries (%d)", static_cast<int>(entryA.count));
      }
      ert_TmplArr<uint32> colors;
      colors.size(256);
      // Sets the cursor that readColorMap reads from.
      memSeek(value);
      readColorMap(colors);
      readStrips(bitmapA, &colors);
      break;
    }
    default:
      break;
  }
  return true;
}

// Fills the bitmap from the top, strip after strip. paletteA is null for gray and RGB samples;
// otherwise each sample is an index into it.
void egr_Tiff::readStrips(egr_Bitmap& bitmapA, const ert_TmplArr<uint32>* paletteA) {
  if (!bitmapCreated) {
    throw ert_Error("egr_Tiff::parseEntry: samples precede the photometric interpretation that sizes the bitmap");
  }
  if (!stripOffsetsSeen) throw ert_Error("egr_Tiff::parseEntry: samples precede the strip offsets");
  bool gray = bitmapA.pixelType == egr_BYTE_GRAY;
  if (bitmapA.width == 0 || bitmapA.height == 0) return;  // no samples to read, whatever the other side
  // Checked only where rows are to be read: the writer stores the height as
  // the rows per strip, so a picture of no rows has 0 and reads back.
  if (rowsPerStrip == 0) throw ert_Error("egr_Tiff::parseEntry: rows per strip is 0");
  if (!gray && bitmapA.pixelType != egr_LONG_RGB) {
    throw ert_Error("egr_Tiff::parseEntry: used pixel type '%s' is not supported",
                    egr_string(bitmapA.pixelType).cStr());
  }
  // Bytes of one row in the file, without padding: a width of 5 gives 15 for RGB and 5 for gray or
  // palette.
  int64 rowBytes = static_cast<int64>(bitmapA.width) * (gray || paletteA != nullptr ? 1 : 3);
  std::vector<uint8> row(static_cast<size_t>(rowBytes));
  int32 y = 0;
  // Strips left over once the last row is filled are ignored.
  for (int32 s = 0; s < stripOffsets.size() && y < bitmapA.height; ++s) {
    memSeek(stripOffsets[s]);
    uint32 rowsLeft = static_cast<uint32>(bitmapA.height - y);
    // The last strip may be short: 10 rows at 4 per strip are read as 4, 4 and 2. Comparing as
    // unsigned keeps the default 0xFFFFFFFF from turning into a negative number.
    uint32 rows = rowsLeft < rowsPerStrip ? rowsLeft : rowsPerStrip;
    for (uint32 r = 0; r < rows; ++r, ++y) {
      uint8* dst = bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow;
      // Gray samples match the bitmap's bytes and go straight into the row; only rowBytes are
      // written, so the zeroed padding stays.
      if (gray) {
        readFromMemory(reinterpret_cast<char*>(dst), rowBytes);
        continue;
      }
      readFromMemory(reinterpret_cast<char*>(row.data()), rowBytes);
      for (int32 x = 0; x < bitmapA.width; ++x) {
        uint32 p;
        if (paletteA != nullptr) {
          // An 8-bit index cannot exceed 255, and the table always has 256 colors.
          p = (*paletteA)[row[static_cast<size_t>(x)]];
        } else {
          const uint8* c = row.data() + 3 * x;
          // Red goes into the high byte: samples 255, 128, 0 give 0xFF8000.
          p = (static_cast<uint32>(c[0]) << 16) | (static_cast<uint32>(c[1]) << 8) | c[2];
        }
        bitmapA.setPixel(x, y, p);
      }
    }
  }
  // Two strips of 4 rows hold only 8 of 10 rows; the bitmap would otherwise keep zeroed rows at
  // its end.
  if (y < bitmapA.height) {
    throw ert_Error("egr_Tiff::parseEntry: %d strips of %u rows hold %d of the image's %d rows", stripOffsets.size(),
                    rowsPerStrip, y, bitmapA.height);
  }
}

// The caller must have placed the cursor on the table. It holds all 256 reds, then all greens,
// then all blues, so the three planes are collected before any color can be put together.
void egr_Tiff::readColorMap(ert_TmplArr<uint32>& paletteA) {
  uint16 planes[3][256];
  for (int32 c = 0; c < 3; ++c) {
    for (int32 i = 0; i < 256; ++i) planes[c][i] = memoryShort();
  }
  for (int32 i = 0; i < 256 && i < paletteA.size(); ++i) {
    // Components are 16 bits wide and only the high byte is kept: red 0xFFFF, green 0x8000 and
    // blue 0 become 0xFF8000.
    paletteA[i] = (static_cast<uint32>(planes[0][i] >> 8) << 16) | (static_cast<uint32>(planes[1][i] >> 8) << 8) |
                  static_cast<uint32>(planes[2][i] >> 8);
  }
}

// Advances the cursor by 2, so repeated calls walk through an array after a single memSeek.
uint16 egr_Tiff::memoryShort() {
  uint8 raw[2];
  readFromMemory(reinterpret_cast<char*>(raw), 2);
  return swapShort(egr_load16(raw));
}

uint32 egr_Tiff::memoryLong() {
  uint8 raw[4];
  readFromMemory(reinterpret_cast<char*>(raw), 4);
  return swapLong(egr_load32(raw));
}

// Takes an offset in the file, not an index into a copy. Offsets inside the directory or past the
// copied data throw here. One below preStart gives a negative r and passes, to be refused by
// readFromMemory, which finds it in neither region.
void egr_Tiff::memSeek(int64 offsetA) {
  if (offsetA < postStart) {
    int64 r = offsetA - preStart;
    if (r >= preData.size()) {
      throw ert_Error("%s: offset points to unresolvable position:\n    offset                 = %lld\n    start of "
                      "pre IFD data  = %lld\n    size of pre IFD data   = %d\n    start of post IFD data = %lld",
                      kMemSeekSig, offsetA, preStart, preData.size(), postStart);
    }
  } else if (offsetA - postStart >= postData.size()) {
    throw ert_Error("%s: offset points to unresolvable position:\n    offset                 = %lld\n    start of post "
                    "IFD data = %lld\n    size of post IFD data  = %d\n",
                    kMemSeekSig, offsetA, postStart, postData.size());
  }
  memoryPosition = offsetA;
}

void egr_Tiff::readFromMemory(char* bufferA, int64 numberOfBytesA) {
  if (numberOfBytesA <= 0) return;
  // Both ends are inclusive, so an empty copy ends one before its start and contains no position.
  int64 preEnd = preStart + preData.size() - 1;
  int64 postEnd = postStart + postData.size() - 1;
  int64 first = memoryPosition;
  int64 last = first + numberOfBytesA - 1;
  bool inPre = first >= preStart && first <= preEnd;
  bool inPost = first >= postStart && first <= postEnd;
  if (!inPre && !inPost) {
    throw ert_Error("%s: pointer is not resolvable: \n    dataPtr                = %lld\n    start of pre IFD data  = "
                    "%lld\n    end of pre IFD data   = %lld\n    start of post IFD data = %lld\n    end of post IFD "
                    "data  = %lld",
                    kMemReadSig, first, preStart, preEnd, postStart, postEnd);
  }
  // A read must stay within the region it starts in; it cannot run across the directory from one
  // copy into the other.
  if ((inPre && last > preEnd) || (inPost && last > postEnd)) {
    throw ert_Error("%s: end of data region is not resolvable: \n    endPtr                 = %lld\n    start of pre "
                    "IFD data  = %lld\n    end of pre IFD data   = %lld\n    start of post IFD data = %lld\n    end of "
                    "post IFD data  = %lld",
                    kMemReadSig, last, preStart, preEnd, postStart, postEnd);
  }
  // The regions never overlap, as the directory lies between them, so inPre alone selects the
  // copy.
  const uint8* source = inPre ? preData.data + (first - preStart) : postData.data + (first - postStart);
  memcpy(bufferA, source, static_cast<size_t>(numberOfBytesA));
  memoryPosition += numberOfBytesA;
}

void egr_Tiff::freeMemory() {
  preData.free();
  postData.free();
  entries.free();
}

// ---- writing ---------------------------------------------------------------

void egr_Tiff::writeEntry(esm_OutStream& outA, uint16 tagA, uint16 typeA, uint32 countA, uint32 valueA) {
  // The argument types set the stored widths: 2 + 2 + 4 + 4 = 12 bytes, the entry size the offsets
  // are computed with. In a little-endian file a SHORT passed as uint32 lands in the first two
  // bytes of the field, where it belongs.
  outA.write(tagA);
  outA.write(typeA);
  outA.write(countA);
  outA.write(valueA);
}

esm_OutStream& egr_Tiff::write(esm_OutStream& outA, const egr_Bitmap& bitmapA, bool lzwA) {
  if (lzwA) {
    throw ert_NotImplementedError(
        "egr_Tiff::write( esm_OutStream&, const egr_Bitmap&, bool ): lzw compression is not implemented");
  }
  egr_checkStoredExtents(bitmapA.width, bitmapA.height,
                         "esm_OutStream& egr_Tiff::write( esm_OutStream& outA, const egr_Bitmap& bitmapA, bool lzwA )");
  outA.write("II");
  outA.write(magic);
  outA.write(static_cast<int32>(directoryOffset));
  // Other pixel types are refused once the header is out; the stream keeps it.
  bool gray = bitmapA.pixelType == egr_BYTE_GRAY;
  if (!gray && bitmapA.pixelType != egr_LONG_RGB) {
    throw ert_NotImplementedError("egr_Tiff::write: pixel type '%s' not implemented",
                                  egr_string(bitmapA.pixelType).cStr());
  }
  uint32 w = static_cast<uint32>(bitmapA.width);
  uint32 h = static_cast<uint32>(bitmapA.height);
  uint32 samples = w * h * (gray ? 1 : 3);
  // RGB adds one entry, the samples per pixel.
  uint16 count = static_cast<uint16>(gray ? entryCount : entryCount + 1);
  // That entry moves the samples 12 bytes back, from 122 to 134.
  uint32 start = gray ? dataOffset : dataOffset + 12;
  outA.write(count);
  // The entries go out in ascending tag order, as TIFF requires and as the reader's dependencies
  // between entries need. Their number must equal the count just written.
  writeEntry(outA, kImageWidth, egr_TIFF_LONG, 1, w);
  writeEntry(outA, kImageLength, egr_TIFF_LONG, 1, h);
  // For RGB the value is the offset of three SHORTs stored behind the samples: a 10 x 10 picture
  // has 300 sample bytes from 134 on, which puts them at 434.
  writeEntry(outA, kBitsPerSample, egr_TIFF_SHORT, gray ? 1 : 3, gray ? bitsPerSample : start + samples);
  writeEntry(outA, kCompression, egr_TIFF_SHORT, 1, compression);
  writeEntry(outA, kPhotometric, egr_TIFF_SHORT, 1, gray ? 1 : 2);
  writeEntry(outA, kStripOffsets, egr_TIFF_LONG, 1, start);
  if (!gray) writeEntry(outA, kSamplesPerPixel, egr_TIFF_SHORT, 1, 3);
  // The whole picture is one strip, so the single offset above fits its entry.
  writeEntry(outA, kRowsPerStrip, egr_TIFF_LONG, 1, h);
  writeEntry(outA, kStripByteCounts, egr_TIFF_LONG, 1, samples);
  // The 6 bytes are the three SHORTs behind RGB samples; the 10 x 10 RGB picture ends at 440.
  writeEntry(outA, kDataEnd, egr_TIFF_LONG, 1, start + samples + (gray ? 0 : 6));
  // Zero marks the last directory; the reader refuses anything else.
  outA.write(nextDirectory);
  std::vector<uint8> row(h > 0 ? static_cast<size_t>(w) * (gray ? 1 : 3) : 0);
  for (int32 y = 0; y < bitmapA.height && bitmapA.width > 0; ++y) {
    // Rows are found through bytesPerRow but written without their padding, since the offsets in
    // the directory count bare samples.
    const uint8* src = bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow;
    if (gray) {
      memcpy(row.data(), src, row.size());
    } else {
      for (int32 x = 0; x < bitmapA.width; ++x) {
        uint8 r, g, b, a;
        // Fixes the byte order in the file as red, green, blue however the pixel is packed; the
        // fourth component is not stored.
        egr_decompose(egr_LONG_RGB, bitmapA.pixel(x, y), r, g, b, a);
        row[static_cast<size_t>(3 * x)] = r;
        row[static_cast<size_t>(3 * x + 1)] = g;
        row[static_cast<size_t>(3 * x + 2)] = b;
      }
    }
    if (!row.empty() && outA._write(row.data(), static_cast<int64>(row.size())) != static_cast<int64>(row.size())) {
      throw ert_Error("egr_Tiff::write: could not write %i bytes", static_cast<int>(row.size()));
    }
  }
  // These are the SHORTs the bits-per-sample entry points to, so they must directly follow the
  // last sample.
  if (!gray) {
    for (int32 k = 0; k < 3; ++k) outA.write(bitsPerSample);
  }
  return outA;
}
