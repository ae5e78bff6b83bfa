// The quality filter: its stored form, the band mask (radii from the centre
// cell, strict bounds, rebuilt for a new width or radii), and runs on a
// textured face warped from a known similarity: histogram bits, feature
// sample, saturation thresholds, usable nodes, further info and its mask,
// and the refusals. The frequency ratio is checked against numpy in the
// cross-check script.
#include "Kernel/common/src/FaceRecognition/qualityfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/Tensor/rect.h"

namespace {

const float kQfRef[6][2] = {{20, 18}, {44, 18}, {50, 34}, {40, 50}, {24, 50}, {14, 34}};

egp_SpatialGraph qfReference() {
  egp_SpatialGraph g;
  g.numberOfNodes(6);
  for (int32 i = 0; i < 6; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(kQfRef[i][0], kQfRef[i][1], 0);
  }
  return g;
}

// The reference turned by 10 degrees, scaled by 1.2 and moved into a 96 x 96 frame.
ets_Float3DVec qfToFrame(float xA, float yA) {
  const float c = std::cos(0.17453292f) * 1.2f, s = std::sin(0.17453292f) * 1.2f;
  return ets_Float3DVec(c * xA - s * yA + 12.0f, s * xA + c * yA + 6.0f, 0.0f);
}

egp_SpatialGraph qfFace() {
  egp_SpatialGraph g = qfReference();
  for (int32 i = 0; i < 6; ++i) g.node(i).position = qfToFrame(kQfRef[i][0], kQfRef[i][1]);
  return g;
}

// Texture of grey levels 60 .. 187.
eim_ByteImage qfFrame() {
  eim_ByteImage image(96, 96);
  uint32 seed = 11;
  for (int32 i = 0; i < 96 * 96; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(60 + (seed >> 25));
  }
  return image;
}

epi_CommonDCR qfCarrier(const eim_ByteImage& frameA, const egp_SpatialGraph& faceA) {
  epi_CommonDCR dcr;
  ebs_ObjectPtr image;
  image.adopt(new eim_ByteImage(frameA));
  dcr.set(epi_MAIN_BYTE_IMAGE) = image;
  dcr.set(epi_MAIN_SPATIAL_GRAPH) = faceA.clone();
  dcr.setApproved(true);
  return dcr;
}

vfr_QualityFilter qfFilter() {
  vfr_QualityFilter q;
  q.refGraphE.assign(qfReference());
  q.workWidthE = 64;
  q.middleFrequencyBandE = 8;
  q.highFrequencyBandE = 24;
  q.featureNodeArrE.size(6);
  for (int32 i = 0; i < 6; ++i) q.featureNodeArrE[i] = 1;
  return q;
}

class QualityFilterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }
};

