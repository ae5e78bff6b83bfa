#include "Kernel/common/src/Topology/mesh.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;
const float kMaxFloat = 3.4028235e38f;

bool greater(const ets_Int2DVec& aA, const ets_Int2DVec& bA) { return aA.x > bA.x || (aA.x == bA.x && aA.y > bA.y); }

template <class Arr>
void swapAt(Arr& arrA, int32 iA, int32 jA) {
  const auto t = arrA[iA];
  arrA[iA] = arrA[jA];
  arrA[jA] = t;
}

}  // namespace

ebs_Object& vtp_Mesh::operator=(const ebs_Object& objectA) {
  if (!objectA.isA(vtp_classIdOf(vtp_CID_Mesh))) {
    throw ert_Error("ebs_Object& vtp_Mesh::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                    "'%s&'",
                    objectA.classId().name, "vtp_Mesh");
  }
  return operator=(static_cast<const vtp_Mesh&>(objectA));
}

vtp_Mesh& vtp_Mesh::operator=(const vtp_Mesh& meshA) {
  if (&meshA == this) return *this;
  posArr = meshA.posArr;
  idArr = meshA.idArr;
  symMap = meshA.symMap;
  triagArr = meshA.triagArr;
  principalAlt = meshA.principalAlt;
  return *this;
}

bool vtp_Mesh::operator==(const ebs_Object& objectA) const { return objectA.isA(vtp_classIdOf(vtp_CID_Mesh)); }

const ebs_ClassId& vtp_Mesh::classId() const { return vtp_classIdOf(vtp_CID_Mesh); }

void vtp_Mesh::free() {
  posArr.free();
  idArr.free();
  symMap.free();
  triagArr.free();
}

esm_OutStream& vtp_Mesh::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (!vtp_internal::isText(outA)) {
    posArr.write(outA);
    idArr.write(outA);
    symMap.write(outA);
    triagArr.write(outA);
    principalAlt.write(outA);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  const char* const keys[5] = {"pos arr =       ", "id arr =        ", "sym map =       ", "triag arr =     ",
                               "principal alt = "};
  const ebs_Object* const fields[5] = {&posArr, &idArr, &symMap, &triagArr, &principalAlt};
  for (int32 i = 0; i < 5; ++i) {
    outA.write(keys[i]);
    fields[i]->write(outA);
    outA.newLine();
  }
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vtp_Mesh::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  // Read aside and taken only when the indices fit the nodes: every
  // operation indexes the node arrays with them.
  vtp_Mesh m;
  m.vtp_Mesh::operator=(*this);
  ebs_Object* const fields[5] = {&m.posArr, &m.idArr, &m.symMap, &m.triagArr, &m.principalAlt};
  if (!vtp_internal::isText(inA)) {
    for (ebs_Object* f : fields) f->read(inA);
  } else {
    const char* const keys[5] = {"pos arr", "id arr", "sym map", "triag arr", "principal alt"};
    inA.expect("{");
    while (!inA.match("}")) {
      const int64 before = inA.tell();
      for (int32 i = 0; i < 5; ++i) {
        if (inA.match(keys[i])) {
          inA.expect("=");
          fields[i]->read(inA);
        }
      }
      if (inA.tell() == before) inA.parseError("'}' expected");
    }
  }
  // The editing, mirroring and rendering index the node arrays by triangle
  // corners and mirror partners: a stored form that breaks the mesh's
  // invariants would have them read past those arrays.
  const int32 n = m.posArr.size();
  if (m.idArr.size() != n || m.symMap.size() != n) {
    vtp_internal::refuseRead(classId(), "%i positions, %i ids and %i mirror entries", n, m.idArr.size(),
                             m.symMap.size());
  }
  for (int32 i = 0; i < n; ++i) {
    if (m.symMap[i] < -1 || m.symMap[i] >= n) {
      vtp_internal::refuseRead(classId(), "mirror entry %i (%i) outside the %i nodes", i, m.symMap[i], n);
    }
  }
  for (int32 t = 0; t < m.triagArr.size(); ++t) {
    const ets_Int3DVec& c = m.triagArr[t];
    if (c.x < 0 || c.x >= n || c.y < 0 || c.y >= n || c.z < 0 || c.z >= n) {
      vtp_internal::refuseRead(classId(), "triangle %i (%i, %i, %i) outside the %i nodes", t, c.x, c.y, c.z, n);
    }
  }
  vtp_Mesh::operator=(m);
  return inA;
}

