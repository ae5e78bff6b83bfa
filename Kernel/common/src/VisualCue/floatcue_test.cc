#include "Kernel/common/src/VisualCue/floatcue.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/testing/vc_test_util.h"

namespace {

using evc_test::err;
using evc_test::errorOf;
using evc_test::formOf;

class FloatCueTest : public evc_test::VisualCueTest {};

evc_FloatCue cue(std::initializer_list<float> valuesA, float centerA = 0.0f, float factorA = 20.0f,
                 int32 formatA = 0) {
  evc_FloatCue c;
  c.vecE.size(static_cast<int32>(valuesA.size()));
  int32 i = 0;
  for (float v : valuesA) c.vecE[i++] = v;
  c.fermiCenterE = centerA;
  c.fermiFactorE = factorA;
  c.formatIdE = formatA;
  return c;
}

TEST_F(FloatCueTest, SimilarityCases) {
  struct Case {
    const char* name;
    evc_FloatCue a;
    evc_FloatCue b;
    float expected;
  };
  const Case cases[] = {
      {"equal unit vectors", cue({1, 0}), cue({1, 0}), 0.99999f},
      {"at the centre", cue({1, 0}, 1.0f), cue({1, 0}, 1.0f), 0.5f},
      {"centres and factors averaged", cue({0.5f, 0}, 0.0f, 10.0f), cue({1, 0}, 1.0f, 30.0f), 0.5f},
      {"longer renormalised over the common part", cue({3, 4, 5}, 0.5f, 2.0f), cue({0.6f, 0.8f}, 0.5f, 2.0f),
       evc_fermi(1.0f)},
      {"one empty", cue({1, 2}), cue({}), 0.0f},
      {"both empty", cue({}), cue({}), 0.5f},
      {"longer part all zero", cue({0, 0, 1}), cue({1, 1}), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(c.a.sim(c.b), c.expected);
    EXPECT_FLOAT_EQ(c.b.sim(c.a), c.expected);
  }
}

TEST_F(FloatCueTest, RefusesOtherClassesAndFormats) {
  evc_FloatCue a = cue({1, 2, 3}, 0, 20, 3);
  evc_FloatCue b = cue({4, 5}, 0, 20, 4);
  evc_CompactCue compact;
  ets_FloatVec out;
  out.size(1);
  out[0] = 7.0f;
  EXPECT_EQ(errorOf([&] { a.sim(b); }),
            err("float evc_FloatCue::sim( const evc_Cue& cueA ) const:\nCues have incompatible formats"));
  EXPECT_EQ(errorOf([&] { a.sim(compact); }),
            err("float evc_FloatCue::sim( const evc_Cue& cueA ) const:\ncannot compare with evc_CompactCue"));
  EXPECT_EQ(errorOf([&] { a.vec(b, out); }),
            err("void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const:\nCues have incompatible "
                "formats"));
  EXPECT_EQ(errorOf([&] { a.vec(compact, out); }),
            err("void evc_FloatCue::vec( const evc_Cue& cueA, ets_FloatVec& vecA ) const:\ncannot compare with "
                "evc_CompactCue"));
  ASSERT_EQ(out.size(), 1);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(errorOf([&] { a = static_cast<const ebs_Object&>(compact); }),
            err("ebs_Object& evc_FloatCue::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'evc_CompactCue&' into 'evc_FloatCue&'"));
  b.formatIdE = 3;
  a.vec(b, out);
  ASSERT_EQ(out.size(), 2);
  EXPECT_EQ(out[0], 4.0f);
  EXPECT_EQ(out[1], 10.0f);
}

// The relation written into one of the two cues' own vectors, which sizing
// to the common length hands a new block when it fits memory exactly.
TEST_F(FloatCueTest, VecIntoOwnVector) {
  struct Case {
    const char* name;
    bool intoThis;  // this cue's vector, else the partner's
    bool thisLonger;
  };
  const Case cases[] = {
      {"this cue's longer vector", true, true},
      {"the partner's longer vector", false, false},
      {"this cue's shorter vector", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    evc_FloatCue self = c.thisLonger ? cue({1, 2, 3}) : cue({4, 5});
    evc_FloatCue other = c.thisLonger ? cue({4, 5}) : cue({1, 2, 3});
    ets_FloatVec& out = c.intoThis ? self.vecE : other.vecE;
    out.fitMemory = true;
    self.vec(other, out);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[1], 10.0f);
  }
}

TEST_F(FloatCueTest, StoredFormsAndOlderVersions) {
  evc_FloatCue filled = cue({0.5f, -2}, 0.25f, 12.5f, 9);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    std::string bytes = formOf(filled, type);
    evc_FloatCue back;
    evc_test::readFrom(back, bytes, type);
    EXPECT_EQ(back.formatIdE, 9);
    EXPECT_EQ(back.fermiCenterE, 0.25f);
    EXPECT_EQ(back.fermiFactorE, 12.5f);
    ASSERT_EQ(back.vecE.size(), 2);
    EXPECT_EQ(back.vecE[1], -2.0f);
  }
  std::string text = formOf(evc_FloatCue());
  EXPECT_NE(text.find("evc_FloatCue"), std::string::npos);
  EXPECT_NE(text.find("format id = 0\nfermi center = 0\nfermi factor = 20\n"), std::string::npos) << text;
  // Version 1.00 holds only the vector: the other fields keep their values.
  std::string old = text;
  old.replace(old.find("1.02"), 4, "1.00");
  old.erase(old.find("format id"));
  evc_FloatCue kept = cue({}, 3.0f, 4.0f, 5);
  evc_test::readFrom(kept, old);
  EXPECT_EQ(kept.formatIdE, 5);
  EXPECT_EQ(kept.fermiCenterE, 3.0f);
  std::string newer = text;
  newer.replace(newer.find("1.02"), 4, "1.03");
  EXPECT_NE(errorOf([&] { evc_test::readFrom(kept, newer); }), "(no error)");
}

TEST_F(FloatCueTest, FreeKeepsTheScalars) {
  evc_FloatCue c = cue({1, 2, 3}, 1, 2, 7);
  c.free();
  EXPECT_EQ(c.vecE.size(), 0);
  EXPECT_EQ(c.formatId(), 7);
  EXPECT_EQ(c.fermiFactorE, 2.0f);
}

}  // namespace
