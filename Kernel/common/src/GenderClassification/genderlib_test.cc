// The vgc_ library's class table, its factory's refusals and its once-only
// registration; in a fresh process, which libraries each of the three inits
// registers (what it builds on, nothing beyond).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Kernel/common/src/Basic/classid.h"
#include "Kernel/common/src/Classifier/classifierlib.h"
#include "Kernel/common/src/Classifier/testing/libtable_test_util.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/Searcher/searcherlib.h"

namespace {

TEST(GenderLibTest, TableFactoryAndRegistration) {
  vgc_init();
  fa_test::checkLibTable({"vgc", 0x424000,
                          {"vgc_NoClass", "vgc_Classifier", "vgc_RectGenderFeature", "vgc_GaborGenderFeature", "vgc_LogLossGaborFeature", "vgc_VclClassifier"},
                          {"epi_Module", "ebs_Object", "ebs_Object", "ebs_Object", "epi_Module"},
                          vgc_classCount, vgc_classIdOf, vgc_create, vgc_registerClasses, vgc_init});
}

// The registered libraries, by the id of their position 0, as letters:
// p epi, d vde, v evc, g egc, f vpf, c vcl, s vcs, G vgc, r vfr.
std::string registered() {
  const struct {
    uint32 id;
    char letter;
  } libs[] = {{0xb000, 'p'},     {0x41f000, 'd'}, {0x15000, 'v'},  {0x16000, 'g'},
              {0x41c000, 'f'},   {0x42a000, 'c'}, {0x426000, 's'}, {0x424000, 'G'},
              {0x401000, 'r'}};
  std::string out;
  for (const auto& lib : libs) {
    if (ebs_isRegisteredClassId(lib.id)) out += lib.letter;
  }
  return out;
}

TEST(GenderLibDeathTest, EachInitRegistersWhatItBuildsOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The search library needs the cue library only; the classifier library
  // the processing and detection libraries (and theirs); the gender library
  // the face-finding library, which brings the pose-feature library.
  EXPECT_EXIT(
      {
        std::string seen = registered();
        vcs_init();
        seen += "|" + registered();
        vcl_init();
        seen += "|" + registered();
        vgc_init();
        seen += "|" + registered();
        exit(seen == "|vs|pdvgcs|pdvgfcsGr" ? 0 : (fprintf(stderr, "%s\n", seen.c_str()), 1));
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        // The gender init alone brings in the face-finding library and what
        // that builds on, but not the classifier library.
        vgc_init();
        vgc_init();
        exit(registered() == "pdvgfGr" ? 0 : (fprintf(stderr, "%s\n", registered().c_str()), 1));
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
