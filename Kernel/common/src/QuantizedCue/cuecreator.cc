#include "Kernel/common/src/QuantizedCue/cuecreator.h"

#include <cmath>

#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/relator.h"

namespace {

const int32 kVersion = 100;
const char kProcessSig[] =
    "float vqc_CueCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, float lmConfA, evc_Cue& "
    "cueA ) const";

}  // namespace

float vqc_invNorm(const vqc_Relator* relatorA, const vqc_Cue& cueA) {
  if (relatorA == nullptr) return 1.0f;
  const float r = relatorA->rawSim(cueA, cueA);
  if (!(r > 1e-20f)) return 1.0f;
  return static_cast<float>(1.0 / std::sqrt(static_cast<double>(r)));
}

VQC_COMMON_MEMBERS(vqc_CueCreator, vcv_CueCreator, vqc_CID_CueCreator)

vqc_CueCreator& vqc_CueCreator::operator=(const vqc_CueCreator& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerFvc = fvcE.ptr();
  const ebs_ObjectPtr formerQtz = qtzE.ptr();
  const ebs_ObjectPtr formerRel = relE.ptr();
  fvcE = creatorA.fvcE;
  qtzE = creatorA.qtzE;
  relE = creatorA.relE;
  cueFormatIdE = creatorA.cueFormatIdE;
  return *this;
}

const ebs_ClassId& vqc_CueCreator::imageClassId() const { return eim_classIdOf(eim_CID_ByteImage); }

esm_OutStream& vqc_CueCreator::write(esm_OutStream& outA) const {
  vqc_internal::writeHead(*this, outA, kVersion);
  vqc_internal::writeField(outA, "fvc =           ", [&] { fvcE.write(outA); });
  vqc_internal::writeField(outA, "qtz =           ", [&] { qtzE.write(outA); });
  vqc_internal::writeField(outA, "rel =           ", [&] { relE.write(outA); });
  vqc_internal::writeField(outA, "cue format id = ", [&] { outA.write(cueFormatIdE); });
  return outA;
}

esm_InStream& vqc_CueCreator::read(esm_InStream& inA) {
  vqc_internal::readHead(*this, inA, kVersion);
  vqc_internal::expectKey(inA, "fvc =");
  fvcE.read(inA);
  vqc_internal::expectKey(inA, "qtz =");
  qtzE.read(inA);
  vqc_internal::expectKey(inA, "rel =");
  relE.read(inA);
  vqc_internal::expectKey(inA, "cue format id =");
  inA.read(cueFormatIdE);
  return inA;
}

float vqc_CueCreator::process(const eim_Image& imageA, const egp_SpatialGraph& graphA, float lmConfA,
                              evc_Cue& cueA) const {
  const vcv_FeatureVectorCreator* fvc = dynamic_cast<const vcv_FeatureVectorCreator*>(fvcE.get());
  if (fvc == nullptr) throw ert_Error("%s:\nmissing or incorrect fvcE", kProcessSig);
  const vqc_Quantizer* qtz = dynamic_cast<const vqc_Quantizer*>(qtzE.get());
  if (qtz == nullptr) throw ert_Error("%s:\nmissing or incorrect qtzE", kProcessSig);
  vqc_Cue* cue = dynamic_cast<vqc_Cue*>(&cueA);
  if (cue == nullptr) throw ert_Error("%s:\ncueA (%s) must be vqc_Cue", kProcessSig, cueA.classId().name);
  ets_FloatVec vec;
  fvc->process(imageA, graphA, vec);
  vqc_Cue fresh;
  qtz->map(vec, fresh);
  *cue = fresh;
  cue->formatIdE = cueFormatIdE;
  if (const eim_ByteImage* bytes = dynamic_cast<const eim_ByteImage*>(&imageA)) {
    cue->imageStampE = vfr_imageStamp(*bytes, 32000);
  }
  const vqc_Relator* relator = nullptr;
  if (!relE.isNull()) {
    relator = dynamic_cast<const vqc_Relator*>(relE.get());
    if (relator == nullptr) throw ert_Error("%s:\nrelE must be NULL or vqc_Relator", kProcessSig);
  }
  cue->invNormE = vqc_invNorm(relator, *cue);
  return lmConfA;
}
