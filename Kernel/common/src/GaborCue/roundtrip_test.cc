// Every class the GaborCue library's factory creates goes through the
// registry-wide round trip (text and binary, defaults and filled, then
// hostile mutations). A class joins by getting a filler here.
#include <gtest/gtest.h>

#include "Kernel/common/src/Basic/roundtrip_test_util.h"
#include "Kernel/common/src/GaborCue/abscue.h"
#include "Kernel/common/src/GaborCue/abshomcuearr.h"
#include "Kernel/common/src/GaborCue/abshomtrf.h"
#include "Kernel/common/src/GaborCue/absnetcue.h"
#include "Kernel/common/src/GaborCue/abspyrtrf.h"
#include "Kernel/common/src/GaborCue/aphbunchgraph.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearr.h"
#include "Kernel/common/src/GaborCue/aphcompactcuearrrelator.h"
#include "Kernel/common/src/GaborCue/aphcue.h"
#include "Kernel/common/src/GaborCue/aphhomcueimg.h"
#include "Kernel/common/src/GaborCue/aphhomtrf.h"
#include "Kernel/common/src/GaborCue/aphpyrtrf.h"
#include "Kernel/common/src/GaborCue/aphreducedcuearr.h"
#include "Kernel/common/src/GaborCue/aphspctrf.h"
#include "Kernel/common/src/GaborCue/dispcuearrthrrelator.h"
#include "Kernel/common/src/GaborCue/dispgraphimagerelator.h"
#include "Kernel/common/src/GaborCue/frqkernel.h"
#include "Kernel/common/src/GaborCue/netgraphtrainparam.h"
#include "Kernel/common/src/GaborCue/netintegrator.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"

