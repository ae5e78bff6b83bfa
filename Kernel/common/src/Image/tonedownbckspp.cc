#include "Kernel/common/src/Image/tonedownbckspp.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/pixelimage.h"

namespace {

// ln(0.1): the distance at which the weights have fallen to a tenth.
const double kLogResidualTone = -2.3025850929940455;

// The rows and pixels the zones of one polygon suppression may visit:
// sixteen passes over an 8K frame, a few seconds of work.
const int64 kMaxPolygonZoneSteps = int64{1} << 29;

// The pixels of a byte or float image, read as double and blended in place.
class GrayPlane {
 public:
  // False when the image is neither a byte nor a float image.
  bool attach(const eim_Image& imageA) {
    const auto* bytes = eim_pixelStoreOf<uint8>(imageA);
    const auto* floats = eim_pixelStoreOf<float>(imageA);
    isByteE = bytes != nullptr;
    bytesE = bytes != nullptr ? const_cast<uint8*>(bytes->data) : nullptr;
    floatsE = floats != nullptr ? const_cast<float*>(floats->data) : nullptr;
    width = imageA.width();
    height = imageA.height();
    return bytes != nullptr || floats != nullptr;
  }

  double at(int64 xA, int64 yA) const {
    int64 i = yA * width + xA;
    return isByteE ? bytesE[i] : floatsE[i];
  }

  // Pixel (x, y) := weight * sourceA + (1 - weight) * grayA in double; a byte
  // takes the result truncated toward zero and its low 8 bits, as every
  // value converted to a byte pixel. Any stored factor (negative, NaN,
  // infinite, above 1) is taken, so results outside 0..255 reach this store:
  // one outside the int32 range or NaN gives 0 (its conversion to an
  // integer would be undefined).
  void blend(int64 xA, int64 yA, double weightA, double sourceA, double grayA) {
    double value = weightA * sourceA + (1 - weightA) * grayA;
    // A factor above 1 (a stored 1e300, say) makes weights whose products
    // overflow: infinity minus infinity gave NaN pixels. The blend is
    // m (p - g) + g, which runs to the infinity of p - g's sign, and is g
    // itself where the pixel already has the gray value.
    if (std::isnan(value) && !std::isnan(weightA) && !std::isnan(sourceA) && !std::isnan(grayA)) {
      value = sourceA == grayA ? grayA : weightA * (sourceA - grayA) + grayA;
    }
    int64 i = yA * width + xA;
    if (!isByteE) {
      floatsE[i] = static_cast<float>(value);
    } else {
      bytesE[i] = static_cast<uint8>(eim_truncWrap(value) & 0xff);
    }
  }
  void blend(int64 xA, int64 yA, double weightA, double grayA) { blend(xA, yA, weightA, at(xA, yA), grayA); }

  int64 width = 0;
  int64 height = 0;

 private:
  bool isByteE = false;
  uint8* bytesE = nullptr;
  float* floatsE = nullptr;
};

const char* typeName(const eim_Image& imageA) {
  static thread_local ebs_String name;
  name = eim_string(imageA.imageType());
  return name.cStr();
}

// The weight after stepsA more multiplications by factorA. Once a product
// stops changing the weight (0, infinity or a factor of 1) the rest would
// not change it either; far beyond that, a power stands in for the tail.
double advance(double weightA, double factorA, int64 stepsA) {
  for (int64 i = 0; i < stepsA; ++i) {
    double next = weightA * factorA;
    if (next == weightA) return weightA;
    if (i == (int64{1} << 22)) return weightA * std::pow(factorA, static_cast<double>(stepsA - i));
    weightA = next;
  }
  return weightA;
}

// f^e for a weight the chain of products cannot carry, lnAbsFA being
// ln |f|: 0 or infinite without a pow where e lies far past the double
// range (those weights stay there for many pixels of a wide image).
// A negative f has no real power at a fractional e (pow gave NaN weights,
// NaN float pixels and 0 bytes): there the weight is |f|^e, the fall-off
// of the factor's magnitude; whole exponents keep f^e with its sign.
double weightAt(double fA, double lnAbsFA, double eA) {
  double l = eA * lnAbsFA;
  if (l < -746.0) return 0.0;
  if (l > 710.0 && fA > 0) return HUGE_VAL;
  if (fA < 0 && eA != std::trunc(eA)) return std::pow(-fA, eA);
  return std::pow(fA, eA);
}

// Sum of the outermost ring, corners counted twice, over 2 (w + h).
double outermostRingAverage(const GrayPlane& planeA) {
  int64 w = planeA.width;
  int64 h = planeA.height;
  if (w == 0 || h == 0) return 0;
  double sum = 0;
  for (int64 x = 0; x < w; ++x) sum += planeA.at(x, 0);
  for (int64 x = 0; x < w; ++x) sum += planeA.at(x, h - 1);
  for (int64 y = 0; y < h; ++y) sum += planeA.at(0, y);
  for (int64 y = 0; y < h; ++y) sum += planeA.at(w - 1, y);
  return sum / static_cast<double>(2 * (w + h));
}

ets_Double2DVec unit(const ets_Double2DVec& vecA) { return vecA.normalized(); }
ets_Double2DVec perp(const ets_Double2DVec& vecA) { return ets_Double2DVec(-vecA.y, vecA.x); }

// Truncation toward zero, clamped to 0..limitA - 1; NaN gives 0.
int64 clampIndex(double valueA, int64 limitA) {
  if (!(valueA > 0)) return 0;
  if (valueA >= static_cast<double>(limitA - 1)) return limitA - 1;
  return static_cast<int64>(valueA);
}

}  // namespace

