// The scan of the precision detector: scales, halvings, tiles, the coarse
// grid with its fine neighbourhoods, the hits, and their merging into
// detections. Region, tile and exclusion arithmetic runs in 64 bits and is
// clamped into int32 rectangles.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/scalecount.h"
#include "Kernel/common/src/ColorCascade/anglemap.h"
#include "Kernel/common/src/ColorCascade/atom_internal.h"
#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/patch.h"
#include "Kernel/common/src/ColorCascade/precisiondetector.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

const char* const kProcessSignature =
    "int32 vcf_PrecisionDetector::process( const eim_Image& imageA, const ets_IntRect& regionA, vde_DetInfoArr& "
    "infoArrA ) const";

int32 clamped(int64 vA) {
  return static_cast<int32>(vA < -0x7fffffffLL - 1 ? -0x7fffffffLL - 1 : (vA > 0x7fffffffLL ? 0x7fffffffLL : vA));
}

ets_IntRect rect64(int64 x1A, int64 y1A, int64 x2A, int64 y2A) {
  return ets_IntRect(clamped(x1A), clamped(y1A), clamped(x2A), clamped(y2A));
}

// Into [-180, 180] by whole turns, lowering first (the pose specs' wrap).
float wrapped(float angleA) { return vcf_internal::wrappedDegrees(angleA, false); }

// The largest int32 of float rounding (nearest, halves to even), saturated.
int64 nearest64(float valueA) { return vcf_internal::nearestInt32(valueA); }

int64 ceil64(float valueA) { return vcf_internal::nearestInt32(std::ceil(valueA)); }

}  // namespace

