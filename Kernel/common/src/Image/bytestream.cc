// The byte image's stream forms (object forms, picture files through a
// bitmap, the 4x4-patch block code) and its bitmap exchange and painting.
#include <algorithm>
#include <cstring>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/preimage.h"

namespace {

const char* const kReadSig = "esm_InStream& eim_ByteImage::read( esm_InStream& inA )";
const char* const kReadCompressedSig = "esm_InStream& eim_ByteImage::readCompressed( esm_InStream& inA )";

// Picture files the image writes through a gray bitmap; PPM (16) is read
// through a bitmap but written as P6 by the bitmap's own colour path.
bool writesPicture(esm_IOType typeA) { return typeA >= esm_IO_TIFF && typeA <= esm_IO_PPM; }
bool readsPicture(esm_IOType typeA) { return typeA >= esm_IO_TIFF && typeA <= esm_IO_PPM; }

int32 bitLength(int32 rangeA) {
  int32 bits = 0;
  while (rangeA > 0) {
    ++bits;
    rangeA >>= 1;
  }
  return bits;
}

}  // namespace

esm_OutStream& eim_ByteImage::write(esm_OutStream& outA) const {
  if (writesPicture(outA.ioType())) {
    // A PPM file holds colour: the gray value goes to all three channels.
    // The object form written into a PPM stream could never be read back
    // (read takes every PPM stream as a picture), so the image would be lost.
    egr_Bitmap bitmap;
    bitmap.create(outA.ioType() == esm_IO_PPM ? egr_LONG_RGB : egr_BYTE_GRAY, widthE, heightE,
                  bitmap.alignmentExponent);
    convertTo(bitmap);
    bitmap.write(outA);
    return outA;
  }
  eim_Image::write(outA);
  // The old binary form of io type 4 keeps the version in 16 bits, and that
  // is how read takes it there: written as an int32 the image could never be
  // read back (a data carrier's memory block is such a stream).
  if (outA.ioType() == esm_IO_OLD_BINARY2) {
    outA.write(static_cast<int16>(101));
  } else {
    ebs_writeVersion(outA, classId(), 101, false);
  }
  if (outA.ioType() == esm_IO_ASCII) {
    outA.write("compression type = ");
    outA << compressionTypeE;
    outA.put('\n');
    outA.write("width = ");
    outA.write(widthE);
    outA.put('\n');
    outA.write("height = ");
    outA.write(heightE);
    outA.put('\n');
    // An image without columns has no rows to write.
    int32 rows = widthE > 0 ? heightE : 0;
    for (int32 y = 0; y < rows; ++y) {
      const uint8* row = this->row(y);
      for (int32 x = 0; x < widthE; ++x) {
        outA.write(static_cast<int32>(row[x]));
        outA.put(' ');
      }
      outA.put('\n');
    }
    return outA;
  }
  outA.write(static_cast<uint8>(compressionTypeE));
  if (compressionTypeE == eim_UNCOMPRESSED) {
    outA.write(widthE);
    outA.write(heightE);
    if (sizeE > 0) outA._write(data, 1, sizeE);
    return outA;
  }
  return writeCompressed(outA, compressionTypeE);
}

