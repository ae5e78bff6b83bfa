// Page helpers: walks over the nested browsers of a page's frames (frame
// count, frame browser, hosting element, frame rectangle in the top
// document's coordinates), the link under a point or the mouse cursor, the
// process-wide URL features, scripts run in one document or in every frame,
// the allow-right-click scripts and commands applied to the frame under a
// point. Every walk stops at kMaxFrameNesting levels: pages choose their
// nesting. Main thread only; nothing here throws.
#pragma once

#include <functional>
#include <string>

#include "platform/win/browser.h"
#include "platform/win/wintypes.h"

namespace cv {

class Tfrmwb;

// Frames deeper than this are not walked.
constexpr int kMaxFrameNesting = 32;
// Frames counted per document (one enumeration of a fixed size).
constexpr int kMaxFrameCount = 100;

int FrameCount(win::WebBrowser* browser);
win::WebBrowser* FrameBrowser(win::WebBrowser* browser, int index);
// The <frame>/<iframe> element that hosts the browser in its parent
// document; null for a page's own browser.
const win::HtmlElement* FrameElement(win::WebBrowser* browser);
// Empty (0, 0, 0, 0) for a browser without a hosting element.
win::RECT FrameRect(win::WebBrowser* browser);
// The href of the A or AREA element under the point (or its parent), looked
// for in the frames of the browser.
bool LinkAtPoint(win::WebBrowser* browser, win::POINT point, std::string* url);
// The same for the mouse cursor over the page's content window, the page's
// own document first.
bool LinkAtCursor(win::WebBrowser* browser, win::HWND server, std::string* url);
// Switches a URL-moniker feature; failures are ignored, the answer is 0.
int SetUrlFeature(int feature, win::DWORD flags, bool enable);
// The navigation click sound, for the whole process (browser control 7+).
void SetNavigationSoundsOff(bool on);

// ---- scripts and commands of a page
void ExecPageScript(Tfrmwb* page, const std::u16string& script, win::WebBrowser* browser);
void ExecScriptInFrames(Tfrmwb* page, const std::u16string& script, win::WebBrowser* browser);
void ExecScriptInPage(Tfrmwb* page, const std::u16string& script, bool all_frames);
std::u16string BuildAllowClickScript(Tfrmwb* page);
void AllowRightClickGeneral(Tfrmwb* page);
// The script the improved allow-right-click mode runs in every document.
std::u16string AllowClickHandlersScript();

// A command for a frame's browser: answers whether it handled it.
using TFrameCommandProc = std::function<bool(int command, win::WebBrowser* browser)>;
// At point: the frame under the screen point of a frameset page (else the
// page's own browser). Otherwise the page's browser first, then, when asked
// to recurse, each frame until one handles the command.
void ApplyToFrameAt(Tfrmwb* page, bool recurse, int command, win::POINT screen_point, bool at_point,
                    const TFrameCommandProc& proc);

}  // namespace cv
