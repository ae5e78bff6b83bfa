#include "core/usitewarden.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/uconfig.h"
#include "core/uie_nshandler.h"
#include "core/uregistry.h"
#include "platform/win/com.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/text.h"
#include "platform/win/urlsession.h"

namespace cv {
namespace {

using namespace win;

class SitewardenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseMemoryRegistry();
    config_.Load();
  }
  std::u16string Line(int i) {
    auto n = AsciiToWide(std::to_string(i));
    return u"http://s/" + n + u"\x01" u"T" + n;
  }
  TSimpleConfig config_;
};

TEST_F(SitewardenTest, ClosedTabsKeepTheNewestSixteen) {
  std::u16string stored;
  for (int i = 0; i < 20; ++i) stored += (i ? u"\r\n" : u"") + Line(i);
  stored += u"\r\nno separator\r\na\x01" u"b\x01" u"c";
  config_.WriteString(u"c_closewb", stored);
  Tsitewarden w(&config_);
  ASSERT_EQ(w.ClosedTabs.size(), 16u);
  EXPECT_EQ(w.ClosedTabs.front().address, u"http://s/4");
  EXPECT_EQ(w.ClosedTabs.back().title, u"T19");

  w.AddClosedTab(u"new title", u"http://s/10");
  EXPECT_EQ(w.ClosedTabs.size(), 16u);
  EXPECT_EQ(w.ClosedTabs.back().title, u"new title");
  w.AddClosedTab(u"x", u"http://other/");
  EXPECT_EQ(w.ClosedTabs.size(), 16u);
  EXPECT_EQ(w.ClosedTabs.front().address, u"http://s/5");

  w.NoSave = true;
  w.SaveClosedTabsIfAllowed();
  EXPECT_EQ(config_.ReadString(u"c_closewb", u""), stored);
  w.NoSave = false;
  w.SaveClosedTabsIfAllowed();
  Tsitewarden again(&config_);
  ASSERT_EQ(again.ClosedTabs.size(), 16u);
  EXPECT_EQ(again.ClosedTabs.back().address, u"http://other/");
  EXPECT_EQ(again.ClosedTabs[14].title, u"new title");
}

// A c_closewb of another type counts as no closed tabs, instead of an error
// out of the first tab form's creation; the next save writes the list as a
// text that reads back.
TEST_F(SitewardenTest, AClosedTabsValueOfAnotherTypeCountsAsNone) {
  ASSERT_TRUE(RegWriteDword(HKEY_CURRENT_USER, std::string(kProductKey) + "\\c_closewb", 5));
  Tsitewarden w(&config_);
  EXPECT_TRUE(w.ClosedTabs.empty());
  w.AddClosedTab(u"t", u"http://a/");
  w.SaveClosedTabs();
  Tsitewarden again(&config_);
  ASSERT_EQ(again.ClosedTabs.size(), 1u);
  EXPECT_EQ(again.ClosedTabs[0].address, u"http://a/");
}

// A page's title may hold the line's separator or line ends: the closed tab
// still reads back, with blanks in their places.
TEST_F(SitewardenTest, TitlesWithSeparatorsOrLineEndsReadBack) {
  using namespace std::string_literals;
  Tsitewarden w(&config_);
  w.AddClosedTab(u"a\x01" u"b", u"http://a/");
  w.AddClosedTab(u"c\r\nd", u"http://c/");
  w.AddClosedTab(u"e\0f"s, u"http://e/");  // a zero ended the stored text: later tabs were lost
  w.AddClosedTab(u"g", u"http://g/");
  w.SaveClosedTabs();
  Tsitewarden again(&config_);
  ASSERT_EQ(again.ClosedTabs.size(), 4u);
  EXPECT_EQ(again.ClosedTabs[0].title, u"a b");
  EXPECT_EQ(again.ClosedTabs[1].address, u"http://c/");
  EXPECT_EQ(again.ClosedTabs[1].title, u"c  d");
  EXPECT_EQ(again.ClosedTabs[2].title, u"e f");
  EXPECT_EQ(again.ClosedTabs[3].address, u"http://g/");
}

