/*
 * Turns windows found by a caller's scan function into ranked results in a carrier, with the
 * command parsing, type checks and overlap suppression around that. A FinderRun passes data
 * through parallel arrays: save keeps the frame's entries, scanUpright or scanSlanted fills
 * positions, activities and angles, rank sorts indices over them, and each emit call writes one
 * candidate. That order matters, since emit reads what the earlier calls left behind. Detections
 * held as vde_DetInfo take another path: suppressOverlaps thins the list, placedGraph fits a graph
 * to one entry and emitDetection writes it. The free functions keep no state between calls.
 */
#include "Kernel/common/src/FaceRecognition/finder_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/API/module.h"
#include "Kernel/common/src/VisualCue/visualcuelib.h"
#include "Kernel/common/src/Basic/basiclib.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/collection.h"
#include "Kernel/common/src/Tensor/tensorlib.h"
#include "Kernel/common/src/Tensor/vectormap.h"
#include "Kernel/common/src/DetectionFramework/modules_internal.h"
#include "Kernel/common/src/DetectionFramework/pose.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace vfr_internal {

bool isCommand(const ebs_String& commandA, const char* textA) {
  const char* text = commandA.cStr();
  return text != nullptr && std::strcmp(text, textA) == 0;
}

// Only a null block can be detected here. The block carries no length, so the caller must supply
// as many floats as the command reads: one for "set roll", two for "set roll step range".
const float* floatArgs(const void* argPtrA, const char* commandA, const char* sigA) {
  if (argPtrA == nullptr) throw ert_Error("%s:\ncommand '%s' needs values", sigA, commandA);
  return static_cast<const float*>(argPtrA);
}

// The refusal of a roll or step that gives no slant count.
[[noreturn]] void refuseRoll(const char* sigA, float rollA, float stepDegA) {
  throw ert_Error("%s:\nroll angle %g and step %g must be finite numbers", sigA, static_cast<double>(rollA),
                  static_cast<double>(stepDegA));
}

void rollSlant(const char* sigA, float rollA, float stepDegA, float& startDegA, int32& stepsA) {
  // A NaN angle or step has no nearest slant count (its conversion is
  // undefined); an infinite angle is cut to 180 like any other beyond it,
  // and an infinite step gives the quotient 0: no slant scan.
  if (std::isnan(rollA) || std::isnan(stepDegA)) refuseRoll(sigA, rollA, stepDegA);
  // A zero step ends in the refusal below, because the quotient is then infinite or NaN.
  const float ratio = std::fmin(rollA, 180.0f) / stepDegA;
  // A quotient beyond the float range (a tiny step) has no nearest integer.
  if (!std::isfinite(ratio)) {
    throw ert_Error("%s:\nroll angle %g over step %g gives no finite number of slant angles", sigA,
                    static_cast<double>(rollA), static_cast<double>(stepDegA));
  }
  // The nearest integer, ties to even in the default rounding mode, held
  // as a 16-bit signed count: a count beyond 32767 wraps, and a negative
  // one leaves no slant scan. The wrap is taken modulo 2^16 in double, so
  // it is defined for every finite quotient.
  const double wrapped = std::fmod(std::nearbyint(static_cast<double>(ratio)), 65536.0);
  // The masking also folds negative values into 0..65535, and the next line restores the sign: -1
  // becomes 65535 and then -1 again, while 40000 becomes -25536.
  int32 count = static_cast<int32>(wrapped) & 0xFFFF;
  if (count >= 32768) count -= 65536;
  // A roll of at most half a step lands here, for instance 5 over 10, since the tie at 0.5 goes to
  // the even 0. The result is no slant scan at all, not a scan with one angle.
  if (count == 0) {
    startDegA = 0.0f;
    stepsA = 0;
    return;
  }
  // The angles lie symmetrically around 0. Roll 30 with step 10 gives count 3, so 7 angles
  // starting at -30 and ending at 30.
  stepsA = 2 * count + 1;
  startDegA = static_cast<float>(-count) * stepDegA;
}

