// The synthetic landmarker: its stored forms through the face library, and
// the module read through the SDK run on rendered faces from the graph a
// face finder hands over (placed by the true eyes): landmarks, pose and
// confidence against the renderer's truth.
#include "Kernel/common/models/landmarkermodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Kernel/common/models/facerender.h"
#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/DetectionFramework/landmarkermodule.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/SDK/sdkmodule.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

const LandmarkerModels &models() {
  static const LandmarkerModels built = BuildLandmarkerModels();
  return built;
}

std::string rewritten(const std::string &bytesA, esm_IOType inA, esm_IOType outA) {
  esm_InMemStream in(bytesA.c_str(), static_cast<int64>(bytesA.size() + (inA == esm_IO_ASCII ? 1 : 0)), inA);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  esm_OutMemStream out(outA);
  object->write(out);
  out.sync();
  return std::string(static_cast<const char *>(out.data()), static_cast<size_t>(out.size()));
}

TEST(LandmarkerModel, StoredForms) {
  const LandmarkerModelBytes *all[] = {&models().calibrated, &models().constant02, &models().constant019};
  for (const LandmarkerModelBytes *m : all) {
    const unsigned char tag[] = {0x00, 0x03, 0x14, 0xF0, 0x41, 0x00};
    ASSERT_GE(m->binary.size(), sizeof(tag));
    EXPECT_EQ(0, std::memcmp(m->binary.data(), tag, sizeof(tag)));
    EXPECT_EQ(0u, m->text.rfind("vde_LandmarkerModule", 0));
    // read -> write, binary -> text -> binary, text -> binary.
    EXPECT_EQ(m->binary, rewritten(m->binary, esm_IO_OLD_BINARY1, esm_IO_OLD_BINARY1));
    EXPECT_EQ(m->text, rewritten(m->text, esm_IO_ASCII, esm_IO_ASCII));
    const std::string text = rewritten(m->binary, esm_IO_OLD_BINARY1, esm_IO_ASCII);
    EXPECT_EQ(m->text, text);
    EXPECT_EQ(m->binary, rewritten(text, esm_IO_ASCII, esm_IO_OLD_BINARY1));
    // The SDK's reader gives the landmarker module, from either form.
    for (const std::string *bytes : {&m->binary, &m->text}) {
      vtk_GeneralModule module;
      std::string copy = *bytes + std::string(1, '\0');
      module.read(copy.data(), static_cast<uint32>(bytes == &m->text ? copy.size() : bytes->size()));
      ASSERT_TRUE(module.loaded());
      EXPECT_STREQ("vde_LandmarkerModule", module.module().classId().name);
    }
  }
  // Fixed seeds: a second build gives the same bytes.
  EXPECT_EQ(models().calibrated.binary, BuildLandmarkerModels().calibrated.binary);
  // The calibration: faces score above the graphs off a face.
  EXPECT_GT(models().faceScoreP1, models().offFaceScoreP99);
  EXPECT_GT(models().mapWeight, 0.0f);
}

// Runs the landmarker module of bytesA on the frame from the finder graph
// of placeA; the carrier holds the results.
epi_CommonDCR runLandmarker(const std::string &bytesA, const RenderedFace &frameA, const FaceTruth &placeA) {
  vtk_GeneralModule module;
  // Text ends with its terminating zero.
  std::string copy = bytesA + std::string(1, '\0');
  module.read(copy.data(), static_cast<uint32>(bytesA[0] == '\0' ? bytesA.size() : copy.size()));
  epi_CommonDCR dcr;
  ebs_ObjectPtr image;
  eim_ByteImage *gray = new eim_ByteImage(frameA.width, frameA.height);
  std::memcpy(gray->row(0), frameA.gray.data(), frameA.gray.size());
  image.adopt(gray);
  dcr.set(epi_MAIN_BYTE_IMAGE) = image;
  static_cast<egp_SpatialGraph &>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) =
      LandmarkerStartGraph(placeA);
  dcr.setApproved(true);  // a finder's carrier: the module runs approved ones only
  module.module().in(dcr);
  return dcr;
}

