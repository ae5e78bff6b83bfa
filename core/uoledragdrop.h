// TOleDrop: the drop target of one window. When a drag enters it copies
// every format the data object offers as global memory (at most 19) into its
// own table, so that the handlers can read texts and file lists by format
// while the drag goes on and after the drop, until the next drag enters.
// OnDropLogic decides whether (and with which effect) a drag is accepted;
// OnOleDrop receives an accepted drop. Main thread only. The stored blocks
// are the drag source's data: texts and file lists are read only inside each
// block's size, whatever terminators they carry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/ole.h"

namespace cv {

class TOleDrop : public win::IDropTarget {
 public:
  using DropLogic = std::function<void(TOleDrop* sender, std::u16string_view method, int key_state,
                                       int& effect, win::POINT pt, bool& allow)>;
  using OleDrop = std::function<void(TOleDrop* sender, win::POINT pt)>;

  static constexpr int kEntries = 20;
  static constexpr int kMaxStored = 19;

  struct Entry {
    win::FORMATETC format;
    win::STGMEDIUM medium;
    size_t size = 0;
  };

  TOleDrop() = default;
  ~TOleDrop() override;
  TOleDrop(const TOleDrop&) = delete;
  TOleDrop& operator=(const TOleDrop&) = delete;

  // on: becomes the window's drop target; off: stops being it.
  void Register(win::HWND window, bool on);
  win::HWND TargetWindow() const { return target_window_; }
  int FormatCount() const { return format_count_; }

  // 0 for an index outside the filled entries.
  win::UINT FormatAt(int index) const;
  static std::u16string FormatName(win::UINT number);
  // Appends the file names of a file-drop entry (each at most 255
  // characters), the first limit of them; nothing for another entry.
  void GetFiles(int index, std::vector<std::u16string>& list, win::UINT limit = 0xFFFFFFFFu) const;
  // The entry's block as 8-bit text: at most the stored size, ending at the
  // first zero; empty for an entry without data.
  std::string GetText(int index) const;

  DropLogic OnDropLogic;
  OleDrop OnOleDrop;

  // IDropTarget. The owner keeps the component alive, so nothing is counted.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  win::HRESULT DragEnter(win::IDataObject* data, win::DWORD key_state, win::POINTL point,
                         win::DWORD* effect) override;
  win::HRESULT DragOver(win::DWORD key_state, win::POINTL point, win::DWORD* effect) override;
  win::HRESULT DragLeave() override;
  win::HRESULT Drop(win::IDataObject* data, win::DWORD key_state, win::POINTL point,
                    win::DWORD* effect) override;

 private:
  void ReleaseAll();
  bool Logic(std::u16string_view method, win::DWORD key_state, win::DWORD* effect, win::POINTL point);
  const Entry* DataEntry(int index) const;

  win::HWND target_window_ = 0;
  std::vector<win::HWND> registered_;  // registered here and not yet revoked
  Entry formats_[kEntries];
  int format_count_ = 0;
};

// The link a drop carries, by its formats in order: a URL's text, else the
// first dropped file (an Internet shortcut's address in its place); false
// when neither is there or the file list is empty.
bool DroppedLink(const TOleDrop& drop, std::u16string* url);

}  // namespace cv
