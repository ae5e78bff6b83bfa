// The bytes are a registry file of the platform layer (after its magic,
// which is put before them): every key of the two roots it holds is listed,
// depth first, through the 8-bit enumeration the container's routines use,
// and the tree of every key at the first two levels is deleted by
// RegDeleteTree (those of the first level are refused: no backslash). Looked
// for: a crash, a sanitizer report, a walk without end.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "core/uregistry.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/wintypes.h"

namespace {

std::string g_file;

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutName(std::string& out, const std::string& ascii) {
  PutU32(out, static_cast<uint32_t>(ascii.size()));
  for (char c : ascii) out.append({c, '\0'});
}

// A key with one DWORD value "v" and the given subkeys, already in file form.
std::string KeyForm(const std::string& name, const std::vector<std::string>& subkeys) {
  std::string out;
  PutName(out, name);
  PutU32(out, 1);
  PutName(out, "v");
  PutU32(out, win::REG_DWORD);
  PutU32(out, 4);
  PutU32(out, 7);
  PutU32(out, static_cast<uint32_t>(subkeys.size()));
  for (const auto& s : subkeys) out += s;
  return out;
}

// Seeds: the product's keys with a temp\p tree, a key whose name is empty,
// and two roots with nothing in them.
void WriteSeeds() {
  const char* dir = std::getenv("FUZZ_SEED_DIR");
  if (!dir) return;
  std::string product = KeyForm(
      "Software", {KeyForm("KestrelExtension", {KeyForm("corvessa", {KeyForm("temp", {KeyForm("p", {})})})})});
  std::string odd = KeyForm("P", {KeyForm("T", {KeyForm("", {KeyForm("x", {})}), KeyForm("a\\b", {})})});
  const std::string seeds[] = {
      KeyForm("", {product}) + KeyForm("", {}),
      KeyForm("", {odd}) + KeyForm("", {KeyForm("Software", {})}),
      KeyForm("", {}) + KeyForm("", {}),
  };
  int n = 0;
  for (const std::string& s : seeds) {
    std::string path = std::string(dir) + "/seed" + std::to_string(n++);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(s.data(), 1, s.size(), f);
      std::fclose(f);
    }
  }
}

// Lists the subkeys of path under root, and theirs, each path once (names
// compared without regard to case; two names the code page turns into the
// same 8-bit text lead to one key); the paths at the first two levels go to
// trees. A name no path can hold ("", or one with a backslash) is not
// followed: its path names another key.
void Walk(win::HKEY root, const std::string& path, int depth, std::vector<std::string>* trees,
          std::set<std::string>* seen) {
  std::vector<std::string> subs;
  cv::RegEnumSubKeys(root, path, &subs);
  for (const auto& s : subs) {
    if (s.empty() || s.find('\\') != std::string::npos) continue;
    std::string child = path.empty() ? s : path + "\\" + s;
    if (!seen->insert(win::AnsiLower(child)).second) continue;
    if (depth < 2) trees->push_back(child);
    Walk(root, child, depth + 1, trees, seen);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char folder[] = "/tmp/registryfile_fuzzXXXXXX";
  if (mkdtemp(folder)) g_file = std::string(folder) + "/registry";
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_file.empty()) return 0;
  if (FILE* f = std::fopen(g_file.c_str(), "wb")) {
    std::fwrite("PFWINREG1", 1, 10, f);
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  win::UseFileRegistry(g_file);
  for (win::HKEY root : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE, win::HKEY_CLASSES_ROOT}) {
    std::vector<std::string> trees;
    std::set<std::string> seen;
    Walk(root, "", 0, &trees, &seen);
    for (const auto& t : trees) (void)cv::RegDeleteTree(root, t);
  }
  return 0;
}
