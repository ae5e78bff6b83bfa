/*
 * Gives the bitmap its object-model side and adds two helpers for the drawing surface. Assignment
 * from a generic object checks the class first and then hands over to the typed assignment, so a
 * mismatch throws with the target untouched. Streaming puts the class tag before the bitmap's own
 * form, and reading applies the same test of the io type, so both directions agree on whether a
 * tag is there. The surface helpers turn rectangles into origin and extent, and let a counted
 * pointer take only objects that are surfaces.
 */
#include "Kernel/common/src/Graphics/bitmapobj.h"

#include "Kernel/common/src/Graphics/graphicslib.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

// Text and the binary forms 3 and 4 carry the class tag; every other io type
// goes to the bitmap alone, as a picture file or the bitmap's refusal of a
// type it has no form for (0 and 5 among them).
bool objectForm(esm_IOType ioTypeA) { return ioTypeA >= esm_IO_ASCII && ioTypeA <= esm_IO_OLD_BINARY2; }

}  // namespace

ebs_Object& egr_BitmapObj::operator=(const ebs_Object& objectA) {
  if (!objectA.classId().isA(egr_classIdOf(egr_CID_BitmapObj))) {
    throw ert_Error("ebs_Object& egr_BitmapObj::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "egr_BitmapObj");
  }
  // Passing the class id test does not prove the C++ type, so the cast is checked as well;
  // dereferencing a failed one would be undefined.
  const egr_BitmapObj* other = dynamic_cast<const egr_BitmapObj*>(&objectA);
  if (other == nullptr) {
    throw ert_Error("ebs_Object& egr_BitmapObj::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, "egr_BitmapObj");
  }
  // The argument's static type now selects the overload for egr_BitmapObj, so this does not call
  // itself.
  return operator=(*other);
}

// Only the bitmap part is assigned; the ebs_Object base of the target is left alone.
egr_BitmapObj& egr_BitmapObj::operator=(const egr_BitmapObj& objectA) {
  if (this != &objectA) egr_Bitmap::operator=(objectA);
  return *this;
}

egr_BitmapObj& egr_BitmapObj::operator=(const egr_Bitmap& bitmapA) {
  egr_Bitmap::operator=(bitmapA);
  return *this;
}

// An object of another class compares unequal here, whereas assigning from it throws.
bool egr_BitmapObj::operator==(const ebs_Object& objectA) const {
  const egr_BitmapObj* other = dynamic_cast<const egr_BitmapObj*>(&objectA);
  return other != nullptr && egr_Bitmap::operator==(*other);
}

const ebs_ClassId& egr_BitmapObj::classId() const { return egr_classIdOf(egr_CID_BitmapObj); }

esm_OutStream& egr_BitmapObj::write(esm_OutStream& outA) const {
  if (objectForm(outA.ioType())) ebs_Object::write(outA);
  return egr_Bitmap::write(outA);
}

esm_InStream& egr_BitmapObj::read(esm_InStream& inA) {
  if (objectForm(inA.ioType())) ebs_Object::read(inA);
  return egr_Bitmap::read(inA);
}

const ebs_ClassId& egr_Graphics::classId() const { return egr_classIdOf(egr_CID_Graphics); }

void egr_Graphics::update() {}

// The far corner is exclusive, since an extent is max minus min: x from 10 to 14 gives a width of
// 4. An inverted rectangle gives a negative extent, which is passed on to the surface's own
// drawBitmap.
void egr_Graphics::drawBitmap(const ets_IntRect& dstA, const egr_Bitmap& bitmapA, const ets_IntRect& srcA) const {
  // The extents in 64 bits: a rectangle from INT32_MIN to INT32_MAX
  // overflowed int32 in the subtraction; one that int32 cannot hold is
  // refused.
  auto extent = [](int32 minA, int32 maxA) {
    int64 e = static_cast<int64>(maxA) - minA;
    if (e < INT32_MIN || e > INT32_MAX) {
      throw ert_RangeError("void egr_Graphics::drawBitmap( const ets_IntRect& dstA, const egr_Bitmap& bitmapA, const "
                           "ets_IntRect& srcA ) const: extent %lli does not fit int32",
                           static_cast<long long>(e));
    }
    return static_cast<int32>(e);
  };
  // All four extents are computed before the drawing call, so a refused rectangle draws nothing.
  int32 w = extent(dstA.vecMin.x, dstA.vecMax.x), h = extent(dstA.vecMin.y, dstA.vecMax.y);
  int32 sw = extent(srcA.vecMin.x, srcA.vecMax.x), sh = extent(srcA.vecMin.y, srcA.vecMax.y);
  drawBitmap(dstA.vecMin.x, dstA.vecMin.y, w, h, bitmapA, srcA.vecMin.x, srcA.vecMin.y, sw, sh);
}

egr_GraphicsPtr& egr_GraphicsPtr::operator=(const ebs_ObjectPtr& objectPtrA) {
  if (objectPtrA.isNull()) {
    release();
    return *this;
  }
  egr_Graphics* surface = nullptr;
  if (objectPtrA->classId().isA(egr_classIdOf(egr_CID_Graphics))) {
    surface = dynamic_cast<egr_Graphics*>(objectPtrA.get());
  }
  // Both failures end here, a class id that is no surface and a cast that yields null; nothing has
  // been taken yet.
  if (surface == nullptr) {
    throw ert_Error(
        "egr_GraphicsPtr& egr_GraphicsPtr::operator=( const ebs_ObjectPtr& objectPtrA ): cannot convert class '%s*' "
        "to '%s*'",
        objectPtrA->classId().name, "egr_Graphics");
  }
  take(surface);
  return *this;
}
