// eim_Image: the abstract image every image class of the library derives
// from. It fixes the order of the image operations for all of them, holds no
// data, and answers each operation a derived class may leave out with an
// ert_NotImplementedError naming that class. Assignment from a general object
// accepts images only; equality asks the object part first, then the
// derived class's isSameType. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_IMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_IMAGE_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Image/imagetypes.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class egr_Graphics;
class egr_Bitmap;

class eim_Image : public ebs_Object {
 public:
  eim_Image() {}
  eim_Image(const eim_Image& imageA) : ert_RefCounted(), ebs_Object(imageA) {}
  ~eim_Image() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  void free() override = 0;

  virtual eim_Image& operator=(const eim_Image& imageA);
  virtual bool isSameType(const eim_Image& imageA) const;
  virtual eim_Image& operator+=(const eim_Image& imageA);
  virtual eim_Image& operator-=(const eim_Image& imageA);
  virtual eim_Image& operator*=(const eim_Image& imageA);
  virtual int32 width() const = 0;
  virtual int32 height() const = 0;
  virtual bool ownData() const = 0;
  virtual bool fitMemory() const = 0;
  virtual int32 allocatedSize() const = 0;
  virtual int32 size() const = 0;
  virtual eim_ImageType imageType() const = 0;
  virtual int32 containerType() const { return 0; }
  virtual void size(int32 widthA, int32 heightA) = 0;
  virtual void fitMemory(bool fitMemoryA) = 0;
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA);
  virtual void paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA);
  virtual void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA);
  virtual void paint(const egr_Graphics& graphicsA, const ets_IntRect& rectA);
  virtual egr_Bitmap& convertTo(egr_Bitmap& bitmapA) const;
  virtual ets_IntRect rescale(const eim_Image& imageA, int32 widthA, int32 heightA);
  virtual ets_IntRect rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA);
  virtual void copy(const eim_Image& imageA, const ets_IntRect& sectionA);
  virtual void copy(int32 xA, int32 yA, const eim_Image& imageA);
  virtual void copy(const ets_Int2DVec& posA, const eim_Image& imageA);
  virtual void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA);
  virtual void copy(const ets_Int2DVec& posA, const eim_Image& imageA, const ets_IntRect& sectionA);
  virtual void rotate(const eim_Image& imageA, float angleA, int32 xA, int32 yA);
  virtual void rotate(const eim_Image& imageA, float angleA, const ets_Int2DVec& centerA);
  virtual eim_Image& warp(const eim_Image& imageA, const ets_Float2DAlt& altA, int32 widthA, int32 heightA);
  virtual void mirrorX();
  virtual void mirrorY();

  // ebs_Object's copy( const ebs_Object& ) stays reachable beside the
  // image copies.
  using ebs_Object::copy;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_IMAGE_H_
