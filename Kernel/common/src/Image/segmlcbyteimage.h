// eim_SegmLCByteImage (class 0x4015, image type 9): the colour image as a
// full-size luminance plane (Y, an eim_ByteImage) and a chrominance plane
// (UV, an eim_UVByteImage) whose cells each cover 2^r by 2^r pixels; pixel
// column x takes its chroma from column (x + uvOffsetX) >> r, likewise rows.
// Both planes are held by counted pointers: imagePtr attaches planes the
// caller keeps too, every other operation writes into whatever planes are
// held. Conversions from gray and colour images (the one RGB-to-YUV rule of
// eim_rgbToYuv), plane imports, the paste of whole chroma cells, the chroma
// filters (fast: box average and replication; smooth: [1 2 1]/4 and linear
// interpolation on odd positions, each with its own rounding) and ratio
// changes, whole-image halving and doubling, 2:1 averaging steps, section
// copies, clipped pastes and rescaling through a work image. Stream
// form version 1.01 (1.00 read), picture files through a colour image; a
// refused read leaves the image as it was.
// The work image is a scratch for rescaling: never copied, compared or
// streamed. One thread at a time, with every image sharing its planes.
#ifndef KERNEL_COMMON_SRC_IMAGE_SEGMLCBYTEIMAGE_H_
#define KERNEL_COMMON_SRC_IMAGE_SEGMLCBYTEIMAGE_H_

#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

class eim_RGBByteImage;

class eim_SegmLCByteImage : public eim_Image {
 public:
  // Two empty planes of its own.
  eim_SegmLCByteImage();
  // Sized planes with the ratio (not checked) and both fit-memory flags.
  eim_SegmLCByteImage(int32 widthA, int32 heightA, int32 log2SizeRatioA, bool fitMemoryA);
  explicit eim_SegmLCByteImage(const eim_Image& imageA);
  explicit eim_SegmLCByteImage(const ebs_Object& objectA);
  // Own copies of both planes and the layout.
  eim_SegmLCByteImage(const eim_SegmLCByteImage& imageA);
  // Copies of the planes; the ratio derived from their sizes.
  eim_SegmLCByteImage(const eim_ByteImage& yImageA, const eim_UVByteImage& uvImageA);
  ~eim_SegmLCByteImage() override;

