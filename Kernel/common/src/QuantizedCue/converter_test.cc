// The quantised-cue converter module: the mode command with its case
// folding and the pre-cue creator it makes, the two commands, the template
// it makes from the carrier (format id, stamp, inv norm, confidence), the
// pre-cue, restore and in modes round trip, the source it chooses, its
// refusals and the stored form with its older versions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Converter/featurevectorcreator.h"
#include "Kernel/common/src/FaceRecognition/facefunctions.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/PreCue/precuelib.h"
#include "Kernel/common/src/PreCue/sclprecue.h"
#include "Kernel/common/src/PreCue/sclprecuecreator.h"
#include "Kernel/common/src/QuantizedCue/converter.h"
#include "Kernel/common/src/QuantizedCue/elementmaps.h"
#include "Kernel/common/src/QuantizedCue/quantizer.h"
#include "Kernel/common/src/QuantizedCue/testing/vqc_test_util.h"

namespace {

using vqc_test::errorOf;
using vqc_test::exported;

const std::string kSig = "void vqc_Converter::inProcess() const:\n";
const std::string kExecSig =
    "const void* vqc_Converter::execute( const ebs_String& commandA, const void* argPtrA ):\n";

// Stores the gray face, graph and id uncoded.
class CropCreator : public evc_PreCueCreator {
 public:
  const ebs_ClassId& preCueClassId() const override { return vpt_classIdOf(vpt_CID_SclPreCue); }
  using evc_PreCueCreator::createPreCue;
  // inProcess puts a vpt_SclPreCue, the class named above, into the carrier before this call, so
  // the first cast holds. The image cast holds because the test using this creator adds no uv
  // image; with one, the input would be the combined image.
  void createPreCue(const eim_Image& imageA, const egp_SpatialGraph& graphA, int32 idA,
                    evc_PreCue& preCueA) const override {
    vpt_SclPreCue& cue = static_cast<vpt_SclPreCue&>(preCueA);
    cue.image = static_cast<const eim_ByteImage&>(imageA);
    cue.graph = graphA;
    cue.idE = idA;
  }
};

// The feature vector does not depend on the image, so templates made here can differ by image only
// through the stamp. No landmarker and no pre-cue creator is set.
class QuantizedCueConverter : public vqc_test::QuantizedCueTest {
 protected:
  // Feature vector: the image's first 8 pixels (a sub-run of no members'
  // empty concatenation would be empty, so the vector is fixed instead).
  void SetUp() override {
    ets_FloatVec fixed;
    fixed.size(8);
    for (int32 i = 0; i < 8; ++i) fixed[i] = static_cast<float>(2 * i);
    module.featureVectorCreatorE.assign(vqc_test::fixedVectorCreator(fixed));
    module.qtzRefE.assign(vqc_test::levelQuantizer(8));
    module.normRelatorRefE.assign(vqc_test::relatorOf(std::vector<float>(8, 1.0f), 4));
    module.cueFormatIdE = 5;
  }
  void face(const eim_ByteImage& imageA) {
    module.dcr().set(epi_MAIN_BYTE_IMAGE).assign(imageA);
    egp_SpatialGraph graph;
    graph.numberOfNodes(3);
    module.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(graph);
  }
  // Refers to the entry in the carrier, which the next run may replace, so tests that compare runs
  // export the words first.
  const vqc_Cue& cue() { return static_cast<const vqc_Cue&>(*module.dcr().objectPtr(epi_MAIN_VISUAL_CUE)); }
  bool holds(uint32 idA) { return module.dcr().objectSet().contains(idA); }
  void* setMode(const char* modeA) { return module.execute("set pretemplate mode", const_cast<char*>(modeA)); }

