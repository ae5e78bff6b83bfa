#include "Kernel/common/src/Topology/renderimagetrafo.h"

#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vtp_RenderImageTrafo::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_RenderImageTrafo))) {
    throw ert_Error("ebs_Object& vtp_RenderImageTrafo::operator=( const ebs_Object& objectA ) : cannot convert class "
                    "'%s&' into '%s&'",
                    objectA.classId().name, "vtp_RenderImageTrafo");
  }
  return operator=(static_cast<const vtp_RenderImageTrafo&>(objectA));
}

vde_ImageTrafo& vtp_RenderImageTrafo::operator=(const vde_ImageTrafo& trafoA) {
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

vtp_RenderImageTrafo& vtp_RenderImageTrafo::operator=(const vtp_RenderImageTrafo& trafoA) {
  if (&trafoA == this) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefMesh = refMeshE.ptr();
  const ebs_ObjectPtr formerTargetMesh = targetMeshE.ptr();
  const ebs_ObjectPtr formerRenderer = rendererE.ptr();
  refMeshE = trafoA.refMeshE;
  targetMeshE = trafoA.targetMeshE;
  warpTargetMeshE = trafoA.warpTargetMeshE;
  targetDistanceE = trafoA.targetDistanceE;
  targetPoseE = trafoA.targetPoseE;
  targetOffsetE = trafoA.targetOffsetE;
  widthE = trafoA.widthE;
  heightE = trafoA.heightE;
  rendererE = trafoA.rendererE;
  mirrorLightLimitE = trafoA.mirrorLightLimitE;
  mirrorPanLimitE = trafoA.mirrorPanLimitE;
  return *this;
}

const ebs_ClassId& vtp_RenderImageTrafo::classId() const { return vtp_classIdOf(vtp_CID_RenderImageTrafo); }

void vtp_RenderImageTrafo::process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA,
                                   eim_Image& outImageA) const {
  egp_SpatialGraph scratch;
  process(inImageA, inGraphA, outImageA, scratch);
}

void vtp_RenderImageTrafo::process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
                                   egp_SpatialGraph& outGraphA) const {
  // The two configuration errors of this transform carry their reason only.
  if (refMeshE.isNull()) throw ert_Error("refMeshE not defined");
  float r = targetDistanceE.distance(inGraphA);
  if (r <= 0.0f) r = 1.0f;
  const float value = targetDistanceE.value;
  const float ratio = static_cast<float>(static_cast<double>(value) / r);
  // 0.5 / ratio may be infinite or NaN (value 0) or beyond int32.
  const float reduction = 0.5f / ratio;
  int32 d = std::isfinite(reduction)
                ? static_cast<int32>(std::nearbyint(std::fmax(-2147483648.0f, std::fmin(reduction, 2147483520.0f))))
                : 1;
  if (d < 1) d = 1;
  vtp_Model model;
  ets_Float3DMat p = inGraphA.principalMat.inverted().normalized();
  vtp_Mesh ref(*refMeshE.get());
  if (targetMeshE.isNull()) {
    ref.morph(inGraphA);
    model.create(ref, inImageA, true, d);
  } else {
    vtp_Mesh target(*targetMeshE.get());
    const ege_RBFMap3D warp = ref.morph(inGraphA);
    if (warpTargetMeshE) target.transform(warp);
    else p = ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1);
    model.create(ref, inImageA, true, d);
    model.vtp_Mesh::operator=(target);
  }
  float m = model.distance(targetDistanceE.id1, targetDistanceE.id2);
  if (m <= 0.0f) m = 1.0f;
  const float s = static_cast<float>(static_cast<double>(value) / m);
  ets_Float3DMat q = vde_poseMat(targetPoseE, vde_EULER_CONVENTION_1) * p;
  q *= s;
  const ets_Float3DVec g = model.centerOfGravity();
  const ets_Float3DVec t(static_cast<float>(widthE) * 0.5f + targetOffsetE.x,
                         static_cast<float>(heightE) * 0.5f + targetOffsetE.y, 0.0f);
  model.transform(ets_Float3DAlt(t - q * g, q));
  const ebs_Object* held = rendererE.get();
  if (held == nullptr || !held->isA(vtp_classIdOf(vtp_CID_Renderer))) {
    throw ert_Error("missing or invalid rendererE");
  }
  const vtp_Renderer& renderer = static_cast<const vtp_Renderer&>(*held);
  bool mirror = false;
  if (mirrorLightLimitE > 0.0f) mirror = model.light(true)[0] < -mirrorLightLimitE;
  if (mirrorPanLimitE > 0.0f && vde_poseVec(inGraphA.principalMat, vde_EULER_CONVENTION_1).y < -mirrorPanLimitE) {
    mirror = true;
  }
  if (mirror) {
    vtp_Renderer flipped(renderer);
    flipped.mirrorTextureE = !flipped.mirrorTextureE;
    flipped.render(model, outImageA, widthE, heightE);
  } else {
    renderer.render(model, outImageA, widthE, heightE);
  }
  outGraphA = model.graph(false);
  outGraphA.principalMat = outGraphA.principalMat.normalized();
}

