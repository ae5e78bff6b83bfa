/*
 * Cuts a region out of a carrier's image, resamples it to the set output size and moves the image
 * info, graph and point cluster into the same coordinates. inProcess picks a region from one
 * source, turns it into a crop, rounds that to whole pixels and resamples it; the area really
 * resampled then defines the mapping for the other outputs. Inputs are held before outputs are
 * requested, because both may use one id. Two id tables drive copying, writing and reading, so
 * their order is part of the stored format, and write and readInPlace must pass through the fields
 * in the same order.
 */
#include "Kernel/common/src/API/crprszcnv.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Kernel/common/src/API/apilib.h"
#include "Kernel/common/src/Basic/checkedsource.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Geometry/geometrylib.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Tensor/intconv.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/rectobj.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

// Written at the head of the stored form. readInPlace gates later fields on it: 201 brought the
// aspect lock, 202 the cluster ids and crop-only flag, 203 the source size. A new stored field
// needs a higher number here and a gate there.
const int32 kCrpRszVersion = 203;
const char kProcess[] = "void epi_CrpRszCnv::inProcess() const: ";
const int64 kMaxOutputPixels = int64{1} << 24;
const int64 kMaxCropPixels = int64{1} << 26;

// One stored id setting, reached through a member pointer so that assignment, write and
// readInPlace can loop over the same tables. The key goes into the text form, and the bare key is
// what the reader expects.
struct IdField {
  const char* key;  // padded to the value column
  const char* bare;
  epi_DCRID epi_CrpRszCnv::*field;
  // Zero means the id is present in every version that can be read.
  int32 since;  // first version that stores it
};

// Entry order is stream order, in binary as well as text. readInPlace walks exactly four entries
// of each table, so adding one here means changing that loop too.
const IdField kInIds[] = {
    {"in image id =        ", "in image id =", &epi_CrpRszCnv::inImageIdE, 0},
    {"in image info id =   ", "in image info id =", &epi_CrpRszCnv::inImageInfoIdE, 0},
    {"in graph id =        ", "in graph id =", &epi_CrpRszCnv::inGraphIdE, 0},
    {"in poi cluster id =  ", "in poi cluster id =", &epi_CrpRszCnv::inPoiClusterIdE, 202},
};
const IdField kOutIds[] = {
    {"out image id =       ", "out image id =", &epi_CrpRszCnv::outImageIdE, 0},
    {"out image info id =  ", "out image info id =", &epi_CrpRszCnv::outImageInfoIdE, 0},
    {"out graph id =       ", "out graph id =", &epi_CrpRszCnv::outGraphIdE, 0},
    {"out poi cluster id = ", "out poi cluster id =", &epi_CrpRszCnv::outPoiClusterIdE, 202},
};

// The sub-rectangle sA of aA (relative coordinates): the min corner in float,
// the max corner in double.
ets_FloatRect subRegion(const ets_FloatRect& aA, const ets_FloatRect& sA) {
  // The max corner is measured back from aA's own max corner, so a sub-rectangle ending at 1
  // reproduces that corner exactly instead of a rounded sum. For x from 100 to 300 and a sub range
  // of 0.25 to 0.75, min is 100 + 200 * 0.25 = 150 and max is 300 + 200 * (-0.25) = 250.
  float w = aA.vecMax.x - aA.vecMin.x, h = aA.vecMax.y - aA.vecMin.y;
  ets_FloatRect r;
  r.vecMin = ets_Float2DVec(aA.vecMin.x + w * sA.vecMin.x, aA.vecMin.y + h * sA.vecMin.y);
  r.vecMax = ets_Float2DVec(static_cast<float>(aA.vecMax.x + static_cast<double>(w) * (sA.vecMax.x - 1.0)),
                            static_cast<float>(aA.vecMax.y + static_cast<double>(h) * (sA.vecMax.y - 1.0)));
  return r;
}

ets_Float2DVec centreOf(const ets_FloatRect& rA) {
  return ets_Float2DVec((rA.vecMin.x + rA.vecMax.x) * 0.5f, (rA.vecMin.y + rA.vecMax.y) * 0.5f);
}

const char* idName(epi_DCRID idA) { return epi_name(idA); }

