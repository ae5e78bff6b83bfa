#include "Kernel/common/src/GaborCue/netintegrator.h"

#include <gtest/gtest.h>

#include "Kernel/common/src/GaborCue/abshomcuearr.h"
#include "Kernel/common/src/GaborCue/absnetcue.h"
#include "Kernel/common/src/GaborCue/netgraphtrainparam.h"
#include "Kernel/common/src/GaborCue/testing/gc_test_util.h"

namespace {

using egc_test::err;
using egc_test::errorOf;
using egc_test::formOf;
using egc_test::readFrom;

class NetTrainingTest : public egc_test::GaborCueTest {};

enn_MlpNet twoInputNet() {
  enn_MlpNet net;
  net.inNodes(2);
  net.addLayer(2).init();
  net.addLayer(1).init();
  net.layer(0).nodeArrE[0].weightArrE[0] = 0.5f;
  net.layer(0).nodeArrE[1].weightArrE[1] = -1.0f;
  net.layer(1).nodeArrE[0].weightArrE[0] = 2.0f;
  return net;
}

TEST_F(NetTrainingTest, NetIntegrator) {
  egc_NetIntegrator integrator;
  ebs_FloatArr sims;
  sims.size(2);
  sims[0] = 0.8f;
  sims[1] = 0.3f;
  EXPECT_NE("(no error)", errorOf([&] { integrator.integrate(sims); }));
  {
    enn_MlpNet net = twoInputNet();
    integrator = static_cast<const ebs_Object&>(net);
    EXPECT_FLOAT_EQ(net.activity(sims), integrator.integrate(sims));
    net.layer(1).nodeArrE[0].weightArrE[0] = -3.0f;  // the integrator holds its own copy
  }
  EXPECT_FLOAT_EQ(twoInputNet().activity(sims), integrator.integrate(sims));
  egc_NetIntegrator copy(integrator);
  integrator.free();
  EXPECT_TRUE(integrator.netRefE.isNull());
  EXPECT_FLOAT_EQ(twoInputNet().activity(sims), copy.integrate(sims));
  EXPECT_TRUE(copy == integrator);
  EXPECT_EQ(err("ebs_Object& egc_NetIntegrator::operator=( const ebs_Object& objectA ) : cannot convert class "
                "'egc_TrainDataParam&' into 'egc_NetIntegrator&'"),
            errorOf([&] { copy = static_cast<const ebs_Object&>(egc_TrainDataParam()); }));
  EXPECT_FALSE(copy.netRefE.isNull());
  egc_NetIntegrator back;
  readFrom(back, formOf(egc_NetIntegrator()));
  EXPECT_TRUE(back.netRefE.isNull());
  readFrom(back, formOf(copy));
  EXPECT_FLOAT_EQ(copy.integrate(sims), back.integrate(sims));
}

TEST_F(NetTrainingTest, TrainingParameters) {
  egc_TrainDataParam data;
  std::string text = formOf(data);
  EXPECT_EQ(0u, text.find("egc_TrainDataParam egc_TrainDataParam version = 1.00\nimage width =  128\n"
                          "image height = 128\ngt alt type =  ets_RIGID_MIRROR\npg alt type =  ets_RIGID_MIRROR\n"
                          "pg rbf type =  ege_RBF_LINEAR\nscale factor = 1\ngabor param =  egc_GaborParam"))
      << text;
  data.gaborParamE.init(2, 2, 1.0, 0.5, 6.0, 2.0);
  data.scaleFactorE = 0.5f;
  egc_TrainDataParam back;
  readFrom(back, formOf(data, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(back == data);
  back.init();
  EXPECT_FALSE(back == data);
  EXPECT_EQ(4, back.gaborParamE.size());
  // A type number from a binary stream is taken as it is; writing it as
  // text then names no type.
  std::string binary = formOf(data, esm_IO_BINARY);
  size_t at = binary.find(std::string("\x07\x00\x00\x00", 4));
  ASSERT_NE(std::string::npos, at);
  binary[at] = 12;
  readFrom(back, binary, esm_IO_BINARY);
  EXPECT_EQ(12, static_cast<int32>(back.gtAltTypeE));
  EXPECT_NE("(no error)", errorOf([&] { formOf(back); }));
  EXPECT_NE("(no error)", errorOf([&] { data = static_cast<const ebs_Object&>(egc_GaborParam()); }));

  egc_NetGraphTrainParam params;
  params.rawNodeNetE = twoInputNet();
  text = formOf(params);
  size_t keys[] = {text.find("\ntrain data param = egc_TrainDataParam"), text.find("activity scheme =  enn_ActivityScheme"),
                   text.find("train param =      enn_TrainParam"), text.find("learn param =      enn_MlpLearnParam"),
                   text.find("raw node net =     enn_MlpNet")};
  for (int i = 1; i < 5; ++i) EXPECT_LT(keys[i - 1], keys[i]) << i;
  egc_NetGraphTrainParam read;
  readFrom(read, formOf(params, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(read == params);
  read.trainParamE.testFractionE = 0.5f;
  EXPECT_FALSE(read == params);
  std::string swapped = text;
  swapped.replace(swapped.find("train param =      "), 19, "learn param =      ");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(read, swapped); }));
}

TEST_F(NetTrainingTest, AmplitudeNetCues) {
  egc_GaborParam p;
  p.init(1, 2, 1.0, 0.5, 6.0, 2.0);
  egc_AbsNetCue cue;
  cue.gaborParamE = p;
  egc_AbsCue jet;
  jet.gaborParamE = p;
  jet.size(2);
  jet[0] = 0.8f;
  jet[1] = 0.3f;
  EXPECT_NE("(no error)", errorOf([&] { cue.sim(jet); }));  // no net yet
  enn_MlpNet net = twoInputNet();
  cue.netRefE = net.clone();
  ebs_FloatArr amplitudes;
  amplitudes.size(2);
  amplitudes[0] = 0.8f;
  amplitudes[1] = 0.3f;
  float expected = net.activity(amplitudes);
  EXPECT_FLOAT_EQ(expected, cue.sim(jet));
  egc_APhCue phased = egc_test::jet(p, {0.8f, 0.3f}, {123, 4567});
  EXPECT_FLOAT_EQ(expected, cue.sim(phased));
  EXPECT_EQ(err("float egc_AbsCue::sim( const evc_Cue& cueA ) const: cannot compare egc_AbsNetCue to egc_AbsNetCue"),
            errorOf([&] { cue.sim(cue); }));
  egc_AbsNetCue back;
  readFrom(back, formOf(cue));
  EXPECT_FLOAT_EQ(expected, back.sim(jet));
  EXPECT_NE(std::string::npos, formOf(cue).find("\nnet ref =     ebs_ObjectRef"));

  // Three nets against two jets: the mean of the first two nets' outputs.
  egc_AbsNetCueArr arr;
  EXPECT_EQ(0.0f, arr.sim(jet));
  arr.size(3, p);
  for (int32 i = 0; i < 3; ++i) {
    enn_MlpNet n = twoInputNet();
    n.layer(1).nodeArrE[0].weightArrE[0] = 1.0f + static_cast<float>(i);
    arr.netArrE[i] = n.clone();
  }
  egc_AbsHomCueArr jets;
  jets.size(2, p);
  jets.cue(0, jet);
  egc_AbsCue other = jet;
  other[0] = 0.1f;
  jets.cue(1, other);
  float first = static_cast<const egc_AbsNetCue&>(arr.cue(0)).sim(jet);
  float second = static_cast<const egc_AbsNetCue&>(arr.cue(1)).sim(other);
  EXPECT_FLOAT_EQ((first + second) / 2.0f, arr.sim(jets));
  EXPECT_NE("(no error)", errorOf([&] { arr.cue(3); }));
  egc_AbsNetCueArr readArr;
  readFrom(readArr, formOf(arr, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_EQ(3, readArr.size());
  EXPECT_FLOAT_EQ(first, static_cast<const egc_AbsNetCue&>(readArr.cue(0)).sim(jet));

  egc_AbsNetGraph graph;
  EXPECT_NE("(no error)", errorOf([&] { graph.gaborParam(); }));
  graph.cueCollectionRefE = arr.clone();
  EXPECT_TRUE(graph.gaborParam() == p);
  EXPECT_STREQ("egc_AbsHomTrf", graph.trafo(1)->classId().name);
  EXPECT_STREQ("egc_AbsPyrTrf", cue.trafo(2)->classId().name);
  egc_AbsHomCueArr plain;
  graph.cueCollectionRefE = plain.clone();
  EXPECT_EQ(err("const egc_GaborParam& egc_AbsNetGraph::gaborParam() const: cannot extract gabor parameter form cue "
                "data collection 'egc_AbsHomCueArr'"),
            errorOf([&] { graph.trafo(0); }));
}

}  // namespace
