#include "core/uhelper.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "core/ufunction2.h"
#include "platform/win/dialogs.h"
#include "platform/win/kernel.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

enum class Tok { kLit, kAny, kSet, kStar, kMalformed };

struct Token {
  explicit Token(Tok k, char16_t ch = 0) : kind(k), c(ch) {}
  Tok kind;
  char16_t c = 0;
  bool negated = false;
  std::vector<std::pair<char16_t, char16_t>> ranges;

  bool Matches(char16_t t) const {
    switch (kind) {
      case Tok::kLit: return c == t;
      case Tok::kAny: return true;
      case Tok::kSet: {
        bool in = false;
        for (auto& [lo, hi] : ranges) in = in || (t >= lo && t <= hi);
        return in != negated;
      }
      default: return false;
    }
  }
  TMatchResult Failure() const {
    return kind == Tok::kSet ? MATCH_RANGE
                             : kind == Tok::kMalformed ? MATCH_PATTERN : MATCH_LITERAL;
  }
};

// Turns the pattern into tokens with each star group rewritten so that a
// plain star-matches-any-run search gives the answers of the recursive walk:
// the question marks of a group become "any" tokens in front of its star,
// and a trailing group of more than a single star needs one more character.
std::vector<Token> Tokenize(std::u16string_view p) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < p.size()) {
    char16_t c = p[i];
    if (c == u'*') {
      size_t stars = 0, marks = 0;
      while (i < p.size() && (p[i] == u'*' || p[i] == u'?')) (p[i++] == u'*' ? stars : marks)++;
      size_t any = marks;
      if (i == p.size() && !(stars == 1 && marks == 0)) ++any;
      for (size_t k = 0; k < any; ++k) out.push_back(Token(Tok::kAny));
      out.push_back(Token(Tok::kStar));
    } else if (c == u'?') {
      out.push_back(Token(Tok::kAny));
      ++i;
    } else if (c == u'[') {
      Token t(Tok::kSet);
      ++i;
      if (i < p.size() && (p[i] == u'!' || p[i] == u'^')) t.negated = true, ++i;
      bool closed = false, bad = false;
      if (i < p.size() && p[i] == u']') bad = true;  // an empty set
      while (!bad && i < p.size()) {
        if (p[i] == u']') {
          closed = true;
          ++i;
          break;
        }
        char16_t lo = p[i++];
        char16_t hi = lo;
        if (i < p.size() && p[i] == u'-') {
          if (i + 1 >= p.size() || p[i + 1] == u']') {
            bad = true;
            break;
          }
          hi = p[i + 1];
          i += 2;
        }
        t.ranges.emplace_back(lo, hi);  // a descending range holds nothing
      }
      if (bad || !closed) {
        out.push_back(Token(Tok::kMalformed));
        return out;
      }
      out.push_back(std::move(t));
    } else {
      out.push_back(Token(Tok::kLit, c));
      ++i;
    }
  }
  return out;
}

}  // namespace

TMatchResult MatchPattern(std::u16string_view pattern, std::u16string_view text_in) {
  std::vector<Token> toks = Tokenize(WideLower(pattern));
  std::u16string text = WideLower(text_in);
  size_t p = 0, t = 0, star = SIZE_MAX, mark = 0;
  TMatchResult last = MATCH_END;
  while (t < text.size()) {
    if (p < toks.size() && toks[p].kind == Tok::kStar) {
      star = p++;
      mark = t;
    } else if (p < toks.size() && toks[p].Matches(text[t])) {
      ++p, ++t;
    } else {
      last = p < toks.size() ? toks[p].Failure() : MATCH_PATTERN_SHORTER;
      if (star == SIZE_MAX) return last;
      p = star + 1;
      t = ++mark;
    }
  }
  while (p < toks.size() && toks[p].kind == Tok::kStar) ++p;
  if (p == toks.size()) return MATCH_VALID;
  return star == SIZE_MAX ? MATCH_END : last;
}

TMatchResult MatchAfterStar(std::u16string_view pattern, std::u16string_view text) {
  size_t p = 0, t = 0;
  for (; p < pattern.size() && (pattern[p] == u'*' || pattern[p] == u'?'); ++p) {
    if (pattern[p] != u'?') continue;
    if (t == text.size()) return MATCH_END;
    ++t;
  }
  if (t == text.size()) return MATCH_END;
  if (p == pattern.size()) return MATCH_VALID;
  // A star before the rest tries it at every remaining position.
  return MatchPattern(u"*" + std::u16string(pattern.substr(p)), text.substr(t));
}

