/*
 * Drives the drop target with a fake drag source and checks what it stores, returns and frees.
 * FakeData lists formats and makes a block per successful GetData, keeping counts and handles so a
 * test can tell later what was fetched and released. Some tests call DragEnter and Drop directly
 * to look at the stored table, while the registration tests create windows and go through
 * DragOnto, which reaches the target by its window. The last test runs its cases in child
 * processes, because a failure there can be a crash.
 */
#include "core/uoledragdrop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/window.h"

namespace cv {
namespace {

using namespace win;

// A drag source's data: offered formats, each with the bytes GetData hands
// out (a fresh block per call, as a source does) or none.
class FakeData : public IDataObject {
 public:
  struct Offer {
    FORMATETC format;
    // False leaves the format in the enumeration while GetData answers DV_E_FORMATETC, like a
    // source that offers more than it can deliver.
    bool has_data;
    std::string bytes;
  };
  void Add(CLIPFORMAT cf, DWORD tymed, std::string bytes = {}, bool has_data = true) {
    FORMATETC f;
    f.cfFormat = cf;
    f.tymed = tymed;
    offers.push_back({f, has_data, std::move(bytes)});
  }
  HRESULT EnumFormatEtc(DWORD direction, std::unique_ptr<IEnumFORMATETC>* out) override {
    // Without an enumerator DragEnter has to stop with S_FALSE before it asks the handler.
    if (direction != DATADIR_GET || no_enumerator) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    for (auto& o : offers) formats.push_back(o.format);
    *out = EnumFormatsOf(std::move(formats));
    return S_OK;
  }
  HRESULT GetData(const FORMATETC& f, STGMEDIUM* m) override {
    // Counted before the lookup, so a request that fails counts too.
    ++gets;
    for (auto& o : offers) {
      // The request must name global memory and nothing else. DragEnter narrows the offered mask
      // to that before it asks, so an offer of TYMED_HGLOBAL | TYMED_ISTREAM still matches here.
      if (o.format.cfFormat != f.cfFormat || !o.has_data || f.tymed != TYMED_HGLOBAL) continue;
      m->tymed = TYMED_HGLOBAL;
      m->hGlobal = GlobalAlloc(GHND, o.bytes.size());
      if (!o.bytes.empty()) std::memcpy(GlobalLock(m->hGlobal), o.bytes.data(), o.bytes.size());
      // The block now belongs to the receiver. Just the handle's value is kept, to ask GlobalSize
      // later whether the block was freed.
      handed.push_back(m->hGlobal);
      return S_OK;
    }
    return DV_E_FORMATETC;
  }
  std::vector<Offer> offers;
  std::vector<HGLOBAL> handed;
  int gets = 0;
  bool no_enumerator = false;
};

// Builds a CF_HDROP block: a 20-byte DROPFILES header whose first field gives the names' offset,
// also 20, then the names as UTF-16 with the low byte first, so U+00E9 becomes E9 00. The caller
// supplies the zero after each name and the extra one that ends the list.
std::string WideDropBlock(std::u16string_view names) {
  DROPFILES d{20, {0, 0}, FALSE, TRUE};
  std::string out(reinterpret_cast<const char*>(&d), sizeof d);
  for (char16_t c : names) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST(OleDropTest, StoresOfferedFormatsWithTheirGlobalData) {
  UINT url = RegisterClipboardFormatW(u"UniformResourceLocator");
  UINT contents = RegisterClipboardFormatW(u"FileContents");
  FakeData data;
  // The explicit length 19 keeps the embedded zero: 14 characters of address, the zero and 4 of
  // "junk". GetText must return the first 14.
  data.Add(CF_TEXT, TYMED_HGLOBAL, std::string("http://a.test/\0junk", 19));
  data.Add(static_cast<CLIPFORMAT>(url), TYMED_HGLOBAL | TYMED_ISTREAM, "http://b.test/");  // no zero
  data.Add(static_cast<CLIPFORMAT>(contents), TYMED_HGLOBAL, "body");
  data.Add(0xC7FF, TYMED_ISTREAM, "stream only");
  std::u16string files(u"C:\\one.txt\0C:\\two\u00e9.txt\0\0", 24);
  files.insert(4, 300, u'x');  // a name longer than 255 characters
  data.Add(CF_HDROP, TYMED_HGLOBAL, WideDropBlock(files));
  data.Add(CF_HDROP + 1, TYMED_HGLOBAL, "offered, but GetData fails", false);

  TOleDrop drop;
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(drop.DragEnter(&data, 0, {0, 0}, &effect), S_OK);
  ASSERT_EQ(drop.FormatCount(), 6);
  // The four requests are for entries 0, 1, 4 and 5; the last one fails but is still counted.
  EXPECT_EQ(data.gets, 4) << "filecontents and the stream-only format are not fetched";

  struct Row {
    int index;
    const char16_t* name;
    std::string text;
  } rows[] = {
      {0, u"CF_TEXT", "http://a.test/"},
      {1, u"UniformResourceLocator", "http://b.test/"},
      {2, u"FileContents", ""},
      {3, u"??? 51199", ""},
      {5, u"CF_LOCALE", ""},
      {6, u"??? 0", ""},  // past the filled entries
      {-1, u"??? 0", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(TOleDrop::FormatName(drop.FormatAt(r.index)), r.name);
    EXPECT_EQ(drop.GetText(r.index), r.text);
  }
  // Starts with one element to show that GetFiles appends: one kept and two added make three.
  std::vector<std::u16string> list{u"kept"};
  drop.GetFiles(4, list);
  ASSERT_EQ(list.size(), 3u);
  // The first name has 310 characters. The 256-character buffer leaves room for 255 and a zero, so
  // "C:\o" is followed by 251 of the 300 inserted letters.
  EXPECT_EQ(list[1], u"C:\\o" + std::u16string(251, u'x'));
  EXPECT_EQ(list[2], u"C:\\two\u00e9.txt");
  drop.GetFiles(0, list);  // not a file drop
  drop.GetFiles(3, list);  // no data
  EXPECT_EQ(list.size(), 3u);
}

// A link from a drop of very many files is its first file, found without
// listing the others (each name is looked up from the drop's start).
TEST(OleDropTest, TheLinkOfAHugeFileDropIsItsFirstFile) {
  std::u16string names;
  for (int i = 0; i < 50000; ++i) names += u"C:\\f\\" + std::u16string(8, static_cast<char16_t>(u'a' + i % 26)) + u'\0';
  names += u'\0';
  FakeData data;
  data.Add(CF_HDROP, TYMED_HGLOBAL, WideDropBlock(names));
  TOleDrop drop;
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(drop.DragEnter(&data, 0, {0, 0}, &effect), S_OK);
  std::u16string url;
  ASSERT_TRUE(DroppedLink(drop, &url));
  EXPECT_EQ(url, u"C:\\f\\aaaaaaaa");
}

TEST(OleDropTest, KeepsTheFirst19FormatsUntilTheNextDragEnters) {
  FakeData many;
  // 25 distinct formats against a table limit of 19: the last one stored is number 18, and the six
  // beyond it are not fetched either.
  for (int i = 0; i < 25; ++i) many.Add(static_cast<CLIPFORMAT>(0xC100 + i), TYMED_HGLOBAL, "x");
  TOleDrop drop;
  DWORD effect = DROPEFFECT_COPY;
  ASSERT_EQ(drop.DragEnter(&many, 0, {0, 0}, &effect), S_OK);
  EXPECT_EQ(drop.FormatCount(), 19);
  EXPECT_EQ(drop.FormatAt(18), 0xC100 + 18);
  ASSERT_EQ(many.handed.size(), 19u);
  ASSERT_EQ(drop.Drop(&many, 0, {0, 0}, &effect), S_OK);
  EXPECT_EQ(drop.GetText(18), "x") << "a finished drop keeps its data";

  FakeData none;
  none.no_enumerator = true;
  // DragEnter empties the table before it looks at the new source, so even a drag it cannot read
  // drops the previous one's blocks.
  EXPECT_EQ(drop.DragEnter(&none, 0, {0, 0}, &effect), S_FALSE);
  EXPECT_EQ(drop.FormatCount(), 0);
  for (HGLOBAL h : many.handed) EXPECT_EQ(GlobalSize(h), 0u) << "released at the next drag";
}

TEST(OleDropTest, DropLogicDecidesEveryStep) {
  RegisterClassW(u"OleDropForm", nullptr);
  HWND form = CreateWindowExW(0, u"OleDropForm", u"", 0, 0, 0, 100, 100, 0);
  FakeData data;
  data.Add(CF_TEXT, TYMED_HGLOBAL, "t");
  std::string seen;
  bool refuse_drop = false;
  int dropped = 0;
  {
    TOleDrop drop;
    drop.OnDropLogic = [&](TOleDrop*, std::u16string_view method, int key, int& effect, POINT pt,
                           bool& allow) {
      seen += std::string(method.begin(), method.end()) + "(" + std::to_string(key) + "," +
              std::to_string(pt.x) + ") ";
      // Refusing just the drop leaves DragEnter and DragOver accepted, so the S_FALSE below comes
      // from Drop itself, which must then skip OnOleDrop.
      if (method == u"Drop" && refuse_drop) allow = false;
      effect = DROPEFFECT_LINK;
    };
    drop.OnOleDrop = [&](TOleDrop* sender, POINT) {
      ++dropped;
      EXPECT_EQ(sender->GetText(0), "t");
    };
    drop.Register(form, true);
    EXPECT_EQ(drop.TargetWindow(), form);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(DragOnto(form, &data, 8, {5, 6}, &effect, true), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_LINK);
    EXPECT_EQ(seen, "DragEnter(8,5) DragOver(8,5) Drop(8,5) ");
    EXPECT_EQ(dropped, 1);

    seen.clear();
    refuse_drop = true;
    EXPECT_EQ(DragOnto(form, &data, 8, {5, 6}, &effect, true), S_FALSE);
    EXPECT_EQ(dropped, 1);
    seen.clear();
    EXPECT_EQ(DragOnto(form, &data, 8, {5, 6}, &effect, false), S_OK);
    EXPECT_EQ(seen, "DragEnter(8,5) DragOver(8,5) DragLeave(0,0) ");

    // A handler's exception must not leave the interface methods: DragEnter turns it into S_FALSE,
    // and DragLeave reports S_OK regardless.
    drop.OnDropLogic = [](TOleDrop*, std::u16string_view, int, int&, POINT, bool&) {
      throw std::runtime_error("handler fault");
    };
    EXPECT_EQ(drop.DragEnter(&data, 0, {0, 0}, &effect), S_FALSE);
    EXPECT_EQ(drop.DragLeave(), S_OK);
  }
  DWORD effect = DROPEFFECT_COPY;
  EXPECT_EQ(DragOnto(form, &data, 0, {0, 0}, &effect, true), DRAGDROP_E_NOTREGISTERED)
      << "a destroyed component is no target any more";
  DestroyWindow(form);
}

// The component stops being the target of every window it was registered
// for and not revoked from: only the last one was revoked, so a drag onto
// another one after the component had gone called the freed object. In a
// child each, so a sanitizer report ends only it.
TEST(OleDropDeathTest, GoingRevokesEveryWindowStillRegistered) {
  // The threadsafe style starts the test program anew for each child instead of carrying on from a
  // fork, and the child then runs the statement itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RegisterClassW(u"OleDropForms", nullptr);
  struct Step {
    int window;  // 0 or 1
    bool on;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"on for two windows", {{0, true}, {1, true}}},
      {"on for one, off for another", {{0, true}, {1, false}}},
      {"on for two, off for the first", {{0, true}, {1, true}, {0, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto drag_after_going = [&c] {
      const HWND windows[2] = {CreateWindowExW(0, u"OleDropForms", u"", 0, 0, 0, 9, 9, 0),
                               CreateWindowExW(0, u"OleDropForms", u"", 0, 0, 0, 9, 9, 0)};
      auto drop = std::make_unique<TOleDrop>();
      for (const Step& s : c.steps) drop->Register(windows[s.window], s.on);
      drop.reset();
      FakeData data;
      data.Add(CF_TEXT, TYMED_HGLOBAL, "t");
      bool ok = true;
      for (HWND w : windows) {
        DWORD effect = DROPEFFECT_COPY;
        // DragOnto stands left of "&& ok" so that the second window is tried even when the first
        // has already failed.
        ok = DragOnto(w, &data, 0, {0, 0}, &effect, true) == DRAGDROP_E_NOTREGISTERED && ok;
      }
      return ok;
    };
    // The child's exit code carries the result: 0 when both windows refuse the drag. A crash or a
    // sanitizer report ends the child differently and fails the case.
    EXPECT_EXIT(std::exit(drag_after_going() ? 0 : 1),
        testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace cv