// ---------------------------------------------------------------------------
// eim_BackgrSuppr

const ebs_ClassId& eim_BackgrSuppr::classId() const { return eim_classIdOf(eim_CID_BackgrSuppr); }

double eim_BackgrSuppr::toneDecFactor() const {
  throw ert_NotImplementedError("double eim_BackgrSuppr::toneDecFactor(): not implemented");
}

void eim_BackgrSuppr::toneDecFactor(double) {
  throw ert_NotImplementedError("void eim_BackgrSuppr::toneDecFactor( double ): not implemented");
}

// ---------------------------------------------------------------------------
// eim_ToneDownBckSpp: object life and stream form

eim_ToneDownBckSpp::eim_ToneDownBckSpp()
    : toneDecFactorE(0.8),
      pixelAvgTypeE(eim_PIXEL_AVG_BACKGROUND),
      logResidualToneE(kLogResidualTone),
      toleranceE(0.1),
      avgGrayValueE(0),
      widthE(0),
      heightE(0),
      vertexCountE(0),
      edgeLengthE(0) {
  exitPointsE.size(2);
  exitCodesE.size(2);
  exitCodesE[0] = 0;
  exitCodesE[1] = 0;
}

eim_ToneDownBckSpp::eim_ToneDownBckSpp(const eim_ToneDownBckSpp& supprA) : eim_ToneDownBckSpp() {
  operator=(supprA);
}

eim_ToneDownBckSpp::eim_ToneDownBckSpp(const ebs_Object& objectA) : eim_ToneDownBckSpp() { operator=(objectA); }

eim_ToneDownBckSpp& eim_ToneDownBckSpp::operator=(const eim_ToneDownBckSpp& supprA) {
  toneDecFactorE = supprA.toneDecFactorE;
  pixelAvgTypeE = supprA.pixelAvgTypeE;
  return *this;
}

ebs_Object& eim_ToneDownBckSpp::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<eim_ToneDownBckSpp>(objectA, eim_classIdOf(eim_CID_ToneDownBckSpp)));
}

const ebs_ClassId& eim_ToneDownBckSpp::classId() const { return eim_classIdOf(eim_CID_ToneDownBckSpp); }

esm_OutStream& eim_ToneDownBckSpp::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_Version(100).write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(toneDecFactorE);
    outA.write(static_cast<int32>(pixelAvgTypeE));
    return outA;
  }
  outA.write("tone decrease factor per pixel = ");
  outA.write(toneDecFactorE);
  outA.put('\n');
  outA.write("pixel average type = ");
  outA << pixelAvgTypeE;
  outA.put('\n');
  return outA;
}

