// The Graphics library's object-model citizens. egr_BitmapObj is a bitmap
// that is also an ebs_Object: created by class id, held by counted pointers,
// written with its class tag in every object form and as a plain picture file
// for the picture io types. egr_Graphics is the abstract drawing surface that
// images and shapes paint on; nothing in the library implements it, so
// painting needs a surface supplied from outside, which must be creatable
// through the registry for clone and share its target and colour with its
// copies. egr_GraphicsPtr holds one counted surface and refuses other
// classes, unchanged. One thread at a time.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_BITMAPOBJ_H_
#define KERNEL_COMMON_SRC_GRAPHICS_BITMAPOBJ_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Graphics/bitmap.h"

class ets_IntRect;

class egr_BitmapObj : public ebs_Object, public egr_Bitmap {
 public:
  egr_BitmapObj() {}
  egr_BitmapObj(const egr_BitmapObj& objectA) : ert_RefCounted(), ebs_Object(), egr_Bitmap(objectA) {}
  ~egr_BitmapObj() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override { egr_Bitmap::free(); }

  virtual egr_BitmapObj& operator=(const egr_BitmapObj& objectA);
  egr_BitmapObj& operator=(const egr_Bitmap& bitmapA);
  bool operator==(const egr_BitmapObj& objectA) const { return egr_Bitmap::operator==(objectA); }
  using egr_Bitmap::operator==;
};

class egr_Graphics : public ebs_Object {
 public:
  egr_Graphics() {}
  ~egr_Graphics() override {}
  const ebs_ClassId& classId() const override;

  // Surface extent in pixels.
  virtual int32 width() const = 0;
  virtual int32 height() const = 0;
  // The drawing colour, each channel 0...255; painting code sets it on the
  // clone it holds, and it must take effect on the surface cloned from.
  virtual void setColor(int32 redA, int32 greenA, int32 blueA) = 0;
  virtual void setBackground(int32 redA, int32 greenA, int32 blueA) = 0;
  virtual void drawLine(int32 x1A, int32 y1A, int32 x2A, int32 y2A) const = 0;
  virtual void drawRect(int32 xA, int32 yA, int32 widthA, int32 heightA) const = 0;
  virtual void fillRect(int32 xA, int32 yA, int32 widthA, int32 heightA) const = 0;
  virtual void drawOval(int32 xA, int32 yA, int32 widthA, int32 heightA) const = 0;
  virtual void fillOval(int32 xA, int32 yA, int32 widthA, int32 heightA) const = 0;
  virtual void drawCircle(int32 xA, int32 yA, int32 radiusA) const = 0;
  virtual void drawMark(int32 xA, int32 yA, int32 sizeA) const = 0;
  virtual void drawText(int32 xA, int32 yA, const char* textA) const = 0;
  virtual void clear() const = 0;
  // Draws the region (srcX, srcY, srcWidth, srcHeight) of bitmapA into the
  // destination rectangle (x, y, width, height).
  virtual void drawBitmap(int32 xA, int32 yA, int32 widthA, int32 heightA, const egr_Bitmap& bitmapA, int32 srcXA,
                          int32 srcYA, int32 srcWidthA, int32 srcHeightA) const = 0;
  // Called once painting is complete; the default does nothing.
  virtual void update();

  void drawBitmap(const ets_IntRect& dstA, const egr_Bitmap& bitmapA, const ets_IntRect& srcA) const;
};

class egr_GraphicsPtr : public ert_TmplPtr<egr_Graphics> {
 public:
  egr_GraphicsPtr() {}
  egr_GraphicsPtr(const egr_GraphicsPtr& ptrA) : ert_TmplPtr<egr_Graphics>(ptrA) {}
  ~egr_GraphicsPtr() override {}

  egr_GraphicsPtr& operator=(const egr_GraphicsPtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
  // An empty pointer empties this one; an object of another class raises
  // ert_Error and leaves the pointer as it was.
  egr_GraphicsPtr& operator=(const ebs_ObjectPtr& objectPtrA);
};

#endif  // KERNEL_COMMON_SRC_GRAPHICS_BITMAPOBJ_H_
