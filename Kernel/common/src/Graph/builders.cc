// egp_SpatialGraph's builders (grids, polygon grids, outline chains) and the
// depth import from a byte or float image.
#include <cmath>

#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/floatimage.h"

namespace {

// Pixel value at ( x, y ) of a byte or float image (inside the image).
float pixelAt(const eim_Image& imageA, int32 xA, int32 yA) {
  if (imageA.imageType() == eim_BYTE_IMAGE) return static_cast<const eim_ByteImage&>(imageA).at(xA, yA);
  return static_cast<const eim_FloatImage&>(imageA).at(xA, yA);
}

// The pixel under a coordinate, or false when it lies outside the image or
// is not a number (no pixel is read then).
bool pixelIndex(float vA, int32 sizeA, int32& indexA) {
  if (!(vA > -1.0f && vA < static_cast<float>(sizeA))) return false;
  indexA = static_cast<int32>(vA);  // truncation toward zero, in range here
  return true;
}

}  // namespace

void egp_SpatialGraph::createGrid(float x0A, float y0A, float dxA, float dyA, int32 nxA, int32 nyA, bool edgesA) {
  if (nxA < 0 || nyA < 0 || static_cast<int64>(nxA) * nyA > 0x7fffffff) {
    throw ert_RangeError("void egp_SpatialGraph::createGrid( float x0A, float y0A, float dxA, float dyA, int32 nxA, "
                         "int32 nyA, bool edgesA ): cannot build %i x %i nodes",
                         nxA, nyA);
  }
  free();
  numberOfNodes(nxA * nyA);
  for (int32 j = 0; j < nyA; ++j) {
    for (int32 i = 0; i < nxA; ++i) {
      node(j * nxA + i).position =
          ets_Float3DVec(static_cast<float>(i) * dxA + x0A, static_cast<float>(j) * dyA + y0A, 0);
    }
  }
  if (edgesA) {
    for (int32 j = 0; j < nyA; ++j) {
      for (int32 i = 0; i < nxA; ++i) {
        int32 k = j * nxA + i;
        // The grid's edges are distinct: added with addEdge's search of
        // every edge so far, a 200 x 200 grid took minutes.
        if (i != 0) appendBoundEdge(k, k - 1);
        if (j != 0) appendBoundEdge(k, k - nxA);
      }
    }
  }
  resetPrincipalMat();
}

void egp_SpatialGraph::createGrid(int32 nxA, int32 nyA, const ets_FloatRect& rectA, bool edgesA) {
  float dx = nxA >= 2 ? (rectA.vecMax.x - rectA.vecMin.x) / static_cast<float>(nxA - 1) : 0.0f;
  float dy = nyA >= 2 ? (rectA.vecMax.y - rectA.vecMin.y) / static_cast<float>(nyA - 1) : 0.0f;
  createGrid(rectA.vecMin.x, rectA.vecMin.y, dx, dy, nxA, nyA, edgesA);
}

