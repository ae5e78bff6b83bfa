/*
 * Cuts a face out of an image into a vpt_SclPreCue, at a size set by fitting a reference graph
 * onto the face's graph. The fit yields a centre, a scale and a roll-adjusted size, and the scale
 * together with sclThr selects a plain cut, a filtered warp or an average over whole pixel blocks.
 * Whichever is used, the graph is carried into the coordinates of the stored image. The id is set
 * and the record measured last, once image and graph are final.
 */
#include "Kernel/common/src/PreCue/sclprecuecreator.h"

#include <cmath>

#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/DetectionFramework/dt_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/filterwarp.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/precue_internal.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/Tensor/float3dalt.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

const int32 kVersion = 100;
const char* const kCreateSignature =
    "void vpt_SclPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA, "
    "evc_PreCue& preCueA ) const";
const uint32 kAllNodes = 0xffffffffu;

[[noreturn]] void invalidGeometry() { throw ert_Error("%s:\ninvalid crop geometry", kCreateSignature); }

int32 truncated(float valueA) { return vpt_internal::cropTrunc(valueA, kCreateSignature); }
int32 rounded(float valueA) { return vpt_internal::cropRound(valueA, kCreateSignature); }

// The face's centre, scale and roll-widened size from the fit of the
// reference graph onto the face graph.
struct CropGeometry {
  ets_Float3DVec centre;  // image pixels
  float scale;            // image pixels per stored pixel
  float width, height;    // stored pixels
};

// Works in the reference graph's own coordinates first and moves to the image through the fit.
// refDistance must not be 0, since everything after depends on the ratio it divides.
CropGeometry fitCrop(const vpt_SclPreCueCreator& creatorA, const egp_SpatialGraph& refA,
                     const egp_SpatialGraph& graphA) {
  // Reference-graph units per stored pixel: a measured distance of 120 against a refDistance of 60
  // gives 2.
  float s = vpt_refDistance(refA) / creatorA.refDistance;
  ets_Float3DVec centre = refA.centerOfGravity(ebs_BitField(kAllNodes));
  const ets_Float3DVec& offset = creatorA.refCenter;
  // refCenter is given in stored pixels, so it is scaled before it is added: with s = 2, (0, -24,
  // 12) moves the centre by (0, -48, 24). Adding it before the fit lets the offset turn with the
  // face.
  centre = centre + ets_Float3DVec(s * offset.x, s * offset.y, s * offset.z);
  ets_Float3DAlt fit = egp_rigidAlt(refA, graphA);
  CropGeometry geometry;
  geometry.centre = fit * centre;
  // For a rotation enlarged by k the determinant is k cubed, so the cube root recovers k. A
  // determinant of 3.375 gives 1.5, and with s = 2 the scale is 3 image pixels per stored pixel.
  geometry.scale = static_cast<float>(std::cbrt(static_cast<double>(fit.mat.det())) * static_cast<double>(s));
  vpt_internal::rolledSize(fit.mat, creatorA.refWidth, creatorA.refHeight, geometry.width, geometry.height);
  return geometry;
}

// The crop's w*k x h*k image pixels around the centre, one pixel more at
// the maximum, truncated and clipped to the image.
ets_IntRect cropRect(const CropGeometry& geometryA, const eim_ByteImage& imageA) {
  // With centre x 100, width 40 and scale 2.5 the crop is 100 pixels wide, from 50 to 150, and the
  // added pixel moves the maximum to 151. An image 120 pixels wide then clips it to 50..120.
  ets_FloatRect crop(ets_Float2DVec(geometryA.centre.x, geometryA.centre.y), geometryA.width * geometryA.scale,
                     geometryA.height * geometryA.scale);
  crop.vecMax.x += 1.0f;
  crop.vecMax.y += 1.0f;
  // Converting before the clip means a coordinate that does not fit int32 throws here rather than
  // being clipped to the image border.
  ets_IntRect rect(truncated(crop.vecMin.x), truncated(crop.vecMin.y), truncated(crop.vecMax.x),
                   truncated(crop.vecMax.y));
  ets_IntRect clipped;
  clipped.intersect(rect, ets_IntRect(0, 0, imageA.width(), imageA.height()));
  return clipped;
}

