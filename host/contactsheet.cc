#include "host/contactsheet.h"

#include <algorithm>

#include "host/pngfile.h"
#include "yuv/scale.h"

namespace host {
namespace {

constexpr int kGap = 4;
constexpr Rgba kBackground = {32, 32, 32, 255};

}  // namespace

HostFrame ContactSheet::Cell(const HostFrame& frame) const {
  HostFrame cell;
  cell.width = cell_width_;
  cell.height = cell_height_;
  cell.pixels.assign(static_cast<size_t>(cell_width_) * cell_height_, kBackground);
  if (frame.width < 1 || frame.height < 1 || frame.pixels.empty()) return cell;
  // Scaling works on any 4-byte pixel order; the channels stay in place.
  (void)yuv::ARGBScale(reinterpret_cast<const uint8_t*>(frame.pixels.data()), frame.width * 4,
                       frame.width, frame.height, reinterpret_cast<uint8_t*>(cell.pixels.data()),
                       cell_width_ * 4, cell_width_, cell_height_, yuv::kFilterBox);
  for (Rgba& p : cell.pixels) p.a = 255;
  return cell;
}

void ContactSheet::Add(const HostFrame& in, const HostFrame& out) {
  rows_.push_back(Cell(in));
  rows_.push_back(Cell(out));
}

HostFrame ContactSheet::Compose() const {
  HostFrame sheet;
  const int pairs = static_cast<int>(rows_.size() / 2);
  sheet.width = 2 * cell_width_ + 3 * kGap;
  sheet.height = std::max(1, pairs * (cell_height_ + kGap) + kGap);
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, kBackground);
  for (int r = 0; r < pairs; ++r) {
    for (int side = 0; side < 2; ++side) {
      const HostFrame& cell = rows_[static_cast<size_t>(2 * r + side)];
      const int x0 = kGap + side * (cell_width_ + kGap);
      const int y0 = kGap + r * (cell_height_ + kGap);
      for (int y = 0; y < cell_height_; ++y) {
        std::copy_n(cell.pixels.begin() + static_cast<size_t>(y) * cell_width_, cell_width_,
                    sheet.pixels.begin() + static_cast<size_t>(y0 + y) * sheet.width + x0);
      }
    }
  }
  return sheet;
}

bool ContactSheet::Write(const std::string& path, std::string* error) const {
  return WritePngFile(path, Compose(), error);
}

}  // namespace host
