#include "core/utransferdata.h"

#include <json/json.h>

#include <cstdint>
#include <memory>

#include "core/ufunction2.h"
#include "core/uregistry.h"
#include "platform/win/dialogs.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"

using namespace win;

namespace cv {

namespace {

constexpr int kMaxNesting = 16;
const char16_t* const kExportedFiles[] = {u"autologin.dat"};
const char16_t* const kProgramPaths[] = {u"c_externalbrowser", u"c_externalbrowser2", u"c_iecapture_program"};

bool ParseJson(std::string_view text, Json::Value* out) {
  try {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kMaxNesting;
    builder["collectComments"] = false;
    // Text after the value ("[...]x", a second array pasted behind the
    // first) was dropped without a word while the first was imported.
    builder["failIfExtra"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), out, &errors);
  } catch (...) {
    return false;
  }
}

// A member as text: a string as it is, a number as its decimal text.
bool MemberText(const Json::Value& object, const char* name, std::string* text) {
  const Json::Value* v = object.find(name, name + std::char_traits<char>::length(name));
  if (!v) return false;
  if (v->isString()) *text = v->asString();
  else if (v->isInt64()) *text = std::to_string(v->asInt64());
  else if (v->isUInt64()) *text = std::to_string(v->asUInt64());
  else return false;
  return true;
}

// A whole decimal integer within [min, max]; no overflow on the way.
bool ParseInteger(std::string_view s, int64_t min, int64_t max, int64_t* value) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

bool PlainFileName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  for (char16_t c : name)
    if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
  return true;
}

std::string Quoted(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string Entry(const std::string& name, int type, const std::string& data) {
  return "{\"name\":\"" + name + "\",\"type\":" + std::to_string(type) + ",\"data\":\"" + data + "\"}";
}

struct RegistryRecord {
  std::u16string name;
  int type;  // 1 text, 3 DWORD
  std::u16string text;
  uint32_t number = 0;
};

struct FileRecord {
  std::u16string name, text;
};

// The records of the registry part in order, each checked; false for a
// part that does not pass, with the records before the failing one in *out.
bool ReadRegistryPart(std::string_view array_text, std::vector<RegistryRecord>* out) {
  Json::Value list;
  if (!ParseJson(array_text, &list) || !list.isArray()) return false;
  for (const Json::Value& item : list) {
    if (!item.isObject()) continue;
    std::string name, type, data;
    if (!MemberText(item, "name", &name) || !MemberText(item, "type", &type) || !MemberText(item, "data", &data))
      continue;
    int64_t t = 0;
    if (!ParseInteger(type, 0, 1000, &t)) t = 0;
    if (t != 1 && t != 3) continue;
    RegistryRecord r;
    r.name = UrlUnescape(name, false);
    r.type = static_cast<int>(t);
    // A name with a NUL in it would be cut there by the registry and overwrite another value (an
    // escaped "c_a%00x" writes c_a): that record fails the part like a value that cannot be set.
    if (r.name.find(u'\0') != std::u16string::npos) return false;
    if (t == 1) {
      r.text = UrlUnescape(data, false);
    } else {
      // A number that is not one is written as 0. The range reaches up to
      // the unsigned 32-bit maximum because our export writes a DWORD as an
      // unsigned number: a signed reading would turn exported values above
      // 2^31 - 1 into 0 and lose them on the way back.
      int64_t n = 0;
      if (!ParseInteger(data, INT32_MIN, UINT32_MAX, &n)) n = 0;
      r.number = static_cast<uint32_t>(n);
    }
    out->push_back(r);
  }
  return true;
}

bool ReadFilesPart(std::string_view array_text, std::vector<FileRecord>* out) {
  Json::Value list;
  if (!ParseJson(array_text, &list) || !list.isArray()) return false;
  for (const Json::Value& item : list) {
    if (!item.isObject()) continue;
    std::string name, data;
    if (!MemberText(item, "name", &name) || !MemberText(item, "data", &data)) continue;
    std::u16string file = UrlUnescape(name, false);
    if (!PlainFileName(file)) continue;  // only a plain name is written
    out->push_back(FileRecord{file, UrlUnescape(data, false)});
  }
  return true;
}

bool WriteRegistry(const std::vector<RegistryRecord>& records) {
  HKEY key = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_WRITE, &key) != ERROR_SUCCESS) return false;
  bool ok = true;
  for (const RegistryRecord& r : records) {
    LONG rc;
    if (r.type == 1)
      rc = RegSetValueExW(key, r.name, REG_SZ, reinterpret_cast<const BYTE*>(r.text.c_str()),
                          static_cast<DWORD>((r.text.size() + 1) * sizeof(char16_t)));
    else
      rc = RegSetValueExW(key, r.name, REG_DWORD, reinterpret_cast<const BYTE*>(&r.number), sizeof r.number);
    if (rc != ERROR_SUCCESS) {
      ok = false;
      break;
    }
  }
  RegCloseKey(key);
  return ok;
}

