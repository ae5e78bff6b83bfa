/*
 * Trains a landmark detector on rendered faces and returns it as three modules, in text and binary
 * form. BuildLandmarkerModels renders the frames once; for each feature node, nodeWindows cuts
 * patches, NodeTrainer boosts atoms on them and compactFeature turns the stages into library
 * objects. The library is fed composed text: every object built that way goes through readText,
 * and larger texts embed the text of smaller objects. Training windows point into the frames and
 * chosen atoms point into the trainer, so both must stay alive and unmoved until the stages have
 * been written. Random draws come from fixed seeds, so the order of the draws is part of the
 * result.
 */
#include "Kernel/common/models/landmarkermodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/compactquaddata.h"
#include "Kernel/common/src/LearnedFeature/compactrectdata.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/compactwavedata.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"
#include "Kernel/common/src/LearnedFeature/sequence.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

// ---------------------------------------------------------------------------
// Layout of the model.

constexpr int32 kPatch = 32;           // window of every staged feature
constexpr float kShapeJitter = 0.02f;  // the renderer's jitter the faces are trained with (eye distances)
// Floor of the variance in training and in the written features alike. Both must use the same
// value, or the bins learned here would differ from those computed from the stored record.
constexpr float kMinVariance = 0.01f;

// Training faces, rendered at the window's scale.
constexpr int32 kTrainFaces = 240;
// The squared integral of a full frame must fit in 32 bits: 112 * 112 * 255 * 255 = 815,673,600,
// well below 4,294,967,296. A much larger frame would need that checked again.
constexpr int32 kTrainSize = 112;
// An upper bound, since nodeWindows drops a window that would leave the frame.
constexpr int32 kNegativesPerFace = 4;

// Atoms per stage of the three members of each cascade.
constexpr int32 kRectAtoms = 8;
// The quad member has two stages, the rect and wave members one each.
constexpr int32 kQuadAtoms[2] = {8, 14};
constexpr int32 kWaveAtoms = 10;
// Waves use a grid of 6 x 6 cells, so a cell can be at most 32 / 6 = 5 pixels wide inside the
// patch.
constexpr int32 kWaveCols = 6;
// Candidates per kind and node.
constexpr int32 kRectCandidates = 80;
// The candidate numbers count attempts: a shape the record refuses is skipped and not replaced, so
// fewer may be left to choose from.
constexpr int32 kQuadCandidates = 120;
constexpr int32 kWaveCandidates = 60;

// Layer settings.
constexpr int32 kScan = 14;
// The layer settings go into the layer's text alone; the training here does not read them, so
// changing one does not alter the learned atoms, though it can alter the calibration scores.
constexpr float kStageBase = 0.1f;
constexpr float kInputStdDev = 8.0f;
constexpr float kInputActivity = 1.0f;
constexpr float kPrecision = 8.0f;

// Calibration frames.
constexpr int32 kCalibFrames = 36;

const char* const kSig = "LandmarkerModels BuildLandmarkerModels()";

// One entry of the table that LandmarkerIdAssocText turns into the detector's association of names
// and ids. The table lists the same 34 ids as LandmarkerTopologyIds, and a node added to one
// belongs in the other too.
struct NodeName {
  int32 id;
  const char* name;
};

// Sides as seen in the image: node 0 lies on the image's left.
const NodeName kNames[] = {
    {0, "Eye/Left/Center"},     {1, "Eye/Right/Center"},
    {2, "Brow/Left/Outer"},     {3, "Brow/Left/Inner"},
    {4, "Brow/Right/Inner"},    {5, "Brow/Right/Outer"},
    {6, "Nose/Root"},           {9, "Nose/Tip"},
    {10, "Mouth/Upper_lip"},    {11, "Mouth/Lower_lip"},
    {12, "Mouth/Left/Corner"},  {13, "Mouth/Right/Corner"},
    {43, "Nose/Right/Nostril"}, {44, "Nose/Left/Nostril"},
    {45, "Mouth/Center"},       {200, "Nose/Base"},
    {220, "Eye/Left/Top"},      {221, "Eye/Left/Inner_corner"},
    {222, "Eye/Left/Bottom"},   {223, "Eye/Left/Outer_corner"},
    {224, "Eye/Right/Top"},     {225, "Eye/Right/Outer_corner"},
    {226, "Eye/Right/Bottom"},  {227, "Eye/Right/Inner_corner"},
    {240, "Ear/Left"},          {241, "Ear/Right"},
    {300, "Brow/Left/Top"},     {302, "Brow/Right/Top"},
    {304, "Eye/Left/Lid"},      {305, "Eye/Right/Lid"},
    {312, "Forehead/Center"},   {314, "Chin/Center"},
    {315, "Jaw/Left"},          {316, "Jaw/Right"},
};

// ---------------------------------------------------------------------------
// Deterministic random numbers: our own uniform from a fixed generator.

class Random {
 public:
  explicit Random(uint32 seedA) : gen_(seedA) {}
  // Keeps the upper 24 of 32 bits and divides by 2^24, giving values from 0 up to but not
  // including 1. The C++ standard fixes the output of mt19937 but not that of its distributions,
  // so doing the scaling here gives the same sequence with every standard library.
  double uniform() { return static_cast<double>(gen_() >> 8) * (1.0 / 16777216.0); }
  double uniform(double loA, double hiA) { return loA + (hiA - loA) * uniform(); }
  // An integer from 0 to nA - 1; nA must be positive, as it is also the divisor of the remainder.
  int32 below(int32 nA) { return static_cast<int32>(uniform() * nA) % nA; }

 private:
  std::mt19937 gen_;
};

// ---------------------------------------------------------------------------
// Stored forms through the library.