esm_InStream& eim_ByteImage::read(esm_InStream& inA) {
  // A stream over this image's own pixels: read aside (sizing freed the
  // block under the stream: a fitted block of another size, a compressed
  // form of a larger image).
  if (esm_readsFromArr(inA, *this)) {
    eim_internal::readAside(*this, [&](eim_ByteImage& asideA) { asideA.read(inA); });
    return inA;
  }
  if (readsPicture(inA.ioType())) {
    egr_Bitmap bitmap;
    bitmap.read(inA);
    operator=(bitmap);
    return inA;
  }
  eim_Image::read(inA);
  int32 version;
  if (inA.ioType() == esm_IO_OLD_BINARY2) {
    int16 stored = 0;
    inA.read(stored);
    version = stored;
  } else {
    version = ebs_version(inA, classId(), 101, false);
  }
  auto readRawImage = [&] {
    int32 width = 0, height = 0;
    inA.read(width);
    inA.read(height);
    if (width < 0 || height < 0) inA.parseError("%s: negative size %i x %i", kReadSig, width, height);
    const int64 count = static_cast<int64>(width) * height;
    eim_internal::checkPixelCount(inA, count, 1, kReadSig);
    eim_internal::readPixelsFresh(*this, width, height,
                                  [&](uint8* pixelsA) { eim_internal::readRaw(inA, pixelsA, 1, count, kReadSig); });
  };
  if (inA.ioType() == esm_IO_ASCII) {
    if (version > 100) {
      inA.expect("compression type =");
      inA >> compressionTypeE;
    }
    int32 width = 0, height = 0;
    inA.expect("width =");
    inA.read(width);
    inA.expect("height =");
    inA.read(height);
    if (width < 0 || height < 0) inA.parseError("%s: negative size %i x %i", kReadSig, width, height);
    const int64 count = static_cast<int64>(width) * height;
    eim_internal::checkPixelCount(inA, count, 1, kReadSig);
    eim_internal::readPixelsFresh(*this, width, height, [&](uint8* pixelsA) {
      for (int64 i = 0; i < count; ++i) {
        int16 value = 0;
        inA.read(value);
        pixelsA[i] = static_cast<uint8>(value & 0xff);
      }
    });
    return inA;
  }
  if (version > 100 || inA.ioType() == esm_IO_OLD_BINARY2) {
    uint8 type = 0;
    inA.read(type);
    compressionTypeE = static_cast<eim_CompressionType>(type);
    if (version > 100 && compressionTypeE == eim_UNCOMPRESSED) {
      readRawImage();
      return inA;
    }
    return readCompressed(inA);
  }
  readRawImage();
  return inA;
}

esm_OutStream& eim_ByteImage::writeCompressed(esm_OutStream& outA, eim_CompressionType) const {
  // The form keeps width and height in 16 bits: larger images would come
  // back truncated, so they are refused before anything is written.
  if (widthE > 32767 || heightE > 32767) {
    throw ert_RangeError("esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType "
                         "compressionTypeA ) const : %i x %i pixels exceed the form's 32767 x 32767",
                         widthE, heightE);
  }
  outA.write(static_cast<int16>(widthE));
  outA.write(static_cast<int16>(heightE));
  if (compressionTypeE != eim_4x4_PATCH) {
    throw ert_Error("esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType "
                    "compressionTypeA ) const : unsupported compression type '%s'",
                    eim_string(compressionTypeE).cStr());
  }
  int32 bx = (widthE + 3) / 4, by = (heightE + 3) / 4;
  ert_TmplArr<uint8> blocks;
  blocks.size(18 * bx * by);
  int32 used = 0;
  for (int32 j = 0; j < by; ++j) {
    int32 y0 = 4 * j, y1 = std::min(y0 + 4, heightE);
    for (int32 i = 0; i < bx; ++i) {
      int32 x0 = 4 * i, x1 = std::min(x0 + 4, widthE);
      uint8 low = 255, high = 0;
      for (int32 y = y0; y < y1; ++y) {
        for (int32 x = x0; x < x1; ++x) {
          low = std::min(low, at(x, y));
          high = std::max(high, at(x, y));
        }
      }
      int32 bits = bitLength(high - low);
      blocks[used++] = static_cast<uint8>(bits);
      blocks[used++] = low;
      if (bits == 0) continue;
      // One bit string over the block's rows, most significant bit first.
      uint32 accumulator = 0;
      int32 pending = 0;
      for (int32 y = y0; y < y1; ++y) {
        for (int32 x = x0; x < x1; ++x) {
          accumulator = (accumulator << bits) | static_cast<uint32>(at(x, y) - low);
          pending += bits;
          while (pending >= 8) {
            pending -= 8;
            blocks[used++] = static_cast<uint8>(accumulator >> pending);
          }
        }
      }
      if (pending > 0) blocks[used++] = static_cast<uint8>(accumulator << (8 - pending));
    }
  }
  outA.write(used);
  if (used > 0) outA._write(blocks.data, 1, used);
  return outA;
}

