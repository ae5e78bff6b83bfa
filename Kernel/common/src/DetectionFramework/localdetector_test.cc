// The local detector base's image dispatch, the sequence and the parallel
// array with its three fusion methods, driven by a shifting test double;
// their offsets, errors and stored forms.
#include "Kernel/common/src/DetectionFramework/localdetector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/DetectionFramework/testing/det_test_util.h"
#include "Kernel/common/src/Image/floatimage.h"

namespace {

using fa_test::contains;
using fa_test::errorOf;
using vde_test::idGraph;
using vde_test::ShiftDetector;

class LocalDetector : public vde_test::DetTest {};

// Overrides neither process form.
class BareLocalDetector : public vde_LocalDetector {};

vde_LocalDetectorSequence sequenceOf(std::initializer_list<ShiftDetector> membersA) {
  vde_LocalDetectorSequence s;
  for (const ShiftDetector& m : membersA) s.sequence.pushBack(m);
  return s;
}

vde_LocalDetectorPrlArr arrayOf(std::initializer_list<ShiftDetector> membersA, const char* methodA) {
  vde_LocalDetectorPrlArr p;
  ebs_ObjectArr members;
  for (const ShiftDetector& m : membersA) members.pushBack(m);
  p.arr.assign(members);
  p.fusionMethod = methodA;
  return p;
}

TEST_F(LocalDetector, ImageDispatch) {
  eim_ByteImage bytes(4, 4);
  eim_FloatImage floats(4, 4);
  egp_SpatialGraph in = idGraph({1, 2});
  egp_SpatialGraph out;
  ShiftDetector shifter(0.5f, 3);
  const vde_LocalDetector& asBase = shifter;
  EXPECT_EQ(0.5f, asBase.process(static_cast<const eim_Image&>(bytes), in, out));
  EXPECT_EQ(13.0f, out.node(1).position.x);
  std::string error = errorOf([&] { asBase.process(floats, in, out); });
  EXPECT_TRUE(contains(error,
                       "float vde_LocalDetector::process( const eim_Image& imageA, const egp_SpatialGraph& "
                       "inGraphA, egp_SpatialGraph& outGraphA ) const:\neim_FloatImage is not handled in "
                       "ean_ShiftDetector"))
      << error;
  // Neither form overridden: refused instead of recursing.
  BareLocalDetector bare;
  error = errorOf([&] { bare.process(bytes, in, out); });
  EXPECT_TRUE(contains(error, "function is not implemented in vde_LocalDetector")) << error;
  error = errorOf([&] { bare.process(static_cast<const eim_Image&>(bytes), in, out); });
  EXPECT_TRUE(contains(error, "function is not implemented in vde_LocalDetector")) << error;

  // Any two local detectors are equal; other objects are not.
  vde_LocalDetectorSequence seq;
  vde_LocalDetectorPrlArr prl;
  EXPECT_TRUE(seq == prl);
  EXPECT_FALSE(seq == vde_test::Plain());
  // The base is built from any local detector, and refuses other objects.
  const ebs_Object& asObject = seq;
  EXPECT_TRUE(vde_LocalDetector(asObject) == seq);
  error = errorOf([&] { vde_LocalDetector fromPlain{vde_test::Plain()}; });
  EXPECT_TRUE(contains(error,
                       "ebs_Object& vde_LocalDetector::operator=( const ebs_Object& objectA ) : cannot convert class "
                       "'ean_Plain&' into 'vde_LocalDetector&'"))
      << error;
  error = errorOf([&] { seq = static_cast<const ebs_Object&>(prl); });
  EXPECT_TRUE(contains(error,
                       "ebs_Object& vde_LocalDetectorSequence::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'vde_LocalDetectorPrlArr&' into 'vde_LocalDetectorSequence&'"))
      << error;
}

TEST_F(LocalDetector, Sequence) {
  eim_ByteImage image(4, 4);
  egp_SpatialGraph in = idGraph({1, 2});
  egp_SpatialGraph out = idGraph({9});

  vde_LocalDetectorSequence empty;
  EXPECT_EQ(0.0f, empty.process(image, in, out));
  EXPECT_TRUE(out == in);
  EXPECT_EQ(0.0f, empty.offset().x);

  // No threshold: -1 and 0.5 give -0.25 and both shifts.
  vde_LocalDetectorSequence two =
      sequenceOf({ShiftDetector(-1, 2, ets_Float2DVec(10, 20)), ShiftDetector(0.5f, 3, ets_Float2DVec(20, 0))});
  EXPECT_EQ(-0.25f, two.process(image, in, out));
  EXPECT_EQ(15.0f, out.node(1).position.x);
  // The same graph as input and output.
  egp_SpatialGraph both = in;
  EXPECT_EQ(-0.25f, two.process(image, both, both));
  EXPECT_TRUE(both == out);
  ets_Float2DVec offset = two.offset();
  EXPECT_EQ(15.0f, offset.x);
  EXPECT_EQ(10.0f, offset.y);
  // The same offset under its other name, through the base.
  const vde_LocalDetector& base = two;
  EXPECT_EQ(15.0f, base.refPose().x);
  EXPECT_EQ(10.0f, base.refPose().y);

  // A member of another class (or an empty place) stops the run; the output
  // is not touched.
  for (bool emptyPlace : {false, true}) {
    vde_LocalDetectorSequence bad = two;
    if (emptyPlace) {
      bad.sequence.append();
    } else {
      bad.sequence.pushBack(vde_test::Plain());
    }
    egp_SpatialGraph kept = idGraph({5});
    std::string error = errorOf([&] { bad.process(image, in, kept); });
    EXPECT_TRUE(contains(error, std::string("float vde_LocalDetectorSequence::process( .... ):\nsequenceE[2] is ") +
                                    (emptyPlace ? "NULL" : "ean_Plain") + " (must be vde_LocalDetector)"))
        << error;
    EXPECT_EQ(1, kept.numberOfNodes());
  }
}

TEST_F(LocalDetector, ParallelArrayFusion) {
  eim_ByteImage image(4, 4);
  egp_SpatialGraph in = idGraph({7, 8});
  struct Case {
    const char* method;
    std::vector<float> confs, shifts;
    float conf;
    std::vector<float> xs;  // the output's node x, in order
  };
  const Case cases[] = {
      {"max conf", {0.3f, 0.7f, 0.7f}, {1, 2, 3}, 0.7f, {2, 12}},
      {"", {0.3f, 0.7f, 0.7f}, {1, 2, 3}, 0.7f, {2, 12}},
      {"max conf", {-0.3f, -0.1f}, {1, 2}, 0.0f, {0, 10}},
      {"append nodes", {0.5f, 0.1f}, {1, 2}, 0.3f, {1, 11, 2, 12}},
      {"append nodes", {0.5f, -0.9f}, {1, 2}, 0.0f, {0, 10}},
      // Confidences 1 and 3 put node 7 at 10 and 14: fused at 13; a member
      // with confidence 0 or less adds nothing.
      {"fuse graphs", {1, 3, 0, -2}, {10, 14, 100, 100}, 2.0f, {13, 23}},
      {"fuse graphs", {0, -1}, {10, 14}, 0.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.confs.size()));
    vde_LocalDetectorPrlArr prl;
    ebs_ObjectArr members;
    for (size_t i = 0; i < c.confs.size(); ++i) {
      ShiftDetector m(c.confs[i], c.shifts[i]);
      m.matXX = c.confs[i] * 4;
      members.pushBack(m);
    }
    prl.arr.assign(members);
    prl.fusionMethod = c.method;
    egp_SpatialGraph out = idGraph({1, 2, 3});
    EXPECT_EQ(c.conf, prl.process(image, in, out));
    ASSERT_EQ(static_cast<int32>(c.xs.size()), out.numberOfNodes());
    for (int32 k = 0; k < out.numberOfNodes(); ++k) EXPECT_EQ(c.xs[static_cast<size_t>(k)], out.node(k).position.x);
    if (std::string(c.method) == "fuse graphs") {
      // The confidence-weighted mean matrix ((1 * 4 + 3 * 12) / 4, the
      // members keep the input's identity elsewhere); zero
      // when no member counts.
      EXPECT_EQ(c.conf > 0 ? 10.0f : 0.0f, out.principalMat.xx);
      EXPECT_EQ(c.conf > 0 ? 1.0f : 0.0f, out.principalMat.yy);
      if (c.conf > 0) {
        EXPECT_EQ(7, out.node(0).id);
      }
    }
  }
  // Same graph in and out.
  vde_LocalDetectorPrlArr fuse = arrayOf({ShiftDetector(1, 10), ShiftDetector(3, 14)}, "fuse graphs");
  egp_SpatialGraph both = in;
  EXPECT_EQ(2.0f, fuse.process(image, both, both));
  EXPECT_EQ(13.0f, both.node(0).position.x);
  EXPECT_EQ(2, fuse.size());
  EXPECT_EQ(0, vde_LocalDetectorPrlArr().size());
}

