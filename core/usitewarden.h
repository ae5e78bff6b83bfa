// Tsitewarden: the process-wide lists derived from the settings: the
// recently closed tabs (c_closewb, at most 16, oldest first), the user
// shortcuts (c_hotkeydata) and the address patterns of the allow-right-click,
// cookie-sync and Flash-fix features, with their match operations. Main
// thread only. Malformed stored lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class TSimpleConfig;

struct Tclosewbrec {
  std::u16string address;
  std::u16string title;
};

struct Thotkeyrec {
  std::u16string command;
  std::u16string shortcut_text;
  std::u16string argument;
  uint16_t shortcut = 0;  // virtual key + 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt
};

// The menu form of a shortcut ("Ctrl+Alt+K") as its 16-bit value; 0 when the
// text does not convert.
uint16_t TextToShortCut(std::u16string_view text);

class Tsitewarden {
 public:
  static constexpr size_t kMaxClosedTabs = 16;

  // Loads the closed tabs from config (which must outlive this object).
  explicit Tsitewarden(TSimpleConfig* config);
  // Clears the shortcuts and the closed tabs (deleting the old files) without
  // storing anything.
  ~Tsitewarden();

  void LoadClosedTabs();
  void AddClosedTab(std::u16string_view title, std::u16string_view address);
  void SaveClosedTabs();
  void SaveClosedTabsIfAllowed();
  void ClearClosedTabs();
  void LoadShortcuts();
  const Thotkeyrec* FindShortcut(uint16_t shortcut) const;
  void LoadPatterns();
  bool MatchesFlashFix(std::u16string_view address) const;
  bool MatchesAllowClick(std::u16string_view address) const;
  bool MatchesCookiePattern(std::u16string_view address) const;

  std::vector<Tclosewbrec> ClosedTabs;
  bool NoSave = false;
  std::vector<Thotkeyrec> Shortcuts;
  std::vector<std::string> AllowClickPatterns, AllowClickExclusions;
  std::vector<std::string> CookiePatterns, CookieExclusions;
  std::vector<std::u16string> FlashFixPatterns;

 private:
  TSimpleConfig* config_;
};

}  // namespace cv
