// The scorer module: the selected attributes mapped to one score, stored as
// confidence and tagged attribute (which a second scorer can select), its
// refusals and its brace block read in rounds.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectsset.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/dcrfunctions.h"
#include "Kernel/common/src/Classifier/scorermodule.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Operator/linsclmap.h"
#include "Kernel/common/src/Operator/operatorlib.h"

namespace {

using fa_test::errorOf;

class ScorerModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vcl_init();
    vop_init();
  }
};

ebs_ObjectArr selectionOf(const char* typeA) {
  ebs_ObjectSSet s;
  s.set(ebs_String("type"), ebs_StringObj(ebs_String(typeA)));
  ebs_ObjectArr arr;
  arr.pushBack(s);
  return arr;
}

// score = 2 x attribute + 1
vcl_ScorerModule scorer(const char* typeA, const char* tagA) {
  vcl_ScorerModule m;
  m.attrSelectionE.assign(selectionOf(typeA));
  ets_FloatVec w;
  w.size(1);
  w[0] = 2;
  m.scalarMapE.assign(vop_LinSclMap(w, 1));
  m.scoreTagE = tagA;
  return m;
}

TEST_F(ScorerModuleTest, ScoresAndChains) {
  vcl_ScorerModule first = scorer("age", "");
  first.dcr().set(epi_AGE).assign(ebs_FloatObj(20));
  first.inProcess();
  EXPECT_EQ(41.0f, first.dcr().confidence());
  EXPECT_EQ(nullptr, first.dcr().heldObject(epi_ATTRIBUTES));

  // A foreign attributes entry is replaced; twice leaves one entry; a second
  // scorer selects the first one's score.
  first.scoreTagE = "s1";
  first.dcr().set(epi_ATTRIBUTES).assign(ebs_IntObj(3));
  first.inProcess();
  first.inProcess();
  const ebs_ObjectSSet& attrs = static_cast<const ebs_ObjectSSet&>(*first.dcr().objectPtr(epi_ATTRIBUTES));
  ASSERT_EQ(1, attrs.size());
  EXPECT_EQ(41.0f, attrs.toFloat(ebs_String("s1")));
  vcl_ScorerModule second = scorer("s1", "s2");
  second.dcr() = first.dcr();
  second.inProcess();
  EXPECT_EQ(83.0f, second.dcr().confidence());
}

TEST_F(ScorerModuleTest, RefusalsLeaveTheCarrier) {
  const std::string sig = "ert_Error void vcl_ScorerModule::inProcess() const:\n";
  vcl_ScorerModule m = scorer("age", "t");
  m.dcr().setConfidence(-1);
  m.attrSelectionE.assign(vcl_BinSwitch());
  EXPECT_EQ(sig + "missing or invalid attrSelectionE", errorOf([&] { m.inProcess(); }));
  m.attrSelectionE.assign(selectionOf("age"));
  m.scalarMapE.release();
  EXPECT_EQ(sig + "missing or invalid scalarMapE", errorOf([&] { m.inProcess(); }));
  m = scorer("age", "t");
  m.dcr().setConfidence(-1);
  EXPECT_NE(std::string::npos, errorOf([&] { m.inProcess(); }).find("Required attribute 'age' not found"));
  EXPECT_EQ(-1.0f, m.dcr().confidence());
  EXPECT_EQ(nullptr, m.dcr().heldObject(epi_ATTRIBUTES));
  EXPECT_NE(std::string::npos, errorOf([&] { m.execute("anything", nullptr); }).find("no function matches"));
  EXPECT_FALSE(m.canExecute("anything"));
}

TEST_F(ScorerModuleTest, BraceBlockInRounds) {
  vcl_ScorerModule m = scorer("age", "tag");
  const std::string text = fa_test::formOf(m);
  EXPECT_NE(std::string::npos, text.find("\n1.00\n{\n\tattr selection = ebs_ObjectRef to ")) << text;
  EXPECT_NE(std::string::npos, text.find("\tscalar map =     ebs_ObjectRef to vop_LinSclMap")) << text;
  EXPECT_NE(std::string::npos, text.find("\tscore tag = \"tag\"\n}\n")) << text;
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    m.writeToByteArr(bytes, type);
    esm_InMemStream in(bytes.data, bytes.size(), type);
    vcl_ScorerModule back;
    back.read(in);
    EXPECT_STREQ("tag", back.scoreTagE.cStr());
    EXPECT_FALSE(back.attrSelectionE.isNull());
    EXPECT_FALSE(back.scalarMapE.isNull());
  }
  const std::string head = text.substr(0, text.find("{"));
  struct Case {
    const char* block;
    bool selectionKept;
    const char* tag;
    const char* error;
  } cases[] = {
      {"{ }", true, "tag", nullptr},
      {"{ score tag = \"x\" attr selection = NULL }", false, "x", nullptr},
      {"{ score tag = \"a\" score tag = \"b\" }", true, "b", nullptr},
      {"{ colour = 1 }", true, "tag", "'}' expected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const std::string form = head + c.block + "\n";
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    vcl_ScorerModule target = scorer("age", "tag");
    std::string error = errorOf([&] { target.read(in); });
    if (c.error != nullptr) {
      EXPECT_NE(std::string::npos, error.find(c.error)) << error;
      continue;
    }
    EXPECT_EQ("(no error)", error);
    EXPECT_EQ(c.selectionKept, !target.attrSelectionE.isNull());
    EXPECT_STREQ(c.tag, target.scoreTagE.cStr());
  }
}

}  // namespace
