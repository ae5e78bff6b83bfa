// The converter module: the source it chooses, the landmarker's
// confidence, the cue, pre-cue and restore modes, its refusals, its two
// commands, copies and stored form.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/memstream.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/binclassifiermodule.h"
#include "Kernel/common/src/Classifier/testing/doubles.h"
#include "Kernel/common/src/Converter/converterlib.h"
#include "Kernel/common/src/Converter/convertermodule.h"
#include "Kernel/common/src/Converter/cuecreator.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/segmlcbyteimage.h"
#include "Kernel/common/src/Image/uvbyteimage.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"

namespace {

using fa_test::errorOf;

const std::string kSig = "ert_Error void vcv_ConverterModule::inProcess() const:\n";
const std::string kExecSig =
    "ert_Error const void* vcv_ConverterModule::execute( const ebs_String& commandA, const void* argPtrA ):\n";

// Makes scored cues holding the landmark confidence as score and the input
// image's width as the wrapped cue's score; remembers the input's class.
class StampingCreator : public vcv_CueCreator {
 public:
  StampingCreator(int32 formatIdA, uint32 imageClassA) : formatId(formatIdA), imageClass(imageClassA) {}
  const ebs_ClassId& cueClassId() const override { return vcv_classIdOf(vcv_CID_ScoredCue); }
  const ebs_ClassId& imageClassId() const override { return ebs_classIdByNumber(imageClass); }
  int32 cueFormatId() const override { return formatId; }
  float process(const eim_Image& imageA, const egp_SpatialGraph&, float lmConfA, evc_Cue& cueA) const override {
    seen = imageA.classId().number;
    cueA.score(lmConfA);
    static_cast<vcv_ScoredCue&>(cueA).cueRefE.assign(
        vcv_ScoredCue(vcv_ScoredCue(), static_cast<float>(imageA.width())));
    return 0;
  }
  int32 formatId;
  uint32 imageClass;
  mutable uint32 seen = 0;
};

// Stores the gray face (the luminance of a combined image), graph and id.
class CropCreator : public evc_PreCueCreator {
 public:
  const ebs_ClassId& preCueClassId() const override { return vpt_classIdOf(vpt_CID_SclPreCue); }
  using evc_PreCueCreator::createPreCue;
  void createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA,
                    evc_PreCue& preCueA) const override {
    seen = imageA.classId().number;
    vpt_SclPreCue& cue = static_cast<vpt_SclPreCue&>(preCueA);
    const eim_SegmLCByteImage* lc = dynamic_cast<const eim_SegmLCByteImage*>(&imageA);
    cue.image = lc != nullptr ? lc->luminance() : static_cast<const eim_ByteImage&>(imageA);
    cue.graph = graphA;
    cue.idE = idA;
  }
  mutable uint32 seen = 0;
};

template <class Type>
ebs_ObjectPtr held(Type* objectA) {
  ebs_ObjectPtr ptr;
  ptr.adopt(objectA);
  return ptr;
}

egp_SpatialGraph graphOf(int32 nodesA) {
  egp_SpatialGraph graph;
  graph.numberOfNodes(nodesA);
  return graph;
}

class ConverterModuleTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vcv_init();
    vpt_init();
    vct_init();
  }
  void SetUp() override {
    creator = new StampingCreator(7, eim_CID_SegmLCByteImage);
    module.cueCreatorE = held(creator);
  }
  static vpt_SclPreCue preCue(int32 idA, int32 widthA) {
    vpt_SclPreCue cue;
    cue.idE = idA;
    cue.image = eim_ByteImage(widthA, 4);
    cue.graph = graphOf(3);
    return cue;
  }
  // A landmarker whose confidence is 0.25.
  static vcl_BinClassifierModule landmarker() {
    vcl_BinClassifierModule lm;
    lm.classifierE.assign(vct_FixedBinClassifier(0.25f, ""));
    lm.processApprovedOnlyE = false;
    return lm;
  }
  const vcv_ScoredCue& cue() { return static_cast<const vcv_ScoredCue&>(*module.dcr().objectPtr(epi_MAIN_VISUAL_CUE)); }
  float inputWidth() { return static_cast<const vcv_ScoredCue&>(*cue().cueRefE.get()).scoreE; }
  float storedConfidence() { return static_cast<const ebs_FloatObj&>(*module.dcr().objectPtr(epi_CONFIDENCE)).value; }
  void face(int32 widthA, bool uvA) {
    module.dcr().set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(widthA, 8));
    module.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(graphOf(2));
    if (uvA) module.dcr().set(epi_MAIN_UV_IMAGE).assign(eim_UVByteImage(widthA / 2, 4));
  }

  vcv_ConverterModule module;
  StampingCreator* creator = nullptr;
};

