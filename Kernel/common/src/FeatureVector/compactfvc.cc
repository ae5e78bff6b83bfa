#include "Kernel/common/src/FeatureVector/compactfvc.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/dot.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FeatureVector/fv_internal.h"
#include "Kernel/common/src/FeatureVector/symcuemodel.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/imagelib.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kCompactVersion = 101;
const char* const kCompactSig =
    "float vfv_CompactFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA ) "
    "const";
const ebs_BitField kAllNodes(0xffffffffu);
// Face rectangle corners beyond this are refused (int32 arithmetic stays
// exact below it).
const double kMaxCorner = 1073741824.0;  // 2^30

// floor or ceil of a corner as int32; not finite or beyond kMaxCorner
// raises.
int32 corner(float vA, bool upA) {
  const double r = upA ? std::ceil(static_cast<double>(vA)) : std::floor(static_cast<double>(vA));
  if (!(std::fabs(r) <= kMaxCorner)) throw ert_Error("%s:\nface rectangle corner %g is out of range", kCompactSig, r);
  return static_cast<int32>(r);
}

}  // namespace

ebs_Object& vfv_CompactFvc::operator=(const ebs_Object& objectA) {
  return operator=(vfv_internal::assignable<vfv_CompactFvc>(objectA, vfv_CID_CompactFvc));
}

vfv_CueModelFvc& vfv_CompactFvc::operator=(const vfv_CueModelFvc& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfv_CompactFvc& vfv_CompactFvc::operator=(const vfv_CompactFvc& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerCueModel = cueModelE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  refGraphE = creatorA.refGraphE;
  eyeDistanceE = creatorA.eyeDistanceE;
  cueModelE = creatorA.cueModelE;
  symmetricE = creatorA.symmetricE;
  histEqualizationE = creatorA.histEqualizationE;
  maxDepthAngleE = creatorA.maxDepthAngleE;
  vectorMapE = creatorA.vectorMapE;
  scaleMarginE = creatorA.scaleMarginE;
  weightInfluenceE = creatorA.weightInfluenceE;
  return *this;
}

const ebs_ClassId& vfv_CompactFvc::classId() const { return vfv_classIdOf(vfv_CID_CompactFvc); }

const vfv_CueModel& vfv_CompactFvc::cueModel() const {
  return vfv_internal::heldCueModel(cueModelE, "const vfv_CueModel& vfv_CompactFvc::cueModel() const");
}

int32 vfv_CompactFvc::vecSize(int32 indexA) const {
  const int64 n = static_cast<int64>(cueModel().vecSize(indexA)) * (symmetricE ? 2 : 1);
  if (n > INT32_MAX) throw ert_Error("int32 vfv_CompactFvc::vecSize( int32 indexA ) const:\ntoo many entries");
  return static_cast<int32>(n);
}

esm_OutStream& vfv_CompactFvc::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kCompactVersion, true);
  writeRef(outA, "ref graph =         ", refGraphE);
  writeField(outA, "eye distance =      ", eyeDistanceE);
  writeField(outA, "scale margin =      ", scaleMarginE);
  writeRef(outA, "cue model =         ", cueModelE);
  writeField(outA, "symmetric =         ", symmetricE);
  writeField(outA, "hist equalization = ", histEqualizationE);
  writeField(outA, "max depth angle =   ", maxDepthAngleE);
  writeField(outA, "weight influence =  ", weightInfluenceE);
  writeRef(outA, "vector map =        ", vectorMapE);
  return outA;
}

esm_InStream& vfv_CompactFvc::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kCompactVersion, true);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "eye distance =", eyeDistanceE);
  readField(inA, "scale margin =", scaleMarginE);
  readRef(inA, "cue model =", cueModelE);
  readField(inA, "symmetric =", symmetricE);
  readField(inA, "hist equalization =", histEqualizationE);
  readField(inA, "max depth angle =", maxDepthAngleE);
  if (v > 100) readField(inA, "weight influence =", weightInfluenceE);
  readRef(inA, "vector map =", vectorMapE);
  return inA;
}