// Moves the graph so that the crop's corner becomes the origin: with a corner at (60, 30) a node
// at (75, 40) lands on (15, 10). Callers pass the clipped rectangle, because the stored pixels
// start there.
void translatedGraph(const egp_SpatialGraph& graphA, const ets_IntRect& rectA, egp_SpatialGraph& outA) {
  outA = graphA;
  outA.translateXY(ets_Float2DVec(-static_cast<float>(rectA.vecMin.x), -static_cast<float>(rectA.vecMin.y)),
                   ebs_BitField(kAllNodes));
}

// Keeps the image's own resolution; the scale affects only how large an area is cut.
void cutUnscaled(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, const CropGeometry& geometryA,
                 vpt_SclPreCue& cueA) {
  ets_IntRect rect = cropRect(geometryA, imageA);
  cueA.image.copy(imageA, rect);
  translatedGraph(graphA, rect, cueA.graph);
}

// Resamples to the stored size with one map for pixels and landmarks. The matrix holds only a
// scale, so a rolled face stays rolled; the size was adjusted for that beforehand.
void warp(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA, const CropGeometry& geometryA,
          vpt_SclPreCue& cueA) {
  float inverse = 1.0f / geometryA.scale;
  ets_Float3DMat mat(inverse, 0.0f, 0.0f, 0.0f, inverse, 0.0f, 0.0f, 0.0f, inverse);
  ets_Float3DVec moved = mat * geometryA.centre;
  // Puts the face's centre in the middle of the output. For scale 2, centre (100, 80) and size 60
  // x 40 the scaled centre is (50, 40) and the shift (-20, -20), which takes the centre to (30,
  // 20).
  ets_Float3DVec shift(0.5f * geometryA.width - moved.x, 0.5f * geometryA.height - moved.y, 0.0f - moved.z);
  // A non-finite map would reach the warp's coordinate conversions.
  if (!std::isfinite(inverse) || !std::isfinite(shift.x) || !std::isfinite(shift.y) || !std::isfinite(shift.z)) {
    invalidGeometry();
  }
  // Rounded before the warp is called, so a size outside int32 throws while the cue still has its
  // former image.
  int32 width = rounded(geometryA.width);
  int32 height = rounded(geometryA.height);
  ets_Float3DAlt map(shift, mat);
  ebs_ByteArr scratch;
  eim_filterWarp(cueA.image, imageA, ets_Float2DAlt(map), width, height, 3.0f, scratch, true);
  // Uses the same map as the pixels; a different one would separate the landmarks from the face.
  cueA.graph.map(map, graphA, ebs_BitField(kAllNodes));
}

