/*
 * Warps an input image into a patch of set size so that the landmarks of its graph fall on a
 * prepared reference layout, and can hand back the graph in patch coordinates. process settles the
 * size and the input graph, builds the layout from refGraphE, aligns it with the input to get a
 * scale s, checks the image pair and then takes one of three warp branches. flipGraph serves it
 * when a negative pan has to be mirrored, and mapOutGraph carries the landmarks along when an
 * output graph is wanted. write and read share one field order, which read gates by the stored
 * version.
 */
#include "Kernel/common/src/LearnedFeature/patchimagetrafo.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/LearnedFeature/learnedfeaturelib.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/mirrorid.h"

namespace {

// Appears as 1.04 in the text form. In binary form read takes the depth fit from 102 on, the node
// id map and the positive pan flag from 103 on and the pose vector from 104 on, so a new field
// needs a higher number here and its own gate there.
const int32 kVersion = 104;
// These signatures head the error messages word for word, and the tests compare whole messages, so
// changing one changes what callers see.
const char kProcessSig[] =
    "void vlf_PatchImageTrafo::process( const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& "
    "outImageA, egp_SpatialGraph* outGraphPtrA ) const";
const char kFlipSig[] = "void vlf_PatchImageTrafo::flipGraph( egp_SpatialGraph& graphA ) const";
const char kReadSig[] = "esm_InStream& vlf_PatchImageTrafo::read( esm_InStream& inA )";
const char kWriteSig[] = "esm_OutStream& vlf_PatchImageTrafo::write( esm_OutStream& outA ) const";
const float kStepLimit = 3.0f;
const ebs_BitField kEveryNode(0xffffffffu);
const ets_Float3DVec kOrigin(0.0f, 0.0f, 0.0f);

bool isByteImage(const eim_Image& imageA) { return imageA.isA(eim_classIdOf(eim_CID_ByteImage)); }
bool isUVImage(const eim_Image& imageA) { return imageA.isA(eim_classIdOf(eim_CID_UVByteImage)); }

// The partner table a reference holds, or null when it holds another class.
const ebs_IntArr* partnerTable(const ebs_ObjectRef& refA) {
  return vlf_internal::heldAs<ebs_IntArr>(refA, ebs_basicClassId(ebs_CID_IntArr));
}

// The x-y of every node through mapA; depths stay.
void mapNodesXY(egp_SpatialGraph& graphA, const ets_VectorMap2D& mapA) {
  const int32 n = graphA.numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    ets_Float3DVec& p = graphA.node(i).position;
    // Both results depend on both old coordinates, so q is complete before p, which refers into
    // the node itself, is overwritten.
    const ets_Float2DVec q = mapA.map(ets_Float2DVec(p.x, p.y));
    p.x = q.x;
    p.y = q.y;
  }
}

// outGraphPtrA (when set) becomes srcA carried by mapA, whose linear part
// linearA also turns the principal matrix; depths shrink with the map's
// scale (kept when the map mirrors or collapses).
void mapOutGraph(const egp_SpatialGraph& srcA, const ets_VectorMap2D& mapA, const ets_Float2DMat& linearA,
                 egp_SpatialGraph* outGraphPtrA) {
  if (outGraphPtrA == nullptr) return;
  // Source and target may be the same graph: the second stage of the two-stage warp maps the
  // output graph in place.
  if (outGraphPtrA != &srcA) *outGraphPtrA = srcA;
  const float d = linearA.det();
  const double root = std::sqrt(static_cast<double>(d));
  // Takes the scale out of the linear part. A map of scale 0.5 has determinant 0.25 and root 0.5,
  // so k is 2: k times the matrix is a plain rotation, and depths are doubled. A negative
  // determinant has no real root and a zero one would divide by zero, so both fall back to k = 1.
  const float k = (d >= 0.0f && root > 0.0) ? static_cast<float>(1.0 / root) : 1.0f;
  const ets_Float3DMat m(k * linearA.xx, k * linearA.xy, 0.0f, k * linearA.yx, k * linearA.yy, 0.0f, 0.0f, 0.0f,
                         1.0f);
  egp_SpatialGraph& out = *outGraphPtrA;
  out.principalMat = m * out.principalMat;
  mapNodesXY(out, mapA);
  const int32 n = out.numberOfNodes();
  for (int32 i = 0; i < n; ++i) out.node(i).position.z = k * out.node(i).position.z;
}

