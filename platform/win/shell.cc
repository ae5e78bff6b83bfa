#include "platform/win/shell.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"

namespace win {
namespace {

std::atomic<int> g_elevations{0};

std::vector<std::u16string> Lines(const std::string& bytes) {
  std::u16string text = Utf8ToWide(bytes);
  std::vector<std::u16string> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == u'\n') {
      std::u16string line = text.substr(start, i - start);
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      out.push_back(line);
      start = i + 1;
    }
  return out;
}

constexpr char kLinkMagic[] = "[PFWIN-SHELLLINK]";

}  // namespace

bool GetFileVersionInfoW(std::u16string_view file, TFileVersionInfo* info) {
  std::string bytes;
  if (!FileExistsW(file) || !ReadFileBytes(std::u16string(file) + u".version", &bytes)) return false;
  auto lines = Lines(bytes);
  if (lines.empty()) return false;
  TFileVersionInfo out;
  int part = 0;
  unsigned v = 0;
  bool digits = false, ok = true;
  for (char16_t c : lines[0] + u".") {
    if (c >= u'0' && c <= u'9') {
      v = v * 10 + (c - u'0');
      digits = true;
      ok = ok && v <= 0xFFFF;
    } else if (c == u'.' && digits && part < 4) {
      out.fixed[part++] = static_cast<WORD>(v);
      v = 0;
      digits = false;
    } else {
      ok = false;
      break;
    }
  }
  out.has_fixed = ok && part == 4;
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t eq = lines[i].find(u'=');
    if (eq != std::u16string::npos) out.strings[lines[i].substr(0, eq)] = lines[i].substr(eq + 1);
  }
  *info = std::move(out);
  return true;
}

BOOL ShellExecuteExW(std::u16string_view verb, std::u16string_view file,
                     std::u16string_view parameters, int show, HANDLE* process) {
  if (SameTextW(verb, u"runas")) ++g_elevations;
  std::u16string line = u"\"" + std::u16string(file) + u"\"";
  if (!parameters.empty()) line += u" " + std::u16string(parameters);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(file, line, show, &pi)) return FALSE;
  if (process)
    *process = pi.hProcess;
  else
    CloseHandle(pi.hProcess);
  return TRUE;
}

int ElevationRequests() { return g_elevations.load(); }

bool SaveShellLink(std::u16string_view path, const TShellLink& link) {
  std::u16string text = AsciiToWide(kLinkMagic) + u"\nTarget=" + link.target +
                        u"\nArguments=" + link.arguments + u"\nDescription=" + link.description +
                        u"\nWorkingFolder=" + link.working_folder + u"\nIconFile=" +
                        link.icon_file + u"\nIconIndex=" +
                        AsciiToWide(std::to_string(link.icon_index)) + u"\n";
  return WriteFileBytes(path, WideToUtf8(text));
}

bool LoadShellLink(std::u16string_view path, TShellLink* link) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes) || bytes.rfind(kLinkMagic, 0) != 0) return false;
  TShellLink out;
  for (const auto& line : Lines(bytes)) {
    size_t eq = line.find(u'=');
    if (eq == std::u16string::npos) continue;
    std::u16string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == u"Target") out.target = value;
    else if (key == u"Arguments") out.arguments = value;
    else if (key == u"Description") out.description = value;
    else if (key == u"WorkingFolder") out.working_folder = value;
    else if (key == u"IconFile") out.icon_file = value;
    else if (key == u"IconIndex") out.icon_index = std::atoi(WideToUtf8(value).c_str());
  }
  *link = std::move(out);
  return true;
}

}  // namespace win
