/*
 * Finds face candidates by scanning a gray image with the held scan feature, upright or at a
 * series of slant angles, and gives out a graph of reference points for a candidate. inProcess has
 * init derive scanParamE from the feature and the eye distances, scans through scanAt and leaves
 * the ranked candidates in runE, from which outProcess then emits into dcrE. The derived
 * parameters stay in force while initializedE is set, so code that changes the settings also calls
 * reset.
 */
#include "Kernel/common/src/FaceRecognition/facefinder.h"

#include <cmath>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/RectangleFeature/integralimage.h"
#include "Kernel/common/src/RectangleFeature/scan.h"

using vde_internal::readField;
using vde_internal::writeField;

namespace {

const int32 kFaceFinderVersion = 100;
const char* const kInitSig = "void vfr_FaceFinder::init() const";
const char* const kInSig = "void vfr_FaceFinder::inProcess() const";
const char* const kExecuteSig = "const void* vfr_FaceFinder::execute( const ebs_String& commandA, const void* argPtrA )";
const char* const kListSig =
    "ebs_ObjectPtr vfr_FaceFinder::execute( const ebs_String& commandA, const ebs_ObjectList& objectListA )";

// A border of fractionA of sizeA pixels: the product in float, as the two
// values are, then truncated toward zero (so a fraction just below 0 gives
// no border). A negative or NaN one would border the integral image by
// less than nothing and have no integer (its conversion would overflow),
// one that makes the bordered image larger than an image may be would
// allocate beyond that bound: both are refused.
int32 borderOf(int32 sizeA, float fractionA) {
  // A size of 101 with fraction 0.25 gives 25.25 and so 25 pixels. A size of 100 with -0.005 gives
  // -0.5, which truncates to minus zero and passes the test below as 0.
  const double border = std::trunc(static_cast<double>(static_cast<float>(sizeA) * fractionA));
  // Written as a negation because NaN fails every comparison: a test for border < 0.0 would let it
  // through to the cast.
  if (!(border >= 0.0) || border > static_cast<double>(INT32_MAX / 4)) {
    throw ert_Error("%s:\nborder of %g pixels is out of range", kInSig, border);
  }
  return static_cast<int32>(border);
}

}  // namespace

vfr_FaceFinder::vfr_FaceFinder(const vfr_FaceFinder& finderA) : ert_RefCounted(), epi_Module() { operator=(finderA); }

