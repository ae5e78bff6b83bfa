// A bitmap laid over pixels in its own block (a view of its lower rows),
// and copies from such a view into the bitmap that owns the block.
// Unmended, the block was freed first and the bitmap then read and wrote
// freed memory; each row runs in a child.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Graphics/bitmap.h"
#include "Kernel/common/src/Graphics/graphicslib.h"

#if defined(__SANITIZE_ADDRESS__)
#define FA_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FA_LEAK_CHECK 1
#endif
#endif
#ifndef FA_LEAK_CHECK
#define FA_LEAK_CHECK 0
#endif
#if FA_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace {

const char kOwnBlock[] =
    "ert_Error void egr_Bitmap::create( void* dataA, egr_PixelType pixelTypeA, int32 widthA, int32 heightA, int32 "
    "alignmentExponentA ): dataA lies in the bitmap's own block";

// A 4 x 4 gray bitmap of pixel values 0 .. 15 laid over its own block from
// byte offsetA: refused, and the bitmap as it was.
bool refusesItsOwnBlock(int32 offsetA) {
  egr_init();
  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, 4, 4, 0);
  for (int32 i = 0; i < bitmap.sizeE; ++i) bitmap.data[i] = static_cast<uint8>(i);
  const int32 stride = bitmap.bytesPerRow;
  const std::string error = fa_test::errorOf([&] { bitmap.create(bitmap.data + offsetA, egr_BYTE_GRAY, 4, 2, 0); });
  bool same = bitmap.width == 4 && bitmap.height == 4 && bitmap.bytesPerRow == stride && bitmap.ownData;
  for (int32 i = 0; i < bitmap.sizeE && same; ++i) same = bitmap.data[i] == static_cast<uint8>(i);
  return error == kOwnBlock && same;
}

// Laid over its own block's first byte (its upper rows, or another type
// over the same bytes), the bitmap keeps the block and frees it: the block
// was no longer owned, and nothing freed it. Under the leak checker the
// child checks for the leak itself; elsewhere the bitmap must still own it.
bool keepsItsOwnBlockFromItsFirstByte() {
  egr_init();
  bool viewed = false;
  {
    egr_Bitmap bitmap;
    bitmap.create(egr_BYTE_GRAY, 4, 4, 0);
    for (int32 i = 0; i < bitmap.sizeE; ++i) bitmap.data[i] = static_cast<uint8>(i);
    uint8* block = bitmap.data;
    bitmap.create(bitmap.data, egr_BYTE_GRAY, 4, 2, 0);
    viewed = bitmap.data == block && bitmap.width == 4 && bitmap.height == 2 && bitmap.sizeE == 8 &&
             bitmap.pixel(3, 1) == 7;
#if !FA_LEAK_CHECK
    viewed = viewed && bitmap.ownData;
#endif
  }
#if FA_LEAK_CHECK
  return viewed && __lsan_do_recoverable_leak_check() == 0;
#else
  return viewed;
#endif
}

// A 4 x 4 gray bitmap of pixel values 0 .. 15 and a second bitmap laid over
// its rows 0 and 1 (offset 0) or 1 and 2 (offset 4).
struct ViewedBitmap {
  egr_Bitmap owner, view, before;
  ViewedBitmap(int32 offsetA, bool fitMemoryA) {
    egr_init();
    owner.fitMemory = fitMemoryA;
    owner.create(egr_BYTE_GRAY, 4, 4, 0);
    for (int32 i = 0; i < owner.sizeE; ++i) owner.data[i] = static_cast<uint8>(i);
    view.create(owner.data + offsetA, egr_BYTE_GRAY, 4, 2, 0);
    before = view;  // the view's pixels as an independent bitmap
  }
};

// Same geometry and pixels (padding bytes, which conversions do not write,
// aside).
bool samePixels(const egr_Bitmap& aA, const egr_Bitmap& bA) {
  if (aA.width != bA.width || aA.height != bA.height || aA.pixelType != bA.pixelType ||
      aA.bytesPerRow != bA.bytesPerRow) {
    return false;
  }
  for (int32 y = 0; y < aA.height; ++y) {
    for (int32 x = 0; x < aA.width; ++x) {
      if (aA.pixel(x, y) != bA.pixel(x, y)) return false;
    }
  }
  return true;
}

