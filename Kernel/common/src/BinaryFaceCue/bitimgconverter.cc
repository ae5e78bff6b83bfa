#include "Kernel/common/src/BinaryFaceCue/bitimgconverter.h"

#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/converter_internal.h"
#include "Kernel/common/src/BinaryFaceCue/vfh_internal.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

namespace {

const int32 kVersion = 102;
const char kInProcessSig[] = "void vfh_BitImgConverter::inProcess() const";

}  // namespace

VFH_COMMON_MEMBERS(vfh_BitImgConverter, epi_Module, vfh_CID_BitImgConverter)

vfh_BitImgConverter& vfh_BitImgConverter::operator=(const vfh_BitImgConverter& moduleA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLmRef = lmRefE.ptr();
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  if (&moduleA == this) return *this;
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  lmRefE = moduleA.lmRefE;
  refGraphE = moduleA.refGraphE;
  eyeDistanceE = moduleA.eyeDistanceE;
  warpImageE = moduleA.warpImageE;
  warpGraphE = moduleA.warpGraphE;
  ulcIdE = moduleA.ulcIdE;
  llcIdE = moduleA.llcIdE;
  filterRadiusE = moduleA.filterRadiusE;
  storeGraphE = moduleA.storeGraphE;
  minEyeDistanceE = moduleA.minEyeDistanceE;
  minConfidenceE = moduleA.minConfidenceE;
  return *this;
}

esm_OutStream& vfh_BitImgConverter::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  using vfh_internal::writeField;
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  writeField(outA, "lm ref =        ", [&] { lmRefE.write(outA); });
  writeField(outA, "ref graph =     ", [&] { refGraphE.write(outA); });
  writeField(outA, "eye distance =  ", [&] { outA.write(eyeDistanceE); });
  writeField(outA, "warp image =    ", [&] { outA.write(warpImageE); });
  writeField(outA, "warp graph =    ", [&] { outA.write(warpGraphE); });
  writeField(outA, "ulc id =        ", [&] { outA.write(ulcIdE); });
  writeField(outA, "llc id =        ", [&] { outA.write(llcIdE); });
  writeField(outA, "filter radius = ", [&] { outA.write(filterRadiusE); });
  writeField(outA, "store graph = ", [&] { outA.write(storeGraphE); });
  writeField(outA, "min eye distance = ", [&] { outA.write(minEyeDistanceE); });
  writeField(outA, "min confidence = ", [&] { outA.write(minConfidenceE); });
  return outA;
}

esm_InStream& vfh_BitImgConverter::read(esm_InStream& inA) {
  using vfh_internal::expectKey;
  esm_InStream::Nesting nesting(inA);
  epi_Module::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  // Read into a copy: a refused or broken stream leaves the module as it was.
  vfh_BitImgConverter read(*this);
  expectKey(inA, "lm ref =");
  read.lmRefE.read(inA);
  expectKey(inA, "ref graph =");
  read.refGraphE.read(inA);
  expectKey(inA, "eye distance =");
  inA.read(read.eyeDistanceE);
  expectKey(inA, "warp image =");
  inA.read(read.warpImageE);
  expectKey(inA, "warp graph =");
  inA.read(read.warpGraphE);
  expectKey(inA, "ulc id =");
  inA.read(read.ulcIdE);
  expectKey(inA, "llc id =");
  inA.read(read.llcIdE);
  expectKey(inA, "filter radius =");
  inA.read(read.filterRadiusE);
  expectKey(inA, "store graph =");
  inA.read(read.storeGraphE);
  if (version >= 101) {
    expectKey(inA, "min eye distance =");
    inA.read(read.minEyeDistanceE);
  }
  if (version >= 102) {
    expectKey(inA, "min confidence =");
    inA.read(read.minConfidenceE);
  }
  // Taken as stored: inProcess refuses references of other classes, and the
  // binarisation a negative radius, before they are used.
  operator=(read);
  return inA;
}

void vfh_BitImgConverter::inProcess() const {
  using namespace vfh_internal;
  epi_Module* landmarker = landmarkerOf(lmRefE, kInProcessSig);
  const egp_SpatialGraph& refGraph = refGraphOf(refGraphE, kInProcessSig);
  if (!prepareCarrier(dcrE, landmarker, minConfidenceE, minEyeDistanceE, kInProcessSig)) return;
  const Face face = faceOf(dcrE, kInProcessSig);
  const ebs_BitField all(0xffffffffu);
  workGraphE = refGraph;
  if (!warpImageE && warpGraphE) {
    // The reference takes this face's landmark shape, in the reference frame.
    egp_SpatialGraph landmarks(*face.graph);
    landmarks.mapXY(egp_alt2D(landmarks, workGraphE, ets_RIGID_MIRROR), all);
    egp_rbfMap2D(workGraphE, landmarks, rbfMapE, ets_RIGID_MIRROR, ege_RBF_THIN_PLATE_SPLINE);
    workGraphE.mapXY(rbfMapE, all);
  }
  scaleToEyeDistance(workGraphE, eyeDistanceE, kInProcessSig);
  const ets_Float2DVec p1 = nodeXY(workGraphE, ulcIdE, kInProcessSig);
  const ets_Float2DVec p2 = nodeXY(workGraphE, llcIdE, kInProcessSig);
  const int32 width = workSide(p2.x - p1.x, "width", kInProcessSig);
  const int32 height = workSide(p2.y - p1.y, "height", kInProcessSig);
  workGraphE.translate(ets_Float3DVec(-p1.x, -p1.y, 0.0f), all);
  if (warpImageE) {
    egp_rbfMap2D(workGraphE, *face.graph, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    workImageE.warpInverse(*face.image, rbfMapE, width, height);
  } else {
    workImageE.warp(*face.image, egp_alt2D(*face.graph, workGraphE, ets_RIGID_MIRROR), width, height);
  }
  vfh_BitImgCue cue;
  cue.binarize(workImageE, filterRadiusE);
  if (storeGraphE) cue.refGraphE.assign(workGraphE);
  putCue(dcrE, cue);
}
