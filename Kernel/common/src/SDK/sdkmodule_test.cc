// The module handles: reading modules from text and binary blobs and files,
// the not-loaded refusals, the wrapped failures of read, in, out and
// execute, the colour advice, sharing through in and out, copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "Kernel/common/src/API/statuscnv.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/bytearr.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/SDK/testing/sdk_test_util.h"
#include "Kernel/common/src/SDK/testing/sdkdoubles.h"

namespace {

using sdk_test::libraryMessageOf;
using sdk_test::messageOf;

vtk_GeneralModule loaded(uint32 classIdA) {
  ebs_ObjectPtr module = vst_module(classIdA);
  std::string blob = vst_blob(*module, false);
  vtk_GeneralModule handle;
  handle.read(blob.data(), static_cast<uint32>(blob.size()));
  return handle;
}

class SdkModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { vst_init(); }
};

TEST_F(SdkModuleTest, NotLoadedRefusals) {
  vtk_GeneralModule fresh;
  vtk_DCR dcr;
  const std::string nonConst = "vtk_Error epi_Module& vtk_GeneralModule::module(): module is not loaded";
  const std::string isConst = "vtk_Error const epi_Module& vtk_GeneralModule::module() const: module is not loaded";
  EXPECT_EQ(nonConst, messageOf([&] { fresh.execute("set range", nullptr); }));
  EXPECT_EQ(isConst, messageOf([&] { fresh.canExecute("set range"); }));
  EXPECT_EQ(isConst, messageOf([&] { dcr >> fresh; }));
  EXPECT_EQ(isConst, messageOf([&] { fresh.out(); }));
  EXPECT_FALSE(fresh.loaded());
}

TEST_F(SdkModuleTest, TextAndBinaryBlobsBehaveAlike) {
  // A status converter that flips the approval, stored both ways.
  epi_StatusCnv flip;
  flip.statusXorE = ebs_BitField(0x80000000u);
  for (bool text : {true, false}) {
    SCOPED_TRACE(text ? "text" : "binary");
    std::string blob = vst_blob(flip, text);
    EXPECT_EQ(text, blob[0] != 0);
    vtk_GeneralModule handle;
    handle.read(blob.data(), static_cast<uint32>(blob.size()));
    EXPECT_STREQ("epi_StatusCnv", handle.module().classId().name);
    vtk_DCR dcr;
    uint8 frame[6] = {1, 2, 3, 4, 5, 6};
    dcr.putImage(frame, 3, 2, vtk_GRAY_BYTE);
    dcr = (dcr >> handle).out();
    EXPECT_FALSE(dcr.approved());
    dcr = (dcr >> handle).out();
    EXPECT_TRUE(dcr.approved());
  }
}

TEST_F(SdkModuleTest, ApprovalReachesTheCallerThroughOut) {
  vtk_GeneralModule reject = loaded(vst_CID_RejectModule);
  EXPECT_STREQ("vst_RejectModule", reject.module().classId().name);
  vtk_DCR dcr;
  uint8 frame[6] = {1, 2, 3, 4, 5, 6};
  dcr.putImage(frame, 3, 2, vtk_GRAY_BYTE);
  dcr >> reject;
  // The module shares the handle's entries at once; its status reaches the
  // handle only through out().
  EXPECT_TRUE(dcr.approved());
  vtk_DCR result = reject.out();
  EXPECT_FALSE(result.approved());
  EXPECT_EQ(&result.commonDCR()->objectSet(), &dcr.commonDCR()->objectSet());
  dcr = result;
  EXPECT_FALSE(dcr.approved());

  vtk_GeneralModule pass = loaded(vst_CID_PassModule);
  dcr.approved(true);
  vtk_DCR passed = (dcr >> pass).out();
  EXPECT_TRUE(passed.approved());
  // out() cleared the module's own approval.
  EXPECT_FALSE(pass.module().approved());
}

