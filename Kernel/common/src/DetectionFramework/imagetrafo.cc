#include "Kernel/common/src/DetectionFramework/imagetrafo.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"

namespace {

const int32 kDownscaleVersion = 100;
const char kProcessSig[] =
    "void vde_DownscaleImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& "
    "outImageA, egp_SpatialGraph& outGraphA ) const";

// Channel c of a pixel: grey pixels have one, RGB pixels three.
inline uint8& channel(uint8& pA, int) { return pA; }
inline uint8 channel(const uint8& pA, int) { return pA; }
inline uint8& channel(ebs_RGB& pA, int cA) { return cA == 0 ? pA.r : (cA == 1 ? pA.g : pA.b); }
inline uint8 channel(const ebs_RGB& pA, int cA) { return cA == 0 ? pA.r : (cA == 1 ? pA.g : pA.b); }

// The w x h block means of the area from (x0, y0) of inA (rows widthA
// apart) into outA (rows wA apart); returns the number of pixels written.
template <class Pixel, int Channels>
int64 reduce(const Pixel* inA, int32 widthA, int32 x0A, int32 y0A, int32 fA, int32 wA, int32 hA, Pixel* outA) {
  int64 written = 0;
  auto inRow = [&](int32 yA) { return inA + static_cast<int64>(y0A + yA) * widthA + x0A; };
  if (fA == 1) {
    for (int32 y = 0; y < hA; ++y) {
      const Pixel* src = inRow(y);
      for (int32 x = 0; x < wA; ++x) outA[written++] = src[x];
    }
    return written;
  }
  if (fA == 2) {
    for (int32 y = 0; y < hA; ++y) {
      const Pixel* upper = inRow(2 * y);
      const Pixel* lower = inRow(2 * y + 1);
      for (int32 x = 0; x < wA; ++x) {
        Pixel& out = outA[written++];
        for (int c = 0; c < Channels; ++c) {
          int32 sum = channel(upper[2 * x], c) + channel(upper[2 * x + 1], c) + channel(lower[2 * x], c) +
                      channel(lower[2 * x + 1], c);
          channel(out, c) = static_cast<uint8>((sum + 2) >> 2);
        }
      }
    }
    return written;
  }
  // One block row at a time: per-column sums over the f rows, then the mean
  // rounded to nearest, halves to even. The sums are 64-bit so that no
  // stored factor can overflow them.
  float s = static_cast<float>(1.0 / (static_cast<double>(fA) * static_cast<double>(fA)));
  std::vector<int64> sums(static_cast<size_t>(wA) * Channels, 0);
  for (int32 y = 0; y < hA; ++y) {
    for (int32 r = 0; r < fA; ++r) {
      const Pixel* src = inRow(y * fA + r);
      for (int32 x = 0; x < wA * fA; ++x) {
        int64* sum = &sums[static_cast<size_t>(x / fA) * Channels];
        for (int c = 0; c < Channels; ++c) sum[c] += channel(src[x], c);
      }
    }
    for (int32 x = 0; x < wA; ++x) {
      Pixel& out = outA[written++];
      for (int c = 0; c < Channels; ++c) {
        int64& sum = sums[static_cast<size_t>(x) * Channels + c];
        channel(out, c) = static_cast<uint8>(std::nearbyint(static_cast<float>(sum) * s));
        sum = 0;
      }
    }
  }
  return written;
}

// Sizes the output and reduces into it. An output that is the input itself
// would lose its pixels to the resize: the input is copied first.
template <class Image, class Pixel, int Channels>
int64 downscale(const eim_Image& inImageA, eim_Image& outImageA, int32 x1A, int32 y1A, int32 fA, int32 wA,
                int32 hA) {
  const Image* in = static_cast<const Image*>(&inImageA);
  Image copy;
  // Also an input that views the output's block, which a resize of an
  // output fitting its memory frees before it is read.
  if (&inImageA == &outImageA || eim_viewsPartOf<Pixel>(static_cast<const Image&>(outImageA), inImageA)) {
    copy = *in;
    in = &copy;
  }
  Image& out = static_cast<Image&>(outImageA);
  int32 width = in->width();
  out.size(wA, hA);
  if (wA == 0 || hA == 0) return 0;
  return reduce<Pixel, Channels>(in->data, width, x1A, y1A, fA, wA, hA, out.data);
}

}  // namespace

// ---- vde_ImageTrafo ----

ebs_Object& vde_ImageTrafo::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_ImageTrafo>(objectA, vde_CID_ImageTrafo));
}

vde_ImageTrafo& vde_ImageTrafo::operator=(const vde_ImageTrafo&) { return *this; }

bool vde_ImageTrafo::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_ImageTrafo));
}

const ebs_ClassId& vde_ImageTrafo::classId() const { return vde_classIdOf(vde_CID_ImageTrafo); }

bool vde_ImageTrafo::canHandle(const ebs_ClassId&, const ebs_ClassId&) const { return false; }

void vde_ImageTrafo::process(const eim_Image&, const egp_SpatialGraph&, eim_Image&) const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "void vde_ImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, "
                  "eim_Image& outImageA ) const",
                  classId().name);
}

void vde_ImageTrafo::process(const eim_Image&, const egp_SpatialGraph&, eim_Image&, egp_SpatialGraph&) const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "void vde_ImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, "
                  "eim_Image& outImageA, egp_SpatialGraph& outGraphA ) const",
                  classId().name);
}

// ---- vde_DownscaleImageTrafo ----

