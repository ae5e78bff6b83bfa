#include "core/uconfig.h"

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "core/ucrypt.h"
#include "core/uregistry.h"
#include "platform/win/registry.h"
#include "platform/win/registry_faults.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { UseMemoryRegistry(); }
  void TearDown() override { SetSystemDefaultLangID(1033); }
  static std::string Path(const char* name) { return std::string(kProductKey) + "\\" + name; }
};

TEST_F(ConfigTest, EmptyKeyLoadsDefaultsAndCreatesTheKey) {
  TSimpleConfig c;
  c.Load();
  EXPECT_TRUE(RegPathKeyExists(HKEY_CURRENT_USER, Path("x")));
  EXPECT_EQ(c.c_enableaddressdel, 1);
  EXPECT_EQ(c.c_theme2, "Aluminum");
  EXPECT_EQ(c.c_timerinterval, 100);
  EXPECT_EQ(c.c_externalname2, u"Program 2");
  EXPECT_EQ(c.c_tabhighlightcolor, 536870911);
  EXPECT_TRUE(c.c_external_enable);
  EXPECT_FALSE(c.c_enablegesture);
  EXPECT_EQ(c.c_gesture_data2.substr(0, 12), u"L:msg_back\r\n");
  EXPECT_EQ(c.c_flashfix_pattern, u"");
  EXPECT_EQ(c.SiteWardenText, "Site is listed as suspicious");
  // The site's own "%s" stays text.
  EXPECT_EQ(c.SiteWardenUrl("a%s.com", "ko"),
            "https://sitewarden.kestrelextension.example/diagnostic?site=a%s.com&hl=ko");
}

TEST_F(ConfigTest, CorrectionsAndKoreanFlashFixDefault) {
  RegWriteString(HKEY_CURRENT_USER, Path("c_theme2"), "OfficeXP");
  RegWriteDword(HKEY_CURRENT_USER, Path("c_icontheme"), 2);
  SetSystemDefaultLangID(1042);
  TSimpleConfig c;
  c.Load();
  EXPECT_EQ(c.c_theme2, "Aluminum");
  EXPECT_EQ(c.c_icontheme, 0);
  EXPECT_EQ(std::count(c.c_flashfix_pattern.begin(), c.c_flashfix_pattern.end(), u'\n'), 2);
}

