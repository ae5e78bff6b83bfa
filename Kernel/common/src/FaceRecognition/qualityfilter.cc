#include "Kernel/common/src/FaceRecognition/qualityfilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/GaborCue/fft2d.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/compleximage.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/intconv.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::mapEveryNodeXY;
using vfr_internal::writeRef;

namespace {

const int32 kQualityFilterVersion = 100;
const char* const kInSig = "void vfr_QualityFilter::inProcess() const";

// A width of 0 runs (the transform refuses it after the statistics); a
// negative one has no mask to size and one above vfr_kMaxWorkWidth would
// allocate beyond the bound.
void checkFilterWidth(int32 widthA, const char* sigA) {
  if (widthA < 0 || widthA > vfr_kMaxWorkWidth) {
    throw ert_Error("%s:\nwork width %i is outside 0 .. %i", sigA, widthA, vfr_kMaxWorkWidth);
  }
}

// The number of binary digits of kA; 0 for kA <= 0.
int32 bits(int64 kA) {
  int32 n = 0;
  for (; kA > 0; kA >>= 1) ++n;
  return n;
}

// The graph's outline: its x-y positions in node order.
ets_FloatPolygon outline(const egp_SpatialGraph& graphA) { return ets_FloatPolygon(graphA.positionsXY()); }

// Calls visitA( v ) for the pixels of the 3 x 3 neighbourhood of the
// truncated position that lie inside the image.
template <class Visit>
void neighbourhood(const eim_ByteImage& imageA, const ets_Float3DVec& pA, Visit visitA) {
  const int64 cx = ets_truncToInt32(pA.x);
  const int64 cy = ets_truncToInt32(pA.y);
  for (int64 dx = -1; dx <= 1; ++dx) {
    for (int64 dy = -1; dy <= 1; ++dy) {
      const int64 x = cx + dx, y = cy + dy;
      if (x < 0 || y < 0 || x >= imageA.width() || y >= imageA.height()) continue;
      visitA(imageA.data[y * imageA.width() + x]);
    }
  }
}

}  // namespace

vfr_QualityFilter::vfr_QualityFilter(const vfr_QualityFilter& filterA) : ert_RefCounted(), epi_Module() {
  operator=(filterA);
}

vfr_QualityFilter::vfr_QualityFilter(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_QualityFilter::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_QualityFilter>(objectA, vfr_CID_QualityFilter));
}

epi_Module& vfr_QualityFilter::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_QualityFilter& vfr_QualityFilter::operator=(const vfr_QualityFilter& filterA) {
  if (this == &filterA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  epi_Module::operator=(filterA);
  refGraphE = filterA.refGraphE;
  scaleFactorE = filterA.scaleFactorE;
  workWidthE = filterA.workWidthE;
  lowFrequencyBandE = filterA.lowFrequencyBandE;
  middleFrequencyBandE = filterA.middleFrequencyBandE;
  highFrequencyBandE = filterA.highFrequencyBandE;
  saturationRangeE = filterA.saturationRangeE;
  featureNodeArrE = filterA.featureNodeArrE;
  outputFurtherInfoE = filterA.outputFurtherInfoE;
  saturationIntensityThresholdE = filterA.saturationIntensityThresholdE;
  saturationAreaThresholdE = filterA.saturationAreaThresholdE;
  return *this;
}

const ebs_ClassId& vfr_QualityFilter::classId() const { return vfr_classIdOf(vfr_CID_QualityFilter); }

void vfr_QualityFilter::collectivate() {
  if (!refGraphE.isNull()) refGraphE.get()->collectivate();
}

esm_OutStream& vfr_QualityFilter::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kQualityFilterVersion, true);
  writeRef(outA, "ref graph =\t\t\t\t", refGraphE);
  writeField(outA, "scale factor =\t\t\t\t", scaleFactorE);
  writeField(outA, "work width =\t\t\t\t", workWidthE);
  writeField(outA, "low frequency band =\t\t", lowFrequencyBandE);
  writeField(outA, "middle frequency band =\t", middleFrequencyBandE);
  writeField(outA, "high frequency band =\t\t", highFrequencyBandE);
  writeField(outA, "saturation range =\t\t\t", saturationRangeE);
  vde_internal::writeNestedField(outA, "feature node on/off =\t\t", featureNodeArrE);
  writeField(outA, "saturation intensity threshold = ", saturationIntensityThresholdE);
  writeField(outA, "saturation area threshold = ", saturationAreaThresholdE);
  writeField(outA, "output further info = ", outputFurtherInfoE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_QualityFilter::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_QualityFilter::readInPlace);
}

esm_InStream& vfr_QualityFilter::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kQualityFilterVersion, true);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "scale factor =", scaleFactorE);
  int32 width = 0;
  // Taken as stored: building the band mask and processing refuse a width
  // they cannot allocate.
  readField(inA, "work width =", width);
  workWidthE = width;
  readField(inA, "low frequency band =", lowFrequencyBandE);
  readField(inA, "middle frequency band =", middleFrequencyBandE);
  readField(inA, "high frequency band =", highFrequencyBandE);
  readField(inA, "saturation range =", saturationRangeE);
  {
    esm_InStream::Nesting nesting(inA);
    readField(inA, "feature node on/off =", featureNodeArrE);
  }
  readField(inA, "saturation intensity threshold =", saturationIntensityThresholdE);
  readField(inA, "saturation area threshold =", saturationAreaThresholdE);
  readField(inA, "output further info =", outputFurtherInfoE);
  return inA;
}

