#include "Kernel/common/src/ColorCascade/channelarr.h"

#include <cmath>

#include "Kernel/common/src/ColorCascade/cc_internal.h"
#include "Kernel/common/src/ColorCascade/patch.h"

using vcf_internal::expectKey;
using vcf_internal::writeField;

namespace {
const int32 kVersion = 100;
const char* const kReadSignature = "esm_InStream& vcf_ChannelArr::read( esm_InStream& inA )";
const char* const kWriteSignature = "esm_OutStream& vcf_ChannelArr::write( esm_OutStream& outA ) const";

const char* const kInitSignature =
    "void vcf_ChannelArr::init( float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA ) const";

// Element indexA of the feature list as a feature. The read checks every
// element, but the list is a public member a caller may fill with anything:
// an empty element or one of another class raises the read's texts with
// sigA, where a cast would have run it as a feature.
vcf_Feature& featureAt(const ebs_ObjectList& listA, int32 indexA, const char* sigA) {
  ebs_Object* object = listA.ref(indexA).get();
  if (object == nullptr) throw ert_Error("%s:\nmissing feature", sigA);
  vcf_Feature* feature = object->isA(vcf_classIdOf(vcf_CID_Feature)) ? dynamic_cast<vcf_Feature*>(object) : nullptr;
  if (feature == nullptr) {
    throw ert_Error("%s:\ninvalid feature (%s); must inherit vcf_Feature", sigA, object->classId().name);
  }
  return *feature;
}
}  // namespace

VCF_COMMON_MEMBERS(vcf_ChannelArr, vcf_CID_ChannelArr)

vcf_ChannelArr& vcf_ChannelArr::operator=(const vcf_ChannelArr& arrA) {
  if (this == &arrA) return *this;
  featureListE = arrA.featureListE;
  dropChannels();
  return *this;
}

void vcf_ChannelArr::dropChannels() const {
  activeE.free();
  channelCopiesE.free();
  selectionE.size(0);
  selectionSizeE = 0;
}

void vcf_ChannelArr::clear() const {
  selectionSizeE = 0;
  invPatchAreaE = 0.0f;
}

int32 vcf_ChannelArr::patchWidth() const {
  return featureListE.size() == 0 ? 0
                                 : featureAt(featureListE, 0, "int32 vcf_ChannelArr::patchWidth() const").patchWidth();
}

int32 vcf_ChannelArr::patchHeight() const {
  return featureListE.size() == 0 ? 0
                                 : featureAt(featureListE, 0, "int32 vcf_ChannelArr::patchHeight() const").patchHeight();
}

void vcf_ChannelArr::init(float rollStartA, float rollRangeA, int32 patchWidthA, int32 patchHeightA) const {
  float range = rollRangeA > 1.0f ? rollRangeA : 1.0f;
  selectionSizeE = 0;
  // The product wraps as an int32 would; the detector refuses patch sizes
  // whose area does not fit long before.
  int32 area = static_cast<int32>(static_cast<uint32>(patchWidthA) * static_cast<uint32>(patchHeightA));
  invPatchAreaE = static_cast<float>(1.0 / static_cast<double>(area));
  activeE.free();
  channelCopiesE.free();
  ert_TmplArr<vcf_Feature*> found;
  int32 count = 0;
  auto append = [&](vcf_Feature* featureA) {
    if (count == found.size()) {
      ert_TmplArr<vcf_Feature*> grown;
      grown.size(count > 0 ? 2 * count : 8);
      for (int32 i = 0; i < count; ++i) grown[i] = found[i];
      found = grown;
    }
    found[count++] = featureA;
  };
  auto copyOf = [&](const vcf_Feature& featureA, float turnA) {
    ebs_ObjectRef& ref = channelCopiesE.append();
    ref = featureA.clone();
    vcf_Feature& copy = static_cast<vcf_Feature&>(*ref.get());
    if (turnA != 0.0f) copy.roll(turnA);
    append(&copy);
  };
  auto overlaps = [&](const vcf_Specs& specsA) {
    return static_cast<double>(specsA.rollOverlap(rollStartA, range)) > 0.01;
  };
  for (int32 f = 0; f < featureListE.size(); ++f) {
    vcf_Feature& feature = featureAt(featureListE, f, kInitSignature);
    const vcf_Feature& first = featureAt(featureListE, 0, kInitSignature);
    if (feature.patchWidth() != first.patchWidth() || feature.patchHeight() != first.patchHeight()) {
      throw ert_Error("%s:\ninconsistent feature patch size", kInitSignature);
    }
    vcf_Specs s = feature.specs();
    if (overlaps(s)) {
      // The stored feature itself, also held among the copies: the list is
      // public, and one replaced after init released the features its
      // channels pointed to (the next evaluation used them after free).
      channelCopiesE.append() = featureListE.ref(f).ptr();
      append(&feature);
    }
    for (int32 q = 1; q <= 3; ++q) {
      s.roll(90.0f);
      if (overlaps(s)) copyOf(feature, 90.0f * static_cast<float>(q));
    }
    if (feature.specs().panE == 0.0f) continue;
    vcf_Specs s2 = feature.specs();
    s2.mirrorLeftRight();
    ebs_ObjectPtr mirrored = feature.clone();
    vcf_Feature& m = static_cast<vcf_Feature&>(*mirrored.get());
    m.mirror(0.0f);
    if (overlaps(s2)) copyOf(m, 0.0f);
    for (int32 q = 1; q <= 3; ++q) {
      s2.roll(90.0f);
      if (overlaps(s2)) copyOf(m, 90.0f * static_cast<float>(q));
    }
  }
  activeE.size(count);
  for (int32 i = 0; i < count; ++i) activeE[i] = found[i];
  selectionE.size(count);
}

