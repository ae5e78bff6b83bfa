// Every class the bit-feature library's factory creates: created by class id,
// filled (through create where the class has one), written and read back
// through the generic reader in text and binary form, written again to the
// same bytes; then hostile mutations of those streams through the same
// reader. A class joins by getting a filler here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>

#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/BitFeature/advancedlocalscandetector.h"
#include "Kernel/common/src/BitFeature/bitparam.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/fullfeature.h"
#include "Kernel/common/src/BitFeature/l00tld1x1ftr.h"
#include "Kernel/common/src/BitFeature/l01features.h"
#include "Kernel/common/src/BitFeature/l04features.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/w16features.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/localscandetector.h"
#include "Kernel/common/src/BitFeature/localscanner.h"
#include "Kernel/common/src/BitFeature/scandetector.h"
#include "Kernel/common/src/BitFeature/scanner.h"
#include "Kernel/common/src/BitFeature/stagedfeatures.h"
#include "Kernel/common/src/BitFeature/testing/bf_local_util.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"

namespace {

using vbf_test::arrOf;

// The fixture adds nothing to the shared one; it gives these tests a suite name of their own. The
// helpers below make the array contents, fillers() maps a class id to the function that fills an
// object of that class, and fillersIn cuts that map into the id ranges the first test runs. The
// second test builds its detectors itself.
class BitFeatureRoundTrip : public vbf_test::BitFeatureTest {};

// Values run from 0 to limitA - 1, so 16 gives four-bit patterns, 256 every byte and 8 the
// thresholds 0 to 7. limitA must be at least 1, since it is the divisor, and at most 256, since
// the cast to uint8 would wrap anything larger.
ebs_ByteArr randomBytes(std::mt19937& rngA, int32 countA, int32 limitA) {
  ebs_ByteArr arr;
  arr.size(countA);
  for (int32 i = 0; i < countA; ++i) arr[i] = static_cast<uint8>(rngA() % static_cast<uint32>(limitA));
  return arr;
}

// The distribution is half open: signed weights lie in [-1, 1) and the others in [0, 1). Callers
// pass false where a class is to be filled with non-negative weights only.
ebs_FloatArr randomWeights(std::mt19937& rngA, int32 countA, bool signedA) {
  ebs_FloatArr arr;
  arr.size(countA);
  std::uniform_real_distribution<float> weight(signedA ? -1.0f : 0.0f, 1.0f);
  for (int32 i = 0; i < countA; ++i) arr[i] = weight(rngA);
  return arr;
}

// As randomBytes, with values from 0 to limitA - 1, so the result is never negative; a limit of 2
// gives an array of zeros and ones.
ebs_IntArr randomInts(std::mt19937& rngA, int32 countA, int32 limitA) {
  ebs_IntArr arr;
  arr.size(countA);
  for (int32 i = 0; i < countA; ++i) arr[i] = static_cast<int32>(rngA() % static_cast<uint32>(limitA));
  return arr;
}

// The limit has to stay within the int16 range for the cast to keep the value. The 4x4 fillers
// therefore pass 30000 and not the 65536 that sixteen bits could take, and their patterns are
// never negative.
ebs_ShortArr randomShorts(std::mt19937& rngA, int32 countA, int32 limitA) {
  ebs_ShortArr arr;
  arr.size(countA);
  for (int32 i = 0; i < countA; ++i) arr[i] = static_cast<int16>(rngA() % static_cast<uint32>(limitA));
  return arr;
}

// One filler for the four classes whose create takes the same arguments. An 8 x 32 patch holds 4 *
// 16 = 64 tiles of 2x2 cells, which is the length of both arrays; the bytes are 0 or 1 and the
// ints 0 to 2.
template <class Feature>
void fillCell2x2(ebs_Object& objectA) {
  // The seed is fixed, so a build fills the object alike on every run. Both arrays draw from this
  // one generator and C++ leaves the order of evaluating arguments open, so another compiler may
  // swap the draws; an expectation on particular values would not be portable.
  std::mt19937 rng(5);
  static_cast<Feature&>(objectA).create(8, 32, randomBytes(rng, 64, 2), randomInts(rng, 64, 3));
}

// Each entry casts the object down without a check, so the class in the cast must be the one its
// key names; a mismatch is undefined behaviour and not a test failure. The table is a local
// static, built on the first call and shared by reference afterwards.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vbf_CID_BitParam, [](ebs_Object& o) {
         // A positive and a negative radius, so that the sign has to survive both stored forms.
         static_cast<vbf_BitParam&>(o).outerRadiusE = 5;
         static_cast<vbf_BitParam&>(o).innerRadiusE = -2;
       }},
      {vbf_CID_Scanner, [](ebs_Object& o) {
         // Only some fields are given values here; the rest go through the round trip as the
         // constructor left them.
         vbf_Scanner& s = static_cast<vbf_Scanner&>(o);
         s.patchWidthE = 19;
         s.minScaleE = 1.5f;
         s.maxScaleE = -1.0f;
         s.borderHeightE = 4;
         s.preFilterE = true;
         s.minWidthE = 40;
       }},
      {vbf_CID_AdvancedLocalScanDetector, [](ebs_Object& o) {
         // The features are nested two deep: an outer array of two stages, each an array holding
         // one cascade, with one bit parameter per stage. There is a single scan node, hence one
         // feature in each stage, one node name and one node state.
         vbf_AdvancedLocalScanDetector& d = static_cast<vbf_AdvancedLocalScanDetector&>(o);
         d.patchWidthE = 8;
         d.patchHeightE = 6;
         d.scanWidthE = 3;
         d.scaleExpE = 1;
         d.interpolatedWarpingE = false;
         d.warpScaleThresholdE = 0.0f;
         d.refGraphE.assign(egp_SpatialGraph());
         // The same stage array is pushed twice, so both stages have equal contents.
         ebs_ObjectArr stage, stages, params;
         stage.pushBack(vbf_Cascade());
         stages.pushBack(stage);
         stages.pushBack(stage);
         params.pushBack(vbf_BitParam());
         params.pushBack(vbf_BitParam());
         d.featureArrE.assign(stages);
         d.bitParamE.assign(params);
         d.outlierDistanceE = 4.5f;
         d.sequentialFilterE = true;
         d.dimPcaSubSpaceE = 2;
         d.scanNodesE.size(1);
         d.scanNodesE[0] = ets_Float2DVec(-3.0f, 8.5f);
         d.nodeNamesE.append(ebs_String("chin"));
         d.nodeStatesE.append(ebs_String("finished"));
         d.resetUndetectedPositionsE = true;
         d.keepInputNodesE = true;
         d.weightedPositionE = true;
       }},
      {vbf_CID_LocalScanDetector, [](ebs_Object& o) {
         // Here the features form a flat list, one per scan node, and a single bit parameter
         // serves them all. Nodes, features, names and states all count two; a node added here
         // needs an entry in each of the others.
         vbf_LocalScanDetector& d = static_cast<vbf_LocalScanDetector&>(o);
         d.patchWidthE = 12;
         d.patchHeightE = 10;
         d.scanWidthE = 6;
         d.scanHeightE = 4;
         d.refGraphE.assign(egp_SpatialGraph());
         ebs_ObjectList features;
         features.pushBack(vbf_FullFeature());
         features.pushBack(vbf_Cascade());
         d.featureArrE.assign(features);
         d.bitParamE.assign(vbf_BitParam());
         d.dimPcaSubSpaceE = 3;
         d.scanNodesE.size(2);
         d.scanNodesE[0] = ets_Float2DVec(3.5f, -1.0f);
         d.scanNodesE[1] = ets_Float2DVec(20.0f, 7.25f);
         for (const char* name : {"left", "right"}) d.nodeNamesE.append(ebs_String(name));
         for (const char* state : {"on", "off"}) d.nodeStatesE.append(ebs_String(state));
       }},
      {vbf_CID_LocalScanInfo, [](ebs_Object& o) {
         // The values agree with each other: the largest activity, 2.0, is the third entry, whose
         // index is 9, and these are the best activity and best index set below.
         vbf_LocalScanInfo& i = static_cast<vbf_LocalScanInfo&>(o);
         i.idxArrE = arrOf<ebs_IntArr, int32>({4, -1, 9});
         i.actArrE = arrOf<ebs_FloatArr, float>({0.5f, 0.25f, 2.0f});
         i.bestIdxE = 9;
         i.bestActE = 2.0f;
         i.bestLvlE = 1;
         i.levelsE = 3;
         i.bestPosE = ets_Float2DVec(10.5f, 4.0f);
         i.weightedBestPositionE = true;
       }},
      {vbf_CID_LocalScanner, [](ebs_Object& o) {
         vbf_LocalScanner& s = static_cast<vbf_LocalScanner&>(o);
         s.patchWidthE = 9;
         s.patchHeightE = 31;
         s.scaleExpE = 2;
       }},
      {vbf_CID_ScanDetector, [](ebs_Object& o) {
         // The two added pairs differ in both parts: a default bit parameter with a full feature,
         // then one of outer radius 3 with a cascade, so a reader that swapped or repeated entries
         // would show.
         vbf_ScanDetector& d = static_cast<vbf_ScanDetector&>(o);
         vbf_BitParam wide;
         wide.outerRadiusE = 3;
         d.add(vbf_BitParam(), vbf_FullFeature());
         d.add(wide, vbf_Cascade());
         // Set after the adds, so that 24 is what gets written whatever adding a feature does to
         // the width.
         d.patchWidthE = 24;
         d.maxDefScaleE = 8.5f;
         d.refGraphE.assign(egp_SpatialGraph());
         d.refId2E = 7;
         d.preScanStrideE = 2;
         d.preScanLevelE = 3;
         d.preFilterE = true;
       }},
      {vbf_CID_Sequence, [](ebs_Object& o) {
         // Covers nesting: a cascade that holds a feature is itself an element of the sequence, so
         // the generic reader has to recurse. The weight array is assigned after the adds and has
         // one entry for each of the two elements.
         vbf_Sequence& s = static_cast<vbf_Sequence&>(o);
         vbf_Cascade inner;
         inner.add(vbf_FullFeature(), 0.5f);
         inner.infoE = "inner";
         s.add(vbf_FullFeature(), -0.25f);
         s.add(inner, 1.5f);
         s.wgtArrE = arrOf<ebs_FloatArr, float>({2.0f, 0.75f});
         s.infoListE.append(ebs_String("first"));
       }},
      {vbf_CID_Cascade, [](ebs_Object& o) {
         // Two equal features told apart only by the sign of their second argument, so the order
         // of the stages matters.
         vbf_Cascade& c = static_cast<vbf_Cascade&>(o);
         c.add(vbf_FullFeature(), 3.0f);
         c.add(vbf_FullFeature(), -3.0f);
         c.infoE = "two stages";
       }},
      {vbf_CID_CoverFeature, [](ebs_Object& o) {
         // Two ints for each short and each weight: four, two and two entries. The ints include
         // -1, which has every bit set, and 0x40000000, which has only bit 30.
         static_cast<vbf_CoverFeature&>(o).create(2, 32, arrOf<ebs_IntArr, int32>({-1, 7, 0x40000000, 3}),
                                                  arrOf<ebs_ShortArr, int16>({5, 7}),
                                                  arrOf<ebs_FloatArr, float>({1.0f, -3.0f}));
       }},
      {vbf_CID_FullFeature, [](ebs_Object& o) {
         // Filled through its fields, with four ints against two thresholds and two weights. One
         // third has no exact binary value, so the text form must print enough digits to read back
         // as the same float, or the second writing would differ from the first.
         vbf_FullFeature& f = static_cast<vbf_FullFeature&>(o);
         f.patchWidthE = 1;
         f.patchHeightE = 32;
         f.mpArrE = arrOf<ebs_IntArr, int32>({0xf, 5, -1, -16});
         f.thrArrE = arrOf<ebs_ShortArr, int16>({1, -3});
         f.ffcArrE = arrOf<ebs_FloatArr, float>({0.5f, 1.0f / 3.0f});
       }},
      {vbf_CID_L00Tld1x1Ftr, [](ebs_Object& o) {
         std::mt19937 rng(1);
         // One byte for each cell of the 4 x 32 patch, 128 in all, and an empty second array.
         static_cast<vbf_L00Tld1x1Ftr&>(o).create(4, 32, randomBytes(rng, 128, 2), ebs_ByteArr());
       }},
      {vbf_CID_I04Dns2x2Ftr, [](ebs_Object& o) {
         std::mt19937 rng(2);
         // A patch 3 wide and 8 high has (3 - 1) * (8 - 1) = 14 blocks, the count create demands
         // of both arrays. The height must be a multiple of 4, and a limit of 16 covers every
         // pattern of a 2x2 block.
         static_cast<vbf_I04Dns2x2Ftr&>(o).create(3, 8, randomBytes(rng, 14, 16), randomWeights(rng, 14, true));
       }},
      {vbf_CID_I04Dns2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(3);
         // (2 - 1) * 29 = 29 blocks, since a block four rows high can start at rows 0 to 28 of 32.
         // The threshold limit of 8 stops at 7, the largest create accepts.
         static_cast<vbf_I04Dns2x4Ftr&>(o).create(2, 32, randomBytes(rng, 29, 256), randomBytes(rng, 29, 8),
                                                  randomWeights(rng, 29, true));
       }},
      {vbf_CID_I04Tld2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(4);
         // Tiles do not overlap, so a width of 8 needs 4 * 8 = 32 entries in each array, and the
         // width must stay a multiple of 8.
         static_cast<vbf_I04Tld2x4Ftr&>(o).create(8, 32, randomBytes(rng, 32, 256), randomBytes(rng, 32, 8),
                                                  randomWeights(rng, 32, true));
       }},
      {vbf_CID_L01Raa2x2Ftr, fillCell2x2<vbf_L01Raa2x2Ftr>},
      {vbf_CID_L01Rao2x2Ftr, fillCell2x2<vbf_L01Rao2x2Ftr>},
      {vbf_CID_L01Roo2x2Ftr, fillCell2x2<vbf_L01Roo2x2Ftr>},
      {vbf_CID_L01Sum2x2Ftr, fillCell2x2<vbf_L01Sum2x2Ftr>},
      {vbf_CID_L01Cpt4x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(6);
         static_cast<vbf_L01Cpt4x4Ftr&>(o).create(20, -3, 7, 2, randomBytes(rng, 50, 2), randomInts(rng, 50, 2));
       }},
      {vbf_CID_L01Dns2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(7);
         // Three columns make two column pairs, so 2 * 29 = 58 entries.
         static_cast<vbf_L01Dns2x4Ftr&>(o).create(3, 32, randomBytes(rng, 58, 256), randomBytes(rng, 58, 8),
                                                  randomInts(rng, 58, 2));
       }},
      {vbf_CID_L01Tld1x1Ftr, [](ebs_Object& o) {
         std::mt19937 rng(8);
         static_cast<vbf_L01Tld1x1Ftr&>(o).create(4, 32, randomBytes(rng, 128, 2), randomInts(rng, 128, 2));
       }},
      {vbf_CID_L01Tld2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(9);
         static_cast<vbf_L01Tld2x4Ftr&>(o).create(8, 32, randomBytes(rng, 32, 256), randomBytes(rng, 32, 8),
                                                  randomInts(rng, 32, 2));
       }},
      {vbf_CID_L04Cpt4x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(10);
         static_cast<vbf_L04Cpt4x4Ftr&>(o).create(16, 32, 3, 1, randomBytes(rng, 32, 2), randomWeights(rng, 32, false));
       }},
      {vbf_CID_L04Cpt6x6Ftr, [](ebs_Object& o) {
         std::mt19937 rng(11);
         static_cast<vbf_L04Cpt6x6Ftr&>(o).create(13, 32, 12, 0, randomBytes(rng, 32, 2), randomWeights(rng, 32, false));
       }},
      {vbf_CID_L04Tld2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(12);
         static_cast<vbf_L04Tld2x4Ftr&>(o).create(8, 32, randomBytes(rng, 32, 256), randomBytes(rng, 32, 8),
                                                  randomWeights(rng, 32, false), nullptr);
       }},
      {vbf_CID_L04Dns2x2Ftr, [](ebs_Object& o) {
         std::mt19937 rng(13);
         // One column pair and four row pairs give 1 * 4 = 4 blocks. The height of 5 would be
         // refused by vbf_I04Dns2x2Ftr, which wants a multiple of 4, so these arguments cannot be
         // moved to that class.
         static_cast<vbf_L04Dns2x2Ftr&>(o).create(2, 5, randomBytes(rng, 4, 16), randomWeights(rng, 4, true));
       }},
      {vbf_CID_L04Dns2x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(14);
         static_cast<vbf_L04Dns2x4Ftr&>(o).create(2, 32, randomBytes(rng, 29, 256), randomBytes(rng, 29, 8),
                                                  randomWeights(rng, 29, false), nullptr);
       }},
      {vbf_CID_L04Dns3x3Ftr, [](ebs_Object& o) {
         std::mt19937 rng(15);
         // A 3x3 block fits (3 - 2) * (32 - 2) = 30 times. Its nine cells give 512 patterns, too
         // many for a byte, hence the short array.
         static_cast<vbf_L04Dns3x3Ftr&>(o).create(3, 32, randomShorts(rng, 30, 512), randomBytes(rng, 30, 16),
                                                  randomWeights(rng, 30, false));
       }},
      {vbf_CID_L06Dns3x3Ftr, [](ebs_Object& o) {
         std::mt19937 rng(16);
         static_cast<vbf_L06Dns3x3Ftr&>(o).create(3, 32, randomShorts(rng, 30, 512), randomShorts(rng, 30, 16),
                                                  randomWeights(rng, 30, false), nullptr);
       }},
      {vbf_CID_L06Dns4x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(17);
         // A 4x4 block fits (4 - 3) * (32 - 3) = 29 times. The thresholds are shorts here as well,
         // unlike the byte thresholds of the vbf_L04Dns3x3Ftr filler.
         static_cast<vbf_L06Dns4x4Ftr&>(o).create(4, 32, randomShorts(rng, 29, 30000), randomShorts(rng, 29, 16),
                                                  randomWeights(rng, 29, false), nullptr);
       }},
      {vbf_CID_L06DnsNx4x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(18);
         static_cast<vbf_L06DnsNx4x4Ftr&>(o).create(4, 32, randomShorts(rng, 60, 30000), randomShorts(rng, 60, 16),
                                                    randomWeights(rng, 60, false), nullptr);
       }},
      {vbf_CID_Loose1x8Feature, [](ebs_Object& o) {
         std::mt19937 rng(19);
         ets_Int2DVecArr positions;
         positions.size(3);
         // Gives the positions (0, 1), (1, 11) and (2, 21), one in each column of the patch and
         // all within its 32 rows.
         for (int32 i = 0; i < 3; ++i) positions[i] = ets_Int2DVec(i, 10 * i + 1);
         static_cast<vbf_Loose1x8Feature&>(o).create(3, 32, positions, randomBytes(rng, 3, 256), randomBytes(rng, 3, 9),
                                                     randomWeights(rng, 3, true));
       }},
      {vbf_CID_Loose2x4Feature, [](ebs_Object& o) {
         std::mt19937 rng(20);
         ets_Int2DVecArr positions;
         positions.size(2);
         // The second coordinate is the row: 31 is the last row of the patch and 0, in the next
         // position, the first.
         positions[0] = ets_Int2DVec(0, 31);
         positions[1] = ets_Int2DVec(1, 0);
         static_cast<vbf_Loose2x4Feature&>(o).create(3, 32, positions, randomBytes(rng, 2, 256), randomBytes(rng, 2, 9),
                                                     randomWeights(rng, 2, true));
       }},
      {vbf_CID_W16Dns3x3Ftr, [](ebs_Object& o) {
         std::mt19937 rng(21);
         static_cast<vbf_W16Dns3x3Ftr&>(o).create(3, 32, randomShorts(rng, 30, 512), randomBytes(rng, 30, 16),
                                                  randomWeights(rng, 30, true));
       }},
      {vbf_CID_W16Dns4x4Ftr, [](ebs_Object& o) {
         std::mt19937 rng(22);
         vbf_W16Dns4x4Ftr& f = static_cast<vbf_W16Dns4x4Ftr&>(o);
         // Five columns leave two places across for a 4x4 block, so 2 * 29 = 58 entries.
         f.create(5, 32, randomShorts(rng, 58, 30000), randomBytes(rng, 58, 16), randomWeights(rng, 58, true));
         // Must follow create, so that nothing create stores in this field can replace the value
         // under test.
         f.sumOffsE = -77;
       }},
  };
  return table;
}

