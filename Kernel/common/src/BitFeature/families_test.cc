// The L01, L04, L06, Loose and W16 families (and, where a row shares their
// kind, the cover and pattern-table features): the cell rules, their worked
// quantisation examples, what create refuses and in which order, and the
// stored forms that read refuses because activity would leave the patch or
// the arrays with them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectptr.h"
#include "Kernel/common/src/BitFeature/bitfeaturelib.h"
#include "Kernel/common/src/BitFeature/coverfeature.h"
#include "Kernel/common/src/BitFeature/l01features.h"
#include "Kernel/common/src/BitFeature/l04features.h"
#include "Kernel/common/src/BitFeature/l06features.h"
#include "Kernel/common/src/BitFeature/loosefeature.h"
#include "Kernel/common/src/BitFeature/patterntableftr.h"
#include "Kernel/common/src/BitFeature/testing/bf_test_util.h"
#include "Kernel/common/src/BitFeature/w16features.h"

namespace {

using vbf_test::arrOf;
using vbf_test::err;
using vbf_test::errorOf;

class FamiliesTest : public vbf_test::BitFeatureTest {};

ebs_ByteArr byteArr(int32 sizeA, uint8 valueA) {
  ebs_ByteArr arr(sizeA);
  arr.fill(valueA);
  return arr;
}

ebs_FloatArr floatArr(int32 sizeA, float valueA) {
  ebs_FloatArr arr;
  arr.size(sizeA);
  arr.fill(valueA);
  return arr;
}

ebs_ShortArr shortArr(int32 sizeA, int16 valueA) {
  ebs_ShortArr arr;
  arr.size(sizeA);
  arr.fill(valueA);
  return arr;
}

ebs_IntArr intArr(int32 sizeA, int32 valueA) {
  ebs_IntArr arr;
  arr.size(sizeA);
  arr.fill(valueA);
  return arr;
}

TEST_F(FamiliesTest, TwoByTwoCellRules) {
  // Cell (0, 0) alone is weighted and expected off: the activity is its bit.
  ebs_IntArr weights = intArr(32, 0);
  weights[0] = 1;
  vbf_L01Raa2x2Ftr raa;
  vbf_L01Rao2x2Ftr rao;
  vbf_L01Roo2x2Ftr roo;
  vbf_L01Sum2x2Ftr sum;
  vbf_L01Cell2x2Ftr* features[4] = {&raa, &rao, &roo, &sum};
  for (vbf_L01Cell2x2Ftr* f : features) f->create(4, 32, byteArr(32, 0), weights);
  struct Case {
    const char* pixels;
    uint32 left;
    uint32 right;
    float expected[4];  // Raa, Rao, Roo, Sum
  };
  const Case kCases[] = {
      {"upper left", 1, 0, {0, 0, 1, 0}},     {"upper row", 1, 1, {0, 1, 1, 1}},
      {"left column", 3, 0, {0, 0, 1, 1}},    {"diagonal", 1, 2, {0, 0, 1, 1}},
      {"three", 3, 1, {0, 1, 1, 1}},          {"all four", 3, 3, {1, 1, 1, 1}},
      {"none", 0, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pixels);
    const uint32 patch[4] = {c.left, c.right, 0, 0};
    for (int32 k = 0; k < 4; ++k) EXPECT_EQ(c.expected[k], features[k]->activity(patch)) << k;
  }
  // Weight entries such as 256 or -1 weigh like 1, beyond the cells too.
  ebs_IntArr longer = intArr(40, 0);
  longer[0] = 256;
  longer[39] = -1;
  raa.create(4, 32, byteArr(40, 1), longer);
  EXPECT_EQ(0.5f, raa.activityFactorE);
  raa.create(4, 32, byteArr(32, 1), intArr(32, 0));
  EXPECT_EQ(0.0f, raa.activityFactorE);

  const std::string sig =
      "void vbf_L01Rao2x2Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA ):\n";
  EXPECT_EQ(err(sig + "patchHeightA must be 32"), errorOf([&] { rao.create(6, 16, byteArr(48, 0), intArr(48, 1)); }));
  EXPECT_EQ(err(sig + "patchWidthA must multiple of 4"), errorOf([&] { rao.create(6, 32, byteArr(48, 0), intArr(48, 1)); }));
  EXPECT_EQ(err(sig + "ptnArrA (31) and wgtArrA (32) must hold at least 32 entries each"),
            errorOf([&] { rao.create(4, 32, byteArr(31, 0), intArr(32, 1)); }));
}

// The weights given as the feature's own data words: the create sized and
// cleared those before it read the weights.
template <class Feature>
void expectOwnWordsAsWeights(const std::function<void(Feature&, const ebs_IntArr&)>& createA, int32 countA) {
  ebs_IntArr weights;
  weights.size(countA);
  for (int32 i = 0; i < countA; ++i) weights[i] = i % 3;
  Feature expected;
  ASSERT_EQ("(no error)", errorOf([&] { createA(expected, weights); }));
  Feature own;
  own.dataArrE = weights;
  createA(own, own.dataArrE);
  ASSERT_EQ(expected.dataArrE.size(), own.dataArrE.size());
  for (int32 i = 0; i < own.dataArrE.size(); ++i) EXPECT_EQ(expected.dataArrE[i], own.dataArrE[i]) << i;
  EXPECT_EQ(expected.activityFactorE, own.activityFactorE);
}

TEST_F(FamiliesTest, L01CreateTakesItsOwnWordsAsWeights) {
  {
    SCOPED_TRACE("2x2 cells");
    expectOwnWordsAsWeights<vbf_L01Raa2x2Ftr>(
        [](vbf_L01Raa2x2Ftr& fA, const ebs_IntArr& wA) { fA.create(4, 32, byteArr(32, 1), wA); }, 32);
  }
  {
    SCOPED_TRACE("compact 4x4");
    expectOwnWordsAsWeights<vbf_L01Cpt4x4Ftr>(
        [](vbf_L01Cpt4x4Ftr& fA, const ebs_IntArr& wA) { fA.create(16, 32, 0, 0, byteArr(16, 1), wA); }, 16);
  }
  {
    SCOPED_TRACE("dense 2x4");
    expectOwnWordsAsWeights<vbf_L01Dns2x4Ftr>(
        [](vbf_L01Dns2x4Ftr& fA, const ebs_IntArr& wA) { fA.create(2, 32, byteArr(29, 1), byteArr(29, 0), wA); }, 29);
  }
  {
    SCOPED_TRACE("tiled 1x1");
    expectOwnWordsAsWeights<vbf_L01Tld1x1Ftr>(
        [](vbf_L01Tld1x1Ftr& fA, const ebs_IntArr& wA) { fA.create(4, 32, byteArr(128, 1), wA); }, 128);
  }
  {
    SCOPED_TRACE("tiled 2x4");
    expectOwnWordsAsWeights<vbf_L01Tld2x4Ftr>(
        [](vbf_L01Tld2x4Ftr& fA, const ebs_IntArr& wA) { fA.create(8, 32, byteArr(32, 1), byteArr(32, 0), wA); }, 32);
  }
}

TEST_F(FamiliesTest, L01ArraysLongerThanReadAreTaken) {
  // create reads 8 W (2x2 cells), 32 W (1x1) or 4 W (2x4 tiles) entries of
  // each training array: longer arrays, of any lengths, are taken and only
  // shorter ones refused.
  vbf_L01Raa2x2Ftr raa;
  vbf_L01Tld1x1Ftr tld1;
  vbf_L01Tld2x4Ftr tld2;
  const std::string raaSig =
      "void vbf_L01Raa2x2Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA ):\n";
  const std::string tld1Sig =
      "void vbf_L01Tld1x1Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA ):\n";
  const std::string tld2Sig =
      "void vbf_L01Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA ):\n";
  struct Case {
    const char* name;
    std::function<void()> create;
    std::string error;  // empty: created
  };
  const Case kCases[] = {
      {"2x2 pattern longer", [&] { raa.create(4, 32, byteArr(40, 1), intArr(32, 1)); }, ""},
      {"2x2 weights longer", [&] { raa.create(4, 32, byteArr(32, 1), intArr(48, 1)); }, ""},
      {"2x2 weights short", [&] { raa.create(4, 32, byteArr(40, 1), intArr(31, 1)); },
       raaSig + "ptnArrA (40) and wgtArrA (31) must hold at least 32 entries each"},
      {"1x1 weights longer", [&] { tld1.create(4, 32, byteArr(128, 1), intArr(129, 1)); }, ""},
      {"1x1 pattern short", [&] { tld1.create(4, 32, byteArr(127, 1), intArr(129, 1)); },
       tld1Sig + "ptnArrA (127) and wgtArrA (129) must hold at least 128 entries each"},
      {"2x4 thresholds longer", [&] { tld2.create(8, 32, byteArr(32, 1), byteArr(40, 0), intArr(33, 1)); }, ""},
      {"2x4 thresholds short", [&] { tld2.create(8, 32, byteArr(32, 1), byteArr(31, 0), intArr(32, 1)); },
       tld2Sig + "ptnArrA (32), thrArrA (31) and wgtArrA (32) must hold at least 32 entries each"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.empty() ? "(no error)" : err(c.error), errorOf(c.create));
  }
  // What the longer arrays built: the words of the cells in use, the factor
  // over every non-zero weight.
  raa.create(4, 32, byteArr(40, 1), intArr(48, 1));
  EXPECT_EQ(2, raa.dataArrE.size());
  EXPECT_EQ(-1, raa.dataArrE[0]);
  EXPECT_EQ(-1, raa.dataArrE[1]);
  EXPECT_EQ(static_cast<float>(1.0 / 48), raa.activityFactorE);

  // The stored forms likewise: a data array longer than activity reads is
  // kept as stored; the words past the cells are never read.
  struct Stored {
    const char* name;
    uint32 classId;
    const char* text;
    float activity;  // of a patch with every pixel set
    int32 words;
  };
  const Stored kStored[] = {
      {"2x2 cells", vbf_CID_L01Raa2x2Ftr,
       "vbf_L01Raa2x2Ftr 1.00\npatch width = 4\npatch height = 32\ndata arr = ebs_IntArr size = 3 ( 0, -1, 7 )\n"
       "activity factor = 1\n",
       32.0f, 3},
      // Width 6: the one full group's two words are all that activity reads.
      {"2x2 cells, width 6", vbf_CID_L01Sum2x2Ftr,
       "vbf_L01Sum2x2Ftr 1.00\npatch width = 6\npatch height = 32\ndata arr = ebs_IntArr size = 2 ( 0, -1 )\n"
       "activity factor = 1\n",
       32.0f, 2},
      {"1x1 tiles", vbf_CID_L01Tld1x1Ftr,
       "vbf_L01Tld1x1Ftr 1.00\npatch width = 4\npatch height = 32\ndata arr = ebs_IntArr size = 9 ( 0, -1, 0, -1, "
       "0, -1, 0, -1, 5 )\nactivity factor = 1\n",
       128.0f, 9},
      {"2x4 tiles", vbf_CID_L01Tld2x4Ftr,
       "vbf_L01Tld2x4Ftr 1.00\npatch width = 8\npatch height = 32\ndata arr = ebs_IntArr size = 14 ( 0, 0, 0, 0, 0, "
       "0, 0, 0, 0, 0, 0, 0, 0, 3 )\nactivity factor = 1\n",
       0.0f, 14},
  };
  const uint32 allSet[8] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
  for (const Stored& c : kStored) {
    SCOPED_TRACE(c.name);
    ebs_ObjectPtr object;
    object.create(vbf_classIdOf(c.classId));
    ASSERT_EQ("(no error)", errorOf([&] { vbf_test::readFrom(*object, c.text); }));
    const auto& feature = static_cast<const vbf_WordFeature&>(*object);
    EXPECT_EQ(c.activity, feature.activity(allSet));
    EXPECT_EQ(c.words, feature.dataArrE.size());
  }
}

// A copy of arrA deltaA elements longer (filled with -1, every bit set, so
// that a read of them would show) or shorter.
template <class Arr>
void resizeBy(Arr& arrA, int32 deltaA) {
  Arr resized;
  resized.size(arrA.size() + deltaA);
  for (int32 i = 0; i < resized.size(); ++i) resized[i] = i < arrA.size() ? arrA[i] : -1;
  arrA = resized;
}

// The stored arrays of a feature whose lengths follow its patch: the data
// words, or the three arrays of the W16 classes.
int32 storedArrays(const vbf_Feature& featureA) { return dynamic_cast<const vbf_W16Feature*>(&featureA) ? 3 : 1; }
int32 storedSize(vbf_Feature& featureA, int32 whichA) {
  if (auto* words = dynamic_cast<vbf_WordFeature*>(&featureA)) return words->dataArrE.size();
  if (auto* compact = dynamic_cast<vbf_CptFeature*>(&featureA)) return compact->dataArrE.size();
  auto& w16 = dynamic_cast<vbf_W16Feature&>(featureA);
  return whichA == 0 ? w16.ptnArrE.size() : whichA == 1 ? w16.thrArrE.size() : w16.ffcArrE.size();
}
void resizeStored(vbf_Feature& featureA, int32 whichA, int32 deltaA) {
  if (auto* words = dynamic_cast<vbf_WordFeature*>(&featureA)) return resizeBy(words->dataArrE, deltaA);
  if (auto* compact = dynamic_cast<vbf_CptFeature*>(&featureA)) return resizeBy(compact->dataArrE, deltaA);
  auto& w16 = dynamic_cast<vbf_W16Feature&>(featureA);
  if (whichA == 0) resizeBy(w16.ptnArrE, deltaA);
  if (whichA == 1) resizeBy(w16.thrArrE, deltaA);
  if (whichA == 2) resizeBy(w16.ffcArrE, deltaA);
}

// A stored array longer than activity reads is taken as stored in every
// family whose lengths follow the patch; only a shorter one is refused.
TEST_F(FamiliesTest, StoredArraysLongerThanReadAreTaken) {
  const char* const kFamilies[] = {
      "vbf_L01Raa2x2Ftr", "vbf_L01Cpt4x4Ftr", "vbf_L01Dns2x4Ftr", "vbf_L01Tld1x1Ftr",   "vbf_L01Tld2x4Ftr",
      "vbf_L04Cpt4x4Ftr", "vbf_L04Cpt6x6Ftr", "vbf_L04Tld2x4Ftr", "vbf_L04Dns2x2Ftr",   "vbf_L04Dns2x4Ftr",
      "vbf_L04Dns3x3Ftr", "vbf_L06Dns3x3Ftr", "vbf_L06Dns4x4Ftr", "vbf_L06DnsNx4x4Ftr", "vbf_W16Dns3x3Ftr",
      "vbf_W16Dns4x4Ftr",
  };
  std::mt19937 rng(79);
  // Each row in a lambda of its own: a failed assertion ends only its row.
  for (const char* name : kFamilies) [&] {
    SCOPED_TRACE(name);
    const vbf_test::Family* family = nullptr;
    for (const vbf_test::Family& f : vbf_test::families()) {
      if (std::string(f.name) == name) family = &f;
    }
    ASSERT_NE(nullptr, family);
    // A trial whose arrays all hold something to shorten, each exactly what
    // activity reads (a 4 x 4 compact feature of a partial group holds words
    // that activity never reads: ReadTakesWidthsThatRateNoColumn).
    vbf_test::Trial trial = family->make(rng);
    auto holdsAll = [](vbf_Feature& featureA) {
      for (int32 a = 0; a < storedArrays(featureA); ++a) {
        if (storedSize(featureA, a) == 0) return false;
      }
      const uint32 number = featureA.classId().number;
      const bool cells4x4 = number == vbf_CID_L01Cpt4x4Ftr || number == vbf_CID_L04Cpt4x4Ftr;
      return !cells4x4 || featureA.patchWidth() % 16 == 0;
    };
    for (int32 tries = 0; tries < 100 && !holdsAll(*trial.feature); ++tries) trial = family->make(rng);
    ASSERT_TRUE(holdsAll(*trial.feature));
    const ebs_ClassId& cid = trial.feature->classId();
    const std::string exactForm = vbf_test::formOf(*trial.feature);
    // A fresh feature of the class read from formA: the read's error, if any.
    auto readInto = [&](ebs_ObjectPtr& objectA, const std::string& formA) {
      objectA.create(cid);
      return errorOf([&] { vbf_test::readFrom(*objectA, formA); });
    };
    ebs_ObjectPtr exact;
    ASSERT_EQ("(no error)", readInto(exact, exactForm));
    auto& exactFeature = static_cast<vbf_Feature&>(*exact);
    const vbf_test::Patch patch = vbf_test::randomPatch(rng, exactFeature.patchWidth());
    const float expected = exactFeature.activity(patch.data());
    const int32 arrays = storedArrays(exactFeature);

    // Longer: every array one element past what activity reads.
    ebs_ObjectPtr longer;
    ASSERT_EQ("(no error)", readInto(longer, exactForm));
    for (int32 a = 0; a < arrays; ++a) resizeStored(static_cast<vbf_Feature&>(*longer), a, 1);
    ebs_ObjectPtr reread;
    ASSERT_EQ("(no error)", readInto(reread, vbf_test::formOf(*longer)));
    auto& rereadFeature = static_cast<vbf_Feature&>(*reread);
    EXPECT_EQ(expected, rereadFeature.activity(patch.data()));
    for (int32 a = 0; a < arrays; ++a) EXPECT_EQ(storedSize(exactFeature, a) + 1, storedSize(rereadFeature, a)) << a;

    // Shorter: each array in turn one element short.
    for (int32 a = 0; a < arrays; ++a) {
      ebs_ObjectPtr shorter;
      ASSERT_EQ("(no error)", readInto(shorter, exactForm));
      resizeStored(static_cast<vbf_Feature&>(*shorter), a, -1);
      ebs_ObjectPtr refused;
      const std::string error = readInto(refused, vbf_test::formOf(*shorter));
      EXPECT_NE(std::string::npos, error.find("::read( esm_InStream& inA ):\n")) << a << ": " << error;
      EXPECT_EQ(0, static_cast<const vbf_Feature&>(*refused).patchWidth()) << a;
    }
  }();
}

std::vector<int32> wordsOf(const ebs_IntArr& arrA) {
  std::vector<int32> words;
  for (int32 i = 0; i < arrA.size(); ++i) words.push_back(arrA[i]);
  return words;
}

// usedA entries valued by their index, then extraA entries of extraValueA.
template <class Arr, class Value>
Arr entries(int32 usedA, int32 extraA, const std::function<Value(int32)>& valueA, Value extraValueA) {
  Arr arr;
  arr.size(usedA + extraA);
  for (int32 i = 0; i < usedA + extraA; ++i) arr[i] = i < usedA ? valueA(i) : extraValueA;
  return arr;
}

// create of the levelled dense and tiled families takes training arrays
// longer than the cells it reads, of any lengths, and refuses only one that
// is shorter. Every weight given takes part in the scaling; extra weights of
// 0 leave it as it was, so the longer arrays build the very words and factor
// of the exact ones.
TEST_F(FamiliesTest, LevelledCreateTakesLongerTrainingArrays) {
  struct Row {
    const char* name;
    vbf_WordFeature* feature;
    int32 cells;  // entries in use
    int32 arrays;  // training arrays: pattern, (tolerance,) weight
    // Arrays whose shortness is refused: a shorter pattern array of the
    // layered class holds fewer layers instead.
    int32 refusedShort;
    std::function<float(int32, int32, int32)> create;  // extra pattern, tolerance, weight entries
  };
  std::function<uint8(int32)> bytePattern = [](int32 iA) { return static_cast<uint8>(iA * 37); };
  std::function<int16(int32)> shortPattern = [](int32 iA) { return static_cast<int16>(iA * 7919); };
  std::function<uint8(int32)> tolerance8 = [](int32 iA) { return static_cast<uint8>(iA % 8); };
  std::function<uint8(int32)> tolerance16 = [](int32 iA) { return static_cast<uint8>(iA % 16); };
  std::function<int16(int32)> shortTolerance = [](int32 iA) { return static_cast<int16>(iA % 16); };
  // Weights 0 to 4: an extra 0 changes neither the sum, the largest nor (the
  // 2x2 class's shift) the smallest.
  std::function<float(int32)> weight = [](int32 iA) { return static_cast<float>(iA % 5); };
  vbf_L04Tld2x4Ftr tld;
  vbf_L04Dns2x2Ftr dns22;
  vbf_L04Dns2x4Ftr dns24;
  vbf_L04Dns3x3Ftr dns33;
  vbf_L06Dns3x3Ftr l06d33;
  vbf_L06Dns4x4Ftr l06d44;
  vbf_L06DnsNx4x4Ftr layered;
  float offset = 0.0f;
  // The L04 tiled and 2x4 dense classes share one create signature, the L06
  // classes another.
  auto byteCreate = [&](auto& featureA, int32 widthA, int32 cellsA) {
    return [&featureA, widthA, cellsA, &bytePattern, &tolerance8, &weight, &offset](int32 pA, int32 tA, int32 fA) {
      return featureA.create(widthA, 32, entries<ebs_ByteArr>(cellsA, pA, bytePattern, uint8{0xff}),
                             entries<ebs_ByteArr>(cellsA, tA, tolerance8, uint8{7}),
                             entries<ebs_FloatArr>(cellsA, fA, weight, 0.0f), &offset);
    };
  };
  auto l06Create = [&](auto& featureA, int32 widthA, int32 cellsA) {
    return [&featureA, widthA, cellsA, &shortPattern, &shortTolerance, &weight, &offset](int32 pA, int32 tA,
                                                                                        int32 fA) {
      return featureA.create(widthA, 32, entries<ebs_ShortArr>(cellsA, pA, shortPattern, int16{-1}),
                             entries<ebs_ShortArr>(cellsA, tA, shortTolerance, int16{15}),
                             entries<ebs_FloatArr>(cellsA, fA, weight, 0.0f), &offset);
    };
  };
  const Row kRows[] = {
      {"L04 tiled 2x4", &tld, 32, 3, 7, byteCreate(tld, 8, 32)},
      {"L04 dense 2x2", &dns22, 8, 2, 5,
       [&](int32 pA, int32, int32 fA) {
         dns22.create(3, 5, entries<ebs_ByteArr>(8, pA, bytePattern, uint8{0xff}),
                      entries<ebs_FloatArr>(8, fA, weight, 0.0f));
         return dns22.wShiftE;
       }},
      {"L04 dense 2x4", &dns24, 58, 3, 7, byteCreate(dns24, 3, 58)},
      {"L04 dense 3x3", &dns33, 60, 3, 7,
       [&](int32 pA, int32 tA, int32 fA) {
         dns33.create(4, 32, entries<ebs_ShortArr>(60, pA, shortPattern, int16{-1}),
                      entries<ebs_ByteArr>(60, tA, tolerance16, uint8{15}), entries<ebs_FloatArr>(60, fA, weight, 0.0f));
         return 0.0f;
       }},
      {"L06 dense 3x3", &l06d33, 60, 3, 7, l06Create(l06d33, 4, 60)},
      {"L06 dense 4x4", &l06d44, 58, 3, 7, l06Create(l06d44, 5, 58)},
      // Two layers of two cell columns; up to 57 more patterns make no third.
      {"L06 layered 4x4", &layered, 116, 3, 6, l06Create(layered, 5, 116)},
  };
  for (const Row& row : kRows) [&] {
    SCOPED_TRACE(row.name);
    float result = 0.0f;
    ASSERT_EQ("(no error)", errorOf([&] { result = row.create(0, 0, 0); }));
    const std::vector<int32> words = wordsOf(row.feature->dataArrE);
    const float factor = row.feature->activityFactorE;
    const float exactOffset = offset;
    ASSERT_NE(0.0f, factor);

    float longer = 0.0f;
    ASSERT_EQ("(no error)", errorOf([&] { longer = row.create(3, 5, 7); }));
    EXPECT_EQ(words, wordsOf(row.feature->dataArrE));
    EXPECT_EQ(factor, row.feature->activityFactorE);
    EXPECT_EQ(result, longer);
    EXPECT_EQ(exactOffset, offset);

    const int32 extras[3][3] = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    for (int32 a = 0; a < 3; ++a) {
      if (a == 1 && row.arrays == 2) continue;
      const std::string error = errorOf([&] { row.create(extras[a][0], extras[a][1], extras[a][2]); });
      if ((row.refusedShort >> a) & 1) {
        EXPECT_NE(std::string::npos, error.find("::create( ")) << a << ": " << error;
        EXPECT_NE(std::string::npos, error.find("at least")) << a << ": " << error;
      } else {
        EXPECT_EQ("(no error)", error) << a;
      }
    }
  }();
  // Every tolerance given is checked, one past the tiles in use too.
  ebs_ByteArr past = byteArr(33, 0);
  past[32] = 8;
  EXPECT_EQ(err("void vbf_L04Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, "
                "const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA ):\nthreshold >= 8 found"),
            errorOf([&] { tld.create(8, 32, byteArr(32, 0), past, floatArr(32, 1), nullptr); }));
}

TEST_F(FamiliesTest, L01CreateRefusalsInOrder) {
  const std::string dns = "void vbf_L01Dns2x4Ftr::create( .... ):\n";
  vbf_L01Dns2x4Ftr dense;
  EXPECT_EQ(err(dns + "patchHeightA must be 32"),
            errorOf([&] { dense.create(40, 31, byteArr(0, 0), byteArr(0, 0), intArr(0, 0)); }));
  EXPECT_EQ(err(dns + "patchWidthA must not exceed 32"),
            errorOf([&] { dense.create(33, 32, byteArr(0, 0), byteArr(0, 0), intArr(0, 0)); }));
  ebs_ByteArr tolerance = byteArr(29, 7);
  tolerance[3] = 8;
  EXPECT_EQ(err(dns + "threshold >= 8 found"), errorOf([&] { dense.create(2, 32, byteArr(29, 0), tolerance, intArr(29, 1)); }));
  EXPECT_EQ(2, dense.patchWidthE);
  dense.create(1, 32, byteArr(0, 0), byteArr(0, 0), intArr(0, 0));
  EXPECT_EQ(0, dense.dataArrE.size());

  const std::string tld =
      "void vbf_L01Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, const "
      "ebs_ByteArr& thrArrA ):\n";
  vbf_L01Tld2x4Ftr tiled;
  EXPECT_EQ(err(tld + "patchWidthA must be a multiple of 8"),
            errorOf([&] { tiled.create(12, 16, byteArr(0, 0), byteArr(0, 0), intArr(0, 0)); }));
  EXPECT_EQ(err(tld + "patchHeightA must be 32"), errorOf([&] { tiled.create(16, 16, byteArr(0, 0), byteArr(0, 0), intArr(0, 0)); }));
  // A tolerance of 8 past the tiles in use is refused as well.
  ebs_ByteArr past = byteArr(33, 0);
  past[32] = 8;
  EXPECT_EQ(err(tld + "threshold >= 8 found"), errorOf([&] { tiled.create(8, 32, byteArr(33, 0), past, intArr(33, 1)); }));
  tiled.create(32, 32, byteArr(128, 0), byteArr(128, 0), intArr(128, 1));
  EXPECT_EQ(52, tiled.dataArrE.size());
  // No count derived from a width may overflow.
  EXPECT_EQ(err(tld + "patchWidthA must not exceed 16777216"),
            errorOf([&] { tiled.create(1 << 30, 32, byteArr(0, 0), byteArr(0, 0), intArr(0, 0)); }));
}

TEST_F(FamiliesTest, LevelQuantisationExamples) {
  // (0, 1, 3): normalised (0, 0.25, 0.75), one level 0.05, levels 0, 5, 15.
  vbf_L04Cpt6x6Ftr compact;
  const std::string sig6 = "void vbf_L04Cpt6x6Ftr::create( .... ):\n";
  EXPECT_EQ(err(sig6 + "Patch width must not exceed 32"),
            errorOf([&] { compact.create(33, 32, 0, 0, byteArr(3, 0), arrOf<ebs_FloatArr, float>({0, 1, 3})); }));
  EXPECT_EQ(err(sig6 + "Weights must be all positive"),
            errorOf([&] { compact.create(32, 32, 0, 0, byteArr(3, 0), arrOf<ebs_FloatArr, float>({0, -1, 3})); }));
  compact.create(32, 32, 0, 0, byteArr(3, 0), arrOf<ebs_FloatArr, float>({0, 1, 3}));
  EXPECT_EQ(static_cast<float>(0.75f * (1.0 / 15.0)), compact.activityFactorE);
  // Level planes 8, 4, 2, 1: entry 1 has level 5, entry 2 level 15.
  EXPECT_EQ(0x4, compact.dataArrE[1] & 7);
  EXPECT_EQ(0x6, compact.dataArrE[2] & 7);
  EXPECT_EQ(0x4, compact.dataArrE[3] & 7);
  EXPECT_EQ(0x6, compact.dataArrE[4] & 7);
  EXPECT_EQ(0.0f, vbf_L04Cpt6x6Ftr().activity(nullptr));

  ebs_FloatArr weights = floatArr(32, 0.0f);
  weights[1] = 1;
  weights[2] = 3;
  vbf_L04Tld2x4Ftr tiled;
  float offset = 1.0f;
  EXPECT_EQ(8.0f, tiled.create(8, 32, byteArr(32, 0), byteArr(32, 7), weights, &offset));
  EXPECT_EQ((-0.5f * tiled.activityFactorE) * 20.0f, offset);
  // Every tile matches a patch of zeros (tolerance 7 and pattern 0).
  const uint32 zeros[8] = {};
  EXPECT_FLOAT_EQ(1.0f, tiled.activity(zeros));
  EXPECT_EQ(2.0f, tiled.create(8, 32, byteArr(32, 0), byteArr(32, 7), floatArr(32, 0.0f), &offset));
  EXPECT_EQ(0.0f, offset);
  EXPECT_EQ(0.0f, tiled.activity(zeros));

  // 2x2: weights of either sign; the smallest becomes the w shift.
  vbf_L04Dns2x2Ftr dense;
  dense.create(2, 4, byteArr(3, 0), arrOf<ebs_FloatArr, float>({-1, 1, 2}));
  EXPECT_EQ(-0.25f, dense.wShiftE);
  EXPECT_EQ(static_cast<float>(0.75f * (1.0 / 15.0)), dense.activityFactorE);
  EXPECT_FLOAT_EQ(0.5f, dense.activity(zeros));

  vbf_L04Dns2x4Ftr dense24;
  ebs_FloatArr two = floatArr(29, 0.0f);
  two[0] = 1;
  two[28] = 3;
  EXPECT_EQ(8.0f, dense24.create(2, 32, byteArr(29, 0), byteArr(29, 0), two, &offset));
  EXPECT_FLOAT_EQ(-0.5f, offset);
  two[5] = -0.5f;
  EXPECT_EQ(err("void vbf_L04Dns2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& ptnArrA, "
                "const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA ):\nWeights must be all positive"),
            errorOf([&] { dense24.create(2, 32, byteArr(29, 0), byteArr(29, 0), two, &offset); }));

  vbf_L04Dns3x3Ftr dense33;
  EXPECT_EQ(err("void vbf_L04Dns3x3Ftr::create( .... ):\n patchHeightA must be 32"),
            errorOf([&] { dense33.create(3, 31, shortArr(30, 0), byteArr(30, 0), floatArr(30, 1)); }));
}

// A create of Feature at widthA x 32 with the given patterns and tolerances:
// its result, the width it then holds in widthA.
template <class Feature, class Patterns, class Tolerances>
std::function<float(const ebs_FloatArr&, int32&)> levelledCreate(int32 widthA, Patterns ptnA, Tolerances thrA) {
  return [=](const ebs_FloatArr& weightsA, int32& widthOutA) {
    Feature f;
    float offset = 0.0f;
    const float r = f.create(widthA, 32, ptnA, thrA, weightsA, &offset);
    widthOutA = f.patchWidthE;
    return r;
  };
}

// The levelled creates return twice the weights' sum of magnitudes. Two
// weights of 2e38 (finite, the sum 4e38) returned inf; refused before the
// feature changes. Two of 8e37 still return their finite 3.2e38.
TEST_F(FamiliesTest, CreatesWhoseReturnLeavesTheFloatRange) {
  const std::string tail = ":\ntwice the weights' sum of magnitudes, 8e+38, leaves the float range";
  const std::string tld = "void vbf_L04Tld2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& "
                          "ptnArrA, const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA )";
  const std::string dns = "void vbf_L04Dns2x4Ftr::create( int32 patchWidthA, int32 patchHeightA, const ebs_ByteArr& "
                          "ptnArrA, const ebs_ByteArr& thrArrA, const ebs_FloatArr& ffcArrA )";
  struct Case {
    const char* name;
    int32 entries;
    std::function<float(const ebs_FloatArr&, int32& widthA)> create;
    std::string signature;
  };
  const Case kCases[] = {
      {"2x4 tiles", 32, levelledCreate<vbf_L04Tld2x4Ftr>(8, byteArr(32, 0), byteArr(32, 7)), tld},
      {"2x4 dense", 29, levelledCreate<vbf_L04Dns2x4Ftr>(2, byteArr(29, 0), byteArr(29, 0)), dns},
      {"six-bit 4x4 dense", 29, levelledCreate<vbf_L06Dns4x4Ftr>(4, shortArr(29, 0), shortArr(29, 3)),
       "void vbf_L06Dns4x4Ftr::create( .... )"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ebs_FloatArr weights = floatArr(c.entries, 0.0f);
    weights[1] = weights[2] = 2e38f;
    int32 width = 0;
    EXPECT_EQ(err(c.signature + tail), errorOf([&] { c.create(weights, width); }));
    EXPECT_EQ(0, width);
    weights[1] = weights[2] = 8e37f;
    EXPECT_NEAR(3.2e38, c.create(weights, width), 1e32);
  }
}

TEST_F(FamiliesTest, SixBitLevelsAndLayers) {
  vbf_L06Dns4x4Ftr dense;
  ebs_ShortArr tolerance = shortArr(30, 15);
  tolerance[29] = 16;  // past the cells in use
  float offset = 1.0f;
  EXPECT_EQ(err("void vbf_L06Dns4x4Ftr::create( .... ):\n threshold > 15 found"),
            errorOf([&] { dense.create(4, 32, shortArr(30, 0), tolerance, floatArr(30, 1), &offset); }));
  EXPECT_EQ(2.0f, dense.create(4, 32, shortArr(29, 0), shortArr(29, 3), floatArr(29, 0), &offset));
  EXPECT_EQ(0.0f, offset);
  // Tolerance 15: a cell matches unless all sixteen pixels differ.
  dense.create(4, 32, shortArr(29, 0), shortArr(29, 15), floatArr(29, 1), &offset);
  const uint32 ones[4] = {~0u, ~0u, ~0u, ~0u};
  EXPECT_EQ(0.0f, dense.activity(ones));
  EXPECT_FLOAT_EQ(-2.0f * offset, dense.activity(ones + 0) + 29 * 63 * dense.activityFactorE);

  vbf_L06DnsNx4x4Ftr layered;
  EXPECT_EQ(err("void vbf_L06DnsNx4x4Ftr::create( .... ):\npatchWidthA must be at least 4"),
            errorOf([&] { layered.create(3, 32, shortArr(0, 0), shortArr(0, 0), floatArr(0, 0), &offset); }));
  layered.create(4, 32, shortArr(28, 0), shortArr(28, 0), floatArr(28, 1), &offset);
  EXPECT_EQ(0, layered.layersE);
  EXPECT_EQ(0.0f, layered.activity(ones));
  // Two identical layers rate twice one layer; the last five entries go.
  ebs_ShortArr patterns = shortArr(63, 0);
  ebs_FloatArr w = floatArr(63, 0);
  for (int32 i = 0; i < 58; ++i) w[i] = static_cast<float>(i % 29);
  layered.create(4, 32, patterns, shortArr(63, 2), w, &offset);
  EXPECT_EQ(2, layered.layersE);
  vbf_L06Dns4x4Ftr single;
  ebs_FloatArr half = floatArr(29, 0);
  for (int32 i = 0; i < 29; ++i) half[i] = static_cast<float>(i);
  single.create(4, 32, shortArr(29, 0), shortArr(29, 2), half, &offset);
  uint32 patch[4] = {0x00ff00ffu, 0x0f0f0f0fu, 0u, 0x12345678u};
  EXPECT_FLOAT_EQ(single.activity(patch), layered.activity(patch));
}

// The dense families with tolerances compare the row positions that their
// stored height leaves, 2^(H - S + 1) - 1 for cells S rows high: a stored
// height other than 32 is read, and the positions it masks out match. A
// zero pattern with tolerance 0 on an all-ones patch fails everywhere at
// height 32, so the activity counts the masked positions, each at the top
// level. The exact 2x2 cells (pattern stored inverted) match only where the
// mask leaves them: all-ones cells on an all-ones patch, each adding w shift.
// A 3x3 cell at the top position, 29, counts all its pixels: with tolerance 8
// its nine mismatches fail, and with pattern pixel 0 set and tolerance 7 so do
// its eight.
TEST_F(FamiliesTest, DenseRowsFollowTheStoredHeight) {
  const uint32 ones[6] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
  vbf_L06Dns3x3Ftr d33;
  d33.create(3, 32, shortArr(30, 0), shortArr(30, 0), floatArr(30, 1), nullptr);
  vbf_L06Dns4x4Ftr d44;
  d44.create(4, 32, shortArr(29, 0), shortArr(29, 0), floatArr(29, 1), nullptr);
  vbf_L06DnsNx4x4Ftr layered;
  layered.create(4, 32, shortArr(29, 0), shortArr(29, 0), floatArr(29, 1), nullptr);
  vbf_L04Dns2x4Ftr l04d24;
  l04d24.create(2, 32, byteArr(29, 0), byteArr(29, 0), floatArr(29, 1), nullptr);
  vbf_L04Dns3x3Ftr l04d33;
  l04d33.create(3, 32, shortArr(30, 0), byteArr(30, 0), floatArr(30, 1));
  vbf_L04Dns2x2Ftr l04d22;
  l04d22.create(2, 32, byteArr(31, 15), floatArr(31, 1));
  vbf_L06Dns3x3Ftr d33nine;
  d33nine.create(3, 32, shortArr(30, 0), shortArr(30, 8), floatArr(30, 1), nullptr);
  vbf_L06Dns3x3Ftr d33eight;
  d33eight.create(3, 32, shortArr(30, 1), shortArr(30, 7), floatArr(30, 1), nullptr);
  vbf_L04Dns3x3Ftr l04d33nine;
  l04d33nine.create(3, 32, shortArr(30, 0), byteArr(30, 8), floatArr(30, 1));
  vbf_L04Dns3x3Ftr l04d33eight;
  l04d33eight.create(3, 32, shortArr(30, 1), byteArr(30, 7), floatArr(30, 1));
  struct Case {
    vbf_WordFeature* feature;
    int32 height;
    int32 matched;  // positions that match (among 29 to 31)
    int32 level;    // the level of each, 0 for the 2x2 cells
  };
  const Case kCases[] = {
      {&d33, 32, 0, 63},         {&d33, 16, 16, 63},    {&d33, 3, 29, 63},     {&d33, 0, 30, 63},
      {&d33, -7, 30, 63},        {&d33, 40, 0, 63},     {&d44, 16, 16, 63},    {&d44, 4, 28, 63},
      {&d44, 3, 29, 63},         {&d44, 2147483647, 0, 63}, {&layered, 16, 16, 63}, {&layered, 0, 29, 63},
      {&l04d24, 16, 16, 15},     {&l04d24, 0, 29, 15},  {&l04d24, 40, 0, 15},  {&l04d33, 16, 16, 15},
      {&l04d33, -2147483647, 30, 15}, {&l04d22, 32, 31, 0}, {&l04d22, 16, 15, 0}, {&l04d22, 1, 0, 0},
      {&l04d22, 40, 31, 0},      {&d33nine, 32, 0, 63}, {&d33eight, 32, 0, 63}, {&l04d33nine, 32, 0, 15},
      {&l04d33eight, 32, 0, 15},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.feature->classId().name) + " height " + std::to_string(c.height));
    std::string text = vbf_test::formOf(*c.feature);
    const std::string key = "patch height = ";
    const size_t at = text.find(key);
    ASSERT_NE(std::string::npos, at);
    const size_t end = text.find('\n', at);
    text.replace(at, end - at, key + std::to_string(c.height));
    ebs_ObjectPtr read;
    read.create(c.feature->classId());
    const std::string error = errorOf([&] { vbf_test::readFrom(*read, text); });
    EXPECT_EQ("(no error)", error);
    if (error != "(no error)") continue;
    const vbf_WordFeature& f = static_cast<const vbf_WordFeature&>(*read);
    EXPECT_EQ(c.height, f.patchHeight());
    float expected = static_cast<float>(c.level * c.matched) * f.activityFactorE;
    if (c.level == 0) expected += static_cast<float>(c.matched) * static_cast<const vbf_L04Dns2x2Ftr&>(f).wShiftE;
    EXPECT_EQ(expected, f.activity(ones));
  }
}