void vfr_QualityFilter::createBandMask() const {
  const int32 w = workWidthE;
  checkFilterWidth(w, "void vfr_QualityFilter::createBandMask() const");
  bandMaskE.size(w, w);
  const int32 c = w / 2;
  const float low = static_cast<float>(lowFrequencyBandE);
  const float middle = static_cast<float>(middleFrequencyBandE);
  const float high = static_cast<float>(highFrequencyBandE);
  for (int32 y = 0; y < w; ++y) {
    for (int32 x = 0; x < w; ++x) {
      const double dx = x - c, dy = y - c;
      const float r = static_cast<float>(std::sqrt(dx * dx + dy * dy));
      uint8 band = 2;
      if (low < r && r < middle) {
        band = 0;
      } else if (middle < r && r < high) {
        band = 1;
      }
      bandMaskE.data[static_cast<int64>(y) * w + x] = band;
    }
  }
  maskBandsE[0] = w;
  maskBandsE[1] = lowFrequencyBandE;
  maskBandsE[2] = middleFrequencyBandE;
  maskBandsE[3] = highFrequencyBandE;
  initializedE = true;
}

void vfr_QualityFilter::init() const {
  const bool current = maskBandsE[0] == workWidthE && maskBandsE[1] == lowFrequencyBandE &&
                       maskBandsE[2] == middleFrequencyBandE && maskBandsE[3] == highFrequencyBandE;
  if (!initializedE || !current) createBandMask();
}

