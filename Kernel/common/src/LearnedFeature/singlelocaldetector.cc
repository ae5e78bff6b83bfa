#include "Kernel/common/src/LearnedFeature/singlelocaldetector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Kernel/common/src/Basic/scalecount.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/mapbases.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/intimages.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/opinion.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

const int32 kVersion = 100;
const char kProcessSig[] =
    "float vlf_SingleLocalDetector::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const )";
// The 16.16 resampling forms width x 65536 in 32 bits.
const int32 kMaxTrafoSide = 65535;
// Scales that can hold a window; a step just above 1 would otherwise scan
// millions of them.
const int32 kMaxScales = ebs_kMaxScanScales;

// The resampling step of a scale after its halvings: 2^-halvings x scale,
// rounded to float, in 16.16 fixed point.
uint32 resampleStep(int32 halvingsA, float scaleA) {
  const float factor = static_cast<float>(std::ldexp(1.0, -halvingsA) * static_cast<double>(scaleA));
  return static_cast<uint32>(factor * 65536.0f);
}

// The largest size whose last sample lies before the source's end.
int32 resampledSize(int32 sizeA, uint32 stepA) {
  const uint32 span = static_cast<uint32>(sizeA) * 65536u;
  uint32 size = span / stepA;
  if (size != 0 && size * stepA >= span) --size;
  return static_cast<int32>(size);
}

// Running sums of the windows of one call.
struct Totals {
  int64 windows = 0;
  double weight = 0.0;
  double logScale = 0.0;
  double x = 0.0;
  double y = 0.0;
};

}  // namespace

vlf_SingleLocalDetector::vlf_SingleLocalDetector(const vlf_SingleLocalDetector& detectorA)
    : ert_RefCounted(), vde_LocalDetector(detectorA) {
  operator=(detectorA);
}

vlf_SingleLocalDetector::vlf_SingleLocalDetector(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_SingleLocalDetector::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_SingleLocalDetector>(objectA, vlf_CID_SingleLocalDetector));
}

vde_LocalDetector& vlf_SingleLocalDetector::operator=(const vde_LocalDetector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

vlf_SingleLocalDetector& vlf_SingleLocalDetector::operator=(const vlf_SingleLocalDetector& detectorA) {
  if (this == &detectorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerImageTrafo = imageTrafoE.ptr();
  const ebs_ObjectPtr formerFeature = featureE.ptr();
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerConfMap = confMapE.ptr();
  vde_LocalDetector::operator=(static_cast<const vde_LocalDetector&>(detectorA));
  imageTrafoE = detectorA.imageTrafoE;
  featureE = detectorA.featureE;
  stageBaseE = detectorA.stageBaseE;
  minScaleE = detectorA.minScaleE;
  maxScaleE = detectorA.maxScaleE;
  scaleStepE = detectorA.scaleStepE;
  strideE = detectorA.strideE;
  denseStageDropE = detectorA.denseStageDropE;
  refGraphE = detectorA.refGraphE;
  confMapE = detectorA.confMapE;
  graphMergerE = detectorA.graphMergerE;
  return *this;
}

const ebs_ClassId& vlf_SingleLocalDetector::classId() const { return vlf_classIdOf(vlf_CID_SingleLocalDetector); }

esm_OutStream& vlf_SingleLocalDetector::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  using vlf_internal::writeField;
  writeField(outA, "image trafo = ", imageTrafoE);
  writeField(outA, "feature =     ", featureE);
  writeField(outA, "stage base =  ", stageBaseE);
  writeField(outA, "min scale =   ", minScaleE);
  writeField(outA, "max scale =   ", maxScaleE);
  writeField(outA, "scale step =  ", scaleStepE);
  writeField(outA, "stride =      ", strideE);
  writeField(outA, "dense stage drop = ", denseStageDropE);
  writeField(outA, "ref graph =    ", refGraphE);
  writeField(outA, "graph merger = ", graphMergerE);
  writeField(outA, "conf map =     ", confMapE);
  return outA;
}

esm_InStream& vlf_SingleLocalDetector::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  using vlf_internal::readField;
  using vlf_internal::readOptionalField;
  readField(inA, "image trafo =", imageTrafoE);
  readField(inA, "feature =", featureE);
  readField(inA, "stage base =", stageBaseE);
  readField(inA, "min scale =", minScaleE);
  readField(inA, "max scale =", maxScaleE);
  readField(inA, "scale step =", scaleStepE);
  readField(inA, "stride =", strideE);
  readOptionalField(inA, "dense stage drop =", denseStageDropE);
  readField(inA, "ref graph =", refGraphE);
  readOptionalField(inA, "graph merger =", graphMergerE);
  readField(inA, "conf map =", confMapE);
  return inA;
}