void vcf_ChannelArr::reduceActiveStages(int32 nA) const {
  // In 64 bits and held to int32: a count of INT32_MIN overflowed.
  for (int32 i = 0; i < activeE.size(); ++i) {
    int64 n = static_cast<int64>(activeE[i]->stages()) - nA;
    activeE[i]->activeStages(static_cast<int32>(n > INT32_MAX ? INT32_MAX : n));
  }
}

int32 vcf_ChannelArr::preSelect(const vcf_Patch& patchA, float minVarianceA) const {
  float sum = static_cast<float>(patchA.linSum(0, 0, patchA.widthE, patchA.heightE, 0));
  float squares = static_cast<float>(patchA.sqrSum(0, 0, patchA.widthE, patchA.heightE, 0));
  float mean = sum * invPatchAreaE;
  float variance = squares * invPatchAreaE - mean * mean;
  if (variance <= minVarianceA) return 0;
  selectionSizeE = 0;
  float norm = static_cast<float>(1.0 / std::sqrt(static_cast<double>(variance)));
  for (int32 i = 0; i < activeE.size(); ++i) {
    if (activeE[i]->evaluate(patchA, norm) >= 0) selectionE[selectionSizeE++] = i;
  }
  return selectionSizeE;
}

void vcf_ChannelArr::selectMatching(const vcf_ChannelArr& preA) const {
  // Matched against itself: against the selection it held, which emptying
  // it first had made empty (and filling it would overwrite).
  ebs_IntArr held;
  int32 heldSize = preA.selectionSizeE;
  const ebs_IntArr* preSelection = &preA.selectionE;
  if (&preA == this) {
    held = selectionE;
    preSelection = &held;
  }
  selectionSizeE = 0;
  for (int32 i = 0; i < activeE.size(); ++i) {
    const vcf_Specs& own = activeE[i]->specs();
    for (int32 j = 0; j < heldSize; ++j) {
      if (preA.activeE[(*preSelection)[j]]->specs().contains(own.tiltE, own.panE, own.rollE, 0.1f)) {
        selectionE[selectionSizeE++] = i;
        break;
      }
    }
  }
}

esm_OutStream& vcf_ChannelArr::write(esm_OutStream& outA) const {
  // A read refused for an element that is no feature (a text cut inside the
  // list leaves an empty one, or a list holding another class) keeps the
  // list as read, and the list was written as it stood: a form its own read
  // refused. Refused here, in both forms and before anything is written,
  // with the read's texts.
  for (int32 i = 0; i < featureListE.size(); ++i) featureAt(featureListE, i, kWriteSignature);
  vcf_internal::writeHead(*this, outA, kVersion);
  writeField(outA, "feature list = ", 0, [&] { featureListE.write(outA); });
  return outA;
}

esm_InStream& vcf_ChannelArr::read(esm_InStream& inA) {
  dropChannels();
  vcf_internal::readHead(*this, inA, kVersion);
  expectKey(inA, "feature list =");
  featureListE.read(inA);
  for (int32 i = 0; i < featureListE.size(); ++i) {
    const ebs_Object* object = featureListE.ref(i).get();
    if (object == nullptr) throw ert_Error("%s:\nmissing feature", kReadSignature);
    if (!object->isA(vcf_classIdOf(vcf_CID_Feature))) {
      throw ert_Error("%s:\ninvalid feature (%s); must inherit vcf_Feature", kReadSignature, object->classId().name);
    }
  }
  return inA;
}