template <class Stored>
std::string textOf(const Stored& objectA) {
  esm_OutMemStream out(esm_IO_ASCII);
  objectA.write(out);
  out.sync();
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

// The string is built from pointer and length, so zero bytes inside the binary form are kept.
std::string binaryOf(const ebs_Object& objectA) {
  esm_OutMemStream out(esm_IO_OLD_BINARY1);
  objectA.write(out);
  out.sync();
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

// Reads the object of any class from composed text; the library's reader
// and its integrity checks judge it.
ebs_ObjectPtr readText(const std::string& textA) {
  // The length takes in the terminating zero that c_str() guarantees, so the reader sees the end
  // of the text as a zero byte.
  esm_InMemStream in(textA.c_str(), static_cast<int64>(textA.size() + 1), esm_IO_ASCII);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  if (object.isNull()) throw ert_Error("%s:\ncomposed text read to nothing", kSig);
  return object;
}

// Text of a reference to the object, the form used for object fields in the composed texts.
// kNullRef is what such a field gets when it stays empty.
std::string refText(const ebs_Object& objectA) {
  ebs_ObjectRef ref;
  ref.assign(objectA);
  return textOf(ref);
}

const char* const kNullRef = "ebs_ObjectRef to NULL";

std::string floats(const std::vector<float>& valuesA) {
  ebs_FloatArr arr;
  arr.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) arr[static_cast<int32>(i)] = valuesA[i];
  return textOf(arr);
}

// Composed by hand from the values: the quad stages give "ebs_ShortArr size = 2 ( 8, 14 )".
std::string shorts(const std::vector<int32>& valuesA) {
  std::string s = "ebs_ShortArr size = " + std::to_string(valuesA.size()) + " ( ";
  for (size_t i = 0; i < valuesA.size(); ++i) s += (i ? ", " : "") + std::to_string(valuesA[i]);
  return s + " )";
}

// Nine significant digits are enough to bring back a 32-bit float exactly. For example 1 / (32 *
// 32) is written as 0.0009765625.
std::string number(double vA) {
  char buf[64];
  snprintf(buf, sizeof(buf), "%.9g", vA);
  return buf;
}

// The pose range every landmarker feature covers.
std::string specsText() {
  return "vlf_Specs 1.00\n tilt = 0\n pan = 0\n roll = 0\n tilt dev = 90\n pan dev = 30\n roll dev = 10\n"
         " trans dev = 0.5\n scale dev = 1.2\n";
}

// ---------------------------------------------------------------------------
// Training windows: integral images of rendered faces.

struct Frame {
  int32 width = 0;
  int32 height = 0;
  std::vector<uint32> sum;  // (width + 1) x (height + 1), zero first row and column
  // Squared grey values in the same layout as sum, so one offset and stride serve both tables.
  std::vector<uint32> sqr;
  FaceTruth truth;
};

// Each entry is the running sum of its row plus the entry above, so it covers the pixels above and
// to the left of it. A first row of 10, 20 gives 0, 10, 30 in the table's second row. The zero
// border lets boxSum work at the image edge without a special case.
Frame integralFrame(const RenderedFace& faceA) {
  Frame f;
  f.width = faceA.width;
  f.height = faceA.height;
  const int32 stride = f.width + 1;
  f.sum.assign(static_cast<size_t>(stride) * (f.height + 1), 0u);
  f.sqr.assign(f.sum.size(), 0u);
  for (int32 y = 0; y < f.height; ++y) {
    uint32 rowSum = 0, rowSqr = 0;
    for (int32 x = 0; x < f.width; ++x) {
      const uint32 v = faceA.gray[static_cast<size_t>(y) * f.width + x];
      rowSum += v;
      rowSqr += v * v;
      const size_t at = static_cast<size_t>(y + 1) * stride + x + 1;
      f.sum[at] = f.sum[at - stride] + rowSum;
      f.sqr[at] = f.sqr[at - stride] + rowSqr;
    }
  }
  f.truth = faceA.truth;
  return f;
}

// A patch of kPatch x kPatch pixels in a frame, labelled as lying on the node or beside it. The
// frame is not owned: the vector of frames must neither grow nor be destroyed while windows exist.
struct Window {
  const Frame* frame;
  int32 x;  // top-left corner
  int32 y;
  bool positive;
  // Points at the table entry of the window's corner, so the atoms can use coordinates from 0 to
  // kPatch. Rows are width + 1 entries apart, not width.
  const uint32* sum() const { return frame->sum.data() + static_cast<size_t>(y) * (frame->width + 1) + x; }
  const uint32* sqr() const { return frame->sqr.data() + static_cast<size_t>(y) * (frame->width + 1) + x; }
  int32 stride() const { return frame->width + 1; }
};

// Sum over the pixels from x0A, y0A up to but not including x1A, y1A. The unsigned steps may wrap
// on the way, but the result is right as long as the box's own sum fits in 32 bits.
uint32 boxSum(const uint32* tA, int32 strideA, int32 x0A, int32 y0A, int32 x1A, int32 y1A) {
  return tA[static_cast<size_t>(y1A) * strideA + x1A] - tA[static_cast<size_t>(y0A) * strideA + x1A] -
         tA[static_cast<size_t>(y1A) * strideA + x0A] + tA[static_cast<size_t>(y0A) * strideA + x0A];
}

// The bin of a quad or wave value under the record's quantiser: the value
// as the features compute it, the bin the features' search finds.
int32 quantisedBin(float valueA, float offsetA, float weightA, const uint8* thrA) {
  // The bin is the number of the 15 thresholds that the rounded value reaches, hence 0 to 15. With
  // thresholds 10, 20, 30 and larger ones above, a scaled value of 24.6 rounds to 25 and lands in
  // bin 2. The sum and product are taken in float before widening, so moving the cast could change
  // a value near a threshold.
  const double scaled = static_cast<double>((offsetA + valueA) * weightA);
  const double r = std::nearbyint(scaled);
  // Written as a negated test so that NaN fails it too; converting NaN or a number outside the
  // int32 range would be undefined.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
  const int32 q = static_cast<int32>(r);
  int32 bin = 0;
  for (int32 i = 0; i < 15; ++i) bin += q >= thrA[i] ? 1 : 0;
  return bin;
}

// Weighted sum over the 25 corners of a 4 x 4 grid of cells, divided by a measure of the contrast
// inside the grid. Scaling the grey values by a gain scales both parts alike and leaves the
// quotient unchanged.
float quadValue(const vlf_CompactQuadData& atomA, const Window& wA) {
  const int32 stride = wA.stride();
  const uint32* s = wA.sum();
  const uint32* q = wA.sqr();
  const int32 x = atomA.xE, y = atomA.yE, w = atomA.wE, h = atomA.hE;
  const float n = static_cast<float>(16 * w * h);
  const float sum = static_cast<float>(boxSum(s, stride, x, y, x + 4 * w, y + 4 * h));
  const float sq = static_cast<float>(boxSum(q, stride, x, y, x + 4 * w, y + 4 * h));
  // d is n squared times the variance, which avoids a division. For cells of 2 x 2 pixels n is 64,
  // so the floor t is 64 * 64 * 0.01 = 40.96. A grid at or below it counts as flat and gives 0,
  // which also keeps the square root below away from zero.
  const float d = sq * n - sum * sum;
  const float t = n * n * kMinVariance;
  if (!(d > t)) return 0.0f;
  int32 v = 0;
  for (int32 r = 0; r < 5; ++r) {
    for (int32 c = 0; c < 5; ++c) {
      v += atomA.cornerWeightArrE[5 * r + c] *
           static_cast<int32>(s[static_cast<size_t>(y + r * h) * stride + x + c * w]);
    }
  }
  return static_cast<float>(static_cast<double>(static_cast<float>(v)) / std::sqrt(static_cast<double>(d)));
}

float waveValue(const vlf_CompactWaveData& atomA, const Window& wA) {
  return atomA.energy(wA.sum(), wA.sqr(), wA.stride(), kWaveCols, kMinVariance,
                      1.0f / static_cast<float>(kWaveCols * kWaveCols));
}

// The contrast scale comes from the whole patch, not from the atom's own box, so one number per
// window serves all rect atoms. makeRects computes it once for that reason.
int32 rectScale(const Window& wA) {
  const float invArea = 1.0f / static_cast<float>(kPatch * kPatch);
  const float s = static_cast<float>(boxSum(wA.sum(), wA.stride(), 0, 0, kPatch, kPatch));
  const float ss = static_cast<float>(boxSum(wA.sqr(), wA.stride(), 0, 0, kPatch, kPatch));
  const float mean = s * invArea;
  float var = ss * invArea - mean * mean;
  // NaN compares false with everything, so it needs its own test to end up at the floor.
  if (var < kMinVariance || std::isnan(var)) var = kMinVariance;
  return vlf_CompactRectFeature::scaleOfVariance(var);
}

// The product is formed in unsigned arithmetic, where overflow wraps by definition, and then read
// as a signed number whose top byte is the bin. Bin 8 thus covers 134,217,728 to 150,994,943, a
// span of 2^24. Results outside 0 to 15 are clamped to the end bins.
int32 rectBin(const vlf_CompactRectData& atomA, const Window& wA, int32 scaleA) {
  const uint32 q = static_cast<uint32>(vlf_rectResponse(atomA, reinterpret_cast<const int32*>(wA.sum()), wA.stride())) *
                       static_cast<uint32>(scaleA) +
                   static_cast<uint32>(atomA.argOffsetE);
  const int32 bin = static_cast<int32>(q) >> 24;
  return bin < 0 ? 0 : (bin > 15 ? 15 : bin);
}

// The value at quantile pA of valuesA (sorted copy).
float quantile(std::vector<float> valuesA, double pA) {
  // Takes the element at the floored index without interpolating, so small samples return a plain
  // member: with 36 values, 0.99 * 35 = 34.65 gives index 34, the second highest. An empty list
  // gives 0.
  if (valuesA.empty()) return 0.0f;
  std::sort(valuesA.begin(), valuesA.end());
  const double at = pA * static_cast<double>(valuesA.size() - 1);
  return valuesA[static_cast<size_t>(std::floor(at))];
}

// Quantiser of a quad or wave candidate: the range of the middle 99 % of
// its values, thresholds at the 16-quantiles.
void quantiserFor(const std::vector<float>& valuesA, float& minA, float& maxA, ebs_FloatArr& thrA) {
  // Needs at least one value, because the index is worked out from size() - 1.
  std::vector<float> sorted(valuesA);
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double pA) { return sorted[static_cast<size_t>(pA * static_cast<double>(sorted.size() - 1))]; };
  minA = at(0.005);
  maxA = at(0.995);
  // When the values are all alike the range would be empty; widening it keeps the quantiser's
  // range above zero.
  if (!(maxA > minA)) maxA = minA + 1e-3f;
  thrA.size(15);
  // The thresholds rise from the 1/16 to the 15/16 quantile and are clipped to the range, so they
  // come out in ascending order, though neighbours may be equal. The eighth one is the median.
  for (int32 i = 0; i < 15; ++i) thrA[i] = std::min(maxA, std::max(minA, at((i + 1) / 16.0)));
}