esm_InStream& eim_ToneDownBckSpp::read(esm_InStream& inA) {
  if (!ebs_ClassId::peek(inA).isA(eim_classIdOf(eim_CID_ToneDownBckSpp))) {
    ert_warning("esm_InStream& eim_ToneDownBckSpp::read( esm_InStream& inA ): old format detected");
    return inA;
  }
  ebs_Object::read(inA);
  ebs_Version stored;
  stored.read(inA);
  ebs_Version(100).checkNewer(stored, classId());
  if (inA.ioType() != esm_IO_ASCII) {
    double factor;
    int32 avgType;
    inA.read(factor);
    inA.read(avgType);
    toneDecFactorE = factor;
    pixelAvgTypeE = static_cast<eim_PixelAvgType>(avgType);
    return inA;
  }
  double factor;
  eim_PixelAvgType avgType;
  inA.expect("tone decrease factor per pixel =");
  inA.read(factor);
  inA.expect("pixel average type =");
  inA >> avgType;
  toneDecFactorE = factor;
  pixelAvgTypeE = avgType;
  return inA;
}

// ---------------------------------------------------------------------------
// Border band and rectangle

namespace {

// Distance of the average's ring: where the weight has fallen to a tenth,
// over sqrt 2, at most bandA; 0 when that distance is negative or NaN.
int64 averageDistance(double logResidualA, double factorA, int64 bandA) {
  double r = logResidualA / std::log(factorA) * 0.7071067811865476;
  if (!(r >= 0)) return 0;
  return r < static_cast<double>(bandA) ? static_cast<int64>(r) : bandA;
}

}  // namespace

void eim_ToneDownBckSpp::suppress(eim_Image& imageA, int32 widthA) { suppress(imageA, widthA, imageA); }

void eim_ToneDownBckSpp::suppress(const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA) {
  widthE = srcImageA.width();
  heightE = srcImageA.height();
  int32 band = std::min({widthE / 2, heightE / 2, widthA});
  if (&dstImageA != &srcImageA) dstImageA = srcImageA;
  if (band <= 0 || srcImageA.size() == 0) return;
  computeAvgBackgroundGrayValue(dstImageA, static_cast<int32>(averageDistance(logResidualToneE, toneDecFactorE, band)));
  GrayPlane plane;
  if (!plane.attach(dstImageA)) {
    throw ert_Error("eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, int32 widthA, eim_Image& dstImageA ): "
                    "image type \"%s\" not supported",
                    typeName(dstImageA));
  }
  double f = toneDecFactorE;
  double g = avgGrayValueE;
  double first = std::pow(f, band);
  double stepUp = 1 / f;
  // The chain climbs from f^b to f. Where f^b lies below the normal double
  // range or past it (0.5 over a band of 1100, 1e20 over 20) the products
  // stayed at 0, at infinity or at a subnormal's few bits, and the inner
  // rings took weight 0 or infinity instead of their f^(b - i) (gray, or
  // infinite float pixels where the blend is finite); a subnormal f gave
  // 1 / f infinite and NaN weights. Such a ring's weight is the power
  // itself; the chain is kept wherever it holds normal numbers.
  const bool finiteFactor = std::isfinite(f) && f != 0;
  const double lnAbsF = finiteFactor ? std::log(std::fabs(f)) : 0;
  // With f = 0 every weight is 0 (0 times 1/0 would be NaN).
  auto next = [&](double weightA, int64 exponentA) {
    if (f == 0) return 0.0;
    double product = weightA * stepUp;
    if (finiteFactor && (!std::isnormal(weightA) || !std::isnormal(product))) {
      return weightAt(f, lnAbsF, static_cast<double>(exponentA));
    }
    return product;
  };
  int64 w = plane.width;
  int64 h = plane.height;
  double m = first;
  for (int64 i = 0; i < band; ++i) {
    for (int64 x = i; x <= w - 1 - i; ++x) {
      plane.blend(x, i, m, g);
      plane.blend(x, h - 1 - i, m, g);
    }
    m = next(m, band - i - 1);
  }
  for (int64 y = 0; y < h; ++y) {
    int64 k = std::min({y, static_cast<int64>(band), h - 1 - y});
    m = first;
    for (int64 j = 0; j < k; ++j) {
      plane.blend(j, y, m, g);
      plane.blend(w - 1 - j, y, m, g);
      m = next(m, band - j - 1);
    }
  }
}

