#include "Kernel/common/models/cascadetranslate.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Kernel/common/models/finderbuilder.h"
#include "Kernel/common/models/landmarkermodel.h"
#include "Kernel/common/models/modeltext.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectiset.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/DetectionFramework/boxparam.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Operator/linintersclop.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/mapchains.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/LearnedFeature/compactrectfeature.h"
#include "Kernel/common/src/LearnedFeature/configure.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"
#include "Kernel/common/src/LearnedFeature/specs.h"
#include "Kernel/common/src/Tracker/range.h"

namespace facemodels {

namespace {

// Windows beyond this side are not cascades of faces; the atoms' positions
// are bytes anyway.
constexpr int32 kMaxWindow = 64;
// Stages and weak classifiers beyond these are not a face cascade either;
// bounded so that a hostile file cannot ask for unbounded work.
constexpr size_t kMaxStages = 1000;
constexpr size_t kMaxWeak = 100000;
constexpr size_t kMaxRects = 3;

[[noreturn]] void Refuse(const std::string& sourceA, const std::string& whyA) {
  throw ert_Error("%s: %s", sourceA.c_str(), whyA.c_str());
}

std::vector<double> Numbers(const char* textA, const std::string& sourceA, const char* whatA) {
  std::vector<double> out;
  const char* p = textA;
  while (true) {
    while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') ++p;
    if (*p == '\0') break;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    if (end == p || !std::isfinite(v)) Refuse(sourceA, std::string("malformed number in ") + whatA);
    out.push_back(v);
    p = end;
  }
  return out;
}

int32 IntOf(const pugi::xml_node& nodeA, const char* nameA, const std::string& sourceA) {
  const std::vector<double> v = Numbers(nodeA.child(nameA).child_value(), sourceA, nameA);
  if (v.size() != 1 || v[0] != std::floor(v[0]) || std::fabs(v[0]) > 1e9) {
    Refuse(sourceA, std::string("missing or malformed <") + nameA + ">");
  }
  return static_cast<int32>(v[0]);
}

struct Rect {
  int32 x, y, w, h;
  double weight;
};

// A feature's weight map over the window and the atom whose pattern it is
// a multiple of.
struct Match {
  vlf_CompactRectData atom;
  double factor = 0.0;  // the feature is factor x the pattern's sum
};

Match MatchPattern(const std::vector<Rect>& rectsA, int32 widthA, int32 heightA, const std::string& sourceA,
                   size_t indexA) {
  std::vector<double> map(static_cast<size_t>(widthA * heightA), 0.0);
  int32 x0 = widthA, y0 = heightA, x1 = 0, y1 = 0;
  for (const Rect& r : rectsA) {
    if (r.w <= 0 || r.h <= 0 || r.x < 0 || r.y < 0 || r.x + r.w > widthA || r.y + r.h > heightA) {
      Refuse(sourceA, "feature " + std::to_string(indexA) + " has a rectangle outside the window");
    }
    for (int32 y = r.y; y < r.y + r.h; ++y) {
      for (int32 x = r.x; x < r.x + r.w; ++x) map[static_cast<size_t>(y * widthA + x)] += r.weight;
    }
    x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w), y1 = std::max(y1, r.y + r.h);
  }
  const int32 bw = x1 - x0, bh = y1 - y0;
  for (int32 type = 0; type < vlf_CompactRectData::kTypes; ++type) {
    const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(type);
    if (bw % p.cols != 0 || bh % p.rows != 0) continue;
    const int32 cw = bw / p.cols, ch = bh / p.rows;
    const double c = map[static_cast<size_t>(y0 * widthA + x0)] / p.factorArr[0];
    if (c == 0.0) continue;
    bool same = true;
    for (int32 y = y0; y < y1 && same; ++y) {
      for (int32 x = x0; x < x1; ++x) {
        const int32 f = p.factorArr[((y - y0) / ch) * p.cols + (x - x0) / cw];
        if (std::fabs(map[static_cast<size_t>(y * widthA + x)] - c * f) > 1e-9 * std::fabs(c)) {
          same = false;
          break;
        }
      }
    }
    if (!same) continue;
    Match m;
    if (!m.atom.create(widthA, heightA, static_cast<uint8>(x0), static_cast<uint8>(y0), static_cast<uint8>(cw),
                       static_cast<uint8>(ch), static_cast<uint8>(type))) {
      continue;
    }
    m.factor = c;
    return m;
  }
  Refuse(sourceA, "feature " + std::to_string(indexA) + " matches no rectangle pattern of equal cells");
}

// The stump (feature < threshold x area x sigma ? left : right) as the
// atom's bins: arg weight 1, the threshold on the boundary of bins 7 and 8.
vlf_CompactRectData StumpAtom(const Match& mA, double thresholdA, double normAreaA, double leftA, double rightA,
                              int32 widthA, int32 heightA, const std::string& sourceA) {
  vlf_CompactRectData atom = mA.atom;
  const vlf_CompactRectData::Pattern& p = vlf_CompactRectData::pattern(atom.typeE);
  const double unit = std::floor(16384.0 / (p.cols * p.rows * atom.wE * atom.hE));
  // On the inverted record's terms the feature is |c| x (-pattern sum).
  const double c = std::fabs(mA.factor);
  const double boundary = thresholdA * normAreaA * 16384.0 / c;  // in units of 2^-24 bins, arg weight 1
  const double offset = 8.0 - boundary / 16777216.0;
  if (!(std::fabs(offset) < 100.0)) Refuse(sourceA, "a stump's threshold lies beyond what the atom's bins hold");
  atom.setWgtOffs(static_cast<float>(1.0 / unit), static_cast<float>(offset));
  if (atom.argWeightE != 1) Refuse(sourceA, "an atom's weight cannot be set to 1");
  ebs_FloatArr acts;
  for (int32 b = 0; b < 16; ++b) acts.pushBack(static_cast<float>(b < 8 ? leftA : rightA));
  atom.actArr(acts);
  if (mA.factor < 0.0) atom.invert();
  atom.checkIntegrity(widthA, heightA);
  return atom;
}

// A detector's scan step is 2 x trans dev, rounded down: 0.5 scans every
// position, 2.5 every fifth.
vlf_Specs TranslatedSpecs(float transDevA) {
  vlf_Specs s;
  s.rollE = 0.0f;
  s.panE = 0.0f;
  s.rollDevE = 15.0f;
  s.panDevE = 25.0f;
  s.tiltDevE = 20.0f;
  s.transDevE = transDevA;
  return s;
}

// The finder's scan in two passes: pre channels on a grid of every fifth
// position (trans dev 2.5), and the main channels at every position of the
// 5 x 5 block around each window a pre channel of their pose accepts (the
// blocks meet without overlap). The frontal channel's pre test is the
// cascade's own first kPreStages stages: where they reject the coarse
// window its block is left alone (a full scan of the host's clip, three
// turned passes, 37 ms of CPU against 62 ms while every block ran the whole
// cascade). Measured in one pass: with 5 stages 3.5 % of the clip's frames
// lost their face as a detector only, with 8 6.6 %, with 12 11 % (a face
// two pixels off the grid fails them); the first 12 on every third
// position (3 x 3 blocks) kept the faces, but the turned channels' pre test
// on that grid cost more than the frontal scan saved. Min hits 7, one
// below the scan of every block: with 8 one more of 30 lfw faces rolled up
// to 15 degrees was lost.
constexpr int32 kPreStages = 3;
constexpr float kPreTransDev = 2.5f;

}  // namespace

