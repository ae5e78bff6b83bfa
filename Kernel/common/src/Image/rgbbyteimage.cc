/*
 * Converts, streams, paints, combines and pastes 24-bit colour images whose pixels are ebs_RGB
 * triples in one packed block. Data reaches the block by assignment from other images, bitmaps or
 * pre-images, by import of separate planes, or by paste; egr_Bitmap is the bridge to picture files
 * and to the screen. Sources may be views of that same block, so the assignments, imports, pastes
 * and bitmap conversions test for overlap before they resize or write, and then run again from a
 * private copy. Channel arithmetic saturates at 0 and 255 instead of wrapping. The pointer class
 * at the end loads a whole new image before it gives up the one it holds.
 */
#include "Kernel/common/src/Image/rgbbyteimage.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "Kernel/common/src/Basic/fstream.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelops_internal.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"

namespace {

// Handed to the plain reader as the signature its errors are to name.
const char* const kReadSig = "esm_InStream& eim_RGBByteImage::read( esm_InStream& inA )";
const char* const kPasteTypeError = "eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& ): source image type "
                                    "unknown";

// Relies on the picture formats lying side by side in esm_IOType from TIFF to PPM. A stream type
// outside that range takes the plain text path in read and write, so a format added elsewhere in
// the enum would not count as a picture.
bool isPicture(esm_IOType typeA) { return typeA >= esm_IO_TIFF && typeA <= esm_IO_PPM; }

inline uint8 clampByte(int32 valueA) { return static_cast<uint8>(valueA <= 0 ? 0 : valueA > 255 ? 255 : valueA); }

// trunc( c × f ) in single precision, clamped to 0 … 255 before any
// conversion, so large products give 255 and NaN gives 0.
inline uint8 scaledChannel(uint8 channelA, float factorA) {
  // The fraction is cut, not rounded: 101 × 0.5 = 50.5 gives 50, and 200 × 1.5 = 300 gives 255.
  float product = static_cast<float>(channelA) * factorA;
  // Written as a negated comparison because every comparison with NaN is false; `product <= 0`
  // would let NaN through to the cast. Negative factors end here too.
  if (!(product > 0)) return 0;
  // Converting a float beyond the range of uint8 is undefined, so this test must precede the cast.
  // Values from 255 up to just under 256 pass and truncate to 255.
  if (product >= 256) return 255;
  return static_cast<uint8>(product);
}

// The operands are promoted to int, so the sum can reach 510 without wrapping before it is capped:
// 200 + 100 gives 255, and below 50 − 80 gives 0.
inline uint8 addSaturated(uint8 aA, uint8 bA) { return static_cast<uint8>(std::min(255, aA + bA)); }
inline uint8 subtractSaturated(uint8 aA, uint8 bA) { return static_cast<uint8>(std::max(0, aA - bA)); }

inline ebs_RGB addColour(const ebs_RGB& pA, const ebs_RGB& cA) {
  return ebs_RGB(addSaturated(pA.r, cA.r), addSaturated(pA.g, cA.g), addSaturated(pA.b, cA.b));
}

inline ebs_RGB scaleColour(const ebs_RGB& pA, float factorA) {
  return ebs_RGB(scaledChannel(pA.r, factorA), scaledChannel(pA.g, factorA), scaledChannel(pA.b, factorA));
}

// Null tells the caller that the image does not store ebs_RGB pixels; each caller turns that into
// its own error, another branch or a false result.
const eim_PixelStore<ebs_RGB>* colourPixels(const eim_Image& imageA) { return eim_pixelStoreOf<ebs_RGB>(imageA); }

// The arithmetic frame of + and −: sizes first (ert_RangeError), then the
// operand's type (ert_Error); every byte becomes opA( own, operand ).
// resultA, when given, is sized between the two checks and receives the
// bytes; otherwise this image does.
template <class Op>
void combineBytes(const eim_RGBByteImage& selfA, eim_RGBByteImage* outA, const eim_Image& imageA, const char* sigA,
                  const char* verbA, Op opA) {
  if (selfA.width() != imageA.width() || selfA.height() != imageA.height()) {
    throw ert_RangeError("%s: sizes do not fit", sigA);
  }
  // The compound operators pass the image itself as the output. Its size is already right, and it
  // must keep its pixels because they are the left operand.
  if (outA != &selfA) outA->size(selfA.width(), selfA.height());
  const eim_PixelStore<ebs_RGB>* other = colourPixels(imageA);
  if (other == nullptr) throw ert_Error("%s: attempt to %s an unhandled type", sigA, verbA);
  const uint8* a = reinterpret_cast<const uint8*>(selfA.data);
  const uint8* b = reinterpret_cast<const uint8*>(other->data);
  uint8* out = reinterpret_cast<uint8*>(outA->data);
  // Counts bytes, three a pixel, in 64 bits: an image of more than about 715 million pixels would
  // overflow an int32 count.
  int64 n = 3 * static_cast<int64>(selfA.size());
  // Index i is read from both operands before it is written, so the output may be the left
  // operand's own block.
  for (int64 i = 0; i < n; ++i) out[i] = opA(a[i], b[i]);
}

// Whether planeA's pixels lie in imageA's block (a plane viewing the colour
// image's own bytes), which sizing frees and an import overwrites while
// still to be read.
template <class P>
bool planeInBlock(const ert_TmplArr<ebs_RGB>& imageA, const ert_TmplArr<P>& planeA) {
  // The allocated size is used, not the size in use, because a block may be larger than the
  // present image and a plane may lie in its spare end. Empty planes or blocks overlap nothing.
  if (imageA.data == nullptr || imageA.allocatedSize <= 0 || planeA.data == nullptr || planeA.sizeE <= 0) return false;
  // std::less orders pointers into unrelated blocks consistently, which the built-in < does not
  // promise.
  const std::less<const uint8*> before;
  const uint8* begin = reinterpret_cast<const uint8*>(imageA.data);
  const uint8* from = reinterpret_cast<const uint8*>(planeA.data);
  // Two half-open ranges meet when each begins before the other ends. With 10 pixels allocated the
  // block is 30 bytes: a plane starting at byte 29 overlaps, one starting at byte 30 does not.
  return before(from, begin + 3 * static_cast<int64>(imageA.allocatedSize)) &&
         before(begin, from + static_cast<int64>(sizeof(P)) * planeA.sizeE);
}

}  // namespace

