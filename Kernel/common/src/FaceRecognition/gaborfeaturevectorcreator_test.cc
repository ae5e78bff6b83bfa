// The Gabor creator: vector layouts and counts on a synthetic face, node
// selection by flag bits, jet mirroring, the refusals and the stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/object.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/FaceRecognition/gaborfeaturevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/testing/fvc_fixtures.h"
#include "Kernel/common/src/Image/histequalization.h"
#include "Kernel/common/src/Image/tonedownbckspp.h"
#include "Kernel/common/src/Tensor/intpolygon.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

// Runs the Gabor creator on a small noise image and a grid of 20 nodes and checks the vectors,
// jets, errors and text forms that come out. Most expectations come from a second route: the
// vector is compared with the jets that the same call left in the creator, and the prepared image
// with one built from the single image steps. A call of process replaces those jets, so jets()
// must be read before the creator is run again. The tests that build a creator call vfr_init
// first. This string is the prefix of the errors process raises itself; a test appends the detail
// and compares the whole text.
const std::string kGaborErr =
    "ert_Error void vfr_GaborFeatureVectorCreator::process( const eim_Image& imageA, const egp_SpatialGraph& "
    "graphA, ets_FloatVec& vecA ) const:\n";

TEST(GaborFvcTest, LayoutsAndSelection) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(64, 7u);
  egp_SpatialGraph face = vfr_testing::GridGraph(20.0f, 18.0f);
  face.translate(ets_Float3DVec(3.0f, -2.0f, 0.0f));
  vfr_GaborFeatureVectorCreator c = vfr_testing::SmallGaborCreator();
  EXPECT_EQ(24, c.kernelCount());
  // Normalising is off so that the elements can be compared bit for bit with the raw jet values.
  c.normalizeVectorE = false;
  ets_FloatVec abs, phs, cat, inter;
  c.cmplVecDataTypeE = vfr_ABS_ONLY;
  EXPECT_EQ(1.0f, c.process(image, face, abs));
  c.cmplVecDataTypeE = vfr_PHS_ONLY;
  c.process(image, face, phs);
  c.cmplVecDataTypeE = vfr_ABS_PHS_CONCAT;
  c.process(image, face, cat);
  c.cmplVecDataTypeE = vfr_ABS_PHS_INTERL;
  c.process(image, face, inter);
  // 20 nodes times 24 kernels give 480 values for one quantity; the two layouts that carry both
  // amplitude and phase hold 960.
  ASSERT_EQ(480, abs.size());
  ASSERT_EQ(480, phs.size());
  ASSERT_EQ(960, cat.size());
  ASSERT_EQ(960, inter.size());
  for (int32 i = 0; i < 480; ++i) {
    // The index runs past the 24 kernels of jet 0 on purpose: the jets lie one after another, so i
    // = 24 is the first kernel of node 1. The jets are those of the last call, the interleaved
    // one; they also match the earlier vectors because image, face and kernels did not change in
    // between.
    const ebs_AbsPhase& e = c.jets().jet(0)[i];
    EXPECT_EQ(e.abs, abs[i]);
    // The 16-bit code is read as signed, which puts the angle in -pi up to but not including pi:
    // 0x4000 gives pi / 2, 0x7fff just less than pi, and 0x8000 exactly -pi. Read as unsigned,
    // 0x8000 would become +pi and break the bounds below.
    EXPECT_EQ(static_cast<float>(static_cast<int16>(e.phase.code) * (2 * M_PI) / 65536.0), phs[i]);
    EXPECT_LT(phs[i], static_cast<float>(M_PI));
    EXPECT_GE(phs[i], static_cast<float>(-M_PI));
    EXPECT_EQ(abs[i], cat[i]);
    EXPECT_EQ(phs[i], cat[480 + i]);
    // For i = 3 the amplitude is at 6 and the phase at 7; in the concatenated layout the same pair
    // is at 3 and 483.
    EXPECT_EQ(abs[i], inter[2 * i]);
    EXPECT_EQ(phs[i], inter[2 * i + 1]);
  }

  // Filter bit 1 picks nodes 1, 4, 7, ...; a node with flag word 0 is never
  // sampled; a bit no node carries gives an empty vector.
  c.cmplVecDataTypeE = vfr_ABS_ONLY;
  c.filterBitE = 1;
  ets_FloatVec v;
  c.process(image, face, v);
  // Nodes 1 to 19 in steps of 3 are 7 nodes, so 168 values: nodes left out take no room in the
  // vector.
  EXPECT_EQ(7 * 24, v.size());
  c.filterBitE = 9;
  c.process(image, face, v);
  EXPECT_EQ(0, v.size());
  egp_SpatialGraph silent = vfr_testing::GridGraph(20.0f, 18.0f);
  silent.node(19).groupBF.word = 0;
  // The flags that count are those of the reference graph: the face handed to process is
  // unchanged, yet one node drops out. Filter bit -1 therefore means any node with some flag set,
  // here 19 of 20.
  c.refGraphE.assign(silent);
  c.filterBitE = -1;
  c.process(image, face, v);
  EXPECT_EQ(19 * 24, v.size());

  // Mirror bit 2 (nodes 2, 5, 8, ...): those jets mirrored, others as before.
  vfr_GaborFeatureVectorCreator m = vfr_testing::SmallGaborCreator();
  m.normalizeVectorE = false;
  m.mirrorBitE = 2;
  m.process(image, face, v);
  egc_APhHomCueArr plain = c.jets();
  // Puts the full grid back in place of the one with the silent node, so that jet j stands for the
  // same node in both creators.
  c.refGraphE.assign(vfr_testing::GridGraph(20.0f, 18.0f));
  c.process(image, face, v);
  // Node 0 lacks the mirror bit and must match as it is; nodes 2 and 5 carry it.
  for (int32 j : {0, 2, 5}) {
    ebs_AbsPhase jet[24];
    // vfr_mirrorJet works in place, so it gets a copy and the jets held by c stay as they were.
    // The copy is mirrored as 3 levels of 8 directions, the 24 kernels.
    for (int32 i = 0; i < 24; ++i) jet[i] = c.jets().jet(j)[i];
    if (j % 3 == 2) vfr_mirrorJet(jet, 3, 8);
    for (int32 i = 0; i < 24; ++i) {
      EXPECT_EQ(jet[i].abs, m.jets().jet(j)[i].abs) << j << " " << i;
      EXPECT_EQ(jet[i].phase.code, m.jets().jet(j)[i].phase.code) << j << " " << i;
    }
  }
}

