// The block-coded face-crop record: its binary frame (128 bytes empty, the
// byte sum tested before anything changes), the text form, decoding of the
// planes (chrominance magnified back when coded smaller) and the graph, and
// the pre-cue contract.
#include "Kernel/common/src/PreCue/jpvprecue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/PreCue/graphcoding.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"

namespace {

using fa_test::errorOf;
using fa_test::formOf;

eim_UVByteImage chroma(int32 widthA, int32 heightA) {
  eim_UVByteImage image(widthA, heightA);
  for (int32 i = 0; i < widthA * heightA; ++i) {
    image.data[i] = ebs_UV(static_cast<uint8>(100 + i % 40), static_cast<uint8>(150 - i % 30));
  }
  return image;
}

// A 24 x 20 crop with half-size chrominance and a three-node graph.
void fill(vpt_JpvPreCue& cueA) {
  eim_ByteImage gray(24, 20);
  for (int32 i = 0; i < 480; ++i) gray.data[i] = static_cast<uint8>(60 + (i % 24) * 4 + (i / 24));
  cueA.idE = 31;
  cueA.widthE = 24;
  cueA.heightE = 20;
  cueA.yParam.floor = 6.0f;
  cueA.uvParam.factor = 9.5f;
  cueA.uvScale = 0.5f;
  vpt_Jpv(cueA.yParam).encode(gray, cueA.yData);
  vpt_Jpv(cueA.uvParam).encode(chroma(12, 10), cueA.uvData);
  egp_SpatialGraph graph;
  graph.numberOfNodes(3);
  for (int32 i = 0; i < 3; ++i) {
    graph.node(i).id = i;
    graph.node(i).position = ets_Float3DVec(4.0f * static_cast<float>(i), 7.5f, 0.0f);
  }
  cueA.graphData = vpt_graphEncode(graph);
  cueA.updateBinarySize();
}

void readFrom(const std::string& bytesA, vpt_JpvPreCue& cueA) {
  esm_InMemStream in(bytesA.data(), static_cast<int64>(bytesA.size()), esm_IO_DETECT);
  cueA.read(in);
}

TEST(JpvPreCue, BinaryFrameAndForms) {
  vpt_init();
  vpt_JpvPreCue empty;
  empty.updateBinarySize();
  std::string bytes = formOf(empty, esm_IO_BINARY);
  ASSERT_EQ(128u, bytes.size());
  EXPECT_EQ(128, empty.binarySize());
  int32 n;
  memcpy(&n, bytes.data() + 10, 4);
  EXPECT_EQ(110, n);

  vpt_JpvPreCue cue;
  fill(cue);
  EXPECT_EQ(128 + cue.yData.size() + cue.uvData.size() + cue.graphData.size(), cue.binarySize());
  for (esm_IOType type : {esm_IO_BINARY, esm_IO_ASCII}) {
    std::string form = formOf(cue, type);
    vpt_JpvPreCue back;
    readFrom(form, back);
    EXPECT_EQ(form, formOf(back, type));
    EXPECT_EQ(31, back.id());
    EXPECT_TRUE(back.yData == cue.yData && back.uvData == cue.uvData && back.graphData == cue.graphData);
    EXPECT_EQ(0.5f, back.uvScale);
    EXPECT_EQ(9.5f, back.uvParam.factor);
  }
  std::string text = formOf(cue);
  EXPECT_EQ(0u, text.find("vpt_JpvPreCue 1.00\nid =          31\nwidth =       24\nheight =      20\nbinary size = "));
  // The keys in another order fail at the first one out of place.
  std::string swapped = text;
  swapped.replace(swapped.find("width ="), 7, "height=");
  vpt_JpvPreCue target;
  EXPECT_NE("(no error)", errorOf([&] { readFrom(swapped, target); }));

  // Every payload byte and the sum: refused, nothing changed.
  bytes = formOf(cue, esm_IO_BINARY);
  target.idE = 4;
  for (size_t i = 14; i < bytes.size(); ++i) {
    std::string changed = bytes;
    changed[i] = static_cast<char>(changed[i] + 1);
    ASSERT_EQ("ert_Error esm_InStream& vpt_JpvPreCue::read( esm_InStream& inA ):\nchecksum test failed",
              errorOf([&] { readFrom(changed, target); }))
        << i;
  }
  EXPECT_EQ(4, target.id());
  EXPECT_EQ(0, target.yData.size());
  // A zero length with a zero sum passes the test but holds no fields.
  std::string nothing = bytes.substr(0, 10) + std::string(8, '\0');
  EXPECT_NE("(no error)", errorOf([&] { readFrom(nothing, target); }));
  std::string negative = bytes.substr(0, 10) + std::string("\xff\xff\xff\xff", 4) + bytes.substr(14);
  EXPECT_NE(std::string::npos, errorOf([&] { readFrom(negative, target); }).find("parse error"));
}

TEST(JpvPreCue, PlanesAndGraphExpand) {
  vpt_init();
  vpt_JpvPreCue cue;
  fill(cue);
  eim_ByteImage gray;
  cue.getByteImage(gray);
  eim_ByteImage direct;
  vpt_Jpv(cue.yParam).decode(cue.yData, direct);
  ASSERT_EQ(24, gray.width());
  EXPECT_EQ(0, memcmp(direct.data, gray.data, 480));
  // Coded at half size, magnified back to the crop's size.
  ASSERT_TRUE(cue.hasUVByteImage());
  eim_UVByteImage uv;
  cue.getUVByteImage(uv);
  EXPECT_EQ(24, uv.width());
  EXPECT_EQ(20, uv.height());
  cue.uvScale = 1.0f;
  cue.getUVByteImage(uv);
  EXPECT_EQ(12, uv.width());
  EXPECT_EQ(10, uv.height());

  egp_SpatialGraph graph;
  graph.numberOfNodes(9);
  cue.getGraph(graph);
  ASSERT_EQ(3, graph.numberOfNodes());
  EXPECT_EQ(8.0f, graph.node(2).position.x);

  // Without chrominance the colour expansion comes from the luminance.
  cue.uvData.size(0);
  EXPECT_FALSE(cue.hasUVByteImage());
  eim_SegmLCByteImage colour;
  cue.getSegmLCByteImage(colour);
  EXPECT_EQ(0, memcmp(colour.luminance().data, gray.data, 480));
}

TEST(JpvPreCue, PreCueContract) {
  vpt_init();
  vpt_JpvPreCue cue, other;
  fill(cue);
  vpt_SclPreCue scaled;
  EXPECT_TRUE(cue == static_cast<const ebs_Object&>(scaled));
  EXPECT_TRUE(cue == static_cast<const ebs_Object&>(other));
  EXPECT_FALSE(cue == static_cast<const ebs_Object&>(vpt_Jpv()));
  const std::string refusal = "ert_Error ebs_Object& vpt_JpvPreCue::operator=( const ebs_Object& objectA ) : cannot "
                              "convert class 'vpt_SclPreCue&' into 'vpt_JpvPreCue&'";
  EXPECT_EQ(refusal, errorOf([&] { other = static_cast<const ebs_Object&>(scaled); }));
  EXPECT_EQ(refusal, errorOf([&] { other = static_cast<const evc_PreCue&>(scaled); }));
  EXPECT_EQ(refusal, errorOf([&] { other = static_cast<const eim_PreImage&>(scaled); }));
  // And the scaled record refuses this one by the same rule.
  EXPECT_EQ("ert_Error ebs_Object& vpt_SclPreCue::operator=( const ebs_Object& objectA ) : cannot convert class "
            "'vpt_JpvPreCue&' into 'vpt_SclPreCue&'",
            errorOf([&] { scaled = static_cast<const evc_PreCue&>(cue); }));
  cue = static_cast<const ebs_Object&>(cue);
  other = static_cast<const evc_PreCue&>(cue);
  EXPECT_EQ(formOf(cue, esm_IO_BINARY), formOf(other, esm_IO_BINARY));
  vpt_JpvPreCue copy(cue);
  EXPECT_EQ(formOf(cue, esm_IO_BINARY), formOf(copy, esm_IO_BINARY));
}

}  // namespace
