#include "core/ulogin.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ucrypt.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    root_ = "/tmp/cvlogin" + std::to_string(getpid());
    SetSandboxRoot(root_);
    ASSERT_TRUE(ForceDirectoriesW(ParentFolder(Tautologin::DefaultFileName())));
  }
  void TearDown() override { DeleteTreeW(Utf8ToWide(root_)); }

  static std::vector<std::u16string> FileLines() {
    std::string bytes;
    ReadFileBytes(Tautologin::DefaultFileName(), &bytes);
    return SplitLines(DecodeTextFile(bytes));
  }
  static void Add(Tautologin& s, const char16_t* site, const char16_t* id, const char16_t* pw) {
    auto r = std::make_unique<Tloginrec>();
    r->site = site;
    r->id = id;
    r->password = pw;
    s.records.push_back(std::move(r));
  }
  std::string root_;
};

// The login answer's fields as the page gave them: all but the last went
// through the ANSI code page, and a user id or password outside it filled
// the page with question marks.
TEST(LoginAnswerTest, FieldsKeepTheirText) {
  auto records = ParseLoginAnswer(u"T\u4e2d\t\u4f8b.test\tid\u4e2d\tpw\u4e2d\t1\nshort\tline");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->site, u"\u4f8b.test");
  EXPECT_EQ(records[0]->id, u"id\u4e2d");
  EXPECT_EQ(records[0]->password, u"pw\u4e2d");
  EXPECT_TRUE(records[0]->last_used);
}

TEST_F(LoginTest, SaveAndLoadKeepListOrderWithFileReversed) {
  Tautologin s;
  Add(s, u"a.com", u"u1", u"p1");
  Add(s, u"b.com", u"u2", u"p\u00e92");
  s.records[1]->is_default = true;
  ASSERT_TRUE(s.Save());
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(DecryptString(WideToAnsi(lines[0]), Tautologin::PassB()), "b.com\tu2\tp\xe9" "2\t-1\t0");
  Tautologin t;
  t.Load();
  ASSERT_EQ(t.records.size(), 2u);
  EXPECT_EQ(t.records[0]->site, u"a.com");
  EXPECT_EQ(t.records[1]->password, u"p\u00e92");
  EXPECT_TRUE(t.records[1]->is_default);
  EXPECT_FALSE(t.locked);
}

TEST_F(LoginTest, LockedStoreKeepsItsPasswordAndPassA) {
  Tautologin s;
  Add(s, u"a.com", u"u", u"p");
  s.locked = true;
  s.lock_password = u"mine";
  ASSERT_TRUE(s.Save());
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0][0], u'\x02');
  Tautologin t;
  t.Load();
  EXPECT_TRUE(t.locked);
  EXPECT_EQ(t.lock_password, u"mine");
  ASSERT_EQ(t.records.size(), 1u);
  EXPECT_NE(Tautologin::PassA(), Tautologin::PassB());

  // A marker whose lock password deciphers empty (none, or not Base64 of
  // pass A): its records still read under pass A, marker 2 stays locked,
  // and a save writes the same back.
  for (const char16_t* marker : {u"\x02", u"\x02not a cipher", u"\x01"}) {
    SCOPED_TRACE(WideToUtf8(marker + 1));
    std::u16string text = std::u16string(marker) + u"\r\n" +
                          AnsiToWide(EncryptString("s\ti\tp\t0\t0", Tautologin::PassA())) + u"\r\n";
    ASSERT_TRUE(WriteFileBytes(Tautologin::DefaultFileName(), EncodeTextFile(text)));
    t.Load();
    bool lock = marker[0] == u'\x02';
    EXPECT_EQ(t.locked, lock);
    EXPECT_EQ(t.lock_password, u"");
    ASSERT_EQ(t.records.size(), 1u);
    EXPECT_EQ(t.records[0]->site, u"s");
    ASSERT_TRUE(t.Save());
    t.Load();
    EXPECT_EQ(t.locked, lock);
    EXPECT_EQ(t.records.size(), 1u);
  }

  // Marker 1: read unlocked, rewritten without a marker under pass B.
  std::u16string text = u"\x01" + AnsiToWide(EncryptString("pw", Tautologin::PassA())) + u"\r\n" +
                        AnsiToWide(EncryptString("s\ti\tp\t0\t0", Tautologin::PassA())) + u"\r\n";
  ASSERT_TRUE(WriteFileBytes(Tautologin::DefaultFileName(), EncodeTextFile(text)));
  t.Load();
  EXPECT_FALSE(t.locked);
  EXPECT_EQ(t.lock_password, u"pw");
  ASSERT_EQ(t.records.size(), 1u);
  ASSERT_TRUE(t.Save());
  lines = FileLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(DecryptString(WideToAnsi(lines[0]), Tautologin::PassB()), "s\ti\tp\t0\t0");
}

