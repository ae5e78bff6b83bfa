// The rectangle feature against a brute-force reference that sums each
// rectangle pixel by pixel on the byte patch: random features with and
// without cascades on an image's table (any row width) and on the patch's
// own table; quantisation ties; turned and mirrored features on the turned
// and mirrored patch; the editing operations and the checks of read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Kernel/common/src/Basic/nearestint16.h"
#include "Kernel/common/src/PoseFeature/compactrectfeature.h"
#include "Kernel/common/src/PoseFeature/rectfeature.h"
#include "Kernel/common/src/PoseFeature/testing/pf_test_util.h"

namespace {

using vpf_test::err;
using vpf_test::errorOf;
using vpf_test::formOf;

class RectFeatureTest : public vpf_test::PoseFeatureTest {};

struct Patch {
  int32 width;
  int32 height;
  std::vector<uint8> pixels;  // row by row
  uint8 at(int32 xA, int32 yA) const { return pixels[static_cast<size_t>(yA * width + xA)]; }
};

Patch randomPatch(std::mt19937& rngA, int32 widthA, int32 heightA) {
  Patch p{widthA, heightA, std::vector<uint8>(static_cast<size_t>(widthA * heightA))};
  for (uint8& v : p.pixels) v = static_cast<uint8>(rngA() % 256);
  return p;
}

// A random feature of termsA terms (1 to 3 rectangles each, some none);
// with a cascade every other term ends a stage, the last always.
vpf_RectFeature randomFeature(std::mt19937& rngA, int32 wA, int32 hA, int32 termsA, bool cascadeA) {
  vpf_RectFeature f;
  f.setup(wA, hA, 7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int32 t = 0; t < termsA; ++t) {
    const int32 rects = static_cast<int32>(rngA() % 4);
    ebs_ShortArr idx(4 * rects);
    ebs_FloatArr wgt = vpf_test::floats(rects);
    for (int32 r = 0; r < rects; ++r) {
      int32 x1 = static_cast<int32>(rngA() % wA), y1 = static_cast<int32>(rngA() % hA);
      int32 x2 = x1 + 1 + static_cast<int32>(rngA() % (wA - x1)), y2 = y1 + 1 + static_cast<int32>(rngA() % (hA - y1));
      const int32 row = wA + 1;
      idx[4 * r] = static_cast<int16>(y1 * row + x1);
      idx[4 * r + 1] = static_cast<int16>(y1 * row + x2);
      idx[4 * r + 2] = static_cast<int16>(y2 * row + x1);
      idx[4 * r + 3] = static_cast<int16>(y2 * row + x2);
      wgt[r] = unit(rngA) / static_cast<float>((x2 - x1) * (y2 - y1)) * 3.0f;
    }
    ebs_FloatArr act = vpf_test::floats(7);
    for (int32 i = 0; i < 7; ++i) act[i] = unit(rngA);
    f.add(rects, idx, wgt, act, unit(rngA) * 2.0f);
  }
  if (cascadeA) {
    f.rejArrE.size(termsA);
    for (int32 t = 0; t < termsA; ++t) f.rejArrE[t] = (t % 2 == 1 || t == termsA - 1) ? unit(rngA) * 0.5f - 0.6f : -1e30f;
  }
  return f;
}

float pixelSum(const Patch& pA, int32 rowA, const int16* idxA) {
  const int32 x1 = idxA[0] % rowA, y1 = idxA[0] / rowA, x2 = idxA[3] % rowA, y2 = idxA[3] / rowA;
  uint32 s = 0;
  for (int32 y = y1; y < y2; ++y)
    for (int32 x = x1; x < x2; ++x) s += pA.at(x, y);
  return static_cast<float>(s);
}

// The feature's rule written out term by term: stagesA picks the image
// table's stage cascade (margins averaged over stages, weighted sum scaled
// once) over the patch table's term cascade.
float reference(const vpf_RectFeature& fA, const Patch& pA, float invDevA, bool stagesA) {
  const int32 terms = fA.size();
  if (terms == 0) return 0.0f;
  const bool cascade = fA.rejArrE.size() > 0;
  float total = 0.0f, margin = 0.0f;
  int32 stage = 0, r = 0;
  for (int32 t = 0; t < terms; ++t) {
    float s = 0.0f;
    for (int32 n = 0; n < fA.cntArrE[t]; ++n, ++r) {
      const float sum = pixelSum(pA, fA.patchWidthE + 1, fA.idxArrE.data + 4 * r);
      s += (cascade && stagesA) ? fA.wgtArrE[r] * sum : (fA.wgtArrE[r] * invDevA) * sum;
    }
    if (cascade && stagesA) s *= invDevA;
    int32 q = ebs_nearestInt16(s - fA.thrArrE[t]);
    q = std::max(0, std::min(q, fA.tblSizeE - 1));
    total += fA.actArrE[t * fA.tblSizeE + q];
    if (!cascade) continue;
    if (!stagesA) {
      if (!(total >= fA.rejArrE[t])) return static_cast<float>(-1.0 / (t + 1));
    } else if (static_cast<double>(fA.rejArrE[t]) > -1e20) {
      if (!(total >= fA.rejArrE[t])) return static_cast<float>(-1.0 / (stage + 1));
      margin += total - fA.rejArrE[t];
      ++stage;
    }
  }
  if (!cascade) return total;
  return stagesA ? margin / static_cast<float>(stage) : (total - fA.rejArrE[terms - 1]) / static_cast<float>(terms);
}

// The patch placed at (xA, yA) of a larger image; its table's row width is
// the image width + 1.
std::vector<uint32> imageTable(const Patch& pA, int32 imageWidthA, int32 xA, int32 yA, std::mt19937& rngA,
                               int32& rowA) {
  const int32 ih = pA.height + yA + 2;
  std::vector<uint8> image(static_cast<size_t>(imageWidthA * ih));
  for (uint8& v : image) v = static_cast<uint8>(rngA() % 256);
  for (int32 y = 0; y < pA.height; ++y)
    for (int32 x = 0; x < pA.width; ++x) image[static_cast<size_t>((y + yA) * imageWidthA + x + xA)] = pA.at(x, y);
  std::vector<uint32> table(static_cast<size_t>((imageWidthA + 1) * (ih + 1)));
  vpf_integralPatch(image.data(), imageWidthA, imageWidthA, ih, table.data());
  rowA = imageWidthA + 1;
  return table;
}

TEST_F(RectFeatureTest, EvaluationsAgreeWithThePixelSums) {
  std::mt19937 rng(31);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const int32 w = 3 + static_cast<int32>(rng() % 10), h = 3 + static_cast<int32>(rng() % 10);
    const bool cascade = trial % 2 == 1;
    vpf_RectFeature f = randomFeature(rng, w, h, 1 + static_cast<int32>(rng() % 6), cascade);
    Patch p = randomPatch(rng, w, h);
    const float invDev = 0.01f + static_cast<float>(rng() % 100) / 1000.0f;
    EXPECT_EQ(reference(f, p, invDev, false), f.activity(p.pixels.data(), w, 0.0f, invDev));
    // One object through three row widths and back: the offsets follow.
    for (int32 imageWidth : {w + 7, w + 2, w + 7}) {
      int32 row = 0;
      std::vector<uint32> table = imageTable(p, imageWidth, 2, 1, rng, row);
      EXPECT_EQ(reference(f, p, invDev, true), f.activity(table.data() + row + 2, row, invDev));
    }
  }
}

