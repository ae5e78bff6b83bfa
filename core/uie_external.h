// Texternal: the window.external object of a page's scripts, with the
// method names and dispatch ids (201 to 241, in order) pages expect of the
// system browser's shell helper. AddFavorite, NavigateAndFind and
// ShowBrowserUI act, the queries answer fixed values, the rest accept their
// arguments; every call answers S_OK. The object holds its page weakly: a
// script calling after the page was freed gets nothing done.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/com.h"

namespace cv {

class Tfrmwb;

class Texternal : public win::IDispatch {
 public:
  static constexpr win::DISPID kFirstDispId = 201;
  static constexpr win::DISPID kLastDispId = 241;
  // Null for an id outside the table.
  static const char16_t* MethodName(win::DISPID id);

  explicit Texternal(std::weak_ptr<Tfrmwb*> page) : page_(std::move(page)) {}
  // The page that created the object (not owned); null once it is freed.
  Tfrmwb* Page() const;
  win::HRESULT Invoke(win::DISPID id, const std::vector<win::VARIANT>& args, win::VARIANT* result) override;

 private:
  void AddFavorite(Tfrmwb* page, const std::u16string& url, const std::u16string& title);
  void NavigateAndFind(Tfrmwb* page, const std::u16string& url, const std::u16string& target);
  std::weak_ptr<Tfrmwb*> page_;
};

// Writes the two-line Internet shortcut of a favourite (UTF-16 LE with a
// byte-order mark, CR LF). A URL holding CR or LF is refused: the line break
// would add lines of the page's choosing to the file.
bool WriteFavoriteShortcut(std::u16string_view file, std::u16string_view url);

}  // namespace cv