TEST_F(ConverterModuleTest, CueFromTheCarrierFace) {
  face(8, false);
  module.dcr().set(epi_PRE_CUE).assign(preCue(7, 6));
  module.inProcess();
  EXPECT_EQ(8.0f, inputWidth());  // the carrier's image, not the pre-cue's
  EXPECT_EQ(0.7f, cue().scoreE);
  EXPECT_EQ(0.7f, storedConfidence());
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_PRE_CUE));
  EXPECT_EQ(static_cast<uint32>(eim_CID_ByteImage), creator->seen);

  // With chrominance the creator wanting the combined image gets it; one
  // wanting a gray image gets the byte image. The landmarker's confidence
  // is taken.
  module.lmRefE.assign(landmarker());
  face(8, true);
  module.inProcess();
  EXPECT_EQ(static_cast<uint32>(eim_CID_SegmLCByteImage), creator->seen);
  EXPECT_EQ(0.25f, storedConfidence());
  EXPECT_EQ(0.25f, cue().scoreE);
  creator->imageClass = eim_CID_ByteImage;
  module.inProcess();
  EXPECT_EQ(static_cast<uint32>(eim_CID_ByteImage), creator->seen);
}

TEST_F(ConverterModuleTest, CueFromAPreCue) {
  module.lmRefE.assign(landmarker());
  // Only a pre-cue of the creator's format: no landmarker, confidence 0.7.
  module.dcr().set(epi_PRE_CUE).assign(preCue(7, 6));
  module.inProcess();
  EXPECT_EQ(6.0f, inputWidth());
  EXPECT_EQ(0.7f, storedConfidence());
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_PRE_CUE));
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_MAIN_BYTE_IMAGE));  // the temporary carrier is dropped
  // Another format: the landmarker runs on the rebuilt face.
  module.dcr().set(epi_PRE_CUE).assign(preCue(3, 6));
  module.inProcess();
  EXPECT_EQ(0.25f, storedConfidence());
  // Mode in takes the pre-cue even when the carrier holds a face.
  module.processModeE = 2;
  face(8, false);
  module.dcr().set(epi_PRE_CUE).assign(preCue(7, 5));
  module.inProcess();
  EXPECT_EQ(5.0f, inputWidth());
}

TEST_F(ConverterModuleTest, PreCueOutAndRestore) {
  CropCreator* crops = new CropCreator;
  module.preCueCreatorE = held(crops);
  ASSERT_EQ(nullptr, module.execute("set pretemplate mode", const_cast<char*>("OUT")));
  EXPECT_EQ(1, module.processModeE);
  face(8, true);
  module.dcr().set(epi_MAIN_VISUAL_CUE).assign(vcv_ScoredCue());
  module.dcr().set(epi_PRE_CUE).assign(ebs_IntObj(1));  // replaced by the creator's class
  module.inProcess();
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(static_cast<uint32>(eim_CID_SegmLCByteImage), crops->seen);
  const vpt_SclPreCue& stored = static_cast<const vpt_SclPreCue&>(*module.dcr().objectPtr(epi_PRE_CUE));
  EXPECT_EQ(7, stored.idE);
  EXPECT_EQ(8, stored.image.width());

  // Restore rebuilds image and graph from it and drops cue and pre-cue.
  module.execute("set pretemplate mode", const_cast<char*>("restore"));
  module.dcr() = epi_CommonDCR();
  module.dcr().set(epi_PRE_CUE).assign(preCue(1, 6));
  module.dcr().set(epi_MAIN_VISUAL_CUE).assign(vcv_ScoredCue());
  module.inProcess();
  EXPECT_EQ(6, module.dcr().image(epi_MAIN_BYTE_IMAGE).width());
  EXPECT_EQ(3, module.dcr().spatialGraph(epi_MAIN_SPATIAL_GRAPH).numberOfNodes());
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_MAIN_UV_IMAGE));
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_MAIN_VISUAL_CUE));
  EXPECT_EQ(nullptr, module.dcr().heldObject(epi_PRE_CUE));
}