bool WriteFiles(const std::vector<FileRecord>& records) {
  std::u16string folder = Ttransferdata::UserDataFolder();
  if (!records.empty() && !DirectoryExistsW(folder) && !ForceDirectoriesW(folder)) return false;
  for (const FileRecord& f : records) {
    std::u16string text;
    for (const std::u16string& line : SplitLines(f.text)) text += line + u"\r\n";
    if (!WritePrivateFileBytes(folder + f.name, EncodeTextFile(text))) return false;
  }
  return true;
}

// The parts of an import text, read without writing (for the look at the
// program paths before an import); false for a text that is no array of
// objects or a part that does not pass (with which one failed).
struct ImportParts {
  std::vector<RegistryRecord> registry;
  std::vector<FileRecord> files;
  std::u16string extension_data;
};
enum class PartError { kNone, kText, kRegistry, kFiles };

PartError ReadImport(std::string_view text, ImportParts* parts) {
  Json::Value root;
  if (!ParseJson(text, &root) || !root.isArray()) return PartError::kText;
  for (const Json::Value& item : root)
    if (!item.isObject()) return PartError::kText;
  for (const Json::Value& item : root) {
    std::string name, data;
    if (!MemberText(item, "name", &name) || !MemberText(item, "data", &data)) continue;
    if (SameTextA(name, "registry")) {
      if (!ReadRegistryPart(data, &parts->registry)) return PartError::kRegistry;
    } else if (SameTextA(name, "configfiles")) {
      if (!ReadFilesPart(data, &parts->files)) return PartError::kFiles;
    } else if (SameTextA(name, "kestreldata")) {
      parts->extension_data = UrlUnescape(data, false);
    }
  }
  return PartError::kNone;
}

void RegistryError() { MessageBoxW(0, u"Registry setting error", u"Error", MB_OK | MB_ICONERROR); }
void FileError() { MessageBoxW(0, u"File setting error", u"Error", MB_OK | MB_ICONERROR); }

}  // namespace

std::u16string Ttransferdata::UserDataFolder() {
  return GetSpecialFolderPath(CSIDL_APPDATA) + u"Kestrel\\Extension\\corvessa\\";
}

std::string Ttransferdata::ExportRegistryValues(bool* ok) {
  *ok = true;
  std::string out = "[";
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKeyW, KEY_READ, &key) != ERROR_SUCCESS) return "[]";
  bool first = true;
  std::u16string name;
  DWORD type = 0;
  for (DWORD i = 0; RegEnumValueW(key, i, &name, &type) == ERROR_SUCCESS; ++i) {
    if (type != REG_SZ && type != REG_DWORD) continue;
    DWORD size = 0;
    if (RegQueryValueExW(key, name, &type, nullptr, &size) != ERROR_SUCCESS) {
      *ok = false;
      break;
    }
    std::string bytes(size, '\0');
    if (RegQueryValueExW(key, name, &type, reinterpret_cast<BYTE*>(bytes.data()), &size) != ERROR_SUCCESS) {
      *ok = false;
      break;
    }
    std::string data;
    if (type == REG_DWORD) {
      uint32_t v = 0;
      for (size_t b = 0; b < 4 && b < bytes.size(); ++b) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
      data = std::to_string(v);
    } else {
      std::u16string text;
      for (size_t b = 0; b + 1 < bytes.size(); b += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[b]) |
                                             (static_cast<unsigned char>(bytes[b + 1]) << 8)));
      while (!text.empty() && text.back() == 0) text.pop_back();
      data = UrlEscape(text, false);
    }
    if (!first) out += ",";
    first = false;
    out += Entry(UrlEscape(name, false), type == REG_DWORD ? 3 : 1, data);
  }
  RegCloseKey(key);
  return out + "]";
}