// ---------------------------------------------------------------------------
// Real boosting over candidate atoms whose bins are known for every window.

struct Candidate {
  // Tells which of the three records is filled; the other two hold nothing of use. The numbers are
  // the ones passed to NodeTrainer::stage.
  int32 kind;  // 0 rect, 1 quad, 2 wave
  vlf_CompactRectData rect;
  vlf_CompactQuadData quad;
  vlf_CompactWaveData wave;
  // Bins from 0 to 15, in the order of the trainer's windows.
  std::vector<uint8> bins;  // per training window
};

struct Chosen {
  // Points into the trainer's candidate list. It stays valid while the trainer lives and no
  // further candidates are added.
  const Candidate* candidate;
  std::vector<float> act;  // 16 activities
};

struct Stage {
  std::vector<Chosen> atoms;
  // A window whose running score falls below this value leaves the cascade at this stage.
  float rejThr = 0.0f;
  // Share of all training negatives still alive after this stage. It is cumulative over the stages
  // trained so far, not the rate of this stage alone.
  float fpr = 0.0f;
};

// Boosts the atoms of one node's cascade. Call makeCandidates once, then stage in the order in
// which the members will run: weights, running scores and the alive marks carry over from one
// stage to the next and from one kind to the next.
class NodeTrainer {
 public:
  NodeTrainer(std::vector<Window> windowsA, uint32 seedA) : windows_(std::move(windowsA)), random_(seedA) {
    const size_t n = windows_.size();
    weights_.assign(n, 0.0);
    running_.assign(n, 0.0f);
    alive_.assign(n, true);
    double pos = 0, neg = 0;
    for (const Window& w : windows_) (w.positive ? pos : neg) += 1.0;
    // Each class starts with half of the total weight, whatever its size. With 240 positives and
    // 960 negatives a positive gets about 0.0021 and a negative about 0.0005, so the more numerous
    // negatives do not dominate the first choice.
    for (size_t i = 0; i < n; ++i) weights_[i] = windows_[i].positive ? 0.5 / pos : 0.5 / neg;
  }

  // The three kinds draw from the same generator, so changing the order or the number of draws in
  // one changes the candidates of those after it.
  void makeCandidates() {
    makeRects();
    makeQuads();
    makeWaves();
  }

  // One stage of atoms of a kind; the threshold passes >= 99.5 % of the
  // positives that reached the stage.
  Stage stage(int32 kindA, int32 atomsA) {
    Stage s;
    for (int32 k = 0; k < atomsA; ++k) s.atoms.push_back(bestAtom(kindA));
    std::vector<float> pos;
    for (size_t i = 0; i < windows_.size(); ++i) {
      if (windows_[i].positive && alive_[i]) pos.push_back(running_[i]);
    }
    // With at most 240 positives, 0.004 * 239 = 0.956 floors to index 0. The threshold then lies
    // 0.001 below the lowest positive score, and no training positive is lost. With larger sets
    // the index would rise and some positives would be given up.
    s.rejThr = quantile(pos, 0.004) - 1e-3f;
    double negAlive = 0, negAll = 0;
    for (size_t i = 0; i < windows_.size(); ++i) {
      // A rejected window stays rejected, even if later atoms would lift its score above a later
      // threshold. It still takes part in the choice of atoms, as bestAtom goes over all windows.
      if (alive_[i] && running_[i] < s.rejThr) alive_[i] = false;
      if (!windows_[i].positive) {
        negAll += 1;
        negAlive += alive_[i] ? 1 : 0;
      }
    }
    s.fpr = negAll > 0 ? static_cast<float>(negAlive / negAll) : 0.0f;
    return s;
  }