// Works on local copies and assigns the three outputs only after the last check, so a refusal at
// any point leaves the caller's slant fields as they were.
bool rollCommand(const ebs_String& commandA, const void* argPtrA, const char* sigA, float& stepDegA,
                 float& startDegA, int32& stepsA) {
  const bool withStep = isCommand(commandA, "set roll step range");
  if (!withStep && !isCommand(commandA, "set roll")) return false;
  const float* v = floatArgs(argPtrA, withStep ? "set roll step range" : "set roll", sigA);
  const float step = withStep ? v[0] : stepDegA;
  const float roll = withStep ? v[1] : v[0];
  // A NaN passes this comparison and the next one, as it compares false with everything; the
  // finiteness check further down catches it.
  if (withStep && step <= 0.0f) throw ert_Error("%s:\nroll step must be positive", sigA);
  if (roll < 0.0f) throw ert_Error("%s:\nroll angle must be positive or zero", sigA);
  // These zeros stand when "set roll" gets 0: the slant scan is switched off without looking at
  // the stored step, which may itself be 0.
  float start = 0.0f;
  int32 steps = 0;
  // A new step is checked even with no roll, so no endless step is kept.
  if (roll != 0.0f || withStep) {
    // Only "set roll" can get here with a zero step, the one already stored; a zero passed with
    // the range command was refused above.
    if (step == 0.0f) {
      throw ert_Error("%s:\nmodule is not configured for roll adjustment (slantStepAngleDegE == 0)", sigA);
    }
    // A step that is not finite would be kept and written, and the stream
    // reads neither an infinity nor a NaN back.
    if (std::isnan(roll) || !std::isfinite(step)) refuseRoll(sigA, roll, step);
    rollSlant(sigA, roll, step, start, steps);
  }
  stepDegA = step;
  startDegA = start;
  stepsA = steps;
  return true;
}

bool regionCommand(const ebs_String& commandA, const void* argPtrA, const char* sigA, ets_IntRect& regionA) {
  if (!isCommand(commandA, "set region")) return false;
  if (argPtrA == nullptr) throw ert_Error("%s:\ncommand 'set region' needs values", sigA);
  // Unlike the roll commands, this block is read as four int32 values, so floats passed here would
  // be misread without any error.
  const int32* r = static_cast<const int32*>(argPtrA);
  // Equal limits pass: xMin = xMax = 5 is accepted, and only a minimum above its maximum is
  // refused.
  if (r[0] > r[2] || r[1] > r[3]) {
    throw ert_Error("%s:\nInvalid scan region: xMin = %i, yMin = %i, xMax = %i, yMax = %i", sigA, r[0], r[1], r[2],
                    r[3]);
  }
  regionA = ets_IntRect(r[0], r[1], r[2], r[3]);
  return true;
}

// The key goes out in ASCII mode only. In other modes nothing marks the field, so readRef calls
// must follow the same order as the writes.
void writeRef(esm_OutStream& outA, const char* keyA, const ebs_ObjectRef& refA) {
  const bool text = outA.ioType() == esm_IO_ASCII;
  if (text) outA.write(keyA);
  outA.writeNested(refA);
  if (text) outA.newLine();
}

void readRef(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA) {
  if (inA.ioType() == esm_IO_ASCII) inA.expect(keyA);
  // The guard has to live until the read below is done, which is why it is a named local and not a
  // temporary.
  esm_InStream::Nesting nesting(inA);
  refA.read(inA);
}

const eim_ByteImage& mainByteImage(const epi_CommonDCR& dcrA, const char* sigA) {
  // The cast gives null both for an absent entry and for an object of another class, so one check
  // covers the two cases.
  const eim_ByteImage* image = dynamic_cast<const eim_ByteImage*>(dcrA.heldObject(epi_MAIN_BYTE_IMAGE));
  if (image == nullptr) throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE holds no byte image", sigA);
  return *image;
}