TranslatedCascade TranslateCascadeText(const std::string& xmlA, const std::string& sourceA) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xmlA.data(), xmlA.size(), pugi::parse_default | pugi::parse_comments);
  if (!parsed) Refuse(sourceA, std::string("not XML (") + parsed.description() + ")");
  TranslatedCascade out;
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_comment && out.licence.empty()) out.licence = n.value();
  }
  const pugi::xml_node storage = doc.child("opencv_storage");
  if (!storage) Refuse(sourceA, "no <opencv_storage>");
  pugi::xml_node cascade = storage.child("cascade");
  if (!cascade) {
    for (pugi::xml_node n = storage.first_child(); n; n = n.next_sibling()) {
      if (std::string(n.attribute("type_id").value()) == "opencv-haar-classifier") {
        Refuse(sourceA, "the old \"opencv-haar-classifier\" form is not translated (only the cascade trainer's form)");
      }
    }
    Refuse(sourceA, "no <cascade>");
  }
  const std::string stageType = cascade.child("stageType").child_value();
  const std::string featureType = cascade.child("featureType").child_value();
  if (stageType != "BOOST") Refuse(sourceA, "stage type '" + stageType + "' is not a boosted cascade");
  if (featureType == "LBP") Refuse(sourceA, "LBP features are not translated (only upright Haar features)");
  if (featureType != "HAAR") Refuse(sourceA, "feature type '" + featureType + "' is not translated");
  out.width = IntOf(cascade, "width", sourceA);
  out.height = IntOf(cascade, "height", sourceA);
  if (out.width < 3 || out.height < 3 || out.width > kMaxWindow || out.height > kMaxWindow) {
    Refuse(sourceA, "window " + std::to_string(out.width) + " x " + std::to_string(out.height) + " is not 3..64");
  }

  // The features, then the stumps that use them.
  std::vector<std::vector<Rect>> features;
  for (pugi::xml_node f : cascade.child("features").children("_")) {
    if (features.size() >= kMaxWeak) Refuse(sourceA, "too many features");
    const std::vector<double> tilted = Numbers(f.child("tilted").child_value(), sourceA, "tilted");
    if (!tilted.empty() && tilted[0] != 0.0) {
      Refuse(sourceA, "feature " + std::to_string(features.size()) + " is tilted (only upright features translate)");
    }
    std::vector<Rect> rects;
    for (pugi::xml_node r : f.child("rects").children("_")) {
      const std::vector<double> v = Numbers(r.child_value(), sourceA, "rects");
      if (v.size() != 5 || rects.size() >= kMaxRects) {
        Refuse(sourceA, "feature " + std::to_string(features.size()) + " is not two or three rectangles");
      }
      for (int32 k = 0; k < 4; ++k) {
        if (v[k] != std::floor(v[k]) || v[k] < 0.0 || v[k] > kMaxWindow) Refuse(sourceA, "malformed rectangle");
      }
      rects.push_back({static_cast<int32>(v[0]), static_cast<int32>(v[1]), static_cast<int32>(v[2]),
                       static_cast<int32>(v[3]), v[4]});
    }
    if (rects.size() < 2) Refuse(sourceA, "feature " + std::to_string(features.size()) + " has fewer than two rectangles");
    features.push_back(rects);
  }
  std::vector<Match> matches(features.size());
  std::vector<bool> matched(features.size(), false);

  const double normArea = static_cast<double>(out.width - 2) * static_cast<double>(out.height - 2);
  double cumulative = 0.0;
  size_t weakTotal = 0;
  for (pugi::xml_node st : cascade.child("stages").children("_")) {
    if (out.stages.size() >= kMaxStages) Refuse(sourceA, "too many stages");
    CascadeStage stage;
    const std::vector<double> thr = Numbers(st.child("stageThreshold").child_value(), sourceA, "stageThreshold");
    if (thr.size() != 1) Refuse(sourceA, "stage " + std::to_string(out.stages.size()) + " has no threshold");
    stage.threshold = thr[0];
    for (pugi::xml_node w : st.child("weakClassifiers").children("_")) {
      if (++weakTotal > kMaxWeak) Refuse(sourceA, "too many weak classifiers");
      const std::vector<double> nodes = Numbers(w.child("internalNodes").child_value(), sourceA, "internalNodes");
      const std::vector<double> leaves = Numbers(w.child("leafValues").child_value(), sourceA, "leafValues");
      if (nodes.size() != 4 || leaves.size() != 2) {
        Refuse(sourceA, "stage " + std::to_string(out.stages.size()) +
                            " holds a tree (weak classifiers of more than one split are not translated)");
      }
      // A stump: left leaf 0, right leaf -1, feature index, threshold.
      if (nodes[0] != 0.0 || nodes[1] != -1.0) Refuse(sourceA, "a weak classifier's leaves are not a stump's");
      const double fi = nodes[2];
      if (!(fi >= 0.0) || fi != std::floor(fi) || fi >= static_cast<double>(features.size())) {
        Refuse(sourceA, "a weak classifier names a feature beyond the " + std::to_string(features.size()) + " held");
      }
      const size_t index = static_cast<size_t>(fi);
      if (!matched[index]) {
        matches[index] = MatchPattern(features[index], out.width, out.height, sourceA, index);
        matched[index] = true;
      }
      const vlf_CompactRectData atom =
          StumpAtom(matches[index], nodes[3], normArea, leaves[0], leaves[1], out.width, out.height, sourceA);
      out.invertedAtoms += matches[index].factor < 0.0 ? 1 : 0;
      out.atoms.push_back(atom);
      out.negatedAtoms.push_back(
          StumpAtom(matches[index], nodes[3], normArea, -leaves[0], -leaves[1], out.width, out.height, sourceA));
      ++stage.weakCount;
    }
    if (stage.weakCount == 0 || stage.weakCount > 32767) {
      Refuse(sourceA, "stage " + std::to_string(out.stages.size()) + " has no stumps or too many");
    }
    cumulative += stage.threshold;
    out.stages.push_back(stage);
    out.stageSizes.push_back(static_cast<int16>(stage.weakCount));
    // As the text stores them.
    out.thresholds.push_back(std::stof(FloatText(static_cast<float>(stage.threshold))));
    out.cumulativeThresholds.push_back(std::stof(FloatText(static_cast<float>(cumulative))));
  }
  if (out.stages.empty()) Refuse(sourceA, "no stages");
  return out;
}

