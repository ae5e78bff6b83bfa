// The bitmap's own text and binary forms and the dispatch of picture io types
// to their codecs.
#include <cstring>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Basic/streamerror.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/bitmap_internal.h"
#include "Kernel/common/src/Graphics/bmp.h"
#include "Kernel/common/src/Graphics/pnm.h"
#include "Kernel/common/src/Graphics/tiff.h"

namespace {

const int32 kVersion = 100;
const char kReadSig[] = "esm_InStream& egr_Bitmap::read( esm_InStream& inA )";
const char kWriteSig[] = "egr_Bitmap::write( esm_OutStream& outA ) const";

// The io types that carry the binary form: 3, and 4, the form of a data
// carrier's memory block, under which the bitmap object writes its tag and
// then this form: refused here, a bitmap object held by a carrier could be
// neither stored nor restored. Nothing the library writes brings a bitmap to
// io types 0 or 5; those are refused as the other types without a form are.
bool binaryForm(esm_IOType ioTypeA) { return ioTypeA == esm_IO_OLD_BINARY1 || ioTypeA == esm_IO_OLD_BINARY2; }

// The text form carries the pixel values only, not the rows' padding, which
// the alignment exponent sizes: 5 x 3 pixels at exponent 29 (a stream of a
// hundred bytes) asked for 1.5 GB of padding that no stream byte backs. The
// padding is held to the bound of a block no stream length vouches for, by
// the writer too, so that what it writes reads back.
void checkTextPadding(int64 layoutBytesA, egr_PixelType typeA, int32 widthA, int32 heightA, const char* sigA) {
  int64 values = (static_cast<int64>(egr_bitsPerPixel(typeA)) * widthA * heightA + 7) / 8;
  if (layoutBytesA - values > egr_kMaxUnsizedStreamBytes) {
    throw ert_Error("%s: %lli bytes of row padding exceed the %lli bytes the text form may leave unwritten", sigA,
                    layoutBytesA - values, egr_kMaxUnsizedStreamBytes);
  }
}

[[noreturn]] void refuseReadIOType() {
  throw ert_NotImplementedError("esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for given io type");
}

}  // namespace

esm_InStream& egr_Bitmap::read(esm_InStream& inA) {
  esm_IOType type = inA.ioType();
  if (type == esm_IO_ASCII) return readText(inA);
  if (binaryForm(type)) return readBinary(inA);
  switch (type) {
    case esm_IO_TIFF: {
      egr_Tiff tiff;
      tiff.read(inA, *this);
      return inA;
    }
    case esm_IO_BMP: {
      egr_Bmp bmp;
      bmp.read(inA, *this);
      return inA;
    }
    case esm_IO_PGM: {
      egr_Pgm pgm;
      if (!pgm.isBinaryPgm(inA)) {
        throw ert_NotImplementedError(
            "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io type esm_IO_PGM");
      }
      return pgm.read(inA, *this);
    }
    case esm_IO_PPM: {
      egr_Ppm ppm;
      if (!ppm.isBinaryPpm(inA)) {
        throw ert_NotImplementedError(
            "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io type esm_IO_PPM");
      }
      return ppm.read(inA, *this);
    }
    case esm_IO_GIF:
      throw ert_NotImplementedError(
          "esm_InStream& egr_Bitmap::read(  esm_InStream& inA ): not implemented for GIF format");
    case esm_IO_PNG:
      throw ert_NotImplementedError("esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for PNG format");
    default:
      refuseReadIOType();
  }
}

esm_OutStream& egr_Bitmap::write(esm_OutStream& outA) const {
  esm_IOType type = outA.ioType();
  if (type == esm_IO_ASCII) {
    writeText(outA);
    return outA;
  }
  if (binaryForm(type)) {
    writeBinary(outA);
    return outA;
  }
  // Io type 9 (TIFF with LZW compression) has no enumerator of its own.
  if (static_cast<int32>(type) == 9) throw esm_Error("%s:\nCreation of LZW image types is diabled", kWriteSig);
  switch (type) {
    case esm_IO_TIFF:
      return writeTiff(outA, false);
    case esm_IO_BMP: {
      egr_Bmp bmp;
      return bmp.write(outA, *this);
    }
    case esm_IO_PGM: {
      if (pixelType != egr_BYTE_GRAY) {
        throw ert_Error(
            "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: pgm format does not support writing "
            "bitmap of pixeltype '%s'",
            egr_string(pixelType).cStr());
      }
      egr_Pgm pgm;
      return pgm.write(outA, *this);
    }
    case esm_IO_PPM: {
      if (pixelType != egr_LONG_RGB) {
        throw ert_Error(
            "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: ppm format does not support writing "
            "bitmap of pixeltype '%s'",
            egr_string(pixelType).cStr());
      }
      egr_Ppm ppm;
      return ppm.write(outA, *this);
    }
    case esm_IO_JPEG:
      return writeJpg(outA, 95);
    case esm_IO_GIF:
      throw ert_NotImplementedError(
          "esm_OutStream& egr_Bitmap::write(esm_OutStream& outA ) const: GIF format is not supported yet ");
    case esm_IO_PNG:
      throw ert_NotImplementedError("esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: PNG format is not implemented");
    default:
      throw esm_Error("%s: unsupported io type", kWriteSig);
  }
}

