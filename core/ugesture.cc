#include "core/ugesture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "core/ufunction2.h"
#include "platform/win/text.h"
#include "platform/win/window.h"

using namespace win;

namespace cv {

namespace {

const char16_t* const kCommands[kGestureCommandCount] = {
    u"conf_none", u"msg_back", u"msg_forward", u"msg_newtabopen", u"msg_open_current",
    u"msg_closecurrenttab", u"msg_movenexttab", u"msg_refresh", u"msg_stop", u"msg_blank",
    u"msg_pageup", u"msg_pagedown", u"msg_gotop", u"msg_gobottom", u"msg_parentdir",
    u"msg_showtoolbar", u"msg_showstatusbar", u"msg_reopencurrenturl", u"msg_showuseragent",
    u"msg_printsetup", u"msg_printpreview", u"msg_pagesetup", u"msg_bookmarkinkestrel",
    u"msg_addtoautourl", u"msg_grabvisiblepart", u"msg_grabentirepage", u"msg_createappshortcut",
    u"menu_allowclick", u"menu_allowclick_b_start", u"msg_filllogin", u"msg_addlogin",
    u"msg_autorefresh", u"msg_showaddressbar", u"msg_zoomin", u"msg_zoomout", u"msg_open",
    u"msg_saveas", u"msg_viewsource", u"msg_workoffline", u"msg_properties",
    u"msg_deleteprogramdata", u"msg_exportprogramdata", u"msg_importprogramdata",
    u"msg_reopenlasttabs", u"msg_savetabs", u"msg_loadtabs", u"msg_clearclosedtab",
    u"msg_openurlkestrelnewtab", u"msg_openurlkestrelnewwindow", u"msg_opennewcorvessa",
    u"msg_opennewcorvessawindow", u"msg_openurlnewie", u"msg_openurlopenedie", u"msg_openexternal_1",
    u"msg_openexternal_2", u"msg_quitprocess", u"msg_quitprocessreload", u"msg_openstandalone_1",
    u"msg_openstandalone_2", u"msg_ieoption", u"msg_openkestreloption", u"msg_option",
    u"msg_closekestreltab", u"msg_close",
};

constexpr uintptr_t kPreviewTimer = 1;

// What the control shows on screen: its own painting and that of its visible
// child windows, in the control's client coordinates. (Nothing reaches a real
// screen here; a window's painting is its draw list.)
void CopyScreen(HWND control, std::vector<TDrawOp>* out) {
  auto add = [&](HWND window) {
    POINT origin{0, 0};
    for (HWND w = window; w && w != control; w = GetParent(w)) {
      RECT r{};
      GetWindowRect(w, &r);  // child rectangles are relative to the parent
      origin.x += r.left;
      origin.y += r.top;
    }
    for (TDrawOp op : DrawList(window)) {
      op.x += origin.x;
      op.y += origin.y;
      op.rect = RECT{op.rect.left + origin.x, op.rect.top + origin.y, op.rect.right + origin.x,
                     op.rect.bottom + origin.y};
      out->push_back(op);
    }
  };
  add(control);
  EnumChildWindows(control, [&](HWND child) {
    if (IsWindowVisible(child)) add(child);
    return true;
  });
}

}  // namespace

const char16_t* const* GestureCommands() { return kCommands; }

int GestureCommandIndex(std::u16string_view name) {
  for (size_t i = 0; i < kGestureCommandCount; ++i)
    if (name == kCommands[i]) return static_cast<int>(i);
  return -1;
}

std::vector<int32_t> DirectionCodes(std::u16string_view text, int32_t* last) {
  std::vector<int32_t> codes;
  codes.reserve(text.size());
  for (char16_t c : WideUpper(text)) {
    switch (c) {
      case u'L': *last = kGestureLeft; break;
      case u'R': *last = kGestureRight; break;
      case u'U': *last = kGestureUp; break;
      case u'D': *last = kGestureDown; break;
      default: break;
    }
    codes.push_back(*last);
  }
  return codes;
}

std::vector<Tgesturerec> ParseGestureDefinitions(std::u16string_view definitions, std::u16string_view values) {
  std::vector<Tgesturerec> out;
  std::vector<std::u16string> value_lines = SplitLines(std::u16string(values));
  // The value of a direction text is that of the first value line starting
  // with it and ":", that is, the first line whose text before its first ":"
  // is the direction text (which holds no ":"): looked up by that text, since
  // trying every value line for every definition took minutes for stored
  // texts of some hundred thousand lines.
  std::unordered_map<std::u16string, size_t> first_value;
  for (size_t i = 0; i < value_lines.size(); ++i) {
    size_t colon = value_lines[i].find(u':');
    if (colon != std::u16string::npos) first_value.try_emplace(WideLower(value_lines[i].substr(0, colon)), i);
  }
  int32_t last = kGestureLeft;
  for (const std::u16string& line : SplitLines(std::u16string(definitions))) {
    size_t colon = line.find(u':');
    if (colon == std::u16string::npos) continue;
    Tgesturerec rec;
    rec.directions = line.substr(0, colon);
    rec.command = line.substr(colon + 1);
    auto value = first_value.find(WideLower(rec.directions));
    if (value != first_value.end()) {
      const std::u16string& v = value_lines[value->second];
      rec.value = v.substr(v.find(u':') + 1);
    }
    rec.codes = DirectionCodes(rec.directions, &last);
    out.push_back(std::move(rec));
  }
  return out;
}

// ---- preview -------------------------------------------------------------------------------

Tfrmpreview::Tfrmpreview() : form_(std::make_unique<TForm>(u"frmpreview")) {
  form_->Caption = u"frmpreview";
  form_->Visible = false;
}

Tfrmpreview::~Tfrmpreview() = default;

HWND Tfrmpreview::Handle() {
  bool fresh = !form_->HandleAllocated();
  HWND h = form_->Handle();
  if (fresh && h) {
    SetWindowLongW(h, GWL_EXSTYLE, static_cast<LONG>(GetWindowLongW(h, GWL_EXSTYLE) | WS_EX_TOOLWINDOW));
    SetWindowLongW(h, GWL_STYLE,
                   static_cast<LONG>(GetWindowLongW(h, GWL_STYLE) & ~(WS_BORDER | WS_DLGFRAME | WS_CHILD)));
    WNDPROC inner = GetWindowProc(h);
    SetWindowProc(h, [inner](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
      if (m == WM_ERASEBKGND) return 1;
      if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) ShowWindow(w, SW_HIDE);
      return inner ? CallWindowProcW(inner, w, m, wp, lp) : DefWindowProcW(w, m, wp, lp);
    });
  }
  return h;
}

