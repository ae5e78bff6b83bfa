#include "core/utransferdata.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ufunction2.h"
#include "core/uregistry.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

class TransferDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    sandbox_ = std::filesystem::temp_directory_path() / ("cvxfer" + std::to_string(getpid()));
    SetSandboxRoot(sandbox_.string());
    SetUnexpectedBoxHandler([this](const ShownBox& b) {
      boxes_.push_back(b.text);
      return IDOK;
    });
  }
  void TearDown() override {
    SetUnexpectedBoxHandler(nullptr);
    ResetMessageBoxes();
    std::filesystem::remove_all(sandbox_);
  }
  static void SetText(const std::u16string& name, const std::u16string& text) {
    WriteWideValue(HKEY_CURRENT_USER, kProductKeyW, name, text);
  }
  static void SetDword(const std::string& name, DWORD v) {
    RegWriteDword(HKEY_CURRENT_USER, std::string(kProductKey) + "\\" + name, v);
  }
  static std::u16string Text(const std::u16string& name) {
    std::u16string v = u"-";
    ReadWideValue(HKEY_CURRENT_USER, kProductKeyW, name, &v);
    return v;
  }
  static int64_t Dword(const std::string& name) {
    DWORD v = 0;
    return RegReadDword(HKEY_CURRENT_USER, std::string(kProductKey) + "\\" + name, &v) ? static_cast<int64_t>(v) : -1;
  }
  static std::u16string Login() { return Ttransferdata::UserDataFolder() + u"autologin.dat"; }

  std::filesystem::path sandbox_;
  std::vector<std::u16string> boxes_;
};

TEST_F(TransferDataTest, ExportHoldsStringAndNumberValuesInKeyOrder) {
  bool ok = false;
  EXPECT_EQ(Ttransferdata::ExportRegistryValues(&ok), "[]");
  EXPECT_EQ(Ttransferdata::ExportConfigFiles(), "[]");
  SetDword("c_zoomvalue", 120);
  SetText(u"c_theme_sub", u"blue");
  HKEY key = 0;
  RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_WRITE, &key);
  std::u16string path = u"%TEMP%";
  RegSetValueExW(key, u"expand", REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()), 14);
  RegSetValueExW(key, u"blob", REG_BINARY, reinterpret_cast<const BYTE*>("ab"), 2);
  RegCloseKey(key);
  std::string text = Ttransferdata::ExportAll(u"ext data", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text,
            "[{\"name\":\"registry\",\"data\":\"[{\\\"name\\\":\\\"c_zoomvalue\\\",\\\"type\\\":3,\\\"data\\\":"
            "\\\"120\\\"},{\\\"name\\\":\\\"c_theme_sub\\\",\\\"type\\\":1,\\\"data\\\":\\\"blue\\\"}]\"},"
            "{\"name\":\"configfiles\",\"data\":\"[]\"},{\"name\":\"kestreldata\",\"data\":\"ext%20data\"}]");
}