eim_RGBByteImage::eim_RGBByteImage(int32 widthA, int32 heightA) { size(widthA, heightA); }

eim_RGBByteImage::eim_RGBByteImage(int32 widthA, int32 heightA, bool fitMemoryA) {
  size(widthA, heightA);
  fitMemory(fitMemoryA);
}

const ebs_ClassId& eim_RGBByteImage::classId() const { return eim_classIdOf(eim_CID_RGBByteImage); }

// Accepts colour, gray and segmented luminance-chrominance images. For the first two the pixel
// store is looked up before anything is changed, so an unhandled type throws with this image as it
// was.
eim_Image& eim_RGBByteImage::operator=(const eim_Image& imageA) {
  if (&imageA == this) return *this;
  // An image viewing a part of this image's block: where the resize
  // replaced the block, its pixels were read from the freed one.
  if (eim_viewsPartOf<ebs_RGB>(*this, imageA)) {
    eim_RGBByteImage aside;
    aside = imageA;
    // The cast keeps the call on this overload; a plain eim_RGBByteImage argument would pick the
    // class's own copy assignment.
    return operator=(static_cast<const eim_Image&>(aside));
  }
  if (imageA.imageType() == eim_SEGM_LC_BYTE_IMAGE) {
    eim_Image::operator=(imageA);
    assignLuminanceChrominance(static_cast<const eim_SegmLCByteImage&>(imageA));
    return *this;
  }
  const eim_PixelStore<ebs_RGB>* colour = colourPixels(imageA);
  const eim_PixelStore<uint8>* gray = eim_pixelStoreOf<uint8>(imageA);
  if (colour == nullptr && gray == nullptr) {
    throw ert_Error("eim_Image& eim_RGBByteImage::operator=( const eim_Image& imageA ): attempt to copy an unhandled "
                    "type");
  }
  eim_Image::operator=(imageA);
  if (colour != nullptr) {
    size(colour->widthE, colour->heightE);
    // The guard keeps memcpy from being called for an empty image, whose pointer may be null;
    // memcpy does not allow null even for zero bytes.
    if (sizeE > 0) memcpy(data, colour->data, 3 * static_cast<size_t>(sizeE));
    return *this;
  }
  size(gray->widthE, gray->heightE);
  for (int32 i = 0; i < sizeE; ++i) data[i] = ebs_RGB(gray->data[i], gray->data[i], gray->data[i]);
  return *this;
}