TEST_F(QualityFilterTest, StoredFormAndAssignment) {
  vfr_QualityFilter q = qfFilter();
  q.outputFurtherInfoE = true;
  q.saturationAreaThresholdE = 33;
  const std::string text = fa_test::formOf(q);
  for (const char* line :
       {"\n1.00\nref graph =\t\t\t\tebs_ObjectRef to egp_SpatialGraph", "\nscale factor =\t\t\t\t1.3\n",
        "\nwork width =\t\t\t\t64\n", "\nlow frequency band =\t\t0\n", "\nmiddle frequency band =\t8\n",
        "\nhigh frequency band =\t\t24\n", "\nsaturation range =\t\t\t10\n", "\nfeature node on/off =\t\tebs_IntArr",
        "\nsaturation intensity threshold = 200\n", "\nsaturation area threshold = 33\n",
        "\noutput further info = true\n"}) {
    EXPECT_TRUE(fa_test::contains(text, line)) << line;
  }
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const std::string form = fa_test::formOf(q, type);
    vfr_QualityFilter back;
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), type);
    back.read(in);
    EXPECT_EQ(33, back.saturationAreaThresholdE);
    EXPECT_TRUE(back.outputFurtherInfoE);
    EXPECT_EQ(6, back.featureNodeArrE.size());
    EXPECT_EQ(8, back.middleFrequencyBandE);
  }
  const struct {
    const char* from;
    const char* to;
    const char* error;
  } bad[] = {{"\n1.00\n", "\n1.01\n", "is newer than version number '100'"},
             {"output further info = true", "", "output further info ="}};
  for (const auto& b : bad) {
    std::string form = text;
    form.replace(form.find(b.from), std::strlen(b.from), b.to);
    vfr_QualityFilter back;
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { back.read(in); }), b.error)) << b.to;
  }
  // Work widths it cannot filter with are read as stored; processing
  // refuses a negative one and one beyond the bound before it allocates the
  // band mask, while a width of 0 runs until the transform refuses it, the
  // statistics of the frame already taken.
  for (const char* width : {"-1", "5000", "0"}) {
    std::string form = text;
    form.replace(form.find("work width =\t\t\t\t64"), 18, std::string("work width =\t\t\t\t") + width);
    vfr_QualityFilter back;
    esm_InMemStream in(form.data(), static_cast<int64>(form.size()), esm_IO_ASCII);
    EXPECT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); })) << width;
    const std::string error = fa_test::errorOf([&] { back.in(qfCarrier(qfFrame(), qfFace())); });
    if (std::string(width) == "0") {
      EXPECT_TRUE(fa_test::contains(error, "transformXXX : image width < 8: not implemented")) << error;
      EXPECT_GT(back.results().maxIntensityE, 0);
    } else {
      EXPECT_TRUE(fa_test::contains(error, std::string("work width ") + width + " is outside 0 .. 4096")) << error;
    }
  }

  // Assignment takes the settings, not the results.
  q.in(qfCarrier(qfFrame(), qfFace()));
  vfr_QualityFilter other;
  other = q;
  EXPECT_EQ(fa_test::formOf(q), fa_test::formOf(other));
  EXPECT_EQ(0, other.results().normImageE.width());
  EXPECT_EQ(256, other.results().histogramE.size());
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { q = static_cast<const ebs_Object&>(ebs_IntArr()); }),
                                "ebs_Object& vfr_QualityFilter::operator=( const ebs_Object& objectA ) : cannot "
                                "convert class 'ebs_IntArr&' into 'vfr_QualityFilter&'"));
}

TEST_F(QualityFilterTest, BandMaskAndItsRebuilding) {
  vfr_QualityFilter q;
  q.refGraphE.assign(qfReference());
  q.init();
  const eim_ByteImage& mask = q.bandMask();
  ASSERT_EQ(128, mask.width());
  auto band = [&](int32 xA, int32 yA) { return static_cast<int32>(mask.data[yA * mask.width() + xA]); };
  EXPECT_EQ(2, band(64, 64));   // r = 0 is not above the low radius
  EXPECT_EQ(0, band(65, 64));
  EXPECT_EQ(0, band(64, 83));   // r = 19
  EXPECT_EQ(2, band(84, 64));   // r = 20 exactly
  EXPECT_EQ(2, band(76, 80));   // r = 20 on a diagonal
  EXPECT_EQ(1, band(94, 64));   // r = 30
  EXPECT_EQ(1, band(64, 123));  // r = 59
  EXPECT_EQ(2, band(64, 124));  // r = 60
  EXPECT_EQ(2, band(0, 0));
  EXPECT_EQ(2, band(127, 127));

  // A new width or radius builds the mask again, so does reset().
  q.workWidthE = 32;
  q.init();
  EXPECT_EQ(32, q.bandMask().width());
  q.lowFrequencyBandE = 2;
  q.init();
  EXPECT_EQ(2, q.bandMask().data[16 * 32 + 17]);
  q.lowFrequencyBandE = 0;
  q.reset();
  q.init();
  EXPECT_EQ(0, q.bandMask().data[16 * 32 + 17]);
  q.reinit();  // reset under the recognition modules' name
  q.init();
  EXPECT_EQ(0, q.bandMask().data[16 * 32 + 17]);
  q.in(qfCarrier(qfFrame(), qfFace()));  // the run's transform takes 32 too
  EXPECT_EQ(32, q.results().normImageE.width());
}

