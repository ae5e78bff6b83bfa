// The bases through which other parts of the face library hand over images
// in forms other than pixel images. eim_PreImage keeps an image in some
// stored form and expands it on request into a gray, chrominance,
// luminance-chrominance or colour image; the base refuses the gray and
// chrominance expansions and derives the other two from them, so a derived
// class overriding one operation changes the conversions built on it. The
// caller's target is filled in place; a refusal leaves it as it was.
// eim_PreImageCreator makes pre-images of one class from an image or a file.
// None of them can be created by class id; they hold no data and store only
// the class tag. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_PREIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_PREIMAGE_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Image/image.h"

class eim_ByteImage;
class eim_UVByteImage;
class eim_SegmLCByteImage;
class eim_RGBByteImage;

class eim_PreImage : public ebs_Object {
 public:
  eim_PreImage() {}
  eim_PreImage(const eim_PreImage& preImageA) : ert_RefCounted(), ebs_Object(preImageA) {}
  ~eim_PreImage() override {}

  // Accepts any pre-image (there is nothing to copy); other classes raise.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual eim_PreImage& operator=(const eim_PreImage& preImageA);

  virtual int32 width() const = 0;
  virtual int32 height() const = 0;
  virtual bool hasByteImage() const { return false; }
  virtual void getByteImage(eim_ByteImage& imageA) const;
  virtual bool hasUVByteImage() const { return false; }
  virtual void getUVByteImage(eim_UVByteImage& imageA) const;
  // Gray only: the gray image converted; with chrominance: both planes at
  // the gray image's size, filled through the derived class.
  virtual void getSegmLCByteImage(eim_SegmLCByteImage& imageA) const;
  virtual void getRGBByteImage(eim_RGBByteImage& imageA) const;
  // By the target's class: gray, luminance-chrominance, chrominance, colour;
  // any other target raises.
  virtual void getImage(eim_Image& imageA) const;
};

class eim_PreImageCreator : public ebs_Object {
 public:
  eim_PreImageCreator() {}
  eim_PreImageCreator(const eim_PreImageCreator& creatorA) : ert_RefCounted(), ebs_Object(creatorA) {}
  ~eim_PreImageCreator() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  virtual eim_PreImageCreator& operator=(const eim_PreImageCreator& creatorA);

  virtual const ebs_ClassId& preImageClassId() const = 0;
  virtual void createPreImage(const eim_Image& imageA, eim_PreImage& preImageA) const = 0;
  // A new object of the class preImageClassId names, filled from imageA. A
  // class that is no pre-image raises before anything is filled.
  virtual ebs_ObjectRef createPreImage(const eim_Image& imageA) const;
  virtual void createPreImage(const char* fileA, eim_PreImage& preImageA) const = 0;
  virtual ebs_ObjectRef createPreImage(const char* fileA) const;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_PREIMAGE_H_
