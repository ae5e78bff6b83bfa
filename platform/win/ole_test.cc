#include "platform/win/ole.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/window.h"

namespace win {
namespace {

// A drop block made of raw bytes, as a drag source of another program could
// hand over.
HDROP Block(const std::vector<uint8_t>& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, bytes.size());
  if (!bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

std::vector<uint8_t> Header(DWORD offset, bool wide) {
  DROPFILES d{offset, {0, 0}, FALSE, wide ? TRUE : FALSE};
  std::vector<uint8_t> out(sizeof d);
  std::memcpy(out.data(), &d, sizeof d);
  return out;
}

void AppendWide(std::vector<uint8_t>& out, std::u16string_view text) {
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
}

std::vector<std::u16string> Names(HDROP drop) {
  std::vector<std::u16string> out;
  UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::u16string name(DragQueryFileW(drop, i, nullptr, 0), u'\0');
    std::vector<char16_t> buffer(name.size() + 1);
    UINT n = DragQueryFileW(drop, i, buffer.data(), static_cast<UINT>(buffer.size()));
    out.emplace_back(buffer.data(), n);
  }
  return out;
}

TEST(OleTest, DropBlocksAreReadInsideTheirSize) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::u16string> want;
  };
  auto wide = [](DWORD offset, std::u16string_view body) {
    std::vector<uint8_t> b = Header(offset, true);
    b.resize(std::max<size_t>(b.size(), offset), 0);
    AppendWide(b, body);
    return b;
  };
  auto ansi = [](DWORD offset, std::string_view body) {
    std::vector<uint8_t> b = Header(offset, false);
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  std::vector<Case> cases = {
      {"wide list", wide(20, std::u16string(u"C:\\a.txt\0D:\\b\u00e9.png\0\0", 20)),
       {u"C:\\a.txt", u"D:\\b\u00e9.png"}},
      {"ansi list", ansi(20, std::string("C:\\x\0C:\\y\xe9\0\0", 12)), {u"C:\\x", u"C:\\y\u00e9"}},
      {"offset past the header keeps the gap", wide(24, std::u16string(u"C:\\g\0\0", 6)), {u"C:\\g"}},
      {"last name without its zero ends at the block", wide(20, std::u16string(u"C:\\a\0C:\\tail", 12)),
       {u"C:\\a", u"C:\\tail"}},
      {"list without its empty name ends at the block", ansi(20, std::string("C:\\a\0C:\\b\0", 10)),
       {u"C:\\a", u"C:\\b"}},
      {"odd trailing byte is no character", [&] {
         auto b = wide(20, std::u16string(u"C:\\o", 4));
         b.push_back('x');
         return b;
       }(), {u"C:\\o"}},
      {"offset inside the header", ansi(8, std::string("C:\\x\0\0", 6)), {}},
      {"offset past the end", [] {
         auto b = Header(4000, true);
         AppendWide(b, std::u16string(u"C:\\x\0\0", 6));
         return b;
       }(), {}},
      {"block shorter than its header", std::vector<uint8_t>(12, 0x14), {}},
      {"empty block", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HDROP h = Block(c.bytes);
    EXPECT_EQ(Names(h), c.want);
    GlobalFree(h);
  }
}

TEST(OleTest, DropNamesAreCutToTheBuffer) {
  auto b = Header(20, true);
  AppendWide(b, std::u16string(u"C:\\long\0\0", 9));
  HDROP h = Block(b);
  char16_t buf[4];
  EXPECT_EQ(DragQueryFileW(h, 0, buf, 4), 3u);
  EXPECT_EQ(std::u16string(buf), u"C:\\");
  EXPECT_EQ(DragQueryFileW(h, 0, buf, 0), 0u);
  EXPECT_EQ(DragQueryFileW(h, 1, buf, 4), 0u);
  GlobalFree(h);
  EXPECT_EQ(DragQueryFileW(h, 0xFFFFFFFFu, nullptr, 0), 0u);  // freed block
}

TEST(OleTest, GlobalBlocksAndFormatNames) {
  HGLOBAL h = GlobalAlloc(GHND, 5);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 5u);
  EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(h))[4], 0);
  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalAlloc(GHND, (size_t{256} << 20) + 1), 0u);

  UINT a = RegisterClipboardFormatW(u"UniformResourceLocatorW");
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatW(u"uniformresourcelocatorw"), a);
  EXPECT_NE(RegisterClipboardFormatW(u"FileContents"), a);
  EXPECT_EQ(GetClipboardFormatNameW(a, 50), u"UniformResourceLocatorW");
  EXPECT_EQ(GetClipboardFormatNameW(a, 7), u"Uniform");
  EXPECT_EQ(GetClipboardFormatNameW(CF_TEXT, 50), u"");
  EXPECT_EQ(GetClipboardFormatNameW(0xFFFF, 50), u"");
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
}

// Records the calls a drag makes.
class Recorder : public IDropTarget {
 public:
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL p, DWORD* effect) override {
    calls += "enter(" + std::to_string(p.x) + ") ";
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD*) override {
    calls += "over ";
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls += "leave";
    return S_OK;
  }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls += "drop";
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  uint32_t refs = 0;
  std::string calls;
};

TEST(OleTest, DragsReachTheRegisteredTarget) {
  RegisterClassW(u"OleTestWindow", nullptr);
  HWND w = CreateWindowExW(0, u"OleTestWindow", u"", 0, 0, 0, 10, 10, 0);
  Recorder r;
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
  EXPECT_EQ(DragOnto(w, nullptr, 0, {3, 4}, &effect, true), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisterDragDrop(w, &r), S_OK);
  EXPECT_EQ(RegisterDragDrop(w, &r), DRAGDROP_E_ALREADYREGISTERED);
  EXPECT_EQ(r.refs, 1u);
  EXPECT_EQ(DragOnto(w, nullptr, 0, {3, 4}, &effect, true), S_OK);
  EXPECT_EQ(r.calls, "enter(3) over drop");
  EXPECT_EQ(effect, DROPEFFECT_LINK);
  r.calls.clear();
  EXPECT_EQ(DragOnto(w, nullptr, 0, {7, 4}, &effect, false), S_OK);
  EXPECT_EQ(r.calls, "enter(7) over leave");
  EXPECT_EQ(RevokeDragDrop(w), S_OK);
  EXPECT_EQ(r.refs, 0u);
  EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(RegisterDragDrop(0xDEAD, &r), DRAGDROP_E_INVALIDHWND);
  DestroyWindow(w);
}

TEST(ClipboardTest, TextIsKeptAsSet) {
  EXPECT_TRUE(SetClipboardTextW(u"a\r\nb \u00e9"));
  EXPECT_EQ(GetClipboardTextW(), u"a\r\nb \u00e9");
  SetClipboardTextW(u"");
  EXPECT_EQ(GetClipboardTextW(), u"");
}

}  // namespace
}  // namespace win