TranslatedCascade TranslateCascadeFile(const std::string& pathA) {
  std::ifstream in(pathA, std::ios::binary);
  if (!in) throw ert_Error("%s: cannot open the cascade file", pathA.c_str());
  std::ostringstream s;
  s << in.rdbuf();
  return TranslateCascadeText(s.str(), pathA);
}

std::string TranslatedFeatureText(const TranslatedCascade& cA, int32 firstA, int32 countA, StageForm formA,
                                  float transDevA) {
  if (firstA < 0 || countA < 1 || static_cast<size_t>(firstA) + static_cast<size_t>(countA) > cA.stages.size()) {
    throw ert_Error("TranslatedFeatureText: stages %d + %d of %d", firstA, countA,
                    static_cast<int32>(cA.stages.size()));
  }
  CompactHead head;
  head.patchWidth = cA.width;
  head.patchHeight = cA.height;
  head.minVariance = 1.0f;
  head.specs = TranslatedSpecs(transDevA);
  size_t first = 0, previous = 0;
  for (int32 s = 0; s < firstA; ++s) {
    previous = first;
    first += static_cast<size_t>(cA.stageSizes[static_cast<size_t>(s)]);
  }
  std::vector<vlf_CompactRectData> atoms;
  for (int32 s = firstA; s < firstA + countA; ++s) {
    const size_t n = static_cast<size_t>(cA.stageSizes[static_cast<size_t>(s)]);
    const bool exact = formA == StageForm::kExact;
    const bool cancel = exact && s > firstA;
    const size_t total = n + (cancel ? first - previous : 0);
    if (total > 32767) throw ert_Error("TranslatedFeatureText: stage %d of %zu atoms", s, total);
    head.stageSizes.push_back(static_cast<int16>(total));
    head.rejThr.push_back((exact ? cA.thresholds : cA.cumulativeThresholds)[static_cast<size_t>(s)]);
    head.fpr.push_back(0.5f);
    atoms.insert(atoms.end(), cA.atoms.begin() + static_cast<long>(first),
                 cA.atoms.begin() + static_cast<long>(first + n));
    if (cancel) {
      atoms.insert(atoms.end(), cA.negatedAtoms.begin() + static_cast<long>(previous),
                   cA.negatedAtoms.begin() + static_cast<long>(first));
    }
    previous = first;
    first += n;
  }
  head.activeStages = countA;
  return RectFeatureText(head, atoms);
}