TEST_F(FamiliesTest, LooseAndWordWeights) {
  vbf_Loose1x8Feature loose;
  ets_Int2DVecArr positions;
  positions.size(2);
  positions[0] = ets_Int2DVec(0, 0);
  positions[1] = ets_Int2DVec(1, 28);
  loose.create(2, 32, positions, arrOf<ebs_ByteArr, uint8>({0x0f, 0}), arrOf<ebs_ByteArr, uint8>({0, 0}),
               arrOf<ebs_FloatArr, float>({1, -3}));
  EXPECT_EQ(2.2888882e-05f, loose.activityFactorE);
  EXPECT_EQ(10922, loose.dataE[2]);
  EXPECT_EQ(-32767, loose.dataE[5]);
  // Rows 28 to 31 of column 1 set, rows past 31 read as 0: element 2 misses.
  const uint32 patch[2] = {0x0f, 0xf0000000u};
  EXPECT_EQ(0.99999237f, loose.activity(patch));
  positions[1] = ets_Int2DVec(2, 0);
  EXPECT_NE(std::string::npos, errorOf([&] {
                                 loose.create(2, 32, positions, byteArr(2, 0), byteArr(2, 0), floatArr(2, 1));
                               }).find("position 1 (2, 0) outside the patch"));

  // A weight total of -5 halves (towards minus infinity) to -3.
  vbf_W16Dns3x3Ftr w16;
  ebs_FloatArr weights = floatArr(30, 0);
  weights[0] = 32767;
  weights[1] = -32762;
  w16.create(3, 32, shortArr(30, 0), byteArr(30, 3), weights);
  EXPECT_EQ(-32767, w16.ffcArrE[0]);
  EXPECT_EQ(32762, w16.ffcArrE[1]);
  EXPECT_EQ(-3, w16.sumOffsE);
  const uint32 zeros[3] = {};
  EXPECT_EQ(3.0f * w16.activityFactorE, w16.activity(zeros));
  // The window at the top position, 29, counts all its bits: on an all-ones
  // patch its nine (threshold 8) and eight (pattern bit 0 set, threshold 7)
  // differing bits fire, adding its stored -32767 to the offset's 16384.
  const uint32 ones[3] = {~0u, ~0u, ~0u};
  ebs_FloatArr top = floatArr(30, 0);
  top[29] = 1;
  w16.create(3, 32, shortArr(30, 0), byteArr(30, 8), top);
  EXPECT_EQ(-16383.0f * w16.activityFactorE, w16.activity(ones));
  w16.create(3, 32, shortArr(30, 1), byteArr(30, 7), top);
  EXPECT_EQ(-16383.0f * w16.activityFactorE, w16.activity(ones));
  ebs_ByteArr high = byteArr(30, 3);
  high[7] = 16;
  EXPECT_EQ(err("void vbf_W16Dns3x3Ftr::create( .... ):\n threshold > 15 found"),
            errorOf([&] { w16.create(3, 32, shortArr(30, 0), high, weights); }));
  vbf_W16Dns4x4Ftr w44;
  EXPECT_EQ(err("void vbf_W16Dns4x4Ftr::create( .... ):\n threshold > 15 found"),
            errorOf([&] { w44.create(4, 32, shortArr(29, 0), byteArr(29, 16), floatArr(29, 1)); }));
  EXPECT_EQ(29, w44.ffcArrE.size());
  EXPECT_EQ(err("void vbf_W16Dns4x4Ftr::create( .... ):\n patchHeightA must be 32"),
            errorOf([&] { w44.create(4, 31, shortArr(29, 0), byteArr(29, 1), floatArr(29, 1)); }));
  w44.create(3, 32, shortArr(0, 0), byteArr(0, 0), floatArr(0, 0));
  EXPECT_EQ(0, w44.thrArrE.size());

  // The patterns given as the feature's own stored weights: those were
  // overwritten with the new weights before the patterns were read.
  vbf_W16Dns3x3Ftr expected;
  expected.create(3, 32, shortArr(30, 0x1ff), byteArr(30, 3), top);
  w16.ffcArrE = shortArr(30, 0x1ff);
  w16.create(3, 32, w16.ffcArrE, byteArr(30, 3), top);
  ASSERT_EQ(expected.ptnArrE.size(), w16.ptnArrE.size());
  for (int32 i = 0; i < w16.ptnArrE.size(); ++i) EXPECT_EQ(expected.ptnArrE[i], w16.ptnArrE[i]) << i;
  for (int32 i = 0; i < w16.ffcArrE.size(); ++i) EXPECT_EQ(expected.ffcArrE[i], w16.ffcArrE[i]) << i;
}

