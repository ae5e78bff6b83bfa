// vtk_Error: the whole message, the last-error text it writes and empties,
// independent copies, and handlers of the library's own error type.
#include <gtest/gtest.h>

#include <string>

#include "Kernel/common/src/SDK/sdkerror.h"

namespace {

// The prefix "vtk_Error " takes 10 characters and the signature with its colon and line break 22,
// so the message has 3,032 characters, of which the last-error text keeps the first 1,023.
TEST(SdkErrorTest, LongMessageWholeAndLastErrorCut) {
  std::string caught(3000, 'x');
  // A distinct last character marks the tail, which a cut message would lose.
  caught[2999] = 'E';
  {
    vtk_Error error("%s:\n%s", "void vtk_DCR::free()", caught.c_str());
    std::string want = "vtk_Error void vtk_DCR::free():\n" + caught;
    EXPECT_EQ(want, error.message);
    EXPECT_EQ(want.substr(0, 1023), ert_lastError());
    {
      vtk_Error newer("%s", "newer");
      EXPECT_STREQ("vtk_Error newer", ert_lastError());
    }
    // The newer error's destruction emptied the text, whoever wrote it.
    EXPECT_STREQ("", ert_lastError());
    // The outer error's destructor empties this text too, though no error object wrote it.
    ert_setLastError("written meanwhile");
  }
  EXPECT_STREQ("", ert_lastError());
}

TEST(SdkErrorTest, CopiesDefaultsAndHandlers) {
  vtk_Error* first = new vtk_Error("%s %i", "count", 7);
  vtk_Error copy(*first);
  EXPECT_STREQ(first->message, copy.message);
  // The addresses must differ: each object deletes its own buffer, so the copy has to stay
  // readable after the first is gone.
  EXPECT_NE(first->message, copy.message);
  delete first;
  EXPECT_STREQ("vtk_Error count 7", copy.message);
  vtk_Error assigned;
  assigned = copy;
  assigned = assigned;
  EXPECT_STREQ("vtk_Error count 7", assigned.message);

  vtk_Error empty;
  EXPECT_STREQ("", empty.message);
  EXPECT_STREQ("vtk_Error", empty.name());

  // Each handler catches only its own type.
  int path = 0;
  // If vtk_Error derived from ert_Error, the inner handler would match first and path would end as
  // 1.
  try {
    try {
      throw vtk_Error("%s", "sdk");
    } catch (const ert_Error&) {
      path = 1;
    }
  } catch (const vtk_Error& errorA) {
    EXPECT_STREQ("vtk_Error sdk", errorA.message);
    path = 2;
  }
  EXPECT_EQ(2, path);
  try {
    try {
      throw ert_Error("%s", "library");
    } catch (const vtk_Error&) {
      path = 3;
    }
  } catch (const ert_Error&) {
    path = 4;
  }
  EXPECT_EQ(4, path);
}

TEST(SdkErrorTest, WrappedTranslatesLibraryErrorsOnly) {
  try {
    // The signature fills the first %s and the caught message the second; that message already
    // begins with its own class name.
    vtk_wrapped("%s:\nInternal Error\n%s", "int f()", []() -> int { throw ert_Error("%s", "inner"); });
    FAIL();
  } catch (const vtk_Error& errorA) {
    EXPECT_STREQ("vtk_Error int f():\nInternal Error\nert_Error inner", errorA.message);
  }
  try {
    // The text gains no "g():" because vtk_wrapped catches ert_Error alone.
    vtk_wrapped("g():\n%s", []() { throw vtk_Error("own"); });
    FAIL();
  } catch (const vtk_Error& errorA) {
    EXPECT_STREQ("vtk_Error own", errorA.message);
  }
  EXPECT_EQ(5, vtk_wrapped("g():\n%s", [] { return 5; }));
}

}  // namespace
