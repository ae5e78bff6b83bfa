#include "Kernel/common/src/BitFeature/localscanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/bitimage_internal.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"

namespace {

const int32 kLocalScannerVersion = 100;
const int64 kMaxOffsetPixels = int64{1} << 31;
const char* const kGoToSig = "void vbf_LocalScanner::goTo( int32 xA, int32 yA ) const";

int32 clampTo(int64 valueA, int64 lowA, int64 highA) {
  return static_cast<int32>(valueA < lowA ? lowA : (valueA > highA ? highA : valueA));
}

// Rounded means of 2 x 2 blocks from (oxA, oyA) of a wA x hA source into
// dstA (which may be the source itself: rows are written behind the reads).
void halveInto(const uint8* srcA, int32 wA, int32 hA, int32 oxA, int32 oyA, uint8* dstA, int32& newWA,
               int32& newHA) {
  const int32 w = std::max(0, (wA - oxA) >> 1);
  const int32 h = std::max(0, (hA - oyA) >> 1);
  for (int32 r = 0; r < h; ++r) {
    const uint8* a = srcA + static_cast<size_t>(oyA + 2 * r) * wA + oxA;
    const uint8* b = a + wA;
    uint8* out = dstA + static_cast<size_t>(r) * w;
    for (int32 c = 0; c < w; ++c) {
      out[c] = static_cast<uint8>((a[2 * c] + a[2 * c + 1] + b[2 * c] + b[2 * c + 1] + 2) >> 2);
    }
  }
  newWA = w;
  newHA = h;
}

// A step of the product of (1 - a) in double, stored as float: activities
// above 2 make it grow by their size at every step, and one of 1e20 on two
// candidates passed the float range (the combined score 1 - P became -inf,
// and a later factor of 0 made it NaN). A product (or a mean) beyond the
// range is held at the largest float of its sign.
float heldInFloat(double valueA) {
  const double most = std::numeric_limits<float>::max();
  if (valueA > most) return std::numeric_limits<float>::max();
  if (valueA < -most) return -std::numeric_limits<float>::max();
  return static_cast<float>(valueA);
}

}  // namespace

ebs_Object& vbf_LocalScanner::operator=(const ebs_Object& objectA) {
  vbf_internal::checkAssignable(objectA, vbf_CID_LocalScanner);
  return operator=(static_cast<const vbf_LocalScanner&>(objectA));
}

vbf_LocalScanner& vbf_LocalScanner::operator=(const vbf_LocalScanner& scannerA) {
  if (&scannerA == this) return *this;
  patchWidthE = scannerA.patchWidthE;
  patchHeightE = scannerA.patchHeightE;
  scaleExpE = scannerA.scaleExpE;
  bitParamE = scannerA.bitParamE;
  return *this;
}

bool vbf_LocalScanner::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& vbf_LocalScanner::classId() const { return vbf_classIdOf(vbf_CID_LocalScanner); }

void vbf_LocalScanner::setDefaults() {
  patchWidthE = 24;
  patchHeightE = 24;
  scaleExpE = 0;
  xE = yE = 0;
  offsetXE = offsetYE = 0;
  bitWidthE = bitHeightE = 0;
}

// A negative exponent has no offsets or shifts; from 31 on the offset count
// 1 << scaleExpE overflows int32.
void vbf_LocalScanner::checkExp(const char* signatureA) const {
  if (scaleExpE < 0 || scaleExpE > vbf_internal::kMaxScaleExp) {
    vbf_internal::refuse(signatureA, "scaleExpE %i is outside 0 to %i", scaleExpE, vbf_internal::kMaxScaleExp);
  }
}

void vbf_LocalScanner::assign(const eim_ByteImage& imageA, const vbf_BitParam& bitParamA) const {
  checkExp("void vbf_LocalScanner::assign( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const");
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  std::vector<uint8>& target = scaleExpE == 0 ? scaledImageE : imageE;
  target.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32 y = 0; y < h; ++y) std::memcpy(target.data() + static_cast<size_t>(y) * w, imageA.row(y), w);
  if (scaleExpE == 0) {
    scaledWidthE = w;
    scaledHeightE = h;
    // The copy reduced for an earlier image goes: with the exponent raised
    // before nextOffset, that image was reduced and scanned as this one.
    imageE.clear();
    imageWidthE = imageHeightE = 0;
  } else {
    imageWidthE = w;
    imageHeightE = h;
  }
  assignedE = true;
  bitParamE = bitParamA;
  offsetXE = offsetYE = 0;
  imageRegionE = ets_IntRect(0, 0, w, h);
  reduceImage();
  createBitImage();
  checkOffsetWork("void vbf_LocalScanner::assign( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const");
  goToStart();
}