// A stored width that is not positive (and a layer count that is not) is
// taken as stored: activity rates no column and gives 0. So are the grid
// offsets of a compact feature too narrow for a cell column.
// Widths that rate no column are read as stored (activity 0), and so is a
// compact form that holds the words activity reads: the 4 x 4 families
// compare complete groups of 16 columns only, so a partial group's words (2
// and 5 a group) may be missing; a 6 x 6 form is read up to six cell columns
// (width 41), whose sixth counts at bits 6k of the cell word.
TEST_F(FamiliesTest, ReadTakesWidthsThatRateNoColumn) {
  struct Case {
    uint32 classId;
    int32 width;
    const char* between;  // the fields between the height and the data arr
    const char* after;    // those between the data arr and the factor
    const char* words = "0 ( )";  // the data arr's size and elements
    float activity = 0.0f;        // of an all-set patch
  };
  // L01 compact: word 0 the pattern, word 1 the weights (32 weighted cells
  // differ); L04 compact: word 0 the pattern, word 1 level 8 of every cell.
  const char* const kGrid = "x off = 0\ny off = 0\n";
  const Case kCases[] = {
      {vbf_CID_L01Raa2x2Ftr, -4, "", ""},        {vbf_CID_L01Dns2x4Ftr, -1, "", ""},
      {vbf_CID_L01Tld1x1Ftr, -8, "", ""},        {vbf_CID_L01Tld2x4Ftr, -16, "", ""},
      {vbf_CID_L04Tld2x4Ftr, -8, "", ""},        {vbf_CID_L04Dns2x2Ftr, -3, "", "w shift = 0.5\n"},
      {vbf_CID_L04Dns2x4Ftr, -2, "", ""},        {vbf_CID_L04Dns3x3Ftr, -2, "", ""},
      {vbf_CID_L06Dns3x3Ftr, -5, "", ""},        {vbf_CID_L06Dns4x4Ftr, -5, "", ""},
      {vbf_CID_L06DnsNx4x4Ftr, -4, "layers = -2\n", ""}, {vbf_CID_L06DnsNx4x4Ftr, 8, "layers = -1\n", ""},
      {vbf_CID_L01Cpt4x4Ftr, -4, "x off = 3\ny off = 0\n", ""},
      {vbf_CID_L01Cpt4x4Ftr, 8, "x off = 40\ny off = 33\n", "", "2 ( 1, 2 )"},
      {vbf_CID_L04Cpt4x4Ftr, 15, "x off = -1\ny off = 0\n", "", "5 ( 1, 2, 3, 4, 5 )"},
      {vbf_CID_L04Cpt6x6Ftr, 5, "x off = 0\ny off = 40\n", ""},
      {vbf_CID_L01Cpt4x4Ftr, 24, kGrid, "", "2 ( 0, -1 )", 32.0f},
      {vbf_CID_L01Cpt4x4Ftr, 15, kGrid, ""},
      {vbf_CID_L04Cpt4x4Ftr, 20, kGrid, "", "5 ( 0, -1, 0, 0, 0 )", 256.0f},
      {vbf_CID_L04Cpt4x4Ftr, 1, kGrid, ""},
      {vbf_CID_L04Cpt6x6Ftr, 30, kGrid, "", "5 ( 0, -1, 0, 0, 0 )", 200.0f},
      {vbf_CID_L04Cpt6x6Ftr, 36, kGrid, "", "5 ( 0, -1, 0, 0, 0 )", 240.0f},
      {vbf_CID_L04Cpt6x6Ftr, 41, kGrid, "", "5 ( 0, -1, 0, 0, 0 )", 240.0f},
  };
  std::vector<uint32> patchWords(64, ~0u);
  const uint32* patch = patchWords.data();
  for (const Case& c : kCases) {
    const char* name = vbf_classIdOf(c.classId).name;
    SCOPED_TRACE(std::string(name) + " " + std::to_string(c.width));
    const std::string text = std::string(name) + " 1.00\npatch width = " + std::to_string(c.width) +
                             "\npatch height = 32\n" + c.between + "data arr = ebs_IntArr size = " + c.words + "\n" + c.after +
                             "activity factor = 1\n";
    ebs_ObjectPtr read;
    read.create(vbf_classIdOf(c.classId));
    const std::string error = errorOf([&] { vbf_test::readFrom(*read, text); });
    EXPECT_EQ("(no error)", error);
    if (error != "(no error)") continue;
    const vbf_Feature& f = static_cast<const vbf_Feature&>(*read);
    EXPECT_EQ(c.width, f.patchWidth());
    EXPECT_EQ(c.activity, f.activity(patch));
  }
  // create takes them too, but a width that would size the words negatively.
  vbf_L01Cpt4x4Ftr compact;
  compact.create(-4, 32, 5, 40, byteArr(0, 0), intArr(0, 0));
  EXPECT_EQ(-4, compact.patchWidth());
  EXPECT_EQ(0.0f, compact.activity(patch));
  EXPECT_NE(std::string::npos,
            errorOf([&] { compact.create(-31, 32, 0, 0, byteArr(0, 0), intArr(0, 0)); }).find("negative patch width"));
}