// Assigned from, converted from or scaled from a bitmap that views its own
// block, a bitmap reallocated that block (the view then read freed memory)
// or overwrote the view's pixels while it still read them. Each result must
// be what the same call gives from an independent copy of the view.
bool assignedFromAView(bool fitMemoryA) {
  ViewedBitmap v(4, fitMemoryA);
  v.owner = v.view;
  return v.owner == v.before;
}

bool importedFromAView(egr_PixelType typeA) {
  ViewedBitmap v(4, false);
  egr_Bitmap expected;
  expected.import(v.before, typeA, 2, false);
  v.owner.import(v.view, typeA, 2, false);
  return samePixels(v.owner, expected);
}

bool joinedFromAView() {
  egr_init();
  egr_Bitmap owner, color, alpha;
  owner.create(egr_LONG_ARGB, 2, 2, 0);
  for (int32 i = 0; i < 4; ++i) owner.setPixel(i % 2, i / 2, 0x01020304u * static_cast<uint32>(i + 1));
  color.create(owner.data, egr_LONG_RGB, 2, 2, 0);
  egr_Bitmap grays;
  grays.create(egr_BYTE_GRAY, 2, 2, 0);
  for (int32 i = 0; i < 4; ++i) grays.setPixel(i % 2, i / 2, static_cast<uint32>(10 * i));
  alpha = grays;
  egr_Bitmap expected, colorCopy(color);
  expected.import(colorCopy, alpha, egr_LONG_ARGB, 4);
  owner.import(color, alpha, egr_LONG_ARGB, 4);
  return samePixels(owner, expected);
}

template <class Copy>
bool scaledFromAView(Copy copyA) {
  ViewedBitmap v(0, false);
  egr_Bitmap expected(v.owner);
  copyA(expected, v.before);
  copyA(v.owner, v.view);
  return samePixels(v.owner, expected);
}

TEST(GraphicsAliasing, CopiesFromAViewOfTheirOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"assigned, block kept", [] { return assignedFromAView(false); }},
      {"assigned, block fitted", [] { return assignedFromAView(true); }},
      {"imported into a wider type", [] { return importedFromAView(egr_LONG_RGB); }},
      {"imported over the kept block", [] { return importedFromAView(egr_SHORT_565_RGB); }},
      {"colour joined with alpha", [] { return joinedFromAView(); }},
      {"stretched",
       [] {
         return scaledFromAView(
             [](egr_Bitmap& dA, const egr_Bitmap& sA) { dA.stretchCopy(0, 0, 4, 4, sA, 0, 0, 4, 2); });
       }},
      {"smoothly stretched",
       [] {
         return scaledFromAView(
             [](egr_Bitmap& dA, const egr_Bitmap& sA) { dA.smoothStretchCopy(0, 0, 4, 4, sA, 0, 0, 4, 2); });
       }},
  });
}

TEST(GraphicsAliasing, BitmapOverItsOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"from its second row", [] { return refusesItsOwnBlock(4); }},
      {"from its last byte", [] { return refusesItsOwnBlock(15); }},
      {"from its first byte", [] { return keepsItsOwnBlockFromItsFirstByte(); }},
  });
}

// A 4 x 4 gray bitmap of pixel values 0 .. 15 (in a block of roomA
// bytes) assigned a view of viewRowsA rows of its own block from byte
// offsetA: it takes the view's pixels as they were. Unmended, the pixels
// were copied over the bytes still to be copied (a sanitizer report).
bool takesAViewOfItsOwnBlock(int32 roomA, int32 offsetA, int32 viewRowsA) {
  egr_init();
  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, roomA / 4, 4, 0);
  bitmap.create(egr_BYTE_GRAY, 4, 4, 0);
  for (int32 i = 0; i < roomA; ++i) bitmap.data[i] = static_cast<uint8>(i);
  egr_Bitmap view;
  view.create(bitmap.data + offsetA, egr_BYTE_GRAY, 4, viewRowsA, 0);
  bitmap = view;
  bool same = bitmap.width == 4 && bitmap.height == viewRowsA && bitmap.ownData;
  for (int32 i = 0; i < 4 * viewRowsA && same; ++i) same = bitmap.data[i] == static_cast<uint8>(offsetA + i);
  return same;
}

