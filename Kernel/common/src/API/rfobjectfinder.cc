/*
 * Scans the carrier's main byte image with one feature and hands the detections out one per call.
 * inProcess checks the configuration, saves the incoming object set, builds the integral image and
 * fills parallel arrays of position, activity and mirror value plus an order over them. outProcess
 * walks that order with the cursor nextE and rebuilds the carrier from the saved set for each
 * detection. Both share mutable work members that copying and storing leave out. The stored fields
 * are public and can change between calls, so references are checked again where they are used.
 */
#include "Kernel/common/src/API/rfobjectfinder.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/scan.h"
#include "Kernel/common/src/RectangleFeature/slantdetector.h"
#include "Kernel/common/src/Tensor/float2dalt.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Version written with the stored form; 103 appears as 1.03 in text. A new stored field needs a
// higher number and its own branch in readInPlace, or older streams would be read with the wrong
// layout.
const int32 kFinderVersion = 103;
// Overlap setting handed to both scan variants, so detections merge by the same value with and
// without mirror codes.
const float kOverlap = 0.25f;
const uint32 kNodeBits = 0x80000008u;
const char kListSig[] =
    "ebs_ObjectPtr epi_RFObjectFinder::execute( const ebs_String& commandA, const ebs_ObjectList& objectListA )";
const char kInSig[] = "void epi_RFObjectFinder::inProcess() const";

// The match is exact and case-sensitive. The null test comes first because strcmp needs a real
// string.
bool isSetRange(const ebs_String& commandA) {
  return commandA.cStr() != nullptr && std::strcmp(commandA.cStr(), "set range") == 0;
}

// The border of one side: the truncated product, refused when it is no
// int32 (a non-finite or huge fraction).
int32 borderOf(int32 sizeA, float fractionA) {
  // Truncation means 10 pixels at a fraction of 0.25 give 2, not 3.
  double border = std::trunc(static_cast<double>(static_cast<float>(sizeA) * fractionA));
  // Written as a negated range test so that NaN, which fails each comparison, is refused too.
  // Converting an out-of-range double to int32 would be undefined.
  if (!(border >= 0.0 && border <= 2147483647.0)) {
    throw ert_Error("%s: image border fraction %g gives no usable border", kInSig, static_cast<double>(fractionA));
  }
  return static_cast<int32>(border);
}

}  // namespace

epi_RFObjectFinder::epi_RFObjectFinder() : denseSearchE(false), imageBorderFractionE(0.0f), nextE(0) {}

// Delegates first so that every member has a value before the assignment runs. Work data is not
// taken over, so a copy starts without detections.
epi_RFObjectFinder::epi_RFObjectFinder(const epi_RFObjectFinder& finderA) : epi_RFObjectFinder() {
  operator=(finderA);
}

epi_RFObjectFinder::epi_RFObjectFinder(const ebs_Object& objectA) : epi_RFObjectFinder() { operator=(objectA); }

epi_RFObjectFinder::~epi_RFObjectFinder() {}

const ebs_ClassId& epi_RFObjectFinder::classId() const { return epi_classIdOf(epi_CID_RFObjectFinder); }

// Checks the class of the source, then goes on to the overload that copies the fields. The
// constructor from ebs_Object and the epi_Module overload both come through here.
ebs_Object& epi_RFObjectFinder::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_RFObjectFinder>(objectA, epi_classIdOf(epi_CID_RFObjectFinder)));
}

