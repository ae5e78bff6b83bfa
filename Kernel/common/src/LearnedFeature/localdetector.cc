/*
 * Copies, stores, loads and looks up the parts of a local detector. Tags, positions and features
 * are parallel lists joined by index alone: tag i, position i and element i of the feature
 * collection describe one scan node, so whatever changes one list must keep the others in step.
 * Reading and assignment clear initializedE, and the next init rebuilds featureTableE, which the
 * run uses. The lookups by tag and of the specification go to the collection itself and need no
 * init.
 */
#include "Kernel/common/src/LearnedFeature/localdetector.h"

#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/stringform_internal.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/LearnedFeature/feature.h"
#include "Kernel/common/src/LearnedFeature/lf_internal.h"
#include "Kernel/common/src/LearnedFeature/specs.h"

using vlf_internal::readField;
using vlf_internal::writeField;

namespace {

// Written with each stored form; read compares the stored number with 100 to decide whether stride
// and dense conf thr are present.
const int32 kLocalDetectorVersion = 101;

const char kFeatureSig[] = "const vlf_Feature& vlf_LocalDetector::feature( const ebs_String& tagA ) const";

// Null when the reference holds an object of another class. A null reference is a separate case,
// which init sorts out with isNull before calling this.
const ebs_ObjectCollection* collectionIn(const ebs_ObjectRef& refA) {
  return dynamic_cast<const ebs_ObjectCollection*>(refA.get());
}

}  // namespace

// The reference count starts fresh instead of being copied. The working members start empty, and
// the assignment leaves initializedE false, so the copy builds its own feature table.
vlf_LocalDetector::vlf_LocalDetector(const vlf_LocalDetector& detectorA)
    : ert_RefCounted(), vde_LocalDetector(detectorA) {
  operator=(detectorA);
}

vlf_LocalDetector::vlf_LocalDetector(const ebs_Object& objectA) { operator=(objectA); }

// The class check hands back a vlf_LocalDetector, which selects the memberwise overload below; a
// wrong class raises before any field changes.
ebs_Object& vlf_LocalDetector::operator=(const ebs_Object& objectA) {
  return operator=(vlf_internal::assignable<vlf_LocalDetector>(objectA, vlf_CID_LocalDetector));
}

