#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"

#include <cmath>
#include <cstring>

#include "Kernel/common/src/Basic/error.h"
#include "Kernel/common/src/Basic/version.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/vgc_internal.h"
#include "Kernel/common/src/Graph/fits.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/PoseFeature/feature.h"
#include "Kernel/common/src/PoseFeature/posefeaturelib.h"
#include "Kernel/common/src/PoseFeature/satscanner.h"
#include "Kernel/common/src/Tensor/float2dalt.h"

using vgc_internal::field;
using vgc_internal::key;

namespace {

const int32 kVersion = 101;
const char* const kProcessSig =
    "float vgc_RectGenderFeature::process( const eim_ByteImage& imageA, const egp_SpatialGraph& graphA ) const";

// Truncation toward zero of a value from the fit; one outside int32 (or
// NaN) is refused instead of converted, which would overflow.
int32 truncated(float valueA) {
  if (!(std::fabs(valueA) < 2147483648.0f)) {
    throw ert_Error("%s:\nwindow size or coordinate %g out of range", kProcessSig, static_cast<double>(valueA));
  }
  return static_cast<int32>(valueA);
}

// The W x H section of imageA with its corner at (x0A, y0A); pixels outside
// imageA are 0.
void cutSection(const eim_ByteImage& imageA, int64 x0A, int64 y0A, int32 widthA, int32 heightA,
                eim_ByteImage& sectionA) {
  sectionA.size(widthA, heightA);
  sectionA.fill(0);
  const int64 left = std::max<int64>(x0A, 0);
  const int64 right = std::min<int64>(x0A + widthA, imageA.widthE);
  const int64 top = std::max<int64>(y0A, 0);
  const int64 bottom = std::min<int64>(y0A + heightA, imageA.heightE);
  if (left >= right) return;
  for (int64 y = top; y < bottom; ++y) {
    std::memcpy(sectionA.row(static_cast<int32>(y - y0A)) + (left - x0A), imageA.row(static_cast<int32>(y)) + left,
                static_cast<size_t>(right - left));
  }
}

}  // namespace

vgc_RectGenderFeature::vgc_RectGenderFeature(const vgc_RectGenderFeature& featureA) : ert_RefCounted(), ebs_Object() {
  operator=(featureA);
}

vgc_RectGenderFeature::vgc_RectGenderFeature(const ebs_Object& objectA) { operator=(objectA); }

ebs_Object& vgc_RectGenderFeature::operator=(const ebs_Object& objectA) {
  return operator=(vgc_internal::checkedSource<vgc_RectGenderFeature>(
      objectA, vgc_CID_RectGenderFeature, "ebs_Object& vgc_RectGenderFeature::operator=( const ebs_Object& objectA )"));
}

vgc_RectGenderFeature& vgc_RectGenderFeature::operator=(const vgc_RectGenderFeature& featureA) {
  if (this == &featureA) return *this;
  // The source may be the object this member holds (outer = *outer.member),
  // or a member of it, which assigning the member released while the rest of
  // the source was still to be read: what it holds is kept until the end.
  const ebs_ObjectArr formerFeatureArr(featureArrE, 1);
  featureArrE = featureA.featureArrE;  // clones
  patchWidthE = featureA.patchWidthE;
  patchHeightE = featureA.patchHeightE;
  scaleStepE = featureA.scaleStepE;
  borderWidthE = featureA.borderWidthE;
  borderHeightE = featureA.borderHeightE;
  refGraphE = featureA.refGraphE;
  useSubimageE = featureA.useSubimageE;
  return *this;
}

const ebs_ClassId& vgc_RectGenderFeature::classId() const { return vgc_classIdOf(vgc_CID_RectGenderFeature); }

esm_OutStream& vgc_RectGenderFeature::write(esm_OutStream& outA) const {
  ebs_Object::write(outA);
  ebs_writeVersion(outA, classId(), kVersion, true);
  field(outA, "feature arr = ", [&] { featureArrE.write(outA); });
  field(outA, "patch width = ", [&] { outA.write(patchWidthE); });
  field(outA, "patch height = ", [&] { outA.write(patchHeightE); });
  field(outA, "scale step = ", [&] { outA.write(scaleStepE); });
  field(outA, "border width = ", [&] { outA.write(borderWidthE); });
  field(outA, "border height = ", [&] { outA.write(borderHeightE); });
  field(outA, "ref graph = ", [&] { refGraphE.write(outA); });
  field(outA, "use subimage = ", [&] { outA.write(useSubimageE); });
  return outA;
}

esm_InStream& vgc_RectGenderFeature::read(esm_InStream& inA) {
  ebs_Object::read(inA);
  const int32 version = ebs_version(inA, classId(), kVersion, true);
  // Read aside and taken whole: a cut form left the feature holding the
  // fields read before the cut.
  vgc_RectGenderFeature stored;
  stored.useSubimageE = useSubimageE;
  key(inA, "feature arr =");
  stored.featureArrE.read(inA);
  key(inA, "patch width =");
  inA.read(stored.patchWidthE);
  key(inA, "patch height =");
  inA.read(stored.patchHeightE);
  key(inA, "scale step =");
  inA.read(stored.scaleStepE);
  key(inA, "border width =");
  inA.read(stored.borderWidthE);
  key(inA, "border height =");
  inA.read(stored.borderHeightE);
  key(inA, "ref graph =");
  stored.refGraphE.read(inA);
  // Version 1.00 has no flag: it keeps its value.
  if (version > 100) {
    key(inA, "use subimage =");
    inA.read(stored.useSubimageE);
  }
  operator=(stored);
  return inA;
}