esm_OutStream& vtp_RenderImageTrafo::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = vtp_internal::isText(outA);
  if (text) {
    outA.write("{\n");
    outA.indent();
  }
  auto key = [&](const char* keyA) {
    if (text) outA.write(keyA);
  };
  auto end = [&]() {
    if (text) outA.newLine();
  };
  key("ref mesh =           "), outA.writeNested(refMeshE), end();
  key("target mesh =        "), outA.writeNested(targetMeshE), end();
  key("warp target mesh =   "), outA.write(warpTargetMeshE), end();
  key("target distance =    "), targetDistanceE.write(outA), end();
  key("target pose =        ");
  if (text) targetPoseE.write(outA);
  else outA.write(targetPoseE.x), outA.write(targetPoseE.y), outA.write(targetPoseE.z);
  end();
  key("target offset =      ");
  if (text) targetOffsetE.write(outA);
  else outA.write(targetOffsetE.x), outA.write(targetOffsetE.y);
  end();
  key("width =              "), outA.write(widthE), end();
  key("height =             "), outA.write(heightE), end();
  key("renderer =           "), outA.writeNested(rendererE), end();
  key("mirror light limit = "), outA.write(mirrorLightLimitE), end();
  key("mirror pan limit =   "), outA.write(mirrorPanLimitE), end();
  if (text) {
    outA.unindent();
    outA.write("}\n");
  }
  return outA;
}

esm_InStream& vtp_RenderImageTrafo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  const bool text = vtp_internal::isText(inA);
  // References are checked when process uses them.
  auto ref = [&](ebs_ObjectRef& refA) {
    esm_InStream::Nesting nesting(inA);
    refA.read(inA);
  };
  auto pose = [&] {
    if (text) targetPoseE.read(inA);
    else inA.read(targetPoseE.x), inA.read(targetPoseE.y), inA.read(targetPoseE.z);
  };
  auto offset = [&] {
    if (text) targetOffsetE.read(inA);
    else inA.read(targetOffsetE.x), inA.read(targetOffsetE.y);
  };
  if (!text) {
    ref(refMeshE);
    ref(targetMeshE);
    inA.read(warpTargetMeshE);
    targetDistanceE.read(inA);
    pose();
    offset();
    inA.read(widthE);
    inA.read(heightE);
    ref(rendererE);
    inA.read(mirrorLightLimitE);
    inA.read(mirrorPanLimitE);
    return inA;
  }
  inA.expect("{");
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    auto field = [&](const char* keyA, auto readA) {
      if (inA.match(keyA)) {
        inA.expect("=");
        readA();
      }
    };
    field("ref mesh", [&] { ref(refMeshE); });
    field("target mesh", [&] { ref(targetMeshE); });
    field("warp target mesh", [&] { inA.read(warpTargetMeshE); });
    field("target distance", [&] { targetDistanceE.read(inA); });
    field("target pose", pose);
    field("target offset", offset);
    field("width", [&] { inA.read(widthE); });
    field("height", [&] { inA.read(heightE); });
    field("renderer", [&] { ref(rendererE); });
    field("mirror light limit", [&] { inA.read(mirrorLightLimitE); });
    field("mirror pan limit", [&] { inA.read(mirrorPanLimitE); });
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}