// A fit over positions whose float squares pass the float range (a stored
// reference distance near the float limit scales the layout there) comes
// out as no number: the patch and the output graph would be made of it.
void checkFit(std::initializer_list<float> valuesA) {
  for (float v : valuesA) {
    // isfinite turns down infinities as well as NaN.
    if (!std::isfinite(v)) throw ert_Error("%s:\nthe alignment of the layout is not finite", kProcessSig);
  }
}

// Covers all six coefficients of a 2D alignment. process calls it before the alignment is used on
// an image or a graph.
void checkFit(const ets_Float2DAlt& altA) {
  checkFit({altA.mat.xx, altA.mat.xy, altA.mat.yx, altA.mat.yy, altA.vec.x, altA.vec.y});
}

// Hands the table back by value, so flipGraph walks an array of its own; write and read drop the
// result and call this for the refusal alone.
ebs_IntArr checkedPairs(const ebs_IntArr& tableA, const char* sigA) {
  // A last id without a partner would pair with a position past the table.
  if (tableA.size() % 2 != 0) throw ert_Error("%s:\nnode id map holds an odd number of ids (%i)", sigA, tableA.size());
  return tableA;
}

}  // namespace

// Members without a parameter keep their header defaults: depth fit on, no mirroring, no partner
// table, no histogram equalization.
vlf_PatchImageTrafo::vlf_PatchImageTrafo(const ebs_ObjectRef& refGraphA, bool fullWarpA, int32 widthA,
                                         int32 heightA, const vde_RefDistance& refDistanceA,
                                         const ets_Float2DVec& offsetA)
    : refGraphE(refGraphA),
      fullWarpE(fullWarpA),
      widthE(widthA),
      heightE(heightA),
      refDistanceE(refDistanceA),
      offsetE(offsetA) {}

// ert_RefCounted can be named here because it is a virtual base, which the most derived class
// initialises. Both bases start from their defaults, not from trafoA; the assignment in the body
// then copies the settings.
vlf_PatchImageTrafo::vlf_PatchImageTrafo(const vlf_PatchImageTrafo& trafoA) : ert_RefCounted(), vde_ImageTrafo() {
  operator=(trafoA);
}

vlf_PatchImageTrafo::vlf_PatchImageTrafo(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_PatchImageTrafo::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_PatchImageTrafo>(objectA, vlf_CID_PatchImageTrafo));
}

// Goes through the ebs_Object overload to get its class check, which in turn ends in the typed
// assignment below.
vde_ImageTrafo& vlf_PatchImageTrafo::operator=(const vde_ImageTrafo& trafoA) {
  operator=(static_cast<const ebs_Object&>(trafoA));
  return *this;
}

