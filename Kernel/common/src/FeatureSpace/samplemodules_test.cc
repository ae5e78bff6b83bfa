// Modules over sample sets: images read along a scratch ORN_PATH folder, a
// module double that reports what it saw as a float cue (mean pixel, width,
// height, graph value) and moves an integer "graph", run as an object and
// from model files; jets projected to magnitudes; and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/copycnv.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/filesearch.h"
#include "Kernel/common/src/Basic/stringobj.h"
#include "Kernel/common/src/FeatureSpace/sampleset.h"
#include "Kernel/common/src/FeatureSpace/samplemodules.h"
#include "Kernel/common/src/FeatureSpace/testing/fs_test_util.h"
#include "Kernel/common/src/GaborCue/aphhomcuearr.h"
#include "Kernel/common/src/GaborCue/gaborparam.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using vfs_test::errorOf;
using vfs_test::valuesOf;

const uint32 kProbeId = 0x40f001;

ebs_ClassId g_probeClasses[2] = {
    {0x40f000, "vft_NoClass", "vft_NoClass"},
    {kProbeId, "vft_SampleProbe", "epi_Module"},
};

// Reports the main image and graph as an id cue of a float cue
// (mean pixel, width, height, graph value or -1); adds the width to an
// integer graph, or, with none, makes one of the detection range's lower
// bound plus the height; confidence = mean / 255.
class SampleProbe : public epi_Module {
 public:
  SampleProbe() {}
  SampleProbe(const SampleProbe& probeA) : ert_RefCounted(), epi_Module() { operator=(probeA); }
  const ebs_ClassId& classId() const override { return g_probeClasses[1]; }
  ebs_Object& operator=(const ebs_Object& objectA) override {
    const SampleProbe* probe = dynamic_cast<const SampleProbe*>(&objectA);
    if (probe == nullptr) throw ert_Error("vft_SampleProbe: cannot convert class '%s&'", objectA.classId().name);
    epi_Module::operator=(*probe);
    low = probe->low;
    return *this;
  }
  epi_Module& operator=(const epi_Module& moduleA) override {
    operator=(static_cast<const ebs_Object&>(moduleA));
    return *this;
  }
  SampleProbe& operator=(const SampleProbe& probeA) {
    operator=(static_cast<const ebs_Object&>(probeA));
    return *this;
  }
  using epi_Module::execute;
  void* execute(const ebs_String& commandA, void* argPtrA) override {
    if (std::string(commandA.cStr()) != "set range") return epi_Module::execute(commandA, argPtrA);
    low = static_cast<const float*>(argPtrA)[0];
    return nullptr;
  }
  void inProcess() const override {
    const eim_Image& image = dcrE.image(epi_MAIN_BYTE_IMAGE);
    const eim_ByteImage& bytes = dynamic_cast<const eim_ByteImage&>(image);
    float sum = 0.0f;
    for (int32 i = 0; i < bytes.size(); ++i) sum += bytes.data[i];
    const float mean = sum / static_cast<float>(bytes.size());
    ebs_IntObj* graph = dynamic_cast<ebs_IntObj*>(dcrE.heldObject(epi_MAIN_SPATIAL_GRAPH));
    evc_FloatCue cue;
    cue.vecE = vfs_test::vecOf({mean, static_cast<float>(image.width()), static_cast<float>(image.height()),
                                graph != nullptr ? static_cast<float>(graph->value) : -1.0f});
    evc_IdCue& idCue = static_cast<evc_IdCue&>(dcrE.set(epi_MAIN_VISUAL_CUE, evc_IdCue().classId()));
    idCue.cueE.assign(cue);
    if (graph != nullptr) {
      graph->value += image.width();
    } else {
      dcrE.set(epi_MAIN_SPATIAL_GRAPH, ebs_IntObj().classId()) = ebs_IntObj(static_cast<int32>(low) + image.height());
    }
    dcrE.setConfidence(mean / 255.0f);
  }
  float low = 0.0f;
};

ebs_Object* createProbe(uint32 classIdA) {
  if (classIdA == kProbeId) return new SampleProbe();
  throw ert_Error("no test class %x", classIdA);
}

