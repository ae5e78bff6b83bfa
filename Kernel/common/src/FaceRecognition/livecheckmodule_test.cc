// The live-check module: its stored forms and refusals on read, the frame
// count and "reset", the confidence once the rings are full (0.5 for still
// frames, the logistic of the two rings' spreads for changing ones) and the
// refusals of missing inputs, foreign analyzers and absent members.
#include "Kernel/common/src/FaceRecognition/livecheckmodule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FeatureSpace/subvecmap.h"

namespace {

// All five points lie inside the 64 x 64 noise image. The group word must not be zero, since the
// module only takes nodes whose flag word has a bit set. The same graph serves as landmarks and as
// reference, so the fit starts from matching shapes.
egp_SpatialGraph lcGraph() {
  egp_SpatialGraph g;
  g.numberOfNodes(5);
  const float points[5][2] = {{20, 24}, {44, 24}, {32, 34}, {24, 44}, {40, 44}};
  for (int32 i = 0; i < 5; ++i) {
    g.node(i).id = i;
    g.node(i).groupBF.word = 1;
    g.node(i).position = ets_Float3DVec(points[i][0], points[i][1], 0);
  }
  return g;
}

// The image depends on the seed alone: equal seeds give identical frames, which is what the tests
// use for a still picture, and different seeds give changing ones.
ebs_ObjectPtr lcNoise(uint32 seedA) {
  eim_ByteImage* image = new eim_ByteImage(64, 64);
  for (int32 i = 0; i < 64 * 64; ++i) {
    seedA = seedA * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of a generator that wraps modulo 2^32 repeat
    // after very few steps.
    image->data[i] = static_cast<uint8>(seedA >> 24);
  }
  ebs_ObjectPtr held;
  held.adopt(image);
  return held;
}

// Each call builds a new carrier with both inputs the module insists on, so a test can spoil one
// slot without touching another frame.
epi_CommonDCR lcCarrier(uint32 seedA) {
  epi_CommonDCR dcr;
  dcr.set(epi_MAIN_BYTE_IMAGE) = lcNoise(seedA);
  dcr.set(epi_MAIN_SPATIAL_GRAPH) = lcGraph().clone();
  dcr.setApproved(true);
  return dcr;
}

// Ids 0 and 1 are the ones processing looks up. With 12 amplitudes per node, map 0 takes
// components 0 .. 5, all of node 0, and map 1 takes 30 .. 32, which fall in node 2 (24 .. 35).
ebs_ObjectSet lcAnalyzer() {
  ebs_ObjectSet set;
  set.add(0, vfs_SubVecMap(0, 6));
  set.add(1, vfs_SubVecMap(30, 3));
  return set;
}

// Buffer size and fermi factor keep their defaults, 10 and 500, so the first confidence comes on
// the tenth frame unless a test sets them. The 3 and 4 give the 12 kernels per node.
vfr_LiveCheckModule lcModule() {
  vfr_LiveCheckModule m;
  m.refGraphE.assign(lcGraph());
  m.workWidthE = 64;
  m.gaborParamE.init(3, 4, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
  m.analyzerRefE.assign(lcAnalyzer());
  return m;
}

float lcFrame(vfr_LiveCheckModule& mA, uint32 seedA) {
  mA.in(lcCarrier(seedA));
  return mA.out().confidence();
}

// The spread of the last vectors, in double.
double lcSpread(const std::deque<std::vector<float>>& vecsA) {
  // Kept apart from the module's own arithmetic so that it can check it. Needs at least one vector
  // here and two for the division by n - 1 below; the caller asks only once four are held.
  std::vector<double> mean(vecsA.front().size(), 0.0);
  for (const auto& v : vecsA) {
    for (size_t i = 0; i < v.size(); ++i) mean[i] += v[i] / static_cast<double>(vecsA.size());
  }
  double sum = 0.0;
  for (const auto& v : vecsA) {
    for (size_t i = 0; i < v.size(); ++i) sum += (v[i] - mean[i]) * (v[i] - mean[i]);
  }
  return sum / static_cast<double>(vecsA.size() - 1);
}

class LiveCheckModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
};

// The values stored here (4, 25.5, width 64) differ from the defaults (10, 500, 128), so a field
// lost in writing or reading shows up. The ASCII text is also the base that the later cases edit.
TEST_F(LiveCheckModuleTest, StoredFormsAndRefusalsOnRead) {
  vfr_LiveCheckModule m = lcModule();
  m.bufSizeE = 4;
  m.fermiFactorE = 25.5f;
  const std::string text = fa_test::formOf(m);
  // Version 101 appears as 1.01 in text. The leading line breaks tie each label to the start of a
  // line.
  for (const char* line : {"\n1.01\nref graph =         ", "\nscale factor =      1\n", "\nwork width =        64\n",
                           "\nhist equalization = ", "\ngabor param =       ", "\nanalyzer ref = ", "\nbuf size = 4\n",
                           "\nfermi factor = 25.5\n"}) {
    EXPECT_TRUE(fa_test::contains(text, line)) << line;
  }
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string form = fa_test::formOf(m, type);
    vfr_LiveCheckModule back;
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), type);
    back.read(in);
    EXPECT_EQ(4, back.bufSizeE);
    EXPECT_EQ(25.5f, back.fermiFactorE);
    EXPECT_EQ(64, back.workWidthE);
    EXPECT_EQ(3, back.gaborParamE.levelsE);
    EXPECT_EQ(2, dynamic_cast<const ebs_ObjectSet&>(*back.analyzerRefE.get()).size());
  }
  // Read over a running module: the count starts again, as for a new one.
  {
    vfr_LiveCheckModule running = lcModule();
    running.bufSizeE = 4;
    // Three frames leave a ring of 4 one short. Had the count survived the read, the next frame
    // would fill the ring and give 0.5, so the 0 expected below proves the restart.
    for (int32 frame = 0; frame < 3; ++frame) lcFrame(running, 7);
    ASSERT_EQ(3, running.frameCount());
    esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
    running.read(in);
    EXPECT_EQ(0, running.frameCount());
    EXPECT_EQ(0.0f, lcFrame(running, 7));
    EXPECT_EQ(1, running.frameCount());
  }
  // 1.00 has no fermi factor: the default stays.
  std::string old = text;
  old.replace(old.find("\n1.01\n"), 6, "\n1.00\n");
  // The fermi factor is the last field written, so cutting from its label to the end removes
  // nothing else.
  old.erase(old.find("fermi factor ="));
  vfr_LiveCheckModule back;
  esm_InMemStream in(old.data(), static_cast<int64>(old.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  EXPECT_EQ(500.0f, back.fermiFactorE);
  EXPECT_EQ(4, back.bufSizeE);

  const struct {
    const char* from;
    const char* to;
    const char* error;
  } bad[] = {{"\n1.01\n", "\n1.02\n", "is newer than version number '101'"}};
  for (const auto& b : bad) {
    std::string form = text;
    form.replace(form.find(b.from), std::strlen(b.from), b.to);
    esm_InMemStream bin(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { back.read(bin); }), b.error)) << b.to;
    EXPECT_EQ(4, back.bufSizeE);
  }
  // A work width or buffer size it cannot process with is read as stored
  // (processing refuses it, below).
  {
    std::string form = text;
    // 22 is the length of the label with its padding plus the two digits, so only the number
    // changes.
    form.replace(form.find("work width =        64"), 22, "work width =        0");
    esm_InMemStream bin(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { back.read(bin); }));
    EXPECT_EQ(0, back.workWidthE);
  }
  // One value just below the lower bound, one negative and one above 65536. These modules also
  // have no graph and no analyzer, so null references go through both forms too.
  for (int32 size : {1, -7, 70000}) {
    vfr_LiveCheckModule stored;
    stored.bufSizeE = size;
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      const std::string form = fa_test::formOf(stored, type);
      esm_InMemStream bin(form.data(), static_cast<int64>(form.size()), type);
      vfr_LiveCheckModule read;
      EXPECT_EQ("(no error)", fa_test::errorOf([&] { read.read(bin); })) << size;
      EXPECT_EQ(size, read.bufSizeE);
    }
  }
  // The cast selects the overload for a general ebs_Object, which checks the class at run time.
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { m = static_cast<const ebs_Object&>(ebs_IntArr()); }),
                                "ebs_Object& vfr_LiveCheckModule::operator=( const ebs_Object& objectA ) : cannot "
                                "convert class 'ebs_IntArr&' into 'vfr_LiveCheckModule&'"));
}

