// stand-in: implements what our callers use, no more.
// The system's web browser control: a browser object with its window chain
// ("Shell Embedding" > "Shell DocObject View" > "Internet Explorer_Server"),
// navigation calls and properties, download flags, the zoom range, a travel
// log and the events in the control's order (BeforeNavigate2 synchronous and
// cancellable, the rest from the window's queue: DownloadBegin,
// NavigateComplete2, TitleChange, frames, ProgressChange ending with -1,
// DownloadComplete, DocumentComplete). Pages come from a web root folder
// (http(s)://host/path -> <root>/host/path; a path with "..", a backslash,
// NUL or an absolute part is refused, and the real path must stay under the
// root), parsed by libxml2's HTML parser into a small document model (a frame
// showing its own page or a page around it stays empty; frames nest at most
// 8 deep); a sidecar <page>.cookies sets cookies as the server would. Scripts given to
// execScript are recorded, not run; page-side events are raised by tests, and
// a left click on a link with a data-box follows it. Every document gets a
// content window of its own, whose focus notification a host attaches; the
// control's own drop target sits on the server window unless the host hands
// it another; a context menu is offered to the host before the control's own.
// Used on the thread that made the browser.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/com.h"
#include "platform/win/ole.h"
#include "platform/win/wintypes.h"

namespace win {

// A link's address as the document gives it (an href resolved against the
// document's own address).
std::u16string ResolveUrl(const std::u16string& base, const std::string& href);

// The folder pages come from (PF_WIN_WEBROOT when not set).
void SetWebRoot(const std::string& folder);
// The page file for a URL, or empty when the URL maps to none (refused or
// missing).
std::string WebFileForUrl(std::u16string_view url);

struct HtmlElement {
  std::string tag;  // lower case
  std::string id, name, type, href, src;
  std::string action;           // a form's action text
  std::u16string value;         // an input's value (scripts may change it)
  std::vector<std::string> handlers;  // the on... attributes present, lower case
  RECT box{};       // from the fixture attribute data-box="x,y,w,h"
  int parent = -1;
  int clicks = 0;
};

class HtmlDocument {
 public:
  // Any bytes; a page the parser cannot read gives an empty document.
  static std::unique_ptr<HtmlDocument> Parse(const std::string& html);

  std::u16string title;
  std::vector<HtmlElement> elements;  // document order
  int scroll_width = 0, scroll_height = 0;
  // The window's scroll position: window.scrollBy moves it, kept within 0
  // and the scroll size (vertically less view_height, the height of the view
  // showing the document, which the caller sets).
  int scroll_x = 0, scroll_y = 0, view_height = 0;
  void ScrollBy(int dx, int dy);
  int zoom_min = 10, zoom_max = 1000;  // data-zoomrange="min,max" on body
  int text_size_min = 0, text_size_max = 4;  // the text sizes the document offers
  std::u16string body_scroll;          // the body's scroll attribute
  std::vector<std::u16string> scripts; // what execScript was given

  std::vector<int> Select(const std::string& tag) const;
  // The form an element belongs to (its nearest enclosing <form>), or -1.
  int FormOf(int element) const;
  // A click on an element: counted; a submit or image input, or a button
  // of type submit (the default), submits its form.
  void Click(int element);
  void Submit(int form) { submitted.push_back(form); }
  // The document focus moves to the element (false for an unknown one).
  bool Focus(int element);
  std::vector<int> submitted;  // forms submitted, in order
  int focused = -1;
  // The element a point of the window falls on (the point is in the
  // window's client coordinates, so the scroll position is added to reach
  // the document's): the last one in document order whose data-box holds it
  // (-1 for none; elements without a box are never hit).
  int ElementFromPoint(int x, int y) const;
  // The body is a frameset (the page is made of <frame> elements).
  bool IsFrameset() const;
  HRESULT execScript(const std::u16string& code, const std::u16string& language);
};

constexpr DWORD DLCTL_DLIMAGES = 0x00000010;
constexpr int OLECMDID_ZOOM = 19;
constexpr int OLECMDID_GETZOOMRANGE = 20;
constexpr int OLECMDID_OPTICAL_ZOOM = 63;
constexpr int OLECMDID_OPTICAL_GETZOOMRANGE = 64;
constexpr int OLECMDEXECOPT_DONTPROMPTUSER = 2;
constexpr int OLEIVERB_UIACTIVATE = -4;
// Context menu kinds the control offers its host.
constexpr DWORD CONTEXT_MENU_DEFAULT = 0;
constexpr DWORD CONTEXT_MENU_IMAGE = 1;
constexpr DWORD CONTEXT_MENU_ANCHOR = 5;

class WebBrowser {
 public:
  // parent: the window the control sits in; top: the page's browser for a
  // frame (frames raise their events through the top's handlers).
  explicit WebBrowser(HWND parent, WebBrowser* top = nullptr);
  ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  HWND Window() const { return embedding_; }
  // The control's place in its parent (IOleInPlaceObject::SetObjectRects):
  // its own windows fill it.
  void SetBounds(int x, int y, int width, int height);
  HWND ServerWindow() const { return server_; }

