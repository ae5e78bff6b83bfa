/*
 * Adds geometry to the raw graph: a 3D position for each node, a tag, and principalMat, whose
 * columns are the graph's axes. Assignment and comparison handle the raw part first and then these
 * additions. Measurements read the nodes picked by a group bit field and change nothing.
 * Rotations, scalings and matrix maps that take a source graph run through moveFrom, which maps
 * the selected positions, copies the others and changes the axes only if every node is selected.
 * Rescaling and sub-graphs settle the raw part first and fill in positions afterwards.
 */
#include "Kernel/common/src/Graph/spatialgraph.h"

#include <cmath>

#include "Kernel/common/src/Geometry/hull.h"
#include "Kernel/common/src/Graph/graphlib.h"

namespace {

// Column k of a matrix as a vector, and back.
ets_Float3DVec column(const ets_Float3DMat& matA, int32 kA) {
  // Element names read row first, then column: yx is row y of column x. Any index other than 0 or
  // 1 gives the third column.
  if (kA == 0) return ets_Float3DVec(matA.xx, matA.yx, matA.zx);
  if (kA == 1) return ets_Float3DVec(matA.xy, matA.yy, matA.zy);
  return ets_Float3DVec(matA.xz, matA.yz, matA.zz);
}

// Writes one column in place through a table of pointers into the matrix. Here kA indexes that
// table, so it must be 0, 1 or 2.
void setColumn(ets_Float3DMat& matA, int32 kA, const ets_Float3DVec& vecA) {
  float* rows[3][3] = {{&matA.xx, &matA.yx, &matA.zx}, {&matA.xy, &matA.yy, &matA.zy}, {&matA.xz, &matA.yz, &matA.zz}};
  *rows[kA][0] = vecA.x;
  *rows[kA][1] = vecA.y;
  *rows[kA][2] = vecA.z;
}

// Works on a copy, so the stored matrix keeps the lengths that scaling has given its columns.
ets_Float3DMat normalizedColumns(const ets_Float3DMat& matA) {
  ets_Float3DMat copy(matA);
  copy.normalizeColumns();
  return copy;
}

ets_Float3DMat diagonal(float xA, float yA, float zA) { return ets_Float3DMat(xA, 0, 0, 0, yA, 0, 0, 0, zA); }

}  // namespace

egp_SpatialGraph::egp_SpatialGraph() : principalMat(identity()) {}

// The bases are built empty and the matrix starts as the identity; all content then arrives
// through operator=, so copying and assigning cannot drift apart.
egp_SpatialGraph::egp_SpatialGraph(const egp_SpatialGraph& graphA)
    : ert_RefCounted(), egp_RawGraph(), principalMat(identity()) {
  operator=(graphA);
}

// The cast to ebs_Object picks the overload that looks at the run-time class: a spatial graph
// passed as egp_Graph still brings its positions and axes along.
egp_SpatialGraph::egp_SpatialGraph(const egp_Graph& graphA) : principalMat(identity()) {
  operator=(static_cast<const ebs_Object&>(graphA));
}

// A spatial graph, or a class derived from it, is copied in full. Everything else goes to the raw
// graph's assignment, which decides what it accepts.
ebs_Object& egp_SpatialGraph::operator=(const ebs_Object& objectA) {
  if (objectA.classId().isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    return operator=(static_cast<const egp_SpatialGraph&>(objectA));
  }
  return egp_RawGraph::operator=(objectA);
}

bool egp_SpatialGraph::operator==(const ebs_Object& objectA) const {
  if (objectA.classId().isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    return operator==(static_cast<const egp_SpatialGraph&>(objectA));
  }
  // The isA test runs the other way round here: it holds if the object's class is the raw graph or
  // one of its ancestors. Another class derived from the raw graph therefore compares unequal, not
  // by its raw part.
  if (egp_classIdOf(egp_CID_RawGraph).isA(objectA.classId())) return egp_RawGraph::operator==(objectA);
  return false;
}

const ebs_ClassId& egp_SpatialGraph::classId() const { return egp_classIdOf(egp_CID_SpatialGraph); }

const ebs_ClassId& egp_SpatialGraph::nodeClassId() const { return egp_classIdOf(egp_CID_SpatialNode); }

// The principal matrix stays: free empties the nodes, edges and tags only.
void egp_SpatialGraph::free() {
  egp_RawGraph::free();
  spatialTag = "";
}