TranslatedCascade PlacedCascade(const TranslatedCascade& cA, int32 widthA, int32 heightA) {
  if (widthA < cA.width || heightA < cA.height || widthA > kMaxWindow || heightA > kMaxWindow) {
    throw ert_Error("PlacedCascade: a %d x %d cascade does not go into a %d x %d window", cA.width, cA.height, widthA,
                    heightA);
  }
  TranslatedCascade out = cA;
  out.width = widthA;
  out.height = heightA;
  const int32 dx = (widthA - cA.width) / 2, dy = (heightA - cA.height) / 2;
  for (std::vector<vlf_CompactRectData>* atoms : {&out.atoms, &out.negatedAtoms}) {
    for (vlf_CompactRectData& a : *atoms) {
      a.xE = static_cast<uint8>(a.xE + dx);
      a.yE = static_cast<uint8>(a.yE + dy);
      a.checkIntegrity(widthA, heightA);
    }
  }
  return out;
}

std::string TurnedFeatureText(const TranslatedCascade& turnedA, int32 widthA, int32 heightA, int32 stagesA,
                              float transDevA, StageForm formA) {
  const TranslatedCascade placed = PlacedCascade(turnedA, widthA, heightA);
  const std::string text =
      TranslatedFeatureText(placed, 0, stagesA > 0 ? stagesA : static_cast<int32>(placed.stages.size()), formA);
  esm_InMemStream in(text.c_str(), static_cast<int64>(text.size() + 1), esm_IO_ASCII);
  vlf_CompactRectFeature feature;
  feature.read(in);
  vlf_configure(feature, ebs_String(("specs pan = " + std::to_string(kTurnedPan) + ";").c_str()));
  vlf_Specs specs(feature.specs());
  specs.transDevE = transDevA;
  feature.specs(specs);
  return ObjectText(feature);
}