TEST_F(QualityFilterTest, MeasuresOfATexturedFace) {
  vfr_QualityFilter q = qfFilter();
  q.in(qfCarrier(qfFrame(), qfFace()));
  const vfr_QualityResults& r = q.results();
  EXPECT_EQ(64, r.normImageE.width());
  EXPECT_EQ(187, r.maxIntensityE);
  EXPECT_EQ(60, r.minIntensityE);
  EXPECT_EQ(7, r.contrastBitsE);  // 127
  int32 total = 0;
  for (int32 v = 0; v < 256; ++v) total += r.histogramE[v];
  EXPECT_GT(total, 1000);
  EXPECT_LT(total, 96 * 96);
  EXPECT_GE(r.histogramBitsE, 6);
  // The grey sample: the 3 x 3 pixels of the normalised face at every node
  // of the reference enlarged about its mean, the variance divided by the
  // square of the contrast bits.
  {
    const float gx = (20 + 44 + 50 + 40 + 24 + 14) / 6.0f, gy = (18 + 18 + 34 + 50 + 50 + 34) / 6.0f;
    double sum = 0, sumSq = 0;
    for (int32 i = 0; i < 6; ++i) {
      const int32 x = static_cast<int32>(gx + 1.3f * (kQfRef[i][0] - gx));
      const int32 y = static_cast<int32>(gy + 1.3f * (kQfRef[i][1] - gy));
      for (int32 dy = -1; dy <= 1; ++dy) {
        for (int32 dx = -1; dx <= 1; ++dx) {
          const double v = r.normImageE.data[(y + dy) * 64 + x + dx];
          sum += v;
          sumSq += v * v;
        }
      }
    }
    const double mean = sum / 54;
    EXPECT_NEAR(mean, r.featureMeanE, 1e-4);
    EXPECT_NEAR((sumSq / 54 - mean * mean) / 49, r.featureVarianceE, 1e-3);
  }
  // numpy's fft2 of this normalised face made mean-free inside the enlarged
  // outline, in its natural order (zero frequency at cell (0, 0)) under the
  // band mask: 0.4039498 (the mask laid over the centred spectrum would give
  // 0.9715301).
  EXPECT_NEAR(0.4039498, r.frequencyRatioE, 2e-6);
  EXPECT_FLOAT_EQ(static_cast<float>(r.frequencyRatioE * 100.0 / r.featureVarianceE), r.qualityE);
  EXPECT_FALSE(r.saturatedE);
  EXPECT_EQ((std::vector<int32>{1, 1, 1, 1, 1, 1}), fa_test::ints(r.usableNodeArrE));

  // Feature entries other than 1, and those past the array, leave nodes out.
  const float mean = r.featureMeanE;
  q.featureNodeArrE.size(3);
  q.featureNodeArrE[0] = 2;
  q.featureNodeArrE[1] = -1;
  q.featureNodeArrE[2] = 1;
  q.in(qfCarrier(qfFrame(), qfFace()));
  EXPECT_NE(mean, r.featureMeanE);
  q.featureNodeArrE[2] = 0;
  q.in(qfCarrier(qfFrame(), qfFace()));
  EXPECT_TRUE(std::isnan(r.featureMeanE));
  EXPECT_TRUE(std::isnan(r.qualityE));

  // A uniform face: one populated grey level, no contrast, zero spectrum.
  eim_ByteImage flat(96, 96);
  std::memset(flat.data, 100, 96 * 96);
  q.in(qfCarrier(flat, qfFace()));
  EXPECT_EQ(1, r.histogramBitsE);
  EXPECT_EQ(0, r.contrastBitsE);
  EXPECT_TRUE(std::isnan(r.frequencyRatioE));
  // A grey level needs 11 pixels inside the face to count.
  const ets_Float3DVec mid = qfToFrame(32, 34);
  for (int32 pixels : {10, 11}) {
    for (int32 k = 0; k < pixels; ++k) flat.data[static_cast<int32>(mid.y) * 96 + static_cast<int32>(mid.x) + k - 5] = 50;
    q.in(qfCarrier(flat, qfFace()));
    EXPECT_EQ(pixels - 9, r.histogramBitsE) << pixels;  // one level (bits 1), then two (bits 2)
    EXPECT_EQ(pixels, r.histogramE[50]);
  }
  // Grey level 255 never counts toward the populated levels.
  std::memset(flat.data, 255, 96 * 96);
  q.in(qfCarrier(flat, qfFace()));
  EXPECT_EQ(0, r.histogramBitsE);
}

