/*
 * Checks the registry calls from outside, by writing through one handle and reading back through
 * another or through the raw file. The backend is chosen for the whole process, so the fixture
 * swaps in an empty memory registry around every test, and the tests of the file form switch to a
 * file themselves. Those tests also read or build the file's bytes directly, which ties them to
 * its exact layout. The last test starts helper processes that write to one file at once and
 * counts what is left.
 */
#include "platform/win/registry.h"

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/kernel.h"
#include "platform/win/registry_faults.h"
#include "platform/win/text.h"

namespace win {
namespace {

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryRegistry(); }
  // Repeated here so that a file backend chosen by a test does not stay active after it, also when
  // a failed ASSERT leaves the test early.
  void TearDown() override { UseMemoryRegistry(); }

  // Opens, asks the size, then reads. The two marker texts let a failed comparison tell a missing
  // key from a missing value.
  static std::u16string ReadSz(HKEY root, std::u16string_view key, std::u16string_view name) {
    HKEY k;
    if (RegOpenKeyExW(root, key, KEY_READ, &k) != ERROR_SUCCESS) return u"<no key>";
    DWORD type = 0, size = 0;
    std::u16string out = u"<no value>";
    if (RegQueryValueExW(k, name, &type, nullptr, &size) == ERROR_SUCCESS) {
      // The size is in bytes and includes the terminating zero: "user" answers 10, which gives
      // five units, and the cut at the first zero leaves four.
      std::u16string buf(size / 2, u'\0');
      RegQueryValueExW(k, name, &type, reinterpret_cast<BYTE*>(buf.data()), &size);
      out = buf.substr(0, buf.find(u'\0'));
    }
    RegCloseKey(k);
    return out;
  }
};

