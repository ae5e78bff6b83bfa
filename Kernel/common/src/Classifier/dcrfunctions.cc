/*
 * Turns a data carrier into what a classifier consumes: an image with its graph, a set of named
 * numbers, and a feature vector picked from such a set. vcl_getAllAttributes fills the set through
 * vcl_setFloatAttribute, and vcl_attrVec reads a set against a list of selection elements.
 * vcl_internal::moduleImageGraph adds a class check to vcl_getImageGraph, so that its callers can
 * cast the results. Nothing is kept between calls, and input that cannot be used raises an
 * ert_Error that begins with a function signature.
 */
#include "Kernel/common/src/Classifier/dcrfunctions.h"

#include <cmath>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Classifier/vcl_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Operator/scriptsclop.h"
#include "Kernel/common/src/Tensor/scalarmap.h"
#include "Kernel/common/src/VisualCue/precue.h"

namespace {

// vcl_getAllAttributes writes these same names as literals of its own, so a name added or changed
// here has to be changed there too, along with the count 9 in vcl_attributeNames.
const char* const kAttributeNames[9] = {"tilt",    "pan",     "roll",    "eye-dist", "light-x",
                                        "light-y", "light-z", "light-a", "age"};

const char* const kAttrVecSig =
    "ets_FloatVec vcl_attrVec( const ebs_ObjectSSet& attrSetA, const ebs_ObjectCollection& selectionA )";

bool isA(const ebs_Object& objectA, int32 basicIdA) { return objectA.isA(ebs_basicClassId(basicIdA)); }

// The element under keyA when it holds an object; null otherwise.
const ebs_Object* entry(const ebs_ObjectSSet& setA, const char* keyA) {
  // A key that is absent gives a negative position. An entry that exists but holds no object also
  // ends as null, so callers treat both as missing.
  const int32 p = setA.index(ebs_String(keyA));
  if (p < 0 || p >= setA.size()) return nullptr;
  return setA[p].get();
}

}  // namespace

void vcl_getImageGraph(epi_CommonDCR& dcrA, ebs_ObjectPtr& imagePtrA, ebs_ObjectPtr& graphPtrA,
                       bool colorImagePreferredA) {
  // Both entries must hold an object. A grey image without a graph falls through to the pre-cue
  // below, and its image is then not used.
  if (dcrA.heldObject(epi_MAIN_BYTE_IMAGE) != nullptr && dcrA.heldObject(epi_MAIN_SPATIAL_GRAPH) != nullptr) {
    const ebs_ObjectPtr& grey = dcrA.set(epi_MAIN_BYTE_IMAGE).ptr();
    if (colorImagePreferredA && dcrA.heldObject(epi_MAIN_UV_IMAGE) != nullptr) {
      ebs_ObjectPtr colour;
      colour.create(eim_classIdOf(eim_CID_SegmLCByteImage));
      // The planes are shared with the carrier, not copied.
      static_cast<eim_SegmLCByteImage&>(*colour).imagePtr(grey, dcrA.set(epi_MAIN_UV_IMAGE).ptr());
      imagePtrA = colour;
    } else {
      imagePtrA = grey;
    }
    graphPtrA = dcrA.set(epi_MAIN_SPATIAL_GRAPH).ptr();
    return;
  }
  if (const ebs_Object* stored = dcrA.heldObject(epi_PRE_CUE)) {
    const evc_PreCue& preCue = dcrA.preCue(epi_PRE_CUE);
    (void)stored;
    // Image and graph are built in local pointers and handed over only once both are filled, so an
    // error raised by the pre-cue on the way leaves the caller's pointers as they were.
    ebs_ObjectPtr image;
    if (colorImagePreferredA && preCue.hasUVByteImage()) {
      image.create(eim_classIdOf(eim_CID_SegmLCByteImage));
      preCue.getSegmLCByteImage(static_cast<eim_SegmLCByteImage&>(*image));
    } else {
      image.create(eim_classIdOf(eim_CID_ByteImage));
      preCue.getByteImage(static_cast<eim_ByteImage&>(*image));
    }
    ebs_ObjectPtr graph;
    graph.create(egp_classIdOf(egp_CID_SpatialGraph));
    preCue.getGraph(static_cast<egp_SpatialGraph&>(*graph));
    imagePtrA = image;
    graphPtrA = graph;
    return;
  }
  throw ert_Error(
      "%s:\nData carrier does not contain the required input data for this module.\nExpected is either an "
      "Image+Graph from preceding Landmarker Module or a Pretemplate.\n",
      "void vcl_getImageGraph( epi_CommonDCR& dcrA, ebs_ObjectPtr& imagePtrA, ebs_ObjectPtr& graphPtrA, bool "
      "colorImagePreferredA )");
}