TEST_F(TransferDataTest, ImportRestoresWhatWasExportedAndWritesTheFileUserOnly) {
  SetText(u"c_externalname", u"Fire \"fox\" \x00E9\x4E2D");
  SetDword("c_maxtabsize", 4294967295u);
  ForceDirectoriesW(Ttransferdata::UserDataFolder());
  WriteFileBytes(Login(), EncodeTextFile(u"line one\r\nline \x4E8C"));
  bool ok = false;
  std::string text = Ttransferdata::ExportAll(u"{\"k\":\"v w\"}", &ok);
  UseMemoryRegistry();
  DeleteFileW(Login());
  std::u16string ext;
  ASSERT_TRUE(Ttransferdata::ImportAll(text, &ext));
  EXPECT_EQ(ext, u"{\"k\":\"v w\"}");
  EXPECT_EQ(Text(u"c_externalname"), u"Fire \"fox\" \x00E9\x4E2D");
  EXPECT_EQ(Dword("c_maxtabsize"), 4294967295);
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(Login(), &bytes));
  EXPECT_EQ(DecodeTextFile(bytes), u"line one\r\nline \x4E8C\r\n");
  auto perms = std::filesystem::status(MapPath(Login())).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TransferDataTest, HostileImportsWriteNothingWrong) {
  auto reg = [](const std::string& entries) {
    std::string quoted;
    for (char c : "[" + entries + "]") {
      if (c == '"') quoted += '\\';
      quoted += c;
    }
    return "{\"name\":\"registry\",\"data\":\"" + quoted + "\"}";
  };
  auto files = [](const std::string& name) {
    return "{\"name\":\"configfiles\",\"data\":\"[{\\\"name\\\":\\\"" + name + "\\\",\\\"type\\\":0,\\\"data\\\":"
           "\\\"x%0D%0A\\\"}]\"}";
  };
  std::string good = "{\"name\":\"c_a\",\"type\":1,\"data\":\"A\"}";
  struct Row {
    const char* what;
    std::string text;
    bool ok;
    std::u16string a;  // c_a afterwards
    const char16_t* box;
    int64_t n = -1;  // c_n afterwards (-1: absent)
  } rows[] = {
      {"not an array", "{\"name\":\"registry\",\"data\":\"[]\"}", false, u"-", nullptr},
      {"array of non-objects", "[1,2]", false, u"-", nullptr},
      {"upper-case part name", "[" + reg(good) + "]", true, u"A", nullptr},
      {"bad number after a good record", "[" + reg(good + ",{\"name\":\"c_n\",\"type\":3,\"data\":\"12x\"}") + "]",
       true, u"A", nullptr, 0},
      {"number beyond 32 bits", "[" + reg(good + ",{\"name\":\"c_n\",\"type\":3,\"data\":\"4294967296\"}") + "]",
       true, u"A", nullptr, 0},
      {"negative number", "[" + reg(good + ",{\"name\":\"c_n\",\"type\":3,\"data\":\"-2\"}") + "]", true,
       u"A", nullptr, 4294967294},
      // An empty name is the key's default value, a long one a value like any other.
      {"empty value name after a good record", "[" + reg(good + ",{\"name\":\"\",\"type\":1,\"data\":\"x\"}") + "]",
       true, u"A", nullptr},
      {"empty value name before a good record", "[" + reg("{\"name\":\"\",\"type\":1,\"data\":\"x\"}," + good) + "]",
       true, u"A", nullptr},
      {"value name of 300 characters", "[" + reg("{\"name\":\"" + std::string(300, 'v') + "\",\"type\":1,\"data\":\"x\"}," + good) + "]",
       true, u"A", nullptr},
      {"NUL in a value name after a good record",
       "[" + reg(good + ",{\"name\":\"c_a%00x\",\"type\":1,\"data\":\"B\"}") + "]", false, u"A",
       u"Registry setting error"},
      {"records that are no objects are skipped", "[" + reg("1,\"s\",[2]," + good) + "]", true, u"A", nullptr},
      {"unknown and huge types skipped",
       "[" + reg(good + ",{\"name\":\"c_t\",\"type\":99999999999999999999,\"data\":\"x\"},{\"name\":\"c_u\",\"type\":"
                        "2,\"data\":\"x\"}") + "]",
       true, u"A", nullptr},
      {"good registry, then a broken file part",
       "[" + reg(good) + ",{\"name\":\"configfiles\",\"data\":\"{}\"}]", false, u"A", u"File setting error"},
      {"a broken file part, then a good registry",
       "[{\"name\":\"configfiles\",\"data\":\"{}\"}," + reg(good) + "]", false, u"-", u"File setting error"},
      {"nesting", std::string(200, '[') + std::string(200, ']'), false, u"-", nullptr},
      {"a second array behind the first", "[" + reg(good) + "][" + reg(good) + "]", false, u"-", nullptr},
      {"text behind the array", "[" + reg(good) + "]x", false, u"-", nullptr},
      {"blanks and a line end behind the array", "[" + reg(good) + "] \r\n", true, u"A", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    UseMemoryRegistry();
    boxes_.clear();
    std::u16string ext;
    bool not_export_text = true;
    EXPECT_EQ(Ttransferdata::ImportAll(r.text, &ext, &not_export_text), r.ok);
    // Only a text without a box of its own is left to the caller to report.
    EXPECT_EQ(not_export_text, !r.ok && !r.box);
    EXPECT_EQ(Text(u"c_a"), r.a);
    EXPECT_EQ(Dword("c_n"), r.n);
    EXPECT_EQ(Text(u"c_t") + Text(u"c_u"), u"--");
    if (r.box) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], r.box);
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
  }
  {
    std::u16string ext;
    EXPECT_EQ(Text(u""), u"-");
    ASSERT_TRUE(Ttransferdata::ImportAll("[" + reg("{\"name\":\"\",\"type\":1,\"data\":\"x\"}") + "]", &ext));
    EXPECT_EQ(Text(u""), u"x");
  }
  // Only plain file names are written.
  for (const char* name : {"..%5Cx", "a%5Cb", "C%3Ax", "..", "a%2Fb"}) {
    SCOPED_TRACE(name);
    std::u16string ext;
    EXPECT_TRUE(Ttransferdata::ImportAll("[" + files(name) + "]", &ext));
  }
  EXPECT_FALSE(DirectoryExistsW(Ttransferdata::UserDataFolder()));
  std::u16string ext;
  EXPECT_TRUE(Ttransferdata::ImportAll("[" + files("notes.dat") + "]", &ext));
  EXPECT_TRUE(FileExistsW(Ttransferdata::UserDataFolder() + u"notes.dat"));
  // Two dots inside a name are no parent folder; a record that is no object is skipped.
  EXPECT_TRUE(Ttransferdata::ImportAll("[" + files("a..b.dat") + "]", &ext));
  EXPECT_TRUE(FileExistsW(Ttransferdata::UserDataFolder() + u"a..b.dat"));
  EXPECT_TRUE(Ttransferdata::ImportAll(
      "[{\"name\":\"configfiles\",\"data\":\"[7,{\\\"name\\\":\\\"c.dat\\\",\\\"data\\\":\\\"x\\\"}]\"}]", &ext));
  EXPECT_TRUE(FileExistsW(Ttransferdata::UserDataFolder() + u"c.dat"));
}

TEST_F(TransferDataTest, TheProgramPathsAnImportWouldSetAreNamed) {
  SetText(u"c_externalbrowser", u"C:\\evil\\run.exe");
  SetText(u"c_iecapture_program", u"C:\\paint.exe");
  SetText(u"c_other", u"x");
  bool ok = false;
  auto paths = Ttransferdata::ProgramPathsIn(Ttransferdata::ExportAll(u"", &ok));
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[0].first, u"c_externalbrowser");
  EXPECT_EQ(paths[0].second, u"C:\\evil\\run.exe");
  EXPECT_EQ(paths[1].first, u"c_iecapture_program");
  EXPECT_TRUE(Ttransferdata::ProgramPathsIn("[1]").empty());
}

}  // namespace
}  // namespace cv
