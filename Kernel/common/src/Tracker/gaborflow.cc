#include "Kernel/common/src/Tracker/gaborflow.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tracker/tr_internal.h"

using vtr_internal::isText;
using vtr_internal::readField;
using vtr_internal::writeField;

namespace {

const int32 kGaborFlowVersion = 101;
const ebs_BitField kAllGroups(0xffffffffu);
const char* const kInitSig = "void vtr_GaborFlow::init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const";
const char* const kProcessSig = "float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const";

const eim_ByteImage& byteImageOf(const eim_Image& imageA, const char* sigA) {
  if (const eim_ByteImage* bytes = dynamic_cast<const eim_ByteImage*>(&imageA)) return *bytes;
  if (const eim_SegmLCByteImage* lc = dynamic_cast<const eim_SegmLCByteImage*>(&imageA)) return lc->luminance();
  throw ert_Error("%s:\neim_ByteImage or eim_SegmLCByteImage required", sigA);
}

// aA applied after bA.
ets_Float2DAlt after(const ets_Float2DAlt& aA, const ets_Float2DAlt& bA) {
  return ets_Float2DAlt(aA * bA.vec, aA.mat * bA.mat);
}

}  // namespace

vtr_GaborFlow::vtr_GaborFlow(const vtr_GaborFlow& flowA) : ert_RefCounted(), vtr_Flow(flowA) { operator=(flowA); }

vtr_GaborFlow::vtr_GaborFlow(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vtr_GaborFlow::operator=(const ebs_Object& objectA) {
  return operator=(vtr_internal::assignable<vtr_GaborFlow>(objectA, vtr_CID_GaborFlow));
}

vtr_Flow& vtr_GaborFlow::operator=(const vtr_Flow& flowA) {
  operator=(static_cast<const ebs_Object&>(flowA));
  return *this;
}

vtr_GaborFlow& vtr_GaborFlow::operator=(const vtr_GaborFlow& flowA) {
  if (this == &flowA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  gaborParamE = flowA.gaborParamE;
  refGraphE = flowA.refGraphE;
  refDistanceE = flowA.refDistanceE;
  workWidthE = flowA.workWidthE;
  yOffsE = flowA.yOffsE;
  initClusterE = flowA.initClusterE;
  dispIterationsE = flowA.dispIterationsE;
  simThrE = flowA.simThrE;
  confOffsetE = flowA.confOffsetE;
  trackTypeE = flowA.trackTypeE;
  return *this;
}

const ebs_ClassId& vtr_GaborFlow::classId() const { return vtr_classIdOf(vtr_CID_GaborFlow); }

esm_OutStream& vtr_GaborFlow::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kGaborFlowVersion, true);
  vde_internal::writeNestedField(outA, "gabor param =     ", gaborParamE);
  writeField(outA, "ref graph =       ", refGraphE);
  vde_internal::writeNestedField(outA, "ref distance =    ", refDistanceE);
  writeField(outA, "work width =      ", workWidthE);
  writeField(outA, "y offs =          ", yOffsE);
  vde_internal::writeNestedField(outA, "init cluster =    ", initClusterE);
  writeField(outA, "disp iterations = ", dispIterationsE);
  writeField(outA, "sim thr =         ", simThrE);
  writeField(outA, "conf offset =     ", confOffsetE);
  if (isText(outA)) {
    outA.write("track type =      ");
    outA << trackTypeE;
    outA.newLine();
  } else {
    outA.write(static_cast<int32>(trackTypeE));
  }
  return outA;
}