// The same bitmap (in a block of roomA bytes) converted from a view of its
// three lower rows into another type, or joined from such a view as its
// colour (with fitMemory, so that its block is replaced): it takes what a
// copy of the view gives. Unmended, a replaced block was freed before the
// view was read, a kept one written ahead of it.
bool importsAViewOfItsOwnBlock(int32 roomA, egr_PixelType typeA, bool joinA) {
  egr_init();
  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, roomA / 4, 4, 0);
  bitmap.create(egr_BYTE_GRAY, 4, 4, 0);
  for (int32 i = 0; i < roomA; ++i) bitmap.data[i] = static_cast<uint8>(37 * i + 11);
  egr_Bitmap view;
  view.create(bitmap.data + 4, joinA ? egr_LONG_RGB : egr_BYTE_GRAY, joinA ? 1 : 4, 3, 0);
  egr_Bitmap alpha;
  alpha.create(egr_BYTE_GRAY, view.width, 3, 0);
  for (int32 i = 0; i < alpha.sizeE; ++i) alpha.data[i] = static_cast<uint8>(i);
  egr_Bitmap expected;
  bitmap.fitMemory = joinA;
  if (joinA) {
    expected.import(egr_Bitmap(view), alpha, egr_LONG_ARGB, 2);
    bitmap.import(view, alpha, egr_LONG_ARGB, 2);
  } else {
    expected.import(egr_Bitmap(view), typeA, 2, false);
    bitmap.import(view, typeA, 2, false);
  }
  return bitmap == expected;
}

TEST(GraphicsAliasing, ImportsAViewOfItsOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"into a larger type", [] { return importsAViewOfItsOwnBlock(16, egr_LONG_RGB, false); }},
      {"into a type its block holds", [] { return importsAViewOfItsOwnBlock(64, egr_SHORT_565_RGB, false); }},
      {"joined as its colour", [] { return importsAViewOfItsOwnBlock(32, egr_LONG_ARGB, true); }},
  });
}

// The same bitmap stretched (smoothly when smoothA) from a view of its
// upper viewRowsA rows into rows 1 to 3: it takes what the stretch from a
// copy of the view gives. Unmended, each row was written before the rows
// below it were read from it.
bool stretchesAViewOfItsOwnBlock(int32 viewRowsA, bool smoothA) {
  egr_init();
  egr_Bitmap bitmap;
  bitmap.create(egr_BYTE_GRAY, 4, 4, 0);
  for (int32 i = 0; i < bitmap.sizeE; ++i) bitmap.data[i] = static_cast<uint8>(37 * i + 11);
  egr_Bitmap view;
  view.create(bitmap.data, egr_BYTE_GRAY, 4, viewRowsA, 0);
  egr_Bitmap expected(bitmap);
  const egr_Bitmap source(view);
  if (smoothA) {
    expected.smoothStretchCopy(0, 1, 4, 3, source, 0, 0, 4, viewRowsA);
    bitmap.smoothStretchCopy(0, 1, 4, 3, view, 0, 0, 4, viewRowsA);
  } else {
    expected.stretchCopy(0, 1, 4, 3, source, 0, 0, 4, viewRowsA);
    bitmap.stretchCopy(0, 1, 4, 3, view, 0, 0, 4, viewRowsA);
  }
  return bitmap == expected;
}

TEST(GraphicsAliasing, StretchesAViewOfItsOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"unscaled", [] { return stretchesAViewOfItsOwnBlock(3, false); }},
      {"enlarged", [] { return stretchesAViewOfItsOwnBlock(2, false); }},
      {"smoothly enlarged", [] { return stretchesAViewOfItsOwnBlock(2, true); }},
  });
}

TEST(GraphicsAliasing, AssignedAViewOfItsOwnBlock) {
  fa_test::expectEachHoldsInChild({
      {"its lower rows", [] { return takesAViewOfItsOwnBlock(16, 4, 3); }},
      {"its rows from the second byte", [] { return takesAViewOfItsOwnBlock(16, 2, 2); }},
      {"more rows than it has, in its block", [] { return takesAViewOfItsOwnBlock(32, 4, 6); }},
  });
}

}  // namespace