const eim_ByteImage& frameByteImage(ebs_ObjectSet& setA, const char* sigA) {
  // Called for its failures alone; its result is not used. It has to run first so that a missing
  // frame is reported in its words and not as a wrong image class.
  vde_internal::frameImage(setA, false, sigA);
  const eim_ByteImage* image =
      vde_internal::heldAs<eim_ByteImage>(setA.objectRef(epi_MAIN_BYTE_IMAGE), eim_classIdOf(eim_CID_ByteImage));
  if (image == nullptr) throw ert_Error("%s:\nepi_MAIN_BYTE_IMAGE holds no byte image", sigA);
  return *image;
}

// The graph comes back modifiable although the carrier is const, so a change made through the
// reference alters the object held in the carrier.
egp_SpatialGraph& mainSpatialGraph(const epi_CommonDCR& dcrA, const char* sigA) {
  egp_SpatialGraph* graph = dynamic_cast<egp_SpatialGraph*>(dcrA.heldObject(epi_MAIN_SPATIAL_GRAPH));
  if (graph == nullptr) throw ert_Error("%s:\nepi_MAIN_SPATIAL_GRAPH holds no spatial graph", sigA);
  return *graph;
}

const egp_SpatialGraph& heldGraph(const ebs_ObjectRef& refA, const char* nameA, const char* sigA) {
  const ebs_Object* held = refA.get();
  const egp_SpatialGraph* graph = held != nullptr && held->isA(egp_classIdOf(egp_CID_SpatialGraph))
                                      ? dynamic_cast<const egp_SpatialGraph*>(held)
                                      : nullptr;
  if (graph == nullptr) {
    // The class name can be asked only of an existing object, hence the null test inside the
    // message.
    throw ert_Error("%s:\n%s of class '%s' is not a egp_SpatialGraph", sigA, nameA,
                    held == nullptr ? "NULL" : held->classId().name);
  }
  return *graph;
}

void mapEveryNodeXY(egp_SpatialGraph& graphA, const ets_VectorMap2D& mapA) {
  for (int32 i = 0; i < graphA.numberOfNodes(); ++i) {
    ets_Float3DVec& p = graphA.node(i).position;
    // Both coordinates are mapped before either is written back, because the new y may depend on
    // the old x.
    const ets_Float2DVec q = mapA.map(ets_Float2DVec(p.x, p.y));
    p.x = q.x;
    p.y = q.y;
  }
}

void runLandmarker(const ebs_ObjectRef& lmRefA, epi_CommonDCR& dcrA, const char* sigA) {
  // An empty reference means that no landmarker is set, and the carrier stays as it is.
  if (lmRefA.isNull()) return;
  epi_Module* landmarker =
      lmRefA.get()->isA(epi_classIdOf(epi_CID_Module)) ? dynamic_cast<epi_Module*>(lmRefA.get()) : nullptr;
  if (landmarker == nullptr) {
    throw ert_Error("%s:\nlandmarker of class '%s' is not a epi_Module", sigA, lmRefA.get()->classId().name);
  }
  landmarker->in(dcrA);
  dcrA = landmarker->out();
}

evc_IdCue& freshIdCue(epi_CommonDCR& dcrA) {
  ebs_ObjectPtr holder;
  const ebs_Object* previous = dcrA.heldObject(epi_MAIN_VISUAL_CUE);
  if (previous != nullptr && previous->isA(evc_classIdOf(evc_CID_IdCue))) {
    holder = previous->clone();
  } else {
    holder.adopt(new evc_IdCue());
  }
  // The static cast relies on the branches above: holder has either a clone of an evc_IdCue or a
  // new one.
  evc_IdCue& cue = static_cast<evc_IdCue&>(*holder);
  cue.idE = dcrA.imageID();
  dcrA.set(epi_MAIN_VISUAL_CUE) = holder;
  return cue;
}

void keepFirst(ets_FloatVec& vecA, int32 countA) {
  // Must come before the clamp, which would turn -1 into 0 and empty the vector.
  if (countA == -1) return;
  // With 5 components, a count of 3 keeps 3, 9 keeps all 5 and -2 keeps none; the vector never
  // grows.
  vecA.size(std::min(std::max(countA, 0), vecA.size()));
}

