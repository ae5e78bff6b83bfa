/*
 * Turns the face on a carrier into a cue with one spectrum vector per kept patch, and stores and
 * restores the settings that steer this. Reading fills a copy, checks it and only then assigns it;
 * inProcess repeats the check, since the settings are public members that a caller can change in
 * between. A conversion gates the carrier, normalises the face into the frame of the scaled work
 * graph, chooses patches, builds their band vectors, derives weights and ends by putting a single
 * cue. Two numberings run through it: one over all selected nodes, which picks the per-patch
 * settings, and one over the kept patches, which places the results.
 */
#include "Kernel/common/src/BinaryFaceCue/converter.h"


#include <cmath>
#include <limits>
#include <vector>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcue.h"
#include "Kernel/common/src/BinaryFaceCue/converter_internal.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/FaceRecognition/sivcue.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Tensor/compactvec.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

// Written to streams and the upper end of the numbers in firstVersion. A new stored field needs a
// higher number here, a case there, and a line in write, read and operator=.
const int32 kVersion = 108;
const char kInProcessSig[] = "void vfh_Converter::inProcess() const";
const char kReadSig[] = "esm_InStream& vfh_Converter::read( esm_InStream& inA )";
const float kPi = 3.14159265358979f;

// The value of a per-patch setting for patch indexA: none, one for all, or one
// each (an array too short for the index is refused).
float perPatch(const ebs_ObjectRef& refA, int32 indexA, const char* signatureA, const char* nameA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr) return 0.0f;
  if (const ebs_FloatObj* one = dynamic_cast<const ebs_FloatObj*>(held)) return one->value;
  if (const ebs_FloatArr* each = dynamic_cast<const ebs_FloatArr*>(held)) {
    // Only the array form looks at the index: an array of 3 values answers 0 to 2 and raises for
    // 3, while an empty reference or a single value answers for any index.
    if (indexA < 0 || indexA >= each->size()) {
      throw ert_Error("%s:\n%s holds %i values, none for patch %i", signatureA, nameA, each->size(), indexA);
    }
    return (*each)[indexA];
  }
  throw ert_Error("%s: %s is invalid", signatureA, nameA);
}

// Null stands for "no per-patch maps" and is no error; an object of another class raises. The
// pointer owns nothing, so the reference must keep its object while the result is in use.
const ebs_ObjectCollection* mapCollectionOf(const ebs_ObjectRef& refA, const char* signatureA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr) return nullptr;
  const ebs_ObjectCollection* maps = dynamic_cast<const ebs_ObjectCollection*>(held);
  if (maps == nullptr) {
    throw ert_Error("%s:\nvector map arr holds '%s', no object collection", signatureA, held->classId().name);
  }
  return maps;
}

// The settings inProcess relies on, checked on reading and before use.
void checkSettings(const vfh_Converter& moduleA, const char* signatureA) {
  // These helpers are called for the errors they raise; their results are dropped here and fetched
  // again by inProcess.
  vfh_internal::landmarkerOf(moduleA.lmRefE, signatureA);
  // An empty reference graph passes, so settings without one can still be read. inProcess calls
  // refGraphOf without this guard.
  if (!moduleA.refGraphE.isNull()) vfh_internal::refGraphOf(moduleA.refGraphE, signatureA);
  vfh_internal::checkPatchWidth(moduleA.patchWidthE, signatureA);
  vfh_internal::patchSelection(moduleA.patchBitE, signatureA);
  vfh_internal::vectorMapOf(moduleA.uniMapE, "uni map", signatureA);
  mapCollectionOf(moduleA.vectorMapArrE, signatureA);
  // -1 means no limit in both settings. 0 is accepted and taken literally: a sub dim of 0 cuts
  // each vector to nothing, and 0 cue vectors keep no patch.
  if (moduleA.subDimE < -1 || moduleA.cueVectorsE < -1) {
    throw ert_Error("%s:\nsub dim %i or cue vectors %i below -1", signatureA, moduleA.subDimE, moduleA.cueVectorsE);
  }
}

// The squares are summed in float, so one value of 2e19 (square 4e38) already gives an infinite
// length. inProcess relies on that infinity to notice the overflow and repeat the sum in double.
float lengthOf(const ets_FloatVec& vecA) {
  float sum = 0.0f;
  for (int32 i = 0; i < vecA.size(); ++i) sum += vecA[i] * vecA[i];
  return std::sqrt(sum);
}

}  // namespace