void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue(const eim_Image& imageA, int32 borderDistanceA) const {
  GrayPlane plane;
  if (!plane.attach(imageA)) {
    throw ert_Error("void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, int32 "
                    "borderDistanceA ) const: unsupported image type \"%s\"",
                    typeName(imageA));
  }
  int64 w = plane.width;
  int64 h = plane.height;
  int64 d = borderDistanceA;
  double sum = 0;
  int64 count = 0;
  // Rows d and h-1-d up to column w-2-d, columns d and w-1-d from row d+1 to
  // row h-3-d: the ring as the tone-down has always sampled it. Positions
  // outside the image are not read.
  for (int64 y : {d, h - 1 - d}) {
    if (y < 0 || y >= h) continue;
    for (int64 x = std::max<int64>(d, 0); x <= std::min(w - 2 - d, w - 1); ++x) {
      sum += plane.at(x, y);
      ++count;
    }
  }
  for (int64 x : {d, w - 1 - d}) {
    if (x < 0 || x >= w) continue;
    for (int64 y = std::max<int64>(d + 1, 0); y <= std::min(h - 3 - d, h - 1); ++y) {
      sum += plane.at(x, y);
      ++count;
    }
  }
  avgGrayValueE = count > 0 ? sum / static_cast<double>(count) : outermostRingAverage(plane);
}

void eim_ToneDownBckSpp::suppress(eim_Image& imageA, const ets_IntRect& rectA, int32 distanceA) {
  suppress(imageA, rectA, distanceA, imageA);
}

void eim_ToneDownBckSpp::suppress(const eim_Image& srcImageA, const ets_IntRect& rectA, int32 distanceA,
                                  eim_Image& dstImageA) {
  widthE = srcImageA.width();
  heightE = srcImageA.height();
  int64 x1 = rectA.vecMin.x;
  int64 y1 = rectA.vecMin.y;
  int64 x2 = rectA.vecMax.x;
  int64 y2 = rectA.vecMax.y;
  // Halves rounded down, also for inverted rectangles.
  int64 band = std::min({(y2 - y1) >> 1, (x2 - x1) >> 1, static_cast<int64>(distanceA)});
  if (&dstImageA != &srcImageA) dstImageA = srcImageA;
  if (band == 0 || srcImageA.size() == 0) return;
  int64 xa = x1 + band;
  int64 xb = x2 - band;
  int64 ya = y1 + band;
  int64 yb = y2 - band;
  computeAvgBackgroundGrayValue(dstImageA, rectA,
                                static_cast<int32>(averageDistance(logResidualToneE, toneDecFactorE, band)));
  GrayPlane plane;
  if (!plane.attach(dstImageA)) {
    throw ert_Error("eim_ToneDownBckSpp::suppress( const eim_Image&, const ets_IntRect&, int32, eim_Image& ): image "
                    "type \"%s\" not supported",
                    typeName(dstImageA));
  }
  double f = toneDecFactorE;
  double g = avgGrayValueE;
  int64 w = plane.width;
  int64 h = plane.height;
  // Each pass walks outward from a side of the inner rectangle; step k has
  // weight f^(k+1). Steps whose line lies outside the image are passed over
  // with their multiplications, so the lines inside keep their weights.
  if (ya >= 0) {
    int64 k = std::max<int64>(0, ya - (h - 1));
    double m = advance(f, f, k);
    for (; ya - k >= 0; ++k, m *= f) {
      for (int64 x = std::max<int64>(xa - k, 0); x <= std::min(xb + k, w - 1); ++x) plane.blend(x, ya - k, m, g);
    }
  }
  if (yb <= h - 1) {
    int64 k = std::max<int64>(0, -yb);
    double m = advance(f, f, k);
    for (; yb + k <= h - 1; ++k, m *= f) {
      for (int64 x = std::max<int64>(xa - k, 0); x <= std::min(xb + k, w - 1); ++x) plane.blend(x, yb + k, m, g);
    }
  }
  if (xa >= 0) {
    int64 k = std::max<int64>(0, xa - (w - 1));
    double m = advance(f, f, k);
    for (; xa - k >= 0; ++k, m *= f) {
      for (int64 y = std::max<int64>(ya + 1 - k, 0); y <= std::min(yb - 1 + k, h - 1); ++y) plane.blend(xa - k, y, m, g);
    }
  }
  if (xb <= w - 1) {
    int64 k = std::max<int64>(0, -xb);
    double m = advance(f, f, k);
    for (; xb + k <= w - 1; ++k, m *= f) {
      for (int64 y = std::max<int64>(ya + 1 - k, 0); y <= std::min(yb - 1 + k, h - 1); ++y) plane.blend(xb + k, y, m, g);
    }
  }
}

