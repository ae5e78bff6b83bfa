#include "core/ucrypt.h"

#include <gtest/gtest.h>

#include "core/uregistry.h"
#include "platform/win/registry.h"

namespace cv {
namespace {

TEST(CryptTest, KnownDigestsAndRoundTrips) {
  auto d = Sha1("abc");
  EXPECT_EQ(Base64Encode(std::string(d.begin(), d.end())), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  std::string enc = EncryptString("secret text", "pass");
  EXPECT_EQ(DecryptString(enc, "pass"), "secret text");
  EXPECT_NE(DecryptString(enc, "other"), "secret text");
  for (const char* bad : {"not base64", "QUJD=", "====", "QQ=A"})
    EXPECT_EQ(DecryptString(bad, "pass"), "") << bad;
}

TEST(CryptTest, HexToStringReadsPairs) {
  EXPECT_EQ(HexToString("41zz42"), std::string("A\0B", 3));
  EXPECT_EQ(HexToString("414"), "A");
}

TEST(CryptTest, UnscrambleKeepsTheLow16BitsOfLargeSteps) {
  // (byte + running value) * multiplier exceeds int for high bytes and
  // values; the running value is its low 16 bits.
  win::UseMemoryRegistry();
  const char* key = "Software\\KestrelExtension\\corvessa\\keys\\";
  ASSERT_TRUE(RegWriteDword(win::HKEY_LOCAL_MACHINE, std::string(key) + "scramblemul", 52845));
  ASSERT_TRUE(RegWriteDword(win::HKEY_LOCAL_MACHINE, std::string(key) + "scrambleadd", 22719));
  EXPECT_EQ(UnscrambleString("FFFFFF80", 0xFFFF), HexToString("00D75949"));
  EXPECT_EQ(UnscrambleString("00FF10", 0x5A3C), HexToString("5AF39D"));
}

TEST(CryptTest, KeysComeFromMachineSettingsWithBuiltInDefaults) {
  win::UseMemoryRegistry();
  TCipherKeys k = TCipherKeys::Load();
  EXPECT_EQ(k.exchange_key, TCipherKeys::Defaults().exchange_key);
  EXPECT_EQ(k.options_pass, "@kif");
  std::string before = EncryptExchangeValue(u"x y");
  ASSERT_TRUE(RegWriteString(win::HKEY_LOCAL_MACHINE,
                             "Software\\KestrelExtension\\corvessa\\keys\\exchangekey",
                             "00112233445566778899AA"));
  ASSERT_TRUE(RegWriteDword(win::HKEY_LOCAL_MACHINE,
                            "Software\\KestrelExtension\\corvessa\\keys\\scramblemul", 3));
  // A mistyped value keeps its default.
  ASSERT_TRUE(RegWriteDword(win::HKEY_LOCAL_MACHINE,
                            "Software\\KestrelExtension\\corvessa\\keys\\optionspass", 1));
  k = TCipherKeys::Load();
  EXPECT_EQ(k.exchange_key, "00112233445566778899AA");
  EXPECT_EQ(k.scramble_mul, 3);
  EXPECT_EQ(k.options_pass, "@kif");
  EXPECT_NE(EncryptExchangeValue(u"x y"), before);
  EXPECT_EQ(DecryptExchangeValue(EncryptExchangeValue(u"x y\u00e9")), u"x y\u00e9");
  win::UseMemoryRegistry();
}

}  // namespace
}  // namespace cv