// The eye cascade's eyes in the frontal cascade's window, over 128 upright
// faces (58 faces of Labeled Faces in the Wild composited twice at 3.5-8
// times on clutter, and the photograph at 12 zooms): the median eye
// distance (8.67 window pixels; 10th-90th percentile 6.8-11.0) about the
// median eye midpoint (11.1, 8.3), level. The photograph alone has its
// eyes 10.8 apart: one face against many, since it set 11.3 before and
// that made the finder's eye distance 1.32 times the eyes' on the lfw
// faces (1.33 on real photographs the face detector met).
WindowEyes CalibratedWindowEyes() { return {6.77, 8.3, 15.44, 8.3}; }

namespace {

const int32 kRefIds[] = {0, 1, 9, 45, 240, 241};

// The master graph's nodes moved so that its eyes fall on the calibrated
// eyes of the window.
std::string RefGraphText() {
  const egp_SpatialGraph master = vlf_masterGraph();
  const WindowEyes eyes = CalibratedWindowEyes();
  const egp_SpatialNode* e0 = nullptr;
  const egp_SpatialNode* e1 = nullptr;
  for (int32 i = 0; i < master.numberOfNodes(); ++i) {
    if (master.node(i).id == 0) e0 = &master.node(i);
    if (master.node(i).id == 1) e1 = &master.node(i);
  }
  const double unit = std::hypot(eyes.rightX - eyes.leftX, eyes.rightY - eyes.leftY) /
                      std::hypot(e1->position.x - e0->position.x, e1->position.y - e0->position.y);
  const double mx = 0.5 * (e0->position.x + e1->position.x), my = 0.5 * (e0->position.y + e1->position.y);
  const double mz = 0.5 * (e0->position.z + e1->position.z);
  const double cx = 0.5 * (eyes.leftX + eyes.rightX), cy = 0.5 * (eyes.leftY + eyes.rightY);
  egp_SpatialGraph g;
  g.numberOfNodes(static_cast<int32>(sizeof(kRefIds) / sizeof(kRefIds[0])));
  for (int32 i = 0; i < g.numberOfNodes(); ++i) {
    const egp_SpatialNode* node = nullptr;
    for (int32 k = 0; k < master.numberOfNodes(); ++k) {
      if (master.node(k).id == kRefIds[i]) node = &master.node(k);
    }
    g.node(i).id = kRefIds[i];
    g.node(i).position = ets_Float3DVec(std::stof(FloatText(static_cast<float>(cx + unit * (node->position.x - mx)))),
                                        std::stof(FloatText(static_cast<float>(cy + unit * (node->position.y - my)))),
                                        std::stof(FloatText(static_cast<float>(unit * (node->position.z - mz)))));
  }
  return ObjectText(g);
}

std::string Key(const char* keyA, const std::string& valueA) { return std::string(keyA) + " " + valueA + "\n"; }

std::string RangeText(float minA, float maxA) { return ObjectText(vtr_Range(minA, maxA)); }

// The eye distance of the smallest face the window holds, and the largest
// the detector looks for.
constexpr float kMaxDistance = 2000.0f;

// The turned channels at every position cost three times the frontal one
// each (their first stages pass many more windows), so they run only where
// the profile cascade's first kTurnedPreStages stages (or their mirror)
// accept a window of the coarse grid, on the fine windows of its block.
// Measured on the clip's frames (on this grid, the frontal channel then in
// every block): the whole profile cascade as the pre test is cheapest but
// finds the turned lfw faces' pan sign a third as often; 4-8 stages let so
// many coarse windows through that their blocks cost more than the scan;
// 12 cost what the frontal scan alone did.
constexpr int32 kTurnedPreStages = 12;

// The frontal channel's pre test first (its trans dev sets the grid), then
// the profile cascade's where there are turned channels. The frontal test's
// roll dev is wide, as the pass-everything channel's before it was, so that
// it covers every frontal main channel's pose, rolled ones included; its pan
// dev keeps the turned ones out.
std::string PreChannelsText(const TranslatedCascade& cA, const TranslatedCascade* turnedA, StageForm formA) {
  const int32 stages = std::min(kPreStages, static_cast<int32>(cA.stages.size()));
  const std::string text = TranslatedFeatureText(cA, 0, stages, formA, kPreTransDev);
  esm_InMemStream in(text.c_str(), static_cast<int64>(text.size() + 1), esm_IO_ASCII);
  vlf_CompactRectFeature frontal;
  frontal.read(in);
  vlf_Specs specs(frontal.specs());
  specs.rollDevE = 60.0f;
  frontal.specs(specs);
  std::string out = RefText(SequenceText({ObjectText(frontal)}, 1));
  if (turnedA != nullptr) {
    out += RefText(
        SequenceText({TurnedFeatureText(*turnedA, cA.width, cA.height, kTurnedPreStages, kPreTransDev, formA)}, 1));
  }
  return out;
}

std::string TurnedChannelText(const TranslatedCascade& turnedA, int32 widthA, int32 heightA, StageForm formA) {
  return RefText(SequenceText({TurnedFeatureText(turnedA, widthA, heightA, 0, 0.5f, formA)}, 1));
}

// The tracking form's flow: its jets with a fourth, coarser level (wave
// numbers 2, 1, 0.5 and 0.25). A jet finds a point's displacement only
// within about half its longest wavelength, 6.3 px of the work image (the
// eyes 20 px apart) with the stored model's three levels; the clip's face at
// an eye distance of 40 px moves 14 px a frame, 7 in the work image, and a
// point that moved beyond that answered a wavelength off with a similarity
// above the flow's threshold, so the refit turned the graph by 10-20 degrees
// a frame: on 5 of the rolled clips' 60 frames the landmarker started 4-37
// degrees off and kept it (none with four levels, and the tracked box no
// longer shrinks by 5 % between revisions). The added level's cost is within
// the tracker bench's spread.
constexpr int kFlowLevels = 4;

}  // namespace