TEST_F(SdkModuleTest, DetectionModulesAnswerCommands) {
  for (bool text : {true, false}) {
    vde_TrackerModule tracker;
    std::string blob = vst_blob(tracker, text);
    vtk_GeneralModule finder;
    finder.read(blob.data(), static_cast<uint32>(blob.size()));
    EXPECT_STREQ("vde_TrackerModule", finder.module().classId().name);
    EXPECT_TRUE(finder.canExecute("set range"));
    vde_LandmarkerModule landmarker;
    blob = vst_blob(landmarker, text);
    vtk_GeneralModule lm;
    lm.read(blob.data(), static_cast<uint32>(blob.size()));
    EXPECT_STREQ("vde_LandmarkerModule", lm.module().classId().name);
    EXPECT_FALSE(lm.canExecute("set range"));
  }
}

TEST_F(SdkModuleTest, ReadFailuresLeaveTheHandleNotLoaded) {
  const std::string sig = "void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA )";
  vtk_GeneralModule handle = loaded(vst_CID_PassModule);
  ASSERT_TRUE(handle.loaded());

  // A whole object that is no module.
  ebs_IntObj notModule(5);
  for (bool text : {true, false}) {
    std::string blob = vst_blob(notModule, text);
    EXPECT_EQ("vtk_Error " + sig + ": invalid object 'ebs_IntObj' in memory buffer",
              messageOf([&] { handle.read(blob.data(), static_cast<uint32>(blob.size())); }));
    EXPECT_FALSE(handle.loaded());
  }

  // A null buffer and a cut blob: the stream's message, wrapped.
  std::string nullMessage = libraryMessageOf([] {
    esm_InMemStream in(nullptr, 10, esm_IO_DETECT);
    ebs_ObjectRef ref;
    ref.read(in);
  });
  EXPECT_EQ("vtk_Error Error in " + sig + ":\nReading memory buffer\n" + nullMessage,
            messageOf([&] { handle.read(nullptr, 10); }));
  vde_TrackerModule tracker;
  for (bool text : {true, false}) {
    std::string blob = vst_blob(tracker, text);
    blob.resize(blob.size() / 2);
    std::string cut = libraryMessageOf([&] {
      esm_InMemStream in(blob.data(), static_cast<int64>(blob.size()), esm_IO_DETECT);
      ebs_ObjectRef ref;
      ref.read(in);
    });
    handle = loaded(vst_CID_PassModule);
    EXPECT_EQ("vtk_Error Error in " + sig + ":\nReading memory buffer\n" + cut,
              messageOf([&] { handle.read(blob.data(), static_cast<uint32>(blob.size())); }));
    EXPECT_FALSE(handle.loaded());
  }

  // A blob that is the loaded module's own data: the user data of the
  // carrier it was fed, whose handle is gone. The module it replaces is let
  // go only after the read.
  epi_StatusCnv flip;
  const std::string blob = vst_blob(flip, false);
  const uint8* own = nullptr;
  handle = loaded(vst_CID_PassModule);
  {
    vtk_DCR dcr;
    dcr.putUserData(blob.data(), static_cast<uint32>(blob.size()));
    dcr >> handle;
    own = static_cast<const ebs_ByteArr*>(dcr.commonDCR()->heldObject(epi_USER_DATA))->data;
  }
  handle.read(const_cast<uint8*>(own), static_cast<uint32>(blob.size()));
  EXPECT_STREQ("epi_StatusCnv", handle.module().classId().name);
}