 private:
  // Picks the candidate of the kind with the smallest sum over the bins of sqrt(p * n), where p
  // and n are the weights of positives and negatives in a bin. The sum is 0 when no bin holds both
  // classes and 0.5 when two equally heavy classes share one bin. Ties go to the earlier
  // candidate, and one candidate may be chosen more than once.
  Chosen bestAtom(int32 kindA) {
    // Bounds the activity of a bin that holds one class alone: p = 0.5 and n = 0 give 0.5 *
    // ln(0.5001 / 0.0001), about 4.26, instead of infinity. An empty bin gets 0.
    const double eps = 1e-4;
    const Candidate* best = nullptr;
    double bestZ = 1e30;
    for (const Candidate& c : candidates_) {
      if (c.kind != kindA) continue;
      double p[16] = {0}, n[16] = {0};
      for (size_t i = 0; i < windows_.size(); ++i) (windows_[i].positive ? p : n)[c.bins[i]] += weights_[i];
      double z = 0;
      for (int32 b = 0; b < 16; ++b) z += std::sqrt(p[b] * n[b]);
      if (z < bestZ) {
        bestZ = z;
        best = &c;
      }
    }
    if (best == nullptr) throw ert_Error("%s:\nno candidate atom", kSig);
    double p[16] = {0}, n[16] = {0};
    for (size_t i = 0; i < windows_.size(); ++i) (windows_[i].positive ? p : n)[best->bins[i]] += weights_[i];
    Chosen chosen;
    chosen.candidate = best;
    chosen.act.resize(16);
    for (int32 b = 0; b < 16; ++b) {
      chosen.act[b] = static_cast<float>(0.5 * std::log((p[b] + eps) / (n[b] + eps)));
    }
    // The activities as the record stores them (byte codes and a shift).
    ebs_FloatArr act;
    act.size(16);
    for (int32 b = 0; b < 16; ++b) act[b] = chosen.act[b];
    // A quad record serves as encoder here whatever the kind. A code of 32 with a shift of 10
    // stands for 32 * 2^(10 - 16) = 0.5. Boosting goes on with the rounded values, so later atoms
    // and the rejection thresholds already take the rounding into account.
    vlf_CompactQuadData codes;
    codes.actArr(act);
    for (int32 b = 0; b < 16; ++b) {
      chosen.act[b] = static_cast<float>(static_cast<double>(codes.actArrE[b]) * std::ldexp(1.0, codes.actShiftE - 16));
    }
    double total = 0;
    for (size_t i = 0; i < windows_.size(); ++i) {
      const float h = chosen.act[best->bins[i]];
      running_[i] += h;
      // Windows the atom scores correctly lose weight and the others gain. With h = 0.5 a positive
      // is multiplied by about 0.61 and a negative by about 1.65.
      weights_[i] *= std::exp(windows_[i].positive ? -h : h);
      total += weights_[i];
    }
    // Brings the sum back to 1, so that eps keeps the same relative size from atom to atom.
    for (double& w : weights_) w /= total;
    return chosen;
  }

  // A quad or wave candidate: its quantiser from the values on every
  // window, the bins of those values, and the candidate kept.
  template <class Record, class Value>
  void quantise(Candidate& cA, Record& recordA, Value valueA) {
    // recordA must be the record inside cA, since moving cA into the list at the end takes the
    // record along. The order is fixed: raw values first, then thrArr, which sets the offset,
    // weight and thresholds, and the bins last because they read those fields.
    std::vector<float> values(windows_.size());
    for (size_t i = 0; i < windows_.size(); ++i) values[i] = valueA(windows_[i]);
    float lo = 0, hi = 0;
    ebs_FloatArr thr;
    quantiserFor(values, lo, hi, thr);
    recordA.thrArr(lo, hi, thr);
    cA.bins.resize(windows_.size());
    for (size_t i = 0; i < windows_.size(); ++i) {
      cA.bins[i] = static_cast<uint8>(quantisedBin(values[i], recordA.argOffsetE, recordA.argWeightE, recordA.thrArrE));
    }
    candidates_.push_back(std::move(cA));
  }

  void makeRects() {
    std::vector<int32> scales(windows_.size());
    for (size_t i = 0; i < windows_.size(); ++i) scales[i] = rectScale(windows_[i]);
    for (int32 k = 0; k < kRectCandidates; ++k) {
      Candidate c;
      c.kind = 0;
      const int32 type = random_.below(vlf_CompactRectData::kTypes);
      const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(type);
      // Limits the pattern to half the patch in each direction. With two columns w is 1 to 8, so
      // the pattern is at most 16 pixels wide, and x is then drawn so that it ends inside the
      // patch.
      const int32 w = 1 + random_.below(std::max(1, kPatch / p.cols / 2));
      const int32 h = 1 + random_.below(std::max(1, kPatch / p.rows / 2));
      const int32 x = random_.below(kPatch - p.cols * w + 1);
      const int32 y = random_.below(kPatch - p.rows * h + 1);
      if (!c.rect.create(kPatch, kPatch, static_cast<uint8>(x), static_cast<uint8>(y), static_cast<uint8>(w),
                         static_cast<uint8>(h), static_cast<uint8>(type))) {
        continue;
      }
      // The normalised response m / sigma of each window at unit weight,
      // then a weight spreading its middle 98 % over the bins around 8.
      c.rect.setWgtOffs(1.0f, 0.0f);
      std::vector<float> z(windows_.size());
      for (size_t i = 0; i < windows_.size(); ++i) {
        const int32 r =
            vlf_rectResponse(c.rect, reinterpret_cast<const int32*>(windows_[i].sum()), windows_[i].stride());
        // 2^28 is sixteen bins of 2^24 as rectBin counts them, so z = 1 corresponds to sixteen
        // bins at unit weight.
        z[i] = static_cast<float>(static_cast<double>(r) * scales[i] / 268435456.0);
      }
      const float lo = quantile(z, 0.01), hi = quantile(z, 0.99);
      const float span = std::max(std::fabs(lo), std::fabs(hi));
      // An atom with no response on the middle of the windows separates nothing, and its span of 0
      // would be a divisor below.
      if (!(span > 0.0f)) continue;
      // A response of span gives 16 * span * 7.5 / (16 * span) = 7.5 bins. Around the offset of 8
      // the range from -span to span therefore covers 0.5 to 15.5, just inside the 16 bins.
      c.rect.setWgtOffs(7.5f / (16.0f * span), 8.0f);
      c.bins.resize(windows_.size());
      for (size_t i = 0; i < windows_.size(); ++i)
        c.bins[i] = static_cast<uint8>(rectBin(c.rect, windows_[i], scales[i]));
      candidates_.push_back(std::move(c));
    }
  }

