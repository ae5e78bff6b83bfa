#include "Kernel/common/src/LearnedFeature/localtopologylayer.h"

#include <cmath>

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/mirrorid.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

using vlf_internal::writeKeyed;

namespace {

const int32 kLayerVersion = 100;
const int32 kKeyWidth = 21;

const char kInitSig[] = "void vlf_LocalTopologyLayer::initFeatures( bool mirrorPanA, const ebs_IntAssoc& idAssocA )";

// The working entry of idA, created empty when absent.
ebs_ObjectArr& workEntry(ebs_ObjectISet& setA, int64 idA) {
  ebs_ObjectRef& ref = setA.set(idA);
  if (ref.isNull()) ref.assign(ebs_ObjectArr());
  return static_cast<ebs_ObjectArr&>(*ref.get());
}

}  // namespace

bool vlf_usableStageBase(float stageBaseA) { return stageBaseA > 0.0f && stageBaseA < 1.0f; }

vlf_LocalTopologyLayer::vlf_LocalTopologyLayer(const vlf_LocalTopologyLayer& layerA)
    : ert_RefCounted(), ebs_Object(layerA) {
  operator=(layerA);
}

vlf_LocalTopologyLayer::vlf_LocalTopologyLayer(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vlf_LocalTopologyLayer::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_LocalTopologyLayer>(objectA, vlf_CID_LocalTopologyLayer));
}

vlf_LocalTopologyLayer& vlf_LocalTopologyLayer::operator=(const vlf_LocalTopologyLayer& layerA) {
  if (this == &layerA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerTopologyFit = topologyFitE.ptr();
  dropWorkFeatures();
  topologyFitE = layerA.topologyFitE;
  refDistanceE = layerA.refDistanceE;
  scanWidthE = layerA.scanWidthE;
  scanHeightE = layerA.scanHeightE;
  stageBaseE = layerA.stageBaseE;
  maxPanDevE = layerA.maxPanDevE;
  maxTiltDevE = layerA.maxTiltDevE;
  inputStdDevE = layerA.inputStdDevE;
  inputActivityE = layerA.inputActivityE;
  precisionE = layerA.precisionE;
  resetDetectionE = layerA.resetDetectionE;
  replaceDetectionsE = layerA.replaceDetectionsE;
  // Last: the source may be held in the feature set (outer =
  // *outer.featureSetE[k]), whose assignment lets it go; read before it, the
  // floats and flags were taken from a freed layer.
  featureSetE = layerA.featureSetE;
  return *this;
}

bool vlf_LocalTopologyLayer::operator==(const ebs_Object& objectA) const {
  return objectA.isA(vlf_classIdOf(vlf_CID_LocalTopologyLayer));
}

const ebs_ClassId& vlf_LocalTopologyLayer::classId() const { return vlf_classIdOf(vlf_CID_LocalTopologyLayer); }

esm_OutStream& vlf_LocalTopologyLayer::write(esm_OutStream& outA) const {
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kLayerVersion, true);
  const bool text = vlf_internal::isText(outA);
  if (text) {
    outA.write("{\n");
    outA.indent();
  }
  writeKeyed(outA, "topology fit =", kKeyWidth, [&] { topologyFitE.write(outA); });
  writeKeyed(outA, "ref distance =", kKeyWidth, [&] { refDistanceE.write(outA); });
  writeKeyed(outA, "scan width =", kKeyWidth, [&] { outA.write(scanWidthE); });
  writeKeyed(outA, "scan height =", kKeyWidth, [&] { outA.write(scanHeightE); });
  writeKeyed(outA, "feature set =", kKeyWidth, [&] { featureSetE.write(outA); });
  writeKeyed(outA, "stage base =", kKeyWidth, [&] { outA.write(stageBaseE); });
  writeKeyed(outA, "max pan dev =", kKeyWidth, [&] { outA.write(maxPanDevE); });
  writeKeyed(outA, "max tilt dev =", kKeyWidth, [&] { outA.write(maxTiltDevE); });
  writeKeyed(outA, "input std dev =", kKeyWidth, [&] { outA.write(inputStdDevE); });
  writeKeyed(outA, "input activity =", kKeyWidth, [&] { outA.write(inputActivityE); });
  writeKeyed(outA, "precision =", kKeyWidth, [&] { outA.write(precisionE); });
  writeKeyed(outA, "reset detection =", kKeyWidth, [&] { outA.write(resetDetectionE); });
  writeKeyed(outA, "replace detections =", kKeyWidth, [&] { outA.write(replaceDetectionsE); });
  if (text) {
    outA.unindent();
    outA.write("}\n");
  }
  return outA;
}

