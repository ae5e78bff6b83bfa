// eim_HistEqualization (class 0x400b): histogram equalisation of gray
// images. The histogram is taken over the whole image, a rectangle (whose
// clipping leaves out the image's last column and row, as stored models
// expect) or the pixel coordinates inside a polygon; the mapping
// T[i] = ( c_i × 255 ) / total, c_i the running count, is applied to every
// pixel of the whole image. Source and destination may be one image. No
// state: the stream form is the object header and version 1.00. Any
// thread, one object or image at a time.
#ifndef KERNEL_COMMON_SRC_IMAGE_HISTEQUALIZATION_H_
#define KERNEL_COMMON_SRC_IMAGE_HISTEQUALIZATION_H_

#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"

class eim_HistEqualization : public ebs_Object {
 public:
  eim_HistEqualization() {}
  eim_HistEqualization(const eim_HistEqualization&) : ert_RefCounted(), ebs_Object() {}
  ~eim_HistEqualization() override {}
  eim_HistEqualization& operator=(const eim_HistEqualization&) { return *this; }
  using ebs_Object::operator=;

  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  // Both images must be gray images; the destination takes the source's
  // size. An empty rectangle, one whose clipped corners cross (it misses
  // the image), or a polygon of area 0 copies the source unchanged.
  void equalize(const eim_Image& srcA, eim_Image& dstA) const;
  void equalize(const eim_Image& srcA, const ets_IntRect& rectA, eim_Image& dstA) const;
  void equalize(const eim_Image& srcA, const ets_FloatPolygon& polygonA, eim_Image& dstA) const;

  // 256 counts of the whole image, of the clipped rectangle, of the pixels
  // whose integer coordinates lie inside the polygon.
  void histogram(const eim_ByteImage& imageA, ebs_IntArr& histA) const;
  void histogram(const eim_ByteImage& imageA, const ets_IntRect& rectA, ebs_IntArr& histA) const;
  void histogram(const eim_ByteImage& imageA, const ets_FloatPolygon& polygonA, ebs_IntArr& histA) const;
  // The mapping of a histogram applied to every pixel (each gray value must
  // have its bin); the destination takes the source's size. Without counts
  // every pixel becomes 0.
  void applyHistogram(const eim_ByteImage& srcA, const ebs_IntArr& histA, eim_ByteImage& dstA) const;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_HISTEQUALIZATION_H_