void vlf_SingleLocalDetector::halveImage() const {
  const int32 w = trafoImageE.width();
  const int32 h = trafoImageE.height();
  const int32 halfW = w >> 1;
  const int32 halfH = h >> 1;
  uint8* pixels = trafoImageE.data;
  // Row by row from the top: every write lands at or before the pixels the
  // later ones read.
  for (int32 y = 0; y < halfH; ++y) {
    const uint8* top = pixels + static_cast<int64>(2 * y) * w;
    const uint8* bottom = top + w;
    uint8* out = pixels + static_cast<int64>(y) * halfW;
    for (int32 x = 0; x < halfW; ++x) {
      out[x] = static_cast<uint8>((top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1] + 2) >> 2);
    }
  }
  // Without the fit flag the smaller size keeps the buffer and its pixels.
  trafoImageE.fitMemory(false);
  trafoImageE.size(halfW, halfH);
  ++halvingsE;
}

void vlf_SingleLocalDetector::rescaleImage() const {
  const int32 wa = trafoImageE.width();
  const int32 ha = trafoImageE.height();
  const uint32 t = resampleStep(halvingsE, scaleE);
  const int32 w = resampledSize(wa, t);
  const int32 h = resampledSize(ha, t);
  rowBufferE.size(wa);
  scaledImageE.size(w, h);
  const uint8* src = trafoImageE.data;
  uint16* row = reinterpret_cast<uint16*>(rowBufferE.data);
  uint8* out = scaledImageE.data;
  // The last sample of a row (column) lies before the source's last row
  // (column): both neighbours are inside.
  for (int32 y = 0; y < h; ++y) {
    const uint32 sy = static_cast<uint32>(y) * t;
    const uint32 fy = sy & 0xffffu;
    const uint8* r0 = src + static_cast<int64>(sy >> 16) * wa;
    const uint8* r1 = r0 + wa;
    for (int32 x = 0; x < wa; ++x) row[x] = static_cast<uint16>((r0[x] * (65536u - fy) + r1[x] * fy) >> 10);
    for (int32 x = 0; x < w; ++x) {
      const uint32 sx = static_cast<uint32>(x) * t;
      const uint32 fx = sx & 0xffffu;
      const uint32 ix = sx >> 16;
      out[static_cast<int64>(y) * w + x] = static_cast<uint8>((row[ix] * (65536u - fx) + row[ix + 1] * fx) >> 22);
    }
  }
}

void vlf_SingleLocalDetector::createIntImages() const {
  vlf_createIntImages(scaledImageE, sumImageE, sqrSumImageE);
}

void vlf_SingleLocalDetector::prepareScale(float scaleA) const {
  while (std::ldexp(1.0, halvingsE + 1) < static_cast<double>(scaleA)) halveImage();
  scaleE = scaleA;
  rescaleImage();
  createIntImages();
}

