#include "Kernel/common/models/facerender.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/LearnedFeature/mastergraph.h"

namespace {

const char kRenderSig[] = "RenderFace";
constexpr int32_t kMaxSide = 8192;
constexpr int kSuper = 4;  // samples per pixel side

// Independent random streams, so that e.g. the noise level does not move the
// face's shape or the background's clutter.
enum Stream : uint32_t { kShapeStream = 1, kBackgroundStream = 2, kNoiseStream = 3, kScrambleStream = 4 };

// Mixes the seed with the stream number so that neighbouring seeds give
// unrelated streams (std::mt19937 seeded with 1 and 2 start alike).
uint32_t StreamSeed(uint32_t seedA, uint32_t streamA) {
  uint64_t z = (static_cast<uint64_t>(seedA) << 8) + streamA + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<uint32_t>(z ^ (z >> 32));
}

// Our own distributions over std::mt19937, whose raw output the standard fixes;
// the standard's distributions may differ between libraries.
class Random {
 public:
  explicit Random(uint32_t seedA) : engine_(seedA) {}
  // Uniform in (0, 1), never 0 or 1.
  double Uniform() { return (static_cast<double>(engine_() >> 8) + 0.5) * (1.0 / 16777216.0); }
  double Uniform(double loA, double hiA) { return loA + (hiA - loA) * Uniform(); }
  // Standard normal by Box-Muller; the second value of a pair is dropped so
  // that each call consumes exactly two draws.
  double Normal() {
    const double u = Uniform();
    const double v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }
  uint32_t Below(uint32_t nA) { return static_cast<uint32_t>(Uniform() * nA) % nA; }

 private:
  std::mt19937 engine_;
};

struct Vec2 {
  double x;
  double y;
};

Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 operator*(double s, Vec2 a) { return {s * a.x, s * a.y}; }
double Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
double Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
Vec2 Mid(Vec2 a, Vec2 b) { return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)}; }

// An ellipse by centre and two (not necessarily orthogonal) half axes: the
// affine image of the unit disc, which is what orthographic projection makes
// of a flat round part.
struct Ellipse {
  Vec2 centre;
  Vec2 a;
  Vec2 b;
  double inverse[4];  // of the matrix (a b)

  void Prepare() {
    double det = a.x * b.y - b.x * a.y;
    if (std::fabs(det) < 1e-12) det = det < 0 ? -1e-12 : 1e-12;
    inverse[0] = b.y / det;
    inverse[1] = -b.x / det;
    inverse[2] = -a.y / det;
    inverse[3] = a.x / det;
  }
  // Squared radius of the point in the ellipse's own coordinates: < 1 inside.
  double Radius2(Vec2 pA) const {
    const Vec2 d = pA - centre;
    const double s = inverse[0] * d.x + inverse[1] * d.y;
    const double t = inverse[2] * d.x + inverse[3] * d.y;
    return s * s + t * t;
  }
};

// A box (left, top, right, bottom) that a part cannot act outside of, with a
// pixel's margin for rounding; a part whose region is not bounded (an
// ellipse so flat that its inverse was clamped) gets an unbounded box.
struct PartBox {
  double box[4];

  bool Meets(double x0A, double y0A, double x1A, double y1A) const {
    return box[0] <= x1A && box[2] >= x0A && box[1] <= y1A && box[3] >= y0A;
  }
};

PartBox UnboundedBox() { return PartBox{{-1e300, -1e300, 1e300, 1e300}}; }

// The box of centre + s a + t b for |s|, |t| < 1: it holds an ellipse by
// these half axes (and an eye's almond in it).
PartBox AxesBox(Vec2 centreA, Vec2 aA, Vec2 bA) {
  if (std::fabs(aA.x * bA.y - bA.x * aA.y) < 1e-12) return UnboundedBox();
  const double hx = std::fabs(aA.x) + std::fabs(bA.x) + 1.0, hy = std::fabs(aA.y) + std::fabs(bA.y) + 1.0;
  return PartBox{{centreA.x - hx, centreA.y - hy, centreA.x + hx, centreA.y + hy}};
}

Ellipse MakeEllipse(Vec2 centreA, Vec2 aA, Vec2 bA) {
  Ellipse e{centreA, aA, bA, {0, 0, 0, 0}};
  e.Prepare();
  return e;
}

