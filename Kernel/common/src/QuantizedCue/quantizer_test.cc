// The vector quantiser: levels on and between thresholds and for NaN, the
// packing of runs (q = 4, 3, 1), the mapped input, and the refusals (qtm
// exp, thresholds, indices, vec maps of other classes). Random rows against
// numpy's searchsorted are in crosscheck_test.py.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::errorOf;
using vqc_test::vecOf;

class QuantizedCueQuantizer : public vqc_test::QuantizedCueTest {};

const char kMapSig[] = "void vqc_Quantizer::map( const ets_FloatVec& fVecA, vqc_Cue& cueA ) const:\n";

// A quantiser of q bits whose rows all hold the thresholds 1, 2, ... L and
// whose value i takes element idxA[i].
vqc_Quantizer quantizerOf(int32 qA, const std::vector<int32>& idxA) {
  vqc_Quantizer quantizer;
  quantizer.qtmExpE = qA;
  quantizer.idxArrE.size(static_cast<int32>(idxA.size()));
  for (size_t i = 0; i < idxA.size(); ++i) quantizer.idxArrE[static_cast<int32>(i)] = idxA[i];
  const int32 levels = (1 << qA) - 1;
  quantizer.thrArrE.size(levels * static_cast<int32>(idxA.size()));
  for (int32 i = 0; i < quantizer.thrArrE.size(); ++i) quantizer.thrArrE[i] = static_cast<float>(i % levels + 1);
  return quantizer;
}

std::vector<uint32> wordsOf(const vqc_Cue& cueA) {
  return std::vector<uint32>(reinterpret_cast<const uint32*>(cueA.dataE.data),
                             reinterpret_cast<const uint32*>(cueA.dataE.data) + cueA.dataE.size());
}

TEST_F(QuantizedCueQuantizer, LevelsCountTheThresholdsAtOrBelow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // q = 2, thresholds (1, 2, 3): 0.5 -> 0, 1 -> 1, 2 -> 2, 3.5 -> 3, NaN -> 0.
  vqc_Cue cue;
  quantizerOf(2, {0, 1, 2, 3, 4}).map(vecOf({0.5f, 1.0f, 2.0f, 3.5f, nan}), cue);
  EXPECT_EQ(2, cue.bitsE);
  EXPECT_EQ(16, cue.packSizeE);
  EXPECT_EQ(5, cue.sizeE);
  EXPECT_EQ((std::vector<uint32>{0u | 1u << 2 | 2u << 4 | 3u << 6}), wordsOf(cue));
  // Thresholds belong to the output position; an element may be taken twice.
  vqc_Quantizer q = quantizerOf(2, {1, 1});
  q.thrArrE[3] = 5;
  q.thrArrE[4] = 6;
  q.thrArrE[5] = 7;
  q.map(vecOf({9, 2.5f}), cue);
  EXPECT_EQ((std::vector<uint32>{2u}), wordsOf(cue));
}

TEST_F(QuantizedCueQuantizer, PacksRunsLeastSignificantFirst) {
  // q = 4: 20 values in 3 words, the last holding values 16..19 in bits 0..15.
  std::vector<int32> idx(20);
  for (int32 i = 0; i < 20; ++i) idx[static_cast<size_t>(i)] = i;
  ets_FloatVec in;
  in.size(20);
  for (int32 i = 0; i < 20; ++i) in[i] = static_cast<float>(i % 16);
  vqc_Cue cue;
  quantizerOf(4, idx).map(in, cue);
  EXPECT_EQ((std::vector<uint32>{0x76543210u, 0xFEDCBA98u, 0x00003210u}), wordsOf(cue));
  // q = 3: ten values a word, bits 30 and 31 stay 0.
  in.size(10);
  for (int32 i = 0; i < 10; ++i) in[i] = 7;
  quantizerOf(3, std::vector<int32>(idx.begin(), idx.begin() + 10)).map(in, cue);
  EXPECT_EQ((std::vector<uint32>{0x3FFFFFFFu}), wordsOf(cue));
  // q = 1: 33 values take two words.
  in.size(33);
  for (int32 i = 0; i < 33; ++i) in[i] = static_cast<float>(i % 2) * 2;
  std::vector<int32> idx33(33);
  for (int32 i = 0; i < 33; ++i) idx33[static_cast<size_t>(i)] = i;
  quantizerOf(1, idx33).map(in, cue);
  EXPECT_EQ((std::vector<uint32>{0xAAAAAAAAu, 0u}), wordsOf(cue));
}