TEST_F(ConverterModuleTest, Refusals) {
  struct Case {
    int32 mode;
    bool image, graph, preCue;
    std::string error;
  } cases[] = {
      {0, true, false, true, "data carrier contains no useful information for this module"},
      {0, false, false, false, "data carrier contains no useful information for this module"},
      {2, true, true, false, "pretemplate expected"},
      {3, true, true, false, "pretemplate expected"},
      {1, true, true, false, "pre cue creator missing"},
  };
  for (const Case& c : cases) {
    module.dcr() = epi_CommonDCR();
    module.processModeE = c.mode;
    if (c.image) module.dcr().set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(4, 4));
    if (c.graph) module.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(graphOf(1));
    if (c.preCue) module.dcr().set(epi_PRE_CUE).assign(preCue(7, 4));
    EXPECT_EQ(kSig + c.error, errorOf([&] { module.inProcess(); })) << c.mode;
  }
  // Missing cue creator comes after the landmarker ran; a stored mode out
  // of range acts as off.
  module.processModeE = 9;
  face(8, false);
  module.lmRefE.assign(landmarker());
  module.cueCreatorE.release();
  EXPECT_EQ(kSig + "cue creator missing", errorOf([&] { module.inProcess(); }));
  EXPECT_EQ(0.25f, module.dcr().confidence());
  // Referenced objects of the wrong kind, before the carrier changes.
  module.cueCreatorE.assign(ebs_IntObj(1));
  EXPECT_EQ(kSig + "incorrect cue creator 'ebs_IntObj'\n", errorOf([&] { module.inProcess(); }));
  module.cueCreatorE = held(new StampingCreator(7, 0));
  module.preCueCreatorE.assign(ebs_IntObj(1));
  EXPECT_EQ(kSig + "incorrect precue creator 'ebs_IntObj'\n", errorOf([&] { module.inProcess(); }));
  EXPECT_EQ(kExecSig + "incorrect precue creator 'ebs_IntObj'\n",
            errorOf([&] { module.execute("get template id", nullptr); }));
  module.preCueCreatorE.release();
  module.lmRefE.assign(ebs_IntObj(1));
  EXPECT_EQ(kSig + "incorrect landmarker 'ebs_IntObj'\n", errorOf([&] { module.inProcess(); }));
  // Carrier entries of the wrong class are refused, not cast.
  module.lmRefE.release();
  module.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(ebs_IntObj(1));
  EXPECT_EQ(kSig + "image or graph in dcr of wrong class (eim_ByteImage, ebs_IntObj)",
            errorOf([&] { module.inProcess(); }));
}

// A chrominance entry of another class is taken as it stands: only the
// combined image uses it, and that refuses it by its own check.
TEST_F(ConverterModuleTest, ChrominanceOfAnotherClassOnlyMattersWhereCombined) {
  const std::string combine =
      "ert_Error eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr&, const ebs_ObjectPtr& ): uvImagePtrA is 0 or "
      "invalid";
  module.preCueCreatorE = held(new CropCreator);
  struct Case {
    int32 mode;
    uint32 wanted;
    std::string error;  // "(no error)": the cue is made from the byte image
  } cases[] = {
      {0, eim_CID_ByteImage, "(no error)"},
      {0, eim_CID_SegmLCByteImage, combine},
      {1, eim_CID_ByteImage, combine},
  };
  for (const Case& c : cases) {
    module.dcr() = epi_CommonDCR();
    face(8, false);
    module.dcr().set(epi_MAIN_UV_IMAGE).assign(ebs_IntObj(1));
    module.processModeE = c.mode;
    creator->imageClass = c.wanted;
    EXPECT_EQ(c.error, errorOf([&] { module.inProcess(); })) << c.mode << " " << c.wanted;
    if (c.error == "(no error)") {
      EXPECT_EQ(static_cast<uint32>(eim_CID_ByteImage), creator->seen);
      EXPECT_EQ(8.0f, inputWidth());
    }
  }
}