void applyCueMapper(const ebs_ObjectSet& mapperA, ets_FloatVec& vecA, float& fermiCenterA, float& fermiFactorA,
                    const char* sigA) {
  if (mapperA.contains(1)) {
    const ebs_Object& held = mapperA.object(1);
    const ebs_ObjectCollection* maps = held.isA(ebs_basicClassId(ebs_CID_ObjectCollection))
                                           ? dynamic_cast<const ebs_ObjectCollection*>(&held)
                                           : nullptr;
    if (maps == nullptr) {
      throw ert_Error("%s:\ncue mapper entry 1 of class '%s' is not a ebs_ObjectCollection", sigA,
                      held.classId().name);
    }
    // Each map takes the output of the one before, so their order in the collection counts. A
    // refusal at element i leaves vecA with the earlier maps already applied.
    for (int32 i = 0; i < maps->size(); ++i) {
      ebs_ObjectPtr element = maps->objectPtr(i);
      const ets_VectorMap* map = element.isNull() || !element->isA(ets_classIdOf(ets_CID_VectorMap))
                                     ? nullptr
                                     : dynamic_cast<const ets_VectorMap*>(element.get());
      if (map == nullptr) {
        throw ert_Error("%s:\nvector map %i of class '%s' is not a ets_VectorMap", sigA, i,
                        element.isNull() ? "NULL" : element->classId().name);
      }
      vecA = map->map(vecA);
    }
  }
  // An absent entry leaves the caller's value alone, so both floats must hold their defaults
  // before the call.
  for (int32 id : {2, 3}) {
    if (!mapperA.contains(id)) continue;
    const ebs_Object& held = mapperA.object(id);
    if (!held.isA(ebs_basicClassId(ebs_CID_FloatObj))) {
      throw ert_Error("%s:\ncue mapper entry %i of class '%s' is not a ebs_FloatObj", sigA, id, held.classId().name);
    }
    (id == 2 ? fermiCenterA : fermiFactorA) = static_cast<const ebs_FloatObj&>(held).value;
  }
}

// The scan function must deliver as many activities as positions, because rank and emit use one
// index for all three arrays.
void FinderRun::scanUpright(const eim_ByteImage& imageA, const Scan& scanA) {
  scanA(imageA, 0.0, posE, actE);
  angleE.size(actE.size());
  angleE.fill(0.0f);
}

// Only the upper limit is tested. scanSlanted does not call this itself, so its caller has to do
// so first.
void checkSlantSteps(const char* sigA, int32 stepsA) {
  if (stepsA > kMaxSlantSteps) throw ert_Error("%s:\nslant steps %i above %i", sigA, stepsA, kMaxSlantSteps);
}

