#include "Kernel/common/src/BinaryFaceCue/converter_internal.h"

#include <cmath>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace vfh_internal {

namespace {

const int32 kMaxSide = 16384;
const int32 kMaxPatchWidth = 4096;

}  // namespace

epi_Module* landmarkerOf(const ebs_ObjectRef& refA, const char* signatureA) {
  if (refA.isNull()) return nullptr;
  ebs_Object& held = *refA.get();
  epi_Module* module = dynamic_cast<epi_Module*>(&held);
  if (module == nullptr || !held.isA(epi_classIdOf(epi_CID_Module))) {
    throw ert_Error("%s:\nlm ref holds '%s', no epi_Module", signatureA, held.classId().name);
  }
  return module;
}

const egp_SpatialGraph& refGraphOf(const ebs_ObjectRef& refA, const char* signatureA) {
  const ebs_Object* held = refA.get();
  const egp_SpatialGraph* graph = dynamic_cast<const egp_SpatialGraph*>(held);
  if (graph == nullptr) {
    throw ert_Error("%s:\nref graph holds %s, no egp_SpatialGraph", signatureA,
                    held == nullptr ? "nothing" : held->classId().name);
  }
  return *graph;
}

bool prepareCarrier(epi_CommonDCR& dcrA, epi_Module* landmarkerA, float minConfidenceA, float minEyeDistanceA,
                    const char* signatureA) {
  if (landmarkerA != nullptr) {
    landmarkerA->in(dcrA);
    dcrA = landmarkerA->out();
  }
  bool pass = true;
  if (minConfidenceA != -1.0f && !(dcrA.confidence() >= minConfidenceA)) pass = false;
  if (pass && minEyeDistanceA != -1.0f) {
    const egp_SpatialGraph* graph = dynamic_cast<const egp_SpatialGraph*>(dcrA.heldObject(epi_MAIN_SPATIAL_GRAPH));
    if (graph == nullptr) throw ert_Error("%s:\nthe carrier holds no landmark graph", signatureA);
    if (!(vfr_eyeDistance(*graph) >= minEyeDistanceA)) pass = false;
  }
  if (!pass) dcrA.objectSet().remove(epi_MAIN_VISUAL_CUE);
  return pass;
}

Face faceOf(const epi_CommonDCR& dcrA, const char* signatureA) {
  Face face;
  face.image = dynamic_cast<const eim_Image*>(dcrA.heldObject(epi_MAIN_BYTE_IMAGE));
  face.graph = dynamic_cast<const egp_SpatialGraph*>(dcrA.heldObject(epi_MAIN_SPATIAL_GRAPH));
  if (face.image == nullptr) throw ert_Error("%s:\nthe carrier holds no gray image", signatureA);
  if (face.graph == nullptr) throw ert_Error("%s:\nthe carrier holds no landmark graph", signatureA);
  face.imageHold = dcrA.objectSet().objectRef(epi_MAIN_BYTE_IMAGE).ptr();
  face.graphHold = dcrA.objectSet().objectRef(epi_MAIN_SPATIAL_GRAPH).ptr();
  return face;
}

void scaleToEyeDistance(egp_SpatialGraph& graphA, float eyeDistanceA, const char* signatureA) {
  const float e = vfr_eyeDistance(graphA);
  if (e == -1.0f) throw ert_Error("%s:\nreference graph has no eye nodes", signatureA);
  const ebs_BitField all(0xffffffffu);
  graphA.interpolate(graphA.centerOfGravity(all), graphA, all, eyeDistanceA / e);
}

ets_Float2DVec nodeXY(const egp_SpatialGraph& graphA, int32 idA, const char* signatureA) {
  const int32 index = graphA.nodeIndex(idA);
  if (index < 0) throw ert_Error("%s:\nreference graph has no node of id %i", signatureA, idA);
  const ets_Float3DVec& p = graphA.node(index).position;
  return ets_Float2DVec(p.x, p.y);
}