// One whole scan reduces the copied image again at each of its 4^e offsets.
// A stored scale exp that leaves pixels to scan made that work grow as 16^e
// with the advanced local detector, whose work image is at least the patch
// << e on each side: a scale exp of 8 took minutes for one search, 12 days.
// The offsets together may read as many pixels as one image may hold.
void vbf_LocalScanner::checkOffsetWork(const char* signatureA) const {
  if (scaleExpE == 0) return;
  const int64 pixels = static_cast<int64>(imageWidthE) * imageHeightE;
  if (pixels > (kMaxOffsetPixels >> (2 * scaleExpE))) {
    vbf_internal::refuse(signatureA, "scaleExpE %i: %lli offsets of a %i x %i image read more than %lli pixels",
                         scaleExpE, static_cast<long long>(int64{1} << (2 * scaleExpE)), imageWidthE, imageHeightE,
                         static_cast<long long>(kMaxOffsetPixels));
  }
}

void vbf_LocalScanner::reduceImage() const {
  if (scaleExpE == 0) return;
  checkExp("void vbf_LocalScanner::reduceImage() const");
  halveOffsetImage();
  for (int32 i = 1; i < scaleExpE; ++i) halveImage();
}

void vbf_LocalScanner::halveOffsetImage() const {
  // The offsets are public: one below 0 would read before the image.
  if (offsetXE < 0 || offsetYE < 0) {
    vbf_internal::refuse("void vbf_LocalScanner::halveOffsetImage() const", "offset (%i, %i) below 0", offsetXE,
                         offsetYE);
  }
  scaledImageE.resize(imageE.size() / 4 + 1);
  halveInto(imageE.data(), imageWidthE, imageHeightE, offsetXE, offsetYE, scaledImageE.data(), scaledWidthE,
            scaledHeightE);
}

void vbf_LocalScanner::halveImage() const {
  halveInto(scaledImageE.data(), scaledWidthE, scaledHeightE, 0, 0, scaledImageE.data(), scaledWidthE, scaledHeightE);
}

bool vbf_LocalScanner::nextOffset() const {
  checkExp("bool vbf_LocalScanner::nextOffset() const");
  const int32 n = 1 << scaleExpE;
  if (offsetYE >= n) return false;
  // Compared before the step: the offsets are public, and one at INT32_MAX
  // overflowed when it was stepped first.
  if (offsetXE >= n - 1) {
    offsetXE = 0;
    if (++offsetYE >= n) return false;
  } else {
    ++offsetXE;
  }
  reduceImage();
  createBitImage();
  checkOffsetWork("bool vbf_LocalScanner::nextOffset() const");
  updateRegion();
  goToStart();
  return true;
}

void vbf_LocalScanner::createBitImage() const {
  const char* sig = "void vbf_LocalScanner::createBitImage() const";
  const uint32 outer = static_cast<uint32>(bitParamE.outerRadiusE);
  const uint32 inner = static_cast<uint32>(bitParamE.innerRadiusE);
  if (outer <= inner) vbf_internal::refuse(sig, " outer radius <= inner radius");
  const uint64 D = 2 * static_cast<uint64>(outer) + 1;
  const int32 W = scaledWidthE;
  const int32 H = scaledHeightE;
  if (static_cast<uint64>(static_cast<uint32>(H)) <= D || static_cast<uint64>(static_cast<uint32>(W)) <= D) {
    vbf_internal::refuse(sig, " image is too small");
  }
  const int64 bands = (static_cast<int64>(H) + 31) >> 5;
  vbf_internal::checkAllocation(static_cast<int64>(W) * bands, 4);
  vbf_internal::checkAllocation((static_cast<int64>(W) + static_cast<int64>(D)) * static_cast<int64>(D + 1), 4);
  bitImageE.assign(static_cast<size_t>(W * bands), 0);
  const uint8* src = scaledImageE.data();
  vbf_internal::buildBitImage(W, H, static_cast<int32>(outer), static_cast<int32>(inner), 0, 0, W, bitImageE.data(),
                              sumImageE, rowE, [&](int32 kA, uint8* outA) {
                                std::memcpy(outA, src + static_cast<size_t>(kA) * W, W);
                              });
  bitWidthE = W;
  bitHeightE = H;
  regionE = ets_IntRect(0, 0, W, H);
  // The position stays, and its column words still held the bits of the
  // image before: goTo( x, yE ) and the moves within the row read them.
  columnsStaleE = true;
}

