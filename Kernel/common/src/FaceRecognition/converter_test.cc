// The face-graph converter: its stored versions and defaults, the template
// id, the conversion on an image whose landmarks sit at the reference graph
// (the jets at the nodes equal the Gabor library's), the cue forms chosen by
// the flags and the mapper, and the refusals.
#include "Kernel/common/src/FaceRecognition/converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectarr.h"
#include "Kernel/common/src/Basic/objectlist.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/FaceRecognition/facerecognitionlib.h"
#include "Kernel/common/src/VisualCue/compactcue.h"
#include "Kernel/common/src/VisualCue/floatcue.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

// Serves as reference graph and as landmarks alike, so the fit between the two has nothing to
// move. The points lie well inside the 64 by 64 image, and the ids follow the node order.
egp_SpatialGraph faceGraph() {
  egp_SpatialGraph g;
  g.numberOfNodes(5);
  const float points[5][2] = {{20, 24}, {44, 24}, {32, 34}, {24, 44}, {40, 44}};
  for (int32 i = 0; i < 5; ++i) {
    g.node(i).id = i;
    g.node(i).position = ets_Float3DVec(points[i][0], points[i][1], 0);
  }
  return g;
}

// The fixed seed gives the same picture on each call, which lets a test compute its expected jets
// from a second call. The uint32 arithmetic wraps by definition, and the top byte becomes the grey
// value: the first step gives 1018897798, hence 60.
eim_ByteImage noise() {
  eim_ByteImage image(64, 64);
  uint32 seed = 3;
  for (int32 i = 0; i < 64 * 64; ++i) {
    seed = seed * 1664525u + 1013904223u;
    image.data[i] = static_cast<uint8>(seed >> 24);
  }
  return image;
}

class ConverterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vfr_init(); }

  // The work width equals the side of the noise image and equalisation is off, so that the work
  // image can match the input; a test that needs something else changes the returned object.
  static vfr_Converter converter() {
    vfr_Converter c;
    c.refGraphE.assign(faceGraph());
    c.workWidthE = 64;
    c.histEqualizationE = false;
    c.gaborParamE.init(3, 4, 1.5707963267948966, 0.7071067811865476, 6.283185307179586, 2.0);
    return c;
  }
  // Built anew for each call, so no cue of an earlier run is in it. The image id 17 is what cueOf
  // looks for in the resulting cue.
  static epi_CommonDCR carrier() {
    epi_CommonDCR dcr;
    ebs_ObjectPtr image;
    image.adopt(new eim_ByteImage(noise()));
    dcr.set(epi_MAIN_BYTE_IMAGE) = image;
    ebs_ObjectPtr graph = faceGraph().clone();
    dcr.set(epi_MAIN_SPATIAL_GRAPH) = graph;
    dcr.setImageID(17);
    dcr.setApproved(true);
    return dcr;
  }
  static const ebs_Object& cueOf(vfr_Converter& cA) {
    cA.in(carrier());
    // Static so that the returned reference outlives the call. The next cueOf replaces the
    // content, so a caller must be done with one cue before it asks for another.
    static epi_CommonDCR result;
    result = cA.out();
    const auto* id = dynamic_cast<const evc_IdCue*>(result.objectPtr(epi_MAIN_VISUAL_CUE));
    EXPECT_NE(nullptr, id);
    EXPECT_EQ(17, id->idE);
    return *id->cueE.get();
  }
};

