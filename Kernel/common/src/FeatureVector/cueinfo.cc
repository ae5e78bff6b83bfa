#include "Kernel/common/src/FeatureVector/cueinfo.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/FeatureVector/featurevectorlib.h"
#include "Kernel/common/src/Tensor/mat2d.h"
#include "Kernel/common/src/Tensor/mat3d.h"

namespace {

const int32 kCueInfoVersion = 103;

std::string formatted(const char* formatA, double aA, double bA = 0, double cA = 0) {
  char buffer[160];
  snprintf(buffer, sizeof(buffer), formatA, aA, bA, cA);
  return buffer;
}

// A member's whole text form on one line (line feeds become blanks), as
// deep as the reader counts it: outA's levels, then the reference's two
// (itself and the load of its object). Written on a stream of its own from
// level 0, a member nested near the bound was written and then refused when
// read back.
std::string flatText(const ebs_Object& objectA, const esm_OutStream& outA) {
  esm_OutMemStream out(esm_IO_ASCII);
  std::vector<std::unique_ptr<esm_OutStream::Nesting>> held;
  for (int32 i = 0; i < outA.depth() + 2; ++i) held.push_back(std::make_unique<esm_OutStream::Nesting>(out));
  objectA.write(out);
  std::string s(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
  s = s.substr(0, s.find('\0'));
  for (char& c : s) {
    if (c == '\n') c = ' ';
  }
  return s;
}

// Whether objectA's one-line text can take a following " map= ": a cue
// description whose own map is empty, or whose map's text can, tries that
// key last.
bool takesAFollowingMap(const ebs_Object& objectA) {
  const auto* cue = dynamic_cast<const vfv_CueInfo*>(&objectA);
  if (cue == nullptr) return false;
  return cue->mapE.isNull() || takesAFollowingMap(*cue->mapE.get());
}

float clipComponent(float vA) {
  if (std::fabs(static_cast<double>(vA)) > 3.141) return vA < 0 ? -3.141f : 3.141f;
  return vA;
}

}  // namespace

ebs_Object& vfv_CueInfo::operator=(const ebs_Object& objectA) {
  const ebs_ClassId& own = vfv_classIdOf(vfv_CID_CueInfo);
  const vfv_CueInfo* source = dynamic_cast<const vfv_CueInfo*>(&objectA);
  if (!objectA.isA(own) || source == nullptr) {
    throw ert_Error("ebs_Object& vfv_CueInfo::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' "
                    "into '%s&'",
                    objectA.classId().name, own.name);
  }
  return operator=(*source);
}

bool vfv_CueInfo::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vfv_classIdOf(vfv_CID_CueInfo));
}

const ebs_ClassId& vfv_CueInfo::classId() const { return vfv_classIdOf(vfv_CID_CueInfo); }

