#include "core/ucrypt.h"

#include <cstring>
#include <vector>

#include "platform/win/registry.h"
#include "platform/win/text.h"

namespace cv {
namespace {

uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::array<uint8_t, 20> Sha1(std::string_view data) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::vector<uint8_t> msg(data.begin(), data.end());
  uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  msg.push_back(0x80);
  while (msg.size() % 64 != 56) msg.push_back(0);
  for (int i = 7; i >= 0; --i) msg.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  for (size_t off = 0; off < msg.size(); off += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (uint32_t(msg[off + 4 * i]) << 24) | (uint32_t(msg[off + 4 * i + 1]) << 16) |
             (uint32_t(msg[off + 4 * i + 2]) << 8) | uint32_t(msg[off + 4 * i + 3]);
    for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
      else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
      else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      else f = b ^ c ^ d, k = 0xCA62C1D6;
      uint32_t t = Rol(a, 5) + f + e + k + w[i];
      e = d, d = c, c = Rol(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::array<uint8_t, 20> out;
  for (int i = 0; i < 20; ++i) out[i] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return out;
}

std::string Rc4(std::string_view key, std::string_view data) {
  if (key.empty()) return std::string();
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + static_cast<uint8_t>(key[i % key.size()])) & 0xFF;
    std::swap(s[i], s[j]);
  }
  std::string out(data);
  int i = 0, j = 0;
  for (auto& c : out) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    c = static_cast<char>(c ^ s[(s[i] + s[j]) & 0xFF]);
  }
  // The key schedule is not kept beyond the call.
  std::memset(s, 0, sizeof s);
  return out;
}

std::string Base64Encode(std::string_view data) {
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = uint32_t(static_cast<uint8_t>(data[i])) << 16;
    if (i + 1 < data.size()) v |= uint32_t(static_cast<uint8_t>(data[i + 1])) << 8;
    if (i + 2 < data.size()) v |= static_cast<uint8_t>(data[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < data.size() ? kAlphabet[v & 63] : '=');
  }
  return out;
}

bool Base64Decode(std::string_view text, std::string* out) {
  if (text.size() % 4) return false;
  std::string res;
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      const char* p = c ? std::strchr(kAlphabet, c) : nullptr;
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++pad;
        v <<= 6;
        continue;
      }
      if (!p || pad) return false;
      v = (v << 6) | static_cast<uint32_t>(p - kAlphabet);
    }
    res.push_back(static_cast<char>(v >> 16));
    if (pad < 2) res.push_back(static_cast<char>((v >> 8) & 0xFF));
    if (pad < 1) res.push_back(static_cast<char>(v & 0xFF));
  }
  *out = std::move(res);
  return true;
}

std::string EncryptString(std::string_view plain, std::string_view pass) {
  auto digest = Sha1(pass);
  std::string key(reinterpret_cast<const char*>(digest.data()), digest.size());
  return Base64Encode(Rc4(key, plain));
}

std::string DecryptString(std::string_view base64, std::string_view pass) {
  std::string raw;
  if (!Base64Decode(base64, &raw)) return std::string();
  auto digest = Sha1(pass);
  std::string key(reinterpret_cast<const char*>(digest.data()), digest.size());
  return Rc4(key, raw);
}

std::string HexToString(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    out.push_back(static_cast<char>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo));
  }
  return out;
}

std::string UnscrambleString(std::string_view hex, uint16_t start) {
  TCipherKeys keys = TCipherKeys::Load();
  std::string bytes = HexToString(hex);
  uint16_t r = start;
  for (auto& c : bytes) {
    uint8_t in = static_cast<uint8_t>(c);
    c = static_cast<char>(in ^ (r >> 8));
    // The key stream is the low 16 bits of the product; unsigned arithmetic
    // keeps those bits without the int overflow of the promoted operands.
    r = static_cast<uint16_t>((uint32_t{in} + r) * keys.scramble_mul + keys.scramble_add);
  }
  return bytes;
}

TCipherKeys TCipherKeys::Defaults() {
  return TCipherKeys{"8B3F6D02A9C4E71B5D08F6", "@kif", "3C91E4A7520FD86B1E9A47", 0x5A3C,
                     52845, 22719};
}

// The keys are settings of our platform layer's registry (see
// docs/windows-layer.md), not texts fixed in the code: each value found
// under the machine key replaces its built-in default, and each one missing
// or of another type keeps it. The defaults are the values the stored data
// and the companion programs (the plug-in library, the IE add-on) use, so
// they match unless a machine sets other keys for all of them.
TCipherKeys TCipherKeys::Load() {
  TCipherKeys k = Defaults();
  win::HKEY key;
  if (win::RegOpenKeyExW(win::HKEY_LOCAL_MACHINE, u"Software\\KestrelExtension\\corvessa\\keys",
                         win::KEY_READ, &key) != win::ERROR_SUCCESS)
    return k;
  auto text = [&](const char* name, std::string* out) {
    char buf[256];
    win::DWORD type = 0, size = sizeof buf;
    if (win::RegQueryValueExA(key, name, &type, reinterpret_cast<win::BYTE*>(buf), &size) ==
            win::ERROR_SUCCESS &&
        type == win::REG_SZ && size > 1)
      out->assign(buf, size - 1);
  };
  auto word = [&](const char* name, uint16_t* out) {
    win::DWORD v = 0, type = 0, size = 4;
    if (win::RegQueryValueExA(key, name, &type, reinterpret_cast<win::BYTE*>(&v), &size) ==
            win::ERROR_SUCCESS &&
        type == win::REG_DWORD)
      *out = static_cast<uint16_t>(v);
  };
  text("exchangekey", &k.exchange_key);
  text("optionspass", &k.options_pass);
  text("loginpass", &k.login_pass_hex);
  word("scramblestart", &k.scramble_start);
  word("scramblemul", &k.scramble_mul);
  word("scrambleadd", &k.scramble_add);
  win::RegCloseKey(key);
  return k;
}

}  // namespace cv
