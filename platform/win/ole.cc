#include "platform/win/ole.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/win/text.h"
#include "platform/win/window.h"

namespace win {

namespace {

constexpr size_t kMaxGlobalBlock = size_t{256} << 20;
// Apart from the kernel objects' numbers, so a mixed-up handle fails.
constexpr HGLOBAL kFirstGlobal = 0x4000'0000;

struct Blocks {
  std::mutex mu;
  std::map<HGLOBAL, std::unique_ptr<std::vector<uint8_t>>> blocks;  // guarded by mu
  HGLOBAL next = kFirstGlobal;                                      // guarded by mu
  std::vector<std::u16string> formats;  // registered names, 0xC000 on; guarded by mu
  std::map<HWND, IDropTarget*> targets;                             // guarded by mu
};

Blocks& State() {
  static Blocks* state = new Blocks;  // outlives every static that may free a block
  return *state;
}

constexpr UINT kFirstRegisteredFormat = 0xC000;

IDropTarget* TargetOf(HWND hwnd) {
  Blocks& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.targets.find(hwnd);
  return it == s.targets.end() ? nullptr : it->second;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*flags*/, size_t bytes) {
  if (bytes > kMaxGlobalBlock) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  Blocks& s = State();
  auto block = std::make_unique<std::vector<uint8_t>>(bytes);
  std::lock_guard<std::mutex> lock(s.mu);
  HGLOBAL h = s.next;
  s.next += 4;
  s.blocks.emplace(h, std::move(block));
  return h;
}

size_t GlobalSize(HGLOBAL block) {
  Blocks& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.blocks.find(block);
  return it == s.blocks.end() ? 0 : it->second->size();
}

void* GlobalLock(HGLOBAL block) {
  Blocks& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.blocks.find(block);
  if (it == s.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A zero-sized block still answers a distinct, non-null address.
  static uint8_t empty;
  return it->second->empty() ? &empty : it->second->data();
}

BOOL GlobalUnlock(HGLOBAL block) { return GlobalSize(block) > 0 ? TRUE : FALSE; }

HGLOBAL GlobalFree(HGLOBAL block) {
  Blocks& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.blocks.erase(block) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  return 0;
}

UINT RegisterClipboardFormatW(std::u16string_view name) {
  if (name.empty()) return 0;
  Blocks& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  for (size_t i = 0; i < s.formats.size(); ++i)
    if (SameTextW(s.formats[i], name)) return kFirstRegisteredFormat + static_cast<UINT>(i);
  if (s.formats.size() >= 0x3FFF) return 0;
  s.formats.emplace_back(name);
  return kFirstRegisteredFormat + static_cast<UINT>(s.formats.size() - 1);
}

namespace {
std::mutex g_clipboard_mu;
std::u16string g_clipboard_text PF_WIN_EARLY;  // guarded by g_clipboard_mu
}  // namespace

bool SetClipboardTextW(std::u16string_view text) {
  std::lock_guard<std::mutex> lock(g_clipboard_mu);
  g_clipboard_text = std::u16string(text);
  return true;
}

std::u16string GetClipboardTextW() {
  std::lock_guard<std::mutex> lock(g_clipboard_mu);
  return g_clipboard_text;
}

std::u16string GetClipboardFormatNameW(UINT format, int max_chars) {
  if (format < kFirstRegisteredFormat || max_chars <= 0) return {};
  Blocks& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  size_t i = format - kFirstRegisteredFormat;
  if (i >= s.formats.size()) return {};
  return s.formats[i].substr(0, static_cast<size_t>(max_chars));
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  *medium = STGMEDIUM{};
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!IsWindow(hwnd) || !target) return DRAGDROP_E_INVALIDHWND;
  Blocks& s = State();
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (!s.targets.emplace(hwnd, target).second) return DRAGDROP_E_ALREADYREGISTERED;
  }
  target->AddRef();
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  Blocks& s = State();
  IDropTarget* target = nullptr;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.targets.find(hwnd);
    if (it == s.targets.end()) return DRAGDROP_E_NOTREGISTERED;
    target = it->second;
    s.targets.erase(it);
  }
  target->Release();
  return S_OK;
}