void vfr_QualityFilter::inProcess() const {
  // Everything the run reads is checked before any result changes.
  checkFilterWidth(workWidthE, kInSig);
  const eim_ByteImage& frame = vfr_internal::mainByteImage(dcrE, kInSig);
  const egp_SpatialGraph& face = vfr_internal::mainSpatialGraph(dcrE, kInSig);
  const egp_SpatialGraph& ref = vfr_internal::heldGraph(refGraphE, "ref graph", kInSig);
  const int32 n = ref.numberOfNodes();
  if (face.numberOfNodes() < n) {
    throw ert_Error("%s:\nface graph has %i nodes, the reference graph %i", kInSig, face.numberOfNodes(), n);
  }
  init();
  vfr_QualityResults& out = resultsE;
  const int32 w = workWidthE;
  const int32 fw = frame.width(), fh = frame.height();
  egp_SpatialGraph reference(ref);

  // Grey statistics of the face polygon in the frame.
  const ets_FloatPolygon p0 = outline(face);
  out.maxIntensityE = 0;
  out.minIntensityE = 255;
  out.histogramE.size(256);
  std::fill(out.histogramE.data, out.histogramE.data + 256, 0);
  for (int32 x = 0; x < fw; ++x) {
    for (int32 y = 0; y < fh; ++y) {
      if (!p0.isInside(static_cast<float>(x), static_cast<float>(y))) continue;
      const int32 v = frame.data[static_cast<int64>(y) * fw + x];
      ++out.histogramE[v];
      out.maxIntensityE = std::max(out.maxIntensityE, v);
      out.minIntensityE = std::min(out.minIntensityE, v);
    }
  }
  int32 populated = 0;
  for (int32 v = 0; v < 255; ++v) populated += out.histogramE[v] > 10 ? 1 : 0;
  out.histogramBitsE = bits(populated);

  // The reference enlarged about the mean of all its nodes.
  ets_Float3DVec g;
  for (int32 i = 0; i < n; ++i) g += reference.node(i).position;
  if (n > 0) g = ets_Float3DVec(g.x / static_cast<float>(n), g.y / static_cast<float>(n), g.z / static_cast<float>(n));
  const float s = scaleFactorE;
  for (int32 i = 0; i < n; ++i) {
    ets_Float3DVec& p = reference.node(i).position;
    p = ets_Float3DVec(g.x + s * (p.x - g.x), g.y + s * (p.y - g.y), g.z + s * (p.z - g.z));
  }
  reference.principalMat *= s;

  const ets_Float2DAlt toNorm = egp_alt2D(face, reference, ets_RIGID_MIRROR);
  out.normImageE.warp(frame, toNorm, w, w);
  const eim_ByteImage& norm = out.normImageE;
  const ets_FloatPolygon p1 = outline(reference);
  out.usableNodeArrE.size(n);

  // Grey sample at the feature nodes; entries past the array are off.
  float sum = 0.0f, sumSq = 0.0f;
  int32 count = 0;
  for (int32 i = 0; i < n && i < featureNodeArrE.size(); ++i) {
    if (featureNodeArrE[i] != 1) continue;
    neighbourhood(norm, reference.node(i).position, [&](uint8 vA) {
      const float v = vA;
      sum += v;
      sumSq += v * v;
      ++count;
    });
  }
  out.featureMeanE = sum / static_cast<float>(count);
  out.featureVarianceE = sumSq / static_cast<float>(count) - out.featureMeanE * out.featureMeanE;

  const int64 level = static_cast<int64>(out.maxIntensityE) - saturationRangeE;

  // The normalised face inside the reference outline.
  std::vector<uint8> inside(static_cast<size_t>(w) * static_cast<size_t>(w), 0);
  float sumIn = 0.0f;
  int32 countIn = 0;
  out.saturatedPixelsE = 0;
  for (int32 x = 0; x < w; ++x) {
    for (int32 y = 0; y < w; ++y) {
      if (!p1.isInside(static_cast<float>(x), static_cast<float>(y))) continue;
      const int64 at = static_cast<int64>(y) * w + x;
      inside[static_cast<size_t>(at)] = 1;
      const uint8 v = norm.data[at];
      sumIn += v;
      ++countIn;
      if (v >= level) ++out.saturatedPixelsE;
    }
  }
  const float meanIn = sumIn / static_cast<float>(countIn);

  out.contrastBitsE = bits(static_cast<int64>(out.maxIntensityE) - out.minIntensityE);
  out.featureVarianceE /= static_cast<float>(out.contrastBitsE * out.contrastBitsE);

  // The band sums of the transform of the mean-free face.
  eim_FloatImage f(w, w);
  for (int64 i = 0; i < static_cast<int64>(w) * w; ++i) {
    f.data[i] = inside[static_cast<size_t>(i)] != 0 ? static_cast<float>(norm.data[i]) - meanIn : 0.0f;
  }
  eim_ComplexImage spectrum;
  egc_FFT2D fft;
  fft.imageTrafo(f, spectrum);
  // The mask's cell (x, y) stands for the frequencies (x, y) counted from 0,
  // so that its centre is the highest frequency and its corners the lowest;
  // the transform puts the zero frequency in the middle, which holds them at
  // ((x + w / 2) mod w, (y + w / 2) mod w).
  float bandSum[3] = {0.0f, 0.0f, 0.0f};
  const int32 half = w / 2;
  for (int32 y = 0; y < w; ++y) {
    const ebs_Complex* row = spectrum.data + static_cast<int64>((y + half) % w) * w;
    for (int32 x = 0; x < w; ++x) {
      const ebs_Complex& cell = row[(x + half) % w];
      const double re = cell.re, im = cell.im;
      bandSum[bandMaskE.data[static_cast<int64>(y) * w + x]] += static_cast<float>(std::sqrt(re * re + im * im));
    }
  }
  out.frequencyRatioE = bandSum[1] / (bandSum[0] + bandSum[2]);

  // Over-exposure and the nodes in saturated spots.
  out.saturatedE =
      out.saturatedPixelsE > saturationAreaThresholdE && out.maxIntensityE > saturationIntensityThresholdE;
  for (int32 i = 0; i < n; ++i) {
    out.usableNodeArrE[i] = 1;
    if (!out.saturatedE) continue;
    neighbourhood(frame, face.node(i).position, [&](uint8 vA) {
      if (vA > level) out.usableNodeArrE[i] = 0;
    });
  }
  out.qualityE = static_cast<float>(static_cast<double>(out.frequencyRatioE) * 100.0 /
                                    static_cast<double>(out.featureVarianceE));

  if (!outputFurtherInfoE) return;
  out.furtherGraphE = face;
  const ets_FloatPolygon p2 = outline(face);
  // Every node, also one without group bits (which a mask would leave in
  // frame coordinates): the fit below pairs the nodes by id, and such a node
  // would bend the map.
  mapEveryNodeXY(out.furtherGraphE, toNorm);
  ege_RBFMap2D bend;
  egp_rbfMap2D(reference, out.furtherGraphE, bend, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  mapEveryNodeXY(reference, bend);
  out.furtherGraphE = reference;
  out.saturationMaskE.size(fw, fh);
  std::fill(out.saturationMaskE.data, out.saturationMaskE.data + static_cast<int64>(fw) * fh, uint8(1));
  if (!out.saturatedE) return;
  const ets_FloatRect& box = dcrE.boundingBox();
  // The box's pixels inside the frame.
  const int32 x0 = std::max(0, ets_truncToInt32(box.vecMin.x)), x1 = std::min(fw - 1, ets_truncToInt32(box.vecMax.x));
  const int32 y0 = std::max(0, ets_truncToInt32(box.vecMin.y)), y1 = std::min(fh - 1, ets_truncToInt32(box.vecMax.y));
  for (int32 x = x0; x <= x1; ++x) {
    for (int32 y = y0; y <= y1; ++y) {
      if (!p2.isInside(static_cast<float>(x), static_cast<float>(y))) continue;
      const int64 at = static_cast<int64>(y) * fw + x;
      out.saturationMaskE.data[at] = frame.data[at] <= level ? 1 : 0;
    }
  }
}