  void Navigate(const std::u16string& url);
  void Navigate2(const std::u16string& url) { Navigate(url); }
  void Refresh();
  void Stop();
  bool GoBack();
  bool GoForward();
  // OLECMDID_OPTICAL_GETZOOMRANGE answers MAKELONG(min, max) in *out;
  // OLECMDID_OPTICAL_ZOOM takes the percent. The text size: OLECMDID_ZOOM
  // answers the current size in *out when out is given, else takes in;
  // OLECMDID_GETZOOMRANGE answers MAKELONG(min, max) of the sizes. A value
  // outside its range is E_INVALIDARG; E_UNEXPECTED without a document.
  HRESULT ExecWB(int cmd, int option, int32_t in, int32_t* out);
  // Commands other than the zoom pair (print, save as, view source, ...)
  // are recorded, in order, and answer S_OK when a document is shown.
  std::vector<int> ExecutedCommands;
  // The shown document's IOleInPlaceActiveObject::TranslateAccelerator:
  // S_OK for a key message whose key is in AcceleratorKeys (none unless a
  // test sets them), else S_FALSE; E_UNEXPECTED without a document. Every
  // message offered is kept in OfferedAccelerators.
  HRESULT TranslateAccelerator(const MSG& msg);
  std::vector<UINT> AcceleratorKeys;
  std::vector<MSG> OfferedAccelerators;
  // In-place activation of the document: OLEIVERB_UIACTIVATE makes it
  // UI-active (E_UNEXPECTED without a document, E_NOTIMPL for other verbs);
  // a new document starts inactive.
  HRESULT DoVerb(int verb);
  bool UIActive() const { return ui_active_; }
  // The shown document's content window: a new number per document, 0
  // before the first. A focus notification belongs to the content window it
  // was attached to and is heard only while that window is shown (the server
  // window taking the focus raises it).
  uint32_t ContentWindow() const { return content_window_; }
  void AttachFocusNotification(std::function<void()> handler);
  void DetachFocusNotification();
  uint32_t FocusNotificationWindow() const { return focus_window_; }
  // The drop target registered on the server window: the control's own, or
  // the one its host handed over when it took the offer (OnGetDropTarget).
  IDropTarget* OwnDropTarget() const { return own_drop_.get(); }
  // Drops the control's own target took.
  int OwnDropsTaken() const;
  // Travels the history by offset (-1 back, 1 forward, -n / n further); false
  // when there is no such entry.
  bool Travel(int offset);

  std::u16string LocationURL, LocationName;
  int ReadyState = 0;  // 4 = complete
  bool RegisterAsBrowser = false;
  bool Enabled = true;
  DWORD DownloadOptions = 0;
  int Zoom = 100;
  // Every percent asked with OLECMDID_OPTICAL_ZOOM, refused ones too.
  std::vector<int> ZoomRequests;
  int TextSize = 2;  // 0 smallest .. 4 largest
  HtmlDocument* Document() const { return document_.get(); }
  const std::vector<std::unique_ptr<WebBrowser>>& Frames() const { return frames_; }
  const std::vector<std::u16string>& BackList() const { return back_; }
  const std::vector<std::u16string>& ForwardList() const { return forward_; }

  // Events (the control's names).
  std::function<void(WebBrowser* disp, const std::u16string& url, int flags,
                     const std::u16string& target, const std::u16string& headers, bool* cancel)>
      OnBeforeNavigate2;
  std::function<void(WebBrowser* disp, const std::u16string& url)> OnNavigateComplete2;
  std::function<void(WebBrowser* disp, const std::u16string& url)> OnDocumentComplete;
  std::function<void(const std::u16string& text)> OnTitleChange;
  std::function<void(const std::u16string& text)> OnStatusTextChange;
  std::function<void(int32_t progress, int32_t progress_max)> OnProgressChange;
  std::function<void(int command, bool enable)> OnCommandStateChange;
  std::function<void(WebBrowser** disp, bool* cancel)> OnNewWindow2;
  std::function<void(int line, int character, int code, const std::u16string& message,
                     const std::u16string& url, bool* continue_script, bool* show_dialog)>
      OnScriptError;
  std::function<bool()> OnCloseQuery;  // window.close(); answer true to let it close
  // window.moveTo or window.resizeTo: the rectangle the page asks its host for.
  std::function<void(RECT rect)> OnWindowSetRect;
  // The control's window was placed anew.
  std::function<void(const WINDOWPOS& pos)> OnWindowChanged;
  std::function<void()> OnRefresh;
  // A message box the page's script asks for; S_OK means the host took it as
  // shown, anything else lets the control show its own box.
  std::function<HRESULT(HWND window, const std::u16string& text, const std::u16string& caption, DWORD type,
                        const std::u16string& help_file, DWORD help_context)>
      OnShowMessage;
  // The control is about to show its context menu of that kind at a screen
  // point; S_OK means the host showed its own menu instead.
  std::function<HRESULT(DWORD kind, POINT point)> OnShowContextMenu;
  // Asked at every top-level document's activation: S_OK with a target
  // puts that target on the server window instead of the control's own.
  std::function<HRESULT(IDropTarget* own, IDropTarget** replacement)> OnGetDropTarget;
  // The page's window.external: the host's object (none: the page has none).
  std::function<HRESULT(DispatchPtr* external)> OnGetExternal;