TEST_F(LiveCheckModuleTest, StillFramesGiveOneHalfOnceTheRingsAreFull) {
  vfr_LiveCheckModule m = lcModule();
  for (int32 frame = 1; frame <= 12; ++frame) {
    const float c = lcFrame(m, 7);
    // The confidence is formed once the count before the frame is at least 10 - 1, so on frame 10.
    // Frames 11 and 12 overwrite slots 0 and 1 with the same vectors and the value stays.
    EXPECT_EQ(frame < 10 ? 0.0f : 0.5f, c) << frame;
    EXPECT_EQ(frame, m.frameCount());
  }
  EXPECT_EQ(60, m.amplitudeVec().size());  // 5 nodes, 12 kernels
  double length = 0.0;
  for (int32 i = 0; i < 60; ++i) length += m.amplitudeVec()[i] * m.amplitudeVec()[i];
  EXPECT_NEAR(1.0, length, 1e-5);

  // "reset" in the middle of a run: nine frames of 0 again.
  EXPECT_TRUE(m.canExecute(ebs_String("reset")));
  EXPECT_FALSE(m.canExecute(ebs_String("Reset")));
  EXPECT_EQ(nullptr, m.execute(ebs_String("reset"), nullptr));
  // Reset leaves the old projections in the rings; only the restarted count holds the confidence
  // at 0 until all ten slots have been written again.
  for (int32 frame = 1; frame <= 10; ++frame) EXPECT_EQ(frame < 10 ? 0.0f : 0.5f, lcFrame(m, 7)) << frame;
  EXPECT_TRUE(m.execute(ebs_String("reset"), ebs_ObjectList()).isNull());
  EXPECT_EQ(0, m.frameCount());
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { m.execute(ebs_String("Reset"), nullptr); }),
                                "no function matches command 'Reset'"));

  // No analyzer: 0 on every frame, the count still grows.
  m.analyzerRefE = ebs_ObjectRef();
  // Eleven frames go past the point where an analyzer would have given 0.5.
  for (int32 frame = 1; frame <= 11; ++frame) EXPECT_EQ(0.0f, lcFrame(m, 7));
  EXPECT_EQ(11, m.frameCount());

  // A new ring size makes the module start over.
  vfr_LiveCheckModule other = lcModule();
  other.bufSizeE = 3;
  // Also brings the analyzer back. The count stands at 11, which would already pass for full with
  // a ring of 3; the assignment sees the size change and has the next frame start from 0.
  m = other;
  EXPECT_EQ(0.0f, lcFrame(m, 7));
  EXPECT_EQ(1, m.frameCount());
  EXPECT_EQ(0.0f, lcFrame(m, 7));
  EXPECT_EQ(0.5f, lcFrame(m, 7));
  // So does a ring size set straight into the member after a run.
  // (12 passes the rings' storage, which the earlier 10 left.)
  m.bufSizeE = 12;
  // No assignment operator ran here, so the restart comes from processing itself, which compares
  // the ring's size, 3, with the member, 12.
  EXPECT_EQ(0.0f, lcFrame(m, 7));
  EXPECT_EQ(1, m.frameCount());
  for (int32 frame = 2; frame <= 12; ++frame) EXPECT_EQ(frame < 12 ? 0.0f : 0.5f, lcFrame(m, 7)) << frame;
}

