// End-to-end: the contact sheet of `run --contact` is a grid of input-beside-
// output pairs of at most 4000 px a side, its pairs spread evenly over a clip
// longer than the sheet holds.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/e2e/hostcall.h"
#include "host/contactsheet.h"
#include "host/democlip.h"
#include "host/pngfile.h"
#include "yuv/scale.h"

namespace host {
namespace {

// The frame's cell as the sheet scales it.
HostFrame ScaledCell(const HostFrame& frame, int width, int height) {
  HostFrame cell;
  cell.width = width;
  cell.height = height;
  cell.pixels.resize(static_cast<size_t>(width) * height);
  (void)yuv::ARGBScale(reinterpret_cast<const uint8_t*>(frame.pixels.data()), frame.width * 4, frame.width,
                       frame.height, reinterpret_cast<uint8_t*>(cell.pixels.data()), width * 4, width, height,
                       yuv::kFilterBox);
  for (Rgba& p : cell.pixels) p.a = 255;
  return cell;
}

// The part of `sheet` at (x0, y0) of the cell's size equals the cell.
bool SheetShows(const HostFrame& sheet, int x0, int y0, const HostFrame& cell) {
  if (x0 + cell.width > sheet.width || y0 + cell.height > sheet.height) return false;
  for (int y = 0; y < cell.height; ++y) {
    for (int x = 0; x < cell.width; ++x) {
      if (!(sheet.at(x0 + x, y0 + y) == cell.at(x, y))) return false;
    }
  }
  return true;
}

// 150 frames of 640 x 360 offer more pairs (of 320 x 180 cells) than the
// 126 a sheet holds: it keeps every second frame, laid out in rows of pairs
// (input, then its grayscale output), the first pair in the top-left
// corner, frame 2 beside it.
TEST(ContactSheetRun, AGridOfPairsWithinTheSideSpreadOverTheClip) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_contact_sheet_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string sheet_path = (dir / "sheet.png").string();
  const e2e::Outcome run = e2e::Host({"run", "--in", "gen:640x360", "--frames", "150", "--fast", "--quiet",
                                      "--effects", "grayscale", "--png-every", "1", "--contact", sheet_path});
  ASSERT_EQ(0, run.status) << run.err;
  HostFrame sheet;
  ASSERT_TRUE(ReadPngFile(sheet_path, &sheet));
  EXPECT_LE(sheet.width, ContactSheet::kMaxSheetSide);
  EXPECT_LE(sheet.height, ContactSheet::kMaxSheetSide);
  // 75 pairs of 644 x 180 px (two cells and a gap): rows of 5 pairs.
  EXPECT_EQ(4 + 5 * 644 + 4 * 12 + 4, sheet.width);
  EXPECT_EQ(4 + 15 * (180 + 4), sheet.height);
  const HostFrame first = ScaledCell(DemoFrame(640, 360, 0), 320, 180);
  EXPECT_TRUE(SheetShows(sheet, 4, 4, first));
  EXPECT_TRUE(SheetShows(sheet, 4 + 644 + 12, 4, ScaledCell(DemoFrame(640, 360, 2), 320, 180)));
  EXPECT_FALSE(SheetShows(sheet, 4 + 644 + 12, 4, ScaledCell(DemoFrame(640, 360, 1), 320, 180)));
  // The output beside it is gray, the input is not.
  const Rgba input = sheet.at(4 + 100, 4 + 20), output = sheet.at(4 + 324 + 100, 4 + 20);
  EXPECT_FALSE(input.r == input.g && input.g == input.b);
  EXPECT_TRUE(output.r == output.g && output.g == output.b);
  std::filesystem::remove_all(dir);
}

// A sheet that holds 12 pairs (cells of 600 x 900) offered 100 (frame i of
// level 2 i): it keeps frames 0, 16, ..., 96, row by row, two pairs a row.
TEST(ContactSheetRun, KeepsEveryNthPairOnceFullAndShrinksCellsThatCannotFit) {
  ContactSheet sheet(600, 900);
  ASSERT_EQ(12, sheet.capacity());
  HostFrame f, g;  // of the cells' size: copied into them as they are
  f.width = g.width = 600;
  f.height = g.height = 900;
  for (int i = 0; i < 100; ++i) {
    f.pixels.assign(600 * 900, Rgba{static_cast<uint8_t>(2 * i), 0, 0, 255});
    g.pixels.assign(600 * 900, Rgba{0, static_cast<uint8_t>(2 * i), 0, 255});
    sheet.Add(f, g);
  }
  EXPECT_EQ(16, sheet.stride());
  ASSERT_EQ(7, sheet.pairs());
  const HostFrame composed = sheet.Compose();
  EXPECT_EQ(4 + 2 * 1204 + 12 + 4, composed.width);
  EXPECT_EQ(4 + 4 * 904, composed.height);
  for (int k = 0; k < 7; ++k) {
    const int x = 4 + (k % 2) * (1204 + 12), y = 4 + (k / 2) * 904;
    EXPECT_EQ(32 * k, composed.at(x + 300, y + 450).r) << k;
    EXPECT_EQ(32 * k, composed.at(x + 604 + 300, y + 450).g) << k;
  }
  // Cells too large for one pair are made smaller in their own proportion.
  ContactSheet big(2048, 2048);
  HostFrame frame = DemoFrame(64, 64, 0);
  big.Add(frame, frame);
  const HostFrame one = big.Compose();
  EXPECT_LE(one.width, ContactSheet::kMaxSheetSide);
  EXPECT_EQ(4 + 1994 + 4 + 1994 + 4, one.width);
  EXPECT_EQ(4 + 1994 + 4, one.height);
}

}  // namespace
}  // namespace host
