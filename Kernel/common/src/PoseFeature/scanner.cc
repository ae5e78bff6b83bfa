#include "Kernel/common/src/PoseFeature/scanner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/BitFeature/bitimage_internal.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/PoseFeature/posefeature_internal.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

namespace {

const int32 kVersion = 100;
const char kAssignSig[] = "void vpf_Scanner::assign( const eim_ByteImage& imageA, const vbf_BitParam& bitParamA ) const";
const char kWorkSig[] = "void vpf_Scanner::createWorkImage() const";
const char kBitSig[] = "void vpf_Scanner::createBitImage() const";

// The engine's refusals carry this class's name.
template <class Call>
auto named(Call callA) -> decltype(callA()) {
  try {
    return callA();
  } catch (ert_Error& error) {
    // The message carries the error's name, which setMessage adds again.
    std::string text = error.message;
    const std::string name = std::string(error.name()) + " ";
    if (text.compare(0, name.size(), name) == 0) text.erase(0, name.size());
    const std::string engine = "vbf_Scanner::";
    for (size_t at = text.find(engine); at != std::string::npos; at = text.find(engine, at)) {
      text.replace(at, engine.size(), "vpf_Scanner::");
    }
    error.setMessage("%s", text.c_str());
    throw;
  }
}

}  // namespace

ebs_Object& vpf_Scanner::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_Scanner>(objectA, vpf_classIdOf(vpf_CID_Scanner)));
}

vpf_Scanner& vpf_Scanner::operator=(const vpf_Scanner& scannerA) {
  if (&scannerA == this) return *this;
  return copyParam(scannerA);
}

vpf_Scanner& vpf_Scanner::copyParam(const vpf_Scanner& scannerA) {
  patchWidthE = scannerA.patchWidthE;
  patchHeightE = scannerA.patchHeightE;
  minScaleE = scannerA.minScaleE;
  maxScaleE = scannerA.maxScaleE;
  scaleStepE = scannerA.scaleStepE;
  borderWidthE = scannerA.borderWidthE;
  borderHeightE = scannerA.borderHeightE;
  preFilterE = scannerA.preFilterE;
  minWidthE = scannerA.minWidthE;
  minHeightE = scannerA.minHeightE;
  engineE.bitParamE = scannerA.engineE.bitParamE;
  return *this;
}

bool vpf_Scanner::operator==(const ebs_Object& objectA) const { return objectA.isA(classId()); }

const ebs_ClassId& vpf_Scanner::classId() const { return vpf_classIdOf(vpf_CID_Scanner); }

void vpf_Scanner::sync() const {
  engineE.patchWidthE = patchWidthE;
  engineE.patchHeightE = patchHeightE;
  engineE.minScaleE = minScaleE;
  engineE.maxScaleE = maxScaleE;
  engineE.scaleStepE = scaleStepE;
  engineE.borderWidthE = borderWidthE;
  engineE.borderHeightE = borderHeightE;
  engineE.preFilterE = preFilterE;
  engineE.minWidthE = minWidthE;
  engineE.minHeightE = minHeightE;
}

void vpf_Scanner::checkAssigned(const char* signatureA) const {
  if (!assignedE) vbf_internal::refuse(signatureA, "no image assigned");
}

void vpf_Scanner::checkRadii(const vbf_BitParam& bitParamA, const char* signatureA) {
  const int32 outer = bitParamA.outerRadiusE;
  // Equal or inverted radii (a negative inner one among them, compared
  // unsigned) are the bit image's own refusal. A negative outer radius
  // would pass that comparison, and beyond 32 the uint32 box comparison is
  // no longer exact: those are refused here.
  if (outer < 0 || outer > 32) {
    vbf_internal::refuse(signatureA, "the outer radius %i is outside 0 .. 32", outer);
  }
}

void vpf_Scanner::scaledSize(const char* signatureA, int64& widthA, int64& heightA, int64* quotientWA,
                             int64* quotientHA) const {
  // The 16.16 sampling step of the current scale: below 1 there is none (a
  // division by zero), from 2^31 on it no longer fits.
  const float stepF = engineE.scaleE / std::ldexp(1.0f, engineE.levelE) * 65536.0f;
  if (!(stepF >= 1.0f) || !(stepF < 2147483648.0f)) {
    vbf_internal::refuse(signatureA, " scale %g gives no sampling step", static_cast<double>(engineE.scaleE));
  }
  const uint64 step = static_cast<uint64>(static_cast<int64>(stepF));
  const uint64 wFix = static_cast<uint64>(engineE.imageWidth()) << 16;
  const uint64 hFix = static_cast<uint64>(engineE.imageHeight()) << 16;
  const uint64 qw = wFix / step;
  const uint64 qh = hFix / step;
  if (quotientWA != nullptr) *quotientWA = static_cast<int64>(qw);
  if (quotientHA != nullptr) *quotientHA = static_cast<int64>(qh);
  // An empty source (no image yet) scales to nothing rather than to one
  // column less than nothing.
  widthA = qw == 0 ? 0 : static_cast<int64>(qw - (qw * step >= wFix ? 1 : 0));
  heightA = qh == 0 ? 0 : static_cast<int64>(qh - (qh * step >= hFix ? 1 : 0));
}

