#include "Kernel/common/src/FaceRecognition/advancedconverter.h"

#include <cfloat>
#include <cmath>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kAdvancedConverterVersion = 103;
const char* const kInSig = "void vfr_AdvancedConverter::inProcess() const";

}  // namespace

vfr_AdvancedConverter::vfr_AdvancedConverter(const vfr_AdvancedConverter& converterA)
    : ert_RefCounted(), epi_Module() {
  operator=(converterA);
}

vfr_AdvancedConverter::vfr_AdvancedConverter(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_AdvancedConverter::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_AdvancedConverter>(objectA, vfr_CID_AdvancedConverter));
}

epi_Module& vfr_AdvancedConverter::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_AdvancedConverter& vfr_AdvancedConverter::operator=(const vfr_AdvancedConverter& converterA) {
  if (this == &converterA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLmRef = lmRefE.ptr();
  const ebs_ObjectPtr formerFeatureVectorCreator = featureVectorCreatorE.ptr();
  const ebs_ObjectPtr formerCueMapperRef = cueMapperRefE.ptr();
  epi_Module::operator=(converterA);
  lmRefE = converterA.lmRefE;
  featureVectorCreatorE = converterA.featureVectorCreatorE;
  cueMapperRefE = converterA.cueMapperRefE;
  outDimE = converterA.outDimE;
  cueBitsE = converterA.cueBitsE;
  cueFormatIdE = converterA.cueFormatIdE;
  fermiCenterE = converterA.fermiCenterE;
  fermiFactorE = converterA.fermiFactorE;
  setConfidenceE = converterA.setConfidenceE;
  normalizeVecE = converterA.normalizeVecE;
  createObjectCueE = converterA.createObjectCueE;
  createConfCueE = converterA.createConfCueE;
  return *this;
}

const ebs_ClassId& vfr_AdvancedConverter::classId() const { return vfr_classIdOf(vfr_CID_AdvancedConverter); }

esm_OutStream& vfr_AdvancedConverter::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kAdvancedConverterVersion, true);
  writeRef(outA, "lm ref =                 ", lmRefE);
  writeRef(outA, "feature vector creator = ", featureVectorCreatorE);
  writeRef(outA, "cue mapper ref =         ", cueMapperRefE);
  writeField(outA, "out dim =                ", outDimE);
  writeField(outA, "cue bits =               ", cueBitsE);
  writeField(outA, "cue format id =          ", cueFormatIdE);
  writeField(outA, "fermi center =           ", fermiCenterE);
  writeField(outA, "fermi factor =           ", fermiFactorE);
  writeField(outA, "set confidence =         ", setConfidenceE);
  writeField(outA, "normalize vec =          ", normalizeVecE);
  writeField(outA, "create object cue =      ", createObjectCueE);
  writeField(outA, "create conf cue =        ", createConfCueE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_AdvancedConverter::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_AdvancedConverter::readInPlace);
}

esm_InStream& vfr_AdvancedConverter::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 v = ebs_version(inA, classId(), kAdvancedConverterVersion, true);
  readRef(inA, "lm ref =", lmRefE);
  readRef(inA, "feature vector creator =", featureVectorCreatorE);
  readRef(inA, "cue mapper ref =", cueMapperRefE);
  readField(inA, "out dim =", outDimE);
  readField(inA, "cue bits =", cueBitsE);
  readField(inA, "cue format id =", cueFormatIdE);
  readField(inA, "fermi center =", fermiCenterE);
  readField(inA, "fermi factor =", fermiFactorE);
  if (v >= 101) readField(inA, "set confidence =", setConfidenceE);
  if (v >= 103) {
    readField(inA, "normalize vec =", normalizeVecE);
    readField(inA, "create object cue =", createObjectCueE);
  }
  if (v >= 102) readField(inA, "create conf cue =", createConfCueE);
  return inA;
}

bool vfr_AdvancedConverter::canExecute(const ebs_String& commandA) const {
  return vfr_internal::isCommand(commandA, "get template id");
}