void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue(const eim_Image& imageA, const ets_IntRect& rectA,
                                                       int32 distanceA) const {
  GrayPlane plane;
  if (!plane.attach(imageA)) {
    throw ert_Error("void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image& imageA, const "
                    "ets_IntRect& rectA, int32 distanceA ) const: unsupported image type \"%s\"",
                    typeName(imageA));
  }
  int64 w = plane.width;
  int64 h = plane.height;
  int64 d = distanceA;
  int64 xs = std::max<int64>(rectA.vecMin.x + d, 0);
  int64 xe = std::min<int64>(rectA.vecMax.x - d, w - 1);
  int64 yt = rectA.vecMin.y + d;
  int64 yb = rectA.vecMax.y - d;
  double sum = 0;
  int64 count = 0;
  for (int64 y : {yt, yb}) {
    if (y < 0 || y > h - 1) continue;
    for (int64 x = xs; x <= xe; ++x) {
      sum += plane.at(x, y);
      ++count;
    }
  }
  int64 ys = std::max<int64>(yt, 0);
  int64 ye = std::min(yb, h - 1);
  for (int64 x : {rectA.vecMin.x + d, rectA.vecMax.x - d}) {
    if (x < 0 || x > w - 1) continue;
    for (int64 y = ys; y <= ye; ++y) {
      sum += plane.at(x, y);
      ++count;
    }
  }
  avgGrayValueE = count > 0 ? sum / static_cast<double>(count) : outermostRingAverage(plane);
}

// ---------------------------------------------------------------------------
// Polygon

ets_IntPolygon eim_ToneDownBckSpp::orientedPolygon(const ets_IntPolygon& polygonA) const {
  int32 n = polygonA.size();
  double s = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Int2DVec& a = polygonA[i];
    const ets_Int2DVec& b = polygonA[(i + 1) % n];
    s += static_cast<double>(a.x) * (static_cast<double>(b.y) - a.y) -
         static_cast<double>(a.y) * (static_cast<double>(b.x) - a.x);
  }
  if (s < 0) return polygonA;
  ets_IntPolygon result;
  result.size(n);
  for (int32 i = 0; i < n; ++i) result[i] = polygonA[n - 1 - i];
  return result;
}

void eim_ToneDownBckSpp::setUpBorderLines(const eim_Image& imageA) {
  widthE = imageA.width();
  heightE = imageA.height();
  if (borderLinesE.size() != 4) borderLinesE.size(4);
  borderLinesE[0].set(ets_Double2DVec(0, 0), ets_Double2DVec(1, 0));
  borderLinesE[1].set(ets_Double2DVec(0, 0), ets_Double2DVec(0, 1));
  borderLinesE[2].set(ets_Double2DVec(0, heightE - 1.0), ets_Double2DVec(1, 0));
  borderLinesE[3].set(ets_Double2DVec(widthE - 1.0, 0), ets_Double2DVec(0, 1));
}

int32 eim_ToneDownBckSpp::computeEdgeZone(const ets_IntPolygon& polygonA, int32 edgeA) {
  int32 n = polygonA.size();
  prevVertexE = polygonA[(edgeA + n - 1) % n];
  startVertexE = polygonA[edgeA];
  endVertexE = polygonA[(edgeA + 1) % n];
  nextVertexE = polygonA[(edgeA + 2) % n];
  ets_Double2DVec start(startVertexE);
  ets_Double2DVec end(endVertexE);
  ets_Double2DVec a = unit(start - ets_Double2DVec(prevVertexE));
  ets_Double2DVec u = unit(end - start);
  ets_Double2DVec c = unit(ets_Double2DVec(nextVertexE) - end);
  edgeLengthE = (end - start).norm();
  edgeLineE.set(start, u);
  startBisectorE.set(start, perp(a + u));
  endBisectorE.set(end, perp(u + c));
  const ets_Line* zoneLines[3] = {&startBisectorE, &edgeLineE, &endBisectorE};
  int32 found = 0;
  for (int32 code = 1; code <= 3 && found < 2; ++code) {
    const ets_Line& line = *zoneLines[code - 1];
    for (int32 border = 0; border < 4; ++border) {
      double t = line.intersect(borderLinesE[border]);
      bool accepted = code == 2 ? (t > 0 && t < edgeLengthE) : (t >= 0 && t != ets_Line::kParallel);
      if (!accepted) continue;
      ets_Double2DVec p(line.start.x + t * line.direction.x, line.start.y + t * line.direction.y);
      double px = std::trunc(p.x);
      double py = std::trunc(p.y);
      if (!(px >= 0 && px < widthE && py >= 0 && py < heightE)) continue;
      exitPointsE[found] = p;
      exitCodesE[found] = code;
      ++found;
      break;
    }
  }
  return found;
}