void Tfrmpreview::Render(std::u16string_view text, std::u16string_view directions, int32_t font_size,
                         int32_t margin) {
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT own{};
  GetWindowRect(Handle(), &own);
  if (work.right - work.left < own.right - own.left) return;
  FontSize = font_size;
  // Sizes and places are summed in 64 bits: a direction text of some
  // hundred million letters (a definitions value of that size), or a margin
  // near an int's end, would overflow the bitmap's int width and the arrows'
  // places; only such a layout is held within an int, its size at 0 and the
  // int maximum.
  int64_t wide_margin = margin;
  int64_t width, height;
  if (!directions.empty()) {
    wide_margin += margin / 2;
    width = int64_t{kArrowSize} * static_cast<int64_t>(directions.size()) + 2 * wide_margin;
    height = 2 * wide_margin + kArrowSize;
  } else {
    width = height = 2 * wide_margin;
  }
  SIZE extent = TextExtent(text);
  if (!text.empty()) {
    width += extent.cx;
    height = std::max<int64_t>(height, 2 * wide_margin + extent.cy);
  }
  auto place = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  BitmapWidth = static_cast<int>(std::clamp<int64_t>(width, 0, INT32_MAX));
  BitmapHeight = static_cast<int>(std::clamp<int64_t>(height, 0, INT32_MAX));
  Bitmap.clear();
  TDrawOp fill;
  fill.kind = TDrawOp::kFill;
  fill.rect = RECT{0, 0, BitmapWidth, BitmapHeight};
  fill.color = kBackground;
  Bitmap.push_back(fill);
  for (RECT edge : {RECT{0, 0, BitmapWidth, 1}, RECT{0, BitmapHeight - 1, BitmapWidth, BitmapHeight},
                    RECT{0, 0, 1, BitmapHeight}, RECT{BitmapWidth - 1, 0, BitmapWidth, BitmapHeight}}) {
    TDrawOp frame;
    frame.kind = TDrawOp::kFill;
    frame.rect = edge;
    frame.color = 0;
    Bitmap.push_back(frame);
  }
  int32_t last = kGestureLeft;
  int64_t x = wide_margin;
  for (int32_t code : DirectionCodes(directions, &last)) {
    TDrawOp arrow;
    arrow.kind = TDrawOp::kImage;
    arrow.x = place(x);
    arrow.y = (BitmapHeight - kArrowSize) / 2;
    arrow.image = code;
    Bitmap.push_back(arrow);
    x += kArrowSize;
  }
  if (!text.empty()) {
    TDrawOp t;
    t.kind = TDrawOp::kText;
    t.x = place(x);
    t.y = (BitmapHeight - extent.cy) / 2;
    t.text = std::u16string(text);
    t.color = 0;
    Bitmap.push_back(t);
  }
  RECT r{};
  GetWindowRect(Handle(), &r);
  MoveWindow(Handle(), r.left, r.top, BitmapWidth, BitmapHeight, FALSE);
}