  // Page-side events, raised by tests.
  void RaiseScriptError(int line, int character, int code, const std::u16string& message,
                        const std::u16string& url);
  // A left click at a point of the page (the server window's WM_LBUTTONUP
  // does the same): the first link or area whose data-box holds the point is
  // followed.
  void FollowLinkAt(int x, int y);
  // window.open: answers the browser the page went to (null when refused).
  WebBrowser* RaiseNewWindow(const std::u16string& url);
  void RaiseWindowClose();
  void RaiseWindowSetRect(RECT rect);
  void RaiseWindowChanged(const WINDOWPOS& pos);
  // A progress report as the control sends it (also -1 and byte counts).
  void RaiseProgress(int32_t progress, int32_t progress_max);
  // A right click: answers whether the control showed its own menu.
  bool RaiseContextMenu(DWORD kind, POINT point);
  // A script asks for window.external: the host's answer, or null.
  DispatchPtr RaiseGetExternal();
  // How many context menus the control showed itself.
  int OwnContextMenus() const { return own_menus_; }

  // The top-level browser, for frames.
  WebBrowser* Top() { return top_ ? top_ : this; }
  // For a frame (of a <frame> or <iframe> element): the browser whose
  // document holds it and the index of that element there; null and -1 for
  // the page's own browser.
  WebBrowser* Parent() const { return parent_; }
  int HostElement() const { return host_element_; }
  // Every URL this browser (not its frames) was asked to go to.
  const std::vector<std::u16string>& Requests() const { return requests_; }

 private:
  void Load(const std::u16string& url, bool record);
  void Complete();

  WebBrowser* top_;
  WebBrowser* parent_ = nullptr;
  int host_element_ = -1;
  std::shared_ptr<WebBrowser*> alive_;
  HWND embedding_ = 0, view_ = 0, server_ = 0;
  std::unique_ptr<HtmlDocument> document_;
  std::vector<std::unique_ptr<WebBrowser>> frames_;
  std::vector<std::u16string> back_, forward_, requests_;
  std::u16string pending_;
  bool pending_record_ = true;
  // The pages around a frame, outermost first.
  static constexpr size_t kMaxFrameDepth = 8;
  std::vector<std::u16string> ancestors_;
  bool ui_active_ = false;
  uint32_t content_window_ = 0, focus_window_ = 0;
  std::function<void()> on_focus_;
  std::unique_ptr<IDropTarget> own_drop_;
  int own_menus_ = 0;
};

// The document's IViewObject::Draw. The stand-in has no layout engine: it
// paints only what the document model holds, into a top-down 24-bit buffer
// (blue, green, red; width * height * 3 bytes, no row padding): a white
// background, each element's data-box filled by its kind (links blue,
// images green, form fields yellow, other boxed elements light gray), every
// frame through its own browser at its box, and gray scroll bars (17 pixels)
// when the document's scroll size exceeds the bounds and its body's scroll
// attribute is not "no". No text, fonts or styles. E_UNEXPECTED without a
// document; frames deeper than the model's nesting are not painted.
HRESULT DrawDocument(WebBrowser& browser, int width, int height, std::vector<uint8_t>* bgr);
// The colours DrawDocument uses, as blue, green, red.
struct DrawColour {
  uint8_t b, g, r;
};
DrawColour DrawColourOf(const std::string& tag);
constexpr DrawColour kDrawBackground{255, 255, 255};
constexpr DrawColour kDrawScrollBar{128, 128, 128};
constexpr int kDrawScrollBarWidth = 17;

// The control's travel log as a host sees it: bound to a browser when the
// page is made, usable once connected (after the first document), then it
// lists the back and forward history, nearest first. The control keeps no
// titles for history entries here, so an entry's title is its address.
class TIETravelLog {
 public:
  struct Entry {
    std::u16string title, url;
  };
  void Bind(WebBrowser* browser) { browser_ = browser; }
  // Answers whether the log is usable (it is bound to a browser).
  bool Connect();
  bool Connected() const { return connected_; }
  // At most max entries; none while not connected.
  std::vector<Entry> BackEntries(size_t max) const;
  std::vector<Entry> ForwardEntries(size_t max) const;
  // Travels to the entry at offset (-1 the nearest back entry, 1 the nearest
  // forward one); false when not connected or there is no such entry.
  bool Travel(int offset);

 private:
  WebBrowser* browser_ = nullptr;
  bool connected_ = false;
};

}  // namespace win