// The two deques mirror the module's rings. The module overwrites slot count % 4 while the deque
// drops its front, but both hold the last four vectors, and the spread does not depend on their
// order.
TEST_F(LiveCheckModuleTest, ChangingFramesFollowTheSpreadOfBothRings) {
  vfr_LiveCheckModule m = lcModule();
  m.bufSizeE = 4;
  // Much smaller than the default 500, to keep the logistic off its flat ends; the range check in
  // the loop confirms it.
  m.fermiFactorE = 40.0f;
  std::deque<std::vector<float>> a, b;
  int32 computed = 0;
  for (uint32 frame = 0; frame < 9; ++frame) {
    const float c = lcFrame(m, 100 + frame * 17);
    const ets_FloatVec& v = m.amplitudeVec();
    // The same components that the two analyzer maps pick, read straight from the amplitude
    // vector.
    a.emplace_back(v.data, v.data + 6);
    b.emplace_back(v.data + 30, v.data + 33);
    if (a.size() > 4) {
      a.pop_front();
      b.pop_front();
    }
    if (frame < 3) {
      EXPECT_EQ(0.0f, c);
      continue;
    }
    const double want = 1.0 / (1.0 + std::exp((lcSpread(b) - lcSpread(a)) * 40.0));
    EXPECT_NEAR(want, c, 1e-5) << frame;
    EXPECT_TRUE(c > 0.01f && c < 0.99f && c != 0.5f) << c;
    ++computed;
  }
  // Nine frames less the three that fill the ring: makes sure the comparison really ran.
  EXPECT_EQ(6, computed);

  ets_FloatVecArr vecs(3);
  const float values[3][2] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {4.0f, 3.0f}};
  for (int32 k = 0; k < 3; ++k) {
    vecs[k].size(2);
    vecs[k][0] = values[k][0];
    vecs[k][1] = values[k][1];
  }  // mean (2, 1): 4 + 1 + 0 + 0 + 4 + 4 = 14, over 2
  // Dividing by n instead of n - 1 would give 14 / 3, about 4.67.
  EXPECT_FLOAT_EQ(7.0f, vfr_LiveCheckModule::variability(vecs));
  vecs[1].size(3);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { vfr_LiveCheckModule::variability(vecs); }), "!= sizeE"));
}

