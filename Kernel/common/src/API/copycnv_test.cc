#include "Kernel/common/src/API/copycnv.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/stringobj.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

class CopyCnv : public epi_test::ApiTest {
 protected:
  static ebs_IntArr action(std::initializer_list<int32> valuesA) {
    ebs_IntArr arr;
    static_cast<ert_TmplArr<int32>&>(arr) = fa_test::int32Arr(valuesA);
    return arr;
  }
  static int32& intAt(epi_CommonDCR& dcrA, uint32 idA) {
    return static_cast<ebs_IntObj&>(dcrA.set(idA, ebs_basicClassId(ebs_CID_IntObj))).value;
  }
  static ebs_Object* at(const epi_CommonDCR& dcrA, uint32 idA) { return dcrA.objectPtr(idA); }
  // The module section as the base writes it for a new converter.
  static std::string sectionOf(esm_IOType typeA) {
    epi_CopyCnv empty;
    std::string form = formOf(empty, typeA);
    size_t end = typeA == esm_IO_ASCII ? form.find("epi_CopyCnv version") : form.size() - 8;
    return form.substr(0, end);
  }
};

TEST_F(CopyCnv, WritesActionsAsLinesAndReadsThemBack) {
  epi_CopyCnv cnv;
  EXPECT_FALSE(cnv.processApprovedOnlyE);
  EXPECT_EQ(formOf(cnv).substr(sectionOf(esm_IO_ASCII).size()),
            "epi_CopyCnv version = 2.00 \nend_of_list\n#### END OF epi_CopyCnv ####\n");
  cnv.appendAction(action({1, epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE}));
  cnv.appendAction(action({2, epi_MAIN_IMAGE_INFO, epi_TEMP_IMAGE_INFO}));
  cnv.appendAction(action({2, epi_TEMP_IMAGE, epi_UNUSED}));   // a removal, whatever its code
  cnv.appendAction(action({7, epi_MAIN_ROI, epi_USER1, 99}));  // any other code refers
  const std::string body =
      "epi_CopyCnv version = 2.00 \n"
      "copy      epi_MAIN_BYTE_IMAGE\tto epi_TEMP_IMAGE\n"
      "reference epi_MAIN_IMAGE_INFO\tto epi_TEMP_IMAGE_INFO\n"
      "remove    epi_TEMP_IMAGE\n"
      "reference epi_MAIN_ROI\tto epi_USER1\n"
      "end_of_list\n#### END OF epi_CopyCnv ####\n";
  EXPECT_EQ(formOf(cnv).substr(sectionOf(esm_IO_ASCII).size()), body);

  epi_CopyCnv back;
  back.appendAction(action({1, epi_USER2, epi_USER3}));  // replaced, not appended to
  epi_test::readFrom(back, formOf(cnv));
  ASSERT_EQ(back.actionCount(), 4);
  EXPECT_TRUE(back.action(2) == action({1, epi_TEMP_IMAGE, epi_UNUSED}));
  EXPECT_TRUE(back.action(3) == action({2, epi_MAIN_ROI, epi_USER1}));
  EXPECT_EQ(formOf(back), formOf(cnv));

  // Binary keeps every element of every action.
  epi_CopyCnv binary;
  epi_test::readFrom(binary, formOf(cnv, esm_IO_BINARY), esm_IO_BINARY);
  ASSERT_EQ(binary.actionCount(), 4);
  EXPECT_TRUE(binary.action(3) == cnv.action(3));
  EXPECT_TRUE(binary.action(2) == cnv.action(2));
}