// A stored activity factor (or w shift) of inf where nothing was counted
// rates 0, not 0 x inf = NaN: every feature class of the factory as
// created (no column to count) and read back with its factors inf, and the
// compact-cell feature with cell columns but no full group of four, or with
// none.
TEST_F(FamiliesTest, AnInfiniteFactorTimesNothingCountedIsZero) {
  std::vector<uint32> patchWords(64, ~0u);
  const uint32* patch = patchWords.data();
  auto withInf = [](std::string textA) {
    for (const char* key : {"activity factor =", "w shift ="}) {
      const size_t at = textA.find(key);
      if (at == std::string::npos) continue;
      const size_t value = textA.find_first_not_of(' ', at + std::string(key).size());
      textA.replace(value, textA.find('\n', value) - value, "inf");
    }
    return textA;
  };
  int32 classes = 0;
  for (uint32 id = vbf_CID_NoClass + 1; id <= vbf_CID_L04Tld2x4Ftr; ++id) {
    ebs_ObjectPtr object;
    // The abstract bases are not created.
    errorOf([&] { object.create(vbf_classIdOf(id)); });
    if (object.isNull()) continue;
    const std::string text = vbf_test::formOf(*object);
    if (!object->isA(vbf_classIdOf(vbf_CID_Feature)) || text.find("activity factor =") == std::string::npos) continue;
    SCOPED_TRACE(vbf_classIdOf(id).name);
    ++classes;
    vbf_test::readFrom(*object, withInf(text));
    EXPECT_EQ(0.0f, static_cast<const vbf_Feature&>(*object).activity(patch));
  }
  EXPECT_LE(20, classes);
  for (int32 width : {3, 8, 15}) {
    SCOPED_TRACE(width);
    vbf_L01Cpt4x4Ftr compact;
    vbf_test::readFrom(compact, "vbf_L01Cpt4x4Ftr 1.00\npatch width = " + std::to_string(width) +
                                    "\npatch height = 32\nx off = 0\ny off = 0\ndata arr = ebs_IntArr size = 2 ( 0, "
                                    "-1 )\nactivity factor = inf\n");
    EXPECT_EQ(0.0f, compact.activity(patch));
  }
}