TEST_F(RectFeatureTest, QuantisationRoundsHalvesToEvenAndClamps) {
  // Terms without rectangles read index round(-thr) of a table 0, 1, ..., 6.
  const struct {
    float difference;
    float activity;
  } kCases[] = {{-3.7f, 0.0f}, {2.5f, 2.0f}, {3.5f, 4.0f}, {0.49f, 0.0f}, {6.5f, 6.0f}, {1e9f, 6.0f}, {-1e9f, 0.0f}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.difference);
    vpf_RectFeature f;
    f.setup(2, 2, 7);
    ebs_FloatArr act = vpf_test::floats(7);
    for (int32 i = 0; i < 7; ++i) act[i] = static_cast<float>(i);
    f.add(0, ebs_ShortArr(), ebs_FloatArr(), act, -c.difference);
    uint32 table[9] = {};
    EXPECT_EQ(c.activity, f.activity(table, 3, 1.0f));
    EXPECT_EQ(c.activity, f.activity(table, 1.0f));
  }
}

TEST_F(RectFeatureTest, CascadeRejectsByStageOrByTerm) {
  // Four empty terms adding 1 each; stages end at terms 1 and 3.
  vpf_RectFeature f;
  f.setup(1, 1, 1);
  ebs_FloatArr one = vpf_test::floats(1);
  one[0] = 1.0f;
  for (int32 t = 0; t < 4; ++t) f.add(0, ebs_ShortArr(), ebs_FloatArr(), one, 0.0f);
  uint32 table[4] = {};
  const struct {
    float rej[4];
    float stages;
    float terms;
  } kCases[] = {
      {{-1e30f, 1.5f, -1e30f, 3.0f}, (0.5f + 1.0f) / 2.0f, (4.0f - 3.0f) / 4.0f},
      {{-1e30f, 2.5f, -1e30f, 3.0f}, -1.0f, -0.5f},
      {{0.0f, 1.5f, -1e30f, 4.5f}, -1.0f / 3.0f, -0.25f},
  };
  for (const auto& c : kCases) {
    f.rejArrE.size(4);
    for (int32 t = 0; t < 4; ++t) f.rejArrE[t] = c.rej[t];
    // Read afresh: the stages are built for each set of rejection values.
    vpf_RectFeature g;
    vpf_test::readFrom(g, formOf(f));
    EXPECT_EQ(c.stages, g.activity(table, 2, 1.0f));
    EXPECT_EQ(c.terms, g.activity(table, 1.0f));
  }
  // Without any stage end the stored form is refused. Held in memory (as
  // removing the one stage-ending term, or cutting the terms before it,
  // leaves it) the image-table evaluation has no stage to average: 0, as
  // its compact form scores, not 0 / 0.
  // The writer refuses such rejections before it writes anything (it wrote
  // a feature no read gave back); the stored form is the written one with
  // them put in.
  std::string noStageEnd = formOf(f);
  const std::string stageEnds = formOf(f.rejArrE);
  for (int32 t = 0; t < 4; ++t) f.rejArrE[t] = -1e30f;
  ASSERT_NE(std::string::npos, noStageEnd.find(stageEnds));
  noStageEnd.replace(noStageEnd.find(stageEnds), stageEnds.size(), formOf(f.rejArrE));
  vpf_RectFeature g;
  EXPECT_NE(std::string::npos, errorOf([&] { vpf_test::readFrom(g, noStageEnd); }).find("rej arr ends no stage"));
  EXPECT_EQ(0, g.size());
  esm_OutMemStream out(esm_IO_ASCII);
  EXPECT_EQ(err("esm_OutStream& vpf_RectFeature::write( esm_OutStream& outA ) const:\nrej arr ends no stage"),
            errorOf([&] { f.write(out); }));
  EXPECT_EQ(0, out.size());
  f.rejArrE[3] = 3.0f;
  vpf_RectFeature cut;
  cut.subFeature(f, 3);
  vpf_RectFeature removed(f);
  removed.remove(3);
  for (const vpf_RectFeature* noStage : {&cut, &removed}) {
    EXPECT_EQ(0.0f, noStage->activity(table, 2, 1.0f));
    vpf_CompactRectFeature compact;
    compact = *noStage;
    EXPECT_EQ(0.0f, compact.activity(table, 2, 1.0f));
  }
}