bool WildcardMatch(std::u16string_view pattern, std::u16string_view text) {
  return MatchPattern(pattern, text) == MATCH_VALID;
}

std::string UrlDecodeAnsi(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      int v = hex(text[i + 1]) * 16 + hex(text[i + 2]);
      if (v != 0) {
        out.push_back(static_cast<char>(v));
        i += 2;
        continue;
      }
      out.push_back('%');  // a zero byte is never produced; decoding goes on after the '%'
    } else if (c == '+') {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string HostOfUrl(std::u16string_view address) {
  size_t pos = address.find(u"://");
  if (pos == std::u16string_view::npos) return std::u16string();
  std::u16string_view rest = address.substr(pos + 3);
  return WideLower(rest.substr(0, rest.find(u'/')));
}

std::u16string HostOfUrlOrText(std::u16string_view address) {
  if (address.find(u"://") == std::u16string_view::npos) return WideLower(address);
  return HostOfUrl(address);
}

bool IsWebUrl(std::u16string_view address) {
  for (std::u16string_view prefix : {u"http://", u"https://", u"ftp://"})
    if (address.size() >= prefix.size() && SameTextW(address.substr(0, prefix.size()), prefix))
      return true;
  return false;
}

std::u16string ParentUrl(std::u16string_view address) {
  std::u16string s = TrimW(address);
  while (!s.empty() && s.back() == u' ') s.pop_back();
  if (!s.empty() && s.back() == u'/') s.pop_back();
  size_t last = s.rfind(u'/');
  std::u16string result;
  if (last != std::u16string::npos) {
    std::u16string part = s.substr(last + 1);
    bool page = part.find_first_of(u".?") != std::u16string::npos;
    if (!page) {
      result = s.substr(0, last);
    } else {
      size_t before = last == 0 ? std::u16string::npos : s.rfind(u'/', last - 1);
      result = before == std::u16string::npos ? std::u16string() : s.substr(0, before);
    }
    result += u'/';
  }
  // An address without a path of its own stays as it is. So does a page at
  // the host's top: for "http://a/x.html" the walk back lands on the slashes
  // of "://" and would answer "http://", an address with no host at all.
  size_t scheme = result.find(u"://");
  if (scheme == std::u16string::npos || result.size() <= scheme + 3 ||
      result.find(u'/', scheme + 3) == std::u16string::npos || SameTextW(result, u"file:///"))
    return std::u16string(address);
  return result;
}

std::u16string TruncateDisplayText(std::u16string_view text, size_t limit) {
  size_t weight = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    weight += text[i] > 126 ? 2 : 1;
    if (weight > limit) return std::u16string(text.substr(0, i + 1)) + u"...";
  }
  return std::u16string(text);
}

bool IsAsciiText(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > 126) return false;
  return true;
}

// The parts as given. Every part but the last went through the ANSI code
// page, which lost what it lacks: a page's cookie "name=中文" reached a
// standalone window as "name=??", and a login's id and password, an import's
// columns and a host's labels lost the same. A caller that keeps 8-bit text
// converts the whole text itself (the hot-key store does).
void SplitWide(std::u16string_view text, std::vector<std::u16string>* list, char16_t sep) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      if (i == text.size() && i == start) break;  // no empty part at the very end
      list->emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

void SplitAnsi(std::string_view text, std::vector<std::string>* list, char sep) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == sep) {
      if (i == text.size() && i == start) break;
      list->emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

std::u16string TextBetween(std::u16string_view text, std::u16string_view start_mark,
                           std::u16string_view end_mark) {
  size_t s = text.find(start_mark);
  if (s == std::u16string_view::npos) return std::u16string();
  s += start_mark.size();
  size_t e = text.find(end_mark, s);
  if (e == std::u16string_view::npos) return std::u16string();
  return std::u16string(text.substr(s, e - s));
}

std::u16string RemoveInvalidFileNameChars(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text)
    if (std::u16string_view(u"\\/:*?\"<>|").find(c) == std::u16string_view::npos) out.push_back(c);
  return out;
}

std::u16string UniqueFileName(std::u16string_view path) {
  if (!FileExistsW(path)) return std::u16string(path);
  size_t slash = path.rfind(u'\\');
  size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
    dot = path.size();
  std::u16string stem(path.substr(0, dot)), ext(path.substr(dot));
  for (int n = 1;; ++n) {
    std::u16string candidate = stem + u"(" + AsciiToWide(std::to_string(n)) + u")" + ext;
    if (!FileExistsW(candidate)) return candidate;
  }
}

