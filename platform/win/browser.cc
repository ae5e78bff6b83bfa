/*
 * Imitates an embedded web browser control on top of a local folder: addresses map to files under
 * a web root, libxml2 turns the HTML into a flat element list, and events go to the handlers of
 * the outermost browser. Navigate, Refresh and Travel store an address and post a message; the
 * embedding window's procedure then runs Load, which builds the document, updates history, loads
 * frames and raises the events in a fixed order. Elements refer to each other by index, and a
 * frame is a WebBrowser of its own inside the page's server window. DrawDocument renders the
 * element boxes of a loaded page as plain colours.
 */
#include "platform/win/browser.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

namespace win {
namespace {

std::mutex g_mu;
std::string g_root PF_WIN_EARLY;  // guarded by g_mu

// Posted to a browser's own embedding window to run a stored navigation later, so the caller of
// Navigate returns before any load event is raised.
constexpr UINT kLoadPending = WM_USER + 0x7B0;

std::string Root() {
  std::lock_guard<std::mutex> lock(g_mu);
  // The environment is consulted as long as no folder is set, so SetWebRoot with an empty string
  // brings the variable back into use. The result is a copy because the lock ends with this
  // function.
  if (g_root.empty())
    if (const char* e = std::getenv("PF_WIN_WEBROOT")) g_root = e;
  return g_root;
}

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for anything else, which callers use
// as the test for a valid escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Attr(xmlNode* n, const char* name) {
  // xmlGetProp returns an allocated copy that has to go back through xmlFree. A missing attribute
  // and an empty one both come out as an empty string.
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

// "a,b[,c,d]" -> up to four integers.
// A page may give any number: one beyond an int is taken at the int's limit
// (atoi made 2147483648 into -2147483648), and so are the edges of a box
// whose size would carry it past (data-box="0,2,30,2147483647" overflowed).
int Clamped(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Reads at most four fields. A field without leading digits counts as 0, so "5,,7" gives 5, 0, 7;
// an empty string gives an empty list, which callers notice by its size.
std::vector<int> Numbers(const std::string& s) {
  std::vector<int> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, ',') && out.size() < 4) out.push_back(Clamped(std::strtoll(part.c_str(), nullptr, 10)));
  return out;
}

// Appends the elements in document order, a parent before its children, so a parent's index is
// smaller than that of its children and -1 marks the root. Siblings are handled by the loop and
// children by recursion.
void Walk(xmlNode* node, int parent, HtmlDocument* doc) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    HtmlElement e;
    e.tag = WideToUtf8(WideLower(Utf8ToWide(reinterpret_cast<const char*>(n->name))));
    e.id = Attr(n, "id");
    e.name = Attr(n, "name");
    e.type = Attr(n, "type");
    e.href = Attr(n, "href");
    e.src = Attr(n, "src");
    e.action = Attr(n, "action");
    e.value = Utf8ToWide(Attr(n, "value"));
    for (xmlAttr* a = n->properties; a; a = a->next) {
      std::string attr = WideToUtf8(WideLower(Utf8ToWide(reinterpret_cast<const char*>(a->name))));
      // Only the names of event attributes such as onclick are kept, in lower case; their script
      // text is not stored.
      if (attr.starts_with("on")) e.handlers.push_back(attr);
    }
    e.parent = parent;
    auto box = Numbers(Attr(n, "data-box"));
    // The attribute holds left, top, width and height, while RECT holds edges: "10,20,30,40"
    // becomes left 10, top 20, right 40, bottom 60. With fewer than four numbers the element keeps
    // its default box.
    if (box.size() == 4) {
      e.box = RECT{box[0], box[1], Clamped(int64_t{box[0]} + box[2]), Clamped(int64_t{box[1]} + box[3])};
    }
    // The first title with text wins; later ones find doc->title already filled.
    if (e.tag == "title" && doc->title.empty()) {
      xmlChar* text = xmlNodeGetContent(n);
      if (text) {
        doc->title = Utf8ToWide(reinterpret_cast<const char*>(text));
        xmlFree(text);
      }
    }
    if (e.tag == "body") {
      auto scroll = Numbers(Attr(n, "data-scroll"));
      if (scroll.size() == 2) doc->scroll_width = scroll[0], doc->scroll_height = scroll[1];
      auto zoom = Numbers(Attr(n, "data-zoomrange"));
      if (zoom.size() == 2) doc->zoom_min = zoom[0], doc->zoom_max = zoom[1];
    }
    // The element must be in the list before its children are walked, because its index there is
    // what they store as their parent.
    doc->elements.push_back(e);
    Walk(n->children, static_cast<int>(doc->elements.size()) - 1, doc);
  }
}