// Runs in two passes: the first scans each angle into its own buffers and counts the windows, the
// second joins them into posE, actE and angleE, sized once to the total.
void FinderRun::scanSlanted(const eim_ByteImage& imageA, float startDegA, float stepDegA, int32 stepsA, int32 wA,
                            int32 hA, const Scan& scanA) {
  const float a0 = static_cast<float>(startDegA * (M_PI / 180.0));
  const float da = static_cast<float>(stepDegA * (M_PI / 180.0));
  // The per-angle buffers outlive the call and are rebuilt only when the number of angles changes.
  if (anglePosE.size() != static_cast<size_t>(stepsA)) {
    anglePosE.assign(static_cast<size_t>(stepsA), ets_Float3DVecArr());
    angleActE.assign(static_cast<size_t>(stepsA), ebs_FloatArr());
  }
  int32 total = 0;
  for (int32 k = 0; k < stepsA; ++k) {
    const float angle = static_cast<float>(k) * da + a0;
    ets_Float2DAlt toWork;
    // Rounding can leave the middle angle slightly off 0, so anything below 0.0001 radians counts
    // as upright and the image is copied instead of turned.
    if (std::fabs(static_cast<double>(angle)) >= 0.0001) {
      toWork = vfr_rotateImage(imageA, angle, workE);
    } else {
      toWork.setIdentity();
      workE = imageA;
    }
    // toWork leads from the image to the turned work image; windows are found in the latter, so
    // going back takes the inverse.
    ets_Float2DAlt toImage(toWork);
    toImage.invert();
    const double absDeg = std::fabs(static_cast<double>(angle)) * (180.0 / M_PI);
    ets_Float3DVecArr& pos = anglePosE[static_cast<size_t>(k)];
    ebs_FloatArr& act = angleActE[static_cast<size_t>(k)];
    scanA(workE, absDeg, pos, act);
    for (int32 i = 0; i < pos.size(); ++i) pos[i] = mapBack(toImage, pos[i], wA, hA);
    total += pos.size();
  }
  posE.size(total);
  actE.size(total);
  angleE.size(total);
  int32 j = 0;
  for (int32 k = 0; k < stepsA; ++k) {
    // The same expression as in the first pass, so the angle stored with a window is exactly the
    // one computed for its scan.
    const float angle = static_cast<float>(k) * da + a0;
    const ets_Float3DVecArr& pos = anglePosE[static_cast<size_t>(k)];
    const ebs_FloatArr& act = angleActE[static_cast<size_t>(k)];
    for (int32 i = 0; i < pos.size(); ++i, ++j) {
      posE[j] = pos[i];
      actE[j] = act[i];
      angleE[j] = angle;
    }
  }
}

void FinderRun::rank() {
  ebs_FloatArr sorted;
  // orderE holds indices into actE. The three candidate arrays stay in scan order and are reached
  // through it.
  orderE = sorted.sortWithIndex(actE, 1);
  // With activities -0.2 and -0.5 only the first remains, and emit hands it out unapproved. With
  // 0.3 and -0.5 both stay, as only the strongest is tested.
  if (orderE.size() > 0 && actE[orderE[0]] < 0.0f) orderE.size(1);
  cursorE = 0;
}

bool FinderRun::emit(epi_CommonDCR& dcrA, int32 wA, int32 hA,
                     const std::function<void(const ets_Float3DVec& posA, egp_SpatialGraph& graphA)>& graphA) {
  // Also with no candidate at all: the frame's carrier would otherwise go
  // out with its own approval, reading as a face.
  if (cursorE >= orderE.size()) {
    dcrA.setApproved(false);
    return false;
  }
  // The cursor moves on before the graph callback runs, so a callback that throws uses up its
  // candidate.
  const int32 i = orderE[cursorE++];
  const ets_Float3DVec pos = posE[i];
  const float act = actE[i];
  const float angle = angleE[i];
  egp_SpatialGraph graph;
  graphA(pos, graph);
  const float s = pos.z;
  if (angle != 0.0f) {
    // The half sizes use integer division, as in mapBack, so both turn about the same point. A
    // patch 25 wide at x = 10 and scale 2 has its centre at 10 + 12 * 2 = 34, while its box ends
    // at 60.
    const ets_Float2DVec centre(pos.x + static_cast<float>(wA / 2) * s, pos.y + static_cast<float>(hA / 2) * s);
    ets_Float2DAlt turn;
    turn.setRotation(-angle, centre);
    graph.mapXY(turn, ebs_BitField(0xffffffffu));
  }
  const ets_FloatRect box(pos.x, pos.y, pos.x + static_cast<float>(wA) * s, pos.y + static_cast<float>(hA) * s);
  // The frame's entries go in first, so that the values stored below replace them in this result.
  vde_internal::ownEntries(dcrA, savedE);
  vde_internal::setOwnConfidence(dcrA, static_cast<float>((static_cast<double>(act) + 1.0) * 0.5));
  vde_internal::storeCopy(dcrA, epi_MAIN_SPATIAL_GRAPH, graph);
  vde_internal::storeCopy(dcrA, epi_TOOLKIT_GRAPH, graph);
  vde_internal::storeCopy(dcrA, epi_TOOLKIT_BOUNDING_BOX, box);
  // An activity of exactly 0 gives confidence 0.5 but no approval.
  dcrA.setApproved(act > 0.0f);
  return true;
}

