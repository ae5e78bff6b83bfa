// Feeds arbitrary bytes to the face library's object reader, then applies
// what was read the way holders of the feature-space classes do: a vector
// map to vectors of 0 to 64 values (also as input and output at once; an
// input ending in 0xff adds one of up to 131070 values, twice the two bytes
// before that end, low byte first, for stored widths far beyond 64), a
// scalar map to the same vectors, a similarity normaliser to arrays of such
// values, a relator to two float cues and an array relator to a probe and a
// collection of float cues. The values come from the input's last bytes.
// Integer and float arrays read go through the diagnostic drawings and the
// scalar distributions (histograms, tables, Gaussian fits) at sizes and
// ranges taken from the input's first bytes.
// Reading and applying must end in the library's ert_Error or in a result,
// never in a read past an array (ASan and UBSan watch).
// Given FUZZ_SEED_DIR, writes every creatable feature-space class, empty and
// with parts, in text and binary form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/FeatureSpace/diagimages.h"
#include "Kernel/common/src/FeatureSpace/featurespacelib.h"
#include "Kernel/common/src/FeatureSpace/scalardist.h"
#include "Kernel/common/src/FeatureSpace/kernelmap.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/ldpmap.h"
#include "Kernel/common/src/FeatureSpace/localmaparr.h"
#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"
#include "Kernel/common/src/FeatureSpace/scalarmaprelator.h"
#include "Kernel/common/src/FeatureSpace/simnormer.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"
#include "Kernel/common/src/FeatureSpace/windowsimnormer.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Operator/powermaps.h"
#include "Kernel/common/src/Operator/operatorlib.h"
#include "Kernel/common/src/Statistics/kernel.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/Tensor/vectormap.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

void writeSeed(const ebs_Object& objectA, const std::string& nameA) {
  const char* dir = getenv("FUZZ_SEED_DIR");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    objectA.writeToByteArr(bytes, type);
    std::string path = std::string(dir) + "/seed-" + nameA + (type == esm_IO_ASCII ? ".txt" : ".bin");
    if (FILE* f = fopen(path.c_str(), "wb")) {
      if (bytes.size() > 0) (void)fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
      fclose(f);
    }
  }
}

ets_FloatVec vectorOf(int32 sizeA, float stepA) {
  ets_FloatVec v;
  v.size(sizeA);
  for (int32 i = 0; i < sizeA; ++i) v[i] = stepA * static_cast<float>(i % 7) - 1.0f;
  return v;
}

void writeSeeds() {
  for (int32 i = 0; i < vfs_classCount(); ++i) {
    ebs_ObjectPtr object;
    try {
      object.create(vfs_classIdOf(0x413000u + static_cast<uint32>(i)));
    } catch (const ert_Error&) {
      continue;
    }
    writeSeed(*object, object->classId().name);
  }
  // Arrays for the drawings and distributions.
  ebs_IntArr hist;
  hist.size(6);
  for (int32 i = 0; i < hist.size(); ++i) hist[i] = (i * 5) % 7 - 1;
  writeSeed(hist, "hist");
  writeSeed(static_cast<const ebs_FloatArr&>(vectorOf(40, 0.3f)), "values");
  ebs_ObjectArr directions;
  directions.pushBack(vectorOf(4, 0.5f));
  directions.pushBack(vectorOf(4, -0.25f));
  vfs_LdpMap ldp;
  ldp.set(directions, ebs_FloatArr());
  ldp.bijective(true);
  writeSeed(ldp, "ldp-filled");
  ets_FloatVecArr refs(2);
  refs[0] = vectorOf(4, 1);
  refs[1] = vectorOf(4, 2);
  ebs_ObjectArr kernels;
  kernels.pushBack(est_GaussianKernel());
  ebs_ObjectArr maps;
  maps.pushBack(vfs_SubVecMap(1, 2));
  maps.pushBack(ldp);
  vfs_KernelMap kernel;
  kernel.set(refs, kernels, maps);
  kernel.additive(false);
  kernel.bypassWeight(0.5f);
  writeSeed(kernel, "kernel-filled");
  ebs_IntArr sizes;
  sizes.size(2);
  sizes[0] = 1;
  sizes[1] = 3;
  ebs_ObjectArr pieces;
  pieces.pushBack(vfs_SubVecMap(0, -1));
  pieces.pushBack(kernel);
  vfs_LocalMapArr local;
  local.set(sizes, pieces);
  writeSeed(local, "local-filled");
  vfs_WindowSimNormer window;
  window.set(0.25f, 0.75f, vfs_L1SimNormer());
  writeSeed(window, "window-filled");
  vfs_RelatorSimNormerArrRelator arrRelator;
  arrRelator.relator(vfs_ScalarMapRelator());
  arrRelator.simNormer(window);
  writeSeed(arrRelator, "arrrelator-filled");
}