esm_InStream& vtr_GaborFlow::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  int32 version = ebs_version(inA, classId(), kGaborFlowVersion, true);
  bool old = version == 100;
  // The older binary form repeats the version; checked, then ignored.
  if (old && !isText(inA)) ebs_version(inA, classId(), kGaborFlowVersion, true);
  {
    esm_InStream::Nesting nesting(inA);
    readField(inA, "gabor param =", gaborParamE);
  }
  if (isText(inA)) inA.expect("ref graph =");
  // Taken whatever it holds: init refuses an object that is no spatial
  // graph before it would use one.
  refGraphE.read(inA);
  if (old) {
    float value = 0.0f;
    readField(inA, "ref distance =", value);
    refDistanceE.set(0, 1, value);
  } else {
    esm_InStream::Nesting nesting(inA);
    readField(inA, "ref distance =", refDistanceE);
  }
  readField(inA, "work width =", workWidthE);
  readField(inA, "y offs =", yOffsE);
  {
    esm_InStream::Nesting nesting(inA);
    readField(inA, "init cluster =", initClusterE);
  }
  readField(inA, "disp iterations =", dispIterationsE);
  readField(inA, "sim thr =", simThrE);
  readField(inA, "conf offset =", confOffsetE);
  // The track type came with 1.01: any older version, 1.00 or below, has
  // none and the field keeps its value.
  if (version <= 100) return inA;
  if (isText(inA)) {
    inA.expect("track type =");
    inA >> trackTypeE;
  } else {
    // Any stored number is taken: the per-frame fit refuses a type it does
    // not handle.
    int32 type = 0;
    inA.read(type);
    trackTypeE = static_cast<ets_AltType>(type);
  }
  return inA;
}

void vtr_GaborFlow::warp(const eim_ByteImage& imageA) const {
  eim_filterWarp(workImageE, imageA, currentAltE, workWidthE, workWidthE, 2.0f, warpBufferE, true);
  cueImageE.image(workImageE, gaborParamE);
}

void vtr_GaborFlow::init(const eim_Image& imageA, const egp_SpatialGraph& inGraphA) const {
  const eim_ByteImage& frame = byteImageOf(imageA, kInitSig);
  // Parameters the flow cannot work with are refused before anything
  // changes: a missing reference or an empty init cluster leaves nothing
  // to align or a mean over no points (a division by 0), a work width below
  // 1 no work image to take jets from and one above the bound a work image
  // beyond what a face needs. The reference is a public member: a graph's
  // conversion error for another class, not a cast of it to a graph.
  const egp_SpatialGraph* reference =
      vtr_internal::component<egp_SpatialGraph>(refGraphE, egp_classIdOf(egp_CID_SpatialGraph));
  if (reference == nullptr || reference->numberOfNodes() == 0) {
    throw ert_Error("%s:\nreference graph missing", kInitSig);
  }
  if (workWidthE < 1 || workWidthE > kMaxWorkWidth) {
    throw ert_Error("%s:\nwork width %i outside 1 .. %i", kInitSig, workWidthE, kMaxWorkWidth);
  }
  if (initClusterE.size() == 0) throw ert_Error("%s:\ninit cluster is empty", kInitSig);
  // From here the working state changes: a restart that fails on the way
  // (its jets' kernels refused, say) left the new start and transform over
  // the old points and jets, and process ran on them. Until it completes the
  // flow is not initialised.
  initializedE = false;

  egp_SpatialGraph g;
  g = *reference;
  ets_Float3DVec angles = vde_poseVec(inGraphA.principalMat, vde_EULER_CONVENTION_1);
  // Read in convention 1, built in convention 0: the stored models rely on it.
  ets_Float3DMat r = vde_poseMat(ets_Float3DVec(angles.x, angles.y, 0.0f), vde_EULER_CONVENTION_0);
  g.transform(r, g.centerOfGravity(kAllGroups), g, kAllGroups);
  // Any stored distance value scales the graph as it stands (0 draws it to
  // one point, a work image the warp leaves blank), and so does a pair of
  // coincident nodes (a factor of inf or NaN, like an inf value). A missing
  // node gives the distance -1, which would mirror the graph through a
  // negative factor: refused.
  float distance = refDistanceE.distance(g);
  if (distance < 0.0f) {
    throw ert_Error("%s:\nreference nodes %i and %i missing", kInitSig, refDistanceE.id1, refDistanceE.id2);
  }
  g.scale(refDistanceE.value / distance, g.centerOfGravity(kAllGroups), g, kAllGroups);
  ets_Float3DVec c = g.centerOfGravity(kAllGroups);
  int32 half = workWidthE / 2;
  // The stored offset is any int32: the sum in 64 bits (2147483647 + 32
  // overflowed).
  g.translate(ets_Float3DVec(static_cast<float>(half) - c.x,
                             static_cast<float>(static_cast<int64>(yOffsE) + half) - c.y, -c.z),
              kAllGroups);

  startGraphE = inGraphA;
  startAltE = egp_alt2D(inGraphA, g, ets_RIGID_MIRROR);
  currentAltE = startAltE;
  warp(frame);
  pointsE = initClusterE;
  cueImageE.extractCues(pointsE, refJetsE);
  prevJetsE = refJetsE;
  int32 n = pointsE.size();
  // Room for every point now; emptied per frame, the lists keep it.
  foundBeforeE.size(n);
  foundAfterE.size(n);
  foundE.reserve(static_cast<size_t>(n));
  initializedE = true;
}