egp_SpatialGraph& egp_SpatialGraph::operator=(const egp_SpatialGraph& srcA) {
  if (this == &srcA) return *this;
  // The source may be the object attached to this graph (or a member of
  // it), which taking the attachment released while the rest of it was
  // still to be read: it is kept until the end.
  const ebs_ObjectPtr formerAttachment = attachmentE;
  // Comes before the position loop because it sets up the nodes: the loop takes its count from
  // this graph and indexes both graphs with it.
  egp_RawGraph::operator=(static_cast<const egp_RawGraph&>(srcA));
  spatialTag = srcA.spatialTag;
  principalMat = srcA.principalMat;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) node(i).position = srcA.node(i).position;
  return *this;
}

// Only the raw part has a source here; this function itself assigns neither positions nor
// principalMat.
egp_SpatialGraph& egp_SpatialGraph::operator=(const egp_RawGraph& graphA) {
  egp_RawGraph::operator=(graphA);
  return *this;
}

bool egp_SpatialGraph::operator==(const egp_SpatialGraph& graphA) const {
  // Must come first: node i of the other graph is read below using this graph's node count, which
  // relies on the raw parts having matched.
  if (!egp_RawGraph::operator==(static_cast<const egp_RawGraph&>(graphA))) return false;
  if (strcmp(spatialTag.cStr(), graphA.spatialTag.cStr()) != 0) return false;
  if (!(principalMat == graphA.principalMat)) return false;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (!(node(i) == graphA.node(i))) return false;
  }
  return true;
}

// Unweighted mean of the selected positions. With no node selected it returns a default vector,
// which a caller cannot tell from a real centre there.
ets_Float3DVec egp_SpatialGraph::centerOfGravity(ebs_BitField groupBFA) const {
  ets_Float3DVec sum;
  int32 count = 0;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (!isSelected(i, groupBFA)) continue;
    sum += node(i).position;
    ++count;
  }
  if (count == 0) return ets_Float3DVec();
  float inverse = 1.0f / static_cast<float>(count);
  ets_Float3DVec center(sum.x * inverse, sum.y * inverse, sum.z * inverse);
  // The float sum of finite positions near the end of the float range (two
  // nodes at 3e38) overflowed, and the centre came out infinite though the
  // mean of finite floats is one: such a component is summed again in
  // double. Every other component keeps its float steps.
  float* components[3] = {&center.x, &center.y, &center.z};
  // A component also gets here if an input position was infinite or NaN; the double sum then stays
  // non-finite and so does the result.
  for (int32 k = 0; k < 3; ++k) {
    if (std::isfinite(*components[k])) continue;
    double wide = 0;
    for (int32 i = 0; i < n; ++i) {
      if (!isSelected(i, groupBFA)) continue;
      const ets_Float3DVec& p = node(i).position;
      wide += k == 0 ? p.x : (k == 1 ? p.y : p.z);
    }
    *components[k] = static_cast<float>(wide / count);
  }
  return center;
}

// Box of the selected nodes' x and y. With nothing selected the default-constructed rectangle
// comes back.
ets_FloatRect egp_SpatialGraph::boundingBoxXY(ebs_BitField groupBFA) const {
  ets_FloatRect box;
  bool first = true;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (!isSelected(i, groupBFA)) continue;
    const ets_Float3DVec& p = node(i).position;
    // The first selected node sets both corners, so no artificial start value can leak into the
    // box. From then on min is not above max, and a value below min need not be tested against
    // max, hence the else-if.
    if (first) {
      box.vecMin = ets_Float2DVec(p.x, p.y);
      box.vecMax = box.vecMin;
      first = false;
      continue;
    }
    if (p.x < box.vecMin.x) {
      box.vecMin.x = p.x;
    } else if (p.x > box.vecMax.x) {
      box.vecMax.x = p.x;
    }
    if (p.y < box.vecMin.y) {
      box.vecMin.y = p.y;
    } else if (p.y > box.vecMax.y) {
      box.vecMax.y = p.y;
    }
  }
  return box;
}