esm_InStream& eim_ByteImage::readCompressed(esm_InStream& inA) {
  // Block data in this image's own pixel block: read aside, as read does.
  if (esm_readsFromArr(inA, *this)) {
    eim_internal::readAside(*this, [&](eim_ByteImage& asideA) { asideA.readCompressed(inA); });
    return inA;
  }
  int16 width = 0, height = 0;
  inA.read(width);
  inA.read(height);
  if (width < 0 || height < 0) inA.parseError("%s: negative size %i x %i", kReadCompressedSig, width, height);
  // Every block takes at least two bytes: a grid the data cannot hold is
  // refused before the pixels are allocated.
  int64 minimalBytes = 4 + 2 * static_cast<int64>((width + 3) / 4) * ((height + 3) / 4);
  if (inA.remaining() < 0 && static_cast<int64>(width) * height > eim_internal::kMaxUnknownStreamBytes) {
    inA.parseError("%s: %i x %i pixels exceed what a stream of unknown length may hold", kReadCompressedSig, width,
                   height);
  }
  inA.checkCount(minimalBytes, 1, kReadCompressedSig);
  // The pixels are decoded into a fresh block, taken once every block is
  // read (readPixelsFresh): a form refused part way left the image at the
  // stored size with the blocks not reached as the pixel block held them.
  eim_internal::readPixelsFresh(*this, width, height, [&](uint8* pixelsA) {
    if (compressionTypeE != eim_4x4_PATCH) {
      throw ert_Error("esm_InStream& eim_ByteImage::readCompressed( esm_InStream& inA ): unsupported compression type "
                      "'%s'",
                      eim_string(compressionTypeE).cStr());
    }
    int32 bx = (width + 3) / 4, by = (height + 3) / 4;
    int32 stored = 0;
    inA.read(stored);
    inA.checkCount(stored, 1, kReadCompressedSig);
    // An array longer than the grid can use (18 bytes a block at most) is
    // read all the same; only the bytes the blocks can take are kept, so a
    // stream that cannot tell its length never makes a larger buffer.
    int32 count = std::min(stored, 18 * bx * by);
    ert_TmplArr<uint8> blocks;
    blocks.size(count);
    eim_internal::readRaw(inA, blocks.data, 1, count, kReadCompressedSig);
    for (int64 left = static_cast<int64>(stored) - count; left > 0;) {
      uint8 rest[4096];
      int64 chunk = std::min<int64>(left, sizeof(rest));
      eim_internal::readRaw(inA, rest, 1, chunk, kReadCompressedSig);
      left -= chunk;
    }
    int32 at = 0;
    for (int32 j = 0; j < by; ++j) {
      int32 y0 = 4 * j, y1 = std::min(y0 + 4, static_cast<int32>(height));
      for (int32 i = 0; i < bx; ++i) {
        int32 x0 = 4 * i, x1 = std::min(x0 + 4, static_cast<int32>(width));
        if (count - at < 2) inA.parseError("%s: block data ends before block (%i, %i)", kReadCompressedSig, i, j);
        int32 bits = blocks[at], low = blocks[at + 1];
        at += 2;
        int32 n = (x1 - x0) * (y1 - y0);
        int32 bytes = (n * bits + 7) / 8;
        if (bits > 8) inA.parseError("%s: %i bits a value in block (%i, %i)", kReadCompressedSig, bits, i, j);
        if (count - at < bytes) inA.parseError("%s: block data ends inside block (%i, %i)", kReadCompressedSig, i, j);
        uint32 mask = (1u << bits) - 1;
        uint32 accumulator = 0;
        int32 held = 0;
        for (int32 y = y0; y < y1; ++y) {
          uint8* dst = pixelsA + static_cast<int64>(y) * width;
          for (int32 x = x0; x < x1; ++x) {
            while (held < bits) {
              accumulator = (accumulator << 8) | blocks[at++];
              held += 8;
            }
            held -= bits;
            uint32 value = bits == 0 ? 0 : (accumulator >> held) & mask;
            dst[x] = static_cast<uint8>(value + static_cast<uint32>(low));
          }
        }
        accumulator = 0;
      }
    }
  });
  return inA;
}

ebs_Object& eim_ByteImage::operator=(const ebs_Object& objectA) {
  eim_internal::assignObject(*this, objectA, "ebs_Object& eim_ByteImage::operator=( const ebs_Object& objectA )",
                             [&](const eim_PreImage& preImageA) { preImageA.getByteImage(*this); });
  return *this;
}

