// The multi-class classifier module: class types with and without an
// assoc, what it writes into the carrier (and how far a failing run has
// written), its commands and its stored form with the optional id label.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/intassoc.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/multiclassifiermodule.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Classifier/testing/doubles.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"

namespace {

using fa_test::errorOf;

class MultiClassifierModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vct_init(); }
  static epi_CommonDCR carrier() {
    epi_CommonDCR dcr;
    dcr.set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(8, 8));
    dcr.set(epi_MAIN_SPATIAL_GRAPH).assign(egp_SpatialGraph());
    return dcr;
  }
  static vct_FixedMultiClassifier threeClasses() {
    vct_FixedMultiClassifier c;
    c.tags = {"a", "b", "c"};
    c.scores = {0.25f, 0.5f, 0.125f};
    c.bestIndex = 1;
    c.bestScore = 0.5f;
    c.confidence = 0.75f;
    return c;
  }
  static float infoScore(const epi_CommonDCR& dcrA, int32 typeA) {
    const ebs_ObjectSet& info = static_cast<const ebs_ObjectSet&>(*dcrA.objectPtr(epi_CLASS_INFO));
    return static_cast<const ebs_FloatObj&>(info.object(typeA)).value;
  }
};

TEST_F(MultiClassifierModuleTest, ClassTypes) {
  vcl_MultiClassifierModule module;
  module.classifierE.assign(threeClasses());
  int32 seven = 7, three = 3;
  EXPECT_EQ(32775, *static_cast<int32*>(module.execute("get class type", &seven)));
  // Without an assoc no range is checked, but an index whose type would
  // pass the int32 top is refused (the sum overflowed).
  struct Top {
    int32 index;
    std::string result;
  } tops[] = {{INT32_MAX - 32768, "2147483647"},
              {INT32_MAX - 32767, "ert_Error int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const:\n"
                                  "index (2147450880) out of range [0,2]"},
              {INT32_MAX, "ert_Error int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const:\n"
                          "index (2147483647) out of range [0,2]"}};
  for (const Top& t : tops) {
    EXPECT_EXIT(
        {
          std::string got;
          const std::string error = errorOf([&] { got = std::to_string(module.classType(t.index)); });
          std::exit((error == "(no error)" ? got : error) == t.result ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << t.index;
  }
  ebs_IntAssoc assoc;
  assoc.add("b", 5);
  module.classTypeAssocE.assign(assoc);
  EXPECT_EQ(32768, module.classType(0));
  EXPECT_EQ(5, module.classType(1));
  EXPECT_EQ(32770, module.classType(2));
  EXPECT_EQ("ert_Error int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const:\nindex (3) out of range [0,2]",
            errorOf([&] { module.execute("get class type", &three); }));
  module.classTypeAssocE.assign(ebs_IntObj(1));
  EXPECT_EQ(
      "ert_Error int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const:\nclass type assoc of class "
      "'ebs_IntObj' is no ebs_IntAssoc",
      errorOf([&] { module.classType(0); }));
  // Without a classifier the types that need it are refused (they bound a
  // null classifier); one of an index alone needs none.
  vcl_MultiClassifierModule bare;
  const std::string missing =
      "ert_Error int32 vcl_MultiClassifierModule::classType( int32 classIdxA ) const:\ndetector is missing";
  EXPECT_EQ(32775, bare.classType(7));
  EXPECT_EXIT(std::exit(errorOf([&] { bare.classType(INT32_MAX); }) == missing ? 0 : 1), testing::ExitedWithCode(0),
              "");
  bare.classTypeAssocE.assign(assoc);
  EXPECT_EXIT(std::exit(errorOf([&] { bare.classType(0); }) == missing ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(MultiClassifierModuleTest, WritesClassEntries) {
  vcl_MultiClassifierModule module;
  module.classifierE.assign(threeClasses());
  module.classValueDcrIdE = epi_AGE;
  module.dcr() = carrier();
  // Another module's score in the info set stays.
  ebs_ObjectSet other;
  other.add(3, ebs_FloatObj(9));
  module.dcr().set(epi_CLASS_INFO).assign(other);
  module.inProcess();
  module.inProcess();
  const epi_CommonDCR& dcr = module.dcr();
  EXPECT_EQ(0.75f, dcr.confidence());
  EXPECT_EQ(0.5f, static_cast<const ebs_FloatObj*>(dcr.objectPtr(epi_CLASS_VALUE))->value);
  EXPECT_EQ(0.5f, static_cast<const ebs_FloatObj*>(dcr.objectPtr(epi_AGE))->value);
  EXPECT_EQ(32769, static_cast<const ebs_IntObj*>(dcr.objectPtr(epi_CLASS_TYPE))->value);
  EXPECT_EQ(4, static_cast<const ebs_ObjectSet*>(dcr.objectPtr(epi_CLASS_INFO))->size());
  EXPECT_EQ(0.125f, infoScore(dcr, 32770));
  EXPECT_EQ(9.0f, infoScore(dcr, 3));

  // Best class and score left unwritten: earlier entries go.
  static_cast<vct_FixedMultiClassifier&>(*module.classifierE.get()).bestIndex = -2;
  module.inProcess();
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_CLASS_VALUE));
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_CLASS_TYPE));
}

TEST_F(MultiClassifierModuleTest, FailuresLeaveTheCarrier) {
  const std::string sig = "ert_Error void vcl_MultiClassifierModule::inProcess() const:\n";
  vcl_MultiClassifierModule module;
  module.dcr() = carrier();
  EXPECT_EQ(sig + "detector is missing", errorOf([&] { module.inProcess(); }));
  module.classifierE.assign(vcl_BinSwitch());
  EXPECT_EQ(sig + "incorrect classifier attached (vcl_BinSwitch); must be vcl_MultiClassifier",
            errorOf([&] { module.inProcess(); }));
  // A score array longer than the classes, with an assoc: the range error
  // comes after the class value and type are written, with the info set
  // written up to the index and the old confidence.
  vct_FixedMultiClassifier longer = threeClasses();
  longer.scores.push_back(1.0f);
  module.classifierE.assign(longer);
  ebs_IntAssoc assoc;
  assoc.add("a", 1);
  module.classTypeAssocE.assign(assoc);
  module.dcr().set(epi_CLASS_VALUE).assign(ebs_FloatObj(-4));
  EXPECT_NE(std::string::npos, errorOf([&] { module.inProcess(); }).find("index (3) out of range [0,2]"));
  EXPECT_EQ(0.5f, static_cast<const ebs_FloatObj*>(module.dcr().objectPtr(epi_CLASS_VALUE))->value);
  EXPECT_EQ(32769, static_cast<const ebs_IntObj*>(module.dcr().objectPtr(epi_CLASS_TYPE))->value);
  EXPECT_EQ(3, static_cast<const ebs_ObjectSet*>(module.dcr().objectPtr(epi_CLASS_INFO))->size());
  EXPECT_EQ(0.25f, infoScore(module.dcr(), 1));
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_CONFIDENCE));
}