TEST_F(ConfigTest, AWronglyTypedValueOrARegistryErrorEndsTheLoadThere) {
  // The bad value and every later setting keep their zero or empty value;
  // the earlier ones are loaded (stored or default).
  enum Stored { kText, kDword, kTextUnreadable };  // the last: a registry error reading it
  struct Case {
    const char* name;
    Stored stored;
    std::function<bool(const TSimpleConfig&)> earlier_loaded, bad_and_later_empty;
  } cases[] = {
      {"c_timerinterval", kText,
       [](const TSimpleConfig& c) { return c.c_closemethod == 2 && c.c_enabletimer; },
       [](const TSimpleConfig& c) {
         return c.c_timerinterval == 0 && !c.c_hidetabbar && c.c_zoomvalue == 0 && c.c_externalname.empty() &&
                !c.c_external_enable && c.c_flashfix_pattern.empty();
       }},
      {"c_externalname", kDword,
       [](const TSimpleConfig& c) { return c.c_externalbrowser2 == u"C:\\Program Files\\Opera\\opera.exe"; },
       [](const TSimpleConfig& c) {
         return c.c_externalname.empty() && c.c_externalname2.empty() && !c.c_button_back && c.c_maxtabsize == 0;
       }},
      {"c_externalname", kTextUnreadable,
       [](const TSimpleConfig& c) { return c.c_externalbrowser2 == u"C:\\Program Files\\Opera\\opera.exe"; },
       [](const TSimpleConfig& c) {
         return c.c_externalname.empty() && c.c_externalname2.empty() && !c.c_button_back && c.c_maxtabsize == 0;
       }},
      {"c_theme_sub", kDword, [](const TSimpleConfig& c) { return c.c_theme2 == "Aluminum"; },
       [](const TSimpleConfig& c) { return c.c_theme_sub.empty() && !c.c_displaytitle && c.c_timerinterval == 0; }},
      {"c_theme_sub", kTextUnreadable, [](const TSimpleConfig& c) { return c.c_theme2 == "Aluminum"; },
       [](const TSimpleConfig& c) { return c.c_theme_sub.empty() && !c.c_displaytitle && c.c_timerinterval == 0; }},
      {"c_external_enable", kText,
       [](const TSimpleConfig& c) { return c.c_enablewheelswitchtab2 && c.c_flashfix_pattern.size() > 0; },
       [](const TSimpleConfig& c) { return !c.c_external_enable; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UseMemoryRegistry();
    SetSystemDefaultLangID(1042);
    RegWriteDword(HKEY_CURRENT_USER, Path("c_closemethod"), 2);
    RegWriteDword(HKEY_CURRENT_USER, Path("c_zoomvalue"), 150);
    if (k.stored == kDword)
      RegWriteDword(HKEY_CURRENT_USER, Path(k.name), 5);
    else
      RegWriteString(HKEY_CURRENT_USER, Path(k.name), "fast");
    if (k.stored == kTextUnreadable) FailNextValueCall(AsciiToWide(k.name), false, ERROR_ACCESS_DENIED);
    TSimpleConfig c;
    c.Load();
    EXPECT_TRUE(k.earlier_loaded(c));
    EXPECT_TRUE(k.bad_and_later_empty(c));
  }
}

TEST_F(ConfigTest, SingleValueReadsOfAWronglyTypedValue) {
  RegWriteString(HKEY_CURRENT_USER, Path("c_timerinterval"), "fast");
  RegWriteDword(HKEY_CURRENT_USER, Path("c_zoomvalue"), 150);
  TSimpleConfig c;
  EXPECT_EQ(c.ReadInteger(u"c_timerinterval", 7), 7);
  EXPECT_THROW(c.ReadString(u"c_zoomvalue", u""), ERegistryException);
  EXPECT_EQ(c.ReadString(u"missing", u"dflt"), u"dflt");
}

TEST_F(ConfigTest, SaveThenLoadReproducesEveryValue) {
  TSimpleConfig a;
  a.Load();
  a.c_closemethod = 2;
  a.c_theme_sub = "blue";
  a.c_showtoolbar = false;
  a.c_hotkeydata = u"msg_back\x01" u"Ctrl+K\x01";
  a.c_zoomvalue = -5;
  a.c_flashfix_pattern = u"*.x/*";
  a.Save();
  TSimpleConfig b;
  b.Load();
  EXPECT_EQ(b.c_closemethod, 2);
  EXPECT_EQ(b.c_theme_sub, "blue");
  EXPECT_FALSE(b.c_showtoolbar);
  EXPECT_EQ(b.c_hotkeydata, a.c_hotkeydata);
  EXPECT_EQ(b.c_zoomvalue, -5);
  EXPECT_EQ(b.c_flashfix_pattern, u"*.x/*");
  DWORD flag = 9;
  ASSERT_TRUE(RegReadDword(HKEY_CURRENT_USER, Path("c_showstatusbar"), &flag));
  EXPECT_EQ(flag, 1u);
}

// A zero inside a text ended it when read back, losing the rest: the text
// is stored without its zeros.
TEST_F(ConfigTest, ZerosInsideTextsAreDroppedNotCut) {
  const std::u16string given(u"*.a/*\r\n*.b\0/*\r\n*.c/*", 20);
  const std::u16string kept(u"*.a/*\r\n*.b/*\r\n*.c/*");
  struct Row {
    const char* name;
    std::function<std::u16string()> round_trip;
  } rows[] = {
      {"a setting of the table",
       [&] {
         TSimpleConfig a;
         a.c_cookiepattern = given;
         a.c_theme_sub = std::string("si\0lver", 7);
         a.Save();
         TSimpleConfig b;
         b.Load();
         EXPECT_EQ(b.c_theme_sub, "silver");
         return b.c_cookiepattern;
       }},
      {"a single value",
       [&] {
         TSimpleConfig c;
         c.WriteString(u"c_closewb", given);
         return c.ReadString(u"c_closewb", u"");
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    UseMemoryRegistry();
    EXPECT_EQ(r.round_trip(), kept);
  }
}

TEST_F(ConfigTest, AFailedWriteEndsTheSaveThere) {
  // Every value before the failed one is written with what the object
  // holds; it and every later one are not written.
  auto stored = [](const char* name) {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_READ, &k) != ERROR_SUCCESS) return false;
    bool there = RegQueryValueExW(k, AsciiToWide(name), nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return there;
  };
  struct Row {
    const char* failing;
    const char *written, *unwritten;  // the last one before it, the first one after it
  } rows[] = {
      {"c_enableaddressdel", nullptr, "c_closemethod"},
      {"c_theme_sub", "c_theme2", "c_icontheme"},
      {"c_timerinterval", "c_enabletimer", "c_enableimprove"},
      {"c_externalname", "c_externalbrowser2", "c_externalname2"},
      {"c_external_enable", "c_flashfix_pattern", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.failing);
    UseMemoryRegistry();
    TSimpleConfig c;
    c.c_theme2 = "Stored";
    FailNextValueCall(AsciiToWide(r.failing), true, ERROR_ACCESS_DENIED);
    c.Save();
    if (r.written) {
      EXPECT_TRUE(stored(r.written));
    }
    EXPECT_FALSE(stored(r.failing));
    if (r.unwritten) {
      EXPECT_FALSE(stored(r.unwritten));
    }
    if (r.written && std::string_view(r.written) == "c_theme2") {
      TSimpleConfig back;
      back.Load();
      EXPECT_EQ(back.c_theme2, "Stored");
    }
  }
}

TEST_F(ConfigTest, StrayDoubledKeyIsRemoved) {
  RegWriteDword(HKEY_CURRENT_USER, "Software\\Software\\KestrelExtension\\corvessa\\x", 1);
  TSimpleConfig c;
  c.Load();
  EXPECT_FALSE(RegPathKeyExists(HKEY_CURRENT_USER, "Software\\Software\\x"));
  EXPECT_FALSE(RegPathKeyExists(HKEY_CURRENT_USER, "Software\\x\\y"));
}

TEST_F(ConfigTest, HiddenOptionsDecipheredWithTheOptionsPass) {
  RegWriteString(HKEY_CURRENT_USER, Path("c_opt"),
                 EncryptString("<a>0</a><downsuggest>1</downsuggest>", "@kif"));
  TSimpleConfig c;
  c.Load();
  EXPECT_EQ(c.GetHiddenOption("downsuggest"), "1");
  EXPECT_EQ(c.GetHiddenOption("none"), "");
  c.HiddenOptions = "<downsuggest>1";
  EXPECT_EQ(c.GetHiddenOption("downsuggest"), "");
  RegWriteString(HKEY_CURRENT_USER, Path("c_opt"), "*** not base64");
  c.Load();
  EXPECT_EQ(c.HiddenOptions, "");
}

}  // namespace
}  // namespace cv
