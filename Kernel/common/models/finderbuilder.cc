#include "Kernel/common/models/finderbuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <thread>

#include "Kernel/common/models/facerender.h"
#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/compactquadfeature.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavefeature.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"
#include "Kernel/common/src/LearnedFeature/patch.h"
#include "Kernel/common/src/Tracker/gaborflow.h"
#include "Kernel/common/src/Tracker/range.h"
#include "Kernel/common/src/Tracker/rigidfilter.h"
#include "Kernel/common/src/Tracker/scalarfilter.h"
#include "Kernel/common/src/Tracker/scanrevisor.h"

namespace facemodels {

namespace {

// A finder's window: its side, the eye distance, the eye midpoint of a
// frontal face, the window's centre, the unit its atoms' sizes and the
// negatives' offsets are multiples of, and the scan's scale step.
struct Geometry {
  int32 win;
  double eyeDistance;
  double eyeMidX, eyeMidY;
  double centre;
  int32 unit;
  const char* scaleStep;
};
// The embedded finder's window: 28 x 28, eyes 12 px apart, brows to lips
// about the window's centre.
constexpr Geometry kCoarse{28, 12.0, 14.0, 8.0, 14.0, 1, "1.1"};
// The fine finder's: twice the size, so that a window pixel covers half as
// many image pixels, with the eye midpoint 2 px above the centre (the
// windows are turned about the centre, so a few degrees of roll error move
// the eyes by little), scanned at scale steps of 1.05: a face then answers
// at more scales, whose merged mean lies closer to its size and place (at
// 1.1, with 200 near misses, one face of the test's 90 was missed and three
// came out more than 2 px off).
constexpr Geometry kFine{56, 24.0, 28.0, 26.0, 28.0, 2, "1.05"};
// The faces are drawn with these window coordinates taken as the renderer's,
// which puts them half a pixel up and left of the reference graph in the
// face library's coordinates (a pixel's value at its integer position). That
// is on purpose: the channel array turns and mirrors the stored channels on
// the window's pixel grid, about (13.5, 13.5), while the graph is turned
// about (14, 14), so an upright and a turned channel disagree by one window
// pixel about where a face is. Half a pixel off the graph splits that; drawn
// on the graph, the mirrored and half-turned faces came out a whole window
// pixel (4-6 image pixels) off, and the upright ones no closer on the whole.
// The price is the same for every channel: the graph lands half a window
// pixel down and right of the face (the work images' halvings take back
// (2^L - 1) / 2 image pixels at pyramid level L; finder_test measures both).
const int32 kRefIds[] = {0, 1, 9, 45, 240, 241};

// ---------------------------------------------------------------- geometry

struct Node3 {
  double x, y, z;
};

// Master node idA in window pixels of a frontal face (z in pixels too,
// relative to the eye midpoint).
Node3 FrontalNode(const Geometry& gA, const egp_SpatialGraph& masterA, int32 idA) {
  const double unit = gA.eyeDistance / 2.0;  // the master graph's eye distance is 2
  const egp_SpatialNode* eye0 = nullptr;
  const egp_SpatialNode* eye1 = nullptr;
  const egp_SpatialNode* node = nullptr;
  for (int32 i = 0; i < masterA.numberOfNodes(); ++i) {
    const egp_SpatialNode& n = masterA.node(i);
    if (n.id == 0) eye0 = &n;
    if (n.id == 1) eye1 = &n;
    if (n.id == idA) node = &n;
  }
  const double mx = 0.5 * (eye0->position.x + eye1->position.x);
  const double my = 0.5 * (eye0->position.y + eye1->position.y);
  const double mz = 0.5 * (eye0->position.z + eye1->position.z);
  return {gA.eyeMidX + unit * (node->position.x - mx), gA.eyeMidY + unit * (node->position.y - my),
          unit * (node->position.z - mz)};
}

// Where the face of pose (tilt, pan, roll) puts a frontal window point when
// the detector places its reference graph: turned about the window's centre.
Node3 Posed(const Geometry& gA, const Node3& pA, double tiltA, double panA, double rollA, double scaleA) {
  const ets_Float3DMat r = vde_poseMat(ets_Float3DVec(static_cast<float>(tiltA), static_cast<float>(panA),
                                                      static_cast<float>(rollA)),
                                       vde_EULER_CONVENTION_0);
  const double x = pA.x - gA.centre, y = pA.y - gA.centre, z = pA.z;
  const double qx = r.xx * x + r.xy * y + r.xz * z;
  const double qy = r.yx * x + r.yy * y + r.yz * z;
  const double qz = r.zx * x + r.zy * y + r.zz * z;
  return {gA.centre + scaleA * qx, gA.centre + scaleA * qy, scaleA * qz};
}

// A float as the text form keeps it: printed as the library prints floats
// and read back.
float AsStored(float valueA) { return static_cast<float>(std::strtod(FloatText(valueA).c_str(), nullptr)); }

// ---------------------------------------------------------------- samples

// One training window with its integral tables and the patch over them.
struct Window {
  eim_ByteImage image;
  ebs_IntArr sum;
  ebs_IntArr sqr;
  vlf_Patch patch;
};

using WindowList = std::deque<Window>;

void AddWindow(int32 winA, WindowList& listA, const std::vector<uint8_t>& grayA) {
  listA.emplace_back();
  Window& w = listA.back();
  w.image = eim_ByteImage(winA, winA);
  std::copy(grayA.begin(), grayA.end(), w.image.data);
  w.patch.integralImages(w.image, w.sum, w.sqr);
}

double Uniform(std::mt19937& rngA, double loA, double hiA) {
  return loA + (hiA - loA) * static_cast<double>(rngA() >> 8) / 16777216.0;
}

FaceBackground AnyBackground(std::mt19937& rngA) {
  const uint32_t k = rngA() % 3;
  return k == 0 ? FaceBackground::kFlat : (k == 1 ? FaceBackground::kGradient : FaceBackground::kClutter);
}

// Levels, gain, noise and background of a frame, drawn at random.
void Appearance(std::mt19937& rngA, FaceRenderParams& pA) {
  pA.skinLevel = Uniform(rngA, 110.0, 210.0);
  pA.backgroundLevel = Uniform(rngA, 30.0, 220.0);
  pA.gain = Uniform(rngA, 0.7, 1.2);
  const double noises[] = {0.0, 2.0, 4.0, 8.0};
  pA.noiseSigma = noises[rngA() % 4];
  pA.background = AnyBackground(rngA);
  pA.shapeJitter = 0.02;
  pA.seed = rngA();
}

struct PoseClass {
  float roll;
  float pan;
  float rollDev;
  float panDev;
};

// A face of the class, jittered by up to shiftA px and in size from scaleLoA
// to scaleHiA, turned
// within the class's deviations, placed where the detector's reference graph
// would lie in a window at its scan position.
void RenderPositive(const Geometry& gA, std::mt19937& rngA, const PoseClass& cA, const Node3& eyeMidA, double shiftA,
                    double scaleLoA, double scaleHiA, WindowList& outA) {
  FaceRenderParams p;
  p.width = gA.win;
  p.height = gA.win;
  Appearance(rngA, p);
  const double scale = Uniform(rngA, scaleLoA, scaleHiA);
  // Rolls peak at the class's centre (a triangle over +-dev): the
  // confidence then falls off towards the edges, and the roll refinement,
  // which keeps the best of five turned evaluations, has a peak to find.
  p.roll = cA.roll + cA.rollDev * (Uniform(rngA, 0.0, 1.0) + Uniform(rngA, 0.0, 1.0) - 1.0);
  p.pan = cA.pan + Uniform(rngA, -0.8 * cA.panDev, 0.8 * cA.panDev);
  p.tilt = Uniform(rngA, -8.0, 8.0);
  const Node3 mid = Posed(gA, eyeMidA, p.tilt, p.pan, p.roll, scale);
  p.eyeMidX = mid.x + Uniform(rngA, -shiftA, shiftA);
  p.eyeMidY = mid.y + Uniform(rngA, -shiftA, shiftA);
  p.eyeDistance = gA.eyeDistance * scale;
  AddWindow(gA.win, outA, RenderFace(p).gray);
}

// Windows without a face where the detector must not fire: backgrounds,
// scrambled faces, faces of the wrong size and faces shifted off the
// window's place.
void RenderNegative(const Geometry& gA, std::mt19937& rngA, const Node3& eyeMidA, WindowList& outA) {
  FaceRenderParams p;
  p.width = gA.win;
  p.height = gA.win;
  Appearance(rngA, p);
  p.roll = Uniform(rngA, -45.0, 45.0);
  p.pan = Uniform(rngA, -30.0, 30.0);
  p.tilt = Uniform(rngA, -10.0, 10.0);
  p.eyeMidX = eyeMidA.x;
  p.eyeMidY = eyeMidA.y;
  p.eyeDistance = gA.eyeDistance;
  const uint32_t kind = rngA() % 8;
  if (kind < 3) {
    p.content = FaceContent::kBackgroundOnly;
    p.background = kind == 0 ? FaceBackground::kClutter : AnyBackground(rngA);
  } else if (kind < 5) {
    p.content = FaceContent::kScrambled;
  } else if (kind == 5) {
    p.eyeDistance = OutsideRangeEyeDistance(gA.eyeDistance * 0.8, gA.eyeDistance * 1.25, rngA());
    p.eyeMidX += gA.unit * Uniform(rngA, -2.0, 2.0);
    p.eyeMidY += gA.unit * Uniform(rngA, -2.0, 2.0);
  } else {
    // Shifted by 3 to 8 px: the window sees part of a face.
    const double a = Uniform(rngA, 0.0, 2.0 * M_PI), d = gA.unit * Uniform(rngA, 3.0, 8.0);
    p.eyeMidX += d * std::cos(a);
    p.eyeMidY += d * std::sin(a);
  }
  AddWindow(gA.win, outA, RenderFace(p).gray);
}

// The class's faces turned off its roll by offA .. offA + 15 degrees either
// way, well placed and sized: the neighbouring classes find them, so this
// class may reject them, and its confidence falls off away from its roll,
// which gives the roll refinement a sharp peak.
void RenderTurnedAway(const Geometry& gA, std::mt19937& rngA, const PoseClass& cA, const Node3& eyeMidA, double offA, WindowList& outA) {
  FaceRenderParams p;
  p.width = gA.win;
  p.height = gA.win;
  Appearance(rngA, p);
  const double off = Uniform(rngA, offA, offA + 15.0);
  p.roll = cA.roll + ((rngA() & 1u) != 0u ? off : -off);
  p.pan = cA.pan + Uniform(rngA, -0.8 * cA.panDev, 0.8 * cA.panDev);
  p.tilt = Uniform(rngA, -8.0, 8.0);
  const double scale = Uniform(rngA, 0.95, 1.05);
  const Node3 mid = Posed(gA, eyeMidA, p.tilt, p.pan, p.roll, scale);
  p.eyeMidX = mid.x + Uniform(rngA, -1.0, 1.0);
  p.eyeMidY = mid.y + Uniform(rngA, -1.0, 1.0);
  p.eyeDistance = gA.eyeDistance * scale;
  AddWindow(gA.win, outA, RenderFace(p).gray);
}

// The class's faces a little off the window's place or size: shifted by
// 1.25 to 3 units of the window (the positives lie within 0.5 of a unit),
// or 8 to 20 % larger or smaller (the positives 3 %). Rejecting them
// narrows and centres where a cascade answers, so that the merged windows
// lie on the face.
void RenderNearMiss(const Geometry& gA, std::mt19937& rngA, const PoseClass& cA, const Node3& eyeMidA,
                    WindowList& outA) {
  FaceRenderParams p;
  p.width = gA.win;
  p.height = gA.win;
  Appearance(rngA, p);
  p.roll = cA.roll + cA.rollDev * (Uniform(rngA, 0.0, 1.0) + Uniform(rngA, 0.0, 1.0) - 1.0);
  p.pan = cA.pan + Uniform(rngA, -0.8 * cA.panDev, 0.8 * cA.panDev);
  p.tilt = Uniform(rngA, -8.0, 8.0);
  double scale = Uniform(rngA, 0.97, 1.03);
  double dx = Uniform(rngA, -0.5, 0.5) * gA.unit, dy = Uniform(rngA, -0.5, 0.5) * gA.unit;
  if ((rngA() & 1u) != 0u) {
    const double a = Uniform(rngA, 0.0, 2.0 * M_PI), d = gA.unit * Uniform(rngA, 1.25, 3.0);
    dx = d * std::cos(a);
    dy = d * std::sin(a);
  } else {
    const double f = Uniform(rngA, 1.08, 1.2);
    scale = (rngA() & 1u) != 0u ? f : 1.0 / f;
  }
  const Node3 mid = Posed(gA, eyeMidA, p.tilt, p.pan, p.roll, scale);
  p.eyeMidX = mid.x + dx;
  p.eyeMidY = mid.y + dy;
  p.eyeDistance = gA.eyeDistance * scale;
  AddWindow(gA.win, outA, RenderFace(p).gray);
}

// ---------------------------------------------------------------- atoms

enum class AtomKind { kRect, kQuad, kWave };

// A candidate atom: its record, built by the record's own builders, with
// the bins it gives every sample.
struct Candidate {
  AtomKind kind;
  vlf_CompactRectData rect;
  vlf_CompactQuadData quad;
  vlf_CompactWaveData wave;
  std::vector<uint8_t> posBins;
  std::vector<uint8_t> negBins;
};

constexpr int32 kWaveCols = 4;
// The main channels' roll tolerance and the turn beyond which a main class
// rejects its faces (the next class's roll lies 10 degrees away).
constexpr float kMainRollDev = 5.0f;
constexpr double kTurnedAway = 8.0;
// Candidates of each kind kept by the screening.
constexpr size_t kScreenKeep = 120;
// Rendered faces per pre and per main class (a main class also renders half
// as many turned away), and the shared negatives.
constexpr int32 kPrePositives = 400;
constexpr int32 kMainPositives = 300;
// The stage from which the turned faces count (the fourth, the second quad
// stage): the stages before it learn to reject what is no face at all.
constexpr size_t kLateStage = 3;
constexpr int32 kNegatives = 2000;
// The fine finder's: its windows hold four times the pixels; a main class
// also learns to reject 400 of its faces a little off place or size
// (RenderNearMiss). Trained from other seeds, 400 placed every face of the
// test's 90 within 2 px in three trainings of four; 200 left one over in one
// of three, 600 two in both tried.
constexpr int32 kFinePrePositives = 300;
constexpr int32 kFineMainPositives = 300;
constexpr int32 kFineNegatives = 1600;
constexpr int32 kFineNearMisses = 400;
constexpr float kMinVarianceQuad = 0.01f;
constexpr float kMinVarianceRect = 1.0f;
constexpr float kMinVarianceWave = 0.01f;

void IdentityActs(Candidate& cA) {
  static const ebs_FloatArr identity = [] {
    ebs_FloatArr a;
    for (int32 i = 0; i < 16; ++i) a.pushBack(static_cast<float>(i));
    return a;
  }();
  if (cA.kind == AtomKind::kRect) {
    cA.rect.actArr(identity);
  } else if (cA.kind == AtomKind::kQuad) {
    cA.quad.actArr(identity);
  } else {
    cA.wave.actArr(identity);
  }
}

template <class Feature>
void OneStage(Feature& fA, int32 winA, float minVarA) {
  fA.patchWidthE = winA;
  fA.patchHeightE = winA;
  fA.minVarianceE = minVarA;
  fA.stageSizeArrE.pushBack(1);
  fA.rejThrArrE.pushBack(-1e30f);
  fA.fprArrE.pushBack(0.5f);
  fA.activeStagesE = 1;
}

// The bin the library's feature puts a window in: candidates carry the
// activities 0 .. 15 (IdentityActs), so the one-atom feature's activity is
// the bin.
struct Binner {
  explicit Binner(int32 winA) {
    OneStage(quad, winA, kMinVarianceQuad);
    OneStage(rect, winA, kMinVarianceRect);
    rect.invAreaE = 1.0f / static_cast<float>(winA * winA);
    OneStage(wave, winA, kMinVarianceWave);
    wave.colsE = kWaveCols;
    wave.accThrArrE.pushBack(1e30f);
    quad.atomArrE.size(1);
    rect.atomArrE.size(1);
    wave.atomArrE.size(1);
  }
  uint8_t bin(const Candidate& cA, const vlf_Patch& pA) {
    float a = 0.0f;
    if (cA.kind == AtomKind::kRect) {
      rect.atomArrE[0] = cA.rect;
      a = rect.activity(pA);
    } else if (cA.kind == AtomKind::kQuad) {
      quad.atomArrE[0] = cA.quad;
      a = quad.activity(pA);
    } else {
      wave.atomArrE[0] = cA.wave;
      a = wave.activity(pA);
    }
    const long b = std::lround(a);
    return static_cast<uint8_t>(b < 0 ? 0 : (b > 15 ? 15 : b));
  }
  vlf_CompactQuadFeature quad;
  vlf_CompactRectFeature rect;
  vlf_CompactWaveFeature wave;
};

// The contrast-normalised signed sum the quad record bins (as the feature
// computes it), for choosing its thresholds.
double QuadArgument(const vlf_CompactQuadData& aA, const eim_ByteImage& imgA) {
  const int32 win = imgA.width();
  double s = 0.0, sq = 0.0, v = 0.0;
  for (int32 r = 0; r < 4 * aA.hE; ++r) {
    for (int32 c = 0; c < 4 * aA.wE; ++c) {
      const double px = imgA.data[(aA.yE + r) * win + aA.xE + c];
      s += px;
      sq += px * px;
      v += aA.cellSign(r / aA.hE, c / aA.wE) * px;
    }
  }
  const double n = 16.0 * aA.wE * aA.hE;
  const double d = sq * n - s * s;
  if (!(d > n * n * kMinVarianceQuad)) return 0.0;
  return v / std::sqrt(d);
}

double WaveArgument(const vlf_CompactWaveData& aA, const Window& wA) {
  return aA.response(kMinVarianceWave, 1.0f / (kWaveCols * kWaveCols),
                     reinterpret_cast<const uint32*>(wA.patch.sumPtrE),
                     reinterpret_cast<const uint32*>(wA.patch.sqrSumPtrE), wA.patch.intWidthE, kWaveCols);
}

// 15 thresholds at equal-count quantiles of the pooled values.
ebs_FloatArr QuantileThresholds(std::vector<double> valuesA, float& loA, float& hiA) {
  std::sort(valuesA.begin(), valuesA.end());
  auto q = [&](double fA) {
    const size_t i = static_cast<size_t>(fA * static_cast<double>(valuesA.size() - 1));
    return static_cast<float>(valuesA[i]);
  };
  loA = q(0.0);
  hiA = q(1.0);
  ebs_FloatArr t;
  float last = -1e30f;
  for (int32 k = 1; k <= 15; ++k) {
    float v = q(static_cast<double>(k) / 16.0);
    if (v <= last) v = last + 1e-4f * std::max(1.0f, std::fabs(last));
    t.pushBack(v);
    last = v;
  }
  if (hiA <= t[14]) hiA = t[14] + 1e-3f;
  if (loA >= t[0]) loA = t[0] - 1e-3f;
  return t;
}

// The candidates placed on the layout of a pose class: around the eyes,
// the eye band, brows, nose, mouth and cheeks of the posed face.
std::vector<Candidate> LayoutCandidates(const Geometry& gA, const PoseClass& cA, const egp_SpatialGraph& masterA,
                                        const std::vector<Window*>& sampleA) {
  std::vector<Candidate> out;
  struct Spot {
    double x, y;
  };
  std::vector<Spot> spots;
  auto nodeAt = [&](int32 idA) {
    const Node3 n = Posed(gA, FrontalNode(gA, masterA, idA), 0.0, cA.pan, cA.roll, 1.0);
    return Spot{n.x, n.y};
  };
  auto mid = [&](int32 aA, int32 bA) {
    const Spot a = nodeAt(aA), b = nodeAt(bA);
    return Spot{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
  };
  spots.push_back(nodeAt(0));
  spots.push_back(nodeAt(1));
  spots.push_back(mid(0, 1));  // eye band
  spots.push_back(mid(2, 3));  // brows
  spots.push_back(mid(4, 5));
  spots.push_back(nodeAt(9));  // nose
  spots.push_back(mid(6, 9));
  spots.push_back(nodeAt(45));  // mouth
  spots.push_back(mid(0, 12));  // cheeks
  spots.push_back(mid(1, 13));
  spots.push_back(mid(9, 45));
  spots.push_back(Spot{gA.centre, gA.centre});
  const int32 u = gA.unit, win = gA.win;

  // Quad sign grids (bit 4 row + col set: +1): dark band across the middle
  // rows, top against bottom, left against right, centre against surround,
  // a dark middle column pair, the two diagonals' checker.
  const uint16_t quadSigs[] = {0xF00F, 0x00FF, 0x3333, 0xF99F, 0x9999, 0x0F0F, 0x5A5A};
  for (const Spot& s : spots) {
    for (int32 w = u; w <= 4 * u; w += u) {
      for (int32 h = u; h <= 3 * u; h += u) {
        const int32 x = static_cast<int32>(std::lround(s.x - 2.0 * w)), y = static_cast<int32>(std::lround(s.y - 2.0 * h));
        if (x < 0 || y < 0 || x + 4 * w > win || y + 4 * h > win) continue;
        for (uint16_t sig : quadSigs) {
          Candidate c;
          c.kind = AtomKind::kQuad;
          if (!c.quad.create(win, win, static_cast<uint8>(x), static_cast<uint8>(y), static_cast<uint8>(w),
                             static_cast<uint8>(h), sig)) {
            continue;
          }
          out.push_back(c);
        }
      }
    }
    for (int32 type = 0; type < vlf_CompactRectData::kTypes; ++type) {
      const vlf_CompactRectData::Pattern& pat = vlf_CompactRectData::pattern(type);
      for (int32 w : {u, 2 * u, 3 * u, 5 * u}) {
        for (int32 h : {u, 2 * u, 4 * u}) {
          const int32 pw = pat.cols * w, ph = pat.rows * h;
          if (pw > 16 * u || ph > 16 * u || pw * ph < 6 * u * u) continue;
          const int32 x = static_cast<int32>(std::lround(s.x - 0.5 * pw)), y = static_cast<int32>(std::lround(s.y - 0.5 * ph));
          if (x < 0 || y < 0 || x + pw > win || y + ph > win) continue;
          Candidate c;
          c.kind = AtomKind::kRect;
          if (!c.rect.create(win, win, static_cast<uint8>(x), static_cast<uint8>(y), static_cast<uint8>(w),
                             static_cast<uint8>(h), static_cast<uint8>(type))) {
            continue;
          }
          out.push_back(c);
        }
      }
    }
  }
  // Waves at the spacing of the face: one period over the eye distance
  // (horizontal) or the eye-to-mouth distance (vertical), on grids over the
  // eye band, the nose and the mouth.
  const Spot eye0 = nodeAt(0), eye1 = nodeAt(1), mouth = nodeAt(45);
  const double eyeDist = std::hypot(eye1.x - eye0.x, eye1.y - eye0.y);
  const double eyeMouth = std::hypot(mouth.x - 0.5 * (eye0.x + eye1.x), mouth.y - 0.5 * (eye0.y + eye1.y));
  const double angle = std::atan2(eye1.y - eye0.y, eye1.x - eye0.x);
  for (const Spot& s : {spots[2], spots[5], spots[7], spots[11], spots[10]}) {
    for (int32 cell = 2 * u; cell <= 6 * u; cell += u) {
      const int32 side = kWaveCols * cell;
      const int32 x = static_cast<int32>(std::lround(s.x - 0.5 * side)), y = static_cast<int32>(std::lround(s.y - 0.5 * side));
      if (x < 0 || y < 0 || x + side > win || y + side > win) continue;
      for (int32 dir = 0; dir < 2; ++dir) {
        const double period = dir == 0 ? eyeDist : eyeMouth;
        const float k = static_cast<float>(2.0 * M_PI * cell / period);
        const float a = static_cast<float>(dir == 0 ? angle : angle + 0.5 * M_PI);
        for (float sigma : {0.0f, 2.0f}) {
          Candidate c;
          c.kind = AtomKind::kWave;
          try {
            if (!c.wave.create(win, win, x, y, cell, cell, kWaveCols, k, a, sigma)) continue;
          } catch (const ert_Error&) {
            continue;
          }
          if (!c.wave.windowInTable(kWaveCols)) continue;
          out.push_back(c);
        }
      }
    }
  }
  // Quantisers from the pooled sample values.
  for (Candidate& c : out) {
    if (c.kind == AtomKind::kRect) continue;  // FitRectWeight
    std::vector<double> v;
    v.reserve(sampleA.size());
    for (const Window* w : sampleA) {
      v.push_back(c.kind == AtomKind::kQuad ? QuadArgument(c.quad, w->image) : WaveArgument(c.wave, *w));
    }
    float lo = 0.0f, hi = 0.0f;
    const ebs_FloatArr t = QuantileThresholds(v, lo, hi);
    if (c.kind == AtomKind::kQuad) {
      c.quad.thrArr(lo, hi, t);
    } else {
      c.wave.thrArr(lo, hi, t);
    }
    IdentityActs(c);
  }
  return out;
}

// The rectangle's weight: the one of a few whose bins over the sample are
// spread the most (largest entropy); the offset puts a zero sum in bin 8.
void FitRectWeight(Candidate& cA, Binner& binnerA, const std::vector<Window*>& sampleA) {
  double bestEntropy = -1.0;
  float bestWeight = 1.0f;
  IdentityActs(cA);
  for (float wgt : {0.5f, 1.0f, 2.0f, 4.0f, 8.0f}) {
    cA.rect.setWgtOffs(wgt, 8.0f);
    int32 hist[16] = {0};
    for (const Window* w : sampleA) ++hist[binnerA.bin(cA, w->patch)];
    double e = 0.0;
    for (int32 b = 0; b < 16; ++b) {
      if (hist[b] == 0) continue;
      const double p = static_cast<double>(hist[b]) / static_cast<double>(sampleA.size());
      e -= p * std::log(p);
    }
    if (e > bestEntropy + 1e-9) bestEntropy = e, bestWeight = wgt;
  }
  cA.rect.setWgtOffs(bestWeight, 8.0f);
}

// ---------------------------------------------------------------- boosting

constexpr double kEps = 1e-3;

struct ChosenAtom {
  const Candidate* candidate;
  float act[16];
};

struct Stage {
  AtomKind kind;
  std::vector<ChosenAtom> atoms;
  float rejThr = 0.0f;
};

struct Cascade {
  std::vector<Stage> stages;
  double posPassed = 0.0;
  double negPassed = 0.0;
};

// The activity of a bin as the record stores it: ½ ln((p + e) / (n + e)),
// quantised as the record's builder quantises it.
float StoredActivity(const ChosenAtom& aA, int32 binA) {
  const Candidate& c = *aA.candidate;
  ebs_FloatArr acts;
  for (int32 i = 0; i < 16; ++i) acts.pushBack(aA.act[i]);
  int8 code = 0;
  uint8 shift = 0;
  if (c.kind == AtomKind::kRect) {
    vlf_CompactRectData r = c.rect;
    r.actArr(acts);
    code = r.actArrE[binA], shift = r.actShiftE;
  } else if (c.kind == AtomKind::kQuad) {
    vlf_CompactQuadData q = c.quad;
    q.actArr(acts);
    code = q.actArrE[binA], shift = q.actShiftE;
  } else {
    vlf_CompactWaveData w = c.wave;
    w.actArr(acts);
    code = w.actArrE[binA], shift = w.actShiftE;
  }
  return static_cast<float>(static_cast<double>(code) * std::ldexp(1.0, static_cast<int>(shift) - 16));
}

// Real AdaBoost over the candidates of each stage's kind; the positives'
// running activity decides each stage's rejection threshold so that the
// whole cascade keeps at least passRateA of them.
Cascade Boost(const std::vector<Candidate>& candA, const std::vector<std::pair<AtomKind, int32>>& stagesA,
              size_t posCountA, size_t negCountA, double passRateA, size_t lateNegA = 0, size_t lateStageA = 0) {
  Cascade out;
  std::vector<double> wPos(posCountA, 0.5 / static_cast<double>(posCountA));
  std::vector<double> wNeg(negCountA, 0.5 / static_cast<double>(negCountA));
  std::vector<double> aPos(posCountA, 0.0), aNeg(negCountA, 0.0);
  std::vector<bool> livePos(posCountA, true), liveNeg(negCountA, true);
  // The last lateNegA negatives join from stage lateStageA on: the stages
  // before it learn from the others alone.
  const size_t lateFrom = negCountA - std::min(lateNegA, negCountA);
  std::vector<bool> latePass(negCountA, true);
  for (size_t i = lateFrom; i < negCountA; ++i) liveNeg[i] = false;
  std::vector<bool> used(candA.size(), false);
  const double perStageLoss = (1.0 - passRateA) / static_cast<double>(stagesA.size());
  for (size_t stageIndex = 0; stageIndex < stagesA.size(); ++stageIndex) {
    const auto& st = stagesA[stageIndex];
    if (stageIndex == lateStageA && lateFrom < negCountA) {
      // The late negatives that the earlier stages pass enter with as much
      // weight as the live negatives hold.
      double held = 0.0, late = 0.0;
      for (size_t i = 0; i < lateFrom; ++i) held += liveNeg[i] ? wNeg[i] : 0.0;
      for (size_t i = lateFrom; i < negCountA; ++i) {
        liveNeg[i] = latePass[i];
        late += latePass[i] ? wNeg[i] : 0.0;
      }
      if (late > 0.0 && held > 0.0) {
        for (size_t i = lateFrom; i < negCountA; ++i) wNeg[i] *= held / late;
      }
    }
    Stage stage;
    stage.kind = st.first;
    for (int32 round = 0; round < st.second; ++round) {
      double sp = 0.0, sn = 0.0;
      for (size_t i = 0; i < posCountA; ++i) sp += livePos[i] ? wPos[i] : 0.0;
      for (size_t i = 0; i < negCountA; ++i) sn += liveNeg[i] ? wNeg[i] : 0.0;
      if (sn <= 0.0) sn = 1.0;
      size_t best = candA.size();
      double bestZ = 1e300;
      double bestP[16], bestN[16];
      for (size_t k = 0; k < candA.size(); ++k) {
        const Candidate& c = candA[k];
        if (c.kind != st.first || used[k]) continue;
        double p[16] = {0}, n[16] = {0};
        for (size_t i = 0; i < posCountA; ++i) {
          if (livePos[i]) p[c.posBins[i]] += wPos[i];
        }
        for (size_t i = 0; i < negCountA; ++i) {
          if (liveNeg[i]) n[c.negBins[i]] += wNeg[i];
        }
        double z = 0.0;
        for (int32 b = 0; b < 16; ++b) z += std::sqrt(p[b] / sp * n[b] / sn);
        if (z < bestZ) {
          bestZ = z, best = k;
          for (int32 b = 0; b < 16; ++b) bestP[b] = p[b] / sp, bestN[b] = n[b] / sn;
        }
      }
      if (best == candA.size()) break;
      used[best] = true;
      ChosenAtom atom;
      atom.candidate = &candA[best];
      for (int32 b = 0; b < 16; ++b) {
        atom.act[b] = static_cast<float>(0.5 * std::log((bestP[b] + kEps) / (bestN[b] + kEps)));
      }
      float stored[16];
      for (int32 b = 0; b < 16; ++b) stored[b] = StoredActivity(atom, b);
      const Candidate& c = candA[best];
      for (size_t i = 0; i < posCountA; ++i) {
        const double h = stored[c.posBins[i]];
        aPos[i] += h;
        wPos[i] *= std::exp(-h);
      }
      for (size_t i = 0; i < negCountA; ++i) {
        const double h = stored[c.negBins[i]];
        aNeg[i] += h;
        wNeg[i] *= std::exp(h);
      }
      stage.atoms.push_back(atom);
    }
    // The threshold: the live positives' running activity at the quantile
    // that loses perStageLoss of all positives.
    std::vector<double> live;
    for (size_t i = 0; i < posCountA; ++i) {
      if (livePos[i]) live.push_back(aPos[i]);
    }
    std::sort(live.begin(), live.end());
    const size_t drop = static_cast<size_t>(perStageLoss * static_cast<double>(posCountA));
    float thr = static_cast<float>(live.empty() ? 0.0 : live[std::min(drop, live.size() - 1)]);
    // Stored as the text prints it; the threshold must still pass the
    // chosen positive, so round down.
    thr = AsStored(thr);
    while (!live.empty() && thr > static_cast<float>(live[std::min(drop, live.size() - 1)])) {
      thr = AsStored(thr - std::max(1e-4f, std::fabs(thr) * 1e-5f));
    }
    stage.rejThr = thr;
    for (size_t i = lateFrom; i < negCountA; ++i) latePass[i] = latePass[i] && aNeg[i] >= thr;
    // Running activities in float as the feature sums: close enough for the
    // cut; the measured rates below use the stored model.
    for (size_t i = 0; i < posCountA; ++i) {
      if (livePos[i] && aPos[i] < thr) livePos[i] = false;
    }
    size_t negLive = 0;
    for (size_t i = 0; i < negCountA; ++i) {
      if (liveNeg[i] && aNeg[i] < thr) liveNeg[i] = false;
      negLive += liveNeg[i] ? 1 : 0;
    }
    out.stages.push_back(stage);
    (void)negLive;
  }
  size_t p = 0, n = 0;
  for (size_t i = 0; i < posCountA; ++i) p += livePos[i] ? 1 : 0;
  for (size_t i = 0; i < negCountA; ++i) n += liveNeg[i] ? 1 : 0;
  out.posPassed = static_cast<double>(p) / static_cast<double>(posCountA);
  out.negPassed = static_cast<double>(n) / static_cast<double>(negCountA);
  return out;
}

// ---------------------------------------------------------------- text

vlf_Specs ClassSpecs(const PoseClass& cA, float transDevA) {
  vlf_Specs s;
  s.rollE = cA.roll;
  s.panE = cA.pan;
  s.rollDevE = cA.rollDev;
  s.panDevE = cA.panDev;
  s.tiltDevE = 15.0f;
  s.transDevE = transDevA;
  return s;
}

ebs_FloatArr ActArr(const float* actA) {
  ebs_FloatArr a;
  for (int32 i = 0; i < 16; ++i) a.pushBack(actA[i]);
  return a;
}

// The cascade's features, one per kind in the order rectangle, quad, wave,
// each with the stages of its kind.
std::string CascadeText(int32 winA, const Cascade& cA, const vlf_Specs& specsA) {
  std::vector<std::string> members;
  for (AtomKind kind : {AtomKind::kRect, AtomKind::kQuad, AtomKind::kWave}) {
    CompactHead head;
    head.patchWidth = winA;
    head.patchHeight = winA;
    head.specs = specsA;
    std::vector<vlf_CompactRectData> rects;
    std::vector<vlf_CompactQuadData> quads;
    std::vector<vlf_CompactWaveData> waves;
    for (const Stage& s : cA.stages) {
      if (s.kind != kind) continue;
      head.stageSizes.push_back(static_cast<int16>(s.atoms.size()));
      head.rejThr.push_back(s.rejThr);
      head.fpr.push_back(0.5f);
      head.accThr.push_back(1e30f);
      for (const ChosenAtom& a : s.atoms) {
        if (kind == AtomKind::kRect) {
          rects.push_back(a.candidate->rect);
          rects.back().actArr(ActArr(a.act));
        } else if (kind == AtomKind::kQuad) {
          quads.push_back(a.candidate->quad);
          quads.back().actArr(ActArr(a.act));
        } else {
          waves.push_back(a.candidate->wave);
          waves.back().actArr(ActArr(a.act));
        }
      }
    }
    head.activeStages = static_cast<int32>(head.stageSizes.size());
    if (kind == AtomKind::kRect) {
      head.minVariance = kMinVarianceRect;
      members.push_back(RectFeatureText(head, rects));
    } else if (kind == AtomKind::kQuad) {
      head.minVariance = kMinVarianceQuad;
      members.push_back(QuadFeatureText(head, quads));
    } else {
      head.minVariance = kMinVarianceWave;
      head.cols = kWaveCols;
      members.push_back(WaveFeatureText(head, waves));
    }
  }
  return SequenceText(members, static_cast<int32>(members.size()));
}

egp_SpatialGraph RefGraph(const Geometry& gA, const egp_SpatialGraph& masterA) {
  egp_SpatialGraph g;
  g.numberOfNodes(static_cast<int32>(sizeof(kRefIds) / sizeof(kRefIds[0])));
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    const Node3 n = FrontalNode(gA, masterA, kRefIds[i]);
    g.node(i).id = kRefIds[i];
    g.node(i).position = ets_Float3DVec(AsStored(static_cast<float>(n.x)),
                                        AsStored(static_cast<float>(n.y)),
                                        AsStored(static_cast<float>(n.z)));
  }
  return g;
}

std::string RefGraphText(const Geometry& gA, const egp_SpatialGraph& masterA) {
  return ObjectText(RefGraph(gA, masterA));
}

std::string Key(const char* keyA, const std::string& valueA) { return std::string(keyA) + " " + valueA + "\n"; }

std::string DetectorText(const Geometry& gA, const std::string& preA, const std::string& mainA,
                         const egp_SpatialGraph& masterA) {
  const std::string win = std::to_string(gA.win), border = std::to_string(4 * gA.unit);
  std::string s = "vlf_AdvancedDetector 1.02\n";
  s += Key("patch size =", "vlf_PatchSize 1.00\nwidth = " + win + "\nheight = " + win + "\n");
  s += Key("min distance =", "30");
  s += Key("max distance =", "100");
  s += Key("min roll =", "-45");
  s += Key("max roll =", "45");
  s += Key("internal sensitivity =", "0");
  s += Key("external sensitivity =", "-3");  // min hits 4
  s += Key("min variance =", "25");
  s += Key("scale step =", gA.scaleStep);
  s += Key("border width =", border);
  s += Key("border height =", border);
  s += Key("border softening =", "0.75");
  s += Key("use border in eff max scale =", "false");
  s += Key("section height =", "0");
  s += Key("overlap thr =", "0.3");
  // Members of another main roll class (10 degrees away) are outliers: the
  // face keeps its best member's roll, which the roll refinement then turns
  // with that class's own feature.
  s += Key("outlier roll dev =", "5");
  s += Key("outlier log scale dev =", "0.2");
  s += Key("outlier center dev =", "0.25");
  s += Key("roll refinement =", "true");
  s += Key("ref graph =", RefText(RefGraphText(gA, masterA)));
  s += Key("ref id 1 =", "0");
  s += Key("ref id 2 =", "1");
  s += Key("pre channels =", "vlf_ChannelArr 1.00\nfeature list = ebs_ObjectList\n" + preA + "end_of_list\n");
  s += Key("main channels =", "vlf_ChannelArr 1.00\nfeature list = ebs_ObjectList\n" + mainA + "end_of_list\n");
  s += Key("pan map =", RefText(""));
  s += Key("tilt map =", RefText(""));
  s += Key("local detector =", RefText(""));
  return s;
}

std::string RangeText(float minA, float maxA) { return ObjectText(vtr_Range(minA, maxA)); }

// The tracking parts at the stored model's values, on the finder's
// reference graph: a scan revisor (search box 4 times the graph's box, size
// ratio 1.2, roll range 30, pan range 180, sensitivity -2), a Gabor flow
// (flowLevelsA levels, the stored model's 3, 8 directions, maximum 2, factor 0.5, sigma 4, precision 10; work
// width 64, y offset 4, reference distance 20 between the eyes, seven
// cluster points, 3 displacement iterations, similarity threshold 0.6,
// confidence offset -0.5) and a rigid filter (Kalman filters for x, y and
// scale with p init (1, 1, 0), q (1, 1, 0), r 2, 2 and 20; smoothness 0.1).
struct TrackingParts {
  std::string revisor, flow, filter;
};

TrackingParts TrackingPartsText(const egp_SpatialGraph& refGraphA, int flowLevelsA) {
  TrackingParts t;
  vtr_ScanRevisor revisor;
  revisor.regionE.scale = 4.0f;
  revisor.sizeRatioE = 1.2f;
  revisor.rollRangeE = 30.0f;
  revisor.panRangeE = 180.0f;
  revisor.sensitivityE = -2.0f;
  t.revisor = ObjectText(revisor);
  vtr_GaborFlow flow;
  flow.gaborParamE.init(flowLevelsA, 8, 2, 0.5, 4, 10);
  flow.refGraphE.assign(refGraphA);
  flow.refDistanceE.set(0, 1, 20.0f);
  flow.workWidthE = 64;
  flow.yOffsE = 4;
  const float points[7][2] = {{24, 24}, {32, 24}, {40, 24}, {26, 32}, {32, 32}, {38, 32}, {32, 40}};
  for (const auto& p : points) flow.initClusterE.add(ets_Float2DVec(p[0], p[1]));
  flow.dispIterationsE = 3;
  flow.simThrE = 0.6f;
  flow.confOffsetE = -0.5f;
  t.flow = ObjectText(flow);
  vtr_RigidFilter filter;
  filter.refGraphE.assign(refGraphA);
  ebs_ObjectRef* refs[3] = {&filter.xFilterE, &filter.yFilterE, &filter.scaleFilterE};
  const float noise[3] = {2.0f, 2.0f, 20.0f};
  for (int32 i = 0; i < 3; ++i) {
    vtr_KalmanScalarFilter k;
    k.pInit = ets_Float3DVec(1, 1, 0);
    k.q = ets_Float3DVec(1, 1, 0);
    k.r = noise[i];
    refs[i]->assign(k);
  }
  filter.smoothnessE = 0.1f;
  t.filter = ObjectText(filter);
  return t;
}

// A detector only (every frame a fresh detection: no revisor, flow or
// filter, intervals 0), or, for trackingA, the tracking parts with the
// stored model's intervals (detection 2 .. 20, revision 0.2 .. 1, graph
// similarity 0.5 .. 0.8, smoothness 0.1).
std::string TrackerText(const std::string& detectorA, bool trackingA) {
  std::string s = "vtr_StdTracker 1.00\n";
  s += Key("detector =", RefText(detectorA));
  s += TrackerTrackingText(trackingA);
  s += Key("region =", "ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )");
  s += Key("scale range =", RangeText(30.0f, 100.0f));
  s += Key("roll range =", RangeText(-45.0f, 45.0f));
  s += Key("pan range =", RangeText(-90.0f, 90.0f));
  s += Key("tilt range =", RangeText(-90.0f, 90.0f));
  s += Key("detector sensitivity =", "-3");
  s += Key("detector sensitivity offset =", "0");
  s += Key("quality =", "1");
  s += Key("smoothness =", trackingA ? "0.1" : "0");
  s += Key("frame rate =", "30");
  return s;
}

std::string ModuleText(const std::string& trackerA) {
  std::string s = "vde_TrackerModule\nepi_Module version = 2.01\nmodule id = 0\nprocess approved only = true\n1.01\n";
  s += Key("tracker =", RefText(trackerA));
  s += Key("pass color image =", "false");
  s += Key("allow region change =", "false");
  s += Key("allow roll change =", "true");
  s += Key("allow pan change =", "false");
  s += Key("allow tilt change =", "false");
  s += Key("allow sensitivity change =", "false");
  s += Key("allow smoothness change =", "false");
  s += Key("allow quality change =", "false");
  s += Key("box param =", ObjectText(vde_BoxParam()));
  return s;
}

// ---------------------------------------------------------------- build

struct ClassModel {
  std::string preText;
  std::string mainText;
  std::vector<std::string> benchTexts;  // sequences of the stored model's sizes
  FinderTrainingReport::PoseClass report;
};

std::vector<uint8_t> BinsOf(const Candidate& cA, Binner& binnerA, const WindowList& listA) {
  std::vector<uint8_t> bins;
  bins.reserve(listA.size());
  for (const Window& w : listA) bins.push_back(binnerA.bin(cA, w.patch));
  return bins;
}

// Unweighted bin activities of one candidate: 1/2 ln((p + e) / (n + e)).
ChosenAtom PlainAtom(const Candidate& cA) {
  double p[16] = {0}, n[16] = {0};
  for (uint8_t b : cA.posBins) p[b] += 1.0 / static_cast<double>(cA.posBins.size());
  for (uint8_t b : cA.negBins) n[b] += 1.0 / static_cast<double>(cA.negBins.size());
  ChosenAtom a;
  a.candidate = &cA;
  for (int32 b = 0; b < 16; ++b) a.act[b] = static_cast<float>(0.5 * std::log((p[b] + kEps) / (n[b] + kEps)));
  return a;
}

// A cascade of the stored model's sizes for benchmarks: a rectangle
// feature of rectAtomsA atoms in 10 stages, a quad feature of 3 stages and a
// wave feature of 2, the candidates of each kind taken in turn from
// offsetA (again from the start when they run out), with plain
// activities and loose thresholds (every training positive passes, with a
// margin of 1).
Cascade LooseCascade(const std::vector<Candidate>& candA, int32 rectAtomsA, size_t offsetA, size_t posCountA) {
  Cascade out;
  std::vector<double> run(posCountA, 0.0);
  auto stage = [&](AtomKind kindA, int32 atomsA) {
    std::vector<size_t> ofKind;
    for (size_t k = 0; k < candA.size(); ++k) {
      if (candA[k].kind == kindA) ofKind.push_back(k);
    }
    Stage st;
    st.kind = kindA;
    for (int32 i = 0; i < atomsA && !ofKind.empty(); ++i) {
      const Candidate& c = candA[ofKind[(offsetA + static_cast<size_t>(i)) % ofKind.size()]];
      st.atoms.push_back(PlainAtom(c));
      float stored[16];
      for (int32 b = 0; b < 16; ++b) stored[b] = StoredActivity(st.atoms.back(), b);
      for (size_t j = 0; j < posCountA; ++j) run[j] += stored[c.posBins[j]];
    }
    double lowest = 0.0;
    for (size_t j = 0; j < posCountA; ++j) lowest = j == 0 ? run[j] : std::min(lowest, run[j]);
    st.rejThr = AsStored(static_cast<float>(lowest - 1.0));
    out.stages.push_back(st);
  };
  for (int32 k = 0; k < 10; ++k) stage(AtomKind::kRect, rectAtomsA / 10 + (k < rectAtomsA % 10 ? 1 : 0));
  for (int32 atoms : {10, 20, 30}) stage(AtomKind::kQuad, atoms);
  for (int32 atoms : {8, 16}) stage(AtomKind::kWave, atoms);
  out.posPassed = 1.0;
  return out;
}

// How far apart one atom alone keeps two sets of windows: the overlap
// sum_b sqrt(p_b n_b) of their bin histograms (smaller is better).
double Overlap(const Candidate& cA, Binner& binnerA, const std::vector<const Window*>& posA,
               const std::vector<const Window*>& negA) {
  double p[16] = {0}, n[16] = {0};
  for (const Window* w : posA) p[binnerA.bin(cA, w->patch)] += 1.0 / static_cast<double>(posA.size());
  for (const Window* w : negA) n[binnerA.bin(cA, w->patch)] += 1.0 / static_cast<double>(negA.size());
  double z = 0.0;
  for (int32 b = 0; b < 16; ++b) z += std::sqrt(p[b] * n[b]);
  return z;
}

// Boosting looks at every candidate on every window: the candidates are
// first screened on a sixth of the windows, and of each kind the best
// against the negatives, and (for a main class) the best against its
// turned faces, go on.
std::vector<Candidate> Screened(std::vector<Candidate> candA, Binner& binnerA, const WindowList& posA,
                                const WindowList& negA, const WindowList& turnedA) {
  std::vector<const Window*> pos, neg, turned;
  for (size_t i = 0; i < posA.size(); i += 6) pos.push_back(&posA[i]);
  for (size_t i = 0; i < negA.size(); i += 6) neg.push_back(&negA[i]);
  for (size_t i = 0; i < turnedA.size(); i += 6) turned.push_back(&turnedA[i]);
  std::vector<double> zNeg(candA.size()), zTurned(candA.size(), 0.0);
  for (size_t k = 0; k < candA.size(); ++k) {
    zNeg[k] = Overlap(candA[k], binnerA, pos, neg);
    if (!turned.empty()) zTurned[k] = Overlap(candA[k], binnerA, pos, turned);
  }
  std::vector<bool> keep(candA.size(), false);
  for (AtomKind kind : {AtomKind::kRect, AtomKind::kQuad, AtomKind::kWave}) {
    std::vector<size_t> ofKind;
    for (size_t k = 0; k < candA.size(); ++k) {
      if (candA[k].kind == kind) ofKind.push_back(k);
    }
    auto best = [&](const std::vector<double>& zA, size_t countA) {
      std::vector<size_t> order = ofKind;
      std::stable_sort(order.begin(), order.end(), [&](size_t aA, size_t bA) { return zA[aA] < zA[bA]; });
      for (size_t i = 0; i < std::min(countA, order.size()); ++i) keep[order[i]] = true;
    };
    best(zNeg, kScreenKeep);
    if (!turned.empty()) best(zTurned, kScreenKeep / 3);
  }
  std::vector<Candidate> out;
  for (size_t k = 0; k < candA.size(); ++k) {
    if (keep[k]) out.push_back(std::move(candA[k]));
  }
  return out;
}

// What one pose class trains: the pre cascade (with the benchmark's
// cascades) or the main cascade. A main class also learns to reject its
// faces turned away by turnedAwayA degrees or more (none when 0).
struct ClassJob {
  PoseClass pose;
  uint32_t seed;
  bool pre;
  double turnedAway;
  int32 benchCount;
  int32 nearMisses;  // faces a little off place or size a main class rejects with its turned ones
};

// How a finder is trained: its window, the positives of a pre and of a
// main class, the shared negatives and their seed, the jitter of the
// positives' eye midpoint, and the near misses of a main class.
struct FinderPlan {
  Geometry geometry;
  int32 prePositives;
  int32 mainPositives;
  int32 negatives;
  uint32_t negativeSeed;
  uint32_t classSeed;
  double shift;
  double scaleLo, scaleHi;
  int32 nearMisses;
  bool bench;
  int32 negativeParts;
};

ClassModel TrainClass(const Geometry& gA, const ClassJob& jA, const WindowList& negA, const egp_SpatialGraph& masterA,
                      int32 positivesA, const FinderPlan& planA) {
  const PoseClass& cA = jA.pose;
  std::mt19937 rng(jA.seed);
  const Node3 eyeMid{gA.eyeMidX, gA.eyeMidY, 0.0};
  WindowList pos;
  for (int32 i = 0; i < positivesA; ++i) RenderPositive(gA, rng, cA, eyeMid, planA.shift, planA.scaleLo, planA.scaleHi, pos);
  WindowList turned;
  if (jA.turnedAway > 0.0) {
    for (int32 i = 0; i < positivesA / 2; ++i) RenderTurnedAway(gA, rng, cA, eyeMid, jA.turnedAway, turned);
  }
  for (int32 i = 0; i < jA.nearMisses; ++i) RenderNearMiss(gA, rng, cA, eyeMid, turned);
  // The quantisers are fitted on a fifth of the windows.
  std::vector<Window*> pool;
  for (size_t i = 0; i < pos.size(); i += 5) pool.push_back(&pos[i]);
  for (size_t i = 0; i < negA.size(); i += 5) pool.push_back(const_cast<Window*>(&negA[i]));
  for (size_t i = 0; i < turned.size(); i += 5) pool.push_back(&turned[i]);
  std::vector<Candidate> cands = LayoutCandidates(gA, cA, masterA, pool);
  std::vector<Window*> weightPool;
  for (size_t i = 0; i < pool.size(); i += 8) weightPool.push_back(pool[i]);
  Binner binner(gA.win);
  for (Candidate& c : cands) {
    if (c.kind == AtomKind::kRect) FitRectWeight(c, binner, weightPool);
  }
  cands = Screened(std::move(cands), binner, pos, negA, turned);
  for (Candidate& c : cands) {
    c.posBins = BinsOf(c, binner, pos);
    c.negBins = BinsOf(c, binner, negA);
    const std::vector<uint8_t> more = BinsOf(c, binner, turned);
    c.negBins.insert(c.negBins.end(), more.begin(), more.end());
  }
  ClassModel m;
  const size_t negCount = negA.size() + turned.size();
  // The pre channels scan a grid of step 2 (trans dev 1), the main channels
  // every position around an accepted one.
  if (jA.pre) {
    const Cascade pre = Boost(cands, {{AtomKind::kRect, 2}, {AtomKind::kQuad, 3}, {AtomKind::kWave, 1}}, pos.size(),
                              negCount, 0.998);
    m.preText = CascadeText(gA.win, pre, ClassSpecs(cA, 1.0f));
    for (int32 i = 0; i < jA.benchCount; ++i) {
      const Cascade loose = LooseCascade(cands, i % 2 == 0 ? 400 : 799, static_cast<size_t>(i) * 97u, pos.size());
      m.benchTexts.push_back(CascadeText(gA.win, loose, ClassSpecs(cA, 1.0f)));
    }
    return m;
  }
  const Cascade main = Boost(cands,
                             {{AtomKind::kRect, 3}, {AtomKind::kRect, 6}, {AtomKind::kQuad, 6}, {AtomKind::kQuad, 10},
                              {AtomKind::kWave, 3}, {AtomKind::kWave, 5}},
                             pos.size(), negCount, 0.995, turned.size(), kLateStage);
  m.mainText = CascadeText(gA.win, main, ClassSpecs(cA, 1.0f));
  m.report.roll = cA.roll;
  m.report.pan = cA.pan;
  m.report.positives = positivesA;
  m.report.negatives = static_cast<int32>(negCount);
  m.report.positivesPassed = main.posPassed;
  m.report.negativesPassed = main.negPassed;
  int32 atoms = 0;
  for (const Stage& s : main.stages) atoms += static_cast<int32>(s.atoms.size());
  m.report.atoms = atoms;
  return m;
}

}  // namespace

std::string TrackerTrackingText(bool trackingA, int flowLevelsA) {
  TrackingParts parts;
  if (trackingA) {
    parts = TrackingPartsText(RefGraph(kCoarse, vlf_masterGraph()), flowLevelsA);
  }
  std::string s;
  s += Key("revisor =", RefText(parts.revisor));
  s += Key("flow =", RefText(parts.flow));
  s += Key("filter =", RefText(parts.filter));
  s += Key("graph sim thr =", trackingA ? RangeText(0.5f, 0.8f) : RangeText(0.0f, 0.0f));
  s += Key("detection interval =", trackingA ? RangeText(2.0f, 20.0f) : RangeText(0.0f, 0.0f));
  s += Key("revision interval =", trackingA ? RangeText(0.2f, 1.0f) : RangeText(0.0f, 0.0f));
  return s;
}

namespace {

// One finder's pre and main channel lists (and the benchmark's, when the
// plan asks for them).
struct FinderLists {
  std::string pre, main, bench;
};

FinderLists TrainFinder(const FinderPlan& planA, const egp_SpatialGraph& masterA, FinderTrainingReport* reportA) {
  const Geometry& g = planA.geometry;
  const Node3 eyeMid{g.eyeMidX, g.eyeMidY, 0.0};
  // The negatives are drawn in parts, each from its own seed, side by side.
  std::vector<WindowList> parts(static_cast<size_t>(planA.negativeParts));
  {
    std::vector<std::thread> threads;
    for (int32 k = 0; k < planA.negativeParts; ++k) {
      threads.emplace_back([&, k] {
        std::mt19937 negRng(planA.negativeSeed + static_cast<uint32_t>(k));
        const int32 count = planA.negatives / planA.negativeParts + (k < planA.negatives % planA.negativeParts ? 1 : 0);
        for (int32 i = 0; i < count; ++i) RenderNegative(g, negRng, eyeMid, parts[static_cast<size_t>(k)]);
      });
    }
    for (std::thread& t : threads) t.join();
  }
  WindowList negatives;
  for (WindowList& part : parts) {
    for (Window& w : part) {
      negatives.push_back(std::move(w));
      // The patch points into its own tables, which the move carried along.
      negatives.back().patch.integralImages(negatives.back().image, negatives.back().sum, negatives.back().sqr);
    }
  }
  // The pre channels: roll -30, 0 and +30 and pan +25, each accepting 15
  // degrees of roll. The main channels are narrower: rolls 10 degrees apart
  // accepting 5 (and pan +25 at the rolls the pan pre channel covers), so
  // that the roll refinement's five evaluations, 0.4 roll devs apart, land
  // within a degree of any roll; each pre channel selects the main channels
  // whose roll it covers.
  std::vector<ClassJob> jobs;
  uint32_t seed = planA.classSeed;
  // 14 benchmark cascades over the four pre classes.
  const PoseClass preClasses[] = {{-30.0f, 0.0f, 15.0f, 15.0f},
                                  {0.0f, 0.0f, 15.0f, 15.0f},
                                  {30.0f, 0.0f, 15.0f, 15.0f},
                                  {0.0f, 25.0f, 15.0f, 15.0f}};
  const int32 benchCounts[] = {4, 4, 3, 3};
  for (int32 k = 0; k < 4; ++k) jobs.push_back({preClasses[k], seed++, true, 0.0, planA.bench ? benchCounts[k] : 0, 0});
  for (float roll : {-40.0f, -30.0f, -20.0f, -10.0f, 0.0f, 10.0f, 20.0f, 30.0f, 40.0f}) {
    jobs.push_back({{roll, 0.0f, kMainRollDev, 15.0f}, seed++, false, kTurnedAway, 0, planA.nearMisses});
  }
  for (float roll : {-10.0f, 0.0f, 10.0f}) {
    jobs.push_back({{roll, 25.0f, kMainRollDev, 15.0f}, seed++, false, kTurnedAway, 0, planA.nearMisses});
  }
  // The classes train apart from each other (each from its own seed), so
  // they run side by side; the output does not depend on the order.
  std::vector<ClassModel> models(jobs.size());
  const size_t workers = std::max<size_t>(1, std::min<size_t>(4, std::thread::hardware_concurrency()));
  std::vector<std::thread> threads;
  for (size_t w = 0; w < workers; ++w) {
    threads.emplace_back([&, w] {
      for (size_t j = w; j < jobs.size(); j += workers) {
        models[j] = TrainClass(g, jobs[j], negatives, masterA, jobs[j].pre ? planA.prePositives : planA.mainPositives,
                               planA);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  FinderLists out;
  for (const ClassModel& m : models) {
    if (!m.preText.empty()) out.pre += RefText(m.preText);
    if (!m.mainText.empty()) out.main += RefText(m.mainText);
    for (const std::string& b : m.benchTexts) out.bench += RefText(b);
    if (reportA != nullptr && !m.mainText.empty()) reportA->classes.push_back(m.report);
  }
  return out;
}

}  // namespace

FinderTexts BuildFinderTexts(FinderTrainingReport* reportA) {
  const egp_SpatialGraph master = vlf_masterGraph();
  // The graph builds its node index on the first lookup, even a const one:
  // build it here, so that the workers only read the shared graph.
  (void)master.node(0);
  const FinderPlan coarse{kCoarse, kPrePositives, kMainPositives, kNegatives, 4601u, 4610u, 1.0, 0.95, 1.05, 0, true, 1};
  const FinderLists embedded = TrainFinder(coarse, master, reportA);
  FinderTexts out;
  const std::string detector = DetectorText(kCoarse, embedded.pre, embedded.main, master);
  out.embedded = ModuleText(TrackerText(detector, false));
  out.tracking = ModuleText(TrackerText(detector, true));
  out.benchmark = ModuleText(TrackerText(DetectorText(kCoarse, embedded.pre, embedded.bench, master), false));
  return out;
}

std::string BuildFineFinderText() {
  const egp_SpatialGraph master = vlf_masterGraph();
  (void)master.node(0);  // the node index, built before the workers share the graph
  const FinderPlan fine{kFine, kFinePrePositives, kFineMainPositives, kFineNegatives, 5601u, 5610u, 1.0, 0.97, 1.03,
                        kFineNearMisses, false, 4};
  const FinderLists lists = TrainFinder(fine, master, nullptr);
  return ModuleText(TrackerText(DetectorText(kFine, lists.pre, lists.main, master), false));
}

}  // namespace facemodels
