// The Gabor flow on generated sequences (translation, rotation, scale and
// their mix, the blob turning to noise, a repeated frame), its refusals,
// and its stored forms.
#include <gtest/gtest.h>

#include <cmath>

#include "Kernel/common/src/Geometry/cluster2d.h"
#include "Kernel/common/src/Image/rgbbyteimage.h"
#include "Kernel/common/src/Tracker/gaborflow.h"
#include "Kernel/common/src/Tracker/testing/tr_sequence.h"
#include "Kernel/common/src/Tracker/testing/tr_test_util.h"

namespace {

using vtr_test::Blob;
using vtr_test::err;
using vtr_test::errorOf;
using vtr_test::formOf;
using vtr_test::Motion;
using vtr_test::readFrom;

class GaborFlow : public vtr_test::TrackerTest {};

struct Sequence {
  const char* name;
  double maxShift, degPerFrame, scalePerFrame, tolerance;
};

TEST_F(GaborFlow, FollowsGeneratedSequences) {
  const Sequence sequences[] = {
      {"translation", 3.5, 0, 0, 0.5},
      {"rotation", 0, 2, 0, 1.0},
      {"scale", 0, 0, 0.015, 1.0},
      {"mixed", 2.5, 2, 0.015, 1.0},
  };
  for (const Sequence& s : sequences) {
    SCOPED_TRACE(s.name);
    Blob blob(17);
    vtr_GaborFlow flow = vtr_test::modelFlow();
    egp_SpatialGraph start = vtr_test::startGraph(), out;
    flow.init(blob.frame(Motion()), start);
    Motion motion;
    double worst = 0, sum = 0;
    for (int t = 1; t <= 40; ++t) {
      // Speeds that turn around halfway keep the blob in the frame.
      double dir = t <= 20 ? 1 : -1;
      motion.dx += s.maxShift * std::cos(t * 0.15);
      motion.dy += s.maxShift * 0.5 * std::sin(t * 0.2);
      motion.angleDeg += dir * s.degPerFrame;
      motion.scale *= dir > 0 ? 1 + s.scalePerFrame : 1 / (1 + s.scalePerFrame);
      float conf = flow.process(blob.frame(motion), out);
      EXPECT_GT(conf, 0.0f) << "frame " << t;
      double e = vtr_test::meanError(start, motion, out);
      worst = std::max(worst, e);
      sum += e;
    }
    EXPECT_LT(sum / 40, s.tolerance);
    EXPECT_LT(vtr_test::meanError(start, motion, out), 1.5);  // drift at frame 40
    (void)worst;
  }
}

TEST_F(GaborFlow, RepeatedFrameAndNoise) {
  Blob blob(5);
  vtr_GaborFlow flow = vtr_test::modelFlow();
  egp_SpatialGraph start = vtr_test::startGraph(), out;
  eim_ByteImage first = blob.frame(Motion());
  flow.init(first, start);
  flow.process(first, out);
  for (int32 i = 0; i < start.numberOfNodes(); ++i) {
    EXPECT_NEAR(start.node(i).position.x, out.node(i).position.x, 1e-4);
    EXPECT_NEAR(start.node(i).position.y, out.node(i).position.y, 1e-4);
  }
  int lostAfter = 0;
  for (int t = 1; t <= 3 && lostAfter == 0; ++t) {
    if (flow.process(blob.frame(Motion(), true), out) <= 0.0f) lostAfter = t;
  }
  EXPECT_GT(lostAfter, 0);
}

TEST_F(GaborFlow, Refusals) {
  Blob blob(1);
  eim_ByteImage frame = blob.frame(Motion());
  egp_SpatialGraph start = vtr_test::startGraph(), out;
  const std::string init = "void vtr_GaborFlow::init( const eim_Image& imageA, const egp_SpatialGraph& inGraphA ) const:\n";
  struct Case {
    std::function<void(vtr_GaborFlow&)> spoil;
    std::string error;
  };
  const Case cases[] = {
      {[](vtr_GaborFlow& f) { f.refGraphE.release(); }, "reference graph missing"},
      {[](vtr_GaborFlow& f) { f.refGraphE.assign(egp_SpatialGraph()); }, "reference graph missing"},
      {[](vtr_GaborFlow& f) { f.refDistanceE.id2 = 7; }, "reference nodes 0 and 7 missing"},
      {[](vtr_GaborFlow& f) { f.workWidthE = 0; }, "work width 0 outside 1 .. 4096"},
      {[](vtr_GaborFlow& f) { f.workWidthE = 5000; }, "work width 5000 outside 1 .. 4096"},
      {[](vtr_GaborFlow& f) { f.initClusterE.size(0); }, "init cluster is empty"},
  };
  for (const Case& c : cases) {
    vtr_GaborFlow flow = vtr_test::modelFlow();
    c.spoil(flow);
    EXPECT_EQ(err(init + c.error), errorOf([&] { flow.init(frame, start); }));
    EXPECT_FALSE(flow.initialized());
  }
  // Any distance value is taken: 0 draws the reference to one point and
  // leaves the work image blank, inf scales it past every pixel; the flow
  // still starts and runs.
  // Two coincident reference nodes (node 1 moved onto node 0) scale by inf
  // or, with the value 0, by NaN: taken alike.
  const struct {
    float value;
    bool coincident;
  } taken[] = {{0.0f, false}, {INFINITY, false}, {20.0f, true}, {0.0f, true}};
  for (auto [value, coincident] : taken) {
    vtr_GaborFlow flow = vtr_test::modelFlow();
    flow.refDistanceE.value = value;
    if (coincident) {
      egp_SpatialGraph g;
      g = *flow.refGraphE.get();
      g.node(1).position = g.node(0).position;
      flow.refGraphE.assign(g);
    }
    EXPECT_EQ("(no error)", errorOf([&] { flow.init(frame, start); })) << value << " " << coincident;
    EXPECT_TRUE(flow.initialized()) << value << " " << coincident;
    EXPECT_EQ("(no error)", errorOf([&] { flow.process(frame, out); })) << value << " " << coincident;
  }
  // A stored vertical offset at the end of its type is taken too: the
  // reference graph is placed half a work width below it, a sum that
  // overflowed int32. Run in a child process: before the mend the sanitizer
  // ended it there.
  EXPECT_EXIT(
      {
        vtr_GaborFlow flow = vtr_test::modelFlow();
        flow.yOffsE = 2147483647;
        errorOf([&] { flow.init(frame, start); });
        exit(0);
      },
      testing::ExitedWithCode(0), "");
  // A refit that collapses the transform is taken like any other: feature
  // points that all sit at one spot fit every frame's points onto that spot
  // with scale 0, and the frames after it warp to blank work images.
  {
    vtr_GaborFlow flow = vtr_test::modelFlow();
    for (int32 i = 0; i < flow.initClusterE.size(); ++i) flow.initClusterE[i] = ets_Float2DVec(32.0f, 32.0f);
    flow.init(frame, start);
    EXPECT_NE(0.0f, flow.currentTransform().mat.det());
    EXPECT_EQ("(no error)", errorOf([&] { flow.process(frame, out); }));
    EXPECT_EQ(0.0f, flow.currentTransform().mat.det());
    EXPECT_EQ("(no error)", errorOf([&] { flow.process(frame, out); }));
  }
  // A stored step count at the end of its type held one frame for hours:
  // refused where the steps run (a read after init can set it).
  {
    vtr_GaborFlow flow = vtr_test::modelFlow();
    flow.init(frame, start);
    flow.dispIterationsE = 2147483647;
    EXPECT_EQ(err("float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const:\ndisp "
                  "iterations 2147483647 above 1000"),
              errorOf([&] { flow.process(frame, out); }));
  }
  // The work width init bounds, set after init by the member, by an
  // assignment or by a read of a stored flow: every frame was warped into
  // it (a width the pyramid takes, a multiple of 8, ran). Refused where the
  // warp is; the flow runs again once it is back.
  {
    const struct {
      const char* how;
      int32 width;
    } rows[] = {{"member", 4104}, {"member", 0}, {"member", -1}, {"assignment", 4104}, {"text read", 4104},
                {"binary read", 2147483647}};
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.how) + " " + std::to_string(row.width));
      vtr_GaborFlow flow = vtr_test::modelFlow();
      flow.init(frame, start);
      vtr_GaborFlow stored = vtr_test::modelFlow();
      stored.workWidthE = row.width;
      std::string how = row.how;
      if (how == "member") flow.workWidthE = row.width;
      if (how == "assignment") flow = stored;
      if (how == "text read") readFrom(flow, formOf(stored));
      if (how == "binary read") readFrom(flow, formOf(stored, esm_IO_BINARY), esm_IO_BINARY);
      EXPECT_EQ(err("float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const:\n"
                    "work width " + std::to_string(row.width) + " outside 1 .. 4096"),
                errorOf([&] { flow.process(frame, out); }));
      flow.workWidthE = 64;
      EXPECT_EQ("(no error)", errorOf([&] { flow.process(frame, out); }));
    }
  }
  // A restart that fails after it began (the jets' kernels refused) left a
  // flow half restarted: the new start and transform over the old points
  // and jets, run on as if initialised. It is left not initialised.
  {
    vtr_GaborFlow flow = vtr_test::modelFlow();
    flow.init(frame, start);
    ASSERT_EQ("(no error)", errorOf([&] { flow.process(frame, out); }));
    const egc_GaborParam kept = flow.gaborParamE;
    flow.gaborParamE.kernel(0, kept.kArrE[0], 0.0f, kept.precisionArrE[0]);
    egp_SpatialGraph moved = start;
    moved.translate(ets_Float3DVec(3.0f, 2.0f, 0.0f), ebs_BitField(0xffffffffu));
    EXPECT_NE("(no error)", errorOf([&] { flow.init(frame, moved); }));
    EXPECT_FALSE(flow.initialized());
    flow.gaborParamE = kept;
    EXPECT_EQ(err("float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const:\nflow "
                  "not initialised"),
              errorOf([&] { flow.process(frame, out); }));
    EXPECT_EQ("(no error)", errorOf([&] { flow.init(frame, moved); }));
    EXPECT_EQ("(no error)", errorOf([&] { flow.process(frame, out); }));
  }
  vtr_GaborFlow flow = vtr_test::modelFlow();
  EXPECT_EQ(err("float vtr_GaborFlow::process( const eim_Image& imageA, egp_SpatialGraph& outGraphA ) const:\nflow "
                "not initialised"),
            errorOf([&] { flow.process(frame, out); }));
  eim_RGBByteImage colour(4, 4);
  EXPECT_EQ(err(init + "eim_ByteImage or eim_SegmLCByteImage required"), errorOf([&] { flow.init(colour, start); }));
  // The reference is a public member: another class put there after the
  // read is refused at use.
  flow.refGraphE.assign(ege_Cluster2D());
  EXPECT_EQ(vtr_test::refused("egp_SpatialGraph", "ege_Cluster2D"), errorOf([&] { flow.init(frame, start); }));
  EXPECT_FALSE(flow.initialized());
  // Stored so, it is read as it stands, in both forms, and refused the same
  // way.
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vtr_GaborFlow fromStore;
    ASSERT_EQ("(no error)", errorOf([&] { readFrom(fromStore, formOf(flow, type), type); })) << type;
    EXPECT_EQ(vtr_test::refused("egp_SpatialGraph", "ege_Cluster2D"), errorOf([&] { fromStore.init(frame, start); }));
  }
  flow = vtr_test::modelFlow();
  // A copy takes the parameters only.
  flow.init(frame, start);
  vtr_GaborFlow copy = flow;
  EXPECT_FALSE(copy.initialized());
}

