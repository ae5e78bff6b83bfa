// The tab strip's records (no drawing, no mouse): one tab per page in strip
// order, the selected tab, captions with background progress. The tab form
// owns it; main thread only.
#pragma once

#include <string>
#include <vector>

namespace cv {

class Tfrmwb;
class TPluginTestForm;

class TMDITab {
 public:
  explicit TMDITab(TPluginTestForm* form) : form_(form) {}
  // Adds a tab for the page at the end of the strip.
  void AddPageTab(Tfrmwb* page);
  // Makes the page's tab the selected one (nothing for an unknown page).
  void SelectPageTab(Tfrmwb* page);
  // Caption from the page's title, "[n%] " first while it loads in the
  // background; the selected tab's change goes to the form's title.
  void RefreshPageTab(Tfrmwb* page);
  // Removes the page's tab; the tab after it (else before) becomes selected.
  void ClosePageTab(Tfrmwb* page);
  // A page closed by itself (window.close) leaves the strip.
  void PageClosed(Tfrmwb* page) { ClosePageTab(page); }

  int Count() const { return static_cast<int>(tabs_.size()); }
  Tfrmwb* Page(int i) const { return tabs_[i].page; }
  Tfrmwb* Selected() const { return selected_ >= 0 ? tabs_[selected_].page : nullptr; }
  std::u16string Caption(int i) const { return tabs_[i].caption; }

 private:
  struct Tab {
    Tfrmwb* page;
    std::u16string caption;
  };
  int IndexOf(Tfrmwb* page) const;
  TPluginTestForm* form_;
  std::vector<Tab> tabs_;
  int selected_ = -1;
};

}  // namespace cv
