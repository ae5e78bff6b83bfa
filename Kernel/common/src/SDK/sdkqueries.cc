// The carrier handle's result queries: approval, confidence, the toolkit
// graph's nodes, pose, box, light, age, the face coordinates going the other
// way, and the carrier's image in either buffer layout.
#include <cstring>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/SDK/sdk_internal.h"
#include "Kernel/common/src/SDK/sdkdcr.h"
#include "Kernel/common/src/VisualCue/precue.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"

namespace {

const char kClassConfidenceSig[] = "float vtk_DCR::classConfidence( epi_ObjectClassId classTypeA ) const";
const char kNodeZSig[] = "float vtk_DCR::nodeZPosition( int32 indexA ) const";
const char kPoseAnglesSig[] = "bool vtk_DCR::getPoseAngles( float* tiltPtrA, float* panPtrA, float* rollPtrA ) const";
// Quoted as the system has always written it.
const char kPoseMatrixSig[] =
    "bool vtk_DCR::getPoseMatrix( float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* yzA, foat* zxA, "
    "float* zyA, float* zzA ) const";
const char kGetBoxSig[] =
    "void vtk_DCR::getBoundingBox( float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA ) const";
const char kLightSig[] = "bool vtk_DCR::getLightInfo( float* xA, float* yA, float* zA, float* ambientA ) const";
const char kAgeSig[] = "float vtk_DCR::age() const";
const char kFaceCoordinatesSig[] =
    "void vtk_DCR::setFaceCoordinates( float xEyeLftA, float yEyeLftA,  float xEyeRgtA, float yEyeRgtA, float "
    "xMouthCtrA, float yMouthCtrA )";
const char kImageSizeSig[] = "int vtk_DCR::imageSize( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA ) const";
const char kGetImageSig[] =
    "void vtk_DCR::getImage( vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA, int bufferSizeA "
    ") const";
const char kNoProperImage[] = "int32 vtk_DCR::imageWidth() const: data carrier does not contain proper image";

// The object as the class (or a class derived from it), else null.
template <class T>
const T* asClass(const ebs_Object* objectA, const ebs_ClassId& cidA) {
  return objectA != nullptr && objectA->isA(cidA) ? dynamic_cast<const T*>(objectA) : nullptr;
}

// The toolkit graph's node at a checked position; null when there is no
// toolkit graph.
const egp_SpatialNode* toolkitNode(const epi_CommonDCR& dcrA, int32 indexA, const char* signatureA) {
  if (dcrA.heldObject(epi_TOOLKIT_GRAPH) == nullptr) return nullptr;
  const egp_SpatialGraph& graph = dcrA.spatialGraph(epi_TOOLKIT_GRAPH);
  int32 n = graph.numberOfNodes();
  if (indexA < 0 || indexA >= n) {
    throw ert_RangeError("%s:\nindexA = %i is out of range [0, %i]", signatureA, indexA, n - 1);
  }
  return &graph.node(indexA);
}

float nodeCoordinate(const epi_CommonDCR& dcrA, int32 indexA, int axisA, const char* signatureA,
                     const char* missingA) {
  const egp_SpatialNode* node = toolkitNode(dcrA, indexA, signatureA);
  if (node == nullptr) throw vtk_Error("%s", missingA);
  return axisA == 0 ? node->position.x : (axisA == 1 ? node->position.y : node->position.z);
}

// The image of the width, height and gray queries: the main byte image,
// else the toolkit image. Any image has a width and a height; only the gray
// copy needs a byte image (another class's pixels are not bytes), and an
// object that is no image has neither: both are refused.
const eim_Image& queriedImage(const epi_CommonDCR& dcrA) {
  const ebs_Object* object = dcrA.heldObject(epi_MAIN_BYTE_IMAGE);
  if (object == nullptr) object = dcrA.heldObject(epi_TOOLKIT_IMAGE);
  const eim_Image* image = asClass<eim_Image>(object, eim_classIdOf(eim_CID_Image));
  if (image == nullptr) throw vtk_Error("%s", kNoProperImage);
  return *image;
}

const eim_ByteImage& grayImage(const epi_CommonDCR& dcrA) {
  const eim_ByteImage* image = dynamic_cast<const eim_ByteImage*>(&queriedImage(dcrA));
  if (image == nullptr || !image->isA(eim_classIdOf(eim_CID_ByteImage))) throw vtk_Error("%s", kNoProperImage);
  return *image;
}

void deliver(float* ptrA, float valueA) {
  if (ptrA != nullptr) *ptrA = valueA;
}

// A pixel count times the bytes per pixel, refused above the int range.
int bufferBytes(int64 widthA, int64 heightA, int64 bytesA, const char* signatureA) {
  int64 n = widthA * heightA * bytesA;
  if (n > INT32_MAX) throw ert_RangeError("%s:\nimage of %lld bytes is too large", signatureA, static_cast<long long>(n));
  return static_cast<int>(n);
}

}  // namespace