void vbf_LocalScanner::updateRegion() const {
  checkExp("void vbf_LocalScanner::updateRegion() const");
  const int32 e = scaleExpE;
  // Starts are clipped into the bit image: nothing beyond it is read.
  regionE = ets_IntRect(clampTo(imageRegionE.vecMin.x >> e, 0, bitWidthE), clampTo(imageRegionE.vecMin.y >> e, 0, bitHeightE),
                        std::min(imageRegionE.vecMax.x >> e, bitWidthE), std::min(imageRegionE.vecMax.y >> e, bitHeightE));
}

void vbf_LocalScanner::scanRegion(const ets_IntRect& regionA) const {
  imageRegionE = regionA;
  updateRegion();
  goToStart();
}

void vbf_LocalScanner::bitParam(const vbf_BitParam& bitParamA) const {
  if (!(bitParamA == bitParamE)) {
    bitParamE = bitParamA;
    createBitImage();
  }
  goToStart();
}

void vbf_LocalScanner::loadColumns() const {
  vbf_internal::checkAllocation(static_cast<int64>(bitWidthE) + std::max(patchWidthE, 0), 4);
  const size_t size = static_cast<size_t>(bitWidthE) + static_cast<size_t>(std::max(patchWidthE, 0));
  if (columnArrE.size() != size) columnArrE.resize(size);
  std::fill(columnArrE.begin() + bitWidthE, columnArrE.end(), 0u);
  const int32 bands = bandCount();
  // A region narrower than the patch loaded only its own columns, and the
  // patch read the words the columns beyond it held for an earlier row: the
  // whole patch is loaded (within the bit image).
  const int32 end = static_cast<int32>(std::min<int64>(
      bitWidthE, std::max<int64>(regionE.vecMax.x, static_cast<int64>(regionE.vecMin.x) + std::max(patchWidthE, 0))));
  for (int32 x = regionE.vecMin.x; x < end; ++x) {
    columnArrE[static_cast<size_t>(x)] = vbf_internal::columnWord(bitImageE.data(), bands, bitWidthE, x, yE);
  }
  columnsStaleE = false;
}

void vbf_LocalScanner::goToStart() const {
  xE = regionE.vecMin.x;
  yE = regionE.vecMin.y;
  loadColumns();
}

void vbf_LocalScanner::reset() const { goToStart(); }

bool vbf_LocalScanner::advance() const {
  if (static_cast<int64>(xE) + 1 < static_cast<int64>(regionE.vecMax.x) - patchWidthE) {
    ++xE;
    return true;
  }
  if (static_cast<int64>(yE) + 1 >= static_cast<int64>(regionE.vecMax.y) - patchHeightE) return false;
  ++yE;
  xE = regionE.vecMin.x;
  loadColumns();
  return true;
}

void vbf_LocalScanner::goTo(int32 xA, int32 yA) const {
  if (xA < regionE.vecMin.x || static_cast<int64>(xA) >= static_cast<int64>(regionE.vecMax.x) - patchWidthE) {
    vbf_internal::refuse(kGoToSig, "xA out of range");
  }
  xE = xA;
  if (yA == yE) return;
  if (yA < regionE.vecMin.y || static_cast<int64>(yA) >= static_cast<int64>(regionE.vecMax.y) - patchHeightE) {
    vbf_internal::refuse(kGoToSig, "yA out of range");
  }
  yE = yA;
  loadColumns();
}

int64 vbf_LocalScanner::rowPositions() const {
  return static_cast<int64>(regionE.vecMax.x) - regionE.vecMin.x - patchWidthE;
}

// A region without positions has no index mapping (it would divide by 0).
int64 vbf_LocalScanner::rowPositionsOrRefuse() const {
  const int64 w = rowPositions();
  if (w <= 0) vbf_internal::refuse(kGoToSig, "xA out of range");
  return w;
}

void vbf_LocalScanner::goToIndex(int32 indexA) const {
  const int64 w = rowPositionsOrRefuse();
  goTo(clampTo(regionE.vecMin.x + indexA % w, INT32_MIN, INT32_MAX),
       clampTo(regionE.vecMin.y + indexA / w, INT32_MIN, INT32_MAX));
}

