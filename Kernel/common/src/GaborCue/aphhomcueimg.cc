/*
 * Keeps the jets of a pixel image in one array and reads them at float positions. init or read
 * sets the sides and jets, after which takeParameters derives the wave vectors and the scratch jet
 * from the array's parameters. A read at an exact pixel hands out the array's own view jet, while
 * one between pixels fills the scratch jet with phases moved by the remaining offset. Both jets
 * change in const reads.
 */
#include "Kernel/common/src/GaborCue/aphhomcueimg.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kAPhHomCueImgVersion = 100;

// Periodic wrap by modulo: no loop that an empty image could keep going.
int32 wrap(int32 vA, int32 extentA) {
  // C++ gives % the sign of the dividend, so -1 % 8 is -1 and needs 8 added to become 7. extentA
  // must be at least 1, which cue checks before it calls.
  int32 r = vA % extentA;
  return r < 0 ? r + extentA : r;
}

}  // namespace

egc_APhHomCueImg::egc_APhHomCueImg(const egc_APhHomCueImg& imageA) : ert_RefCounted(), evc_CueImage() {
  operator=(imageA);
}

egc_APhHomCueImg::egc_APhHomCueImg(const ebs_Object& objectA) : ert_RefCounted(), evc_CueImage() {
  operator=(objectA);
}

ebs_Object& egc_APhHomCueImg::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhHomCueImg);
  return operator=(static_cast<const egc_APhHomCueImg&>(objectA));
}

evc_CueImage& egc_APhHomCueImg::operator=(const evc_CueImage& cueImageA) {
  // The cast to ebs_Object picks the overload that checks the class; passing cueImageA as it is
  // would call this same operator without end.
  operator=(static_cast<const ebs_Object&>(cueImageA));
  return *this;
}

egc_APhHomCueImg& egc_APhHomCueImg::operator=(const egc_APhHomCueImg& imageA) {
  if (&imageA == this) return *this;
  widthE = imageA.widthE;
  heightE = imageA.heightE;
  cueArrE = imageA.cueArrE;
  kVecArrE = imageA.kVecArrE;
  // The scratch jet is only sized here and its entries are not copied, as cue fills them on a read
  // between pixels.
  scratchCueE.gaborParamE = cueArrE.gaborParam();
  scratchCueE.size(cueArrE.gaborParam().size());
  return *this;
}

const ebs_ClassId& egc_APhHomCueImg::classId() const { return egc_classIdOf(egc_CID_APhHomCueImg); }

void egc_APhHomCueImg::takeParameters() {
  const egc_GaborParam& param = cueArrE.gaborParam();
  scratchCueE.gaborParamE = param;
  scratchCueE.size(param.size());
  kVecArrE = param.kArrE;
}

void egc_APhHomCueImg::init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA) {
  int64 count = static_cast<int64>(widthA) * heightA;
  // Negative sides are tested on their own because two of them give a positive product: -2 x -3
  // would pass as 6 jets.
  if (widthA < 0 || heightA < 0 || count > INT32_MAX) {
    throw ert_RangeError("void egc_APhHomCueImg::init( int32 widthA, int32 heightA, const egc_GaborParam& "
                         "gaborParamA ): %i x %i jets cannot be held",
                         widthA, heightA);
  }
  // The jets are sized first: a count whose jets do not fit (46340 x 46340
  // of two kernels) raised there after the new sides were taken, and the
  // image then claimed them over its old jets, which normalizeCues walked
  // past. A failed init leaves the image as it was.
  cueArrE.size(static_cast<int32>(count), gaborParamA);
  widthE = widthA;
  heightE = heightA;
  takeParameters();
}

const evc_Cue& egc_APhHomCueImg::cue(float xA, float yA) const {
  static const char kSig[] = "const evc_Cue& egc_APhHomCueImg::cue( float xA, float yA ) const";
  // The sides are public: their product in 64 bits (65536 x 65536 passed
  // int32), and sides that do not hold the jets read none.
  if (widthE < 1 || heightE < 1 || cueArrE.size() != static_cast<int64>(widthE) * heightE) {
    throw ert_Error("%s: the image holds no jets", kSig);
  }
  if (!std::isfinite(xA) || !std::isfinite(yA)) throw ert_Error("%s: position ( %g, %g ) is not finite", kSig, xA, yA);
  int32 ix = egc_internal::nearestPixel16(xA);
  int32 iy = egc_internal::nearestPixel16(yA);
  // The offset is taken before wrapping, so it stays small outside the image: with width 8, xA =
  // -0.75 gives ix = -1, dx = 0.25 and x = 7.
  float dx = xA - ix;
  float dy = yA - iy;
  int32 x = wrap(ix, widthE);
  int32 y = wrap(iy, heightE);
  const evc_Cue& stored = cueArrE.cue(y * widthE + x);
  if (dx == 0.0f && dy == 0.0f) return stored;
  const ebs_AbsPhase* jet = cueArrE.jet(y * widthE + x);
  int32 k = kVecArrE.size() < cueSize() ? kVecArrE.size() : cueSize();
  if (scratchCueE.size() < k) scratchCueE.size(k);
  for (int32 i = 0; i < k; ++i) {
    const ets_Float2DVec& kv = kVecArrE[i];
    // Pixel rows count downwards while the wave vector's y counts upwards, hence the minus before
    // kv.y.
    uint16 shift = egc_internal::phaseUnits(kv.x * dx - kv.y * dy);
    // The sum wraps at 65536: code 65000 plus a shift of 1000 gives 464.
    scratchCueE[i] = ebs_AbsPhase(jet[i].abs, ebs_Phase(static_cast<uint16>(jet[i].phase.code + shift)));
  }
  return scratchCueE;
}

bool egc_APhHomCueImg::isCompatible(const ebs_ClassId& cueClassIdA) const {
  return cueClassIdA.isA(egc_classIdOf(egc_CID_APhCue));
}

const ebs_ClassId& egc_APhHomCueImg::collectionClassId() const { return egc_classIdOf(egc_CID_APhHomCueArr); }

evc_CueCollection& egc_APhHomCueImg::extractCues(const ege_Cluster2D&, evc_CueCollection&) const {
  throw ert_NotImplementedError("evc_CueCollection& egc_APhHomCueImg::extractCues( const ege_Cluster2D& clusterA, "
                                "evc_CueCollection& outCueCollectionA ) const: function is not implemented");
}

esm_OutStream& egc_APhHomCueImg::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAPhHomCueImgVersion, false);
  evc_internal::writeField(outA, "width =   ", widthE);
  evc_internal::writeField(outA, "height =  ", heightE);
  egc_internal::writeKey(outA, "cue arr = ");
  cueArrE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_APhHomCueImg::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAPhHomCueImgVersion, false);
  int32 width = 0;
  int32 height = 0;
  evc_internal::readField(inA, "width =", width);
  evc_internal::readField(inA, "height =", height);
  // Sides and jets go into locals until they are checked, so a form refused for its jet count
  // leaves the image unchanged.
  egc_APhHomCueArr arr;
  egc_internal::expectKey(inA, "cue arr =");
  arr.read(inA);
  if (width < 0 || height < 0 || static_cast<int64>(width) * height != arr.size()) {
    throw ert_Error("esm_InStream& egc_APhHomCueImg::read( esm_InStream& inA ):\n%i jets stored for %i x %i pixels",
                    arr.size(), width, height);
  }
  widthE = width;
  heightE = height;
  cueArrE = arr;
  // The wave vectors are not written as a field of their own; they come from the parameters read
  // with the jets.
  takeParameters();
  return inA;
}