int32 workSide(float extentA, const char* whatA, const char* signatureA) {
  const int32 side = ets_truncToInt32(extentA);
  if (side <= 0 || side > kMaxSide) {
    throw ert_Error("%s:\n%s %i is not in 1 .. %i", signatureA, whatA, side, kMaxSide);
  }
  return side;
}

ebs_BitField patchSelection(int32 patchBitA, const char* signatureA) {
  if (patchBitA == -1) return ebs_BitField(0xffffffffu);
  if (patchBitA < 0 || patchBitA > 31) throw ert_Error("%s:\npatch bit %i is not in -1 .. 31", signatureA, patchBitA);
  return ebs_BitField(1u << patchBitA);
}

void checkPatchWidth(int32 patchWidthA, const char* signatureA) {
  if (patchWidthA < 0 || patchWidthA > kMaxPatchWidth) {
    throw ert_Error("%s:\npatch width %i is not in 0 .. %i", signatureA, patchWidthA, kMaxPatchWidth);
  }
}

Frame boxFrame(egp_SpatialGraph& graphA, ebs_BitField selectionA, int32 marginA, const char* signatureA) {
  ets_FloatRect box = graphA.boundingBoxXY(selectionA);
  const float m = static_cast<float>(marginA);
  box.vecMin.x -= m;
  box.vecMin.y -= m;
  box.vecMax.x += m;
  box.vecMax.y += m;
  Frame frame;
  frame.width = workSide(box.vecMax.x - box.vecMin.x, "width", signatureA);
  frame.height = workSide(box.vecMax.y - box.vecMin.y, "height", signatureA);
  graphA.translate(ets_Float3DVec(-box.vecMin.x, -box.vecMin.y, 0.0f), ebs_BitField(0xffffffffu));
  return frame;
}

void normalizeFace(const Face& faceA, bool warpImageA, const Frame& frameA, int32 marginA, int32 patchWidthA,
                   egp_SpatialGraph& graphA, ege_RBFMap2D& mapA, eim_ByteImage& imageA) {
  const ebs_BitField all(0xffffffffu);
  if (warpImageA) {
    egp_rbfMap2D(graphA, *faceA.graph, mapA, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    imageA.warpInverse(*faceA.image, mapA, frameA.width, frameA.height);
    return;
  }
  graphA.translate(ets_Float3DVec(static_cast<float>(marginA), static_cast<float>(marginA), 0.0f), all);
  const ets_Float2DAlt alt = egp_alt2D(*faceA.graph, graphA, ets_RIGID_MIRROR);
  imageA.warp(*faceA.image, alt, frameA.width + patchWidthA, frameA.height + patchWidthA);
  egp_SpatialGraph aligned(*faceA.graph);
  aligned.mapXY(alt, all);
  egp_rbfMap2D(graphA, aligned, mapA, ets_RIGID_MIRROR, ege_RBF_THIN_PLATE_SPLINE);
  graphA.mapXY(mapA, all);
}

const ets_VectorMap* vectorMapOf(const ebs_ObjectRef& refA, const char* nameA, const char* signatureA) {
  const ebs_Object* held = refA.get();
  if (held == nullptr) return nullptr;
  const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(held);
  if (map == nullptr) throw ert_Error("%s:\n%s holds '%s', no ets_VectorMap", signatureA, nameA, held->classId().name);
  return map;
}

int32 nearestPixel(float valueA) {
  if (std::isnan(valueA)) return 0;
  const float rounded = std::nearbyint(valueA);
  const float limit = 1073741824.0f;
  if (rounded >= limit) return 1 << 30;
  if (rounded <= -limit) return -(1 << 30);
  return static_cast<int32>(rounded);
}

void putCue(epi_CommonDCR& dcrA, const evc_Cue& cueA) {
  evc_IdCue& idCue =
      dynamic_cast<evc_IdCue&>(dcrA.set(epi_MAIN_VISUAL_CUE, evc_classIdOf(evc_CID_IdCue)));
  idCue.idE = dcrA.imageID();
  idCue.cueE.assign(cueA);
}

}  // namespace vfh_internal