// A pre-image is not copied but asked to render itself into this image through the callback.
ebs_Object& eim_RGBByteImage::operator=(const ebs_Object& objectA) {
  eim_internal::assignObject(*this, objectA, "ebs_Object& eim_RGBByteImage::operator=( const ebs_Object& objectA )",
                             [&](const eim_PreImage& preImageA) { preImageA.getRGBByteImage(*this); });
  return *this;
}

bool eim_RGBByteImage::operator==(const eim_RGBByteImage& imageA) const {
  return widthE == imageA.widthE && heightE == imageA.heightE &&
         (sizeE == 0 || memcmp(data, imageA.data, 3 * static_cast<size_t>(sizeE)) == 0);
}

// Goes further than the name suggests: after the base class's test, the extents and every pixel
// byte must agree as well.
bool eim_RGBByteImage::isSameType(const eim_Image& imageA) const {
  if (!eim_Image::isSameType(imageA)) return false;
  const eim_PixelStore<ebs_RGB>* other = colourPixels(imageA);
  return other != nullptr && widthE == other->widthE && heightE == other->heightE &&
         (sizeE == 0 || memcmp(data, other->data, 3 * static_cast<size_t>(sizeE)) == 0);
}

// Picture formats are left to egr_Bitmap. The bitmap is built by default, and convertTo keeps its
// pixel type, so that default decides the layout handed to the picture writer. Other streams get
// the pixels as text, separated by commas.
esm_OutStream& eim_RGBByteImage::write(esm_OutStream& outA) const {
  if (isPicture(outA.ioType())) {
    egr_Bitmap bitmap;
    convertTo(bitmap);
    bitmap.write(outA);
    return outA;
  }
  return eim_internal::writePlain(*this, outA, [](esm_OutStream& out, const ebs_RGB& vA, bool lastA) {
    vA.write(out);
    if (!lastA) out.write(", ");
  });
}

esm_InStream& eim_RGBByteImage::read(esm_InStream& inA) {
  if (isPicture(inA.ioType())) {
    egr_Bitmap bitmap;
    bitmap.read(inA);
    operator=(bitmap);
    return inA;
  }
  // Mirrors the plain form of write: a comma is expected before every value except the first,
  // where write puts one after every value except the last.
  return eim_internal::readPlain(
      *this, inA,
      [](esm_InStream& in, bool firstA) {
        if (!firstA) in.expect(",");
        ebs_RGB value;
        value.read(in);
        return value;
      },
      kReadSig);
}