bool vtk_DCR::approved() const {
  return vtk_wrapped("bool vtk_DCR::approved() const:\n%s",
                     [&] { return (dcrE->status().word & epi_CommonDCR::kApproved) != 0; });
}

float vtk_DCR::confidence() const {
  return vtk_wrapped("float vtk_DCR::confidence() const:\n%s", [&] { return dcrE->confidence(); });
}

float vtk_DCR::classConfidence(epi_ObjectClassId classTypeA) const {
  return vtk_wrapped("%s:\n%s", kClassConfidenceSig, [&] { return dcrE->classConfidence(classTypeA); });
}

int32 vtk_DCR::numberOfNodes() const {
  return vtk_wrapped("int32 vtk_DCR::numberOfNodes() const:\n%s", [&]() -> int32 {
    if (dcrE->heldObject(epi_TOOLKIT_GRAPH) == nullptr) return 0;
    return dcrE->graph(epi_TOOLKIT_GRAPH).numberOfNodes();
  });
}

int32 vtk_DCR::nodeID(int32 indexA) const {
  static const char kSig[] = "int32 vtk_DCR::nodeID( int32 indexA ) const";
  return vtk_wrapped("int32 vtk_DCR::nodeID( int32 indexA ) const:\n%s", [&]() -> int32 {
    const egp_SpatialNode* node = toolkitNode(*dcrE, indexA, kSig);
    if (node == nullptr) throw vtk_Error("%s: no node ID information available", kSig);
    return node->id;
  });
}

float vtk_DCR::nodeXPosition(int32 indexA) const {
  static const char kSig[] = "float vtk_DCR::nodeXPosition( int32 indexA ) const";
  return vtk_wrapped("float vtk_DCR::nodeXPosition( int32 indexA ) const:\n%s", [&] {
    return nodeCoordinate(*dcrE, indexA, 0, kSig,
                          "float vtk_DCR::nodeXPosition( int32 indexA ) const: no position information available");
  });
}

float vtk_DCR::nodeYPosition(int32 indexA) const {
  static const char kSig[] = "float vtk_DCR::nodeYPosition( int32 indexA ) const";
  return vtk_wrapped("float vtk_DCR::nodeYPosition( int32 indexA ) const:\n%s", [&] {
    return nodeCoordinate(*dcrE, indexA, 1, kSig,
                          "float vtk_DCR::nodeYPosition( int32 indexA ) const: no position information available");
  });
}

float vtk_DCR::nodeZPosition(int32 indexA) const {
  return vtk_wrapped("%s:\n%s", kNodeZSig, [&] {
    return nodeCoordinate(*dcrE, indexA, 2, kNodeZSig,
                          "float vtk_DCR::nodeZPosition( int32 indexA ) const: no position information available");
  });
}

bool vtk_DCR::getNodePosition(int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA) const {
  return vtk_wrapped(
      "bool vtk_DCR::getNodePosition( int32 nodeIdA, float* xPtrA, float* yPtrA, float* zPtrA ) const:\n%s", [&] {
        if (dcrE->heldObject(epi_TOOLKIT_GRAPH) == nullptr) return false;
        const egp_SpatialGraph& graph = dcrE->spatialGraph(epi_TOOLKIT_GRAPH);
        int32 index = graph.nodeIndex(nodeIdA);
        if (index < 0 || index >= graph.numberOfNodes()) return false;
        const ets_Float3DVec& position = graph.node(index).position;
        deliver(xPtrA, position.x);
        deliver(yPtrA, position.y);
        deliver(zPtrA, position.z);
        return true;
      });
}

bool vtk_DCR::getPoseAngles(float* tiltPtrA, float* panPtrA, float* rollPtrA) const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kPoseAnglesSig, [&] {
    if (const ebs_Object* info = dcrE->heldObject(epi_POSE_INFO)) {
      ebs_FloatArr angles;
      angles = *info;
      if (angles.size() < 3) return false;
      deliver(tiltPtrA, angles[0]);
      deliver(panPtrA, angles[1]);
      deliver(rollPtrA, angles[2]);
      return true;
    }
    if (dcrE->heldObject(epi_MAIN_SPATIAL_GRAPH) == nullptr) return false;
    ets_Float3DVec angles =
        vde_poseVec(dcrE->spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat, vde_EULER_CONVENTION_1);
    deliver(tiltPtrA, angles.x);
    deliver(panPtrA, angles.y);
    deliver(rollPtrA, angles.z);
    return true;
  });
}

