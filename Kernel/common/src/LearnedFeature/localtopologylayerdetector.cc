#include "Kernel/common/src/LearnedFeature/localtopologylayerdetector.h"

#include <cmath>

#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"
#include "Kernel/common/src/Topology/detection.h"
#include "Kernel/common/src/Topology/topology.h"

using vlf_internal::writeKeyed;

namespace {

const int32 kDetectorVersion = 100;
const int32 kKeyWidth = 19;

const char kProcessSig[] =
    "float vlf_LocalTopologyLayerDetector::process( const eim_ByteImage& imageA, const egp_SpatialGraph& inGraphA, "
    "egp_SpatialGraph& outGraphA ) const";
const char kInitSig[] = "void vlf_LocalTopologyLayerDetector::initFeatures()";

// Layer iA of the array, or null for an empty or foreign element.
const vlf_LocalTopologyLayer* layerAt(const ebs_ObjectArr& arrA, int32 iA) {
  return dynamic_cast<const vlf_LocalTopologyLayer*>(arrA[iA].get());
}

}  // namespace

vlf_LocalTopologyLayerDetector::vlf_LocalTopologyLayerDetector(const vlf_LocalTopologyLayerDetector& detectorA)
    : ert_RefCounted(), vde_LocalDetector(detectorA) {
  operator=(detectorA);
}

vlf_LocalTopologyLayerDetector::vlf_LocalTopologyLayerDetector(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_LocalTopologyLayerDetector::operator=(const ebs_Object& objectA) {
  return operator=(
      vlf_internal::assignable<vlf_LocalTopologyLayerDetector>(objectA, vlf_CID_LocalTopologyLayerDetector));
}

vde_LocalDetector& vlf_LocalTopologyLayerDetector::operator=(const vde_LocalDetector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

vlf_LocalTopologyLayerDetector& vlf_LocalTopologyLayerDetector::operator=(
    const vlf_LocalTopologyLayerDetector& detectorA) {
  if (this == &detectorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerTopology = topologyE.ptr();
  const ebs_ObjectPtr formerIdAssoc = idAssocE.ptr();
  vde_LocalDetector::operator=(static_cast<const vde_LocalDetector&>(detectorA));
  topologyE = detectorA.topologyE;
  idAssocE = detectorA.idAssocE;
  mirrorPanE = detectorA.mirrorPanE;
  layerArrE = detectorA.layerArrE;
  // Like a read, a copy ends prepared or raises: a detector without an
  // association raises here, after its fields were copied.
  initFeatures();
  return *this;
}

const ebs_ClassId& vlf_LocalTopologyLayerDetector::classId() const {
  return vlf_classIdOf(vlf_CID_LocalTopologyLayerDetector);
}

esm_OutStream& vlf_LocalTopologyLayerDetector::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kDetectorVersion, true);
  const bool text = vlf_internal::isText(outA);
  if (text) {
    outA.write("{\n");
    outA.indent();
  }
  writeKeyed(outA, "topology =", kKeyWidth, [&] { topologyE.write(outA); });
  writeKeyed(outA, "id assoc =", kKeyWidth, [&] { idAssocE.write(outA); });
  writeKeyed(outA, "mirror pan =", kKeyWidth, [&] { outA.write(mirrorPanE); });
  writeKeyed(outA, "layer arr =", kKeyWidth, [&] { layerArrE.write(outA); });
  if (text) {
    outA.unindent();
    outA.write("}\n");
  }
  return outA;
}

esm_InStream& vlf_LocalTopologyLayerDetector::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kDetectorVersion, true);
  // Read aside and taken whole once its layers are set up: a refused or cut
  // form left the detector holding what it read before the refusal (layers
  // set up against a foreign association, fields it then wrote and could
  // not read back). A key the text block leaves out keeps this detector's
  // value, as it did when the fields were read in place; its layers are then
  // set up as a copy, so that a refusal leaves this detector's own alone.
  vlf_LocalTopologyLayerDetector stored;
  bool topologyRead = true, assocRead = true, mirrorRead = true, layersRead = true;
  if (vlf_internal::isText(inA)) {
    topologyRead = assocRead = mirrorRead = layersRead = false;
    vlf_internal::readBlock(inA, {{"topology", [&] {
                                    stored.topologyE.read(inA);
                                    topologyRead = true;
                                  }},
                                  {"id assoc", [&] {
                                    stored.idAssocE.read(inA);
                                    assocRead = true;
                                  }},
                                  {"mirror pan", [&] {
                                    inA.read(stored.mirrorPanE);
                                    mirrorRead = true;
                                  }},
                                  {"layer arr", [&] {
                                    stored.layerArrE.read(inA);
                                    layersRead = true;
                                  }}});
  } else {
    stored.topologyE.read(inA);
    stored.idAssocE.read(inA);
    inA.read(stored.mirrorPanE);
    stored.layerArrE.read(inA);
  }
  if (!topologyRead) stored.topologyE = topologyE.ptr();
  if (!assocRead) stored.idAssocE = idAssocE.ptr();
  if (!mirrorRead) stored.mirrorPanE = mirrorPanE;
  if (!layersRead) stored.layerArrE = layerArrE;
  stored.initFeatures();
  topologyE = stored.topologyE.ptr();
  idAssocE = stored.idAssocE.ptr();
  mirrorPanE = stored.mirrorPanE;
  // The layers are handed over, not copied (a landmarker's are megabytes).
  const int32 layers = stored.layerArrE.size();
  for (int32 i = layers; i < layerArrE.size(); ++i) layerArrE[i].release();
  layerArrE.size(layers);
  for (int32 i = 0; i < layers; ++i) layerArrE[i] = stored.layerArrE[i].ptr();
  return inA;
}