class SampleModules : public vfs_test::FeatureSpaceTest {
 protected:
  static void SetUpTestSuite() {
    vfs_test::FeatureSpaceTest::SetUpTestSuite();
    static bool registered = false;
    if (!registered) {
      registered = true;
      vbs_registerLib(0x40f, g_probeClasses, 2, createProbe);
    }
  }
  void SetUp() override {
    dir = testing::TempDir() + "fa_vfs_" + std::to_string(getpid()) + "_" +
          testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    ASSERT_EQ(0, system(("mkdir -p '" + dir + "'").c_str()));
    const char* old = getenv("ORN_PATH");
    hadPath = old != nullptr;
    if (hadPath) oldPath = old;
    setenv("ORN_PATH", dir.c_str(), 1);
    ebs_setAccessTest([](const char* fileA, int32 modeA) { return access(fileA, modeA) == 0; });
  }
  void TearDown() override {
    hadPath ? setenv("ORN_PATH", oldPath.c_str(), 1) : unsetenv("ORN_PATH");
    ebs_setAccessTest(nullptr);
    if (system(("rm -rf '" + dir + "'").c_str()) != 0) ADD_FAILURE() << "could not remove " << dir;
  }
  // A width x height gray image of one value, as a binary PGM file.
  void writeImage(const std::string& nameA, int32 widthA, int32 heightA, uint8 valueA) {
    std::string bytes = "P5\n" + std::to_string(widthA) + " " + std::to_string(heightA) + "\n255\n";
    bytes.append(static_cast<size_t>(widthA * heightA), static_cast<char>(valueA));
    FILE* f = fopen((dir + nameA).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  static ebs_ObjectSet sampleOf(const char* fileA, int32 graphA) {
    ebs_ObjectSet sample;
    sample.add(vfs_FILE_NAME, ebs_StringObj(ebs_String(fileA)));
    if (graphA >= 0) sample.add(vfs_GRAPH, ebs_IntObj(graphA));
    return sample;
  }
  std::string dir;
  bool hadPath = false;
  std::string oldPath;
};

int32 graphOf(const ebs_ObjectArr& setA, int32 iA) {
  return static_cast<const ebs_IntObj&>(vfs_sample(setA, iA).object(vfs_GRAPH)).value;
}

TEST_F(SampleModules, CuesAndVectors) {
  writeImage("a.pgm", 4, 2, 30);
  writeImage("b.pgm", 3, 5, 60);
  ebs_ObjectArr set;
  set.pushBack(sampleOf("a.pgm", 7));
  set.pushBack(sampleOf("b.pgm", 1));
  ebs_ObjectArr copy = set;
  SampleProbe probe;
  vfs_computeCues(set, probe);
  for (int32 i = 0; i < 2; ++i) EXPECT_FALSE(vfs_sample(set, i).contains(vfs_GRAPH));
  const evc_FloatCue& cue = dynamic_cast<const evc_FloatCue&>(vfs_sample(set, 1).object(vfs_FEATURE));
  EXPECT_EQ(std::vector<float>({60, 3, 5, 1}), valuesOf(cue.vecE));

  SampleProbe().save((dir + "probe.mod").c_str(), esm_IO_BINARY);
  vfs_computeAbsVecs(copy, "probe.mod");
  const ets_FloatVec& vec = vfs_sampleVec(vfs_sample(copy, 0));
  const float length = std::sqrt(30.0f * 30 + 16 + 4 + 49);
  vfs_test::expectNear({30 / length, 4 / length, 2 / length, 7 / length}, vec);
  EXPECT_FALSE(vfs_sample(copy, 0).contains(vfs_GRAPH));
  // The graphs are gone now: the module file is read, then the first
  // sample raises before the module runs.
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_computeCues(copy, "probe.mod"); }).find("is not contained"));
  ebs_ObjectArr noGraph;
  noGraph.pushBack(sampleOf("a.pgm", -1));
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_computeCues(noGraph, probe); }).find("is not contained"));
  EXPECT_FALSE(vfs_sample(noGraph, 0).contains(vfs_FEATURE));
  // A module that leaves no visual cue is refused with the sample's index,
  // and the sample keeps its graph.
  epi_CopyCnv passThrough;
  ebs_ObjectArr bare;
  bare.pushBack(sampleOf("a.pgm", 7));
  EXPECT_EQ("sample set:\nthe module left no id cue with a cue for sample 0",
            errorOf([&] { vfs_computeCues(bare, passThrough); }));
  EXPECT_EQ("sample set:\nthe module left no cue for sample 0", errorOf([&] { vfs_computeAbsVecs(bare, passThrough); }));
  EXPECT_TRUE(vfs_sample(bare, 0).contains(vfs_GRAPH));

  // Refused access: the image is not found.
  ebs_setAccessTest([](const char*, int32) { return false; });
  ebs_ObjectArr again;
  again.pushBack(sampleOf("a.pgm", 1));
  EXPECT_NE("(no error)", errorOf([&] { vfs_computeCues(again, probe); }));
  EXPECT_TRUE(vfs_sample(again, 0).contains(vfs_GRAPH));
}