// An address holding the line's separator, line ends or a zero reads back,
// without those characters, instead of being lost or split into another address
// and title; two addresses that differ only in them are one record.
TEST_F(SitewardenTest, AddressesWithSeparatorsOrLineEndsReadBack) {
  using namespace std::string_literals;
  const std::u16string added[] = {u"http://a/\x01x", u"http://b/\ry", u"http://c/\nz",
                                  u"http://d/\r\n\x01w\n", u"http://e/\0v"s};  // a zero ended the text
  Tsitewarden w(&config_);
  for (const std::u16string& address : added) w.AddClosedTab(u"title", address);
  w.AddClosedTab(u"newer", u"http://\nc/z");  // the same address as the third
  w.SaveClosedTabs();
  Tsitewarden again(&config_);
  struct Row {
    const char16_t* address;
    const char16_t* title;
  } want[] = {{u"http://a/x", u"title"},
              {u"http://b/y", u"title"},
              {u"http://d/w", u"title"},
              {u"http://e/v", u"title"},
              {u"http://c/z", u"newer"}};
  ASSERT_EQ(again.ClosedTabs.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(again.ClosedTabs[i].address, want[i].address);
    EXPECT_EQ(again.ClosedTabs[i].title, want[i].title);
  }
}

// The title and address given may be those of a record of the list itself
// (a closed tab added again as it was kept): the record that moves, or the
// oldest that leaves a full list, must not take the given texts with it.
// Run in a child, where a read of a freed text ends only that case.
TEST_F(SitewardenTest, ATabAddedWithTheTextsOfOneOfItsRecordsKeepsThem) {
  struct Case {
    const char* name;
    size_t records, of;  // the list's size, the record whose texts are given
    bool same_address;   // its address too, or a new one
  } cases[] = {
      {"the oldest again", 3, 0, true},
      {"a middle one again", 3, 1, true},
      {"the newest again", 3, 2, true},
      {"the oldest's title, the list full", 16, 0, false},
      {"the oldest again, the list full", 16, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto long_text = [](const char16_t* what, size_t i) {
      return std::u16string(what) + u" of a closed tab long enough to own its buffer " + AsciiToWide(std::to_string(i));
    };
    EXPECT_EXIT(
        {
          Tsitewarden w(&config_);
          for (size_t i = 0; i < k.records; ++i) w.AddClosedTab(long_text(u"title", i), long_text(u"address", i));
          const std::u16string title = long_text(u"title", k.of);
          const std::u16string address = k.same_address ? long_text(u"address", k.of) : u"http://new/";
          const Tclosewbrec& given = w.ClosedTabs[k.of];
          w.AddClosedTab(given.title, k.same_address ? std::u16string_view(given.address) : u"http://new/");
          bool kept = w.ClosedTabs.size() == k.records && w.ClosedTabs.back().title == title &&
                      w.ClosedTabs.back().address == address;
          std::_Exit(kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
}

TEST_F(SitewardenTest, ClearDeletesTheOldFiles) {
  SetSandboxRoot("/tmp/cvsw" + std::to_string(getpid()));
  std::u16string folder = u"C:\\Users\\user\\AppData\\Roaming\\Kestrel\\Extension\\corvessa\\";
  ASSERT_TRUE(ForceDirectoriesW(folder));
  ASSERT_TRUE(WriteFileBytes(folder + u"closewb.dat", "x"));
  ASSERT_TRUE(WriteFileBytes(folder + u"savedtabs.ini", "x"));
  {
    Tsitewarden w(&config_);
    w.AddClosedTab(u"t", u"http://a/");
    w.ClearClosedTabs();
    EXPECT_TRUE(w.ClosedTabs.empty());
  }
  EXPECT_FALSE(FileExistsW(folder + u"closewb.dat"));
  EXPECT_FALSE(FileExistsW(folder + u"savedtabs.ini"));
  DeleteTreeW(Utf8ToWide("/tmp/cvsw" + std::to_string(getpid())));
}

TEST_F(SitewardenTest, ShortcutsParseFromTheSetting) {
  config_.c_hotkeydata = u"msg_back\x01" u"Ctrl+Alt+K\x01\n"
                         u"msg_go\x01" u"Shift+F5\x01http://x\nbroken\nmsg_x\x01" u"Nonsense";
  Tsitewarden w(&config_);
  w.LoadShortcuts();
  ASSERT_EQ(w.Shortcuts.size(), 3u);
  EXPECT_EQ(w.Shortcuts[0].shortcut, 0x4000 | 0x8000 | 'K');
  EXPECT_EQ(w.Shortcuts[1].argument, u"http://x");
  EXPECT_EQ(w.Shortcuts[2].shortcut, 0);
  ASSERT_NE(w.FindShortcut(0x2000 | 0x74), nullptr);
  EXPECT_EQ(w.FindShortcut(0x2000 | 0x74)->command, u"msg_go");
  EXPECT_EQ(w.FindShortcut(0x1234), nullptr);

  // Function keys run F1..F24; longer digit runs name no key (and must not
  // overflow on the way).
  config_.c_hotkeydata = u"a\x01" u"F24\x01\nb\x01" u"F25\x01\nc\x01" u"F99999999999999999999\x01\n"
                         u"d\x01" u"F00000000000000000001\x01\n";
  w.LoadShortcuts();
  ASSERT_EQ(w.Shortcuts.size(), 4u);
  EXPECT_EQ(w.Shortcuts[0].shortcut, 0x6F + 24);
  EXPECT_EQ(w.Shortcuts[1].shortcut, 0);
  EXPECT_EQ(w.Shortcuts[2].shortcut, 0);
  EXPECT_EQ(w.Shortcuts[3].shortcut, 0x6F + 1);
}

TEST_F(SitewardenTest, PatternsWithExclusions) {
  config_.c_cookiepattern = u"*";
  config_.c_cookiepatternexclude = u"http://*.bad.com/*\r\n";
  config_.c_allowclickpattern = u"";
  config_.c_flashfix_pattern = u"http://music.*/*";
  Tsitewarden w(&config_);
  w.LoadPatterns();
  EXPECT_TRUE(w.MatchesCookiePattern(u"http://good.com/"));
  EXPECT_FALSE(w.MatchesCookiePattern(u"http://www.BAD.com/x"));
  EXPECT_FALSE(w.MatchesAllowClick(u"http://good.com/"));
  EXPECT_FALSE(w.MatchesFlashFix(u"http://music.kr/"));  // the fix is off
  config_.c_flashfix_enable = true;
  w.LoadPatterns();
  EXPECT_TRUE(w.MatchesFlashFix(u"http://music.kr/"));
}

TEST_F(SitewardenTest, NamespaceHandlerDeletesCachedSwfOfMatchingPages) {
  RevokeNSHandlerFactory();  // an earlier test's main form may have made it
  config_.c_flashfix_enable = true;
  config_.c_flashfix_pattern = u"http://music.kr/*";
  Tsitewarden w(&config_);
  w.LoadPatterns();
  TNSHandlerState& s = NSHandlerState();
  s.patterns = &w;
  s.flashfix_enable = false;
  SetNamespaceHandler(false);
  EXPECT_FALSE(IsNameSpaceRegistered(u"http"));

  s.flashfix_enable = true;
  SetNamespaceHandler(true);
  EXPECT_FALSE(IsNameSpaceRegistered(u"http"));  // no class object yet
  ASSERT_TRUE(RegisterNSHandlerFactory());
  SetNamespaceHandler(true);
  EXPECT_TRUE(IsNameSpaceRegistered(u"https"));
  s.last_finished_page = u"http://music.kr/player";
  const std::u16string swf = u"http://cdn/x/Movie.SWF?v=1";
  const std::u16string earlier = u"http://cdn/a.swf/x.js";
  AddUrlCacheEntry(swf);
  AddUrlCacheEntry(earlier);
  EXPECT_EQ(StartUrlRequest(earlier), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_TRUE(UrlCacheHasEntry(earlier));
  EXPECT_EQ(StartUrlRequest(swf), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_FALSE(UrlCacheHasEntry(swf));

  AddUrlCacheEntry(swf);
  s.last_finished_page = u"http://other/";
  StartUrlRequest(swf);
  EXPECT_TRUE(UrlCacheHasEntry(swf));
  SetNamespaceHandler(false);
  EXPECT_FALSE(IsNameSpaceRegistered(u"https"));
  s.patterns = nullptr;
  EXPECT_EQ(LastUrlSegment("http://a/b/c.swf?x=/y"), "y");
  EXPECT_EQ(LastUrlSegment("noslash"), "");
}

// A sink that only counts the references it gives out.
class CountingSink final : public IInternetProtocolSink {
 public:
  HRESULT QueryInterface(std::u16string_view, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Switch(PROTOCOLDATA*) override { return S_OK; }
  HRESULT ReportProgress(ULONG, std::u16string_view) override { return S_OK; }
  HRESULT ReportData(DWORD, ULONG, ULONG) override { return S_OK; }
  HRESULT ReportResult(HRESULT, DWORD, std::u16string_view) override { return S_OK; }
  ULONG refs = 1;
};

// The handler as the URL session reaches it: through its class object, as a
// protocol object with the protocol's operations.
TEST_F(SitewardenTest, NamespaceHandlerIsAProtocolObjectOfItsClassObject) {
  RevokeNSHandlerFactory();
  ComPtr<IClassFactory> factory;
  EXPECT_EQ(CoGetClassObject(kNSHandlerClassId, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, nullptr,
                             IID_IClassFactory, factory.put_void()),
            REGDB_E_CLASSNOTREG);
  ASSERT_TRUE(RegisterNSHandlerFactory());
  TComObjectFactory* object = NSHandlerFactory();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->ClassName(), u"CorvessaNSHandler");
  EXPECT_EQ(object->Description(), u"CorvessaNSHandler");
  EXPECT_EQ(object->Instancing(), ciMultiInstance);
  EXPECT_EQ(object->ThreadingModel(), tmApartment);
  // Registering holds the class object, unregistering lets it go.
  ULONG refs = object->References();
  SetNamespaceHandler(true);
  EXPECT_EQ(object->References(), refs + 3) << "the handler's and the session's two";
  SetNamespaceHandler(false);
  EXPECT_EQ(object->References(), refs);

  ASSERT_EQ(CoGetClassObject(kNSHandlerClassId, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.put_void()),
            S_OK);
  ComPtr<IInternetProtocol> p;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IInternetProtocol, p.put_void()), S_OK);
  ComPtr<IInternetProtocolRoot> root;
  EXPECT_EQ(p->QueryInterface(IID_IInternetProtocolRoot, root.put_void()), S_OK);
  EXPECT_EQ(p->QueryInterface(IID_IStream, root.put_void()), E_NOINTERFACE);
  EXPECT_EQ(p->Continue(nullptr), S_OK);
  EXPECT_EQ(p->Abort(E_FAIL, 0), E_NOTIMPL);
  EXPECT_EQ(p->Suspend(), E_NOTIMPL);
  EXPECT_EQ(p->Resume(), E_NOTIMPL);
  EXPECT_EQ(p->Seek(LARGE_INTEGER{0}, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(p->LockRequest(0), S_OK);
  EXPECT_EQ(p->UnlockRequest(), S_OK);

  // Start declines and keeps nothing; Read fails without a stream.
  CountingSink sink;
  EXPECT_EQ(p->Start(u"http://a/b.swf", &sink, nullptr, 0, 0), INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_EQ(sink.refs, 1u);
  char buf[8];
  ULONG got = 99;
  EXPECT_EQ(p->Read(buf, 4, &got), E_FAIL);

  // Reads count up to the expected size; Terminate lets the stream and sink go.
  auto* h = static_cast<TCorvessaNSHandler*>(p.get());
  const BYTE bytes[] = {'a', 'b', 'c', 'd', 'e', 'f'};
  h->Stream = ComPtr<IStream>(SHCreateMemStream(bytes, 6));
  sink.AddRef();
  h->ProtSink = ComPtr<IInternetProtocolSink>(&sink);
  h->ExpectedSize = 6;
  struct Row {
    ULONG ask, got, count;
    HRESULT result;
  } rows[] = {{4, 4, 4, E_PENDING}, {4, 2, 6, S_FALSE}, {4, 0, 6, S_FALSE}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.count);
    EXPECT_EQ(p->Read(buf, r.ask, &got), r.result);
    EXPECT_EQ(got, r.got);
    EXPECT_EQ(h->ReadCount, r.count);
  }
  EXPECT_EQ(std::string(buf, 2), "ef");
  EXPECT_EQ(p->Terminate(0), S_OK);
  EXPECT_FALSE(h->Stream);
  EXPECT_FALSE(h->ProtSink);
  EXPECT_EQ(sink.refs, 1u);
  p.reset();
  root.reset();
  factory.reset();
  RevokeNSHandlerFactory();
}

}  // namespace
}  // namespace cv