VFH_COMMON_MEMBERS(vfh_Converter, epi_Module, vfh_CID_Converter)

vfh_Converter& vfh_Converter::operator=(const vfh_Converter& moduleA) {
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerLmRef = lmRefE.ptr();
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerFMin = fMinE.ptr();
  const ebs_ObjectPtr formerFMax = fMaxE.ptr();
  const ebs_ObjectPtr formerUniMap = uniMapE.ptr();
  const ebs_ObjectPtr formerVectorMapArr = vectorMapArrE.ptr();
  const ebs_ObjectPtr formerEer = eerE.ptr();
  const ebs_ObjectPtr formerThr = thrE.ptr();
  const ebs_ObjectPtr formerRegionAnalyzer = regionAnalyzerE.ptr();
  if (&moduleA == this) return *this;
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  // Each stored setting needs its line here: read ends in this operator, so a setting left out
  // would be read from the stream and then lost. The work members are not copied; the target keeps
  // those of its own last conversion.
  lmRefE = moduleA.lmRefE;
  refGraphE = moduleA.refGraphE;
  eyeDistanceE = moduleA.eyeDistanceE;
  patchWidthE = moduleA.patchWidthE;
  patchBitE = moduleA.patchBitE;
  warpImageE = moduleA.warpImageE;
  fMinE = moduleA.fMinE;
  fMaxE = moduleA.fMaxE;
  uniMapE = moduleA.uniMapE;
  vectorMapArrE = moduleA.vectorMapArrE;
  eerE = moduleA.eerE;
  thrE = moduleA.thrE;
  regionAnalyzerE = moduleA.regionAnalyzerE;
  subDimE = moduleA.subDimE;
  cueVectorsE = moduleA.cueVectorsE;
  zeroAvgE = moduleA.zeroAvgE;
  normalizeE = moduleA.normalizeE;
  cueBitsE = moduleA.cueBitsE;
  cueFormatIdE = moduleA.cueFormatIdE;
  fermiCenterE = moduleA.fermiCenterE;
  fermiFactorE = moduleA.fermiFactorE;
  minEyeDistanceE = moduleA.minEyeDistanceE;
  minConfidenceE = moduleA.minConfidenceE;
  createBitVecArrCueE = moduleA.createBitVecArrCueE;
  return *this;
}

// The index counts all selected nodes, before the cut to the kept patches, so code that holds a
// kept position k must pass idx[k]. A wrong class or a short array shows up in this call and not
// on reading; fMax, eer and thr work the same way.
float vfh_Converter::fMin(int32 indexA) const {
  return perPatch(fMinE, indexA, "float vfh_Converter::fMin( int32 indexA ) const", "fMinE");
}

float vfh_Converter::fMax(int32 indexA) const {
  return perPatch(fMaxE, indexA, "float vfh_Converter::fMax( int32 indexA ) const", "fMaxE");
}

float vfh_Converter::eer(int32 indexA) const {
  return perPatch(eerE, indexA, "float vfh_Converter::eer( int32 indexA ) const", "eerE");
}

float vfh_Converter::thr(int32 indexA) const {
  return perPatch(thrE, indexA, "float vfh_Converter::thr( int32 indexA ) const", "thrE");
}

ebs_FloatArr vfh_Converter::frequencyArr(int32 indexA) const {
  // The width is the module's, set by a caller as well as read: a width
  // past the one reading takes overflowed 2 h h.
  vfh_internal::checkPatchWidth(patchWidthE, "ebs_FloatArr vfh_Converter::frequencyArr( int32 indexA ) const");
  const int32 h = patchWidthE >> 1;
  // With both limits empty lo and hi are 0, no position satisfies lo <= omega < hi, and the result
  // is empty.
  const float lo = fMin(indexA);
  const float hi = fMax(indexA);
  const float invH = 1.0f / static_cast<float>(h);
  ebs_FloatArr omegas;
  // 2h x h positions, and h more for an odd width (its extra column would
  // otherwise write past the array when the ring takes it).
  omegas.size(patchWidthE > 2 * h ? h * patchWidthE : 2 * h * h);
  int32 count = 0;
  // Walks the same positions in the same order as the band loop of inProcess, where h - v runs
  // from h down to 1. Changing one loop alone would break the match between frequencies and vector
  // elements.
  for (int32 v = h; v >= 1; --v) {
    for (int32 u = 0; u < patchWidthE; ++u) {
      // The distance from the spectrum's centre, scaled so that h steps make pi. For a width of
      // 64, h is 32: u = 32, v = 16 gives 16 / 32 * pi = 1.571, and the corner u = 0, v = 32 gives
      // 4.443.
      const float omega = std::sqrt(static_cast<float>((h - u) * (h - u) + v * v)) * invH * kPi;
      // The upper limit is excluded, so two rings that meet at a frequency, one ending and one
      // starting there, do not share a position.
      if (lo <= omega && omega < hi) omegas[count++] = omega;
    }
  }
  omegas.size(count);
  return omegas;
}