// The object under idA, null when the carrier holds none.
ebs_ObjectPtr heldIfPresent(const epi_CommonDCR& dcrA, epi_DCRID idA) {
  // The unused id is ruled out before the object set is asked. A null result is a normal answer
  // here: graph and cluster are optional, and inProcess decides whether their absence matters.
  if (idA == epi_UNUSED || !dcrA.objectSet().contains(static_cast<int32>(idA))) return ebs_ObjectPtr();
  return dcrA.objectSet().objectRef(static_cast<int32>(idA)).ptr();
}

// A rounded crop without width or height becomes the 10 x 10 square about
// its centre, kept inside int32.
ets_IntRect smallSquare(const ets_IntRect& rA) {
  // The sums are taken in 64 bits because two int32 corners can overflow. Both sides are replaced
  // even if only one was empty: x 7 to 7 with y 20 to 40 has the centre (7, 30) and becomes x 2 to
  // 12, y 25 to 35.
  int64 cx = (static_cast<int64>(rA.vecMin.x) + rA.vecMax.x) / 2;
  int64 cy = (static_cast<int64>(rA.vecMin.y) + rA.vecMax.y) / 2;
  cx = std::clamp<int64>(cx, INT32_MIN + 5, INT32_MAX - 5);
  cy = std::clamp<int64>(cy, INT32_MIN + 5, INT32_MAX - 5);
  return ets_IntRect(static_cast<int32>(cx - 5), static_cast<int32>(cy - 5), static_cast<int32>(cx + 5),
                     static_cast<int32>(cy + 5));
}

// Halves go up for negative values as well: 2.5 gives 3 and -2.5 gives -2. The sum is done in
// double because in float the largest value below 0.5 plus 0.5 would round to 1.
int32 roundedHalfUp(float vA) { return ets_truncToInt32(std::floor(static_cast<double>(vA) + 0.5)); }

}  // namespace

// The defaults start at the image info's box with fallback allowed, keep the full region (sub box
// 0 to 1) and leave the fixed source size off, since both source sides are 0. Input and output ids
// are equal, so a default module replaces the entries it reads.
epi_CrpRszCnv::epi_CrpRszCnv()
    : actionTypeE(epi_FALLBACK),
      imageSectionTypeE(epi_BOUNDING_BOX),
      groupIdMaskE(0xFFFFFFFFu),
      subBoundingBoxE(0, 0, 1, 1),
      widthE(128),
      heightE(128),
      objectSizeRatioE(0.7f),
      inImageIdE(epi_MAIN_BYTE_IMAGE),
      inImageInfoIdE(epi_MAIN_IMAGE_INFO),
      inGraphIdE(epi_MAIN_SPATIAL_GRAPH),
      inPoiClusterIdE(epi_UNUSED),
      outImageIdE(epi_MAIN_BYTE_IMAGE),
      outImageInfoIdE(epi_MAIN_IMAGE_INFO),
      outGraphIdE(epi_MAIN_SPATIAL_GRAPH),
      outPoiClusterIdE(epi_UNUSED),
      lockAspectRatioE(true),
      srcWidthE(0),
      srcHeightE(0),
      cropOnlyE(false) {
  // An inherited member, which the initializer list cannot name.
  processApprovedOnlyE = false;
}

// Defaults are set first and then overwritten, so a setting left out of the assignment below would
// silently keep its default in every copy.
epi_CrpRszCnv::epi_CrpRszCnv(const epi_CrpRszCnv& cnvA) : epi_CrpRszCnv() { operator=(cnvA); }

epi_CrpRszCnv::~epi_CrpRszCnv() {}

const ebs_ClassId& epi_CrpRszCnv::classId() const { return epi_classIdOf(epi_CID_CrpRszCnv); }

ebs_Object& epi_CrpRszCnv::operator=(const ebs_Object& objectA) {
  return operator=(ebs_assignableAs<epi_CrpRszCnv>(objectA, epi_classIdOf(epi_CID_CrpRszCnv)));
}

// The cast selects the ebs_Object overload, which forwards to the typed assignment. Without it the
// call would resolve to this same function and recurse without end.
epi_Module& epi_CrpRszCnv::operator=(const epi_Module& moduleA) {
  operator=(static_cast<const ebs_Object&>(moduleA));
  return *this;
}