vde_DownscaleImageTrafo::vde_DownscaleImageTrafo(const vde_DownscaleImageTrafo& trafoA)
    : ert_RefCounted(), vde_ImageTrafo(trafoA) {
  operator=(trafoA);
}

vde_DownscaleImageTrafo::vde_DownscaleImageTrafo(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_DownscaleImageTrafo::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_DownscaleImageTrafo>(objectA, vde_CID_DownscaleImageTrafo));
}

vde_ImageTrafo& vde_DownscaleImageTrafo::operator=(const vde_ImageTrafo& trafoA) {
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

vde_DownscaleImageTrafo& vde_DownscaleImageTrafo::operator=(const vde_DownscaleImageTrafo& trafoA) {
  if (this == &trafoA) return *this;
  vde_ImageTrafo::operator=(static_cast<const vde_ImageTrafo&>(trafoA));
  region = trafoA.region;
  factorE = trafoA.factorE;
  return *this;
}

const ebs_ClassId& vde_DownscaleImageTrafo::classId() const { return vde_classIdOf(vde_CID_DownscaleImageTrafo); }

esm_OutStream& vde_DownscaleImageTrafo::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kDownscaleVersion, true);
  if (!vde_internal::isText(outA)) {
    region.write(outA);
    outA.write(factorE);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  outA.write("region = ");
  region.write(outA);
  outA.newLine();
  outA.write("factor = ");
  outA.write(factorE);
  outA.newLine();
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vde_DownscaleImageTrafo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kDownscaleVersion, true);
  // Read into copies: a form cut or refused after its region left the new
  // region with the former factor, a transform of neither.
  ets_IntRect storedRegion = region;
  int32 storedFactor = factorE;
  if (!vde_internal::isText(inA)) {
    storedRegion.read(inA);
    inA.read(storedFactor);
  } else {
    inA.expect("{");
    while (!inA.match("}")) {
      int64 before = inA.tell();
      if (inA.match("region")) {
        inA.expect("=");
        storedRegion.read(inA);
      }
      if (inA.match("factor")) {
        inA.expect("=");
        inA.read(storedFactor);
      }
      if (inA.tell() == before) inA.parseError("'}' expected");
    }
  }
  region = storedRegion;
  factorE = storedFactor;
  return inA;
}

bool vde_DownscaleImageTrafo::canHandle(const ebs_ClassId& inClassA, const ebs_ClassId& outClassA) const {
  const ebs_ClassId& grey = eim_classIdOf(eim_CID_ByteImage);
  const ebs_ClassId& rgb = eim_classIdOf(eim_CID_RGBByteImage);
  return (inClassA.isA(grey) && outClassA.isA(grey)) || (inClassA.isA(rgb) && outClassA.isA(rgb));
}

void vde_DownscaleImageTrafo::process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA,
                                      eim_Image& outImageA) const {
  egp_SpatialGraph scratch;
  process(inImageA, inGraphA, outImageA, scratch);
}

void vde_DownscaleImageTrafo::process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA,
                                      eim_Image& outImageA, egp_SpatialGraph& outGraphA) const {
  int32 f = factorE;
  if (f <= 0) throw ert_Error("%s:\nfactorE (%i) must be larger 0", kProcessSig, f);
  int32 width = inImageA.width();
  int32 height = inImageA.height();
  int32 x1 = 0, y1 = 0, x2 = width, y2 = height;
  // The sign of the region's area, taken without forming the product: a
  // stored region must not overflow the test.
  int64 dx = static_cast<int64>(region.vecMax.x) - region.vecMin.x;
  int64 dy = static_cast<int64>(region.vecMax.y) - region.vecMin.y;
  bool positiveArea = (dx > 0 && dy > 0) || (dx < 0 && dy < 0);
  if (positiveArea) {
    x1 = std::max(x1, region.vecMin.x);
    y1 = std::max(y1, region.vecMin.y);
    x2 = std::min(x2, region.vecMax.x);
    y2 = std::min(y2, region.vecMax.y);
    if (x2 < x1) x2 = x1;
    if (y2 < y1) y2 = y1;
  }
  // A region lying wholly beyond the image starts past its pixels: nothing
  // of it is read, as no whole block fits.
  int32 w = (x2 - x1) / f;
  int32 h = (y2 - y1) / f;
  const ebs_ClassId& grey = eim_classIdOf(eim_CID_ByteImage);
  const ebs_ClassId& rgb = eim_classIdOf(eim_CID_RGBByteImage);
  int64 written = 0;
  if (inImageA.isA(grey) && outImageA.isA(grey)) {
    written = downscale<eim_ByteImage, uint8, 1>(inImageA, outImageA, x1, y1, f, w, h);
  } else if (inImageA.isA(rgb) && outImageA.isA(rgb)) {
    written = downscale<eim_RGBByteImage, ebs_RGB, 3>(inImageA, outImageA, x1, y1, f, w, h);
  } else {
    throw ert_Error("%s:\ncannot handle image formats (%s) --> (%s)", kProcessSig, inImageA.classId().name,
                    outImageA.classId().name);
  }
  if (written != outImageA.size()) throw ert_Error("%s:\ndestination size mismatch", kProcessSig);

  const ebs_BitField all(0xffffffffu);
  outGraphA = inGraphA;
  outGraphA.translateXY(ets_Float2DVec(static_cast<float>(-x1), static_cast<float>(-y1)), all);
  float scale = static_cast<float>(1.0 / static_cast<double>(f));
  outGraphA.interpolate(ets_Float3DVec(0, 0, 0), outGraphA, all, scale);
}
