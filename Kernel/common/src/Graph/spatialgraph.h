// egp_SpatialGraph, the carrier of faces, landmarks and model shapes: a raw
// graph of spatial nodes (3-D positions) with a spatial tag and a principal
// matrix whose columns are the graph's own axes. Operations that move nodes
// keep the principal matrix in step only when every node was selected by
// the group mask (mask AND group bits not zero). Source-graph transforms set
// node i from the source's node i (the source may be this graph); sizes and
// indices handed in are checked and raise ert_RangeError with the graph
// unchanged, so nothing is read past the data. Stream form:
// spatialgraphform.cc (1.01 written, 1.00 read). Const operations move list
// cursors and rebuild the node index: a graph is used by one thread at a
// time, also for reading.
#ifndef KERNEL_COMMON_SRC_GRAPH_SPATIALGRAPH_H_
#define KERNEL_COMMON_SRC_GRAPH_SPATIALGRAPH_H_

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/cluster3d.h"
#include "Kernel/common/src/Graph/rawgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/floatpolygon.h"
#include "Kernel/common/src/Tensor/mat3d.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tensor/rect.h"

class egp_SpatialGraph : public egp_RawGraph {
 public:
  egp_SpatialGraph();
  egp_SpatialGraph(const egp_SpatialGraph& graphA);
  // A spatial graph is copied whole, a raw graph through the raw assignment.
  explicit egp_SpatialGraph(const egp_Graph& graphA);
  ~egp_SpatialGraph() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  bool operator==(const ebs_Object& objectA) const override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  // Nodes, edges and both tags go; the principal matrix and the attachment
  // stay.
  void free() override;
  const ebs_ClassId& nodeClassId() const override;
  using egp_RawGraph::numberOfNodes;

  egp_SpatialGraph& operator=(const egp_SpatialGraph& srcA);
  // The raw part only: tags, matrix and (where kept) positions stay.
  egp_SpatialGraph& operator=(const egp_RawGraph& graphA);
  bool operator==(const egp_SpatialGraph& graphA) const;
  void resetPrincipalMat() { principalMat = identity(); }

  egp_SpatialNode& node(int32 indexA) { return static_cast<egp_SpatialNode&>(egp_RawGraph::node(indexA)); }
  const egp_SpatialNode& node(int32 indexA) const {
    return static_cast<const egp_SpatialNode&>(egp_RawGraph::node(indexA));
  }

  // Queries.
  ets_Float3DVec centerOfGravity(ebs_BitField groupBFA) const;
  ets_FloatRect boundingBoxXY(ebs_BitField groupBFA) const;
  double expansionXY(ebs_BitField groupBFA) const;
  ets_FloatPolygon convexHullXY() const;
  // The hull of the x-y positions (the name later modules use).
  ets_FloatPolygon positionArrXY() const { return convexHullXY(); }
  // The x-y positions in node order.
  ets_Float2DVecArr positionsXY() const;
  double edgeLength(int32 edgeIndexA) const;
  ege_Cluster2D cluster2D(ebs_BitField groupBFA) const;
  ege_Cluster2D cluster2D(const ebs_IntArr& indexArrA) const;
  ege_Cluster3D cluster3D(ebs_BitField groupBFA) const;
  ege_Cluster3D cluster3D(const ebs_IntArr& indexArrA) const;
  float tiltAngle() const;
  float tiltDirection() const;
  float rotationAngle() const;
  float tiltAngle(const egp_SpatialGraph& graphA) const;
  float tiltDirection(const egp_SpatialGraph& graphA) const;
  float rotationAngle(const egp_SpatialGraph& graphA) const;
  ets_Float3DMat normalizedAxes() const;