vfr_FaceFinder::vfr_FaceFinder(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vfr_FaceFinder::operator=(const ebs_Object& objectA) {
  // An object of another class is refused here, before any member changes.
  return operator=(vfr_internal::assignable<vfr_FaceFinder>(objectA, vfr_CID_FaceFinder));
}

epi_Module& vfr_FaceFinder::operator=(const epi_Module& moduleA) {
  // Another kind of module may arrive here, so the call takes the overload that checks the class.
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

vfr_FaceFinder& vfr_FaceFinder::operator=(const vfr_FaceFinder& finderA) {
  if (this == &finderA) return *this;
  // The source may be an object one of these members holds (outer =
  // *outer.member), or a member of one, which assigning that member released
  // while the rest of the source was still to be read: what they hold is
  // kept until the end.
  const ebs_ObjectPtr formerScanFeature = scanFeatureE.ptr();
  epi_Module::operator=(finderA);
  // scanParamE is not among the fields copied below: it belongs to the feature and eye distances
  // it came from, and init has to derive it for the new ones.
  reset();
  scanFeatureE = finderA.scanFeatureE;
  minEyeDistanceE = finderA.minEyeDistanceE;
  maxEyeDistanceE = finderA.maxEyeDistanceE;
  scanImageBorderFractionE = finderA.scanImageBorderFractionE;
  denseScanIfNoDetectionE = finderA.denseScanIfNoDetectionE;
  slantStartAngleDegE = finderA.slantStartAngleDegE;
  slantStepAngleDegE = finderA.slantStepAngleDegE;
  slantStepsE = finderA.slantStepsE;
  return *this;
}

const ebs_ClassId& vfr_FaceFinder::classId() const { return vfr_classIdOf(vfr_CID_FaceFinder); }

esm_OutStream& vfr_FaceFinder::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  ebs_writeVersion(outA, classId(), kFaceFinderVersion, true);
  const bool text = vde_internal::isText(outA);
  // writeNested takes no label, so label and line end are written by hand, and in text form only.
  // readInPlace expects the label under the same condition.
  if (text) outA.write("scan feature =               ");
  outA.writeNested(scanFeatureE);
  if (text) outA.newLine();
  writeField(outA, "min eye distance =           ", minEyeDistanceE);
  writeField(outA, "max eye distance =           ", maxEyeDistanceE);
  writeField(outA, "scan image border fraction = ", scanImageBorderFractionE);
  writeField(outA, "dense scan if no detection = ", denseScanIfNoDetectionE);
  writeField(outA, "slant start angle deg = ", slantStartAngleDegE);
  writeField(outA, "slant step angle deg =  ", slantStepAngleDegE);
  writeField(outA, "slant steps =           ", slantStepsE);
  return outA;
}

// Read into a copy and taken whole: read in place, a refused or cut form
// left the module part and the fields read before the refusal taken.
esm_InStream& vfr_FaceFinder::read(esm_InStream& inA) {
  return epi_readWhole(*this, inA, &vfr_FaceFinder::readInPlace);
}

esm_InStream& vfr_FaceFinder::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  ebs_version(inA, classId(), kFaceFinderVersion, true);
  const bool text = vde_internal::isText(inA);
  if (text) inA.expect("scan feature =");
  {
    // The braces end the nesting before the next field is read, so it covers the scan feature
    // alone.
    esm_InStream::Nesting nesting(inA);
    scanFeatureE.read(inA);
  }
  // The plain values are collected first and taken together once the last one has been read. The
  // module part and the feature are already changed by then, which is why read works on a copy.
  float minEye, maxEye, fraction, start, step;
  bool dense;
  int32 steps;
  readField(inA, "min eye distance =", minEye);
  readField(inA, "max eye distance =", maxEye);
  readField(inA, "scan image border fraction =", fraction);
  readField(inA, "dense scan if no detection =", dense);
  readField(inA, "slant start angle deg =", start);
  readField(inA, "slant step angle deg =", step);
  readField(inA, "slant steps =", steps);
  // The border fraction and the slant count are taken as stored: processing
  // refuses a border it cannot make and a count it cannot scan.
  minEyeDistanceE = minEye;
  maxEyeDistanceE = maxEye;
  scanImageBorderFractionE = fraction;
  denseScanIfNoDetectionE = dense;
  slantStartAngleDegE = start;
  slantStepAngleDegE = step;
  slantStepsE = steps;
  reset();
  return inA;
}

void vfr_FaceFinder::collectivate() {
  if (!scanFeatureE.isNull()) scanFeatureE.get()->collectivate();
}

void vfr_FaceFinder::free() {
  // Only the feature is given up; eye distances, border fraction and slant settings stay. Until
  // another feature is set, feature() throws.
  scanFeatureE = ebs_ObjectRef();
  reset();
  epi_Module::free();
}

const erf_ScanFeature& vfr_FaceFinder::feature() const {
  const erf_ScanFeature* feature =
      vde_internal::heldAs<erf_ScanFeature>(scanFeatureE, erf_classIdOf(erf_CID_ScanFeature));
  // heldAs gives null both for an empty reference and for an object of another class, so one
  // message covers both. It names init whichever method asked.
  if (feature == nullptr) throw ert_Error("%s:\n: Wrong or missing scan feature", kInitSig);
  return *feature;
}

void vfr_FaceFinder::init() const {
  if (initializedE) return;
  initializedE = true;
  scanParamE = feature().preferredScanParam();
  // The feature's preferred minimum is a lower bound: with 30 preferred, a setting of 20 gives 30
  // and one of 50 gives 50. fmax passes over a NaN and returns the other value.
  scanParamE.minRefDistanceE = std::fmax(minEyeDistanceE, scanParamE.minRefDistanceE);
  // The preferred maximum is replaced, not used as a limit. A maximum below the minimum is raised
  // to it, so 50 and 40 scan at 50 alone instead of over an empty range.
  scanParamE.maxRefDistanceE = std::fmax(scanParamE.minRefDistanceE, maxEyeDistanceE);
}

