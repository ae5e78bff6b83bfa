#include "Kernel/common/src/GaborCue/abshomcueimg.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"
#include "Kernel/common/src/GaborCue/phase_internal.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

const int32 kAbsHomCueImgVersion = 100;

int32 wrap(int32 vA, int32 extentA) {
  int32 r = vA % extentA;
  return r < 0 ? r + extentA : r;
}

}  // namespace

egc_AbsHomCueImg::egc_AbsHomCueImg(const egc_AbsHomCueImg& imageA) : ert_RefCounted(), evc_CueImage() {
  operator=(imageA);
}

egc_AbsHomCueImg::egc_AbsHomCueImg(const ebs_Object& objectA) : ert_RefCounted(), evc_CueImage() {
  operator=(objectA);
}

ebs_Object& egc_AbsHomCueImg::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_AbsHomCueImg);
  return operator=(static_cast<const egc_AbsHomCueImg&>(objectA));
}

evc_CueImage& egc_AbsHomCueImg::operator=(const evc_CueImage& cueImageA) {
  operator=(static_cast<const ebs_Object&>(cueImageA));
  return *this;
}

egc_AbsHomCueImg& egc_AbsHomCueImg::operator=(const egc_AbsHomCueImg& imageA) {
  if (&imageA == this) return *this;
  widthE = imageA.widthE;
  heightE = imageA.heightE;
  cueArrE = imageA.cueArrE;
  return *this;
}

const ebs_ClassId& egc_AbsHomCueImg::classId() const { return egc_classIdOf(egc_CID_AbsHomCueImg); }

void egc_AbsHomCueImg::init(int32 widthA, int32 heightA, const egc_GaborParam& gaborParamA) {
  int64 count = static_cast<int64>(widthA) * heightA;
  if (widthA < 0 || heightA < 0 || count > INT32_MAX) {
    throw ert_RangeError("void egc_AbsHomCueImg::init( int32 widthA, int32 heightA, const egc_GaborParam& "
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
}

const evc_Cue& egc_AbsHomCueImg::cue(float xA, float yA) const {
  static const char kSig[] = "const evc_Cue& egc_AbsHomCueImg::cue( float xA, float yA ) const";
  // The sides are public: their product in 64 bits (65536 x 65536 passed
  // int32), and sides that do not hold the jets read none.
  if (widthE < 1 || heightE < 1 || cueArrE.size() != static_cast<int64>(widthE) * heightE) {
    throw ert_Error("%s: the image holds no jets", kSig);
  }
  if (!std::isfinite(xA) || !std::isfinite(yA)) throw ert_Error("%s: position ( %g, %g ) is not finite", kSig, xA, yA);
  int32 x = wrap(egc_internal::nearestPixel16(xA), widthE);
  int32 y = wrap(egc_internal::nearestPixel16(yA), heightE);
  return cueArrE.cue(y * widthE + x);
}

bool egc_AbsHomCueImg::isCompatible(const ebs_ClassId& cueClassIdA) const {
  return cueClassIdA.isA(egc_classIdOf(egc_CID_AbsCue));
}

const ebs_ClassId& egc_AbsHomCueImg::collectionClassId() const { return egc_classIdOf(egc_CID_AbsHomCueArr); }

evc_CueCollection& egc_AbsHomCueImg::extractCues(const ege_Cluster2D& clusterA,
                                                 evc_CueCollection& outCueCollectionA) const {
  if (!outCueCollectionA.isA(egc_classIdOf(egc_CID_AbsHomCueArr))) {
    throw ert_Error("evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& "
                    "outCueCollectionA ) const: cannot store cues in '%s'",
                    outCueCollectionA.classId().name);
  }
  egc_AbsHomCueArr& out = static_cast<egc_AbsHomCueArr&>(outCueCollectionA);
  if (&out == &cueArrE) {
    // The image's own jets as the target: resized first, they were read
    // back already overwritten (or, of another count, not at all and lost).
    // The jets are extracted aside, then taken.
    egc_AbsHomCueArr extracted;
    extractCues(clusterA, extracted);
    out = extracted;
    return outCueCollectionA;
  }
  out.size(clusterA.size(), cueArrE.gaborParam());
  for (int32 i = 0; i < clusterA.size(); ++i) out.cue(i, static_cast<const egc_AbsCue&>(cue(clusterA[i])));
  return outCueCollectionA;
}

esm_OutStream& egc_AbsHomCueImg::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAbsHomCueImgVersion, false);
  evc_internal::writeField(outA, "width =       ", widthE);
  evc_internal::writeField(outA, "height =      ", heightE);
  egc_internal::writeKey(outA, "cue arr = ");
  cueArrE.write(outA);
  egc_internal::endLine(outA);
  return outA;
}

esm_InStream& egc_AbsHomCueImg::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAbsHomCueImgVersion, false);
  int32 width = 0;
  int32 height = 0;
  evc_internal::readField(inA, "width =", width);
  evc_internal::readField(inA, "height =", height);
  egc_AbsHomCueArr arr;
  egc_internal::expectKey(inA, "cue arr =");
  arr.read(inA);
  if (width < 0 || height < 0 || static_cast<int64>(width) * height != arr.size()) {
    throw ert_Error("esm_InStream& egc_AbsHomCueImg::read( esm_InStream& inA ):\n%i jets stored for %i x %i pixels",
                    arr.size(), width, height);
  }
  widthE = width;
  heightE = height;
  cueArrE = arr;
  return inA;
}