TEST_F(MultiClassifierModuleTest, Commands) {
  vcl_MultiClassifierModule module;
  int32 one = 1, five = 5;
  EXPECT_EQ(nullptr, module.execute("get number of classes", nullptr));
  EXPECT_STREQ("", static_cast<const char*>(module.execute("get class tag", &one)));
  EXPECT_EQ(nullptr, module.execute("get class type", &one));
  module.classifierE.assign(threeClasses());
  EXPECT_EQ(3, *static_cast<int32*>(module.execute("get number of classes", nullptr)));
  EXPECT_STREQ("b", static_cast<const char*>(module.execute("get class tag", &one)));
  const std::string sig =
      "ert_Error const void* vcl_MultiClassifierModule::execute( const ebs_String& commandA, const void* argPtrA ):\n";
  EXPECT_EQ(sig + "index (5) out of range [0,2]", errorOf([&] { module.execute("get class tag", &five); }));
  EXPECT_EQ(sig + "command 'get class type' needs a class index",
            errorOf([&] { module.execute("get class type", nullptr); }));
  for (const char* c : {"get number of classes", "get class tag", "get class type"}) EXPECT_TRUE(module.canExecute(c));
  EXPECT_FALSE(module.canExecute("get class tag "));
  module.classifierE.assign(vct_FixedBinClassifier());
  EXPECT_EQ(sig + "incorrect classifier attached (vct_FixedBinClassifier); must be vcl_MultiClassifier",
            errorOf([&] { module.execute("get number of classes", nullptr); }));
}

TEST_F(MultiClassifierModuleTest, StoredForm) {
  vcl_MultiClassifierModule module;
  const std::string text = fa_test::formOf(module);
  const std::string fields =
      "classifier =       ebs_ObjectRef to NULL \nclass type assoc = ebs_ObjectRef to NULL \npass color image = false\n"
      "class value dcr id = -1\n";
  ASSERT_NE(std::string::npos, text.find("\n1.00\n" + fields)) << text;
  const std::string head = text.substr(0, text.find("class value dcr id"));
  for (const char* tail : {"class value dcr id = \"epi_CLASS_VALUE\"\n", "class value dcr id = 45082\n", ""}) {
    const std::string form = head + tail;
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    vcl_MultiClassifierModule read;
    read.read(in);
    EXPECT_EQ(*tail != 0 ? 0xb01a : -1, read.classValueDcrIdE) << tail;
  }
}

}  // namespace
