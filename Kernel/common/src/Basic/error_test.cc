#include "Kernel/common/src/Basic/error.h"

#include <gtest/gtest.h>

TEST(ErtError, Placeholder) { EXPECT_STREQ("ert_Error x", ert_Error("x").message); }