  // Sign grids of the quad atoms: halves, bands, centre against surround,
  // quadrants, single rows and columns.
  static std::vector<uint16> quadSigns() {
    std::vector<uint16> signs;
    auto make = [&](auto predA) {
      uint16 sig = 0;
      for (int32 r = 0; r < 4; ++r) {
        for (int32 c = 0; c < 4; ++c) {
          // Cell (r, c) is bit 4 * r + c. The left half sets the two low bits of every row, giving
          // 0x3333; the top half gives 0x00FF.
          if (predA(r, c)) sig = static_cast<uint16>(sig | (1u << (4 * r + c)));
        }
      }
      signs.push_back(sig);
    };
    make([](int32, int32 cA) { return cA < 2; });
    make([](int32 rA, int32) { return rA < 2; });
    make([](int32 rA, int32 cA) { return (rA < 2) == (cA < 2); });
    make([](int32 rA, int32 cA) { return rA >= 1 && rA <= 2 && cA >= 1 && cA <= 2; });
    make([](int32 rA, int32) { return rA == 1 || rA == 2; });
    make([](int32, int32 cA) { return cA == 1 || cA == 2; });
    make([](int32 rA, int32) { return rA == 0; });
    make([](int32 rA, int32) { return rA == 3; });
    make([](int32, int32 cA) { return cA == 0; });
    make([](int32, int32 cA) { return cA == 3; });
    make([](int32 rA, int32 cA) { return rA > cA; });
    make([](int32 rA, int32 cA) { return rA + cA < 3; });
    return signs;
  }

  void makeQuads() {
    static const std::vector<uint16> signs = quadSigns();
    for (int32 k = 0; k < kQuadCandidates; ++k) {
      Candidate c;
      c.kind = 1;
      const int32 w = 1 + random_.below(kPatch / 4);
      // The cell height differs from the width by at most one pixel and is held to 1 to 8. At 8
      // the grid fills the patch, and the only position left is 0.
      const int32 h = std::max(1, std::min(kPatch / 4, w + random_.below(3) - 1));
      const int32 x = random_.below(kPatch - 4 * w + 1);
      const int32 y = random_.below(kPatch - 4 * h + 1);
      const uint16 sig = signs[static_cast<size_t>(random_.below(static_cast<int32>(signs.size())))];
      if (!c.quad.create(kPatch, kPatch, static_cast<uint8>(x), static_cast<uint8>(y), static_cast<uint8>(w),
                         static_cast<uint8>(h), sig)) {
        continue;
      }
      quantise(c, c.quad, [&c](const Window& wA) { return quadValue(c.quad, wA); });
    }
  }

  void makeWaves() {
    const float kPi = 3.14159265f;
    const float ks[] = {kPi / 3, kPi / 2, 2 * kPi / 3};
    for (int32 k = 0; k < kWaveCandidates; ++k) {
      Candidate c;
      c.kind = 2;
      // Cells are squares of 2 to 5 pixels, so the grid spans 12 to 30 pixels of the patch.
      const int32 w = 2 + random_.below(kPatch / kWaveCols - 1);
      const int32 h = w;
      const int32 x = random_.below(kPatch - kWaveCols * w + 1);
      const int32 y = random_.below(kPatch - kWaveCols * h + 1);
      const float wave = ks[random_.below(3)];
      // One of 0, 45, 90 or 135 degrees; a further half turn is not drawn.
      const float angle = static_cast<float>(random_.below(4)) * kPi / 4;
      // The record may refuse a shape by returning false or by throwing. Both mean that this
      // attempt is skipped, not that the training fails.
      try {
        if (!c.wave.create(kPatch, kPatch, x, y, w, h, kWaveCols, wave, angle, 2.0f)) continue;
      } catch (const ert_Error&) {
        continue;
      }
      if (!c.wave.windowInTable(kWaveCols)) continue;
      quantise(c, c.wave, [&c](const Window& wA) { return waveValue(c.wave, wA); });
    }
  }

  // weights_, running_, alive_ and the bins of each candidate share the index of this list, so it
  // must not be reordered or resized after construction.
  std::vector<Window> windows_;
  Random random_;
  std::vector<double> weights_;
  // Sum of the activities of the atoms chosen so far, over all stages and kinds; the rejection
  // thresholds are set on this score.
  std::vector<float> running_;
  std::vector<bool> alive_;
  // Chosen atoms point into this vector, so it must not grow once the first stage has been
  // trained.
  std::vector<Candidate> candidates_;
};

ebs_FloatArr floatArr(const std::vector<float>& valuesA) {
  ebs_FloatArr arr;
  arr.size(static_cast<int32>(valuesA.size()));
  for (size_t i = 0; i < valuesA.size(); ++i) arr[static_cast<int32>(i)] = valuesA[i];
  return arr;
}

// The text of a staged feature: its leading fields composed here, the
// atoms in their records' own text.
template <class Record>
std::string atomsText(const std::vector<Stage>& stagesA, Record Candidate::*memberA) {
  std::string text;
  for (const Stage& s : stagesA) {
    for (const Chosen& c : s.atoms) {
      // Works on a copy, because a candidate chosen twice carries different activities each time.
      // The atoms follow one another without a mark between stages; the stage size array in the
      // feature's text tells where a stage ends.
      Record atom = c.candidate->*memberA;
      atom.actArr(floatArr(c.act));
      esm_OutMemStream out(esm_IO_ASCII);
      atom.write(out);
      out.sync();
      text += std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size())) + "\n";
    }
  }
  return text;
}

// The order matches the names array in compactFeature, which is indexed by the enumerator.
enum class FeatureKind { kRect, kQuad, kWave };

// A compact feature of the stages: its class line and leading fields
// composed here, the atoms in their records' own text, read by the library.
ebs_ObjectPtr compactFeature(FeatureKind kindA, const std::vector<Stage>& stagesA) {
  // One entry per stage in each of the three lists. kindA has to agree with the kind of the atoms
  // in the stages, since it selects both the class name and the record that is written.
  std::vector<int32> sizes;
  std::vector<float> rej, fpr;
  for (const Stage& s : stagesA) {
    sizes.push_back(static_cast<int32>(s.atoms.size()));
    rej.push_back(s.rejThr);
    fpr.push_back(s.fpr);
  }
  const char* const names[] = {"vlf_CompactRectFeature", "vlf_CompactQuadFeature", "vlf_CompactWaveFeature"};
  std::string t = std::string(names[static_cast<int32>(kindA)]) + " 1.00\n";
  t += "patch width = " + std::to_string(kPatch) + "\npatch height = " + std::to_string(kPatch) + "\n";
  // The kinds differ in their leading fields: the inverse area belongs to rect features, the
  // columns and acceptance thresholds to wave features. The text is read back by the library, so a
  // field moved or left out here shows up when readText runs.
  if (kindA == FeatureKind::kRect) t += "inv area = " + number(1.0 / (kPatch * kPatch)) + "\n";
  t += "min variance = " + number(kMinVariance) + "\n";
  if (kindA == FeatureKind::kWave) t += "cols = " + std::to_string(kWaveCols) + "\n";
  t += "stage size arr = " + shorts(sizes) + "\n";
  // Wave acceptance thresholds no window reaches: no early acceptance.
  if (kindA == FeatureKind::kWave) t += "acc thr arr = " + floats(std::vector<float>(sizes.size(), 1000.0f)) + "\n";
  t += "rej thr arr = " + floats(rej) + "\nfpr arr = " + floats(fpr) + "\n";
  t += "specs = " + specsText() + "active stages = " + std::to_string(sizes.size()) + "\n";
  switch (kindA) {
    case FeatureKind::kRect:
      t += atomsText(stagesA, &Candidate::rect);
      break;
    case FeatureKind::kQuad:
      t += atomsText(stagesA, &Candidate::quad);
      break;
    case FeatureKind::kWave:
      t += atomsText(stagesA, &Candidate::wave);
      break;
  }
  return readText(t);
}

