#include "Kernel/common/src/FaceRecognition/livecheckmodule.h"

#include <cmath>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/finder_internal.h"
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"

using vde_internal::readField;
using vde_internal::writeField;
using vfr_internal::readRef;
using vfr_internal::writeRef;

namespace {

const int32 kLiveCheckVersion = 101;
const char* const kInSig = "void vfr_LiveCheckModule::inProcess() const";

bool isText(const esm_OutStream& outA) { return outA.ioType() == esm_IO_ASCII; }
bool isText(const esm_InStream& inA) { return inA.ioType() == esm_IO_ASCII; }

// Below 2 the variability divides by n - 1 = 0 and the ring index is taken
// modulo 0 or less; above the bound the ring buffers would be allocated
// beyond it.
void checkBufSize(int32 sizeA, const char* sigA) {
  if (sizeA < 2 || sizeA > vfr_LiveCheckModule::kMaxBufSize) {
    throw ert_Error("%s:\nbuf size %i is outside 2 .. %i", sigA, sizeA, vfr_LiveCheckModule::kMaxBufSize);
  }
}

// Analyzer member idA as a vector map; the set's own error when absent.
const ets_VectorMap& analyzerMap(const ebs_ObjectSet& setA, int32 idA) {
  const ebs_Object& held = setA.object(idA);
  const ebs_ClassId& mapClass = ets_classIdOf(ets_CID_VectorMap);
  const ets_VectorMap* map = held.isA(mapClass) ? dynamic_cast<const ets_VectorMap*>(&held) : nullptr;
  if (map == nullptr) {
    throw ert_Error("%s:\nanalyzer member %i of class '%s' is not a ets_VectorMap", kInSig, idA, held.classId().name);
  }
  return *map;
}

// The spread of variability() in double, for outputs whose squares or sums
// leave float (the vectors are of one size: the float pass checked them).
double wideVariability(const ets_FloatVecArr& vecsA) {
  const int32 n = vecsA.size();
  const int32 size = n > 0 ? vecsA[0].size() : 0;
  double sum = 0.0;
  for (int32 i = 0; i < size; ++i) {
    double mean = 0.0;
    for (int32 k = 0; k < n; ++k) mean += vecsA[k][i];
    mean /= n;
    for (int32 k = 0; k < n; ++k) sum += (vecsA[k][i] - mean) * (vecsA[k][i] - mean);
  }
  return sum / (n - 1);
}

}  // namespace

vfr_LiveCheckModule::vfr_LiveCheckModule(const vfr_LiveCheckModule& moduleA) : ert_RefCounted(), epi_Module() {
  operator=(moduleA);
}