std::string TranslatedFinderText(const TranslatedCascade& cA, StageForm formA, bool trackingA,
                                 const TranslatedCascade* turnedA) {
  const WindowEyes eyes = CalibratedWindowEyes();
  const float minDistance = static_cast<float>(std::hypot(eyes.rightX - eyes.leftX, eyes.rightY - eyes.leftY));
  const std::string size = std::to_string(cA.width), height = std::to_string(cA.height);
  std::string mainChannel = RefText(SequenceText({TranslatedFeatureText(cA, 0, static_cast<int32>(cA.stages.size()), formA)}, 1));
  if (turnedA != nullptr) mainChannel += TurnedChannelText(*turnedA, cA.width, cA.height, formA);
  std::string d = "vlf_AdvancedDetector 1.02\n";
  d += Key("patch size =", "vlf_PatchSize 1.00\nwidth = " + size + "\nheight = " + height + "\n");
  d += Key("min distance =", FloatText(minDistance));
  d += Key("max distance =", FloatText(kMaxDistance));
  // The channel covers -15..15; the scan turns its input for the rest.
  d += Key("min roll =", "-45");
  d += Key("max roll =", "45");
  d += Key("internal sensitivity =", "0");
  d += Key("external sensitivity =", "-6");  // min hits 7
  d += Key("min variance =", "1");
  d += Key("scale step =", "1.1");
  d += Key("border width =", "0");
  d += Key("border height =", "0");
  d += Key("border softening =", "0.75");
  d += Key("use border in eff max scale =", "false");
  d += Key("section height =", "0");
  d += Key("overlap thr =", "0.3");
  d += Key("outlier roll dev =", "30");
  d += Key("outlier log scale dev =", "0.2");
  d += Key("outlier center dev =", "0.25");
  d += Key("roll refinement =", "false");
  d += Key("ref graph =", RefText(RefGraphText()));
  d += Key("ref id 1 =", "0");
  d += Key("ref id 2 =", "1");
  const std::string preChannels = PreChannelsText(cA, turnedA, formA);
  d += Key("pre channels =", "vlf_ChannelArr 1.00\nfeature list = ebs_ObjectList\n" + preChannels + "end_of_list\n");
  d += Key("main channels =", "vlf_ChannelArr 1.00\nfeature list = ebs_ObjectList\n" + mainChannel + "end_of_list\n");
  d += Key("pan map =", RefText(""));
  d += Key("tilt map =", RefText(""));
  d += Key("local detector =", RefText(""));

  std::string t = "vtr_StdTracker 1.00\n";
  t += Key("detector =", RefText(d));
  t += TrackerTrackingText(trackingA, kFlowLevels);
  t += Key("region =", "ets_IntRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 )");
  t += Key("scale range =", RangeText(minDistance, kMaxDistance));
  t += Key("roll range =", RangeText(-45.0f, 45.0f));
  t += Key("pan range =", RangeText(-90.0f, 90.0f));
  t += Key("tilt range =", RangeText(-90.0f, 90.0f));
  t += Key("detector sensitivity =", "-6");
  t += Key("detector sensitivity offset =", "0");
  t += Key("quality =", "1");
  // No smoothing in the tracking form either: with the synthetic tracking
  // module's 0.1 the filter's lag left the landmarker's start, and the nose
  // root the effects read, 0.10-0.11 box sides behind a face moving 17 px a
  // frame (0.05-0.08 without).
  t += Key("smoothness =", "0");
  t += Key("frame rate =", "30");

  std::string m = "vde_TrackerModule\nepi_Module version = 2.01\nmodule id = 0\nprocess approved only = true\n1.01\n";
  m += Key("tracker =", RefText(t));
  m += Key("pass color image =", "false");
  m += Key("allow region change =", "false");
  m += Key("allow roll change =", "true");
  m += Key("allow pan change =", "false");
  m += Key("allow tilt change =", "false");
  m += Key("allow sensitivity change =", "false");
  m += Key("allow smoothness change =", "false");
  m += Key("allow quality change =", "false");
  m += Key("box param =", ObjectText(vde_BoxParam()));
  return m;
}