esm_OutStream& egr_Bitmap::writeTiff(esm_OutStream& outA, bool lzwCmprA) const {
  if (lzwCmprA) {
    throw esm_Error(
        "esm_OutStream& egr_Bitmap::writeTiff( esm_OutStream& outA, bool lzwCmprA ) const:\nCreation of LZW image "
        "types is diabled");
  }
  egr_Tiff tiff;
  return tiff.write(outA, *this, false);
}

esm_OutStream& egr_Bitmap::writeJpg(esm_OutStream&, int32) const {
  throw ert_NotImplementedError(
      "esm_OutStream& egr_Bitmap::writeJpg( esm_OutStream& outA, int32 qualityA ) const: not implemented for given io "
      "type");
}

void egr_Bitmap::save(const char* fileA, esm_IOType ioTypeA) const {
  esm_SaveFStream out(ert_String(fileA), ioTypeA);
  write(out);
  out.close();
}

void egr_Bitmap::load(const char* fileA, esm_IOType ioTypeA) {
  esm_InFStream in(ert_String(fileA), ioTypeA);
  read(in);
}

// ---- text form -------------------------------------------------------------

void egr_Bitmap::writeText(esm_OutStream& outA) const {
  outA.write("egr_Bitmap version = ");
  ebs_Version(kVersion).write(outA);
  outA.put('\n');
  outA.write("width =              ");
  outA.write(width);
  outA.put('\n');
  outA.write("height =             ");
  outA.write(height);
  outA.put('\n');
  outA.write("pixel type =         ");
  outA << pixelType;
  checkTextPadding(static_cast<int64>(bytesPerRow) * height, pixelType, width, height, kWriteSig);
  outA.put('\n');
  outA.write("alignment exponent = ");
  outA.write(alignmentExponent);
  outA.put('\n');
  outA.write("array =              ");
  // Rows without pixels write nothing, not a line feed each: a 0-pixel-wide
  // bitmap read from a few stream bytes may claim two billion rows, whose
  // line feeds alone would be gigabytes of output; it reads back the same
  // from no values.
  for (int32 y = 0; y < height && width > 0; ++y) {
    for (int32 x = 0; x < width; ++x) {
      outA.write(pixel(x, y));
      outA.put(' ');
    }
    outA.put('\n');
  }
}

esm_InStream& egr_Bitmap::readText(esm_InStream& inA) {
  inA.expect("egr_Bitmap version =");
  ebs_Version version;
  version.read(inA);
  ebs_Version(kVersion).checkNewer(version, classId());
  int32 w = 0, h = 0, e = 0;
  egr_PixelType type = egr_LONG_RGB;
  inA.expect("width =");
  inA.read(w);
  inA.expect("height =");
  inA.read(h);
  inA.expect("pixel type =");
  inA >> type;
  inA.expect("alignment exponent =");
  inA.read(e);
  checkTextPadding(layoutBytes(type, w, h, e, kReadSig), type, w, h, kReadSig);
  // Each value takes a digit and a blank at least.
  egr_checkStreamBytes(inA, static_cast<int64>(w) * h * 2, kReadSig);
  create(type, w, h, e);
  // The form carries no padding: the bytes between rows read as 0, never as
  // whatever the allocator left there.
  if (sizeE > 0) memset(data, 0, static_cast<size_t>(sizeE));
  inA.expect("array =");
  for (int32 y = 0; y < height && width > 0; ++y) {
    for (int32 x = 0; x < width; ++x) {
      uint32 value = 0;
      inA.read(value);
      setPixel(x, y, value);
    }
  }
  return inA;
}

// ---- binary form -----------------------------------------------------------

void egr_Bitmap::writeBinary(esm_OutStream& outA) const {
  // A create refused for an invalid pixel type leaves that type here; its
  // form would be written as done and refused by every reader. The type is
  // named before anything is written, as the text form names it.
  if (static_cast<uint32>(pixelType) > egr_LONG_ARGB) egr_string(pixelType);
  outA.write(kVersion);
  outA.write(width);
  outA.write(height);
  outA.write(static_cast<int32>(pixelType));
  outA.write(alignmentExponent);
  // The machine's words are little-endian: rows of 16- and 32-bit pixels with
  // their padding are the buffer as it stands.
  if (sizeE > 0 && outA._write(data, sizeE) != sizeE) {
    throw ert_Error("%s: could not write %i bytes of pixels", kWriteSig, sizeE);
  }
}

esm_InStream& egr_Bitmap::readBinary(esm_InStream& inA) {
  int32 version = 0;
  inA.read(version);
  ebs_Version(kVersion).checkNewer(ebs_Version(version), classId());
  int32 w = 0, h = 0, e = 0, type = 0;
  inA.read(w);
  inA.read(h);
  if (inA.read(&type, 4, 1) != 4) inA.parseError("%s: could not read the pixel type", kReadSig);
  inA.read(e);
  int64 bytes = layoutBytes(static_cast<egr_PixelType>(type), w, h, e, kReadSig);
  egr_checkStreamBytes(inA, bytes, kReadSig);
  create(static_cast<egr_PixelType>(type), w, h, e);
  if (bytes > 0 && inA.read(data, 1, bytes) != bytes) {
    inA.parseError("%s: the stream ends within the %lli bytes of pixels", kReadSig, bytes);
  }
  return inA;
}