// The copy constructor and both base-class overloads end here, so each new setting has to be added
// to this list or to one of the id tables.
epi_CrpRszCnv& epi_CrpRszCnv::operator=(const epi_CrpRszCnv& cnvA) {
  epi_Module::operator=(cnvA);
  actionTypeE = cnvA.actionTypeE;
  imageSectionTypeE = cnvA.imageSectionTypeE;
  groupIdMaskE = cnvA.groupIdMaskE;
  subBoundingBoxE = cnvA.subBoundingBoxE;
  widthE = cnvA.widthE;
  heightE = cnvA.heightE;
  objectSizeRatioE = cnvA.objectSizeRatioE;
  for (const IdField& f : kInIds) this->*f.field = cnvA.*f.field;
  for (const IdField& f : kOutIds) this->*f.field = cnvA.*f.field;
  lockAspectRatioE = cnvA.lockAspectRatioE;
  srcWidthE = cnvA.srcWidthE;
  srcHeightE = cnvA.srcHeightE;
  cropOnlyE = cnvA.cropOnlyE;
  return *this;
}

void epi_CrpRszCnv::inProcess() const {
  // Every input is held and class-checked first: an output entry may share
  // an input's id and replace it before it is read.
  ebs_ObjectPtr imageHeld =
      epi_heldInput(dcrE, inImageIdE, "void epi_CrpRszCnv::inProcess() const: input image '%s' not found in data carrier");
  ebs_ObjectPtr infoHeld = epi_heldInput(
      dcrE, inImageInfoIdE, "void epi_CrpRszCnv::inProcess() const: input image info '%s' not found in data carrier");
  // An empty sub box would leave no region whichever source is chosen, so this fails even under
  // epi_FALLBACK.
  if (subBoundingBoxE.isEmpty()) throw ert_Error("%ssub bounding box is zero", kProcess);
  const epi_CommonDCR& in = dcrE;
  const eim_Image& image = in.image(inImageIdE);
  const eim_ImageInfo& info = in.imageInfo(inImageInfoIdE);
  ebs_ObjectPtr graphHeld = heldIfPresent(dcrE, inGraphIdE);
  ebs_ObjectPtr clusterHeld = heldIfPresent(dcrE, inPoiClusterIdE);
  // A missing graph or cluster just switches its output off; it becomes an error only when it is
  // the chosen section and fallback is not allowed.
  bool graphOut = outGraphIdE != epi_UNUSED && !graphHeld.isNull();
  bool clusterOut = outPoiClusterIdE != epi_UNUSED && !clusterHeld.isNull();
  // A graph that is neither the region's source nor to be output is not checked, because nothing
  // below reads it.
  if (!graphHeld.isNull() && (imageSectionTypeE == epi_GRAPH_BOUNDING_BOX || graphOut)) {
    in.spatialGraph(inGraphIdE);  // the class check
  }
  // The graph section is included because it can fall back to the cluster. The static casts to
  // ege_Cluster2D below rely on this test.
  if (!clusterHeld.isNull() && !clusterHeld->isA(ege_classIdOf(ege_CID_Cluster2D)) &&
      (imageSectionTypeE == epi_GRAPH_BOUNDING_BOX || imageSectionTypeE == epi_POI_BOUNDING_BOX || clusterOut)) {
    throw ert_Error("%sinput poi cluster '%s' of type '%s' is not an ege_Cluster2D", kProcess, idName(inPoiClusterIdE),
                    clusterHeld->classId().name);
  }

  ebs_ObjectPtr imageOut;
  eim_ByteImage& out =
      static_cast<eim_ByteImage&>(epi_heldOutput(dcrE, outImageIdE, eim_classIdOf(eim_CID_ByteImage), imageOut));

  const bool fallback = actionTypeE == epi_FALLBACK;
  // With both source sides above 0 the region has a fixed size and the chosen source supplies just
  // its centre. Setting only one of them has no effect.
  const bool fixed = srcWidthE > 0 && srcHeightE > 0;
  const int32 imageW = image.width(), imageH = image.height();
  // The source sides are fractions of the image: 0.5 and 0.25 on a 640 x 480 image give a box of
  // 320 x 120 about the given point.
  auto box = [&](const ets_Float2DVec& mA) {
    return ets_FloatRect(mA, srcWidthE * static_cast<float>(imageW), srcHeightE * static_cast<float>(imageH));
  };
  // May be infinite or not a number at this point; the ratio is tested later, where the factor is
  // really used, so whole-image and crop-only runs accept any ratio.
  float f = 1.0f / objectSizeRatioE;
  bool wholeImage = false;
  ets_FloatRect region;
  epi_ImageSectionType section = imageSectionTypeE;
  // Each pass finds a region, throws, or moves section one step along graph, cluster, info box,
  // whole image. The steps go one way and the last one succeeds, so the loop ends.
  for (bool found = false; !found;) {
    switch (section) {
      case epi_GRAPH_BOUNDING_BOX: {
        if (graphHeld.isNull()) {
          if (!fallback) throw ert_Error("input graph '%s' not found in data carrier", idName(inGraphIdE));
          section = epi_POI_BOUNDING_BOX;
          break;
        }
        const egp_SpatialGraph& graph = static_cast<const egp_SpatialGraph&>(*graphHeld);
        if (fixed) {
          // The fixed-size centre is asked for with every mask bit set; groupIdMaskE takes effect
          // in the bounding-box branch.
          ets_Float3DVec m = graph.centerOfGravity(0xFFFFFFFFu);
          region = subRegion(box(ets_Float2DVec(m.x, m.y)), subBoundingBoxE);
        } else {
          region = subRegion(graph.boundingBoxXY(groupIdMaskE), subBoundingBoxE);
        }
        if (region.isEmpty()) {
          if (!fallback) throw ert_Error("bounding box of selected graph is zero");
          section = epi_POI_BOUNDING_BOX;
          break;
        }
        found = true;
        break;
      }
      case epi_POI_BOUNDING_BOX: {
        if (clusterHeld.isNull()) {
          if (!fallback) throw ert_Error("input poi cluster '%s' not found in data carrier", idName(inPoiClusterIdE));
          section = epi_BOUNDING_BOX;
          break;
        }
        const ege_Cluster2D& cluster = static_cast<const ege_Cluster2D&>(*clusterHeld);
        region = subRegion(fixed ? box(cluster.center()) : cluster.boundingBox(), subBoundingBoxE);
        if (region.isEmpty()) {
          if (!fallback) throw ert_Error("bounding box of selected poi is zero");
          section = epi_BOUNDING_BOX;
          break;
        }
        found = true;
        break;
      }
      case epi_BOUNDING_BOX:
        // The source box itself is tested here, before any fixed size is applied, so an empty box
        // leads to the whole image instead of lending its centre to a fixed-size region.
        if (info.boundingBoxE.isEmpty()) {
          if (!fallback) throw ert_Error("bounding box of image info is zero");
          section = epi_WHOLE_IMAGE;
          break;
        }
        region = subRegion(fixed ? box(centreOf(info.boundingBoxE)) : info.boundingBoxE, subBoundingBoxE);
        found = true;
        break;
      case epi_WHOLE_IMAGE: {
        if (fixed) {
          region = subRegion(box(ets_Float2DVec(static_cast<float>(imageW / 2), static_cast<float>(imageH / 2))),
                             subBoundingBoxE);
        } else {
          // Offsets from both edges are cut to whole pixels, the far one counted back from the
          // image's end. A width of 641 with a sub range of 0.1 to 0.9 gives min 64 (from 64.1)
          // and max 641 - 64 = 577.
          float w = static_cast<float>(imageW), h = static_cast<float>(imageH);
          region = ets_FloatRect(static_cast<float>(ets_truncToInt32(w * subBoundingBoxE.vecMin.x)),
                                 static_cast<float>(ets_truncToInt32(h * subBoundingBoxE.vecMin.y)),
                                 static_cast<float>(imageW + static_cast<int64>(
                                                                 ets_truncToInt32(w * (subBoundingBoxE.vecMax.x - 1)))),
                                 static_cast<float>(imageH + static_cast<int64>(
                                                                 ets_truncToInt32(h * (subBoundingBoxE.vecMax.y - 1)))));
        }
        // The whole image is not enlarged around an object, so the size ratio is replaced by 1 and
        // its check is skipped.
        f = 1;
        wholeImage = true;
        found = true;
        break;
      }
      default:
        throw ert_Error("%sunhandled image section type '%s'", kProcess, epi_name(section));
    }
  }

  ets_FloatRect crop;
  // The window has the output's own size, so the region contributes only its centre, and the
  // aspect step below finds nothing to widen. A centre of (100, 80) with a 128 x 128 output gives
  // x 36 to 164 and y 16 to 144. Non-positive sizes get through here and are rejected further
  // down.
  if (cropOnlyE) {
    ets_Float2DVec c = centreOf(region);
    double x0 = ets_truncToInt32(c.x - widthE / 2.0), y0 = ets_truncToInt32(c.y - heightE / 2.0);
    crop = ets_FloatRect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x0 + widthE),
                         static_cast<float>(y0 + heightE));
  } else {
    // A ratio of 0 makes the factor infinite and one that is no number makes
    // it undefined: either leaves the crop undefined. An infinite ratio gives
    // the factor 0 and takes the zero-size path below like any other point.
    if (!wholeImage && (objectSizeRatioE == 0 || std::isnan(objectSizeRatioE))) {
      throw ert_Error("%sobject size ratio %g is zero or not a number", kProcess, static_cast<double>(objectSizeRatioE));
    }
    // Scales the region about its centre. With a ratio of 0.7, x from 100 to 170 has centre 135;
    // its half width of 35 becomes 50, so the crop runs from 85 to 185 and the 70-pixel object
    // fills 0.7 of it.
    ets_Float2DVec c = centreOf(region);
    crop = ets_FloatRect(c.x + f * (region.vecMin.x - c.x), c.y + f * (region.vecMin.y - c.y),
                         c.x + f * (region.vecMax.x - c.x), c.y + f * (region.vecMax.y - c.y));
  }

  // Both sizes have to be positive before the aspect step divides by them and before the output is
  // allocated.
  if (heightE <= 0) throw ert_Error("%sheightE = %i is smaller or equal zero", kProcess, heightE);
  if (widthE <= 0) throw ert_Error("%swidthE = %i is smaller or equal zero", kProcess, widthE);
  // Stored sizes decide the allocations below: the output is bounded at
  // 4096 x 4096 pixels and a crop reaching outside the image at 2^26 pixels
  // (a converter's face crops are a few hundred pixels a side, the crop of
  // an 8K frame 2^25 pixels).
  if (static_cast<int64>(widthE) * heightE > INT32_MAX) {
    throw ert_Error("%soutput size %i x %i has more pixels than int32 counts", kProcess, widthE, heightE);
  }
  // 4096 x 4096 is 16777216 pixels and just passes; 4097 x 4096 does not.
  if (static_cast<int64>(widthE) * heightE > kMaxOutputPixels) {
    throw ert_Error("%soutput size %i x %i has more than %lld pixels", kProcess, widthE, heightE,
                    static_cast<long long>(kMaxOutputPixels));
  }

  const char kNoHeight[] = "epi_CrpRszCnv::inProcess(): height of region of interest is zero";
  const char kNoWidth[] = "epi_CrpRszCnv::inProcess(): width of region of interest is zero";
  // Written as a negated comparison so that a size that is not a number also counts as zero. The
  // replacement sets both sides to 10, so a crop of width 50 and no height loses its width too.
  if (!(crop.vecMax.y - crop.vecMin.y > 0)) {
    ert_warning("%s", kNoHeight);
    crop = ets_FloatRect(centreOf(crop), 10, 10);
  }
  if (!(crop.vecMax.x - crop.vecMin.x > 0)) {
    ert_warning("%s", kNoWidth);
    crop = ets_FloatRect(centreOf(crop), 10, 10);
  }

  const float outW = static_cast<float>(widthE), outH = static_cast<float>(heightE);
  if (lockAspectRatioE) {
    float sw = crop.vecMax.x - crop.vecMin.x, sh = crop.vecMax.y - crop.vecMin.y;
    ets_Float2DVec c = centreOf(crop);
    // Cross products compare the two aspect ratios without a division. The shorter side grows
    // about the centre and neither is cut, so the whole crop stays in view: 100 x 50 for a 128 x
    // 128 output compares 6400 with 12800, and the height becomes 100 * 128 / 128 = 100.
    if (sh * outW > sw * outH) {
      float nw = sh * outW / outH;
      crop.vecMin.x = c.x - nw * 0.5f;
      crop.vecMax.x = c.x + nw * 0.5f;
    } else if (sh * outW < sw * outH) {
      float nh = sw * outH / outW;
      crop.vecMin.y = c.y - nh * 0.5f;
      crop.vecMax.y = c.y + nh * 0.5f;
    }
  }

  // Corners are rounded one by one, so the size can shift slightly: 10.4 to 20.5 becomes 10 to 21,
  // which is 11 pixels where the crop had 10.1.
  ets_IntRect si(roundedHalfUp(crop.vecMin.x), roundedHalfUp(crop.vecMin.y), roundedHalfUp(crop.vecMax.x),
                 roundedHalfUp(crop.vecMax.y));
  // A crop that rounds (or, not finite, converts) to no width or height
  // takes the small square too: nothing below may divide by zero.
  if (si.vecMax.y <= si.vecMin.y) {
    ert_warning("%s", kNoHeight);
    si = smallSquare(si);
  }
  if (si.vecMax.x <= si.vecMin.x) {
    ert_warning("%s", kNoWidth);
    si = smallSquare(si);
  }
  const int64 siW = static_cast<int64>(si.vecMax.x) - si.vecMin.x, siH = static_cast<int64>(si.vecMax.y) - si.vecMin.y;
  // Each side may span the whole int32 range, so the sides are bounded before
  // their product is taken.
  if (siW > INT32_MAX || siH > INT32_MAX || siW * siH > INT32_MAX) {
    throw ert_Error("%scrop of %lld x %lld pixels has more pixels than int32 counts", kProcess,
                    static_cast<long long>(siW), static_cast<long long>(siH));
  }
  // Only a crop reaching outside the image allocates by its own size (the
  // padded copy below); one inside takes no more than the image holds.
  const bool inside = si.vecMin.x >= 0 && si.vecMin.y >= 0 && si.vecMax.x <= imageW && si.vecMax.y <= imageH;
  if (!inside && siW * siH > kMaxCropPixels) {
    throw ert_Error("%scrop of %lld x %lld pixels has more than %lld pixels", kProcess, static_cast<long long>(siW),
                    static_cast<long long>(siH), static_cast<long long>(kMaxCropPixels));
  }

  // The input stays readable while the output (which may be the same
  // object) is resized.
  eim_ImagePtr inputCopy;
  const eim_Image* source = &image;
  // Objects are compared, not ids, because an equal id does not tell whether the output entry is
  // the very object being read. A separate output needs no copy.
  if (source == &out) {
    inputCopy.create(image.imageType());
    *inputCopy = image;
    source = &*inputCopy;
  }
  // The area that rescale reports as used, kept in input image coordinates. Everything mapped
  // below follows it rather than si.
  ets_IntRect rescaled;
  if (inside) {
    rescaled = out.rescale(*source, si, widthE, heightE);
  } else {
    // The part outside the image is black before resampling; the section
    // copy alone would repeat the edges there.
    eim_ByteImage padded;
    padded.size(static_cast<int32>(siW), static_cast<int32>(siH));
    padded.fill(0);
    // The part of the crop that lies on the image is copied to its place in the padded image. For
    // x from -20 to 80, columns 0 to 80 land at column 20 of a 100-pixel-wide image.
    int32 x0 = std::max(si.vecMin.x, 0), y0 = std::max(si.vecMin.y, 0);
    int32 x1 = std::min(si.vecMax.x, imageW), y1 = std::min(si.vecMax.y, imageH);
    // A crop entirely off the image has nothing to copy and stays black.
    if (x1 > x0 && y1 > y0) {
      padded.copy(x0 - si.vecMin.x, y0 - si.vecMin.y, *source, ets_IntRect(x0, y0, x1, y1));
    }
    rescaled = out.rescale(padded, ets_IntRect(0, 0, padded.width(), padded.height()), widthE, heightE);
    // Moves the reported area from the padded image's coordinates back to the input's by adding
    // si's min corner: 0 to 100 becomes -20 to 80 in the example above.
    rescaled = ets_IntRect(si.vecMin.x + rescaled.vecMin.x, si.vecMin.y + rescaled.vecMin.y,
                           si.vecMin.x + rescaled.vecMax.x, si.vecMin.y + rescaled.vecMax.y);
  }
  // From here on crop is the area actually resampled, so the stored region, the info and the
  // cluster agree with the output's pixels.
  crop = ets_FloatRect(static_cast<float>(rescaled.vecMin.x), static_cast<float>(rescaled.vecMin.y),
                       static_cast<float>(rescaled.vecMax.x), static_cast<float>(rescaled.vecMax.y));

  // Maps input coordinates to output coordinates. A crop from 85 to 185 and an output width of 128
  // give a scale of 1.28, which takes x = 135 to (135 - 85) * 1.28 = 64.
  const float sx = outW / (crop.vecMax.x - crop.vecMin.x), sy = outH / (crop.vecMax.y - crop.vecMin.y);
  auto toOutput = [&](const ets_Float2DVec& pA) {
    return ets_Float2DVec((pA.x - crop.vecMin.x) * sx, (pA.y - crop.vecMin.y) * sy);
  };
  ets_FloatRect valid;
  valid.intersect(ets_FloatRect(0, 0, static_cast<float>(imageW), static_cast<float>(imageH)), crop);
  // Tone-down runs only when the image covers part of the output. For a crop from -20 to 80 and a
  // width of 128 the covered part is 25.6 to 128; full cover has nothing to suppress, and a crop
  // that misses the image is already black.
  if (valid.vecMax.x - valid.vecMin.x > 0 && valid.vecMax.y - valid.vecMin.y > 0) {
    valid = ets_FloatRect(toOutput(valid.vecMin).x, toOutput(valid.vecMin).y, toOutput(valid.vecMax).x,
                          toOutput(valid.vecMax).y);
    if (!(valid.vecMin.x <= 0 && valid.vecMin.y <= 0 && valid.vecMax.x >= outW && valid.vecMax.y >= outH)) {
      eim_ToneDownBckSpp().suppress(out, ets_IntPolygon(valid));
    }
  }

  ebs_ObjectPtr roiOut;
  // Stored whatever the output ids are, in input image coordinates, so that a later step can map
  // results back.
  static_cast<ets_FloatRectObj&>(epi_heldOutput(dcrE, epi_MAIN_ROI, ets_classIdOf(ets_CID_FloatRectObj), roiOut)).rect =
      crop;

  if (outImageInfoIdE != epi_UNUSED) {
    ebs_ObjectPtr infoOut;
    eim_ImageInfo& outInfo = static_cast<eim_ImageInfo&>(
        epi_heldOutput(dcrE, outImageInfoIdE, eim_classIdOf(eim_CID_ImageInfo), infoOut));
    // Takes over all of the input's info and then moves the box and polygon. If input and output
    // are one object, the original coordinates are gone after this, so code that needs them has to
    // come earlier.
    outInfo = static_cast<const eim_ImageInfo&>(*infoHeld);
    outInfo.boundingBoxE.vecMin = toOutput(outInfo.boundingBoxE.vecMin);
    outInfo.boundingBoxE.vecMax = toOutput(outInfo.boundingBoxE.vecMax);
    for (int32 i = 0; i < outInfo.boundingPolygonE.size(); ++i) {
      outInfo.boundingPolygonE[i] = toOutput(outInfo.boundingPolygonE[i]);
    }
  }

  if (graphOut && inGraphIdE != epi_UNUSED) {
    // Demands the exact class number, where the cluster was tested with isA.
    if (graphHeld->classId().number != egp_CID_SpatialGraph) {
      throw ert_Error("input graph '%s' of type '%s' is not a spatial graph", idName(inGraphIdE),
                      graphHeld->classId().name);
    }
    ebs_ObjectPtr graphOutHeld;
    egp_SpatialGraph& outGraph = static_cast<egp_SpatialGraph&>(
        epi_heldOutput(dcrE, outGraphIdE, egp_classIdOf(egp_CID_SpatialGraph), graphOutHeld));
    // A copy, because the output entry may be the same graph and would otherwise be read while it
    // is being rescaled.
    egp_SpatialGraph source(static_cast<const egp_SpatialGraph&>(*graphHeld));
    outGraph.rescale(source, rescaled, widthE, heightE);
  }

  if (clusterOut && inPoiClusterIdE != epi_UNUSED) {
    ebs_ObjectPtr clusterOutHeld;
    ege_Cluster2D& outCluster = static_cast<ege_Cluster2D&>(
        epi_heldOutput(dcrE, outPoiClusterIdE, ege_classIdOf(ege_CID_Cluster2D), clusterOutHeld));
    // Receives the same area as the graph, as floats instead of whole pixels.
    outCluster.rescale(static_cast<const ege_Cluster2D&>(*clusterHeld), crop, outW, outH);
  }
}