// The browser as automation sees it (WM_HTML_GETOBJECT): LocationURL (211),
// LocationName (210), Navigate2 (500), HWND (-515). It outlives its browser
// harmlessly: calls after that fail.
class BrowserDispatch : public IDispatch {
 public:
  explicit BrowserDispatch(std::shared_ptr<WebBrowser*> alive) : alive_(std::move(alive)) {}
  HRESULT Invoke(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override {
    // The shared cell holds the browser's address until the browser's destructor sets it to null,
    // so it is read afresh on each call.
    WebBrowser* b = *alive_;
    if (!b) return E_UNEXPECTED;
    switch (id) {
      case 211: *result = b->LocationURL; return S_OK;
      case 210: *result = b->LocationName; return S_OK;
      case -515: *result = static_cast<int32_t>(b->Window()); return S_OK;
      case 500: {
        // The address must be a string variant; a missing argument and one of another type get the
        // same error.
        auto* url = args.empty() ? nullptr : std::get_if<std::u16string>(&args[0]);
        if (!url) return DISP_E_BADPARAMCOUNT;
        b->Navigate2(*url);
        return S_OK;
      }
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  std::shared_ptr<WebBrowser*> alive_;
};

std::u16string ResolveLink(const std::u16string& base, const std::string& src) {
  std::u16string s = Utf8ToWide(src);
  if (s.find(u"://") != std::u16string::npos || s.starts_with(u"about:")) return s;
  size_t scheme = base.find(u"://");
  if (scheme == std::u16string::npos) return s;
  if (!s.empty() && s.front() == u'/') {
    // The search starts after "://", so it finds the slash that ends the host; if there is none,
    // substr takes the whole base.
    size_t host_end = base.find(u'/', scheme + 3);
    return base.substr(0, host_end) + s;
  }
  size_t slash = base.rfind(u'/');
  return (slash > scheme + 2 ? base.substr(0, slash + 1) : base + u"/") + s;
}

}  // namespace

void SetWebRoot(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_root = folder;
}

std::string WebFileForUrl(std::u16string_view url_w) {
  std::string root = Root();
  if (root.empty()) return {};
  std::string url = WideToUtf8(url_w);
  if (url.find('\0') != std::string::npos || url.find('\\') != std::string::npos) return {};
  std::string lower = WideToUtf8(WideLower(url_w));
  size_t start;
  if (lower.rfind("http://", 0) == 0)
    start = 7;
  else if (lower.rfind("https://", 0) == 0)
    start = 8;
  else
    return {};
  size_t end = url.find_first_of("?#", start);
  // The query and fragment are cut off before the host is split from the path, so a slash inside a
  // query cannot be taken for the start of the path.
  std::string rest = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t slash = rest.find('/');
  std::string host = WideToUtf8(WideLower(Utf8ToWide(rest.substr(0, slash))));
  std::string raw_path = slash == std::string::npos ? "" : rest.substr(slash + 1);
  if (host.empty() || host == "." || host == "..") return {};
  // A port stays part of the folder name, so "localhost:8080" is looked up in a folder of exactly
  // that name.
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':'))
      return {};
  // Percent escapes are decoded before the checks, so %2e%2e is a "..".
  std::string path;
  for (size_t i = 0; i < raw_path.size(); ++i) {
    // Both digits must be present and valid, otherwise the percent sign is kept as an ordinary
    // character. Decoding happens once: "%252e" becomes the text "%2e", not a dot.
    if (raw_path[i] == '%' && i + 2 < raw_path.size() && HexValue(raw_path[i + 1]) >= 0 &&
        HexValue(raw_path[i + 2]) >= 0) {
      path.push_back(static_cast<char>(HexValue(raw_path[i + 1]) * 16 + HexValue(raw_path[i + 2])));
      i += 2;
    } else {
      path.push_back(raw_path[i]);
    }
  }
  // Repeats the earlier test because decoding can produce these characters from %00 and %5c.
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return {};
  if (path.empty() || path.back() == '/') path += "index.html";
  std::stringstream parts(path);
  std::string seg;
  // Splitting on slashes turns "a//b" or a path with a leading slash into an empty segment, which
  // is refused like "." and "..".
  while (std::getline(parts, seg, '/'))
    if (seg.empty() || seg == "." || seg == ".." || seg.find(':') != std::string::npos) return {};
  std::string file = root + "/" + host + "/" + path;
  // realpath follows symbolic links, so the comparison is between real locations, and it returns
  // null for a file that does not exist. The slash added to the root keeps "/web2/x" from matching
  // a root of "/web".
  char* real_root = ::realpath(root.c_str(), nullptr);
  char* real_file = ::realpath(file.c_str(), nullptr);
  bool inside = real_root && real_file &&
                std::string(real_file).rfind(std::string(real_root) + "/", 0) == 0;
  std::string out = inside ? std::string(real_file) : std::string();
  std::free(real_root);
  std::free(real_file);
  return out;
}

