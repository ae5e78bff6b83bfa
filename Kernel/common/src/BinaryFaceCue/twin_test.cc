// Twin cues and the relators over them: the packed export's layout and
// checksum, the mean similarity, the staged decision's zones on cue objects
// and on packed exports (which must agree), the half relators, and the
// refusals of missing halves, foreign classes and broken packed arrays.
// numpy checks the staged formulas in float32 (crosscheck_test.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/twinarrrelator.h"
#include "Kernel/common/src/FeatureSpace/l1simnormer.h"
#include "Kernel/common/src/FeatureSpace/relatorsimnormerarrrelator.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/twincuerelators.h"
#include "Kernel/common/src/BinaryFaceCue/twinrelator.h"
#include "Kernel/common/src/Tensor/floatvec.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/compactcuerelator.h"
#include "Kernel/common/src/VisualCue/floatcue.h"

namespace {

using vfh_test::errorOf;

class Twin : public vfh_test::BinaryFaceCueTest {};

// A bit cue of 10 bits whose first differsA bits are set: against the zero
// cue its similarity is (10 - differsA) / 10.
vfh_BitCue bits(int32 differsA) {
  ets_FloatVec v;
  v.size(10);
  for (int32 i = 0; i < 10; ++i) v[i] = i < differsA ? 1.0f : -1.0f;
  return vfh_BitCue(v);
}

vfh_TwinCue twin(const evc_Cue* firstA, const evc_Cue* secondA) {
  vfh_TwinCue cue;
  if (firstA != nullptr) cue.cue1RefE.assign(*firstA);
  if (secondA != nullptr) cue.cue2RefE.assign(*secondA);
  return cue;
}

std::vector<uint32> exported(const evc_Cue& cueA) {
  std::vector<uint32> words(static_cast<size_t>(cueA.exportArrSize()));
  EXPECT_EQ(static_cast<int32>(words.size()), cueA.exportArr(words.data(), static_cast<int32>(words.size())));
  return words;
}

uint32 sumOf(const std::vector<uint32>& wordsA) {
  uint32 s = 0;
  for (uint32 w : wordsA) s += w;
  return s;
}

TEST_F(Twin, PackedExportLayout) {
  const vfh_TwinCue empty;
  EXPECT_EQ((std::vector<uint32>{20, 0x415014, 0, 0, ~(20u + 0x415014u)}), exported(empty));
  // Halves that are packed cues themselves (here empty twins of 5 words).
  const vfh_TwinCue first = twin(&empty, nullptr);
  const std::vector<uint32> f = exported(first);
  ASSERT_EQ(9u, f.size());
  EXPECT_EQ(20u, f[2]);
  EXPECT_EQ(0u, f[7]);
  EXPECT_EQ(0xFFFFFFFFu, sumOf(f));
  const std::vector<uint32> s = exported(twin(nullptr, &empty));
  EXPECT_EQ(0u, s[2]);
  EXPECT_EQ(20u, s[3]);
  EXPECT_EQ(0xFFFFFFFFu, sumOf(exported(twin(&first, &empty))));
  // One word short fails before anything is written.
  std::vector<uint32> room(8, 7u);
  EXPECT_EQ("int32 vfh_TwinCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\narrSizeA < exportArrSize()",
            errorOf([&] { first.exportArr(room.data(), 8); }));
  EXPECT_EQ(std::vector<uint32>(8, 7u), room);
  // A half without a packed form passes its own error through.
  const vfh_BitCue plain = bits(1);
  EXPECT_NE("(no error)", errorOf([&] { exported(twin(&plain, nullptr)); }));
}

// A packed half of wordsA words (its size in bytes, 1s, the word that makes
// them sum to 0xFFFFFFFF) that reports returnsA of them and keeps the room
// it was given.
class CountedHalf : public evc_Cue {
 public:
  CountedHalf(int32 wordsA, int32 returnsA) : words(wordsA), returns(returnsA) {}
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    copy.adopt(new CountedHalf(*this));
    return copy;
  }
  int32 exportArrSize() const override { return words; }
  int32 exportArr(uint32* arrA, int32 arrSizeA) const override {
    room = arrSizeA;
    arrA[0] = static_cast<uint32>(words) * 4u;
    for (int32 i = 1; i + 1 < words; ++i) arrA[i] = 1u;
    arrA[words - 1] = ~(static_cast<uint32>(words) * 4u + static_cast<uint32>(words - 2));
    return returns;
  }
  int32 words, returns;
  mutable int32 room = -1;
};