TEST_F(ConverterTest, StoredVersionsAndDefaults) {
  const std::string text = fa_test::formOf(vfr_Converter());
  for (const char* line : {"\n1.09\nlm ref =            ", "\nscale factor =      1\n", "\nwork width =        128\n",
                           "\nhist equalization = ", "\ngabor param =       ", "\nsub space dim = -1\n",
                           "\ncue bits = 32\n", "\ncue format id overlay = 0\n", "\nipj sub dim = -1\n"}) {
    EXPECT_NE(std::string::npos, text.find(line)) << line;
  }
  // Version 1.00: the five first fields only; the later ones stay.
  std::string old = text;
  // The newlines on both sides tie the match to a line that holds just this number. Version 109
  // appears as 1.09 in text, so 1.00 stands for 100, below every guard in readInPlace.
  old.replace(old.find("\n1.09\n"), 6, "\n1.00\n");
  // The landmarker field sits before the reference graph and came with version 108, so it is cut
  // out of the middle; the other later fields form the tail and go with the next erase.
  old.erase(old.find("lm ref ="), old.find("ref graph =") - old.find("lm ref ="));
  old.erase(old.find("create abs float cue"));
  vfr_Converter back;
  // Both values differ from the defaults -1 and 32, so the checks below can tell a field left
  // alone from one reset.
  back.subSpaceDimE = 7;
  back.cueBitsE = 8;
  esm_InMemStream in(old.data(), static_cast<int32>(old.size()), esm_IO_ASCII);
  ASSERT_EQ("(no error)", fa_test::errorOf([&] { back.read(in); }));
  EXPECT_EQ(7, back.subSpaceDimE);
  EXPECT_EQ(8, back.cueBitsE);

  // Work widths it cannot convert with are read as stored; the conversion
  // refuses them before it would allocate its work image.
  for (const char* width : {"0", "-5", "1000000"}) {
    SCOPED_TRACE(width);
    std::string narrow = text;
    // 23 characters are the label of 20 and the three digits of 128; the new number may be shorter
    // or longer.
    narrow.replace(narrow.find("work width =        128"), 23, std::string("work width =        ") + width);
    esm_InMemStream in2(narrow.data(), static_cast<int32>(narrow.size()), esm_IO_ASCII);
    vfr_Converter read = converter();
    ASSERT_EQ("(no error)", fa_test::errorOf([&] { read.read(in2); }));
    EXPECT_EQ(std::atoi(width), read.workWidthE);
    // The text comes from a default converter, so reading it emptied the reference graph. It is
    // put back because inProcess checks the graph before the width and would stop there.
    read.refGraphE = converter().refGraphE;
    const std::string error = fa_test::errorOf([&] { read.in(carrier()); });
    // The value 1000000 passes the test for widths below 1 and is caught by vfr_checkWorkWidth;
    // its message starts the same way.
    EXPECT_NE(std::string::npos, error.find("void vfr_Converter::inProcess() const:\nwork width " + std::string(width)))
        << error;
  }
}

TEST_F(ConverterTest, TemplateId) {
  vfr_Converter c;
  c.cueFormatIdOverlayE = 3;
  EXPECT_EQ(3, c.templateId());
  ebs_ObjectSet mapper;
  mapper.add(4, ebs_IntObj(256));
  c.cueMapperRefE.assign(mapper);
  // 256 from entry 4 joined with the overlay 3. The pointer leads into c and is read at once,
  // before the next command sets the member again.
  EXPECT_EQ(259, *static_cast<int32*>(c.execute(ebs_String("get template id"), nullptr)));
  ebs_ObjectPtr boxedId = c.execute(ebs_String("get template id"), ebs_ObjectList());
  EXPECT_EQ(259, static_cast<const ebs_IntObj&>(*boxedId).value);
  // An object that is not a set is ignored for the id, although a conversion to amplitudes refuses
  // it.
  c.cueMapperRefE.assign(ebs_IntArr());
  EXPECT_EQ(3, c.templateId());
  EXPECT_TRUE(c.canExecute(ebs_String("get template id")));
  // One trailing space is enough to miss: the command name has to match whole.
  EXPECT_FALSE(c.canExecute(ebs_String("get template id ")));
}

TEST_F(ConverterTest, JetsAtTheNodesAndTheCueForms) {
  vfr_Converter c = converter();
  const ebs_Object& jets = cueOf(c);
  const auto* arr = dynamic_cast<const egc_APhHomCueArr*>(&jets);
  ASSERT_NE(nullptr, arr);
  // The landmarks sit at the reference graph: the work image is the image
  // and the jets are the Gabor library's at the nodes.
  egc_APhSpcCueImg direct;
  direct.image(noise(), c.gaborParamE);
  ege_Cluster2D nodes;
  nodes = faceGraph().positionsXY();
  egc_APhHomCueArr want;
  direct.extractCues(nodes, want);
  ASSERT_EQ(want.storeE.size(), arr->storeE.size());
  // Two empty arrays would agree in size and leave the loop below with nothing to compare.
  ASSERT_GT(want.storeE.size(), 0);
  for (int32 i = 0; i < want.storeE.size(); ++i) {
    // The tolerance grows with the amplitude: 0.001 near zero and 0.01 at an amplitude of 9,
    // leaving room for rounding in the fit and warp.
    EXPECT_NEAR(want.storeE[i].abs, arr->storeE[i].abs, 1e-3 * (1 + want.storeE[i].abs)) << i;
  }
  // Kept as a number because arr points into the result that the next cueOf replaces.
  const int32 n = want.storeE.size();

  c.createAbsFloatCueE = true;
  c.createCplFloatCueE = true;  // the amplitudes win
  const auto* abs = dynamic_cast<const evc_FloatCue*>(&cueOf(c));
  ASSERT_NE(nullptr, abs);
  EXPECT_EQ(n, abs->vecE.size());
  double length = 0;
  for (int32 i = 0; i < abs->vecE.size(); ++i) length += abs->vecE[i] * abs->vecE[i];
  EXPECT_NEAR(1.0, length, 1e-4);

  c.createAbsFloatCueE = false;
  const auto* cpl = dynamic_cast<const evc_FloatCue*>(&cueOf(c));
  ASSERT_NE(nullptr, cpl);
  EXPECT_EQ(2 * n, cpl->vecE.size());

  // A mapper set: sub space dim cuts, cue bits pick float or compact.
  c.createAbsFloatCueE = true;
  // An empty set is still a mapper: it has no entry 8, so the run reaches createMappedCue, and no
  // entry 4, so the format id below is the overlay 5 alone.
  c.cueMapperRefE.assign(ebs_ObjectSet());
  c.subSpaceDimE = 6;
  c.cueFormatIdOverlayE = 5;
  const auto* mapped = dynamic_cast<const evc_FloatCue*>(&cueOf(c));
  ASSERT_NE(nullptr, mapped);
  EXPECT_EQ(6, mapped->vecE.size());
  EXPECT_EQ(5, mapped->formatIdE);
  c.cueBitsE = 8;
  EXPECT_NE(nullptr, dynamic_cast<const evc_CompactCue*>(&cueOf(c)));
  c.subSpaceDimE = -3;  // below -1: nothing kept
  c.cueBitsE = 32;
  // Needs the 32 bits set just above, since the compact cue is another class and the reference
  // cast would throw.
  EXPECT_EQ(0, dynamic_cast<const evc_FloatCue&>(cueOf(c)).vecE.size());
}