TEST_F(QualityFilterTest, SaturationThresholdsNodesAndMask) {
  // Bright spots of 250 at face node 0 and inside the face, one pixel of
  // exactly L = 240 next to node 3.
  eim_ByteImage frame = qfFrame();
  const egp_SpatialGraph face = qfFace();
  const ets_Float3DVec n0 = face.node(0).position, n3 = face.node(3).position, mid = qfToFrame(32, 34);
  for (const ets_Float3DVec& at : {n0, mid}) {
    for (int32 y = -4; y <= 4; ++y) {
      for (int32 x = -4; x <= 4; ++x) frame.data[(static_cast<int32>(at.y) + y) * 96 + static_cast<int32>(at.x) + x] = 250;
    }
  }
  const int32 atL = static_cast<int32>(n3.y) * 96 + static_cast<int32>(n3.x) + 1;
  frame.data[atL] = 240;
  vfr_QualityFilter q = qfFilter();
  q.saturationAreaThresholdE = 0;
  q.in(qfCarrier(frame, face));
  const vfr_QualityResults& r = q.results();
  const int32 saturated = r.saturatedPixelsE;
  ASSERT_GT(saturated, 5);
  EXPECT_TRUE(r.saturatedE);
  EXPECT_EQ((std::vector<int32>{0, 1, 1, 1, 1, 1}), fa_test::ints(r.usableNodeArrE));

  const struct {
    int32 intensity, area;
    bool saturated;
  } cases[] = {{249, saturated - 1, true}, {250, saturated - 1, false}, {249, saturated, false}};
  for (const auto& c : cases) {
    q.saturationIntensityThresholdE = c.intensity;
    q.saturationAreaThresholdE = c.area;
    q.in(qfCarrier(frame, face));
    EXPECT_EQ(c.saturated, r.saturatedE) << c.intensity << " " << c.area;
    EXPECT_EQ(c.saturated ? 0 : 1, r.usableNodeArrE[0]);
  }

  // Further info: the mask needs the toolkit box when saturated.
  q.saturationAreaThresholdE = 0;
  q.saturationIntensityThresholdE = 200;
  q.outputFurtherInfoE = true;
  epi_CommonDCR dcr = qfCarrier(frame, face);
  EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { q.in(dcr); }),
                                "const ets_FloatRect& epi_CommonDCR::boundingBox() const: no bounding box available"));
  EXPECT_TRUE(r.saturatedE);
  EXPECT_EQ(96, r.saturationMaskE.width());
  ebs_ObjectPtr box;
  box.adopt(new ets_FloatRect(-20.0f, -20.0f, 500.0f, 500.0f));  // beyond the frame: clipped
  dcr.set(epi_TOOLKIT_BOUNDING_BOX) = box;
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { q.in(dcr); }));
  const eim_ByteImage& mask = r.saturationMaskE;
  EXPECT_EQ(0, mask.data[static_cast<int32>(mid.y) * 96 + static_cast<int32>(mid.x)]);
  EXPECT_EQ(1, mask.data[atL]);
  EXPECT_EQ(1, mask.data[0]);
  int32 zeros = 0;
  for (int32 i = 0; i < 96 * 96; ++i) zeros += mask.data[i] == 0 ? 1 : 0;
  EXPECT_GT(zeros, 81);  // the inner spot and the part of the other inside the face
  EXPECT_LT(zeros, 162);

  // Not saturated: an all-1 mask; the further graph is the enlarged
  // reference (the face is an exact similarity image of it).
  q.saturationIntensityThresholdE = 255;
  q.in(qfCarrier(frame, face));
  for (int32 i = 0; i < 96 * 96; ++i) ASSERT_EQ(1, r.saturationMaskE.data[i]);
  ASSERT_EQ(6, r.furtherGraphE.numberOfNodes());
  const float gx = (20 + 44 + 50 + 40 + 24 + 14) / 6.0f, gy = (18 + 18 + 34 + 50 + 50 + 34) / 6.0f;
  for (int32 i = 0; i < 6; ++i) {
    EXPECT_NEAR(gx + 1.3f * (kQfRef[i][0] - gx), r.furtherGraphE.node(i).position.x, 1e-3) << i;
    EXPECT_NEAR(gy + 1.3f * (kQfRef[i][1] - gy), r.furtherGraphE.node(i).position.y, 1e-3) << i;
  }
}

