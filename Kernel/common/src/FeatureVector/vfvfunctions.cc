#include "Kernel/common/src/FeatureVector/vfvfunctions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/DetectionFramework/pose.h"

namespace {

// Every occurrence of fromA by toA, left to right, going on behind each
// inserted text. Built in one pass: replaced in place, each shorter text
// moved the rest of the name, and a stored name of a megabyte of sides took
// minutes.
void replaceAll(std::string& textA, const std::string& fromA, const std::string& toA) {
  std::string result;
  size_t from = 0;
  for (size_t at = textA.find(fromA); at != std::string::npos; at = textA.find(fromA, from)) {
    result.append(textA, from, at - from);
    result += toA;
    from = at + fromA.size();
  }
  result.append(textA, from, std::string::npos);
  textA.swap(result);
}

// Nearest integer, halves to even, for window bounds; not finite or beyond
// 2^30 gives nothing usable (the caller has checked finiteness).
int64 windowBound(float vA) {
  const double r = std::nearbyint(static_cast<double>(vA));
  return static_cast<int64>(std::clamp(r, -1073741824.0, 1073741824.0));
}

}  // namespace

void vfv_mirrorNodeIds(egp_SpatialGraph& graphA, const ebs_IntAssoc& registryA) {
  const char* sig = "void vfv_mirrorNodeIds( egp_SpatialGraph& graphA, const ebs_IntAssoc& registryA ) const";
  ebs_IntArr pairs;
  int32 used = 0;
  pairs.size(2 * registryA.size());
  for (int32 i = 0; i < registryA.size(); ++i) {
    std::string name = registryA.stringAt(i).cStr();
    if (name.find("Left") == std::string::npos) continue;
    if (name.find("####") != std::string::npos) {
      throw ert_Error("%s:\npartial string '####' is used as indentifyer in node registry", sig);
    }
    replaceAll(name, "Left", "####");
    replaceAll(name, "Right", "Left");
    replaceAll(name, "####", "Right");
    int32 partner = 0;
    if (!registryA.findKey(ebs_String(name.c_str()), partner)) continue;
    const int32 key = registryA.keyAt(i);
    bool keyListed = false, partnerListed = false;
    for (int32 j = 0; j < used; ++j) {
      keyListed = keyListed || pairs[j] == key;
      partnerListed = partnerListed || pairs[j] == partner;
    }
    if (keyListed) {
      if (!partnerListed) throw ert_Error("%s:\nid mismatch (%i, %i)", sig, key, partner);
      continue;
    }
    pairs[used++] = key;
    pairs[used++] = partner;
  }
  for (int32 n = 0; n < graphA.numberOfNodes(); ++n) {
    const int32 id = graphA.node(n).id;
    for (int32 j = 0; j < used; ++j) {
      if (pairs[j] == id) {
        graphA.node(n).id = pairs[j ^ 1];
        break;
      }
    }
  }
  ets_Float3DVec pose = vde_poseVec(graphA.principalMat, vde_EULER_CONVENTION_0);
  pose.y = -pose.y;
  graphA.principalMat = vde_poseMat(pose, vde_EULER_CONVENTION_0);
}

ebs_Complex vfv_gaborResponse(const eim_ByteImage& imageA, const ets_Float2DVec& posA, const ets_Float2DVec& kVecA,
                              float sigmaA, float precisionA) {
  const float k2 = kVecA.x * kVecA.x + kVecA.y * kVecA.y;
  const float s2 = sigmaA * sigmaA;
  if (k2 == 0.0f || s2 == 0.0f) return ebs_Complex(0, 0);
  const float c = k2 / s2;
  const float r2 = static_cast<float>(2.0 * std::log(static_cast<double>(precisionA)) / c);
  if (!(r2 > 0.0f) || !std::isfinite(r2) || !std::isfinite(posA.x) || !std::isfinite(posA.y)) {
    return ebs_Complex(0, 0);
  }
  const float r = std::sqrt(r2);
  const int64 x0 = std::max<int64>(0, windowBound(posA.x - r));
  const int64 y0 = std::max<int64>(0, windowBound(posA.y - r));
  const int64 x1 = std::min<int64>(imageA.width(), windowBound(posA.x + r));
  const int64 y1 = std::min<int64>(imageA.height(), windowBound(posA.y + r));
  if (x1 <= x0 || y1 <= y0) return ebs_Complex(0, 0);

  // Recurrences in float from the window's first pixel: the envelope as a
  // product of an x and a y factor, each stepped by exp(g) times a step
  // factor that itself steps by exp(g)^2; the phase rotated by kx per
  // column and ky per row.
  const float g = -c / 2.0f;
  const float eg = expf(g), eg2 = eg * eg;
  const float dx0 = (static_cast<float>(x0) + 0.5f) - posA.x;
  const float dy0 = (static_cast<float>(y0) + 0.5f) - posA.y;
  const float ckx = cosf(kVecA.x), skx = sinf(kVecA.x), cky = cosf(kVecA.y), sky = sinf(kVecA.y);
  const float phi0 = kVecA.x * dx0 + kVecA.y * dy0;
  float rowCos = cosf(phi0), rowSin = sinf(phi0);
  const float wx0 = expf(g * dx0 * dx0), tx0 = expf(-c * dx0);
  float wy = expf(g * dy0 * dy0), ty = expf(-c * dy0);
  // With a narrow envelope and a high precision (c |d| past 88 at the first
  // pixel) a step factor exp(-c d) leaves the float range, and the weights
  // stepped from it came out inf or NaN (inf times an underflowed factor):
  // the response was NaN from finite inputs. Only then each weight is taken
  // directly; every other window keeps the recurrence's bits.
  const bool direct =
      !std::isfinite(tx0) || !std::isfinite(wx0 * tx0) || !std::isfinite(ty) || !std::isfinite(wy * ty);
  int64 n = 0;
  double sum = 0, wc = 0, ws = 0, jc = 0, js = 0;
  float dy = dy0;
  for (int64 y = y0; y < y1; ++y) {
    const uint8* row = imageA.row(static_cast<int32>(y));
    float wx = wx0, tx = tx0, cs = rowCos, sn = rowSin, dx = dx0;
    for (int64 x = x0; x < x1; ++x) {
      if (dx * dx + dy * dy < r2) {
        const float w = direct ? expf(g * dx * dx) * expf(g * dy * dy) : wx * wy;
        const double p = row[x];
        ++n;
        sum += p;
        wc += w * cs;
        ws += w * sn;
        jc += w * cs * p;
        js += w * sn * p;
      }
      wx = wx * tx * eg;
      tx = tx * eg2;
      const float nc = cs * ckx - sn * skx;
      sn = sn * ckx + cs * skx;
      cs = nc;
      dx += 1.0f;
    }
    wy = wy * ty * eg;
    ty = ty * eg2;
    const float nc = rowCos * cky - rowSin * sky;
    rowSin = rowSin * cky + rowCos * sky;
    rowCos = nc;
    dy += 1.0f;
  }
  if (n == 0) return ebs_Complex(0, 0);
  const double m = sum / static_cast<double>(n);
  return ebs_Complex(static_cast<float>(c * (jc - m * wc)), static_cast<float>(c * (m * ws - js)));
}
