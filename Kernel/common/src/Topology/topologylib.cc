#include "Kernel/common/src/Topology/topologylib.h"

#include <cmath>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/DetectionFramework/detectionlib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/lightestimator.h"
#include "Kernel/common/src/Topology/mesh.h"
#include "Kernel/common/src/Topology/model.h"
#include "Kernel/common/src/Topology/renderer.h"
#include "Kernel/common/src/Topology/renderimagetrafo.h"
#include "Kernel/common/src/Topology/topology.h"
#include "Kernel/common/src/Topology/topologyfit.h"

namespace {

const int32 kTopologyClassCount = 9;

constinit ebs_ClassId g_topologyClasses[kTopologyClassCount] = {
    {0x42f000, "vtp_NoClass", "vtp_NoClass"},
    {0x42f001, "vtp_Topology", "ebs_Object"},
    {0x42f002, "vtp_Detection", "ebs_Object"},
    {0x42f003, "vtp_TopologyFit", "vde_PoseEstimator"},
    {0x42f004, "vtp_Mesh", "ebs_Object"},
    {0x42f005, "vtp_Model", "vtp_Mesh"},
    {0x42f006, "vtp_Renderer", "ebs_Object"},
    {0x42f007, "vtp_RenderImageTrafo", "vde_ImageTrafo"},
    {0x42f008, "vtp_LightEstimator", "vde_LightEstimator"},
};

typedef ebs_Object* (*Creator)();

template <class Type>
[[maybe_unused]] ebs_Object* make() {
  return new Type();
}

// One creator per row; null is the library's refusal. A class joins by
// filling its line when its code arrives.
constinit const Creator g_creators[kTopologyClassCount] = {
    nullptr,  // 0 vtp_NoClass
    make<vtp_Topology>,  // 1
    make<vtp_Detection>,  // 2
    make<vtp_TopologyFit>,  // 3
    make<vtp_Mesh>,  // 4
    make<vtp_Model>,  // 5
    make<vtp_Renderer>,  // 6
    make<vtp_RenderImageTrafo>,  // 7
    make<vtp_LightEstimator>,  // 8
};

bool g_registered = false;
bool g_initDone = false;

[[noreturn]] void refuse(uint32 rowA) {
  throw ert_Error("ebs_Object* vtp_create( uint32 classIdA ): creation of class '%s' is disabled or not implemented",
                  g_topologyClasses[rowA].name);
}

// The four pixels around a position and their weights (see vtp_floatPixel).
struct Bilinear {
  int32 i00, i10, i01, i11;  // top-left, top-right, bottom-left, bottom-right
  float fx, fy, gx, gy;
  float mix(float tlA, float trA, float blA, float brA) const {
    return gy * (gx * tlA + fx * trA) + fy * (gx * blA + fx * brA);
  }
};

// Clamped into [0.51, limit - 0.51]; NaN, which no comparison orders, goes
// where -infinity goes so that no NaN reaches the integer conversion.
float clampInside(float vA, int32 limitA) {
  if (std::isnan(vA)) return 0.51f;
  const float high = static_cast<float>(limitA) - 0.51f;
  return std::max(0.51f, std::min(vA, high));
}

Bilinear bilinearAt(int32 wA, int32 hA, const ets_Float2DVec& posA) {
  const float x = clampInside(posA.x, wA);
  const float y = clampInside(posA.y, hA);
  // Halves to the even neighbour (the default rounding mode).
  int32 ix = static_cast<int32>(std::nearbyint(x));
  int32 iy = static_cast<int32>(std::nearbyint(y));
  if (ix > wA - 1) ix = wA - 1;
  if (iy > hA - 1) iy = hA - 1;
  Bilinear b;
  b.fx = (x + 0.5f) - static_cast<float>(ix);
  b.fy = (y + 0.5f) - static_cast<float>(iy);
  // Beyond 2^24 pixels a side, limit - 0.51 rounds in float to a position
  // past the last pixel centre, and the weight of the last column or row
  // came out as 2, 4 or 8: values extrapolated far outside the pixels'.
  // There, and only there, the weight at the clamped position is taken in
  // double.
  if (b.fx > 1.0f) b.fx = static_cast<float>((static_cast<double>(wA) - 0.51 + 0.5) - ix);
  if (b.fy > 1.0f) b.fy = static_cast<float>((static_cast<double>(hA) - 0.51 + 0.5) - iy);
  b.gx = 1.0f - b.fx;
  b.gy = 1.0f - b.fy;
  const int64 top = static_cast<int64>(iy - 1) * wA;
  const int64 bottom = static_cast<int64>(iy) * wA;
  b.i00 = static_cast<int32>(top + ix - 1);
  b.i10 = static_cast<int32>(top + ix);
  b.i01 = static_cast<int32>(bottom + ix - 1);
  b.i11 = static_cast<int32>(bottom + ix);
  return b;
}

bool isByteImage(const eim_Image& imageA) { return imageA.classId().number == eim_CID_ByteImage; }
bool isRGBImage(const eim_Image& imageA) { return imageA.classId().number == eim_CID_RGBByteImage; }

const char kFloatPixelSig[] = "float vtp_floatPixel( const eim_Image& imageA, const ets_Float2DVec& posA )";
// The result type in this text is what the message has always said.
const char kRgbVecSig[] = "uint32 vtp_rgbVec( const eim_Image& imageA, const ets_Float2DVec& posA )";

}  // namespace

