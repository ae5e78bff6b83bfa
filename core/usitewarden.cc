#include "core/usitewarden.h"

#include <algorithm>

#include "core/uconfig.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/paths.h"
#include "platform/win/text.h"

namespace cv {
namespace {

using namespace win;

std::vector<std::string> AnsiLines(const std::u16string& text) {
  std::vector<std::string> out;
  for (const auto& line : SplitLines(text))
    if (!line.empty()) out.push_back(WideToAnsi(line));
  return out;
}

bool AnyMatch(const std::vector<std::string>& patterns, std::u16string_view address) {
  for (const auto& p : patterns)
    if (WildcardMatch(AnsiToWide(p), address)) return true;
  return false;
}

}  // namespace

uint16_t TextToShortCut(std::u16string_view text) {
  uint16_t mods = 0;
  // The modifier names are taken off the front of a view: erasing each from
  // a copied text moved the whole rest every time, so stored shortcut text
  // of many "Shift+" (360 KB) took seconds to convert.
  std::u16string_view rest(text);
  for (;;) {
    bool found = false;
    for (auto [name, bit] : {std::pair{u"Shift+", 0x2000}, {u"Ctrl+", 0x4000}, {u"Alt+", 0x8000}}) {
      std::u16string_view n(name);
      if (rest.size() > n.size() && SameTextW(rest.substr(0, n.size()), n)) {
        mods |= static_cast<uint16_t>(bit);
        rest.remove_prefix(n.size());
        found = true;
      }
    }
    if (!found) break;
  }
  uint16_t key = 0;
  if (rest.size() == 1) {
    char16_t c = WideUpperChar(rest[0]);
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) key = c;
  } else if (rest.size() >= 2 && (rest[0] == u'F' || rest[0] == u'f')) {
    int n = 0;
    for (size_t i = 1; i < rest.size() && n >= 0; ++i)
      // Capped past F24 so long digit runs stay out of range without overflowing.
      n = rest[i] >= u'0' && rest[i] <= u'9' ? std::min(n * 10 + (rest[i] - u'0'), 100) : -1;
    if (n >= 1 && n <= 24) key = static_cast<uint16_t>(0x6F + n);
  }
  if (!key) {
    static const std::pair<const char16_t*, uint16_t> kNames[] = {
        {u"BkSp", 0x08}, {u"Tab", 0x09}, {u"Enter", 0x0D}, {u"Esc", 0x1B}, {u"Space", 0x20},
        {u"PgUp", 0x21}, {u"PgDn", 0x22}, {u"End", 0x23}, {u"Home", 0x24}, {u"Left", 0x25},
        {u"Up", 0x26}, {u"Right", 0x27}, {u"Down", 0x28}, {u"Ins", 0x2D}, {u"Del", 0x2E}};
    for (auto& [name, vk] : kNames)
      if (SameTextW(rest, name)) key = vk;
  }
  return key ? static_cast<uint16_t>(key | mods) : 0;
}

Tsitewarden::Tsitewarden(TSimpleConfig* config) : config_(config) { LoadClosedTabs(); }

Tsitewarden::~Tsitewarden() {
  Shortcuts.clear();
  ClearClosedTabs();
}

void Tsitewarden::LoadClosedTabs() {
  ClosedTabs.clear();
  std::u16string stored;
  try {
    stored = config_->ReadString(u"c_closewb", u"");
  } catch (const ERegistryException&) {
    // A c_closewb of another type would otherwise escape from the first tab
    // form's creation and end the process: it counts as no closed tabs.
    return;
  }
  auto lines = SplitLines(stored);
  for (auto it = lines.rbegin(); it != lines.rend() && ClosedTabs.size() < kMaxClosedTabs; ++it) {
    size_t sep = it->find(u'\x01');
    if (sep == std::u16string::npos || it->find(u'\x01', sep + 1) != std::u16string::npos)
      continue;
    ClosedTabs.insert(ClosedTabs.begin(), Tclosewbrec{it->substr(0, sep), it->substr(sep + 1)});
  }
}