double eim_ToneDownBckSpp::edgeDistance(int32 xA, int32 yA) const {
  ets_Double2DVec d(static_cast<double>(xA) - startVertexE.x, static_cast<double>(yA) - startVertexE.y);
  return d * perp(edgeLineE.direction);
}

void eim_ToneDownBckSpp::zoneRowRange(int32 yA, int32& xsA, int32& xeA) const {
  ets_Line row(ets_Double2DVec(0, yA), ets_Double2DVec(1, 0));
  double tol = toleranceE;
  double xa = 0;
  double xb = widthE - 1.0;
  int32 c0 = exitCodesE[0];
  int32 c1 = exitCodesE[1];
  auto pointX = [](const ets_Line& lineA, double tA) { return lineA.start.x + tA * lineA.direction.x; };
  if (c0 == 1) {
    double t = startBisectorE.intersect(row);
    if (-tol <= t && t != ets_Line::kParallel) {
      double x = pointX(startBisectorE, t);
      if (startBisectorE.direction.y < 0) {
        xb = std::min(xb, x);
      } else {
        xa = std::max(xa, x);
      }
    }
  }
  if (c0 != 3 && c1 > 1) {
    double t = edgeLineE.intersect(row);
    if (-tol <= t && t <= edgeLengthE + tol) {
      double x = pointX(edgeLineE, t);
      if (edgeLineE.direction.y <= 0) {
        xa = std::max(xa, x);
      } else {
        xb = std::min(xb, x);
      }
    }
  }
  if (c1 == 3) {
    double t = endBisectorE.intersect(row);
    if (-tol <= t && t != ets_Line::kParallel) {
      double x = pointX(endBisectorE, t);
      if (endBisectorE.direction.y <= 0) {
        xa = std::max(xa, x);
      } else {
        xb = std::min(xb, x);
      }
    }
  }
  xsA = static_cast<int32>(clampIndex(xa, widthE));
  xeA = static_cast<int32>(clampIndex(xb, widthE));
}

void eim_ToneDownBckSpp::suppress(eim_Image& imageA, const ets_IntPolygon& polygonA) {
  if (imageA.imageType() != eim_BYTE_IMAGE) {
    throw ert_Error("eim_ToneDownBckSpp::suppress( eim_Image& imageA, const ets_IntPolygon& polygonA ): image type "
                    "\"%s\" not supported",
                    typeName(imageA));
  }
  eim_ByteImage toned;
  suppress(static_cast<const eim_Image&>(imageA), polygonA, toned);
  imageA = toned;
}