std::string Ttransferdata::ExportConfigFiles() {
  std::string out = "[";
  bool first = true;
  for (const char16_t* file : kExportedFiles) {
    std::string bytes;
    if (!FileExistsW(UserDataFolder() + file) || !ReadFileBytes(UserDataFolder() + file, &bytes)) continue;
    std::u16string text;
    for (const std::u16string& line : SplitLines(DecodeTextFile(bytes))) text += line + u"\r\n";
    if (!first) out += ",";
    first = false;
    out += Entry(UrlEscape(file, false), 0, UrlEscape(text, false));
  }
  return out + "]";
}

std::string Ttransferdata::ExportAll(std::u16string_view extension_data, bool* ok) {
  std::string registry = ExportRegistryValues(ok);
  return "[{\"name\":\"registry\",\"data\":\"" + Quoted(registry) + "\"},{\"name\":\"configfiles\",\"data\":\"" +
         Quoted(ExportConfigFiles()) + "\"},{\"name\":\"kestreldata\",\"data\":\"" +
         Quoted(UrlEscape(extension_data, false)) + "\"}]";
}

// A failing record stops the part there; the records before it stay
// written.
bool Ttransferdata::ImportRegistry(std::string_view array_text) {
  std::vector<RegistryRecord> records;
  bool read = ReadRegistryPart(array_text, &records);
  if (!WriteRegistry(records) || !read) {
    RegistryError();
    return false;
  }
  return true;
}

bool Ttransferdata::ImportConfigFiles(std::string_view array_text) {
  std::vector<FileRecord> records;
  bool read = ReadFilesPart(array_text, &records);
  if (!WriteFiles(records) || !read) {
    FileError();
    return false;
  }
  return true;
}

// Only a text that is no array of objects is refused whole; after that the
// parts are applied in their order, and a failing one stops the import with
// what came before it written.
bool Ttransferdata::ImportAll(std::string_view text, std::u16string* extension_data, bool* not_export_text) {
  if (not_export_text) *not_export_text = false;
  Json::Value root;
  bool objects = ParseJson(text, &root) && root.isArray();
  for (const Json::Value& item : root)
    objects = objects && item.isObject();
  if (!objects) {
    if (not_export_text) *not_export_text = true;
    return false;
  }
  std::u16string extension;
  for (const Json::Value& item : root) {
    std::string name, data;
    if (!MemberText(item, "name", &name) || !MemberText(item, "data", &data)) continue;
    if (SameTextA(name, "registry")) {
      if (!ImportRegistry(data)) return false;
    } else if (SameTextA(name, "configfiles")) {
      if (!ImportConfigFiles(data)) return false;
    } else if (SameTextA(name, "kestreldata")) {
      extension = UrlUnescape(data, false);
    }
  }
  *extension_data = extension;
  return true;
}

std::vector<std::pair<std::u16string, std::u16string>> Ttransferdata::ProgramPathsIn(std::string_view text) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  ImportParts parts;
  if (ReadImport(text, &parts) != PartError::kNone) return out;
  for (const RegistryRecord& r : parts.registry)
    for (const char16_t* name : kProgramPaths)
      if (r.type == 1 && SameTextW(r.name, name)) out.emplace_back(name, r.text);
  return out;
}

}  // namespace cv