TEST_F(CopyCnv, BinaryFormByteForByte) {
  epi_CopyCnv cnv;
  cnv.appendAction(action({1, epi_MAIN_BYTE_IMAGE, epi_UNUSED, 5}));
  std::string tail = formOf(cnv, esm_IO_BINARY).substr(sectionOf(esm_IO_BINARY).size());
  std::string arrTag = formOf(ebs_IntArr(), esm_IO_BINARY);
  arrTag.resize(arrTag.size() - 4);  // an empty array: its tag and size 0
  auto le = [](uint32 v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  EXPECT_EQ(tail, le(200) + le(1) + arrTag + le(4) + le(1) + le(0xb001) + le(0xb000) + le(5));
}

TEST_F(CopyCnv, ParsesLinesLeniently) {
  epi_CopyCnv cnv;
  struct Case {
    const char* line;
    int32 code, source, target;
  };
  for (const Case& c : {Case{"copy MainByteImage TempImage", 1, epi_MAIN_BYTE_IMAGE, epi_TEMP_IMAGE},
                        Case{"reference\tepi_MAIN_ROI to epi_USER1 trailing words", 2, epi_MAIN_ROI, epi_USER1},
                        Case{"remove epi_USER2", 1, epi_USER2, epi_UNUSED}}) {
    SCOPED_TRACE(c.line);
    EXPECT_TRUE(cnv.convert(ebs_String(c.line)) == action({c.code, c.source, c.target}));
  }
  EXPECT_EQ(errorOf([&] { cnv.convert(ebs_String("move epi_USER1 to epi_USER2")); }),
            err("unhandled command 'move epi_USER1 to epi_USER2'"));
  EXPECT_NE(errorOf([&] { cnv.convert(ebs_String("copy epi_USER1 to")); }).find("could not parse ''"),
            std::string::npos);
  EXPECT_EQ(errorOf([&] { cnv.convert(action({1, epi_USER1})); }),
            err("ebs_String epi_CopyCnv::convert( const ebs_IntArr& actionA ) const:actionA has size '2' < 3 "));

  // Blank and comment lines between actions, leading blanks, no "to".
  std::string text = sectionOf(esm_IO_ASCII) +
                     "epi_CopyCnv version = 2.00\n\n  # a note\n\t copy epi_USER1 epi_USER2\n\nend_of_list\n";
  epi_test::readFrom(cnv, text);
  ASSERT_EQ(cnv.actionCount(), 1);
  EXPECT_TRUE(cnv.action(0) == action({1, epi_USER1, epi_USER2}));
  EXPECT_NE(errorOf([&] { epi_test::readFrom(cnv, sectionOf(esm_IO_ASCII) + "epi_CopyCnv version = 2.01\n"); })
                .find("newer"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { epi_test::readFrom(cnv, sectionOf(esm_IO_ASCII) + "epi_CopyCnv version = 2.00\n"); }),
            "(no error)");
}

TEST_F(CopyCnv, BinaryReadingTakesShortActionsAndRefusesHugeCounts) {
  epi_CopyCnv cnv;
  cnv.appendAction(action({1, epi_USER1}));
  cnv.appendAction(action({2, epi_USER1, epi_USER2}));
  epi_CopyCnv back;
  EXPECT_EQ(errorOf([&] { epi_test::readFrom(back, formOf(cnv, esm_IO_BINARY), esm_IO_BINARY); }), "(no error)");
  ASSERT_EQ(back.actionCount(), 2);
  EXPECT_TRUE(back.action(0) == action({1, epi_USER1}));
  EXPECT_EQ(formOf(back, esm_IO_BINARY), formOf(cnv, esm_IO_BINARY));
  // Only the run and the text writer refuse it.
  EXPECT_EQ(errorOf([&] { formOf(back); }),
            err("ebs_String epi_CopyCnv::convert( const ebs_IntArr& actionA ) const:actionA has size '2' < 3 "));
  std::string huge = sectionOf(esm_IO_BINARY) + std::string("\xc8\0\0\0\xff\xff\xff\x7f", 8);
  EXPECT_NE(errorOf([&] { epi_test::readFrom(cnv, huge, esm_IO_BINARY); }), "(no error)");
}

TEST_F(CopyCnv, CopiesRefersAndRemovesInOrder) {
  epi_CommonDCR dcr;
  intAt(dcr, epi_USER1) = 4;
  static_cast<ebs_StringObj&>(dcr.set(epi_USER3, ebs_basicClassId(ebs_CID_StringObj))).value = "text";
  epi_CopyCnv cnv;
  cnv.appendAction(action({1, epi_USER1, epi_USER2}));     // an independent copy
  cnv.appendAction(action({2, epi_USER1, epi_TEMP_ALT}));  // the same object
  cnv.appendAction(action({1, epi_USER3, epi_TOOLKIT_GRAPH}));
  cnv.appendAction(action({1, epi_USER3, epi_UNUSED}));
  cnv.appendAction(action({1, epi_TOOLKIT_BOUNDING_BOX, epi_UNUSED}));  // absent: nothing happens
  cnv.appendAction(action({2, epi_TOOLKIT_GRAPH, epi_TOOLKIT_GRAPH}));   // itself: nothing changes
  cnv.appendAction(action({1, epi_USER2, epi_USER2}));
  dcr.setApproved(false);
  cnv.in(dcr);
  EXPECT_FALSE(dcr.objectSet().contains(epi_USER3));
  ASSERT_NE(at(dcr, epi_USER2), nullptr);
  EXPECT_NE(at(dcr, epi_USER2), at(dcr, epi_USER1));
  EXPECT_EQ(at(dcr, epi_TEMP_ALT), at(dcr, epi_USER1));
  EXPECT_EQ(intAt(dcr, epi_USER2), 4);
  EXPECT_EQ(static_cast<ebs_StringObj&>(*at(dcr, epi_TOOLKIT_GRAPH)).value, ebs_String("text"));
  EXPECT_EQ(at(dcr, epi_TOOLKIT_GRAPH)->refCount, 1);
  intAt(dcr, epi_USER1) = 5;
  EXPECT_EQ(intAt(dcr, epi_USER2), 4);
  EXPECT_EQ(intAt(dcr, epi_TEMP_ALT), 5);

  // A copy into a shared entry writes into the shared object when the
  // classes agree, and replaces only the target's entry when they differ.
  epi_CopyCnv later;
  later.appendAction(action({1, epi_USER2, epi_TEMP_ALT}));
  later.in(dcr);
  EXPECT_EQ(intAt(dcr, epi_USER1), 4);
  later.free();
  later.appendAction(action({1, epi_TOOLKIT_GRAPH, epi_TEMP_ALT}));
  later.in(dcr);
  EXPECT_EQ(intAt(dcr, epi_USER1), 4);
  EXPECT_EQ(at(dcr, epi_TEMP_ALT)->classId().number, ebs_basicClassId(ebs_CID_StringObj).number);
}

TEST_F(CopyCnv, MissingSourcesStopTheList) {
  const std::string kWrap = "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module "
                            "'epi_CopyCnv':\n-> ert_Error ";
  epi_CommonDCR dcr;
  intAt(dcr, epi_USER1) = 1;
  dcr.set(epi_USER2);  // an entry without an object
  for (uint32 source : {static_cast<uint32>(epi_TOOLKIT_BOUNDING_BOX), static_cast<uint32>(epi_USER2)}) {
    epi_CopyCnv cnv;
    cnv.appendAction(action({1, epi_USER1, epi_USER3}));
    cnv.appendAction(action({2, static_cast<int32>(source), epi_TOOLKIT_GRAPH}));
    cnv.appendAction(action({1, epi_USER1, epi_UNUSED}));
    char expected[160];
    snprintf(expected, sizeof expected,
             "ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '%i' is not contained", source);
    EXPECT_EQ(errorOf([&] { cnv.in(dcr); }), err(kWrap + expected));
    EXPECT_TRUE(dcr.objectSet().contains(epi_USER3));
    EXPECT_FALSE(dcr.objectSet().contains(epi_TOOLKIT_GRAPH));
    EXPECT_TRUE(dcr.objectSet().contains(epi_USER1));
  }
  epi_CopyCnv shortAction;
  shortAction.appendAction(action({1, epi_USER1}));
  EXPECT_EQ(errorOf([&] { shortAction.in(dcr); }),
            err(kWrap + "void epi_CopyCnv::inProcess() const: action 0 has size '2' < 3"));
}

TEST_F(CopyCnv, AssignmentTakesTheActionsOnly) {
  epi_CopyCnv source;
  source.moduleIdE = 9;
  source.processApprovedOnlyE = true;
  source.appendAction(action({1, epi_USER1, epi_USER2}));
  source.appendAction(action({1, epi_USER3, epi_UNUSED}));
  epi_CopyCnv target;
  for (int32 i = 0; i < 3; ++i) target.appendAction(action({2, epi_TOOLKIT_GRAPH, epi_TOOLKIT_BOUNDING_BOX}));
  static_cast<epi_Module&>(target) = source;
  EXPECT_EQ(target.moduleIdE, 0);
  EXPECT_FALSE(target.processApprovedOnlyE);
  ASSERT_EQ(target.actionCount(), 2);
  EXPECT_TRUE(target.action(1) == source.action(1));
  epi_CopyCnv copied(source);
  EXPECT_EQ(copied.actionCount(), 2);
  EXPECT_EQ(copied.moduleIdE, 0);
  copied.appendAction(action({1, epi_USER1, epi_USER2}));
  copied.removeAction(action({1, epi_USER1, epi_USER2}));
  ASSERT_EQ(copied.actionCount(), 1);
  EXPECT_TRUE(copied.action(0) == source.action(1));
  // Given one of its own actions: every equal one goes, the given one last.
  for (int32 i = 0; i < 2; ++i) copied.appendAction(action({2, epi_USER3, epi_USER1}));
  copied.removeAction(copied.action(2));
  ASSERT_EQ(copied.actionCount(), 1);
  EXPECT_TRUE(copied.action(0) == source.action(1));
  EXPECT_EQ(errorOf([&] { target = ebs_IntObj(1); }),
            err("ebs_Object& epi_CopyCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_CopyCnv&'"));
}

}  // namespace