// A stored activity factor that is no number would rate every patch NaN:
// read refuses it for every feature class of the factory, and the feature
// keeps what it held.
TEST_F(FamiliesTest, AnActivityFactorThatIsNoNumberIsRefused) {
  std::vector<uint32> patchWords(64, ~0u);
  int32 classes = 0;
  for (uint32 id = vbf_CID_NoClass + 1; id <= vbf_CID_L04Tld2x4Ftr; ++id) {
    ebs_ObjectPtr object;
    errorOf([&] { object.create(vbf_classIdOf(id)); });
    if (object.isNull()) continue;
    std::string text = vbf_test::formOf(*object);
    const size_t at = text.find("activity factor =");
    if (!object->isA(vbf_classIdOf(vbf_CID_Feature)) || at == std::string::npos) continue;
    SCOPED_TRACE(vbf_classIdOf(id).name);
    ++classes;
    const size_t value = text.find_first_not_of(' ', at + std::string("activity factor =").size());
    text.replace(value, text.find('\n', value) - value, "nan");
    const std::string error = errorOf([&] { vbf_test::readFrom(*object, text); });
    EXPECT_NE(std::string::npos, error.find("::read( esm_InStream& inA ):\nactivity factor is not a number")) << error;
    EXPECT_EQ(0.0f, static_cast<const vbf_Feature&>(*object).activity(patchWords.data()));
  }
  EXPECT_LE(18, classes);
}