// A segment with round ends, a darkening factor that may run from one end
// to the other.
struct Capsule {
  Vec2 p;
  Vec2 q;
  double halfWidth;
  double factorAtP;
  double factorAtQ;

  // The factor at the point, or 1 outside.
  double Factor(Vec2 pointA) const {
    const Vec2 d = q - p;
    const double len2 = Dot(d, d);
    double t = len2 > 0 ? Dot(pointA - p, d) / len2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    const Vec2 closest = p + t * d;
    const Vec2 off = pointA - closest;
    if (Dot(off, off) > halfWidth * halfWidth) return 1.0;
    return factorAtP + (factorAtQ - factorAtP) * t;
  }
  PartBox Box() const {
    const double r = halfWidth + 1.0;
    return PartBox{{std::min(p.x, q.x) - r, std::min(p.y, q.y) - r, std::max(p.x, q.x) + r, std::max(p.y, q.y) + r}};
  }
};

// An eye: an almond between the corners, as high as top to bottom, with a
// round iris, both centred on the eye centre node. Both are point-symmetric
// about that node, so the dark blob's centroid is the eye centre whatever
// the pose and jitter. The levels are absolute, not shaded with the skin.
struct Eye {
  Ellipse frame;  // half axes: corner to corner, bottom to top
  Vec2 centre;
  double irisRadius;
  double eyeLevel;
  double irisLevel;

  // The eye's level at the point, or a negative number outside.
  double Level(Vec2 pA) const {
    const Vec2 d = pA - centre;
    const double s = frame.inverse[0] * d.x + frame.inverse[1] * d.y;
    const double t = frame.inverse[2] * d.x + frame.inverse[3] * d.y;
    if (s * s >= 1.0 || std::fabs(t) >= 1.0 - s * s) return -1.0;
    return Dot(d, d) < irisRadius * irisRadius ? irisLevel : eyeLevel;
  }
};

Eye MakeEye(Vec2 innerA, Vec2 outerA, Vec2 topA, Vec2 bottomA, Vec2 centreA, double skinA) {
  Eye eye;
  eye.centre = centreA;
  eye.frame = MakeEllipse(centreA, 0.5 * (outerA - innerA), 0.5 * (topA - bottomA));
  eye.irisRadius = 0.4 * Length(topA - bottomA);
  eye.eyeLevel = 0.4 * skinA;
  eye.irisLevel = 0.12 * skinA;
  return eye;
}

struct ClutterShape {
  bool round;
  double x0, y0, x1, y1;  // the box (or the ellipse's box)
  double level;
};

struct Background {
  FaceBackground kind;
  double level;
  double gradX = 0, gradY = 0, cx = 0, cy = 0;
  std::vector<ClutterShape> shapes;

  // The level at a point from the `countA` clutter shapes listed in `listA`
  // (indices in drawing order): a sample outside a shape's box takes nothing
  // from it, so a pixel needs only the shapes whose boxes it meets.
  double At(double xA, double yA, size_t countA, const uint32_t* listA) const {
    if (kind == FaceBackground::kGradient) return level + gradX * (xA - cx) + gradY * (yA - cy);
    double v = level;
    if (kind == FaceBackground::kClutter) {
      for (size_t k = 0; k < countA; ++k) {
        const ClutterShape& s = shapes[listA[k]];
        if (xA < s.x0 || xA >= s.x1 || yA < s.y0 || yA >= s.y1) continue;
        if (s.round) {
          const double u = (2.0 * xA - s.x0 - s.x1) / (s.x1 - s.x0);
          const double w = (2.0 * yA - s.y0 - s.y1) / (s.y1 - s.y0);
          if (u * u + w * w >= 1.0) continue;
        }
        v = s.level;
      }
    }
    return v;
  }
  // The shapes whose boxes meet the pixel square [xA, xA + 1] x [yA, yA + 1],
  // in drawing order, into `listA`; their count.
  size_t ShapesAt(int32_t xA, int32_t yA, std::vector<uint32_t>* listA) const {
    listA->clear();
    for (size_t k = 0; k < shapes.size(); ++k) {
      const ClutterShape& s = shapes[k];
      if (s.x0 <= xA + 1 && s.x1 >= xA && s.y0 <= yA + 1 && s.y1 >= yA) listA->push_back(static_cast<uint32_t>(k));
    }
    return listA->size();
  }
};

