/*
 * Supplies the default bodies for the image operations, most of which end in one shared helper
 * that throws with the name of the object's own class. The exceptions are assignment, equality,
 * the class entry and two paint forms. Those paint forms take a point or a rectangle, reduce it to
 * plain numbers and call the matching virtual paint, so a derived class overrides only the number
 * forms. Nothing here reads or changes pixels.
 */
#include "Kernel/common/src/Image/image.h"

#include "Kernel/common/src/Image/imagelib.h"

namespace {

// The refusal of an operation this image's class does not have.
[[noreturn]] void notImplemented(const eim_Image& imageA, const char* formatA) {
  // classId() is virtual, so the name is that of the object's real class. It fills the single %s
  // that formatA must hold.
  throw ert_NotImplementedError(formatA, imageA.classId().name);
}

}  // namespace

ebs_Object& eim_Image::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = eim_classIdOf(eim_CID_Image);
  if (!objectA.isA(own)) {
    throw ert_Error("ebs_Object& eim_Image::operator=( const ebs_Object& objectA ): cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, own.name);
  }
  // The class check above makes this cast valid. The call is virtual, so a derived class's own
  // image assignment takes over from here.
  operator=(static_cast<const eim_Image&>(objectA));
  return *this;
}

bool eim_Image::operator==(const ebs_Object& objectA) const {
  // This test must come first: it turns away objects of another class before the cast below treats
  // objectA as an image.
  if (!ebs_Object::operator==(objectA)) return false;
  return isSameType(static_cast<const eim_Image&>(objectA));
}

const ebs_ClassId& eim_Image::classId() const { return eim_classIdOf(eim_CID_Image); }

// Passes on the object part alone; a derived class has to copy its size and pixels itself.
eim_Image& eim_Image::operator=(const eim_Image& imageA) {
  ebs_Object::operator=(imageA);
  return *this;
}

// Compares the type tags only, so two images of different size or content still count as equal
// unless a derived class overrides this.
bool eim_Image::isSameType(const eim_Image& imageA) const { return imageType() == imageA.imageType(); }

// No return statement is needed here or in the refusals below, because the helper is [[noreturn]].
eim_Image& eim_Image::operator+=(const eim_Image&) {
  notImplemented(*this, "operator+=( const eim_Image& ) not implemented for '%s'");
}

eim_Image& eim_Image::operator-=(const eim_Image&) {
  notImplemented(*this, "operator-=( const eim_Image& ) not implemented for '%s'");
}

eim_Image& eim_Image::operator*=(const eim_Image&) {
  notImplemented(*this, "operator*=( const eim_Image& ) not implemented for '%s'");
}

void eim_Image::paint(const egr_Graphics&, int32, int32) {
  notImplemented(*this, "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32 ) not implemented for '%s'");
}

void eim_Image::paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) { paint(graphicsA, posA.x, posA.y); }

void eim_Image::paint(const egr_Graphics&, int32, int32, int32, int32) {
  notImplemented(*this,
                 "eim_Image::paint( const egr_Graphics& graphicsA, int32, int32,int32, int32 ) not implemented for '%s'");
}

void eim_Image::paint(const egr_Graphics& graphicsA, const ets_IntRect& rectA) {
  // Corners further apart than an int32 holds overflowed the width or height
  // handed on (INT32_MIN to INT32_MAX, say): such a rectangle is refused.
  int64 width = static_cast<int64>(rectA.vecMax.x) - rectA.vecMin.x;
  int64 height = static_cast<int64>(rectA.vecMax.y) - rectA.vecMin.y;
  // A value that changes when cast to int32 does not fit: 4294967295 becomes -1 and is refused.
  // Reversed corners give a negative size, which passes if it fits.
  if (width != static_cast<int32>(width) || height != static_cast<int32>(height)) {
    throw ert_RangeError("void eim_Image::paint( const egr_Graphics& graphicsA, const ets_IntRect& rectA ): a rectangle "
                         "of %lli x %lli pixels does not fit the painted size",
                         width, height);
  }
  // The size is max minus min with nothing added: corners (1, 2) and (5, 7) paint 4 x 5 at (1, 2).
  paint(graphicsA, rectA.vecMin.x, rectA.vecMin.y, static_cast<int32>(width), static_cast<int32>(height));
}

egr_Bitmap& eim_Image::convertTo(egr_Bitmap&) const {
  notImplemented(*this, "egr_Bitmap& eim_Image::convertTo( egr_Bitmap& bitmapA ) const: not implemented for '%s'");
}

ets_IntRect eim_Image::rescale(const eim_Image&, int32, int32) {
  notImplemented(*this, "rescale( const eim_Image&, int32, int32 ) not implementd for '%s'");
}

ets_IntRect eim_Image::rescale(const eim_Image&, const ets_IntRect&, int32, int32) {
  notImplemented(*this, "rescale( const eim_Image&, const ets_IntRect&, int32, int32 ) not implementd for '%s'");
}

void eim_Image::copy(const eim_Image&, const ets_IntRect&) {
  notImplemented(*this, "copy( const eim_Image&, const ets_IntRect& ) not implemented for '%s'");
}

void eim_Image::copy(int32, int32, const eim_Image&) {
  notImplemented(*this, "copy( int32, int32, const eim_Image& ) not implemented for '%s'");
}

// Unlike the paint forms, this does not forward to the int32 form; a class must override both to
// offer both.
void eim_Image::copy(const ets_Int2DVec&, const eim_Image&) {
  notImplemented(*this, "copy( const ets_Int2DVec&, const eim_Image& ) not implemented for '%s'");
}

void eim_Image::copy(int32, int32, const eim_Image&, const ets_IntRect&) {
  notImplemented(*this, "copy( int32, int32, const eim_Image&, const ets_IntRect& ) not implemented for '%s'");
}

void eim_Image::copy(const ets_Int2DVec&, const eim_Image&, const ets_IntRect&) {
  notImplemented(*this, "copy( const ets_Int2DVec&, const eim_Image&, const ets_IntRect& ) not implemented for '%s'");
}

void eim_Image::rotate(const eim_Image&, float, int32, int32) {
  notImplemented(*this, "rotate( const eim_Image&, float, int32, int32 ) not implemented for '%s'");
}

// Refuses by itself too, even where a derived class has the int32 form.
void eim_Image::rotate(const eim_Image&, float, const ets_Int2DVec&) {
  notImplemented(*this, "rotate( const eim_Image&, float, const ets_Int2DVec& ) not implemented for '%s'");
}

eim_Image& eim_Image::warp(const eim_Image&, const ets_Float2DAlt&, int32, int32) {
  notImplemented(*this, "eim_Image::warp( const eim_Image&, const ets_Float2Alt&, int32, int32 ) not implemented for %s");
}

void eim_Image::mirrorX() { notImplemented(*this, "mirrorX() not implemented for '%s'"); }

void eim_Image::mirrorY() { notImplemented(*this, "mirrorY() not implemented for '%s'"); }