// The fillers of the classes from firstA to lastA.
fa_test::Fillers fillersIn(uint32 firstA, uint32 lastA) {
  // Both bounds are included, so a range of one class is asked for by passing its id twice. The
  // entries are copied, and the shared table stays whole.
  fa_test::Fillers part;
  for (const auto& entry : fillers()) {
    if (entry.first >= firstA && entry.first <= lastA) part.insert(entry);
  }
  return part;
}

TEST_F(BitFeatureRoundTrip, EveryCreatableClass) {
  // The ids are covered in three inclusive ranges. A filler is used only if its id falls into one
  // of them, so a class numbered above vbf_CID_L04Tld2x4Ftr needs the last bound moved as well, in
  // both places where it stands.
  fa_test::roundTripEveryClass(vbf_CID_NoClass, vbf_CID_LocalDetector, vbf_classIdOf,
                               fillersIn(vbf_CID_NoClass, vbf_CID_LocalDetector));
  // A local scan detector without scan nodes cannot search, but its
  // default object reads back as written, as the filled one does.
  fa_test::roundTripEveryClass(vbf_CID_LocalScanDetector, vbf_CID_LocalScanDetector, vbf_classIdOf,
                               fillersIn(vbf_CID_LocalScanDetector, vbf_CID_LocalScanDetector));
  fa_test::roundTripEveryClass(vbf_CID_LocalScanInfo, vbf_CID_L04Tld2x4Ftr, vbf_classIdOf,
                               fillersIn(vbf_CID_LocalScanInfo, vbf_CID_L04Tld2x4Ftr));
}