// The result is never null: empty input or a failed parse gives a document without elements. Input
// is read as UTF-8, broken markup is repaired where libxml2 can, and the parser is barred from
// fetching anything over the network.
std::unique_ptr<HtmlDocument> HtmlDocument::Parse(const std::string& html) {
  auto doc = std::make_unique<HtmlDocument>();
  if (html.empty()) return doc;
  htmlDocPtr tree = htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                                   HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                                       HTML_PARSE_RECOVER);
  if (!tree) return doc;
  Walk(xmlDocGetRootElement(tree), -1, doc.get());
  xmlFreeDoc(tree);
  return doc;
}

std::vector<int> HtmlDocument::Select(const std::string& tag) const {
  std::vector<int> out;
  for (size_t i = 0; i < elements.size(); ++i)
    if (elements[i].tag == tag) out.push_back(static_cast<int>(i));
  return out;
}

// Climbs the parent indices and returns the nearest enclosing form, or -1. The climb ends because
// each parent has a smaller index than its child. The element itself is not considered.
int HtmlDocument::FormOf(int element) const {
  if (element < 0 || element >= static_cast<int>(elements.size())) return -1;
  for (int p = elements[element].parent; p >= 0; p = elements[p].parent)
    if (elements[p].tag == "form") return p;
  return -1;
}

void HtmlDocument::Click(int element) {
  if (element < 0 || element >= static_cast<int>(elements.size())) return;
  HtmlElement& e = elements[element];
  ++e.clicks;
  std::string type = WideToUtf8(WideLower(Utf8ToWide(e.type)));
  // A button without a type submits, as HTML prescribes, whereas an input must say submit or
  // image. The type is compared in lower case since attribute values keep the page's spelling.
  bool submits = (e.tag == "input" && (type == "submit" || type == "image")) ||
                 (e.tag == "button" && (type.empty() || type == "submit"));
  int form = FormOf(element);
  if (submits && form >= 0) Submit(form);
}

bool HtmlDocument::Focus(int element) {
  if (element < 0 || element >= static_cast<int>(elements.size())) return false;
  focused = element;
  return true;
}

int HtmlDocument::ElementFromPoint(int x, int y) const {
  // In the page's coordinates, which a scroll near the int limit takes past it.
  const int64_t px = int64_t{x} + scroll_x;
  const int64_t py = int64_t{y} + scroll_y;
  // Searches from the end, so where boxes overlap the later element wins, and a child is found
  // before the parent around it. Right and bottom edges are outside: a box from 10 to 40 holds x =
  // 39 but not 40, and an empty box is never hit.
  for (size_t i = elements.size(); i-- > 0;) {
    const RECT& b = elements[i].box;
    if (px >= b.left && px < b.right && py >= b.top && py < b.bottom) return static_cast<int>(i);
  }
  return -1;
}

bool HtmlDocument::IsFrameset() const { return !Select("frameset").empty(); }

HRESULT HtmlDocument::execScript(const std::u16string& code, const std::u16string&) {
  // The code is recorded, not run, and success is reported for any text.
  scripts.push_back(code);
  return S_OK;
}

std::u16string ResolveUrl(const std::u16string& base, const std::string& href) { return ResolveLink(base, href); }

// ---- the browser --------------------------------------------------------------

namespace {
// The control's own drop target: takes any drag as a copy and counts drops.
class ControlDropTarget : public IDropTarget {
 public:
  // The count is fixed, so Release does not delete the object; it lives as long as own_drop_ and
  // must be unregistered from the window before the browser goes away.
  uint32_t AddRef() override { return 1; }  // owned by its browser
  uint32_t Release() override { return 1; }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    if (effect) *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    if (effect) *effect = DROPEFFECT_COPY;
    ++drops;
    return S_OK;
  }
  int drops = 0;
};
}  // namespace

