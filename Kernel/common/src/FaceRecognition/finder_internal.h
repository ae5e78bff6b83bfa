// What the face finders share: the slant scan (the image turned about its
// centre at each slant angle, the windows found there mapped back by their
// centres), the ranking of candidates, the roll command's arithmetic and the
// filling of one result carrier. Results get objects of their own: the
// carrier's set holds the frame's entries shared, and every entry a result
// writes is a new object, so results handed out earlier and the caller's
// carrier never change under a later one. One finder serves one thread.
#ifndef KERNEL_COMMON_SRC_FACERECOGNITION_FINDER_INTERNAL_H_
#define KERNEL_COMMON_SRC_FACERECOGNITION_FINDER_INTERNAL_H_

#include <functional>
#include <vector>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/floatarr.h"
#include "Kernel/common/src/Basic/intarr.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/string.h"
#include "Kernel/common/src/DetectionFramework/detinfoarr.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Tensor/floatpointarr.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/Tensor/pointmap.h"
#include "Kernel/common/src/Tensor/rect.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace vfr_internal {

// objectA as a Type when its class is classIdA's or derives from it;
// otherwise "ebs_Object& <class>::operator=( const ebs_Object& objectA ) :
// cannot convert class '<source>&' into '<class>&'", nothing changed.
template <class Type>
const Type& assignable(const ebs_Object& objectA, uint32 classIdA) {
  return ebs_assignableAs<Type>(objectA, vfr_classIdOf(classIdA));
}

// Whether the command text is exactly textA.
bool isCommand(const ebs_String& commandA, const char* textA);

// The argument block of a command: floats; a null block raises
// "<sigA>:\ncommand '<commandA>' needs values".
const float* floatArgs(const void* argPtrA, const char* commandA, const char* sigA);

// "set roll": the slant start and count for a largest roll rA over the
// step: n, the nearest integer to min( r, 180 ) / step with ties to even,
// gives 2n + 1 angles from -n step (none for n = 0). n is held as a 16-bit
// signed count, so a larger one wraps (a negative n gives no slant scan); an
// infinite step gives n = 0. A NaN roll or step, or a quotient that is not
// a finite number, raises "<sigA>:\n..." and changes nothing. The callers
// check the sign of r and a zero step first, each with its own texts.
void rollSlant(const char* sigA, float rollA, float stepDegA, float& startDegA, int32& stepsA);

// "set roll" (r) and "set roll step range" (step, r) of the finders whose
// roll 0 needs no step: the new slant fields into stepDegA, startDegA and
// stepsA, or the refusals "<sigA>:\nroll step must be positive", "...roll
// angle must be positive or zero", "...module is not configured for roll
// adjustment (slantStepAngleDegE == 0)", "...must be finite numbers" for a
// step that is not finite, and those of rollSlant, with nothing changed.
// Returns false for any other command.
bool rollCommand(const ebs_String& commandA, const void* argPtrA, const char* sigA, float& stepDegA,
                 float& startDegA, int32& stepsA);

// "set region" (xMin, yMin, xMax, yMax as int32) into regionA; an inverted
// rectangle is refused with "<sigA>:\nInvalid scan region: ..." and nothing
// changed. Returns false for any other command.
bool regionCommand(const ebs_String& commandA, const void* argPtrA, const char* sigA, ets_IntRect& regionA);

// A reference as a stored field: text key (padded) and the reference's form;
// reading expects the unpadded key and bounds the nesting.
void writeRef(esm_OutStream& outA, const char* keyA, const ebs_ObjectRef& refA);
void readRef(esm_InStream& inA, const char* keyA, ebs_ObjectRef& refA);

// The converters' cue mapper: entry 1's vector maps applied to vecA in
// order, entries 2 and 3 (boxed floats) into fermiCenterA and fermiFactorA
// when present. Entries of other classes raise "<sigA>:\n...".
void applyCueMapper(const ebs_ObjectSet& mapperA, ets_FloatVec& vecA, float& fermiCenterA, float& fermiFactorA,
                    const char* sigA);

// The converters' first step: the module held by lmRefA (refused naming its
// class when it is no module) runs on dcrA, which becomes its result.
void runLandmarker(const ebs_ObjectRef& lmRefA, epi_CommonDCR& dcrA, const char* sigA);

// A holder of its own under the main visual cue (the entry may be shared
// with earlier results): a copy of the evc_IdCue found there, keeping its
// cue until a new one is made, else a new one; its id the image id.
evc_IdCue& freshIdCue(epi_CommonDCR& dcrA);

// The carrier's main byte image and main spatial graph; absent entries and
// objects of other classes raise "<sigA>:\nepi_MAIN_BYTE_IMAGE holds no byte
// image" and "<sigA>:\nepi_MAIN_SPATIAL_GRAPH holds no spatial graph".
const eim_ByteImage& mainByteImage(const epi_CommonDCR& dcrA, const char* sigA);
// The finders' frame: the byte image under epi_MAIN_BYTE_IMAGE of setA (the
// object itself, alive while setA holds it). An absent entry, an empty one
// or no image at all fail as vde_internal::frameImage does; an image of
// another class (float, pyramidal, ...), which a stored carrier or a
// converter can put there, raises the text of mainByteImage rather than
// being scanned as bytes it does not hold.
const eim_ByteImage& frameByteImage(ebs_ObjectSet& setA, const char* sigA);
egp_SpatialGraph& mainSpatialGraph(const epi_CommonDCR& dcrA, const char* sigA);
// The graph refA holds; else "<sigA>:\n<nameA> of class '<class>' is not a
// egp_SpatialGraph" ('NULL' for an empty reference).
const egp_SpatialGraph& heldGraph(const ebs_ObjectRef& refA, const char* nameA, const char* sigA);

