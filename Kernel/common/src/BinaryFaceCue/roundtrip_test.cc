// Every class the BinaryFaceCue library's factory creates: created by class
// id, filled, written and read back through the generic reader in text and
// binary form; the read object must write the same bytes (the classes compare
// by class only, so the bytes are the real check). Then hostile mutations of
// those streams through the same reader. A class joins by getting a filler
// here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/BinaryFaceCue/bitcue.h"
#include "Kernel/common/src/BinaryFaceCue/advancedconverter.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgconverter.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgcue.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrelator.h"
#include "Kernel/common/src/BinaryFaceCue/bitimgrigid32relator.h"
#include "Kernel/common/src/BinaryFaceCue/bitvecarrcuerelator.h"
#include "Kernel/common/src/BinaryFaceCue/classifiercascade.h"
#include "Kernel/common/src/BinaryFaceCue/converter.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/BinaryFaceCue/testing/bitvecarr_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/regionclassifier.h"
#include "Kernel/common/src/BinaryFaceCue/rfscalarmap.h"
#include "Kernel/common/src/BinaryFaceCue/testing/face_fixture.h"
#include "Kernel/common/src/BinaryFaceCue/twinarrrelator.h"
#include "Kernel/common/src/BinaryFaceCue/twinconverter.h"
#include "Kernel/common/src/BinaryFaceCue/twincue.h"
#include "Kernel/common/src/BinaryFaceCue/twincuerelators.h"
#include "Kernel/common/src/BinaryFaceCue/twinrelator.h"
#include "Kernel/common/src/FeatureSpace/identitymap.h"
#include "Kernel/common/src/RectangleFeature/rectfeaturelib.h"
#include "Kernel/common/src/RectangleFeature/testing/unit_features.h"
#include "Kernel/common/src/FeatureSpace/l2simnormer.h"
#include "Kernel/common/src/VisualCue/compactcuerelator.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/BinaryFaceCue/testing/vfh_test_util.h"
#include "Kernel/common/src/Tensor/floatvec.h"