// Background suppression and equalisation of the working image: with each
// flag the prepared image is the plain one toned down outside the polygon of
// the bent reference's truncated nodes, equalised by the histogram inside
// their truncated box, or both in that order; the creator passes its flags
// (its jets change with each).
TEST(GaborFvcTest, BackgroundSuppressionAndEqualisation) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(64, 7u);
  egp_SpatialGraph face = vfr_testing::GridGraph(20.0f, 18.0f);
  face.translate(ets_Float3DVec(3.0f, -2.0f, 0.0f));
  const vfr_GaborFeatureVectorCreator plainCreator = vfr_testing::SmallGaborCreator();
  auto prepare = [&](bool suppressA, bool equalizeA, egp_SpatialGraph& workA) {
    // The preparation takes this graph by non-const reference, so each call starts from its own
    // copy of the face.
    egp_SpatialGraph in = face;
    // This must come first: it fills workA from the reference graph, scaled for a 64-pixel working
    // image, and the preparation below then works on that graph.
    vfr_normalizeRefGraph(plainCreator.refGraphE, plainCreator.eyeDistanceE, 64, workA, "test");
    ege_RBFMap2D map;
    eim_ByteImage out;
    eim_ToneDownBckSpp suppressor;
    eim_HistEqualization equalizer;
    vfr_prepareJetFace(image, 64, suppressA, equalizeA, in, workA, map, out, suppressor, equalizer);
    return out;
  };
  egp_SpatialGraph bent;
  const eim_ByteImage plain = prepare(false, false, bent);
  ets_IntPolygon polygon;
  polygon.size(bent.numberOfNodes());
  for (int32 i = 0; i < polygon.size(); ++i) {
    // The casts cut toward zero, so a node at 20.7 gives 20. Rounding would move polygon corners
    // by a pixel and the images would no longer agree exactly. The box below is cut the same way.
    polygon[i] = ets_Int2DVec(static_cast<int32>(bent.node(i).position.x), static_cast<int32>(bent.node(i).position.y));
  }
  const ets_FloatRect box = bent.boundingBoxXY(ebs_BitField(0xffffffffu));
  const ets_IntRect rect(static_cast<int32>(box.vecMin.x), static_cast<int32>(box.vecMin.y),
                         static_cast<int32>(box.vecMax.x), static_cast<int32>(box.vecMax.y));
  // suppress changes its image in place and so needs a copy of the plain one; equalize writes to a
  // separate output.
  eim_ByteImage suppressed = plain, equalized, both;
  eim_ToneDownBckSpp().suppress(suppressed, polygon);
  eim_HistEqualization().equalize(plain, rect, equalized);
  // Starts from the suppressed image, so the histogram already counts toned-down pixels that lie
  // in the box but outside the polygon. The opposite order would count their former values.
  eim_HistEqualization().equalize(suppressed, rect, both);

  ets_FloatVec plainVec;
  plainCreator.process(image, face, plainVec);
  const struct {
    bool suppress, equalize;
    const eim_ByteImage* want;
  } cases[] = {{true, false, &suppressed}, {false, true, &equalized}, {true, true, &both}};
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.suppress << k.equalize);
    egp_SpatialGraph work;
    const eim_ByteImage got = prepare(k.suppress, k.equalize, work);
    ASSERT_EQ(64, got.width());
    // Counting gives one failure per case instead of up to 4096. The second count guards the
    // first: if a step did nothing, a preparation that ignored its flag would also match.
    int32 differing = 0, fromPlain = 0;
    for (int32 i = 0; i < 64 * 64; ++i) {
      differing += got.data[i] != k.want->data[i] ? 1 : 0;
      fromPlain += plain.data[i] != k.want->data[i] ? 1 : 0;
    }
    EXPECT_EQ(0, differing);
    EXPECT_GT(fromPlain, 100);  // the step changes the image

    // A fresh copy for each case, so that no flag carries over from the one before.
    vfr_GaborFeatureVectorCreator c = plainCreator;
    c.backgroundSuppressionE = k.suppress;
    c.histEqualizationE = k.equalize;
    ets_FloatVec v;
    c.process(image, face, v);
    ASSERT_EQ(plainVec.size(), v.size());
    int32 changed = 0;
    for (int32 i = 0; i < v.size(); ++i) changed += v[i] != plainVec[i] ? 1 : 0;
    // A flag that never reached the preparation would leave this count at 0.
    EXPECT_GT(changed, v.size() / 2);
  }
}

