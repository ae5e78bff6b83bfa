/*
 * Gates a wrapped detector by head pose and handles its stored form. process compares the wrapped
 * detector's offset with the angles of the input graph's principal matrix, then runs it directly,
 * on a mirrored copy, on both or not at all; mirrorNodeIds is applied before and after the
 * mirrored run. The pair list this needs in nodeIdMap comes from idMap, which read calls when the
 * stored map is still an association. Held objects are checked at the point of use, so a wrong one
 * shows up as an error there and not at assignment.
 */
#include "Kernel/common/src/DetectionFramework/localposedetector.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

// Passed by both write and read; the value 100 appears as 1.00 in the text form.
const int32 kPoseDetectorVersion = 100;
// These texts open the error messages, and the tests compare them literally, odd spacing included.
const char* const kProcessSig = "float vde_LocalPoseDetector::process( .... )";
const char* const kOffsetSig = "ets_Float2DVec vde_LocalPoseDetector::offset() const";
const char* const kMirrorSig = "void vde_LocalPoseDetector::mirrorNodeIds( egp_SpatialGraph& graphA ) const";
const char* const kIdMapSig = "ebs_IntArr vde_LocalPoseDetector::idMap( const ebs_IntAssoc& assocA ) const";

// The association's (name, id) pairs in its stored order (names ascending),
// taken from its own text form.
std::vector<std::pair<std::string, int32>> namesAndIds(const ebs_IntAssoc& assocA) {
  esm_OutMemStream out(esm_IO_ASCII);
  assocA.write(out);
  esm_InMemStream in(static_cast<const uint8*>(out.data()), out.size(), esm_IO_ASCII);
  in.expect(assocA.classId().name);
  std::vector<std::pair<std::string, int32>> pairs;
  // Entries come as id, "=", name until the closing "end_of_list".
  while (!in.match("end_of_list")) {
    int32 id = 0;
    in.read(id);
    in.expect("=");
    ebs_String name;
    in >> name;
    // A null cStr becomes "" because a std::string must not be built from a null pointer.
    pairs.emplace_back(name.cStr() != nullptr ? name.cStr() : "", id);
  }
  return pairs;
}

// False for null. The class id and the C++ type must both match, which is what permits the
// static_cast that follows in mirrorNodeIds.
bool isIntArr(const ebs_Object* objectA) {
  return objectA != nullptr && objectA->isA(ebs_basicClassId(ebs_CID_IntArr)) &&
         dynamic_cast<const ebs_IntArr*>(objectA) != nullptr;
}

bool isIntAssoc(const ebs_Object* objectA) {
  return objectA != nullptr && objectA->isA(ebs_basicClassId(ebs_CID_IntAssoc)) &&
         dynamic_cast<const ebs_IntAssoc*>(objectA) != nullptr;
}

}  // namespace

// The reference-count base starts afresh instead of being copied from the source.
vde_LocalPoseDetector::vde_LocalPoseDetector(const vde_LocalPoseDetector& detectorA)
    : ert_RefCounted(), vde_LocalDetector(detectorA) {
  operator=(detectorA);
}