ebs_ObjectPtr vfr_AdvancedConverter::execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) {
  if (!vfr_internal::isCommand(commandA, "get template id")) return epi_Module::execute(commandA, objectListA);
  ebs_ObjectPtr id;
  id.adopt(new ebs_IntObj(cueFormatIdE));
  return id;
}

void* vfr_AdvancedConverter::execute(const ebs_String& commandA, void* argPtrA) {
  if (!vfr_internal::isCommand(commandA, "get template id")) return epi_Module::execute(commandA, argPtrA);
  templateIdE = cueFormatIdE;
  return &templateIdE;
}

void vfr_AdvancedConverter::inProcess() const {
  vfr_internal::runLandmarker(lmRefE, dcrE, kInSig);
  const eim_Image* image = dynamic_cast<const eim_Image*>(dcrE.heldObject(epi_MAIN_BYTE_IMAGE));
  if (image == nullptr) throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE holds no image", kInSig);
  const egp_SpatialGraph& graph = vfr_internal::mainSpatialGraph(dcrE, kInSig);
  const vfr_FeatureVectorCreator* creator =
      featureVectorCreatorE.isNull() || !featureVectorCreatorE.get()->isA(vfr_classIdOf(vfr_CID_FeatureVectorCreator))
          ? nullptr
          : dynamic_cast<const vfr_FeatureVectorCreator*>(featureVectorCreatorE.get());
  if (creator == nullptr) throw ert_Error("%s:\nwrong or missing feature vector creator", kInSig);

  ets_FloatVec v;
  const float q = creator->process(*image, graph, v);
  evc_IdCue& holder = vfr_internal::freshIdCue(dcrE);

  evc_FloatCue cue;
  cue.formatIdE = cueFormatIdE;
  cue.fermiCenterE = 0.0f;
  cue.fermiFactorE = 4.0f;
  if (!cueMapperRefE.isNull()) {
    const ebs_Object& held = *cueMapperRefE.get();
    if (!held.isA(ebs_basicClassId(ebs_CID_ObjectSet))) throw ert_Error("%s:\nWrong cue mapper", kInSig);
    vfr_internal::applyCueMapper(static_cast<const ebs_ObjectSet&>(held), v, cue.fermiCenterE, cue.fermiFactorE,
                                 kInSig);
  }
  if (fermiCenterE != -1.0f) cue.fermiCenterE = fermiCenterE;
  if (fermiFactorE != -1.0f) cue.fermiFactorE = fermiFactorE;
  vfr_internal::keepFirst(v, outDimE);
  float length = std::sqrt(ebs_dot(v.data, v.data, v.size()));
  // Finite elements whose squares add up past the float range gave an
  // infinite length although the length itself fits (two of 2e19): only
  // there it is formed again in double.
  if (std::isinf(length)) {
    double squares = 0.0;
    bool finite = true;
    for (int32 i = 0; i < v.size(); ++i) {
      finite = finite && std::isfinite(v[i]);
      squares += static_cast<double>(v[i]) * v[i];
    }
    const double wide = std::sqrt(squares);
    if (finite && wide <= FLT_MAX) length = static_cast<float>(wide);
  }
  if (normalizeVecE) v.normalize();
  if (createObjectCueE) {
    ebs_ObjectSet set;
    set.add(1, ebs_FloatObj(length));
    if (cueBitsE == 32) {
      set.add(0, v);
    } else {
      ets_CompactVec compact;
      compact.create(v, cueBitsE);
      set.add(0, compact);
    }
    evc_ObjectCue objectCue;
    objectCue.objE.assign(set);
    holder.cueE.assign(objectCue);
  } else if (cueBitsE == 32) {
    cue.vecE = v;
    holder.cueE.assign(cue);
  } else {
    cue.vecE = v;
    evc_CompactCue compact;
    compact.create(cue, cueBitsE);
    holder.cueE.assign(compact);
  }
  if (createConfCueE) throw ert_Error("%s:\ncreateConfCueE no longer suppported", kInSig);
  if (setConfidenceE) vde_internal::setOwnConfidence(dcrE, q);
}