// Root mean square distance of the selected nodes from their own centre, in x and y. Nodes at
// (0,0) and (2,0) have centre (1,0) and squares 1 + 1, so the result is sqrt(2 / 2) = 1.
double egp_SpatialGraph::expansionXY(ebs_BitField groupBFA) const {
  int32 n = numberOfNodes();
  // Only a graph without nodes is worth a warning; a selection that matches no node returns 0
  // silently at the end.
  if (n == 0) {
    ert_warning("double egp_SpatialGraph::expansionXY( ebs_BitField groupBFA ) const: graph is empty");
    return 0;
  }
  ets_Float3DVec center = centerOfGravity(groupBFA);
  double cx = center.x, cy = center.y;
  double sum = 0;
  int32 count = 0;
  for (int32 i = 0; i < n; ++i) {
    if (!isSelected(i, groupBFA)) continue;
    double dx = node(i).position.x - cx;
    double dy = node(i).position.y - cy;
    sum += dx * dx + dy * dy;
    ++count;
  }
  return count == 0 ? 0 : std::sqrt(sum / count);
}

// Entry i belongs to node i, with z dropped; no group filter applies, so the hull below covers
// every node.
ets_Float2DVecArr egp_SpatialGraph::positionsXY() const {
  ets_Float2DVecArr points;
  int32 n = numberOfNodes();
  points.size(n);
  for (int32 i = 0; i < n; ++i) points[i] = ets_Float2DVec(node(i).position.x, node(i).position.y);
  return points;
}

ets_FloatPolygon egp_SpatialGraph::convexHullXY() const {
  ets_Float2DVecArr points = positionsXY();
  return ege_convexHull(points.data, points.size());
}

// Length in all three dimensions, unlike egp_distanceXY, which ignores z.
double egp_SpatialGraph::edgeLength(int32 edgeIndexA) const {
  const egp_Edge& e = edge(edgeIndexA);  // checks the edge index
  const ets_Float3DVec& a = node(e.index1).position;
  const ets_Float3DVec& b = node(e.index2).position;
  ets_Float3DVec d = a - b;
  // The float difference of finite positions far apart (3e38 and -3e38)
  // overflowed and the length came out infinite, though its double is
  // finite: such a difference is taken in double.
  if (std::isinf(d.x) || std::isinf(d.y) || std::isinf(d.z)) {
    // Widening one operand is enough for the subtraction to run in double. A difference of 6e38
    // squares to 3.6e77, which double holds easily.
    double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    double dz = static_cast<double>(a.z) - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return d.norm();
}

ege_Cluster2D egp_SpatialGraph::cluster2D(ebs_BitField groupBFA) const {
  ege_Cluster2D cluster;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (isSelected(i, groupBFA)) cluster.add(ets_Float2DVec(node(i).position.x, node(i).position.y));
  }
  return cluster;
}

// Takes nodes by index, not by id. An index listed twice adds its point twice and so counts double
// in the cluster.
ege_Cluster2D egp_SpatialGraph::cluster2D(const ebs_IntArr& indexArrA) const {
  for (int32 k = 0; k < indexArrA.size(); ++k) node(indexArrA[k]);  // every index checked before any point
  ege_Cluster2D cluster;
  for (int32 k = 0; k < indexArrA.size(); ++k) {
    const ets_Float3DVec& p = node(indexArrA[k]).position;
    cluster.add(ets_Float2DVec(p.x, p.y));
  }
  return cluster;
}

ege_Cluster3D egp_SpatialGraph::cluster3D(ebs_BitField groupBFA) const {
  ege_Cluster3D cluster;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (isSelected(i, groupBFA)) cluster.add(node(i).position);
  }
  return cluster;
}

ege_Cluster3D egp_SpatialGraph::cluster3D(const ebs_IntArr& indexArrA) const {
  // Checks every index before the first point is added, as in the 2D version; the result of the
  // call is not needed.
  for (int32 k = 0; k < indexArrA.size(); ++k) node(indexArrA[k]);
  ege_Cluster3D cluster;
  for (int32 k = 0; k < indexArrA.size(); ++k) cluster.add(node(indexArrA[k]).position);
  return cluster;
}

// Scaling lengthens the principal columns, and the angle formulas are meant for unit axes, so all
// the angle queries read a normalised copy.
float egp_SpatialGraph::tiltAngle() const { return normalizedColumns(principalMat).tiltAngle(); }
float egp_SpatialGraph::tiltDirection() const { return normalizedColumns(principalMat).tiltDirection(); }
float egp_SpatialGraph::rotationAngle() const { return normalizedColumns(principalMat).rotationAngle(); }