float vlf_SingleLocalDetector::process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                       egp_SpatialGraph& outGraphA) const {
  // 1. The parts, then what the scan needs, before any work.
  const vde_ImageTrafo* trafo = vlf_internal::heldAs<vde_ImageTrafo>(imageTrafoE, vde_classIdOf(vde_CID_ImageTrafo));
  if (trafo == nullptr) throw ert_Error("%s:\nmissing or invalid image trafo", kProcessSig);
  const vlf_Feature* feature = vlf_internal::heldAs<vlf_Feature>(featureE, vlf_classIdOf(vlf_CID_Feature));
  if (feature == nullptr) throw ert_Error("%s:\nmissing or invalid feature", kProcessSig);
  const ets_ScalarOperator* confMap = nullptr;
  if (!confMapE.isNull()) {
    confMap = vlf_internal::heldAs<ets_ScalarOperator>(confMapE, ets_classIdOf(ets_CID_ScalarOperator));
    if (confMap == nullptr) throw ert_Error("%s:\ninvalid confidence map", kProcessSig);
  }
  const egp_GraphMerger* merger = nullptr;
  if (!graphMergerE.isNull()) {
    merger = vlf_internal::heldAs<egp_GraphMerger>(graphMergerE, egp_classIdOf(egp_CID_GraphMerger));
    if (merger == nullptr) throw ert_Error("%s:\ninvalid graph merger", kProcessSig);
  }
  if (refGraphE.isNull()) throw ert_Error("%s:\nmissing reference graph", kProcessSig);
  egp_SpatialGraph g;
  g = *refGraphE.get();  // the graph's own class check
  const int32 pw = feature->patchWidth();
  const int32 ph = feature->patchHeight();
  const int32 active = feature->activeStages();
  if (pw < 0 || ph < 0) throw ert_Error("%s:\nfeature size %i x %i is negative", kProcessSig, pw, ph);
  if (minScaleE < maxScaleE) {
    // A stride below 1 never ends a row, a step of 1 or less never ends the
    // scales, and a first scale below 1 reads beyond the image.
    if (strideE < 1) throw ert_Error("%s:\nstride %i is below 1", kProcessSig, strideE);
    if (!(scaleStepE > 1.0f)) {
      throw ert_Error("%s:\nscale step %g is not above 1", kProcessSig, static_cast<double>(scaleStepE));
    }
    if (!(minScaleE >= 1.0f) || !std::isfinite(minScaleE)) {
      throw ert_Error("%s:\nminimum scale %g is below 1 or not finite", kProcessSig, static_cast<double>(minScaleE));
    }
  }

  // 2.-3. The normalised image and the way back into the input image.
  egp_SpatialGraph trafoGraph;
  trafo->process(imageA, inGraphA, trafoImageE, trafoGraph);
  if (trafoImageE.width() > kMaxTrafoSide || trafoImageE.height() > kMaxTrafoSide) {
    throw ert_Error("%s:\ntransformed image %i x %i exceeds %i pixels per side", kProcessSig, trafoImageE.width(),
                    trafoImageE.height(), kMaxTrafoSide);
  }
  // The scan ends where the halvings leave no image: past 2^K, K the bit
  // length of the smaller side. Counting only up to the larger side (where
  // no resampled image keeps a pixel) left the scales between uncounted: a
  // step of 1.0000001 from there stepped millions of times.
  int32 bits = 0;
  for (int32 side = std::min(trafoImageE.width(), trafoImageE.height()); side > 0; side >>= 1) ++bits;
  const double scanEnd = std::ldexp(1.0, bits);
  int32 scales = 0;
  for (float s = minScaleE; s < maxScaleE && s <= scanEnd; s = s * scaleStepE) {
    if (++scales > kMaxScales) {
      throw ert_Error("%s:\nmore than %i scales from %g by %g", kProcessSig, kMaxScales,
                      static_cast<double>(minScaleE), static_cast<double>(scaleStepE));
    }
  }
  const ets_Float2DAlt back = egp_alt2D(trafoGraph, inGraphA, ets_RIGID);

  // 4.-5. The scan.
  scaleE = 1.0f;
  halvingsE = 0;
  const float hw = static_cast<float>(pw * 0.5);
  const float hh = static_cast<float>(ph * 0.5);
  const int32 half = strideE >> 1;
  Totals totals;
  static const int32 kAround[8][2] = {{-1, -1}, {1, 0}, {1, 0}, {0, 1}, {0, 1}, {-1, 0}, {-1, 0}, {0, -1}};
  for (float s = minScaleE; s < maxScaleE; s = s * scaleStepE) {
    while (std::ldexp(1.0, halvingsE + 1) < static_cast<double>(s)) halveImage();
    // Once the image is gone no later scale changes anything.
    if (trafoImageE.width() == 0 || trafoImageE.height() == 0) break;
    // Scales only grow: where no window fits, the resampling is skipped.
    const uint32 t = resampleStep(halvingsE, s);
    const int64 lastX = static_cast<int64>(resampledSize(trafoImageE.width(), t)) - pw - half;
    const int64 lastY = static_cast<int64>(resampledSize(trafoImageE.height(), t)) - ph - half;
    if (lastX < half || lastY < half) continue;
    prepareScale(s);
    const int32 w = scaledImageE.width();
    const int32 h = scaledImageE.height();
    vlf_Opinion opinion;
    vlf_Patch patch(pw, ph, w, h, w + 1);
    double scaleWeight = 0.0, scaleX = 0.0, scaleY = 0.0;
    const float logScale = std::log(s);
    auto score = [&](const vlf_Patch& windowA) {
      opinion.reset();
      feature->evaluate(windowA, opinion);
      const int32 missed = static_cast<int32>(static_cast<uint32>(active) - opinion.stageE);
      const float u = static_cast<float>(std::pow(static_cast<double>(stageBaseE), missed) *
                                         static_cast<double>(opinion.confidenceE));
      const float cx = (static_cast<float>(windowA.xE) + hw) * s;
      const float cy = (static_cast<float>(windowA.yE) + hh) * s;
      scaleWeight += u;
      scaleX += u * cx;
      scaleY += u * cy;
      return missed;
    };
    for (int64 y = half; y <= lastY; y += strideE) {
      patch.yE = static_cast<int32>(y);
      patch.pixelPtrE = scaledImageE.data + y * w + half;
      patch.sumPtrE = sumImageE.data + y * (w + 1) + half;
      patch.sqrSumPtrE = sqrSumImageE.data + y * (w + 1) + half;
      for (int64 x = half; x <= lastX; x += strideE) {
        patch.xE = static_cast<int32>(x);
        const int32 missed = score(patch);
        if (half > 0 && missed <= denseStageDropE) {
          vlf_Patch around(patch);
          for (const auto& step : kAround) {
            around.move(step[0], step[1]);  // inside: the margin is at least one pixel
            score(around);
          }
          totals.windows += 8;
        }
        ++totals.windows;
        patch.pixelPtrE += strideE;
        patch.sumPtrE += strideE;
        patch.sqrSumPtrE += strideE;
      }
    }
    totals.weight += scaleWeight;
    totals.x += scaleX;
    totals.y += scaleY;
    totals.logScale += static_cast<double>(logScale) * scaleWeight;
  }

  // 6. The mean centre and scale.
  float inverse = 1.0f;
  float f = 0.0f;
  // Finite window weights summing past 2^126 made the float inverse
  // subnormal, or 0 past 2^149 (the graph drifted from the windows' mean to
  // scale 1 at the origin, reported found), and weighted centres summing past
  // the float range were refused as a centre at infinity. The mean is taken
  // in double there only.
  const bool wide = totals.weight > 0.0 && (1.0 / totals.weight < static_cast<double>(FLT_MIN) ||
                                            !std::isfinite(static_cast<float>(totals.x)) ||
                                            !std::isfinite(static_cast<float>(totals.y)));
  if (totals.weight > 0.0) {
    inverse = static_cast<float>(1.0 / totals.weight);
    f = static_cast<float>(std::exp(wide ? totals.logScale / totals.weight
                                         : static_cast<double>(inverse) * totals.logScale));
  } else {
    f = static_cast<float>(std::exp(totals.logScale));
  }
  const float mx = wide ? static_cast<float>(totals.x / totals.weight) : inverse * static_cast<float>(totals.x);
  const float my = wide ? static_cast<float>(totals.y / totals.weight) : inverse * static_cast<float>(totals.y);
  // Window weights past the float range (a stage base of 0 to a negative
  // power, a large base to a large one, their sums and products) would
  // place the graph at no number and report it as found: refused before
  // the output is written.
  const float meanWeight = static_cast<float>(totals.weight / static_cast<double>(std::max<int64>(totals.windows, 1)));
  if (!std::isfinite(f) || !std::isfinite(mx) || !std::isfinite(my) || !std::isfinite(meanWeight)) {
    throw ert_Error("%s:\nwindow weights give a scale %g at (%g, %g) with confidence %g", kProcessSig,
                    static_cast<double>(f), static_cast<double>(mx), static_cast<double>(my),
                    static_cast<double>(meanWeight));
  }

  // 7. The reference graph placed there, back in the input image.
  const int32 nodes = g.numberOfNodes();
  g.principalMat = ets_Float3DMat(f, 0, 0, 0, f, 0, 0, 0, f) * g.principalMat;
  for (int32 i = 0; i < nodes; ++i) {
    ets_Float3DVec& p = g.node(i).position;
    p = ets_Float3DVec(p.x * f, p.y * f, p.z * f);
    p.x += mx - f * hw;
    p.y += my - f * hh;
    const ets_Float2DVec q = back * ets_Float2DVec(p.x, p.y);
    p.x = q.x;
    p.y = q.y;
  }

  // 8.-9. Output and confidence.
  if (merger != nullptr) outGraphA = merger->merge(inGraphA, g);
  else outGraphA = g;
  float confidence = meanWeight;
  if (confMap != nullptr) confidence = confMap->map(confidence);
  return confidence;
}