// Builds three nested windows, embedding around view around server. The embedding window receives
// the posted loads; the server window takes focus, clicks, automation requests and drops, and is
// the parent of the windows of frames.
WebBrowser::WebBrowser(HWND parent, WebBrowser* top)
    : top_(top), alive_(std::make_shared<WebBrowser*>(this)) {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterClassW(u"Shell Embedding", nullptr);
    RegisterClassW(u"Shell DocObject View", nullptr);
    RegisterClassW(u"Internet Explorer_Server", nullptr);
  });
  embedding_ = CreateWindowExW(0, u"Shell Embedding", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                               parent);
  view_ = CreateWindowExW(0, u"Shell DocObject View", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100,
                          embedding_);
  server_ = CreateWindowExW(0, u"Internet Explorer_Server", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100,
                            100, view_);
  SetWindowProc(embedding_, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    // When several navigations are posted before the first message arrives, that message loads the
    // latest address and the others find pending_ empty and go to the default procedure. The same
    // happens after Stop.
    if (m == kLoadPending && !pending_.empty()) {
      std::u16string url;
      // pending_ is emptied before Load runs, so an address that an event handler sets during the
      // load is kept for its own message.
      std::swap(url, pending_);
      Load(url, pending_record_);
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  });
  own_drop_ = std::make_unique<ControlDropTarget>();
  // This procedure captures the shared cell instead of the browser pointer, so a message that
  // comes after the browser is gone falls through to the default handling.
  auto alive = alive_;
  UINT get_object = RegisterWindowMessageW(u"WM_HTML_GETOBJECT");
  SetWindowProc(server_, [alive, get_object](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == get_object && *alive) return LresultFromObject(DispatchPtr(new BrowserDispatch(alive)));
    if (m == WM_SETFOCUS && *alive) {
      WebBrowser* self = *alive;
      // The handler was attached to one particular document. After the next load content_window_
      // differs, and focus changes are no longer reported until someone attaches again.
      if (self->on_focus_ && self->focus_window_ != 0 && self->focus_window_ == self->content_window_) {
        auto handler = self->on_focus_;  // the handler may re-attach
        handler();
      }
      return 0;
    }
    // The two halves of the parameter are signed 16-bit values: 0xFFFF means -1, a point just left
    // of or above the window, not 65535.
    if (m == WM_LBUTTONUP && *alive) {
      (*alive)->FollowLinkAt(static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))),
                             static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))));
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  });
}

void WebBrowser::SetBounds(int x, int y, int width, int height) {
  // Only the outer window is placed in the parent; the inner two fill it and so stay at its
  // origin.
  MoveWindow(embedding_, x, y, width, height, TRUE);
  MoveWindow(view_, 0, 0, width, height, TRUE);
  MoveWindow(server_, 0, 0, width, height, TRUE);
}

WebBrowser::~WebBrowser() {
  // Frames go first, while the server window that contains their windows still exists.
  frames_.clear();
  *alive_ = nullptr;  // automation clients holding it now fail their calls
  // The windows may already be gone together with their parent, hence the checks. The drop target
  // is withdrawn here because own_drop_ is freed after this body; destroying the embedding window
  // takes the two inner windows with it.
  if (IsWindow(server_)) RevokeDragDrop(server_);
  if (IsWindow(embedding_)) DestroyWindow(embedding_);
}

void WebBrowser::Navigate(const std::u16string& url) {
  // The request is recorded before the handler is asked, so cancelled navigations appear in
  // requests_ too. A cancelled one leaves an earlier pending address and ReadyState as they were.
  requests_.push_back(url);
  bool cancel = false;
  if (Top()->OnBeforeNavigate2) Top()->OnBeforeNavigate2(this, url, 0, u"", u"", &cancel);
  if (cancel) return;
  pending_ = url;
  pending_record_ = true;
  ReadyState = 1;
  PostMessageW(embedding_, kLoadPending, 0, 0);
}

void WebBrowser::FollowLinkAt(int x, int y) {
  if (!document_) return;
  // Takes the first link in document order whose box holds the point. The target is resolved
  // against this browser's own address, so a link in a frame navigates that frame.
  for (const HtmlElement& e : document_->elements) {
    if ((e.tag != "a" && e.tag != "area") || e.href.empty()) continue;
    if (x < e.box.left || x >= e.box.right || y < e.box.top || y >= e.box.bottom) continue;
    Navigate(ResolveLink(LocationURL, e.href));
    return;
  }
}

