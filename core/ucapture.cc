#include "core/ucapture.h"

#include <algorithm>
#include <stdexcept>

#include "core/test.h"
#include "core/uconfig.h"
#include "core/udialogs.h"
#include "core/ufrmwb.h"
#include "core/ufunction2.h"
#include "core/uhelper.h"
#include "core/uwbhelper.h"
#include "platform/win/browser.h"
#include "platform/win/forms.h"
#include "platform/win/paths.h"
#include "platform/win/shell.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

constexpr HCURSOR kHourglassCursor = 65543;

void ErrorBox(Tfrmwb* page, std::u16string_view text) {
  ShowMessageBox(page->Handle(), text, u"Error", MB_OK | MB_ICONERROR);
}

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// The largest scroll size among the frames' documents (a frameset page).
void MaxFrameScrollSize(WebBrowser* browser, int* width, int* height, int depth) {
  if (depth >= kMaxFrameNesting) return;
  for (int i = 0; i < FrameCount(browser); ++i) {
    WebBrowser* frame = FrameBrowser(browser, i);
    if (!frame || !frame->Document()) continue;
    *width = std::max(*width, frame->Document()->scroll_width);
    *height = std::max(*height, frame->Document()->scroll_height);
    MaxFrameScrollSize(frame, width, height, depth + 1);
  }
}

// The drawing starts at the top: the document (for a frameset, every frame's
// document) is scrolled to its top first.
void ScrollFramesToTop(WebBrowser* browser, int depth) {
  if (depth >= kMaxFrameNesting) return;
  for (int i = 0; i < FrameCount(browser); ++i) {
    WebBrowser* frame = FrameBrowser(browser, i);
    if (!frame || !frame->Document()) continue;
    frame->Document()->scroll_y = 0;
    ScrollFramesToTop(frame, depth + 1);
  }
}

// A file that cannot be written (its name a folder, the disk full) is an error
// the capture shows like any other, never a silent false.
void SaveBitmap(std::u16string_view file, int width, int height, const std::vector<uint8_t>& bgr) {
  if (!WritePrivateFileBytes(file, EncodeBitmap24(width, height, bgr)))
    throw std::runtime_error("Cannot create file \"" + WideToAnsi(file) + "\"");
}

const char16_t kRemoveScroll[] =
    u"var oldoverflow;\r\nvar capturehtml = document.getElementsByTagName(\"html\")[0];\r\n"
    u"oldoverflow = capturehtml.style.overflow;\r\ncapturehtml.style.overflow = \"hidden\";\r\n"
    u"function scrollrestore() { capturehtml.style.overflow = oldoverflow; }";

// The capture size dialog: false when cancelled or when the page went.
bool AskCaptureSize(Tfrmwb* page, int64_t* width, int64_t* height) {
  TPluginTestForm* form = page->Form();
  Tfrmcapture dialog(form, form->Handle());
  dialog.WidthSpin->Caption = AsciiToWide(std::to_string(*width));
  dialog.HeightSpin->Caption = AsciiToWide(std::to_string(*height));
  std::weak_ptr<void> life = form->LifeToken();
  if (ShowModalDialog(form, &dialog) != IDOK) return false;
  // The tab was closed while the dialog was open: the page went with it.
  if (life.expired()) return false;
  *width = Tfrmcapture::SpinValue(dialog.WidthSpin);
  *height = Tfrmcapture::SpinValue(dialog.HeightSpin);
  return true;
}

}  // namespace

uint64_t BitmapImageBytes(uint64_t width, uint64_t height) { return ((width * 3 + 3) & ~uint64_t{3}) * height; }

std::string EncodeBitmap24(int width, int height, const std::vector<uint8_t>& bgr) {
  // A negative size, a buffer shorter than the rows it stands for (read far
  // past it) or a file beyond the 32-bit sizes of its headers (written with
  // cut sizes) is refused, as a capture that cannot be made.
  if (width < 0 || height < 0) throw std::length_error("Can not capture this page.");
  uint64_t image = BitmapImageBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  if (bgr.size() < uint64_t{3} * static_cast<uint64_t>(width) * static_cast<uint64_t>(height) || 54 + image > UINT32_MAX)
    throw std::length_error("Can not capture this page.");
  size_t row = static_cast<size_t>((static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3});
  std::string out;
  out.reserve(static_cast<size_t>(54 + image));
  out += "BM";
  Put32(out, static_cast<uint32_t>(54 + image));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));  // positive: rows bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // no compression
  Put32(out, static_cast<uint32_t>(image));
  Put32(out, 2835);  // 72 dots per inch
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  size_t line = static_cast<size_t>(width) * 3;
  for (int y = height - 1; y >= 0; --y) {
    size_t at = static_cast<size_t>(y) * line;
    out.append(reinterpret_cast<const char*>(bgr.data()) + at, line);
    out.append(row - line, '\0');
  }
  return out;
}

std::u16string FormatThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return AsciiToWide(out);
}

std::u16string CaptureSizeLabel(std::u16string_view size_word, int64_t width, int64_t height) {
  // Both spins go up to ten million: the product needs 64 bits.
  uint64_t pixels = static_cast<uint64_t>(std::max<int64_t>(0, width)) * static_cast<uint64_t>(std::max<int64_t>(0, height));
  return std::u16string(size_word) + u": " + FormatThousands(pixels);
}

std::u16string CaptureFileName() {
  std::u16string folder = GetSpecialFolderPath(CSIDL_APPDATA) + u"Kestrel\\Extension\\corvessa\\shot\\";
  ForceDirectoriesW(folder);
  return folder + u"capture.bmp";
}