TEST_F(QuantizedCueQuantizer, MapsFirstAndZeroesEmptyInputs) {
  vqc_Quantizer q = quantizerOf(2, {1});
  q.vecMapE.assign(vqc_ScaleVecMap(3.0f));
  vqc_Cue cue;
  q.map(vecOf({0, 1}), cue);
  EXPECT_EQ((std::vector<uint32>{3u}), wordsOf(cue));
  // An empty mapped vector: zero words, thresholds unchecked.
  q.thrArrE.size(0);
  q.vecMapE.release();
  cue.dataE[0] = 5;
  q.map(vecOf({}), cue);
  EXPECT_EQ(1, cue.sizeE);
  EXPECT_EQ((std::vector<uint32>{0u}), wordsOf(cue));
}

TEST_F(QuantizedCueQuantizer, Refusals) {
  vqc_Cue cue;
  vqc_Quantizer shortRow = quantizerOf(2, {0, 1});
  shortRow.thrArrE.size(5);
  EXPECT_EQ(std::string(kMapSig) + "thrArrE has incorrect size", errorOf([&] { shortRow.map(vecOf({1, 2}), cue); }));
  shortRow.thrArrE.size(7);  // a new block: every threshold is set again
  for (int32 i = 0; i < 7; ++i) shortRow.thrArrE[i] = static_cast<float>(i % 3 + 1);
  EXPECT_EQ("(no error)", errorOf([&] { shortRow.map(vecOf({1, 2}), cue); }));
  vqc_Quantizer zero = quantizerOf(2, {0});
  zero.qtmExpE = 0;
  EXPECT_EQ(std::string(kMapSig) + "qtm exp 0 is outside 1..31", errorOf([&] { zero.map(vecOf({1}), cue); }));
  zero.qtmExpE = 32;
  EXPECT_EQ(std::string(kMapSig) + "qtm exp 32 is outside 1..31", errorOf([&] { zero.map(vecOf({}), cue); }));
  for (int32 index : {-1, 2}) {
    vqc_Quantizer outside = quantizerOf(2, {0, index});
    EXPECT_EQ("ert_RangeError " + std::string(kMapSig) + "idx arr entry 1 (" + std::to_string(index) +
                  ") is outside the mapped vector of 2 elements",
              errorOf([&] { outside.map(vecOf({1, 2}), cue); }));
  }
  vqc_Quantizer foreign = quantizerOf(2, {0});
  foreign.vecMapE.assign(vqc_Cue());
  EXPECT_EQ(std::string(kMapSig) + "vec map (vqc_Cue) is not ets_VectorMap",
            errorOf([&] { foreign.map(vecOf({1}), cue); }));
  // Read as stored; map refuses it the same way.
  vqc_Quantizer read;
  vqc_test::readFrom(vqc_test::formOf(foreign), read);
  EXPECT_EQ(vqc_test::formOf(foreign), vqc_test::formOf(read));
  EXPECT_EQ(std::string(kMapSig) + "vec map (vqc_Cue) is not ets_VectorMap", errorOf([&] { read.map(vecOf({1}), cue); }));
}

TEST_F(QuantizedCueQuantizer, StoredForm) {
  vqc_Quantizer q = quantizerOf(1, {2});
  q.vecMapE.assign(vqc_IdentityVecMap());
  EXPECT_EQ("vqc_Quantizer 1.00\nvec map = ebs_ObjectRef to vqc_IdentityVecMap \nqtm exp = 1\n"
            "idx arr = ebs_IntArr size = 1 ( 2 )\nthr arr = ebs_FloatArr size = 1 ( 1 )\n",
            vqc_test::formOf(q));
  vqc_Quantizer copy(q);
  EXPECT_EQ(vqc_test::formOf(q), vqc_test::formOf(copy));
  EXPECT_NE(q.vecMapE.get(), copy.vecMapE.get());
}

}  // namespace