// Only the centre goes through the map; size and scale stay. For a 20 x 20 patch at (10, 20) with
// scale 2 the centre is (30, 40); if that maps to (50, 60), the new corner is (30, 40).
ets_Float3DVec mapBack(const ets_Float2DAlt& toImageA, const ets_Float3DVec& ulsA, int32 wA, int32 hA) {
  const float s = ulsA.z;
  const float halfW = static_cast<float>(wA / 2) * s;
  const float halfH = static_cast<float>(hA / 2) * s;
  const ets_Float2DVec back = toImageA * ets_Float2DVec(ulsA.x + halfW, ulsA.y + halfH);
  return ets_Float3DVec(back.x - halfW, back.y - halfH, s);
}

egp_SpatialGraph placedGraph(const egp_SpatialGraph& graphA, const vde_DetInfo& infoA, int32 wA, int32 hA) {
  const ebs_BitField all(0xffffffffu);
  const float x = infoA.uls.x, y = infoA.uls.y, s = infoA.uls.z;
  egp_SpatialGraph graph(graphA);
  // Scaling about the origin has to precede the move, or the corner offset would be scaled too. A
  // node at (5, 4) with scale 2 and corner (10, 20) ends at (20, 28).
  graph.interpolate(ets_Float3DVec(0.0f, 0.0f, 0.0f), graph, all, s);
  graph.translate(ets_Float3DVec(x, y, 0.0f), all);
  if (infoA.roll != 0.0f) {
    ets_Float2DAlt turn;
    // Roll is in degrees here and turns with its own sign, whereas FinderRun::emit has radians and
    // negates them.
    turn.setRotation(static_cast<float>(infoA.roll * (M_PI / 180.0)),
                     ets_Float2DVec(x + static_cast<float>(wA / 2) * s, y + static_cast<float>(hA / 2) * s));
    graph.mapXY(turn, all);
  }
  return graph;
}

// graphA is stored as given, so it must already be placed in image coordinates, as placedGraph
// returns it.
void emitDetection(epi_CommonDCR& dcrA, const ebs_ObjectSet& savedA, const vde_DetInfo& infoA,
                   const egp_SpatialGraph& graphA, int32 wA, int32 hA) {
  const float x = infoA.uls.x, y = infoA.uls.y, s = infoA.uls.z;
  const ets_FloatRect box(x, y, x + static_cast<float>(wA) * s, y + static_cast<float>(hA) * s);
  vde_internal::ownEntries(dcrA, savedA);
  vde_internal::setOwnConfidence(dcrA, static_cast<float>((static_cast<double>(infoA.act) + 1.0) * 0.5));
  vde_internal::storeCopy(dcrA, epi_TOOLKIT_BOUNDING_BOX, box);
  dcrA.setApproved(infoA.act > 0.0f);
  ebs_FloatArr pose;
  pose.size(4);
  pose[0] = infoA.tilt;
  pose[1] = infoA.pan;
  pose[2] = infoA.roll;
  pose[3] = 1.0f;
  vde_internal::storeCopy(dcrA, epi_POSE_INFO, pose);
  vde_internal::storeCopy(dcrA, epi_MAIN_SPATIAL_GRAPH, graphA);
  vde_internal::storeCopy(dcrA, epi_TOOLKIT_GRAPH, graphA);
}

