/*
 * Turns a face image and its landmark graph into one float vector of Gabor jet values. process
 * checks the settings, has vfr_prepareJetFace build the working image and the bent graph, samples
 * a jet at each selected node, mirrors some of them, and lays the amplitudes and phases out in the
 * chosen order. Each stage reads work members that the stage before has filled, so their order is
 * fixed. write and read go through the same fields in the same order, with read skipping those
 * that an older version lacks.
 */
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/intpolygon.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

// Written into each stored object and compared in read, which knows steps at 101, 102, 103 and
// 104. A new field needs a higher number here and its own condition there.
const int32 kGaborVersion = 104;
const char* const kSig =
    "void vfr_GaborFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
    "ets_FloatVec& vecA ) const";
const double kTwoPi = 6.283185307179586476925286766559;

// The data type in the stream's form: its name in text, the int32 in binary.
void writeType(esm_OutStream& outA, vfr_CmplVecDataType typeA) {
  if (outA.ioType() == esm_IO_ASCII) outA.write("cmpl vec data type =    ");
  outA << typeA;
  if (outA.ioType() == esm_IO_ASCII) outA.newLine();
}

void readType(esm_InStream& inA, vfr_CmplVecDataType& typeA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect("cmpl vec data type =");
  inA >> typeA;
}

// -1 gives all 32 bits, bit 3 gives 0x8. Other values must lie in 0..31, since a wider shift is
// undefined; process checks the bits first. A node whose flag word is 0 matches no mask, not even
// that of -1.
ebs_BitField maskOf(int32 bitA) { return ebs_BitField(bitA == -1 ? 0xffffffffu : (1u << bitA)); }

}  // namespace

