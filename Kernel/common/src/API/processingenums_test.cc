#include "Kernel/common/src/API/processingenums.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"

namespace {

using epi_test::err;
using epi_test::errorOf;

// One enumeration seen through its four operations, by plain numbers.
struct Enumeration {
  const char* type;
  const char* parser;
  const char* param;
  uint32 first;
  uint32 last;
  std::function<uint32(const char*)> parse;
  std::function<const char*(uint32)> name;
  std::function<std::string(uint32, esm_IOType)> write;
  std::function<uint32(const std::string&, esm_IOType)> read;
};

template <class Enum>
Enumeration enumeration(const char* typeA, const char* parserA, const char* paramA, uint32 firstA, uint32 lastA,
                        Enum (*parseA)(const char*)) {
  return Enumeration{typeA,
                     parserA,
                     paramA,
                     firstA,
                     lastA,
                     [parseA](const char* t) { return static_cast<uint32>(parseA(t)); },
                     [](uint32 v) { return epi_name(static_cast<Enum>(v)); },
                     [](uint32 v, esm_IOType typeA) {
                       esm_OutMemStream out(typeA);
                       out << static_cast<Enum>(v);
                       return fa_test::bytesOf(out);
                     },
                     [](const std::string& bytesA, esm_IOType typeA) {
                       Enum v = static_cast<Enum>(0);
                       epi_test::readFrom(v, bytesA, typeA);
                       return static_cast<uint32>(v);
                     }};
}

std::vector<Enumeration> all() {
  return {
      enumeration("epi_ImageSectionType", "epi_imageSectionType", "imageSectionTypeA", 1, 6, epi_imageSectionType),
      enumeration("epi_ScanType", "epi_scanType", "scanTypeA", 0, 16, epi_scanType),
      enumeration("epi_GalleryType", "epi_galleryType", "galleryTypeA", 1, 2, epi_galleryType),
      enumeration("epi_IdentifierConfType", "epi_identifierConfType", "identifierConfTypeA", 1, 2,
                  epi_identifierConfType),
      enumeration("epi_CopyActionType", "epi_copyActionType", "copyActionTypeA", 1, 2, epi_copyActionType),
      enumeration("epi_PoseEstMode", "epi_poseEstMode", "poseEstModeA", 1, 1, epi_poseEstMode),
      enumeration("epi_MotionCorMode", "epi_motionCorMode", "motionCorModeA", 1, 2, epi_motionCorMode),
      enumeration("epi_FeatureTrackerMode", "epi_featureTrackerMode", "featureTrackerModeA", 1, 2,
                  epi_featureTrackerMode),
      enumeration("epi_ModuleListMode", "epi_moduleListMode", "moduleListModeA", 1, 4, epi_moduleListMode),
      enumeration("epi_OutputStorageType", "epi_outputStorageType", "outputStorageTypeA", 1, 5, epi_outputStorageType),
      enumeration("epi_ActionType", "epi_actionType", "actionTypeA", 1, 3, epi_actionType),
      enumeration("epi_DataFlowType", "epi_dataFlowType", "dataFlowTypeA", 1, 4, epi_dataFlowType),
  };
}

TEST(ProcessingEnums, EveryValueRoundTripsAndOutsidersAreRefused) {
  for (const Enumeration& e : all()) {
    SCOPED_TRACE(e.type);
    for (uint32 v = e.first; v <= e.last; ++v) {
      std::string text = e.write(v, esm_IO_ASCII);
      EXPECT_EQ(text, e.name(v));
      EXPECT_EQ(e.parse(text.c_str()), v);
      EXPECT_EQ(e.read(text + " rest", esm_IO_ASCII), v);
      EXPECT_EQ(e.read(e.write(v, esm_IO_BINARY), esm_IO_BINARY), v);
    }
    for (uint32 v : {e.first - 1, e.last + 1}) {
      EXPECT_EQ(errorOf([&] { e.name(v); }), err(std::string("const char* epi_name( ") + e.type + " " + e.param +
                                                  " ): unhandled type value '" + std::to_string(v) + "'"));
    }
    std::string lower = e.name(e.first);
    for (char& ch : lower) ch = static_cast<char>(tolower(ch));
    EXPECT_EQ(errorOf([&] { e.parse(lower.c_str()); }),
              err(std::string(e.type) + " " + e.parser + "( const char* nameA ): could not parse '" + lower + "'"));
  }
}

TEST(ProcessingEnums, SecondFormsAndUncheckedBinaryValues) {
  EXPECT_EQ(epi_imageSectionType("BoundingBox"), epi_BOUNDING_BOX);
  EXPECT_EQ(epi_imageSectionType("GraphBoundingBox"), epi_GRAPH_BOUNDING_BOX);
  EXPECT_EQ(epi_imageSectionType("SmoothGraphBoundingBox"), epi_SMOOTH_GRAPH_BOUNDING_BOX);
  EXPECT_EQ(epi_moduleListMode("SelectFirstApproval"), epi_SELECT_FIRST_APPROVAL);
  EXPECT_EQ(errorOf([] { epi_scanType("ScanDetect"); }),
            err("epi_ScanType epi_scanType( const char* nameA ): could not parse 'ScanDetect'"));
  EXPECT_STREQ(epi_name(static_cast<epi_ScanType>(0)), "epi_SCAN_DETECT");
  esm_OutMemStream out(esm_IO_BINARY);
  out << epi_DATA_PROCESS << static_cast<epi_ModuleListMode>(9);
  EXPECT_EQ(fa_test::bytesOf(out), std::string("\x03\0\0\0\x09\0\0\0", 8));
  epi_ModuleListMode mode = epi_SEQUENTIAL_PROCESSING;
  epi_test::readFrom(mode, std::string("\x09\0\0\0", 4), esm_IO_BINARY);
  EXPECT_EQ(static_cast<uint32>(mode), 9u);
  epi_ActionType action = epi_WAIVE;
  esm_InMemStream in("Fallback Enforce", 16, esm_IO_ASCII);
  in >> action;
  EXPECT_EQ(action, epi_FALLBACK);
  in >> action;
  EXPECT_EQ(action, epi_ENFORCE);
  // A zero byte inside a stored token: the name in front of it is not the value.
  const std::string damaged("Fallback\0x next", 15);
  esm_InMemStream cut(damaged.data(), static_cast<int64>(damaged.size()), esm_IO_ASCII);
  EXPECT_NE(errorOf([&] { cut >> action; }).find("could not parse 'Fallback\\0x'"), std::string::npos);
  EXPECT_EQ(action, epi_ENFORCE);
}

}  // namespace