// Copies the settings only. bufferE, workImageE and histEqualizerE are left out, so each object
// keeps its own scratch.
vlf_PatchImageTrafo& vlf_PatchImageTrafo::operator=(const vlf_PatchImageTrafo& trafoA) {
  if (this == &trafoA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerNodeIdMap = nodeIdMapE.ptr();
  vde_ImageTrafo::operator=(static_cast<const vde_ImageTrafo&>(trafoA));
  refGraphE = trafoA.refGraphE;
  nodeIdMapE = trafoA.nodeIdMapE;
  enforcePositivePanE = trafoA.enforcePositivePanE;
  depthFitE = trafoA.depthFitE;
  fullWarpE = trafoA.fullWarpE;
  widthE = trafoA.widthE;
  heightE = trafoA.heightE;
  refDistanceE = trafoA.refDistanceE;
  offsetE = trafoA.offsetE;
  histEqualizationE = trafoA.histEqualizationE;
  poseVecE = trafoA.poseVecE;
  return *this;
}

const ebs_ClassId& vlf_PatchImageTrafo::classId() const { return vlf_classIdOf(vlf_CID_PatchImageTrafo); }

bool vlf_PatchImageTrafo::canHandle(const ebs_ClassId& inClassA, const ebs_ClassId& outClassA) const {
  const ebs_ClassId& gray = eim_classIdOf(eim_CID_ByteImage);
  return inClassA.isA(gray) && outClassA.isA(gray);
}

esm_OutStream& vlf_PatchImageTrafo::write(esm_OutStream& outA) const {
  // Refused before anything is written, as the reader refuses it: written,
  // an odd partner table, or a node registry that pairs no table, made a
  // transform no read gave back.
  if (const ebs_IntAssoc* registry =
          vlf_internal::heldAs<ebs_IntAssoc>(nodeIdMapE, ebs_basicClassId(ebs_CID_IntAssoc))) {
    // Called for its exception; the resulting table is dropped. The registry itself is what gets
    // written, and read turns it into pairs.
    vlf_leftRightIdMap(*registry);
  }
  if (const ebs_IntArr* table = partnerTable(nodeIdMapE)) checkedPairs(*table, kWriteSig);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  const bool text = vlf_internal::isText(outA);
  auto key = [&](const char* keyA) {
    if (text) outA.write(keyA);
  };
  auto end = [&] {
    if (text) outA.newLine();
  };
  // The order of the fields is the format: the binary form has no keys, so read must take the
  // fields in exactly this sequence.
  key("ref graph =            "), outA.writeNested(refGraphE), end();
  key("pose vec =             ");
  // The text form uses the vector's own writer, the binary form three bare components. read makes
  // the same distinction, here and for the offset.
  if (text) poseVecE.write(outA);
  else outA.write(poseVecE.x), outA.write(poseVecE.y), outA.write(poseVecE.z);
  end();
  key("node id map =          "), outA.writeNested(nodeIdMapE), end();
  key("enforce positive pan = "), outA.write(enforcePositivePanE), end();
  key("depth fit =            "), outA.write(depthFitE), end();
  key("full warp =            "), outA.write(fullWarpE), end();
  key("width =                "), outA.write(widthE), end();
  key("height =               "), outA.write(heightE), end();
  key("ref distance =         "), refDistanceE.write(outA), end();
  key("offset =               ");
  if (text) offsetE.write(outA);
  else outA.write(offsetE.x), outA.write(offsetE.y);
  end();
  key("hist equalization =    "), outA.write(histEqualizationE), end();
  return outA;
}

esm_InStream& vlf_PatchImageTrafo::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  const bool text = vlf_internal::isText(inA);
  // Text keys: required ones must come next, optional ones are read when
  // they do; binary fields depend on the stored version alone.
  auto field = [&](const char* keyA, bool storedA, bool requiredA, auto readA) {
    if (text) {
      // A text form ignores storedA: an optional key is honoured under any version number. A field
      // that is skipped leaves the member as it was, which is the default only in a fresh object.
      if (requiredA) inA.expect(keyA);
      else if (!inA.match(keyA)) return;
    } else if (!storedA) {
      return;
    }
    readA();
  };
  field("ref graph =", true, true, [&] { vlf_internal::take(inA, refGraphE); });
  field("pose vec =", version >= 104, false, [&] {
    if (text) poseVecE.read(inA);
    else inA.read(poseVecE.x), inA.read(poseVecE.y), inA.read(poseVecE.z);
  });
  field("node id map =", version >= 103, false, [&] { vlf_internal::take(inA, nodeIdMapE); });
  field("enforce positive pan =", version >= 103, false, [&] { inA.read(enforcePositivePanE); });
  field("depth fit =", version >= 102, false, [&] { inA.read(depthFitE); });
  field("full warp =", true, true, [&] { inA.read(fullWarpE); });
  field("width =", true, false, [&] { inA.read(widthE); });
  field("height =", true, false, [&] { inA.read(heightE); });
  field("ref distance =", true, true, [&] {
    // An exact comparison, not an upper bound: version 100 alone holds a bare value. Any other
    // version read here, lower ones too, holds the node ids as well. The bare value is taken to
    // lie between nodes 0 and 1.
    if (version == 100) {
      float value = 0.0f;
      inA.read(value);
      refDistanceE.set(0, 1, value);
    } else {
      refDistanceE.read(inA);
    }
  });
  field("offset =", true, true, [&] {
    if (text) offsetE.read(inA);
    else inA.read(offsetE.x), inA.read(offsetE.y);
  });
  field("hist equalization =", true, false, [&] { inA.read(histEqualizationE); });

  // A node registry stands for its left/right pair table.
  if (const ebs_IntAssoc* registry =
          vlf_internal::heldAs<ebs_IntAssoc>(nodeIdMapE, ebs_basicClassId(ebs_CID_IntAssoc))) {
    // After a read, nodeIdMapE therefore never holds a registry, and flipGraph, which accepts only
    // an ebs_IntArr, can use it directly.
    nodeIdMapE.assign(vlf_leftRightIdMap(*registry));
  }
  if (const ebs_IntArr* table = partnerTable(nodeIdMapE)) checkedPairs(*table, kReadSig);
  return inA;
}