  // Plane by plane into the planes held (never starts sharing the source's).
  eim_SegmLCByteImage& operator=(const eim_SegmLCByteImage& imageA);
  // Images and pre-images; anything else is refused.
  ebs_Object& operator=(const ebs_Object& objectA) override;
  // Luminance-chrominance images copied, gray ones given neutral chroma,
  // colour ones converted; any other type refused unchanged.
  eim_Image& operator=(const eim_Image& imageA) override;
  using eim_Image::operator==;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // New empty planes (shared ones survive with their other holders),
  // offsets 0; the ratio stays for the next sizing.
  void free() override;
  // Same ratio, offsets and equal planes.
  bool isSameType(const eim_Image& imageA) const override;
  int32 width() const override { return yImagePtrE->width(); }
  int32 height() const override { return yImagePtrE->height(); }
  bool ownData() const override;
  bool fitMemory() const override { return yImagePtrE->fitMemory(); }
  int32 allocatedSize() const override;
  int32 size() const override { return yImagePtrE->size(); }
  eim_ImageType imageType() const override { return eim_SEGM_LC_BYTE_IMAGE; }
  // The Y plane, then the UV plane at the expected chroma size.
  void size(int32 widthA, int32 heightA) override;
  // The Y plane's flag, then the UV plane's.
  void fitMemory(bool fitMemoryA) override {
    yImagePtrE->fitMemory(fitMemoryA);
    uvImagePtrE->fitMemory(fitMemoryA);
  }
  using eim_Image::paint;
  // Through a temporary colour image.
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) override;
  // Both planes; the offsets stay.
  void mirrorX() override;
  void mirrorY() override;

  eim_ByteImage& yImage() { return *yImagePtrE; }
  const eim_ByteImage& yImage() const { return *yImagePtrE; }
  const eim_ByteImage& luminance() const { return *yImagePtrE; }
  eim_UVByteImage& uvImage() { return *uvImagePtrE; }
  const eim_UVByteImage& uvImage() const { return *uvImagePtrE; }
  int32 log2SizeRatio() const { return log2SizeRatioE; }
  int32 uvOffsetX() const { return uvOffsetXE; }
  int32 uvOffsetY() const { return uvOffsetYE; }
  bool yOwnData() const { return yImagePtrE->ownData(); }
  bool uvOwnData() const { return uvImagePtrE->ownData(); }
  void fill(uint8 yA, const ebs_UV& uvA);

  // The chrominance plane's expected size for the luminance plane:
  // ceil( ( width + uvOffsetX ) / 2^log2SizeRatio ), likewise the height.
  int32 uvWidth() const;
  int32 uvHeight() const;
  // Whether the UV plane has exactly the expected size.
  bool isConsistent() const;
  bool operator==(const eim_SegmLCByteImage& imageA) const { return isSameType(imageA); }
  // Ratio and offsets 0; the planes stay.
  void resetLayout();
  // Ratio log2SizeRatioA, offsets 0, then the image's own sizing.
  void size(int32 widthA, int32 heightA, int32 log2SizeRatioA);
  using eim_Image::size;

  // Holds the given planes (shared, not copied); their sizes must relate
  // by one power of two in both directions, which becomes the ratio, with
  // offsets 0. A refusal changes nothing.
  void imagePtr(const ebs_ObjectPtr& yImagePtrA, const ebs_ObjectPtr& uvImagePtrA);
  // The smallest ratio whose chroma covers the luminance with the current
  // offsets; planes that no ratio up to 30 relates are refused.
  void determineLog2SizeRatio();

  // Pixels of one plane; the sizes must match the plane's.
  eim_SegmLCByteImage& import(const eim_ByteImage& yImageA);
  eim_SegmLCByteImage& import(const eim_UVByteImage& uvImageA);
  // Both planes copied, offsets 0, the ratio derived.
  eim_SegmLCByteImage& import(const eim_ByteImage& yImageA, const eim_UVByteImage& uvImageA);
  // The colour image at full chroma, then resampled to the ratio this image
  // had.
  eim_SegmLCByteImage& import(const eim_RGBByteImage& rgbA, const eim_YuvSampleType& sampleTypeA);
  // Pastes sectionA of an image of the same ratio at (xA, yA), which must
  // start a chroma cell, moving whole chroma cells; the luminance keeps its
  // place within its cell, and the rectangle it lands on is outRectA.
  void copyAligned(int32 xA, int32 yA, const eim_SegmLCByteImage& yuvImageA, const ets_IntRect& sectionA,
                   ets_IntRect& outRectA);

  // This image becomes the section of imageA (clipped to it). A
  // subsampled luminance-chrominance source keeps its chroma cells (ratio
  // taken, phases recording where the section starts in its first cell);
  // any other source is pasted at full chroma. A section that misses the
  // source gives an empty image.
  using eim_Image::copy;
  void copy(const eim_Image& imageA, const ets_IntRect& sectionA) override;
  // Pastes sectionA of imageA (gray, colour or luminance-chrominance; a
  // subsampled source brought to full chroma by sampleTypeA) at (xA, yA),
  // clipped to both images; this image must have full-size chroma.
  void copy(int32 xA, int32 yA, const eim_Image& imageA, const ets_IntRect& sectionA,
            const eim_YuvSampleType& sampleTypeA);
  // The work image halved in height (width) by sampleHeightDownBy2
  // (sampleWidthDownBy2) while it stays at least heightA (widthA, taken as
  // 1 when smaller) high; returns the source rows (columns) the halvings
  // left out at the bottom (right). Needs the work image rescale makes.
  int32 sampleHeightDown(int32 heightA);
  int32 sampleWidthDown(int32 widthA);
  // The section of a luminance-chrominance image scaled to widthA x heightA
  // at full chroma (ratio and offsets 0): halvings, then a bilinear pass in
  // single precision; returns the section less what the halvings left out.
  // An empty section or target (or one that misses the source) gives 0 x 0.
  ets_IntRect rescale(const eim_Image& imageA, int32 widthA, int32 heightA) override;
  ets_IntRect rescale(const eim_Image& imageA, const ets_IntRect& sectionA, int32 widthA, int32 heightA) override;

  // The chroma filters on one plane. Halving gives ceil( w / 2 ) by
  // ceil( h / 2 ), doubling 2w by 2h. The fast forms refuse a destination
  // that is the source; the smooth ones work in place.
  static void downsampleBy2(const eim_UVByteImage& srcA, eim_UVByteImage& dstA, const eim_YuvSampleType& typeA);
  static void upsampleBy2(const eim_UVByteImage& srcA, eim_UVByteImage& dstA, const eim_YuvSampleType& typeA);
  static void downsampleBy2(const eim_ByteImage& srcA, eim_ByteImage& dstA, const eim_YuvSampleType& typeA);
  static void upsampleBy2(const eim_ByteImage& srcA, eim_ByteImage& dstA, const eim_YuvSampleType& typeA);
  // Resamples the chrominance plane to 2^ratioA times smaller than the
  // luminance plane (offsets reduced modulo the new cell size when
  // doubling). Type and sign are checked before anything changes.
  void log2SizeRatio(int32 ratioA, const eim_YuvSampleType& sampleTypeA);
  // This image becomes srcA at half (double) width and height, both planes.
  void downsampleBy2(const eim_SegmLCByteImage& srcA, const eim_YuvSampleType& sampleTypeA);
  void upsampleBy2(const eim_SegmLCByteImage& srcA, const eim_YuvSampleType& sampleTypeA);
  // dstA (already sized, full-size chroma like srcA) receives srcA with
  // pairs of rows (columns) averaged, (a + b + 1) >> 1 per channel.
  void sampleHeightDownBy2(const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA) const;
  void sampleWidthDownBy2(const eim_SegmLCByteImage& srcA, eim_SegmLCByteImage& dstA) const;

  eim_ByteImagePtr yImagePtrE;
  eim_UVByteImagePtr uvImagePtrE;
  int32 log2SizeRatioE;
  int32 uvOffsetXE;
  int32 uvOffsetYE;
  eim_ImagePtr workImagePtrE;

 private:
  // The stored form into this image as it stands (read takes it whole).
  esm_InStream& readInPlace(esm_InStream& inA);
  void assignGray(const eim_PixelStore<uint8>& grayA);
  void assignColour(const eim_PixelStore<ebs_RGB>& colourA);
  eim_SegmLCByteImage& work(const char* sigA);
  int32 sampleDown(int32 leastA, bool rowsA, const char* sigA);
  void bilinear(const eim_SegmLCByteImage& workA, int32 widthA, int32 heightA);
};

// The largest |Ua − Ub| + |Va − Vb| over the pixels of two images of one
// size, each read through its own ratio and offsets; posA is its first
// position in row order ((0, 0) when all are equal).
int32 eim_maxUVDiff(const eim_SegmLCByteImage& aA, const eim_SegmLCByteImage& bA, ets_Int2DVec& posA);

#endif  // KERNEL_COMMON_SRC_IMAGE_SEGMLCBYTEIMAGE_H_