void WebBrowser::Refresh() {
  if (LocationURL.empty()) return;
  if (Top()->OnRefresh && !top_) Top()->OnRefresh();
  pending_ = LocationURL;
  // Loading the same page again must not add a history entry. OnBeforeNavigate2 is not raised for
  // a refresh, and OnRefresh is raised for the outermost browser alone.
  pending_record_ = false;
  PostMessageW(embedding_, kLoadPending, 0, 0);
}

void WebBrowser::Stop() {
  // The posted message stays in the queue but finds nothing to load. If a page is already shown,
  // the state returns to 4, complete.
  pending_.clear();
  if (ReadyState != 4 && document_) ReadyState = 4;
}

bool WebBrowser::GoBack() { return Travel(-1); }

bool WebBrowser::GoForward() { return Travel(1); }

// back_ is oldest first, forward_ nearest first; the entries passed over
// move to the other side with the shown address.
bool WebBrowser::Travel(int offset) {
  std::u16string url;
  if (offset < 0) {
    // Widened to 64 bits before the sign changes, because the smallest int has no positive
    // counterpart.
    size_t n = static_cast<size_t>(-static_cast<int64_t>(offset));
    if (n > back_.size()) return false;
    size_t at = back_.size() - n;
    url = back_[at];
    // With back_ A, B, C and D shown, an offset of -2 goes to B: at is 1, passed becomes C, D and
    // is put at the front of forward_, and back_ keeps only A.
    std::vector<std::u16string> passed(back_.begin() + static_cast<ptrdiff_t>(at) + 1, back_.end());
    passed.push_back(LocationURL);  // already nearest first
    forward_.insert(forward_.begin(), passed.begin(), passed.end());
    back_.resize(at);
  } else if (offset > 0) {
    size_t n = static_cast<size_t>(offset);
    if (n > forward_.size()) return false;
    url = forward_[n - 1];
    // The reverse case: with back_ A, B shown and forward_ C, D, an offset of 2 goes to D. B and
    // then C join back_, which becomes A, B, C, and forward_ is left empty.
    back_.push_back(LocationURL);
    back_.insert(back_.end(), forward_.begin(), forward_.begin() + static_cast<ptrdiff_t>(n) - 1);
    forward_.erase(forward_.begin(), forward_.begin() + static_cast<ptrdiff_t>(n));
  } else {
    return false;
  }
  pending_ = url;
  // Both lists have just been rearranged, so the load must not record the move again or clear
  // forward_.
  pending_record_ = false;
  PostMessageW(embedding_, kLoadPending, 0, 0);
  return true;
}

HRESULT WebBrowser::DoVerb(int verb) {
  if (!document_) return E_UNEXPECTED;
  if (verb != OLEIVERB_UIACTIVATE) return E_NOTIMPL;
  ui_active_ = true;
  return S_OK;
}

void WebBrowser::AttachFocusNotification(std::function<void()> handler) {
  on_focus_ = std::move(handler);
  // Remembers the document that was current at this moment; the server window compares it when it
  // receives focus.
  focus_window_ = content_window_;
}

void WebBrowser::DetachFocusNotification() {
  on_focus_ = nullptr;
  focus_window_ = 0;
}

int WebBrowser::OwnDropsTaken() const { return static_cast<ControlDropTarget*>(own_drop_.get())->drops; }

DispatchPtr WebBrowser::RaiseGetExternal() {
  DispatchPtr external;
  if (Top()->OnGetExternal) Top()->OnGetExternal(&external);
  return external;
}

// Returns true when the control shows its own menu, which is merely counted. A handler that
// answers S_OK has dealt with the menu itself.
bool WebBrowser::RaiseContextMenu(DWORD kind, POINT point) {
  if (Top()->OnShowContextMenu && Top()->OnShowContextMenu(kind, point) == S_OK) return false;
  ++own_menus_;
  return true;
}

