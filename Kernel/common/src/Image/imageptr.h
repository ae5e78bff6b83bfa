// Counted image pointers. eim_ImagePtr shares an image (never copies it),
// creates one by class id or by image type, takes images from the general
// object pointers after a class check and loads an image from a stream or a
// named file. eim_ImageFRPtr adds the name of the file the image belongs to;
// it never opens that file itself (load() const is refused). Every refusal
// leaves the pointer as it was. One thread at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_IMAGEPTR_H_
#define KERNEL_COMMON_SRC_IMAGE_IMAGEPTR_H_

#include "Kernel/common/src/Basic/objectfrptr.h"
#include "Kernel/common/src/Image/image.h"

class eim_ImagePtr : public ert_TmplPtr<eim_Image> {
 public:
  eim_ImagePtr() {}
  eim_ImagePtr(eim_Image* imageA) : ert_TmplPtr<eim_Image>(imageA) {}
  eim_ImagePtr(const eim_ImagePtr& ptrA) : ert_TmplPtr<eim_Image>(ptrA) {}
  ~eim_ImagePtr() override {}

  eim_ImagePtr& operator=(const eim_ImagePtr& ptrA) {
    take(ptrA.ptr);
    return *this;
  }
  eim_ImagePtr& operator=(const ebs_ObjectPtr& objectPtrA);
  eim_ImagePtr& operator=(const ebs_ObjectFRPtr& objectFRPtrA);

  eim_ImagePtr& create(const ebs_ClassId& classIdA);
  eim_ImagePtr& create(eim_ImageType typeA);
  esm_InStream& load(esm_InStream& inA);
  // Exactly that file (format detected on opening); no search path.
  void load(const char* fileNameA);
};

class eim_ImageFRPtr : public ert_TmplFRPtr<eim_Image> {
 public:
  eim_ImageFRPtr() {}
  eim_ImageFRPtr(eim_Image* imageA, const char* fileNameA);
  explicit eim_ImageFRPtr(const eim_ImagePtr& ptrA) { objectE.take(ptrA.get()); }
  explicit eim_ImageFRPtr(const char* fileNameA) : ert_TmplFRPtr<eim_Image>(fileNameA) {}
  explicit eim_ImageFRPtr(const ebs_String& fileNameA) : ert_TmplFRPtr<eim_Image>(fileNameA.cStr()) {}
  eim_ImageFRPtr(const eim_ImageFRPtr& ptrA) : ert_TmplFRPtr<eim_Image>(ptrA) {}
  explicit eim_ImageFRPtr(const ebs_ObjectPtr& objectPtrA) { operator=(objectPtrA); }
  explicit eim_ImageFRPtr(const ebs_ObjectFRPtr& objectFRPtrA) { operator=(objectFRPtrA); }
  explicit eim_ImageFRPtr(eim_ImageType typeA) { create(typeA); }
  ~eim_ImageFRPtr() override {}

  eim_ImageFRPtr& operator=(const eim_ImageFRPtr& ptrA);
  eim_ImageFRPtr& operator=(const ebs_ObjectPtr& objectPtrA);
  eim_ImageFRPtr& operator=(const ebs_ObjectFRPtr& objectFRPtrA);
  operator ebs_ObjectFRPtr() const;

  eim_ImageFRPtr& create(const ebs_ClassId& classIdA);
  eim_ImageFRPtr& create(eim_ImageType typeA);

  esm_InStream& load(esm_InStream& inA) const override;
  void load(const char* fileNameA) override;
  void load() const override;

  eim_ImagePtr imagePtr() const { return eim_ImagePtr(objectE.get()); }
};

#endif  // KERNEL_COMMON_SRC_IMAGE_IMAGEPTR_H_