bool vtk_DCR::getPoseMatrix(float* xxA, float* xyA, float* xzA, float* yxA, float* yyA, float* yzA, float* zxA,
                            float* zyA, float* zzA) const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kPoseMatrixSig, [&] {
    if (dcrE->heldObject(epi_MAIN_SPATIAL_GRAPH) == nullptr) return false;
    ets_Float3DMat m = dcrE->spatialGraph(epi_MAIN_SPATIAL_GRAPH).principalMat;
    m.normalize();
    deliver(xxA, m.xx);
    deliver(xyA, m.xy);
    deliver(xzA, m.xz);
    deliver(yxA, m.yx);
    deliver(yyA, m.yy);
    deliver(yzA, m.yz);
    deliver(zxA, m.zx);
    deliver(zyA, m.zy);
    deliver(zzA, m.zz);
    return true;
  });
}

void vtk_DCR::boundingBox(float& xMinA, float& yMinA, float& xMaxA, float& yMaxA) const {
  static const char kSig[] =
      "void vtk_DCR::boundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const";
  vtk_wrapped("void vtk_DCR::boundingBox( float& xMinA, float& yMinA, float& xMaxA, float& yMaxA ) const:\n%s", [&] {
    if (dcrE->heldObject(epi_TOOLKIT_BOUNDING_BOX) == nullptr) {
      throw vtk_Error("%s:\nNo bounding box information available in data carrier.", kSig);
    }
    const ets_FloatRect& box = dcrE->boundingBox();
    xMinA = box.vecMin.x;
    yMinA = box.vecMin.y;
    xMaxA = box.vecMax.x;
    yMaxA = box.vecMax.y;
  });
}

void vtk_DCR::getBoundingBox(float* xMinPtrA, float* yMinPtrA, float* xMaxPtrA, float* yMaxPtrA) const {
  vtk_wrapped("%s:\n%s", kGetBoxSig, [&] {
    if (dcrE->heldObject(epi_TOOLKIT_BOUNDING_BOX) == nullptr) {
      throw vtk_Error("%s:\nNo bounding box information available in data carrier.", kGetBoxSig);
    }
    const ets_FloatRect& box = dcrE->boundingBox();
    deliver(xMinPtrA, box.vecMin.x);
    deliver(yMinPtrA, box.vecMin.y);
    deliver(xMaxPtrA, box.vecMax.x);
    deliver(yMaxPtrA, box.vecMax.y);
  });
}

bool vtk_DCR::getLightInfo(float* xA, float* yA, float* zA, float* ambientA) const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kLightSig, [&] {
    const ebs_Object* info = dcrE->heldObject(epi_LIGHT_INFO);
    if (info == nullptr) return false;
    ebs_FloatArr light;
    light = *info;
    if (light.size() < 4) throw vtk_Error("%s:\nLight info is invalid\n", kLightSig);
    deliver(xA, light[0]);
    deliver(yA, light[1]);
    deliver(zA, light[2]);
    deliver(ambientA, light[3]);
    return true;
  });
}

float vtk_DCR::age() const {
  return vtk_wrapped("%s:\n%s\n", kAgeSig, [&] {
    const ebs_Object* age = dcrE->heldObject(epi_AGE);
    if (age == nullptr) throw vtk_Error("%s:\nData Carrier does not contain an age value.\n", kAgeSig);
    const ebs_FloatObj* value =
        asClass<ebs_FloatObj>(age, ebs_basicClassId(ebs_CID_FloatObj));
    if (value == nullptr) throw vtk_Error("%s:\nInvalid age object in data carrier.\n", kAgeSig);
    return value->value;
  });
}

