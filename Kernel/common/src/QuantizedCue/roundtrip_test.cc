// Every class the QuantizedCue library's factory creates: created by class
// id, filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes (the classes
// compare by class only, so the bytes are the real check). Then hostile
// mutations of those streams through the same reader. A class joins by
// getting a filler here. Defaults are not written: a relator without its
// data set cannot be read back.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/QuantizedCue/chainmaps.h"
#include "Kernel/common/src/QuantizedCue/converter.h"
#include "Kernel/common/src/QuantizedCue/cuecreator.h"
#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/fd2absvecmap.h"
#include "Kernel/common/src/QuantizedCue/pairmaps.h"
#include "Kernel/common/src/QuantizedCue/prjvecmap.h"
#include "Kernel/common/src/Tensor/floatmat.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

// Inherits the suite setup that calls vqc_init, so the library is registered before the test
// creates objects by class id.
class QuantizedCueRoundTrip : public vqc_test::QuantizedCueTest {};

// Pairs each class id with a function that fills a fresh object of that class. The casts inside
// are unchecked static_casts, so the id and the cast type of an entry must agree. The table is
// built once, on the first call; the library objects in it are made later, when a filler runs.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vqc_CID_Cue,
       [](ebs_Object& o) {
         vqc_Cue& cue = static_cast<vqc_Cue&>(o);
         // Twelve 3-bit levels pack ten to a word (32 / 3), so the last two, 0 and 7, open a
         // second word with value 7 << 3 = 56. This assignment replaces the whole cue and must
         // come before the single fields below.
         cue = vqc_test::cueOf(3, {1, 7, 0, 5, 2, 2, 3, 4, 6, 1, 0, 7});
         cue.formatIdE = 12;
         cue.invNormE = 0.03125f;
         // Has the top bit set, beyond the int32 range, so a stored form that treats the stamp as
         // signed shows up.
         cue.imageStampE = 0x80000001u;
       }},
      {vqc_CID_Relator,
       [](ebs_Object& o) {
         vqc_Relator& r = static_cast<vqc_Relator&>(o);
         const float delta = -0.5f;
         std::vector<float> w(32);
         // Cycles through 0.25 to 1.25, for example i = 7 gives 0.25 * 3 = 0.75. Multiples of a
         // quarter are exact in binary floating point.
         for (size_t i = 0; i < w.size(); ++i) w[i] = 0.25f * static_cast<float>(i % 5 + 1);
         // Passing delta adds the optional entry under key 2, which relatorOf leaves out.
         r.dataE.assign(vqc_test::relatorData(w, 4, &delta));
         r.trmThrArrE.size(2);
         r.trmThrArrE[0] = -100.0f;
         r.trmThrArrE[1] = 2.5f;
         r.unbiasExpE = 0.5f;
         r.groupFractionE = 0.25f;
         r.applyInternalDeltaE = true;
         r.simFactorE = 0.125f;
         r.simDeltaE = 3.0f;
         r.logisticMapE = true;
         r.imageStampFactorE = 0.75f;
         r.imageStampThrE = 0.5f;
         r.cueFormatIdE = 4;
         // Comes last, as in relatorOf, once the data set, thresholds and factors are in place.
         r.init();
       }},
      {vqc_CID_Quantizer,
       [](ebs_Object& o) {
         vqc_Quantizer& q = static_cast<vqc_Quantizer&>(o);
         q.vecMapE.assign(vqc_SubVecMap(1, 3));
         q.qtmExpE = 2;
         q.idxArrE.size(2);
         q.idxArrE[0] = 2;
         q.idxArrE[1] = 0;
         // Two elements at 2 bits need 2 * (2^2 - 1) = 6 thresholds: 0, 0.5, 1 for the first and
         // 1.5, 2, 2.5 for the second, rising within each group.
         q.thrArrE.size(6);
         for (int32 i = 0; i < 6; ++i) q.thrArrE[i] = 0.5f * static_cast<float>(i);
       }},
      {vqc_CID_SubVecMap, [](ebs_Object& o) { static_cast<vqc_SubVecMap&>(o) = vqc_SubVecMap(2, 7); }},
      {vqc_CID_AddVecMap,
       [](ebs_Object& o) { static_cast<vqc_AddVecMap&>(o).vecE = vqc_test::vecOf({1.5f, -2, 1e-3f}); }},
      {vqc_CID_ScaleVecMap, [](ebs_Object& o) { static_cast<vqc_ScaleVecMap&>(o).factorE = -0.375f; }},
      {vqc_CID_IdentityVecMap, [](ebs_Object&) {}},
      {vqc_CID_L2NormVecMap, [](ebs_Object&) {}},
      {vqc_CID_Fd2AbsVecMap,
       [](ebs_Object& o) {
         auto& map = static_cast<vqc_Fd2AbsVecMap&>(o);
         map.widthE = 32;
         map.fMinE = 0.25f;
         map.fMaxE = 2.5f;
       }},
      {vqc_CID_PrjVecMap,
       [](ebs_Object& o) {
         auto& prj = static_cast<vqc_PrjVecMap&>(o);
         ets_FloatMat m;
         // The qualified name selects the size of the vector array base, giving one row; the row
         // takes its length of two from the vector assigned next.
         m.ets_FloatVecArr::size(1);
         m[0] = vqc_test::vecOf({0.5f, 0.75f});
         prj.subSpaceE.assign(m);
         prj.intoSubSpaceE = false;
         prj.adjVecE = vqc_test::vecOf({1, -1});
       }},
      {vqc_CID_VecMapArrChnVecMap,
       [](ebs_Object& o) {
         auto& chain = static_cast<vqc_VecMapArrChnVecMap&>(o);
         chain.vecMapArrE.grow().assign(vqc_ScaleVecMap(0.5f));
         // A container inside a container: the reader has to restore the chain, then the parallel
         // array in it, then the norm map in that.
         vqc_VecMapPrlArrVecMap prl;
         prl.vecMapArrE.grow().assign(vqc_L2NormVecMap());
         chain.vecMapArrE.grow().assign(prl);
       }},
      {vqc_CID_VecMapPrlArrVecMap,
       [](ebs_Object& o) {
         static_cast<vqc_VecMapPrlArrVecMap&>(o).vecMapArrE.grow().assign(vqc_SubVecMap(1, 2));
       }},
      {vqc_CID_PairAvgVecMap, [](ebs_Object& o) { static_cast<vqc_PairAvgVecMap&>(o) = vqc_PairAvgVecMap(3, true); }},
      {vqc_CID_Converter,
       [](ebs_Object& o) {
         vqc_Converter& m = static_cast<vqc_Converter&>(o);
         m.featureVectorCreatorE.assign(vcv_FvcCatArr());
         vqc_Quantizer q;
         q.qtmExpE = 1;
         m.qtzRefE.assign(q);
         m.cueFormatIdE = 9;
         m.normRelatorRefE.assign(vqc_test::relatorOf({1, 2}, 16));
         m.setConfidenceE = true;
         // The cast only fits the non-const parameter; the argument is a string literal and must
         // not be written through.
         m.execute("set pretemplate mode", const_cast<char*>("out"));
       }},
      {vqc_CID_CueCreator,
       [](ebs_Object& o) {
         vqc_CueCreator& c = static_cast<vqc_CueCreator&>(o);
         c.fvcE.assign(vcv_FvcCatArr());
         vqc_Quantizer q;
         q.qtmExpE = 3;
         c.qtzE.assign(q);
         c.relE.assign(vqc_test::relatorOf({1, 2, 3}, 1));
         // A negative id checks that the sign survives both forms.
         c.cueFormatIdE = -7;
       }},
  };
  return table;
}

TEST_F(QuantizedCueRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(vqc_CID_NoClass, vqc_CID_CueCreator, vqc_classIdOf, fillers(), false);
}

}  // namespace
