#include "host/contactsheet.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/pngfile.h"
#include "yuv/scale.h"

namespace host {
namespace {

constexpr int kGap = 4;       // around the sheet, between a pair's cells, between rows
constexpr int kPairGap = 12;  // between pairs side by side
constexpr Rgba kBackground = {32, 32, 32, 255};

int PairWidth(int cell_width) { return 2 * cell_width + kGap; }

}  // namespace

ContactSheet::ContactSheet(int cell_width, int cell_height) {
  cell_width = std::max(1, cell_width);
  cell_height = std::max(1, cell_height);
  // One pair must fit the sheet: larger cells shrink, keeping their shape.
  const double fit = std::min({1.0, (kMaxSheetSide - 3.0 * kGap) / (2.0 * cell_width),
                               (kMaxSheetSide - 2.0 * kGap) / cell_height});
  cell_width_ = std::max(1, static_cast<int>(cell_width * fit));
  cell_height_ = std::max(1, static_cast<int>(cell_height * fit));
  max_columns_ = std::max(1, (kMaxSheetSide - 2 * kGap + kPairGap) / (PairWidth(cell_width_) + kPairGap));
  max_rows_ = std::max(1, (kMaxSheetSide - kGap) / (cell_height_ + kGap));
  capacity_ = max_columns_ * max_rows_;
}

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
  if (offered_++ % stride_ != 0) return;
  cells_.push_back(Cell(in));
  cells_.push_back(Cell(out));
  if (pairs() <= capacity_) return;
  // Full: every second pair kept goes and later ones are taken at twice the
  // stride, so the pairs kept stay evenly spread.
  size_t kept = 1;  // the first pair stays where it is
  for (size_t pair = 2; 2 * pair < cells_.size(); pair += 2, ++kept) {
    cells_[2 * kept] = std::move(cells_[2 * pair]);
    cells_[2 * kept + 1] = std::move(cells_[2 * pair + 1]);
  }
  cells_.resize(2 * kept);
  stride_ *= 2;
}

HostFrame ContactSheet::Compose() const {
  const int n = pairs();
  // About as wide as high, within the sheet's side.
  int columns = 1;
  if (n > 0) {
    const double ratio = static_cast<double>(cell_height_ + kGap) / (PairWidth(cell_width_) + kPairGap);
    columns = std::clamp(static_cast<int>(std::lround(std::sqrt(n * ratio))), 1, std::min(n, max_columns_));
    while ((n + columns - 1) / columns > max_rows_ && columns < max_columns_) ++columns;
  }
  const int rows = (n + columns - 1) / columns;
  HostFrame sheet;
  sheet.width = 2 * kGap + columns * PairWidth(cell_width_) + (columns - 1) * kPairGap;
  sheet.height = kGap + rows * (cell_height_ + kGap);
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, kBackground);
  for (int k = 0; k < n; ++k) {
    const int pair_x = kGap + (k % columns) * (PairWidth(cell_width_) + kPairGap);
    const int y0 = kGap + (k / columns) * (cell_height_ + kGap);
    for (int side = 0; side < 2; ++side) {
      const HostFrame& cell = cells_[static_cast<size_t>(2 * k + side)];
      const int x0 = pair_x + side * (cell_width_ + kGap);
      for (int y = 0; y < cell_height_; ++y) {
        std::copy_n(cell.pixels.begin() + static_cast<size_t>(y) * cell_width_, cell_width_,
                    sheet.pixels.begin() + static_cast<size_t>(y0 + y) * sheet.width + x0);
      }
    }
  }
  return sheet;
}

bool ContactSheet::Write(OutputFile* output, std::string* error) const {
  return WritePngFile(output, Compose(), error);
}

}  // namespace host