TEST_F(ConverterTest, Refusals) {
  const std::string head = "void vfr_Converter::inProcess() const:\n";
  auto errorOfRun = [](vfr_Converter& cA, const epi_CommonDCR& dcrA) {
    return fa_test::errorOf([&] { cA.in(dcrA); });
  };
  vfr_Converter c = converter();
  // The mapper is looked at in the amplitude branch alone; without this flag the three wrong
  // mappers below would go unnoticed.
  c.createAbsFloatCueE = true;
  c.cueMapperRefE.assign(ebs_IntArr());
  EXPECT_NE(std::string::npos, errorOfRun(c, carrier()).find(head + "Wrong cue mapper"));
  ebs_ObjectSet retired;
  // An empty array is a collection and passes the class check for entry 8. With no entry 9 the
  // call goes to createCpsCue, which throws.
  retired.add(8, ebs_ObjectArr());
  c.cueMapperRefE.assign(retired);
  EXPECT_NE(std::string::npos, errorOfRun(c, carrier()).find("function is no longer supported"));
  ebs_ObjectSet strange;
  // Neither entry 4 nor entry 8 is present, so this one gets as far as applyCueMapper, which reads
  // entry 2.
  strange.add(2, ebs_IntArr());
  c.cueMapperRefE.assign(strange);
  EXPECT_NE(std::string::npos,
            errorOfRun(c, carrier()).find("cue mapper entry 2 of class 'ebs_IntArr' is not a ebs_FloatObj"));

  vfr_Converter noRef = converter();
  noRef.refGraphE = ebs_ObjectRef();
  EXPECT_NE(std::string::npos, errorOfRun(noRef, carrier()).find("ref graph of class 'NULL' is not a egp_SpatialGraph"));
  vfr_Converter plain = converter();
  epi_CommonDCR noGraph = carrier();
  noGraph.objectSet().remove(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_NE(std::string::npos, errorOfRun(plain, noGraph).find("epi_MAIN_SPATIAL_GRAPH holds no spatial graph"));
  plain.imageProjectorRefE.assign(ebs_ObjectArr());
  // The array itself is an accepted collection; its first element is the wrong one, hence index 0
  // in the message. No cue flag is set, which shows that projectors are checked for plain jets
  // too.
  static_cast<ebs_ObjectArr&>(*plain.imageProjectorRefE.get()).pushBack(ebs_IntArr());
  EXPECT_NE(std::string::npos,
            errorOfRun(plain, carrier()).find("image projector 0 of class 'ebs_IntArr' is not a vfs_ImageProjector"));

  // A landmark that is not a finite number reaches the equalised box and
  // the jets through the fit; the jets refuse the positions it gives.
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    SCOPED_TRACE(bad);
    vfr_Converter equalizing = converter();
    // The shared converter has equalisation off, and without it the box conversion would be
    // skipped.
    equalizing.histEqualizationE = true;
    epi_CommonDCR dcr = carrier();
    egp_SpatialGraph landmarks = faceGraph();
    // One bad coordinate in one node is enough, as the fit uses all nodes together.
    landmarks.node(2).position.x = bad;
    ebs_ObjectPtr held = landmarks.clone();
    dcr.set(epi_MAIN_SPATIAL_GRAPH) = held;
    EXPECT_NE(std::string::npos, errorOfRun(equalizing, dcr).find("is not finite"));
  }
}

}  // namespace
