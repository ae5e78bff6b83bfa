// egr_Bitmap, the Graphics library's raster: a byte array of rows padded to
// 2^alignmentExponent bytes, in one of six packed pixel types, with a clip
// rectangle for drawing. It is the exchange format between images and picture
// files (read/write dispatch on the stream's io type). Not an ebs_Object; its
// object wrapper is egr_BitmapObj. Sizes are checked in 64 bits before the
// object changes (ert_RangeError); an invalid pixel type raises egr_string's
// error. A bitmap wrapping an outside buffer never frees it. One thread at a
// time; the free helpers keep no state.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_BITMAP_H_
#define KERNEL_COMMON_SRC_GRAPHICS_BITMAP_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Basic/instream.h"
#include "Kernel/common/src/Basic/outstream.h"
#include "Kernel/common/src/Basic/pixel.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/tmplarr.h"

enum egr_PixelType : int32 {
  egr_BIT_MASK = 0,
  egr_BYTE_GRAY = 1,
  egr_SHORT_555_RGB = 2,
  egr_SHORT_565_RGB = 3,
  egr_LONG_RGB = 4,
  egr_LONG_ARGB = 5,
};

class egr_Bitmap : public ert_TmplArr<uint8> {
 public:
  // Rows are aligned to at most 2^30 bytes: a larger alignment unit does not
  // fit the int32 row stride (the rounding would overflow it), and a
  // negative exponent would start rows inside a byte.
  static const int32 kMaxAlignmentExponent = 30;

  egr_Bitmap();
  egr_Bitmap(const egr_Bitmap& bitmapA);
  ~egr_Bitmap() override;

  egr_Bitmap& operator=(const egr_Bitmap& bitmapA);
  bool operator==(const egr_Bitmap& bitmapA) const;

  virtual const ebs_ClassId& classId() const;
  virtual void create(egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA);
  // Refers to dataA (bytesPerRow * height bytes at that stride) without
  // owning it; the caller keeps it alive while the bitmap refers to it.
  virtual void create(void* dataA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA);
  virtual esm_OutStream& write(esm_OutStream& outA) const;
  virtual esm_InStream& read(esm_InStream& inA);

  // Drawing: raw pixel values of the bitmap's own type, clipped to the clip
  // rectangle intersected with the bitmap; 8, 16 and 32 bits a pixel only
  // (other depths warn and draw nothing).
  virtual void drawPixel(int32 xA, int32 yA, uint32 fillA);
  virtual void drawLine(int32 x1A, int32 y1A, int32 x2A, int32 y2A, uint32 fillA);
  virtual void drawRect(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA);
  virtual void fillRect(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA);
  virtual void drawOval(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA);
  virtual void fillOval(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, uint32 fillA);
  virtual void move(int32 xMinA, int32 yMinA, int32 widthA, int32 heightA, int32 deltaXA, int32 deltaYA);

  // Scaled copies of a source rectangle into a rectangle of this bitmap,
  // converting the pixel type: nearest source pixel, or bilinear. Both
  // rectangles are trimmed to their bitmaps and every read stays inside the
  // source bitmap; negative origins raise ert_RangeError.
  virtual void smoothStretchCopy(int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap& srcA,
                                 int32 srcXA, int32 srcYA, int32 srcWidthA, int32 srcHeightA);
  virtual void stretchCopy(int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap& srcA, int32 srcXA,
                           int32 srcYA, int32 srcWidthA, int32 srcHeightA);

  // Releases an owned buffer and leaves a bitmap of no pixels. Kept width
  // and height without a buffer made every later reader (a copy, import,
  // scaling, a scaled copy, the picture writers, an image taking the bitmap)
  // walk the old rows through a null pointer; type and exponent stay.
  void free();

  // Per-pixel access without bounds checks (callers pass inside coordinates).
  uint32 pixel(int32 xA, int32 yA) const;
  void setPixel(int32 xA, int32 yA, uint32 valueA);
  void setClip(int32 xMinA, int32 yMinA, int32 xMaxA, int32 yMaxA);
  bool isTransparent(int32 xA, int32 yA) const;
  bool isTransparent(int32 xMinA, int32 yMinA, int32 xMaxA, int32 yMaxA) const;

  // Conversions: *this becomes srcA in another type or alignment. Refused
  // pairs raise ert_NotImplementedError after *this has been re-created.
  egr_Bitmap& import(const egr_Bitmap& srcA, egr_PixelType pixelTypeA, int32 alignmentExponentA, bool alphaA);
  egr_Bitmap& import(const egr_Bitmap& colorA, const egr_Bitmap& alphaA, egr_PixelType pixelTypeA,
                     int32 alignmentExponentA);
  // Gray bytes take the low byte of the truncated product; the colour types
  // scale by the integer part of the factor without clamping, ARGB keeping
  // its alpha byte; a bit mask inverts below 0.5.
  egr_Bitmap& operator*=(float factorA);

  esm_OutStream& writeTiff(esm_OutStream& outA, bool lzwCmprA) const;
  esm_OutStream& writeJpg(esm_OutStream& outA, int32 qualityA) const;
  void save(const char* fileA, esm_IOType ioTypeA) const;
  void load(const char* fileA, esm_IOType ioTypeA);

  // Bytes of a bitmap of that geometry (bytesPerRow * height), with every
  // refusal of create; nothing changes. sigA names the caller in messages.
  static int64 layoutBytes(egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA,
                           const char* sigA);
  static int32 rowBytes(egr_PixelType pixelTypeA, int32 widthA, int32 alignmentExponentA);

  int32 width;
  int32 height;
  egr_PixelType pixelType;
  int32 alignmentExponent;
  int32 bytesPerRow;
  int32 bitsPerPixel;
  int32 clipXMin;
  int32 clipYMin;
  int32 clipXMax;
  int32 clipYMax;

 private:
  void setGeometry(egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 alignmentExponentA);
  esm_InStream& readText(esm_InStream& inA);
  esm_InStream& readBinary(esm_InStream& inA);
  void writeText(esm_OutStream& outA) const;
  void writeBinary(esm_OutStream& outA) const;
};

int32 egr_bitsPerPixel(egr_PixelType pixelTypeA);
ebs_String egr_string(egr_PixelType pixelTypeA);
egr_PixelType egr_pixelType(const ebs_String& stringA);
esm_InStream& operator>>(esm_InStream& inA, egr_PixelType& typeA);
esm_OutStream& operator<<(esm_OutStream& outA, egr_PixelType typeA);
void egr_decompose(egr_PixelType pixelTypeA, uint32 pixelA, uint8& redA, uint8& greenA, uint8& blueA,
                   uint8& alphaA);
uint32 egr_compose(egr_PixelType pixelTypeA, uint8 redA, uint8 greenA, uint8 blueA, uint8 alphaA);
ebs_RGB egr_rgb(egr_PixelType pixelTypeA, uint32 pixelA);

bool ebs_isImageFile(const ert_String& fileA);

#endif  // KERNEL_COMMON_SRC_GRAPHICS_BITMAP_H_
