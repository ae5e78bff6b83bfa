#include "platform/pp/completion_callback.h"

#include <string>

#include <gtest/gtest.h>

namespace pp {
namespace {

struct Counter {
  int calls = 0;
  int32_t last = 0;
  std::string text;
  void OnDone(int32_t result) { ++calls; last = result; }
  void OnText(int32_t result, const std::string& s) { ++calls; last = result; text = s; }
  void OnOut(int32_t result, int value) { ++calls; last = result + value; }
};

TEST(CompletionCallbackFactory, CallbacksOfDestroyedFactoryDoNothing) {
  Counter c;
  CompletionCallback kept;
  {
    CompletionCallbackFactory<Counter> factory(&c);
    CompletionCallback cb = factory.NewCallback(&Counter::OnDone);
    cb.Run(7);
    EXPECT_EQ(1, c.calls);
    EXPECT_EQ(7, c.last);
    kept = factory.NewCallback(&Counter::OnDone);
  }
  kept.Run(3);
  EXPECT_EQ(1, c.calls);
}

TEST(CompletionCallbackFactory, BoundArgumentsAndOutputs) {
  Counter c;
  CompletionCallbackFactory<Counter> factory(&c);
  std::string s = "abc";
  CompletionCallback cb = factory.NewCallback(&Counter::OnText, s);
  s = "changed";
  cb.Run(PP_OK);
  EXPECT_EQ("abc", c.text);

  CompletionCallbackWithOutput<int> out = factory.NewCallbackWithOutput(&Counter::OnOut);
  *out.output() = 40;
  out.Run(2);
  EXPECT_EQ(42, c.last);

  factory.CancelAll();
  cb.Run(PP_OK);
  EXPECT_EQ(2, c.calls);
  factory.NewCallback(&Counter::OnDone).Run(5);
  EXPECT_EQ(3, c.calls);
  EXPECT_TRUE(factory.NewOptionalCallback(&Counter::OnDone).IsOptional());
  EXPECT_TRUE(CompletionCallback().IsNull());
}

}  // namespace
}  // namespace pp
