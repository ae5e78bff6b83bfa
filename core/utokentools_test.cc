#include "core/utokentools.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/modules.h"
#include "platform/win/security.h"

namespace cv {
namespace {

using namespace win;

// Which of the system's ways answered, through counting stand-ins that ask
// the real entry points (counted from several threads at once).
struct AdminCalls {
  std::atomic<int> is_user_an_admin{0};
  std::atomic<int> test_membership{0};
  std::atomic<int> check_membership{0};
  std::atomic<ULONG> rid{0};
  std::atomic<bool> asked_for_admins{false};
  void Reset() {
    is_user_an_admin = test_membership = check_membership = 0;
    rid = 0;
    asked_for_admins = false;
  }
};
AdminCalls g_admin_calls;

BOOL CountedIsUserAnAdmin() {
  ++g_admin_calls.is_user_an_admin;
  return IsUserAnAdmin();
}

BOOL CountedTestMembership(HANDLE token, ULONG rid) {
  ++g_admin_calls.test_membership;
  g_admin_calls.rid = rid;
  return SHTestTokenMembership(token, rid);
}

BOOL CountedCheckMembership(HANDLE token, const SID* sid, BOOL* is_member) {
  ++g_admin_calls.check_membership;
  SID admins{SECURITY_NT_AUTHORITY, 2, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};
  g_admin_calls.asked_for_admins = EqualSid(sid, &admins) != FALSE;
  return CheckTokenMembership(token, sid, is_member);
}

const char* const kEntryPoints[] = {"IsUserAnAdmin", "SHTestTokenMembership",
                                    "CheckTokenMembership"};
const FARPROC kCounted[] = {reinterpret_cast<FARPROC>(&CountedIsUserAnAdmin),
                            reinterpret_cast<FARPROC>(&CountedTestMembership),
                            reinterpret_cast<FARPROC>(&CountedCheckMembership)};

class AdminTestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    was_admin_ = IsUserAnAdmin() != FALSE;
    g_admin_calls.Reset();
  }
  void TearDown() override {
    SetUserIsAdmin(was_admin_);
    SetThreadUserIsAdmin(std::nullopt);
    RestoreEntryPoints();
  }
  // The first `hidden` entry points are absent, the others count their calls.
  static void HideFirst(int hidden) {
    for (int i = 0; i < 3; ++i) ReplaceEntryPoint(kEntryPoints[i], i < hidden ? nullptr : kCounted[i]);
  }

  bool was_admin_ = false;
};

// Every way of the chain answers for both kinds of user once the ways before
// it are missing, and no later way is asked.
TEST_F(AdminTestTest, EachWayAnswersWhenTheOnesBeforeItAreMissing) {
  struct Row {
    const char* name;
    int hidden;
    int is_user_an_admin, test_membership, check_membership;
  };
  const Row rows[] = {
      {"IsUserAnAdmin", 0, 1, 0, 0},
      {"SHTestTokenMembership", 1, 0, 1, 0},
      {"CheckTokenMembership", 2, 0, 0, 1},
      {"access check", 3, 0, 0, 0},
  };
  for (const Row& row : rows) {
    for (bool admin : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (admin ? ", administrator" : ", user"));
      SetUserIsAdmin(admin);
      HideFirst(row.hidden);
      g_admin_calls.Reset();
      TAdminTest test;
      EXPECT_EQ(test.IsUserAdmin(), admin);
      EXPECT_EQ(g_admin_calls.is_user_an_admin, row.is_user_an_admin);
      EXPECT_EQ(g_admin_calls.test_membership, row.test_membership);
      EXPECT_EQ(g_admin_calls.check_membership, row.check_membership);
      EXPECT_EQ(g_admin_calls.rid, row.test_membership ? DOMAIN_ALIAS_RID_ADMINS : 0u);
      EXPECT_EQ(g_admin_calls.asked_for_admins, row.check_membership != 0);
    }
  }
}

// The access check takes the thread's token when it has one, else the
// process's.
TEST_F(AdminTestTest, AccessCheckReadsTheThreadTokenFirst) {
  HideFirst(3);
  for (bool thread_admin : {false, true}) {
    SCOPED_TRACE(thread_admin ? "thread administrator" : "thread user");
    SetUserIsAdmin(!thread_admin);
    SetThreadUserIsAdmin(thread_admin);
    TAdminTest test;
    EXPECT_EQ(test.IsUserAdmin(), thread_admin);
  }
}

TEST_F(AdminTestTest, EntryPointsAreLookedUpOnceAndKept) {
  HideFirst(0);
  unsigned before[3];
  for (int i = 0; i < 3; ++i) before[i] = EntryPointLookups(kEntryPoints[i]);
  TAdminTest test;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&test] {
      for (int i = 0; i < 3; ++i) test.IsUserAdmin();
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kEntryPoints[i]);
    EXPECT_EQ(EntryPointLookups(kEntryPoints[i]), before[i] + 1);
  }
  EXPECT_EQ(g_admin_calls.is_user_an_admin, 12);

  // Hiding an entry point later changes nothing: the one found is kept.
  HideFirst(1);
  test.IsUserAdmin();
  EXPECT_EQ(g_admin_calls.is_user_an_admin, 13);
  EXPECT_EQ(g_admin_calls.test_membership, 0);

  // The process's own test too looks up nothing after its first use.
  RestoreEntryPoints();
  IsUserAdmin();
  unsigned after_first = EntryPointLookups("IsUserAnAdmin");
  IsUserAdmin();
  EXPECT_EQ(EntryPointLookups("IsUserAnAdmin"), after_first);
}

}  // namespace
}  // namespace cv
