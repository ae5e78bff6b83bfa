// egr_Pgm and egr_Ppm: the binary portable graymap (P5) and pixmap (P6)
// files for egr_Bitmap, one byte a sample. Readers take outside input: the
// magic is checked by peeking (nothing consumed on refusal), header numbers
// above INT32_MAX, 1,024 digits or more and bytes that belong to no number,
// blank or comment are a corrupt header; any maximum value is taken and
// ignored (samples are one byte each and read unscaled, so a two-byte file
// is misread rather than refused); sample
// blocks the stream cannot hold, or that end early, raise before or while the
// bitmap is filled (a cut file would otherwise pass for a picture whose
// missing samples are zeros or left unfilled). Writers take egr_BYTE_GRAY (PGM) and egr_LONG_RGB with
// alignment exponent 2 (PPM) only, refused before any output.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_PNM_H_
#define KERNEL_COMMON_SRC_GRAPHICS_PNM_H_

#include "Kernel/common/src/Graphics/bitmap.h"

class egr_Pgm {
 public:
  egr_Pgm() {}
  egr_Pgm(const egr_Pgm& otherA) { operator=(otherA); }
  virtual ~egr_Pgm() {}
  virtual egr_Pgm& operator=(const egr_Pgm&) { return *this; }
  virtual const ebs_ClassId& classId() const;

  bool isBinaryPgm(esm_InStream& inA) const;
  esm_InStream& read(esm_InStream& inA, egr_Bitmap& bitmapA) const;
  esm_OutStream& write(esm_OutStream& outA, const egr_Bitmap& bitmapA) const;
  // One decimal header number; -1 for 1,024 digits or more.
  int32 readNumber(esm_InStream& inA) const;
};

class egr_Ppm {
 public:
  egr_Ppm() {}
  egr_Ppm(const egr_Ppm& otherA) { operator=(otherA); }
  virtual ~egr_Ppm() {}
  virtual egr_Ppm& operator=(const egr_Ppm&) { return *this; }
  virtual const ebs_ClassId& classId() const;

  bool isBinaryPpm(esm_InStream& inA) const;
  esm_InStream& read(esm_InStream& inA, egr_Bitmap& bitmapA) const;
  esm_OutStream& write(esm_OutStream& outA, const egr_Bitmap& bitmapA) const;
  int32 readNumber(esm_InStream& inA) const;
};

#endif  // KERNEL_COMMON_SRC_GRAPHICS_PNM_H_