TEST(GaborFvcTest, MirroredDirectionOrder) {
  for (int32 d : {8, 4}) {
    ebs_AbsPhase jet[16];
    // Amplitude i and code 100 + i differ for each entry, so the result shows where an entry came
    // from and whether its phase changed.
    for (int32 i = 0; i < 2 * d; ++i) {
      jet[i].abs = static_cast<float>(i);
      jet[i].phase.code = static_cast<uint16>(100 + i);
    }
    vfr_mirrorJet(jet, 2, d);
    for (int32 level = 0; level < 2; ++level) {
      for (int32 k = 0; k < d; ++k) {
        // Direction 0 stays and the others swap ends within their level. With 8 directions, k = 1
        // takes entry 7, and k = 3 of level 1 takes 8 + 5 = 13; with 4 directions, k = 2 keeps its
        // place.
        const int32 from = level * d + (k == 0 ? 0 : d - k);
        EXPECT_EQ(static_cast<float>(from), jet[level * d + k].abs) << d << " " << k;
        const uint16 code = static_cast<uint16>(100 + from);
        // Only direction 0 has its phase negated, modulo 65536: code 100 becomes 65436. The
        // swapped directions keep their codes.
        EXPECT_EQ(k == 0 ? static_cast<uint16>(0u - code) : code, jet[level * d + k].phase.code);
      }
    }
  }
  ebs_AbsPhase half;
  half.phase.code = 0x8000;
  vfr_mirrorJet(&half, 1, 1);
  EXPECT_EQ(0x8000, half.phase.code);  // -pi stays -pi
}

