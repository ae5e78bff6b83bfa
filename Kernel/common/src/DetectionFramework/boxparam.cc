#include "Kernel/common/src/DetectionFramework/boxparam.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kBoxParamVersion = 101;

// The field of a box parameter that leaves no finite box for any graph, or
// null: an aspect ratio of 0 divides the box height by 0 (0 / 0 for a graph
// of one place), and a scale or an offset that is not finite meets every
// centre (an infinite value times a radius of 0 is NaN).
const char* noFiniteBox(const vde_BoxParam& paramA) {
  if (paramA.aspectRatio == 0 || !std::isfinite(paramA.aspectRatio)) return "aspect ratio";
  if (!std::isfinite(paramA.scale)) return "scale";
  if (!std::isfinite(paramA.offset.x) || !std::isfinite(paramA.offset.y)) return "offset";
  const ets_Float3DVec& p = paramA.poseOffset;
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return "pose offset";
  return nullptr;
}

}  // namespace

vde_BoxParam::vde_BoxParam(const vde_BoxParam& paramA) : ert_RefCounted(), ebs_Object(paramA) { operator=(paramA); }

vde_BoxParam::vde_BoxParam(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_BoxParam::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_BoxParam>(objectA, vde_CID_BoxParam));
}

vde_BoxParam& vde_BoxParam::operator=(const vde_BoxParam& paramA) {
  if (this == &paramA) return *this;
  aspectRatio = paramA.aspectRatio;
  scale = paramA.scale;
  offset = paramA.offset;
  poseOffset = paramA.poseOffset;
  return *this;
}

void vde_BoxParam::clear() {
  aspectRatio = 1.0f;
  scale = 1.0f;
  offset = ets_Float2DVec(0, 0);
  poseOffset = ets_Float3DVec(0, 0, 0);
}

bool vde_BoxParam::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vde_classIdOf(vde_CID_BoxParam));
}

const ebs_ClassId& vde_BoxParam::classId() const { return vde_classIdOf(vde_CID_BoxParam); }

esm_OutStream& vde_BoxParam::write(esm_OutStream& outA) const {
  // What the reader refuses is not written.
  if (const char* field = noFiniteBox(*this)) {
    throw ert_Error("esm_OutStream& vde_BoxParam::write( esm_OutStream& outA ) const:\n%s leaves no finite box", field);
  }
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kBoxParamVersion, true);
  writeField(outA, "aspect ratio = ", aspectRatio);
  writeField(outA, "scale =        ", scale);
  writeField(outA, "offset =       ", offset);
  writeField(outA, "pose offset =  ", poseOffset);
  return outA;
}

esm_InStream& vde_BoxParam::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kBoxParamVersion, true);
  // Read into a copy: a refused form leaves the parameters as they were.
  vde_BoxParam stored(*this);
  if (vde_internal::isText(inA)) {
    bool braced = inA.match("{");
    readField(inA, "aspect ratio =", stored.aspectRatio);
    readField(inA, "scale =", stored.scale);
    readField(inA, "offset =", stored.offset);
    if (inA.match("pose offset =")) stored.poseOffset.read(inA);
    if (braced) inA.expect("}");
  } else {
    inA.read(stored.aspectRatio);
    inA.read(stored.scale);
    stored.offset.read(inA);
    if (version > 100) stored.poseOffset.read(inA);
  }
  // A stored aspect ratio of 0 or a non-finite field gave every face an
  // infinite or NaN bounding box: refused.
  if (const char* field = noFiniteBox(stored)) {
    throw ert_Error("esm_InStream& vde_BoxParam::read( esm_InStream& inA ):\n%s leaves no finite box", field);
  }
  *this = stored;
  return inA;
}

ets_FloatRect vde_BoxParam::box(const egp_SpatialGraph& graphA) const {
  int32 n = graphA.numberOfNodes();
  if (n == 0) return ets_FloatRect(0, 0, 0, 0);
  ets_Float3DVec c = graphA.centerOfGravity(ebs_BitField(0xffffffffu));
  // Every node counts towards the radius, selected or not; each squared
  // length in double, the running sum in single precision.
  float m = 0;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec& p = graphA.node(i).position;
    double dx = static_cast<double>(p.x - c.x);
    double dy = static_cast<double>(p.y - c.y);
    double dz = static_cast<double>(p.z - c.z);
    m += static_cast<float>(dx * dx + dy * dy + dz * dz);
  }
  double quotient = m / static_cast<float>(n);
  if (std::isinf(m)) {
    // Nodes some 1e19 from their centre overflow the single-precision sum
    // (or a difference) to an infinite size, and a box of infinite or NaN
    // corners: only such graphs take the radius in double.
    double wide = 0;
    for (int32 i = 0; i < n; ++i) {
      const ets_Float3DVec& p = graphA.node(i).position;
      double dx = static_cast<double>(p.x) - c.x;
      double dy = static_cast<double>(p.y) - c.y;
      double dz = static_cast<double>(p.z) - c.z;
      wide += dx * dx + dy * dy + dz * dz;
    }
    quotient = wide / n;
  }
  double size = static_cast<double>(scale) * std::sqrt(quotient);
  float s = static_cast<float>(size);
  const ets_Float3DVec centre = c;
  c.x += s * offset.x;
  c.y += s * offset.y;
  ets_Float3DVec r = graphA.principalMat * poseOffset;
  c.x += s * r.x;
  c.y += s * r.y;
  float w = s * aspectRatio;
  float h = s / aspectRatio;
  ets_FloatRect result(c.x - 0.5f * w, c.y - 0.5f * h, c.x + 0.5f * w, c.y + 0.5f * h);
  if (std::isnan(result.vecMin.x) || std::isnan(result.vecMin.y) || std::isnan(result.vecMax.x) ||
      std::isnan(result.vecMax.y)) {
    // A size past the floats (a stored scale near its end) times an offset
    // of 0, or shifts of opposite sign that each pass the floats, gave a
    // box of NaN corners from finite parameters: only then the box is taken
    // in double, its corners rounded (an infinite corner where it is).
    const ets_Float3DMat& p = graphA.principalMat;
    const double ox = static_cast<double>(poseOffset.x);
    const double oy = static_cast<double>(poseOffset.y);
    const double oz = static_cast<double>(poseOffset.z);
    const double rx = static_cast<double>(p.xx) * ox + static_cast<double>(p.xy) * oy + static_cast<double>(p.xz) * oz;
    const double ry = static_cast<double>(p.yx) * ox + static_cast<double>(p.yy) * oy + static_cast<double>(p.yz) * oz;
    const double cx = static_cast<double>(centre.x) + size * (static_cast<double>(offset.x) + rx);
    const double cy = static_cast<double>(centre.y) + size * (static_cast<double>(offset.y) + ry);
    const double hw = 0.5 * size * static_cast<double>(aspectRatio);
    const double hh = 0.5 * size / static_cast<double>(aspectRatio);
    result = ets_FloatRect(static_cast<float>(cx - hw), static_cast<float>(cy - hh), static_cast<float>(cx + hw),
                           static_cast<float>(cy + hh));
  }
  return result;
}
