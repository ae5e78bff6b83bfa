/*
 * Presents a left and a right image as one eim_Image: dimensions and memory flags are answered by
 * the left view, while resizing, arithmetic and painting go to both. Missing views are created on
 * first access, even from const methods, in the type held by componentTypeE. Forwarded operations
 * run inside passOn, which refuses to enter the same object twice; write and read use the stream's
 * Nesting guard instead. A stereo image type is the base value plus the component's type, and the
 * constructor and imageType() convert between the two.
 */
#include "Kernel/common/src/Image/stereoimage.h"

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

// Values above kStereoBase, up to and including kStereoLast, are read as base plus component type;
// the bare base names no component.
const int32 kStereoBase = eim_STEREO_IMAGE;
const int32 kStereoLast = 0x3ff;

// The stereo image behind imageA when it is one, else null.
const eim_StereoImage* asStereo(const eim_Image& imageA) {
  // The cast can still give null, for an image that reports the stereo container type but is of
  // another class.
  if (imageA.containerType() != kStereoBase) return nullptr;
  return dynamic_cast<const eim_StereoImage*>(&imageA);
}

}  // namespace

// Accepts either form: kStereoBase + eim_BYTE_IMAGE and plain eim_BYTE_IMAGE both give byte
// components. The bare base is kept as it is, and component() refuses it later. No view is created
// yet.
eim_StereoImage::eim_StereoImage(eim_ImageType typeA)
    : componentTypeE(typeA > kStereoBase && typeA <= kStereoLast ? static_cast<eim_ImageType>(typeA - kStereoBase)
                                                                 : typeA) {}

eim_StereoImage::eim_StereoImage(const eim_StereoImage& stereoA)
    : ert_RefCounted(), eim_Image(stereoA), componentTypeE(eim_BYTE_IMAGE) {
  operator=(stereoA);
}

eim_StereoImage::eim_StereoImage(const ebs_Object& objectA) : componentTypeE(eim_BYTE_IMAGE) {
  static_cast<ebs_Object&>(*this) = objectA;
}

// left() hands out the component pointer, so a stereo image can be made a
// component of itself, directly or through other stereo images: every
// operation passed on then reached the same image again without end, until
// the stack was gone. The second visit is refused.
template <class Fn>
auto eim_StereoImage::passOn(Fn fnA) const {
  // Because of this test, a function given to passOn must not call a forwarding method of the same
  // object, such as width(); it has to work on the component references.
  if (passingOnE) {
    throw ert_Error("eim_Image& eim_StereoImage::component(): the stereo image is a component of itself");
  }
  // The destructor clears the flag on a throw as well. Otherwise one failed operation would make
  // each later one look like a cycle.
  struct Mark {
    bool& flag;
    explicit Mark(bool& flagA) : flag(flagA) { flag = true; }
    ~Mark() { flag = false; }
  } mark(passingOnE);
  return fnA();
}

// Ensures that the pointer holds an image before handing out a reference. It does not test
// passingOnE, so it can be called inside passOn.
eim_Image& eim_StereoImage::component(eim_ImagePtr& ptrA) const {
  if (ptrA.isNull()) {
    // A component of the bare stereo type would be a stereo image of the
    // bare stereo type again, without end.
    if (componentTypeE == kStereoBase) {
      throw ert_Error("eim_Image& eim_StereoImage::component(): a stereo image of type 'StereoImage' has no component "
                      "type to create");
    }
    ptrA.create(componentTypeE);
  }
  return *ptrA;
}

// Returns the pointer itself, so a caller can put another image there. The dimensions reported for
// the pair then follow the left view alone.
eim_ImagePtr& eim_StereoImage::left() {
  component(leftE);
  return leftE;
}

eim_ImagePtr& eim_StereoImage::right() {
  component(rightE);
  return rightE;
}

const eim_ImagePtr& eim_StereoImage::left() const {
  component(leftE);
  return leftE;
}