eim_ByteImage& eim_ByteImage::operator=(const egr_Bitmap& bitmapA) {
  egr_PixelType type = bitmapA.pixelType;
  if (type < egr_BIT_MASK || type > egr_LONG_ARGB) {
    throw ert_NotImplementedError("eim_ByteImage& eim_ByteImage::operator=( const egr_Bitmap& bitmapA ): import of "
                                  "pixeltype '%s' is not implemented",
                                  egr_string(type).cStr());
  }
  // A bitmap laid over this image's own pixels: sizing freed them, or the
  // conversion overwrote them, while they were still read.
  if (eim_internal::bitmapInBlock(*this, bitmapA)) {
    egr_Bitmap pixels(bitmapA);
    return operator=(pixels);
  }
  size(bitmapA.width, bitmapA.height);
  for (int32 y = 0; y < heightE; ++y) {
    const uint8* src = bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow;
    uint8* dst = row(y);
    switch (type) {
      case egr_BIT_MASK:
        for (int32 x = 0; x < widthE; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
        break;
      case egr_BYTE_GRAY:
        if (widthE > 0) memcpy(dst, src, static_cast<size_t>(widthE));
        break;
      case egr_SHORT_555_RGB:
        for (int32 x = 0; x < widthE; ++x) {
          uint32 v = static_cast<uint32>(src[2 * x]) | static_cast<uint32>(src[2 * x + 1]) << 8;
          dst[x] = eim_luminance((v & 0x7C00) >> 7, (v & 0x3E0) >> 2, (v & 0x1F) << 3);
        }
        break;
      case egr_SHORT_565_RGB:
        for (int32 x = 0; x < widthE; ++x) {
          uint32 v = static_cast<uint32>(src[2 * x]) | static_cast<uint32>(src[2 * x + 1]) << 8;
          dst[x] = eim_luminance((v & 0xF800) >> 8, (v & 0x7E0) >> 3, (v & 0x1F) << 3);
        }
        break;
      default:
        for (int32 x = 0; x < widthE; ++x) dst[x] = eim_luminance(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
        break;
    }
  }
  return *this;
}

egr_Bitmap& eim_ByteImage::convertTo(egr_Bitmap& bitmapA) const {
  egr_PixelType type = bitmapA.pixelType;
  if (type < egr_BIT_MASK || type > egr_LONG_ARGB) {
    throw ert_NotImplementedError("egr_Bitmap& eim_ByteImage::convertTo( egr_Bitmap& bitmapA ) const: export of image "
                                  "to pixeltype '%s' is not implemented",
                                  egr_string(type).cStr());
  }
  if (bitmapA.width != widthE || bitmapA.height != heightE) {
    bitmapA.create(type, widthE, heightE, bitmapA.alignmentExponent);
  }
  // A bitmap laid over this image's own block: the wider pixels written
  // overtook pixels still to be read. Converted from a copy.
  if (eim_internal::bitmapInBlock(*this, bitmapA)) {
    const eim_ByteImage aside(*this);
    return aside.convertTo(bitmapA);
  }
  for (int32 y = 0; y < heightE; ++y) {
    const uint8* src = row(y);
    uint8* dst = bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow;
    switch (type) {
      case egr_BIT_MASK:
        memset(dst, 0, static_cast<size_t>((widthE + 7) / 8));
        for (int32 x = 0; x < widthE; ++x) {
          if (src[x] != 0) dst[x >> 3] = static_cast<uint8>(dst[x >> 3] | (0x80 >> (x & 7)));
        }
        break;
      case egr_BYTE_GRAY:
        if (widthE > 0) memcpy(dst, src, static_cast<size_t>(widthE));
        break;
      case egr_SHORT_555_RGB:
      case egr_SHORT_565_RGB:
        for (int32 x = 0; x < widthE; ++x) {
          uint32 g = src[x];
          uint32 v = type == egr_SHORT_555_RGB ? (g & 0xF8) << 7 | (g & 0xF8) << 2 | (g & 0xF8) >> 3
                                               : (g & 0xF8) << 8 | (g & 0xFC) << 3 | g >> 3;
          dst[2 * x] = static_cast<uint8>(v);
          dst[2 * x + 1] = static_cast<uint8>(v >> 8);
        }
        break;
      default:
        for (int32 x = 0; x < widthE; ++x) {
          dst[4 * x] = src[x];
          dst[4 * x + 1] = src[x];
          dst[4 * x + 2] = src[x];
          dst[4 * x + 3] = type == egr_LONG_ARGB ? 0xFF : 0;
        }
        break;
    }
  }
  return bitmapA;
}

void eim_ByteImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  if (sizeE == 0) return;
  egr_Bitmap bitmap;
  bitmap.create(data, egr_BYTE_GRAY, widthE, heightE, 0);
  graphicsA.drawBitmap(xA, yA, widthE, heightE, bitmap, 0, 0, widthE, heightE);
}

void eim_ByteImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  if (sizeE == 0) return;
  eim_ByteImage scaled;
  scaled.rescale(*this, ets_IntRect(0, 0, widthE, heightE), widthA, heightA);
  scaled.paint(graphicsA, xA, yA);
}
