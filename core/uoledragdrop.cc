#include "core/uoledragdrop.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/ufunction2.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

TOleDrop::~TOleDrop() {
  for (HWND window : registered_) RevokeDragDrop(window);
  ReleaseAll();
}

// Every window registered and not yet revoked is kept: with only the last
// one and one flag, a component registered for two windows (or "on" for one
// and "off" for another) stayed the first window's target after it was
// destroyed, and a drag there called the freed object.
void TOleDrop::Register(HWND window, bool on) {
  target_window_ = window;
  const auto it = std::find(registered_.begin(), registered_.end(), window);
  if (on) {
    if (SUCCEEDED(RegisterDragDrop(window, this)) && it == registered_.end())
      registered_.push_back(window);
  } else {
    RevokeDragDrop(window);
    if (it != registered_.end()) registered_.erase(it);
  }
}

void TOleDrop::ReleaseAll() {
  for (int i = 0; i < format_count_; ++i) {
    ReleaseStgMedium(&formats_[i].medium);
    formats_[i] = Entry{};
  }
  format_count_ = 0;
}

UINT TOleDrop::FormatAt(int index) const {
  return index >= 0 && index < format_count_ ? formats_[index].format.cfFormat : 0;
}

std::u16string TOleDrop::FormatName(UINT number) {
  static const char16_t* const kStandard[] = {
      u"CF_TEXT",    u"CF_BITMAP",  u"CF_METAFILEPICT", u"CF_SYLK",        u"CF_DIF",   u"CF_TIFF",
      u"CF_OEMTEXT", u"CF_DIB",     u"CF_PALETTE",      u"CF_PENDATA",     u"CF_RIFF",  u"CF_WAVE",
      u"CF_UNICODETEXT", u"CF_ENHMETAFILE", u"CF_HDROP", u"CF_LOCALE", u"CF_MAX"};
  std::u16string name = GetClipboardFormatNameW(number, 50);
  if (!name.empty()) return name;
  if (number >= 1 && number <= 17) return kStandard[number - 1];
  return u"??? " + AsciiToWide(std::to_string(number));
}

const TOleDrop::Entry* TOleDrop::DataEntry(int index) const {
  if (index < 0 || index >= format_count_) return nullptr;
  const Entry& e = formats_[index];
  return e.medium.tymed == TYMED_HGLOBAL && e.medium.hGlobal ? &e : nullptr;
}

void TOleDrop::GetFiles(int index, std::vector<std::u16string>& list, UINT limit) const {
  const Entry* e = DataEntry(index);
  if (!e || e->format.cfFormat != CF_HDROP) return;
  UINT count = std::min(DragQueryFileW(e->medium.hGlobal, 0xFFFFFFFFu, nullptr, 0), limit);
  for (UINT i = 0; i < count; ++i) {
    char16_t name[256];
    UINT n = DragQueryFileW(e->medium.hGlobal, i, name, 256);
    list.emplace_back(name, n);
  }
}

std::string TOleDrop::GetText(int index) const {
  const Entry* e = DataEntry(index);
  if (!e) return {};
  // The size stored at the drag's entry, and never past the block itself.
  size_t size = std::min(e->size, GlobalSize(e->medium.hGlobal));
  const auto* bytes = static_cast<const char*>(GlobalLock(e->medium.hGlobal));
  if (!bytes) return {};
  // A text block ends with its terminating zero (and the block may be
  // rounded up): the text is what comes before the first zero.
  const void* zero = std::memchr(bytes, 0, size);
  std::string text(bytes, zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size);
  GlobalUnlock(e->medium.hGlobal);
  return text;
}

bool TOleDrop::Logic(std::u16string_view method, DWORD key_state, DWORD* effect, POINTL point) {
  bool allow = true;
  int eff = static_cast<int>(*effect);
  if (OnDropLogic) OnDropLogic(this, method, static_cast<int>(key_state), eff, POINT{point.x, point.y}, allow);
  *effect = static_cast<DWORD>(eff);
  return allow;
}

HRESULT TOleDrop::DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
  try {
    ReleaseAll();
    std::unique_ptr<IEnumFORMATETC> list;
    if (!data || FAILED(data->EnumFormatEtc(DATADIR_GET, &list)) || !list) return S_FALSE;
    FORMATETC f;
    uint32_t fetched = 0;
    while (format_count_ < kMaxStored && list->Next(1, &f, &fetched) == S_OK && fetched == 1)
      formats_[format_count_++].format = f;
    for (int i = 0; i < format_count_; ++i) {
      Entry& e = formats_[i];
      if (!(e.format.tymed & TYMED_HGLOBAL) || SameTextW(FormatName(e.format.cfFormat), u"filecontents"))
        continue;
      FORMATETC want = e.format;
      want.tymed = TYMED_HGLOBAL;
      STGMEDIUM medium;
      if (FAILED(data->GetData(want, &medium))) continue;
      if (medium.tymed != TYMED_HGLOBAL) {
        ReleaseStgMedium(&medium);  // not what was asked for: no data
        continue;
      }
      e.medium = medium;
      e.size = GlobalSize(medium.hGlobal);
    }
    return Logic(u"DragEnter", key_state, effect, point) ? S_OK : S_FALSE;
  } catch (...) {
    return S_FALSE;
  }
}

HRESULT TOleDrop::DragOver(DWORD key_state, POINTL point, DWORD* effect) {
  try {
    return Logic(u"DragOver", key_state, effect, point) ? S_OK : S_FALSE;
  } catch (...) {
    return S_FALSE;
  }
}

HRESULT TOleDrop::DragLeave() {
  try {
    DWORD scratch = 0;
    Logic(u"DragLeave", 0, &scratch, POINTL{0, 0});
  } catch (...) {
  }
  return S_OK;
}

HRESULT TOleDrop::Drop(IDataObject*, DWORD key_state, POINTL point, DWORD* effect) {
  try {
    if (!Logic(u"Drop", key_state, effect, point)) return S_FALSE;
    if (OnOleDrop) OnOleDrop(this, POINT{point.x, point.y});
    return S_OK;
  } catch (...) {
    return S_FALSE;
  }
}

bool DroppedLink(const TOleDrop& drop, std::u16string* url) {
  for (int i = 0; i < drop.FormatCount(); ++i) {
    std::u16string name = TOleDrop::FormatName(drop.FormatAt(i));
    if (name == u"UniformResourceLocator") {
      *url = win::TrimW(win::AnsiToWide(drop.GetText(i)));
      return true;
    }
    if (name == u"CF_HDROP") {
      // Only the first name: each name is looked up from the drop's start,
      // so listing all of a drop of a hundred thousand files took hours.
      std::vector<std::u16string> files;
      drop.GetFiles(i, files, 1);
      if (files.empty()) return false;
      *url = win::TrimW(files[0]);
      if (win::WideLower(*url).ends_with(u".url")) *url = ReadInternetShortcutUrl(*url);
      return true;
    }
  }
  return false;
}

}  // namespace cv