// The cast picks the checking overload for ebs_Object. Without it the call would resolve to this
// same function and never end.
vde_LocalDetector& vlf_LocalDetector::operator=(const vde_LocalDetector& detectorA) {
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

vlf_LocalDetector& vlf_LocalDetector::operator=(const vlf_LocalDetector& detectorA) {
  if (this == &detectorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraphE.ptr();
  const ebs_ObjectPtr formerFeatureArr = featureArrE.ptr();
  const ebs_ObjectPtr formerSpecsRef = specsRefE.ptr();
  // The qualified name keeps this call from being virtual; an unqualified one would come back here
  // through the two forwarding overloads without end.
  vde_LocalDetector::operator=(static_cast<const vde_LocalDetector&>(detectorA));
  patchSizeE = detectorA.patchSizeE;
  scanWidthE = detectorA.scanWidthE;
  scanHeightE = detectorA.scanHeightE;
  strideE = detectorA.strideE;
  denseConfThrE = detectorA.denseConfThrE;
  interpolatedWarpingE = detectorA.interpolatedWarpingE;
  warpScaleThresholdE = detectorA.warpScaleThresholdE;
  refGraphE = detectorA.refGraphE;
  scanPosClusterE = detectorA.scanPosClusterE;
  featureArrE = detectorA.featureArrE;
  stageBaseE = detectorA.stageBaseE;
  outlierDistanceE = detectorA.outlierDistanceE;
  scanTagListE = detectorA.scanTagListE;
  resetUndetectedPositionsE = detectorA.resetUndetectedPositionsE;
  keepInputNodesE = detectorA.keepInputNodesE;
  specsRefE = detectorA.specsRefE;
  shapeMapE = detectorA.shapeMapE;
  // The working members are not copied: the results of this detector's last run stay readable, and
  // the old feature table stays until init, made to run again by this flag, replaces it.
  initializedE = false;
  return *this;
}

const ebs_ClassId& vlf_LocalDetector::classId() const { return vlf_classIdOf(vlf_CID_LocalDetector); }

// The order of the fields is the format. In binary no keys are written, so read must take the same
// fields in the same sequence, and a new field needs a new version number and a matching branch
// there.
esm_OutStream& vlf_LocalDetector::write(esm_OutStream& outA) const {
  const bool text = vlf_internal::isText(outA);
  // The text form holds one tag a scan node: tags and positions of unequal
  // counts (as a binary form or a caller may leave them) would read back
  // with tags dropped or empty ones added. Refused before anything is
  // written.
  if (text && scanTagListE.size() != scanPosClusterE.size()) {
    throw ert_Error("%s:\n%i scan tags for %i scan positions cannot be written one a scan node",
                    "esm_OutStream& vlf_LocalDetector::write( esm_OutStream& outA ) const", scanTagListE.size(),
                    scanPosClusterE.size());
  }
  esm_OutStream::Nesting nesting(outA);
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kLocalDetectorVersion, true);
  writeField(outA, "patch size =           ", patchSizeE);
  writeField(outA, "scan width =           ", scanWidthE);
  writeField(outA, "scan height =          ", scanHeightE);
  writeField(outA, "stride =               ", strideE);
  writeField(outA, "dense conf thr =       ", denseConfThrE);
  writeField(outA, "interpolated warping = ", interpolatedWarpingE);
  writeField(outA, "warp scale threshold = ", warpScaleThresholdE);
  writeField(outA, "ref graph =         ", refGraphE);
  if (text) {
    // Tags and positions side by side, one scan node a line. A tag holding a
    // double quote would end early on reading and the line not read back:
    // refused.
    outA.write("scan nodes:");
    outA.newLine();
    for (int32 i = 0; i < scanPosClusterE.size(); ++i) {
      ebs_writeQuotedString(outA, scanTagListE.element(i),
                            "esm_OutStream& vlf_LocalDetector::write( esm_OutStream& outA ) const");
      outA.write(" ");
      scanPosClusterE[i].write(outA);
      outA.newLine();
    }
    outA.write("end_of_nodes");
    outA.newLine();
  } else {
    // Positions only. In binary the order is positions, feature arr, stage base, outlier distance,
    // then tags.
    scanPosClusterE.write(outA);
  }
  writeField(outA, "feature arr =       ", featureArrE);
  writeField(outA, "stage base = ", stageBaseE);
  writeField(outA, "outlier distance =  ", outlierDistanceE);
  // Binary streams keep the tags apart, after the two floats.
  if (!text) scanTagListE.writeBlock(outA);
  writeField(outA, "reset undetected positions = ", resetUndetectedPositionsE);
  writeField(outA, "keep input nodes =           ", keepInputNodesE);
  writeField(outA, "specs =     ", specsRefE);
  writeField(outA, "shape map = ", shapeMapE);
  return outA;
}

esm_InStream& vlf_LocalDetector::read(esm_InStream& inA) {
  esm_InStream::Nesting nesting(inA);
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kLocalDetectorVersion, true);
  const bool text = vlf_internal::isText(inA);
  // Cleared before the first field is taken, so a read that raises halfway also makes the next
  // init rebuild the table.
  initializedE = false;
  readField(inA, "patch size =", patchSizeE);
  readField(inA, "scan width =", scanWidthE);
  readField(inA, "scan height =", scanHeightE);
  // A form of version 100 has neither field; both keep the values the object holds, which are 1
  // and 0.0 in a newly built detector.
  if (version > 100) {
    readField(inA, "stride =", strideE);
    readField(inA, "dense conf thr =", denseConfThrE);
  }
  readField(inA, "interpolated warping =", interpolatedWarpingE);
  readField(inA, "warp scale threshold =", warpScaleThresholdE);
  readField(inA, "ref graph =", refGraphE);
  // Binary has one layout for the nodes; text has two, told apart by their heading. Each branch
  // also reads the features, because the older text block keeps them inside the nodes.
  if (!text) {
    scanPosClusterE.read(inA);
    readField(inA, "feature arr =", featureArrE);
  } else if (inA.match("scan nodes:")) {
    scanPosClusterE.size(0);
    scanTagListE.clear();
    while (!inA.match("end_of_nodes")) {
      // A round that consumes nothing would repeat forever, so the unchanged stream position is
      // turned into a parse error.
      const int64 before = inA.tell();
      ebs_String tag;
      inA >> tag;
      ets_Float2DVec position;
      position.read(inA);
      scanTagListE.append(tag);
      scanPosClusterE.add(position);
      if (inA.tell() == before) inA.parseError("'end_of_nodes' expected");
    }
    readField(inA, "feature arr =", featureArrE);
  } else if (inA.match("scan data:")) {
    // The older block: each node may carry its feature, or a detector that
    // has one under the same tag.
    scanPosClusterE.size(0);
    scanTagListE.clear();
    ebs_ObjectList list;
    while (!inA.match("end_of_data")) {
      const int64 before = inA.tell();
      ebs_String tag;
      inA >> tag;
      ets_Float2DVec position;
      position.read(inA);
      // Appended for every node, with or without a feature, so that the list index stays equal to
      // the tag index. A node without one keeps an empty element, which feature() later reports by
      // its tag.
      ebs_ObjectRef& element = list.append();
      if (inA.match("feature =")) {
        ebs_ObjectRef held;
        vlf_internal::take(inA, held);
        if (const vlf_LocalDetector* detector = dynamic_cast<const vlf_LocalDetector*>(held.get())) {
          // The nested detector is searched for this node's own tag; if it has no such tag or no
          // feature there, feature() raises and the read ends.
          element.assign(detector->feature(tag));
        } else if (!held.isNull()) {
          // Any other object is taken without a class check here; feature() and the run test for
          // vlf_Feature when they use it.
          element.assign(*held.get());
        }
      }
      scanTagListE.append(tag);
      scanPosClusterE.add(position);
      if (inA.tell() == before) inA.parseError("'end_of_data' expected");
    }
    // Stands in for the "feature arr =" field, which this block does not have.
    featureArrE.assign(list);
  }
  readField(inA, "stage base =", stageBaseE);
  readField(inA, "outlier distance =", outlierDistanceE);
  if (!text) scanTagListE.readBlock(inA);
  readField(inA, "reset undetected positions =", resetUndetectedPositionsE);
  readField(inA, "keep input nodes =", keepInputNodesE);
  readField(inA, "specs =", specsRefE);
  readField(inA, "shape map =", shapeMapE);
  initializedE = false;
  return inA;
}

