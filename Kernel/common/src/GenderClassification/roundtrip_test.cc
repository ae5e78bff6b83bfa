// Every class the gender library's factory creates: created by class id,
// filled (nested objects too), written and read back through the generic
// reader in text and binary form; the read object must write the same bytes.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/GenderClassification/classifier.h"
#include "Kernel/common/src/GenderClassification/gaborgenderfeature.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/loglossgaborfeature.h"
#include "Kernel/common/src/GenderClassification/rectgenderfeature.h"
#include "Kernel/common/src/GenderClassification/vclclassifier.h"
#include "Kernel/common/src/PoseFeature/pixelfeature.h"

namespace {

TEST(GenderRoundTrip, EveryCreatableClassInBothForms) {
  vgc_init();
  vcl_init();  // the switch stored in the classifier below
  fa_test::Fillers f;
  // Any object may be stored as the classifier; it is checked when run.
  f[vgc_CID_VclClassifier] = [](ebs_Object& o) {
    vgc_VclClassifier& m = static_cast<vgc_VclClassifier&>(o);
    m.binClassifierE.assign(vcl_BinSwitch());
    m.classTypeE = 2;
    m.passColorImageE = true;
  };
  f[vgc_CID_LogLossGaborFeature] = [](ebs_Object& o) {
    vgc_LogLossGaborFeature& g = static_cast<vgc_LogLossGaborFeature&>(o);
    g.levelsE = 2;
    g.orientationsE = 3;
    g.gaborLocationsE.size(1);
    g.gaborLocationsE[0] = ets_Float2DVec(3.5f, -1);
    g.featureDimensionE = 6;
    g.featureIndicesE.size(1);
    g.featureIndicesE[0] = ets_Int2DVec(5, -1);
    g.featureWeightsE.size(1);
    g.featureWeightsE[0] = 0.25f;
    g.refGraphE.numberOfNodes(1);
    g.workSizeE = 64;
    g.scoreAdjustFactorE = 2;
  };
  f[vgc_CID_Classifier] = [](ebs_Object& o) {
    vgc_Classifier& c = static_cast<vgc_Classifier&>(o);
    c.genderFeatureArrE.pushBack(vgc_LogLossGaborFeature());
    c.genderFeatureArrE.pushBack(vgc_LogLossGaborFeature());
    c.weightArrE.size(2);
    c.weightArrE[0] = 0.25f;
    c.weightArrE[1] = 0.75f;
  };
  f[vgc_CID_GaborGenderFeature] = [](ebs_Object& o) {
    vgc_GaborGenderFeature& g = static_cast<vgc_GaborGenderFeature&>(o);
    g.featureArrE.pushBack(vgc_GaborGenderFeature());
    g.patchWidthE = 16;
    g.patchHeightE = 24;
    g.levelsE = 4;
    g.orientationsE = 4;
    g.refGraphE.numberOfNodes(2);
  };
  // A pose feature in the array; both stored forms carry the flag.
  f[vgc_CID_RectGenderFeature] = [](ebs_Object& o) {
    vgc_RectGenderFeature& r = static_cast<vgc_RectGenderFeature&>(o);
    vpf_PixelFeature pixels;
    pixels.patchWidthE = 1;
    pixels.patchHeightE = 1;
    pixels.thrArrE.size(1);
    pixels.thrArrE[0] = 0.5f;
    pixels.wgtArrE.size(1);
    pixels.wgtArrE[0] = -2;
    r.featureArrE.pushBack(pixels);
    r.patchWidthE = 24;
    r.patchHeightE = 20;
    r.scaleStepE = 1.0625f;
    r.borderWidthE = 3;
    r.borderHeightE = 1;
    r.refGraphE.numberOfNodes(2);
    r.useSubimageE = true;
  };
  fa_test::roundTripEveryClass(vgc_CID_NoClass, vgc_CID_VclClassifier, vgc_classIdOf, f, true, 800);
}

}  // namespace