// A stored creator (found by fuzzing) that mirrors jets of a compact Gabor
// family of 0 directions and a level count near 2^31: its jets hold no
// kernels, and mirroring walked every level. The creator now runs at once.
TEST(GaborFvcTest, StoredFamilyOfLevelsWithoutDirectionsMirrorsNothing) {
  vfr_init();
  static const char kStored[] =
      "\x00\x00\x22\x10\x40\x00\x68\x00\x00\x00\x00\x00\x01\x60\x01\x00\x64\x00\x00\x00\x01\x01\x02\x00\x00\x44\x00\x00"
      "\x00\x00\x00\x0f\xc9\x3f\xf3\x04\x35\x3f\xdb\x0f\xc9\x40\x00\x00\x00\x40\x00\x00\x17\x00\x00\x00\x01\x00\x00\x0e"
      "\x70\x00\x00\x65\x00\x00\x00\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x80\x3f\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x09\x00\x00\x00\x00"
      "\x00\x0f\x70\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\xa0\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00"
      "\x0f\x70\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x00\x00\xf0\x41\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f"
      "\x70\x00\x00\x02\x00\x00\x00\x04\x00\x00\x00\x00\x00\x20\x42\x00\x00\xb0\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70"
      "\x00\x00\x03\x00\x00\x00\x08\x00\x00\x00\x00\x00\xa0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00"
      "\x00\x04\x00\x00\x00\x01\x00\x00\x00\x00\x00\xf0\x41\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00"
      "\x05\x00\x00\x00\x02\x00\x00\x00\x00\x00\x20\x42\x00\x00\xf8\x41\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x06"
      "\x00\x00\x00\x04\x00\x00\x00\xfe\x00\xa0\x41\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x07\x00"
      "\x00\x00\x08\x00\x00\x00\x00\x00\xf0\x41\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x0f\x70\x00\x00\x08\x00\x00"
      "\x00\x01\x00\x00\x00\x00\x00\x20\x42\x00\x00\x20\x42\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff\x01\x00"
      "\x00\x00\x00\x00\x20\x41\x30\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x17\x00\x00\x00\x00";
  // The length comes from sizeof because the data contains zero bytes, at which strlen would stop;
  // the 1 taken off is the terminator the literal adds.
  esm_InMemStream in(kStored, static_cast<int64>(sizeof(kStored) - 1), esm_IO_DETECT);
  ebs_ObjectPtr object;
  ebs_readObject(in, object);
  ASSERT_TRUE(!object.isNull() && object->isA(vfr_classIdOf(vfr_CID_GaborFeatureVectorCreator)));
  const vfr_GaborFeatureVectorCreator& c = static_cast<const vfr_GaborFeatureVectorCreator&>(*object);
  // These three checks confirm that the stored object still reaches the case under test: no
  // directions, more than 2^30 levels and mirroring switched on. Without them the run below could
  // pass for another reason.
  EXPECT_EQ(0, c.gaborParamE.directionsE);
  EXPECT_GT(c.gaborParamE.levelsE, 1 << 30);
  EXPECT_NE(-1, c.mirrorBitE);
  ets_FloatVec v;
  EXPECT_EQ("(no error)", fa_test::errorOf([&] {
              c.process(vfr_testing::NoiseImage(64, 7u), vfr_testing::GridGraph(20.0f, 18.0f), v);
            }));
  // With 0 directions there is no entry to touch, so the null pointer must not be read, and the
  // call must return without stepping through 2147483647 levels.
  vfr_mirrorJet(nullptr, INT32_MAX, 0);
}