void Tfrmpreview::PaintImage() {
  HWND h = Handle();
  ClearDrawList(h);
  TCanvas canvas(h);
  for (const TDrawOp& op : Bitmap) {
    switch (op.kind) {
      case TDrawOp::kFill:
        canvas.BrushColor = op.color;
        canvas.FillRect(op.rect);
        break;
      case TDrawOp::kImage: canvas.Draw(op.x, op.y, op.image); break;
      case TDrawOp::kText:
        canvas.FontColor = op.color;
        canvas.TextOut(op.x, op.y, op.text);
        break;
    }
  }
}

// ---- tracker -------------------------------------------------------------------------------

Tgesture::Tgesture() = default;

Tgesture::~Tgesture() {
  Records.clear();
  if (Preview) Preview->Form().StopTimer(kPreviewTimer);
}

void Tgesture::LoadDefinitions() { Records = ParseGestureDefinitions(Definitions, Values); }

POINT Tgesture::CursorInControl() const {
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(Control, &p);
  return p;
}

bool Tgesture::Begin(HWND control, bool is_page) {
  if (Records.empty()) LoadDefinitions();
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT r{};
  if (!GetWindowRect(control, &r)) return false;
  if (cursor.x < r.left || cursor.x >= r.right || cursor.y < r.top || cursor.y >= r.bottom) return false;
  Active = true;
  Cancelled = false;
  Reset();
  StartScreen = cursor;
  Control = control;
  ControlIsPage = is_page;
  POINT p = CursorInControl();
  LastX = StartX = p.x;
  LastY = StartY = p.y;
  return true;
}