eim_RGBByteImage& eim_RGBByteImage::operator=(const egr_Bitmap& bitmapA) {
  // A bitmap laid over this image's own pixels: sizing freed them, or the
  // conversion overwrote them, while they were still read.
  if (eim_internal::bitmapInBlock(*this, bitmapA)) {
    egr_Bitmap pixels(bitmapA);
    return operator=(pixels);
  }
  egr_PixelType type = bitmapA.pixelType;
  size(bitmapA.width, bitmapA.height);
  // Names an invalid type through the pixel type's own error.
  if (type < egr_BIT_MASK || type > egr_LONG_ARGB) egr_string(type);
  // A bitmap without columns may still claim millions of rows: nothing to copy.
  int32 rows = widthE > 0 ? heightE : 0;
  for (int32 y = 0; y < rows; ++y) {
    // Bitmap rows may be padded, so the step is bytesPerRow and not the width times the pixel
    // size. The product is taken in 64 bits since large bitmaps exceed an int32 offset.
    const uint8* src = bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow;
    ebs_RGB* dst = row(y);
    switch (type) {
      case egr_BIT_MASK:
        for (int32 x = 0; x < widthE; ++x) {
          // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 with mask 0x20.
          uint8 v = (src[x >> 3] & (0x80 >> (x & 7))) != 0 ? 255 : 0;
          dst[x] = ebs_RGB(v, v, v);
        }
        break;
      case egr_BYTE_GRAY:
        for (int32 x = 0; x < widthE; ++x) dst[x] = ebs_RGB(src[x], src[x], src[x]);
        break;
      case egr_SHORT_555_RGB:
      case egr_SHORT_565_RGB:
        for (int32 x = 0; x < widthE; ++x) {
          // Joined byte by byte, low byte first, so the result depends neither on the processor's
          // byte order nor on the alignment of src.
          uint32 p = static_cast<uint32>(src[2 * x]) | static_cast<uint32>(src[2 * x + 1]) << 8;
          uint8 b = static_cast<uint8>((p << 3) & 0xFF);
          // Each field is moved to the top of its byte and the low bits stay 0, so full white does
          // not reach 255: 0x7FFF in 555 gives 248, 248, 248 and 0xFFFF in 565 gives 248, 252,
          // 248.
          dst[x] = type == egr_SHORT_555_RGB
                       ? ebs_RGB(static_cast<uint8>((p & 0x7C00) >> 7), static_cast<uint8>((p & 0x03E0) >> 2), b)
                       : ebs_RGB(static_cast<uint8>((p & 0xF800) >> 8), static_cast<uint8>((p & 0x07E0) >> 3), b);
        }
        break;
      default:  // 32 bits little-endian: b, g, r, then alpha (ignored)
        for (int32 x = 0; x < widthE; ++x) dst[x] = ebs_RGB(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
        break;
    }
  }
  return *this;
}

// Writes in the pixel type the bitmap already has; the caller chooses the format by setting up
// bitmapA beforehand. Re-creation comes before the overlap test so that the test sees the memory
// that will really be written.
egr_Bitmap& eim_RGBByteImage::convertTo(egr_Bitmap& bitmapA) const {
  egr_PixelType type = bitmapA.pixelType;
  // A bitmap of another size is re-created first, in its own type: an
  // invalid type fails in create, which has already taken the new size.
  if (bitmapA.width != widthE || bitmapA.height != heightE) {
    bitmapA.create(type, widthE, heightE, bitmapA.alignmentExponent);
  }
  // A bitmap laid over this image's own block: the wider pixels written
  // overtook pixels still to be read. Converted from a copy.
  if (eim_internal::bitmapInBlock(*this, bitmapA)) {
    // The copy has the same extents, so the second call does not re-create the bitmap.
    const eim_RGBByteImage aside(*this);
    return aside.convertTo(bitmapA);
  }
  // Needed for a bitmap that already had the right size, since create was then not run and has not
  // looked at the type.
  if (type < egr_BIT_MASK || type > egr_LONG_ARGB) egr_string(type);
  if (type == egr_BIT_MASK) {
    throw ert_NotImplementedError("egr_Bitmap& eim_RGBByteImage::convertTo( egr_Bitmap& bitmapA ) const: export of "
                                  "image to pixeltype '%s' is not implemented",
                                  egr_string(type).cStr());
  }
  int32 rows = widthE > 0 ? heightE : 0;  // no columns, nothing to write
  for (int32 y = 0; y < rows; ++y) {
    const ebs_RGB* src = row(y);
    uint8* dst = bitmapA.data + static_cast<int64>(y) * bitmapA.bytesPerRow;
    for (int32 x = 0; x < widthE; ++x) {
      uint32 r = src[x].r, g = src[x].g, b = src[x].b;
      switch (type) {
        case egr_BYTE_GRAY:
          dst[x] = eim_luminance(r, g, b);
          break;
        case egr_SHORT_555_RGB:
        case egr_SHORT_565_RGB: {
          // Low bits are dropped, not rounded. In 565 the colour 200, 100, 50 becomes 0xC800 |
          // 0x0320 | 0x0006 = 0xCB26, stored below as 0x26 then 0xCB.
          uint32 v = type == egr_SHORT_555_RGB ? (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3
                                               : (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
          dst[2 * x] = static_cast<uint8>(v);
          dst[2 * x + 1] = static_cast<uint8>(v >> 8);
          break;
        }
        default:  // (r << 16) | (g << 8) | b little-endian, alpha 0
          dst[4 * x] = static_cast<uint8>(b);
          dst[4 * x + 1] = static_cast<uint8>(g);
          dst[4 * x + 2] = static_cast<uint8>(r);
          dst[4 * x + 3] = 0;
          break;
      }
    }
  }
  return bitmapA;
}

void eim_RGBByteImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  if (sizeE == 0) return;
  egr_Bitmap bitmap;
  convertTo(bitmap);
  graphicsA.drawBitmap(xA, yA, widthE, heightE, bitmap, 0, 0, widthE, heightE);
}

// Scales into a temporary image first and then paints that one to one, so the result comes from
// this library's rescale and not from the graphics system's stretching.
void eim_RGBByteImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  if (sizeE == 0) return;
  eim_RGBByteImage scaled;
  scaled.rescale(*this, ets_IntRect(0, 0, widthE, heightE), widthA, heightA);
  scaled.paint(graphicsA, xA, yA);
}

eim_Image& eim_RGBByteImage::operator+=(const ebs_RGB& colourA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = addColour(data[i], colourA);
  return *this;
}

// Each channel is scaled and clamped by itself, so a factor above 1 can shift the hue once one
// channel reaches 255. A negative or NaN factor gives black.
eim_Image& eim_RGBByteImage::operator*=(float factorA) {
  for (int32 i = 0; i < sizeE; ++i) data[i] = scaleColour(data[i], factorA);
  return *this;
}

eim_RGBByteImage eim_RGBByteImage::operator+(const ebs_RGB& colourA) const {
  eim_RGBByteImage result(widthE, heightE);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = addColour(data[i], colourA);
  return result;
}

eim_RGBByteImage eim_RGBByteImage::operator*(float factorA) const {
  eim_RGBByteImage result(widthE, heightE);
  for (int32 i = 0; i < sizeE; ++i) result.data[i] = scaleColour(data[i], factorA);
  return result;
}

eim_Image& eim_RGBByteImage::operator+=(const eim_Image& imageA) {
  combineBytes(*this, this, imageA, "eim_Image& eim_RGBByteImage::operator+=( const eim_Image& imageA )", "add",
               addSaturated);
  return *this;
}

eim_Image& eim_RGBByteImage::operator-=(const eim_Image& imageA) {
  combineBytes(*this, this, imageA, "eim_Image& eim_RGBByteImage::operator-=( const eim_Image& imageA )", "subtract",
               subtractSaturated);
  return *this;
}

// combineBytes sizes the empty result itself, after it has checked that the operands' sizes fit.
eim_RGBByteImage eim_RGBByteImage::operator+(const eim_Image& imageA) const {
  eim_RGBByteImage result;
  combineBytes(*this, &result, imageA, "eim_RGBByteImage eim_RGBByteImage::operator+( const eim_Image& imageA ) const",
               "add", addSaturated);
  return result;
}

eim_RGBByteImage eim_RGBByteImage::operator-(const eim_Image& imageA) const {
  eim_RGBByteImage result;
  combineBytes(*this, &result, imageA, "eim_RGBByteImage eim_RGBByteImage::operator-( const eim_Image& imageA ) const",
               "subtract", subtractSaturated);
  return result;
}

// Pasting is left to the four-argument copy at 0, 0; the callback takes its source as a parameter
// because the helper may hand over another image than imageA.
void eim_RGBByteImage::copy(const eim_Image& imageA, const ets_IntRect& sectionA) {
  eim_internal::copySection(*this, imageA, sectionA, "eim_RGBByteImage::copy( const eim_Image&, const ets_IntRect& )",
                            [&](const eim_Image& sourceA) { copy(0, 0, sourceA, sectionA); });
}

void eim_RGBByteImage::copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA) {
  // Comes before the test for the same image, so copying an empty image onto itself does nothing
  // instead of throwing.
  if (imageA.size() == 0) return;
  if (&imageA == this) {
    throw ert_Error("eim_RGBByteImage::copy( int32 xA, int32, const eim_Image&, const ets_IntRect& ): destination and "
                    "source is the same image");
  }
  // A view borrowing this image's block: pasted over pixels still to be
  // read. It is read from a copy.
  if (eim_internal::fromCopyIfInBlock(*this, imageA,
                                      [&](const eim_Image& asideA) { copy(xA, yA, asideA, sectionA); })) {
    return;
  }
  // The section's extent is formed in 64 bits because vecMax − vecMin can overflow int32 for
  // far-apart corners. A paste that misses this image only warns, and as the type is looked up
  // later, this holds for unhandled source types too.
  if (eim_internal::outsideExtent(xA, static_cast<int64>(sectionA.vecMax.x) - sectionA.vecMin.x, widthE) ||
      eim_internal::outsideExtent(yA, static_cast<int64>(sectionA.vecMax.y) - sectionA.vecMin.y, heightE)) {
    ert_warning("eim_RGBByteImage::copy( int32, int32, const eim_Image& ): no section shared by destination and source "
                "rectangle");
    return;
  }
  const eim_PixelStore<ebs_RGB>* source = colourPixels(imageA);
  if (source == nullptr) throw ert_Error("%s", kPasteTypeError);
  // The function converts a source pixel to a destination pixel; both are ebs_RGB here, so it
  // returns its argument.
  eim_internal::pasteWindow(*this, *source, xA, yA, sectionA, [](const ebs_RGB& vA) { return vA; });
}