HRESULT WebBrowser::ExecWB(int cmd, int, int32_t in, int32_t* out) {
  if (!document_) return E_UNEXPECTED;
  if (cmd == OLECMDID_OPTICAL_GETZOOMRANGE) {
    // The maximum goes in the high 16 bits and the minimum in the low 16: a range of 10 to 1000 is
    // returned as 65536010.
    if (out) *out = (document_->zoom_max << 16) | (document_->zoom_min & 0xFFFF);
    return S_OK;
  }
  if (cmd == OLECMDID_OPTICAL_ZOOM) {
    // Recorded before the range check, so refused values are listed as well.
    ZoomRequests.push_back(in);
    if (in < document_->zoom_min || in > document_->zoom_max) return E_INVALIDARG;
    Zoom = in;
    return S_OK;
  }
  if (cmd == OLECMDID_GETZOOMRANGE) {
    if (out) *out = (document_->text_size_max << 16) | (document_->text_size_min & 0xFFFF);
    return S_OK;
  }
  if (cmd == OLECMDID_ZOOM) {
    // One command serves both directions: with an out pointer it reads the text size and ignores
    // the input, without one it sets the size.
    if (out) {
      *out = TextSize;
      return S_OK;
    }
    if (in < document_->text_size_min || in > document_->text_size_max) return E_INVALIDARG;
    TextSize = in;
    return S_OK;
  }
  ExecutedCommands.push_back(cmd);
  return S_OK;
}

HRESULT WebBrowser::TranslateAccelerator(const MSG& msg) {
  // Each message offered is recorded, even without a document. S_OK means that the key was taken,
  // S_FALSE that the caller should go on handling it.
  OfferedAccelerators.push_back(msg);
  if (!document_) return E_UNEXPECTED;
  for (UINT key : AcceleratorKeys)
    if (key == msg.wParam) return S_OK;
  return S_FALSE;
}

void HtmlDocument::ScrollBy(int dx, int dy) {
  auto move = [](int at, int delta, int size) {
    // A negative size counts as 0, since std::clamp needs a lower bound that does not exceed the
    // upper one. The sum is formed in 64 bits so that a large delta stops at the limit instead of
    // overflowing.
    int64_t limit = std::max<int64_t>(0, size);
    return static_cast<int>(std::clamp<int64_t>(int64_t{at} + delta, 0, limit));
  };
  scroll_x = move(scroll_x, dx, scroll_width);
  // Vertically the last position still fills the view: a page 1000 high in a view of 300 stops at
  // 700, so moving 100 from 650 ends at 700.
  scroll_y = move(scroll_y, dy, static_cast<int>(std::max<int64_t>(0, int64_t{scroll_height} - view_height)));
}

// Replaces the shown document and raises the events in order: navigation complete, title and
// command states, the frames' own loads, progress, then document complete. The document, history
// and address are set before the first event, so handlers see the new page. Frame events also go
// to the outermost browser, with the frame as sender.
void WebBrowser::Load(const std::u16string& url, bool record) {
  WebBrowser* events = Top();
  ReadyState = 1;
  std::string html;
  if (!url.starts_with(u"about:")) {
    std::string file = WebFileForUrl(url);
    if (file.empty()) {
      html = "<html><head><title>HTTP 404 Not Found</title></head><body></body></html>";
    } else {
      std::ifstream in(file, std::ios::binary);
      html.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // An optional file beside the page holds one cookie per line. They are stored before any
      // event is raised, so handlers already find them set.
      std::ifstream cookies(file + ".cookies");
      std::string line;
      while (std::getline(cookies, line))
        if (!line.empty()) SetCookieFromServer(url, Utf8ToWide(line));
    }
  }
  document_ = HtmlDocument::Parse(html);
  // A new address discards the forward list. The first page and a reload of the same address add
  // nothing, so a frame's first load leaves its history empty although it passes record as true.
  if (record && !LocationURL.empty() && LocationURL != url) {
    back_.push_back(LocationURL);
    forward_.clear();
  }
  LocationURL = url;
  LocationName = document_->title.empty() ? url : document_->title;
  // A new document: a new content window, not yet active.
  static uint32_t next_content_window = 0;
  content_window_ = ++next_content_window;
  // Zero is skipped when the counter wraps, because focus_window_ uses 0 for "nothing attached".
  // The counter is shared by all browsers, so two documents do not normally have the same number.
  if (content_window_ == 0) content_window_ = ++next_content_window;
  ui_active_ = false;
  if (!top_) {
    IDropTarget* target = own_drop_.get();
    IDropTarget* replacement = nullptr;
    if (OnGetDropTarget && OnGetDropTarget(own_drop_.get(), &replacement) == S_OK && replacement)
      target = replacement;
    // The previous load left a target on this window, and a window holds one registration at a
    // time, so it is withdrawn before the new one is set.
    RevokeDragDrop(server_);
    RegisterDragDrop(server_, target);
  }
  if (events->OnNavigateComplete2) events->OnNavigateComplete2(this, url);
  if (!top_) {
    if (OnTitleChange) OnTitleChange(LocationName);
    if (OnCommandStateChange) {
      // Command 2 reports whether going back is possible and command 1 whether going forward is.
      OnCommandStateChange(2, !back_.empty());
      OnCommandStateChange(1, !forward_.empty());
    }
  }
  // Frames load inside the page's load and complete before it.
  // A frame that would show its own page or one of the pages around it
  // stays empty, and nesting stops at a fixed depth: a page framing itself
  // must not load forever.
  frames_.clear();
  for (size_t i = 0; i < document_->elements.size(); ++i) {
    const HtmlElement& host = document_->elements[i];
    if (host.tag != "iframe" && host.tag != "frame") continue;
    std::u16string src = ResolveLink(url, host.src);
    auto frame = std::make_unique<WebBrowser>(server_, Top());
    frame->parent_ = this;
    frame->host_element_ = static_cast<int>(i);
    // The list runs from the outermost page down to the page that holds the frame. If A frames B
    // and B frames A, the inner frame gets the list A, B, finds its own address in it and stays
    // empty.
    frame->ancestors_ = ancestors_;
    frame->ancestors_.push_back(url);
    bool recursive = frame->ancestors_.size() > kMaxFrameDepth;
    for (const auto& a : frame->ancestors_) recursive = recursive || a == src;
    bool cancel = false;
    if (!recursive && events->OnBeforeNavigate2)
      events->OnBeforeNavigate2(frame.get(), src, 0, u"", u"", &cancel);
    // Called directly rather than posted, so the frame is complete when this returns. A cancelled
    // or recursive frame is still kept in the list, without a document.
    if (!recursive && !cancel) frame->Load(src, true);
    frames_.push_back(std::move(frame));
  }
  int32_t size = static_cast<int32_t>(html.size());
  if (!top_ && OnProgressChange) {
    OnProgressChange(size, size);
    OnProgressChange(-1, size);
  }
  // Set before the event, so a handler that reads the state finds the page complete.
  ReadyState = 4;
  if (events->OnDocumentComplete) events->OnDocumentComplete(this, url);
}

