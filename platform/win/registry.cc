#include "platform/win/registry.h"
#include "platform/win/registry_faults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_set>
#include <vector>

#include "platform/win/text.h"

namespace win {
namespace {

struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

struct Key {
  std::u16string name;
  std::vector<Value> values;
  std::vector<std::unique_ptr<Key>> subkeys;

  Key* Sub(std::u16string_view n) {
    for (auto& k : subkeys)
      if (SameTextW(k->name, n)) return k.get();
    return nullptr;
  }
  Value* Val(std::u16string_view n) {
    for (auto& v : values)
      if (SameTextW(v.name, n)) return &v;
    return nullptr;
  }
};

struct Tree {
  Key hkcu;
  Key hklm;
};

using Path = std::vector<std::u16string>;

struct Handle {
  HKEY root;
  Path path;
  bool write;
};

std::mutex g_mu;
Tree g_tree PF_WIN_EARLY;                       // guarded by g_mu
std::map<HKEY, Handle> g_handles PF_WIN_EARLY;  // guarded by g_mu
HKEY g_next_handle = 0x1000;       // guarded by g_mu
std::string g_file PF_WIN_EARLY;                // guarded by g_mu
bool g_configured = false;         // guarded by g_mu

// A fault planned by a test (registry_faults.h); used once.
struct PlannedFault {
  std::u16string name;
  bool write = false;
  LONG code = ERROR_SUCCESS;
};
std::optional<PlannedFault> g_fault PF_WIN_EARLY;  // guarded by g_mu

// Under g_mu: the planned fault's code when this call is the one planned.
std::optional<LONG> TakeFault(std::u16string_view name, bool write) {
  if (!g_fault || g_fault->write != write || !SameTextW(g_fault->name, name)) return std::nullopt;
  LONG code = g_fault->code;
  g_fault.reset();
  return code;
}

Path Split(std::u16string_view s) {
  Path out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == u'\\') {
      if (i > start) out.emplace_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// ---- file form ------------------------------------------------------------

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutStr(std::string& out, const std::u16string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
}
void PutKey(std::string& out, const Key& k) {
  PutStr(out, k.name);
  PutU32(out, static_cast<uint32_t>(k.values.size()));
  for (const auto& v : k.values) {
    PutStr(out, v.name);
    PutU32(out, v.type);
    PutU32(out, static_cast<uint32_t>(v.data.size()));
    out.append(reinterpret_cast<const char*>(v.data.data()), v.data.size());
  }
  PutU32(out, static_cast<uint32_t>(k.subkeys.size()));
  for (const auto& s : k.subkeys) PutKey(out, *s);
}

struct Reader {
  const std::string& in;
  size_t pos = 0;
  bool U32(uint32_t* v) {
    if (in.size() - pos < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i)
      *v |= static_cast<uint32_t>(static_cast<unsigned char>(in[pos + i])) << (8 * i);
    pos += 4;
    return true;
  }
  bool Str(std::u16string* s) {
    uint32_t n;
    if (!U32(&n) || (in.size() - pos) / 2 < n) return false;
    s->resize(n);
    for (uint32_t i = 0; i < n; ++i, pos += 2)
      (*s)[i] = static_cast<char16_t>(static_cast<unsigned char>(in[pos]) |
                                      (static_cast<unsigned char>(in[pos + 1]) << 8));
    return true;
  }
  bool KeyAt(Key* k, int depth) {
    uint32_t nv, ns;
    if (depth > 512 || !Str(&k->name) || !U32(&nv)) return false;
    for (uint32_t i = 0; i < nv; ++i) {
      Value v;
      uint32_t len;
      if (!Str(&v.name) || !U32(&v.type) || !U32(&len) || in.size() - pos < len)
        return false;
      v.data.assign(in.begin() + pos, in.begin() + pos + len);
      pos += len;
      k->values.push_back(std::move(v));
    }
    if (!U32(&ns)) return false;
    for (uint32_t i = 0; i < ns; ++i) {
      auto sub = std::make_unique<Key>();
      if (!KeyAt(sub.get(), depth + 1)) return false;
      k->subkeys.push_back(std::move(sub));
    }
    return true;
  }
};

constexpr char kMagic[] = "PFWINREG1";

bool LoadFile(const std::string& path, Tree* tree) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return true;  // no file yet: an empty registry
  std::stringstream ss;
  ss << f.rdbuf();
  std::string data = ss.str();
  if (data.empty()) return true;
  if (data.compare(0, sizeof(kMagic), std::string(kMagic, sizeof(kMagic))) != 0)
    return false;
  Reader r{data, sizeof(kMagic)};
  Tree t;
  if (!r.KeyAt(&t.hkcu, 0) || !r.KeyAt(&t.hklm, 0)) return false;
  *tree = std::move(t);
  return true;
}

bool SaveFile(const std::string& path, const Tree& tree) {
  std::string out(kMagic, sizeof(kMagic));
  PutKey(out, tree.hkcu);
  PutKey(out, tree.hklm);
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!f.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

void ConfigureOnce() {
  if (g_configured) return;
  g_configured = true;
  if (const char* env = std::getenv("PF_WIN_REGISTRY"); env && *env) g_file = env;
}

// Runs op on the registry under the process lock and, for the file form,
// under the file's lock with a fresh copy of its content; writes the file back
// when op changed something.
template <class Op>
LONG Transact(bool write, Op op) {
  std::lock_guard<std::mutex> lock(g_mu);
  ConfigureOnce();
  if (g_file.empty()) {
    bool changed = false;
    return op(g_tree, changed);
  }
  std::string lock_path = g_file + ".lock";
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  ::flock(fd, write ? LOCK_EX : LOCK_SH);
  LONG rc;
  Tree tree;
  if (!LoadFile(g_file, &tree)) {
    rc = ERROR_BADDB;  // never write over a file we could not read
  } else {
    bool changed = false;
    rc = op(tree, changed);
    if (changed && write && !SaveFile(g_file, tree)) rc = ERROR_ACCESS_DENIED;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  return rc;
}

const std::u16string kSoftware = u"Software";
const std::u16string kClasses = u"Classes";

Key* Walk(Key* k, const Path& path, bool create, bool* created) {
  for (const auto& part : path) {
    Key* next = k->Sub(part);
    if (!next) {
      if (!create) return nullptr;
      auto nk = std::make_unique<Key>();
      nk->name = part;
      next = nk.get();
      k->subkeys.push_back(std::move(nk));
      if (created) *created = true;
    }
    k = next;
  }
  return k;
}

// The candidate keys a root and path name: one, or for HKCR the user's key
// first, then the machine's.
std::vector<Key*> Resolve(Tree& t, HKEY root, const Path& path, bool create,
                          bool* created) {
  std::vector<Key*> out;
  auto with = [&](Key* base, const Path& prefix, bool may_create) {
    Path full = prefix;
    full.insert(full.end(), path.begin(), path.end());
    if (Key* k = Walk(base, full, may_create, created)) out.push_back(k);
  };
  if (root == HKEY_CURRENT_USER) {
    with(&t.hkcu, {}, create);
  } else if (root == HKEY_LOCAL_MACHINE) {
    with(&t.hklm, {}, create);
  } else if (root == HKEY_CLASSES_ROOT) {
    with(&t.hkcu, {kSoftware, kClasses}, false);
    with(&t.hklm, {kSoftware, kClasses}, false);
    if (out.empty() && create) with(&t.hklm, {kSoftware, kClasses}, true);
  }
  return out;
}

bool LookupHandle(HKEY key, Handle* h) {
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT) {
    *h = Handle{key, {}, true};
    return true;
  }
  auto it = g_handles.find(key);
  if (it == g_handles.end()) return false;
  *h = it->second;
  return true;
}

HKEY NewHandle(const Handle& h) {
  HKEY k = g_next_handle++;
  g_handles[k] = h;
  return k;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The index-th of the keys' items (subkeys or values, itemsOf) whose name
// (nameOf) differs, without regard to case, from every one before it; null
// past the last. Each name was compared with every one before it: a key of
// n items, as a registry file may hold, cost n^2 a call and n^3 to list
// (1000 subkeys: 12 s under the sanitizers, a tree delete at unload among
// the callers).
template <class Item, class ItemsOf, class NameOf>
const Item* NthDistinct(const std::vector<Key*>& keys, DWORD index, ItemsOf itemsOf, NameOf nameOf) {
  std::unordered_set<std::u16string> seen;
  for (const Key* k : keys)
    for (const Item& item : itemsOf(*k))
      if (seen.insert(WideUpper(nameOf(item))).second && index-- == 0) return &item;
  return nullptr;
}

LONG OpenOrCreate(HKEY root, std::u16string_view sub_key, DWORD access, HKEY* result,
                  DWORD* disposition, bool create) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Path sub = Split(sub_key);
  bool write = (access & KEY_WRITE & ~KEY_READ) != 0 || create;
  return Transact(create, [&](Tree& t, bool& changed) -> LONG {
    Handle base;
    if (!LookupHandle(root, &base)) return ERROR_INVALID_HANDLE;
    Path full = base.path;
    full.insert(full.end(), sub.begin(), sub.end());
    if (base.root != root || !base.path.empty()) {
      // The parent must still exist.
      if (Resolve(t, base.root, base.path, false, nullptr).empty()) return ERROR_KEY_DELETED;
    }
    bool created = false;
    auto keys = Resolve(t, base.root, full, create, &created);
    if (keys.empty()) return ERROR_FILE_NOT_FOUND;
    changed = created;
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(Handle{base.root, full, write});
    return ERROR_SUCCESS;
  });
}

template <class Op>
LONG OnKey(HKEY key, bool write, Op op) {
  return Transact(write, [&](Tree& t, bool& changed) -> LONG {
    Handle h;
    if (!LookupHandle(key, &h)) return ERROR_INVALID_HANDLE;
    if (write && !h.write) return ERROR_ACCESS_DENIED;
    auto keys = Resolve(t, h.root, h.path, false, nullptr);
    if (keys.empty()) return ERROR_KEY_DELETED;
    return op(keys, changed);
  });
}

LONG CopyOut(const std::vector<BYTE>& bytes, BYTE* data, DWORD* size) {
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(bytes.size());
  if (!data) {
    *size = need;
    return ERROR_SUCCESS;
  }
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (need) std::memcpy(data, bytes.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

std::vector<BYTE> WideBytes(const std::u16string& s) {
  std::vector<BYTE> out;
  for (char16_t c : s) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

std::u16string BytesWide(const std::vector<BYTE>& b) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    char16_t c = static_cast<char16_t>(b[i] | (b[i + 1] << 8));
    if (c == 0) break;
    s.push_back(c);
  }
  return s;
}

}  // namespace

void UseMemoryRegistry() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_configured = true;
  g_file.clear();
  g_tree = Tree{};
  g_handles.clear();
  g_fault.reset();
}

void UseFileRegistry(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_configured = true;
  g_file = path;
  g_handles.clear();
  g_fault.reset();
}

LONG RegCreateKeyExW(HKEY root, std::u16string_view sub_key, DWORD access, HKEY* result,
                     DWORD* disposition) {
  return OpenOrCreate(root, sub_key, access | KEY_WRITE, result, disposition, true);
}

LONG RegOpenKeyExW(HKEY root, std::u16string_view sub_key, DWORD access, HKEY* result) {
  return OpenOrCreate(root, sub_key, access, result, nullptr, false);
}

LONG RegCloseKey(HKEY key) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT)
    return ERROR_SUCCESS;
  return g_handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegSetValueExW(HKEY key, std::u16string_view name, DWORD type, const BYTE* data,
                    DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
  return OnKey(key, true, [&](std::vector<Key*>& keys, bool& changed) -> LONG {
    if (auto fault = TakeFault(name, true)) return *fault;
    Key* k = keys.front();
    Value* v = k->Val(name);
    if (!v) {
      k->values.push_back(Value{std::u16string(name), type, {}});
      v = &k->values.back();
    }
    v->type = type;
    v->data.assign(data, data + size);
    changed = true;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryValueExW(HKEY key, std::u16string_view name, DWORD* type, BYTE* data,
                      DWORD* size) {
  return OnKey(key, false, [&](std::vector<Key*>& keys, bool&) -> LONG {
    if (auto fault = TakeFault(name, false)) return *fault;
    for (Key* k : keys) {
      if (Value* v = k->Val(name)) {
        if (type) *type = v->type;
        return CopyOut(v->data, data, size);
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteValueW(HKEY key, std::u16string_view name) {
  return OnKey(key, true, [&](std::vector<Key*>& keys, bool& changed) -> LONG {
    for (Key* k : keys) {
      for (auto it = k->values.begin(); it != k->values.end(); ++it) {
        if (SameTextW(it->name, name)) {
          k->values.erase(it);
          changed = true;
          return ERROR_SUCCESS;
        }
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG RegDeleteKeyW(HKEY key, std::u16string_view sub_key) {
  Path sub = Split(sub_key);
  if (sub.empty()) return ERROR_INVALID_PARAMETER;
  return OnKey(key, true, [&](std::vector<Key*>& keys, bool& changed) -> LONG {
    for (Key* k : keys) {
      Path parent_path(sub.begin(), sub.end() - 1);
      Key* parent = Walk(k, parent_path, false, nullptr);
      if (!parent) continue;
      for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
        if (SameTextW((*it)->name, sub.back())) {
          if (!(*it)->subkeys.empty()) return ERROR_ACCESS_DENIED;
          parent->subkeys.erase(it);
          changed = true;
          return ERROR_SUCCESS;
        }
      }
    }
    return ERROR_FILE_NOT_FOUND;
  });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, std::u16string* name) {
  return OnKey(key, false, [&](std::vector<Key*>& keys, bool&) -> LONG {
    const auto* sub = NthDistinct<std::unique_ptr<Key>>(keys, index, [](const Key& k) -> auto& { return k.subkeys; },
                                  [](const std::unique_ptr<Key>& s) -> auto& { return s->name; });
    if (!sub) return ERROR_NO_MORE_ITEMS;
    if (name) *name = (*sub)->name;
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueW(HKEY key, DWORD index, std::u16string* name, DWORD* type) {
  return OnKey(key, false, [&](std::vector<Key*>& keys, bool&) -> LONG {
    const auto* val = NthDistinct<Value>(keys, index, [](const Key& k) -> auto& { return k.values; },
                                  [](const Value& v) -> auto& { return v.name; });
    if (!val) return ERROR_NO_MORE_ITEMS;
    if (name) *name = val->name;
    if (type) *type = val->type;
    return ERROR_SUCCESS;
  });
}

LONG RegQueryInfoKeyW(HKEY key, DWORD* sub_keys, DWORD* values) {
  DWORD n = 0;
  std::u16string ignored;
  while (RegEnumKeyExW(key, n, &ignored) == ERROR_SUCCESS) ++n;
  DWORD v = 0;
  LONG rc = ERROR_SUCCESS;
  while ((rc = RegEnumValueW(key, v, &ignored, nullptr)) == ERROR_SUCCESS) ++v;
  if (rc != ERROR_NO_MORE_ITEMS) return rc;
  if (sub_keys) *sub_keys = n;
  if (values) *values = v;
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY root, std::string_view sub_key, DWORD access, HKEY* result,
                     DWORD* disposition) {
  return RegCreateKeyExW(root, AnsiToWide(sub_key), access, result, disposition);
}

LONG RegOpenKeyExA(HKEY root, std::string_view sub_key, DWORD access, HKEY* result) {
  return RegOpenKeyExW(root, AnsiToWide(sub_key), access, result);
}

LONG RegSetValueExA(HKEY key, std::string_view name, DWORD type, const BYTE* data,
                    DWORD size) {
  if (IsText(type)) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
    auto bytes = WideBytes(AnsiToWide(text));
    return RegSetValueExW(key, AnsiToWide(name), type, bytes.data(),
                          static_cast<DWORD>(bytes.size()));
  }
  return RegSetValueExW(key, AnsiToWide(name), type, data, size);
}

LONG RegQueryValueExA(HKEY key, std::string_view name, DWORD* type, BYTE* data,
                      DWORD* size) {
  std::u16string wname = AnsiToWide(name);
  DWORD t = 0, need = 0;
  LONG rc = RegQueryValueExW(key, wname, &t, nullptr, &need);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<BYTE> raw(need);
  rc = RegQueryValueExW(key, wname, &t, raw.data(), &need);
  if (rc != ERROR_SUCCESS) return rc;
  raw.resize(need);
  if (type) *type = t;
  if (IsText(t)) {
    std::string ansi = WideToAnsi(BytesWide(raw));
    std::vector<BYTE> out(ansi.begin(), ansi.end());
    out.push_back(0);
    return CopyOut(out, data, size);
  }
  return CopyOut(raw, data, size);
}

LONG RegDeleteValueA(HKEY key, std::string_view name) {
  return RegDeleteValueW(key, AnsiToWide(name));
}

LONG RegDeleteKeyA(HKEY key, std::string_view sub_key) {
  return RegDeleteKeyW(key, AnsiToWide(sub_key));
}

LONG RegEnumKeyExA(HKEY key, DWORD index, std::string* name) {
  std::u16string w;
  LONG rc = RegEnumKeyExW(key, index, &w);
  if (rc == ERROR_SUCCESS && name) *name = WideToAnsi(w);
  return rc;
}

// ---- test only (registry_faults.h) ------------------------------------------

void FailNextValueCall(std::u16string_view name, bool write, LONG code) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_fault = PlannedFault{std::u16string(name), write, code};
}

}  // namespace win
