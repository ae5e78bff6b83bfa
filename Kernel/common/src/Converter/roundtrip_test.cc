// Every class the converter library's factory creates: created by class id,
// filled (nested objects too), written and read back through the generic
// reader in text and binary form; the read object must write the same bytes.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/convertermodule.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecuecreator.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/Tensor/tensorlib.h"

namespace {

TEST(ConverterRoundTrip, EveryCreatableClassInBothForms) {
  vcv_init();
  ets_init();
  vpt_init();
  fa_test::Fillers f;
  // A chain holding an empty chain, with a matrix as its map.
  f[vcv_CID_FvcCatArr] = [](ebs_Object& o) {
    vcv_FvcCatArr& c = static_cast<vcv_FvcCatArr&>(o);
    c.arrE.pushBack(vcv_FvcCatArr());
    ets_FloatMat m(2, 1);
    m.data[0][1] = -0.5f;
    c.vecMapE.assign(m);
  };
  // A scored cue around a scored cue without a cue.
  f[vcv_CID_ScoredCue] = [](ebs_Object& o) {
    vcv_ScoredCue& c = static_cast<vcv_ScoredCue&>(o);
    c.cueRefE.assign(vcv_ScoredCue());
    c.scoreE = -0.375f;
  };
  // A module in restore mode with a module as landmarker and a pre-cue
  // creator.
  f[vcv_CID_ConverterModule] = [](ebs_Object& o) {
    vcv_ConverterModule& m = static_cast<vcv_ConverterModule&>(o);
    vcv_ConverterModule inner;
    inner.processModeE = -4;
    m.lmRefE.assign(inner);
    vpt_SclPreCueCreator crops;
    crops.sclThr = 1.5f;
    m.preCueCreatorE.assign(crops);
    m.processModeE = 3;
    m.moduleIdE = 12;
  };
  fa_test::roundTripEveryClass(vcv_CID_NoClass, vcv_CID_ScoredCue, vcv_classIdOf, f, true, 800);
}

}  // namespace
