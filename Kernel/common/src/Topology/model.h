// vtp_Model: a triangle mesh with a texture cut out of a camera frame and,
// per node, its reference position in the texture's pixel grid (refArr, one
// entry per node, kept in step by the editing overrides). create builds one
// from a mesh over a frame (crop, integer reduction, mesh mapped into the
// texture's grid); light estimates the Lambertian light of the texture over
// the front-facing triangles. Assigning a plain mesh replaces the mesh part
// only. The text reader matches its keys as whole words, so the texture
// transform's key may come first. Any model equals any mesh (classes only).
#ifndef KERNEL_COMMON_SRC_TOPOLOGY_MODEL_H_
#define KERNEL_COMMON_SRC_TOPOLOGY_MODEL_H_

#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Image/image.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Topology/mesh.h"

class vtp_Model : public vtp_Mesh {
 public:
  vtp_Model() { init(); }
  vtp_Model(const vtp_Model& modelA) : ert_RefCounted(), vtp_Mesh() {
    init();
    operator=(modelA);
  }
  explicit vtp_Model(const ebs_Object& objectA) {
    init();
    operator=(objectA);
  }
  ~vtp_Model() override {}

  ebs_Object& operator=(const ebs_Object& objectA) override;
  const ebs_ClassId& classId() const override;
  esm_OutStream& write(esm_OutStream& outA) const override;
  esm_InStream& read(esm_InStream& inA) override;
  vtp_Mesh& operator=(const vtp_Mesh& meshA) override;
  void splitEdge(const ets_Int2DVec& edgeA, const ets_Float3DVec& posA, int32 idA) override;
  void splitTriangle(int32 triangleA, const ets_Float3DVec& posA, int32 idA) override;
  bool addTriangle(const ets_Float2DVec& point1A, const ets_Float2DVec& point2A, int32 idA) override;
  bool removeNode(int32 indexA) override;
  virtual vtp_Model& operator=(const vtp_Model& modelA);

  void init() { texturePrincipalAlt.setIdentity(); }
  // Room for one more reference position; its index.
  int32 appendRefPos();
  // The reference position of new node nodeA.
  void placeRefPos(int32 nodeA, ets_Float3DVec posA);
  void create(const vtp_Mesh& meshA, const eim_Image& textureA, bool cropA, int32 downscaleA);
  // (x, y, z, ambient); relativeA turns the direction into the principal
  // frame. A singular normal system (too few or coplanar normals) gives four
  // zeros rather than noise, and no error.
  ets_FloatVec light(bool relativeA) const;

  ebs_ObjectRef texture;
  ets_Float3DVecArr refArr;
  ets_Float3DAlt texturePrincipalAlt;
};

#endif  // KERNEL_COMMON_SRC_TOPOLOGY_MODEL_H_
