#include "Kernel/common/src/PreCue/jpvprecuecreator.h"

#include <cmath>
#include <vector>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/jpvprecue.h"
#include "Kernel/common/src/PreCue/precue_internal.h"
#include "Kernel/common/src/PreImage/codingplanes.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

const int32 kVersion = 101;
const char* const kCreateSignature =
    "void vpt_JpvPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA, "
    "evc_PreCue& preCueA ) const";
const uint32 kAllNodes = 0xffffffffu;

// Runs a graph operation on every node of graphA. The operations move only
// the nodes whose flag word meets their selection, so even the all-ones one
// skips a node whose flag word is 0; here every node belongs to the crop
// (its centre of gravity, its coordinates). The flag words are set for the
// operation and given back after it, since the fit and the graph coding
// read them.
template <class Operation>
void onEveryNode(egp_SpatialGraph& graphA, Operation operationA) {
  const int32 n = graphA.numberOfNodes();
  std::vector<uint32> flags(static_cast<size_t>(n));
  for (int32 i = 0; i < n; ++i) {
    flags[static_cast<size_t>(i)] = graphA.node(i).groupBF.word;
    graphA.node(i).groupBF = ebs_BitField(kAllNodes);
  }
  operationA(ebs_BitField(kAllNodes));
  for (int32 i = 0; i < n; ++i) graphA.node(i).groupBF = ebs_BitField(flags[static_cast<size_t>(i)]);
}

// The reference graph in output pixels around the crop centre: scaled to
// the reference distance, its centre of gravity moved to -refCenter.
egp_SpatialGraph normalisedReference(const vpt_JpvPreCueCreator& creatorA, const egp_SpatialGraph& refA) {
  egp_SpatialGraph ref(refA);
  float f = creatorA.refDistance.value / creatorA.refDistance.distance(ref);
  onEveryNode(ref, [&](ebs_BitField everyA) {
    ref.scale(f, ets_Float3DVec(0.0f, 0.0f, 0.0f), ref, everyA);
    ets_Float3DVec centre = ref.centerOfGravity(everyA);
    const ets_Float3DVec& offset = creatorA.refCenter;
    ref.translate(ets_Float3DVec(-offset.x - centre.x, -offset.y - centre.y, -offset.z - centre.z), everyA);
  });
  return ref;
}

}  // namespace

vpt_JpvPreCueCreator::vpt_JpvPreCueCreator(const vpt_JpvPreCueCreator& creatorA)
    : ert_RefCounted(), evc_PreCueCreator(), vpi_CodingSettings<vpt_JpvTraits>() {
  operator=(creatorA);
}

vpt_JpvPreCueCreator::vpt_JpvPreCueCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vpt_JpvPreCueCreator::operator=(const ebs_Object& objectA) {
  return operator=(vpt_internal::assignable<vpt_JpvPreCueCreator>(objectA, vpt_CID_JpvPreCueCreator));
}

evc_PreCueCreator& vpt_JpvPreCueCreator::operator=(const evc_PreCueCreator& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vpt_JpvPreCueCreator& vpt_JpvPreCueCreator::operator=(const vpt_JpvPreCueCreator& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraph.ptr();
  evc_PreCueCreator::operator=(static_cast<const evc_PreCueCreator&>(creatorA));
  refGraph = creatorA.refGraph;
  upright = creatorA.upright;
  refDistance = creatorA.refDistance;
  refCenter = creatorA.refCenter;
  refWidth = creatorA.refWidth;
  refHeight = creatorA.refHeight;
  assignSettings(creatorA);
  return *this;
}

const ebs_ClassId& vpt_JpvPreCueCreator::classId() const { return vpt_classIdOf(vpt_CID_JpvPreCueCreator); }

const ebs_ClassId& vpt_JpvPreCueCreator::preCueClassId() const { return vpt_classIdOf(vpt_CID_JpvPreCue); }

esm_OutStream& vpt_JpvPreCueCreator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vpt_internal::writeRefGraph(outA, refGraph);
  vde_internal::writeField(outA, "upright =      ", upright);
  vde_internal::writeField(outA, "allow color =  ", allowColor);
  vde_internal::writeNestedField(outA, "ref distance = ", refDistance);
  vde_internal::writeField(outA, "ref center =   ", refCenter);
  vde_internal::writeField(outA, "ref width =    ", refWidth);
  vde_internal::writeField(outA, "ref height =   ", refHeight);
  writeCodingLines(outA);
  return outA;
}

esm_InStream& vpt_JpvPreCueCreator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kVersion, true);
  vpt_internal::readRefGraph(inA, refGraph);
  vde_internal::readField(inA, "upright =", upright);
  vde_internal::readField(inA, "allow color =", allowColor);
  if (version == 100) {
    float value = 0.0f;
    vde_internal::readField(inA, "ref distance =", value);
    refDistance.set(0, 1, value);
  } else {
    esm_InStream::Nesting nesting(inA);
    vde_internal::readField(inA, "ref distance =", refDistance);
  }
  vde_internal::readField(inA, "ref center =", refCenter);
  vde_internal::readField(inA, "ref width =", refWidth);
  vde_internal::readField(inA, "ref height =", refHeight);
  readCodingLines(inA);
  return inA;
}

