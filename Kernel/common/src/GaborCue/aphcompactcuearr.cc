#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GaborCue/packed_internal.h"
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/VisualCue/classcheck_internal.h"

namespace {

using egc_internal::bitsFloat;
using egc_internal::floatBits;

const int32 kCompactVersion = 100;
const char kCueSig[] = "void egc_APhCompactCueArr::cue( int32 indexA, const evc_Cue& cueA ) const";
const char kImportSig[] = "int32 egc_APhCompactCueArr::importArr( const uint32* arrA, int32 arrSizeA )";

// round(a * 16384), ties to even; a non-finite or out-of-range amplitude
// saturates instead of an undefined conversion.
int16 quantisedAmplitude(float aA) {
  float q = std::nearbyint(aA * 16384.0f);
  if (!(q >= -32768.0f)) return q < 0.0f ? -32768 : 0;
  if (q > 32767.0f) return 32767;
  return static_cast<int16>(q);
}

// The shape a stored, packed or built array claims must hold together
// before it is taken: two values per kernel of every jet, which storing a
// jet writes and a comparison reads (fewer would be written and read past).
// Values beyond the last jet are taken as stored, and so is a block size
// other than levels x directions (every user checks the shape it reads).
// Jets without kernels take no values, so their count would be bounded by
// nothing (and every comparison walks it): an array without kernels, in its
// block or in its family (whose reduction would hold such jets), holds no
// jets, read or built. Values come in pairs: the packed form holds two to a
// word, so a stored odd count was exported without its last value and the
// export refused by the import.
bool consistent(int32 blockA, int32 cuesA, int32 levelsA, int32 directionsA, int64 valuesA) {
  bool kernels = blockA > 0 && static_cast<int64>(levelsA) * directionsA > 0;
  return blockA >= 0 && cuesA >= 0 && levelsA >= 0 && directionsA >= 0 && (kernels || cuesA == 0) &&
         2 * static_cast<int64>(blockA) * cuesA <= valuesA && (valuesA & 1) == 0;
}

}  // namespace

egc_APhCompactCueArr::egc_APhCompactCueArr(const egc_APhCompactCueArr& arrA) : ert_RefCounted(), evc_CueCollection() {
  operator=(arrA);
}

egc_APhCompactCueArr::egc_APhCompactCueArr(const ebs_Object& objectA) : ert_RefCounted(), evc_CueCollection() {
  operator=(objectA);
}

ebs_Object& egc_APhCompactCueArr::operator=(const ebs_Object& objectA) {
  if (objectA.isA(classId())) return operator=(static_cast<const egc_APhCompactCueArr&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_APhHomCueArr))) return operator=(static_cast<const egc_APhHomCueArr&>(objectA));
  if (objectA.isA(egc_classIdOf(egc_CID_APhReducedCueArr))) {
    return operator=(static_cast<const egc_APhReducedCueArr&>(objectA));
  }
  throw ert_Error("ebs_Object& egc_APhCompactCueArr::operator=( const ebs_Object& objectA ) : cannot convert class "
                  "'%s&' into '%s&'",
                  objectA.classId().name, classId().name);
}

evc_CueCollection& egc_APhCompactCueArr::operator=(const evc_CueCollection& collectionA) {
  operator=(static_cast<const ebs_Object&>(collectionA));
  return *this;
}

egc_APhCompactCueArr& egc_APhCompactCueArr::operator=(const egc_APhCompactCueArr& arrA) {
  if (&arrA == this) return *this;
  valueArrE = arrA.valueArrE;
  blockSizeE = arrA.blockSizeE;
  cuesE = arrA.cuesE;
  levelsE = arrA.levelsE;
  directionsE = arrA.directionsE;
  maximumE = arrA.maximumE;
  factorE = arrA.factorE;
  sigmaE = arrA.sigmaE;
  precisionE = arrA.precisionE;
  return *this;
}

const ebs_ClassId& egc_APhCompactCueArr::classId() const { return egc_classIdOf(egc_CID_APhCompactCueArr); }

