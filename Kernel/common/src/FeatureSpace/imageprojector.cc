#include "Kernel/common/src/FeatureSpace/imageprojector.h"

#include "Kernel/common/src/FeatureSpace/featurevec.h"
#include "Kernel/common/src/Geometry/rbfmap2d.h"
#include "Kernel/common/src/Geometry/rbftype.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Tensor/alttype.h"
#include "Kernel/common/src/Tensor/floatalt.h"
#include "Kernel/common/src/Tensor/vectormap.h"

using vfs_internal::expectKey;
using vfs_internal::writeField;

namespace {

const int32 kVersion = 102;
const int64 kMaxPixels = 1 << 24;

// A negative patch side cannot be allocated; more than 2^24 pixels would
// allocate beyond the bound of one patch. A side of 0 gives an empty patch.
void checkSize(int32 widthA, int32 heightA, const char* signatureA) {
  if (widthA < 0 || heightA < 0 || static_cast<int64>(widthA) * heightA > kMaxPixels) {
    throw ert_Error("%s:\npatch of %i x %i pixels is negative or too large", signatureA, widthA, heightA);
  }
}

}  // namespace

vfs_ImageProjector::vfs_ImageProjector(const ebs_Object& objectA) { operator=(objectA); }

vfs_ImageProjector::vfs_ImageProjector(const vfs_ImageProjector& otherA) : ert_RefCounted(), ebs_Object() {
  operator=(otherA);
}

ebs_Object& vfs_ImageProjector::operator=(const ebs_Object& objectA) {
  return operator=(vfs_internal::checkedSource<vfs_ImageProjector>(
      objectA, vfs_CID_ImageProjector, "ebs_Object& vfs_ImageProjector::operator=( const ebs_Object& objectA )"));
}

bool vfs_ImageProjector::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vfs_classIdOf(vfs_CID_ImageProjector));
}

const ebs_ClassId& vfs_ImageProjector::classId() const { return vfs_classIdOf(vfs_CID_ImageProjector); }

vfs_ImageProjector& vfs_ImageProjector::operator=(const vfs_ImageProjector& projectorA) {
  if (this == &projectorA) return *this;
  widthE = projectorA.widthE;
  heightE = projectorA.heightE;
  graphE = projectorA.graphE;
  vectorMapE = projectorA.vectorMapE;
  normalizeLandmarksE = projectorA.normalizeLandmarksE;
  return *this;
}

void vfs_ImageProjector::matrix(const ets_FloatMat& matA) {
  ets_FloatVec offset;
  offset.size(matA.height());
  offset.fill(0.0f);
  vectorMapE.assign(ets_FloatAlt(offset, matA));
}

void vfs_ImageProjector::set(int32 widthA, int32 heightA, const egp_SpatialGraph& graphA, bool normalizeLandmarksA) {
  checkSize(widthA, heightA,
            "void vfs_ImageProjector::set( int32 widthA, int32 heightA, const egp_SpatialGraph& graphA, bool "
            "normalizeLandmarksA )");
  widthE = widthA;
  heightE = heightA;
  graphE = graphA;
  normalizeLandmarksE = normalizeLandmarksA;
}

esm_OutStream& vfs_ImageProjector::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  vfs_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "width =  ", [&] { outA.write(widthE); });
  writeField(outA, "height = ", [&] { outA.write(heightE); });
  writeField(outA, "graph =  ", [&] { graphE.write(outA); });
  writeField(outA, "vector map = ", [&] { vectorMapE.write(outA); });
  writeField(outA, "normalize landmarks = ", [&] { outA.write(normalizeLandmarksE); });
  return outA;
}

esm_InStream& vfs_ImageProjector::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  const int32 version = vfs_internal::readHead(*this, inA, kVersion);
  ebs_ObjectRef vectorMap;
  int32 width = 0;
  int32 height = 0;
  egp_SpatialGraph graph;
  bool normalizeLandmarks = normalizeLandmarksE;
  if (version < 101) {
    expectKey(inA, "alt =");
    ets_FloatAlt alt;
    alt.read(inA);
    vectorMap.assign(alt);
  }
  expectKey(inA, "width =");
  inA.read(width);
  expectKey(inA, "height =");
  inA.read(height);
  expectKey(inA, "graph =");
  graph.read(inA);
  if (version >= 101) {
    expectKey(inA, "vector map =");
    vectorMap.read(inA);
  }
  if (version >= 102) {
    expectKey(inA, "normalize landmarks =");
    inA.read(normalizeLandmarks);
  }
  // The sizes and the reference are taken whatever they hold: projecting
  // refuses a patch it cannot allocate and anything but a vector map before
  // using them.
  vectorMapE = vectorMap;
  widthE = width;
  heightE = height;
  graphE = graph;
  normalizeLandmarksE = normalizeLandmarks;
  return inA;
}

void vfs_ImageProjector::project(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& vecA) const {
  static const char kSignature[] =
      "void vfs_ImageProjector::project( const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, ets_FloatVec& "
      "vecA ) const";
  const ets_VectorMap* map = dynamic_cast<const ets_VectorMap*>(vectorMapE.get());
  if (map == nullptr) {
    if (vectorMapE.isNull()) throw ert_Error("%s:\nno vector map", kSignature);
    throw ert_Error("%s:\nclass '%s' is no ets_VectorMap", kSignature, vectorMapE.get()->classId().name);
  }
  checkSize(widthE, heightE, kSignature);
  eim_ByteImage patch;
  if (normalizeLandmarksE) {
    const ege_RBFMap2D warp = egp_rbfMap2D(graphE, graphA, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    patch.warpInverse(imageA, warp, widthE, heightE);
  } else {
    const ets_Float2DAlt alt = egp_alt2D(graphA, graphE, ets_RIGID_MIRROR);
    patch.warp(imageA, alt, widthE, heightE);
  }
  vecA = map->map(vfs_imageVec(patch));
}
