// The angle map: the worked anchors as a table, the compact anchor list and
// its refusals, a last anchor at 90, and a stored output list shorter than
// the inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/ColorCascade/anglemap.h"
#include "Kernel/common/src/ColorCascade/colorcascadelib.h"

namespace {

using fa_test::errorOf;

class AngleMapTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { vcf_init(); }
};

vcf_AngleMap anchors(std::initializer_list<std::pair<float, float>> pairsA) {
  vcf_AngleMap m;
  for (const auto& p : pairsA) {
    m.srcArrE.pushBack(p.first);
    m.dstArrE.pushBack(p.second);
  }
  return m;
}

TEST_F(AngleMapTest, MapsThroughTheAnchors) {
  struct Case {
    vcf_AngleMap map;
    float in, out;
  } cases[] = {
      {vcf_AngleMap(), -17.5f, -17.5f},
      {vcf_AngleMap(), 200.0f, 200.0f},
      {anchors({{30, 40}}), 15, 20},
      {anchors({{30, 40}}), -15, -20},
      {anchors({{30, 40}}), 30, 40},
      {anchors({{30, 40}}), 60, 65},
      {anchors({{30, 40}}), 90, 90},
      {anchors({{30, 40}}), 120, 115},
      {anchors({{30, 40}}), 0, 0},
      {anchors({{10, 12}, {50, 45}}), 30, 28.5f},
      {anchors({{10, 12}, {50, 45}}), -30, -28.5f},
      {anchors({{10, 12}, {50, 45}}), 50, 45},
      // Equal inputs are passed over: no interval of zero width.
      {anchors({{10, 12}, {10, 20}, {50, 40}}), 10, 20},
      // A last anchor at 90 holds its output past it (no 0/0); one beyond 90
      // runs its line through (90, 90) on.
      {anchors({{30, 40}, {90, 80}}), 90, 80},
      {anchors({{30, 40}, {90, 80}}), -135, -80},
      {anchors({{95, 80}}), 100, 70},
      {anchors({{100, 80}}), -120, -60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, c.map.map(c.in));
  }
}

// Finite anchors and angles far apart: the float steps overflowed (t * 90
// infinite, or t = inf / inf) and the map returned an infinity or NaN.
TEST_F(AngleMapTest, FarAnglesStayFinite) {
  struct Case {
    vcf_AngleMap map;
    float in, out;
  } cases[] = {
      {anchors({{30, 40}}), 3e38f, 2.5e38f},
      {anchors({{30, 40}}), -3e38f, -2.5e38f},
      {anchors({{100, 80}}), 3e38f, -3e38f},
      {anchors({{-3e38f, 0}, {3e38f, 60}}), 1.5e38f, 45.0f},
      // Beyond the float range: held to its end.
      {anchors({{89.5f, 0}}), 3e38f, FLT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_NEAR(c.out, c.map.map(c.in), std::fabs(c.out) * 1e-6f);
  }
}

TEST_F(AngleMapTest, AnchorListAndStoredForms) {
  vcf_AngleMap m = anchors({{1, 2}, {3, 4}, {5, 6}});
  m.readFromString("vcf_AngleMap 1.00\nanchor list:\n 10 -> 12 # the first\n50->45\nend_of_list\n");
  ASSERT_EQ(2, m.srcArrE.size());
  EXPECT_EQ(50.0f, m.srcArrE[1]);
  EXPECT_EQ(45.0f, m.dstArrE[1]);
  m.readFromString("vcf_AngleMap 1.00 anchor list: end_of_list");
  EXPECT_EQ(0, m.srcArrE.size());
  for (const char* bad : {"vcf_AngleMap 1.00 anchor list: 10 -> 12", "vcf_AngleMap 1.00 anchor list: 10 12 end_of_list",
                          "vcf_AngleMap 1.00 anchor list: x -> 1 end_of_list"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE("(no error)", errorOf([&] { vcf_AngleMap().readFromString(bad); }));
  }
  // A stored output list shorter than the inputs would be read past its end.
  // (The writer refuses such a map: the stored form is that of a full map
  // with its last list cut to one output.)
  const vcf_AngleMap full = anchors({{10, 12}, {50, 45}});
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> whole, fullOut, oneOut;
    full.writeToByteArr(whole, type);
    full.dstArrE.writeToByteArr(fullOut, type);
    ebs_FloatArr one;
    one.pushBack(12);
    one.writeToByteArr(oneOut, type);
    const std::string wholeText(reinterpret_cast<const char*>(whole.data), whole.size());
    const std::string fullText(reinterpret_cast<const char*>(fullOut.data), fullOut.size());
    const size_t at = wholeText.rfind(fullText);
    ASSERT_NE(std::string::npos, at);
    const std::string shortText = wholeText.substr(0, at) +
                                  std::string(reinterpret_cast<const char*>(oneOut.data), oneOut.size()) +
                                  wholeText.substr(at + fullText.size());
    ert_TmplArr<uint8> bytes;
    bytes.size(static_cast<int32>(shortText.size()));
    std::copy(shortText.begin(), shortText.end(), bytes.data);
    EXPECT_NE(std::string::npos,
              errorOf([&] { vcf_AngleMap().readFromByteArr(bytes, type); }).find("dst arr holds 1 anchors for 2"));
    // The refused map is left as it was: it kept the two lists read, and
    // mapping read past the outputs.
    vcf_AngleMap kept = anchors({{30, 40}});
    EXPECT_NE("(no error)", errorOf([&] { kept.readFromByteArr(bytes, type); }));
    EXPECT_EQ(1, kept.srcArrE.size());
    EXPECT_EQ(30.0f, kept.srcArrE[0]);
    EXPECT_EQ(1, kept.dstArrE.size());
  }
  // Set so by a caller: the map takes the anchors that have an output (it
  // read past the outputs), and the writer refuses the form its reader
  // refuses (it wrote it).
  vcf_AngleMap longer = anchors({{30, 40}});
  longer.srcArrE.pushBack(60);
  fa_test::expectEachHoldsInChild({
      {"map(60) through (30, 40) alone", [&] { return longer.map(60) == 65.0f && longer.map(-15) == -20.0f; }},
  });
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    ert_TmplArr<uint8> bytes;
    EXPECT_NE(std::string::npos, errorOf([&] { longer.writeToByteArr(bytes, type); }).find("dst arr holds 1 anchors for 2"));
  }
  EXPECT_EQ("ert_Error ebs_Object& vcf_AngleMap::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'ebs_FloatArr&' into 'vcf_AngleMap&'",
            errorOf([&] { m = static_cast<const ebs_Object&>(ebs_FloatArr()); }));
}

}  // namespace