std::u16string ParentFolder(std::u16string_view path) {
  std::u16string s(path);
  if (!s.empty() && s.back() == u'\\') s.pop_back();
  size_t cut = s.find_last_of(u"\\:");
  s.resize(cut == std::u16string::npos ? 0 : cut + 1);
  if (s.empty() || s.back() != u'\\') s += u'\\';
  return s;
}

std::u16string NextParam(std::u16string_view line, size_t* pos) {
  size_t i = *pos;
  for (;;) {
    while (i < line.size() && line[i] <= 32) ++i;
    if (i + 1 < line.size() && line[i] == u'"' && line[i + 1] == u'"') {
      i += 2;
      continue;
    }
    break;
  }
  std::u16string out;
  bool quoted = false;
  while (i < line.size() && (quoted || line[i] > 32)) {
    if (line[i] == u'"')
      quoted = !quoted;
    else
      out.push_back(line[i]);
    ++i;
  }
  *pos = i;
  return out;
}

std::u16string ParamOf(std::u16string_view command_line, int index) {
  if (index < 0) return GetModuleFileNameW();
  size_t pos = 0;
  std::u16string p;
  for (int i = 0; i <= index; ++i) {
    p = NextParam(command_line, &pos);
    if (p.empty() && pos >= command_line.size()) return std::u16string();
  }
  return p;
}

int ParamCountOf(std::u16string_view command_line) {
  size_t pos = 0;
  int n = 0;
  NextParam(command_line, &pos);
  for (;;) {
    std::u16string p = NextParam(command_line, &pos);
    if (p.empty() && pos >= command_line.size()) return n;
    ++n;
  }
}

int GetBrowserMajorVersionFromText(std::u16string_view version_text) {
  std::u16string_view head = version_text.substr(0, version_text.find(u'.'));
  if (head.empty() || head.size() == version_text.size()) return 6;
  int v = 0;
  for (char16_t c : head) {
    if (c < u'0' || c > u'9' || v > 100000) return 6;
    v = v * 10 + (c - u'0');
  }
  return v;
}

uint16_t AppCommandFromLParam(LPARAM lparam) {
  return static_cast<uint16_t>(HIWORD(static_cast<uintptr_t>(lparam)) & 0x0FFF);
}

int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view title, UINT flags) {
  // Only the Yes/No buttons gain Cancel; the other button sets that share
  // its bit (Retry/Cancel, Cancel/Try/Continue) stay as asked.
  if ((flags & MB_TYPEMASK) == MB_YESNO) flags = (flags & ~MB_TYPEMASK) | MB_YESNOCANCEL;
  flags &= ~MB_SYSTEMMODAL;
  HWND focus = GetFocus();
  int answer = MessageBoxW(owner, text, title, flags);
  if (focus) SetFocus(focus);
  return answer;
}

std::vector<HWND> DisableProcessWindows(HWND window, HWND except) {
  std::vector<HWND> disabled;
  if (!window) window = GetForegroundWindow();
  DWORD pid = 0;
  if (window) GetWindowThreadProcessId(window, &pid);
  // No window (or one that is gone) names no process: other programs'
  // windows are never disabled.
  if (!pid) return disabled;
  bool listed = EnumWindows([&](HWND h) {
    DWORD hp = 0;
    GetWindowThreadProcessId(h, &hp);
    if (hp == pid && h != except && IsWindowVisible(h) && IsWindowEnabled(h)) {
      EnableWindow(h, FALSE);
      disabled.insert(disabled.begin(), h);
    }
    return true;
  });
  if (!listed) {
    for (HWND h : disabled) EnableWindow(h, TRUE);
    disabled.clear();
  }
  return disabled;
}

void EnableProcessWindows(HWND window, HWND except) {
  DWORD pid = 0;
  if (window) GetWindowThreadProcessId(window, &pid);
  if (!pid) return;
  EnumWindows([&](HWND h) {
    DWORD hp = 0;
    GetWindowThreadProcessId(h, &hp);
    if (hp == pid && h != except && IsWindowVisible(h) && !IsWindowEnabled(h))
      EnableWindow(h, TRUE);
    return true;
  });
}