void vcl_internal::moduleImageGraph(epi_CommonDCR& dcrA, ebs_ObjectPtr& imagePtrA, ebs_ObjectPtr& graphPtrA,
                                    bool colorA, const char* signatureA) {
  vcl_getImageGraph(dcrA, imagePtrA, graphPtrA, colorA);
  // A carrier entry can hold an object of another class, so both are checked before anyone casts
  // them. The image is tested against the base class eim_Image, which lets the grey and the colour
  // form through alike.
  if (!imagePtrA->isA(eim_classIdOf(eim_CID_Image)) || !graphPtrA->isA(egp_classIdOf(egp_CID_SpatialGraph))) {
    throw ert_Error("%s:\nimage or graph in dcr of wrong class (%s, %s)", signatureA, imagePtrA->classId().name,
                    graphPtrA->classId().name);
  }
}

void vcl_getAllAttributes(const epi_CommonDCR& dcrA, ebs_ObjectSSet& outSetA) {
  // outSetA may be the carrier's own free attributes: emptied first, they
  // were lost before they were copied back. Such a set is read from a copy.
  ebs_ObjectSSet ownAttributes;
  const ebs_Object* more = dcrA.heldObject(epi_ATTRIBUTES);
  if (more == &outSetA) {
    ownAttributes = outSetA;
    more = &ownAttributes;
  }
  // Entries from an earlier call must not survive: a carrier without any attributes gives an empty
  // set. From here on an error leaves the set partly filled, for example with the pose angles but
  // without the light.
  outSetA.free();
  if (dcrA.heldObject(epi_MAIN_SPATIAL_GRAPH) != nullptr) {
    const egp_SpatialGraph& g = dcrA.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    // The angles are derived from the graph's matrix; x, y and z become tilt, pan and roll in that
    // order.
    const ets_Float3DVec pose = vde_poseVec(g.principalMat, vde_EULER_CONVENTION_0);
    vcl_setFloatAttribute(outSetA, "tilt", pose.x);
    vcl_setFloatAttribute(outSetA, "pan", pose.y);
    vcl_setFloatAttribute(outSetA, "roll", pose.z);
    int32 node0 = -1;
    int32 node1 = -1;
    // The eyes are found by node id, not by position in the graph, and the first node wins when an
    // id occurs twice. If id 0 or id 1 is absent, as in a graph with ids 2 and 3, no "eye-dist" is
    // written.
    for (int32 i = 0; i < g.numberOfNodes(); ++i) {
      if (g.node(i).id == 0 && node0 < 0) node0 = i;
      if (g.node(i).id == 1 && node1 < 0) node1 = i;
    }
    if (node0 >= 0 && node1 >= 0) {
      const ets_Float3DVec& a = g.node(node0).position;
      const ets_Float3DVec& b = g.node(node1).position;
      // The differences are taken in double so that they cannot overflow before the range check.
      // For x of 3e38 and -3e38 the distance is 6e38, finite here but infinite as a float, and the
      // message can still show it.
      const double dx = static_cast<double>(a.x) - b.x;
      const double dy = static_cast<double>(a.y) - b.y;
      const double dz = static_cast<double>(a.z) - b.z;
      const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Finite eyes further apart than the float range (3e38 and -3e38)
      // rounded to an infinite distance: refused, as a boxed double beyond
      // float is.
      if (!std::isinf(distance) && std::isinf(static_cast<float>(distance))) {
        throw ert_Error("%s:\neye distance %g beyond the float range",
                        "void vcl_getAllAttributes( const epi_CommonDCR& dcrA, ebs_ObjectSSet& outSetA )", distance);
      }
      vcl_setFloatAttribute(outSetA, "eye-dist", static_cast<float>(distance));
    }
  }
  if (const ebs_Object* light = dcrA.heldObject(epi_LIGHT_INFO)) {
    const ets_FloatVec v(*light);
    // Four components are needed; further ones are ignored, so a vector of five is accepted and
    // one of three is refused.
    if (v.size() < 4) {
      throw ert_Error("%s:\ninvalid light vector",
                      "void vcl_getAllAttributes( const epi_CommonDCR& dcrA, ebs_ObjectSSet& outSetA )");
    }
    vcl_setFloatAttribute(outSetA, "light-x", v[0]);
    vcl_setFloatAttribute(outSetA, "light-y", v[1]);
    vcl_setFloatAttribute(outSetA, "light-z", v[2]);
    vcl_setFloatAttribute(outSetA, "light-a", v[3]);
  }
  if (const ebs_Object* age = dcrA.heldObject(epi_AGE)) vcl_setFloatAttribute(outSetA, "age", vcl_toFloat(*age));
  if (more != nullptr) {
    // The free attributes come last and so override the values computed above: an age of 33.3 in
    // the carrier gives way to a free "age" of 70. An attributes entry that is not a keyed set is
    // passed over without an error.
    if (isA(*more, ebs_CID_ObjectSSet)) {
      const ebs_ObjectSSet& attributes = static_cast<const ebs_ObjectSSet&>(*more);
      for (int32 i = 0; i < attributes.size(); ++i) {
        if (attributes[i].isNull()) continue;
        outSetA.set(attributes.key(i), *attributes[i].get());
      }
    }
  }
}