// Shrinks by a whole factor, each stored pixel being the mean of an n x n block. As the factor is
// the scale cut down to an integer, the result can be larger than the geometry's width and height.
void blockAverage(const eim_ByteImage& sourceA, const egp_SpatialGraph& graphA, const CropGeometry& geometryA,
                  vpt_SclPreCue& cueA) {
  // The pre-cue's own image as the source was resized and cleared below
  // before its rows were read: the means came out as zeros, or the rows
  // were read past the shrunk buffer. Its rows are then read from a copy.
  eim_ByteImage own;
  if (&sourceA == &cueA.image) own = sourceA;
  const eim_ByteImage& imageA = &sourceA == &cueA.image ? own : sourceA;
  ets_IntRect rect = cropRect(geometryA, imageA);
  // A scale of 2.5 gives n = 2, so a crop from 50 to 151 is stored as 50 columns even where the
  // geometry's width is 40.
  int32 n = truncated(geometryA.scale);
  // Only a threshold that is not a number leads here with a factor below 1,
  // which the trim and the block index would divide by.
  if (n < 1) invalidGeometry();
  int32 x0 = rect.vecMin.x, y0 = rect.vecMin.y;
  // Drops the remainder at the right so that only whole blocks are left: 50..151 with n = 2
  // becomes 50..150. Without this the column index below could run past the end of sums.
  int32 x1 = rect.vecMax.x - (rect.vecMax.x - x0) % n;
  int32 y1 = rect.vecMax.y - (rect.vecMax.y - y0) % n;
  int32 width = (x1 - x0) / n;
  int32 height = (y1 - y0) / n;
  cueA.image.size(width, height);
  cueA.image.fill(0);
  // n * n in 64 bits: the same value while it fits int32, defined beyond.
  float weight = static_cast<float>(1.0 / static_cast<double>(static_cast<int64>(n) * n));
  ert_TmplArr<int64> sums;
  sums.size(width);
  for (int32 i = 0; i < width; ++i) sums[i] = 0;
  int64 written = 0;
  // Fetched after the image has been sized, since sizing may replace the buffer. The means are
  // written as one continuous run, which relies on rows lying in memory without gaps.
  uint8* out = cueA.image.data;
  for (int32 y = y0; y < y1; ++y) {
    const uint8* row = imageA.row(y);
    for (int32 x = x0; x < x1; ++x) sums[(x - x0) / n] += row[x];
    // Sums build up over n rows before a stored row is written; with n = 2 that happens at y0 + 1,
    // y0 + 3 and so on.
    if ((y - y0 + 1) % n != 0 && y != y1 - 1) continue;
    for (int32 i = 0; i < width; ++i) {
      // With n = 2, pixels 10, 11, 12 and 13 sum to 46; times 0.25 that is 11.5, which rounds to
      // the even 12 in the default rounding mode.
      float v = std::nearbyint(static_cast<float>(sums[i]) * weight);
      out[written++] = static_cast<uint8>(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
      // Cleared for the next row of blocks, which would otherwise include this one.
      sums[i] = 0;
    }
  }
  if (written != static_cast<int64>(width) * height) {
    throw ert_Error("%s:\ninternal size mismatch", kCreateSignature);
  }
  translatedGraph(graphA, rect, cueA.graph);
  float factor = static_cast<float>(1.0 / n);
  // Shrinks the coordinates about the origin by 1/n, so a node at (15, 10) goes to (7.5, 5) for n
  // = 2. The translation must come first, so that the origin is the crop's corner.
  cueA.graph.interpolate(ets_Float3DVec(0.0f, 0.0f, 0.0f), cueA.graph, ebs_BitField(kAllNodes), factor);
}

}  // namespace

vpt_SclPreCueCreator::vpt_SclPreCueCreator(const vpt_SclPreCueCreator& creatorA)
    : ert_RefCounted(), evc_PreCueCreator() {
  operator=(creatorA);
}