float vfv_CompactFvc::process(const eim_Image& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) throw ert_Error("%s:\nimageA must be eim_ByteImage", kCompactSig);
  // This creator's own work image or work graph as the input (a second run
  // over what the first left): the run overwrote them while it still read
  // them, the work image resized under the downscale's reads. Such an input
  // is taken as a copy.
  eim_ByteImage ownImage;
  egp_SpatialGraph ownGraph;
  if (&imageA == &workImageE) ownImage = workImageE;
  if (&graphA == &workGraphE) ownGraph = workGraphE;
  const eim_ByteImage& image = &imageA == &workImageE ? ownImage : static_cast<const eim_ByteImage&>(imageA);
  const egp_SpatialGraph& face = &graphA == &workGraphE ? ownGraph : graphA;
  const vfv_CueModel& held = vfv_internal::heldCueModel(cueModelE, kCompactSig);
  vfr_checkVectorMap(vectorMapE, kCompactSig);
  const egp_SpatialGraph* ref = dynamic_cast<const egp_SpatialGraph*>(refGraphE.get());
  if (ref == nullptr) {
    // An object of another class is refused by the spatial graph's own checked assignment.
    if (!refGraphE.isNull()) workGraphE = static_cast<const ebs_Object&>(*refGraphE.get());
    // An empty reference would be read through a null pointer.
    throw ert_Error("%s:\nref graph of class '%s' is not a egp_SpatialGraph", kCompactSig,
                    refGraphE.isNull() ? "NULL" : refGraphE.get()->classId().name);
  }
  const float eyes = vfr_eyeDistance3D(*ref);
  if (eyes == -1.0f) throw ert_Error("%s:\nreference graph has no eye nodes", kCompactSig);
  if (!(eyes > 0.0f) || !std::isfinite(eyes)) throw ert_Error("%s:\nreference graph's eye nodes coincide", kCompactSig);
  if (!(eyeDistanceE > 0.0f) || !std::isfinite(eyeDistanceE)) {
    throw ert_Error("%s:\neye distance %g must be a positive number", kCompactSig, static_cast<double>(eyeDistanceE));
  }
  gaborE.initTables();
  // Within the caller's budget when an array runs this creator.
  const vcv_CallBudget call;
  gaborE.renewBudget();
  vfv_SymCueModel sym;
  sym.shareBase(cueModelE);
  const vfv_CueModel& model = symmetricE ? static_cast<const vfv_CueModel&>(sym) : held;
  const int32 n = model.size();

  // The reference centred and scaled to the eye distance.
  workGraphE = *ref;
  const ets_Float3DVec c = workGraphE.centerOfGravity(kAllNodes);
  workGraphE.translate(ets_Float3DVec(-c.x, -c.y, -c.z), kAllNodes);
  workGraphE.interpolate(ets_Float3DVec(0, 0, 0), workGraphE, kAllNodes, eyeDistanceE / eyes);

  // First fit, face scale and rectangle.
  ets_Float3DAlt alt = egp_rigidAlt(workGraphE, face);
  const float det = alt.mat.xx * alt.mat.yy - alt.mat.xy * alt.mat.yx;
  const float s = std::sqrt(std::max(det, 0.01f));
  float minX = 3.4028235e38f, minY = 3.4028235e38f, maxX = -3.4028235e38f, maxY = -3.4028235e38f;
  vfv_CueInfo ci;
  for (int32 i = 0; i < n; ++i) {
    model.cueInfo(i, ci);
    const float r = ci.effRadius() * s;
    const ets_Float3DVec p = alt * ci.positionE;
    minX = std::min(minX, p.x - r);
    maxX = std::max(maxX, p.x + r);
    minY = std::min(minY, p.y - r);
    maxY = std::max(maxY, p.y + r);
  }
  const int32 x0 = corner(minX, false), y0 = corner(minY, false), x1 = corner(maxX, true), y1 = corner(maxY, true);
  const double kd = std::nearbyint(std::max(static_cast<double>(s - scaleMarginE), 1.0));
  // Any factor is taken: the block loops stay inside the image's section,
  // which a factor beyond its size leaves empty. Only one without an int32
  // value (NaN from a face scale that is not a number) is refused, as its
  // conversion would be undefined.
  if (!(kd <= static_cast<double>(INT32_MAX))) {
    throw ert_Error("%s:\ndownscale factor %g is not an int32", kCompactSig, kd);
  }
  const int32 k = static_cast<int32>(kd);

  egp_SpatialGraph g = face;
  if (k == 1) {
    const int64 w = static_cast<int64>(x1) - x0, h = static_cast<int64>(y1) - y0;
    if (w < 0 || h < 0 || w > vfr_kMaxWorkWidth || h > vfr_kMaxWorkWidth) {
      throw ert_Error("%s:\nface rectangle %lld x %lld is outside 0 .. %i", kCompactSig, static_cast<long long>(w),
                      static_cast<long long>(h), vfr_kMaxWorkWidth);
    }
    workImageE.size(static_cast<int32>(w), static_cast<int32>(h));
    for (int32 y = 0; y < h; ++y) {
      uint8* row = workImageE.row(y);
      const int64 sy = static_cast<int64>(y0) + y;
      for (int32 x = 0; x < w; ++x) {
        const int64 sx = static_cast<int64>(x0) + x;
        const bool inside = sx >= 0 && sy >= 0 && sx < image.width() && sy < image.height();
        row[x] = inside ? image.row(static_cast<int32>(sy))[sx] : 0;
      }
    }
    g.translateXY(ets_Float2DVec(static_cast<float>(-x0), static_cast<float>(-y0)), kAllNodes);
    workX0E = x0;
    workY0E = y0;
  } else {
    const int32 sx0 = std::max(x0, 0), sy0 = std::max(y0, 0);
    const int32 sx1 = std::max(sx0, std::min(x1, image.width())), sy1 = std::max(sy0, std::min(y1, image.height()));
    const int32 w = (sx1 - sx0) / k, h = (sy1 - sy0) / k;
    workImageE.size(w, h);
    rowSumsE.resize(static_cast<size_t>(w));
    const float q = static_cast<float>(1.0 / (static_cast<double>(k) * k));
    for (int32 y = 0; y < h; ++y) {
      std::fill(rowSumsE.begin(), rowSumsE.end(), 0);
      for (int32 dy = 0; dy < k; ++dy) {
        const uint8* src = image.row(sy0 + y * k + dy) + sx0;
        for (int32 x = 0; x < w; ++x) {
          int32 sum = 0;
          for (int32 dx = 0; dx < k; ++dx) sum += src[x * k + dx];
          rowSumsE[static_cast<size_t>(x)] += sum;
        }
      }
      uint8* row = workImageE.row(y);
      for (int32 x = 0; x < w; ++x) {
        const float v = std::nearbyint(static_cast<float>(rowSumsE[static_cast<size_t>(x)]) * q);
        row[x] = static_cast<uint8>(std::min(v, 255.0f));
      }
    }
    g.translateXY(ets_Float2DVec(static_cast<float>(-sx0), static_cast<float>(-sy0)), kAllNodes);
    g.interpolate(ets_Float3DVec(0, 0, 0), g, kAllNodes, static_cast<float>(1.0 / k));
    workX0E = sx0;
    workY0E = sy0;
  }
  factorE = k;

  // Second fit into the work image, the residual map, the equaliser.
  alt = egp_rigidAlt(workGraphE, g);
  workGraphE.map(alt, workGraphE, kAllNodes);
  egp_rbfMap2D(workGraphE, g, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  if (histEqualizationE) histEqualizerE.equalize(workImageE, workImageE);

  const float cosMax = static_cast<float>(std::cos(maxDepthAngleE * 3.141592653589793 / 180.0));
  ets_FloatVec full;
  full.size(vfv_internal::boundedVecSize(model, kCompactSig));
  int32 offset = 0;
  ets_FloatVec jet;
  for (int32 j = 0; j < n; ++j) {
    model.cueInfo(j, ci);
    ci.getAbsGaborJet(workImageE, alt, rbfMapE, gaborE, jet);
    const float e = ebs_dot(jet.data, jet.data, jet.size());
    if (e > 0.0f) jet *= static_cast<float>(1.0 / std::sqrt(static_cast<double>(e)));
    ets_Float3DVec nrm = alt.mat * ci.surfaceE;
    const double len = nrm.norm();
    if (len > 0) nrm *= static_cast<float>(1.0 / len);
    const float w = std::max(0.0f, -nrm.z - cosMax);
    jet *= static_cast<float>((1.0 - static_cast<double>(weightInfluenceE)) +
                              static_cast<double>(w * weightInfluenceE));
    if (static_cast<int64>(offset) + jet.size() > full.size()) {
      throw ert_Error("%s:\nthe jets exceed the model's %i entries", kCompactSig, full.size());
    }
    for (int32 i = 0; i < jet.size(); ++i) full[offset + i] = jet[i];
    offset += jet.size();
  }
  vfr_finishVector(full, false, vectorMapE);
  vecA = full;
  return 1.0f;
}