TEST_F(ConverterModuleTest, Commands) {
  vcv_ConverterModule plain;
  EXPECT_EQ(-1, *static_cast<const int32*>(plain.execute("get template id", nullptr)));
  EXPECT_EQ(7, *static_cast<const int32*>(module.execute("get template id", nullptr)));
  module.cueCreatorE.release();
  EXPECT_EQ(7, *static_cast<const int32*>(module.execute("get template id", nullptr)));  // the last one reported

  struct Case {
    const char* arg;
    int32 mode;
    std::string error;
  } cases[] = {
      {"Restore and more", 3, ""},
      {"In", 2, ""},
      {"off", 0, ""},
      {"offline", 0, "command = set pretemplate mode\nInvalid argument (offline), \"in\"|\"out\"|\"off\" expected."},
      {"", 0, "command = set pretemplate mode\nInvalid argument (), \"in\"|\"out\"|\"off\" expected."},
      {"oUt", 1, "command = out\nThis mode is not supported by this converter module."},
  };
  for (const Case& c : cases) {
    std::string error = errorOf([&] { plain.execute("set pretemplate mode", const_cast<char*>(c.arg)); });
    EXPECT_EQ(c.error.empty() ? "(no error)" : kExecSig + c.error, error) << c.arg;
    EXPECT_EQ(c.mode, plain.processModeE) << c.arg;
  }
  EXPECT_EQ(kExecSig + "command 'set pretemplate mode' needs an argument",
            errorOf([&] { plain.execute("set pretemplate mode", nullptr); }));
  EXPECT_TRUE(plain.canExecute("get template id"));
  EXPECT_TRUE(plain.canExecute("set pretemplate mode"));
  EXPECT_FALSE(plain.canExecute("Get template id"));
  EXPECT_FALSE(plain.canExecute("set range"));
  EXPECT_FALSE(plain.canExecute(""));
  EXPECT_NE(std::string::npos, errorOf([&] { plain.execute("set range", nullptr); }).find("no function matches"));
}

TEST_F(ConverterModuleTest, CopiesAndStoredForm) {
  vcv_ConverterModule source;
  source.lmRefE.assign(landmarker());
  source.processModeE = 3;
  source.templateIdE = 5;
  vcv_ConverterModule copy(source);
  EXPECT_EQ(3, copy.processModeE);
  EXPECT_EQ(-1, copy.templateIdE);
  EXPECT_NE(source.lmRefE.get(), copy.lmRefE.get());
  EXPECT_EQ(
      "ert_Error ebs_Object& vcv_ConverterModule::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'ebs_IntObj&' into 'vcv_ConverterModule&'",
      errorOf([&] { copy = static_cast<const ebs_Object&>(ebs_IntObj(1)); }));

  vcv_ConverterModule stored;
  stored.processModeE = 2;
  const std::string text = fa_test::formOf(stored);
  EXPECT_NE(std::string::npos, text.find("\n1.00\nlm ref =          ebs_ObjectRef to NULL \ncue creator =     "
                                         "ebs_ObjectRef to NULL \npre cue creator = ebs_ObjectRef to NULL \n"
                                         "process mode =    2\n"))
      << text;
  // Every label is required.
  std::string cut = text.substr(0, text.find("process mode"));
  vcv_ConverterModule target;
  esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), esm_IO_ASCII);
  EXPECT_NE("(no error)", errorOf([&] { target.read(in); }));
}

}  // namespace