// Table values near the float range: where the rating is in range, float
// sums that ran past it to inf are not the rating; one beyond it stays inf.
TEST_F(RectFeatureTest, SumsNearTheFloatRangeRateInRange) {
  const float big = 3e38f;
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::vector<float> acts, rej;
    float onImageTable, onPatchTable;
  } kCases[] = {
      {{big, big, -big}, {}, big, big},
      // Term by term: (big - -big) / 2; by stage: big - 5.
      {{big, 0.0f}, {5.0f, -big}, big, big},
      // Two stages of margin big each, averaged.
      {{big, 0.0f}, {0.0f, 0.0f}, big, big / 2.0f},
      {{big, big}, {}, inf, inf},
  };
  uint32 table[4] = {};
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    vpf_RectFeature f;
    f.setup(1, 1, 1);
    for (float act : c.acts) {
      ebs_FloatArr one = vpf_test::floats(1);
      one[0] = act;
      f.add(0, ebs_ShortArr(), ebs_FloatArr(), one, 0.0f);
    }
    f.rejArrE.size(static_cast<int32>(c.rej.size()));
    for (size_t t = 0; t < c.rej.size(); ++t) f.rejArrE[static_cast<int32>(t)] = c.rej[t];
    EXPECT_EQ(c.onImageTable, f.activity(table, 2, 1.0f));
    EXPECT_EQ(c.onPatchTable, f.activity(table, 1.0f));
  }
}