int32 roomOf(const ebs_ObjectRef& halfA) { return static_cast<const CountedHalf&>(*halfA.get()).room; }

TEST_F(Twin, RoomOfTheHalves) {
  // Exports into exactly their size (plus spare words), guarded by one word
  // past the end: each half gets the words from its start to the end, and a
  // count that would put the words after it outside is refused.
  const std::string sig = "int32 vfh_TwinCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\n";
  const CountedHalf three(3, 3), threeSaysFour(3, 4), threeSaysMinus(3, -1);
  const struct {
    const char* name;
    const CountedHalf* first;
    const CountedHalf* second;
    int32 spare;
    int32 room1, room2;  // the rooms the halves saw
    const char* error;
  } table[] = {
      {"first alone", &three, nullptr, 0, 5, -1, nullptr},
      {"both", &three, &three, 0, 7, 4, nullptr},
      {"both with spare words", &three, &three, 2, 9, 6, nullptr},
      {"second alone", nullptr, &three, 0, -1, 4, nullptr},
      {"first a word over, second absent", &threeSaysFour, nullptr, 0, 5, -1,
       "half 'evc_Cue' wrote 4 words into 5, leaving no room for the 2 after it"},
      // The second half then has a word less than it takes.
      {"first a word over, second present", &threeSaysFour, &three, 0, 7, 3,
       "half 'evc_Cue' wrote 3 words into 3, leaving no room for the 1 after it"},
      {"second a word over", &three, &threeSaysFour, 0, 7, 4,
       "half 'evc_Cue' wrote 4 words into 4, leaving no room for the 1 after it"},
      {"negative count", &threeSaysMinus, nullptr, 0, 5, -1,
       "half 'evc_Cue' wrote -1 words into 5, leaving no room for the 2 after it"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const vfh_TwinCue cue = twin(row.first, row.second);
    const int32 size = cue.exportArrSize() + row.spare;
    std::vector<uint32> words(static_cast<size_t>(size) + 1, 7u);
    const std::string error = errorOf([&] { cue.exportArr(words.data(), size); });
    EXPECT_EQ(row.error == nullptr ? "(no error)" : sig + row.error, error);
    EXPECT_EQ(7u, words[static_cast<size_t>(size)]);
    if (row.first != nullptr) {
      EXPECT_EQ(row.room1, roomOf(cue.cue1RefE));
    }
    if (row.second != nullptr) {
      EXPECT_EQ(row.room2, roomOf(cue.cue2RefE));
    }
    if (row.error == nullptr) {
      words.resize(static_cast<size_t>(cue.exportArrSize()));
      EXPECT_EQ(0xFFFFFFFFu, sumOf(words));
    }
  }
}

TEST_F(Twin, MeanOfHalvesAndCopies) {
  const vfh_BitCue zero = bits(0);
  const vfh_BitCue two = bits(2);
  const vfh_BitCue six = bits(6);
  // 0.8 and 0.4 give 0.6; without a second half on this side, the first.
  EXPECT_FLOAT_EQ(0.6f, twin(&zero, &zero).sim(twin(&two, &six)));
  EXPECT_FLOAT_EQ(0.8f, twin(&zero, nullptr).sim(twin(&two, &six)));
  const std::string sig = "float vfh_TwinCue::sim( const evc_Cue& cueA ) const:\n";
  EXPECT_EQ(sig + "cueA (vfh_BitCue) must be vfh_TwinCue", errorOf([&] { vfh_TwinCue().sim(zero); }));
  EXPECT_EQ(sig + "cue1 of either vfh_TwinCue is empty", errorOf([&] { twin(nullptr, &zero).sim(twin(&zero, &zero)); }));
  EXPECT_EQ(sig + "cue2 of cueA is empty", errorOf([&] { twin(&zero, &zero).sim(twin(&zero, nullptr)); }));
  // A half that is no cue is refused, not cast.
  vfh_TwinCue odd;
  odd.cue1RefE.assign(ets_FloatVec());
  EXPECT_EQ(sig + "half holds 'ets_FloatVec', no evc_Cue", errorOf([&] { odd.sim(odd); }));
  vfh_TwinCue source = twin(&zero, &two);
  vfh_TwinCue copy(source);
  static_cast<vfh_BitCue&>(*copy.cue1RefE.get()) = bits(9);
  EXPECT_EQ(0, static_cast<vfh_BitCue&>(*source.cue1RefE.get()).bitArrE[0]);
  EXPECT_TRUE(source == twin(nullptr, nullptr));
  // A stream that breaks at the second key leaves the first half it read
  // set, the second half as it was.
  std::string form = vfh_test::formOf(twin(&six, &zero));
  form.replace(form.find("cue 2 ref ="), 11, "cue 3 ref =");
  vfh_TwinCue target = twin(&zero, &two);
  esm_InMemStream in(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
  EXPECT_NE("(no error)", errorOf([&] { target.read(in); }));
  EXPECT_EQ(vfh_test::formOf(six), vfh_test::formOf(*target.cue1RefE.get()));
  EXPECT_EQ(vfh_test::formOf(two), vfh_test::formOf(*target.cue2RefE.get()));
}

vfh_TwinRelator staged() {
  vfh_TwinRelator relator;
  vfh_StagedDecision& d = relator;
  d.ls1BoundE = 0.0f;
  d.ls1ThrE = 0.4f;
  d.us1ThrE = 0.7f;
  d.us1BoundE = 1.0f;
  d.ls2BoundE = 0.0f;
  d.us2BoundE = 1.0f;
  d.minSimE = 0.0f;
  d.lthSimE = 0.2f;
  d.uthSimE = 0.8f;
  d.maxSimE = 1.0f;
  d.wgt1E = 0.5f;
  d.wgt2E = 0.5f;
  return relator;
}

TEST_F(Twin, StagedZonesOnCueObjects) {
  const vfh_TwinRelator relator = staged();
  const vfh_BitCue zero = bits(0);
  const vfh_BitCue cues[] = {bits(0), bits(1), bits(2), bits(3), bits(4), bits(5), bits(6), bits(7), bits(8),
                             bits(9), bits(10)};
  const vfh_TwinCue probe = twin(&zero, &zero);
  const vfh_StagedDecision& d = relator;
  for (int32 d1 = 0; d1 <= 10; ++d1) {
    for (int32 d2 : {0, 5, 10}) {
      SCOPED_TRACE(testing::Message() << d1 << " " << d2);
      const float s1 = zero.sim(cues[d1]);
      const float s2 = zero.sim(cues[d2]);
      const float want = d.middle(s1) ? d.inner(s1, true, s2) : d.outer(s1);
      EXPECT_EQ(want, relator.sim(probe, twin(&cues[d1], &cues[d2])));
      // A missing second half: s1 alone, also in the middle zone.
      const float alone = d.middle(s1) ? d.inner(s1, false, 0.0f) : d.outer(s1);
      EXPECT_EQ(alone, relator.sim(probe, twin(&cues[d1], nullptr)));
    }
  }
  // Thresholds belong to the middle zone: with s1 alone they give lth, uth.
  EXPECT_FLOAT_EQ(0.2f, d.inner(0.4f, false, 0.0f));
  EXPECT_FLOAT_EQ(0.8f, d.inner(0.7f, false, 0.0f));
  EXPECT_EQ(0.0f, d.outer(std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FALSE(d.middle(std::numeric_limits<float>::quiet_NaN()));
  // Relator 2 is asked in the middle zone only: one that cannot compare bit
  // cues fails there and nowhere else.
  vfh_TwinRelator strict = staged();
  strict.rel2RefE.assign(vfh_TwinCue1Relator());
  EXPECT_EQ(1.0f, strict.sim(probe, twin(&cues[0], &cues[0])));
  EXPECT_NE("(no error)", errorOf([&] { strict.sim(probe, twin(&cues[5], &cues[0])); }));
  const std::string sig = "float vfh_TwinRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\n";
  EXPECT_EQ(sig + "cue1A (vfh_BitCue) must be vfh_TwinCue", errorOf([&] { relator.sim(zero, zero); }));
  EXPECT_EQ(sig + "cue2A (vfh_BitCue) must be vfh_TwinCue", errorOf([&] { relator.sim(probe, zero); }));
  EXPECT_EQ(sig + "cue1 of either vfh_TwinCue is empty", errorOf([&] { relator.sim(probe, vfh_TwinCue()); }));
  // A default relator (every limit 0) has an upper zone of one point: s1 = 1
  // above it gives max sim 0, not the 0 / 0 = NaN it gave for every pair.
  EXPECT_EQ(0.0f, vfh_TwinRelator().sim(probe, probe));
}

TEST_F(Twin, StagedZonesWithCollapsedOrOverflowingLimits) {
  // A zone whose two limits coincide gave 0 / 0 = NaN; finite limits whose
  // float difference or weighted sum leaves the range gave inf, NaN, or a
  // quotient 0 against an infinite span. Each row changes the staged()
  // limits it names; has2 false is the rule for s1 alone.
  const float big = 3e38f;
  const struct {
    const char* what;
    float vfh_StagedDecision::*limit[2];
    float value[2];
    float s1;
    bool has2;
    float s2;
    float want;
  } cases[] = {
      {"lower zone of one point", {&vfh_StagedDecision::ls1BoundE, &vfh_StagedDecision::ls1ThrE}, {0.4f, 0.4f},
       0.1f, false, 0.0f, 0.0f},
      {"upper zone of one point", {&vfh_StagedDecision::us1ThrE, &vfh_StagedDecision::us1BoundE}, {0.7f, 0.7f},
       0.9f, false, 0.0f, 1.0f},
      {"middle zone of one point", {&vfh_StagedDecision::ls1ThrE, &vfh_StagedDecision::us1ThrE}, {0.5f, 0.5f},
       0.5f, false, 0.0f, 0.5f},
      {"weighted zone of one point", {&vfh_StagedDecision::ls2BoundE, &vfh_StagedDecision::us2BoundE}, {0.7f, 0.4f},
       0.55f, true, 0.9f, 0.5f},
      {"lower limits far apart", {&vfh_StagedDecision::ls1BoundE, &vfh_StagedDecision::ls1ThrE}, {-big, big}, 0.0f,
       false, 0.0f, 0.1f},
      {"output values far apart", {&vfh_StagedDecision::minSimE, &vfh_StagedDecision::lthSimE}, {-big, big}, 0.2f,
       false, 0.0f, 0.0f},
      {"weights past the range", {&vfh_StagedDecision::wgt1E, &vfh_StagedDecision::wgt2E}, {big, big}, 0.55f,
       true, 0.5f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vfh_TwinRelator relator = staged();
    vfh_StagedDecision& d = relator;
    d.*c.limit[0] = c.value[0];
    d.*c.limit[1] = c.value[1];
    EXPECT_FLOAT_EQ(c.want, d.middle(c.s1) ? d.inner(c.s1, c.has2, c.s2) : d.outer(c.s1));
  }
}

evc_CompactCue compact(std::initializer_list<float> valuesA) {
  evc_FloatCue floatCue;
  floatCue.vecE.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float v : valuesA) floatCue.vecE[i++] = v;
  evc_CompactCue cue;
  cue.create(floatCue, 8);
  return cue;
}

TEST_F(Twin, PackedStagesAgreeWithObjects) {
  vfh_TwinRelator relator = staged();
  relator.rel1RefE.assign(evc_CompactCueRelator());
  relator.rel2RefE.assign(evc_CompactCueRelator());
  const evc_CompactCue a = compact({0.6f, 0.8f, 0.0f});
  const evc_CompactCue b = compact({0.0f, 0.6f, 0.8f});
  const evc_CompactCue c = compact({-0.6f, 0.8f, 0.0f});
  const evc_CompactCue* halves[] = {&a, &b, &c, nullptr};
  for (const evc_CompactCue* x1 : halves) {
    for (const evc_CompactCue* x2 : halves) {
      if (x1 == nullptr) continue;
      const vfh_TwinCue probe = twin(&a, &b);
      const vfh_TwinCue other = twin(x1, x2);
      const std::vector<uint32> p = exported(probe);
      const std::vector<uint32> o = exported(other);
      EXPECT_EQ(relator.sim(probe, other), relator.sim(p.data(), static_cast<int32>(p.size()), o.data(),
                                                       static_cast<int32>(o.size())));
    }
  }
  const std::vector<uint32> p = exported(twin(&a, &b));
  const int32 n = static_cast<int32>(p.size());
  const std::string sig =
      "float vfh_TwinRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, int32 arr2SizeA ) "
      "const:\n";
  std::vector<uint32> foreign(p);
  foreign[1] = 0x415013;
  std::vector<uint32> noFirst = exported(twin(nullptr, &b));
  // An array cut right behind its first half: no room for the second.
  const int32 cut = 2 + static_cast<int32>(p[2] / 4);
  vfh_TwinRelator middle = relator;
  middle.ls1ThrE = -2.0f;
  middle.us1ThrE = 2.0f;
  const struct {
    const vfh_TwinRelator* relator;
    const std::vector<uint32>* arr1;
    int32 size1;
    const std::vector<uint32>* arr2;
    std::string error;
  } cases[] = {
      {&relator, &p, 1, &p, "inconsistent cue data"},
      {&relator, &p, 2, &p, "inconsistent cue data"},
      {&relator, &foreign, n, &p, "cues have incorrect class id"},
      {&relator, &p, n, &foreign, "cues have different class ids"},
      {&relator, &noFirst, static_cast<int32>(noFirst.size()), &noFirst, "cue1 of either twin cue is empty"},
      {&middle, &p, cut, &p, "inconsistent cue data"},
  };
  for (const auto& c : cases) {
    const vfh_TwinRelator& r = *c.relator;
    EXPECT_EQ(sig + c.error, errorOf([&] {
                r.sim(c.arr1->data(), c.size1, c.arr2->data(), static_cast<int32>(c.arr2->size()));
              }));
  }
  vfh_TwinRelator lone = relator;
  lone.rel2RefE.release();
  EXPECT_EQ(sig + "no relator 2 assigned", errorOf([&] { lone.sim(p.data(), n, p.data(), n); }));
  lone.rel1RefE.release();
  EXPECT_EQ(sig + "no relator 1 assigned", errorOf([&] { lone.sim(p.data(), n, p.data(), n); }));
}

TEST_F(Twin, HalfRelators) {
  const vfh_BitCue zero = bits(0);
  const vfh_BitCue two = bits(2);
  const vfh_BitCue six = bits(6);
  const vfh_TwinCue probe = twin(&zero, &zero);
  vfh_TwinCue1Relator first;
  vfh_TwinCue2Relator second;
  EXPECT_FLOAT_EQ(0.8f, first.sim(probe, twin(&two, &six)));
  EXPECT_FLOAT_EQ(0.4f, second.sim(probe, twin(&two, &six)));
  EXPECT_EQ(-1.0f, second.sim(probe, twin(&two, nullptr)));
  EXPECT_EQ("float vfh_TwinCue1Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncue1 of either "
            "vfh_TwinCue is empty",
            errorOf([&] { first.sim(probe, twin(nullptr, &two)); }));
  EXPECT_EQ("float vfh_TwinCue2Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const:\ncue1A (vfh_BitCue) "
            "must be vfh_TwinCue",
            errorOf([&] { second.sim(zero, zero); }));
  // An inner relator compares the chosen halves: here a twin relator on
  // nested twins.
  vfh_TwinCue1Relator nested;
  nested.relatorRefE.assign(vfh_TwinCue2Relator());
  const vfh_TwinCue inner = twin(&two, &six);
  EXPECT_FLOAT_EQ(0.4f, nested.sim(twin(&probe, nullptr), twin(&inner, nullptr)));
}

TEST_F(Twin, ArrayRelatorMatchesThePairRelator) {
  // With the half relators as relators 1 and 2, each element gets what the
  // pair relator (halves' own similarities) gives; -1 from a missing second
  // half takes the rule without s2, as a missing half does there.
  vfh_TwinArrRelator arr;
  static_cast<vfh_StagedDecision&>(arr) = staged();
  arr.rel1RefE.assign(vfh_TwinCue1Relator());
  arr.rel2RefE.assign(vfh_TwinCue2Relator());
  const vfh_TwinRelator pair = staged();
  const vfh_BitCue cues[] = {bits(0), bits(3), bits(5), bits(6), bits(8)};
  const vfh_TwinCue probe = twin(&cues[0], &cues[0]);
  ebs_ObjectArr others;
  for (const vfh_BitCue& a : cues) {
    others.pushBack(twin(&a, &cues[2]));
    others.pushBack(twin(&a, nullptr));
  }
  ebs_FloatArr sims;
  arr.sim(probe, others, sims);
  ASSERT_EQ(others.size(), sims.size());
  for (int32 i = 0; i < others.size(); ++i) {
    EXPECT_EQ(pair.sim(probe, static_cast<const evc_Cue&>(others.object(i))), sims[i]) << i;
  }
  // The second normaliser rewrites the final array (the first, the s1
  // array: ArrayRelatorStagesANormalisedFirstArray).
  vfh_TwinArrRelator normed = arr;
  normed.simNormer2RefE.assign(vfs_L1SimNormer(1.0f));
  ebs_FloatArr normedSims;
  normed.sim(probe, others, normedSims);
  float sum = 0.0f;
  for (int32 i = 0; i < normedSims.size(); ++i) sum += std::fabs(normedSims[i]);
  EXPECT_NEAR(static_cast<float>(others.size()), sum, 1e-4f);

  const std::string sig =
      "void vfh_TwinArrRelator::sim( const evc_Cue& cueA, const ebs_ObjectCollection& cueArrA, ebs_FloatArr& simArrA "
      ") const:\n";
  const ebs_ObjectArr none;
  vfh_TwinArrRelator noRel2 = arr;
  noRel2.rel2RefE.release();
  // Relators of another class are read as they stand; sim refuses them.
  auto readBack = [](const vfh_TwinArrRelator& relatorA) {
    const std::string form = vfh_test::formOf(relatorA);
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    vfh_TwinArrRelator read;
    read.read(in);
    EXPECT_EQ(form, vfh_test::formOf(read));
    return read;
  };
  vfh_TwinArrRelator foreign = arr;
  foreign.rel1RefE.assign(vfs_L1SimNormer());
  foreign = readBack(foreign);
  vfh_TwinArrRelator foreign2 = arr;
  foreign2.rel2RefE.assign(vfs_L1SimNormer());
  foreign2 = readBack(foreign2);
  vfh_TwinArrRelator empty;
  const struct {
    const vfh_TwinArrRelator* relator;
    const ebs_ObjectCollection* cues;
    std::string error;
  } cases[] = {
      {&noRel2, &none, sig + ": rel2RefE must be evc_Relator"},
      {&foreign, &others, sig + ": rel1RefE must either be evc_Relator or evc_ArrRelator"},
      {&foreign2, &others, sig + ": rel2RefE must be evc_Relator"},
      {&empty, &others, sig + ": rel1RefE must either be evc_Relator or evc_ArrRelator"},
      {&arr, &none, "(no error)"},
  };
  for (const auto& c : cases) {
    ebs_FloatArr out;
    EXPECT_EQ(c.error, errorOf([&] { c.relator->sim(probe, *c.cues, out); }));
    EXPECT_EQ(c.cues->size(), out.size());
  }
}


TEST_F(Twin, ArrayRelatorStagesANormalisedFirstArray) {
  // Relator 1 an array relator (the first halves' similarities for the
  // whole collection), normaliser 1 scaling them by 27 x 0.6 / 13.5: the
  // zones are decided on the scaled values (0.6 and 0.48 in the middle,
  // where unscaled 0.4 ... 0.7 would be). Second halves give s2 0.6, 0, or
  // none (-1); 0 takes the weighted rule, only a negative one the other.
  vfh_TwinArrRelator arr;
  const vfh_TwinRelator zones = staged();
  const vfh_StagedDecision& d = zones;
  static_cast<vfh_StagedDecision&>(arr) = d;
  vfs_RelatorSimNormerArrRelator firstHalves;
  firstHalves.relator(vfh_TwinCue1Relator());
  arr.rel1RefE.assign(firstHalves);
  arr.simNormer1RefE.assign(vfs_L1SimNormer(0.6f));
  arr.rel2RefE.assign(vfh_TwinCue2Relator());
  const vfh_BitCue zero = bits(0);
  const vfh_BitCue seconds[] = {bits(4), bits(10)};
  const vfh_TwinCue probe = twin(&zero, &zero);
  ebs_ObjectArr others;
  for (int32 k = 1; k <= 9; ++k) {
    const vfh_BitCue first = bits(k);
    for (const vfh_BitCue& second : seconds) others.pushBack(twin(&first, &second));
    others.pushBack(twin(&first, nullptr));
  }
  ebs_FloatArr s1;
  s1.size(others.size());
  for (int32 i = 0; i < others.size(); ++i) {
    s1[i] = vfh_TwinCue1Relator().sim(probe, static_cast<const evc_Cue&>(others.object(i)));
  }
  vfs_L1SimNormer(0.6f).normalize(s1);
  ebs_FloatArr sims;
  arr.sim(probe, others, sims);
  ASSERT_EQ(others.size(), sims.size());
  int32 weighted = 0;
  for (int32 i = 0; i < others.size(); ++i) {
    const float x = s1[i];
    const float s2 = vfh_TwinCue2Relator().sim(probe, static_cast<const evc_Cue&>(others.object(i)));
    float want;
    if (x < d.ls1ThrE) {
      want = d.minSimE + (std::max(x, d.ls1BoundE) - d.ls1BoundE) / (d.ls1ThrE - d.ls1BoundE) * (d.lthSimE - d.minSimE);
    } else if (x > d.us1ThrE) {
      want = d.uthSimE + (std::min(x, d.us1BoundE) - d.us1ThrE) / (d.us1BoundE - d.us1ThrE) * (d.maxSimE - d.uthSimE);
    } else if (s2 < 0.0f) {
      want = d.lthSimE + (x - d.ls1ThrE) / (d.us1ThrE - d.ls1ThrE) * (d.uthSimE - d.lthSimE);
    } else {
      const float lo = d.wgt1E * d.ls1ThrE + d.wgt2E * d.ls2BoundE;
      const float hi = d.wgt1E * d.us1ThrE + d.wgt2E * d.us2BoundE;
      const float c = std::max(std::min(d.wgt1E * x + d.wgt2E * s2, hi), lo);
      want = d.lthSimE + (c - lo) / (hi - lo) * (d.uthSimE - d.lthSimE);
      ++weighted;
    }
    EXPECT_EQ(want, sims[i]) << i;
  }
  EXPECT_EQ(4, weighted);  // two middle first halves by the seconds 0.6 and 0
}

}  // namespace