eim_RGBByteImage& eim_RGBByteImage::import(const eim_ByteImage& redA, const eim_ByteImage& greenA,
                                           const eim_ByteImage& blueA) {
  // Checked before any resize, so planes that do not match leave this image untouched. The loop
  // below reads all three with one index and depends on it.
  if (redA.width() != blueA.width() || redA.width() != greenA.width() || redA.height() != blueA.height() ||
      redA.height() != greenA.height()) {
    throw ert_RangeError("import( const eim_ByteImage&, const eim_ByteImage&, const eim_ByteImage& ): ByteImages have "
                         "different sizes ( %d x %d, %d x %d, %d x %d )",
                         redA.width(), redA.height(), greenA.width(), greenA.height(), blueA.width(), blueA.height());
  }
  // Planes viewing this image's bytes: imported from copies.
  if (planeInBlock(*this, redA) || planeInBlock(*this, greenA) || planeInBlock(*this, blueA)) {
    // All three are copied even if just one overlaps, which lets the second call pass the overlap
    // test and go straight to the conversion.
    const eim_ByteImage red(redA), green(greenA), blue(blueA);
    return import(red, green, blue);
  }
  size(redA.width(), redA.height());
  for (int32 i = 0; i < sizeE; ++i) data[i] = ebs_RGB(redA.data[i], greenA.data[i], blueA.data[i]);
  return *this;
}

