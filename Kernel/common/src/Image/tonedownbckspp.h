// Background suppression: the pixels of a gray (byte or float) image outside
// a region are blended toward one average background gray value, the weight
// of a pixel's own value falling by a constant factor per pixel of distance
// from the region. eim_BackgrSuppr (0x4003) is the abstract interface;
// eim_ToneDownBckSpp (0x4019) the one kind, for three regions: the image
// minus a border band, a rectangle and a polygon.
//
// Weights follow the stored factor f by repeated multiplication, so results
// are reproducible to the bit; where that chain holds no normal double on
// its way toward the region (f^b of a wide border band, a polygon row from
// far away, a subnormal f) the weight is the power itself. suppress takes any factor (negative, NaN and
// infinite ones too); f = 0 gives weight 0 everywhere it tones. Byte results
// are truncated and keep their low 8 bits, NaN and values beyond int32
// giving 0 (with 0 < f <= 1 they never leave 0..255 anyway). The averages and the
// working members are mutable state: one thread at a time per object.
#ifndef KERNEL_COMMON_SRC_IMAGE_TONEDOWNBCKSPP_H_
#define KERNEL_COMMON_SRC_IMAGE_TONEDOWNBCKSPP_H_

#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/tmplarr.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imagetypes.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/line.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/vec2d.h"

class eim_BackgrSuppr : public ebs_Object {
 public:
  eim_BackgrSuppr() {}
  eim_BackgrSuppr(const eim_BackgrSuppr&) : ert_RefCounted(), ebs_Object() {}
  ~eim_BackgrSuppr() override {}

  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override { return ebs_Object::write(outA); }
  esm_InStream& read(esm_InStream& inA) override { return ebs_Object::read(inA); }

  virtual eim_BackgrSupprType type() const = 0;
  virtual double toneDecFactor() const;
  virtual void toneDecFactor(double factorA);
  virtual void suppress(eim_Image& imageA, const ets_IntPolygon& polygonA) = 0;
  virtual void suppress(const eim_Image& srcImageA, const ets_IntPolygon& polygonA, eim_Image& dstImageA) = 0;
  virtual void suppress(eim_Image& imageA, int32 widthA) = 0;
  virtual void suppress(const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA) = 0;
  virtual void suppress(eim_Image& imageA, const ets_IntRect& rectA, int32 distanceA) = 0;
  virtual void suppress(const eim_Image& srcImageA, const ets_IntRect& rectA, int32 distanceA,
                        eim_Image& dstImageA) = 0;
};

class eim_ToneDownBckSpp : public eim_BackgrSuppr {
 public:
  eim_ToneDownBckSpp();
  eim_ToneDownBckSpp(const eim_ToneDownBckSpp& supprA);
  explicit eim_ToneDownBckSpp(const ebs_Object& objectA);
  ~eim_ToneDownBckSpp() override {}

  // Parameters only (factor and average type); working state stays.
  eim_ToneDownBckSpp& operator=(const eim_ToneDownBckSpp& supprA);
  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  // A stream whose next object is of another class warns "old format
  // detected" and is left unread.
  esm_InStream& read(esm_InStream& inA) override;
  void free() override {}

  eim_BackgrSupprType type() const override { return eim_TONE_DOWN_BCK_SPP; }
  double toneDecFactor() const override { return toneDecFactorE; }
  void toneDecFactor(double factorA) override { toneDecFactorE = factorA; }
  eim_PixelAvgType pixelAvgType() const { return pixelAvgTypeE; }
  void pixelAvgType(eim_PixelAvgType typeA) { pixelAvgTypeE = typeA; }
  double avgGrayValue() const { return avgGrayValueE; }

  // Border band: the pixels of ring i < b (b = min(width/2, height/2,
  // widthA)) take weight f^(b - i); the interior stays.
  void suppress(eim_Image& imageA, int32 widthA) override;
  void suppress(const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA) override;
  // Rectangle (both corners inside): everything outside the inner rectangle
  // shrunk by b = min(h/2, w/2, distanceA) is toned, ring k from it with
  // weight f^(k + 1).
  void suppress(eim_Image& imageA, const ets_IntRect& rectA, int32 distanceA) override;
  void suppress(const eim_Image& srcImageA, const ets_IntRect& rectA, int32 distanceA,
                eim_Image& dstImageA) override;
  // Polygon: each edge's outer zone (between the bisectors at its ends) with
  // weight f^(distance from the edge line). The in-place form takes byte
  // images only.
  void suppress(eim_Image& imageA, const ets_IntPolygon& polygonA) override;
  void suppress(const eim_Image& srcImageA, const ets_IntPolygon& polygonA, eim_Image& dstImageA) override;

  // Set avgGrayValueE; they read the given image with its own size. A ring
  // with no pixel in the image falls back to the image's outermost ring; an
  // empty image gives 0.
  void computeAvgBackgroundGrayValue(const eim_Image& imageA, int32 borderDistanceA) const;
  void computeAvgBackgroundGrayValue(const eim_Image& imageA, const ets_IntRect& rectA, int32 distanceA) const;
  // Polygon averages over the vertices as given (suppress passes its
  // oriented copy): points just outside each vertex, or the vertices
  // themselves; no vertex, or none inside, gives 0.
  void compAvgGrayValue(const eim_Image& imageA, const ets_IntPolygon& polygonA) const;
  void computeAvgBackgroundGrayValue(const eim_Image& imageA, const ets_IntPolygon& polygonA) const;
  void computeAvgNodesGrayValue(const eim_Image& imageA, const ets_IntPolygon& polygonA) const;

  // The polygon's vertices, reversed unless their orientation sum is
  // negative, so that perp(edge) points outward.
  ets_IntPolygon orientedPolygon(const ets_IntPolygon& polygonA) const;

  double toneDecFactorE;
  eim_PixelAvgType pixelAvgTypeE;
  double logResidualToneE;
  double toleranceE;
  mutable double avgGrayValueE;
  mutable int32 widthE;
  mutable int32 heightE;
  int32 vertexCountE;
  ets_Int2DVec prevVertexE;
  ets_Int2DVec startVertexE;
  ets_Int2DVec endVertexE;
  ets_Int2DVec nextVertexE;
  ets_Line startBisectorE;
  ets_Line edgeLineE;
  double edgeLengthE;
  ets_Line endBisectorE;
  ert_TmplArr<ets_Line> borderLinesE;
  ert_TmplArr<ets_Double2DVec> exitPointsE;
  ert_TmplArr<int32> exitCodesE;

 private:
  void setUpBorderLines(const eim_Image& imageA);
  int32 computeEdgeZone(const ets_IntPolygon& polygonA, int32 edgeA);
  void zoneRowRange(int32 yA, int32& xsA, int32& xeA) const;
  double edgeDistance(int32 xA, int32 yA) const;
};

#endif  // KERNEL_COMMON_SRC_IMAGE_TONEDOWNBCKSPP_H_
