#include "Kernel/common/src/Topology/model.h"

#include <algorithm>
#include <cmath>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/imagetrafo.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Topology/topologylib.h"
#include "Kernel/common/src/Topology/tp_internal.h"

namespace {

const int32 kVersion = 100;

}  // namespace

ebs_Object& vtp_Model::operator=(const ebs_Object& objectA) {
  if (objectA.isA(vtp_classIdOf(vtp_CID_Model))) return operator=(static_cast<const vtp_Model&>(objectA));
  if (objectA.isA(vtp_classIdOf(vtp_CID_Mesh))) return vtp_Mesh::operator=(static_cast<const vtp_Mesh&>(objectA));
  throw ert_Error("ebs_Object& vtp_Model::operator=( const ebs_Object& objectA ) : cannot convert class '%s&' into "
                  "'%s&'",
                  objectA.classId().name, "vtp_Model");
}

vtp_Mesh& vtp_Model::operator=(const vtp_Mesh& meshA) {
  operator=(static_cast<const ebs_Object&>(meshA));
  return *this;
}

vtp_Model& vtp_Model::operator=(const vtp_Model& modelA) {
  if (&modelA == this) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerTexture = texture.ptr();
  vtp_Mesh::operator=(static_cast<const vtp_Mesh&>(modelA));
  texture = modelA.texture;
  refArr = modelA.refArr;
  texturePrincipalAlt = modelA.texturePrincipalAlt;
  return *this;
}

const ebs_ClassId& vtp_Model::classId() const { return vtp_classIdOf(vtp_CID_Model); }

int32 vtp_Model::appendRefPos() {
  const int32 n = refArr.size();
  ets_Float3DVecArr kept = refArr;
  refArr.size(n + 1);
  for (int32 i = 0; i < n; ++i) refArr[i] = kept[i];
  return n;
}

// A model read with fewer or more reference positions than nodes: the end
// of the array is not the new node's entry (appended there, it became
// another node's, or the new node kept a stale one). The node's own entry
// takes the position where the array reaches it; a node past its end has
// none, as the nodes before it.
void vtp_Model::placeRefPos(int32 nodeA, ets_Float3DVec posA) {
  if (nodeA < refArr.size()) refArr[nodeA] = posA;
  else if (nodeA == refArr.size()) refArr[appendRefPos()] = posA;
}

void vtp_Model::splitEdge(const ets_Int2DVec& edgeA, const ets_Float3DVec& posA, int32 idA) {
  const ets_Float3DVec pos = posA;  // posA may be one of our own positions, moved by the appends
  vtp_Mesh::splitEdge(edgeA, pos, idA);
  placeRefPos(nodes() - 1, pos);
}

void vtp_Model::splitTriangle(int32 triangleA, const ets_Float3DVec& posA, int32 idA) {
  const ets_Float3DVec pos = posA;  // posA may be one of our own positions, moved by the appends
  vtp_Mesh::splitTriangle(triangleA, pos, idA);
  placeRefPos(nodes() - 1, pos);
}

bool vtp_Model::addTriangle(const ets_Float2DVec& point1A, const ets_Float2DVec& point2A, int32 idA) {
  const int32 before = nodes();
  if (!vtp_Mesh::addTriangle(point1A, point2A, idA)) return false;
  if (nodes() > before) placeRefPos(nodes() - 1, posArr[nodes() - 1]);
  return true;
}

bool vtp_Model::removeNode(int32 indexA) {
  if (!vtp_Mesh::removeNode(indexA)) return false;
  const int32 n = nodes();
  // A model read with fewer reference positions than nodes keeps what it has.
  if (n < refArr.size()) {
    if (indexA < refArr.size()) refArr[indexA] = refArr[n];
    vtp_internal::cutKept(refArr, n);
  }
  return true;
}