ets_FloatVec vcl_attrVec(const ebs_ObjectSSet& attrSetA, const ebs_ObjectCollection& selectionA) {
  const int32 n = selectionA.size();
  ets_FloatVec result;
  result.size(n);
  for (int32 i = 0; i < n; ++i) result[i] = 0.0f;
  for (int32 i = 0; i < n; ++i) {
    // The class is checked before the cast below, and the message gives the element's index so
    // that the faulty entry in a long selection can be found.
    if (!selectionA.classId(i).isA(ebs_basicClassId(ebs_CID_ObjectSSet))) {
      throw ert_Error("%s:\nselection '%i' must be ebs_ObjectSSet", kAttrVecSig, i);
    }
    const ebs_ObjectSSet& s = static_cast<const ebs_ObjectSSet&>(selectionA.object(i));
    const ebs_String& name = s.toString(ebs_String("type"));
    // An attribute whose entry holds no object counts as missing and goes on to the default.
    if (entry(attrSetA, name.cStr()) != nullptr) {
      const float value = attrSetA.toFloat(name);
      const ebs_Object* m = entry(s, "map");
      // "map" may be a ready scalar operator or a string that is compiled as a script on each
      // call. An attribute of 3 with the script "x*2+1" gives 7; without a map it stays 3.
      if (m == nullptr) {
        result[i] = value;
      } else if (m->isA(ets_classIdOf(ets_CID_ScalarOperator))) {
        result[i] = static_cast<const ets_ScalarOperator&>(*m).map(value);
      } else if (isA(*m, ebs_CID_StringObj)) {
        const vop_ScriptSclOp script(*m);
        result[i] = script.map(value);
      } else {
        throw ert_Error("%s:\nSelection '%i' (%s): 'map' contains invalid operator (%s)", kAttrVecSig, i, name.cStr(),
                        m->classId().name);
      }
    } else if (entry(s, "default") != nullptr) {
      // The default is the finished component and does not pass through "map": a default of 30
      // beside the script "x*2+1" stays 30.
      result[i] = s.toFloat(ebs_String("default"));
    } else {
      throw ert_Error(
          "%s:\nSelection '%i': Required attribute '%s' not found.\nThere is pobably a missing module in the "
          "preceding pipeline.\n",
          kAttrVecSig, i, name.cStr());
    }
  }
  return result;
}

namespace {

// A finite double beyond the float range (an age of 1e300) rounded to an
// infinity: such a value is not converted, like the keyed sets' readers.
bool doubleFitsFloat(const ebs_Object& objectA) {
  const double value = static_cast<const ebs_DoubleObj&>(objectA).value;
  // Only a finite value that turns infinite as a float fails. 1e300 does; a double that is already
  // infinite passes, and so does a NaN.
  return !std::isinf(static_cast<float>(value)) || std::isinf(value);
}

}  // namespace

float vcl_toFloat(const ebs_Object& objectA) {
  if (isA(objectA, ebs_CID_FloatObj)) return static_cast<const ebs_FloatObj&>(objectA).value;
  // A double outside the float range fails this condition and, matching none of the later classes,
  // ends in the error below.
  if (isA(objectA, ebs_CID_DoubleObj) && doubleFitsFloat(objectA)) {
    return static_cast<float>(static_cast<const ebs_DoubleObj&>(objectA).value);
  }
  if (isA(objectA, ebs_CID_IntObj)) return static_cast<float>(static_cast<const ebs_IntObj&>(objectA).value);
  // Large integers are rounded without an error: 16777217 becomes 16777216.
  if (isA(objectA, ebs_CID_Int64Obj)) return static_cast<float>(static_cast<const ebs_Int64Obj&>(objectA).value);
  throw ert_Error("%s:\nunhandled object '%s'\n", "float vcl_toFloat( const ebs_Object& objectA )",
                  objectA.classId().name);
}

// This has to accept exactly what vcl_toFloat converts; a class added to one belongs in the other,
// or a caller that asks first would still meet the error.
bool vcl_isFloatConvertible(const ebs_Object& objectA) {
  return isA(objectA, ebs_CID_FloatObj) || (isA(objectA, ebs_CID_DoubleObj) && doubleFitsFloat(objectA)) ||
         isA(objectA, ebs_CID_IntObj) || isA(objectA, ebs_CID_Int64Obj);
}

ebs_StringArr vcl_attributeNames() {
  ebs_StringArr names;
  names.size(9);
  for (int32 i = 0; i < 9; ++i) names[i] = kAttributeNames[i];
  return names;
}

void vcl_setFloatAttribute(ebs_ObjectSSet& setA, const ebs_String& keyA, float valueA) {
  // The entry is requested as an ebs_FloatObj first, so an int stored under the same key is
  // replaced by a float object and not assigned to.
  setA.set(keyA, ebs_basicClassId(ebs_CID_FloatObj)) = ebs_FloatObj(valueA);
}