void egc_APhCompactCueArr::takeParameters(const egc_GaborParam& gaborParamA) {
  levelsE = gaborParamA.levelsE;
  directionsE = gaborParamA.directionsE;
  maximumE = gaborParamA.maximumE;
  factorE = gaborParamA.factorE;
  sigmaE = gaborParamA.sigmaE;
  precisionE = gaborParamA.precisionE;
  int32 n = gaborParamA.size();
  if (static_cast<int64>(levelsE) * directionsE != n) {
    // The family is counted from its kernels: a level ends before the next
    // kernel of angle 0. A single level has no second level to take the
    // factor from and keeps factor 1; otherwise the quotient stands as it
    // comes out (a first kernel of length 0 gives inf or NaN).
    const ets_Float2DVecArr& k = gaborParamA.kArrE;
    directionsE = n;
    if (n < 2 || k[1].y == 0.0f) {
      directionsE = 1;
    } else {
      for (int32 i = 2; i < n; ++i) {
        if (k[i].y == 0.0f) {
          directionsE = i;
          break;
        }
      }
    }
    levelsE = n == 0 ? 0 : n / directionsE;
    maximumE = n > 0 ? k[0].x : 0.0f;
    factorE = directionsE < n ? k[directionsE].x / maximumE : 1.0f;
    sigmaE = gaborParamA.sigmaArrE.size() > 0 ? gaborParamA.sigmaArrE[0] : 0.0f;
    precisionE = gaborParamA.precisionArrE.size() > 0 ? gaborParamA.precisionArrE[0] : 0.0f;
  }
  blockSizeE = levelsE * directionsE;
}

void egc_APhCompactCueArr::gaborParam(int32 sizeA, const egc_GaborParam& gaborParamA) {
  egc_APhCompactCueArr taken;
  taken.takeParameters(gaborParamA);
  int64 values = 2 * static_cast<int64>(taken.blockSizeE) * sizeA;
  // What the readers refuse is not built either (jets of a family without
  // kernels): written, it could not be read back. Nothing changes first.
  if (sizeA < 0 || values > INT32_MAX ||
      !consistent(taken.blockSizeE, sizeA, taken.levelsE, taken.directionsE, values)) {
    throw ert_RangeError("void egc_APhCompactCueArr::gaborParam( int32 sizeA, const egc_GaborParam& gaborParamA ): "
                         "%i jets of %i kernels cannot be held",
                         sizeA, taken.blockSizeE);
  }
  takeParameters(gaborParamA);
  cuesE = sizeA;
  valueArrE.size(static_cast<int32>(values));
}

egc_GaborParam egc_APhCompactCueArr::gaborParam() const {
  egc_GaborParam p;
  p.init(levelsE, directionsE, maximumE, factorE, sigmaE, precisionE);
  return p;
}

const evc_Cue& egc_APhCompactCueArr::cue(int32) const {
  throw ert_Error("const evc_Cue& egc_APhCompactCueArr::cue( int32 indexA ) const:\nFunction is not implemented");
}

void egc_APhCompactCueArr::quantise(int32 indexA, const egc_APhCue& normalizedA) const {
  int16* out = valueArrE.data + 2 * static_cast<int64>(indexA) * blockSizeE;
  for (int32 j = 0; j < blockSizeE; ++j) {
    out[2 * j] = quantisedAmplitude(normalizedA[j].abs);
    out[2 * j + 1] = static_cast<int16>(normalizedA[j].phase.code);
  }
}

void egc_APhCompactCueArr::cue(int32 indexA, const evc_Cue& cueA) const {
  if (!cueA.isA(egc_classIdOf(egc_CID_APhCue))) {
    throw ert_Error("%s:\ncueA (%s) must be egc_APhCue", kCueSig, cueA.classId().name);
  }
  scratchE = static_cast<const ebs_Object&>(cueA);
  scratchE.normalize();
  if (scratchE.gaborParamE.size() != blockSizeE || scratchE.size() < blockSizeE) {
    throw ert_Error("%s:\ncueA (%s) has incorrect gabor parameter", kCueSig, cueA.classId().name);
  }
  if (indexA < 0 || indexA >= cuesE) {
    throw ert_Error("%s:\nindexA (%i) is out of range [ 0, %i ]", kCueSig, indexA, cuesE - 1);
  }
  quantise(indexA, scratchE);
}