Background MakeBackground(const FaceRenderParams& pA) {
  Background bg;
  bg.kind = pA.background;
  bg.level = pA.backgroundLevel;
  Random rnd(StreamSeed(pA.seed, kBackgroundStream));
  const double w = pA.width, h = pA.height;
  if (pA.background == FaceBackground::kGradient) {
    // A ramp of +-40 levels across the frame in a random direction.
    const double angle = rnd.Uniform(0.0, 6.283185307179586);
    const double slope = 80.0 / std::max(1.0, std::sqrt(w * w + h * h));
    bg.gradX = slope * std::cos(angle);
    bg.gradY = slope * std::sin(angle);
    bg.cx = 0.5 * w;
    bg.cy = 0.5 * h;
  } else if (pA.background == FaceBackground::kClutter) {
    const int count = 12 + static_cast<int>(rnd.Below(12));
    const double side = std::max(4.0, 0.3 * std::min(w, h));
    for (int i = 0; i < count; ++i) {
      ClutterShape s;
      s.round = rnd.Below(2) == 1;
      const double sw = rnd.Uniform(0.1, 1.0) * side, sh = rnd.Uniform(0.1, 1.0) * side;
      s.x0 = rnd.Uniform(-0.5 * sw, w - 0.5 * sw);
      s.y0 = rnd.Uniform(-0.5 * sh, h - 0.5 * sh);
      s.x1 = s.x0 + sw;
      s.y1 = s.y0 + sh;
      s.level = pA.backgroundLevel + rnd.Uniform(-70.0, 70.0);
      bg.shapes.push_back(s);
    }
  }
  return bg;
}

void Check(bool okA, const char* whatA) {
  if (!okA) throw ert_Error("%s:\n%s", kRenderSig, whatA);
}

void CheckParams(const FaceRenderParams& pA) {
  Check(pA.width >= 1 && pA.width <= kMaxSide && pA.height >= 1 && pA.height <= kMaxSide,
        "width and height must lie in 1..8192");
  Check(std::isfinite(pA.eyeMidX) && std::isfinite(pA.eyeMidY) && std::fabs(pA.eyeMidX) < 1e6 &&
            std::fabs(pA.eyeMidY) < 1e6,
        "the eye midpoint must be finite");
  Check(std::isfinite(pA.eyeDistance) && pA.eyeDistance > 0.0 && pA.eyeDistance <= 4.0 * kMaxSide,
        "the eye distance must be positive and at most 32768");
  Check(std::isfinite(pA.tilt) && std::isfinite(pA.pan) && std::isfinite(pA.roll) && std::fabs(pA.tilt) <= 360.0 &&
            std::fabs(pA.pan) <= 360.0 && std::fabs(pA.roll) <= 360.0,
        "tilt, pan and roll must be finite degrees within +-360");
  Check(std::isfinite(pA.skinLevel) && std::isfinite(pA.backgroundLevel) && pA.skinLevel >= 0.0 &&
            pA.backgroundLevel >= 0.0,
        "the levels must be finite and not negative");
  Check(std::isfinite(pA.shapeJitter) && pA.shapeJitter >= 0.0 && pA.shapeJitter <= 1.0,
        "the shape jitter must lie in 0..1");
  Check(std::isfinite(pA.noiseSigma) && pA.noiseSigma >= 0.0, "the noise must be finite and not negative");
  Check(std::isfinite(pA.gain) && pA.gain >= 0.0, "the gain must be finite and not negative");
  Check(std::isfinite(pA.secondBackgroundLevel) &&
            (pA.secondBackgroundLevel < 0.0 || pA.background == FaceBackground::kFlat),
        "a second background level must be finite and needs the flat background");
  Check(pA.background == FaceBackground::kFlat || pA.background == FaceBackground::kGradient ||
            pA.background == FaceBackground::kClutter,
        "unknown background");
  Check(pA.content == FaceContent::kFace || pA.content == FaceContent::kBackgroundOnly ||
            pA.content == FaceContent::kScrambled,
        "unknown content");
}

// The feature groups that a scrambled face moves as wholes.
const int32_t kLeftEye[] = {0, 220, 221, 222, 223, 304, -1};
const int32_t kRightEye[] = {1, 224, 225, 226, 227, 305, -1};
const int32_t kLeftBrow[] = {2, 3, 300, 301, -1};
const int32_t kRightBrow[] = {4, 5, 302, 303, -1};
const int32_t kNose[] = {6, 9, 43, 44, 200, 201, 202, 203, -1};
const int32_t kMouth[] = {10, 11, 12, 13, 45, 306, 307, 313, -1};
const int32_t* const kGroups[] = {kLeftEye, kRightEye, kLeftBrow, kRightBrow, kNose, kMouth};