// Members' confidences near the ends of the float range: the float sums ran
// past the range (3e38 twice) or a weight's reciprocal did (1e-40), and the
// mean confidence, the mean offset, the fused positions or the fused matrix
// came out infinite or NaN from finite members.
TEST_F(LocalDetector, MeansAtTheFloatEnds) {
  eim_ByteImage image(4, 4);
  egp_SpatialGraph in = idGraph({7, 8});
  struct Case {
    const char* method;  // "sequence" runs the members in a sequence
    std::vector<float> confs, shifts, matXXs;
    float conf;
    std::vector<float> xs;  // the output's node x, in order
    float matXX;
  };
  const Case cases[] = {
      {"fuse graphs", {1e-40f}, {0}, {0}, 1e-40f, {0, 10}, 1},
      {"fuse graphs", {3e38f, 3e38f}, {10, 14}, {4, 12}, 3e38f, {12, 22}, 8},
      {"append nodes", {3e38f, 3e38f}, {1, 2}, {0, 0}, 3e38f, {1, 11, 2, 12}, 1},
      {"sequence", {3e38f, 3e38f}, {1, 2}, {0, 0}, 3e38f, {3, 13}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.confs[0]));
    vde_LocalDetectorSequence sequence;
    vde_LocalDetectorPrlArr prl;
    ebs_ObjectArr members;
    for (size_t i = 0; i < c.confs.size(); ++i) {
      ShiftDetector m(c.confs[i], c.shifts[i]);
      m.matXX = c.matXXs[i];
      members.pushBack(m);
      sequence.sequence.pushBack(m);
    }
    prl.arr.assign(members);
    prl.fusionMethod = c.method;
    const vde_LocalDetector& detector =
        std::string(c.method) == "sequence" ? static_cast<const vde_LocalDetector&>(sequence) : prl;
    egp_SpatialGraph out;
    EXPECT_EQ(c.conf, detector.process(image, in, out));
    ASSERT_EQ(static_cast<int32>(c.xs.size()), out.numberOfNodes());
    for (int32 k = 0; k < out.numberOfNodes(); ++k) {
      EXPECT_EQ(c.xs[static_cast<size_t>(k)], out.node(k).position.x);
      EXPECT_EQ(1.0f, out.node(k).position.y);
    }
    EXPECT_EQ(c.matXX, out.principalMat.xx);
  }
  // The mean offset of members at the float range's end.
  ShiftDetector far(1, 0, ets_Float2DVec(3e38f, -3e38f));
  vde_LocalDetectorSequence sequence = sequenceOf({far, far});
  vde_LocalDetectorPrlArr prl = arrayOf({far, far}, "");
  for (const vde_LocalDetector* composite : {static_cast<const vde_LocalDetector*>(&sequence),
                                             static_cast<const vde_LocalDetector*>(&prl)}) {
    ets_Float2DVec o = composite->offset();
    EXPECT_EQ(3e38f, o.x);
    EXPECT_EQ(-3e38f, o.y);
  }
}