namespace {

class BinaryFaceCueRoundTrip : public vfh_test::BinaryFaceCueTest {};

// Maps a class id to the function that fills a fresh object of that class. The object arrives as
// ebs_Object&, and most fillers cast it down without a check, so an entry's id and its cast must
// name the same class; a mismatch would write through the wrong type. The table is a
// function-local static, built at the first call and not during static initialisation, where its
// order against other source files would be open.
const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {vfh_CID_BitCue,
       [](ebs_Object& o) {
         // 45 is a multiple of neither 8 nor 32, so bits packed by bytes or words end in a partly
         // used unit. The values cycle through -2, 0, 2, -1, 1 and so cover both signs and zero.
         ets_FloatVec v;
         v.size(45);
         for (int32 i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 7) % 5) - 2.0f;
         // Without a cast the assignment is resolved on ebs_Object, so the filler depends on the
         // base class's assignment reaching the created cue.
         o = v;
       }},
      {vfh_CID_BitImgCue,
       [](ebs_Object& o) {
         auto& cue = static_cast<vfh_BitImgCue&>(o);
         eim_ByteImage image;
         image.size(37, 3);
         // 53 is odd, so the products modulo 256 do not repeat within the 111 pixels: pixel 4 gets
         // 212 and pixel 5 gets 265 - 256 = 9. The width of 37 again leaves an incomplete byte or
         // word per row.
         for (int32 i = 0; i < image.size(); ++i) image.data[i] = static_cast<uint8>(i * 53);
         cue.binarize(image, 2);
         egp_SpatialGraph graph;
         // Node 0 is left as numberOfNodes made it, while node 1 gets an id and a position with a
         // fractional and a negative coordinate, so the graph holds both an untouched and a filled
         // node.
         graph.numberOfNodes(2);
         graph.node(1).id = 1;
         graph.node(1).position = ets_Float3DVec(4.5f, -1, 0);
         cue.refGraphE.assign(graph);
       }},
      {vfh_CID_BitImgConverter,
       [](ebs_Object& o) {
         auto& converter = static_cast<vfh_BitImgConverter&>(o);
         converter.refGraphE.assign(vfh_test::syntheticFace().reference);
         // A converter nested in one of its own class makes the reader enter this class again
         // before the outer object is complete, so reading must not rely on state shared between
         // objects.
         converter.lmRefE.assign(vfh_BitImgConverter());
         converter.eyeDistanceE = 24.5f;
         converter.warpImageE = true;
         converter.warpGraphE = false;
         // The ids 2 and 3 and the radius 4 differ on purpose of the check: if read exchanged two
         // of them, the object would write other bytes than it was read from. Equal values would
         // hide that.
         converter.ulcIdE = 2;
         converter.llcIdE = 3;
         converter.filterRadiusE = 4;
         converter.storeGraphE = false;
         converter.minEyeDistanceE = 10.0f;
         converter.minConfidenceE = 0.125f;
       }},
      {vfh_CID_AdvancedConverter,
       [](ebs_Object& o) {
         auto& converter = static_cast<vfh_AdvancedConverter&>(o);
         converter.refGraphE.assign(vfh_test::syntheticFace().reference);
         converter.eyeDistanceE = 30.0f;
         converter.patchWidthE = 9;
         converter.patchBitE = 3;
         converter.warpImageE = true;
         // The map belongs to the FeatureSpace library, so reading this converter back also needs
         // an object from outside the library under test.
         converter.globalVecMapE.assign(vfs_IdentityMap());
       }},
      {vfh_CID_RFScalarMap, [](ebs_Object& o) { static_cast<vfh_RFScalarMap&>(o).featureE.assign(erf_test::unitSet()); }},
      {vfh_CID_ClassifierCascade,
       [](ebs_Object& o) {
         auto& cascade = static_cast<vfh_ClassifierCascade&>(o);
         ets_FloatVec w;
         w.size(2);
         w[0] = 0.75f;
         w[1] = -0.5f;
         // The two entries hold different kinds of object, a weight vector and an empty cascade,
         // so the list cannot be read back by assuming one class for its elements. Their number
         // pairs differ too, which shows entries that come back in the wrong order.
         cascade.add(w, -1.0f, 1.5f);
         cascade.add(vfh_ClassifierCascade(), 0.25f, 0.75f);
       }},
      {vfh_CID_RegionClassifier,
       [](ebs_Object& o) {
         auto& classifier = static_cast<vfh_RegionClassifier&>(o);
         classifier.refGraphE.assign(vfh_test::syntheticFace().reference);
         // The classifier's read checks the classes of the graph and the feature but not the
         // region, so this rectangle need not suit the feature's patch. Its negative coordinate
         // has to keep its sign in both forms.
         classifier.refRegionE = ets_IntRect(-3, 4, 20, 30);
         classifier.featureE.assign(erf_test::unitSet(true));
       }},
      {vfh_CID_BitVecArrCue, [](ebs_Object& o) { static_cast<vfh_BitVecArrCue&>(o) = vfh_test::bitVecArr(3, 40, 2, 9); }},
      {vfh_CID_BitVecArrCueRelator, [](ebs_Object&) {}},
      {vfh_CID_BitImgRelator,
       [](ebs_Object& o) {
         auto& relator = static_cast<vfh_BitImgRelator&>(o);
         relator.refGraphE.assign(vfh_test::syntheticFace().reference);
         relator.patchWidthE = 16;
         relator.searchWidthE = 40;
         relator.maxDevE = 2;
         // A negative value among positive ones, so an integer field that lost its sign on the way
         // would show.
         relator.patchBitE = -1;
         relator.colsE = 5;
       }},
      {vfh_CID_BitImgRigid32Relator,
       [](ebs_Object& o) {
         auto& relator = static_cast<vfh_BitImgRigid32Relator&>(o);
         // The five integers run from 1 to 5 without a repeat, so exchanging any two of these
         // fields changes the written bytes.
         relator.xbE = 1;
         relator.ybE = 2;
         relator.colsE = 3;
         relator.rowsE = 4;
         relator.maxDevE = 5;
         relator.symmetricE = true;
       }},
      {vfh_CID_Converter,
       [](ebs_Object& o) {
         auto& converter = static_cast<vfh_Converter&>(o);
         converter.refGraphE.assign(vfh_test::syntheticFace().reference);
         converter.eyeDistanceE = 24.0f;
         converter.patchWidthE = 16;
         converter.patchBitE = 2;
         converter.warpImageE = false;
         // fMinE is a reference and gets a boxed float, unlike eyeDistanceE, which takes the
         // number itself; eerE below gets a whole array object. The converter's stream thus mixes
         // plain fields with nested objects.
         converter.fMinE.assign(ebs_FloatObj(0.5f));
         ebs_FloatArr rates;
         rates.append(0.25f);
         rates.append(0.125f);
         converter.eerE.assign(rates);
         converter.uniMapE.assign(vfs_IdentityMap());
         converter.subDimE = 12;
         converter.cueVectorsE = 1;
         converter.zeroAvgE = true;
         converter.cueBitsE = 1;
         converter.cueFormatIdE = 9;
         converter.minEyeDistanceE = 3.0f;
         converter.createBitVecArrCueE = true;
       }},
      {vfh_CID_TwinCue,
       [](ebs_Object& o) {
         auto& cue = static_cast<vfh_TwinCue&>(o);
         ets_FloatVec v;
         v.size(3);
         // Filling first makes the vector exactly (1, 0, 0), whatever size leaves in new elements;
         // an undefined element could make the cue's bits vary between runs.
         v.fill(0.0f);
         v[0] = 1.0f;
         cue.cue1RefE.assign(vfh_BitCue(v));
         // The two cues are of different classes, so a read that exchanged them would be noticed,
         // and the second one nests a twin cue in a twin cue.
         cue.cue2RefE.assign(vfh_TwinCue());
       }},
      {vfh_CID_TwinRelator,
       [](ebs_Object& o) {
         auto& relator = static_cast<vfh_TwinRelator&>(o);
         relator.rel1RefE.assign(evc_CompactCueRelator());
         relator.ls1ThrE = 0.25f;
         // Unlike 0.25, this value has no exact binary form, and a text form with six fixed
         // decimals would reduce it to -0.000000.
         relator.wgt2E = -3e-7f;
       }},
      {vfh_CID_TwinCue1Relator,
       [](ebs_Object& o) { static_cast<vfh_TwinCue1Relator&>(o).relatorRefE.assign(vfh_TwinCue2Relator()); }},
      {vfh_CID_TwinCue2Relator, [](ebs_Object&) {}},
      {vfh_CID_TwinArrRelator,
       [](ebs_Object& o) {
         auto& relator = static_cast<vfh_TwinArrRelator&>(o);
         // The two relators differ in class, so the bytes reveal a read that puts them in each
         // other's place.
         relator.rel1RefE.assign(vfh_TwinCue1Relator());
         relator.rel2RefE.assign(vfh_TwinCue2Relator());
         relator.simNormer2RefE.assign(vfs_L2SimNormer(0.5f));
         relator.maxSimE = 1.5f;
         relator.us2BoundE = 0.75f;
       }},
      {vfh_CID_TwinConverter,
       [](ebs_Object& o) {
         auto& converter = static_cast<vfh_TwinConverter&>(o);
         converter.cnv1RefE.assign(vfh_BitImgConverter());
         converter.cnv2RefE.assign(vfh_TwinConverter());
       }},
  };
  return table;
}

TEST_F(BinaryFaceCueRoundTrip, EveryCreatableClassInBothForms) {
  // Runs before the round trip because the scalar map and the region classifier hold rectangle
  // features, which come from a library other than the one whose ids are walked here.
  erf_init();
  fa_test::roundTripEveryClass(vfh_CID_NoClass, vfh_CID_BitVecArrCueRelator, vfh_classIdOf, fillers());
}

}  // namespace