eim_RGBByteImage& eim_RGBByteImage::import(const eim_ByteImage& yA, const eim_UVByteImage& uvA) {
  // Wants a chrominance pair for every pixel. Subsampled chrominance goes through
  // assignLuminanceChrominance instead.
  if (yA.width() != uvA.width() || yA.height() != uvA.height()) {
    throw ert_RangeError("eim_RGBByteImage::import( const eim_ByteImage&, const eim_UVByteImage& ): images have "
                         "different sizes: ( %d, %d ) != ( %d, %d )",
                         yA.width(), yA.height(), uvA.width(), uvA.height());
  }
  if (planeInBlock(*this, yA) || planeInBlock(*this, uvA)) {
    const eim_ByteImage y(yA);
    const eim_UVByteImage uv(uvA);
    return import(y, uv);
  }
  size(yA.width(), yA.height());
  for (int32 i = 0; i < sizeE; ++i) data[i] = eim_yuvToRgb(yA.data[i], uvA.data[i].u, uvA.data[i].v);
  return *this;
}

// Replaces one channel and keeps the other two, so a colour image can be built by three calls in
// any order. Gray sets all three channels.
eim_RGBByteImage& eim_RGBByteImage::import(ebs_ColorType colourA, const eim_ByteImage& imageA) {
  if (planeInBlock(*this, imageA)) {
    const eim_ByteImage plane(imageA);
    return import(colourA, plane);
  }
  // An empty image takes the plane's size and is filled first, because the loops below write a
  // single channel and the others would otherwise stay unset.
  if (sizeE == 0) {
    size(imageA.width(), imageA.height());
    fill(ebs_RGB());
  }
  if (widthE != imageA.width() || heightE != imageA.height()) {
    throw ert_RangeError("eim_RGBByteImage::import( ebs_ColorType, const eim_ByteImage& ): size of this image (%d x %d) "
                         "is not the same as size of color image (%d x %d)",
                         widthE, heightE, imageA.width(), imageA.height());
  }
  const uint8* src = imageA.data;
  switch (colourA) {
    case ebs_COLOR_BLUE:
      for (int32 i = 0; i < sizeE; ++i) data[i].b = src[i];
      break;
    case ebs_COLOR_GREEN:
      for (int32 i = 0; i < sizeE; ++i) data[i].g = src[i];
      break;
    case ebs_COLOR_RED:
      for (int32 i = 0; i < sizeE; ++i) data[i].r = src[i];
      break;
    case ebs_COLOR_GRAY:
      for (int32 i = 0; i < sizeE; ++i) data[i] = ebs_RGB(src[i], src[i], src[i]);
      break;
    // Any other colour value writes no channel.
    default:
      break;
  }
  return *this;
}