// Every node's x-y through the map, its z kept, whatever its group bits
// (mapXY moves only the nodes a mask selects, and zeroes their z).
void mapEveryNodeXY(egp_SpatialGraph& graphA, const ets_VectorMap2D& mapA);

// The first countA components, all for -1; a count below -1 keeps nothing.
void keepFirst(ets_FloatVec& vecA, int32 countA);

// The largest slant count a finder scans with ("set roll" makes at most
// 2 x 32767 + 1). Any count is stored and read back as it is; a detection
// with more would turn the image and keep a set of windows that many times
// (billions near the int32 limit: a hang and an allocation without bound),
// so checkSlantSteps refuses it there, before the per-angle sets are made.
const int32 kMaxSlantSteps = 65535;
// Raises "sigA:\nslant steps N above 65535" for a count past kMaxSlantSteps.
void checkSlantSteps(const char* sigA, int32 stepsA);

// The candidates of one image and the working state of the scan.
class FinderRun {
 public:
  // One scan of a work image: its windows (upper-left x, y, scale) and
  // activities in work-image coordinates. absDegA is the slant angle's size
  // in degrees, for the finders whose borders depend on it.
  typedef std::function<void(const eim_ByteImage& workA, double absDegA, ets_Float3DVecArr& posA,
                             ebs_FloatArr& actA)>
      Scan;

  // The frame's entries, shared: every result starts from them.
  // A run starts here: the order of the run before goes, so a scan that
  // fails hands out none of that image's faces on this one.
  void save(const epi_CommonDCR& dcrA) {
    orderE.size(0);
    cursorE = 0;
    savedE.shareFrom(dcrA.objectSet());
  }
  const ebs_ObjectSet& saved() const { return savedE; }

  // One scan of the image itself; every angle 0.
  void scanUpright(const eim_ByteImage& imageA, const Scan& scanA);
  // The scan at start + k step degrees (k < stepsA), each window mapped back
  // into the image by its centre (patch wA x hA), axis-aligned, its angle
  // in radians kept.
  void scanSlanted(const eim_ByteImage& imageA, float startDegA, float stepDegA, int32 stepsA, int32 wA, int32 hA,
                   const Scan& scanA);
  // Strongest first; when even the strongest is below 0 only it remains.
  void rank();
  // The next candidate's result into dcrA: graphA (in image coordinates,
  // turned by minus its angle about the window centre here), the
  // axis-aligned box, confidence (act + 1) / 2 and approval act > 0. Past
  // the last candidate (or with none at all) the carrier is only made
  // unapproved. Returns false then.
  bool emit(epi_CommonDCR& dcrA, int32 wA, int32 hA,
            const std::function<void(const ets_Float3DVec& posA, egp_SpatialGraph& graphA)>& graphA);

  ets_Float3DVecArr posE;
  ebs_FloatArr actE;
  ebs_FloatArr angleE;  // radians

 private:
  ebs_ObjectSet savedE;
  ebs_IntArr orderE;
  int32 cursorE = 0;
  eim_ByteImage workE;
  std::vector<ets_Float3DVecArr> anglePosE;
  std::vector<ebs_FloatArr> angleActE;
};

// A window found in a turned work image, mapped back into the image by its
// centre (patch wA x hA): the upper-left corner of the same-sized window
// around toImageA of the centre.
ets_Float3DVec mapBack(const ets_Float2DAlt& toImageA, const ets_Float3DVec& ulsA, int32 wA, int32 hA);

// graphA placed at a detection: positions times its scale, moved to its
// corner, turned by its roll (degrees) about the box centre (patch wA x
// hA); the principal matrix as scaling left it.
egp_SpatialGraph placedGraph(const egp_SpatialGraph& graphA, const vde_DetInfo& infoA, int32 wA, int32 hA);

// One detection's result into dcrA, the detector finders' way: the frame's
// entries (savedA, shared), graphA as the main and toolkit graphs, the box,
// confidence (act + 1) / 2, approval act > 0 and the pose info (tilt, pan,
// roll, 1). Every entry written is a new object.
void emitDetection(epi_CommonDCR& dcrA, const ebs_ObjectSet& savedA, const vde_DetInfo& infoA,
                   const egp_SpatialGraph& graphA, int32 wA, int32 hA);

// Overlap suppression over detections taken in orderA: a detection whose
// box shares more than thresholdA of the smaller box with one kept before
// is dropped, unless takeOverA lets a positive frontal (pan 0) one replace
// a kept one of other pan in its place. detA becomes the kept list and
// orderA 0, 1, ... in its order.
void suppressOverlaps(vde_DetInfoArr& detA, ebs_IntArr& orderA, int32 wA, int32 hA, float thresholdA,
                      bool takeOverA);

// True when no two detections of orderA can overlap at thresholdA (NaN; or
// upright boxes each of whose side product stays at or below the threshold
// times its area, as at 1.5 or 1e16), so the suppression keeps them all
// without comparing them.
bool noBoxesOverlap(const vde_DetInfoArr& detA, const ebs_IntArr& orderA, int32 wA, int32 hA, float thresholdA);

}  // namespace vfr_internal

#endif  // KERNEL_COMMON_SRC_FACERECOGNITION_FINDER_INTERNAL_H_