namespace {

// The stored fields by number (the table's order) and the first version
// that holds each; the others are in every version.
int32 firstVersion(int32 fieldA) {
  switch (fieldA) {
    case 6:
      return 101;
    case 9:
      return 102;
    case 16:
    case 17:
      return 103;
    case 14:
    case 20:
    case 21:
      return 104;
    case 13:
      return 105;
    case 22:
      return 106;
    case 15:
      return 107;
    case 23:
    case 24:
      return 108;
    // No version is below 0, so the comparison in read never skips these fields.
    default:
      return 0;
  }
}

}  // namespace

esm_OutStream& vfh_Converter::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  using vfh_internal::writeField;
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  // The order of these lines is the order of the field numbers in read, which takes the stream
  // front to back: both must change together. The padding after the equals sign is not part of the
  // key read asks for.
  writeField(outA, "lm ref =          ", [&] { lmRefE.write(outA); });
  writeField(outA, "ref graph =       ", [&] { refGraphE.write(outA); });
  writeField(outA, "eye distance =    ", [&] { outA.write(eyeDistanceE); });
  writeField(outA, "patch width =     ", [&] { outA.write(patchWidthE); });
  writeField(outA, "patch bit =       ", [&] { outA.write(patchBitE); });
  writeField(outA, "warp image =      ", [&] { outA.write(warpImageE); });
  writeField(outA, "f min =           ", [&] { fMinE.write(outA); });
  writeField(outA, "f max =           ", [&] { fMaxE.write(outA); });
  writeField(outA, "uni map =         ", [&] { uniMapE.write(outA); });
  writeField(outA, "vector map arr =  ", [&] { vectorMapArrE.write(outA); });
  writeField(outA, "eer =             ", [&] { eerE.write(outA); });
  writeField(outA, "thr =             ", [&] { thrE.write(outA); });
  writeField(outA, "region analyzer = ", [&] { regionAnalyzerE.write(outA); });
  writeField(outA, "sub dim =         ", [&] { outA.write(subDimE); });
  writeField(outA, "cue vectors =     ", [&] { outA.write(cueVectorsE); });
  writeField(outA, "zero avg =        ", [&] { outA.write(zeroAvgE); });
  writeField(outA, "normalize =       ", [&] { outA.write(normalizeE); });
  writeField(outA, "cue bits =        ", [&] { outA.write(cueBitsE); });
  writeField(outA, "cue format id =   ", [&] { outA.write(cueFormatIdE); });
  writeField(outA, "fermi center =    ", [&] { outA.write(fermiCenterE); });
  writeField(outA, "fermi factor =    ", [&] { outA.write(fermiFactorE); });
  writeField(outA, "min eye distance = ", [&] { outA.write(minEyeDistanceE); });
  writeField(outA, "min confidence =         ", [&] { outA.write(minConfidenceE); });
  writeField(outA, "create bit vec arr cue = ", [&] { outA.write(createBitVecArrCueE); });
  return outA;
}

