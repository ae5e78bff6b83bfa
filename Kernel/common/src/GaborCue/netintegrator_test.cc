#include "Kernel/common/src/GaborCue/netintegrator.h"

#include <gtest/gtest.h>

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

}  // namespace