TEST(GaborFvcTest, Refusals) {
  vfr_init();
  const eim_ByteImage image = vfr_testing::NoiseImage(64, 7u);
  const egp_SpatialGraph face = vfr_testing::GridGraph(20.0f, 18.0f);
  // A change spoils a creator that otherwise works, and the error is the detail expected after the
  // common prefix.
  struct Case {
    std::function<void(vfr_GaborFeatureVectorCreator&)> change;
    std::string error;
  };
  const Case cases[] = {
      {[](vfr_GaborFeatureVectorCreator& c) { c.filterBitE = 32; }, "filter bit 32 is outside -1 .. 31"},
      {[](vfr_GaborFeatureVectorCreator& c) { c.mirrorBitE = -2; }, "mirror bit -2 is outside -1 .. 31"},
      {[](vfr_GaborFeatureVectorCreator& c) { c.refGraphE.release(); },
       "ref graph of class 'NULL' is not a egp_SpatialGraph"},
      {[](vfr_GaborFeatureVectorCreator& c) {
         // Both settings are needed: the refusal concerns mirroring, which depends on the level
         // and direction layout that only a compact family has.
         c.mirrorBitE = 0;
         c.gaborParamE.compactE = false;
       },
       "if cue mirroring is enabled, gabor param need to be compact"},
      // Each bound alone is kept; together they would take minutes per face.
      {[](vfr_GaborFeatureVectorCreator& c) {
         c.workWidthE = 1024;
         // 16 levels of 8 directions are the 128 kernels in the message; over 1024 x 1024 pixels
         // that makes 2^27 kernel values for one face.
         c.gaborParamE.init(16, 8, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
       },
       "1024 x 1024 working pixels through 128 Gabor kernels are too much work"},
  };
  for (const Case& k : cases) {
    vfr_GaborFeatureVectorCreator c = vfr_testing::SmallGaborCreator();
    k.change(c);
    ets_FloatVec v;
    EXPECT_EQ(kGaborErr + k.error, fa_test::errorOf([&] { c.process(image, face, v); }));
  }
  // Any eye distance is taken: 0 and negative ones give jets, one that is
  // not finite gives positions the jet sampling refuses itself.
  for (float eyes : {0.0f, -3.0f, NAN, INFINITY}) {
    vfr_GaborFeatureVectorCreator c = vfr_testing::SmallGaborCreator();
    c.eyeDistanceE = eyes;
    ets_FloatVec v;
    const std::string error = fa_test::errorOf([&] { c.process(image, face, v); });
    if (std::isfinite(eyes)) {
      EXPECT_EQ("(no error)", error) << eyes;
    } else {
      // Only part of the text is compared, since this error is raised by the jet sampling and not
      // by process.
      EXPECT_NE(std::string::npos, error.find("is not finite")) << error;
    }
  }
  // Compact numbers that do not describe the kernel list are no compact
  // form: mirroring by them read past the jets (in a child for that).
  vfr_GaborFeatureVectorCreator mirroring = vfr_testing::SmallGaborCreator();
  mirroring.mirrorBitE = 0;
  // In a child process a crash fails just this expectation, and the checks after it still run.
  EXPECT_EXIT(exit(vfr_testing::ExitOfTooManyLevels(
                  mirroring, image, face, kGaborErr + "if cue mirroring is enabled, gabor param need to be compact")),
              ::testing::ExitedWithCode(0), "");
  vfr_GaborFeatureVectorCreator c = vfr_testing::SmallGaborCreator();
  c.cmplVecDataTypeE = static_cast<vfr_CmplVecDataType>(4);
  ets_FloatVec v;
  // The size of 3 is a marker: if it is still there after the error, the unknown layout was
  // refused before the result vector was touched. The error text is that of vfr_name, without the
  // prefix of process.
  v.size(3);
  EXPECT_EQ("ert_Error const char* vfr_name( vfr_CmplVecDataType cmplVecDataTypeA ): unhandled type value '4'",
            fa_test::errorOf([&] { c.process(image, face, v); }));
  EXPECT_EQ(3, v.size());
}

TEST(GaborFvcTest, StoredForms) {
  vfr_init();
  vfr_GaborFeatureVectorCreator c;
  // These values differ from what an old version is expected to read back as, so a field that was
  // not written or not reset shows up.
  c.filterBitE = 3;
  c.mirrorBitE = 4;
  c.backgroundSuppressionE = true;
  c.cmplVecDataTypeE = vfr_ABS_PHS_INTERL;
  ebs_String text;
  c.writeToString(text);
  const std::string s = text.cStr();
  const size_t ref = s.find("ref graph =             ");
  ASSERT_NE(std::string::npos, ref);
  // Of the Gabor parameters only the label is checked here; the exact comparison below starts at
  // the reference graph.
  EXPECT_EQ(0u, s.find("vfr_GaborFeatureVectorCreator 1.04\ngabor param =           "));
  EXPECT_EQ(
      "ref graph =             ebs_ObjectRef to NULL \n"
      "filter bit =            3\n"
      "mirror bit =            4\n"
      "eye distance =          100\n"
      "work width =            128\n"
      "background suppression = true\n"
      "hist equalization =     false\n"
      "cmpl vec data type =    vfr_ABS_PHS_INTERL\n"
      "normalize vector =      true\n"
      "vector map =            ebs_ObjectRef to NULL \n",
      s.substr(ref));

  // Version 1.00: no bits, no suppression, no data type.
  std::string old = s;
  old.replace(old.find("1.04"), 4, "1.00");
  for (const char* line : {"filter bit =            3\n", "mirror bit =            4\n",
                           "background suppression = true\n", "cmpl vec data type =    vfr_ABS_PHS_INTERL\n"}) {
    // A line that is not found makes erase throw std::out_of_range, so a changed label stops the
    // test instead of leaving the field in the old text.
    old.erase(old.find(line), std::string(line).size());
  }
  // The target starts as a copy of c, with bits 3 and 4, suppression on and the interleaved
  // layout. The defaults expected below can thus only come from read resetting the fields that
  // version 1.00 lacks.
  vfr_GaborFeatureVectorCreator back = c;
  back.readFromString(old.c_str());
  EXPECT_EQ(-1, back.filterBitE);
  EXPECT_EQ(-1, back.mirrorBitE);
  EXPECT_FALSE(back.backgroundSuppressionE);
  EXPECT_EQ(vfr_ABS_ONLY, back.cmplVecDataTypeE);
  std::string newer = s;
  // One step above the version written today must be refused, not read as if it were 1.04.
  newer.replace(newer.find("1.04"), 4, "1.05");
  EXPECT_NE("(no error)", fa_test::errorOf([&] { back.readFromString(newer.c_str()); }));
  std::string cut = s;
  // 18 is the length of the full name. What remains is the common start of the two combined
  // layouts, so the parser must want a whole name and not settle for a prefix.
  cut.replace(cut.find("vfr_ABS_PHS_INTERL"), 18, "vfr_ABS_PHS");
  EXPECT_NE(std::string::npos, fa_test::errorOf([&] { back.readFromString(cut.c_str()); })
                                   .find("vfr_CmplVecDataType vfr_cmplVecDataType( const char* nameA ): could not "
                                         "parse 'vfr_ABS_PHS'"));
}

}  // namespace
