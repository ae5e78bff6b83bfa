// eim_SegmLCByteImage (class 0x4015, image type 9), first cut: the layout of
// the luminance-chrominance image (a full-size luminance plane and a
// chrominance plane held by counted pointers, the subsampling exponent and
// the two chroma phases, a rescale work image) with construction (two empty
// planes), sizing of the luminance plane and the accessors other images
// read. Its conversions,
// chroma resampling, sections and stream form are still to come; until then
// they raise the eim_Image refusals, and the class is not created by id.
#ifndef KERNEL_COMMON_SRC_IMAGE_SEGMLCBYTEIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_SEGMLCBYTEIMAGE_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

class eim_SegmLCByteImage : public eim_Image {
 public:
  // Two empty planes of its own.
  eim_SegmLCByteImage();
  // Own copies of both planes and the layout.
  eim_SegmLCByteImage(const eim_SegmLCByteImage& imageA);
  ~eim_SegmLCByteImage() override {}

  using eim_Image::operator=;
  // Conversions into this image arrive with the chroma plane's class.
  eim_Image& operator=(const eim_Image& imageA) override;
  const ebs_ClassId& classId() const override;
  void free() override;
  int32 width() const override { return yImagePtrE->width(); }
  int32 height() const override { return yImagePtrE->height(); }
  bool ownData() const override;
  bool fitMemory() const override { return yImagePtrE->fitMemory(); }
  int32 allocatedSize() const override;
  int32 size() const override { return yImagePtrE->size(); }
  eim_ImageType imageType() const override { return eim_SEGM_LC_BYTE_IMAGE; }
  void size(int32 widthA, int32 heightA) override { yImagePtrE->size(widthA, heightA); }
  void fitMemory(bool fitMemoryA) override { yImagePtrE->fitMemory(fitMemoryA); }

  // This image becomes srcA at half width and height, both planes.
  void downsampleBy2(const eim_SegmLCByteImage& srcA, const eim_YuvSampleType& sampleTypeA);

  const eim_ByteImage& luminance() const { return *yImagePtrE; }
  eim_ByteImage& yImage() { return *yImagePtrE; }
  const eim_ByteImage& yImage() const { return *yImagePtrE; }
  eim_UVByteImage& uvImage() { return *uvImagePtrE; }
  const eim_UVByteImage& uvImage() const { return *uvImagePtrE; }
  int32 log2SizeRatio() const { return log2SizeRatioE; }
  int32 uvOffsetX() const { return uvOffsetXE; }
  int32 uvOffsetY() const { return uvOffsetYE; }

  // The chrominance plane's expected size for the luminance plane:
  // ceil( ( width + uvOffsetX ) / 2^log2SizeRatio ), likewise the height.
  int32 uvWidth() const;
  int32 uvHeight() const;
  // Equal layout and both planes equal by their isSameType.
  bool operator==(const eim_SegmLCByteImage& imageA) const;
  using eim_Image::operator==;
  // Ratio and offsets 0; the planes stay.
  void resetLayout();
  // Ratio log2SizeRatioA, offsets 0, then the image's own sizing.
  void size(int32 widthA, int32 heightA, int32 log2SizeRatioA);
  using eim_Image::size;
  // Resamples the chrominance plane to 2^ratioA times smaller than the
  // luminance plane; not built yet (ert_NotImplementedError).
  void log2SizeRatio(int32 ratioA, const eim_YuvSampleType& sampleTypeA);

  eim_ByteImagePtr yImagePtrE;
  eim_UVByteImagePtr uvImagePtrE;
  int32 log2SizeRatioE;
  int32 uvOffsetXE;
  int32 uvOffsetYE;
  eim_ImagePtr workImagePtrE;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_SEGMLCBYTEIMAGE_H_