void vpf_Scanner::checkWorkBorder() const {
  if (borderHeightE > 31) throw ert_Error("%s:\n borderHeightE >= 32", kWorkSig);
}

void vpf_Scanner::recordWorkImage() const {
  workWidthE = engineE.bitWidthE;
  workHeightE = engineE.bitHeightE;
}

void vpf_Scanner::createWorkImage() const {
  checkWorkBorder();
  if (borderWidthE < 0 || borderHeightE < 0) vbf_internal::refuse(kWorkSig, " negative border");
  int64 sw = 0;
  int64 sh = 0;
  scaledSize(kWorkSig, sw, sh, nullptr, nullptr);
  const int64 width = sw + 2 * static_cast<int64>(borderWidthE);
  const int64 height = sh + 2 * static_cast<int64>(borderHeightE);
  // The bit stage indexes the work image with int32 positions.
  vbf_internal::checkAllocation(width * height, 1);
  workWidthE = static_cast<int32>(width);
  workHeightE = static_cast<int32>(height);
}

void vpf_Scanner::checkBitStage(const vbf_BitParam& bitParamA) const {
  if (borderHeightE > 31) vbf_internal::refuse(kBitSig, " borderHeightE >= 32");
  if (static_cast<uint32>(bitParamA.outerRadiusE) <= static_cast<uint32>(bitParamA.innerRadiusE)) {
    vbf_internal::refuse(kBitSig, " outer radius <= inner radius");
  }
  int64 sw = 0;
  int64 sh = 0;
  int64 qw = 0;
  int64 qh = 0;
  scaledSize(kBitSig, sw, sh, &qw, &qh);
  const int64 d = 2 * static_cast<int64>(static_cast<uint32>(bitParamA.outerRadiusE)) + 1;
  if (qh <= d || qw <= d) vbf_internal::refuse(kBitSig, " scaled image is too small");
  if (workWidthE != sw + 2 * static_cast<int64>(borderWidthE) ||
      workHeightE != sh + 2 * static_cast<int64>(borderHeightE)) {
    vbf_internal::refuse(kBitSig, " work image was not created");
  }
}

void vpf_Scanner::assign(const eim_ByteImage& imageA, const vbf_BitParam& bitParamA) const {
  // A scale below 1 would interpolate past the last source row, a step of
  // at most 1 never end the scan.
  if (!(minScaleE >= 1.0f) || !std::isfinite(minScaleE)) {
    vbf_internal::refuse(kAssignSig, "minScaleE %g is not a finite scale of at least 1", double(minScaleE));
  }
  if (!(scaleStepE > 1.0f)) vbf_internal::refuse(kAssignSig, "scaleStepE %g is not above 1", double(scaleStepE));
  // A NaN maximum is no cap (the limit's test of maxScaleE >= 0 fails).
  if (borderWidthE < 0 || borderHeightE < 0) vbf_internal::refuse(kAssignSig, "negative border");
  // A stored border of 2^24 built work images of 256 MiB of 128s around a
  // 64 x 48 picture.
  if (borderWidthE > vbf_kMaxBorderWidth) {
    vbf_internal::refuse(kAssignSig, "border width %i is above %i", borderWidthE, vbf_kMaxBorderWidth);
  }
  // A negative window walks past the region's end (x + step < maxX + |w|);
  // the first window of a region narrower than the window is still handed
  // out, so the column words keep a zero tail as wide as the window, which
  // the one bound of stored windows keeps small. A window of 0 reads none.
  if (patchWidthE < 0 || patchHeightE < 0 || patchWidthE > 32767 || patchHeightE > 32767) {
    vbf_internal::refuse(kAssignSig, "patch sizes must lie in 0 .. 32767");
  }
  checkRadii(bitParamA, kAssignSig);
  checkWorkBorder();
  sync();
  assignedE = false;
  named([&] { engineE.assign(imageA, bitParamA); });
  recordWorkImage();
  assignedE = true;
}

// The engine builds the work image and the bits of a new scale in one
// pass; the border check of the work-image stage comes first, as it would
// in the two stages.
bool vpf_Scanner::nextScale() const {
  sync();
  const float s = scaleStepE * engineE.scaleE;
  if (s < engineE.scaleLimitE && s > engineE.scaleE) checkWorkBorder();
  const bool moved = named([&] { return engineE.nextScale(); });
  if (moved) recordWorkImage();
  return moved;
}

bool vpf_Scanner::goToScale(float scaleA) const {
  sync();
  if (scaleA > engineE.scaleE && scaleA <= engineE.scaleLimitE) checkWorkBorder();
  const bool moved = named([&] { return engineE.goToScale(scaleA); });
  if (moved) recordWorkImage();
  return moved;
}

bool vpf_Scanner::nextPosition(int32 stepA) const {
  sync();
  return engineE.advance(stepA);
}

bool vpf_Scanner::goTo(int32 xA, int32 yA) const {
  sync();
  return named([&] { return engineE.goTo(xA, yA); });
}