namespace {

// The eye search: the finder's eyes may lie a fifth of the eye distance
// off, so the scan reaches 8 window pixels (0.27 eye distances) either way;
// only windows that pass all but the last four stages count (stage base
// 0.1), and a node whose cascade never answers stays near its predicted
// place (the prior).
constexpr int32 kEyeScan = 16;
constexpr float kEyeStageBase = 0.1f;
constexpr float kEyeInputStdDev = 8.0f;
constexpr float kEyeInputActivity = 1.0f;
constexpr float kEyePrecision = 8.0f;
// The second layer: the same search from the first fit's graph, its priors
// three times as wide (the anchors' precision a ninth of the first
// layer's). The first fit takes back only about half of a start's scale
// error (the cascade's eyes answer at the window's scale) and little of its
// roll (the anchors span the face from forehead to chin); the second, from
// eyes already near their place, takes most of the rest.
constexpr float kEyeRefineStdDev = 24.0f;
// The topology's shape spread, in eye distances: the synthetic landmarker's
// 0.02 holds the eye distance at the start graph's (a finder's, 20 % off on
// many real faces: the found eyes then stayed where the start put them);
// 0.15 lets the found eyes set it (0.2 also let the start's roll through).
constexpr double kEyeShapeSpread = 0.15;
// Nodes that hold the silent feature (below): nose tip, mouth centre,
// forehead and chin. Two eyes alone leave the fit's tilt and pan free (it
// turned the face by up to 170 degrees); these four keep the start graph's
// shape with the prior's precision, a tenth of a found eye's.
constexpr int32 kAnchorIds[] = {9, 45, 312, 314};
const char* const kEmptyRef = "ebs_ObjectRef to NULL";

// A feature that never answers: every window falls below its minimum
// variance before its first stage, and it has more stages than the layer's
// stage weights reach, so no window counts. A node that holds it gets the
// layer's prior alone: a detection where the start graph puts the node.
std::string SilentFeatureText(const TranslatedCascade& cA) {
  CompactHead head;
  head.patchWidth = cA.width;
  head.patchHeight = cA.height;
  head.minVariance = 3e38f;
  head.specs = TranslatedSpecs(0.5f);
  constexpr int32 kStages = 8;
  std::vector<vlf_CompactRectData> atoms;
  for (int32 s = 0; s < kStages; ++s) {
    head.stageSizes.push_back(1);
    head.rejThr.push_back(0.0f);
    head.fpr.push_back(0.5f);
    atoms.push_back(cA.atoms[static_cast<size_t>(s) % cA.atoms.size()]);
  }
  head.activeStages = kStages;
  return RectFeatureText(head, atoms);
}

// The object of composed text, read (and judged) by the library's reader.
ebs_ObjectPtr ObjectOf(const std::string& textA) {
  esm_InMemStream in(textA.c_str(), static_cast<int64>(textA.size() + 1), esm_IO_ASCII);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  if (object.isNull()) throw ert_Error("TranslatedLandmarkerText: composed text read to nothing");
  return object;
}

}  // namespace