bool vgc_RectGenderFeature::windowPosition(const egp_SpatialGraph& graphA, ets_Float3DVec& positionA) const {
  const ets_Float2DAlt fit = egp_alt2D(refGraphE, graphA, ets_RIGID);
  const ets_Float2DMat& m = fit.mat;
  const float angle = std::atan2(m.xy, m.xx);
  const float s = std::sqrt(std::fabs(m.xx * m.yy - m.yx * m.xy));
  // A face smaller than the patch, or a fit without a finite scale.
  if (!(s >= 1.0f) || !std::isfinite(s)) return false;

  const ets_Float2DVec half(static_cast<float>(0.5 * patchWidthE), static_cast<float>(0.5 * patchHeightE));
  const ets_Float2DVec centre = fit * half;
  ets_Float2DAlt undo;
  undo.setRotation(angle, centre);
  const ets_Float2DVec corner = undo * fit.vec;
  positionA = ets_Float3DVec(corner.x, corner.y, s);
  return true;
}

float vgc_RectGenderFeature::process(const eim_ByteImage& imageA, const egp_SpatialGraph& graphA) const {
  const vpf_Feature& poseFeature = vgc_internal::firstPoseFeature(featureArrE, kProcessSig);

  ets_Float3DVec u;
  if (!windowPosition(graphA, u)) return 0.0f;
  const ets_Float2DVec corner(u.x, u.y);
  const float s = u.z;

  vpf_SatScanner scanner;
  scanner.patchWidthE = patchWidthE;
  scanner.patchHeightE = patchHeightE;
  scanner.minScaleE = 1.0f;
  scanner.maxScaleE = -1.0f;
  scanner.scaleStepE = scaleStepE;
  scanner.borderWidthE = borderWidthE;
  scanner.borderHeightE = borderHeightE;

  bool moved;
  if (!useSubimageE) {
    scanner.assign(imageA, ets_IntRect(0, 0, 0, 0));
    // The scanner's window positions are 16-bit: one past them wrapped to
    // another window (a face at x = 66000 of a wide image was rated at
    // x = 464), so it is not rated, as a window that does not fit.
    auto addressable = [](float vA) {
      const float r = std::nearbyint(vA);
      return r >= -32768.0f && r <= 32767.0f;
    };
    moved = addressable(corner.x / s) && addressable(corner.y / s) &&
            scanner.goTo(ets_Float3DVec(corner.x, corner.y, s));
  } else {
    const int32 bw = truncated(static_cast<float>(borderWidthE) * s);
    const int32 bh = truncated(static_cast<float>(borderHeightE) * s);
    const int64 width = static_cast<int64>(truncated(static_cast<float>(patchWidthE) * s)) + 2 * static_cast<int64>(bw);
    const int64 height =
        static_cast<int64>(truncated(static_cast<float>(patchHeightE) * s)) + 2 * static_cast<int64>(bh);
    // Borders of a stored size near the int32 limit make W or H itself leave
    // int32 (the int32 sum would overflow and the narrowed side wrap to some
    // other section size). Every other size goes to the image, the
    // equalisation and the scanner, which raise their own errors.
    if (width != static_cast<int32>(width) || height != static_cast<int32>(height)) {
      throw ert_Error("%s:\nsub-image of %lld x %lld pixels cannot be made", kProcessSig, static_cast<long long>(width),
                      static_cast<long long>(height));
    }
    // Parameters the scanner refuses as it is assigned are refused before a
    // section that the image can hold is made for them: a stored border
    // beyond the scanner's bound had a section of up to 2 GB allocated and
    // equalised first, only to be refused. A section the image cannot hold
    // keeps the image's error.
    if (width >= 0 && height >= 0 && width * height <= INT32_MAX) {
      scanner.assign(eim_ByteImage(), ets_IntRect(0, 0, 0, 0));
    }
    const int64 x0 = static_cast<int64>(truncated(corner.x)) - bw;
    const int64 y0 = static_cast<int64>(truncated(corner.y)) - bh;
    eim_ByteImage section;
    cutSection(imageA, x0, y0, static_cast<int32>(width), static_cast<int32>(height), section);
    eim_HistEqualization().equalize(section, section);
    scanner.assign(section, ets_IntRect(0, 0, 0, 0));
    moved = scanner.goTo(ets_Float3DVec(corner.x - static_cast<float>(x0), corner.y - static_cast<float>(y0), s));
  }
  // A window the scanner could not move to (or too small for the pose
  // feature) is not rated: the scanner's previous window would be stale.
  // So is one larger than the scanner's image: the scale stays where it
  // was while the move itself succeeds, and a face that fills the frame
  // was rated by a patch-sized window in the image's corner.
  const int32 needWidth = std::max(patchWidthE, poseFeature.patchWidth());
  const int32 needHeight = std::max(patchHeightE, poseFeature.patchHeight());
  if (!moved || scanner.scale() != s || !scanner.windowFits(scanner.x(), scanner.y(), needWidth, needHeight)) {
    return 0.0f;
  }
  const eim_ByteImage& work = scanner.workImage();
  const float a = poseFeature.activity(work.row(scanner.y()) + scanner.x(), work.widthE);
  return vgc_GaborGenderFeature::squash(a);
}