// A feature without terms keeps any stored size; turned or mirrored at the
// end of int32 it keeps them (swapped by a turn). Each in a child: the row
// widths overflowed int32, which the sanitizers end the process on.
TEST_F(RectFeatureTest, TermlessFeatureTurnsAtTheEndsOfItsSizes) {
  auto turned = [](void (vpf_RectFeature::*opA)(), bool swapsA) {
    return [opA, swapsA] {
      vpf_RectFeature f;
      f.setup(INT32_MAX, INT32_MAX - 1, 1);
      (f.*opA)();
      const int32 w = swapsA ? INT32_MAX - 1 : INT32_MAX;
      return f.patchWidth() == w && f.patchHeight() == (swapsA ? INT32_MAX : INT32_MAX - 1);
    };
  };
  fa_test::expectEachHoldsInChild({{"mirrorX", turned(&vpf_RectFeature::mirrorX, false)},
                                   {"mirrorY", turned(&vpf_RectFeature::mirrorY, false)},
                                   {"rotateLeft90", turned(&vpf_RectFeature::rotateLeft90, true)},
                                   {"rotateRight90", turned(&vpf_RectFeature::rotateRight90, true)}});
}

// The byte patch turned or mirrored as the feature's operations turn it.
Patch transformed(const Patch& pA, int opA) {
  const bool swap = opA >= 2;
  Patch out{swap ? pA.height : pA.width, swap ? pA.width : pA.height, pA.pixels};
  for (int32 y = 0; y < pA.height; ++y) {
    for (int32 x = 0; x < pA.width; ++x) {
      int32 nx = x, ny = y;
      if (opA == 0) nx = pA.width - 1 - x;                // mirrorX
      if (opA == 1) ny = pA.height - 1 - y;               // mirrorY
      if (opA == 2) nx = y, ny = pA.width - 1 - x;        // rotateLeft90
      if (opA == 3) nx = pA.height - 1 - y, ny = x;       // rotateRight90
      out.pixels[static_cast<size_t>(ny * out.width + nx)] = pA.at(x, y);
    }
  }
  return out;
}

TEST_F(RectFeatureTest, TurnedFeatureOnTurnedPatchKeepsItsActivity) {
  std::mt19937 rng(77);
  for (int trial = 0; trial < 24; ++trial) {
    const int op = trial % 4;
    SCOPED_TRACE(trial);
    vpf_RectFeature f = randomFeature(rng, 24, 20, 5, trial % 8 >= 4);
    Patch p = randomPatch(rng, 24, 20);
    vpf_RectFeature g(f);
    if (op == 0) g.mirrorX();
    if (op == 1) g.mirrorY();
    if (op == 2) g.rotateLeft90();
    if (op == 3) g.rotateRight90();
    Patch q = transformed(p, op);
    ASSERT_EQ(q.width, g.patchWidth());
    EXPECT_EQ(f.activity(p.pixels.data(), p.width, 0.0f, 0.05f), g.activity(q.pixels.data(), q.width, 0.0f, 0.05f));
    // Undone, the indices are the original ones.
    if (op == 0) g.mirrorX();
    if (op == 1) g.mirrorY();
    if (op == 2) g.rotateRight90();
    if (op == 3) {
      for (int i = 0; i < 3; ++i) g.rotateRight90();
    }
    EXPECT_EQ(formOf(f), formOf(g));
  }
}