ets_Float2DVec vbf_LocalScanner::position(int32 indexA) const {
  checkExp("ets_Float2DVec vbf_LocalScanner::position( int32 indexA ) const");
  const int64 w = rowPositionsOrRefuse();
  const int64 x = regionE.vecMin.x + indexA % w;
  const int64 y = regionE.vecMin.y + indexA / w;
  const int64 n = int64{1} << scaleExpE;
  return ets_Float2DVec(static_cast<float>(x * n + offsetXE), static_cast<float>(y * n + offsetYE));
}

float vbf_LocalScanner::weightedPosition(const ebs_IntArr& indexArrA, const ebs_FloatArr& actArrA,
                                         ets_Float2DVec& posA) const {
  const int32 m = indexArrA.size();
  if (m <= 0) {
    posA = ets_Float2DVec(0.0f, 0.0f);
    return 0.0f;
  }
  if (actArrA.size() < m) {
    vbf_internal::refuse("float vbf_LocalScanner::weightedPosition( const ebs_IntArr& indexArrA, const ebs_FloatArr& "
                         "actArrA, ets_Float2DVec& posA ) const",
                         "%i activities for %i indices", actArrA.size(), m);
  }
  float sx = 0.0f, sy = 0.0f, sum = 0.0f, p = 1.0f;
  for (int32 i = 0; i < m; ++i) {
    const float a = actArrA[i];
    const ets_Float2DVec q = position(indexArrA[i]);
    sx = sx + a * q.x;
    sy = sy + a * q.y;
    sum = sum + a;
    p = heldInFloat((1.0 - static_cast<double>(a)) * static_cast<double>(p));
  }
  const int64 n = int64{1} << scaleExpE;
  const float halfW = static_cast<float>(patchWidthE * n) * 0.5f;
  const float halfH = static_cast<float>(patchHeightE * n) * 0.5f;
  const float inv = 1.0f / sum;
  const bool meanInFloat = std::isfinite(sx * inv) && std::isfinite(sy * inv);
  if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(sum) || (sum > 0.0f && !meanInFloat)) {
    // Finite activities whose float sums passed the float range (two of
    // 3e38, or 1e37 at x = 100) gave a NaN or infinite position: the
    // weighted mean, a mean of the positions, is taken in double. So is a
    // sum without a float inverse (one activity of 1e-45) or one that
    // margins of both signs cancelled to nearly 0, whose float mean was
    // infinite: a mean beyond the float range is held at its end.
    double dx = 0.0, dy = 0.0, dsum = 0.0;
    for (int32 i = 0; i < m; ++i) {
      const double a = actArrA[i];
      const ets_Float2DVec q = position(indexArrA[i]);
      dx += a * q.x;
      dy += a * q.y;
      dsum += a;
    }
    if (!(dsum > 0.0)) {
      posA = ets_Float2DVec(0.0f, 0.0f);
      return 0.0f;
    }
    posA = ets_Float2DVec(heldInFloat(dx / dsum) + halfW, heldInFloat(dy / dsum) + halfH);
    return 1.0f - p;
  }
  if (!(sum > 0.0f)) {
    posA = ets_Float2DVec(0.0f, 0.0f);
    return 0.0f;
  }
  posA = ets_Float2DVec(sx * inv + halfW, sy * inv + halfH);
  return 1.0f - p;
}

void vbf_LocalScanner::bitPatch(eim_ByteImage& imageA) const {
  if (columnArrE.empty()) {
    vbf_internal::refuse("void vbf_LocalScanner::bitPatch( eim_ByteImage& imageA ) const", "no image assigned");
  }
  imageA.size(patchWidthE, patchHeightE);
  // Through patch(): a window widened since the words were loaded reads
  // zero words beyond them, not past them.
  const uint32* words = patch();
  for (int32 r = 0; r < patchHeightE; ++r) {
    uint8* row = imageA.row(r);
    for (int32 c = 0; c < patchWidthE; ++c) row[c] = (r < 32 && ((words[c] >> r) & 1) != 0) ? 255 : 0;
  }
}

void vbf_LocalScanner::widenColumns() const {
  if (columnsStaleE) loadColumns();
  vbf_internal::widenColumns(columnArrE, xE, patchWidthE);
}

esm_OutStream& vbf_LocalScanner::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kLocalScannerVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 15, patchWidthE);
  fields.value("patch height =", 15, patchHeightE);
  fields.value("scale exp =", 15, scaleExpE);
  return outA;
}

esm_InStream& vbf_LocalScanner::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kLocalScannerVersion);
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", patchWidthE);
  fields.value("patch height =", patchHeightE);
  fields.value("scale exp =", scaleExpE);
  return inA;
}
