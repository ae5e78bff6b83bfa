#include "Kernel/common/src/BinaryFaceCue/regionclassifier.h"

#include <string>

#include "Kernel/common/src/BinaryFaceCue/converter_internal.h"
#include "Kernel/common/src/BinaryFaceCue/rfscalarmap.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/RectangleFeature/feature.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

namespace {

const int32 kVersion = 100;
const char kInProcessSig[] = "void vfh_RegionClassifier::inProcess() const";
const char kReadSig[] = "esm_InStream& vfh_RegionClassifier::read( esm_InStream& inA )";

// A side of the region, vecMax - vecMin. The corners are outside data, so
// the difference is taken in 64 bits: a side beyond int32 would be cut when
// it sizes the work image, and an empty or inverted region leaves no pixel
// for the feature at (0, 0); both are refused. How large a region may be
// otherwise is the work images' own allocation bound; the integral sums need
// none, their four-corner differences being exact in uint32.
int32 regionSide(int32 minA, int32 maxA, const char* whatA) {
  const int64 side = static_cast<int64>(maxA) - minA;
  if (side <= 0 || side > INT32_MAX) {
    throw ert_Error("%s:\n%s %lld is not in 1 .. %i", kInProcessSig, whatA, static_cast<long long>(side), INT32_MAX);
  }
  return static_cast<int32>(side);
}

std::string& debugDirectory() {
  static std::string directory;
  return directory;
}

}  // namespace

VFH_COMMON_MEMBERS(vfh_RegionClassifier, epi_Module, vfh_CID_RegionClassifier)

void vfh_setDebugDirectory(const char* directoryA) { debugDirectory() = directoryA != nullptr ? directoryA : ""; }

const char* vfh_debugDirectory() { return debugDirectory().c_str(); }

vfh_RegionClassifier& vfh_RegionClassifier::operator=(const vfh_RegionClassifier& moduleA) {
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  if (&moduleA == this) return *this;
  epi_Module::operator=(static_cast<const epi_Module&>(moduleA));
  refGraphE = moduleA.refGraphE;
  refRegionE = moduleA.refRegionE;
  featureE = moduleA.featureE;
  return *this;
}

esm_OutStream& vfh_RegionClassifier::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vfh_internal::writeField(outA, "ref graph =  ", [&] { refGraphE.write(outA); });
  vfh_internal::writeField(outA, "ref region = ", [&] { refRegionE.write(outA); });
  vfh_internal::writeField(outA, "feature =    ", [&] { featureE.write(outA); });
  return outA;
}

esm_InStream& vfh_RegionClassifier::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  epi_Module::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  ebs_ObjectRef graph;
  ets_IntRect region;
  ebs_ObjectRef feature;
  vfh_internal::expectKey(inA, "ref graph =");
  graph.read(inA);
  vfh_internal::expectKey(inA, "ref region =");
  region.read(inA);
  vfh_internal::expectKey(inA, "feature =");
  feature.read(inA);
  if (!graph.isNull()) vfh_internal::refGraphOf(graph, kReadSig);
  if (!feature.isNull()) vfh_internal::featureOf(feature, kReadSig);
  refGraphE = graph.ptr();
  refRegionE = region;
  featureE = feature.ptr();
  return inA;
}

void vfh_RegionClassifier::inProcess() const {
  using namespace vfh_internal;
  const egp_SpatialGraph& refGraph = refGraphOf(refGraphE, kInProcessSig);
  const erf_Feature& feature = featureOf(featureE, kInProcessSig);
  const Face face = faceOf(dcrE, kInProcessSig);
  const int32 width = regionSide(refRegionE.vecMin.x, refRegionE.vecMax.x, "region width");
  const int32 height = regionSide(refRegionE.vecMin.y, refRegionE.vecMax.y, "region height");
  // The feature is evaluated on the whole region: it must fit inside.
  if (feature.patchWidth() > width || feature.patchHeight() > height) {
    throw ert_Error("%s:\nregion of %i x %i pixels is smaller than the feature's %i x %i patch", kInProcessSig, width,
                    height, feature.patchWidth(), feature.patchHeight());
  }
  workGraphE = refGraph;
  workGraphE.translate(ets_Float3DVec(-static_cast<float>(refRegionE.vecMin.x), -static_cast<float>(refRegionE.vecMin.y),
                                      0.0f),
                       ebs_BitField(0xffffffffu));
  workImageE.warp(*face.image, egp_alt2D(*face.graph, workGraphE, ets_RIGID_MIRROR), width, height);
  // Every step leaves its region in "workImage.bmp" (the current directory
  // unless a folder is set); a picture that cannot be written ends the step
  // before the feature is evaluated.
  const std::string& directory = debugDirectory();
  workImageE.save((directory.empty() ? std::string("workImage.bmp") : directory + "/workImage.bmp").c_str(),
                  esm_IO_BMP);
  erf_integralImage(workImageE, workIntImageE);
  const float a = feature.activity(workIntImageE, 0, 0, 1.0f);
  dcrE.setConfidence(static_cast<float>((static_cast<double>(a) + 1.0) * 0.5));
}