void vfr_prepareJetFace(const eim_Image& imageA, int32 widthA, bool suppressA, bool equalizeA,
                        egp_SpatialGraph& inGraphA, egp_SpatialGraph& workGraphA, ege_RBFMap2D& rbfMapA,
                        eim_ByteImage& workImageA, eim_ToneDownBckSpp& bckSppA, eim_HistEqualization& histEqA) {
  const ebs_BitField all(0xffffffffu);
  const ets_Float2DAlt toWork = egp_alt2D(inGraphA, workGraphA, ets_RIGID_MIRROR);
  workImageA.warp(imageA, toWork, widthA, widthA);
  // Moves the landmarks into the working image's coordinates. Without this the radial-basis map
  // below would carry the reference graph back to places in the input image.
  inGraphA.mapXY(toWork, all);
  egp_rbfMap2D(workGraphA, inGraphA, rbfMapA, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  workGraphA.mapXY(rbfMapA, all);
  // Runs after the graph was bent, since the polygon has to follow this face and not the
  // reference. The nodes form its corners in node order.
  if (suppressA) {
    ets_IntPolygon polygon;
    polygon.size(workGraphA.numberOfNodes());
    for (int32 i = 0; i < polygon.size(); ++i) {
      const ets_Float3DVec& p = workGraphA.node(i).position;
      polygon[i] = ets_Int2DVec(ets_truncToInt32(p.x), ets_truncToInt32(p.y));
    }
    bckSppA.suppress(workImageA, polygon);
  }
  // Comes after the suppression, so the equalisation sees the toned-down pixels. Source and
  // destination are the same image.
  if (equalizeA) {
    const ets_FloatRect box = workGraphA.boundingBoxXY(all);
    const ets_IntRect rect(ets_truncToInt32(box.vecMin.x), ets_truncToInt32(box.vecMin.y),
                           ets_truncToInt32(box.vecMax.x), ets_truncToInt32(box.vecMax.y));
    histEqA.equalize(workImageA, rect, workImageA);
  }
}

void vfr_mirrorJet(ebs_AbsPhase* jetA, int32 levelsA, int32 directionsA) {
  // A family without directions has no kernels, however many levels it
  // stores (a compact set keeps any count, 2^31 among them): nothing to turn.
  if (directionsA <= 0) return;
  for (int32 level = 0; level < levelsA; ++level) {
    // The product is formed in 64 bits, as levels times directions may exceed an int32.
    ebs_AbsPhase* row = jetA + static_cast<int64>(level) * directionsA;
    // With 8 directions 1, 2 and 3 change places with 7, 6 and 5, while 4 stays. With 5 directions
    // the pairs are 1 and 4, 2 and 3. Amplitude and phase move together.
    for (int32 k = 1; k < directionsA - k; ++k) std::swap(row[k], row[directionsA - k]);
    // Negation modulo 2^16: code 16384 becomes 49152, which is -16384 as an int16. Codes 0 and
    // 32768 stay as they are, and mirroring twice restores the jet.
    if (directionsA > 0) row[0].phase.code = static_cast<uint16>(0u - row[0].phase.code);
  }
}

vfr_GaborFeatureVectorCreator::vfr_GaborFeatureVectorCreator(const vfr_GaborFeatureVectorCreator& creatorA)
    : ert_RefCounted(), vfr_FeatureVectorCreator() {
  operator=(creatorA);
}

vfr_GaborFeatureVectorCreator::vfr_GaborFeatureVectorCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_GaborFeatureVectorCreator::operator=(const ebs_Object& objectA) {
  return operator=(
      vfr_internal::assignable<vfr_GaborFeatureVectorCreator>(objectA, vfr_CID_GaborFeatureVectorCreator));
}

vfr_FeatureVectorCreator& vfr_GaborFeatureVectorCreator::operator=(const vfr_FeatureVectorCreator& creatorA) {
  // The cast selects the ebs_Object overload. Without it the call would resolve to this same
  // operator and recurse without end.
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vfr_GaborFeatureVectorCreator& vfr_GaborFeatureVectorCreator::operator=(const vfr_GaborFeatureVectorCreator& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerVectorMap = vectorMapE.ptr();
  // Only the settings are copied. The work members stay, so jets() on the target still shows the
  // target's own last call.
  gaborParamE = creatorA.gaborParamE;
  refGraphE = creatorA.refGraphE;
  filterBitE = creatorA.filterBitE;
  mirrorBitE = creatorA.mirrorBitE;
  eyeDistanceE = creatorA.eyeDistanceE;
  workWidthE = creatorA.workWidthE;
  backgroundSuppressionE = creatorA.backgroundSuppressionE;
  histEqualizationE = creatorA.histEqualizationE;
  cmplVecDataTypeE = creatorA.cmplVecDataTypeE;
  vectorMapE = creatorA.vectorMapE;
  normalizeVectorE = creatorA.normalizeVectorE;
  return *this;
}

const ebs_ClassId& vfr_GaborFeatureVectorCreator::classId() const {
  return vfr_classIdOf(vfr_CID_GaborFeatureVectorCreator);
}

// The order of the fields is the stored format, and read depends on it.
esm_OutStream& vfr_GaborFeatureVectorCreator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kGaborVersion, true);
  writeField(outA, "gabor param =           ", gaborParamE);
  writeRef(outA, "ref graph =             ", refGraphE);
  writeField(outA, "filter bit =            ", filterBitE);
  writeField(outA, "mirror bit =            ", mirrorBitE);
  writeField(outA, "eye distance =          ", eyeDistanceE);
  writeField(outA, "work width =            ", workWidthE);
  writeField(outA, "background suppression = ", backgroundSuppressionE);
  writeField(outA, "hist equalization =     ", histEqualizationE);
  writeType(outA, cmplVecDataTypeE);
  writeField(outA, "normalize vector =      ", normalizeVectorE);
  writeRef(outA, "vector map =            ", vectorMapE);
  return outA;
}

esm_InStream& vfr_GaborFeatureVectorCreator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 v = ebs_version(inA, classId(), kGaborVersion, true);
  readField(inA, "gabor param =", gaborParamE);
  readRef(inA, "ref graph =", refGraphE);
  // Fields that an old stream may lack get their defaults first, so an object that is read into
  // again keeps none of its former values. A version 102 stream sets the filter bit and data type
  // but leaves the mirror bit at -1 and suppression off.
  filterBitE = -1;
  mirrorBitE = -1;
  backgroundSuppressionE = false;
  cmplVecDataTypeE = vfr_ABS_ONLY;
  if (v >= 102) readField(inA, "filter bit =", filterBitE);
  if (v >= 103) readField(inA, "mirror bit =", mirrorBitE);
  readField(inA, "eye distance =", eyeDistanceE);
  readField(inA, "work width =", workWidthE);
  // The newest field stands in the middle of the stream, so its place here counts and not its age.
  if (v >= 104) readField(inA, "background suppression =", backgroundSuppressionE);
  readField(inA, "hist equalization =", histEqualizationE);
  if (v >= 101) readType(inA, cmplVecDataTypeE);
  readField(inA, "normalize vector =", normalizeVectorE);
  readRef(inA, "vector map =", vectorMapE);
  return inA;
}