// ---------------------------------------------------------------------------
// Geometry.

const egp_SpatialGraph& master() {
  // Built on first use and shared afterwards; the lookups below would otherwise construct the
  // graph again for each node.
  static const egp_SpatialGraph graph = vlf_masterGraph();
  return graph;
}

ets_Float3DVec masterPosition(int32 idA) {
  const int32 index = master().nodeIndex(idA);
  // An id listed for the topology or start graph but absent from the master graph stops the build
  // here, instead of giving a node at a wrong place.
  if (index < 0) throw ert_Error("%s:\nnode %i is not in the master graph", kSig, idA);
  return master().node(index).position;
}

// The training faces: at the window's scale, with the poses, shapes and
// looks the landmarker meets once the layer has turned the face upright.
std::vector<Frame> trainingFrames() {
  std::vector<Frame> frames;
  // The draws below follow a fixed order per face. Adding, removing or swapping one changes the
  // later faces and so the trained model.
  Random random(4601);
  const FaceBackground backgrounds[] = {FaceBackground::kFlat, FaceBackground::kGradient, FaceBackground::kClutter};
  for (int32 f = 0; f < kTrainFaces; ++f) {
    FaceRenderParams p;
    p.width = kTrainSize;
    p.height = kTrainSize;
    p.eyeMidX = 56.0 + random.uniform(-0.5, 0.5);
    p.eyeMidY = 46.0 + random.uniform(-0.5, 0.5);
    p.eyeDistance = kLandmarkerEyeDistance * random.uniform(0.92, 1.08);
    p.tilt = random.uniform(-10, 10);
    p.pan = random.uniform(-22, 22);
    p.roll = random.uniform(-4, 4);
    p.skinLevel = random.uniform(120, 210);
    p.backgroundLevel = random.uniform(30, 220);
    p.shapeJitter = kShapeJitter;
    // Noise of 0, 4 or 8, so that about a third of the faces are free of it.
    p.noiseSigma = static_cast<double>(random.below(3)) * 4.0;
    p.gain = random.uniform(0.7, 1.2);
    p.background = backgrounds[f % 3];
    p.seed = 7000u + static_cast<uint32>(f);
    frames.push_back(integralFrame(RenderFace(p)));
  }
  return frames;
}

// Cuts one positive window centred on the node and up to four negatives beside it from each face.
// The order of the result follows the frames.
std::vector<Window> nodeWindows(const std::vector<Frame>& framesA, int32 idA, uint32 seedA) {
  std::vector<Window> windows;
  Random random(seedA);
  const int32 half = kPatch / 2;
  for (const Frame& f : framesA) {
    const FaceNodeTruth* node = f.truth.node(idA);
    if (node == nullptr) continue;
    auto add = [&](double xA, double yA, bool posA) {
      // The face library puts a pixel's value at its integer position, the
      // renderer at the pixel's centre: the library sees a node half a
      // pixel up and left of the renderer's truth.
      const int32 x = static_cast<int32>(std::lround(xA - 0.5 - half));
      const int32 y = static_cast<int32>(std::lround(yA - 0.5 - half));
      // A window that would stick out of the frame is dropped, not shifted, as shifting would put
      // a positive off its node. A node at x = 56.3 gives 56.3 - 0.5 - 16 = 39.8, rounded to 40,
      // so the window covers 40 to 71.
      if (x < 0 || y < 0 || x + kPatch > f.width || y + kPatch > f.height) return;
      windows.push_back(Window{&f, x, y, posA});
    };
    add(node->x, node->y, true);
    for (int32 k = 0; k < kNegativesPerFace; ++k) {
      // Negatives lie 3 to 8 pixels away, so they still show much of the same face part and teach
      // the cascade to locate the node exactly. Radius and angle are drawn in separate declarators
      // because the order of evaluation of function arguments is not fixed.
      const double r = random.uniform(3.0, 8.0), a = random.uniform(0.0, 6.283185307179586);
      add(node->x + r * std::cos(a), node->y + r * std::sin(a), false);
    }
  }
  return windows;
}

// One cascade of the node: rectangle, quad and wave members.
vlf_Sequence nodeSequence(const std::vector<Frame>& framesA, int32 idA) {
  // Both seeds depend on the node id alone, so a node's windows and candidates do not change when
  // other nodes are added or reordered.
  NodeTrainer trainer(nodeWindows(framesA, idA, 100u + static_cast<uint32>(idA)), 900u + static_cast<uint32>(idA));
  trainer.makeCandidates();
  std::vector<Stage> rect{trainer.stage(0, kRectAtoms)};
  // Elements of a braced list are evaluated from left to right, so the stage of 8 atoms is trained
  // before the one of 14. The same calls as function arguments would have no fixed order.
  std::vector<Stage> quad{trainer.stage(1, kQuadAtoms[0]), trainer.stage(1, kQuadAtoms[1])};
  std::vector<Stage> wave{trainer.stage(2, kWaveAtoms)};
  vlf_Sequence sequence;
  sequence.add(static_cast<const vlf_Feature&>(*compactFeature(FeatureKind::kRect, rect)));
  sequence.add(static_cast<const vlf_Feature&>(*compactFeature(FeatureKind::kQuad, quad)));
  sequence.add(static_cast<const vlf_Feature&>(*compactFeature(FeatureKind::kWave, wave)));
  return sequence;
}