  vqc_Converter module;
};

eim_ByteImage imageOf(int32 widthA) {
  eim_ByteImage image(widthA, 6);
  // Values wrap at 256: pixel 20 is 261, stored as 5. The tests give their images different widths
  // to tell them apart.
  for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(i * 13 + 1);
  return image;
}

TEST_F(QuantizedCueConverter, ModeCommandAndTemplateId) {
  const struct {
    const char* arg;
    int32 mode;
  } cases[] = {{"OUT", 1}, {"Out", 1}, {"off", 0}, {"Restore", 3}, {"restored", 3}, {"in", 2}, {"IN", 2}};
  // The last case leaves mode 2, which the check after the two refusals relies on.
  for (const auto& c : cases) {
    EXPECT_EQ(nullptr, setMode(c.arg));
    EXPECT_EQ(c.mode, module.preCueModeE) << c.arg;
  }
  EXPECT_EQ(kExecSig + "command = set pretemplate mode\nInvalid argument (offline), \"in\"|\"out\"|\"off\" expected.",
            errorOf([&] { setMode("offline"); }));
  EXPECT_EQ(kExecSig + "command = set pretemplate mode\nInvalid argument (NULL), \"in\"|\"out\"|\"off\" expected.",
            errorOf([&] { module.execute("set pretemplate mode", nullptr); }));
  EXPECT_EQ(2, module.preCueModeE);
  // "out" made the scaled pre-cue creator once; a second "out" keeps it.
  const auto& creator = dynamic_cast<const vpt_SclPreCueCreator&>(*module.preCueCreatorE.get());
  EXPECT_EQ(60.0f, creator.refDistance);
  EXPECT_EQ(-24.0f, creator.refCenter.y);
  EXPECT_EQ(12.0f, creator.refCenter.z);
  EXPECT_EQ(200.0f, creator.refWidth);
  EXPECT_EQ(240.0f, creator.refHeight);
  EXPECT_EQ(1.2f, creator.sclThr);
  EXPECT_EQ(68, dynamic_cast<const egp_SpatialGraph&>(*creator.refGraph.get()).numberOfNodes());
  // The address tells a kept creator from a new one, which equal values would not.
  const ebs_Object* first = module.preCueCreatorE.get();
  setMode("out");
  EXPECT_EQ(first, module.preCueCreatorE.get());
  void* id = module.execute("get template id", nullptr);
  EXPECT_EQ(id, module.execute("get template id", nullptr));
  EXPECT_EQ(5, *static_cast<int32*>(id));
  EXPECT_TRUE(module.canExecute("get template id"));
  EXPECT_TRUE(module.canExecute("set pretemplate mode"));
  // Just the capital differs: command names are compared as they are, unlike the mode argument.
  EXPECT_FALSE(module.canExecute("Get template id"));
  EXPECT_FALSE(module.canExecute("set range"));
}

TEST_F(QuantizedCueConverter, TemplateFromTheCarrier) {
  const eim_ByteImage image = imageOf(9);
  face(image);
  // A pre-cue beside image and graph must not become the source, yet has to be gone after the run.
  module.dcr().set(epi_PRE_CUE).assign(vpt_SclPreCue());
  module.inProcess();
  // Values 0, 2, .. 14: S4 = sum (4i - 15)^2 = 680, raw 170.
  const std::vector<uint32> words = exported(cue());
  EXPECT_EQ((std::vector<uint32>{48, 0x00423002, 0, 5, 8, 4, 8}), std::vector<uint32>(words.begin(), words.begin() + 7));
  // A value v counts as 2v - 15 in S4, twice its distance from 7.5, so the raw sum is 680 / 4 =
  // 170.
  EXPECT_EQ(static_cast<float>(1.0 / std::sqrt(170.0)), cue().invNormE);
  EXPECT_EQ(vfr_imageStamp(image, 32000), cue().imageStampE);
  // Four bits a value with the first in the lowest: 0, 2, 4, 6, 8, 10, 12, 14 reads 0xECA86420.
  EXPECT_EQ(0xECA86420u, words[11]);
  EXPECT_FALSE(holds(epi_PRE_CUE));
  EXPECT_FALSE(holds(epi_CONFIDENCE));
  module.setConfidenceE = true;
  // Runs on the image and graph still in the carrier, as the first run left them there.
  module.inProcess();
  EXPECT_EQ(0.0f, static_cast<const ebs_FloatObj&>(*module.dcr().objectPtr(epi_CONFIDENCE)).value);
}

TEST_F(QuantizedCueConverter, PreTemplateModesRoundTrip) {
  const eim_ByteImage image = imageOf(11);
  face(image);
  module.inProcess();
  // The yardstick for the rest of the test: mode in and the run after restore must give these
  // words again.
  const std::vector<uint32> direct = exported(cue());
  ebs_ObjectPtr crops;
  // adopt takes over the raw pointer. This creator stores the image uncoded, so nothing is lost on
  // the way and the words can be compared for equality.
  crops.adopt(new CropCreator());
  module.preCueCreatorE = crops;
  module.preCueModeE = 1;
  module.inProcess();
  EXPECT_FALSE(holds(epi_MAIN_VISUAL_CUE));
  // A copy, since mode in removes the pre-cue from the carrier and restore needs it later.
  const vpt_SclPreCue saved = dynamic_cast<const vpt_SclPreCue&>(*module.dcr().objectPtr(epi_PRE_CUE));
  EXPECT_EQ(5, saved.idE);
  // In: the template from the pre-cue, not from the carrier's image.
  module.dcr().set(epi_MAIN_BYTE_IMAGE).assign(imageOf(13));
  module.preCueModeE = 2;
  module.inProcess();
  EXPECT_EQ(direct, exported(cue()));
  // Restore puts image and graph back; a mode of 7 then acts as off.
  module.dcr().set(epi_PRE_CUE).assign(saved);
  module.preCueModeE = 3;
  module.inProcess();
  EXPECT_FALSE(holds(epi_PRE_CUE));
  EXPECT_FALSE(holds(epi_MAIN_VISUAL_CUE));
  // 11 is the width kept in the pre-cue; 13 would mean that the carrier's image had stayed.
  EXPECT_EQ(11, static_cast<const eim_ByteImage&>(*module.dcr().objectPtr(epi_MAIN_BYTE_IMAGE)).width());
  module.preCueModeE = 7;
  module.inProcess();
  EXPECT_EQ(direct, exported(cue()));
}

TEST_F(QuantizedCueConverter, Refusals) {
  module.preCueModeE = 2;
  EXPECT_EQ(kSig + "pretemplate expected", errorOf([&] { module.inProcess(); }));
  module.preCueModeE = 0;
  // A graph without an image, next to a pre-cue, is neither source: not a whole face and not a
  // pre-cue alone.
  egp_SpatialGraph graph;
  module.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(graph);
  module.dcr().set(epi_PRE_CUE).assign(vpt_SclPreCue());
  EXPECT_EQ(kSig + "data carrier contains no useful information for this module",
            errorOf([&] { module.inProcess(); }));
  face(imageOf(9));
  // From here the faults are added against the order of the checks in inProcess: relator,
  // quantiser, then creator. Each new one is met before those already there and so shows its own
  // text.
  module.normRelatorRefE.assign(vqc_Cue());
  EXPECT_EQ(kSig + "normRelatorRefE must be NULL or vqc_Relator", errorOf([&] { module.inProcess(); }));
  module.qtzRefE.assign(vqc_Cue());
  EXPECT_EQ(kSig + "wrong or missing vector quantizer", errorOf([&] { module.inProcess(); }));
  module.featureVectorCreatorE.release();
  EXPECT_EQ(kSig + "wrong or missing feature vector creator", errorOf([&] { module.inProcess(); }));
  // Mode out does not reach the three references changed above. preCueCreatorE is empty because
  // the mode is set directly; execute would have made a creator.
  module.preCueModeE = 1;
  EXPECT_EQ(kSig + "pre cue creator missing", errorOf([&] { module.inProcess(); }));
  // A landmarker reference that holds no module is passed over.
  module.lmRefE.assign(vqc_Cue());
  EXPECT_EQ(kSig + "pre cue creator missing", errorOf([&] { module.inProcess(); }));
  // A uv entry of another class is refused where the pre-cue reads it as
  // the colour plane.
  module.dcr().set(epi_MAIN_UV_IMAGE).assign(vqc_Cue());
  // The creator is still missing, so getting this text shows that the uv class is checked before
  // the creator is looked for. The two classes it names are those of image and graph.
  EXPECT_EQ(kSig + "image or graph in dcr of wrong class (eim_ByteImage, egp_SpatialGraph)",
            errorOf([&] { module.inProcess(); }));
}

TEST_F(QuantizedCueConverter, TemplateTakesNoPartOfOtherEntries) {
  face(imageOf(9));
  module.inProcess();
  const std::vector<uint32> direct = exported(cue());
  // The template reads neither the colour plane nor a reference that holds
  // no module.
  module.lmRefE.assign(vqc_Cue());
  module.dcr().set(epi_MAIN_UV_IMAGE).assign(vqc_Cue());
  // Mode off calls faceOf with usesUvA false, so the kind of uv entry that mode out refuses goes
  // through here.
  EXPECT_EQ("(no error)", errorOf([&] { module.inProcess(); }));
  EXPECT_EQ(direct, exported(cue()));
}

TEST_F(QuantizedCueConverter, StoredFormAndOlderVersions) {
  module.setConfidenceE = true;
  module.preCueModeE = 3;
  const std::string text = vqc_test::formOf(module);
  EXPECT_NE(std::string::npos, text.find("\n1.02\nlm ref =                     ebs_ObjectRef to NULL \n"
                                         "feature vector creator ref = ebs_ObjectRef to vcv_FvcCatArr"));
  EXPECT_NE(std::string::npos, text.find("set confidence =             true\npre cue mode =               3\n"
                                         "pre cue creator =            ebs_ObjectRef to NULL \n"));
  vqc_Converter back;
  vqc_test::readFrom(text, back);
  EXPECT_EQ(text, vqc_test::formOf(back));
  // 1.00 lacks the last three fields, 1.01 the confidence flag.
  std::string v101 = text;
  v101.replace(v101.find("\n1.02\n"), 6, "\n1.01\n");
  v101.erase(v101.find("set confidence"), std::string("set confidence =             true\n").size());
  // Cut from v101, which has already lost the confidence line, so all three later fields are
  // missing.
  std::string v100 = v101.substr(0, v101.find("pre cue mode"));
  v100.replace(v100.find("\n1.01\n"), 6, "\n1.00\n");
  vqc_Converter old;
  // A value other than the default shows that reading 1.00 leaves the field alone instead of
  // resetting it.
  old.preCueModeE = 2;
  vqc_test::readFrom(v100, old);
  EXPECT_EQ(2, old.preCueModeE);
  EXPECT_FALSE(old.setConfidenceE);
  vqc_test::readFrom(v101, old);
  // The 3 comes from the text. The flag stays false although the module stored true, because its
  // line was erased.
  EXPECT_EQ(3, old.preCueModeE);
  EXPECT_FALSE(old.setConfidenceE);
}

}  // namespace