void eim_RGBByteImage::assignLuminanceChrominance(const eim_SegmLCByteImage& imageA) {
  const eim_ByteImage& luminance = imageA.luminance();
  const eim_UVByteImage& uv = imageA.uvImage();
  int32 w = luminance.width(), h = luminance.height(), r = imageA.log2SizeRatio();
  // The block loop needs chrominance that starts at the luminance origin and covers it exactly.
  // With r = 1, 160 × 120 pairs fit 320 × 240 pixels, but a width of 321 fails since 160 << 1 is
  // 320. The limit on r keeps the shifts, and 1 << r below, within int32; it is tested first so
  // that no shift runs with a bad count.
  bool direct = imageA.uvOffsetX() == 0 && imageA.uvOffsetY() == 0 && r >= 0 && r < 31 &&
                static_cast<int64>(uv.widthE) << r == w && static_cast<int64>(uv.heightE) << r == h;
  if (!direct) {
    // Offset or mismatched planes: a copy is first brought to one chrominance
    // pair a pixel by the luminance-chrominance image's own resampling.
    eim_SegmLCByteImage resampled(imageA);
    // Works on the copy because resampling alters the image, and the source is const.
    resampled.log2SizeRatio(0, eim_UV_SAMPLE_FAST);
    const eim_UVByteImage& fullUv = resampled.uvImage();
    const eim_ByteImage& y = resampled.luminance();
    // One index runs over both planes below, so unequal extents would read past the smaller one.
    if (fullUv.widthE != y.width() || fullUv.heightE != y.height()) {
      throw ert_Error("eim_Image& eim_RGBByteImage::operator=( const eim_Image& imageA ): chrominance plane does not "
                      "fit the luminance plane");
    }
    size(y.width(), y.height());
    for (int32 i = 0; i < sizeE; ++i) data[i] = eim_yuvToRgb(y.data[i], fullUv.data[i].u, fullUv.data[i].v);
    return;
  }
  size(w, h);
  // One chrominance pair colours a block of 2^r × 2^r pixels; its terms are
  // formed once for the block.
  int32 block = 1 << r;
  for (int32 cy = 0; cy < uv.heightE; ++cy) {
    const ebs_UV* pairs = uv.row(cy);
    for (int32 cx = 0; cx < uv.widthE; ++cx) {
      // Pair cx, cy covers columns cx << r and rows cy << r onwards: with r = 1, pair 5, 3 colours
      // columns 10 to 11 of rows 6 to 7. The exact fit tested above means the blocks fill the
      // image without gaps or overrun.
      eim_YuvTerms terms(pairs[cx].u, pairs[cx].v);
      for (int32 dy = 0; dy < block; ++dy) {
        int32 y = (cy << r) + dy;
        const uint8* lum = luminance.row(y) + (cx << r);
        ebs_RGB* out = row(y) + (cx << r);
        for (int32 dx = 0; dx < block; ++dx) out[dx] = terms.rgb(lum[dx]);
      }
    }
  }
}

esm_InStream& eim_RGBByteImagePtr::load(esm_InStream& inA) {
  // Read whole before it is taken: a stream over the pixels of the image held
  // before read them after they were freed, and a cut or damaged stream
  // dropped that image and left in its place one half read (sized, its
  // pixels never written).
  ert_TmplPtr<eim_RGBByteImage> made;
  made.adopt(new eim_RGBByteImage());
  made->read(inA);
  // Reached once read has returned; if it throws, the pointer still holds its earlier image.
  take(made.get());
  return inA;
}

// The file's format is detected from the stream, and the stream form does the rest, so a failed
// read keeps the held image here as well.
void eim_RGBByteImagePtr::load(const char* fileA) {
  esm_InFStream in(ert_String(fileA), esm_IO_DETECT);
  load(in);
}
