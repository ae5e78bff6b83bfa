#include "effects/face/tessarofacedetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Kernel/common/models/facemodels.h"
#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/SDK/testing/sdkdoubles.h"
#include "effects/testlog.h"

namespace effects {
namespace {

// A frame of the renderer's face (or background) as an effect image.
void RenderInto(EffectImage* image, const FaceRenderParams& params, FaceTruth* truth = nullptr) {
  const RenderedFace face = RenderFace(params);
  image->Create(face.width, face.height);
  std::memcpy(image->data(), face.bgra.data(), face.bgra.size());
  if (truth != nullptr) *truth = face.truth;
}

FaceRenderParams FaceParams(int w, int h, double eye_distance) {
  FaceRenderParams p;
  p.width = w;
  p.height = h;
  p.eyeMidX = w / 2.0;
  p.eyeMidY = h / 2.0 - eye_distance / 2;
  p.eyeDistance = eye_distance;
  p.background = FaceBackground::kGradient;
  return p;
}

void SetEmbeddedModels(TessaroFaceDetector* detector) {
  const FaceModelBytes finder = FaceFinderModel(), landmarker = LandmarkerModel();
  ASSERT_TRUE(detector->SetModels(finder.data, finder.size, landmarker.data, landmarker.size));
}

TEST(TessaroFaceDetector, FindsTheRenderedFaceOncePerFrameNumber) {
  TestLog log;
  TessaroFaceDetector detector;
  SetEmbeddedModels(&detector);
  EffectImage frame;
  FaceTruth truth;
  RenderInto(&frame, FaceParams(640, 480, 60), &truth);
  detector.Detect(7, &frame);
  // Once in the initialisation, once for the first frame size.
  EXPECT_EQ(log.Count("The search range is updated to [ 30, 100 ]."), 2);
  EXPECT_EQ(log.Count("Updating Face Finder"), 1);
  ASSERT_EQ(detector.GetRecords().size(), 1u);
  const PoseRecord& face = detector.GetRecords()[0];
  EXPECT_EQ(face.kind, kPoseKindFace);
  EXPECT_GT(face.confidence, detector.GetConfidenceThreshold());
  for (int id : {kLeftEyeCenter, kRightEyeCenter}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(face.landmarks.count(id), 1u);
    const FaceNodeTruth* node = truth.node(kFaceGraphNodeIds[id]);
    ASSERT_NE(node, nullptr);
    EXPECT_NEAR(face.landmarks.at(id).x, node->x, 3.0);
    EXPECT_NEAR(face.landmarks.at(id).y, node->y, 3.0);
  }
  float tilt = 0, pan = 0, roll = 0;
  EXPECT_TRUE(detector.GetPoseAngles(&tilt, &pan, &roll));
  EXPECT_FALSE(detector.GetPoseAngles(&tilt, nullptr, &roll));
  EXPECT_EQ(log.Count("Tilt, pan and roll must be non-NULL."), 1);

  // The same frame number again: nothing runs, the records stay.
  EffectImage empty_scene;
  RenderInto(&empty_scene, [] {
    FaceRenderParams p = FaceParams(640, 480, 60);
    p.content = FaceContent::kBackgroundOnly;
    return p;
  }());
  detector.Detect(7, &empty_scene);
  EXPECT_EQ(log.Count("Updating Face Finder"), 1);
  EXPECT_EQ(detector.GetRecords().size(), 1u);
  detector.Detect(8, &empty_scene);
  EXPECT_EQ(log.Count("Updating Face Finder"), 2);
  EXPECT_TRUE(detector.GetRecords().empty());
  EXPECT_EQ(log.Count("The search range is updated"), 2);  // same size: not sent again

  // Another stream's frame of the same number is its own frame.
  detector.SetStream(2);
  detector.Detect(8, &frame);
  EXPECT_EQ(log.Count("Updating Face Finder"), 3);
  EXPECT_EQ(detector.GetRecords().size(), 1u);

  // The last frame number of the kernel's count arrives as -1, and is a frame
  // like any other, detected once.
  for (int i = 0; i < 2; ++i) detector.Detect(-1, &frame);
  EXPECT_EQ(log.Count("Updating Face Finder"), 4);
  EXPECT_EQ(detector.GetRecords().size(), 1u);
}

TEST(TessaroFaceDetector, SearchRangeGrowsWithLargeFrames) {
  TestLog log;
  TessaroFaceDetector detector;
  SetEmbeddedModels(&detector);
  EffectImage frame;
  frame.CreateCleared(1280, 720);
  detector.Detect(0, &frame);
  EXPECT_EQ(log.Count("The search range is updated to [ 60, 200 ]."), 1);
  EXPECT_EQ(detector.GetMinSearchRange(), 60.0f);
  frame.CreateCleared(641, 480);
  detector.Detect(1, &frame);
  EXPECT_EQ(detector.GetMinSearchRange(), 30.0f * (641.0f * 0.0015625f));
  EXPECT_GT(detector.GetMaxSearchRange(), 100.0f);
  // Models given after the first detection change nothing.
  EXPECT_TRUE(detector.SetModels(nullptr, 0, nullptr, 0));
  frame.Create(0, 0);
  detector.Detect(2, &frame);  // whatever the library says is logged, no face
  EXPECT_TRUE(detector.GetRecords().empty());
  detector.Detect(3, nullptr);
  EXPECT_EQ(log.Count("NULL input image pointer."), 1);
}

// The constant landmarkers' confidence, as stored (`offset`: the text form's
// constant replaced by another; 1e39 is read as an infinity).
TEST(TessaroFaceDetector, LandmarkerConfidenceAgainstTheThreshold) {
  const struct {
    const char* file;
    const char* offset;
    bool face;
    double confidence;  // of the face
  } rows[] = {
      {"LMconst020.emd", nullptr, true, 0.2f},
      {"LMconst019.emd", nullptr, false, 0},
      {"LMconst020.txt", "1e39", true, HUGE_VAL},  // infinitely sure is sure
  };
  EffectImage frame;
  RenderInto(&frame, FaceParams(640, 480, 60));
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + (row.offset ? row.offset : ""));
    std::FILE* file = std::fopen((std::string(FACEMODELS_DIR) + "/" + row.file).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
    if (row.offset != nullptr) {
      const size_t at = bytes.find("offs = 0.2\n");
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, 10, std::string("offs = ") + row.offset);
    }
    TessaroFaceDetector detector;
    const FaceModelBytes finder = FaceFinderModel();
    detector.SetModels(finder.data, finder.size, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<uint32_t>(bytes.size()));
    detector.Detect(0, &frame);
    ASSERT_EQ(detector.GetRecords().size(), row.face ? 1u : 0u);
    if (row.face) {
      EXPECT_EQ(detector.GetRecords()[0].confidence, row.confidence);
    }
  }
}