vfv_CueInfo& vfv_CueInfo::operator=(const vfv_CueInfo& infoA) {
  if (this == &infoA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerIvmap = ivmapE.ptr();
  const ebs_ObjectPtr formerMap = mapE.ptr();
  positionE = infoA.positionE;
  surfaceE = infoA.surfaceE;
  kAbsE = infoA.kAbsE;
  factorE = infoA.factorE;
  sigmaE = infoA.sigmaE;
  radiusE = infoA.radiusE;
  angE = infoA.angE;
  axpE = infoA.axpE;
  levelsE = infoA.levelsE;
  spinE = infoA.spinE;
  precisionE = infoA.precisionE;
  scoreE = infoA.scoreE;
  ivmapE = infoA.ivmapE;
  mapE = infoA.mapE;
  return *this;
}

void vfv_CueInfo::init() {
  positionE = ets_Float3DVec(0, 0, 0);
  surfaceE = ets_Float3DVec(0, 0, 0);
  kAbsE = factorE = sigmaE = radiusE = angE = axpE = precisionE = scoreE = 0.0f;
  levelsE = spinE = 0;
}

void vfv_CueInfo::mirror(float xCenterA) {
  positionE.x = static_cast<float>(2.0 * xCenterA - positionE.x);
  surfaceE.x = -surfaceE.x;
  angE = -angE;
  spinE = static_cast<int32>(0u - static_cast<uint32>(spinE));  // INT32_MIN stays as it is
}

float vfv_CueInfo::effRadius() const {
  double s = 3.034854258770293;
  if (precisionE == precisionE && precisionE != 0.0f) {
    if (precisionE < 1.0f) throw ert_Error("%s:\nprecision < 1", "float vfv_CueInfo::effRadius() const");
    s = std::sqrt(2.0 * std::log(static_cast<double>(precisionE)));
  }
  // The exponent in double: a stored level count of INT32_MIN has no
  // predecessor in int32.
  const double exponent = static_cast<double>(levelsE) - 1.0;
  const float d = static_cast<float>(kAbsE * std::pow(static_cast<double>(factorE), exponent));
  return static_cast<float>(sigmaE * s / d);
}

void vfv_CueInfo::getAbsGaborJet(const eim_ByteImage& imageA, const ets_Float3DAlt& altA,
                                 const ets_VectorMap2D& mapA, const vfv_Gabor& gaborA, ets_FloatVec& jetA) const {
  const char* sig = "void vfv_CueInfo::getAbsGaborJet(....)";
  const float lp = vfv_jetLogPrecision(*this, sig);
  ets_Float3DMat rotation(1, 0, 0, 0, 1, 0, 0, 0, 1);
  ets_Float3DVec nv = surfaceE;
  if (surfaceE.norm() > 0) nv *= static_cast<float>(1.0 / surfaceE.norm());
  if (nv.z > -1.0f) {
    const ets_Float3DVec axis(nv.y, -nv.x, 0.0f);
    const double theta = std::acos(-static_cast<double>(nv.z));
    const float factor = static_cast<float>(theta / axis.norm());
    ets_Float3DVec rotVec = axis;
    rotVec *= factor;
    const float length = static_cast<float>(rotVec.norm());
    if (length == length && !(length < 1e-20f)) rotation.setRotation(rotVec);
  }
  const ets_Float3DVec p3 = altA * positionE;
  const ets_Float2DVec q = mapA.map(ets_Float2DVec(p3.x, p3.y));
  vfv_sampleJet(*this, altA.mat * rotation, imageA, q, gaborA, lp, jetA, sig);
}

int64 vfv_entryCount(const vfv_CueInfo& infoA, const char* sigA) {
  // A negative count would size arrays below 0.
  if (infoA.levelsE < 0) throw ert_Error("%s:\nlevels %i is negative", sigA, infoA.levelsE);
  // Without an opposite in int32, a mirror image could not turn it round.
  if (infoA.spinE == INT32_MIN) throw ert_Error("%s:\nspin %i is out of range", sigA, infoA.spinE);
  const int64 n = infoA.spinE > 0 ? infoA.spinE : -static_cast<int64>(infoA.spinE);
  return n * infoA.levelsE;
}

int32 vfv_jetSize(const vfv_CueInfo& infoA, const char* sigA) {
  vfv_entryCount(infoA, sigA);
  // Each entry sums a kernel window: the cap bounds the work of one cue
  // (stored models use a few dozen entries a cue).
  const int64 n = infoA.spinE > 0 ? infoA.spinE : -static_cast<int64>(infoA.spinE);
  const int64 levels = infoA.levelsE;
  if (n * levels > vfv_kMaxJetSize) {
    throw ert_Error("%s:\n%lld orientations by %lld levels are too many", sigA, static_cast<long long>(n),
                    static_cast<long long>(levels));
  }
  // The wave number shrinks by the factor from level to level: over many
  // levels it can near 0 and the window cover any image from any distance.
  // In logarithms, so that no level's value under- or overflows.
  const double k = std::fabs(static_cast<double>(infoA.kAbsE));
  const double sigma = std::fabs(static_cast<double>(infoA.sigmaE));
  const double factor = std::fabs(static_cast<double>(infoA.factorE));
  if (n > 0 && levels > 0 && k > 0.0 && std::isfinite(k) && sigma > 0.0 && std::isfinite(sigma)) {
    double logK = std::log(k);
    if (levels > 1 && factor > 0.0 && factor < 1.0) logK += static_cast<double>(levels - 1) * std::log(factor);
    const double logWidth = std::log(sigma) - logK;
    if (logWidth > std::log(vfv_kMaxEnvelopeWidth)) {
      throw ert_Error("%s:\nenvelope width %g above %g", sigA, std::exp(logWidth), vfv_kMaxEnvelopeWidth);
    }
  }
  return static_cast<int32>(n * levels);
}

float vfv_jetLogPrecision(const vfv_CueInfo& infoA, const char* sigA) {
  if (!(infoA.precisionE == infoA.precisionE) || infoA.precisionE == 0.0f) return 4.6051702f;
  if (infoA.precisionE < 1.0f) throw ert_Error("%s:\nprecision < 1", sigA);
  return logf(infoA.precisionE);
}

float vfv_creatorLogPrecision(const vfv_CueInfo& infoA, const char* sigA) {
  const float precision = infoA.precisionE == 0.0f ? 100.0f : infoA.precisionE;
  if (precision < 1.0f) throw ert_Error("%s:\nprecision < 1", sigA);
  return logf(precision);
}

void vfv_sampleJet(const vfv_CueInfo& infoA, const ets_Float3DMat& frameA, const eim_ByteImage& imageA,
                   const ets_Float2DVec& pointA, const vfv_Gabor& gaborA, float logPrecA, ets_FloatVec& jetA,
                   const char* sigA) {
  const int32 size = vfv_jetSize(infoA, sigA);
  const int64 n = infoA.spinE > 0 ? infoA.spinE : -static_cast<int64>(infoA.spinE);
  const double sign = infoA.spinE > 0 ? 1.0 : -1.0;
  // Without orientations there is nothing to sample at any level.
  const int64 levels = n > 0 && infoA.levelsE > 0 ? infoA.levelsE : 0;
  ets_Float2DMat t(frameA.xx, frameA.xy, frameA.yx, frameA.yy);
  t.invert();  // singular: the zero matrix
  t = ets_Float2DMat(t.xx, t.yx, t.xy, t.yy);

  // The image wave vectors first, so that the windows they open are
  // weighed against the call's budget before any is summed.
  std::vector<ets_Float2DVec> waves;
  waves.reserve(static_cast<size_t>(size));
  const float c = static_cast<float>(std::pow(0.5, static_cast<double>(infoA.axpE)));
  const float step = n > 0 ? static_cast<float>((3.141592653589793 / static_cast<double>(n)) * sign * c) : 0.0f;
  float kl = infoA.kAbsE;
  for (int64 l = 0; l < levels; ++l) {
    float phi = static_cast<float>(infoA.angE * 0.017453292519943295);
    for (int64 d = 0; d < n; ++d) {
      const ets_Float2DVec kv(static_cast<float>(kl * std::sin(static_cast<double>(phi))),
                              static_cast<float>(kl * std::cos(static_cast<double>(phi))));
      ets_Float2DVec k = t * kv;
      k.x = clipComponent(k.x);
      k.y = clipComponent(k.y);
      waves.push_back(k);
      phi = phi + step;
    }
    if (l + 1 < levels) kl = kl * infoA.factorE;
  }
  int64 pixels = 0;
  for (const ets_Float2DVec& k : waves) pixels += vfv_Gabor::windowPixels(imageA, pointA, k, infoA.sigmaE, logPrecA);
  if (!gaborA.takePixels(pixels)) {
    throw ert_Error("%s:\nkernel windows of %lld pixels pass what is left of a call's %lld", sigA,
                    static_cast<long long>(pixels), static_cast<long long>(vfv_kMaxCallPixels));
  }

  jetA.size(size);
  for (int32 i = 0; i < jetA.size(); ++i) {
    const ebs_Complex r = gaborA.response(imageA, pointA, waves[static_cast<size_t>(i)], infoA.sigmaE, logPrecA);
    jetA[i] = static_cast<float>(std::sqrt(static_cast<double>(r.re) * r.re + static_cast<double>(r.im) * r.im));
  }
}

esm_OutStream& vfv_CueInfo::write(esm_OutStream& outA) const {
  if (outA.ioType() != esm_IO_ASCII) {
    ebs_Object::write(outA);
    ebs_writeVersion(outA, classId(), kCueInfoVersion, true);
    positionE.write(outA);
    surfaceE.write(outA);
    for (float v : {kAbsE, factorE, sigmaE, radiusE, angE, axpE}) outA.write(v);
    outA.write(levelsE);
    outA.write(spinE);
    outA.write(precisionE);
    outA.write(scoreE);
    ivmapE.write(outA);
    mapE.write(outA);
    return outA;
  }
  // A cue description held as the image vector map, without a map of its
  // own, reads this cue's " map= " as its own: the map moved one level down
  // and this cue came back without it. Refused, so what is written reads back.
  if (!ivmapE.isNull() && !mapE.isNull() && takesAFollowingMap(*ivmapE.get())) {
    throw ert_Error("%s:\nits image vector map is a cue description that would take this cue's map in the text form",
                    "esm_OutStream& vfv_CueInfo::write( esm_OutStream& outA ) const");
  }
  std::string line = "vfv_CueInfo 1.03";
  line += formatted(" score=%5.3f", scoreE);
  line += formatted(" pos=(%+6.2f,%+6.2f,%+6.2f)", positionE.x, positionE.y, positionE.z);
  line += formatted(" surface=(%+5.3f,%+5.3f,%+5.3f)", surfaceE.x, surfaceE.y, surfaceE.z);
  line += formatted(" k=%5.3f", kAbsE);
  line += formatted(" factor=%5.3f", factorE);
  if (sigmaE != 0.0f) line += formatted(" sigma=%5.3f", sigmaE);
  if (radiusE != 0.0f) line += formatted(" radius=%5.3f", radiusE);
  line += formatted(" ang=%5.1f", angE);
  line += formatted(" axp=%5.3f", axpE);
  line += formatted(" prec=%5.1f", precisionE);
  line += " levels=" + std::to_string(levelsE);
  line += " spin=" + std::to_string(spinE);
  if (!ivmapE.isNull()) line += " ivmap= " + flatText(*ivmapE.get(), outA);
  if (!mapE.isNull()) line += " map= " + flatText(*mapE.get(), outA);
  outA.write(line.c_str());
  return outA;
}

esm_InStream& vfv_CueInfo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kCueInfoVersion, true);
  if (inA.ioType() != esm_IO_ASCII) {
    positionE.read(inA);
    surfaceE.read(inA);
    inA.read(kAbsE);
    inA.read(factorE);
    inA.read(sigmaE);
    if (v >= 102) {
      inA.read(radiusE);
      inA.read(angE);
      inA.read(axpE);
    }
    inA.read(levelsE);
    inA.read(spinE);
    inA.read(precisionE);
    inA.read(scoreE);
    if (v >= 103) ivmapE.read(inA);
    if (v >= 102) mapE.read(inA);
    return inA;
  }
  if (v == 100) {
    if (inA.match("position =")) positionE.read(inA);
    if (inA.match("surface =")) surfaceE.read(inA);
    if (inA.match("k abs =")) inA.read(kAbsE);
    if (inA.match("factor =")) inA.read(factorE);
    if (inA.match("sigma =")) inA.read(sigmaE);
    if (inA.match("levels =")) inA.read(levelsE);
    if (inA.match("spin =")) inA.read(spinE);
    if (inA.match("precision =")) inA.read(precisionE);
    if (inA.match("score =")) inA.read(scoreE);
    return inA;
  }
  if (inA.match("score=")) inA.read(scoreE);
  if (inA.match("pos=")) positionE.read(inA);
  if (inA.match("surface=")) surfaceE.read(inA);
  if (inA.match("k=")) inA.read(kAbsE);
  if (inA.match("factor=")) inA.read(factorE);
  if (inA.match("sigma=")) inA.read(sigmaE);
  if (inA.match("radius=")) inA.read(radiusE);
  if (inA.match("ang=")) inA.read(angE);
  if (inA.match("axp=")) inA.read(axpE);
  if (inA.match("prec=")) inA.read(precisionE);
  if (inA.match("levels=")) inA.read(levelsE);
  if (inA.match("spin=")) inA.read(spinE);
  if (inA.match("ivmap=")) ivmapE.read(inA);
  if (inA.match("map=")) mapE.read(inA);
  return inA;
}
