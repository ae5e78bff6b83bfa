// The frame the face finders scan: epi_MAIN_BYTE_IMAGE may hold any image
// once a stored carrier or a converter has written it, and only a byte
// image may be scanned as bytes. A float image would be read as the wrong
// bytes and a pyramid has no pixels of its own at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facefinder.h"
#include "Kernel/common/src/FaceRecognition/multiposefacedetector.h"
#include "Kernel/common/src/FaceRecognition/testing/finder_fixtures.h"
#include "Kernel/common/src/FaceRecognition/vbffacefinder.h"
#include "Kernel/common/src/Image/floatimage.h"
#include "Kernel/common/src/Image/pyramidalimage.h"

namespace {

// A dark frame with a bright 10 x 10 square at (15, 25): every finder below
// approves a face there.
eim_ByteImage brightSquare() {
  eim_ByteImage image(64, 56);
  for (int32 y = 0; y < 56; ++y) {
    for (int32 x = 0; x < 64; ++x) image.data[y * 64 + x] = x >= 15 && x < 25 && y >= 25 && y < 35 ? 240 : 20;
  }
  return image;
}

std::unique_ptr<epi_Module> vbfFinder() {
  auto m = std::make_unique<vfr_VbfFaceFinder>();
  m->detectorE.assign(vfr_testing::BrightDetector());
  return m;
}

std::unique_ptr<epi_Module> scanFinder() {
  auto m = std::make_unique<vfr_FaceFinder>();
  m->scanFeatureE.assign(vfr_testing::BrightWindowFeature());
  return m;
}

std::unique_ptr<epi_Module> multiPose() {
  auto m = std::make_unique<vfr_MultiPoseFaceDetector>();
  m->detectorRefE.assign(vfr_testing::pyramidDetector());
  m->frontalAdjustFactorE = 1.0f;
  return m;
}

TEST(FinderFrameTest, OnlyAByteImageIsScanned) {
  vfr_init();
  const struct {
    const char* name;
    std::function<std::unique_ptr<epi_Module>()> make;
  } finders[] = {{"void vfr_VbfFaceFinder::inProcess() const", vbfFinder},
                 {"void vfr_FaceFinder::inProcess() const", scanFinder},
                 {"void vfr_MultiPoseFaceDetector::inProcess() const", multiPose}};
  const eim_ByteImage bytes = brightSquare();
  const struct {
    const char* name;
    std::function<ebs_Object*()> make;
    bool scanned;
  } frames[] = {{"float image", [&] { return new eim_FloatImage(bytes); }, false},
                {"pyramidal image", [&] { return new eim_PyramidalImage(bytes); }, false},
                {"byte image", [&] { return new eim_ByteImage(bytes); }, true}};
  for (const auto& finder : finders) {
    for (const auto& frame : frames) {
      SCOPED_TRACE(std::string(finder.name) + ", " + frame.name);
      std::unique_ptr<epi_Module> m = finder.make();
      epi_CommonDCR dcr;
      ebs_ObjectPtr held;
      held.adopt(frame.make());
      dcr.set(epi_MAIN_BYTE_IMAGE) = held;
      dcr.setApproved(true);
      const std::string error = fa_test::errorOf([&] { m->in(dcr); });
      if (!frame.scanned) {
        // epi_Module::in names the module before the finder's own text.
        const std::string refusal = "\n-> ert_Error " + std::string(finder.name) + ":\nepi_MAIN_BYTE_IMAGE holds no byte image";
        EXPECT_EQ(refusal, error.substr(error.size() - std::min(error.size(), refusal.size())));
        continue;
      }
      EXPECT_EQ("(no error)", error);
      const epi_CommonDCR found = m->out();
      EXPECT_TRUE(found.approved());
      const auto* box = dynamic_cast<const ets_FloatRect*>(found.objectPtr(epi_TOOLKIT_BOUNDING_BOX));
      ASSERT_NE(nullptr, box);
      EXPECT_LT(box->vecMin.x, 25.0f);
      EXPECT_GT(box->vecMax.x, 15.0f);
    }
  }
}

}  // namespace