esm_InStream& vlf_LocalTopologyLayer::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kLayerVersion, true);
  if (vlf_internal::isText(inA)) {
    vlf_internal::readBlock(inA, {{"topology fit", [&] { topologyFitE.read(inA); }},
                                  {"ref distance", [&] { refDistanceE.read(inA); }},
                                  {"scan width", [&] { inA.read(scanWidthE); }},
                                  {"scan height", [&] { inA.read(scanHeightE); }},
                                  {"feature set", [&] { featureSetE.read(inA); }},
                                  {"stage base", [&] { inA.read(stageBaseE); }},
                                  {"max pan dev", [&] { inA.read(maxPanDevE); }},
                                  {"max tilt dev", [&] { inA.read(maxTiltDevE); }},
                                  {"input std dev", [&] { inA.read(inputStdDevE); }},
                                  {"input activity", [&] { inA.read(inputActivityE); }},
                                  {"precision", [&] { inA.read(precisionE); }},
                                  {"reset detection", [&] { inA.read(resetDetectionE); }},
                                  {"replace detections", [&] { inA.read(replaceDetectionsE); }}});
  } else {
    topologyFitE.read(inA);
    refDistanceE.read(inA);
    inA.read(scanWidthE);
    inA.read(scanHeightE);
    featureSetE.read(inA);
    inA.read(stageBaseE);
    inA.read(maxPanDevE);
    inA.read(maxTiltDevE);
    inA.read(inputStdDevE);
    inA.read(inputActivityE);
    inA.read(precisionE);
    inA.read(resetDetectionE);
    inA.read(replaceDetectionsE);
  }
  // Taken as stored, the stage base too: process refuses a base outside
  // (0, 1) before every run, so what is written here always reads back.
  dropWorkFeatures();
  return inA;
}

void vlf_LocalTopologyLayer::dropWorkFeatures() {
  workFeatureSetE.free();
  preparedFirstE.clear();
  preparedE.clear();
}

void vlf_LocalTopologyLayer::initFeatures(bool mirrorPanA, const ebs_IntAssoc& idAssocA) {
  dropWorkFeatures();
  for (int32 i = 0; i < featureSetE.size(); ++i) {
    // Keyed as stored: cut to int32, key 2^32 + 5 would file its features
    // under node 5. A key outside int32 names no node of the association,
    // so it is its own mirror.
    const int64 id = featureSetE.key(i);
    ebs_ObjectArr candidates;
    const ebs_ObjectRef& entry = featureSetE.data[i];
    const ebs_ObjectCollection* list = dynamic_cast<const ebs_ObjectCollection*>(entry.get());
    if (list != nullptr) {
      for (int32 j = 0; j < list->size(); ++j) candidates.grow() = list->objectPtr(j);
    } else {
      candidates.grow() = entry.ptr();
    }
    ebs_ObjectArr& own = workEntry(workFeatureSetE, id);
    for (int32 j = 0; j < candidates.size(); ++j) {
      const ebs_ObjectPtr& element = candidates[j].ptr();
      const vlf_Feature* feature = dynamic_cast<const vlf_Feature*>(element.get());
      if (feature == nullptr) {
        throw ert_Error("%s:\nunhandled feature (%s)", kInitSig,
                        element.isNull() ? "empty element" : element->classId().name);
      }
      own.grow() = element;
      if (mirrorPanA && feature->specs().panE != 0.0f) {
        const int64 mirrored = vlf_internal::isInt32(id) ? vlf_mirrorId(idAssocA, static_cast<int32>(id)) : id;
        ebs_ObjectPtr clone = feature->clone();
        static_cast<vlf_Feature&>(*clone).mirror(0.0f);
        // The entry of the mirrored node may be this node's own: fetched
        // after the clone, as an insertion can move the entries.
        workEntry(workFeatureSetE, mirrored).grow() = clone;
      }
    }
  }
}
