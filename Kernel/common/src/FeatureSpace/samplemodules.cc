#include "Kernel/common/src/FeatureSpace/samplemodules.h"

#include <cmath>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/API/dcrinput.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/complex.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/streamref.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/FeatureSpace/featurevec.h"
#include "Kernel/common/src/FeatureSpace/fs_internal.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

// The carrier and image one loop shares.
struct Run {
  epi_CommonDCR dcr;
  eim_ByteImage image;
};

const ebs_String& fileNameOf(const ebs_ObjectSet& sampleA, int32 iA) {
  const ebs_StringObj* name = dynamic_cast<const ebs_StringObj*>(&sampleA.object(vfs_FILE_NAME));
  if (name == nullptr) throw ert_Error("sample set:\nthe file name entry of sample %i holds no ebs_StringObj", iA);
  return name->value;
}

// Loads the sample's image into the carrier, puts its graph when withGraphA,
// and runs the module. Both entries are read before anything happens.
void runOn(Run& runA, epi_Module& moduleA, ebs_ObjectSet& sampleA, int32 iA, bool withGraphA) {
  const ebs_String& name = fileNameOf(sampleA, iA);
  const ebs_Object* graph = withGraphA ? &sampleA.object(vfs_GRAPH) : nullptr;
  const ebs_String path = ebs_findFile(name.cStr() != nullptr ? name.cStr() : "", "ORN_PATH", 4, nullptr);
  runA.image.load(path.cStr());
  runA.image >> runA.dcr;
  if (graph != nullptr) runA.dcr.set(epi_MAIN_SPATIAL_GRAPH, graph->classId()) = *graph;
  moduleA.in(runA.dcr);
  runA.dcr = moduleA.out();
}

const ebs_Object& cueOf(const Run& runA, int32 iA) {
  const evc_IdCue* idCue = dynamic_cast<const evc_IdCue*>(runA.dcr.heldObject(epi_MAIN_VISUAL_CUE));
  if (idCue == nullptr || idCue->cueE.isNull()) {
    throw ert_Error("sample set:\nthe module left no id cue with a cue for sample %i", iA);
  }
  return *idCue->cueE.get();
}

// The graph and confidence of the run go into the sample.
void takeGraph(const Run& runA, ebs_ObjectSet& sampleA, int32 iA) {
  const ebs_Object* graph = runA.dcr.heldObject(epi_MAIN_SPATIAL_GRAPH);
  if (graph == nullptr) throw ert_Error("sample set:\nthe module left no graph for sample %i", iA);
  sampleA.object(vfs_GRAPH) = *graph;
  sampleA.add(vfs_CONFIDENCE, ebs_FloatObj(runA.dcr.confidence()));
}

// The module a model file holds, kept alive by refA.
epi_Module& moduleOf(ebs_ObjectRef& refA, const char* moduleFileA) {
  const ebs_String path = ebs_findFile(moduleFileA != nullptr ? moduleFileA : "", "ORN_PATH", 4, nullptr);
  refA.load(path.cStr());
  epi_Module* module = dynamic_cast<epi_Module*>(refA.get());
  if (module == nullptr) throw ert_Error("sample set:\nfile '%s' holds no processing module", path.cStr());
  return *module;
}

}  // namespace

void vfs_computeCues(ebs_ObjectCollection& sampleSetA, epi_Module& moduleA) {
  Run run;
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    ebs_ObjectSet& sample = vfs_sample(sampleSetA, i);
    runOn(run, moduleA, sample, i, true);
    const ebs_Object& cue = cueOf(run, i);
    sample.remove(vfs_GRAPH);
    sample.add(vfs_FEATURE, cue);
  }
}

void vfs_computeCues(ebs_ObjectCollection& sampleSetA, const char* moduleFileA) {
  ebs_ObjectRef ref;
  vfs_computeCues(sampleSetA, moduleOf(ref, moduleFileA));
}

void vfs_computeAbsVecs(ebs_ObjectCollection& sampleSetA, epi_Module& moduleA) {
  Run run;
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    ebs_ObjectSet& sample = vfs_sample(sampleSetA, i);
    esm_stdOut << fileNameOf(sample, i);
    esm_stdOut.newLine();
    runOn(run, moduleA, sample, i, true);
    const ebs_Object* cue = run.dcr.heldObject(epi_MAIN_VISUAL_CUE);
    if (cue == nullptr) throw ert_Error("sample set:\nthe module left no cue for sample %i", i);
    ets_FloatVec vec = vfs_absVec(*cue);
    vec.normalize();
    sample.remove(vfs_GRAPH);
    sample.add(vfs_FEATURE, vec);
  }
}

void vfs_computeAbsVecs(ebs_ObjectCollection& sampleSetA, const char* moduleFileA) {
  ebs_ObjectRef ref;
  vfs_computeAbsVecs(sampleSetA, moduleOf(ref, moduleFileA));
}

void vfs_processSamples(ebs_ObjectCollection& sampleSetA, const char* moduleFileA) {
  ebs_ObjectRef ref;
  epi_Module& module = moduleOf(ref, moduleFileA);
  Run run;
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    ebs_ObjectSet& sample = vfs_sample(sampleSetA, i);
    runOn(run, module, sample, i, true);
    takeGraph(run, sample, i);
  }
}

void vfs_detectSamples(ebs_ObjectCollection& sampleSetA, const char* moduleFileA, float minSizeA) {
  ebs_ObjectRef ref;
  epi_Module& module = moduleOf(ref, moduleFileA);
  float range[2] = {minSizeA, 1000.0f};
  module.execute(ebs_String("set range"), static_cast<void*>(range));
  Run run;
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    ebs_ObjectSet& sample = vfs_sample(sampleSetA, i);
    runOn(run, module, sample, i, false);
    takeGraph(run, sample, i);
  }
}

void vfs_projectJets(ebs_ObjectCollection& sampleSetA, const ets_FloatAlt& altA) {
  for (int32 i = 0; i < sampleSetA.size(); ++i) {
    ebs_ObjectSet& sample = vfs_sample(sampleSetA, i);
    egc_APhHomCueArr jets;
    jets = sample.object(vfs_FEATURE);
    const int64 n = static_cast<int64>(jets.countE) * jets.kernelCountE;
    if (n > jets.storeE.size()) throw ert_Error("sample set:\njet array of sample %i holds too few entries", i);
    ets_FloatVec re;
    ets_FloatVec im;
    re.size(static_cast<int32>(n));
    im.size(static_cast<int32>(n));
    for (int32 k = 0; k < n; ++k) {
      const ebs_Complex value(jets.storeE[k]);
      re[k] = value.re;
      im[k] = value.im;
    }
    re = altA.mat * re;
    im = altA.mat * im;
    ets_FloatVec magnitudes;
    magnitudes.size(re.size());
    for (int32 k = 0; k < re.size(); ++k) {
      magnitudes[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
      // Finite parts whose float squares overflowed (1e20) gave inf, and
      // tiny ones (1e-25) 0: their squares are taken in double.
      const bool finite = std::isfinite(re[k]) && std::isfinite(im[k]) && (re[k] != 0.0f || im[k] != 0.0f);
      if (finite && (magnitudes[k] == 0.0f || std::isinf(magnitudes[k]))) {
        magnitudes[k] = vfs_internal::narrowed(
            std::sqrt(static_cast<double>(re[k]) * re[k] + static_cast<double>(im[k]) * im[k]));
      }
    }
    magnitudes.normalize();
    sample.add(vfs_FEATURE, magnitudes);
  }
}