namespace {

double boxArea(const ets_FloatRect& rA) {
  return (static_cast<double>(rA.vecMax.x) - rA.vecMin.x) * (static_cast<double>(rA.vecMax.y) - rA.vecMin.y);
}

bool overlapping(const ets_FloatRect& aA, const ets_FloatRect& bA, float thresholdA) {
  const double w = std::fmin(aA.vecMax.x, bA.vecMax.x) - std::fmax(aA.vecMin.x, bA.vecMin.x);
  const double h = std::fmin(aA.vecMax.y, bA.vecMax.y) - std::fmax(aA.vecMin.y, bA.vecMin.y);
  // Boxes that merely touch, or lie apart, share nothing; without the sign test two negative sides
  // would multiply to a positive area.
  const double shared = w > 0.0 && h > 0.0 ? w * h : 0.0;
  // Two 10 x 10 boxes shifted by 5 in x share 50 of 100: they overlap at threshold 0.4 but not at
  // 0.5, as the comparison is strict.
  return shared > thresholdA * std::fmin(boxArea(aA), boxArea(bA));
}

// The box ignores roll, so turned detections are compared by their upright windows.
ets_FloatRect boxOf(const vde_DetInfo& infoA, int32 wA, int32 hA) {
  const float s = infoA.uls.z;
  return ets_FloatRect(infoA.uls.x, infoA.uls.y, infoA.uls.x + static_cast<float>(wA) * s,
                       infoA.uls.y + static_cast<float>(hA) * s);
}

}  // namespace

// False means only that the quick test could not rule out an overlap; the pairs must then be
// compared. An empty order gives true.
bool noBoxesOverlap(const vde_DetInfoArr& detA, const ebs_IntArr& orderA, int32 wA, int32 hA, float thresholdA) {
  // Any comparison with NaN is false, so overlapping could never report a hit.
  if (std::isnan(thresholdA)) return true;
  for (int32 k = 0; k < orderA.size(); ++k) {
    const ets_FloatRect box = boxOf(detA[orderA[k]], wA, hA);
    const float w = box.vecMax.x - box.vecMin.x;
    const float h = box.vecMax.y - box.vecMin.y;
    // Written as a negated condition so that NaN sides fail it as well.
    if (!(w >= 0.0f && h >= 0.0f && std::isfinite(w) && std::isfinite(h))) return false;
    // The shared area of two boxes is at most the product of either one's
    // float sides (exact in double); at or below the threshold times the
    // smaller box's area it cannot pass.
    if (!(static_cast<double>(w) * h <= thresholdA * boxArea(box))) return false;
  }
  return true;
}

void suppressOverlaps(vde_DetInfoArr& detA, ebs_IntArr& orderA, int32 wA, int32 hA, float thresholdA,
                      bool takeOverA) {
  // A stored threshold at which nothing overlaps (NaN, 1e16) kept every
  // detection after comparing it with all kept before: square in the
  // detections, which a detector that passes every window makes by the ten
  // thousand.
  const bool none = noBoxesOverlap(detA, orderA, wA, hA, thresholdA);
  // Copies are collected apart because detA is still being read through orderA; it is resized and
  // overwritten only after the loop.
  std::vector<vde_DetInfo> kept;
  for (int32 k = 0; k < orderA.size(); ++k) {
    const vde_DetInfo& candidate = detA[orderA[k]];
    const ets_FloatRect box = boxOf(candidate, wA, hA);
    // An index equal to the size means no hit. Otherwise it names the first kept box that
    // overlaps, and only that one can be replaced.
    size_t hit = kept.size();
    for (size_t j = 0; j < kept.size() && !none; ++j) {
      if (overlapping(box, boxOf(kept[j], wA, hA), thresholdA)) {
        hit = j;
        break;
      }
    }
    if (hit == kept.size()) {
      kept.push_back(candidate);
    } else if (takeOverA && kept[hit].pan != 0.0f && candidate.pan == 0.0f && candidate.act > 0.0f) {
      // The newcomer takes over the slot, not a place by strength: a frontal one with activity 0.3
      // can stand where 0.7 stood, so the kept list need not fall in activity.
      kept[hit] = candidate;
    }
  }
  detA.size(static_cast<int32>(kept.size()));
  orderA.size(static_cast<int32>(kept.size()));
  for (size_t j = 0; j < kept.size(); ++j) {
    detA[static_cast<int32>(j)] = kept[j];
    orderA[static_cast<int32>(j)] = static_cast<int32>(j);
  }
}

}  // namespace vfr_internal