std::string layerText(const std::vector<Frame>& framesA) {
  ebs_ObjectISet set;
  // The whole training of a node happens inside this loop; the sequences are stored under the
  // node's id.
  for (int32 id : LandmarkerFeatureIds()) set.insertKey(id).assign(nodeSequence(framesA, id));
  // The fit is written without a topology; detectorText writes the topology as a field of the
  // detector.
  const std::string fit = std::string("vtp_TopologyFit 1.00\n{\ntopology = ") + kNullRef +
                          "\ndefault std dev = 1\nrigid iterations = 10\nisotropic fit = true\n}\n";
  std::string t = "vlf_LocalTopologyLayer 1.00\n{\n";
  t += "topology fit = " + refText(*readText(fit)) + "\n";
  // The distance between nodes 0 and 1 is given as the same eye distance around which the training
  // faces are scaled by 0.92 to 1.08. The two must change together, or the atoms would be applied
  // at another scale than they learned.
  t += "ref distance = vde_RefDistance 1.00\nid1 = 0\nid2 = 1\nvalue = " + number(kLandmarkerEyeDistance) + "\n";
  t += "scan width = " + std::to_string(kScan) + "\nscan height = " + std::to_string(kScan) + "\n";
  t += "feature set = " + textOf(set) + "\n";
  t += "stage base = " + number(kStageBase) + "\nmax pan dev = 360\nmax tilt dev = 360\n";
  t += "input std dev = " + number(kInputStdDev) + "\ninput activity = " + number(kInputActivity) + "\n";
  t += "precision = " + number(kPrecision) + "\nreset detection = false\nreplace detections = false\n}\n";
  return t;
}

std::string detectorText(const std::vector<Frame>& framesA) {
  ebs_ObjectArr layers;
  layers.grow().assign(*readText(layerText(framesA)));
  std::string t = "vlf_LocalTopologyLayerDetector 1.00\n{\n";
  // The pair precisions derive from the same jitter the training faces were rendered with.
  t += "topology = " + refText(*readText(LandmarkerTopologyText(kShapeJitter))) + "\n";
  t += "id assoc = " + LandmarkerIdAssocText() + "\nmirror pan = true\n";
  t += "layer arr = " + textOf(layers) + "\n}\n";
  return t;
}

// Wraps the detector in a module whose confidence map is linear with one weight and one offset. A
// weight of 0 makes the confidence equal to the offset whatever the score.
ebs_ObjectPtr moduleOf(const ebs_Object& detectorA, float weightA, float offsetA) {
  ets_FloatVec weights;
  weights.size(1);
  weights[0] = weightA;
  const std::string map = "vop_LinSclMap 1.00\n{\nvec = " + textOf(weights) + "\noffs = " + number(offsetA) + "\n}\n";
  // The module's base part (the pipeline module's own fields), then its
  // version and its braces.
  std::string t = "vde_LandmarkerModule\nepi_Module version = 2.01\nmodule id = 0\nprocess approved only = true\n";
  t += "1.01\n{\n";
  t += "allow color = false\n";
  t += "local detector = " + refText(detectorA) + "\n";
  t += std::string("pose estimator = ") + kNullRef + "\nlight estimator = " + kNullRef + "\n";
  t += "conf map = " + refText(*readText(map)) + "\n";
  t += std::string("sdk graph = ") + kNullRef + "\nbox param = " + kNullRef + "\n}\n";
  return readText(t);
}

LandmarkerModelBytes bytesOf(const ebs_Object& moduleA) {
  return LandmarkerModelBytes{textOf(moduleA), binaryOf(moduleA)};
}

}  // namespace

namespace {

// The start nodes placed by the similarity that takes the master graph's
// eye midpoint to (exA, eyA) and its eye vector to (dxA, dyA).
egp_SpatialGraph startGraph(double exA, double eyA, double dxA, double dyA) {
  // Nodes 0 and 1 of the master graph are the eyes that define the similarity.
  const ets_Float3DVec m0 = masterPosition(0), m1 = masterPosition(1);
  const double mdx = m1.x - m0.x, mdy = m1.y - m0.y;
  // The master eyes are 2 units apart, so eyes 40 pixels apart give a scale of 20. Two coinciding
  // eye points give 0, which puts every start node on the midpoint.
  const double scale = std::hypot(dxA, dyA) / std::hypot(mdx, mdy);
  const double angle = std::atan2(dyA, dxA) - std::atan2(mdy, mdx);
  const double c = scale * std::cos(angle), s = scale * std::sin(angle);
  const double mx = 0.5 * (m0.x + m1.x), my = 0.5 * (m0.y + m1.y);
  egp_SpatialGraph g;
  for (int32 id : LandmarkerStartIds()) {
    const ets_Float3DVec p = masterPosition(id);
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(g.appendNode());
    node.id = id;
    // Rotates and scales the offset from the master's eye midpoint, then moves it to the wanted
    // one. Depth is dropped and set to 0.
    node.position = ets_Float3DVec(static_cast<float>(exA + c * (p.x - mx) - s * (p.y - my)),
                                   static_cast<float>(eyA + s * (p.x - mx) + c * (p.y - my)), 0.0f);
  }
  return g;
}

}  // namespace

// The truth must contain nodes 0 and 1, as they are used without a test. The half pixel is taken
// off the midpoint alone, since it cancels out in the vector between the eyes.
egp_SpatialGraph LandmarkerStartGraph(const FaceTruth& truthA) {
  const FaceNodeTruth* e0 = truthA.node(0);
  const FaceNodeTruth* e1 = truthA.node(1);
  // In the library's pixel positions (values at integer positions).
  return startGraph(0.5 * (e0->x + e1->x) - 0.5, 0.5 * (e0->y + e1->y) - 0.5, e1->x - e0->x, e1->y - e0->y);
}

// Takes the positions of nodes 0 and 1 as the library counts pixels, so no half pixel is
// subtracted here.
egp_SpatialGraph LandmarkerStartGraphAt(double x0A, double y0A, double x1A, double y1A) {
  return startGraph(0.5 * (x0A + x1A), 0.5 * (y0A + y1A), x1A - x0A, y1A - y0A);
}