vpt_SclPreCueCreator::vpt_SclPreCueCreator(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vpt_SclPreCueCreator::operator=(const ebs_Object& objectA) {
  return operator=(vpt_internal::assignable<vpt_SclPreCueCreator>(objectA, vpt_CID_SclPreCueCreator));
}

evc_PreCueCreator& vpt_SclPreCueCreator::operator=(const evc_PreCueCreator& creatorA) {
  operator=(static_cast<const ebs_Object&>(creatorA));
  return *this;
}

vpt_SclPreCueCreator& vpt_SclPreCueCreator::operator=(const vpt_SclPreCueCreator& creatorA) {
  if (this == &creatorA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectPtr formerRefGraph = refGraph.ptr();
  evc_PreCueCreator::operator=(static_cast<const evc_PreCueCreator&>(creatorA));
  refGraph = creatorA.refGraph;
  refDistance = creatorA.refDistance;
  refCenter = creatorA.refCenter;
  refWidth = creatorA.refWidth;
  refHeight = creatorA.refHeight;
  sclThr = creatorA.sclThr;
  return *this;
}

const ebs_ClassId& vpt_SclPreCueCreator::classId() const { return vpt_classIdOf(vpt_CID_SclPreCueCreator); }

const ebs_ClassId& vpt_SclPreCueCreator::preCueClassId() const { return vpt_classIdOf(vpt_CID_SclPreCue); }

// Leaves refGraph and refCenter as they are. A refDistance of 0 gives no usable scale, so it has
// to be set again before createPreCue.
void vpt_SclPreCueCreator::init() {
  refDistance = 0.0f;
  refWidth = 0.0f;
  refHeight = 0.0f;
  sclThr = 0.0f;
}

esm_OutStream& vpt_SclPreCueCreator::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  vpt_internal::writeRefGraph(outA, refGraph);
  vde_internal::writeField(outA, "ref distance = ", refDistance);
  vde_internal::writeField(outA, "ref center =   ", refCenter);
  vde_internal::writeField(outA, "ref width =    ", refWidth);
  vde_internal::writeField(outA, "ref height =   ", refHeight);
  vde_internal::writeField(outA, "scl thr =      ", sclThr);
  return outA;
}

// Reads in the order write uses, straight into the members. The version number is not kept because
// there is one layout.
esm_InStream& vpt_SclPreCueCreator::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  ebs_version(inA, classId(), kVersion, true);
  vpt_internal::readRefGraph(inA, refGraph);
  vde_internal::readField(inA, "ref distance =", refDistance);
  vde_internal::readField(inA, "ref center =", refCenter);
  vde_internal::readField(inA, "ref width =", refWidth);
  vde_internal::readField(inA, "ref height =", refHeight);
  vde_internal::readField(inA, "scl thr =", sclThr);
  return inA;
}

// Checks the target's class, the image type and the reference graph before the cue is touched, and
// each crop routine checks its geometry before resizing the cue's image.
void vpt_SclPreCueCreator::createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA,
                                        evc_PreCue& preCueA) const {
  vpt_SclPreCue* cue = dynamic_cast<vpt_SclPreCue*>(&preCueA);
  if (!preCueA.isA(vpt_classIdOf(vpt_CID_SclPreCue)) || cue == nullptr) {
    throw ert_Error("%s:\ninvalid preCueA (%s); must be vpt_SclPreCue", kCreateSignature, preCueA.classId().name);
  }
  const eim_ByteImage* plane = dynamic_cast<const eim_ByteImage*>(&imageA);
  if (plane == nullptr) {
    // Colour images contribute their luminance plane alone, as the pre-cue stores no chrominance.
    if (const eim_SegmLCByteImage* colour = dynamic_cast<const eim_SegmLCByteImage*>(&imageA)) {
      plane = &colour->luminance();
    }
  }
  if (plane == nullptr) {
    throw ert_Error("%s:\nunsupported imageA (%s); must be eim_ByteImage or eim_SegmLCByteImage", kCreateSignature,
                    imageA.classId().name);
  }
  const egp_SpatialGraph& ref =
      vpt_internal::heldGraph(refGraph, "%s:\ninvalid refGraph (%s); must be egp_SpatialGraph", kCreateSignature);
  CropGeometry geometry = fitCrop(*this, ref, graphA);
  // With sclThr 1.2 a scale of 1.1 is cut unscaled and 1.5 is warped; with sclThr 2 a scale of 2.5
  // is block-averaged. The averaging branch therefore has a scale of at least 2. The negated
  // comparison sends a NaN scale or threshold to the plain cut, where a NaN scale fails the
  // conversion to integers.
  if (!(geometry.scale >= sclThr)) {
    cutUnscaled(*plane, graphA, geometry, *cue);
  } else if (!(sclThr >= 2.0f)) {
    warp(*plane, graphA, geometry, *cue);
  } else {
    blockAverage(*plane, graphA, geometry, *cue);
  }
  // Set before the measurement, because the id is among the hashed bytes.
  cue->idE = idA;
  cue->updateBinarySizeAndHash();
}