vde_LocalPoseDetector::vde_LocalPoseDetector(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vde_LocalPoseDetector::operator=(const ebs_Object& objectA) {
  return operator=(vde_internal::assignable<vde_LocalPoseDetector>(objectA, vde_CID_LocalPoseDetector));
}

vde_LocalDetector& vde_LocalPoseDetector::operator=(const vde_LocalDetector& detectorA) {
  // The cast selects the ebs_Object overload; without it the call would resolve to this same
  // operator and recurse without end.
  operator=(static_cast<const ebs_Object&>(detectorA));
  return *this;
}

vde_LocalPoseDetector& vde_LocalPoseDetector::operator=(const vde_LocalPoseDetector& detectorA) {
  if (this == &detectorA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerDetector = detector.ptr();
  const ebs_ObjectPtr formerNodeIdMap = nodeIdMap.ptr();
  vde_LocalDetector::operator=(detectorA);
  detector = detectorA.detector;
  nodeIdMap = detectorA.nodeIdMap;
  enforcePanSymmetry = detectorA.enforcePanSymmetry;
  tiltDev = detectorA.tiltDev;
  panDev = detectorA.panDev;
  return *this;
}

const ebs_ClassId& vde_LocalPoseDetector::classId() const { return vde_classIdOf(vde_CID_LocalPoseDetector); }

esm_OutStream& vde_LocalPoseDetector::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kPoseDetectorVersion, true);
  bool text = vde_internal::isText(outA);
  if (text) outA.write("detector =             ");
  outA.writeNested(detector);
  if (text) outA.newLine();
  if (text) outA.write("node id map =          ");
  outA.writeNested(nodeIdMap);
  if (text) outA.newLine();
  writeField(outA, "enforce pan symmetry = ", enforcePanSymmetry);
  writeField(outA, "tilt dev =             ", tiltDev);
  writeField(outA, "pan dev =              ", panDev);
  return outA;
}

// Fields are read in the order write puts them. All values go into locals first and reach the
// members after the last step that can fail, so an error on the way, including one from idMap,
// leaves the fields declared in this class as they were.
esm_InStream& vde_LocalPoseDetector::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kPoseDetectorVersion, true);
  bool text = vde_internal::isText(inA);
  ebs_ObjectRef storedDetector;
  ebs_ObjectRef storedMap;
  if (text) inA.expect("detector =");
  {
    esm_InStream::Nesting nesting(inA);
    storedDetector.read(inA);
  }
  // The wrapped detector and the map are taken whatever their class: the run
  // refuses a wrong detector ("Missing or incorrect detector object") and the
  // mirroring a map that is no pair list ("invalid node id map") before use.
  if (text) inA.expect("node id map =");
  {
    esm_InStream::Nesting nesting(inA);
    storedMap.read(inA);
  }
  bool symmetry = false;
  float tilt = 0;
  float pan = 0;
  readField(inA, "enforce pan symmetry =", symmetry);
  readField(inA, "tilt dev =", tilt);
  readField(inA, "pan dev =", pan);
  // The hand-written association becomes the pair list.
  if (isIntAssoc(storedMap.get())) {
    ebs_IntArr pairs = idMap(static_cast<const ebs_IntAssoc&>(*storedMap.get()));
    storedMap.assign(pairs);
  }
  detector = storedDetector.ptr();
  nodeIdMap = storedMap.ptr();
  enforcePanSymmetry = symmetry;
  tiltDev = tilt;
  panDev = pan;
  return inA;
}

// sigA is the signature of the calling method, so the error names process or offset and not this
// helper.
const vde_LocalDetector& vde_LocalPoseDetector::wrapped(const char* sigA) const {
  const vde_LocalDetector* held =
      vde_internal::heldAs<vde_LocalDetector>(detector, vde_classIdOf(vde_CID_LocalDetector));
  if (held == nullptr) throw ert_Error("%s:\nMissing or incorrect detector object", sigA);
  return *held;
}

ets_Float2DVec vde_LocalPoseDetector::offset() const {
  ets_Float2DVec o = wrapped(kOffsetSig).offset();
  if (enforcePanSymmetry) o.y = 0;
  return o;
}