float vtp_Mesh::distance(int32 id1A, int32 id2A) const {
  const char* sig = "float vtp_Mesh::distance( int32 id1A, int32 id2A ) const";
  const int32 i1 = idArr.index(id1A);
  const int32 i2 = idArr.index(id2A);
  if (i1 >= idArr.size() || i1 >= nodes()) throw ert_Error("%s:\nid1 (%i) not in mesh", sig, id1A);
  if (i2 >= idArr.size() || i2 >= nodes()) throw ert_Error("%s:\nid2 (%i) not in mesh", sig, id2A);
  const double dx = static_cast<double>(posArr[i1].x) - posArr[i2].x;
  const double dy = static_cast<double>(posArr[i1].y) - posArr[i2].y;
  const double dz = static_cast<double>(posArr[i1].z) - posArr[i2].z;
  // Two finite nodes more than the float range apart (at -3e38 and 3e38)
  // gave infinity: the distance is held at the range's end.
  const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return d > kMaxFloat ? kMaxFloat : static_cast<float>(d);
}

ets_Float3DVec vtp_Mesh::centerOfGravity() const {
  double x = 0, y = 0, z = 0;
  for (int32 i = 0; i < nodes(); ++i) {
    x += posArr[i].x;
    y += posArr[i].y;
    z += posArr[i].z;
  }
  const double f = nodes() > 0 ? 1.0 / nodes() : 1.0;
  return ets_Float3DVec(static_cast<float>(x * f), static_cast<float>(y * f), static_cast<float>(z * f));
}

float vtp_Mesh::rmsRadius() const {
  if (nodes() == 0) return 0.0f;
  const ets_Float3DVec c = centerOfGravity();
  double s = 0;
  for (int32 i = 0; i < nodes(); ++i) {
    const double dx = static_cast<double>(posArr[i].x) - c.x;
    const double dy = static_cast<double>(posArr[i].y) - c.y;
    const double dz = static_cast<double>(posArr[i].z) - c.z;
    s += dx * dx + dy * dy + dz * dz;
  }
  return static_cast<float>(std::sqrt(s / nodes()));
}

ets_FloatRect vtp_Mesh::boundingRect() const {
  ets_FloatRect r(kMaxFloat, kMaxFloat, -kMaxFloat, -kMaxFloat);
  for (int32 i = 0; i < nodes(); ++i) {
    r.vecMin.x = std::min(r.vecMin.x, posArr[i].x);
    r.vecMin.y = std::min(r.vecMin.y, posArr[i].y);
    r.vecMax.x = std::max(r.vecMax.x, posArr[i].x);
    r.vecMax.y = std::max(r.vecMax.y, posArr[i].y);
  }
  return r;
}

ets_Int2DVec vtp_Mesh::longestEdge() const {
  ets_Int2DVec best(0, 1);
  // The squared lengths are compared rounded to float; one past the float
  // range rounded to infinity and tied with every other such side, so of a
  // mesh 2e19 wide the first far side was taken. Those are compared in
  // double, above every float length.
  double bestLength = -kMaxFloat;
  for (int32 t = 0; t < triangles(); ++t) {
    const ets_Int3DVec& c = triagArr[t];
    const int32 sides[3][2] = {{c.x, c.y}, {c.y, c.z}, {c.z, c.x}};
    for (const auto& s : sides) {
      const ets_Float3DVec& a = posArr[s[0]];
      const ets_Float3DVec& b = posArr[s[1]];
      const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y,
                   dz = static_cast<double>(a.z) - b.z;
      const double exact = dx * dx + dy * dy + dz * dz;
      const double length = exact <= kMaxFloat ? static_cast<double>(static_cast<float>(exact)) : exact;
      if (length > bestLength) {
        bestLength = length;
        best = ets_Int2DVec(s[0], s[1]);
      }
    }
  }
  return best;
}