bool CaptureVisiblePart(Tfrmwb* page, std::u16string_view file) {
  WebBrowser& wb = page->wb1();
  bool remove_scroll = page->Settings()->c_iecapture_removescroll;
  if (remove_scroll) {
    ExecPageScript(page, kRemoveScroll, &wb);
    ExecScriptInFrames(page, kRemoveScroll, &wb);
  }
  bool written = false;
  if (wb.Document()) {
    try {
      RECT r{};
      GetWindowRect(wb.Window(), &r);
      int width = r.right - r.left, height = r.bottom - r.top;
      std::vector<uint8_t> bgr;
      // A control of no width or height (a minimised window) would give a 0 x 0
      // bitmap, a file the image programs refuse as invalid: that capture fails
      // like one without a view to draw.
      if (width <= 0 || height <= 0 || BitmapImageBytes(width, height) > kMaxCaptureBytes ||
          FAILED(DrawDocument(wb, width, height, &bgr))) {
        ErrorBox(page, u"Can not capture this page.");
      } else {
        SaveBitmap(file, width, height, bgr);
        written = true;
      }
    } catch (const std::exception& e) {
      ErrorBox(page, AnsiToWide(e.what()));
    }
  }
  if (remove_scroll) {
    ExecPageScript(page, u"scrollrestore();", &wb);
    ExecScriptInFrames(page, u"scrollrestore();", &wb);
  }
  return written;
}

bool CaptureEntirePage(Tfrmwb* page, std::u16string_view file) {
  WebBrowser& wb = page->wb1();
  HtmlDocument* doc = wb.Document();
  if (!doc) {
    ErrorBox(page, u"Capture is not supported at this webpage.");
    return false;
  }
  int w = 0, h = 0;
  if (doc->IsFrameset()) {
    MaxFrameScrollSize(&wb, &w, &h, 0);
  } else {
    w = doc->scroll_width;
    h = doc->scroll_height;
  }
  if (w <= 0 || h <= 0) {
    ErrorBox(page, u"Capture is not supported at this webpage.");
    return false;
  }
  int64_t width = int64_t{w} + 100, height = int64_t{h} + 80;
  if (!AskCaptureSize(page, &width, &height)) return false;
  if (doc->IsFrameset())
    ScrollFramesToTop(&wb, 0);
  else
    doc->scroll_y = 0;
  HWND view = GetParent(wb.ServerWindow());
  RECT before{};
  GetWindowRect(view, &before);
  bool written = false;
  try {
    // Sizes multiply in 64 bits; a bitmap beyond the cap is refused before
    // anything is allocated.
    if (BitmapImageBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height)) > kMaxCaptureBytes) {
      ErrorBox(page, u"Resources are running out of memory. Full page size is too big.");
    } else {
      int iw = static_cast<int>(width), ih = static_cast<int>(height);
      MoveWindow(view, before.left, before.top, iw, ih, TRUE);
      std::vector<uint8_t> bgr;
      SetCursor(kHourglassCursor);
      if (FAILED(DrawDocument(wb, iw, ih, &bgr))) {
        ErrorBox(page, u"Can not capture this page.");
      } else {
        // The view window's border and scroll bars are painted over.
        auto band = [&](int left, int top, int right, int bottom) {
          for (int y = std::max(0, top); y < std::min(ih, bottom); ++y)
            for (int x = std::max(0, left); x < std::min(iw, right); ++x)
              for (int k = 0; k < 3; ++k) bgr[(static_cast<size_t>(y) * iw + x) * 3 + k] = 255;
        };
        int cy = GetSystemMetrics(SM_CYEDGE), cx = GetSystemMetrics(SM_CXEDGE);
        band(0, 0, iw, cy);
        band(0, 0, cx, ih);
        band(0, ih - cy - cy - GetSystemMetrics(SM_CYHSCROLL), iw, ih);
        band(iw - cx - cx - GetSystemMetrics(SM_CXVSCROLL), 0, iw, ih);
        if (!file.empty()) SaveBitmap(file, iw, ih, bgr);
        written = true;
      }
    }
  } catch (const std::bad_alloc&) {
    ErrorBox(page, u"Resources are running out of memory. Full page size is too big.");
  } catch (const std::exception& e) {
    ErrorBox(page, AnsiToWide(e.what()));
  }
  MoveWindow(view, before.left, before.top, before.right - before.left, before.bottom - before.top, TRUE);
  SetCursor(0);
  return written;
}

void CapturePage(Tfrmwb* page, int mode) {
  try {
    std::u16string program = page->Settings()->c_iecapture_program;
    if (program.empty() || !FileExistsW(program)) program = GetSystemFolder() + u"mspaint.exe";
    if (!FileExistsW(program)) {
      ShowMessageBox(page->Handle(),
                     u"The program that view or modify the captured image does not specify.\r\nYou can set in "
                     u"the options.",
                     u"Error", MB_OK | MB_ICONERROR);
      return;
    }
    if (mode != 0 && mode != 1) return;
    std::u16string file = CaptureFileName();
    bool written = mode == 0 ? CaptureEntirePage(page, file) : mode == 1 ? CaptureVisiblePart(page, file) : false;
    if (!written) return;
    if (!ShellExecuteExW(u"open", program, u"\"" + file + u"\"", SW_SHOW, nullptr))
      ShowMessageBox(page->Handle(), ShellExecuteErrorText(static_cast<int>(GetLastError())), u"information",
                     MB_OK);
  } catch (...) {
  }
}

}  // namespace cv