epi_Module& epi_RFObjectFinder::operator=(const epi_Module& moduleA) {
  // The cast selects the ebs_Object overload; without it this operator would call itself
  // endlessly.
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

epi_RFObjectFinder& epi_RFObjectFinder::operator=(const epi_RFObjectFinder& finderA) {
  if (this == &finderA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerFeatureRef = featureRefE.ptr();
  const ebs_ObjectPtr formerSlantDetectorRef = slantDetectorRefE.ptr();
  epi_Module::operator=(finderA);
  featureRefE = finderA.featureRefE;
  scanParamE = finderA.scanParamE;
  slantDetectorRefE = finderA.slantDetectorRefE;
  mirrorArrE = finderA.mirrorArrE;
  denseSearchE = finderA.denseSearchE;
  imageBorderFractionE = finderA.imageBorderFractionE;
  return *this;
}

void epi_RFObjectFinder::collectivate() {
  if (featureRefE.get() != nullptr) featureRefE.get()->collectivate();
  if (slantDetectorRefE.get() != nullptr) slantDetectorRefE.get()->collectivate();
}

void epi_RFObjectFinder::free() {
  featureRefE.release();
  slantDetectorRefE.release();
  epi_Module::free();
}

bool epi_RFObjectFinder::canExecute(const ebs_String& commandA) const { return isSetRange(commandA); }

// featureRefE can hold an object of any class, so each user fetches it through this check. sigA
// names the calling method in the error text.
const erf_ScanFeature& epi_RFObjectFinder::feature(const char* sigA) const {
  const ebs_Object* object = featureRefE.get();
  if (object == nullptr || !object->isA(erf_classIdOf(erf_CID_ScanFeature))) {
    throw ert_Error("%s:\nfeature ref holds '%s', no scanning feature", sigA,
                    object != nullptr ? object->classId().name : "NULL");
  }
  return static_cast<const erf_ScanFeature&>(*object);
}

// A null result is a valid answer and means that no slant detector is set; an object of another
// class throws.
const erf_SlantDetector* epi_RFObjectFinder::slantDetector(const char* sigA) const {
  const ebs_Object* object = slantDetectorRefE.get();
  if (object == nullptr) return nullptr;
  if (!object->isA(erf_classIdOf(erf_CID_SlantDetector))) {
    throw ert_Error("%s:\nslant detector ref holds '%s', no slant detector", sigA, object->classId().name);
  }
  return static_cast<const erf_SlantDetector*>(object);
}

// All checks, including the one in feature(), run before scanParamE is written, so a refused
// command leaves the range as it was. Equal distances are accepted.
ebs_ObjectPtr epi_RFObjectFinder::execute(const ebs_String& commandA, const ebs_ObjectList& objectListA) {
  if (!isSetRange(commandA)) return epi_Module::execute(commandA, objectListA);
  const ebs_ClassId& floatClass = ebs_basicClassId(ebs_CID_FloatObj);
  if (objectListA.size() != 2 || !objectListA.object(0).isA(floatClass) || !objectListA.object(1).isA(floatClass)) {
    throw ert_Error("%s\nFunction 'set range'\nTwo float arguments needed: (min distance, max distance)", kListSig);
  }
  float minDistance = static_cast<const ebs_FloatObj&>(objectListA.object(0)).value;
  float maxDistance = static_cast<const ebs_FloatObj&>(objectListA.object(1)).value;
  if (minDistance > maxDistance) {
    throw ert_Error("%s\nFunction 'set range'\nmaxRefDistanceL < minRefDistanceL", kListSig);
  }
  float preferred = feature(kListSig).preferredScanParam().minRefDistanceE;
  // The feature's own minimum is the lower limit: with a preferred minimum of 10, the request (4,
  // 40) is stored as 10 and 40.
  scanParamE.minRefDistanceE = minDistance > preferred ? minDistance : preferred;
  scanParamE.maxRefDistanceE = maxDistance;
  return ebs_ObjectPtr();
}

// argPtrA must point to two consecutive floats, minimum then maximum; the length cannot be checked
// here. They are boxed into a list so that both forms of the command share the same checks and
// error texts.
void* epi_RFObjectFinder::execute(const ebs_String& commandA, void* argPtrA) {
  if (!isSetRange(commandA)) return epi_Module::execute(commandA, argPtrA);
  if (argPtrA == nullptr) {
    throw ert_Error("void* epi_RFObjectFinder::execute( const ebs_String& commandA, void* ):\nFunction 'set range' "
                    "needs two floats, got no pointer");
  }
  const float* range = static_cast<const float*>(argPtrA);
  ebs_ObjectList list;
  list.pushBack(ebs_FloatObj(range[0]));
  list.pushBack(ebs_FloatObj(range[1]));
  execute(commandA, list);
  return nullptr;
}

// Const because the work members are mutable. The integral image, the border offset and the saved
// objects stay until the next scan replaces them.
void epi_RFObjectFinder::clearDetections() const {
  posArrE.size(0);
  actArrE.size(0);
  mirrorIdxE.size(0);
  orderE.size(0);
  nextE = 0;
}

void epi_RFObjectFinder::inProcess() const {
  // Comes before the first check, so any refusal below leaves no detections of an earlier image to
  // be handed out.
  clearDetections();
  const erf_ScanFeature& scanFeature = feature(kInSig);
  // Called for its check alone: a wrong class is refused here instead of at the first outProcess,
  // after a full scan.
  slantDetector(kInSig);
  // The feature's reference points become graph nodes by their ids.
  if (scanFeature.refIdArr().size() < scanFeature.refCluster().size()) {
    throw ert_Error("%s:\nfeature has %i reference ids for %i reference points", kInSig, scanFeature.refIdArr().size(),
                    scanFeature.refCluster().size());
  }
  // The negated comparison catches NaN, the second test positive infinity.
  if (!(imageBorderFractionE >= 0.0f) || !std::isfinite(imageBorderFractionE)) {
    throw ert_Error("%s:\nimage border fraction %g is negative or no number", kInSig,
                    static_cast<double>(imageBorderFractionE));
  }
  // Kept because each outProcess starts again from these objects. The image used below is taken
  // from this set as well, not from dcrE.
  savedE = dcrE.objectSet();
  // objectRef throws by itself when the id is not contained; the test below handles an empty
  // reference or another class.
  ebs_ObjectRef& imageRef = savedE.objectRef(static_cast<int32>(epi_MAIN_BYTE_IMAGE));
  const ebs_Object* object = imageRef.get();
  if (object == nullptr || !object->isA(eim_classIdOf(eim_CID_ByteImage))) {
    throw ert_Error("%s:\nmain byte image holds '%s', no byte image", kInSig,
                    object != nullptr ? object->classId().name : "NULL");
  }
  const eim_ByteImage& image = static_cast<const eim_ByteImage&>(*object);
  try {
    if (imageBorderFractionE == 0.0f) {
      erf_integralImage(image, integralE);
      // Has to be reset here, or the offset of an earlier bordered scan would shift the positions
      // of this one.
      borderE = ets_Float2DVec(0, 0);
    } else {
      int32 bx = borderOf(image.width(), imageBorderFractionE);
      int32 by = borderOf(image.height(), imageBorderFractionE);
      // Formed in int64 because twice a border that borderOf accepts can exceed int32. For 100 x
      // 80 pixels and a fraction of 0.25 the result is 150 x 120.
      int64 w = static_cast<int64>(image.width()) + 2 * static_cast<int64>(bx);
      int64 h = static_cast<int64>(image.height()) + 2 * static_cast<int64>(by);
      if (w <= 0 || h <= 0 || w * h > 2147483647) {
        throw ert_Error("%s:\nbordered image of %lld x %lld pixels is empty or too large", kInSig,
                        static_cast<long long>(w), static_cast<long long>(h));
      }
      erf_borderIntegralImage(image, integralE, bx, by);
      borderE = ets_Float2DVec(static_cast<float>(bx), static_cast<float>(by));
    }
    // Without mirror codes mirrorIdxE stays empty from the clearing above, and outProcess then
    // uses 0 as the mirror value.
    if (mirrorArrE.size() == 0) {
      erf_scanImage(integralE, scanFeature, scanParamE, posArrE, actArrE, denseSearchE, kOverlap);
    } else {
      erf_scanImageMirror(integralE, scanFeature, scanParamE, mirrorArrE, posArrE, actArrE, mirrorIdxE, denseSearchE,
                          kOverlap);
    }
    ebs_FloatArr sorted;
    // orderE indexes the arrays, which stay in scan order; position, activity and mirror value of
    // a detection share one index.
    orderE = sorted.sortWithIndex(actArrE, 1);
  } catch (...) {
    // Half a scan hands out nothing.
    clearDetections();
    throw;
  }
  nextE = 0;
}

// Hands out one detection per call. Once they are used up it returns before touching dcrE, which
// then still holds the objects of the previous detection.
void epi_RFObjectFinder::outProcess() const {
  int32 count = posArrE.size();
  if (nextE >= count || nextE >= orderE.size()) return;
  const erf_ScanFeature& scanFeature = feature("void epi_RFObjectFinder::outProcess() const");
  // The cursor moves on after the feature check but before the slant detector check: a refused
  // feature does not use up a detection, a refused slant detector does.
  int32 k = orderE[nextE++];
  if (k < 0 || k >= count || k >= actArrE.size()) return;
  float a = actArrE[k];
  uint32 mirror = mirrorArrE.size() != 0 && k < mirrorIdxE.size() ? static_cast<uint32>(mirrorIdxE[k]) : 0u;
  const ets_Float3DVec& pos = posArrE[k];
  // Back from the bordered frame to image coordinates: window 45 with a border of 25 is 20. Values
  // are negative for windows that begin in the border. The scale needs no change, since the border
  // adds pixels without resizing.
  float x = pos.x - borderE.x;
  float y = pos.y - borderE.y;
  float s = pos.z;

  egp_SpatialGraph graph;
  const ege_Cluster2D& cluster = scanFeature.refCluster();
  const ebs_IntArr& ids = scanFeature.refIdArr();
  // inProcess checked the counts, but the feature may have been replaced since, so the shorter
  // length limits the loop.
  int32 points = cluster.size() < ids.size() ? cluster.size() : ids.size();
  for (int32 i = 0; i < points; ++i) {
    egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
    const ets_Float2DVec& c = cluster[i];
    node.position = ets_Float3DVec(x + s * c.x, y + s * c.y, 0.0f);
    node.id = ids[i];
    node.groupBF.word = kNodeBits;
  }
  float pw = static_cast<float>(scanFeature.patchWidth());
  float ph = static_cast<float>(scanFeature.patchHeight());
  // The box stays upright: the slant turn below is applied to the graph alone.
  ets_FloatRect box(x, y, x + pw * s, y + ph * s);

  const erf_SlantDetector* slant = slantDetector("void epi_RFObjectFinder::outProcess() const");
  if (slant != nullptr) {
    // Truncated window corners; positions outside int32 find no window.
    double wx = std::trunc(static_cast<double>(pos.x));
    double wy = std::trunc(static_cast<double>(pos.y));
    float angle = 0.0f;
    if (wx >= -2147483648.0 && wx <= 2147483647.0 && wy >= -2147483648.0 && wy <= 2147483647.0) {
      // Takes pos, not x and y, because integralE still includes the border. For a position
      // outside int32 the angle stays 0.
      angle = slant->slantActivity(integralE, static_cast<int32>(wx), static_cast<int32>(wy), s, mirror, nullptr);
    }
    // The turn centre is in image coordinates like the graph, and uses the slant detector's patch
    // size: x = 20, scale 1 and width 10 give 25.
    ets_Float2DVec center(x + 0.5f * s * static_cast<float>(slant->patchWidth()),
                          y + 0.5f * s * static_cast<float>(slant->patchHeight()));
    ets_Float2DAlt turn;
    turn.setRotation(angle, center);
    graph.mapXY(turn, 0xFFFFFFFFu);
  }

  // Must precede the set calls, since it replaces the whole object set and would wipe out the new
  // results.
  dcrE.objectSet() = savedE;
  // Maps activity -1 to 0 and 1 to 1, so 0.8 becomes 0.9. An activity of exactly 0 gives 0.5 and
  // is not approved below.
  dcrE.setConfidence((a + 1.0f) * 0.5f);
  static_cast<egp_SpatialGraph&>(dcrE.set(epi_MAIN_SPATIAL_GRAPH, graph.classId())) = graph;
  static_cast<egp_SpatialGraph&>(dcrE.set(epi_TOOLKIT_GRAPH, graph.classId())) = graph;
  static_cast<ets_FloatRect&>(dcrE.set(epi_TOOLKIT_BOUNDING_BOX, box.classId())) = box;
  dcrE.setApproved(a > 0.0f);
}

// The field order is the layout that readInPlace expects. The binary form has no labels, so a
// changed order there would go unnoticed until the values are misread.
esm_OutStream& epi_RFObjectFinder::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kFinderVersion, false);
  if (outA.ioType() != esm_IO_ASCII) {
    featureRefE.write(outA);
    scanParamE.write(outA);
    mirrorArrE.write(outA);
    slantDetectorRefE.write(outA);
    outA.write(denseSearchE);
    outA.write(imageBorderFractionE);
    return outA;
  }
  outA.write("feature ref = ");
  featureRefE.write(outA);
  outA.write("\nscan param = ");
  scanParamE.write(outA);
  outA.write("\nmirror arr = ");
  mirrorArrE.write(outA);
  outA.write("\nslant detector ref = ");
  slantDetectorRefE.write(outA);
  outA.write("\ndense search if no detection = ");
  outA.write(denseSearchE);
  outA.write("\nimage border fraction =        ");
  outA.write(imageBorderFractionE);
  outA.put('\n');
  return outA;
}

esm_InStream& epi_RFObjectFinder::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &epi_RFObjectFinder::readInPlace);
}

// Overwrites the fields as it goes. Those that an older version does not hold keep their present
// value instead of falling back to a default.
esm_InStream& epi_RFObjectFinder::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 version = ebs_version(inA, classId(), kFinderVersion, false);
  if (text) inA.expect("feature ref =");
  featureRefE.read(inA);
  if (text) inA.expect("scan param =");
  scanParamE.read(inA);
  // Version 100 ends after the scan parameters, 101 adds the slant detector, and 102 puts the
  // mirror codes in front of it, which is why 101 needs a branch of its own.
  if (version == 101) {
    if (text) inA.expect("slant detector ref =");
    slantDetectorRefE.read(inA);
  } else if (version >= 102) {
    if (text) inA.expect("mirror arr =");
    mirrorArrE.read(inA);
    if (text) inA.expect("slant detector ref =");
    slantDetectorRefE.read(inA);
  }
  if (version >= 103) {
    if (text) inA.expect("dense search if no detection =");
    inA.read(denseSearchE);
    if (text) inA.expect("image border fraction =");
    inA.read(imageBorderFractionE);
  }
  return inA;
}