TEST_F(RectFeatureTest, EditingKeepsTermsAndRejectionsInStep) {
  std::mt19937 rng(5);
  vpf_RectFeature f = randomFeature(rng, 6, 5, 4, true);
  const std::string before = formOf(f);
  const char* add =
      "void vpf_RectFeature::add( int32 rectsA, ebs_ShortArr idxArrA, ebs_FloatArr wgtArrA, ebs_FloatArr actArrA ):\n";
  EXPECT_EQ(err(std::string(add) + "idxArrA has wrong size"),
            errorOf([&] { f.add(1, ebs_ShortArr(3), vpf_test::floats(1), vpf_test::floats(7), 0.0f); }));
  EXPECT_EQ(err(std::string(add) + "wgtArrA has wrong size"),
            errorOf([&] { f.add(1, ebs_ShortArr(4), vpf_test::floats(2), vpf_test::floats(7), 0.0f); }));
  EXPECT_EQ(err(std::string(add) + "actArrA has wrong size"),
            errorOf([&] { f.add(0, ebs_ShortArr(), ebs_FloatArr(), vpf_test::floats(6), 0.0f); }));
  EXPECT_EQ(err(std::string(add) + "the feature has a cascade"),
            errorOf([&] { f.add(0, ebs_ShortArr(), ebs_FloatArr(), vpf_test::floats(7), 0.0f); }));
  EXPECT_EQ(before, formOf(f));

  // Removing a term drops its rejection value; the rest is the other terms.
  vpf_RectFeature g(f);
  g.remove(1);
  vpf_RectFeature first, rest;
  first.singleFeature(f, 0);
  rest.subFeature(f, 4);
  rest.remove(0);
  rest.remove(0);
  EXPECT_EQ(3, g.size());
  EXPECT_EQ(3, g.rejArrE.size());
  EXPECT_EQ(f.rejArrE[0], g.rejArrE[0]);
  EXPECT_EQ(f.rejArrE[2], g.rejArrE[1]);
  EXPECT_EQ(g.idxArrE.size(), first.idxArrE.size() + rest.idxArrE.size());
  EXPECT_EQ(err("void vpf_RectFeature::remove( int32 indexA ):\nindexA is out of range"), errorOf([&] { g.remove(3); }));

  vpf_RectFeature none;
  none.subFeature(f, 0);
  EXPECT_EQ(0, none.size());
  EXPECT_EQ(6, none.patchWidth());
  const std::string sub = "void vpf_RectFeature::subFeature( const vpf_RectFeature& featueA, int32 sizeA ):\n";
  const std::string single = "void vpf_RectFeature::singleFeature( const vpf_RectFeature& featueA, int32 indexA ):\n";
  EXPECT_EQ(err(sub + "sizeA > featueA.size()"), errorOf([&] { none.subFeature(f, 5); }));
  EXPECT_EQ(err(sub + "sizeA < 0"), errorOf([&] { none.subFeature(f, -1); }));
  EXPECT_EQ(err(single + "indexA > featueA.size()"), errorOf([&] { none.singleFeature(f, 5); }));
  EXPECT_EQ(err(single + "indexA is out of range"), errorOf([&] { none.singleFeature(f, 4); }));
  EXPECT_EQ(err(single + "indexA is out of range"), errorOf([&] { none.singleFeature(f, -1); }));
  // A feature without terms takes any sizes, writes them and reads them
  // back (its compact form too); the terms it is then given must fit.
  const struct {
    int32 w, h, tbl;
  } kSizes[] = {{200, 200, 5}, {-1, 3, 5}, {4, 4, -1}};
  for (const auto& c : kSizes) {
    SCOPED_TRACE(c.w);
    vpf_RectFeature empty;
    empty.setup(c.w, c.h, c.tbl);
    EXPECT_EQ(c.w, empty.patchWidth());
    EXPECT_EQ(c.tbl, empty.tblSizeE);
    vpf_RectFeature back;
    vpf_test::readFrom(back, formOf(empty));
    EXPECT_EQ(formOf(empty), formOf(back));
    vpf_CompactRectFeature compact;
    compact = empty;
    vpf_CompactRectFeature compactBack;
    vpf_test::readFrom(compactBack, formOf(compact));
    EXPECT_EQ(formOf(compact), formOf(compactBack));
    EXPECT_EQ(0.0f, empty.activity(static_cast<const uint8*>(nullptr), 0, 0.0f, 1.0f));
  }
  vpf_RectFeature wide;
  wide.setup(200, 200, 1);
  EXPECT_EQ(err(std::string(add) + "patch size out of range"),
            errorOf([&] { wide.add(0, ebs_ShortArr(), ebs_FloatArr(), vpf_test::floats(1), 0.0f); }));
  EXPECT_EQ(0, wide.size());
  // Corners the patch table does not hold would be read past the window.
  vpf_RectFeature small;
  small.setup(2, 1, 1);
  ebs_ShortArr outside(4);
  outside[0] = 0, outside[1] = 2, outside[2] = 3, outside[3] = 6;
  EXPECT_EQ(err(std::string(add) + "corner index outside the patch table"),
            errorOf([&] { small.add(1, outside, vpf_test::floats(1), vpf_test::floats(1), 0.0f); }));
  outside[0] = 2, outside[1] = 0, outside[2] = 5, outside[3] = 3;
  EXPECT_EQ(err(std::string(add) + "corner indices not in corner order"),
            errorOf([&] { small.add(1, outside, vpf_test::floats(1), vpf_test::floats(1), 0.0f); }));
  EXPECT_EQ(0, small.size());
  // Sizes that would strand the terms' corners outside the table.
  EXPECT_NE(std::string::npos, errorOf([&] { f.setup(2, 2, 7); }).find("corner index outside"));
  EXPECT_NE(std::string::npos, errorOf([&] { f.setup(6, 5, 8); }).find("act arr"));
  EXPECT_EQ(before, formOf(f));
}

