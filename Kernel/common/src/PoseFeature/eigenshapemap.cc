#include "Kernel/common/src/PoseFeature/eigenshapemap.h"

#include <cmath>

#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/BitFeature/feature_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"

namespace {

const int32 kVersion = 100;
const uint32 kAllGroups = 0xFFFFFFFFu;

// Every eigen shape holds two values per reference node.
void checkRows(const egp_SpatialGraph& refGraphA, const ets_FloatMat& eigenMatA, const char* signatureA) {
  const int32 n = refGraphA.numberOfNodes();
  const int64 values = 2 * static_cast<int64>(n);
  for (int32 k = 0; k < eigenMatA.height(); ++k) {
    if (eigenMatA.data[k].size() != values) {
      vbf_internal::refuse(signatureA, "eigen shape %i holds %i values for %i nodes", k, eigenMatA.data[k].size(), n);
    }
  }
}

}  // namespace

ebs_Object& vpf_EigenShapeMap::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<vpf_EigenShapeMap>(objectA, vpf_classIdOf(vpf_CID_EigenShapeMap)));
}

vpf_EigenShapeMap& vpf_EigenShapeMap::operator=(const vpf_EigenShapeMap& mapA) {
  if (&mapA == this) return *this;
  refGraphE = mapA.refGraphE;
  avgE = mapA.avgE;
  eigenMatE = mapA.eigenMatE;
  subDimE = mapA.subDimE;
  return *this;
}

const ebs_ClassId& vpf_EigenShapeMap::classId() const { return vpf_classIdOf(vpf_CID_EigenShapeMap); }

void vpf_EigenShapeMap::checkModel(const char* signatureA) const {
  const int32 n = refGraphE.numberOfNodes();
  // Every node enters the shape vector only with a group bit; step by step
  // the output sets all n positions from it.
  for (int32 i = 0; i < n; ++i) {
    if (refGraphE.node(i).groupBF.word == 0) {
      vbf_internal::refuse(signatureA, "reference node %i (id %i) has no group bit", i, refGraphE.node(i).id);
    }
  }
  // The mean's size is not checked here: a model with a mean of another
  // size is taken, and map refuses it with the vector's own message.
  checkRows(refGraphE, eigenMatE, signatureA);
}

void vpf_EigenShapeMap::map(const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA) const {
  const char* sig = "void vpf_EigenShapeMap::map( const egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const";
  // A mean of another size is refused by the subtraction below, with the
  // vector's own message.
  checkModel(sig);
  egp_SpatialGraph g(inGraphA);
  const ets_Float2DAlt align = egp_alt2D(g, refGraphE, ets_RIGID_MIRROR);
  g.mapXY(align, ebs_BitField(kAllGroups));
  egp_rbfMap2D(refGraphE, g, rbfMapE, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  const int32 n = refGraphE.numberOfNodes();
  ege_Cluster2D points = refGraphE.cluster2D(ebs_BitField(kAllGroups));
  points.transform(rbfMapE);
  ets_FloatVec diff;
  diff.size(2 * n);
  for (int32 i = 0; i < n; ++i) {
    diff[2 * i] = points[i].x;
    diff[2 * i + 1] = points[i].y;
  }
  diff -= avgE;
  const int32 m = eigenMatE.height();
  // c = E (s - a), the coefficients from subDimE on set to 0; then
  // s' = transpose(E) c + a, both through the matrix products (the
  // library's dot product and its order of additions).
  ets_FloatVec c = eigenMatE * diff;
  if (subDimE > 0 && subDimE < m) {
    for (int32 k = subDimE; k < m; ++k) c[k] = 0.0f;
  }
  ets_FloatVec shape;
  if (m > 0) {
    shape = eigenMatE.transposed() * c;
  } else {
    // No eigen shapes: transpose(E) c is 2n zeros (the transpose of a
    // matrix without rows has no rows to multiply).
    shape.size(2 * n);
    shape.fill(0.0f);
  }
  shape += avgE;
  ets_Float2DAlt back = align;
  back.invert();
  egp_SpatialGraph out(refGraphE);
  bool finite = true;
  for (int32 i = 0; i < n; ++i) {
    const ets_Float2DVec p = back * ets_Float2DVec(shape[2 * i], shape[2 * i + 1]);
    out.node(i).position = ets_Float3DVec(p.x, p.y, 0.0f);
    finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  }
  // A model beyond the float range (stored eigen shapes of 1e30, say)
  // rebuilds infinite or NaN positions from a finite input: refused rather
  // than handed back as the shape. An input that is not finite itself
  // gives what it gives.
  if (!finite) {
    bool finiteInput = true;
    for (int32 i = 0; i < inGraphA.numberOfNodes() && finiteInput; ++i) {
      const egp_SpatialNode& node = inGraphA.node(i);
      finiteInput = node.groupBF.word == 0 || (std::isfinite(node.position.x) && std::isfinite(node.position.y));
    }
    if (finiteInput) vbf_internal::refuse(sig, "the shape rebuilt from the model is not finite");
  }
  outGraphA = out;
}

esm_OutStream& vpf_EigenShapeMap::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // an eigen shape of another size than the reference graph's made a model
  // no read gave back. (A node without group bits reads with the default
  // group, so the reader takes it.)
  checkRows(refGraphE, eigenMatE, "esm_OutStream& vpf_EigenShapeMap::write( esm_OutStream& outA ) const");
  vbf_internal::writeHead(*this, outA, kVersion);
  vbf_internal::FieldWriter fields(outA);
  fields.object("ref graph =", 12, refGraphE);
  fields.object("avg =", 12, avgE);
  fields.object("eigen mat =", 12, eigenMatE);
  fields.value("sub dim =", 12, subDimE);
  return outA;
}

esm_InStream& vpf_EigenShapeMap::read(esm_InStream& inA) {
  vbf_internal::readHead(*this, inA, kVersion);
  vpf_EigenShapeMap read;
  vbf_internal::FieldReader fields(inA);
  fields.object("ref graph =", read.refGraphE);
  fields.object("avg =", read.avgE);
  fields.object("eigen mat =", read.eigenMatE);
  fields.value("sub dim =", read.subDimE);
  read.checkModel("esm_InStream& vpf_EigenShapeMap::read( esm_InStream& inA )");
  operator=(read);
  return inA;
}