// The relative queries normalise both matrices, so graphs scaled differently can still be compared
// by direction alone. This graph is the receiver and graphA the argument, an order that matters
// for the result.
float egp_SpatialGraph::tiltAngle(const egp_SpatialGraph& graphA) const {
  return normalizedColumns(principalMat).relativeTiltAngle(normalizedColumns(graphA.principalMat));
}

float egp_SpatialGraph::tiltDirection(const egp_SpatialGraph& graphA) const {
  return normalizedColumns(principalMat).relativeTiltDirection(normalizedColumns(graphA.principalMat));
}

float egp_SpatialGraph::rotationAngle(const egp_SpatialGraph& graphA) const {
  return normalizedColumns(principalMat).relativeRotationAngle(normalizedColumns(graphA.principalMat));
}

// Returns the axes as rows: column k of principalMat, brought to unit length, becomes row k. A
// first column of (0,2,0) gives the first row (0,1,0).
ets_Float3DMat egp_SpatialGraph::normalizedAxes() const {
  ets_Float3DMat axes;
  for (int32 k = 0; k < 3; ++k) {
    ets_Float3DVec c = column(principalMat, k);
    // A zero column has no direction and stays zero; normalising it would divide by zero.
    if (c.norm2() > 0) c.normalize();
    float* row[3][3] = {{&axes.xx, &axes.xy, &axes.xz}, {&axes.yx, &axes.yy, &axes.yz}, {&axes.zx, &axes.zy, &axes.zz}};
    *row[k][0] = c.x;
    *row[k][1] = c.y;
    *row[k][2] = c.z;
  }
  return axes;
}

// Rejects too few positions only; surplus entries are ignored by the setters. Three positions for
// two nodes pass and the third is unused. sigA puts the calling method into the message.
void egp_SpatialGraph::checkPositionCount(int32 countA, const char* sigA) const {
  if (countA < numberOfNodes()) {
    throw ert_RangeError("%s: '%i' positions for '%i' nodes", sigA, countA, numberOfNodes());
  }
}

// The count is checked before the first write, so a refused call leaves all positions as they
// were.
void egp_SpatialGraph::setPositions(const ets_Float3DVecArr& positionArrA) {
  checkPositionCount(positionArrA.size(),
                     "void egp_SpatialGraph::setPositions( const ets_Float3DVecArr& positionArrA )");
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) node(i).position = positionArrA[i];
}

// Sets z to 0 rather than keeping the old value, so the graph lies in the x-y plane afterwards.
void egp_SpatialGraph::setPositionsXY(const ets_Float2DVecArr& positionArrA) {
  checkPositionCount(positionArrA.size(),
                     "void egp_SpatialGraph::setPositionsXY( const ets_Float2DVecArr& positionArrA )");
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) node(i).position = ets_Float3DVec(positionArrA[i].x, positionArrA[i].y, 0);
}

void egp_SpatialGraph::translate(const ets_Float3DVec& vecA, ebs_BitField groupBFA) {
  // Taken first: vecA may be a node's own position (translate by node 0),
  // which moved with that node, and every later node went twice as far.
  const ets_Float3DVec vec = vecA;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (isSelected(i, groupBFA)) node(i).position += vec;
  }
}

egp_SpatialGraph& egp_SpatialGraph::translate(const ets_Float3DVec& vecA) {
  translate(vecA, ebs_BitField(0xffffffffu));
  return *this;
}

// Leaves z alone, unlike mapXY, which flattens the nodes it moves.
void egp_SpatialGraph::translateXY(const ets_Float2DVec& vecA, ebs_BitField groupBFA) {
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (!isSelected(i, groupBFA)) continue;
    node(i).position.x += vecA.x;
    node(i).position.y += vecA.y;
  }
}

// Guards the axes: they describe the whole graph, so moving only some nodes must not change them.
// An empty graph counts as fully selected, so its axes still follow a transformation.
bool egp_SpatialGraph::allSelected(ebs_BitField groupBFA) const {
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (!isSelected(i, groupBFA)) return false;
  }
  return true;
}

