// Test fake: a drawing surface that records every call as a line of text.
// Copies made by clone share the recording and the current colour, as a real
// surface must share its target with the clones painting code makes.
#ifndef KERNEL_COMMON_SRC_GRAPHICS_TESTING_RECORDING_GRAPHICS_H_
#define KERNEL_COMMON_SRC_GRAPHICS_TESTING_RECORDING_GRAPHICS_H_

#include <string>
#include <vector>

#include "Kernel/common/src/Graphics/bitmapobj.h"

namespace egr_test {

// Plain results that the surfaces write through a pointer and a test reads back. Because it lives
// apart from them, the call order and counts remain readable after the surfaces are destroyed.
struct Recording {
  std::vector<std::string> calls;
  // The last setColor arguments, stored without clamping; setBackground leaves them alone.
  int32 red = 0, green = 0, blue = 0;
  // Counts clones too: one surface and one clone, both destroyed, add 2.
  int destroyed = 0;
};

class RecordingGraphics : public egr_Graphics {
 public:
  explicit RecordingGraphics(Recording* recordingA) : recording_(recordingA) {}
  ~RecordingGraphics() override { ++recording_->destroyed; }

  // The registry refuses the abstract class, so the fake clones itself.
  ebs_ObjectPtr clone() const override {
    ebs_ObjectPtr copy;
    // The new surface gets the same pointer, so its calls land in the same list in call order;
    // cloning itself adds no line.
    copy.adopt(new RecordingGraphics(recording_));
    return copy;
  }

  int32 width() const override { return 640; }
  int32 height() const override { return 480; }
  void setColor(int32 r, int32 g, int32 b) override {
    recording_->red = r, recording_->green = g, recording_->blue = b;
    log("setColor", {r, g, b});
  }
  void setBackground(int32 r, int32 g, int32 b) override { log("setBackground", {r, g, b}); }
  void drawLine(int32 x1, int32 y1, int32 x2, int32 y2) const override { log("drawLine", {x1, y1, x2, y2}); }
  void drawRect(int32 x, int32 y, int32 w, int32 h) const override { log("drawRect", {x, y, w, h}); }
  void fillRect(int32 x, int32 y, int32 w, int32 h) const override { log("fillRect", {x, y, w, h}); }
  void drawOval(int32 x, int32 y, int32 w, int32 h) const override { log("drawOval", {x, y, w, h}); }
  void fillOval(int32 x, int32 y, int32 w, int32 h) const override { log("fillOval", {x, y, w, h}); }
  void drawCircle(int32 x, int32 y, int32 r) const override { log("drawCircle", {x, y, r}); }
  void drawMark(int32 x, int32 y, int32 s) const override { log("drawMark", {x, y, s}); }
  // The text goes last and unquoted, so any blanks in it are kept as they are; it must not be
  // null.
  void drawText(int32 x, int32 y, const char* t) const override {
    recording_->calls.push_back("drawText " + std::to_string(x) + " " + std::to_string(y) + " " + t);
  }
  void clear() const override { log("clear", {}); }
  // Of the bitmap only the size is recorded, between the two rectangles: "drawBitmap 5 6 20 10 4x2
  // 0 0 4 2".
  void drawBitmap(int32 x, int32 y, int32 w, int32 h, const egr_Bitmap& b, int32 sx, int32 sy, int32 sw,
                  int32 sh) const override {
    recording_->calls.push_back("drawBitmap " + std::to_string(x) + " " + std::to_string(y) + " " +
                                std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(b.width) + "x" +
                                std::to_string(b.height) + " " + std::to_string(sx) + " " + std::to_string(sy) + " " +
                                std::to_string(sw) + " " + std::to_string(sh));
  }
  void update() override { log("update", {}); }

 private:
  // Const drawing methods can append because only the pointer is const here, not the Recording.
  // Arguments 1, 2, 3 give "drawCircle 1 2 3"; an empty list gives the bare name.
  void log(const char* nameA, std::vector<int32> argsA) const {
    std::string line = nameA;
    for (int32 a : argsA) line += " " + std::to_string(a);
    recording_->calls.push_back(line);
  }

  // Not owned: it must be non-null and outlive every surface and clone, since the destructor still
  // writes to it.
  Recording* recording_;
};

}  // namespace egr_test

#endif  // KERNEL_COMMON_SRC_GRAPHICS_TESTING_RECORDING_GRAPHICS_H_
