#include "host/pngfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "host/pngfile_internal.h"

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

// A folder of this test process's own under the test's temporary folder.
std::filesystem::path TestFolder(const std::string& prefix) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / (prefix + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

std::string FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Written and read back through libpng, every frame keeps its pixels; an
// opaque one is stored as RGB (IHDR colour type 2), any other as RGBA (6),
// also when a single pixel of the last row is translucent.
TEST(PngFile, FramesReadBackAsWrittenInRgbWhenOpaque) {
  const std::filesystem::path dir = TestFolder("me_png_file_");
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
    // In memory, the very bytes of the file.
    std::string in_memory;
    ASSERT_TRUE(EncodePngBytes(frame, &in_memory, &why)) << why;
    EXPECT_TRUE(bytes == in_memory);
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

// A frame without a size, or whose pixels do not fill its size exactly, is
// no picture: refused on disk (no file is made) and in memory alike.
TEST(PngFile, NoPictureIsRefusedOnDiskAndInMemory) {
  const std::filesystem::path dir = TestFolder("me_png_none_");
  struct Case {
    const char* name;
    int width, height;
    int pixel_change;  // pixels added to (or taken from) width x height
  };
  const Case cases[] = {
      {"no width", 0, 4, 0}, {"no height", 4, 0, 0}, {"negative width", -4, 4, 0},
      {"a pixel short", 5, 3, -1}, {"a pixel over", 5, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFrame frame;
    frame.width = c.width;
    frame.height = c.height;
    frame.pixels.resize(static_cast<size_t>(std::max(0, c.width * c.height + c.pixel_change)));
    const std::string path = (dir / "none.png").string();
    std::string why;
    EXPECT_FALSE(WritePngFile(path, frame, &why));
    EXPECT_EQ("no picture to write", why);
    EXPECT_FALSE(std::filesystem::exists(path));
    std::string bytes = "kept", memory_why;
    EXPECT_FALSE(EncodePngBytes(frame, &bytes, &memory_why));
    EXPECT_EQ("no picture to write", memory_why);
    EXPECT_EQ("kept", bytes);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// A stream that takes every byte and whose close then fails, as a network
// file system's may with the last write's error: the PNG is all written, and
// still the write failed, with the close's reason.
TEST(PngFile, AFailedCloseIsAFailedWrite) {
  std::string written;
  cookie_io_functions_t io = {};
  io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
    static_cast<std::string*>(cookie)->append(data, size);
    return static_cast<ssize_t>(size);
  };
  io.close = [](void*) {
    errno = ENOSPC;
    return -1;
  };
  FILE* file = ::fopencookie(&written, "wb", io);
  ASSERT_NE(nullptr, file);
  const HostFrame frame = Picture(33, 7, true);
  std::string why;
  EXPECT_FALSE(EncodeAndClose(file, frame, &why));
  EXPECT_EQ(std::strerror(ENOSPC), why);
  std::string bytes;
  ASSERT_TRUE(EncodePngBytes(frame, &bytes));
  EXPECT_TRUE(bytes == written);
}

// A PNG of any kind, written by libpng itself: noise levels of `depth` bits
// in `colour`'s channels, with the chunks `extra` adds before the image.
struct PngKind {
  const char* name;
  int colour, depth, interlace;
  void (*extra)(png_structp, png_infop);
};

// The noise bytes of WriteKind's image, in order (before palette indices are
// masked): a transparent colour keyed on them is one the image holds.
std::vector<png_byte> KindNoise(size_t count) {
  std::vector<png_byte> bytes(count);
  uint32_t state = 7;
  for (png_byte& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<png_byte>(state >> 24);
  }
  return bytes;
}

void WriteKind(const std::string& path, const PngKind& kind, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, kind.depth, kind.colour, kind.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind.colour == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 9), 40};
    png_set_PLTE(png, info, palette, 16);
  }
  if (kind.extra != nullptr) kind.extra(png, info);
  png_write_info(png, info);
  const int channels = kind.colour == PNG_COLOR_TYPE_RGB ? 3 : kind.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : kind.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  const size_t row_bytes = (static_cast<size_t>(width) * channels * kind.depth + 7) / 8;
  std::vector<png_byte> image = KindNoise(row_bytes * height);
  for (png_byte& b : image) {
    // Palette indices within the palette's 16 colours.
    if (kind.colour == PNG_COLOR_TYPE_PALETTE) b &= kind.depth == 8 ? 0x0f : 0xff;
  }
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = &image[row_bytes * y];
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// libpng's own reading of any PNG as 8-bit RGBA: what the reader gives for
// every kind, whichever way it reads it.
bool ReferenceRead(const std::string& path, HostFrame* frame) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  frame->width = static_cast<int32_t>(image.width);
  frame->height = static_cast<int32_t>(image.height);
  frame->pixels.resize(static_cast<size_t>(image.width) * image.height);
  const bool ok = png_image_finish_read(&image, nullptr, frame->pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Every kind of PNG reads as libpng converts it: the common kinds that are
// decoded straight into the frame (8-bit RGB and RGBA in sRGB) and those
// beside them that must not be (a transparent colour, another gamma,
// interlacing, 16 bits, gray, a palette); a file cut short in its image
// data is refused.
TEST(PngFile, EveryKindReadsAsLibpngConvertsIt) {
  const std::filesystem::path dir = TestFolder("me_png_kinds_");
  const PngKind kinds[] = {
      {"rgb", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, nullptr},
      {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE, nullptr},
      {"rgb, srgb gamma", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE,
       [](png_structp png, png_infop info) { png_set_gAMA_fixed(png, info, 45455); }},
      {"rgb, srgb chunk", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE,
       [](png_structp png, png_infop info) { png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL); }},
      {"rgb, linear gamma", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE,
       [](png_structp png, png_infop info) { png_set_gAMA_fixed(png, info, 100000); }},
      {"rgba, gamma 0.8", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_NONE,
       [](png_structp png, png_infop info) { png_set_gAMA_fixed(png, info, 80000); }},
      // Keyed on the first pixel's colour: a reader that ignored the key
      // would leave that pixel opaque.
      {"rgb, transparent colour", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE,
       [](png_structp png, png_infop info) {
         const std::vector<png_byte> first = KindNoise(3);
         png_color_16 key{};
         key.red = first[0];
         key.green = first[1];
         key.blue = first[2];
         png_set_tRNS(png, info, nullptr, 0, &key);
       }},
      {"gray, transparent level", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE,
       [](png_structp png, png_infop info) {
         png_color_16 key{};
         key.gray = KindNoise(1)[0];
         png_set_tRNS(png, info, nullptr, 0, &key);
       }},
      {"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7, nullptr},
      {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, PNG_INTERLACE_NONE, nullptr},
      {"gray", PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_NONE, nullptr},
      {"gray and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, nullptr},
      {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, nullptr},
  };
  for (const PngKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string path = (dir / "kind.png").string();
    WriteKind(path, kind, 37, 23);
    HostFrame expected, back;
    ASSERT_TRUE(ReferenceRead(path, &expected));
    ASSERT_TRUE(ReadPngFile(path, &back));
    EXPECT_TRUE(back == expected);
    if (std::string(kind.name).find("transparent") != std::string::npos) {
      // The key is a colour of the image: some pixel reads as transparent.
      EXPECT_TRUE(std::any_of(back.pixels.begin(), back.pixels.end(), [](const Rgba& p) { return p.a == 0; }));
    }
    // Cut in its image data: no frame, whichever reader tried.
    const std::string bytes = FileBytes(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() * 2 / 3);
    EXPECT_FALSE(ReadPngFile(path, &back));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host