// Walks the names in ascending order and appends left id, then right id, so partners sit at
// indices 2i and 2i + 1. Names without "Left" and names whose partner is absent add nothing.
ebs_IntArr vde_LocalPoseDetector::idMap(const ebs_IntAssoc& assocA) const {
  ebs_IntArr list;
  for (const auto& entry : namesAndIds(assocA)) {
    const std::string& name = entry.first;
    int32 k = entry.second;
    if (name.find("Left") == std::string::npos) continue;
    if (name.find("####") != std::string::npos) {
      throw ert_Error("%s:\npartial string '####' is used as indentifyer in node registry", kIdMapSig);
    }
    ert_String mirrored(name.c_str());
    // "####" parks the old "Left" so that the second step cannot merge it with the old "Right":
    // "Eye/Left/Right_corner" becomes "Eye/Right/Left_corner". This is why a name already holding
    // the marker is refused above.
    mirrored.substitute("Left", "####").substitute("Right", "Left").substitute("####", "Right");
    int32 mk = 0;
    if (!assocA.findKey(mirrored, mk)) continue;
    bool kListed = list.index(k) < list.size();
    bool mkListed = list.index(mk) < list.size();
    // A pair can come up twice when both names contain "Left", as with "Eye/Left/Right_corner" and
    // "Eye/Right/Left_corner"; the second visit is skipped. A listed id whose partner is not
    // listed means one id belongs to two different pairs.
    if (kListed) {
      if (!mkListed) throw ert_Error("%s:\nid mismatch (%i, %i)", kIdMapSig, k, mk);
      continue;
    }
    list.pushBack(k);
    list.pushBack(mk);
  }
  return list;
}

void vde_LocalPoseDetector::mirrorNodeIds(egp_SpatialGraph& graphA) const {
  // Checked before the graph is touched, so a refused map leaves graphA unchanged.
  if (!isIntArr(nodeIdMap.get())) throw ert_Error("%s:\ninvalid node id map", kMirrorSig);
  const ebs_IntArr& pairs = static_cast<const ebs_IntArr&>(*nodeIdMap.get());
  int32 n = pairs.size();
  for (int32 k = 0; k < graphA.numberOfNodes(); ++k) {
    egp_SpatialNode& node = graphA.node(k);
    int32 p = pairs.index(node.id);
    // p ^ 1 flips between the two places of a pair: with 12,13,14,15 the id 14 at index 2 takes
    // index 3 and becomes 15. Ids not in the list keep their value, as does a last entry without a
    // partner.
    if (p < n && (p ^ 1) < n) node.id = pairs[p ^ 1];
  }
  ets_Float3DVec angles = vde_poseVec(graphA.principalMat, vde_EULER_CONVENTION_0);
  angles.y = -angles.y;
  graphA.principalMat = vde_poseMat(angles, vde_EULER_CONVENTION_0);
}

float vde_LocalPoseDetector::process(const eim_Image& imageA, const egp_SpatialGraph& inGraphA,
                                     egp_SpatialGraph& outGraphA) const {
  const vde_LocalDetector& inner = wrapped(kProcessSig);
  ets_Float3DVec g = vde_poseVec(inGraphA.principalMat, vde_EULER_CONVENTION_0);
  // The wrapped detector's own offset is needed here, since offset() of this class would have its
  // pan set to 0 under symmetry.
  ets_Float2DVec d = inner.offset();
  if (std::fabs(d.x - g.x) > tiltDev) {
    outGraphA = inGraphA;
    return 0;
  }
  // Stays below zero when neither run takes place, which leads to the fallback at the end.
  float best = -FLT_MAX;
  egp_SpatialGraph result;
  if (std::fabs(d.y - g.y) <= panDev) best = inner.process(imageA, inGraphA, result);
  // The mirrored graph has pan -g.y, so its distance from d.y is |d.y + g.y|. With offset pan 30,
  // input pan -28 and panDev 5 the direct distance 58 fails while the mirrored distance 2 passes.
  if (enforcePanSymmetry && std::fabs(d.y + g.y) <= panDev) {
    egp_SpatialGraph mirrored(inGraphA);
    mirrorNodeIds(mirrored);
    // The same graph is input and output here, so a wrapped detector has to cope with that.
    float c = inner.process(imageA, mirrored, mirrored);
    mirrorNodeIds(mirrored);
    if (c > best) {
      result = mirrored;
      best = c;
    }
  }
  // A confidence of exactly 0 still counts as a result. outGraphA is written only after the last
  // read of inGraphA, so both may be the same graph.
  if (best >= 0) {
    outGraphA = result;
    return best;
  }
  outGraphA = inGraphA;
  return 0;
}