bool Tgesture::Track() {
  if (!Active) return false;
  POINT p = CursorInControl();
  // 64-bit: a cursor far off the control must not overflow the distance.
  int64_t dx = int64_t{p.x} - LastX, dy = int64_t{p.y} - LastY;
  if (dx * dx + dy * dy <= 64) return true;
  if (std::llabs(dx) < Threshold && std::llabs(dy) < Threshold) return true;
  SetCursor(0);
  if (!TrailShown) {
    TrailShown = true;
    // Whoever holds the mouse capture lets go of it.
    if (HWND holder = GetCapture()) SendMessageW(holder, WM_CANCELMODE, 0, 0);
    // A page is copied whole, another control by its client area.
    RECT r{};
    if (ControlIsPage) {
      GetWindowRect(Control, &r);
    } else {
      GetClientRect(Control, &r);
    }
    TrailImage = TTrailImage{};
    TrailImage.Width = r.right - r.left;
    TrailImage.Height = r.bottom - r.top;
    CopyScreen(Control, &TrailImage.Background);
    if (TrailPanel) {
      RECT bounds{};
      GetWindowRect(Control, &bounds);
      POINT origin{bounds.left, bounds.top};
      HWND panel_parent = GetParent(TrailPanel);
      if (panel_parent) ScreenToClient(panel_parent, &origin);
      MoveWindow(TrailPanel, origin.x, origin.y, TrailImage.Width, TrailImage.Height, FALSE);
      SetWindowPos(TrailPanel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
      ShowWindow(TrailPanel, SW_SHOW);
    }
    if (ControlIsPage && ShowPreview) {
      if (!Preview) Preview = std::make_unique<Tfrmpreview>();
      TForm::TTimer& timer = Preview->Form().Timer(kPreviewTimer);
      timer.Interval = static_cast<UINT>(PreviewInterval);
      timer.OnTimer = [this] { ShowPreviewTick(); };
      Preview->Handle();
      // A timer of interval 0 is enabled but never fires.
      if (timer.Interval != 0)
        Preview->Form().StartTimer(kPreviewTimer);
      else
        timer.Enabled = true;
      PreviewTimerEnabled = true;
    }
    TrailImage.PenWidth = StrokeWidth;
    TrailImage.PenColor = StrokeColor;
  }
  TrailImage.Lines.push_back(RECT{LastX, LastY, p.x, p.y});
  int32_t code;
  if (std::llabs(dx) > std::llabs(dy))
    code = LastX > p.x ? kGestureLeft : kGestureRight;
  else
    code = LastY > p.y ? kGestureUp : kGestureDown;
  if (Directions.empty() || Directions.back() != code) {
    Directions.push_back(code);
    if (OnDirection) OnDirection(this, Directions, Match(), static_cast<int>(Directions.size()) - 1);
  }
  LastX = p.x;
  LastY = p.y;
  return true;
}

bool Tgesture::Finish() {
  if (!Active) return false;
  Active = false;
  if (Directions.empty()) return false;
  const Tgesturerec* found = Match();
  // The record outlives the reset: a handler may reload the definitions.
  std::optional<Tgesturerec> record;
  if (found) record = *found;
  Reset();
  if (record && !record->directions.empty() && OnGesture) OnGesture(this, *record);
  return true;
}

void Tgesture::Cancel() {
  Active = false;
  Reset();
}

void Tgesture::Reset() {
  if (Preview) {
    Preview->Form().StopTimer(kPreviewTimer);
    PreviewTimerEnabled = false;
    if (Preview->Form().HandleAllocated()) ShowWindow(Preview->Handle(), SW_HIDE);
  }
  if (OnGestureEnd) OnGestureEnd();
  TrailShown = false;
  Directions.clear();
}

const Tgesturerec* Tgesture::Match() const {
  for (const Tgesturerec& r : Records)
    if (r.codes == Directions) return &r;
  return nullptr;
}

void Tgesture::ShowPreviewTick() {
  try {
    if (!Preview) return;
    const Tgesturerec* record = Match();
    HWND window = Preview->Handle();
    if (!record || record->directions.empty()) {
      ShowWindow(window, SW_HIDE);
      return;
    }
    std::u16string caption = Host ? Host(record->command) : record->command;
    Preview->Render(u" => " + caption, record->directions, PreviewFontSize, 4);
    RECT control{}, own{};
    GetWindowRect(Control, &control);
    GetWindowRect(window, &own);
    int w = own.right - own.left, h = own.bottom - own.top;
    // Summed in 64 bits: a control near an int's end, narrower than the
    // preview, overflowed the centred place. The preview stays whole within
    // an int, as near the centre as that allows.
    auto centred = [](int64_t start, int64_t size, int64_t own_size) {
      int64_t at = start + (size - own_size) / 2;
      return static_cast<int>(std::clamp<int64_t>(at, INT32_MIN, std::max<int64_t>(INT32_MIN, INT32_MAX - own_size)));
    };
    MoveWindow(window, centred(control.left, int64_t{control.right} - control.left, w),
               centred(control.top, int64_t{control.bottom} - control.top, h), w, h, TRUE);
    if (!IsWindowVisible(window)) {
      SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    Preview->PaintImage();
  } catch (...) {
  }
}

}  // namespace cv