// Rings of finite outputs whose spread passes float: the confidence still
// follows the difference of the two spreads.
TEST_F(LiveCheckModuleTest, ConfidenceOfSpreadsPastFloat) {
  // Values -s, 0 and s have mean 0, so the spread is 2 * s * s / 2 = s * s. A step of 1e20 gives
  // 1e40, beyond float's largest value of about 3.4e38, though each element is finite.
  auto ring = [](float stepA) {
    ets_FloatVecArr vecs(3);
    for (int32 k = 0; k < 3; ++k) {
      vecs[k].size(1);
      vecs[k][0] = stepA * static_cast<float>(k - 1);
    }
    return vecs;
  };
  // In the second case the difference B - A is 1e40 - 4e40 = -3e40, the exponential goes to 0 and
  // the confidence to 1. The third has the opposite sign: the exponential becomes infinite and the
  // confidence 0.
  const struct {
    float stepA, stepB, fermi, want;
  } cases[] = {
      {1e20f, 1e20f, 500.0f, 0.5f},  // equal spreads of 1e40
      {2e20f, 1e20f, 1.0f, 1.0f},    // A spreads more
      {1e20f, 2e20f, 1.0f, 0.0f},    // B spreads more
      {3e38f, 3e38f, 0.0f, 0.5f},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.want, vfr_LiveCheckModule::confidenceOf(ring(k.stepA), ring(k.stepB), k.fermi)) << k.stepA;
  }
  // Spreads of 1 stay within float, so this takes the ordinary path.
  EXPECT_EQ(0.5f, vfr_LiveCheckModule::confidenceOf(ring(1.0f), ring(1.0f), 500.0f));
}