void WebBrowser::RaiseScriptError(int line, int character, int code, const std::u16string& message,
                                  const std::u16string& url) {
  // The handler has to be given somewhere to put its two answers, but nothing here acts on them.
  bool cont = true, show = true;
  if (Top()->OnScriptError) Top()->OnScriptError(line, character, code, message, url, &cont, &show);
}

// The handler may supply the browser that shows the address. The result is null when it cancels or
// supplies none, and then nothing is navigated.
WebBrowser* WebBrowser::RaiseNewWindow(const std::u16string& url) {
  WebBrowser* target = nullptr;
  bool cancel = false;
  if (Top()->OnNewWindow2) Top()->OnNewWindow2(&target, &cancel);
  if (cancel) return nullptr;
  if (target) target->Navigate(url);
  return target;
}

void WebBrowser::RaiseWindowClose() {
  if (Top()->OnCloseQuery) Top()->OnCloseQuery();
}

void WebBrowser::RaiseWindowSetRect(RECT rect) {
  if (Top()->OnWindowSetRect) Top()->OnWindowSetRect(rect);
}

void WebBrowser::RaiseWindowChanged(const WINDOWPOS& pos) {
  if (Top()->OnWindowChanged) Top()->OnWindowChanged(pos);
}

void WebBrowser::RaiseProgress(int32_t progress, int32_t progress_max) {
  if (Top()->OnProgressChange) Top()->OnProgressChange(progress, progress_max);
}

bool TIETravelLog::Travel(int offset) { return connected_ && browser_->Travel(offset); }

DrawColour DrawColourOf(const std::string& tag) {
  if (tag == "a" || tag == "area") return DrawColour{255, 0, 0};
  if (tag == "img") return DrawColour{0, 160, 0};
  if (tag == "input" || tag == "textarea" || tag == "select" || tag == "button") return DrawColour{0, 255, 255};
  return DrawColour{220, 220, 220};
}

namespace {

void FillBox(std::vector<uint8_t>* bgr, int width, int height, RECT box, DrawColour c) {
  // The box is cut to the image first, so boxes partly or wholly outside it write nothing out of
  // bounds.
  LONG left = std::max<LONG>(0, box.left), top = std::max<LONG>(0, box.top);
  LONG right = std::min<LONG>(width, box.right), bottom = std::min<LONG>(height, box.bottom);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) {
      // Three bytes per pixel, blue first, with no padding between rows: in an image 10 wide, the
      // pixel at x = 2, y = 1 starts at byte 36.
      size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      (*bgr)[at] = c.b;
      (*bgr)[at + 1] = c.g;
      (*bgr)[at + 2] = c.r;
    }
}