  // In-place position setting and transforms.
  void setPositions(const ets_Float3DVecArr& positionArrA);
  void setPositionsXY(const ets_Float2DVecArr& positionArrA);
  void translate(const ets_Float3DVec& vecA, ebs_BitField groupBFA);
  egp_SpatialGraph& translate(const ets_Float3DVec& vecA);
  void translateXY(const ets_Float2DVec& vecA, ebs_BitField groupBFA);
  // Selected nodes take ( x', y', 0 ); with every node selected each
  // column's x-y goes through the map and its z stays.
  egp_SpatialGraph& mapXY(const ets_VectorMap2D& mapA, ebs_BitField groupBFA);
  egp_SpatialGraph& map(const ets_VectorMap3D& mapA, ebs_BitField groupBFA);
  // Uniform scaling about the centre of gravity of all nodes.
  egp_SpatialGraph& scale(const double& factorA);

  // Transforms from a source graph with at least as many nodes.
  void translate(const ets_Float3DVec& vecA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  egp_SpatialGraph& rotate(float axisAngleA, float angleA, const ets_Float3DVec& centerA,
                           const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  egp_SpatialGraph& transform(const ets_Float3DMat& matA, const ets_Float3DVec& centerA,
                              const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  void rotateX(double angleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  void rotateY(double angleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  void rotateZ(double angleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  void scale(float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  void scaleX(float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  void scaleY(float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  // Becomes a copy of srcA first unless the two are equal as raw graphs.
  egp_SpatialGraph& map(const ets_Float3DAlt& altA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  // An ets_Float3DAlt takes the form above; any other map copies the source
  // and then maps in place.
  egp_SpatialGraph& map(const ets_VectorMap3D& mapA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA);
  // srcA's positions from image rectangle rectA into a widthA x heightA frame
  // and back; an empty rectangle or frame gives the inf or NaN positions
  // its scales make.
  void rescale(const egp_SpatialGraph& srcA, const ets_IntRect& rectA, int32 widthA, int32 heightA);
  void invRescale(const egp_SpatialGraph& srcA, const ets_IntRect& rectA, int32 widthA, int32 heightA);
  egp_SpatialGraph& subGraph(const egp_SpatialGraph& srcA, const ebs_IntArr& refArrA, egp_NodeRefType refTypeA,
                             ebs_IntArr* indexArrPtrA);

  // Names later modules call; each forwards to the one operation above.
  egp_SpatialGraph& interpolate(const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA,
                                float factorA) {
    scale(factorA, centerA, srcA, groupBFA);
    return *this;
  }
  egp_SpatialGraph& scaleAbout(const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, float factorA,
                               ebs_BitField groupBFA) {
    scale(factorA, centerA, srcA, groupBFA);
    return *this;
  }
  egp_SpatialGraph& addDisplacement(const ets_Float3DMat& matA, const ets_Float3DVec& centerA,
                                    const egp_SpatialGraph& srcA, ebs_BitField groupBFA) {
    return transform(matA, centerA, srcA, groupBFA);
  }
  egp_SpatialGraph& transformAbout(const ets_Float3DMat& matA, const ets_Float3DVec& centerA,
                                   const egp_SpatialGraph& srcA, ebs_BitField groupBFA) {
    return transform(matA, centerA, srcA, groupBFA);
  }
  egp_SpatialGraph& rotate(const ets_Float3DMat& matA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                           ebs_BitField groupBFA) {
    return transform(matA, centerA, srcA, groupBFA);
  }
  egp_SpatialGraph& rotate(const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, double angleA,
                           ebs_BitField groupBFA) {
    rotateZ(angleA, centerA, srcA, groupBFA);
    return *this;
  }
  void copyPositions(const egp_SpatialGraph& srcA, const ets_IntRect& rectA, int32 widthA, int32 heightA) {
    rescale(srcA, rectA, widthA, heightA);
  }
  float rollAngle() const { return rotationAngle(); }

  // builders.cc: grids, polygon grids and outline chains (nodes id 0, group
  // bits 0x80000000, matrix reset); a step <= 0 or NaN, a negative count or
  // a node count beyond int32 raises before anything is allocated.
  void createGrid(float x0A, float y0A, float dxA, float dyA, int32 nxA, int32 nyA, bool edgesA);
  void createGrid(int32 nxA, int32 nyA, const ets_FloatRect& rectA, bool edgesA);
  egp_SpatialGraph& selected(float stepA, const ets_FloatPolygon& polygonA, int32 structureTypeA, bool edgesA);
  // Each node's z from the non-zero pixels in growing square rings around
  // its x-y (a byte or float image); positions outside the image (or not
  // finite) find no pixel and get z 0.
  void import(const eim_Image& imageA, float scaleA, int32 minAveragePixelsA);

  // spatialgraphpaint.cc: colours are set on a clone of the surface, lines
  // and discs drawn through the surface itself; an empty graph draws nothing.
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) const override;
  void paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) const override;
  void paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) const override;
  void paint(const egr_Graphics& graphicsA, const ets_IntRect& rectA) const override;
  // The two slots this class adds, in this order after the raw graph's:
  // the whole-surface paint, then importImage (last).
  virtual void paint(const egr_Graphics& graphicsA) const { paint(graphicsA, 0, 0); }
  virtual egp_SpatialGraph& importImage(const eim_Image& imageA, float scaleA, int32 minAveragePixelsA);
  void paintAxes(int32 xA, int32 yA, const egr_Graphics& graphicsA) const;
  void paintWithAxes(const egr_Graphics& graphicsA, int32 xA, int32 yA) const;

  // warp.cc: principalMat becomes egp_transformMat( refA, this ) times
  // refA's principal matrix.
  void alignPrincipalMat(const egp_SpatialGraph& refA, bool completeZA);
  // This graph becomes srcA moved as warpedRefGraphA is refGraphA moved:
  // a linear fit over the selected pairs of reference nodes (by position)
  // plus their residuals interpolated by inverse squared distance. The x-y
  // form sets z to 0; reference graphs of different node counts raise.
  void warpSimilar(const egp_SpatialGraph& srcA, const egp_SpatialGraph& refGraphA,
                   const egp_SpatialGraph& warpedRefGraphA, ebs_BitField groupBFA);
  void warpSimilarXY(const egp_SpatialGraph& srcA, const egp_SpatialGraph& refGraphA,
                     const egp_SpatialGraph& warpedRefGraphA, ebs_BitField groupBFA);

  ets_Float3DMat principalMat;
  ebs_String spatialTag;

  // Old-layout matrix alone ("principal matrix = " and the object form in
  // text; the binary object form), also used by the object graph's form.
  esm_InStream& readPrincipalMat(esm_InStream& inA);
  esm_OutStream& writePrincipalMat(esm_OutStream& outA) const;

 protected:
  static ets_Float3DMat identity() { return ets_Float3DMat(1, 0, 0, 0, 1, 0, 0, 0, 1); }
  bool isSelected(int32 indexA, ebs_BitField groupBFA) const {
    return (node(indexA).groupBF.word & groupBFA.word) != 0;
  }
  // Whether every node is selected (also true for an empty graph).
  bool allSelected(ebs_BitField groupBFA) const;
  void checkPositionCount(int32 countA, const char* sigA) const;
  // Raises unless srcA holds at least as many nodes as this graph.
  void checkSource(const egp_SpatialGraph& srcA, const char* sigA) const;
  // Becomes a copy of srcA unless they are equal as raw graphs, in which
  // case only the principal matrix is taken.
  void adoptSource(const egp_SpatialGraph& srcA);
  // The source-graph rule: selected nodes take newPositionA( source
  // position ), the others the source position; with every node selected
  // the principal matrix becomes matA times the source's.
  template <class NewPosition>
  void moveFrom(const egp_SpatialGraph& srcA, ebs_BitField groupBFA, const ets_Float3DMat& matA,
                const char* sigA, NewPosition newPositionA);
};

// The x-y distance between the node with id id1A and the one with id2A, or
// -1 when either is missing (equal ids give -1).
float egp_distanceXY(const egp_SpatialGraph& graphA, int32 id1A, int32 id2A);

#endif  // KERNEL_COMMON_SRC_GRAPH_SPATIALGRAPH_H_