esm_InStream& vfh_Converter::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  epi_Module::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  // Read into a copy: a refused or broken stream leaves the module as it was;
  // fields an older version lacks keep their values.
  vfh_Converter read(*this);
  // A field newer than the stream is passed over without touching the stream, as neither its key
  // nor its value is there. A stream of version 103 thus skips fields 13 to 15 and 20 to 24 and
  // reads the rest.
  auto field = [&](int32 numberA, const char* keyA, auto readA) {
    if (version < firstVersion(numberA)) return;
    vfh_internal::expectKey(inA, keyA);
    readA();
  };
  field(1, "lm ref =", [&] { read.lmRefE.read(inA); });
  field(2, "ref graph =", [&] { read.refGraphE.read(inA); });
  field(3, "eye distance =", [&] { inA.read(read.eyeDistanceE); });
  field(4, "patch width =", [&] { inA.read(read.patchWidthE); });
  field(5, "patch bit =", [&] { inA.read(read.patchBitE); });
  field(6, "warp image =", [&] { inA.read(read.warpImageE); });
  field(7, "f min =", [&] { read.fMinE.read(inA); });
  field(8, "f max =", [&] { read.fMaxE.read(inA); });
  field(9, "uni map =", [&] { read.uniMapE.read(inA); });
  field(10, "vector map arr =", [&] { read.vectorMapArrE.read(inA); });
  field(11, "eer =", [&] { read.eerE.read(inA); });
  field(12, "thr =", [&] { read.thrE.read(inA); });
  field(13, "region analyzer =", [&] { read.regionAnalyzerE.read(inA); });
  field(14, "sub dim =", [&] { inA.read(read.subDimE); });
  field(15, "cue vectors =", [&] { inA.read(read.cueVectorsE); });
  field(16, "zero avg =", [&] { inA.read(read.zeroAvgE); });
  field(17, "normalize =", [&] { inA.read(read.normalizeE); });
  field(18, "cue bits =", [&] { inA.read(read.cueBitsE); });
  field(19, "cue format id =", [&] { inA.read(read.cueFormatIdE); });
  field(20, "fermi center =", [&] { inA.read(read.fermiCenterE); });
  field(21, "fermi factor =", [&] { inA.read(read.fermiFactorE); });
  field(22, "min eye distance =", [&] { inA.read(read.minEyeDistanceE); });
  field(23, "min confidence =", [&] { inA.read(read.minConfidenceE); });
  field(24, "create bit vec arr cue =", [&] { inA.read(read.createBitVecArrCueE); });
  // The per-patch settings are taken whatever they hold: their accessors
  // check the class when a patch asks for its value.
  checkSettings(read, kReadSig);
  // Reached only when each expected field was read and the checks passed. The name read means the
  // local copy here, not the method.
  operator=(read);
  return inA;
}

