// The bit image relators: the landmark-placed grid (a cue against itself
// moves every patch by nothing, so one region scores (n - 2) / n), the grid's
// refusals and empty cases; the rigid block grid (its fit checks, the first
// match of an empty search, symmetric mode, the older stored version); and
// the displacement-grid score's regions. numpy checks the score and the
// block match (crosscheck_test.py).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrelator.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrigid32relator.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"

namespace {

using vfh_test::errorOf;
using vfh_test::formOf;

class BitImgRelators : public vfh_test::BinaryFaceCueTest {};

// A 160 x 120 binarised random image whose stored graph has four corner-ish
// nodes; the relator's reference holds the same four and a 4 x 3 grid of
// nodes flagged with bit 12.
vfh_BitImgCue gridCue(uint32 seedA) {
  std::mt19937 rng(seedA);
  vfh_BitImgCue cue;
  cue.binarize(vfh_test::randomImage(rng, 160, 120), 2);
  egp_SpatialGraph graph;
  vfh_test::addNode(graph, 0, 20, 20);
  vfh_test::addNode(graph, 1, 140, 20);
  vfh_test::addNode(graph, 2, 20, 100);
  vfh_test::addNode(graph, 3, 140, 100);
  cue.refGraphE.assign(graph);
  return cue;
}

vfh_BitImgRelator gridRelator(int32 patchWidthA) {
  egp_SpatialGraph reference;
  vfh_test::addNode(reference, 0, 20, 20);
  vfh_test::addNode(reference, 1, 140, 20);
  vfh_test::addNode(reference, 2, 20, 100);
  vfh_test::addNode(reference, 3, 140, 100);
  for (int32 r = 0; r < 3; ++r) {
    for (int32 c = 0; c < 4; ++c) {
      vfh_test::addNode(reference, 100 + r * 4 + c, 50.0f + 20.0f * c, 45.0f + 15.0f * r);
      reference.node(reference.numberOfNodes() - 1).groupBF.word = 1u << 12;
    }
  }
  vfh_BitImgRelator relator;
  relator.refGraphE.assign(reference);
  relator.patchWidthE = patchWidthA;
  relator.searchWidthE = 16;
  relator.colsE = 4;
  relator.maxDevE = 1;
  return relator;
}

TEST_F(BitImgRelators, LandmarkGridAgainstItself) {
  const vfh_BitImgCue cue = gridCue(1);
  for (int32 patchWidth : {16, 32}) {
    const vfh_BitImgRelator relator = gridRelator(patchWidth);
    EXPECT_FLOAT_EQ(10.0f / 12.0f, relator.sim(cue, cue)) << patchWidth;
    vfh_BitImgRelator strict = relator;
    strict.maxDevE = 0;  // nothing joins
    EXPECT_EQ(0.0f, strict.sim(cue, cue));
  }
  // Two unrelated images: the matches scatter.
  EXPECT_LT(gridRelator(32).sim(cue, gridCue(2)), 10.0f / 12.0f);
  const std::string sig = "float vfh_BitImgRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const";
  vfh_BitImgRelator odd = gridRelator(24);
  vfh_BitImgRelator mismatch = gridRelator(32);
  mismatch.colsE = 5;
  vfh_BitImgRelator noCols = gridRelator(32);
  noCols.colsE = 0;
  vfh_BitImgRelator noNodes = gridRelator(32);
  noNodes.patchBitE = 3;
  const vfh_TwinCue other;
  const struct {
    const vfh_BitImgRelator* relator;
    const evc_Cue* first;
    std::string error;
    float result;
  } cases[] = {
      {&odd, &other, sig + ": cues must be vfh_BitImgCue", 0},
      {&odd, &cue, sig + ":\npatch width 24 is not supported", 0},
      {&mismatch, &cue, sig + ":\ncols, rows mismatch", 0},
      {&noCols, &cue, "(no error)", 0.0f},
      {&noNodes, &cue, "(no error)", 0.0f},
  };
  for (const auto& c : cases) {
    float result = -1.0f;
    EXPECT_EQ(c.error, errorOf([&] { result = c.relator->sim(*c.first, cue); }));
    if (c.error == "(no error)") {
      EXPECT_EQ(c.result, result);
    }
  }
  // A reference that holds another class is read as it stands; sim fails in
  // the graph assignment with that class's conversion error.
  vfh_BitImgRelator foreign = gridRelator(32);
  foreign.refGraphE.assign(vfh_TwinCue());
  vfh_BitImgRelator back;
  back.readFromString(formOf(foreign).c_str());
  EXPECT_EQ(formOf(foreign), formOf(back));
  // A patch bit no shift can take is read as it stands too; sim refuses it.
  vfh_BitImgRelator wideBit = gridRelator(32);
  wideBit.patchBitE = 32;
  vfh_BitImgRelator wideBack;
  wideBack.readFromString(formOf(wideBit).c_str());
  EXPECT_EQ(32, wideBack.patchBitE);
  EXPECT_EQ(sig + ":\npatch bit 32 is not in -1 .. 31", errorOf([&] { wideBack.sim(cue, cue); }));
  EXPECT_EQ("ebs_Object& egp_RawGraph::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vfh_TwinCue&' into 'egp_RawGraph&'",
            errorOf([&] { back.sim(cue, cue); }));
  vfh_BitImgRelator none = gridRelator(32);
  none.refGraphE.release();
  EXPECT_EQ(sig + ":\nref graph holds nothing, no egp_SpatialGraph", errorOf([&] { none.sim(cue, cue); }));
}

TEST_F(BitImgRelators, GridScoreRegions) {
  // A 3 x 4 grid: each row moves alike, the rows far apart.
  ets_Int2DVecArr disp;
  disp.size(12);
  for (int32 i = 0; i < 12; ++i) disp[i] = ets_Int2DVec(0, 10 * (i / 4));
  ebs_IntArr labels;
  EXPECT_FLOAT_EQ(3.0f * 2.0f / 12.0f, vfh_dispGridScore(disp, 3, 4, 2, labels));
  // One cell joins two regions: rows 0 and 1 become one of 8, plus 2 of row 2.
  disp[4] = ets_Int2DVec(0, 0);
  disp[5] = ets_Int2DVec(0, 0);
  disp[6] = ets_Int2DVec(0, 0);
  disp[7] = ets_Int2DVec(0, 0);
  EXPECT_FLOAT_EQ((6.0f + 2.0f) / 12.0f, vfh_dispGridScore(disp, 3, 4, 2, labels));
  EXPECT_EQ(0.0f, vfh_dispGridScore(disp, 0, 4, 2, labels));
  EXPECT_EQ(0.0f, vfh_dispGridScore(disp, 3, -1, 2, labels));
  EXPECT_NE("(no error)", errorOf([&] { vfh_dispGridScore(disp, 4, 4, 2, labels); }));
  // A large max dev squares in 64-bit: everything joins.
  EXPECT_FLOAT_EQ(10.0f / 12.0f, vfh_dispGridScore(disp, 3, 4, 65536, labels));
}

vfh_BitImgCue blank(int32 widthA, int32 heightA) {
  eim_ByteImage image;
  image.size(widthA, heightA);
  image.fill(0);
  vfh_BitImgCue cue;
  cue.binarize(image, 0);
  return cue;
}

TEST_F(BitImgRelators, RigidGridFitAndMatches) {
  const vfh_BitImgCue wide = blank(256, 192);  // 8 words, 192 rows
  const vfh_BitImgCue low = blank(256, 191);
  const std::string one =
      "float vfh_BitImgRigid32Relator::sim( const vfh_BitImgCue& cue1A, const vfh_BitImgCue& cue2A ) const: ";
  const struct {
    int32 xb, yb, cols, rows;
    const vfh_BitImgCue* cue;
    std::string error;
  } cases[] = {
      {1, 1, 6, 4, &wide, "(no error)"},
      {1, 1, 7, 4, &wide, one + "grid does not fit into image: xb = 1, cols = 7, width = 8"},
      {0, 1, 1, 1, &wide, one + "grid does not fit into image: xb = 0, cols = 1, width = 8"},
      {1, 1, 6, 4, &low, one + "grid does not fit into image: yb = 1, rows = 4, height = 191"},
      {1, 1, 0, 4, &wide, "(no error)"},
  };
  for (const auto& c : cases) {
    vfh_BitImgRigid32Relator relator;
    relator.xbE = c.xb;
    relator.ybE = c.yb;
    relator.colsE = c.cols;
    relator.rowsE = c.rows;
    relator.maxDevE = 1;
    EXPECT_EQ(c.error, errorOf([&] { relator.sim(*c.cue, *c.cue); })) << c.error;
  }
  const std::string sig = "float vfh_BitImgRigid32Relator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) const: ";
  vfh_BitImgRigid32Relator relator;
  EXPECT_EQ(sig + "cues must be vfh_BitImgCue", errorOf([&] { relator.sim(wide, vfh_TwinCue()); }));
  EXPECT_EQ(one + "cues have different size", errorOf([&] { relator.sim(wide, blank(192, 256)); }));
  // An all-zero search area matches first at the far upper left.
  const uint32* words = reinterpret_cast<const uint32*>(wide.imageE.data);
  int32 dx = 0;
  int32 dy = 0;
  EXPECT_EQ(0u, vfh_BitImgRigid32Relator::matchBlock(1, 1, words, words, 8, dx, dy));
  EXPECT_EQ(-32, dx);
  EXPECT_EQ(-32, dy);
}

TEST_F(BitImgRelators, RigidGridScoresEachBlocksOwnShift) {
  // Two random bit images of 8 words x 160 rows; the second holds each
  // block of the first's 4 x 2 grid (from word column 1, row 1) moved by
  // (0, 0), except the last three of the lower row, moved by (8, 3). With
  // max dev 2 the grid splits into regions of 5 and 3 blocks: (3 + 1) / 8.
  // Taking the rows for the columns reads 5 and 2 (3 / 8), comparing the
  // first image with itself one region of 8 (6 / 8).
  const int32 w = 8, h = 160;
  std::mt19937 rng(3);
  auto randomBits = [&] {
    vfh_BitImgCue cue;
    cue.imageE.size(w, h);
    for (int32 i = 0; i < w * h; ++i) cue.imageE.data[i] = static_cast<int32>(rng());
    return cue;
  };
  const vfh_BitImgCue first = randomBits();
  vfh_BitImgCue second = randomBits();
  auto bit = [&](const vfh_BitImgCue& cueA, int32 xA, int32 yA) {
    return (static_cast<uint32>(cueA.imageE.data[yA * w + (xA >> 5)]) >> (xA & 31)) & 1u;
  };
  for (int32 r = 0; r < 2; ++r) {
    for (int32 c = 0; c < 4; ++c) {
      const bool moved = r == 1 && c > 0;
      const int32 sx = moved ? 8 : 0, sy = moved ? 3 : 0;
      for (int32 y = 32 * (1 + r); y < 32 * (2 + r); ++y) {
        for (int32 x = 32 * (1 + c); x < 32 * (2 + c); ++x) {
          int32& word = second.imageE.data[(y + sy) * w + ((x + sx) >> 5)];
          const uint32 mask = 1u << ((x + sx) & 31);
          word = static_cast<int32>((static_cast<uint32>(word) & ~mask) | (bit(first, x, y) ? mask : 0u));
        }
      }
    }
  }
  const uint32* words1 = reinterpret_cast<const uint32*>(first.imageE.data);
  const uint32* words2 = reinterpret_cast<const uint32*>(second.imageE.data);
  int32 dx = 0, dy = 0;
  EXPECT_EQ(0u, vfh_BitImgRigid32Relator::matchBlock(2, 2, words1, words2, w, dx, dy));
  EXPECT_EQ(8, dx);
  EXPECT_EQ(3, dy);
  vfh_BitImgRigid32Relator relator;
  relator.xbE = 1;
  relator.ybE = 1;
  relator.colsE = 4;
  relator.rowsE = 2;
  relator.maxDevE = 2;
  EXPECT_EQ(0.5f, relator.sim(first, second));
  EXPECT_EQ(0.75f, relator.sim(first, first));
}

TEST_F(BitImgRelators, RigidSymmetricAndOlderVersion) {
  std::mt19937 rng(7);
  vfh_BitImgCue a;
  a.binarize(vfh_test::randomImage(rng, 192, 160), 1);
  vfh_BitImgCue b;
  b.binarize(vfh_test::randomImage(rng, 192, 160), 1);
  vfh_BitImgRigid32Relator relator;
  relator.xbE = 1;
  relator.ybE = 1;
  relator.colsE = 4;
  relator.rowsE = 3;
  relator.maxDevE = 1;
  EXPECT_FLOAT_EQ(10.0f / 12.0f, relator.sim(a, a));
  relator.maxDevE = 0;
  EXPECT_EQ(0.0f, relator.sim(a, a));
  relator.maxDevE = 3;
  relator.symmetricE = true;
  EXPECT_EQ(relator.sim(a, b), relator.sim(b, a));
  // Version 1.00 has no symmetric field: the value read into keeps its own.
  std::string text = vfh_test::formOf(relator);
  ASSERT_NE(std::string::npos, text.find("1.01\n")) << text;
  text.replace(text.find("1.01\n"), 5, "1.00\n");
  text.erase(text.find("symmetric"));
  vfh_BitImgRigid32Relator read;
  read.symmetricE = true;
  relator.symmetricE = false;
  esm_InMemStream in(text.data(), static_cast<int64>(text.size()), esm_IO_ASCII);
  EXPECT_EQ("(no error)", errorOf([&] { read.read(in); }));
  EXPECT_TRUE(read.symmetricE);
  EXPECT_EQ(4, read.colsE);
  EXPECT_EQ(3, read.maxDevE);
}

}  // namespace