void vtk_DCR::setFaceCoordinates(float xEyeLftA, float yEyeLftA, float xEyeRgtA, float yEyeRgtA, float xMouthCtrA,
                                 float yMouthCtrA) {
  vtk_wrapped("%s:\n%s", kFaceCoordinatesSig, [&] {
    // A coordinate above 1e10 marks its point as absent; the ids are those
    // of the eye and mouth-centre nodes of the library's face graphs.
    const struct {
      float x, y;
      int32 id;
    } points[] = {{xEyeLftA, yEyeLftA, 0}, {xEyeRgtA, yEyeRgtA, 1}, {xMouthCtrA, yMouthCtrA, 45}};
    egp_SpatialGraph graph;
    for (const auto& point : points) {
      if (!(point.x <= 1e10f && point.y <= 1e10f)) continue;
      egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
      node.id = point.id;
      node.position = ets_Float3DVec(point.x, point.y, 0.0f);
    }
    if (graph.numberOfNodes() < 2) {
      throw vtk_Error("%s:\nToo few face coordinates. At least two positions on the face must be specified.",
                      kFaceCoordinatesSig);
    }
    epi_clearObjectData(dcrE->objectSet());
    static_cast<egp_SpatialGraph&>(dcrE->set(epi_MAIN_SPATIAL_GRAPH, graph.classId())) = graph;
  });
}

int32 vtk_DCR::imageWidth() const {
  return vtk_wrapped("int32 vtk_DCR::imageWidth() const:\n%s", [&] { return queriedImage(*dcrE).width(); });
}

int32 vtk_DCR::imageHeight() const {
  return vtk_wrapped("int32 vtk_DCR::imageHeight() const:\n%s", [&] { return queriedImage(*dcrE).height(); });
}

uint32 vtk_DCR::getGrayByteImage(void* bufferPtrA, uint32 bufferSizeA) {
  return vtk_wrapped("uint32 vtk_DCR::getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA ):\n%s", [&] {
    const eim_ByteImage& image = grayImage(*dcrE);
    uint64 count = static_cast<uint64>(image.width()) * static_cast<uint64>(image.height());
    uint32 n = count < bufferSizeA ? static_cast<uint32>(count) : bufferSizeA;
    if (n > 0 && bufferPtrA == nullptr) {
      throw ert_Error("uint32 vtk_DCR::getGrayByteImage( void* bufferPtrA, uint32 bufferSizeA ):\nbufferPtrA is NULL");
    }
    // The caller's buffer may be a part of the plane itself (the block
    // putGrayImage handed out).
    if (n > 0) memmove(bufferPtrA, image.data, n);
    return n;
  });
}

int vtk_DCR::imageSize(vtk_ImageType typeA, int* widthPtrA, int* heightPtrA) const {
  return vtk_wrapped("%s:\nInternal Error\n%s", kImageSizeSig, [&] {
    int32 w = 0;
    int32 h = 0;
    if (const ebs_Object* object = dcrE->heldObject(epi_MAIN_BYTE_IMAGE)) {
      const eim_ByteImage* image = asClass<eim_ByteImage>(object, eim_classIdOf(eim_CID_ByteImage));
      if (image == nullptr) {
        throw ert_Error("%s:\ndata carrier contains invalid image (%s)", kImageSizeSig, object->classId().name);
      }
      w = image->width();
      h = image->height();
    } else if (const ebs_Object* cue = dcrE->heldObject(epi_PRE_CUE)) {
      const evc_PreCue* preCue =
          asClass<evc_PreCue>(cue, evc_classIdOf(evc_CID_PreCue));
      if (preCue == nullptr) {
        throw vtk_Error("%s:\ndata carrier contains invalid pretremplate (%s)", kImageSizeSig, cue->classId().name);
      }
      w = preCue->width();
      h = preCue->height();
    } else {
      throw vtk_Error("%s:\ndata carrier contains no image or pretemplate", kImageSizeSig);
    }
    if (widthPtrA != nullptr) *widthPtrA = w;
    if (heightPtrA != nullptr) *heightPtrA = h;
    if (typeA == vtk_GRAY_BYTE) return bufferBytes(w, h, 1, kImageSizeSig);
    if (typeA == vtk_RGB_BYTE) return bufferBytes(w, h, 3, kImageSizeSig);
    throw vtk_Error("%s:\nInvalid typeA (%i). Use vtk_GRAY_BYTE or vtk_RGB_BYTE", kImageSizeSig,
                    static_cast<int>(typeA));
  });
}

namespace {

void checkBuffer(int needA, int bufferSizeA, const void* bufferPtrA) {
  if (needA > bufferSizeA) {
    throw vtk_Error("%s:\nBuffer size (%i) too small. %i bytes required.\n", kGetImageSig, bufferSizeA, needA);
  }
  if (needA > 0 && bufferPtrA == nullptr) throw ert_Error("%s:\nbufferPtrA is NULL", kGetImageSig);
}

}  // namespace