// The nodes that bound the head: cheeks, ears, the jaw, the chin and the
// forehead between the brows; none of them belongs to a part that a scrambled
// face moves, so its head stays where a face's would be.
const int32_t kOutline[] = {234, 235, 240, 241, 242, 243, 244, 245, 246, 247, 312, 314, 315, 316};

struct MasterNodes {
  std::vector<int32_t> ids;
  std::vector<ets_Float3DVec> pos;

  int Index(int32_t idA) const {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (ids[i] == idA) return static_cast<int>(i);
    }
    return -1;
  }
};

MasterNodes LoadMaster() {
  egp_init();
  const egp_SpatialGraph graph = vlf_masterGraph();
  MasterNodes m;
  for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
    m.ids.push_back(graph.node(i).id);
    m.pos.push_back(graph.node(i).position);
  }
  return m;
}

const MasterNodes& Master() {
  static const MasterNodes master = LoadMaster();
  return master;
}

// The face's parts in pixels, ready to be sampled.
struct FaceDrawing {
  Ellipse head;
  double headBox[4];  // left, top, right, bottom
  double skin;
  Capsule nose;
  Ellipse upperLip;
  Ellipse lowerLip;
  Capsule mouth[2];
  Ellipse nostrils[2];
  Capsule brows[2];
  Eye eyes[2];

  // The parts in the order At applies them, each with its bit in a mask.
  enum Part {
    kNosePart,
    kUpperLipPart,
    kLowerLipPart,
    kMouth0Part,
    kMouth1Part,
    kNostril0Part,
    kNostril1Part,
    kBrow0Part,
    kBrow1Part,
    kEye0Part,
    kEye1Part,
    kPartCount
  };
  PartBox partBoxes[kPartCount];

  void PrepareBoxes() {
    partBoxes[kNosePart] = nose.Box();
    partBoxes[kUpperLipPart] = AxesBox(upperLip.centre, upperLip.a, upperLip.b);
    partBoxes[kLowerLipPart] = AxesBox(lowerLip.centre, lowerLip.a, lowerLip.b);
    partBoxes[kMouth0Part] = mouth[0].Box();
    partBoxes[kMouth1Part] = mouth[1].Box();
    partBoxes[kNostril0Part] = AxesBox(nostrils[0].centre, nostrils[0].a, nostrils[0].b);
    partBoxes[kNostril1Part] = AxesBox(nostrils[1].centre, nostrils[1].a, nostrils[1].b);
    partBoxes[kBrow0Part] = brows[0].Box();
    partBoxes[kBrow1Part] = brows[1].Box();
    partBoxes[kEye0Part] = AxesBox(eyes[0].frame.centre, eyes[0].frame.a, eyes[0].frame.b);
    partBoxes[kEye1Part] = AxesBox(eyes[1].frame.centre, eyes[1].frame.a, eyes[1].frame.b);
  }

  // The parts whose boxes meet the pixel square [xA, xA + 1] x [yA, yA + 1].
  uint32_t PartsAt(int32_t xA, int32_t yA) const {
    uint32_t mask = 0;
    for (int i = 0; i < kPartCount; ++i) {
      if (partBoxes[i].Meets(xA, yA, xA + 1.0, yA + 1.0)) mask |= 1u << i;
    }
    return mask;
  }