void vfr_FaceFinder::scanAt(const eim_ByteImage& imageA, int32 bxA, int32 byA, ets_Float3DVecArr& posA,
                            ebs_FloatArr& actA) const {
  const erf_ScanFeature& f = feature();
  if (bxA == 0 && byA == 0) {
    erf_integralImage(imageA, intImageE);
  } else {
    // borderOf bounds each border by itself, not the area they make together. Borders of 30000
    // around a 1000 x 1000 image give 61001 squared, about 3.7e9, which an int32 could not hold;
    // hence the count in double.
    const double pixels = (static_cast<double>(imageA.width()) + 2.0 * bxA + 1.0) *
                          (static_cast<double>(imageA.height()) + 2.0 * byA + 1.0);
    if (pixels > static_cast<double>(INT32_MAX) / 4) {
      throw ert_Error("%s:\nborders of %i and %i pixels make the scanned image too large", kInSig, bxA, byA);
    }
    erf_borderIntegralImage(imageA, intImageE, bxA, byA);
  }
  erf_scanImage(intImageE, f, scanParamE, posA, actA, denseScanIfNoDetectionE, 1.0f);
  for (int32 i = 0; i < posA.size(); ++i) {
    // Back to the coordinates of the image without its border: found at 5 with a border of 20, a
    // candidate lies at -15, so positions outside the image are possible. z is a scale, not a
    // place, and stays.
    posA[i].x -= static_cast<float>(bxA);
    posA[i].y -= static_cast<float>(byA);
  }
  erf_mergeDetections(f.patchWidth(), f.patchHeight(), posA, actA, 0.25f);
}

void vfr_FaceFinder::inProcess() const {
  init();
  const erf_ScanFeature& f = feature();
  runE.save(dcrE);
  ebs_ObjectSet saved;
  // image below refers to an object found through this set, so the set stays in scope until the
  // scans are done.
  saved.shareFrom(runE.saved());
  const eim_ByteImage& image = vfr_internal::frameByteImage(saved, kInSig);
  // Taken per axis from the image as it came, not from a turned one: 640 x 480 with fraction 0.25
  // gives borders of 160 and 120 for all angles.
  const int32 borderX = borderOf(image.width(), scanImageBorderFractionE);
  const int32 borderY = borderOf(image.height(), scanImageBorderFractionE);
  // Without slant steps there is one upright scan, with the borders as computed.
  if (slantStepsE <= 0) {
    runE.scanUpright(image, [&](const eim_ByteImage& workA, double, ets_Float3DVecArr& posA, ebs_FloatArr& actA) {
      scanAt(workA, borderX, borderY, posA, actA);
    });
  } else {
    vfr_internal::checkSlantSteps(kInSig, slantStepsE);
    const int64 wi = image.width();
    const int64 hi = image.height();
    runE.scanSlanted(image, slantStartAngleDegE, slantStepAngleDegE, slantStepsE, f.patchWidth(), f.patchHeight(),
                     [&](const eim_ByteImage& workA, double absDegA, ets_Float3DVecArr& posA, ebs_FloatArr& actA) {
                       // What the turned canvas has added on an axis comes
                       // off the border asked for there.
                       const int64 ww = workA.width();
                       const int64 hw = workA.height();
                       int64 bx, by;
                       // Near a quarter turn the image's height lies along the canvas's width, so
                       // the axes change places. For 640 x 480 with borders 160 and 120, a canvas
                       // of 480 x 640 at 90 degrees gets borders 120 and 160.
                       if (absDegA > 45.0 && absDegA < 135.0) {
                         bx = std::max<int64>(0, borderY + hi - ww);
                         by = std::max<int64>(0, borderX + wi - hw);
                       } else {
                         // For the same image on a canvas of 700 x 700 at 30 degrees, x still
                         // needs 160 + 640 - 700 = 100, while y needs 120 + 480 - 700, which is
                         // negative and becomes 0.
                         bx = std::max<int64>(0, borderX + wi - ww);
                         by = std::max<int64>(0, borderY + hi - hw);
                       }
                       scanAt(workA, static_cast<int32>(bx), static_cast<int32>(by), posA, actA);
                     });
    // scanAt merges only within one angle, so a face found at several angles is still listed
    // several times until this step.
    erf_mergeDetectionsExt(f.patchWidth(), f.patchHeight(), runE.posE, runE.actE, runE.angleE, 0.25f);
  }
  // Ranking comes last so that it sees the merged candidates.
  runE.rank();
}