// Both branches have to list the fields in the order readInPlace takes them. The binary one
// returns early; the text one adds keys and a closing line.
esm_OutStream& epi_CrpRszCnv::write(esm_OutStream& outA) const {
  epi_Module::write(outA);
  if (outA.ioType() != esm_IO_ASCII) {
    outA.write(kCrpRszVersion);
    outA << actionTypeE << imageSectionTypeE;
    outA.write(groupIdMaskE.word);
    subBoundingBoxE.writeFields(outA);
    outA.write(widthE);
    outA.write(heightE);
    outA.write(objectSizeRatioE);
    for (const IdField& f : kInIds) outA << this->*f.field;
    for (const IdField& f : kOutIds) outA << this->*f.field;
    outA.write(lockAspectRatioE);
    outA.write(srcWidthE);
    outA.write(srcHeightE);
    outA.write(cropOnlyE);
    return outA;
  }
  outA.write("epi_CrpRszCnv version = ");
  ebs_Version(kCrpRszVersion).write(outA);
  outA.write("\naction type =           ");
  outA << actionTypeE;
  outA.write("\nimage section type =    ");
  outA << imageSectionTypeE;
  outA.write("\ngroup id mask =         ");
  groupIdMaskE.write(outA);
  outA.write("\nsub bounding box:\n");
  subBoundingBoxE.writeFields(outA);
  outA.write("\nwidth =              ");
  outA.write(widthE);
  outA.write("\nheight =             ");
  outA.write(heightE);
  outA.write("\nobject size ratio =  ");
  outA.write(objectSizeRatioE);
  outA.put('\n');
  for (const IdField& f : kInIds) {
    outA.write(f.key);
    outA << this->*f.field;
    outA.put('\n');
  }
  for (const IdField& f : kOutIds) {
    outA.write(f.key);
    outA << this->*f.field;
    outA.put('\n');
  }
  // The two blanks after the sign are part of what the reader matches, so the spacing of this key
  // cannot be changed freely.
  outA.write("lock aspect ratio =  ");
  outA.write(lockAspectRatioE);
  outA.write("\nsrc width =  ");
  outA.write(srcWidthE);
  outA.write("\nsrc height = ");
  outA.write(srcHeightE);
  outA.write("\ncrop only =          ");
  outA.write(cropOnlyE);
  outA.put('\n');
  epi_writeEndLine(outA, classId());
  return outA;
}