  // The face's level at a point from the parts in `partsA` alone into
  // `levelA`; false off the head. A part left out is one the point lies
  // outside of, whose factor is 1 and whose test fails, so the level is the
  // same to the bit as from every part.
  bool At(Vec2 pA, uint32_t partsA, double* levelA) const {
    const double r2 = head.Radius2(pA);
    if (r2 >= 1.0) return false;
    // Darker towards the rim, so the head reads as round.
    double& v = *levelA;
    v = skin * (1.0 - 0.18 * r2 * r2);
    if (partsA == 0) return true;
    auto has = [partsA](Part partA) { return (partsA >> partA & 1u) != 0; };
    v *= has(kNosePart) ? nose.Factor(pA) : 1.0;
    if ((has(kUpperLipPart) && upperLip.Radius2(pA) < 1.0) || (has(kLowerLipPart) && lowerLip.Radius2(pA) < 1.0)) {
      v *= 0.78;
    }
    v *= std::min(has(kMouth0Part) ? mouth[0].Factor(pA) : 1.0, has(kMouth1Part) ? mouth[1].Factor(pA) : 1.0);
    if (has(kNostril0Part) && nostrils[0].Radius2(pA) < 1.0) v *= 0.35;
    if (has(kNostril1Part) && nostrils[1].Radius2(pA) < 1.0) v *= 0.35;
    v *= std::min(has(kBrow0Part) ? brows[0].Factor(pA) : 1.0, has(kBrow1Part) ? brows[1].Factor(pA) : 1.0);
    for (int i = 0; i < 2; ++i) {
      if (!has(i == 0 ? kEye0Part : kEye1Part)) continue;
      const double level = eyes[i].Level(pA);
      if (level >= 0.0) v = level;
    }
    return true;
  }
};

// eyeMidA and acrossA are the eye midpoint and the unit direction from eye
// 0 to eye 1 of the unscrambled face, which scrambling leaves to the head.
FaceDrawing MakeDrawing(const std::vector<FaceNodeTruth>& nodesA, Vec2 eyeMidA, Vec2 acrossA, double eyeDistanceA,
                        double skinA) {
  const MasterNodes& m = Master();
  auto at = [&](int32_t idA) {
    const FaceNodeTruth& n = nodesA[static_cast<size_t>(m.Index(idA))];
    return Vec2{n.x, n.y};
  };
  const double d = eyeDistanceA;
  FaceDrawing f;
  f.skin = skinA;

  // The head: an ellipse along the eyes' line around the outline nodes,
  // reaching from above the brows down to the chin.
  const Vec2 eyeMid = eyeMidA;
  const Vec2 u = acrossA;
  const Vec2 v{-u.y, u.x};
  double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
  for (int32_t id : kOutline) {
    const Vec2 p = at(id) - eyeMid;
    minU = std::min(minU, Dot(p, u));
    maxU = std::max(maxU, Dot(p, u));
    minV = std::min(minV, Dot(p, v));
    maxV = std::max(maxV, Dot(p, v));
  }
  minV -= 0.8 * d;  // the forehead above the brows
  const double cu = 0.5 * (minU + maxU), cv = 0.5 * (minV + maxV);
  const double au = std::max(0.5, 0.5 * (maxU - minU)), av = std::max(0.5, 0.5 * (maxV - minV));
  f.head = MakeEllipse(eyeMid + cu * u + cv * v, au * u, av * v);
  const double hx = std::sqrt(au * au * u.x * u.x + av * av * v.x * v.x);
  const double hy = std::sqrt(au * au * u.y * u.y + av * av * v.y * v.y);
  f.headBox[0] = f.head.centre.x - hx;
  f.headBox[1] = f.head.centre.y - hy;
  f.headBox[2] = f.head.centre.x + hx;
  f.headBox[3] = f.head.centre.y + hy;

  // The nose: a band from the root to the tip, darkest at the tip.
  f.nose = Capsule{at(6), at(9), 0.11 * d, 1.0, 0.8};
  // The lips above and below the mouth line, as wide as the mouth corners.
  const Vec2 halfMouth = 0.5 * (at(13) - at(12));
  f.upperLip = MakeEllipse(Mid(at(10), at(45)), 0.95 * halfMouth, 0.5 * (at(45) - at(10)));
  f.lowerLip = MakeEllipse(Mid(at(45), at(11)), 0.85 * halfMouth, 0.5 * (at(11) - at(45)));
  f.mouth[0] = Capsule{at(12), at(45), 0.035 * d, 0.35, 0.35};
  f.mouth[1] = Capsule{at(45), at(13), 0.035 * d, 0.35, 0.35};
  f.nostrils[0] = MakeEllipse(at(43), 0.07 * d * u, 0.045 * d * v);
  f.nostrils[1] = MakeEllipse(at(44), 0.07 * d * u, 0.045 * d * v);
  f.brows[0] = Capsule{at(2), at(3), 0.08 * d, 0.6, 0.6};
  f.brows[1] = Capsule{at(4), at(5), 0.08 * d, 0.6, 0.6};
  // Eyes: inner corner, outer corner, top, bottom, centre.
  f.eyes[0] = MakeEye(at(221), at(223), at(220), at(222), at(0), skinA);
  f.eyes[1] = MakeEye(at(227), at(225), at(224), at(226), at(1), skinA);
  f.PrepareBoxes();
  return f;
}