void vfr_FaceFinder::outProcess() const {
  // The candidates stay readable without a feature only while it is held.
  int32 w = 0, h = 0;
  // Asks heldAs instead of feature(), which would throw: without a usable feature the patch size
  // stays 0 x 0.
  const erf_ScanFeature* f = vde_internal::heldAs<erf_ScanFeature>(scanFeatureE, erf_classIdOf(erf_CID_ScanFeature));
  if (f != nullptr) {
    w = f->patchWidth();
    h = f->patchHeight();
  }
  runE.emit(dcrE, w, h, [&](const ets_Float3DVec& posA, egp_SpatialGraph& graphA) {
    // Building a graph does need the feature, so here a missing one is an error.
    const erf_ScanFeature& held = feature();
    const ege_Cluster2D& refs = held.refCluster();
    const ebs_IntArr& ids = held.refIdArr();
    // Surplus ids are ignored, but too few would make ids[j] below read past the end of the array.
    if (ids.size() < refs.size()) {
      throw ert_Error("void vfr_FaceFinder::outProcess() const:\n%i reference ids for %i reference points", ids.size(),
                      refs.size());
    }
    graphA.numberOfNodes(refs.size());
    for (int32 j = 0; j < refs.size(); ++j) {
      egp_SpatialNode& node = graphA.node(j);
      node.id = ids[j];
      node.groupBF = ebs_BitField(0x80000000u | 0x8u);
      // Reference points are offsets in units of the candidate's scale: at (100, 80) with scale
      // 50, a reference point (-0.5, 0) lands at (75, 80).
      node.position = ets_Float3DVec(posA.x + refs[j].x * posA.z, posA.y + refs[j].y * posA.z, 0.0f);
    }
  });
}

ebs_ObjectPtr vfr_FaceFinder::execute(const ebs_String&, const ebs_ObjectList&) {
  throw ert_Error("%s:\nFunction is not implemented", kListSig);
}

bool vfr_FaceFinder::canExecute(const ebs_String& commandA) const {
  // Keep this in step with the branches of execute below: a command added there but not here would
  // be carried out, yet reported as unknown.
  return vfr_internal::isCommand(commandA, "set range") || vfr_internal::isCommand(commandA, "set roll");
}

void* vfr_FaceFinder::execute(const ebs_String& commandA, void* argPtrA) {
  if (vfr_internal::isCommand(commandA, "set range")) {
    const float* v = vfr_internal::floatArgs(argPtrA, "set range", kExecuteSig);
    const float minEye = v[0];
    // A maximum that is not above the minimum becomes the minimum: 60 and 40 are taken as 60 and
    // 60.
    const float maxEye = v[1] > v[0] ? v[1] : v[0];
    // Compared after that adjustment, so sending the same range again causes no reset.
    if (minEye != minEyeDistanceE || maxEye != maxEyeDistanceE) {
      minEyeDistanceE = minEye;
      maxEyeDistanceE = maxEye;
      reset();
    }
    return nullptr;
  }
  if (vfr_internal::isCommand(commandA, "set roll")) {
    const float roll = vfr_internal::floatArgs(argPtrA, "set roll", kExecuteSig)[0];
    if (roll < 0.0f) throw ert_Error("%s:\nroll angle must be positive or zero", kExecuteSig);
    // With a step of zero every slant would have the same angle, and no number of steps could
    // cover a roll range.
    if (slantStepAngleDegE == 0.0f) {
      throw ert_Error("%s:\nmodule is not configured for roll adjustment (slantStepAngleDegE == 0)", kExecuteSig);
    }
    vfr_internal::rollSlant(kExecuteSig, roll, slantStepAngleDegE, slantStartAngleDegE, slantStepsE);
    reset();
    return nullptr;
  }
  // Other commands are left to the base class.
  return epi_Module::execute(commandA, argPtrA);
}