// Stored window sides of the detectors: each side the class's "not given"
// value (-1 for the scan detector: the first feature's; 0 for an untrained
// advanced local detector) or within 1 .. 32767, else refused as it is read,
// the detector left as it was; what is refused there is not written. The
// local detectors take a side below 1 or more than 32 rows as stored (their
// searches refuse them).
TEST_F(BitFeatureRoundTrip, StoredPatchSides) {
  // The untouched sides of this detector do not matter: every case overwrites both in the stored
  // text before reading, and in a copy before writing.
  vbf_ScanDetector scan;
  scan.add(vbf_BitParam(), vbf_Cascade());
  // Trained local detectors: a readable stage (cascades of no stages fit any
  // patch) on the model's nodes.
  auto nodes = [](auto& dA) {
    // A generic lambda, so one body fills both local detector classes through the field names they
    // share. Each model node gets one feature, one name and one state, which keeps the four lists
    // equally long.
    dA.refGraphE.assign(vbf_test::graphOf(vbf_test::kModel));
    ebs_ObjectArr features;
    dA.scanNodesE.size(static_cast<int32>(vbf_test::kModel.size()));
    for (size_t i = 0; i < vbf_test::kModel.size(); ++i) {
      dA.scanNodesE[static_cast<int32>(i)] = vbf_test::kModel[i];
      features.pushBack(vbf_Cascade());
      dA.nodeNamesE.append(ebs_String("n"));
      dA.nodeStatesE.append(ebs_String("s"));
    }
    dA.featureArrE.assign(features);
    dA.bitParamE.assign(vbf_BitParam());
    // Any accepted size would do; the detector has to be writable as it stands, because its form
    // is taken before the cases put in their own sides.
    dA.patchWidthE = dA.patchHeightE = 9;
  };
  vbf_LocalScanDetector local;
  nodes(local);
  vbf_AdvancedLocalScanDetector advanced;
  nodes(advanced);
  // Left as constructed, with sides of 0 x 0, which the first case of detector 3 expects to be
  // readable.
  const vbf_AdvancedLocalScanDetector untrained;

  // Reads the form into a detector of the class whose width was 7 first:
  // the error (or "(no error)") and the width afterwards.
  auto reader = [](auto prototypeA) {
    // The prototype is captured by value because the returned function outlives the call that made
    // it. Each call works on a fresh copy, so a read that fails halfway cannot affect the next
    // case.
    return [prototypeA](const std::string& formA, int32& widthA) {
      auto d = prototypeA;
      // A marker: no case uses a width of 7, so finding it afterwards proves that a refused read
      // did not touch the field.
      d.patchWidthE = 7;
      const std::string error = vbf_test::errorOf([&] { vbf_test::readFrom(d, formA); });
      widthA = d.patchWidthE;
      return error;
    };
  };
  // Writes a copy of the detector given those sides (its public members):
  // the error, or "(no error)".
  auto writer = [](auto detectorA) {
    return [detectorA](int32 widthA, int32 heightA) {
      // The captured detector is const inside the lambda; the copy is not, and takes the sides
      // directly, past any check a reader would make.
      auto d = detectorA;
      d.patchWidthE = widthA;
      d.patchHeightE = heightA;
      return vbf_test::errorOf([&] { vbf_test::formOf(d); });
    };
  };
  // The four entries wrap lambdas of different types, which std::function brings under one
  // signature. Their order is fixed by the cases below, which name a detector by its index: 0
  // scan, 1 local, 2 trained advanced, 3 untrained advanced.
  struct Detector {
    const char* name;
    std::string form;
    std::function<std::string(const std::string&, int32&)> read;
    std::function<std::string(int32, int32)> write;
  } detectors[] = {
      {"vbf_ScanDetector", vbf_test::formOf(scan), reader(vbf_ScanDetector()), writer(scan)},
      {"vbf_LocalScanDetector", vbf_test::formOf(local), reader(vbf_LocalScanDetector()), writer(local)},
      {"vbf_AdvancedLocalScanDetector", vbf_test::formOf(advanced), reader(vbf_AdvancedLocalScanDetector()),
       writer(advanced)},
      {"vbf_AdvancedLocalScanDetector", vbf_test::formOf(untrained), reader(vbf_AdvancedLocalScanDetector()),
       writer(untrained)},
  };
  // The common end of the refusals; the class's own "not given" value, -1 or 0, comes just before
  // it.
  const std::string bound = " nor within 1 .. 32767";
  const std::string rows = " is not 1 to 32 rows of at least one column";
  // Each side is judged by itself, while the message quotes both: 12 x 32768 fails on the height
  // alone and 40000 x 0 on the width alone. The accepted cases sit on the limits, 1 and 32767, or
  // on the "not given" value, and the refused ones just outside them or at the ends of int32.
  struct Side {
    int32 detector, width, height;
    std::string error;  // after "<class>::read( esm_InStream& inA ):\npatch"; empty: reads
  } sides[] = {
      {0, -1, -1, ""},
      {0, 1, 32767, ""},
      {0, 32767, 24, ""},
      {0, 0, 10, " size 0 x 10 is neither -1" + bound},
      {0, -2, 10, " size -2 x 10 is neither -1" + bound},
      {0, 12, 32768, " size 12 x 32768 is neither -1" + bound},
      {0, INT32_MAX, 10, " size 2147483647 x 10 is neither -1" + bound},
      {0, 12, INT32_MIN, " size 12 x -2147483648 is neither -1" + bound},
      {1, 32767, 32, ""},
      {1, 32768, 9, " size 32768 x 9 is neither 0" + bound},
      {1, INT32_MAX, 9, " size 2147483647 x 9 is neither 0" + bound},
      {1, 0, 9, ""},
      {1, 9, 33, ""},
      {2, 32767, 32, ""},
      {2, 32768, 9, " size 32768 x 9 is neither 0" + bound},
      {2, 9, -1, " size 9 x -1 is neither 0" + bound},
      {2, 0, 9, ""},
      {2, 9, 33, ""},
      {3, 0, 0, ""},
      {3, 40000, 0, " size 40000 x 0 is neither 0" + bound},
      {3, -5, 0, " size -5 x 0 is neither 0" + bound},
  };
  for (const Side& c : sides) {
    const Detector& d = detectors[c.detector];
    // Names the class and the sides in any failure, since all cases share the expectations below.
    SCOPED_TRACE(std::string(d.name) + " " + std::to_string(c.width) + " x " + std::to_string(c.height));
    // A copy, so each case edits the form as first written.
    std::string form = d.form;
    for (const auto& [key, value] : {std::pair<const char*, int32>{"patch width =", c.width}, {"patch height =", c.height}}) {
      // Finds the value after the key and its blanks and replaces it up to the end of the line, so
      // "patch width = 9" becomes "patch width = 32768". The key must occur in the text form, and
      // its first occurrence must be the detector's own, ahead of that of any nested feature.
      const size_t at = form.find_first_not_of(' ', form.find(key) + std::string(key).size());
      form.replace(at, form.find('\n', at) - at, std::to_string(value));
    }
    int32 width = 0;
    const std::string error = d.read(form, width);
    // Reading and writing are held to the same rule: sides that read must also be written without
    // an error, and refused ones must fail both ways with the same reason.
    if (c.error.empty()) {
      EXPECT_EQ("(no error)", error);
      EXPECT_EQ(c.width, width);
      EXPECT_EQ("(no error)", d.write(c.width, c.height));
    } else {
      // For detector 0 and 0 x 10, the text after the function's name is "patch size 0 x 10 is
      // neither -1 nor within 1 .. 32767". The name in the table is part of the expected message,
      // so it must be the exact class name.
      EXPECT_EQ(vbf_test::err(std::string("esm_InStream& ") + d.name + "::read( esm_InStream& inA ):\npatch" + c.error),
                error);
      EXPECT_EQ(7, width);
      // Sides the reader refuses are not written either (that form did not
      // read back).
      EXPECT_EQ(vbf_test::err(std::string("esm_OutStream& ") + d.name + "::write( esm_OutStream& outA ) const:\npatch" +
                              c.error),
                d.write(c.width, c.height));
    }
  }
}

}  // namespace
