#include "host/pngfile.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(sizeof(host::Rgba) == 4, "Rgba must match a PNG RGBA pixel");

namespace host {

namespace {

// Encodes the frame into an open file; false when libpng or the file fails.
bool EncodePng(FILE* file, const HostFrame& frame) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  std::vector<png_bytep> rows(frame.height);
  bool ok = false;
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < frame.height; ++y) {
      // Rgba is four bytes R, G, B, A: exactly libpng's row layout.
      rows[y] = const_cast<png_bytep>(
          reinterpret_cast<const uint8_t*>(&frame.pixels[static_cast<size_t>(y) * frame.width]));
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return ok && std::fflush(file) == 0;
}

bool Failed(std::string* error, int code) {
  if (error != nullptr) *error = std::strerror(code != 0 ? code : EIO);
  return false;
}

}  // namespace

bool WritePngFile(const std::string& path, const HostFrame& frame, std::string* error) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * frame.height) {
    if (error != nullptr) *error = "no picture to write";
    return false;
  }
  struct stat named {};
  const bool exists = ::stat(path.c_str(), &named) == 0;
  struct stat link {};
  const bool is_link = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
  if ((exists && !S_ISREG(named.st_mode)) || (is_link && !exists)) {
    // A device, a FIFO or a link to nothing yet: written in place, since
    // renaming over it would replace the node itself; a failure leaves it be.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return Failed(error, errno);
    bool ok = EncodePng(file, frame);
    int code = ok ? 0 : errno;
    if (std::fclose(file) != 0 && ok) {
      ok = false;
      code = errno;
    }
    return ok || Failed(error, code);
  }
  // A regular file or none: the picture goes to a new file beside it, which
  // replaces the target only once it is complete. A failed write leaves an
  // existing file as it was, and removes nothing but that new file. A link
  // keeps pointing at the file it names, which is the one replaced.
  std::string target = path;
  if (is_link) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return Failed(error, errno);
    target = real;
    std::free(real);
  }
  static std::atomic<uint32_t> serial{0};
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string temp = folder + "." + name + "." + std::to_string(::getpid()) + "." +
                           std::to_string(serial.fetch_add(1)) + ".part";
  const mode_t mode = exists ? (named.st_mode & 07777) : 0666;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Failed(error, errno);
  // An existing file keeps its permissions whatever the umask.
  if (exists) (void)::fchmod(fd, mode);
  FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    const int code = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Failed(error, code);
  }
  bool ok = EncodePng(file, frame);
  int code = ok ? 0 : errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok || Failed(error, code);
}

bool ReadPngFile(const std::string& path, HostFrame* frame) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  const int64_t pixels = int64_t{image.width} * image.height;
  if (image.width == 0 || image.height == 0 || pixels > kMaxPngPixels) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  HostFrame out;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.pixels.resize(static_cast<size_t>(pixels));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *frame = std::move(out);
  return true;
}

}  // namespace host