void vlf_PatchImageTrafo::flipGraph(egp_SpatialGraph& graphA) const {
  if (nodeIdMapE.isNull()) throw ert_Error("%s:\nnodeIdMapE not set", kFlipSig);
  const ebs_IntArr* stored = partnerTable(nodeIdMapE);
  if (stored == nullptr) throw ert_Error("%s:\ninvalid node id map", kFlipSig);
  const ebs_IntArr table = checkedPairs(*stored, kFlipSig);
  const int32 n = graphA.numberOfNodes();
  for (int32 i = 0; i < n; ++i) {
    egp_SpatialNode& node = graphA.node(i);
    for (int32 p = 0; p < table.size(); ++p) {
      if (table[p] == node.id) {
        // Pairs sit at positions 0 and 1, 2 and 3 and so on, so flipping the lowest bit gives the
        // partner in either direction. The break is needed because node.id has just changed: with
        // the table 1, 2, id 1 becomes 2 at p = 0, and going on would match 2 at p = 1 and turn it
        // back. An id listed twice follows its first entry; an unlisted one stays.
        node.id = table[p ^ 1];
        break;
      }
    }
  }
  // The pan cannot be negated in the matrix directly, so it is split into angles, changed and
  // rebuilt under the same convention.
  ets_Float3DVec pose = vde_poseVec(graphA.principalMat, vde_EULER_CONVENTION_0);
  pose.y = -pose.y;
  graphA.principalMat = vde_poseMat(pose, vde_EULER_CONVENTION_0);
}

void vlf_PatchImageTrafo::process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA,
                                  eim_Image& outImageA) const {
  process(inImageA, inGraphA, outImageA, static_cast<egp_SpatialGraph*>(nullptr));
}

void vlf_PatchImageTrafo::process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
                                  egp_SpatialGraph& outGraphA) const {
  process(inImageA, inGraphA, outImageA, &outGraphA);
}