egc_APhCompactCueArr& egc_APhCompactCueArr::operator=(const egc_APhHomCueArr& arrA) {
  egc_APhCompactCueArr converted;
  converted.gaborParam(arrA.size(), arrA.gaborParam());
  if (arrA.kernelCount() < converted.blockSizeE) {
    throw ert_Error("egc_APhCompactCueArr& egc_APhCompactCueArr::operator=( const egc_APhHomCueArr& arrA ):\nthe jets "
                    "hold %i entries, the family %i kernels",
                    arrA.kernelCount(), converted.blockSizeE);
  }
  egc_APhCue copy;
  for (int32 i = 0; i < arrA.size(); ++i) {
    copy = static_cast<const egc_APhCue&>(arrA.cue(i));
    copy.normalize();
    converted.quantise(i, copy);
  }
  operator=(converted);
  return *this;
}

egc_APhCompactCueArr& egc_APhCompactCueArr::operator=(const egc_APhReducedCueArr& arrA) {
  egc_APhCompactCueArr converted;
  converted.cuesE = arrA.size();
  converted.levelsE = arrA.levelsE;
  converted.directionsE = arrA.directionsE;
  converted.maximumE = arrA.maximumE;
  converted.factorE = arrA.factorE;
  converted.sigmaE = arrA.sigmaE;
  converted.precisionE = arrA.precisionE;
  converted.blockSizeE = converted.levelsE * converted.directionsE;
  arrA.extractCues(converted.valueArrE);
  operator=(converted);
  return *this;
}

int32 egc_APhCompactCueArr::exportArrSize() const { return valueArrE.size() / 2 + 12; }

int32 egc_APhCompactCueArr::exportArr(uint32* arrA, int32 arrSizeA) const {
  int32 s = exportArrSize();
  if (arrA == nullptr || arrSizeA < s) {
    throw ert_Error("int32 egc_APhCompactCueArr::exportArr( uint32* arrA, int32 arrSizeA ) const:\nbuffer too small");
  }
  arrA[0] = static_cast<uint32>(s);
  arrA[1] = egc_CID_APhCompactCueArr;
  arrA[2] = kCompactVersion;
  arrA[3] = static_cast<uint32>(blockSizeE);
  arrA[4] = static_cast<uint32>(cuesE);
  arrA[5] = static_cast<uint32>(levelsE);
  arrA[6] = static_cast<uint32>(directionsE);
  arrA[7] = floatBits(maximumE);
  arrA[8] = floatBits(factorE);
  arrA[9] = floatBits(sigmaE);
  arrA[10] = floatBits(precisionE);
  arrA[11] = static_cast<uint32>(valueArrE.size());
  for (int32 m = 0; m < valueArrE.size() / 2; ++m) {
    uint32 low = static_cast<uint16>(valueArrE[2 * m]);
    uint32 high = static_cast<uint16>(valueArrE[2 * m + 1]);
    arrA[12 + m] = low | (high << 16);
  }
  return s;
}

