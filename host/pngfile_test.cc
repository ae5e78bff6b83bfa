#include "host/pngfile.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace host {
namespace {

// Pixels that exercise every row filter: noise, flat runs and ramps; alpha
// 255 everywhere, or (with `alpha`) any value, 0 and 255 included.
HostFrame Picture(int width, int height, bool alpha) {
  HostFrame f;
  f.width = width;
  f.height = height;
  f.pixels.resize(static_cast<size_t>(width) * height);
  uint32_t state = 99;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const uint8_t noise = static_cast<uint8_t>(state >> 24);
      Rgba& p = f.pixels[static_cast<size_t>(y) * width + x];
      p.r = y % 3 == 0 ? noise : static_cast<uint8_t>(x * 3);
      p.g = y % 3 == 1 ? noise : 77;
      p.b = static_cast<uint8_t>(x + y * 5);
      p.a = alpha ? static_cast<uint8_t>(noise * 7 + x) : 255;
    }
  }
  return f;
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Written and read back through libpng, every frame keeps its pixels; an
// opaque one is stored as RGB (IHDR colour type 2), any other as RGBA (6),
// also when a single pixel of the last row is translucent.
TEST(PngFile, FramesReadBackAsWrittenInRgbWhenOpaque) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_png_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    int width, height;
    bool alpha;
    bool last_translucent;
    char colour_type;
  };
  const Case cases[] = {
      {"opaque", 97, 61, false, false, 2},
      {"opaque pixel", 1, 1, false, false, 2},
      {"alpha", 97, 61, true, false, 6},
      {"alpha pixel", 1, 1, true, false, 6},
      {"last pixel translucent", 640, 8, false, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFrame frame = Picture(c.width, c.height, c.alpha);
    if (c.last_translucent) frame.pixels.back().a = 254;
    const std::string path = (dir / "frame.png").string();
    std::filesystem::remove(path);
    std::string why;
    ASSERT_TRUE(WritePngFile(path, frame, &why)) << why;
    const std::string bytes = FileBytes(path);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ("IHDR", bytes.substr(12, 4));
    EXPECT_EQ(c.colour_type, bytes[25]);
    HostFrame back;
    ASSERT_TRUE(ReadPngFile(path, &back));
    ASSERT_EQ(frame.width, back.width);
    ASSERT_EQ(frame.height, back.height);
    size_t differing = 0;
    for (size_t i = 0; i < frame.pixels.size(); ++i) differing += !(frame.pixels[i] == back.pixels[i]);
    EXPECT_EQ(0u, differing);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host
