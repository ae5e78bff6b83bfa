// Reads one object from arbitrary bytes (type detected from the first bytes)
// and, when it is a pipeline module, runs it on a small fixed carrier
// (fuzz_seed::pipelineCarrier): a 48 x 32 byte image, an image info with a
// box and a polygon, a spatial graph and a point cluster, approved; then up
// to eight out calls. Modules
// read their configuration from stored data, so every failure must be the
// library's ert_Error. It runs without a search path, so file references
// find nothing; modules that name files (also inside lists and motion
// correctors) are skipped, as the default access test would let them read
// what they name. Configurations that size images above 256 pixels a side,
// or whose crop could grow far beyond the carrier, are skipped: they are
// valid and only cost memory and time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Kernel/common/src/API/altcnv.h"
#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/crprszcnv.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/API/modulelist.h"
#include "Kernel/common/src/API/motioncor.h"
#include "Kernel/common/src/API/poseest.h"
#include "Kernel/common/src/API/rflandmarker.h"
#include "Kernel/common/src/API/rfobjectfinder.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/models/testing/carrier_seed.h"

namespace {

bool within(float vA, float limitA) { return std::fabs(vA) <= limitA; }

bool oversized(const epi_Module& moduleA) {
  if (const epi_CrpRszCnv* cnv = dynamic_cast<const epi_CrpRszCnv*>(&moduleA)) {
    const ets_FloatRect& s = cnv->subBoundingBoxE;
    int32 w = cnv->widthE, h = cnv->heightE;
    if (w > 256 || h > 256) return true;
    if (cnv->lockAspectRatioE && w > 0 && h > 0 && (w > 8 * h || h > 8 * w)) return true;
    if (!cnv->cropOnlyE && !(std::fabs(cnv->objectSizeRatioE) >= 0.25f)) return true;
    return !(within(s.vecMin.x, 2) && within(s.vecMin.y, 2) && within(s.vecMax.x, 2) && within(s.vecMax.y, 2) &&
             within(cnv->srcWidthE, 2) && within(cnv->srcHeightE, 2));
  }
  // Its reference file would be opened as named: the fuzzer stays off the
  // file system.
  if (const epi_AltCnv* cnv = dynamic_cast<const epi_AltCnv*>(&moduleA)) {
    return cnv->widthE > 256 || cnv->heightE > 256 || cnv->dstRefObjRefE.ptr().fileName().length > 0;
  }
  if (const epi_PoseEst* est = dynamic_cast<const epi_PoseEst*>(&moduleA)) {
    return est->referenceGraph().ptr().fileName().length > 0;
  }
  if (const epi_MotionCor* cor = dynamic_cast<const epi_MotionCor*>(&moduleA)) {
    const ebs_ObjectFRPtr& ptr = cor->processModuleE.ptr();
    if (ptr.fileName().length > 0) return true;
    const ebs_Object* inner = ptr.get();
    return inner != nullptr && inner->isA(epi_classIdOf(epi_CID_Module)) &&
           oversized(static_cast<const epi_Module&>(*inner));
  }
  if (const epi_ModuleList* list = dynamic_cast<const epi_ModuleList*>(&moduleA)) {
    for (int32 i = 0; i < list->size(); ++i) {
      if (oversized(list->module(i))) return true;
    }
    return false;
  }
  if (const epi_RFLandmarker* marker = dynamic_cast<const epi_RFLandmarker*>(&moduleA)) {
    return marker->workWidthE > 256;
  }
  if (const epi_RFObjectFinder* finder = dynamic_cast<const epi_RFObjectFinder*>(&moduleA)) {
    return !(std::fabs(finder->imageBorderFractionE) <= 2.0f);
  }
  return false;
}

void writeSeed(const char* dirA, const std::string& nameA, const ebs_Object& objectA, esm_IOType typeA) {
  ert_TmplArr<uint8> bytes;
  objectA.writeToByteArr(bytes, typeA);
  const std::string path = std::string(dirA) + "/seed-" + nameA + (typeA == esm_IO_ASCII ? ".txt" : ".bin");
  if (FILE* f = fopen(path.c_str(), "wb")) {
    if (bytes.size() > 0) (void)fwrite(bytes.data, 1, static_cast<size_t>(bytes.size()), f);
    fclose(f);
  }
}

}  // namespace

// Given FUZZ_SEED_DIR, writes every creatable module of the processing
// library in its default configuration, in text and binary form.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  epi_init();
  ert_setWarningHook([](const char*) {});
  unsetenv("ORN_PATH");
  const char* seeds = getenv("FUZZ_SEED_DIR");
  if (seeds == nullptr || *seeds == '\0') return 0;
  for (int32 i = 0; i < epi_classCount(); ++i) {
    const ebs_ClassId& cid = epi_classIdOf(0xb000u + static_cast<uint32>(i));
    if (!cid.isA(epi_classIdOf(epi_CID_Module))) continue;
    try {
      ebs_ObjectPtr module;
      module.create(cid);
      for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) writeSeed(seeds, cid.name, *module, type);
    } catch (const ert_Error&) {
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const uint8_t kNothing = 0;
  try {
    esm_InMemStream in(size > 0 ? data : &kNothing, static_cast<int64>(size), esm_IO_DETECT);
    ebs_ObjectPtr object;
    ebs_readObject(in, object);
    if (object.isNull() || !object->isA(epi_classIdOf(epi_CID_Module))) return 0;
    epi_Module& module = static_cast<epi_Module&>(*object);
    if (oversized(module)) return 0;
    module.in(fuzz_seed::pipelineCarrier());
    for (int i = 0; i < 8 && module.out().approved(); ++i) {
    }
  } catch (const ert_Error&) {
  }
  return 0;
}