int32 egc_APhCompactCueArr::importArr(const uint32* arrA, int32 arrSizeA) {
  if (arrA == nullptr || arrSizeA < 1 || static_cast<int64>(arrSizeA) < static_cast<int64>(arrA[0])) {
    throw ert_Error("%s:\nBuffer too small\n", kImportSig);
  }
  if (arrSizeA < 3) throw ert_Error("%s:\nData corrupt\n", kImportSig);
  if (arrA[1] == egc_CID_APhReducedCueArr) {
    // The reduced form: read as a reduced array (with all its shape checks),
    // then expanded into 16-bit pairs.
    egc_APhReducedCueArr reduced;
    try {
      reduced.importArr(arrA, arrSizeA);
    } catch (const ert_Error&) {
      if (arrA[2] > 100u) throw ert_Error("%s:\nVersion mismatch\n", kImportSig);
      throw ert_Error("%s:\nData corrupt\n", kImportSig);
    }
    operator=(reduced);
    return static_cast<int32>(arrA[0]);
  }
  if (arrA[1] != egc_CID_APhCompactCueArr) {
    throw ert_Error("%s:\nObject id mismatch (detected id is of object %s)\n", kImportSig,
                    ebs_isRegisteredClassId(arrA[1]) ? ebs_classIdByNumber(arrA[1]).name : "ebs_NoClass");
  }
  if (arrA[2] > static_cast<uint32>(kCompactVersion)) throw ert_Error("%s:\nVersion mismatch\n", kImportSig);
  if (arrSizeA < 12) throw ert_Error("%s:\nData corrupt\n", kImportSig);
  int32 values = static_cast<int32>(arrA[11]);
  int32 block = static_cast<int32>(arrA[3]);
  int32 cues = static_cast<int32>(arrA[4]);
  int32 levels = static_cast<int32>(arrA[5]);
  int32 directions = static_cast<int32>(arrA[6]);
  // The announced values must fit the words given and agree with the shape
  // (checked before anything is taken or allocated). Word 0 is only
  // returned: a count below the data is taken as stored.
  if (values < 0 || static_cast<int64>(arrSizeA) < (values >> 1) + 12 || (values & 1) != 0 ||
      !consistent(block, cues, levels, directions, values)) {
    throw ert_Error("%s:\nData corrupt\n", kImportSig);
  }
  blockSizeE = block;
  cuesE = cues;
  levelsE = levels;
  directionsE = directions;
  maximumE = bitsFloat(arrA[7]);
  factorE = bitsFloat(arrA[8]);
  sigmaE = bitsFloat(arrA[9]);
  precisionE = bitsFloat(arrA[10]);
  valueArrE.size(values);
  for (int32 m = 0; m < values / 2; ++m) {
    valueArrE[2 * m] = static_cast<int16>(arrA[12 + m] & 0xffff);
    valueArrE[2 * m + 1] = static_cast<int16>(arrA[12 + m] >> 16);
  }
  return static_cast<int32>(arrA[0]);
}

esm_OutStream& egc_APhCompactCueArr::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kCompactVersion, false);
  evc_internal::writeField(outA, "block size = ", blockSizeE);
  evc_internal::writeField(outA, "cues =       ", cuesE);
  evc_internal::writeField(outA, "levels =     ", levelsE);
  evc_internal::writeField(outA, "directions = ", directionsE);
  evc_internal::writeField(outA, "maximum =    ", maximumE);
  evc_internal::writeField(outA, "factor =     ", factorE);
  evc_internal::writeField(outA, "sigma =      ", sigmaE);
  evc_internal::writeField(outA, "precision =  ", precisionE);
  bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write("data =       ");
  valueArrE.write(outA);
  if (text) outA.newLine();
  return outA;
}

esm_InStream& egc_APhCompactCueArr::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kCompactVersion, false);
  egc_APhCompactCueArr stored;
  evc_internal::readField(inA, "block size =", stored.blockSizeE);
  evc_internal::readField(inA, "cues =", stored.cuesE);
  evc_internal::readField(inA, "levels =", stored.levelsE);
  evc_internal::readField(inA, "directions =", stored.directionsE);
  evc_internal::readField(inA, "maximum =", stored.maximumE);
  evc_internal::readField(inA, "factor =", stored.factorE);
  evc_internal::readField(inA, "sigma =", stored.sigmaE);
  evc_internal::readField(inA, "precision =", stored.precisionE);
  if (inA.ioType() == esm_IO_ASCII) inA.expect("data =");
  stored.valueArrE.read(inA);
  if (!consistent(stored.blockSizeE, stored.cuesE, stored.levelsE, stored.directionsE, stored.valueArrE.size())) {
    throw ert_Error("esm_InStream& egc_APhCompactCueArr::read( esm_InStream& inA ):\n%i values stored for %i jets of "
                    "%i kernels (%i levels of %i directions)",
                    stored.valueArrE.size(), stored.cuesE, stored.blockSizeE, stored.levelsE, stored.directionsE);
  }
  operator=(stored);
  return inA;
}