vfr_LiveCheckModule::vfr_LiveCheckModule(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_LiveCheckModule::operator=(const ebs_Object& objectA) {
  return operator=(vfr_internal::assignable<vfr_LiveCheckModule>(objectA, vfr_CID_LiveCheckModule));
}

epi_Module& vfr_LiveCheckModule::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_LiveCheckModule& vfr_LiveCheckModule::operator=(const vfr_LiveCheckModule& moduleA) {
  if (this == &moduleA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerAnalyzerRef = analyzerRefE.ptr();
  epi_Module::operator=(moduleA);
  refGraphE = moduleA.refGraphE;
  scaleFactorE = moduleA.scaleFactorE;
  workWidthE = moduleA.workWidthE;
  histEqualizationE = moduleA.histEqualizationE;
  gaborParamE = moduleA.gaborParamE;
  analyzerRefE = moduleA.analyzerRefE;
  // The rings are sized for the old count: resized before the next frame.
  if (bufSizeE != moduleA.bufSizeE) initializedE = false;
  bufSizeE = moduleA.bufSizeE;
  fermiFactorE = moduleA.fermiFactorE;
  return *this;
}

const ebs_ClassId& vfr_LiveCheckModule::classId() const { return vfr_classIdOf(vfr_CID_LiveCheckModule); }

void vfr_LiveCheckModule::collectivate() {
  if (!refGraphE.isNull()) refGraphE.get()->collectivate();
  if (!analyzerRefE.isNull()) analyzerRefE.get()->collectivate();
}

esm_OutStream& vfr_LiveCheckModule::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kLiveCheckVersion, true);
  writeRef(outA, "ref graph =         ", refGraphE);
  writeField(outA, "scale factor =      ", scaleFactorE);
  writeField(outA, "work width =        ", workWidthE);
  writeField(outA, "hist equalization = ", histEqualizationE);
  if (isText(outA)) outA.write("gabor param =       ");
  outA.writeNested(gaborParamE);
  if (isText(outA)) outA.newLine();
  writeRef(outA, "analyzer ref = ", analyzerRefE);
  writeField(outA, "buf size = ", bufSizeE);
  writeField(outA, "fermi factor = ", fermiFactorE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_LiveCheckModule::read(esm_InStream& inA) {
  epi_readWhole(*this, inA, &vfr_LiveCheckModule::readInPlace);
  // The copy's restarted count is running state, which the assignment does
  // not take: a module read while running went on counting, and its next
  // frame gave a confidence from rings filled before the read.
  frameCountE = 0;
  initializedE = false;
  return inA;
}

esm_InStream& vfr_LiveCheckModule::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  const int32 v = ebs_version(inA, classId(), kLiveCheckVersion, true);
  readRef(inA, "ref graph =", refGraphE);
  readField(inA, "scale factor =", scaleFactorE);
  int32 width = 0;
  // Taken as stored: processing refuses a width it cannot allocate.
  readField(inA, "work width =", width);
  workWidthE = width;
  readField(inA, "hist equalization =", histEqualizationE);
  if (isText(inA)) inA.expect("gabor param =");
  {
    esm_InStream::Nesting nesting(inA);
    gaborParamE.read(inA);
  }
  readRef(inA, "analyzer ref =", analyzerRefE);
  // Taken as stored too, as the text allows: processing refuses a size it
  // cannot run with, and a module holding one still reads back what it
  // wrote.
  int32 size = 0;
  readField(inA, "buf size =", size);
  bufSizeE = size;
  if (v >= 101) readField(inA, "fermi factor =", fermiFactorE);
  frameCountE = 0;
  initializedE = false;
  return inA;
}

bool vfr_LiveCheckModule::canExecute(const ebs_String& commandA) const {
  return vfr_internal::isCommand(commandA, "reset");
}

ebs_ObjectPtr vfr_LiveCheckModule::execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) {
  if (!vfr_internal::isCommand(commandA, "reset")) return epi_Module::execute(commandA, objectListA);
  reset();
  return ebs_ObjectPtr();
}

void* vfr_LiveCheckModule::execute(const ebs_String& commandA, void* argPtrA) {
  if (!vfr_internal::isCommand(commandA, "reset")) return epi_Module::execute(commandA, argPtrA);
  reset();
  return nullptr;
}

float vfr_LiveCheckModule::variability(const ets_FloatVecArr& vecsA) {
  const int32 n = vecsA.size();
  ets_FloatVec mean;
  for (int32 k = 0; k < n; ++k) mean += vecsA[k];
  mean *= static_cast<float>(1.0 / n);
  float sum = 0.0f;
  for (int32 k = 0; k < n; ++k) {
    ets_FloatVec d(vecsA[k]);
    d -= mean;
    for (int32 i = 0; i < d.size(); ++i) sum += d[i] * d[i];
  }
  return sum / static_cast<float>(n - 1);
}

float vfr_LiveCheckModule::confidenceOf(const ets_FloatVecArr& ringAA, const ets_FloatVecArr& ringBA,
                                        float fermiFactorA) {
  const float vA = variability(ringAA);
  const float vB = variability(ringBA);
  // Rings of finite outputs whose spread passes float gave an infinite
  // variability, and two of them a confidence that is not a number: their
  // difference is then formed in double.
  if (std::isinf(vA) || std::isinf(vB)) {
    const double d = wideVariability(ringBA) - wideVariability(ringAA);
    return static_cast<float>(1.0 / (1.0 + std::exp(d * fermiFactorA)));
  }
  return static_cast<float>(1.0 / (1.0 + std::exp(static_cast<double>((vB - vA) * fermiFactorA))));
}

