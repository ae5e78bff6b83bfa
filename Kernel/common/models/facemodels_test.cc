// The stored models as the system carries them: their tags, reading through
// the SDK's module handle into the two module classes, the library writing
// back the same bytes (also through the text form), the files along
// ORN_PATH, and the SDK's texts for a missing file and a cut buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectref.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/DetectionFramework/trackermodule.h"
#include "Kernel/common/src/SDK/sdkinit.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/SDK/testing/sdk_test_util.h"

namespace {

std::string Bytes(const FaceModelBytes& mA) { return std::string(reinterpret_cast<const char*>(mA.data), mA.size); }

std::string WrittenAs(const ebs_Object& objectA, esm_IOType typeA) {
  esm_OutMemStream out(typeA);
  objectA.write(out);
  out.sync();
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

vtk_GeneralModule ReadModule(std::string bytesA) {
  vtk_GeneralModule m;
  m.read(bytesA.data(), static_cast<uint32>(bytesA.size()));
  return m;
}

std::string FileBytes(const std::string& pathA) {
  std::ifstream in(pathA, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct StoredModel {
  const char* file;
  std::string bytes;
  unsigned char classNumber;
  const char* className;
};

std::vector<StoredModel> StoredModels() {
  return {{"SFTprec_120", Bytes(FaceFinderModel()), 0x0E, "vde_TrackerModule"},
          {"LMspeed_510", Bytes(LandmarkerModel()), 0x14, "vde_LandmarkerModule"}};
}

class FaceModelsTest : public ::testing::Test {
 protected:
  void SetUp() override { vtk_init(); }
};

TEST_F(FaceModelsTest, TagsClassesAndTheLibrarysOwnBytes) {
  for (const StoredModel& m : StoredModels()) {
    SCOPED_TRACE(m.file);
    ASSERT_GE(m.bytes.size(), 6u);
    const unsigned char tag[] = {0x00, 0x03, m.classNumber, 0xF0, 0x41, 0x00};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(tag), 6), m.bytes.substr(0, 6));
    const vtk_GeneralModule module = ReadModule(m.bytes);
    ASSERT_TRUE(module.loaded());
    EXPECT_STREQ(m.className, module.module().classId().name);
    // Read -> write gives the same bytes; so does binary -> text -> binary,
    // and the text form loads.
    EXPECT_EQ(m.bytes, WrittenAs(module.module(), esm_IO_OLD_BINARY1));
    const std::string text = WrittenAs(module.module(), esm_IO_ASCII);
    const vtk_GeneralModule fromText = ReadModule(text);
    EXPECT_EQ(m.bytes, WrittenAs(fromText.module(), esm_IO_OLD_BINARY1));
    EXPECT_EQ(text, WrittenAs(fromText.module(), esm_IO_ASCII));
    // The text form the builder wrote next to the stored model is that text.
    EXPECT_EQ(text, FileBytes(std::string(FACEMODELS_DIR "/") + m.file + ".txt"));
  }
}

TEST_F(FaceModelsTest, StoredFilesAlongTheSearchPathAndFailures) {
  const char* old = std::getenv("ORN_PATH");
  const std::string saved = old != nullptr ? old : "";
  setenv("ORN_PATH", FACEMODELS_DIR, 1);
  for (const StoredModel& m : StoredModels()) {
    SCOPED_TRACE(m.file);
    const std::string name = std::string(m.file) + ".emd";
    vtk_GeneralModule module;
    module.read(name.c_str());
    ASSERT_TRUE(module.loaded());
    EXPECT_EQ(m.bytes, WrittenAs(module.module(), esm_IO_OLD_BINARY1));

    // A cut buffer: the library's reading error, wrapped as the SDK wraps it.
    std::string cut = m.bytes.substr(0, m.bytes.size() / 2);
    const std::string libMessage = sdk_test::libraryMessageOf([&] {
      esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), esm_IO_DETECT);
      ebs_ObjectRef ref;
      ref.read(in);
    });
    EXPECT_NE("(no error)", libMessage);
    EXPECT_EQ("vtk_Error Error in void vtk_GeneralModule::read( void* bufferPtrA, uint32 bufferSizeA ):\n"
              "Reading memory buffer\n" + libMessage,
              sdk_test::messageOf([&] { module.read(cut.data(), static_cast<uint32>(cut.size())); }));
    EXPECT_FALSE(module.loaded());
  }
  const std::string missing = "SFTprec_missing.emd";
  const std::string text = sdk_test::messageOf([&] {
    vtk_GeneralModule module;
    module.read(missing.c_str());
  });
  EXPECT_EQ(0u, text.find("vtk_Error Error in function vtk_GeneralModule::read( fileA )\nReading file " + missing + "\n"))
      << text;
  if (old != nullptr) {
    setenv("ORN_PATH", saved.c_str(), 1);
  } else {
    unsetenv("ORN_PATH");
  }
}

}  // namespace