// Arrays through the drawings and distributions: every image written stays
// inside its pixels, every table lookup inside its table.
void applyArr(const ebs_Object& objectA, const uint8_t* dataA, size_t sizeA) {
  const auto at = [&](size_t iA) { return sizeA > iA ? static_cast<int32>(dataA[iA]) : 0; };
  const int32 width = at(0) % 70 - 2;
  const int32 height = at(1) % 70 - 2;
  const float lo = static_cast<float>(at(2) - 128) / 16.0f;
  const float hi = lo + static_cast<float>(at(3) % 8) / 4.0f;
  try {
    if (const ebs_IntArr* ints = dynamic_cast<const ebs_IntArr*>(&objectA)) {
      (void)vfs_histImage(*ints, width, height);
    } else if (const ebs_FloatArr* floats = dynamic_cast<const ebs_FloatArr*>(&objectA)) {
      const ebs_FloatArr hist = vfs_hist(*floats, width, lo, hi);
      const ebs_FloatArr table = vfs_equalizationTable(*floats, height, width, lo, hi);
      (void)vfs_tableMap(*floats, table, lo, hi);
      float c = 0.0f;
      float w = 0.0f;
      vfs_estimateGauss(hist, &c, &w, lo, hi);
      vfs_fitGauss(hist, &c, &w, lo, hi);
      (void)vfs_vecImage(*floats, width);
    }
  } catch (const ert_Error&) {
  }
}

void apply(const ebs_Object& objectA, const uint8_t* dataA, size_t sizeA) {
  applyArr(objectA, dataA, sizeA);
  // The values: the input's last bytes, centred; the sizes: 0 to 64.
  const int32 n = sizeA > 0 ? dataA[sizeA - 1] % 65 : 0;
  ets_FloatVec values;
  values.size(n);
  for (int32 i = 0; i < n; ++i) {
    const size_t at = sizeA > static_cast<size_t>(i) + 1 ? sizeA - 2 - static_cast<size_t>(i) : 0;
    values[i] = (static_cast<float>(sizeA > 0 ? dataA[at] : 0) - 128.0f) / 32.0f;
  }
  std::vector<int32> sizes = {n, 0, 1, 4};
  // Only vector maps store the sizes of their input; the others would only
  // spend the campaign's time on long arrays.
  // The square and cube expansions are left out: their output grows with the
  // square or cube of the input (36000 values ask for 2.6 GB), a size that is
  // the caller's to choose; the library bounds them only where the count
  // would pass 32 bits.
  const bool expands = dynamic_cast<const vop_SquVecMap*>(&objectA) != nullptr ||
                       dynamic_cast<const vop_CubVecMap*>(&objectA) != nullptr;
  if (sizeA >= 3 && dataA[sizeA - 1] == 0xff && !expands && dynamic_cast<const ets_VectorMap*>(&objectA) != nullptr) {
    sizes.push_back(2 * (dataA[sizeA - 3] | (dataA[sizeA - 2] << 8)));
  }
  for (int32 size : sizes) {
    ets_FloatVec x;
    x.size(size);
    for (int32 i = 0; i < size; ++i) x[i] = n > 0 ? values[i % n] : 0.5f;
    try {
      if (const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(&objectA)) {
        ets_FloatVec out = map->map(x);
        map->map(x, x);
      } else if (const ets_ScalarMap* scalar = dynamic_cast<const ets_ScalarMap*>(&objectA)) {
        (void)scalar->map(x);
      } else if (const vfs_SimNormer* normer = dynamic_cast<const vfs_SimNormer*>(&objectA)) {
        normer->normalize(x);
      } else if (const evc_Relator* relator = dynamic_cast<const evc_Relator*>(&objectA)) {
        evc_FloatCue a;
        evc_FloatCue b;
        a.vecE = x;
        b.vecE = values;
        (void)relator->sim(a, b);
      } else if (const evc_ArrRelator* arrRelator = dynamic_cast<const evc_ArrRelator*>(&objectA)) {
        evc_FloatCue probe;
        probe.vecE = x;
        ebs_ObjectArr cues;
        evc_FloatCue cue;
        cue.vecE = values;
        cues.pushBack(cue);
        cues.pushBack(probe);
        ebs_FloatArr sims;
        arrRelator->sim(probe, cues, sims);
      } else {
        return;
      }
    } catch (const ert_Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  eim_init();
  egp_init();
  vop_init();
  vfs_init();
  ert_setWarningHook([](const char*) {});
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds != nullptr && *seeds != '\0') writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull()) return 0;
    apply(*object, data, size);
  } catch (const ert_Error&) {
  }
  return 0;
}
