// The carrier's drawing: the main image, then at most one overlay (plain
// graph, spatial graph, point cluster or the image information's box).
// Colours go to a clone of the surface, lines through the surface.
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graphics/bitmapobj.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"

namespace {

// Coordinates wrap like the surface's own instead of overflowing.
int32 shifted(int32 vA, int32 offsetA) {
  return static_cast<int32>(static_cast<uint32>(vA) + static_cast<uint32>(offsetA));
}

void outline(const egr_Graphics& gA, const ets_IntRect& rA, int32 growA) {
  int32 x1 = shifted(rA.vecMin.x, -growA), y1 = shifted(rA.vecMin.y, -growA);
  int32 x2 = shifted(rA.vecMax.x, growA), y2 = shifted(rA.vecMax.y, growA);
  gA.drawLine(x1, y1, x2, y1);
  gA.drawLine(x2, y1, x2, y2);
  gA.drawLine(x2, y2, x1, y2);
  gA.drawLine(x1, y2, x1, y1);
}

// Red along the box, white one pixel outside, red again two pixels outside.
void drawBox(const egr_Graphics& gA, const ets_IntRect& rA) {
  egr_GraphicsPtr g;
  g = gA.clone();
  g->setColor(255, 0, 0);
  outline(*g, rA, 0);
  g->setColor(255, 255, 255);
  outline(*g, rA, 1);
  g->setColor(255, 0, 0);
  outline(*g, rA, 2);
}

const ebs_Object* present(const epi_CommonDCR& dcrA, uint32 idA, const ebs_ClassId& cidA) {
  const ebs_Object* object = dcrA.heldObject(idA);
  return object != nullptr && object->isA(cidA) ? object : nullptr;
}

// The image information's box when it is there and not empty.
const ets_FloatRect* infoBox(const epi_CommonDCR& dcrA) {
  const ebs_Object* info = present(dcrA, epi_MAIN_IMAGE_INFO, eim_classIdOf(eim_CID_ImageInfo));
  if (info == nullptr) return nullptr;
  const ets_FloatRect& box = static_cast<const eim_ImageInfo*>(info)->boundingBoxE;
  return box.isEmpty() ? nullptr : &box;
}

}  // namespace

void epi_CommonDCR::paint(const egr_Graphics& gA, int32 xA, int32 yA) const {
  if (ebs_Object* image = objectOf(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_Image))) {
    dynamic_cast<eim_Image&>(*image).paint(gA, xA, yA);
  }
  const ebs_ClassId& graphClass = egp_classIdOf(egp_CID_Graph);
  for (uint32 id : {static_cast<uint32>(epi_MAIN_PLAIN_GRAPH), static_cast<uint32>(epi_MAIN_SPATIAL_GRAPH)}) {
    if (const ebs_Object* graph = present(*this, id, graphClass)) {
      dynamic_cast<const egp_Graph&>(*graph).paint(gA, xA, yA);
      return;
    }
  }
  if (const ebs_Object* cluster = present(*this, epi_MAIN_POI_CLUSTER, ege_classIdOf(ege_CID_Cluster2D))) {
    dynamic_cast<const ege_Cluster2D&>(*cluster).paint(const_cast<egr_Graphics&>(gA), xA, yA);
    return;
  }
  if (const ets_FloatRect* box = infoBox(*this)) {
    ets_IntRect r(*box);
    drawBox(gA, ets_IntRect(shifted(r.vecMin.x, xA), shifted(r.vecMin.y, yA), shifted(r.vecMax.x, xA),
                            shifted(r.vecMax.y, yA)));
  }
}

void epi_CommonDCR::paint(const egr_Graphics& gA, int32 xA, int32 yA, int32 widthA, int32 heightA) const {
  ets_IntRect frame(0, 0, 0, 0);
  if (ebs_Object* object = objectOf(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_Image))) {
    eim_Image& image = dynamic_cast<eim_Image&>(*object);
    image.paint(gA, xA, yA, widthA, heightA);
    frame = ets_IntRect(0, 0, image.width(), image.height());
  }
  const ebs_ClassId& spatialClass = egp_classIdOf(egp_CID_SpatialGraph);
  for (uint32 id : {static_cast<uint32>(epi_MAIN_PLAIN_GRAPH), static_cast<uint32>(epi_MAIN_SPATIAL_GRAPH)}) {
    if (present(*this, id, egp_classIdOf(egp_CID_Graph)) == nullptr) continue;
    // Only graphs with positions can be mapped into the target frame.
    if (const ebs_Object* graph = present(*this, id, spatialClass)) {
      egp_SpatialGraph mapped;
      mapped.copyPositions(dynamic_cast<const egp_SpatialGraph&>(*graph), frame, widthA, heightA);
      mapped.paint(gA, xA, yA);
    }
    return;
  }
  if (const ebs_Object* cluster = present(*this, epi_MAIN_POI_CLUSTER, ege_classIdOf(ege_CID_Cluster2D))) {
    ege_Cluster2D mapped;
    mapped.rescale(dynamic_cast<const ege_Cluster2D&>(*cluster), ets_FloatRect(frame), static_cast<float>(widthA),
                   static_cast<float>(heightA));
    mapped.paint(const_cast<egr_Graphics&>(gA), xA, yA);
    return;
  }
  if (const ets_FloatRect* box = infoBox(*this)) {
    ets_FloatRect mapped;
    mapped.assignScaled(*box, frame, widthA, heightA);
    mapped.vecMin.x += static_cast<float>(xA);
    mapped.vecMin.y += static_cast<float>(yA);
    mapped.vecMax.x += static_cast<float>(xA);
    mapped.vecMax.y += static_cast<float>(yA);
    drawBox(gA, ets_IntRect(mapped));
  }
}