namespace {

class GaborCueRoundTrip : public egc_test::GaborCueTest {};

egc_GaborParam explicitFamily() {
  egc_GaborParam p;
  p.init(2, 2, 1.25, 0.5, 6.0, 2.0);
  p.kernel(1, ets_Float2DVec(0.5f, -0.75f), 3.5f, 1.5f);
  p.sortedE = true;  // what reading the text form finds for these lengths
  return p;
}

// A default parameter set is explicit and unsorted, and its text form reads
// back sorted (no pair of kernels says otherwise), so it and the classes that
// compare their parameters take part filled only; the defaults of every
// class are read back below without a comparison. egc_SpcTrafo, egc_FrqTrafo
// and egc_SpcKernel have no stored form (write and read are not available;
// tested with the classes).
const fa_test::Fillers& paramFillers() {
  static const fa_test::Fillers table = {
      {egc_CID_GaborParam, [](ebs_Object& o) { static_cast<egc_GaborParam&>(o) = explicitFamily(); }},
  };
  return table;
}

const fa_test::Fillers& fillers() {
  static const fa_test::Fillers table = {
      {egc_CID_AbsCue, [](ebs_Object& o) {
         egc_AbsCue& c = static_cast<egc_AbsCue&>(o);
         c.gaborParamE = egc_test::family5x8();
         c.size(3);
         c[0] = 0.5f;
         c[1] = 1e-7f;
         c[2] = 2.5e3f;
       }},
      {egc_CID_APhCue, [](ebs_Object& o) {
         static_cast<egc_APhCue&>(o) =
             egc_test::jet(explicitFamily(), {0.25f, 1.5f, 0.0f, 3.0f}, {0, 16384, 0x8000, 0xfffe});
       }},
      {egc_CID_APhBunchCue, [](ebs_Object& o) {
         egc_APhBunchCue& bunch = static_cast<egc_APhBunchCue&>(o);
         bunch.size(2, explicitFamily());
         for (int32 i = 0; i < 8; ++i) bunch.storeE[i] = ebs_AbsPhase(2.0f - 0.25f * i, ebs_Phase(static_cast<uint16>(i * 777)));
       }},
      {egc_CID_APhBunchCueArr, [](ebs_Object& o) {
         egc_APhBunchCueArr& arr = static_cast<egc_APhBunchCueArr&>(o);
         arr.size(2, explicitFamily());
         egc_APhBunchCue bunch;
         bunch.size(3, explicitFamily());
         for (int32 i = 0; i < 12; ++i) bunch.storeE[i] = ebs_AbsPhase(0.5f * i, ebs_Phase(static_cast<uint16>(i * 5555)));
         arr.cue(1, bunch);
       }},
      {egc_CID_APhBunchGraph, [](ebs_Object& o) {
         egc_APhBunchGraph& graph = static_cast<egc_APhBunchGraph&>(o);
         egc_APhBunchCueArr arr;
         arr.size(1, explicitFamily());
         graph.cueCollectionRefE = arr.clone();
         graph.spatialTagE = "face";
       }},
      {egc_CID_AbsHomCueArr, [](ebs_Object& o) {
         egc_AbsHomCueArr& arr = static_cast<egc_AbsHomCueArr&>(o);
         arr.size(3, explicitFamily());
         for (int32 i = 0; i < 12; ++i) arr.dataE[i] = 0.0625f * i;
       }},
      {egc_CID_AbsHomCueImg, [](ebs_Object& o) {
         egc_AbsHomCueImg& image = static_cast<egc_AbsHomCueImg&>(o);
         image.init(2, 1, explicitFamily());
         for (int32 i = 0; i < 8; ++i) image.cueArrE.dataE[i] = 0.125f * i;
       }},
      {egc_CID_AbsHomTrf, [](ebs_Object& o) { static_cast<egc_AbsHomTrf&>(o).gaborParamE = egc_test::family5x8(); }},
      {egc_CID_AbsPyrCueImg, [](ebs_Object& o) {
         egc_AbsPyrCueImg& image = static_cast<egc_AbsPyrCueImg&>(o);
         egc_GaborParam p;
         p.init(2, 1, 1.0, 0.5, 6.0, 2.0);
         image.init(4, 4, p);
         image.subPixelE = true;
         image.imageArrE[0].size(4, 4);
         image.imageArrE[0].fill(0.5f);
         image.imageArrE[1].size(2, 2);
         image.imageArrE[1].fill(2.0f);
         image.initLevels();
       }},
      {egc_CID_AbsPyrTrf, [](ebs_Object& o) {
         egc_AbsPyrTrf& t = static_cast<egc_AbsPyrTrf&>(o);
         t.gaborParamE = egc_test::family5x8();
         t.subPixelE = true;
       }},
      {egc_CID_AbsNetCue, [](ebs_Object& o) {
         egc_AbsNetCue& c = static_cast<egc_AbsNetCue&>(o);
         c.gaborParamE = egc_test::family5x8();
         enn_MlpNet net;
         net.inNodes(40);
         net.addLayer(1).init();
         c.netRefE = net.clone();
       }},
      {egc_CID_AbsNetCueArr, [](ebs_Object& o) {
         egc_AbsNetCueArr& arr = static_cast<egc_AbsNetCueArr&>(o);
         arr.size(2, explicitFamily());
         enn_MlpNet net;
         net.inNodes(4);
         net.addLayer(2).init();
         arr.netArrE[1] = net.clone();
       }},
      {egc_CID_AbsNetGraph, [](ebs_Object& o) {
         egc_AbsNetGraph& graph = static_cast<egc_AbsNetGraph&>(o);
         egc_AbsNetCueArr arr;
         arr.size(1, explicitFamily());
         graph.cueCollectionRefE = arr.clone();
         graph.spatialTagE = "net";
       }},
      {egc_CID_APhCompactCueArr, [](ebs_Object& o) {
         egc_APhCompactCueArr& arr = static_cast<egc_APhCompactCueArr&>(o);
         arr.gaborParam(2, egc_test::family5x8());
         for (int32 i = 0; i < arr.valueArrE.size(); ++i) arr.valueArrE[i] = static_cast<int16>(i * 811 - 30000);
       }},
      {egc_CID_APhReducedCueArr, [](ebs_Object& o) {
         egc_APhCompactCueArr compact;
         compact.gaborParam(2, egc_test::family5x8());
         for (int32 i = 0; i < compact.valueArrE.size(); ++i) compact.valueArrE[i] = static_cast<int16>(i * 97);
         egc_APhReducedCueArr& arr = static_cast<egc_APhReducedCueArr&>(o);
         arr.absBitsE = 9;
         arr.phsBitsE = 7;
         arr = compact;
       }},
      {egc_CID_APhCompactCueArrRelator, [](ebs_Object& o) {
         egc_APhCompactCueArrRelator& r = static_cast<egc_APhCompactCueArrRelator&>(o);
         r.thresholdE = 0.125f;
         r.useDispSimE = false;
       }},
      {egc_CID_NetIntegrator, [](ebs_Object& o) {
         enn_MlpNet net;
         net.inNodes(2);
         net.addLayer(1).init();
         static_cast<egc_NetIntegrator&>(o) = static_cast<const ebs_Object&>(net);
       }},
      {egc_CID_TrainDataParam, [](ebs_Object& o) {
         egc_TrainDataParam& p = static_cast<egc_TrainDataParam&>(o);
         p.imageWidthE = 64;
         p.pgRbfTypeE = ege_RBF_GAUSSIAN;
         p.scaleFactorE = 0.75f;
         p.gaborParamE = egc_test::family5x8();
       }},
      {egc_CID_NetGraphTrainParam, [](ebs_Object& o) {
         egc_NetGraphTrainParam& p = static_cast<egc_NetGraphTrainParam&>(o);
         p.trainDataParamE.gaborParamE = egc_test::family5x8();
         p.trainParamE.maxEpochsE = 7;
         p.rawNodeNetE.inNodes(3);
       }},
      {egc_CID_FrqKernel, [](ebs_Object& o) {
         static_cast<egc_FrqKernel&>(o).create(ets_Float2DVec(0.75f, -0.5f), 5.0f, 1.5f, 16);
       }},
      {egc_CID_APhHomCueArr, [](ebs_Object& o) {
         egc_APhHomCueArr& arr = static_cast<egc_APhHomCueArr&>(o);
         arr.size(2, explicitFamily());
         for (int32 i = 0; i < 8; ++i) arr.storeE[i] = ebs_AbsPhase(0.125f * i, ebs_Phase(static_cast<uint16>(i * 9001)));
       }},
      {egc_CID_APhHomCueImg, [](ebs_Object& o) {
         egc_APhHomCueImg& image = static_cast<egc_APhHomCueImg&>(o);
         image.init(2, 1, explicitFamily());
         for (int32 i = 0; i < 8; ++i) {
           image.cueArrE.storeE[i] = ebs_AbsPhase(1.0f / (i + 1), ebs_Phase(static_cast<uint16>(65535 - i)));
         }
       }},
      {egc_CID_APhHomTrf, [](ebs_Object& o) { static_cast<egc_APhHomTrf&>(o).gaborParamE = egc_test::family5x8(); }},
      {egc_CID_APhPyrCueImg, [](ebs_Object& o) {
         egc_APhPyrCueImg& image = static_cast<egc_APhPyrCueImg&>(o);
         egc_GaborParam p;
         p.init(2, 1, 1.0, 0.5, 6.0, 2.0);
         ets_Float2DVecArr offsets;
         offsets.size(2);
         offsets[1] = ets_Float2DVec(0.25f, -0.5f);
         image.init(4, 4, p, offsets);
         image.kernelImageArrE[0].size(4, 4);
         image.kernelImageArrE[0].fill(ebs_AbsPhase(0.5f, ebs_Phase(1234)));
         image.kernelImageArrE[1].size(2, 2);
         image.kernelImageArrE[1].fill(ebs_AbsPhase(2.0f, ebs_Phase(65000)));
         image.initLevels();
       }},
      {egc_CID_APhPyrTrf, [](ebs_Object& o) { static_cast<egc_APhPyrTrf&>(o).gaborParamE = egc_test::family5x8(); }},
      // The spatial jet image stores its tag and version only.
      {egc_CID_APhSpcCueImg, [](ebs_Object&) {}},
      {egc_CID_APhSpcTrf, [](ebs_Object& o) { static_cast<egc_APhSpcTrf&>(o).gaborParamE = explicitFamily(); }},
      {egc_CID_DispGraphImageRelator, [](ebs_Object& o) {
         egc_DispGraphImageRelator& r = static_cast<egc_DispGraphImageRelator&>(o);
         r.fastDispFractionE = 0.25f;
         r.ignoreHighLevelsE = 1;
         r.ignoreLowLevelsE = 2;
         r.cachedPositionsE = 3;
       }},
      {egc_CID_DispCueArrThrRelator,
       [](ebs_Object& o) { static_cast<egc_DispCueArrThrRelator&>(o).thresholdE = 0.375f; }},
      {egc_CID_DispCueArrThrWgtRelator, [](ebs_Object& o) {
         egc_DispCueArrThrWgtRelator& r = static_cast<egc_DispCueArrThrWgtRelator&>(o);
         r.thresholdE = -0.5f;
         r.nodeWeightArrE.size(2);
         r.nodeWeightArrE[0] = 2.0f;
         r.nodeWeightArrE[1] = 0.0f;
       }},
  };
  return table;
}

TEST_F(GaborCueRoundTrip, EveryCreatableClassInBothForms) {
  fa_test::roundTripEveryClass(egc_CID_NoClass, egc_CID_GaborParam, egc_classIdOf, paramFillers(), false, 1000);
  fa_test::roundTripEveryClass(egc_CID_FrqKernel, egc_CID_APhReducedCueArr, egc_classIdOf, fillers(), false);
}

TEST_F(GaborCueRoundTrip, DefaultsReadBack) {
  for (uint32 id = egc_CID_GaborParam; id <= egc_CID_APhReducedCueArr; ++id) {
    if (id == egc_CID_FrqTrafo || id == egc_CID_SpcTrafo || id == egc_CID_SpcKernel) continue;
    ebs_ObjectPtr object;
    try {
      object.create(egc_classIdOf(id));
    } catch (const ert_Error&) {
      continue;
    }
    SCOPED_TRACE(object->classId().name);
    for (esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
      ert_TmplArr<uint8> bytes;
      object->writeToByteArr(bytes, type);
      esm_InMemStream in(bytes.data, bytes.size(), esm_IO_DETECT);
      ebs_ObjectPtr back;
      ebs_readObject(in, back);
      EXPECT_EQ(id, back->classId().number);
    }
  }
}

}  // namespace