egp_SpatialGraph& egp_SpatialGraph::selected(float stepA, const ets_FloatPolygon& polygonA, int32 structureTypeA,
                                             bool edgesA) {
  // A step of 0 or less would ask for an endless number of nodes; an
  // infinite step is a step like any other (a grid of one node at 0 times
  // inf, which no polygon holds, and no node along the outline).
  if (!(stepA > 0)) {
    throw ert_RangeError("egp_SpatialGraph& egp_SpatialGraph::selected( float stepA, const ets_FloatPolygon& polygonA, "
                         "int32 structureTypeA, bool edgesA ): step %g must be positive",
                         static_cast<double>(stepA));
  }
  // The grid or the outline is sized, and a size past int32 refused, before
  // the graph is emptied: refused after it, the call left the caller's graph
  // empty.
  double nx = 0, ny = 0, count = 0;
  float perimeter = 0;
  if (polygonA.size() >= 3 && structureTypeA == 1) {
    ets_FloatRect box = polygonA.boundingBox();
    nx = std::floor((box.vecMax.x - box.vecMin.x) / stepA + 1.0);
    ny = std::floor((box.vecMax.y - box.vecMin.y) / stepA + 1.0);
    if (!(nx >= 0 && ny >= 0 && nx * ny <= 0x7fffffff)) {
      throw ert_RangeError("egp_SpatialGraph& egp_SpatialGraph::selected( float stepA, const ets_FloatPolygon& "
                           "polygonA, int32 structureTypeA, bool edgesA ): grid of %g x %g nodes",
                           nx, ny);
    }
  } else if (polygonA.size() >= 3 && structureTypeA == 2) {
    perimeter = polygonA.perimeter();
    count = std::floor(perimeter / stepA);
    if (!(count >= 0 && count <= 0x7fffffff)) {
      throw ert_RangeError("egp_SpatialGraph& egp_SpatialGraph::selected( float stepA, const ets_FloatPolygon& "
                           "polygonA, int32 structureTypeA, bool edgesA ): %g nodes along the outline",
                           count);
    }
  }
  free();
  if (polygonA.size() < 3) return *this;
  if (structureTypeA == 1) {
    createGrid(0, 0, stepA, stepA, static_cast<int32>(nx), static_cast<int32>(ny), edgesA);
    ets_Float2DVec c = polygonA.center();
    ets_Float3DVec g = centerOfGravity(ebs_BitField(0xffffffffu));
    translate(ets_Float3DVec(c.x - g.x, c.y - g.y, -g.z));
    // The nodes outside go at once: removed one by one, each removal
    // renumbered every edge and node after it, and a triangle over a
    // 200 x 200 grid took minutes. What stays is what that walk kept.
    ebs_IntArr inside;
    for (int32 i = 0; i < numberOfNodes(); ++i) {
      const ets_Float3DVec& p = node(i).position;
      if (polygonA.isInside(p.x, p.y)) inside.pushBack(i);
    }
    if (inside.size() < numberOfNodes()) subGraph(*this, inside, egp_NODE_INDEX, nullptr);
  } else if (structureTypeA == 2) {
    int32 n = static_cast<int32>(count);
    numberOfNodes(n);
    float spacing = n > 0 ? perimeter / static_cast<float>(n) : 0.0f;
    for (int32 i = 0; i < n; ++i) {
      ets_Float2DVec p = polygonA.pointAt(static_cast<float>(i) * spacing);
      node(i).position = ets_Float3DVec(p.x, p.y, 0);
    }
    if (edgesA) {
      // The chain's edges are distinct; only the closing one may repeat one
      // (for one or two nodes) and goes through the duplicate test.
      for (int32 i = 0; i + 1 < n; ++i) appendBoundEdge(i, i + 1);
      if (n > 0) addEdge(n - 1, 0);
    }
  } else {
    throw ert_Error("egp_SpatialGraph::selected structuire type is not handeled");
  }
  resetPrincipalMat();
  return *this;
}

void egp_SpatialGraph::import(const eim_Image& imageA, float scaleA, int32 minAveragePixelsA) {
  if (minAveragePixelsA < 1) {
    throw ert_RangeError("egp_SpatialGraph::import( const eim_Image&, float, int32 ): minAveragePixelsA < 1");
  }
  if (imageA.imageType() != eim_BYTE_IMAGE && imageA.imageType() != eim_FLOAT_IMAGE) {
    throw ert_Error("egp_SpatialGraph::import( const eim_Image&, float, int32 ): unhandled image type: %s",
                    eim_string(imageA.imageType()).cStr());
  }
  int32 width = imageA.width(), height = imageA.height();
  for (int32 k = 0; k < numberOfNodes(); ++k) {
    ets_Float3DVec& p = node(k).position;
    int32 cx = 0, cy = 0;
    float sum = 0;
    double wide = 0;  // the same sum in double, for when the float one overflows
    int32 count = 0;
    // A node outside the image (or at no number) has no pixel in its first
    // ring, so the rings stop at once and z becomes 0.
    if (pixelIndex(p.x, width, cx) && pixelIndex(p.y, height, cy)) {
      for (int64 r = 0;; ++r) {
        bool inside = false;
        for (int64 y = cy - r; y <= cy + r; ++y) {
          if (y < 0 || y >= height) continue;
          bool edgeRow = y == cy - r || y == cy + r;
          int64 step = edgeRow ? 1 : (r == 0 ? 1 : 2 * r);
          for (int64 x = cx - r; x <= cx + r; x += step) {
            if (x < 0 || x >= width) continue;
            inside = true;
            float v = pixelAt(imageA, static_cast<int32>(x), static_cast<int32>(y));
            if (v != 0) {
              sum += v;
              wide += v;
              ++count;
            }
          }
        }
        if (count >= minAveragePixelsA || !inside) break;
      }
    }
    p.z = count > 0 ? sum / static_cast<float>(count) * scaleA : 0.0f;
    // Finite pixels near the end of the float range (two of 3e38) overflowed
    // the float sum and the depth came out infinite, though their mean is
    // finite: such a mean is taken from the double sum.
    if (count > 0 && !std::isfinite(sum) && std::isfinite(wide)) {
      p.z = static_cast<float>(wide / count) * scaleA;
    }
  }
}

egp_SpatialGraph& egp_SpatialGraph::importImage(const eim_Image& imageA, float scaleA, int32 minAveragePixelsA) {
  import(imageA, scaleA, minAveragePixelsA);
  return *this;
}
