/*
 * Runs the converter over small carriers built in memory and checks the cue it stores, the input
 * it refuses and the stored forms it reads and writes. The fixture supplies an approved carrier, a
 * converter that has a transform but no out cue, and access to the stored result. Errors leave
 * in() wrapped in a line naming the module, so most refusals are compared as whole texts. The 1.00
 * and 1.01 forms are put together by hand from parts of a freshly written one.
 */
#include "Kernel/common/src/API/visualcuecnv.h"

#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/API/testing/api_test_util.h"
#include "Kernel/common/src/Basic/boxed.h"
#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/Graph/graphlib.h"
#include "Kernel/common/src/Graph/spatialgraph.h"
#include "Kernel/common/src/Graph/spatialnode.h"
#include "Kernel/common/src/Image/byteimage.h"
#include "Kernel/common/src/Image/imageinfo.h"
#include "Kernel/common/src/Image/imagelib.h"
#include "Kernel/common/src/VisualCue/cuecollection.h"
#include "Kernel/common/src/VisualCue/idcue.h"

namespace {

using epi_test::err;
using epi_test::errorOf;
using epi_test::formOf;

const char kVisualCueCnvWrap[] =
    "const epi_Module& epi_Module::in( const epi_CommonDCR& commonDCRA ) const: In module 'epi_VisualCueCnv':\n-> "
    "ert_Error ";

class VisualCueCnv : public epi_test::ApiTest {
 protected:
  // A 16 x 16 textured image, image id 7, a graph with the given flags.
  static epi_CommonDCR carrier(std::initializer_list<uint32> flagsA) {
    epi_CommonDCR dcr;
    eim_ByteImage& image = static_cast<eim_ByteImage&>(dcr.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_ByteImage)));
    image.size(16, 16);
    for (int32 y = 0; y < 16; ++y) {
      for (int32 x = 0; x < 16; ++x) image.row(y)[x] = static_cast<uint8>((x * 37 + y * 11) % 251);
    }
    dcr.setImageID(7);
    egp_SpatialGraph& graph =
        static_cast<egp_SpatialGraph&>(dcr.set(epi_MAIN_SPATIAL_GRAPH, egp_classIdOf(egp_CID_SpatialGraph)));
    // Nodes stand at x = 4, 7, 10 and so on at height 6, so up to four flags keep their nodes
    // within the 16 pixel width.
    float x = 4;
    for (uint32 flags : flagsA) {
      egp_SpatialNode& node = static_cast<egp_SpatialNode&>(graph.appendNode());
      node.position = ets_Float3DVec(x, 6, 0);
      node.groupBF.word = flags;
      x += 3;
    }
    dcr.setApproved(true);
    return dcr;
  }
  static epi_VisualCueCnv configured() {
    epi_VisualCueCnv cnv;
    // outCueRefE stays null, so init() gives the id cue a collection of the class the cue image
    // asks for.
    cnv.trafoRefE.assign(egc_AbsHomTrf());
    return cnv;
  }
  // The cast is unchecked and the result points into the carrier: call it after a run that stored
  // a cue, on a carrier that outlives the reference.
  static const evc_IdCue& storedCue(const epi_CommonDCR& dcrA) {
    return static_cast<const evc_IdCue&>(*dcrA.objectPtr(epi_MAIN_VISUAL_CUE));
  }
};

TEST_F(VisualCueCnv, StoresOneCuePerFlaggedNodeUnderTheImageId) {
  epi_VisualCueCnv cnv = configured();
  EXPECT_TRUE(cnv.processApprovedOnlyE);
  // init() selects nodes with the mask 0xFFFFFFFF, so the lowest and the highest bit both count as
  // flagged and the zero word does not: two cues from three nodes.
  epi_CommonDCR dcr = carrier({1, 0, 0x80000000u});
  cnv.in(dcr);
  const evc_IdCue& cue = storedCue(dcr);
  EXPECT_EQ(cue.idE, 7);
  ASSERT_FALSE(cue.cueE.isNull());
  EXPECT_EQ(static_cast<const evc_CueCollection&>(*cue.cueE.get()).size(), 2);

  // The work state is reused; the stored entries are independent copies.
  const ebs_Object* cueImage = cnv.cueImage().get();
  // No node is flagged here: an empty collection is still stored, and it must not keep the two
  // cues of the frame before.
  epi_CommonDCR next = carrier({0, 0, 0});
  next.setImageID(8);
  cnv.in(next);
  EXPECT_EQ(cnv.cueImage().get(), cueImage);
  EXPECT_EQ(storedCue(next).idE, 8);
  EXPECT_EQ(static_cast<const evc_CueCollection&>(*storedCue(next).cueE.get()).size(), 0);
  EXPECT_EQ(static_cast<const evc_CueCollection&>(*storedCue(dcr).cueE.get()).size(), 2);

  // Not approved: nothing computed.
  epi_CommonDCR idle = carrier({1});
  idle.setApproved(false);
  cnv.in(idle);
  EXPECT_FALSE(idle.objectSet().contains(epi_MAIN_VISUAL_CUE));
}