TEST_F(LiveCheckModuleTest, RefusalsLeaveTheCountAlone) {
  vfr_LiveCheckModule m = lcModule();
  lcFrame(m, 7);
  ASSERT_EQ(1, m.frameCount());
  auto failing = [&](const char* whatA, const std::function<void(vfr_LiveCheckModule&, epi_CommonDCR&)>& setA) {
    // A copy takes the settings but not the running count, so the probe starts at 0 and needs its
    // own good frame. Starting from 1 lets the final check catch a count that was cleared as well
    // as one that advanced.
    vfr_LiveCheckModule probe(m);
    probe.in(lcCarrier(7));  // one good frame: count 1
    epi_CommonDCR dcr = lcCarrier(7);
    setA(probe, dcr);
    const std::string error = fa_test::errorOf([&] { probe.in(dcr); });
    EXPECT_TRUE(fa_test::contains(error, whatA)) << whatA << "\n" << error;
    EXPECT_EQ(1, probe.frameCount()) << whatA;
  };
  failing("epi_MAIN_BYTE_IMAGE holds no byte image",
          [](vfr_LiveCheckModule&, epi_CommonDCR& dA) { dA.set(epi_MAIN_BYTE_IMAGE) = ebs_ObjectPtr(); });
  // An object of the wrong class in the slot, here an image, is reported like a missing graph.
  failing("epi_MAIN_SPATIAL_GRAPH holds no spatial graph",
          [](vfr_LiveCheckModule&, epi_CommonDCR& dA) { dA.set(epi_MAIN_SPATIAL_GRAPH) = lcNoise(1); });
  failing("ref graph of class 'NULL' is not a egp_SpatialGraph",
          [](vfr_LiveCheckModule& mA, epi_CommonDCR&) { mA.refGraphE = ebs_ObjectRef(); });
  failing("analyzer of class 'vfs_SubVecMap' is not a ebs_ObjectSet",
          [](vfr_LiveCheckModule& mA, epi_CommonDCR&) { mA.analyzerRefE.assign(vfs_SubVecMap()); });
  // Both maps are looked up before either ring is written or the count advances, so a set lacking
  // only its second member still leaves the count at 1.
  failing("id '1' is not contained", [](vfr_LiveCheckModule& mA, epi_CommonDCR&) {
    ebs_ObjectSet set;
    set.add(0, vfs_SubVecMap());
    mA.analyzerRefE.assign(set);
  });
  failing("analyzer member 0 of class 'ebs_IntArr' is not a ets_VectorMap",
          [](vfr_LiveCheckModule& mA, epi_CommonDCR&) {
            ebs_ObjectSet set;
            set.add(0, ebs_IntArr());
            set.add(1, vfs_SubVecMap());
            mA.analyzerRefE.assign(set);
          });
  // The size is checked before the rings are compared with it; otherwise the changed size would
  // resize them and set the count to 0.
  failing("buf size 1 is outside 2 .. 65536", [](vfr_LiveCheckModule& mA, epi_CommonDCR&) { mA.bufSizeE = 1; });
  failing("buf size -7 is outside 2 .. 65536", [](vfr_LiveCheckModule& mA, epi_CommonDCR&) { mA.bufSizeE = -7; });
  failing("buf size 70000 is outside 2 .. 65536",
          [](vfr_LiveCheckModule& mA, epi_CommonDCR&) { mA.bufSizeE = 70000; });
  failing("work width 5000 is outside 1 .. 4096", [](vfr_LiveCheckModule& mA, epi_CommonDCR&) { mA.workWidthE = 5000; });
  failing("work width 0 is outside 1 .. 4096", [](vfr_LiveCheckModule& mA, epi_CommonDCR&) { mA.workWidthE = 0; });
}

}  // namespace