HWND TopLevelAncestor(HWND hwnd) {
  HWND last = hwnd;
  for (HWND p = GetParent(hwnd); p; p = GetParent(p)) last = p;
  return last;
}

bool IsShownChain(HWND hwnd) {
  if (!IsWindow(hwnd)) return false;
  for (HWND h = hwnd; h; h = GetParent(h))
    if (!(GetWindowLongW(h, GWL_STYLE) & static_cast<LONG>(WS_VISIBLE))) return false;
  return true;
}

void SetRedraw(HWND hwnd, bool suspend, bool repaint) {
  SendMessageW(hwnd, WM_SETREDRAW, suspend ? 0 : 1, 0);
  if (!suspend && repaint)
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
}

bool RunProgram(std::u16string_view command_line, bool show) {
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(u"", command_line, show ? SW_SHOWNORMAL : SW_HIDE, &pi)) return false;
  CloseHandle(pi.hProcess);
  return true;
}

bool RunProgramAndWait(std::u16string_view command_line, int show, DWORD timeout_ms) {
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(u"", command_line, show, &pi)) return false;
  WaitForSingleObject(pi.hProcess, timeout_ms == 0 ? INFINITE : timeout_ms);
  CloseHandle(pi.hProcess);
  return true;
}

void ProcessMessagesFor(DWORD ms) {
  DWORD start = GetTickCount();
  MSG m;
  while (GetTickCount() - start < ms && PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    DispatchMessageW(&m);
  }
}

void DeleteFilesInFolder(std::u16string_view folder, std::u16string_view mask) {
  std::u16string base(folder);
  if (!base.empty() && base.back() != u'\\') base += u'\\';
  for (const auto& e : ListDirectoryW(base))
    if (!e.directory && !e.name.empty() && e.name[0] != u'.' && WildcardMatch(mask, e.name))
      DeleteFileW(base + e.name);
}

// A shortcut that cannot be written (a folder of that name, a full disk) must not
// pass for written: the caller would report a favourite or a desktop link that is
// not there. It raises, as a file that cannot be created does.
[[noreturn]] static void RaiseCannotCreate(std::u16string_view path) {
  throw EShortcutWriteError("Cannot create file \"" + WideToAnsi(path) + "\"");
}

bool CreateInternetShortcut(std::u16string_view folder, std::u16string_view subfolder,
                            std::u16string_view name, std::u16string_view address,
                            std::u16string_view icon_file, bool overwrite) {
  if (folder.empty()) return false;
  std::u16string dir = std::u16string(folder) + std::u16string(subfolder);
  std::u16string path = dir + std::u16string(name) + u".url";
  if (FileExistsW(path) && !overwrite) return true;
  // A line break in the address or the icon file starts a line of its own
  // in the file (another key, another URL), and the address read back is cut
  // there: such a shortcut is not written, an existing one is kept.
  if (address.find_first_of(u"\r\n") != std::u16string_view::npos ||
      icon_file.find_first_of(u"\r\n") != std::u16string_view::npos)
    RaiseCannotCreate(path);
  ForceDirectoriesW(dir);
  std::u16string text = u"[InternetShortcut]\r\nURL=" + std::u16string(address) +
                        u"\r\nIconIndex=0\r\nIconFile=" + std::u16string(icon_file);
  if (!WriteFileBytes(path, EncodeTextFile(text))) RaiseCannotCreate(path);
  return false;
}

}  // namespace cv

#include "platform/win/shell.h"

namespace cv {

void CenterOverWindow(HWND window, HWND form) {
  RECT w{}, f{}, area{};
  if (!GetWindowRect(window, &w) || !GetWindowRect(form, &f)) return;
  // In 64 bits: a window placed near the end of the int range overflowed
  // the centre or the test of the form's right and bottom edges.
  int64_t fw = int64_t{f.right} - f.left, fh = int64_t{f.bottom} - f.top;
  int64_t x = w.left + ((int64_t{w.right} - w.left) - fw) / 2;
  int64_t y = w.top + ((int64_t{w.bottom} - w.top) - fh) / 2;
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    if (x + fw > area.right) x = area.right - fw;
    if (y + fh > area.bottom) y = area.bottom - fh;
  }
  auto to_int = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  MoveWindow(form, to_int(x), to_int(y), to_int(fw), to_int(fh), TRUE);
}