FaceRenderParams tableFace(int32 kA) {
  FaceRenderParams p;
  p.width = 320;
  p.height = 240;
  const double distances[] = {32, 45, 64, 90};
  p.eyeDistance = distances[kA % 4];
  p.eyeMidX = 160 + kA % 5 + 0.3 * (kA % 3);
  p.eyeMidY = 100 + kA % 3 + 0.25 * (kA % 4);
  p.pan = (kA % 3 - 1) * 20.0;
  p.roll = (kA % 9 - 4) * 10.0;
  p.tilt = (kA % 5 - 2) * 3.0;
  p.noiseSigma = (kA % 3) * 4.0;
  p.background = static_cast<FaceBackground>(kA % 3);
  p.seed = 50u + static_cast<uint32>(kA);
  return p;
}

TEST(LandmarkerModel, LandmarksPoseAndConfidenceOnRenderedFaces) {
  const int32 reported[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 45};
  std::vector<double> errors;
  double worstEye = 0, worstNode = 0, worstRoll = 0;
  for (int32 k = 0; k < 24; ++k) {
    const FaceRenderParams p = tableFace(k);
    SCOPED_TRACE(::testing::Message() << "eyes " << p.eyeDistance << " pan " << p.pan << " roll " << p.roll << " noise "
                                      << p.noiseSigma);
    const RenderedFace face = RenderFace(p);
    epi_CommonDCR dcr = runLandmarker(models().calibrated.binary, face, face.truth);
    ASSERT_TRUE(dcr.approved());
    EXPECT_GT(dcr.confidence(), 0.2f);
    const egp_SpatialGraph &g = dcr.spatialGraph(epi_TOOLKIT_GRAPH);
    for (int32 id : reported) {
      const int32 index = g.nodeIndex(id);
      ASSERT_GE(index, 0) << id;
      const FaceNodeTruth *truth = face.truth.node(id);
      const double e =
          std::hypot(g.node(index).position.x - (truth->x - 0.5), g.node(index).position.y - (truth->y - 0.5));
      errors.push_back(e);
      worstNode = std::max(worstNode, e);
      if (id <= 1) worstEye = std::max(worstEye, e);
      // Eye centres within 1.5 px; the other nodes within 2 px but for a
      // rare one on the largest, noisiest faces (see the fraction below).
      EXPECT_LT(e, id <= 1 ? 1.5 : 2.5) << "node " << id;
    }
    const ets_FloatVec &angles = static_cast<const ets_FloatVec &>(*dcr.objectPtr(epi_POSE_INFO));
    ASSERT_EQ(3, angles.size());
    if (std::fabs(p.pan) >= 10) {
      EXPECT_GT(angles[1] * p.pan, 0.0f) << "pan " << angles[1];
    }
    EXPECT_NEAR(p.roll, angles[2], 3.0);
    worstRoll = std::max(worstRoll, std::fabs(angles[2] - p.roll));
  }
  std::sort(errors.begin(), errors.end());
  const double median = errors[errors.size() / 2];
  EXPECT_LE(median, 1.0);
  const double within2 =
      static_cast<double>(std::count_if(errors.begin(), errors.end(), [](double eA) { return eA < 2.0; })) /
      static_cast<double>(errors.size());
  EXPECT_GE(within2, 0.98);
  std::printf(
      "landmarker on 24 faces: eye centres worst %.2f px; 13 nodes "
      "median %.2f, worst %.2f px, %.1f %% within 2 px; "
      "roll worst %.2f deg\n",
      worstEye, median, worstNode, 100.0 * within2, worstRoll);
}

TEST(LandmarkerModel, ConfidenceOffFacesAndConstantVariants) {
  for (int32 k = 0; k < 4; ++k) {
    FaceRenderParams p = tableFace(k);
    const RenderedFace face = RenderFace(p);
    p.content = FaceContent::kBackgroundOnly;
    p.background = FaceBackground::kClutter;
    const RenderedFace empty = RenderFace(p);
    EXPECT_LT(runLandmarker(models().calibrated.binary, empty, face.truth).confidence(), 0.2f) << k;
    EXPECT_EQ(0.2f, runLandmarker(models().constant02.binary, face, face.truth).confidence());
    EXPECT_EQ(0.19f, runLandmarker(models().constant019.text, empty, face.truth).confidence());
  }
}

}  // namespace