std::string TranslatedLandmarkerText(const TranslatedCascade& eyeA) {
  const ebs_ObjectPtr eye =
      ObjectOf(SequenceText({TranslatedFeatureText(eyeA, 0, static_cast<int32>(eyeA.stages.size()))}, 1));
  // Both eye nodes hold the same cascade (frontal: never mirrored).
  ebs_ObjectISet set;
  set.insertKey(0).assign(*eye);
  set.insertKey(1).assign(*eye);
  const ebs_ObjectPtr silent = ObjectOf(SequenceText({SilentFeatureText(eyeA)}, 1));
  for (int32 id : kAnchorIds) set.insertKey(id).assign(*silent);
  const std::string fit = std::string("vtp_TopologyFit 1.00\n{\ntopology = ") + kEmptyRef +
                          "\ndefault std dev = 1\nrigid iterations = 10\nisotropic fit = true\n}\n";
  const auto layerText = [&](bool resetA, float stdA) {
    std::string layer = "vlf_LocalTopologyLayer 1.00\n{\n";
    layer += "topology fit = " + RefText(fit);
    layer += "ref distance = vde_RefDistance 1.00\nid1 = 0\nid2 = 1\nvalue = " + FloatText(kEyeLandmarkerDistance) + "\n";
    layer += "scan width = " + std::to_string(kEyeScan) + "\nscan height = " + std::to_string(kEyeScan) + "\n";
    layer += "feature set = " + ObjectText(set) + "\n";
    layer += "stage base = " + FloatText(kEyeStageBase) + "\nmax pan dev = 360\nmax tilt dev = 360\n";
    layer += "input std dev = " + FloatText(stdA) + "\ninput activity = " + FloatText(kEyeInputActivity) + "\n";
    layer += "precision = " + FloatText(kEyePrecision) + "\nreset detection = " + (resetA ? "true" : "false") +
             "\nreplace detections = false\n}\n";
    return layer;
  };
  ebs_ObjectArr layers;
  layers.grow().assign(*ObjectOf(layerText(false, kEyeInputStdDev)));
  // The second fit starts from the first's graph (eyes placed, anchors
  // turned and scaled with them) and drops the first's detections.
  layers.grow().assign(*ObjectOf(layerText(true, kEyeRefineStdDev)));
  // The score sums both layers' weights: the map's points scale with them.
  const float layerCount = static_cast<float>(layers.size());
  std::string d = "vlf_LocalTopologyLayerDetector 1.00\n{\n";
  d += "topology = " + RefText(LandmarkerTopologyText(kEyeShapeSpread));
  d += "id assoc = " + LandmarkerIdAssocText() + "\nmirror pan = true\n";
  d += "layer arr = " + ObjectText(layers) + "\n}\n";
  ets_FloatVec unit;
  unit.size(1);
  unit[0] = 1.0f;
  ebs_FloatArr scores, confidences;
  for (const float v : {0.0f, 6.0f, kEyeLandmarkerFaceScore, 300.0f}) scores.pushBack(v * layerCount);
  for (const float v : {0.0f, 0.1f, 0.2f, 0.9f}) confidences.pushBack(v);
  const std::string map =
      ObjectText(vop_SclMapSclOpChnSclMap(vop_LinSclMap(unit, 0.0f), vop_LinInterpSclOp(scores, confidences)));
  std::string m = "vde_LandmarkerModule\nepi_Module version = 2.01\nmodule id = 0\nprocess approved only = true\n";
  m += "1.01\n{\nallow color = false\n";
  m += "local detector = " + RefText(d);
  m += std::string("pose estimator = ") + kEmptyRef + "\nlight estimator = " + kEmptyRef + "\n";
  m += "conf map = " + RefText(map);
  m += std::string("sdk graph = ") + kEmptyRef + "\nbox param = " + kEmptyRef + "\n}\n";
  return m;
}

}  // namespace facemodels