// Fills boxes in document order, so later elements cover earlier ones. Coordinates are relative to
// the page; origin moves them into the image and clip keeps a frame's content inside the frame.
// The outermost page has depth 0, and pages deeper than 8 are not drawn.
void Paint(WebBrowser& browser, int width, int height, POINT origin, RECT clip, std::vector<uint8_t>* bgr,
           int depth) {
  HtmlDocument* doc = browser.Document();
  if (!doc || depth > 8) return;
  auto place = [&](RECT b) {
    RECT r{b.left + origin.x, b.top + origin.y, b.right + origin.x, b.bottom + origin.y};
    r.left = std::max(r.left, clip.left), r.top = std::max(r.top, clip.top);
    r.right = std::min(r.right, clip.right), r.bottom = std::min(r.bottom, clip.bottom);
    return r;
  };
  // Frames are stored in the order of their elements, so one position moving forward is enough.
  // Frames whose elements were skipped for an empty or clipped box are stepped over when the next
  // frame is looked up.
  size_t frame = 0;
  for (const HtmlElement& e : doc->elements) {
    if (e.box.right <= e.box.left || e.box.bottom <= e.box.top) continue;
    RECT r = place(e.box);
    if (r.right <= r.left || r.bottom <= r.top) continue;
    if (e.tag == "iframe" || e.tag == "frame") {
      FillBox(bgr, width, height, r, kDrawBackground);
      for (; frame < browser.Frames().size(); ++frame) {
        WebBrowser& f = *browser.Frames()[frame];
        if (f.Parent() != &browser) continue;
        const HtmlElement& host = doc->elements[static_cast<size_t>(f.HostElement())];
        if (&host != &e) continue;
        Paint(f, width, height, POINT{r.left, r.top}, r, bgr, depth + 1);
        ++frame;
        break;
      }
      continue;
    }
    FillBox(bgr, width, height, r, DrawColourOf(e.tag));
  }
}

}  // namespace

HRESULT DrawDocument(WebBrowser& browser, int width, int height, std::vector<uint8_t>* bgr) {
  HtmlDocument* doc = browser.Document();
  if (!doc || !bgr || width <= 0 || height <= 0) return E_UNEXPECTED;
  // Starts from an all-white image, replacing whatever the caller's buffer held; on failure the
  // buffer is left untouched.
  bgr->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, 255);
  Paint(browser, width, height, POINT{0, 0}, RECT{0, 0, width, height}, bgr, 0);
  bool scrolls = !SameTextW(doc->body_scroll, u"no");
  // Scroll bars are painted after the content so that they lie on top of it, each only when the
  // page is larger than the image in that direction.
  if (scrolls && doc->scroll_height > height)
    FillBox(bgr, width, height, RECT{width - kDrawScrollBarWidth, 0, width, height}, kDrawScrollBar);
  if (scrolls && doc->scroll_width > width)
    FillBox(bgr, width, height, RECT{0, height - kDrawScrollBarWidth, width, height}, kDrawScrollBar);
  return S_OK;
}

bool TIETravelLog::Connect() {
  // Entries and travel depend on this call: until it succeeds the lists come back empty and Travel
  // returns false.
  connected_ = browser_ != nullptr;
  return connected_;
}

std::vector<TIETravelLog::Entry> TIETravelLog::BackEntries(size_t max) const {
  std::vector<Entry> out;
  if (!connected_) return out;
  const auto& back = browser_->BackList();  // oldest first
  // Walks the list backwards so that the page visited last comes first; with A, B, C and a maximum
  // of 2 the result is C, B. The address fills both fields of an entry.
  for (auto it = back.rbegin(); it != back.rend() && out.size() < max; ++it) out.push_back({*it, *it});
  return out;
}

std::vector<TIETravelLog::Entry> TIETravelLog::ForwardEntries(size_t max) const {
  std::vector<Entry> out;
  if (!connected_) return out;
  // This list is stored nearest first already, so it is copied in its own order.
  for (const auto& url : browser_->ForwardList()) {
    if (out.size() >= max) break;
    out.push_back({url, url});
  }
  return out;
}

}  // namespace win