// Maps in place. Selected nodes end up at z = 0, while the axis columns pass their x and y through
// the map and keep their z.
egp_SpatialGraph& egp_SpatialGraph::mapXY(const ets_VectorMap2D& mapA, ebs_BitField groupBFA) {
  bool all = allSelected(groupBFA);
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (!isSelected(i, groupBFA)) continue;
    ets_Float3DVec& p = node(i).position;
    ets_Float2DVec image = mapA.map(ets_Float2DVec(p.x, p.y));
    p = ets_Float3DVec(image.x, image.y, 0);
  }
  if (all) {
    for (int32 k = 0; k < 3; ++k) {
      ets_Float3DVec c = column(principalMat, k);
      ets_Float2DVec image = mapA.map(ets_Float2DVec(c.x, c.y));
      setColumn(principalMat, k, ets_Float3DVec(image.x, image.y, c.z));
    }
  }
  return *this;
}

// In-place map of the selected nodes. The same position is passed as input and output, so the map
// has to cope with that.
egp_SpatialGraph& egp_SpatialGraph::map(const ets_VectorMap3D& mapA, ebs_BitField groupBFA) {
  bool all = allSelected(groupBFA);
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    if (isSelected(i, groupBFA)) mapA.map(node(i).position, node(i).position);
  }
  if (all) {
    for (int32 k = 0; k < 3; ++k) setColumn(principalMat, k, mapA.map(column(principalMat, k)));
  }
  return *this;
}

// Scales everything about the graph's own centre. Nodes at x = 0 and x = 4 with factor 2 have
// centre 2 and move to -2 and 6. The centre is computed before the call, so it stays fixed while
// nodes move.
egp_SpatialGraph& egp_SpatialGraph::scale(const double& factorA) {
  scale(static_cast<float>(factorA), centerOfGravity(ebs_BitField(0xffffffffu)), *this, ebs_BitField(0xffffffffu));
  return *this;
}

// The source may have more nodes than this graph, in which case the extra ones are ignored; fewer
// would leave nodes without a position to start from.
void egp_SpatialGraph::checkSource(const egp_SpatialGraph& srcA, const char* sigA) const {
  if (srcA.numberOfNodes() < numberOfNodes()) {
    throw ert_RangeError("%s: source graph has '%i' nodes, this graph '%i'", sigA, srcA.numberOfNodes(),
                         numberOfNodes());
  }
}

// Common core of the moves that read from a source graph. Node i takes its position from node i of
// the source, mapped if selected and copied otherwise; ids play no part, and selection is judged
// by this graph's groups. matA must be the linear part of newPositionA, since it is what turns the
// axes.
template <class NewPosition>
void egp_SpatialGraph::moveFrom(const egp_SpatialGraph& srcA, ebs_BitField groupBFA, const ets_Float3DMat& matA,
                                const char* sigA, NewPosition newPositionA) {
  // The callers' position maps hold their centre by value: a centre that is
  // a position of this graph (scale about node 0, srcA another graph)
  // moved with that node, and every later node was mapped about another
  // point.
  checkSource(srcA, sigA);
  bool all = allSelected(groupBFA);
  // Taken before any node moves: srcA may be this graph.
  ets_Float3DMat newMat = matA * srcA.principalMat;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec& p = srcA.node(i).position;
    node(i).position = isSelected(i, groupBFA) ? newPositionA(p) : ets_Float3DVec(p);
  }
  // Written only after the loop, because the position maps may hold a reference to this very
  // matrix, as when transform is given this graph's principalMat.
  if (all) principalMat = newMat;
}

void egp_SpatialGraph::translate(const ets_Float3DVec& vecA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA) {
  const ets_Float3DVec vec = vecA;  // may be a position of this graph, as above
  // With every node selected, moveFrom would store identity times the source's matrix, replacing
  // this graph's axes with the source's. Saving and restoring the matrix prevents that.
  ets_Float3DMat keep = principalMat;
  moveFrom(srcA, groupBFA, identity(), "void egp_SpatialGraph::translate( const ets_Float3DVec& vecA, const "
                                       "egp_SpatialGraph& srcA, ebs_BitField groupBFA )",
           [&](const ets_Float3DVec& p) { return p + vec; });
  principalMat = keep;  // translation leaves the axes as they were
}