// Stored forms whose counts or positions do not fit the patch are refused
// and the feature keeps what it held.
TEST_F(FamiliesTest, ReadRefusesFormsThatDoNotFitThePatch) {
  struct Case {
    const char* name;
    uint32 classId;
    const char* text;
  };
  const Case kCases[] = {
      {"2x2 words short", vbf_CID_L01Raa2x2Ftr,
       "vbf_L01Raa2x2Ftr 1.00\npatch width = 8\npatch height = 32\ndata arr = ebs_IntArr size = 2 ( 1, 2 )\n"
       "activity factor = 1\n"},
      {"compact x off outside", vbf_CID_L01Cpt4x4Ftr,
       "vbf_L01Cpt4x4Ftr 1.00\npatch width = 16\npatch height = 32\nx off = 16\ny off = 0\n"
       "data arr = ebs_IntArr size = 2 ( 1, 2 )\nactivity factor = 1\n"},
      {"compact y shift of 32", vbf_CID_L04Cpt4x4Ftr,
       "vbf_L04Cpt4x4Ftr 1.00\npatch width = 16\npatch height = 32\nx off = 0\ny off = 32\n"
       "data arr = ebs_IntArr size = 5 ( 1, 2, 3, 4, 5 )\nactivity factor = 1\n"},
      {"6x6 of seven cell columns", vbf_CID_L04Cpt6x6Ftr,
       "vbf_L04Cpt6x6Ftr 1.00\npatch width = 42\npatch height = 32\nx off = 0\ny off = 0\n"
       "data arr = ebs_IntArr size = 5 ( 1, 2, 3, 4, 5 )\nactivity factor = 1\n"},
      {"dense 2x4 wider than 32", vbf_CID_L01Dns2x4Ftr,
       "vbf_L01Dns2x4Ftr 1.00\npatch width = 33\npatch height = 32\ndata arr = ebs_IntArr size = 0 ( )\n"
       "activity factor = 1\n"},
      {"layers without words", vbf_CID_L06DnsNx4x4Ftr,
       "vbf_L06DnsNx4x4Ftr 1.00\npatch width = 4\npatch height = 32\nlayers = 3\ndata arr = ebs_IntArr size = 0 ( )\n"
       "activity factor = 1\n"},
      {"layers times width beyond 64 bits", vbf_CID_L06DnsNx4x4Ftr,
       "vbf_L06DnsNx4x4Ftr 1.00\npatch width = 2000000000\npatch height = 32\nlayers = 2000000000\n"
       "data arr = ebs_IntArr size = 0 ( )\nactivity factor = 1\n"},
      {"loose values not in threes", vbf_CID_Loose1x8Feature,
       "vbf_Loose1x8Feature 1.00\npatch width = 4\npatch height = 32\ndata = ebs_ShortArr size = 2 ( 0, 0 )\n"
       "activity factor = 1\n"},
      {"loose column outside", vbf_CID_Loose2x4Feature,
       "vbf_Loose2x4Feature 1.00\npatch width = 4\npatch height = 32\ndata = ebs_ShortArr size = 3 ( 3, 0, 1 )\n"
       "activity factor = 1\n"},
      {"loose row beyond 31", vbf_CID_Loose1x8Feature,
       "vbf_Loose1x8Feature 1.00\npatch width = 4\npatch height = 32\ndata = ebs_ShortArr size = 3 ( 8192, 0, 1 )\n"
       "activity factor = 1\n"},
      {"W16 weights short", vbf_CID_W16Dns3x3Ftr,
       "vbf_W16Dns3x3Ftr 1.00\npatch width = 3\npatch height = 32\nptn arr = ebs_IntArr size = 9 ( 0, 0, 0, 0, 0, "
       "0, 0, 0, 0 )\nthr arr = ebs_IntArr size = 4 ( 0, 0, 0, 0 )\nffc arr = ebs_ShortArr size = 1 ( 1 )\n"
       "activity factor = 1\nsum offs = 0\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ebs_ObjectPtr object;
    object.create(vbf_classIdOf(c.classId));
    std::string error = errorOf([&] { vbf_test::readFrom(*object, c.text); });
    EXPECT_NE(std::string::npos, error.find("::read( esm_InStream& inA ):\n")) << error;
    EXPECT_EQ(0, static_cast<const vbf_Feature&>(*object).patchWidth());
  }
}

// A class derived from a family class overrides its typed assignment, and
// the checked assignment from an object reaches that override.
template <class Feature>
class CountingAssignment : public Feature {
 public:
  using Feature::operator=;
  Feature& operator=(const Feature& featureA) override {
    ++calls;
    return Feature::operator=(featureA);
  }
  int calls = 0;
};

template <class... Features>
void checkTypedAssignmentsAreVirtual() {
  (
      [] {
        SCOPED_TRACE(Features().classId().name);
        CountingAssignment<Features> target;
        const Features source;
        static_cast<ebs_Object&>(target) = source;
        EXPECT_EQ(1, target.calls);
      }(),
      ...);
}

// A pattern-table feature of widthA columns and wordsA zero data words whose
// every table entry is 32767 (eight tables of 16 a column or tile, each
// reached whether the blocks match or not), rating a zero patch.
template <class Table>
float everyTableEntryFull(int32 widthA, int32 wordsA) {
  Table f;
  f.patchWidthE = widthA;
  f.patchHeightE = 32;
  f.dataArrE = intArr(wordsA, 0);
  f.tableE = shortArr(128 * 8193, 32767);
  f.activityFactorE = 1.0f;
  const std::vector<uint32> patch(widthA, 0u);
  return f.activity(patch.data());
}

// Ratings that sum many weights, or parts beyond the float range, keep the
// sum's value: an int32 sum of a feature's weights wrapped past 2^31 and
// the patch rated with the wrong sign, and two parts of inf and -inf made
// NaN. Each row builds its feature and rates one patch.
TEST_F(FamiliesTest, WideSumsKeepTheirValue) {
  struct Case {
    const char* name;
    std::function<float()> rate;
    double expected;
    double tolerance;
  };
  // A 3 x 3 window feature over 2186 window columns (65580 positions).
  const int32 wide = 2188;
  const int32 positions = (wide - 2) * 30;
  const std::vector<uint32> zeros(wide, 0u);
  const std::vector<uint32> ones(wide, ~0u);
  auto firing = [&] {
    // Every field 15 (tolerance 0) against pattern 0: every position of an
    // all-set patch fires, each adding its stored 32767.
    vbf_W16Dns3x3Ftr f;
    f.patchWidthE = wide;
    f.patchHeightE = 32;
    f.ptnArrE = intArr(9 * (wide - 2), 0);
    f.thrArrE = intArr(4 * (wide - 2), -1);
    f.ffcArrE = shortArr(positions, 32767);
    f.activityFactorE = 1.0f;
    return f.activity(ones.data());
  };
  vbf_W16Dns3x3Ftr created;
  created.create(wide, 32, shortArr(positions, 0), byteArr(positions, 0), floatArr(positions, 1));
  const Case kCases[] = {
      {"loose elements that all match",
       [] {
         vbf_Loose1x8Feature f;
         f.patchWidthE = 1;
         f.patchHeightE = 32;
         f.dataE.size(3 * 70000);
         for (int32 i = 0; i < 70000; ++i) {
           f.dataE[3 * i] = 0;
           f.dataE[3 * i + 1] = 8 << 8;  // threshold 8: always a match
           f.dataE[3 * i + 2] = 32767;
         }
         f.activityFactorE = 1.0f;
         const uint32 patch[1] = {0};
         return f.activity(patch);
       },
       70000.0 * 32767, 0},
      {"window positions that all fire", firing, static_cast<double>(positions) * 32767, 0},
      {"cover patterns that all vote for the patch",
       [] {
         vbf_CoverFeature f;
         f.patchWidthE = 1;
         f.patchHeightE = 32;
         f.ptnArrE = intArr(70000, 0);
         f.tfcArrE.size(2 * 70000);
         for (int32 i = 0; i < 70000; ++i) {
           f.tfcArrE[2 * i] = 32;  // no more than 32 bits can differ
           f.tfcArrE[2 * i + 1] = 32767;
         }
         f.activityFactorE = 1.0f;
         const uint32 patch[1] = {0};
         return f.activity(patch);
       },
       70000.0 * 32767, 0},
      {"pattern-table 2 x 2 entries over 8193 columns",
       [] { return everyTableEntryFull<vbf_I04Dns2x2Ftr>(8194, 4 * 8193); }, 8193.0 * 8 * 32767, 0},
      {"pattern-table 2 x 4 entries over 8193 columns",
       [] { return everyTableEntryFull<vbf_I04Dns2x4Ftr>(8194, 12 * 8193); }, 8193.0 * 8 * 32767, 0},
      {"pattern-table tiles, entries over 8193 tiles",
       [] { return everyTableEntryFull<vbf_I04Tld2x4Ftr>(8 * 8193, 12 * 8193); }, 8193.0 * 8 * 32767, 0},
      {"stored sum offset -2147483648",
       [] {
         vbf_W16Dns3x3Ftr f;
         vbf_test::readFrom(f,
                            "vbf_W16Dns3x3Ftr 1.00\npatch width = 1\npatch height = 32\nptn arr = ebs_IntArr size = 0 "
                            "( )\nthr arr = ebs_IntArr size = 0 ( )\nffc arr = ebs_ShortArr size = 0 ( )\nactivity "
                            "factor = 1\nsum offs = -2147483648\n");
         const uint32 patch[1] = {0};
         return f.activity(patch);
       },
       2147483648.0, 0},
      // Like weights: the created offset is half the total of -32767 each.
      {"created over like weights, nothing fires", [&] { return created.activity(zeros.data()); }, 1.0, 1e-3},
      {"created over like weights, all fire", [&] { return created.activity(ones.data()); }, -1.0, 1e-3},
      // 31 matching 2 x 2 cells of level 15: 465 x 2e37 and 31 x -2.9e38.
      {"dense 2 x 2 level and shift parts beyond the float range",
       [] {
         vbf_L04Dns2x2Ftr f;
         vbf_test::readFrom(f,
                            "vbf_L04Dns2x2Ftr 1.00\npatch width = 2\npatch height = 32\ndata arr = ebs_IntArr size = "
                            "8 ( -1, -1, -1, -1, -1, -1, -1, -1 )\nw shift = -2.9e38\nactivity factor = 2e37\n");
         const uint32 patch[2] = {0, 0};
         return f.activity(patch);
       },
       3.1e38, 1e33},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The exact rows are the sum as the nearest float.
    const float rating = c.rate();
    EXPECT_NEAR(static_cast<double>(static_cast<float>(c.expected)), static_cast<double>(rating), c.tolerance);
  }
}

// What create refuses because it would overflow or spill into a neighbour's
// field; each case runs in a child, as the overflow trips the sanitizer.
TEST_F(FamiliesTest, CreateRefusesWhatWouldOverflow) {
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* expected;
  };
  ets_Int2DVecArr farColumn;
  farColumn.size(1);
  farColumn[0] = ets_Int2DVec(2147483647, 0);
  // 131160 positions of like weights: half their total of -32767 each is
  // below -2^31.
  const int32 widest = 4374;
  const int32 many = (widest - 2) * 30;
  ebs_ShortArr negative = shortArr(30, 0);
  negative[4] = -1;
  const Case kCases[] = {
      {"loose cell at column 2147483647",
       [&] {
         vbf_Loose2x4Feature f;
         f.create(8, 32, farColumn, byteArr(1, 0), byteArr(1, 0), floatArr(1, 1));
       },
       "position 0 (2147483647, 0) outside the patch"},
      {"window offset beyond int32",
       [&] {
         vbf_W16Dns3x3Ftr f;
         f.create(widest, 32, shortArr(many, 0), byteArr(many, 0), floatArr(many, 1));
       },
       "does not fit the sum offset"},
      {"six-bit dense tolerance -1",
       [&] {
         vbf_L06Dns3x3Ftr f;
         f.create(3, 32, shortArr(30, 0), negative, floatArr(30, 1), nullptr);
       },
       " threshold > 15 found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(exit(errorOf(c.call).find(c.expected) != std::string::npos ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

// Whether createA is refused with expectedA and the feature then rates an
// all-set patch.
bool refusedThenRated(const vbf_Feature& featureA, const std::function<void()>& createA, const char* expectedA) {
  const bool refused = errorOf(createA).find(expectedA) != std::string::npos;
  const std::vector<uint32> ones(64, ~0u);
  return refused && std::isfinite(featureA.activity(ones.data()));
}

// A create refused part-way leaves a feature whose rating stays inside its
// words: a new width with the words of the feature before (none, on a
// default feature) was read past. Each case runs in a child, as that read
// trips the sanitizer.
TEST_F(FamiliesTest, ARefusedCreateLeavesWordsForItsWidth) {
  struct Case {
    const char* name;
    std::function<bool()> refusedThenRated;  // on a default feature
  };
  const Case kCases[] = {
      {"compact 4 x 4 levels, a negative weight",
       [] {
         vbf_L04Cpt4x4Ftr f;
         return refusedThenRated(f, [&] { f.create(16, 32, 0, 0, byteArr(32, 0), floatArr(32, -1)); },
                                 "Weights must be all positive");
       }},
      {"W16 4 x 4, a threshold of 16",
       [] {
         vbf_W16Dns4x4Ftr f;
         return refusedThenRated(f, [&] { f.create(8, 32, shortArr(145, 0), byteArr(145, 16), floatArr(145, 1)); },
                                 " threshold > 15 found");
       }},
      {"pattern-table 2 x 4, a threshold of 8",
       [] {
         vbf_I04Dns2x4Ftr f;
         return refusedThenRated(f, [&] { f.create(2, 32, byteArr(29, 0), byteArr(29, 8), floatArr(29, 1)); },
                                 "threshold >= 8 found");
       }},
      {"pattern-table tiles, a threshold of 8",
       [] {
         vbf_I04Tld2x4Ftr f;
         return refusedThenRated(f, [&] { f.create(8, 32, byteArr(32, 0), byteArr(32, 8), floatArr(32, 1)); },
                                 "threshold >= 8 found");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(exit(c.refusedThenRated() ? 0 : 1), testing::ExitedWithCode(0), "");
  }
}

// A training weight that is NaN or infinite made the unit-sum scaling NaN:
// the factor NaN (every activity NaN) or every level 0, and create reported
// the feature built. Every family that scales float weights refuses it
// before anything changes.
TEST_F(FamiliesTest, CreateRefusesWeightsThatAreNotFinite) {
  // Weights of 1, the first one bad.
  auto bad = [](int32 sizeA, float valueA) {
    ebs_FloatArr w = floatArr(sizeA, 1);
    w[0] = valueA;
    return w;
  };
  ets_Int2DVecArr positions;
  positions.size(2);
  positions[0] = ets_Int2DVec(0, 0);
  positions[1] = ets_Int2DVec(1, 28);
  struct Case {
    const char* name;
    // The error of create with the bad weight on a default feature, and
    // whether the feature kept its width.
    std::function<std::pair<std::string, bool>(float)> create;
  };
  auto on = [](auto featureA, auto createA) {
    const int32 width = featureA.patchWidthE;
    std::string error = errorOf([&] { createA(featureA); });
    return std::make_pair(error, featureA.patchWidthE == width);
  };
  const Case kCases[] = {
      {"cover", [&](float vA) { return on(vbf_CoverFeature(), [&](auto& fA) {
         fA.create(1, 32, intArr(2, 0), arrOf<ebs_ShortArr, int16>({1, 1}), bad(2, vA)); }); }},
      {"compact 4 x 4", [&](float vA) { return on(vbf_L04Cpt4x4Ftr(), [&](auto& fA) {
         fA.create(16, 32, 0, 0, byteArr(32, 0), bad(32, vA)); }); }},
      {"compact 6 x 6", [&](float vA) { return on(vbf_L04Cpt6x6Ftr(), [&](auto& fA) {
         fA.create(32, 32, 0, 0, byteArr(3, 0), bad(3, vA)); }); }},
      {"tiles 2 x 4", [&](float vA) { return on(vbf_L04Tld2x4Ftr(), [&](auto& fA) {
         fA.create(8, 32, byteArr(32, 0), byteArr(32, 7), bad(32, vA), nullptr); }); }},
      {"dense 2 x 2", [&](float vA) { return on(vbf_L04Dns2x2Ftr(), [&](auto& fA) {
         fA.create(2, 4, byteArr(3, 0), bad(3, vA)); }); }},
      {"dense 2 x 4", [&](float vA) { return on(vbf_L04Dns2x4Ftr(), [&](auto& fA) {
         fA.create(2, 32, byteArr(29, 0), byteArr(29, 0), bad(29, vA), nullptr); }); }},
      {"dense 3 x 3", [&](float vA) { return on(vbf_L04Dns3x3Ftr(), [&](auto& fA) {
         fA.create(3, 32, shortArr(30, 0), byteArr(30, 0), bad(30, vA)); }); }},
      {"6-bit dense 3 x 3", [&](float vA) { return on(vbf_L06Dns3x3Ftr(), [&](auto& fA) {
         fA.create(3, 32, shortArr(30, 0), shortArr(30, 0), bad(30, vA), nullptr); }); }},
      {"6-bit dense 4 x 4", [&](float vA) { return on(vbf_L06Dns4x4Ftr(), [&](auto& fA) {
         fA.create(4, 32, shortArr(29, 0), shortArr(29, 0), bad(29, vA), nullptr); }); }},
      {"6-bit layers 4 x 4", [&](float vA) { return on(vbf_L06DnsNx4x4Ftr(), [&](auto& fA) {
         fA.create(4, 32, shortArr(29, 0), shortArr(29, 0), bad(29, vA), nullptr); }); }},
      {"pattern-table 2 x 2", [&](float vA) { return on(vbf_I04Dns2x2Ftr(), [&](auto& fA) {
         fA.create(2, 4, byteArr(3, 0), bad(3, vA)); }); }},
      {"pattern-table 2 x 4", [&](float vA) { return on(vbf_I04Dns2x4Ftr(), [&](auto& fA) {
         fA.create(2, 32, byteArr(29, 0), byteArr(29, 0), bad(29, vA)); }); }},
      {"pattern-table tiles", [&](float vA) { return on(vbf_I04Tld2x4Ftr(), [&](auto& fA) {
         fA.create(8, 32, byteArr(32, 0), byteArr(32, 0), bad(32, vA)); }); }},
      {"W16 3 x 3", [&](float vA) { return on(vbf_W16Dns3x3Ftr(), [&](auto& fA) {
         fA.create(3, 32, shortArr(30, 0), byteArr(30, 0), bad(30, vA)); }); }},
      {"W16 4 x 4", [&](float vA) { return on(vbf_W16Dns4x4Ftr(), [&](auto& fA) {
         fA.create(4, 32, shortArr(29, 0), byteArr(29, 0), bad(29, vA)); }); }},
      {"loose 1 x 8", [&](float vA) { return on(vbf_Loose1x8Feature(), [&](auto& fA) {
         fA.create(2, 32, positions, byteArr(2, 0), byteArr(2, 0), bad(2, vA)); }); }},
  };
  for (const Case& c : kCases) {
    for (float value : {NAN, INFINITY, -INFINITY}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << value);
      const auto [error, kept] = c.create(value);
      EXPECT_NE(std::string::npos, error.find("::create( ")) << error;
      // The families that take no weight below 0 keep that refusal for -inf.
      const std::string shown = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
      const bool negative = value < 0 && error.find("Weights must be all positive") != std::string::npos;
      EXPECT_TRUE(negative || error.find("ffcArrA[0] = " + shown + " is not a finite number") != std::string::npos)
          << error;
      if (!negative) {
        EXPECT_TRUE(kept);
      }
      // Finite weights of the same shape are taken.
      EXPECT_EQ("(no error)", c.create(2.0f).first);
    }
  }
}

TEST_F(FamiliesTest, CheckedAssignmentReachesADerivedTypedAssignment) {
  checkTypedAssignmentsAreVirtual<vbf_L01Raa2x2Ftr, vbf_L01Rao2x2Ftr, vbf_L01Roo2x2Ftr, vbf_L01Sum2x2Ftr,
                                  vbf_L01Cpt4x4Ftr, vbf_L01Dns2x4Ftr, vbf_L01Tld1x1Ftr, vbf_L01Tld2x4Ftr,
                                  vbf_L04Cpt4x4Ftr, vbf_L04Cpt6x6Ftr, vbf_L04Tld2x4Ftr, vbf_L04Dns2x2Ftr,
                                  vbf_L04Dns2x4Ftr, vbf_L04Dns3x3Ftr, vbf_L06Dns3x3Ftr, vbf_L06Dns4x4Ftr,
                                  vbf_L06DnsNx4x4Ftr, vbf_Loose1x8Feature, vbf_Loose2x4Feature, vbf_W16Dns3x3Ftr,
                                  vbf_W16Dns4x4Ftr>();
}

}  // namespace