TEST(TessaroFaceDetector, ALandmarkerThatRaisesGivesNoFace) {
  TestLog log;
  vst_init();
  const ebs_ObjectPtr module = vst_module(vst_CID_FailModule);
  const std::string failing = vst_blob(*module, false);
  TessaroFaceDetector detector;
  const FaceModelBytes finder = FaceFinderModel();
  detector.SetModels(finder.data, finder.size, reinterpret_cast<const uint8_t*>(failing.data()),
                     static_cast<uint32_t>(failing.size()));
  EffectImage frame;
  RenderInto(&frame, FaceParams(640, 480, 60));
  detector.Detect(0, &frame);
  EXPECT_EQ(log.Count("Updating Landmarker"), 1);
  EXPECT_EQ(log.Count("Exception with Tessaro DCR: "), 1);
  EXPECT_TRUE(detector.GetRecords().empty());
}

// A finder that takes the first frame size's range (30 to 100) but refuses
// the larger one of a 1280x720 frame: the refusal inside Detect is logged and
// the frame goes on (without a face); the same size does not ask again.
TEST(TessaroFaceDetector, ARefusedSearchRangeIsLoggedAndTheFrameGoesOn) {
  TestLog log;
  vst_init();
  const std::string finder = vst_blob(*vst_module(vst_CID_RangeModule), false);
  TessaroFaceDetector detector;
  const FaceModelBytes landmarker = LandmarkerModel();
  detector.SetModels(reinterpret_cast<const uint8_t*>(finder.data()), static_cast<uint32_t>(finder.size()),
                     landmarker.data, landmarker.size);
  EffectImage small, large;
  small.CreateCleared(640, 480);
  large.CreateCleared(1280, 720);
  // (The double approves every blank frame, so the landmarker raises on
  // each: logged with the same text, no face.)
  const std::string refused = "Exception with Tessaro DCR: vtk_Error void* vtk_Module::execute";
  detector.Detect(0, &small);
  EXPECT_EQ(log.Count(refused), 0);
  EXPECT_TRUE(detector.Init());
  detector.Detect(1, &large);
  detector.Detect(2, &large);
  EXPECT_EQ(log.Count("The search range is updated to [ 60, 200 ]."), 1);
  EXPECT_EQ(log.Count(refused), 1);
  EXPECT_EQ(log.Count("range 60 to 200 refused"), 1);
  EXPECT_EQ(log.Count("Updated Image"), 3);
  EXPECT_TRUE(detector.GetRecords().empty());
  EXPECT_EQ(detector.width(), 1280);
}