void vpt_JpvPreCueCreator::createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA,
                                        evc_PreCue& preCueA) const {
  vpt_JpvPreCue* cue = dynamic_cast<vpt_JpvPreCue*>(&preCueA);
  if (!preCueA.isA(vpt_classIdOf(vpt_CID_JpvPreCue)) || cue == nullptr) {
    throw ert_Error("%s:\nincorrect preCueA (%s)", kCreateSignature, preCueA.classId().name);
  }
  const eim_ByteImage* luma = nullptr;
  const eim_UVByteImage* chroma = nullptr;
  if (!vpi_codingPlanes(imageA, allowColor, kCreateSignature, luma, chroma)) {
    throw ert_Error("%s:\nunsupported imageA (%s); must be eim_ByteImage or eim_SegmLCByteImage", kCreateSignature,
                    imageA.classId().name);
  }
  const egp_SpatialGraph& stored = vpt_internal::heldGraph(refGraph, "%s:\nincorrect refGraph (%s)", kCreateSignature);
  egp_SpatialGraph ref = normalisedReference(*this, stored);
  ets_Float3DAlt fit = egp_rigidAlt(ref, graphA);
  const ets_Float3DVec t = fit.vec;

  // M: image coordinates to crop pixels.
  float w, h;
  ets_Float3DAlt map;
  if (upright) {
    w = refWidth;
    h = refHeight;
    ets_FloatVec rigid = vde_rigidVec(fit.mat, vde_EULER_CONVENTION_1);
    rigid[0] = 0.0f;
    rigid[1] = 0.0f;
    map = ets_Float3DAlt(t, vde_rigidMat(rigid, vde_EULER_CONVENTION_1));
    map.invert();
    map.vec = ets_Float3DVec(map.vec.x + 0.5f * w, map.vec.y + 0.5f * h, map.vec.z);
  } else {
    float s = std::cbrt(fit.mat.det());
    vpt_internal::rolledSize(fit.mat, refWidth, refHeight, w, h);
    float inverse = 1.0f / s;
    map.mat = ets_Float3DMat(inverse, 0.0f, 0.0f, 0.0f, inverse, 0.0f, 0.0f, 0.0f, inverse);
    map.vec = ets_Float3DVec(0.5f * w - inverse * t.x, 0.5f * h - inverse * t.y, 0.0f - inverse * t.z);
  }

  ebs_ByteArr scratch;
  if (chroma != nullptr) {
    ets_Float3DAlt uvMap(ets_Float3DVec(uvScale * map.vec.x, uvScale * map.vec.y, uvScale * map.vec.z),
                         ets_Float3DMat(uvScale, 0.0f, 0.0f, 0.0f, uvScale, 0.0f, 0.0f, 0.0f, uvScale) * map.mat);
    eim_filterWarp(uvWorkImage, *chroma, ets_Float2DAlt(uvMap), vpt_internal::cropRound(w * uvScale, kCreateSignature),
                   vpt_internal::cropRound(h * uvScale, kCreateSignature), 3.0f, scratch, true);
  }
  eim_filterWarp(yWorkImage, *luma, ets_Float2DAlt(map), vpt_internal::cropRound(w, kCreateSignature),
                 vpt_internal::cropRound(h, kCreateSignature), 3.0f, scratch, true);
  egp_SpatialGraph graph(graphA);
  onEveryNode(graph, [&](ebs_BitField everyA) { graph.map(map, graph, everyA); });

  vpt_JpvParam adapted = adaptedParam(yWorkImage);

  // Both planes and the graph are coded aside and the pre-cue takes them
  // only when all are done: a stored uv param out of range, or a graph the
  // coding refuses (an edge, a node past its range), failed after the
  // luminance was coded into the pre-cue, which was left with its old sizes,
  // id and graph over the new luminance.
  ebs_ByteArr yData;
  ebs_ByteArr uvData;
  vpt_Jpv codec(adapted);
  codec.encode(yWorkImage, yData);
  if (chroma != nullptr) {
    codec.param = uvParam;
    codec.encode(uvWorkImage, uvData);
  }
  ebs_ByteArr graphData = vpt_graphEncode(graph);
  cue->yData = yData;
  cue->uvData = uvData;
  cue->idE = idA;
  cue->graphData = graphData;
  cue->widthE = yWorkImage.width();
  cue->heightE = yWorkImage.height();
  cue->uvScale = uvScale;
  cue->yParam = adapted;
  cue->uvParam = uvParam;
  cue->updateBinarySize();
}