TEST_F(GaborFlow, StoredForms) {
  vtr_GaborFlow flow = vtr_test::modelFlow();
  flow.trackTypeE = ets_TRANS_SCALE;
  std::string text = formOf(flow);
  EXPECT_EQ(0u, text.find("vtr_GaborFlow 1.01\ngabor param =     egc_GaborParam"));
  EXPECT_NE(std::string::npos, text.find("\ndisp iterations = 3\nsim thr =         0.6\nconf offset =     -0.5\n"
                                         "track type =      ets_TRANS_SCALE\n"));
  vtr_GaborFlow back;
  readFrom(back, text);
  EXPECT_EQ(formOf(flow), formOf(back));
  readFrom(back, formOf(flow, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(formOf(flow, esm_IO_BINARY), formOf(back, esm_IO_BINARY));

  // The old text form: a single-float reference distance between nodes 0
  // and 1, no track type (the field keeps its value).
  size_t a = text.find("ref distance =    ");
  size_t b = text.find("work width =");
  std::string old = text;
  old.replace(a, b - a, "ref distance = 24\n");
  old.replace(old.find("1.01"), 4, "1.00");
  old.erase(old.find("track type ="));
  vtr_GaborFlow fromOld;
  fromOld.refDistanceE.set(5, 6, 1);
  fromOld.trackTypeE = ets_LINEAR;
  readFrom(fromOld, old);
  EXPECT_EQ(0, fromOld.refDistanceE.id1);
  EXPECT_EQ(1, fromOld.refDistanceE.id2);
  EXPECT_EQ(24.0f, fromOld.refDistanceE.value);
  EXPECT_EQ(ets_LINEAR, fromOld.trackTypeE);
  // Below 1.00 the current layout, and still no track type.
  std::string older = text;
  older.replace(older.find("1.01"), 4, "0.99");
  older.erase(older.find("track type ="));
  vtr_GaborFlow fromOlder;
  fromOlder.trackTypeE = ets_LINEAR;
  readFrom(fromOlder, older);
  EXPECT_EQ(ets_LINEAR, fromOlder.trackTypeE);
  EXPECT_EQ(flow.refDistanceE.value, fromOlder.refDistanceE.value);
  // The old binary form: two version words and the single float; written
  // again as 1.01.
  esm_OutMemStream out(esm_IO_BINARY);
  flow.ebs_Object::write(out);
  out.write(int32(100));
  out.write(int32(100));
  flow.gaborParamE.write(out);
  flow.refGraphE.write(out);
  out.write(24.0f);
  out.write(flow.workWidthE);
  out.write(flow.yOffsE);
  flow.initClusterE.write(out);
  out.write(flow.dispIterationsE);
  out.write(flow.simThrE);
  out.write(flow.confOffsetE);
  vtr_GaborFlow fromBinary;
  readFrom(fromBinary, fa_test::bytesOf(out), esm_IO_BINARY);
  EXPECT_EQ(24.0f, fromBinary.refDistanceE.value);
  EXPECT_EQ(ets_RIGID, fromBinary.trackTypeE);
  fromBinary.refDistanceE.value = 20.0f;
  fromBinary.trackTypeE = ets_TRANS_SCALE;
  EXPECT_EQ(formOf(flow, esm_IO_BINARY), formOf(fromBinary, esm_IO_BINARY));
  // A stored track type outside the known ones is taken as stored and kept
  // by the binary form; the per-frame fit then refuses it.
  std::string unknown = formOf(flow, esm_IO_BINARY);
  unknown[unknown.size() - 4] = 12;
  vtr_GaborFlow odd;
  ASSERT_EQ("(no error)", errorOf([&] { readFrom(odd, unknown, esm_IO_BINARY); }));
  EXPECT_EQ(12, static_cast<int32>(odd.trackTypeE));
  EXPECT_EQ(unknown, formOf(odd, esm_IO_BINARY));
  Blob blob(1);
  eim_ByteImage frame = blob.frame(Motion());
  egp_SpatialGraph start = vtr_test::startGraph(), moved;
  odd.init(frame, start);
  EXPECT_EQ(err("ebs_String ets_string( ets_AltType altTypeA ): invalid type number '12'"),
            errorOf([&] { odd.process(frame, moved); }));
}

}  // namespace