uint8_t ToByte(double vA) {
  if (!(vA > 0.0)) return 0;
  if (vA >= 255.0) return 255;
  return static_cast<uint8_t>(std::floor(vA + 0.5));
}

}  // namespace

const FaceNodeTruth* FaceTruth::node(int32_t idA) const {
  for (const FaceNodeTruth& n : nodes) {
    if (n.id == idA) return &n;
  }
  return nullptr;
}

RenderedFace RenderFace(const FaceRenderParams& paramsA) {
  CheckParams(paramsA);
  const FaceRenderParams& p = paramsA;
  const MasterNodes& m = Master();

  RenderedFace out;
  out.width = p.width;
  out.height = p.height;
  FaceTruth& truth = out.truth;
  truth.tilt = p.tilt;
  truth.pan = p.pan;
  truth.roll = p.roll;
  const ets_Float3DMat R = vde_poseMat(
      ets_Float3DVec(static_cast<float>(p.tilt), static_cast<float>(p.pan), static_cast<float>(p.roll)),
      vde_EULER_CONVENTION_1);
  truth.poseMat = R;

  const bool drawFace = p.content != FaceContent::kBackgroundOnly;
  FaceDrawing drawing;
  if (drawFace) {
    truth.hasFace = p.content == FaceContent::kFace;
    truth.eyeDistance = p.eyeDistance;
    // Master units to pixels: the master eye centres become eyeDistance apart.
    const ets_Float3DVec& m0 = m.pos[static_cast<size_t>(m.Index(0))];
    const ets_Float3DVec& m1 = m.pos[static_cast<size_t>(m.Index(1))];
    const double mdx = static_cast<double>(m1.x) - m0.x, mdy = static_cast<double>(m1.y) - m0.y,
                 mdz = static_cast<double>(m1.z) - m0.z;
    const double scale = p.eyeDistance / std::sqrt(mdx * mdx + mdy * mdy + mdz * mdz);
    const double midX = 0.5 * (static_cast<double>(m0.x) + m1.x), midY = 0.5 * (static_cast<double>(m0.y) + m1.y),
                 midZ = 0.5 * (static_cast<double>(m0.z) + m1.z);

    // The face in master units about the eye midpoint, jittered (the eye
    // centres stay, so the eye distance holds exactly).
    const size_t n = m.ids.size();
    std::vector<double> fx(n), fy(n), fz(n);
    Random shape(StreamSeed(p.seed, kShapeStream));
    // Jitter is in eye distances; the master has two units per eye distance.
    const double jitter = 2.0 * p.shapeJitter;
    for (size_t i = 0; i < n; ++i) {
      fx[i] = m.pos[i].x - midX;
      fy[i] = m.pos[i].y - midY;
      fz[i] = m.pos[i].z - midZ;
      const double jx = shape.Normal(), jy = shape.Normal(), jz = shape.Normal();
      if (m.ids[i] == 0 || m.ids[i] == 1) continue;
      fx[i] += jitter * jx;
      fy[i] += jitter * jy;
      fz[i] += jitter * jz;
    }
    if (p.content == FaceContent::kScrambled) {
      // Each part moves as a whole to a random place inside the face and
      // turns by a random angle, so the parts keep their look but lose
      // their layout.
      Random scramble(StreamSeed(p.seed, kScrambleStream));
      for (const int32_t* group : kGroups) {
        double gx = 0, gy = 0;
        int count = 0;
        for (const int32_t* id = group; *id >= 0; ++id, ++count) {
          const size_t i = static_cast<size_t>(m.Index(*id));
          gx += fx[i];
          gy += fy[i];
        }
        gx /= count;
        gy /= count;
        const double tx = scramble.Uniform(-1.4, 1.4), ty = scramble.Uniform(-0.6, 2.8);
        const double angle = scramble.Uniform(0.0, 6.283185307179586);
        const double c = std::cos(angle), s = std::sin(angle);
        for (const int32_t* id = group; *id >= 0; ++id) {
          const size_t i = static_cast<size_t>(m.Index(*id));
          const double x = fx[i] - gx, y = fy[i] - gy;
          fx[i] = tx + c * x - s * y;
          fy[i] = ty + s * x + c * y;
        }
      }
    }

    // Turned about the eye midpoint, scaled and placed: x and y are the
    // orthographic projection.
    truth.nodes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      const double x = R.xx * fx[i] + R.xy * fy[i] + R.xz * fz[i];
      const double y = R.yx * fx[i] + R.yy * fy[i] + R.yz * fz[i];
      const double z = R.zx * fx[i] + R.zy * fy[i] + R.zz * fz[i];
      truth.nodes.push_back(FaceNodeTruth{m.ids[i], p.eyeMidX + scale * x, p.eyeMidY + scale * y, scale * z});
    }
    // The head lies along the turned x axis, seen from the camera.
    const double ax = R.xx, ay = R.yx, al = std::sqrt(ax * ax + ay * ay);
    const Vec2 across = al > 1e-6 ? Vec2{ax / al, ay / al} : Vec2{1.0, 0.0};
    drawing = MakeDrawing(truth.nodes, Vec2{p.eyeMidX, p.eyeMidY}, across, p.eyeDistance, p.skinLevel);
    truth.boxLeft = drawing.headBox[0];
    truth.boxTop = drawing.headBox[1];
    truth.boxRight = drawing.headBox[2];
    truth.boxBottom = drawing.headBox[3];
  }

  // 4 x 4 samples per pixel at the centres of a regular sub-grid; the face
  // is sampled only inside its box.
  const Background background = MakeBackground(p);
  Random noise(StreamSeed(p.seed, kNoiseStream));
  const size_t pixels = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  out.gray.resize(pixels);
  out.bgra.resize(pixels * 4);
  const bool second = p.secondBackgroundLevel >= 0.0;
  if (second) out.secondGray.resize(pixels);
  std::vector<uint32_t> shapes;
  for (int32_t y = 0; y < p.height; ++y) {
    for (int32_t x = 0; x < p.width; ++x) {
      const bool nearFace = drawFace && x + 1 >= drawing.headBox[0] && x <= drawing.headBox[2] &&
                            y + 1 >= drawing.headBox[1] && y <= drawing.headBox[3];
      // Only the parts and clutter shapes that reach the pixel are sampled.
      const uint32_t parts = nearFace ? drawing.PartsAt(x, y) : 0;
      const size_t shapeCount = background.ShapesAt(x, y, &shapes);
      double sum = 0.0, secondSum = 0.0;
      for (int sy = 0; sy < kSuper; ++sy) {
        for (int sx = 0; sx < kSuper; ++sx) {
          const Vec2 s{x + (sx + 0.5) / kSuper, y + (sy + 0.5) / kSuper};
          double face;
          if (nearFace && drawing.At(s, parts, &face)) {
            sum += face;
            secondSum += face;
          } else {
            sum += background.At(s.x, s.y, shapeCount, shapes.data());
            secondSum += p.secondBackgroundLevel;
          }
        }
      }
      double value = p.gain * sum / (kSuper * kSuper);
      double secondValue = p.gain * secondSum / (kSuper * kSuper);
      // Noise is drawn for every pixel, so that the stream stays aligned with
      // the pixels; without noise there is nothing to align. The second
      // picture, drawn alone, would have drawn the same.
      if (p.noiseSigma != 0.0) {
        const double g = p.noiseSigma * noise.Normal();
        value += g;
        secondValue += g;
      }
      const uint8_t b = ToByte(value);
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x);
      out.gray[i] = b;
      out.bgra[4 * i + 0] = b;
      out.bgra[4 * i + 1] = b;
      out.bgra[4 * i + 2] = b;
      out.bgra[4 * i + 3] = 255;
      if (second) out.secondGray[i] = ToByte(secondValue);
    }
  }
  return out;
}

double OutsideRangeEyeDistance(double minA, double maxA, uint32_t seedA) {
  Check(std::isfinite(minA) && std::isfinite(maxA) && minA > 0.0 && minA <= maxA,
        "the range must be finite and positive, its minimum at most its maximum");
  Random rnd(StreamSeed(seedA, kShapeStream));
  if (rnd.Below(2) == 0) return minA * rnd.Uniform(0.4, 0.8);
  return maxA * rnd.Uniform(1.25, 1.8);
}
