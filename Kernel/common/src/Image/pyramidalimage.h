// eim_PyramidalImage (class 0x4012, image type 0x101, container type 0x100):
// an image pyramid whose levels are images of one base class, level 0 full
// size and level i of (W >> i) x (H >> i) pixels holding the rounded 2 x 2
// means of level i - 1. The plain image interface answers through level 0;
// assignments and the arithmetic operators recompute the upper levels,
// changing the depth or the size recomputes nothing. Gray and colour levels
// are reduced here, luminance-chrominance levels by their own class; any
// other class can be held at depth 1 only. Level entries are created on
// demand as empty images of the base class. The stream forms and equality of
// two pyramids are refused (ert_NotImplementedError). One thread at a time,
// images shared through baseImage( const eim_ImagePtr& ) included.
#ifndef KERNEL_COMMON_SRC_IMAGE_PYRAMIDALIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_PYRAMIDALIMAGE_H_

#include "Kernel/common/src/Image/imageptr.h"

class eim_PyramidalImage : public eim_Image {
 public:
  eim_PyramidalImage();
  explicit eim_PyramidalImage(const eim_Image& imageA);
  explicit eim_PyramidalImage(const ebs_Object& objectA);
  explicit eim_PyramidalImage(const ebs_ClassId& classIdA);
  eim_PyramidalImage(const eim_PyramidalImage& pyramidalImageA);
  ~eim_PyramidalImage() override;

  using eim_Image::operator=;
  // A pyramid is copied (depth and level 0; upper levels recomputed); any
  // other image becomes level 0.
  eim_Image& operator=(const eim_Image& imageA) override;
  eim_PyramidalImage& operator=(const eim_PyramidalImage& pyramidalImageA);
  using eim_Image::operator==;
  bool operator==(const eim_PyramidalImage& pyramidalImageA) const;
  const ebs_ClassId& classId() const override;
  // Tag and version, then the refusal.
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override;
  bool isSameType(const eim_Image& imageA) const override;

  // On level 0 (a pyramid operand's level 0, sizes checked), then create().
  eim_Image& operator+=(const eim_Image& imageA) override;
  eim_Image& operator-=(const eim_Image& imageA) override;
  eim_Image& operator*=(const eim_Image& imageA) override;

  int32 width() const override { return baseImage().width(); }
  int32 height() const override { return baseImage().height(); }
  bool ownData() const override { return baseImage().ownData(); }
  bool fitMemory() const override { return imagePtrArrE.fitMemory; }
  int32 allocatedSize() const override { return baseImage().allocatedSize(); }
  int32 size() const override { return baseImage().size(); }
  eim_ImageType imageType() const override { return eim_PYRAMIDAL_BYTE_IMAGE; }
  int32 containerType() const override { return eim_PYRAMIDAL_IMAGE; }
  // Level i becomes ( widthA >> i ) x ( heightA >> i ); sizes that are no
  // multiple of 2^( depth - 1 ) raise before anything changes.
  void size(int32 widthA, int32 heightA) override;
  void fitMemory(bool fitMemoryA) override { imagePtrArrE.fitMemory = fitMemoryA; }

  using eim_Image::paint;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;

  // Growing beyond the array's room releases every level; otherwise entries
  // beyond a lowered depth keep their images for a later raise.
  void depth(int32 depthA);
  // The deepest pyramid depth( int32 ) takes.
  static const int32 kMaxDepth = 64;
  int32 depth() const { return imagePtrArrE.size(); }
  eim_Image& image(int32 indexA);
  const eim_Image& image(int32 indexA) const;
  const eim_Image& baseImage() const { return level(0); }
  void baseImage(const eim_Image& imageA);
  // Level 0 becomes the pointee itself (shared, not copied).
  void baseImage(const eim_ImagePtr& imagePtrA);
  void baseClassId(const ebs_ClassId& classIdA);
  const ebs_ClassId& baseClassId() const { return baseClassIdE; }

  // Recomputes levels 1 ... depth - 1 from level 0. Upper levels that do not
  // have the size level 0 implies (after a caller resized a level through
  // image()) are resized first, and every row is computed whatever the size.
  void create();
  void init();

  // Makes imagePtrA hold a new default pyramid and lets it read (which is
  // refused after the tag and version).
  static void load(eim_ImagePtr& imagePtrA, esm_InStream& inA);
  static void load(eim_ImagePtr& imagePtrA, const char* fileNameA);

 private:
  eim_Image& level(int32 indexA) const;
  // Whether imageA is this pyramid or a pyramid whose level 0, at some
  // depth of pyramids holding pyramids, is this pyramid.
  bool isOrHoldsThis(const eim_Image& imageA) const;
  template <class Op>
  eim_Image& arithmetic(const eim_Image& imageA, const char* signatureA, Op opA);

  // Entries are created on demand, also through the const accessors.
  mutable ert_TmplArr<eim_ImagePtr> imagePtrArrE;
  ebs_ClassId baseClassIdE;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_PYRAMIDALIMAGE_H_