void Tsitewarden::AddClosedTab(std::u16string_view raw_title, std::u16string_view raw_address) {
  // The texts may be those of a record of this list, which the removals
  // below free or move: both are copied before any of them.
  std::u16string title(raw_title);
  // An address holding U+0001, CR or LF split its stored line: the closed tab
  // was lost at the next load, or came back with part of the address as its
  // title; a zero ended the stored text, and every newer closed tab was
  // lost. Those characters are dropped from the address (a browser drops
  // line ends from an address too); dropped here, not at the save, so that
  // the list still keeps one record per address as it is stored.
  std::u16string address(raw_address);
  std::erase_if(address, [](char16_t c) { return c == u'\0' || c == u'\x01' || c == u'\r' || c == u'\n'; });
  for (auto it = ClosedTabs.begin(); it != ClosedTabs.end(); ++it)
    if (it->address == address) {
      ClosedTabs.erase(it);
      break;
    }
  if (ClosedTabs.size() > kMaxClosedTabs - 1) ClosedTabs.erase(ClosedTabs.begin());
  ClosedTabs.push_back(Tclosewbrec{std::move(address), std::move(title)});
}

void Tsitewarden::SaveClosedTabs() {
  std::u16string text;
  for (size_t i = 0; i < ClosedTabs.size(); ++i) {
    if (i) text += u"\r\n";
    // A page chooses its title: one holding U+0001, CR or LF split its line
    // into parts that did not read back, and the closed tab was lost at the
    // next load; one holding a zero ended the stored text there, and every
    // newer closed tab was lost. Those characters are stored as blanks.
    std::u16string title = ClosedTabs[i].title;
    for (char16_t& c : title)
      if (c == u'\0' || c == u'\x01' || c == u'\r' || c == u'\n') c = u' ';
    text += ClosedTabs[i].address + u"\x01" + title;
  }
  config_->WriteString(u"c_closewb", text);
}

void Tsitewarden::SaveClosedTabsIfAllowed() {
  if (!NoSave) SaveClosedTabs();
}

void Tsitewarden::ClearClosedTabs() {
  ClosedTabs.clear();
  std::u16string folder;
  if (!SHGetSpecialFolderPathW(CSIDL_APPDATA, &folder)) return;
  folder += u"\\Kestrel\\Extension\\corvessa\\";
  for (const char16_t* old : {u"closewb.dat", u"lastopened.ini", u"savedtabs.ini"})
    DeleteFileW(folder + old);
}

void Tsitewarden::LoadShortcuts() {
  Shortcuts.clear();
  std::u16string data = AnsiToWide(WideToAnsi(config_->c_hotkeydata));
  std::vector<std::u16string> records;
  SplitWide(data, &records, u'\n');
  for (const auto& r : records) {
    std::vector<std::u16string> parts;
    SplitWide(r, &parts, u'\x01');
    if (parts.size() < 2) continue;
    Thotkeyrec rec{parts[0], parts[1], parts.size() > 2 ? parts[2] : u"", TextToShortCut(parts[1])};
    Shortcuts.push_back(std::move(rec));
  }
}

const Thotkeyrec* Tsitewarden::FindShortcut(uint16_t shortcut) const {
  for (const auto& r : Shortcuts)
    if (r.shortcut == shortcut) return &r;
  return nullptr;
}

void Tsitewarden::LoadPatterns() {
  AllowClickPatterns = AnsiLines(config_->c_allowclickpattern);
  AllowClickExclusions = AnsiLines(config_->c_allowclickpatternexclude);
  CookiePatterns = AnsiLines(config_->c_cookiepattern);
  CookieExclusions = AnsiLines(config_->c_cookiepatternexclude);
  FlashFixPatterns.clear();
  if (config_->c_flashfix_enable)
    for (const auto& line : SplitLines(config_->c_flashfix_pattern))
      if (!line.empty()) FlashFixPatterns.push_back(line);
}

bool Tsitewarden::MatchesFlashFix(std::u16string_view address) const {
  for (const auto& p : FlashFixPatterns)
    if (WildcardMatch(p, address)) return true;
  return false;
}

bool Tsitewarden::MatchesAllowClick(std::u16string_view address) const {
  return AnyMatch(AllowClickPatterns, address) && !AnyMatch(AllowClickExclusions, address);
}

bool Tsitewarden::MatchesCookiePattern(std::u16string_view address) const {
  return AnyMatch(CookiePatterns, address) && !AnyMatch(CookieExclusions, address);
}

}  // namespace cv
