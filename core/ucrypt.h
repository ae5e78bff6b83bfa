// Cipher routines for the values the plug-in and the container store or hand
// each other: RC4 keyed by the SHA-1 digest of a pass text, with Base64 as the
// enciphered text, and the rolling unscrambler that turns a stored hex string
// into a pass text. Every routine answers an empty text on failure and never
// throws. The pass texts and constants are settings (TCipherKeys) whose
// defaults are the values the stored data was written with.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cv {

std::array<uint8_t, 20> Sha1(std::string_view data);
// RC4 over data with the given key (any length 1..256).
std::string Rc4(std::string_view key, std::string_view data);
std::string Base64Encode(std::string_view data);
// Strict decoding (standard alphabet, padding required); false on any other
// character or a bad length.
bool Base64Decode(std::string_view text, std::string* out);

std::string EncryptString(std::string_view plain, std::string_view pass);
std::string DecryptString(std::string_view base64, std::string_view pass);

// Every two hex digits give one byte (a pair that is no hex number gives 0).
std::string HexToString(std::string_view hex);
std::string UnscrambleString(std::string_view hex, uint16_t start);

// The keys and constants both deliverables use. They are read from
// HKLM "Software\KestrelExtension\corvessa\keys" (REG_SZ exchangekey,
// optionspass, loginpass; REG_DWORD scramblestart, scramblemul, scrambleadd)
// so that a distributor can change them machine-wide; a missing or mistyped
// value keeps the built-in default, which is what existing data uses.
struct TCipherKeys {
  std::string exchange_key;   // 22 hex digits, also the unscrambled pass B
  std::string options_pass;   // pass text of the hidden options value c_opt
  std::string login_pass_hex; // 22 hex digits, unscrambled into pass A
  uint16_t scramble_start;
  uint16_t scramble_mul;
  uint16_t scramble_add;

  static TCipherKeys Defaults();
  static TCipherKeys Load();
};

}  // namespace cv