TEST_F(RectFeatureTest, StoredFormsAndTheirChecks) {
  vpf_RectFeature f;
  f.setup(2, 1, 1);
  ebs_ShortArr idx(4);
  idx[0] = 0, idx[1] = 2, idx[2] = 3, idx[3] = 5;
  ebs_FloatArr one = vpf_test::floats(1);
  one[0] = 0.5f;
  f.add(1, idx, one, one, 0.25f);
  f.prpTrnFprE = 0.125f;
  const std::string text = formOf(f);
  EXPECT_EQ(0u, text.find("vpf_RectFeature 1.01\npatch width =  2\npatch height = 1\ntbl size =     1\nidx arr =      "));
  EXPECT_NE(std::string::npos, text.find("\nprp trn fpr = 0.125\nprp trn fnr = 0\n"));

  // Version 1.00 had no rates: those of the object stay.
  std::string old = text.substr(0, text.find("prp trn fpr"));
  old.replace(old.find("1.01"), 4, "1.00");
  vpf_RectFeature back;
  back.prpTstFnrE = 0.75f;
  vpf_test::readFrom(back, old);
  EXPECT_EQ(0.75f, back.prpTstFnrE);
  EXPECT_EQ(1, back.size());
  std::string newer = text;
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE(std::string::npos, errorOf([&] { vpf_test::readFrom(back, newer); }).find("newer"));

  // Stored counts, sizes and indices that do not fit the patch are refused
  // and the feature keeps what it held.
  const struct {
    const char* name;
    const char* from;
    const char* to;
  } kBroken[] = {
      {"index beyond the table", "size = 4 ( 0, 2, 3, 5 )", "size = 4 ( 0, 2, 3, 6 )"},
      {"corners out of order", "size = 4 ( 0, 2, 3, 5 )", "size = 4 ( 2, 0, 5, 3 )"},
      {"negative count", "ebs_ShortArr size = 1 ( 1 )", "ebs_ShortArr size = 1 ( -1 )"},
      {"count beyond the indices", "ebs_ShortArr size = 1 ( 1 )", "ebs_ShortArr size = 1 ( 2 )"},
      {"wide patch", "patch width =  2", "patch width =  40000"},
      {"negative patch", "patch height = 1", "patch height = -2"},
      {"no table", "tbl size =     1", "tbl size =     0"},
      {"rejections not one per term", "size = 0 (  )", "size = 2 ( 1, 2 )"},
  };
  const std::string held = formOf(back);
  for (const auto& c : kBroken) {
    SCOPED_TRACE(c.name);
    std::string broken = text;
    ASSERT_NE(std::string::npos, broken.find(c.from));
    broken.replace(broken.find(c.from), std::string(c.from).size(), c.to);
    EXPECT_NE(std::string::npos,
              errorOf([&] { vpf_test::readFrom(back, broken); }).find("esm_InStream& vpf_RectFeature::read( esm_InStream& inA ):\n"));
    EXPECT_EQ(held, formOf(back));
  }
  // The writer refuses a feature whose public tables so disagree, before
  // it writes anything.
  vpf_RectFeature negative(f);
  negative.cntArrE[0] = -1;
  esm_OutMemStream out(esm_IO_BINARY);
  EXPECT_EQ(err("esm_OutStream& vpf_RectFeature::write( esm_OutStream& outA ) const:\nnegative rectangle count"),
            errorOf([&] { negative.write(out); }));
  EXPECT_EQ(0, out.size());
  EXPECT_EQ(err("ebs_Object& vpf_RectFeature::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_FloatArr&' into 'vpf_RectFeature&'"),
            errorOf([&] { back = static_cast<const ebs_Object&>(one); }));
}

}  // namespace
