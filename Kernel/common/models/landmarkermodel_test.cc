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

#include "Kernel/common/models/facemodels.h"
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

const LandmarkerModels& models() {
  static const LandmarkerModels built = BuildLandmarkerModels();
  return built;
}

std::string rewritten(const std::string& bytesA, esm_IOType inA, esm_IOType outA) {
  esm_InMemStream in(bytesA.c_str(), static_cast<int64>(bytesA.size() + (inA == esm_IO_ASCII ? 1 : 0)), inA);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  esm_OutMemStream out(outA);
  object->write(out);
  out.sync();
  return std::string(static_cast<const char*>(out.data()), static_cast<size_t>(out.size()));
}

TEST(LandmarkerModel, StoredForms) {
  const LandmarkerModelBytes* all[] = {&models().calibrated, &models().constant02, &models().constant019};
  for (const LandmarkerModelBytes* m : all) {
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
    for (const std::string* bytes : {&m->binary, &m->text}) {
      vtk_GeneralModule module;
      std::string copy = *bytes + std::string(1, '\0');
      module.read(copy.data(), static_cast<uint32>(bytes == &m->text ? copy.size() : bytes->size()));
      ASSERT_TRUE(module.loaded());
      EXPECT_STREQ("vde_LandmarkerModule", module.module().classId().name);
    }
  }
  // The builder's run at build time gave the embedded bytes; fixed seeds
  // give them again.
  const FaceModelBytes embedded = LandmarkerModel();
  EXPECT_EQ(models().calibrated.binary, std::string(reinterpret_cast<const char*>(embedded.data), embedded.size));
  // The calibration: faces score above the graphs off a face.
  EXPECT_GT(models().faceScoreP1, models().offFaceScoreP99);
  EXPECT_GT(models().mapWeight, 0.0f);
}

// The start graph turned by angleA degrees and scaled about the eye
// midpoint, then moved: a finder's error.
egp_SpatialGraph offsetStart(const FaceTruth& truthA, float scaleA, float angleA, float dxA, float dyA) {
  egp_SpatialGraph g = LandmarkerStartGraph(truthA);
  const ets_Float3DVec a = g.node(g.nodeIndex(0)).position, b = g.node(g.nodeIndex(1)).position;
  const float cx = 0.5f * (a.x + b.x), cy = 0.5f * (a.y + b.y);
  const float c = scaleA * std::cos(angleA * 3.14159265f / 180.0f),
              s = scaleA * std::sin(angleA * 3.14159265f / 180.0f);
  for (int32 k = 0; k < g.numberOfNodes(); ++k) {
    ets_Float3DVec& p = g.node(k).position;
    const float x = p.x - cx, y = p.y - cy;
    p = ets_Float3DVec(cx + c * x - s * y + dxA, cy + s * x + c * y + dyA, 0.0f);
  }
  return g;
}

// Runs the landmarker module of bytesA on the frame from startA; the
// carrier holds the results.
epi_CommonDCR runLandmarker(const std::string& bytesA, const RenderedFace& frameA, const egp_SpatialGraph& startA) {
  vtk_GeneralModule module;
  // Text ends with its terminating zero.
  std::string copy = bytesA + std::string(1, '\0');
  module.read(copy.data(), static_cast<uint32>(bytesA[0] == '\0' ? bytesA.size() : copy.size()));
  epi_CommonDCR dcr;
  ebs_ObjectPtr image;
  eim_ByteImage* gray = new eim_ByteImage(frameA.width, frameA.height);
  std::memcpy(gray->row(0), frameA.gray.data(), frameA.gray.size());
  image.adopt(gray);
  dcr.set(epi_MAIN_BYTE_IMAGE) = image;
  static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph))) = startA;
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

struct LandmarkerRun {
  std::vector<double> errors;  // the 13 reported nodes of every face
  double worstEye = 0;
  double worstRoll = 0;
};