TEST_F(RegistryTest, ValuesKeepTypeAndCaseInsensitiveNames) {
  HKEY k;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B", KEY_WRITE, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  DWORD v = 0x12345678;
  ASSERT_EQ(RegSetValueExW(k, u"Num", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  const char16_t text[] = u"h\u00e9llo";
  // sizeof counts the zero as well: five letters and the zero make 12 bytes, the size the short
  // read below must answer.
  ASSERT_EQ(RegSetValueExW(k, u"Txt", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  RegCloseKey(k);

  // Both the path and the value name differ in case from what was written, so this fails if either
  // comparison is exact.
  EXPECT_EQ(ReadSz(HKEY_CURRENT_USER, u"software\\a\\b", u"TXT"), u"h\u00e9llo");
  // Opened with KEY_READ alone, since the last check needs a handle without the right to write.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A\\B", KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"num", &type, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(got, v);
  // Too small a buffer answers the size needed.
  char small[2];
  // size goes in as the room in the buffer (2) and comes out as the bytes needed (12).
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(k, u"Txt", &type, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  // Writing through a read handle is refused.
  EXPECT_EQ(RegSetValueExW(k, u"x", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_ACCESS_DENIED);
  RegCloseKey(k);
}

// A planned fault (tests only) fails the one call planned, on any key, and
// changes nothing; the calls after it act as usual.
TEST_F(RegistryTest, APlannedFaultFailsOneCallOnce) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A", KEY_WRITE | KEY_READ, &k), ERROR_SUCCESS);
  DWORD v = 7, got = 0, size = 4;
  // Planned in lower case but met below as "Num", so the plan has to match names without regard to
  // case. The write of "Other" in between must not use it up.
  FailNextValueCall(u"num", true, ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExW(k, u"Other", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_FILE_NOT_FOUND)
      << "a read is not the write planned";
  EXPECT_EQ(RegSetValueExW(k, u"Num", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_FILE_NOT_FOUND)
      << "nothing written";
  // The same write again succeeds, which shows that the refused call used up the plan.
  EXPECT_EQ(RegSetValueExW(k, u"Num", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  FailNextValueCall(u"Num", false, ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  FailNextValueCall(u"Num", false, ERROR_ACCESS_DENIED);
  UseMemoryRegistry();  // drops the plan
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\A", KEY_WRITE | KEY_READ, &k), ERROR_SUCCESS);
  // A plan still alive would answer ERROR_ACCESS_DENIED. ERROR_FILE_NOT_FOUND shows that both the
  // plan and the old value are gone.
  EXPECT_EQ(RegQueryValueExW(k, u"Num", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, AnsiCallsConvertThroughTheCodePage) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\T", KEY_WRITE, &k), ERROR_SUCCESS);
  const char ansi[] = "caf\xe9 \x80";  // é and the euro sign in code page 1252
  // Seven bytes with the zero. Both special characters take one byte here and one UTF-16 unit in
  // the registry, so the kept text is 14 bytes long.
  ASSERT_EQ(RegSetValueExA(k, "v", REG_SZ, reinterpret_cast<const BYTE*>(ansi), sizeof ansi),
            ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadSz(HKEY_CURRENT_USER, u"Software\\T", u"v"), u"caf\u00e9 \u20ac");
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\T", KEY_READ, &k), ERROR_SUCCESS);
  char buf[32];
  DWORD size = sizeof buf, type = 0;
  ASSERT_EQ(RegQueryValueExA(k, "v", &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  // The size answered must count ANSI bytes (7), not the 14 bytes of the stored UTF-16.
  EXPECT_EQ(size, sizeof ansi);
  EXPECT_STREQ(buf, ansi);
  RegCloseKey(k);
}

TEST_F(RegistryTest, EnumerationKeepsInsertionOrderAndDeleteNeedsEmptyKey) {
  HKEY k, sub;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"R", KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  // The names are not in alphabetical order, so a sorted listing would fail the comparison below.
  for (auto* name : {u"zeta", u"alpha", u"mid"}) {
    ASSERT_EQ(RegCreateKeyExW(k, name, KEY_WRITE, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  // Goes through the existing "mid" to create a key below it. The listing must still show "mid"
  // once and leave out "deep", which is not a direct subkey.
  ASSERT_EQ(RegCreateKeyExW(k, u"mid\\deep", KEY_WRITE, &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  std::u16string name;
  std::u16string order;
  for (DWORD i = 0; RegEnumKeyExW(k, i, &name) == ERROR_SUCCESS; ++i) order += name + u",";
  EXPECT_EQ(order, u"zeta,alpha,mid,");
  // "mid" still holds "deep", so it cannot go first; deleting from the bottom up works.
  EXPECT_EQ(RegDeleteKeyW(k, u"mid"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(k, u"mid\\deep"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(k, u"mid"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(k, u"mid"), ERROR_FILE_NOT_FOUND);
  // This handle stays open while its key is deleted through the parent, to show that the later
  // write answers ERROR_KEY_DELETED instead of bringing the key back.
  ASSERT_EQ(RegOpenKeyExW(k, u"zeta", KEY_ALL_ACCESS, &sub), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyW(k, u"zeta"), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExW(sub, u"x", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_KEY_DELETED);
  RegCloseKey(sub);
  RegCloseKey(k);
}

TEST_F(RegistryTest, ClassesRootMergesUserOverMachine) {
  HKEY k;
  // The ASSERT inside leaves just this lambda, so a failed put does not stop the test. The empty
  // value name used here is the key's default value.
  auto put = [&](HKEY root, std::u16string_view path, std::u16string_view value) {
    // The copy guarantees a terminating zero, which a view does not. The size then counts it:
    // "user" is (4 + 1) * 2 = 10 bytes.
    std::u16string v(value);
    ASSERT_EQ(RegCreateKeyExW(root, path, KEY_WRITE, &k), ERROR_SUCCESS);
    RegSetValueExW(k, u"", REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                   static_cast<DWORD>((v.size() + 1) * 2));
    RegCloseKey(k);
  };
  // {1} exists on both sides and {2} on the machine side alone, so the reads below cover both the
  // override and the fall-through.
  put(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{1}", u"machine");
  put(HKEY_LOCAL_MACHINE, u"Software\\Classes\\CLSID\\{2}", u"machine2");
  put(HKEY_CURRENT_USER, u"Software\\Classes\\CLSID\\{1}", u"user");
  EXPECT_EQ(ReadSz(HKEY_CLASSES_ROOT, u"CLSID\\{1}", u""), u"user");
  EXPECT_EQ(ReadSz(HKEY_CLASSES_ROOT, u"CLSID\\{2}", u""), u"machine2");
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID", KEY_READ, &k), ERROR_SUCCESS);
  DWORD subs = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, &subs, nullptr), ERROR_SUCCESS);
  // Three keys were written, but {1} must be counted once in the merged view.
  EXPECT_EQ(subs, 2u);
  RegCloseKey(k);
}

TEST_F(RegistryTest, FileFormIsSharedAndSurvivesAFreshStart) {
  char tmpl[] = "/tmp/pfwin_reg_XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  // mkstemp is used for a unique name; the empty file is removed so that the registry starts with
  // no file and creates its own on the first write.
  unlink(tmpl);
  UseFileRegistry(tmpl);
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\F", KEY_WRITE, &k), ERROR_SUCCESS);
  DWORD v = 7;
  ASSERT_EQ(RegSetValueExW(k, u"n", REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(k);
  // Going through the memory backend drops the file backend's state, so the value read next has to
  // come from the file.
  UseMemoryRegistry();
  UseFileRegistry(tmpl);  // as another process would
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\F", KEY_READ, &k), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(k, u"n", nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 7u);
  RegCloseKey(k);
  // A damaged file is reported and never overwritten.
  FILE* f = fopen(tmpl, "wb");
  fputs("garbage", f);
  fclose(f);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"X", KEY_WRITE, &k), ERROR_BADDB);
  f = fopen(tmpl, "rb");
  char buf[16] = {};
  // Seven is the length of "garbage". The buffer has room for 16, so a file that had been
  // rewritten longer would show.
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 7u);
  fclose(f);
  unlink(tmpl);
  unlink((std::string(tmpl) + ".lock").c_str());
}

// The file form of a root holding one key (name keyA) with one string
// value (name valueA, text textA) and, when extraA, a DWORD value "w" of 7
// after it.
std::string RootForm(const std::u16string& keyA, const std::u16string& valueA, const std::u16string& textA,
                     bool extraA) {
  std::string out;
  // Four bytes, lowest first: 7 becomes 07 00 00 00.
  auto u32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // The length counts UTF-16 units, not bytes, and each unit follows low byte first. No zero is
  // added, so a name may itself contain one.
  auto str = [&](const std::u16string& s) {
    u32(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) out.append({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
  };
  // A key is laid out as name, number of values, the values, number of subkeys, the subkeys. The
  // root has an empty name, no values and one subkey.
  str(u"");
  u32(0);
  u32(1);
  str(keyA);
  u32(extraA ? 2 : 1);
  str(valueA);
  u32(REG_SZ);
  // Unlike the length of a name, the size of the data is in bytes and includes the zero: "s" gives
  // 4.
  u32(static_cast<uint32_t>(2 * textA.size() + 2));
  for (char16_t c : textA) out.append({static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)});
  out.append(2, '\0');
  if (extraA) {
    str(u"w");
    u32(REG_DWORD);
    u32(4);
    u32(7);
  }
  // keyA has no subkeys, which ends both it and the root.
  u32(0);
  return out;
}

// A registry file whose key name, value name and string value are each of
// the eight stored texts (empty, a backslash, a lone CR, a lone LF, CR LF,
// a zero, a quote, 64 KiB): the names are listed and the text read as
// stored, and a write of another value keeps every byte of them in the file
// it writes back.
TEST_F(RegistryTest, StoredTextsInNamesAndValuesReadAndWriteBackWhole) {
  // The text holding a zero is built by count, because a literal would end at that zero and give
  // an empty string.
  const std::u16string texts[] = {u"", u"\\", u"\r", u"\n", u"\r\n", std::u16string(1, u'\0'), u"\"",
                                  std::u16string(64 * 1024, u'x')};
  const std::string path = "/tmp/pfwin_texts_" + std::to_string(getpid());
  for (int field = 0; field < 3; ++field) {
    for (const std::u16string& t : texts) {
      SCOPED_TRACE("field " + std::to_string(field) + ", text of " + std::to_string(t.size()));
      // One field at a time takes the odd text while the other two keep plain ones, so the trace
      // names the field that failed.
      const std::u16string key = field == 0 ? t : u"K", value = field == 1 ? t : u"v", text = field == 2 ? t : u"s";
      auto file = [&](bool extra) {
        // The length 10 takes in the literal's own zero after its nine characters. The root forms
        // follow; the first is the one read below as HKEY_CURRENT_USER.
        return std::string("PFWINREG1", 10) + RootForm(key, value, text, extra) + RootForm(u"M", u"v", u"s", false);
      };
      {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        const std::string bytes = file(false);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
      }
      UseFileRegistry(path);
      std::u16string name;
      // Listing by index needs no path, so it also checks the names that cannot be opened.
      ASSERT_EQ(ERROR_SUCCESS, RegEnumKeyExW(HKEY_CURRENT_USER, 0, &name));
      EXPECT_EQ(key, name);
      // The key is reached through its handle's path where a path can name
      // it (no backslash, not empty); its value is listed and read whole.
      HKEY k = HKEY_CURRENT_USER;
      // Of the 24 rounds, the two with an empty or a backslash key name stop at the listing; the
      // other 22 also read the value and write back.
      const bool reachable = !key.empty() && key.find(u'\\') == std::u16string::npos;
      if (reachable) {
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, key, KEY_READ | KEY_WRITE, &k));
        DWORD type = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegEnumValueW(k, 0, &name, &type));
        EXPECT_EQ(value, name);
        EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
        DWORD size = 0;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, value, &type, nullptr, &size));
        std::u16string got(size / 2, u'\0');
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(k, value, &type, reinterpret_cast<BYTE*>(got.data()), &size));
        // Compares the whole buffer with its ending zero. For the text that is itself a zero this
        // expects two zeros, where ReadSz would cut at the first.
        EXPECT_EQ(text + u'\0', got);
        DWORD seven = 7;
        // Adding "w" makes the registry write the file again; the result must match the form built
        // with the extra value, the second root included.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(k, u"w", REG_DWORD, reinterpret_cast<BYTE*>(&seven), 4));
        RegCloseKey(k);
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        std::string back;
        char block[4096];
        for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) back.append(block, n);
        fclose(f);
        // Compared inside EXPECT_TRUE so that a failure prints a size, not the contents, which can
        // exceed 128 KiB.
        EXPECT_TRUE(back == file(true)) << back.size() << " bytes written back";
      }
      UseMemoryRegistry();
    }
  }
  unlink(path.c_str());
  unlink((path + ".lock").c_str());
}

TEST_F(RegistryTest, ProcessesSharingTheFileLoseNoWrite) {
  std::string path = "/tmp/pfwin_shared_" + std::to_string(getpid());
  constexpr int kProcesses = 4, kEach = 40;
  std::vector<HANDLE> children;
  for (int p = 0; p < kProcesses; ++p) {
    PROCESS_INFORMATION pi{};
    // Gives a line such as "writer" path p0_ 40. The prefix differs per process, so no two
    // children write the same name and a lost write lowers the final count.
    std::u16string line = Utf8ToWide(std::string("\"") + PF_WIN_REGWRITER + "\" " + path + " p" +
                                     std::to_string(p) + "_ " + std::to_string(kEach));
    ASSERT_TRUE(CreateProcessW(u"", line, SW_HIDE, &pi));
    children.push_back(pi.hProcess);
  }
  // Waiting starts after all the children have been started, so that their writes can overlap.
  for (HANDLE h : children) {
    ASSERT_EQ(WaitForSingleObject(h, 60000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed GetExitCodeProcess does not pass as success. The helper answers
    // 2, 3 or 4 for bad arguments, a failed create or a failed write.
    DWORD code = 1;
    GetExitCodeProcess(h, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
  }
  UseFileRegistry(path);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", KEY_READ, &k), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, &values), ERROR_SUCCESS);
  // 4 processes with 40 values each must leave 160.
  EXPECT_EQ(values, static_cast<DWORD>(kProcesses * kEach));
  RegCloseKey(k);
  unlink(path.c_str());
  unlink((path + ".lock").c_str());
}

}  // namespace
}  // namespace win