float vfr_GaborFeatureVectorCreator::process(const eim_Image& imageA, const egp_SpatialGraph& graphA,
                                             ets_FloatVec& vecA) const {
  if (!imageA.isA(eim_classIdOf(eim_CID_ByteImage))) throw ert_Error("%s:\nimageA must be eim_ByteImage", kSig);
  // These checks come before maskOf and the mirror mask shift by the bits.
  vfr_checkFlagBit(filterBitE, "filter bit", kSig);
  vfr_checkFlagBit(mirrorBitE, "mirror bit", kSig);
  vfr_checkVectorMap(vectorMapE, kSig);
  const int32 w = workWidthE;
  // Checks everything it reads before workGraphE changes.
  vfr_normalizeRefGraph(refGraphE, eyeDistanceE, w, workGraphE, kSig);
  // A copy, because vfr_prepareJetFace moves the landmarks while graphA is const.
  inGraphE = graphA;

  vfr_prepareJetFace(imageA, w, backgroundSuppressionE, histEqualizationE, inGraphE, workGraphE, rbfMapE, workImageE,
                     bckSppE, histEqE);
  vfr_checkGaborWork(workImageE.width(), workImageE.height(), gaborParamE.size(), kSig);
  cueImageE.image(workImageE, gaborParamE);
  const ebs_BitField filter = maskOf(filterBitE);
  // The jets come in the order of the selected nodes, and the mirroring loop below counts on that.
  cueImageE.extractCues(workGraphE.cluster2D(filter), cueArrE);

  const int32 k = gaborParamE.size();
  const int32 jets = cueArrE.size();
  // For 40 kernels, 5 levels with 8 directions pass the check below, while 6 levels would make 48
  // and are refused.
  if (mirrorBitE != -1) {
    // Mirroring walks levels x directions elements of every jet: compact
    // numbers that a caller set apart from the kernel list (more levels than
    // it holds) read past the jets, so they are no compact form here.
    if (!gaborParamE.compactE || static_cast<int64>(gaborParamE.levelsE) * gaborParamE.directionsE != k) {
      throw ert_Error("%s:\nif cue mirroring is enabled, gabor param need to be compact", kSig);
    }
    const uint32 mirrorMask = 1u << mirrorBitE;
    // j counts jets and i counts nodes, so j advances only at nodes the filter selected. With flag
    // words 1, 2, 3, filter bit 0 and mirror bit 1, nodes 0 and 2 own jets 0 and 1, and only jet 1
    // is mirrored.
    int32 j = 0;
    for (int32 i = 0; i < workGraphE.numberOfNodes() && j < jets; ++i) {
      const uint32 word = workGraphE.node(i).groupBF.word;
      if ((word & filter.word) == 0) continue;
      if ((word & mirrorMask) != 0) vfr_mirrorJet(cueArrE.jet(j), gaborParamE.levelsE, gaborParamE.directionsE);
      ++j;
    }
  }

  const int64 n = static_cast<int64>(jets) * k;
  const char* name = vfr_name(cmplVecDataTypeE);  // refuses values outside the table first
  (void)name;
  const bool both = cmplVecDataTypeE == vfr_ABS_PHS_CONCAT || cmplVecDataTypeE == vfr_ABS_PHS_INTERL;
  // Amplitude and phase together need two places per element. The length stays in 64 bits until it
  // has been checked against the int32 size of the vector.
  const int64 length = both ? 2 * n : n;
  if (length > INT32_MAX) throw ert_Error("%s:\n%lld vector elements are too many", kSig, static_cast<long long>(length));
  vecA.size(static_cast<int32>(length));
  const ebs_AbsPhase* e = cueArrE.jet(0);
  for (int64 i = 0; i < n; ++i) {
    const float a = e[i].abs;
    // Read as a signed number, the code gives a phase from -pi up to just below pi: 49152 becomes
    // -16384, which is -pi/2.
    const float p = static_cast<float>(static_cast<int16>(e[i].phase.code) * kTwoPi / 65536.0);
    // For two elements, vfr_ABS_PHS_CONCAT gives a0 a1 p0 p1 and vfr_ABS_PHS_INTERL gives a0 p0 a1
    // p1.
    switch (cmplVecDataTypeE) {
      case vfr_ABS_ONLY:
        vecA[static_cast<int32>(i)] = a;
        break;
      case vfr_PHS_ONLY:
        vecA[static_cast<int32>(i)] = p;
        break;
      case vfr_ABS_PHS_CONCAT:
        vecA[static_cast<int32>(i)] = a;
        vecA[static_cast<int32>(n + i)] = p;
        break;
      case vfr_ABS_PHS_INTERL:
        vecA[static_cast<int32>(2 * i)] = a;
        vecA[static_cast<int32>(2 * i + 1)] = p;
        break;
    }
  }
  vfr_finishVector(vecA, normalizeVectorE, vectorMapE);
  // A constant: failures are reported by exceptions, and the value says nothing about the quality
  // of the face.
  return 1.0f;
}
