#include "core/mditab.h"

#include <algorithm>

#include "core/test.h"
#include "core/ufrmwb.h"

namespace cv {

int TMDITab::IndexOf(Tfrmwb* page) const {
  for (size_t i = 0; i < tabs_.size(); ++i)
    if (tabs_[i].page == page) return static_cast<int>(i);
  return -1;
}

void TMDITab::AddPageTab(Tfrmwb* page) {
  tabs_.push_back(Tab{page, page->Title});
  if (selected_ < 0) selected_ = 0;
}

void TMDITab::SelectPageTab(Tfrmwb* page) {
  int i = IndexOf(page);
  if (i < 0 || i == selected_) return;
  selected_ = i;
  form_->UpdateTitle();
}

void TMDITab::RefreshPageTab(Tfrmwb* page) {
  int i = IndexOf(page);
  if (i < 0) return;
  std::u16string caption = page->Title;
  if (page->BackgroundProgress > 0) {
    std::string pct = std::to_string(page->BackgroundProgress);
    caption = u"[" + std::u16string(pct.begin(), pct.end()) + u"%] " + page->Title;
  }
  tabs_[i].caption = caption;
  if (i == selected_) form_->UpdateTitle();
}

void TMDITab::ClosePageTab(Tfrmwb* page) {
  int i = IndexOf(page);
  if (i < 0) return;
  tabs_.erase(tabs_.begin() + i);
  if (tabs_.empty()) {
    selected_ = -1;
  } else if (i < selected_ || selected_ >= static_cast<int>(tabs_.size())) {
    selected_ = std::max(0, selected_ - 1);
  }
  if (Tfrmwb* now = Selected()) now->ShowPage();
}

}  // namespace cv