void vtp_Mesh::cluster(ege_Cluster3D& clusterA) const {
  clusterA.size(nodes());
  for (int32 i = 0; i < nodes(); ++i) clusterA[i] = posArr[i];
}

egp_SpatialGraph vtp_Mesh::graph(bool allNodesA) const {
  egp_SpatialGraph g;
  int32 count = 0;
  for (int32 i = 0; i < nodes(); ++i) count += (allNodesA || idArr[i] >= 0) ? 1 : 0;
  g.numberOfNodes(count);
  for (int32 i = 0, k = 0; i < nodes(); ++i) {
    if (!allNodesA && idArr[i] < 0) continue;
    g.node(k).id = idArr[i];
    g.node(k).position = posArr[i];
    ++k;
  }
  if (allNodesA) {
    // All at once: one addEdge per side scans the edges before it, which
    // took minutes for a stored mesh of 80000 triangles.
    std::vector<std::pair<int32, int32>> pairs;
    pairs.reserve(3 * static_cast<size_t>(triangles()));
    for (int32 t = 0; t < triangles(); ++t) {
      const ets_Int3DVec& c = triagArr[t];
      pairs.emplace_back(c.x, c.y);
      pairs.emplace_back(c.y, c.z);
      pairs.emplace_back(c.z, c.x);
    }
    g.addEdges(pairs);
  }
  g.principalMat = principalAlt.mat;
  return g;
}

void vtp_Mesh::setSymmetry(int32 index1A, int32 index2A) {
  const int32 n = symMap.size();
  // A side outside the nodes is left alone, but a partner stored on a side
  // inside must be -1 or a node: anything else would later index past the
  // node arrays.
  auto isNode = [n](int32 iA) { return iA >= 0 && iA < n; };
  auto isPartner = [n](int32 iA) { return iA >= -1 && iA < n; };
  if ((isNode(index1A) && !isPartner(index2A)) || (isNode(index2A) && !isPartner(index1A))) {
    throw ert_RangeError("void vtp_Mesh::setSymmetry( int32 index1A, int32 index2A ):\npartners (%i, %i) are not -1 "
                         "or node indices of %i nodes",
                         index1A, index2A, n);
  }
  auto unlinkFirst = [&](int32 valueA) {
    for (int32 i = 0; i < n; ++i) {
      if (symMap[i] == valueA) {
        symMap[i] = -1;
        return;
      }
    }
  };
  if (isNode(index1A)) {
    symMap[index1A] = index2A;
    if (index2A == -1) {
      unlinkFirst(index1A);
      return;
    }
  }
  if (isNode(index2A)) {
    symMap[index2A] = index1A;
    if (index1A == -1) unlinkFirst(index2A);
  }
}

int32 vtp_Mesh::getIndex(const ets_Int2DVecArr& edgeArrA, const ets_Int2DVec& edgeA) {
  const char* sig = "int32 vtp_Mesh::getIndex( const ets_Int2DVecArr& edgeArrA, const ets_Int2DVec& edgeA )";
  const int32 size = edgeArrA.size();
  if (size == 0) throw ert_Error("%s:\nedge array is empty.", sig);
  int32 k = 0;
  if (size > 2) {
    k = 1;
    while ((int64{1} << (k + 1)) < size) ++k;
  }
  int32 i = 0;
  for (int64 step = int64{1} << k; step >= 1; step >>= 1) {
    if (i + step < size && !greater(edgeArrA[static_cast<int32>(i + step)], edgeA)) i += static_cast<int32>(step);
  }
  if (edgeArrA[i].x == edgeA.x && edgeArrA[i].y == edgeA.y) return i;
  throw ert_Error("%s:\nedge (%i, %i) not found.", sig, edgeA.x, edgeA.y);
}