// The centre is the fixed point: the offset from it is turned and then added back. The same matrix
// multiplies the axes from the left, without the centre, since axes are directions.
egp_SpatialGraph& egp_SpatialGraph::rotate(float axisAngleA, float angleA, const ets_Float3DVec& centerA,
                                           const egp_SpatialGraph& srcA, ebs_BitField groupBFA) {
  ets_Float3DMat r;
  r.setAxisRotation(axisAngleA, angleA);
  moveFrom(srcA, groupBFA, r, "egp_SpatialGraph& egp_SpatialGraph::rotate( float axisAngleA, float angleA, const "
                              "ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) { return centerA + r * (p - centerA); });
  return *this;
}

// Any 3x3 matrix works, not just a rotation. With diagonal (2,1,1) and centre (1,0,0), the point
// (3,0,0) has offset 2 and lands at (5,0,0).
egp_SpatialGraph& egp_SpatialGraph::transform(const ets_Float3DMat& matA, const ets_Float3DVec& centerA,
                                              const egp_SpatialGraph& srcA, ebs_BitField groupBFA) {
  moveFrom(srcA, groupBFA, matA, "egp_SpatialGraph& egp_SpatialGraph::transform( const ets_Float3DMat& matA, const "
                                 "ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) { return centerA + matA * (p - centerA); });
  return *this;
}

// Turns y towards z for a positive angle in radians: by a quarter turn about the origin, (5,1,0)
// becomes (5,0,1). x is passed through untouched, so centerA.x has no influence.
void egp_SpatialGraph::rotateX(double angleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                               ebs_BitField groupBFA) {
  double s = std::sin(angleA), c = std::cos(angleA);
  ets_Float3DMat r(1, 0, 0, 0, static_cast<float>(c), static_cast<float>(-s), 0, static_cast<float>(s),
                   static_cast<float>(c));
  moveFrom(srcA, groupBFA, r, "void egp_SpatialGraph::rotateX( double angleA, const ets_Float3DVec& centerA, const "
                              "egp_SpatialGraph& srcA, ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) {
             float dy = p.y - centerA.y, dz = p.z - centerA.z;
             return ets_Float3DVec(p.x, static_cast<float>(c * dy - s * dz + centerA.y),
                                   static_cast<float>(s * dy + c * dz + centerA.z));
           });
}

// Turns z towards x, so the signs of the sine are swapped against rotateX: a quarter turn takes
// (1,0,0) to (0,0,-1). The matrix for the axes and the formula for the nodes must keep matching
// signs.
void egp_SpatialGraph::rotateY(double angleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                               ebs_BitField groupBFA) {
  double s = std::sin(angleA), c = std::cos(angleA);
  ets_Float3DMat r(static_cast<float>(c), 0, static_cast<float>(s), 0, 1, 0, static_cast<float>(-s), 0,
                   static_cast<float>(c));
  moveFrom(srcA, groupBFA, r, "void egp_SpatialGraph::rotateY( double angleA, const ets_Float3DVec& centerA, const "
                              "egp_SpatialGraph& srcA, ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) {
             float dx = p.x - centerA.x, dz = p.z - centerA.z;
             return ets_Float3DVec(static_cast<float>(c * dx + s * dz + centerA.x), p.y,
                                   static_cast<float>(-s * dx + c * dz + centerA.z));
           });
}

// Turns x towards y and leaves z as it is: a quarter turn takes (1,0,0) to (0,1,0).
void egp_SpatialGraph::rotateZ(double angleA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                               ebs_BitField groupBFA) {
  double s = std::sin(angleA), c = std::cos(angleA);
  ets_Float3DMat r(static_cast<float>(c), static_cast<float>(-s), 0, static_cast<float>(s), static_cast<float>(c), 0,
                   0, 0, 1);
  moveFrom(srcA, groupBFA, r, "void egp_SpatialGraph::rotateZ( double angleA, const ets_Float3DVec& centerA, const "
                              "egp_SpatialGraph& srcA, ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) {
             // The offsets are formed in double here, so a difference too large for float does not
             // overflow before the rotation.
             double dx = static_cast<double>(p.x) - centerA.x, dy = static_cast<double>(p.y) - centerA.y;
             return ets_Float3DVec(static_cast<float>(c * dx - s * dy + centerA.x),
                                   static_cast<float>(s * dx + c * dy + centerA.y), p.z);
           });
}

