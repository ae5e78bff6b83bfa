// eim_StereoImage (class 0x4017, container type 0x200): the left and right
// views of a stereo pair as two component images of one kind, held through
// counted image pointers; its image type is 0x200 + the component type. It
// has no pixels of its own and passes the sizing, arithmetic, painting and
// stream operations on to its components. A missing component is created
// (empty, of the component type, through eim_ImagePtr::create) by every
// operation that needs it, also in a stereo operand; component types the
// factory does not make are refused by it, and the bare type "StereoImage"
// (which would nest stereo images without end) is refused as a component
// type. Assignment converts each view by the component class's own
// assignment (the component type is not copied); equality between two
// stereo images of one type is not available. Reading replaces both
// components and requires equal type and size. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_STEREOIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_STEREOIMAGE_H_

#include "Kernel/common/src/Image/imageptr.h"

class eim_StereoImage : public eim_Image {
 public:
  eim_StereoImage() : componentTypeE(eim_BYTE_IMAGE) {}
  // Takes the stereo type (0x201 ... 0x3ff: its component type is the part
  // above 0x200) or the component type itself.
  explicit eim_StereoImage(eim_ImageType typeA);
  eim_StereoImage(const eim_StereoImage& stereoA);
  explicit eim_StereoImage(const ebs_Object& objectA);
  // The right component is released before the left (member order).
  ~eim_StereoImage() override {}

  eim_ImagePtr& left();
  eim_ImagePtr& right();
  const eim_ImagePtr& left() const;
  const eim_ImagePtr& right() const;
  // left() for eim_LEFT_IMAGE, right() for any other value.
  eim_ImagePtr& image(eim_StereoComponent componentA);
  eim_ImageType componentType() const { return componentTypeE; }
  // A different type releases both components; no conversion of stereo
  // types here.
  void componentType(eim_ImageType typeA);

  eim_StereoImage& operator=(const eim_StereoImage& stereoA);
  using eim_Image::operator=;
  // Stereo images only; anything else is refused, this image unchanged.
  eim_Image& operator=(const eim_Image& imageA) override;
  // Never returns: stereo images cannot be compared.
  bool operator==(const eim_StereoImage& stereoA) const;
  using eim_Image::operator==;
  // False for another image type; raises for the same one.
  bool isSameType(const eim_Image& imageA) const override;

  const ebs_ClassId& classId() const override;
  eim_ImageType imageType() const override;
  int32 containerType() const override { return eim_STEREO_IMAGE; }
  void free() override;
  // The left component's.
  int32 width() const override;
  int32 height() const override;
  bool ownData() const override;
  bool fitMemory() const override;
  int32 allocatedSize() const override;
  int32 size() const override;
  // The left, then the right component.
  void size(int32 widthA, int32 heightA) override;
  void fitMemory(bool fitMemoryA) override;

  // View by view with a stereo operand, otherwise each view with the whole
  // operand; the component class's operator decides (and may refuse).
  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_Image& operator*=(const eim_Image& imageA) override;

  // The views side by side, 4 pixels apart; the box form gives each view
  // half the width less 2.
  using eim_Image::paint;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;

  // Version 1.00, then the two components in their own complete forms.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;

 private:
  // The component behind ptrA, created first when missing (this image's
  // component type); const operations create it too, which is why the
  // pointers are mutable.
  eim_Image& component(eim_ImagePtr& ptrA) const;
  template <class Op>
  void combine(const eim_Image& imageA, Op opA);
  // Runs fnA, an operation passed on to the components, with this image
  // marked; reaching it again while marked raises ert_Error.
  template <class Fn>
  auto passOn(Fn fnA) const;
  // fnA on the left, then the right view, passed on as above.
  template <class Fn>
  void eachView(Fn fnA);
  // The left view's answer to getA, passed on as above.
  template <class R>
  R ofLeft(R (eim_Image::*getA)() const) const;

  mutable eim_ImagePtr leftE;
  mutable eim_ImagePtr rightE;
  eim_ImageType componentTypeE;
  mutable bool passingOnE = false;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_STEREOIMAGE_H_