void vlf_PatchImageTrafo::process(const eim_Image& inImageA, const egp_SpatialGraph& inGraphA, eim_Image& outImageA,
                                  egp_SpatialGraph* outGraphPtrA) const {
  // 1. Patch size, taken before the output changes.
  if (widthE < -1 || heightE < -1) {
    throw ert_Error("%s:\npatch size %i x %i is below -1", kProcessSig, widthE, heightE);
  }
  // -1 takes the size outImageA has on entry. It must be read here because the warp gives that
  // image a new size.
  const int32 w = widthE == -1 ? outImageA.width() : widthE;
  const int32 h = heightE == -1 ? outImageA.height() : heightE;

  // 2. Mirroring. The working input is a copy whenever it must differ from
  // the caller's graph, and also when the output graph is the input graph,
  // which the two-stage warp rewrites before it reads the input again.
  egp_SpatialGraph inputCopy;
  const egp_SpatialGraph* input = &inGraphA;
  if (outGraphPtrA == &inGraphA) {
    inputCopy = inGraphA;
    input = &inputCopy;
  }
  // Swapping the ids makes left landmarks of the input align with right ones of the layout, and a
  // fit that allows mirroring then mirrors the image. The test is strict, so a pan of 0 passes
  // without a partner table.
  if (enforcePositivePanE && vde_poseVec(inGraphA.principalMat, vde_EULER_CONVENTION_1).y < 0.0f) {
    egp_SpatialGraph flipped(inGraphA);
    flipGraph(flipped);
    inputCopy = flipped;
    input = &inputCopy;
  }

  // 3. Reference layout: centred, scaled, optionally posed.
  if (refGraphE.isNull()) throw ert_Error("%s:\nrefGraphE not set", kProcessSig);
  egp_SpatialGraph g;
  g = *refGraphE.get();  // the graph's own class check
  const ets_Float3DVec c = g.centerOfGravity(kEveryNode);
  // With the centre at the origin, the later scaling and turning about kOrigin leave it in place,
  // and a plain shift by t then puts it at the patch centre plus the offset.
  g.translate(ets_Float3DVec(-c.x, -c.y, -c.z), kEveryNode);
  const float distance = refDistanceE.distance(g);
  // Written as a negated comparison so that NaN is refused too. A missing node arrives here as a
  // distance of -1.
  if (!(distance > 0.0f) || !std::isfinite(distance)) {
    throw ert_Error("%s:\nreference distance between nodes %i and %i is %g, not positive and finite", kProcessSig,
                    refDistanceE.id1, refDistanceE.id2, static_cast<double>(distance));
  }
  // Nodes 20 apart with a stored value of 10 give f = 0.5.
  const float f = refDistanceE.value / distance;
  // A finite f can still overflow later: a value of 3e38 over a distance of 20 gives 1.5e37, which
  // passes here, but squares of the scaled positions do not fit a float. checkFit catches that.
  if (!std::isfinite(f)) throw ert_Error("%s:\nreference distance value is not finite", kProcessSig);
  // An offset that is not finite places the layout at no number.
  if (!std::isfinite(offsetE.x) || !std::isfinite(offsetE.y)) {
    throw ert_Error("%s:\noffset ( %g, %g ) is not finite", kProcessSig, static_cast<double>(offsetE.x),
                    static_cast<double>(offsetE.y));
  }
  g.scale(f, kOrigin, g, kEveryNode);
  // A zero vector means no fixed pose, and the layout stays as stored.
  if (poseVecE.norm2() > 0.0) {
    const ets_Float3DMat r = vde_poseMat(poseVecE, vde_EULER_CONVENTION_1);
    g.transform(r, g.centerOfGravity(kEveryNode), g, kEveryNode);
  }

  // 4. Patch centre.
  const ets_Float2DVec t(static_cast<float>(0.5 * w) + offsetE.x, static_cast<float>(0.5 * h) + offsetE.y);

  // 5. The input's pose and the alignment's scale.
  float s = 0.0f;
  // Stays the identity without the depth fit, so the turns further down then change nothing.
  ets_Float3DMat turn(1, 0, 0, 0, 1, 0, 0, 0, 1);
  if (depthFitE) {
    const ets_Float3DAlt a3 = egp_rigidAlt(g, *input);
    const ets_Float3DMat& m3 = a3.mat;
    checkFit({m3.xx, m3.xy, m3.xz, m3.yx, m3.yy, m3.yz, m3.zx, m3.zy, m3.zz, a3.vec.x, a3.vec.y, a3.vec.z});
    // s says how many times larger the input is than the layout in patch units; it chooses between
    // the two radial-basis branches.
    s = vlf_internal::firstRowLength(a3.mat);
    ets_Float3DMat unit = a3.mat;
    // The angles are taken from a matrix without scale. A length of zero leaves the matrix alone
    // instead of dividing by it.
    unit *= s > 0.0f ? 1.0f / s : 1.0f;
    ets_Float3DVec pose = vde_poseVec(unit, vde_EULER_CONVENTION_1);
    // Without roll in the layout, the fit of the input onto it turns the object upright in the
    // patch.
    pose.z = 0.0f;
    turn = vde_poseMat(pose, vde_EULER_CONVENTION_1);
  } else {
    const ets_Float2DAlt a2 = egp_alt2D(g, *input, ets_RIGID_MIRROR);
    checkFit(a2);
    // The determinant is the square of the scale. A mirroring fit makes it negative; clamped to 0
    // it gives s = 0, and the full warp then goes straight from the input.
    s = std::sqrt(std::max(a2.mat.det(), 0.0f));
  }

  // 6. Which images, which path.
  const bool gray = isByteImage(inImageA) && isByteImage(outImageA);
  if (!gray) {
    if (!isUVImage(inImageA) || !isUVImage(outImageA)) {
      throw ert_Error("%s:\ncombination in-image (%s) and out-image (%s) is not yet supported", kProcessSig,
                      inImageA.classId().name, outImageA.classId().name);
    }
    if (fullWarpE) {
      throw ert_Error("%s:\nfullWarpE = true on combination in-image (%s) and out-image (%s) is not yet supported",
                      kProcessSig, inImageA.classId().name, outImageA.classId().name);
    }
  }

  if (!fullWarpE) {
    // 7. One similarity, possibly mirroring.
    g.transform(turn, kOrigin, g, kEveryNode);
    g.translateXY(t, kEveryNode);
    // Runs from input to patch, the direction mapOutGraph needs as well, so one alignment serves
    // both pixels and landmarks.
    const ets_Float2DAlt a = egp_alt2D(*input, g, ets_RIGID_MIRROR);
    checkFit(a);
    if (gray) {
      eim_filterWarp(static_cast<eim_ByteImage&>(outImageA), static_cast<const eim_ByteImage&>(inImageA), a, w, h,
                     kStepLimit, bufferE, true);
    } else {
      eim_filterWarp(static_cast<eim_UVByteImage&>(outImageA), static_cast<const eim_UVByteImage&>(inImageA), a, w,
                     h, kStepLimit, bufferE, true);
    }
    mapOutGraph(*input, a, a.mat, outGraphPtrA);
  } else if (s > 2.0f) {
    // 8. Through an image of twice the patch size.
    if (w > 0x3fffffff || h > 0x3fffffff) {
      // 0x3fffffff is 1073741823, the largest size whose double, 2147483646, still fits an int32.
      throw ert_Error("%s:\npatch size %i x %i too large for the two-stage warp", kProcessSig, w, h);
    }
    // Turn and doubling are applied to a copy, because g is still needed at patch size for the
    // second stage. A scale of exactly 2 does not come here.
    egp_SpatialGraph g2(g);
    g2.transform(turn, kOrigin, g2, kEveryNode);
    g2.scale(2.0f, kOrigin, g2, kEveryNode);
    // Doubling about the origin and shifting by 2t takes each point p to 2(p + t): for a 40 x 40
    // patch without offset the centre moves from (20, 20) to (40, 40), the middle of the 80 x 80
    // image.
    g2.translateXY(ets_Float2DVec(2.0f * t.x, 2.0f * t.y), kEveryNode);
    const ets_Float2DAlt a = egp_alt2D(*input, g2, ets_RIGID_MIRROR);
    checkFit(a);
    // The work image outlives the call and is reused by the next one; it is created only when the
    // reference does not hold a gray image yet.
    if (!vlf_internal::heldAs<eim_ByteImage>(workImageE, eim_classIdOf(eim_CID_ByteImage))) {
      workImageE.assign(eim_ByteImage());
    }
    eim_ByteImage& work = static_cast<eim_ByteImage&>(*workImageE.get());
    eim_filterWarp(work, static_cast<const eim_ByteImage&>(inImageA), a, 2 * w, 2 * h, kStepLimit, bufferE, true);
    mapOutGraph(*input, a, a.mat, outGraphPtrA);
    // g2 changes its role here: from the doubled layout to the input landmarks as they really lie
    // in the work image. The similarity meets the layout only approximately, and the radial-basis
    // map removes the remainder.
    g2 = *input;
    mapNodesXY(g2, a);
    g.translateXY(t, kEveryNode);
    // An inverse warp looks up a source position for each patch pixel, so the map runs from patch
    // to work image.
    const ege_RBFMap2D r = egp_rbfMap2D(g, g2, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    static_cast<eim_ByteImage&>(outImageA).warpInverse(work, r, w, h);
    if (outGraphPtrA != nullptr) {
      // Landmarks travel the other way, which takes a second fit with the graphs exchanged. The
      // output graph already holds work image coordinates from the first stage and is moved on
      // from there.
      const ege_RBFMap2D r2 = egp_rbfMap2D(g2, g, ets_RIGID_MIRROR, ege_RBF_LINEAR);
      mapOutGraph(*outGraphPtrA, r2, r2.alt().mat, outGraphPtrA);
    }
  } else {
    // 9. Straight from the input image.
    g.translateXY(t, kEveryNode);
    // g is used without the estimated turn in this branch, and the map goes from patch to input in
    // one step.
    const ege_RBFMap2D r = egp_rbfMap2D(g, *input, ets_RIGID_MIRROR, ege_RBF_LINEAR);
    static_cast<eim_ByteImage&>(outImageA).warpInverse(inImageA, r, w, h);
    if (outGraphPtrA != nullptr) {
      const ege_RBFMap2D r2 = egp_rbfMap2D(*input, g, ets_RIGID_MIRROR, ege_RBF_LINEAR);
      mapOutGraph(*input, r2, r2.alt().mat, outGraphPtrA);
    }
  }

  // 10.
  if (histEqualizationE) histEqualizerE.equalize(outImageA, outImageA);
}