// Scales the offset from the centre by the same factor in all directions. The axes get the factor
// as well, so principalMat records the accumulated scale in its column lengths.
void egp_SpatialGraph::scale(float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                             ebs_BitField groupBFA) {
  moveFrom(srcA, groupBFA, diagonal(factorA, factorA, factorA),
           "void egp_SpatialGraph::scale( float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, "
           "ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) {
             ets_Float3DVec d = p - centerA;
             return ets_Float3DVec(centerA.x + factorA * d.x, centerA.y + factorA * d.y, centerA.z + factorA * d.z);
           });
}

// Only x moves: with factor 3 and centre x 1, a node at 2 goes to (2 - 1) * 3 + 1 = 4. For the
// axes, the diagonal matrix scales the x component of every column, not the first column alone.
void egp_SpatialGraph::scaleX(float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                              ebs_BitField groupBFA) {
  moveFrom(srcA, groupBFA, diagonal(factorA, 1, 1),
           "void egp_SpatialGraph::scaleX( float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, "
           "ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) {
             return ets_Float3DVec((p.x - centerA.x) * factorA + centerA.x, p.y, p.z);
           });
}

// The y counterpart of scaleX: only centerA.y enters, and the y component of each axis takes the
// factor.
void egp_SpatialGraph::scaleY(float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA,
                              ebs_BitField groupBFA) {
  moveFrom(srcA, groupBFA, diagonal(1, factorA, 1),
           "void egp_SpatialGraph::scaleY( float factorA, const ets_Float3DVec& centerA, const egp_SpatialGraph& srcA, "
           "ebs_BitField groupBFA )",
           [&, centerA](const ets_Float3DVec& p) {
             return ets_Float3DVec(p.x, (p.y - centerA.y) * factorA + centerA.y, p.z);
           });
}

// Readies this graph to receive the source's rescaled positions. If the raw parts already agree,
// only the axes are copied; otherwise the whole source is. Old positions may be left standing, as
// rescale and invRescale overwrite every one.
void egp_SpatialGraph::adoptSource(const egp_SpatialGraph& srcA) {
  if (egp_RawGraph::operator==(static_cast<const egp_RawGraph&>(srcA))) {
    principalMat = srcA.principalMat;
  } else {
    operator=(srcA);
  }
}

egp_SpatialGraph& egp_SpatialGraph::map(const ets_Float3DAlt& altA, const egp_SpatialGraph& srcA,
                                        ebs_BitField groupBFA) {
  // Takes over the whole source when the raw parts differ, so moveFrom finds matching nodes. If
  // they agree, the copy is spared because moveFrom writes every position anyway.
  if (!egp_RawGraph::operator==(static_cast<const egp_RawGraph&>(srcA))) operator=(srcA);
  // The axes are turned by altA.mat alone, so the shift reaches the nodes but not the directions.
  moveFrom(srcA, groupBFA, altA.mat, "egp_SpatialGraph& egp_SpatialGraph::map( const ets_Float3DAlt& altA, const "
                                     "egp_SpatialGraph& srcA, ebs_BitField groupBFA )",
           [&](const ets_Float3DVec& p) { return altA * p; });
  return *this;
}

egp_SpatialGraph& egp_SpatialGraph::map(const ets_VectorMap3D& mapA, const egp_SpatialGraph& srcA,
                                        ebs_BitField groupBFA) {
  // A matrix with a shift goes to the overload above, which keeps the shift out of the axes. The
  // pointer form of the cast yields null for other maps, and those are applied in place to a copy
  // of the source, axis columns included.
  const ets_Float3DAlt* alt = dynamic_cast<const ets_Float3DAlt*>(&mapA);
  if (alt != nullptr) return map(*alt, srcA, groupBFA);
  operator=(srcA);
  return map(mapA, groupBFA);
}

namespace {

// The rectangle's width and height as floats. An empty rectangle or frame
// is taken as it stands: its scales are inf or NaN, and so are the
// positions they give, as the same formulas give for a cluster.
void frameSize(const ets_IntRect& rectA, float& rectWidthA, float& rectHeightA) {
  // Each corner becomes a float before subtracting, so a rectangle spanning most of the integer
  // range cannot overflow an integer difference.
  rectWidthA = static_cast<float>(rectA.vecMax.x) - static_cast<float>(rectA.vecMin.x);
  rectHeightA = static_cast<float>(rectA.vecMax.y) - static_cast<float>(rectA.vecMin.y);
}

}  // namespace

