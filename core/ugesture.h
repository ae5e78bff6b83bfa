// Mouse gestures: with the right button held the pointer's path becomes a
// sequence of the four directions; on release the command bound to the
// sequence runs. Tgesture tracks (fed by the tab form's mouse hook), draws
// the trail over a still of the control and, while the sequence matches a
// definition, shows a preview of its arrows and command caption
// (Tfrmpreview). The unit also holds the catalogue of the command names that
// gestures and user shortcuts are bound to. Main thread only.
//
// Nothing is painted here (the layer keeps draw lists): the trail is kept as
// its still's size, its pen and the lines drawn on it, and the preview's
// bitmap as the operations it holds, copied to its window by PaintImage.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/draw.h"
#include "platform/win/forms.h"
#include "platform/win/wintypes.h"

namespace cv {

// Direction codes.
constexpr int32_t kGestureLeft = 0, kGestureRight = 1, kGestureUp = 2, kGestureDown = 3;

struct Tgesturerec {
  std::u16string directions;  // as written ("DR")
  std::u16string command;
  std::u16string value;
  std::vector<int32_t> codes;
};

// The 64 command names, index 0 ("conf_none") meaning none.
constexpr size_t kGestureCommandCount = 64;
const char16_t* const* GestureCommands();
// The index of a command name, -1 for none of the catalogue.
int GestureCommandIndex(std::u16string_view name);

// The direction codes of a direction text: L 0, R 1, U 2, D 3 (any case);
// any other character repeats the code last given, starting from *last.
std::vector<int32_t> DirectionCodes(std::u16string_view text, int32_t* last);
// Records from a definitions text ("DR:msg_closecurrenttab" lines) and a
// values text ("DR:http://..." lines): a line without ":" is skipped.
std::vector<Tgesturerec> ParseGestureDefinitions(std::u16string_view definitions, std::u16string_view values);

// The preview window: a borderless tool window on the desktop that shows a
// light yellow picture of the arrows and the command text.
class Tfrmpreview {
 public:
  Tfrmpreview();
  ~Tfrmpreview();
  win::TForm& Form() { return *form_; }
  win::HWND Handle();
  // Lays the picture out (only while the work area is at least as wide as
  // the window) and gives the window its size.
  void Render(std::u16string_view text, std::u16string_view directions, int32_t font_size, int32_t margin);
  // The picture onto the window's draw list.
  void PaintImage();
  int BitmapWidth = 0, BitmapHeight = 0;
  std::vector<win::TDrawOp> Bitmap;  // the picture's operations
  int32_t FontSize = 0;
  static constexpr int kArrowSize = 22;
  static constexpr win::COLORREF kBackground = 0x00E1FFFF;  // red 255, green 255, blue 225

 private:
  std::unique_ptr<win::TForm> form_;
};

class Tgesture {
 public:
  Tgesture();
  ~Tgesture();
  Tgesture(const Tgesture&) = delete;
  Tgesture& operator=(const Tgesture&) = delete;

  void LoadDefinitions();
  // Right button down over control (a page when is_page): true when the
  // gesture starts (the cursor is inside the control's window).
  bool Begin(win::HWND control, bool is_page);
  // Mouse move: true while a gesture is active.
  bool Track();
  // Right button up: true when a gesture was drawn.
  bool Finish();
  // A left button event during a gesture.
  void Cancel();
  const Tgesturerec* Match() const;
  void ShowPreviewTick();

  bool TrailShown = false;
  int32_t StartX = 0, StartY = 0, LastX = 0, LastY = 0;
  std::vector<int32_t> Directions;
  std::function<void()> OnGestureEnd;
  win::HWND Control = 0;
  bool ControlIsPage = false;
  std::function<void(Tgesture* sender, const Tgesturerec& record)> OnGesture;
  std::function<void(Tgesture* sender, const std::vector<int32_t>& directions, const Tgesturerec* match,
                     int highest)>
      OnDirection;
  std::unique_ptr<Tfrmpreview> Preview;  // made on first need
  bool PreviewTimerEnabled = false;
  bool ShowPreview = false;
  int32_t PreviewFontSize = 13, PreviewInterval = 250;
  // The host's caption of a command (the tab form's CommandCaption).
  std::function<std::u16string(std::u16string_view command)> Host;
  // The panel laid over the control while the trail shows (the tab form's
  // gesturepanel); its still is TrailImage.
  win::HWND TrailPanel = 0;
  struct TTrailImage {
    int Width = 0, Height = 0;
    // The control's screen content when the trail started: what it and its
    // visible child windows had painted, in the control's coordinates.
    std::vector<win::TDrawOp> Background;
    int32_t PenWidth = 0;
    win::COLORREF PenColor = 0;
    std::vector<win::RECT> Lines;  // from (left, top) to (right, bottom)
  } TrailImage;
  bool Active = false, Cancelled = false;
  std::vector<Tgesturerec> Records;
  std::u16string Definitions, Values;
  int32_t StrokeWidth = 4;
  win::COLORREF StrokeColor = 0x000000FF;  // clRed
  int32_t Threshold = 10;
  win::POINT StartScreen{};

 private:
  void Reset();
  win::POINT CursorInControl() const;
};

}  // namespace cv