void eim_ToneDownBckSpp::suppress(const eim_Image& srcImageA, const ets_IntPolygon& polygonA,
                                  eim_Image& dstImageA) {
  if (&dstImageA == &srcImageA) {
    suppress(dstImageA, polygonA);
    return;
  }
  // A source that views the destination's block tones from a copy: the
  // zones read the untoned source where the zones before them had toned it.
  bool viewsDestination = false;
  eim_withPixels<uint8, float>(dstImageA, [&](const auto& storeA) {
    viewsDestination = eim_viewsPartOf(storeA, srcImageA);
  });
  if (viewsDestination) {
    eim_ImagePtr copy;
    copy.create(srcImageA.imageType());
    *copy = srcImageA;
    suppress(*copy, polygonA, dstImageA);
    return;
  }
  setUpBorderLines(srcImageA);
  vertexCountE = polygonA.size();
  ets_IntPolygon polygon = orientedPolygon(polygonA);
  // Rows y0A .. y1A of edge eA's zone inside the image; false when the edge
  // has no zone there.
  const double tol = toleranceE;
  auto zoneRows = [&](int32 eA, int32& y0A, int32& y1A) {
    if (computeEdgeZone(polygon, eA) != 2) return false;
    const ets_Double2DVec& p0 = exitPointsE[0];
    const ets_Double2DVec& p1 = exitPointsE[1];
    double rowFirst = std::trunc(std::min(p0.y, p1.y));
    double rowLast = std::trunc(std::max(p0.y, p1.y));
    if (exitCodesE[0] == 1) {
      rowFirst = std::min<double>(rowFirst, startVertexE.y);
      rowLast = std::max<double>(rowLast, startVertexE.y);
    }
    if (exitCodesE[1] == 3) {
      rowFirst = std::min<double>(rowFirst, endVertexE.y);
      rowLast = std::max<double>(rowLast, endVertexE.y);
    }
    if (p0.x < tol && p1.x > (widthE - 1) - tol) {
      rowLast = heightE - 1;
    } else if (p1.x < tol && p0.x > (widthE - 1) - tol) {
      rowFirst = 0;
    }
    // Vertices outside the image may widen the rows beyond it.
    y0A = static_cast<int32>(std::max(rowFirst, 0.0));
    y1A = static_cast<int32>(std::min(rowLast, heightE - 1.0));
    return true;
  };
  // Every edge walks the rows of its zone, and the zones of a polygon that
  // crosses itself overlap: a stored graph or bounding polygon of 40000
  // vertices over a 4096 pixels wide image kept one call busy for many
  // minutes.
  // The rows and pixels the zones visit are counted first, the count
  // stopping at the bound, and more than kMaxPolygonZoneSteps are refused
  // before any pixel is written.
  int64 steps = 0;
  for (int32 e = 0; e < vertexCountE && steps <= kMaxPolygonZoneSteps; ++e) {
    int32 y0 = 0;
    int32 y1 = -1;
    if (!zoneRows(e, y0, y1)) continue;
    for (int32 y = y0; y <= y1 && steps <= kMaxPolygonZoneSteps; ++y) {
      int32 xs;
      int32 xe;
      zoneRowRange(y, xs, xe);
      steps += 1 + std::max<int64>(0, static_cast<int64>(xe) - xs + 1);
    }
  }
  if (steps > kMaxPolygonZoneSteps) {
    throw ert_Error("eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, const ets_IntPolygon& polygonA, "
                    "eim_Image& dstImageA ): the zones of %i vertices over %i x %i pixels are more than %lld steps",
                    vertexCountE, widthE, heightE, static_cast<long long>(kMaxPolygonZoneSteps));
  }
  dstImageA = srcImageA;
  if (srcImageA.size() == 0) return;
  compAvgGrayValue(dstImageA, polygon);
  GrayPlane plane;
  if (!plane.attach(dstImageA)) {
    throw ert_Error("eim_ToneDownBckSpp::suppress( const eim_Image& srcImageA, const ets_IntPolygon& polygonA, "
                    "eim_Image& dstImageA ): image type \"%s\" not supported",
                    typeName(dstImageA));
  }
  // Every zone reads the untoned pixels: the source itself when it is a
  // byte or float image, whatever the destination's type (a float source
  // toned into bytes blends its own values, not their truncated copies);
  // for any other source an untoned copy in the destination's type.
  eim_ByteImage untonedBytes;
  eim_FloatImage untonedFloats;
  GrayPlane source;
  if (!source.attach(srcImageA)) {
    eim_Image& untoned = dstImageA.imageType() == eim_BYTE_IMAGE ? static_cast<eim_Image&>(untonedBytes)
                                                                 : static_cast<eim_Image&>(untonedFloats);
    untoned = dstImageA;
    source.attach(untoned);
  }
  double f = toneDecFactorE;
  double g = avgGrayValueE;
  // A row that starts beyond the normal double range of its weights and
  // runs toward the edge (a pixel 1400 from the edge at f = 0.5, or 3400
  // at 0.8 on a wide frame) kept its start weight 0 (or infinity) to the
  // edge: the pixels next to it went gray (or infinite) instead of f^d. A
  // step outside the normal range (a subnormal f) gave NaN weights. There
  // the weight is the power itself; the chain is kept wherever it holds
  // normal numbers or runs away from the edge. A negative factor's powers
  // at fractional distances are NaN: those weights are taken by weightAt
  // too, as are its chains stuck at 0 or infinity like a positive one's.
  const bool finiteFactor = std::isfinite(f) && f != 0;
  const double lnAbsF = finiteFactor ? std::log(std::fabs(f)) : 0;
  for (int32 e = 0; e < vertexCountE; ++e) {
    int32 y0 = 0;
    int32 y1 = -1;
    if (!zoneRows(e, y0, y1)) continue;
    for (int32 y = y0; y <= y1; ++y) {
      int32 xs;
      int32 xe;
      zoneRowRange(y, xs, xe);
      double len = static_cast<double>(xe) - xs;
      double ds = edgeDistance(xs, y);
      double de = edgeDistance(xe, y);
      if (ds < 0 && xs < xe) {
        ++xs;
        ds = edgeDistance(xs, y);
      }
      double step = len > 0 ? std::pow(f, (de - ds) / len) : 1;
      double m = std::pow(f, ds);
      // Factor 0: weight 0 throughout (0 to a negative power is infinite).
      if (f == 0) {
        m = 0;
        step = 1;
      }
      const double slope = len > 0 ? (de - ds) / len : 0;
      const bool brokenStep = finiteFactor && !std::isnormal(step);
      for (int32 x = xs; x <= xe; ++x) {
        double size = std::fabs(m);
        double stepSize = std::fabs(step);
        bool stuck = !std::isnormal(m) &&
                     (std::isnan(m) || (size < 1 && stepSize > 1) || (size > 1 && stepSize < 1));
        if (finiteFactor && (brokenStep || stuck)) {
          m = weightAt(f, lnAbsF, ds + static_cast<double>(x - xs) * slope);
        }
        plane.blend(x, y, m, source.at(x, y), g);
        m *= step;
      }
    }
  }
}

