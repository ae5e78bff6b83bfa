// egp_SpatialGraph's drawing: edges and nodes (coloured by group bits) at
// the graph's own coordinates or scaled into a rectangle, and the principal
// axes. Colours go to a clone of the surface, shapes through the surface.
#include <cmath>

#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Graph/spatialgraph.h"

namespace {

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. Pixel steps therefore stay
// even where coordinates change sign, while std::round would give -3.
int32 roundToInt(double vA) { return ebs_truncToInt32(std::floor(vA + 0.5)); }

// Sums wrap like the surface's own coordinates instead of overflowing.
int32 shifted(int32 vA, int32 offsetA) {
  // Signed overflow is undefined in C++, so the sum is taken unsigned: 2147483647 shifted by 1
  // becomes -2147483648.
  return static_cast<int32>(static_cast<uint32>(vA) + static_cast<uint32>(offsetA));
}

egr_GraphicsPtr workingCopy(const egr_Graphics& graphicsA) {
  egr_GraphicsPtr copy;
  copy = graphicsA.clone();
  return copy;
}

// The tests run in order and the first set bit wins: 0x3 gives red, 0x40000002 yellow. A word with
// none of the three bits, such as 0x80000000, gives green.
void setNodeColor(egr_Graphics& graphicsA, uint32 groupsA) {
  if (groupsA & 0x1u) {
    graphicsA.setColor(255, 0, 0);
  } else if (groupsA & 0x2u) {
    graphicsA.setColor(255, 255, 0);
  } else if (groupsA & 0x40000000u) {
    graphicsA.setColor(255, 0, 255);
  } else {
    graphicsA.setColor(0, 255, 0);
  }
}

// A filled disc of the radius around ( x, y ).
void disc(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 radiusA) {
  // fillOval takes a corner and a size: x 10 with radius 2 starts at 8 and is 4 wide.
  graphicsA.fillOval(shifted(xA, -radiusA), shifted(yA, -radiusA), 2 * radiusA, 2 * radiusA);
}

}  // namespace

void egp_SpatialGraph::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA) const {
  int32 n = numberOfNodes();
  // Leaving here keeps the division by n below away from zero.
  if (n == 0) return;
  egr_GraphicsPtr working = workingCopy(graphicsA);
  ets_FloatRect box = boundingBoxXY(ebs_BitField(0xffffffffu));
  double area = static_cast<double>(box.vecMax.x - box.vecMin.x) * static_cast<double>(box.vecMax.y - box.vecMin.y);
  // A quarter of the mean node spacing, held to 1 or 2 pixels. 100 nodes on 40 x 40 give sqrt(16)
  // * 0.25 = 1. A single node has a box of no area, so its 0 is raised to 1.
  int32 radius = ebs_truncToInt32(std::sqrt(area / n) * 0.25);
  if (radius == 0) radius = 1;
  if (radius >= 3) radius = 2;
  working->setColor(0, 64, 192);
  for (int32 i = 0; i < numberOfEdges(); ++i) {
    const egp_Edge& e = edge(i);
    const ets_Float3DVec& a = node(e.index1).position;
    const ets_Float3DVec& b = node(e.index2).position;
    graphicsA.drawLine(shifted(roundToInt(a.x), xA), shifted(roundToInt(a.y), yA), shifted(roundToInt(b.x), xA),
                       shifted(roundToInt(b.y), yA));
  }
  // Nodes come after the edges so that the discs cover the line ends.
  for (int32 i = 0; i < n; ++i) {
    setNodeColor(*working, node(i).groupBF.word);
    disc(graphicsA, shifted(roundToInt(node(i).position.x), xA), shifted(roundToInt(node(i).position.y), yA), radius);
  }
}

void egp_SpatialGraph::paint(const egr_Graphics& graphicsA, const ets_Int2DVec& posA) const {
  paint(graphicsA, posA.x, posA.y);
}