bool vpf_Scanner::goTo(const ets_Float3DVec& posA) const {
  sync();
  if (posA.z != engineE.scaleE) goToScale(posA.z);
  // Rounded to int32 (saturated, NaN 0: the plain conversion is undefined
  // there); a corner beyond int32 is no position.
  const int64 x = static_cast<int64>(vpf_internal::nearestInt32(posA.x / posA.z)) + borderWidthE;
  const int64 y = static_cast<int64>(vpf_internal::nearestInt32(posA.y / posA.z)) + borderHeightE;
  if (x != static_cast<int32>(x) || y != static_cast<int32>(y)) return false;
  return goTo(static_cast<int32>(x), static_cast<int32>(y));
}

void vpf_Scanner::setScanRegion(const ets_IntRect& regionA) const {
  sync();
  engineE.scanRegion(regionA);
}

void vpf_Scanner::setScanRegion(int32 indexA, int32 widthA, int32 heightA) const {
  checkAssigned("void vpf_Scanner::setScanRegion( int32 indexA, int32 widthA, int32 heightA ) const");
  sync();
  engineE.scanRegion(indexA, widthA, heightA);
}

void vpf_Scanner::resetPosition() const {
  sync();
  engineE.reset();
}

void vpf_Scanner::setBitParam(const vbf_BitParam& bitParamA) const {
  checkRadii(bitParamA, "void vpf_Scanner::setBitParam( const vbf_BitParam& bitParamA ) const");
  sync();
  // New radii rebuild the bits at this scale, from the work image made for it.
  if (!(bitParamA == engineE.bitParamE)) checkBitStage(bitParamA);
  named([&] { engineE.bitParam(bitParamA); });
}

void vpf_Scanner::regionPoint(const ets_Float2DVec& posA, int64& xA, int64& yA) const {
  checkAssigned("void vpf_Scanner::regionPoint( const ets_Float2DVec& posA, int64& xA, int64& yA ) const");
  // Rounded to int32 like goTo.
  const ets_IntRect& r = engineE.regionE;
  xA = static_cast<int64>(vpf_internal::nearestInt32(posA.x / engineE.scaleE)) + borderWidthE - r.vecMin.x;
  yA = static_cast<int64>(vpf_internal::nearestInt32(posA.y / engineE.scaleE)) + borderHeightE - r.vecMin.y;
}

int32 vpf_Scanner::regionIndex(const ets_Float2DVec& posA) const {
  checkAssigned("int32 vpf_Scanner::regionIndex( const ets_Float2DVec& posA ) const");
  // The index formed in 64 bits and saturated.
  const ets_IntRect& r = engineE.regionE;
  int64 x = 0;
  int64 y = 0;
  regionPoint(posA, x, y);
  return static_cast<int32>(
      std::clamp<int64>(x + y * (static_cast<int64>(r.vecMax.x) - r.vecMin.x), INT32_MIN, INT32_MAX));
}

void vpf_Scanner::patch(eim_ByteImage& patchA) const {
  sync();
  named([&] { engineE.bitPatch(patchA); });
}

int32 vpf_Scanner::suppressOverlaps(ebs_IntArr& posArrA, ebs_FloatArr& actArrA, float overlapA) const {
  checkAssigned("int32 vpf_Scanner::suppressOverlaps( ebs_IntArr& posArrA, ebs_FloatArr& actArrA, float overlapA ) "
                "const");
  sync();
  return named([&] { return engineE.removeOverlaps(posArrA, actArrA, overlapA); });
}

void vpf_Scanner::createBitImage() const {
  sync();
  checkBitStage(engineE.bitParamE);
  named([&] { engineE.createBitImage(); });
}

esm_OutStream& vpf_Scanner::write(esm_OutStream& outA) const {
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.value("patch width =", 16, patchWidthE);
  fields.value("patch height =", 16, patchHeightE);
  fields.value("min scale =", 16, minScaleE);
  fields.value("max scale =", 16, maxScaleE);
  fields.value("scale step =", 16, scaleStepE);
  fields.value("border width =", 16, borderWidthE);
  fields.value("border height =", 16, borderHeightE);
  fields.value("pre filter =", 13, preFilterE);
  fields.value("min width =", 13, minWidthE);
  fields.value("min height =", 13, minHeightE);
  return outA;
}

esm_InStream& vpf_Scanner::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_Scanner read;
  vbf_internal::FieldReader fields(inA);
  fields.value("patch width =", read.patchWidthE);
  fields.value("patch height =", read.patchHeightE);
  fields.value("min scale =", read.minScaleE);
  fields.value("max scale =", read.maxScaleE);
  fields.value("scale step =", read.scaleStepE);
  fields.value("border width =", read.borderWidthE);
  fields.value("border height =", read.borderHeightE);
  fields.value("pre filter =", read.preFilterE);
  fields.value("min width =", read.minWidthE);
  fields.value("min height =", read.minHeightE);
  // The radii are not stored: they stay.
  read.engineE.bitParamE = engineE.bitParamE;
  copyParam(read);
  return inA;
}