esm_InStream& epi_CrpRszCnv::read(esm_InStream& inA) {
  // readInPlace overwrites settings one after another, so it is handed to epi_readWhole and not
  // called directly on this module.
  return epi_readWhole(*this, inA, &epi_CrpRszCnv::readInPlace);
}

// Fields newer than the stored version are skipped and keep the value the module already has,
// apart from the aspect lock. A version 200 stream therefore leaves the cluster ids, source size
// and crop-only flag untouched.
esm_InStream& epi_CrpRszCnv::readInPlace(esm_InStream& inA) {
  epi_Module::read(inA);
  bool text = inA.ioType() == esm_IO_ASCII;
  int32 version = ebs_version(inA, classId(), kCrpRszVersion, false);
  if (text) inA.expect("action type =");
  inA >> actionTypeE;
  if (text) inA.expect("image section type =");
  inA >> imageSectionTypeE;
  if (text) inA.expect("group id mask =");
  groupIdMaskE.read(inA);
  if (text) inA.expect("sub bounding box:");
  subBoundingBoxE.readFields(inA);
  if (text) inA.expect("width =");
  inA.read(widthE);
  if (text) inA.expect("height =");
  inA.read(heightE);
  if (text) inA.expect("object size ratio =");
  inA.read(objectSizeRatioE);
  for (const IdField* ids : {kInIds, kOutIds}) {
    // Looping over the two arrays this way turns them into plain pointers, which lose their
    // length; hence the literal count.
    for (int32 i = 0; i < 4; ++i) {
      if (version < ids[i].since) continue;
      if (text) inA.expect(ids[i].bare);
      inA >> this->*ids[i].field;
    }
  }
  if (version >= 201) {
    // Matched with its padding: the value follows exactly two blanks.
    if (text) inA.expect("lock aspect ratio =  ");
    inA.read(lockAspectRatioE);
  } else {
    // Set outright instead of left alone, so older data gets the lock whatever the module held
    // before.
    lockAspectRatioE = true;
  }
  // The gates follow the order in which write puts the fields, not the order of versions: a
  // version 202 stream skips the source size and goes straight on to the crop-only flag.
  if (version >= 203) {
    if (text) inA.expect("src width =");
    inA.read(srcWidthE);
    if (text) inA.expect("src height =");
    inA.read(srcHeightE);
  }
  if (version >= 202) {
    if (text) inA.expect("crop only =");
    inA.read(cropOnlyE);
  }
  return inA;
}