TEST_F(SdkModuleTest, FilesAlongTheSearchPath) {
  std::string dir = ::testing::TempDir();
  std::string file = dir + "/sdk_module_test.mod";
  ebs_ObjectPtr module = vst_module(vst_CID_PassModule);
  module->save(file.c_str(), esm_IO_OLD_BINARY1);
  ebs_IntObj notModule(3);
  std::string other = dir + "/sdk_module_test.int";
  notModule.save(other.c_str(), esm_IO_ASCII);

  vtk_GeneralModule handle;
  handle.read(file.c_str());
  EXPECT_TRUE(handle.loaded());
  EXPECT_EQ("vtk_Error vtk_GeneralModule::read( fileA ): invalid object 'ebs_IntObj' in file " + other,
            messageOf([&] { handle.read(other.c_str()); }));
  EXPECT_FALSE(handle.loaded());

  std::string missing = dir + "/sdk_module_test.none";
  std::string libMessage = libraryMessageOf([&] {
    ebs_ObjectRef ref;
    ref.load(ebs_findFile(missing.c_str(), "ORN_PATH", 4, nullptr).cStr());
  });
  EXPECT_EQ("vtk_Error Error in function vtk_GeneralModule::read( fileA )\nReading file " + missing + "\n" +
                libMessage,
            messageOf([&] { handle.read(missing.c_str()); }));
  std::remove(file.c_str());
  std::remove(other.c_str());
}

TEST_F(SdkModuleTest, RunFailuresAndCommands) {
  vtk_DCR dcr;
  uint8 pixel = 7;
  dcr.putImage(&pixel, 1, 1, vtk_GRAY_BYTE);

  vtk_GeneralModule color = loaded(vst_CID_ColorModule);
  std::string colorMessage =
      libraryMessageOf([&] { color.module().in(*dcr.commonDCR()); });
  EXPECT_EQ(std::string("vtk_Error void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\n") +
                "This module requires a color image.\nUse function vtk_DCR::readImage or vtk_DCR::putImage with "
                "type vtk_RGB_BYTE.\nIf your original image is monochrome, pass same values as RGB.\n" +
                "\nOriginal Error: " + colorMessage,
            messageOf([&] { dcr >> color; }));

  vtk_GeneralModule fail = loaded(vst_CID_FailModule);
  std::string inMessage = libraryMessageOf([&] { fail.module().in(*dcr.commonDCR()); });
  EXPECT_EQ("vtk_Error void vtk_GeneralModule::in( const vtk_DCR& dcrA ) const:\n" + inMessage,
            messageOf([&] { dcr >> fail; }));
  std::string outMessage = libraryMessageOf([&] { fail.module().out(); });
  EXPECT_EQ("vtk_Error vtk_DCR vtk_GeneralModule::out() const:\n" + outMessage, messageOf([&] { fail.out(); }));
  std::string execMessage = libraryMessageOf([&] { fail.module().execute(ebs_String("set other"), nullptr); });
  EXPECT_EQ("vtk_Error void* vtk_Module::execute( const char* nameA, const void* argPtrA ):\n" + execMessage,
            messageOf([&] { fail.execute("set other", nullptr); }));

  float value = 45.0f;
  EXPECT_TRUE(fail.canExecute("set value"));
  EXPECT_FALSE(fail.canExecute(nullptr));
  EXPECT_EQ(&value, fail.execute("set value", &value));

  // The base handle refuses in and out itself.
  struct Bare : vtk_Module {
    epi_Module& module() override { throw vtk_Error("unused"); }
    const epi_Module& module() const override { throw vtk_Error("unused"); }
  } bare;
  EXPECT_EQ("vtk_Error void vtk_Module::in( const vtk_DCR& dcrA ) const: function is not available",
            messageOf([&] { dcr >> bare; }));
  EXPECT_EQ("vtk_Error vtk_DCR vtk_Module::out() const: function is not available", messageOf([&] { bare.out(); }));
}

TEST_F(SdkModuleTest, CopiesRunIndependentModules) {
  vtk_GeneralModule first = loaded(vst_CID_PassModule);
  vtk_GeneralModule second(first);
  EXPECT_NE(&first.module(), &second.module());
  EXPECT_STREQ("vst_PassModule", second.module().classId().name);
  vtk_GeneralModule empty;
  second = empty;
  EXPECT_FALSE(second.loaded());
  EXPECT_TRUE(first.loaded());
}

}  // namespace