TEST_F(LocalDetector, ParallelArrayErrorsLeaveTheOutput) {
  eim_ByteImage image(4, 4);
  egp_SpatialGraph in = idGraph({7});
  const std::string sig =
      "float vde_LocalDetectorPrlArr::process( const eim_Image& imageA, const egp_SpatialGraph& inGraphA, "
      "egp_SpatialGraph& outGraphA ) const:\n";
  vde_LocalDetectorPrlArr none;
  vde_LocalDetectorPrlArr plain;
  plain.arr.assign(vde_test::Plain());
  vde_LocalDetectorPrlArr emptyArr;
  emptyArr.arr.assign(ebs_ObjectArr());
  vde_LocalDetectorPrlArr foreign = arrayOf({ShiftDetector(1, 1)}, "max conf");
  static_cast<ebs_ObjectArr*>(foreign.arr.get())->pushBack(vde_test::Plain());
  struct Case {
    const vde_LocalDetectorPrlArr* detector;
    const char* method;
    std::string error;
  };
  const Case cases[] = {
      {&none, "", "array is empty"},
      {&plain, "", "wrong array object (ean_Plain)"},
      {&emptyArr, "", "array is empty"},
      {&foreign, "max conf", "array contains wrong detector object (ean_Plain)"},
      {&foreign, "Max conf", "Unhandled fusion method 'Max conf'"},
      {&foreign, "max conf ", "Unhandled fusion method 'max conf '"},
  };
  for (const Case& c : cases) {
    vde_LocalDetectorPrlArr p(*c.detector);
    p.fusionMethod = c.method;
    egp_SpatialGraph out = idGraph({1, 2});
    int before = ShiftDetector::runs();
    std::string error = errorOf([&] { p.process(image, in, out); });
    EXPECT_TRUE(contains(error, sig + c.error)) << error;
    EXPECT_EQ(2, out.numberOfNodes());
    // An unknown method is refused before any member runs.
    if (contains(c.error, "Unhandled")) {
      EXPECT_EQ(before, ShiftDetector::runs());
    }
  }
  ets_Float2DVec o = none.offset();
  EXPECT_EQ(0.0f, o.x);
  EXPECT_TRUE(contains(errorOf([&] { plain.offset(); }), "wrong array object (ean_Plain)"));
}