void eim_ToneDownBckSpp::compAvgGrayValue(const eim_Image& imageA, const ets_IntPolygon& polygonA) const {
  switch (pixelAvgTypeE) {
    case eim_PIXEL_AVG_BACKGROUND:
      computeAvgBackgroundGrayValue(imageA, polygonA);
      return;
    case eim_PIXEL_AVG_NODES:
      computeAvgNodesGrayValue(imageA, polygonA);
      return;
    default:
      eim_string(pixelAvgTypeE);  // raises the enumeration's error
      return;
  }
}

namespace {

[[noreturn]] void refusePolygonAverage(const eim_Image& imageA) {
  throw ert_Error("eim_ToneDownBckSpp::computeAvgBackgroundGrayValue( const eim_Image&, const ets_IntPolygon& ): image "
                  "type \"%s\" not supported",
                  typeName(imageA));
}

}  // namespace

void eim_ToneDownBckSpp::computeAvgBackgroundGrayValue(const eim_Image& imageA, const ets_IntPolygon& polygonA) const {
  double dist = logResidualToneE / std::log(toneDecFactorE);
  avgGrayValueE = 0;
  GrayPlane plane;
  if (!plane.attach(imageA)) refusePolygonAverage(imageA);
  int32 n = polygonA.size();
  if (n == 0 || plane.width == 0 || plane.height == 0) return;
  double sum = 0;
  for (int32 i = 0; i < n; ++i) {
    ets_Double2DVec v(polygonA[i]);
    ets_Double2DVec normal = unit(perp(v - ets_Double2DVec(polygonA[(i + n - 1) % n])));
    // Sample points clamp to the image; a NaN coordinate (no defined
    // distance for factors 0 or 1 on a repeated vertex) reads as 0.
    double x = v.x + dist * normal.x;
    double y = v.y + dist * normal.y;
    sum += plane.at(clampIndex(x, plane.width), clampIndex(y, plane.height));
  }
  avgGrayValueE = sum / n;
}

void eim_ToneDownBckSpp::computeAvgNodesGrayValue(const eim_Image& imageA, const ets_IntPolygon& polygonA) const {
  avgGrayValueE = 0;
  GrayPlane plane;
  if (!plane.attach(imageA)) refusePolygonAverage(imageA);
  double sum = 0;
  int32 count = 0;
  for (int32 i = 0; i < polygonA.size(); ++i) {
    const ets_Int2DVec& v = polygonA[i];
    if (v.x < 0 || v.x >= plane.width || v.y < 0 || v.y >= plane.height) continue;
    sum += plane.at(v.x, v.y);
    ++count;
  }
  if (count > 0) avgGrayValueE = sum / count;
}
