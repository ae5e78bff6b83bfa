// stand-in: implements what our callers use, no more.
// Global memory blocks, clipboard format numbers and names, the data object
// and drop target contracts of OLE drag and drop, and the shell's file-drop
// block (HDROP). Blocks and format names belong to the process and are
// thread-safe. A drop block is outside input: DragQueryFileW reads only
// inside the block's size, checks its offset and takes a name that lacks its
// terminator as ending at the block's end. Drags are played by DragOnto,
// which calls the window's registered target as the system does while the
// user drags over it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "platform/win/wintypes.h"

namespace win {

// ---- global memory ----------------------------------------------------------------
using HGLOBAL = HANDLE;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Blocks of up to 256 MiB (larger: 0 with ERROR_NOT_ENOUGH_MEMORY). New
// blocks are always zeroed.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// 0 for a handle that is not a live block.
size_t GlobalSize(HGLOBAL block);
// The block's bytes (stable until GlobalFree), null for a bad handle.
void* GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
// Answers 0 when freed, the handle itself when it was not a live block.
HGLOBAL GlobalFree(HGLOBAL block);

// ---- clipboard formats ----------------------------------------------------------------
using CLIPFORMAT = WORD;
constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_UNICODETEXT = 13;
constexpr CLIPFORMAT CF_HDROP = 15;
// Registered names get numbers from 0xC000 on; one name (in any letter
// case) always gets the same number. Empty names answer 0.
UINT RegisterClipboardFormatW(std::u16string_view name);
// The registered name, empty for a standard or unknown number; at most
// max_chars characters.
std::u16string GetClipboardFormatNameW(UINT format, int max_chars);
// The clipboard's text (CF_UNICODETEXT), kept for the process: nothing
// reaches another program.
bool SetClipboardTextW(std::u16string_view text);
std::u16string GetClipboardTextW();

// ---- data objects ---------------------------------------------------------------------
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD DATADIR_GET = 1;
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_NULL;
};

class IUnknownLite {
 public:
  virtual ~IUnknownLite() = default;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

struct STGMEDIUM {
  DWORD tymed = TYMED_NULL;
  HGLOBAL hGlobal = 0;
  IUnknownLite* pUnkForRelease = nullptr;
};
// Frees the block (or releases the owner that keeps it) and empties the medium.
void ReleaseStgMedium(STGMEDIUM* medium);

class IEnumFORMATETC {
 public:
  virtual ~IEnumFORMATETC() = default;
  // Up to count formats; S_OK when all were given, S_FALSE at the end.
  virtual HRESULT Next(uint32_t count, FORMATETC* out, uint32_t* fetched) = 0;
};

class IDataObject {
 public:
  virtual ~IDataObject() = default;
  virtual HRESULT EnumFormatEtc(DWORD direction, std::unique_ptr<IEnumFORMATETC>* out) = 0;
  // On success the medium is the caller's to release.
  virtual HRESULT GetData(const FORMATETC& format, STGMEDIUM* medium) = 0;
};

// An enumerator handing out the formats in order.
std::unique_ptr<IEnumFORMATETC> EnumFormatsOf(std::vector<FORMATETC> formats);

// A drag source's data made of byte blocks, one per clipboard format, each
// handed out as a fresh global memory block (as a source does).
class TBlockDataObject : public IDataObject {
 public:
  void Add(CLIPFORMAT format, std::string bytes);
  HRESULT EnumFormatEtc(DWORD direction, std::unique_ptr<IEnumFORMATETC>* out) override;
  HRESULT GetData(const FORMATETC& format, STGMEDIUM* medium) override;

 private:
  std::vector<std::pair<CLIPFORMAT, std::string>> blocks_;
};

// ---- drop targets ---------------------------------------------------------------------
struct POINTL {
  LONG x;
  LONG y;
};
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;

class IDropTarget : public IUnknownLite {
 public:
  virtual HRESULT DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD key_state, POINTL point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) = 0;
};

// The window's drop target for drags of this process; the layer keeps the
// pointer (with a reference) until RevokeDragDrop. A window that has ended
// takes no drags.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);

// Plays a drag of data over hwnd's registered target at point: DragEnter,
// one DragOver, then Drop (drop true) or DragLeave. Answers the last call's
// result (DRAGDROP_E_NOTREGISTERED without a target); *effect is the
// target's answer.
HRESULT DragOnto(HWND hwnd, IDataObject* data, DWORD key_state, POINTL point, DWORD* effect,
                 bool drop);

// ---- file drops -------------------------------------------------------------------------
using HDROP = HGLOBAL;
// The block's header; the names follow at pFiles, each ended by a zero,
// the list by an empty name; wide names when fWide.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20);

// index 0xFFFFFFFF: the number of names. buffer null: the length of name
// index. Else copies at most size - 1 characters and a zero, answering the
// characters copied; 0 for an index past the list or a damaged block.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size);

}  // namespace win