// One face of the table from startA: approved, confident, the eye centres
// within eyeBoundA px and the other reported nodes within boundA, pan sign
// and roll.
void checkFace(const FaceRenderParams& pA, const RenderedFace& faceA, const egp_SpatialGraph& startA, double eyeBoundA,
               double boundA, LandmarkerRun& runA) {
  const int32 reported[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 45};
  epi_CommonDCR dcr = runLandmarker(models().calibrated.binary, faceA, startA);
  ASSERT_TRUE(dcr.approved());
  EXPECT_GT(dcr.confidence(), 0.2f);
  const egp_SpatialGraph& g = dcr.spatialGraph(epi_TOOLKIT_GRAPH);
  for (int32 id : reported) {
    const int32 index = g.nodeIndex(id);
    ASSERT_GE(index, 0) << id;
    const FaceNodeTruth* truth = faceA.truth.node(id);
    const double e =
        std::hypot(g.node(index).position.x - (truth->x - 0.5), g.node(index).position.y - (truth->y - 0.5));
    runA.errors.push_back(e);
    if (id <= 1) runA.worstEye = std::max(runA.worstEye, e);
    EXPECT_LT(e, id <= 1 ? eyeBoundA : boundA) << "node " << id;
  }
  const ets_FloatVec& angles = static_cast<const ets_FloatVec&>(*dcr.objectPtr(epi_POSE_INFO));
  ASSERT_EQ(3, angles.size());
  if (std::fabs(pA.pan) >= 10) {
    EXPECT_GT(angles[1] * pA.pan, 0.0f) << "pan " << angles[1];
  }
  EXPECT_NEAR(pA.roll, angles[2], 3.0);
  runA.worstRoll = std::max(runA.worstRoll, std::fabs(angles[2] - pA.roll));
}

void report(const char* whatA, LandmarkerRun& runA) {
  std::sort(runA.errors.begin(), runA.errors.end());
  const double median = runA.errors[runA.errors.size() / 2];
  EXPECT_LE(median, 1.0) << whatA;
  const double within2 =
      static_cast<double>(std::count_if(runA.errors.begin(), runA.errors.end(), [](double eA) { return eA < 2.0; })) /
      static_cast<double>(runA.errors.size());
  EXPECT_GE(within2, 0.98) << whatA;
  std::printf(
      "landmarker from %s, 24 faces: eye centres worst %.2f px; 13 nodes median %.2f, worst %.2f px, %.1f %% within "
      "2 px; roll worst %.2f deg\n",
      whatA, runA.worstEye, median, runA.errors.back(), 100.0 * within2, runA.worstRoll);
}

TEST(LandmarkerModel, LandmarksPoseAndConfidenceOnRenderedFaces) {
  LandmarkerRun exact, offset;
  for (int32 k = 0; k < 24; ++k) {
    const FaceRenderParams p = tableFace(k);
    SCOPED_TRACE(::testing::Message() << "eyes " << p.eyeDistance << " pan " << p.pan << " roll " << p.roll << " noise "
                                      << p.noiseSigma);
    const RenderedFace face = RenderFace(p);
    checkFace(p, face, LandmarkerStartGraph(face.truth), 1.5, 2.0, exact);
    // A finder's error: 5 % of scale, 5 degrees of roll, max(2 px, 4 %) off.
    const float shift = std::max(2.0f, 0.04f * static_cast<float>(p.eyeDistance));
    SCOPED_TRACE("offset start");
    checkFace(p, face,
              offsetStart(face.truth, k % 2 ? 0.95f : 1.05f, k % 4 < 2 ? 5.0f : -5.0f,
                          shift * static_cast<float>(k % 3 - 1), (k / 3) % 2 ? shift : -shift),
              2.0, 2.5, offset);
  }
  report("the true eyes", exact);
  report("an offset start", offset);
}

TEST(LandmarkerModel, ConfidenceOffFacesAndConstantVariants) {
  for (int32 k = 0; k < 4; ++k) {
    FaceRenderParams p = tableFace(k);
    const RenderedFace face = RenderFace(p);
    p.content = FaceContent::kBackgroundOnly;
    p.background = FaceBackground::kClutter;
    const RenderedFace empty = RenderFace(p);
    EXPECT_LT(runLandmarker(models().calibrated.binary, empty, LandmarkerStartGraph(face.truth)).confidence(), 0.2f)
        << k;
    EXPECT_EQ(0.2f, runLandmarker(models().constant02.binary, face, LandmarkerStartGraph(face.truth)).confidence());
    EXPECT_EQ(0.19f, runLandmarker(models().constant019.text, empty, LandmarkerStartGraph(face.truth)).confidence());
  }
}

}  // namespace
