// The light of a model's texture: one Lambertian equation per front-facing
// triangle (its unit normal and 1 against the mean gray of the texture
// pixels it covers), solved by least squares in double.
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Tensor/doublemat.h"
#include "Kernel/common/src/Tensor/doublevec.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const char kLightSig[] = "ets_FloatVec vtp_Model::light() const";

float slope(const ets_Float2DVec& dA) { return dA.y == 0.0f ? 0.0f : dA.x / dA.y; }

// Half to even, clamped to [loA, hiA] before the conversion, and to int32:
// the bound of a texture 2^31 - 1 high (one pixel wide, or none) is
// 2^31 in float.
int32 roundClamped(float vA, float loA, float hiA) {
  const double clamped = std::fmax(static_cast<double>(loA), std::fmin(static_cast<double>(vA), hiA));
  return static_cast<int32>(std::nearbyint(std::fmin(clamped, 2147483647.0)));
}

bool finite(const ets_Float3DVec& pA) { return std::isfinite(pA.x) && std::isfinite(pA.y) && std::isfinite(pA.z); }

}  // namespace

ets_FloatVec vtp_Model::light(bool relativeA) const {
  const ebs_Object* held = texture.get();
  if (held == nullptr) throw ert_Error("%s:\nmissing texture", kLightSig);
  const bool grey = held->isA(eim_classIdOf(eim_CID_ByteImage));
  const bool colour = held->isA(eim_classIdOf(eim_CID_RGBByteImage));
  if (!grey && !colour) throw ert_Error("%s:\ninvalid texture", kLightSig);
  const eim_Image& tex = static_cast<const eim_Image&>(*held);
  const int32 w = tex.width();
  const int32 h = tex.height();
  const uint8* greyData = grey ? static_cast<const eim_ByteImage&>(tex).data : nullptr;
  const ebs_RGB* colourData = colour ? static_cast<const eim_RGBByteImage&>(tex).data : nullptr;
  auto grayAt = [&](int32 xA, int32 yA) -> int32 {
    const int64 i = static_cast<int64>(yA) * w + xA;
    if (grey) return greyData[i];
    const ebs_RGB& c = colourData[i];
    return static_cast<int32>((19596u * c.r + 38469u * c.g + 7471u * c.b + 32768u) >> 16);
  };

  double a[4][4] = {};
  double b[4] = {};
  const int32 nodes = refArr.size();
  for (int32 t = 0; t < triangles(); ++t) {
    const ets_Int3DVec& tri = triagArr[t];
    // Corners without a reference position, or not finite, add nothing.
    if (tri.x < 0 || tri.x >= nodes || tri.y < 0 || tri.y >= nodes || tri.z < 0 || tri.z >= nodes) continue;
    const ets_Float3DVec p1 = refArr[tri.x], p2 = refArr[tri.y], p3 = refArr[tri.z];
    if (!finite(p1) || !finite(p2) || !finite(p3)) continue;
    const ets_Float3DVec n = vtp_internal::normalized((p2 - p1).cross(p3 - p2));
    if (n.z < 0.0f) continue;
    const double v[4] = {n.x, n.y, n.z, 1.0};
    const float minY = std::fmin(std::fmin(p1.y, p2.y), p3.y);
    const float maxY = std::fmax(std::fmax(p1.y, p2.y), p3.y);
    const int32 y0 = std::max(0, roundClamped(minY, -1.0f, static_cast<float>(h) + 1.0f));
    const int32 y1 = std::min(roundClamped(maxY, -1.0f, static_cast<float>(h) + 1.0f), h);
    ets_Float2DVec pa(p1.x, p1.y), pb(p2.x, p2.y), pc(p3.x, p3.y);
    if (!vtp_internal::sortedByY(pa, pb, pc)) continue;
    const ets_Float2DVec d = pa - pc;
    const float s = d.y == 0.0f ? 0.0f : (pb.y - pc.y) / d.y;
    ets_Float2DVec m(pc.x + s * d.x, pc.y + s * d.y);
    ets_Float2DVec e = pb;
    if (e.x > m.x) std::swap(e, m);
    const float sL = slope(e - pa), sR = slope(m - pa), uL = slope(e - pc), uR = slope(m - pc);
    float sum = 0.0f;
    int32 count = 0;
    const float fw = static_cast<float>(w);
    // A texture without columns covers no pixel: its rows (2^31 - 1 of
    // them cost every tall triangle two billion empty spans) are not
    // walked.
    for (int32 y = y0; w > 0 && y < y1; ++y) {
      const float yc = static_cast<float>(y) + 0.5f;
      float xl, xr;
      if (yc >= pb.y) {
        xl = pa.x + (yc - pa.y) * sL;
        xr = pa.x + (yc - pa.y) * sR;
      } else {
        xl = pc.x + (yc - pc.y) * uL;
        xr = pc.x + (yc - pc.y) * uR;
      }
      const int32 x0 = std::max(0, roundClamped(xl, -1.0f, fw + 1.0f));
      const int32 x1 = std::min(roundClamped(xr, -1.0f, fw + 1.0f), w);
      for (int32 x = x0; x < x1; ++x) sum += static_cast<float>(grayAt(x, y));
      if (x1 > x0) count += x1 - x0;
    }
    const double mean = count > 0 ? static_cast<double>(sum / static_cast<float>(count)) : 0.0;
    for (int32 r = 0; r < 4; ++r) {
      for (int32 c = 0; c < 4; ++c) a[r][c] += v[r] * v[c];
      b[r] += v[r] * mean;
    }
  }
  ets_DoubleMat am(4, 4);
  ets_DoubleVec bv;
  bv.size(4);
  for (int32 r = 0; r < 4; ++r) {
    for (int32 c = 0; c < 4; ++c) am[r][c] = a[r][c];
    bv[r] = b[r];
  }
  bool ok = false;
  const ets_DoubleMat inverse = am.inverse(&ok);
  ets_FloatVec l;
  l.size(4);
  for (int32 i = 0; i < 4; ++i) l[i] = 0.0f;
  // Fewer than four usable triangles, or coplanar normals, determine no
  // light: that is no error for the caller, and four zeros keep the
  // elimination's leftovers out of the result.
  if (!ok) return l;
  const ets_DoubleVec x = inverse * bv;
  for (int32 i = 0; i < 4; ++i) l[i] = static_cast<float>(x[i]);
  if (relativeA) {
    const ets_Float3DMat turn = principalAlt.mat.normalized().inverted();
    const ets_Float3DVec dir = turn * ets_Float3DVec(l[0], l[1], l[2]);
    l[0] = dir.x;
    l[1] = dir.y;
    l[2] = dir.z;
  }
  return l;
}