TEST_F(QualityFilterTest, RefusalsAndBorders) {
  vfr_QualityFilter q = qfFilter();
  q.in(qfCarrier(qfFrame(), qfFace()));
  const float quality = q.results().qualityE;
  egp_SpatialGraph small = qfFace();
  small.numberOfNodes(5);
  epi_CommonDCR noImage = qfCarrier(qfFrame(), qfFace());
  noImage.set(epi_MAIN_BYTE_IMAGE) = ebs_ObjectPtr();
  vfr_QualityFilter noRef = qfFilter();
  noRef.refGraphE.assign(ebs_IntArr());
  const struct {
    vfr_QualityFilter* filter;
    epi_CommonDCR dcr;
    const char* error;
  } cases[] = {{&q, qfCarrier(qfFrame(), small), "face graph has 5 nodes, the reference graph 6"},
               {&q, noImage, "epi_MAIN_BYTE_IMAGE holds no byte image"},
               {&noRef, qfCarrier(qfFrame(), qfFace()), "ref graph of class 'ebs_IntArr' is not a egp_SpatialGraph"}};
  for (const auto& c : cases) {
    EXPECT_TRUE(fa_test::contains(fa_test::errorOf([&] { c.filter->in(c.dcr); }), c.error)) << c.error;
  }
  EXPECT_EQ(quality, q.results().qualityE);

  // Nodes on and past the frame's edges: neighbourhoods are clipped.
  egp_SpatialGraph edge = qfFace();
  edge.node(0).position = ets_Float3DVec(0, 0, 0);
  edge.node(2).position = ets_Float3DVec(95.5f, 40, 0);
  edge.node(4).position = ets_Float3DVec(-30, 99, 0);
  eim_ByteImage bright = qfFrame();
  std::memset(bright.data, 250, 96 * 96);
  q.saturationAreaThresholdE = 0;
  q.saturationIntensityThresholdE = 0;
  q.outputFurtherInfoE = true;
  epi_CommonDCR dcr = qfCarrier(bright, edge);
  ebs_ObjectPtr box;
  box.adopt(new ets_FloatRect(-1e30f, -1e30f, 1e30f, 1e30f));
  dcr.set(epi_TOOLKIT_BOUNDING_BOX) = box;
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { q.in(dcr); }));
  EXPECT_EQ(6, q.results().usableNodeArrE.size());
}

}  // namespace