void vlf_LocalDetector::init() const {
  if (initializedE) return;
  // Set before the class is checked: after a refusal the table stays empty
  // until the next read or assignment, and process refuses a table that
  // lacks the scan nodes' features.
  initializedE = true;
  featureTableE.size(0);
  // No collection is not an error here: the table stays empty, and process then refuses with its
  // count of scan nodes against 0 features.
  if (featureArrE.isNull()) return;
  const ebs_ObjectCollection* collection = collectionIn(featureArrE);
  if (collection == nullptr) {
    throw ert_Error("%s:\nfeatureArrE contains wrong object (%s)", "void vlf_LocalDetector::init() const",
                    featureArrE.get()->classId().name);
  }
  // Element i becomes row i, the row the scan uses for node i. The collection may be longer than
  // the node list; process refuses a shorter table.
  for (int32 i = 0; i < collection->size(); ++i) featureTableE.grow() = collection->objectPtr(i);
}

// Goes from tag to index to collection element, with a separate error for an unknown tag, a
// missing collection and a missing or wrong element. With tags a, b, c and a collection of two,
// "c" gives index 2, which is not below 2, so the last error is raised.
const vlf_Feature& vlf_LocalDetector::feature(const ebs_String& tagA) const {
  const int32 i = scanTagListE.index(tagA);
  if (i < 0 || i >= scanTagListE.size()) throw ert_Error("%s:\ncould not find tag '%s'", kFeatureSig, tagA.cStr());
  const ebs_ObjectCollection* collection = collectionIn(featureArrE);
  if (collection == nullptr) throw ert_Error("%s:\nno features specified", kFeatureSig);
  const vlf_Feature* feature =
      i < collection->size() ? dynamic_cast<const vlf_Feature*>(collection->objectPtr(i).get()) : nullptr;
  if (feature == nullptr) throw ert_Error("%s:\nno feature for tag '%s' available", kFeatureSig, tagA.cStr());
  return *feature;
}

// An object of another class in specsRefE is passed over silently in favour of the first feature.
// Only element 0 is asked: if it is no vlf_Feature this raises, even when later elements are.
const vlf_Specs& vlf_LocalDetector::specs() const {
  if (const vlf_Specs* own = dynamic_cast<const vlf_Specs*>(specsRefE.get())) return *own;
  const ebs_ObjectCollection* collection = collectionIn(featureArrE);
  if (collection != nullptr && collection->size() > 0) {
    if (const vlf_Feature* first = dynamic_cast<const vlf_Feature*>(collection->objectPtr(0).get())) {
      return first->specs();
    }
  }
  throw ert_Error("%s:\ndetector has no features", "const vlf_Specs& vlf_LocalDetector::specs() const");
}

// Tilt goes to x and pan to y, the same order in which process passes them to the output graph's
// pose. Raises when specs() finds no specification.
ets_Float2DVec vlf_LocalDetector::offset() const {
  const vlf_Specs& s = specs();
  return ets_Float2DVec(s.tiltE, s.panE);
}