const eim_ImagePtr& eim_StereoImage::right() const {
  component(rightE);
  return rightE;
}

// Any value other than eim_LEFT_IMAGE selects the right view.
eim_ImagePtr& eim_StereoImage::image(eim_StereoComponent componentA) {
  return componentA == eim_LEFT_IMAGE ? left() : right();
}

// A new type drops both views with their pixels; the next access creates fresh ones. Setting the
// current type again changes nothing. Unlike the constructor, this takes typeA as given, without
// subtracting the base.
void eim_StereoImage::componentType(eim_ImageType typeA) {
  if (typeA == componentTypeE) return;
  rightE.release();
  leftE.release();
  componentTypeE = typeA;
}

eim_StereoImage& eim_StereoImage::operator=(const eim_StereoImage& stereoA) {
  ebs_Object::operator=(stereoA);
  // Assigns to the images, not to the pointers, so the two stereo images do not come to share a
  // view. Missing views on either side are created on the way.
  passOn([&] {
    component(leftE) = stereoA.component(stereoA.leftE);
    component(rightE) = stereoA.component(stereoA.rightE);
  });
  return *this;
}

eim_Image& eim_StereoImage::operator=(const eim_Image& imageA) {
  const eim_StereoImage* stereo = asStereo(imageA);
  if (stereo == nullptr) {
    throw ert_Error("operator=( const eim_Image& ) cannot copy image of type '%s'into StereoImage",
                    eim_string(imageA.imageType()).cStr());
  }
  return operator=(*stereo);
}

bool eim_StereoImage::operator==(const eim_StereoImage&) const {
  throw ert_NotImplementedError(
      "bool eim_StereoImage::operator==( const eim_StereoImage& /* stereoImageA */ ) const: not impleneted");
}

bool eim_StereoImage::isSameType(const eim_Image& imageA) const {
  if (imageA.imageType() != imageType()) return false;
  return operator==(static_cast<const eim_StereoImage&>(imageA));
}

const ebs_ClassId& eim_StereoImage::classId() const { return eim_classIdOf(eim_CID_StereoImage); }

// With byte views this gives kStereoBase + eim_BYTE_IMAGE, which the constructor turns back into
// the byte type. Where the component is itself a stereo type no sum is formed, and the bare stereo
// type is reported.
eim_ImageType eim_StereoImage::imageType() const {
  if (componentTypeE < kStereoBase) return static_cast<eim_ImageType>(kStereoBase + componentTypeE);
  return eim_STEREO_IMAGE;
}

// componentTypeE survives, so the next access creates new views of the same type.
void eim_StereoImage::free() {
  rightE.release();
  leftE.release();
}

template <class R>
R eim_StereoImage::ofLeft(R (eim_Image::*getA)() const) const {
  return passOn([&] { return (component(leftE).*getA)(); });
}

// The explicit return type matters for size and fitMemory, which are overloaded: it selects the
// getter whose address is taken.
int32 eim_StereoImage::width() const { return ofLeft<int32>(&eim_Image::width); }
int32 eim_StereoImage::height() const { return ofLeft<int32>(&eim_Image::height); }
bool eim_StereoImage::ownData() const { return ofLeft<bool>(&eim_Image::ownData); }
bool eim_StereoImage::fitMemory() const { return ofLeft<bool>(&eim_Image::fitMemory); }
int32 eim_StereoImage::allocatedSize() const { return ofLeft<int32>(&eim_Image::allocatedSize); }
int32 eim_StereoImage::size() const { return ofLeft<int32>(&eim_Image::size); }

// Left goes first, and a throw from it leaves the right view untouched, so after an error the two
// can differ.
template <class Fn>
void eim_StereoImage::eachView(Fn fnA) {
  passOn([&] {
    fnA(component(leftE));
    fnA(component(rightE));
  });
}

void eim_StereoImage::size(int32 widthA, int32 heightA) {
  eachView([&](eim_Image& viewA) { viewA.size(widthA, heightA); });
}