HWND WindowUnderCursor() {
  POINT p{};
  if (!GetCursorPos(&p)) return 0;
  HWND h = WindowFromPoint(p);
  if (!h) return 0;
  POINT c = p;
  ScreenToClient(h, &c);
  HWND child = ChildWindowFromPoint(h, c);
  return child ? child : h;
}

void PostKeyStroke(HWND hwnd, WORD key, BYTE shift_state, bool extended) {
  if (!IsWindow(hwnd)) return;
  UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  bool alt = (shift_state & 2) != 0;
  LPARAM lparam = 1 | static_cast<LPARAM>(scan << 16);
  if (extended) lparam |= 1 << 24;
  if (alt) lparam |= 1 << 29;
  BYTE saved[256], state[256] = {};
  GetKeyboardState(saved);
  if (shift_state & 1) state[0x10] = 0x80;
  if (shift_state & 2) state[0x12] = 0x80;
  if (shift_state & 4) state[0x11] = 0x80;
  if (shift_state & 8) state[0x01] = 0x80;
  if (shift_state & 16) state[0x02] = 0x80;
  if (shift_state & 32) state[0x04] = 0x80;
  SetKeyboardState(state);
  LPARAM up = lparam | (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
  PostMessageW(hwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lparam);
  PostMessageW(hwnd, alt ? WM_SYSKEYUP : WM_KEYUP, key, up);
  SetKeyboardState(saved);
}

int GetBrowserMajorVersion() {
  return GetBrowserMajorVersionFromText(GetBrowserControlVersionText());
}

bool RunProgramElevated(HWND, std::u16string_view program, std::u16string_view parameters,
                        DWORD timeout_ms, bool force, bool wait) {
  int os = GetOSVersionIndex();
  if (os >= 0 && os <= 7 && !force) {
    std::u16string line = u"\"" + std::u16string(program) + u"\" " + std::u16string(parameters);
    return wait ? RunProgramAndWait(line, SW_SHOW, timeout_ms) : RunProgram(line, true);
  }
  HANDLE process = 0;
  if (!ShellExecuteExW(u"runas", program, parameters, SW_SHOWNORMAL, &process)) return false;
  if (wait) {
    DWORD start = GetTickCount();
    DWORD code = STILL_ACTIVE;
    while (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE) {
      if (timeout_ms > 0 && GetTickCount() - start >= timeout_ms) break;
      if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) continue;
      ProcessMessagesFor(500);
      MSG m;
      if (PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE) && m.message == WM_QUIT) break;
    }
  }
  CloseHandle(process);
  return true;
}

bool PumpOneMessage() {
  MSG m;
  if (!PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) return false;
  if (m.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(m.wParam));
    return false;
  }
  DispatchMessageW(&m);
  return true;
}

bool DeletePathSilently(std::u16string_view path) { return DeleteTreeW(path); }

std::u16string GetModulePath() { return GetModuleFileNameW(); }

std::u16string GetExeFileName() {
  // The running program, even when the module is a library.
  std::u16string exe = GetProcessImagePathOf(GetCurrentProcessId());
  return exe.empty() ? GetModuleFileNameW() : exe;
}

void CreateDesktopShortcut(std::u16string_view icon_file, std::u16string_view name,
                           std::u16string_view target, std::u16string_view arguments,
                           bool replace) {
  std::u16string desktop;
  try {
    desktop = GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
  } catch (...) {
    return;  // no desktop folder: nothing is saved
  }
  std::u16string path = desktop + RemoveInvalidFileNameChars(name) + u".lnk";
  if (!replace) path = UniqueFileName(path);
  TShellLink link;
  link.target = std::u16string(target);
  link.arguments = std::u16string(arguments);
  // An icon named without a folder gives the link no working folder (not
  // the drive's top).
  if (icon_file.find_first_of(u"\\:") != std::u16string_view::npos) link.working_folder = ParentFolder(icon_file);
  link.icon_file = std::u16string(icon_file);
  ForceDirectoriesW(desktop);
  if (!SaveShellLink(path, link)) RaiseCannotCreate(path);
}

bool CreateShortcutIfMissing(std::u16string_view folder, std::u16string_view name,
                             std::u16string_view target, bool overwrite) {
  if (folder.empty()) return false;
  std::u16string path = std::u16string(folder) + std::u16string(name) + u".lnk";
  if (FileExistsW(path) && !overwrite) return true;
  TShellLink link;
  link.target = std::u16string(target);
  if (!SaveShellLink(path, link)) RaiseCannotCreate(path);
  return false;
}

}  // namespace cv
