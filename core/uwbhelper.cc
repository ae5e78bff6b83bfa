#include "core/uwbhelper.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "platform/win/text.h"
#include "platform/win/window.h"
#include "platform/win/wininet.h"

using namespace win;

namespace cv {

namespace {

// A page may place its frames at any int (nested ones add up, a holder's
// scrolling takes off): places and points are summed wide and taken at the
// int's limit, where summing in LONG overflowed (a frame at top -2147483648
// in a document scrolled by 5).
LONG ClampedSum(int64_t v) {
  return static_cast<LONG>(std::clamp<int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}

POINT Local(POINT point, POINT at) {
  return POINT{ClampedSum(int64_t{point.x} - at.x), ClampedSum(int64_t{point.y} - at.y)};
}

int Depth(WebBrowser* browser) {
  int depth = 0;
  for (WebBrowser* b = browser; b && b->Parent() && depth <= kMaxFrameNesting; b = b->Parent()) ++depth;
  return depth;
}

// The frame's top-left corner in the window of the browser that holds it
// (its place in the top window less the holder's own place): a point handed
// down to a frame is in that frame's own window. Subtracting the frame's
// whole place at every level, as one level down does, would take the outer
// frames' offsets off twice from two levels down: with a frame at (100, 0)
// holding one at (10, 50), the top point (117, 57) would be looked for at
// (-93, 7) in the inner frame, and its link there never found.
POINT FrameOffset(WebBrowser* frame) {
  RECT r = FrameRect(frame);
  RECT holder = frame->Parent() ? FrameRect(frame->Parent()) : RECT{};
  return Local(POINT{r.left, r.top}, POINT{holder.left, holder.top});
}

bool LinkOfElement(WebBrowser* browser, int index, std::string* url) {
  HtmlDocument* doc = browser->Document();
  if (!doc) return false;
  // The element under the point and its parent: a link wrapped round an
  // image or a span is still found, one further up is not.
  for (int step = 0; step < 2 && index >= 0 && index < static_cast<int>(doc->elements.size()); ++step) {
    const HtmlElement& e = doc->elements[index];
    if (e.tag == "a" || e.tag == "area") {
      *url = WideToAnsi(ResolveUrl(browser->LocationURL, e.href));
      return true;
    }
    index = e.parent;
  }
  return false;
}

bool LinkInFrames(WebBrowser* browser, POINT point, std::string* url, int depth) {
  if (depth >= kMaxFrameNesting) return false;
  int count = FrameCount(browser);
  for (int i = 0; i < count; ++i) {
    WebBrowser* frame = FrameBrowser(browser, i);
    if (!frame) continue;
    POINT at = FrameOffset(frame);
    POINT local = Local(point, at);
    if (LinkInFrames(frame, local, url, depth + 1)) return true;
    if (frame->Document() && LinkOfElement(frame, frame->Document()->ElementFromPoint(local.x, local.y), url))
      return true;
  }
  return false;
}

void ScriptInFrames(Tfrmwb* page, const std::u16string& script, WebBrowser* browser, int depth) {
  if (depth >= kMaxFrameNesting) return;
  int count = FrameCount(browser);
  for (int i = 0; i < count; ++i) {
    WebBrowser* frame = FrameBrowser(browser, i);
    if (!frame) continue;
    ExecPageScript(page, script, frame);
    ScriptInFrames(page, script, frame, depth + 1);
  }
}

enum class FindMode { kPoint, kTryEach };

bool FindFrameAt(WebBrowser* browser, POINT point, WebBrowser** found, int command, const TFrameCommandProc& proc,
                 FindMode mode, int depth) {
  if (depth >= kMaxFrameNesting) return false;
  bool frameset = browser->Document() && browser->Document()->IsFrameset();
  int count = FrameCount(browser);
  for (int i = 0; i < count; ++i) {
    WebBrowser* frame = FrameBrowser(browser, i);
    if (!frame) continue;
    if (mode == FindMode::kTryEach) {
      if (proc(command, frame)) return true;
      if (FindFrameAt(frame, point, found, command, proc, mode, depth + 1)) return true;
      continue;
    }
    POINT at = FrameOffset(frame);
    POINT local = Local(point, at);
    if (FindFrameAt(frame, local, found, command, proc, mode, depth + 1)) return true;
    if (frameset && frame->Document() && frame->Document()->ElementFromPoint(local.x, local.y) >= 0) {
      proc(command, frame);
      *found = frame;
      return true;
    }
  }
  return false;
}

}  // namespace

int FrameCount(WebBrowser* browser) {
  if (!browser || !browser->Document()) return 0;
  size_t n = browser->Frames().size();
  return static_cast<int>(n > kMaxFrameCount ? kMaxFrameCount : n);
}

WebBrowser* FrameBrowser(WebBrowser* browser, int index) {
  if (index < 0 || index >= FrameCount(browser)) return nullptr;
  return browser->Frames()[static_cast<size_t>(index)].get();
}

const HtmlElement* FrameElement(WebBrowser* browser) {
  if (!browser) return nullptr;
  WebBrowser* parent = browser->Parent();
  int index = browser->HostElement();
  if (!parent || !parent->Document() || index < 0 ||
      index >= static_cast<int>(parent->Document()->elements.size()))
    return nullptr;
  return &parent->Document()->elements[static_cast<size_t>(index)];
}

RECT FrameRect(WebBrowser* browser) {
  RECT out{0, 0, 0, 0};
  // Each level adds its holder's place; a chain deeper than the walks go
  // counts as no frame at all.
  if (Depth(browser) > kMaxFrameNesting) return out;
  const HtmlElement* e = FrameElement(browser);
  if (!e) return out;
  // The document model keeps each element's box in its document's
  // coordinates, which is what the offset-parent walk adds up to; the
  // holder's scrolling moves the frame by as much the other way.
  const HtmlDocument* holder = browser->Parent()->Document();
  RECT parent = FrameRect(browser->Parent());
  out.left = ClampedSum(int64_t{e->box.left} - holder->scroll_x + parent.left);
  out.top = ClampedSum(int64_t{e->box.top} - holder->scroll_y + parent.top);
  out.right = ClampedSum(int64_t{out.left} + e->box.right - e->box.left);
  out.bottom = ClampedSum(int64_t{out.top} + e->box.bottom - e->box.top);
  return out;
}

bool LinkAtPoint(WebBrowser* browser, POINT point, std::string* url) {
  try {
    return browser && url && LinkInFrames(browser, point, url, Depth(browser));
  } catch (...) {
    return false;
  }
}

bool LinkAtCursor(WebBrowser* browser, HWND server, std::string* url) {
  try {
    if (!browser || !url) return false;
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(server, &point);
    if (HtmlDocument* doc = browser->Document())
      if (LinkOfElement(browser, doc->ElementFromPoint(point.x, point.y), url)) return true;
    return LinkAtPoint(browser, point, url);
  } catch (...) {
    return false;
  }
}

int SetUrlFeature(int feature, DWORD flags, bool enable) {
  try {
    CoInternetSetFeatureEnabled(feature, flags, enable ? TRUE : FALSE);
  } catch (...) {
  }
  return 0;
}

void SetNavigationSoundsOff(bool on) {
  constexpr int kNavigationSounds = 21;
  if (GetBrowserMajorVersion() > 6) SetUrlFeature(kNavigationSounds, SET_FEATURE_ON_PROCESS, on);
}

// ---- scripts and commands --------------------------------------------------------------

void ExecPageScript(Tfrmwb*, const std::u16string& script, WebBrowser* browser) {
  try {
    if (browser && browser->Document()) browser->Document()->execScript(script, u"JavaScript");
  } catch (...) {
  }
}

void ExecScriptInFrames(Tfrmwb* page, const std::u16string& script, WebBrowser* browser) {
  try {
    ScriptInFrames(page, script, browser, Depth(browser));
  } catch (...) {
  }
}

void ExecScriptInPage(Tfrmwb* page, const std::u16string& script, bool all_frames) {
  try {
    ExecPageScript(page, script, &page->wb1());
    if (all_frames) ExecScriptInFrames(page, script, &page->wb1());
  } catch (...) {
  }
}

std::u16string BuildAllowClickScript(Tfrmwb*) {
  static const char16_t* const kEvents[] = {u"oncontextmenu", u"ondragstart", u"ondragend",
                                            u"onselectstart", u"onmousedown", u"onmouseup",
                                            u"onbeforecopy",  u"onbeforecut", u"oncopy"};
  std::u16string s =
      u"function removeContextOn(elt) { var elements=document.getElementsByTagName(elt); for (var "
      u"i=0;i<elements.length;i++) {  e=elements[i]; e.oncontextmenu=null; }}\r\n"
      u"function orikc83729() {\r\n";
  for (const char16_t* e : kEvents) s += u"  document." + std::u16string(e) + u" = null;\r\n";
  s += u"  if (document.body) {\r\n";
  for (const char16_t* e : kEvents) s += u"   document.body." + std::u16string(e) + u" = null;\r\n";
  s += u"  }\r\n";
  s += u"  removeContextOn(\"img\");\r\n  removeContextOn(\"td\");\r\n}\r\norikc83729();";
  return s;
}

void AllowRightClickGeneral(Tfrmwb* page) { ExecScriptInPage(page, BuildAllowClickScript(page), true); }

std::u16string AllowClickHandlersScript() {
  static const char16_t* const kEvents[] = {u"oncontextmenu", u"onselectstart", u"onbeforecopy",
                                            u"onbeforecut", u"oncopy"};
  std::u16string s =
      u"function orikc83730(){ window.event.returnValue=true; window.event.cancelBubble=true; return true; }";
  for (const char16_t* e : kEvents) s += u"\r\ndocument.attachEvent(\"" + std::u16string(e) + u"\",orikc83730);";
  s += u"\r\nif (document.body) {";
  for (int i = 0; i < 5; ++i)
    s += std::u16string(i < 2 ? u"\r\n " : u"\r\n") + u"document.body.attachEvent(\"" + kEvents[i] +
         u"\",orikc83730);";
  s += u"\r\n}";
  return s;
}

void ApplyToFrameAt(Tfrmwb* page, bool recurse, int command, POINT screen_point, bool at_point,
                    const TFrameCommandProc& proc) {
  try {
    WebBrowser* top = &page->wb1();
    WebBrowser* found = nullptr;
    if (at_point) {
      POINT local = screen_point;
      ScreenToClient(top->ServerWindow(), &local);
      if (!FindFrameAt(top, local, &found, command, proc, FindMode::kPoint, 0)) proc(command, top);
      return;
    }
    if (!proc(command, top) && recurse) FindFrameAt(top, POINT{}, &found, command, proc, FindMode::kTryEach, 0);
  } catch (...) {
  }
}

}  // namespace cv
