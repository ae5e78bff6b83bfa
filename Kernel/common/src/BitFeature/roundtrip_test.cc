// Every class the bit-feature library's factory creates: created by class id,
// filled (through create where the class has one), written and read back
// through the generic reader in text and binary form, written again to the
// same bytes; then hostile mutations of those streams through the same
// reader. A class joins by getting a filler here.
#include <gtest/gtest.h>

#include <random>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/fullfeature.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::arrOf;

class BitFeatureRoundTrip : public vbf_test::BitFeatureTest {};

ebs_ByteArr randomBytes(std::mt19937& rngA, int32 countA, int32 limitA) {
  ebs_ByteArr arr;
  arr.size(countA);
  for (int32 i = 0; i < countA; ++i) arr[i] = static_cast<uint8>(rngA() % static_cast<uint32>(limitA));
  return arr;
}

ebs_FloatArr randomWeights(std::mt19937& rngA, int32 countA, bool signedA) {
  ebs_FloatArr arr;
  arr.size(countA);
  std::uniform_real_distribution<float> weight(signedA ? -1.0f : 0.0f, 1.0f);
  for (int32 i = 0; i < countA; ++i) arr[i] = weight(rngA);
  return arr;
}

const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vbf_CID_BitParam, [](ebs_Object& o) {
         static_cast<vbf_BitParam&>(o).outerRadiusE = 5;
         static_cast<vbf_BitParam&>(o).innerRadiusE = -2;
       }},
      {vbf_CID_CoverFeature, [](ebs_Object& o) {
         static_cast<vbf_CoverFeature&>(o).create(2, 32, arrOf<ebs_IntArr, int32>({-1, 7, 0x40000000, 3}),
                                                  arrOf<ebs_ShortArr, int16>({5, 7}),
                                                  arrOf<ebs_FloatArr, float>({1.0f, -3.0f}));
       }},
      {vbf_CID_FullFeature, [](ebs_Object& o) {
         vbf_FullFeature& f = static_cast<vbf_FullFeature&>(o);
         f.patchWidthE = 1;
         f.patchHeightE = 32;
         f.mpArrE = arrOf<ebs_IntArr, int32>({0xf, 5, -1, -16});
         f.thrArrE = arrOf<ebs_ShortArr, int16>({1, -3});
         f.ffcArrE = arrOf<ebs_FloatArr, float>({0.5f, 1.0f / 3.0f});
       }},
      {vbf_CID_L00Tld1x1Ftr, [](ebs_Object& o) {
         std::mt19937 rng(1);
         static_cast<vbf_L00Tld1x1Ftr&>(o).create(4, 32, randomBytes(rng, 128, 2), ebs_ByteArr());
       }},
      {vbf_CID_I04Dns2x2Ftr, [](ebs_Object& o) {
         std::mt19937 rng(2);
         static_cast<vbf_I04Dns2x2Ftr&>(o).create(3, 8, randomBytes(rng, 14, 16), randomWeights(rng, 14, true));
       }},
      {vbf_CID_I04Dns2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(3);
         static_cast<vbf_I04Dns2x4Ftr&>(o).create(2, 32, randomBytes(rng, 29, 256), randomBytes(rng, 29, 8),
                                                  randomWeights(rng, 29, true));
       }},
      {vbf_CID_I04Tld2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(4);
         static_cast<vbf_I04Tld2x4Ftr&>(o).create(8, 32, randomBytes(rng, 32, 256), randomBytes(rng, 32, 8),
                                                  randomWeights(rng, 32, true));
       }},
  };
  return table;
}

TEST_F(BitFeatureRoundTrip, EveryCreatableClass) {
  fa_test::roundTripEveryClass(vbf_CID_NoClass, vbf_CID_L04Tld2x4Ftr, vbf_classIdOf, fillers());
}

}  // namespace