void eim_StereoImage::fitMemory(bool fitMemoryA) {
  eachView([&](eim_Image& viewA) { viewA.fitMemory(fitMemoryA); });
}

// A stereo operand is combined left with left and right with right; any other image is applied to
// both views. The operand's views are fetched through component(), not its passOn, so an image can
// be combined with itself.
template <class Op>
void eim_StereoImage::combine(const eim_Image& imageA, Op opA) {
  passOn([&] {
    const eim_StereoImage* stereo = asStereo(imageA);
    if (stereo != nullptr) {
      opA(component(leftE), stereo->component(stereo->leftE));
      opA(component(rightE), stereo->component(stereo->rightE));
      return;
    }
    opA(component(leftE), imageA);
    opA(component(rightE), imageA);
  });
}

eim_Image& eim_StereoImage::operator+=(const eim_Image& imageA) {
  combine(imageA, [](eim_Image& viewA, const eim_Image& otherA) { viewA += otherA; });
  return *this;
}

eim_Image& eim_StereoImage::operator-=(const eim_Image& imageA) {
  combine(imageA, [](eim_Image& viewA, const eim_Image& otherA) { viewA -= otherA; });
  return *this;
}

eim_Image& eim_StereoImage::operator*=(const eim_Image& imageA) {
  combine(imageA, [](eim_Image& viewA, const eim_Image& otherA) { viewA *= otherA; });
  return *this;
}

void eim_StereoImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) {
  passOn([&] {
    // Both views are fetched before anything is drawn. The left one's own width() places the right
    // view: xA = 10 and a width of 100 put it at 114, leaving a gap of 4.
    eim_Image& leftView = component(leftE);
    eim_Image& rightView = component(rightE);
    leftView.paint(graphicsA, xA, yA);
    // Far positions wrap rather than overflow.
    rightView.paint(graphicsA, static_cast<int32>(static_cast<int64>(xA) + leftView.width() + 4), yA);
  });
}

void eim_StereoImage::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) {
  passOn([&] {
    eim_Image& leftView = component(leftE);
    eim_Image& rightView = component(rightE);
    // Takes 2 from each half to leave a gap of 4: for widthA = 100 each view is 48 wide, the left
    // at xA and the right at xA + 52, ending exactly at xA + 100.
    int32 half = widthA / 2 - 2;
    leftView.paint(graphicsA, xA, yA, half, heightA);
    rightView.paint(graphicsA, static_cast<int32>(static_cast<int64>(xA) + half + 4), yA, half, heightA);
  });
}

esm_OutStream& eim_StereoImage::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  eim_Image::write(outA);
  ebs_Version(100).write(outA);
  // Views that do not exist yet are created here, so the stream holds two images, left first, as
  // read() expects them.
  outA.writeNested(component(leftE));
  outA.writeNested(component(rightE));
  return outA;
}

esm_InStream& eim_StereoImage::read(esm_InStream& inA) {
  // Components may be stereo images again: the stream's depth bound keeps
  // hostile nesting from exhausting the stack.
  esm_InStream::Nesting nesting(inA);
  eim_Image::read(inA);
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(100).checkNewer(stored, classId());
  // Both components are loaded aside and taken once they agree: loaded in
  // place, a refused pair (or a cut right component) left the new left
  // component beside the old right one.
  eim_ImagePtr left, right;
  left.load(inA);
  right.load(inA);
  // The dimensions are answered by the left view alone, so a pair that differs in type, width or
  // height would misreport its right half.
  if (right->imageType() != left->imageType() || right->width() != left->width() ||
      right->height() != left->height()) {
    throw ert_Error("esm_InStream& eim_StereoImage::read( esm_InStream& inA ): left and right image have different "
                    "settings ");
  }
  leftE = left;
  rightE = right;
  // Follows the loaded type, so that views created after a later free() match what was read.
  componentTypeE = leftE->imageType();
  return inA;
}
