#include "Kernel/common/src/LearnedFeature/turnedscan.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/LearnedFeature/channelarr.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

namespace vlf_internal {

namespace {

// Spans closer than this count as meeting: the channel arrays take a
// channel only where it overlaps the range by more.
constexpr float kRollSlack = 0.01f;

void mergeRolls(std::vector<RollSpan>& spansA) {
  std::sort(spansA.begin(), spansA.end(), [](const RollSpan& aA, const RollSpan& bA) { return aA.lo < bA.lo; });
  size_t n = 0;
  for (const RollSpan& s : spansA) {
    if (n > 0 && s.lo <= spansA[n - 1].hi + kRollSlack) {
      spansA[n - 1].hi = std::max(spansA[n - 1].hi, s.hi);
    } else {
      spansA[n++] = s;
    }
  }
  spansA.resize(n);
}

// The parts of lo .. hi that spansA (merged, sorted) leave open.
void openRolls(const std::vector<RollSpan>& spansA, float loA, float hiA, std::vector<RollSpan>& outA) {
  outA.clear();
  float x = loA;
  for (const RollSpan& s : spansA) {
    if (s.hi <= x) continue;
    if (s.lo >= hiA) break;
    if (s.lo > x + kRollSlack) outA.push_back({x, s.lo});
    x = std::max(x, s.hi);
    if (x >= hiA) break;
  }
  if (x < hiA - kRollSlack) outA.push_back({x, hiA});
}

}  // namespace

void channelRolls(const vlf_ChannelArr& arrA, std::vector<RollSpan>& outA) {
  outA.clear();
  for (int32 i = 0; i < arrA.featureListE.size(); ++i) {
    const vlf_Feature* f = dynamic_cast<const vlf_Feature*>(arrA.featureListE.ref(i).get());
    if (f == nullptr) continue;
    const vlf_Specs& s = f->specs();
    // No channel answers for a dev of 0 (its overlap never passes 0.01);
    // NaN and infinite angles give none either.
    if (!(s.rollDevE > 0.005f) || !std::isfinite(s.rollDevE) || !std::isfinite(s.rollE)) continue;
    const float dev = std::min(s.rollDevE, 180.0f);
    for (int32 m = 0; m < (s.panE != 0.0f ? 2 : 1); ++m) {
      const float roll = m == 0 ? s.rollE : -s.rollE;
      for (int32 k = 0; k < 4; ++k) {
        const float c = wrap180(roll + 90.0f * static_cast<float>(k));
        for (int32 n = -1; n <= 1; ++n) {
          const float shift = 360.0f * static_cast<float>(n);
          outA.push_back({c - dev + shift, c + dev + shift});
        }
      }
    }
  }
  mergeRolls(outA);
}

void intersectRolls(const std::vector<RollSpan>& aA, const std::vector<RollSpan>& bA, std::vector<RollSpan>& outA) {
  outA.clear();
  size_t i = 0, j = 0;
  while (i < aA.size() && j < bA.size()) {
    const float lo = std::max(aA[i].lo, bA[j].lo);
    const float hi = std::min(aA[i].hi, bA[j].hi);
    if (hi > lo) outA.push_back({lo, hi});
    if (aA[i].hi < bA[j].hi) {
      ++i;
    } else {
      ++j;
    }
  }
}

void planTurns(const std::vector<RollSpan>& spansA, float startA, float widthA, std::vector<float>& offsetsA) {
  offsetsA.clear();
  if (!std::isfinite(startA) || !std::isfinite(widthA) || spansA.empty()) return;
  const float lo = startA;
  const float hi = startA + std::min(std::max(widthA, 0.0f), 360.0f);
  // The widest span is the one the passes turn; of equally wide ones the
  // nearest to the range, so that the offsets stay small.
  const float middle = 0.5f * (lo + hi);
  RollSpan widest = spansA[0];
  for (const RollSpan& s : spansA) {
    const float dw = (s.hi - s.lo) - (widest.hi - widest.lo);
    if (dw > kRollSlack ||
        (dw >= -kRollSlack && std::fabs(0.5f * (s.lo + s.hi) - middle) <
                                  std::fabs(0.5f * (widest.lo + widest.hi) - middle))) {
      widest = s;
    }
  }
  const float w = widest.hi - widest.lo;
  if (w >= 360.0f) return;
  // Passes of spans below a degree would be too many to be worth it.
  if (w < 1.0f) return;
  const float centre = 0.5f * (widest.lo + widest.hi);
  const float margin = 0.1f * w;
  const float slack = w / 6.0f;
  std::vector<RollSpan> covered(spansA);
  std::vector<RollSpan> open;
  // The gaps that still need a pass: interior ones, and those at the ends
  // wider than the margin.
  auto needed = [&](const RollSpan& gA) {
    const bool atLo = gA.lo <= lo;
    const bool atHi = gA.hi >= hi;
    return !((atLo || atHi) && gA.hi - gA.lo <= slack);
  };
  openRolls(covered, lo, hi, open);
  if (std::none_of(open.begin(), open.end(), needed)) return;
  std::vector<RollSpan> upright;
  openRolls(spansA, lo, hi, upright);
  float uprightPart = hi - lo;
  for (const RollSpan& g : upright) uprightPart -= g.hi - g.lo;
  if (hi - lo - 2.0f * slack <= w) {
    // One pass holds the whole range.
    offsetsA.push_back(wrap180Exact(middle - centre));
    return;
  }
  if (uprightPart > kRollSlack) offsetsA.push_back(0.0f);
  auto addPass = [&](float midA) {
    const float offset = wrap180Exact(midA - centre);
    offsetsA.push_back(offset);
    covered.push_back({widest.lo + offset, widest.hi + offset});
    for (const RollSpan& s : spansA) covered.push_back({s.lo + offset, s.hi + offset});
    mergeRolls(covered);
  };
  while (static_cast<int32>(offsetsA.size()) < kMaxTurns + 1) {
    openRolls(covered, lo, hi, open);
    const auto gap = std::find_if(open.begin(), open.end(), needed);
    if (gap == open.end()) return;
    // The part to hold: the gap, reaching a margin into the coverage on
    // either side that has it, stopping the slack short of an end of the
    // range.
    const float a = gap->lo <= lo ? gap->lo + slack : gap->lo - margin;
    const float b = gap->hi >= hi ? gap->hi - slack : gap->hi + margin;
    if (b - a <= w) {
      addPass(0.5f * (a + b));
      continue;
    }
    // Passes spaced evenly from a to b, each overlapping the next by at
    // least the margin.
    const int32 k = 1 + static_cast<int32>(std::ceil((b - a - w) / (w - margin)));
    const float spacing = (b - a - w) / static_cast<float>(k - 1);
    for (int32 j = 0; j < k && static_cast<int32>(offsetsA.size()) < kMaxTurns + 1; ++j) {
      addPass(a + 0.5f * w + spacing * static_cast<float>(j));
    }
  }
  // More passes than a scan makes: upright only.
  offsetsA.clear();
}

void SectionTurn::set(float degreesA, int32 widthA, int32 heightA) {
  const double r = static_cast<double>(degreesA) * M_PI / 180.0;
  cosE = std::cos(r);
  sinE = std::sin(r);
  canvasWidthE = widthA;
  canvasHeightE = heightA;
  sectionCxE = 0.5 * (widthA - 1);
  sectionCyE = 0.5 * (heightA - 1);
  canvasCxE = sectionCxE;
  canvasCyE = sectionCyE;
}

void SectionTurn::toSection(double xA, double yA, double& sxA, double& syA) const {
  const double dx = xA - canvasCxE, dy = yA - canvasCyE;
  sxA = sectionCxE + cosE * dx - sinE * dy;
  syA = sectionCyE + sinE * dx + cosE * dy;
}

void SectionTurn::toCanvas(double sxA, double syA, double& xA, double& yA) const {
  const double dx = sxA - sectionCxE, dy = syA - sectionCyE;
  xA = canvasCxE + cosE * dx + sinE * dy;
  yA = canvasCyE - sinE * dx + cosE * dy;
}

namespace {

int64 turnFloorDiv(int64 aA, int64 bA) { return aA >= 0 ? aA / bA : -((-aA + bA - 1) / bA); }

// Narrows [ aA, bA ) to the x where loA <= f0A + x dA < hiA (an interval:
// the value is linear in x); empty leaves bA <= aA.
void narrowTurnSpan(int64 f0A, int64 dA, int64 loA, int64 hiA, int64& aA, int64& bA) {
  if (dA == 0) {
    if (f0A < loA || f0A >= hiA) bA = aA;
  } else if (dA > 0) {
    aA = std::max(aA, -turnFloorDiv(f0A - loA, dA));
    bA = std::min(bA, -turnFloorDiv(f0A - hiA, dA));
  } else {
    aA = std::max(aA, turnFloorDiv(f0A - hiA, -dA) + 1);
    bA = std::min(bA, turnFloorDiv(f0A - loA, -dA) + 1);
  }
}

}  // namespace

void turnSection(const eim_ByteImage& imageA, const ets_IntRect& sectionA, const SectionTurn& turnA,
                 eim_ByteImage& outA) {
  const int32 W = sectionA.vecMax.x - sectionA.vecMin.x;
  const int32 H = sectionA.vecMax.y - sectionA.vecMin.y;
  outA.size(turnA.canvasWidthE, turnA.canvasHeightE);
  const int64 pitch = imageA.width();
  const uint8* base = imageA.data + sectionA.vecMin.y * pitch + sectionA.vecMin.x;
  const int64 maxU = static_cast<int64>(W - 1) << 16;
  const int64 maxV = static_cast<int64>(H - 1) << 16;
  const int64 du = std::llround(turnA.cosE * 65536.0);
  const int64 dv = std::llround(turnA.sinE * 65536.0);
  for (int32 y = 0; y < turnA.canvasHeightE; ++y) {
    double sx = 0.0, sy = 0.0;
    turnA.toSection(0.0, static_cast<double>(y), sx, sy);
    const int64 u0 = std::llround(sx * 65536.0);
    const int64 v0 = std::llround(sy * 65536.0);
    uint8* out = outA.row(y);
    // Samples at or past the last column or row, or outside.
    auto edge = [&](int64 fromA, int64 toA) {
      int64 u = u0 + fromA * du, v = v0 + fromA * dv;
      for (int64 x = fromA; x < toA; ++x, u += du, v += dv) {
        if (u < 0 || v < 0 || u > maxU || v > maxV) {
          out[x] = 128;
          continue;
        }
        const int64 ix = u >> 16, iy = v >> 16;
        const uint32 fx = static_cast<uint32>((u >> 8) & 255), fy = static_cast<uint32>((v >> 8) & 255);
        const uint8* p = base + iy * pitch + ix;
        // On the last column or row the weight of the next is 0.
        const int64 right = ix + 1 < W ? 1 : 0;
        const int64 down = iy + 1 < H ? pitch : 0;
        const uint32 top = p[0] * (256 - fx) + p[right] * fx;
        const uint32 bottom = p[down] * (256 - fx) + p[down + right] * fx;
        out[x] = static_cast<uint8>((top * (256 - fy) + bottom * fy + 32768) >> 16);
      }
    };
    // The samples whose right and lower neighbours lie inside too (most of
    // the row, one interval): the same sums without the tests.
    int64 a = 0, b = turnA.canvasWidthE;
    narrowTurnSpan(u0, du, 0, maxU, a, b);
    narrowTurnSpan(v0, dv, 0, maxV, a, b);
    a = std::min<int64>(a, turnA.canvasWidthE);
    if (b < a) b = a;
    edge(0, a);
    int64 u = u0 + a * du, v = v0 + a * dv;
    for (int64 x = a; x < b; ++x, u += du, v += dv) {
      const uint32 fx = static_cast<uint32>((u >> 8) & 255), fy = static_cast<uint32>((v >> 8) & 255);
      const uint8* p = base + (v >> 16) * pitch + (u >> 16);
      const uint32 top = p[0] * (256 - fx) + p[1] * fx;
      const uint32 bottom = p[pitch] * (256 - fx) + p[pitch + 1] * fx;
      out[x] = static_cast<uint8>((top * (256 - fy) + bottom * fy + 32768) >> 16);
    }
    edge(b, turnA.canvasWidthE);
  }
}

bool turnRect(const ets_IntRect& rectA, const SectionTurn& turnA, ets_IntRect& outA) {
  double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
  for (int32 k = 0; k < 4; ++k) {
    const double sx = (k & 1) ? rectA.vecMax.x : rectA.vecMin.x;
    const double sy = (k & 2) ? rectA.vecMax.y : rectA.vecMin.y;
    double x = 0.0, y = 0.0;
    turnA.toCanvas(sx, sy, x, y);
    x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
  }
  const int32 cx1 = static_cast<int32>(std::max(0.0, std::floor(x1)));
  const int32 cy1 = static_cast<int32>(std::max(0.0, std::floor(y1)));
  const int32 cx2 = static_cast<int32>(std::min(static_cast<double>(turnA.canvasWidthE), std::ceil(x2)));
  const int32 cy2 = static_cast<int32>(std::min(static_cast<double>(turnA.canvasHeightE), std::ceil(y2)));
  if (cx2 <= cx1 || cy2 <= cy1) return false;
  outA.set(cx1, cy1, cx2, cy2);
  return true;
}

}  // namespace vlf_internal
