// Training parameters: the five-line text form, the older layout without
// test fraction and shuffle, the stop rules, and the activator names.
#include "Kernel/common/src/NeuralNet/trainparam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Kernel/common/src/NeuralNet/learnparam.h"
#include "Kernel/common/src/NeuralNet/testing/nn_test_util.h"

namespace {

using enn_test::err;
using enn_test::errorOf;
using enn_test::formOf;
using enn_test::readFrom;

class TrainParam : public enn_test::NeuralNetTest {};

const char kTrainParamDefaultText[] =
    "enn_TrainParam enn_TrainParam version = 1.01\n"
    "no improve epochs = 50\n"
    "max epochs =        100\n"
    "min error =         0\n"
    "test fraction =     0.25\n"
    "shuffle =           true\n";

TEST_F(TrainParam, TextFormVersionsAndEquality) {
  enn_TrainParam param;
  EXPECT_EQ(kTrainParamDefaultText, formOf(param));
  enn_TrainParam back(1, 2, 3);
  back.shuffleE = false;
  readFrom(back, kTrainParamDefaultText);
  EXPECT_TRUE(param == static_cast<const ebs_Object&>(back));

  // 1.00 stops after the minimum error: the other two keep their values.
  enn_TrainParam old;
  readFrom(old,
           "enn_TrainParam enn_TrainParam version = 1.00\nno improve epochs = 7\nmax epochs = 8\nmin error = 0.5\n");
  EXPECT_EQ(7, old.noImproveEpochsE);
  EXPECT_EQ(8, old.maxEpochsE);
  EXPECT_EQ(0.5f, old.minErrorE);
  EXPECT_EQ(0.25f, old.testFractionE);
  EXPECT_TRUE(old.shuffleE);

  std::string newer = kTrainParamDefaultText;
  newer.replace(newer.find("1.01"), 4, "1.02");
  EXPECT_NE("(no error)", errorOf([&] { readFrom(old, newer); }));

  enn_TrainParam other;
  other.shuffleE = false;
  EXPECT_FALSE(param == static_cast<const ebs_Object&>(other));
  enn_LearnParam learn;
  EXPECT_FALSE(param == static_cast<const ebs_Object&>(learn));
  EXPECT_EQ(err("ebs_Object& enn_TrainParam::operator=( const ebs_Object& objectA ): cannot convert class "
                "'enn_LearnParam&' into 'enn_TrainParam&'"),
            errorOf([&] { static_cast<ebs_Object&>(param) = learn; }));

  enn_TrainParam made(10, 20, 0.01f);
  EXPECT_EQ(10, made.noImproveEpochsE);
  EXPECT_EQ(20, made.maxEpochsE);
  EXPECT_EQ(0.01f, made.minErrorE);
  EXPECT_EQ(0.25f, made.testFractionE);
  EXPECT_TRUE(made.shuffleE);

  made.testFractionE = 0.125f;
  made.shuffleE = false;
  enn_TrainParam binary;
  readFrom(binary, formOf(made, esm_IO_BINARY), esm_IO_BINARY);
  EXPECT_TRUE(made == static_cast<const ebs_Object&>(binary));
}

TEST_F(TrainParam, StopRules) {
  struct Row {
    int32 epoch, noImprove;
    float error;
    bool stop;
  };
  const Row defaults[] = {{100, 0, 1.0f, false}, {101, 0, 1.0f, true},  {5, 50, 1.0f, false},
                          {5, 51, 1.0f, true},   {5, 0, -0.5f, true},   {5, 0, NAN, true}};
  enn_TrainParam param;
  for (const Row& row : defaults) {
    SCOPED_TRACE(testing::Message() << row.epoch << " " << row.noImprove << " " << row.error);
    EXPECT_EQ(row.stop, param.stop(row.epoch, row.noImprove, row.error));
  }
  enn_TrainParam unlimited(-1, -1, 0.0f);
  EXPECT_FALSE(unlimited.stop(1000000, 1000000, 0.0f));
  EXPECT_TRUE(unlimited.stop(1000000, 1000000, -1e-9f));
}

TEST_F(TrainParam, ActivatorNames) {
  EXPECT_EQ(enn_Z_ACTIVATOR, enn_activatorType(ebs_String("enn_Z_ACTIVATOR")));
  EXPECT_STREQ("enn_S_ACTIVATOR", enn_string(enn_activatorType(ebs_String("enn_S_ACTIVATOR"))).data);
  for (const char* text : {"enn_z_activator", "", "enn_S_ACTIVATOR "}) {
    EXPECT_EQ(err(std::string("enn_activatorType( ebs_String stringA ): invalid string '") + text + "'"),
              errorOf([&] { enn_activatorType(ebs_String(text)); }));
  }
  for (int32 number : {0, 3}) {
    EXPECT_EQ(err("enn_string( enn_ActivatorType ): invalid type number '" + std::to_string(number) + "'"),
              errorOf([&] { enn_string(static_cast<enn_ActivatorType>(number)); }));
  }
  esm_InMemStream in("  enn_Z_ACTIVATOR\nrest", 20, esm_IO_ASCII);
  enn_ActivatorType type = enn_S_ACTIVATOR;
  in >> type;
  EXPECT_EQ(enn_Z_ACTIVATOR, type);
  // The whole token counts, a zero byte inside it too.
  const struct {
    std::string text;
    std::string error;
  } tokens[] = {
      {std::string("enn_S_ACTIVATOR\0x\n", 18),
       err("enn_activatorType( ebs_String stringA ): invalid string 'enn_S_ACTIVATOR\\0x'")},
      {std::string("enn_Z_ACTIVATOR\0\n", 17),
       err("enn_activatorType( ebs_String stringA ): invalid string 'enn_Z_ACTIVATOR\\0'")},
      {"enn_S_ACTIVATOR\n", "(no error)"},
  };
  for (const auto& row : tokens) {
    SCOPED_TRACE(row.error);
    esm_InMemStream tokenIn(row.text.data(), static_cast<int64>(row.text.size()), esm_IO_ASCII);
    enn_ActivatorType read = enn_Z_ACTIVATOR;
    EXPECT_EQ(row.error, errorOf([&] { tokenIn >> read; }));
  }
  esm_OutMemStream out(esm_IO_ASCII);
  out << enn_S_ACTIVATOR;
  EXPECT_EQ("enn_S_ACTIVATOR", fa_test::bytesOf(out));
}

}  // namespace
