// The binary classifier wrapper module: the two class confidences (swapped
// for class type 2), the colour path, its refusals before any write and its
// stored form.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/commondcr.h"
#include "Kernel/common/src/API/dcrid.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/Basic/objectset.h"
#include "Kernel/common/src/Basic/test_util.h"
#include "Kernel/common/src/Classifier/switches.h"
#include "Kernel/common/src/Classifier/testing/doubles.h"
#include "Kernel/common/src/GenderClassification/genderlib.h"
#include "Kernel/common/src/GenderClassification/vclclassifier.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/Image/uvbyteimage.h"

namespace {

using fa_test::errorOf;

// Records the class of the image it is given.
class ImageClassRecorder : public vct_FixedBinClassifier {
 public:
  using vct_FixedBinClassifier::vct_FixedBinClassifier;
  // The class number is noted before the base class answers, so a test can tell whether the grey
  // image or the combined colour image reached the classifier.
  float process(eim_Image& imageA, const egp_SpatialGraph& graphA) const override {
    seen = imageA.classId().number;
    return vct_FixedBinClassifier::process(imageA, graphA);
  }
  // Mutable because process() is const; it stays 0 until the first call.
  mutable uint32 seen = 0;
};

class VclClassifierTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vgc_init();
    vct_init();
  }
  // Both casts are unchecked and the entry is dereferenced directly, so call this only after a run
  // that stored an ebs_FloatObj under idA.
  static float info(const epi_CommonDCR& dcrA, int32 idA) {
    const ebs_ObjectSet& set = static_cast<const ebs_ObjectSet&>(*dcrA.objectPtr(epi_CLASS_INFO));
    return static_cast<const ebs_FloatObj&>(set.object(idA)).value;
  }
};

TEST_F(VclClassifierTest, ClassConfidences) {
  // Only the value 2 swaps the confidences; 0, 1 and 7 must all behave alike.
  for (int32 type : {0, 1, 2, 7}) {
    SCOPED_TRACE(type);
    vgc_VclClassifier m;
    // 0.75 and its complement 0.25 are exact in binary floating point, so plain equality holds.
    // For type 2 the score becomes 1 - 0.75 = 0.25 under id 1, and 1 - 0.25 = 0.75 goes under id
    // 2.
    m.binClassifierE.assign(vct_FixedBinClassifier(0.75f));
    m.classTypeE = type;
    m.dcr().set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(4, 4));
    m.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(egp_SpatialGraph());
    // A set already in the carrier is added to, not replaced: the entry under id 9 must survive
    // the run.
    ebs_ObjectSet other;
    other.add(9, ebs_FloatObj(3));
    m.dcr().set(epi_CLASS_INFO).assign(other);
    m.inProcess();
    EXPECT_EQ(type == 2 ? 0.25f : 0.75f, info(m.dcr(), 1));
    EXPECT_EQ(type == 2 ? 0.75f : 0.25f, info(m.dcr(), 2));
    EXPECT_EQ(3.0f, info(m.dcr(), 9));
    EXPECT_EQ(nullptr, m.dcr().heldObject(epi_CONFIDENCE));
  }
}

TEST_F(VclClassifierTest, ColourPathAndRefusals) {
  vgc_VclClassifier m;
  const std::string sig = "ert_Error void vgc_VclClassifier::inProcess() const:\n";
  // inProcess() checks the classifier, its class, the graph and then the image. Each step below
  // supplies just what the previous refusal asked for, so the next check is the one that throws.
  EXPECT_EQ(sig + "detector is missing", errorOf([&] { m.inProcess(); }));
  m.binClassifierE.assign(vcl_BinSwitch());
  EXPECT_EQ(sig + "incorrect classifier attached (vcl_BinSwitch); must be vcl_BinClassifier",
            errorOf([&] { m.inProcess(); }));
  // The module's reference takes ownership through adopt(); the raw pointer only observes and is
  // valid while m holds the recorder.
  ImageClassRecorder* recorder = new ImageClassRecorder(0.5f);
  m.binClassifierE.ptr().adopt(recorder);
  EXPECT_EQ(sig + "epi_MAIN_SPATIAL_GRAPH missing in dcr", errorOf([&] { m.inProcess(); }));
  m.dcr().set(epi_MAIN_SPATIAL_GRAPH).assign(egp_SpatialGraph());
  EXPECT_EQ(sig + "epi_MAIN_BYTE_IMAGE missing in dcr", errorOf([&] { m.inProcess(); }));
  // The class-information set is fetched only after the classifier has answered, so a refused run
  // leaves no entry behind.
  EXPECT_EQ(nullptr, m.dcr().heldObject(epi_CLASS_INFO));
  EXPECT_EQ(0, recorder->calls);

  // The colour path without a byte image: the attachment refuses it.
  m.passColorImageE = true;
  m.dcr().set(epi_MAIN_UV_IMAGE).assign(eim_UVByteImage(2, 2));
  EXPECT_EQ("ert_Error eim_SegmLCByteImage::imagePtr( const ebs_ObjectPtr&, const ebs_ObjectPtr& ): yImagePtrA is 0 "
            "or invalid",
            errorOf([&] { m.inProcess(); }));
  EXPECT_EQ(nullptr, m.dcr().heldObject(epi_MAIN_BYTE_IMAGE));
  EXPECT_EQ(nullptr, m.dcr().heldObject(epi_CLASS_INFO));
  EXPECT_EQ(0, recorder->calls);
  // The colour flag stays set; without a UV entry the module falls back to the byte image.
  m.dcr().objectSet().remove(epi_MAIN_UV_IMAGE);

  m.dcr().set(epi_MAIN_BYTE_IMAGE).assign(eim_ByteImage(4, 4));
  m.inProcess();  // no UV plane: the grey image
  EXPECT_EQ(static_cast<uint32>(eim_CID_ByteImage), recorder->seen);
  m.dcr().set(epi_MAIN_UV_IMAGE).assign(eim_UVByteImage(2, 2));
  m.inProcess();
  EXPECT_EQ(static_cast<uint32>(eim_CID_SegmLCByteImage), recorder->seen);
}

TEST_F(VclClassifierTest, StoredForm) {
  vgc_VclClassifier m;
  m.classTypeE = 2;
  const std::string text = fa_test::formOf(m);
  // Keys are padded to 19 columns: "class type =" has 12 characters, so 7 spaces precede the 2.
  EXPECT_NE(std::string::npos,
            text.find("\n1.00\nbin classifier =   ebs_ObjectRef to NULL \nclass type =       2\npass color image = false\n"))
      << text;
  // The cast selects the ebs_Object overload, which checks the class at run time.
  EXPECT_EQ(
      "ert_Error ebs_Object& vgc_VclClassifier::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vcl_BinSwitch&' into 'vgc_VclClassifier&'",
      errorOf([&] { m = static_cast<const ebs_Object&>(vcl_BinSwitch()); }));
  // All three lines are required.
  const std::string cut = text.substr(0, text.find("pass color image"));
  // The text ends before the last key, so the read fails where it expects "pass color image =".
  esm_InMemStream in(cut.data(), static_cast<int64>(cut.size()), esm_IO_ASCII);
  vgc_VclClassifier target;
  EXPECT_NE("(no error)", errorOf([&] { target.read(in); }));
}

}  // namespace