void vfh_Converter::inProcess() const {
  using namespace vfh_internal;
  checkSettings(*this, kInProcessSig);
  epi_Module* landmarker = landmarkerOf(lmRefE, kInProcessSig);
  const ets_VectorMap* uniMap = vectorMapOf(uniMapE, "uni map", kInProcessSig);
  const ebs_ObjectCollection* mapArr = mapCollectionOf(vectorMapArrE, kInProcessSig);
  // When a gate fails, no new cue is made and the work members still show the previous conversion.
  if (!prepareCarrier(dcrE, landmarker, minConfidenceE, minEyeDistanceE, kInProcessSig)) return;
  const Face face = faceOf(dcrE, kInProcessSig);
  // The graph is scaled in the work member, so the reference graph keeps its size for the next
  // carrier. Scaling comes before the frame, which is laid around the scaled nodes; its margin h
  // leaves room for the patch of a node on the edge of the box.
  workGraphE = refGraphOf(refGraphE, kInProcessSig);
  scaleToEyeDistance(workGraphE, eyeDistanceE, kInProcessSig);
  const ebs_BitField selection = patchSelection(patchBitE, kInProcessSig);
  const int32 w = patchWidthE;
  const int32 h = w >> 1;
  const Frame frame = boxFrame(workGraphE, selection, h, kInProcessSig);
  normalizeFace(face, warpImageE, frame, h, w, workGraphE, rbfMapE, workImageE);
  const ege_Cluster2D points = workGraphE.cluster2D(selection);
  const int32 n = points.size();

  // The patches kept: all, or those of lowest eer (heap sort, as stored
  // models were made).
  ebs_IntArr idx;
  // idx maps a kept position to its patch number. Without a cut it is the identity; with one it
  // runs from the lowest eer upwards: rates 0.3, 0.1, 0.2 and 2 cue vectors give idx = 1, 2.
  if (cueVectorsE == -1 || cueVectorsE >= n) {
    idx.size(n);
    for (int32 i = 0; i < n; ++i) idx[i] = i;
  } else {
    ebs_FloatArr rates;
    rates.size(n);
    for (int32 i = 0; i < n; ++i) rates[i] = eer(i);
    ebs_FloatArr sorted;
    const ebs_IntArr order = sorted.sortWithIndex(rates, 0);
    idx.size(cueVectorsE);
    for (int32 k = 0; k < cueVectorsE; ++k) idx[k] = order[k];
  }
  const int32 m = idx.size();

  vecArrE.size(m);
  const float invH = 1.0f / static_cast<float>(h);
  for (int32 k = 0; k < m; ++k) {
    // From here on i selects what belongs to the patch (centre, limits, maps) and k where its
    // vector goes. Mixing them up goes unnoticed until cueVectorsE drops patches.
    const int32 i = idx[k];
    const int32 cx = ebs_nearestInt16(points[i].x);
    const int32 cy = ebs_nearestInt16(points[i].y);
    // The patch image is reworked in place: cut out, faded, normalised and only then transformed,
    // so the spectrum is that of the prepared patch.
    patchImageE.copy(workImageE, ets_IntRect(cx - h, cy - h, cx + h, cy + h));
    vfr_suppressBackground(patchImageE);
    vfr_normalizeVec(patchImageE);
    fftE.imageTrafo(patchImageE, spectrumE, false);
    const float lo = fMin(i);
    const float hi = fMax(i);
    ets_FloatVec& vec = vecArrE[k];
    // w * h is the most the loops below can store; the vector is cut to the true count afterwards.
    vec.size(w * h);
    int32 count = 0;
    // Half the rows are enough: the amplitudes of a real image are symmetric about the zero
    // frequency, so the other half would repeat these values. The row through the centre, v = h,
    // is not visited.
    for (int32 v = 0; v < h; ++v) {
      for (int32 u = 0; u < w; ++u) {
        const float rho = std::sqrt(static_cast<float>((h - u) * (h - u) + (h - v) * (h - v)));
        const float omega = rho * invH * kPi;
        if (lo <= omega && omega < hi) vec[count++] = rho * spectrumE.data[v * w + u];
      }
    }
    vec.size(count);
    // The mean is taken off before the length is normalised, since subtracting it changes the
    // length. The count is tested because an empty band would divide by 0.
    if (zeroAvgE && count > 0) {
      float sum = 0.0f;
      for (int32 j = 0; j < count; ++j) sum += vec[j];
      const float mean = sum / static_cast<float>(count);
      for (int32 j = 0; j < count; ++j) vec[j] -= mean;
    }
    // Normalised here for the maps, and again after the cut, because a map or a cut can change the
    // length.
    if (normalizeE) vec.normalize();
    if (uniMap != nullptr) vec = uniMap->map(vec);
    // The patch's own map works on the output of the common one. The collection is indexed by
    // patch number, so it needs an entry up to the highest kept one, even if few patches are kept.
    if (mapArr != nullptr) {
      if (i >= mapArr->size()) {
        throw ert_Error("%s:\nvector map arr holds %i maps, none for patch %i", kInProcessSig, mapArr->size(), i);
      }
      const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(mapArr->objectPtr(i).get());
      if (map == nullptr) throw ert_Error("%s:\nvector map arr element %i is no ets_VectorMap", kInProcessSig, i);
      vec = map->map(vec);
    }
    // Keeps the leading elements; a vector already short enough stays as it is.
    if (subDimE != -1 && subDimE < vec.size()) vec.size(subDimE);
    if (normalizeE) vec.normalize();
  }
  // Without normalisation one common factor brings the mean length to 1 and keeps the ratios
  // between patches: lengths 1 and 3 give f = 2 / 4 and become 0.5 and 1.5.
  if (!normalizeE && m > 0) {
    float s = 0.0f;
    for (int32 k = 0; k < m; ++k) s += lengthOf(vecArrE[k]);
    // A zero sum of lengths leaves the vectors as they are.
    bool scale = s > 0.0f;
    float f = scale ? static_cast<float>(m) / s : 1.0f;
    if (std::isinf(s)) {
      // A map may give finite values whose float lengths overflow: the
      // factor came out 0 and every vector (its signs too) was lost. Their
      // lengths are then taken in double.
      double wide = 0.0;
      for (int32 k = 0; k < m; ++k) {
        double squares = 0.0;
        for (int32 j = 0; j < vecArrE[k].size(); ++j) squares += static_cast<double>(vecArrE[k][j]) * vecArrE[k][j];
        wide += std::sqrt(squares);
      }
      f = static_cast<float>(m / wide);
    }
    if (scale) {
      for (int32 k = 0; k < m; ++k) vecArrE[k] *= f;
    }
  }
  ebs_FloatArr weights;
  weights.size(m);
  std::vector<double> raw(static_cast<size_t>(m));
  bool inFloat = true;
  for (int32 k = 0; k < m; ++k) {
    const float e = eer(idx[k]);
    if (e >= 1.0f) throw ert_Error("%s:\neer %g of patch %i is 1 or more", kInProcessSig, static_cast<double>(e), idx[k]);
    const double d = e;
    // The weight falls to 0 as the rate nears 0.5: 0.1 gives 0.16 / 0.09 = 1.78 and 0.25 gives
    // 0.0625 / 0.1875 = 0.33, which normalise to 0.84 and 0.16. A rate of 0, as from an empty
    // eerE, gives 1, so that patches without rates weigh the same.
    raw[static_cast<size_t>(k)] = e > 0.0f ? (0.5 - d) * (0.5 - d) / (d * (1.0 - d)) : 1.0;
    const bool fits = raw[static_cast<size_t>(k)] <= std::numeric_limits<float>::max();
    inFloat = inFloat && fits;
    // Converting a double beyond the float range is undefined, so 0 holds the place; inFloat is
    // then false and the double branch overwrites all weights.
    weights[k] = fits ? static_cast<float>(raw[static_cast<size_t>(k)]) : 0.0f;
  }
  // A region analyzer is read, copied and written like other settings, but a conversion with one
  // set stops here, before a cue reaches the carrier.
  if (!regionAnalyzerE.isNull()) throw ert_Error("%s:\nregion analyzer is no int32er supported", kInProcessSig);
  float total = 0.0f;
  for (int32 k = 0; k < m; ++k) total += weights[k];
  if (inFloat && !std::isinf(total)) {
    // Weights that sum to 0 become equal.
    const float scale = total != 0.0f ? 1.0f / total : 0.0f;
    // With no patch kept the loop does not run, so m = 0 causes no division.
    for (int32 k = 0; k < m; ++k) weights[k] = total != 0.0f ? weights[k] * scale : 1.0f / static_cast<float>(m);
  } else {
    // An eer near 0 (below about 7e-40) weights its patch past the float
    // range, or the weights sum past it: normalised in float they came out
    // NaN or all 0. In double they keep their shares and sum to 1.
    double sum = 0.0;
    for (int32 k = 0; k < m; ++k) sum += raw[static_cast<size_t>(k)];
    for (int32 k = 0; k < m; ++k) weights[k] = static_cast<float>(raw[static_cast<size_t>(k)] / sum);
  }
  ebs_FloatArr thresholds;
  thresholds.size(m);
  for (int32 k = 0; k < m; ++k) thresholds[k] = thr(idx[k]);

  vfr_SivCue cue;
  cue.idE = cueFormatIdE;
  for (int32 k = 0; k < m; ++k) {
    // 32 bits keep the float vectors and 1 bit goes through vfh_BitCue; other values, the default
    // 0 included, are handed on to ets_CompactVec as the bit count.
    if (cueBitsE == 32) {
      cue.vecArrE.pushBack(vecArrE[k]);
    } else if (cueBitsE == 1) {
      cue.vecArrE.pushBack(vfh_BitCue(vecArrE[k]));
    } else {
      cue.vecArrE.pushBack(ets_CompactVec(vecArrE[k], cueBitsE));
    }
  }
  // Vectors, thresholds and weights are parallel: entry k of each belongs to patch idx[k].
  cue.thrArrE = thresholds;
  cue.wgtArrE = weights;
  cue.fermiCenterE = fermiCenterE;
  cue.fermiFactorE = fermiFactorE;
  // The bit vector cue is built from the finished cue, so its thresholds, weights and fermi values
  // must be set before this point.
  if (createBitVecArrCueE) {
    putCue(dcrE, vfh_BitVecArrCue(cue));
  } else {
    putCue(dcrE, cue);
  }
}
