// The Topology (vtp_) face-model library's class table of nine rows, its
// create function and its init, and the bilinear texture sampling the
// renderer reads its textures with. The table is constant-initialised and
// registered only by vtp_registerClasses (through vtp_init, which first
// initialises the graph, application base and detection libraries: three of
// the bases live in the detection library). vtp_create makes the creatable
// classes by their exact class id; rows whose class has not arrived get the
// "disabled or not implemented" refusal, numbers beyond the table "not
// registred". Plain once-flags: initialise on one thread before any object
// is created by id.
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGYLIB_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGYLIB_H_

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Tensor/vec2d.h"
#include "Kernel/common/src/Tensor/vec3d.h"

// Full class ids (library 0x42f of the application branch): 0x42f000 + row.
// The numbers are stored in models and never change.
enum vtp_TopologyClassNumber : uint32 {
  vtp_CID_NoClass = 0x42f000,
  vtp_CID_Topology = 0x42f001,
  vtp_CID_Detection = 0x42f002,
  vtp_CID_TopologyFit = 0x42f003,
  vtp_CID_Mesh = 0x42f004,
  vtp_CID_Model = 0x42f005,
  vtp_CID_Renderer = 0x42f006,
  vtp_CID_RenderImageTrafo = 0x42f007,
  vtp_CID_LightEstimator = 0x42f008,
};

class ebs_Object;
class eim_Image;

int32 vtp_classCount();  // 9

// The table record of a face-model class by its full class id (only the row
// bits are used; callers pass a vtp_CID_ constant).
const ebs_ClassId& vtp_classIdOf(uint32 classIdA);

ebs_Object* vtp_create(uint32 classIdA);
void vtp_registerClasses();
void vtp_init();

// The value at posA of an eim_ByteImage or eim_RGBByteImage (exactly those
// classes), a pixel's value sitting at its centre (c + 0.5): bilinear in
// float between the four pixels around the position clamped 0.51 inside the
// image (NaN clamps like -infinity). Colour reads as (r + g + b) x 0.33333.
// Images narrower or lower than 2 pixels give 0; any other class raises.
float vtp_floatPixel(const eim_Image& imageA, const ets_Float2DVec& posA);
// The same per channel as (red, green, blue); a gray image gives (g, g, g).
ets_Float3DVec vtp_rgbVec(const eim_Image& imageA, const ets_Float2DVec& posA);

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_TOPOLOGYLIB_H_