int32 vtp_classCount() { return kTopologyClassCount; }

const ebs_ClassId& vtp_classIdOf(uint32 classIdA) {
  const uint32 row = classIdA & 0xfff;
  return g_topologyClasses[row < static_cast<uint32>(kTopologyClassCount) ? row : 0];
}

ebs_Object* vtp_create(uint32 classIdA) {
  if (classIdA - 0x42f000u < static_cast<uint32>(kTopologyClassCount)) {
    const uint32 row = classIdA - 0x42f000u;
    if (g_creators[row] != nullptr) return g_creators[row]();
    refuse(row);
  }
  // Ids of other libraries whose low bits fall inside the table are named
  // by this table's class, as every library of the registry does.
  const uint32 row = classIdA & 0xfff;
  if (row >= static_cast<uint32>(kTopologyClassCount)) {
    throw ert_Error("ebs_Object* vtp_create( uint32 classIdA ): cannot create class of type number '%u' class is not "
                    "registred",
                    classIdA);
  }
  refuse(row);
}

void vtp_registerClasses() {
  // The flag is set first: a failed registration is not retried.
  if (g_registered) return;
  g_registered = true;
  vbs_registerLib(0x42f, g_topologyClasses, kTopologyClassCount, vtp_create);
}

void vtp_init() {
  if (g_initDone) return;
  g_initDone = true;
  egp_init();
  vbs_init();
  // The fit, the image transform and the light estimator derive from
  // detection-library bases, which must be known before this table's base
  // names are resolved.
  vde_init();
  vtp_registerClasses();
}

float vtp_floatPixel(const eim_Image& imageA, const ets_Float2DVec& posA) {
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  if (w < 2 || h < 2) return 0.0f;
  const Bilinear b = bilinearAt(w, h, posA);
  if (isByteImage(imageA)) {
    const uint8* p = static_cast<const eim_ByteImage&>(imageA).data;
    return b.mix(p[b.i00], p[b.i10], p[b.i01], p[b.i11]);
  }
  if (isRGBImage(imageA)) {
    const ebs_RGB* p = static_cast<const eim_RGBByteImage&>(imageA).data;
    auto sum = [](const ebs_RGB& c) { return static_cast<float>(c.r + c.g + c.b); };
    return b.mix(sum(p[b.i00]), sum(p[b.i10]), sum(p[b.i01]), sum(p[b.i11])) * 0.33333f;
  }
  throw ert_Error("%s:\neim_ByteImage or eim_RGBByteImage required", kFloatPixelSig);
}

ets_Float3DVec vtp_rgbVec(const eim_Image& imageA, const ets_Float2DVec& posA) {
  const int32 w = imageA.width();
  const int32 h = imageA.height();
  if (w < 2 || h < 2) return ets_Float3DVec(0.0f, 0.0f, 0.0f);
  const Bilinear b = bilinearAt(w, h, posA);
  if (isByteImage(imageA)) {
    const uint8* p = static_cast<const eim_ByteImage&>(imageA).data;
    const float g = b.mix(p[b.i00], p[b.i10], p[b.i01], p[b.i11]);
    return ets_Float3DVec(g, g, g);
  }
  if (isRGBImage(imageA)) {
    const ebs_RGB* p = static_cast<const eim_RGBByteImage&>(imageA).data;
    return ets_Float3DVec(b.mix(p[b.i00].r, p[b.i10].r, p[b.i01].r, p[b.i11].r),
                          b.mix(p[b.i00].g, p[b.i10].g, p[b.i01].g, p[b.i11].g),
                          b.mix(p[b.i00].b, p[b.i10].b, p[b.i01].b, p[b.i11].b));
  }
  throw ert_Error("%s:\neim_ByteImage or eim_RGBByteImage required", kRgbVecSig);
}