void vcf_PrecisionDetector::halveImage(const eim_SegmLCByteImage& srcA, const ets_IntRect& rectA,
                                       eim_SegmLCByteImage& dstA) {
  // Source planes lying in the blocks of another destination's planes (a
  // view borrowing them): the sizing freed them (a larger block), or the
  // means written overwrote them while still to be read (a plane in the
  // other plane's block). They are halved from a copy.
  if (&dstA != &srcA &&
      (vcf_internal::planesMeetBlock(dstA.yImage(), srcA) || vcf_internal::planesMeetBlock(dstA.uvImage(), srcA))) {
    const eim_SegmLCByteImage aside(srcA);
    halveImage(aside, rectA, dstA);
    return;
  }
  int32 w = srcA.width();
  // The part of rectA inside the source: a caller's rectangle reaching past
  // it was read past the planes (the scan's own lie inside).
  ets_IntRect rect;
  rect.intersect(rectA, ets_IntRect(0, 0, srcA.width(), srcA.height()));
  int32 x0 = rect.vecMin.x, y0 = rect.vecMin.y;
  int32 dw = static_cast<int32>((static_cast<int64>(rect.vecMax.x) - rect.vecMin.x) / 2);
  int32 dh = static_cast<int32>((static_cast<int64>(rect.vecMax.y) - rect.vecMin.y) / 2);
  if (dw < 0) dw = 0;
  if (dh < 0) dh = 0;
  const uint8* sy = srcA.yImage().data;
  const uint8* suv = reinterpret_cast<const uint8*>(srcA.uvImage().data);
  // Shrinking keeps the memory (and, in place, the bytes still to read).
  dstA.yImage().fitMemory(false);
  dstA.uvImage().fitMemory(false);
  if (&dstA != &srcA) dstA.size(dw, dh, 0);
  uint8* ty = dstA.yImage().data;
  uint8* tuv = reinterpret_cast<uint8*>(dstA.uvImage().data);
  for (int32 y = 0; y < dh; ++y) {
    const uint8* r0 = sy + (static_cast<int64>(y0) + 2 * y) * w + x0;
    const uint8* r1 = r0 + w;
    const uint8* c0 = suv + ((static_cast<int64>(y0) + 2 * y) * w + x0) * 2;
    const uint8* c1 = c0 + 2 * static_cast<int64>(w);
    uint8* oy = ty + static_cast<int64>(y) * dw;
    uint8* ouv = tuv + static_cast<int64>(y) * dw * 2;
    for (int32 x = 0; x < dw; ++x) {
      oy[x] = static_cast<uint8>((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
      for (int32 k = 0; k < 2; ++k) {
        ouv[2 * x + k] =
            static_cast<uint8>((c0[4 * x + k] + c0[4 * x + 2 + k] + c1[4 * x + k] + c1[4 * x + 2 + k] + 2) >> 2);
      }
    }
  }
  if (&dstA == &srcA) {
    // In place: every read lay at or after the position written; the image
    // keeps its memory and takes the halved size.
    dstA.size(dw, dh, 0);
  }
}

ets_IntRect vcf_PrecisionDetector::tileRect(const ets_IntRect& regionA, int32 txA, int32 tyA, int32 nxA, int32 nyA,
                                            float scaleA) const {
  // No tiles cut nothing (a count of 0 divided by 0).
  if (nxA < 1 || nyA < 1) {
    throw ert_Error("%s:\ntile counts %i x %i below 1", "ets_IntRect vcf_PrecisionDetector::tileRect( .... ) const",
                    nxA, nyA);
  }
  auto part = [](int64 startA, int64 lengthA, int64 iA, int64 nA, int64& fromA, int64& toA) {
    int64 q = lengthA / nA, r = lengthA % nA;
    fromA = startA + q * iA + (iA < r ? iA : r);
    toA = fromA + q + (iA < r ? 1 : 0);
  };
  int64 x1, x2, y1, y2;
  part(regionA.vecMin.x, static_cast<int64>(regionA.vecMax.x) - regionA.vecMin.x, txA, nxA, x1, x2);
  part(regionA.vecMin.y, static_cast<int64>(regionA.vecMax.y) - regionA.vecMin.y, tyA, nyA, y1, y2);
  int64 mx = ceil64(static_cast<float>(patchWidth()) * scaleA / 2.0f);
  int64 my = ceil64(static_cast<float>(patchHeight()) * scaleA / 2.0f);
  if (txA > 0) x1 -= mx;
  if (txA < nxA - 1) x2 += mx;
  if (tyA > 0) y1 -= my;
  if (tyA < nyA - 1) y2 += my;
  return rect64(x1, y1, x2, y2);
}

void vcf_PrecisionDetector::updateExcludedRects(const ets_IntRect& tileA) const {
  excludedCountE = 0;
  float step = mappingE.z;
  float k = step > 0.0f ? 1.0f / step : 0.0f;
  if (excludedE.size() < objectsE.size()) excludedE.size(objectsE.size());
  for (int32 i = 0; i < objectsE.size(); ++i) {
    const ets_IntRect& o = static_cast<const ets_IntRect&>(*objectsE.ref(i).get());
    ets_IntRect common;
    common.intersect(o, tileA);
    int64 w = static_cast<int64>(common.vecMax.x) - common.vecMin.x;
    int64 h = static_cast<int64>(common.vecMax.y) - common.vecMin.y;
    if (w <= 0 || h <= 0) continue;
    excludedE[excludedCountE++] =
        rect64(nearest64((static_cast<float>(o.vecMin.x) - mappingE.x) * k - static_cast<float>(patchWidth())),
               nearest64((static_cast<float>(o.vecMin.y) - mappingE.y) * k - static_cast<float>(patchHeight())),
               nearest64((static_cast<float>(o.vecMax.x) - mappingE.x) * k),
               nearest64((static_cast<float>(o.vecMax.y) - mappingE.y) * k));
  }
}

bool vcf_PrecisionDetector::excludedIntervals(int32 yA) const {
  int32 pairs = 0;
  for (int32 i = 0; i < excludedCountE; ++i) {
    const ets_IntRect& r = excludedE[i];
    if (r.vecMin.y <= yA && yA < r.vecMax.y) {
      if (intervalsE.size() < 2 * (pairs + 1)) {
        ebs_IntArr grown;
        grown.size(2 * excludedCountE);
        for (int32 k = 0; k < 2 * pairs; ++k) grown[k] = intervalsE[k];
        intervalsE = grown;
      }
      intervalsE[2 * pairs] = r.vecMin.x;
      intervalsE[2 * pairs + 1] = r.vecMax.x;
      ++pairs;
    }
  }
  if (pairs == 0) return false;
  intervalCountE = pairs;
  return true;
}

bool vcf_PrecisionDetector::isExcluded(int32 xA) const {
  for (int32 k = 0; k < intervalCountE; ++k) {
    if (intervalsE[2 * k] <= xA && xA < intervalsE[2 * k + 1]) return true;
  }
  return false;
}

void vcf_PrecisionDetector::recordHit(const vcf_Patch& patchA, const vcf_Opinion& opinionA, const vcf_Specs& specsA,
                                      int32 channelA) const {
  float c = opinionA.confidenceE;
  vde_DetInfo record(ets_Float3DVec(static_cast<float>(patchA.xE) * mappingE.z + mappingE.x,
                                    static_cast<float>(patchA.yE) * mappingE.z + mappingE.y, mappingE.z),
                     c, specsA.tiltE, specsA.panE, specsA.rollE, channelA, 1);
  if (opinionA.statusE != -1) hitsE.pushBack(record);
  if (c > bestE.act) bestE = record;
}

void vcf_PrecisionDetector::scanTile(const eim_SegmLCByteImage& sourceA, int32 xOffA, int32 yOffA,
                                     const ets_IntRect& tileA, int32 formatA, int32 stepA, int64) const {
  mappingE = tileImageE.create(sourceA, halvingsE, scaleE, xOffA, yOffA, borderSofteningE, tileA,
                               static_cast<vcf_ColorFormat>(formatA), workE);
  updateExcludedRects(tileA);
  tileImageE.integralImages(linE, sqrE);
  const int32 pw = patchWidth(), ph = patchHeight();
  const int32 W = tileImageE.widthE, H = tileImageE.heightE;
  if (H - ph <= 0 || static_cast<int64>(W - pw > 0 ? W - pw : 0) * (H - ph) == 0) return;
  const int32 t = stepA, h = stepA / 2;
  const int32 xMax = W - pw - h, yMax = H - ph - h;
  vcf_Patch window;
  window.widthE = pw;
  window.heightE = ph;
  window.imgWidthE = W;
  window.imgHeightE = H;
  window.intWidthE = linE.width();
  auto at = [&](int32 xA, int32 yA) -> const vcf_Patch& {
    int64 offset = static_cast<int64>(yA) * window.intWidthE + 4 * static_cast<int64>(xA);
    window.xE = xA;
    window.yE = yA;
    window.linE = linE.data + offset;
    window.sqrE = sqrE.data + offset;
    return window;
  };
  if (preChannelsE.activeChannels() == 0) {
    for (int32 y = h; y <= yMax; y += t) {
      for (int32 x = h; x <= xMax; x += t) mainChannelsE.evaluateAll(at(x, y), *this);
    }
    return;
  }
  for (int32 y = h; y <= yMax; y += t) {
    bool covered = excludedIntervals(y);
    for (int32 x = h; x <= xMax; x += t) {
      if (covered && isExcluded(x)) continue;
      if (preChannelsE.preSelect(at(x, y), minVarianceE) <= 0) continue;
      mainChannelsE.selectMatching(preChannelsE);
      for (int32 yy = y - h; yy <= y + h; ++yy) {
        for (int32 xx = x - h; xx <= x + h; ++xx) mainChannelsE.evaluateSelected(at(xx, yy), *this);
      }
    }
  }
}

int32 vcf_PrecisionDetector::process(const eim_Image& imageA, const ets_IntRect& regionA,
                                     vde_DetInfoArr& infoArrA) const {
  init();
  // Also when prepared by an earlier call: settings written since then
  // bypassed the checks (a patch smaller than the channels' ran windows past
  // the tile, a split size of 0 billions of tiles).
  checkSettings();
  checkChannels();
  if (!imageA.isA(eim_classIdOf(eim_CID_SegmLCByteImage))) {
    throw ert_Error("%s:\nColor image required.\nInput image (%s) must be eim_SegmLCByteImage", kProcessSignature,
                    imageA.classId().name);
  }
  const eim_SegmLCByteImage& image = static_cast<const eim_SegmLCByteImage&>(imageA);
  // The halving and the tile builder read the chroma plane at the luma
  // plane's size.
  if (image.log2SizeRatio() != 0 || !image.isConsistent()) {
    throw ert_Error("%s:\nsubsampled or inconsistent chrominance plane (log2SizeRatio %i)", kProcessSignature,
                    image.log2SizeRatio());
  }
  const int32 pw = patchWidth(), ph = patchHeight();
  ets_IntRect whole(0, 0, image.width(), image.height());
  ets_IntRect region;
  region.intersect(regionA, whole);
  if (static_cast<int64>(region.vecMax.x - region.vecMin.x) * (region.vecMax.y - region.vecMin.y) <= 0 ||
      region.vecMax.x <= region.vecMin.x) {
    region = whole;
  }
  halvingsE = 0;
  const eim_SegmLCByteImage* source = &image;
  int32 xOff = 0, yOff = 0;
  float cs = minScaleE;
  hitsE.size(0);
  bestE = vde_DetInfo();
  bestE.act = -FLT_MAX;

  // In 64 bits: a stored border beyond INT32_MAX / 2 overflowed 2 x border;
  // the larger of the two terms is at most pw + 1.
  int32 ex = static_cast<int32>(std::max(int64{pw} - 2 * int64{borderWidthE} + 1, int64{pw / 2}));
  int32 ey = static_cast<int32>(std::max(int64{ph} - 2 * int64{borderHeightE} + 1, int64{ph / 2}));
  float sMax = std::fmin(static_cast<float>(region.vecMax.x - region.vecMin.x) / static_cast<float>(ex),
                         static_cast<float>(region.vecMax.y - region.vecMin.y) / static_cast<float>(ey));
  if (!(maxScaleE < 0.0f)) sMax = std::fmin(sMax, maxScaleE);
  // A stored step just above 1 would make millions of scales up to sMax:
  // refused before the first scale.
  ebs_checkScaleCount(cs, sMax, scaleStepE, kProcessSignature);
  int32 maxObj = -1;
  int64 hitLimit = -1;
  if (maxObjectsE >= 0.0f) {
    maxObj = vcf_internal::nearestInt32(maxObjectsE);
    hitLimit = vcf_internal::nearestInt32(maxObjectsE * detectionsPerObjectE);
  }
  auto limitHit = [&] { return hitLimit >= 0 && hitsE.size() >= hitLimit; };
  if (mainChannelsE.activeChannels() == 0) throw ert_Error("%s:\nno active channels", kProcessSignature);
  int32 format = mainChannelsE.activeChannel(0).specs().colorFormatE;
  const vcf_ChannelArr& coarse = preChannelsE.activeChannels() > 0 ? preChannelsE : mainChannelsE;
  int32 t = coarse.activeChannel(0).step();

  while (cs < sMax && !limitHit()) {
    bool tooDeep = false;
    while (static_cast<double>(cs) > std::ldexp(1.0, halvingsE + downscaleExpE)) {
      // Past 30 halvings no image of int32 size has a pixel left, and the
      // tile builder takes no deeper level.
      if (halvingsE >= 30) {
        tooDeep = true;
        break;
      }
      if (halvingsE == 0) {
        halveImage(image, region, halvedE);
        xOff = region.vecMin.x;
        yOff = region.vecMin.y;
      } else {
        halveImage(halvedE, ets_IntRect(0, 0, halvedE.width(), halvedE.height()), halvedE);
      }
      ++halvingsE;
      source = &halvedE;
    }
    if (tooDeep) break;
    scaleE = cs;
    int64 bx = nearest64(static_cast<float>(borderWidthE) * cs);
    int64 by = nearest64(static_cast<float>(borderHeightE) * cs);
    int64 sx1 = region.vecMin.x - bx, sx2 = region.vecMax.x + bx;
    int64 sy1 = region.vecMin.y - by, sy2 = region.vecMax.y + by;
    float split = static_cast<float>(splitSizeE) * cs;
    int64 nx = ceil64(static_cast<float>(sx2 - sx1) / split);
    int64 ny = ceil64(static_cast<float>(sy2 - sy1) / split);
    if (nx < 1) nx = 1;
    if (ny < 1) ny = 1;
    // Tiles come from the scan region in int32; a region beyond int32 is
    // clamped and cut the same way.
    ets_IntRect scan = rect64(sx1, sy1, sx2, sy2);
    bool stop = false;
    for (int64 ty = 0; ty < ny && !stop; ++ty) {
      for (int64 tx = 0; tx < nx; ++tx) {
        if (limitHit()) {
          stop = true;
          break;
        }
        ets_IntRect tile = tileRect(scan, static_cast<int32>(tx), static_cast<int32>(ty), static_cast<int32>(nx),
                                    static_cast<int32>(ny), cs);
        scanTile(*source, xOff, yOff, tile, format, t, hitLimit);
      }
    }
    cs *= scaleStepE;
  }
  merge(hitsE, infoArrA, maxObj);
  return infoArrA.size();
}

void vcf_PrecisionDetector::merge(const vde_DetInfoArr& hitsA, vde_DetInfoArr& infoArrA, int32 maxObjA) const {
  // The maps are public members: checked here, not only at read.
  const char* const sig =
      "void vcf_PrecisionDetector::merge( const vde_DetInfoArr& hitsA, vde_DetInfoArr& infoArrA, int32 maxObjA ) const";
  const ebs_ClassId& mapClass = vcf_classIdOf(vcf_CID_AngleMap);
  const vcf_AngleMap* panMap = vcf_internal::heldChecked<vcf_AngleMap>(panMapE, mapClass, "pan map", sig);
  const vcf_AngleMap* tiltMap = vcf_internal::heldChecked<vcf_AngleMap>(tiltMapE, mapClass, "tilt map", sig);
  vde_DetInfoArr found;
  if (hitsA.size() > 0) {
    ebs_IntArr order, sizes;
    int32 clusters = hitsA.clusterOverlaps(patchWidth(), patchHeight(), order, sizes, overlapThrE);
    int32 offset = 0;
    for (int32 c = 0; c < clusters; ++c) {
      int32 size = sizes[c];
      if (size >= minHitsE) {
        vde_DetInfo d = weightedAverage(hitsA, order, offset, size);
        double x = static_cast<double>(d.act) * 0.0001;
        if (x > 0.0) {
          double e = std::exp(-x);
          d.act = static_cast<float>((1.0 - e) / (1.0 + e));
        } else {
          double e = std::exp(x);
          d.act = static_cast<float>((e - 1.0) / (e + 1.0));
        }
        if (panMap != nullptr) d.pan = panMap->map(d.pan);
        if (tiltMap != nullptr) d.tilt = tiltMap->map(d.tilt);
        found.pushBack(d);
      }
      offset += size;
    }
  }
  infoArrA.size(0);
  int32 keep = found.size();
  if (maxObjA >= 0 && keep > maxObjA) keep = maxObjA;
  for (int32 i = 0; i < keep; ++i) infoArrA.pushBack(found[i]);
  if (infoArrA.size() == 0) {
    vde_DetInfo fallback = bestE;
    fallback.act = -1.0f;
    infoArrA.pushBack(fallback);
  }
}

vde_DetInfo vcf_PrecisionDetector::weightedAverage(const vde_DetInfoArr& hitsA, const ebs_IntArr& orderA, int32 offsetA,
                                                   int32 sizeA) const {
  if (offsetA < 0 || sizeA < 1 || static_cast<int64>(offsetA) + sizeA > orderA.size()) {
    throw ert_Error("%s:\noffset + size out of range",
                    "vdt_DetInfo vcf_PrecisionDetector::weightedAverage( .... ) const");
  }
  for (int32 i = offsetA; i < offsetA + sizeA; ++i) {
    if (orderA[i] < 0 || orderA[i] >= hitsA.size()) {
      throw ert_Error("%s:\nhit index out of range",
                      "vdt_DetInfo vcf_PrecisionDetector::weightedAverage( .... ) const");
    }
  }
  const float pw = static_cast<float>(patchWidth()), ph = static_cast<float>(patchHeight());
  const vde_DetInfo* ref = &hitsA[orderA[offsetA]];
  int32 g = 0;
  for (int32 i = offsetA; i < offsetA + sizeA; ++i) {
    const vde_DetInfo& m = hitsA[orderA[i]];
    if (m.act > ref->act) ref = &m;
    if (m.gdx > g) g = m.gdx;
  }
  const float cxR = ref->uls.x + ref->uls.z * pw / 2.0f;
  const float cyR = ref->uls.y + ref->uls.z * ph / 2.0f;
  const float lR = std::log(ref->uls.z);
  const float rR = ref->roll;
  auto kept = [&](const vde_DetInfo& mA, float& dA, float& lA, float& cxA, float& cyA) {
    dA = wrapped(mA.roll - rR);
    lA = std::log(mA.uls.z);
    cxA = mA.uls.x + mA.uls.z * pw / 2.0f;
    cyA = mA.uls.y + mA.uls.z * ph / 2.0f;
    float dist = std::sqrt((cxA - cxR) * (cxA - cxR) + (cyA - cyR) * (cyA - cyR));
    // The reference is no outlier of itself. With a negative stored outlier
    // deviation it was (0 > -1), every member went, and the detection came
    // back at (-pw / 2, -ph / 2) with scale 1, activity 0 and no hit.
    if (&mA == ref) return true;
    return !(std::fabs(dA) > outlierRollDevE || std::fabs(lA - lR) > outlierLogScaleDevE ||
             dist > mA.uls.z * outlierCenterDevE * pw);
  };
  // Weights by activity; when they sum to 0 or less (zero-confidence hits)
  // every kept member counts once. A factor of 0 would put the detection at
  // (-pw / 2, -ph / 2) with scale 1, tilt and pan 0, whatever its hits show (a
  // plainly wrong result).
  float weightSum = 0.0f;
  for (int32 i = offsetA; i < offsetA + sizeA; ++i) {
    float d, l, cx, cy;
    if (kept(hitsA[orderA[i]], d, l, cx, cy)) weightSum += hitsA[orderA[i]].act;
  }
  bool equal = !(weightSum > 0.0f);
  // The weighted sums of the kept members in the type of zeroA (weight,
  // tilt, pan, roll offset, centre, log scale), each weighted by
  // weightOfA( member ), and the pose they average to.
  auto average = [&](auto zeroA, auto weightOfA, vde_DetInfo& outA) {
    using Real = decltype(zeroA);
    Real sw = 0, swTilt = 0, swPan = 0, swD = 0, swCx = 0, swCy = 0, swL = 0;
    for (int32 i = offsetA; i < offsetA + sizeA; ++i) {
      const vde_DetInfo& m = hitsA[orderA[i]];
      float d, l, cx, cy;
      if (!kept(m, d, l, cx, cy)) continue;
      Real w = weightOfA(m);
      sw += w;
      swTilt += w * m.tilt;
      swPan += w * m.pan;
      swD += w * d;
      swCx += w * cx;
      swCy += w * cy;
      swL += w * l;
    }
    Real f = sw > 0 ? Real(1) / sw : Real(0);
    outA.tilt = static_cast<float>(f * swTilt);
    outA.pan = static_cast<float>(f * swPan);
    outA.roll = wrapped(rR + static_cast<float>(f * swD));
    float z = static_cast<float>(std::exp(f * swL));
    outA.uls = ets_Float3DVec(static_cast<float>(f * swCx) - z * pw / 2.0f,
                              static_cast<float>(f * swCy) - z * ph / 2.0f, z);
  };
  vde_DetInfo out;
  average(0.0f, [&](const vde_DetInfo& mA) { return equal ? 1.0f : mA.act; }, out);
  // Weights near the float range (confidences from stored thresholds near
  // -3e38) overflowed the weighted sums: the sum of weights became infinite,
  // its factor 0 and the detection NaN or at (-pw / 2, -ph / 2). Only then
  // the sums are taken again in double with the weights scaled by the
  // largest (an infinite weight counts 1, the finite ones 0).
  if (!std::isfinite(out.tilt) || !std::isfinite(out.pan) || !std::isfinite(out.roll) || !std::isfinite(out.uls.x) ||
      !std::isfinite(out.uls.y) || !std::isfinite(out.uls.z)) {
    double top = 0.0;
    for (int32 i = offsetA; i < offsetA + sizeA; ++i) {
      float d, l, cx, cy;
      if (kept(hitsA[orderA[i]], d, l, cx, cy)) top = std::fmax(top, equal ? 1.0 : hitsA[orderA[i]].act);
    }
    average(
        0.0,
        [&](const vde_DetInfo& mA) {
          if (equal) return 1.0;
          if (std::isinf(top)) return mA.act == top ? 1.0 : 0.0;
          return mA.act / top;
        },
        out);
  }
  float sumAct = 0;
  // A caller's hit counts near INT32_MAX overflowed an int32 sum: held there.
  int64 sumHit = 0;
  // The count per channel number is an array up to the largest number while
  // that is below the member count; a caller's channel numbers beyond it (a
  // size of INT32_MAX + 1 overflowed, 2e9 asked for 8 GB) are counted among
  // the members themselves, with the same answer.
  const bool byArray = g < sizeA;
  ert_TmplArr<int32> counts;
  ert_TmplArr<int32> channels;
  int32 numbered = 0;
  bool finiteActs = true;
  counts.size(byArray ? g + 1 : 0);
  channels.size(byArray ? 0 : sizeA);
  for (int32 i = 0; i < counts.size(); ++i) counts[i] = 0;
  for (int32 i = offsetA; i < offsetA + sizeA; ++i) {
    const vde_DetInfo& m = hitsA[orderA[i]];
    float d, l, cx, cy;
    if (!kept(m, d, l, cx, cy)) continue;
    sumAct += m.act;
    finiteActs = finiteActs && std::isfinite(m.act);
    sumHit += m.hit;
    if (m.gdx < 0) continue;
    if (byArray) {
      ++counts[m.gdx];
    } else {
      channels[numbered++] = m.gdx;
    }
  }
  // Finite activities near the float end (two of 2e38) summed to an
  // infinity: such a sum is held to the float range, as a stage margin is.
  if (std::isinf(sumAct) && finiteActs) sumAct = std::copysign(FLT_MAX, sumAct);
  out.act = sumAct;
  out.hit = static_cast<int32>(std::min<int64>(std::max<int64>(sumHit, INT32_MIN), INT32_MAX));
  int32 best = 0;
  if (byArray) {
    for (int32 i = 1; i <= g; ++i) {
      if (counts[i] > counts[best]) best = i;
    }
  } else {
    // The most frequent number, the lowest of equals (0 when none counts).
    auto countOf = [&](int32 channelA) {
      int32 n = 0;
      for (int32 k = 0; k < numbered; ++k) n += channels[k] == channelA ? 1 : 0;
      return n;
    };
    int32 bestCount = countOf(0);
    for (int32 k = 0; k < numbered; ++k) {
      int32 n = countOf(channels[k]);
      if (n > bestCount || (n == bestCount && channels[k] < best)) {
        best = channels[k];
        bestCount = n;
      }
    }
  }
  out.gdx = best;
  return out;
}