// Stretches x and y independently, so the graph's proportions follow the rectangle and not the
// bounding box.
void egp_SpatialGraph::paint(const egr_Graphics& graphicsA, int32 xA, int32 yA, int32 widthA, int32 heightA) const {
  int32 n = numberOfNodes();
  if (n == 0) return;
  egr_GraphicsPtr working = workingCopy(graphicsA);
  ets_IntRect box(boundingBoxXY(ebs_BitField(0xffffffffu)));
  // The difference of two int32 values can exceed int32, hence the 64-bit spans.
  int64 bw = static_cast<int64>(box.vecMax.x) - box.vecMin.x;
  int64 bh = static_cast<int64>(box.vecMax.y) - box.vecMin.y;
  // The scales divide by span - 1, so a span of 1 would divide by zero. Such a graph is not drawn;
  // the caller just gets a warning.
  if (bw < 2 || bh < 2) {
    ert_warning("egp_SpatialGraph::paint( const egr_Graphics&, int32, int32, int32, bool ): width (%d) or height (%d) "
                "of bounding box illegal, unable to expand",
                static_cast<int>(bw), static_cast<int>(bh));
    return;
  }
  int32 radius = widthA > 64 ? 2 : 1;
  // A span of 11 drawn 101 wide gives 100 / 10 = 10 pixels a unit, so a node 3 units right of the
  // box's left side lands at xA + 30.
  double sx = static_cast<double>(widthA - 1.0) / static_cast<double>(bw - 1);
  double sy = static_cast<double>(heightA - 1.0) / static_cast<double>(bh - 1);
  auto px = [&](float vA) { return shifted(roundToInt((vA - box.vecMin.x) * sx), xA); };
  auto py = [&](float vA) { return shifted(roundToInt((vA - box.vecMin.y) * sy), yA); };
  working->setColor(0, 64, 192);
  for (int32 i = 0; i < numberOfEdges(); ++i) {
    const egp_Edge& e = edge(i);
    const ets_Float3DVec& a = node(e.index1).position;
    const ets_Float3DVec& b = node(e.index2).position;
    graphicsA.drawLine(px(a.x), py(a.y), px(b.x), py(b.y));
  }
  for (int32 i = 0; i < n; ++i) {
    setNodeColor(*working, node(i).groupBF.word);
    disc(graphicsA, px(node(i).position.x), py(node(i).position.y), radius);
  }
}

void egp_SpatialGraph::paint(const egr_Graphics& graphicsA, const ets_IntRect& rectA) const {
  // The qualified name selects the base class's rectangle version; an unqualified call would come
  // straight back here.
  egp_Graph::paint(graphicsA, rectA);
}

void egp_SpatialGraph::paintAxes(int32 xA, int32 yA, const egr_Graphics& graphicsA) const {
  egr_GraphicsPtr working = workingCopy(graphicsA);
  ets_Float3DVec c = centerOfGravity(ebs_BitField(0xffffffffu));
  // Each row holds the x and y of one matrix column; z is dropped, which projects the axis onto
  // the x-y plane.
  const float columns[3][2] = {{principalMat.xx, principalMat.yx},
                               {principalMat.xy, principalMat.yy},
                               {principalMat.xz, principalMat.yz}};
  const int32 colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 255, 255}};
  for (int32 k = 0; k < 3; ++k) {
    // An axis of unit length in the plane is drawn 32 units long. With an identity matrix the
    // third axis points along z and shrinks to a point.
    float endX = c.x + 32 * columns[k][0];
    float endY = c.y + 32 * columns[k][1];
    working->setColor(colours[k][0], colours[k][1], colours[k][2]);
    graphicsA.drawLine(shifted(roundToInt(c.x), xA), shifted(roundToInt(c.y), yA), shifted(roundToInt(endX), xA),
                       shifted(roundToInt(endY), yA));
  }
}

void egp_SpatialGraph::paintWithAxes(const egr_Graphics& graphicsA, int32 xA, int32 yA) const {
  // The axes go first, so the graph is drawn over them.
  paintAxes(xA, yA, graphicsA);
  paint(graphicsA, xA, yA);
}