float vtr_GaborFlow::process(const eim_Image& imageA, egp_SpatialGraph& outGraphA) const {
  const eim_ByteImage& frame = byteImageOf(imageA, kProcessSig);
  if (!initializedE) throw ert_Error("%s:\nflow not initialised", kProcessSig);
  // Every point repeats its displacement step this many times per frame: a
  // stored 2147483647 held one frame for hours. A few steps converge; the
  // count is bounded here, where the loop is, because a read or an
  // assignment after init can change it. Fewer than 1 takes no step.
  if (dispIterationsE > kMaxDispIterations) {
    throw ert_Error("%s:\ndisp iterations %i above %i", kProcessSig, dispIterationsE, kMaxDispIterations);
  }
  // The work width init bounds, bounded again for the same reason: a read
  // or an assignment after init took any width, and every frame was warped
  // into it (8192 cost seconds and 260 MB a frame).
  if (workWidthE < 1 || workWidthE > kMaxWorkWidth) {
    throw ert_Error("%s:\nwork width %i outside 1 .. %i", kProcessSig, workWidthE, kMaxWorkWidth);
  }
  warp(frame);
  int32 n = pointsE.size();
  foundBeforeE.size(0);
  foundAfterE.size(0);
  foundE.assign(static_cast<size_t>(n), 0);
  for (int32 i = 0; i < n; ++i) {
    ets_Float2DVec p = pointsE[i];
    float sim = 0.0f;
    for (int32 k = 0; k < dispIterationsE; ++k) {
      ets_Float2DVec d(0.0f, 0.0f);
      sim = cueImageE.disp(prevJetsE.cue(i), p.x, p.y, d);
      p += d;
    }
    if (sim >= simThrE) {
      foundBeforeE.add(pointsE[i]);
      foundAfterE.add(p);
      foundE[static_cast<size_t>(i)] = 1;
      pointsE[i] = p;
    }
  }
  ets_Float2DAlt t;
  t.setIdentity();
  if (foundBeforeE.size() > 2) t = foundBeforeE.alt(foundAfterE, ets_RIGID);
  for (int32 i = 0; i < n; ++i) {
    if (!foundE[static_cast<size_t>(i)]) pointsE[i] = t * pointsE[i];
  }
  cueImageE.extractCues(pointsE, prevJetsE);
  float sum = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    // The jet just taken at the new position is the image's jet there.
    ets_Float2DVec unused(0.0f, 0.0f);
    sum += refJetsE.cue(i).disp(prevJetsE.cue(i), unused);
  }
  float confidence = sum / static_cast<float>(n);

  ets_Float2DAlt a = pointsE.alt(initClusterE, trackTypeE);
  currentAltE = after(a, currentAltE);
  for (int32 i = 0; i < n; ++i) pointsE[i] = a * pointsE[i];

  ets_Float2DAlt inverse = currentAltE;
  inverse.invert();
  ets_Float2DAlt m = after(inverse, startAltE);
  float mDet = m.mat.det();
  float zz = mDet >= 0.0f ? std::sqrt(mDet) : 0.0f;  // NaN fails the test: 0
  ets_Float3DAlt motion(ets_Float3DVec(m.vec.x, m.vec.y, 0.0f),
                        ets_Float3DMat(m.mat.xx, m.mat.xy, 0.0f, m.mat.yx, m.mat.yy, 0.0f, 0.0f, 0.0f, zz));
  outGraphA = startGraphE;
  outGraphA.map(motion, outGraphA, kAllGroups);
  return confidence + confOffsetE;
}