// Frames of every shape, down to one pixel on a side: no face and no fault
// (a frame a few pixels wide once made the finder's scan read before its
// row buffer).
TEST(TessaroFaceDetector, NarrowAndFlatFramesFindNothing) {
  TestLog log;
  TessaroFaceDetector detector;
  SetEmbeddedModels(&detector);
  int32_t frame_number = 0;
  for (const auto& [w, h] : {std::pair{1, 1}, {1, 48}, {2, 48}, {5, 120}, {7, 160}, {48, 1}, {160, 3}, {12, 12}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    EffectImage frame;
    frame.Create(w, h);
    std::memset(frame.data(), 90, static_cast<size_t>(w) * h * 4);
    detector.Detect(frame_number++, &frame);
    EXPECT_TRUE(detector.GetRecords().empty());
  }
}

TEST(TessaroFaceDetector, AFailedInitialisationIsLoggedOnce) {
  TestLog log;
  TessaroFaceDetector detector;
  const uint8_t junk[8] = {0, 3, 1, 2, 3, 4, 5, 6};
  const FaceModelBytes landmarker = LandmarkerModel();
  detector.SetModels(junk, sizeof junk, landmarker.data, landmarker.size);
  EffectImage frame;
  frame.Create(64, 48);
  for (int32_t f = 0; f < 3; ++f) detector.Detect(f, &frame);
  EXPECT_EQ(log.Count("Cannot initialize Tessaro facefinder, exception: "), 1);
  EXPECT_EQ(log.Count("Tessaro face detector did not initialize successfully."), 1);
  EXPECT_FALSE(detector.Init());
}

TEST(TessaroFaceDetector, ModelFilesAlongTheSearchPath) {
  TestLog log;
  EXPECT_EQ(TessaroFaceDetector().FaceFinderModelName(), "SFTprec_120.emd");
  EXPECT_EQ(TessaroFaceDetector().LandmarkerModelName(), "LMspeed_510.emd");
  const char* previous = std::getenv("ORN_PATH");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("ORN_PATH", FACEMODELS_DIR, 1);
  TessaroFaceDetector detector;
  detector.SetModels(nullptr, 0, nullptr, 0);
  EffectImage frame;
  RenderInto(&frame, FaceParams(640, 480, 60));
  detector.Detect(0, &frame);
  EXPECT_EQ(detector.GetRecords().size(), 1u);

  setenv("ORN_PATH", "/nonexistent-folder", 1);
  TessaroFaceDetector missing;
  missing.Detect(0, &frame);
  EXPECT_EQ(log.Count("Cannot initialize Tessaro facefinder, exception: "), 1);
  if (previous != nullptr) {
    setenv("ORN_PATH", saved.c_str(), 1);
  } else {
    unsetenv("ORN_PATH");
  }
}

}  // namespace
}  // namespace effects