TEST_F(LocalDetector, StoredForms) {
  vde_LocalDetectorPrlArr prl = arrayOf({ShiftDetector(0.25f, 1.5f)}, "append nodes");
  std::string text = fa_test::formOf(prl);
  EXPECT_TRUE(contains(text, "vde_LocalDetectorPrlArr 1.01\narr = ")) << text;
  EXPECT_TRUE(contains(text, "fusion method = \"append nodes\"\n")) << text;
  vde_LocalDetectorSequence seq;
  seq.sequence.pushBack(prl);
  seq.sequence.pushBack(ShiftDetector(-1, 2));
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    vde_LocalDetectorSequence back;
    vde_test::readFrom(back, fa_test::formOf(seq, type), type);
    ASSERT_EQ(2, back.sequence.size());
    EXPECT_EQ(fa_test::formOf(seq, type), fa_test::formOf(back, type));
    eim_ByteImage image(2, 2);
    egp_SpatialGraph in = idGraph({1});
    egp_SpatialGraph out;
    EXPECT_EQ(-0.375f, back.process(image, in, out));
  }

  // Version 1.00 has no fusion method: the detector keeps its own.
  std::string old = text.substr(0, text.find("fusion method"));
  old.replace(old.find("1.01"), 4, "1.00");
  vde_LocalDetectorPrlArr fresh;
  vde_test::readFrom(fresh, old);
  EXPECT_EQ(1, fresh.size());
  EXPECT_EQ(0, fresh.fusionMethod.length);

  // Members of another class are taken on read; the run names them.
  const eim_ByteImage image(8, 8);
  const egp_SpatialGraph in;
  egp_SpatialGraph out;
  vde_LocalDetectorSequence withPlain;
  withPlain.sequence.pushBack(vde_test::Plain());
  vde_LocalDetectorSequence seqRead;
  EXPECT_EQ("(no error)", errorOf([&] { vde_test::readFrom(seqRead, fa_test::formOf(withPlain)); }));
  EXPECT_EQ(1, seqRead.sequence.size());
  std::string error = errorOf([&] { seqRead.process(image, in, out); });
  EXPECT_TRUE(contains(error, "sequenceE[0] is ean_Plain (must be vde_LocalDetector)")) << error;
  vde_LocalDetectorPrlArr plainArr;
  plainArr.arr.assign(vde_test::Plain());
  vde_LocalDetectorPrlArr prlRead;
  EXPECT_EQ("(no error)", errorOf([&] { vde_test::readFrom(prlRead, fa_test::formOf(plainArr)); }));
  error = errorOf([&] { prlRead.process(image, in, out); });
  EXPECT_TRUE(contains(error, "wrong array object (ean_Plain)")) << error;
  vde_LocalDetectorPrlArr foreign;
  ebs_ObjectArr members;
  members.pushBack(vde_test::Plain());
  foreign.arr.assign(members);
  EXPECT_EQ("(no error)", errorOf([&] {
              vde_test::readFrom(prlRead, fa_test::formOf(foreign, esm_IO_BINARY), esm_IO_BINARY);
            }));
  EXPECT_EQ(1, prlRead.size());
  error = errorOf([&] { prlRead.process(image, in, out); });
  EXPECT_TRUE(contains(error, "array contains wrong detector object (ean_Plain)")) << error;
  EXPECT_EQ("append nodes", std::string(prl.fusionMethod.cStr()));
}

}  // namespace
