#include "Kernel/common/src/GaborCue/aphspccueimg.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/abshomcuearr.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/classcheck_internal.h"

namespace {

const int32 kAPhSpcCueImgVersion = 100;
const int32 kPyramidDepth = 4;

}  // namespace

egc_APhSpcCueImg::egc_APhSpcCueImg(const egc_APhSpcCueImg& imageA) : ert_RefCounted(), evc_CueImage() {
  operator=(imageA);
}

egc_APhSpcCueImg::egc_APhSpcCueImg(const ebs_Object& objectA) : ert_RefCounted(), evc_CueImage() {
  operator=(objectA);
}

ebs_Object& egc_APhSpcCueImg::operator=(const ebs_Object& objectA) {
  egc_internal::checkAssignable(objectA, egc_CID_APhSpcCueImg);
  return operator=(static_cast<const egc_APhSpcCueImg&>(objectA));
}

evc_CueImage& egc_APhSpcCueImg::operator=(const evc_CueImage& cueImageA) {
  operator=(static_cast<const ebs_Object&>(cueImageA));
  return *this;
}

egc_APhSpcCueImg& egc_APhSpcCueImg::operator=(const egc_APhSpcCueImg& imageA) {
  if (&imageA == this) return *this;
  // The other image and parameters are taken over; the kernels are built
  // for them here (an empty source leaves this image empty).
  if (!imageA.hasImageE) {
    free();
    return *this;
  }
  image(imageA.pyramidE.image(0), imageA.gaborParam());
  return *this;
}

const ebs_ClassId& egc_APhSpcCueImg::classId() const { return egc_classIdOf(egc_CID_APhSpcCueImg); }

esm_OutStream& egc_APhSpcCueImg::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kAPhSpcCueImgVersion, false);
  return outA;
}

esm_InStream& egc_APhSpcCueImg::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kAPhSpcCueImgVersion, false);
  return inA;
}

void egc_APhSpcCueImg::free() {
  pyramidE.depth(1);
  pyramidE.free();
  hasImageE = false;
  widthE = 0;
  heightE = 0;
}

void egc_APhSpcCueImg::image(const eim_Image& imageA, const egc_GaborParam& gaborParamA) {
  if (imageA.imageType() != eim_BYTE_IMAGE || imageA.width() < 1 || imageA.height() < 1) {
    throw ert_Error("void egc_APhSpcCueImg::image( const eim_Image& imageA, const egc_GaborParam& gaborParamA ): "
                    "imageA ('%s', %i x %i) must be a non-empty 8-bit image",
                    imageA.classId().name, imageA.width(), imageA.height());
  }
  hasImageE = false;
  pyramidE.depth(kPyramidDepth);
  pyramidE = imageA;
  widthE = pyramidE.width();
  heightE = pyramidE.height();
  trafoE.init(gaborParamA, widthE, pyramidE.depth() - 1);
  hasImageE = true;
}

void egc_APhSpcCueImg::requireImage(const char* sigA) const {
  if (!hasImageE) throw ert_Error("%s: the image holds no image yet", sigA);
}

const evc_Cue& egc_APhSpcCueImg::cue(float xA, float yA) const { return cue(xA, yA, -1); }

const evc_Cue& egc_APhSpcCueImg::cue(float xA, float yA, int32 slotA) const {
  requireImage("const evc_Cue& egc_APhSpcCueImg::cue( float xA, float yA ) const");
  return trafoE.normCue(pyramidE, xA, yA, slotA);
}

const evc_Cue& egc_APhSpcCueImg::cue(float xA, float yA, int32 beginA, int32 countA, int32 slotA) const {
  requireImage("const evc_Cue& egc_APhSpcCueImg::cue( float xA, float yA, int32 beginA, int32 countA ) const");
  return trafoE.cue(pyramidE, xA, yA, beginA, countA, slotA);
}

bool egc_APhSpcCueImg::isCompatible(const ebs_ClassId& cueClassIdA) const {
  return cueClassIdA.isA(egc_classIdOf(egc_CID_APhCue));
}

const ebs_ClassId& egc_APhSpcCueImg::collectionClassId() const { return egc_classIdOf(egc_CID_APhHomCueArr); }

evc_CueCollection& egc_APhSpcCueImg::extractCues(const ege_Cluster2D& clusterA,
                                                 evc_CueCollection& outCueCollectionA) const {
  static const char kSig[] =
      "evc_CueCollection& extractCues( const ege_Cluster2D& clusterA, evc_CueCollection& outCueCollectionA ) const";
  int32 n = clusterA.size();
  if (outCueCollectionA.isA(egc_classIdOf(egc_CID_APhHomCueArr))) {
    requireImage(kSig);
    egc_APhHomCueArr& out = static_cast<egc_APhHomCueArr&>(outCueCollectionA);
    out.size(n, gaborParam());
    for (int32 i = 0; i < n; ++i) out.cue(i, static_cast<const egc_APhCue&>(cue(clusterA[i])));
  } else if (outCueCollectionA.isA(egc_classIdOf(egc_CID_APhCompactCueArr))) {
    requireImage(kSig);
    egc_APhCompactCueArr& out = static_cast<egc_APhCompactCueArr&>(outCueCollectionA);
    out.gaborParam(n, gaborParam());
    for (int32 i = 0; i < n; ++i) out.cue(i, cue(clusterA[i]));
  } else if (outCueCollectionA.isA(egc_classIdOf(egc_CID_AbsHomCueArr))) {
    requireImage(kSig);
    egc_AbsHomCueArr& out = static_cast<egc_AbsHomCueArr&>(outCueCollectionA);
    out.size(n, gaborParam());
    egc_AbsCue amplitudes;
    for (int32 i = 0; i < n; ++i) {
      amplitudes = static_cast<const ebs_Object&>(cue(clusterA[i]));
      out.cue(i, amplitudes);
    }
  } else {
    throw ert_Error("%s: cannot store cues in '%s'", kSig, outCueCollectionA.classId().name);
  }
  return outCueCollectionA;
}