HRESULT DragOnto(HWND hwnd, IDataObject* data, DWORD key_state, POINTL point, DWORD* effect,
                 bool drop) {
  IDropTarget* target = IsWindow(hwnd) ? TargetOf(hwnd) : nullptr;
  if (!target) return DRAGDROP_E_NOTREGISTERED;
  DWORD offered = *effect;
  HRESULT hr = target->DragEnter(data, key_state, point, effect);
  if (FAILED(hr)) return hr;
  *effect = offered;
  hr = target->DragOver(key_state, point, effect);
  if (!drop) return target->DragLeave();
  *effect = offered;
  return target->Drop(data, key_state, point, effect);
}

namespace {

// The names of a drop block, read only inside the block: a bad offset
// yields no names, and a name (or the list) without its zero ends at the
// block's end.
std::vector<std::u16string> DropNames(HDROP drop) {
  std::vector<std::u16string> names;
  size_t size = GlobalSize(drop);
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(drop));
  if (!bytes || size < sizeof(DROPFILES)) return names;
  DROPFILES header;
  std::memcpy(&header, bytes, sizeof header);
  if (header.pFiles < sizeof(DROPFILES) || header.pFiles > size) {
    GlobalUnlock(drop);
    return names;
  }
  size_t pos = header.pFiles;
  if (header.fWide) {
    while (pos + 2 <= size) {
      std::u16string name;
      char16_t c = 0;
      for (; pos + 2 <= size; pos += 2) {
        c = static_cast<char16_t>(bytes[pos] | (bytes[pos + 1] << 8));
        if (c == 0) break;
        name += c;
      }
      pos += 2;
      if (name.empty()) break;
      names.push_back(std::move(name));
    }
  } else {
    while (pos < size) {
      const auto* start = bytes + pos;
      const void* zero = std::memchr(start, 0, size - pos);
      size_t len = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : size - pos;
      if (len == 0) break;
      names.push_back(AnsiToWide(std::string_view(reinterpret_cast<const char*>(start), len)));
      pos += len + 1;
    }
  }
  GlobalUnlock(drop);
  return names;
}

}  // namespace

UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size) {
  std::vector<std::u16string> names = DropNames(drop);
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
  if (index >= names.size()) return 0;
  const std::u16string& name = names[index];
  if (!buffer) return static_cast<UINT>(name.size());
  if (size == 0) return 0;
  size_t n = std::min<size_t>(name.size(), size - 1);
  std::copy_n(name.data(), n, buffer);
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

void TBlockDataObject::Add(CLIPFORMAT format, std::string bytes) { blocks_.emplace_back(format, std::move(bytes)); }

std::unique_ptr<IEnumFORMATETC> EnumFormatsOf(std::vector<FORMATETC> formats) {
  struct Enum : IEnumFORMATETC {
    std::vector<FORMATETC> list;
    size_t at = 0;
    HRESULT Next(uint32_t count, FORMATETC* f, uint32_t* fetched) override {
      uint32_t n = 0;
      for (; n < count && at < list.size(); ++n) f[n] = list[at++];
      if (fetched) *fetched = n;
      return n == count ? S_OK : S_FALSE;
    }
  };
  auto e = std::make_unique<Enum>();
  e->list = std::move(formats);
  return e;
}

HRESULT TBlockDataObject::EnumFormatEtc(DWORD direction, std::unique_ptr<IEnumFORMATETC>* out) {
  if (direction != DATADIR_GET || !out) return E_NOTIMPL;
  std::vector<FORMATETC> formats;
  for (const auto& b : blocks_) {
    FORMATETC f;
    f.cfFormat = b.first;
    f.tymed = TYMED_HGLOBAL;
    formats.push_back(f);
  }
  *out = EnumFormatsOf(std::move(formats));
  return S_OK;
}

HRESULT TBlockDataObject::GetData(const FORMATETC& format, STGMEDIUM* medium) {
  for (const auto& b : blocks_) {
    if (b.first != format.cfFormat || format.tymed != TYMED_HGLOBAL) continue;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = GlobalAlloc(GHND, b.second.size());
    if (!b.second.empty()) std::memcpy(GlobalLock(medium->hGlobal), b.second.data(), b.second.size());
    GlobalUnlock(medium->hGlobal);
    return S_OK;
  }
  return DV_E_FORMATETC;
}

}  // namespace win