namespace {

float detectorScore(const vlf_LocalTopologyLayerDetector& detectorA, const RenderedFace& imageA,
                    const FaceTruth& placeA) {
  eim_ByteImage image(imageA.width, imageA.height);
  // Copies the picture as one block, which relies on the rows of the byte image lying back to back
  // at the picture's width.
  std::memcpy(image.row(0), imageA.gray.data(), imageA.gray.size());
  egp_SpatialGraph g = LandmarkerStartGraph(placeA);
  // The same graph is passed for both graph arguments; it is local, and just the returned score is
  // used.
  return detectorA.process(image, g, g);
}

// Raw scores of the detector on faces and on graphs off a face (backgrounds
// and scrambled faces under a face's graph).
void calibrate(const vlf_LocalTopologyLayerDetector& detectorA, float& faceP1A, float& offP99A) {
  // Seed and face seeds differ from those of the training: faces use 8000 to 8035 and their
  // counterparts 8500 to 8535, against 7000 to 7239 there. The scores therefore come from faces
  // that were not trained on.
  Random random(4602);
  const FaceBackground backgrounds[] = {FaceBackground::kFlat, FaceBackground::kGradient, FaceBackground::kClutter};
  std::vector<float> faces, off;
  auto params = [&](int32 kA) {
    FaceRenderParams p;
    p.width = 128;
    p.height = 120;
    p.eyeDistance = random.uniform(28, 44);
    p.eyeMidX = 64 + random.uniform(-4, 4);
    p.eyeMidY = 48 + random.uniform(-4, 4);
    p.tilt = random.uniform(-10, 10);
    p.pan = random.uniform(-20, 20);
    p.roll = random.uniform(-30, 30);
    p.skinLevel = random.uniform(120, 210);
    p.backgroundLevel = random.uniform(30, 220);
    p.noiseSigma = static_cast<double>(random.below(3)) * 4.0;
    p.background = backgrounds[kA % 3];
    p.seed = 8000u + static_cast<uint32>(kA);
    return p;
  };
  for (int32 k = 0; k < kCalibFrames; ++k) {
    FaceRenderParams p = params(k);
    RenderedFace face = RenderFace(p);
    faces.push_back(detectorScore(detectorA, face, face.truth));
    // The same frame without the face, or with its parts scrambled, under
    // the face's graph.
    p.content = (k % 2 == 0) ? FaceContent::kBackgroundOnly : FaceContent::kScrambled;
    p.seed += 500u;
    // The graph comes from the truth of the first picture, so the detector starts where a face
    // was, on a picture that no longer has one there.
    off.push_back(detectorScore(detectorA, RenderFace(p), face.truth));
  }
  // With 36 scores, 0.01 * 35 = 0.35 gives index 0, the lowest face score, and the 0.99 quantile
  // is the second highest score off a face.
  faceP1A = quantile(faces, 0.01);
  offP99A = quantile(off, 0.99);
}

}  // namespace

// The topology: master positions, isotropic pair precisions from the
// renderer's shape jitter (the eye centres, which it keeps, get a quarter of
// the variance), in master units.
std::string LandmarkerTopologyText(double jitterA) {
  const std::vector<int32>& ids = LandmarkerTopologyIds();
  const int32 n = static_cast<int32>(ids.size());
  ebs_IntArr idArr;
  ets_FloatVec pos, prec;
  pos.size(3 * n);
  // Six values for each of the n * (n - 1) / 2 pairs. The 34 nodes make 561 pairs and 3366 values.
  prec.size(3 * n * (n - 1));
  const double sigma = 2.0 * jitterA;  // eye distance is 2 master units
  std::vector<double> var(static_cast<size_t>(n));
  for (int32 k = 0; k < n; ++k) {
    idArr.pushBack(ids[k]);
    const ets_Float3DVec p = masterPosition(ids[k]);
    pos[3 * k] = p.x;
    pos[3 * k + 1] = p.y;
    pos[3 * k + 2] = p.z;
    var[k] = (ids[k] == 0 || ids[k] == 1) ? 0.25 * sigma * sigma : sigma * sigma;
  }
  int32 pair = 0;
  // Pairs run (1,0), (2,0), (2,1), (3,0) and so on, so pair equals i * (i - 1) / 2 + j. The order
  // of LandmarkerTopologyIds thus fixes which precision belongs to which nodes.
  for (int32 i = 1; i < n; ++i) {
    for (int32 j = 0; j < i; ++j, ++pair) {
      // The variances of both ends add up. A jitter of 0.02 gives sigma 0.04 and a variance of
      // 0.0016, or 0.0004 for an eye: two other nodes get 1 / 0.0032 = 312.5, an eye and another
      // node 500, the two eyes 1250. The jitter must not be 0.
      const float w = static_cast<float>(1.0 / (var[i] + var[j]));
      // Upper triangle of a symmetric 3 x 3 matrix, row by row, here w times the identity.
      const float m[6] = {w, 0, 0, w, 0, w};
      for (int32 e = 0; e < 6; ++e) prec[6 * pair + e] = m[e];
    }
  }
  return "vtp_Topology 1.00\n{\nid arr = " + textOf(idArr) + "\npos vec = " + textOf(pos) +
         "\nprec vec = " + textOf(prec) + "\n}\n";
}

std::string LandmarkerIdAssocText() {
  ebs_IntAssoc assoc;
  for (const NodeName& n : kNames) assoc.add(ebs_String(n.name), n.id);
  return refText(assoc);
}

// The order here is the order of the positions and pair precisions in the topology's text.
const std::vector<int32_t>& LandmarkerTopologyIds() {
  static const std::vector<int32_t> ids = {0,   1,   2,   3,   4,   5,   6,   9,   10,  11,  12,  13,
                                           43,  44,  45,  200, 220, 221, 222, 223, 224, 225, 226, 227,
                                           240, 241, 300, 302, 304, 305, 312, 314, 315, 316};
  return ids;
}

// The nodes that get a trained cascade, 17 of the 34 in the topology. Each id added here costs a
// full training run and needs a position in the renderer's truth.
const std::vector<int32_t>& LandmarkerFeatureIds() {
  static const std::vector<int32_t> ids = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 45, 43, 44, 223, 225};
  return ids;
}

// Eyes, nose tip, mouth centre and ears: the nodes a start graph holds before the detector runs.
const std::vector<int32_t>& LandmarkerStartIds() {
  static const std::vector<int32_t> ids = {0, 1, 9, 45, 240, 241};
  return ids;
}

LandmarkerModels BuildLandmarkerModels() {
  // Comes before the library reads its first composed text below.
  vtk_init();
  const std::vector<Frame> frames = trainingFrames();
  // Trained once; the three modules below differ in their confidence maps alone.
  const ebs_ObjectPtr detector = readText(detectorText(frames));
  LandmarkerModels models;
  calibrate(static_cast<const vlf_LocalTopologyLayerDetector&>(*detector), models.faceScoreP1, models.offFaceScoreP99);
  // 0.2 halfway between the two percentiles; they map to 0.3 and 0.1 when
  // they lie in that order.
  const float mid = 0.5f * (models.faceScoreP1 + models.offFaceScoreP99);
  // The absolute value keeps the weight positive, so a higher score means a higher confidence even
  // if the percentiles come out reversed. The floor of 0.001 limits the weight to 100 when they
  // nearly coincide.
  const float half = std::max(0.5f * std::fabs(models.faceScoreP1 - models.offFaceScoreP99), 1e-3f);
  models.mapWeight = 0.1f / half;
  // With percentiles 3 and 1, mid is 2 and half is 1, so the weight is 0.1 and the offset 0. A
  // score of 3 then maps to 0.3 and a score of 1 to 0.1.
  models.mapOffset = 0.2f - models.mapWeight * mid;
  models.calibrated = bytesOf(*moduleOf(*detector, models.mapWeight, models.mapOffset));
  // With weight 0 this module and the next report a fixed confidence, 0.2 and 0.19, for any finite
  // score, while their detector is the same as in the calibrated one.
  models.constant02 = bytesOf(*moduleOf(*detector, 0.0f, 0.2f));
  models.constant019 = bytesOf(*moduleOf(*detector, 0.0f, 0.19f));
  return models;
}