// Maps the rectangle onto a frame of the given size, moving its min corner to the origin; z has no
// extent of its own and takes the mean of both scales. For the rectangle (10,20) to (110,70) and a
// 200 x 200 frame the scales are 2, 4 and 3, so (60,45,1) becomes (100,100,3). The axes are copied
// unscaled.
void egp_SpatialGraph::rescale(const egp_SpatialGraph& srcA, const ets_IntRect& rectA, int32 widthA, int32 heightA) {
  float rectWidth = 0, rectHeight = 0;
  frameSize(rectA, rectWidth, rectHeight);
  float sx = static_cast<float>(widthA) / rectWidth;
  float sy = static_cast<float>(heightA) / rectHeight;
  float sz = (sx + sy) * 0.5f;
  float minX = static_cast<float>(rectA.vecMin.x), minY = static_cast<float>(rectA.vecMin.y);
  adoptSource(srcA);
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec& p = srcA.node(i).position;
    node(i).position = ets_Float3DVec((p.x - minX) * sx, (p.y - minY) * sy, p.z * sz);
  }
}

// Goes from the frame back to the rectangle, scaling first and adding the min corner last. With
// the numbers from rescale, the scales are 0.5 and 0.25, and (100,100) returns to (60,45). z uses
// the mean of these two, 0.375.
void egp_SpatialGraph::invRescale(const egp_SpatialGraph& srcA, const ets_IntRect& rectA, int32 widthA,
                                  int32 heightA) {
  float rectWidth = 0, rectHeight = 0;
  frameSize(rectA, rectWidth, rectHeight);
  float sx = rectWidth / static_cast<float>(widthA);
  float sy = rectHeight / static_cast<float>(heightA);
  float sz = (sx + sy) * 0.5f;
  float minX = static_cast<float>(rectA.vecMin.x), minY = static_cast<float>(rectA.vecMin.y);
  adoptSource(srcA);
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    const ets_Float3DVec& p = srcA.node(i).position;
    node(i).position = ets_Float3DVec(p.x * sx + minX, p.y * sy + minY, p.z * sz);
  }
}

// Builds this graph from the referenced nodes of the source. The raw part picks nodes and edges,
// and the positions follow through the index list it reports.
egp_SpatialGraph& egp_SpatialGraph::subGraph(const egp_SpatialGraph& srcA, const ebs_IntArr& refArrA,
                                             egp_NodeRefType refTypeA, ebs_IntArr* indexArrPtrA) {
  if (&srcA == this) {
    // The raw sub-graph replaces the nodes whose positions are still needed.
    egp_SpatialGraph copy(srcA);
    // Recurses once only, since the copy is a different object from this graph.
    return subGraph(copy, refArrA, refTypeA, indexArrPtrA);
  }
  // A local list is needed even when the caller wants none: entry i names the source node that
  // became node i here, which is the only link back to its position.
  ebs_IntArr indexArr;
  egp_RawGraph::subGraph(srcA, refArrA, refTypeA, &indexArr);
  // Other kinds only warn and leave the graph as it was.
  if (refTypeA != egp_NODE_INDEX && refTypeA != egp_NODE_ID) return *this;
  // Reached for index and id references only, so for other kinds the caller's list stays
  // unchanged.
  if (indexArrPtrA != nullptr) *indexArrPtrA = indexArr;
  int32 n = numberOfNodes();
  for (int32 i = 0; i < n; ++i) node(i).position = srcA.node(indexArr[i]).position;
  return *this;
}

// Looks nodes up by id and returns -1 if either is not found, a value no real distance can take.
// The search ends as soon as both ends are known.
float egp_distanceXY(const egp_SpatialGraph& graphA, int32 id1A, int32 id2A) {
  bool have1 = false, have2 = false;
  ets_Float2DVec p1, p2;
  int32 n = graphA.numberOfNodes();
  for (int32 i = 0; i < n && !(have1 && have2); ++i) {
    const egp_SpatialNode& node = graphA.node(i);
    if (node.id == id1A) {
      p1 = ets_Float2DVec(node.position.x, node.position.y);
      // A node fills one end only, because of the else-if; two equal ids therefore never complete
      // the pair and give -1.
      have1 = true;
    } else if (node.id == id2A) {
      p2 = ets_Float2DVec(node.position.x, node.position.y);
      have2 = true;
    }
  }
  if (!have1 || !have2) return -1.0f;
  return static_cast<float>((p1 - p2).norm());
}