TEST_F(VisualCueCnv, RefusesMissingOrForeignEntries) {
  epi_VisualCueCnv empty;
  epi_CommonDCR dcr = carrier({1});
  EXPECT_NE(errorOf([&] { empty.in(dcr); }), "(no error)");
  epi_VisualCueCnv cnv = configured();
  // The image is looked up before the graph, so each of these two carriers lacks one entry and
  // keeps the other to reach the check it is meant for.
  epi_CommonDCR noImage = carrier({1});
  noImage.objectSet().remove(epi_MAIN_BYTE_IMAGE);
  EXPECT_EQ(errorOf([&] { cnv.in(noImage); }),
            err(std::string(kVisualCueCnvWrap) + "void epi_VisualCueCnv::init() const:main byte image missing in data carrier"));
  epi_CommonDCR noGraph = carrier({1});
  noGraph.objectSet().remove(epi_MAIN_SPATIAL_GRAPH);
  EXPECT_EQ(errorOf([&] { cnv.in(noGraph); }),
            err(std::string(kVisualCueCnvWrap) + "void epi_VisualCueCnv::init() const:main spatial graph missing in data carrier"));
  epi_CommonDCR floats = carrier({1});
  floats.set(epi_MAIN_BYTE_IMAGE, eim_classIdOf(eim_CID_FloatImage));
  EXPECT_EQ(errorOf([&] { cnv.in(floats); }),
            err(std::string(kVisualCueCnvWrap) +
                "void epi_VisualCueCnv::init() const:main byte image of class 'eim_FloatImage' is no byte image"));
  EXPECT_FALSE(floats.objectSet().contains(epi_MAIN_VISUAL_CUE));
  // An out cue that is no cue (taken as read) is refused before it is used.
  epi_VisualCueCnv foreign = configured();
  foreign.outCueRefE.assign(ebs_IntObj(1));
  epi_CommonDCR plain = carrier({1});
  EXPECT_EQ(errorOf([&] { foreign.in(plain); }),
            err(std::string(kVisualCueCnvWrap) + "void epi_VisualCueCnv::init() const: out cue of class 'ebs_IntObj' is not a cue"));
  // The refusal leaves no id cue without a cue behind: the next frame is
  // refused the same way, and once the out cue is a cue the run stores it.
  // In a child: the fault was a null dereference on the second frame.
  auto refusedThenStored = [&] {
    bool again = errorOf([&] { foreign.in(plain); }).find("is not a cue") != std::string::npos;
    // With the reference empty the out cue check passes, and init() goes on to build the id cue it
    // had not made before.
    foreign.outCueRefE.release();
    return again && errorOf([&] { foreign.in(plain); }) == "(no error)" &&
           plain.objectSet().contains(epi_MAIN_VISUAL_CUE);
  };
  // EXPECT_EXIT runs the lambda in a child process, so the released out cue and the stored result
  // stay there; 0 stands for both frames behaving as expected.
  EXPECT_EXIT(exit(refusedThenStored() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(VisualCueCnv, StoredFormsOlderLayoutsAndCopies) {
  epi_VisualCueCnv cnv = configured();
  cnv.moduleIdE = 3;
  std::string text = formOf(cnv);
  size_t body = text.find("epi_VisualCueCnv version");
  ASSERT_NE(body, std::string::npos);
  // The 44 characters are 32 for the version line with its line end and 12 for the label of the
  // transform; version 102 is written as 1.02.
  EXPECT_EQ(text.substr(body, 44), "epi_VisualCueCnv version = 1.02\ntrafo ref = ");
  EXPECT_NE(text.find("\nout cue ref = "), std::string::npos);
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_VisualCueCnv back;
    epi_test::readFrom(back, formOf(cnv, type), type);
    EXPECT_EQ(formOf(back, type), formOf(cnv, type));
  }
  std::string section = text.substr(0, body);
  std::string trafo = formOf(egc_AbsHomTrf());
  epi_VisualCueCnv back;
  back.outCueRefE.assign(ebs_IntObj(1));  // kept by a 1.00 stream
  // A 1.00 form ends after the transform, so readInPlace() enters neither of its out cue branches.
  epi_test::readFrom(back, section + "epi_VisualCueCnv version = 1.00\ntrafo ref = " + trafo + "\n");
  EXPECT_FALSE(back.trafoRefE.isNull());
  EXPECT_EQ(back.outCueRefE.get()->classId().number, ebs_basicClassId(ebs_CID_IntObj).number);
  // A 1.01 form names a class, and the reader creates an object of it, which a later write stores
  // as a whole reference.
  epi_test::readFrom(back, section + "epi_VisualCueCnv version = 1.01\ntrafo ref = " + trafo +
                               "\nout cue name = \"evc_IdCue\"\n");
  EXPECT_STREQ(back.outCueRefE.get()->classId().name, "evc_IdCue");
  // An out cue that is no cue is read as stored, in every form (the run
  // refuses it).
  epi_test::readFrom(back, section + "epi_VisualCueCnv version = 1.01\ntrafo ref = " + trafo +
                               "\nout cue name = \"ebs_IntObj\"\n");
  EXPECT_STREQ(back.outCueRefE.get()->classId().name, "ebs_IntObj");
  for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    epi_VisualCueCnv again;
    EXPECT_EQ(errorOf([&] { epi_test::readFrom(again, formOf(back, type), type); }), "(no error)");
    EXPECT_EQ(formOf(again, type), formOf(back, type));
  }
  // 103 is above the 102 this converter writes, so the version line alone is enough for the
  // refusal and no body follows.
  EXPECT_NE(errorOf([&] { epi_test::readFrom(back, section + "epi_VisualCueCnv version = 1.03\n"); }).find("newer"),
            std::string::npos);

  epi_VisualCueCnv copied(cnv);
  EXPECT_EQ(copied.moduleIdE, 3);
  EXPECT_NE(copied.trafoRefE.get(), cnv.trafoRefE.get());
  EXPECT_EQ(formOf(copied), formOf(cnv));
  EXPECT_EQ(errorOf([&] { copied = ebs_IntObj(1); }),
            err("ebs_Object& epi_VisualCueCnv::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'ebs_IntObj&' into 'epi_VisualCueCnv&'"));
}

}  // namespace