TEST_F(LoginTest, AddOrUpdateRules) {
  Tautologin s;
  EXPECT_EQ(s.AddOrUpdate(u"title\tsite\tid", false), nullptr);
  EXPECT_FALSE(FileExistsW(Tautologin::DefaultFileName()));
  Tloginrec* r = s.AddOrUpdate(u"title\tSite.com\tid\tpw", false);
  ASSERT_NE(r, nullptr);
  r->is_default = true;
  r->last_used = true;
  ASSERT_TRUE(s.Save());
  EXPECT_EQ(s.AddOrUpdate(u"t\tSite.com\tid\tpw", false), nullptr);
  Tloginrec* u = s.AddOrUpdate(u"t\tsite.COM\t  id \tnew", false);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->password, u"new");
  EXPECT_TRUE(u->is_default);
  EXPECT_TRUE(u->last_used);
  EXPECT_EQ(s.records.size(), 1u);
}

// Flags are any text that converts to a Boolean: a number or True/False.
TEST_F(LoginTest, FlagsAreNumbersOrTrueAndFalse) {
  struct Row {
    const char* flag;
    bool read;  // the line is kept
    bool value;
  } rows[] = {{"-1", true, true}, {"0", true, false},   {"0.0", true, false}, {"2.5", true, true},
              {".5", true, true}, {"1e3", true, true},  {"-0", true, false},  {" TRUE ", true, true},
              {"1e", false, false}, {".", false, false}, {"e5", false, false}, {"1x", false, false}};
  std::string pass = Tautologin::PassB();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flag);
    std::u16string text = AnsiToWide(EncryptString(std::string("s\ti\tp\t") + r.flag + "\t0", pass)) + u"\r\n";
    ASSERT_TRUE(WriteFileBytes(Tautologin::DefaultFileName(), EncodeTextFile(text)));
    Tautologin s;
    s.Load();
    ASSERT_EQ(s.records.size(), r.read ? 1u : 0u);
    if (r.read) {
      EXPECT_EQ(s.records[0]->is_default, r.value);
    }
  }
}

TEST_F(LoginTest, BadLinesAreSkippedAndUnreadableFilesKept) {
  std::string pass = Tautologin::PassB();
  std::u16string text = AnsiToWide(EncryptString("a\tb\tc\tmaybe\t0", pass)) + u"\r\n" +
                        u"\r\n" + u"garbage\r\n" +
                        AnsiToWide(EncryptString("s\ti\tp\tTrue\t0\textra", pass)) + u"\r\n" +
                        AnsiToWide(EncryptString("x\ty\tz\t1\t0", pass)) + u"\r\n";
  ASSERT_TRUE(WriteFileBytes(Tautologin::DefaultFileName(), EncodeTextFile(text)));
  Tautologin s;
  s.Load();
  ASSERT_EQ(s.records.size(), 2u);
  EXPECT_EQ(s.records[0]->site, u"x");
  EXPECT_EQ(s.records[1]->site, u"s");
  EXPECT_TRUE(s.records[1]->is_default);

  // A file written under other keys: nothing deciphers, nothing is saved
  // over it, and the record that was not stored is not answered.
  std::u16string foreign = AnsiToWide(EncryptString("a\tb\tc\t0\t0", "other")) + u"\r\n";
  ASSERT_TRUE(WriteFileBytes(Tautologin::DefaultFileName(), EncodeTextFile(foreign)));
  bool not_saved = false;
  EXPECT_EQ(s.AddOrUpdate(u"t\tnew.com\tid\tpw", false, &not_saved), nullptr);
  EXPECT_TRUE(not_saved);
  EXPECT_TRUE(s.records.empty());
  std::string bytes;
  ReadFileBytes(Tautologin::DefaultFileName(), &bytes);
  EXPECT_EQ(DecodeTextFile(bytes), foreign);
  // Nothing to do is no failure.
  EXPECT_EQ(s.AddOrUpdate(u"t\tsite", false, &not_saved), nullptr);
  EXPECT_FALSE(not_saved);
  // Reset lets the next save replace the file.
  s.Reset();
  ASSERT_TRUE(s.Save());
  ReadFileBytes(Tautologin::DefaultFileName(), &bytes);
  EXPECT_EQ(DecodeTextFile(bytes), u"");

  // A file that cannot be written: an update is undone.
  Add(s, u"a.com", u"u", u"old");
  ASSERT_TRUE(s.Save());
  ASSERT_TRUE(DeleteTreeW(ParentFolder(Tautologin::DefaultFileName())));
  EXPECT_EQ(s.AddOrUpdate(u"t\ta.com\tu\tnew", true, &not_saved), nullptr);
  EXPECT_TRUE(not_saved);
  ASSERT_EQ(s.records.size(), 1u);
  EXPECT_EQ(s.records[0]->password, u"old");
}

}  // namespace
}  // namespace cv
