#include "Kernel/common/src/BinaryFaceCue/advancedconverter.h"

#include <cmath>

#include "Kernel/common/src/BinaryFaceCue/converter_internal.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/FeatureSpace/featurevec.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

const int32 kVersion = 100;
const char kInProcessSig[] = "void vfh_AdvancedConverter::inProcess() const";
const char kReadSig[] = "esm_InStream& vfh_AdvancedConverter::read( esm_InStream& inA )";

// The settings inProcess relies on, checked on reading and before use.
void checkSettings(const vfh_AdvancedConverter& moduleA, const char* signatureA) {
  vfh_internal::landmarkerOf(moduleA.lmRefE, signatureA);
  if (!moduleA.refGraphE.isNull()) vfh_internal::refGraphOf(moduleA.refGraphE, signatureA);
  vfh_internal::checkPatchWidth(moduleA.patchWidthE, signatureA);
  vfh_internal::patchSelection(moduleA.patchBitE, signatureA);
  vfh_internal::vectorMapOf(moduleA.localVecMapE, "local vec map", signatureA);
  vfh_internal::vectorMapOf(moduleA.globalVecMapE, "global vec map", signatureA);
}

// Zero mean (float sum over the count), then unit length.
void centerAndNormalize(ets_FloatVec& vecA) {
  const int32 n = vecA.size();
  if (n > 0) {
    float sum = 0.0f;
    for (int32 i = 0; i < n; ++i) sum += vecA[i];
    float mean = sum / static_cast<float>(n);
    if (std::isinf(sum)) {
      // A local map may give finite values whose float sum overflows: the
      // mean came out infinite and the vector NaN. Summed in double it is
      // the mean of the values (still infinite only for an infinite value).
      double wide = 0.0;
      for (int32 i = 0; i < n; ++i) wide += vecA[i];
      mean = static_cast<float>(wide / n);
    }
    for (int32 i = 0; i < n; ++i) vecA[i] -= mean;
  }
  vecA.normalize();
}

}  // namespace

VFH_COMMON_MEMBERS(vfh_AdvancedConverter, epi_Module, vfh_CID_AdvancedConverter)

vfh_AdvancedConverter& vfh_AdvancedConverter::operator=(const vfh_AdvancedConverter& moduleA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLmRef = lmRefE.ptr();
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerLocalVecMap = localVecMapE.ptr();
  if (&moduleA == this) return *this;
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  lmRefE = moduleA.lmRefE;
  refGraphE = moduleA.refGraphE;
  eyeDistanceE = moduleA.eyeDistanceE;
  patchWidthE = moduleA.patchWidthE;
  patchBitE = moduleA.patchBitE;
  warpImageE = moduleA.warpImageE;
  localVecMapE = moduleA.localVecMapE;
  globalVecMapE = moduleA.globalVecMapE;
  return *this;
}

esm_OutStream& vfh_AdvancedConverter::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  using vfh_internal::writeField;
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "lm ref =       ", [&] { lmRefE.write(outA); });
  writeField(outA, "ref graph =    ", [&] { refGraphE.write(outA); });
  writeField(outA, "eye distance = ", [&] { outA.write(eyeDistanceE); });
  writeField(outA, "patch width =  ", [&] { outA.write(patchWidthE); });
  writeField(outA, "patch bit =    ", [&] { outA.write(patchBitE); });
  writeField(outA, "warp image =   ", [&] { outA.write(warpImageE); });
  writeField(outA, "local vec map =  ", [&] { localVecMapE.write(outA); });
  writeField(outA, "global vec map = ", [&] { globalVecMapE.write(outA); });
  return outA;
}

esm_InStream& vfh_AdvancedConverter::read(esm_InStream& inA) {
  using vfh_internal::expectKey;
  esm_InStream::Nesting nesting(inA);
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Read into a copy: a refused or broken stream leaves the module as it was.
  vfh_AdvancedConverter read(*this);
  expectKey(inA, "lm ref =");
  read.lmRefE.read(inA);
  expectKey(inA, "ref graph =");
  read.refGraphE.read(inA);
  expectKey(inA, "eye distance =");
  inA.read(read.eyeDistanceE);
  expectKey(inA, "patch width =");
  inA.read(read.patchWidthE);
  expectKey(inA, "patch bit =");
  inA.read(read.patchBitE);
  expectKey(inA, "warp image =");
  inA.read(read.warpImageE);
  expectKey(inA, "local vec map =");
  read.localVecMapE.read(inA);
  expectKey(inA, "global vec map =");
  read.globalVecMapE.read(inA);
  checkSettings(read, kReadSig);
  operator=(read);
  return inA;
}

void vfh_AdvancedConverter::inProcess() const {
  using namespace vfh_internal;
  checkSettings(*this, kInProcessSig);
  epi_Module* landmarker = landmarkerOf(lmRefE, kInProcessSig);
  const egp_SpatialGraph& refGraph = refGraphOf(refGraphE, kInProcessSig);
  const ets_VectorMap* localMap = vectorMapOf(localVecMapE, "local vec map", kInProcessSig);
  const ets_VectorMap* globalMap = vectorMapOf(globalVecMapE, "global vec map", kInProcessSig);
  // No gates: the landmark module alone runs first.
  prepareCarrier(dcrE, landmarker, -1.0f, -1.0f, kInProcessSig);
  const Face face = faceOf(dcrE, kInProcessSig);
  workGraphE = refGraph;
  scaleToEyeDistance(workGraphE, eyeDistanceE, kInProcessSig);
  const ebs_BitField selection = patchSelection(patchBitE, kInProcessSig);
  const int32 h = patchWidthE >> 1;
  const Frame frame = boxFrame(workGraphE, selection, h, kInProcessSig);
  normalizeFace(face, warpImageE, frame, h, patchWidthE, workGraphE, rbfMapE, workImageE);
  const ege_Cluster2D points = workGraphE.cluster2D(selection);
  featureE.size(0);
  for (int32 i = 0; i < points.size(); ++i) {
    const int32 x = nearestPixel(points[i].x);
    const int32 y = nearestPixel(points[i].y);
    patchImageE.copy(workImageE, ets_IntRect(x - h, y - h, x + h, y + h));
    ets_FloatVec v = vfs_pixelVec(patchImageE);
    if (localMap != nullptr) {
      ets_FloatVec mapped;
      localMap->map(v, mapped);
      v = mapped;
    }
    centerAndNormalize(v);
    featureE.append(v);
  }
  if (globalMap != nullptr) {
    ets_FloatVec mapped;
    globalMap->map(featureE, mapped);
    featureE = mapped;
  }
  featureE.normalize();
  evc_FloatCue cue;
  cue.vecE = featureE;
  cue.fermiCenterE = 0.0f;
  cue.fermiFactorE = 4.0f;
  cue.formatIdE = 0;
  putCue(dcrE, cue);
}