void vtp_Mesh::sortEdges(ets_Int2DVecArr& edgeArrA, int32 index1A, int32 index2A) {
  // The range is clipped to the array; the recursion takes the smaller side
  // and the loop the larger, so the stack stays logarithmic.
  int32 lo = std::max(index1A, 0);
  int32 hi = std::min(index2A, edgeArrA.size());
  // The width in 64 bits: a range from a start above 0 to an end near the
  // int32 bottom (INT32_MAX to INT32_MIN) overflowed it.
  while (static_cast<int64>(hi) - lo >= 2) {
    swapAt(edgeArrA, lo, static_cast<int32>((static_cast<int64>(lo) + hi) / 2));
    int32 p = lo;
    int32 e = hi;
    while (p < e - 1) {
      if (greater(edgeArrA[p], edgeArrA[p + 1])) {
        swapAt(edgeArrA, p, p + 1);
        ++p;
      } else {
        swapAt(edgeArrA, p + 1, e - 1);
        --e;
      }
    }
    if (p - lo < hi - (p + 1)) {
      sortEdges(edgeArrA, lo, p);
      lo = p + 1;
    } else {
      sortEdges(edgeArrA, p + 1, hi);
      hi = p;
    }
  }
}

bool vtp_Mesh::symTriangle(int32 triangleA, ets_Int3DVec& symTriangleA) const {
  if (triangleA < 0 || triangleA >= triangles()) return false;
  const ets_Int3DVec& t = triagArr[triangleA];
  const int32 corners[3] = {t.x, t.y, t.z};
  int32 partners[3];
  for (int32 i = 0; i < 3; ++i) {
    if (corners[i] < 0 || corners[i] >= symMap.size() || symMap[corners[i]] == -1) return false;
    partners[i] = symMap[corners[i]];
  }
  symTriangleA = ets_Int3DVec(partners[0], partners[1], partners[2]);
  return true;
}

int32 vtp_Mesh::triangleIndex(const ets_Int2DVec& edgeA, bool forwardA) const {
  const int32 m = triangles();
  for (int32 k = 0; k < m; ++k) {
    const int32 t = forwardA ? k : m - 1 - k;
    const ets_Int3DVec& c = triagArr[t];
    const bool hasX = c.x == edgeA.x || c.y == edgeA.x || c.z == edgeA.x;
    const bool hasY = c.x == edgeA.y || c.y == edgeA.y || c.z == edgeA.y;
    if (hasX && hasY) return t;
  }
  return -1;
}

void vtp_Mesh::boundingBox(ets_Float3DVec& minA, ets_Float3DVec& maxA) const {
  // Formed apart and stored at the end: an output may be one of the mesh's
  // own nodes, which resetting it first lost before it was read.
  ets_Float3DVec lo(kMaxFloat, kMaxFloat, kMaxFloat);
  ets_Float3DVec hi(-kMaxFloat, -kMaxFloat, -kMaxFloat);
  for (int32 i = 0; i < nodes(); ++i) {
    const ets_Float3DVec& p = posArr[i];
    lo = ets_Float3DVec(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = ets_Float3DVec(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
  }
  minA = lo;
  maxA = hi;
}

void vtp_replaceIndex(ets_Int3DVec& triangleA, int32 oldIndexA, int32 newIndexA) {
  if (triangleA.x == oldIndexA) triangleA.x = newIndexA;
  if (triangleA.y == oldIndexA) triangleA.y = newIndexA;
  if (triangleA.z == oldIndexA) triangleA.z = newIndexA;
}