void vlf_LocalTopologyLayerDetector::initFeatures() {
  const ebs_IntAssoc* assoc = dynamic_cast<const ebs_IntAssoc*>(idAssocE.get());
  if (assoc == nullptr) throw ert_Error("%s:\nmissing or incorrect idAssocE", kInitSig);
  // Every element is checked before any layer changes.
  for (int32 i = 0; i < layerArrE.size(); ++i) {
    if (layerAt(layerArrE, i) == nullptr) {
      throw ert_Error("%s:\nelement %i of layerArrE is %s", kInitSig, i,
                      layerArrE[i].isNull() ? "empty" : "not a vlf_LocalTopologyLayer");
    }
  }
  for (int32 i = 0; i < layerArrE.size(); ++i) {
    static_cast<vlf_LocalTopologyLayer&>(*layerArrE[i].get()).initFeatures(mirrorPanE, *assoc);
  }
}

float vlf_LocalTopologyLayerDetector::process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                              egp_SpatialGraph& outGraphA) const {
  const vtp_Topology* topology = dynamic_cast<const vtp_Topology*>(topologyE.get());
  if (topology == nullptr) throw ert_Error("%s:\nmissing or incorrect topologyE", kProcessSig);
  for (int32 i = 0; i < layerArrE.size(); ++i) {
    if (layerAt(layerArrE, i) == nullptr) {
      throw ert_Error("%s:\nelement %i of layerArrE is not a vlf_LocalTopologyLayer", kProcessSig, i);
    }
  }
  vtp_Detection detection;
  detection.init(topology->idArrE);
  egp_SpatialGraph graph(inGraphA);
  // The layers read a gray image: a byte image as it is, any other kind
  // converted once for all layers.
  eim_ByteImage converted;
  const bool gray = imageA.imageType() == eim_BYTE_IMAGE;
  if (!gray && layerArrE.size() > 0) converted = imageA;
  const eim_ByteImage& image = gray ? static_cast<const eim_ByteImage&>(imageA) : converted;
  float score = 0.0f;
  for (int32 i = 0; i < layerArrE.size(); ++i) {
    score += layerAt(layerArrE, i)->process(image, *topology, graph, detection);
  }
  // Stored prior statistics or thresholds at the ends of the float range (an
  // input std dev whose square overflows, an input activity that is no
  // number, a stage threshold of minus infinity) make the weights and the
  // fit non-finite: a confidence and nodes no caller can use, refused
  // before the output graph is touched.
  if (!std::isfinite(score)) {
    throw ert_Error("%s:\nthe layers' weights sum to %g", kProcessSig, static_cast<double>(score));
  }
  for (int32 i = 0; i < graph.numberOfNodes(); ++i) {
    const ets_Float3DVec& p = graph.node(i).position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
      throw ert_Error("%s:\nnode %i is placed at a non-finite position", kProcessSig, i);
    }
  }
  ets_Float3DMat m = graph.principalMat;
  const float length = std::sqrt(m.xx * m.xx + m.xy * m.xy + m.xz * m.xz);
  const bool rowFinite = std::isfinite(m.xx) && std::isfinite(m.xy) && std::isfinite(m.xz);
  const bool rowZero = m.xx == 0.0f && m.xy == 0.0f && m.xz == 0.0f;
  if (rowFinite && !rowZero && !(length > 0.0f && std::isfinite(length))) {
    // A finite row whose float squares overflow (elements past 1.8e19: the
    // length is infinite and the pose became zero) or underflow (below
    // 1e-23: the length is 0 and the pose stayed unscaled) is measured and
    // divided in double; every other pose keeps its float bits.
    const double lengthWide = std::sqrt(static_cast<double>(m.xx) * m.xx + static_cast<double>(m.xy) * m.xy +
                                        static_cast<double>(m.xz) * m.xz);
    for (float* e : {&m.xx, &m.xy, &m.xz, &m.yx, &m.yy, &m.yz, &m.zx, &m.zy, &m.zz}) {
      *e = static_cast<float>(static_cast<double>(*e) / lengthWide);
    }
  } else if (length > 0.0f) {
    const float scale = 1.0f / length;
    m.xx *= scale, m.xy *= scale, m.xz *= scale;
    m.yx *= scale, m.yy *= scale, m.yz *= scale;
    m.zx *= scale, m.zy *= scale, m.zz *= scale;
  }
  // A finite pose whose other rows are far longer than its first (a first
  // row of 1e-3 beside elements of 1e38) has no normalised form in float:
  // the output pose came out infinite. Refused before the output is touched.
  const ets_Float3DMat& before = graph.principalMat;
  bool finiteBefore = true, finiteAfter = true;
  for (float e : {before.xx, before.xy, before.xz, before.yx, before.yy, before.yz, before.zx, before.zy, before.zz}) {
    finiteBefore = finiteBefore && std::isfinite(e);
  }
  for (float e : {m.xx, m.xy, m.xz, m.yx, m.yy, m.yz, m.zx, m.zy, m.zz}) finiteAfter = finiteAfter && std::isfinite(e);
  if (finiteBefore && !finiteAfter) {
    throw ert_Error("%s:\nthe pose divided by the length of its first row passes the float range", kProcessSig);
  }
  graph.principalMat = m;
  outGraphA = graph;
  return score;
}