void vtk_DCR::getImage(vtk_ImageType typeA, int* widthPtrA, int* heightPtrA, void* bufferPtrA,
                       int bufferSizeA) const {
  vtk_wrapped("%s:\nInternal Error\n%s", kGetImageSig, [&] {
    uint8* out = static_cast<uint8*>(bufferPtrA);
    int32 w = 0;
    int32 h = 0;
    if (const ebs_Object* object = dcrE->heldObject(epi_MAIN_BYTE_IMAGE)) {
      const eim_ByteImage* luma = asClass<eim_ByteImage>(object, eim_classIdOf(eim_CID_ByteImage));
      if (luma == nullptr) {
        throw vtk_Error("%s:\nData carrier contains invalid y-image (%s).\n", kGetImageSig, object->classId().name);
      }
      const eim_UVByteImage* chroma = nullptr;
      if (const ebs_Object* uv = dcrE->heldObject(epi_MAIN_UV_IMAGE)) {
        chroma = asClass<eim_UVByteImage>(uv, eim_classIdOf(eim_CID_UVByteImage));
        if (chroma == nullptr) {
          throw vtk_Error("%s:\nData carrier contains invalid uv-image (%s).\n", kGetImageSig, uv->classId().name);
        }
        if (chroma->width() != luma->width() || chroma->height() != luma->height()) {
          throw vtk_Error("%s:\nSize mismatch between y-image and uv-image.\n", kGetImageSig);
        }
      }
      w = luma->width();
      h = luma->height();
      int32 count = w * h;  // the image's own size, within int32
      if (typeA == vtk_GRAY_BYTE) {
        int need = bufferBytes(w, h, 1, kGetImageSig);
        checkBuffer(need, bufferSizeA, bufferPtrA);
        if (need > 0) memcpy(out, luma->data, static_cast<size_t>(need));
      } else if (typeA == vtk_RGB_BYTE) {
        int need = bufferBytes(w, h, 3, kGetImageSig);
        checkBuffer(need, bufferSizeA, bufferPtrA);
        if (chroma != nullptr && count > 0) {
          vtk_yuvToRgb(luma->data, &chroma->data[0].u, count, out);
        } else {
          for (int32 i = 0; i < count; ++i) {
            out[3 * static_cast<int64>(i)] = out[3 * static_cast<int64>(i) + 1] = out[3 * static_cast<int64>(i) + 2] =
                luma->data[i];
          }
        }
      } else {
        throw vtk_Error("%s:\nInvalid typeA (%i). Use vtk_GRAY_BYTE or vtk_RGB_BYTE.\n", kGetImageSig,
                        static_cast<int>(typeA));
      }
    } else if (const ebs_Object* cue = dcrE->heldObject(epi_PRE_CUE)) {
      const evc_PreCue* preCue =
          asClass<evc_PreCue>(cue, evc_classIdOf(evc_CID_PreCue));
      if (preCue == nullptr) {
        throw vtk_Error("%s:\ndata carrier contains invalid pretremplate (%s)\n", kGetImageSig, cue->classId().name);
      }
      w = preCue->width();
      h = preCue->height();
      if (typeA == vtk_GRAY_BYTE) {
        eim_ByteImage gray;
        preCue->getByteImage(gray);
        int need = bufferBytes(gray.width(), gray.height(), 1, kGetImageSig);
        checkBuffer(need, bufferSizeA, bufferPtrA);
        if (need > 0) memcpy(out, gray.data, static_cast<size_t>(need));
      } else if (typeA == vtk_RGB_BYTE) {
        eim_RGBByteImage colour;
        preCue->getRGBByteImage(colour);
        int need = bufferBytes(colour.width(), colour.height(), 3, kGetImageSig);
        checkBuffer(need, bufferSizeA, bufferPtrA);
        for (int32 i = 0; i < need / 3; ++i) {
          out[3 * static_cast<int64>(i)] = colour.data[i].r;
          out[3 * static_cast<int64>(i) + 1] = colour.data[i].g;
          out[3 * static_cast<int64>(i) + 2] = colour.data[i].b;
        }
      } else {
        throw vtk_Error("%s:\nInvalid typeA (%i). Use vtk_GRAY_BYTE or vtk_RGB_BYTE\n", kGetImageSig,
                        static_cast<int>(typeA));
      }
    } else {
      throw vtk_Error("%s:\ndata carrier contains no image or pretemplate", kGetImageSig);
    }
    if (widthPtrA != nullptr) *widthPtrA = w;
    if (heightPtrA != nullptr) *heightPtrA = h;
  });
}