void vfr_LiveCheckModule::inProcess() const {
  // Everything the frame reads is checked before any state changes.
  const eim_ByteImage& image = vfr_internal::mainByteImage(dcrE, kInSig);
  const egp_SpatialGraph& graph = vfr_internal::mainSpatialGraph(dcrE, kInSig);
  const egp_SpatialGraph& ref = vfr_internal::heldGraph(refGraphE, "ref graph", kInSig);
  const ebs_ObjectSet* analyzer = nullptr;
  if (!analyzerRefE.isNull()) {
    analyzer = vde_internal::heldAs<ebs_ObjectSet>(analyzerRefE, ebs_basicClassId(ebs_CID_ObjectSet));
    if (analyzer == nullptr) {
      throw ert_Error("%s:\nanalyzer of class '%s' is not a ebs_ObjectSet", kInSig, analyzerRefE.get()->classId().name);
    }
  }
  checkBufSize(bufSizeE, kInSig);
  vfr_checkWorkWidth(workWidthE, kInSig);

  // A ring size set straight into the member after a run left rings of the
  // old size, which the ring index then passed (heap overflow when it grew):
  // they are sized again, as when an assignment changes it.
  if (!initializedE || bufferAE.size() != bufSizeE) {
    bufferAE.size(bufSizeE);
    bufferBE.size(bufSizeE);
    frameCountE = 0;
    initializedE = true;
  }

  const ebs_BitField all(0xffffffffu);
  inGraphE = graph;
  workGraphE = ref;
  workGraphE.interpolate(workGraphE.centerOfGravity(all), workGraphE, all, scaleFactorE);
  vfr_prepareJetFace(image, workWidthE, false, histEqualizationE, inGraphE, workGraphE, rbfMapE, workImageE, bckSppE,
                     histEqE);
  vfr_checkGaborWork(workImageE.width(), workImageE.height(), gaborParamE.size(), kInSig);
  cueImageE.image(workImageE, gaborParamE);
  cueImageE.extractCues(workGraphE.cluster2D(all), cueArrE);
  // Node by node, kernel by kernel: the store may hold more than this run's jets.
  const int64 count = static_cast<int64>(cueArrE.size()) * cueArrE.kernelCount();
  if (count > cueArrE.storeE.size()) {
    throw ert_Error("%s:\njet store holds fewer than %lld values", kInSig, static_cast<long long>(count));
  }
  amplitudeVecE.size(static_cast<int32>(count));
  const ebs_AbsPhase* jets = cueArrE.storeE.data;
  for (int32 i = 0; i < amplitudeVecE.size(); ++i) amplitudeVecE[i] = jets[i].abs;
  amplitudeVecE.normalize();

  float confidence = 0.0f;
  if (analyzer != nullptr) {
    const ets_VectorMap& mapA = analyzerMap(*analyzer, 0);
    const ets_VectorMap& mapB = analyzerMap(*analyzer, 1);
    const int32 i = frameCountE % bufSizeE;
    ets_FloatVec a, b;
    mapA.map(amplitudeVecE, a);
    mapB.map(amplitudeVecE, b);
    bufferAE[i] = a;
    bufferBE[i] = b;
    if (frameCountE >= bufSizeE - 1) {
      confidence = confidenceOf(bufferAE, bufferBE, fermiFactorE);
    }
  }
  dcrE.setConfidence(confidence);
  // The count past int32: the ring position and "full" stay as they would be.
  if (frameCountE == INT32_MAX) {
    frameCountE = bufSizeE + static_cast<int32>((static_cast<int64>(INT32_MAX) + 1) % bufSizeE);
  } else {
    ++frameCountE;
  }
}