TEST_F(SampleModules, GraphsAndDetection) {
  writeImage("a.pgm", 4, 2, 51);
  writeImage("b.pgm", 3, 5, 102);
  SampleProbe().save((dir + "probe.bin").c_str(), esm_IO_BINARY);
  ebs_ObjectArr set;
  set.pushBack(sampleOf("a.pgm", 7));
  set.pushBack(sampleOf("b.pgm", 1));
  vfs_processSamples(set, "probe.bin");
  EXPECT_EQ(11, graphOf(set, 0));
  EXPECT_EQ(4, graphOf(set, 1));
  EXPECT_FLOAT_EQ(0.4f, static_cast<const ebs_FloatObj&>(vfs_sample(set, 1).object(vfs_CONFIDENCE)).value);

  // Detection sees the image alone and assigns the graph the sample holds;
  // a sample without one is refused and gets no confidence.
  ebs_ObjectArr found;
  found.pushBack(sampleOf("a.pgm", 5));
  vfs_detectSamples(found, "probe.bin", 20.0f);
  EXPECT_EQ(22, graphOf(found, 0));
  EXPECT_FLOAT_EQ(0.2f, static_cast<const ebs_FloatObj&>(vfs_sample(found, 0).object(vfs_CONFIDENCE)).value);
  ebs_ObjectArr unplaced;
  unplaced.pushBack(sampleOf("a.pgm", -1));
  EXPECT_NE(std::string::npos,
            errorOf([&] { vfs_detectSamples(unplaced, "probe.bin", 20.0f); }).find("id '2' is not contained"));
  EXPECT_FALSE(vfs_sample(unplaced, 0).contains(vfs_GRAPH));
  EXPECT_FALSE(vfs_sample(unplaced, 0).contains(vfs_CONFIDENCE));

  ebs_ObjectArr empty;
  vfs_detectSamples(empty, "probe.bin", 20.0f);
  EXPECT_EQ(0, empty.size());
  ebs_IntObj(3).save((dir + "plain.txt").c_str(), esm_IO_ASCII);
  EXPECT_NE(std::string::npos, errorOf([&] { vfs_processSamples(set, "plain.txt"); }).find("holds no processing module"));
}

// Jets of amplitudes (k + 1) times scaleA and phases 0.5 k.
egc_APhHomCueArr scaledJets(float scaleA) {
  egc_GaborParam param;
  param.init(1, 3, 1.5, 0.7, 6.28, 0.5);
  egc_APhHomCueArr jets;
  jets.size(2, param);
  for (int32 k = 0; k < jets.storeE.size(); ++k) {
    jets.storeE[k].abs = static_cast<float>(k + 1) * scaleA;
    jets.storeE[k].phase = ebs_Phase::fromRadians(0.5 * k);
  }
  return jets;
}

TEST_F(SampleModules, ProjectJets) {
  const egc_APhHomCueArr jets = scaledJets(1.0f);
  const int32 n = jets.storeE.size();
  ASSERT_GT(n, 0);
  ebs_ObjectArr set;
  set.pushBack(ebs_ObjectSet());
  ets_FloatMat identity;
  identity.setIdentity(n);
  ets_FloatVec zero;
  zero.size(n);
  zero.fill(0.0f);
  float norm = 0.0f;
  for (int32 k = 0; k < n; ++k) norm += static_cast<float>((k + 1) * (k + 1));
  // Also amplitudes whose float squares leave float (1e20, 1e-25): the same
  // unit vector.
  for (float scale : {1.0f, 1e20f, 1e-25f}) {
    vfs_sample(set, 0).add(vfs_FEATURE, scaledJets(scale));
    vfs_projectJets(set, ets_FloatAlt(zero, identity));
    const ets_FloatVec& vec = vfs_sampleVec(vfs_sample(set, 0));
    ASSERT_EQ(n, vec.size());
    for (int32 k = 0; k < n; ++k) EXPECT_NEAR((k + 1) / std::sqrt(norm), vec[k], 1e-4f) << scale << " " << k;
  }
  // Now a float vector, no jet array; a matrix of another width raises.
  EXPECT_NE("(no error)", errorOf([&] { vfs_projectJets(set, ets_FloatAlt(zero, identity)); }));
  ebs_ObjectSet& again = vfs_sample(set, 0);
  again.add(vfs_FEATURE, jets);
  ets_FloatMat narrow;
  narrow.setIdentity(n + 1);
  EXPECT_NE("(no error)", errorOf([&] { vfs_projectJets(set, ets_FloatAlt(zero, narrow)); }));
}

}  // namespace