void vtp_Model::create(const vtp_Mesh& meshA, const eim_Image& textureA, bool cropA, int32 downscaleA) {
  const char* sig =
      "void vtp_Model::create( const vtp_Mesh& meshA, const eim_Image& textureA, bool cropA, int32 downscaleA )";
  if (downscaleA < 1) throw ert_Error("%s:\ndownscaleA < 1", sig);
  // Our own texture given with another model as the mesh: assigning that
  // model clones its texture over ours, which would free textureA before
  // it is read. Held until the end.
  const ebs_ObjectPtr formerTexture = texture.ptr();
  operator=(meshA);
  const int32 w = textureA.width();
  const int32 h = textureA.height();
  ets_IntRect rect(0, 0, w, h);
  // Without nodes the bounding rectangle is inverted at the float limits:
  // the whole frame is taken. Otherwise the box is cut to the frame with no
  // test for emptiness: a mesh beyond the frame keeps its own first corner
  // (the rectangle is then inverted or outside, and the reduction takes
  // the whole frame or nothing), so the mesh moves by that corner. The
  // corners are truncated within the int32 range (the larger minimum and
  // the smaller maximum drop NaN positions: the frame's edge is taken).
  if (cropA && nodes() > 0) {
    const ets_FloatRect box = meshA.boundingRect();
    auto truncated = [](float vA) {
      return static_cast<int32>(std::clamp(static_cast<double>(vA), -2147483648.0, 2147483647.0));
    };
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    rect = ets_IntRect(truncated(std::fmax(box.vecMin.x, 0.0f)), truncated(std::fmax(box.vecMin.y, 0.0f)),
                       truncated(std::fmin(box.vecMax.x, fw)), truncated(std::fmin(box.vecMax.y, fh)));
  }
  // Our own texture given: the new one replaced it (freeing it) before it
  // was reduced, so it is copied first.
  const ebs_ObjectPtr kept = texture.get() == &textureA ? textureA.clone() : ebs_ObjectPtr();
  const eim_Image& source = kept.get() != nullptr ? static_cast<const eim_Image&>(*kept.get()) : textureA;
  texture.ptr().create(textureA.classId());
  const vde_DownscaleImageTrafo trafo(rect, downscaleA);
  trafo.process(source, egp_SpatialGraph(), static_cast<eim_Image&>(*texture.get()));
  translate(ets_Float3DVec(static_cast<float>(-rect.vecMin.x), static_cast<float>(-rect.vecMin.y), 0.0f));
  scale(static_cast<float>(1.0 / downscaleA), nullptr);
  texturePrincipalAlt = principalAlt;
  refArr = posArr;
}

esm_OutStream& vtp_Model::write(esm_OutStream& outA) const {
  vtp_Mesh::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  if (!vtp_internal::isText(outA)) {
    outA.writeNested(texture);
    refArr.write(outA);
    texturePrincipalAlt.write(outA);
    return outA;
  }
  outA.write("{\n");
  outA.indent();
  outA.write("texture =               ");
  outA.writeNested(texture);
  outA.newLine();
  outA.write("ref arr =               ");
  refArr.write(outA);
  outA.newLine();
  outA.write("texture principal alt = ");
  texturePrincipalAlt.write(outA);
  outA.newLine();
  outA.unindent();
  outA.write("}\n");
  return outA;
}

esm_InStream& vtp_Model::read(esm_InStream& inA) {
  // The texture reference is taken whatever it holds: the light estimate
  // and the renderer test its class where they sample it.
  vtp_Mesh::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  if (!vtp_internal::isText(inA)) {
    {
      esm_InStream::Nesting nesting(inA);
      texture.read(inA);
    }
    refArr.read(inA);
    texturePrincipalAlt.read(inA);
    return inA;
  }
  inA.expect("{");
  // The keys are matched as plain text, so "texture" also takes the first
  // word of "texture principal alt": a round that gives the transform
  // before the texture fails on the "=" after "texture". write gives the
  // texture first, and its forms read back.
  while (!inA.match("}")) {
    const int64 before = inA.tell();
    if (inA.match("texture")) {
      inA.expect("=");
      esm_InStream::Nesting nesting(inA);
      texture.read(inA);
    }
    if (inA.match("ref arr")) {
      inA.expect("=");
      refArr.read(inA);
    }
    if (inA.match("texture principal alt")) {
      inA.expect("=");
      texturePrincipalAlt.read(inA);
    }
    if (inA.tell() == before) inA.parseError("'}' expected");
  }
  return inA;
}
